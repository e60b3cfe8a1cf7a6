// Every form the program opens, laid out as the driver sees it at 640 x 480,
// in metric and in imperial units, opened as the program opens it (with the
// program's services, the data card in, the implement list it keeps) and
// filled with the longest values it shows: the checks of ScreenChecks.h on
// every page of the form. scripts/screens writes a picture of each.
#include "core/GUI/BaseDialog.h"
#include "core/GUI/GuiServices.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/Forms/BoundarySetupDialog.h"
#include "core/Forms/DataDictionarySetup.h"
#include "core/Forms/DeleteDataCardDialog.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/EditImplement.h"
#include "core/Forms/FieldManagement.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/Forms/GuidanceSetup.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementCalibrationDialog.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/MouseCalibrationDlg.h"
#include "core/Forms/SoundsDialog.h"
#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Forms/WrongPwdDialog.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/Field/LevelDesignStore.h"
#include "platform/Paths.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/GUI/VehicleForms.h"
#include "core/GUI/VehicleProfiles.h"
#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/GPSStatusDialog.h"
#include "core/Receiver/NMEAOutputSettingsDialog.h"
#include "core/Receiver/PortSettingsDialog.h"
#include "core/Receiver/RawSerialDataDialog.h"
#include "core/Receiver/RemoteDeviceInterface.h"
#include "core/Receiver/TimeSetupDialog.h"
#include "plugins/Debug/DebugDialog.h"
#include "plugins/Debug/DebugPlugin.h"
#include "core/GUI/RootWindowServices.h"
#include "platform/SystemInfo.h"
#include "core/Receiver/GPSDateTime.h"
#include "plugins/GDControl/GDPlaneForms.h"
#include "plugins/GDControl/GDSetupForms.h"
#include "plugins/GDControl/GDVMCalibrationDialog.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDControl/PlaneEditDialog.h"
#include "plugins/GDControl/SelectDesignDialog.h"
#include "plugins/GDDesign/AutoFitDesignDialog.h"
#include "plugins/GDDesign/AutoFitSetupDialog.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/Mapping/AccessPathSetupDialog.h"
#include "plugins/Mapping/FeatureEditForms.h"
#include "plugins/Mapping/FeatureSelectForms.h"
#include "plugins/Mapping/ImportSwaths.h"
#include "plugins/Mapping/MapSetupDialog.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/Mapping/MappingScreen.h"
#include "plugins/Mapping/SwathSetup.h"
#include "plugins/PDControl/AccessorySensorSetupDialog.h"
#include "plugins/PDControl/AlarmsSetupDialog.h"
#include "plugins/PDControl/ApplicationRateSetupDialog.h"
#include "plugins/PDControl/CalibrationParameters.h"
#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoChannelConfigDialog.h"
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"
#include "plugins/PDControl/KeltoChannelSetupDialog.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoErrorHistory.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"
#include "plugins/PDControl/LiquidFlowCalibrationDialog.h"
#include "plugins/PDControl/LiquidPressureSensorsCalibrationDialog.h"
#include "plugins/PDControl/MaterialSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PDControl/SaveKeltoConfigDialog.h"
#include "plugins/PDControl/SeedChannelTestDialog.h"
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringSetupDialog.h"
#include "plugins/RemoteOutput/RemoteOutputDialog.h"
#include "plugins/SerialDataInput/SerialDataInputDialog.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "steering/SteerlineFaultDialog.h"
#include "steering/SteerlineFaultLog.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/System/AdvancedSystemDialog.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/System/SystemDiagnosticsDialog.h"
#include "plugins/System/SystemForms.h"
#include "plugins/System/VarietyForms.h"
#include "plugins/System/VarietySetupDialog.h"
#include "ratecontrol/CSelectPrescription.h"
#include "ratecontrol/FlowCalibrationWizard.h"
#include "ratecontrol/NalveFlushDialog.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalveFlowCalibration.h"
#include "ratecontrol/VRNalvePressureCalibration.h"
#include "ratecontrol/VRNalveSetup.h"
#include "ratecontrol/VRNalveValveCalibration.h"

#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/PelvanApp.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"
#include "plugins/PDControl/Material.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "core/Guidance/GPSQuality.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/FaultLogFile.h"
#include "utilities/NumberFormat.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "core/Receiver/GPSConfig.h"
#include "DisplayOnRoot.h"
#include "NmeaLogText.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "utilities/ProgramLog.h"

#include "../plugins/GDControl/ValvePersona.h"
#include "ColumnChecks.h"
#include "EntryChecks.h"
#include "EyeChecksA.h"
#include "GuiHarness.h"
#include "ScreenChecks.h"
#include "ScreenRigs.h"
#include "ScreenSetUp.h"
#include "SurveyFixtures.h"
#include "TextChecks.h"
#include "UseChecks.h"
#include "ValueChecks.h"
#include "EyeChecksB.h"
#include "BarCaptionChecks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ScreenChecks;
using namespace ScreenSetUp;
using ScreenRigs::ProductControl;
using ScreenRigs::Steering;

// Run on the shown form one after the other, each followed by the checks:
// they put what the form shows into it, the longest values it can show
// among them, or (a screen's typical fills) the values it shows in use.
using Fills = std::vector<std::function<void(QWidget*)>>;

struct SScreen
{
    std::string name;
    // Makes the form as its opener makes it...
    std::function<std::unique_ptr<QWidget>()> make;
    Fills fills;
    // ... and then these, the values of a day's work: the "-filled" picture.
    Fills typical = {};
    // Or, for a form a plugin or another form opens modally: the program's
    // own action that opens it (the form of that class is checked while it
    // is open, then closed).
    std::function<void()> open = {};
    const char* modalClass = nullptr;
    // The real time the form is given after it opens (and, with `ready`,
    // after its controller's answers have come: until ready holds).
    int settleMs = 20;
    std::function<bool(QWidget*)> ready = {};
    // A check of the form's own, besides those of every form.
    FormChecks extra = {};
    // The pages its own buttons show (not tabs or stacks: those are found),
    // each shown, checked and pictured after the form as it opens.
    std::vector<std::pair<const char*, std::function<void(QWidget*)>>> pages = {};
    // Made bare, with no controller and no data: not judged as in use.
    bool bare = false;
};

// Ready once the form's widget of that name shows a text.
std::function<bool(QWidget*)> Shows(const char* name)
{
    return [name](QWidget* form) {
        const auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && !ShownText(widget).trimmed().isEmpty();
    };
}

// What `show` does on the form, then the controllers answer (the rigs go
// on) until `shown` holds and the form has had `settleMs` more to show it,
// and stand still again.
std::function<void(QWidget*)> Answered(std::function<void(QWidget*)> show, std::function<bool(QWidget*)> shown,
                                       const char* what, int settleMs = 0)
{
    return [show, shown, what, settleMs](QWidget* form) {
        show(form);
        ScreenRigs::ResumeAll();
        EXPECT_TRUE(GuiHarness::ProcessUntil([&] { return shown(form); }, ScaledTimeoutMs(30000)))
            << "the controller's " << what << " did not reach the form";
        GuiHarness::ProcessEvents(settleMs);
        ScreenRigs::PauseAll();
    };
}

// The screen with a check of its own.
SScreen WithCheck(SScreen screen, FormChecks extra)
{
    screen.extra = std::move(extra);
    return screen;
}

// The screen with the pages its buttons show.
SScreen WithPages(SScreen screen, decltype(SScreen::pages) pages)
{
    screen.pages = std::move(pages);
    return screen;
}

// The screen, ready once `ready` holds.
SScreen When(SScreen screen, std::function<bool(QWidget*)> ready)
{
    screen.ready = std::move(ready);
    return screen;
}

template <class T>
SScreen Form(const char* name, Fills fills = {})
{
    SScreen screen{name, [] { return std::unique_ptr<QWidget>(new T()); }, std::move(fills)};
    screen.bare = true;
    return screen;
}

// A form the program opens modally, by the action that opens it.
SScreen OpenedBy(const char* name, const char* modalClass, std::function<void()> open, Fills typical = {},
                 Fills fills = {})
{
    SScreen screen{name, nullptr, std::move(fills), std::move(typical)};
    screen.open = std::move(open);
    screen.modalClass = modalClass;
    screen.settleMs = 100;
    return screen;
}

// The form's own fill, for a form of the type.
template <class T>
std::function<void(QWidget*)> On(std::function<void(T&)> fill)
{
    return [fill](QWidget* form) {
        auto* own = dynamic_cast<T*>(form);
        if (!own) {
            ADD_FAILURE() << "a fill for another form";
            return;
        }
        fill(*own);
    };
}

// The walk's screens in each units system: 0 metric, 1 feet and inches.
using SScreenInUnits = std::tuple<SScreen, int>;

std::string ScreenName(const ::testing::TestParamInfo<SScreenInUnits>& info)
{
    return std::get<0>(info.param).name + (std::get<1>(info.param) == 0 ? "_metric" : "_imperial");
}

// Texts a driver reads as the system fixes them: allowed for good, each with
// the reason it stays. Every other fault fails the walk.
const std::vector<SKnownFault> kKnownFaults = {
    // Every form's title bar is 32 px high, its 24 px bold title's
    // descenders a pixel into its frame: the forms' widgets start right
    // under it, and a taller bar would lie over them.
    {"*", "cut by its room of rows 2 to 29 (28 high, its font's line 34)",
     "the forms' 32 px title bar, the forms' widgets right under it"},
    // A label table's rows share its height, each overlapping the next by
    // a pixel: a cell as tall as its font's line would lie over the next.
    {"AutoFitDesignDialog", "cut by its room of rows 1 to 18 (18 high, its font's line 23)",
     "the label table's rows, fixed by the table's height"},
    // The diagnostics' system readings stand in rows 22 px apart: a label
    // as tall as its 23 px line would lie over the row below.
    {"CVehicleDiagnosticsDialog", "cut by its room of rows 0 to 19 (20 high, its font's line 23)",
     "the system readings' rows, 22 px apart"},
    // The controller reports its manual override's bias as a bare number
    // of its own scale, with no unit to write beside it.
    {"CSteerlineCalELCManualOverrideDialog", "Bias\" without its unit",
     "the controller's own number, with no unit"},
    // The keyboard's letter keys are no units.
    {"Keyboard", "QPushButton \"l\" shows metric units", "the letter key l"},
    {"Keyboard", "QPushButton \"m\" shows metric units", "the letter key m"},
    // Fields that take what the driver types: nothing stands in them before.
    {"NewAdminPwdDialog", "CLineEditX newPasswordField ", "the new password, typed by the driver"},
    {"NewAdminPwdDialog", "CLineEditX confirmPasswordField ", "the new password again, typed by the driver"},
    {"CodeNumberKeyboard", "QLineEdit lineEditCode ", "the code the driver types on the pad"},
    // A sensor's settings page shows once its sensor is chosen in the list,
    // which fills its fields from the store; the walk turns to every page
    // without choosing one. The rig's master has no RPM sensor and no liquid
    // pressure inputs, and the master switch's page is not the first shown.
    {"CAccessorySensorSetupDialog", "CNumberEdit liquidPressureHighAlarmDelayEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit liquidPressureHighAlarmEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit liquidPressureLowAlarmDelayEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit liquidPressureLowAlarmEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit masterSwitchTimeoutEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit rpmConstantEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit rpmHighAlarmEdit ", "a page shown only with its sensor"},
    {"CAccessorySensorSetupDialog", "CNumberEdit rpmLowAlarmEdit ", "a page shown only with its sensor"},
    // The row fail rate reads as one line, "2 Seeds / 1 Sec": the seeds
    // are named just right of their number.
    {"CAlarmsSetupDialog", "CNumberEdit rowFailRateSeedsEdit \"2\" shows \"Min Row Fail Rate\" without its unit",
     "the seeds named beside the number"},
    // The service page's sample of the small bold font, drawn in the
    // display's yellow (5.66:1) as every form draws it: its strokes are
    // thinner than a pixel, so no pixel of it takes the full colour.
    {"DebugDialog", "QLabel smallBold ", "a font sample in the display's own colour"},
    // The prescription form's right-hand captions stand above their fields
    // (the lead time, the scale factor, the list of off-prescription rates),
    // each field right under its caption: nothing stands beside them.
    {"CSelectPrescriptionDialog", "QLabel textLabelLeadTime ", "its field stands under it"},
    {"CSelectPrescriptionDialog", "QLabel textLabelOffPrescription ", "its list stands under it"},
    {"CSelectPrescriptionDialog", "QLabel textLabelPrescriptionScaleFactor ", "its field stands under it"},
    // The boom controller's valve settings are percentages, a frequency and
    // plain numbers, alike in both systems; "Zero Flow Offset" is a duty in
    // per cent, not a length.
    {"CVRNalveValveCalibration", "looks the same in metric and imperial", "no length, speed, area or rate"},
    // ---- to mend ----------------------------------------------------------
    // Faults the walk finds on the forms as they are today, allowed by name
    // only until their forms are mended: each entry goes with its mend (a
    // widget named alone: what it shows, whatever the state of its form).
    // Found by the checks of a form in use (UseChecks.h); the forms' own
    // faults are mended beside the other wording and layout faults of these
    // forms.
    // The manual override's bias is a figure the controller gives with no
    // unit named anywhere: shown as it comes until its unit is known.
    {"CSteerlineCalELCManualOverrideDialog", "QLineEdit lineEditCurrentBias ", "to mend: the bias is shown without a unit"},
    {"CSteerlineCalELCManualOverrideDialog", "QLineEdit lineEditNewBias ", "to mend: the bias is shown without a unit"},
    // ---- for good ----------------------------------------------------------
    // The flush form's "last controller error" reads "n/a" while the
    // controller has reported none, as its designer set it.
    {"CNalveFlushDialog", "QLabel errorCode \"n/a\"", "no error from the controller yet"},
};

template <class TParam>
class Walk : public ::testing::TestWithParam<TParam>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareForForms(m_preferences));
        UseTheDisplaysColours();
        StartAfresh();
        // The program's own boxes are no forms of the walk: tapped away as
        // the driver taps them, whenever they come.
        m_programBoxes = TapTheProgramsBoxes();
    }
    void TearDown() override
    {
        GuiHarness::CloseModals();
        m_programBoxes.reset();
        ScreenRigs::ReleaseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Fail(const QString& screen, const QString& fault)
    {
        if (m_seen.contains(fault))
            return;
        m_seen.insert(fault);
        if (const SKnownFault* known = KnownFault(kKnownFaults, screen, fault))
            std::printf("Allowed (%s) [%s]: %s\n", known->until, qPrintable(screen), qPrintable(fault));
        else
            ADD_FAILURE() << "[" << screen.toStdString() << "] " << fault.toStdString();
    }

    // Opens the screen in the units system as the program opens it and runs
    // `shown` on it while it is open; false when it did not open.
    static bool Opened(const SScreen& screen, int units, const std::function<void(QWidget*)>& shown)
    {
        // As the display setup form switches them.
        DisplaySetup::SetDisplayUnits(units);
        EXPECT_EQ(GetNumberFormatUnits(), units);
        auto settle = [&screen, &shown](QWidget* form) {
            if (screen.ready)
                GuiHarness::ProcessUntil([&] { return screen.ready(form); }, ScaledTimeoutMs(30000));
            GuiHarness::ProcessEvents(screen.settleMs);
            // Judged as it stands, its controllers' answers come.
            ScreenRigs::PauseAll();
            shown(form);
            ScreenRigs::ResumeAll();
        };
        if (screen.open) {
            bool reached = false;
            GuiHarness::WhenModal(
                [&](QWidget* form) {
                    reached = true;
                    settle(form);
                    // Closed as its Cancel closes it.
                    if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isVisible())
                        dialog->reject();
                },
                screen.modalClass, ScaledTimeoutMs(30000));
            screen.open();
            GuiHarness::CloseModals();
            return reached;
        }
        std::unique_ptr<QWidget> form = screen.make();
        if (!form)
            return false;
        if (form->isWindow() && form->size() == QSize(640, 480))
            form->move(0, 0);
        GuiHarness::ShowFrameless(form.get());
        settle(form.get());
        form->hide();
        GuiHarness::CloseModals();
        return true;
    }

    // Shows the screen in the units, checks it on every page and writes its
    // pictures: as it opens, each of its pages, and filled. In metric units
    // its picture as it opens in imperial units is taken too: a screen that
    // shows a length, speed, area or rate differs in the two.
    void Check(const SScreen& screen, int units)
    {
        const char* unitsName = UnitsName(units);
        SCOPED_TRACE(unitsName);
        GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(120000));
        const QString name = QString::fromStdString(screen.name);
        QImage opening;
        bool showsQuantity = false;
        const bool opened = Opened(screen, units, [&](QWidget* form) {
            // The picture as the form opens; the checks with every value.
            opening = GuiHarness::Grab(form);
            showsQuantity = ShowsQuantity(form);
            WritePicture(form, name, unitsName);
            WritePagePictures(form, name, unitsName, false);
            const FormChecks checks = WithDisabledContrast(EveryCheck(units == 0));
            // Judged as in use as it opens, on its pages and with a day's
            // values; not with the longest values the fills give it.
            // A page of the form's own stacks that the walk turns to is no
            // page a driver meets while the form chose another.
            bool inUse = !screen.bare;
            SChosenPages chosen;
            const FormChecks asShown = [&screen, &inUse, &chosen](QWidget* shown) {
                QStringList faults = ValueFaults(shown, inUse && OnChosenPages(chosen));
                faults << CaptionLevelFaults(shown) << OneCountFaults(shown);
                faults << MeasureWithoutUnitFaults(shown);
                faults << ColumnLineFaults(shown) << UncaptionedBarFaults(shown);
                if (inUse && OnChosenPages(chosen))
                    faults << UnsetFaults(shown);
                if (screen.extra)
                    faults << screen.extra(shown);
                return faults;
            };
            auto check = [&] {
                chosen = ChosenPages(form);
                for (const QString& fault : FaultsWithEveryValue(form, checks, asShown))
                    Fail(name, fault);
            };
            check();
            // Every value field's keypad, as the driver opens it, on every page.
            for (const QString& fault :
                 FaultsOnEveryPage(form, [](QWidget* shown) { return KeypadTitleFaults(shown); }))
                Fail(name, fault);
            for (const auto& [page, show] : screen.pages) {
                show(form);
                GuiHarness::ProcessEvents(20);
                WritePicture(form, name + "-" + page, unitsName);
                check();
            }
            Fills all = screen.fills;
            all.insert(all.end(), screen.typical.begin(), screen.typical.end());
            for (std::size_t i = 0; i < all.size(); ++i) {
                inUse = !screen.bare && i >= screen.fills.size();
                all[i](form);
                GuiHarness::ProcessEvents(20);
                if (i + 1 == all.size())
                    WritePicture(form, name + "-filled", unitsName);
                check();
            }
        });
        ASSERT_TRUE(opened) << "the screen did not open";
        if (units != 0 || !showsQuantity)
            return;
        QImage imperial;
        Opened(screen, 1, [&](QWidget* form) { imperial = GuiHarness::Grab(form); });
        DisplaySetup::SetDisplayUnits(0);
        for (const QString& fault : UnitsBlindFaults(name, showsQuantity, opening, imperial))
            Fail(name, fault);
    }

    std::unique_ptr<CPreferences> m_preferences;
    std::unique_ptr<QTimer> m_programBoxes;
    QSet<QString> m_seen;
};

using Screens = Walk<SScreenInUnits>;

TEST_P(Screens, FitAt640x480)
{
    Check(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// ---- forms opened with what the program gives them -------------------------

std::unique_ptr<QWidget> EditImplementWithImplements()
{
    WideImplementCurrent();
    return std::make_unique<EditImplement>();
}

// The boom test as the Swiftarm plugin opens it before a field is open: on
// the driver of its controller (answering on the test hub), on the
// sprayer's boom (as many sections as the controller takes, ten, the fence
// nozzles counted), the speed given on the form, the states of the sections
// shown as the plugin passes them on.
std::unique_ptr<QWidget> NalveTestWithItsController()
{
    ScreenRigs::CSwiftarmRig& rig = ScreenRigs::Swiftarm();
    rig.Driver().SetSpeedSource(CNalvePlugin::kExternalSpeedSource);
    auto form = std::make_unique<CNalveTestDialog>();
    form->setImplement(&rig.Boom());
    form->setVRController(&rig.Driver(), false);
    // The section states the driver posts, which its plugin hands to the
    // form while the form is open.
    CVRNalve* driver = &rig.Driver();
    driver->SetEventReceiver(form.get());
    QObject::connect(form.get(), &QObject::destroyed, [driver] { driver->SetEventReceiver(nullptr); });
    return form;
}

// Ready once the link is up again (the form restarts it) and the
// controller has named its firmware.
bool NalveTestConnected(QWidget* form)
{
    const auto* status = form->findChild<QLabel*>("status");
    const auto* version = form->findChild<QLabel*>("version");
    return status && status->text() == "OK." && version && version->text().contains('.');
}

// The boom test at work: a speed given, every section on, and the
// controller spraying (its readings settled: the applied rate within 2 % of
// the 187.00 L/ha it reports).
Fills::value_type NalveTestSpraying()
{
    return Answered(
        On<CNalveTestDialog>([](CNalveTestDialog& form) {
            form.GetSpeedField()->SetDouble(9.5, 1);
            form.onSpeedEdit();
            for (int i = 0; i < CNalveTestDialog::kButtons; ++i)
                if (QPushButton* section = form.GetSectionButton(i); section && !section->isHidden())
                    GuiHarness::Click(section);
        }),
        [](QWidget*) { return ScreenRigs::Swiftarm().Driver().GetAppliedRate() > 183.0; }, "readings",
        // The form's ticks show them.
        3 * CNalveTestDialog::kTickMs);
}

// The AutoFit form as the levelling designer's AutoFit key opens it: on the
// site of a surveyed field (a square of 60 m a few centimetres about its
// master benchmark, falling gently to the east, rising to the north, with
// a knoll of 30 cm in its middle that a plane cannot follow), triangulated
// first.
std::unique_ptr<QWidget> AutoFitOnASurvey()
{
    static CGradeonSystem site;
    if (!site.GetSurveyMesh().IsTriangulated()) {
        SGround ground;
        ground.a = -0.003;
        ground.b = 0.002;
        ground.base = 0.2;
        ground.side = 60.0;
        ground.bump = 0.3;
        ground.bumpRadius = 20.0;
        site.EditSurvey([&](CSurveyMesh& mesh) { AddGround(mesh, ground, 5.0, false, false); });
    }
    EXPECT_TRUE(CGradeonDesignerPlugin::TriangulateSurvey(&site));
    auto form = std::make_unique<AutoFitDesignDialog>();
    form->setGDSystem(&site);
    return form;
}

// The boom setup as the implement form opens it: set up with the current
// implement (the wide one of the list) for the controllers in use.
std::unique_ptr<QWidget> BoomSetupWithImplement()
{
    WideImplementCurrent();
    auto form = std::make_unique<ImplementBoomSetup>();
    EXPECT_TRUE(form->SetUp());
    return form;
}

// The liquid channel driven by a servo valve (drive type 2), as its setup
// stores it, before the master's rig starts with the channels.
void ServoDriveOnTheLiquidChannel()
{
    ProductControlChannels();
    CKeltoConfig config;
    ConfigItem* channel = config.GetChannelNode(eLiquidChannel);
    ASSERT_NE(channel, nullptr);
    channel->setInt("drive_type", 2);
}

// A form of the material setup on the product of one channel, as the
// material list's buttons open it.
template <class T>
SScreen OnProduct(const char* name, int channel)
{
    return {name,
            [channel] {
                PlanterImplementCurrent();
                ProductControlChannels();
                CKeltoConfig config;
                auto form = std::make_unique<T>(nullptr);
                ConfigItem* material = config.GetChannelMaterial(channel);
                EXPECT_NE(material, nullptr);
                form->setMaterial(material);
                return std::unique_ptr<QWidget>(form.release());
            },
            {}};
}

// One channel's configuration, as the channel setup opens it.
std::unique_ptr<QWidget> ChannelConfigOf(int channel)
{
    PlanterImplementCurrent();
    ProductControlChannels();
    CKeltoConfig config;
    auto form = std::make_unique<KeltoChannelConfigDialog>();
    form->setChannel(channel, config.GetChannelNode(channel));
    return form;
}

// A channel's product level, as the channel's panel opens it, with the
// manager there.
std::unique_ptr<QWidget> ProductLevelOf(int channel)
{
    // The manager running with its master, which reports what the bins hold.
    ScreenRigs::CProductControlRig& rig = ProductControl();
    GuiHarness::ProcessUntil([&rig, channel] { return rig.Kelto().GetChannelProductLevel(channel) > 0.0; },
                             ScaledTimeoutMs(10000));
    CKeltoConfig config;
    // The container as the driver set it up (no field is open: the form
    // edits the container), in the units he works in: the bin of a blend's
    // channel, filled to the top at each refill and topped up a tote at a
    // time (the settings are kept in kilograms).
    constexpr double kKilogramsOfAPound = 0.45359237;
    const bool metric = GetNumberFormatUnits() == 0;
    SProductLevelSettings bin;
    bin.capacity = metric ? 2700.0 : 6000.0 * kKilogramsOfAPound;
    bin.resetLevel = bin.capacity;
    bin.topupAmount = metric ? 1000.0 : 2000.0 * kKilogramsOfAPound;
    config.SetProductLevelSettings(channel, bin);
    auto form = std::make_unique<KeltoChannelProductLevelDialog>();
    EXPECT_EQ(form->SetChannel(channel, config.GetChannelNode(channel)), 1) << "the form is not shown";
    return form;
}

// The variety attributes as the variety setup's Edit opens them: on a
// variety of the list, with its title.
std::unique_ptr<QWidget> VarietyEditWithVariety()
{
    static CVariety variety;
    variety.SetName(QStringLiteral("Early hybrid 9614 treated"));
    // What the driver recorded for it, in the units they work in: its
    // coverage colour, the seed and the starter put down with it.
    const bool metric = GetNumberFormatUnits() == 0;
    variety.SetColour(qRgb(214, 160, 32));
    CEventAttributes& attributes = variety.GetAttributes();
    attributes.SetSeedVariety(QStringLiteral("Hybrid 9614"));
    attributes.SetSeedRate(metric ? 84.0 : 34.0);
    attributes.SetText(CEventAttributes::eSeedRateUnits, metric ? QStringLiteral("kS/ha") : QStringLiteral("kS/a"));
    attributes.SetFertiliserType(QStringLiteral("Starter 10-34-0"));
    attributes.SetFertiliserRate(metric ? 93.5 : 10.0);
    attributes.SetText(CEventAttributes::eFertiliserRateUnits,
                       metric ? QStringLiteral("L/ha") : QStringLiteral("gal/a"));
    auto form = std::make_unique<CVarietyEdit>();
    form->SetVariety(&variety);
    form->SetTitle(QCoreApplication::translate("VarietySetupDialog", "Variety Attributes"));
    return form;
}

// The stoppage-reason keypad as the productivity plugin opens it when its
// logger prompts for an event: the card's dictionary in, the operator the
// set-up keeps shown.
std::unique_ptr<QWidget> StoppageKeypadAsTheLoggerPrompts()
{
    StoppageReasonsOnTheCard();
    auto keypad = std::make_unique<CodeNumberKeyboard>(nullptr, "CodeNumberKeyboard");
    keypad->SetCategory(CDataDictionary::eStoppageReason);
    keypad->SetOperator(QStringLiteral("7 - Driver one"));
    return keypad;
}

// A boom controller's form as the implement calibration's buttons open it:
// on the controller (answering on the test hub), found as the program finds
// it while the form lives.
template <class T>
std::unique_ptr<QWidget> OnTheBoomController()
{
    CVRNalve* driver = &ScreenRigs::Swiftarm().Driver();
    NalveForms::SetDriverFinder([driver] { return driver; });
    auto form = std::make_unique<T>();
    QObject::connect(form.get(), &QObject::destroyed, [] { NalveForms::SetDriverFinder(nullptr); });
    return form;
}

// The boom controller's setup as its plugin's setup opens it: on the
// controller answering on the test hub, with what the driver set up in
// the units he works in (round rates and tank volumes, the valves'
// latencies measured); the settings are put back with the form.
std::unique_ptr<QWidget> SprayerSetupOnItsController()
{
    CPreferences& p = *g_pPreferences;
    const bool metric = GetNumberFormatUnits() == 0;
    // The stored rates are thousandths of a litre a hectare, the volumes litres.
    constexpr double kLitresAHectareOfAGallonAnAcre = 9.353958;
    constexpr double kLitresOfAGallon = 3.785412;
    const double rate = metric ? 1000.0 : 1000.0 * kLitresAHectareOfAGallonAnAcre;
    const double volume = metric ? 1.0 : kLitresOfAGallon;
    const double before[] = {p.m_valveLatency.Get(),     p.m_valveLatencyOff.Get(), p.m_nalveRate1.Get(),
                             p.m_nalveRate2.Get(),       p.m_nalveRateIncrement.Get(), p.m_fullTankVolume.Get(),
                             p.m_currentTankVolume.Get(), p.m_warningLevel.Get()};
    p.m_valveLatency.Set(0.6);
    p.m_valveLatencyOff.Set(0.4);
    p.m_nalveRate1.Set(std::round((metric ? 190.0 : 20.0) * rate));
    p.m_nalveRate2.Set(std::round((metric ? 170.0 : 18.0) * rate));
    p.m_nalveRateIncrement.Set(std::round((metric ? 5.0 : 0.5) * rate));
    p.m_fullTankVolume.Set((metric ? 2000.0 : 500.0) * volume);
    p.m_currentTankVolume.Set((metric ? 1650.0 : 430.0) * volume);
    p.m_warningLevel.Set((metric ? 200.0 : 50.0) * volume);
    auto form = std::make_unique<CVRNalveSetup>();
    form->setVRController(&ScreenRigs::Swiftarm().Driver());
    QObject::connect(form.get(), &QObject::destroyed, [before] {
        CPreferences& back = *g_pPreferences;
        back.m_valveLatency.Set(before[0]);
        back.m_valveLatencyOff.Set(before[1]);
        back.m_nalveRate1.Set(before[2]);
        back.m_nalveRate2.Set(before[3]);
        back.m_nalveRateIncrement.Set(before[4]);
        back.m_fullTankVolume.Set(before[5]);
        back.m_currentTankVolume.Set(before[6]);
        back.m_warningLevel.Set(before[7]);
    });
    return form;
}

// The plane editor as the levelling plugin's plane key opens it: on a site
// with its master benchmark and two more surveyed 150 m east and north of
// it, a plane of 0.10 % fall to the east and 0.05 % to the north through
// the master.
std::unique_ptr<QWidget> PlaneEditOnABenchedSite()
{
    static CGradeonSystem site;
    if (site.GetNumBenchmarks() < 3) {
        const LLAPoint master{-33.8652, 151.2064, 76.5};
        const double metreOfLatitude = 111320.0;
        const double metreOfLongitude = metreOfLatitude * std::cos(master.latitude * M_PI / 180.0);
        site.SetOrigin(CPosition(master, true));
        site.AddSurveyPoint(
            CPosition(LLAPoint{master.latitude, master.longitude + 150.0 / metreOfLongitude, master.altitude - 0.15}, true));
        site.AddSurveyPoint(
            CPosition(LLAPoint{master.latitude + 150.0 / metreOfLatitude, master.longitude, master.altitude - 0.075}, true));
        SPlaneDesign plane;
        plane.m_xSlope = -0.001f;
        plane.m_ySlope = -0.0005f;
        plane.m_offset = 0.0f;
        site.SetPlaneDesign(plane);
    }
    auto form = std::make_unique<PlaneEditDialog>();
    form->setGDSystem(&site);
    return form;
}

// The plugin selection as the configuration screen's Plugins key opens it,
// on a display set up for a steered planter: the steering and the product
// control active, the others not.
std::unique_ptr<QWidget> PluginsOfASteeredPlanter()
{
    CPluginManager* manager = CSystem::getPluginManager();
    ConfigItem* root = CSystem::getConfigRoot();
    if (!manager || !root)
        return nullptr;
    for (CPlugin* plugin : manager->getPlugins()) {
        const QString name = plugin->name(0);
        root->setBool("plugins." + name.toStdString() + ".active",
                      name == "Steerline" || name == "Multi-Application Control");
    }
    // Each plugin on its node, as the system's start gives them.
    manager->configure(root->getItem("plugins", true));
    return std::make_unique<SelectPluginsDialog>(manager);
}

// The model list as the vehicle edit's "Select Vehicle" opens it: the
// card's vehicle database with the profiles of a few models (the walk's own,
// never a product's), the driver then tapping the tractor's own model.
std::unique_ptr<QWidget> VehicleModelsOfTheDatabase()
{
    const QString folder = VehicleProfiles::DatabaseFolder();
    QDir().mkpath(folder);
    for (const char* model : {"Row crop 240", "Articulated 600", "Sprayer SP 36"}) {
        QFile profile(folder + "/" + QString::fromLatin1(model) + ".vdb");
        if (profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            profile.write(QByteArray("sag: 1\nvms: \"") + model + "\"\n");
    }
    auto form = std::make_unique<CSelectVehicleModelDialog>();
    form->SetDirectory(folder);
    form->SetFilter(QStringLiteral("*.vdb"));
    form->FillFileList();
    const QList<QListWidgetItem*> own = form->GetFileList()->findItems(
        QString::fromLatin1(ScreenRigs::CSteeringRig::kModel) + ".vdb", Qt::MatchExactly);
    if (!own.isEmpty())
        form->GetFileList()->setCurrentItem(own.first());
    return form;
}

// The manual flush as the boom setup's flush button opens it, once the
// driver has confirmed: on the boom controller (answering on the test hub),
// its settings reloaded.
std::unique_ptr<QWidget> FlushWithItsController()
{
    CVRNalve& driver = ScreenRigs::Swiftarm().Driver();
    auto form = std::make_unique<CNalveFlushDialog>();
    form->setVRController(&driver);
    driver.ReloadSettings();
    return form;
}

// The flow calibration's result as its test hands it on: the flow the
// controller averaged over the test, 38.4 L/min over the boom.
std::unique_ptr<QWidget> FlowResultOfATest()
{
    auto form = std::make_unique<CFlowCalibrationResultDialog>();
    form->SetAveragedFlow(38.4);
    return form;
}

// The flow the driver measured at a nozzle, typed in: 1.55 L/min (the
// field takes litres, and shows 0.41 gal/min in imperial units).
void MeasuredFlowTyped(QWidget* form)
{
    On<CFlowCalibrationResultDialog>([](CFlowCalibrationResultDialog& result) {
        CLineEditX* measured = result.GetMeasuredField();
        measured->SetDouble(1.55, 2);
        // As the keypad announces the value typed.
        Q_EMIT measured->ValueChanged();
    })(form);
}

// The save form as the vehicle edit's "Save Vehicle To File" opens it: the
// saved configurations' folder and the name it proposes for now, the day
// and time the walk's other forms (the faults' stamps, the Kelto save) show.
std::unique_ptr<QWidget> SaveVehicleConfigAsProposed()
{
    // The configuration the driver saved at the start of the season.
    QDir().mkpath(VehicleProfiles::SavedConfigFolder());
    QFile saved(VehicleProfiles::SavedConfigFolder() + "/" +
                VehicleProfiles::ProposedConfigFileName(QDateTime(QDate(2026, 3, 2), QTime(16, 5)),
                                                        eSteeringPurposeVehicle));
    if (saved.open(QIODevice::WriteOnly | QIODevice::Truncate))
        saved.write(QByteArray("vms: \"") + ScreenRigs::CSteeringRig::kModel + "\"\n");
    saved.close();
    auto form = std::make_unique<CSaveVehicleConfigDialog>();
    form->SetDirectory(VehicleProfiles::SavedConfigFolder());
    form->SetFilter(QStringLiteral("*.cfg"));
    form->SetFileName(VehicleProfiles::ProposedConfigFileName(QDateTime::currentDateTime(), eSteeringPurposeVehicle));
    form->FillFileList();
    return form;
}

// A feature's edit form as the feature selection's Edit opens it: over an
// entry of its dictionary (one of the walk's own, never written).
template <class TForm, class TDictionary>
std::unique_ptr<QWidget> FeatureEditOf(const SFeatureDictionaryEntry& entry)
{
    static TDictionary dictionary{QString()};
    dictionary.Clear();
    EXPECT_TRUE(dictionary.AppendEntry(entry)) << "the walk's feature is refused";
    auto form = std::make_unique<TForm>();
    EXPECT_TRUE(form->SetFeature(&dictionary, 0)) << "the form takes no feature";
    return form;
}

SPointFeatureEntry TypicalPointFeature()
{
    SPointFeatureEntry point;
    point.m_id = 3001;
    point.m_name = QStringLiteral("Rock pile north");
    point.m_alarmRadius = 5.0;
    point.m_warningRadius = 12.5;
    point.m_samplingPeriod = 5;
    point.m_color = 2;
    return point;
}

SLineFeatureEntry TypicalLineFeature()
{
    SLineFeatureEntry line;
    line.m_id = 1001;
    line.m_name = QStringLiteral("Fence line east");
    line.m_lineWidth = 2.5;
    line.m_color = 4;
    return line;
}

SAreaFeatureEntry TypicalAreaFeature()
{
    SAreaFeatureEntry area;
    area.m_id = 2001;
    area.m_name = QStringLiteral("Wet corner");
    area.m_triggerWarning = SAreaFeatureEntry::eEnteringArea;
    area.m_color = 1;
    return area;
}

// The GPS quality names the guidance thread gives the status forms while
// the program runs, for as long as the form that owns this lives.
class CQualityNamesWhileOpen : public QObject
{
public:
    explicit CQualityNamesWhileOpen(QObject* form) : QObject(form) { CGPSStatusAssociation::SetTextSource(&m_texts); }
    ~CQualityNamesWhileOpen() override { CGPSStatusAssociation::SetTextSource(nullptr); }

private:
    CGPSQualityTexts m_texts;
};

// The GPS status as the status panel opens it, its receiver giving fixes
// and the guidance thread naming their quality.
std::unique_ptr<QWidget> GPSStatusWithAFix()
{
    auto form = std::make_unique<CGPSStatusDialog>();
    new CQualityNamesWhileOpen(form.get());
    // As the steering plugin's diagnostics open it: the plugin's name before
    // the title, its controller's description beside the fix, the fix of
    // the vehicle's receiver.
    form->setCaptionPrefix(QStringLiteral("Steerline"));
    form->setController(&Steering().Manager());
    form->setPositionSource(eSteeringPurposeVehicle);
    FPL_ltp_set_origin(WalkOrigin());
    PublishRecord(TypicalFix(), 0.04);
    return form;
}

void PublishTypicalFix(QWidget*)
{
    FPL_ltp_set_origin(WalkOrigin());
    PublishRecord(TypicalFix(), 0.04);
}

// A calibration form's channel as the master reports it at work: half
// output, the frequency and count of a running channel; the calibration
// at the working speed, 9.5 km/h, and the flow that puts the channel's
// 140.3 L/ha on the 36.58 m bar at it (140.3 x 9.5 x 36.58 / 600 L/min).
Fills TypicalChannelDetails()
{
    return {On<CBaseCalibrationDialog>([](CBaseCalibrationDialog& form) {
        CChannelDetailsEvent details(form.GetChannel(), 0, 48.5, 212.0, 62.4, 1840, 118.0, 117.5, 9.5, 81.3);
        form.HandleEvent(&details);
    })};
}

// The vehicle edit the vehicle controller's setup opens, the controller
// answering. (The setup itself is pictured where the driver reaches it, on
// the running display with its steering controller: the panels walk.)
std::unique_ptr<QWidget> EditVehicleOfTheTractor()
{
    Steering();
    auto form = std::make_unique<CEditVehicleDialog>();
    form->SetControllerType(eSteeringPurposeVehicle);
    return form;
}

// The number keypad as a value field opens it: a length (its units keys),
// with the field's value, range and prompt, or a plain number.
std::unique_ptr<QWidget> KeypadFor(int kind)
{
    auto keypad = std::make_unique<NumberKeyboard>(nullptr);
    keypad->SetHint(QString(), Qt::AlignLeft);
    keypad->SetDouble(kind == eDistance ? 12.5 : 1.25, kind, 0);
    keypad->SetDecimals(2);
    keypad->SetRange(0.0, 100.0);
    keypad->SetTitle(kind == eDistance ? QStringLiteral("Section Width") : QStringLiteral("Scale Factor"));
    return keypad;
}

// The touch-screen calibration's target stands out from the form.
QStringList TouchTargetFaults(QWidget* form)
{
    const QImage shown = GuiHarness::Grab(form).convertToFormat(QImage::Format_RGB32);
    const QPoint target = CMouseCalibrationDlg::Target(0);
    const QRgb arm = shown.pixel(target.x(), target.y() - CMouseCalibrationDlg::kArm + 2);
    const QRgb behind = shown.pixel(target.x() + CMouseCalibrationDlg::kArm + 6, target.y() - CMouseCalibrationDlg::kArm);
    if (Contrast(arm, behind) >= kLeastContrast)
        return {};
    return {"the touch target " + QColor(arm).name() + " stands out " + QString::number(Contrast(arm, behind), 'f', 2) +
            ":1 from the form's " + QColor(behind).name()};
}

// ---- forms opened by the plugins, their controllers answering ----------------

// While `open` runs, the modal form of class `outer` it opens gets `inside`
// (which opens the next form from it, as a driver's touch does) and is then
// closed.
std::function<void()> Within(const char* outer, std::function<void(QWidget*)> inside, std::function<void()> open)
{
    return [outer, inside, open] {
        GuiHarness::WhenModal(
            [inside](QWidget* form) {
                GuiHarness::ProcessEvents(100);
                inside(form);
                if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isVisible())
                    dialog->reject();
            },
            outer, ScaledTimeoutMs(30000));
        open();
    };
}

// A touch on the form's button of that name.
std::function<void(QWidget*)> Press(const char* button)
{
    return [button](QWidget* form) {
        auto* pressed = form->findChild<QAbstractButton*>(QString::fromLatin1(button));
        // A button that waits for the controller's answer.
        GuiHarness::ProcessUntil([pressed] { return pressed && pressed->isEnabled(); }, ScaledTimeoutMs(30000));
        if (!pressed || !pressed->isEnabled()) {
            ADD_FAILURE() << "no enabled button " << button << " on " << form->metaObject()->className();
            return;
        }
        GuiHarness::Click(pressed);
    };
}

// A touch on the row of the tree of that name that shows the text.
std::function<void(QWidget*)> ChooseInTree(const char* tree, const char* row)
{
    return [tree, row](QWidget* form) {
        auto* view = form->findChild<QTreeWidget*>(QString::fromLatin1(tree));
        const QList<QTreeWidgetItem*> found =
            view ? view->findItems(QString::fromLatin1(row), Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem*>();
        if (found.isEmpty()) {
            ADD_FAILURE() << "no row \"" << row << "\" in " << tree;
            return;
        }
        view->setCurrentItem(found.first());
    };
}

// The product-control plugin's setup, calibration menu and diagnostics, as
// the configuration screen runs them.
void OpenSetupHub()
{
    ProductControl().Plugin().runSetup(true, 0);
}

void OpenCalibrationMenu()
{
    ProductControl().Plugin().runCalibration(0);
}

void OpenProductDiagnostics()
{
    ProductControl().Plugin().runDiagnostics(0);
}

// The diagnostics after a day's planting: the alarms the master raised
// logged by the plugin as it logs them.
void OpenProductDiagnosticsAfterADay()
{
    CKeltoPlugin& plugin = ProductControl().Plugin();
    if (plugin.ReadFaultLogFile().isEmpty()) {
        plugin.AddFaultLogEntry(3, QStringLiteral("Row 7 blocked"));
        plugin.AddFaultLogEntry(12, QStringLiteral("Channel 2 product low"));
        plugin.AddFaultLogEntry(5, QStringLiteral("Ground speed signal lost"));
    }
    OpenProductDiagnostics();
}

// A form the setup hub opens with one of its buttons.
std::function<void()> FromSetupHub(const char* button)
{
    return Within("KeltoSetupDialog", Press(button), &OpenSetupHub);
}

// A calibration the menu opens: the item under the group (a channel, or the
// speed sensors' group) with that id.
std::function<void()> FromCalibrationMenu(int group, int item)
{
    return Within(
        "KeltoCalibrationDialog",
        [group, item](QWidget* form) {
            auto* menu = qobject_cast<KeltoCalibrationDialog*>(form);
            auto* items = form->findChild<QTreeWidget*>("calibrationItems");
            ASSERT_TRUE(menu && items);
            for (int i = 0; i < items->topLevelItemCount(); ++i) {
                QTreeWidgetItem* top = items->topLevelItem(i);
                for (int c = 0; c < top->childCount(); ++c)
                    if (KeltoCalibrationDialog::ItemId(top) == group &&
                        KeltoCalibrationDialog::ItemId(top->child(c)) == item) {
                        menu->onCalibrationItemClick(top->child(c));
                        return;
                    }
            }
            ADD_FAILURE() << "the calibration menu has no item " << item << " under " << group;
        },
        &OpenCalibrationMenu);
}

// A steering calibration form as the vehicle calibration hub opens it for
// the procedure, with the calibration record it read from the controller.
std::function<void()> FromSteeringCalibration(int procedure)
{
    return [procedure] {
        Steering();
        CSteerlineCalibrationDialog hub;
        hub.SetController(eSteeringPurposeVehicle);
        hub.move(0, 0);
        GuiHarness::ShowFrameless(&hub);
        EXPECT_TRUE(GuiHarness::ProcessUntil([&hub] { return hub.GetList()->isEnabled(); }, ScaledTimeoutMs(30000)))
            << "the calibration hub got no record from the controller";
        hub.RunCalibration(procedure);
        hub.hide();
    };
}

// A form the vehicle's steering controller's setup opens, made as it makes
// it, with the controller answering.
template <class T>
SScreen ForSteering(const char* name, Fills typical = {})
{
    SScreen screen{name,
                   [] {
                       Steering();
                       auto form = std::make_unique<T>();
                       form->SetController(eSteeringPurposeVehicle);
                       return std::unique_ptr<QWidget>(form.release());
                   },
                   {},
                   std::move(typical)};
    screen.settleMs = 500;
    return screen;
}

// ---- the longest values the forms show --------------------------------------

// The GPS status form with a fix of every quality, at the field's height
// and then with the longest height; the position is kilometres from the
// field's origin, so that its east and north are long too.
Fills GPSStatusFills()
{
    Fills fills;
    for (const double altitude : {76.5, -1234.567}) {
        for (int quality = 0; quality < kQualityCodes; ++quality)
            fills.push_back([quality, altitude](QWidget*) {
                FPL_ltp_set_origin(WalkOrigin());
                PublishRecord(LongFix(quality, altitude));
                FPL_ltp_clear_origin();
            });
    }
    return fills;
}

// The vehicle diagnostics' three pages with readings as long as they get,
// the GPS status in each of its words.
Fills VehicleDiagnosticsFills()
{
    Fills fills;
    for (int quality = 0; quality < kQualityCodes; ++quality)
        fills.push_back(On<CVehicleDiagnosticsDialog>([quality](CVehicleDiagnosticsDialog& form) {
            form.onButtonGuidance();
            form.SetSpeed(-27.7f);
            form.SetHeading(-359.9f);
            form.SetHeadingError(-179.9f);
            form.SetRoll(-89.9f);
            form.SetXTE(-99.99f);
            form.SetGPSStatus(quality, 24);
            form.SetVehicleDirection(quality % 4);
            form.SetAggressiveness(1.5f);
            form.SetXTEHistoryScale(9.99f);
        }));
    fills.push_back(On<CVehicleDiagnosticsDialog>([](CVehicleDiagnosticsDialog& form) {
        form.onButtonSteering();
        form.SetPWM(-100.0f, -100.0f);
        form.SetDesired(-60.0f);
        form.SetActual(-60.0f);
        form.SetDesiredPressures(-999.9f, -999.9f);
        form.SetActualPressures(-999.9f, -999.9f);
    }));
    fills.push_back(On<CVehicleDiagnosticsDialog>([](CVehicleDiagnosticsDialog& form) {
        form.onButtonDetails();
        form.SetAccelerometerVoltages(-4.99f, -4.99f, -4.99f);
        form.SetAccelerations(-9.99f, -9.99f, -9.99f);
        form.SetGyroVoltages(-4.99f, -4.99f, -4.99f);
        form.SetTurnRates(-99.9f, -99.9f, -99.9f);
        form.SetVehicleVoltage(99.9f);
    }));
    return fills;
}

// The ground speed calibration with the largest constants and counts the
// master reports and each of its failure texts.
Fills GroundSpeedCalibrationFills()
{
    return {On<CGroundSpeedCalibrationDialog>([](CGroundSpeedCalibrationDialog& form) {
                CPulseValuesEvent pulses(CGroundSpeedCalibrationDialog::kMaxConstant - 1, 30479);
                form.HandleEvent(&pulses);
            }),
            On<CGroundSpeedCalibrationDialog>([](CGroundSpeedCalibrationDialog& form) {
                form.ShowSensorFailure(QCoreApplication::translate("CGroundSpeedCalibrationDialog",
                                                                   "Too many pulses received"));
            }),
            On<CGroundSpeedCalibrationDialog>([](CGroundSpeedCalibrationDialog& form) { form.ShowNotMovingFailure(); }),
            On<CGroundSpeedCalibrationDialog>([](CGroundSpeedCalibrationDialog& form) { form.ShowNoGPSFailure(); })};
}

// The ground speed calibration of a day's work: a good fix, Start pressed,
// the master reporting the sensor's constant (as the set-up gives it) and
// the pulses counted on the way, and 20 m driven at working speed.
Fills GroundSpeedCalibrationUnderWay()
{
    return {On<CGroundSpeedCalibrationDialog>([](CGroundSpeedCalibrationDialog& form) {
        SGPSData fix = TypicalFix();
        fix.m_QualityLevel = CGroundSpeedCalibrationDialog::kGoodQuality;
        form.OnPosition(fix);
        form.onStartClick();
        form.OnPosition(fix);
        const LLAPoint start = fix.m_Position.GetLLA();
        // 20 m on along the parallel.
        fix.m_Position = CPosition(LLAPoint{start.latitude, start.longitude + 20.0 / (111320.0 * std::cos(start.latitude * M_PI / 180.0)),
                                            start.altitude},
                                   true);
        CPulseValuesEvent pulses(7620, 1524);
        form.HandleEvent(&pulses);
        form.OnPosition(fix);
    })};
}

// A calibration form's channel as the master reports it at its largest:
// full output, the highest frequency, speed and count, the largest K-factor
// and spreader constant.
Fills ChannelDetailsFills()
{
    return {On<CBaseCalibrationDialog>([](CBaseCalibrationDialog& form) {
        CChannelDetailsEvent details(form.GetChannel(), 0, 100.0, 9999.0, 9999.9, 999999, 99999.9, 99999.9, 99.9,
                                     999.99);
        form.HandleEvent(&details);
    })};
}

// The steering page with what the controller reports: the valve outputs,
// the pressures commanded and measured on both sides.
bool SteeringPageReadings(QWidget* form)
{
    const auto* pwm = form->findChild<QProgressBar*>("progressBarPWM1");
    for (const char* name : {"textLabelCmdPressure1", "textLabelCmdPressure2", "textLabelMeasPressure1",
                             "textLabelMeasPressure2"}) {
        const auto* label = form->findChild<QLabel*>(name);
        if (!label || label->text().trimmed().isEmpty())
            return false;
    }
    return pwm && pwm->value() > 0;
}

// ---- the display's, the receivers' and the serial plugins' forms, reached from the configuration screen ----

// The keys of the configuration screen on a plugin's row.
enum class EPluginKey
{
    eSetup,
    eCalibrate,
    eDiagnostics,
};

// The plugin whose row of the configuration screen a key is on: by its name
// or by its type.
struct SPluginRow
{
    SPluginRow(const char* name) : name(name) {}
    SPluginRow(int type) : type(type) {}
    const char* name = nullptr;
    int type = -1;
};

// A plugin of the display's plugin manager, by its type.
template <class T>
T* PluginOfType(int type)
{
    CPluginManager* manager = CSystem::getPluginManager();
    T* plugin = manager ? dynamic_cast<T*>(manager->findPlugin(type)) : nullptr;
    EXPECT_NE(plugin, nullptr) << "no plugin of type " << type;
    return plugin;
}

// The plugin of that name as the configuration screen lists it, on its node
// of the set-up (as the system's start gives it).
CPlugin* PluginNamed(const char* name)
{
    CPluginManager* manager = CSystem::getPluginManager();
    ConfigItem* root = CSystem::getConfigRoot();
    for (CPlugin* plugin : manager ? manager->getPlugins() : QList<CPlugin*>()) {
        if (plugin->name(0) != QLatin1String(name))
            continue;
        if (!plugin->configurationNode() && root)
            plugin->setConfiguration(root->getItem("plugins." + std::string(name), true));
        return plugin;
    }
    ADD_FAILURE() << "no plugin " << name << " in the plugin manager";
    return nullptr;
}

// A key of the configuration screen, as the screen runs it on the plugin's
// row (page 0) or on one of its sub-pages, once the password is given
// (Setup with no field open). A plugin named is made active on its node of
// the configuration (the screen lists the active plugins alone), as the
// system's start gives it, with `node` set up first; one given by its type
// is run as the system's start left it.
std::function<void()> PluginKey(SPluginRow row, EPluginKey key, int page = 0,
                                std::function<void(ConfigItem&)> node = {})
{
    return [row, key, page, node] {
        CPluginManager* manager = CSystem::getPluginManager();
        ConfigItem* root = CSystem::getConfigRoot();
        ASSERT_TRUE(manager && root);
        // Made active first: on its node the plugin is found as the screen
        // lists it, set up as the system's start sets it up.
        if (row.name) {
            ConfigItem* nodes = root->getItem("plugins", true);
            ConfigItem* own = nodes->getItem(row.name, true);
            own->setBool("active", true);
            if (node)
                node(*own);
            manager->configure(nodes);
        }
        CPlugin* plugin = row.name ? PluginNamed(row.name) : PluginOfType<CPlugin>(row.type);
        if (!plugin)
            return;
        switch (key) {
        case EPluginKey::eSetup:
            plugin->runSetup(true, page);
            break;
        case EPluginKey::eCalibrate:
            plugin->runCalibration(page);
            break;
        case EPluginKey::eDiagnostics:
            plugin->runDiagnostics(page);
            break;
        }
    };
}

// The System plugin's setup: the display setup.
std::function<void()> FromDisplaySetup(const char* button)
{
    return Within("DisplaySetup", Press(button), PluginKey("System", EPluginKey::eSetup));
}

// The lightbar settings from the display setup's Lightbar key, on the
// display connected to its steering controller (which drives the lightbar),
// with the look-ahead its dealer set.
void LightbarOfTheSteeredTractor()
{
    // The plugins made first, as at the program's start, then the controller
    // answers (the plugins, once made, no longer say it is connected).
    CSystem::getPluginManager();
    Steering();
    if (g_pPreferences)
        g_pPreferences->m_lookAheadTime.Set(1.0);
    FromDisplaySetup("lightbarButton")();
}

// The steering controller's receiver, as a dealer sets up a steered tractor:
// a receiver with its own display and keys (its Panelink) on P4, which
// reported RTK and WAAS when it last connected, taking RTK corrections from
// the farm's base on network 42.
constexpr int kFarmNetwork = 42;
void SteeringReceiverOnP4(ConfigItem& steering)
{
    ConfigItem* gps = steering.getItem("gps", true);
    gps->setInt("port", 0);
    gps->setInt("selected_receiver_type", 0);
    gps->setInt("available_correction_types", eAvailableRTK | eAvailableWAAS);
    gps->setInt("selected_correction_type", eCorrectionRTK);
    CSystem::getConfigRoot()->setInt("plugins.rtk_network_id", kFarmNetwork);
}

// The Steerline plugin's GPS receiver page: the receiver settings, with its
// NMEA output key, on the display connected to its steering controller,
// whose receiver answers as the dealer left it: RTK from the farm's base on
// its radio, named as the receiver names itself (the receiver the
// controller's status and the GPS status name).
std::function<void()> FromSteeringReceiverSetup()
{
    return [] {
        SteeringReceiverOnP4(*CSystem::getConfigRoot()->getItem("plugins.Steerline", true));
        CSystem::getPluginManager();
        // The rig's controller has the receiver on RTK from network 42 (the
        // farm's); its corrections come in on the receiver's radio.
        Steering().Controller().values["RORadioProductID"] = "2";
        PluginKey("Steerline", EPluginKey::eSetup, 1, &SteeringReceiverOnP4)();
    };
}

// The controller's NMEA output as a dealer sets it for a logger in the cab:
// GGA and VTG five times a second at 38400 baud.
void NmeaOutputToALogger()
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_nmeaOutputMessageRate.Set(6);
    g_pPreferences->m_nmeaOutputBaudRate.Set(4);
    g_pPreferences->m_nmeaMessageOutputEnable[1].Set(true);
    g_pPreferences->m_nmeaMessageOutputEnable[3].Set(true);
}

// The Panelink screen as the receiver settings' Panelink key shows it
// (beside the settings, not blocking them), kept when the settings close.
std::unique_ptr<QWidget> PanelinkOfTheReceiver()
{
    QPointer<RemoteDeviceInterface> shown;
    Within("CGPSReceiverSettingsDialog",
           [&shown](QWidget* form) {
               Press("panelinkButton")(form);
               shown = static_cast<CGPSReceiverSettingsDialog*>(form)->remoteScreen();
               if (shown)
                   shown->setParent(nullptr, shown->windowFlags());
           },
           FromSteeringReceiverSetup())();
    return std::unique_ptr<QWidget>(shown.data());
}

// The receiver's two display lines as its data thread passes them on while
// the Panelink screen is open: its position page with an RTK fix.
void ReceiverScreenLines(QWidget*)
{
    const char* lines[] = {"RTK FIXED  SV 14", "HDOP 0.8  AGE 1s"};
    for (int row = 0; row < 2; ++row) {
        SRDIScreenLine line;
        std::snprintf(line.m_Text, sizeof line.m_Text, "%s", lines[row]);
        line.m_LineNumber = row;
        line.m_Purpose = 1;
        g_Dispatcher.Publish(std::make_shared<SRDIScreenLineMessage>(line));
    }
    GuiHarness::ProcessUntil(
        [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* label = top->findChild<QLabel*>("textLabelBottom"); label && label->text().startsWith("HDOP"))
                    return true;
            return false;
        },
        ScaledTimeoutMs(5000));
}

// A receiver on P4, as the port's raw view sees it: a pseudo-terminal
// linked at P4's device before the port is opened, then a real receiver's
// log sent epoch by epoch, five a second, as the receiver sends it, until
// the view shows a screenful of its sentences (then it stops, so that the
// form stands still while it is judged).
PtyPeer& ReceiverOnP4()
{
    static PtyPeer peer;
    return peer;
}

void ReceiverLinkedAtP4()
{
    EXPECT_TRUE(DisplayOnRoot::ConnectAtPort(ReceiverOnP4(), "/dev/ttyS1")) << "no line behind P4";
}

void ReceiverSendsItsLog(QWidget* form)
{
    const std::string shared = SharedDataDir();
    if (shared.empty())
        return;
    DisplayOnRoot::EpochFeed feed;
    feed.Start(NmeaLogText::LogEpochTexts((shared + "/nmea/gpsd-ublox-zed-f9p-nmea.log").c_str()), 0,
               [](const std::string& epoch) { ReceiverOnP4().WriteAll(epoch); });
    const auto* view = form->findChild<QTextEdit*>("rawDataText");
    EXPECT_TRUE(GuiHarness::ProcessUntil([view] { return view && view->document()->blockCount() >= 16; },
                                         ScaledTimeoutMs(30000)))
        << "the receiver's sentences did not reach the view";
}

// The serial data input as a dealer sets it up for a sensor on P5 that
// sends its rate in records of its own: "$RATE," before the rate, a line
// end after it, logged every 10 s.
void RateRecordsFromASensor()
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_remoteInputPrefix.Set("$RATE,");
    g_pPreferences->m_remoteInputSuffix.Set("\\0D\\0A");
    g_pPreferences->m_remoteInputInterval.Set(10);
}

// The display's output as a dealer sets it up for a soil sampler: a pulse
// of 200 ms every 50 m along the line, within 1 m of each mark, half a
// second ahead.
void SoilSamplerEveryFiftyMetres()
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_remoteOutputType.Set(2);
    g_pPreferences->m_distanceBasedInterval.Set(50.0);
    g_pPreferences->m_duration.Set(0.2);
    g_pPreferences->m_withinDistance.Set(1.0);
    g_pPreferences->m_remoteOutputLeadTime.Set(0.5);
}

// The port settings form as a caller runs it, preset with its port's codes:
// 38400 baud, no parity, 8 data bits, 1 stop bit.
std::unique_ptr<QWidget> PortSettingsOfP4()
{
    auto form = std::make_unique<CPortSettingsDialog>();
    form->setPortSettings(4, 0, 3, 0);
    return form;
}

// ---- the levelling, survey and mapping forms, opened from their plugins' own
// setup keys and forms, with the features, swaths and site they work on ------

// The field's feature dictionaries as a farm keeps them: a few points,
// lines and areas, the first of each chosen on the feature buttons (the
// fourth button a second point), the points mapped at the boom's centre,
// lines and areas at its left end.
void FeaturesInTheFieldsDictionary()
{
    SPointFeatureEntry trough = TypicalPointFeature();
    trough.m_id = 3002;
    trough.m_name = QStringLiteral("Water trough");
    trough.m_color = 6;
    SLineFeatureEntry drain = TypicalLineFeature();
    drain.m_id = 1002;
    drain.m_name = QStringLiteral("Drain west");
    drain.m_color = 9;
    SAreaFeatureEntry stony = TypicalAreaFeature();
    stony.m_id = 2002;
    stony.m_name = QStringLiteral("Stony rise");
    stony.m_color = 11;
    const SPointFeatureEntry rocks = TypicalPointFeature();
    const SLineFeatureEntry fence = TypicalLineFeature();
    const SAreaFeatureEntry wet = TypicalAreaFeature();
    FeaturesOnTheButtons({{&rocks, SelectFeature::ePoint, 1},
                          {&trough, SelectFeature::ePoint, 4},
                          {&fence, SelectFeature::eLine, 2},
                          {&drain, SelectFeature::eLine, 0},
                          {&wet, SelectFeature::eArea, 3},
                          {&stony, SelectFeature::eArea, 0}});
    ASSERT_NE(g_pPreferences, nullptr);
    g_pPreferences->m_pointFeatures.Set(1);
    g_pPreferences->m_lineAndAreaFeatures.Set(0);
}

// The mapping plugin's setup key on the configuration screen, the card in
// and the field's features in its dictionaries.
void OpenFeatureSetup()
{
    FeaturesInTheFieldsDictionary();
    if (auto* mapping = PluginOfType<CMappingPlugin>(CGradeonPlugin::kMappingPluginType))
        mapping->runSetup(false, 0);
}

// The feature list as the active-feature form's first button opens it.
std::function<void()> FromFeatureSlot()
{
    return Within("SelectActiveFeature", Press("pushButtonActiveFeature1"), &OpenFeatureSetup);
}

// The colour palette as the point edit's Color key opens it, the point
// edit opened with Edit on the slot's point, highlighted as the driver
// touches it in the list.
std::function<void()> FromFeatureColourKey()
{
    return Within("FormPointFeature", Press("pushButtonColor"),
                  Within(
                      "SelectFeature",
                      [](QWidget* form) {
                          if (auto* points = form->findChild<QListWidget*>("listBoxPoint"))
                              points->setCurrentRow(0);
                          Press("pushButtonEdit")(form);
                      },
                      FromFeatureSlot()));
}

// The swath management form as the guidance toolbar's swath key opens it
// on the open field, and a form one of its keys opens.
std::function<void()> FromSwathSetup(const char* button)
{
    return Within("CSwathSetup", Press(button), [] { CSwathSetup::Run(GuiServices::Field()); });
}

// Access paths as a farm that sprays from tramlines keeps them in the
// guidance library: a 2.40 m path after every third swath, two swaths in
// the first group, the A-B line the first of them, guidance to the swaths.
// Put back once the form is shut.
void OpenAccessPathsOfATramlinedField()
{
    struct SAccessPaths
    {
        double width;
        int period[3];
        unsigned guideTo;
    };
    auto swap = [](const SAccessPaths& set) {
        FPL_ScopedLock lock;
        SAccessPaths was{};
        FPL_GetAccessPaths(&was.width, &was.period[0], &was.period[1], &was.period[2]);
        was.guideTo = FPL_GetAccessPathGuideTo();
        FPL_SetAccessPaths(set.width, set.period[0], set.period[1], set.period[2]);
        FPL_SetAccessPathGuideTo(set.guideTo);
        return was;
    };
    const SAccessPaths kept = swap({2.4, {3, 2, 1}, 0});
    FromSwathSetup("accessPathsButton")();
    swap(kept);
}

// The levelling blade's valve module answering on the CAN test hub (an
// RX650 on the first bus, the module the driver confirmed when the blade
// was set up), on the fake CAN clock that a timer of the GUI thread moves
// on, stepping the plugin's blade controller as the controller manager
// does; while it lives the levelling plugin runs, active on its node, its
// controller having found the module.
class CLevellingRig
{
public:
    explicit CLevellingRig(CGradeonPlugin& plugin) : m_plugin(plugin), m_module(m_hub, 0, 0x80, {})
    {
        s_can = &m_can;
        CGDController::SetPortFinder([](int bus) { return s_can ? s_can->GetPort(bus) : nullptr; });
        PluginServices::SetLevellingControllerHooks([this](CGDController* c) { m_controller = c; },
                                                    [this](CGDController* c) {
                                                        if (m_controller == c)
                                                            m_controller = nullptr;
                                                    });
        QObject::connect(&m_steps, &QTimer::timeout, [this] {
            m_hub.Settle();
            Platform::CanClock::Advance(10);
            m_can.PollOnce();
            m_hub.Settle();
            if (m_controller)
                m_controller->Update();
            m_can.PollOnce();
            m_hub.Settle();
        });
    }
    ~CLevellingRig()
    {
        m_steps.stop();
        m_plugin.stop();
        PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
        CGDController::SetPortFinder(nullptr);
        s_can = nullptr;
    }

    // The plugin started on its node with the module found; false (and a
    // failure) when the module was not reached.
    bool Start()
    {
        if (!m_hub.IsListening() || !m_hub.WaitForClients(0, 1) || !m_hub.WaitForClients(1, 1)) {
            ADD_FAILURE() << "the CAN manager did not reach the test hub";
            return false;
        }
        m_steps.start(1);
        m_module.Claim();
        // Active, as the plugin selection stores it; each plugin given its
        // node as the system's start gives them.
        ConfigItem* root = CSystem::getConfigRoot();
        CPluginManager* manager = CSystem::getPluginManager();
        if (!root || !manager) {
            ADD_FAILURE() << "no configuration or plugin manager";
            return false;
        }
        const std::string node = "plugins." + m_plugin.name(0).toStdString();
        root->setBool(node + ".active", true);
        ConfigItem* blade = root->getItem(node, true);
        blade->setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
        // The gains and the deadband the blade was tuned to last season.
        blade->setDouble("PGainRaise", 1.4);
        blade->setDouble("PGainLower", 1.2);
        blade->setDouble("DeadBand", 0.02);
        manager->configure(root->getItem("plugins", true));
        m_plugin.start();
        const bool found = GuiHarness::ProcessUntil(
            [this] { return m_plugin.GetController() && m_plugin.GetController()->GetValveModuleType() != 0; },
            ScaledTimeoutMs(30000));
        EXPECT_TRUE(found) << "the blade controller did not find its valve module";
        return found;
    }

private:
    static inline CanManager* s_can = nullptr;
    ScreenRigs::SSystemCanStopped m_systemCanStopped;
    SFakeCanClock m_clock;
    CGradeonPlugin& m_plugin;
    CCanHub m_hub;
    CanManager m_can;
    CValvePersona m_module;
    CGDController* m_controller = nullptr;
    QTimer m_steps;
};

// A form the levelling plugin opens, its blade's module answering.
std::function<void()> WithTheBladesModule(std::function<void(CGradeonPlugin&)> open)
{
    return [open] {
        auto* levelling = PluginOfType<CGradeonPlugin>(8);
        if (!levelling)
            return;
        CLevellingRig rig(*levelling);
        if (rig.Start())
            open(*levelling);
    };
}

// The levelling plugin's setup key, and a form its setup opens, the
// blade's module answering.
std::function<void()> FromLevellingSetup(const char* button)
{
    return Within("CGDSetup", Press(button),
                  WithTheBladesModule([](CGradeonPlugin& levelling) { levelling.runSetup(false, 0); }));
}

// The design choice as the levelling plugin makes it for the open field
// (its blade's module answering, the plugin's chooser installed): three
// designs of the farm on the card's "Designs" folder, as the office
// software writes them (each a 40 m grid of 4 m cells near the field; the
// files written when the walk is built, make_walk_designs.py), the field
// "North" of the season open without a place yet, so that every design is
// offered.
void ChooseTheDesignOfTheOpenField()
{
    const QString folder = Platform::Path("/mnt/cardext/Tillnav/Designs/");
    QDir().mkpath(folder);
    const QString written = QStringLiteral(PELVAN_WALK_DESIGNS);
    const QDir designs(written);
    const QStringList names = designs.entryList({QStringLiteral("*.gps")}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 3) << "the walk's designs are not in " << written.toStdString();
    for (const QString& name : names) {
        QFile::remove(folder + name);
        ASSERT_TRUE(QFile::copy(designs.filePath(name), folder + name)) << "the design " << name.toStdString()
                                                                         << " did not reach the card";
    }
    WithTheBladesModule([](CGradeonPlugin&) {
        CField* field = CSystem::getField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->Open("Walk farms", "Home", "North", "Spring")) << "the field did not open";
        field->SetGradeonSystem(new CGradeonSystem());
        field->GetLevelDesignStore().SelectDesign();
        field->Close();
    })();
}

// The survey plugin's setup key.
void OpenSurveySetup()
{
    if (auto* survey = PluginOfType<CGradeonDesignerPlugin>(CGradeonDesignerPlugin::kPluginType))
        survey->runSetup(false, 0);
}

// The plane of two slopes on a site with its master benchmark A and two
// points B and C surveyed 150 m east and north of it: a fall of 0.10 % to
// the east and 0.05 % to the north (nothing opens it but its caller).
std::unique_ptr<QWidget> TwoSlopePlaneOfABenchedSite()
{
    auto form = std::make_unique<GD2PointSlopePlaneDialog>();
    form->SetPoints(CPoint3D(0.0, 0.0, 0.25), CPoint3D(150.0, 0.0, 0.10), CPoint3D(0.0, 150.0, 0.175), nullptr);
    return form;
}

// The driver's two slopes typed on the plane form, as its keypads announce
// them: the fall of 0.10 % toward B and of 0.05 % toward C (each entry
// drawn over the placeholder of that name).
void TwoSlopesTyped(QWidget* form)
{
    for (const auto& [placeholder, percent] : {std::make_pair("lineEditABSlope", -0.10), std::make_pair("lineEditSlopeToC", -0.05)}) {
        const auto* holder = form->findChild<QLineEdit*>(QString::fromLatin1(placeholder));
        CLineEditX* entry = nullptr;
        for (CLineEditX* candidate : form->findChildren<CLineEditX*>())
            if (holder && candidate->geometry() == holder->geometry())
                entry = candidate;
        if (!entry) {
            ADD_FAILURE() << "no entry over " << placeholder;
            continue;
        }
        entry->SetDouble(percent, 3);
        Q_EMIT entry->ValueChanged();
    }
}

// The point-to-slope entry with the slope the preference keeps for a
// field falling gently to its drain: 0.12 degrees.
std::unique_ptr<QWidget> PointToSlopeOfADrainedField()
{
    if (g_pPreferences)
        g_pPreferences->m_slope.Set(0.12);
    return std::make_unique<GDPointToSlopeDialog>();
}

// ---- plugins' keys and the forms they open, with the card's data ----------

// A touch on the row of the list of that name that shows the text.
std::function<void(QWidget*)> ChooseInList(const char* list, const char* row)
{
    return [list, row](QWidget* form) {
        auto* view = form->findChild<QListWidget*>(QString::fromLatin1(list));
        const QList<QListWidgetItem*> found =
            view ? view->findItems(QString::fromLatin1(row), Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.isEmpty()) {
            ADD_FAILURE() << "no row \"" << row << "\" in " << list;
            return;
        }
        view->setCurrentItem(found.first());
        emit view->itemClicked(found.first());
    };
}

// The card's data dictionary on a farm at work: the display's own lists
// (the walk's farm: its client, farms, fields, events and products) beside
// an outside logger's operators and stoppage reasons.
void DictionaryOfAFarmOnTheCard()
{
    QDir().mkpath(QFileInfo(CDataDictionarySetup::FilePath()).absolutePath());
    QFile own(CDataDictionarySetup::FilePath());
    if (own.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QString lists = QStringLiteral("[Client]\r\n%1\r\n\r\n[Farm]\r\n%2\r\n%3\r\n\r\n[Field]\r\n%4\r\n")
                            .arg(QString::fromUtf8(kWalkFarm.client), QString::fromUtf8(kWalkFarm.farm),
                                 QString::fromUtf8(kWalkClientsOtherFarm), QString::fromUtf8(kWalkFarm.field));
        for (const char* field : kWalkFarmsOtherFields)
            lists += QString::fromUtf8(field) + "\r\n";
        lists += QStringLiteral("\r\n[Event]\r\nPlanting\r\nSpraying\r\n\r\n[Material]\r\nStarter 10-34-0\r\n\r\n");
        own.write(lists.toUtf8());
    }
    own.close();
    StoppageReasonsOnTheCard();
}

// The walk's field's prescription of that use ("seeding"), as its file is named.
QString PrescriptionOfTheField(const char* use)
{
    return QString::fromUtf8(kWalkFarm.field) + " " + QString::fromLatin1(use) + ".gdx";
}

// Two prescriptions of the walk's field on the card, grids of rates as a
// farm's agronomist leaves them (the walk's own, 30 m cells): the seeding
// rate and the liquid fertiliser's.
void PrescriptionsOnTheCard()
{
    const QString folder = Platform::Path("/mnt/cardext/Tillnav/Prescriptions/");
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> grids[] = {
        {"seeding", "82 84 86 86\n80 82 84 86\n78 80 82 84\n"},
        {"liquid N", "160 170 180 190\n150 160 170 180\n140 150 160 170\n"}};
    for (const auto& [use, rows] : grids) {
        QFile grid(folder + PrescriptionOfTheField(use));
        ASSERT_TRUE(grid.open(QIODevice::WriteOnly | QIODevice::Truncate)) << use;
        grid.write(QStringLiteral("ncols 4\nnrows 3\nxllcorner %1\nyllcorner %2\ncellsize 30\nnodata_value -9999\n")
                       .arg(kWalkOriginLongitude, 0, 'f', 6)
                       .arg(kWalkOriginLatitude, 0, 'f', 6)
                       .toLatin1() +
                   rows);
    }
}

// The field opened as the field select opens it, with the prescriptions of
// the card: the root window asks for the field's prescription as it opens
// the field (before setting it up when the field has no origin file yet).
void OpenFieldWithPrescriptions()
{
    PrescriptionsOnTheCard();
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav/Data"));
    CField* field = CSystem::getField();
    ASSERT_NE(field, nullptr);
    FPL_ltp_clear_origin();
    ASSERT_TRUE(field->Open(kWalkFarm.client, kWalkFarm.farm, kWalkFarm.field, kWalkFarm.event));
    GuiServices::ImportPrescriptions();
    field->Close();
}

// A touch on the form's button of that name that opens a form of the class
// a step later (from the form's own timer): the form is waited for, and for
// its close.
std::function<void(QWidget*)> PressAndWaitFor(const char* button, const char* opened)
{
    return [button, opened](QWidget* form) {
        auto seen = std::make_shared<bool>(false);
        GuiHarness::WhenModal([seen](QWidget*) { *seen = true; }, opened, ScaledTimeoutMs(30000));
        Press(button)(form);
        EXPECT_TRUE(GuiHarness::ProcessUntil([seen] { return *seen; }, ScaledTimeoutMs(30000)))
            << button << " opened no " << opened;
    };
}

// The seed varieties a planter's driver keeps (the walk's own names), the
// planter current: the configuration screen's implement key opens its edit.
void VarietiesOfAPlanter()
{
    PlanterImplementCurrent();
    CVarietyList* varieties = CSystemPlugin::GetVarieties();
    ASSERT_NE(varieties, nullptr) << "no variety list";
    varieties->Clear();
    const std::pair<const char*, QRgb> kept[] = {
        {"Early hybrid 9614", qRgb(60, 180, 75)}, {"Mid season 112", qRgb(255, 225, 25)}, {"Late white 207", qRgb(0, 130, 200)}};
    for (const auto& [name, colour] : kept) {
        auto* variety = new CVariety();
        variety->SetName(QString::fromLatin1(name));
        variety->SetColour(colour);
        varieties->Add(variety);
    }
}

// The Assign key for each variety in turn, its rows given on the range form
// as the driver gives them there.
Fills::value_type VarietiesAssignedToRows()
{
    return On<VarietySetupDialog>([](VarietySetupDialog& form) {
        const CImplement* implement = COperationsManager::CurrentImplement();
        EXPECT_EQ(form.RowCount(), 24) << "the rows of " << (implement ? implement->getName().toStdString() : "no implement")
                                       << " (" << (implement ? implement->getRows() : 0) << ")";
        const std::pair<int, int> ranges[] = {{1, 12}, {13, 20}, {21, 24}};
        for (int i = 0; i < 3; ++i) {
            form.VarietyList()->setCurrentRow(i);
            const auto [start, end] = ranges[i];
            GuiHarness::WhenModal(
                [start = start, end = end](QWidget* shown) {
                    if (auto* range = qobject_cast<CVarietyAssignment*>(shown)) {
                        range->SetRows(start, end);
                        Press("okButton")(range);
                    }
                },
                "CVarietyAssignment", ScaledTimeoutMs(30000));
            GuiHarness::Click(form.AssignButton());
        }
    });
}

void OpenImplementEdit()
{
    EditImplement form;
    form.exec();
}

// The sprayer the boom controller works, the current implement (after the
// walk's three): its 24 m boom of eight 3 m sections and both fence
// nozzles, as the rig's controller takes it; and the flow calibration's
// speed and nozzles as the driver last set them: the sprayer's working
// 9.5 km/h and its 48 nozzles.
void SprayerCurrent()
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    ImplementCurrent(kPlanterImplement);
    constexpr int kSprayer = kPlanterImplement + 1;
    while (app->GetImplementCount() <= kSprayer)
        app->AddImplement();
    CImplement* sprayer = app->GetImplement(kSprayer);
    SetUpImplement(sprayer, QStringLiteral("Sprayer boom 24 m"), 24.0, 0.0, 0, 8);
    sprayer->setFenceSections(true, true);
    app->SelectImplement(kSprayer);
    if (g_pPreferences) {
        g_pPreferences->m_flowCalSpeed.Set(9.5);
        // Nozzles 50 cm apart along the boom.
        g_pPreferences->m_flowCalNozzles.Set(48);
    }
}

// The Swiftarm plugin's calibration key: the implement calibration menu on
// the boom controller (answering on the test hub), its forms finding the
// controller as the program finds it, the speed given on the forms.
void OpenImplementCalibration()
{
    SprayerCurrent();
    CVRNalve* driver = &ScreenRigs::Swiftarm().Driver();
    NalveForms::SetDriverFinder([driver] { return driver; });
    driver->SetSpeedSource(CNalvePlugin::kExternalSpeedSource);
    {
        ImplementCalibrationDialog menu(nullptr);
        menu.exec();
    }
    driver->SetSpeedSource(0);
    driver->SetSectionOnMask(0);
    NalveForms::SetDriverFinder(nullptr);
}

// The flow calibration's Calibrate key, on the menu's "Flow Calibration".
std::function<void()> FromFlowmeterCalibrate()
{
    return Within("CVRNalveFlowCalibration", Press("flowmeterCalibrate"),
                  Within("ImplementCalibrationDialog", ChooseInList("calibrationItems", "Flow Calibration"),
                         &OpenImplementCalibration));
}

// The flow test under way: Start Flow pressed, every section open, the
// controller spraying and its flow averaged (within 2 % of the 71.1 L/min
// the controller meters and the form calculates for the boom).
Fills::value_type FlowTestUnderWay()
{
    return Answered(Press("buttonStartFlow"),
                    [](QWidget* form) {
                        const auto* test = qobject_cast<CFlowCalibrationTestDialog*>(form);
                        return test && ScreenRigs::Swiftarm().Driver().GetAppliedRate() > 183.0 &&
                               test->GetAveragedFlow() > 69.7;
                    },
                    "flow", 3 * CFlowCalibrationTestDialog::kTickMs);
}

void SpreadOverTheDay(const QString& path);

// The boom test as the Swiftarm plugin's diagnostics key opens it, after
// the controller reported two errors of a day's spraying (which its driver
// logs on the card); its View Fault Log key.
void OpenNalveFaultLog()
{
    ScreenRigs::CSwiftarmRig& rig = ScreenRigs::Swiftarm();
    QFile::remove(CVRNalve::FaultLogPath());
    rig.ReportError(82, 1, 103);
    rig.ReportError(70, 0, 0);
    EXPECT_TRUE(GuiHarness::ProcessUntil(
        [] { return CFaultLogFile(CVRNalve::FaultLogPath()).GetEntries().size() >= 2; }, ScaledTimeoutMs(30000)))
        << "the driver logged no error of the controller";
    SpreadOverTheDay(CVRNalve::FaultLogPath());
    std::unique_ptr<QWidget> test = NalveTestWithItsController();
    GuiHarness::ShowFrameless(test.get());
    GuiHarness::ProcessUntil([&test] { return NalveTestConnected(test.get()); }, ScaledTimeoutMs(30000));
    Press("viewFaultLogButton")(test.get());
    test->hide();
}

// Two earlier backups of the master's configuration on the card, written
// and named as the setup's Backup writes and names them (time stamp, the
// master's model code and serial).
void BackupsOnTheCard()
{
    CKeltoConfig config;
    ConfigItem* workingSet = config.FindWorkingSet(config.GetCurrentWSMTSerial(), config.GetCurrentWSMTModel(), false);
    ASSERT_NE(workingSet, nullptr) << "the master's working set is not stored";
    const QString folder = Platform::Path("/mnt/cardext/Tillnav/VRC/Saved Configurations/");
    QDir().mkpath(folder);
    for (const char* stamp : {"14Mar26_0742", "02Sep26_1605"}) {
        const QString name = QString::fromLatin1(stamp) + "_" + config.GetCurrentWSMTModelCode() + "-" +
                             QString::number(config.GetCurrentWSMTSerial()) + ".cfg";
        const std::string path = (folder + name).toStdString();
        EXPECT_TRUE(KeltoSavedConfiguration::Write(path, workingSet, config.GetMaterialsNode()));
        KeltoSavedConfiguration::SConfiguration saved;
        std::string why;
        EXPECT_EQ(KeltoSavedConfiguration::Read(path, saved, why), KeltoSavedConfiguration::EReadResult::Loaded)
            << name.toStdString() << ": " << why;
    }
}

// The later backup touched in the list, to be overwritten.
void ChooseTheLaterBackup(QWidget* form)
{
    if (auto* list = form->findChild<QListWidget*>("listBoxKeltoConfigFileList"))
        list->setCurrentRow(list->count() - 1);
}

// The productivity logger's settings as a day's work leaves them: the
// operator the logger prompted for.
void ProductivityOperatorKept()
{
    if (CPlugin* plugin = PluginNamed("Productivity Monitoring"))
        if (ConfigItem* node = plugin->configurationNode())
            node->setString("Operator ID", "7 - Driver one");
}

// ---- the display's own forms, reached by their keys, with what they work on ---

// The administration mode as the driver left it, restored afterwards.
class CAdminModeWhile
{
public:
    explicit CAdminModeWhile(bool on)
    {
        if (CPelvanApplication* app = CPelvanApplication::Instance()) {
            m_was = app->IsAdminMode();
            app->SetAdminMode(on);
        }
    }
    ~CAdminModeWhile()
    {
        if (CPelvanApplication* app = CPelvanApplication::Instance())
            app->SetAdminMode(m_was);
    }
    CAdminModeWhile(const CAdminModeWhile&) = delete;
    CAdminModeWhile& operator=(const CAdminModeWhile&) = delete;

private:
    bool m_was = false;
};

// The action run with the administration mode on (the driver gave the
// password before) or off (the display asks for it).
std::function<void()> WithAdminMode(bool on, std::function<void()> open)
{
    return [on, open] {
        CAdminModeWhile mode(on);
        open();
    };
}

// The passwords the dealer installed on the display, and none of the wrong
// tries of an earlier prompt counted.
constexpr char kAdminPassword[] = "field7";
constexpr char kMasterPassword[] = "dealer42";

class CDealersPasswords
{
public:
    CDealersPasswords()
    {
        CPasswordAttempts::Instance().Reset();
        if (!g_pPreferences)
            return;
        m_admin = g_pPreferences->m_admin.Get();
        m_master = g_pPreferences->m_master.Get();
        EXPECT_TRUE(CPreferences::SetPassword(g_pPreferences->m_admin, QString::fromLatin1(kAdminPassword)));
        EXPECT_TRUE(CPreferences::SetPassword(g_pPreferences->m_master, QString::fromLatin1(kMasterPassword)));
    }
    ~CDealersPasswords()
    {
        CPasswordAttempts::Instance().Reset();
        if (!g_pPreferences)
            return;
        g_pPreferences->m_admin.Set(m_admin);
        g_pPreferences->m_master.Set(m_master);
    }
    CDealersPasswords(const CDealersPasswords&) = delete;
    CDealersPasswords& operator=(const CDealersPasswords&) = delete;

private:
    std::string m_admin;
    std::string m_master;
};

// The text typed on the keyboard key by key (small letters and digits).
std::function<void(QWidget*)> KeysTyped(const char* text)
{
    return [text](QWidget* keyboard) {
        const QList<QPushButton*> keys = keyboard->findChildren<QPushButton*>();
        for (const char* c = text; *c; ++c) {
            const QString caption = QString(QLatin1Char(*c));
            const auto key = std::find_if(keys.begin(), keys.end(), [&](QPushButton* k) {
                return k->isVisible() && k->text() == caption;
            });
            if (key == keys.end()) {
                ADD_FAILURE() << "no key " << *c;
                return;
            }
            GuiHarness::Click(*key);
        }
    };
}

// ... and then OK.
std::function<void(QWidget*)> TypedOnTheKeyboard(const char* text)
{
    return [text](QWidget* keyboard) {
        KeysTyped(text)(keyboard);
        Press("okButton")(keyboard);
    };
}

// The administration password asked as the configuration screen's Calibrate
// on the System plugin asks it (the mode not yet entered), with the
// dealer's passwords installed.
void AskForTheAdminPassword()
{
    CDealersPasswords passwords;
    WithAdminMode(false, PluginKey(0, EPluginKey::eCalibrate))();
}

// The password prompt answered with a wrong password: the form that says so.
void AWrongAdminPassword()
{
    Within("Keyboard", TypedOnTheKeyboard("feild7"), &AskForTheAdminPassword)();
}

// The wrong-password form's "Enter Master Password", the master password
// typed: the form for a new administration password.
void TheMasterPasswordTyped()
{
    Within(
        "WrongPwdDialog",
        [](QWidget* form) {
            GuiHarness::WhenModal(TypedOnTheKeyboard(kMasterPassword), "Keyboard", ScaledTimeoutMs(30000));
            Press("pushButtonEnterMasterPwd")(form);
        },
        &AWrongAdminPassword)();
}

// The card's field records as a season's work leaves them: the walk's farm
// and its client's other farm, another client, their fields and the events
// logged on them.
void FieldRecordsOnTheCard()
{
    const QString client = QString::fromUtf8(kWalkFarm.client);
    const QString farm = client + "/" + QString::fromUtf8(kWalkFarm.farm) + "/";
    const QString events[] = {
        farm + kWalkFarmsOtherFields[0] + "/2026-04-14 Planting",
        farm + kWalkFarmsOtherFields[0] + "/2026-05-02 Spraying",
        farm + kWalkFarm.field + "/" + kWalkFarm.event,
        client + "/" + kWalkClientsOtherFarm + "/" + kWalkFarmsOtherFields[1] + "/2026-04-20 Planting",
        QStringLiteral("Valley Seed Co/Station Farm/Pivot 2/2026-04-22 Planting"),
    };
    for (const QString& event : events)
        EXPECT_TRUE(QDir().mkpath(CField::DataRoot() + "/" + event));
}

// The data screen's "clear external card" key, the records on the card and
// the driver in the administration mode.
void ClearTheCardFromTheDataScreen()
{
    FieldRecordsOnTheCard();
    CAdminModeWhile mode(true);
    FieldManagement screen(nullptr);
    screen.move(0, 0);
    GuiHarness::ShowFrameless(&screen);
    Press("clearExternalCardButton")(&screen);
    screen.hide();
}

// The display setup's time key, as the program installs its runner at
// start-up, the receiver's time of day come with its fixes.
void TimeSetupFromTheDisplaySetup()
{
    g_GPSDateTime.Set(20260414, (7 * 3600 + 42 * 60 + 10) * 1000);
    SRootServices services;
    services.runTimeSetup = [] {
        TimeSetupDialog form(nullptr);
        form.exec();
    };
    RootServices::Install(services);
    FromDisplaySetup("timezoneButton")();
    RootServices::Uninstall();
    g_GPSDateTime.Clear();
}

// The receiver's sentences, as a receiver's log holds them, one every
// 20 ms into its port for as long as this lives; none when the sample logs
// are absent.
class CReceiverSending
{
public:
    explicit CReceiverSending(PtyPeer& port)
    {
        const std::string folder = SharedDataDir();
        std::ifstream log(folder.empty() ? std::string() : folder + "/nmea/gpsd-ublox-zed-f9p-nmea.log");
        for (std::string line; std::getline(log, line);)
            if (!line.empty() && line[0] == '$')
                m_sentences.push_back(line + "\r\n");
        QObject::connect(&m_timer, &QTimer::timeout, [this, &port] {
            if (m_sentences.empty())
                return;
            // Never held up: what the line does not take now is dropped, as
            // a receiver's sentences are when nothing reads them.
            port.WriteAll(m_sentences[m_next], 1);
            m_next = (m_next + 1) % m_sentences.size();
        });
        m_timer.start(20);
    }

private:
    std::vector<std::string> m_sentences;
    std::size_t m_next = 0;
    QTimer m_timer;
};

// The System plugin's diagnostics in the cab: the receiver on P4 (a
// pseudo-terminal in its device's place while the form is open) sending its
// sentences, the planter master and the tractor on the CAN bus.
void SystemDiagnosticsInTheCab()
{
    PtyPeer receiver;
    ASSERT_TRUE(DisplayOnRoot::ConnectAtPort(receiver, "/dev/ttyS1")) << "no receiver in P4's place";
    const std::filesystem::path device = Platform::Path("/dev/ttyS1").toStdString();
    std::error_code error;
    {
        CReceiverSending sending(receiver);
        // A display's memory: 256 MB, 97 MB of it free.
        Platform::SystemInfo::Host::SetMemory(256u << 20, 97u << 20);
        ScreenSetUp::ProductControlChannels();
        ScreenRigs::CPlanterMasterOnTheBus bus;
        EXPECT_TRUE(bus.Claim()) << "the program's CAN manager did not reach the test hub";
        PluginKey(0, EPluginKey::eDiagnostics)();
        Platform::SystemInfo::Host::Reset();
    }
    // Unplugged again, as the walk's other forms find P4.
    std::filesystem::remove(device, error);
}

// Ready once the receiver's bytes are counted (when the sample logs are
// there to send) and the bus's devices seen.
bool CountsTheCabsTraffic(QWidget* form)
{
    const auto* received = form->findChild<QLabel*>("p4ReceivedValue");
    const auto* devices = form->findChild<QLabel*>("CanBDeviceCountValue");
    return received && (received->text() != "0" || SharedDataDir().empty()) && devices && devices->text() != "0";
}

// ---- forms of a driver at work, as the eye found them ----------------------

// A steering calibration opened on a tractor steered by its pumps, whose
// controller keeps pump knees (the pump knees calibration is theirs).
std::function<void()> FromPumpSteeredCalibration(int procedure)
{
    return [procedure] {
        ScreenRigs::Steering(true);
        FromSteeringCalibration(procedure)();
    };
}

// The field selection as the Run button opens it, with the season's field
// records on the card (the walk's farm among them) and the implement in
// use.
void SelectFieldOnTheCard()
{
    WideImplementCurrent();
    FieldRecordsOnTheCard();
    CFieldSelectDialog::Install();
    CField field;
    field.SelectAndOpenField();
    CField::SetFieldChooser(nullptr);
}

// ---- forms of the in-use walk as a driver's set-up fills them ----------------

// The vehicle settings as the steering setup's Settings opens them, with
// the nudge step the driver set (two inches; nothing nudges by 0).
SScreen VehicleSettingsAsTheDriverSetThem()
{
    SScreen screen = ForSteering<CVehicleSettingsDialog>("CVehicleSettingsDialog");
    screen.make = [] {
        if (g_pPreferences)
            g_pPreferences->m_nudgeIncrement.Set(0.0508);
        Steering();
        auto form = std::make_unique<CVehicleSettingsDialog>();
        form->SetController(eSteeringPurposeVehicle);
        return std::unique_ptr<QWidget>(form.release());
    };
    return screen;
}

// The status items form as the display setup opens it, on the items the
// driver chose: the default status places, and the local time and the
// field's coverage in the information bar (System plugin items 14 and 4).
std::unique_ptr<QWidget> StatusItemsAsTheDriverChoseThem()
{
    if (g_pPreferences) {
        g_pPreferences->m_infoBarSlot1.Set(14);
        g_pPreferences->m_infoBarSlot2.Set(4);
    }
    return std::unique_ptr<QWidget>(new MapSetupDialog(CSystem::getPluginManager()));
}

// The sensor's calibration as its Recalibrate button opens it: the sprayer
// parked with its pump running, so that the sensor reads the line's
// pressure for the driver to set against the gauge.
std::unique_ptr<QWidget> PressureCalibrationWithThePumpRunning()
{
    ScreenRigs::Swiftarm().Node().RunPump(true);
    return OnTheBoomController<NalvePressureCalibrateDialog>();
}

// ---- the liquid pressure sensors of a sprayer's master ----------------------

// A sprayer's four-channel liquid master (model 10, a material application
// master) in place of the walk's planter master, as the display finds it
// when it starts: the store's working set of that model with three liquid
// pressure sensors set up on the master's inputs 1 to 3 (the 0 - 700 kPa
// range, alarms below 150 and above 450 kPa) and the fourth input free;
// the master reports the three fitted and the fourth not, the line
// pressures of a sprayer at work (2.96, 3.03 and 3.62 bar, in pascals) and
// each sensor's zero point (in thousandths).
constexpr int kSprayerMasterModel = 10;
constexpr int kMaterialApplicationHardware = 2;
constexpr int kLiquidPressureElement = 13;
constexpr int kSprayerPressureSensors = 3;
constexpr struct
{
    std::uint32_t pascals;
    std::uint32_t zeroPoint;
} kLinePressures[kSprayerPressureSensors] = {{296000, 498}, {303000, 503}, {362000, 511}};

void SprayerMasterWithPressureSensors(CWsmPersona& master)
{
    CKeltoConfig config;
    // The working set is found by the current model: retagged first.
    if (ConfigItem* set = config.GetCurrentWorkingSet())
        set->setInt("WSMT_model", kSprayerMasterModel);
    else
        ADD_FAILURE() << "the store holds no working set of the master";
    config.SetCurrentWSMTModel(kSprayerMasterModel);
    if (ConfigItem* modules = config.GetModulesNode(false))
        for (int m = 0; m < modules->getChildCount(); ++m)
            if (ConfigItem* module = modules->getChild(m); module && module->getInt("type", 255) == 0)
                module->setInt("liquid_pressure_count", kSprayerPressureSensors);
    SLiquidPressureSensorSettings fitted;
    fitted.range = 0;
    fitted.lowAlarm = 150.0;
    fitted.highAlarm = 450.0;
    for (int i = 0; i < CLiquidPressureSensorsCalibrationDialog::kSensors; ++i)
        config.SetLiquidPressureSensorSettings(i, i < kSprayerPressureSensors ? fitted
                                                                               : SLiquidPressureSensorSettings{});
    master.SetModel(kSprayerMasterModel, kMaterialApplicationHardware);
    for (int i = 0; i < CLiquidPressureSensorsCalibrationDialog::kSensors; ++i) {
        const bool fittedHere = i < kSprayerPressureSensors;
        // Detection (0xE705): 0 fitted, 3 none on the input.
        master.SetValue(kLiquidPressureElement, i + 1, 0xE705, fittedHere ? 0u : 3u);
        if (fittedHere) {
            master.SetValue(kLiquidPressureElement, i + 1, 0xE802, kLinePressures[i].pascals);
            master.SetValue(kLiquidPressureElement, i + 1, 0xE229, kLinePressures[i].zeroPoint);
        }
    }
}

// The calibration menu's liquid pressure entry on the sprayer's master.
void OpenPressureSensorsOfTheSprayer()
{
    ScreenRigs::ProductControl(&SprayerMasterWithPressureSensors);
    FromCalibrationMenu(KeltoCalibrationDialog::eLiquidPressure, KeltoCalibrationDialog::eLiquidPressure)();
}

// Ready once every fitted sensor shows the pressure its master reports
// (its number before the unit), not the nought it reads before the first
// report.
bool PressuresReported(QWidget* form)
{
    for (int i = 1; i <= kSprayerPressureSensors; ++i) {
        const auto* label = form->findChild<QLabel*>(QStringLiteral("labelCurrentPressure%1").arg(i));
        bool number = false;
        const double shown = label ? label->text().section(QLatin1Char(' '), 0, 0).toDouble(&number) : 0.0;
        if (!number || shown <= 0.0)
            return false;
    }
    return true;
}

// ---- forms shown with a driver's set-up --------------------------------------

// The product diagnostics of the planter at work: its implement lift switch
// enabled in the set-up (as the accessory sensor setup enables it), the
// walk's field open and logging, so that the master has been told the rates
// the run screen's channel pages show, and the master reporting the planter
// down, its speed and its channels' drives. The set-up's switch is put back
// and the field shut once the form is.
void OpenProductDiagnosticsOfAPlanterAtWork()
{
    ScreenRigs::CProductControlRig& rig = ProductControl();
    ConfigItem* lift = CKeltoConfig().GetExternalSwitchNode(0);
    ASSERT_NE(lift, nullptr);
    const int was = lift->getInt("switchStatus", 0);
    lift->setInt("switchStatus", 1);
    rig.Kelto().SetSwitchStatus(0, 1);
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav/Data"));
    CField* field = CSystem::getField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->Open(kWalkFarm.client, kWalkFarm.farm, kWalkFarm.field, kWalkFarm.event));
    CKeltoPlugin& plugin = rig.Plugin();
    plugin.setField(field);
    plugin.fieldOpened();
    ISystemPluginListener& logging = plugin;
    logging.LoggingChanged(true);
    ScreenRigs::SetPlanterAtWork(rig.Master());
    OpenProductDiagnostics();
    logging.LoggingChanged(false);
    plugin.setField(nullptr);
    field->Close();
    lift->setInt("switchStatus", was);
    rig.Kelto().SetSwitchStatus(0, was);
}

// The diagnostics once the master's answers are in: the master named, its
// supply voltages measured, the planter down, the seed channel's drive read
// and its target the variety's rate, which the master sows to within 1 %
// (84.0 kS/ha asked, 83.6 sown), in the display's units.
bool ProductDiagnosticsRead(QWidget* form)
{
    const auto* type = form->findChild<QLabel*>("labelWSMT");
    const auto* sensors = form->findChild<QLabel*>("labelSensorVolt");
    const auto* implement = form->findChild<QLabel*>("labelImplementVal");
    const auto* channels = form->findChild<QTreeWidget*>("listChannels");
    const QTreeWidgetItem* seed = channels ? channels->topLevelItem(0) : nullptr;
    const double target = seed ? seed->text(1).section(QLatin1Char(' '), 0, 0).toDouble() : 0.0;
    const double actual = seed ? seed->text(2).section(QLatin1Char(' '), 0, 0).toDouble() : 0.0;
    return type && !type->text().isEmpty() && sensors && sensors->text().startsWith("8.1") && implement &&
           implement->text() == "Down" && seed && seed->text(4) == "28.75" && actual > 0.0 && target >= actual &&
           target < actual * 1.01;
}

QStringList ProductDiagnosticsUnread(QWidget* form)
{
    if (ProductDiagnosticsRead(form))
        return {};
    return {QStringLiteral("the master's work state, channel drives and targets did not reach the form")};
}

// A guidance line as the field stores it: the points walked from `east`
// metres east of the walk's place near Sydney, each `north` metres to the
// north and `bend` metres to the east of the one before.
SSwathLine GuidanceLine(double east, int points, double north, double bend)
{
    constexpr double kLatitude = -33.86;
    constexpr double kLongitude = 151.20;
    constexpr double kMetresADegree = 111320.0;
    const double metresADegreeEast = kMetresADegree * std::cos(kLatitude * M_PI / 180.0);
    SSwathLine line;
    double x = east;
    double length = 0.0;
    for (int i = 0; i < points; ++i) {
        if (i > 0) {
            x += bend;
            length += std::hypot(north, bend);
        }
        CPosition position;
        position.SetLLA(kLatitude + i * north / kMetresADegree, kLongitude + x / metresADegreeEast, 30.0, false);
        line.lineData.push_back(position);
    }
    line.length = length;
    return line;
}

struct SNamedLine
{
    const char* name; // "" for the name the field gives
    int kind;         // ESwathKind
    SSwathLine line;
};

// Stores the lines in the open field as the guidance toolbar stores them
// (a field that has its lines already is left as it is).
void StoreGuidanceLines(CField& field, const std::vector<SNamedLine>& lines)
{
    if (!field.GetSwathList().empty())
        return;
    for (const SNamedLine& line : lines) {
        SCOPED_TRACE(line.name);
        QString name = QString::fromLatin1(line.name);
        EStoreSwathOutcome outcome = eSwathNotStored;
        EXPECT_TRUE(field.StoreSwath(line.line, name, false, line.kind, &outcome));
        EXPECT_EQ(outcome, eSwathStored);
    }
}

// The walk's field open with the lines its driver drove: two A-B lines
// 400 m long, 36 m apart, a curve along the creek and two freeform lines
// recorded round wet patches; the fence line the one it guides along.
CField* FieldWithGuidanceLines()
{
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav/Data"));
    CField* field = GuiServices::Field();
    if (!field)
        return nullptr;
    FPL_ltp_clear_origin();
    if (!field->Open(kWalkFarm.client, kWalkFarm.farm, kWalkFarm.field, kWalkFarm.event))
        return nullptr;
    // The receiver's first fix in the field gives the guidance its origin.
    if (!FPL_ltp_origin_is_set())
        FPL_ltp_set_origin(WalkOrigin(30.0));
    StoreGuidanceLines(*field, {{"Fence line", eSwathKind_AB, GuidanceLine(0.0, 2, 400.0, 0.0)},
                                {"Gate side", eSwathKind_AB, GuidanceLine(36.0, 2, 400.0, 0.0)},
                                {"Creek bend", eSwathKind_Curve, GuidanceLine(72.0, 9, 50.0, 6.0)},
                                {"", eSwathKind_FreeForm, GuidanceLine(120.0, 12, 15.0, -4.0)},
                                {"", eSwathKind_FreeForm, GuidanceLine(180.0, 10, 20.0, 3.0)}});
    // The fence line loaded, as the driver left it.
    if (field->GetActiveSwathIndex() < 0) {
        EXPECT_TRUE(field->SelectSwath(0)) << "the fence line did not load";
    }
    return field;
}

// The swath setup as the run screen's swath key opens it on the field with
// its lines; the field is shut with the form.
void SwathSetupOfAFieldWithLines()
{
    CField* field = FieldWithGuidanceLines();
    ASSERT_NE(field, nullptr) << "the field did not open";
    CSwathSetup::Run(field);
    field->Close();
    FPL_ltp_clear_origin();
}

// The A-B lines a driver copied onto the card's "AB Lines" folder from
// another display, each a file in the layout of Swaths.shp: written by the
// field's own store in a field of the office's, then copied under the
// line's name.
void SwathShapefilesOfAnotherDisplay()
{
    const QString folder = ImportSwaths::Folder();
    QDir().mkpath(folder);
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav/Data"));
    CField* field = GuiServices::Field();
    ASSERT_NE(field, nullptr);
    const std::vector<SNamedLine> lines = {
        {"Home paddock AB 2025", eSwathKind_AB, GuidanceLine(-500.0, 2, 600.0, 0.0)},
        {"River flat AB", eSwathKind_AB, GuidanceLine(300.0, 2, 350.0, 20.0)},
        {"Top block curve 1", eSwathKind_Curve, GuidanceLine(800.0, 7, 40.0, -5.0)},
    };
    for (const SNamedLine& line : lines) {
        SCOPED_TRACE(line.name);
        if (QFile::exists(folder + QString::fromLatin1(line.name) + ".shp"))
            continue;
        FPL_ltp_clear_origin();
        ASSERT_TRUE(field->Open("Office", "Lines", QString::fromLatin1(line.name), "Export"));
        FPL_ltp_set_origin(WalkOrigin(30.0));
        StoreGuidanceLines(*field, {line});
        const QString stored = field->GetFieldPath() + "/Swaths";
        field->Close();
        for (const char* part : {".shp", ".shx", ".dbf"})
            EXPECT_TRUE(QFile::copy(stored + part, folder + QString::fromLatin1(line.name) + part)) << part;
    }
    FPL_ltp_clear_origin();
}

// The import as the swath setup's Import key opens it on the field with its
// lines, the card's lines listed; then one of them chosen and imported as
// the driver imports it: it joins the field's lines as "Imported - <name>".
void ImportOfTheCardsLines()
{
    SwathShapefilesOfAnotherDisplay();
    CField* field = FieldWithGuidanceLines();
    ASSERT_NE(field, nullptr) << "the field did not open";
    Within("CSwathSetup", Press("btnImport"), [field] { CSwathSetup::Run(field); })();
    Within("CSwathSetup",
           [](QWidget* setup) {
               GuiHarness::WhenModal(
                   [](QWidget* form) {
                       auto* files = form->findChild<QListWidget*>();
                       const QList<QListWidgetItem*> found =
                           files ? files->findItems("River flat AB", Qt::MatchExactly) : QList<QListWidgetItem*>();
                       if (found.isEmpty()) {
                           ADD_FAILURE() << "the import lists no \"River flat AB\"";
                           return;
                       }
                       files->setCurrentItem(found.first());
                       Press("buttonOK")(form);
                   },
                   "ImportSwaths", ScaledTimeoutMs(30000));
               Press("btnImport")(setup);
               auto* swaths = setup->findChild<QListWidget*>("SwathsListBox");
               ASSERT_NE(swaths, nullptr);
               EXPECT_FALSE(swaths->findItems("Imported - River flat AB", Qt::MatchStartsWith).isEmpty())
                   << "the imported line is not in the swath list";
           },
           [field] { CSwathSetup::Run(field); })();
    const std::vector<SSwathDesc> stored = field->GetSwathList();
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                            [](const SSwathDesc& swath) { return swath.name == "Imported - River flat AB"; }))
        << "the imported line is not in the field";
    field->Close();
    FPL_ltp_clear_origin();
}

// The details page once the controller's sensor readings are in: its
// first sensor's box shown with its raw reading.
bool DetailsPageReadings(QWidget* form)
{
    const auto* box = form->findChild<QGroupBox*>("groupBoxDetail1");
    const auto* raw = form->findChild<QLabel*>("textLabelDetailDataRaw1");
    return box && box->isVisible() && raw && raw->text().trimmed() == "2.4 V";
}

// ---- the walk's farm on the forms of its fields ------------------------------

// The seeding prescription of the walk's field, as the selection lists it.
const char* SeedingPrescriptionOfTheField()
{
    static const QByteArray name = PrescriptionOfTheField("seeding").toUtf8();
    return name.constData();
}

// The levelling forms' day of work: the survey's relative positions and its fit.
// The relative positions a surveyed site is worked in, switched on: the
// master benchmark given round site coordinates (a thousand metres east and
// north of the site's corner, a hundred up), the same site in either unit
// system.
void RelativePositionsInUse()
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_enableRelativePositions.Set(true);
    g_pPreferences->m_relativeOffsetX.Set(1000.0);
    g_pPreferences->m_relativeOffsetY.Set(1000.0);
    g_pPreferences->m_relativeHeight.Set(100.0);
}

// Best Fit pressed, as the driver fits the plane at the form's cut to fill
// ratio (the fit runs while the key is held down).
void BestFitPressed(QWidget* form)
{
    Press("bestFitButton")(form);
}

// ---- fb: fault logs of a day and the variety's row range ----

// A fault log the walk wrote in a few seconds, stamped as a day's work
// spreads its entries: the newest now, each earlier one a while before the
// next (its texts and their order kept), as the log's own file holds them.
void SpreadOverTheDay(const QString& path)
{
    const QList<SFaultLogEntry> entries = CFaultLogFile(path).GetEntries();
    QFile file(path);
    if (entries.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "no fault log to stamp at " << path.toStdString();
        return;
    }
    static const int kMinutesBetween[] = {47, 196, 83, 121};
    QDateTime time = QDateTime::currentDateTime();
    QStringList lines;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        lines.prepend(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" > ") + entries[i].m_text);
        time = time.addSecs(-60 * kMinutesBetween[i % 4]);
    }
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// The product diagnostics' View Fault Log key, on the faults of a day's planting.
void ViewTheDaysProductFaults(QWidget* diagnostics)
{
    SpreadOverTheDay(Platform::Path(CKeltoPlugin::kFaultLogPath));
    Press("viewFaultLogButton")(diagnostics);
}

// The variety setup's Assign key on a variety of the planter, as the
// implement edit's Variety Setup key opens the setup: the range form
// proposes the rows no variety has yet.
std::function<void()> FromTheAssignKey()
{
    return Within(
        "VarietySetupDialog",
        [](QWidget* form) {
            auto* setup = qobject_cast<VarietySetupDialog*>(form);
            ASSERT_NE(setup, nullptr);
            setup->VarietyList()->setCurrentRow(0);
            GuiHarness::Click(setup->AssignButton());
        },
        Within("EditImplement", Press("pushButtonVarietySetup"), [] {
            VarietiesOfAPlanter();
            OpenImplementEdit();
        }));
}

// The settings and calibration forms of the product control at work.
// The valve calibration's channel at work: the details the master reports
// and the flow its channel report gives at that output (the flow that puts
// the channel's 140.3 L/ha on the bar at 9.5 km/h).
Fills ValveChannelAtWork()
{
    Fills fills = TypicalChannelDetails();
    fills.push_back(On<CBaseCalibrationDialog>([](CBaseCalibrationDialog& form) {
        CChannelStatusEvent status(form.GetChannel(), 0, 140.3, 81.3, 140.3, 0.0, 0.0, 0);
        form.HandleEvent(&status);
    }));
    return fills;
}

const SScreen kScreens[] = {
    OpenedBy("AccessPathSetupDialog", "AccessPathSetupDialog", &OpenAccessPathsOfATramlinedField),
    {"AutoFitDesignDialog", &AutoFitOnASurvey, {}, {&BestFitPressed}},
    OpenedBy("AutoFitSetupDialog", "AutoFitSetupDialog", [] {
        RelativePositionsInUse();
        OpenSurveySetup();
    }),
    WithPages(OpenedBy("CAccessorySensorSetupDialog", "CAccessorySensorSetupDialog", FromSetupHub("otherSensorSetupButton")),
              {{"MasterSwitch", ChooseInTree("sensorListView", "Master Switch")},
               {"ImplementLiftSwitch", ChooseInTree("sensorListView", "Implement Lift Switch")}}),
    // The system plugin's Diagnostics key, then its Advanced key.
    OpenedBy("CAdvancedSystemDialog", "CAdvancedSystemDialog",
             [] {
                 // The program log's threshold as the display runs (8), not
                 // the tests' own.
                 const int tests = CProgramLog::GetLogLevel();
                 CProgramLog::SetLogLevel(8);
                 Within("SystemDiagnosticsDialog", Press("advancedButton"), PluginKey(0, EPluginKey::eDiagnostics))();
                 CProgramLog::SetLogLevel(tests);
             }),
    OnProduct<CAlarmsSetupDialog>("CAlarmsSetupDialog", eSeedChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialog", eLiquidChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialogGranular", eGranularChannel),
    OpenedBy("CBoundarySetupDialog", "CBoundarySetupDialog",
             Within("CSwathSetup", Press("btnBoundary"), [] { CSwathSetup::Run(CSystem::getField()); })),
    OpenedBy("CCalibrationParameters", "CCalibrationParameters",
             Within("CKeltoValveCalibrationDialog", Press("buttonEditChannelParameters"),
                    FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eValve))),
    // The same button on a channel with a servo valve: the servo's parameters.
    OpenedBy("CCalibrationParametersServo", "CCalibrationParameters",
             [] {
                 ServoDriveOnTheLiquidChannel();
                 Within("CKeltoValveCalibrationDialog", Press("buttonEditChannelParameters"),
                        FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eValve))();
             }),
    // The display setup's Data Dictionary key, the card's dictionary read.
    OpenedBy("CDataDictionarySetup", "CDataDictionarySetup",
             [] {
                 DictionaryOfAFarmOnTheCard();
                 FromDisplaySetup("dataDictionaryButton")();
             }),
    When({"CEditVehicleDialog", &EditVehicleOfTheTractor, {}, {}, {}, nullptr, 100},
         [](QWidget* form) { return !static_cast<CEditVehicleDialog*>(form)->GetModelTable().isEmpty(); }),
    OpenedBy("CFieldSelectDialog", "CFieldSelectDialog", &SelectFieldOnTheCard),
    OpenedBy("CFillDiskDialog", "CFillDiskDialog",
             Within("CSpreaderConstantCalibrationDialog", Press("discFillButton"),
                    FromCalibrationMenu(eGranularChannel, KeltoCalibrationDialog::eSpreader))),
    {"CFlowCalibrationResultDialog", &FlowResultOfATest, {}, {&MeasuredFlowTyped}},
    OpenedBy("CFlowCalibrationSetupDialog", "CFlowCalibrationSetupDialog", FromFlowmeterCalibrate()),
    When(OpenedBy("CFlowCalibrationTestDialog", "CFlowCalibrationTestDialog",
                  Within("CFlowCalibrationSetupDialog", Press("buttonNext"), FromFlowmeterCalibrate()),
                  {FlowTestUnderWay()}),
         [](QWidget* form) {
             // Start Flow waits for the controller's link.
             const auto* start = form->findChild<QPushButton*>("buttonStartFlow");
             return start && start->isEnabled();
         }),
    OpenedBy("CGDValveSetup", "CGDValveSetup", FromLevellingSetup("valveSetup")),
    OpenedBy("CGDVMCalibrationDialog", "CGDVMCalibrationDialog",
             WithTheBladesModule([](CGradeonPlugin& levelling) { levelling.runCalibration(0); })),
    When(OpenedBy("CGPSReceiverSettingsDialog", "CGPSReceiverSettingsDialog", FromSteeringReceiverSetup()),
         Shows("receiverSettingsLabel")),
    {"CGPSStatusDialog", &GPSStatusWithAFix, GPSStatusFills(), {&PublishTypicalFix}},
    OpenedBy("CGroundSpeedCalibrationDialog", "CGroundSpeedCalibrationDialog",
             FromCalibrationMenu(KeltoCalibrationDialog::ePrimarySpeed, KeltoCalibrationDialog::ePrimarySpeed),
             GroundSpeedCalibrationUnderWay(), GroundSpeedCalibrationFills()),
    OpenedBy("CKeltoValveCalibrationDialog", "CKeltoValveCalibrationDialog",
             FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eValve), ValveChannelAtWork(),
             ChannelDetailsFills()),
    OpenedBy("CLightbarSettingsDialog", "CLightbarSettingsDialog", &LightbarOfTheSteeredTractor),
    OpenedBy("CLiquidFlowCalibrationDialog", "CLiquidFlowCalibrationDialog",
             FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eLiquidFlow), TypicalChannelDetails(),
             ChannelDetailsFills()),
    WithPages(When(OpenedBy("CLiquidPressureSensorsCalibrationDialog", "CLiquidPressureSensorsCalibrationDialog",
                            &OpenPressureSensorsOfTheSprayer),
                   &PressuresReported),
              {{"Parameters", Press("parametersButton")}}),
    OpenedBy("CMaterialSetupDialog", "CMaterialSetupDialog", FromSetupHub("materialSetupButton")),
    WithCheck(OpenedBy("CMouseCalibrationDlg", "CMouseCalibrationDlg",
                       WithAdminMode(true, PluginKey(0, EPluginKey::eCalibrate))),
              &TouchTargetFaults),
    When({"CNalveFlushDialog", &FlushWithItsController, {}},
         [](QWidget* form) {
             // Flushing, the controller's tank volume and the flow through
             // the open valves shown, the flow settled through the driver's
             // filter at the 1185 mL/s (71.1 L/min) the controller reports:
             // both units' pictures show one flow.
             const auto* status = form->findChild<QLabel*>("status");
             const auto* flow = form->findChild<QLabel*>("textCurrentFlow");
             return status && status->text() == "Flushing." && flow && flow->text() != "n/a" &&
                    !flow->text().startsWith("0.00") && ScreenRigs::Swiftarm().Driver().GetFlowRate() > 70.0;
         }),
    When({"CNalveTestDialog", &NalveTestWithItsController, {}, {NalveTestSpraying()}}, &NalveTestConnected),
    OpenedBy("CNMEAOutputSettingsDialog", "CNMEAOutputSettingsDialog",
             [] {
                 NmeaOutputToALogger();
                 Within("CGPSReceiverSettingsDialog", Press("nmeaOutputButton"), FromSteeringReceiverSetup())();
             }),
    {"CodeNumberKeyboard", &StoppageKeypadAsTheLoggerPrompts, {}},
    {"CPortSettingsDialog", &PortSettingsOfP4, {}},
    OpenedBy("CProductivityMonitoringSetupDialog", "CProductivityMonitoringSetupDialog",
             [] {
                 ProductivityOperatorKept();
                 PluginKey(CProductivityMonitoringPlugin::kPluginType, EPluginKey::eSetup)();
             }),
    OpenedBy("CRawSerialDataDialog", "CRawSerialDataDialog",
             Within("SystemDiagnosticsDialog", Press("viewP4Button"),
                    [] {
                        ReceiverLinkedAtP4();
                        PluginKey(0, EPluginKey::eDiagnostics)();
                    }),
             {&ReceiverSendsItsLog}),
    OpenedBy("CRowSensorSetupDialog", "CRowSensorSetupDialog", FromSetupHub("rowSensorSetupButton")),
    WithPages(OpenedBy("CSaveKeltoConfigDialog", "CSaveKeltoConfigDialog",
                       [] {
                           ProductControl();
                           BackupsOnTheCard();
                           Within("KeltoSetupDialog", PressAndWaitFor("backupConfigButton", "CSaveKeltoConfigDialog"),
                                  &OpenSetupHub)();
                       }),
              {{"LaterBackup", &ChooseTheLaterBackup}}),
    {"CSaveVehicleConfigDialog", &SaveVehicleConfigAsProposed, {}},
    // Once the master has reported the monitored row's seed count (every
    // 500 ms while the form shows it).
    When(OpenedBy("CSeedChannelTestDialog", "CSeedChannelTestDialog",
                  FromCalibrationMenu(eSeedChannel, KeltoCalibrationDialog::eSeedTest)),
         Shows("seedCountValue")),
    OpenedBy("CSelectDesignDialog", "CSelectDesignDialog", &ChooseTheDesignOfTheOpenField,
             {[](QWidget* form) {
                 // The driver touches the design of the river flat.
                 if (auto* designs = form->findChild<QListWidget*>("listBoxAvailableDesigns"))
                     designs->setCurrentRow(1);
             }}),
    WithPages(OpenedBy("CSelectPrescriptionDialog", "CSelectPrescriptionDialog", &OpenFieldWithPrescriptions),
              {{"Chosen", ChooseInList("listBoxAvailablePrescriptions", SeedingPrescriptionOfTheField())}}),
    {"CSelectVehicleModelDialog", &VehicleModelsOfTheDatabase, {}},
    OpenedBy("CSerialDataInputDialog", "CSerialDataInputDialog",
             [] {
                 RateRecordsFromASensor();
                 PluginKey("Serial Data Input", EPluginKey::eSetup)();
             }),
    When(OpenedBy("CSpreaderConstantCalibrationDialog", "CSpreaderConstantCalibrationDialog",
                  FromCalibrationMenu(eGranularChannel, KeltoCalibrationDialog::eSpreader), TypicalChannelDetails(),
                  ChannelDetailsFills()),
         [](QWidget* form) {
             // The constant in use, once the master has given it.
             const auto* constant = form->findChild<QLabel*>("oldSpreaderConstantValue");
             return constant && !constant->text().trimmed().isEmpty() && constant->text().trimmed() != "-";
         }),
    OpenedBy("CSteerlineCalAntennaCompDialog", "CSteerlineCalAntennaCompDialog", FromSteeringCalibration(6)),
    OpenedBy("CSteerlineCalAutoDeadzoneDialog", "CSteerlineCalAutoDeadzoneDialog", FromSteeringCalibration(16)),
    OpenedBy("CSteerlineCalDividozorDialog", "CSteerlineCalDividozorDialog", FromSteeringCalibration(15)),
    When(OpenedBy("CSteerlineCalELCManualOverrideDialog", "CSteerlineCalELCManualOverrideDialog",
                  FromSteeringCalibration(11)),
         Shows("lineEditCurrentBias")),
    When(OpenedBy("CSteerlineCalEngineSpeedDialog", "CSteerlineCalEngineSpeedDialog", FromSteeringCalibration(10)),
         Shows("Enter Engine RPM Reading From Vehicle Console")),
    OpenedBy("CSteerlineCalHydIntGainDialog", "CSteerlineCalHydIntGainDialog", FromSteeringCalibration(9)),
    OpenedBy("CSteerlineCalHydPumpKneesDialog", "CSteerlineCalHydPumpKneesDialog", FromPumpSteeredCalibration(8)),
    When(ForSteering<CSteerlineCalibrationDialog>("CSteerlineCalibrationDialog"),
         [](QWidget* form) { return static_cast<CSteerlineCalibrationDialog*>(form)->GetList()->isEnabled(); }),
    When(OpenedBy("CSteerlineCalImplSteeringAngleSensorDialog", "CSteerlineCalImplSteeringAngleSensorDialog", FromSteeringCalibration(19)),
         Shows("textLabelAngleRaw")),
    OpenedBy("CSteerlineCalJDSteeringDialog", "CSteerlineCalJDSteeringDialog", FromSteeringCalibration(12)),
    OpenedBy("cSteerlineCalJDxx30TInterfaceDialog", "cSteerlineCalJDxx30TInterfaceDialog", FromSteeringCalibration(22)),
    OpenedBy("CSteerlineCalLineAcquisition", "CSteerlineCalLineAcquisition", FromSteeringCalibration(21)),
    When(OpenedBy("CSteerlineCalManualOverride", "CSteerlineCalManualOverride", FromSteeringCalibration(2)),
         [](QWidget* form) {
             const auto* label = form->findChild<QLabel*>("textLabelOverrideActive");
             return label && label->text().endsWith("(1.25 V)");
         }),
    OpenedBy("CSteerlineCalMTSteeringDialog", "CSteerlineCalMTSteeringDialog", FromSteeringCalibration(13)),
    OpenedBy("CSteerlineCalOrientationDialog", "CSteerlineCalOrientationDialog", FromSteeringCalibration(1)),
    OpenedBy("CSteerlineCalPGainDialog", "CSteerlineCalPGainDialog", FromSteeringCalibration(5)),
    When(OpenedBy("CSteerlineCalSteeringAngleSensorDialog", "CSteerlineCalSteeringAngleSensorDialog", FromSteeringCalibration(3)),
         Shows("textLabelAngleRaw")),
    OpenedBy("CSteerlineCalTrackWidthDialog", "CSteerlineCalTrackWidthDialog", FromSteeringCalibration(7)),
    OpenedBy("CSteerlineFaultDialog", "CSteerlineFaultDialog",
             [] {
                 Steering();
                 // The manager opens the form when its controller has
                 // reported faults, each logged as the manager logs a
                 // controller's diagnostic report.
                 CSXFaultLog::Log("%s %s %s%d, %s, %f, %f, %f", "Vehicle", "4321-56", "F#", 17,
                                  "Steering angle sensor out of range", 4.8, 0.0, 0.0);
                 CSXFaultLog::Log("%s %s %s%d, %s, %f, %f, %f", "Vehicle", "4321-56", "F#", 42,
                                  "Valve drive current low", 0.2, 1.5, 0.0);
                 CSteerlineFaultDialog::Run(eSteeringPurposeVehicle, QStringLiteral("4321-56"));
             }),
    {"CVarietyEdit", &VarietyEditWithVariety, {}},
    WithPages(When(OpenedBy("CVehicleDiagnosticsDialog", "CVehicleDiagnosticsDialog",
             [] {
                 // The controller's receiver gives fixes: they pace the
                 // manager's reads of what the pages show; the guidance
                 // thread names their quality.
                 Steering().GiveFixes();
                 CQualityNamesWhileOpen names(nullptr);
                 CVehicleDiagnosticsDialog::Run(nullptr, eSteeringPurposeVehicle);
             },
             {On<CVehicleDiagnosticsDialog>([](CVehicleDiagnosticsDialog& form) {
                 // A tractor at work beside its line, on the guidance page,
                 // at 9.5 km/h (the form takes metres a second, as the
                 // controller reports them).
                 form.onButtonGuidance();
                 form.SetSpeed(9.5f / 3.6f);
                 form.SetHeading(87.5f);
                 form.SetHeadingError(1.5f);
                 form.SetRoll(-0.8f);
                 form.SetXTE(0.04f);
                 form.SetGPSStatus(2, 14);
                 form.SetVehicleDirection(1);
                 // The controller's default, 100 %.
                 form.SetAggressiveness(0.5f);
                 form.SetXTEHistoryScale(1.0f);
             })},
             VehicleDiagnosticsFills()),
                   [](QWidget* form) {
                       // The guidance page with the controller's readings.
                       const auto* error = form->findChild<QLabel*>("textLabelHeadingError");
                       return error && error->text().trimmed() == "1.5 deg";
                   }),
              {{"Guidance", On<CVehicleDiagnosticsDialog>(&CVehicleDiagnosticsDialog::onButtonGuidance)},
               {"Steering", Answered(On<CVehicleDiagnosticsDialog>(&CVehicleDiagnosticsDialog::onButtonSteering),
                                     &SteeringPageReadings, "valve readings")},
               {"Details", Answered(On<CVehicleDiagnosticsDialog>([](CVehicleDiagnosticsDialog& form) {
                                        // The controller's inertial readings of a
                                        // tractor driving on level ground (one g
                                        // down), as its IMU data gives them: gyros,
                                        // then accelerometers, in volts and scaled.
                                        form.onButtonDetails();
                                        form.SetGyroVoltages(2.52f, 2.49f, 2.61f);
                                        form.SetAccelerometerVoltages(2.50f, 2.48f, 3.01f);
                                        form.SetTurnRates(0.4f, -0.2f, 1.8f);
                                        form.SetAccelerations(0.02f, -0.05f, 1.00f);
                                        form.SetVehicleVoltage(13.8f);
                                    }),
                                    &DetailsPageReadings, "sensor readings")}}),
    VehicleSettingsAsTheDriverSetThem(),
    {"CVRNalveFlowCalibration", &OnTheBoomController<CVRNalveFlowCalibration>, {}},
    {"CVRNalvePressureCalibration", &OnTheBoomController<CVRNalvePressureCalibration>, {}},
    {"CVRNalveSetup", &SprayerSetupOnItsController, {}},
    {"CVRNalveValveCalibration", &OnTheBoomController<CVRNalveValveCalibration>, {}},
    WithPages(OpenedBy("DebugDialog", "DebugDialog", PluginKey(CDebugPlugin::kPluginType, EPluginKey::eDiagnostics)),
              {{"HopperTest", Press("hopperTestButton")}, {"FontTest", Press("test3")}}),
    OpenedBy("DeleteDataCardDlg", "DeleteDataCardDlg", &ClearTheCardFromTheDataScreen),
    OpenedBy("DisplaySetup", "DisplaySetup", PluginKey("System", EPluginKey::eSetup)),
    {"EditImplement", &EditImplementWithImplements, {}},
    OpenedBy("FormFeatureColor", "FormFeatureColor", FromFeatureColourKey()),
    {"GD2PointSlopePlaneDialog", &TwoSlopePlaneOfABenchedSite, {}, {&TwoSlopesTyped}},
    {"GDPointToSlopeDialog", &PointToSlopeOfADrainedField, {}},
    OpenedBy("GuidanceSetup", "GuidanceSetup", FromDisplaySetup("guidanceScreenButton")),
    {"ImplementBoomSetup", &BoomSetupWithImplement, {}},
    OpenedBy("ImplementCalibrationDialog", "ImplementCalibrationDialog", &OpenImplementCalibration),
    OpenedBy("ImportSwaths", "ImportSwaths", &ImportOfTheCardsLines),
    OpenedBy("KeltoCalibrationDialog", "KeltoCalibrationDialog", &OpenCalibrationMenu),
    OpenedBy("KeltoChannelConfigDialog", "KeltoChannelConfigDialog",
             Within("KeltoChannelSetupDialog", Press("configureChannel"), FromSetupHub("channelSetupButton"))),
    {"KeltoChannelConfigDialogLiquid", [] { return ChannelConfigOf(eLiquidChannel); }, {}},
    {"KeltoChannelProductLevelDialog", [] { return ProductLevelOf(eGranularChannel); }, {}},
    OpenedBy("KeltoChannelSetupDialog", "KeltoChannelSetupDialog", FromSetupHub("channelSetupButton")),
    WithCheck(When(OpenedBy("KeltoDiagnosticsDialog", "KeltoDiagnosticsDialog", &OpenProductDiagnosticsOfAPlanterAtWork),
                   &ProductDiagnosticsRead),
              &ProductDiagnosticsUnread),
    OpenedBy("KeltoErrorHistory", "KeltoErrorHistory",
             Within("KeltoDiagnosticsDialog", &ViewTheDaysProductFaults, &OpenProductDiagnosticsAfterADay)),
    OpenedBy("KeltoSetupDialog", "KeltoSetupDialog", &OpenSetupHub),
    OpenedBy("Keyboard", "Keyboard", &AskForTheAdminPassword, {KeysTyped(kAdminPassword)}),
    OpenedBy("MappingScreen", "MappingScreen", FromDisplaySetup("mappingScreenButton")),
    WithPages(When(OpenedBy("ModuleSetupDialog", "ModuleSetupDialog", FromSetupHub("moduleSetupButton")),
                   [](QWidget* form) {
                       // The modules with the states the master reports.
                       const auto* list = form->findChild<QListWidget*>();
                       return list && list->count() > 1 && !list->item(0)->text().endsWith("...") &&
                              !list->item(1)->text().endsWith("...");
                   }),
              {{"RowModule", [](QWidget* form) {
                    // The row module chosen in the list: the planter's other rows.
                    if (auto* list = form->findChild<QListWidget*>())
                        list->setCurrentRow(1);
                }}}),
    OpenedBy("NalveErrorHistory", "NalveErrorHistory", &OpenNalveFaultLog),
    When({"NalvePressureCalibrateDialog", &PressureCalibrationWithThePumpRunning, {}},
         [](QWidget* form) {
             // Connected, and the box's pressure reading shown.
             const auto* status = form->findChild<QLabel*>("status");
             const auto* pressure = form->findChild<QLabel*>("pressure");
             return status && status->text() == "OK" && pressure && pressure->text() != "-";
         }),
    OpenedBy("NewAdminPwdDialog", "NewAdminPwdDialog", &TheMasterPasswordTyped),
    {"NumberKeyboard", [] { return KeypadFor(eDistance); }, {}},
    {"NumberKeyboardDecimal", [] { return KeypadFor(eDecimal); }, {}},
    {"NumberKeyboardRows",
     [] {
         // A spacing field that also takes a count of rows, switched to rows.
         auto keypad = KeypadFor(eDistance);
         static_cast<NumberKeyboard*>(keypad.get())->SetCustomUnit(QStringLiteral("Rows"), 0.625);
         return keypad;
     },
     {},
     {[](QWidget* keypad) { Press("buttonCustomUnit1")(keypad); }}},
    {"PlaneEditDialog", &PlaneEditOnABenchedSite, {}},
    OpenedBy("RelativeHeightSetup", "RelativeHeightSetup", [] {
        RelativePositionsInUse();
        FromLevellingSetup("relativeHeights")();
    }),
    {"RemoteDeviceInterface", &PanelinkOfTheReceiver, {}, {&ReceiverScreenLines}},
    OpenedBy("RemoteOutputDialog", "RemoteOutputDialog",
             [] {
                 SoilSamplerEveryFiftyMetres();
                 PluginKey("Remote Output", EPluginKey::eSetup)();
             }),
    OpenedBy("SelectActiveFeature", "SelectActiveFeature", &OpenFeatureSetup),
    OpenedBy("SelectFeature", "SelectFeature", FromFeatureSlot()),
    OpenedBy("SoundsDialog", "SoundsDialog", FromDisplaySetup("soundsButton")),
    ForSteering<SteerlineTAPdialog>("SteerlineTAPdialog"),
    When(OpenedBy("SystemDiagnosticsDialog", "SystemDiagnosticsDialog", &SystemDiagnosticsInTheCab), &CountsTheCabsTraffic),
    OpenedBy("TimeSetupDialog", "TimeSetupDialog", &TimeSetupFromTheDisplaySetup),
    // The implement edit's Variety Setup key, the varieties given to the
    // planter's rows as its Assign key gives them.
    OpenedBy("VarietySetupDialog", "VarietySetupDialog",
             Within("EditImplement", Press("pushButtonVarietySetup"),
                    [] {
                        VarietiesOfAPlanter();
                        OpenImplementEdit();
                    }),
             {VarietiesAssignedToRows()}),
    OpenedBy("WrongPwdDialog", "WrongPwdDialog", &AWrongAdminPassword),
    OpenedBy("CSwathSetup", "CSwathSetup", &SwathSetupOfAFieldWithLines),
    {"MapSetupDialog", &StatusItemsAsTheDriverChoseThem, {}},
    {"SelectPluginsDialog", &PluginsOfASteeredPlanter, {}},
    {"FormPointFeature",
     [] { return FeatureEditOf<FormPointFeature, CPointFeatureDictionary>(TypicalPointFeature()); },
     {}},
    {"FormLineFeature", [] { return FeatureEditOf<FormLineFeature, CLineFeatureDictionary>(TypicalLineFeature()); },
     {}},
    {"FormAreaFeature", [] { return FeatureEditOf<FormAreaFeature, CAreaFeatureDictionary>(TypicalAreaFeature()); },
     {}},
    OpenedBy("CVarietyAssignment", "CVarietyAssignment", FromTheAssignKey()),
};

INSTANTIATE_TEST_SUITE_P(Forms, Screens, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Values(0, 1)),
                         ScreenName);

// ---- one quantity on the screens that show it --------------------------------

// Screens that show one quantity of the walk's set-up (the implement's
// width, a planter's row spacing, a product's density), opened one after
// the other in one program: each value is spelled alike on all of them.
struct SSharedQuantity
{
    std::string name;
    std::vector<std::string> screens;
};

const SSharedQuantity kSharedQuantities[] = {
    {"ImplementWidth", {"EditImplement", "ImplementBoomSetup", "CFieldSelectDialog"}},
    {"RowSpacing", {"CRowSensorSetupDialog", "KeltoChannelConfigDialog"}},
    {"ProductDensity",
     {"CMaterialSetupDialog", "CApplicationRateSetupDialogGranular", "KeltoChannelProductLevelDialog",
      "CSpreaderConstantCalibrationDialog"}},
};

using SSharedQuantityInUnits = std::tuple<SSharedQuantity, int>;
using SharedQuantities = Walk<SSharedQuantityInUnits>;

TEST_P(SharedQuantities, SpelledAlikeOnEveryScreen)
{
    const SSharedQuantity& shared = std::get<0>(GetParam());
    const int units = std::get<1>(GetParam());
    SCOPED_TRACE(UnitsName(units));
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(120000));
    std::vector<SShownText> texts;
    for (const std::string& wanted : shared.screens) {
        const SScreen* screen = nullptr;
        for (const SScreen& candidate : kScreens)
            if (candidate.name == wanted)
                screen = &candidate;
        ASSERT_NE(screen, nullptr) << wanted << " is not a screen of the walk";
        const QString name = QString::fromStdString(wanted);
        EXPECT_TRUE(Opened(*screen, units, [&](QWidget* form) {
            for (const SShownText& text : ShownTexts(form, name))
                texts.push_back(text);
        })) << wanted << " did not open";
    }
    for (const QString& fault : SpellingFaults(texts, true))
        Fail(QString::fromStdString(shared.name), fault);
}

INSTANTIATE_TEST_SUITE_P(Forms, SharedQuantities,
                         ::testing::Combine(::testing::ValuesIn(kSharedQuantities), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<SSharedQuantityInUnits>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == 0 ? "_metric" : "_imperial");
                         });

} // namespace
