#ifndef CORE_GUI_MAP_SCALEBAROVERLAY_H
#define CORE_GUI_MAP_SCALEBAROVERLAY_H

// A two-unit scale bar in the bottom-left corner of a map: the metric
// length above the line, the imperial one below. Each is the first length
// from 100 m (200 ft) up that is at least 32 pixels long at the view's
// scale; when that would run out of the map, the longest shorter length
// that fits (down to 1 m and 5 ft), so that the bar ends inside the
// picture with its end mark.

#include "core/GUI/Map/MapItem.h"

#include <QString>

#include <climits>

class CMapView2D;

class CScaleBarOverlay : public CMapItem
{
public:
    static constexpr int kMinBarPixels = 32;
    // The bar starts this far from the map's left edge and ends at least
    // this far from its right edge.
    static constexpr int kMarginPixels = 8;

    CScaleBarOverlay(CMapWidget* mapWidget, CMapView2D* view);

    void draw(QPainter* painter) override;

    struct SChoice
    {
        int metricIndex;
        int imperialIndex;
        int metricPixels;
        int imperialPixels;
    };
    // The lengths and their pixel sizes at a scale (pixels per metre), each
    // at most room pixels long where a length that short is in the table.
    static SChoice Choose(float scale, int room = INT_MAX);
    static QString MetricLabel(int index);
    static QString ImperialLabel(int index);

private:
    CMapView2D* m_pView;
};

#endif
