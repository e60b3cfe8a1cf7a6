#ifndef PLUGINS_GDCONTROL_GDGRADEINDICATOR_H
#define PLUGINS_GDCONTROL_GDGRADEINDICATOR_H

// The grade indicator over the run screen's main map: a bar between a
// downward chevron above and an upward chevron below, at a fixed place of
// the map widget. The bar is green while the blade is within the tolerance
// of its target; the upper chevron is red while the blade is above it (cut),
// the lower one while it is below (fill), each growing into a large arrow
// past twice the tolerance.

#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapWidget.h"

#include <QPoint>

class CGDController;

class CGDGradeIndicator : public CMapItem
{
public:
    static constexpr double kUnset = 1e308;
    static constexpr int kRightX = 336;
    static constexpr int kLeftX = 56;
    static constexpr int kY = 264;
    static constexpr int kArrowShift = 32;

    // right: at x 336, else at x 56 (both at y 264).
    CGDGradeIndicator(CMapWidget* mapWidget, bool right);

    void SetController(CGDController* controller) { m_pController = controller; }
    void SetTolerance(double metres) { m_tolerance = metres; }
    double GetTolerance() const { return m_tolerance; }
    // Copies the controller's height error (nothing without a controller).
    void Update();
    void SetHeightError(double error) { m_heightError = error; }
    double GetHeightError() const { return m_heightError; }
    // Where the indicator's centre is drawn.
    QPoint Centre() const { return QPoint(m_right ? kRightX : kLeftX, kY); }
    // The bar and both chevrons at their largest: the driver watches them.
    QRect KeepClear() const override;

    void draw(QPainter* painter) override;

private:
    double m_heightError = 0.0;
    CGDController* m_pController = nullptr;
    double m_tolerance = 0.1;
    bool m_right;
};

#endif
