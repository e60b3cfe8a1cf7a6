/*
 * Defines the shared fonts and palettes and maps the family names the fonts use to installed
 * families. Order in this file matters: objects at namespace scope are initialised from top to
 * bottom, so g_substitutionsInstalled has to stay above the fonts. Initialisers in other source
 * files have no such guarantee and must not read these fonts.
 */
#include "utilities/FontsAndPalettes.h"

#include <QStringList>

#include <atomic>

void InstallFontSubstitutions()
{
    static std::atomic<bool> installed{false};
    // exchange returns the old value, so only the first caller gets past this line, even when
    // several threads arrive together.
    if (installed.exchange(true))
        return;
    QFont::insertSubstitutions(QStringLiteral("helvetica"),
                               {QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("fixed"),
                               {QStringLiteral("Nimbus Mono PS"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
}

namespace {

// Built in this file before the fonts below, so the names resolve through
// the substitutions from the first use on.
[[maybe_unused]] const bool g_substitutionsInstalled = (InstallFontSubstitutions(), true);

// The style hint steers Qt's choice when neither the family nor its substitutes are installed, so
// a fixed-pitch font falls back to a typewriter face and the others to a sans serif one.
QFont MakeFont(const char* family, int pixelSize, bool bold, bool fixedPitch)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    font.setFixedPitch(fixedPitch);
    return font;
}

} // namespace

const QFont kFontHelvetica10 = MakeFont("helvetica", 10, false, false);
const QFont kFontHelvetica16 = MakeFont("helvetica", 16, false, false);
const QFont kFontHelvetica18 = MakeFont("helvetica", 18, false, false);
const QFont kFontHelvetica24 = MakeFont("helvetica", 24, false, false);
const QFont kFontHelvetica12Bold = MakeFont("helvetica", 12, true, false);
const QFont kFontHelvetica16Bold = MakeFont("helvetica", 16, true, false);
const QFont kFontHelvetica18Bold = MakeFont("helvetica", 18, true, false);
const QFont kFontHelvetica24Bold = MakeFont("helvetica", 24, true, false);
const QFont kFontFixed14Bold = MakeFont("fixed", 14, true, true);

// The palettes are constant data (no start-up code), readable from any thread.
const QColor kLegendColours[kLegendColourCount] = {
    QColor(51, 255, 255), QColor(51, 204, 255), QColor(51, 153, 255), QColor(51, 102, 255),
    QColor(51, 51, 255),  QColor(51, 0, 255),   QColor(102, 0, 255),  QColor(153, 0, 255),
    QColor(204, 0, 255),  QColor(255, 0, 255),
};

// Valid indexes are 0 to 15. An entry removed without lowering the count would leave an invalid
// default QColor at the end; one too many does not compile.
const QColor kVarietyColours[kVarietyColourCount] = {
    QColor(255, 102, 102), QColor(255, 153, 102), QColor(255, 204, 102), QColor(204, 204, 51),
    QColor(204, 255, 102), QColor(153, 255, 102), QColor(102, 255, 102), QColor(102, 255, 153),
    QColor(102, 255, 204), QColor(102, 255, 255), QColor(102, 204, 255), QColor(102, 153, 255),
    QColor(102, 102, 255), QColor(153, 102, 255), QColor(204, 102, 255), QColor(255, 102, 255),
};

// Indexes run from 0 to 20 and the order carries the scale: 0 is dark blue, 7 cyan, 10 green, 13
// yellow and 20 red. The steps between them are uneven, so a colour has to be looked up and can't
// be calculated from its index.
const QColor kMapColours[kMapColourCount] = {
    QColor(0, 0, 102),   QColor(0, 0, 153),   QColor(0, 0, 204),   QColor(0, 0, 255),
    QColor(0, 57, 255),  QColor(0, 85, 255),  QColor(0, 170, 255), QColor(0, 255, 255),
    QColor(0, 255, 170), QColor(0, 255, 85),  QColor(0, 255, 0),   QColor(85, 255, 0),
    QColor(170, 255, 0), QColor(255, 255, 0), QColor(255, 227, 0), QColor(255, 170, 0),
    QColor(255, 142, 0), QColor(255, 113, 0), QColor(255, 85, 0),  QColor(255, 57, 0),
    QColor(255, 0, 0),
};
