// Opening and closing a field whose event history holds 1000 visits, and
// reading a data dictionary of 10,000 entries (half of them repeated).

#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

bool AlwaysReady()
{
    return true;
}

const std::string& Root()
{
    static std::string root = [] {
        char pattern[] = "/tmp/bench-field-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir ? dir : "/tmp");
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        InitDbfFieldDefinitions();
        return std::string(dir ? dir : "/tmp");
    }();
    return root;
}

void MakeHistory(int visits)
{
    const QString folder = CField::DataRoot() + "/C/F/North";
    QDir().mkpath(folder + "/Spring");
    QFile::remove(folder + "/EventHistory.dbf");
    CEventHistoryDbfFile table;
    table.Open(folder + "/EventHistory.dbf", CDbfFile::eRead | CDbfFile::eWrite);
    const QDateTime open(QDate(2026, 4, 1), QTime(8, 0, 0));
    for (int i = 0; i < visits; ++i) {
        table.ClearRecordBuffer();
        table.SetString(CEventHistoryDbfFile::eVersion, "5.20");
        table.SetString(CEventHistoryDbfFile::eEvent, i % 2 ? "Spring" : QString("Event%1").arg(i % 50));
        table.SetDate(CEventHistoryDbfFile::eDateOpen, open.addSecs(i * 3600));
        table.SetTime(CEventHistoryDbfFile::eTimeOpen, open.addSecs(i * 3600), 1, 0);
        table.SetDate(CEventHistoryDbfFile::eDateClose, open.addSecs(i * 3600 + 1800));
        table.SetTime(CEventHistoryDbfFile::eTimeClose, open.addSecs(i * 3600 + 1800), 1, 0);
        for (int c : {CEventHistoryDbfFile::eCoverArea, CEventHistoryDbfFile::eCoverTime, CEventHistoryDbfFile::eDuration})
            table.SetDouble(c, 12.5);
        table.AppendRecord(true);
    }
    table.Close();
}

void BM_OpenFieldWith1000Visits(benchmark::State& state)
{
    Root();
    for (auto _ : state) {
        state.PauseTiming();
        MakeHistory(1000);
        state.ResumeTiming();
        CField field;
        field.Open("C", "F", "North", "Spring");
        field.Close();
    }
}
BENCHMARK(BM_OpenFieldWith1000Visits)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadDictionaryOf10000Entries(benchmark::State& state)
{
    const QString folder = QString::fromStdString(Root()) + "/dictionary";
    QDir().mkpath(folder);
    QFile file(folder + "/lists.txt");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[Operator]\n");
    for (int i = 0; i < 10000; ++i)
        file.write(QString("Operator %1\n").arg(i % 5000).toLatin1());
    file.close();
    for (auto _ : state) {
        CDataDictionary dictionary;
        dictionary.ReadFolder("*.txt", folder);
        benchmark::DoNotOptimize(dictionary.GetSection(4).size());
    }
}
BENCHMARK(BM_ReadDictionaryOf10000Entries)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
