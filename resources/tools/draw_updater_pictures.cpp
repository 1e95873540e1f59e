// Draws the pictures of the update manager window into the folder given as the only argument:
// the window's backdrop and the install, close and restart buttons, each normal, pressed and
// rolled over.
//   draw_updater_pictures <folder>
//
// The backdrop carries no text: the window lays its own (translated) labels, the module rows and
// the buttons over it, so the panels below follow the positions of those controls.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The window's colour, the green of the product family and the red of the close button.
const QColor kWindow(71, 71, 71);
const QColor kGreen(64, 214, 96);
const QColor kRed(206, 62, 52);

// Window geometry the backdrop is drawn for.
const int kWidth = 898;
const int kHeight = 534;
const QRectF kTable(24.5, 126.5, 850, 276);    // panel behind headings and module rows
const int kFirstRow = 159;                     // top of the first module row
const int kRowPitch = 27;                      // distance from one row to the next
const int kRows = 9;                           // rows that fit in the panel
const double kColumnRules[] = {304, 506, 708}; // between module, installed, available and verdict
const int kFooterTop = 407;

enum class State { Normal, Pressed, Rolled };

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

bool save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Accent rule that fades out towards both ends.
void accentRule(QPainter &p, const QRectF &r, int alpha)
{
    QLinearGradient line(r.left(), 0, r.right(), 0);
    line.setColorAt(0.0, withAlpha(kGreen, 0));
    line.setColorAt(0.5, withAlpha(kGreen, alpha));
    line.setColorAt(1.0, withAlpha(kGreen, 0));
    p.fillRect(r, line);
}

QImage backdrop()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWindow);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, kWindow.lighter(116));
    sky.setColorAt(0.4, kWindow);
    sky.setColorAt(1.0, kWindow.darker(135));
    p.fillRect(image.rect(), sky);

    // Header band behind the heading, with a mark of three print inks at its right end.
    QLinearGradient band(0, 22, 0, 104);
    band.setColorAt(0.0, QColor(255, 255, 255, 24));
    band.setColorAt(1.0, QColor(255, 255, 255, 5));
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.setBrush(band);
    p.drawRoundedRect(QRectF(24.5, 24.5, 850, 76), 12, 12);
    const QColor inks[] = {QColor(0, 174, 239, 200), QColor(236, 0, 140, 200), QColor(255, 226, 0, 200)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(inks[i]);
        p.drawEllipse(QPointF(808 + i * 16, 62.5), 15, 15);
    }
    accentRule(p, QRectF(24, 110, 850, 2), 180);

    // Darker panel behind the table: a heading strip, then one faint stripe per module row.
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.setBrush(QColor(0, 0, 0, 64));
    p.drawRoundedRect(kTable, 10, 10);
    QPainterPath panel;
    panel.addRoundedRect(kTable.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    p.save();
    p.setClipPath(panel);
    QLinearGradient heading(0, kTable.top(), 0, kFirstRow - 2);
    heading.setColorAt(0.0, QColor(255, 255, 255, 26));
    heading.setColorAt(1.0, QColor(255, 255, 255, 10));
    p.fillRect(QRectF(kTable.left(), kTable.top(), kTable.width(), kFirstRow - 2 - kTable.top()), heading);
    p.fillRect(QRectF(kTable.left(), kFirstRow - 3, kTable.width(), 1), QColor(0, 0, 0, 70));
    accentRule(p, QRectF(kTable.left() + 10, kFirstRow - 2, kTable.width() - 20, 1), 110);
    for (int row = 0; row < kRows; ++row) {
        const QRectF stripe(kTable.left(), kFirstRow - 2 + row * kRowPitch, kTable.width(), kRowPitch);
        p.fillRect(stripe, row % 2 == 0 ? QColor(255, 255, 255, 8) : QColor(0, 0, 0, 16));
    }
    // Hairlines between the column groups, fading out towards the bottom of the table.
    for (const double x : kColumnRules) {
        QLinearGradient rule(0, kTable.top() + 6, 0, kTable.bottom() - 6);
        rule.setColorAt(0.0, QColor(255, 255, 255, 40));
        rule.setColorAt(1.0, QColor(255, 255, 255, 6));
        p.fillRect(QRectF(x, kTable.top() + 6, 1, kTable.height() - 12), rule);
    }
    p.restore();

    // Footer: a darker band carrying the progress strip on the left and the two round buttons on
    // the right, set off by an engraved edge.
    const QRectF footer(0, kFooterTop, kWidth, kHeight - kFooterTop);
    QLinearGradient floor(0, footer.top(), 0, footer.bottom());
    floor.setColorAt(0.0, QColor(0, 0, 0, 40));
    floor.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.fillRect(footer, floor);
    p.fillRect(QRectF(0, kFooterTop, kWidth, 1), QColor(0, 0, 0, 90));
    p.fillRect(QRectF(0, kFooterTop + 1, kWidth, 1), QColor(255, 255, 255, 22));

    // Shallow tray behind the progress text, the bar and the restart button.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawRoundedRect(QRectF(22.5, 411.5, 414, 56), 8, 8);

    // Soft green light spread behind the button pair.
    p.save();
    p.translate(783, 476);
    p.scale(1.0, 0.5);
    QRadialGradient halo(QPointF(0, 0), 150);
    halo.setColorAt(0.0, withAlpha(kGreen, 26));
    halo.setColorAt(0.5, withAlpha(kGreen, 9));
    halo.setColorAt(1.0, withAlpha(kGreen, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(0, 0), 150, 150);
    p.restore();

    // Thin frame: the window has no border of its own.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
    return image;
}

// A glyph is drawn as a path in a frame centred on (0, 0), spanning about -1..1.
using Glyph = std::function<void(QPainter &, const QBrush &)>;

// Arrow pointing down into an open tray.
void downloadGlyph(QPainter &p, const QBrush &ink)
{
    QPainterPath arrow;
    arrow.moveTo(-0.13, -0.78);
    arrow.lineTo(0.13, -0.78);
    arrow.lineTo(0.13, -0.12);
    arrow.lineTo(0.38, -0.12);
    arrow.lineTo(0.0, 0.30);
    arrow.lineTo(-0.38, -0.12);
    arrow.lineTo(-0.13, -0.12);
    arrow.closeSubpath();
    p.fillPath(arrow, ink);

    QPainterPath tray;
    tray.moveTo(-0.66, 0.18);
    tray.lineTo(-0.66, 0.60);
    tray.lineTo(0.66, 0.60);
    tray.lineTo(0.66, 0.18);
    p.strokePath(tray, QPen(ink, 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void closeGlyph(QPainter &p, const QBrush &ink)
{
    QPainterPath cross;
    cross.moveTo(-0.5, -0.5);
    cross.lineTo(0.5, 0.5);
    cross.moveTo(0.5, -0.5);
    cross.lineTo(-0.5, 0.5);
    p.strokePath(cross, QPen(ink, 0.2, Qt::SolidLine, Qt::RoundCap));
}

// Circle open at the top right, ending in an arrowhead that points clockwise.
void restartGlyph(QPainter &p, const QBrush &ink)
{
    const double radius = 0.6;
    const double start = 70;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), start);
    arc.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), start, 270);
    p.strokePath(arc, QPen(ink, 0.24, Qt::SolidLine, Qt::FlatCap));

    const double at = qDegreesToRadians(start);
    const QPointF base(radius * qCos(at), -radius * qSin(at));
    const QPointF along(qSin(at), qCos(at)); // clockwise tangent at the arc's start
    const QPointF across(qCos(at), -qSin(at));
    QPainterPath head;
    head.moveTo(base + along * 0.46);
    head.lineTo(base - along * 0.04 + across * 0.40);
    head.lineTo(base - along * 0.04 - across * 0.40);
    head.closeSubpath();
    p.fillPath(head, ink);
}

// A glossy round button on a transparent square: a graphite bezel around a coloured face with the
// glyph in white. Pressed sinks the face and darkens it; rolled over brightens it and lights a
// glow of the given colour around the bezel.
QImage roundButton(int width, int height, const QColor &face, const QColor &light, State state, const Glyph &glyph)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const bool small = width < 40;
    const double radius = small ? 10.5 : 32.5;
    const double bezel = small ? 1.5 : 4.0;
    const bool pressed = state == State::Pressed;
    const QPointF centre(width / 2.0, height / 2.0 - (small ? 0 : 1) + (pressed ? (small ? 0.5 : 1.0) : 0.0));

    if (state == State::Rolled) {
        const double reach = radius + (small ? 2.0 : 5.0);
        QRadialGradient glow(centre, reach);
        glow.setColorAt(radius / reach - 0.04, withAlpha(light, 210));
        glow.setColorAt(1.0, withAlpha(light, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, reach, reach);
    } else if (!pressed) {
        const double reach = radius + (small ? 1.8 : 4.0);
        const QPointF shadowCentre = centre + QPointF(0, small ? 0.8 : 2.0);
        QRadialGradient shadow(shadowCentre, reach);
        shadow.setColorAt(radius / reach - 0.06, QColor(0, 0, 0, 130));
        shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setBrush(shadow);
        p.drawEllipse(shadowCentre, reach, reach);
    }

    // Graphite bezel, lit from above; pressed turns the light round so the face looks sunk.
    QLinearGradient ring(0, centre.y() - radius, 0, centre.y() + radius);
    ring.setColorAt(0.0, pressed ? QColor(36, 36, 38) : QColor(150, 150, 154));
    ring.setColorAt(1.0, pressed ? QColor(110, 110, 114) : QColor(34, 34, 36));
    p.setBrush(ring);
    p.drawEllipse(centre, radius, radius);

    const double inner = radius - bezel;
    QColor base = face;
    if (pressed)
        base = face.darker(130);
    else if (state == State::Rolled)
        base = face.lighter(118);
    QRadialGradient fill(centre + QPointF(-inner * 0.3, -inner * 0.45), inner * 1.5);
    fill.setColorAt(0.0, base.lighter(140));
    fill.setColorAt(0.55, base);
    fill.setColorAt(1.0, base.darker(165));
    p.setBrush(fill);
    p.setPen(QPen(base.darker(220), small ? 0.8 : 1.0));
    p.drawEllipse(centre, inner, inner);
    p.setPen(Qt::NoPen);

    if (pressed) {
        // Shade falling in from the upper rim.
        QLinearGradient sink(0, centre.y() - inner, 0, centre.y());
        sink.setColorAt(0.0, QColor(0, 0, 0, 110));
        sink.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setBrush(sink);
        p.drawEllipse(centre, inner, inner);
    } else {
        // Gloss on the upper part of the face.
        const QRectF gloss(centre.x() - inner * 0.78, centre.y() - inner * 0.94, inner * 1.56, inner * 1.0);
        QLinearGradient shine(0, gloss.top(), 0, gloss.bottom());
        shine.setColorAt(0.0, QColor(255, 255, 255, state == State::Rolled ? 120 : 95));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(shine);
        p.drawEllipse(gloss);
    }

    // The glyph: a soft dark copy one step lower, then the white glyph itself.
    const double scale = inner * (small ? 0.9 : 0.68);
    for (int pass = 0; pass < 2; ++pass) {
        p.save();
        p.translate(centre + (pass == 0 ? QPointF(0, small ? 0.6 : 1.4) : QPointF()));
        p.scale(scale, scale);
        if (pass == 0)
            glyph(p, QColor(0, 0, 0, 90));
        else
            glyph(p, pressed ? QColor(230, 230, 230) : QColor(255, 255, 255));
        p.restore();
    }
    return image;
}

struct Button {
    const char *stem;
    const char *normalSuffix;
    int width;
    int height;
    QColor face;
    QColor light;
    Glyph glyph;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_updater_pictures <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = save(backdrop(), folder, QStringLiteral("backgrund_updateORI.png"));

    const Button buttons[] = {
        {"bottone_installa", "normal", 77, 77, QColor(46, 176, 74), kGreen.lighter(125), downloadGlyph},
        {"bottone_chiudi", "normal", 77, 77, kRed, kRed.lighter(140), closeGlyph},
        {"bottone_reset", "normale", 25, 24, QColor(88, 92, 98), kGreen, restartGlyph},
    };
    for (const Button &button : buttons) {
        const QString stem = QString::fromLatin1(button.stem);
        const struct {
            State state;
            QString suffix;
        } states[] = {{State::Normal, QString::fromLatin1(button.normalSuffix)},
                      {State::Pressed, QStringLiteral("press")},
                      {State::Rolled, QStringLiteral("roll")}};
        for (const auto &state : states) {
            const QImage image =
                roundButton(button.width, button.height, button.face, button.light, state.state, button.glyph);
            ok = save(image, folder, stem + QLatin1Char('_') + state.suffix + QStringLiteral(".png")) && ok;
        }
    }
    return ok ? 0 : 1;
}
