// The master's alarms in the product-control manager: decoding the alarm
// value, the boxes with their ids, icon and headings, silent
// acknowledgements, the hopper-low rule, closing a channel-condition box
// when the condition is over, and which answered boxes clear an alarm.
#include "KeltoBoxRecorder.h"
#include "KeltoTree.h"

#include "core/Bus/MessagingProtocol.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using keltoboxes::CBoxRecorder;
using keltoboxes::SShownBox;

class Alarms : public KeltoTree
{
protected:
    Alarms() : kelto(nullptr, [this] { return m_now; }) {}

    void Alarm(std::uint32_t value)
    {
        kelto.HandleProcessData(SProcessDataMessage(SProcessDataMessage::eValue, 0, 1, 0xF000, value));
    }
    void StateWord(int channel, std::uint32_t word)
    {
        kelto.HandleProcessData(SProcessDataMessage(SProcessDataMessage::eValue, 2, channel, 0xE20F, word));
    }
    // The alarm ids written back to the master so far.
    std::vector<std::uint32_t> Cleared()
    {
        std::vector<std::uint32_t> out;
        for (const SProcessDataMessage& m : kelto.GetCheckList())
            if (m.m_element == 0 && m.m_subElement == 1 && m.m_ddi == 0xF000)
                out.push_back(m.m_value);
        return out;
    }

    std::int64_t m_now = 1000;
    CBoxRecorder boxes;
    CKelto kelto;
};

TEST_F(Alarms, AlarmValuesBecomeBoxesWithIdIconAndHeading)
{
    struct SCase
    {
        std::uint32_t value;
        int boxId;
        const char* heading;
    };
    const SCase cases[] = {
        {0x0000A0CDu, 57642, "Control Channel 2, 4 Failure [205]"},
        {0x000010CEu, 57643, "Control Channel 1 Unable to Control [206]"},
        {0x000000C8u, 57637, "Master Switch Timeout - toggle Master to clear [200]"},
        {300u, 57737, "Unknown WSMT Alarm [300]"},
        {231u, 57668, "Unknown WSMT Alarm [231]"},
        {3u, 57440, "Unknown WSMT Alarm [3]"},
    };
    for (const SCase& c : cases)
        Alarm(c.value);
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(boxes.m_shown[i].id, cases[i].boxId) << i;
        EXPECT_EQ(boxes.m_shown[i].icon, 3) << i;
        EXPECT_EQ(boxes.m_shown[i].heading, QString(cases[i].heading)) << i;
    }
    EXPECT_EQ(boxes.m_shown[0].text, QString("Inspect control hardware for damage or replace.<br>Check hydraulics."));
    EXPECT_EQ(boxes.m_shown[3].text, QString("Please report this alarm code to testing/support"));
    // Boxes are shown, not acknowledged: nothing goes back yet.
    EXPECT_TRUE(Cleared().empty());
    // Alarm 200 asks for the master switch state.
    bool asked = false;
    for (const SProcessDataMessage& m : kelto.GetQueuedRequests())
        asked = asked || (m.m_subElement == 28 && m.m_ddi == 141);
    EXPECT_TRUE(asked);
}

TEST_F(Alarms, ValuesWithoutAnAlarmAreIgnored)
{
    for (std::uint32_t value : {0u, 0xFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x800000CDu})
        Alarm(value);
    boxes.Drain();
    EXPECT_TRUE(boxes.m_shown.empty());
    EXPECT_TRUE(Cleared().empty());
}

TEST_F(Alarms, SilentAlarmsAreAcknowledgedWithoutABox)
{
    // 255 always; 607 while no field is open; the detection alarms after a
    // master reset, while 221 still shows.
    Alarm(255);
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{255u});
    Alarm(607);
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{607u}); // the latest set of the DDI replaces the last
    kelto.SetMasterResetFlag(true);
    for (int id : {217, 218, 219, 220, 228, 235, 251, 256}) {
        Alarm(static_cast<std::uint32_t>(id));
        EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(id)}) << id;
    }
    Alarm(221);
    // The row-sensor alarms are the plugin's to show: no box, no answer.
    Alarm(212);
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].heading, QString("Control Channel Invalid State [221]"));
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{256u});
}

TEST_F(Alarms, HopperLowIsShownOncePerEpisode)
{
    // Hopper 2 low: shown once; again before it recovers: acknowledged.
    Alarm(225 | (0x2u << 12));
    EXPECT_TRUE(kelto.GetHopper(1).WasAlarmShown());
    EXPECT_TRUE(Cleared().empty());
    Alarm(225 | (0x2u << 12));
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{225u});
    // Hopper 7 does not exist: nothing at all.
    Alarm(225 | (0x40u << 12));
    // Hoppers 1 and 3 at once: one box naming both.
    Alarm(225 | (0x5u << 12));
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 2u);
    EXPECT_EQ(boxes.m_shown[0].heading, QString("Hopper Sensor 2 Low [225]"));
    EXPECT_EQ(boxes.m_shown[1].heading, QString("Hopper Sensor 1, 3 Low [225]"));
    EXPECT_EQ(boxes.m_shown[1].id, 57662);
    EXPECT_TRUE(kelto.GetHopper(0).WasAlarmShown());
    EXPECT_TRUE(kelto.GetHopper(2).WasAlarmShown());
    EXPECT_TRUE(kelto.IsAlarmBox(57662));
    // The same pair again while both are low: no new box.
    Alarm(225 | (0x5u << 12));
    boxes.Drain();
    EXPECT_EQ(boxes.m_shown.size(), 2u);
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{225u});
}

TEST_F(Alarms, ChannelConditionBoxClosesWhenNoChannelIsInIt)
{
    // High limit (bits 22-23 = 1) on channel 3 keeps 57646, 57647 and 57674.
    Alarm(209 | (0x4u << 12));
    StateWord(3, 1u << 22);
    boxes.Drain();
    for (const QString& closed : boxes.m_closed)
        EXPECT_TRUE(closed != "57646" && closed != "57647" && closed != "57674") << closed.toStdString();
    EXPECT_TRUE(kelto.IsAlarmBox(57646));
    // Channel 3 leaves the state: the next word closes all three.
    boxes.m_closed.clear();
    StateWord(3, 0);
    boxes.Drain();
    for (const char* id : {"57646", "57647", "57674"})
        EXPECT_NE(std::find(boxes.m_closed.begin(), boxes.m_closed.end(), QString(id)), boxes.m_closed.end()) << id;
    EXPECT_FALSE(kelto.IsAlarmBox(57646));
    // A state 2 in bits 22-23 is not the condition.
    boxes.m_closed.clear();
    StateWord(1, 2u << 22);
    boxes.Drain();
    EXPECT_NE(std::find(boxes.m_closed.begin(), boxes.m_closed.end(), QString("57646")), boxes.m_closed.end());
}

TEST_F(Alarms, OnlyAnsweredAlarmBoxesClearAnAlarm)
{
    CKeltoAlarmAnswers answers(kelto);
    Alarm(0x0000A0CDu);
    Alarm(0x000010CEu);
    boxes.Drain();
    EXPECT_TRUE(kelto.IsAlarmBox(57642));
    EXPECT_TRUE(kelto.IsAlarmBox(57643));
    // The all-channels-off and minimum-speed notices lie in the alarm band
    // but are no alarm boxes of the manager.
    for (int notice : {int(CKelto::eBoxAllChannelsOff), int(CKelto::eBoxMinimumSpeed)}) {
        EXPECT_FALSE(kelto.IsAlarmBox(notice)) << notice;
        EXPECT_FALSE(kelto.AcknowledgeAlarmBox(notice)) << notice;
    }
    EXPECT_TRUE(Cleared().empty());
    // A box that ended without a button is no acknowledgement; the answered
    // one is (the answers arrive in the order published).
    g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(CKelto::eBoxAllChannelsOff, 0));
    g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(57642, -1));
    g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(57643, 0));
    ASSERT_TRUE(boxes.WaitUntil([&] { return !Cleared().empty(); }));
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{206u});
    EXPECT_FALSE(kelto.IsAlarmBox(57643));
    EXPECT_TRUE(kelto.IsAlarmBox(57642));
    // A second answer to the same box clears nothing more.
    EXPECT_FALSE(kelto.AcknowledgeAlarmBox(57643));
    EXPECT_TRUE(kelto.AcknowledgeAlarmBox(57642));
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{205u});
}

TEST_F(Alarms, SideActionsOfTheCatalogue)
{
    CKeltoPlugin plugin;
    kelto.SetEventReceiver(&plugin);
    // Three modules with their supply voltages (in mV on the wire).
    const std::uint32_t millivolts[] = {7200, 8000, 6900};
    for (int module = 1; module <= 3; ++module) {
        kelto.HandleProcessData(SProcessDataMessage(SProcessDataMessage::eValue, 4, module, 0xE403,
                                                    (module == 1 ? 0u : 1u) << 24 | std::uint32_t(module)));
        kelto.HandleProcessData(
            SProcessDataMessage(SProcessDataMessage::eValue, 4, module, 0xF202, millivolts[module - 1]));
    }
    ASSERT_EQ(kelto.GetModuleCount(), 3);
    // 602 names the failing modules and their voltages in place of the bits.
    Alarm(602 | (0x5u << 12));
    // 201: the master switch is taken as not connected and off, and the
    // plugin hears it.
    kelto.SetMasterSwitch(true);
    Alarm(201);
    EXPECT_FALSE(kelto.IsMasterSwitchConnected());
    EXPECT_FALSE(kelto.IsMasterSwitchOn());
    EXPECT_TRUE(boxes.WaitUntil([&] { return plugin.EventCount(eKeltoMasterSwitch) == 1; }));
    // 252 without an implement lift switch: shown once, then acknowledged
    // silently for good.
    Alarm(252);
    EXPECT_TRUE(kelto.IsMasterSwitchOffSilenced());
    Alarm(252);
    EXPECT_EQ(Cleared(), std::vector<std::uint32_t>{252u});
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 3u);
    EXPECT_EQ(boxes.m_shown[0].heading, QString("8 Volt Supply Failure Module 1 7.2 V, Module 3 6.9 V [602]"));
    EXPECT_EQ(boxes.m_shown[0].id, 58039);
    EXPECT_EQ(boxes.m_shown[1].heading, QString("Invalid Master Switch Assignment [201]"));
    EXPECT_EQ(boxes.m_shown[2].heading, QString("Master Switch Off [252]"));
    kelto.SetEventReceiver(nullptr);
}

} // namespace
