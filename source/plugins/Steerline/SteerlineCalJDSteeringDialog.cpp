#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"

#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/CalibrationFormSupport.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"
#include "plugins/Steerline/SteerlineMessages.h"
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

constexpr int kSteps = 10;
constexpr int kPollMs = 500;
constexpr int kStepGyro = 1;
constexpr int kStepTurns = 7;
constexpr int kStepRightTurn = 8;
constexpr int kStepLeftTurn = 9;

enum ESteeringCommand {
    eSteeringStart = 0,
    eSteeringEnd = 1,
    eSteeringCentre = 2,
    eSteeringKeep = 3,
    eSteeringTurnRight = 4,
    eSteeringTurnLeft = 5,
    eSteeringGyro = 7,
    eSteeringDrive = 8,
};

const char* const kInstructions[kSteps] = {
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Place vehicle in park and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Gyro calibration in progress - please wait"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog", "Drive to a straight road or flat open field and press Next"),
    QT_TRANSLATE_NOOP("CSteerlineCalJDSteeringDialog",
                      "Make sure that the vehicle speed is in the range of 2.5 - 3.5 mph when performing this "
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
    bool controls, next, nextEnabled, turns, centre, ok;
};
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
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, kContext, Translated("Steerline Steering Calibration"));
    pushButtonOK = buttons.ok;
    pushButtonCancel = buttons.cancel;
    disconnect(pushButtonOK, nullptr, this, nullptr);
    disconnect(pushButtonCancel, nullptr, this, nullptr);

    textLabelInstructions = MakeWidget<QLabel>(this, "textLabelInstructions", 30, 50, 580, 70);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    groupBoxSteerControl = MakeWidget<QGroupBox>(this, "groupBoxSteerControl", 30, 130, 580, 220);
    QGroupBox* box = groupBoxSteerControl;
    textLabel6_2 = MakeWidget<QLabel>(box, "textLabel6_2", 10, 10, 80, 20);
    progressBarTurnRightRate = MakeWidget<QProgressBar>(box, "progressBarTurnRightRate", 100, 10, 340, 50);
    textLabelTurnRightRate = MakeWidget<QLabel>(box, "textLabelTurnRightRate", 10, 40, 74, 21);
    pushButtonTurnRight = MakeWidget<QPushButton>(box, "pushButtonTurnRight", 450, 10, 128, 48);
    textLabel6 = MakeWidget<QLabel>(box, "textLabel6", 10, 80, 80, 20);
    progressBarTurnLeftRate = MakeWidget<QProgressBar>(box, "progressBarTurnLeftRate", 100, 80, 340, 50);
    textLabelTurnLeftRate = MakeWidget<QLabel>(box, "textLabelTurnLeftRate", 10, 100, 74, 30);
    textLabelTurnLeftRate->setAlignment(Qt::AlignCenter);
    pushButtonTurnLeft = MakeWidget<QPushButton>(box, "pushButtonTurnLeft", 450, 80, 128, 48);
    textLabel8 = MakeWidget<QLabel>(box, "textLabel8", 100, 140, 50, 20);
    textLabel9 = MakeWidget<QLabel>(box, "textLabel9", 400, 140, 40, 20);
    textLabel7 = MakeWidget<QLabel>(box, "textLabel7", 10, 150, 80, 20);
    textLabelCenterVoltage = MakeWidget<QLabel>(box, "textLabelCenterVoltage", 10, 170, 74, 21);
    textLabelCenterVoltage->setAlignment(Qt::AlignCenter);
    sliderCenterVoltage = MakeWidget<QSlider>(box, "sliderCenterVoltage", 100, 160, 340, 50);
    sliderCenterVoltage->setOrientation(Qt::Horizontal);
    pushButtonResetCenterVoltage = MakeWidget<QPushButton>(box, "pushButtonResetCenterVoltage", 450, 150, 128, 48);
    textLabelWarning = MakeWidget<QLabel>(this, "textLabelWarning", 30, 350, 580, 50);
    textLabelWarning->setAlignment(Qt::AlignCenter);
    textLabelWarning->setFrameShape(QFrame::Panel);
    textLabelWarning->setAutoFillBackground(true);
    QPalette red = textLabelWarning->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    textLabelWarning->setPalette(red);
    pushButtonNext = MakeWidget<QPushButton>(this, "pushButtonNext", 240, 420, 128, 48);
    for (QProgressBar* bar : {progressBarTurnRightRate, progressBarTurnLeftRate}) {
        bar->setTextVisible(false);
        bar->setValue(0);
    }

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

void CSteerlineCalJDSteeringDialog::languageChange()
{
    setWindowTitle(Translated("Steerline Steering Calibration"));
    textLabel6_2->setText(Translated("Right Turn Rate"));
    textLabel6->setText(Translated("Left Turn Rate"));
    textLabel7->setText(Translated("Center setting"));
    textLabel8->setText(Translated("Left"));
    textLabel9->setText(Translated("Right"));
    pushButtonTurnRight->setText(Translated("Turn Right"));
    pushButtonTurnLeft->setText(Translated("Turn Left"));
    pushButtonResetCenterVoltage->setText(Translated("Reset"));
    pushButtonCancel->setText(Translated("Cancel"));
    pushButtonOK->setText(Translated("OK"));
}

void CSteerlineCalJDSteeringDialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* w : std::initializer_list<QWidget*>{
             textLabelInstructions, textLabelTurnRightRate, textLabelTurnLeftRate, textLabel8, textLabel9,
             textLabelCenterVoltage, textLabelWarning, pushButtonTurnRight, pushButtonTurnLeft,
             pushButtonResetCenterVoltage, pushButtonCancel, pushButtonNext, pushButtonOK})
        w->setFont(kFontHelvetica16);
    for (QLabel* l : {textLabel6_2, textLabel6, textLabel7})
        l->setFont(kFontHelvetica10);
    for (QPushButton* b :
         {pushButtonNext, pushButtonResetCenterVoltage, pushButtonTurnRight, pushButtonTurnLeft, pushButtonOK,
          pushButtonCancel})
        b->setFixedSize(128, 48);
    pushButtonOK->move(500, 420);
    pushButtonCancel->move(10, 420);

    m_Bars = std::make_unique<CTurnRateBars>(progressBarTurnRightRate, progressBarTurnLeftRate,
                                             textLabelTurnRightRate, textLabelTurnLeftRate);
    {
        const QSignalBlocker block(sliderCenterVoltage);
        sliderCenterVoltage->setMaximum(kCentreRightEnd);
        sliderCenterVoltage->setMinimum(kCentreLeftEnd);
        sliderCenterVoltage->setSingleStep(1);
        sliderCenterVoltage->setPageStep(1);
    }
    m_Centre = std::make_unique<CCentreVoltage>(sliderCenterVoltage, textLabelCenterVoltage,
                                                [this](float volts) { onSliderValueChange(volts); });
    m_View = std::make_unique<CSteeringRecordView>(SSteeringView{m_Bars.get(), m_Centre.get(), textLabelWarning,
                                                                 kContext});
    m_Status = std::make_unique<CStatusChanges>();

    m_Step = 0;
    setStep(0);

    m_Timer = new QTimer(this);
    connect(m_Timer, &QTimer::timeout, this, &CSteerlineCalJDSteeringDialog::onTimer);
    m_Timer->start(kPollMs);
    Subscribe(kSteeringInfoMessage);
    Subscribe(kSteeringNoticeMessage);
}

void CSteerlineCalJDSteeringDialog::destroy()
{
    if (m_Timer)
        m_Timer->stop();
    Unsubscribe(kSteeringInfoMessage);
    Unsubscribe(kSteeringNoticeMessage);
    delete m_Timer;
    m_Timer = nullptr;
}

float CSteerlineCalJDSteeringDialog::CenterVoltage() const
{
    return m_Centre->Voltage();
}

void CSteerlineCalJDSteeringDialog::setStep(int step)
{
    if (step < 0 || step >= kSteps) {
        CProgramLog::Log(eLogWarning, "CSteerlineCalJDSteeringDialog: no step %d", step);
        return;
    }
    textLabelInstructions->setText(Translated(kInstructions[step]));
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

void CSteerlineCalJDSteeringDialog::onSliderValueChange(float volts)
{
    if (m_Step == 0)
        return;
    sendSteeringCommand(eSteeringCentre, volts);
}

void CSteerlineCalJDSteeringDialog::onButtonResetCenterVoltage()
{
    // Back to the controller's centre, as the slider can set it.
    m_Centre->Show(m_View->ControllerCentre());
    if (m_Step != 0)
        sendSteeringCommand(eSteeringCentre, m_Centre->SliderVoltage());
}

void CSteerlineCalJDSteeringDialog::sendSteeringCommand(int command)
{
    sendSteeringCommand(command, 0.0f);
}

void CSteerlineCalJDSteeringDialog::sendSteeringCommand(int command, float value)
{
    SSX_CalibrationValueCommand c;
    c.m_nCommand = command;
    c.m_nValue = FloatBits(value);
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationValueCommand>>(eSX_CalibrationELCSteeringCommand, c,
                                                                             GetController()));
}

void CSteerlineCalJDSteeringDialog::postUIMessage(int code)
{
    SSX_PostUIMessageRequest r;
    r.m_nMessage = code;
    Publish(
        std::make_shared<SSX_CommandMessage<SSX_PostUIMessageRequest>>(eSX_PostUIMessageRequest, r, GetController()));
}

void CSteerlineCalJDSteeringDialog::onTimer()
{
    Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_RequestCalibrationELCSteeringInfo,
                                                GetController()));
}

void CSteerlineCalJDSteeringDialog::onButtonNext()
{
    switch (m_Step) {
    case 0:
        sendSteeringCommand(eSteeringStart);
        sendSteeringCommand(eSteeringGyro);
        m_Step = kStepGyro;
        break;
    case 2:
        sendSteeringCommand(eSteeringDrive);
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
    if (CNoAutoTracker::MayMove(GetController(), &code))
        return true;
    if (code != 0)
        postUIMessage(code);
    else
        CProgramLog::Log(eLogWarning, "CSteerlineCalJDSteeringDialog: no status of controller %d yet, turn not started",
                         GetController());
    return false;
}

void CSteerlineCalJDSteeringDialog::onButtonTurnRight()
{
    if (m_Step != kStepTurns || !MayTurn())
        return;
    sendSteeringCommand(eSteeringTurnRight);
    progressBarTurnRightRate->setValue(0);
    m_Step = kStepRightTurn;
    setStep(m_Step);
}

void CSteerlineCalJDSteeringDialog::onButtonTurnLeft()
{
    if (m_Step != kStepTurns || !MayTurn())
        return;
    sendSteeringCommand(eSteeringTurnLeft);
    progressBarTurnLeftRate->setValue(0);
    m_Step = kStepLeftTurn;
    setStep(m_Step);
}

void CSteerlineCalJDSteeringDialog::onButtonOK()
{
    if (m_Step != kStepTurns)
        return;
    sendSteeringCommand(eSteeringKeep);
    sendSteeringCommand(eSteeringEnd);
    accept();
}

void CSteerlineCalJDSteeringDialog::onButtonClose()
{
    sendSteeringCommand(eSteeringEnd);
    reject();
}

void CSteerlineCalJDSteeringDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalJDSteeringDialog::OnSXEvent(SThreadedMessagePtr message)
{
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (info->m_Source != GetController())
        return;
    const int id = message->m_SubType;
    if (id == eSX_StatusInfo || id == eSX_StatusInfoChanged) {
        const auto* status = static_cast<const SSX_StatusInfoMessage*>(info);
        if (info->m_Type == kSteeringNoticeMessage && status->m_pRecord)
            CNoAutoTracker::OnStatus(status->m_Source, static_cast<std::uint16_t>(status->m_pRecord->m_NoAutoReason));
        return;
    }
    if (id != eSX_CalibrationELCSteeringInfo || info->m_Type != kSteeringInfoMessage)
        return;
    const auto* steering = static_cast<const SSX_CalibrationELCSteeringInfoMessage*>(info);
    if (!steering->m_pRecord)
        return;
    const SSX_CalibrationELCSteeringInfo& r = *steering->m_pRecord;
    const bool turning = m_Step == kStepRightTurn || m_Step == kStepLeftTurn;
    m_View->Take(r, turning, m_Step >= kStepTurns);
    switch (m_Status->Take(r.m_State)) {
    case CStatusChanges::eGyroDone:
        // Only the gyro step waits for it; elsewhere it would skip a step.
        if (m_Step == kStepGyro)
            m_Step = kStepGyro + 1;
        break;
    case CStatusChanges::eTurnEnded:
        if (turning)
            m_Step = kStepTurns;
        break;
    default:
        break;
    }
    setStep(m_Step);
}
