// The local tangent plane against GeographicLib's LocalCartesian: a million
// points within 5 km of the origin (heights -50 to 400 m) taken to the plane
// and a million plane points taken back, by each library in the same run.
// The ratio lines at the end give our time over GeographicLib's (below 1:
// ours is faster); each benchmark's max_diff_m counter is the largest distance,
// in metres, between the two libraries' results. Without GeographicLib
// (libgeographiclib-dev) only our conversions run.

#include "RatioReport.h"

#include "libs/fpl/FPL.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#ifdef PELVAN_HAVE_GEOGRAPHICLIB
#include <GeographicLib/LocalCartesian.hpp>
#endif

namespace {

// Both libraries get this same origin; a different one on either side would show up in max_diff_m
// as an offset.
const LLAPoint kOrigin = {52.2, 5.6, 12.0};
const int kPoints = 1000000;

// The two vectors run in parallel: geodetic[i] and local[i] are the same point, so an index may be
// used across both.
struct SPoints
{
    std::vector<LLAPoint> geodetic;
    std::vector<ENUPoint> local;
};

// Plane points in a 5 km disc and the geodetic points our reverse
// conversion makes of them (the inputs both libraries convert forward).
const SPoints& Points()
{
    // Built once, on the first call, and shared by the benchmarks after that. The fixed seed gives
    // each run the same points. Later calls skip this block and so do not set the plane origin,
    // which is why the benchmarks of our conversions set it themselves.
    static const SPoints points = [] {
        FPL_ltp_set_origin(kOrigin);
        SPoints p;
        std::mt19937 rng(89u);
        std::uniform_real_distribution<double> radius(0.0, 1.0);
        std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
        std::uniform_real_distribution<double> height(-50.0, 400.0);
        p.local.reserve(kPoints);
        p.geodetic.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            // The square root spreads the points evenly over the disc's area instead of crowding
            // them at the centre: a draw of 0.25 gives 2500 m, and the circle of that radius holds
            // a quarter of the area.
            const double r = 5000.0 * std::sqrt(radius(rng));
            const double a = angle(rng);
            p.local.push_back({r * std::cos(a), r * std::sin(a), height(rng)});
            // The plane origin must already be set here, since the conversion takes no origin of
            // its own.
            p.geodetic.push_back(FPL_ltp_enu_to_lla(p.local.back()));
        }
        return p;
    }();
    return points;
}

// Approximate distance between two geodetic points that lie close together, at 111,320 m to a
// degree. A degree of longitude is shortened by the cosine of the latitude: at 52.2 degrees it is
// about 68.2 km. The flat formula suits the tiny differences between two libraries, not long
// distances, and does not wrap longitude at 180 degrees.
double Metres(const LLAPoint& a, const LLAPoint& b)
{
    const double north = (a.latitude - b.latitude) * 111320.0;
    const double east = (a.longitude - b.longitude) * 111320.0 * std::cos(a.latitude / kFPLDegreesPerRadian);
    return std::sqrt(north * north + east * east + (a.altitude - b.altitude) * (a.altitude - b.altitude));
}

void BM_Forward(benchmark::State& state)
{
    // Fetched before the timed loop, so whichever benchmark runs first does not count the making
    // of the million points in its time.
    const SPoints& p = Points();
    FPL_ltp_set_origin(kOrigin);
    std::vector<ENUPoint> out(p.geodetic.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.geodetic.size(); ++i)
            out[i] = FPL_ltp_lla_to_enu(p.geodetic[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
#ifdef PELVAN_HAVE_GEOGRAPHICLIB
    // The comparison runs after the loop and so stays out of the time. It checks the results left
    // in out by the last pass.
    const GeographicLib::LocalCartesian reference(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude);
    double worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double x, y, z;
        reference.Forward(p.geodetic[i].latitude, p.geodetic[i].longitude, p.geodetic[i].altitude, x, y, z);
        // The distance is taken in three dimensions, with x, y and z matched to east, north and
        // up. Differences of 3 mm east and 4 mm north give 5 mm. The largest is kept, so one bad
        // point cannot hide in an average.
        worst = std::max(worst, std::sqrt((x - out[i].east) * (x - out[i].east) + (y - out[i].north) * (y - out[i].north) +
                                          (z - out[i].up) * (z - out[i].up)));
    }
    state.counters["max_diff_m"] = worst;
#endif
}
BENCHMARK(BM_Forward)->Unit(benchmark::kMillisecond);

void BM_Reverse(benchmark::State& state)
{
    const SPoints& p = Points();
    FPL_ltp_set_origin(kOrigin);
    std::vector<LLAPoint> out(p.local.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.local.size(); ++i)
            out[i] = FPL_ltp_enu_to_lla(p.local[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
#ifdef PELVAN_HAVE_GEOGRAPHICLIB
    const GeographicLib::LocalCartesian reference(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude);
    double worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        LLAPoint r;
        reference.Reverse(p.local[i].east, p.local[i].north, p.local[i].up, r.latitude, r.longitude, r.altitude);
        // These results are in degrees and metres mixed, so Metres brings them to one unit before
        // the largest is taken.
        worst = std::max(worst, Metres(r, out[i]));
    }
    state.counters["max_diff_m"] = worst;
#endif
}
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond);

// The way back starts from the stored plane points, not from the results of the way out, so the
// two halves do not depend on each other and errors do not build up.
void BM_ForwardAndReverse(benchmark::State& state)
{
    const SPoints& p = Points();
    FPL_ltp_set_origin(kOrigin);
    std::vector<ENUPoint> local(p.geodetic.size());
    std::vector<LLAPoint> geodetic(p.local.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.geodetic.size(); ++i)
            local[i] = FPL_ltp_lla_to_enu(p.geodetic[i]);
        for (std::size_t i = 0; i < p.local.size(); ++i)
            geodetic[i] = FPL_ltp_enu_to_lla(p.local[i]);
        benchmark::ClobberMemory();
    }
    // Each point counts twice, once each way: two million conversions a pass.
    state.SetItemsProcessed(state.iterations() * 2 * kPoints);
}
BENCHMARK(BM_ForwardAndReverse)->Unit(benchmark::kMillisecond);

#ifdef PELVAN_HAVE_GEOGRAPHICLIB

void BM_GeographicLib_Forward(benchmark::State& state)
{
    const SPoints& p = Points();
    // Built once outside the loop, so the time holds conversions only, as in our benchmarks, where
    // the origin is also set beforehand.
    const GeographicLib::LocalCartesian reference(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude);
    std::vector<ENUPoint> out(p.geodetic.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.geodetic.size(); ++i)
            reference.Forward(p.geodetic[i].latitude, p.geodetic[i].longitude, p.geodetic[i].altitude, out[i].east,
                              out[i].north, out[i].up);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GeographicLib_Forward)->Unit(benchmark::kMillisecond);

void BM_GeographicLib_Reverse(benchmark::State& state)
{
    const SPoints& p = Points();
    const GeographicLib::LocalCartesian reference(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude);
    std::vector<LLAPoint> out(p.local.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.local.size(); ++i)
            reference.Reverse(p.local[i].east, p.local[i].north, p.local[i].up, out[i].latitude, out[i].longitude,
                              out[i].altitude);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GeographicLib_Reverse)->Unit(benchmark::kMillisecond);

// Keeps the same two loops, in the same order and over the same inputs, as BM_ForwardAndReverse; a
// change to one must be made in the other or their ratio loses its meaning.
void BM_GeographicLib_ForwardAndReverse(benchmark::State& state)
{
    const SPoints& p = Points();
    const GeographicLib::LocalCartesian reference(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude);
    std::vector<ENUPoint> local(p.geodetic.size());
    std::vector<LLAPoint> geodetic(p.local.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.geodetic.size(); ++i)
            reference.Forward(p.geodetic[i].latitude, p.geodetic[i].longitude, p.geodetic[i].altitude, local[i].east,
                              local[i].north, local[i].up);
        for (std::size_t i = 0; i < p.local.size(); ++i)
            reference.Reverse(p.local[i].east, p.local[i].north, p.local[i].up, geodetic[i].latitude,
                              geodetic[i].longitude, geodetic[i].altitude);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPoints);
}
BENCHMARK(BM_GeographicLib_ForwardAndReverse)->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char** argv)
{
    // Each pair names our benchmark first and GeographicLib's second. The names are plain strings
    // that repeat the function names above, so renaming a benchmark means changing it here too;
    // the compiler will not notice a mismatch.
    return pelvanbench::RunWithRatios(argc, argv,
                                      {{"BM_ForwardAndReverse", "BM_GeographicLib_ForwardAndReverse"},
                                       {"BM_Forward", "BM_GeographicLib_Forward"},
                                       {"BM_Reverse", "BM_GeographicLib_Reverse"}});
}
