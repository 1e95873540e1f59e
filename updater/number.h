#pragma once
// Numbers written at the start of a text, as version files, status replies, settings and driver
// lists carry them.

#include <QString>

namespace updater {

// The number the text begins with, leading blanks skipped, read as a floating-point value
// ("143" 143, " 12.5 MB" 12.5, "-3x" -3, "1e3" 1000); 0 when the text does not begin with a number.
double leadingNumber(const QString &text);

// The build number in its usual written form: 143 gives "143", 12.5 gives "12.5".
QString numberText(double value);

} // namespace updater
