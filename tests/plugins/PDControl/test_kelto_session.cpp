// The product-control manager against a working-set master persona on the
// test CAN hub, from finding the master to running: subscriptions, the
// configuration phases with what they write, the valve-control parameters
// sent only where they changed, the box for a master of an unknown model and
// the events that reach the plugin.
#include "KeltoCanSteps.h"
#include "KeltoTree.h"
#include "TestTime.h"

#include "CanHub.h"
#include "WsmPersona.h"
#include "core/Bus/MessagingProtocol.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/Material.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// A window's record of the message boxes published on the bus.
class CBoxWatcher : public QObject
{
public:
    CBoxWatcher()
    {
        g_Dispatcher.AddThreadUser();
        m_record.m_pReceiver = this;
        g_Dispatcher.Subscribe(14, &m_record, true);
    }
    ~CBoxWatcher() override
    {
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
    }
    int Count(const QString& heading) const
    {
        int n = 0;
        for (const QString& h : m_headings)
            n += h == heading ? 1 : 0;
        return n;
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != QEvent::Type(1000 + 14))
            return;
        auto message = static_cast<CThreadedMessageEvent*>(event)->Message();
        auto box = std::static_pointer_cast<SMessageBoxDataMessage>(message);
        if (box && box->m_pRequest)
            m_headings.push_back(box->m_pRequest->m_Heading);
    }

private:
    SSubscriberRecord m_record;
    std::vector<QString> m_headings;
};

class Session : public KeltoTree
{
protected:
    Session()
        : persona(hub, 1),
          kelto(nullptr, [] { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); })
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&manager);
        kelto.SetEventReceiver(&plugin);

        // The master: a planter master module with 16 rows and a row module
        // with 8, one rpm input, two boom sections.
        persona.SetModel(0, 0);
        persona.SetModuleCount(2);
        persona.SetModule(1, 0, 0x012345, 16);
        persona.SetModule(2, 1, 0x000777, 8);
        persona.SetCapability(1, 0xE406, 16 | (1u << 8) | (0xFFu << 16) | (24u << 24));
        persona.SetCapability(1, 0xE40A, 1 | (1u << 8) | (0xFFu << 16) | (3u << 24));
        persona.SetCapability(1, 0xE40D, 2 | (1u << 8) | (0xFFu << 16) | (6u << 24));
        persona.SetCapability(2, 0xE406, 8 | (17u << 8) | (0xFFu << 16) | (18u << 24));
        persona.Claim();

        // The stored working set of that master.
        set = addCurrentWorkingSet(0x012345, 0);
        ConfigItem* master = addModule(set, 0, 1);
        master->setInt("row_count", 16);
        master->setInt("rpm_count", 1);
        master->setInt("boom_sections", 2);
        addModule(set, 1, 2)->setInt("row_count", 8);
        ConfigItem* corn = addMaterial("Corn", 0);
        corn->setDouble("rates.max_rate", 85.0);
        addMaterial("Liquid N", 1);
        seed = addChannel(set, 0);
        seed->setInt("number_of_rows", 24);
        liquid = addChannel(set, 1);
        kelto.SetChannelMaterial(0, CMaterial(CMaterial::eSeed));
        kelto.SetChannelMaterial(1, CMaterial(CMaterial::eLiquid));
    }
    void TearDown() override
    {
        kelto.SetEventReceiver(nullptr);
        CKelto::SetCanManager(nullptr);
        KeltoTree::TearDown();
    }

    // 10 ms of the program: the CAN service pass and the manager's update.
    void Step() { KeltoStep(manager, hub, kelto); }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
    // Steps until done, for what the dispatcher's thread relays (boxes and
    // their answers): that thread runs in real time, so the limit is real
    // time too, with a moment of it after each step.
    bool StepWhileRelayed(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        const int limitMs = ScaledTimeoutMs(timeoutMs);
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            Step();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    int Count(int command, int element, int sub, int ddi) { return persona.CountOf(command, element, sub, ddi); }
    // The value of a measurement interval or threshold the persona was sent.
    bool Sent(int command, int element, int sub, int ddi, std::uint32_t value)
    {
        for (const SWsmMessage& m : persona.Received(command))
            if (m.element == element && m.subElement == sub && m.ddi == ddi && m.value == value)
                return true;
        return false;
    }

    SFakeCanClock fakeClock;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    CKelto kelto;
    ConfigItem* set = nullptr;
    ConfigItem* seed = nullptr;
    ConfigItem* liquid = nullptr;
};

TEST_F(Session, ConnectsConfiguresAndSubscribes)
{
    ASSERT_TRUE(StepUntil([&] { return kelto.GetCommsState() == CKelto::eStateRunning; }))
        << "state " << kelto.GetCommsState();
    // Let the queued requests and subscriptions drain.
    StepUntil([&] { return kelto.GetRequestQueueSize() == 0 && kelto.GetCheckListSize() == 0; }, 20000);

    // Phase 2: the module count; phase 3: the capabilities of both modules.
    EXPECT_GE(Count(2, 0, 214, 0xF204), 1);
    for (int module : {1, 2})
        for (int ddi : {0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B, 0xE40C, 0xE40D, 0xE40E, 0xE40F})
            EXPECT_GE(Count(2, 4, module, ddi), 1) << module << "/" << ddi;
    // Write 1: the configured counts to the modules that can hold them.
    EXPECT_EQ(persona.SetsOf(4, 1, 0xE406), std::vector<std::uint32_t>{0xFFFFFF10u});
    EXPECT_EQ(persona.SetsOf(4, 2, 0xE406), std::vector<std::uint32_t>{0xFFFFFF08u});
    EXPECT_EQ(persona.SetsOf(4, 1, 0xE40A), std::vector<std::uint32_t>{0xFFFFFF01u});
    EXPECT_TRUE(persona.SetsOf(4, 1, 0xE407).empty()); // no hopper inputs reported
    // Write 2: material and channel settings, the channel numbers.
    EXPECT_EQ(persona.SetsOf(1, 1, 0xE100), std::vector<std::uint32_t>{1u});
    EXPECT_EQ(persona.SetsOf(1, 1, 15), std::vector<std::uint32_t>{8500u});
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE200), std::vector<std::uint32_t>{0xFFFFFF18u});
    EXPECT_EQ(persona.SetsOf(1, 2, 0xE100), std::vector<std::uint32_t>{3u});
    EXPECT_EQ(persona.SetsOf(2, 2, 0xE201), std::vector<std::uint32_t>{2u});
    // Write 3: rows, the master switch and its time-out.
    EXPECT_EQ(persona.SetsOf(0, 12, 0xF007), std::vector<std::uint32_t>{10000u});
    EXPECT_EQ(persona.SetsOf(3, 24, 0xE301).size(), 1u);
    EXPECT_TRUE(persona.SetsOf(3, 25, 0xE301).empty());
    // The configuration command went at write 2 and at the end (1003).
    EXPECT_GE(persona.SetsOf(0, 14, 0xF008).size(), 2u);
    // Read-back after the end.
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_GE(Count(2, 2, ch, 0xE100), 1) << ch;
    EXPECT_GE(Count(2, 4, 2, 0xE400), 1);

    // Subscriptions: rates 500 ms, totals 2000 ms, the rpm sensor 1000 ms.
    EXPECT_TRUE(Sent(4, 2, 1, 12, 500));
    EXPECT_TRUE(Sent(4, 2, 1, 47, 500));
    EXPECT_TRUE(Sent(4, 2, 1, 82, 2000));
    EXPECT_TRUE(Sent(4, 1, 1, 78, 2000));
    EXPECT_TRUE(Sent(4, 2, 2, 2, 500));
    EXPECT_TRUE(Sent(4, 1, 2, 72, 2000));
    EXPECT_TRUE(Sent(4, 0, 202, 0xF200, 500));
    EXPECT_TRUE(Sent(8, 2, 1, 0xE20F, 1));
    EXPECT_TRUE(Sent(8, 3, 24, 0xE300, 1));
    EXPECT_EQ(kelto.GetSubscriptionState(), CKelto::eSubscriptionsActive);

    // The module report in the log.
    const std::string log = m_temp.logText();
    EXPECT_NE(log.find("Reported modules and sensors"), std::string::npos);
    EXPECT_NE(log.find("Number of modules=2"), std::string::npos);
    EXPECT_NE(log.find("Rows                :16\t1\t24"), std::string::npos);

    // The plugin heard that the master is connected.
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(plugin.EventCount(eKeltoCommsState), 1);
}

// Takes the auto-config results out of the events that carry them.
class CResultsCatcher : public QObject
{
public:
    std::vector<std::unique_ptr<ConfigItem>> results;

protected:
    void customEvent(QEvent* event) override
    {
        if (KeltoEventNumber(event->type()) == eKeltoAutoConfig)
            results.emplace_back(static_cast<CAutoConfigEvent*>(event)->TakeNode());
    }
};

TEST_F(Session, AutoConfigOfThreeModulesHandsOverTheirIdentitiesAndCapabilities)
{
    persona.SetModuleCount(3);
    persona.SetModule(3, 7, 0x000333, 0);
    persona.SetCapability(3, 0xE40E, 4 | (1u << 8) | (0xFFu << 16) | (7u << 24));
    persona.SetCapability(3, 0xE40B, 2 | (3u << 8) | (0xFFu << 16) | (4u << 24));
    ASSERT_TRUE(StepUntil([&] { return kelto.GetCommsState() == CKelto::eStateRunning; }))
        << "state " << kelto.GetCommsState();
    CResultsCatcher catcher;
    kelto.SetEventReceiver(&catcher);
    kelto.AutoConfig(1);
    // The master reports the auto-config running, then done.
    persona.SendValue(0, 2, 0xF001, 1);
    ASSERT_TRUE(StepUntil([&] { return kelto.IsAutoConfigActive(); }, 2000));
    persona.SendValue(0, 2, 0xF001, 0);
    ASSERT_TRUE(StepUntil([&] {
        QCoreApplication::sendPostedEvents(&catcher);
        return !catcher.results.empty();
    }));
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateRunning);
    EXPECT_FALSE(kelto.IsAutoConfigCollecting());
    // Later answers hand nothing over again.
    StepUntil([&] { return kelto.GetRequestQueueSize() == 0 && kelto.GetCheckListSize() == 0; }, 5000);
    QCoreApplication::sendPostedEvents(&catcher);
    kelto.SetEventReceiver(&plugin);
    ASSERT_EQ(catcher.results.size(), 1u);

    ConfigItem* results = catcher.results[0].get();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->getInt("master_serial", -1), 0x012345);
    ConfigItem* modules = results->getItem("modules", false);
    ASSERT_NE(modules, nullptr);
    ASSERT_GE(modules->getChildCount(), 3);
    struct SExpected
    {
        int type, serial;
        const char* key;
        int count, first, max;
    };
    const SExpected expected[] = {
        {0, 0x012345, "row_count", 16, 1, 24},
        {1, 0x000777, "row_count", 8, 17, 18},
        {7, 0x000333, "boom_section_switches", 4, 1, 7},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        ConfigItem* m = modules->getChild(i);
        EXPECT_EQ(m->getName(), "module");
        EXPECT_EQ(m->getInt("type", -1), expected[i].type);
        EXPECT_EQ(m->getInt("serial", -1), expected[i].serial);
        EXPECT_EQ(m->getInt("address", -1), i + 1);
        EXPECT_EQ(m->getInt(expected[i].key, -1), expected[i].count);
        EXPECT_TRUE(m->hasItem("pressure_count"));
    }
    ConfigItem* third = modules->getChild(2);
    EXPECT_EQ(third->getInt("first_section_switch", -1), 1);
    EXPECT_EQ(third->getInt("max_section_switches", -1), 7);
    EXPECT_EQ(third->getInt("pressure_count", -1), 2);
    EXPECT_EQ(third->getInt("first_pressure", -1), 3);
    EXPECT_EQ(modules->getChild(0)->getInt("first_row", -1), 1);
    EXPECT_EQ(modules->getChild(1)->getInt("max_rows", -1), 18);

    // The plugin with a manager takes such results over, applies them and
    // frees them (a record without a type is dropped).
    plugin.Kelto();
    const int before = plugin.AutoConfigResultCount();
    auto* again = new ConfigItem("Multi-Application Control");
    again->getItem("modules", true)->addChild(new ConfigItem("module"));
    QCoreApplication::postEvent(&plugin, new CAutoConfigEvent(again));
    QCoreApplication::sendPostedEvents(&plugin);
    EXPECT_EQ(plugin.AutoConfigResultCount(), before + 1);
    EXPECT_NE(m_temp.logText().find("Kelto Auto-Config: WSMT serial 0, model 255, 0 modules"), std::string::npos);
}

TEST_F(Session, ValveParametersOnlyWhereTheyDiffer)
{
    SCalibrationParameters stored;
    stored.systemGain = 0.7;
    stored.maxPWM = 200;
    stored.minPWM = 20;
    stored.PWMRamp = 2.5;
    stored.timeConstant = 0.9;
    CKelto::SaveCalibrationParameters(0, stored);
    seed->setBool("send_calibration_value", true);

    ASSERT_TRUE(StepUntil([&] { return kelto.GetCommsState() == CKelto::eStateRunning; }));
    StepUntil([&] { return kelto.GetCheckListSize() == 0; }, 10000);
    // Nothing known of the master's: every stored non-zero field went, the
    // gain rounded from its single-precision copy.
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE220), std::vector<std::uint32_t>{700000u});
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE222), std::vector<std::uint32_t>{20u | (200u << 8) | (250u << 16)});
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE228), std::vector<std::uint32_t>{900000u});
    EXPECT_TRUE(persona.SetsOf(2, 1, 0xE221).empty());
    EXPECT_FALSE(seed->getBool("send_calibration_value", true)); // the end clears the request

    // The master reports what it holds; the operator changes one value and
    // asks again: only that one goes.
    kelto.RequestCalibrationValues(0);
    StepUntil([&] {
        SCalibrationParameters reported;
        return kelto.GetReportedCalibration(0, reported);
    });
    SCalibrationParameters reported;
    ASSERT_TRUE(kelto.GetReportedCalibration(0, reported));
    EXPECT_DOUBLE_EQ(reported.systemGain, 0.7);
    SCalibrationParameters loaded;
    ASSERT_TRUE(CKelto::LoadCalibrationParameters(0, loaded));
    loaded.delayCycles = 3;
    persona.ClearRecords();
    kelto.SendCalibrationParameters(0, loaded);
    StepUntil([&] { return kelto.GetCheckListSize() == 0; }, 5000);
    for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
        EXPECT_EQ(persona.SetsOf(2, 1, ddi).size(), ddi == 0xE226 ? 1u : 0u) << ddi;
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE226), std::vector<std::uint32_t>{(3u << 16) | 0xFF000000u});
}

TEST_F(Session, UnknownModelGetsOneBox)
{
    CBoxWatcher boxes;
    persona.SetModel(99, 2);
    // The model is asked for again and again while the master stays in
    // identification; one box says so.
    for (int i = 0; i < 1200; ++i)
        Step();
    EXPECT_GE(Count(2, 0, 216, 0xF206), 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (boxes.Count("Unsupported Working Set Master!") == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(boxes.Count("Unsupported Working Set Master!"), 1);
}

TEST_F(Session, ConfirmedAlarmBoxClearsTheAlarmAtTheMaster)
{
    CBoxWatcher boxes;
    CKeltoAlarmAnswers answers(kelto);
    ASSERT_TRUE(StepUntil([&] { return kelto.GetCommsState() == CKelto::eStateRunning; }));
    // Channels 2 and 4 failed: one box, nothing written back yet.
    persona.SendAlarm(0x0000A0CD);
    const QString heading("Control Channel 2, 4 Failure [205]");
    ASSERT_TRUE(StepWhileRelayed([&] { return boxes.Count(heading) == 1; }));
    EXPECT_TRUE(persona.SetsOf(0, 1, 0xF000).empty());
    // The driver confirms it: the master is told alarm 205 is cleared.
    g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(57642, 0));
    EXPECT_TRUE(StepWhileRelayed([&] { return !persona.SetsOf(0, 1, 0xF000).empty(); }));
    EXPECT_EQ(persona.SetsOf(0, 1, 0xF000), std::vector<std::uint32_t>{205u});
}

} // namespace
