/*
 * Draws the last lines of its text that fit the contents box, each elided at its right edge. The
 * lines are chosen the same way as visibleLines() chooses them. Each line is painted once into a
 * pixmap kept in drawn_ by its text. Later paints only copy those pixmaps to their new rows.
 * Resizes and changes of font, style, palette or enabled state empty the cache, so every line is
 * drawn again.
 */
#include "listlabel.h"

#include "listlines.h"

#include <QEvent>
#include <QPainter>

ListLabel::ListLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text keeps the label's text exactly the list, with no rich-text parsing.
    setTextFormat(Qt::PlainText);
}

QStringList ListLabel::visibleLines() const
{
    return visibleListLines(text(), fontMetrics(), contentsRect().size());
}

void ListLabel::paintEvent(QPaintEvent *)
{
    const QRect box = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const int spacing = metrics.lineSpacing();
    const QStringList lines = lastListLines(text(), fittingListLines(metrics, box.size()));
    const QColor colour = palette().color(foregroundRole());
    const qreal ratio = devicePixelRatioF();
    QHash<QString, QPixmap> shown;
    QPainter painter(this);
    int top = box.top();
    for (const QString &line : lines) {
        // A line drawn at the last paint is reused as it is; only new lines are drawn.
        QPixmap picture = drawn_.value(line);
        if (picture.isNull()) {
            // Sized in device pixels and tagged with the ratio so the text stays sharp on
            // high-density screens.
            picture = QPixmap(QSize(box.width(), spacing) * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            QPainter onPicture(&picture);
            onPicture.setFont(font());
            onPicture.setPen(colour);
            onPicture.drawText(QRect(0, 0, box.width(), spacing), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                               metrics.elidedText(line, Qt::ElideRight, box.width()));
        }
        painter.drawPixmap(box.left(), top, picture);
        // Repeated lines share one picture, since the key is the line's text.
        shown.insert(line, picture);
        top += spacing;
    }
    // Only the lines painted this time are kept, so lines that scrolled away are dropped.
    drawn_.swap(shown);
}

void ListLabel::changeEvent(QEvent *event)
{
    // Another font, colour or style draws the lines anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        drawn_.clear();
    QLabel::changeEvent(event);
}

void ListLabel::resizeEvent(QResizeEvent *event)
{
    // A new width changes where each line is elided and how wide each picture must be.
    drawn_.clear();
    QLabel::resizeEvent(event);
}
