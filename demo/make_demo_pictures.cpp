// Draws the pictures of the demo distribution:
//   make_demo_pictures logo FILE.png "Variant name"   the variant's logo (171 x 160)
//   make_demo_pictures icon FILE.icns                 the main application's icon
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <cstdio>

namespace {

// Three translucent discs in a row, each 0.9 radius apart, so neighbours overlap across 1.1 radius
// and their alpha of 210 lets the inks blend.
void drawMark(QPainter &p, QPointF centre, qreal radius)
{
    const QColor inks[] = {QColor(0, 174, 239, 210), QColor(236, 0, 140, 210), QColor(255, 226, 0, 210)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(inks[i]);
        p.drawEllipse(centre + QPointF((i - 1) * radius * 0.9, 0), radius, radius);
    }
}

// Draws on a transparent image. A name containing "Pro", with that letter case, picks the first
// colour pair of the gradient, and any other name picks the second.
QImage logo(const QString &name)
{
    QImage image(171, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 160);
    const bool pro = name.contains(QLatin1String("Pro"));
    fill.setColorAt(0, pro ? QColor(0x2c, 0x3e, 0x63) : QColor(0x2f, 0x5d, 0x3a));
    fill.setColorAt(1, pro ? QColor(0x16, 0x1f, 0x33) : QColor(0x17, 0x2f, 0x1d));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    // The panel is inset by 4 on every side so its 2-pixel pen stays inside: 4 + 163 + 4 = 171 and
    // 4 + 152 + 4 = 160.
    p.drawRoundedRect(QRectF(4, 4, 163, 152), 18, 18);
    drawMark(p, QPointF(85.5, 62), 22);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(6, 104, 159, 40), Qt::AlignCenter | Qt::TextWordWrap, name);
    return image;
}

// An icon container holding one 128 x 128 PNG ("ic07"); lengths are big-endian and count headers.
QByteArray icns()
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x2b, 0x2f, 0x36));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);
        drawMark(p, QPointF(64, 64), 24);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // With a 5,000-byte PNG the chunk is 4 + 4 + 5,000 = 5,008 bytes, which its length field
    // states; the file then states 8 + 5,008 = 5,016.
    const QByteArray chunk = QByteArray("ic07") + bigEndian(8 + png.size()) + png;
    return QByteArray("icns") + bigEndian(8 + chunk.size()) + chunk;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    // The arguments include the program's own name, so logo needs four and icon three.
    if (args.size() == 4 && args.at(1) == QLatin1String("logo"))
        return logo(args.at(3)).save(args.at(2), "PNG") ? 0 : 1;
    if (args.size() == 3 && args.at(1) == QLatin1String("icon")) {
        QFile file(args.at(2));
        return file.open(QIODevice::WriteOnly) && file.write(icns()) > 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: make_demo_pictures logo FILE NAME | icon FILE\n");
    return 2;
}
