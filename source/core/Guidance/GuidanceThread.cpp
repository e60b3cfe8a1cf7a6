#include "core/Guidance/GuidanceThread.h"

#include "core/Bus/BusMessageTypes.h"

QMutex CGuidanceThread::s_fixLock;
SGPSData CGuidanceThread::s_vehicleFix;
SGPSData CGuidanceThread::s_implementFix;

PELVAN_BEGIN_MESSAGE_MAP(CGuidanceThread)
    PELVAN_ON_MESSAGE(kAppStateMessage, OnApplicationState)
PELVAN_END_MESSAGE_MAP()

CGuidanceThread::CGuidanceThread() : CSubscriberThread(10, 10)
{
    Subscribe(kAppStateMessage, true);
}

CGuidanceThread::~CGuidanceThread()
{
    Stop(5000);
    UnSubAll();
}

void CGuidanceThread::OnApplicationState(SThreadedMessagePtr message)
{
    m_fieldDefined = message->m_SubType == eFieldDefined;
}

SGPSData CGuidanceThread::GetImplementGPSData()
{
    QMutexLocker guard(&s_fixLock);
    return s_vehicleFix;
}

SGPSData CGuidanceThread::GetAuxiliaryGPSData()
{
    QMutexLocker guard(&s_fixLock);
    return s_implementFix;
}

void CGuidanceThread::SetFixes(const SGPSData& vehicle, const SGPSData& implement)
{
    QMutexLocker guard(&s_fixLock);
    s_vehicleFix = vehicle;
    s_implementFix = implement;
}
