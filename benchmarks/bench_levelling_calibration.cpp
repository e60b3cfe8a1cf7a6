// The levelling calibration on the blade plant, ticked once per 5 Hz
// sample with simulated time (no waiting): the valve module keeps its
// commands without a CAN device.
//
// BM_Calibration/<phase>: one whole calibration per iteration; the
// counters give, for each phase, the wall time it took (phase_ms) and the
// simulated time it stands for (simulated_s). BM_CalibrationTick: the cost
// of one tick (the sample into the GPS state and the tree's update):
// p50_us, p99_us and max_us over a whole run. The budget is 100 us a tick.

#include "BladePlant.h"

#include "TempRoot.h"

#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/GDCalibration.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/ValveModule.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct SRun {
    CGDGpsState gps;
    CValveModule valve{nullptr};
    SBladePlant plant;
    double time = 100.0;

    SRun() { plant.lag = 0.2; }
    void Sample(CGDCalibration& cal)
    {
        time += 0.2;
        SGPSData fix;
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({0.0, 0.0, plant.Measured()}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = 2;
        fix.m_NumSatellites = 12;
        fix.m_VDOP = 1.0f;
        gps.AddSample(fix);
        cal.update();
        plant.Move(valve.getLastCommand(0, false), 0.2);
    }
};

const char* const kPhases[] = {"Find Limits", "Sensor Test", "Valve Table", "AutoTune"};

int PhaseOf(const std::string& path)
{
    for (int i = 3; i >= 0; --i)
        if (path.rfind(kPhases[i], 0) == 0)
            return i;
    return -1;
}

void BM_Calibration(benchmark::State& state)
{
    FPL_ltp_set_origin({-33.9, 151.2, 40.0});
    double wall[4] = {0, 0, 0, 0};
    double simulated[4] = {0, 0, 0, 0};
    bool complete = true;
    for (auto _ : state) {
        SRun run;
        CGDCalibration cal(&run.gps, &run.valve, 0, "");
        cal.reset();
        cal.initialize();
        int ticks = 0;
        while (cal.isRunning() && ticks < 40 * 60 * 5 * 2) {
            const int phase = PhaseOf(cal.getName());
            const Clock::time_point start = Clock::now();
            run.Sample(cal);
            if (phase >= 0) {
                wall[phase] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                simulated[phase] += 0.2;
            }
            ++ticks;
        }
        complete = complete && cal.isComplete();
    }
    FPL_ltp_clear_origin();
    if (!complete)
        state.SkipWithError("the calibration did not complete");
    const double n = static_cast<double>(state.iterations());
    static const char* const kKeys[] = {"limits", "sensor", "table", "autotune"};
    for (int i = 0; i < 4; ++i) {
        state.counters[std::string(kKeys[i]) + "_ms"] = wall[i] / n;
        state.counters[std::string(kKeys[i]) + "_simulated_s"] = simulated[i] / n;
    }
}
BENCHMARK(BM_Calibration)->Unit(benchmark::kMillisecond);

void BM_CalibrationTick(benchmark::State& state)
{
    FPL_ltp_set_origin({-33.9, 151.2, 40.0});
    std::vector<double> costs;
    costs.reserve(40 * 60 * 5 * 2);
    for (auto _ : state) {
        SRun run;
        CGDCalibration cal(&run.gps, &run.valve, 0, "");
        cal.reset();
        cal.initialize();
        while (cal.isRunning() && costs.size() < costs.capacity()) {
            const Clock::time_point start = Clock::now();
            run.Sample(cal);
            costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    FPL_ltp_clear_origin();
    if (costs.empty())
        return;
    std::sort(costs.begin(), costs.end());
    state.counters["ticks"] = static_cast<double>(costs.size());
    state.counters["p50_us"] = costs[costs.size() / 2];
    state.counters["p99_us"] = costs[costs.size() * 99 / 100];
    state.counters["max_us"] = costs.back();
}
BENCHMARK(BM_CalibrationTick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The calibration logs its lines (to a file in a temporary root).
    static std::unique_ptr<LoggedTempRoot> root;
    return RunQtBenchmarks(argc, argv, [] { root = std::make_unique<LoggedTempRoot>(5); });
}
