// Keeping the pattern pieces consistent: the reset every pattern change
// runs, releasing the contour swaths, the snap-back switch of contour swath
// selection, a change detector for the swath being guided on, and a few
// operations around releasing the B point.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Contour swath selection may fall back to the previous stored pass when
// the vehicle is nearer to it. Set by every pattern-piece reset.
extern char _fpl_ContourSnapBack;
// B was released: FPL_PastPointB answers false until A is cleared with the
// line defined.
extern char _fpl_PointBReleased;
// Shallow copy of the last swath record guidance was seen on.
extern FPL_Swath _fpl_LastGuidedSwath;

// In the contour and FreeForm patterns releases the stored passes and
// their candidates; then resets the candidate side and sets snap-back.
// FPL_SetPattern runs it while it holds the pattern code at 5, so every
// pattern change releases the contour swaths.
void FPL_ResetPatternPieces();
// Releases every stored pass, both candidates and the three work slots,
// each point block exactly once, and sets the stored count to 0.
void FPL_ClearContourSwaths();
// True once when the swath being guided on is another one than last time
// (another block, or the same block holding other points); false while no
// swath is being guided on.
bool FPL_CurrentSwathChanged();
void FPL_SetContourSnapBack(char on);
char FPL_GetContourSnapBack();
// The stored pass count, read under the library lock (the caller must not
// hold it).
int FPL_GetRecordedSwathCount();
// B null, the released flag set, and the candidate at number count + 1
// released.
void FPL_ReleasePointB();
// Clears the released flag when the line is defined, clears A, and
// releases the pass at number count - 4 unless that is swath 0.
void FPL_ClearPointAKeepSwaths();
