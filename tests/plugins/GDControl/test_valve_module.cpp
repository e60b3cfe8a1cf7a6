// The valve-module driver and its four variants against valve personas on
// the CAN test hub: the command frames, the feedback and type reply, the
// set-up exchanges and the silence time-out.

#include "LevellingBench.h"

#include "plugins/GDControl/VMCATMT.h"
#include "plugins/GDControl/VMRX650.h"
#include "plugins/GDControl/VMRX655.h"
#include "plugins/GDControl/VMRX660.h"

#include <QString>

namespace {

// Runs the driver against a simulated valve module on a shared hub: a test sends a command or lets
// the persona send, calls Step to move the frames along, then reads the hub's frame list or the
// module's decoded state. Where a persona is used, Module() has to come first, because it creates
// the persona and waits for the device that the driver objects are given. The frame list and the
// persona's set-up list keep growing during a test, so new entries are looked up from an index
// noted earlier.
class ValveModuleTest : public LevellingBench
{
protected:
    // A claimed persona and the display's device for it.
    CanRemoteDevice* Module(CValvePersona::Settings settings = {})
    {
        ClaimBoth();
        persona = AddModule(settings);
        CanPort* port = manager->GetPort(0);
        // Both halves are needed: the device may not exist yet in the early cycles, and it may
        // exist before it is online. If the wait runs out, the failure is recorded and the lookup
        // below may hand back null.
        EXPECT_TRUE(StepUntil([&] { return port->FindDevice(0x80) && port->FindDevice(0x80)->IsOnline(); }, 500));
        return port->FindDevice(0x80);
    }
    // Frames the display sent on a PGN (PS cleared), from index from.
    std::vector<CanHubFrame> Sent(std::uint32_t pgn, std::size_t from = 0)
    {
        std::vector<CanHubFrame> out;
        const std::vector<CanHubFrame> frames = hub->Frames();
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].origin == -1 && frames[i].Pgn() == pgn)
                out.push_back(frames[i]);
        return out;
    }
    // The set-up in steps, one poll per bench cycle (as the controller
    // runs it; the blocking form polls the same way between sleeps).
    bool RunSetup(CValveModule& module, int type)
    {
        module.BeginSetup(type);
        CValveModule::ESetupState state = module.PollSetup();
        // The cap of 200 cycles keeps a set-up that stays in the running state from hanging the
        // test; reaching it gives false, just as a failed set-up does.
        for (int cycle = 0; cycle < 200 && state == CValveModule::eSetupRunning; ++cycle) {
            Step();
            state = module.PollSetup();
        }
        return state == CValveModule::eSetupDone;
    }

    // Set by Module(); null until then.
    CValvePersona* persona = nullptr;
};

struct SCommandCase {
    double percent;
    int valve;
    bool enable;
    bool inverted;
    // Expected data bytes. The first is the magnitude at 2.5 counts per percent, so 40 % is 100
    // (0x64) and 100 % is 250 (0xFA); the second is 0xFF in every row; the low half of the third
    // is the direction, 2 for positive, 1 for negative and 0 for idle, with 1 and 2 swapped when
    // inverted.
    std::uint8_t bytes[3];
};

TEST_F(ValveModuleTest, CommandsCarryMagnitudeAndDirectionOnTheChannelsPgnAtPriority6)
{
    CanRemoteDevice* device = Module();
    ASSERT_NE(nullptr, device);
    // The edge rows: 0.2 % is half a count and rounds up to 1, while 0.1 % rounds to 0 but still
    // carries direction 2. Zero with enable set sends direction 1 rather than 0, 250 % is held at
    // 250 counts, and NAN goes out as an idle command.
    const SCommandCase cases[] = {
        {-100.0, 1, false, false, {0xFA, 0xFF, 0xF1}}, {100.0, 0, false, false, {0xFA, 0xFF, 0xF2}},
        {100.0, 0, false, true, {0xFA, 0xFF, 0xF1}},   {-40.0, 2, false, true, {0x64, 0xFF, 0xF2}},
        {0.2, 0, false, false, {0x01, 0xFF, 0xF2}},    {0.1, 0, false, false, {0x00, 0xFF, 0xF2}},
        {0.0, 0, true, false, {0x00, 0xFF, 0xF1}},     {0.0, 0, false, false, {0x00, 0xFF, 0xF0}},
        {250.0, 0, false, false, {0xFA, 0xFF, 0xF2}},  {NAN, 0, false, false, {0x00, 0xFF, 0xF0}},
    };
    for (const SCommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% valve " << c.valve << (c.inverted ? " inverted" : ""));
        CVMCATMT module(device); // the one kind whose direction may be inverted
        module.setValveInverted(c.inverted);
        const std::size_t from = hub->Frames().size();
        module.setValveOutput(c.percent, c.valve, c.enable);
        Step();
        const std::vector<CanHubFrame> sent = Sent(0xFE31u + c.valve, from);
        ASSERT_EQ(1u, sent.size());
        // The priority is the top three bits of the 29-bit identifier, hence the shift by 26.
        EXPECT_EQ(6u, sent[0].id >> 26);
        EXPECT_EQ(3, sent[0].length);
        EXPECT_EQ(c.bytes[0], sent[0].data[0]);
        EXPECT_EQ(c.bytes[1], sent[0].data[1]);
        EXPECT_EQ(c.bytes[2], sent[0].data[2]);
    }
}

TEST_F(ValveModuleTest, LastCommandIsReadOnceWithClearAndBadChannelsSendNothing)
{
    CanRemoteDevice* device = Module();
    CValveModule module(device);
    module.setValveOutput(42.5, 1, false);
    EXPECT_DOUBLE_EQ(42.5, module.getLastCommand(1, false));
    EXPECT_DOUBLE_EQ(42.5, module.getLastCommand(1, true));
    EXPECT_DOUBLE_EQ(0.0, module.getLastCommand(1, true));
    Step();
    const std::size_t from = hub->Frames().size();
    module.setValveOutput(50.0, 3, false);
    module.setValveOutput(50.0, -1, false);
    Step();
    // Channel n sends on 0xFE31 + n, so 0xFE34 is where channel 3 would appear.
    EXPECT_TRUE(Sent(0xFE34, from).empty());
    EXPECT_DOUBLE_EQ(0.0, module.getLastCommand(3, true));
    // Without a device the command is only kept.
    CValveModule none(nullptr);
    none.setValveOutput(10.0, 0, false);
    EXPECT_DOUBLE_EQ(10.0, none.getLastCommand(0, false));
    EXPECT_FALSE(none.isConnected());
}

TEST_F(ValveModuleTest, FeedbackAndTypeReplyAreDecodedAndSilenceTimesOut)
{
    CanRemoteDevice* device = Module();
    CValveModule module(device, &LevellingBench::Clock);
    struct {
        std::uint8_t a, b;
        double value;
        // Both one-sided rows fit the byte less 125: 130 gives 5 and 100 gives -25. A value in the
        // first byte reports direction 1, in the second direction 2; both set or both zero give 0
        // with direction 0.
        int direction;
    } const feedback[] = {{130, 0, 5.0, 1}, {0, 100, -25.0, 2}, {10, 10, 0.0, 0}, {0, 0, 0.0, 0}};
    for (const auto& f : feedback) {
        persona->SendFeedback(f.a, f.b);
        Step();
        module.service();
        EXPECT_DOUBLE_EQ(f.value, module.getFeedbackValue()) << int(f.a) << "," << int(f.b);
        EXPECT_EQ(f.direction, module.getFeedbackDirection());
    }
    EXPECT_TRUE(module.isConnected());
    module.sendTypeQuery();
    ASSERT_TRUE(StepUntil([&] {
        module.service();
        return module.getReportedType() == 2;
    }, 500));
    // A second of silence: offline, not connected, logged once.
    for (int i = 0; i < 110; ++i) {
        // service keeps being called after the time-out has struck, so a message logged on each
        // call would push the count below above 1.
        Step();
        module.service();
    }
    EXPECT_FALSE(module.isConnected());
    EXPECT_FALSE(device->IsOnline());
    const std::string log = root.logText();
    std::size_t count = 0;
    for (std::size_t at = log.find("VM comms timeout."); at != std::string::npos; at = log.find("VM comms timeout.", at + 1))
        ++count;
    EXPECT_EQ(1u, count);
    // The next message connects it again.
    persona->SendFeedback(130, 0);
    Step();
    module.service();
    EXPECT_TRUE(module.isConnected());
}

TEST_F(ValveModuleTest, TypeReplyCodes)
{
    EXPECT_EQ(1, CValveModule::TypeOfReply(0x35));
    EXPECT_EQ(2, CValveModule::TypeOfReply(0x18));
    EXPECT_EQ(3, CValveModule::TypeOfReply(0x1D));
    EXPECT_EQ(0, CValveModule::TypeOfReply(0x22));
}

struct SSetupCase {
    const char* name;
    int type;
    std::vector<std::vector<std::uint8_t>> commands;
    QString interfaceName;
};

TEST_F(ValveModuleTest, EachVariantSendsItsStepsOnlyAfterTheAcknowledgementOfThePrevious)
{
    CanRemoteDevice* device = Module();
    auto make = [&](const std::string& name) -> std::unique_ptr<CValveModule> {
        if (name == "RX650")
            return std::make_unique<CVMRX650>(device);
        if (name == "RX655")
            return std::make_unique<CVMRX655>(device);
        return std::make_unique<CVMRX660>(device);
    };
    // A step is written as 210, a parameter number, 0 and a value. Types 5 and 7 lie beyond the
    // options of their kind and come out as its first one.
    const SSetupCase cases[] = {
        {"RX660", 1, {{210, 0, 0, 2}, {210, 1, 0, 2}, {210, 14, 0, 135}}, "Custom PWM"},
        {"RX660", 5, {{210, 0, 0, 1}, {210, 1, 0, 1}, {210, 14, 0, 135}}, "Custom PT"},
        {"RX655", 7, {{210, 14, 0, 0}, {210, 15, 0, 0}, {210, 8, 0, 135}}, "CASE DC"},
        {"RX655", 2, {{210, 14, 0, 2}, {210, 15, 0, 2}, {210, 8, 0, 135}}, "John Deere A/L DC"},
        {"RX650", 1, {{210, 8, 0, 135}}, "SAUER DANF"},
    };
    // The persona gathers set-up commands over all cases, and seen counts those already checked:
    // after the two RX660 cases it is 6, so the first RX655 command is expected at index 6.
    std::size_t seen = 0;
    for (const SSetupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " type " << c.type);
        std::unique_ptr<CValveModule> module = make(c.name);
        EXPECT_TRUE(RunSetup(*module, c.type));
        const auto setup = persona->Setup();
        ASSERT_EQ(seen + c.commands.size(), setup.size());
        for (std::size_t i = 0; i < c.commands.size(); ++i)
            EXPECT_EQ(c.commands[i], setup[seen + i]);
        seen = setup.size();
        EXPECT_EQ(c.interfaceName, module->getInterfaceName());
    }
}

TEST_F(ValveModuleTest, AnUnansweredStepStopsTheExchange)
{
    CValvePersona::Settings silent;
    silent.acknowledge = false;
    CanRemoteDevice* device = Module(silent);
    CVMRX655 module(device);
    EXPECT_FALSE(RunSetup(module, 0));
    // Without an acknowledgement, parameter 14 stays the last thing sent; parameters 15 and 8 must
    // not follow.
    ASSERT_EQ(1u, persona->Setup().size());
    EXPECT_EQ((std::vector<std::uint8_t>{210, 14, 0, 0}), persona->Setup()[0]);
}

TEST_F(ValveModuleTest, TheRX655SecondStepCountsEitherAnswer)
{
    CValvePersona::Settings old;
    // Parameter 15 is the second of the RX655's three steps. The persona does not echo it here,
    // and the third step must still go out.
    old.echoParameter15 = false;
    CanRemoteDevice* device = Module(old);
    CVMRX655 module(device);
    EXPECT_TRUE(RunSetup(module, 1));
    EXPECT_EQ(3u, persona->Setup().size());
    EXPECT_EQ(QString("John Deere DC"), module.getInterfaceName());
}

TEST_F(ValveModuleTest, CatMtAsksForItsSoftwareAndNeedsNoExchange)
{
    CVMCATMT none(nullptr);
    // True even without a device, as this kind has no steps to be acknowledged.
    EXPECT_TRUE(none.setInterfaceType(3));
    EXPECT_EQ(QString("CATMT DC"), none.getInterfaceName());
    CanRemoteDevice* device = Module();
    CVMCATMT module(device);
    const std::size_t from = hub->Frames().size();
    EXPECT_TRUE(module.setInterfaceType(0));
    Step();
    const std::vector<CanHubFrame> requests = Sent(0xEA00, from);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x80, requests[0].Destination());
    // The request carries the wanted PGN low byte first: DA FE asks for 0xFEDA, the software
    // identification.
    EXPECT_EQ(0xDA, requests[0].data[0]);
    EXPECT_EQ(0xFE, requests[0].data[1]);
    EXPECT_TRUE(persona->Setup().empty());
    // The other kinds do not invert.
    CVMRX650 rx650(device);
    EXPECT_FALSE(rx650.setValveInverted(true));
    EXPECT_FALSE(rx650.isValveInverted());
    CValveModule base(device);
    EXPECT_FALSE(base.setInterfaceType(0));
    EXPECT_EQ(QString("N/A"), base.getInterfaceName());
}

TEST_F(ValveModuleTest, NamesOfTheKinds)
{
    CVMRX650 a(nullptr);
    CVMRX655 b(nullptr);
    CVMRX660 c(nullptr);
    CVMCATMT d(nullptr);
    EXPECT_EQ(QString("RX650"), a.getModelName());
    EXPECT_EQ(QStringList({"SAUER DANFOSS"}), a.getInterfaceNames());
    EXPECT_EQ(QString("RX655"), b.getModelName());
    EXPECT_EQ(QStringList({"CASE DC", "JOHN DEER DC"}), b.getInterfaceNames());
    EXPECT_EQ(QString("RX660"), c.getModelName());
    EXPECT_EQ(QStringList({"Custom PT", "Custom PWM"}), c.getInterfaceNames());
    EXPECT_EQ(QString("CAT_MT"), d.getModelName());
    EXPECT_EQ(QStringList({"CAT MT DC"}), d.getInterfaceNames());
    // The type numbers do not follow the model names: the RX655 is 1 and the RX650 is 2.
    EXPECT_EQ(2, a.getType());
    EXPECT_EQ(1, b.getType());
    EXPECT_EQ(3, c.getType());
    EXPECT_EQ(4, d.getType());
    // Without a device a set-up with steps fails but keeps its type.
    EXPECT_FALSE(c.setInterfaceType(0));
    EXPECT_EQ(QString("Custom PT"), c.getInterfaceName());
}

} // namespace
