// The top-down map frame with 1k, 10k and 50k coverage polygons, at the
// whole-field fit (every polygon in view) and at the closest zoom (coverage
// culled to the view): while driving (the view keeps its coverage picture
// and draws only what is new) and drawn anew every frame (after any change
// of the view, its theme or its store); the perspective frame over 10k and
// 50k polygons; and the latency from a new fix to its picture on the screen
// through the map drawing thread. The frames' bound is 5 ms on the board;
// each frame benchmark prints its time per frame and the polygons it drew.
//
// The field: passes 12 m apart, driven north and south, recorded as strips
// of 6 pairs 4 m apart (a polygon closed every 20 m).
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace {

const int kWidth = 392;
const int kHeight = 336;
const double kPassWidth = 12.0;
const double kStripLength = 20.0;
const int kPairsPerStrip = 6;
const int kStripsPerPass = 50; // 1 km passes

struct SField
{
    explicit SField(int polygons)
    {
        layer.SetIndex(0);
        CBoundingRect extent;
        for (int n = 0; n < polygons; ++n) {
            const int pass = n / kStripsPerPass;
            const int strip = n % kStripsPerPass;
            const double west = pass * kPassWidth;
            const double south = strip * kStripLength;
            auto polygon = std::make_unique<CCoveragePolygon>();
            for (int k = 0; k < kPairsPerStrip; ++k) {
                const double north = south + k * (kStripLength / (kPairsPerStrip - 1));
                const double wobble = 0.3 * std::sin(north / 17.0);
                SCoverageEdgePair pair;
                pair.m_LeftEast = west + wobble;
                pair.m_LeftNorth = north;
                pair.m_RightEast = west + kPassWidth + wobble;
                pair.m_RightNorth = north;
                polygon->AddPair(pair, false);
            }
            extent.Extend(polygon->GetRect());
            if (layer.GetCoverageStore()->Add(polygon.get()))
                polygon.release();
        }
        field.ExtendExtents(extent);
        centreEast = (extent.GetMinX() + extent.GetMaxX()) / 2.0;
        centreNorth = (extent.GetMinY() + extent.GetMaxY()) / 2.0;
    }
    CField field;
    CCoverageLayer layer;
    double centreEast = 0.0;
    double centreNorth = 0.0;
};

std::unique_ptr<SField>& FieldOf(int polygons)
{
    static std::unique_ptr<SField> fields[3];
    const int slot = polygons <= 1000 ? 0 : (polygons <= 10000 ? 1 : 2);
    if (!fields[slot])
        fields[slot] = std::make_unique<SField>(polygons);
    return fields[slot];
}

QImage MapImage()
{
    QImage image(kWidth, kHeight, QImage::Format_Indexed8);
    image.setColorCount(CMapWidget::kPaletteSize);
    for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
        image.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
    return image;
}

// One top-down frame per iteration, the vehicle going back and forth over
// 10 m about the field's centre. anew: the theme is set again before each
// frame, so the frame draws all of its coverage, not only what is new.
void TopDownFrames(benchmark::State& state, bool anew)
{
    const int polygons = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    SField& data = *FieldOf(polygons);
    CMapWidget widget(nullptr);
    widget.resize(kWidth, kHeight);
    CMapView2D view(nullptr, &widget);
    view.SetNorthUp(true);
    view.SetField(&data.field);
    view.SetCoverageLayer(&data.layer);
    view.SetVehiclePose({data.centreEast, data.centreNorth, 0.0}, {data.centreEast, data.centreNorth - 3, 0.0});
    view.SetViewMode(mode);
    QImage image = MapImage();
    CRasterCanvas canvas;
    const std::shared_ptr<CCoverageTheme> theme = view.Theme();
    int step = 0;
    int drawn = 0;
    int pages = 0;
    for (auto _ : state) {
        const double east = data.centreEast + 0.1 * (step++ % 100);
        view.SetVehiclePose({east, data.centreNorth, 0.0}, {east, data.centreNorth - 3, 0.0});
        if (anew)
            view.SetTheme(theme);
        canvas.Attach(&image);
        view.Render(&canvas);
        drawn = view.CoverageDrawn();
        pages = view.CoveragePages();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["drawn"] = drawn;
    state.counters["shown"] = view.CoverageShown();
    state.counters["pages"] = pages;
    state.counters["scale"] = view.GetScale();
}

// args: polygons, view mode (4 the whole field, 0 the closest zoom).
void BM_TopDownFrame(benchmark::State& state)
{
    TopDownFrames(state, false);
}
BENCHMARK(BM_TopDownFrame)
    ->ArgsProduct({{1000, 10000, 50000}, {4, 0}})
    ->ArgNames({"polygons", "mode"})
    ->Unit(benchmark::kMillisecond);

// The same frames, each drawing its whole coverage: at the whole-field fit
// every polygon of the field, page by page.
void BM_TopDownFrameAnew(benchmark::State& state)
{
    TopDownFrames(state, true);
}
BENCHMARK(BM_TopDownFrameAnew)
    ->ArgsProduct({{1000, 10000, 50000}, {4, 0}})
    ->ArgNames({"polygons", "mode"})
    ->Unit(benchmark::kMillisecond);

// Features spread over the field: 300 points (every tenth a pair of dice),
// 100 lines of 20 points and 50 areas of 12 points.
class CBenchFeatures : public CMapFeatureSource
{
public:
    CBenchFeatures(double east, double north)
    {
        for (int i = 0; i < 300; ++i) {
            SMapFeature f;
            f.colour = qRgb(i % 256, 80, 200);
            f.name = i % 10 == 0 ? QStringLiteral("FuzzyDice") : QStringLiteral("Stone");
            f.warningRadius = 8.0;
            f.alarmRadius = 4.0;
            f.points = {{east + (i % 20) * 15.0 - 150.0, north + (i / 20) * 15.0 - 100.0, 0.0}};
            m_points.push_back(f);
        }
        for (int i = 0; i < 100; ++i) {
            SMapFeature f;
            f.colour = qRgb(20, i % 256, 20);
            for (int k = 0; k < 20; ++k)
                f.points.push_back({east + i * 6.0 - 300.0, north + k * 10.0 - 100.0, 0.0});
            m_lines.push_back(f);
        }
        for (int i = 0; i < 50; ++i) {
            SMapFeature f;
            f.colour = qRgb(200, 20, i % 256);
            for (int k = 0; k < 12; ++k) {
                const double a = 2 * M_PI * k / 12;
                f.points.push_back({east + (i % 10) * 40.0 - 200.0 + 8 * std::sin(a),
                                    north + (i / 10) * 40.0 - 100.0 + 8 * std::cos(a), 0.0});
            }
            m_areas.push_back(f);
        }
    }
    void PointFeatures(std::vector<SMapFeature>& out) const override { out = m_points; }
    void LineFeatures(std::vector<SMapFeature>& out) const override { out = m_lines; }
    void AreaFeatures(std::vector<SMapFeature>& out) const override { out = m_areas; }

private:
    std::vector<SMapFeature> m_points;
    std::vector<SMapFeature> m_lines;
    std::vector<SMapFeature> m_areas;
};

// The perspective frame over coverage polygons with the features and the
// grid; culled: 1 the polygons within 200 m of the vehicle (as on the run
// screen), 0 every polygon of the field. Polygons wholly out of the
// camera's view are passed over either way.
void PerspectiveFrames(benchmark::State& state, int polygons)
{
    SField& data = *FieldOf(polygons);
    CBenchFeatures features(data.centreEast, data.centreNorth);
    CMapView3D::SetFeatureSource(&features);
    CMapWidget widget(nullptr);
    widget.resize(kWidth, kHeight);
    CMapView3D view(nullptr, &widget);
    view.SetField(&data.field);
    view.SetCoverageLayer(&data.layer);
    view.SetOption(1, state.range(0) != 0);
    QImage image = MapImage();
    CRasterCanvas canvas;
    int step = 0;
    for (auto _ : state) {
        const double north = data.centreNorth + 0.5 * (step++ % 100);
        view.SetVehiclePose({data.centreEast, north, 0.0}, {data.centreEast, north - 3, 0.0});
        view.Update();
        canvas.Attach(&image);
        view.Render(&canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["drawn"] = view.CoverageDrawn();
    state.counters["out_of_view"] = view.CoverageOutOfView();
    state.counters["pages"] = view.CoverageQueries();
    CMapView3D::SetFeatureSource(nullptr);
}

void BM_PerspectiveFrame(benchmark::State& state)
{
    PerspectiveFrames(state, 10000);
}
BENCHMARK(BM_PerspectiveFrame)->Arg(1)->Arg(0)->ArgName("culled")->Unit(benchmark::kMillisecond);

void BM_PerspectiveFrame50k(benchmark::State& state)
{
    PerspectiveFrames(state, 50000);
}
BENCHMARK(BM_PerspectiveFrame50k)->Arg(1)->Arg(0)->ArgName("culled")->Unit(benchmark::kMillisecond);

// The top-down frame over a 1500-zone prescription (zones 20 m square) at
// the second zoom, with the main swath and its neighbours.
void BM_TopDownPrescription(benchmark::State& state)
{
    CField field;
    for (int i = 0; i < 1500; ++i) {
        const double west = (i % 50) * 20.0;
        const double south = (i / 50) * 20.0;
        field.GetPrescriptionStore()->Add({static_cast<float>(10 + i % 90)},
                                          {{west, south, 0.0},
                                           {west + 20.0, south, 0.0},
                                           {west + 20.0, south + 20.0, 0.0},
                                           {west, south + 20.0, 0.0},
                                           {west, south, 0.0}});
    }
    CMapWidget widget(nullptr);
    widget.resize(kWidth, kHeight);
    CMapView2D view(nullptr, &widget);
    view.SetNorthUp(false);
    view.SetField(&field);
    view.SetViewMode(static_cast<int>(state.range(0)));
    QImage image = MapImage();
    CRasterCanvas canvas;
    int step = 0;
    for (auto _ : state) {
        const double east = 500.0 + 0.1 * (step++ % 100);
        view.SetVehiclePose({east, 300.0, 0.0}, {east, 297.0, 0.0});
        canvas.Attach(&image);
        view.Render(&canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TopDownPrescription)->Arg(1)->Arg(3)->ArgName("mode")->Unit(benchmark::kMillisecond);

// One frame per iteration, the vehicle driving north along an east line in
// half-metre steps, back to the start after the given number of steps.
void DriveNorth(benchmark::State& state, CAbstractMap& view, double east, int steps)
{
    QImage image = MapImage();
    CRasterCanvas canvas;
    int step = 0;
    for (auto _ : state) {
        const double north = 0.5 * (step++ % steps);
        view.SetVehiclePose({east, north, 0.0}, {east, north - 3, 0.0});
        view.Update();
        canvas.Attach(&image);
        view.Render(&canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A logged track of 3000 positions (the buffer grown to 3072, its tail
// null) walked back from its end for the newest hundred each frame; arg: 0
// the top-down view at the second zoom, 1 the perspective view, where points
// behind the camera do not count and the walk goes further back.
void BM_TrackPoints(benchmark::State& state)
{
    std::vector<ENUPoint> track(3072, kFPLNullENU);
    for (int k = 0; k < 3000; ++k)
        track[static_cast<size_t>(k)] = {20.0 * std::sin(k * 0.01), 0.5 * (k % 1000), 0.0};
    {
        QMutexLocker guard(&g_TrackLock);
        g_pTrackPoints = &track;
    }
    CField field;
    CMapWidget widget(nullptr);
    widget.resize(kWidth, kHeight);
    CMapView2D top(nullptr, &widget);
    CMapView3D perspective(nullptr, &widget);
    CAbstractMap& view = state.range(0) == 0 ? static_cast<CAbstractMap&>(top) : perspective;
    view.SetField(&field);
    DriveNorth(state, view, 0.0, 1000);
    QMutexLocker guard(&g_TrackLock);
    g_pTrackPoints = nullptr;
}
BENCHMARK(BM_TrackPoints)->Arg(0)->Arg(1)->ArgName("perspective")->Unit(benchmark::kMillisecond);

// A levelling site of 10 000 survey points (a 100 x 100 grid 3 m apart,
// inside an outline of 400 points, with 20 benchmarks) drawn each frame;
// arg: 0 the top-down view at the second zoom, 1 the perspective view.
void BM_LevellingSite(benchmark::State& state)
{
    FPL_ltp_set_origin(LLAPoint{-34.2, 146.1, 120.0});
    CField field;
    auto* site = new CGradeonSystem();
    CPosition origin;
    origin.SetLLAHeld(true);
    origin.SetENU(0.0, 0.0, 0.0);
    site->SetOrigin(origin);
    site->EditSurvey([](CSurveyMesh& mesh) {
        for (int k = 0; k < 400; ++k) {
            const double side = (k % 100) * 3.0;
            const double x = k < 100 ? side : (k < 200 ? 300.0 : (k < 300 ? 300.0 - side : 0.0));
            const double y = k < 100 ? 0.0 : (k < 200 ? side : (k < 300 ? 300.0 : 300.0 - side));
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, x, y, 0.0));
        }
        for (int k = 0; k < 10000; ++k)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, 1.5 + (k % 100) * 3.0, 1.5 + (k / 100) * 3.0, 0.1 * (k % 7)));
        for (int k = 1; k <= 20; ++k)
            mesh.AddPoint(new CSurveyPoint(eBENCHMARK, 15.0 * k, 150.0, 0.0, k));
    });
    field.SetGradeonSystem(site);
    CMapWidget widget(nullptr);
    widget.resize(kWidth, kHeight);
    CMapView2D top(nullptr, &widget);
    CMapView3D perspective(nullptr, &widget);
    CAbstractMap& view = state.range(0) == 0 ? static_cast<CAbstractMap&>(top) : perspective;
    view.SetField(&field);
    DriveNorth(state, view, 150.0, 600);
    view.SetField(nullptr);
    FPL_ltp_clear_origin();
}
BENCHMARK(BM_LevellingSite)->Arg(0)->Arg(1)->ArgName("perspective")->Unit(benchmark::kMillisecond);

// From a fix given to the view on the GUI thread to its picture on the
// screen: the request through the drawing thread, the frame, the hand-over
// and the present on the GUI thread. Run live (culled) as on the run
// screen, at the second zoom.
void BM_FixToPicture(benchmark::State& state)
{
    const int polygons = static_cast<int>(state.range(0));
    SField& data = *FieldOf(polygons);
    CMapWidget widget(nullptr, "map");
    widget.setWindowFlags(Qt::FramelessWindowHint);
    widget.resize(kWidth, kHeight);
    CMapView2D view(nullptr, &widget);
    view.SetNorthUp(false);
    view.SetField(&data.field);
    view.SetCoverageLayer(&data.layer);
    view.SetVehiclePose({data.centreEast, data.centreNorth, 0.0}, {data.centreEast, data.centreNorth - 3, 0.0});
    view.SetViewMode(1);
    widget.show();
    CDrawThread::Instance()->Start();
    QElapsedTimer settle;
    settle.start();
    while (widget.PicturesPresented() == 0 && settle.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int step = 0;
    double heading = 0.0;
    for (auto _ : state) {
        // Past the drawing thread's rest after the previous picture.
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 12)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const int before = widget.PicturesPresented();
        const auto start = std::chrono::steady_clock::now();
        const double east = data.centreEast + 0.5 * (step++ % 20);
        heading += 0.05;
        view.SetVehiclePose({east, data.centreNorth, 0.0}, {east, data.centreNorth - 3, 0.0});
        view.SetHeadings(heading, heading);
        view.Update();
        while (widget.PicturesPresented() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    CDrawThread::Instance()->Stop();
    state.counters["drawn"] = view.CoverageDrawn();
}
BENCHMARK(BM_FixToPicture)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("polygons")->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildVectorIconSet);
}
