// Section grouping, section layouts and combined layouts: the zones the
// coverage layer records come from here.

#include "core/Operations/CombinedSectionLayout.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/SectionGrouping.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Checks how a bit mask of lit sections becomes runs, how a layout turns those runs into zones
// measured from its left edge, and how several layouts act as one. The usual path is SetWidths for
// the section count and widths, SetSectionOnMask to light sections, then ZonesOf or GroupsOf to
// flatten the answer into pairs that compare in one step. Varieties and part layouts are passed
// and compared by address, so they are locals that stay alive through the checks.
typedef std::vector<std::pair<int, int>> Groups;

// Both ends of a pair are inclusive, so a lone lit section 5 comes out as {5, 5}.
Groups GroupsOf(const CSectionGrouping& grouping)
{
    Groups groups;
    for (int i = 0; i < grouping.GetGroupCount(); ++i)
        groups.emplace_back(grouping.GetGroupFirst(i), grouping.GetGroupLast(i));
    return groups;
}

struct SMaskCase {
    unsigned int mask;
    Groups groups;
};

std::vector<std::pair<double, double>> ZonesOf(CSectionLayout& layout)
{
    std::vector<std::pair<double, double>> zones;
    for (int i = 0; i < layout.GetZoneCount(); ++i) {
        // No zone expected here starts below 0, so an edge left unwritten would show up as -1.
        double left = -1.0;
        double right = -1.0;
        layout.GetZoneEdges(i, left, right);
        zones.emplace_back(left, right);
    }
    return zones;
}

// Leaves the mask alone: a new layout still needs SetSectionOnMask before it has zones, and one
// already lit keeps its lit sections.
void SetWidths(CSectionLayout& layout, const std::vector<double>& widths)
{
    layout.SetSectionCount(static_cast<int>(widths.size()));
    for (size_t i = 0; i < widths.size(); ++i)
        layout.SetSectionWidth(static_cast<int>(i), widths[i]);
}

} // namespace

TEST(SectionGrouping, MasksGiveTheirRunsOfSections)
{
    Groups all16;
    for (int i = 0; i < 16; ++i)
        all16.emplace_back(2 * i, 2 * i);
    // 0x6D is binary 1101101: bits 0, 2, 3, 5 and 6 are set, which makes the runs 0-0, 2-3 and
    // 5-6. In masks with bit 31 set, the last run has to be closed although no clear bit follows
    // it.
    const SMaskCase cases[] = {
        {0u, {}},
        {0x6Du, {{0, 0}, {2, 3}, {5, 6}}},
        {0x80000000u, {{31, 31}}},
        {0xC0000000u, {{30, 31}}},
        {0xFFFFFFFFu, {{0, 31}}},
        {0x5555u, {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}, {12, 12}, {14, 14}}},
        // Sixteen runs (an outside controller's alternate sections): all kept.
        {0x55555555u, all16},
    };
    for (const SMaskCase& c : cases) {
        CSectionGrouping grouping;
        // 0x80000000 and above become negative ints here, so Build has to read its argument as a
        // bit pattern.
        grouping.Build(static_cast<int>(c.mask));
        EXPECT_EQ(GroupsOf(grouping), c.groups) << std::hex << c.mask;
    }
}

TEST(SectionGrouping, MoreThanEightRunsAreNotedInTheLogAndKept)
{
    LoggedTempRoot root(8);
    CSectionGrouping grouping;
    grouping.Build(0x5555);
    // Eight runs are within bounds. Lines logged before the root was made
    // (another case's masks in the same process) may reach this log, so
    // only this mask is looked for.
    EXPECT_EQ(root.logText().find("Section mask 0x00005555"), std::string::npos);
    // Bits 0, 2, 4 up to 16 make nine runs. The ninth is logged but still stored, as its first
    // section 16 shows.
    grouping.Build(0x15555);
    EXPECT_EQ(grouping.GetGroupCount(), 9);
    EXPECT_EQ(grouping.GetGroupFirst(8), 16);
    EXPECT_NE(root.logText().find("Section mask 0x00015555 has 9 runs"), std::string::npos);
}

TEST(SectionGrouping, AssignAndCompare)
{
    // First and last section in turn, two numbers per run: 0-1 and 4-6. 0x73 is binary 1110011 and
    // gives the same runs; 0x33 ends the second at 5, so equality has to look at the ends too.
    const int values[] = {0, 1, 4, 6};
    CSectionGrouping a;
    a.Assign(2, values);
    CSectionGrouping b;
    b.Build(0x73);
    EXPECT_TRUE(a == b);
    b.Build(0x33);
    EXPECT_FALSE(a == b);
    a.Clear();
    EXPECT_EQ(a.GetGroupCount(), 0);
}

TEST(SectionLayout, LitRunsBecomeZones)
{
    CSectionLayout layout;
    SetWidths(layout, {2.0, 3.0, 5.0});
    layout.SetSectionOnMask(0x5);
    const Groups expectedGroups = {{0, 0}, {2, 2}};
    EXPECT_EQ(GroupsOf(layout.GetGrouping()), expectedGroups);
    // Section 2 starts at 2 + 3 = 5 because the dark section 1 still takes up its width; the total
    // counts it as well.
    const std::vector<std::pair<double, double>> zones = {{0.0, 2.0}, {5.0, 10.0}};
    EXPECT_EQ(ZonesOf(layout), zones);
    EXPECT_TRUE(layout.IsAnySectionOn());
    EXPECT_DOUBLE_EQ(layout.GetTotalWidth(), 10.0);
}

TEST(SectionLayout, VarietyEdgesSplitZonesExceptNearTheRightEdge)
{
    CVariety a;
    a.SetName("Alder");
    CVariety b;
    b.SetName("Birch");
    {
        CSectionLayout layout;
        SetWidths(layout, {5.0, 5.0});
        // Four rows over 10 m are 2.5 m each, so the variety changes at 2 x 2.5 = 5.0. Without
        // that edge the two lit sections would be one zone 0..10.
        layout.SetRowCount(4);
        layout.SetRowVariety(0, &a);
        layout.SetRowVariety(1, &a);
        layout.SetRowVariety(2, &b);
        layout.SetRowVariety(3, &b);
        layout.SetSectionOnMask(0x3);
        const std::vector<std::pair<double, double>> zones = {{0.0, 5.0}, {5.0, 10.0}};
        EXPECT_EQ(ZonesOf(layout), zones);
        EXPECT_EQ(layout.GetZoneVariety(0), &a);
        EXPECT_EQ(layout.GetZoneVariety(1), &b);
    }
    {
        // 200 rows over 10 m: the last row (9.95 .. 10) has another variety.
        CSectionLayout layout;
        // A row is 10 / 200 = 0.05 m wide. Splitting at 9.95 would leave a sliver of that width,
        // so an edge this close to the right makes no zone.
        SetWidths(layout, {10.0});
        layout.SetRowCount(200);
        for (int r = 0; r < 199; ++r)
            layout.SetRowVariety(r, &a);
        layout.SetRowVariety(199, &b);
        layout.SetSectionOnMask(0x1);
        ASSERT_EQ(layout.GetZoneCount(), 1);
        EXPECT_EQ(ZonesOf(layout)[0], std::make_pair(0.0, 10.0));
    }
}

TEST(SectionLayout, SameMaskTwiceLeavesTheChangedFlag)
{
    CSectionLayout layout;
    SetWidths(layout, {3.0, 3.0});
    layout.SetSectionOnMask(0x3);
    EXPECT_TRUE(layout.TestAndClearChanged());
    EXPECT_FALSE(layout.TestAndClearChanged());
    // Setting the mask already in place must not raise the flag again.
    layout.SetSectionOnMask(0x3);
    EXPECT_FALSE(layout.TestAndClearChanged());
    layout.SetSectionOnMask(0x1);
    EXPECT_TRUE(layout.TestAndClearChanged());
}

TEST(SectionLayout, MaskBitsAboveTheSectionsAreIgnored)
{
    CSectionLayout layout;
    SetWidths(layout, {3.0, 3.0});
    layout.SetSectionOnMask(0xFFFFFFFC);
    EXPECT_EQ(layout.GetZoneCount(), 0);
}

TEST(SectionLayout, AppliedRateIsTheAverageSinceTheLastStamp)
{
    CSectionLayout layout;
    CCoveragePolygon first;
    layout.AddAppliedRateSample(10.0);
    layout.AddAppliedRateSample(30.0);
    // Stores the mean of 10 and 30 and starts the averaging afresh. With no new sample the next
    // stamp repeats 20; after a sample of 50 it gives 50, not the mean of all three, 30.
    layout.StampAppliedRate(0, first);
    EXPECT_DOUBLE_EQ(first.GetRate(), 20.0);
    CCoveragePolygon second;
    layout.StampAppliedRate(0, second);
    EXPECT_DOUBLE_EQ(second.GetRate(), 20.0);
    layout.AddAppliedRateSample(50.0);
    CCoveragePolygon third;
    layout.StampAppliedRate(0, third);
    EXPECT_DOUBLE_EQ(third.GetRate(), 50.0);
}

TEST(SectionLayout, RowsOfOneNameShareTheFirstObject)
{
    CSectionLayout layout;
    layout.SetRowCount(3);
    CVariety first;
    first.SetName("Maple");
    CVariety second;
    second.SetName("Maple");
    // The colours differ, so the rows are matched by name: row 1 is given &second but holds
    // &first.
    second.SetColour(qRgb(1, 2, 3));
    layout.SetRowVariety(0, &first);
    layout.SetRowVariety(1, &second);
    EXPECT_EQ(layout.GetRowVariety(1), &first);
    EXPECT_TRUE(layout.HasVariety(&second));
    EXPECT_EQ(layout.CountVarietyRuns(), 2); // rows 0-1 Maple, row 2 none
    int firstRow = -1;
    int lastRow = -1;
    layout.GetVarietyRunRows(0, firstRow, lastRow);
    EXPECT_EQ(firstRow, 0);
    EXPECT_EQ(lastRow, 1);
    // Run 5 does not exist, so the outputs must keep what the caller put in.
    firstRow = lastRow = 77;
    layout.GetVarietyRunRows(5, firstRow, lastRow);
    EXPECT_EQ(firstRow, 77);
    EXPECT_EQ(layout.GetVarietyOfRun(5), nullptr);
}

TEST(SectionLayout, RowAndSectionIndexesOutsideTheTablesAreIgnored)
{
    CSectionLayout layout;
    CVariety v;
    v.SetName("Oak");
    layout.SetRowVariety(-1, &v);
    layout.SetRowVariety(214, &v);
    layout.SetRowVariety(100000, &v);
    EXPECT_EQ(layout.GetRowVariety(214), nullptr);
    // Sections end at 31. The total of 0 after the count is cut to 32 shows that neither stray
    // width landed in the table.
    layout.SetSectionWidth(32, 5.0);
    layout.SetSectionWidth(-3, 5.0);
    layout.SetSectionCount(40);
    EXPECT_EQ(layout.GetSectionCount(), 32);
    EXPECT_DOUBLE_EQ(layout.GetTotalWidth(), 0.0);
    layout.SetRowCount(500);
    EXPECT_EQ(layout.GetRowCount(), 214);
}

TEST(SectionLayout, ManyVarietyEdgesKeepAtMostThirtyTwoZones)
{
    CSectionLayout layout;
    SetWidths(layout, {214.0});
    layout.SetRowCount(214);
    // Sized up front, because the layout gets the address of each element and a growing vector
    // would move them. The names differ since rows of equal name would form no edge.
    std::vector<CVariety> varieties(214);
    for (int r = 0; r < 214; ++r) {
        varieties[static_cast<size_t>(r)].SetName(QString("V%1").arg(r));
        layout.SetRowVariety(r, &varieties[static_cast<size_t>(r)]);
    }
    layout.SetSectionOnMask(0x1);
    // 214 rows of 1 m would make 214 zones. At the limit the last zone takes all that is left, 31
    // to 214.
    ASSERT_EQ(layout.GetZoneCount(), 32);
    double left = 0.0;
    double right = 0.0;
    layout.GetZoneEdges(31, left, right);
    EXPECT_DOUBLE_EQ(left, 31.0);
    EXPECT_DOUBLE_EQ(right, 214.0);
}

TEST(CombinedSectionLayout, PartsLieSideBySide)
{
    CSectionLayout a;
    SetWidths(a, {2.0, 2.0, 2.0});
    a.SetSectionOnMask(0x5); // zones 0..2 and 4..6
    CSectionLayout b;
    SetWidths(b, {1.0, 2.0, 1.0});
    b.SetSectionOnMask(0x2); // zone 1..3
    CCombinedSectionLayout combined;
    EXPECT_DOUBLE_EQ(combined.GetTotalWidth(), 0.0);
    EXPECT_EQ(combined.GetZoneCount(), 0);
    EXPECT_EQ(combined.GetMaterialType(), 6);
    EXPECT_FALSE(combined.IsAnySectionOn());
    ASSERT_TRUE(combined.AddLayout(&a));
    ASSERT_TRUE(combined.AddLayout(&b));
    EXPECT_EQ(combined.GetZoneCount(), 3);
    double left = 0.0;
    double right = 0.0;
    // Zone 2 is b's zone 1..3 moved right by the full width of a, 6, dark section included.
    combined.GetZoneEdges(2, left, right);
    EXPECT_DOUBLE_EQ(left, 7.0);
    EXPECT_DOUBLE_EQ(right, 9.0);
    left = right = -5.0;
    combined.GetZoneEdges(3, left, right);
    EXPECT_DOUBLE_EQ(left, -5.0);
    EXPECT_TRUE(combined.IsAnySectionOn());
    EXPECT_DOUBLE_EQ(combined.GetTotalWidth(), 10.0);
}

TEST(CombinedSectionLayout, RowsMapToTheirPartAndAFifthPartIsRefused)
{
    LoggedTempRoot root;
    CSectionLayout a;
    a.SetRowCount(4);
    CSectionLayout b;
    b.SetRowCount(6);
    CCombinedSectionLayout combined;
    combined.AddLayout(&a);
    combined.AddLayout(&b);
    EXPECT_EQ(combined.GetRowCount(), 10);
    CVariety v;
    v.SetName("Elm");
    // Rows are numbered through the parts in the order of adding: a has rows 0 to 3, so combined
    // row 5 is row 5 - 4 = 1 of b.
    combined.SetRowVariety(5, &v);
    EXPECT_EQ(b.GetRowVariety(1), &v);
    EXPECT_EQ(combined.GetRowVariety(5), &v);
    EXPECT_EQ(a.GetRowVariety(1), nullptr);
    CSectionLayout c;
    CSectionLayout d;
    CSectionLayout e;
    EXPECT_TRUE(combined.AddLayout(&c));
    EXPECT_TRUE(combined.AddLayout(&d));
    EXPECT_FALSE(combined.AddLayout(&e));
    EXPECT_EQ(combined.GetLayoutCount(), 4);
}

TEST(CombinedSectionLayout, ChangesAreReportedPartByPart)
{
    CSectionLayout a;
    CSectionLayout b;
    CCombinedSectionLayout combined;
    combined.AddLayout(&a);
    combined.AddLayout(&b);
    // Both parts start changed: the first call clears a, the second b.
    EXPECT_TRUE(combined.TestAndClearChanged());
    EXPECT_TRUE(combined.TestAndClearChanged());
    EXPECT_FALSE(combined.TestAndClearChanged());
    // A change made directly on a part is seen through the combination. One call clears one part's
    // flag, so a caller has to repeat it until it gets false.
    b.SetMaterialType(3);
    EXPECT_TRUE(combined.TestAndClearChanged());
    EXPECT_FALSE(combined.TestAndClearChanged());
}

TEST(SectionLayout, NewWidthsUnderTheSameMaskMoveTheZones)
{
    CSectionLayout layout;
    SetWidths(layout, {3.0, 3.0});
    layout.SetSectionOnMask(0x3);
    EXPECT_EQ(ZonesOf(layout), (std::vector<std::pair<double, double>>{{0.0, 6.0}}));
    // No new mask is set: the zones have to follow the widths under the mask already in place.
    // With the count cut to 1 below, bit 1 has no section any more and the zone ends at 6.
    SetWidths(layout, {6.0, 6.0});
    EXPECT_EQ(ZonesOf(layout), (std::vector<std::pair<double, double>>{{0.0, 12.0}}));
    layout.SetSectionCount(1);
    EXPECT_EQ(ZonesOf(layout), (std::vector<std::pair<double, double>>{{0.0, 6.0}}));
}
