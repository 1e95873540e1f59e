/*
 * A busy indicator whose timer ticks advance step_, the brightest of its spokes, while it is
 * shown.
 */
#pragma once
// A small spinning busy indicator.

#include <QTimer>
#include <QWidget>

class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer spin_;
    int step_ = 0;
};
