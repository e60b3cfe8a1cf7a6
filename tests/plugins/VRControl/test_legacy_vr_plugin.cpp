// The serial rate-control plugin on a run screen with a driver that has no
// device behind it: the driver it asks for and the channel that gets the
// rate, listeners and tabs registered once however often it starts, the
// prescription or default rate on change or every 500 ms (guidance clock),
// the section event on the layer and the bar, the logging switch and the
// remote-input warning, the lock bit from field open to close, the four
// run-screen items and the status row.

#include "ScriptedRateDriver.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "core/Operations/SectionStatusEvent.h"
#include "utilities/Configuration.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// Replaces the process-wide guidance clock for as long as it lives. Time stands still until a test
// adds to now, which makes the 500 ms limits exact to the millisecond. The destructor sets the
// clock to null whatever was there before, so two of these must not overlap.
class CTestGuidanceClock : public IGuidanceClock
{
public:
    CTestGuidanceClock() { SetGuidanceClock(this); }
    ~CTestGuidanceClock() override { SetGuidanceClock(nullptr); }
    qint64 NowMs() override { return now; }
    qint64 now = 1000;
};

TEST(LegacyVRPluginChannels, TheActiveChannelNamePicksTheDriversChannel)
{
    struct SCase { const char* driver; const char* channel; int index; };
    // The same channel name means different indexes per driver: "3" is 2 for Raven but 4 for the
    // MID-TECH protocol. A name the driver does not have falls back to 0, as "x" for Raven and "5"
    // for Dickey John do.
    const SCase cases[] = {
        {"Flex Air", "Liquid", 1},  {"Flex Air", "carrier", 2}, {"Flex Air", "S", 3}, {"Flex Air", "m", 0},
        {"MID-TECH, New Protocol", "Liquid", 1}, {"MID-TECH, New Protocol", "carrier", 0},
        {"MID-TECH, New Protocol", "3", 4},      {"Raven", "3", 2}, {"Raven", "1", 0}, {"Raven", "x", 0},
        {"Dickey John", "1", 0},    {"Dickey John", "2", 1},    {"Dickey John", "4", 3}, {"Dickey John", "5", 0},
        {"Rawson", "4", 0},         {"New Leader", "", 0},
    };
    for (const SCase& c : cases) {
        // All cases share one EXPECT line, so the trace is what tells which pair failed.
        SCOPED_TRACE(std::string(c.driver) + " / " + c.channel);
        EXPECT_EQ(CLegacyVRPlugin::ChannelIndexFor(c.driver, c.channel), c.index);
    }
}

// Builds a run screen, an implement and a configured plugin, but leaves start to each test, so
// that preferences, port and hooks can still be changed first. The implement source and the driver
// maker are process-wide hooks that capture the fixture; TearDown has to take them out again.
class LegacyVRPluginTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope
        // with a null plugin and a null screen.
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        subscriber->Start(); // the plugin's boxes go out through it
        implement.setSectionCount(6);
        for (int i = 0; i < 6; ++i)
            implement.setSectionWidth(i, 2.0);
        // Six sections of 2 m each; keep the total in step with the loop above.
        implement.setWidth(12.0);
        COperationsManager::SetImplementSource([this] { return &implement; });
        node = std::make_unique<ConfigItem>("Serial Rate Control");
        PluginServices::SetRateControllerMaker([this](const SRateControllerRequest& request) {
            // Recorded before the port is looked at, so a refused attempt counts as a request too.
            requests.push_back(request);
            SRateControllerResult result;
            result.m_bPortAvailable = portFree;
            if (portFree) {
                // The plugin gets only a raw pointer; the fixture owns the driver and keeps it
                // alive beyond the plugin's stop.
                drivers.push_back(std::make_unique<CScriptedRateDriver>());
                result.m_pDriver = drivers.back().get();
            }
            return result;
        });
        g_pPreferences->m_auxController.Set("Raven");
        // With Raven, the name "3" picks driver channel 2, the channel the rate tests expect.
        g_pPreferences->m_activeChannelName.Set("3");
        plugin = std::make_unique<CLegacyVRPlugin>();
        plugin->setConfiguration(node.get());
        plugin->setActive(true);
        plugin->setField(&field);
        plugin->setRunScreen(screen);
        plugin->setGUISubscriber(subscriber.get());
    }
    void TearDown() override
    {
        // The plugin goes first, because it was handed pointers to the field, the screen, the
        // subscriber and the drivers. The hooks are cleared next, then the screen is deleted, and
        // the drivers go once no plugin can reach them.
        plugin.reset();
        system.reset();
        PluginServices::SetRateControllerMaker(nullptr);
        COperationsManager::SetImplementSource(nullptr);
        delete screen;
        drivers.clear();
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }

    // The driver made last, or null before any was made. After a restart this is the new one,
    // while the earlier ones remain in the vector.
    CScriptedRateDriver* Driver() { return drivers.empty() ? nullptr : drivers.back().get(); }
    // One guidance record at the fix (local metres), as the GUI subscriber hands it on.
    void Guide(double east, double north)
    {
        // The record is passed straight to the plugin's handler, not over the bus, so the result
        // can be checked as soon as the call returns. It carries no time: the 500 ms rule runs on
        // the test clock, which has to be advanced before the call.
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position = CPosition(ENUPoint{east, north, 0.0});
        fix->m_Speed = 0.0;
        fix->m_Heading = 0.0;
        SNavDataMessage nav;
        nav.m_pVehicleGPSData = fix;
        plugin->OnGuidanceData(&nav);
    }
    std::vector<double> SentRates()
    {
        std::vector<double> rates;
        for (const auto& t : Driver()->targets)
            rates.push_back(t.second);
        return rates;
    }
    // A prescription grid whose north-west corner is the plane's origin:
    // 10 m cells, the north row (0 to 10 m south) first.
    void ImportGrid(const char* northRow, const char* southRow)
    {
        const QString folder = Platform::Path(QStringLiteral("/mnt/cardext/Tillnav/Prescriptions/"));
        QDir().mkpath(folder);
        QFile file(folder + "zones.gdx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each row argument must hold four numbers with blanks between them, to agree with ncols
        // 4. With 10 m cells, 15 m east and 5 m south falls in the second value of the north row.
        file.write(QByteArray("ncols 4\nnrows 2\nxllcorner 151.2\nyllcorner -33.86\ncellsize 10\nnodata_value -9999\n") +
                   northRow + "\n" + southRow + "\n");
        // Closing flushes the text to disk, so the import reads the whole file.
        file.close();
        // A failed ASSERT leaves only this helper; the calling test would run on without a grid.
        ASSERT_TRUE(field.GetPrescriptionStore()->ImportFile("zones.gdx", QStringList() << "Prescription"));
        ASSERT_TRUE(field.GetPrescriptionStore()->IsImported());
        // Rates as the map holds them (the scale factor's stored default is 0).
        g_pPreferences->m_prescriptionScaleFactor0.Set(1.0);
        // The scale factor was changed after the import, so the settings are loaded again for it
        // to take effect.
        field.GetPrescriptionStore()->LoadRateSettings();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempRoot root;
    CPreferences preferences;
    CField field;
    CImplement implement;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<ConfigItem> node;
    std::unique_ptr<CSystemPlugin> system = std::make_unique<CSystemPlugin>();
    std::unique_ptr<CLegacyVRPlugin> plugin;
    std::vector<SRateControllerRequest> requests;
    // Declared after the plugin, so by member order alone the drivers would be destroyed before
    // it. That is why TearDown resets the plugin explicitly.
    std::vector<std::unique_ptr<CScriptedRateDriver>> drivers;
    // Set to false before start, this makes the maker report the port as taken and return no
    // driver.
    bool portFree = true;
    CTestGuidanceClock clock;
};

TEST_F(LegacyVRPluginTest, StartAsksForTheConfiguredDriverOnP5AndItsChannel)
{
    plugin->start();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_Driver, "Raven");
    EXPECT_EQ(requests[0].m_Port, 1) << "one default port for plugin and form: P5";
    ASSERT_EQ(plugin->Driver(), Driver());
    EXPECT_EQ(plugin->ChannelIndex(), 2);
    EXPECT_EQ(plugin->Panel()->VRController(), Driver());
    EXPECT_TRUE(plugin->UpdateTimer()->isActive());
    EXPECT_EQ(plugin->infoItems().Count(), 4);
    EXPECT_EQ(plugin->infoItems().GetItem(0)->GetName(), QString("Target Rate"));
    EXPECT_EQ(plugin->infoItems().GetItem(3)->GetName(), QString("Current Flow"));
    EXPECT_TRUE(system->IsThemeKindEnabled(3));
    EXPECT_EQ(plugin->SectionBar()->geometry(), QRect(12, 36, 320, 24));
    EXPECT_EQ(plugin->statusRow(), QString("<tr><td><img src=\"legacy_vr_icon.png\"></td><td valign=\"center\">"
                                           "Raven Serial VRC</td></tr>"));
    // The row is put together when asked for, so the changed field shows without a timer tick or a
    // restart.
    Driver()->connected = false;
    EXPECT_NE(plugin->statusRow().indexOf("Connecting to Raven..."), -1);
    plugin->stop();
    // Both the plugin and its panel must let go of the driver on stop; either one keeping the
    // pointer could use it after its owner has freed it.
    EXPECT_EQ(plugin->Driver(), nullptr);
    EXPECT_EQ(plugin->Panel()->VRController(), nullptr);
}

TEST_F(LegacyVRPluginTest, AnImplementChangeHandsTheBarTheCurrentImplement)
{
    plugin->start();
    plugin->fieldOpened();
    ASSERT_EQ(plugin->SectionBar()->GetImplement(), &implement);
    // The implement list was edited and the one drawn is gone: the bar must
    // not keep pointing at it.
    CImplement other;
    // The new source refers to a local of this test, so both the source and the bar have to be
    // moved off it before the test returns.
    COperationsManager::SetImplementSource([&other] { return &other; });
    plugin->OnSettingChange(CLegacyVRPlugin::kImplementChanged);
    EXPECT_EQ(plugin->SectionBar()->GetImplement(), &other);
    // With no implement at all the bar must take the null, not hold on to the last one it was
    // given.
    COperationsManager::SetImplementSource([] { return static_cast<CImplement*>(nullptr); });
    plugin->OnSettingChange(CLegacyVRPlugin::kImplementChanged);
    EXPECT_EQ(plugin->SectionBar()->GetImplement(), nullptr);
    COperationsManager::SetImplementSource([this] { return &implement; });
    plugin->stop();
}

TEST_F(LegacyVRPluginTest, AStopAndStartRegistersListenersAndTabsOnce)
{
    // The subscriber may have listeners of its own, so the rounds compare with this count.
    // Expecting before + 1 in each round catches a start that adds another listener every time.
    const int before = subscriber->GuidanceListenerCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        plugin->start();
        EXPECT_EQ(subscriber->GuidanceListenerCount(), before + 1);
        EXPECT_EQ(screen->GetSideTabPanel()->PageCount(), 1);
        EXPECT_EQ(screen->GetBottomTabPanel()->PageCount(), 1);
        plugin->stop();
    }
    // Each start made a driver of its own (the old ones are the controller manager's).
    EXPECT_EQ(drivers.size(), 3u);
    // One hardware event is handled once: one warning box.
    plugin->start();
    BusProbe boxes({kMessageBoxMessage});
    // Goes out over the dispatcher instead of calling the handler directly, because only that way
    // would a listener registered twice handle the event twice.
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kHardwareEventMessage, 19));
    ASSERT_TRUE(boxes.WaitFor(kMessageBoxMessage, 0, 1, 5000));
    ASSERT_TRUE(boxes.Flush());
    // The first box has already been seen. The flush and this short wait give a second one time to
    // arrive, without which the count of 1 would prove little.
    ProcessEvents(50);
    EXPECT_EQ(boxes.Count(kMessageBoxMessage), 1);
}

TEST_F(LegacyVRPluginTest, WithNoControllerChosenTheStatusSaysSoAndConnectsToNothing)
{
    // The word "None" and an empty name both count as no choice. The request list is shared by the
    // two rounds, so it stays empty only if neither asked for a driver.
    for (const char* none : {"None", ""}) {
        SCOPED_TRACE(std::string("controller \"") + none + "\"");
        g_pPreferences->m_auxController.Set(none);
        plugin->start();
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(plugin->Driver(), nullptr);
        const QString row = plugin->statusRow();
        EXPECT_EQ(row.indexOf("Connecting to"), -1) << row.toStdString();
        EXPECT_NE(row.indexOf("Serial VRC: no controller selected"), -1) << row.toStdString();
        plugin->stop();
    }
}

TEST_F(LegacyVRPluginTest, AnUnknownNameOrABusyPortMakesNoDriver)
{
    g_pPreferences->m_auxController.Set("Nobody's Controller");
    plugin->start();
    // An unknown name is dropped before the maker is asked, yet the status row still shows it as
    // connecting.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(plugin->Driver(), nullptr);
    EXPECT_NE(plugin->statusRow().indexOf("Connecting to Nobody's Controller..."), -1);
    plugin->stop();

    g_pPreferences->m_auxController.Set("Dickey John");
    // Overrides the default port 1 (P5) with 0 (P4). It is set before start, and the box text
    // below must name P4.
    node->setInt("port", 0);
    portFree = false;
    // The probe has to exist before start, since the box is sent during it.
    BusProbe boxes({kMessageBoxMessage});
    plugin->start();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_Port, 0);
    EXPECT_EQ(plugin->Driver(), nullptr);
    ASSERT_TRUE(boxes.WaitFor(kMessageBoxMessage, 0, 1, 5000));
    const auto* box = static_cast<const SMessageBoxDataMessage*>(boxes.Of(kMessageBoxMessage)[0].message.get());
    EXPECT_NE(box->m_pRequest->m_Text.indexOf("Serial Rate Control tried to open P4 Controller"), -1)
        << box->m_pRequest->m_Text.toStdString();
}

TEST_F(LegacyVRPluginTest, WithoutAPrescriptionTheDefaultRateGoesOutAtMostEvery500ms)
{
    g_pPreferences->m_defaultRate.Set(130.0);
    plugin->start();
    // Had this early record been sent, the first count below would be 2 instead of 1.
    Guide(5, 5); // no field open yet: nothing
    plugin->fieldOpened();
    // The records fall at 0, 200, 500, 501, 1000 and 1001 ms. Exactly 500 is not enough, 501 is;
    // the last two are 499 and 500 ms after that second send, so they add nothing.
    const qint64 steps[] = {0, 200, 300, 1, 499, 1};
    std::vector<size_t> counts;
    for (qint64 step : steps) {
        clock.now += step;
        Guide(5, 5);
        counts.push_back(Driver()->targets.size());
    }
    // Sent at 0, then again once more than 500 ms passed (501), then not before 1002.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(Driver()->targets[0], std::make_pair(2, 130.0)) << "Raven channel \"3\" is driver channel 2";
    plugin->fieldClosing();
    // A full second makes a repeat overdue, so the closed field is the only thing left to hold it
    // back.
    clock.now += 1000;
    Guide(5, 5);
    EXPECT_EQ(Driver()->targets.size(), 2u) << "no rate with the field closed";
}

TEST_F(LegacyVRPluginTest, APrescriptionChangeGoesOutAtOnceAndASameRateEvery500ms)
{
    // North row: 7.00005 (a change below 0.0001) and 7.0002 (above); south row 7.
    ImportGrid("7.00005 7.0002 5 5", "7 7 7 7");
    plugin->start();
    plugin->fieldOpened();
    struct SStep { qint64 advance; double east, north; size_t sent; double last; };
    // The steps run at 0, 100, 200, 300, 600, 701 and 1202 ms. East 5, 15 and 25 are the first
    // three columns; north -5 is the north row and -15 the south row. The change is measured
    // against the last rate sent: 7.00005 differs from 7 by 0.00005 and waits, 7.0002 differs by
    // 0.0002 and goes out. The last step repeats 7 because 501 ms have passed since 701.
    const SStep steps[] = {
        {0, 5, -15, 1, 7.0},       // the first rate
        {100, 5, -5, 1, 7.0},      // 7.00005: the same rate, inside 500 ms
        {100, 15, -5, 2, 7.0002},  // 0.0002 more: at once
        {100, 25, -5, 3, 5.0},     // another zone: at once
        {300, 25, -5, 3, 5.0},     // the same, 400 ms after
        {101, 25, -15, 4, 7.0},    // a change again
        {501, 25, -15, 5, 7.0},    // the same, 501 ms after: repeated
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.east << ", " << s.north);
        clock.now += s.advance;
        Guide(s.east, s.north);
        // An ASSERT, because the next line reads the last element and must not run on an empty
        // list.
        ASSERT_EQ(Driver()->targets.size(), s.sent);
        // Wide enough for the rounding to float, yet narrow enough to tell 7.00005 from 7.
        EXPECT_NEAR(Driver()->targets.back().second, s.last, 1e-5);
    }
}

TEST_F(LegacyVRPluginTest, ASectionEventSetsTheLayerAndTheBar)
{
    plugin->start();
    plugin->fieldOpened();
    ShowFrameless(plugin->SectionBarPage());
    plugin->SectionBar()->SetActive(true);
    // Every section applying: the layer's mask is -1.
    CSectionStatusEvent all(0x3F, 0x3F, nullptr, &implement);
    // sendEvent delivers before it returns, so an event on the stack is fine and the layer can be
    // checked on the next line.
    QCoreApplication::sendEvent(plugin.get(), &all);
    EXPECT_EQ(plugin->Layer()->GetSectionOnMask(), -1);
    EXPECT_EQ(plugin->Layer()->GetSectionCount(), 6);
    // 1, 0, 1, 0, 2, 2.
    CSectionStatusEvent partial(0x05, 0x0F, nullptr, &implement);
    QCoreApplication::sendEvent(plugin.get(), &partial);
    EXPECT_EQ(plugin->Layer()->GetSectionOnMask(), 5);
    // Sections 0 and 2 are in both masks and give 1, sections 1 and 3 are only in 0x0F and give 0,
    // and sections 4 and 5 are in neither and give 2. The layer's mask holds just the first group:
    // bits 0 and 2, which is 5.
    const int expected[] = {1, 0, 1, 0, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(plugin->SectionBar()->SectionState(i), expected[i]) << i;
    // Lets the bar repaint with the new states before its pixels are read.
    ProcessEvents(20);
    // Section 0 is drawn green, section 4 red (six sections over 320 pixels).
    CSectionStatusBar* bar = plugin->SectionBar();
    // At 320 pixels a section is 53 wide after integer division, so the samples lie at x 26 and
    // 238, in the middle of sections 0 and 4 and away from their edges.
    const int sectionWidth = bar->width() / 6;
    const QColor applying = PixelAt(bar, QPoint(sectionWidth / 2, bar->height() / 2));
    const QColor off = PixelAt(bar, QPoint(4 * sectionWidth + sectionWidth / 2, bar->height() / 2));
    EXPECT_EQ(applying, QColor(0, 255, 64));
    EXPECT_EQ(off, QColor(255, 0, 0));
}

TEST_F(LegacyVRPluginTest, TheSwitchDecidesLoggingUnderTheLockAndTheRemoteInputOnlyWarns)
{
    plugin->start();
    // Bit 2 is the plugin's share of the logging lock: clear after start, held from field open to
    // field close. Only that bit is tested, so other holders of the lock do not disturb the check.
    EXPECT_EQ(system->GetLoggingLock() & (1u << 2), 0u);
    plugin->fieldOpened();
    EXPECT_NE(system->GetLoggingLock() & (1u << 2), 0u);
    EXPECT_FALSE(system->IsLogging());
    // The logging button is refused while bit 2 is held (and says why).
    BusProbe refusal({kMessageBoxMessage});
    system->onLoggingClick();
    EXPECT_FALSE(system->IsLogging());
    ASSERT_TRUE(refusal.WaitFor(kMessageBoxMessage, 0, 1, 5000));
    // Event 20 switches logging on although the lock bit is held, where the button was just
    // refused; event 21 switches it off again. The bar's active state follows both.
    plugin->OnHardwareEvent(SHardwareEvent{20});
    EXPECT_TRUE(system->IsLogging());
    EXPECT_TRUE(plugin->SectionBar()->IsActive());
    // A fresh probe, so the box from the refused button cannot pass for the warning.
    BusProbe boxes({kMessageBoxMessage});
    plugin->OnHardwareEvent(SHardwareEvent{18});
    ASSERT_TRUE(boxes.WaitFor(kMessageBoxMessage, 0, 1, 5000));
    const auto* box = static_cast<const SMessageBoxDataMessage*>(boxes.Of(kMessageBoxMessage)[0].message.get());
    EXPECT_EQ(box->m_pRequest->m_IconKind, 2);
    EXPECT_EQ(box->m_pRequest->m_Heading,
              QString("Logging is controlled by an external switch on serial VR controller."));
    EXPECT_TRUE(system->IsLogging()) << "the remote input changes nothing";
    plugin->OnHardwareEvent(SHardwareEvent{21});
    EXPECT_FALSE(system->IsLogging());
    EXPECT_FALSE(plugin->SectionBar()->IsActive());
    plugin->fieldClosing();
    EXPECT_EQ(system->GetLoggingLock() & (1u << 2), 0u);
}

TEST_F(LegacyVRPluginTest, TheItemsShowTheDriversValuesEverySecond)
{
    plugin->start();
    plugin->fieldOpened();
    // The target goes through the processor's own bookkeeping on channel 2, the one the plugin
    // picked; applied, volume and flow are plain fields of the scripted driver.
    Driver()->SetChannelTarget(2, 120.0);
    Driver()->applied = 118.456;
    Driver()->volume = 12.5;
    Driver()->flow = CVRController::kNullRate;
    // The values appear on a timer tick, so the test waits for the first item to fill, with three
    // seconds allowed for a one-second timer.
    ASSERT_TRUE(ProcessUntil([&] { return !plugin->infoItems().GetItem(0)->GetValue().isEmpty(); }, 3000));
    EXPECT_EQ(plugin->infoItems().GetItem(0)->GetValue(), QString("120.00"));
    EXPECT_EQ(plugin->infoItems().GetItem(1)->GetValue(), QString("118.46"));
    EXPECT_EQ(plugin->infoItems().GetItem(2)->GetValue(), QString("12.50"));
    EXPECT_EQ(plugin->infoItems().GetItem(3)->GetValue(), QString("n/a"));
    EXPECT_TRUE(plugin->UpdateTimer()->isActive()) << "re-armed";
    // Closed: the timer is not re-armed.
    plugin->fieldClosing();
    // A tick may still be due when the field closes, so the timer is given time to run out instead
    // of being expected to stop at once.
    EXPECT_TRUE(ProcessUntil([&] { return !plugin->UpdateTimer()->isActive(); }, 3000));
}

// A Dickey John controller's readings are in the display units: when the
// driver switches them, the rates, the volume and the flow are in the new
// ones at once, before the next second's readings.
TEST_F(LegacyVRPluginTest, ASwitchOfUnitsShowsTheDickeyJohnReadingsAgainAtOnce)
{
    g_pPreferences->m_auxController.Set("Dickey John");
    g_pPreferences->m_activeChannelName.Set("1");
    g_pPreferences->m_vrDickeyJohnApplicationType.Set(0);
    DisplaySetup::SSystemCalls calls;
    // Takes the place of the display's own hook, so that a change of units reaches this plugin. It
    // captures the fixture and must be removed before the plugin goes.
    calls.displayUnitsChanged = [this] { plugin->displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    // Fixes the starting units at 0, so the first pass of the loop below, with 1, is a real
    // change.
    DisplaySetup::SetDisplayUnits(0);
    plugin->start();
    ASSERT_NE(Driver(), nullptr);
    plugin->fieldOpened();
    // Channel 0 here, because the name "1" is the first Dickey John channel.
    Driver()->SetChannelTarget(0, 120.0);
    Driver()->applied = 118.456;
    Driver()->volume = 12.5;
    Driver()->flow = 3.25;
    ASSERT_TRUE(ProcessUntil([&] { return !plugin->infoItems().GetItem(3)->GetValue().isEmpty(); }, 3000));
    const double values[] = {120.0, 118.456, 12.5, 3.25};
    // Values, kinds and run-screen items share one index: target rate, applied rate, volume, flow.
    const int kinds[] = {eVolumePerArea, eVolumePerArea, eVolume, eVolumePerMinute};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(plugin->infoItems().GetItem(i)->GetValue(), CUnitsTranslation().FormatValue(values[i], kinds[i], 2))
            << i;
    for (const int units : {1, 0}) {
        SCOPED_TRACE(units);
        // No events are processed between this call and the checks, so a timer tick cannot have
        // refreshed the texts; the switch itself has to do it.
        DisplaySetup::SetDisplayUnits(units);
        for (int i = 0; i < 4; ++i) {
            const QString text = plugin->infoItems().GetItem(i)->GetValue();
            EXPECT_EQ(text, CUnitsTranslation().FormatValue(values[i], kinds[i], 2)) << i;
        }
    }
    // Guards the loop above: if both unit systems printed 12.5 alike, stale texts would pass
    // unnoticed.
    EXPECT_NE(CUnitsConverter(0).FormatVolume(12.5, 2), CUnitsConverter(1).FormatVolume(12.5, 2));
    // An empty set of calls replaces the hook that captures this fixture, so a later change of
    // units cannot reach a destroyed plugin.
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    plugin->fieldClosing();
}

} // namespace
