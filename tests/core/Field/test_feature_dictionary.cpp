// The three feature dictionaries: decoding and encoding their lines, reading
// and rewriting their files, the reserved line entries, user ids, lookups,
// the lines they refuse and lookups racing reads and edits.

#include "FieldTestSupport.h"

#include "core/Field/FeatureDictionary.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

class FeatureDictionaryTest : public FieldCardTest
{
protected:
    QString File(const char* name) const { return QCard(name); }
    void WriteFile(const char* name, const std::string& text) { Write(Card(name), text); }
    std::string ReadFile(const char* name) const { return Read(Card(name)); }
};

TEST_F(FeatureDictionaryTest, PointLinesDecodeWithCDefaultsAndTheWarningRadiusRaised)
{
    CPointFeatureDictionary points(File("p.txt"));
    // Missing trailing fields of a point line count as 0, and numbers are read as far as they go:
    // 11x is 11, 3.5m is 3.5 and a word is 0. Runs of blanks in a name shrink to one. A warning
    // radius below the alarm radius is raised to it, as 5 to 10 for Big Stone, and nan also ends
    // at the alarm radius, here 3.5.
    struct Case {
        const char* line;
        int id;
        const char* name;
        int colour;
        double alarm, warning;
        int period;
        bool average;
    } cases[] = {
        {"5, Rock", 5, "Rock", 0, 0.0, 0.0, 0, false},
        {"7,  Big   Stone , 3, 10, 5, 2, 1", 7, "Big Stone", 3, 10.0, 10.0, 2, true},
        {"8, Well, 12, 2.5, 7.25, 0, 0", 8, "Well", 12, 2.5, 7.25, 0, false},
        // blanks only: not a blank line, an entry of id 0 (the padding
        // ",0" fills the name too)
        {"   ", 0, "0", 0, 0.0, 0.0, 0, false},
        // a comma inside the name moves the fields along
        {"9, Rock, small, 4, 1.5", 9, "Rock", 0, 4.0, 4.0, 0, false},
        // more than seven fields: the first seven
        {"10, Post, 1, 1, 2, 3, 1, 99", 10, "Post", 1, 1.0, 2.0, 3, true},
        {"11x, Hole, 2junk, 3.5m, nan", 11, "Hole", 2, 3.5, 3.5, 0, false},
    };
    for (const Case& c : cases) {
        // DecodeAndAssign returns a new entry that the caller must delete, or null for a line it
        // does not take.
        std::unique_ptr<SFeatureDictionaryEntry> e(points.DecodeAndAssign(c.line));
        ASSERT_NE(nullptr, e) << c.line;
        // The kind is asserted before the cast because static_cast checks nothing.
        ASSERT_EQ(SFeatureDictionaryEntry::ePoint, e->m_type) << c.line;
        const auto* p = static_cast<const SPointFeatureEntry*>(e.get());
        EXPECT_EQ(c.id, p->m_id) << c.line;
        EXPECT_EQ(c.name, p->m_name.toStdString()) << c.line;
        EXPECT_EQ(c.colour, p->m_color) << c.line;
        EXPECT_DOUBLE_EQ(c.alarm, p->m_alarmRadius) << c.line;
        EXPECT_DOUBLE_EQ(c.warning, p->m_warningRadius) << c.line;
        EXPECT_EQ(c.period, p->m_samplingPeriod) << c.line;
        EXPECT_EQ(c.average, p->m_averagePosition) << c.line;
    }
    EXPECT_EQ(nullptr, points.DecodeAndAssign(""));

    std::unique_ptr<SFeatureDictionaryEntry> raised(points.DecodeAndAssign("3001, Rock, 9, 10, 5, 0, 1"));
    QString text;
    // The raised radius is what gets written, so decoding and encoding a line can change it: 5
    // becomes 10.000000. Radii get six decimals and the line ends in CR LF.
    points.Encode(text, *raised);
    EXPECT_EQ("3001, Rock, 9, 10.000000, 10.000000, 0, 1\r\n", text.toStdString());
}

// Unlike point lines, these are not padded: a line entry needs four fields and an area entry five,
// and fewer give null. Blanks alone are refused by the line dictionary too, though for points they
// make an entry of id 0.
TEST_F(FeatureDictionaryTest, LineAndAreaLinesNeedTheirFieldsAndEncodeInTheirLayouts)
{
    CLineFeatureDictionary lines(File("l.txt"));
    std::unique_ptr<SFeatureDictionaryEntry> line(lines.DecodeAndAssign("1001, Fence, 2, 0.5"));
    ASSERT_NE(nullptr, line);
    EXPECT_DOUBLE_EQ(0.5, static_cast<const SLineFeatureEntry*>(line.get())->m_lineWidth);
    QString text;
    lines.Encode(text, *line);
    EXPECT_EQ("1001, Fence, 2, 0.500000\r\n", text.toStdString());
    EXPECT_EQ(nullptr, lines.DecodeAndAssign("1001, Fence, 2"));
    EXPECT_EQ(nullptr, lines.DecodeAndAssign("   "));

    CAreaFeatureDictionary areas(File("a.txt"));
    std::unique_ptr<SFeatureDictionaryEntry> five(areas.DecodeAndAssign("2001, Pond, 4, 0, 1"));
    ASSERT_NE(nullptr, five);
    const auto* a5 = static_cast<const SAreaFeatureEntry*>(five.get());
    EXPECT_FALSE(a5->m_productiveArea);
    EXPECT_TRUE(a5->m_hasSwaths);
    EXPECT_EQ(0, a5->m_triggerWarning);
    EXPECT_FALSE(a5->m_remoteOutput);

    std::unique_ptr<SFeatureDictionaryEntry> seven(areas.DecodeAndAssign("2002, Crop, 5, 1, 1, 2, 1"));
    ASSERT_NE(nullptr, seven);
    const auto* a7 = static_cast<const SAreaFeatureEntry*>(seven.get());
    EXPECT_TRUE(a7->m_productiveArea);
    EXPECT_TRUE(a7->m_hasSwaths);
    EXPECT_EQ(SAreaFeatureEntry::eLeavingArea, a7->m_triggerWarning);
    EXPECT_TRUE(a7->m_remoteOutput);
    text.clear();
    areas.Encode(text, *seven);
    EXPECT_EQ("2002, Crop, 5, 1, 1, 2, 1\r\n", text.toStdString());

    // six fields: the last two keep their defaults
    std::unique_ptr<SFeatureDictionaryEntry> six(areas.DecodeAndAssign("2003, Wet, 5, 1, 0, 2"));
    ASSERT_NE(nullptr, six);
    EXPECT_EQ(0, static_cast<const SAreaFeatureEntry*>(six.get())->m_triggerWarning);
    EXPECT_EQ(nullptr, areas.DecodeAndAssign("2004, Dry, 5, 1"));
}

// A line with too few fields ends the read, so the well-formed Hedge behind it is not loaded. A
// line refused for its length or colour is only skipped, and the read goes on. Both make Read
// return false.
TEST_F(FeatureDictionaryTest, TooFewFieldsStopTheReadKeepingTheEntriesBefore)
{
    WriteFile("l.txt", "1001, Fence, 2, 0.5\r\n1002, Ditch\r\n1003, Hedge, 3, 1\r\n");
    CLineFeatureDictionary lines(File("l.txt"));
    EXPECT_FALSE(lines.Read());
    ASSERT_EQ(1, lines.GetCount());
    EXPECT_EQ("Fence", lines.GetName(1001).toStdString());
    EXPECT_EQ("", lines.GetName(1003).toStdString());
    // a stopped read adds no reserved lines and leaves the file alone
    EXPECT_EQ(255, lines.GetType(900));
    // Rewriting the file now would drop the lines that were not loaded, so it must stay byte for
    // byte as it was.
    EXPECT_EQ("1001, Fence, 2, 0.5\r\n1002, Ditch\r\n1003, Hedge, 3, 1\r\n", ReadFile("l.txt"));

    WriteFile("a.txt", "2001, Pond, 4, 0, 1\n2002, Wet, 1, 0\n");
    CAreaFeatureDictionary areas(File("a.txt"));
    EXPECT_FALSE(areas.Read());
    EXPECT_EQ(1, areas.GetCount());
}

// Read itself writes the file here. The reserved ids 900, 901 and 902 go behind the existing
// entries, blank lines vanish and 0.5 becomes 0.500000.
TEST_F(FeatureDictionaryTest, ALineDictionaryWithEntriesGainsTheReservedLinesAndIsRewritten)
{
    WriteFile("l.txt", "\r\n1001, Fence, 2, 0.5\r\n\r\n");
    CLineFeatureDictionary lines(File("l.txt"));
    ASSERT_TRUE(lines.Read());
    ASSERT_EQ(4, lines.GetCount());
    const FeatureEntriesPtr entries = lines.GetEntries();
    const int ids[] = {1001, 900, 901, 902};
    const char* names[] = {"Fence", "border", "MP Section Line", "MP Hinge Line"};
    const int colours[] = {2, 0, 9, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ids[i], entries->at(i)->m_id);
        EXPECT_EQ(names[i], entries->at(i)->m_name.toStdString());
        EXPECT_EQ(colours[i], entries->at(i)->m_color);
    }
    EXPECT_EQ("1001, Fence, 2, 0.500000\r\n900, border, 0, 0.000000\r\n901, MP Section Line, 9, 0.000000\r\n"
              "902, MP Hinge Line, 10, 0.000000\r\n",
              ReadFile("l.txt"));
    // read again: nothing added twice
    ASSERT_TRUE(lines.Read());
    EXPECT_EQ(4, lines.GetCount());

    // only the missing ones are added, in their order
    WriteFile("l2.txt", "901, MP Section Line, 9, 0\r\n1001, Fence, 2, 0.5\r\n");
    CLineFeatureDictionary partial(File("l2.txt"));
    ASSERT_TRUE(partial.Read());
    const FeatureEntriesPtr p = partial.GetEntries();
    // 901 keeps its place at index 0, so only 900 and 902 are added, at indexes 2 and 3.
    ASSERT_EQ(4, p->size());
    EXPECT_EQ(900, p->at(2)->m_id);
    EXPECT_EQ(902, p->at(3)->m_id);

    WriteFile("empty.txt", "");
    CLineFeatureDictionary empty(File("empty.txt"));
    // An empty file is a good read, but it gains no reserved lines and stays empty.
    EXPECT_TRUE(empty.Read());
    EXPECT_EQ(0, empty.GetCount());
    EXPECT_EQ("", ReadFile("empty.txt"));
}

TEST_F(FeatureDictionaryTest, UserIdsSkipTheReservedRangeAndNewIdsFollowTheRange)
{
    WriteFile("p.txt", "950, Sys\r\n20, Old\r\n3\r\n");
    CPointFeatureDictionary points(File("p.txt"));
    ASSERT_TRUE(points.Read());
    // Ids in the reserved 900s do not count as user ids, so 950 is passed over and 20 is the
    // highest. The next point id is 3000 + 20 = 3020.
    EXPECT_EQ(20, points.GetHighestUserId());
    EXPECT_EQ(3020, points.GetNextUserId());
    WriteFile("p.txt", "999, Sys\r\n900, Sys\r\n");
    ASSERT_TRUE(points.Read());
    EXPECT_EQ(20, points.GetHighestUserId()) << "a read never lowers it";

    // New ids start at 3000 for points, 1000 for lines and 2000 for areas. A highest id below the
    // start gives start + highest, and one above it gives highest + 1. For 1999 that is 3000 +
    // 1999 = 4999 for points, 1999 + 1 = 2000 for lines and 2000 + 1999 = 3999 for areas.
    struct Case {
        int highest, point, line, area;
    } cases[] = {{3500, 3501, 3501, 3501}, {2999, 5999, 3000, 3000}, {999, 3999, 1999, 2999},
                 {0, 3000, 1000, 2000},    {1999, 4999, 2000, 3999}};
    CLineFeatureDictionary lines(File("l.txt"));
    CAreaFeatureDictionary areas(File("a.txt"));
    for (const Case& c : cases) {
        points.SetHighestUserId(c.highest);
        lines.SetHighestUserId(c.highest);
        areas.SetHighestUserId(c.highest);
        EXPECT_EQ(c.point, points.GetNextUserId()) << c.highest;
        EXPECT_EQ(c.line, lines.GetNextUserId()) << c.highest;
        EXPECT_EQ(c.area, areas.GetNextUserId()) << c.highest;
    }
    WriteFile("p.txt", "1000, A\r\n");
    // Reset first, since a read never lowers the highest id and the loop left it at 1999. 1000 is
    // the first id past the reserved range, and it counts.
    points.SetHighestUserId(0);
    ASSERT_TRUE(points.Read());
    EXPECT_EQ(1000, points.GetHighestUserId());
}

TEST_F(FeatureDictionaryTest, LookupsAnswerFromTheFirstEntryAndAveragingFromTheLast)
{
    // Two entries share id 3001. The name, colour and radii come from Rock, the first, but
    // averaging is true because Stone, the last, has a 1 there.
    WriteFile("p.txt", "3001, Rock, 9, 2, 4, 0, 0\r\n3001, Stone, 3, 5, 6, 0, 1\r\n");
    CPointFeatureDictionary points(File("p.txt"));
    ASSERT_TRUE(points.Read());
    EXPECT_EQ("Rock", points.GetName(3001).toStdString());
    EXPECT_EQ(9, points.GetColor(3001));
    EXPECT_EQ(0, points.GetType(3001));
    EXPECT_DOUBLE_EQ(2.0, points.GetAlarmRadius(3001));
    EXPECT_DOUBLE_EQ(4.0, points.GetWarningRadius(3001));
    EXPECT_TRUE(points.GetAveragePosition(3001));
    // absent ids
    EXPECT_EQ("", points.GetName(1).toStdString());
    // Colour 0 is also a valid colour, so this answer alone does not show that an id is absent;
    // type 255 and the radii of -1 do.
    EXPECT_EQ(0, points.GetColor(1));
    EXPECT_EQ(255, points.GetType(1));
    EXPECT_DOUBLE_EQ(-1.0, points.GetAlarmRadius(1));
    EXPECT_DOUBLE_EQ(-1.0, points.GetWarningRadius(1));
    EXPECT_FALSE(points.GetAveragePosition(1));

    // The second entry differs in every field after the id, so the checks below show that these
    // area lookups use the first one.
    WriteFile("a.txt", "2001, Pond, 4, 0, 1, 1, 1\r\n2001, Crop, 5, 1, 0, 2, 0\r\n");
    CAreaFeatureDictionary areas(File("a.txt"));
    ASSERT_TRUE(areas.Read());
    EXPECT_TRUE(areas.IsNonProductiveArea(2001));
    EXPECT_TRUE(areas.HasSwaths(2001));
    EXPECT_EQ(1, areas.GetTriggerWarning(2001));
    EXPECT_TRUE(areas.IsRemoteOutputEnabled(2001));
    EXPECT_FALSE(areas.IsNonProductiveArea(7));
    EXPECT_FALSE(areas.HasSwaths(7));
    EXPECT_EQ(0, areas.GetTriggerWarning(7));
    EXPECT_FALSE(areas.IsRemoteOutputEnabled(7));

    CLineFeatureDictionary lines(File("l.txt"));
    EXPECT_DOUBLE_EQ(-1.0, lines.GetLineWidth(1001));
}

TEST_F(FeatureDictionaryTest, AnIdInSeveralDictionariesBelongsToThePointDictionaryFirst)
{
    WriteFile("p.txt", "5, Rock\r\n");
    WriteFile("l.txt", "5, Fence, 1, 1\r\n6, Ditch, 1, 1\r\n");
    WriteFile("a.txt", "6, Pond, 1, 0, 0\r\n7, Wet, 1, 0, 0\r\n");
    CPointFeatureDictionary points(File("p.txt"));
    CLineFeatureDictionary lines(File("l.txt"));
    CAreaFeatureDictionary areas(File("a.txt"));
    ASSERT_TRUE(points.Read());
    ASSERT_TRUE(lines.Read());
    ASSERT_TRUE(areas.Read());
    // The lookup goes through these global pointers in the order points, lines, areas. Id 5 is in
    // the first two and gives points; 6 is in the last two and gives lines.
    g_pPointDictionary = &points;
    g_pLineDictionary = &lines;
    g_pAreaDictionary = &areas;
    EXPECT_EQ(&points, FindFeatureDictionary(5));
    EXPECT_EQ(&lines, FindFeatureDictionary(6));
    EXPECT_EQ(&areas, FindFeatureDictionary(7));
    EXPECT_EQ(nullptr, FindFeatureDictionary(8));
    // The globals point at objects on this test's stack, so they are cleared before those objects
    // go; a later lookup would otherwise follow dead pointers.
    g_pPointDictionary = nullptr;
    g_pLineDictionary = nullptr;
    g_pAreaDictionary = nullptr;
}

TEST_F(FeatureDictionaryTest, LongLinesAndColoursOutsideTheTableAreRefusedWhole)
{
    // 298 bytes is the longest line taken; a longer one would otherwise be
    // read in pieces, each decoded as an entry of its own.
    const std::string name298(298 - 6, 'x');
    const std::string longName(400, 'y');
    const std::string text = "3001, Rock, 1, 1, 2, 0, 0\r\n"
                             "3002, " + name298 + "\r\n" +
                             "3003, " + longName + ", 1, 1, 1, 0, 0\r\n"
                             "3004, 3005, 3006, 3007, 3008, 3009, 3010" + std::string(300, ' ') + "\n"
                             "3011, Red, 16, 1, 1, 0, 0\r\n"
                             "3012, Neg, -1, 1, 1, 0, 0\r\n"
                             "3013, Well, 15, 1, 1, 0, 0\r\n";
    ASSERT_EQ(298u, ("3002, " + name298).size());
    WriteFile("p.txt", text);
    CPointFeatureDictionary points(File("p.txt"));
    // Read returns false, yet the good entries behind the refused lines are kept, 3013 with colour
    // 15 among them. Valid colours are 0 to 15, so 16 and -1 are refused.
    EXPECT_FALSE(points.Read());
    const FeatureEntriesPtr entries = points.GetEntries();
    ASSERT_EQ(3, entries->size());
    EXPECT_EQ(3001, entries->at(0)->m_id);
    EXPECT_EQ(3002, entries->at(1)->m_id);
    EXPECT_EQ(3013, entries->at(2)->m_id);
    for (int id : {3003, 3004, 3005, 3011, 3012, 0})
        EXPECT_FALSE(points.HasId(id)) << id;
    EXPECT_EQ(3013, points.GetHighestUserId());
    EXPECT_NE(std::string::npos, Log().find("line 3 is longer than 298 bytes"));
    EXPECT_NE(std::string::npos, Log().find("line 5 has colour 16 outside the colour table"));

    // a line dictionary with a refused line keeps its file as it was
    const std::string lineText = "1001, Fence, 20, 1\r\n1002, Ditch, 1, 1\r\n";
    WriteFile("l.txt", lineText);
    CLineFeatureDictionary lines(File("l.txt"));
    EXPECT_FALSE(lines.Read());
    // The reserved lines were added in memory only. Writing the file now would delete the refused
    // Fence line from the card.
    EXPECT_EQ(lineText, ReadFile("l.txt"));
    EXPECT_TRUE(lines.HasId(900)) << "the system's lines are still offered";

    // an edit cannot bring in such a colour either
    SPointFeatureEntry bad;
    bad.m_id = 3100;
    bad.m_color = 16;
    // AppendEntry applies the colour limit of a read, and a point dictionary also refuses a line
    // entry.
    EXPECT_FALSE(points.AppendEntry(bad));
    SLineFeatureEntry wrongKind;
    EXPECT_FALSE(points.AppendEntry(wrongKind));
}

TEST_F(FeatureDictionaryTest, AMissingFileKeepsTheEntriesAndAWriteNeedsTheCard)
{
    WriteFile("p.txt", "3001, Rock, 1, 1, 2, 0, 0\r\n");
    CPointFeatureDictionary points(File("p.txt"));
    ASSERT_TRUE(points.Read());
    CPointFeatureDictionary missing(File("none.txt"));
    EXPECT_FALSE(missing.Read());
    EXPECT_NE(std::string::npos, Log().find("Unable to open Pelvan feature dictionary file"));

    SPointFeatureEntry added;
    added.m_id = 3002;
    added.m_name = "Post";
    added.m_color = 4;
    added.m_alarmRadius = 1.5;
    added.m_warningRadius = 3;
    added.m_averagePosition = true;
    ASSERT_TRUE(points.AppendEntry(added));
    Platform::Card::SetWritable(false);
    // Appending changed only the list in memory; CreateFile is what writes it. When that fails,
    // the old file is still complete, and after a good write no .tmp file remains.
    EXPECT_FALSE(points.CreateFile());
    EXPECT_EQ("3001, Rock, 1, 1, 2, 0, 0\r\n", ReadFile("p.txt"));
    Platform::Card::SetWritable(true);
    ASSERT_TRUE(points.CreateFile());
    EXPECT_EQ("3001, Rock, 1, 1.000000, 2.000000, 0, 0\r\n3002, Post, 4, 1.500000, 3.000000, 0, 1\r\n",
              ReadFile("p.txt"));
    EXPECT_FALSE(Exists(Card("p.txt.tmp")));

    // replace and remove address entries by position
    SPointFeatureEntry renamed = added;
    renamed.m_name = "Gate";
    // Positions count from 0, so with two entries 1 is the last and 2 is refused.
    EXPECT_TRUE(points.ReplaceEntry(1, renamed));
    EXPECT_FALSE(points.ReplaceEntry(2, renamed));
    EXPECT_EQ("Gate", points.GetName(3002).toStdString());
    EXPECT_TRUE(points.RemoveEntry(0));
    EXPECT_FALSE(points.RemoveEntry(5));
    EXPECT_FALSE(points.HasId(3001));
    // Reading again throws away edits that were not written. The file dates from before the rename
    // and the removal, so the name is Post again, not Gate.
    ASSERT_TRUE(points.Read());
    EXPECT_EQ("Post", points.GetName(3002).toStdString());
    points.Clear();
    EXPECT_EQ(0, points.GetCount());
}

TEST_F(FeatureDictionaryTest, LookupsOnAnotherThreadSeeWholeListsWhileTheFileIsReadAndEdited)
{
    std::string text;
    // Ids run from 3000 to 3199 in file order, so id 3150 is at position 150, which the replace
    // below depends on.
    for (int i = 0; i < 200; ++i)
        text += std::to_string(3000 + i) + ", Point " + std::to_string(i) + ", 1, 2, 4, 0, 0\r\n";
    WriteFile("p.txt", text);
    CPointFeatureDictionary points(File("p.txt"));
    ASSERT_TRUE(points.Read());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> lookups{0};
    std::thread reader([&] {
        while (!stop.load()) {
            QString name;
            double alarm = 0;
            double warning = 0;
            // One call returns the name and both radii of the same entry. Separate lookups could
            // fall on either side of an edit and give a mix.
            if (points.GetAttributes(3150, name, alarm, warning)) {
                // whichever list it saw, its entry is whole
                if (!((name == "Point 150" && alarm == 2.0 && warning == 4.0) ||
                      (name == "Edited" && alarm == 7.0 && warning == 8.0)))
                    ++bad;
            }
            // The pointer keeps this list alive and unchanged for the loop, even if the other
            // thread puts a new one in its place meanwhile.
            const FeatureEntriesPtr entries = points.GetEntries();
            for (const FeatureEntryPtr& e : entries->entries()) {
                if (e->m_name.isEmpty())
                    ++bad;
            }
            ++lookups;
        }
    });
    SPointFeatureEntry edited;
    edited.m_id = 3150;
    edited.m_name = "Edited";
    edited.m_color = 2;
    edited.m_alarmRadius = 7;
    edited.m_warningRadius = 8;
    for (int i = 0; i < 50; ++i) {
        // Each round starts from a fresh list. The replace comes before the removal, which moves
        // later entries down by one and would put id 3151 at position 150. After Clear the lookup
        // fails until the next read, which the reader accepts.
        ASSERT_TRUE(points.Read());
        ASSERT_TRUE(points.ReplaceEntry(150, edited));
        ASSERT_TRUE(points.RemoveEntry(10));
        points.Clear();
    }
    // the reader has run at least once before it is stopped
    while (lookups.load() == 0)
        std::this_thread::yield();
    // The reader is joined before bad is judged and before points is destroyed, so no lookup can
    // still be running then.
    stop.store(true);
    reader.join();
    EXPECT_EQ(0, bad.load());
}

} // namespace
