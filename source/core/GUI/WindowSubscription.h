#ifndef CORE_GUI_WINDOWSUBSCRIPTION_H
#define CORE_GUI_WINDOWSUBSCRIPTION_H

// A window's subscription to bus message types: the dispatcher's record of
// the window as the receiver of every type subscribed (always queued, so the
// messages arrive as custom events on the GUI thread). It unsubscribes
// everything when it goes.

#include "core/Bus/MessagingProtocol.h"

class CWindowSubscription
{
public:
    explicit CWindowSubscription(QObject* window);
    ~CWindowSubscription();
    CWindowSubscription(const CWindowSubscription&) = delete;
    CWindowSubscription& operator=(const CWindowSubscription&) = delete;

    // False for a type of 128 or more (reported) or one the dispatcher refuses.
    bool Subscribe(int messageType);
    // True when the window was subscribed to the type.
    bool Unsubscribe(int messageType);
    void UnsubscribeAll();

private:
    SSubscriberRecord m_record;
};

#endif
