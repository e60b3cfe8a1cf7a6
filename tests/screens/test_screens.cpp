// Every form the program opens, laid out as the driver sees it at 640 x 480,
// in metric and in imperial units, opened as the program opens it (with the
// program's services, the data card in, the implement list it keeps) and
// filled with the longest values it shows: the checks of ScreenChecks.h on
// every page of the form. scripts/screens writes a picture of each.
#include "core/GUI/BaseDialog.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/Forms/BoundarySetupDialog.h"
#include "core/Forms/DataDictionarySetup.h"
#include "core/Forms/DeleteDataCardDialog.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/EditImplement.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/Forms/GuidanceSetup.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementCalibrationDialog.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/MouseCalibrationDlg.h"
#include "core/Forms/SoundsDialog.h"
#include "core/Field/DataDictionary.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Forms/WrongPwdDialog.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/GUI/VehicleForms.h"
#include "core/GUI/VehicleProfiles.h"
#include "core/GUI/VehicleSetup.h"
#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/GPSStatusDialog.h"
#include "core/Receiver/NMEAOutputSettingsDialog.h"
#include "core/Receiver/PortSettingsDialog.h"
#include "core/Receiver/RawSerialDataDialog.h"
#include "core/Receiver/RemoteDeviceInterface.h"
#include "core/Receiver/TimeSetupDialog.h"
#include "plugins/Debug/DebugDialog.h"
#include "plugins/GDControl/GDPlaneForms.h"
#include "plugins/GDControl/GDSetupForms.h"
#include "plugins/GDControl/GDVMCalibrationDialog.h"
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
#include "core/Operations/LevellingDesign.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/Operations/Variety.h"
#include "core/PelvanApp.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/Material.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/Guidance/GPSQuality.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/NumberFormat.h"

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
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    // The controller reports its manual override's bias as a bare number;
    // which unit it counts in is not known to the display.
    {"CSteerlineCalELCManualOverrideDialog", "Bias\" without its unit",
     "to mend: the unit of the controller's bias, once known"},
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
    // Opened without a master: the rig's planter master has no liquid
    // pressure inputs (its calibration menu does not offer the form), so
    // every sensor reads "Disabled" and no pressure is shown in either
    // system.
    {"CLiquidPressureSensorsCalibrationDialog", "looks the same in metric and imperial", "no sensor to show"},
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
    // The walk's own set-up: the rig's master reports no implement work
    // state, and no field with guidance lines is open for the swath setup.
    {"KeltoDiagnosticsDialog", "QLabel labelImplementVal \"Unknown\"", "to mend: the rig's master reports no work state"},
    {"CSwathSetup", "QListWidget SwathsListBox is empty", "to mend: no field with guidance lines open in the walk"},
    {"CSwathSetup", "QListWidget freeformListBox is empty", "to mend: no field with guidance lines open in the walk"},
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
                QStringList faults = ValueFaults(shown);
                faults << FieldCaptionGapFaults(shown) << CaptionLevelFaults(shown) << OneCountFaults(shown);
                faults << RowFitFaults(shown) << MeasureWithoutUnitFaults(shown) << UncaptionedBarFaults(shown);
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
// master benchmark, falling gently to the east, rising to the north),
// triangulated first.
std::unique_ptr<QWidget> AutoFitOnASurvey()
{
    static CGradeonSystem site;
    if (!site.GetSurveyMesh().IsTriangulated()) {
        SGround ground;
        ground.a = -0.003;
        ground.b = 0.002;
        ground.base = 0.2;
        ground.side = 60.0;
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

// A channel's product level, as the channel's panel opens it.
std::unique_ptr<QWidget> ProductLevelOf(int channel)
{
    PlanterImplementCurrent();
    ProductControlChannels();
    CKeltoConfig config;
    // The container as the driver set it up (no field is open: the form
    // edits the container): the bin of a blend's channel, filled to the
    // top at each refill and topped up a tote at a time.
    SProductLevelSettings bin;
    bin.capacity = 2700.0;
    bin.resetLevel = 2700.0;
    bin.topupAmount = 1000.0;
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
// controller answering on the test hub.
std::unique_ptr<QWidget> SprayerSetupOnItsController()
{
    auto form = std::make_unique<CVRNalveSetup>();
    form->setVRController(&ScreenRigs::Swiftarm().Driver());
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
        const LLAPoint master{-33.8652, -151.2064, 76.5};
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
// never a product's), the first chosen.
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
// saved configurations' folder and the name it proposes (at a fixed time,
// so that both units' pictures propose the same).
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
    form->SetFileName(VehicleProfiles::ProposedConfigFileName(QDateTime(QDate(2026, 4, 14), QTime(7, 30)),
                                                              eSteeringPurposeVehicle));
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
    FPL_ltp_set_origin(LLAPoint{-33.86, -151.20, 0.0});
    PublishRecord(TypicalFix(), 0.04);
    return form;
}

void PublishTypicalFix(QWidget*)
{
    FPL_ltp_set_origin(LLAPoint{-33.86, -151.20, 0.0});
    PublishRecord(TypicalFix(), 0.04);
}

// A calibration form's channel as the master reports it at work: half
// output, the frequency and count of a running channel.
Fills TypicalChannelDetails()
{
    return {On<CBaseCalibrationDialog>([](CBaseCalibrationDialog& form) {
        CChannelDetailsEvent details(form.GetChannel(), 0, 48.5, 212.0, 62.4, 1840, 118.0, 117.5, 3.2, 101.5);
        form.HandleEvent(&details);
    })};
}

// The vehicle's steering controller's setup as the steering plugin opens
// it, and the vehicle edit it opens, the controller answering.
std::unique_ptr<QWidget> VehicleSetupOfTheTractor()
{
    Steering();
    auto form = std::make_unique<CVehicleSetup>(nullptr);
    form->SetConfig(CSystem::getConfigRoot()->getItem("plugins.Steerline", true));
    form->EnablePortSettings(true);
    form->setSelectedVehicleModelString(QString::fromLatin1(ScreenRigs::CSteeringRig::kModel));
    form->SetController(eSteeringPurposeVehicle);
    return form;
}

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
                FPL_ltp_set_origin(LLAPoint{-33.86, -151.20, 0.0});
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

const SScreen kScreens[] = {
    Form<AccessPathSetupDialog>("AccessPathSetupDialog"),
    {"AutoFitDesignDialog", &AutoFitOnASurvey, {}},
    Form<AutoFitSetupDialog>("AutoFitSetupDialog"),
    WithPages(OpenedBy("CAccessorySensorSetupDialog", "CAccessorySensorSetupDialog", FromSetupHub("otherSensorSetupButton")),
              {{"MasterSwitch", ChooseInTree("sensorListView", "Master Switch")},
               {"ImplementLiftSwitch", ChooseInTree("sensorListView", "Implement Lift Switch")}}),
    Form<CAdvancedSystemDialog>("CAdvancedSystemDialog"),
    OnProduct<CAlarmsSetupDialog>("CAlarmsSetupDialog", eSeedChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialog", eLiquidChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialogGranular", eGranularChannel),
    Form<CBoundarySetupDialog>("CBoundarySetupDialog"),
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
    Form<CDataDictionarySetup>("CDataDictionarySetup"),
    When({"CEditVehicleDialog", &EditVehicleOfTheTractor, {}, {}, {}, nullptr, 100},
         [](QWidget* form) { return !static_cast<CEditVehicleDialog*>(form)->GetModelTable().isEmpty(); }),
    {"CFieldSelectDialog",
     [] {
         // With the implement in use.
         WideImplementCurrent();
         return std::unique_ptr<QWidget>(new CFieldSelectDialog());
     },
     {}},
    OpenedBy("CFillDiskDialog", "CFillDiskDialog",
             Within("CSpreaderConstantCalibrationDialog", Press("discFillButton"),
                    FromCalibrationMenu(eGranularChannel, KeltoCalibrationDialog::eSpreader))),
    {"CFlowCalibrationResultDialog", &FlowResultOfATest, {}, {&MeasuredFlowTyped}},
    Form<CFlowCalibrationSetupDialog>("CFlowCalibrationSetupDialog"),
    Form<CFlowCalibrationTestDialog>("CFlowCalibrationTestDialog"),
    Form<CGDValveSetup>("CGDValveSetup"),
    Form<CGDVMCalibrationDialog>("CGDVMCalibrationDialog"),
    Form<CGPSReceiverSettingsDialog>("CGPSReceiverSettingsDialog"),
    {"CGPSStatusDialog", &GPSStatusWithAFix, GPSStatusFills(), {&PublishTypicalFix}},
    OpenedBy("CGroundSpeedCalibrationDialog", "CGroundSpeedCalibrationDialog",
             FromCalibrationMenu(KeltoCalibrationDialog::ePrimarySpeed, KeltoCalibrationDialog::ePrimarySpeed),
             GroundSpeedCalibrationUnderWay(), GroundSpeedCalibrationFills()),
    OpenedBy("CKeltoValveCalibrationDialog", "CKeltoValveCalibrationDialog",
             FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eValve), TypicalChannelDetails(),
             ChannelDetailsFills()),
    Form<CLightbarSettingsDialog>("CLightbarSettingsDialog"),
    OpenedBy("CLiquidFlowCalibrationDialog", "CLiquidFlowCalibrationDialog",
             FromCalibrationMenu(eLiquidChannel, KeltoCalibrationDialog::eLiquidFlow), TypicalChannelDetails(),
             ChannelDetailsFills()),
    Form<CLiquidPressureSensorsCalibrationDialog>("CLiquidPressureSensorsCalibrationDialog"),
    OpenedBy("CMaterialSetupDialog", "CMaterialSetupDialog", FromSetupHub("materialSetupButton")),
    WithCheck(Form<CMouseCalibrationDlg>("CMouseCalibrationDlg"), &TouchTargetFaults),
    When({"CNalveFlushDialog", &FlushWithItsController, {}},
         [](QWidget* form) {
             // Flushing, the controller's tank volume and the flow through
             // the open valves shown.
             const auto* status = form->findChild<QLabel*>("status");
             const auto* flow = form->findChild<QLabel*>("textCurrentFlow");
             return status && status->text() == "Flushing." && flow && flow->text() != "n/a" &&
                    !flow->text().startsWith("0.00");
         }),
    When({"CNalveTestDialog", &NalveTestWithItsController, {}, {NalveTestSpraying()}}, &NalveTestConnected),
    Form<CNMEAOutputSettingsDialog>("CNMEAOutputSettingsDialog"),
    {"CodeNumberKeyboard", &StoppageKeypadAsTheLoggerPrompts, {}},
    Form<CPortSettingsDialog>("CPortSettingsDialog"),
    Form<CProductivityMonitoringSetupDialog>("CProductivityMonitoringSetupDialog"),
    Form<CRawSerialDataDialog>("CRawSerialDataDialog"),
    OpenedBy("CRowSensorSetupDialog", "CRowSensorSetupDialog", FromSetupHub("rowSensorSetupButton")),
    Form<CSaveKeltoConfigDialog>("CSaveKeltoConfigDialog"),
    {"CSaveVehicleConfigDialog", &SaveVehicleConfigAsProposed, {}},
    OpenedBy("CSeedChannelTestDialog", "CSeedChannelTestDialog",
             FromCalibrationMenu(eSeedChannel, KeltoCalibrationDialog::eSeedTest)),
    Form<CSelectDesignDialog>("CSelectDesignDialog"),
    Form<CSelectPrescriptionDialog>("CSelectPrescriptionDialog"),
    {"CSelectVehicleModelDialog", &VehicleModelsOfTheDatabase, {}},
    Form<CSerialDataInputDialog>("CSerialDataInputDialog"),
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
    OpenedBy("CSteerlineCalHydPumpKneesDialog", "CSteerlineCalHydPumpKneesDialog", FromSteeringCalibration(8)),
    When(ForSteering<CSteerlineCalibrationDialog>("CSteerlineCalibrationDialog"),
         [](QWidget* form) { return static_cast<CSteerlineCalibrationDialog*>(form)->GetList()->isEnabled(); }),
    OpenedBy("CSteerlineCalImplSteeringAngleSensorDialog", "CSteerlineCalImplSteeringAngleSensorDialog", FromSteeringCalibration(19)),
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
    OpenedBy("CSteerlineCalSteeringAngleSensorDialog", "CSteerlineCalSteeringAngleSensorDialog", FromSteeringCalibration(3)),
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
               {"Details", On<CVehicleDiagnosticsDialog>([](CVehicleDiagnosticsDialog& form) {
                    // The controller's inertial readings of a tractor
                    // driving on level ground (one g down), as its IMU
                    // data gives them: gyros, then accelerometers, in volts
                    // and scaled.
                    form.onButtonDetails();
                    form.SetGyroVoltages(2.52f, 2.49f, 2.61f);
                    form.SetAccelerometerVoltages(2.50f, 2.48f, 3.01f);
                    form.SetTurnRates(0.4f, -0.2f, 1.8f);
                    form.SetAccelerations(0.02f, -0.05f, 1.00f);
                    form.SetVehicleVoltage(13.8f);
                })}}),
    VehicleSettingsAsTheDriverSetThem(),
    {"CVehicleSetup", &VehicleSetupOfTheTractor, {}, {}, {}, nullptr, 500},
    {"CVRNalveFlowCalibration", &OnTheBoomController<CVRNalveFlowCalibration>, {}},
    {"CVRNalvePressureCalibration", &OnTheBoomController<CVRNalvePressureCalibration>, {}},
    {"CVRNalveSetup", &SprayerSetupOnItsController, {}},
    {"CVRNalveValveCalibration", &OnTheBoomController<CVRNalveValveCalibration>, {}},
    Form<DebugDialog>("DebugDialog"),
    Form<DeleteDataCardDlg>("DeleteDataCardDlg"),
    Form<DisplaySetup>("DisplaySetup"),
    {"EditImplement", &EditImplementWithImplements, {}},
    Form<FormFeatureColor>("FormFeatureColor"),
    Form<GD2PointSlopePlaneDialog>("GD2PointSlopePlaneDialog"),
    Form<GDPointToSlopeDialog>("GDPointToSlopeDialog"),
    Form<GuidanceSetup>("GuidanceSetup"),
    {"ImplementBoomSetup", &BoomSetupWithImplement, {}},
    Form<ImplementCalibrationDialog>("ImplementCalibrationDialog"),
    Form<ImportSwaths>("ImportSwaths"),
    OpenedBy("KeltoCalibrationDialog", "KeltoCalibrationDialog", &OpenCalibrationMenu),
    OpenedBy("KeltoChannelConfigDialog", "KeltoChannelConfigDialog",
             Within("KeltoChannelSetupDialog", Press("configureChannel"), FromSetupHub("channelSetupButton"))),
    {"KeltoChannelConfigDialogLiquid", [] { return ChannelConfigOf(eLiquidChannel); }, {}},
    {"KeltoChannelProductLevelDialog", [] { return ProductLevelOf(eGranularChannel); }, {}},
    OpenedBy("KeltoChannelSetupDialog", "KeltoChannelSetupDialog", FromSetupHub("channelSetupButton")),
    When(OpenedBy("KeltoDiagnosticsDialog", "KeltoDiagnosticsDialog", &OpenProductDiagnostics),
         [](QWidget* form) {
             // The master named and its supply voltages measured.
             const auto* type = form->findChild<QLabel*>("labelWSMT");
             const auto* sensors = form->findChild<QLabel*>("labelSensorVolt");
             return type && !type->text().isEmpty() && sensors && sensors->text().startsWith("8.1");
         }),
    OpenedBy("KeltoErrorHistory", "KeltoErrorHistory",
             Within("KeltoDiagnosticsDialog", Press("viewFaultLogButton"), &OpenProductDiagnosticsAfterADay)),
    OpenedBy("KeltoSetupDialog", "KeltoSetupDialog", &OpenSetupHub),
    Form<Keyboard>("Keyboard"),
    Form<MappingScreen>("MappingScreen"),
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
    Form<NalveErrorHistory>("NalveErrorHistory"),
    When({"NalvePressureCalibrateDialog", &PressureCalibrationWithThePumpRunning, {}},
         [](QWidget* form) {
             // Connected, and the box's pressure reading shown.
             const auto* status = form->findChild<QLabel*>("status");
             const auto* pressure = form->findChild<QLabel*>("pressure");
             return status && status->text() == "OK" && pressure && pressure->text() != "-";
         }),
    Form<NewAdminPwdDialog>("NewAdminPwdDialog"),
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
    Form<RelativeHeightSetup>("RelativeHeightSetup"),
    Form<RemoteDeviceInterface>("RemoteDeviceInterface"),
    Form<RemoteOutputDialog>("RemoteOutputDialog"),
    Form<SelectActiveFeature>("SelectActiveFeature"),
    Form<SelectFeature>("SelectFeature"),
    Form<SoundsDialog>("SoundsDialog"),
    ForSteering<SteerlineTAPdialog>("SteerlineTAPdialog"),
    Form<SystemDiagnosticsDialog>("SystemDiagnosticsDialog"),
    Form<TimeSetupDialog>("TimeSetupDialog"),
    Form<VarietySetupDialog>("VarietySetupDialog"),
    Form<WrongPwdDialog>("WrongPwdDialog"),
    {"CSwathSetup", [] { return std::unique_ptr<QWidget>(new CSwathSetup(CSystem::getField())); }, {}},
    {"MapSetupDialog", &StatusItemsAsTheDriverChoseThem, {}},
    {"SelectPluginsDialog", &PluginsOfASteeredPlanter, {}},
    {"FormPointFeature",
     [] { return FeatureEditOf<FormPointFeature, CPointFeatureDictionary>(TypicalPointFeature()); },
     {}},
    {"FormLineFeature", [] { return FeatureEditOf<FormLineFeature, CLineFeatureDictionary>(TypicalLineFeature()); },
     {}},
    {"FormAreaFeature", [] { return FeatureEditOf<FormAreaFeature, CAreaFeatureDictionary>(TypicalAreaFeature()); },
     {}},
    {"CVarietyAssignment", [] { return std::unique_ptr<QWidget>(new CVarietyAssignment(8)); }, {}},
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
