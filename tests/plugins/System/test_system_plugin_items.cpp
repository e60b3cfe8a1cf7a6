// The System plugin's eighteen status items as the refresh timer fills
// them: memory and card space from the platform's readings (fixtures under
// the test root), the times, the field area of a bounded pattern, the
// session and event coverage of the current layer and the implement's
// figures when a field opens. The tests step the timer themselves.
#include "core/Field/Field.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "platform/Card.h"
#include "platform/SystemInfo.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// A 64-bit unsigned value keeps products such as 8192 * kMiB (8 GiB) from overflowing 32 bits.
constexpr std::uint64_t kMiB = 1024ull * 1024ull;

// The plugin is fed from outside itself: a memory file, a set disk space, an implement source and
// the guidance library's globals. Tests change one of these, call onTimerTick and read the item
// texts. Much of this state is global, so TearDown has to put it back.
class SystemPluginItemsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A tick of the running timer could refill an item between two checks or upset the count
        // of card ticks, so ticks come from the tests alone.
        plugin.refreshTimer()->stop();
        // The free and available figures differ on purpose, so the text shows which line was used.
        TempRoot::WriteFile(root.dir() + "/meminfo",
                            "MemTotal:       8000000 kB\nMemFree:         100000 kB\nMemAvailable:   6000000 kB\n");
        Platform::SystemInfo::Host::SetMemInfoFile(root.dir() + "/meminfo");
        // The card's folder must exist, as the item reads "n/a" without it whatever disk space has
        // been set.
        QDir().mkpath(QString::fromStdString(Platform::Card::MountPoint()));
        // The second figure is the free space, which the card item shows; the first is the total.
        Platform::SystemInfo::Host::SetDiskSpace(8192 * kMiB, 5120 * kMiB);
        implement.setName("Test Bar");
        implement.setWidth(12.0);
        CImplement* current = &implement;
        // The source hands out a plain pointer to the fixture's implement, so TearDown must drop
        // it before the fixture goes.
        COperationsManager::SetImplementSource([current] { return current; });
        plugin.setField(&field);
    }
    void TearDown() override
    {
        // These globals belong to the guidance library and outlive the fixture; a boundary left
        // here would give the next test a field area.
        _fpl_BoundarySwath.PointCount = 0;
        _fpl_Field.FieldArea = 0.0;
        _fpl_Field.Pattern = 0;
        COperationsManager::SetImplementSource(nullptr);
        Platform::SystemInfo::Host::Reset();
        GuiTest::TearDown();
    }
    // An item that is not visible may be left unfilled, as the card space is, so tests of the
    // texts make all the items visible first.
    void ShowAll()
    {
        for (int i = 0; i < CSystemPlugin::eStatusItemCount; ++i)
            plugin.infoItems().GetItem(i)->SetVisible(true);
    }
    QString Item(int i) { return plugin.infoItems().GetItem(i)->GetValue(); }
    // A bounded pattern's field area, as the guidance library holds it.
    void FieldArea(int pattern, double squareMetres, bool boundary)
    {
        _fpl_Field.Pattern = pattern;
        _fpl_Field.FieldArea = squareMetres;
        // Here five points stand for a boundary and none for its absence.
        _fpl_BoundarySwath.PointCount = boundary ? 5 : 0;
    }

    TempRoot root;
    CPreferences preferences;
    CField field;
    CImplement implement;
    // Declared last, so the plugin is destroyed first, while the field, implement and preferences
    // it works with still exist.
    CSystemPlugin plugin;
};

} // namespace

// This order is what lets the other tests use plain indices: 1, 2 and 3 are the session coverage
// area, distance and time, 5 the field area and 7 the implement.
TEST_F(SystemPluginItemsTest, TheItemsAreCreatedInOrderAndTheOverlayShowsTheDefaultOnes)
{
    const char* const names[] = {"Available Memory", "Session Coverage Area", "Session Coverage Dist",
                                 "Session Coverage Time", "Coverage Percent", "Field Area", "GMT Time", "Implement",
                                 "Productive Area", "Session Time", "Free Space on Card", "Event Coverage Area",
                                 "Event Coverage Distance", "Event Coverage Time", "Local Time", "Implement Width",
                                 "Implement L/R Offset", "Implement F/B Offset"};
    // The loops below index all eighteen, so a wrong count ends the test before they run.
    ASSERT_EQ(plugin.infoItems().Count(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(plugin.infoItems().GetItem(i)->GetName(), QString(names[i])) << i;
    plugin.UpdateInfoDisplays();
    const int defaults[] = {1, 2, 3, 5, 7};
    // Pointers are compared: the overlay must show the plugin's own items, not copies with the
    // same name.
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(plugin.infoOverlay()->Item(slot), plugin.infoItems().GetItem(defaults[slot])) << slot;
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(plugin.infoItems().IsItemVisible(i), i == 1 || i == 2 || i == 3 || i == 5 || i == 7) << i;
    EXPECT_EQ(plugin.infoBar()->Item(0), nullptr);
}

// The eighteen items fall into three groups: four are filled (0, 6, 10, 14), three read "n/a" (4,
// 5, 8) and the other eleven stay empty until a field is opened.
TEST_F(SystemPluginItemsTest, BeforeAFieldOnlyMemoryTimesAndCardSpaceAreFilled)
{
    ShowAll();
    plugin.onTimerTick();
    // 6000000 kB is 6144000000 bytes, more than 32 bits can hold, so a narrower byte count would
    // show a wrong figure.
    EXPECT_EQ(Item(CSystemPlugin::eAvailableMemory), QString("6000000 kB")) << "over 4 GiB in bytes";
    EXPECT_EQ(Item(CSystemPlugin::eFreeSpaceOnCard), QString("5120.0 MB")) << "over 2 GiB";
    // The clock is real, so the test checks the form with two colons and not the value.
    EXPECT_EQ(Item(CSystemPlugin::eGmtTime).count(':'), 2);
    EXPECT_EQ(Item(CSystemPlugin::eLocalTime).count(':'), 2);
    for (int i : {CSystemPlugin::eCoveragePercent, CSystemPlugin::eFieldArea, CSystemPlugin::eProductiveArea})
        EXPECT_EQ(Item(i), QString("n/a")) << i;
    for (int i : {1, 2, 3, 7, 9, 11, 12, 13, 15, 16, 17})
        EXPECT_TRUE(Item(i).isEmpty()) << i;

    // A kernel without the available line: free + buffers + cached.
    TempRoot::WriteFile(root.dir() + "/meminfo",
                        "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n");
    plugin.onTimerTick();
    // 100 free, 20 buffers and 300 cached make 420; unlike the card, memory is read again on the
    // very next tick.
    EXPECT_EQ(Item(CSystemPlugin::eAvailableMemory), QString("420 kB"));
    // A file that cannot be read must give "n/a" and not leave the last figure standing.
    Platform::SystemInfo::Host::SetMemInfoFile(root.dir() + "/no-meminfo");
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eAvailableMemory), QString("n/a"));
}

// The count starts at the examination itself: the tick that finds the item visible reads the card,
// the next 60 keep the text and the 61st reads it again.
TEST_F(SystemPluginItemsTest, TheCardIsExaminedOnTheFirstVisibleTickThenEvery61)
{
    plugin.onTimerTick();
    EXPECT_TRUE(Item(CSystemPlugin::eFreeSpaceOnCard).isEmpty()) << "not visible: not examined";
    plugin.infoItems().GetItem(CSystemPlugin::eFreeSpaceOnCard)->SetVisible(true);
    // A new figure replaces the fixture's 5120 MB, so the text must come from the tick after the
    // item became visible.
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMiB, 1 * kMiB);
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFreeSpaceOnCard), QString("1.0 MB"));
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMiB, 2 * kMiB);
    for (int tick = 1; tick < 61; ++tick) {
        plugin.onTimerTick();
        ASSERT_EQ(Item(CSystemPlugin::eFreeSpaceOnCard), QString("1.0 MB")) << tick;
    }
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFreeSpaceOnCard), QString("2.0 MB"));
    // No card folder: the next examination reads "n/a".
    ASSERT_TRUE(QDir(QString::fromStdString(Platform::Card::MountPoint())).removeRecursively());
    // The last examination was the tick just before, so 61 ticks reach exactly the next one. The
    // disk space is still set to 2 MB, but the missing folder decides.
    for (int tick = 0; tick < 61; ++tick)
        plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFreeSpaceOnCard), QString("n/a"));
}

TEST_F(SystemPluginItemsTest, TheFieldAreaCountsOnlyForABoundedPatternWithABoundary)
{
    ShowAll();
    // The feature areas are taken off the field area to give the productive area: 20000 - 5000 =
    // 15000 square metres.
    field.SetFeatureAreaTotal(5000.0);
    const CUnitsConverter& units = CUnitsTranslation::Units();
    struct SCase
    {
        int pattern;
        bool boundary;
        bool known;
    };
    // Patterns 0 and 1 give no area even with a boundary, and pattern 2 gives none without one;
    // both conditions must hold.
    const SCase cases[] = {{0, true, false}, {1, true, false}, {2, false, false}, {2, true, true}, {6, true, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " boundary " << c.boundary);
        FieldArea(c.pattern, 20000.0, c.boundary);
        plugin.onTimerTick();
        EXPECT_EQ(Item(CSystemPlugin::eFieldArea), c.known ? units.FormatArea(20000.0, 2) : QString("n/a"));
        EXPECT_EQ(Item(CSystemPlugin::eProductiveArea), c.known ? units.FormatArea(15000.0, 2) : QString("n/a"));
        // An area alone is not enough for the percentage, which stays "n/a" because fieldOpened
        // has not been called.
        EXPECT_EQ(Item(CSystemPlugin::eCoveragePercent), QString("n/a")) << "no field open";
    }
}

TEST_F(SystemPluginItemsTest, RepeatedFiguresKeepTheTextAndAChangeOfUnitsRemakesIt)
{
    ShowAll();
    FieldArea(2, 20000.0, true);
    plugin.onTimerTick();
    ASSERT_EQ(Item(CSystemPlugin::eFieldArea), CUnitsTranslation::Units().FormatArea(20000.0, 2));
    // A text the tick did not make stays while the figures repeat...
    plugin.infoItems().GetItem(CSystemPlugin::eFieldArea)->SetValue("kept");
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFieldArea), QString("kept"));
    // ...and goes with a new figure or a change of units.
    FieldArea(2, 30000.0, true);
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFieldArea), CUnitsTranslation::Units().FormatArea(30000.0, 2));
    const QString metric = CUnitsConverter(0).FormatArea(30000.0, 2);
    // If both systems gave the same text, the last check could not tell whether the change of
    // units was noticed.
    ASSERT_NE(metric, CUnitsConverter(1).FormatArea(30000.0, 2));
    preferences.m_globalSettingsUnits.Set(0);
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eFieldArea), metric);
}

// Covers the life of an open field in order: opening fills the implement items, a tick fills the
// coverage items of layer 0, moving to layer 1 takes the distances and times away, and closing
// stops the session updates.
TEST_F(SystemPluginItemsTest, AnOpenFieldGivesTheLayerValuesAndTheImplementFigures)
{
    CSectionLayout seed;
    CSectionLayout liquid;
    liquid.SetMaterialType(1);
    CCoverageLoggingThread thread(nullptr);
    plugin.AddLayer(&seed);
    plugin.AddLayer(&liquid);
    plugin.AttachCoverageLayers(&thread, nullptr);
    // Attaching must pass both layers on to the thread, or there would be no layer 1 to move to
    // below.
    ASSERT_EQ(thread.GetLayerCount(), 2);
    ShowAll();
    // The widths and offsets in the forms' precision, in the driver's units.
    struct SOffsets
    {
        int units;
        double leftRight;
        double frontBack;
        const char* width;
        const char* lr;
        const char* fb;
    };
    // The sign becomes a word and the figure is shown without it: negative is Left or Back, while
    // zero counts as Right and Front. In feet, 1.5 m is 4.92 ft, so 4 feet and 11.1 inches.
    const SOffsets offsets[] = {
        {0, 0.0, 0.0, "12.00 m", "0.00 m Right", "0.00 m Front"},
        {0, -1.5, -2.0, "12.00 m", "1.50 m Left", "2.00 m Back"},
        {0, 1.5, 2.0, "12.00 m", "1.50 m Right", "2.00 m Front"},
        {1, -1.5, -2.0, "39' 4.4\"", "4' 11.1\" Left", "6' 6.7\" Back"},
        {1, 0.0, 0.0, "39' 4.4\"", "0' 0.0\" Right", "0' 0.0\" Front"},
    };
    for (const SOffsets& o : offsets) {
        SCOPED_TRACE(std::to_string(o.units) + ": " + o.lr);
        // The preview units hold for one pass of the loop, so each case is written in its own
        // system.
        const CUnitsTranslation::CPreviewUnits units(o.units);
        implement.setAntennaLeftRightOffset(o.leftRight);
        implement.setAntennaFrontBackOffset(o.frontBack);
        // Called again for each case, since opening the field is what fills the four implement
        // items; no tick is needed.
        plugin.fieldOpened();
        EXPECT_EQ(Item(CSystemPlugin::eImplement), QString("Test Bar"));
        EXPECT_EQ(Item(CSystemPlugin::eImplementWidth).toStdString(), o.width);
        EXPECT_EQ(Item(CSystemPlugin::eImplementLROffset).toStdString(), o.lr);
        EXPECT_EQ(Item(CSystemPlugin::eImplementFBOffset).toStdString(), o.fb);
    }

    FieldArea(2, 20000.0, true);
    plugin.onTimerTick();
    for (int i : {1, 2, 3, 9, 11, 12, 13})
        EXPECT_FALSE(Item(i).isEmpty()) << i;
    EXPECT_NE(Item(CSystemPlugin::eSessionCoverageDist), QString("n/a"));
    // The field is now open and its area known, so the percentage is a number; nothing has been
    // covered, hence 0.
    EXPECT_EQ(Item(CSystemPlugin::eCoveragePercent), QString("0 %"));

    // Layer 1: distances and times are layer 0's only.
    plugin.onLayerDownClick();
    ASSERT_EQ(plugin.GetCurrentLayer(), 1);
    plugin.onTimerTick();
    for (int i : {CSystemPlugin::eSessionCoverageDist, CSystemPlugin::eSessionCoverageTime,
                  CSystemPlugin::eEventCoverageDistance, CSystemPlugin::eEventCoverageTime})
        EXPECT_EQ(Item(i), QString("n/a")) << i;
    // The event area is kept for each layer, so it still has a value on layer 1.
    EXPECT_NE(Item(CSystemPlugin::eEventCoverageArea), QString("n/a"));

    // A closed field: the session items keep their last text.
    plugin.fieldClosing();
    // Back on layer 0 an open field would show a distance again, so the "n/a" left over from layer
    // 1 proves that the tick did not touch the item.
    plugin.onLayerUpClick();
    plugin.onTimerTick();
    EXPECT_EQ(Item(CSystemPlugin::eSessionCoverageDist), QString("n/a"));
    thread.ForgetSource(&seed);
    thread.ForgetSource(&liquid);
}

// The driver switches the display units with the field open and nothing
// new to count: every item that shows a quantity (the areas, the distances,
// the implement's width and offsets) is in the new units as soon as the
// switch is made, without a tick; the times and counts stay as they are.
TEST_F(SystemPluginItemsTest, ASwitchOfUnitsShowsEveryQuantityAgainAtOnce)
{
    CSectionLayout seed;
    CCoverageLoggingThread thread(nullptr);
    plugin.AddLayer(&seed);
    plugin.AttachCoverageLayers(&thread, nullptr);
    ASSERT_EQ(thread.GetLayerCount(), 1);
    DisplaySetup::SSystemCalls calls;
    // This call is the path from the switch to the plugin: SetDisplayUnits reaches
    // displayUnitsChanged through it, with no timer involved.
    calls.displayUnitsChanged = [this] { plugin.displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    implement.setAntennaLeftRightOffset(-1.5);
    implement.setAntennaFrontBackOffset(2.0);
    ShowAll();
    // Metric is set before the field opens, so the first texts are known to be those of system 0.
    DisplaySetup::SetDisplayUnits(0);
    plugin.fieldOpened();
    FieldArea(2, 20000.0, true);
    plugin.onTimerTick();

    // Each quantity's text in each units system (0 metric, 1 feet and
    // inches): the converter's, and the coverage areas' one decimal.
    struct SShown
    {
        int item;
        // Indexed by the number of the units system, the same number that SetDisplayUnits takes.
        QString text[2];
    };
    const CUnitsConverter units[2] = {CUnitsConverter(0), CUnitsConverter(1)};
    // Makes both texts with one function, so the two differ by the converter alone.
    auto both = [&units](int item, const std::function<QString(const CUnitsConverter&)>& text) {
        return SShown{item, {text(units[0]), text(units[1])}};
    };
    // No feature area is set here, so the productive area equals the field area of 20000. The
    // offsets of -1.5 and 2.0 appear as 1.5 Left and 2.0 Front.
    const std::vector<SShown> quantities = {
        both(CSystemPlugin::eFieldArea, [](const CUnitsConverter& u) { return u.FormatArea(20000.0, 2); }),
        both(CSystemPlugin::eProductiveArea, [](const CUnitsConverter& u) { return u.FormatArea(20000.0, 2); }),
        {CSystemPlugin::eSessionCoverageArea, {"0.0 ha", "0.0 a"}},
        {CSystemPlugin::eEventCoverageArea, {"0.0 ha", "0.0 a"}},
        both(CSystemPlugin::eSessionCoverageDist, [](const CUnitsConverter& u) { return u.FormatFieldLength(0.0); }),
        both(CSystemPlugin::eEventCoverageDistance, [](const CUnitsConverter& u) { return u.FormatFieldLength(0.0); }),
        both(CSystemPlugin::eImplementWidth, [](const CUnitsConverter& u) { return u.FormatFieldLength(12.0); }),
        both(CSystemPlugin::eImplementLROffset,
             [](const CUnitsConverter& u) { return u.FormatFieldLength(1.5) + " Left"; }),
        both(CSystemPlugin::eImplementFBOffset,
             [](const CUnitsConverter& u) { return u.FormatFieldLength(2.0) + " Front"; }),
    };
    // Checks the starting point and that the two texts differ; with equal texts a missed refresh
    // would go unseen.
    for (const SShown& q : quantities) {
        ASSERT_EQ(Item(q.item), q.text[0]) << q.item;
        ASSERT_NE(q.text[0], q.text[1]) << q.item;
    }
    // A copy of all the texts from before the first switch, against which the items without units
    // are compared.
    QStringList others;
    for (int i = 0; i < CSystemPlugin::eStatusItemCount; ++i)
        others << Item(i);

    // Timer stopped: only the switch itself can make the texts.
    for (const int system : {1, 0, 1}) {
        SCOPED_TRACE(system);
        DisplaySetup::SetDisplayUnits(system);
        for (const SShown& q : quantities)
            EXPECT_EQ(Item(q.item), q.text[system]) << q.item;
        for (int i : {CSystemPlugin::eSessionCoverageTime, CSystemPlugin::eImplement, CSystemPlugin::eSessionTime,
                      CSystemPlugin::eEventCoverageTime, CSystemPlugin::eAvailableMemory})
            EXPECT_EQ(Item(i), others[i]) << i;
    }
    // A tick with the same figures keeps the texts of the new units.
    plugin.onTimerTick();
    // The tick must not bring the metric texts back from figures it remembered before the switch.
    for (const SShown& q : quantities)
        EXPECT_EQ(Item(q.item), q.text[1]) << q.item;

    // The stored call captures this fixture, so it is replaced by an empty set before the fixture
    // is gone.
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    plugin.fieldClosing();
    thread.ForgetSource(&seed);
}
