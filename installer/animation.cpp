/*
 * Drives the installation window's busy animation: frame numbers that loop from 16 back to 1, and
 * a percentage whose tick shrinks as it rises and which stops at 99.
 */
#include "animation.h"

#include <cmath>

namespace installer {

int nextFrame(int conta)
{
    const int next = conta + 1;
    return next > kAnimationFrames ? 1 : next;
}

QString frameFileName(int conta)
{
    return QStringLiteral("load%1.png").arg(conta, 2, 10, QLatin1Char('0'));
}

// The tests run one after another on the updated value, so from 49.5 a single call gives 51: first
// +1 to 50.5, then +0.5.
double nextPercentage(double proggNN)
{
    double p = proggNN;
    if (p < 50)
        p += 1;
    if (p >= 50 && p < 60)
        p += 0.5;
    if (p >= 60 && p < 70)
        p += 0.2;
    if (p >= 70)
        p += 0.1;
    if (p > 99)
        p = 99;
    return p;
}

QString percentageText(double proggNN)
{
    // std::round rounds halves away from zero.
    return QString::number(static_cast<long long>(std::round(proggNN))) + QLatin1Char('%');
}

} // namespace installer
