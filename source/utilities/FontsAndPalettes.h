#ifndef UTILITIES_FONTSANDPALETTES_H
#define UTILITIES_FONTSANDPALETTES_H

// The fonts and colour palettes every form, panel and map view shares.
// Forms take their text fonts from here instead of making their own; legends,
// the map image and the feature icons take their colours by index.
//
// Sizes are pixel sizes: the screens were laid out one point to one pixel, so
// a 24-point title fits its 32-pixel bar on every platform. The family names
// "helvetica" and "fixed" are mapped once to installed fonts (Nimbus Sans and
// Nimbus Mono PS of the URW base 35 set, with common fallbacks).

#include <QColor>
#include <QFont>

extern const QFont kFontHelvetica10;
extern const QFont kFontHelvetica16; // the application-wide default font
extern const QFont kFontHelvetica18;
extern const QFont kFontHelvetica24;
extern const QFont kFontHelvetica12Bold;
extern const QFont kFontHelvetica16Bold;
extern const QFont kFontHelvetica18Bold;
extern const QFont kFontHelvetica24Bold;
extern const QFont kFontFixed14Bold;

const int kLegendColourCount = 10;
const int kVarietyColourCount = 16;
const int kMapColourCount = 21;

// Prescription and layer legends, and the map renderer.
extern const QColor kLegendColours[kLegendColourCount];
// Seed varieties in legends and the variety editor.
extern const QColor kVarietyColours[kVarietyColourCount];
// Dark blue through blue, cyan, green and yellow to red: colour indexes 1 to
// 21 of the 8-bit map image, the coverage, height, cut/fill and rate legends,
// and the feature icons.
extern const QColor kMapColours[kMapColourCount];

// Maps "helvetica", "fixed" and "Tahoma" to installed families. Runs before
// main (with the fonts above); calling it again does nothing.
void InstallFontSubstitutions();

#endif
