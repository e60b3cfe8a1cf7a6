// The steering profile forms.
//
// BM_ProfileFolderListing: the model selection form on a card folder of
// 1000 profiles (each a few hundred bytes, its "vms" line among them):
// from FillFileList to the list filled, the first file highlighted and its
// model shown. The budget is 200 ms.
//
// BM_EditVehicleOpening: the edit vehicle form against a real steering
// manager (on its own thread, with its real periods) and the scripted
// controller, which already holds the model table: from the form's
// construction and SetControllerType to its model list filled (the
// request and the table through the dispatcher: one round trip). p50_ms and
// max_ms over the openings.

#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/PortThread.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"
#include "SteeringBenchSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using SteeringBench::RunUntil;

void BM_ProfileFolderListing(benchmark::State& state)
{
    TempRoot root;
    const std::string folder = root.path("/card/Vehicle DataBase/");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 1000; ++i) {
        std::string text;
        for (int line = 0; line < 12; ++line)
            text += "p" + std::to_string(line) + ": " + std::to_string(line * 0.25 + i) + "\n";
        text += "vms: \"Model " + std::to_string(i) + "\"\n";
        char name[32];
        std::snprintf(name, sizeof name, "profile_%04d.vdb", i);
        TempRoot::WriteFile(folder + name, text);
    }
    std::vector<double> ms;
    for (auto _ : state) {
        CSelectVehicleModelDialog form;
        form.SetDirectory(QString::fromStdString(folder));
        form.SetFilter("*.vdb");
        QElapsedTimer timer;
        timer.start();
        form.FillFileList();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (form.GetFileList()->count() != 1000 || form.GetModelLabel()->text() != "Model 0") {
            state.SkipWithError("the listing is not what was written");
            return;
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_ProfileFolderListing)->Unit(benchmark::kMillisecond)->Iterations(20);

struct SController
{
    SController()
    {
        SteeringTest::ScriptFullController(controller);
        controller.vehicleModels = {"Zeta 7", "Alpha", "Mid 2", "Front Steer 4", "Articulated 9"};
        manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
        manager->CSubscriberThread::Start(QThread::NormalPriority);
        ready = RunUntil([this] { return manager->IsReady(); }, 30000);
    }
    ~SController()
    {
        manager->CSubscriberThread::Stop(5000);
        manager.reset();
    }
    TempRoot root;
    CPreferences preferences;
    CPortThread port{0};
    SteeringTest::CScriptedSteeringController controller;
    std::unique_ptr<SteeringTest::CLoopbackManager> manager;
    bool ready = false;
};

void BM_EditVehicleOpening(benchmark::State& state)
{
    SController c;
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    {
        // The first request fetches the table from the controller.
        CEditVehicleDialog first;
        first.SetControllerType(1);
        if (!RunUntil([&] { return first.GetModelTable().size() == 5; }, 10000)) {
            state.SkipWithError("no model table");
            return;
        }
    }
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CEditVehicleDialog form;
        form.SetControllerType(1);
        auto* list = form.findChild<QComboBox*>("comboBoxVehicleList");
        if (!RunUntil([&] { return list->count() == 5; }, 5000)) {
            state.SkipWithError("the model list stayed empty");
            return;
        }
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_EditVehicleOpening)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
