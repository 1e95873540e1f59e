#pragma once
// The busy animation of the installation window: a looping 16-frame picture and a percentage
// that climbs ever more slowly and never reaches 100. It measures nothing; it shows life.

#include <QString>

namespace installer {

constexpr int kAnimationFrames = 16;

// The frame after `conta` (1..16, wrapping to 1).
int nextFrame(int conta);

// File name of frame `conta`: "load01.png" .. "load16.png".
QString frameFileName(int conta);

// One tick of the percentage: +1 below 50, then +0.5 below 60, then +0.2 below 70, then +0.1,
// each test applied in turn to the value the previous one left; capped at 99.
double nextPercentage(double proggNN);

// The percentage rounded to the nearest whole number (halves away from zero) and "%".
QString percentageText(double proggNN);

} // namespace installer
