/*
 * Edits the controller's flow settings and runs the flowmeter recalibration. The constructor fills
 * the entry fields from the preferences, and OK writes them back and asks the running driver to
 * reload them. Recalibrate leads through three modal dialogs and stores its results in the
 * preferences on the way, without waiting for OK. The preferences hold the calibration in another
 * unit than the one on screen, so it passes through a pair of conversions on each load and store.
 */
#include "ratecontrol/VRNalveFlowCalibration.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/FlowCalibrationWizard.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <limits>
#include <memory>

namespace {

// One numeric entry row. The label's text is set in languageChange, which finds the label by
// labelName, so that name must be unique in the form. The lower limit is 0 in each row, so only
// the upper one is kept here.
struct SFlowField {
    const char* title;
    const char* placeholder;
    const char* label;
    const char* labelName;
    QRect labelGeometry; // right-aligned on one edge, on its field's row
    QRect geometry;
    int kind;
    int decimals;
    double upper;
};

// Indexed by the form's field enum, as are m_fields and the values array in the constructor: a row
// moved here must move in both the enum and that array.
const SFlowField kFields[CVRNalveFlowCalibration::eFields] = {
    {QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Enter Flow Control Delay"), "flowControlDelay",
     QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Flow Control Delay"), "flowControlDelayLabel",
     QRect(128, 112, 200, 40), QRect(344, 112, 170, 40), eSeconds, 0, 10.0},
    {QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Enter Minimum Flow"), "minFlow",
     QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Min Flow"), "minFlowLabel", QRect(128, 160, 200, 40),
     QRect(344, 160, 170, 40), eVolumePerMinute, 1, 1000.0},
    {QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Enter Allowable Error"), "allowableError",
     QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Allowable Error"), "allowableErrorLabel",
     QRect(128, 208, 200, 40), QRect(344, 208, 170, 40), ePercent, 0, 9.0},
    {QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Enter Flowmeter Calibration"), "flowmeterCalibration",
     QT_TRANSLATE_NOOP("CVRNalveFlowCalibration", "Flowmeter Calibration"), "flowmeterCalibrationLabel",
     QRect(128, 256, 200, 40), QRect(344, 256, 170, 40), ePulsesPerTenVolumes, 0, 99999.0},
};

// Adds a half and cuts the fraction, so 2.4 gives 2 and 2.5 gives 3. This rounds to nearest only
// for values from 0 up, which the fields' range provides.
int Rounded(double value)
{
    return static_cast<int>(value + 0.5);
}

} // namespace

// Shown pulses are ten times kCalibrationScale divided by the stored calibration: a calibration
// equal to the scale shows as 10, and doubling the calibration halves the pulses.
double CVRNalveFlowCalibration::PulsesFromCalibration(double calibration)
{
    // A stored 0 has no pulses to show: the field's limit stands for it.
    if (calibration <= 0.0)
        return kFields[eCalibration].upper;
    return kCalibrationScale * (1.0 / calibration) * 10.0;
}

// The same reciprocal solved for the calibration, so a value converted there and back is unchanged
// apart from rounding.
double CVRNalveFlowCalibration::CalibrationFromPulses(double pulses)
{
    // 1,000,000 / 0 is clamped to the key's largest value when stored.
    if (pulses <= 0.0)
        return std::numeric_limits<double>::max();
    return 1.0 / ((pulses / 10.0) / kCalibrationScale);
}

// The scale cancels out, leaving old * measured / averaged. With old 1000, an averaged flow of 20
// and a measured one of 22, the result is 1100, and the pulses shown drop by the same ratio.
double CVRNalveFlowCalibration::Recalibrated(double old, double averaged, double measured)
{
    const double a = old / kCalibrationScale;
    const double b = averaged / a;
    return kCalibrationScale * (measured / b);
}

CVRNalveFlowCalibration::CVRNalveFlowCalibration(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CVRNalveFlowCalibration", true)
{
    resize(640, 480);
    QLabel* closeLabel = FormWidgets::Label(this, QString(), "closeValveOnZeroFlowLabel", QRect(78, 64, 250, 40));
    closeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    closeValveOnZeroFlow = FormWidgets::Placed<QComboBox>(this, "closeValveOnZeroFlow", QRect(344, 64, 170, 40));
    QWidget* placeholders[eFields];
    for (int i = 0; i < eFields; ++i) {
        QLabel* label = FormWidgets::Label(this, QString(), kFields[i].labelName, kFields[i].labelGeometry);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        placeholders[i] = FormWidgets::Placed<QWidget>(this, kFields[i].placeholder, kFields[i].geometry);
    }
    QPushButton* calibrate = FormWidgets::Button(this, QString(), "flowmeterCalibrate", QRect(370, 310, 130, 48));
    QPushButton* cancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    QPushButton* ok = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    // Must follow the creation of the widgets, which it looks up by name, and precede the loading
    // of the settings, because it fills the list that setCurrentIndex selects from.
    languageChange();
    connect(ok, &QPushButton::clicked, this, &CVRNalveFlowCalibration::onOkClick);
    connect(cancel, &QPushButton::clicked, this, &CVRNalveFlowCalibration::onCancelClick);
    connect(calibrate, &QPushButton::clicked, this, &CVRNalveFlowCalibration::onFlowmeterCalibrateClick);

    SetTitle(tr("Swiftarm Flow Calibration"));
    // Without preferences the form still opens, but has no entry fields. The handlers test
    // m_fields[0] for this, which stands for all the fields as they are created together.
    if (!g_pPreferences)
        return;
    CPreferences& p = *g_pPreferences;
    // Index 0 is Yes and 1 is No, the order in which languageChange adds them; onOkClick relies on
    // it too.
    closeValveOnZeroFlow->setCurrentIndex(p.m_nalveCloseValveOnZeroFlow.Get() ? 0 : 1);
    const double values[eFields] = {static_cast<double>(p.m_nalveFlowControlDelay.Get()),
                                    p.m_nalveMinFlow.Get() * kMinFlowFactor,
                                    static_cast<double>(p.m_nalveAllowableError.Get()),
                                    PulsesFromCalibration(p.m_nalveFlowmeterCalibration.Get())};
    for (int i = 0; i < eFields; ++i) {
        auto* field = new CLineEditX(this, kFields[i].title);
        field->Attach(placeholders[i], kFields[i].kind, 0, kFields[i].decimals);
        field->SetRange(0.0, kFields[i].upper);
        field->SetDouble(values[i], kFields[i].decimals);
        m_fields[i] = field;
    }
}

void CVRNalveFlowCalibration::languageChange()
{
    setWindowTitle(tr("Form1"));
    findChild<QLabel*>("closeValveOnZeroFlowLabel")->setText(tr("Close Valve on Zero Flow"));
    for (const SFlowField& f : kFields)
        findChild<QLabel*>(f.labelName)->setText(tr(f.label));
    // Clearing the list loses the selection, so it is kept by index, which holds in any language.
    // On the first call the list is empty and the index is -1, so nothing is restored.
    const int index = closeValveOnZeroFlow->currentIndex();
    closeValveOnZeroFlow->clear();
    closeValveOnZeroFlow->addItems({tr("Yes"), tr("No")});
    if (index >= 0)
        closeValveOnZeroFlow->setCurrentIndex(index);
    findChild<QPushButton*>("flowmeterCalibrate")->setText(tr("Recalibrate"));
    findChild<QPushButton*>("cancelButton")->setText(tr("Cancel"));
    findChild<QPushButton*>("okButton")->setText(tr("OK"));
}

void CVRNalveFlowCalibration::onOkClick()
{
    if (g_pPreferences && m_fields[0]) {
        CPreferences& p = *g_pPreferences;
        p.m_nalveCloseValveOnZeroFlow.Set(closeValveOnZeroFlow->currentIndex() == 0);
        p.m_nalveFlowmeterCalibration.Set(CalibrationFromPulses(m_fields[eCalibration]->GetDouble()));
        p.m_nalveAllowableError.Set(Rounded(m_fields[eAllowableError]->GetDouble()));
        p.m_nalveFlowControlDelay.Set(Rounded(m_fields[eDelay]->GetDouble()));
        // The preference holds whole steps of kMinFlowFactor, so the entry is divided back and
        // rounded to the nearest step.
        p.m_nalveMinFlow.Set(Rounded(m_fields[eMinFlow]->GetDouble() / kMinFlowFactor));
    }
    // Comes after the preferences are written, since the reload is what makes the driver take them
    // up. With no driver present the settings are just stored.
    if (CVRNalve* nalve = NalveForms::FindDriver())
        nalve->ReloadSettings();
    accept();
}

void CVRNalveFlowCalibration::onCancelClick()
{
    reject();
}

void CVRNalveFlowCalibration::onFlowmeterCalibrateClick()
{
    if (!g_pPreferences || !m_fields[0])
        return;
    CPreferences& p = *g_pPreferences;
    // Stores the entry as it stands, because Recalibrated takes its old value from the preference
    // below. It stays stored even if a later dialog is cancelled.
    p.m_nalveFlowmeterCalibration.Set(CalibrationFromPulses(m_fields[eCalibration]->GetDouble()));
    // Each dialog is owned here, so an early return destroys those already made, the newest first.
    auto setup = std::make_unique<CFlowCalibrationSetupDialog>(this);
    if (setup->exec() != QDialog::Accepted)
        return;
    CVRNalve* nalve = NalveForms::FindDriver();
    if (!nalve)
        return;
    auto test = std::make_unique<CFlowCalibrationTestDialog>(this);
    test->setVRController(nalve);
    if (test->exec() != QDialog::Accepted)
        return;
    auto result = std::make_unique<CFlowCalibrationResultDialog>(this);
    result->SetAveragedFlow(test->GetAveragedFlow());
    if (result->exec() != QDialog::Accepted)
        return;
    const double updated =
        Recalibrated(p.m_nalveFlowmeterCalibration.Get(), test->GetAveragedFlow(), result->GetMeasuredTotalFlow());
    p.m_nalveFlowmeterCalibration.Set(updated);
    // Read back from the preference rather than from the computed value, so the field shows what
    // was really kept after any limiting.
    m_fields[eCalibration]->SetDouble(PulsesFromCalibration(p.m_nalveFlowmeterCalibration.Get()), 0);
    // The result, test and setup forms go in that order.
    result.reset();
    test.reset();
    setup.reset();
}
