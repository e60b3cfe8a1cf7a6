// The ground speed calibration against a sensor of a known constant: scripted
// drives at 5, 10 and 20 km/h with a fix every 100 ms and the master's pulse
// count every 500 ms (so the count the run ends on is up to 500 ms old), and
// the last fix overshooting the distance. Reports the constant found against
// the true one as a per-cent error (counter "error_pct"), and times a run.
#include "QtBenchmarkMain.h"

#include "core/Guidance/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/KeltoEvents.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kTrueConstant = 3000; // pulses per 100 m
constexpr int kFixPeriodMs = 100;
constexpr int kCountPeriodMs = 500;

// One drive; the constant the form found.
int Drive(double speedKmh)
{
    qint64 now = 0;
    CGroundSpeedCalibrationDialog form;
    form.SetClock([&now] { return now; });
    const double metresPerFix = speedKmh / 3.6 * kFixPeriodMs / 1000.0;
    SGPSData fix;
    fix.m_Speed = speedKmh;
    fix.m_QualityLevel = 3;
    fix.m_Position.SetENU(0.0, 0.0, 0.0);
    form.OnPosition(fix);
    form.StartCalibration();
    double east = 0.0;
    for (int step = 1; form.IsCalibrating() && step < 100000; ++step) {
        now += kFixPeriodMs;
        if (now % kCountPeriodMs == 0) {
            const int pulses = static_cast<int>(kTrueConstant * east / 100.0);
            CPulseValuesEvent count(10000, pulses);
            form.HandleEvent(&count);
        }
        east += metresPerFix;
        fix.m_Position.SetENU(east, 0.0, 0.0);
        form.OnPosition(fix);
    }
    return form.NewConstant();
}

void BM_GroundSpeedCalibration(benchmark::State& state)
{
    const double speed = static_cast<double>(state.range(0));
    int found = 0;
    for (auto _ : state) {
        found = Drive(speed);
        benchmark::DoNotOptimize(found);
    }
    state.counters["constant"] = found;
    state.counters["error_pct"] = 100.0 * (found - kTrueConstant) / kTrueConstant;
}
BENCHMARK(BM_GroundSpeedCalibration)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void SetUp()
{
    FPL_ltp_set_origin({-33.5, 147.2, 200.0});
}

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &SetUp);
}
