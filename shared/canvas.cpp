#include "canvas.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{
}

void Canvas::setBackdrop(const QPixmap &picture)
{
    backdrop_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    if (backdrop_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop_);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->position().toPoint());
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp(event->position().toPoint());
}

const QPixmap &picture(const QString &fileName)
{
    static QHash<QString, QPixmap> loaded;
    auto it = loaded.find(fileName);
    if (it == loaded.end())
        it = loaded.insert(fileName, QPixmap(QStringLiteral(":/") + fileName));
    return it.value();
}
