// The product-control manager against the working-set master persona on
// the CAN hub: finding the master by its NAME, the connection states up to
// running, the VT warning, a reset master, echoes and resends, a silent
// master, the machine speed and the commands on the wire.
#include "KeltoBench.h"

#include "core/Bus/GPSFix.h"
#include "libs/j1939/CanFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Connection : public KeltoBench
{
protected:
    bool LogHas(const std::string& text) { return root.logText().find(text) != std::string::npos; }
    int LogCount(const std::string& text)
    {
        const std::string log = root.logText();
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // Connected and running, every configuration message answered, the
    // master reporting the ground speed every 500 ms as subscribed.
    void Running()
    {
        ConnectMaster();
        ASSERT_TRUE(RunToState(CKelto::eStateRunning));
        KeepReporting();
        ASSERT_TRUE(Settled());
        wsm->ClearRecords();
    }
    void KeepReporting()
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->SetTimeInterval(0, 202, 0xF200, 500);
    }
    // The persona's record of one target: 'S' a set, 'R' a request.
    std::string Pattern(int element, int subElement, int ddi)
    {
        std::string s;
        for (const SWsmMessage& m : wsm->Received())
            if (m.element == element && m.subElement == subElement && m.ddi == ddi)
                s += m.command == 3 ? 'S' : (m.command == 2 ? 'R' : '?');
        return s;
    }
};

TEST_F(Connection, FindsTheMasterByNameAndRunsToTheRunningState)
{
    ConnectMaster();
    EXPECT_EQ(CKelto::eStateReset, kelto->GetCommsState());
    std::vector<int> states;
    ASSERT_TRUE(StepUntil([&] {
        const int s = kelto->GetCommsState();
        if (states.empty() || states.back() != s)
            states.push_back(s);
        return s == CKelto::eStateRunning;
    }));
    // Every state of the sequence is passed in order (the writes may take
    // less than a step each).
    for (std::size_t i = 1; i < states.size(); ++i)
        EXPECT_LT(states[i - 1], states[i]);
    EXPECT_EQ(8, kelto->GetSystemModel());
    EXPECT_EQ(1, kelto->GetModuleCount());
    EXPECT_TRUE(LogHas("WSMT Serial num: 74565"));
    EXPECT_TRUE(kelto->IsReady());
    // The model was asked for, the end of the configuration sent and
    // confirmed, and the heartbeat follows within its period.
    EXPECT_GE(wsm->CountOf(2, 0, 216, 0xF206), 1);
    ASSERT_TRUE(StepUntil([&] { return wsm->SetsOf(0, 14, 0xF008) == std::vector<std::uint32_t>{1003}; }, 1000));
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(kelto->IsLongCommandPending());
    ASSERT_TRUE(StepUntil([&] { return wsm->HeartbeatCount() >= 2; }, 6000));
    // Connected is told once.
    EXPECT_TRUE(WaitForEvents([&] { return !events.CommsStates().empty(); }));
    EXPECT_EQ(std::vector<int>{2}, events.CommsStates());
    EXPECT_EQ(0, boxes->CountHeading("Master Was Reset!"));
}

TEST_F(Connection, AManagerMadeWithoutAMasterFindsItLater)
{
    ClaimBoth();
    MakeKelto();
    for (int i = 0; i < 300; ++i)
        Step();
    EXPECT_EQ(nullptr, kelto->GetMaster());
    // A master of another vehicle system (6) on bus 1 comes up.
    wsmSettings.vehicleSystem = 6;
    wsm = std::make_unique<CWsmPersona>(*hub, 1, wsmSettings);
    wsm->Claim();
    ASSERT_TRUE(RunToState(CKelto::eStateRunning));
    ASSERT_NE(nullptr, kelto->GetMaster());
    EXPECT_EQ(wsm->Address(), kelto->GetMaster()->GetAddress());
    EXPECT_EQ(1, kelto->GetMaster()->GetPort()->GetBus());
}

TEST_F(Connection, IdentificationStartsAtOnceWhateverTheClockReads)
{
    // A manager whose clock reads 3 s (as a time of day does just after
    // midnight): the first identification step is due at once, not in 24 h.
    ClaimBoth();
    wsm = std::make_unique<CWsmPersona>(*hub, 0, wsmSettings);
    wsm->Claim();
    ASSERT_TRUE(StepUntil([] { return CKelto::FindMaster() != nullptr; }, 1000));
    static std::uint64_t s_origin;
    s_origin = Platform::CanClock::NowMs() - 3000;
    kelto = std::make_unique<CKelto>(nullptr, [] {
        return static_cast<std::int64_t>(Platform::CanClock::NowMs() - s_origin);
    });
    kelto->SetEventReceiver(&events);
    ASSERT_TRUE(StepUntil([&] { return wsm->CountOf(2, 0, 216, 0xF206) > 0; }, 100));
    ASSERT_TRUE(RunToState(CKelto::eStateRunning, 3000));
}

TEST_F(Connection, AVirtualTerminalAtAddress38IsWarnedOfOnce)
{
    ClaimBoth();
    CCanGenericNode vt(*hub, 0, CanTestName(77, 99, 29), 38);
    CCanGenericNode tecu(*hub, 0, CanTestName(78, 98, 134), 240);
    vt.Claim();
    tecu.Claim();
    ConnectMaster();
    ASSERT_TRUE(RunToState(CKelto::eStateRunning));
    for (int i = 0; i < 200; ++i)
        Step();
    ASSERT_NE(nullptr, kelto->GetVTDevice());
    EXPECT_EQ(38, kelto->GetVTDevice()->GetAddress());
    ASSERT_NE(nullptr, kelto->GetTECU());
    ASSERT_TRUE(StepUntilDelivered([&] { return boxes->CountHeading("Intelli-Ag VT Display detected!") > 0; }, 1000));
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_EQ(1, boxes->CountHeading("Intelli-Ag VT Display detected!"));
}

TEST_F(Connection, AResetMasterGetsNoConfigurationAndTheOperatorIsTold)
{
    workingSets()->setBool("master_reset", true);
    ConnectMaster();
    EXPECT_TRUE(kelto->IsMasterReset());
    ASSERT_TRUE(RunToState(CKelto::eStateRunning));
    KeepReporting();
    EXPECT_TRUE(LogHas("Master has been reset. Kelto config will not be sent."));
    EXPECT_FALSE(LogHas("Kelto config write1"));
    ASSERT_TRUE(StepUntilDelivered([&] { return boxes->CountHeading("Master Was Reset!") == 1; }, 1000));
    EXPECT_FALSE(workingSets()->getBool("master_reset", true));
    // The flag itself holds for 15 s after the end of the configuration.
    for (int i = 0; i < 100; ++i)
        Step(100);
    EXPECT_TRUE(kelto->IsMasterReset());
    for (int i = 0; i < 60; ++i)
        Step(100);
    EXPECT_FALSE(kelto->IsMasterReset());
}

TEST_F(Connection, APackedSetIsConfirmedByItsEchoWhatEverTheUnusedBytes)
{
    Running();
    wsm->SetValue(0, 19, 0xF00B, 0x12AB34CD);
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->SetDDI(0, 19, 0xF00B, 0xFF01FF05);
    }
    ASSERT_TRUE(Settled());
    std::uint32_t stored = 0;
    ASSERT_TRUE(wsm->GetValue(0, 19, 0xF00B, stored));
    EXPECT_EQ(0x12013405u, stored);
    EXPECT_TRUE(LogHas("Set succeeded DDI: 0/19/61451 = 0xff01ff05"));
    EXPECT_EQ("S", Pattern(0, 19, 0xF00B));

    // Another echo in a used byte never confirms it: five transmissions,
    // then the set is given up and the operator told.
    wsm->ClearRecords();
    wsm->SetEcho(0xF00B, CWsmPersona::eEchoMismatch, 0x12023405);
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->SetDDI(0, 19, 0xF00B, 0xFF01FF05);
    }
    ASSERT_TRUE(StepUntil([&] { return CheckListSize() == 0; }, 3000));
    EXPECT_TRUE(LogHas("Set failed DDI: 0/19/61451 - sent 0xff01ff05 vs received 0x12023405"));
    EXPECT_EQ(1, kelto->GetDroppedSetCount());
    ASSERT_TRUE(WaitForEvents([&] { return boxes->CountHeading("WSMT did not accept a setting") == 1; }));
}

TEST_F(Connection, APlainValueOf255IsNotConfirmedByAnotherValue)
{
    Running();
    // The configuration has set this value once already.
    const int confirmedBefore = LogCount("Set succeeded DDI: 0/13/58625");
    wsm->SetEcho(0xE501, CWsmPersona::eEchoMismatch, 3);
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->SetDDI(0, 13, 0xE501, 255);
    }
    ASSERT_TRUE(StepUntil([&] { return CheckListSize() == 0; }, 3000));
    EXPECT_EQ(LogCount("Set succeeded DDI: 0/13/58625"), confirmedBefore);
    EXPECT_TRUE(LogHas("Set failed DDI: 0/13/58625 - sent 0x000000ff vs received 0x00000003"));
}

TEST_F(Connection, AnUnansweredSetIsAskedForResentAndGivenUp)
{
    Running();
    CMaterial seed(CMaterial::eSeed);
    kelto->SetChannelMaterial(0, seed);
    wsm->SetEcho(11, CWsmPersona::eEchoSilent);
    const std::uint64_t start = Platform::CanClock::NowMs();
    kelto->SetChannelTargetRate(0, 25.0);
    // On the bus at once in the running state.
    hub->Settle();
    EXPECT_EQ("S", Pattern(2, 1, 11));
    std::vector<std::uint64_t> changes;
    std::string last = "S";
    ASSERT_TRUE(StepUntil([&] {
        const std::string now = Pattern(2, 1, 11);
        if (now != last) {
            changes.push_back(Platform::CanClock::NowMs() - start);
            last = now;
        }
        return CheckListSize() == 0;
    }, 3000));
    // Value requests at attempts 1, 3, 5, 7, 9, resends at 2, 4, 6, 8.
    EXPECT_EQ("SRSRSRSRSR", Pattern(2, 1, 11));
    ASSERT_EQ(9u, changes.size());
    EXPECT_GE(changes[0], 100u);
    EXPECT_LE(changes[0], 130u);
    EXPECT_GE(changes[1], 200u);
    EXPECT_LE(changes[1], 260u);
    EXPECT_TRUE(LogHas("Resending DDI (2): 2/1/11 = 0x000009c4"));
    EXPECT_TRUE(LogHas("No response after 5 attempts, over 2 seconds  DDI: 2/1/11 - 0x000009c4"));
    EXPECT_EQ(1, kelto->GetDroppedSetCount());
    ASSERT_TRUE(WaitForEvents([&] { return boxes->CountHeading("WSMT did not accept a setting") == 1; }));
}

TEST_F(Connection, ALongCommandHoldsBackTheSetsBehindIt)
{
    Running();
    wsm->SetEcho(0xF008, CWsmPersona::eEchoSilent);
    wsm->SetEcho(0xE20E, CWsmPersona::eEchoSilent);
    kelto->SendConfigCommand(); // takes the lock itself
    kelto->StartValveCalibration(0); // sent at once, then held back
    ASSERT_TRUE(StepUntil([&] { return kelto->IsLongCommandPending(); }, 300));
    for (int i = 0; i < 400; ++i) // 4 s
        Step();
    EXPECT_EQ("S", Pattern(0, 14, 0xF008));
    EXPECT_EQ("S", Pattern(2, 1, 0xE20E));
    EXPECT_GE(CheckListSize(), 2u);
    // Given up after nine further periods of 850 ms; the set behind it moves on.
    ASSERT_TRUE(StepUntil([&] { return !kelto->IsLongCommandPending(); }, 5000));
    EXPECT_TRUE(LogHas("No response after 5 attempts, over 2 seconds  DDI: 0/14/61448 - 0x000003eb"));
    ASSERT_TRUE(StepUntil([&] { return Pattern(2, 1, 0xE20E).size() > 1; }, 1000));
}

TEST_F(Connection, ASilentMasterIsTimedOut)
{
    Running();
    // Silent on process data, other traffic goes on: kind 1.
    wsm->SetSilent(true);
    ASSERT_TRUE(StepUntil([&] {
        wsm->SendFrame(0xFE, 0xCA, {0, 0, 0, 0, 0, 0, 0, 0});
        return kelto->GetCommsState() == CKelto::eStateReset;
    }, 10000));
    EXPECT_TRUE(LogHas("*** WSMT comms timeout ***"));
    EXPECT_FALSE(LogHas("*** WSMT CAN timeout ***"));
    // The events come through the dispatcher's thread.
    EXPECT_TRUE(WaitForEvents([&] { return events.CommsStates().size() >= 2 && !events.MasterSwitchOn().empty(); }));
    EXPECT_EQ((std::vector<int>{2, 1}), events.CommsStates());
    // The master's own report of its switch (not on) may come before the
    // time-out's: never on, off at the end.
    const std::vector<bool> switchOn = events.MasterSwitchOn();
    EXPECT_EQ(std::count(switchOn.begin(), switchOn.end(), true), 0);
    EXPECT_FALSE(switchOn.back());
    EXPECT_FALSE(kelto->GetMaster()->IsOnline());

    // It answers again, then falls mute altogether: kind 0.
    wsm->SetSilent(false);
    wsm->Claim();
    ASSERT_TRUE(RunToState(CKelto::eStateRunning));
    wsm->SetMute(true);
    ASSERT_TRUE(StepUntil([&] { return kelto->GetCommsState() == CKelto::eStateReset; }, 10000));
    EXPECT_TRUE(LogHas("*** WSMT CAN timeout ***"));
    EXPECT_TRUE(WaitForEvents([&] { return events.CommsStates().size() >= 4; }));
    EXPECT_EQ((std::vector<int>{2, 1, 2, 0}), events.CommsStates());
}

TEST_F(Connection, MachineSelectedSpeed)
{
    Running();
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->SendMachineSpeed(CKelto::SpeedToWire(8.0), CKelto::DistanceToWire(1234.567));
    }
    hub->Settle();
    auto speeds = wsm->SpeedMessages();
    ASSERT_EQ(1u, speeds.size());
    EXPECT_EQ((std::vector<std::uint8_t>{0xAE, 0x08, 0x87, 0xD6, 0x12, 0x00, 0x00, 0xEB}), speeds[0]);
    // The GPS speed of a new fix (speed source 5 by default).
    SGPSData fix;
    fix.m_Speed = 8.0;
    fix.m_FixCounter = 1;
    fix.m_GPSQuality = 2;
    fix.m_Position = CPosition(LLAPoint{-33.86, 151.20, 40.0}, false);
    kelto->NewPosition(fix);
    Step();
    speeds = wsm->SpeedMessages();
    ASSERT_EQ(2u, speeds.size());
    EXPECT_EQ(0xAE, speeds[1][0]);
    EXPECT_EQ(0x08, speeds[1][1]);
    Step(); // no new fix, nothing sent
    EXPECT_EQ(2u, wsm->SpeedMessages().size());
}

TEST_F(Connection, CommandsReachTheMasterAndAreConfirmed)
{
    Running();
    kelto->SetChannelOn(1, true);
    kelto->SetChannelOn(2, false);
    kelto->StartGroundSpeedCalibration();
    kelto->StartSeedChannelTest(0, 12, 8.0, 0.0, 50);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF010001}, wsm->SetsOf(2, 2, 0xE21F));
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF000001}, wsm->SetsOf(2, 3, 0xE21F));
    EXPECT_EQ(std::vector<std::uint32_t>{1001}, wsm->SetsOf(0, 14, 0xF008));
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF0C08AE}, wsm->SetsOf(0, 19, 0xF00B));
    EXPECT_EQ(std::vector<std::uint32_t>{0x003203EA}, wsm->SetsOf(2, 1, 0xE20E));
    EXPECT_EQ(0, kelto->GetDroppedSetCount());

    // Fill disk of channel 2 with a form to report to, then stopped.
    int form = 0;
    auto* dialog = reinterpret_cast<CFillDiskDialog*>(&form);
    wsm->ClearRecords();
    kelto->StartFillDisk(2, dialog);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(std::vector<std::uint32_t>{1003}, wsm->SetsOf(2, 2, 0xE20E));
    EXPECT_EQ(1, wsm->CountOf(4, 2, 2, 0xE20E));
    EXPECT_TRUE(LogHas("FillDisk (ch=2)"));
    kelto->StopFillDisk(true);
    ASSERT_TRUE(Settled());
    EXPECT_EQ((std::vector<std::uint32_t>{1003, 1000}), wsm->SetsOf(2, 2, 0xE20E));
    EXPECT_EQ(nullptr, kelto->GetFillDiskDialog());
    // A fill of all channels of one material runs at sub-element 0, and
    // its stop goes there too.
    kelto->StartFillDisk(0, dialog);
    ASSERT_TRUE(Settled());
    wsm->ClearRecords();
    kelto->StopFillDisk(true);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(std::vector<std::uint32_t>{1000}, wsm->SetsOf(2, 0, 0xE20E));
    EXPECT_EQ(nullptr, kelto->GetFillDiskDialog());
    EXPECT_TRUE(LogHas("FillDisk (ch=0)"));
}

} // namespace

TEST_F(Connection, ARowBurstThatStopsShortOrKeepsComingIsRechecked)
{
    Running();
    kelto->SetModuleRowCount(0, 48);
    ASSERT_EQ(48, kelto->GetRowCount());
    wsm->ClearRecords();
    // Rows 1..47 of 48, then silence: the last row is asked 100 ms later.
    wsm->SendRowBurst(1, 47, 0x00002001);
    Step();
    EXPECT_TRUE(kelto->IsRowRecheckPending());
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(0, wsm->CountOf(2, 3, 48, 0xE300)) << "not before 100 ms";
    ASSERT_TRUE(StepUntil([&] { return wsm->CountOf(2, 3, 48, 0xE300) == 1; }, 200));
    EXPECT_EQ(0x01u, kelto->GetRow(46).m_values[0]);
    EXPECT_EQ(1u, kelto->GetRow(46).m_values[1]);

    // A burst that keeps coming without its last row is cut after a second.
    wsm->ClearRecords();
    int steps = 0;
    while (wsm->CountOf(2, 3, 48, 0xE300) == 0 && steps < 200) {
        wsm->SendRowBurst(1 + steps % 47, 1 + steps % 47, 0x00002001);
        Step();
        ++steps;
    }
    EXPECT_GE(steps, 95);
    EXPECT_LE(steps, 110);
    // The last row's own state ends the recheck.
    wsm->SendRowBurst(48, 48, 0x00002001);
    Step();
    EXPECT_FALSE(kelto->IsRowRecheckPending());
}

TEST_F(Connection, WithoutAPeerARefusedSendIsLoggedOncePerSpellWithItsCountAtTheEnd)
{
    // No master, and bus 0 acknowledges no frame: the display's queue fills
    // and stays full, and the manager's address-claim requests on that bus
    // are refused one after another (bus 1 takes its own).
    ClaimBoth();
    MakeKelto();
    hub->PauseReading(0, true);
    CanData filler;
    filler.bus = 0;
    filler.identifier = 0x18FF0001;
    filler.length = 8;
    int written = 0;
    while (written < 100000 && CanWriteFrame(&filler) >= 0)
        ++written;
    ASSERT_LT(written, 100000) << "the queue never filled";
    for (int i = 0; i < 2000; ++i) // 20 s of the clock
        Step();
    EXPECT_EQ(1, LogCount("Error sending dv can message!"));
    EXPECT_EQ(0, LogCount("CAN messages could not be sent"));

    // The bus takes frames again: the next send ends the spell with its count.
    hub->PauseReading(0, false);
    ASSERT_TRUE(StepUntil([&] { return LogCount("CAN messages could not be sent") > 0; }, 5000));
    const std::string log = root.logText();
    const std::string lead = "CAN0: sending again after ";
    const auto at = log.find(lead);
    ASSERT_NE(std::string::npos, at) << log;
    const int refused = std::atoi(log.c_str() + at + lead.size());
    EXPECT_GE(refused, 9) << "a request every 2 s for 20 s";
    EXPECT_EQ(1, LogCount("Error sending dv can message!"));
}
