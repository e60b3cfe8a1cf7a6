#include "core/Operations/Coverage/CoverageLoggingThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/EventRecord.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/SectionLayout.h"
#include "utilities/ProgramLog.h"

#include <QMutexLocker>

#include <chrono>
#include <cmath>

std::atomic<CCoverageLoggingThread*> CCoverageLoggingThread::s_pInstance{nullptr};

#include "core/Operations/Coverage/OperationsManager.h"

namespace {

// Application states as they travel on the bus.
enum { kNoField = 1, kCreatingField = 2, kFieldDefined = 3, kClosingField = 4, kShuttingDown = 6 };
const int kFieldBoxId = 57436;

CImplement* CurrentImplement()
{
    return COperationsManager::CurrentImplement();
}

} // namespace

CCoverageLoggingThread::CCoverageLoggingThread(COperationsManager* owner)
    : CSubscriberThread(10, 10), m_pOwner(owner), m_bFieldActive(false), m_LayerCount(0), m_LastFixTimeMs(0),
      m_bLogging(false), m_LoggingTime(0.0), m_LoggingDistance(0.0)
{
    for (int i = 0; i < kMaxLayers; ++i) {
        m_Layers[i].SetIndex(i);
        m_Layers[i].SetBeforeCardWrite([this] { NoteCardWrite(); });
    }
    for (int i = 0; i < 8; ++i)
        m_StatesPublished[i] = m_StatesHandled[i] = 0;
    s_pInstance.store(this);
    // The visit record of the event takes its cover columns from here.
    CEventRecord::SetCoverageSource([this](SCoverageTotals& totals) { return GetVisitTotals(totals); });
}

CCoverageLoggingThread::~CCoverageLoggingThread()
{
    CEventRecord::SetCoverageSource(nullptr);
    StopThread();
    RemoveAllLayers();
    CCoverageLoggingThread* self = this;
    s_pInstance.compare_exchange_strong(self, nullptr);
    m_pLastFix.reset();
}

CCoverageLoggingThread* CCoverageLoggingThread::GetInstance()
{
    return s_pInstance.load();
}

void CCoverageLoggingThread::StartThread()
{
    {
        // The thread runs on from the last field: not while it handles a
        // message.
        QMutexLocker guard(&m_HandlingLock);
        ResetTotals();
    }
    Subscribe(kAppStateMessage, true);
    Start(QThread::NormalPriority);
}

void CCoverageLoggingThread::StopThread()
{
    const bool running = isRunning();
    Stop(5000);
    if (running)
        RemoveAllLayers();
}

void CCoverageLoggingThread::ResetTotals()
{
    m_pLastFix.reset();
    m_Motion.Reset();
    m_bLogging = false;
    m_bLoggingSwitchedOn = false;
    m_LoggingTime = 0.0;
    m_LoggingDistance = 0.0;
}

bool CCoverageLoggingThread::AddLayer(CSectionLayout* source)
{
    const int count = m_LayerCount.load();
    if (count >= kMaxLayers) {
        CProgramLog::Log(eLogError, "Coverage logging: no room for a fifth coverage layer; the layout is not recorded");
        return false;
    }
    m_Layers[count].SetSource(source);
    m_Layers[count].SetImplement(CurrentImplement());
    m_LayerCount.store(count + 1);
    return true;
}

void CCoverageLoggingThread::RemoveAllLayers()
{
    const int count = m_LayerCount.load();
    for (int i = 0; i < count; ++i) {
        CSectionLayout* source = m_Layers[i].GetSource();
        m_Layers[i].Reset();
        if (source)
            source->ClearRowVarieties();
    }
    m_LayerCount.store(0);
}

bool CCoverageLoggingThread::GetVisitTotals(SCoverageTotals& totals)
{
    // Not while a message is being handled: the totals are whole.
    QMutexLocker guard(&m_HandlingLock);
    totals.m_loggedTime = m_LoggingTime.load();
    totals.m_loggedDistance = m_LoggingDistance.load();
    totals.m_visitArea = m_Layers[0].GetLoggedArea();
    totals.m_visitQuantity = m_Layers[0].GetLoggedAmount();
    return true;
}

CCoverageLayer* CCoverageLoggingThread::GetLayer(int i)
{
    return i >= 0 && i < kMaxLayers ? &m_Layers[i] : nullptr;
}

CCoverageLayer* CCoverageLoggingThread::FindLayerForSource(CSectionLayout* source)
{
    const int count = m_LayerCount.load();
    for (int i = 0; i < count; ++i) {
        if (m_Layers[i].GetSource() == source)
            return &m_Layers[i];
    }
    return nullptr;
}

CBoundingRect CCoverageLoggingThread::GetCoverageExtent()
{
    CBoundingRect extent;
    const int count = m_LayerCount.load();
    for (int i = 0; i < count; ++i) {
        const CBoundingRect rect = m_Layers[i].GetCoverageStore()->GetRect();
        if (rect.IsValid())
            extent.Extend(rect);
    }
    return extent;
}

void CCoverageLoggingThread::ProcessMessages()
{
    const int waiting = PendingMessageCount();
    if (waiting <= 0)
        return;
    if (waiting > kLongQueue)
        CProgramLog::Log(eLogWarning, "Long Queue: %3d - %s", waiting, qPrintable(GetName()));
    for (int i = 0; i < waiting; ++i) {
        SThreadedMessagePtr message;
        if (!TakeMessage(message))
            break;
        if (message)
            Dispatch(message);
    }
}

void CCoverageLoggingThread::CloseStripsForSummary()
{
    QMutexLocker guard(&m_HandlingLock);
    m_bHeld.store(true);
    LogOff();
}

void CCoverageLoggingThread::ForgetSource(CSectionLayout* source)
{
    if (!source)
        return;
    QMutexLocker guard(&m_HandlingLock);
    for (int i = 0; i < kMaxLayers; ++i) {
        if (m_Layers[i].GetSource() == source) {
            m_Layers[i].CloseStrips();
            m_Layers[i].SetSource(nullptr);
        }
    }
}

void CCoverageLoggingThread::Dispatch(const SThreadedMessagePtr& message)
{
    QMutexLocker guard(&m_HandlingLock);
    switch (message->m_Type) {
    case kNavDataMessage:
        OnNavData(message);
        break;
    case kOperationEventMessage:
        OnOperationEvent(message);
        break;
    case kMessageBoxResultMessage:
        OnNotificationResponse(message);
        break;
    case kAppStateMessage:
        OnAppStateChange(message);
        break;
    case kCoreUIMessage:
        OnOperatorCommand(message);
        break;
    default:
        break; // the rest: drained and dropped
    }
}

void CCoverageLoggingThread::OnNavData(SThreadedMessagePtr message)
{
    const SNavDataMessage* nav = static_cast<const SNavDataMessage*>(message.get());
    if (!nav || !nav->m_pImplementGPSData || m_bHeld.load())
        return;
    const SGPSData& fix = *nav->m_pImplementGPSData;
    if (fix.m_Position.IsNull())
        return;
    bool anyOn = false;
    const int count = m_LayerCount.load();
    const int swath = static_cast<qint16>(nav->m_CurrentSwathNumber & 0xFFFF);
    const CFixMotion::SMotion motion = m_Motion.Take(fix);
    for (int i = 0; i < count; ++i) {
        if (CSectionLayout* source = m_Layers[i].GetSource()) {
            if (source->IsAnySectionOn())
                anyOn = true;
        }
    }
    const qint64 now = GuidanceNowMs();
    // The sections' time goes on while they are on, across a jump or a
    // lost fix too; it is counted before the layers take the fix, so that
    // what they write at it goes with the time up to it.
    const bool logged = anyOn && m_bLogging && m_pLastFix;
    if (logged)
        m_LoggingTime.store(m_LoggingTime.load() + static_cast<double>(now - m_LastFixTimeMs) / 1000.0);
    for (int i = 0; i < count; ++i) {
        m_Layers[i].SetSwathNumber(swath);
        m_Layers[i].OnFix(fix, motion);
    }
    // A jump ends the strips: the step across it is no distance driven.
    // Standing, the receiver's scatter is none either: the distance is
    // measured from where the implement last moved to.
    const ENUPoint here = fix.m_Position.GetENU();
    if (logged && !motion.jumped) {
        if (!motion.standing) {
            m_LoggingDistance.store(m_LoggingDistance.load() +
                                    std::hypot(here.east - m_DrivenFromEast, here.north - m_DrivenFromNorth));
            m_DrivenFromEast = here.east;
            m_DrivenFromNorth = here.north;
        }
    } else {
        m_DrivenFromEast = here.east;
        m_DrivenFromNorth = here.north;
    }
    m_bLogging = anyOn;
    if (m_pLastFix)
        *m_pLastFix = fix; // reuses the record: no allocation per fix
    else
        m_pLastFix = std::make_shared<SGPSData>(fix);
    m_LastFixTimeMs = now;
}

void CCoverageLoggingThread::NoteCardWrite()
{
    // The time logged goes into the coverage history's marks before the
    // coverage goes to the card, for the repair of a visit a power cut ends
    // (the strips' closing times are whole seconds): a cut between the two
    // leaves a time that was logged.
    if (m_pOwner && m_bFieldActive.load() &&
        !m_pOwner->GetCoverageHistory().NoteLoggedSoFar(CoverageWallClockNow(), m_LoggingTime.load()))
        CProgramLog::Log(eLogWarning, "Coverage logging: the time logged could not be kept in the coverage history");
}

void CCoverageLoggingThread::OnOperationEvent(SThreadedMessagePtr)
{
}

void CCoverageLoggingThread::OnOperatorCommand(SThreadedMessagePtr message)
{
    if (message->m_SubType == kLoggingOffCommand)
        m_bLoggingSwitchedOn = false;
    // The layers' coverage of this visit starts when the operator switches
    // logging on, not when its first strip closes.
    if (message->m_SubType != kLoggingOnCommand)
        return;
    const QDateTime now = CoverageWallClockNow();
    const int count = m_LayerCount.load();
    for (int i = 0; i < count; ++i)
        m_Layers[i].NoteLoggingOn(now);
    // The moment goes on the card at once: a visit cut off by a power
    // failure is repaired from it. A controller that reports its switch
    // again and again writes it once.
    if (m_bLoggingSwitchedOn || !m_pOwner || !m_bFieldActive.load())
        return;
    m_bLoggingSwitchedOn = true;
    if (!m_pOwner->GetCoverageHistory().NoteLoggingOn(now, m_LoggingTime.load()))
        CProgramLog::Log(eLogWarning, "Coverage logging: the moment LOGGING was switched on could not be kept in the "
                                      "coverage history");
}

void CCoverageLoggingThread::OnNotificationResponse(SThreadedMessagePtr message)
{
    const SMessageBoxResultMessage* result = static_cast<const SMessageBoxResultMessage*>(message.get());
    if (result && result->m_pResult)
        CProgramLog::Log(eLogTraceAll, "CCoverageLoggingThread::OnNotificationResponse( Dialog %d, Result %d )",
                         result->m_pResult->m_nRequestId, result->m_pResult->m_nResult);
}

void CCoverageLoggingThread::OnAppStateChange(SThreadedMessagePtr message)
{
    const int state = message->m_SubType;
    switch (state) {
    case kNoField:
    case kShuttingDown:
        m_bFieldActive.store(false);
        m_bHeld.store(false);
        LogOff();
        RemoveAllLayers();
        // The next visit's record starts from nothing covered.
        ResetTotals();
        break;
    case kCreatingField: {
        m_bFieldActive.store(false);
        m_bHeld.store(false);
        const int count = m_LayerCount.load();
        for (int i = 0; i < count; ++i)
            m_Layers[i].LoadAllExistingCoverage();
        break;
    }
    case kFieldDefined:
        Subscribe(kCoreUIMessage, true);
        Subscribe(kNavDataMessage, true);
        Subscribe(kOperationEventMessage, true);
        Subscribe(kMessageBoxResultMessage, true);
        m_bFieldActive.store(true);
        Publish(SMessageBoxDataMessage::Close(QString::number(kFieldBoxId), 0));
        break;
    case kClosingField:
        UnSub(kNavDataMessage);
        UnSub(kCoreUIMessage);
        UnSub(kOperationEventMessage);
        UnSub(kMessageBoxResultMessage);
        LogOff();
        break;
    default:
        break;
    }
    if (state >= 0 && state < 8) {
        QMutexLocker guard(&m_HandledLock);
        ++m_StatesHandled[state];
        m_HandledChanged.notify_all();
    }
}

void CCoverageLoggingThread::NoteStatePublished(int state)
{
    if (state < 0 || state >= 8 || !isRunning())
        return;
    QMutexLocker guard(&m_HandledLock);
    ++m_StatesPublished[state];
}

bool CCoverageLoggingThread::WaitForStateHandled(int state, int timeoutMs)
{
    if (state < 0 || state >= 8)
        return false;
    if (!isRunning())
        return true; // nothing records: nothing to wait for
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QMutexLocker guard(&m_HandledLock);
    while (m_StatesHandled[state] < m_StatesPublished[state]) {
        if (m_HandledChanged.wait_until(m_HandledLock, deadline) == std::cv_status::timeout
            && m_StatesHandled[state] < m_StatesPublished[state]) {
            CProgramLog::Log(eLogError, "Coverage logging thread did not handle state %d within %d ms", state,
                             timeoutMs);
            return false;
        }
    }
    return true;
}

void CCoverageLoggingThread::LogOff()
{
    if (!m_bLogging)
        return;
    CProgramLog::Log(eLogTrace3, "Log off...");
    const int count = m_LayerCount.load();
    for (int i = 0; i < count; ++i)
        m_Layers[i].CloseStrips();
    m_bLogging = false;
}
