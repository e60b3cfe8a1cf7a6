#ifndef TESTS_PLUGINS_GDCONTROL_LEVELLINGBENCH_H
#define TESTS_PLUGINS_GDCONTROL_LEVELLINGBENCH_H

// The levelling controller against valve-module personas on the CAN test
// hub. The display's CAN manager is stepped by hand on the fake CAN clock,
// which is the controller's and the modules' clock too: each step moves
// the clock on, services both buses, lets the nodes answer, runs one
// controller update and lets its frames out. A blade plant turns the
// module's last valve command into blade speed and gives RTK fixes of the
// blade's height with noise at 5 Hz. Message boxes published on the bus
// are recorded by id.

#include "BladePlant.h"
#include "CanHub.h"
#include "CanPersonas.h"
#include "TempRoot.h"
#include "TestTime.h"
#include "ValvePersona.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Bus/GPSFix.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "libs/fpl/base/Position.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/Configuration.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Boxes shown (by id) and closed, from the bus.
class CLevellingBoxes : public CSubscriberThread
{
public:
    CLevellingBoxes() : CSubscriberThread(1, 1000) {}
    ~CLevellingBoxes() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "LevellingBoxes"; }
    int Count(int id)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int>(std::count(m_shown.begin(), m_shown.end(), id));
    }
    QString Heading(int id) { return Last(id, m_headings); }
    QString Text(int id) { return Last(id, m_texts); }
    bool WaitFor(int id, int count = 1, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (Count(id) < count && timer.elapsed() < ScaledTimeoutMs(timeoutMs))
            QThread::msleep(2);
        return Count(id) >= count;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            auto* box = static_cast<SMessageBoxDataMessage*>(message.get());
            if (message->m_SubType == SMessageBoxDataMessage::eShow && box->m_pRequest) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_shown.push_back(box->m_pRequest->m_nRequestId);
                m_headings.push_back(box->m_pRequest->m_Heading);
                m_texts.push_back(box->m_pRequest->m_Text);
            }
        }
    }

private:
    // What the newest box of the id showed.
    QString Last(int id, const std::vector<QString>& texts)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (std::size_t i = m_shown.size(); i-- > 0;)
            if (m_shown[i] == id)
                return texts[i];
        return QString();
    }

    std::mutex m_lock;
    std::vector<int> m_shown;
    std::vector<QString> m_headings;
    std::vector<QString> m_texts;
};

class LevellingBench : public ::testing::Test
{
protected:
    static constexpr int kSampleMs = 200;

    void SetUp() override
    {
        Platform::CanClock::UseFake(5000000);
        FPL_ltp_set_origin({-33.9, 151.2, 40.0});
        hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(hub->IsListening());
        manager = std::make_unique<CanManager>();
        ASSERT_TRUE(hub->WaitForClients(0, 1));
        ASSERT_TRUE(hub->WaitForClients(1, 1));
        s_manager = manager.get();
        CGDController::SetPortFinder([](int bus) { return s_manager ? s_manager->GetPort(bus) : nullptr; });
        boxes = std::make_unique<CLevellingBoxes>();
        boxes->Subscribe(SMessageBoxDataMessage::eMessageType);
        boxes->Start(QThread::NormalPriority);
        node = std::make_unique<ConfigItem>("Gradeon");
    }
    void TearDown() override
    {
        controller.reset();
        second.reset();
        personas.clear();
        CGDController::SetPortFinder(nullptr);
        s_manager = nullptr;
        manager.reset();
        hub.reset();
        boxes.reset();
        FPL_ltp_clear_origin();
        Platform::CanClock::UseReal();
    }

    static std::int64_t Clock() { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); }

    // One 10 ms cycle: the clock, the buses, the nodes, the controllers.
    void Step(int ms = 10)
    {
        hub->Settle();
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        manager->PollOnce();
        hub->Settle();
        if (controller)
            controller->Update();
        if (second)
            second->Update();
        if (external)
            external->Update();
        manager->PollOnce();
        hub->Settle();
    }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 5000, int stepMs = 10)
    {
        for (int t = 0; t <= limitMs; t += stepMs) {
            if (done())
                return true;
            Step(stepMs);
        }
        return done();
    }
    void ClaimBoth()
    {
        ASSERT_TRUE(StepUntil([] { return J1939_GetState(0) == 2 && J1939_GetState(1) == 2; }, 400));
    }
    CValvePersona* AddModule(CValvePersona::Settings settings, std::uint8_t address = 0x80, int bus = 0,
                             std::uint32_t function = 129)
    {
        personas.push_back(std::make_unique<CValvePersona>(*hub, bus, address, settings, function));
        CValvePersona* persona = personas.back().get();
        persona->Claim();
        return persona;
    }
    // The primary controller set up on the node and its detection run out;
    // the operator says yes to the module found unless told otherwise.
    bool DetectPrimary(int limitMs = 3000, bool confirm = true)
    {
        controller = std::make_unique<CGDController>(&LevellingBench::Clock);
        controller->Configure(node.get());
        if (!controller->Setup(node.get(), CGDController::ePrimary, 2, nullptr))
            return false;
        if (!StepUntil([&] { return !controller->IsDetecting() || controller->IsAwaitingConfirmation(); }, limitMs))
            return false;
        if (!controller->IsAwaitingConfirmation() || !confirm)
            return true;
        return Answer(true) && StepUntil([&] { return !controller->IsDetecting(); }, limitMs);
    }
    // The operator's answer to the question about the module found, as the
    // windows publish it; true once the controller has taken it.
    bool Answer(bool yes)
    {
        g_Dispatcher.Publish(
            std::make_shared<SMessageBoxResultMessage>(CGDController::kBoxConfirmModule, yes ? 0 : 1));
        QElapsedTimer timer;
        timer.start();
        while (controller->IsAwaitingConfirmation() && timer.elapsed() < ScaledTimeoutMs(5000)) {
            controller->Update();
            QThread::msleep(1);
        }
        return !controller->IsAwaitingConfirmation();
    }
    // An RTK fix of the blade at (east, north, up), time in seconds.
    SGPSData Fix(double east, double north, double up, double time, int quality = 2)
    {
        SGPSData fix;
        // As a receiver gives it: geodetic, made local.
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({east, north, up}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = quality;
        fix.m_NumSatellites = 12;
        fix.m_VDOP = 1.0f;
        fix.m_FixCounter = ++m_fixCounter;
        return fix;
    }

    LoggedTempRoot root{14};
    std::unique_ptr<CCanHub> hub;
    std::unique_ptr<CanManager> manager;
    std::unique_ptr<CLevellingBoxes> boxes;
    std::unique_ptr<ConfigItem> node;
    std::vector<std::unique_ptr<CValvePersona>> personas;
    std::unique_ptr<CGDController> controller;
    std::unique_ptr<CGDController> second;
    // A controller owned elsewhere (a plugin's), stepped with the others.
    CGDController* external = nullptr;
    int m_fixCounter = 0;
    static inline CanManager* s_manager = nullptr;
};

// A blade with one valve persona, detected and accepted, and the plant
// that the persona's newest command moves.
class LevellingPlantBench : public LevellingBench
{
protected:
    bool Ready()
    {
        ClaimBoth();
        module = AddModule(CValvePersona::Settings());
        if (!DetectPrimary())
            return false;
        controller->SetFieldOpen(true);
        return true;
    }
    // The blade moves by the newest command the persona holds.
    void MovePlant(double seconds)
    {
        CValvePersona::Command c{};
        if (module->LastCommand(0, c))
            percent = SBladePlant::Percent(c.magnitude, c.code);
        plant.Move(percent, seconds);
    }

    CValvePersona* module = nullptr;
    SBladePlant plant;
    double percent = 0.0;
    double time = 100.0;
};

#endif
