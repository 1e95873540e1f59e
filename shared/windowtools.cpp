/*
 * Helpers that act on whole windows: they pass a window's visible texts through Scrivi, and they
 * place a window at the centre of the primary screen.
 */
#include "windowtools.h"

#include "canvas.h"
#include "localisation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

void IteraControlli(QWidget *window)
{
    window->setWindowTitle(Scrivi(window->windowTitle()));
    // findChildren searches recursively, so controls inside nested containers are translated too.
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(Scrivi(label->text()));
        else if (qobject_cast<QPushButton *>(control) || qobject_cast<QCheckBox *>(control)
                 || qobject_cast<QRadioButton *>(control)) {
            // Each of the three checked types derives from QAbstractButton, so the static cast
            // holds.
            auto *button = static_cast<QAbstractButton *>(control);
            button->setText(Scrivi(button->text()));
        } else if (auto *canvas = qobject_cast<Canvas *>(control))
            canvas->setToolTip(Scrivi(canvas->toolTip()));
    }
}

namespace windowtools {

// Example: a 1920x1080 screen and an 800x600 window give (560, 240); a 701-wide window on a
// 700-wide screen gives -0.5, truncated to 0.
QPoint centredPosition(QSize screen, QSize window)
{
    // static_cast truncates toward zero, also for negative halves.
    return QPoint(static_cast<int>((screen.width() - window.width()) / 2.0),
                  static_cast<int>((screen.height() - window.height()) / 2.0));
}

} // namespace windowtools

void centra(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->move(screen->geometry().topLeft() + windowtools::centredPosition(screen->geometry().size(), window->size()));
}
