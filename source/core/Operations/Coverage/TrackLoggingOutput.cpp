// The remote output pin (distance- and time-based pulses, on while steering
// is engaged), the look-ahead position it works with, the fix timing behind
// that, and the high-VDOP warning.

#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/kestro_util.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// The value last written to digital output 0 (the application drives it low
// at start-up).
std::atomic<bool> s_OutputHigh{false};
// Makes the compare, the pin write and the flag update in SetRemoteOutput one step, so that two
// callers cannot leave the pin and s_OutputHigh disagreeing.
std::mutex s_OutputLock;

// Stands for "no mark index known". Usable indices stay below 1e9 in size and this is -1073741823,
// so a real index cannot be mistaken for it.
constexpr qint32 kNoMarkIndex = -0x3FFFFFFF;
constexpr int kOutputTimeBased = 1;
constexpr int kOutputDistanceBased = 2;
constexpr int kPatternStraightAB = 0;
// The look-ahead extrapolates a fix this long at most.
constexpr double kMaxFixAgeSeconds = 1.0;
// Marks waiting for their pulse at most (a jump of the position).
constexpr qint64 kMaxPendingMarks = 16;

double PreferenceDouble(CPreferencesEntry<double> CPreferences::*entry, double fallback)
{
    return g_pPreferences ? static_cast<double>((g_pPreferences->*entry).Get()) : fallback;
}

// Fractions of a millisecond are cut off: 0.1 s gives 100, 0.0005 s gives 0.
qint64 Milliseconds(double seconds)
{
    return static_cast<qint64>(seconds * 1000.0);
}

} // namespace

void CTrackLoggingThread::SetRemoteOutput(bool on)
{
    std::lock_guard<std::mutex> guard(s_OutputLock);
    if (s_OutputHigh.load() == on)
        return;
    if (on)
        ox_kestro_out0_set_high();
    else
        ox_kestro_out0_set_low();
    // Stored after the pin is driven, so GetRemoteOutput, which takes no lock, does not report a
    // level before it was written.
    s_OutputHigh.store(on);
}

bool CTrackLoggingThread::GetRemoteOutput()
{
    return s_OutputHigh.load();
}

// Moves the implement position along its velocity by the lead time plus the age of the last fix.
// At 3 m/s east, with 0.5 s lead and a fix 0.2 s old, the result lies 2.1 m further east; the
// height is unchanged.
CPosition CTrackLoggingThread::GetLookAheadPosition()
{
    CPosition position = m_ImplementPosition;
    const ENUPoint enu = position.GetENU();
    if (enu.east == kFPLNullDouble || enu.north == kFPLNullDouble)
        return position;
    // m_LastFixTime is a smoothed estimate and can lie slightly ahead of the clock, hence the
    // clamp at zero.
    double age = static_cast<double>(GuidanceNowMs() - m_LastFixTime) / 1000.0;
    if (age < 0.0)
        age = 0.0;
    // Fixes that stopped coming do not carry the position on for ever.
    if (age > kMaxFixAgeSeconds)
        age = kMaxFixAgeSeconds;
    const double t = m_LeadTime + age;
    position.SetENU(enu.east + m_VelocityEast * t, enu.north + m_VelocityNorth * t, enu.up);
    return position;
}

void CTrackLoggingThread::UpdateFixTiming(const SNavDataMessage& nav, const SGPSData& implement)
{
    const double t = implement.m_Time;
    // A negative m_LastFixUtc means that no fix was taken yet; the gap then counts as 0 and the
    // estimate below starts at the current time.
    const double d = m_LastFixUtc >= 0.0 ? t - m_LastFixUtc : 0.0;
    if (d < m_MinFixPeriod && d >= 0.05)
        m_MinFixPeriod = d;
    m_LastFixUtc = t;
    const qint64 now = GuidanceNowMs();
    if (d > 0.0 && m_MinFixPeriod < 99999.0) {
        m_Offline = nav.m_CrossTrackError;
        // Nine tenths of the step come from the fix period and one tenth from the measured time,
        // which damps uneven delivery. With a 0.2 s period and a fix 250 ms after the estimate,
        // the step is 25 + 180 = 205 ms.
        const double step = 0.1 * static_cast<double>(now - m_LastFixTime) + 0.9 * m_MinFixPeriod * 1000.0;
        m_LastFixTime += static_cast<qint64>(std::floor(step + 0.5));
    } else {
        // A repeated or backward fix time keeps the previous cross-track error and only restarts
        // the estimate.
        if (d > 0.0)
            m_Offline = nav.m_CrossTrackError;
        m_LastFixTime = now;
    }
}

void CTrackLoggingThread::UpdateRemoteOutput()
{
    const qint64 now = GuidanceNowMs();
    if (m_bCoverageLogging && std::fabs(m_Offline) < m_WithinDistance) {
        if (m_OutputType == kOutputDistanceBased && m_Pattern == kPatternStraightAB && m_LineLength > 0.0
            && m_MarkInterval > 0.0) {
            const ENUPoint x = GetLookAheadPosition().GetENU();
            if (x.east != kFPLNullDouble && x.north != kFPLNullDouble) {
                // Distance along the line from A, by projection onto AB; it is negative behind A.
                // The test of m_LineLength above keeps the division from meeting zero.
                const double s = ((x.east - m_PointA.east) * (m_PointB.east - m_PointA.east)
                                  + (x.north - m_PointA.north) * (m_PointB.north - m_PointA.north))
                                 / m_LineLength;
                // Rounding down keeps the marks evenly spaced on both sides of A: with a 2 m
                // interval, -0.5 m gives -1 and 0.5 m gives 0, so passing A counts as one mark.
                const double index = std::floor(s / m_MarkInterval);
                const qint32 k = std::fabs(index) < 1e9 ? static_cast<qint32>(index) : kNoMarkIndex;
                // The first index after a reset only sets the reference and gives no pulse.
                if (m_LastMarkIndex != kNoMarkIndex && k != kNoMarkIndex && k != m_LastMarkIndex) {
                    // Every mark crossed since the last check gets a pulse,
                    // also when one check crossed several.
                    const qint64 crossed = std::llabs(static_cast<qint64>(k) - m_LastMarkIndex);
                    CProgramLog::Log(eLogTrace, "Marking Point: %2d(%2d)  %6.2f", k, m_LastMarkIndex, s);
                    m_PendingMarks = static_cast<int>(std::min<qint64>(m_PendingMarks + crossed, kMaxPendingMarks));
                }
                m_LastMarkIndex = k;
                if (m_PendingMarks > 0 && !m_bPulseOn && now > m_PulseTime) {
                    --m_PendingMarks;
                    SetRemoteOutput(true);
                    m_bPulseOn = true;
                    // m_PulseTime has two uses: the end of the pulse while it is on, and the
                    // earliest start of the next one while it is off.
                    m_PulseTime = now + Milliseconds(PreferenceDouble(&CPreferences::m_duration, 0.1));
                }
            }
        } else if (m_OutputType == kOutputTimeBased && !m_bPulseOn && now > m_PulseTime) {
            SetRemoteOutput(true);
            m_bPulseOn = true;
            m_PulseTime = now + Milliseconds(PreferenceDouble(&CPreferences::m_duration, 0.1));
        }
    } else {
        // Forgetting the index here keeps the stretch driven while off the line or not logging
        // from being counted as crossed marks on return.
        m_LastMarkIndex = kNoMarkIndex;
        m_PendingMarks = 0;
    }
    // Outside the logging condition, so a running pulse still ends on time after logging stops.
    if (m_bPulseOn && now > m_PulseTime) {
        SetRemoteOutput(false);
        m_bPulseOn = false;
        if (m_OutputType == kOutputTimeBased)
            m_PulseTime = now + Milliseconds(PreferenceDouble(&CPreferences::m_timeBasedInterval, 10.0));
        else if (m_PendingMarks > 0)
            m_PulseTime = now + Milliseconds(PreferenceDouble(&CPreferences::m_duration, 0.1));
    }
}

void CTrackLoggingThread::ShowHighVdopWarning()
{
    const float vdop = m_ImplementVdop.load();
    PostBox(eBoxHighVdop, 1,
            QCoreApplication::translate("CTrackLoggingThread", "High VDOP") + " ("
                + QString::number(static_cast<double>(vdop), 'f', 1) + ")");
}

void CTrackLoggingThread::CheckHighVdop()
{
    CGDControllerBase* controller = LevellingController();
    if (!controller)
        return;
    const double level = PreferenceDouble(&CPreferences::m_vdopWarningLevel, 3.0);
    const double vdop = static_cast<double>(m_ImplementVdop.load());
    // A level of 0.01 or less turns the warning off, and readings of 99 or more do not count as
    // high.
    const bool high = vdop < 99.0 && vdop > level && level > 0.01;
    m_bHighVdop.store(high);
    // One warning per rise: at level 3.0 a reading of 3.4 warns and switches auto mode off once,
    // then stays silent until a reading no longer counts as high.
    m_bVdopArmed = m_bVdopArmed || !high;
    if (high && m_bVdopArmed) {
        ShowHighVdopWarning();
        m_bVdopArmed = false;
        controller->SetAutoMode(false, 0);
    }
}
