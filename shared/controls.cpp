/*
 * Small helpers that set fonts, palette colours, the fixed window frame and a hidden text carried
 * as a dynamic property.
 */
#include "controls.h"

#include <QFont>
#include <QPalette>
#include <QVariant>

void setTextSize(QWidget *control, int points, bool bold)
{
    QFont font = control->font();
    // Sizes of 0 or below keep the current size; setPixelSize makes each point one
    // device-independent pixel.
    if (points > 0)
        font.setPixelSize(points);
    font.setBold(bold);
    control->setFont(font);
}

void setTextColour(QWidget *control, const QColor &colour)
{
    QPalette colours = control->palette();
    colours.setColor(QPalette::WindowText, colour);
    control->setPalette(colours);
}

void setUpFixedWindow(QWidget *window, const QString &title, QSize size, const QColor &background)
{
    window->setWindowTitle(title);
    window->setFixedSize(size);
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, background);
    window->setPalette(colours);
    // Without auto-fill the Window colour set above is not painted behind the widget.
    window->setAutoFillBackground(true);
}

namespace {
const char *const kHiddenData = "hiddenData";
}

void setHiddenData(QWidget *control, const QString &data)
{
    control->setProperty(kHiddenData, data);
}

QString hiddenData(const QWidget *control)
{
    // A control that never had hidden data gives the empty string.
    return control->property(kHiddenData).toString();
}
