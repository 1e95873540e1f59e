#include "gestione_driver.h"

#include "controls.h"

Gestione_driver::Gestione_driver(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Gestione_driver"));
    setUpFixedWindow(this, QStringLiteral("Module Update"), QSize(898, 534), QColor(71, 71, 71));
}

Gestione_driver *Gestione_driver::shared()
{
    static Gestione_driver *window = new Gestione_driver;
    return window;
}
