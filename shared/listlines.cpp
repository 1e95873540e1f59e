#include "listlines.h"

#include <QtGlobal>

int fittingListLines(const QFontMetrics &metrics, QSize box)
{
    // n lines take n line spacings less the leading below the last one.
    const int spacing = qMax(1, metrics.lineSpacing());
    return qMax(1, (box.height() + metrics.leading()) / spacing);
}

QStringList lastListLines(const QString &text, int count)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    qsizetype end = text.size();
    // The line end of the last line opens no further line.
    if (text.endsWith(QLatin1Char('\n')))
        --end;
    while (lines.size() < count) {
        const qsizetype start = end > 0 ? text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1 : 0;
        QStringView line = QStringView(text).mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines.prepend(line.toString());
        if (start == 0)
            break;
        end = start - 1;
    }
    return lines;
}

QStringList visibleListLines(const QString &text, const QFontMetrics &metrics, QSize box)
{
    QStringList shown = lastListLines(text, fittingListLines(metrics, box));
    for (QString &line : shown)
        line = metrics.elidedText(line, Qt::ElideRight, box.width());
    return shown;
}
