#ifndef CORE_GUI_MAP_NORTHARROWOVERLAY_H
#define CORE_GUI_MAP_NORTHARROWOVERLAY_H

// The north arrow over a top-down map: an arrow head and the letter "N" in
// a 64 x 24 box. The arrow turns with the picture of its source view, so it
// points straight up while the view is north-up. Touching the box switches
// the view between north-up and heading-up. In plain mode (pictures drawn
// for reports) there is no box and touches pass through.

#include "core/GUI/Map/MapItem.h"

#include <QPoint>
#include <QPointer>

class CMapView2D;

class CNorthArrowOverlay : public CMapItem
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 24;
    static constexpr int kDefaultX = 280; // without a map widget
    static constexpr int kDefaultY = 104;
    static constexpr int kRightMargin = 80; // left edge this far from a widget's right edge
    static constexpr int kNumShapePoints = 4;

    // Either may be null.
    CNorthArrowOverlay(CMapWidget* mapWidget, CMapView2D* source);

    void SetSource(CMapView2D* source);
    void SetPosition(int x, int y);
    void SetPlain(bool plain) { m_bPlain = plain; }

    int X() const { return m_X; }
    int Y() const { return m_Y; }
    bool IsPlain() const { return m_bPlain; }
    // The arrow's centre, and the turn it is drawn with (radians, positive
    // clockwise on the screen).
    QPoint Centre() const { return QPoint(m_X + 16, m_Y + 12); }
    float Angle() const;
    // Shape point n (0..3) turned by the angle, in widget pixels.
    QPoint ShapePoint(int n, float angle) const;

    void draw(QPainter* painter) override;
    bool hitTest(int x, int y) override;
    void clicked() override;
    // The box and the arrow as drawn now: the map's messages stay off the
    // control.
    QRect KeepClear() const override;

private:
    bool m_bPlain = false;
    QPointer<CMapView2D> m_pSource;
    int m_X;
    int m_Y = kDefaultY;
};

#endif
