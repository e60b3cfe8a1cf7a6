// The advanced system form: the log threshold box and the swath points.
#include "plugins/System/AdvancedSystemDialog.h"

#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

using namespace GuiHarness;

namespace {

// Each test gets its own log root and preferences, but the log threshold is static in CProgramLog,
// so the tests set it themselves before they open a form.
class AdvancedSystemTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_preferences = std::make_unique<CPreferences>();
    }
    void TearDown() override
    {
        m_preferences.reset();
        // The threshold outlives the fixture, so it goes back to 8 here; otherwise the last case's
        // value would carry over into the next test.
        CProgramLog::SetLogLevel(8);
        GuiTest::TearDown();
    }
    static void Ok(CAdvancedSystemDialog& form) { form.findChild<QPushButton*>("buttonOK")->click(); }

    LoggedTempRoot m_root{8};
    std::unique_ptr<CPreferences> m_preferences;
};

// Entry i of the nine shows i + 1 and stands for threshold i + 6: a threshold of 8 opens on "3",
// and choosing index 6 stores 12 and logs level 7.
TEST_F(AdvancedSystemTest, TheBoxOpensOnTheThresholdAndOkSetsIt)
{
    struct SCase
    {
        int threshold;
        const char* shown;
        int choose; // -1: leave
        int after;
        // The threshold held before OK decides whether the line gets through: 12 to 6 logs it and
        // 3 to 6 does not, though both end at 6.
        bool logged;
    };
    const SCase cases[] = {
        {8, "3", -1, 8, false}, {6, "1", -1, 6, false}, {14, "9", -1, 14, false},
        {3, "1", -1, 6, false}, // outside 6..14: the first entry, and OK stores 6
        {20, "1", -1, 6, true}, // the level 8 line reaches a log at 20
        {8, "3", 6, 12, true},  {12, "7", 0, 6, true},
    };
    for (const SCase& c : cases) {
        CProgramLog::SetLogLevel(c.threshold);
        CAdvancedSystemDialog form;
        EXPECT_EQ(form.GetTitleLabel()->text(), "Advanced System Configuration");
        EXPECT_EQ(form.LogLevelBox()->count(), 9);
        EXPECT_EQ(form.LogLevelBox()->currentText(), c.shown) << c.threshold;
        if (c.choose >= 0)
            form.LogLevelBox()->setCurrentIndex(c.choose);
        // The log grows over the cases, so only the text added after this point is searched; an
        // earlier case's line would otherwise count for this one.
        const std::string before = m_root.logText();
        Ok(form);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(CProgramLog::GetLogLevel(), c.after) << c.threshold;
        const std::string line = "Logging Level: " + std::to_string(c.after - 5);
        EXPECT_EQ(m_root.logText().substr(before.size()).find(line) != std::string::npos, c.logged) << c.threshold;
    }
}

TEST_F(AdvancedSystemTest, SwathPointsFollowTheBoxAndAnUnchangedOkLogsNothing)
{
    // At 8 a changed level does get logged, as the test above shows, so a missing line below means
    // that OK wrote none.
    CProgramLog::SetLogLevel(8);
    EXPECT_FALSE(g_pPreferences->m_plotSwathPoints.Get());
    {
        CAdvancedSystemDialog form;
        EXPECT_EQ(form.SwathPointsBox()->currentText(), "Hidden");
        Ok(form);
        EXPECT_FALSE(g_pPreferences->m_plotSwathPoints.Get());
        EXPECT_EQ(m_root.logText().find("Logging Level"), std::string::npos);
    }
    {
        CAdvancedSystemDialog form;
        form.SwathPointsBox()->setCurrentIndex(0);
        Ok(form);
        EXPECT_TRUE(g_pPreferences->m_plotSwathPoints.Get());
    }
    // A third form proves that the choice was stored, since it reads "Visible" afresh instead of
    // keeping the earlier box.
    CAdvancedSystemDialog form;
    EXPECT_EQ(form.SwathPointsBox()->currentText(), "Visible");
    form.findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

} // namespace
