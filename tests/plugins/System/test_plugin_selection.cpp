// The choice of the active plugins: which selections may be closed, which
// plugin may be added next and why not, and the "active" values each move
// writes.
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemForms.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "core/GUI/IdListItems.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace GuiHarness;

namespace {

class CChoicePlugin : public CPlugin
{
public:
    CChoicePlugin(const QString& name, int type, bool serial, bool hidden, const QPixmap& icon = QPixmap())
        : CPlugin(name, type, icon), m_serial(serial), m_hidden(hidden)
    {
    }
    // Nothing runs on a start; the tests look at the choice of plugins and not at their work.
    void start() override {}
    bool usesSerialPort() override { return m_serial; }
    bool hiddenFromSelection() override { return m_hidden; }

private:
    bool m_serial;
    bool m_hidden;
};

// The type is the id by which the lists, the cases and findPlugin name a plugin; the table's order
// is the order in which the rows are expected.
struct SKnownPlugin
{
    int type;
    const char* name;
    bool serial;
    bool hidden;
};

// The display's plugins in their order, as the form sees them.
const SKnownPlugin kKnown[] = {
    {0, "System", false, true},
    {1, "Mapping", false, true},
    {3, "Steerline", true, false},
    {2, "Manual Guidance", true, false},
    {5, "Yawguard", true, false},
    {7, "Swiftarm", false, false},
    {10, "Multi-Application Control", false, false},
    {8, "Gradeon", true, false},
    {9, "Tandem/Dual", true, false},
    {14, "Gradeon Survey/Design", false, false},
    {11, "Remote Output", false, false},
    {6, "Serial Rate Control", true, false},
    {4, "Implement Guidance", true, false},
    {12, "Serial Data Input", true, false},
    {13, "Productivity Monitoring", true, false},
    {16, "Debug", true, false},
};

class PluginSelectionTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        for (const SKnownPlugin& known : kKnown) {
            auto* plugin = new CChoicePlugin(known.name, known.type, known.serial, known.hidden);
            // The plugin is handed a plain pointer to its node. The node sits behind a unique_ptr,
            // so its address stays the same when the vector grows.
            m_nodes.push_back(std::make_unique<ConfigItem>(known.name));
            plugin->setConfiguration(m_nodes.back().get());
            m_manager.addPlugin(plugin);
        }
    }

    // Writes true or false to every plugin, so a call replaces the whole earlier selection and an
    // empty set turns all of them off. The tests call it before they make the form, which splits
    // its lists by these values.
    void Activate(std::set<int> types)
    {
        for (CPlugin* plugin : m_manager.getPlugins())
            plugin->configurationNode()->setBool("active", types.count(plugin->type()) > 0);
    }

    // Reads the node and not the form, so it shows what a move has really written. The type must
    // be known to the manager, as the result of findPlugin is used unchecked.
    bool Active(int type) { return m_manager.findPlugin(type)->configurationNode()->getBool("active", false); }

    // Gives the types in row order, so a comparison checks the order as well as the contents.
    // Every row must be a CIdListBoxPixmap, because the cast is not checked.
    static std::vector<int> Ids(QListWidget* list)
    {
        std::vector<int> ids;
        for (int i = 0; i < list->count(); ++i)
            ids.push_back(static_cast<CIdListBoxPixmap*>(list->item(i))->GetId());
        return ids;
    }

    // Looks a row up by type because row numbers shift with each move. It gives false when the
    // type is not in the list or the row did not become selected, so callers assert on it before
    // they trust the hints.
    static bool Select(QListWidget* list, int type)
    {
        for (int i = 0; i < list->count(); ++i)
            if (static_cast<CIdListBoxPixmap*>(list->item(i))->GetId() == type) {
                list->setCurrentRow(i);
                return list->item(i)->isSelected();
            }
        return false;
    }

    CPluginManager m_manager;
    std::vector<std::unique_ptr<ConfigItem>> m_nodes;
};

TEST_F(PluginSelectionTest, OpensWithTheListsSplitByActiveAndBothMoveButtonsOff)
{
    Activate({3, 7, 16});
    SelectPluginsDialog form(&m_manager);
    EXPECT_EQ(form.objectName(), "SelectPluginsDialog");
    EXPECT_EQ(form.size(), QSize(640, 480));
    ASSERT_NE(form.GetTitleLabel(), nullptr);
    EXPECT_EQ(form.GetTitleLabel()->text(), "Select Active Plugins");
    EXPECT_EQ(Ids(form.GetActiveList()), (std::vector<int>{3, 7, 16}));
    // Sixteen known plugins less the two hidden ones (0 and 1) and the three active ones leave
    // eleven, still in the order of kKnown.
    EXPECT_EQ(Ids(form.GetInactiveList()), (std::vector<int>{2, 5, 10, 8, 9, 14, 11, 6, 4, 12, 13}));
    EXPECT_EQ(form.GetActiveList()->item(0)->text(), "Steerline");
    EXPECT_FALSE(form.GetAddButton()->isEnabled());
    EXPECT_FALSE(form.GetRemoveButton()->isEnabled());
    EXPECT_EQ(form.GetOkButton()->geometry(), QRect(496, 408, 129, 49));
    EXPECT_EQ(form.GetAddButton()->text(), "Add >");
    EXPECT_EQ(form.GetRemoveButton()->text(), "< Remove");
}

TEST_F(PluginSelectionTest, EveryPluginsNameStandsInLineWithOrWithoutAPicture)
{
    // One plugin with a picture among the others without one.
    QPixmap picture(32, 32);
    // A new QPixmap of a given size has undefined contents until it is filled.
    picture.fill(Qt::darkGreen);
    // Type 20 is not in kKnown, so Activate can address this plugin alone.
    auto* pictured = new CChoicePlugin("Pictured", 20, false, false, picture);
    m_nodes.push_back(std::make_unique<ConfigItem>("Pictured"));
    pictured->setConfiguration(m_nodes.back().get());
    m_manager.addPlugin(pictured);
    Activate({3, 20});
    SelectPluginsDialog form(&m_manager);
    GuiHarness::ShowFrameless(&form);
    GuiHarness::ProcessEvents(20);
    for (QListWidget* list : {form.GetActiveList(), form.GetInactiveList()}) {
        // Two rows or more are needed for a comparison: the active list has 3 without a picture
        // and 20 with one.
        ASSERT_GT(list->count(), 1);
        for (int i = 0; i < list->count(); ++i) {
            SCOPED_TRACE(list->item(i)->text().toStdString());
            // The name starts after a picture of the list's size, the same
            // for every row.
            EXPECT_FALSE(list->item(i)->icon().isNull());
            // QIcon does not enlarge a pixmap, so a picture or blank smaller than the list's icon
            // size would give a smaller size here and shift the name.
            EXPECT_EQ(list->item(i)->icon().actualSize(list->iconSize()), list->iconSize());
        }
    }
}

// The plugins that load their pictures when they first run show them in the
// selection before that too: a driver choosing them sees each row with its
// picture, as the other plugins' rows.
TEST_F(PluginSelectionTest, PluginsThatHaveNotRunYetShowTheirOwnPictures)
{
    // The picture files are put in place before the plugins are made, and the test ends here if
    // that fails.
    ASSERT_TRUE(InstallPictures({"manual_guidance_icon.png", "nalve_icon.png", "pd_control_icon.png"}));
    // The manager owns them.
    CPluginManager manager;
    manager.addPlugin(new ManualGuidancePlugin(2));
    manager.addPlugin(new CNalvePlugin());
    manager.addPlugin(new CKeltoPlugin());
    for (CPlugin* plugin : manager.getPlugins()) {
        SCOPED_TRACE(plugin->name(0).toStdString());
        EXPECT_FALSE(plugin->icon(0).isNull()) << "no picture before the plugin has run";
        // The nodes are kept in the fixture, so they outlive the local manager and its plugins. No
        // "active" value is set, and the form then lists all three as inactive.
        m_nodes.push_back(std::make_unique<ConfigItem>(plugin->name(0).toStdString()));
        plugin->setConfiguration(m_nodes.back().get());
    }
    // In the form: each row's picture is the plugin's own, not a blank.
    SelectPluginsDialog form(&manager);
    QListWidget* inactive = form.GetInactiveList();
    ASSERT_EQ(inactive->count(), manager.getPlugins().size());
    for (int i = 0; i < inactive->count(); ++i) {
        SCOPED_TRACE(inactive->item(i)->text().toStdString());
        // An icon can be non-null and still fully transparent, so the image is searched until one
        // pixel with some alpha turns up.
        const QImage shown = inactive->item(i)->icon().pixmap(inactive->iconSize()).toImage();
        bool drawn = false;
        for (int y = 0; y < shown.height() && !drawn; ++y)
            for (int x = 0; x < shown.width() && !drawn; ++x)
                drawn = qAlpha(shown.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << "the row's picture is blank";
    }
}

struct SSelectionCase
{
    std::set<int> active;
    bool ok;
    QString hint;
};

// Type 8, 3 or 2 alone gives a GPS source, but 2 and 3 together are refused, with or without 8.
// Broken rules are listed one per line: {5} lacks both a source and Steerline, while {2, 5, 10, 6}
// has its source and breaks the other two.
TEST_F(PluginSelectionTest, TheWholeSelectionDecidesWhetherOkIsOffered)
{
    const SSelectionCase cases[] = {
        {{}, false, "GPS Source required."},
        {{8}, true, ""},
        {{3}, true, ""},
        {{2}, true, ""},
        {{2, 3}, false, "GPS Source required."},
        {{8, 2, 3}, false, "GPS Source required."},
        {{5}, false, "GPS Source required.\nYawgard requires Steerline."},
        {{3, 7, 6}, false, "Only one VR controller can be activated at a time."},
        {{2, 5, 10, 6}, false, "Yawgard requires Steerline.\nOnly one VR controller can be activated at a time."},
    };
    for (const SSelectionCase& c : cases) {
        Activate(c.active);
        SelectPluginsDialog form(&m_manager);
        SCOPED_TRACE(c.hint.toStdString());
        EXPECT_EQ(form.GetOkButton()->isEnabled(), c.ok);
        EXPECT_EQ(form.GetHints()->text().trimmed(), c.hint);
        // The alignment tells the two states apart as well: the hint is right-aligned when the
        // selection is refused and not when it is accepted.
        EXPECT_EQ(bool(form.GetHints()->alignment() & Qt::AlignRight), !c.ok);
    }
}

// The active set before the choice, the type chosen in the inactive list, whether Add is then
// enabled, and the hint shown.
struct SAddCase
{
    std::set<int> active;
    int selected;
    bool add;
    QString hint;
};

// Conflicts come first and the serial ports last. Two serial plugins may be active together, a
// third is refused: {8} takes 9, {3, 8} does not, yet {3, 12} takes 11 because that one uses no
// port. For {2, 4} and 5 the conflict with 4 is told, not the lack of Steerline.
TEST_F(PluginSelectionTest, ChoosingAnInactivePluginSaysWhyItCannotBeAdded)
{
    const QString vrAndGrade = "VR and GD is not a compatible combination.";
    const QString vrTwice = "Cannot have two VR controllers active at the same time.";
    const QString noPort = "Unable to add the selected plugin.\n(No spare serial ports).";
    const SAddCase cases[] = {
        {{3}, 2, false, "Manual Guidance cannot be selected\nwhen Steerline is configured."},
        {{2}, 3, false, "Steerline cannot be selected\nwhen Manual Guidance is configured."},
        {{2}, 5, false, "Yawguard requires Steerline."},
        {{3, 4}, 5, false, "Yawguard cannot be selected\nwhen Implement Guidance is configured."},
        {{2, 4}, 5, false, "Yawguard cannot be selected\nwhen Implement Guidance is configured."},
        {{3, 5}, 4, false, "Implement Guidance cannot be selected\nwhen Yawguard is configured."},
        {{3}, 5, true, ""},
        {{3, 7}, 6, false, vrTwice},
        {{3, 10}, 7, false, vrTwice},
        {{3, 6}, 10, false, vrTwice},
        {{3}, 7, true, ""},
        {{3}, 9, false, "Tandem/Dual requires Gradeon."},
        {{3, 8}, 9, false, noPort},
        {{8}, 9, true, ""},
        {{8}, 7, false, vrAndGrade},
        {{8}, 10, false, vrAndGrade},
        {{8}, 6, false, vrAndGrade},
        {{3, 7}, 8, false, vrAndGrade},
        {{3, 16}, 12, false, noPort},
        {{3, 12}, 11, true, ""},
        {{3}, 16, true, ""},
        // A conflict is told alone, without the count of the ports.
        {{2, 12}, 3, false, "Steerline cannot be selected\nwhen Manual Guidance is configured."},
    };
    for (const SAddCase& c : cases) {
        Activate(c.active);
        SelectPluginsDialog form(&m_manager);
        SCOPED_TRACE(std::to_string(c.selected) + ": " + c.hint.toStdString());
        // Without a selected row the hint would still be the one for the whole selection, so the
        // case stops here if the row is missing.
        ASSERT_TRUE(Select(form.GetInactiveList(), c.selected));
        EXPECT_EQ(form.GetAddButton()->isEnabled(), c.add);
        EXPECT_FALSE(form.GetRemoveButton()->isEnabled());
        EXPECT_EQ(form.GetHints()->text().trimmed(), c.hint);
    }
}

// Each click on Add writes the node, moves the row and checks the selection again while the form
// stays open; OK then has only to close it.
TEST_F(PluginSelectionTest, MovesWriteActiveAtOnceAndTheChecksFollow)
{
    Activate({});
    SelectPluginsDialog form(&m_manager);
    EXPECT_FALSE(form.GetOkButton()->isEnabled());
    ASSERT_TRUE(Select(form.GetInactiveList(), 8));
    form.GetAddButton()->click();
    EXPECT_TRUE(Active(8));
    EXPECT_TRUE(form.GetOkButton()->isEnabled());
    EXPECT_EQ(form.GetHints()->text().trimmed(), "");

    ASSERT_TRUE(Select(form.GetInactiveList(), 3));
    form.GetAddButton()->click();
    EXPECT_TRUE(Active(3));
    // Steerline was added last but stands first, because the lists follow the manager's order and
    // not the order of the moves.
    EXPECT_EQ(Ids(form.GetActiveList()), (std::vector<int>{3, 8}));
    // The running plugins are left to the restart.
    EXPECT_FALSE(m_manager.findPlugin(8)->isActive());
    form.GetOkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PluginSelectionTest, RemovingSteerlineUnderYawguardRefusesTheSelection)
{
    // A selection the configuration file may hold: three serial plugins.
    Activate({3, 5, 8});
    SelectPluginsDialog form(&m_manager);
    // The check of the whole selection does not count serial ports, so three serial plugins pass
    // here, although adding a third one by hand is refused.
    EXPECT_TRUE(form.GetOkButton()->isEnabled());
    // Steerline goes while Yawguard stays.
    ASSERT_TRUE(Select(form.GetActiveList(), 3));
    EXPECT_TRUE(form.GetRemoveButton()->isEnabled());
    EXPECT_FALSE(form.GetAddButton()->isEnabled());
    form.GetRemoveButton()->click();
    EXPECT_FALSE(Active(3));
    EXPECT_FALSE(form.GetOkButton()->isEnabled());
    // Type 8 still serves as the GPS source, so just the Steerline line appears; in the case {5}
    // alone both lines do.
    EXPECT_EQ(form.GetHints()->text().trimmed(), "Yawgard requires Steerline.");
    EXPECT_EQ(Ids(form.GetActiveList()), (std::vector<int>{5, 8}));

    // A choice taken back: Add stays offered and only refreshes the lists.
    ASSERT_TRUE(Select(form.GetInactiveList(), 11));
    // In Qt, clearSelection leaves the current row where it was, so type 11 is still current but
    // no longer selected when Add is clicked.
    form.GetInactiveList()->clearSelection();
    EXPECT_TRUE(form.GetAddButton()->isEnabled());
    form.GetAddButton()->click();
    EXPECT_EQ(Ids(form.GetActiveList()), (std::vector<int>{5, 8}));
    EXPECT_FALSE(Active(3));
}

} // namespace
