#ifndef CORE_GUI_MAP_SCALEBAROVERLAY_H
#define CORE_GUI_MAP_SCALEBAROVERLAY_H

// A two-unit scale bar in the bottom-left corner of a map: the metric
// length above the line, the imperial one below, each the first of its
// table that is at least 32 pixels long at the view's scale.

#include "core/GUI/Map/MapItem.h"

#include <QString>

class CMapView2D;

class CScaleBarOverlay : public CMapItem
{
public:
    static constexpr int kNumLengths = 8;
    static constexpr int kMinBarPixels = 32;

    CScaleBarOverlay(CMapWidget* mapWidget, CMapView2D* view);

    void draw(QPainter* painter) override;

    struct SChoice
    {
        int metricIndex;
        int imperialIndex;
        int metricPixels;
        int imperialPixels;
    };
    // The lengths and their pixel sizes at a scale (pixels per metre).
    static SChoice Choose(float scale);
    static QString MetricLabel(int index);
    static QString ImperialLabel(int index);

private:
    CMapView2D* m_pView;
};

#endif
