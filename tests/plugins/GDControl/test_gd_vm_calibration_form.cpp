// The valve forms against the levelling controller and a valve persona on
// the CAN hub: the valve setup offers what the detected module offers, and
// the calibration form runs a whole AutoCal on the blade plant from its
// timer's ticks, keeps the results, stores the gains and the default table,
// and the plugin's calibration entry gives the settings back to the blade.

#include "../Steerline/CalibrationFormDriving.h"
#include "LevellingBench.h"

#include "GuiHarness.h"
#include "SavedGroups.h"

#include "core/DisplayStyle.h"
#include "core/GUI/LineEditX.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDCalibration.h"
#include "plugins/GDControl/GDSetupForms.h"
#include "plugins/GDControl/GDVMCalibrationDialog.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDControl/ValveCompensator.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace GuiHarness;
using SteeringTest::TypeInto;

namespace {

// The form's edit fields have no short object names: findChild() is given these texts, so they
// must match the form's to the letter, including the small "l" in "lower".
constexpr const char* kRaiseTitle = "Enter Gain Raise 25-150";
constexpr const char* kLowerTitle = "Enter Gain lower 25-150";
constexpr const char* kDeadBandTitle = "Enter DeadBand";

// Joins the plant bench to real forms. The tests run without real time passing: Sample() hands the
// controller a position, steps the bus and calls the form's tick by hand, so a long calibration
// depends on the number of samples and not on the wall clock.
class GDValveFormsTest : public LevellingPlantBench
{
protected:
    void SetUp() override
    {
        Init();
        LevellingPlantBench::SetUp();
    }
    void TearDown() override
    {
        // CloseModals() sits inside the check, so a dialog left open is closed and also fails the
        // test that left it, before the bench under it is taken down.
        EXPECT_EQ(0, CloseModals());
        LevellingPlantBench::TearDown();
    }
    template <class T> T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function must return one. A wrong name therefore gives a failure with the name in it and
        // then a null pointer to the caller.
        EXPECT_NE(nullptr, child) << name;
        return child;
    }
    // One sample period: the fix, the controller's cycles and the form's
    // ticks between them, the plant moved by the newest command.
    void Sample(CGDVMCalibrationDialog& form)
    {
        // The same 0.2 s stamps the position and moves the plant below. If the two differed, the
        // speeds worked out from the positions would not match the plant's own.
        time += 0.2;
        controller->NewPosition(Fix(0.0, 0.0, plant.Measured(), time));
        // The controller's cycles and the form's ticks advance by the same kTickMs, the controller
        // first, so a tick reads the state that its own slice of time has produced.
        for (int t = 0; t < kSampleMs; t += CGDVMCalibrationDialog::kTickMs) {
            Step(CGDVMCalibrationDialog::kTickMs);
            form.onTimerTick();
        }
        // Moved last: the position sent at the top of the next sample then shows what this
        // sample's commands did.
        MovePlant(0.2);
    }

};

TEST_F(GDValveFormsTest, TheValveSetupOffersTheDetectedModulesInterfacesAndOnlyCatMtInverts)
{
    struct Case {
        const char* name;
        int typeCode; // -3: a CAT MT node
        int expectedType;
    };
    // The type code picks how the bus is set up: zero or more adds a valve persona, -3 a CAT MT
    // node. The "none" case's -2 meets neither condition, so nothing is added and detection must
    // end with type 0.
    const Case cases[] = {{"RX655", CValvePersona::kRX655, 1},
                          {"RX650", CValvePersona::kRX650, 2},
                          {"RX660", CValvePersona::kRX660, 3},
                          {"none", -2, 0},
                          {"CAT MT", -3, 4}};
    ClaimBoth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Modules and controller go before each case, so that detection starts afresh and cannot
        // find the module of the case before. It also brings the address below back to 0x80 + 0
        // each time.
        personas.clear();
        controller.reset();
        // Declared outside the branch so that the node stays on the bus through detection and the
        // form checks, and leaves it when the case ends.
        std::unique_ptr<CCanGenericNode> catMt;
        if (c.typeCode >= 0) {
            CValvePersona::Settings settings;
            settings.typeCode = c.typeCode;
            AddModule(settings, static_cast<std::uint8_t>(0x80 + personas.size()));
        } else if (c.typeCode == -3) {
            catMt = std::make_unique<CCanGenericNode>(*hub, 0, CanTestName(99, 120, 134), 240);
            catMt->Claim();
        }
        // Known values to compare with after OK. The inversion is set to 1 because four of the
        // five cases hide its box, and a hidden box must not reset the stored setting.
        node->setInt("InterfaceType", 0);
        node->setInt("ValveInverted", 1);
        ASSERT_TRUE(DetectPrimary());
        ASSERT_EQ(c.expectedType, controller->GetValveModuleType());
        CGDValveSetup form;
        form.SetConfig(node.get(), controller.get());
        // isVisible() is true only when the parents are shown too. Without this call the CAT MT
        // case would fail and the others would pass without proving anything.
        ShowFrameless(&form);
        auto* types = Child<QComboBox>(form, "ValveInterfaceType");
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        EXPECT_EQ(controller->GetInterfaceTypeNames(), shown);
        if (c.expectedType == 0) {
            EXPECT_EQ(QStringList{"N/A"}, shown);
        }
        const bool inverts = c.expectedType == 4;
        EXPECT_EQ(inverts, Child<QComboBox>(form, "ValveInverted")->isVisible());
        EXPECT_EQ(inverts, Child<QLabel>(form, "ValveInvertedLabel")->isVisible());
        Click(Child<QPushButton>(form, "okButton"));
        // The default of -1 makes a missing key fail, where a default equal to the expected value
        // would hide it.
        EXPECT_EQ(1, node->getInt("ValveInverted", -1));
        EXPECT_EQ(0, node->getInt("InterfaceType", -1));
    }
}

TEST_F(GDValveFormsTest, TheAutoCalProgressIsWrittenAsTheFormsOtherPercentages)
{
    // "Range 25-150 %" and "Set throttle to 100 %": the progress beside its
    // bar with the same space before the sign, from start to end, as the
    // display's style writes every bar's.
    CDisplayStyle style;
    CGDVMCalibrationDialog form;
    auto* progress = Child<QProgressBar>(form, "progressBarCal");
    ASSERT_NE(nullptr, progress);
    // setStyle() does not take ownership, so the style is declared before the form and outlives
    // the bar that uses it.
    progress->setStyle(&style);
    // Qt polishes a widget when it is first shown, and this form never is, so the polish is asked
    // for here. With Qt's own default format the text would read "42%", without the space.
    progress->ensurePolished();
    for (const int percent : {0, 42, 100}) {
        SCOPED_TRACE(percent);
        progress->setValue(percent);
        EXPECT_EQ(QString::number(percent) + " %", progress->text());
    }
}

TEST_F(GDValveFormsTest, TheGainFieldsShowFiftyTimesTheGainHeldToTheirRange)
{
    ASSERT_TRUE(Ready());
    struct Case {
        double stored;
        const char* shown;
        const char* typed; // null: none
        double written;
    };
    // Shown is stored times 50, held to 25-150, and OK divides by 50 again. 1.0 shows 50, and 100
    // typed over it stores 2.0. 4.0 would be 200, so it shows 150 and stores 3.0; 0.2 would be 10,
    // so it shows 25 and stores 0.5. The stored value thus changes on OK even when nobody typed.
    const Case cases[] = {{1.0, "50.00", nullptr, 1.0}, {1.0, "50.00", "100", 2.0},
                          {4.0, "150.00", nullptr, 3.0}, {0.2, "25.00", nullptr, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        node->setDouble("PGainRaise", c.stored);
        node->setDouble("PGainLower", 1.0);
        // Above the limit on purpose: the field must show 0.05, and OK must write that held value
        // back over the 0.08.
        node->setDouble("DeadBand", 0.08);
        CGDVMCalibrationDialog form;
        ASSERT_TRUE(form.setGDController(controller.get(), node.get()));
        ShowFrameless(&form);
        // The dead band is held to 5 cm.
        EXPECT_NEAR(0.05, Child<CLineEditX>(form, kDeadBandTitle)->GetDouble(), 1e-9);
        auto* raise = Child<CLineEditX>(form, kRaiseTitle);
        // Only the start is compared, so the field may show more text after the number.
        EXPECT_TRUE(raise->text().startsWith(QString::fromLatin1(c.shown))) << raise->text().toStdString();
        if (c.typed) {
            ASSERT_TRUE(TypeInto(raise, QString::fromLatin1(c.typed)));
        }
        Click(Child<QPushButton>(form, "doneButton"));
        EXPECT_NEAR(c.written, node->getDouble("PGainRaise", 0.0), 1e-6);
        EXPECT_NEAR(1.0, node->getDouble("PGainLower", 0.0), 1e-6);
        EXPECT_NEAR(0.05, node->getDouble("DeadBand", 0.0), 1e-6);
        // OK ended the controller's calibration mode.
        EXPECT_EQ(nullptr, controller->GetCalibration());
    }
    // Counted after the loop, so it covers the forms of all four cases.
    EXPECT_EQ(0, boxes->Count(CGDVMCalibrationDialog::kBoxNoValveModule));
}

TEST_F(GDValveFormsTest, AWholeAutoCalRunsFromTheTicksAndCancelKeepsItsResults)
{
    plant.lag = 0.2;
    ASSERT_TRUE(Ready());
    node->setDouble("PGainRaise", 1.0);
    CGDVMCalibrationDialog form;
    EXPECT_EQ("CGDVMCalibrationDialog", form.objectName());
    ASSERT_TRUE(form.setGDController(controller.get(), node.get()));
    ShowFrameless(&form);
    EXPECT_EQ("Gradeon Calibration", form.GetTitleLabel()->text());
    EXPECT_TRUE(form.GetTimer().isActive());
    EXPECT_EQ(CGDVMCalibrationDialog::kTickMs, form.GetTimer().interval());
    auto* startStop = Child<QPushButton>(form, "StartStopCal");
    auto* status = Child<QLabel>(form, "status");
    auto* progress = Child<QProgressBar>(form, "progressBarCal");
    auto* defaults = Child<QPushButton>(form, "setDefaultValveTableButton");
    EXPECT_EQ("Start", startStop->text());
    // A tick by hand before the status is read, so the check does not wait for the Qt timer to
    // fire.
    form.onTimerTick();
    EXPECT_EQ("Set throttle to 100 % and press Start", status->text());

    // Start releases "Default"; Stop shows "Restart", which starts again.
    Click(defaults);
    EXPECT_TRUE(defaults->isChecked());
    Click(startStop);
    EXPECT_FALSE(defaults->isChecked());
    EXPECT_EQ("Stop", startStop->text());
    EXPECT_TRUE(form.IsRunning());
    for (int i = 0; i < 3; ++i)
        Sample(form);
    // Two checks for two faults: the first that the label passes on the controller's text, the
    // second that the sequence has really reached its first move after 0.6 s of samples.
    EXPECT_EQ(controller->GetCalibrationStatus(), status->text());
    EXPECT_EQ("Find Limits - Lower - Move 5s", status->text());
    Click(startStop);
    EXPECT_EQ("Restart", startStop->text());
    // The form's running flag and the controller's calibration are separate states, and Stop has
    // to end both.
    EXPECT_FALSE(form.IsRunning());
    EXPECT_FALSE(controller->IsCalibrating());
    Click(startStop);
    EXPECT_EQ("Stop", startStop->text());

    int samples = 0;
    // The bound is 12000 samples of 0.2 s, or 40 minutes of simulated time. It ends the loop when
    // a calibration never finishes, and the check after the loop then reports it.
    while (form.IsRunning() && samples < 40 * 60 * 5) {
        Sample(form);
        EXPECT_EQ(controller->GetCalibrationProgress(), progress->value());
        ++samples;
    }
    ASSERT_FALSE(form.IsRunning());
    // The form also stops running when a calibration ends early, so completion is asked of the
    // calibration itself, with the last status in the failure message.
    ASSERT_TRUE(controller->GetCalibration()->isComplete()) << status->text().toStdString();
    EXPECT_EQ(100, progress->value());
    EXPECT_EQ("Finished", status->text());
    EXPECT_EQ("Restart", startStop->text());
    // Stored at once, and the fields show them.
    const SGDCalibrationResults r = controller->GetCalibration()->results();
    EXPECT_NEAR(r.raisePGain, node->getDouble("PGainRaise", 0.0), 1e-6);
    EXPECT_NE(0.0, node->getDouble("ValveTableVel00", 0.0));
    // The same scaling and limits as the gain field: a result of 0.8 shows 40, and one of 3.5
    // would be 175 and shows 150. The stored gain is not held this way here, so it is compared
    // unscaled above.
    const double shown = std::min(150.0, std::max(25.0, r.raisePGain * 50.0));
    EXPECT_NEAR(shown, Child<CLineEditX>(form, kRaiseTitle)->GetDouble(), 1e-4); // stored in single precision

    Click(Child<QPushButton>(form, "cancelButton"));
    EXPECT_EQ(QDialog::Rejected, form.result());
    // Cancel rejects the dialog but does not bring back the gain of 1.0 set at the start.
    EXPECT_NEAR(r.raisePGain, node->getDouble("PGainRaise", 0.0), 1e-6);
    EXPECT_EQ(nullptr, controller->GetCalibration());
}

TEST_F(GDValveFormsTest, WithoutAValveModuleTheWarningIsShownOnceAndTheFormStaysUsable)
{
    ClaimBoth();
    ASSERT_TRUE(DetectPrimary());
    ASSERT_EQ(0, controller->GetValveModuleType());
    CGDVMCalibrationDialog form;
    // Binding succeeds even without a module. The warning arrives as a message box of its own,
    // which is why it is waited for and not expected at once.
    ASSERT_TRUE(form.setGDController(controller.get(), node.get()));
    ASSERT_TRUE(boxes->WaitFor(CGDVMCalibrationDialog::kBoxNoValveModule));
    EXPECT_EQ("No Gradeon valve module detected on CAN bus.", boxes->Heading(CGDVMCalibrationDialog::kBoxNoValveModule));
    // Several ticks with the module still absent, any of which could raise the warning again if it
    // were tied to the tick.
    for (int i = 0; i < 5; ++i)
        form.onTimerTick();
    EXPECT_EQ(controller->GetCalibrationStatus(), Child<QLabel>(form, "status")->text());
    EXPECT_FALSE(Child<QLabel>(form, "status")->text().isEmpty());
    form.onDoneClick();
    EXPECT_EQ(QDialog::Accepted, form.result());
    // Lets boxes still on their way arrive before the count, so that a second warning cannot slip
    // past it.
    ProcessEvents(20);
    EXPECT_EQ(1, boxes->Count(CGDVMCalibrationDialog::kBoxNoValveModule));
    // Without a controller the form is not bound at all.
    CGDVMCalibrationDialog unbound;
    // A refused binding must also leave the timer stopped, or the ticks would run on a form with
    // no controller.
    EXPECT_FALSE(unbound.setGDController(nullptr, node.get()));
    EXPECT_FALSE(unbound.GetTimer().isActive());
}

TEST_F(GDValveFormsTest, ThePluginsCalibrationEntryWritesTheDefaultTableAfterTheGainsAndReappliesThem)
{
    std::vector<CGDController*> stepped;
    // The plugin hands its controller to these hooks, and the test steps it from the list in place
    // of a controller thread. Both lambdas hold a reference to the local list, so they must be
    // cleared before the function returns.
    PluginServices::SetLevellingControllerHooks(
        [&stepped](CGDController* c) { stepped.push_back(c); },
        [&stepped](CGDController* c) { stepped.erase(std::remove(stepped.begin(), stepped.end(), c), stepped.end()); });
    ClaimBoth();
    AddModule({});
    ConfigItem primaryNode("Gradeon");
    // The module's CAN name as hexadecimal text, stored as already confirmed, so that detection
    // can end without anyone answering a question.
    primaryNode.setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
    {
        CGradeonPlugin plugin(false);
        plugin.setConfiguration(&primaryNode);
        EXPECT_TRUE(plugin.hasCalibration(0));
        plugin.start();
        ASSERT_EQ(1u, stepped.size());
        // Bounded, so a detection that never ends leads to the type check below and not to a hang.
        for (int i = 0; i < 150 && stepped[0]->IsDetecting(); ++i) {
            Step();
            stepped[0]->Update();
        }
        ASSERT_EQ(2, plugin.GetController()->GetValveModuleType());
        EXPECT_FALSE(primaryNode.hasItem("ValveTableVel00") && primaryNode.getDouble("ValveTableVel00", 0.0) != 0.0);
        ModalWatchdog watchdog;
        // Set up before runCalibration(), which does not return until the form is closed. The
        // class name given at the end selects the dialog, and the static_cast in the lambda relies
        // on it.
        WhenModal(
            [this](QWidget* modal) {
                auto* form = static_cast<CGDVMCalibrationDialog*>(modal);
                auto* lower = form->findChild<CLineEditX*>(kLowerTitle);
                ASSERT_TRUE(lower);
                ASSERT_TRUE(TypeInto(lower, "75"));
                Click(form->findChild<QPushButton*>("setDefaultValveTableButton"));
                Click(form->findChild<QPushButton*>("doneButton"));
            },
            "CGDVMCalibrationDialog");
        plugin.runCalibration(0);
        // 75 typed, divided by 50.
        EXPECT_NEAR(1.5, primaryNode.getDouble("PGainLower", 0.0), 1e-6);
        EXPECT_NE(0.0, primaryNode.getDouble("ValveTableVel00", 0.0));
        EXPECT_EQ(nullptr, plugin.GetController()->GetCalibration());
        EXPECT_EQ(0, boxes->Count(CGDVMCalibrationDialog::kBoxNoValveModule));
        // Engaging checks the applied table: a valid one raises no warning.
        plugin.GetController()->SetEngaged(true, false);
        ProcessEvents(20);
        EXPECT_EQ(0, boxes->Count(CGDController::kBoxNotCalibrated));
        plugin.stop();
    }
    PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
}

TEST_F(GDValveFormsTest, AfterTheCalibrationFormTheModuleIsDrivenByTheSettingsItSaved)
{
    // The plugin's node in the program's tree, its group saved to a file.
    ConfigItem tree("root");
    CSavedGroups saved(tree, root);
    ConfigItem* pluginNode = tree.getItem("plugins.Gradeon II", true);
    pluginNode->setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
    // A table that gives half the default's output for each speed.
    CValveTable defaults;
    defaults.SetDefault();
    // Same speeds, half the output, so the drive shows which table is in use: about 15 % with this
    // one and 30 % with the default.
    CValveTable half;
    for (const auto& point : defaults.Points())
        half.Insert(point.first, point.second / 2.0);
    half.Save(pluginNode);
    pluginNode->setDouble("DeadBand", 0.0);
    pluginNode->setDouble("PGainRaise", 1.0);
    pluginNode->setDouble("PGainLower", 1.0);
    // Zero means no automatic raise on disengaging; the last part of the test changes it.
    pluginNode->setInt("AutoRaiseTimeCount", 0);

    std::vector<CGDController*> stepped;
    PluginServices::SetLevellingControllerHooks(
        [&stepped](CGDController* c) { stepped.push_back(c); },
        [&stepped](CGDController* c) { stepped.erase(std::remove(stepped.begin(), stepped.end(), c), stepped.end()); });
    ClaimBoth();
    CValvePersona* persona = AddModule({});
    {
        CGradeonPlugin plugin(false);
        plugin.setConfiguration(pluginNode);
        plugin.start();
        ASSERT_EQ(1u, stepped.size());
        CGDController* blade = plugin.GetController();
        // Points the bench at the plugin's controller, so that Step() and StepUntil() work with
        // it. It must be set back to null before the plugin stops.
        external = blade;
        ASSERT_TRUE(StepUntil([blade] { return !blade->IsDetecting(); }, 1500));
        ASSERT_EQ(2, blade->GetValveModuleType());
        auto plane = std::make_shared<CPlaneSurface>(true);
        plane->SetPlane(0.0, 0.0, 0.0);
        blade->SetDesignSurface(plane);
        blade->SetFieldOpen(true);

        // The blade held 3 cm below the plane while it drives on: the
        // newest valve command after a sample period (a stopped valve is
        // told once, not every period).
        double east = 0.0;
        // The height sent stays at -0.03 whatever the valve does, so the error does not shrink and
        // the command depends on the settings alone. 0.4 m in 0.2 s is a steady 2 m/s.
        auto sample = [&]() {
            time += 0.2;
            east += 0.4;
            blade->NewPosition(Fix(east, 0.0, -0.03, time));
            for (int t = 0; t < kSampleMs; t += 10)
                Step();
            const std::vector<CValvePersona::Command> all = persona->Commands();
            return all.empty() ? CValvePersona::Command{} : all.back();
        };
        auto engagedCommand = [&]() {
            // Two samples let the command settle and the third is the one kept. The sample after
            // disengaging lets the stop go out, so the next measurement does not begin with an old
            // command.
            blade->SetEngaged(true, false);
            EXPECT_EQ(CGDController::eAutomatic, blade->GetState());
            sample();
            sample();
            const CValvePersona::Command c = sample();
            blade->SetEngaged(false, false);
            sample();
            return c;
        };
        // A null text leaves its field as the form filled it, so a call with three nulls and false
        // is a plain OK. The lambda copies the arguments and runs while runCalibration() is
        // waiting on the form.
        auto calibrate = [&](const char* lowerTyped, const char* raiseTyped, const char* deadBandTyped,
                             bool pressDefault) {
            ModalWatchdog watchdog;
            WhenModal(
                [=](QWidget* modal) {
                    auto* form = static_cast<CGDVMCalibrationDialog*>(modal);
                    if (lowerTyped) {
                        ASSERT_TRUE(TypeInto(form->findChild<CLineEditX*>(kLowerTitle), lowerTyped));
                    }
                    if (raiseTyped) {
                        ASSERT_TRUE(TypeInto(form->findChild<CLineEditX*>(kRaiseTitle), raiseTyped));
                    }
                    if (deadBandTyped) {
                        ASSERT_TRUE(TypeInto(form->findChild<CLineEditX*>(kDeadBandTitle), deadBandTyped));
                    }
                    if (pressDefault)
                        Click(form->findChild<QPushButton*>("setDefaultValveTableButton"));
                    Click(form->findChild<QPushButton*>("doneButton"));
                },
                "CGDVMCalibrationDialog");
            plugin.runCalibration(0);
        };

        // Before any form: the stored half table.
        CValvePersona::Command c = engagedCommand();
        EXPECT_NEAR(15.0, SBladePlant::Percent(c.magnitude, c.code), 0.5);

        struct Case {
            const char* name;
            const char* lower;
            const char* raise;
            const char* deadBand;
            bool pressDefault;
            double percent; // raising
        };
        // The settings carry over from case to case, so the order matters. The default table gives
        // 30 %; a raise gain of 100 / 50 = 2.0 doubles it to 60 %; a lower gain must not change a
        // raising blade; a dead band of 0.13 ft, about 0.04 m, is wider than the 0.03 m error and
        // stops the valve.
        const Case cases[] = {{"default table", nullptr, nullptr, nullptr, true, 30.0},
                              {"raise gain doubled", nullptr, "100", nullptr, false, 60.0},
                              {"lower gain only", "25", nullptr, nullptr, false, 60.0},
                              {"inside the dead band", nullptr, nullptr, "0.13", false, 0.0}};
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // Taken before the form opens, since the check below wants exactly one more save for
            // each OK.
            const int saves = saved.Saves("plugins");
            calibrate(k.lower, k.raise, k.deadBand, k.pressDefault);
            EXPECT_EQ(nullptr, blade->GetCalibration());
            c = engagedCommand();
            EXPECT_NEAR(k.percent, SBladePlant::Percent(c.magnitude, c.code), 0.5);
            // OK wrote the plugins' file, and it holds what drives the blade.
            EXPECT_EQ(saves + 1, saved.Saves("plugins"));
            // The file is read back only where Python is found; the save count and the drive are
            // checked either way.
            if (CSavedGroups::HavePython()) {
                const CSavedGroups::Leaves file = saved.Read("plugins");
                for (const char* key : {"PGainRaise", "PGainLower", "DeadBand", "ValveTableVel03", "ValveTablePwm03"}) {
                    const std::string path = std::string("Gradeon II[0]/") + key + "[0]";
                    EXPECT_TRUE(CSavedGroups::IsFloat(file, path, pluginNode->getDouble(key, -1.0)))
                        << path << " " << CSavedGroups::Leaf(file, path);
                }
            }
        }
        // The display is in feet here: 0.13 ft is about 4 cm.
        EXPECT_NEAR(0.13 / 3.28083333, pluginNode->getDouble("DeadBand", 0.0), 1e-5);
        // 25 / 50 from the third case, still there after the fourth case's OK, in which the lower
        // gain was not touched.
        EXPECT_NEAR(0.5, pluginNode->getDouble("PGainLower", 0.0), 1e-6);

        // The raise count stored meanwhile is taken up when the form closes:
        // before, disengaging stops the blade at once.
        pluginNode->setInt("AutoRaiseTimeCount", 3);
        blade->SetEngaged(true, false);
        sample();
        // The second argument is true here, unlike in engagedCommand(). This same call leads to
        // manual now and to the automatic raise once the new count is in use.
        blade->SetEngaged(false, true);
        EXPECT_EQ(CGDController::eManual, blade->GetState());
        sample();
        // A plain OK with nothing typed: closing the form is enough to make the controller take up
        // the stored count.
        calibrate(nullptr, nullptr, nullptr, false);
        blade->SetEngaged(true, false);
        sample();
        blade->SetEngaged(false, true);
        EXPECT_EQ(CGDController::eAutoRaise, blade->GetState());
        // A count of 3 lasts for three positions, and sample() sends one each time. The fourth
        // sample after the loop must find the valve stopped and the state back in manual.
        for (int i = 0; i < 3; ++i) {
            c = sample();
            EXPECT_EQ(200, c.magnitude) << i;
            EXPECT_EQ(2, c.code) << i;
        }
        c = sample();
        EXPECT_EQ(CGDController::eManual, blade->GetState());
        EXPECT_EQ(0, c.magnitude);
        // Cleared before stop(), so that the bench no longer points at a controller the plugin is
        // letting go.
        external = nullptr;
        plugin.stop();
    }
    PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
}

} // namespace

// The valve calibration carries the blue title bar from the start, above its
// first group.
TEST_F(GDValveFormsTest, TheCalibrationFormHasItsTitleBarFromTheStart)
{
    // Neither bound nor shown, so whatever is checked here must come from the form's construction.
    CGDVMCalibrationDialog form;
    QLabel* bar = form.GetTitleLabel();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Gradeon Calibration");
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 640, CBaseDialog::kTitleHeight));
    EXPECT_TRUE(bar->font().bold());
    // The first group has to begin at or below the bar's lower edge, or the bar would cover it.
    EXPECT_GE(Child<QWidget>(form, "groupBox1")->geometry().top(), CBaseDialog::kTitleHeight);
}
