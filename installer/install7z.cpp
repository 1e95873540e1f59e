#include "install7z.h"

#include "canvas.h"

#include <QPalette>

Install7z::Install7z(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Install7z"));
    setWindowTitle(QStringLiteral("Install"));
    setFixedSize(656, 466);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(71, 71, 71));
    setPalette(colours);
    setAutoFillBackground(true);
}

Install7z *Install7z::shared()
{
    static Install7z *window = new Install7z;
    return window;
}
