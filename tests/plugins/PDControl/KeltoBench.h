#ifndef TESTS_PLUGINS_PDCONTROL_KELTOBENCH_H
#define TESTS_PLUGINS_PDCONTROL_KELTOBENCH_H

// The product-control manager against the working-set master persona on
// the CAN test hub: the display's CAN manager stepped by hand on the fake
// CAN clock, which is also the manager's clock; each step moves the clock
// on, services both buses, lets the hub and its nodes answer and runs one
// update of the manager. Message boxes the manager publishes and the events
// it posts are recorded.

#include "TestTime.h"
#include "KeltoTree.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "CanHub.h"
#include "CanPersonas.h"
#include "WsmPersona.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Keeps the manager's events by number.
class CKeltoEventSink : public QObject
{
public:
    int Count(int number) const
    {
        auto found = m_counts.find(number);
        return found == m_counts.end() ? 0 : found->second;
    }
    std::vector<int> CommsStates() const { return m_commsStates; }
    std::vector<bool> MasterSwitchOn() const { return m_masterSwitchOn; }

protected:
    void customEvent(QEvent* event) override
    {
        const int number = KeltoEventNumber(event->type());
        ++m_counts[number];
        if (number == eKeltoCommsState)
            m_commsStates.push_back(static_cast<CCommsStateEvent*>(event)->m_state);
        if (number == eKeltoMasterSwitch)
            m_masterSwitchOn.push_back(static_cast<CMasterSwitchEvent*>(event)->m_on);
    }

private:
    std::map<int, int> m_counts;
    std::vector<int> m_commsStates;
    std::vector<bool> m_masterSwitchOn;
};

// Keeps the message boxes published on the bus.
class CBoxRecorder : public CSubscriberThread
{
public:
    CBoxRecorder() : CSubscriberThread(1, 1000) {}
    ~CBoxRecorder() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "BoxRecorder"; }
    std::vector<QString> Headings()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_headings;
    }
    int CountHeading(const QString& heading)
    {
        int n = 0;
        for (const QString& h : Headings())
            if (h == heading)
                ++n;
        return n;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            auto* box = static_cast<SMessageBoxDataMessage*>(message.get());
            if (message->m_SubType == SMessageBoxDataMessage::eShow && box->m_pRequest) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_headings.push_back(box->m_pRequest->m_Heading);
            }
        }
    }

private:
    std::mutex m_lock;
    std::vector<QString> m_headings;
};

class KeltoBench : public KeltoTree
{
protected:
    void SetUp() override
    {
        Platform::CanClock::UseFake(5000000);
        hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(hub->IsListening());
        manager = std::make_unique<CanManager>();
        ASSERT_TRUE(hub->WaitForClients(0, 1));
        ASSERT_TRUE(hub->WaitForClients(1, 1));
        CKelto::SetCanManager(manager.get());
        boxes = std::make_unique<CBoxRecorder>();
        boxes->Subscribe(SMessageBoxDataMessage::eMessageType);
        boxes->Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        // KELTO_DUMP_LOG=1 prints the program log of a failed test.
        if (HasFailure() && std::getenv("KELTO_DUMP_LOG"))
            std::fprintf(stderr, "%s\n", root.logText().c_str());
        kelto.reset();
        CKelto::SetCanManager(nullptr);
        wsm.reset(); // off the hub before the hub goes
        manager.reset();
        hub.reset();
        boxes.reset();
        Platform::CanClock::UseReal();
    }

    static std::int64_t Clock() { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); }

    void MakeKelto(CanRemoteDevice* master = nullptr)
    {
        kelto = std::make_unique<CKelto>(master, &KeltoBench::Clock);
        kelto->SetEventReceiver(&events);
    }
    // Moves the clock on by ms, services both buses, lets the nodes answer
    // and runs one update of the manager.
    void Step(int ms = 10)
    {
        hub->Settle();
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        if (wsm)
            wsm->Tick();
        manager->PollOnce();
        hub->Settle();
        if (kelto)
            kelto->Update();
        hub->Settle();
        manager->PollOnce();
        QCoreApplication::sendPostedEvents();
    }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 10000, int stepMs = 10)
    {
        for (int t = 0; t <= limitMs; t += stepMs) {
            if (done())
                return true;
            Step(stepMs);
        }
        return done();
    }
    // Steps the clock until a box or event the dispatcher's thread relays
    // has come: a moment of real time after each step, and once the clock
    // has run its limit, the real-time wait for what is still on its way.
    bool StepUntilDelivered(const std::function<bool()>& done, int limitMs, int stepMs = 10)
    {
        for (int t = 0; t <= limitMs; t += stepMs) {
            if (done())
                return true;
            Step(stepMs);
            QThread::msleep(1);
        }
        return WaitForEvents(done);
    }
    // Waits (real time, the clock standing) for events relayed by the
    // dispatcher's thread.
    bool WaitForEvents(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        const int limitMs = ScaledTimeoutMs(timeoutMs);
        while (!done() && timer.elapsed() < limitMs) {
            QCoreApplication::sendPostedEvents();
            QThread::msleep(2);
        }
        QCoreApplication::sendPostedEvents();
        return done();
    }
    void ClaimBoth()
    {
        ASSERT_TRUE(StepUntil([] { return J1939_GetState(0) == 2 && J1939_GetState(1) == 2; }, 400));
    }
    // The master persona claimed and known to the display, the manager made.
    void ConnectMaster(int bus = 0)
    {
        ClaimBoth();
        wsm = std::make_unique<CWsmPersona>(*hub, bus, wsmSettings);
        wsm->Claim();
        ASSERT_TRUE(StepUntil([] { return CKelto::FindMaster() != nullptr; }, 1000));
        MakeKelto();
    }
    bool RunToState(int state, int limitMs = 20000)
    {
        return StepUntil([&] { return kelto->GetCommsState() == state; }, limitMs);
    }
    // Drains the check list (echoes arrive) with a few steps.
    bool Settled(int limitMs = 3000)
    {
        return StepUntil(
            [&] {
                CKeltoLocker guard(kelto->GetMutex());
                return kelto->GetCheckListSize() == 0 && kelto->GetRequestQueueSize() == 0;
            },
            limitMs);
    }
    std::size_t CheckListSize()
    {
        CKeltoLocker guard(kelto->GetMutex());
        return kelto->GetCheckListSize();
    }

    LoggedTempRoot root{14};
    std::unique_ptr<CCanHub> hub;
    std::unique_ptr<CanManager> manager;
    std::unique_ptr<CBoxRecorder> boxes;
    CWsmPersona::Settings wsmSettings;
    std::unique_ptr<CWsmPersona> wsm;
    CKeltoEventSink events;
    std::unique_ptr<CKelto> kelto;
};

#endif
