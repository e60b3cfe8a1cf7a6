// What the display subscribes to on the working-set master and when: the
// subscription set and its on/off states, the one-off requests after the
// configuration, diagnostics polling and the small commands of the forms.
#include "KeltoHostRecorder.h"
#include "KeltoTree.h"

#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoSubscriptions.h"
#include "plugins/PDControl/KeltoWorkingSet.h"

#include <gtest/gtest.h>

namespace {

class Subscriptions : public KeltoTree
{
protected:
    Subscriptions()
        : m_set(addCurrentWorkingSet(12, 0)), m_calibration(m_host), m_ws(m_host, m_calibration), m_subs(m_host, m_ws)
    {
        m_host.addModule(0, 1, 8).capabilities[0xE40B] = {{2, 1, 4}};
        m_host.addModule(1, 2, 8);
        m_host.reportedModules = 2;
        m_host.channelTypes = {0, 2, -1, 4};
        m_host.rpmSensors = 1;
        m_host.hoppers = 2;
        m_host.pressurePresent = {false, true, false, false};
        m_host.liquidInstalled = {true, false, false, false};
    }
    int count(char kind, int element, int ddi, std::uint32_t value) const
    {
        int n = 0;
        for (const SKeltoOp& op : m_host.ops)
            n += op.kind == kind && op.element == element && op.ddi == ddi && op.value == value ? 1 : 0;
        return n;
    }

    ConfigItem* m_set;
    CKeltoHostRecorder m_host;
    CKeltoCalibration m_calibration;
    CKeltoWorkingSet m_ws;
    CKeltoSubscriptions m_subs;
};

TEST_F(Subscriptions, StateMachine)
{
    m_subs.StopSubscriptions(); // before any start: nothing
    EXPECT_TRUE(m_host.ops.empty());
    EXPECT_EQ(m_subs.GetSubscriptionState(), CKeltoSubscriptions::eInitial);

    m_subs.StartSubscriptions();
    const size_t once = m_host.ops.size();
    EXPECT_GT(once, 0u);
    m_subs.StartSubscriptions(); // a second start sends nothing
    EXPECT_EQ(m_host.ops.size(), once);
    EXPECT_EQ(m_subs.GetSubscriptionState(), CKeltoSubscriptions::eSubscribed);

    m_host.ops.clear();
    m_subs.StopSubscriptions();
    EXPECT_EQ(m_subs.GetSubscriptionState(), CKeltoSubscriptions::eUnsubscribed);
    EXPECT_TRUE(m_host.of('T').empty());
    EXPECT_TRUE(m_host.of('I').empty());
    EXPECT_FALSE(m_host.of('t').empty());
    m_host.ops.clear();
    m_subs.StopSubscriptions();
    EXPECT_TRUE(m_host.ops.empty());

    // After a comms reset the next configuration end subscribes again.
    m_host.subscriptionState = CKeltoSubscriptions::eInitial;
    m_subs.StartSubscriptions();
    EXPECT_EQ(m_host.ops.size(), once);
}

TEST_F(Subscriptions, TheSubscriptionSet)
{
    m_subs.StartSubscriptions();
    // Master switch in use (the default): its pair first.
    ASSERT_GE(m_host.ops.size(), 3u);
    EXPECT_EQ(m_host.ops[0], (SKeltoOp{'T', 0, 29, 0xF010, 1}));
    EXPECT_EQ(m_host.ops[1], (SKeltoOp{'T', 0, 28, 141, 1}));
    EXPECT_TRUE(m_host.masterSwitchConnected);
    EXPECT_FALSE(m_host.masterSwitchOn);
    EXPECT_TRUE(m_host.find('I', 0, 202, 0xF200));
    EXPECT_TRUE(m_host.find('T', 4, 2, 0xF202));
    EXPECT_EQ(count('T', 3, 0xE300, 1), 16);
    EXPECT_EQ(count('T', 3, 0xE302, 1), 16);

    // Rates 500 ms, totals and contents 2000 ms by product type.
    const struct {
        int sub, rate, flow, total, content, target;
    } channels[] = {{1, 12, 47, 82, 78, 11}, {2, 2, 37, 80, 72, 1}, {4, 7, 42, 81, 75, 6}};
    for (const auto& c : channels) {
        SCOPED_TRACE(c.sub);
        std::uint32_t v = 0;
        ASSERT_TRUE(m_host.find('I', 2, c.sub, c.rate, &v));
        EXPECT_EQ(v, 500u);
        ASSERT_TRUE(m_host.find('I', 2, c.sub, c.flow, &v));
        EXPECT_EQ(v, 500u);
        ASSERT_TRUE(m_host.find('I', 2, c.sub, c.total, &v));
        EXPECT_EQ(v, 2000u);
        ASSERT_TRUE(m_host.find('I', 1, c.sub, c.content, &v));
        EXPECT_EQ(v, 2000u);
        EXPECT_TRUE(m_host.find('T', 2, c.sub, c.target));
        EXPECT_TRUE(m_host.find('T', 2, c.sub, 0xE20F));
    }
    // A channel without a type: intervals cleared, no thresholds.
    EXPECT_EQ(m_host.ddisOf('T', 2, 3), std::vector<int>{});
    EXPECT_EQ(m_host.ddisOf('i', 2, 3), (std::vector<int>{12, 47, 7, 42, 2, 37, 80, 81, 82}));
    EXPECT_EQ(m_host.ddisOf('i', 1, 3), (std::vector<int>{72, 75, 78}));

    // Sensors: rpm, present pressure sensors, installed liquid ones, hoppers.
    std::uint32_t v = 0;
    ASSERT_TRUE(m_host.find('I', 7, 1, 0xE212, &v));
    EXPECT_EQ(v, 1000u);
    EXPECT_TRUE(m_host.find('i', 8, 1, 0xE802));
    EXPECT_TRUE(m_host.find('I', 8, 2, 0xE802));
    EXPECT_TRUE(m_host.find('I', 13, 1, 0xE802));
    EXPECT_TRUE(m_host.find('i', 13, 4, 0xE802));
    EXPECT_TRUE(m_host.find('T', 5, 2, 0xE502));
    for (const SKeltoOp& op : m_host.ops) {
        if (op.kind == 'i') {
            EXPECT_GT(op.subElement, 0) << op;
        }
    }
}

TEST_F(Subscriptions, WithoutMasterSwitch)
{
    CKeltoConfig config;
    config.GetExternalSwitchNode(1)->setInt("switchStatus", 0);
    m_subs.StartSubscriptions();
    EXPECT_FALSE(m_host.masterSwitchConnected);
    EXPECT_TRUE(m_host.masterSwitchOn);
    EXPECT_FALSE(m_host.find('T', 0, 29, 0xF010));
    EXPECT_EQ(m_host.ops[0], (SKeltoOp{'T', 0, 1, 0xF000, 1}));
}

TEST_F(Subscriptions, InitialValues)
{
    m_host.masterSwitchConnected = true;
    m_subs.RequestInitialValues();
    EXPECT_EQ(m_host.ops[0], (SKeltoOp{'R', 0, 201, 141, 0xFFFFFFFFu}));
    EXPECT_TRUE(m_host.find('R', 0, 29, 0xF010));
    EXPECT_TRUE(m_host.find('R', 4, 2, 0xE406)); // the master's row figure is still -1
    EXPECT_EQ(count('R', 13, 0xE705, 0xFFFFFFFFu), 4);
    EXPECT_EQ(count('R', 3, 0xE300, 0xFFFFFFFFu), 16);

    m_host.ops.clear();
    m_host.modules[0].secondRowFigure = 3;
    m_host.masterSwitchConnected = false;
    m_subs.RequestInitialValues();
    EXPECT_FALSE(m_host.find('R', 4, 1, 0xE406));
    EXPECT_FALSE(m_host.find('R', 0, 29, 0xF010));
}

TEST_F(Subscriptions, DiagnosticsPolling)
{
    m_subs.SetDiagnosticsMode(true);
    EXPECT_TRUE(m_subs.IsDiagnosticsMode());
    EXPECT_EQ(m_host.softwareIdRequests, 1);
    EXPECT_TRUE(m_host.find('R', 4, 2, 0xE400));
    EXPECT_EQ(count('t', 3, 0xE300, 0), 16);
    m_host.ops.clear();
    m_subs.SelectSensorData(CKeltoSubscriptions::ePressureDataElement);

    // Over twelve ticks: system values every 4th, channels every 3rd,
    // sensors every 2nd.
    for (int i = 0; i < 12; ++i)
        m_subs.PollDiagnostics();
    EXPECT_EQ(count('R', 0, 0xF202, 0xFFFFFFFFu), 3 * 4);
    EXPECT_EQ(count('R', 2, 0xE214, 0xFFFFFFFFu), 4 * 3); // three typed channels
    EXPECT_EQ(count('R', 8, 0xE802, 0xFFFFFFFFu), 6);     // one present sensor of two
    EXPECT_FALSE(m_host.find('R', 8, 1, 0xE802));

    m_subs.SelectSensorData(42); // reported, stored
    EXPECT_EQ(m_subs.GetSensorSelected(), 42);

    m_host.ops.clear();
    m_host.fieldOpen = true;
    m_subs.SetDiagnosticsMode(false);
    EXPECT_TRUE(m_host.ops.empty());
    m_host.fieldOpen = false;
    m_subs.SetDiagnosticsMode(false);
    EXPECT_EQ(count('T', 3, 0xE300, 1), 16);
}

TEST_F(Subscriptions, FormCommands)
{
    m_subs.AutoConfig(1000);
    ASSERT_NE(m_host.autoConfigNode, nullptr);
    EXPECT_EQ(m_host.autoConfigNode->getName(), "Multi-Application Control");
    EXPECT_TRUE(m_host.autoConfigState);
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'T', 0, 2, 0xF001, 1}, {'S', 0, 2, 0xF001, 1000}}));

    m_host.ops.clear();
    m_subs.CheckSetup();
    EXPECT_EQ(m_host.ops.back(), (SKeltoOp{'S', 0, 2, 0xF001, 1005}));

    m_host.ops.clear();
    m_subs.SetRowReporting(149, true);
    m_subs.SetRowReporting(0, true);
    EXPECT_TRUE(m_host.ops.empty());
    m_subs.SetRowReporting(148, true);
    m_subs.SetRowReporting(3, false);
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'I', 3, 148, 82, 500}, {'i', 3, 3, 82, 0}}));

    m_host.ops.clear();
    m_subs.SetCalibrationReporting(1, true);
    EXPECT_EQ(m_host.ddisOf('I', 2, 2), (std::vector<int>{0xE20E, 0xE210, 0xE211, 0xE212, 0xE218}));
    EXPECT_EQ(m_host.ops.back(), (SKeltoOp{'S', 2, 2, 0xE218, 0}));

    m_host.ops.clear();
    m_subs.StartModuleStatusSubscription();
    EXPECT_EQ(m_host.modules[1].status, 255);
    EXPECT_TRUE(m_host.find('T', 4, 2, 0xE409));
    m_subs.StopModuleStatusSubscription();
    EXPECT_TRUE(m_host.find('t', 4, 2, 0xE409));
    EXPECT_FALSE(m_subs.IsModuleStatusSubscribed());
    m_subs.RequestModuleInfo();
    EXPECT_EQ(m_host.ddisOf('R', 4, 1), (std::vector<int>{0xE406, 0xE403}));
}

TEST_F(Subscriptions, Flush)
{
    addMaterial("Liquid N", 1);
    addMaterial("Wheat", 2);
    addChannel(m_set, 0);
    addChannel(m_set, 1)->setInt("flush_enable", 1);
    addChannel(m_set, 0);
    addChannel(m_set, 1);
    m_host.channelTypes = {2, 1, 2, 1};
    m_subs.SetChannelFlushState(1, CKeltoSubscriptions::eFlushStateEnabledOrOn);
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'S', 2, 1, 0xE20D, 0},
                                                 {'S', 2, 3, 0xE20D, 0},
                                                 {'S', 2, 4, 0xE20D, 0},
                                                 {'S', 2, 2, 0xE20D, 1}}));

    m_host.ops.clear();
    m_host.sectionCounts[1] = 3;
    m_host.flush[0] = {true, -1};
    m_subs.SetFlushStatus(1, CKeltoSubscriptions::eActiveOrRunning);
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'S', 0, 23, 0xF012, 1}}));
    EXPECT_EQ(m_host.flush[1], std::make_pair(true, -1));
    EXPECT_EQ(m_host.flush[0], std::make_pair(false, 0)); // no virtual channels
    // Virtual channels: the other channel of the same material flushes too.
    CKeltoConfig config;
    config.SetUseVirtualChannels(true);
    m_subs.SetFlushStatus(1, CKeltoSubscriptions::eActiveOrRunning);
    EXPECT_EQ(m_host.flush[3], std::make_pair(true, -1));
    EXPECT_EQ(m_host.flush[0], std::make_pair(false, 0));
    m_subs.SetFlushStatus(1, CKeltoSubscriptions::eInactiveOrOff);
    EXPECT_EQ(m_host.flush[1], std::make_pair(false, 0));
    EXPECT_EQ(m_host.flush[3], std::make_pair(false, 0));

    m_host.ops.clear();
    m_subs.StartFlushStateSubscription();
    m_subs.StopFlushStateSubscription();
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'T', 0, 23, 0xF012, 1}, {'t', 0, 23, 0xF012, 0}}));
}

} // namespace
