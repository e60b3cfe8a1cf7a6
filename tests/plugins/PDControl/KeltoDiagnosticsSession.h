#ifndef TESTS_PLUGINS_PDCONTROL_KELTODIAGNOSTICSSESSION_H
#define TESTS_PLUGINS_PDCONTROL_KELTODIAGNOSTICSSESSION_H

// The product-control plugin on the CAN test hub with the working-set
// master persona (and, when a test wants one, a tractor ECU that tells its
// software identification), for the forms the plugin's diagnostics action
// opens. The plugin and its manager run on the fake CAN clock, which the
// test's steps move on.

#include "GuiHarness.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "CanPersonas.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

class KeltoDiagnosticsSession : public KeltoTree
{
protected:
    static std::int64_t CanMs() { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); }

    KeltoDiagnosticsSession() : persona(hub, 1), plugin(&KeltoDiagnosticsSession::CanMs) {}
    void SetUp() override
    {
        GuiHarness::Init();
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&manager);
        PluginServices::SetProductControllerFinder(
            [this](int type) -> CPDController* { return type == 6 && plugin.HasManager() ? &plugin.Kelto() : nullptr; });
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        plugin.stop();
        PluginServices::SetProductControllerFinder(nullptr);
        CKelto::SetCanManager(nullptr);
        tecu.reset();
        KeltoTree::TearDown();
    }
    // The current working set of a master of the model with one master
    // module of the rows; its channels are added by the test.
    ConfigItem* AddSet(int model, int rows = 8)
    {
        model_ = model;
        rows_ = rows;
        set = addCurrentWorkingSet(0x012345, model);
        master = addModule(set, 0, 1);
        master->setInt("row_count", rows);
        return set;
    }
    // A tractor ECU on the master's bus whose software identification is
    // the text (before the plugin starts, so the manager finds it).
    void AddTractorEcu(const std::string& identification)
    {
        tecu = std::make_unique<CCanIdentifyingNode>(hub, 1, CanTestName(77, 300, 134), CKelto::kTecuAddress,
                                                     identification);
        tecu->Claim();
    }
    // The persona answers as the stored master; the plugin starts and the
    // manager runs.
    void Begin()
    {
        persona.SetModel(model_, 0);
        persona.SetModuleCount(1);
        persona.SetModule(1, 0, 0x012345, rows_);
        persona.Claim();
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
        ASSERT_TRUE(Wait([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
        persona.ClearRecords();
    }
    // One program step; the master sends what its report intervals ask.
    void Step()
    {
        KeltoStep(manager, hub, plugin.Kelto());
        persona.Tick();
    }
    // Steps the bus and the GUI until done (real time, scaled).
    bool Wait(const std::function<bool()>& done, int limitMs = 10000)
    {
        return GuiHarness::ProcessUntil(
            [&] {
                Step();
                return done();
            },
            ScaledTimeoutMs(limitMs));
    }
    // The master's value changes and it reports it; the manager takes it in
    // (and the master answers with it when asked again).
    void Report(int element, int sub, int ddi, std::uint32_t value)
    {
        persona.SetValue(element, sub, ddi, value);
        persona.SendValue(element, sub, ddi, value);
        for (int i = 0; i < 5; ++i)
            Step();
    }
    // The plugin's diagnostics action; inForm gets the open form, which is
    // closed with OK afterwards when still open.
    void RunDiagnostics(const std::function<void(KeltoDiagnosticsDialog*)>& inForm)
    {
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                seen = true;
                auto* form = qobject_cast<KeltoDiagnosticsDialog*>(widget);
                ASSERT_NE(form, nullptr);
                inForm(form);
                if (form->isVisible())
                    GuiHarness::Click(form->findChild<QPushButton*>("okButton"));
            },
            "KeltoDiagnosticsDialog");
        plugin.runDiagnostics(0);
        EXPECT_TRUE(seen);
    }

    SFakeCanClock fakeClock;
    SKeltoMetricUnits units;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    std::unique_ptr<CCanIdentifyingNode> tecu;
    CKeltoPlugin plugin;
    ConfigItem* set = nullptr;
    ConfigItem* master = nullptr;
    int model_ = 8;
    int rows_ = 8;
};

#endif
