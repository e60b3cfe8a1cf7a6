// Side-by-side figures: the console report as usual, then one line per pair
// of benchmarks that ran, "ratio <ours>/<reference>: <x>" (CPU time per
// iteration, below 1 means ours is faster). Pairs whose members did not both
// run (a filter, a reference library missing) are left out.
//
//   int main(int argc, char** argv)
//   {
//       return pelvanbench::RunWithRatios(argc, argv, {{"BM_Ours", "BM_Theirs"}});
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace pelvanbench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : benchmark::ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, double>& Times() const { return m_cpuTime; }

private:
    std::map<std::string, double> m_cpuTime;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::map<std::string, double>& times = reporter.Times();
    for (const auto& pair : pairs) {
        const auto ours = times.find(pair.first);
        const auto theirs = times.find(pair.second);
        if (ours == times.end() || theirs == times.end() || theirs->second <= 0.0)
            continue;
        std::printf("ratio %s/%s: %.2f\n", pair.first.c_str(), pair.second.c_str(), ours->second / theirs->second);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace pelvanbench
