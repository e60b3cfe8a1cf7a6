#ifndef PLUGINS_PDCONTROL_BASECALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_BASECALIBRATIONDIALOG_H

// The step flow every product-control calibration form shares: the operator
// arms the calibration, the master runs it on one channel and reports each
// step (channel details), a fault (channel status) or the master switch;
// the form shows the step, and the outcome: complete, failed or cancelled.
// A derived form shows the texts (ShowStatus) and stops its channel
// (StopCalibration). After any outcome the form is idle again until armed.

#include "core/GUI/BaseDialog.h"

#include <QString>

#include <functional>

class QEvent;
class QTimer;
struct SGPSData;

class CBaseCalibrationDialog : public CBaseDialog
{
public:
    // A state 0 or 22 while waiting fails the calibration once this long
    // has passed since it was armed.
    static constexpr qint64 kStartTimeoutMs = 1000;
    // A master that reports nothing at all after the start fails it too,
    // once this long has passed (it reports twice a second while running).
    static constexpr qint64 kSilentStartTimeoutMs = 3000;
    static constexpr int kWatchPeriodMs = 100;
    static constexpr int kStatePressStart = 0;
    static constexpr int kStateComplete = 22;
    static constexpr int kFirstCommand = 1000;

    explicit CBaseCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CBaseCalibrationDialog() override;

    // The master's channel status, channel details and master switch events;
    // true when the event was one of them.
    virtual bool HandleEvent(QEvent* event);
    // A GPS position while the form is open (forms that need one use it).
    virtual void OnPosition(const SGPSData& fix) { (void)fix; }
    virtual QString GetStateText(int state);
    virtual void SetChannel(int channel) { m_channel = channel; }
    virtual int GetChannel() { return m_channel; }
    virtual bool IsReady() { return true; }
    virtual void SetResult(int value) { (void)value; }
    virtual void StartCalibration();
    virtual void StopCalibration() {}
    virtual void CompleteCalibration();
    virtual void FailCalibration();
    virtual void CancelCalibration();
    virtual void ShowStatus(const QString& text) = 0;

    bool IsWaitingForStart() const { return m_waitingForStart; }
    bool IsRunning() const { return m_running; }

    // The milliseconds clock the start time-out is read from (monotonic;
    // tests install their own). Null restores the default.
    void SetClock(std::function<qint64()> nowMs);

protected:
    void customEvent(QEvent* event) override;
    qint64 NowMs() const;
    // Back to idle without an outcome (a form that ends a run itself).
    void EndCalibration();

private:
    // Fails a start the master never answered (timer of the wait).
    void CheckSilentStart();

    int m_channel = -1;
    bool m_waitingForStart = false;
    bool m_running = false;
    bool m_lastSwitchState = false;
    bool m_switchSeenOn = false;
    qint64 m_startMs = 0;
    std::function<qint64()> m_clock;
    QTimer* m_pStartWatch = nullptr;
};

#endif
