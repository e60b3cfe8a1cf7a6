/*
 * Leads the operator through numbered steps to a test in which the wheels turn left or right and
 * the slew time and overshoot are shown for the gain being tried. m_Step holds the current step
 * and setStep shows it: Next moves it up to the turn step, a turn button moves it to a running
 * turn, and a record from the controller that reports the turn as ended moves it back. A shared
 * driver object shows the step texts, polls for records and picks out those meant for this form.
 * Commands go out through sendGainCommand, and both ways of closing send the end command.
 */
#include "plugins/Steerline/SteerlineCalPGainDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalTestDriver.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>
#include <memory>

namespace {

// Serves as the default object name and as the translation context handed to the driver, so it has
// to match the context in the step texts below.
const char kContext[] = "CSteerlineCalPGainDialog";

// Command codes of the gain page.
constexpr int kStartCalibration = 1;
constexpr int kEndCalibration = 2;
constexpr int kTurnLeft = 4;
constexpr int kTurnRight = 5;
// The one command here that is sent with a value, the gain to try.
constexpr int kTestGain = 8;

// Steps are row numbers of kSteps. Steps 2 and 3 are plain pages without a name of their own; the
// two turn steps have to follow the step that offers the turns.
constexpr int kStepIntroduction = 0;
constexpr int kStepStart = 1;
constexpr int kStepTurns = 4;
constexpr int kStepLeftTurn = 5;
constexpr int kStepRightTurn = 6;

// Record status: no turn running (one has ended); 2 and 3 a turn running.
constexpr int kStatusIdle = 1;

// Full length of the slew time bar, in milliseconds.
constexpr int kSlewTimeTotal = 8000;
// The overshoot bar counts tenths, so it is full at 10.0: an overshoot of 4.5 fills it to 45 of
// 100.
constexpr int kOvershootTotal = 100;

// One row for each step, in step order: the instruction, the wording for an implement and the text
// of the Next button. A null second text marks a step without its own wording for an implement.
// Adding or moving a row shifts the step constants above and the cases in onButtonNext.
const SCalibrationStepText kSteps[] = {
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "Only adjust the gain if the steering performance is unsatisfactory. If the steering "
                       "performance is too slow, try increasing the gain from its default value. If it is too "
                       "aggressive, or the wheels jitter/oscillate, reduce the gain."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "Only adjust the gain if the steering performance is unsatisfactory. If the steering "
                       "performance is too slow, try increasing the gain from its default value. If it is too "
                       "aggressive, or the coulter wheels jitter/oscillate, reduce the gain."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Run Slew Test")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "Only proceed if the steering sensor calibration has been performed. Press Next."),
     nullptr, QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Make sure the tractor is slowly moving forward. Press Next."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "For this calibration please raise the implement so that the steerable coulter wheels are "
                       "free to be steered. Run engine at full throttle, there is no need for the vehicle to be "
                       "moving. Press Next."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "Caution - the wheels will move abruptly during this test! Press Next."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "Caution - the coulter wheels will move abruptly during this test! Press Next."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "By pressing Turn Left or Turn Right and adjusting the Gain determine the value that "
                       "minimizes slew time and overshoot percentage. Press Ok when completed."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog",
                       "By pressing Turn Left or Turn Right and adjusting the Gain determine the value that "
                       "minimizes slew time with an overshoot percentage not more than 10 %. Press Ok when "
                       "completed."),
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Please wait - Left turn in progress..."), nullptr,
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Please wait - Right turn in progress..."), nullptr,
     QT_TRANSLATE_NOOP("CSteerlineCalPGainDialog", "Next >>")},
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

// Both kinds of message go to one handler, which leaves the sorting to the driver.
const TMessageMapEntry<CSteerlineCalPGainDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalPGainDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalPGainDialog::OnSXEvent},
};

bool ValidGain(float g)
{
    // The maximum itself is allowed, zero is not. A value that is not a number fails both
    // comparisons and so is refused too.
    return g > 0.0f && g <= CSteerlineCalPGainDialog::kMaximumGain;
}

template <class W> W* Make(QWidget* parent, const QString& name, int x, int y, int w, int h)
{
    return CCalibrationTestDriver::Place(new W(parent), name, x, y, w, h);
}

} // namespace

CSteerlineCalPGainDialog::CSteerlineCalPGainDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : kContext)
{
    textLabelInstructions = Make<QLabel>(this, "textLabelInstructions", 30, 40, 570, 80);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabelTestGain = Make<QLabel>(this, "textLabelTestGain", 40, 140, 130, 40);
    lineEditTestGain = Make<QLineEdit>(this, "lineEditTestGain", 180, 139, 120, 36);
    textLabelPermGain = Make<QLabel>(this, "textLabelPermGain", 340, 140, 120, 40);
    lineEditPermGain = Make<QLineEdit>(this, "lineEditPermGain", 470, 140, 120, 36);
    // The current gain is only shown; without focus it does not react to the keyboard either.
    lineEditPermGain->setReadOnly(true);
    lineEditPermGain->setFocusPolicy(Qt::NoFocus);
    lineEditPermGain->setFont(kFontHelvetica18);

    groupBoxProgress = Make<QGroupBox>(this, "groupBoxProgress", 40, 200, 550, 130);
    progressBarSlewProgress = Make<QProgressBar>(groupBoxProgress, "progressBarSlewProgress", 40, 40, 480, 50);
    progressBarSlewProgress->setRange(0, 100);
    progressBarSlewProgress->setTextVisible(true);
    progressBarSlewProgress->setFont(kFontHelvetica18);

    // Lies over the progress group, one pixel lower; setStep shows one of the two at most.
    groupBoxResults = Make<QGroupBox>(this, "groupBoxResults", 40, 201, 550, 130);
    textLabelSlewTime = Make<QLabel>(groupBoxResults, "textLabelSlewTime", 20, 30, 90, 30);
    progressBarSlewTime = Make<QProgressBar>(groupBoxResults, "progressBarSlewTime", 150, 20, 300, 40);
    progressBarSlewTime->setTextVisible(false);
    textLabelSlewTimeData = Make<QLabel>(groupBoxResults, "textLabelSlewTimeData", 460, 30, 74, 30);
    textLabelOvershoot = Make<QLabel>(groupBoxResults, "textLabelOvershoot", 20, 70, 90, 30);
    progressBarOvershoot = Make<QProgressBar>(groupBoxResults, "progressBarOvershoot", 150, 70, 300, 40);
    progressBarOvershoot->setTextVisible(false);
    textLabelOvershootData = Make<QLabel>(groupBoxResults, "textLabelOvershootData", 460, 70, 74, 30);

    pushButtonTurnLeft = CCalibrationTestDriver::MakeButton(this, "pushButtonTurnLeft", 40, 340);
    pushButtonTurnRight = CCalibrationTestDriver::MakeButton(this, "pushButtonTurnRight", 462, 340);
    pushButtonNext = CCalibrationTestDriver::MakeButton(this, "pushButtonNext", 260, 420);
    pushButtonCancel = CCalibrationTestDriver::MakeButton(this, "pushButtonCancel", 10, 420);
    pushButtonOK = CCalibrationTestDriver::MakeButton(this, "pushButtonOK", 500, 420);

    // Before init, which takes the title from the window title. The instructions and the text of
    // Next are not set here, since they come from the step table.
    languageChange();
    setFixedSize(640, 480);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalPGainDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalPGainDialog::onButtonCancel);
    connect(pushButtonTurnLeft, &QPushButton::clicked, this, &CSteerlineCalPGainDialog::onButtonTurnLeft);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalPGainDialog::onButtonNext);
    connect(pushButtonTurnRight, &QPushButton::clicked, this, &CSteerlineCalPGainDialog::onButtonTurnRight);
    init();
}

CSteerlineCalPGainDialog::~CSteerlineCalPGainDialog()
{
    destroy();
}

void CSteerlineCalPGainDialog::languageChange()
{
    setWindowTitle(tr("Steerline Steering Gain Calibration"));
    textLabelTestGain->setText(tr("New Gain"));
    textLabelPermGain->setText(tr("Current Gain"));
    textLabelSlewTime->setText(tr("Slew Time"));
    textLabelOvershoot->setText(tr("Overshoot"));
    pushButtonTurnLeft->setText(tr("Turn Left"));
    pushButtonTurnRight->setText(tr("Turn Right"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
}

void CSteerlineCalPGainDialog::init()
{
    SetTitle(windowTitle());
    // Created first, because setStep and SetController use the driver without a check.
    m_Driver = new CCalibrationTestDriver(this, kContext, kSteps, kStepCount, eSX_RequestCalibrationPGainInfo);
    m_Driver->SetSelector(GetController());
    m_Step = kStepIntroduction;
    setStep(m_Step);
    m_TestGain = m_CurrentGain = 0.0f;

    m_TestGainEdit = new CLineEditX(this, tr("Enter Test P-Gain Value").toUtf8().constData());
    m_TestGainEdit->setObjectName(QStringLiteral("lineEditXTestGain"));
    m_TestGainEdit->setGeometry(lineEditTestGain->geometry());
    m_TestGainEdit->Attach(lineEditTestGain, eDecimal, 0, 2);
    // Set before the slot is connected. The slot would take zero as invalid, put the default gain
    // in its place and send that to the controller before the operator has done anything.
    m_TestGainEdit->SetDouble(0.0, 2);
    connect(m_TestGainEdit, &CLineEditX::ValueChanged, this,
            &CSteerlineCalPGainDialog::onLineEditTestGainValueChanged);

    progressBarSlewTime->setRange(0, kSlewTimeTotal);
    progressBarSlewTime->setValue(0);
    progressBarSlewProgress->setValue(0);
    progressBarOvershoot->setRange(0, kOvershootTotal);
    progressBarOvershoot->setValue(0);

    // Polling and the subscriptions come last, when the widgets that a record writes to are ready.
    m_Driver->StartPolling([this] { onTimer(); });
    Subscribe(kSteeringInfoMessage);
    Subscribe(kSteeringNoticeMessage);
}

void CSteerlineCalPGainDialog::destroy()
{
    // The polling callback holds a pointer to this dialog, so it has to stop before the dialog is
    // gone.
    if (m_Driver)
        m_Driver->StopPolling();
    Unsubscribe(kSteeringInfoMessage);
    Unsubscribe(kSteeringNoticeMessage);
}

// The base class goes first, so that GetController already gives the new controller. The step is
// then shown again, because its wording depends on whether the controller steers an implement.
void CSteerlineCalPGainDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    m_Driver->SetSelector(controller);
    setStep(m_Step);
}

// Takes the stored gain; one that is out of range is replaced by the default. It also becomes the
// test gain, so OK without an entry hands back the same value.
void CSteerlineCalPGainDialog::setCurrentGain(float gain)
{
    if (!ValidGain(gain))
        gain = kDefaultGain;
    m_CurrentGain = gain;
    lineEditPermGain->setText(QString::asprintf("%.1f", static_cast<double>(gain)));
    m_TestGain = gain;
    m_TestGainEdit->SetDouble(gain, 1);
    setStep(m_Step);
}

void CSteerlineCalPGainDialog::sendGainCommand(int code)
{
    // For commands without a value; the field is sent as zero.
    sendGainCommand(code, 0.0f);
}

void CSteerlineCalPGainDialog::sendGainCommand(int code, float value)
{
    SSX_CalibrationValueCommand command;
    command.m_nCommand = code;
    // Copies the bits of the float without converting the number: 1.0 goes out as 0x3F800000. The
    // field must not be wider than a float, or the copy would read past the value.
    std::memcpy(&command.m_nValue, &value, sizeof command.m_nValue);
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationValueCommand>>(eSX_CalibrationPGainCommand, command,
                                                                              GetController()));
}

// Shows a step but does not store it, so callers set m_Step themselves. It runs again for each
// gain record and therefore has to give the same result when repeated.
void CSteerlineCalPGainDialog::setStep(int step)
{
    m_Driver->ShowStep(step, GetController() == eSteeringPurposeImplement, textLabelInstructions, pushButtonNext);
    const bool turning = step == kStepLeftTurn || step == kStepRightTurn;
    // Introduction and preparation: only Next leads on, and there are no results yet.
    if (step < kStepTurns) {
        pushButtonTurnLeft->hide();
        pushButtonTurnRight->hide();
        pushButtonNext->show();
        groupBoxResults->hide();
        groupBoxProgress->hide();
    } else if (step == kStepTurns) {
        // Enabled again as well as shown, because a running turn had disabled both.
        for (QPushButton* b : {pushButtonTurnLeft, pushButtonTurnRight}) {
            b->show();
            b->setEnabled(true);
        }
        pushButtonNext->hide();
        groupBoxProgress->hide();
        groupBoxResults->show();
    } else if (turning) {
        // The buttons stay visible but cannot start a second turn. Next needs no change here:
        // turns start from the turn step, which has already hidden it.
        pushButtonTurnLeft->setEnabled(false);
        pushButtonTurnRight->setEnabled(false);
        groupBoxResults->hide();
        groupBoxProgress->show();
    }
}

void CSteerlineCalPGainDialog::postUIMessage(int number)
{
    m_Driver->PostUIMessage(number, GetController());
}

// Puts the default in place of an entry outside the valid range, writes the value back so that the
// operator sees what is used, and sends it to the controller at once. The next turn can then be
// run with it, without pressing OK.
void CSteerlineCalPGainDialog::onLineEditTestGainValueChanged()
{
    float t = static_cast<float>(m_TestGainEdit->GetDouble());
    if (!ValidGain(t))
        t = kDefaultGain;
    m_TestGain = t;
    m_TestGainEdit->SetDouble(t, 2);
    sendGainCommand(kTestGain, t);
}

void CSteerlineCalPGainDialog::onTimer()
{
    m_Driver->Poll();
}

void CSteerlineCalPGainDialog::onButtonNext()
{
    // Four presses lead from the introduction to the turns: 0 to 1, 1 to 2 with the start command,
    // then 3 and 4. The start command goes out as step 1 is left, and since no path leads back
    // below step 4 it is sent once per dialog.
    switch (m_Step) {
    case kStepStart:
        sendGainCommand(kStartCalibration);
        [[fallthrough]];
    case kStepIntroduction:
    case 2:
    case 3:
        ++m_Step;
        break;
    default:
        break;
    }
    setStep(m_Step);
}

// The shared path of both turn buttons. If the driver does not allow a movement, nothing is sent
// and the step stays, so the operator can press again.
void CSteerlineCalPGainDialog::StartTurn(int code, int step)
{
    if (!m_Driver->MayMove(GetController()))
        return;
    sendGainCommand(code);
    // Clears the progress of the turn before, which would otherwise show until the first record of
    // this one.
    progressBarSlewProgress->setValue(0);
    m_Step = step;
    setStep(step);
}

void CSteerlineCalPGainDialog::onButtonTurnLeft()
{
    StartTurn(kTurnLeft, kStepLeftTurn);
}

void CSteerlineCalPGainDialog::onButtonTurnRight()
{
    StartTurn(kTurnRight, kStepRightTurn);
}

void CSteerlineCalPGainDialog::onButtonOK()
{
    // Takes over the gain last tried; Cancel leaves the current gain as it was.
    m_CurrentGain = m_TestGain;
    sendGainCommand(kEndCalibration);
    accept();
}

void CSteerlineCalPGainDialog::onButtonCancel()
{
    // The end command goes out here as well, so the controller is told to leave the calibration
    // whichever button closes the dialog.
    sendGainCommand(kEndCalibration);
    reject();
}

void CSteerlineCalPGainDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalPGainDialog::OnSXEvent(SThreadedMessagePtr message)
{
    // The cast in ShowGainRecord relies on this check, as it does not look at the message type
    // again.
    if (m_Driver->TakeInformation(message, eSX_CalibrationPGainInfo))
        ShowGainRecord(message);
}

// Puts one record on the bars and labels, and ends a turn step when the controller reports that
// the turn is over. Without a record the display and the step stay as they are.
void CSteerlineCalPGainDialog::ShowGainRecord(const SThreadedMessagePtr& message)
{
    const auto& record = static_cast<const SSX_CalibrationPGainInfoMessage*>(message.get())->m_pRecord;
    if (!record)
        return;
    const int status = record->m_State;
    // The places in the record's value array: 3 and 4 give the whole and the finished part of a
    // turn, 5 the slew time, 6 the overshoot.
    const float total = record->m_Value[3], done = record->m_Value[4];
    const float slew = record->m_Value[5], overshoot = record->m_Value[6];
    // The wide limits keep the conversion to an integer in range while leaving the number
    // readable. The bar has its own limits: 9500 shows as 9500 ms beside a full bar.
    const int slewMs = CCalibrationTestDriver::ClampToInt(slew, -9999999, 9999999);
    progressBarSlewTime->setValue(CCalibrationTestDriver::ClampToInt(slew, 0, kSlewTimeTotal));
    progressBarOvershoot->setValue(CCalibrationTestDriver::ClampToInt(overshoot * 10.0f, 0, kOvershootTotal));
    // Progress moves only while a turn runs; at other times the bar keeps its last value.
    if (status == 2 || status == 3)
        progressBarSlewProgress->setValue(CCalibrationTestDriver::ProgressPercent(done, total));
    textLabelSlewTimeData->setText(QString::asprintf("%d ms", slewMs));
    textLabelOvershootData->setText(CCalibrationTestDriver::PercentText(overshoot, false));
    // Only a change of status can end a turn. After a turn button is pressed, records may still
    // report idle until the controller starts; with 1, 1, 2, 2, 1 the step ends at the last 1 and
    // not at the second. The very first record counts as a change.
    if (!m_HasStatus || status != m_LastStatus) {
        m_HasStatus = true;
        m_LastStatus = status;
        // Idle means something only during a turn step; on the earlier pages it must not jump
        // ahead to the turns.
        if (status == kStatusIdle && (m_Step == kStepLeftTurn || m_Step == kStepRightTurn)) {
            textLabelSlewTimeData->setText(CCalibrationTestDriver::TimeText(slewMs));
            textLabelOvershootData->setText(CCalibrationTestDriver::PercentText(overshoot, false));
            m_Step = kStepTurns;
        }
    }
    // Brings the form in line with the step: after an ended turn this swaps the progress for the
    // results and enables the turn buttons again.
    setStep(m_Step);
}
