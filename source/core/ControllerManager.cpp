/*
 * Steps a shared list of controllers on one thread, handing each a new GPS fix before its Update.
 * One mutex covers the list: the thread holds it for a whole pass, so a lookup, a change to the
 * list or a RunLocked call waits until the pass ends. The atomic run flag links StartThread and
 * Halt to the loop in run, which starts the listed controllers first and stops those still listed
 * when it leaves.
 */
#include "core/ControllerManager.h"

#include "core/Guidance/GuidanceThread.h"
#include "core/Bus/MessagingProtocol.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/SystemControl.h"

#include <QElapsedTimer>
#include <QEvent>

#include <sys/syscall.h>
#include <unistd.h>

CControllerManager::CControllerManager() = default;

// Stop may give up waiting after its time limit, so the second wait, which has none, is what keeps
// the thread object alive until run has returned.
CControllerManager::~CControllerManager()
{
    Stop();
    wait(); // never destroyed while its thread runs
    m_endMark.Joined();
}

// The list owns what is added from here on, and Stop deletes each entry, so a pointer may be on
// the list only once. A null is logged and refused, because the loops over the list call through
// each entry unchecked.
void CControllerManager::AddController(CAbstractController* controller)
{
    if (!controller) {
        PELVAN_ASSERT(controller != nullptr);
        CProgramLog::Log(eLogError, "Attempt to add Null controller to system!");
        return;
    }
    QMutexLocker guard(&m_lock);
    m_controllers.append(controller);
}

bool CControllerManager::RemoveController(CAbstractController* controller)
{
    QMutexLocker guard(&m_lock); // held by the thread for a whole pass
    return m_controllers.removeOne(controller);
}

// Returns the first match in the order of adding, or null. The lock is released on return, so it
// does not protect the controller the caller then uses.
CAbstractController* CControllerManager::FindControllerByName(const QString& name)
{
    QMutexLocker guard(&m_lock);
    for (CAbstractController* controller : m_controllers) {
        if (controller->GetName() == name)
            return controller;
    }
    return nullptr;
}

CAbstractController* CControllerManager::FindControllerByType(int type)
{
    QMutexLocker guard(&m_lock);
    for (CAbstractController* controller : m_controllers) {
        if (controller->GetType() == type)
            return controller;
    }
    return nullptr;
}

void CControllerManager::RunLocked(const std::function<void()>& call)
{
    if (!call)
        return;
    QMutexLocker guard(&m_lock);
    call();
}

int CControllerManager::CountGPSReceivers()
{
    QMutexLocker guard(&m_lock);
    int count = 0;
    for (CAbstractController* controller : m_controllers) {
        if (controller->IsGPSReceiver())
            ++count;
    }
    return count;
}

void CControllerManager::StartThread()
{
    if (isRunning())
        return;
    // Forgets the counters of an earlier run, so that the first valid fix counts as new even when
    // its counter has not moved. The thread is not running here, so nothing else touches them.
    m_lastVehicleFix = -1;
    m_lastImplementFix = -1;
    m_run = true;
    start();
}

void CControllerManager::Halt()
{
    m_run = false;
    if (!wait(1000))
        CProgramLog::Log(eLogWarning, "CControllerManager thread didn't finish");
    else
        m_endMark.Joined();
}

void CControllerManager::Stop()
{
    Halt();
    QMutexLocker guard(&m_lock);
    qDeleteAll(m_controllers);
    m_controllers.clear();
}

void CControllerManager::run()
{
    // Declared first and so destroyed last, after the guard at the end of run has released the
    // lock.
    CThreadEndMark::EndScope end(m_endMark);
    CProgramLog::Log(eLogDebug, "CControllerManager thread %d starting", static_cast<int>(::syscall(SYS_gettid)));
    {
        QMutexLocker guard(&m_lock);
        for (CAbstractController* controller : m_controllers) {
            controller->Start();
            controller->m_callCount = 0;
            controller->m_totalTime = 0;
        }
    }

    QElapsedTimer cycle;
    QElapsedTimer step;
    while (m_run) {
        if (SystemControl::IsSuspended()) {
            // 1 s in short steps, so that a halt is seen at once.
            for (int i = 0; i < 20 && m_run; ++i)
                CThreadUtils::msleep(50);
            continue;
        }
        // Started after the suspend check, so a pause is not counted as a long cycle.
        cycle.start();
        // The implement's fix (the vehicle's where no implement is derived)
        // for most controllers; the auxiliary receiver's for kinds 7 and 8.
        const SGPSData vehicleFix = CGuidanceThread::GetImplementGPSData();
        const SGPSData implementFix = CGuidanceThread::GetAuxiliaryGPSData();
        // A record without a fix (counter 0) is never handed out.
        const bool newVehicleFix = vehicleFix.m_FixCounter != 0 && vehicleFix.m_FixCounter != m_lastVehicleFix;
        // A fix is new when its counter differs from the last pass: 41 then 42 is handed out, 42
        // then 42 is not.
        const bool newImplementFix =
            implementFix.m_FixCounter != 0 && implementFix.m_FixCounter != m_lastImplementFix;
        {
            QMutexLocker guard(&m_lock);
            step.start();
            for (CAbstractController* controller : m_controllers) {
                const int kind = controller->GetKind();
                if (kind == 7 || kind == 8) {
                    if (newImplementFix)
                        controller->NewPosition(implementFix);
                } else if (newVehicleFix) {
                    controller->NewPosition(vehicleFix);
                }
                // Update runs in each pass, with or without a new fix.
                controller->Update();
                // restart returns the time since the previous controller finished and begins the
                // next measurement, so one timer covers the whole list.
                const int stepTime = static_cast<int>(step.restart());
                ++controller->m_callCount;
                controller->m_totalTime += stepTime;
                if (stepTime > 50)
                    CProgramLog::Log(eLogDebug, "%s controller took %dms!!",
                                     controller->GetName().toLatin1().constData(), stepTime);
            }
        }
        // Stored after the pass, once for all controllers, so that each of them saw the same fix
        // as new.
        m_lastVehicleFix = vehicleFix.m_FixCounter;
        m_lastImplementFix = implementFix.m_FixCounter;
        const int elapsed = static_cast<int>(cycle.elapsed());
        // Fills the cycle up to 10 ms: a pass of 3 ms sleeps 7. From 10 to 200 ms the next pass
        // follows at once, and above 200 ms it is also logged.
        if (elapsed <= 9)
            CThreadUtils::msleep(static_cast<unsigned long>(10 - elapsed));
        else if (elapsed > 200)
            CProgramLog::Log(eLogDebug, "Controller loop longer than realtime, took %dms!!", elapsed);
    }

    QMutexLocker guard(&m_lock);
    for (CAbstractController* controller : m_controllers) {
        controller->Stop();
        // A controller that was never stepped is left out, which also avoids dividing by zero.
        // With 240 calls and 600 ms the average is 2.5 ms.
        if (controller->m_callCount > 0)
            CProgramLog::Log(eLogInfo, "Controller %s was called %d times; total time = %dms (average = %.1fms)",
                             controller->GetName().toLatin1().constData(), controller->m_callCount,
                             controller->m_totalTime,
                             static_cast<double>(controller->m_totalTime) / controller->m_callCount);
    }
}
