/*
 * Takes the application's implement list through import from a text file, saving and reloading,
 * selection, removal and the take-over of the older text format, and checks the list as well as
 * the files on the card. The tests share one application object and one card folder, so the
 * fixture mounts the card, rereads its settings and reloads the list before each of them. Import
 * tests therefore count from the size they find. The list holds metres, whatever unit the import
 * file uses. ParseWholeNumber is tested by itself and again through the import.
 */
#include "utilities/Configuration.h"
#include "core/Operations/Implement.h"
#include "core/ImplementFiles.h"
#include "platform/Paths.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Shell.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// This is the US survey foot, 39.37 / 12 feet to the metre. The difference from the international
// foot matters here: 40 feet give 12.192024 m instead of 12.192 m, far outside the 1e-9 tolerance
// of the checks.
const double kFeetPerMetre = 3.28083333333;

class ImplementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = CPelvanApplication::Instance();
        ASSERT_NE(m_app, nullptr);
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        CSystem::reloadCardConfigGroups();
        std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav")));
        // Drops implements that an earlier test left in the shared application before the card's
        // list is loaded.
        m_app->ClearImplements();
        m_app->LoadImplements();
    }

    static std::string Card(const char* name) { return Platform::Path(std::string("/mnt/cardext/Tillnav/") + name); }

    CPelvanApplication* m_app = nullptr;
};

TEST_F(ImplementsTest, ImportReadsUnitsAndRejectsBadLines)
{
    // Of these lines only the planter is taken. It follows both units lines and is read in feet,
    // so the later one applies. The Drill lines fail on 0 rows and on a row width of 0.0005, and a
    // line without a comma is no implement. Runs of blanks in a name shrink to one and the outer
    // ones go.
    TempRoot::WriteFile(Card("implements.txt"), "; implements for the new planter\r\n"
                                                "UNITS=m\r\n"
                                                "units=f\r\n"
                                                "  Planter   16 row , 16, 2.5, 1.0, 40\r\n"
                                                "Drill, 0, 0.2, 0\r\n"
                                                "Drill, 24, 0.0005, 0\r\n"
                                                "no comma here\r\n"
                                                "\r\n");
    const int before = m_app->GetImplementCount();
    ASSERT_TRUE(m_app->ImportImplementsFile());
    ASSERT_EQ(m_app->GetImplementCount(), before + 1);

    CImplement* planter = m_app->GetImplement(before);
    ASSERT_NE(planter, nullptr);
    EXPECT_EQ(planter->getName(), "Planter 16 row");
    EXPECT_EQ(planter->getRows(), 16);
    // The width is rows times row width: 16 x 2.5 = 40 feet, about 12.19 m.
    EXPECT_NEAR(planter->getWidth(), 2.5 * 16 / kFeetPerMetre, 1e-9);
    // The import line has no field for sections, so the implement gets a single one.
    EXPECT_EQ(planter->getSectionCount(), 1);
    EXPECT_NEAR(planter->getApplicationWidth(), 40 / kFeetPerMetre, 1e-9);
    EXPECT_NEAR(planter->getAntennaLeftRightOffset(), 1.0 / kFeetPerMetre, 1e-9);
    EXPECT_EQ(planter->getMountType(), CImplement::eFixedMount);

    // Importing again adds nothing: every name is taken.
    ASSERT_TRUE(m_app->ImportImplementsFile());
    EXPECT_EQ(m_app->GetImplementCount(), before + 1);
}

TEST_F(ImplementsTest, ImportWithoutFileFails)
{
    // The card folder is shared, so a file from another import test may still be there.
    std::filesystem::remove(Card("implements.txt"));
    EXPECT_FALSE(m_app->ImportImplementsFile());
}

TEST_F(ImplementsTest, SavedImplementsLoadBack)
{
    CImplement* sprayer = m_app->AddImplement();
    sprayer->setName("Sprayer");
    sprayer->setWidth(24.0);
    sprayer->setRows(1);
    sprayer->setMountType(CImplement::eTowedMount);
    sprayer->setSectionCount(8);
    for (int i = 0; i < 8; ++i)
        sprayer->setSectionWidth(i, 3.0 + 0.1 * i);
    sprayer->setAntennaFrontBackOffset(-4.5);
    sprayer->setRightFenceSection(true);
    // Taken after the addition, so the sprayer is expected at count - 1 once the list is loaded in
    // its saved order.
    const int count = m_app->GetImplementCount();
    m_app->SaveImplements();

    ConfigItem* root = CSystem::getConfigRoot();
    // The default of 0 makes a missing entry fail the check, so this shows that saving also fills
    // the configuration tree in memory.
    EXPECT_EQ(root->getInt("implements.implement.sections.count", 0) >= 1, true);

    // Loads without clearing first: the count must stay the same, so loading replaces the list and
    // does not append to it. Pointers such as sprayer are not used after this.
    m_app->LoadImplements();
    ASSERT_EQ(m_app->GetImplementCount(), count);
    CImplement* loaded = m_app->GetImplement(count - 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "Sprayer");
    EXPECT_EQ(loaded->getMountType(), CImplement::eTowedMount);
    ASSERT_EQ(loaded->getSectionCount(), 8);
    // Section widths pass through a float on their way to the file. 3.1 comes back as about
    // 3.0999999, so the expected value takes the same route. The antenna offset of -4.5 is exact
    // in binary and is compared directly.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(loaded->getSectionWidth(i), static_cast<double>(static_cast<float>(3.0 + 0.1 * i)));
    EXPECT_EQ(loaded->getAntennaFrontBackOffset(), -4.5);
    EXPECT_TRUE(loaded->hasRightFenceSection());
    EXPECT_FALSE(loaded->hasLeftFenceSection());
    EXPECT_TRUE(std::filesystem::exists(Card("implements_KVD.xml")));
}

TEST_F(ImplementsTest, IndexOutOfRangeSelectsTheFirst)
{
    // Brings the list to three implements, which makes 0 to 2 the valid indexes and the 7 stored
    // below out of range.
    while (m_app->GetImplementCount() < 3)
        m_app->AddImplement();
    m_app->SaveImplements();
    g_pPreferences->m_fileIndex.Store(7);
    m_app->LoadImplements();
    EXPECT_EQ(m_app->GetCurrentImplement(), m_app->GetImplement(0));
    // The stored preference is corrected too, not just the selection in memory.
    EXPECT_EQ(g_pPreferences->m_fileIndex.Get(), 0);
    // 3 is one past the end and -1 lies before the start; both give null, so callers must check
    // the result.
    EXPECT_EQ(m_app->GetImplement(3), nullptr);
    EXPECT_EQ(m_app->GetImplement(-1), nullptr);
}

TEST_F(ImplementsTest, RemovingTheLastImplementKeepsOne)
{
    while (m_app->GetImplementCount() > 1)
        m_app->RemoveImplement(m_app->GetImplement(0));
    CImplement* last = m_app->GetImplement(0);
    last->setName("Kept for readers");
    // The list never becomes empty: removing the only implement puts a different object in its
    // place, which also becomes the current one.
    m_app->RemoveImplement(last);
    ASSERT_EQ(m_app->GetImplementCount(), 1);
    ASSERT_NE(m_app->GetCurrentImplement(), nullptr);
    EXPECT_NE(m_app->GetCurrentImplement(), last);
    // Removal takes the object off the list without freeing it, so a pointer obtained earlier can
    // still be read.
    EXPECT_EQ(last->getName(), "Kept for readers") << "a removed implement stays readable";
}

TEST_F(ImplementsTest, LegacyFileIsTakenOverOnce)
{
    // An implement takes six lines. For Disc, the second gives width 12.5 and 24 rows, the third 4
    // sections of 3.125 m, which add up to the application width of 12.5, the fourth the
    // left-right offset and the sixth, in its third field, the front-back offset. Harrow ends
    // early and has a tab and a carriage return after its name.
    TempRoot::WriteFile(Card("implements_KVD.txt"), "Disc\n12.5,24,0\n0,4,3.125\n0.5\nx\nz,9,-2.25\n"
                                                    "Harrow\t\r\n8,0,0\n0,2,4\n-0.25\n\n");
    m_app->MigrateLegacyImplementsFile();
    // The file's two entries are the whole list, with Disc at index 0, so nothing loaded before is
    // kept in front of them.
    ASSERT_EQ(m_app->GetImplementCount(), 2);
    CImplement* disc = m_app->GetImplement(0);
    EXPECT_EQ(disc->getName(), "Disc");
    EXPECT_EQ(disc->getWidth(), 12.5);
    EXPECT_EQ(disc->getRows(), 24);
    EXPECT_EQ(disc->getSectionCount(), 4);
    EXPECT_EQ(disc->getApplicationWidth(), 12.5);
    EXPECT_EQ(disc->getAntennaLeftRightOffset(), 0.5);
    EXPECT_EQ(disc->getAntennaFrontBackOffset(), -2.25);
    CImplement* harrow = m_app->GetImplement(1);
    EXPECT_EQ(harrow->getName(), "Harrow");
    EXPECT_EQ(harrow->getRows(), 1) << "rows below 1 become 1";
    EXPECT_EQ(harrow->getAntennaFrontBackOffset(), 0.0) << "a missing line reads as empty";

    // The take-over renames the legacy file and writes the XML file itself; the test makes no call
    // to SaveImplements.
    EXPECT_FALSE(std::filesystem::exists(Card("implements_KVD.txt")));
    EXPECT_TRUE(std::filesystem::exists(Card("implements_KVD.txt_old")));
    EXPECT_NE(TempRoot::ReadFile(Card("implements_KVD.xml")).find("Harrow"), std::string::npos);

    // Taken over once: a new legacy file beside the old one is left alone.
    TempRoot::WriteFile(Card("implements_KVD.txt"), "Other\n1,1,1\n1,1,1\n0\n\n,0,0\n");
    m_app->MigrateLegacyImplementsFile();
    EXPECT_EQ(m_app->GetImplementCount(), 2);
}

// When the read fails, the list keeps its size and the legacy path is not renamed, so no _old
// entry appears.
TEST_F(ImplementsTest, UnreadableLegacyFileChangesNothing)
{
    // Gives the list a saved implement, so that there is something to lose if the failed take-over
    // cleared it.
    m_app->AddImplement()->setName("Existing");
    m_app->SaveImplements();
    const int count = m_app->GetImplementCount();
    // A folder in place of the file: it exists but cannot be read as one.
    std::filesystem::create_directories(Card("implements_KVD.txt"));
    m_app->MigrateLegacyImplementsFile();
    EXPECT_EQ(m_app->GetImplementCount(), count);
    EXPECT_TRUE(std::filesystem::is_directory(Card("implements_KVD.txt")));
    EXPECT_FALSE(std::filesystem::exists(Card("implements_KVD.txt_old")));
}

// A spreadsheet writes whole numbers as "16.0": the rows field takes them,
// never a fraction ("16.5").
TEST(ImplementRows, WholeNumbersWithOrWithoutAZeroFraction)
{
    const struct {
        const char* text;
        bool whole;
        int value;
    } cases[] = {
        {"16", true, 16},     {" 16.0 ", true, 16}, {"16.", true, 16},    {"16.000", true, 16},
        {"+8.0", true, 8},    {"-2.0", true, -2},   {"16.5", false, 0},   {"16.01", false, 0},
        {"", false, 0},       {"x", false, 0},      {"1e1", false, 0},    {".0", false, 0},
        {"99999999999.0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no case expects, so an output left unwritten shows up in refused
        // cases as well.
        int value = -1;
        EXPECT_EQ(c.whole, ParseWholeNumber(QString::fromLatin1(c.text), value));
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(ImplementsTest, ImportTakesRowsWrittenWithAZeroFraction)
{
    TempRoot::WriteFile(Card("implements.txt"), "units=m\r\n"
                                                "Sheet Planter, 16.0, 0.76, 0.5, 12.16\r\n"
                                                "Half Rows, 16.5, 0.76, 0.5\r\n");
    // One more than this count is expected although the file has two implement lines, because 16.5
    // rows is refused and not rounded.
    const int before = m_app->GetImplementCount();
    ASSERT_TRUE(m_app->ImportImplementsFile());
    ASSERT_EQ(m_app->GetImplementCount(), before + 1);
    CImplement* planter = m_app->GetImplement(before);
    ASSERT_NE(planter, nullptr);
    EXPECT_EQ(planter->getName(), "Sheet Planter");
    EXPECT_EQ(planter->getRows(), 16);
    EXPECT_NEAR(planter->getWidth(), 16 * 0.76, 1e-9);
    EXPECT_NEAR(planter->getApplicationWidth(), 12.16, 1e-9);
    for (int i = 0; i < m_app->GetImplementCount(); ++i)
        EXPECT_NE(m_app->GetImplement(i)->getName(), "Half Rows");
}

} // namespace
