// Every form the program opens, laid out as the driver sees it at 640 x 480,
// in metric and in imperial units, opened as the program opens it (with the
// program's services, the data card in, the implement list it keeps) and
// filled with the longest values it shows: the checks of ScreenChecks.h on
// every page of the form. scripts/screens writes a picture of each.
#include "core/DisplayStyle.h"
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
#include "plugins/Steerline/SteerlineFaultDialog.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/System/AdvancedSystemDialog.h"
#include "plugins/System/SystemDiagnosticsDialog.h"
#include "plugins/System/SystemForms.h"
#include "plugins/System/VarietyForms.h"
#include "plugins/System/VarietySetupDialog.h"
#include "plugins/VRControl/CSelectPrescription.h"
#include "plugins/VRControl/FlowCalibrationWizard.h"
#include "plugins/VRControl/NalveFlushDialog.h"
#include "plugins/VRControl/NalveTestDialog.h"
#include "plugins/VRControl/VRNalveFlowCalibration.h"
#include "plugins/VRControl/VRNalvePressureCalibration.h"
#include "plugins/VRControl/VRNalveSetup.h"
#include "plugins/VRControl/VRNalveValveCalibration.h"

#include "core/DisplayMain.h"
#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/ControllerManager.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "core/DeviceThread.h"

#include "GuiHarness.h"
#include "ScreenChecks.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace ScreenChecks;

struct SScreen
{
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
    // Run on the shown form: puts the longest values it can show into it.
    std::function<void(QWidget*)> fill;
};

template <class T>
SScreen Form(const char* name)
{
    return {name, [] { return std::unique_ptr<QWidget>(new T()); }, nullptr};
}

std::string ScreenName(const ::testing::TestParamInfo<SScreen>& info)
{
    return info.param.name;
}

// What the program sets up before its first window: the services the forms
// ask the application for (the implement list among them) and the data card
// in its slot, mounted and ready.
void PrepareAsTheProgramDoes()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // The program's own style, as it sets it at start-up.
    QApplication::setStyle(new CDisplayStyle());
    if (CPelvanApplication* app = CPelvanApplication::Instance())
        InstallWindowServices(*app);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav"));
    GuiHarness::ProcessUntil([] { return CDeviceThread::externalCardReady(); }, 5000);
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
        if (screen.fill) {
            screen.fill(form.get());
            GuiHarness::ProcessEvents(20);
        }
        // The picture as the form opens; the checks with every value.
        WritePicture(form.get(), QString::fromStdString(screen.name), unitsName);
        for (const QString& fault : FaultsWithEveryValue(form.get()))
            ADD_FAILURE() << fault.toStdString();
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
    Form<CGPSStatusDialog>("CGPSStatusDialog"),
    Form<CGroundSpeedCalibrationDialog>("CGroundSpeedCalibrationDialog"),
    Form<CKeltoValveCalibrationDialog>("CKeltoValveCalibrationDialog"),
    Form<CLightbarSettingsDialog>("CLightbarSettingsDialog"),
    Form<CLiquidFlowCalibrationDialog>("CLiquidFlowCalibrationDialog"),
    Form<CLiquidPressureSensorsCalibrationDialog>("CLiquidPressureSensorsCalibrationDialog"),
    Form<CMaterialSetupDialog>("CMaterialSetupDialog"),
    Form<CMouseCalibrationDlg>("CMouseCalibrationDlg"),
    Form<CNalveFlushDialog>("CNalveFlushDialog"),
    {"CNalveTestDialog", &NalveTestWithImplement, nullptr},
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
    Form<CSpreaderConstantCalibrationDialog>("CSpreaderConstantCalibrationDialog"),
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
    Form<CVehicleDiagnosticsDialog>("CVehicleDiagnosticsDialog"),
    Form<CVehicleSettingsDialog>("CVehicleSettingsDialog"),
    Form<CVRNalveFlowCalibration>("CVRNalveFlowCalibration"),
    Form<CVRNalvePressureCalibration>("CVRNalvePressureCalibration"),
    Form<CVRNalveSetup>("CVRNalveSetup"),
    Form<CVRNalveValveCalibration>("CVRNalveValveCalibration"),
    Form<DebugDialog>("DebugDialog"),
    Form<DeleteDataCardDlg>("DeleteDataCardDlg"),
    Form<DisplaySetup>("DisplaySetup"),
    {"EditImplement", &EditImplementWithImplements, nullptr},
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
    {"CSwathSetup", [] { return std::unique_ptr<QWidget>(new CSwathSetup(CSystem::getField())); }, nullptr},
    {"MapSetupDialog", [] { return std::unique_ptr<QWidget>(new MapSetupDialog(CSystem::getPluginManager())); }, nullptr},
    {"SelectPluginsDialog", [] { return std::unique_ptr<QWidget>(new SelectPluginsDialog(CSystem::getPluginManager())); }, nullptr},
    Form<FormPointFeature>("FormPointFeature"),
    Form<FormLineFeature>("FormLineFeature"),
    Form<FormAreaFeature>("FormAreaFeature"),
    {"CVarietyAssignment", [] { return std::unique_ptr<QWidget>(new CVarietyAssignment(8)); }, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Forms, Screens, ::testing::ValuesIn(kScreens), ScreenName);

} // namespace
