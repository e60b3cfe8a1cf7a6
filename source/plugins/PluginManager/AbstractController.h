#ifndef PLUGINS_PLUGINMANAGER_ABSTRACTCONTROLLER_H
#define PLUGINS_PLUGINMANAGER_ABSTRACTCONTROLLER_H

// The base of every device driver ("controller") the controller manager
// (core/ControllerManager.h) steps. It sits with the plugins, which make and
// register the drivers, so that a plugin reaches its driver's operations
// without including the core runtime above it, and the base's type
// information is built in this layer.

#include <QMutex>
#include <QString>

struct SGPSData;

class QEvent;
class QObject;

class CAbstractController
{
public:
    explicit CAbstractController(int kind);
    virtual ~CAbstractController();

    virtual int GetType() = 0;
    // A new fix (the implement's for kinds 7 and 8, the vehicle's otherwise).
    virtual void NewPosition(const SGPSData& fix) { (void)fix; }
    virtual bool Init() { return true; }
    virtual bool Start() { return true; }
    virtual bool Stop() { return true; }
    virtual void Update() {}
    virtual QString GetName() = 0;
    virtual QString GetStatusText() { return "Some Controller"; }
    virtual bool IsReady() = 0;
    virtual void PostEvent(QEvent* event);
    virtual void SetEventReceiver(QObject* receiver) { m_pEventReceiver = receiver; }
    virtual int GetKind() { return m_kind; }
    // True for a GPS receiver's component: the guidance thread gathers one
    // fix of each receiver into a computation.
    virtual bool IsGPSReceiver() { return false; }

protected:
    QMutex m_controllerLock; // free for the derived controller's own data

private:
    friend class CControllerManager;
    QObject* m_pEventReceiver = nullptr;
    int m_kind;
    int m_callCount = 0;
    int m_totalTime = 0;
};

#endif
