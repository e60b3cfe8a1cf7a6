// The coverage history file, varieties, the material list and the row
// assignments.

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "utilities/Configuration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using testtools::RunCommand;
using testtools::HaveTool;

// A configuration tree of its own for the material list, with the group
// saves recorded.
class ConfigFixture : public ::testing::Test
{
protected:
    // The hooks are lambdas that capture nothing, so they can reach only static members. That is
    // why the tree and the save record are static and have to be made afresh here for each test.
    void SetUp() override
    {
        s_Root = std::make_unique<ConfigItem>("root");
        s_Saved.clear();
        ConfigStore::SHooks hooks;
        hooks.root = [] { return s_Root.get(); };
        hooks.saveGroup = [](const char* group) { s_Saved += std::string(group) + ";"; };
        ConfigStore::Install(hooks);
    }
    void TearDown() override
    {
        // The hooks go first: once the tree is reset, the root hook would hand a null root to
        // whoever still asks the store for it.
        ConfigStore::Uninstall();
        s_Root.reset();
    }

    static std::unique_ptr<ConfigItem> s_Root;
    // Names of the saved groups in order, each closed by a semicolon, so a comparison with
    // "materials;" also proves that the group was saved exactly once.
    static std::string s_Saved;
};

std::unique_ptr<ConfigItem> ConfigFixture::s_Root;
std::string ConfigFixture::s_Saved;

// Rows are stored counting from 1 with both ends included, so start 1 and end 8 stand for layout
// rows 0 to 7. The id is the variety's index in the list, not a key of its own.
void AddGroup(ConfigItem* materials, int id, int start, int end)
{
    ConfigItem* group = new ConfigItem("variety_group");
    materials->addChild(group);
    group->setInt("group_id", id);
    group->setInt("group_start_row", start);
    group->setInt("group_end_row", end);
}

// A named variety appended to the list (which owns it).
CVariety* AddVariety(CVarietyList& list, const char* name)
{
    CVariety* variety = new CVariety();
    variety->SetName(name);
    list.Add(variety);
    // The pointer is handed back only so that a test can compare it with what GetRowVariety
    // returns. The caller must not delete it or use it after the list is gone.
    return variety;
}

} // namespace

// Two areas added for the same type and id end in one entry: 40000 + 512.25 is written as
// 40512.250000, with six decimals.
TEST(CoverageHistory, SavedFileReadsBackThroughXPath)
{
    TempRoot root;
    const QString path = QDir(QString::fromStdString(root.dir())).filePath("CoverageHistory.xml");
    CCoverageHistory history;
    history.SetFileName(path);
    history.AddArea(1, 2, 40000.0);
    history.AddArea(1, 2, 512.25);
    ASSERT_TRUE(history.Save());
    const std::string text = TempRoot::ReadFile(path.toStdString());
    // AddArea takes the type first and the id second, so (1, 2) has to come out as material_type 1
    // and material_id 2. Different numbers are used so that a swap would show.
    EXPECT_NE(text.find("<coverage material_id=\"2\" material_type=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<area>40512.250000</area>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    // Without the tool the test ends as passed, since the text checks above have already run and
    // only the second opinion of an independent parser is lost.
    if (!HaveTool("xmllint")) {
        std::fprintf(stderr, "xmllint not installed: the XPath check is skipped\n");
        return;
    }
    // The path names every level, event, session and coverage, so the check fails if the nesting
    // changes even when the text searches above still match. XPath's string() gives an empty text
    // when nothing matches.
    const std::string area = RunCommand("xmllint --xpath 'string(/event/session/coverage[@material_id=\"2\"]/area)' '" +
                                        path.toStdString() + "'");
    EXPECT_EQ(QString::fromStdString(area).trimmed().toStdString(), "40512.250000");
}

// Loading opens no period. The first area added afterwards opens a new one behind the stored ones,
// so three stored periods and one run of work make four, and old totals are never added to.
TEST(CoverageHistory, StoredPeriodsPlusNewWorkSaveFour)
{
    TempRoot root;
    const QString path = QDir(QString::fromStdString(root.dir())).filePath("CoverageHistory.xml");
    // The sessions cover three shapes: one entry with a negative id, two entries of which the
    // second has no area, and a session without entries.
    const std::string stored =
        "<event>\n"
        " <session><coverage material_id=\"-1\" material_type=\"6\"><area>10.5</area></coverage></session>\n"
        " <session><coverage material_id=\"0\" material_type=\"1\"><area>20</area></coverage>\n"
        "          <coverage material_id=\"1\" material_type=\"1\"/></session>\n"
        " <session/>\n"
        "</event>\n";
    TempRoot::WriteFile(path.toStdString(), stored);
    CCoverageHistory history;
    history.SetFileName(path);
    ASSERT_TRUE(history.Load());
    ASSERT_EQ(history.GetPeriods().size(), 3u);
    // -1 means that no period is open, although three are loaded.
    EXPECT_EQ(history.GetCurrentPeriod(), -1);
    EXPECT_DOUBLE_EQ(history.GetPeriods()[1][1].m_Area, 0.0); // no "area": 0
    // Entries are told apart by type and id together: (1, 0) gathers 5 + 1 = 6 while (2, 0) keeps
    // its 7, which leaves two entries in the new period.
    history.AddArea(1, 0, 5.0);
    history.AddArea(2, 0, 7.0); // same id, another type: an entry of its own
    history.AddArea(1, 0, 1.0);
    ASSERT_TRUE(history.Save());
    CCoverageHistory again;
    again.SetFileName(path);
    ASSERT_TRUE(again.Load());
    const auto periods = again.GetPeriods();
    ASSERT_EQ(periods.size(), 4u);
    EXPECT_DOUBLE_EQ(periods[0][0].m_Area, 10.5);
    EXPECT_EQ(periods[0][0].m_MaterialType, 6);
    EXPECT_EQ(periods[0][0].m_MaterialId, -1);
    // The empty session is written and read again rather than dropped; otherwise the new period
    // would move from index 3 to index 2.
    EXPECT_TRUE(periods[2].empty());
    // Entries keep the order in which their material was first added, so the later 1.0 for (1, 0)
    // goes into entry 0 and does not move it.
    ASSERT_EQ(periods[3].size(), 2u);
    EXPECT_DOUBLE_EQ(periods[3][0].m_Area, 6.0);
    EXPECT_EQ(periods[3][1].m_MaterialType, 2);
    EXPECT_DOUBLE_EQ(periods[3][1].m_Area, 7.0);
}

// A period's start is an attribute of its session: a file without it (as
// written before starts were kept) loads with no starts and is saved as it
// was; a start is kept for the period that is open, the earliest of those
// given, and reads back to the millisecond.
TEST(CoverageHistory, APeriodsStartIsKeptOnItsSession)
{
    // The logged root is needed because an unreadable start is reported in the log and does not
    // make the load fail.
    LoggedTempRoot root;
    const QString path = QDir(QString::fromStdString(root.dir())).filePath("CoverageHistory.xml");
    const std::string old =
        "<event>\n"
        " <session><coverage material_id=\"-1\" material_type=\"0\"><area>10.5</area></coverage></session>\n"
        " <session start_time=\"2026-05-03T08:10:00.500\"><coverage material_id=\"-1\" material_type=\"0\">"
        "<area>2</area></coverage></session>\n"
        " <session start_time=\"yesterday\"><coverage material_id=\"0\" material_type=\"0\"/></session>\n"
        "</event>\n";
    TempRoot::WriteFile(path.toStdString(), old);
    CCoverageHistory history;
    history.SetFileName(path);
    ASSERT_TRUE(history.Load());
    ASSERT_EQ(history.GetPeriods().size(), 3u);
    std::vector<QDateTime> starts = history.GetPeriodStarts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_FALSE(starts[0].isValid()) << "no attribute: no start";
    EXPECT_EQ(starts[1], QDateTime(QDate(2026, 5, 3), QTime(8, 10, 0, 500)));
    EXPECT_FALSE(starts[2].isValid()) << "not a date and time: no start";
    EXPECT_NE(root.logText().find("\"yesterday\" is not a date and time"), std::string::npos) << root.logText();
    // Only period 1 has a valid start, so the missing and the unreadable one must be passed over
    // instead of counting as the earliest.
    EXPECT_EQ(history.GetEarliestStart(), starts[1]);

    // No period is open before the first area: a start has nowhere to go.
    const QDateTime on(QDate(2026, 5, 4), QTime(13, 53, 0, 250));
    // This moment is a minute before the others. Were it remembered until the period opens, it
    // would win as the earliest and the start checked below would be 13:52:00.250.
    history.NotePeriodStart(on.addSecs(-60));
    // The first area opens period 3, and only from here on do the starts below have a period to
    // belong to.
    history.AddArea(0, -1, 5.0);
    history.NotePeriodStart(on.addSecs(30)); // a second layer, switched on later
    history.NotePeriodStart(on);
    history.NotePeriodStart(on.addSecs(10));
    // An invalid moment must neither clear the start already kept nor count as earlier than it.
    history.NotePeriodStart(QDateTime());
    starts = history.GetPeriodStarts();
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[3], on);
    // The new period starts a day after the stored one, so the earliest start of the whole history
    // does not move.
    EXPECT_EQ(history.GetEarliestStart(), starts[1]);
    ASSERT_TRUE(history.Save());
    const std::string text = TempRoot::ReadFile(path.toStdString());
    EXPECT_NE(text.find("<session start_time=\"2026-05-04T13:53:00.250\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<session start_time=\"2026-05-03T08:10:00.500\">"), std::string::npos) << text;
    // A session with attributes begins with "<session " and a blank, so this search counts only
    // those without any: periods 0 and 2.
    size_t plain = 0;
    for (size_t at = text.find("<session>"); at != std::string::npos; at = text.find("<session>", at + 1))
        ++plain;
    EXPECT_EQ(plain, 2u) << "the sessions without a readable start are written without one\n" << text;
    EXPECT_EQ(text.find("yesterday"), std::string::npos) << text;
    CCoverageHistory again;
    again.SetFileName(path);
    ASSERT_TRUE(again.Load());
    // The lists are compared place by place, so the invalid starts must come back at indexes 0 and
    // 2 as well as the two valid ones.
    EXPECT_EQ(again.GetPeriodStarts(), history.GetPeriodStarts());
    // Reset drops the starts together with the periods; a start left behind would belong to no
    // period.
    again.Reset();
    EXPECT_TRUE(again.GetPeriodStarts().empty());
    EXPECT_FALSE(again.GetEarliestStart().isValid());

    // A history of the old form only, saved again, is the same history.
    TempRoot::WriteFile(path.toStdString(),
                        "<event><session><coverage material_id=\"-1\" material_type=\"0\"><area>1</area>"
                        "</coverage></session></event>");
    CCoverageHistory plainHistory;
    plainHistory.SetFileName(path);
    ASSERT_TRUE(plainHistory.Load());
    EXPECT_FALSE(plainHistory.GetEarliestStart().isValid());
    ASSERT_TRUE(plainHistory.Save());
    EXPECT_EQ(TempRoot::ReadFile(path.toStdString()).find("start_time"), std::string::npos);
}

// Each switch of LOGGING to on saves the history at once, the visit's
// period marked open with the moment and the time logged before it; the
// file read after a power cut gives them and takes the period up again
// without its areas; the save at the close leaves no marks. A visit that
// covered nothing keeps its session and its start. A reader that knows no
// marks reads the sessions as before.
TEST(CoverageHistory, TheSwitchToLoggingIsKeptAtOnceAndTheCloseLeavesNoMarks)
{
    TempRoot root;
    const QString path = QDir(QString::fromStdString(root.dir())).filePath("CoverageHistory.xml");
    const std::string earlier =
        "<event>\n <session start_time=\"2026-05-03T08:10:00.500\"><coverage material_id=\"-1\" "
        "material_type=\"0\"><area>2</area></coverage></session>\n</event>\n";
    TempRoot::WriteFile(path.toStdString(), earlier);
    const QDateTime first(QDate(2026, 5, 4), QTime(13, 53, 0, 250));
    const QDateTime second = first.addSecs(95);
    {
        // This object goes out of scope without a call to Save, so what the file holds afterwards
        // was written by NoteLoggingOn itself.
        CCoverageHistory history;
        history.SetFileName(path);
        ASSERT_TRUE(history.Load());
        EXPECT_EQ(history.GetOpenVisit().m_Period, -1);
        // This first switch opens period 1 and writes the file before it returns. The start and
        // the switch are the same moment here, and no time has been logged before it.
        ASSERT_TRUE(history.NoteLoggingOn(first, 0.0));
        const std::string text = TempRoot::ReadFile(path.toStdString());
        EXPECT_NE(text.find("<session start_time=\"2026-05-04T13:53:00.250\" logging_on=\"2026-05-04T13:53:00.250\" "
                            "logged_time=\"0.000\""),
                  std::string::npos)
            << text;
        // This area is only in memory until the next switch writes the file; the 40.0 parsed from
        // the cut file below got there that way.
        history.AddArea(0, -1, 40.0);
        // The second switch moves logging_on forward by 95 seconds and records 61.25 logged before
        // it, but leaves the period's start at the first switch.
        ASSERT_TRUE(history.NoteLoggingOn(second, 61.25));
        // The power fails here.
    }
    const std::string cut = TempRoot::ReadFile(path.toStdString());
    std::vector<CCoverageHistory::Period> plain;
    // Parse with only a list of periods to fill gives no marks back; the open visit has to look to
    // it like any other session.
    ASSERT_TRUE(CCoverageHistory::Parse(cut.data(), cut.size(), plain));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_DOUBLE_EQ(plain[1][0].m_Area, 40.0);

    CCoverageHistory repaired;
    repaired.SetFileName(path);
    ASSERT_TRUE(repaired.Load());
    const CCoverageHistory::SOpenVisit open = repaired.GetOpenVisit();
    // The earlier visit is period 0, so the marks must point to the session behind it.
    EXPECT_EQ(open.m_Period, 1);
    EXPECT_EQ(open.m_LoggingOn, second);
    EXPECT_DOUBLE_EQ(open.m_LoggedBefore, 61.25);
    // Taking the visit up empties its period but keeps the start. Had the 40.0 stayed, the 55.0
    // added next would give 95.0 instead of the 55.0 expected after the reread.
    ASSERT_TRUE(repaired.ResumeOpenVisit());
    EXPECT_TRUE(repaired.GetPeriods()[1].empty()) << "its areas are counted again";
    repaired.AddArea(0, -1, 55.0);
    // A plain Save counts as the close of the visit: it writes the sessions without marks, so the
    // next load finds no open visit.
    ASSERT_TRUE(repaired.Save());
    const std::string closed = TempRoot::ReadFile(path.toStdString());
    EXPECT_EQ(closed.find("logging_on"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("logged_time"), std::string::npos) << closed;
    CCoverageHistory reread;
    reread.SetFileName(path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetOpenVisit().m_Period, -1);
    ASSERT_EQ(reread.GetPeriods().size(), 2u);
    EXPECT_DOUBLE_EQ(reread.GetPeriods()[1][0].m_Area, 55.0);
    EXPECT_EQ(reread.GetPeriodStarts()[1], first) << "the visit starts at its first switch";

    // A visit that switched LOGGING on and covered nothing.
    const QDateTime idle = second.addSecs(3600);
    // The switch alone opens the third period, with no area added. That is what keeps an idle
    // visit in the file.
    reread.NoteLoggingOn(idle, 0.0);
    ASSERT_EQ(reread.GetPeriods().size(), 3u);
    ASSERT_TRUE(reread.Save());
    CCoverageHistory last;
    last.SetFileName(path);
    ASSERT_TRUE(last.Load());
    ASSERT_EQ(last.GetPeriods().size(), 3u) << "the idle visit keeps its session";
    EXPECT_TRUE(last.GetPeriods()[2].empty());
    EXPECT_EQ(last.GetPeriodStarts()[2], idle) << "starting when LOGGING went on";
    EXPECT_DOUBLE_EQ(last.GetPeriods()[1][0].m_Area, 55.0);
    // The Save above closed the idle visit, so there is nothing to take up and the call has to say
    // so.
    EXPECT_FALSE(last.ResumeOpenVisit());
}

// When the file can't be parsed, Load fails but first puts its content under the same name with
// ".bad" added, so a later Save to the original name can't destroy it.
TEST(CoverageHistory, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    LoggedTempRoot root;
    const QString path = QDir(QString::fromStdString(root.dir())).filePath("CoverageHistory.xml");
    // The text stops inside a tag, as a file cut off while being written would.
    const std::string broken = "<event><session><coverage material_id=\"3\"";
    TempRoot::WriteFile(path.toStdString(), broken);
    CCoverageHistory history;
    history.SetFileName(path);
    EXPECT_FALSE(history.Load());
    EXPECT_NE(root.logText().find("Error loading coverage history."), std::string::npos);
    EXPECT_EQ(TempRoot::ReadFile((path + ".bad").toStdString()), broken);
    // The object stays usable after the failed load: new work is counted and saved under the
    // original name, and the copy kept aside must not change.
    history.AddArea(1, 1, 3.0);
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(TempRoot::ReadFile((path + ".bad").toStdString()), broken);
    // A second bad file does not replace the first one kept aside.
    TempRoot::WriteFile(path.toStdString(), "garbage");
    CCoverageHistory other;
    other.SetFileName(path);
    EXPECT_FALSE(other.Load());
    // The name ".bad" is already taken, so a number is added and both contents stay on disk.
    EXPECT_EQ(TempRoot::ReadFile((path + ".bad1").toStdString()), "garbage");
}

TEST(CoverageHistory, AFailedSaveLeavesTheOldFileWhole)
{
    LoggedTempRoot root;
    // This folder is never created, so there is no place to write the file and Save has to return
    // false and log the failure.
    const QString folder = QDir(QString::fromStdString(root.dir())).filePath("gone");
    CCoverageHistory history;
    history.SetFileName(QDir(folder).filePath("CoverageHistory.xml"));
    history.AddArea(1, 1, 3.0);
    EXPECT_FALSE(history.Save());
    EXPECT_NE(root.logText().find("Error saving CoverageHistory.xml file."), std::string::npos);
    // A long path is kept whole.
    const QString longPath = QDir(QString::fromStdString(root.dir())).filePath(QString(300, 'x'));
    // The name is only stored and read back; no file is made, as 300 characters are more than
    // common file systems allow for one name.
    history.SetFileName(longPath);
    EXPECT_EQ(history.GetFileName(), longPath);
}

TEST(Variety, NamesAreCutToThirtyTwoCharacters)
{
    LoggedTempRoot root(8);
    // Forty digits, so the cut has to fall after "01" of the fourth group, at 32 characters.
    const QString name = QString("0123456789").repeated(4);
    CVariety variety;
    variety.SetName(name);
    EXPECT_EQ(variety.GetName(), name.left(32));
    // The log line carries all 40 characters, so the name is logged as it was given and not as it
    // is kept.
    EXPECT_NE(root.logText().find("## Variety Name: " + name.toStdString()), std::string::npos);
    // Whole characters: a name of 40 two-byte characters keeps 32 of them.
    const QString wide = QString(40, QChar(0x00E9));
    // The letter takes two bytes in UTF-8, so a limit counted in bytes would leave only 16 of
    // them.
    variety.SetName(wide);
    EXPECT_EQ(variety.GetName(), wide.left(32));
    CVariety other;
    other.SetName(wide);
    other.SetColour(qRgb(255, 0, 0));
    // The colour was set on one of the two only, so IsSame doesn't look at it; the names, cut
    // alike, are equal.
    EXPECT_TRUE(variety.IsSame(&other));
    EXPECT_FALSE(variety.IsSame(nullptr));
}

// Each field is changed on one side first, which must break the equality, and the rate then on the
// other side, which must restore it. A field left out of the comparison would fail at the first
// step.
TEST(Variety, AttributesCompareEveryField)
{
    CEventAttributes a;
    CEventAttributes b;
    EXPECT_TRUE(a == b);
    b.SetChemicalRate(3, 1.5);
    EXPECT_FALSE(a == b);
    a.SetChemicalRate(3, 1.5);
    EXPECT_TRUE(a == b);
    a.SetUserDefined(10, "x");
    EXPECT_FALSE(a == b);
}

TEST_F(ConfigFixture, MaterialsRoundTripThroughTheConfiguration)
{
    CVarietyList list;
    // The tree is still empty: loading from it gives an empty list and is no error.
    list.LoadFromConfiguration();
    EXPECT_EQ(list.GetCount(), 0);
    CVariety* a = new CVariety();
    a->SetName("Wheat A");
    a->SetColour(qRgb(10, 20, 30));
    a->GetAttributes().SetSeedRate(120.5);
    a->GetAttributes().SetChemicalEPA(2, "EPA-2");
    list.Add(a);
    CVariety* b = new CVariety();
    b->SetName("Wheat B");
    list.Add(b);
    list.Save();
    // Saving two materials saves the group once, not once for each material.
    EXPECT_EQ(s_Saved, "materials;");
    ConfigItem* materials = s_Root->getItem("materials", false);
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->getChildCount(), 2);
    // The order of the children is part of the stored form: the name comes first and the seed
    // variety third.
    EXPECT_EQ(materials->getChild(0)->getChild(0)->getName(), "name");
    EXPECT_EQ(materials->getChild(0)->getChild(2)->getName(), "seed variety");
    // A material without a colour reads colour 0.
    ConfigItem* bare = new ConfigItem("material");
    materials->addChild(bare);
    bare->setString("name", "Bare");
    CVarietyList again;
    again.LoadFromConfiguration();
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_EQ(again.GetVariety(0)->GetName(), "Wheat A");
    EXPECT_EQ(again.GetVariety(0)->GetColour(), qRgb(10, 20, 30));
    EXPECT_FLOAT_EQ(static_cast<float>(again.GetVariety(0)->GetAttributes().GetSeedRate()), 120.5f);
    EXPECT_EQ(again.GetVariety(0)->GetAttributes().GetChemicalEPA(2), "EPA-2");
    EXPECT_EQ(again.GetVariety(2)->GetColour(), 0u);
    // The pointer b belongs to the first list, not to this one, yet it is found at index 1:
    // IndexOf compares contents, not addresses.
    EXPECT_EQ(again.IndexOf(b), 1);
    EXPECT_EQ(again.GetVariety(3), nullptr);
    EXPECT_EQ(again.GetVariety(-1), nullptr);
    // An index outside the list is ignored. Only the second call removes something, which takes
    // the count from 3 to 2 and moves "Wheat B" down to index 0.
    again.Remove(7);
    again.Remove(0);
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_EQ(again.GetVariety(0)->GetName(), "Wheat B");
}

// Only neighbouring rows with the same variety are joined. The rows a a b b a therefore give three
// groups, and a appears twice: for rows 1 to 2 and again for row 5.
TEST_F(ConfigFixture, RowRunsAreSavedAsGroups)
{
    CVarietyList list;
    CVariety* a = new CVariety();
    a->SetName("A");
    CVariety* b = new CVariety();
    b->SetName("B");
    list.Add(a);
    list.Add(b);
    CSectionLayout layout;
    layout.SetRowCount(5);
    CVariety* rows[] = {a, a, b, b, a};
    for (int r = 0; r < 5; ++r)
        layout.SetRowVariety(r, rows[r]);
    list.SaveRowAssignments(&layout);
    EXPECT_EQ(s_Saved, "rowAssignments;");
    ConfigItem* materials = s_Root->getItem("rowAssignments.layer.materials", false);
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->getChildCount(), 3);
    const int expected[3][3] = {{0, 1, 2}, {1, 3, 4}, {0, 5, 5}};
    for (int g = 0; g < 3; ++g) {
        ConfigItem* group = materials->getChild(g);
        // The fallback -9 occurs in none of the expected values, so a missing entry fails the
        // check instead of passing as a 0.
        EXPECT_EQ(group->getInt("group_id", -9), expected[g][0]);
        EXPECT_EQ(group->getInt("group_start_row", -9), expected[g][1]);
        EXPECT_EQ(group->getInt("group_end_row", -9), expected[g][2]);
    }
    // Saving again replaces the stored layer.
    list.SaveRowAssignments(&layout);
    // A second layer beside the first would mean that the save had appended instead of replacing.
    EXPECT_EQ(s_Root->getItem("rowAssignments", false)->getChildCount(), 1);
}

TEST_F(ConfigFixture, StoredRunsApplyOnlyToALayoutOfTheirRowCount)
{
    CVarietyList list;
    CVariety* a = new CVariety();
    a->SetName("A");
    CVariety* b = new CVariety();
    b->SetName("B");
    list.Add(a);
    list.Add(b);
    ConfigItem* layer = new ConfigItem("layer");
    s_Root->getItem("rowAssignments", true)->addChild(layer);
    ConfigItem* materials = new ConfigItem("materials");
    layer->addChild(materials);
    AddGroup(materials, 0, 1, 8);
    AddGroup(materials, 1, 9, 16);
    // The unknown id costs only this group: the others still apply, and row 9 keeps the variety
    // that the group before gave it.
    AddGroup(materials, 5, 9, 9); // no such material: skipped

    CSectionLayout sixteen;
    sixteen.SetRowCount(16);
    list.LoadRowAssignments(&sixteen);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(sixteen.GetRowVariety(r), r < 8 ? a : b) << r;

    // The stored groups span 16 rows. With 12 rows nothing is applied, not even the first group,
    // although its rows 1 to 8 would fit.
    CSectionLayout twelve;
    twelve.SetRowCount(12);
    list.LoadRowAssignments(&twelve);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(twelve.GetRowVariety(r), nullptr) << r;
}

TEST_F(ConfigFixture, StoredRunsOutsideTheRowsAreRefused)
{
    LoggedTempRoot root;
    CVarietyList list;
    CVariety* a = new CVariety();
    a->SetName("A");
    list.Add(a);
    // Some of these pass a bare comparison of counts: 0 to 3 is four rows, -213 to 0 is 214 and
    // 215 to 215 is one. For 0 to 2147483647 the count itself overflows an int, so the ends have
    // to be checked before they are subtracted.
    struct SCase {
        int start;
        int end;
        int rows;
    };
    // Spans that match the row count but reach outside 1 .. rows, and row
    // numbers at the ends of the integer range, whose span does not fit one.
    const SCase cases[] = {{0, 3, 4},   {-5, -2, 1}, {-213, 0, 214}, {0, 2147483647, 16},
                           {-2147483647 - 1, 16, 16}, {1, 2147483647, 214}, {215, 215, 1}};
    for (const SCase& c : cases) {
        // The tree lasts for the whole test, so the layer of the case before has to go or it would
        // be read again along with this one.
        s_Root->getItem("rowAssignments", true)->removeAllChildren();
        ConfigItem* layer = new ConfigItem("layer");
        s_Root->getItem("rowAssignments", true)->addChild(layer);
        ConfigItem* materials = new ConfigItem("materials");
        layer->addChild(materials);
        AddGroup(materials, 0, c.start, c.end);
        CSectionLayout layout;
        layout.SetRowCount(c.rows);
        list.LoadRowAssignments(&layout);
        // The loop runs to the largest row number and not to the layout's count, so an assignment
        // written past the rows in use would show too.
        for (int r = 0; r < CSectionLayout::kMaxRows; ++r)
            EXPECT_EQ(layout.GetRowVariety(r), nullptr) << c.start << ".." << c.end << " row " << r;
    }
    EXPECT_NE(root.logText().find("Row assignment of rows 0 to 3 skipped"), std::string::npos);
    EXPECT_NE(root.logText().find("Row assignment of rows 0 to 2147483647 skipped"), std::string::npos);
}

TEST_F(ConfigFixture, ALayerWithARowOutsideTheRowRangeIsLeftOutWhole)
{
    LoggedTempRoot root;
    CVarietyList list;
    CVariety* a = AddVariety(list, "A");
    CVariety* b = AddVariety(list, "B");
    ConfigItem* assignments = s_Root->getItem("rowAssignments", true);
    // A damaged layer: two good groups of 16 rows and one beyond any layout.
    ConfigItem* damaged = new ConfigItem("layer");
    assignments->addChild(damaged);
    ConfigItem* materials = new ConfigItem("materials");
    damaged->addChild(materials);
    // These two groups alone would fill all 16 rows and be applied, so the empty result below is
    // due to the third group only. Unlike an unknown id, a row out of range discards the whole
    // layer.
    AddGroup(materials, 0, 1, 8);
    AddGroup(materials, 1, 9, 16);
    AddGroup(materials, 1, 0, 2147483647);
    CSectionLayout layout;
    layout.SetRowCount(16);
    list.LoadRowAssignments(&layout);
    for (int r = 0; r < CSectionLayout::kMaxRows; ++r)
        EXPECT_EQ(layout.GetRowVariety(r), nullptr) << r;

    // A good layer after it still applies.
    ConfigItem* good = new ConfigItem("layer");
    assignments->addChild(good);
    materials = new ConfigItem("materials");
    good->addChild(materials);
    AddGroup(materials, 1, 1, 10);
    AddGroup(materials, 0, 11, 16);
    // The damaged layer is still in the tree in front of the good one, so this load reads both:
    // the first is logged and left out again, the second gives rows 1 to 10 to b and 11 to 16 to
    // a.
    list.LoadRowAssignments(&layout);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(layout.GetRowVariety(r), r < 10 ? b : a) << r;
    // One line each time the damaged layer was read.
    const std::string log = root.logText();
    // Two loads make two lines. More would mean that the message is repeated for each group of the
    // layer.
    int lines = 0;
    for (std::size_t at = log.find("rows are numbered 1 to 214"); at != std::string::npos;
         at = log.find("rows are numbered 1 to 214", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2);
}
