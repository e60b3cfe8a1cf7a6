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
#include "core/Forms/WrongPwdDialog.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/GUI/VehicleForms.h"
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
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/System/AdvancedSystemDialog.h"
#include "plugins/System/SystemDiagnosticsDialog.h"
#include "plugins/System/SystemForms.h"
#include "plugins/System/VarietyForms.h"
#include "plugins/System/VarietySetupDialog.h"
#include "ratecontrol/CSelectPrescription.h"
#include "ratecontrol/FlowCalibrationWizard.h"
#include "ratecontrol/NalveFlushDialog.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalveFlowCalibration.h"
#include "ratecontrol/VRNalvePressureCalibration.h"
#include "ratecontrol/VRNalveSetup.h"
#include "ratecontrol/VRNalveValveCalibration.h"

#include "core/Operations/Implement.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/Operations/Variety.h"
#include "core/PelvanApp.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/Material.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/NumberFormat.h"

#include "GuiHarness.h"
#include "ScreenChecks.h"
#include "ScreenSetUp.h"
#include "TextChecks.h"

#include <QCoreApplication>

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

// Run on the shown form one after the other, each followed by the checks:
// they put what the form shows into it, the longest values it can show
// among them.
using Fills = std::vector<std::function<void(QWidget*)>>;

struct SScreen
{
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
    Fills fills;
};

template <class T>
SScreen Form(const char* name, Fills fills = {})
{
    return {name, [] { return std::unique_ptr<QWidget>(new T()); }, std::move(fills)};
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
    // The keyboard's letter keys are no units.
    {"Keyboard", "QPushButton \"l\" shows metric units", "the letter key l"},
    {"Keyboard", "QPushButton \"m\" shows metric units", "the letter key m"},
};

class Screens : public ::testing::TestWithParam<SScreenInUnits>
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        PrepareAsTheProgramDoes();
        ASSERT_TRUE(GuiHarness::InstallPictures());
        if (!g_pPreferences)
            m_preferences = std::make_unique<CPreferences>();
    }
    void TearDown() override
    {
        GuiHarness::CloseModals();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Fail(const QString& screen, const QString& fault)
    {
        if (m_seen.contains(fault))
            return;
        m_seen.insert(fault);
        if (const SKnownFault* known = KnownFault(kKnownFaults, screen, fault))
            std::printf("Allowed (%s): %s\n", known->until, qPrintable(fault));
        else
            ADD_FAILURE() << fault.toStdString();
    }

    // Shows the screen in the units, checks it on every page and writes its
    // picture.
    void Check(const SScreen& screen, int units)
    {
        const char* unitsName = units == 0 ? "metric" : "imperial";
        SCOPED_TRACE(unitsName);
        // As the display setup form switches them.
        DisplaySetup::SetDisplayUnits(units);
        ASSERT_EQ(GetNumberFormatUnits(), units);
        GuiHarness::ModalWatchdog watchdog(20000);
        std::unique_ptr<QWidget> form = screen.make();
        ASSERT_NE(form, nullptr);
        if (form->isWindow() && form->size() == QSize(640, 480))
            form->move(0, 0);
        GuiHarness::ShowFrameless(form.get());
        GuiHarness::ProcessEvents(20);
        // The picture as the form opens; the checks with every value.
        const QString name = QString::fromStdString(screen.name);
        WritePicture(form.get(), name, unitsName);
        const FormChecks checks = EveryCheck(units == 0);
        auto check = [&] {
            for (const QString& fault : FaultsWithEveryValue(form.get(), checks))
                Fail(name, fault);
        };
        check();
        for (std::size_t i = 0; i < screen.fills.size(); ++i) {
            screen.fills[i](form.get());
            GuiHarness::ProcessEvents(20);
            if (i + 1 == screen.fills.size())
                WritePicture(form.get(), name + "-filled", unitsName);
            check();
        }
        form->hide();
        GuiHarness::CloseModals();
    }

    std::unique_ptr<CPreferences> m_preferences;
    QSet<QString> m_seen;
};

TEST_P(Screens, FitAt640x480)
{
    Check(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// ---- forms opened with what the program gives them -------------------------

// The implement list as the program keeps it: the "New implement" every
// display starts with and a wide implement whose description is as long as
// descriptions get, the current one.
void WideImplementCurrent()
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    if (app && app->GetImplementCount() < 2) {
        CImplement* wide = app->AddImplement();
        wide->setName(QStringLiteral("Front fold bar 36 row"));
        wide->setWidth(36.576);
        wide->setAntennaLeftRightOffset(10.677);
        wide->setRows(96);
        wide->setSectionCount(32);
        for (int i = 0; i < 32; ++i)
            wide->setSectionWidth(i, 36.576 / 32.0);
    }
    if (app)
        app->SelectImplement(app->GetImplementCount() - 1);
}

std::unique_ptr<QWidget> EditImplementWithImplements()
{
    WideImplementCurrent();
    return std::make_unique<EditImplement>();
}

// The boom test as its plugin opens it: with the current implement, as many
// sections as the boom controller takes (ten, the fence nozzles counted) and
// both fence nozzles.
std::unique_ptr<QWidget> NalveTestWithImplement()
{
    static CImplement implement;
    implement.setSectionCount(8);
    implement.setFenceSections(true, true);
    auto form = std::make_unique<CNalveTestDialog>();
    form->setImplement(&implement);
    form->setVRController(nullptr, false);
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

// A product-control calibration form as the calibration menu opens it: on
// one of the channels the driver set up.
template <class T>
SScreen Calibrating(const char* name, int channel, Fills fills = {})
{
    return {name,
            [channel] {
                ProductControlChannels();
                auto form = std::make_unique<T>(nullptr);
                form->SetChannel(channel);
                return std::unique_ptr<QWidget>(form.release());
            },
            std::move(fills)};
}

// The valve calibration's parameters as its "Parameters" button opens
// them: for the channel's type and drive (1 PWM, 2 servo).
std::unique_ptr<QWidget> CalibrationParametersOf(int driveType)
{
    ProductControlChannels();
    auto form = std::make_unique<CCalibrationParameters>();
    form->setChannelInfo(eLiquidChannel, CMaterial::eLiquid, driveType);
    return form;
}

// The channel setup as the product-control setup opens it, on the working
// set's channels and the products.
std::unique_ptr<QWidget> ChannelSetupWithChannels()
{
    ProductControlChannels();
    CKeltoConfig config;
    auto form = std::make_unique<KeltoChannelSetupDialog>();
    form->setKelto(nullptr);
    form->setConfig(config.GetChannelsNode(false), config.GetMaterialsNode());
    return form;
}

// A form of the material setup on the product of one channel, as the
// material list's buttons open it.
template <class T>
SScreen OnProduct(const char* name, int channel)
{
    return {name,
            [channel] {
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

// The material list, the row sensors and the ground speed calibration as
// the product-control setup and calibration menu open them.
std::unique_ptr<QWidget> MaterialsOfTheProducts()
{
    ProductControlChannels();
    auto form = std::make_unique<CMaterialSetupDialog>(nullptr);
    form->setMaterialsNode(CKeltoConfig().GetMaterialsNode());
    return form;
}

std::unique_ptr<QWidget> RowSensorsOfThePlanter()
{
    ProductControlChannels();
    auto form = std::make_unique<CRowSensorSetupDialog>(nullptr);
    form->setConfig(CKeltoConfig().GetPluginNode());
    return form;
}

std::unique_ptr<QWidget> GroundSpeedOfTheFirstSensor()
{
    auto form = std::make_unique<CGroundSpeedCalibrationDialog>(nullptr);
    form->SetSensor(1);
    return form;
}

// One channel's configuration, as the channel setup opens it.
std::unique_ptr<QWidget> ChannelConfigOf(int channel)
{
    ProductControlChannels();
    CKeltoConfig config;
    auto form = std::make_unique<KeltoChannelConfigDialog>();
    form->setChannel(channel, config.GetChannelNode(channel));
    return form;
}

// A channel's product level, as the channel's panel opens it.
std::unique_ptr<QWidget> ProductLevelOf(int channel)
{
    ProductControlChannels();
    CKeltoConfig config;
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
    auto form = std::make_unique<CVarietyEdit>();
    form->SetVariety(&variety);
    form->SetTitle(QCoreApplication::translate("VarietySetupDialog", "Variety Attributes"));
    return form;
}

// The vehicle calibration with the procedures its steering controller
// reports, as the controller answers when the form opens.
Fills VehicleCalibrationFills()
{
    return {[](QWidget*) {
        SSX_PlatformConfigurationInfo record;
        record.m_VehicleModel = QStringLiteral("Row crop tractor 240");
        for (std::uint32_t id = 1; id < kCalibrationProcedureCount; ++id)
            record.m_CalScreenIds.push_back(id);
        record.m_NumCalScreens = static_cast<std::int32_t>(record.m_CalScreenIds.size());
        record.m_bComplete = true;
        GuiHarness::PublishAndProcess(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
                                          kSteeringNoticeMessage, eSX_PlatformConfigurationInfo,
                                          eSteeringPurposeVehicle, record),
                                      100);
        // And its calibration record, whole: the list can be chosen from.
        SSX_CalibrationConfigurationInfo calibration;
        calibration.m_bComplete = 1;
        GuiHarness::PublishAndProcess(std::make_shared<SSX_CalibrationConfigurationInfoMessage>(
                                          kSteeringInfoMessage, eSX_CalibrationConfigurationInfo,
                                          eSteeringPurposeVehicle, calibration),
                                      100);
    }};
}

// The number keypad as a value field opens it: a length (its units keys)
// or a plain number, with the field's value, range and prompt.
std::unique_ptr<QWidget> KeypadFor(int kind)
{
    auto keypad = std::make_unique<NumberKeyboard>(nullptr);
    keypad->SetHint(QString(), Qt::AlignLeft);
    keypad->SetDouble(12.5, kind, 0);
    keypad->SetDecimals(2);
    keypad->SetRange(0.0, 100.0);
    keypad->SetTitle(QStringLiteral("Section Width"));
    return keypad;
}

// The touch-screen calibration's target stands out from the form.
Fills TouchTargetFills()
{
    return {On<CMouseCalibrationDlg>([](CMouseCalibrationDlg& form) {
        const QImage shown = GuiHarness::Grab(&form).convertToFormat(QImage::Format_RGB32);
        const QPoint target = CMouseCalibrationDlg::Target(0);
        const QRgb arm = shown.pixel(target.x(), target.y() - CMouseCalibrationDlg::kArm + 2);
        const QRgb behind = shown.pixel(target.x() + CMouseCalibrationDlg::kArm + 6, target.y() - CMouseCalibrationDlg::kArm);
        EXPECT_GE(Contrast(arm, behind), kLeastContrast)
            << "the target " << QColor(arm).name().toStdString() << " on " << QColor(behind).name().toStdString();
    })};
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

const SScreen kScreens[] = {
    Form<AccessPathSetupDialog>("AccessPathSetupDialog"),
    Form<AutoFitDesignDialog>("AutoFitDesignDialog"),
    Form<AutoFitSetupDialog>("AutoFitSetupDialog"),
    Form<CAccessorySensorSetupDialog>("CAccessorySensorSetupDialog"),
    Form<CAdvancedSystemDialog>("CAdvancedSystemDialog"),
    OnProduct<CAlarmsSetupDialog>("CAlarmsSetupDialog", eSeedChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialog", eLiquidChannel),
    OnProduct<CApplicationRateSetupDialog>("CApplicationRateSetupDialogGranular", eGranularChannel),
    Form<CBoundarySetupDialog>("CBoundarySetupDialog"),
    {"CCalibrationParameters", [] { return CalibrationParametersOf(1); }, {}},
    {"CCalibrationParametersServo", [] { return CalibrationParametersOf(2); }, {}},
    Form<CDataDictionarySetup>("CDataDictionarySetup"),
    Form<CEditVehicleDialog>("CEditVehicleDialog"),
    Form<CFieldSelectDialog>("CFieldSelectDialog"),
    Calibrating<CFillDiskDialog>("CFillDiskDialog", eSeedChannel),
    Form<CFlowCalibrationResultDialog>("CFlowCalibrationResultDialog"),
    Form<CFlowCalibrationSetupDialog>("CFlowCalibrationSetupDialog"),
    Form<CFlowCalibrationTestDialog>("CFlowCalibrationTestDialog"),
    Form<CGDValveSetup>("CGDValveSetup"),
    Form<CGDVMCalibrationDialog>("CGDVMCalibrationDialog"),
    Form<CGPSReceiverSettingsDialog>("CGPSReceiverSettingsDialog"),
    Form<CGPSStatusDialog>("CGPSStatusDialog", GPSStatusFills()),
    {"CGroundSpeedCalibrationDialog", &GroundSpeedOfTheFirstSensor, GroundSpeedCalibrationFills()},
    Calibrating<CKeltoValveCalibrationDialog>("CKeltoValveCalibrationDialog", eLiquidChannel, ChannelDetailsFills()),
    Form<CLightbarSettingsDialog>("CLightbarSettingsDialog"),
    Calibrating<CLiquidFlowCalibrationDialog>("CLiquidFlowCalibrationDialog", eLiquidChannel, ChannelDetailsFills()),
    Form<CLiquidPressureSensorsCalibrationDialog>("CLiquidPressureSensorsCalibrationDialog"),
    {"CMaterialSetupDialog", &MaterialsOfTheProducts, {}},
    Form<CMouseCalibrationDlg>("CMouseCalibrationDlg", TouchTargetFills()),
    Form<CNalveFlushDialog>("CNalveFlushDialog"),
    {"CNalveTestDialog", &NalveTestWithImplement, {}},
    Form<CNMEAOutputSettingsDialog>("CNMEAOutputSettingsDialog"),
    Form<CodeNumberKeyboard>("CodeNumberKeyboard"),
    Form<CPortSettingsDialog>("CPortSettingsDialog"),
    Form<CProductivityMonitoringSetupDialog>("CProductivityMonitoringSetupDialog"),
    Form<CRawSerialDataDialog>("CRawSerialDataDialog"),
    {"CRowSensorSetupDialog", &RowSensorsOfThePlanter, {}},
    Form<CSaveKeltoConfigDialog>("CSaveKeltoConfigDialog"),
    Form<CSaveVehicleConfigDialog>("CSaveVehicleConfigDialog"),
    Calibrating<CSeedChannelTestDialog>("CSeedChannelTestDialog", eSeedChannel),
    Form<CSelectDesignDialog>("CSelectDesignDialog"),
    Form<CSelectPrescriptionDialog>("CSelectPrescriptionDialog"),
    Form<CSelectVehicleModelDialog>("CSelectVehicleModelDialog"),
    Form<CSerialDataInputDialog>("CSerialDataInputDialog"),
    Calibrating<CSpreaderConstantCalibrationDialog>("CSpreaderConstantCalibrationDialog", eGranularChannel,
                                                    ChannelDetailsFills()),
    Form<CSteerlineCalAntennaCompDialog>("CSteerlineCalAntennaCompDialog"),
    Form<CSteerlineCalAutoDeadzoneDialog>("CSteerlineCalAutoDeadzoneDialog"),
    Form<CSteerlineCalDividozorDialog>("CSteerlineCalDividozorDialog"),
    Form<CSteerlineCalELCManualOverrideDialog>("CSteerlineCalELCManualOverrideDialog"),
    Form<CSteerlineCalEngineSpeedDialog>("CSteerlineCalEngineSpeedDialog"),
    Form<CSteerlineCalHydIntGainDialog>("CSteerlineCalHydIntGainDialog"),
    Form<CSteerlineCalHydPumpKneesDialog>("CSteerlineCalHydPumpKneesDialog"),
    {"CSteerlineCalibrationDialog",
     [] {
         // As the steering plugin runs it: for the vehicle's controller.
         auto form = std::make_unique<CSteerlineCalibrationDialog>();
         form->SetController(eSteeringPurposeVehicle);
         return std::unique_ptr<QWidget>(form.release());
     },
     VehicleCalibrationFills()},
    Form<CSteerlineCalImplSteeringAngleSensorDialog>("CSteerlineCalImplSteeringAngleSensorDialog"),
    Form<CSteerlineCalJDSteeringDialog>("CSteerlineCalJDSteeringDialog"),
    Form<cSteerlineCalJDxx30TInterfaceDialog>("cSteerlineCalJDxx30TInterfaceDialog"),
    Form<CSteerlineCalLineAcquisition>("CSteerlineCalLineAcquisition"),
    Form<CSteerlineCalManualOverride>("CSteerlineCalManualOverride"),
    Form<CSteerlineCalMTSteeringDialog>("CSteerlineCalMTSteeringDialog"),
    Form<CSteerlineCalOrientationDialog>("CSteerlineCalOrientationDialog"),
    Form<CSteerlineCalPGainDialog>("CSteerlineCalPGainDialog"),
    Form<CSteerlineCalSteeringAngleSensorDialog>("CSteerlineCalSteeringAngleSensorDialog"),
    Form<CSteerlineCalTrackWidthDialog>("CSteerlineCalTrackWidthDialog"),
    Form<CSteerlineFaultDialog>("CSteerlineFaultDialog"),
    {"CVarietyEdit", &VarietyEditWithVariety, {}},
    Form<CVehicleDiagnosticsDialog>("CVehicleDiagnosticsDialog", VehicleDiagnosticsFills()),
    Form<CVehicleSettingsDialog>("CVehicleSettingsDialog"),
    Form<CVRNalveFlowCalibration>("CVRNalveFlowCalibration"),
    Form<CVRNalvePressureCalibration>("CVRNalvePressureCalibration"),
    Form<CVRNalveSetup>("CVRNalveSetup"),
    Form<CVRNalveValveCalibration>("CVRNalveValveCalibration"),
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
    Form<KeltoCalibrationDialog>("KeltoCalibrationDialog"),
    {"KeltoChannelConfigDialog", [] { return ChannelConfigOf(eSeedChannel); }, {}},
    {"KeltoChannelConfigDialogLiquid", [] { return ChannelConfigOf(eLiquidChannel); }, {}},
    {"KeltoChannelProductLevelDialog", [] { return ProductLevelOf(eGranularChannel); }, {}},
    {"KeltoChannelSetupDialog", &ChannelSetupWithChannels, {}},
    Form<KeltoDiagnosticsDialog>("KeltoDiagnosticsDialog"),
    Form<KeltoErrorHistory>("KeltoErrorHistory"),
    Form<KeltoSetupDialog>("KeltoSetupDialog"),
    Form<Keyboard>("Keyboard"),
    Form<MappingScreen>("MappingScreen"),
    Form<ModuleSetupDialog>("ModuleSetupDialog"),
    Form<NalveErrorHistory>("NalveErrorHistory"),
    Form<NalvePressureCalibrateDialog>("NalvePressureCalibrateDialog"),
    Form<NewAdminPwdDialog>("NewAdminPwdDialog"),
    {"NumberKeyboard", [] { return KeypadFor(eDistance); }, {}},
    {"NumberKeyboardDecimal", [] { return KeypadFor(eDecimal); }, {}},
    Form<PlaneEditDialog>("PlaneEditDialog"),
    Form<RelativeHeightSetup>("RelativeHeightSetup"),
    Form<RemoteDeviceInterface>("RemoteDeviceInterface"),
    Form<RemoteOutputDialog>("RemoteOutputDialog"),
    Form<SelectActiveFeature>("SelectActiveFeature"),
    Form<SelectFeature>("SelectFeature"),
    Form<SoundsDialog>("SoundsDialog"),
    Form<SteerlineTAPdialog>("SteerlineTAPdialog"),
    Form<SystemDiagnosticsDialog>("SystemDiagnosticsDialog"),
    Form<TimeSetupDialog>("TimeSetupDialog"),
    Form<VarietySetupDialog>("VarietySetupDialog"),
    Form<WrongPwdDialog>("WrongPwdDialog"),
    {"CSwathSetup", [] { return std::unique_ptr<QWidget>(new CSwathSetup(CSystem::getField())); }, {}},
    {"MapSetupDialog", [] { return std::unique_ptr<QWidget>(new MapSetupDialog(CSystem::getPluginManager())); }, {}},
    {"SelectPluginsDialog", [] { return std::unique_ptr<QWidget>(new SelectPluginsDialog(CSystem::getPluginManager())); }, {}},
    Form<FormPointFeature>("FormPointFeature"),
    Form<FormLineFeature>("FormLineFeature"),
    Form<FormAreaFeature>("FormAreaFeature"),
    {"CVarietyAssignment", [] { return std::unique_ptr<QWidget>(new CVarietyAssignment(8)); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Forms, Screens, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Values(0, 1)),
                         ScreenName);

} // namespace
