#ifndef CORE_GUI_GUISUBSCRIBER_H
#define CORE_GUI_GUISUBSCRIBER_H

// The bus thread that turns bus messages into calls of the plugins'
// listener interfaces on the GUI thread.

#include "SubscriberThread.h"

#include <QList>
#include <QMutex>

class CRunScreen;

class CGUISubscriber : public CSubscriberThread
{
public:
    CGUISubscriber();
    ~CGUISubscriber() override;

    QString GetName() override { return "CGUISubscriber"; }

    // Subscribes to the message types and starts the thread.
    void Start();
    // Empties every listener list and drains the queue.
    void ClearListeners();
    void AddGuidanceListener(CRunScreen* listener);
    int GuidanceListenerCount();

private:
    QMutex m_listenerLock;
    QList<CRunScreen*> m_guidanceListeners;
};

#endif
