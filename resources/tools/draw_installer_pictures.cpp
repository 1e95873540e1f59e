// Draws the pictures of the installation window into the folder given as the only argument:
// the backdrop, the 16 frames of the busy animation and the empty and full progress bar.
//   draw_installer_pictures <folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// The window's colour and the green of the module list.
const QColor kWindow(71, 71, 71);
const QColor kGreen(64, 214, 96);

bool save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage backdrop()
{
    QImage image(656, 466, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 466);
    sky.setColorAt(0.0, kWindow.lighter(118));
    sky.setColorAt(0.45, kWindow);
    sky.setColorAt(1.0, kWindow.darker(150));
    p.fillRect(image.rect(), sky);

    // Header band behind the title and the progress bar.
    QLinearGradient band(0, 20, 0, 100);
    band.setColorAt(0.0, QColor(255, 255, 255, 22));
    band.setColorAt(1.0, QColor(255, 255, 255, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(96, 22, 464, 74), 12, 12);

    // Accent line under the header.
    QLinearGradient line(96, 0, 560, 0);
    line.setColorAt(0.0, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 0));
    line.setColorAt(0.5, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 170));
    line.setColorAt(1.0, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 0));
    p.fillRect(QRectF(96, 104, 464, 2), line);

    // Darker panel behind the module list.
    p.setBrush(QColor(0, 0, 0, 60));
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.drawRoundedRect(QRectF(185.5, 121.5, 344, 314), 10, 10);

    // Soft halo where the busy animation turns.
    QRadialGradient halo(QPointF(119.5, 278.5), 78);
    halo.setColorAt(0.0, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 40));
    halo.setColorAt(0.6, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 12));
    halo.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(119.5, 278.5), 78, 78);

    // Thin frame: the window has no border of its own.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawRect(QRectF(0.5, 0.5, 655, 465));
    return image;
}

// Frame `index` (0..15): sixteen dots on a ring, the bright head one step further each frame with
// a fading tail behind it, so the ring visibly turns.
QImage spinnerFrame(int index)
{
    QImage image(109, 109, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(54.5, 54.5);
    const double ring = 42;
    for (int dot = 0; dot < 16; ++dot) {
        const int behind = (index - dot + 16) % 16; // 0: the head
        const double angle = qDegreesToRadians(-90.0 + dot * 22.5);
        const QPointF at(centre.x() + ring * qCos(angle), centre.y() + ring * qSin(angle));
        const double fade = behind < 8 ? 1.0 - behind / 8.0 : 0.0;
        QColor colour = behind < 8 ? kGreen : QColor(150, 150, 150);
        colour.setAlphaF(behind < 8 ? 0.25 + 0.75 * fade : 0.25);
        const double radius = 3.2 + 2.6 * fade;
        p.setBrush(colour);
        p.drawEllipse(at, radius, radius);
    }
    return image;
}

QPainterPath barShape(const QRectF &r)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

QImage barOff()
{
    QImage image(421, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient trough(0, 0, 0, 18);
    trough.setColorAt(0.0, QColor(28, 28, 30));
    trough.setColorAt(1.0, QColor(48, 48, 50));
    p.setBrush(trough);
    p.setPen(QPen(QColor(110, 110, 115), 1));
    p.drawPath(barShape(QRectF(0.5, 0.5, 420, 17)));
    return image;
}

QImage barOn()
{
    QImage image(421, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 18);
    fill.setColorAt(0.0, kGreen.lighter(135));
    fill.setColorAt(0.5, kGreen);
    fill.setColorAt(1.0, kGreen.darker(160));
    p.setBrush(fill);
    p.setPen(QPen(kGreen.darker(200), 1));
    p.drawPath(barShape(QRectF(0.5, 0.5, 420, 17)));
    // Gloss on the upper half.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(barShape(QRectF(3, 2, 415, 6)));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_installer_pictures <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = save(backdrop(), folder, QStringLiteral("backgrund.png"));
    for (int i = 0; i < 16; ++i)
        ok = save(spinnerFrame(i), folder, QStringLiteral("load%1.png").arg(i + 1, 2, 10, QLatin1Char('0'))) && ok;
    ok = save(barOff(), folder, QStringLiteral("progressbar_off.png")) && ok;
    ok = save(barOn(), folder, QStringLiteral("progressbar_on.png")) && ok;
    return ok ? 0 : 1;
}
