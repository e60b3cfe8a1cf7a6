// The map settings form (orientation and track-logging thresholds, and what
// it announces) and the status item form (places, ids and timeout), and
// the display setup's buttons that open them.

#include "core/Bus/BusMessageTypes.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/MapSetupDialog.h"
#include "plugins/Mapping/MappingForms.h"
#include "plugins/Mapping/MappingScreen.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace GuiHarness;

namespace {

// Each Open builds a new form on the same preferences, so what one case stores is what the next
// case finds. The temporary root captures the log, which lets a test check the logged line along
// with the bus messages and the stored values.
class MappingScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // With units 0 a distance is stored and logged in metres exactly as it was entered.
        preferences.m_globalSettingsUnits.Set(0);
    }
    void TearDown() override
    {
        // The form goes before the base fixture is taken down.
        form.reset();
        GuiTest::TearDown();
    }
    void Open()
    {
        // Replaces the form of the case before, so the fields are filled again from the
        // preferences as they now stand.
        form = std::make_unique<MappingScreen>();
        ShowFrameless(form.get());
    }

    // Members are destroyed in reverse order: the form first, then the preferences, and the root
    // last.
    LoggedTempRoot root{8};
    CPreferences preferences;
    std::unique_ptr<MappingScreen> form;
};

// Presses OK or Cancel after entering the row's values, then checks the messages, the log and the
// preferences against each other. The two thresholds share one message, so changing both still
// sends one.
TEST_F(MappingScreenTest, OkAnnouncesOnlyWhatChangedAndCancelStoresNothing)
{
    struct SCase {
        const char* what;
        bool northUp;     // chosen
        double distance;  // entered
        double time;
        bool cancel;
        int orientationMessages;
        int thresholdMessages;
    };
    // The order of the rows matters, as each starts from what the last one stored. The first
    // expects no message for Vehicle Up, 50 and 5, so these must be the starting values; the
    // second turns North Up on; the third keeps it and changes the time alone, so no orientation
    // message is due.
    const SCase cases[] = {
        {"nothing changed", false, 50.0, 5.0, false, 0, 0},
        {"orientation only", true, 50.0, 5.0, false, 1, 0},
        {"time only", true, 50.0, 30.0, false, 0, 1},
        {"both thresholds off", true, 0.0, 0.0, false, 0, 1},
        {"cancelled", false, 12.0, 7.0, true, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the form opens: these values say what the form must show at first and what
        // Cancel must leave in place.
        const bool northUp = preferences.m_isNorthUp.Get();
        const double distance = preferences.m_trackLoggingDistance.Get();
        const double time = preferences.m_trackLoggingTime.Get();
        Open();
        EXPECT_EQ(form->OrientationList()->currentRow(), northUp ? 0 : 1);
        EXPECT_EQ(form->OrientationList()->currentItem()->text(), northUp ? "North Up" : "Vehicle Up");
        // Started before the fields are touched, so a message sent while editing, and not on OK,
        // would be counted too.
        BusProbe probe({kSettingChangeMessage, kOperationEventMessage});
        // The log keeps growing through the loop. Without this mark a line written by an earlier
        // row would be found again in a later one.
        const std::size_t logBefore = root.logText().size();
        form->OrientationList()->setCurrentRow(c.northUp ? 0 : 1);
        form->DistanceField()->SetDouble(c.distance, 2);
        form->TimeField()->SetDouble(c.time, 2);
        form->findChild<QPushButton*>(c.cancel ? "cancelButton" : "okButton")->click();
        ASSERT_TRUE(probe.Flush());
        EXPECT_EQ(probe.Count(kSettingChangeMessage, 2), c.orientationMessages);
        EXPECT_EQ(probe.Count(kOperationEventMessage, 30), c.thresholdMessages);
        // The total must equal the two counts above, so no other message of these two types may
        // have been sent.
        EXPECT_EQ(static_cast<int>(probe.Messages().size()), c.orientationMessages + c.thresholdMessages);
        const std::string log = root.logText().substr(logBefore);
        // The log line and the threshold message go together: either both are there or neither is.
        EXPECT_EQ(log.find("Track Logging settings") != std::string::npos, c.thresholdMessages == 1) << log;
        if (c.thresholdMessages == 1) {
            // For the time-only row this is "Track Logging settings: 50.00m 30.0s": both values
            // are logged even when one changed.
            EXPECT_NE(log.find(QString::asprintf("Track Logging settings: %.2fm %.1fs", c.distance, c.time)
                                   .toStdString()),
                      std::string::npos)
                << log;
        }
        // The cancelled row entered Vehicle Up, 12 and 7, yet North Up, 0 and 0 from the row
        // before must still be stored.
        if (c.cancel) {
            EXPECT_EQ(preferences.m_isNorthUp.Get(), northUp);
            EXPECT_DOUBLE_EQ(preferences.m_trackLoggingDistance.Get(), distance);
            EXPECT_DOUBLE_EQ(preferences.m_trackLoggingTime.Get(), time);
        } else {
            EXPECT_EQ(preferences.m_isNorthUp.Get(), c.northUp);
            EXPECT_DOUBLE_EQ(preferences.m_trackLoggingDistance.Get(), c.distance);
            EXPECT_DOUBLE_EQ(preferences.m_trackLoggingTime.Get(), c.time);
        }
    }
}

// A plugin reduced to what the status item form reads: a name, a type, a list of items and whether
// it is active.
class TestPlugin : public CPlugin
{
public:
    TestPlugin(const QString& name, int type, const QStringList& items, bool active) : CPlugin(name, type, QPixmap())
    {
        // The order of appending sets each item's index, which forms the low half of its id.
        for (const QString& item : items)
            m_infoItems.Append(new CInfoItem(item));
        // The flag is set here directly, so a test plugin counts as active without being started.
        m_active = active;
    }
    void start() override {}
};

// Holds a plugin manager with three plugins and opens the form on it. An item's id is the plugin
// type shifted left by 16 bits with the item's index in the low bits, so "Volume", index 1 of type
// 2, is 2 * 65536 + 1 = 131073. Preferences and extra plugins must be in place before Open.
class MapSetupTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Plugin types 2, 7 and 9; the inactive one offers nothing.
        manager.addPlugin(new TestPlugin("Zeta", 7, {"Speed", "Heading"}, true));
        // Added after "Zeta" on purpose of the sorting check: the tree must still list "Alpha"
        // first.
        manager.addPlugin(new TestPlugin("Alpha", 2, {"Rate", "Volume", "Pressure"}, true));
        manager.addPlugin(new TestPlugin("Off", 9, {"Hidden"}, false));
    }
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    void Open()
    {
        // The form works on a pointer to the fixture's manager, which therefore has to outlive it.
        form = std::make_unique<MapSetupDialog>(&manager);
        ShowFrameless(form.get());
    }
    // Selects the child row by its parent's and its own text.
    void Choose(const QString& plugin, const QString& item)
    {
        QTreeWidget* tree = form->ItemTree();
        // An earlier choice is dropped first, so a single row is selected when this returns.
        tree->clearSelection();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            // An empty item name means the top row itself, which is how "(blank)" is chosen: it
            // has no children.
            if (item.isEmpty() && top->text(0) == plugin) {
                top->setSelected(true);
                return;
            }
            if (top->text(0) != plugin)
                continue;
            for (int j = 0; j < top->childCount(); ++j)
                if (top->child(j)->text(0) == item) {
                    top->child(j)->setSelected(true);
                    return;
                }
        }
        // Records a failure but lets the caller go on, now with nothing selected.
        ADD_FAILURE() << "no row " << plugin.toStdString() << "/" << item.toStdString();
    }
    // Finds a button by its object name, and gives null if the form has none of that name.
    QPushButton* B(const char* name) const { return form->findChild<QPushButton*>(name); }
    // No two of the controls overlap.
    static void ExpectApart(const QList<QWidget*>& placed)
    {
        // Compares each pair once: four widgets make six comparisons.
        for (int a = 0; a < placed.size(); ++a)
            for (int b = a + 1; b < placed.size(); ++b) {
                // A missing widget ends this helper, not the calling test, before its geometry is
                // read.
                ASSERT_NE(placed[a], nullptr) << a;
                ASSERT_NE(placed[b], nullptr) << b;
                EXPECT_FALSE(placed[a]->geometry().intersects(placed[b]->geometry()))
                    << placed[a]->objectName().toStdString() << " " << placed[b]->objectName().toStdString();
            }
    }

    LoggedTempRoot root;
    CPreferences preferences;
    CPluginManager manager;
    // Declared after the manager, so it is destroyed before the manager it points to.
    std::unique_ptr<MapSetupDialog> form;
};

// Checks the order of the rows, which rows can be selected, and the id each choice gives.
TEST_F(MapSetupTest, TheTreeOffersTheActivePluginsItemsSortedThenBlank)
{
    Open();
    EXPECT_EQ(form->GetTitleLabel()->text(), "Select Status Items");
    QTreeWidget* tree = form->ItemTree();
    // Two active plugins and the blank row; the inactive "Off" must not appear.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Alpha");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Zeta");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "(blank)");
    // Items are sorted by name for display, but keep the index they were appended with. "Pressure"
    // is shown first and still has index 2.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Pressure");
    // A plugin's row is a heading and cannot be chosen, unlike "(blank)" on the same level.
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(form->GetSelectedItemId(), MapSetupDialog::kNoItem);
    struct SCase {
        const char* plugin;
        const char* item;
        int id;
    };
    // "Pressure" gives 2 * 65536 + 2 = 131074 and "Heading" 7 * 65536 + 1 = 458753. Blank has no
    // plugin or index and is the fixed value -2.
    for (const SCase& c : {SCase{"Alpha", "Rate", 2 << 16 | 0}, SCase{"Alpha", "Pressure", 2 << 16 | 2},
                           SCase{"Zeta", "Heading", 7 << 16 | 1}, SCase{"(blank)", "", -2}}) {
        SCOPED_TRACE(c.item);
        Choose(c.plugin, c.item);
        EXPECT_EQ(form->GetSelectedItemId(), c.id);
    }
    EXPECT_FALSE(form->findChild<QComboBox*>("preset")->isVisible());
    EXPECT_EQ(B("setItemButton")->geometry(), QRect(256, 184, 90, 48));
}

// Fills the places with repeated presses, then stores them with OK. Along the way it checks the
// three states a place can be in: an item, blank on purpose, or an id that no active plugin
// answers to.
TEST_F(MapSetupTest, SetItemFillsThePlacesInTurnAndOkStoresThem)
{
    // 45 is not what the box goes on to show: it reads "30 seconds", and OK then stores 30.
    preferences.m_statusItemsTimeout.Set(45);
    // An id of no item: a plugin type nobody has, and an index past the list.
    preferences.m_infoSlot5.Set(5 << 16 | 3);
    // "Alpha" has items 0 to 2, so index 40 names a known plugin but no item.
    preferences.m_infoBarSlot2.Set(2 << 16 | 40);
    Open();
    EXPECT_EQ(form->findChild<QComboBox*>("comboBoxTimeout")->currentText(), "30 seconds");
    // A place whose item no active plugin has reads "Empty", as do the
    // places nothing was put in.
    EXPECT_EQ(form->SlotList()->item(4)->text(), "Empty");
    EXPECT_EQ(form->SlotList()->item(3)->text(), "Empty");
    EXPECT_EQ(form->findChild<QLineEdit*>("infoBar2")->text(), "Empty");
    EXPECT_EQ(form->findChild<QLineEdit*>("infoBar1")->text(), "Empty");
    EXPECT_EQ(form->SlotList()->currentRow(), 0);

    const char* const items[] = {"Rate", "Volume", "Pressure", "Speed", "Heading"};
    const char* const plugins[] = {"Alpha", "Alpha", "Alpha", "Zeta", "Zeta"};
    const int ids[] = {2 << 16 | 0, 2 << 16 | 1, 2 << 16 | 2, 7 << 16 | 0, 7 << 16 | 1};
    // No row is set in this loop: each press must move on to the next place by itself, or the
    // second item would land on the first.
    for (int i = 0; i < 4; ++i) {
        Choose(plugins[i], items[i]);
        B("setItemButton")->click();
        EXPECT_EQ(form->SlotItem(i), ids[i]);
        EXPECT_EQ(form->SlotList()->item(i)->text(), items[i]);
    }
    // The fifth place is skipped by hand: it keeps its unknown id.
    form->SlotList()->setCurrentRow(0);
    Choose("(blank)", "");
    B("setItemButton")->click();
    // Blank is a choice with its own id and reads "(blank)", which sets it apart from a place that
    // reads "Empty".
    EXPECT_EQ(form->SlotItem(0), -2);
    EXPECT_EQ(form->SlotList()->item(0)->text(), "(blank)");
    EXPECT_EQ(form->SlotList()->currentRow(), 1);
    // Five presses from place 1 wrap round to it.
    form->SlotList()->setCurrentRow(4);
    Choose("Zeta", "Heading");
    B("setItemButton")->click();
    // From the last place, row 4, the press goes round to row 0.
    EXPECT_EQ(form->SlotList()->currentRow(), 0);
    form->SlotList()->setCurrentRow(4);
    form->ItemTree()->clearSelection();
    B("setItemButton")->click();
    // With nothing selected the press must keep the item the place already holds.
    EXPECT_EQ(form->SlotItem(4), ids[4]);
    // Information bar: nothing selected changes nothing.
    B("setInfoBarButton1")->click();
    // -1 is what an unfilled place reports, different from the -2 of a blank one.
    EXPECT_EQ(form->InfoBar1Item(), -1);
    Choose("Zeta", "Speed");
    B("setInfoBarButton1")->click();
    EXPECT_EQ(form->findChild<QLineEdit*>("infoBar1")->text(), "Speed");

    // Makes "Volume" visible before OK, so that finding it hidden afterwards shows that OK did the
    // hiding.
    manager.findPlugin(2)->infoItems().GetItem(1)->SetVisible(true);
    B("okButton")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(preferences.m_infoSlot1.Get(), -2);
    EXPECT_EQ(preferences.m_infoSlot2.Get(), ids[1]);
    EXPECT_EQ(preferences.m_infoSlot3.Get(), ids[2]);
    EXPECT_EQ(preferences.m_infoSlot4.Get(), ids[3]);
    EXPECT_EQ(preferences.m_infoSlot5.Get(), ids[4]);
    EXPECT_EQ(preferences.m_infoBarSlot1.Get(), 7 << 16 | 0);
    // This place was not touched. Though it read "Empty", OK must keep its id, 131112, and not
    // write the emptiness back.
    EXPECT_EQ(preferences.m_infoBarSlot2.Get(), 2 << 16 | 40);
    EXPECT_EQ(preferences.m_statusItemsTimeout.Get(), 30);
    // Every active plugin's items are hidden until the System plugin places them.
    EXPECT_FALSE(manager.findPlugin(2)->infoItems().IsItemVisible(1));
}

// A place and the timeout are both changed first, so there is something for Cancel to throw away.
TEST_F(MapSetupTest, CancelStoresNothing)
{
    Open();
    Choose("Alpha", "Rate");
    B("setItemButton")->click();
    form->findChild<QComboBox*>("comboBoxTimeout")->setCurrentIndex(0);
    B("cancelButton")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // 1 is what the preference held before the form opened.
    EXPECT_EQ(preferences.m_infoSlot1.Get(), 1);
    EXPECT_EQ(preferences.m_statusItemsTimeout.Get(), 30);
}

TEST_F(MapSetupTest, TheDisplaySetupButtonsOpenBothForms)
{
    ModalWatchdog watchdog;
    // The forms get the manager through a function that refers to this fixture, so it is taken out
    // again at the end of the test.
    MappingForms::Install([this] { return &manager; });
    DisplaySetup setup;
    struct SCase {
        const char* button;
        const char* form;
    };
    for (const SCase& c : {SCase{"statusItemsButton", "MapSetupDialog"}, SCase{"mappingScreenButton", "MappingScreen"}}) {
        // Fresh for each button: if no form opens it stays empty and the comparison below fails.
        QString seen;
        // Set up before the click, which does not return until the modal form has been closed from
        // in here.
        WhenModal(
            [&](QWidget* modal) {
                seen = modal->objectName();
                qobject_cast<QDialog*>(modal)->reject();
            },
            c.form);
        auto* button = setup.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        EXPECT_EQ(seen, c.form);
    }
    MappingForms::Uninstall();
}

} // namespace

// The longest item names the plugins offer stand whole in the five places
// and in the item tree, and no two of the form's widgets overlap.
TEST_F(MapSetupTest, TheLongestItemNamesStandWholeInThePlacesAndTheTree)
{
    const QStringList names = {"Session Coverage Area", "Event Coverage Distance", "P Vertical Error Estimate",
                               "Implement L/R Offset", "S Vertical Error Estimate"};
    // Type 4 is used by no other plugin here, and the plugin is added before Open so that the tree
    // has its row.
    manager.addPlugin(new TestPlugin("Long", 4, names, true));
    Open();
    QListWidget* places = form->SlotList();
    for (int i = 0; i < names.size(); ++i) {
        Choose("Long", names[i]);
        // Names the place outright, so each name goes to its own row whatever the last press did.
        places->setCurrentRow(i);
        B("setItemButton")->click();
    }
    const QStyle* style = places->style();
    // Item views draw text inside a margin of the focus frame metric plus one pixel on either
    // side: a metric of 2 gives 2 * (2 + 1) = 6.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, places) + 1);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        QListWidgetItem* entry = places->item(i);
        ASSERT_EQ(entry->text(), names[i]);
        // The smaller of the two widths counts, because a row can be wider than the part of the
        // list that can be seen.
        EXPECT_LE(places->fontMetrics().horizontalAdvance(names[i]) + margin,
                  std::min(places->visualItemRect(entry).width(), places->viewport()->width()));
    }
    QTreeWidget* tree = form->ItemTree();
    for (QTreeWidgetItem* row : tree->findItems("Long", Qt::MatchExactly)) {
        for (int j = 0; j < row->childCount(); ++j) {
            const QRect cell = tree->visualItemRect(row->child(j));
            // A child row is indented, so the text is measured from the cell's left edge and not
            // from the edge of the tree.
            EXPECT_LE(cell.left() + tree->fontMetrics().horizontalAdvance(row->child(j)->text(0)) + margin,
                      tree->viewport()->width())
                << row->child(j)->text(0).toStdString();
        }
    }
    const QList<QWidget*> placed = {places, form->findChild<QWidget*>("pixmapLabel3"), B("setItemButton"), tree};
    ExpectApart(placed);
}

// The information bar's two places show the chosen item's name whole, as
// the status places do, and stand clear of the other controls and of the
// screen's edge, each with its button under it.
TEST_F(MapSetupTest, TheLongestItemNamesStandWholeInTheInformationBarPlaces)
{
    const QStringList names = {"Coverage Percent", "Event Coverage Distance", "P Vertical Error Estimate",
                               "Implement L/R Offset"};
    manager.addPlugin(new TestPlugin("Long", 4, names, true));
    Open();
    struct SPlace
    {
        const char* place;
        const char* button;
    };
    for (const SPlace& p : {SPlace{"infoBar1", "setInfoBarButton1"}, SPlace{"infoBar2", "setInfoBarButton2"}}) {
        SCOPED_TRACE(p.place);
        auto* edit = form->findChild<QLineEdit*>(p.place);
        QPushButton* button = B(p.button);
        // Both are used straight away below, so a missing one stops the test here.
        ASSERT_TRUE(edit && button);
        // A line edit draws its text inside its frame, two pixels in.
        const int room =
            edit->contentsRect().width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) - 4;
        // An information bar button has one fixed place, so each name replaces the one before it
        // in the same field.
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            Choose("Long", name);
            button->click();
            // Makes sure the name measured next is the one on display.
            ASSERT_EQ(edit->text(), name);
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(name), room);
        }
        EXPECT_TRUE(QRect(0, 0, 640, 480).contains(edit->geometry()));
        EXPECT_GE(button->geometry().left(), edit->geometry().left());
        EXPECT_LE(button->geometry().right(), edit->geometry().right());
        // A rectangle's bottom is its last row of pixels, so a field at 10 with a height of 30
        // ends at 39 and the button may start at 40.
        EXPECT_GT(button->geometry().top(), edit->geometry().bottom());
    }
    // Seven controls make 21 pairs to compare.
    const QList<QWidget*> placed = {form->findChild<QWidget*>("infoBar1"), form->findChild<QWidget*>("infoBar2"),
                                    B("setInfoBarButton1"), B("setInfoBarButton2"),
                                    form->findChild<QWidget*>("comboBoxTimeout"),
                                    form->findChild<QWidget*>("textLabelTimeout"), form->findChild<QWidget*>("infoItemsLabel")};
    ExpectApart(placed);
}
