#pragma once
// The running lists of both programs (copied module packages, installed modules): a box of fixed
// size that shows the most recent lines; earlier lines scroll away.

#include <QFontMetrics>
#include <QSize>
#include <QStringList>

// The lines of `text` (ended by LF or CR LF) that a box of `box` size shows in the font of
// `metrics`: the last ones that fit its height whole (at least one), each elided at its end to the
// box's width.
QStringList visibleListLines(const QString &text, const QFontMetrics &metrics, QSize box);
