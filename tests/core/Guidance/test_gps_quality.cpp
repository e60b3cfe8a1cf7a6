// Quality codes and levels of a fix, their texts, the correction-age limits,
// and when the "Degraded GPS" box is shown and closed.
#include "core/Guidance/GPSQuality.h"

#include "core/Bus/BusMessageTypes.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The search resumes one character after each hit, so overlapping hits count separately: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// Follows each raw type through the whole chain: code, then level, then both texts. The raw type
// chooses the group, the correction type splits groups 2, 4 and 5, and the steering kind separates
// the services within type 7.
TEST(GPSQualityTest, ClassificationTable)
{
    // raw type, correction type, steering kind -> code, level, long name, solution name
    struct Row { int raw, type, kind, code, level; const char* name; const char* solution; };
    // Raw 4 shows all the splits: type 8 gives code 2, while type 7 gives 3 for kinds 7 and 8, 4
    // for kinds 9 and 10, and 2 again for kind 11. Raw values without a meaning of their own, such
    // as 6 and -1, end up as code 13 like raw 13 does.
    const Row rows[] = {
        {0, 4, 0, 12, 0, "No Position", "No Position"},
        {1, 1, 0, 11, 3, "No Corrections", "No Corrections"},
        {1, 2, 0, 11, 1, "No Corrections", "No Corrections"},
        {1, 0, 0, 11, 1, "No Corrections", "No Corrections"},
        {2, 4, 0, 9, 3, "VBS", "DGPS"},
        {2, 9, 0, 9, 2, "VBS", "DGPS"},
        {2, 8, 0, 10, 2, "RTK DGPS", "DGPS"},
        {2, 7, 0, 5, 3, "DGPS", "DGPS"},
        {2, 1, 0, 5, 3, "DGPS", "DGPS"},
        {3, 0, 0, 1, 3, "Military", "Military"},
        {4, 8, 0, 2, 3, "RTK Fixed", "Fixed"},
        {4, 7, 7, 3, 3, "HP Converged", "Converged"},
        {4, 7, 8, 3, 3, "HP Converged", "Converged"},
        {4, 7, 9, 4, 3, "XP Converged", "Converged"},
        {4, 7, 10, 4, 3, "XP Converged", "Converged"},
        {4, 7, 11, 2, 3, "RTK Fixed", "Fixed"},
        {5, 8, 0, 6, 2, "RTK Float", "Float"},
        {5, 7, 8, 7, 2, "HP Unconverged", "Unconverged"},
        {5, 7, 10, 8, 2, "XP Unconverged", "Unconverged"},
        {13, 1, 0, 13, 0, "Invalid GPS", "Invalid GPS"},
        {6, 1, 0, 13, 0, "Invalid GPS", "Invalid GPS"},
        {-1, 1, 0, 13, 0, "Invalid GPS", "Invalid GPS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("raw " + std::to_string(row.raw) + " type " + std::to_string(row.type) + " kind "
                     + std::to_string(row.kind));
        const int code = ClassifyQuality(row.raw, row.type, row.kind, false);
        EXPECT_EQ(code, row.code);
        // The level needs the correction type as well as the code: code 11 is level 3 under type 1
        // but level 1 under types 0 and 2.
        EXPECT_EQ(QualityLevel(code, row.type), row.level);
        EXPECT_EQ(GPSQualityName(code), row.name);
        EXPECT_EQ(GPSSolutionName(code), row.solution);
    }
}

TEST(GPSQualityTest, NamesOfEveryCode)
{
    struct Row { int code; const char* name; const char* shortName; };
    // Code 0 and codes outside the table, on either side, read "n/a" in both forms instead of
    // failing.
    const Row rows[] = {
        {0, "n/a", "n/a"}, {1, "Military", "Military"}, {2, "RTK Fixed", "RTK Fix"},
        {3, "HP Converged", "HP Cnvgd"}, {4, "XP Converged", "XP Cnvgd"}, {5, "DGPS", "DGPS"},
        {6, "RTK Float", "RTK Flt"}, {7, "HP Unconverged", "HP Uncon"}, {8, "XP Unconverged", "XP Uncon"},
        {9, "VBS", "VBS"}, {10, "RTK DGPS", "RTK DGPS"}, {11, "No Corrections", "No Crtns"},
        {12, "No Position", "No Pos"}, {13, "Invalid GPS", "Bad GPS"}, {14, "No GPS", "No GPS"},
        {15, "n/a", "n/a"}, {-1, "n/a", "n/a"}, {1000, "n/a", "n/a"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GPSQualityName(row.code), row.name) << row.code;
        EXPECT_EQ(GPSQualityShortName(row.code), row.shortName) << row.code;
    }
    EXPECT_EQ(GPSSolutionName(15), "n/a");
}

TEST(GPSQualityTest, LevelsAndTheirNames)
{
    // Levels of the codes whose level does not depend on the correction type.
    const int levels[] = {0, 3, 3, 3, 3, 3, 2, 2, 2, -1, 2, -1, 0, 0, 0};
    // The array has one entry for each code from 0 to 14, so a new code needs both a new entry and
    // a higher bound. The -1 entries mark codes 9 and 11, which depend on the type and are checked
    // in the second loop.
    for (int code = 0; code <= 14; ++code) {
        if (levels[code] < 0)
            continue;
        for (int type = 0; type <= 9; ++type)
            EXPECT_EQ(QualityLevel(code, type), levels[code]) << code << " " << type;
    }
    for (int type = 0; type <= 9; ++type) {
        // VBS is good only when type 4 is selected; under the other types it stays at 2.
        EXPECT_EQ(QualityLevel(9, type), type == 4 ? 3 : 2) << type;
        // Having no corrections is good only when none were asked for, which is type 1. Otherwise
        // the level drops to 1, not 0, since there is still a position.
        EXPECT_EQ(QualityLevel(11, type), type == 1 ? 3 : 1) << type;
    }
    EXPECT_EQ(GPSQualityLevelName(3), "Good");
    EXPECT_EQ(GPSQualityLevelName(2), "Fair");
    EXPECT_EQ(GPSQualityLevelName(1), "Poor Vertical");
    EXPECT_EQ(GPSQualityLevelName(0), "Bad");
    // Values above and below the known levels fall back to the worst name.
    EXPECT_EQ(GPSQualityLevelName(4), "Bad");
    EXPECT_EQ(GPSQualityLevelName(-1), "Bad");
}

TEST(GPSQualityTest, OutOfRangeCodesAndTypesAreReported)
{
    // Must exist before the calls below, since their log entries are what the test counts.
    LoggedTempRoot root;
    EXPECT_EQ(QualityLevel(15, 1), 0);
    EXPECT_EQ(QualityLevel(-2, 1), 0);
    EXPECT_EQ(CorrectionKindOf(0), 0);
    EXPECT_EQ(CorrectionKindOf(10), 0);
    const std::string log = root.logText();
    // Two calls with a bad code and two with a bad type give two entries of each sort. The
    // quotation marks belong to the searched text, so a bare 0 elsewhere in the log does not
    // count.
    EXPECT_EQ(CountOf(log, "\"false\""), 2) << log;
    EXPECT_EQ(CountOf(log, "\"0\""), 2) << log;
}

TEST(GPSQualityTest, CorrectionKinds)
{
    // Indexed by correction type. Types start at 1, so entry 0 is a filler that the loop never
    // reads.
    const int kinds[] = {-1, 2, 6, 3, 11, 3, 12, 7, 5, 7};
    for (int type = 1; type <= 9; ++type)
        EXPECT_EQ(CorrectionKindOf(type), kinds[type]) << type;
    // The kind of an HP service turns RTK fixes into HP ones.
    EXPECT_EQ(ClassifyQuality(4, 7, CorrectionKindOf(7), false), 3);
    // Type 7 maps to kind 7 and so gives HP, code 3. Type 8 maps to kind 5, which leaves the same
    // raw fix as RTK, code 2.
    EXPECT_EQ(ClassifyQuality(4, 8, CorrectionKindOf(8), false), 2);
}

TEST(GPSQualityTest, CorrectionSourceNames)
{
    struct Row { int code, type; const char* name; };
    // The name comes from code and type together. Code 3 is "HP" under type 7 but "HP/VBS" under
    // type 9. When the type names no source, code 5 falls back to "DGPS" and code 11 to "No
    // Corrections".
    const Row rows[] = {
        {1, 0, "Military"}, {2, 8, "RTK"}, {6, 8, "RTK"}, {10, 8, "RTK"},
        {3, 7, "HP"}, {3, 9, "HP/VBS"}, {7, 9, "HP/VBS"}, {4, 7, "XP"}, {8, 9, "XP/VBS"},
        {9, 4, "VBS"}, {9, 9, "VBS"},
        {5, 1, "Autonomous"}, {5, 2, "WAAS"}, {5, 3, "Beacon"}, {5, 4, "Omni*"}, {5, 9, "Omni*"},
        {5, 6, "ext RTCM"}, {5, 5, "DGPS"}, {5, 0, "DGPS"}, {5, 8, "DGPS"},
        {11, 1, "Autonomous"}, {11, 2, "WAAS"}, {11, 6, "ext RTCM"}, {11, 7, "No Corrections"},
        {11, 0, "No Corrections"},
        {12, 1, "No Position"}, {13, 1, "Invalid GPS"}, {14, 1, "No GPS"},
        {0, 1, "n/a"}, {15, 1, "n/a"}, {40, 9, "n/a"}, {-3, 1, "n/a"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GPSCorrectionSourceName(row.code, row.type), row.name) << row.code << " " << row.type;
}

TEST(GPSQualityTest, CorrectionAgeLimits)
{
    struct Row { int type, code; double age; };
    // A limit of 1e308 means in practice that the age never runs out. Type 9 depends on the code:
    // 60 seconds for VBS, but 30 for the HP codes 3 and 7. Types without an entry of their own get
    // 5 seconds.
    const Row rows[] = {
        {1, 11, 1e308}, {1, 5, 1e308}, {2, 5, 60.0}, {3, 5, 60.0}, {4, 9, 60.0}, {7, 3, 30.0},
        {9, 9, 60.0}, {9, 3, 30.0}, {9, 7, 30.0}, {0, 5, 5.0}, {5, 5, 5.0}, {6, 5, 5.0}, {8, 2, 5.0}, {12, 2, 5.0},
    };
    // The type comes first here, while GPSCorrectionSourceName takes the code first. Both are
    // ints, so swapping them would compile unnoticed.
    for (const Row& row : rows)
        EXPECT_EQ(GPSMaxCorrectionAge(row.type, row.code), row.age) << row.type << " " << row.code;
}

TEST(GPSQualityTest, OnlyTheLoggedClassificationWritesChanges)
{
    LoggedTempRoot root;
    // Counts as a change only if the last logged code was not 2. That code is remembered between
    // calls, which is why the other tests in this file classify with false.
    ClassifyQuality(4, 8, 0, true);  // 2
    ClassifyQuality(4, 8, 0, true);  // 2 again: nothing
    ClassifyQuality(5, 8, 0, false); // not logged
    ClassifyQuality(5, 8, 0, true);  // 6
    ClassifyQuality(4, 8, 0, true);  // back to 2
    const std::string log = root.logText();
    // The unlogged call must not update the remembered code either. If it did, the logged change
    // to 6 would look like a repeat and the total would be 2 instead of 3.
    EXPECT_EQ(CountOf(log, "GPS Quality changed to: 2, RTK Fixed"), 2) << log;
    EXPECT_EQ(CountOf(log, "GPS Quality changed to: 6, RTK Float"), 1) << log;
    EXPECT_EQ(CountOf(log, "GPS Quality changed to:"), 3) << log;
}

// The tracker on the vehicle alone: level and code of a raw type.
class DegradedGPSTest : public ::testing::Test
{
protected:
    // The implement is passed as not valid, so its zero level is ignored and the vehicle decides
    // alone. With the default type 8, raw 4, 5, 1 and 0 give levels 3, 2, 1 and 0.
    SDegradedGPSNotice Vehicle(int raw, int type = 8)
    {
        const int code = ClassifyQuality(raw, type, 0, false);
        return m_tracker.Update(code, QualityLevel(code, type), 0, 0, false, false);
    }

    // Each test gets a fresh tracker, because what an update returns depends on the levels seen
    // before it.
    CDegradedGPSTracker m_tracker;
};

TEST_F(DegradedGPSTest, FixedToFloatShowsTheBoxAndTheReturnClosesIt)
{
    EXPECT_EQ(Vehicle(0).m_Action, SDegradedGPSNotice::eNone); // start-up: no position yet
    // Coming back to level 3 asks for a close even though no box was shown during start-up, so a
    // close without a matching box has to be harmless.
    EXPECT_EQ(Vehicle(4).m_Action, SDegradedGPSNotice::eClose);
    EXPECT_EQ(Vehicle(4).m_Action, SDegradedGPSNotice::eNone);

    const SDegradedGPSNotice degraded = Vehicle(5);
    ASSERT_EQ(degraded.m_Action, SDegradedGPSNotice::eShow);
    EXPECT_EQ(degraded.m_Heading, "Degraded GPS: RTK Float");
    EXPECT_EQ(Vehicle(5).m_Action, SDegradedGPSNotice::eNone);

    const SDegradedGPSNotice back = Vehicle(4);
    EXPECT_EQ(back.m_Action, SDegradedGPSNotice::eClose);

    // The box message and the close message carry the fixed id.
    SThreadedMessagePtr shown = degraded.MakeMessage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_Type, kMessageBoxMessage);
    EXPECT_EQ(shown->m_SubType, SMessageBoxDataMessage::eShow);
    // Refers into the message, so shown has to stay alive while the request is read.
    const auto& request = *static_cast<SMessageBoxDataMessage&>(*shown).m_pRequest;
    EXPECT_EQ(request.m_nRequestId, 57425);
    EXPECT_EQ(request.m_IdText, "57425");
    EXPECT_EQ(request.m_IconKind, 2);
    EXPECT_EQ(request.m_Heading, "Degraded GPS: RTK Float");
    EXPECT_TRUE(request.m_Text.isEmpty());
    EXPECT_TRUE(request.m_Button0Label.isEmpty());

    SThreadedMessagePtr closed = back.MakeMessage();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->m_SubType, SMessageBoxDataMessage::eClose);
    EXPECT_EQ(static_cast<SMessageBoxDataMessage&>(*closed).m_pCloseRequest->m_IdText, "57425");
    // A notice with nothing to do yields a null message, so a caller has to test the result before
    // publishing it.
    EXPECT_FALSE(SDegradedGPSNotice().MakeMessage());
}

TEST_F(DegradedGPSTest, FirstChangeAfterStartUpShowsNothing)
{
    // The tracker starts as if the last level had been good, so the first float is already a drop
    // from 3 to 2. Being unarmed is the only thing that keeps it silent; that same update arms the
    // tracker, and the next drop is shown.
    EXPECT_EQ(m_tracker.LastLevel(), 3);
    EXPECT_FALSE(m_tracker.IsArmed());
    EXPECT_EQ(Vehicle(5).m_Action, SDegradedGPSNotice::eNone);
    EXPECT_TRUE(m_tracker.IsArmed());
    EXPECT_EQ(Vehicle(4).m_Action, SDegradedGPSNotice::eClose);
    EXPECT_EQ(Vehicle(5).m_Action, SDegradedGPSNotice::eShow);
}

TEST_F(DegradedGPSTest, EveryLossAfterAGoodStartIsShownTheFirstIncluded)
{
    // A receiver with an RTK fix from the first sentence on: no change of
    // level before the first loss of fix.
    struct Step { int raw; SDegradedGPSNotice::EAction action; const char* heading; };
    // The first good update has to arm the tracker although the level does not change from its
    // initial 3. Otherwise the loss in the third step would pass silently, as the first change
    // does in the test above.
    const Step steps[] = {
        {4, SDegradedGPSNotice::eNone, ""},
        {4, SDegradedGPSNotice::eNone, ""},
        {13, SDegradedGPSNotice::eShow, "Degraded GPS: Invalid GPS"}, // the sentence held no position
        {13, SDegradedGPSNotice::eNone, ""},
        {4, SDegradedGPSNotice::eClose, ""},
        {0, SDegradedGPSNotice::eShow, "Degraded GPS: No Position"},
        {4, SDegradedGPSNotice::eClose, ""},
        {5, SDegradedGPSNotice::eShow, "Degraded GPS: RTK Float"},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        const SDegradedGPSNotice notice = Vehicle(step.raw);
        EXPECT_EQ(notice.m_Action, step.action);
        // The heading is filled only for a box to be shown; it is empty for a close and when
        // nothing happens.
        EXPECT_EQ(notice.m_Heading, step.heading);
    }
}

TEST_F(DegradedGPSTest, OneBoxPerDropFromGood)
{
    Vehicle(0);
    Vehicle(4);
    EXPECT_EQ(Vehicle(5).m_Action, SDegradedGPSNotice::eShow); // 3 -> 2
    EXPECT_EQ(Vehicle(1).m_Action, SDegradedGPSNotice::eNone); // 2 -> 1: already shown
    EXPECT_EQ(Vehicle(0).m_Action, SDegradedGPSNotice::eNone); // 1 -> 0: disarms
    EXPECT_FALSE(m_tracker.IsArmed());
    // Being disarmed does not hold back the close, and reaching level 3 arms the tracker again, so
    // the next loss gets its own box.
    EXPECT_EQ(Vehicle(4).m_Action, SDegradedGPSNotice::eClose);
    const SDegradedGPSNotice lost = Vehicle(0);
    ASSERT_EQ(lost.m_Action, SDegradedGPSNotice::eShow); // 3 -> 0 while armed
    EXPECT_EQ(lost.m_Heading, "Degraded GPS: No Position");
}

TEST(DegradedGPSTrackerTest, TheLowerImplementLevelCounts)
{
    // vehicle code, level, implement code, level, implement valid, mark vehicle -> action, heading
    struct Step { int vc, vl, ic, il; bool valid, mark; SDegradedGPSNotice::EAction action; const char* heading; };
    // The worse of the two levels decides, but the implement counts only while its position is
    // valid: in the sixth step its level 0 is ignored and the vehicle's 2 is reported. The prefix
    // names the side at fault. It is [Imp] when the implement is lower; in the last step both are
    // at 2 and the vehicle is named.
    const Step steps[] = {
        {14, 0, 14, 0, false, false, SDegradedGPSNotice::eNone, ""},
        {2, 3, 2, 3, true, false, SDegradedGPSNotice::eClose, ""},
        {2, 3, 6, 2, true, false, SDegradedGPSNotice::eShow, "Degraded GPS: [Imp] RTK Float"},
        {2, 3, 2, 3, true, false, SDegradedGPSNotice::eClose, ""},
        {2, 3, 6, 2, false, true, SDegradedGPSNotice::eNone, ""}, // implement position not valid
        {6, 2, 13, 0, false, true, SDegradedGPSNotice::eShow, "Degraded GPS: [Veh] RTK Float"},
        {2, 3, 2, 3, true, true, SDegradedGPSNotice::eClose, ""},
        {10, 2, 10, 2, true, true, SDegradedGPSNotice::eShow, "Degraded GPS: [Veh] RTK DGPS"},
    };
    // One tracker runs through all the rows, so each result depends on the row before it and the
    // rows cannot be reordered freely.
    CDegradedGPSTracker tracker;
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        const SDegradedGPSNotice notice = tracker.Update(step.vc, step.vl, step.ic, step.il, step.valid, step.mark);
        EXPECT_EQ(notice.m_Action, step.action);
        EXPECT_EQ(notice.m_Heading, step.heading);
    }
}

TEST(GPSQualityTextsTest, StatusWindowsReadTheTextsThroughTheAssociation)
{
    CGPSQualityTexts texts;
    // Created before any source is installed, yet it reads the texts afterwards, because the
    // source is shared by all associations and not stored in each.
    const CGPSStatusAssociation association;
    QString text = "unchanged";
    association.GetQualityText(2, text);
    // Without a source the caller's text is left as it was, so a window should set a default of
    // its own first.
    EXPECT_EQ(text, "unchanged"); // no source installed yet

    CGPSStatusAssociation::SetTextSource(&texts);
    association.GetQualityText(6, text);
    EXPECT_EQ(text, "RTK Float");
    association.GetQualityShortText(6, text);
    EXPECT_EQ(text, "RTK Flt");
    association.GetSolutionText(7, text);
    EXPECT_EQ(text, "Unconverged");
    // The correction source follows the configured correction type.
    association.GetCorrectionSourceText(3, text);
    // The type has not been set on the texts yet, and the initial one gives plain "HP".
    EXPECT_EQ(text, "HP");
    texts.SetCorrectionType(eCorrectionOmniSTARHPXPVBS);
    association.GetCorrectionSourceText(3, text);
    EXPECT_EQ(text, "HP/VBS");
    texts.SetCorrectionType(eCorrectionWAAS);
    association.GetCorrectionSourceText(5, text);
    EXPECT_EQ(text, "WAAS");
    // The source is a pointer to a local object and outlives this test unless it is cleared here.
    CGPSStatusAssociation::SetTextSource(nullptr);
}
