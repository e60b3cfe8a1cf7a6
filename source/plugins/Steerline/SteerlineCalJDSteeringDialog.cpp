/*
 * Leads the operator through ten steps, from the parked gyro calibration to step 7, where turns
 * are started and the centre setting is moved. m_Step is the state: buttons and controller records
 * change it, and setStep draws it from tables indexed by step. A timer requests records, which
 * reach OnSXEvent through customEvent; there m_View takes the measured values and m_Status tells
 * when the gyro or a turn is done. Slider moves come back from m_Centre as volts and go out as
 * commands.
 */
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace TurnCalibration;

namespace {

const char kContext[] = "CSteerlineCalJDSteeringDialog";

// Sizes the three tables below. An initialiser with fewer entries still compiles and leaves null
// texts or all-false rows, so a new step needs an entry in each table.
constexpr int kSteps = 10;
constexpr int kPollMs = 500;
// Steps that the code tests for by name; a step inserted before them shifts these numbers and the
// literal cases in onButtonNext.
constexpr int kStepGyro = 1;
constexpr int kStepTurns = 7;
constexpr int kStepRightTurn = 8;
constexpr int kStepLeftTurn = 9;

const char* const kInstructions[kSteps] = {
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Place vehicle in park and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Gyro calibration in progress - please wait"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Drive to a straight road or flat open field and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "Make sure that the vehicle speed is in the range of %LOW% - %HIGH% when performing this "
                      "calibration. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "Caution - The vehicle will automatically steer during this calibration procedure. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "This calibration is performed by pressing the Turn Left or Turn Right buttons, causing the "
                      "vehicle to turn for a short period of time. When the turn completes, the measured yaw rate "
                      "will appear in the horizontal bars. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "The objective of this calibration is to determine the setting where the vehicle left and right "
                      "turn rates are as closely balanced as possible. Move the slider control to the left or right "
                      "to adjust the balance of the left and right turn rates. "),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "Press the Turn Right or Turn Left button to begin the calibration"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Right turn in progress - please wait"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Left turn in progress - please wait"),
};
const char kNext[] = QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Next >>");
const char kWait[] = QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Wait");
const char* const kNextCaptions[kSteps] = {kNext, kWait, kNext, kNext, kNext, kNext, kNext, kWait, kWait, kWait};

// Every widget at every step, so no way into a step leaves another's behind.
// The warning of steps 7 to 9 follows the speed check of each record.
struct SStepWidgets
{
    // controls and next set visibility, the others enable. Cancel is not in the table, as no step
    // disables it.
    bool controls, next, nextEnabled, turns, centre, ok;
};
// Two steps to a line, so step 7 is the second entry of the fourth: box shown, Next hidden, turn
// buttons, centre and OK enabled. Steps 8 and 9 keep only the centre enabled, so the slider and
// Reset still work while the vehicle turns.
const SStepWidgets kStepWidgets[kSteps] = {
    {false, true, true, false, false, false},  {false, true, false, false, false, false},
    {false, true, true, false, false, false},  {false, true, true, false, false, false},
    {false, true, true, false, false, false},  {true, true, true, false, false, false},
    {true, true, true, false, false, false},   {true, false, false, true, true, true},
    {true, false, false, false, true, false},  {true, false, false, false, true, false},
};

QString Translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

const TMessageMapEntry<CSteerlineCalJDSteeringDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalJDSteeringDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalJDSteeringDialog::OnSXEvent},
};

} // namespace

CSteerlineCalJDSteeringDialog::CSteerlineCalJDSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    TakeButtons(this, kContext, Translated("Steerline Steering Calibration"), &pushButtonOK, &pushButtonCancel);

    textLabelInstructions = MakeWidget<QLabel>(this, "textLabelInstructions", 30, 50, 580, 70);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    groupBoxSteerControl = MakeWidget<QGroupBox>(this, "groupBoxSteerControl", 30, 130, 580, 220);
    QGroupBox* box = groupBoxSteerControl;
    m_Rows = MakeTurnRows(box, 40, 21, 80);
    // Second names for widgets that m_Rows holds, not further widgets; NameTurnRows gets them
    // through m_Rows.
    textLabelTurnRightRate = m_Rows.rightText;
    textLabelTurnLeftRate = m_Rows.leftText;
    progressBarTurnRightRate = m_Rows.right;
    progressBarTurnLeftRate = m_Rows.left;
    pushButtonTurnRight = m_Rows.turnRight;
    pushButtonTurnLeft = m_Rows.turnLeft;
    textLabel8 = MakeWidget<QLabel>(box, "textLabel8", 100, 140, 50, 20);
    textLabel9 = MakeWidget<QLabel>(box, "textLabel9", 400, 140, 40, 20);
    textLabel7 = MakeWidget<QLabel>(box, "textLabel7", 10, 150, 80, 20);
    textLabelCenterVoltage = MakeWidget<QLabel>(box, "textLabelCenterVoltage", 10, 170, 74, 21);
    textLabelCenterVoltage->setAlignment(Qt::AlignCenter);
    sliderCenterVoltage = MakeWidget<QSlider>(box, "sliderCenterVoltage", 100, 160, 340, 50);
    sliderCenterVoltage->setOrientation(Qt::Horizontal);
    pushButtonResetCenterVoltage = MakeWidget<QPushButton>(box, "pushButtonResetCenterVoltage", 450, 150, 128, 48);
    textLabelWarning = MakeWarning(this, 30, 350, 580, 50);
    pushButtonNext = MakeWidget<QPushButton>(this, "pushButtonNext", 240, 420, 128, 48);

    // Sets the window title that init() copies, so it has to run first.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalJDSteeringDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalJDSteeringDialog::onButtonClose);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalJDSteeringDialog::onButtonNext);
    connect(pushButtonTurnRight, &QPushButton::clicked, this, &CSteerlineCalJDSteeringDialog::onButtonTurnRight);
    connect(pushButtonTurnLeft, &QPushButton::clicked, this, &CSteerlineCalJDSteeringDialog::onButtonTurnLeft);
    connect(pushButtonResetCenterVoltage, &QPushButton::clicked, this,
            &CSteerlineCalJDSteeringDialog::onButtonResetCenterVoltage);
    init();
}

CSteerlineCalJDSteeringDialog::~CSteerlineCalJDSteeringDialog()
{
    destroy();
}

// Leaves out the instruction and the Next caption, which depend on the step and are set in
// setStep.
void CSteerlineCalJDSteeringDialog::languageChange()
{
    setWindowTitle(Translated("Steerline Steering Calibration"));
    NameTurnRows(m_Rows, kContext);
    textLabel7->setText(Translated("Center setting"));
    textLabel8->setText(Translated("Left"));
    textLabel9->setText(Translated("Right"));
    pushButtonResetCenterVoltage->setText(Translated("Reset"));
    pushButtonCancel->setText(Translated("Cancel"));
    pushButtonOK->setText(Translated("OK"));
}

void CSteerlineCalJDSteeringDialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* w : std::initializer_list<QWidget*>{textLabelInstructions, textLabel8, textLabel9,
                                                      textLabelCenterVoltage, pushButtonResetCenterVoltage,
                                                      pushButtonCancel, pushButtonNext, pushButtonOK})
        w->setFont(kFontHelvetica16);
    textLabel7->setFont(kFontHelvetica10);
    for (QPushButton* b : {pushButtonNext, pushButtonResetCenterVoltage, pushButtonOK, pushButtonCancel})
        b->setFixedSize(128, 48);
    pushButtonOK->move(500, 420);
    pushButtonCancel->move(10, 420);

    m_Bars = std::make_unique<CTurnRateBars>(progressBarTurnRightRate, progressBarTurnLeftRate,
                                             textLabelTurnRightRate, textLabelTurnLeftRate);
    {
        // Changing the range can move the slider's value; blocking keeps that from being signalled
        // like an operator's move.
        const QSignalBlocker block(sliderCenterVoltage);
        sliderCenterVoltage->setMaximum(kCentreRightEnd);
        sliderCenterVoltage->setMinimum(kCentreLeftEnd);
        sliderCenterVoltage->setSingleStep(1);
        sliderCenterVoltage->setPageStep(1);
    }
    m_Centre = std::make_unique<CCentreVoltage>(sliderCenterVoltage, textLabelCenterVoltage,
                                                [this](float volts) { onSliderValueChange(volts); });
    // Takes raw pointers to the bars and the centre, so both have to exist by now and must not be
    // replaced while m_View uses them.
    m_View = std::make_unique<CSteeringRecordView>(SSteeringView{m_Bars.get(), m_Centre.get(), textLabelWarning,
                                                                 kContext});
    m_Status = std::make_unique<CStatusChanges>();

    m_Step = 0;
    setStep(0);

    // Started last, so that m_View and m_Status exist before a record is asked for.
    m_Poll.Start(this, kPollMs, [this] { onTimer(); });
}

void CSteerlineCalJDSteeringDialog::destroy()
{
    m_Poll.Stop();
}

float CSteerlineCalJDSteeringDialog::CenterVoltage() const
{
    return m_Centre->Voltage();
}

// Draws a step without storing it: callers set m_Step themselves. A number outside 0 to 9 is
// logged and changes nothing, which also guards the table lookups.
void CSteerlineCalJDSteeringDialog::setStep(int step)
{
    if (step < 0 || step >= kSteps) {
        CProgramLog::Log(eLogWarning, "CSteerlineCalJDSteeringDialog: no step %d", step);
        return;
    }
    // Only the text of step 3 holds the two marks; the inner call fills in 2.5 for %LOW% and the
    // outer one 3.5 for %HIGH%.
    textLabelInstructions->setText(
        WithSpeed(WithSpeed(Translated(kInstructions[step]), "%LOW%", 2.5, 1), "%HIGH%", 3.5, 1));
    pushButtonNext->setText(Translated(kNextCaptions[step]));
    const SStepWidgets& w = kStepWidgets[step];
    pushButtonOK->setEnabled(w.ok);
    if (step < kStepTurns)
        textLabelWarning->hide();
    groupBoxSteerControl->setVisible(w.controls);
    pushButtonNext->setVisible(w.next);
    pushButtonNext->setEnabled(w.nextEnabled);
    pushButtonTurnRight->setEnabled(w.turns);
    pushButtonTurnLeft->setEnabled(w.turns);
    pushButtonResetCenterVoltage->setEnabled(w.centre);
    sliderCenterVoltage->setEnabled(w.centre);
}

void CSteerlineCalJDSteeringDialog::setCenterVoltage(float volts)
{
    m_Centre->Show(volts);
}

// At step 0 the start command has not gone out yet, so a centre value is kept from the controller.
void CSteerlineCalJDSteeringDialog::onSliderValueChange(float volts)
{
    if (m_Step == 0)
        return;
    sendSteeringCommand(eCalCentre, volts);
}

void CSteerlineCalJDSteeringDialog::onButtonResetCenterVoltage()
{
    // Back to the controller's centre, as the slider can set it.
    m_Centre->Show(m_View->ControllerCentre());
    // Show() sends nothing, so the command goes out here. It carries the value read back from the
    // slider, so that the controller gets what the slider stands at even if its own centre lies
    // between two slider positions.
    if (m_Step != 0)
        sendSteeringCommand(eCalCentre, m_Centre->SliderVoltage());
}

void CSteerlineCalJDSteeringDialog::sendSteeringCommand(int command)
{
    sendSteeringCommand(command, 0.0f);
}

void CSteerlineCalJDSteeringDialog::sendSteeringCommand(int command, float value)
{
    Publish(SteeringCommand(command, value, GetController()));
}

void CSteerlineCalJDSteeringDialog::postUIMessage(int code)
{
    Publish(UIMessageRequest(code, GetController()));
}

void CSteerlineCalJDSteeringDialog::onTimer()
{
    m_Poll.Request(eSX_RequestCalibrationELCSteeringInfo, GetController());
}

// Step 0 sends start before gyro and then waits at step 1, which only a record can end. Step 2
// sends eCalDrive; steps 3 to 6 are texts to read and send nothing, so four presses lead from 3 to
// 7.
void CSteerlineCalJDSteeringDialog::onButtonNext()
{
    switch (m_Step) {
    case 0:
        sendSteeringCommand(eCalStart);
        sendSteeringCommand(eCalGyro);
        m_Step = kStepGyro;
        break;
    case 2:
        sendSteeringCommand(eCalDrive);
        m_Step = 3;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        ++m_Step;
        break;
    default:
        // Step 1 waits for the gyro; steps 7 to 9 have no Next.
        return;
    }
    setStep(m_Step);
}

bool CSteerlineCalJDSteeringDialog::MayTurn()
{
    int code = 0;
    // Qualified because the member of the same name hides the function of the namespace.
    if (TurnCalibration::MayTurn(GetController(), kContext, &code))
        return true;
    if (code != 0)
        postUIMessage(code);
    return false;
}

void CSteerlineCalJDSteeringDialog::onButtonTurnRight()
{
    // The step is tested first, so MayTurn() cannot post a message for a press outside step 7.
    if (m_Step != kStepTurns || !MayTurn())
        return;
    sendSteeringCommand(eCalTurnRight);
    // Only this side is cleared, so the other bar still holds its value for comparison.
    progressBarTurnRightRate->setValue(0);
    m_Step = kStepRightTurn;
    setStep(m_Step);
}

void CSteerlineCalJDSteeringDialog::onButtonTurnLeft()
{
    if (m_Step != kStepTurns || !MayTurn())
        return;
    sendSteeringCommand(eCalTurnLeft);
    progressBarTurnLeftRate->setValue(0);
    m_Step = kStepLeftTurn;
    setStep(m_Step);
}

void CSteerlineCalJDSteeringDialog::onButtonOK()
{
    if (m_Step != kStepTurns)
        return;
    // Keep goes out before end, while the calibration is still open; Cancel sends end alone, which
    // is the difference between the two.
    sendSteeringCommand(eCalKeep);
    sendSteeringCommand(eCalEnd);
    accept();
}

void CSteerlineCalJDSteeringDialog::onButtonClose()
{
    sendSteeringCommand(eCalEnd);
    reject();
}

void CSteerlineCalJDSteeringDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalJDSteeringDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (static_cast<const SSteeringInfoBase*>(message.get())->m_Source != GetController() || TakeStatus(message))
        return;
    const SSX_CalibrationELCSteeringInfo* record = SteeringRecordOf(message);
    if (!record)
        return;
    const SSX_CalibrationELCSteeringInfo& r = *record;
    // Fixed before the state is looked at, so the record that ends a turn still counts as part of
    // it. Example: at step 8 a record brings eTurnEnded; m_View gets turning as true, m_Step goes
    // to 7 and setStep enables the turn buttons. The next record comes with turning false.
    const bool turning = m_Step == kStepRightTurn || m_Step == kStepLeftTurn;
    m_View->Take(r, turning, m_Step >= kStepTurns);
    switch (m_Status->Take(r.m_State)) {
    case CStatusChanges::eGyroDone:
        // Only the gyro step waits for it; elsewhere it would skip a step.
        if (m_Step == kStepGyro)
            m_Step = kStepGyro + 1;
        break;
    // Outside a turn this is ignored, or it would throw the operator from an earlier step to step
    // 7.
    case CStatusChanges::eTurnEnded:
        if (turning)
            m_Step = kStepTurns;
        break;
    default:
        break;
    }
    // Runs for every record that gets this far, also when the step is unchanged. A widget state
    // set elsewhere therefore lasts only until the next record unless kStepWidgets agrees.
    setStep(m_Step);
}
