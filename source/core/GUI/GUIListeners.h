#ifndef CORE_GUI_GUILISTENERS_H
#define CORE_GUI_GUILISTENERS_H

// The listener interfaces through which plugins and widgets hear bus
// messages on the GUI thread (the GUI subscriber calls them), and the small
// records built for them. A class that listens inherits the interface as an
// extra base and registers itself with CGUISubscriber; the subscriber does
// not own it. The records live on the GUI thread's stack for one call.

#include "core/Bus/MessagingProtocol.h"

struct SNavDataMessage;

// Application state (bus type 2): the new state (EAppState).
struct SStateChangeEvent
{
    int m_nState;
};

// Operation events (bus type 11).
struct SOperationEvent
{
    int m_nEvent;
    int m_nArgument; // always 0 from the GUI subscriber
};

// Hardware and device events (bus type 12): the sub-type.
struct SHardwareEvent
{
    int m_nEvent;
};

// Receiver configuration events (bus type 5). Events 0 to 3 and 13 carry the
// receiver configuration record in the message they came in (an
// SGPSConfigurationInfoMessage of the receivers); event 7 carries none (an
// empty configuration).
class SGPSEvent
{
public:
    SGPSEvent(int type, SThreadedMessagePtr message) : m_nType(type), m_pMessage(std::move(message)) {}

    int GetType() const { return m_nType; }
    bool HasConfiguration() const { return m_pMessage != nullptr; }
    // The message that holds the configuration (the receivers'
    // SGPSConfigurationInfoMessage), or null for an empty configuration. The
    // payload is shared and never changed after publication.
    template <class TConfigurationMessage>
    const TConfigurationMessage* GetConfigurationMessage() const
    {
        return static_cast<const TConfigurationMessage*>(m_pMessage.get());
    }

private:
    int m_nType;
    SThreadedMessagePtr m_pMessage;
};

// Listeners are never deleted through their interface.

// Operator commands (bus type 0): the sub-type.
class ICoreUIListener
{
public:
    virtual void OnCoreUIEvent(int value) = 0;
protected:
    ~ICoreUIListener() = default;
};

// Notices (bus type 1): the sub-type.
class IViewControlListener
{
public:
    virtual void OnViewControlEvent(int value) = 0;
protected:
    ~IViewControlListener() = default;
};

class IStateChangeListener
{
public:
    virtual void OnStateChange(const SStateChangeEvent& event) = 0;
protected:
    ~IStateChangeListener() = default;
};

// Navigation records (bus type 4): every listener of one record gets the
// same private copy, valid during the call.
class IGuidanceListener
{
public:
    virtual void OnGuidanceData(const SNavDataMessage* navData) = 0;
protected:
    ~IGuidanceListener() = default;
};

class IGPSEventListener
{
public:
    virtual void OnGPSEvent(const SGPSEvent& event) = 0;
protected:
    ~IGPSEventListener() = default;
};

// Steering controller messages (bus types 6, 7 and 8): the message itself.
class ISteerlineEventListener
{
public:
    virtual void OnSteerlineEvent(SThreadedMessagePtr message) = 0;
protected:
    ~ISteerlineEventListener() = default;
};

class IOperationEventListener
{
public:
    virtual void OnOperationEvent(const SOperationEvent& event) = 0;
protected:
    ~IOperationEventListener() = default;
};

class IHardwareEventListener
{
public:
    virtual void OnHardwareEvent(const SHardwareEvent& event) = 0;
protected:
    ~IHardwareEventListener() = default;
};

// Message-box answers (bus type 15): the id of the answered request.
class INotifcationListener
{
public:
    virtual void OnNotification(int requestId) = 0;
protected:
    ~INotifcationListener() = default;
};

// Setting changes (bus type 17): the sub-type.
class ISettingChangeListener
{
public:
    virtual void OnSettingChange(int value) = 0;
protected:
    ~ISettingChangeListener() = default;
};

#endif
