#ifndef CORE_CONTROLLERMANAGER_H
#define CORE_CONTROLLERMANAGER_H

// Device drivers ("controllers") and the thread that steps them every 10 ms.

#include "plugins/PluginManager/AbstractController.h"
#include "utilities/ThreadEndMark.h"
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class CControllerManager : public QThread
{
public:
    CControllerManager();
    ~CControllerManager() override;

    void AddController(CAbstractController* controller);
    // Takes a controller off the list (the caller owns it again); returns
    // once no step of it is under way. False when it was not on the list.
    bool RemoveController(CAbstractController* controller);
    CAbstractController* FindControllerByName(const QString& name);
    CAbstractController* FindControllerByType(int type);
    // Runs the call under the manager's lock: no controller is stepped while
    // it runs (a form that polls a driver from its own timer steps it this
    // way). The lock is not recursive: the call must not find, add or
    // remove controllers.
    void RunLocked(const std::function<void()>& call);
    // The registered GPS receiver components (0 to 2 on the display).
    int CountGPSReceivers();
    // Sets the run flag, then starts the thread: a Halt that comes before the
    // thread runs is never lost.
    void StartThread();
    // Clears the run flag and waits up to 1000 ms for the thread.
    void Halt();
    // Halt, then deletes every controller.
    void Stop();

protected:
    void run() override;

private:
    CThreadEndMark m_endMark;
    QMutex m_lock;
    QList<CAbstractController*> m_controllers;
    std::atomic<bool> m_run{false};
    int m_lastVehicleFix = -1;
    int m_lastImplementFix = -1;
};

#endif
