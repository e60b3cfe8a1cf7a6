#ifndef TESTS_PLUGINS_PDCONTROL_KELTODIAGNOSTICSSESSION_H
#define TESTS_PLUGINS_PDCONTROL_KELTODIAGNOSTICSSESSION_H

// The product-control plugin on the CAN test hub with the working-set
// master persona (and, when a test wants one, a tractor ECU that tells its
// software identification), for the forms the plugin's diagnostics action
// opens. The plugin and its manager run on the fake CAN clock, which the
// test's steps move on.

#include "GuiHarness.h"
#include "KeltoCalibrationSession.h"

#include "CanPersonas.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

// The calibration session's plugin, persona and steps, with a tractor ECU
// and the diagnostics action.
class KeltoDiagnosticsSession : public keltocalibration::CalibrationSession
{
protected:
    void TearDown() override
    {
        CalibrationSession::TearDown();
        tecu.reset();
    }
    // The current working set of a master of the model with one master
    // module of the rows; its channels are added by the test.
    ConfigItem* AddSet(int model, int rows = 8)
    {
        rows_ = rows;
        CalibrationSession::AddSet(model);
        master = set->getItem("modules", false)->getChild(0);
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
    // The master's value changes and it reports it; the manager takes it in
    // (and the master answers with it when asked again).
    void Report(int element, int sub, int ddi, std::uint32_t value)
    {
        persona.SetValue(element, sub, ddi, value);
        CalibrationSession::Report(element, sub, ddi, value);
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

    std::unique_ptr<CCanIdentifyingNode> tecu;
    ConfigItem* master = nullptr;
};

#endif
