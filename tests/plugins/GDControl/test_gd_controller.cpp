// The levelling controller against valve personas on the CAN test hub:
// finding the module, the closed loop with a blade plant on a plane
// design, the auto-raise, the warning boxes and a second blade.

#include "LevellingBench.h"

#include "core/Bus/BusMessageTypes.h"
#include "plugins/GDControl/DesignSurface.h"

#include <QFile>

#include <atomic>
#include <cmath>

namespace {

// The fixture closes the control loop in one thread of calls: Ready() finds and configures a
// module, PlaneAt() gives the target, and each Sample() turns the plant's measured height into a
// fix, collects the valve commands that follow and moves the plant by the newest one. Time,
// position and the last percentage carry over between samples, so the calls in a test build on
// each other.
class GDControllerTest : public LevellingBench
{
protected:
    // The plant's blade sampled once: the fix goes in, a sample period of
    // cycles runs, and the blade moves by the module's last command.
    // Returns the valve commands sent during the period.
    std::vector<CValvePersona::Command> Sample(CValvePersona* module, int quality = 2, int valve = 0)
    {
        // The persona keeps its commands from earlier samples, so this count marks where the new
        // period begins.
        const std::size_t before = module->Commands().size();
        // Time and position advance before the fix is built, so successive fixes have rising
        // times. At five samples a second and the default speed of 2.0, a sample moves the blade
        // 0.4 east.
        m_time += kSampleMs / 1000.0;
        m_east += m_speed * kSampleMs / 1000.0;
        controller->NewPosition(Fix(m_east, 0.0, plant.Measured(), m_time, quality));
        if (second)
            second->NewPosition(Fix(m_east, 2.0, plant.Measured(), m_time, quality));
        // The loop counts 10 ms for each Step(), which keeps the stepped time equal to the time
        // added to the fixes.
        for (int t = 0; t < kSampleMs; t += 10)
            Step();
        const std::vector<CValvePersona::Command> all = module->Commands();
        std::vector<CValvePersona::Command> period(all.begin() + static_cast<long>(before), all.end());
        // The search covers the whole history, not just this period. When nothing new was sent to
        // the valve, its last command therefore stays in force and the plant keeps moving by it,
        // which is why a missing stop frame would show up as a drifting blade.
        for (const CValvePersona::Command& c : all)
            if (c.valve == valve)
                m_lastPercent = SBladePlant::Percent(c.magnitude, c.code);
        // The plant moves after the period has run, so a command first affects the height measured
        // in the next sample.
        plant.Move(m_lastPercent, kSampleMs / 1000.0);
        return period;
    }
    void PlaneAt(double offset)
    {
        // The surface is also kept in the fixture, so that a second controller can be given the
        // same plane.
        auto plane = std::make_shared<CPlaneSurface>(true);
        plane->SetPlane(0.0, 0.0, offset);
        surface = plane;
        controller->SetDesignSurface(surface);
    }
    // A module of the kind, detected and set up, with the default table.
    CValvePersona* Ready(int typeCode = CValvePersona::kRX650)
    {
        // The display's claim and the module come before the search, and the dead band is in the
        // node before Configure() is called with it. DeadBand is in metres: 0.02 is 2 cm.
        ClaimBoth();
        CValvePersona::Settings settings;
        settings.typeCode = typeCode;
        CValvePersona* module = AddModule(settings);
        node->setDouble("DeadBand", 0.02);
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, so a failed search is passed on as null. Callers check for it before they touch
        // the module.
        if (!DetectPrimary())
            return nullptr;
        // The table has to be given before engaging, otherwise the controller raises the
        // not-calibrated box, as EngageWarnsWithoutATableAndOffTheGrid shows.
        controller->SetDefaultValveTable(node.get());
        controller->Configure(node.get());
        controller->SetFieldOpen(true);
        return module;
    }

    // Ready, on a plane at 0 with the blade at height, engaged and sampled once.
    CValvePersona* Driving(double height)
    {
        CValvePersona* module = Ready();
        if (!module)
            return nullptr;
        PlaneAt(0.0);
        plant.height = height;
        // The surface and height are set before engaging, so the single sample that follows
        // already drives the valve if the height is outside the dead band.
        controller->SetEngaged(true, false);
        Sample(module);
        return module;
    }
    // One command in the period, and it stops the valve.
    static void ExpectStop(const std::vector<CValvePersona::Command>& period)
    {
        // ASSERT_EQ leaves only this helper when it fails, which protects the index below. The
        // calling test carries on with its next statement.
        ASSERT_EQ(1u, period.size());
        EXPECT_EQ(0, period[0].magnitude);
        EXPECT_EQ(0, period[0].code);
    }

    // Tests that check the answer to a fixed error set the plant's gain to 0, so that the commands
    // do not alter the error between samples.
    SBladePlant plant;
    std::shared_ptr<CDesignSurface> surface;
    double m_time = 1000.0;
    double m_east = 0.0;
    double m_speed = 2.0;
    double m_lastPercent = 0.0;
};

// The receiver status notices on the bus (the home screen's cue to read
// the status texts again).
class CStatusNotices : public CSubscriberThread
{
public:
    // Build this before the action whose notices are to be counted. The subscription is made
    // before the thread starts, so the thread has its message type from the first pass.
    CStatusNotices() : CSubscriberThread(1, 1000)
    {
        Subscribe(kNoticeMessage);
        Start(QThread::NormalPriority);
    }
    // The thread has to end here and not in the base destructor: by then m_count would be
    // destroyed and ProcessMessages() would no longer resolve to this class.
    ~CStatusNotices() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "StatusNotices"; }
    // Waits (real time) until at least count notices came.
    bool WaitFor(int count)
    {
        // The count runs from construction and is not reset, so WaitFor(2) after WaitFor(1) needs
        // one further notice, not two. The loop ends early on success.
        QElapsedTimer timer;
        timer.start();
        while (m_count.load() < count && timer.elapsed() < ScaledTimeoutMs(5000))
            QThread::msleep(2);
        // The count is read again, so a notice that arrived just as the time ran out still counts.
        return m_count.load() >= count;
    }
    int Count() const { return m_count.load(); }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        // The queue is emptied on each call, and messages of another subtype are taken and dropped
        // without being counted.
        while (TakeMessage(message))
            if (message->m_SubType == eReceiverStatusNotice)
                ++m_count;
    }

private:
    // Atomic because the subscriber thread increments it while the test thread polls it.
    std::atomic<int> m_count{0};
};

// Three separate numberings meet here: the persona's type reply, the InterfaceType setting, and
// the type the controller reports. They do not match one another, as the RX655 row with setting 1
// and result 1 and the RX660 row with setting 1 and result 3 show. A result of 0 means no module.
struct SDetectCase {
    const char* name;
    int typeCode;      // persona's reply (-2: no module, -3: CAT MT node)
    int interfaceType;
    int expectedType;
    // Each inner vector holds the bytes of one set-up command, in the order in which they must
    // arrive.
    std::vector<std::vector<std::uint8_t>> setup;
};

TEST_F(GDControllerTest, DetectionFindsTheKindOfModuleAndSetsItUpWithoutBlockingTheCycle)
{
    const SDetectCase cases[] = {
        {"RX650", CValvePersona::kRX650, 0, 2, {{210, 8, 0, 135}}},
        {"RX655", CValvePersona::kRX655, 1, 1, {{210, 14, 0, 1}, {210, 15, 0, 1}, {210, 8, 0, 135}}},
        {"RX660", CValvePersona::kRX660, 1, 3, {{210, 0, 0, 2}, {210, 1, 0, 2}, {210, 14, 0, 135}}},
        {"silent", -1, 0, 0, {}},
        {"none", -2, 0, 0, {}},
        {"CAT MT", -3, 0, 4, {}},
    };
    ClaimBoth();
    for (const SDetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Persona and controller of the previous row go first, so that a row cannot pass on a
        // module found by the one before.
        personas.clear();
        controller.reset();
        std::unique_ptr<CCanGenericNode> catMt;
        CValvePersona* module = nullptr;
        // A reply of -1 still puts a persona on the bus, one that claims an address but never
        // answers the type query. Only -2 and -3 leave module null, which skips the persona checks
        // below.
        if (c.typeCode >= -1) {
            CValvePersona::Settings settings;
            settings.typeCode = c.typeCode;
            module = AddModule(settings, static_cast<std::uint8_t>(0x80 + personas.size()));
        } else if (c.typeCode == -3) {
            catMt = std::make_unique<CCanGenericNode>(*hub, 0, CanTestName(99, 120, 134), 240);
            catMt->Claim();
        }
        node->setInt("InterfaceType", c.interfaceType);
        // The hub keeps the frames of the earlier rows, so the search below starts at this index.
        const std::size_t from = hub->Frames().size();
        ASSERT_TRUE(DetectPrimary());
        EXPECT_EQ(c.expectedType, controller->GetValveModuleType());
        EXPECT_EQ(c.expectedType, controller->GetDetectedType());
        const std::vector<CanHubFrame> frames = hub->Frames();
        // The display's first frame was the claim request, to everyone.
        std::size_t first = from;
        // Frames with origin -1 come from the display; those of the simulated nodes are passed
        // over.
        while (first < frames.size() && frames[first].origin != -1)
            ++first;
        ASSERT_LT(first, frames.size());
        // 0xEA00 is the J1939 request and 255 the global address. The requested group number
        // travels low byte first, so the bytes 00 EE ask for 0xEE00, the address claim.
        EXPECT_EQ(0xEA00u, frames[first].Pgn());
        EXPECT_EQ(255, frames[first].Destination());
        EXPECT_EQ(0x00, frames[first].data[0]);
        EXPECT_EQ(0xEE, frames[first].data[1]);
        if (module) {
            EXPECT_EQ(c.setup, module->Setup());
            // A module that answers is asked once. A silent one is asked seven times before the
            // controller gives up with type 0.
            EXPECT_EQ(c.expectedType == 0 ? 7 : 1, module->TypeQueries());
        }
        if (c.expectedType == 0) {
            EXPECT_EQ(QString("No valve module"), controller->GetStatusText());
            EXPECT_EQ(QStringList({"N/A"}), controller->GetInterfaceTypeNames());
        }
        if (catMt) {
            catMt->SetFaults({});
            catMt.reset();
        }
    }
    // The log is read once after the loop: the first text belongs to the rows that end without a
    // module, the second to the RX660 row.
    EXPECT_NE(std::string::npos, root.logText().find("GD VM returned Type of 0"));
    EXPECT_NE(std::string::npos, root.logText().find("Made VM of type 3 (RX660)"));
}

TEST_F(GDControllerTest, AModuleAlreadyOnTheBusIsFoundWhenThePluginStartsBeforeTheDisplaysClaim)
{
    // The module claimed its address before the display came on the bus:
    // the display never heard that claim.
    manager.reset();
    // The static pointer is cleared together with the manager it points to, so it does not dangle
    // until the new manager is made.
    s_manager = nullptr;
    CValvePersona* module = AddModule(CValvePersona::Settings());
    // The module's claim must be over before the new manager exists, otherwise the display could
    // hear it and the request would not be needed.
    ASSERT_TRUE(hub->Settle());
    manager = std::make_unique<CanManager>();
    s_manager = manager.get();
    ASSERT_TRUE(hub->WaitForClients(0, 1));
    const std::size_t from = hub->Frames().size();
    // The plugin starts at once, the display's own claim still under way.
    ASSERT_NE(J1939_GetState(0), 2);
    // Subscribed before Setup(), so that the first notice of the search is included in the count.
    CStatusNotices notices;
    controller = std::make_unique<CGDController>(&LevellingBench::Clock);
    controller->Configure(node.get());
    ASSERT_TRUE(controller->Setup(node.get(), CGDController::ePrimary, 2, nullptr));
    EXPECT_EQ(QString("Looking for valve module"), controller->GetStatusText());
    // The wait ends on either outcome, because a search that finds nothing would never ask. The
    // assertion after it tells the two apart and prints the status on failure.
    ASSERT_TRUE(StepUntil([&] { return !controller->IsDetecting() || controller->IsAwaitingConfirmation(); }, 3000));
    ASSERT_TRUE(controller->IsAwaitingConfirmation()) << controller->GetStatusText().toStdString();
    // The screens are told that "Looking for valve module" is over...
    EXPECT_TRUE(notices.WaitFor(1));
    ASSERT_TRUE(Answer(true));
    ASSERT_TRUE(StepUntil([&] { return !controller->IsDetecting(); }, 3000));
    EXPECT_EQ(2, controller->GetValveModuleType());
    EXPECT_EQ(QString("RX650"), controller->GetStatusText());
    // ...and again when the module is in use.
    EXPECT_TRUE(notices.WaitFor(2));
    EXPECT_EQ(1, module->TypeQueries());
    // On the wire: the display's own claim, then the request to everyone.
    const std::vector<CanHubFrame> frames = hub->Frames();
    // The value frames.size() stands for "not found". Only the first claim and the first global
    // request replace it, while each such request is counted.
    std::size_t claim = frames.size(), request = frames.size();
    int requests = 0;
    for (std::size_t i = from; i < frames.size(); ++i) {
        if (frames[i].origin != -1)
            continue;
        if (frames[i].Pgn() == 0xEE00u && claim == frames.size())
            claim = i;
        if (frames[i].Pgn() == 0xEA00u && frames[i].Destination() == 255) {
            ++requests;
            if (request == frames.size())
                request = i;
        }
    }
    ASSERT_LT(claim, frames.size());
    ASSERT_LT(request, frames.size());
    // The order matters on the wire: the request may only go out once the display has sent its own
    // claim.
    EXPECT_LT(claim, request);
    EXPECT_EQ(1, requests) << "the module answered the first request";
    EXPECT_EQ(std::string::npos, root.logText().find("Error sending dv can message!"));
}

TEST_F(GDControllerTest, WithoutAnyModuleTheRequestIsRepeatedABoundedNumberOfTimes)
{
    ClaimBoth();
    CStatusNotices notices;
    const std::size_t from = hub->Frames().size();
    const std::uint64_t start = Platform::CanClock::NowMs();
    ASSERT_TRUE(DetectPrimary(5000));
    EXPECT_FALSE(controller->IsDetecting());
    EXPECT_EQ(QString("No valve module"), controller->GetStatusText());
    // What the calibration form's status line tells the driver.
    EXPECT_EQ(QString("No Valve Module to calibrate!"), controller->GetCalibrationStatus());
    // The notice arrives on the subscriber's own thread, so it is waited for instead of read at
    // once.
    EXPECT_TRUE(notices.WaitFor(1)) << "the end of the search is announced";
    const std::vector<CanHubFrame> frames = hub->Frames();
    int requests = 0;
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].origin == -1 && frames[i].Pgn() == 0xEA00u && frames[i].Destination() == 255)
            ++requests;
    EXPECT_EQ(CGDController::kClaimRequests, requests);
    // Each request is followed by its listening round, then the probes.
    const std::uint64_t took = Platform::CanClock::NowMs() - start;
    // The lower bound is 200 ms of listening per request plus 350 ms for seven probes of 50 ms. A
    // shorter search would have skipped some of the waiting.
    EXPECT_GE(took, static_cast<std::uint64_t>(CGDController::kClaimRequests * 200 + 350));
    EXPECT_LT(took, 3000u);
    EXPECT_NE(std::string::npos, root.logText().find("GD VM returned Type of 0"));

    // A module that comes later is found by the next search.
    AddModule(CValvePersona::Settings());
    // The failed search is not final: calling DetectPrimary() again runs a whole new one on the
    // same bus.
    ASSERT_TRUE(DetectPrimary());
    EXPECT_EQ(2, controller->GetValveModuleType());
}

TEST_F(GDControllerTest, DetectionRunsInShortCyclesOfTheControllerThread)
{
    ClaimBoth();
    CValvePersona::Settings settings;
    AddModule(settings);
    // A module the operator accepted before: no question holds the search.
    node->setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
    controller = std::make_unique<CGDController>(&LevellingBench::Clock);
    controller->Configure(node.get());
    ASSERT_TRUE(controller->Setup(node.get(), CGDController::ePrimary, 2, nullptr));
    const std::uint64_t start = Platform::CanClock::NowMs();
    int cycles = 0;
    // The limit of 300 cycles, 3 s at 10 ms each, ends the loop if the search hangs.
    while (controller->IsDetecting() && cycles < 300) {
        QElapsedTimer wall;
        // This timer measures real time around Update() alone, as a blocking wait inside it would
        // not show in the number of cycles.
        wall.start();
        controller->Update();
        EXPECT_LT(wall.elapsed(), ScaledTimeoutMs(50)) << "an update waited";
        Step();
        ++cycles;
    }
    EXPECT_FALSE(controller->IsDetecting());
    const std::uint64_t took = Platform::CanClock::NowMs() - start;
    // 8 x 25 ms listening, 7 x 50 ms probing 240, one type query and one step.
    EXPECT_GE(took, 200u + 350u);
    // The upper bound leaves room for the type query and the set-up, but not for a second full
    // round of probes and retries.
    EXPECT_LT(took, 1200u);
    EXPECT_EQ(QString("RX650"), controller->GetStatusText());
}

TEST_F(GDControllerTest, AutomaticModeSendsOneFramePerSampleAndSettlesOnThePlane)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    PlaneAt(0.0);
    plant.height = 0.25;
    controller->SetEngaged(true, false);
    EXPECT_EQ(CGDController::eAutomatic, controller->GetState());
    Sample(module); // the first sample of the moving blade
    for (int i = 0; i < 100; ++i) {
        const std::vector<CValvePersona::Command> period = Sample(module);
        // Exactly one frame is wanted even when the blade is inside the dead band: in automatic
        // mode a stop is sent again with each sample, not just once.
        ASSERT_EQ(1u, period.size()) << "sample " << i;
        EXPECT_EQ(0, period[0].valve);
        EXPECT_EQ(0xF, period[0].upper);
        // The top three bits of the 29-bit identifier are the J1939 priority, so the shift by 26
        // leaves 6.
        EXPECT_EQ(6u, period[0].id >> 26);
    }
    // The controller stops correcting inside the 2 cm dead band and sees the height only through
    // the noise, so the true height may rest off the plane by the sum of both.
    EXPECT_LT(std::fabs(plant.height), 0.02 + plant.noise);
    // The 101 samples of 0.4 make about 40, well above the 30 asked for.
    EXPECT_GT(controller->GetDistance(), 30.0);
    EXPECT_NEAR(controller->GetHeightError(), plant.height, 0.01);
}

TEST_F(GDControllerTest, AnErrorOf3cmBelowTheTargetWithGain1Sends30Percent)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    // Ready() configured a dead band of 2 cm. It is set to zero and configured again so that only
    // the gain and the table shape the result.
    node->setDouble("DeadBand", 0.0);
    controller->Configure(node.get());
    PlaneAt(0.0);
    plant.noise = 0.0;
    plant.gain = 0.0;
    plant.height = -0.03;
    controller->SetEngaged(true, false);
    Sample(module);
    // The second period is the one checked, as it has two fixes of the moving blade behind it.
    const std::vector<CValvePersona::Command> period = Sample(module);
    ASSERT_EQ(1u, period.size());
    // The magnitude is the percentage times 2.5: 30 % gives 75, which is 0x4B. Code 2 raises,
    // which is right for a blade below the plane.
    EXPECT_EQ(0x4B, period[0].magnitude);
    EXPECT_EQ(2, period[0].code);
}

TEST_F(GDControllerTest, StandingBladeUsesTheWiderDeadBand)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    PlaneAt(0.0);
    plant.noise = 0.0;
    plant.gain = 0.0;
    plant.height = 0.05;
    m_speed = 0.0;
    controller->SetEngaged(true, false);
    Sample(module);
    std::vector<CValvePersona::Command> period = Sample(module);
    ASSERT_EQ(1u, period.size());
    // The error of 5 cm is well outside the configured 2 cm, so a stop here can only come from the
    // wider band of the standing blade.
    EXPECT_EQ(0, period[0].magnitude);
    m_speed = 2.0;
    // The first sample after the speed change is not checked; the one after it lies between two
    // moving fixes.
    Sample(module);
    period = Sample(module);
    ASSERT_EQ(1u, period.size());
    EXPECT_EQ(125, period[0].magnitude); // 50 %, lowering
    EXPECT_EQ(1, period[0].code);
}

TEST_F(GDControllerTest, DisengagingWithAutoRaiseRaisesForTheSetSamplesThenStops)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    node->setInt("AutoRaiseTimeCount", 5);
    controller->Configure(node.get());
    PlaneAt(0.0);
    plant.gain = 0.0;
    controller->SetEngaged(true, false);
    Sample(module);
    Sample(module);
    controller->SetEngaged(false, true);
    EXPECT_EQ(CGDController::eAutoRaise, controller->GetState());
    // The count is in samples, not in time: a setting of 5 gives five raising frames of 200, which
    // is 80 %.
    for (int i = 0; i < 5; ++i) {
        const std::vector<CValvePersona::Command> period = Sample(module);
        ASSERT_EQ(1u, period.size());
        EXPECT_EQ(200, period[0].magnitude);
        EXPECT_EQ(2, period[0].code);
    }
    // The sixth sample ends the raise: the state turns to manual and one stop goes out. The
    // seventh sends nothing, so the valve is not addressed any more in manual.
    const std::vector<CValvePersona::Command> last = Sample(module);
    EXPECT_EQ(CGDController::eManual, controller->GetState());
    ASSERT_EQ(1u, last.size());
    EXPECT_EQ(0, last[0].magnitude);
    EXPECT_TRUE(Sample(module).empty());
    // Without a count the disengage goes straight to manual, and the
    // blade is stopped once.
    node->setInt("AutoRaiseTimeCount", 0);
    controller->Configure(node.get());
    // At 0.2 above the plane the next sample drives the valve, so the disengage has a movement to
    // stop.
    plant.height = 0.2;
    controller->SetEngaged(true, false);
    Sample(module);
    controller->SetEngaged(false, true);
    EXPECT_EQ(CGDController::eManual, controller->GetState());
    const std::vector<CValvePersona::Command> stop = Sample(module);
    ASSERT_EQ(1u, stop.size());
    EXPECT_EQ(0, stop[0].magnitude);
    // Engaging twice returns to manual.
    controller->SetEngaged(true, false);
    // Engaging works as a toggle, so a caller that repeats the request switches automatic off.
    controller->SetEngaged(true, false);
    EXPECT_EQ(CGDController::eManual, controller->GetState());
}

TEST_F(GDControllerTest, DegradedGpsDisengagesStopsTheValveAndWarnsOnce)
{
    CValvePersona* module = Driving(0.2);
    ASSERT_NE(nullptr, module);
    // The first degraded fix both stops the valve and leaves automatic. The second finds the
    // controller in manual and sends nothing, and it raises no second box.
    ExpectStop(Sample(module, 6));
    EXPECT_EQ(CGDController::eManual, controller->GetState());
    EXPECT_TRUE(Sample(module, 6).empty());
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxDegradedGps));
    EXPECT_EQ(QString("Auto not allowed due to degraded GPS"), boxes->Heading(CGDController::kBoxDegradedGps));
    EXPECT_EQ(1, boxes->Count(CGDController::kBoxDegradedGps));
}

TEST_F(GDControllerTest, WithoutADesignHeightTheValveIsStopped)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    surface = std::make_shared<CPlaneSurface>(true); // no plane set
    controller->SetDesignSurface(surface);
    controller->SetEngaged(true, false);
    Sample(module);
    ExpectStop(Sample(module));
    // kNoHeight is a marker that is handed through unchanged, so it is compared exactly. It must
    // not be used as a height in a calculation.
    EXPECT_EQ(CGDController::kNoHeight, controller->GetHeightError());
    EXPECT_EQ(CGDController::kNoHeight, controller->GetTargetHeight());
}

TEST_F(GDControllerTest, ClosingTheFieldStopsADrivenBlade)
{
    CValvePersona* module = Driving(0.2);
    ASSERT_NE(nullptr, module);
    // Checked first because a stop proves nothing unless the valve was being driven.
    ASSERT_NE(0, module->Commands().back().magnitude);
    // As the plugin does when the field closes.
    controller->SetEngaged(false, false);
    // The field is closed after disengaging and before the next sample, so the pending stop has to
    // go out even with the field closed.
    controller->SetFieldOpen(false);
    ExpectStop(Sample(module));
    EXPECT_TRUE(Sample(module).empty());
}

TEST_F(GDControllerTest, EngageWarnsWithoutATableAndOffTheGrid)
{
    ClaimBoth();
    AddModule({});
    ASSERT_TRUE(DetectPrimary());
    // A multiplane surface without a design behind it gives the off-grid case, and the missing
    // table the other, so a single engage raises both boxes.
    surface = std::make_shared<CMultiplaneSurface>(nullptr);
    controller->SetDesignSurface(surface);
    controller->SetEngaged(true, false);
    EXPECT_EQ(CGDController::eAutomatic, controller->GetState()); // warnings only
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxNotCalibrated));
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxOffGrid));
    EXPECT_EQ(QString("Auto Not Allowed Because: Not Calibrated - Please Run Gradeon Calibration"),
              boxes->Heading(CGDController::kBoxNotCalibrated));
    EXPECT_EQ(QString("Auto Not Allowed Because: Off the design grid"), boxes->Heading(CGDController::kBoxOffGrid));
}

TEST_F(GDControllerTest, CutFillWarningFiresAfterThreeSecondsOutOfRangeAtFiveSamplesASecond)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    PlaneAt(0.0);
    plant.gain = 0.0;
    plant.high = 2.0;
    plant.height = 1.0; // beyond the allowed 0.61 m
    controller->SetEngaged(true, false);
    // Three seconds at five samples a second are 15 samples. Fourteen make 2.8 s and must stay
    // silent; the four after that pass the limit.
    for (int i = 0; i < 14; ++i)
        Sample(module);
    // A box needs a moment to arrive, so the pause keeps the check for zero from passing too
    // early.
    QThread::msleep(20);
    EXPECT_EQ(0, boxes->Count(CGDController::kBoxCutFill));
    for (int i = 0; i < 4; ++i)
        Sample(module);
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxCutFill));
    EXPECT_EQ(QString("Cut/Fill out of range"), boxes->Heading(CGDController::kBoxCutFill));
    // Back in range: the period starts again.
    plant.height = 0.1;
    // One sample within range is enough to restart the period. The ten that follow make only 2 s,
    // so the count stays at one.
    Sample(module);
    plant.height = 1.0;
    for (int i = 0; i < 10; ++i)
        Sample(module);
    QThread::msleep(20);
    EXPECT_EQ(1, boxes->Count(CGDController::kBoxCutFill));
}

TEST_F(GDControllerTest, ASilentModuleIsReportedLost)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    // Five feedback messages 100 ms apart establish the connection. Without them the loss could
    // not be told from a module that was never connected.
    for (int i = 0; i < 5; ++i) {
        module->SendFeedback(130, 0);
        Step(100);
    }
    ASSERT_TRUE(controller->GetValveModule()->isConnected());
    // 120 steps of 10 ms are 1.2 s without feedback, which is long enough for the module to count
    // as lost.
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_FALSE(controller->GetValveModule()->isConnected());
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxValveModuleLost));
    EXPECT_EQ(QString("VM lost"), boxes->Heading(CGDController::kBoxValveModuleLost));
}

TEST_F(GDControllerTest, ASecondBladeDrivesChannel1OfThePrimarysModule)
{
    CValvePersona* module = Ready();
    ASSERT_NE(nullptr, module);
    second = std::make_unique<CGDController>(&LevellingBench::Clock);
    // The second blade is given the primary's module slot and runs no search of its own. It
    // reports type 5 for this, while its status text still names the primary's module.
    ASSERT_TRUE(second->Setup(node.get(), CGDController::eTandemBack, 8, controller->GetValveModuleSlot()));
    second->Configure(node.get());
    second->SetFieldOpen(true);
    EXPECT_EQ(8, second->GetKind());
    EXPECT_EQ(5, second->GetDetectedType());
    EXPECT_EQ(QString("RX650"), second->GetStatusText());
    PlaneAt(0.0);
    second->SetDesignSurface(surface);
    plant.height = 0.1;
    // Only the second controller is engaged. Sample() returns the commands of both valves, so the
    // single frame also shows that the primary stays silent.
    second->SetEngaged(true, false);
    // The last argument makes the plant follow valve 1, otherwise it would look for commands to
    // valve 0.
    Sample(module, 2, 1);
    const std::vector<CValvePersona::Command> period = Sample(module, 2, 1);
    ASSERT_EQ(1u, period.size());
    EXPECT_EQ(1, period[0].valve);
}

TEST_F(GDControllerTest, OffsetsFollowTheStepSizes)
{
    // No Setup() is called, so the offset works without a module or settings.
    controller = std::make_unique<CGDController>(&LevellingBench::Clock);
    for (int i = 0; i < 3; ++i)
        controller->RaiseOffset(true);
    // The coarse step is 0.1 and the fine one 0.005: three up make 0.3, one fine step down 0.295.
    // The tolerance is there because 0.1 has no exact binary form.
    EXPECT_NEAR(0.3, controller->GetOffset(), 1e-12);
    controller->LowerOffset(false);
    EXPECT_NEAR(0.295, controller->GetOffset(), 1e-12);
    controller->SetOffset(0.0);
    EXPECT_EQ(0.0, controller->GetOffset());
    EXPECT_EQ(QString("Gradeon II"), controller->GetName());
    EXPECT_EQ(2, controller->GetType());
    // A second blade without a primary's module has nothing to drive.
    EXPECT_FALSE(controller->Setup(node.get(), CGDController::eDualRight, 7, nullptr));
}

} // namespace
