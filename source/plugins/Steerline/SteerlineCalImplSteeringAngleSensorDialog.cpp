/*
 * Runs a calibration form with four steps: ready, running, complete and failed. Showing the form
 * sends the enter command, Start sends the start command, and a timer polls for the live angle
 * reading and the calibration state. Replies come through customEvent and the message map to
 * OnSXEvent, which first offers them to ShowAngleReading and then looks for a new result state.
 * ShowStep keeps m_nStep and the instruction text together, and m_nLastState keeps a repeated
 * result from being handled twice.
 */
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalWizardParts.h"
#include "core/Bus/SteerlineMessages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace CalibrationWizard;

namespace {

// Translations are looked up under this name, so it has to stay the same as the literal in the
// QT_TRANSLATE_NOOP marks below.
const char kContext[] = "CSteerlineCalImplSteeringAngleSensorDialog";

// Indexed by step: 0 before Start, then kStepRunning, kStepComplete and kStepFailed. ShowStep does
// no range check, so a new step needs its text here at the same position.
const char* const kInstructions[] = {
    QT_TRANSLATE_NOOP("CSteerlineCalImplSteeringAngleSensorDialog",
                      "Steering Sensor Calibration - Please run engine at full throttle. Coulter wheels will be "
                      "steered. Press Start to proceed. "),
    QT_TRANSLATE_NOOP("CSteerlineCalImplSteeringAngleSensorDialog", "Please wait - performing calibration"),
    QT_TRANSLATE_NOOP("CSteerlineCalImplSteeringAngleSensorDialog", "Calibration Complete"),
    QT_TRANSLATE_NOOP("CSteerlineCalImplSteeringAngleSensorDialog", "Calibration Error"),
};
const char kError[] =
    QT_TRANSLATE_NOOP("CSteerlineCalImplSteeringAngleSensorDialog", "Error: Steering Angle Sensor Calibration Failed");

constexpr int kStepRunning = 1;
constexpr int kStepComplete = 2;
constexpr int kStepFailed = 3;
// States as the controller reports them, not steps: state 4 leads to step 2 and state 5 to step 3.
constexpr std::uint32_t kStateComplete = 4;
constexpr std::uint32_t kStateFailed = 5;
constexpr int kCommandEnter = 1;
constexpr int kCommandLeave = 2;
constexpr int kCommandStart = 3;

const TMessageMapEntry<CSteerlineCalImplSteeringAngleSensorDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalImplSteeringAngleSensorDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalImplSteeringAngleSensorDialog::OnSXEvent},
};

} // namespace

CSteerlineCalImplSteeringAngleSensorDialog::CSteerlineCalImplSteeringAngleSensorDialog(QWidget* parent,
                                                                                       const char* name)
    : CSteeringDialog(parent, name ? name : kContext)
{
    textLabelError = MakeLabel(this, "textLabelError", 70, 320, 480, 70);
    MakeWarningPanel(textLabelError);
    textLabelInstructions = MakeLabel(this, "textLabelInstructions", 70, 40, 500, 70);
    pushButtonCancel = MakeButton(this, "pushButtonCancel", 10, 420, 128, 48);
    pushButtonStart = MakeButton(this, "pushButtonStart", 240, 420, 128, 48);
    pushButtonStart->setFixedSize(128, 48);
    pushButtonOK = MakeButton(this, "pushButtonOK", 500, 420, 128, 48);
    textLabelDegrees = MakeLabel(this, "textLabelDegrees", 70, 195, 90, 30);
    textLabelVolts = MakeLabel(this, "textLabelVolts", 70, 150, 90, 30);
    textLabelAngleRaw = MakeLabel(this, "textLabelAngleRaw", 180, 150, 160, 30);
    textLabelAngleScaled = MakeLabel(this, "textLabelAngleScaled", 180, 195, 160, 30);
    setFixedSize(640, 480);
    // Has to come before init(), which copies windowTitle() into the title.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalImplSteeringAngleSensorDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this,
            &CSteerlineCalImplSteeringAngleSensorDialog::onButtonCancel);
    connect(pushButtonStart, &QPushButton::clicked, this, &CSteerlineCalImplSteeringAngleSensorDialog::onButtonStart);
    init();
}

CSteerlineCalImplSteeringAngleSensorDialog::~CSteerlineCalImplSteeringAngleSensorDialog()
{
    destroy();
}

void CSteerlineCalImplSteeringAngleSensorDialog::init()
{
    SetTitle(windowTitle());
    ShowStep(0);
    // The general error text; a failed run replaces it with the controller's own.
    textLabelError->setText(QCoreApplication::translate(kContext, kError));
    textLabelError->hide();
    textLabelAngleRaw->show();
    textLabelAngleScaled->show();
    m_pTimer = StartPolling(this, &CSteerlineCalImplSteeringAngleSensorDialog::onTimer, kPollMs);
}

void CSteerlineCalImplSteeringAngleSensorDialog::destroy()
{
    StopPolling(this, m_pTimer);
}

void CSteerlineCalImplSteeringAngleSensorDialog::languageChange()
{
    setWindowTitle(tr("Implement Steering Sensor Calibration"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonStart->setText(tr("Start"));
    pushButtonOK->setText(tr("OK"));
    textLabelDegrees->setText(tr("Degrees"));
    textLabelVolts->setText(tr("Volts"));
    textLabelAngleRaw->clear();
    textLabelAngleScaled->clear();
}

void CSteerlineCalImplSteeringAngleSensorDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// The isVisible() test keeps a repeated show of a visible form from sending the enter command
// again; hiding sends nothing.
void CSteerlineCalImplSteeringAngleSensorDialog::setVisible(bool visible)
{
    // Each showing puts the controller into its calibration.
    if (visible && !isVisible())
        sendImplSteerCommand(kCommandEnter);
    CSteeringDialog::setVisible(visible);
}

void CSteerlineCalImplSteeringAngleSensorDialog::ShowStep(int step)
{
    m_nStep = step;
    textLabelInstructions->setText(QCoreApplication::translate(kContext, kInstructions[step]));
}

void CSteerlineCalImplSteeringAngleSensorDialog::sendImplSteerCommand(int code)
{
    PublishCommand(this, eSX_CalibrationImplSteeringAngleCommand, GetController(), code);
}

void CSteerlineCalImplSteeringAngleSensorDialog::onTimer()
{
    PublishRequest(this, eSX_RequestCalibrationSteeringAngleInfo, GetController());
    PublishRequest(this, eSX_ReadCalibrationImplSteeringAngleInfo, GetController());
}

// OK and Start stay disabled until OnSXEvent sees a result, which leaves Cancel as the way out of
// a run that reports none.
void CSteerlineCalImplSteeringAngleSensorDialog::onButtonStart()
{
    ShowStep(kStepRunning);
    textLabelError->hide();
    sendImplSteerCommand(kCommandStart);
    pushButtonOK->setEnabled(false);
    pushButtonStart->setEnabled(false);
}

void CSteerlineCalImplSteeringAngleSensorDialog::onButtonCancel()
{
    sendImplSteerCommand(kCommandLeave);
    reject();
}

void CSteerlineCalImplSteeringAngleSensorDialog::onButtonOK()
{
    reject();
}

// Reads only this form's controller. A message that ShowAngleReading takes for the two angle
// labels ends there; the others count only if they carry the calibration state.
void CSteerlineCalImplSteeringAngleSensorDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (SourceOf(message) != GetController() || ShowAngleReading(message, textLabelAngleRaw, textLabelAngleScaled))
        return;
    switch (message->m_SubType) {
    case eSX_CalibrationImplSteeringAngleInfo:
        break;
    default:
        return;
    }
    const auto* r = RecordOf<SSX_CalibrationImplSteeringAngleInfo>(message, kSteeringInfoMessage);
    if (!r)
        return;
    const int state = static_cast<int>(r->m_State);
    // A result acts only when the state changes, because polling can bring the same one again.
    // Example: 4 is shown as complete, Start is pressed and a further 4 arrives: it equals
    // m_nLastState, so the form stays at step 1. Once another state has been reported, the next 4
    // shows step 2 and enables OK and Start again.
    if (state != m_nLastState && (r->m_State == kStateComplete || r->m_State == kStateFailed)) {
        if (r->m_State == kStateComplete) {
            ShowStep(kStepComplete);
        } else {
            ShowStep(kStepFailed);
            textLabelError->setText(r->m_Error);
            textLabelError->show();
        }
        pushButtonOK->setEnabled(true);
        pushButtonStart->setEnabled(true);
    }
    // Kept for every state, not just for results, so that a state between two runs makes the
    // second result count as new.
    m_nLastState = state;
}
