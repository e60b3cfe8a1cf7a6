// Every form the program opens, laid out as the driver sees it at 640 x 480,
// in metric and in imperial units: no label's, button's or list choice's
// text is wider than its widget (in the widget's own font), and no widget
// lies under the title bar, outside the screen or outside its parent. With
// PELVAN_SCREENS_OUT set to a folder, each form is also written there as a
// PNG ("<form>-metric.png", "<form>-imperial.png"): scripts/screens.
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

#include "GuiHarness.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const QRect kScreen(0, 0, 640, 480);

QString Describe(const QWidget* widget, const QString& text = QString())
{
    QString who = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        who += " " + widget->objectName();
    if (!text.isEmpty())
        who += " \"" + QString(text).replace('\n', "|") + "\"";
    return who;
}

QString Rect(const QRect& r)
{
    return QString::asprintf("(%d, %d, %d x %d)", r.x(), r.y(), r.width(), r.height());
}

// Parts of Qt's own compound widgets (a list's scroll bars, a spin box's
// editor, a tab bar's buttons): laid out by Qt, not by the form.
bool InsideCompound(const QWidget* widget, const QWidget* form)
{
    for (const QWidget* up = widget->parentWidget(); up && up != form; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QLineEdit*>(up) || qobject_cast<const QAbstractButton*>(up))
            return true;
    return qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           widget->objectName().startsWith("qt_");
}

bool Within(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up == ancestor)
            return true;
    return false;
}

QString Plain(QString text)
{
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// The width of the widest line.
int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The texts of the widget that do not fit it, one line each.
QStringList TextFaults(QWidget* widget)
{
    QStringList faults;
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return faults;
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = metrics.horizontalAdvance('x') / 2;
        if (indent > 0)
            room.setWidth(room.width() - indent);
        const QString shown = Plain(text);
        if (label->wordWrap()) {
            const QRect needed = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                      Qt::TextWordWrap | label->alignment(), shown);
            if (needed.width() > room.width() || needed.height() > room.height() + metrics.descent())
                faults << Describe(label, text) + " needs " + QString::number(needed.width()) + " x " +
                              QString::number(needed.height()) + ", has " + QString::number(room.width()) + " x " +
                              QString::number(room.height());
        } else if (TextWidth(metrics, shown) > room.width()) {
            faults << Describe(label, text) + " is " + QString::number(TextWidth(metrics, shown)) +
                          " wide in a room of " + QString::number(room.width());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            const int icon = combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4;
            if (metrics.horizontalAdvance(text) + icon > field.width())
                faults << Describe(combo, text) + " is " + QString::number(metrics.horizontalAdvance(text) + icon) +
                              " wide in a field of " + QString::number(field.width());
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString text = Plain(button->text());
        if (text.isEmpty())
            return faults;
        int room = button->width();
        if (qobject_cast<QCheckBox*>(button))
            room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else if (qobject_cast<QRadioButton*>(button))
            room -= button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        else
            room -= 4; // the frame, two pixels each side
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        const int width = TextWidth(metrics, text);
        if (width > room)
            faults << Describe(button, button->text()) + " is " + QString::number(width) + " wide in a room of " +
                          QString::number(room);
    }
    return faults;
}

// How far the widget could grow to the right before it met a visible
// sibling or its parent's edge: a hint for the mend.
int FreeToTheRight(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return 0;
    const QRect own = widget->geometry();
    int right = parent->width();
    for (const QObject* object : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(object);
        if (!sibling || sibling == widget || !sibling->isVisibleTo(parent) || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        if (other.left() > own.right() && other.top() <= own.bottom() && other.bottom() >= own.top())
            right = std::min(right, other.left());
    }
    return right - own.right() - 1;
}

// Everything that is cut or misplaced on the form as it is shown.
QStringList LayoutFaults(QWidget* form)
{
    QStringList faults;
    const auto* dialog = qobject_cast<CBaseDialog*>(form);
    const QWidget* titleBar = dialog ? dialog->GetTitleLabel() : nullptr;
    const int titleBottom = titleBar && titleBar->isVisibleTo(form) ? titleBar->geometry().bottom() + 1 : 0;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow() || InsideCompound(widget, form))
            continue;
        const QRect place(widget->mapTo(form, QPoint(0, 0)), widget->size());
        if (!kScreen.contains(place))
            faults << Describe(widget) + " lies outside the screen at " + Rect(place);
        else if (titleBottom > 0 && !Within(widget, titleBar) && place.top() < titleBottom)
            faults << Describe(widget) + " lies under the title bar at " + Rect(place);
        QWidget* parent = widget->parentWidget();
        if (parent && parent != form && !QRect(QPoint(0, 0), parent->size()).contains(widget->geometry()))
            faults << Describe(widget) + " is cut by its parent " + Describe(parent) + " at " + Rect(widget->geometry());
        for (const QString& fault : TextFaults(widget))
            faults << fault + " (free to the right: " + QString::number(FreeToTheRight(widget)) + ")";
    }
    return faults;
}

struct SScreen
{
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
};

template <class T>
SScreen Form(const char* name)
{
    return {name, [] { return std::unique_ptr<QWidget>(new T()); }};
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
        static bool styled = false;
        if (!styled) {
            // The program's own style, as it sets it at start-up.
            QApplication::setStyle(new CDisplayStyle());
            styled = true;
        }
        ASSERT_TRUE(GuiHarness::InstallPictures());
        if (!g_pPreferences)
            m_preferences = std::make_unique<CPreferences>();
    }
    void TearDown() override
    {
        GuiHarness::CloseModals();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the screen in the units, checks it and writes its picture.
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
        for (const QString& fault : LayoutFaults(form.get()))
            ADD_FAILURE() << fault.toStdString();
        const QByteArray out = qgetenv("PELVAN_SCREENS_OUT");
        if (!out.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(out));
            GuiHarness::Grab(form.get())
                .save(QString::fromLocal8Bit(out) + "/" + QString::fromStdString(screen.name) + "-" + unitsName + ".png");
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
    Form<CNalveTestDialog>("CNalveTestDialog"),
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
    Form<EditImplement>("EditImplement"),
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
    {"CSwathSetup", [] { return std::unique_ptr<QWidget>(new CSwathSetup(CSystem::getField())); }},
    {"MapSetupDialog", [] { return std::unique_ptr<QWidget>(new MapSetupDialog(CSystem::getPluginManager())); }},
    {"SelectPluginsDialog", [] { return std::unique_ptr<QWidget>(new SelectPluginsDialog(CSystem::getPluginManager())); }},
    Form<FormPointFeature>("FormPointFeature"),
    Form<FormLineFeature>("FormLineFeature"),
    Form<FormAreaFeature>("FormAreaFeature"),
    {"CVarietyAssignment", [] { return std::unique_ptr<QWidget>(new CVarietyAssignment(8)); }},
};

INSTANTIATE_TEST_SUITE_P(Forms, Screens, ::testing::ValuesIn(kScreens), ScreenName);

} // namespace
