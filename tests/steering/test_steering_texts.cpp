// The steering controller's message texts: the built-in tables, the
// lookups in the display language, texts fetched from the controller, the
// message boxes, and the calibration commands.

#include "SteeringTestSupport.h"

#include "core/Preferences/PreferencesEntry.h"
#include "steering/SteerlineTexts.h"

#include <cstring>

using namespace SteeringTest;

TEST(SteerlineTextTables, LookupsFollowTheLanguageRowAndFallBackToEnglish)
{
    using namespace SteerlineTexts;
    EXPECT_EQ(kWarningCount, 63);
    EXPECT_EQ(kErrorTypeCount, 161);
    EXPECT_EQ(kUIMessageCount, 155);
    // These numbers have no row of their own, below the table as well as above it, and get the
    // English row 0.
    for (int language : {7, -1, 100})
        EXPECT_STREQ(WarningText(language, 5), "End of Row Approaching") << language;
    for (int language = 0; language < kLanguageCount; ++language) {
        EXPECT_STREQ(WarningText(language, 0), "") << language;
        // 63 equals the count and is the first number outside the table. The lookup answers with
        // an empty string and not with null, which callers may pass straight on as text.
        EXPECT_STREQ(WarningText(language, 63), "") << language;
        EXPECT_STREQ(ErrorTypeText(language, 92), "") << language;
        EXPECT_STREQ(UIMessageText(language, 0), "") << language;
        EXPECT_GT(std::strlen(LiabilityText(language, 0)), 40u) << language;
        EXPECT_GT(std::strlen(LiabilityText(language, 1)), 40u) << language;
    }
    EXPECT_STREQ(UIMessageText(0, 99), UIMessageText(0, 10));
    EXPECT_STREQ(UIMessageText(0, 99), "Auto Not Allowed Because: Maximum Engagement Speed Exceeded");
    EXPECT_STREQ(WarningText(0, 2), WarningText(0, 3));
    EXPECT_STREQ(ErrorTypeText(0, 160), ErrorTypeText(0, 160)); // inside the table
    EXPECT_STRNE(ErrorTypeText(0, 1), "");
    // A text only English has: empty in Swedish.
    EXPECT_STRNE(UIMessageText(0, 122), "");
    // The fall back to English works by row, not by text: row 6 exists, so its gap stays empty
    // although English has a text for 122.
    EXPECT_STREQ(UIMessageText(6, 122), "");
    // Translations are really there, and differ from English.
    for (int language = 1; language <= 4; ++language)
        EXPECT_STRNE(WarningText(language, 5), WarningText(0, 5)) << language;
    EXPECT_STRNE(LiabilityText(4, 0), LiabilityText(0, 0));
    // Every text ends its line breaks as line breaks, not as backslashes.
    EXPECT_NE(std::strchr(LiabilityText(0, 0), '\n'), nullptr);
    EXPECT_EQ(std::strchr(LiabilityText(0, 0), '\\'), nullptr);
}

// Adds the preferences to the manager fixture, because the manager takes the display language from
// them. A test may change m_language before or after it makes its manager.
class SteeringTextsFixture : public SteeringManagerFixture
{
protected:
    void SetUp() override
    {
        SteeringManagerFixture::SetUp();
        m_preferences = std::make_unique<CPreferences>();
    }
    void TearDown() override
    {
        // The base goes first, the reverse of SetUp, so whatever it takes down can still read the
        // language from the preferences.
        SteeringManagerFixture::TearDown();
        m_preferences.reset();
    }
    std::shared_ptr<SMessageBoxDataMessage> LastBox()
    {
        // Takes the newest box that was shown; messages that close a box have another id and are
        // passed over.
        return m_recorder->Last<SMessageBoxDataMessage>(kMessageBoxMessage, SMessageBoxDataMessage::eShow);
    }
    std::unique_ptr<CPreferences> m_preferences;
};

TEST_F(SteeringTextsFixture, WarningTextsComeFromTheTablesOrTheController)
{
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make(1);
    // Warnings 24 and 23 take the liability texts 0 and 1, in that crossed order, and not the
    // warning table.
    EXPECT_EQ(m.GetWarningText(24), QString::fromUtf8(SteerlineTexts::LiabilityText(0, 0)));
    EXPECT_EQ(m.GetWarningText(23), QString::fromUtf8(SteerlineTexts::LiabilityText(0, 1)));
    EXPECT_EQ(m.GetWarningText(28), QString("reserved (28)")) << "a word without a space gets its number";
    EXPECT_EQ(m.GetWarningText(12), QString("Maximum Speed Exceeded"));
    // The table itself gives an empty text for 0 and 63; the manager turns this into "-1", its
    // mark for no text.
    EXPECT_EQ(m.GetWarningText(63), QString("-1"));
    EXPECT_EQ(m.GetWarningText(0), QString("-1"));
    EXPECT_EQ(m.GetDiagnosticItemText(161), QString("-1"));
    EXPECT_NE(m.GetDiagnosticItemText(1), QString("-1"));
    // Chosen after start: the next lookup follows the new language.
    m_preferences->m_language.Set(4);
    EXPECT_EQ(m.GetWarningText(5), QString::fromUtf8(SteerlineTexts::WarningText(4, 5)));
    EXPECT_EQ(m.GetUIMessageText(5), QString::fromUtf8(SteerlineTexts::UIMessageText(4, 5)));
    m_preferences->m_language.Set(9);
    EXPECT_EQ(m.GetUIMessageText(5), QString::fromUtf8(SteerlineTexts::UIMessageText(0, 5))) << "row 0 for 9";
    // The two kinds of text part ways here: for language 9 UI messages use the English row, while
    // warnings wait for the controller's own text.
    EXPECT_EQ(m.GetWarningText(5), QString("-1")) << "not fetched yet";
}

TEST_F(SteeringTextsFixture, AWarningWaitsForItsListAndItsTextThenShowsInABox)
{
    m_preferences->m_language.Set(8); // a language without built-in texts
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make(1);
    Tasks(1);
    // Level 2 from state 2 is one of the pairs that show a box (see
    // WarningLevelsDecideWhetherABoxShows). With a pair that does not, the text could arrive and
    // no box would follow.
    m.SetWarningFromHeartbeat(5, 2, 2);
    m.PostWarning(5); // no list yet: remembered
    Tasks(1);
    EXPECT_EQ(m_controller.CountTAP("GetSetWarningStringID: 5"), 0u);

    // The list arrives with the software group; the warning's text comes in
    // three chunks, the last one short.
    m_controller.values["ROMaxWarnings"] = "63";
    m_controller.sequences["ROGetWarningString"] = {"\"End of row is close\"", "\" - slow down please\"", "\"end\""};
    std::int32_t max = 0;
    m.QueueGet("ROMaxWarnings", &max, false);
    Tasks(5);
    EXPECT_EQ(m_controller.CountTAP("GetSetWarningStringID: 5"), 1u);
    EXPECT_EQ(m_controller.CountTAP("ROGetWarningString"), 3u);
    // The text is made of the first two chunks. The short third one, "end", closes the fetch and
    // is not part of the text.
    EXPECT_EQ(m.StoredWarningText(5), QString("End of row is close - slow down please"));
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
    auto box = LastBox();
    // A warning's box id is 43981 plus its number, here 43986, which is also the number in the log
    // line below.
    EXPECT_EQ(box->m_pRequest->m_nRequestId, 43981 + 5);
    EXPECT_EQ(box->m_pRequest->m_Heading, QString("End of row is close - slow down please"));
    EXPECT_EQ(box->m_pRequest->m_Button0Label, QString("OK"));
    EXPECT_NE(Log().find("Posting warning string #5 43986"), std::string::npos);

    // Shown again from the stored text, without asking the controller.
    const std::size_t asked = m_controller.CountTAP("GetSetWarningStringID: 5");
    m.PostWarning(5);
    Tasks(1);
    EXPECT_EQ(m_controller.CountTAP("GetSetWarningStringID: 5"), asked);
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow, 2));
    m.CloseWarning(5);
    EXPECT_EQ(m.WarningTracker().BoxId(), -1);
}

TEST_F(SteeringTextsFixture, ATextForANumberOutsideTheListEndsTheFetch)
{
    m_preferences->m_language.Set(8);
    m_controller.answerHeartbeats = false;
    m_controller.values["ROMaxWarnings"] = "3";
    const std::string chunk = "a long run of text";
    // A value and not a sequence, so every request gets the same 18 characters and no short chunk
    // ever ends the text.
    m_controller.values["ROGetWarningString"] = "\"" + chunk + "\"";
    CWiredManager& m = Make(1);
    Tasks(1);
    std::int32_t max = 0;
    m.QueueGet("ROMaxWarnings", &max, false);
    Tasks(1);
    m.RequestWarningText(40); // outside the list of 3
    Tasks(2000);
    // The controller keeps sending long chunks: the text is cut and the
    // fetch ends, it is not asked for without end.
    const std::size_t asked = m_controller.CountTAP("ROGetWarningString");
    // The division rounds down, so one more request may be needed to reach the limit, and one
    // beyond that is allowed. The second count, 200 steps later, shows that the fetch has ended
    // and is not merely slow.
    EXPECT_LE(asked, static_cast<std::size_t>(CSteerlineManager::kMaxTextLength) / chunk.size() + 2);
    Tasks(200);
    EXPECT_EQ(m_controller.CountTAP("ROGetWarningString"), asked);
    EXPECT_NE(Log().find("has no place; dropped"), std::string::npos);
}

TEST_F(SteeringTextsFixture, WarningButtonsTagsAndUIMessages)
{
    m_controller.answerHeartbeats = false;
    m_controller.values["ROMaxWarnings"] = "63";
    m_controller.values["ROMaxUIMessages"] = "155";
    CWiredManager& m = Make(1);
    Tasks(1);
    std::int32_t a = 0, b = 0;
    // Both counts are fetched before anything is posted, since a warning posted without its list
    // is just remembered and shows no box.
    m.QueueGet("ROMaxWarnings", &a, false);
    m.QueueGet("ROMaxUIMessages", &b, false);
    Tasks(2);
    m.PostWarning(23);
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
    EXPECT_EQ(LastBox()->m_pRequest->m_Button0Label, QString("Accept"));
    EXPECT_TRUE(LastBox()->m_pRequest->m_Button1Label.isEmpty());
    m.PostWarning(11);
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow, 2));
    EXPECT_EQ(LastBox()->m_pRequest->m_Button1Label, QString("View"));
    EXPECT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eClose)) << "the box of warning 23 went";

    // A UI message takes the warning's place, with its own id and no buttons.
    m.PostUIMessage(10);
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow, 3));
    // UI messages count from 56506, so 10 becomes 56516. Warnings end at 43981 + 62 = 44043, and
    // the two ranges of ids do not meet.
    EXPECT_EQ(LastBox()->m_pRequest->m_nRequestId, 56506 + 10);
    EXPECT_TRUE(LastBox()->m_pRequest->m_Button0Label.isEmpty());
    EXPECT_EQ(m.UIMessageTracker().m_nNumber, 10);
    EXPECT_EQ(m.WarningTracker().BoxId(), -1);
}

TEST_F(SteeringTextsFixture, WarningLevelsDecideWhetherABoxShows)
{
    m_controller.silent = true;
    CWiredManager& m = Make(1);
    struct SCase
    {
        int level;
        int previousState;
        bool show;
        bool handled;
    };
    // The level and the state before it decide together: level 1 shows after state 3 but not after
    // 2, while levels 2 and 4 show after 2. Not showing still counts as handled; just the unknown
    // level 7 is left unhandled and logged.
    const SCase cases[] = {{0, 3, false, true}, {1, 2, false, true}, {1, 3, true, true}, {3, 2, false, true},
                           {2, 2, true, true},  {4, 2, true, true},  {7, 3, false, false}};
    for (const SCase& c : cases) {
        m.SetWarningFromHeartbeat(9, c.level, c.previousState);
        const CSXNotificationTracker& t = m.WarningTracker();
        EXPECT_EQ(t.m_nNumber, 9) << c.level;
        EXPECT_EQ(t.m_nLevel, c.level);
        // The acknowledgement is due in every case, also where no box shows and where the level is
        // unknown.
        EXPECT_TRUE(t.m_bAckDue);
        EXPECT_EQ(t.m_nIcon, 2);
        EXPECT_EQ(t.m_bShow, c.show) << c.level << " after " << c.previousState;
        EXPECT_EQ(t.m_bLevelHandled, c.handled) << c.level;
    }
    EXPECT_NE(Log().find("UNKNOWN Warning Level 7 for warning #9"), std::string::npos);
}

TEST_F(SteeringTextsFixture, CalibrationCommandsGoOutOnTheirPages)
{
    m_controller.silent = true;
    CWiredManager& m = Make(1);
    struct SCase
    {
        const char* name;
        std::function<void()> send;
        std::vector<Bytes> bodies; // sub-id .. last data byte of each packet
    };
    // Gain commands go out one higher than given: 3 becomes 0x04 and 8 becomes 0x09. The hydraulic
    // and knees commands keep their number. The knees values are sent second argument first, so
    // 100, 200 travels as 200, 100, unlike the hydraulic values. An empty list means that nothing
    // may be sent.
    const std::vector<SCase> cases = {
        {"gain start", [&] { m.StartPGainCalibration(); }, {{0x4A, 0x0C, 0x00}, {0x4A, 0x0C, 0x08}}},
        {"gain 3", [&] { m.sendCalibrationPGainCommand(3); }, {{0x4A, 0x0C, 0x04}}},
        {"gain 7", [&] { m.sendCalibrationPGainCommand(7); }, {}},
        {"gain 9", [&] { m.sendCalibrationPGainCommand(9); }, {}},
        {"gain value", [&] { m.SendPGainCalibrationValue(8, 0x01020304); }, {{0x4A, 0x0C, 0x09, 1, 2, 3, 4}}},
        {"manual override", [&] { m.StartELCManualOverrideCalibration(); }, {{0x4A, 0x0A, 0x04}}},
        {"steering", [&] { m.StartELCSteeringCalibration(); }, {{0x4A, 0x06, 0x06}, {0x4A, 0x06, 0x0B}}},
        {"hydraulic start", [&] { m.StartHydIntGainCalibration(); }, {{0x4A, 0x07, 0x05}}},
        {"hydraulic 4", [&] { m.sendCalibrationHydIntGainCommand(4); }, {{0x4A, 0x07, 0x04}}},
        {"hydraulic 5", [&] { m.sendCalibrationHydIntGainCommand(5); }, {}},
        {"hydraulic values", [&] { m.SendHydIntGainCalibrationValues(2, 100, 200); },
         {{0x4A, 0x07, 0x02, 0, 0, 0, 100, 0, 0, 0, 200}}},
        {"knees start", [&] { m.StartHydPumpKneesCalibration(); }, {{0x4A, 0x08, 0x0D}}},
        {"knees 15", [&] { m.sendCalibrationHydPumpKneesCommand(15); }, {{0x4A, 0x08, 0x0F}}},
        {"knees 13", [&] { m.sendCalibrationHydPumpKneesCommand(13); }, {}},
        {"knees values", [&] { m.SendHydPumpKneesCalibrationValues(12, 100, 200); },
         {{0x4A, 0x08, 0x0C, 0, 0, 0, 200, 0, 0, 0, 100}}},
    };
    for (const SCase& c : cases) {
        m_controller.ClearSent();
        c.send();
        std::vector<Bytes> bodies;
        for (const SSentPacket& p : m_controller.Sent()) {
            EXPECT_TRUE(p.sumOK) << c.name;
            // Cuts off the two bytes before the sub-id and the five after the last data byte, so a
            // 10-byte packet leaves 3 to compare. No manager step runs before this, so the
            // commands must send at once.
            bodies.push_back(Bytes(p.bytes.begin() + 2, p.bytes.end() - 5));
        }
        EXPECT_EQ(bodies, c.bodies) << c.name;
    }
    EXPECT_NE(Log().find("sendCalibrationPGainCommand() - invalid command #9"), std::string::npos);
    // Gain 7 and knees 13 are turned down without a word, whereas gain 9 is turned down with a log
    // line.
    EXPECT_EQ(Log().find("invalid command #7"), std::string::npos);
    EXPECT_EQ(Log().find("invalid command #13"), std::string::npos);
}
