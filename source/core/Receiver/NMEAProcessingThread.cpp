#include "core/Receiver/NMEAProcessingThread.h"

#include "core/Guidance/GPSData.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/Receiver/TimeSetupDialog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

#include <cstdlib>
#include <utility>

CNMEAProcessingThread::CNMEAProcessingThread(int purpose) : CDataProcessingThread(purpose)
{
    m_parser.SetPurpose(purpose);
    m_parser.SetListener(this);
    m_receive.reserve(4096);
    m_work.reserve(4096);
    m_invalidLogTimer.Start();
    m_dataTimer.Start();
    if (g_pPreferences)
        m_viaSteeringController = g_pPreferences->m_steerline.Get();
}

CNMEAProcessingThread::~CNMEAProcessingThread()
{
    CProgramLog::Log(eLogTraceAll, "CNMEAProcessingThread::~CNMEAProcessingThread(void) ");
    if (isRunning())
        EndProcessing();
}

void CNMEAProcessingThread::SetDataTimeouts(int beforeFirstFix, int afterFix)
{
    m_initialTimeout = beforeFirstFix;
    m_fixTimeout = afterFix;
    m_dataTimeout = beforeFirstFix;
}

void CNMEAProcessingThread::AppendPending(const char* data, int count)
{
    const int room = kMaxPending - static_cast<int>(m_receive.size());
    if (count > room) {
        if (!m_overrunLogged)
            CProgramLog::Log(eLogWarning, "%s: NMEA data is not taken fast enough, %d bytes dropped",
                             "CNMEAProcessingThread", count - (room > 0 ? room : 0));
        m_overrunLogged = true;
        count = room > 0 ? room : 0;
    }
    m_receive.insert(m_receive.end(), data, data + count);
}

void CNMEAProcessingThread::ReceiveData(const char* data, int count)
{
    if (!data || count <= 0)
        return;
    {
        QMutexLocker guard(&m_receiveLock);
        AppendPending(data, count);
    }
    // Cut at once, not at the next task: the fix is on its way to guidance.
    Wake();
}

void CNMEAProcessingThread::ReceiveData(const std::vector<unsigned char>& data)
{
    if (data.empty())
        return;
    {
        QMutexLocker guard(&m_receiveLock);
        AppendPending(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
    }
    Wake();
}

void CNMEAProcessingThread::StartProcessing()
{
    m_parser.Fix().m_DataSource = m_purpose;
    m_stopFlag = false;
    m_dataFlowing = false;
    CDataProcessingThread::StartProcessing();
}

void CNMEAProcessingThread::EndProcessing()
{
    CProgramLog::Log(eLogTraceAll, "CNMEAProcessingThread::EndProcessing(void) ----STOP---- ");
    Stop(kStopWaitMs);
    m_stopFlag = true;
    {
        QMutexLocker guard(&m_receiveLock);
        m_receive.clear();
        m_overrunLogged = false;
    }
    m_dataTimeout = m_initialTimeout.load();
    PortClock().SleepMs(3);
}

void CNMEAProcessingThread::ProcessReceived()
{
    SGPSData& fix = m_parser.Fix();
    if (fix.m_DataSource == ePurpose_InvalidPort)
        fix.m_DataSource = m_purpose;
    {
        // The bytes are taken out under the lock and cut outside it, so the
        // port thread never waits on the parser.
        QMutexLocker guard(&m_receiveLock);
        m_work.swap(m_receive);
        m_overrunLogged = false;
    }
    // One reading of the port clock for everything the parser times now.
    const qint64 now = PortClock().NowMs();
    if (!m_work.empty()) {
        m_parser.SetAltitudeOffset(m_altitudeOffset.load());
        m_parser.Feed(m_work.data(), static_cast<int>(m_work.size()), now);
        m_work.clear();
    }
    // A GGA that waited long enough for the VTG of its epoch.
    m_parser.ReleaseOverdue(now);
}

void CNMEAProcessingThread::DoTask()
{
    // Whatever came since the thread was last woken, then the timers.
    ProcessReceived();
    SGPSData& fix = m_parser.Fix();

    // The invalid-fix warning may be written again once the interval passed.
    if (m_invalidLogTimer.Elapsed() > m_invalidLogInterval) {
        if (m_invalidLogInterval < 86400000)
            m_invalidLogInterval *= 2;
        if (fix.m_NMEAQuality == kNMEAQualityInvalid)
            fix.m_NMEAQuality = 0;
        m_invalidLogTimer.Restart();
    }

    CheckDataTimeout();
    ++m_taskRuns;
}

void CNMEAProcessingThread::CheckDataTimeout()
{
    const bool viaSteering = m_viaSteeringController.load();
    if (m_dataTimer.Elapsed() > m_dataTimeout.load()) {
        if (!viaSteering && !TimeSetupOpen() && DisplayAlarmState(eAlarmNoGPSPositions) != 1)
            Publish(MakeThreadedMessage<SSetAlarmOnMessage>(eAlarmNoGPSPositions));
        // Checked again one time-out later (an alarm put away meanwhile comes
        // back); the restart is no sign of data, so nothing is cleared until
        // a GGA comes again.
        m_dataTimer.Restart();
        m_dataFlowing = false;
        return;
    }
    if (!m_dataFlowing)
        return;
    int alarm = eAlarmNoGPSPositions;
    if (viaSteering)
        alarm = m_purpose == ePurpose_ImplementController ? eAlarmNoImplementControllerComms : eAlarmNoSteeringControllerComms;
    if (DisplayAlarmState(alarm) == 1)
        Publish(MakeThreadedMessage<SSetAlarmOffMessage>(alarm));
}

int CNMEAProcessingThread::DisplayAlarmState(int alarm) const
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    return app ? app->IsDisplayAlarmActive(alarm) : 0;
}

bool CNMEAProcessingThread::TimeSetupOpen() const
{
    return TimeSetupDialog::IsActive();
}

void CNMEAProcessingThread::OnGGAFix(const SGPSData& fix)
{
    // The time-out restarts before the fix leaves, so whoever acts on the fix
    // finds it counted from that fix.
    m_dataTimer.Restart();
    m_dataTimeout = m_fixTimeout.load();
    m_dataFlowing = true;
    Publish(MakeThreadedMessage<SGPSDataMessage>(fix));
}

void CNMEAProcessingThread::OnZDA(int hours)
{
    if (!g_pPreferences || g_pPreferences->m_timeZone.Get() != 0 || std::abs(hours) < 3)
        return;
    CProgramLog::Log(eLogInfo, "Timezone auto adjusted to %d.", hours);
    // Stored at once, so that the next ZDA finds a zone chosen.
    g_pPreferences->m_timeZone.Store(hours);
    ApplyTimeZone(hours);
}

void CNMEAProcessingThread::ApplyTimeZone(int hours)
{
    const auto apply = [hours] {
        CPelvanApplication::SetTimeZone(hours);
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kCoreUIMessage, eTimeZoneChanged));
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
    else
        apply(); // no GUI thread: nobody else formats local times
}
