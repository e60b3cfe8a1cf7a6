#ifndef TESTS_PLUGINS_STEERLINE_STEERINGTESTSUPPORT_H
#define TESTS_PLUGINS_STEERLINE_STEERINGTESTSUPPORT_H

// A steering manager wired straight to a scripted controller on the test's
// thread: what the manager sends is framed as on the wire and handed to the
// controller; the controller's bytes go into the manager's receive buffer
// as the port thread would put them there. The test runs the manager's task
// itself, on a test clock it moves 10 ms a task, and records the bus.

#include "ScriptedSteeringController.h"
#include "TestTime.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/PortThread.h"
#include "libs/records/KOLPPacket.h"
#include "core/Bus/ReceiverMessages.h"
#include "steering/SteerlineManager.h"
#include "libs/records/KOLPPacket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace SteeringTest {

class CRecorder : public CSubscriberThread
{
public:
    CRecorder() : CSubscriberThread(1, 1000) {}
    ~CRecorder() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "SteeringRecorder"; }

    std::vector<SThreadedMessagePtr> Messages() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_messages;
    }
    std::size_t Count(int type, int id = -1, int value = -1000) const
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::size_t n = 0;
        for (const SThreadedMessagePtr& m : m_messages) {
            if (m->m_Type != type || (id >= 0 && m->m_SubType != id))
                continue;
            if (value != -1000 && Value(*m) != value)
                continue;
            ++n;
        }
        return n;
    }
    // The purpose or value a message carries: the source of the steering
    // information family (types 6 and 7), the value of the others.
    static int Value(const SThreadedMessage& m)
    {
        if (m.m_Type == kSteeringInfoMessage || m.m_Type == kSteeringNoticeMessage)
            return static_cast<const SSteeringInfoBase&>(m).m_Source;
        if (m.m_Type == kDisplayAlarmMessage)
            return static_cast<const SSetAlarmOnMessage&>(m).m_Alarm;
        return static_cast<const SSingleIntMessage&>(m).m_nValue;
    }
    template <class T> std::shared_ptr<T> Last(int type, int id) const
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
            if ((*it)->m_Type == type && (*it)->m_SubType == id)
                return std::static_pointer_cast<T>(*it);
        return nullptr;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_messages.clear();
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            std::lock_guard<std::mutex> g(m_lock);
            m_messages.push_back(message);
        }
    }

private:
    mutable std::mutex m_lock;
    std::vector<SThreadedMessagePtr> m_messages;
};

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs));
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class CWiredManager : public CSteerlineManager
{
public:
    // On the plugin's receiver settings when given, as the plugin makes it.
    CWiredManager(int purpose, CPortThread* port, CScriptedSteeringController& controller,
                  CGPSConfig* receiver = nullptr)
        : CSteerlineManager(purpose, port, receiver), m_controller(controller)
    {
        controller.SetSink([this](const Bytes& bytes) {
            ReceiveData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        });
    }
    ~CWiredManager() override { m_controller.SetSink(nullptr); }

    bool alarmActive = false;
    bool alarmHeld = false;
    bool cardReady = false; // the data card for the configuration files
    // Port-clock times of the parameter packets sent, with their texts.
    std::vector<std::pair<qint64, std::string>> tapSends;

    void Drain() { ProcessMessages(); }

protected:
    void Transmit(const std::uint8_t* packet, std::size_t size) override
    {
        if (size > 10 && packet[2] == 0x40 && packet[3] == 0x14)
            tapSends.emplace_back(PortClock().NowMs(),
                                  std::string(reinterpret_cast<const char*>(packet + 5), size - 10));
        std::vector<std::uint8_t> wire;
        ASSERT_TRUE(KOLP::Frame(packet, size, wire));
        m_controller.OnDisplayBytes(wire.data(), wire.size());
    }
    bool DisplayAlarmActive(int) const override { return alarmActive; }
    bool SilenceAlarmHeld() const override { return alarmHeld; }
    bool ConfigCardReady() const override { return cardReady; }

private:
    CScriptedSteeringController& m_controller;
};

class SteeringManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_recorder = std::make_unique<CRecorder>();
        for (int type : {kNoticeMessage, kGPSDataMessage, kGPSEventMessage, kSteeringInfoMessage, kSteeringNoticeMessage,
                         kMessageBoxMessage, kTAPValueMessage, kDisplayAlarmMessage, kSteeringCommandMessage})
            m_recorder->Subscribe(type);
        m_recorder->Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_recorder.reset();
    }

    CWiredManager& Make(int purpose = 1)
    {
        m_manager = std::make_unique<CWiredManager>(purpose, &m_port, m_controller);
        return *m_manager;
    }
    // Runs tasks, 10 ms of the test clock each.
    void Tasks(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.Advance(10);
            m_manager->DoTask();
        }
    }
    // Runs tasks until the condition holds; false after the limit.
    bool TasksUntil(const std::function<bool()>& condition, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            Tasks(1);
        }
        return condition();
    }
    // The bus delivers on the dispatcher's thread.
    bool Published(int type, int id, std::size_t atLeast = 1, int value = -1000)
    {
        return WaitFor([&] { return m_recorder->Count(type, id, value) >= atLeast; });
    }
    std::string Log() const { return m_root.logText(); }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController m_controller;
    std::unique_ptr<CRecorder> m_recorder;
    std::unique_ptr<CWiredManager> m_manager;
};

} // namespace SteeringTest

#endif
