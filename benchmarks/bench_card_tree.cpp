// The card's field data at size: the directory tree of 50 clients with 20
// farms of 20 fields each, the deletion of a client of 10,000 files through
// the deletion form, and the copy of such a client into the internal
// backup. The deletion and the copy run on the forms' worker thread while
// the GUI thread waits in its event loop: the longest time the GUI thread's
// timers waited meanwhile is reported as max_gui_gap_ms (limit 100 ms).

#include "QtBenchmarkMain.h"

#include "core/Field/Field.h"
#include "core/Forms/CardDirectoryTree.h"
#include "core/Forms/DeleteDataCardDialog.h"
#include "core/Forms/FormWorker.h"
#include "core/GUI/GuiServices.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// 10,000 files: 10 farms x 10 fields x 10 events x 10 files.
void MakeBigClient(const QString& clientPath)
{
    for (int farm = 0; farm < 10; ++farm) {
        for (int field = 0; field < 10; ++field) {
            for (int event = 0; event < 10; ++event) {
                const QString folder = QString("%1/Farm%2/Field%3/Event%4").arg(clientPath).arg(farm).arg(field).arg(event);
                QDir().mkpath(folder);
                for (int file = 0; file < 10; ++file)
                    Touch((folder + QString("/f%1.dat").arg(file)).toStdString());
            }
        }
    }
}

// The longest time the GUI thread went without running its timers while
// it lived: a timer asks every millisecond and notes the gaps.
class GapWatch
{
public:
    GapWatch()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_maxGap = std::max(m_maxGap, now - m_last);
            m_last = now;
        });
        m_timer.start(1);
    }
    qint64 MaxGap() const { return std::max(m_maxGap, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGap = 0;
};

void BM_TreeOf50Clients(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString data = dir.path() + "/Data";
    for (int c = 0; c < 50; ++c)
        for (int f = 0; f < 20; ++f)
            for (int k = 0; k < 20; ++k)
                QDir().mkpath(QString("%1/Client%2/Farm%3/Field%4").arg(data).arg(c).arg(f).arg(k));
    int fields = 0;
    for (auto _ : state) {
        CCardDirectoryTree tree{QDir(data)};
        fields = tree.GetFieldCount(49, 19);
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields_of_last_farm"] = fields;
}
BENCHMARK(BM_TreeOf50Clients)->Unit(benchmark::kMillisecond);

void BM_DeleteClientOf10000Files(benchmark::State& state)
{
    QTemporaryDir dir;
    Platform::SetRoot(dir.path().toStdString());
    SGuiServices services;
    services.requestAdminPassword = [](const QString&) { return true; };
    GuiServices::Install(services);
    qint64 maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MakeBigClient(CField::DataRoot() + "/Big");
        DeleteDataCardDlg form;
        state.ResumeTiming();
        GapWatch watch;
        form.DeleteButton(DeleteDataCardDlg::eClient)->click();
        maxGap = std::max(maxGap, watch.MaxGap());
    }
    state.counters["max_gui_gap_ms"] = static_cast<double>(maxGap);
    GuiServices::Uninstall();
    Platform::SetRoot(std::string());
}
BENCHMARK(BM_DeleteClientOf10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyClientOf10000FilesToBackup(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString client = dir.path() + "/card/Data/Big";
    MakeBigClient(client);
    qint64 maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(dir.path() + "/backup").removeRecursively();
        state.ResumeTiming();
        GapWatch watch;
        const int ok = FormWorker::Run([&dir, &client] {
            return CopyDirectoryContents(QDir(client), QDir(dir.path() + "/backup/Data/Big")) ? 1 : 0;
        });
        maxGap = std::max(maxGap, watch.MaxGap());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["max_gui_gap_ms"] = static_cast<double>(maxGap);
}
BENCHMARK(BM_CopyClientOf10000FilesToBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
