/*
 * Shows a picture at the widget's origin and turns mouse press, release, enter and leave into
 * signals, which PictureButton uses to swap among its normal, pressed and rolled-over pictures.
 * Pictures come from picture(), a cache of resource pixmaps that lasts for the run. A backdrop is
 * either a pixmap given at once or a file name kept in pending_ and loaded by the first call to
 * backdrop(). paintEvent therefore reads backdrop_ only after backdrop() has run. drawnProgressBar
 * lays the "on" picture over the left part of the "off" picture.
 */
#include "canvas.h"

#include "progressbar.h"

#include <QEnterEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget *parent) : QWidget(parent) {}

void Canvas::setBackdrop(const QPixmap &picture)
{
    // Dropping the pending name keeps a later backdrop() from replacing this pixmap with an older
    // file.
    pending_.clear();
    backdrop_ = picture;
    update();
}

void Canvas::setBackdropPicture(const QString &fileName)
{
    pending_ = fileName;
    // Stays null until the first paint or backdrop() call loads the named picture.
    backdrop_ = QPixmap();
    update();
}

const QPixmap &Canvas::backdrop() const
{
    if (!pending_.isEmpty()) {
        // Allowed in a const method because both members are mutable; the file is loaded once,
        // then cleared from pending_.
        backdrop_ = picture(pending_);
        pending_.clear();
    }
    return backdrop_;
}

void Canvas::paintEvent(QPaintEvent *)
{
    // Calling backdrop() here loads any pending picture before backdrop_ is drawn below; a null
    // picture, such as a missing resource, paints nothing.
    if (backdrop().isNull())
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

void Canvas::enterEvent(QEnterEvent *)
{
    emit mouseEnter();
}

void Canvas::leaveEvent(QEvent *)
{
    emit mouseExit();
}

PictureButton::PictureButton(QWidget *parent, const QString &normal, const QString &pressed, const QString &rolledOver)
    : Canvas(parent), normal_(normal), pressed_(pressed), rolledOver_(rolledOver)
{
    showPicture(normal_);
    connect(this, &Canvas::mouseDown, this, [this] { showPicture(pressed_); });
    connect(this, &Canvas::mouseEnter, this, [this] {
        if (!rolledOver_.isEmpty())
            showPicture(rolledOver_);
    });
    connect(this, &Canvas::mouseExit, this, [this] { showPicture(normal_); });
    // The normal picture is restored before released is emitted, so a handler reading
    // shownPicture() sees the normal name.
    connect(this, &Canvas::mouseUp, this, [this] {
        showPicture(normal_);
        emit released();
    });
}

void PictureButton::showPicture(const QString &pictureName)
{
    shown_ = pictureName;
    setBackdrop(picture(pictureName));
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
    // The whole "on" picture is scaled into the filled width rather than cropped, hence the smooth
    // transform set above.
    painter.drawPixmap(done, on, QRectF(0, 0, off.width(), off.height()));
    return bar;
}

const QPixmap &picture(const QString &fileName)
{
    static QHash<QString, QPixmap> loaded;
    auto it = loaded.find(fileName);
    // A file that fails to load is stored too, as a null pixmap, so it is not tried again; the
    // ":/" prefix reads from the Qt resources.
    if (it == loaded.end())
        it = loaded.insert(fileName, QPixmap(QStringLiteral(":/") + fileName));
    return it.value();
}
