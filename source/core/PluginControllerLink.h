#ifndef CORE_PLUGINCONTROLLERLINK_H
#define CORE_PLUGINCONTROLLERLINK_H

// Controllers that live with their plugins, below the core runtime, are
// stepped by the controller manager through a link: a controller that hands
// every step on to the plugin's one. The links of one kind are kept by
// plugin controller, so that the plugin can take its controller back.

#include "core/ControllerManager.h"
#include "core/System.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

template <class T>
class CPluginControllerLink : public CAbstractController
{
public:
    explicit CPluginControllerLink(T* controller) : CAbstractController(controller->GetKind()), m_pController(controller)
    {
    }

    T* Controller() const { return m_pController; }

    int GetType() override { return m_pController->GetType(); }
    void NewPosition(const SGPSData& fix) override { m_pController->NewPosition(fix); }
    bool Init() override { return m_pController->Init(); }
    bool Start() override { return m_pController->Start(); }
    bool Stop() override { return m_pController->Stop(); }
    void Update() override { m_pController->Update(); }
    QString GetName() override { return m_pController->GetName(); }
    QString GetStatusText() override { return m_pController->GetStatusText(); }
    bool IsReady() override { return m_pController->IsReady(); }
    int GetKind() override { return m_pController->GetKind(); }

protected:
    T* m_pController;
};

// The links of one kind (Link derives from CPluginControllerLink<T>).
template <class T, class Link>
class CPluginControllerLinks
{
public:
    // Makes the controller's link and hands it to the controller manager,
    // which owns it from then on.
    void Add(T* controller)
    {
        CControllerManager* manager = CSystem::getControllerManager();
        if (!manager) {
            CProgramLog::Log(eLogWarning, "No controller manager: %s is not run",
                             controller->GetName().toLatin1().constData());
            return;
        }
        auto* link = new Link(controller);
        {
            QMutexLocker guard(&m_lock);
            m_links[controller] = link;
        }
        manager->AddController(link);
    }
    // Takes the link off the manager's list (no step is under way once this
    // returns) and deletes it.
    void Remove(T* controller)
    {
        Link* link = nullptr;
        {
            QMutexLocker guard(&m_lock);
            auto found = m_links.find(controller);
            if (found == m_links.end())
                return;
            link = found->second;
            m_links.erase(found);
        }
        CControllerManager* manager = CSystem::getControllerManager();
        if (manager && manager->RemoveController(link))
            delete link;
        // Otherwise the controller manager let go of it already (and
        // deleted it when it stopped).
    }
    // The plugin controller of the first controller of the type.
    static T* FindByType(int type)
    {
        CControllerManager* manager = CSystem::getControllerManager();
        auto* link = manager ? dynamic_cast<Link*>(manager->FindControllerByType(type)) : nullptr;
        return link ? link->Controller() : nullptr;
    }

private:
    QMutex m_lock;
    std::map<T*, Link*> m_links;
};

#endif
