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
#include "core/PelvanApp.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "GuiHarness.h"
#include "ScreenChecks.h"
#include "ScreenSetUp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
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

std::string ScreenName(const ::testing::TestParamInfo<SScreen>& info)
{
    return info.param.name;
}

class Screens : public ::testing::TestWithParam<SScreen>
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

    // Shows the screen in the units, checks it on every page and writes its
    // picture.
    void Check(const SScreen& screen, int units, const char* unitsName)
    {
        SCOPED_TRACE(unitsName);
        g_pPreferences->m_globalSettingsUnits.Set(units);
        GuiHarness::ModalWatchdog watchdog(20000);
        std::unique_ptr<QWidget> form = screen.make();
        ASSERT_NE(form, nullptr);
        if (form->isWindow() && form->size() == QSize(640, 480))
            form->move(0, 0);
        GuiHarness::ShowFrameless(form.get());
        GuiHarness::ProcessEvents(20);
        // The picture as the form opens; the checks with every value.
        WritePicture(form.get(), QString::fromStdString(screen.name), unitsName);
        QSet<QString> seen;
        auto check = [&] {
            for (const QString& fault : FaultsWithEveryValue(form.get()))
                if (!seen.contains(fault)) {
                    seen.insert(fault);
                    ADD_FAILURE() << fault.toStdString();
                }
        };
        check();
        for (std::size_t i = 0; i < screen.fills.size(); ++i) {
            screen.fills[i](form.get());
            GuiHarness::ProcessEvents(20);
            if (i + 1 == screen.fills.size())
                WritePicture(form.get(), QString::fromStdString(screen.name) + "-filled", unitsName);
            check();
        }
        form->hide();
        GuiHarness::CloseModals();
    }

    std::unique_ptr<CPreferences> m_preferences;
};

TEST_P(Screens, FitAt640x480InMetricAndImperial)
{
    Check(GetParam(), 0, "metric");
    Check(GetParam(), 1, "imperial");
}

// ---- forms opened with what the program gives them -------------------------

// The implement list as the program keeps it: the "New implement" every
// display starts with and a wide implement whose description is as long as
// descriptions get, the current one.
std::unique_ptr<QWidget> EditImplementWithImplements()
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
    Form<CAlarmsSetupDialog>("CAlarmsSetupDialog"),
    Form<CApplicationRateSetupDialog>("CApplicationRateSetupDialog"),
    Form<CBoundarySetupDialog>("CBoundarySetupDialog"),
    Form<CCalibrationParameters>("CCalibrationParameters"),
    Form<CDataDictionarySetup>("CDataDictionarySetup"),
    Form<CEditVehicleDialog>("CEditVehicleDialog"),
    Form<CFieldSelectDialog>("CFieldSelectDialog"),
    Form<CFillDiskDialog>("CFillDiskDialog"),
    Form<CFlowCalibrationResultDialog>("CFlowCalibrationResultDialog"),
    Form<CFlowCalibrationSetupDialog>("CFlowCalibrationSetupDialog"),
    Form<CFlowCalibrationTestDialog>("CFlowCalibrationTestDialog"),
    Form<CGDValveSetup>("CGDValveSetup"),
    Form<CGDVMCalibrationDialog>("CGDVMCalibrationDialog"),
    Form<CGPSReceiverSettingsDialog>("CGPSReceiverSettingsDialog"),
    Form<CGPSStatusDialog>("CGPSStatusDialog", GPSStatusFills()),
    Form<CGroundSpeedCalibrationDialog>("CGroundSpeedCalibrationDialog", GroundSpeedCalibrationFills()),
    Form<CKeltoValveCalibrationDialog>("CKeltoValveCalibrationDialog", ChannelDetailsFills()),
    Form<CLightbarSettingsDialog>("CLightbarSettingsDialog"),
    Form<CLiquidFlowCalibrationDialog>("CLiquidFlowCalibrationDialog", ChannelDetailsFills()),
    Form<CLiquidPressureSensorsCalibrationDialog>("CLiquidPressureSensorsCalibrationDialog"),
    Form<CMaterialSetupDialog>("CMaterialSetupDialog"),
    Form<CMouseCalibrationDlg>("CMouseCalibrationDlg"),
    Form<CNalveFlushDialog>("CNalveFlushDialog"),
    {"CNalveTestDialog", &NalveTestWithImplement, {}},
    Form<CNMEAOutputSettingsDialog>("CNMEAOutputSettingsDialog"),
    Form<CodeNumberKeyboard>("CodeNumberKeyboard"),
    Form<CPortSettingsDialog>("CPortSettingsDialog"),
    Form<CProductivityMonitoringSetupDialog>("CProductivityMonitoringSetupDialog"),
    Form<CRawSerialDataDialog>("CRawSerialDataDialog"),
    Form<CRowSensorSetupDialog>("CRowSensorSetupDialog"),
    Form<CSaveKeltoConfigDialog>("CSaveKeltoConfigDialog"),
    Form<CSaveVehicleConfigDialog>("CSaveVehicleConfigDialog"),
    Form<CSeedChannelTestDialog>("CSeedChannelTestDialog"),
    Form<CSelectDesignDialog>("CSelectDesignDialog"),
    Form<CSelectPrescriptionDialog>("CSelectPrescriptionDialog"),
    Form<CSelectVehicleModelDialog>("CSelectVehicleModelDialog"),
    Form<CSerialDataInputDialog>("CSerialDataInputDialog"),
    Form<CSpreaderConstantCalibrationDialog>("CSpreaderConstantCalibrationDialog", ChannelDetailsFills()),
    Form<CSteerlineCalAntennaCompDialog>("CSteerlineCalAntennaCompDialog"),
    Form<CSteerlineCalAutoDeadzoneDialog>("CSteerlineCalAutoDeadzoneDialog"),
    Form<CSteerlineCalDividozorDialog>("CSteerlineCalDividozorDialog"),
    Form<CSteerlineCalELCManualOverrideDialog>("CSteerlineCalELCManualOverrideDialog"),
    Form<CSteerlineCalEngineSpeedDialog>("CSteerlineCalEngineSpeedDialog"),
    Form<CSteerlineCalHydIntGainDialog>("CSteerlineCalHydIntGainDialog"),
    Form<CSteerlineCalHydPumpKneesDialog>("CSteerlineCalHydPumpKneesDialog"),
    Form<CSteerlineCalibrationDialog>("CSteerlineCalibrationDialog"),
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
    Form<CVarietyEdit>("CVarietyEdit"),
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
    Form<ImplementBoomSetup>("ImplementBoomSetup"),
    Form<ImplementCalibrationDialog>("ImplementCalibrationDialog"),
    Form<ImportSwaths>("ImportSwaths"),
    Form<KeltoCalibrationDialog>("KeltoCalibrationDialog"),
    Form<KeltoChannelConfigDialog>("KeltoChannelConfigDialog"),
    Form<KeltoChannelProductLevelDialog>("KeltoChannelProductLevelDialog"),
    Form<KeltoChannelSetupDialog>("KeltoChannelSetupDialog"),
    Form<KeltoDiagnosticsDialog>("KeltoDiagnosticsDialog"),
    Form<KeltoErrorHistory>("KeltoErrorHistory"),
    Form<KeltoSetupDialog>("KeltoSetupDialog"),
    Form<Keyboard>("Keyboard"),
    Form<MappingScreen>("MappingScreen"),
    Form<ModuleSetupDialog>("ModuleSetupDialog"),
    Form<NalveErrorHistory>("NalveErrorHistory"),
    Form<NalvePressureCalibrateDialog>("NalvePressureCalibrateDialog"),
    Form<NewAdminPwdDialog>("NewAdminPwdDialog"),
    Form<NumberKeyboard>("NumberKeyboard"),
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

INSTANTIATE_TEST_SUITE_P(Forms, Screens, ::testing::ValuesIn(kScreens), ScreenName);

} // namespace
