// The variety forms: one variety's attributes, the row range form, and the
// variety setup's list, row assignments, summary and save.
#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/System/VarietyForms.h"
#include "plugins/System/VarietySetupDialog.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

// The configuration store's hooks are plain functions: they reach the
// running test's tree and save record through these.
ConfigItem* g_configuration = nullptr;
// Both pointers are null outside a running test, and the saveGroup hook dereferences this one
// unchecked, so the hooks may stay installed only while it is set.
std::set<std::string>* g_saved = nullptr;

// Each test gets its own configuration tree, save record, variety list and twelve-row layout. The
// process-wide hooks and sources point into this object, so TearDown has to detach them before the
// members die.
class VarietyFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ConfigStore::SHooks hooks;
        g_configuration = &configuration;
        g_saved = &saved;
        // Neither lambda captures anything, which lets it serve as a plain function; that is why
        // the tree and the save record are reached through the globals.
        hooks.root = [] { return g_configuration; };
        hooks.saveGroup = [](const char* group) { g_saved->insert(group); };
        ConfigStore::Install(hooks);
        CSystemPlugin::SetVarietySource([this] { return &varieties; });
        SetPlugins({});
        layout.SetSectionWidth(0, 9.0);
        // The expected ranges below, such as 7 to 12 or a cut at row 12, rest on this count.
        layout.SetRowCount(12);
    }
    // The dialog goes first, while the sources, hooks and services it may use are still in place;
    // those are withdrawn after it, and the base class is torn down last.
    void TearDown() override
    {
        CloseModals();
        setup.reset();
        // The product control test installs a source that refers to a local layout, gone once its
        // body ends, so the source is dropped here for every test.
        VarietySetupDialog::SetProductLayoutSource(nullptr);
        CSystemPlugin::SetVarietySource(nullptr);
        // Empty hooks replace the test's own before the globals become null; in the other order a
        // late save would write through a null pointer.
        ConfigStore::Install(ConfigStore::SHooks());
        g_configuration = nullptr;
        g_saved = nullptr;
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // Installs a service record with only isPluginActive filled in. The lambda holds its own copy
    // of the set, so the answer outlives this call; an empty set makes every plugin inactive.
    void SetPlugins(std::set<int> active)
    {
        SGuiServices services;
        services.isPluginActive = [active](int type) { return active.count(type) > 0; };
        GuiServices::Install(services);
    }
    // Varieties are appended, so the first one made in a test has index 0, the next index 1.
    // AssignRows and RemoveVarietyAt take these indices.
    CVariety* Variety(const QString& name)
    {
        auto* variety = new CVariety();
        variety->SetName(name);
        varieties.Add(variety);
        return variety;
    }
    // The member owns the dialog, so a second call destroys the earlier one and any reference to
    // it dangles. With null rows the dialog has to find its layout itself.
    VarietySetupDialog& Open(CSectionLayout* rows)
    {
        setup = std::make_unique<VarietySetupDialog>();
        setup->SetLayerMode(false);
        setup->SetRowLayout(rows);
        return *setup;
    }
    // The rows (1-based) that carry the variety, as "first-last" runs.
    std::string Runs(const CVariety* variety)
    {
        std::string text;
        for (int row = 0; row < layout.GetRowCount(); ++row) {
            const CVariety* carried = layout.GetRowVariety(row);
            // Varieties are matched with IsSame, not by address, so the result does not depend on
            // which object a row hands back.
            const bool on = carried && carried->IsSame(variety);
            const CVariety* before = row > 0 ? layout.GetRowVariety(row - 1) : nullptr;
            const bool wasOn = before && before->IsSame(variety);
            // A run opens where the previous row does not match and closes where the next one does
            // not. Rows 5 to 8 and 11 give "5-8,11-11"; a single row repeats its number, and no
            // rows give an empty string.
            if (on && !wasOn)
                text += (text.empty() ? "" : ",") + std::to_string(row + 1);
            const CVariety* after = row + 1 < layout.GetRowCount() ? layout.GetRowVariety(row + 1) : nullptr;
            if (on && !(after && after->IsSame(variety)))
                text += "-" + std::to_string(row + 1);
        }
        return text;
    }

    LoggedTempRoot root;
    CPreferences preferences;
    ConfigItem configuration{"root"};
    // Names of the groups saved so far. Being a set, it shows that a group was saved, not how
    // often.
    std::set<std::string> saved;
    CVarietyList varieties;
    CSectionLayout layout;
    // Declared after the layout and the list, so it is destroyed before them even if TearDown has
    // not reset it.
    std::unique_ptr<VarietySetupDialog> setup;
};

TEST_F(VarietyFormsTest, TheEditFormKeepsThirtyTwoCharactersAndClampsTheRates)
{
    CVariety* variety = Variety(QStringLiteral("Corn"));
    // Carriers of chemicals 2 and 3 are filled in beforehand to show that pressing OK on the form
    // does not lose them.
    variety->GetAttributes().SetChemicalCarrier(2, QStringLiteral("Water"));
    variety->GetAttributes().SetChemicalCarrier(3, QStringLiteral("Oil"));
    CVarietyEdit form;
    form.SetVariety(variety);
    ASSERT_NE(form.NameField(), nullptr);
    form.NameField()->SetString(QString(40, QLatin1Char('x')));
    struct SRate
    {
        int row;
        double typed;
        double kept;
    };
    // Rows 2 seed rate, 5 fertiliser rate, 8 chemical 1 rate.
    for (const SRate& r : {SRate{2, 2000000.0, 1000000.0}, SRate{2, -1.0, 0.0}, SRate{5, -9000.0, -5000.0},
                           SRate{8, 7000.0, 5000.0}}) {
        // Each value is checked in the field right after typing, so the limit applies at entry and
        // not only on OK.
        ASSERT_NE(form.AttributeField(r.row), nullptr);
        form.AttributeField(r.row)->SetDouble(r.typed, 2);
        EXPECT_DOUBLE_EQ(form.AttributeField(r.row)->GetDouble(), r.kept) << r.row;
    }
    form.OkButton()->click();
    EXPECT_EQ(variety->GetName(), QString(32, QLatin1Char('x')));
    // Row 2 was typed twice, and the later entry, -1.0 held as 0.0, is the one OK stores.
    EXPECT_DOUBLE_EQ(variety->GetAttributes().GetSeedRate(), 0.0);
    EXPECT_DOUBLE_EQ(variety->GetAttributes().GetFertiliserRate(), -5000.0);
    EXPECT_DOUBLE_EQ(variety->GetAttributes().GetChemicalRate(1), 5000.0);
    EXPECT_EQ(variety->GetAttributes().GetChemicalCarrier(2), QStringLiteral("Water"));
    EXPECT_EQ(variety->GetAttributes().GetChemicalCarrier(3), QStringLiteral("Oil"));
}

TEST_F(VarietyFormsTest, AColourChosenStaysAfterCancel)
{
    CVariety* variety = Variety(QStringLiteral("Corn"));
    CVarietyEdit form;
    form.SetVariety(variety);
    form.NameField()->SetString(QStringLiteral("Other"));
    // The colour goes straight into the variety, while the name waits for OK; Cancel therefore
    // drops "Other" but leaves the new colour.
    form.ChooseColour(5);
    form.CancelButton()->click();
    EXPECT_EQ(variety->GetColour(), CVarietyEdit::kColours[5]);
    EXPECT_EQ(variety->GetName(), QStringLiteral("Corn"));
}

TEST_F(VarietyFormsTest, TheRowRangeStaysWithinTheRowsAndInOrder)
{
    CVarietyAssignment form(16);
    // 0 and 17 are the nearest values outside a form of 16 rows. The test asks only that the field
    // ends up within 1 to 16, not at which end.
    for (int typed : {0, 17}) {
        form.StartField()->SetInt(typed);
        EXPECT_GE(form.StartField()->GetInt(), 1);
        EXPECT_LE(form.StartField()->GetInt(), 16);
    }
    form.SetRows(9, 4);
    EXPECT_FALSE(form.OkButton()->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the reversed range 9 to 4 cannot be
    // accepted.
    form.OkButton()->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.SetRows(4, 9);
    EXPECT_TRUE(form.OkButton()->isEnabled());
    form.OkButton()->click();
    EXPECT_EQ(form.GetStartRow(), 4);
    EXPECT_EQ(form.GetEndRow(), 9);
}

TEST_F(VarietyFormsTest, AssignmentsBuildGroupsShrinkThemAndTakeRowsFromOthers)
{
    CVariety* a = Variety(QStringLiteral("A"));
    CVariety* b = Variety(QStringLiteral("B"));
    VarietySetupDialog& form = Open(&layout);
    EXPECT_TRUE(form.Summary()->text().contains(QStringLiteral("No Varieties Assigned.")));
    // A variety without rows is offered the free ones: all twelve here, then 7 to 12 once A holds
    // 1 to 6.
    EXPECT_EQ(form.ProposedRange(a), std::make_pair(1, 12));
    form.AssignRows(0, 1, 6);
    EXPECT_EQ(form.ProposedRange(b), std::make_pair(7, 12));
    form.AssignRows(1, 7, 12);
    form.UpdateAssignmentText();
    const QString summary = form.Summary()->text();
    EXPECT_EQ(summary.count(QStringLiteral("<tr>")), 2);
    EXPECT_TRUE(summary.contains(QStringLiteral("A</td><td></td><td>1 - 6")));
    EXPECT_TRUE(summary.contains(QStringLiteral("B</td><td></td><td>7 - 12")));
    // A variety that already has rows is offered its own range again, not the free rows.
    EXPECT_EQ(form.ProposedRange(a), std::make_pair(1, 6));

    // The range overlaps B's 7 to 12 and starts before it, so the two merge into 5 to 12; A loses
    // rows 5 and 6.
    form.AssignRows(1, 5, 8);
    EXPECT_EQ(Runs(a), "1-4");
    EXPECT_EQ(Runs(b), "5-12");
    // A range wholly inside the variety's own rows shrinks the group to it: 1 to 4 becomes 2 to 3.
    form.AssignRows(0, 2, 3);
    EXPECT_EQ(Runs(a), "2-3");
    // Row 3 is already A's and the range runs past its end, so A grows to 2 to 6 and takes rows 5
    // and 6 from B.
    form.AssignRows(0, 3, 6);
    EXPECT_EQ(Runs(a), "2-6");
    EXPECT_EQ(Runs(b), "7-12");

    form.onClearAllClick();
    EXPECT_TRUE(form.Summary()->text().contains(QStringLiteral("No Varieties Assigned.")));
    EXPECT_EQ(form.ProposedRange(a), std::make_pair(1, 12));
}

TEST_F(VarietyFormsTest, EveryRowTakenProposesTheLastRow)
{
    CVariety* a = Variety(QStringLiteral("A"));
    CVariety* b = Variety(QStringLiteral("B"));
    VarietySetupDialog& form = Open(&layout);
    form.AssignRows(0, 1, 12);
    // With no free row left the proposal falls back to the last row alone, as both start and end.
    EXPECT_EQ(form.ProposedRange(b), std::make_pair(12, 12));
    form.AssignRows(0, 1, 1);
    EXPECT_EQ(Runs(a), "1-1");
}

TEST_F(VarietyFormsTest, RangesBeyondTheEditedLayoutAreCutToItsRows)
{
    CVariety* a = Variety(QStringLiteral("A"));
    VarietySetupDialog& form = Open(&layout);
    // Rows 10 to 40 are asked for; only 10 to 12 exist, and the layout must not grow to fit the
    // rest.
    form.AssignRows(0, 10, 40);
    EXPECT_EQ(Runs(a), "10-12");
    EXPECT_EQ(form.RowCount(), 12);
}

TEST_F(VarietyFormsTest, RemovingAVarietyClearsTheEditedRowsAndAUsedOneIsRefused)
{
    CVariety* a = Variety(QStringLiteral("A"));
    Variety(QStringLiteral("B"));
    VarietySetupDialog& form = Open(&layout);
    form.AssignRows(0, 1, 6);
    ASSERT_TRUE(form.RemoveVarietyAt(0));
    EXPECT_EQ(varieties.GetCount(), 1);
    for (int row = 0; row < layout.GetRowCount(); ++row)
        EXPECT_EQ(layout.GetRowVariety(row), nullptr) << row;
    EXPECT_EQ(form.VarietyList()->count(), 1);
    (void)a;

    CPluginManager manager;
    auto* system = new CSystemPlugin();
    manager.addPlugin(system);
    CSectionLayout product;
    product.SetRowCount(4);
    ASSERT_TRUE(system->AddLayer(&product));
    // B moved up to index 0 when A was removed.
    CVariety* used = varieties.GetVariety(0);
    product.SetRowVariety(0, used);
    // The edited layout carries no variety by now, so the refusal comes from the product layout
    // registered with the system plugin.
    EXPECT_FALSE(form.RemoveVarietyAt(0));
    EXPECT_EQ(varieties.GetCount(), 1);
    product.ClearRowVarieties();
    // The local product layout is destroyed before the manager, so it is unregistered here while
    // both still exist.
    system->RemoveProductLayout(&product);
}

TEST_F(VarietyFormsTest, NamesEnterTheSummaryAsText)
{
    Variety(QStringLiteral("<b>Bold</b> & co"));
    VarietySetupDialog& form = Open(&layout);
    form.AssignRows(0, 1, 2);
    form.UpdateAssignmentText();
    // The summary is rich text; unescaped, the name's tags would format it instead of being shown.
    EXPECT_TRUE(form.Summary()->text().contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; &amp; co")));
}

// Each variety's rows stand apart from its name in the summary, two blanks
// or more after the longest name: "Early hybrid 9614 1 - 12" would read as
// one name.
TEST_F(VarietyFormsTest, TheSummarysRowRangesStandApartFromTheNames)
{
    Variety(QStringLiteral("Early hybrid 9614"));
    Variety(QStringLiteral("Mid 112"));
    VarietySetupDialog& form = Open(&layout);
    form.AssignRows(0, 1, 4);
    form.AssignRows(1, 5, 8);
    form.UpdateAssignmentText();
    QLabel* summary = form.Summary();
    // The summary laid out as its label lays it out.
    QTextDocument document;
    document.setDefaultFont(summary->font());
    document.setHtml(summary->text());
    document.setTextWidth(summary->width());
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr) << summary->text().toStdString();
    ASSERT_EQ(table->rows(), 2);
    const QFontMetrics metrics(summary->font());
    const QAbstractTextDocumentLayout* laidOut = document.documentLayout();
    // Left edge of a cell's first text block, in document coordinates, so cells of different
    // columns can be compared.
    auto left = [&](int row, int column) {
        return laidOut->blockBoundingRect(table->cellAt(row, column).firstCursorPosition().block()).left();
    };
    for (int row = 0; row < 2; ++row) {
        const QString name = table->cellAt(row, 0).firstCursorPosition().block().text();
        // The range is looked up in the last column, whatever spacer columns stand between it and
        // the name.
        const int last = table->columns() - 1;
        SCOPED_TRACE(name.toStdString());
        const double nameEnds = left(row, 0) + metrics.horizontalAdvance(name);
        EXPECT_GE(left(row, last) - nameEnds, 2.0 * metrics.horizontalAdvance(QLatin1Char(' ')))
            << table->cellAt(row, last).firstCursorPosition().block().text().toStdString();
    }
}

TEST_F(VarietyFormsTest, WithProductControlTheProductRowsAreEdited)
{
    CSectionLayout product;
    product.SetRowCount(24);
    VarietySetupDialog::SetProductLayoutSource([&product] { return &product; });
    SetPlugins({VarietySetupDialog::kProductControlPlugin});
    Variety(QStringLiteral("A"));
    VarietySetupDialog& form = Open(nullptr);
    EXPECT_EQ(form.RowLayout(), &product);
    EXPECT_EQ(form.RowCount(), 24);
    form.AssignRows(0, 20, 24);
    // Layout rows count from 0, so index 23 is row 24, the last of the assigned range.
    EXPECT_NE(product.GetRowVariety(23), nullptr);

    SetPlugins({});
    // This replaces the first dialog, so form must not be used from here on.
    VarietySetupDialog& plain = Open(nullptr);
    EXPECT_NE(plain.RowLayout(), &product);
    // The dialog is never shown, so isVisible would be false; isVisibleTo tells whether the button
    // would appear along with it.
    EXPECT_TRUE(plain.AssignButton()->isVisibleTo(&plain));
}

// A button with nothing to act on is disabled: Edit, Assign and Remove
// while no variety is listed, Clear Assignments while no row carries one.
TEST_F(VarietyFormsTest, ButtonsWithNothingToActOnAreDisabled)
{
    VarietySetupDialog& form = Open(&layout);
    ShowFrameless(&form);
    // Gives one digit per button in the order of the names, 1 for enabled. A button that is not
    // found counts as 0, so a renamed one fails wherever 1 is expected.
    const auto enabled = [&form] {
        std::string text;
        for (const char* name : {"pushButton2", "varietyEditButton", "varietyAssignmentButton", "pushButton2_2",
                                 "clearAllButton"}) {
            auto* button = form.findChild<QPushButton*>(name);
            text += button && button->isEnabled() ? '1' : '0';
        }
        return text; // Add, Edit, Assign, Remove, Clear Assignments
    };
    struct SStep
    {
        const char* what;
        std::function<void()> act;
        const char* enabled;
    };
    // The steps build on each other: each starts from the state the previous one left, so their
    // order matters.
    const SStep steps[] = {
        {"an empty list", [] {}, "10000"},
        {"a variety added", [&] { form.AddVarietyNamed(QStringLiteral("A")); }, "11110"},
        {"rows assigned", [&] { form.AssignRows(0, 1, 4); form.UpdateAssignmentText(); }, "11111"},
        {"the assignments cleared", [&] { Click(form.findChild<QPushButton*>("clearAllButton")); }, "11110"},
        {"no variety chosen", [&] { form.VarietyList()->setCurrentRow(-1); }, "10000"},
        {"chosen again", [&] { form.VarietyList()->setCurrentRow(0); }, "11110"},
        {"the last variety removed", [&] { form.RemoveVarietyAt(0); }, "10000"},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(enabled(), step.enabled);
    }
    // A press on a disabled Edit opens nothing over the form.
    Click(form.findChild<QPushButton*>("varietyEditButton"));
    // Gives a dialog opened by the press time to appear; it would then be the active modal widget
    // in place of the form.
    ProcessEvents(20);
    EXPECT_EQ(QApplication::activeModalWidget(), &form);
}

TEST_F(VarietyFormsTest, OkSavesTheListAndTheAssignments)
{
    Variety(QStringLiteral("A"));
    VarietySetupDialog& form = Open(&layout);
    form.AssignRows(0, 1, 3);
    form.OkButton()->click();
    EXPECT_EQ(saved.count("materials"), 1u);
    EXPECT_EQ(saved.count("rowAssignments"), 1u);
    ConfigItem* materials = configuration.getItem("materials", false);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace

// Both small forms carry the blue title bar from the start, with the titles
// the variety setup gives them, above their first row.
TEST_F(VarietyFormsTest, BothFormsHaveTheirTitleBarFromTheStart)
{
    CVarietyEdit edit;
    CVarietyAssignment assignment(16);
    struct SCase
    {
        CBaseDialog* form;
        const char* title;
    };
    // The titles are checked before a variety is set and without showing either form, so they must
    // come from construction alone.
    for (const SCase& c : {SCase{&edit, "Variety Attributes"}, SCase{&assignment, "Set row range for variety"}}) {
        SCOPED_TRACE(c.title);
        QLabel* bar = c.form->GetTitleLabel();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.title);
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 640, CBaseDialog::kTitleHeight));
        EXPECT_TRUE(bar->font().bold());
    }
    edit.SetVariety(Variety(QStringLiteral("Corn")));
    // The first field has to start at or below the bar's lower edge, or the bar would cover it.
    EXPECT_GE(edit.NameField()->geometry().top(), CBaseDialog::kTitleHeight);
    EXPECT_GE(assignment.StartField()->geometry().top(), CBaseDialog::kTitleHeight);
}
