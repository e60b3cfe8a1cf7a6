/*
 * Walks the driver through seven steps held in m_nStep, which both the Next button and the
 * controller's answers move. At the point steps a press only sends a command; OnResponse advances
 * the step when the answer accepts the point, and reaching the wait step sends the compute command
 * by itself. Meanwhile onTimer keeps requesting the live readings, which come back through
 * customEvent and OnSXEvent just as the answers do. The warning, the scaled angle and the Next
 * caption follow the step.
 */
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalWizardParts.h"
#include "core/Bus/SteerlineMessages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace CalibrationWizard;

namespace {

// Must equal the context in the QT_TRANSLATE_NOOP entries; with another string the lookup finds
// nothing and the source text is shown untranslated.
const char kContext[] = "CSteerlineCalSteeringAngleSensorDialog";

// Translated when shown.
const char* const kInstructions[CSteerlineCalSteeringAngleSensorDialog::kLastStep + 1] = {
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog",
                      "Steering Angle Sensor Calibration - Press Next to proceed"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Move Tractor Forward Slowly and Press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Steer Full Left and Press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Steer Full Right and Press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Steer Straight and Press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Please wait - performing calibration"),
    QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Press Restart to Repeat the Test"),
};
const char kWarning[] = QT_TRANSLATE_NOOP(
    "CSteerlineCalSteeringAngleSensorDialog",
    "Warning: Sensor voltage range not large enough. Either try again, or adjust sensor.");
const char kNextCaption[] = QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Next >>");
const char kRestartCaption[] = QT_TRANSLATE_NOOP("CSteerlineCalSteeringAngleSensorDialog", "Restart");

// Steps 2 to 4 send the point to take; code 3 computes the calibration.
constexpr int kFirstPointStep = 2;
constexpr int kComputeStep = 5;
constexpr int kComputeCode = 3;

QString Text(const char* source)
{
    return QCoreApplication::translate(kContext, source);
}

const TMessageMapEntry<CSteerlineCalSteeringAngleSensorDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalSteeringAngleSensorDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalSteeringAngleSensorDialog::OnSXEvent},
};

} // namespace

// languageChange has to run before init, because init passes on the window title that
// languageChange sets. Polling starts last, when the labels for the readings exist.
CSteerlineCalSteeringAngleSensorDialog::CSteerlineCalSteeringAngleSensorDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : kContext)
{
    textLabelWarning = MakeLabel(this, "textLabelWarning", 70, 320, 480, 70);
    MakeWarningPanel(textLabelWarning);
    pushButtonCancel = MakeButton(this, "pushButtonCancel", 10, 420, 128, 48);
    textLabelInstructions = MakeLabel(this, "textLabelInstructions", 70, 40, 500, 70);
    textLabelInstructions->setFrameStyle(QFrame::NoFrame);
    pushButtonOK = MakeButton(this, "pushButtonOK", 500, 420, 128, 48);
    pushButtonNext = MakeButton(this, "pushButtonNext", 240, 420, 128, 48);
    pushButtonNext->setFixedSize(128, 48);
    textLabelVolts = MakeLabel(this, "textLabelVolts", 70, 150, 90, 30);
    textLabelAngleRaw = MakeLabel(this, "textLabelAngleRaw", 190, 150, 160, 30);
    textLabelDegrees = MakeLabel(this, "textLabelDegrees", 70, 195, 90, 30);
    textLabelAngleScaled = MakeLabel(this, "textLabelAngleScaled", 190, 195, 160, 30);
    setFixedSize(640, 480);
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalSteeringAngleSensorDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalSteeringAngleSensorDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalSteeringAngleSensorDialog::onButtonNext);
    init();
}

CSteerlineCalSteeringAngleSensorDialog::~CSteerlineCalSteeringAngleSensorDialog()
{
    destroy();
}

void CSteerlineCalSteeringAngleSensorDialog::init()
{
    SetTitle(windowTitle());
    m_nStep = 0;
    ShowStep();
    textLabelWarning->setText(Text(kWarning));
    textLabelWarning->hide();
    pushButtonNext->setText(Text(kNextCaption));
    ShowScaledAngle(true);
    m_pTimer = StartPolling(this, &CSteerlineCalSteeringAngleSensorDialog::onTimer, kPollMs);
}

void CSteerlineCalSteeringAngleSensorDialog::destroy()
{
    StopPolling(this, m_pTimer);
}

// Both readings are emptied here and stay empty until the next one arrives.
void CSteerlineCalSteeringAngleSensorDialog::languageChange()
{
    setWindowTitle(tr("Steerline Steering Sensor Calibration"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    pushButtonNext->setText(tr("Next >>"));
    textLabelVolts->setText(tr("Volts"));
    textLabelDegrees->setText(tr("Degrees"));
    textLabelAngleRaw->clear();
    textLabelAngleScaled->clear();
}

void CSteerlineCalSteeringAngleSensorDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// The table is indexed without a check, so code that changes m_nStep must keep it within 0 to
// kLastStep: Next adds one only at 0, 1 and 5, and OnResponse only below 6.
void CSteerlineCalSteeringAngleSensorDialog::ShowStep()
{
    textLabelInstructions->setText(Text(kInstructions[m_nStep]));
}

void CSteerlineCalSteeringAngleSensorDialog::ShowScaledAngle(bool on)
{
    textLabelAngleScaled->setVisible(on);
    textLabelDegrees->setVisible(on);
}

void CSteerlineCalSteeringAngleSensorDialog::sendSteerCommand(int code)
{
    PublishCommand(this, eSX_CalibrationSteeringAngleCommand, GetController(), code);
}

void CSteerlineCalSteeringAngleSensorDialog::onTimer()
{
    PublishRequest(this, eSX_RequestCalibrationSteeringAngleInfo, GetController());
}

void CSteerlineCalSteeringAngleSensorDialog::onButtonOK()
{
    reject();
}

void CSteerlineCalSteeringAngleSensorDialog::onButtonCancel()
{
    reject();
}

// At steps 2 to 4 a press sends m_nStep - 2, so full left gives code 0, full right 1 and straight
// 2. The other steps move without waiting for the controller: 0 to 1, 1 to 2, 5 to 6 and 6 back to
// 1.
void CSteerlineCalSteeringAngleSensorDialog::onButtonNext()
{
    switch (m_nStep) {
    case 0:
    // Next at the wait step moves on before the compute answer; the scaled angle and the Restart
    // caption then appear once that answer is accepted.
    case 5:
        ++m_nStep;
        ShowStep();
        ShowScaledAngle(false);
        return;
    case 1:
        ++m_nStep;
        ShowStep();
        return;
    case 2:
    case 3:
    case 4:
        // The step stays until the controller answers; a second press asks
        // again.
        sendSteerCommand(m_nStep - kFirstPointStep);
        return;
    default:
        // A restart goes to step 1, not 0, and takes back what the finished run displayed.
        m_nStep = 1;
        ShowStep();
        textLabelWarning->hide();
        ShowScaledAngle(false);
        pushButtonNext->setText(Text(kNextCaption));
        return;
    }
}

// A refusal leaves m_nStep alone, so the next press at a point step sends the same code again:
// refused at step 3, Next repeats code 1. The warning stays until an answer is accepted or the
// wizard restarts.
void CSteerlineCalSteeringAngleSensorDialog::OnResponse(bool accepted)
{
    if (!accepted) {
        textLabelWarning->show();
        return;
    }
    // A late answer at the last step (Next pressed during the final wait)
    // keeps the last step.
    if (m_nStep < kLastStep)
        ++m_nStep;
    ShowStep();
    // Tested after the increment: a point accepted at step 4 gives 5, which sends code 3 without a
    // press, and the accepted answer to that gives 6.
    if (m_nStep == kComputeStep)
        sendSteerCommand(kComputeCode);
    if (m_nStep == kLastStep) {
        ShowScaledAngle(true);
        pushButtonNext->setText(Text(kRestartCaption));
    }
    textLabelWarning->hide();
}

void CSteerlineCalSteeringAngleSensorDialog::OnSXEvent(SThreadedMessagePtr message)
{
    // The source is compared first, so another controller can neither move the step nor overwrite
    // the live values. A message that ShowAngleReading reports as handled also ends here.
    if (SourceOf(message) != GetController() || ShowAngleReading(message, textLabelAngleRaw, textLabelAngleScaled))
        return;
    switch (message->m_SubType) {
    case eSX_CalibrationSteeringAngleResponse:
        if (const auto* r = RecordOf<SSX_CalibrationSteeringAngleResponse>(message, kSteeringInfoMessage))
            OnResponse(r->m_Flag != 0);
        return;
    default:
        return;
    }
}
