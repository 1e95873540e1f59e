#include "canvas.h"

#include "progressbar.h"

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

QPixmap drawnProgressBar(int position, int count)
{
    const QPixmap &off = picture(QStringLiteral("progressbar_off.png"));
    const QPixmap &on = picture(QStringLiteral("progressbar_on.png"));
    QPixmap bar(off.size());
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, off);
    const QRectF done(0, 0, progressFilledWidth(off.width(), position, count), off.height());
    painter.drawPixmap(done, on, QRectF(0, 0, off.width(), off.height()));
    return bar;
}

const QPixmap &picture(const QString &fileName)
{
    static QHash<QString, QPixmap> loaded;
    auto it = loaded.find(fileName);
    if (it == loaded.end())
        it = loaded.insert(fileName, QPixmap(QStringLiteral(":/") + fileName));
    return it.value();
}
