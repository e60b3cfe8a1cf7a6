/*
 * Runs a response test of the right and left pumps and lets the operator tune a gain for each
 * between tests. Buttons and gain fields send commands, while a timer polls the controller through
 * m_Driver; each pump record that comes back passes through OnSXEvent to ShowPumpRecord, which
 * takes the results and redraws the page. A handler therefore changes only m_Step, and the screen
 * follows with the next record. Each pump has two gains: the new one is sent to the controller as
 * soon as it is entered, and it replaces the saved one in this form on OK.
 */
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageMap.h"
#include "plugins/Steerline/SteerlineCalTestDriver.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Passed to the driver along with the step texts; it has to match the context literal in kSteps
// for the translations to be found.
const char kContext[] = "CSteerlineCalHydIntGainDialog";

// Command codes of the pump page.
constexpr int kStartCalibration = 0;
// Sent by OK and by Cancel alike, so both ways out by button end the calibration on the
// controller.
constexpr int kEndCalibration = 1;
// The one code that carries gains; the others go out with zeros in their place.
constexpr int kNewGains = 2;
constexpr int kRunTest = 4;

// The step values double as indices into kSteps, so a new step needs its entry at the same
// position.
constexpr int kStepIntroduction = 0;
constexpr int kStepCaution = 1;
constexpr int kStepTests = 2;
constexpr int kStepTestRunning = 3;

// Record status: no test running (one has ended).
constexpr int kStatusIdle = 1;

// Full scale of the bars: 500 ms for the rise time, and 200 tenths of a percent, which is 20.0 %,
// for the overshoot.
constexpr int kRiseTimeTotal = 500;
constexpr int kOvershootTotal = 200;
// The value of the UI message request when the form has no controller.
constexpr int kVehicleController = 1;

const SCalibrationStepText kSteps[] = {
    {QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog",
                       "Make certain that the tractor is moving forward slowly. Use lowest gear with high engine "
                       "RPM. Press Next."),
     nullptr, QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog",
                       "Caution - The tractor may move abruptly during this test! Press Next."),
     nullptr, QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog", "Next >>")},
    {QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog",
                       "The rise time of both pumps should be less than 150 ms and the overshoot less than 5 %. "
                       "Adjust the gain as necessary. Repeat several times."),
     nullptr, QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog", "Run Response Test")},
    {QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog", "Please wait - Response test in progress..."), nullptr,
     QT_TRANSLATE_NOOP("CSteerlineCalHydIntGainDialog", "Wait")},
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

const TMessageMapEntry<CSteerlineCalHydIntGainDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalHydIntGainDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalHydIntGainDialog::OnSXEvent},
};

// A gain outside the range is replaced by the default and not pulled to the nearest limit: 0, a
// negative value and anything above kMaximumGain all give kDefaultGain. A NaN fails both
// comparisons and gives the default too.
float ValidGain(float g)
{
    return g > 0.0f && g <= CSteerlineCalHydIntGainDialog::kMaximumGain ? g
                                                                          : CSteerlineCalHydIntGainDialog::kDefaultGain;
}

template <class W> W* Make(QWidget* parent, const QString& name, int x, int y, int w, int h)
{
    return CCalibrationTestDriver::Place(new W(parent), name, x, y, w, h);
}

} // namespace

CSteerlineCalHydIntGainDialog::CSteerlineCalHydIntGainDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : kContext)
{
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    textLabelInstructions = Make<QLabel>(this, QStringLiteral("textLabelInstructions"), 20, 40, 590, 50);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The two boxes are stacked without a gap: the right one starts at 90 and is 160 high, and the
    // left one starts at 250.
    MakeBox(m_Right, true);
    MakeBox(m_Left, false);
    pushButtonNext = CCalibrationTestDriver::MakeButton(this, "pushButtonNext", 240, 420);
    pushButtonCancel = CCalibrationTestDriver::MakeButton(this, "pushButtonCancel", 10, 420);
    pushButtonOK = CCalibrationTestDriver::MakeButton(this, "pushButtonOK", 500, 420);

    // The boxes and buttons must exist by now, and the title must be set before init reads it.
    languageChange();
    setFixedSize(640, 480);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalHydIntGainDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalHydIntGainDialog::onButtonCancel);
    connect(pushButtonNext, &QPushButton::clicked, this, &CSteerlineCalHydIntGainDialog::onButtonNext);
    init();
}

CSteerlineCalHydIntGainDialog::~CSteerlineCalHydIntGainDialog()
{
    destroy();
}

// Builds the same set of widgets for either pump. Object names differ by side or by the suffix
// "_2" for the left, so the rise time label is textLabel1 in the right box and textLabel1_2 in the
// left.
void CSteerlineCalHydIntGainDialog::MakeBox(SPumpBox& b, bool right)
{
    const QString side = right ? QStringLiteral("Right") : QStringLiteral("Left");
    const QString twin = right ? QString() : QStringLiteral("_2");
    b.box = Make<QGroupBox>(this, QStringLiteral("groupBox") + side, 20, right ? 90 : 250, 590, 160);
    b.riseTimeLabel = Make<QLabel>(b.box, QStringLiteral("textLabel1") + twin, 10, 50, 74, 21);
    b.riseTime = Make<QProgressBar>(b.box, QStringLiteral("progressBar%1RiseTime").arg(side), 90, right ? 39 : 40,
                                    190, 40);
    b.riseTime->setTextVisible(false);
    b.riseTimeText = Make<QLabel>(b.box, QStringLiteral("textLabel%1RiseTime").arg(side), 290, 50, 74, 21);
    b.overshootLabel = Make<QLabel>(b.box, QStringLiteral("textLabel2") + twin, 10, 90, 77, 21);
    b.overshoot = Make<QProgressBar>(b.box, QStringLiteral("progressBar%1Overshoot").arg(side), 90, 83, 190, 40);
    b.overshoot->setTextVisible(false);
    b.overshootText = Make<QLabel>(b.box, QStringLiteral("textLabel%1Overshoot").arg(side), 290, 90, 74, 21);
    b.line = Make<QFrame>(b.box, QStringLiteral("line1") + twin, 380, 10, 20, 150);
    b.line->setFrameShape(QFrame::VLine);
    b.line->setFrameShadow(QFrame::Sunken);
    b.newGainLabel = Make<QLabel>(b.box, QStringLiteral("textLabel%1NewGain").arg(side), 400, 25, 86, 21);
    // This field only reserves the place; MakeGainEdit lays the editable one over it with the same
    // geometry.
    b.newGainPlaceholder = Make<QLineEdit>(b.box, QStringLiteral("lineEdit%1NewGain").arg(side), 488, 20, 90, 36);
    b.currentGainLabel = Make<QLabel>(b.box, QStringLiteral("textLabel%1CurrentGain").arg(side), 400, 95, 86, 21);
    b.currentGain = Make<QLineEdit>(b.box, QStringLiteral("lineEdit%1CurrentGain").arg(side), 488, 90, 90, 36);
    b.currentGain->setReadOnly(true);
    b.currentGain->setFocusPolicy(Qt::NoFocus);
    b.currentGain->setFont(kFontHelvetica18);
}

// The instruction and the caption of Next are not set here, since they belong to the step and are
// redrawn by setStep with the next pump record.
void CSteerlineCalHydIntGainDialog::languageChange()
{
    setWindowTitle(tr("Steerline Hydraulic Pump Response Time Calibration"));
    m_Right.box->setTitle(tr("Right Pump"));
    m_Left.box->setTitle(tr("Left Pump"));
    for (SPumpBox* b : {&m_Right, &m_Left}) {
        b->riseTimeLabel->setText(tr("Rise Time"));
        b->overshootLabel->setText(tr("Overshoot"));
        b->newGainLabel->setText(tr("New Gain"));
        b->currentGainLabel->setText(tr("Saved Gain"));
    }
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
}

// The editor gets the placeholder's own parent, so that the copied geometry refers to the same
// origin, the pump's box.
CLineEditX* CSteerlineCalHydIntGainDialog::MakeGainEdit(const QString& title, QLineEdit* placeholder,
                                                        const char* name)
{
    auto* edit = new CLineEditX(placeholder->parentWidget(), title.toUtf8().constData());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(placeholder->geometry());
    edit->Attach(placeholder, eDecimal, 0, 2);
    // Written before init connects ValueChanged, so this starting value cannot send a gain
    // command.
    edit->SetDouble(0.0, 2);
    return edit;
}

void CSteerlineCalHydIntGainDialog::init()
{
    SetTitle(windowTitle());
    // The driver comes first: setStep, the polling and the controller selector all go through it.
    // The gain editors must likewise exist before setStep, which enables or disables them.
    m_Driver = new CCalibrationTestDriver(this, kContext, kSteps, kStepCount, eSX_RequestCalibrationHydIntGainInfo);
    m_RightGainEdit = MakeGainEdit(tr("Enter Right Pump Gain Value"), m_Right.newGainPlaceholder, "lineEditXRightNewGain");
    connect(m_RightGainEdit, &CLineEditX::ValueChanged, this,
            &CSteerlineCalHydIntGainDialog::onEditRightNewGainValueChanged);
    m_LeftGainEdit = MakeGainEdit(tr("Enter Left Pump Gain Value"), m_Left.newGainPlaceholder, "lineEditXLeftNewGain");
    connect(m_LeftGainEdit, &CLineEditX::ValueChanged, this,
            &CSteerlineCalHydIntGainDialog::onEditLeftNewGainValueChanged);
    m_Step = kStepIntroduction;
    setStep(m_Step);
    m_RightGain = m_LeftGain = 0.0f;
    for (SPumpBox* b : {&m_Right, &m_Left}) {
        // The range has to be set before values are: QProgressBar ignores a value outside its
        // range, and its default range ends at 100.
        b->riseTime->setRange(0, kRiseTimeTotal);
        b->riseTime->setValue(0);
        b->overshoot->setRange(0, kOvershootTotal);
        b->overshoot->setValue(0);
        b->riseTimeText->setText(tr("0 ms"));
        b->overshootText->setText(tr("0.0 %"));
    }
    // The callback holds a plain pointer to the form, so destroy must stop the polling before the
    // form is gone.
    m_Driver->StartPolling([this] { onTimer(); });
    Subscribe(kSteeringInfoMessage);
    Subscribe(kSteeringNoticeMessage);
}

void CSteerlineCalHydIntGainDialog::destroy()
{
    if (m_Driver)
        m_Driver->StopPolling();
    Unsubscribe(kSteeringInfoMessage);
    Unsubscribe(kSteeringNoticeMessage);
}

// The driver keeps the selector, so that its polls and the commands sent here address the same
// controller.
void CSteerlineCalHydIntGainDialog::SetController(int controller)
{
    m_Driver->SetSelector(controller);
}

int CSteerlineCalHydIntGainDialog::GetController() const
{
    return m_Driver->Selector();
}

// Draws a step without storing it. It runs on each pump record, so it must be harmless to repeat
// for the same step.
void CSteerlineCalHydIntGainDialog::setStep(int step)
{
    m_Driver->ShowStep(step, false, textLabelInstructions, pushButtonNext);
    // OK opens once the test page has been reached and stays open during a running test.
    pushButtonOK->setEnabled(step >= kStepTests);
    switch (step) {
    case kStepIntroduction:
        SetTestsEnabled(m_Right, false);
        SetTestsEnabled(m_Left, false);
        pushButtonNext->setEnabled(true);
        m_RightGainEdit->setEnabled(false);
        m_LeftGainEdit->setEnabled(false);
        break;
    case kStepTests:
        SetTestsEnabled(m_Right, true);
        SetTestsEnabled(m_Left, true);
        pushButtonNext->setEnabled(true);
        m_RightGainEdit->setEnabled(true);
        m_LeftGainEdit->setEnabled(true);
        break;
    case kStepTestRunning:
        SetTestsEnabled(m_Right, false);
        SetTestsEnabled(m_Left, false);
        // Blocks a second test until the record that ends this one brings the page back to the
        // tests step.
        pushButtonNext->setEnabled(false);
        break;
    // The caution step changes no widget states: it keeps those of the introduction, with Next
    // enabled and both gain fields closed.
    default:
        break;
    }
}

void CSteerlineCalHydIntGainDialog::SetTestsEnabled(SPumpBox& b, bool enabled)
{
    // The pump's title and its saved gain stay legible while its test is
    // not open to the driver: only the test's own readings grey out.
    for (QWidget* widget : std::initializer_list<QWidget*>{b.riseTimeLabel, b.riseTime, b.riseTimeText,
                                                           b.overshootLabel, b.overshoot, b.overshootText})
        widget->setEnabled(enabled);
}

void CSteerlineCalHydIntGainDialog::sendPumpGainCommand(int code)
{
    sendPumpGainCommand(code, 0.0f, 0.0f);
}

void CSteerlineCalHydIntGainDialog::sendPumpGainCommand(int code, float right, float left)
{
    SSX_CalibrationPairCommand command;
    command.m_nCommand = code;
    // The command's fields receive the bits of the floats, not converted numbers: 1.0f travels as
    // the pattern 0x3F800000 and not as the integer 1. A plain assignment would lose the fraction.
    std::memcpy(&command.m_nFirst, &right, sizeof command.m_nFirst);
    std::memcpy(&command.m_nSecond, &left, sizeof command.m_nSecond);
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationPairCommand>>(eSX_CalibrationHydIntGainCommand, command,
                                                                             GetController()));
}

// Sets saved and new gains alike, so OK without any entry leaves the gains as they were handed in,
// apart from values that ValidGain replaced.
void CSteerlineCalHydIntGainDialog::setGains(float right, float left)
{
    right = ValidGain(right);
    left = ValidGain(left);
    m_RightGain = m_RightNewGain = right;
    m_LeftGain = m_LeftNewGain = left;
    // The saved gains in the precision of the new ones beside them.
    m_Right.currentGain->setText(QString::asprintf("%.2f", static_cast<double>(right)));
    m_Left.currentGain->setText(QString::asprintf("%.2f", static_cast<double>(left)));
    m_RightGainEdit->SetDouble(right, 2);
    m_LeftGainEdit->SetDouble(left, 2);
}

void CSteerlineCalHydIntGainDialog::postUIMessage(int number)
{
    const int controller = GetController();
    // Selector 0 means that no controller was handed to the form, so the request names the
    // vehicle's controller instead.
    m_Driver->PostUIMessage(number, controller != 0 ? controller : kVehicleController);
}

// The gain parameter refers to m_RightNewGain or m_LeftNewGain and has to be stored before the
// send, because the command carries the new gains of both pumps. An entry of 0 becomes the
// default, which is also written back into the field, so the operator sees the value that was
// sent.
void CSteerlineCalHydIntGainDialog::GainEntered(CLineEditX* edit, float& gain)
{
    gain = ValidGain(static_cast<float>(edit->GetDouble()));
    edit->SetDouble(gain, 2);
    sendPumpGainCommand(kNewGains, m_RightNewGain, m_LeftNewGain);
}

void CSteerlineCalHydIntGainDialog::onEditRightNewGainValueChanged()
{
    GainEntered(m_RightGainEdit, m_RightNewGain);
}

void CSteerlineCalHydIntGainDialog::onEditLeftNewGainValueChanged()
{
    GainEntered(m_LeftGainEdit, m_LeftNewGain);
}

void CSteerlineCalHydIntGainDialog::onTimer()
{
    m_Driver->Poll();
}

void CSteerlineCalHydIntGainDialog::onButtonNext()
{
    // The screen follows the step at the next pump record.
    switch (m_Step) {
    case kStepIntroduction:
        sendPumpGainCommand(kStartCalibration);
        m_Step = kStepCaution;
        break;
    // The caution page only has to be acknowledged, so no command goes out.
    case kStepCaution:
        m_Step = kStepTests;
        break;
    case kStepTests: {
        const int controller = GetController();
        // When the driver refuses the movement, the step stays at the tests page and the operator
        // can press the button again.
        if (!m_Driver->MayMove(controller != 0 ? controller : kVehicleController))
            return;
        sendPumpGainCommand(kRunTest);
        m_Step = kStepTestRunning;
        break;
    }
    default:
        break;
    }
}

void CSteerlineCalHydIntGainDialog::onButtonOK()
{
    // Mirrors the enabling of the button in setStep: before the tests page there is nothing to
    // confirm.
    if (m_Step < kStepTests)
        return;
    // The new gains become the saved ones before accept(), so they are in place when the caller
    // regains control.
    m_RightGain = m_RightNewGain;
    m_LeftGain = m_LeftNewGain;
    sendPumpGainCommand(kEndCalibration);
    accept();
}

// The new gains are dropped here: m_RightGain and m_LeftGain keep the values from setGains.
void CSteerlineCalHydIntGainDialog::onButtonCancel()
{
    sendPumpGainCommand(kEndCalibration);
    reject();
}

void CSteerlineCalHydIntGainDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CSteerlineCalHydIntGainDialog::OnSXEvent(SThreadedMessagePtr message)
{
    // The driver checks the message against the expected subtype first; the cast in ShowPumpRecord
    // depends on that.
    if (m_Driver->TakeInformation(message, eSX_CalibrationHydIntGainInfo))
        ShowPumpRecord(message);
}

// The bars are limited to their scale while the texts get the measured values. A rise time of 620
// ms fills the bar at 500 and is passed on as 620, and an overshoot of 4.8 % puts the bar at 48 of
// 200.
void CSteerlineCalHydIntGainDialog::ShowResults(SPumpBox& b, int riseMs, float overshoot)
{
    b.riseTime->setValue(std::min(std::max(riseMs, 0), kRiseTimeTotal));
    b.overshoot->setValue(CCalibrationTestDriver::ClampToInt(overshoot * 10.0f, 0, kOvershootTotal));
    b.riseTimeText->setText(CCalibrationTestDriver::TimeText(riseMs));
    b.overshootText->setText(CCalibrationTestDriver::PercentText(overshoot, true));
}

void CSteerlineCalHydIntGainDialog::ShowPumpRecord(const SThreadedMessagePtr& message)
{
    const auto& record = static_cast<const SSX_CalibrationHydIntGainInfoMessage*>(message.get())->m_pRecord;
    if (!record)
        return;
    const int status = record->m_State;
    // m_HasStatus makes the first record count as a change whatever its status, so no status value
    // has to be reserved for "none yet".
    if (!m_HasStatus || status != m_LastStatus) {
        m_HasStatus = true;
        m_LastStatus = status;
        // A test ends on the change to idle, not on idle itself. After the start a record may
        // still repeat the old status 1, which is no change and is ignored; a different status
        // followed by 1 then shows the results and reopens the tests page.
        if (status == kStatusIdle && m_Step == kStepTestRunning) {
            // Set 0 of the page's answer is the right pump, set 1 the left.
            ShowResults(m_Right, record->m_Count[0], record->m_First[0]);
            ShowResults(m_Left, record->m_Count[1], record->m_First[1]);
            m_Step = kStepTests;
        }
    }
    // Redrawn even when the status is unchanged, since m_Step may have been moved by onButtonNext
    // since the last record.
    setStep(m_Step);
}
