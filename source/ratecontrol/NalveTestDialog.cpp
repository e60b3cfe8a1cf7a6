/*
 * Shows the live state of the boom controller and, when no field is open, lets the operator
 * command it by hand. The caller passes the implement first and the driver second; the second call
 * decides whether the form is read-only and starts the timer. Edits and keys go straight to the
 * driver, while a tick steps it and then writes its values back into the fields, dials and labels,
 * so the driver holds the true values. Section states arrive separately as events and go to the
 * section bar. The error history at the end is a plain list read from the fault log.
 */
#include "ratecontrol/NalveTestDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"
#include "utilities/FaultLogFile.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QDial>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// A target rate at or above this counts as no target and is shown as "n/a".
constexpr double kNullValue = 1e308;
// With this valve type the tank and target entries are disabled and the applied rate reads "n/a".
constexpr int kSectionOnlyValveType = 10;
constexpr int kConnected = 4;
// Section button i starts at 88 + 48 * i and leaves a gap of 3 before the next; the tenth runs
// from 520 to 565, inside the 640 wide form.
constexpr int kButtonX0 = 88;
constexpr int kButtonPitch = 48;
constexpr int kButtonWidth = 45;
// Narrower than a section's pitch, so the bar's start has to be shifted when there is a left fence
// section; see setImplement.
constexpr int kFenceWidth = 38;
constexpr int kBarY = 360;
constexpr int kBarHeight = 20;
// The dials' full scales, and the steps a dial counts in one unit shown:
// fine enough that the needle stands where the figure says, and at most
// 1000 over a scale (a style draws the notches of no more).
constexpr double kPressureFullScaleKPa = 1000.0;
constexpr double kFlowFullScaleLPerMin = 100.0;
constexpr int kFlowSteps = 10;

// Dial steps per unit shown. 1000 kPa at 1 gives 1000 steps; 145.04 psi at 5 gives 725, where
// single psi steps would move the needle coarsely.
int PressureSteps(bool metric)
{
    return metric ? 1 : 5;
}
// Where the form's left-hand captions and keys start, clear of the
// screen's edge and a word gap before the values at 72.
constexpr int kLeftMargin = 8;

// Read afresh at each call, so a changed preference takes effect at the next tick for the applied
// rate; 0 stands in when there are no preferences.
int ValveType()
{
    return g_pPreferences ? g_pPreferences->m_nalveValveType.Get() : 0;
}

QLabel* CentredLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QDial* DisplayDial(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* dial = FormWidgets::Placed<QDial>(parent, name, geometry);
    dial->setNotchesVisible(true);
    dial->setNotchTarget(3.0);
    dial->setSingleStep(1);
    // Disabled so that the operator cannot turn it; only setValue moves the needle. Qt then draws
    // it with the Disabled colour group, which is why the needle colour is set in that group
    // below.
    dial->setEnabled(false);
    QPalette palette = dial->palette();
    const QColor needle(255, 64, 0);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, needle);
    palette.setColor(QPalette::Disabled, QPalette::Button, needle);
    dial->setPalette(palette);
    return dial;
}

// A tick on the dial every step of its range: a dial ticks its single steps,
// merged into fewer only where they would come closer than its notch target.
void SetTickStep(QDial* dial, int step)
{
    dial->setSingleStep(step);
    dial->setPageStep(2 * step);
}

} // namespace

CNalveTestDialog::CNalveTestDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CNalveTestDialog", true)
{
    resize(640, 480);
    doneButton = FormWidgets::Button(this, QString(), "doneButton", QRect(512, 408, 112, 56));
    viewFaultLogButton = FormWidgets::Button(this, QString(), "viewFaultLogButton", QRect(16, 408, 112, 56));
    for (int i = 0; i < kButtons; ++i) {
        m_sectionButtons[i] = FormWidgets::Button(this, QString::number(i + 1), QString("secBtn%1").arg(i + 1),
                                                  QRect(kButtonX0 + kButtonPitch * i, 304, kButtonWidth, 45));
        // The checked state is the section's on or off state and SectionMask reads it from here.
        // Qt toggles it before emitting clicked, so onSectionEdit already sees the new state.
        m_sectionButtons[i]->setCheckable(true);
        connect(m_sectionButtons[i], &QPushButton::clicked, this, &CNalveTestDialog::onSectionEdit);
    }
    // The entry fields take the room for the largest target rate with its
    // unit ("100000.00 L/ha"); the buttons beside them end where OK ends.
    targetRateIncrement = FormWidgets::Button(this, "+", "targetRateIncrement", QRect(580, 96, 48, 40));
    targetRateDecrement = FormWidgets::Button(this, "-", "targetRateDecrement", QRect(524, 96, 48, 40));
    speedIncrement = FormWidgets::Button(this, "+", "speedIncrement", QRect(580, 144, 48, 40));
    speedDecrement = FormWidgets::Button(this, "-", "speedDecrement", QRect(524, 144, 48, 40));
    refilTank = FormWidgets::Button(this, QString(), "refilTank", QRect(524, 48, 104, 41));
    flowDial = DisplayDial(this, "flowDial", QRect(24, 152, 97, 97));
    pressureDial = DisplayDial(this, "pressureDial", QRect(144, 152, 97, 97));
    // Each caption over its reading in brackets: two lines, in the room
    // between the dial and the section keys.
    flowLabel = CentredLabel(this, "flowLabel", QRect(16, 252, 112, 48));
    pressureLabel = CentredLabel(this, "pressureLabel", QRect(136, 252, 112, 48));
    // The status and version captions start with View Error Log, clear of
    // the screen's edge.
    statusLabel = FormWidgets::Label(this, QString(), "statusLabel", QRect(kLeftMargin, 48, 72 - kLeftMargin, 30));
    status = FormWidgets::Label(this, QString(), "status", QRect(72, 48, 224, 30));
    versionLabel = FormWidgets::Label(this, QString(), "versionLabel", QRect(kLeftMargin, 96, 72 - kLeftMargin, 40));
    version = FormWidgets::Label(this, QString(), "version", QRect(72, 96, 224, 40));
    tankVolumeLabel = FormWidgets::Label(this, QString(), "tankVolumeLabel", QRect(296, 48, 88, 40));
    tankVolume = FormWidgets::Placed<QWidget>(this, "tankVolume", QRect(386, 48, 134, 41));
    targetRateLabel = FormWidgets::Label(this, QString(), "targetRateLabel", QRect(272, 96, 112, 40));
    targetRate = FormWidgets::Placed<QWidget>(this, "targetRate", QRect(386, 96, 134, 40));
    speedLabel = FormWidgets::Label(this, QString(), "speedLabel", QRect(272, 144, 112, 40));
    speed = FormWidgets::Placed<QWidget>(this, "speed", QRect(386, 144, 134, 41));
    appliedRateLabel = FormWidgets::Label(this, QString(), "appliedRateLabel", QRect(272, 192, 112, 30));
    appliedRate = FormWidgets::Label(this, QString(), "appliedRate", QRect(396, 192, 110, 30));
    modeLabel = FormWidgets::Label(this, QString(), "modeLabel", QRect(272, 232, 112, 33));
    nalveMode = FormWidgets::Label(this, QString(), "nalveMode", QRect(396, 232, 110, 33));
    languageChange();

    connect(doneButton, &QPushButton::clicked, this, &CNalveTestDialog::onDoneClick);
    connect(targetRateDecrement, &QPushButton::clicked, this, &CNalveTestDialog::onRateDecrement);
    connect(targetRateIncrement, &QPushButton::clicked, this, &CNalveTestDialog::onRateIncrement);
    connect(speedIncrement, &QPushButton::clicked, this, &CNalveTestDialog::onSpeedIncrement);
    connect(speedDecrement, &QPushButton::clicked, this, &CNalveTestDialog::onSpeedDecrement);
    connect(viewFaultLogButton, &QPushButton::clicked, this, &CNalveTestDialog::onViewFaultLogClick);
    connect(refilTank, &QPushButton::clicked, this, &CNalveTestDialog::onRefilTank);
    // Runs last: it needs the placeholders and dials made above, and it replaces the "n/a" status
    // that languageChange wrote.
    init();
}

CNalveTestDialog::~CNalveTestDialog()
{
    m_timer.stop();
}

// Also puts the readings back to "n/a" and the dial captions to their bare names; the next tick
// with the link up fills them in again.
void CNalveTestDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    doneButton->setText(tr("OK"));
    viewFaultLogButton->setText(tr("View Error Log"));
    refilTank->setText(tr("Refill Tank"));
    flowLabel->setText(tr("Flow"));
    pressureLabel->setText(tr("Pressure"));
    statusLabel->setText(tr("Status:"));
    status->setText(tr("n/a"));
    versionLabel->setText(tr("Version:"));
    version->setText(tr("n/a"));
    tankVolumeLabel->setText(tr("Tank Level:"));
    targetRateLabel->setText(tr("Target Rate:"));
    speedLabel->setText(tr("Speed:"));
    appliedRateLabel->setText(tr("Applied Rate:"));
    appliedRate->setText(tr("n/a"));
    modeLabel->setText(tr("Mode:"));
    nalveMode->setText(tr("n/a"));
}

void CNalveTestDialog::init()
{
    SetTitle(tr("Swiftarm Diagnostics"));
    setGeometry(0, 0, 640, 480);
    if (parentWidget())
        move(parentWidget()->window()->pos());
    // Already past by the time a later tick compares it, so no error hold is in force at the
    // start.
    m_statusHoldUntil = QTime::currentTime();
    status->setText(tr("none"));
    connect(&m_timer, &QTimer::timeout, this, &CNalveTestDialog::onTimerTick);

    // Builds an entry field over a placeholder widget with two decimals and a range from 0 to
    // upper. The dialog is the parent, so Qt deletes the field with it.
    auto makeField = [this](const char* title, QWidget* placeholder, int kind, double upper) {
        auto* field = new CLineEditX(this, title);
        field->Attach(placeholder, kind, 0, 2);
        field->SetRange(0.0, upper);
        field->SetDouble(0.0, 2);
        return field;
    };
    m_tank = makeField(QT_TR_NOOP("Enter Tank Volume"), tankVolume, eVolume, 100000.0);
    m_speed = makeField(QT_TR_NOOP("Enter Speed"), speed, eSpeed, 5000.0);
    m_target = makeField(QT_TR_NOOP("Enter Target Rate"), targetRate, eVolumePerArea, 100000.0);
    connect(m_tank, &CLineEditX::ValueChanged, this, &CNalveTestDialog::onTankVolumeEdit);
    connect(m_speed, &CLineEditX::ValueChanged, this, &CNalveTestDialog::onSpeedEdit);
    connect(m_target, &CLineEditX::ValueChanged, this, &CNalveTestDialog::onRateEdit);

    doneButton->setGeometry(500, 420, 128, 48);
    viewFaultLogButton->setGeometry(kLeftMargin, 420, 128, 48);

    // Metric when the preference is 0 or there are no preferences. Read once here, so the dial
    // scales, the tick's readings and the speed step agree for the life of the form.
    m_metric = !g_pPreferences || g_pPreferences->m_globalSettingsUnits.Get() == 0;
    // Each dial's full scale is 1000 kPa and 100 L/min in either unit
    // system (in psi and gal/min 145.04 and 26.42), so the needle of a
    // flow or a pressure points the same way whichever units the driver
    // reads it in.
    const CUnitsConverter& units = CUnitsTranslation::Units();
    const double pressureFull = m_metric ? kPressureFullScaleKPa : units.PressureToDisplay(kPressureFullScaleKPa);
    const double flowFull = m_metric ? kFlowFullScaleLPerMin : units.VolumeToDisplay(kFlowFullScaleLPerMin);
    // In steps, not units: 1000 for kPa and 145.04 * 5, rounded to 725, for psi. The flow dial
    // below gets 1000 for L/min and 26.42 * 10, rounded to 264, for gal/min. The tick must scale
    // its values by the same factors.
    pressureDial->setMaximum(static_cast<int>(std::lround(pressureFull * PressureSteps(m_metric))));
    flowDial->setMaximum(static_cast<int>(std::lround(flowFull * kFlowSteps)));
    // A tick every 50 kPa or 10 psi, every 5 L/min or 2 gal/min: ticks the
    // eye can count on a dial this small.
    SetTickStep(pressureDial, (m_metric ? 50 : 10) * PressureSteps(m_metric));
    // Given in dial steps: 5 L/min is 50 of 1000, which makes 20 intervals, and 2 gal/min is 20 of
    // 264.
    SetTickStep(flowDial, (m_metric ? 5 : 2) * kFlowSteps);

    m_sectionBar = new CSectionStatusBar(this, "sectionBar");
    // In its row, without sections until the implement is known.
    m_sectionBar->setGeometry(kButtonX0, kBarY, 0, kBarHeight);
    m_nalve = nullptr;
    m_implement = nullptr;
    // Stays so until setVRController brings a driver with no field open; the edit slots send
    // nothing before that.
    m_readOnly = true;
}

void CNalveTestDialog::setImplement(CImplement* pImplement)
{
    // The check only logs; the new implement is taken in any case.
    if (m_nalve)
        CProgramLog::Log(eLogCheckFailed, "NalveTestDialog: assertion \"m_nalve == 0\" failed");
    m_implement = pImplement;
    m_sectionBar->SetImplement(pImplement);
    m_sectionBar->SetActive(true);
    // No implement, or a negative count, is treated as no sections.
    const int n = pImplement ? std::max(0, pImplement->getSectionCount()) : 0;
    const bool left = pImplement && pImplement->hasLeftFenceSection();
    const bool right = pImplement && pImplement->hasRightFenceSection();
    // Fence sections take a place in the button row as well: the left one is button 0 and the
    // right one is the last used button.
    const int used = n + (left ? 1 : 0) + (right ? 1 : 0);
    // n sections span n pitches less the gap after the last, so 6 give 48 * 6 - 3 = 285. With no
    // sections this is -3, hence the clamp to 0 where the geometry is set.
    int width = kButtonPitch * n - (kButtonPitch - kButtonWidth);
    width += (left ? kFenceWidth : 0) + (right ? kFenceWidth : 0);
    // With a left fence the bar starts at 88 + 48 - 38 = 98, so the fence part ends at 136,
    // exactly where button 1, the first ordinary section, begins.
    const int x = kButtonX0 + (left ? kButtonPitch - kFenceWidth : 0);
    m_sectionBar->setGeometry(x, kBarY, std::max(0, width), kBarHeight);
    // Only ordinary sections keep a button. With 6 sections and both fences used is 8: buttons 0
    // and 7 are hidden and 1 to 6 are shown. Buttons from used upwards are hidden too.
    for (int i = 0; i < kButtons; ++i) {
        bool shown = i < used;
        if (i == 0 && left)
            shown = false;
        if (i == used - 1 && right)
            shown = false;
        m_sectionButtons[i]->setVisible(shown);
    }
}

// Must follow setImplement, since the mask sent from here is shifted according to the implement's
// fence sections.
void CNalveTestDialog::setVRController(CVRNalve* pNalve, bool boFieldOpened)
{
    if (!m_implement)
        CProgramLog::Log(eLogCheckFailed, "NalveTestDialog: assertion \"m_implement != 0\" failed");
    m_nalve = pNalve;
    // Read-only means the form neither commands nor steps the driver, because an open field is
    // working with it or there is none.
    m_readOnly = boFieldOpened || !pNalve;
    if (m_nalve) {
        // The state is reset only when the form takes over the driver; with a field open the
        // running state is left alone.
        if (!boFieldOpened)
            m_nalve->ResetState();
        m_tank->SetDouble(m_nalve->GetTankVolume(), 2);
        // The driver works in m/s and the field in km/h: 5 m/s becomes 18.
        m_speed->SetDouble(m_nalve->GetGroundSpeed() * 3.6, 1);
    }
    if (m_readOnly) {
        m_speed->setEnabled(false);
        speedIncrement->setEnabled(false);
        speedDecrement->setEnabled(false);
        for (QPushButton* button : m_sectionButtons)
            button->setEnabled(false);
    }
    for (QPushButton* button : m_sectionButtons)
        button->setChecked(false);
    // setChecked does not emit clicked, so the cleared mask has to be sent by hand. It makes the
    // form start with every section commanded off; when read-only nothing is sent.
    onSectionEdit();
    if (ValveType() == kSectionOnlyValveType || m_readOnly) {
        m_tank->setEnabled(false);
        m_target->setEnabled(false);
        targetRateIncrement->setEnabled(false);
        targetRateDecrement->setEnabled(false);
        // Refill stays usable while a field is open and is disabled only for want of a driver. A
        // null driver always makes the form read-only, so this branch is reached then.
        if (!m_nalve)
            refilTank->setEnabled(false);
    }
    // Started without a driver as well; the tick then returns at once.
    m_timer.start(kTickMs);
}

void CNalveTestDialog::onDoneClick()
{
    // Saves the tank volume even when the form only watched, as the driver's volume is the current
    // one in both cases.
    if (m_nalve && g_pPreferences)
        g_pPreferences->m_currentTankVolume.Set(m_nalve->GetTankVolume());
    accept();
}

void CNalveTestDialog::onTankVolumeEdit()
{
    // The read-only test is repeated in the edit slots, so a change signalled by a disabled field
    // still does not reach the driver.
    if (m_nalve && !m_readOnly)
        m_nalve->SetTankVolume(m_tank->GetDouble());
}

void CNalveTestDialog::onRateEdit()
{
    if (m_nalve && !m_readOnly)
        m_nalve->SetTargetRate(m_target->GetDouble());
}

// Takes km/h and sends m/s, with negative speeds raised to 0: 18 km/h goes out as 5 m/s. The speed
// entry and both speed keys pass through here.
void CNalveTestDialog::SendSpeed(double kph)
{
    if (m_nalve && !m_readOnly)
        m_nalve->SetGroundSpeed(std::max(0.0, kph) / 3.6);
}

void CNalveTestDialog::onSpeedEdit()
{
    SendSpeed(m_speed->GetDouble());
}

void CNalveTestDialog::onRateIncrement()
{
    // The driver picks the size of the step; the field follows when the tick reads the target
    // back.
    if (m_nalve && !m_readOnly)
        m_nalve->IncrementRate();
}

void CNalveTestDialog::onRateDecrement()
{
    if (m_nalve && !m_readOnly)
        m_nalve->DecrementRate();
}

double CNalveTestDialog::SpeedStep() const
{
    // The field counts in km/h even when miles are shown, so one mph has to be added as 1.609344
    // km/h.
    return m_metric ? 1.0 : CUnitsConverter::kKilometresPerMile;
}

void CNalveTestDialog::onSpeedIncrement()
{
    // The field itself is not changed here; the next tick writes the driver's speed into it.
    SendSpeed(m_speed->GetDouble() + SpeedStep());
}

void CNalveTestDialog::onSpeedDecrement()
{
    SendSpeed(std::max(0.0, m_speed->GetDouble() - SpeedStep()));
}

void CNalveTestDialog::onViewFaultLogClick()
{
    NalveErrorHistory history(this);
    // exec runs its own event loop, so this form's timer keeps firing and the driver is still
    // stepped and refreshed while the list is open.
    history.exec();
}

void CNalveTestDialog::onRefilTank()
{
    if (!m_nalve)
        return;
    // Not subject to the read-only test, unlike the other commands. Without preferences the volume
    // is set to 0. The field is then filled from the driver rather than from the value sent.
    m_nalve->SetTankVolume(g_pPreferences ? g_pPreferences->m_fullTankVolume.Get() : 0.0);
    m_tank->SetDouble(m_nalve->GetTankVolume(), 2);
}

int CNalveTestDialog::SectionMask() const
{
    int mask = 0;
    for (int i = 0; i < kButtons; ++i) {
        if (m_sectionButtons[i]->isChecked())
            mask |= 1 << i;
    }
    // Button 0 belongs to the left fence and is hidden, while bit 0 of the driver's mask is the
    // first ordinary section. With a left fence, buttons 1 and 3 checked give binary 1010, shifted
    // to 101: sections 0 and 2.
    if (m_implement && m_implement->hasLeftFenceSection())
        mask >>= 1;
    return mask;
}

// Sends the complete mask each time, not just the button that changed.
void CNalveTestDialog::onSectionEdit()
{
    if (m_nalve && !m_readOnly)
        m_nalve->SetSectionOnMask(SectionMask());
}

void CNalveTestDialog::onTimerTick()
{
    if (!m_nalve)
        return;
    if (!m_readOnly) {
        // The form's hand commands stand while it ticks (see the driver's hold).
        m_nalve->RefreshExternalCommands();
        // Stepped before the getters below are read, so the form shows the state after this step.
        // When read-only the form leaves the stepping to others and only reads.
        NalveForms::StepLocked(m_nalve);
    }
    m_tank->SetDouble(m_nalve->GetTankVolume(), 2);
    const double target = m_nalve->GetTargetRate();
    if (target >= kNullValue)
        m_target->SetString(tr("n/a"));
    else
        m_target->SetDouble(target, 2);
    m_speed->SetDouble(m_nalve->GetGroundSpeed() * 3.6, 1);
    // Tank, target and speed are refreshed even without a link. The version, dials, applied rate
    // and mode keep their last values, and the last error is not fetched.
    if (m_nalve->GetCommsState() != kConnected) {
        status->setText(tr("Connecting"));
        return;
    }
    const QTime now = QTime::currentTime();
    // An error text stays up until its hold has run out; only then does "OK." replace it.
    if (m_statusHoldUntil < now)
        status->setText(tr("OK."));
    version->setText(m_nalve->GetFirmwareVersion());

    const CUnitsConverter& units = CUnitsTranslation::Units();
    double flow = m_nalve->GetFlowRate();
    double pressure = m_nalve->GetPressure1();
    QString flowUnit = tr("L/min");
    QString pressureUnit = tr("kPa");
    // The driver's figures are in L/min and kPa, so they are converted only for the other unit
    // system. Both the dials and the captions use the converted values.
    if (!m_metric) {
        flow = units.VolumeToDisplay(flow);
        pressure = units.PressureToDisplay(pressure);
        flowUnit = tr("gal/min");
        pressureUnit = tr("psi");
    }
    // The fraction of a step is cut off: 12.34 L/min puts the dial at 123. QDial limits the value
    // to its range, so past full scale the needle stops while the caption still shows the real
    // figure.
    flowDial->setValue(static_cast<int>(flow * kFlowSteps));
    pressureDial->setValue(static_cast<int>(pressure * PressureSteps(m_metric)));
    flowLabel->setText(tr("Flow") + "\n(" + QString::number(flow, 'f', 2) + " " + flowUnit + ")");
    pressureLabel->setText(tr("Pressure") + "\n(" + QString::number(pressure, 'f', 2) + " " + pressureUnit + ")");

    const SNalveError error = m_nalve->TakeLastError();
    // Comes after the "OK." above, so an error found in this tick is the text that remains. A new
    // error also replaces one still being held and starts its own hold.
    if (error.code != 0) {
        status->setText(CVRNalve::GetErrorText(error.code, error.reason, error.data));
        // Code 70 is held for 2 seconds, other codes for 10.
        m_statusHoldUntil = now.addMSecs(error.code == kShortHoldError ? kShortErrorHoldMs : kErrorHoldMs);
    }
    if (ValveType() == kSectionOnlyValveType) {
        appliedRate->setText(tr("n/a"));
    } else {
        appliedRate->setText(QString::number(units.ApplicationRateToDisplay(m_nalve->GetAppliedRate()), 'f', 2) + " " +
                             units.GetApplicationRateLabel());
    }
    const int mode = m_nalve->GetRateMode();
    // Any mode other than 1 or 2 is shown as manual.
    nalveMode->setText(mode == 1 ? tr("Rate 1") : mode == 2 ? tr("Rate 2") : tr("Manual"));
}

void CNalveTestDialog::setSwitchIndicators(CSectionStatusEvent* statusEvent)
{
    if (statusEvent)
        m_sectionBar->SetSectionStates(*statusEvent);
}

bool CNalveTestDialog::event(QEvent* e)
{
    // The type number is compared first because the cast below is unchecked. Handled events return
    // true and stop here; others go on to the base class, which the dialog needs for its normal
    // working.
    if (static_cast<int>(e->type()) == CSectionStatusEvent::kEventType) {
        setSwitchIndicators(static_cast<CSectionStatusEvent*>(e));
        return true;
    }
    return CBaseDialog::event(e);
}

// -- Error history -------------------------------------------------------------

NalveErrorHistory::NalveErrorHistory(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "NalveErrorHistory", true)
{
    resize(640, 480);
    errorHistoryList = FormWidgets::Placed<QListWidget>(this, "errorHistoryList", QRect(11, 40, 616, 360));
    doneButton = FormWidgets::Button(this, QString(), "doneButton", QRect(488, 416, 140, 50));
    languageChange();
    connect(doneButton, &QPushButton::clicked, this, &NalveErrorHistory::onDoneClick);
    // After languageChange, so the button ends up reading "OK" instead of "Done".
    init();
}

void NalveErrorHistory::languageChange()
{
    setWindowTitle(tr("NalveErrorHistory"));
    doneButton->setText(tr("Done"));
}

void NalveErrorHistory::init()
{
    SetTitle(tr("Swiftarm Error History"));
    doneButton->setGeometry(500, 420, 128, 48);
    doneButton->setText(tr("OK"));
    // The log is read once, while the dialog is being built; faults recorded while it is open
    // appear when it is next opened. An empty log leaves an empty list.
    CFaultLogFile log(CVRNalve::FaultLogPath());
    for (const SFaultLogEntry& entry : log.GetEntries())
        errorHistoryList->addItem(entry.m_time.toString(Qt::TextDate) + " - " + entry.m_text);
}

void NalveErrorHistory::onDoneClick()
{
    accept();
}
