#ifndef CORE_GUIDANCE_GUIDANCETHREAD_H
#define CORE_GUIDANCE_GUIDANCETHREAD_H

// The guidance thread: takes up the field when the application enters
// eFieldDefined and lets it go on any other state, and keeps the newest
// vehicle and implement fixes for the controllers.

#include "core/Guidance/GPSData.h"
#include "core/Bus/SubscriberThread.h"

#include <QMutex>

#include <atomic>

class CGuidanceThread : public CSubscriberThread
{
public:
    CGuidanceThread();
    ~CGuidanceThread() override;

    QString GetName() override { return "CGuidanceThread"; }

    // Whether the thread holds the field; read without a lock.
    bool IsFieldDefined() const { return m_fieldDefined.load(); }

    // Copies of the newest fixes (empty records while no guidance thread runs).
    static SGPSData GetImplementGPSData();
    static SGPSData GetAuxiliaryGPSData();
    // Stores a new vehicle fix and the implement fix derived from it.
    static void SetFixes(const SGPSData& vehicle, const SGPSData& implement);

private:
    void OnApplicationState(SThreadedMessagePtr message);

    std::atomic<bool> m_fieldDefined{false};

    static QMutex s_fixLock;
    static SGPSData s_vehicleFix;
    static SGPSData s_implementFix;

    PELVAN_DECLARE_MESSAGE_MAP()
};

#endif
