/*
 * Carries one calibration from arming to outcome with two flags, waiting and running; both false
 * is idle. StartCalibration arms the wait, HandleEvent moves it on from the master's reports, and
 * a timer calls CheckSilentStart to end a wait that gets no usable answer. Complete, Fail and
 * CancelCalibration share one order: EndCalibration clears the flags, StopCalibration lets the
 * derived form stop its channel, ShowStatus shows the outcome. SetChannel has to come before the
 * start, since step reports are ignored while the channel is negative.
 */
#include "plugins/PDControl/BaseCalibrationDialog.h"

#include "plugins/PDControl/KeltoEvents.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Indexed by the master's state number, so the order is fixed: 0 is Press Start, 22 is Complete,
// and step n stands at n + 5, as Close Step 4 at 9. The entries are only marked for translation
// here; Tr looks them up when they are shown.
const char* const kStateTexts[] = {
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Press Start"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Release Test Switch"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Press Test Switch"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Turn Off Master Switch"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Turn On Master Switch"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Turn On Channel"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Open Min Step 1"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Gross Gain Step 2"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Max Feedback Step 3"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Close Step 4"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Start Cycles Step 5"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Process Gain Step 6"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Pulse/Max PWM Step 7"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Close Step 8"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Verify Start Cycles Step 9"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Close Step 10"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Verify Gain Step 11"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Close Step 12"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Start Delay Step 13"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Time Behavior Step 14"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Min PWM Step 15"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Running"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Complete"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Wait Valve Close"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Failed minimum speed"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Maximum settings exceeded"),
    QT_TRANSLATE_NOOP("CBaseCalibrationDialog", "Implement should be down"),
};
const int kStateTextCount = static_cast<int>(sizeof(kStateTexts) / sizeof(kStateTexts[0]));

QString Tr(const char* text)
{
    return QCoreApplication::translate("CBaseCalibrationDialog", text);
}

qint64 MonotonicMs()
{
    // Started once, on the first call, and shared by the forms, so only the difference between two
    // readings means anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

} // namespace

CBaseCalibrationDialog::CBaseCalibrationDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : CBaseDialog(parent, name, modal, flags)
{
    m_startMs = NowMs();
    m_pStartWatch = new QTimer(this);
    m_pStartWatch->setInterval(kWatchPeriodMs);
    connect(m_pStartWatch, &QTimer::timeout, this, [this] { CheckSilentStart(); });
}

CBaseCalibrationDialog::~CBaseCalibrationDialog() = default;

void CBaseCalibrationDialog::CheckSilentStart()
{
    // A first step clears the flag without stopping the timer, so the timer ends itself here on
    // its next tick.
    if (!m_waitingForStart) {
        m_pStartWatch->stop();
        return;
    }
    // Counted from arming, not from the last report: a master that sends state 0 at 900 ms and
    // then falls silent still fails at the first tick past 3000 ms.
    if (NowMs() - m_startMs > kSilentStartTimeoutMs) {
        CProgramLog::Log(eLogDebug, "Base Calibration dialog: No answer from the master to the start");
        m_waitingForStart = false;
        FailCalibration();
    }
}

void CBaseCalibrationDialog::SetClock(std::function<qint64()> nowMs)
{
    // To be installed before StartCalibration, since m_startMs is a reading of the clock in use at
    // arming.
    m_clock = std::move(nowMs);
}

qint64 CBaseCalibrationDialog::NowMs() const
{
    return m_clock ? m_clock() : MonotonicMs();
}

QString CBaseCalibrationDialog::GetStateText(int state)
{
    if (state >= 0 && state < kStateTextCount)
        return Tr(kStateTexts[state]);
    return Tr("Calibration State : ") + QString::number(state);
}

void CBaseCalibrationDialog::StartCalibration()
{
    m_waitingForStart = true;
    m_running = false;
    m_switchSeenOn = false;
    m_startMs = NowMs();
    m_pStartWatch->start();
}

void CBaseCalibrationDialog::EndCalibration()
{
    // A calibration that ended, however, takes no further states: without
    // this a later state would still be shown or taken for its completion.
    m_running = false;
    m_waitingForStart = false;
    m_switchSeenOn = false;
    m_pStartWatch->stop();
}

void CBaseCalibrationDialog::CompleteCalibration()
{
    // The flags go first, so that StopCalibration already finds the form idle; the text goes last,
    // so that nothing StopCalibration shows can cover the outcome.
    EndCalibration();
    StopCalibration();
    ShowStatus(Tr("Calibration complete"));
}

void CBaseCalibrationDialog::FailCalibration()
{
    EndCalibration();
    StopCalibration();
    ShowStatus(Tr("Calibration failed"));
}

void CBaseCalibrationDialog::CancelCalibration()
{
    EndCalibration();
    StopCalibration();
    ShowStatus(Tr("Calibration cancelled"));
}

bool CBaseCalibrationDialog::HandleEvent(QEvent* event)
{
    if (!event)
        return false;
    switch (KeltoEventNumber(event->type())) {
    case eKeltoChannelStatus: {
        const auto* status = static_cast<const CChannelStatusEvent*>(event);
        // Bits 20 and 21 of the state word give a value from 0 to 3, and only 1 fails the
        // calibration: 0x00100000 gives 1, 0x00300000 gives 3 and passes.
        if (status->m_channel == m_channel && ((status->m_stateWord >> 20) & 3) == 1)
            FailCalibration();
        return true;
    }
    case eKeltoChannelDetails: {
        const auto* details = static_cast<const CChannelDetailsEvent*>(event);
        if (m_channel < 0 || details->m_channel != m_channel)
            return true;
        int state = details->m_calibrationCommand;
        // The master echoes the commands (1000 and up) on the same value:
        // an echo is no step of the calibration.
        if (state >= kFirstCommand)
            return true;
        if (m_running) {
            // During a run state 0 counts as the end as well, so a master that goes back to it
            // without reporting 22 still completes.
            if (state == kStatePressStart) {
                CProgramLog::Log(eLogDebug, "Base Calibration dialog: Press Start means Completed");
                state = kStateComplete;
            }
            if (state == kStateComplete) {
                CProgramLog::Log(eLogDebug, "Base Calibration dialog: Completed");
                m_running = false;
                CompleteCalibration();
            } else {
                ShowStatus(GetStateText(state));
            }
        } else if (m_waitingForStart) {
            // States 0 and 22 do not prove a start: they are passed over for the first 1000 ms,
            // and one that comes at 1200 ms fails the calibration. Another state, such as 6,
            // starts the run; step texts are shown from the next report on.
            if (state != kStatePressStart && state != kStateComplete) {
                CProgramLog::Log(eLogDebug, "Base Calibration dialog: Started running");
                m_running = true;
                m_waitingForStart = false;
            } else if (NowMs() - m_startMs > kStartTimeoutMs) {
                CProgramLog::Log(eLogDebug, "Base Calibration dialog: Timed out waiting for start");
                m_waitingForStart = false;
                FailCalibration();
            }
        }
        return true;
    }
    case eKeltoMasterSwitch: {
        const auto* master = static_cast<const CMasterSwitchEvent*>(event);
        // Acts on changes only. A turn-off cancels a run when the turn-on came after arming: off,
        // armed, on, running, off cancels.
        if (master->m_on != m_lastSwitchState) {
            if (master->m_on) {
                m_switchSeenOn = true;
            } else {
                if (m_switchSeenOn && m_running)
                    CancelCalibration();
                m_switchSeenOn = false;
            }
            m_lastSwitchState = master->m_on;
        }
        return true;
    }
    default:
        return false;
    }
}

void CBaseCalibrationDialog::customEvent(QEvent* event)
{
    // HandleEvent is virtual, so a derived form's override sees the event first and the base
    // dialog gets only what it refuses.
    if (!HandleEvent(event))
        CBaseDialog::customEvent(event);
}
