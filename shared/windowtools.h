#pragma once
// Translating and centring whole windows.

#include <QPoint>
#include <QSize>

class QWidget;

// Passes the window's title and the captions of its push buttons, labels, check boxes and radio
// buttons, and the tooltips of its canvases, through Scrivi. Other controls keep their texts.
void IteraControlli(QWidget *window);

// Moves the window to the centre of the whole main screen.
void centra(QWidget *window);

namespace windowtools {

// Top-left corner that centres a window of `window` size on a screen of `screen` size; each
// half-difference truncated toward zero (negative when the window is larger).
QPoint centredPosition(QSize screen, QSize window);

} // namespace windowtools
