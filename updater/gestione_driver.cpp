#include "gestione_driver.h"

#include <QPalette>

Gestione_driver::Gestione_driver(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Gestione_driver"));
    setWindowTitle(QStringLiteral("Module Update"));
    setFixedSize(898, 534);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(71, 71, 71));
    setPalette(colours);
    setAutoFillBackground(true);
}

Gestione_driver *Gestione_driver::shared()
{
    static Gestione_driver *window = new Gestione_driver;
    return window;
}
