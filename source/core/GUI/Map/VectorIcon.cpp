// The vehicle icons and their drawing (see VectorIcon.h).

#include "core/GUI/Map/VectorIcon.h"

#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "utilities/ProgramLog.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <mutex>
#include <vector>

void CVectorIcon::AddColourShape(const QPolygon& shape)
{
    // The limit is kMaxShapePoints, 8 points; CMappedShape copes with longer shapes when they are
    // drawn.
    LOG_ASSERT((9) > shape.size());
    m_colourShapes.append(shape);
}

void CVectorIcon::AddBlackShape(const QPolygon& shape)
{
    LOG_ASSERT((9) > shape.size());
    m_blackShapes.append(shape);
}

void CVectorIcon::Draw(QPainter& painter, const QColor& colour) const
{
    // The pen set here serves both loops, which gives the colour shapes their black outline; only
    // the brush changes between them.
    painter.setPen(QPen(Qt::black));
    painter.setBrush(QBrush(Qt::black));
    for (const QPolygon& shape : m_blackShapes)
        painter.drawPolygon(shape);
    painter.setBrush(QBrush(colour));
    for (const QPolygon& shape : m_colourShapes)
        painter.drawPolygon(shape);
}

namespace {

// A shape's points through the transform. Shapes of up to eight points use
// the fixed buffer; a longer one (reported when it was added) a buffer of
// its own size.
class CMappedShape
{
public:
    CMappedShape(const QPolygon& shape, const CMapTransform& transform)
    {
        m_count = static_cast<int>(shape.size());
        if (m_count > CVectorIcon::kMaxShapePoints) {
            m_moreX.resize(static_cast<std::size_t>(m_count));
            m_moreY.resize(static_cast<std::size_t>(m_count));
        }
        // Fetched after the resize, since X() and Y() choose the buffer by whether the vectors are
        // empty.
        int* xs = X();
        int* ys = Y();
        for (int i = 0; i < m_count; ++i) {
            const QPoint& p = shape[i];
            transform.Map(static_cast<float>(p.x()), static_cast<float>(p.y()), xs[i], ys[i]);
        }
    }

    int Count() const { return m_count; }
    // The pointer leads into this object's own storage, so it is valid only as long as the mapped
    // shape lives.
    int* X() { return m_moreX.empty() ? m_x : m_moreX.data(); }
    int* Y() { return m_moreY.empty() ? m_y : m_moreY.data(); }

private:
    int m_count = 0;
    int m_x[CVectorIcon::kMaxShapePoints] = {};
    int m_y[CVectorIcon::kMaxShapePoints] = {};
    std::vector<int> m_moreX;
    std::vector<int> m_moreY;
};

} // namespace

void CVectorIcon::Draw(CRasterCanvas& canvas, QRgb rgb, const CMapTransform& transform) const
{
    canvas.SetColour(qRgb(0, 0, 0));
    // Black shapes take the convex fill whatever their point count, so they have to be convex, as
    // the boxes of BuildIcons are.
    for (const QPolygon& shape : m_blackShapes) {
        CMappedShape mapped(shape, transform);
        canvas.FillConvexPolygon(mapped.Count(), mapped.X(), mapped.Y());
        canvas.DrawPolygon(mapped.Count(), mapped.X(), mapped.Y());
    }
    // The index returned for rgb is kept, as the loop switches to index 0 for each outline and has
    // to switch back for the next fill.
    const unsigned char colour = canvas.SetColour(rgb);
    for (const QPolygon& shape : m_colourShapes) {
        CMappedShape mapped(shape, transform);
        canvas.SetColourIndex(colour);
        // The choice goes by point count, not by form: a box with 4 points takes the convex fill,
        // the arrow with 7 points the general one. A colour shape of four points must therefore be
        // convex.
        if (mapped.Count() < 5)
            canvas.FillConvexPolygon(mapped.Count(), mapped.X(), mapped.Y());
        else
            canvas.FillPolygon(mapped.Count(), mapped.X(), mapped.Y());
        canvas.SetColourIndex(0);
        canvas.DrawPolygon(mapped.Count(), mapped.X(), mapped.Y());
    }
}

void CVectorIcon::DrawShadow(CRasterCanvas& canvas, const CMapTransform& transform) const
{
    canvas.SetColour(qRgb(64, 64, 64));
    // One colour serves both lists, so their order does not show in the shadow.
    for (const QList<QPolygon>* shapes : {&m_blackShapes, &m_colourShapes}) {
        for (const QPolygon& shape : *shapes) {
            CMappedShape mapped(shape, transform);
            canvas.FillConvexPolygon(mapped.Count(), mapped.X(), mapped.Y());
        }
    }
}

namespace {

// Empty until BuildVectorIconSet has run; an icon drawn before that has no shapes and leaves no
// mark.
CVectorIcon g_vectorIcons[kVectorIconCount];

// Indexed by the colour argument, not by the icon, yet of the same length, because ClampIndex
// serves both tables.
const QRgb kVectorIconColours[kVectorIconCount] = {qRgb(128, 0, 0), qRgb(0, 0, 128), qRgb(0, 128, 0),
                                                   qRgb(255, 255, 0), qRgb(255, 255, 255)};

// The corners (x1, y1), (x2, y1), (x2, y2), (x1, y2).
QPolygon Box(int x1, int x2, int y1, int y2)
{
    QPolygon p;
    p << QPoint(x1, y1) << QPoint(x2, y1) << QPoint(x2, y2) << QPoint(x1, y2);
    return p;
}

// 5 becomes 4 and -1 becomes 0, so an index out of range picks an end entry instead of reading
// outside the table.
int ClampIndex(int index)
{
    return std::clamp(index, 0, kVectorIconCount - 1);
}

std::once_flag g_buildOnce;

// Each list is drawn in the order of adding, so a later colour shape covers earlier ones, outline
// included, where they overlap.
void BuildIcons()
{
    // A tractor with large rear and small front wheels.
    CVectorIcon& tractor = g_vectorIcons[0];
    tractor.AddColourShape(Box(-5, 5, -5, 5));
    tractor.AddColourShape(Box(-3, 3, 3, 17));
    // The body, drawn later, covers this wheel from x = -5 inwards up to y = 5, which leaves a
    // strip one unit wide along the outside.
    tractor.AddBlackShape(Box(-6, -2, -5, 7));
    tractor.AddBlackShape(Box(2, 6, -5, 7));
    tractor.AddBlackShape(Box(-5, -2, 13, 19));
    tractor.AddBlackShape(Box(2, 5, 13, 19));

    // A tractor with four equal wheels.
    CVectorIcon& fourWheels = g_vectorIcons[1];
    fourWheels.AddColourShape(Box(-2, 2, -3, 3));
    fourWheels.AddColourShape(Box(-3, 3, 9, 27));
    fourWheels.AddColourShape(Box(-4, 4, -9, 1));
    fourWheels.AddColourShape(Box(-5, 5, 3, 15));
    fourWheels.AddBlackShape(Box(-8, -2, -9, 3));
    fourWheels.AddBlackShape(Box(2, 8, -9, 3));
    fourWheels.AddBlackShape(Box(-8, -2, 13, 25));
    fourWheels.AddBlackShape(Box(2, 8, 13, 25));

    // A long vehicle reaching far behind its reference point.
    CVectorIcon& longVehicle = g_vectorIcons[2];
    longVehicle.AddColourShape(Box(-8, 8, -33, 1));
    longVehicle.AddColourShape(Box(-5, 5, -5, 5));
    longVehicle.AddBlackShape(Box(-12, -2, -31, -19));
    longVehicle.AddBlackShape(Box(2, 12, -31, -19));
    longVehicle.AddBlackShape(Box(-12, -2, -9, 3));
    longVehicle.AddBlackShape(Box(2, 12, -9, 3));

    // A wide vehicle with its body behind the reference point.
    CVectorIcon& wide = g_vectorIcons[3];
    wide.AddColourShape(Box(-10, 10, -32, -4));
    wide.AddColourShape(Box(-6, 6, -12, 0));
    wide.AddBlackShape(Box(-14, -8, -12, -4));
    wide.AddBlackShape(Box(8, 14, -12, -4));
    wide.AddBlackShape(Box(-14, -8, -30, -22));
    wide.AddBlackShape(Box(8, 14, -30, -22));

    // An arrow pointing forwards.
    QPolygon arrow;
    // Seven points, one under the limit. The corners at (3, 0) and (-3, 0) turn inwards, so the
    // shape is not convex.
    arrow << QPoint(-3, -10) << QPoint(3, -10) << QPoint(3, 0) << QPoint(10, -5) << QPoint(0, 10)
          << QPoint(-10, -5) << QPoint(-3, 0);
    g_vectorIcons[4].AddColourShape(arrow);
}

} // namespace

void BuildVectorIconSet()
{
    // A caller that arrives during the first build waits for it to finish, so the icons are
    // complete on return.
    std::call_once(g_buildOnce, BuildIcons);
}

const CVectorIcon& VectorIcon(int icon)
{
    return g_vectorIcons[ClampIndex(icon)];
}

QRgb VectorIconColour(int colour)
{
    return kVectorIconColours[ClampIndex(colour)];
}

void DrawVectorIcon(int icon, CRasterCanvas& canvas, int colour, const CMapTransform& transform)
{
    VectorIcon(icon).Draw(canvas, VectorIconColour(colour), transform);
}

void DrawVectorIcon(int icon, QPainter& painter, int colour)
{
    VectorIcon(icon).Draw(painter, QColor::fromRgb(VectorIconColour(colour)));
}

void DrawVectorIconShadow(int icon, CRasterCanvas& canvas, const CMapTransform& transform)
{
    VectorIcon(icon).DrawShadow(canvas, transform);
}
