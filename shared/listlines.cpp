#include "listlines.h"

#include <QtGlobal>

QStringList visibleListLines(const QString &text, const QFontMetrics &metrics, QSize box)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The line end of the last line opens no further line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    // n lines take n line spacings less the leading below the last one.
    const int spacing = qMax(1, metrics.lineSpacing());
    const int fitting = qMax(1, (box.height() + metrics.leading()) / spacing);
    QStringList shown;
    for (const QString &line : lines.mid(qMax(0, int(lines.size()) - fitting)))
        shown << metrics.elidedText(line, Qt::ElideRight, box.width());
    return shown;
}
