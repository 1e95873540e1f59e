#pragma once
// Building windows in code: named controls, text sizes and colours, the fixed window frame.

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

// A new control of type T inside `parent`, named like the control it is (tests find it by name).
template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Text sizes are points of the window's layout, drawn one device-independent pixel each, so a text
// fits its box the same on every system. A size of 0 keeps the system size.
void setTextSize(QWidget *control, int points, bool bold = false);

void setTextColour(QWidget *control, const QColor &colour);

// A window of fixed size with its title and background colour (the backdrop is drawn over it).
void setUpFixedWindow(QWidget *window, const QString &title, QSize size, const QColor &background);

// A text a control carries without showing it: some windows keep their data in their controls.
void setHiddenData(QWidget *control, const QString &data);
QString hiddenData(const QWidget *control);
