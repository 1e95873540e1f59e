#pragma once
// A label that shows a growing list in its own box and font: the most recent lines that fit,
// each elided at its end. Its text stays the whole list.

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QStringList>

class ListLabel : public QLabel {
    Q_OBJECT
public:
    explicit ListLabel(QWidget *parent = nullptr);

    // The lines the label shows now.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each line shown, drawn once into a picture of its own: when a line is added the others only
    // move up, and moving a picture costs far less than drawing its letters again. Keyed by the
    // line as it is in the text; only the lines shown last are kept.
    QHash<QString, QPixmap> drawn_;
};
