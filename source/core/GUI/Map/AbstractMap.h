#ifndef CORE_GUI_MAP_ABSTRACTMAP_H
#define CORE_GUI_MAP_ABSTRACTMAP_H

// The base of the map renderers. It holds what a view needs to draw one
// picture of the open field: the vehicle and implement poses, the chain of
// hitch points, tagged markers, image overlays, the view mode and options,
// the coverage layer with its rate range and the colour theme.
//
// The GUI thread changes this state while the map drawing thread draws.
// Three locks keep the two apart, none of them held for long:
//   - the pose lock: vehicle and implement positions, headings, the chain
//     and the view centre. Setters always store (a fix is never lost while a
//     picture is being drawn); a frame copies them once at its start.
//   - the state lock: view mode, options, field, layer, rate range, theme
//     and the single-chain flag; a frame copies them once at its start and
//     holds the theme by shared pointer, so a theme replaced meanwhile lives
//     until the frame is done.
//   - the renderer's own mutex: the tagged markers and image overlays.

#include "libs/fpl/base/FPLTypes.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCoverageLayer;
class CCoverageTheme;
class CField;
class CMapWidget;
class CRasterCanvas;
class CCoveragePolygon;

struct STaggedMarker
{
    char tag[9];
    double east;
    double north;
    QRgb colour;
};

struct SImageOverlay
{
    double east;
    double north;
    double pixelSize;
    double rotation; // radians, counter-clockwise
    QImage image;    // 8-bit, indices into the map palette, 0 transparent
};

// Point, line and area features of the open field as the views draw them.
// The field-data side installs one source for both views; each call refills
// the vector it is given (every entry set anew) with a copy taken under that
// side's own locks.
struct SMapFeature
{
    QRgb colour = 0;
    QString name;           // dictionary name of the feature's kind
    double warningRadius = -1.0;
    double alarmRadius = -1.0;
    bool visible = true;
    bool plotPoints = false; // lines: a small circle at each point
    std::vector<ENUPoint> points;
};

class CMapFeatureSource
{
public:
    virtual ~CMapFeatureSource() = default;
    virtual void PointFeatures(std::vector<SMapFeature>& out) const = 0;
    virtual void LineFeatures(std::vector<SMapFeature>& out) const = 0;
    virtual void AreaFeatures(std::vector<SMapFeature>& out) const = 0;
};

class CAbstractMap : public QObject
{
public:
    static constexpr int kChainLength = 10;
    static constexpr int kCoverageQueryCapacity = 1024;
    static constexpr int kTrackPointsDrawn = 100; // newest logged positions a picture shows

    CAbstractMap(QObject* parent, CMapWidget* mapWidget);
    ~CAbstractMap() override;

    // Draws the picture into the canvas (the map drawing thread).
    virtual void Render(CRasterCanvas* canvas) = 0;
    // Stores the mode, then Update().
    virtual void SetViewMode(int mode);
    // Recomputes the view and asks the widget to repaint.
    virtual void Update() = 0;

    void SetMapWidget(CMapWidget* mapWidget);
    CMapWidget* MapWidget() const;
    CField* Field() const;
    int ViewMode() const { return m_viewMode.load(); }

    // Clears the markers, stores the field, shows coverage layer 0 of the
    // coverage logging thread and asks for a redraw.
    void SetField(CField* field);
    // Stores the layer and fetches the rate range of its channel from the
    // field's prescription store.
    void SetCoverageLayer(CCoverageLayer* layer);
    CCoverageLayer* CoverageLayer() const;
    void SetTheme(std::shared_ptr<CCoverageTheme> theme);
    std::shared_ptr<CCoverageTheme> Theme() const;
    void SetSingleChain(bool single);
    void SetOption(std::uint32_t bits, bool on);
    bool TestOption(std::uint32_t bits) const;

    // Copies the logged track points that hold a position into out, newest
    // first, at most max of them, starting skip entries back from the newest
    // entry. Returns the number of entries walked so far (skip included), for
    // a caller that wants to go on further back, or -1 when no track is being
    // logged. The copy is taken under the track lock, which is not held while
    // the points are drawn.
    static int CopyNewestTrackPoints(std::vector<ENUPoint>& out, int max, int skip);

    void ClearMarkers();
    void ClearTaggedMarkers();
    void AddTaggedMarker(double east, double north, const QString& tag, QRgb colour);
    void RemoveTaggedMarker(const QString& tag);
    void RemoveTaggedMarkerAt(double east, double north);
    void AddImageOverlay(double east, double north, double pixelSize, double rotation, const QImage& image);
    std::vector<STaggedMarker> TaggedMarkers() const;
    int NumImageOverlays() const;

    void SetVehiclePose(ENUPoint vehicle, ENUPoint implement);
    void SetHeadings(double vehicleHeading, double implementHeading);
    // Marker n (1..9) is implement chain point n - 1.
    void SetMarker(int number, ENUPoint point);

    QRgb RateColour(double rate) const;
    // The rate ramp between minimum and maximum; the lowest colour when the
    // range is empty or not a number.
    static QRgb RateColourIn(double rate, double minimum, double maximum);
    static void CatmullRom(float t, const float xs[4], const float ys[4], float& x, float& y);

    // The feature source both views read (null: no features). Installed
    // once; it must outlive every view.
    static void SetFeatureSource(const CMapFeatureSource* source);
    // The product channel whose rates the prescription layer shows for a
    // coverage layer index (-1: none). The product-control plugin installs
    // it while it runs; without it the views show channel 0.
    static void SetPrescriptionChannelSource(std::function<int(int layerIndex)> source);

    ENUPoint VehiclePosition() const;
    ENUPoint ChainPoint(int k) const;
    ENUPoint ViewCentre() const;
    double VehicleHeading() const;
    double ImplementHeading() const;
    void RateRange(double& minimum, double& maximum) const;
    // True while a state change waits to be drawn.
    bool RedrawPending() const { return m_redraw.load(); }
    // Marks the view for a full redraw (or takes the mark back).
    void SetNeedsRedraw(bool on) { m_redraw.store(on); }

protected:
    enum class EFeatureKind { ePoint, eLine, eArea };
    // A copy of the installed source's features of one kind (empty without
    // a source); the source refills out, reusing its entries.
    static void CopyFeatures(EFeatureKind kind, std::vector<SMapFeature>& out);

    struct SPose
    {
        ENUPoint vehicle;
        ENUPoint chain[kChainLength];
        ENUPoint viewCentre;
        double vehicleHeading;
        double implementHeading;
    };

    struct SViewState
    {
        int viewMode;
        std::uint32_t options;
        bool singleChain;
        CField* field;
        CCoverageLayer* layer;
        std::shared_ptr<CCoverageTheme> theme;
        double rateMinimum;
        double rateMaximum;
        // Counts the changes of the layer and the theme (SetField sets the
        // layer): a kept picture of the coverage is drawn anew after one.
        std::uint64_t coverageEpoch;
    };

    SPose TakePose() const;
    SViewState TakeViewState() const;
    // The channel of the prescription layer for the frame's coverage layer:
    // 0 without an installed source, else its answer (-1: draw no zones).
    static int PrescriptionChannel(const SViewState& state);
    void SetViewCentre(const ENUPoint& centre);
    void RequestRedraw() { m_redraw.store(true); }
    // Clears the redraw flag; true when it was set.
    bool TakeRedraw() { return m_redraw.exchange(false); }
    // Makes chain points 1 to 9 null (under the pose lock).
    void ClearChain();
    void SetPoseDirect(const ENUPoint& vehicle, const ENUPoint& implement, double vehicleHeading,
                       double implementHeading);

    // The renderer's own lock over the tagged markers and image overlays.
    QMutex* m_pMutex;
    std::vector<STaggedMarker> m_taggedMarkers;
    std::vector<SImageOverlay> m_imageOverlays;
    // One page of a coverage query (the views read the store a page at a
    // time), used by the drawing thread only.
    CCoveragePolygon* m_coverageQuery[kCoverageQueryCapacity];
    int m_coverageQueryCount = 0;

private:
    // The GUI threads only; forgotten when the widget goes.
    QPointer<CMapWidget> m_pMapWidget;
    std::atomic<int> m_viewMode{1};
    std::atomic<bool> m_redraw{true};

    mutable QMutex m_poseMutex;
    SPose m_pose;

    mutable QMutex m_stateMutex;
    std::uint32_t m_options = 0xffffffffu;
    bool m_singleChain = true;
    CField* m_pField = nullptr;
    CCoverageLayer* m_pLayer = nullptr;
    std::shared_ptr<CCoverageTheme> m_pTheme;
    double m_rateMinimum = 0.0;
    double m_rateMaximum = 0.0;
    std::uint64_t m_coverageEpoch = 0;
};

#endif
