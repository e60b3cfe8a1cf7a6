// The implements import as the running program reaches it: the rows field
// takes a whole number also when a spreadsheet wrote it with a zero
// fraction ("16.0"), never a fraction ("16.5").

#include "Implement.h"
#include "ImplementFiles.h"
#include "Paths.h"
#include "PelvanApp.h"
#include "Shell.h"
#include "System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The application is a single object shared by the tests, so each test begins by bringing its
// implement list back to what the card holds.
class ImplementImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = CPelvanApplication::Instance();
        ASSERT_NE(m_app, nullptr);
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        // Follows the mount and precedes LoadImplements, so the list is built from the settings of
        // the card now mounted.
        CSystem::reloadCardConfigGroups();
        std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav")));
        m_app->ClearImplements();
        m_app->LoadImplements();
    }

    static std::string Card(const char* name) { return Platform::Path(std::string("/mnt/cardext/Tillnav/") + name); }

    CPelvanApplication* m_app = nullptr;
};

TEST(ImplementRows, WholeNumbersWithOrWithoutAZeroFraction)
{
    // Blanks around the number, a sign and a bare trailing point are accepted. An exponent is
    // refused, as is ".0", which has no digit before the point. 99999999999 is refused because it
    // exceeds the largest 32-bit int, 2147483647.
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
        // Starts at -1 so that the refused cases prove the function sets the value to 0 and does
        // not leave it untouched.
        int value = -1;
        EXPECT_EQ(c.whole, ParseWholeNumber(QString::fromLatin1(c.text), value));
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(ImplementImportTest, RowsWrittenWithAZeroFractionAreImported)
{
    // The two lines differ in what matters here only by the rows field, 16.0 against 16.5. With
    // units=m the lengths are taken as they stand.
    TempRoot::WriteFile(Card("implements.txt"), "units=m\r\n"
                                                "Sheet Planter, 16.0, 0.76, 0.5, 12.16\r\n"
                                                "Half Rows, 16.5, 0.76, 0.5\r\n");
    // The list need not be empty after loading, so the new implement is expected at the old count.
    const int before = m_app->GetImplementCount();
    ASSERT_TRUE(m_app->ImportImplementsFile());
    ASSERT_EQ(m_app->GetImplementCount(), before + 1);
    CImplement* planter = m_app->GetImplement(before);
    ASSERT_NE(planter, nullptr);
    EXPECT_EQ(planter->getName(), "Sheet Planter");
    EXPECT_EQ(planter->getRows(), 16);
    // 16 rows of 0.76 m make 12.16 m, the same as the application width given in the last field.
    EXPECT_NEAR(planter->getWidth(), 16 * 0.76, 1e-9);
    EXPECT_NEAR(planter->getApplicationWidth(), 12.16, 1e-9);
    // Searches the whole list, so the refused line cannot have slipped in at another place.
    for (int i = 0; i < m_app->GetImplementCount(); ++i)
        EXPECT_NE(m_app->GetImplement(i)->getName(), "Half Rows");
}

} // namespace
