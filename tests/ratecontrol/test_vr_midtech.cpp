// The MID-TECH "New Protocol" driver against a simulated controller on a
// pseudo-terminal, and its receive side fed directly.

#include "MidTechPersona.h"
#include "SerialDriverRig.h"

#include "core/ControllerManager.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/RateControlServices.h"
#include "ratecontrol/VRMidtech.h"
#include "ratecontrol/VRNalve.h"

#include <memory>
#include <thread>
#include <vector>

using namespace MidTechTest;
using RateTest::CountOf;
using RateTest::Hex;

namespace {

using CObservedMidTech = RateTest::CObserved<CVRMidTech>;
using MidTechDriverTest = RateTest::CSerialDriverTest<CVRMidTech, CMidTechPersona>;

Bytes ConfigFrame(const SConfig& config)
{
    return Frame(4, config.Payload());
}
Bytes StatusFrame(const SStatus& status)
{
    return Frame(2, status.Payload());
}

} // namespace

TEST_F(MidTechDriverTest, EnablesAt19200WithTheConfigurationRequest)
{
    Connect();
    ASSERT_FALSE(m_persona.Received().empty());
    EXPECT_EQ(Hex({0x24, 0x03, 0x00, 0x27}), m_persona.Received()[0].bytes);
    const auto record = LineRecord();
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(19200, record.settings.baudRate);
    EXPECT_EQ(8, record.settings.dataBits);
    EXPECT_EQ('N', record.settings.parity);
    EXPECT_EQ(10, record.settings.stopBitsTenths);
    EXPECT_EQ(0, record.settings.flowControl); // the handshake is the port thread's
    // RTS raised once the settings were applied, and again by the
    // handshake before the request went out.
    EXPECT_GE(record.rtsRaises, 2);
    EXPECT_EQ(1, CountOf(m_root.logText(), "has no modem lines: CTS is reported on"));

    // The configuration reply enabled it: four sections of 3 m, metric.
    int n = 0;
    EXPECT_EQ(0, m_driver->GetNumberBoomSections(&n));
    EXPECT_EQ(4, n);
    float width = 0.0f;
    EXPECT_EQ(0, m_driver->GetBoomSectionWidth(3, &width));
    EXPECT_FLOAT_EQ(3.0f, width);
    EXPECT_EQ(4, m_driver->GetBoomSectionWidth(4, &width));
    EXPECT_TRUE(m_driver->IsControllerMetric());
    EXPECT_EQ("MID-TECH, New Protocol", m_driver->GetName());
    EXPECT_EQ(2, m_driver->GetActiveChannelIndex()); // "1": Pump 1
    EXPECT_EQ(8, m_driver->GetChannelCount());
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(MidTechDriverTest, SendsARateFrameEveryHalfSecondOnlyAfterTheReply)
{
    Connect();
    m_driver->SetVehicleSpeed(9.0f);
    m_driver->SetChannelTarget(2, 12.34);
    m_clock.Advance(CVRMidTech::kPollMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.RateFrames().size() == 1; }));
    const Bytes frame = m_persona.RateFrames()[0];
    ASSERT_EQ(45u, frame.size());
    EXPECT_EQ(Hex({0x24, 0x01, 0x28, 0x4D, 0x03, 0x84}), frame.substr(0, 6));
    EXPECT_EQ(Hex({0x00, 0x04, 0xD2}), frame.substr(12, 3)); // 12.34 x 100
    EXPECT_EQ(Hex({0xFF, 0xFF, 0xFF}), frame.substr(30, 3));
    EXPECT_EQ(Bytes(11, '\0'), frame.substr(33, 11));
    EXPECT_EQ(Sum(frame, 4, 40), static_cast<unsigned char>(frame[44]));

    // The status reply: channel values, sections and the active width.
    ASSERT_TRUE(StepUntil([&] { return !m_driver->IsAwaitingReply() && m_driver->GetSwitchMask() == 0x0A; }));
    float rate = 0.0f;
    EXPECT_EQ(0, m_driver->GetChannelRate(0, &rate, 0));
    EXPECT_FLOAT_EQ(12.5f, rate);
    EXPECT_TRUE(m_driver->IsAnySectionOn());

    // The controller stops answering: however long the wait, nothing more
    // goes out, and 500 ms after the frame the contact is lost.
    m_persona.silent = true;
    m_clock.Advance(CVRMidTech::kPollMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.RateFrames().size() == 2; }));
    m_clock.Advance(CVRMidTech::kReplyTimeoutMs);
    for (int i = 0; i < 20; ++i)
        m_driver->Update();
    EXPECT_TRUE(m_driver->IsConnected());
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("MID-TECH, New Protocol \nLost contact with device", m_driver->Boxes()[0]);
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));
    // Closing, the controller is told zero targets (the last frame went out
    // more than 500 ms before).
    ASSERT_TRUE(StepUntil([&] { return m_persona.RateFrames().size() == 3; }));
    EXPECT_EQ(Bytes(24, '\0'), m_persona.RateFrames()[2].substr(6, 24));
}

TEST_F(MidTechDriverTest, AWrongLengthLosesTheContactAndTheCloseWaitsForAQuietLineWithoutBlocking)
{
    Connect();
    m_persona.silent = true;
    m_clock.Advance(CVRMidTech::kPollMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.RateFrames().size() == 1; }));
    // A status of 100 bytes: the processor takes it as lost contact.
    m_persona.SendRaw(Frame(2, Bytes(100, '\0')));
    ASSERT_TRUE(StepUntil([&] { return !m_driver->IsConnected(); }));
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 666"));
    // The zero targets go out 500 ms after the last frame; meanwhile each
    // step returns at once.
    m_clock.Advance(CVRMidTech::kQuietBeforeCloseMs - 1);
    for (int i = 0; i < 20; ++i)
        m_driver->Update();
    EXPECT_EQ(1u, m_persona.RateFrames().size());
    EXPECT_TRUE(m_port->IsOpen());
    m_clock.Advance(1);
    ASSERT_TRUE(StepUntil([&] { return m_persona.RateFrames().size() == 2; }));
    EXPECT_EQ(Bytes(24, '\0'), m_persona.RateFrames()[1].substr(6, 24));
}

TEST_F(MidTechDriverTest, ASilentControllerEndsTheEnableAfterTwoSecondsWithoutHoldingTheStep)
{
    m_persona.silent = true;
    ASSERT_TRUE(m_driver->Start());
    ASSERT_TRUE(StepUntil([&] { return m_persona.ConfigRequests().size() == 1; }));
    for (int i = 0; i < 20; ++i) {
        m_clock.Advance(100);
        m_driver->Update();
    }
    EXPECT_EQ(0, CountOf(m_root.logText(), "eGatherReply timed-out"));
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(1, CountOf(m_root.logText(), "CVRMidTech::EnableVRDriver() eGatherReply timed-out"));
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    EXPECT_EQ(1u, m_persona.ConfigRequests().size());
}

TEST_F(MidTechDriverTest, TheSectionCountIsAskedForUntilTheConfigurationCameFromAnyThread)
{
    // The controller answers the request with a status: enabled, no layout.
    m_persona.answerConfig = false;
    Connect();
    int n = 0;
    EXPECT_EQ(101, m_driver->GetNumberBoomSections(&n));
    m_persona.answerConfig = true;
    // The boom set-up form asks from the GUI thread while the controller thread polls.
    std::atomic<bool> known{false};
    std::thread gui([&] {
        for (int i = 0; i < 20000 && !known; ++i) {
            int count = 0;
            if (m_driver->GetNumberBoomSections(&count) == 0)
                known = count == 4;
            float width = 0.0f;
            m_driver->GetBoomSectionWidth(0, &width);
            std::this_thread::yield();
        }
    });
    const bool found = StepUntil([&] { return known.load(); });
    gui.join();
    ASSERT_TRUE(found);
    EXPECT_GE(m_persona.ConfigRequests().size(), 2u);
    EXPECT_TRUE(m_driver->IsConnected());
}

// The boom setup form reads the section layout from the driver in the
// controller manager, through the rate-control services: while the
// controller has sent no layout the implement keeps its own; once it reports
// three 6 m sections the form has three read-only sections over 18 m. With
// the CAN boom controller's plugin active as well, its rate controller
// (registered first) is a rate controller too: the form still takes the
// serial controller's layout, found by the serial plugin's driver name.
TEST_F(MidTechDriverTest, TheBoomSetupTakesTheLayoutTheControllerReports)
{
    struct SCase
    {
        const char* name;
        bool withBoomController;
    };
    const SCase cases[] = {{"serial plugin alone", false}, {"beside the CAN boom controller", true}};
    g_pPreferences->m_auxController.Set("MID-TECH, New Protocol");
    m_persona.answerConfig = false;
    SConfig config;
    config.widths = {600, 600, 600};
    m_persona.SetConfig(config);
    Connect();
    int n = 0;
    ASSERT_NE(0, m_driver->GetNumberBoomSections(&n));
    bool reported = false;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImplement implement;
        implement.setName(QStringLiteral("Sprayer"));
        implement.setRows(12);
        implement.setSectionCount(5);
        implement.setSectionWidth(-1, 2.0);
        implement.setWidth(10.0);
        SImplementServices services;
        services.count = [] { return 1; };
        services.implement = [&](int i) { return i == 0 ? &implement : nullptr; };
        services.current = [&] { return &implement; };
        SGuiServices gui;
        const bool both = c.withBoomController;
        gui.isPluginActive = [both](int type) {
            return type == ImplementForms::kSerialRatePlugin || (both && type == ImplementForms::kCanBoomPlugin);
        };
        // The drivers are the test's: the manager holds them only for the case.
        std::unique_ptr<CVRNalve> boom = both ? std::make_unique<CVRNalve>(nullptr, &implement) : nullptr;
        struct SInstalled
        {
            SInstalled(const SImplementServices& services, const SGuiServices& gui,
                       std::vector<CAbstractController*> drivers)
                : m_drivers(std::move(drivers))
            {
                ImplementForms::Install(services);
                GuiServices::Install(gui);
                RateControlServices::Install();
                for (CAbstractController* driver : m_drivers)
                    CSystem::getControllerManager()->AddController(driver);
            }
            ~SInstalled()
            {
                for (CAbstractController* driver : m_drivers)
                    CSystem::getControllerManager()->RemoveController(driver);
                RateControlServices::Uninstall();
                GuiServices::Uninstall();
                ImplementForms::Uninstall();
            }
            std::vector<CAbstractController*> m_drivers;
        };
        std::vector<CAbstractController*> drivers;
        if (boom)
            drivers.push_back(boom.get());
        drivers.push_back(m_driver.get());
        SInstalled installed(services, gui, drivers);
        if (both) {
            ASSERT_NE(CSystem::getControllerManager()->FindControllerByType(1), m_driver.get());
        }

        if (!reported) {
            ImplementBoomSetup form;
            ASSERT_TRUE(form.SetUp());
            EXPECT_EQ(form.Edited().getSectionCount(), 5) << "cut before the controller reported";
            EXPECT_DOUBLE_EQ(form.Edited().getApplicationWidth(), 10.0);
            m_persona.answerConfig = true;
            ASSERT_TRUE(StepUntil([&] { return m_driver->GetNumberBoomSections(&n) == 0; }));
            ASSERT_EQ(3, n);
            reported = true;
        }
        ImplementBoomSetup form;
        ASSERT_TRUE(form.SetUp());
        EXPECT_EQ(form.MaxSections(), 3);
        ASSERT_EQ(form.Edited().getSectionCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(form.Edited().getSectionWidth(i), 6.0, 1e-6) << i;
        EXPECT_NEAR(form.Edited().getApplicationWidth(), 18.0, 1e-5);
        EXPECT_FALSE(form.ApplicationWidthField()->isEnabled());
        EXPECT_FALSE(form.SectionCountField()->isEnabled());
        ASSERT_NE(form.SectionField(0), nullptr);
        EXPECT_FALSE(form.SectionField(0)->isEnabled());
        // The CAN boom controller's own report is its own.
        const SRateSectionReport boomReport = ImplementForms::RateReport(ImplementForms::kCanBoomPlugin);
        EXPECT_EQ(boomReport.m_present, both);
        EXPECT_EQ(boomReport.m_name, both ? QString("Swiftarm") : QString());
        EXPECT_EQ(boomReport.m_sectionCount, -1);
        // OK writes the controller's layout into the implement.
        form.onOkClick();
        EXPECT_EQ(implement.getSectionCount(), 3);
        EXPECT_NEAR(implement.getApplicationWidth(), 18.0, 1e-5);
    }
}

TEST(MidTechReceiver, StatusValuesSectionsAndVolumeTotals)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedMidTech driver(nullptr);
    int n = 0;
    EXPECT_EQ(101, driver.GetNumberBoomSections(&n)); // nothing sent without an open port
    EXPECT_EQ(101, driver.CheckControllerData());
    SConfig config;
    ASSERT_EQ(0, driver.Feed(ConfigFrame(config)));
    SStatus status;
    status.volumes[2] = 5000; // Pump 1: 50.00
    ASSERT_EQ(0, driver.Feed(StatusFrame(status)));
    float value = 0.0f;
    EXPECT_EQ(0, driver.GetChannelRate(0, &value, 0));
    EXPECT_FLOAT_EQ(12.5f, value);
    EXPECT_EQ(100, driver.GetChannelRate(0, &value, 1)); // no flow
    EXPECT_EQ(0, driver.GetControllerReading(&value));
    EXPECT_FLOAT_EQ(12.34f, value);
    EXPECT_EQ(0, driver.CheckControllerData());
    int on = 0;
    EXPECT_EQ(0, driver.GetBoomSectionState(1, &on));
    EXPECT_EQ(1, on);
    EXPECT_EQ(0, driver.GetBoomSectionState(2, &on));
    EXPECT_EQ(0, on);
    EXPECT_EQ(4, driver.GetBoomSectionState(4, &on));
    // Sections 1 and 3 on, 2 between them off: 9 m from 3 m on the left.
    EXPECT_EQ(0, driver.GetActiveBoomWidth(0.0f, &value));
    EXPECT_FLOAT_EQ(9.0f, value);
    EXPECT_EQ(0, driver.GetActiveBoomOffset(0.0f, &value));
    EXPECT_FLOAT_EQ(-3.0f, value);

    // Volume totals: a small step back is kept, a large one starts again.
    struct Step {
        unsigned raw;
        float increment;
        int logs;
    };
    const Step steps[] = {
        {5000, 0.0f, 0},   // the baseline
        {4995, -0.05f, 0}, // 49.95: kept
        {2000, 0.0f, 1},   // 20.00: reset, logged
        {2500, 5.0f, 1},
        {0, 0.0f, 1},      // 0: reset without a line
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.raw);
        status.volumes[2] = s.raw;
        ASSERT_EQ(0, driver.Feed(StatusFrame(status)));
        float increment = 99.0f;
        EXPECT_EQ(0, driver.GetChannelVolumeIncrement(2, &increment));
        EXPECT_NEAR(s.increment, increment, 1e-4);
        EXPECT_EQ(s.logs, CountOf(root.logText(), "Controller, Total Volume received from device"));
    }
    EXPECT_EQ(1, CountOf(root.logText(), "MID-TECH Series - New Protocol Controller, Total Volume received from "
                                         "device 20.000000 has decreased (previously 49.950001)"));
}

TEST(MidTechReceiver, ConfigurationScalesAndWidths)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedMidTech driver(nullptr);
    SConfig config;
    config.widths = {300, 300, 0, 150};
    ASSERT_EQ(0, driver.Feed(ConfigFrame(config)));
    int n = 0;
    EXPECT_EQ(0, driver.GetNumberBoomSections(&n));
    EXPECT_EQ(2, n);
    EXPECT_FLOAT_EQ(7.5f, driver.GetTotalWidth());
    EXPECT_EQ(1, CountOf(root.logText(), "has a width after the last section"));

    // The rate frame: speed in hundredths of km/h (metric) or of mph, the
    // targets at their channel's send scale.
    struct Case {
        bool metric;
        int drive, control;
        Bytes speed;
        Bytes pump1;
    };
    const Case cases[] = {
        {true, 0, 0, Hex({0x03, 0x84}), Hex({0x00, 0x04, 0xD2})},  // 900, 1234
        {false, 0, 0, Hex({0x02, 0x2F}), Hex({0x00, 0x00, 0x7B})}, // 559, 123
        {false, 4, 2, Hex({0x02, 0x2F}), Hex({0x00, 0x04, 0xD2})},
    };
    driver.SetVehicleSpeed(9.0f);
    driver.SetChannelTargetRate(2, 12.34f);
    driver.SetChannelTargetRate(0, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metric);
        SConfig k;
        k.metric = c.metric;
        k.drive[2] = c.drive;
        k.control[2] = c.control;
        ASSERT_EQ(0, driver.Feed(ConfigFrame(k)));
        std::uint8_t frame[CVRMidTech::kRateFrameSize];
        driver.BuildRateFrame(frame);
        const Bytes f(reinterpret_cast<const char*>(frame), sizeof frame);
        EXPECT_EQ(c.speed, f.substr(4, 2));
        EXPECT_EQ(Hex({0x00, 0x00, 0x32}), f.substr(6, 3)); // Carrier 5.0 x 10
        EXPECT_EQ(c.pump1, f.substr(12, 3));
    }
    // The metric flag also scales the reading, and imperial widths are feet.
    SConfig feet;
    feet.metric = false;
    ASSERT_EQ(0, driver.Feed(ConfigFrame(feet)));
    float width = 0.0f;
    EXPECT_EQ(0, driver.GetBoomSectionWidth(0, &width));
    EXPECT_NEAR(3.0 / 3.28083333333, width, 1e-5);
}

TEST(MidTechReceiver, BadFramesAreDroppedOneFramePerCall)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedMidTech driver(nullptr);
    ASSERT_EQ(0, driver.Feed(ConfigFrame(SConfig())));
    Bytes badHeader = StatusFrame(SStatus());
    badHeader[3] = static_cast<char>(badHeader[3] + 1);
    Bytes badPayload = StatusFrame(SStatus());
    badPayload.back() = static_cast<char>(badPayload.back() + 1);
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"bad header sum", badHeader.substr(0, 4), 7},
        {"bad payload sum", badPayload, 7},
        {"status of 100 bytes", Frame(2, Bytes(100, '\0')), 666},
        {"configuration of 150 bytes", Frame(4, Bytes(150, '\0')), 666},
        {"unknown type", Frame(9, Bytes(3, '\x01')), 15},
        {"nothing yet", Bytes("\x24\x02", 2), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, driver.Feed(c.bytes));
    }
    // The partial frame of the last case goes on with its length.
    Bytes status = StatusFrame(SStatus());
    EXPECT_EQ(0, driver.Feed(status.substr(2)));

    // Two frames in one read: one per call.
    SStatus second;
    second.rates[0] = 250;
    EXPECT_EQ(0, driver.Feed(status + StatusFrame(second)));
    float rate = 0.0f;
    driver.GetChannelRate(0, &rate, 0);
    EXPECT_FLOAT_EQ(12.5f, rate);
    EXPECT_EQ(0, driver.Feed(""));
    driver.GetChannelRate(0, &rate, 0);
    EXPECT_FLOAT_EQ(25.0f, rate);
    EXPECT_EQ(30, driver.Feed(""));

    // Split at every byte.
    const Bytes config = ConfigFrame(SConfig());
    for (std::size_t i = 0; i + 1 < config.size(); ++i)
        ASSERT_EQ(30, driver.Feed(config.substr(i, 1))) << i;
    EXPECT_EQ(0, driver.Feed(config.substr(config.size() - 1)));
}

TEST(MidTechWiring, ThePluginServicesMakeTheDriverForItsName)
{
    LoggedTempRoot root{8};
    CPortThread port(1);
    std::unique_ptr<CLegacyVRProcessor> driver(RateControlServices::MakeDriver("MID-TECH, New Protocol", &port));
    ASSERT_NE(nullptr, dynamic_cast<CVRMidTech*>(driver.get()));
    EXPECT_EQ(driver.get(), port.GetDataReceiver());
}
