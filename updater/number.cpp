#include "number.h"

#include <QRegularExpression>

namespace updater {

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // An exponent past the range of a double is no number a build or a size can have.
    return ok ? value : 0;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace updater
