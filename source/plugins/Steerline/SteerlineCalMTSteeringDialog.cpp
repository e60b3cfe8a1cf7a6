/*
 * Leads the driver through 17 numbered steps: the gyro, then centre and deadband with test turns,
 * then track spacing with test turns. m_Step holds the state; buttons and controller records
 * change it, and updateScreen sets the form from tables indexed by it. A timer requests records,
 * which arrive through customEvent in OnSXEvent, where m_View takes them for display and m_Status
 * reports a finished gyro calibration or turn. Steps 9 and 14 are the resting points from which
 * turns start and where OK is accepted. Apart from the end command of Cancel, calibration commands
 * wait until Next at step 0 has sent eCalStart.
 */
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace TurnCalibration;

namespace {

// Has to equal the literal context in the QT_TRANSLATE_NOOP entries below. With a different
// context the lookup finds nothing and Qt returns the English source text.
const char kContext[] = "CSteerlineCalMTSteeringDialog";

// The size of the three tables indexed by step. A new step needs an entry in each at the same
// place, and the constants below and the bare case numbers in onButtonNext have to move with it; a
// table of pointers left one entry short still compiles and ends in a null text.
constexpr int kSteps = 17;
constexpr int kPollMs = 500;
constexpr int kStepGyro = 1;
// Steps 9 to 11 and 14 to 16 are two groups of the same shape: waiting for a choice, right turn,
// left turn. A turn goes from the first to one of the others and comes back when it ends.
constexpr int kStepTurns = 9;
constexpr int kStepRightTurn = 10;
constexpr int kStepLeftTurn = 11;
constexpr int kStepSpacing = 12;
constexpr int kStepSpacingTurns = 14;
constexpr int kStepSpacingRightTurn = 15;
constexpr int kStepSpacingLeftTurn = 16;
// One slider position is 0.005, so the slider covers 0 to 0.2 and the 0.06 named in the
// instructions is position 12.
constexpr int kDeadbandHighest = 40; // 200 x the deadband

// These three texts are named because each serves two steps, once in the deadband group and once
// in the track spacing group.
const char kTurnsText[] =
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Press the Turn Right or Turn Left button to begin the calibration");
const char kRightText[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Right turn in progress - please wait");
const char kLeftText[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Left turn in progress - please wait");
// Indexed by step, so the order is the order of the procedure. %LOW% and %HIGH% are filled in by
// updateScreen after translation.
const char* const kInstructions[kSteps] = {
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Place vehicle in park and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Gyro calibration in progress - please wait"),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Drive to a straight road or flat open field and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "Make sure that the vehicle speed is in the range of %LOW% - %HIGH% when performing this "
                      "calibration. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "Caution - The vehicle will automatically steer during this calibration procedure. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "This calibration is performed by pressing the Turn Left or Turn Right buttons, causing the "
                      "vehicle to turn for a short period of time. When the turn completes, the measured yaw rate "
                      "will appear in the horizontal bars. Press Next."),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "The objective of this calibration is to determine the setting where the vehicle left and right "
                      "turn rates are as closely balanced as possible. Move the slider control to the left or right "
                      "to adjust the balance of the left and right turn rates. "),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "Start by setting the deadband value to 0.06. Use the center bias adjustment to balance the "
                      "left and right turn rates."),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "Reduce the deadband value until the turn rates are barely filled. Once that value has been "
                      "determined, lower the deadband value by one increment to obtain the final value."),
    kTurnsText,
    kRightText,
    kLeftText,
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "The objective of the next step is to find the track spacing value which causes the turn rate "
                      "bars to be filled half way."),
    QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog",
                      "Increase the track spacing value to increase the turn rate (fill the bars). Decrease the track "
                      "spacing value to decrease the turn rate (empty the bars)."),
    kTurnsText,
    kRightText,
    kLeftText,
};
const char kNext[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Next >>");
const char kWait[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Wait");
const char kToSpacing[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "Track Spacing >>");
const char kBack[] = QT_TRANSLATE_NOOP("CSteerlineCalMTSteeringDialog", "<< Back");
// The Next button changes its meaning with the step: at 9 it leads on to the track spacing, at 14
// back to step 9, and at the waiting steps 1, 10, 11, 15 and 16 it reads "Wait" while kStepWidgets
// disables it.
const char* const kNextCaptions[kSteps] = {kNext, kWait,      kNext, kNext, kNext, kNext, kNext, kNext, kNext,
                                           kToSpacing, kWait, kWait, kNext, kNext, kBack, kWait, kWait};

// Every widget at every step, so no way into a step leaves another's behind.
// The warning of the turn steps follows the speed check of each record.
struct SStepWidgets
{
    // The first three say what is visible, the others what is enabled. centreBoxes covers both the
    // centre box and the deadband box, so from step 12 on, where it is false, the deadband and
    // centre flags act on hidden controls.
    bool steer, centreBoxes, spacing, set, nextEnabled, turns, deadband, centre, ok;
};
constexpr bool F = false, T = true;
// ok and turns are true at steps 9 and 14 alone, matching the checks in onButtonOK and Turn; set
// is true at 14 alone, matching onButtonSetTrackWidth. A change here has to be made there too.
const SStepWidgets kStepWidgets[kSteps] = {
    {F, F, F, F, T, F, F, F, F}, {F, F, F, F, F, F, F, F, F}, {F, F, F, F, T, F, F, F, F},
    {F, F, F, F, T, F, F, F, F}, {F, F, F, F, T, F, F, F, F}, {T, T, F, F, T, F, F, F, F},
    {T, T, F, F, T, F, F, F, F}, {T, T, F, F, T, F, T, F, F}, {T, T, F, F, T, F, T, F, F},
    {T, T, F, F, T, T, T, T, T}, {T, T, F, F, F, F, T, T, F}, {T, T, F, F, F, F, T, T, F},
    {T, F, T, F, T, F, T, T, F}, {T, F, T, F, T, F, T, T, F}, {T, F, T, T, T, T, T, T, T},
    {T, F, T, F, F, F, T, T, F}, {T, F, T, F, F, F, T, T, F},
};

bool Turning(int step)
{
    return step == kStepRightTurn || step == kStepLeftTurn || step == kStepSpacingRightTurn ||
           step == kStepSpacingLeftTurn;
}

// True for 9 to 11 and 14 to 16, the steps where a turn can be started or is running. The steps 12
// and 13 between them only explain, so they are left out.
bool ChecksSpeed(int step)
{
    return (step >= kStepTurns && step <= kStepLeftTurn) || step >= kStepSpacingTurns;
}

QString Translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Both kinds of message go to the same handler, which reads m_Source through SSteeringInfoBase
// before it knows the kind. A type added here therefore has to derive from that base.
const TMessageMapEntry<CSteerlineCalMTSteeringDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalMTSteeringDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalMTSteeringDialog::OnSXEvent},
};

} // namespace

CSteerlineCalMTSteeringDialog::CSteerlineCalMTSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    TakeButtons(this, kContext, Translated("Steerline Steering Calibration"), &pushButtonOK, &pushButtonCancel);

    textLabelInstructions = MakeWidget<QLabel>(this, "textLabelInstructions", 30, 40, 580, 50);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    groupBoxSteerControl = MakeWidget<QGroupBox>(this, "groupBoxSteerControl", 30, 100, 580, 130);
    m_Rows = MakeTurnRows(groupBoxSteerControl, 30, 30, 70);
    // These members point at the same widgets as m_Rows, which is kept as a whole for
    // NameTurnRows.
    textLabelTurnRightRate = m_Rows.rightText;
    textLabelTurnLeftRate = m_Rows.leftText;
    progressBarTurnRightRate = m_Rows.right;
    progressBarTurnLeftRate = m_Rows.left;
    pushButtonTurnRight = m_Rows.turnRight;
    pushButtonTurnLeft = m_Rows.turnLeft;
    groupBoxCenterVoltage = MakeWidget<QGroupBox>(this, "groupBoxCenterVoltage", 30, 230, 580, 80);
    QGroupBox* centre = groupBoxCenterVoltage;
    textLabel7 = MakeWidget<QLabel>(centre, "textLabel7", 10, 10, 80, 20);
    textLabel8 = MakeWidget<QLabel>(centre, "textLabel8", 100, 10, 50, 20);
    textLabel9 = MakeWidget<QLabel>(centre, "textLabel9", 400, 10, 40, 20);
    textLabelCenterVoltage = MakeWidget<QLabel>(centre, "textLabelCenterVoltage", 10, 40, 74, 21);
    textLabelCenterVoltage->setAlignment(Qt::AlignCenter);
    sliderCenterVoltage = MakeWidget<QSlider>(centre, "sliderCenterVoltage", 100, 30, 340, 40);
    sliderCenterVoltage->setOrientation(Qt::Horizontal);
    pushButtonResetCenterVoltage = MakeWidget<QPushButton>(centre, "pushButtonResetCenterVoltage", 450, 20, 128, 48);
    groupBoxDeadband = MakeWidget<QGroupBox>(this, "groupBoxDeadband", 30, 310, 580, 50);
    textLabel2 = MakeWidget<QLabel>(groupBoxDeadband, "textLabel2", 10, 10, 60, 20);
    sliderDeadband = MakeWidget<QSlider>(groupBoxDeadband, "sliderDeadband", 100, 10, 340, 30);
    sliderDeadband->setOrientation(Qt::Horizontal);
    textLabelDeadbandValue = MakeWidget<QLabel>(groupBoxDeadband, "textLabelDeadbandValue", 450, 10, 80, 30);
    textLabelTrackSpacing = MakeWidget<QLabel>(this, "textLabelTrackSpacing", 130, 260, 105, 40);
    lineEditTrackWidth = MakeWidget<QLineEdit>(this, "lineEditTrackWidth", 250, 265, 220, 36);
    pushButtonSetTrackWidth = MakeWidget<QPushButton>(this, "pushButtonSetTrackWidth", 480, 260, 128, 48);
    textLabelWarning = MakeWarning(this, 30, 360, 580, 40);
    pushButtonNext = MakeWidget<QPushButton>(this, "pushButtonNext", 240, 420, 128, 48);

    // Comes after all the widgets it names have been made and before init, which passes the window
    // title set here to SetTitle.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalMTSteeringDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalMTSteeringDialog::onButtonClose);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalMTSteeringDialog::onButtonNext);
    connect(pushButtonTurnRight, &QPushButton::clicked, this, &CSteerlineCalMTSteeringDialog::onButtonTurnRight);
    connect(pushButtonTurnLeft, &QPushButton::clicked, this, &CSteerlineCalMTSteeringDialog::onButtonTurnLeft);
    connect(pushButtonResetCenterVoltage, &QPushButton::clicked, this,
            &CSteerlineCalMTSteeringDialog::onButtonResetCenterVoltage);
    connect(pushButtonSetTrackWidth, &QPushButton::clicked, this,
            &CSteerlineCalMTSteeringDialog::onButtonSetTrackWidth);
    init();
}

CSteerlineCalMTSteeringDialog::~CSteerlineCalMTSteeringDialog()
{
    destroy();
}

void CSteerlineCalMTSteeringDialog::languageChange()
{
    setWindowTitle(Translated("Steerline Steering Calibration"));
    NameTurnRows(m_Rows, kContext);
    textLabel7->setText(Translated("Center setting"));
    textLabel8->setText(Translated("Left"));
    textLabel9->setText(Translated("Right"));
    textLabel2->setText(Translated("Dead band"));
    textLabelTrackSpacing->setText(Translated("Track Spacing"));
    pushButtonSetTrackWidth->setText(Translated("Set"));
    pushButtonResetCenterVoltage->setText(Translated("Reset"));
    pushButtonCancel->setText(Translated("Cancel"));
    pushButtonOK->setText(Translated("OK"));
}

void CSteerlineCalMTSteeringDialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* w : std::initializer_list<QWidget*>{
             textLabelInstructions, textLabel8, textLabel9, textLabelCenterVoltage, textLabelDeadbandValue,
             textLabelTrackSpacing, pushButtonResetCenterVoltage, pushButtonSetTrackWidth, pushButtonCancel,
             pushButtonNext, pushButtonOK})
        w->setFont(kFontHelvetica16);
    for (QLabel* l : {textLabel7, textLabel2})
        l->setFont(kFontHelvetica10);
    for (QPushButton* b :
         {pushButtonNext, pushButtonResetCenterVoltage, pushButtonSetTrackWidth, pushButtonOK, pushButtonCancel})
        b->setFixedSize(128, 48);
    pushButtonOK->move(500, 420);
    pushButtonCancel->move(10, 420);

    m_TrackSpacingEdit = new CLineEditX(this, "Reduce or Increase This Value");
    m_TrackSpacingEdit->setObjectName(QStringLiteral("m_TrackSpacingEdit"));
    m_TrackSpacingEdit->Attach(lineEditTrackWidth, eDistance, 0, 2);
    m_TrackSpacingEdit->setGeometry(lineEditTrackWidth->geometry());
    m_TrackSpacingEdit->SetDouble(0.0, 2);

    m_Bars = std::make_unique<CTurnRateBars>(progressBarTurnRightRate, progressBarTurnLeftRate,
                                             textLabelTurnRightRate, textLabelTurnLeftRate);
    {
        // The ends are set with signals blocked and before m_Centre takes the slider, so that a
        // position shifted by the new range does not count as a centre chosen by the driver.
        const QSignalBlocker block(sliderCenterVoltage);
        sliderCenterVoltage->setMaximum(kCentreRightEnd);
        sliderCenterVoltage->setMinimum(kCentreLeftEnd);
        sliderCenterVoltage->setSingleStep(1);
        sliderCenterVoltage->setPageStep(1);
    }
    {
        const QSignalBlocker block(sliderDeadband);
        sliderDeadband->setRange(0, kDeadbandHighest);
        sliderDeadband->setSingleStep(1);
        sliderDeadband->setPageStep(1);
    }
    m_Centre = std::make_unique<CCentreVoltage>(sliderCenterVoltage, textLabelCenterVoltage,
                                                [this](float volts) { onSliderCenterVoltageValueChange(volts); });
    // m_View receives plain pointers to the bars and the centre, so both have to be created before
    // it.
    m_View = std::make_unique<CSteeringRecordView>(SSteeringView{m_Bars.get(), m_Centre.get(), textLabelWarning,
                                                                 kContext});
    m_Status = std::make_unique<CStatusChanges>();
    // The label follows valueChanged directly, while the command to the controller takes the
    // separate way through CSliderWriteLimiter. Position 12 shows as 0.060.
    connect(sliderDeadband, &QSlider::valueChanged, this, [this](int position) {
        textLabelDeadbandValue->setText(QString::asprintf("%.3f", position / 200.0));
    });
    new CSliderWriteLimiter(sliderDeadband, [this](int position) { onSliderDeadbandValueChanged(position); });

    m_Step = 0;
    // The first step is on screen and the helpers exist before polling starts, so a record that
    // arrives finds everything OnSXEvent uses.
    updateScreen(0);
    m_Poll.Start(this, kPollMs, [this] { onTimer(); });
}

void CSteerlineCalMTSteeringDialog::destroy()
{
    // The poll callback captures this, so it must not run once the form is being destroyed.
    m_Poll.Stop();
}

float CSteerlineCalMTSteeringDialog::CenterVoltage() const
{
    return m_Centre->Voltage();
}

// Stores and shows the value without sending it; a command goes out when the driver moves the
// slider.
void CSteerlineCalMTSteeringDialog::setDeadband(float value)
{
    m_Deadband = value;
    setSliderDeadbandPosition(value);
}

// Like setDeadband this sends nothing. The controller gets a spacing when the Set button is
// pressed.
void CSteerlineCalMTSteeringDialog::setTrackSpacing(float metres)
{
    m_TrackSpacing = metres;
    m_TrackSpacingEdit->SetDouble(metres, 2);
}

void CSteerlineCalMTSteeringDialog::updateScreen(int step)
{
    // Guards the three table lookups below. The form stays as it was when the step is out of
    // range.
    if (step < 0 || step >= kSteps) {
        CProgramLog::Log(eLogWarning, "CSteerlineCalMTSteeringDialog: no step %d", step);
        return;
    }
    // Both replacements run at every step, though only the text of step 3 contains the marks; the
    // other texts have nothing to replace.
    textLabelInstructions->setText(
        WithSpeed(WithSpeed(Translated(kInstructions[step]), "%LOW%", 1.0, 1), "%HIGH%", 2.0, 1));
    pushButtonNext->setText(Translated(kNextCaptions[step]));
    const SStepWidgets& w = kStepWidgets[step];
    pushButtonOK->setEnabled(w.ok);
    // This method only hides the warning. Showing it is left to m_View, which holds the label and
    // is told by OnSXEvent whether the step checks the speed.
    if (!ChecksSpeed(step))
        textLabelWarning->hide();
    groupBoxSteerControl->setVisible(w.steer);
    groupBoxCenterVoltage->setVisible(w.centreBoxes);
    groupBoxDeadband->setVisible(w.centreBoxes);
    textLabelTrackSpacing->setVisible(w.spacing);
    m_TrackSpacingEdit->setVisible(w.spacing);
    pushButtonSetTrackWidth->setVisible(w.spacing);
    pushButtonSetTrackWidth->setEnabled(w.set);
    pushButtonNext->show();
    pushButtonNext->setEnabled(w.nextEnabled);
    pushButtonTurnRight->setEnabled(w.turns);
    pushButtonTurnLeft->setEnabled(w.turns);
    sliderDeadband->setEnabled(w.deadband);
    sliderCenterVoltage->setEnabled(w.centre);
    pushButtonResetCenterVoltage->setEnabled(w.centre);
}

void CSteerlineCalMTSteeringDialog::setSliderCenterVoltagePosition(float volts)
{
    m_Centre->Show(volts);
}

void CSteerlineCalMTSteeringDialog::onSliderCenterVoltageValueChange(float volts)
{
    // At step 0 eCalStart has not been sent yet, so a change of the centre is not passed on.
    if (m_Step == 0)
        return;
    sendCalCommand(eCalCentre, volts);
}

void CSteerlineCalMTSteeringDialog::onButtonResetCenterVoltage()
{
    m_Centre->Show(m_View->ControllerCentre());
    // Sends the voltage read from the slider after Show has run, not the figure from
    // ControllerCentre, so that the controller is told the setting the slider stands for.
    if (m_Step != 0)
        sendCalCommand(eCalCentre, m_Centre->SliderVoltage());
}

void CSteerlineCalMTSteeringDialog::setSliderDeadbandPosition(float value)
{
    // The product is a float before its fraction is cut: 0.06f lies slightly below 0.06, yet times
    // 200 it rounds to exactly 12.0 and lands on position 12 instead of 11.
    SetSilently(sliderDeadband, TruncatedWithin(static_cast<float>(value * 200.0f), 0, kDeadbandHighest));
    // Shows the value itself, not the slider position: 0.0625 stands at position 12 but is not
    // shown as 0.060, and a value above 0.2 keeps its own figure while the slider stays at its
    // end.
    textLabelDeadbandValue->setText(QString::asprintf("%.3f", static_cast<double>(value)));
}

void CSteerlineCalMTSteeringDialog::onSliderDeadbandValueChanged(int position)
{
    // Nothing is stored or sent before the calibration has been started by Next at step 0.
    if (m_Step == 0)
        return;
    m_Deadband = static_cast<float>(position / 200.0);
    SSX_CalibrationMTSteeringChangeDeadbandCommand c;
    // The same deadband goes into both fields: position 12 sends 0.06 twice.
    c.m_fFirst = c.m_fSecond = m_Deadband;
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationMTSteeringChangeDeadbandCommand>>(
        eSX_CalibrationMTSteeringChangeDeadbandCommand, c, GetController()));
    textLabelDeadbandValue->setText(QString::asprintf("%.3f", static_cast<double>(m_Deadband)));
    // Follows the message with the new deadband, so the value is published before the command that
    // goes with it. Next sends this same command at steps 2 and 14.
    sendCalCommand(eCalCentreAndDeadband);
}

void CSteerlineCalMTSteeringDialog::onButtonSetTrackWidth()
{
    // The field can be edited at steps where Set is disabled, so the typed spacing is taken over
    // and sent at step 14 alone. Until then m_TrackSpacing keeps the last value set.
    if (m_Step != kStepSpacingTurns)
        return;
    m_TrackSpacing = static_cast<float>(m_TrackSpacingEdit->GetDouble());
    SSX_CalibrationMTSteeringChangeTrackSpacingCommand c;
    c.m_fValue = m_TrackSpacing;
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationMTSteeringChangeTrackSpacingCommand>>(
        eSX_CalibrationMTSteeringChangeTrackSpacingCommand, c, GetController()));
}

void CSteerlineCalMTSteeringDialog::sendCalCommand(int command)
{
    sendCalCommand(command, 0.0f);
}

void CSteerlineCalMTSteeringDialog::sendCalCommand(int command, float value)
{
    Publish(SteeringCommand(command, value, GetController()));
}

void CSteerlineCalMTSteeringDialog::postUIMessage(int code)
{
    Publish(UIMessageRequest(code, GetController()));
}

// Asks for one record per tick, every 500 ms. The answer is not awaited here; it comes in later as
// an event.
void CSteerlineCalMTSteeringDialog::onTimer()
{
    m_Poll.Request(eSX_RequestCalibrationELCSteeringInfo, GetController());
}

// Moves on by the driver's choice. Where a step needs a command it is published before m_Step
// changes, and updateScreen then shows the new step.
void CSteerlineCalMTSteeringDialog::onButtonNext()
{
    switch (m_Step) {
    case 0:
        // The start comes first, then the gyro command. Step 1 is left through OnSXEvent, when the
        // status reports the gyro done.
        sendCalCommand(eCalStart);
        sendCalCommand(eCalGyro);
        m_Step = kStepGyro;
        break;
    case 2:
        sendCalCommand(eCalCentreAndDeadband);
        m_Step = 3;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
        ++m_Step;
        break;
    case kStepTurns:
        // From the deadband turns to the track spacing part, whose two explaining steps 12 and 13
        // lead to the turns at 14.
        sendCalCommand(eCalTrackSpacing);
        m_Step = kStepSpacing;
        break;
    case kStepSpacingTurns:
        // The way back: it repeats the command of step 2 and returns straight to the turns at 9,
        // without the explanations of steps 3 to 8. The driver can go to and fro between 9 and 14
        // as often as needed.
        sendCalCommand(eCalCentreAndDeadband);
        m_Step = kStepTurns;
        break;
    default:
        // Step 1 waits for the gyro; the turn steps wait for the turn.
        return;
    }
    updateScreen(m_Step);
}

bool CSteerlineCalMTSteeringDialog::MayTurn()
{
    int code = 0;
    // The namespace has to be written out: inside the class the plain name finds this member
    // function, not the helper.
    if (TurnCalibration::MayTurn(GetController(), kContext, &code))
        return true;
    // A refusal with a code is published as a message for the driver; one with code 0 just leaves
    // the turn unstarted.
    if (code != 0)
        postUIMessage(code);
    return false;
}

// Shared by both turn buttons. The caller gives the command, the bar to empty and the waiting step
// for each group: a right turn goes from 9 to 10 or from 14 to 15, a left turn from 9 to 11 or
// from 14 to 16.
void CSteerlineCalMTSteeringDialog::Turn(int command, QProgressBar* bar, int fromTurns, int fromSpacing)
{
    // The step is tested first, so MayTurn, which may publish a message, is not called at a step
    // where no turn can start.
    if ((m_Step != kStepTurns && m_Step != kStepSpacingTurns) || !MayTurn())
        return;
    sendCalCommand(command);
    // Clears the last result of this direction only, so the other bar still shows its rate for
    // comparison.
    bar->setValue(0);
    // Entering a waiting step disables both turn buttons and Next until the end of the turn is
    // reported, so a second turn cannot be started over a running one.
    m_Step = m_Step == kStepTurns ? fromTurns : fromSpacing;
    updateScreen(m_Step);
}

void CSteerlineCalMTSteeringDialog::onButtonTurnRight()
{
    Turn(eCalTurnRight, progressBarTurnRightRate, kStepRightTurn, kStepSpacingRightTurn);
}

void CSteerlineCalMTSteeringDialog::onButtonTurnLeft()
{
    Turn(eCalTurnLeft, progressBarTurnLeftRate, kStepLeftTurn, kStepSpacingLeftTurn);
}

void CSteerlineCalMTSteeringDialog::onButtonOK()
{
    if (m_Step != kStepTurns && m_Step != kStepSpacingTurns)
        return;
    // Keep goes out before the end command, while the calibration is still open. Cancel sends the
    // end command alone.
    sendCalCommand(eCalKeep);
    sendCalCommand(eCalEnd);
    accept();
}

void CSteerlineCalMTSteeringDialog::onButtonClose()
{
    sendCalCommand(eCalEnd);
    reject();
}

// Qt delivers posted events in the thread the form lives in, so OnSXEvent can change widgets
// directly.
void CSteerlineCalMTSteeringDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalMTSteeringDialog::OnSXEvent(SThreadedMessagePtr pEvent)
{
    // Only the form's own controller: the other one's centre would be
    // echoed to this one.
    if (static_cast<const SSteeringInfoBase*>(pEvent.get())->m_Source != GetController() || TakeStatus(pEvent))
        return;
    const SSX_CalibrationELCSteeringInfo* record = SteeringRecordOf(pEvent);
    if (!record)
        return;
    const SSX_CalibrationELCSteeringInfo& r = *record;
    // Given the step as it was before this record changes it, so the record that reports the end
    // of a turn is still taken as part of that turn.
    m_View->Take(r, Turning(m_Step), ChecksSpeed(m_Step));
    // Take is called for each steering record, whatever the step, and the step is tested
    // afterwards: a change reported at a step that does not wait for it leaves m_Step alone.
    switch (m_Status->Take(r.m_State)) {
    case CStatusChanges::eGyroDone:
        // Only the gyro step waits for it; elsewhere it would skip a step
        // (or run past the last one).
        if (m_Step == kStepGyro)
            m_Step = kStepGyro + 1;
        break;
    case CStatusChanges::eTurnEnded:
        // Goes back to the turns of the same group: 10 or 11 to 9, and 15 or 16 to 14.
        if (m_Step == kStepRightTurn || m_Step == kStepLeftTurn)
            m_Step = kStepTurns;
        else if (m_Step == kStepSpacingRightTurn || m_Step == kStepSpacingLeftTurn)
            m_Step = kStepSpacingTurns;
        break;
    default:
        break;
    }
    // Runs for each steering record, also when the step stayed the same, so a widget state set
    // elsewhere in the form lasts at most until the next record; lasting changes belong in
    // kStepWidgets.
    updateScreen(m_Step);
}
