// Draws the display's pictures: every picture the screens load by name, each
// at the size its widget shows it, from plain vector shapes (QPainter), so
// the files in data/images are the project's own drawings and can be drawn
// again at any time.
//
//   make_pictures OUTPUT_DIR [NAME...]     (scripts/make-pictures runs it)
//   make_pictures --sheet FILE.png          all of them on one sheet
//
// Colours keep one meaning on every picture: green is on or on the line,
// grey is off, red is a fault or off the line, amber a warning. Where a
// widget writes a caption over a picture (the engage and logging buttons) the
// picture is light under the caption, so the widget's black text keeps a
// contrast of at least 4.5:1. The orientation form's controller drawings come
// from scripts/make-orientation-pictures.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>
#include <QVector>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The colours of meaning and the few others the drawings share.
const QColor kGreen(0, 170, 0);
// Both greys and inks end up in the feature pictures' colour table, where ToIndexed tells them
// apart by the red part: above 100 is grey. The 150 here has to stay above that limit.
const QColor kGrey(150, 150, 150);
const QColor kRed(210, 0, 0);
const QColor kAmber(240, 160, 0);
// The red part, 30, has to stay at or below 100, or ToIndexed would file the feature pictures'
// outlines under grey.
const QColor kInk(30, 30, 30);
const QColor kWhite(250, 250, 250);
const QColor kSteel(90, 100, 115);
const QColor kBlue(30, 90, 200);
const QColor kWater(40, 130, 230);
const QColor kSoil(140, 95, 55);
const QColor kTractor(60, 140, 60);
const QColor kSeed(205, 160, 60);

using Draw = std::function<void(QPainter&, double w, double h)>;

// One entry of the catalogue. Nothing is drawn when it is made: Write and WriteSheet each create
// an image of this size and call the function on it.
struct SPicture
{
    // The file name with its extension. It is used as it stands for the path, for the label on the
    // sheet and for matching the names given on the command line.
    QString name;
    int width;
    int height;
    // Receives the painter and the picture's size in pixels. The painter starts with antialiasing
    // on and a transparent image, so whatever is not painted stays see-through.
    Draw draw;
    // Entries made through the add helper in Catalogue keep the default. When it is true, Write
    // passes the drawing through ToIndexed, which understands just the colours FeatureShape paints
    // with.
    bool indexed = false; // a colour-table image whose entry 1 the program tints
};

QPen Pen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A filled polygon of points given in 0..1 of the picture's width and height.
void Polygon(QPainter& p, double w, double h, std::initializer_list<QPointF> points, const QColor& fill,
             const QColor& outline = QColor(), double line = 1.0)
{
    // The points are scaled by the w and h passed in, not by the painter's image, so a caller can
    // squeeze a shape into part of a picture by passing a smaller size, as disc_fill_icon does
    // with half the height.
    QPolygonF polygon;
    for (const QPointF& point : points)
        polygon << QPointF(point.x() * w, point.y() * h);
    // An invalid colour, the default, means no outline. The pen has to be switched off explicitly,
    // because the painter still holds the one from the previous shape.
    p.setPen(outline.isValid() ? Pen(outline, line) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

// An arrow head pointing along (dx, dy) (one of the four directions), filling
// the box with a margin.
void Triangle(QPainter& p, double w, double h, int dx, int dy, const QColor& fill, double margin = 0.12)
{
    // The base sits 0.1 further in than the margin. With the default 0.12 on a 40 pixel picture
    // pointing up, the tip is at y = 4.8 and the base at y = 0.78 * 40 = 31.2.
    const double a = margin, b = 1.0 - margin, m = 0.5;
    // The vertical direction is tested first, so dx counts only when dy is 0. With both at 0 the
    // last branch would draw an arrow to the right; Slope returns early for that case.
    if (dy < 0)
        Polygon(p, w, h, {{m, a}, {b, b - 0.1}, {a, b - 0.1}}, fill, kInk);
    else if (dy > 0)
        Polygon(p, w, h, {{m, b}, {b, a + 0.1}, {a, a + 0.1}}, fill, kInk);
    else if (dx < 0)
        Polygon(p, w, h, {{a, m}, {b - 0.1, a}, {b - 0.1, b}}, fill, kInk);
    else
        Polygon(p, w, h, {{b, m}, {a + 0.1, a}, {a + 0.1, b}}, fill, kInk);
}

// A lamp: a disc in its colour with a lighter spot and a dark rim.
void Led(QPainter& p, double w, double h, const QColor& colour)
{
    // The one pixel inset leaves room for the rim, whose pen is centred on the disc's edge. A 16
    // pixel lamp gets a disc of 14.
    const QRectF disc(1, 1, w - 2, h - 2);
    // The centre lies up and to the left of the middle. At 16 pixels the radius is 9.6, and the
    // lower right edge, about 10 pixels away, simply keeps the last colour of the gradient.
    QRadialGradient shine(QPointF(w * 0.38, h * 0.35), w * 0.6);
    shine.setColorAt(0.0, colour.lighter(160));
    shine.setColorAt(1.0, colour.darker(115));
    p.setPen(Pen(colour.darker(220), 1.0));
    p.setBrush(shine);
    p.drawEllipse(disc);
}

// The face of a 64 x 64 push button: a rim in the state's colour and a light
// face of the same hue under the widget's black caption. Opaque to the
// corners: the engage button draws it without erasing first.
void ButtonFace(QPainter& p, double w, double h, const QColor& colour, bool pressed)
{
    // This fills the square right into the corners that the rounded shapes above it leave open.
    // Without it those pixels would stay transparent.
    p.fillRect(QRectF(0, 0, w, h), colour.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 10, 10);
    QColor face = colour;
    // A grey has no hue and reports -1, so 0 takes its place; its saturation is 0 too, which makes
    // the hue irrelevant. For a full colour such as red, 255 / 6 gives a saturation of 42, a pale
    // tint at brightness 245.
    face.setHsv(colour.hsvHue() < 0 ? 0 : colour.hsvHue(), colour.hsvSaturation() / 6, 245);
    QLinearGradient light(0, 0, 0, h);
    // A raised button is lighter at the top and a pressed one darker there. The factor 104 is
    // about the limit: 245 * 1.04 is just under 255, and beyond that the colour would start losing
    // its tint.
    light.setColorAt(0.0, pressed ? face.darker(110) : face.lighter(104));
    light.setColorAt(1.0, pressed ? face : face.darker(108));
    p.setBrush(light);
    p.drawRoundedRect(QRectF(6, 6, w - 12, h - 12), 7, 7);
}

// The size is in pixels, so the text does not change with the screen's resolution setting. It must
// stay above zero: callers derive it from the height with int(), and the smallest in use is int(24
// * 0.3) = 7. The font and pen remain set on the painter afterwards.
void Text(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, int pixels, bool bold = true)
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// A tractor seen from above, nose up, filling the box.
void Tractor(QPainter& p, const QRectF& box, const QColor& body)
{
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    p.setPen(Qt::NoPen);
    // The wheels come first because the cab, drawn later, covers their inner edge: a rear wheel
    // ends at 0.24 of the width and the cab starts at 0.22.
    p.setBrush(kInk);
    // Front wheels narrow, rear wheels large.
    p.drawRoundedRect(QRectF(x + w * 0.08, y + h * 0.10, w * 0.16, h * 0.22), 2, 2);
    p.drawRoundedRect(QRectF(x + w * 0.76, y + h * 0.10, w * 0.16, h * 0.22), 2, 2);
    p.drawRoundedRect(QRectF(x, y + h * 0.55, w * 0.24, h * 0.38), 3, 3);
    p.drawRoundedRect(QRectF(x + w * 0.76, y + h * 0.55, w * 0.24, h * 0.38), 3, 3);
    p.setPen(Pen(body.darker(160), 1.0));
    p.setBrush(body);
    // Bonnet and cab.
    p.drawRoundedRect(QRectF(x + w * 0.32, y + h * 0.02, w * 0.36, h * 0.55), 3, 3);
    // The cab starts at 0.50 of the height while the bonnet runs on to 0.57, so painting the cab
    // second hides the bonnet's lower end and no gap shows between them.
    p.drawRoundedRect(QRectF(x + w * 0.22, y + h * 0.50, w * 0.56, h * 0.42), 3, 3);
    p.setBrush(QColor(180, 215, 235));
    p.drawRect(QRectF(x + w * 0.32, y + h * 0.58, w * 0.36, h * 0.24));
}

// A satellite: a body with two panels, tilted.
void Satellite(QPainter& p, double w, double h, const QColor& body)
{
    // The shift and the tilt must not reach the caller, which goes on to draw waves or a badge in
    // upright picture coordinates; the restore at the end undoes them.
    p.save();
    p.translate(w / 2, h / 2);
    p.rotate(-35);
    // Everything is measured from the shorter side. The far corners of the panels lie about 0.475
    // of it from the centre, less than half, so the shape stays within the picture at any tilt.
    const double s = std::min(w, h);
    // The lower limit keeps the outline visible on tiny icons: at 8 pixels s / 40 would be 0.2, so
    // 0.6 is used, while at 40 pixels it is 1.0.
    p.setPen(Pen(kInk, std::max(0.6, s / 40)));
    p.setBrush(kBlue);
    // The panels end at 0.16 from the centre and the body at 0.14, which leaves a narrow slit on
    // either side.
    p.drawRect(QRectF(-s * 0.46, -s * 0.12, s * 0.30, s * 0.24));
    p.drawRect(QRectF(s * 0.16, -s * 0.12, s * 0.30, s * 0.24));
    p.setBrush(body);
    p.drawRect(QRectF(-s * 0.14, -s * 0.16, s * 0.28, s * 0.32));
    p.restore();
}

// Radio waves from the lower left corner.
void Waves(QPainter& p, double w, double h, const QColor& colour)
{
    p.setBrush(Qt::NoBrush);
    // Both rings are centred on a point 0.08 in from the left and 0.08 up from the bottom. Their
    // full circles would reach outside the picture, but the arc from 0 to 90 degrees, counted in
    // sixteenths, is just the quarter that opens up and to the right.
    p.setPen(Pen(colour, std::max(1.0, w / 16)));
    for (double r : {0.25, 0.42})
        p.drawArc(QRectF(w * (0.08 - r), h * (0.92 - r), w * 2 * r, h * 2 * r), 0, 90 * 16);
}

// A round gauge with its needle at the angle (degrees, 90 straight up).
void Gauge(QPainter& p, double w, double h, double needle, const QColor& face)
{
    const double s = std::min(w, h);
    // The centre is a little below the middle. The needle is shorter than the dial's radius, 0.34
    // against 0.42, so its tip stays inside the rim.
    const QPointF c(w / 2, h * 0.55);
    p.setPen(Pen(kInk, s / 14));
    p.setBrush(face);
    p.drawEllipse(c, s * 0.42, s * 0.42);
    p.setPen(Pen(kRed, s / 12));
    const double a = needle * M_PI / 180;
    // The sine is negated because y grows downwards on the image. At 90 degrees the end is
    // straight above the centre, at 45 to the upper right and at 135 to the upper left.
    p.drawLine(c, c + QPointF(std::cos(a) * s * 0.34, -std::sin(a) * s * 0.34));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    // The hub goes on last so that it covers the needle's root.
    p.drawEllipse(c, s * 0.06, s * 0.06);
}

// A drop of liquid.
void Drop(QPainter& p, const QRectF& box, const QColor& colour)
{
    QPainterPath drop;
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    drop.moveTo(x + w / 2, y);
    // This side ends at 0.68 of the height on the right edge, which is exactly where the arc
    // starts: its box runs from 0.36 to 1.0, so its middle is at 0.36 + 0.32 = 0.68. If one number
    // moves, the other has to follow, or a straight join appears in the outline.
    drop.cubicTo(x + w * 0.55, y + h * 0.3, x + w, y + h * 0.5, x + w, y + h * 0.68);
    // Angles are whole degrees here, not the sixteenths that drawArc takes. The negative sweep
    // runs clockwise from the right, through the bottom, to the left edge.
    drop.arcTo(QRectF(x, y + h * 0.36, w, h * 0.64), 0, -180);
    drop.cubicTo(x, y + h * 0.5, x + w * 0.45, y + h * 0.3, x + w / 2, y);
    p.setPen(Pen(colour.darker(170), std::max(1.0, w / 14)));
    p.setBrush(colour);
    p.drawPath(drop);
}

// A wheel with spokes.
void Wheel(QPainter& p, QPointF c, double r, const QColor& colour)
{
    // The rim's pen is centred on the radius, so the wheel reaches r + r / 7 outwards. Leave that
    // much room around it.
    p.setPen(Pen(colour, r / 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(Pen(colour, r / 5));
    // Three full diameters, 60 degrees apart, show as six spokes.
    for (int i = 0; i < 3; ++i) {
        const double a = i * M_PI / 3;
        p.drawLine(c + QPointF(std::cos(a) * r, std::sin(a) * r), c - QPointF(std::cos(a) * r, std::sin(a) * r));
    }
}

// A seed: an oval at an angle.
void Seed(QPainter& p, QPointF c, double r, const QColor& colour)
{
    // Callers draw several seeds in a row. Without the save and restore, each shift and turn would
    // add to the one before.
    p.save();
    p.translate(c);
    p.rotate(-30);
    p.setPen(Pen(colour.darker(170), std::max(0.8, r / 5)));
    p.setBrush(colour);
    p.drawEllipse(QPointF(0, 0), r * 0.65, r);
    p.restore();
}

// A small status badge in the lower right corner.
void Badge(QPainter& p, double w, double h, const QColor& colour)
{
    // The badge's radius is a fifth of the shorter side, and the disc stops one pixel short of the
    // corner. On a 40 pixel icon that is a radius of 8 centred at (31, 31). The white ring parts
    // it from the icon underneath, so it has to be drawn after the icon.
    const double r = std::min(w, h) * 0.2;
    p.setPen(Pen(kWhite, std::max(1.0, r / 3)));
    p.setBrush(colour);
    p.drawEllipse(QPointF(w - r - 1, h - r - 1), r, r);
}

// The radius is half the side of the square the cross fills, not the length of its arms. The pen
// grows with it but never falls below 1.5 pixels.
void Cross(QPainter& p, QPointF c, double r, const QColor& colour)
{
    p.setPen(Pen(colour, std::max(1.5, r / 2.5)));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// A plain tile behind an icon.
void Tile(QPainter& p, double w, double h, const QColor& colour)
{
    // The half pixel offset puts the one pixel outline on the centres of the edge pixels, so it
    // comes out as one sharp line instead of two faint ones.
    p.setPen(Pen(colour.darker(150), 1.0));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), w / 8, h / 8);
}

// A field seen from above: soil with a green border.
void FieldGround(QPainter& p, double w, double h)
{
    // The border is in fixed pixels: 4 in from the edge and 3 wide. The ground brush is still set
    // when this returns, so a pattern with open or ringed shapes has to clear it before drawing
    // them.
    p.setPen(Pen(QColor(40, 110, 40), 3));
    p.setBrush(QColor(225, 205, 150));
    p.drawRect(QRectF(4, 4, w - 8, h - 8));
}

// A hopper: a box narrowing to a spout, filled up to the level.
void Hopper(QPainter& p, double w, double h, double level, const QColor& fill)
{
    Polygon(p, w, h, {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.5}, {0.6, 0.85}, {0.4, 0.85}, {0.1, 0.5}}, kWhite, kInk,
            std::max(1.0, w / 16));
    // The level runs from 0, empty, to 1, full, and is turned into a height from the top: 0.6
    // gives 0.40 and 0.4 gives 0.55. At 0 the limit is 0.85, below the filling's lowest point of
    // 0.82, so nothing shows.
    const double top = 0.85 - 0.75 * level;
    // The whole filling is drawn but only the part below the level gets through. This saves
    // working out where the level cuts the sloping walls.
    p.setClipRect(QRectF(0, top * h, w, h));
    Polygon(p, w, h, {{0.14, 0.13}, {0.86, 0.13}, {0.86, 0.49}, {0.58, 0.82}, {0.42, 0.82}, {0.14, 0.49}}, fill);
    // The clip would otherwise cut off whatever is drawn next on the same painter.
    p.setClipping(false);
}

// A fan of four blades around a hub.
void Fan(QPainter& p, double w, double h)
{
    const QPointF c(w / 2, h / 2);
    const double r = std::min(w, h) * 0.42;
    p.setPen(Pen(kInk, 1));
    p.setBrush(kSteel);
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(c);
        // The extra 20 degrees turn the blades off the upright cross.
        p.rotate(i * 90 + 20);
        // The blades stop a tenth of the radius short of the centre. The hub, with a radius of
        // 0.16, is drawn afterwards and closes that hole.
        p.drawEllipse(QRectF(-r * 0.22, -r, r * 0.44, r * 0.9));
        p.restore();
    }
    p.setBrush(kInk);
    p.drawEllipse(c, r * 0.16, r * 0.16);
}

// A curved arrow around the centre, for the turning sensors.
void TurnArrow(QPainter& p, double w, double h, const QColor& colour)
{
    const double s = std::min(w, h);
    p.setPen(Pen(colour, s / 10));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(w / 2 - s * 0.36, h / 2 - s * 0.36, s * 0.72, s * 0.72);
    // The arc starts at 30 degrees and runs 280 anticlockwise to 310, leaving an opening of 80
    // degrees on the right for the arrow head.
    p.drawArc(ring, 30 * 16, 280 * 16);
    const double a = 30 * M_PI / 180;
    // The head sits on the arc's starting point, so the angle must match the 30 degrees above. Its
    // long corner points down into the opening, which makes the arrow read as clockwise.
    const QPointF tip(w / 2 + std::cos(a) * s * 0.36, h / 2 - std::sin(a) * s * 0.36);
    QPolygonF head;
    head << tip + QPointF(-s * 0.16, -s * 0.02) << tip + QPointF(s * 0.12, -s * 0.06) << tip + QPointF(0, s * 0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// A grader blade seen from behind, with the level line.
void Blade(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.setPen(Pen(kInk, 1));
    p.setBrush(colour);
    // The blade takes the band from 0.35 to 0.70 of the box and its post the part above. The
    // lowest 30 percent of the box stays empty.
    p.drawRoundedRect(QRectF(box.x(), box.y() + box.height() * 0.35, box.width(), box.height() * 0.35), 2, 2);
    p.setBrush(kSteel);
    p.drawRect(QRectF(box.x() + box.width() * 0.4, box.y(), box.width() * 0.2, box.height() * 0.35));
}

// The implement of the Mapping and steering pictures: a bar with tines, seen
// from above.
void ImplementBar(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.setPen(Pen(kInk, 1));
    p.setBrush(colour);
    p.drawRect(QRectF(box.x(), box.y() + box.height() * 0.4, box.width(), box.height() * 0.25));
    // The hitch points up, the same way as the tractor's nose. It runs down to 0.45 of the box and
    // so overlaps the bar, which starts at 0.40.
    p.drawRect(QRectF(box.x() + box.width() * 0.42, box.y(), box.width() * 0.16, box.height() * 0.45));
    p.setPen(Pen(kInk, std::max(1.0, box.width() / 24)));
    for (int i = 0; i < 5; ++i) {
        // The five tines stand at 0.1, 0.3, 0.5, 0.7 and 0.9 of the width and reach the very
        // bottom of the box, so the box's lower edge is where the implement touches the ground.
        const double x = box.x() + box.width() * (0.1 + 0.2 * i);
        p.drawLine(QPointF(x, box.y() + box.height() * 0.65), QPointF(x, box.y() + box.height()));
    }
}

// A steering wheel.
void SteeringWheelStrokes(QPainter& p, QPointF c, double r, const QColor& colour, double widen)
{
    p.setBrush(Qt::NoBrush);
    // The extra width is shared by the two sides of a stroke: 2.0 adds one pixel on either side of
    // the rim and the spokes. Three spokes are drawn: left, right and down.
    p.setPen(Pen(colour, r / 4 + widen));
    p.drawEllipse(c, r, r);
    p.setPen(Pen(colour, r / 5 + widen));
    p.drawLine(c, c + QPointF(-r, 0));
    p.drawLine(c, c + QPointF(r, 0));
    p.drawLine(c, c + QPointF(0, r));
    p.setBrush(colour);
    p.drawEllipse(c, r / 4 + widen / 2, r / 4 + widen / 2);
}

// The wheel edged in white: it reads on the dark home panel as well as on
// the light tabs and keys.
void SteeringWheel(QPainter& p, QPointF c, double r, const QColor& colour)
{
    // The wide white wheel has to come first. The coloured one then covers its middle and leaves
    // only the edge showing.
    SteeringWheelStrokes(p, c, r, kWhite, 2.0);
    SteeringWheelStrokes(p, c, r, colour, 0.0);
}

// A data card with its cut corner and contacts.
void Card(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPolygonF card;
    // The outline runs clockwise from the lower left and cuts the upper right corner from 0.7 of
    // the width down to 0.22 of the height. The last contact ends at 0.73 of the width, where the
    // cut is only about 0.02 down, so it still lies on the card.
    card << QPointF(x, y + h) << QPointF(x, y) << QPointF(x + w * 0.7, y) << QPointF(x + w, y + h * 0.22)
         << QPointF(x + w, y + h);
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(colour);
    p.drawPolygon(card);
    p.setBrush(QColor(230, 190, 60));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(x + w * (0.12 + 0.17 * i), y + h * 0.08, w * 0.1, h * 0.2));
}

// A map of a field with an A-B guidance line.
void AbMap(QPainter& p, double w, double h)
{
    p.setPen(Pen(QColor(40, 110, 40), 1.5));
    p.setBrush(QColor(200, 230, 170));
    p.drawRect(QRectF(2, 2, w - 4, h - 4));
    p.setPen(Pen(kBlue, std::max(1.5, w / 16)));
    p.drawLine(QPointF(w * 0.25, h * 0.82), QPointF(w * 0.75, h * 0.18));
    // The letters follow the line so that they stay on top of it: A at its lower left end, B at
    // its upper right.
    Text(p, QRectF(0, h * 0.62, w * 0.35, h * 0.35), QStringLiteral("A"), kInk, int(h * 0.32));
    Text(p, QRectF(w * 0.62, h * 0.02, w * 0.35, h * 0.35), QStringLiteral("B"), kInk, int(h * 0.32));
}

// The swath patterns of Swath Management: a field from above with its lines.
void PatternStraight(QPainter& p, double w, double h)
{
    FieldGround(p, w, h);
    p.setPen(Pen(kBlue, 2));
    for (int i = 1; i <= 4; ++i)
        p.drawLine(QPointF(w * 0.2 * i, h * 0.12), QPointF(w * 0.2 * i, h * 0.88));
    // The green line lies over the second blue one, at 0.4 of the width. It is wider but shorter,
    // so the blue shows at both ends.
    p.setPen(Pen(kGreen, 3.5));
    p.drawLine(QPointF(w * 0.4, h * 0.2), QPointF(w * 0.4, h * 0.8));
    Text(p, QRectF(w * 0.42, h * 0.7, w * 0.2, h * 0.18), QStringLiteral("A"), kInk, int(h * 0.16));
    Text(p, QRectF(w * 0.42, h * 0.12, w * 0.2, h * 0.18), QStringLiteral("B"), kInk, int(h * 0.16));
}

// Four copies of one curve, shifted by a fifth of the width. The control points lie well outside,
// but the curve itself stays between its start and 0.12 to the right of it, so the last one,
// starting at 0.72, still ends at 0.84 inside the field. The second copy is the green one.
void PatternCurve(QPainter& p, double w, double h)
{
    FieldGround(p, w, h);
    for (int i = 0; i < 4; ++i) {
        QPainterPath curve;
        const double x = w * (0.12 + 0.2 * i);
        curve.moveTo(x, h * 0.88);
        curve.cubicTo(x + w * 0.3, h * 0.65, x - w * 0.2, h * 0.35, x + w * 0.12, h * 0.12);
        p.setPen(Pen(i == 1 ? kGreen : kBlue, i == 1 ? 3.5 : 2));
        // Filling an open path would close it with a straight line and colour the area between, so
        // the ground brush has to go.
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }
}

void PatternHeadland(QPainter& p, double w, double h)
{
    FieldGround(p, w, h);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // The insets are pixels, 12, 23 and 34, not shares of the size. At 96 pixels the innermost
        // ring is 96 - 68 = 28 wide; a picture of 68 or less would have no room for it.
        const double inset = 12 + 11 * i;
        p.setPen(Pen(i == 0 ? kGreen : kBlue, i == 0 ? 3.5 : 2));
        p.drawRoundedRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset), 6, 6);
    }
}

void PatternPivot(QPainter& p, double w, double h)
{
    FieldGround(p, w, h);
    const QPointF c(w / 2, h / 2);
    // The rings grow from one pass to the next, so a filled one would paint over the smaller ones
    // already drawn.
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 4; ++i) {
        p.setPen(Pen(i == 2 ? kGreen : kBlue, i == 2 ? 3.5 : 2));
        p.drawEllipse(c, w * 0.1 * i, h * 0.1 * i);
    }
    p.setPen(Pen(kInk, 2));
    p.setBrush(kInk);
    p.drawEllipse(c, 3, 3);
    // The arm is 0.4 of the width long, the same as the radius of the outermost ring.
    p.drawLine(c, c + QPointF(w * 0.4, 0));
}

// A tilted plane with the arrow of its fall, or a level bar with its bubble.
void Slope(QPainter& p, double w, double h, int dx, int dy)
{
    p.setPen(Pen(kInk, 1));
    p.setBrush(QColor(225, 205, 150));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 4, 4);
    // No direction at all means level ground: a tube with a bubble between two marks, and no arrow
    // or letter. The early return keeps Triangle from being called with two zeros.
    if (dx == 0 && dy == 0) {
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(QColor(200, 235, 150));
        // The corner radius is half the tube's height, 0.12 of 0.24, which makes the ends full
        // half circles.
        p.drawRoundedRect(QRectF(w * 0.12, h * 0.38, w * 0.76, h * 0.24), h * 0.12, h * 0.12);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(w / 2, h / 2), h * 0.08, h * 0.08);
        p.drawLine(QPointF(w * 0.38, h * 0.34), QPointF(w * 0.38, h * 0.66));
        p.drawLine(QPointF(w * 0.62, h * 0.34), QPointF(w * 0.62, h * 0.66));
        return;
    }
    Triangle(p, w, h, dx, dy, kAmber, 0.18);
    // The letter is chosen the way Triangle picks its direction, the vertical part first, so the
    // two agree. Up is N and right is E.
    Text(p, QRectF(0, 0, w, h), dy < 0 ? "N" : dy > 0 ? "S" : dx > 0 ? "E" : "W", kInk, int(h * 0.3));
}

// The painting order matters: the legs of the shackle run down to 0.48 of the height and the body,
// drawn later, starts at 0.44, so their ends disappear behind it.
void Padlock(QPainter& p, double w, double h)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(kSteel, std::max(1.5, w / 7)));
    // The arc is the upper half of a box from 0.06 to 0.66, so it ends at the middle, 0.36, where
    // the two straight legs begin.
    p.drawArc(QRectF(w * 0.25, h * 0.06, w * 0.5, h * 0.6), 0, 180 * 16);
    p.drawLine(QPointF(w * 0.25, h * 0.36), QPointF(w * 0.25, h * 0.48));
    p.drawLine(QPointF(w * 0.75, h * 0.36), QPointF(w * 0.75, h * 0.48));
    p.setPen(Pen(QColor(120, 80, 0), 1));
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(w * 0.12, h * 0.44, w * 0.76, h * 0.52), 2, 2);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w / 2, h * 0.66), w * 0.08, w * 0.08);
}

// The frame and the glass are drawn first and the sand on top. The pen widths are fixed pixels
// chosen against a picture of 70 by 100, so they do not scale with it.
void Hourglass(QPainter& p, double w, double h)
{
    p.setPen(Pen(kSoil.darker(150), 3));
    p.setBrush(kSoil);
    p.drawRect(QRectF(w * 0.1, h * 0.03, w * 0.8, h * 0.07));
    p.drawRect(QRectF(w * 0.1, h * 0.9, w * 0.8, h * 0.07));
    Polygon(p, w, h, {{0.2, 0.1}, {0.8, 0.1}, {0.55, 0.5}, {0.8, 0.9}, {0.2, 0.9}, {0.45, 0.5}},
            QColor(220, 240, 255), kInk, 2);
    Polygon(p, w, h, {{0.3, 0.2}, {0.7, 0.2}, {0.52, 0.47}, {0.48, 0.47}}, kSeed);
    Polygon(p, w, h, {{0.5, 0.62}, {0.72, 0.87}, {0.28, 0.87}}, kSeed);
}

// Two swaths side by side: overlapping (the overlap in amber) or with a gap
// between them (the missed strip in red).
void Swaths(QPainter& p, double w, double h, bool overlap)
{
    p.setPen(Pen(kInk, 1));
    p.setBrush(QColor(120, 190, 120));
    // These are the right edge of the left swath and the left edge of the right one. At 40 pixels
    // an overlap runs from 18 to 22, and a gap from 16.8 to 23.2.
    const double left = overlap ? 0.55 : 0.42, right = overlap ? 0.45 : 0.58;
    p.drawRect(QRectF(w * 0.04, h * 0.1, w * (left - 0.04), h * 0.8));
    p.drawRect(QRectF(w * right, h * 0.1, w * (0.96 - right), h * 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(overlap ? kAmber : kRed);
    // The strip comes last so that it also hides the outlines of the two swaths where they cross.
    // The width has to be taken as larger minus smaller edge, hence the two forms.
    p.drawRect(overlap ? QRectF(w * right, h * 0.1, w * (left - right), h * 0.8)
                       : QRectF(w * left, h * 0.1, w * (right - left), h * 0.8));
}

// A key of the remote device's keypad: the arrow, or the word, in black.
void Key(QPainter& p, double w, double h, const char* what)
{
    const QString key = QString::fromLatin1(what);
    if (key == "up" || key == "down" || key == "left" || key == "right") {
        p.save();
        // The arrow is drawn in a square as high as the key and moved to the middle; on a key of
        // 64 by 40 that is 12 pixels to the right. Using the full width would stretch it.
        p.translate((w - h) / 2, 0);
        Triangle(p, h, h, key == "left" ? -1 : key == "right" ? 1 : 0, key == "up" ? -1 : key == "down" ? 1 : 0, kInk);
        p.restore();
    } else if (key == "return") {
        p.setPen(Pen(kInk, h / 9));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(w * 0.72, h * 0.18), QPointF(w * 0.72, h * 0.6));
        p.drawLine(QPointF(w * 0.72, h * 0.6), QPointF(w * 0.32, h * 0.6));
        Polygon(p, w, h, {{0.2, 0.6}, {0.36, 0.4}, {0.36, 0.8}}, kInk);
    } else {
        // Every word that is not one of the five above ends here and gets the same caption,
        // whatever it says.
        Text(p, QRectF(0, 0, w, h), QStringLiteral("ESC"), kInk, int(h * 0.5));
    }
}

// The proportions leave room for the word: the triangle ends at 0.78 of the height and the
// caption's box starts at 0.79.
void Caution(QPainter& p, double w, double h)
{
    Polygon(p, w, h, {{0.5, 0.05}, {0.95, 0.78}, {0.05, 0.78}}, kAmber, kInk, 3);
    Text(p, QRectF(0, h * 0.22, w, h * 0.5), QStringLiteral("!"), kInk, int(h * 0.42));
    // The word as large as the warning beside it (17 pixels at 100).
    Text(p, QRectF(0, h * 0.79, w, h * 0.21), QStringLiteral("CAUTION"), kInk, int(h * 0.17));
}

// A sprayer boom with nozzles.
void Boom(QPainter& p, double w, double h, const QColor& colour)
{
    p.setPen(Pen(kInk, 1));
    p.setBrush(colour);
    p.drawRect(QRectF(w * 0.05, h * 0.25, w * 0.9, h * 0.12));
    p.setPen(Pen(kWater, std::max(1.0, w / 20)));
    for (int i = 0; i < 4; ++i) {
        // The nozzles are 0.23 of the width apart and each spray spreads 0.08 to both sides, so
        // neighbouring sprays do not touch and the outer ones stay inside the picture.
        const double x = w * (0.15 + 0.23 * i);
        p.drawLine(QPointF(x, h * 0.4), QPointF(x - w * 0.08, h * 0.85));
        p.drawLine(QPointF(x, h * 0.4), QPointF(x + w * 0.08, h * 0.85));
    }
}

// A planter module of the working-set list: master, member or switch box,
// with its status as a badge (none when it answers).
void Module(QPainter& p, double w, double h, int kind, const QColor& status)
{
    // The kind is 0 for the tile with the letter M, 1 for the one with three lines, and anything
    // else gives the switch. The same order is used in the table of modules in Catalogue.
    Tile(p, w, h, kind == 0 ? kBlue : kind == 1 ? kSteel : QColor(110, 80, 150));
    if (kind == 0) {
        Text(p, QRectF(0, 0, w, h), QStringLiteral("M"), kWhite, int(h * 0.6));
    } else if (kind == 1) {
        p.setPen(Pen(kWhite, 1.5));
        p.drawLine(QPointF(w * 0.25, h * 0.3), QPointF(w * 0.75, h * 0.3));
        p.drawLine(QPointF(w * 0.25, h * 0.5), QPointF(w * 0.75, h * 0.5));
        p.drawLine(QPointF(w * 0.25, h * 0.7), QPointF(w * 0.6, h * 0.7));
    } else {
        p.setPen(Pen(kWhite, 2));
        p.drawLine(QPointF(w * 0.3, h * 0.7), QPointF(w * 0.6, h * 0.25));
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(w * 0.3, h * 0.7), w * 0.1, w * 0.1);
    }
    // An invalid colour stands for no badge. It comes last so that it lies over the tile's symbol.
    if (status.isValid())
        Badge(p, w, h, status);
}

// A row sensor of the planter: a seed tube with its state.
void SeedTube(QPainter& p, double w, double h, const QColor& colour, int state)
{
    // State 0, or any other number not handled below, leaves the plain tube; 1 adds two seeds, 2 a
    // bar across that is wider than the tube, and 3 a white cross.
    Polygon(p, w, h, {{0.3, 0.05}, {0.7, 0.05}, {0.6, 0.95}, {0.4, 0.95}}, colour, kInk, 1);
    if (state == 1) {
        Seed(p, QPointF(w / 2, h * 0.3), h * 0.12, kSeed);
        Seed(p, QPointF(w / 2, h * 0.65), h * 0.12, kSeed);
    } else if (state == 2) {
        p.setPen(Pen(kInk, 2));
        p.drawLine(QPointF(w * 0.2, h * 0.5), QPointF(w * 0.8, h * 0.5));
    } else if (state == 3) {
        Cross(p, QPointF(w / 2, h / 2), w * 0.22, kWhite);
    }
}

// The feature pictures of the active-feature slots: 48 x 48, colour table of
// three entries: 0 transparent, 1 the feature's colour (tinted by the
// program), 2 the outline.
void FeatureShape(QPainter& p, double w, double h, int type)
{
    // ToIndexed looks for exactly this colour. Change one and the other must change too, or the
    // shape would no longer land in the entry that gets tinted.
    const QColor tint(255, 0, 255); // entry 1
    // Write turns antialiasing on, so it has to be turned off here. Blended edge pixels match no
    // entry: halfway between the tint and the ink the red part is about 142, which ToIndexed would
    // take for grey.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kInk, 2));
    p.setBrush(tint);
    if (type == 0) {
        p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
    } else if (type == 1) {
        // A line cannot have both an outline and a filling, so it is drawn twice: 8 pixels of ink,
        // then 4 of the tint over it, leaving 2 pixels of ink on each side.
        p.setPen(QPen(kInk, 8, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(w * 0.15, h * 0.8), QPointF(w * 0.85, h * 0.2));
        p.setPen(QPen(tint, 4, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(w * 0.15, h * 0.8), QPointF(w * 0.85, h * 0.2));
    } else if (type == 2) {
        QPolygonF area;
        area << QPointF(w * 0.1, h * 0.3) << QPointF(w * 0.6, h * 0.1) << QPointF(w * 0.9, h * 0.55)
             << QPointF(w * 0.5, h * 0.9) << QPointF(w * 0.15, h * 0.75);
        p.drawPolygon(area);
    } else {
        // This picture uses grey alone, which goes into entry 3, so tinting entry 1 leaves it
        // unchanged.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kGrey, 3));
        p.drawEllipse(QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.6));
        p.drawLine(QPointF(w * 0.3, h * 0.7), QPointF(w * 0.7, h * 0.3));
    }
}

// Sorts the pixels of a finished drawing into a fixed table. It expects just the colours
// FeatureShape uses, drawn without blending; other colours are not matched to the nearest entry
// but fall to ink or grey by their red part.
QImage ToIndexed(const QImage& drawn)
{
    QImage indexed(drawn.size(), QImage::Format_Indexed8);
    // The table has to be there before the pixels are written, since setPixel takes a number into
    // it on this format and not a colour.
    indexed.setColorCount(4);
    indexed.setColor(0, qRgba(0, 0, 0, 0));
    indexed.setColor(1, qRgb(255, 0, 255));
    indexed.setColor(2, kInk.rgb());
    indexed.setColor(3, kGrey.rgb());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            int index = 0;
            // Pixels at most half opaque become transparent. For the rest, the tint is tested
            // first because its red part, 255, would also pass as grey; then 150 goes to entry 3
            // and 30 to entry 2.
            if (qAlpha(c) > 127)
                index = c == qRgb(255, 0, 255) ? 1 : (qRed(c) > 100 ? 3 : 2);
            indexed.setPixel(x, y, static_cast<uint>(index));
        }
    return indexed;
}

// Builds the list afresh on each call, without drawing anything. Its order is the order in which
// files are written and in which the sheet is laid out. The functions run after this has returned,
// so those that need local values capture them by copy.
std::vector<SPicture> Catalogue()
{
    std::vector<SPicture> all;
    // Leaves the indexed flag at its default. The feature pictures need it set and are therefore
    // added to the list directly.
    auto add = [&all](const QString& name, int w, int h, Draw draw) { all.push_back({name, w, h, std::move(draw)}); };

    // The lightbar's lamps and the diagnostics' indicators.
    add("red_led.png", 16, 16, [](QPainter& p, double w, double h) { Led(p, w, h, kRed); });
    add("grey_led.png", 16, 16, [](QPainter& p, double w, double h) { Led(p, w, h, kGrey); });
    add("green_led.png", 16, 16, [](QPainter& p, double w, double h) { Led(p, w, h, kGreen); });
    add("orange_led.png", 16, 16, [](QPainter& p, double w, double h) { Led(p, w, h, kAmber); });
    // The boom controller panel's rate lamps: lit beside the rate in force,
    // dark beside the other.
    add("rate_icon_1.png", 24, 24, [](QPainter& p, double w, double h) { Led(p, w, h, kGreen); });
    add("rate_icon_2.png", 24, 24, [](QPainter& p, double w, double h) { Led(p, w, h, QColor(70, 70, 70)); });

    // The engage buttons (the widget writes "ENGAGE" over the light face).
    add("engage_red.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kRed, false); });
    add("engage_gray.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kGrey, false); });
    add("engage_green.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kGreen, true); });
    add("engage_orange.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kAmber, true); });
    // The logging button (the widget writes "LOGGING"): off grey, on green
    // and pressed in.
    add("logging_off.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kGrey, false); });
    add("logging_on.png", 64, 64, [](QPainter& p, double w, double h) { ButtonFace(p, w, h, kGreen, true); });

    add("PelvanSplash.png", 640, 480, [](QPainter& p, double w, double h) {
        QLinearGradient sky(0, 0, 0, h * 0.45);
        sky.setColorAt(0, QColor(20, 50, 110));
        sky.setColorAt(1, QColor(90, 150, 210));
        p.fillRect(QRectF(0, 0, w, h * 0.45), sky);
        p.fillRect(QRectF(0, h * 0.45, w, h * 0.55), QColor(110, 80, 45));
        // Crop rows running to the horizon.
        for (int i = -12; i <= 12; ++i) {
            QPolygonF row;
            // Each row is a thin wedge, 28 pixels wide at the bottom and 1.2 at the horizon. The
            // spacing shrinks from 60 to 3 pixels, which gives the depth. Row 12 starts at 320 +
            // 720 = 1040, beyond the 640 of the picture, so the outer rows come in from the sides.
            const double x0 = w / 2 + i * 60, x1 = w / 2 + i * 3.0;
            row << QPointF(x0 - 14, h) << QPointF(x0 + 14, h) << QPointF(x1 + 0.6, h * 0.45)
                << QPointF(x1 - 0.6, h * 0.45);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(70, 140, 50));
            p.drawPolygon(row);
        }
        // The sun high in the sky, clear of the home screen's text boxes,
        // which start 90 pixels down: white text over it would read worse.
        p.setBrush(QColor(240, 210, 90));
        // The centre is at (512, 43.2), so the sun's lower edge is at about 71.
        p.drawEllipse(QPointF(w * 0.8, h * 0.09), 28, 28);
    });
    add("camera_1.png", 22, 21, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawRoundedRect(QRectF(1, h * 0.28, w - 2, h * 0.62), 2, 2);
        p.drawRect(QRectF(w * 0.32, h * 0.14, w * 0.3, h * 0.16));
        p.setBrush(kSteel);
        p.drawEllipse(QPointF(w / 2, h * 0.6), w * 0.2, w * 0.2);
    });
    add("tractor_top.png", 40, 56, [](QPainter& p, double w, double h) { Tractor(p, QRectF(0, 0, w, h), kTractor); });
    add("vehicle_icon.png", 32, 32, [](QPainter& p, double w, double h) { Tractor(p, QRectF(w * 0.2, 1, w * 0.6, h - 2), kTractor); });
    add("implement_icon.png", 32, 32, [](QPainter& p, double w, double h) { ImplementBar(p, QRectF(2, 4, w - 4, h - 8), kAmber); });

    // On light buttons: dark arrows; the toggle tab's page marks, the shown
    // page green, the others grey.
    add("right_arrow.png", 24, 32, [](QPainter& p, double w, double h) { Triangle(p, w, h, 1, 0, kSteel); });
    // The tall shape stretches the arrow, as its points are shares of width and height: the tip
    // lies at x = 4.2 and the base at x = 21, from y = 13.8 to 78.2.
    add("left_arrow.png", 28, 92, [](QPainter& p, double w, double h) { Triangle(p, w, h, -1, 0, kSteel, 0.15); });
    add("toggle_tab_inactive.png", 8, 8, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kGrey.darker(140), 1));
        p.setBrush(kGrey);
        p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
    });
    add("toggle_tab_active.png", 8, 8, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kGreen.darker(160), 1));
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
    });
    add("up_arrow.png", 32, 32, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, -1, kSteel); });
    add("down_arrow.png", 32, 32, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, 1, kSteel); });
    add("UpArrow.png", 40, 40, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, -1, kGreen); });
    add("DownArrow.png", 40, 40, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, 1, kGreen); });
    // Light on the levelling forms' dark blue, outlined in ink.
    add("GdArrowUp.png", 20, 20, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, -1, kWhite, 0.05); });
    add("GdArrowDown.png", 20, 20, [](QPainter& p, double w, double h) { Triangle(p, w, h, 0, 1, kWhite, 0.05); });
    add("GdArrowLeft.png", 20, 20, [](QPainter& p, double w, double h) { Triangle(p, w, h, -1, 0, kWhite, 0.05); });
    add("GdArrowRight.png", 20, 20, [](QPainter& p, double w, double h) { Triangle(p, w, h, 1, 0, kWhite, 0.05); });
    add("inc_icon.png", 36, 36, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, w / 6));
        p.drawLine(QPointF(w * 0.2, h / 2), QPointF(w * 0.8, h / 2));
        p.drawLine(QPointF(w / 2, h * 0.2), QPointF(w / 2, h * 0.8));
    });
    add("dec_icon.png", 36, 36, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, w / 6));
        // This is the same stroke as the horizontal one of inc_icon, so the two signs line up when
        // shown side by side.
        p.drawLine(QPointF(w * 0.2, h / 2), QPointF(w * 0.8, h / 2));
    });

    // GPS: the status panel's button (fresh and stale corrections), the
    // satellite of the count, the levelling and steering GPS icons.
    add("gps_button.png", 40, 40, [](QPainter& p, double w, double h) { Satellite(p, w, h, kGreen); Waves(p, w, h, kGreen); });
    add("gps_button_stale.png", 40, 40, [](QPainter& p, double w, double h) { Satellite(p, w, h, kAmber); Waves(p, w, h, kAmber); });
    add("sat_count_icon.png", 8, 8, [](QPainter& p, double w, double h) { Satellite(p, w, h, kWhite); });
    add("gps_icon.png", 40, 40, [](QPainter& p, double w, double h) { Satellite(p, w, h, kGreen); Badge(p, w, h, kGreen); });
    add("gps_icon_poor.png", 40, 40, [](QPainter& p, double w, double h) { Satellite(p, w, h, kAmber); Badge(p, w, h, kRed); });
    add("gps_survey.png", 32, 32, [](QPainter& p, double w, double h) { Satellite(p, w, h, kWhite); Waves(p, w, h, kBlue); });
    add("laser_survey.png", 32, 32, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRect(QRectF(w * 0.4, h * 0.35, w * 0.2, h * 0.55));
        p.setPen(Pen(kRed, 1.5));
        p.drawLine(QPointF(0, h * 0.3), QPointF(w, h * 0.3));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(w / 2, h * 0.3), w * 0.12, w * 0.12);
    });

    // The plugins' icons: run-screen side tabs and configuration pages.
    add("mapping_icon.png", 32, 32, [](QPainter& p, double w, double h) { AbMap(p, w, h); });
    add("manual_guidance_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Tile(p, w, h, QColor(40, 40, 40));
        // Red at the outside and green in the middle, the same on both sides, standing for off the
        // line and on it.
        const QColor lamps[] = {kRed, kAmber, kGreen, kAmber, kRed};
        for (int i = 0; i < 5; ++i) {
            // Tile leaves its outline pen set, which would put a ring around each lamp.
            p.setPen(Qt::NoPen);
            p.setBrush(lamps[i]);
            p.drawEllipse(QPointF(w * (0.14 + 0.18 * i), h * 0.3), w * 0.07, w * 0.07);
        }
        Tractor(p, QRectF(w * 0.38, h * 0.5, w * 0.24, h * 0.44), kTractor);
    });
    add("implement_monitoring_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        ImplementBar(p, QRectF(2, h * 0.45, w - 4, h * 0.5), kAmber);
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(i == 1 ? kAmber : kGreen);
            // The top moves up by as much as the height grows, so the bars share one baseline:
            // 0.36 + 0.06, 0.26 + 0.16 and 0.16 + 0.26 all give 0.42.
            p.drawRect(QRectF(w * (0.15 + 0.27 * i), h * (0.36 - 0.1 * i), w * 0.18, h * (0.06 + 0.1 * i)));
        }
    });
    add("system_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        const QPointF c(w / 2, h / 2);
        p.setPen(Pen(kSteel, w / 7));
        // Eight teeth, 45 degrees apart, start at 0.30 of the size. The disc drawn after them has
        // a radius of 0.32 and covers their inner ends.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(c + QPointF(std::cos(a) * w * 0.3, std::sin(a) * h * 0.3),
                       c + QPointF(std::cos(a) * w * 0.44, std::sin(a) * h * 0.44));
        }
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawEllipse(c, w * 0.32, h * 0.32);
        p.setBrush(kWhite);
        p.drawEllipse(c, w * 0.12, h * 0.12);
    });
    add("coverage_setup_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        const QColor layers[] = {kBlue, kAmber, kGreen};
        for (int i = 0; i < 3; ++i) {
            const double y = h * (0.2 + 0.22 * i);
            // Polygon multiplies by the height itself, so y is divided by h again here. A layer is
            // 0.40 high but the next starts just 0.22 lower, so each later one covers part of the
            // one above it.
            Polygon(p, w, h, {{0.5, y / h - 0.14}, {0.92, y / h + 0.06}, {0.5, y / h + 0.26}, {0.08, y / h + 0.06}},
                    layers[i], kInk);
        }
    });
    add("gradeon_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Blade(p, QRectF(3, 4, w - 6, h * 0.55), kAmber);
        p.setPen(Pen(kGreen, 2));
        p.drawLine(QPointF(1, h * 0.8), QPointF(w - 1, h * 0.8));
    });
    add("gd_tandem_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Blade(p, QRectF(1, 4, w * 0.46, h * 0.55), kAmber);
        Blade(p, QRectF(w * 0.53, 4, w * 0.46, h * 0.55), kAmber);
        p.setPen(Pen(kGreen, 2));
        p.drawLine(QPointF(1, h * 0.8), QPointF(w - 1, h * 0.8));
    });
    add("gd_designer_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kSoil.darker(130), 1));
        for (int i = 0; i < 4; ++i) {
            // The two families of lines form one slanted mesh. Three steps of this family, (0.3,
            // 0.39), come close to the length of a line of the other, (0.3, 0.4), and the same
            // holds the other way round, so the outer lines meet near the corners.
            p.drawLine(QPointF(w * (0.05 + 0.1 * i), h * (0.5 + 0.13 * i)), QPointF(w * (0.65 + 0.1 * i), h * (0.5 + 0.13 * i) - h * 0.2));
            p.drawLine(QPointF(w * (0.05 + 0.2 * i), h * 0.5 - h * 0.07 * i), QPointF(w * (0.35 + 0.2 * i), h * 0.9 - h * 0.07 * i));
        }
        p.setPen(Pen(kBlue, 3));
        p.drawLine(QPointF(w * 0.55, h * 0.5), QPointF(w * 0.9, h * 0.1));
    });
    add("debug_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Tile(p, w, h, QColor(40, 40, 40));
        Text(p, QRectF(0, 0, w, h), QStringLiteral("{ }"), kGreen.lighter(150), int(h * 0.5));
    });
    add("productivity_monitoring_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        const double heights[] = {0.3, 0.55, 0.8};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(kGreen);
            // The bar's top is its height taken off 0.95, so all three stand on the same line.
            p.drawRect(QRectF(w * (0.1 + 0.3 * i), h * (0.95 - heights[i]), w * 0.22, h * heights[i]));
        }
    });
    add("remote_output_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRect(QRectF(w * 0.05, h * 0.3, w * 0.4, h * 0.4));
        Triangle(p, w, h, 1, 0, kGreen, 0.3);
    });
    add("legacy_vr_icon.png", 32, 32, [](QPainter& p, double w, double h) { Gauge(p, w, h, 60, kWhite); });
    add("serial_data_intput_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Polygon(p, w, h, {{0.1, 0.3}, {0.9, 0.3}, {0.8, 0.7}, {0.2, 0.7}}, kSteel, kInk);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(w * (0.26 + 0.16 * i), h * 0.43), w * 0.04, w * 0.04);
        // The three lower pins sit halfway between the four upper ones: 0.34 lies between 0.26 and
        // 0.42.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(w * (0.34 + 0.16 * i), h * 0.58), w * 0.04, w * 0.04);
    });
    add("sx_icon.png", 32, 32, [](QPainter& p, double w, double h) { SteeringWheel(p, QPointF(w / 2, h / 2), w * 0.4, kInk); });
    add("implement_sx_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        ImplementBar(p, QRectF(2, h * 0.55, w - 4, h * 0.42), kAmber);
        SteeringWheel(p, QPointF(w / 2, h * 0.28), w * 0.24, kInk);
    });
    add("seed_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Seed(p, QPointF(w * 0.35, h * 0.4), h * 0.22, kSeed);
        Seed(p, QPointF(w * 0.68, h * 0.62), h * 0.22, kSeed);
    });
    add("pd_control_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Hopper(p, w, h, 0.6, kSeed);
    });
    add("nalve_icon.png", 32, 32, [](QPainter& p, double w, double h) { Boom(p, w, h, kSteel); });

    // Swath Management's patterns.
    add("sml_Ptn_AB.png", 96, 96, PatternStraight);
    add("sml_Ptn_Curve.png", 96, 96, PatternCurve);
    add("sml_Ptn_Headland.png", 96, 96, PatternHeadland);
    add("sml_Ptn_Pivot.png", 96, 96, PatternPivot);
    add("tab_image.png", 16, 160, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 4, 4);
        for (int i = 0; i < 5; ++i) {
            p.setBrush(i == 0 ? kWhite : kGrey);
            // Five keys of 24 pixels, one every 31, starting at 6. The last one ends at 6 + 124 +
            // 24 = 154, inside the 160 of the picture.
            p.drawRect(QRectF(3, 6 + i * 31, w - 6, 24));
        }
    });

    // The levelling plane's fall and its direction arrows.
    add("slope_level.png", 33, 33, [](QPainter& p, double w, double h) { Slope(p, w, h, 0, 0); });
    add("slope_north.png", 33, 33, [](QPainter& p, double w, double h) { Slope(p, w, h, 0, -1); });
    add("slope_south.png", 33, 33, [](QPainter& p, double w, double h) { Slope(p, w, h, 0, 1); });
    add("slope_east.png", 33, 33, [](QPainter& p, double w, double h) { Slope(p, w, h, 1, 0); });
    add("slope_west.png", 33, 33, [](QPainter& p, double w, double h) { Slope(p, w, h, -1, 0); });
    add("drop.png", 24, 32, [](QPainter& p, double w, double h) { Drop(p, QRectF(2, 1, w - 4, h - 2), kWater); });

    // Data: the padlock of the locked buttons, the busy hourglass and the
    // two cards.
    add("padlock_05.png", 16, 16, Padlock);
    add("hourglass.png", 70, 100, Hourglass);
    add("internal_card_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRoundedRect(QRectF(1, h * 0.45, w - 2, h * 0.5), 3, 3);
        // The card ends below the slot's upper edge, at about 19.6 against 14.4, so being drawn
        // second it stands in front of it.
        Card(p, QRectF(w * 0.25, 2, w * 0.5, h * 0.55), kBlue);
    });
    add("external_card_icon.png", 32, 32, [](QPainter& p, double w, double h) {
        Card(p, QRectF(w * 0.1, h * 0.2, w * 0.55, h * 0.76), kBlue);
        Triangle(p, w, h, 0, -1, kGreen, 0.05);
    });
    add("min_overlap_icon.png", 40, 33, [](QPainter& p, double w, double h) { Swaths(p, w, h, true); });
    add("min_skip_icon.png", 40, 33, [](QPainter& p, double w, double h) { Swaths(p, w, h, false); });

    // The remote device's keypad (yellow keys).
    add("Panelink_esc.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "esc"); });
    add("Panelink_left.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "left"); });
    add("Panelink_right.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "right"); });
    add("Panelink_up.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "up"); });
    add("Panelink_down.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "down"); });
    add("Panelink_return.png", 64, 40, [](QPainter& p, double w, double h) { Key(p, w, h, "return"); });

    // System Diagnostics: the form's background with the captions of the
    // port and CAN rows (the values and buttons are widgets over it). The
    // form's rows are 56 px apart, so are the boxes: each as tall as a port
    // row's View key and two counts, 4 px between boxes.
    add("diagnostic_background.png", 640, 480, [](QPainter& p, double w, double h) {
        p.fillRect(QRectF(0, 0, w, h), QColor(214, 214, 214));
        const struct
        {
            int top, height;
            const char* caption;
        } rows[] = {{54, 52, "Port P4"}, {110, 52, "Port P5"}, {166, 52, "CAN A"}, {222, 52, "CAN B"}};
        for (const auto& row : rows) {
            p.setPen(Pen(QColor(150, 150, 150), 1));
            p.setBrush(QColor(232, 232, 232));
            // The boxes reach from x = 200 to 570, but the caption takes only 210 to 350. The rest
            // is left bare for the values and buttons.
            p.drawRoundedRect(QRectF(200, row.top, 370, row.height), 4, 4);
            // The Text helper centres its words; these captions have to start at the same left
            // edge, so they are written out here.
            QFont font(QStringLiteral("helvetica"));
            font.setPixelSize(16);
            font.setBold(true);
            p.setFont(font);
            p.setPen(kInk);
            p.drawText(QRectF(210, row.top, 140, row.height), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(row.caption));
        }
    });

    // Product control: the caution label, the implement up and down, the
    // channel buttons, the sensors and the materials.
    add("caution_label.png", 100, 100, Caution);
    add("implement_up.png", 56, 56, [](QPainter& p, double w, double h) {
        ImplementBar(p, QRectF(4, h * 0.1, w - 8, h * 0.45), kGrey);
        Triangle(p, w, h, 0, -1, kAmber, 0.0);
        p.setPen(Pen(kSoil, 3));
        p.drawLine(QPointF(0, h - 2), QPointF(w, h - 2));
    });
    add("implement_down.png", 56, 56, [](QPainter& p, double w, double h) {
        // The box ends at 0.95 of 56, about 53, where the tines meet the soil line, which covers
        // 52.5 to 55.5. In implement_up the box ends at about 31, well clear of it.
        ImplementBar(p, QRectF(4, h * 0.45, w - 8, h * 0.5), kGreen);
        p.setPen(Pen(kSoil, 3));
        p.drawLine(QPointF(0, h - 2), QPointF(w, h - 2));
    });
    add("presets_icon.png", 50, 36, [](QPainter& p, double w, double h) {
        for (int i = 0; i < 3; ++i) {
            p.setPen(Pen(kInk, 2));
            p.drawLine(QPointF(w * 0.15, h * (0.25 + 0.25 * i)), QPointF(w * 0.85, h * (0.25 + 0.25 * i)));
            p.setPen(Pen(kInk, 1));
            p.setBrush(i == 1 ? kGreen : kWhite);
            // A knob starts 0.08 above its line and is 0.16 high, so it is centred on it. The
            // knobs step to the right from one line to the next.
            p.drawRect(QRectF(w * (0.25 + 0.2 * i), h * (0.17 + 0.25 * i), w * 0.12, h * 0.16));
        }
    });
    add("disc_fill_icon.png", 50, 36, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawEllipse(QPointF(w / 2, h * 0.55), w * 0.3, h * 0.38);
        p.setBrush(kSeed);
        p.drawEllipse(QPointF(w / 2, h * 0.55), w * 0.18, h * 0.22);
        // Passing half the height keeps the arrow in the upper half of the picture: its base is at
        // 3.6 and its tip at 16.2 of 36 pixels.
        Triangle(p, w, h * 0.5, 0, 1, kGreen, 0.1);
    });
    add("tank_fill_icon.png", 50, 36, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1.5));
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.74), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(kWater);
        p.drawRoundedRect(QRectF(w * 0.22, h * 0.55, w * 0.56, h * 0.37), 4, 4);
        // Only the top 40 percent of the picture is used, so the arrow ends above the water, which
        // begins at 0.55.
        Triangle(p, w, h * 0.4, 0, 1, kGreen, 0.05);
    });
    // The sensor tiles' icons (22 x 22 inside the tile's frame) and the
    // material list's (24 x 24).
    add("hopper_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) { Hopper(p, w, h, 0.4, kSeed); });
    add("rpm_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) { TurnArrow(p, w, h, kBlue); });
    add("shaft_rpm_icon.png", 22, 22, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRect(QRectF(1, h * 0.42, w - 2, h * 0.16));
        TurnArrow(p, w, h, kBlue);
    });
    add("fan_rpm_icon.png", 22, 22, [](QPainter& p, double w, double h) { Fan(p, w, h); });
    add("pressure_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) { Gauge(p, w, h, 45, kWhite); });
    add("liquid_pressure_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) {
        // The needle points to the upper left, away from the drop that is drawn in the upper
        // right.
        Gauge(p, w, h, 135, kWhite);
        Drop(p, QRectF(w * 0.62, 1, w * 0.3, h * 0.4), kWater);
    });
    add("ground_speed_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) {
        // With its rim the wheel reaches from about 5.7 to 20.7 of the 22 pixels, and the speed
        // lines stop at 4.8, just before it.
        Wheel(p, QPointF(w * 0.6, h * 0.55), w * 0.3, kInk);
        p.setPen(Pen(kBlue, 2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(1, h * (0.35 + 0.15 * i)), QPointF(w * 0.22, h * (0.35 + 0.15 * i)));
    });
    add("flow_rate_sensor_icon.png", 22, 22, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kSteel);
        p.drawRect(QRectF(1, h * 0.35, w - 2, h * 0.3));
        Triangle(p, w, h, 1, 0, kWater, 0.3);
    });
    add("external_switches.png", 22, 22, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(w * 0.15, h * 0.3, w * 0.7, h * 0.4), h * 0.2, h * 0.2);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(w * 0.65, h / 2), h * 0.16, h * 0.16);
    });
    add("liquid_icon.png", 24, 24, [](QPainter& p, double w, double h) { Drop(p, QRectF(w * 0.2, 2, w * 0.6, h - 4), kWater); });
    add("granular_seed_icon.png", 24, 24, [](QPainter& p, double w, double h) {
        // Even numbers go low and odd ones high, so the five seeds form a zigzag with three below
        // and two above.
        for (int i = 0; i < 5; ++i)
            Seed(p, QPointF(w * (0.22 + 0.14 * i), h * (i % 2 ? 0.38 : 0.65)), h * 0.13, kSeed);
    });
    add("granular_fertalizer_icon.png", 24, 24, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(QColor(235, 235, 235));
        // The remainder gives the column and the quotient the row: number 5 is in column 2, row 1,
        // at (0.8, 0.5).
        for (int i = 0; i < 9; ++i)
            p.drawEllipse(QPointF(w * (0.2 + 0.3 * (i % 3)), h * (0.2 + 0.3 * (i / 3))), w * 0.1, w * 0.1);
    });
    add("anhydrous_icon.png", 24, 24, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(1, h * 0.25, w - 2, h * 0.5), h * 0.25, h * 0.25);
        Text(p, QRectF(0, h * 0.25, w, h * 0.5), QStringLiteral("NH3"), kInk, int(h * 0.3));
    });
    add("no_material_icon.png", 24, 24, [](QPainter& p, double w, double h) {
        p.setPen(Pen(kGrey, w / 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(w / 2, h / 2), w * 0.38, h * 0.38);
        p.drawLine(QPointF(w * 0.24, h * 0.76), QPointF(w * 0.76, h * 0.24));
    });

    // The planter's modules in the module list: answering, offline (grey
    // badge) and failed (red badge).
    const struct
    {
        const char* base;
        int kind;
    } modules[] = {{"kelto_master", 0}, {"kelto_member", 1}, {"kelto_switch_box", 2}};
    for (const auto& module : modules) {
        const int kind = module.kind;
        const QString base = QString::fromLatin1(module.base);
        // The state goes between the base and the ending, as in kelto_master_offline_icon.png.
        // Three modules with three states each make nine pictures.
        for (const char* state : {"", "_offline", "_failed"}) {
            // The empty text must be ruled out first, as it has no second character to look at.
            // After that an o means offline and anything else is drawn as failed, so a new state
            // would need its own test here.
            const QColor status = state[0] == 0 ? QColor() : (state[1] == 'o' ? kGrey : kRed);
            add(base + QLatin1String(state) + QLatin1String("_icon.png"), 24, 24,
                [kind, status](QPainter& p, double w, double h) { Module(p, w, h, kind, status); });
        }
    }
    // The row sensors.
    add("population_seed_sensor.png", 32, 32, [](QPainter& p, double w, double h) { SeedTube(p, w, h, kGreen, 1); });
    add("blockage_seed_sensor.png", 32, 32, [](QPainter& p, double w, double h) { SeedTube(p, w, h, kAmber, 2); });
    add("no_seed_sensor.png", 32, 32, [](QPainter& p, double w, double h) { SeedTube(p, w, h, kRed, 3); });
    add("disabled_seed_sensor.png", 32, 32, [](QPainter& p, double w, double h) { SeedTube(p, w, h, kGrey, 0); });

    // The vehicle colours of Edit Vehicle: plain swatches.
    const struct
    {
        const char* name;
        QColor colour;
    } swatches[] = {{"red.png", QColor(200, 30, 30)},
                    {"blue.png", QColor(30, 80, 200)},
                    {"green.png", QColor(40, 150, 40)},
                    {"yellow.png", QColor(240, 210, 30)},
                    {"white.png", QColor(245, 245, 245)}};
    for (const auto& swatch : swatches) {
        // The function is called after this table is gone, so it keeps its own copy of the colour.
        const QColor colour = swatch.colour;
        add(QString::fromLatin1(swatch.name), 40, 40, [colour](QPainter& p, double w, double h) {
            Tile(p, w, h, colour);
            // The tractor has the same colour as the tile behind it. Its darker outline, the
            // wheels and the cab's roof are what set it off.
            Tractor(p, QRectF(w * 0.28, h * 0.1, w * 0.44, h * 0.8), colour);
        });
    }

    // The active-feature slots: point, line, area and none.
    const char* const features[] = {"point_feature_icon.png", "line_feature_icon.png", "area_feature_icon.png",
                                    "no_feature_icon.png"};
    for (int type = 0; type < 4; ++type)
        all.push_back({QString::fromLatin1(features[type]), 48, 48, [type](QPainter& p, double w, double h) { FeatureShape(p, w, h, type); },
                       true});
    return all;
}

// Draws one picture at its exact size and saves it as a PNG, reporting the path on success and an
// error message on failure. The folder must already exist; main creates it. An existing file of
// the same name is replaced.
bool Write(const SPicture& picture, const QString& folder)
{
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    // A new image holds whatever was in memory, so it has to be cleared before drawing on it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read. Converting or saving while it
        // is still active could miss part of the drawing.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        picture.draw(painter, picture.width, picture.height);
    }
    // Drawing is done on premultiplied colours, which blend faster; the saved image goes back to
    // plain ones, or to the colour table for the feature pictures.
    const QImage out = picture.indexed ? ToIndexed(image) : image.convertToFormat(QImage::Format_ARGB32);
    const QString path = folder + QLatin1Char('/') + picture.name;
    if (!out.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), picture.width, picture.height);
    return true;
}

// Every picture on one sheet with its name, scaled down where it is larger
// than a cell: a quick look at the whole set.
bool WriteSheet(const std::vector<SPicture>& pictures, const QString& path)
{
    const int cell = 110, columns = 10;
    // Rounds up, so a part-filled last row still gets its space: 100 pictures make 10 rows and 101
    // make 11.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i) {
        const SPicture& picture = pictures[static_cast<size_t>(i)];
        QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The drawing is used as it is, without ToIndexed, so the feature pictures appear here
            // with their raw tint colour.
            picture.draw(p, picture.width, picture.height);
        }
        // The limits are 100 by 86 pixels. A picture starts 4 pixels down and so ends at 90 at the
        // latest, above the name, which begins at 92. The splash of 640 by 480 becomes 100 by 75;
        // smaller pictures keep their size.
        if (image.width() > cell - 10 || image.height() > cell - 24)
            image = image.scaled(cell - 10, cell - 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint corner((i % columns) * cell, (i / columns) * cell);
        painter.drawImage(corner + QPoint((cell - image.width()) / 2, 4), image);
        QFont font(QStringLiteral("helvetica"));
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(corner + QPoint(0, cell - 18), QSize(cell, 16)), Qt::AlignCenter, picture.name);
    }
    // The painter has to let go of the sheet before it is saved.
    painter.end();
    return sheet.save(path, "PNG");
}

} // namespace

// Returns 0 when everything was written, 1 when a folder or a file could not be made and 2 when no
// argument was given.
int main(int argc, char** argv)
{
    // This has to come before the application object, which chooses its platform as it is created.
    // It lets the tool run without a display and replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing text needs this object for the fonts, even though no window is ever opened.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_DIR [NAME...] | --sheet FILE.png\n");
        return 2;
    }
    if (args[1] == QLatin1String("--sheet") && args.size() == 3)
        return WriteSheet(Catalogue(), args[2]) ? 0 : 1;
    const QString folder = args[1];
    // Creates missing parent folders as well, and counts a folder that is already there as
    // success.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    // The names are compared whole and by case, with the ending, as in drop.png. With none given,
    // the entire catalogue is written.
    const QStringList only = args.mid(2);
    // In the loop Write stands before the flag on purpose: after one failure the other pictures
    // are still tried, while the flag stays false. The other way round, the first failure would
    // skip all the rest.
    bool ok = true;
    for (const SPicture& picture : Catalogue())
        if (only.isEmpty() || only.contains(picture.name))
            ok = Write(picture, folder) && ok;
    return ok ? 0 : 1;
}
