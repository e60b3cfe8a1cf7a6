// One administration password check as the display runs it: PBKDF2-HMAC-SHA256
// over the typed text with the stored salt and the stored iteration count
// (PasswordHash::kIterations), against a matching and a wrong password. The
// check runs on the GUI thread when the operator presses OK, so one check
// must stay well below what a driver notices as a stall on the board.
#include "utilities/PasswordHash.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <string>

namespace {

const std::string& Stored()
{
    static const std::string stored =
        PasswordHash::HashWithSalt(QStringLiteral("field day"), QByteArray(PasswordHash::kSaltBytes, '\x5a'),
                                   PasswordHash::kIterations);
    return stored;
}

void BM_CheckRightPassword(benchmark::State& state)
{
    const std::string& stored = Stored();
    const QString typed = QStringLiteral("field day");
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::Check(stored, typed));
    state.counters["iterations"] = PasswordHash::kIterations;
}
BENCHMARK(BM_CheckRightPassword)->Unit(benchmark::kMillisecond);

void BM_CheckWrongPassword(benchmark::State& state)
{
    const std::string& stored = Stored();
    const QString typed = QStringLiteral("field dax");
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::Check(stored, typed));
    state.counters["iterations"] = PasswordHash::kIterations;
}
BENCHMARK(BM_CheckWrongPassword)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
