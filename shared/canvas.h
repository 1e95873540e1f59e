#pragma once
// A control that shows a backdrop picture at its origin and reports the mouse. Used for drawn
// buttons, progress bars and animation frames.

#include <QPixmap>
#include <QWidget>

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap &picture);
    // The picture of that file name (picture()), loaded only when the canvas is first painted or
    // its backdrop asked for: a page not shown yet costs nothing at start-up.
    void setBackdropPicture(const QString &fileName);
    const QPixmap &backdrop() const;

signals:
    void mouseDown(QPoint position);
    // Delivered to the pressed canvas wherever the pointer is released.
    void mouseUp(QPoint position);
    void mouseEnter();
    void mouseExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    mutable QPixmap backdrop_;
    mutable QString pending_; // the file name of a backdrop not loaded yet
};

// A canvas that acts as a button: its normal picture, the pressed one while the mouse is down and,
// when given, the rolled-over one while the pointer is over it. Mouse up restores the normal
// picture and then reports `released`, wherever the pointer is.
class PictureButton : public Canvas {
    Q_OBJECT
public:
    PictureButton(QWidget *parent, const QString &normal, const QString &pressed, const QString &rolledOver = {});

    const QString &shownPicture() const { return shown_; }

signals:
    void released();

private:
    void showPicture(const QString &pictureName);

    QString normal_, pressed_, rolledOver_, shown_;
};

// The drawn progress bar at step `position` of `count`, the size of "progressbar_off.png".
QPixmap drawnProgressBar(int position, int count);

// Pictures of the program's resources by file name ("backgrund.png"), loaded on first use and
// kept for the rest of the run. A missing picture gives a null pixmap.
const QPixmap &picture(const QString &fileName);
