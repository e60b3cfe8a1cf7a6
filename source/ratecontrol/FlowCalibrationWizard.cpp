/*
 * Runs a flow calibration as three dialogs: one takes the target rate, speed and nozzle count, one
 * drives the rate controller with them and averages the flow it reports, and one compares a
 * hand-measured nozzle flow with that average. The steps share the calibration preferences: the
 * setup writes them on Next and the later steps read them, so setup has to be accepted first. In
 * the test step a timer polls the controller and feeds the average, while the start/stop button
 * decides when samples count and when Next opens. The averaged total is split per nozzle in the
 * result step, and the measured figure is scaled back up to a total there.
 */
#include "ratecontrol/FlowCalibrationWizard.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The one GetCommsState() value that TimerTick treats as connected; with any other the status line
// says it is still connecting.
constexpr int kConnected = 4;
constexpr int kMaxNozzles = 300;
constexpr double kMaxSpeedKph = 80.0;
constexpr double kThousandths = 1000.0;

// A controller error has been shown by a test form (for the program's run).
std::atomic<bool> g_errorShown{false};

// The label starts empty; the form's languageChange() or a display update gives it its text.
QLabel* RightLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* CentredLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The two bottom buttons every step has.
void BottomButtons(QWidget* form, QPushButton** left, const char* leftName, QPushButton** right,
                   const char* rightName)
{
    *left = FormWidgets::Button(form, QString(), leftName, QRect(10, 420, 128, 48));
    *right = FormWidgets::Button(form, QString(), rightName, QRect(500, 420, 128, 48));
}

CLineEditX* Field(QWidget* form, const char* title, QWidget* placeholder, int kind, int decimals)
{
    // The placeholder marks where the field goes in the layout; the field itself is attached to it
    // with its unit kind and number of decimals.
    auto* field = new CLineEditX(form, title);
    field->Attach(placeholder, kind, 0, decimals);
    return field;
}

// Gives the stored value, still in thousandths. Like the two readers below, it falls back to a
// fixed default when there are no preferences, so the forms still have usable figures.
double FlowCalRate()
{
    return g_pPreferences ? g_pPreferences->m_flowCalRate.Get() : 187080.0;
}

// In km/h. The controller takes metres per second, so callers divide by 3.6: 16.09344 km/h becomes
// 4.4704 m/s.
double FlowCalSpeed()
{
    return g_pPreferences ? g_pPreferences->m_flowCalSpeed.Get() : 16.09344;
}

int FlowCalNozzles()
{
    return g_pPreferences ? g_pPreferences->m_flowCalNozzles.Get() : 20;
}

} // namespace

// -- Setup step ---------------------------------------------------------------

CFlowCalibrationSetupDialog::CFlowCalibrationSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CFlowCalibrationSetupDialog", true)
{
    resize(640, 480);
    m_labels[0] = RightLabel(this, "textLabelRate", QRect(73, 68, 220, 35));
    m_labels[1] = RightLabel(this, "textLabelSpeed", QRect(74, 128, 220, 35));
    m_labels[2] = RightLabel(this, "textLabelNozzles", QRect(70, 192, 220, 35));
    QWidget* rate = FormWidgets::Placed<QWidget>(this, "m_pLineEditExRate", QRect(310, 70, 141, 35));
    QWidget* speed = FormWidgets::Placed<QWidget>(this, "m_pLineEditExSpeed", QRect(310, 130, 141, 35));
    QWidget* nozzles = FormWidgets::Placed<QWidget>(this, "m_pLineEditExNozzles", QRect(310, 190, 141, 35));
    BottomButtons(this, &buttonCancel, "buttonCancel", &buttonNext, "buttonNext");
    // Has to come after the labels and buttons exist, since it writes to them, and before
    // SetTitle(), which reads the window title set here.
    languageChange();
    connect(buttonCancel, &QPushButton::clicked, this, &CFlowCalibrationSetupDialog::onCancel);
    connect(buttonNext, &QPushButton::clicked, this, &CFlowCalibrationSetupDialog::buttonNext_clicked);
    SetTitle(windowTitle());

    // QT_TR_NOOP only marks the title for translation; the field is handed the untranslated text.
    m_rate = Field(this, QT_TR_NOOP("Enter Target Rate for Calibration"), rate, eVolumePerArea, 2);
    m_rate->SetDouble(FlowCalRate() / kThousandths, 2);
    m_speed = Field(this, QT_TR_NOOP("Enter Speed for Calibration"), speed, eSpeed, 2);
    m_speed->SetRange(0.0, kMaxSpeedKph);
    m_speed->SetDouble(FlowCalSpeed(), 2);
    m_nozzles = Field(this, QT_TR_NOOP("Enter Total of Boom Nozzles for Calibration"), nozzles, eIntegerOnly, 0);
    const CImplement* implement = COperationsManager::CurrentImplement();
    // Asks for at least one nozzle per section, kept within 1 to kMaxNozzles. No implement or 0
    // sections gives 1, and 400 sections gives 300, so the range below cannot be inverted.
    const int fewest = std::min(kMaxNozzles, std::max(1, implement ? implement->getSectionCount() : 1));
    m_nozzles->SetRange(fewest, kMaxNozzles);
    // A stored count outside the range is pulled into it: with 36 sections and 20 stored, the
    // field starts at 36.
    m_nozzles->SetInt(std::max(fewest, std::min(kMaxNozzles, FlowCalNozzles())));
}

void CFlowCalibrationSetupDialog::languageChange()
{
    setWindowTitle(tr("Flow Calibration Setup"));
    m_labels[0]->setText(tr("Target Rate"));
    m_labels[1]->setText(tr("Speed"));
    m_labels[2]->setText(tr("Total Nozzles"));
    buttonCancel->setText(tr("Cancel"));
    buttonNext->setText(tr("Next"));
}

void CFlowCalibrationSetupDialog::onCancel()
{
    reject();
}

void CFlowCalibrationSetupDialog::buttonNext_clicked()
{
    // Preferences change only here, so cancelling leaves the earlier values in place.
    if (g_pPreferences) {
        // Rounded because the product of a decimal fraction can land just beside the whole number
        // of thousandths.
        g_pPreferences->m_flowCalRate.Set(std::round(m_rate->GetDouble() * kThousandths));
        g_pPreferences->m_flowCalSpeed.Set(m_speed->GetDouble());
        g_pPreferences->m_flowCalNozzles.Set(m_nozzles->GetInt());
    }
    accept();
}

// -- Test step ----------------------------------------------------------------

CFlowCalibrationTestDialog::CFlowCalibrationTestDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CFlowCalibrationTestDialog", true)
{
    resize(640, 480);
    textLabelAdvice = CentredLabel(this, "textLabelAdvice", QRect(84, 42, 460, 70));
    textLabelAdvice->setWordWrap(true);
    textLabelSetRate1 = CentredLabel(this, "textLabelSetRate1", QRect(200, 140, 221, 41));
    buttonStartFlow = FormWidgets::Button(this, QString(), "buttonStartFlow", QRect(248, 192, 128, 48));
    currentRateLabel = RightLabel(this, "currentRateLabel", QRect(124, 256, 250, 35));
    currentRate = FormWidgets::Label(this, QString(), "currentRate", QRect(384, 258, 190, 35));
    textLabelAveragedFlow = RightLabel(this, "textLabelAveragedFlow", QRect(126, 294, 250, 35));
    textextLabelAveragedFlowValue =
        FormWidgets::Label(this, QString(), "textextLabelAveragedFlowValue", QRect(384, 296, 190, 35));
    textLabelCalculatedFlow = RightLabel(this, "textLabelCalculatedFlow", QRect(124, 336, 250, 35));
    textLabelCalculatedFlowValue =
        FormWidgets::Label(this, QString(), "textLabelCalculatedFlowValue", QRect(384, 338, 190, 35));
    textLabel_Status = CentredLabel(this, "textLabel_Status", QRect(10, 380, 610, 35));
    BottomButtons(this, &buttonCancel, "buttonCancel", &buttonNext, "buttonNext");
    languageChange();
    connect(buttonStartFlow, &QPushButton::clicked, this, &CFlowCalibrationTestDialog::buttonStartFlow_clicked);
    connect(buttonCancel, &QPushButton::clicked, this, &CFlowCalibrationTestDialog::buttonCancel_clicked);
    connect(buttonNext, &QPushButton::clicked, this, &CFlowCalibrationTestDialog::buttonNext_clicked);
    SetTitle(windowTitle());

    buttonStartFlow->setCheckable(true);
    // Start Flow stays disabled until a tick finds the controller connected, and Next until a test
    // has been stopped with some flow averaged.
    buttonStartFlow->setEnabled(false);
    buttonNext->setEnabled(false);
    ResetAverage(kWindow);
    UpdateDisplay();
    // The timer runs before a controller is set; until setVRController() is called, ticks return
    // at once.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CFlowCalibrationTestDialog::TimerTick);
    m_timer->start(kTickMs);
}

CFlowCalibrationTestDialog::~CFlowCalibrationTestDialog()
{
    // Covers leaving by Next or by closing the form. The controller is not owned here but is still
    // used at this point, so it must outlive the dialog.
    StopTest();
}

void CFlowCalibrationTestDialog::languageChange()
{
    setWindowTitle(tr("Flow Calibration Test"));
    textLabelAdvice->setText(tr("Check that all nozzles are functioning correctly and\n"
                                "then take timed samples from at least 3 nozzles."));
    // Chosen by state so that a language change in the middle of a test keeps the right caption.
    buttonStartFlow->setText(m_flowing ? tr("Stop Flow") : tr("Start Flow"));
    currentRateLabel->setText(tr("Current Rate:"));
    textLabelAveragedFlow->setText(tr("Averaged Flow:"));
    textLabelCalculatedFlow->setText(tr("Calculated Flow:"));
    buttonCancel->setText(tr("Cancel"));
    buttonNext->setText(tr("Next"));
}

double CFlowCalibrationTestDialog::CalculatedFlow(double metresPerSecond, double litresPerHectare,
                                                  double widthMetres)
{
    // Litres per hectare become litres per square metre, times the area covered per second, times
    // 60 for a minute. For example 5 m/s at 200 l/ha over 20 m gives 5 * 0.02 * 20 * 60 = 120
    // l/min.
    return metresPerSecond * (litresPerHectare / 10000.0) * widthMetres * 60.0;
}

void CFlowCalibrationTestDialog::setVRController(CVRNalve* nalve)
{
    // Prepares and starts the controller with the stored speed and rate, but opens no sections;
    // that waits for Start Flow. A null controller leaves the form idle.
    m_nalve = nalve;
    if (!m_nalve)
        return;
    CImplement* implement = COperationsManager::CurrentImplement();
    m_nalve->SetImplement(implement);
    m_nalve->ReloadSettings();
    m_nalve->Start();
    const double speed = FlowCalSpeed() / 3.6;
    const double rate = FlowCalRate() / kThousandths;
    m_nalve->SetGroundSpeed(speed);
    m_nalve->SetTestRate(rate);
    // Without an implement the width counts as 0, so the calculated flow shows as 0.
    m_calculatedFlow = CalculatedFlow(speed, rate, implement ? implement->getApplicationWidth() : 0.0);
    UpdateDisplay();
}

// Keeps a running mean over the last m_window samples without summing them again. With a window of
// 3, the samples 10, 20, 30 give 10, 15, 20; a fourth of 40 drops the 10 and gives 20 + (40 - 10)
// / 3 = 30.
double CFlowCalibrationTestDialog::AddFlowSample(double sample)
{
    const int n = static_cast<int>(m_samples.size());
    // A window of 0, as StopTest() sets, ignores samples. Without this check the code below would
    // read the front of an empty queue and divide by zero.
    if (m_window <= 0)
        return m_average;
    if (n < m_window) {
        m_average = (n * m_average + sample) / (n + 1);
    } else {
        // The oldest sample must be used before it is popped. One leaves and one enters, so the
        // queue stays at m_window entries.
        m_average += (sample - m_samples.front()) / m_window;
        m_samples.pop_front();
    }
    m_samples.push_back(sample);
    return m_average;
}

void CFlowCalibrationTestDialog::ResetAverage(int window)
{
    m_samples.clear();
    m_window = window;
    m_average = 0.0;
}

void CFlowCalibrationTestDialog::UpdateDisplay()
{
    CUnitsTranslation units;
    currentRate->setText(units.FormatValue(m_nalve ? m_nalve->GetAppliedRate() : 0.0, eVolumePerArea, 2));
    textextLabelAveragedFlowValue->setText(units.FormatValue(m_averagedFlow, eVolumePerMinute, 2));
    textLabelCalculatedFlowValue->setText(units.FormatValue(m_calculatedFlow, eVolumePerMinute, 2));
}

void CFlowCalibrationTestDialog::showEvent(QShowEvent* event)
{
    UpdateDisplay();
    CBaseDialog::showEvent(event);
}

void CFlowCalibrationTestDialog::TimerTick()
{
    if (!m_nalve)
        return;
    // The test's speed, rate and sections stand while the form ticks.
    m_nalve->RefreshExternalCommands();
    NalveForms::StepLocked(m_nalve);
    const bool connected = m_nalve->GetCommsState() == kConnected;
    if (connected) {
        buttonStartFlow->setEnabled(true);
        QString message;
        // Flow was asked for, yet the logging switch is off or no section switch is on, so the
        // operator is told why nothing sprays.
        if (m_flowing && (!m_nalve->IsLoggingSwitchOn() || m_nalve->GetSwitchMask() <= 0))
            message = tr("No sections open!");
        textLabelSetRate1->setText(message);
        // The timer is still active during its own ticks, so those keep Next disabled while it
        // runs. Stopping the flow stops the timer, and buttonStartFlow_clicked() then enables
        // Next.
        buttonNext->setEnabled(!(m_timer && m_timer->isActive()) && GetAveragedFlow() > 0.0);
    } else {
        // Start Flow is left as it was when the connection drops, so a running test can still be
        // stopped.
        buttonNext->setEnabled(false);
    }
    const SNalveError error = m_nalve->TakeLastError();
    QString status;
    if (error.code != 0) {
        // Once set, the ordinary status text is no longer shown for the rest of the run; ticks
        // without an error then leave the line empty.
        g_errorShown = true;
        status = CVRNalve::GetErrorText(error.code, error.reason, error.data);
    } else if (!g_errorShown) {
        status = tr("Status: ") + (connected ? tr("OK.") : tr("Connecting..."));
    }
    textLabel_Status->setText(status);
    // Only ticks during flow feed the average, so idle time does not pull it down.
    if (m_flowing)
        m_averagedFlow = AddFlowSample(m_nalve->GetFlowRate());
    // Ticks come faster than the figures are redrawn. Starting a test sets m_ticks to 0, so its
    // first tick redraws at once.
    if (m_ticks % kDisplayEvery == 0)
        UpdateDisplay();
    ++m_ticks;
}

void CFlowCalibrationTestDialog::buttonStartFlow_clicked()
{
    m_flowing = !m_flowing;
    if (m_flowing) {
        // Each start is a fresh test: the timer, stopped by the previous Stop Flow, runs again and
        // the old samples are dropped.
        m_ticks = 0;
        if (m_timer)
            m_timer->start(kTickMs);
        ResetAverage(kWindow);
        if (m_nalve) {
            // -1 has all bits set, which turns on every section in the mask.
            m_nalve->SetSectionOnMask(-1);
            // The speed again too: a test stopped for a while has had it dropped.
            m_nalve->SetGroundSpeed(FlowCalSpeed() / 3.6);
            m_nalve->SetTestRate(FlowCalRate() / kThousandths);
        }
        buttonNext->setEnabled(false);
    } else {
        if (m_timer)
            m_timer->stop();
        if (m_nalve) {
            m_nalve->SetSectionOnMask(0);
            m_nalve->SetTestRate(0.0);
        }
        // Next opens only if flow was averaged, because the result step needs a nonzero figure to
        // compare with.
        const bool flowed = GetAveragedFlow() > 0.0;
        buttonNext->setEnabled(flowed);
        textLabelSetRate1->setText(flowed ? QString() : tr("No flow reported!"));
    }
    // Keeps the checkable button in step with m_flowing. setChecked() does not emit clicked(), so
    // this slot is not entered again.
    buttonStartFlow->setChecked(m_flowing);
    buttonStartFlow->setText(m_flowing ? tr("Stop Flow") : tr("Start Flow"));
    UpdateDisplay();
}

// May run twice, from Cancel and then from the destructor; the timer pointer is cleared so that
// the second call skips it.
void CFlowCalibrationTestDialog::StopTest()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    // The tank volume is saved before the controller is stopped, so what the test used up is kept.
    if (m_nalve && g_pPreferences)
        g_pPreferences->m_currentTankVolume.Set(m_nalve->GetTankVolume());
    ResetAverage(0);
    if (m_nalve) {
        m_nalve->Stop();
        m_nalve->SetSectionOnMask(0);
        m_nalve->SetTestRate(0.0);
    }
}

void CFlowCalibrationTestDialog::buttonCancel_clicked()
{
    StopTest();
    reject();
}

void CFlowCalibrationTestDialog::buttonNext_clicked()
{
    // Does not call StopTest(): the controller stays started until the form is destroyed. The
    // sections are already off by then, since Next opens only after Stop Flow.
    accept();
}

// -- Result step --------------------------------------------------------------

CFlowCalibrationResultDialog::CFlowCalibrationResultDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CFlowCalibrationResultDialog", true)
{
    resize(640, 480);
    textLabelMeasuredFlow = RightLabel(this, "textLabelMeasuredFlow", QRect(17, 50, 340, 35));
    QWidget* measured = FormWidgets::Placed<QWidget>(this, "m_pLineEditExMeasuredVolume", QRect(370, 50, 200, 35));
    textLabelAveragedFlow = RightLabel(this, "textLabelAveragedFlow", QRect(17, 100, 340, 35));
    textLabelCalculatedFlowValue =
        FormWidgets::Label(this, QString(), "textLabelCalculatedFlowValue", QRect(380, 100, 190, 35));
    textLabelDifference = RightLabel(this, "textLabelDifference", QRect(17, 150, 340, 35));
    textLabeDifferenceValue = FormWidgets::Label(this, QString(), "textLabeDifferenceValue", QRect(380, 150, 190, 35));
    BottomButtons(this, &buttonCancel, "buttonCancel", &buttonOK, "buttonOK");
    languageChange();
    connect(buttonOK, &QPushButton::clicked, this, &CFlowCalibrationResultDialog::buttonOK_clicked);
    connect(buttonCancel, &QPushButton::clicked, this, &CFlowCalibrationResultDialog::buttonCancel_clicked);
    SetTitle(windowTitle());
    // These labels are hidden but still filled in by SetAveragedFlow() and UpdateDifference().
    for (QLabel* hidden : {textLabelAveragedFlow, textLabelCalculatedFlowValue, textLabelDifference,
                           textLabeDifferenceValue})
        hidden->hide();
    buttonOK->setEnabled(false);
    m_measured = Field(this, QT_TR_NOOP("Enter Measured Flow/Nozzle for Calibration"), measured, eVolumePerMinute, 2);
    m_measured->SetDouble(0.0, 2);
    // Set before UpdateDifference(), which reads it; at zero the difference shows as N/A and OK
    // stays disabled.
    m_calculatedPerNozzle = 0.0;
    UpdateDifference();
    // Connected last, so setting the initial 0 above does not call the slot.
    connect(m_measured, &CLineEditX::ValueChanged, this, &CFlowCalibrationResultDialog::MeasuredFlowChanged);
}

void CFlowCalibrationResultDialog::languageChange()
{
    setWindowTitle(tr("Flow Calibration Result"));
    textLabelMeasuredFlow->setText(tr("Measured Flow/Nozzle"));
    textLabelAveragedFlow->setText(tr("Calculated Flow/Nozzle"));
    textLabelDifference->setText(tr("Percentage Difference"));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
}

void CFlowCalibrationResultDialog::SetAveragedFlow(double litresPerMinute)
{
    // Takes the total for the whole boom: 120 l/min over 20 nozzles is 6 l/min each. max() guards
    // against dividing by a stored count of 0. Call this before a measurement is entered, as the
    // difference is worked out when the field changes, not here.
    m_calculatedPerNozzle = litresPerMinute / std::max(1, FlowCalNozzles());
    textLabelCalculatedFlowValue->setText(CUnitsTranslation().FormatValue(m_calculatedPerNozzle, eVolumePerMinute, 2));
}

double CFlowCalibrationResultDialog::GetMeasuredTotalFlow() const
{
    // Scales one nozzle's flow to the whole boom with the same stored count: 6.3 l/min over 20
    // nozzles is 126 l/min.
    return m_measured->GetDouble() * FlowCalNozzles();
}

void CFlowCalibrationResultDialog::UpdateDifference()
{
    const double measured = m_measured->GetDouble();
    QString text = tr("N/A");
    // Both figures must be nonzero: a zero calculated flow would be divided by, and a zero
    // measurement means nothing has been entered yet.
    if (measured != 0.0 && m_calculatedPerNozzle != 0.0) {
        // The difference is relative to the calculated flow and carries no sign: 6.3 measured
        // against 6 gives 5.00 %, and so does 5.7.
        text = QString::asprintf("%.2f %%", std::fabs(measured - m_calculatedPerNozzle) * 100.0 / m_calculatedPerNozzle);
        buttonOK->setEnabled(true);
    }
    textLabeDifferenceValue->setText(text);
}

void CFlowCalibrationResultDialog::MeasuredFlowChanged()
{
    UpdateDifference();
}

void CFlowCalibrationResultDialog::buttonOK_clicked()
{
    accept();
}

void CFlowCalibrationResultDialog::buttonCancel_clicked()
{
    reject();
}
