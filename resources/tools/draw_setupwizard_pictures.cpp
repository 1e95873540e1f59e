// Draws the pictures of the setup wizard into the folder given as the only argument:
// window and page backdrops, the document button, Next and Cancel (normal and pressed) and the
// two halves of the progress bar. Sizes follow the controls that show them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor kWindow(0x47, 0x47, 0x47);
const QColor kHeaderTop(0x2b, 0x2f, 0x36);
const QColor kHeaderBottom(0x3c, 0x42, 0x4b);
const QColor kFooter(0x38, 0x38, 0x38);
const QColor kAccent(0xf0, 0x8a, 0x24);
const QColor kPanel(0x52, 0x52, 0x52);
const QColor kPanelEdge(0x63, 0x63, 0x63);

bool save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    const bool jpeg = name.endsWith(QLatin1String(".jpg"));
    if (!image.save(path, jpeg ? "JPG" : "PNG", jpeg ? 95 : -1)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage canvas(int width, int height, bool transparent)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? QColor(Qt::transparent) : kWindow);
    return image;
}

void roundedPanel(QPainter &p, const QRectF &r, qreal radius)
{
    p.setPen(QPen(kPanelEdge, 1));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, kPanel.lighter(106));
    fill.setColorAt(1, kPanel);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// The whole window: a dark header with an accent rule, the body, and a footer band that the
// destination strip and the two round buttons sit on.
QImage windowBackdrop()
{
    QImage image = canvas(910, 680, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient header(0, 0, 0, 104);
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(1, kHeaderBottom);
    p.fillRect(0, 0, 910, 104, header);
    p.fillRect(0, 104, 910, 3, kAccent);

    // Three overlapping print swatches as the product mark, right of the heading.
    const QColor inks[] = {QColor(0, 174, 239, 200), QColor(236, 0, 140, 200), QColor(255, 226, 0, 200)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(inks[i]);
        p.drawEllipse(QPointF(800 + i * 22, 52), 22, 22);
    }

    p.fillRect(0, 575, 910, 105, kFooter);
    p.fillRect(0, 575, 910, 1, kPanelEdge);
    p.setPen(QColor(0x80, 0x80, 0x80));
    QFont small = p.font();
    small.setPixelSize(11);
    p.setFont(small);
    p.drawText(QRect(34, 650, 600, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orncraft S.r.l."));
    return image;
}

// The selection page: a panel behind the language and product column and one behind each document.
QImage selectionBackdrop()
{
    QImage image = canvas(896, 461, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    roundedPanel(p, QRectF(55.5, 104.5, 197, 300), 8);
    roundedPanel(p, QRectF(254.5, 70.5, 304, 385), 8);
    roundedPanel(p, QRectF(560.5, 70.5, 306, 385), 8);
    return image;
}

// The copy page: a panel around the progress bar and one for the list of module packages.
QImage copyBackdrop()
{
    QImage image = canvas(896, 468, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    roundedPanel(p, QRectF(36.5, 8.5, 823, 130), 8);
    roundedPanel(p, QRectF(36.5, 182.5, 823, 230), 8);
    return image;
}

// A sheet with a folded corner and text lines.
QImage documentButton()
{
    QImage image = canvas(32, 37, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(4.5, 1.5);
    sheet.lineTo(21.5, 1.5);
    sheet.lineTo(29.5, 9.5);
    sheet.lineTo(29.5, 35.5);
    sheet.lineTo(4.5, 35.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.setBrush(QColor(0xfa, 0xfa, 0xfa));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(21.5, 1.5);
    fold.lineTo(21.5, 9.5);
    fold.lineTo(29.5, 9.5);
    fold.closeSubpath();
    p.setBrush(QColor(0xd0, 0xd0, 0xd0));
    p.drawPath(fold);
    p.setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 1.5));
    for (int y = 14; y <= 30; y += 4)
        p.drawLine(QPointF(9, y), QPointF(y == 30 ? 18 : 25, y));
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(9, 9), QPointF(17, 9));
    return image;
}

// A round button on the footer colour (JPEG has no transparency); pressed is darker and sunk.
QImage roundButton(const QColor &colour, bool pressed, bool next)
{
    QImage image(49, 48, QImage::Format_RGB32);
    image.fill(kFooter);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(24.5, pressed ? 25 : 24);
    if (!pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(centre + QPointF(0, 1.5), 21, 21);
    }
    QRadialGradient fill(centre - QPointF(6, 8), 30);
    const QColor base = pressed ? colour.darker(135) : colour;
    fill.setColorAt(0, base.lighter(135));
    fill.setColorAt(1, base);
    p.setBrush(fill);
    p.setPen(QPen(base.darker(150), 1));
    p.drawEllipse(centre, 20, 20);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (next) {
        QPainterPath arrow;
        arrow.moveTo(centre + QPointF(-4, -9));
        arrow.lineTo(centre + QPointF(5, 0));
        arrow.lineTo(centre + QPointF(-4, 9));
        p.drawPath(arrow);
    } else {
        p.drawLine(centre + QPointF(-7, -7), centre + QPointF(7, 7));
        p.drawLine(centre + QPointF(7, -7), centre + QPointF(-7, 7));
    }
    return image;
}

QImage progressBar(bool on)
{
    QImage image = canvas(421, 18, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0.5, 0.5, 420, 17);
    if (on) {
        QLinearGradient fill(0, 0, 0, 18);
        fill.setColorAt(0, QColor(0x9b, 0xf0, 0x6a));
        fill.setColorAt(0.5, QColor(0x4c, 0xc2, 0x2a));
        fill.setColorAt(1, QColor(0x2e, 0x8a, 0x16));
        p.setBrush(fill);
        p.setPen(QPen(QColor(0x24, 0x6e, 0x10), 1));
    } else {
        QLinearGradient fill(0, 0, 0, 18);
        fill.setColorAt(0, QColor(0x22, 0x22, 0x22));
        fill.setColorAt(1, QColor(0x3a, 0x3a, 0x3a));
        p.setBrush(fill);
        p.setPen(QPen(QColor(0x6a, 0x6a, 0x6a), 1));
    }
    p.drawRoundedRect(bar, 8, 8);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QColor green(0x3d, 0xa9, 0x35);
    const QColor red(0xc8, 0x3b, 0x2e);
    bool ok = save(windowBackdrop(), folder, QStringLiteral("backgrund_download.png"));
    ok &= save(selectionBackdrop(), folder, QStringLiteral("backgrund_download_corpo.png"));
    ok &= save(copyBackdrop(), folder, QStringLiteral("backgrund_download_corpo2.png"));
    ok &= save(documentButton(), folder, QStringLiteral("apridoc.png"));
    ok &= save(roundButton(green, false, true), folder, QStringLiteral("avanti_normal.jpg"));
    ok &= save(roundButton(green, true, true), folder, QStringLiteral("avanti_press.jpg"));
    ok &= save(roundButton(red, false, false), folder, QStringLiteral("annulla_chiudi_normal.jpg"));
    ok &= save(roundButton(red, true, false), folder, QStringLiteral("annulla_chiudi_press.jpg"));
    ok &= save(progressBar(false), folder, QStringLiteral("progressbar_off.png"));
    ok &= save(progressBar(true), folder, QStringLiteral("progressbar_on.png"));
    return ok ? 0 : 1;
}
