/*
 * Turns controller records into what the turn-test forms display, and operator actions into
 * controller messages. CCalibrationPoll ticks the form to request a record, SteeringRecordOf picks
 * it out of the incoming message, and CSteeringRecordView::Take spreads it over bars, warning and
 * centre slider. In the other direction a slider move passes through CSliderWriteLimiter and
 * CCentreVoltage to the form's callback. TakeStatus feeds the tracker that MayTurn consults before
 * a turn. The limiters share one replaceable clock.
 */
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"

#include "core/GUI/BaseDialog.h"
#include "core/GUI/UnitsTranslation.h"
#include "plugins/Steerline/CalibrationFormSupport.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/NumberFormat.h"
#include "utilities/Unit.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstring>

namespace TurnCalibration {

namespace {

// Empty means the steady clock. The limiters keep times taken from this clock, so a replacement
// belongs before their first write.
std::function<long long()> s_clock;

// The bars' total stays above 0: a progress bar of range 0 .. 0 shows a busy
// animation instead of a value.
constexpr int kLargestTotal = 1000000;

} // namespace

// The limits are tested on the double, before the cast, because casting a value outside int's
// range is undefined. With 0 .. 500, 123.9 gives 123 and 1e12 gives 500.
int TruncatedWithin(double value, int lowest, int highest)
{
    // Not a number fails both comparisons below and would reach the cast. With limits 1 .. 1000000
    // the result is 1, with -5 .. -2 it is -2.
    if (std::isnan(value))
        return lowest > 0 ? lowest : (highest < 0 ? highest : 0);
    if (value <= lowest)
        return lowest;
    if (value >= highest)
        return highest;
    return static_cast<int>(value);
}

// Inverse of CentreVoltage: a higher voltage lies further left, so 2.50 V gives 250 and 0 V gives
// 500, cut to 300. Infinities go to the end on their side, plus to 200 and minus to 300.
int CentrePosition(double volts)
{
    if (!std::isfinite(volts))
        return std::isnan(volts) ? (kCentreLeftEnd + kCentreRightEnd) / 2
                                 : (volts > 0 ? kCentreLeftEnd : kCentreRightEnd);
    // Rounded rather than cut off: a difference such as 5.0 - 2.49 is not exact in binary, and
    // truncation could land one position too low.
    const double position = std::round((5.0 - volts) * 100.0);
    if (position <= kCentreLeftEnd)
        return kCentreLeftEnd;
    if (position >= kCentreRightEnd)
        return kCentreRightEnd;
    return static_cast<int>(position);
}

float CentreVoltage(int position)
{
    return static_cast<float>(5.0 - position / 100.0);
}

// The blocker restores the slider's signals on return. Handlers of valueChanged do not run, so a
// label that follows the slider must be set by the caller, as CCentreVoltage::Show does.
void SetSilently(QSlider* slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

// The new status is stored before the cases are told apart, so every return leaves it as the base
// for the next call. Statuses 1, 2, 2, 1 give eFirst, eOther, eNone, eTurnEnded; a step from 2
// straight to 3 is eOther.
CStatusChanges::EChange CStatusChanges::Take(int status)
{
    const bool known = m_known;
    const int previous = m_last;
    m_known = true;
    m_last = status;
    if (!known)
        return eFirst;
    if (status == previous)
        return eNone;
    if (status == kStatusIdle && previous == kStatusGyro)
        return eGyroDone;
    if (status == kStatusIdle && (previous == kStatusTurnA || previous == kStatusTurnB))
        return eTurnEnded;
    return eOther;
}

QString SpeedWarning(const char* context, float lowestMs, float highestMs)
{
    const auto kph = [](float ms) {
        return kFormatSpeed.Format(kUnitMetresPerSecond.Convert(kUnitKilometresPerHour, ms));
    };
    // The sentence is translated with its tokens still in it, so a translation may put the limits
    // in another order. A limit of 10 m/s reaches the formatter as 36 km/h.
    QString text = QCoreApplication::translate(context, "Vehicle speed must be between %LOW% and %HIGH%!");
    text.replace(QStringLiteral("%LOW%"), kph(lowestMs));
    text.replace(QStringLiteral("%HIGH%"), kph(highestMs));
    return text;
}

QString WithSpeed(QString text, const char* token, double mph, int decimals)
{
    return text.replace(QLatin1String(token), CUnitsTranslation::FormatSpeedGivenInMph(mph, decimals));
}

// ---- the write limiter ---------------------------------------------------------

CSliderWriteLimiter::CSliderWriteLimiter(QSlider* slider, std::function<void(int)> write)
    : QObject(slider), m_slider(slider), m_write(std::move(write)), m_timer(new QTimer(this))
{
    // Single shot: one timer run stands for one deferred write, however many moves arrive
    // meanwhile. The timer belongs to the limiter and the limiter to the slider, so both go when
    // the slider does.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_pending)
            WriteNow();
    });
    connect(slider, &QSlider::valueChanged, this, &CSliderWriteLimiter::OnValue);
    connect(slider, &QSlider::sliderReleased, this, &CSliderWriteLimiter::OnReleased);
}

void CSliderWriteLimiter::SetClock(std::function<long long()> clock)
{
    s_clock = std::move(clock);
}

long long CSliderWriteLimiter::Now()
{
    if (s_clock)
        return s_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Example of a drag: a move at 1000 ms writes at once, one at 1030 starts the timer for 70 ms, one
// at 1060 finds it running, and at about 1100 the slider's value of that moment is written.
void CSliderWriteLimiter::OnValue(int)
{
    if (!m_slider->isSliderDown()) {
        WriteNow();
        return;
    }
    const long long since = Now() - m_lastWriteMs;
    // m_written marks the first move, since m_lastWriteMs is 0 until then and is no real write
    // time.
    if (!m_written || since >= kIntervalMs) {
        WriteNow();
        return;
    }
    m_pending = true;
    // A running timer is left alone; it already ends one interval after the last write.
    if (!m_timer->isActive())
        m_timer->start(static_cast<int>(kIntervalMs - since));
}

// Without a pending move the last value has already gone out, and a write here would send it
// twice.
void CSliderWriteLimiter::OnReleased()
{
    if (m_pending)
        WriteNow();
}

// Reads the slider instead of taking a value, so a deferred write carries the latest position. The
// timer, flag and time are settled before the callback runs, so a callback that moves the slider
// again meets a consistent state.
void CSliderWriteLimiter::WriteNow()
{
    m_timer->stop();
    m_pending = false;
    m_written = true;
    m_lastWriteMs = Now();
    ++m_writes;
    m_write(m_slider->value());
}

// ---- the centre voltage ---------------------------------------------------------

CCentreVoltage::CCentreVoltage(QSlider* slider, QLabel* label, std::function<void(float)> changed)
    : m_slider(slider), m_label(label), m_changed(std::move(changed)),
      m_limiter(new CSliderWriteLimiter(slider, [this](int position) { OnOperatorMove(position); }))
{
    // The label follows every move; the controller hears them as the
    // limiter lets them through.
    QObject::connect(slider, &QSlider::valueChanged, m_limiter, [this](int position) {
        // Both this handler and the limiter's callback hold a pointer to this object, so it must
        // live as long as the slider can move.
        m_voltage = CentreVoltage(position);
        m_label->setText(QString::asprintf("%.2f", static_cast<double>(m_voltage)));
    });
}

void CCentreVoltage::Show(float volts)
{
    m_voltage = volts;
    SetSilently(m_slider, CentrePosition(volts));
    m_label->setText(QString::asprintf("%.2f", static_cast<double>(volts)));
}

float CCentreVoltage::SliderVoltage() const
{
    return CentreVoltage(m_slider->value());
}

void CCentreVoltage::OnOperatorMove(int position)
{
    // The limiter connected to the slider before the label's handler did, so on an immediate write
    // this runs first. Voltage and label are therefore set here too, before the form hears of the
    // change.
    m_voltage = CentreVoltage(position);
    m_label->setText(QString::asprintf("%.2f", static_cast<double>(m_voltage)));
    if (m_changed)
        m_changed(m_voltage);
}

// ---- the bars ---------------------------------------------------------------------

CTurnRateBars::CTurnRateBars(QProgressBar* right, QProgressBar* left, QLabel* rightText, QLabel* leftText)
    : m_right(right), m_left(left), m_rightText(rightText), m_leftText(leftText)
{
}

// Polled records repeat the same range, so an unchanged one returns early. A range of -20 .. 20
// deg/s gives a total of 4000; equal ends give 1.
void CTurnRateBars::TakeRange(float lowest, float highest)
{
    if (m_known && lowest == m_lowest && highest == m_highest)
        return;
    m_known = true;
    m_lowest = lowest;
    m_highest = highest;
    m_total = TruncatedWithin(static_cast<float>((highest - lowest) * 100.0f), 1, kLargestTotal);
    for (QProgressBar* bar : {m_right, m_left}) {
        // Read before setRange, which resets a bar whose value falls outside the new range.
        // Clamping the saved value leaves such a bar full instead of empty.
        const int value = bar->value();
        bar->setRange(0, m_total);
        bar->setValue(value < 0 ? 0 : (value > m_total ? m_total : value));
    }
}

// Measured from the lowest rate, not from 0: with a lowest of -20, a rate of 5 fills 2500. Rates
// outside the range stop at an empty or full bar.
int CTurnRateBars::Fill(float rate) const
{
    return TruncatedWithin((static_cast<double>(rate) - m_lowest) * 100.0, 0, m_total);
}

void CTurnRateBars::ShowRightText(float rate)
{
    m_rightText->setText(QString::asprintf("%.1f deg/s", static_cast<double>(rate)));
}

// A left rate of -12.5 reads "12.5 deg/s" and fills the bar as +12.5. The right text is left to
// ShowRightText, which also runs during a turn.
void CTurnRateBars::ShowBars(float right, float left)
{
    m_right->setValue(Fill(right));
    m_leftText->setText(QString::asprintf("%.1f deg/s", -static_cast<double>(left)));
    m_left->setValue(Fill(-left));
}

// ---- the steering record ------------------------------------------------------------

float RecordSpeed(const SSX_CalibrationELCSteeringInfo& r)
{
    return r.m_Value[0];
}
float RecordRightRate(const SSX_CalibrationELCSteeringInfo& r)
{
    return r.m_Value[2];
}
float RecordLeftRate(const SSX_CalibrationELCSteeringInfo& r)
{
    return r.m_Value[3];
}
float RecordCentre(const SSX_CalibrationELCSteeringInfo& r)
{
    return r.m_Value[6];
}

void CSteeringRecordView::Take(const SSX_CalibrationELCSteeringInfo& r, bool turning, bool checkSpeed)
{
    const float lowestSpeed = r.m_Value[7], highestSpeed = r.m_Value[8];
    // The range comes first, as Fill below measures against it.
    m_view.bars->TakeRange(r.m_Value[9], r.m_Value[10]);
    if (checkSpeed) {
        const float speed = RecordSpeed(r);
        // The limits themselves still count as inside.
        const bool outside = speed < lowestSpeed || speed > highestSpeed;
        if (outside)
            m_view.warning->setText(SpeedWarning(m_view.context, lowestSpeed, highestSpeed));
        m_view.warning->setVisible(outside);
    } else {
        m_view.warning->hide();
    }
    m_view.bars->ShowRightText(RecordRightRate(r));
    // During a turn only the right text keeps following the records; the bars and left text hold
    // their last values.
    if (!turning)
        m_view.bars->ShowBars(RecordRightRate(r), RecordLeftRate(r));
    const float centre = RecordCentre(r);
    // Compared with the controller's previous report, not with the slider. If the controller keeps
    // reporting 2.50 while the operator drags to 2.40, the slider is not pulled back; it moves
    // only when the reported centre changes.
    if (!m_centreKnown || centre != m_controllerCentre) {
        m_centreKnown = true;
        m_controllerCentre = centre;
        m_view.centre->Show(centre);
    }
}

// Copies the bit pattern, not the number: 1.0f becomes 0x3F800000, where a cast would give 1.
unsigned FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void CCalibrationPoll::Start(CBaseDialog* form, int periodMs, const std::function<void()>& tick)
{
    // A restart first drops the old timer and subscriptions, so ticks do not double. With a null
    // form the poll then simply stays stopped.
    Stop();
    if (!form)
        return;
    m_form = form;
    m_timer = new QTimer(form);
    QObject::connect(m_timer, &QTimer::timeout, form, tick);
    m_timer->start(periodMs);
    form->Subscribe(kSteeringInfoMessage);
    form->Subscribe(kSteeringNoticeMessage);
}

// m_form doubles as the running flag, which makes repeated calls harmless. The timer is the form's
// child, so this has to run before the form deletes its children; a poll held as a member of the
// form manages that, since members are destroyed before the base class.
void CCalibrationPoll::Stop()
{
    if (!m_form)
        return;
    m_timer->stop();
    m_form->Unsubscribe(kSteeringInfoMessage);
    m_form->Unsubscribe(kSteeringNoticeMessage);
    delete m_timer;
    m_timer = nullptr;
    m_form = nullptr;
}

void CCalibrationPoll::Request(int request, int selector) const
{
    // Once stopped, nothing is sent.
    if (m_form)
        m_form->Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, request, selector));
}

SThreadedMessagePtr SteeringCommand(int code, float value, int selector)
{
    SSX_CalibrationValueCommand c;
    c.m_nCommand = code;
    c.m_nValue = FloatBits(value);
    return std::make_shared<SSX_CommandMessage<SSX_CalibrationValueCommand>>(eSX_CalibrationELCSteeringCommand, c,
                                                                            selector);
}

SThreadedMessagePtr UIMessageRequest(int code, int selector)
{
    SSX_PostUIMessageRequest r;
    r.m_nMessage = code;
    return std::make_shared<SSX_CommandMessage<SSX_PostUIMessageRequest>>(eSX_PostUIMessageRequest, r, selector);
}

// True says only that the subtype was a status. One of the information type, or one without a
// record, is still reported as taken but does not reach the tracker.
bool TakeStatus(const SThreadedMessagePtr& message)
{
    const int id = message->m_SubType;
    if (id != eSX_StatusInfo && id != eSX_StatusInfoChanged)
        return false;
    // Types 6 and 7 are all steering information; statuses come as notices.
    const auto* status = static_cast<const SSX_StatusInfoMessage*>(message.get());
    if (message->m_Type == kSteeringNoticeMessage && status->m_pRecord)
        CNoAutoTracker::OnStatus(status->m_Source, static_cast<std::uint16_t>(status->m_pRecord->m_NoAutoReason));
    return true;
}

// Type and subtype must both match before the cast. The pointer is borrowed from the message, so
// use it only while the message is held.
const SSX_CalibrationELCSteeringInfo* SteeringRecordOf(const SThreadedMessagePtr& message)
{
    if (message->m_Type != kSteeringInfoMessage || message->m_SubType != eSX_CalibrationELCSteeringInfo)
        return nullptr;
    return static_cast<const SSX_CalibrationELCSteeringInfoMessage*>(message.get())->m_pRecord.get();
}

// code must not be null: it is read after a refusal to tell a missing status (0) from a real
// reason.
bool MayTurn(int selector, const char* form, int* code)
{
    if (CNoAutoTracker::MayMove(selector, code))
        return true;
    if (*code == 0)
        CProgramLog::Log(eLogWarning, "%s: no status of controller %d yet, turn not started", form, selector);
    return false;
}

void TakeButtons(CBaseDialog* form, const char* className, const QString& caption, QPushButton** ok,
                 QPushButton** cancel)
{
    const CalibrationForm::SButtons buttons = CalibrationForm::SetUp(form, className, caption);
    *ok = buttons.ok;
    *cancel = buttons.cancel;
    // Removes every connection from these buttons to the form, so the form must connect its own
    // slots after this call, not before.
    QObject::disconnect(buttons.ok, nullptr, form, nullptr);
    QObject::disconnect(buttons.cancel, nullptr, form, nullptr);
}

QLabel* MakeWarning(QWidget* parent, int x, int y, int w, int h)
{
    auto* warning = MakeWidget<QLabel>(parent, "textLabelWarning", x, y, w, h);
    warning->setAlignment(Qt::AlignCenter);
    warning->setFrameShape(QFrame::Panel);
    warning->setFont(kFontHelvetica16);
    // A child label does not paint its window colour by itself; without this the red would not
    // show.
    warning->setAutoFillBackground(true);
    QPalette red = warning->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    warning->setPalette(red);
    warning->hide();
    return warning;
}

// The right row is fixed at y 10 and the left hangs on leftRow: with 80, its rate text sits at y
// 100. Captions and buttons stay blank until NameTurnRows.
STurnRows MakeTurnRows(QGroupBox* box, int rightTextY, int rightTextH, int leftRow)
{
    STurnRows rows;
    rows.rightCaption = MakeWidget<QLabel>(box, "textLabel6_2", 10, 10, 80, 20);
    rows.right = MakeWidget<QProgressBar>(box, "progressBarTurnRightRate", 100, 10, 340, 50);
    rows.rightText = MakeWidget<QLabel>(box, "textLabelTurnRightRate", 10, rightTextY, 74, rightTextH);
    rows.turnRight = MakeWidget<QPushButton>(box, "pushButtonTurnRight", 450, 10, 128, 48);
    rows.leftCaption = MakeWidget<QLabel>(box, "textLabel6", 10, leftRow, 80, 20);
    rows.left = MakeWidget<QProgressBar>(box, "progressBarTurnLeftRate", 100, leftRow, 340, 50);
    rows.leftText = MakeWidget<QLabel>(box, "textLabelTurnLeftRate", 10, leftRow + 20, 74, 30);
    rows.turnLeft = MakeWidget<QPushButton>(box, "pushButtonTurnLeft", 450, leftRow, 128, 48);
    for (QProgressBar* bar : {rows.right, rows.left}) {
        bar->setTextVisible(false);
        // A new progress bar starts below its minimum, in the reset state; this gives it a real
        // value.
        bar->setValue(0);
    }
    for (QLabel* l : {rows.rightCaption, rows.leftCaption})
        l->setFont(kFontHelvetica10);
    for (QLabel* l : {rows.rightText, rows.leftText}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFont(kFontHelvetica16);
    }
    for (QPushButton* b : {rows.turnRight, rows.turnLeft}) {
        b->setFont(kFontHelvetica16);
        b->setFixedSize(128, 48);
    }
    return rows;
}

// Touches texts only, so a form can call it again after a language change. The rate texts belong
// to CTurnRateBars.
void NameTurnRows(const STurnRows& rows, const char* context)
{
    rows.rightCaption->setText(QCoreApplication::translate(context, "Right Turn Rate"));
    rows.leftCaption->setText(QCoreApplication::translate(context, "Left Turn Rate"));
    rows.turnRight->setText(QCoreApplication::translate(context, "Turn Right"));
    rows.turnLeft->setText(QCoreApplication::translate(context, "Turn Left"));
}

} // namespace TurnCalibration
