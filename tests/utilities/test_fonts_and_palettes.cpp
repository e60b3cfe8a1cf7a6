// The shared fonts and colour palettes.

#include "utilities/FontsAndPalettes.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

struct SFontCase {
    // Points at the shared font itself, so the checks run on the object the program uses rather
    // than on a copy.
    const QFont* font;
    const char* family;
    // In pixels, not points: it is compared with pixelSize.
    int size;
    bool bold;
};

TEST(FontsAndPalettes, FontsHaveTheirFamilySizeAndWeight)
{
    const SFontCase cases[] = {
        {&kFontHelvetica10, "helvetica", 10, false},     {&kFontHelvetica16, "helvetica", 16, false},
        {&kFontHelvetica18, "helvetica", 18, false},     {&kFontHelvetica24, "helvetica", 24, false},
        {&kFontHelvetica12Bold, "helvetica", 12, true},  {&kFontHelvetica16Bold, "helvetica", 16, true},
        {&kFontHelvetica18Bold, "helvetica", 18, true},  {&kFontHelvetica24Bold, "helvetica", 24, true},
        {&kFontFixed14Bold, "fixed", 14, true},
    };
    for (const SFontCase& c : cases) {
        SCOPED_TRACE(c.size);
        // family() gives the name that was asked for, whatever font is installed; the match is
        // looked at through QFontInfo further down.
        EXPECT_EQ(c.font->family(), QString(c.family));
        EXPECT_EQ(c.font->pixelSize(), c.size);
        EXPECT_EQ(c.font->weight(), c.bold ? QFont::Bold : QFont::Normal);
        EXPECT_FALSE(c.font->italic());
        // Resolved against the installed fonts, the size holds in pixels.
        EXPECT_EQ(QFontInfo(*c.font).pixelSize(), c.size);
    }
    // Asked of the resolved font, so it fails if "fixed" ends up as a proportional one.
    EXPECT_TRUE(QFontInfo(kFontFixed14Bold).fixedPitch());
}

TEST(FontsAndPalettes, FamilyNamesMapToInstalledFonts)
{
    InstallFontSubstitutions(); // a second call changes nothing
    // The table of substitutes can be checked without the fonts themselves, so these checks come
    // before the one that may skip.
    EXPECT_FALSE(QFont::substitutes("helvetica").isEmpty());
    EXPECT_TRUE(QFont::substitutes("helvetica").contains(QStringLiteral("Nimbus Sans"), Qt::CaseInsensitive));
    EXPECT_FALSE(QFont::substitutes("fixed").isEmpty());
    // QFontInfo names the font that was really matched. Without Nimbus Sans the test is skipped
    // from here on, as the bold check depends on the installed font.
    const QString resolved = QFontInfo(kFontHelvetica16).family();
    if (!resolved.contains(QStringLiteral("Nimbus Sans")))
        GTEST_SKIP() << "Nimbus Sans (fonts-urw-base35) is not installed; got " << resolved.toStdString();
    EXPECT_TRUE(QFontInfo(kFontHelvetica24Bold).bold());
}

struct SColour {
    // The index is stored with the colour, so a failed check names the entry through the trace.
    int index, r, g, b;
};

void ExpectPalette(const QColor* palette, int count, const SColour* expected, int expectedCount)
{
    // The counts must agree before the loop, or it could read past the end of a shorter palette. A
    // failed ASSERT leaves just this helper; the calling test goes on to its next palette.
    ASSERT_EQ(count, expectedCount);
    for (int i = 0; i < expectedCount; ++i) {
        const SColour& e = expected[i];
        SCOPED_TRACE(e.index);
        const QColor& c = palette[e.index];
        EXPECT_TRUE(c.isValid());
        EXPECT_EQ(c.red(), e.r);
        EXPECT_EQ(c.green(), e.g);
        EXPECT_EQ(c.blue(), e.b);
        // Every entry has to be opaque.
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(FontsAndPalettes, PalettesHoldTheirExactColours)
{
    // Green falls by 51 a step from 255 to 0 at index 5, then red climbs from 51 by the same step
    // to 255 at index 9; blue stays at 255.
    const SColour legend[] = {{0, 51, 255, 255}, {1, 51, 204, 255}, {2, 51, 153, 255}, {3, 51, 102, 255},
                              {4, 51, 51, 255},  {5, 51, 0, 255},   {6, 102, 0, 255},  {7, 153, 0, 255},
                              {8, 204, 0, 255},  {9, 255, 0, 255}};
    ExpectPalette(kLegendColours, kLegendColourCount, legend, 10);

    // Fifteen of the sixteen have 102 as their lowest channel; index 3 goes down to 51, so the
    // table can't be replaced by one rule.
    const SColour variety[] = {{0, 255, 102, 102},  {1, 255, 153, 102},  {2, 255, 204, 102},  {3, 204, 204, 51},
                               {4, 204, 255, 102},  {5, 153, 255, 102},  {6, 102, 255, 102},  {7, 102, 255, 153},
                               {8, 102, 255, 204},  {9, 102, 255, 255},  {10, 102, 204, 255}, {11, 102, 153, 255},
                               {12, 102, 102, 255}, {13, 153, 102, 255}, {14, 204, 102, 255}, {15, 255, 102, 255}};
    ExpectPalette(kVarietyColours, kVarietyColourCount, variety, 16);

    // Runs from dark blue over pure green at index 10 to pure red at index 20. The steps are
    // uneven, for example green 255, 227, 170, 142 from index 13 on, so each entry is listed
    // instead of computed.
    const SColour map[] = {{0, 0, 0, 102},    {1, 0, 0, 153},    {2, 0, 0, 204},    {3, 0, 0, 255},
                           {4, 0, 57, 255},   {5, 0, 85, 255},   {6, 0, 170, 255},  {7, 0, 255, 255},
                           {8, 0, 255, 170},  {9, 0, 255, 85},   {10, 0, 255, 0},   {11, 85, 255, 0},
                           {12, 170, 255, 0}, {13, 255, 255, 0}, {14, 255, 227, 0}, {15, 255, 170, 0},
                           {16, 255, 142, 0}, {17, 255, 113, 0}, {18, 255, 85, 0},  {19, 255, 57, 0},
                           {20, 255, 0, 0}};
    ExpectPalette(kMapColours, kMapColourCount, map, 21);
}

} // namespace
