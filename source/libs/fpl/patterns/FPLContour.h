// Contour passes: every pass the driver records becomes a stored swath, and
// the next pass is guided along a copy of it moved one swath width to the
// left or to the right. The spiral generator of the spiral pattern lives
// here too.
//
// Main swath table layout in the contour patterns (and FreeForm), table
// index = number + 1024:
//   number -1024   work slot: the candidate offset by +W
//   number -1023   work slot: the pass just driven, waiting to be stored
//   number -1022   work slot: the candidate offset by -W
//   0 .. count-1   the stored passes, in driving order
//   count, count+1 the two candidates for the next pass
// count is _fpl_RecordedSwathCount. The candidate records own copies of
// the work slots' points (never a shared block), so that every record in
// the table can be released or overwritten on its own.
//
// Callers hold the library lock unless a function says otherwise.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Work slots as table indices.
constexpr int kFPLContourPlusSlot = 0;  // number -1024, offset +W
constexpr int kFPLContourPassSlot = 1;  // number -1023, the pass just driven
constexpr int kFPLContourMinusSlot = 2; // number -1022, offset -W

// At most this many passes are stored: the last stored pass is number 1022
// and its candidates take numbers 1023 and 1024, the top of the table.
// A further pass is refused (logged) and stays in its work slot.
constexpr int kFPLMaxContourSwaths = 1023;

// Number of stored passes (shared with FreeForm guidance).
extern int16_t _fpl_RecordedSwathCount;
// 0: the +W candidate is at number count and the -W one at count + 1;
// 1 the other way round. Kept across passes (the driver's last choice).
extern int32_t _fpl_ContourGuessSide;

// Files the pass in work slot -1023 as the next stored swath, builds its
// two neighbours one swath width to either side and makes the candidate on
// the remembered side current. Acts in patterns 5, 8 and 17 (contour
// shape) with a pass of at least two points. Always 0.
int FPL_MakeContourNeighbours();

// Copies the work-slot candidates to numbers count and count + 1 (side 0:
// +W first; any other side: -W first) and remembers the side. Returns
// {count, 2}.
FPL_SwathId FPL_PlaceContourGuesses(int32_t side);

// Puts the other candidate at number count. Returns {count, 2}, or the
// null id when no other usable candidate exists.
FPL_SwathId FPL_SwapContourGuess();

// Next/previous swath in the contour patterns: swaps the candidate and
// makes it current. Takes the library lock unless the caller holds it.
// True when a candidate was made current.
bool FPL_StepContourGuess();

// Spiral pattern: offsets a closed copy of the pass in work slot -1023 one
// swath width inward into work slot -1022. Acts only when the spiral row
// of the pattern table has no headlands and the contour shape, which the
// table as built never has. Always 0.
int FPL_MakeSpiralSwath();

// Net turning of a swath (radians, positive for a left-hand spiral) from
// its per-point headings; *terms gets the number of differences summed.
double FPL_SwathNetTurning(const FPL_Swath* swath, int* terms);

// Record of main swath `number` (-1024..1024), null outside the table.
FPL_Swath* FPL_ContourRecord(int number);

// The number of the contour swath to select by position (the first
// candidate, at the stored count); false while no pass is stored.
bool FPL_ContourSwathNumber(int16_t* number);
