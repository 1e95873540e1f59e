#include "listlabel.h"

#include "listlines.h"

#include <QPainter>
#include <QStyle>

ListLabel::ListLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QStringList ListLabel::visibleLines() const
{
    return visibleListLines(text(), fontMetrics(), contentsRect().size());
}

void ListLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    int top = box.top();
    for (const QString &line : visibleLines()) {
        style()->drawItemText(&painter, QRect(box.left(), top, box.width(), spacing),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, palette(), isEnabled(), line,
                              foregroundRole());
        top += spacing;
    }
}
