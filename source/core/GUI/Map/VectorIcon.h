#ifndef CORE_GUI_MAP_VECTORICON_H
#define CORE_GUI_MAP_VECTORICON_H

// The vehicle icons of the maps: a few filled polygons in the vehicle's
// colour (body, hood) over a few black ones (wheels), in icon units around
// the vehicle's reference point (x to the right, y towards the front). An
// icon draws with a QPainter (the vehicle previews) or into the raster
// canvas through a map transform, which flips y for a y-down screen.
//
// Five icons and a five-colour table exist for the whole run; the shapes
// are added once at start-up by BuildVectorIconSet, before any map draws,
// and are only read afterwards.

#include <QList>
#include <QPolygon>
#include <QRgb>

class QColor;
class QPainter;
class CMapTransform;
class CRasterCanvas;

class CVectorIcon
{
public:
    // The most points a shape is meant to have. A longer shape is reported
    // and still drawn whole.
    static constexpr int kMaxShapePoints = 8;

    void AddColourShape(const QPolygon& shape);
    void AddBlackShape(const QPolygon& shape);

    const QList<QPolygon>& ColourShapes() const { return m_colourShapes; }
    const QList<QPolygon>& BlackShapes() const { return m_blackShapes; }

    // Black shapes with black pen and brush, then the colour shapes in the
    // colour with a black outline, in the painter's own coordinates.
    void Draw(QPainter& painter, const QColor& colour) const;
    // Black shapes filled and outlined in black, then the colour shapes
    // filled in rgb and outlined in palette index 0.
    void Draw(CRasterCanvas& canvas, QRgb rgb, const CMapTransform& transform) const;
    // Every shape filled in rgb(64, 64, 64), no outlines.
    void DrawShadow(CRasterCanvas& canvas, const CMapTransform& transform) const;

private:
    QList<QPolygon> m_colourShapes;
    QList<QPolygon> m_blackShapes;
};

constexpr int kVectorIconCount = 5;

// Adds the shapes of the five icons; later calls do nothing.
void BuildVectorIconSet();

// Icon and colour indexes run 0..4; others are clamped into that range (the
// stored preferences allow 0..5).
const CVectorIcon& VectorIcon(int icon);
QRgb VectorIconColour(int colour);

void DrawVectorIcon(int icon, CRasterCanvas& canvas, int colour, const CMapTransform& transform);
void DrawVectorIcon(int icon, QPainter& painter, int colour);
void DrawVectorIconShadow(int icon, CRasterCanvas& canvas, const CMapTransform& transform);

#endif
