/*
 * Draws eight spokes around the centre, rotating the painter after each one. A timer that runs
 * only while the wheel is shown moves the brightest spoke on every 100 ms.
 */
#include "progresswheel.h"

#include <QPainter>

namespace {
constexpr int kSpokes = 8;
}

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    spin_.setInterval(100);
    connect(&spin_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; the others fade behind it.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor colour(Qt::white);
        // Alpha falls by 1/8 for each step of age: age 0 gives 1.0 and age 7 gives 0.125.
        colour.setAlphaF(1.0 - age / static_cast<qreal>(kSpokes));
        painter.setPen(QPen(colour, side / 8.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        painter.rotate(360.0 / kSpokes);
    }
}

void ProgressWheel::showEvent(QShowEvent *)
{
    // The timer runs only while the wheel is visible.
    spin_.start();
}

void ProgressWheel::hideEvent(QHideEvent *)
{
    spin_.stop();
}
