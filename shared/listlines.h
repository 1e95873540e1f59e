#pragma once
// The running lists of both programs (copied module packages, installed modules): a box of fixed
// size that shows the most recent lines; earlier lines scroll away.

#include <QFontMetrics>
#include <QSize>
#include <QStringList>

// How many lines of the font of `metrics` a box of `box` size shows whole (at least one).
int fittingListLines(const QFontMetrics &metrics, QSize box);

// The last `count` lines of `text` (ended by LF or CR LF), without their line ends. Only those
// lines are looked at: a list of thousands of lines costs no more than one of a few.
QStringList lastListLines(const QString &text, int count);

// The lines of `text` that a box of `box` size shows in the font of `metrics`: the last ones that
// fit its height whole (at least one), each elided at its end to the box's width.
QStringList visibleListLines(const QString &text, const QFontMetrics &metrics, QSize box);
