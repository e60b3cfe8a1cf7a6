// Headland work as a whole, above the ring store: build every ring once the
// field loop has been recorded, start the headland work, advance to the
// next ring, trim the rings back to the one in use, find the ring nearest a
// position, and, for the spiral pattern, join each ring to the next one.
//
// Headland swath ids carry headland numbers as everywhere in the library:
// headland number h is ring h - 1 (ring 0 the recorded field loop).
//
// FPL_BuildHeadlands and FPL_AdvanceHeadland take the library lock around
// ring generation (the caller must not hold it); the other operations
// expect the caller to hold it while rings may change.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Points of the transition buffer of the loop link.
constexpr int kFPLHeadlandLinkPoints = 51;

// 0 when the pattern's rings were built, -1 otherwise.
int FPL_BuildHeadlands();
// Returns the vehicle-away flag of the headland state.
unsigned char FPL_StartHeadlands();
// 0 when the next ring is ready, -1 otherwise.
int FPL_AdvanceHeadland();
// Keeps the rings up to the current headland and frees the others; false
// (and one headland kept) when there is no current swath.
bool FPL_TrimHeadlandsToCurrent();
bool FPL_IsSpiralHeadlandPattern();
// The ring nearest the point among the two it lies between; segment -1 and
// a null distance when it lies inside every ring walked.
bool FPL_SelectHeadlandByPosition(const ENUPoint* point, FPL_SwathId* id, int16_t* segment, double* distance);

// Spiral: every ring but the innermost stops 3.1 swath widths short of its
// end and joins the next ring's first point.
void FPL_LinkHeadlands();
// out's point array is the caller's, with room for ring's count + 2 points
// (+ 52 for the loop link); a heap block that is too small is refused.
// Both return out's new point count (0 when the ring is too short).
int16_t FPL_BuildHeadlandLink(const FPL_Swath* ring, const FPL_Swath* next, FPL_Swath* out, double W);
int16_t FPL_BuildHeadlandLoopLink(const FPL_Swath* ring, const FPL_Swath* next, FPL_Swath* out, double W);
// Index of the point at which d metres, counted back from the end, run out
// (0 when the swath is shorter).
int16_t FPL_IndexBeforeEnd(const FPL_Swath* swath, double d, int limit);
// Highest index whose point lies 2 d or more from the first point.
int16_t FPL_LastIndexAwayFromStart(const FPL_Swath* swath, double d, int limit);

// Transition points the last loop link placed.
int32_t FPL_GetHeadlandLinkCount();
