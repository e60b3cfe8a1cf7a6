#ifndef CORE_GUI_MAP_MAPVIEW3D_H
#define CORE_GUI_MAP_MAPVIEW3D_H

// The map seen from a camera hanging behind and above the vehicle, looking
// at the ground 30 m ahead of it and following it smoothly. Update (GUI
// thread) moves the camera one step; Render (map drawing thread) draws sky,
// ground and the field's layers through a single-precision pinhole
// projection. The camera and its matrices are guarded by the view's camera
// lock: Update only tries it and skips the step while a frame is drawn.

#include "core/GUI/Map/AbstractMap.h"
#include "libs/fpl/base/FPLTypes.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRgb>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class CBoundingRect;
class CRasterCanvas;
class CCoveragePolygon;
class CCoverageTheme;
class CImplement;

struct SScreenMarker
{
    char tag[9];
    int x;
    int y;
    QRgb colour;
};

// A screen point with its depth: 0..1 between the near and far planes,
// above 1 behind the camera.
struct SProjected
{
    float x;
    float y;
    float depth;
};

class CMapView3D : public CAbstractMap
{
public:
    enum EOption : std::uint32_t {
        eCulled = 1,
        eVehicleShown = 4,
        eGrid = 8,
        eTrackPoints = 16,
        eMarkers = 32,
    };

    static constexpr int kNumViewModes = 5;
    static const float kViewModeZoom[kNumViewModes];
    static constexpr int kMaxScreenMarkers = 20;
    static const QRgb kSkyColour;
    static const QRgb kGroundColour;
    static const QRgb kArrowColours[3][3];

    CMapView3D(QObject* parent, CMapWidget* mapWidget);
    ~CMapView3D() override;

    void Render(CRasterCanvas* canvas) override;
    void SetViewMode(int mode) override;
    void Update() override;

    void SetCoverageVisible(bool visible);
    bool IsCoverageVisible() const { return m_coverageVisible; }
    // The engage indicator: the vehicle arrow's colours for the steering
    // engage state (0 cannot engage: red, 1 not engaged: orange, 2 engaged:
    // green; others clamped). GUI thread.
    void SetSteeringState(int state);
    // The open field's boundaries flag (the inner boundary shows regardless).
    void SetBoundariesEnabled(bool on) { m_boundariesEnabled.store(on); RequestRedraw(); }
    int SteeringState() const { return m_steeringState; }
    float Zoom() const { return m_zoom; }

    // The implement in use and the features of the open field.
    static void SetImplementSource(std::function<const CImplement*()> source);

    // Camera state (east, north, up).
    void Camera(float out[3]) const;
    float Yaw() const { return m_yaw; }
    // The picture size the projection maps to.
    void SetViewport(int width, int height);

    // World point to screen; false (outputs untouched) when W is 0.
    bool Project(float x, float y, float z, SProjected& out) const;
    // Moves the hidden end of a segment to the far side of the visible
    // one; true when the segment is visible.
    static bool ClipToDepth(SProjected& p1, SProjected& p2);
    float CameraDistanceSquared(float x, float y) const;
    int HorizonRow() const;
    // True when nothing on the ground within a metre of the rectangle can
    // reach the picture: all of it behind the camera, or all of it in front
    // and past one edge. The coverage layer passes such polygons over.
    bool GroundRectOutOfView(const CBoundingRect& rect) const;

    // Labels collected by the last frame.
    int ScreenMarkerCount() const { return m_screenMarkerCount; }
    const SScreenMarker& ScreenMarkerAt(int i) const { return m_screenMarkers[i]; }
    void AddScreenMarker(int x, int y, const char* tag, QRgb colour);
    // A swath label: kind 0 "3L", "AB0", "2R"; 1 "H4"; 2 plain numbers. The
    // current swath's label is orange, the others yellow.
    void AddSwathLabel(int x, int y, int number, int kind, int currentNumber);
    // One label drawn into a canvas of the viewport's size.
    void DrawScreenMarkerOn(CRasterCanvas* canvas, const SScreenMarker& marker);

    static float WrapRadians(float a);
    static float AngleDifference(float a, float b);
    static float SanitiseCoordinate(float v);
    static float FastInverseSqrt(float x);

private:
    void SetPerspective(double fov, double aspect, double nearPlane, double farPlane);
    void LookAt(const float eye[3], const float centre[3]);
    void Combine();

    void DrawLine3D(float ax, float ay, float az, float bx, float by, float bz);
    void DrawPolygon3D(const ENUPoint* points, int n);
    void DrawPolygonWalk(const SProjected* projected, int n);
    void FillQuad3D(const SProjected corners[4]);
    void DrawTriangle3D(const float a[3], const float b[3], const float c[3], bool fill);
    void FillDisc3D(float x, float y, float r);
    void FillScreenPolygon(int n, bool classify);

    void DrawPrescriptions(const SViewState& state, const SPose& pose);
    void DrawAreaFeatures();
    void DrawGrid(const SPose& pose);
    void DrawCoverage(const SViewState& state, const SPose& pose);
    void DrawCoverageStrip(const CCoveragePolygon& polygon, const CCoverageTheme& theme);
    void DrawLevellingSite(const SViewState& state);
    void DrawTrackPoints();
    void DrawLineFeatures();
    void DrawPointFeatures();
    void DrawFlag(float x, float y);
    void DrawAlarmRings(float x, float y, float warning, float alarm);
    void DrawDice(float x, float y);

    void DrawRecordedPath(const SPose& pose);
    void DrawBoundaries(const SViewState& state, const SPose& pose);
    void DrawSwaths(int budget, const SPose& pose);
    void DrawMainSwaths(int budget, int number, int kind, const SPose& pose);
    void DrawHeadlandSwaths(int number, const SPose& pose);
    void DrawSwath(const FPL_Swath* swath, int* label, bool extend, bool smooth, const SPose& pose);
    void DrawSegment(SProjected p, SProjected q, int* label, bool& labelled, bool& drawn);
    bool DrawEdgeLabelLine(int x1, int y1, int x2, int y2, int* label);
    bool IsSwathNear(const FPL_Swath* swath, const SPose& pose) const;

    void DrawVehicle(bool drawBar, const ENUPoint& position, double heading, const SPose& pose);
    void DrawMarkers();
    void DrawScreenMarker(const SScreenMarker& marker);

    static QMutex& SourceMutex();
    // Under SourceMutex().
    static const CImplement* Implement();

    mutable QMutex m_cameraMutex;
    float m_view[16];
    float m_projection[16];
    float m_combined[16];
    float m_camera[3] = {0.0f, 0.0f, 0.0f};
    float m_cameraVelocity[3] = {0.0f, 0.0f, 0.0f};
    float m_yaw = 0.0f;
    float m_yawRate = 0.0f;
    std::atomic<bool> m_coverageVisible{true};
    std::atomic<bool> m_boundariesEnabled{true};
    float m_zoom;
    std::vector<int> m_xs;
    std::vector<int> m_ys;
    std::vector<SProjected> m_projected;
    SScreenMarker m_screenMarkers[kMaxScreenMarkers];
    int m_screenMarkerCount = 0;
    bool m_recordedPathVisible = true;
    std::atomic<int> m_steeringState{1};
    const float m_viewRadius;
    const float m_viewRadiusSquared;
    const float m_swathPointSpacing = 5.0f;

    // Frame state (drawing thread).
    CRasterCanvas* m_canvas = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_coverageDrawn = 0;
    int m_trackPointsDrawn = 0; // of the last picture
    QElapsedTimer m_sincePause;
    std::vector<SMapFeature> m_features;
    std::vector<ENUPoint> m_trackPoints; // a batch of logged points, reused each frame
    std::vector<ENUPoint> m_recorded;
    int m_coverageQueries = 0;
    int m_coverageOutOfView = 0;
    QRgb m_stripRgb = 0;
    unsigned char m_stripIndex = 0;
    bool m_stripColourSet = false;

    // The out-of-view test: pixels past an edge, and the least and the
    // greatest distance ahead of the camera (metres) it decides on.
    static constexpr float kOutOfViewPixels = 4.0f;
    static constexpr float kOutOfViewDepth = 1.0f;
    static constexpr float kOutOfViewFar = 90000.0f;

public:
    // Coverage query pages read, polygons drawn, and polygons passed over
    // as out of the camera's view, by the last frame.
    int CoverageQueries() const { return m_coverageQueries; }
    int CoverageDrawn() const { return m_coverageDrawn; }
    int CoverageOutOfView() const { return m_coverageOutOfView; }
    int TrackPointsDrawn() const { return m_trackPointsDrawn; }
};

#endif
