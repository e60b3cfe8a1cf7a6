#ifndef CORE_GUI_MAP_MAPVIEW2D_H
#define CORE_GUI_MAP_MAPVIEW2D_H

// The map seen from straight above, north up or turned so the vehicle
// heading points up, at one of four fixed zooms (view modes 0 to 3) or
// fitted to the whole field (mode 4). Render runs on the map drawing thread
// and works on a copy of the pose and view state taken at the frame's start.

#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/CoverageRaster.h"
#include "core/GUI/Map/MapTransform.h"
#include "utilities/Geometry.h"

#include <QElapsedTimer>
#include <QRect>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CGradeonSystem;
class CImplement;
class CCoveragePolygon;
class CCoverageTheme;

class CMapView2D : public CAbstractMap
{
public:
    // Display option bits of this view.
    enum EOption : std::uint32_t {
        eLiveDrawing = 1,     // FreeForm swaths culled, the recorded path's line to the vehicle
        eFixedSizeVehicle = 2,
        eVehicleShown = 4,
        eGrid = 8,
        eTrackPoints = 16,
    };

    static constexpr int kNumZooms = 4;
    static const float kZoomTable[kNumZooms];
    static constexpr float kMaxScale = 10.0f;
    static constexpr float kMinScale = 1e-5f;
    static const QRgb kBackgroundColour;
    // Icons and colours of the vector icon set run 0..4.
    static constexpr int kMaxVehicleIcon = 4;

    CMapView2D(QObject* parent, CMapWidget* mapWidget);

    void Render(CRasterCanvas* canvas) override;
    void SetViewMode(int mode) override;
    void Update() override;
    // Centres the view on a rectangle of the plane (metres) and scales it to
    // fill nine tenths of the widget's narrower fit, so the rectangle is
    // seen whole with a margin; an invalid rectangle gives 1 pixel a metre.
    void FitExtent(const CBoundingRect& rect);

    void SetNorthUp(bool northUp);
    bool IsNorthUp() const { return m_northUp.load(); }
    // How far the picture is turned counter-clockwise, in radians: 0 when
    // north-up, else the vehicle heading (clockwise from north) that the
    // turn brings to the top.
    float GetRotation() const;
    // Icon and colour of the vehicle, each limited to the icon set's 0..4.
    void SetVehicleIcon(int icon, int colour);
    int VehicleIcon() const { return m_vehicleIcon.load(); }
    int VehicleColour() const { return m_vehicleColour.load(); }

    void SetSwathsVisible(bool visible) { m_swathsVisible.store(visible); }
    void SetCoverageVisible(bool visible) { m_coverageVisible.store(visible); }
    bool IsCoverageVisible() const { return m_coverageVisible.load(); }
    void SetPrescriptionVisible(bool visible) { m_prescriptionVisible.store(visible); }
    void SetAreaFeaturesVisible(bool visible) { m_areaFeaturesVisible.store(visible); }

    // Pixels per metre.
    float GetScale() const { return m_scale.load(); }
    void SetScale(float scale) { m_scale.store(scale); }
    bool PlotPoints() const { return m_plotPoints.load(); }

    // Where the implement in use comes from (the system object installs it).
    static void SetImplementSource(std::function<const CImplement*()> source);

    // Where the last frame drew the marks a driver looks for on the map, in
    // the widget's pixels, each empty when it was not drawn: the vehicle,
    // the pause icon (the small vehicle at the pause position) and the
    // levelling site's benchmark mark. Read on any thread (a message over
    // the map stays off them).
    struct SDrawnMarks
    {
        QRect vehicle;
        QRect pause;
        QRect benchmark;
    };
    SDrawnMarks DrawnMarks() const;

    // The last frame's transform and visible rectangle (drawing thread).
    const CMapTransform& FrameTransform() const { return m_frameTransform; }
    const CBoundingRect& VisibleRect() const { return m_visible; }
    // Coverage polygons drawn in the last frame (those stored since the
    // frame before when the view kept its coverage picture), the query
    // pages it read, and the stored polygons its picture shows.
    int CoverageDrawn() const { return m_coverageDrawn; }
    int CoveragePages() const { return m_coveragePages; }
    int CoverageShown() const { return m_coverageRaster.Polygons(); }
    // Frames in a row that kept the coverage picture (0: the last one drew it anew).
    int CoverageFramesKept() const { return m_coverageRaster.FramesKept(); }

private:
    void FollowVehicleInWholeField(const SPose& pose, int width, int height);
    void DrawImageOverlays(CRasterCanvas& canvas);
    void DrawAreaFeatures(CRasterCanvas& canvas);
    void DrawGrid(CRasterCanvas& canvas, const SPose& pose);
    void DrawDesignImage(CRasterCanvas& canvas, const CGradeonSystem& site);
    void DrawSurveyPoints(CRasterCanvas& canvas, const CGradeonSystem& site);
    void DrawTrackPoints(CRasterCanvas& canvas);
    void DrawLineFeatures(CRasterCanvas& canvas);
    void DrawPointFeatures(CRasterCanvas& canvas);
    void DrawPauseVehicle(CRasterCanvas& canvas, const SViewState& state);
    void DrawPrescription(CRasterCanvas& canvas, const SViewState& state);
    void DrawCoverage(CRasterCanvas& canvas, const SViewState& state);
    void SetCoverageColours(CRasterCanvas& canvas, const CCoverageTheme& theme);
    void DrawCoverageStrip(CRasterCanvas& canvas, const CCoveragePolygon& polygon, const CCoverageTheme& theme);
    void CountAndPause();
    void DrawTaggedMarkers(CRasterCanvas& canvas, const SViewState& state);
    void DrawImplementChain(CRasterCanvas& canvas, const SPose& pose, const SViewState& state);
    void DrawImplementBar(CRasterCanvas& canvas, const CMapTransform& transform, double width);
    void DrawVehicle(CRasterCanvas& canvas, const SPose& pose, const SViewState& state);
    void MapPoint(double east, double north, int& x, int& y) const;
    // The guidance library's lines: recorded path, boundaries, swaths.
    void DrawGuidanceLines(CRasterCanvas& canvas, const SPose& pose, const SViewState& state);
    // The implement's antenna left/right offset, 0 without an implement.
    static double AntennaOffset();

    std::atomic<bool> m_northUp{false};
    std::atomic<bool> m_swathsVisible{true};
    std::atomic<bool> m_coverageVisible{true};
    std::atomic<bool> m_recordedPathVisible{true};
    std::atomic<bool> m_prescriptionVisible{true};
    std::atomic<bool> m_areaFeaturesVisible{true};
    std::atomic<int> m_vehicleIcon{0};
    std::atomic<int> m_vehicleColour{0};
    std::atomic<float> m_scale;
    std::atomic<bool> m_plotPoints{false};
    const float m_cullRadius;
    const float m_cullRadiusSquared;
    const float m_pointSpacing = 5.0f;

    // The marks of the last frame, and those of the frame being drawn.
    mutable std::mutex m_marksMutex;
    SDrawnMarks m_marks;
    SDrawnMarks m_frameMarks;

    // Frame state, used by the drawing thread only.
    CMapTransform m_transform;
    CMapTransform m_frameTransform;
    float m_frameScale = 1.0f;
    CBoundingRect m_visible;
    std::vector<int> m_xs;
    std::vector<int> m_ys;
    QRgb m_stripRgb = 0;
    unsigned char m_stripIndex = 0;
    bool m_stripColourSet = false;
    int m_coverageDrawn = 0;
    int m_coveragePages = 0;
    CCoverageRaster m_coverageRaster;
    QElapsedTimer m_sincePause;
    std::vector<ENUPoint> m_recordedCopy;
    int m_swathsDrawn = 0;
    // The features of the step being drawn (reused from frame to frame).
    std::vector<SMapFeature> m_features;
    std::vector<ENUPoint> m_trackPoints; // the newest logged points, reused each frame

public:
    // Guidance paths drawn by the last frame (swaths, current one included).
    int SwathsDrawn() const { return m_swathsDrawn; }
};

#endif
