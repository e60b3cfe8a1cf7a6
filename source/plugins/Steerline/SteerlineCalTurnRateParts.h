#ifndef PLUGINS_STEERLINE_STEERLINECALTURNRATEPARTS_H
#define PLUGINS_STEERLINE_STEERLINECALTURNRATEPARTS_H

// What the turn-test calibration forms (pump knees, valve steering, track
// steering) share: the centre voltage slider, the two turn-rate bars, the
// controller's status changes that move the steps, the speed warning and
// the limit on how often a dragged slider writes to the controller.
//
// Sliders the form moves itself (values handed in, values the controller
// reports) move under a signal blocker: only the operator's moves reach the
// controller, so a controller that reports back what it was sent never
// hears it again.

#include "core/Bus/MessagingProtocol.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class CBaseDialog;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
struct SSX_CalibrationELCSteeringInfo;

namespace TurnCalibration {

// The centre voltage slider: position 200 is 3.00 V, 300 is 2.00 V.
constexpr int kCentreLeftEnd = 200;
constexpr int kCentreRightEnd = 300;
// The nearest slider position of a voltage, kept within the slider's ends;
// a value that is not a number gives the middle.
int CentrePosition(double volts);
float CentreVoltage(int position);

// A form's widget with its designer name and place.
template <class T> T* MakeWidget(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// value with its fraction cut off, kept within lowest .. highest; not a
// number gives the value in range nearest 0.
int TruncatedWithin(double value, int lowest, int highest);

// A slider with a value-change handler to which the form sets values
// itself: sets the value with the slider's signals blocked.
void SetSilently(QSlider* slider, int value);

// The controller status of a turn-test page and what its changes mean.
constexpr int kStatusIdle = 1;
constexpr int kStatusTurnA = 2;
constexpr int kStatusTurnB = 3;
constexpr int kStatusGyro = 4;

class CStatusChanges
{
public:
    enum EChange { eNone, eFirst, eGyroDone, eTurnEnded, eOther };
    // Takes a record's status; what the change since the last one means.
    EChange Take(int status);
    bool Known() const { return m_known; }
    int Last() const { return m_last; }

private:
    bool m_known = false;
    int m_last = 0;
};

// "Vehicle speed must be between %LOW% and %HIGH%!" with the limits (m/s)
// in the operator's speed unit, translated in the form's context.
QString SpeedWarning(const char* context, float lowestMs, float highestMs);

// An instruction's speed, which its text gives in miles per hour, in the
// operator's speed units: every token in the text becomes the speed with
// its unit (miles per hour with the decimals given).
QString WithSpeed(QString text, const char* token, double mph, int decimals);

// Limits the writes of a slider the operator drags: the first move writes
// at once, later moves at most one each 100 ms, and the release writes the
// last value if it has not gone out. Clicks and key presses (the slider
// not held) write at once. The write is the form's.
class CSliderWriteLimiter : public QObject
{
public:
    static constexpr int kIntervalMs = 100;

    CSliderWriteLimiter(QSlider* slider, std::function<void(int)> write);
    // The clock of every limiter (ms, steady); null restores the real one.
    static void SetClock(std::function<long long()> clock);
    int Writes() const { return m_writes; }

private:
    void OnValue(int value);
    void OnReleased();
    void WriteNow();
    static long long Now();

    QSlider* m_slider;
    std::function<void(int)> m_write;
    QTimer* m_timer;
    long long m_lastWriteMs = 0;
    bool m_written = false;
    bool m_pending = false;
    int m_writes = 0;
};

// The centre voltage slider and its label. The form gets the operator's
// voltage through `changed`; the controller's reports only move the slider.
class CCentreVoltage
{
public:
    CCentreVoltage(QSlider* slider, QLabel* label, std::function<void(float)> changed);
    // Shows a voltage (the label as given, the slider at its nearest
    // position) without telling the form.
    void Show(float volts);
    // The voltage the slider stands at.
    float SliderVoltage() const;
    // The operator's move, as the limiter lets it through.
    void OnOperatorMove(int position);
    float Voltage() const { return m_voltage; }
    CSliderWriteLimiter* Limiter() const { return m_limiter; }

private:
    QSlider* m_slider;
    QLabel* m_label;
    std::function<void(float)> m_changed;
    CSliderWriteLimiter* m_limiter;
    float m_voltage = 0.0f;
};

// The right and left turn-rate bars and texts, in hundredths of deg/s
// above the lowest rate the controller gives.
class CTurnRateBars
{
public:
    CTurnRateBars(QProgressBar* right, QProgressBar* left, QLabel* rightText, QLabel* leftText);
    // The controller's range; the bars' total is (highest - lowest) x 100.
    void TakeRange(float lowest, float highest);
    void ShowRightText(float rate);
    // Both bars and the left text (left turns come as negative rates).
    void ShowBars(float right, float left);
    int Fill(float rate) const;
    int Total() const { return m_total; }

private:
    QProgressBar* m_right;
    QProgressBar* m_left;
    QLabel* m_rightText;
    QLabel* m_leftText;
    bool m_known = false;
    float m_lowest = 0.0f;
    float m_highest = 0.0f;
    int m_total = 1;
};

// The part of an ELC steering record (6, 29) the valve and track steering
// forms show: bars, speed warning, centre. `turning` keeps the bars and the
// left text while a turn runs; `checkSpeed` shows or hides the warning.
struct SSteeringView
{
    CTurnRateBars* bars = nullptr;
    CCentreVoltage* centre = nullptr;
    QLabel* warning = nullptr;
    const char* context = "";
};

class CSteeringRecordView
{
public:
    explicit CSteeringRecordView(const SSteeringView& view) : m_view(view) {}
    void Take(const SSX_CalibrationELCSteeringInfo& record, bool turning, bool checkSpeed);
    // The centre the controller last reported (0 before the first).
    float ControllerCentre() const { return m_controllerCentre; }

private:
    SSteeringView m_view;
    bool m_centreKnown = false;
    float m_controllerCentre = 0.0f;
};

// The ELC steering record's words the forms read.
float RecordSpeed(const SSX_CalibrationELCSteeringInfo& r);
float RecordRightRate(const SSX_CalibrationELCSteeringInfo& r);
float RecordLeftRate(const SSX_CalibrationELCSteeringInfo& r);
float RecordCentre(const SSX_CalibrationELCSteeringInfo& r);

// A 32-bit float as the command records carry it.
unsigned FloatBits(float value);

// ---- the forms' messages --------------------------------------------------------
// The codes of the steering calibration command (8, 74).
enum ESteeringCalCommand {
    eCalStart = 0,
    eCalEnd = 1,
    eCalCentre = 2, // with the centre voltage
    eCalKeep = 3,
    eCalTurnRight = 4,
    eCalTurnLeft = 5,
    eCalGyro = 7,
    eCalDrive = 8,             // valve steering: on to the driving steps
    eCalCentreAndDeadband = 9, // track steering: the centre and deadband part
    eCalTrackSpacing = 10,     // track steering: the track spacing part
};
// A turn-test form's link to its controller while the form is open: every
// period it asks for the calibration's record (request, e.g.
// eSX_RequestCalibrationELCSteeringInfo, with the selector), and it keeps
// the form subscribed to the steering records and notices. Start in the
// form's set-up; Stop (also at destruction) stops the polls and unsubscribes.
class CCalibrationPoll
{
public:
    CCalibrationPoll() = default;
    CCalibrationPoll(const CCalibrationPoll&) = delete;
    CCalibrationPoll& operator=(const CCalibrationPoll&) = delete;
    ~CCalibrationPoll() { Stop(); }

    // tick runs on each period, on the GUI thread (the form's onTimer slot,
    // which calls Request).
    void Start(CBaseDialog* form, int periodMs, const std::function<void()>& tick);
    void Stop();
    // One poll's request to the controller's manager.
    void Request(int request, int selector) const;

private:
    CBaseDialog* m_form = nullptr;
    QTimer* m_timer = nullptr;
};

// A steering calibration command (8, 74) with its value.
SThreadedMessagePtr SteeringCommand(int code, float value, int selector);
// Asks the controller's manager to show its message `code` (8, 51).
SThreadedMessagePtr UIMessageRequest(int code, int selector);
// A status notice of any controller goes to the NoAuto tracker; true when
// the message was one.
bool TakeStatus(const SThreadedMessagePtr& message);
// The record of a steering information message (6, 29), or null.
const SSX_CalibrationELCSteeringInfo* SteeringRecordOf(const SThreadedMessagePtr& message);
// Whether the selector's controller may move the vehicle; when not, *code
// is its NoAuto code to show (0, logged for `form`, while it has sent no
// status).
bool MayTurn(int selector, const char* form, int* code);

// ---- the forms' widgets -----------------------------------------------------------
// OK and Cancel of the shared frame, left for the form's own slots.
void TakeButtons(CBaseDialog* form, const char* className, const QString& caption, QPushButton** ok,
                 QPushButton** cancel);
// The red speed warning label.
QLabel* MakeWarning(QWidget* parent, int x, int y, int w, int h);

// The turn rows of a steering box: right rate on top, left below (at
// leftRow), each with its caption, bar, text and button.
struct STurnRows
{
    QLabel* rightCaption = nullptr;
    QProgressBar* right = nullptr;
    QLabel* rightText = nullptr;
    QPushButton* turnRight = nullptr;
    QLabel* leftCaption = nullptr;
    QProgressBar* left = nullptr;
    QLabel* leftText = nullptr;
    QPushButton* turnLeft = nullptr;
};
STurnRows MakeTurnRows(QGroupBox* box, int rightTextY, int rightTextH, int leftRow);
// The rows' texts, translated in the form's context.
void NameTurnRows(const STurnRows& rows, const char* context);

} // namespace TurnCalibration

#endif
