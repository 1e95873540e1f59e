#pragma once
// A label that shows a growing list in its own box and font: the most recent lines that fit,
// each elided at its end. Its text stays the whole list.

#include <QLabel>
#include <QStringList>

class ListLabel : public QLabel {
    Q_OBJECT
public:
    explicit ListLabel(QWidget *parent = nullptr);

    // The lines the label shows now.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
