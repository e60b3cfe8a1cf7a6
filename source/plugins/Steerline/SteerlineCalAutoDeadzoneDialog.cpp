/*
 * Walks the user through the controller's coarse and fine deadzone sweeps as a table of numbered
 * steps. A timer asks for the sweep state, and the answers reach OnSXEvent(), which updates the
 * progress and error widgets and passes a newly ended sweep to OnSweepEnd(). The Next button leads
 * through the introduction and starts sweeps; on the vehicle each sweep waits for a press, while
 * on the implement one successful sweep starts the next. m_nStep selects the texts and widgets,
 * and m_nPreviousState lets the code react to changes of state instead of repeated reports. The
 * results replace the given deadzones once a left fine sweep is done.
 */
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalWizardParts.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace CalibrationWizard;

namespace {

// The translation context used by Text(). It must stay equal to the literal in DZ_TEXT, or the
// lookups would miss the marked texts.
const char kContext[] = "CSteerlineCalAutoDeadzoneDialog";

// Only marks a literal for translation and leaves it unchanged; Text() translates it when a step
// is shown.
#define DZ_TEXT(text) QT_TRANSLATE_NOOP("CSteerlineCalAutoDeadzoneDialog", text)

// Both step tables are indexed by m_nStep. An entry left out at the end would hold null pointers,
// which Text() would read through.
constexpr int kSteps = CSteerlineCalAutoDeadzoneDialog::kLastStep + 1;

// A deadzone as the controller reports it: a percentage of the valve's drive.
QString Deadzone(float percent)
{
    return Number("%.1f", double(percent)) + " %";
}

struct SStepText
{
    const char* instruction;
    const char* caption;
};

const char kRightTest[] = DZ_TEXT("Please center the steering on the tractor, and start moving forward in first gear at "
                                  "maximum RPM. The system will engage when you press Test Right.");
const char kPrecondition[] = DZ_TEXT("Only proceed if the steering sensor calibration has been performed. Press Next.");
const char kRightCoarse[] = DZ_TEXT("Right side coarse calibration in progress. Please wait...");
const char kLeftCoarse[] = DZ_TEXT("Left side coarse calibration in progress. Please wait...");
const char kRightFine[] = DZ_TEXT("Right side fine calibration in progress. Please wait...");
const char kLeftFine[] = DZ_TEXT("Left side fine calibration in progress. Please wait...");
const char kNext[] = DZ_TEXT("Next >>");
const char kWait[] = DZ_TEXT("Wait");
const char kTestRight[] = DZ_TEXT("Test Right");
const char kTestLeft[] = DZ_TEXT("Test Left");

// Steps 3, 5, 8 and 10 wait for a press, and the step after each shows its sweep. After the left
// fine sweep at 11 the form returns to 8, so the user can repeat the fine pair until OK or Cancel.
const SStepText kVehicleSteps[kSteps] = {
    {kPrecondition, kNext},
    {DZ_TEXT("This calibration needs to be performed on a smooth flat surface. The hydraulic fluid should be at "
             "normal operating temperature. Press Next."),
     kNext},
    {DZ_TEXT("Warning! During this calibration the vehicle will turn slowly either to the right or to the left. It "
             "may move in an unpredictable manner. Press Next."),
     kNext},
    {kRightTest, kTestRight},
    {kRightCoarse, kWait},
    {DZ_TEXT("Please center the steering on the tractor, and continue moving in first gear at maximum RPM. The "
             "system will engage when you press Test Left."),
     kTestLeft},
    {kLeftCoarse, kWait},
    {DZ_TEXT("It is recommended that the right and left side fine calibrations be run at least 3 times each to "
             "increase accuracy. Press Next."),
     kNext},
    {kRightTest, kTestRight},
    {kRightFine, kWait},
    {DZ_TEXT("Please center the steering on the tractor, and continue moving forward in first gear at maximum RPM. "
             "The system will engage when you press Test Left."),
     kTestLeft},
    {kLeftFine, kWait},
    {DZ_TEXT("Left side fine calibration is Done."), DZ_TEXT("Done")},
};

// The user presses through steps 0 to 3. Successful sweeps then lead on by themselves through 4,
// 6, 9 and 11, which is why the test steps between them have no instruction.
const SStepText kImplementSteps[kSteps] = {
    {kPrecondition, kNext},
    {DZ_TEXT("For this calibration please raise the implement so that the steerable coulter wheels are free to be "
             "steered. Run engine at full throttle. Press Next."),
     kNext},
    {DZ_TEXT("The system will automatically move the coulter wheels in both directions a number of times. Press "
             "Next."),
     kNext},
    {DZ_TEXT("The system will engage when you press Start."), DZ_TEXT("Start")},
    {kRightCoarse, kWait},
    {"", kWait},
    {kLeftCoarse, ""},
    {"", kWait},
    {"", ""},
    {kRightFine, ""},
    {"", ""},
    {kLeftFine, ""},
    {DZ_TEXT("Fine calibration is Done."), kWait},
};

#undef DZ_TEXT

// Sweep states of the controller.
constexpr int kStateDone = 7;
constexpr int kStateFailed = 8;
// Commands.
constexpr int kCommandStart = 1;
constexpr int kCommandEnd = 2;
// The same coarse command serves the right sweep at step 4 and the left one at step 6, and the
// fine command likewise serves 9 and 11. The dialog names no side in it.
constexpr int kCommandCoarse = 3;
constexpr int kCommandFine = 4;
// Fine passes the implement runs on the left before it stops.
constexpr int kImplementFinePasses = 2;

// Each test step comes directly before its sweep step. The step changes by one in onButtonNext(),
// OnSweepEnd() and OnSXEvent() rely on this order.
bool IsTestStep(int step)
{
    return step == 3 || step == 5 || step == 8 || step == 10;
}

bool IsSweepStep(int step)
{
    return step == 4 || step == 6 || step == 9 || step == 11;
}

QString Text(const char* source)
{
    return *source ? QCoreApplication::translate(kContext, source) : QString();
}

// Both kinds of message go to one handler: the sweep reports come as info messages, the status and
// platform records as notices.
const TMessageMapEntry<CSteerlineCalAutoDeadzoneDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalAutoDeadzoneDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalAutoDeadzoneDialog::OnSXEvent},
};

QLineEdit* MakeField(QWidget* parent, const char* name, int x, int y)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(x, y, 160, 36);
    // The fields only display the controller's figures, so they take neither typing nor focus.
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

} // namespace

CSteerlineCalAutoDeadzoneDialog::CSteerlineCalAutoDeadzoneDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : kContext)
{
    setFont(kFontHelvetica18);
    textLabelInstructions = MakeLabel(this, "textLabelInstructions", 50, 40, 550, 60);
    textLabelCount = MakeLabel(this, "textLabelCount", 70, 120, 160, 40);
    lineEditCount = MakeField(this, "lineEditCount", 240, 119);
    textLabelDZLeft = MakeLabel(this, "textLabelDZLeft", 70, 180, 160, 40);
    lineEditDeadzoneLeft = MakeField(this, "lineEditDeadzoneLeft", 240, 180);
    textLabelDZRight = MakeLabel(this, "textLabelDZRight", 70, 240, 160, 40);
    lineEditDeadzoneRight = MakeField(this, "lineEditDeadzoneRight", 240, 240);
    progressBarAutoDZ = new QProgressBar(this);
    progressBarAutoDZ->setObjectName(QStringLiteral("progressBarAutoDZ"));
    progressBarAutoDZ->setGeometry(60, 290, 540, 50);
    progressBarAutoDZ->setFont(kFontHelvetica16);
    textLabelError = MakeLabel(this, "textLabelError", 60, 350, 550, 50);
    MakeWarningPanel(textLabelError);
    pushButtonCancel = MakeButton(this, "pushButtonCancel", 10, 420, 128, 48);
    pushButtonNext = MakeButton(this, "pushButtonNext", 240, 420, 128, 48);
    pushButtonOK = MakeButton(this, "pushButtonOK", 500, 420, 128, 48);
    setFixedSize(640, 480);
    // Runs before init(), which needs the window title and replaces the placeholder instruction
    // with the text of step 0.
    languageChange();
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalAutoDeadzoneDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalAutoDeadzoneDialog::onButtonNext);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalAutoDeadzoneDialog::onButtonOK);
    init();
}

CSteerlineCalAutoDeadzoneDialog::~CSteerlineCalAutoDeadzoneDialog()
{
    destroy();
}

void CSteerlineCalAutoDeadzoneDialog::init()
{
    SetTitle(windowTitle());
    m_nStep = 0;
    // Reading the vehicle's table is enough here, as step 0 has the same texts in both tables.
    textLabelInstructions->setText(Text(kVehicleSteps[0].instruction));
    textLabelError->hide();
    textLabelCount->hide();
    lineEditCount->hide();
    QPalette palette = progressBarAutoDZ->palette();
    palette.setColor(QPalette::Highlight, QColor(255, 255, 0));
    progressBarAutoDZ->setPalette(palette);
    progressBarAutoDZ->setRange(0, 100);
    progressBarAutoDZ->setValue(0);
    progressBarAutoDZ->hide();
    m_nFineCount = 0;
    m_nPreviousState = 0;
    pushButtonOK->setEnabled(false);
    // Started last, when the widgets and counters that a report changes are ready.
    m_pTimer = StartPolling(this, &CSteerlineCalAutoDeadzoneDialog::onTimer, kPollMs);
}

void CSteerlineCalAutoDeadzoneDialog::destroy()
{
    StopPolling(this, m_pTimer);
}

void CSteerlineCalAutoDeadzoneDialog::languageChange()
{
    setWindowTitle(tr("Steerline Automated Deadzone Calibration"));
    textLabelInstructions->setText(tr("Instructions"));
    textLabelCount->setText(tr("Count"));
    textLabelDZLeft->setText(tr("Deadzone Left"));
    textLabelDZRight->setText(tr("Deadzone Right"));
    textLabelError->setText(tr("Error"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonNext->setText(tr("Next >>"));
    pushButtonOK->setText(tr("OK"));
}

void CSteerlineCalAutoDeadzoneDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalAutoDeadzoneDialog::setVisible(bool visible)
{
    // Each showing asks for the platform, which picks the variant.
    if (visible && !isVisible())
        PublishRequest(this, eSX_RequestPlatformConfigurationInfo, GetController());
    // Must follow the isVisible() test: once the base class has shown the dialog, a new showing
    // could not be told from a repeated call.
    CSteeringDialog::setVisible(visible);
}

// Keeps the caller's pair apart from the results, so that getDeadzones() can fall back on it.
void CSteerlineCalAutoDeadzoneDialog::setDeadzones(float right, float left)
{
    m_fRightGiven = right;
    m_fLeftGiven = left;
    lineEditDeadzoneRight->setText(Deadzone(right));
    lineEditDeadzoneLeft->setText(Deadzone(left));
}

// Gives the measured pair only after a left fine sweep has ended as done. Figures from coarse
// sweeps or the right fine sweep appear in the fields but are not returned; until then the caller
// gets its own values back.
void CSteerlineCalAutoDeadzoneDialog::getDeadzones(float& right, float& left) const
{
    right = m_bResults ? m_fRightResult : m_fRightGiven;
    left = m_bResults ? m_fLeftResult : m_fLeftGiven;
}

void CSteerlineCalAutoDeadzoneDialog::sendAutoDeadzoneCommand(int code)
{
    PublishCommand(this, eSX_CalibrationAutoDeadzoneCommand, GetController(), code);
}

// Asks for a message by number. onButtonNext() passes the NoAuto code unchanged, so that code
// serves as the message number.
void CSteerlineCalAutoDeadzoneDialog::postUIMessage(int number)
{
    SSX_PostUIMessageRequest request;
    request.m_nMessage = number;
    Publish(std::make_shared<SSX_CommandMessage<SSX_PostUIMessageRequest>>(eSX_PostUIMessageRequest, request,
                                                                           GetController()));
}

// Each tick only sends a request. Without the reports it brings, a running sweep would never be
// seen to end and the steps would stop there.
void CSteerlineCalAutoDeadzoneDialog::onTimer()
{
    PublishRequest(this, eSX_ReadCalibrationAutoDeadzoneInfo, GetController());
}

void CSteerlineCalAutoDeadzoneDialog::onButtonOK()
{
    // The end command goes out before the dialog closes, here as in onButtonCancel(), so the
    // controller is told to finish either way.
    sendAutoDeadzoneCommand(kCommandEnd);
    accept();
}

void CSteerlineCalAutoDeadzoneDialog::onButtonCancel()
{
    sendAutoDeadzoneCommand(kCommandEnd);
    reject();
}

void CSteerlineCalAutoDeadzoneDialog::ShowValues(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(textLabelCount), static_cast<QWidget*>(lineEditCount)})
        w->setVisible(on);
    for (QWidget* w : {static_cast<QWidget*>(textLabelDZLeft), static_cast<QWidget*>(lineEditDeadzoneLeft),
                       static_cast<QWidget*>(textLabelDZRight), static_cast<QWidget*>(lineEditDeadzoneRight)})
        w->setVisible(on);
}

// Brings the texts and widgets in line with a step. Safe to repeat for the same step, which
// OnSXEvent() does with every sweep report.
void CSteerlineCalAutoDeadzoneDialog::setStep(int step)
{
    m_nStep = std::clamp(step, 0, kLastStep);
    const SStepText& text = (IsImplement() ? kImplementSteps : kVehicleSteps)[m_nStep];
    textLabelInstructions->setText(Text(text.instruction));
    pushButtonNext->setText(Text(text.caption));
    // OK needs at least one fine pass counted by the controller; a count of 0 keeps it disabled.
    pushButtonOK->setEnabled(m_nFineCount >= 1);
    switch (m_nStep) {
    // Only the count is hidden here. The deadzone fields stay visible and show the values from
    // setDeadzones() until step 1 hides them.
    case 0:
        textLabelCount->hide();
        lineEditCount->hide();
        progressBarAutoDZ->hide();
        pushButtonNext->show();
        break;
    case 1:
    case 2:
        ShowValues(false);
        progressBarAutoDZ->hide();
        pushButtonNext->show();
        break;
    case 7:
        ShowValues(true);
        progressBarAutoDZ->hide();
        pushButtonNext->show();
        break;
    case 12:
        progressBarAutoDZ->hide();
        break;
    default:
        // During a sweep the bar takes the place of the Next button, so a second sweep cannot be
        // started by a press.
        progressBarAutoDZ->setVisible(IsSweepStep(m_nStep));
        pushButtonNext->setVisible(!IsSweepStep(m_nStep));
        break;
    }
}

void CSteerlineCalAutoDeadzoneDialog::StartSweep(int code)
{
    // Lets OnSXEvent() act on end states. Before the first sweep, a done or failed state can only
    // be left from an earlier calibration.
    m_bSweepStarted = true;
    sendAutoDeadzoneCommand(code);
    progressBarAutoDZ->setValue(0);
}

void CSteerlineCalAutoDeadzoneDialog::onButtonNext()
{
    // These presses make the machine move, so the controller must have reported that it can steer.
    // If not, the step stays and the user can press again.
    if (IsTestStep(m_nStep)) {
        int code = 0;
        if (!CNoAutoTracker::MayMove(GetController(), &code)) {
            // The controller's own message says why it cannot steer now.
            if (code != 0)
                postUIMessage(code);
            else
                CProgramLog::Log(eLogWarning, "Automated deadzone: no status of controller %d yet; sweep not started",
                                 GetController());
            return;
        }
    }
    int step = m_nStep;
    switch (step) {
    case 0:
        sendAutoDeadzoneCommand(kCommandStart);
        step = 1;
        if (IsImplement())
            PublishRequest(this, eSX_ReadSensorHydraulicsInfo, GetController());
        break;
    case 1:
    case 2:
    case 7:
        ++step;
        break;
    case 3:
    case 5:
    case 8:
    case 10:
        // After a failed sweep the test button asks again without moving on.
        if (m_nPreviousState != kStateFailed)
            ++step;
        // The step tells coarse from fine, also when a retry has not moved it on. A first press at
        // 5 gives 6 and a retry stays at 5, both coarse; 8 or 9 gives fine.
        StartSweep(step <= 6 ? kCommandCoarse : kCommandFine);
        break;
    default:
        break;
    }
    setStep(step);
}

// Called once per ended sweep, with the state reported before it. Changes m_nStep directly, and
// the caller then runs setStep() to update the widgets.
void CSteerlineCalAutoDeadzoneDialog::OnSweepEnd(int state, int previous, const SSX_CalibrationAutoDeadzoneInfo& r)
{
    lineEditDeadzoneRight->setText(Deadzone(r.m_Right));
    lineEditDeadzoneLeft->setText(Deadzone(r.m_Left));
    lineEditCount->setText(Number("%2d", int(r.m_NumFineLeft)));
    // Progress is taken from reports in states 2 to 5 only, so the bar may have stopped short of
    // the end.
    if (state == kStateDone)
        progressBarAutoDZ->setValue(100);
    // Taken before the failure return, so passes already counted keep OK enabled after a failed
    // sweep.
    m_nFineCount = r.m_NumFineLeft;
    if (state == kStateFailed) {
        // Back to the test step of the failed sweep.
        if (IsSweepStep(m_nStep))
            --m_nStep;
        // Nothing restarts after a failure. A sweep that failed at step 9 is back at 8, where the
        // Next button is visible for another try.
        return;
    }
    const bool retry = previous == kStateFailed;
    if (!IsImplement()) {
        // The left fine sweep completes a pair, so both results are stored together and the form
        // offers the right test again. Other sweeps just move on: 4 to 5, 6 to 7, 9 to 10.
        if (m_nStep == 11) {
            m_bResults = true;
            m_fRightResult = r.m_Right;
            m_fLeftResult = r.m_Left;
            m_nStep = 8;
        } else if (IsSweepStep(m_nStep)) {
            ++m_nStep;
        }
        return;
    }
    // On the implement the end of a sweep starts the next one without a press. StartSweep() also
    // sets the bar back to 0.
    switch (m_nStep) {
    case 4:
        if (!retry)
            m_nStep = 6;
        StartSweep(kCommandCoarse);
        return;
    case 6:
        ShowValues(true);
        if (!retry)
            m_nStep = 9;
        StartSweep(kCommandFine);
        return;
    case 9:
        if (!retry)
            m_nStep = 11;
        StartSweep(kCommandFine);
        return;
    case 11:
        m_bResults = true;
        m_fRightResult = r.m_Right;
        m_fLeftResult = r.m_Left;
        // With the limit of 2, a reported count of 1 or 2 goes back to step 9 for another right
        // and left pass, and a count of 3 ends at the last step.
        if (m_nFineCount > kImplementFinePasses) {
            m_nStep = kLastStep;
            return;
        }
        if (!retry)
            m_nStep = 9;
        StartSweep(kCommandFine);
        return;
    default:
        return;
    }
}

void CSteerlineCalAutoDeadzoneDialog::OnSXEvent(SThreadedMessagePtr message)
{
    const int source = SourceOf(message);
    // Reports of the other controller are dropped; its sweep states would otherwise move this
    // form's steps.
    if (source != GetController())
        return;
    switch (message->m_SubType) {
    case eSX_StatusInfo:
    case eSX_StatusInfoChanged:
        if (const auto* s = RecordOf<SSX_StatusInfo>(message, kSteeringNoticeMessage))
            CNoAutoTracker::OnStatus(source, s->m_NoAutoReason);
        return;
    case eSX_PlatformConfigurationInfo:
        if (const auto* p = RecordOf<SSX_PlatformConfigurationInfo>(message, kSteeringNoticeMessage))
            m_nPlatformType = p->m_vtt;
        return;
    case eSX_CalibrationAutoDeadzoneInfo:
        break;
    default:
        return;
    }
    const auto* r = RecordOf<SSX_CalibrationAutoDeadzoneInfo>(message, kSteeringInfoMessage);
    if (!r)
        return;
    // In a report, m_Command holds the sweep state, not one of the command codes sent by this
    // dialog.
    const int state = r->m_Command;
    const int previous = m_nPreviousState;
    if (state == kStateFailed) {
        textLabelError->setText(r->m_Error);
        textLabelError->show();
    } else {
        textLabelError->hide();
        // The error has cleared: the sweep asked again is running. Only a
        // test step that a failure moved back to moves on; an error left
        // from an earlier calibration moves nothing.
        if (previous == kStateFailed && IsTestStep(m_nStep))
            ++m_nStep;
    }
    // The percentage is clamped to the bar's range, as QProgressBar ignores a value outside it.
    if (state >= 2 && state <= 5)
        progressBarAutoDZ->setValue(std::clamp(static_cast<int>(r->m_PercentComplete), 0, 100));
    // Polling reports the same end state again and again. Comparing with the previous state
    // handles it once; otherwise every poll would move the step or start another sweep.
    if ((state == kStateDone || state == kStateFailed) && state != previous && m_bSweepStarted)
        OnSweepEnd(state, previous, *r);
    setStep(m_nStep);
    // Stored last, so the whole handler compares with the earlier report. onButtonNext() reads it
    // later to tell a retry from a first press.
    m_nPreviousState = state;
}
