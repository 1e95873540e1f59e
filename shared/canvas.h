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
    const QPixmap &backdrop() const { return backdrop_; }

signals:
    void mouseDown(QPoint position);
    // Delivered to the pressed canvas wherever the pointer is released.
    void mouseUp(QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap backdrop_;
};

// The drawn progress bar at step `position` of `count`, the size of "progressbar_off.png".
QPixmap drawnProgressBar(int position, int count);

// Pictures of the program's resources by file name ("backgrund.png"), loaded on first use and
// kept for the rest of the run. A missing picture gives a null pixmap.
const QPixmap &picture(const QString &fileName);
