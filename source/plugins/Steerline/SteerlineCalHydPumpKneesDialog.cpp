/*
 * Walks the driver through seven steps that find the pressure knee of the right and left steering
 * pumps, while the controller reports its status and the turn rate. Button handlers send a
 * command, set m_Step and call setStep, which redraws the form from per-step tables. A poll every
 * 500 ms asks for the knees record, and OnSXEvent uses the reply to show the turn rate and to move
 * the steps that wait on the controller. Slider moves send both knees at once. OK and Cancel both
 * send the end command, but OK first copies the working knees to the saved ones.
 */
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"

#include "core/GUI/MessageMap.h"
#include "core/GUI/ReadOnlySlider.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace TurnCalibration;

namespace {

// Has to equal the context written out in every QT_TRANSLATE_NOOP below. The lookup is by context
// and text together, so a mismatch would leave the English source text on the form.
const char kContext[] = "CSteerlineCalHydPumpKneesDialog";

// Sizes the instruction, caption and widget tables, which are all indexed by step. When a step is
// added, each table needs a new entry: a shorter initialiser still compiles and leaves a null text
// or an all-false row.
constexpr int kSteps = 7;
constexpr int kPollMs = 500;
// The sliders hold whole numbers, so doubling gives the knee half-unit steps: 50 to 150 on the
// slider is a knee of 25.0 to 75.0, and position 51 is 25.5.
constexpr int kKneeLowest = 50; // twice the knee
constexpr int kKneeHighest = 150;

// The knees record's status: 1 idle, 2 the gyro bias being computed.
constexpr int kKneesIdle = 1;
constexpr int kKneesGyroBias = 2;

// Start and end bracket the session. The values command is the one that carries knees; the others
// go out with two zeros. Each turn command is sent both for the press that starts a turn and for
// the press that stops it.
enum EKneesCommand {
    eKneesStart = 0,
    eKneesEnd = 1,
    eKneesGyroBias = 11,
    eKneesValues = 12,
    eKneesTurnRight = 14,
    eKneesTurnLeft = 15,
};

// Kept as source text and translated when a step is shown, because static data is set up before a
// translator can be installed. %SPD% is filled in by setStep.
const char* const kInstructions[kSteps] = {
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Make sure that the tractor is stopped. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog",
                      "Now the gyro bias will be computed. This allows for a very accurate measurement of the "
                      "tractor's turn rate. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Please wait while the gyro bias is being computed."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog",
                      "Drive to an open field. Use a low gear and high RPMs for this test. The tractor speed should "
                      "be %SPD%. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog",
                      "By adjusting the pump knees and pressing Turn Left and Turn Right determine the pump knee value "
                      "(the pump pressure just below the value that causes the tractor to slowly turn)."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog",
                      "Right turn in progress - adjust the right pump knee value as required to make the turn rate "
                      "zero."),
    QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog",
                      "Left turn in progress - adjust the left pump knee value as required to make the turn rate "
                      "zero."),
};
const char kNext[] = QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Next >>");
const char kWait[] = QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Wait");
const char kTurnRight[] = QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Turn Right");
const char kTurnLeft[] = QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Turn Left");
const char kStopTurn[] = QT_TRANSLATE_NOOP("CSteerlineCalHydPumpKneesDialog", "Stop Turn");
const char* const kNextCaptions[kSteps] = {kNext, kNext, kWait, kNext, kWait, kWait, kWait};
// The entry for step 5 turns the right button into the stop button while its turn runs; the left
// table does the same at step 6.
const char* const kTurnRightCaptions[kSteps] = {kTurnRight, kTurnRight, kTurnRight, kTurnRight,
                                                kTurnRight, kStopTurn,  kTurnRight};
const char* const kTurnLeftCaptions[kSteps] = {kTurnLeft, kTurnLeft, kTurnLeft, kTurnLeft,
                                               kTurnLeft, kTurnLeft, kStopTurn};

// What each step shows: every widget is set at every step, so no way into a
// step leaves a button of another one behind.
struct SStepWidgets
{
    bool turnRight, turnLeft, next, nextEnabled, knees, ok;
};
// One row per step, with the columns in the order of SStepWidgets. During a turn the opposite
// button is hidden: row 5 shows the right button and row 6 the left one, so one direction has to
// end before the other can start.
const SStepWidgets kStepWidgets[kSteps] = {
    {false, false, true, true, false, false},  {false, false, true, true, false, false},
    {false, false, true, false, false, false}, {false, false, true, true, false, false},
    {true, true, false, false, true, true},    {true, false, false, false, true, true},
    {false, true, false, false, true, true},
};

QString Translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

QString OneDecimal(float value)
{
    return QString::asprintf("%.1f", static_cast<double>(value));
}

// Both message types reach the same handler. Notices matter there only to TakeStatus, since the
// rest of OnSXEvent accepts nothing but the info type.
const TMessageMapEntry<CSteerlineCalHydPumpKneesDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalHydPumpKneesDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalHydPumpKneesDialog::OnSXEvent},
};

// The range is left to init, which sets it with signals blocked. A tick interval of 10 positions
// is 5.0 on the knee scale.
QSlider* MakeKneeSlider(QWidget* parent, const char* name, int x)
{
    auto* slider = MakeWidget<QSlider>(parent, name, x, 110, 170, 60);
    slider->setOrientation(Qt::Horizontal);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(10);
    return slider;
}

} // namespace

CSteerlineCalHydPumpKneesDialog::CSteerlineCalHydPumpKneesDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    TakeButtons(this, kContext, Translated("Steerline Steering Pump Knees Calibration"), &pushButtonOK,
                &pushButtonCancel);
    QFont own = font();
    own.setPixelSize(12);
    setFont(own);

    textLabelInstructions = MakeWidget<QLabel>(this, "textLabelInstructions", 20, 40, 590, 60);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    groupBoxPumpKnees = MakeWidget<QGroupBox>(this, "groupBoxPumpKnees", 20, 110, 590, 230);
    textLabel1 = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabel1", 10, 30, 74, 21);
    // Serves as a placeholder: init hides it and gives its geometry to the read-only indicator
    // that shows the rate.
    sliderTurnRate = MakeWidget<QSlider>(groupBoxPumpKnees, "sliderTurnRate", 90, 20, 380, 50);
    sliderTurnRate->setOrientation(Qt::Horizontal);
    sliderTurnRate->setRange(-50, 50);
    textLabelTurnRateData = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabelTurnRateData", 480, 30, 100, 21);
    textLabel4 = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabel4", 40, 80, 118, 21);
    sliderLeftPumpKnee = MakeKneeSlider(groupBoxPumpKnees, "sliderLeftPumpKnee", 40);
    textLabelLeftPumpKnee = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabelLeftPumpKnee", 230, 140, 50, 21);
    textLabel5 = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabel5", 40, 180, 90, 21);
    lineEditLeftPermKnee = MakeWidget<QLineEdit>(groupBoxPumpKnees, "lineEditLeftPermKnee", 150, 177, 60, 30);
    lineEditLeftPermKnee->setReadOnly(true);
    textLabel4_2 = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabel4_2", 350, 80, 118, 21);
    sliderRightPumpKnee = MakeKneeSlider(groupBoxPumpKnees, "sliderRightPumpKnee", 350);
    textLabelRightPumpKnee = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabelRightPumpKnee", 540, 140, 40, 21);
    textLabel5_2 = MakeWidget<QLabel>(groupBoxPumpKnees, "textLabel5_2", 350, 180, 90, 21);
    // In line with the left saved knee.
    lineEditRightPermKnee = MakeWidget<QLineEdit>(groupBoxPumpKnees, "lineEditRightPermKnee", 460, 177, 60, 30);
    lineEditRightPermKnee->setReadOnly(true);
    pushButtonTurnLeft = MakeWidget<QPushButton>(this, "pushButtonTurnLeft", 20, 350, 128, 48);
    pushButtonNext = MakeWidget<QPushButton>(this, "pushButtonNext", 240, 350, 128, 48);
    pushButtonTurnRight = MakeWidget<QPushButton>(this, "pushButtonTurnRight", 450, 350, 128, 48);

    // Has to run after all the widgets exist and before init, which takes the form's title from
    // windowTitle().
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalHydPumpKneesDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalHydPumpKneesDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalHydPumpKneesDialog::onButtonNext);
    connect(pushButtonTurnRight, &QPushButton::clicked, this, &CSteerlineCalHydPumpKneesDialog::onButtonTurnRight);
    connect(pushButtonTurnLeft, &QPushButton::clicked, this, &CSteerlineCalHydPumpKneesDialog::onButtonTurnLeft);
    init();
}

CSteerlineCalHydPumpKneesDialog::~CSteerlineCalHydPumpKneesDialog()
{
    destroy();
}

// Sets the fixed texts. The instructions and the captions of the Next and turn buttons depend on
// the step, so setStep translates those.
void CSteerlineCalHydPumpKneesDialog::languageChange()
{
    setWindowTitle(Translated("Steerline Steering Pump Knees Calibration"));
    textLabel1->setText(Translated("Turn Rate"));
    textLabelTurnRateData->setText(Translated("0.00 deg/sec"));
    textLabel4->setText(Translated("Left Knee"));
    textLabel4_2->setText(Translated("Right Knee"));
    textLabel5->setText(Translated("Saved Knee"));
    textLabel5_2->setText(Translated("Saved Knee"));
    pushButtonCancel->setText(Translated("Cancel"));
    pushButtonOK->setText(Translated("OK"));
}

void CSteerlineCalHydPumpKneesDialog::init()
{
    SetTitle(windowTitle());
    textLabelInstructions->setFont(kFontHelvetica16);
    groupBoxPumpKnees->setFont(kFontHelvetica16);
    for (QPushButton* b : {pushButtonTurnLeft, pushButtonNext, pushButtonTurnRight, pushButtonCancel, pushButtonOK}) {
        b->setFont(kFontHelvetica16);
        b->setFixedSize(128, 48);
    }
    pushButtonCancel->move(10, 420);
    pushButtonOK->move(500, 420);

    m_Step = 0;
    // Safe to call before the turn rate indicator exists, because setStep does not touch it.
    setStep(0);

    sliderTurnRate->hide();
    m_TurnRateIndicator = new CReadOnlySlider(-50, 50, 1, 0, Qt::Horizontal, groupBoxPumpKnees, "s_TurnRateIndicator");
    m_TurnRateIndicator->setGeometry(sliderTurnRate->geometry());
    m_TurnRateIndicator->setSingleStep(1);
    m_TurnRateIndicator->setTickPosition(QSlider::TicksAbove);
    m_TurnRateIndicator->setTickInterval(10);
    m_TurnRateIndicator->SetReadOnly(true);

    // The sliders start at the lowest knee without telling the controller:
    // opening and cancelling the form changes nothing there.
    for (QSlider* slider : {sliderRightPumpKnee, sliderLeftPumpKnee}) {
        // Raising the minimum to 50 moves a new slider from 0 to 50, which would otherwise emit
        // valueChanged.
        const QSignalBlocker block(slider);
        slider->setRange(kKneeLowest, kKneeHighest);
        slider->setSingleStep(1);
        slider->setPageStep(1);
    }
    // Matches the position the sliders have just been given: 50 / 2 is 25.0. setKnees replaces it
    // with the saved knees.
    m_RightKnee = m_LeftKnee = kKneeLowest / 2.0f;
    textLabelRightPumpKnee->setText(OneDecimal(m_RightKnee));
    textLabelLeftPumpKnee->setText(OneDecimal(m_LeftKnee));
    // The label follows each move; the controller hears them as the limiter
    // lets them through.
    connect(sliderRightPumpKnee, &QSlider::valueChanged, this,
            [this](int v) { textLabelRightPumpKnee->setText(OneDecimal(v / 2.0f)); });
    connect(sliderLeftPumpKnee, &QSlider::valueChanged, this,
            [this](int v) { textLabelLeftPumpKnee->setText(OneDecimal(v / 2.0f)); });
    new CSliderWriteLimiter(sliderRightPumpKnee, [this](int v) { onSliderRightPumpKneeValueChanged(v); });
    new CSliderWriteLimiter(sliderLeftPumpKnee, [this](int v) { onSliderLeftPumpKneeValueChanged(v); });

    // Started last, so that the indicator and the sliders are ready before a reply to the first
    // request is handled.
    m_Poll.Start(this, kPollMs, [this] { onTimer(); });
}

void CSteerlineCalHydPumpKneesDialog::destroy()
{
    // Polling ends before the indicator goes, since the replies are drawn on it. Deleting the
    // indicator here also takes it out of its parent's children, so the group box does not delete
    // it again.
    m_Poll.Stop();
    delete m_TurnRateIndicator;
    m_TurnRateIndicator = nullptr;
}

// Draws a step without making it the current one: m_Step is left alone. Callers set m_Step first,
// because the next knees record draws m_Step again and would undo a step that was only shown.
void CSteerlineCalHydPumpKneesDialog::setStep(int step)
{
    // Guards the table lookups below; a step outside 0 to 6 is logged and the form stays as it
    // was.
    if (step < 0 || step >= kSteps) {
        CProgramLog::Log(eLogWarning, "CSteerlineCalHydPumpKneesDialog: no step %d", step);
        return;
    }
    // Every instruction goes through the speed substitution, though only the text of step 3
    // contains the mark.
    textLabelInstructions->setText(WithSpeed(Translated(kInstructions[step]), "%SPD%", 3.0, 0));
    pushButtonNext->setText(Translated(kNextCaptions[step]));
    pushButtonTurnRight->setText(Translated(kTurnRightCaptions[step]));
    pushButtonTurnLeft->setText(Translated(kTurnLeftCaptions[step]));
    const SStepWidgets& w = kStepWidgets[step];
    pushButtonTurnRight->setVisible(w.turnRight);
    pushButtonTurnRight->setEnabled(w.turnRight);
    pushButtonTurnLeft->setVisible(w.turnLeft);
    pushButtonTurnLeft->setEnabled(w.turnLeft);
    pushButtonNext->setVisible(w.next);
    pushButtonNext->setEnabled(w.nextEnabled);
    // The knees' controls open to the driver only at their steps; the saved
    // knees stay legible beside them at every step.
    for (QWidget* control : std::initializer_list<QWidget*>{textLabel1, sliderTurnRate, textLabelTurnRateData, textLabel4,
                                                            sliderLeftPumpKnee, textLabelLeftPumpKnee, textLabel4_2,
                                                            sliderRightPumpKnee, textLabelRightPumpKnee})
        control->setEnabled(w.knees);
    // Open at steps 4 to 6, the same steps that onButtonOK accepts.
    pushButtonOK->setEnabled(w.ok);
    pushButtonCancel->setEnabled(true);
}

// Moves the slider silently so that showing a knee does not send it back to the controller. The
// label is therefore set here, and from the knee itself: a knee of 80.0 asks for position 160,
// beyond the slider's 150, yet the label reads 80.0.
void CSteerlineCalHydPumpKneesDialog::ShowKnee(QSlider* slider, QLabel* label, float knee)
{
    SetSilently(slider, TruncatedWithin(2.0 * knee, kKneeLowest, kKneeHighest));
    label->setText(OneDecimal(knee));
}

// Loads the saved knees and makes them the working ones too. Each side is judged by itself: a
// negative value leaves that side unchanged, while zero is accepted. Nothing is sent to the
// controller.
void CSteerlineCalHydPumpKneesDialog::setKnees(float right, float left)
{
    // !(v >= 0) also refuses a value that is not a number.
    if (right >= 0.0f) {
        m_RightSavedKnee = m_RightKnee = right;
        lineEditRightPermKnee->setText(OneDecimal(m_RightSavedKnee));
        ShowKnee(sliderRightPumpKnee, textLabelRightPumpKnee, m_RightKnee);
    }
    if (left >= 0.0f) {
        m_LeftSavedKnee = m_LeftKnee = left;
        lineEditLeftPermKnee->setText(OneDecimal(m_LeftSavedKnee));
        ShowKnee(sliderLeftPumpKnee, textLabelLeftPumpKnee, m_LeftKnee);
    }
}

// Reached through the write limiter. The command carries both knees, so the new right one is
// stored first and goes out with the current left one. Dividing by 2.0 keeps the half: position 61
// gives 30.5, where whole-number division would give 30.
void CSteerlineCalHydPumpKneesDialog::onSliderRightPumpKneeValueChanged(int value)
{
    m_RightKnee = static_cast<float>(value / 2.0);
    sendKneesCommand(eKneesValues, m_RightKnee, m_LeftKnee);
    textLabelRightPumpKnee->setText(OneDecimal(m_RightKnee));
}

void CSteerlineCalHydPumpKneesDialog::onSliderLeftPumpKneeValueChanged(int value)
{
    m_LeftKnee = static_cast<float>(value / 2.0);
    sendKneesCommand(eKneesValues, m_RightKnee, m_LeftKnee);
    textLabelLeftPumpKnee->setText(OneDecimal(m_LeftKnee));
}

// For commands that need no knees; both values go out as zero.
void CSteerlineCalHydPumpKneesDialog::sendKneesCommand(int command)
{
    sendKneesCommand(command, 0.0f, 0.0f);
}

// The pair's fields take the floats as FloatBits gives them, right first and left second. Swapping
// the two would set each pump to the other's knee.
void CSteerlineCalHydPumpKneesDialog::sendKneesCommand(int command, float right, float left)
{
    SSX_CalibrationPairCommand c;
    c.m_nCommand = command;
    c.m_nFirst = FloatBits(right);
    c.m_nSecond = FloatBits(left);
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationPairCommand>>(eSX_CalibrationHydPumpKneesCommand, c,
                                                                            eSteeringPurposeAny));
}

// Addressed to the vehicle purpose, unlike the knees commands and the poll, which go to any.
void CSteerlineCalHydPumpKneesDialog::postUIMessage(int code)
{
    Publish(UIMessageRequest(code, eSteeringPurposeVehicle));
}

void CSteerlineCalHydPumpKneesDialog::onTimer()
{
    m_Poll.Request(eSX_RequestCalibrationHydPumpKneesInfo, eSteeringPurposeAny);
}

// Moves on from steps 0, 1 and 3. The first two tell the controller to start and to compute the
// gyro bias; going from 3 to 4 changes the form alone. Step 2 is left in OnSXEvent, once the
// controller reports idle again.
void CSteerlineCalHydPumpKneesDialog::onButtonNext()
{
    switch (m_Step) {
    case 0:
        sendKneesCommand(eKneesStart);
        m_Step = 1;
        break;
    case 1:
        sendKneesCommand(eKneesGyroBias);
        m_Step = 2;
        break;
    case 3:
        m_Step = 4;
        break;
    default:
        // Step 2 waits for the controller; steps 4 to 6 have no Next.
        return;
    }
    setStep(m_Step);
}

namespace {

// Whether a turn may start; a refusal with a code asks the controller's
// manager to show why.
bool MayTurn(CSteerlineCalHydPumpKneesDialog* form)
{
    // Stays 0 when a refusal has no message of its own, and then nothing is posted.
    int code = 0;
    if (TurnCalibration::MayTurn(eSteeringPurposeAny, kContext, &code))
        return true;
    if (code != 0)
        form->postUIMessage(code);
    return false;
}

} // namespace

// Works at step 4, where it starts a turn, and at step 5, where it stops it; step 6 is refused
// because a left turn is running. The form goes to step 5 at once and does not wait for the
// controller to report the turn.
void CSteerlineCalHydPumpKneesDialog::onButtonTurnRight()
{
    if (m_Step != 4 && m_Step != 5)
        return;
    if (!MayTurn(this))
        return;
    sendKneesCommand(eKneesTurnRight);
    // A second press stops the turn; the controller's idle status then
    // brings the form back to step 4.
    m_Step = 5;
    setStep(m_Step);
}

// The mirror of the right turn: it works at steps 4 and 6 and is refused at step 5.
void CSteerlineCalHydPumpKneesDialog::onButtonTurnLeft()
{
    if (m_Step != 4 && m_Step != 6)
        return;
    if (!MayTurn(this))
        return;
    sendKneesCommand(eKneesTurnLeft);
    m_Step = 6;
    setStep(m_Step);
}

// Takes the working knees as the saved ones and closes with Accepted. The end command carries no
// knees; the controller has had them from the values commands sent as the sliders moved.
void CSteerlineCalHydPumpKneesDialog::onButtonOK()
{
    if (m_Step < 4)
        return;
    m_RightSavedKnee = m_RightKnee;
    m_LeftSavedKnee = m_LeftKnee;
    sendKneesCommand(eKneesEnd);
    accept();
}

// Ends the session at any step and leaves the saved knees as setKnees last stored them.
void CSteerlineCalHydPumpKneesDialog::onButtonCancel()
{
    sendKneesCommand(eKneesEnd);
    reject();
}

void CSteerlineCalHydPumpKneesDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Takes the controller's messages. TakeStatus sees each one first and ends the handling of those
// it claims; the rest must match both subtype and type before the cast, which is unchecked and
// relies on that test.
void CSteerlineCalHydPumpKneesDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (TakeStatus(message) || message->m_SubType != eSX_CalibrationHydPumpKneesInfo ||
        message->m_Type != kSteeringInfoMessage)
        return;
    const auto* info = static_cast<const SSX_CalibrationHydPumpKneesInfoMessage*>(message.get());
    if (!info->m_pRecord)
        return;
    const SSX_CalibrationHydPumpKneesInfo& r = *info->m_pRecord;
    const float rate = r.m_Value[1];
    // The indicator counts tenths of a degree per second, so its ends are 5.0 either way. A rate
    // of 2.3 sets it to 23; a rate of 7.2 stops at 50, while the text still reads 7.2.
    m_TurnRateIndicator->setValue(TruncatedWithin(static_cast<float>(rate * 10.0f), -50, 50));
    textLabelTurnRateData->setText(QString::asprintf("%.1f deg/sec", static_cast<double>(rate)));
    const int status = r.m_State;
    // Only a change of status moves the step. After Next at step 1 the controller may still report
    // idle once more; as that is no change, the form stays at step 2. When 2 and then 1 arrive, it
    // goes on to step 3. A turn likewise returns to step 4 when the status goes from another value
    // back to idle.
    if (status != m_LastStatus) {
        m_LastStatus = status;
        if (status == kKneesIdle) {
            if (m_Step == 2)
                m_Step = 3;
            else if (m_Step == 5 || m_Step == 6)
                m_Step = 4;
        } else if (status == kKneesGyroBias) {
            // Applies from any step: whenever the controller begins computing the bias, the form
            // shows the waiting step.
            m_Step = 2;
        }
    }
    // Runs for every record, changed or not, so the widgets are brought back in line with m_Step
    // at each reply.
    setStep(m_Step);
}
