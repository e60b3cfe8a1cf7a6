// The implement record: defaults, section count and widths, lateral
// positions of sections and rows, boom ends, and its rich-text summary.
#include "core/Operations/Implement.h"

#include "utilities/UnitsConverter.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <cmath>
#include <vector>

namespace {

// Reads every slot and not only the sections in use, so a test also sees what a change of the
// count leaves behind them.
std::vector<double> Slots(const CImplement& implement)
{
    std::vector<double> widths;
    for (int i = 0; i < CImplement::kSectionSlots; ++i)
        widths.push_back(implement.getSectionWidth(i));
    return widths;
}

// The list is taken by value and filled up with -1.0, the mark of a slot that holds no width, so a
// test names only the slots that matter.
std::vector<double> Expected(std::vector<double> used)
{
    used.resize(CImplement::kSectionSlots, -1.0);
    return used;
}

// Plain text of the description, its lines joined with " | ".
std::string Lines(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QString text = document.toPlainText();
    // A line break and the end of a paragraph are separate characters in Qt's text, so both are
    // turned into a newline before the text is split.
    text.replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
    return text.split('\n').join(" | ").toStdString();
}

// Unit system 0 gives metres, as in "20.00 m"; the tests further down use 1 for feet and inches
// and 2 for decimal feet.
const CUnitsConverter kMetric(0);

// A length as the implement's forms write it.
QString L(double metres)
{
    return kMetric.FormatDistance(metres, CUnitsConverter::kLengthDecimals);
}

// Uses the same separator as Lines, so that an expected text can be compared with a description
// directly.
std::string Join(const QString& a, const QString& b, const QString& c)
{
    return (a + " | " + b + " | " + c).toStdString();
}

} // namespace

// The spacing is 20 m / 32 rows = 0.625 m. The application width comes from the single section and
// not from the implement's width, which is why it is 21 and not 20.
TEST(ImplementTest, NewImplementHasTheDefaults)
{
    const CImplement implement;
    EXPECT_EQ(implement.getName(), "New implement");
    EXPECT_EQ(implement.getWidth(), 20.0);
    EXPECT_EQ(implement.getRows(), 32);
    EXPECT_EQ(implement.getRowSpacing(), 0.625);
    EXPECT_EQ(implement.getSectionCount(), 1);
    EXPECT_EQ(implement.getApplicationWidth(), 21.0);
    EXPECT_EQ(Slots(implement), Expected({21.0}));
    EXPECT_EQ(implement.getMountTypeName(), "fixed");
    EXPECT_FALSE(implement.hasLeftFenceSection());
    EXPECT_FALSE(implement.hasRightFenceSection());
}

// The spacing divides by the row count, so zero and negative counts have to give 0 instead of an
// infinite or negative spacing.
TEST(ImplementTest, RowSpacingIsZeroWithoutRows)
{
    for (int rows : {0, -3}) {
        CImplement implement;
        implement.setRows(rows);
        EXPECT_EQ(implement.getRowSpacing(), 0.0) << rows;
    }
}

TEST(ImplementTest, MountTypeNames)
{
    CImplement implement;
    // The setter does not keep a number outside the known types: 7 is stored as the towed mount.
    implement.setMountType(7);
    EXPECT_EQ(implement.getMountType(), CImplement::eTowedMount);
    EXPECT_EQ(implement.getMountTypeName(), "towed");
    implement.setMountType(0);
    EXPECT_EQ(implement.getMountTypeName(), "fixed");
}

TEST(ImplementTest, GrowingCopiesTheLastWidthAndMarksTheRest)
{
    CImplement implement;
    implement.setSectionCount(3);
    EXPECT_EQ(Slots(implement), Expected({21.0, 21.0, 21.0}));
    EXPECT_EQ(implement.getApplicationWidth(), 63.0);

    // New sections take the width of the last one in use, not the default: after this, slots 3 and
    // 4 become 4.0 and not 21.0.
    implement.setSectionWidth(2, 4.0);
    implement.setSectionCount(5);
    EXPECT_EQ(Slots(implement), Expected({21.0, 21.0, 4.0, 4.0, 4.0}));
}

TEST(ImplementTest, SectionCountIsHeldWithinOneToThirtyTwo)
{
    CImplement implement;
    // A count above the limit is held at 32 and the new sections still get their width, so the
    // total is 32 * 21 = 672 m. Index 31 is the last section and 32 reads as unused.
    implement.setSectionCount(40);
    EXPECT_EQ(implement.getSectionCount(), 32);
    EXPECT_EQ(implement.getApplicationWidth(), 32 * 21.0);
    EXPECT_EQ(implement.getSectionWidth(31), 21.0);
    EXPECT_EQ(implement.getSectionWidth(32), -1.0);
    implement.setSectionCount(0);
    EXPECT_EQ(implement.getSectionCount(), 1);
    EXPECT_EQ(implement.getApplicationWidth(), 21.0);
}

// The total counts only the sections in use, 2 * 21 = 42, while the dropped slots 2 and 3 keep
// 21.0 and 2.5.
TEST(ImplementTest, ShrinkingKeepsTheDroppedWidths)
{
    CImplement implement;
    implement.setSectionCount(4);
    implement.setSectionWidth(3, 2.5);
    implement.setSectionCount(2);
    EXPECT_EQ(implement.getApplicationWidth(), 42.0);
    EXPECT_EQ(Slots(implement), Expected({21.0, 21.0, 21.0, 2.5}));
}

TEST(ImplementTest, SetSectionWidthOnlyTouchesSectionsInUse)
{
    CImplement implement;
    implement.setSectionCount(3);
    // Index -1 sets all sections in use at once. It has this meaning only when setting; reading
    // index -1 gives -1.0.
    implement.setSectionWidth(-1, 5.0);
    EXPECT_EQ(Slots(implement), Expected({5.0, 5.0, 5.0}));
    // With three sections, index 3 is the first one not in use. It, -2 and 40 must change nothing,
    // neither a slot in use nor one behind.
    implement.setSectionWidth(3, 9.0);
    implement.setSectionWidth(-2, 9.0);
    implement.setSectionWidth(40, 9.0);
    EXPECT_EQ(Slots(implement), Expected({5.0, 5.0, 5.0}));
    EXPECT_EQ(implement.getSectionWidth(-1), -1.0);
    EXPECT_EQ(implement.getSectionWidth(33), -1.0);
}

TEST(ImplementTest, ApplicationWidthIsSharedByTheSections)
{
    CImplement implement;
    implement.setSectionCount(6);
    implement.setSectionCount(4); // slots 4 and 5 keep 21.0 until the width is set
    // Each of the four sections gets 12 / 4 = 3.0, and the slots behind them go back to -1.0,
    // unlike when the count shrinks.
    implement.setApplicationWidth(12.0);
    EXPECT_EQ(Slots(implement), Expected({3.0, 3.0, 3.0, 3.0}));
    EXPECT_EQ(implement.getApplicationWidth(), 12.0);
}

// Positions are measured from the middle of the boom, negative to the left. The first edge is -10
// / 2 = -5 and each width is added in turn, giving edges at -5, -3, 0 and 5.
TEST(ImplementTest, SectionEdgesAndCentres)
{
    CImplement implement;
    implement.setSectionCount(3);
    implement.setSectionWidth(0, 2.0);
    implement.setSectionWidth(1, 3.0);
    implement.setSectionWidth(2, 5.0); // W = 10
    struct Row { int k; double left, right, centre; };
    for (const Row& row : {Row{0, -5.0, -3.0, -4.0}, Row{1, -3.0, 0.0, -1.5}, Row{2, 0.0, 5.0, 2.5}}) {
        SCOPED_TRACE(row.k);
        EXPECT_DOUBLE_EQ(implement.getSectionLeftEdge(row.k), row.left);
        EXPECT_DOUBLE_EQ(implement.getSectionRightEdge(row.k), row.right);
        EXPECT_DOUBLE_EQ(implement.getSectionCentre(row.k), row.centre);
    }
    double left = 0.0, right = 0.0;
    // Both ends of a span are included: 1 to 1 is section 1 alone, and 0 to 2 is the whole boom.
    implement.getSectionSpanEdges(1, 1, left, right);
    EXPECT_DOUBLE_EQ(left, -3.0);
    EXPECT_DOUBLE_EQ(right, 0.0);
    implement.getSectionSpanEdges(0, 2, left, right);
    EXPECT_DOUBLE_EQ(left, -5.0);
    EXPECT_DOUBLE_EQ(right, 5.0);
}

// Half of the 0.2 m goes through a float, so the edges are the float nearest to 0.1 and not the
// double. The comparisons are exact on purpose: working in double throughout would change the
// result and fail here.
TEST(ImplementTest, SpanEdgesTakeHalfTheWidthInSinglePrecision)
{
    CImplement implement;
    implement.setSectionCount(2);
    implement.setApplicationWidth(0.2); // 0.1 each, half width 0.1 not exact in float
    double left = 0.0, right = 0.0;
    implement.getSectionSpanEdges(0, 1, left, right);
    EXPECT_EQ(left, -static_cast<double>(0.1f));
    EXPECT_EQ(right, static_cast<double>(0.1f));
    EXPECT_NE(left, -0.1);
}

// Rows are counted from the edge of the 20 m width, at -10, but the outer rows reach out to the
// application width at 10.5 on either side. Rows 4 to 7 lie inside and run from -7.5 to -5; row 0
// alone is widened on its left only.
TEST(ImplementTest, RowSpanEdgesWidenTheOuterRows)
{
    CImplement implement; // 20 m, 32 rows, 21 m application width
    double left = 0.0, right = 0.0;
    implement.getRowSpanEdges(0, 31, left, right);
    EXPECT_DOUBLE_EQ(left, -10.5);
    EXPECT_DOUBLE_EQ(right, 10.5);
    implement.getRowSpanEdges(4, 7, left, right);
    EXPECT_DOUBLE_EQ(left, 4 * 0.625 - 10.0);
    EXPECT_DOUBLE_EQ(right, 8 * 0.625 - 10.0);
    implement.getRowSpanEdges(0, 0, left, right);
    EXPECT_DOUBLE_EQ(left, -10.5);
    EXPECT_DOUBLE_EQ(right, -10.0 + 0.625);
}

// The index is the whole part of (offset + 10) / 0.625, held within 0 and 31: -9.4 gives 0.96 and
// so row 0, -9.3 gives 1.12 and so row 1, and 10.0 gives 32, held at 31. NaN needs a case of its
// own, as converting it to an integer is undefined.
TEST(ImplementTest, RowIndexIsHeldWithinTheRows)
{
    const CImplement implement; // 20 m, 32 rows of 0.625 m
    struct Row { double offset; int row; };
    for (const Row& row : {Row{-50.0, 0}, Row{-10.0, 0}, Row{-9.4, 0}, Row{-9.3, 1}, Row{0.0, 16},
                           Row{9.9, 31}, Row{10.0, 31}, Row{50.0, 31}, Row{NAN, 0}}) {
        EXPECT_EQ(implement.getRowIndexAt(row.offset), row.row) << row.offset;
    }
}

// The heading is in radians clockwise from north, and each end lies half the width, 10.5 m, from
// the point. The left end is at east - 10.5 * cos(heading) and north + 10.5 * sin(heading), the
// right end opposite.
TEST(ImplementTest, BoomEndsLieAcrossTheHeading)
{
    const CImplement implement; // application width 21 m
    const ENUPoint point{100.0, 200.0, 3.0};
    struct Row { double heading; double leftE, leftN, rightE, rightN; };
    const Row rows[] = {
        {0.0, 89.5, 200.0, 110.5, 200.0},          // north: west and east
        {M_PI / 2, 100.0, 210.5, 100.0, 189.5},    // east: north and south
        {M_PI, 110.5, 200.0, 89.5, 200.0},         // south: east and west
        {3 * M_PI / 2, 100.0, 189.5, 100.0, 210.5} // west: south and north
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.heading);
        ENUPoint left{}, right{};
        implement.getBoomEnds(point, row.heading, left, right);
        // A tolerance is needed because M_PI / 2 is rounded and its cosine is not quite zero. The
        // height is passed through unchanged and can be compared exactly.
        EXPECT_NEAR(left.east, row.leftE, 1e-9);
        EXPECT_NEAR(left.north, row.leftN, 1e-9);
        EXPECT_NEAR(right.east, row.rightE, 1e-9);
        EXPECT_NEAR(right.north, row.rightN, 1e-9);
        EXPECT_EQ(left.up, 3.0);
        EXPECT_EQ(right.up, 3.0);
    }
}

TEST(ImplementDescriptionTest, NewImplement)
{
    // The first two checks build their lengths with the same formatter as the code; the last one
    // spells the text out, so a change of the formatter's precision shows too.
    const QString html = CImplement().getHtmlDescription(kMetric);
    EXPECT_EQ(html, "<b>New implement</b><br>" + L(20.0) + " swath width<br>" + L(21.0)
                        + " application width, 32 rows");
    EXPECT_EQ(Lines(html), Join("New implement", L(20.0) + " swath width", L(21.0) + " application width, 32 rows"));
    // Centimetres, whole metres too, as the boom setup shows them.
    EXPECT_EQ(Lines(html), "New implement | 20.00 m swath width | 21.00 m application width, 32 rows");
}

// The sign of the offset becomes the word left or right and an offset of 0 is not mentioned.
// Sections and rows are named only when there is more than one, so one of each leaves the width
// alone.
TEST(ImplementDescriptionTest, OffsetSectionsAndSingleRow)
{
    struct Row { double offset; int sections; int rows; QString line1; QString line2; };
    const Row rows[] = {
        // The offset by its size, and the three lengths with one precision
        // whatever their values.
        {-0.5, 1, 32, "20.00 m swath width with 0.50 m offset left", "21.00 m application width, 32 rows"},
        {1.25, 1, 32, "20.00 m swath width with 1.25 m offset right", "21.00 m application width, 32 rows"},
        {2.0, 1, 32, "20.00 m swath width with 2.00 m offset right", "21.00 m application width, 32 rows"},
        {0.0, 3, 1, L(20) + " swath width", L(63) + " application width, 3 sections"},
        {0.0, 2, 8, L(20) + " swath width", L(42) + " application width, 2 sections, 8 rows"},
        {0.0, 1, 1, L(20) + " swath width", L(21) + " application width"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line1.toStdString() + " / " + row.line2.toStdString());
        CImplement implement;
        implement.setAntennaLeftRightOffset(row.offset);
        implement.setSectionCount(row.sections);
        implement.setRows(row.rows);
        EXPECT_EQ(Lines(implement.getHtmlDescription(kMetric)), Join("New implement", row.line1, row.line2));
    }
}

TEST(ImplementDescriptionTest, NameIsShownAsText)
{
    CImplement implement;
    // The name has markup and an ampersand of its own. They must be escaped in the HTML, or the
    // name would end the bold text early and add a line; as plain text it reads as it was typed.
    implement.setName("Disc <b>& roller</b><br>");
    const QString html = implement.getHtmlDescription(kMetric);
    EXPECT_TRUE(html.startsWith("<b>Disc &lt;b&gt;&amp; roller&lt;/b&gt;&lt;br&gt;</b><br>")) << html.toStdString();
    EXPECT_EQ(Lines(html), Join("Disc <b>& roller</b><br>", L(20) + " swath width", L(21) + " application width, 32 rows"));
}

TEST(ImplementDescriptionTest, LengthsFollowTheUnits)
{
    const CUnitsConverter feet(2);
    // Both widths in hundredths of a foot (68.90' beside 65.62').
    auto F = [&feet](double metres) { return feet.FormatDistance(metres, CUnitsConverter::kLengthDecimals); };
    // Makes sure that the two unit systems write different texts; otherwise the check below would
    // pass even if the units were ignored.
    EXPECT_NE(F(20), L(20));
    EXPECT_EQ(Lines(CImplement().getHtmlDescription(feet)),
              Join("New implement", F(20) + " swath width", F(21) + " application width, 32 rows"));
}

// In feet and inches the widths and the offset beside them in tenths of an
// inch, as the boom setup shows them, whatever their values.
TEST(ImplementDescriptionTest, NeighbouringLengthsShareTheirPrecision)
{
    const CUnitsConverter feet(1);
    CImplement implement;
    // The width is exactly 120 feet and each section 60. The offset of 10.677 m is 35 feet and
    // 0.354 inches, shown as 0.4, so whole and broken values stand side by side with one decimal.
    implement.setWidth(36.576);
    implement.setAntennaLeftRightOffset(10.677);
    implement.setSectionCount(2);
    implement.setSectionWidth(0, 18.288);
    implement.setSectionWidth(1, 18.288);
    implement.setRows(1);
    EXPECT_EQ(Lines(implement.getHtmlDescription(feet)),
              Join("New implement", "120' 0.0\" swath width with 35' 0.4\" offset right",
                   "120' 0.0\" application width, 2 sections"));
    // Minus 0.3048 m is exactly one foot to the left, and the inches are still written as 0.0.
    implement.setAntennaLeftRightOffset(-0.3048);
    EXPECT_EQ(Lines(implement.getHtmlDescription(feet)),
              Join("New implement", "120' 0.0\" swath width with 1' 0.0\" offset left",
                   "120' 0.0\" application width, 2 sections"));
}
