// FreeForm passes: every pass the driver records becomes a stored swath,
// and two "guess" swaths one swath width either side of the swath being
// followed guide the next pass before it has been driven.
//
// Main swath table layout in this pattern (table index = number + 1024):
//   index 0 and 2  (numbers -1024, -1022)  work slots for the two guesses
//   index 1        (number -1023)          finished recording waiting to be stored
//   1024 .. 1023+count                     the stored passes, in driving order
//   1024+count, 1025+count                 the two guesses
// count is _fpl_RecordedSwathCount.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// At most this many FreeForm swaths are stored; later recordings are refused.
constexpr int kFPLMaxFreeformSwaths = 1012;

extern int16_t _fpl_RecordedSwathCount;

// Five table indices, -1 none: [0] two before, [1] one before, [2] the swath
// itself, [3] one after, [4] two after. Adjacent present entries differ by
// exactly one table index.
struct FreeformNeighbourRecord
{
    int32_t entry[5];
};

struct SwathCandidate
{
    FPL_SwathId id;
    double score;
};

// Where a position lies against a swath.
struct PositionOnSwath
{
    double distance;        // metres to the nearest segment
    double headingDiff;     // signed, the smaller of the two below
    double headingDiffNext; // against the nearest point's heading to the next point
    double headingDiffPrev; // against its heading back to the previous point
    int16_t where;          // 1 before the segment, 2 beyond it, -1 first half, -2 second half
    int16_t segment;        // index of the nearest segment
    int32_t status;         // 0 the swath lies ahead, 1 alongside, 2 passed or turned away
};

typedef void (*FPL_FreeformPassCallbackFn)(int32_t tableIndex);

struct FPL_FreeformState
{
    int32_t PassEnd; // 0 none, 1 U-turn, 2 back-scan, 3 back-scan after a heading reversal
    FPL_FreeformPassCallbackFn PassCallback;
    unsigned char LineLock;
    int16_t LockedOffset;
    unsigned char Logging;
    unsigned char LoggingOnSwath;
    unsigned char LoggingOnGuess;
    unsigned char NextGuessRequested;
    int32_t GuessIndex;
    unsigned char LoggingSeen;
    int16_t ReportedLockedOffset;
    int16_t ReportedOverlapSwath;
    int32_t LockedSwath;
    unsigned char GuessesPresent;
    int32_t GuessSource;
    int32_t ActiveSwath;
    SwathCandidate Candidates[3];
    FreeformNeighbourRecord Request; // entry[2]: pending guess rebuild (table index, 0 none)
};

extern FPL_FreeformState _fpl_Freeform;
extern double _fpl_FreeformSnapDistance;
extern double _fpl_FreeformSnapHeading;
extern int16_t _fpl_OverlapSwath;
extern int16_t _fpl_FreeformLockIndex;

// --- guidance building -----------------------------------------------------
// Middle entry 1: store the finished recording (table index 1) as the next
// pass. Any other index: build the two guesses around that swath and the
// neighbours the record names. Always 0.
int FPL_MakeFreeformGuidance(FreeformNeighbourRecord* chain);
// The same on a record holding only the one index.
void FPL_MakeFreeformGuidanceFor(int32_t tableIndex);
bool FPL_IsCurveSwath(const FPL_Swath* swath);
bool FPL_IsTwoPointSwath(const FPL_Swath* swath);
void FPL_PruneFreeformNeighbours(FreeformNeighbourRecord* chain);
int16_t FPL_CountChainPoints(const FreeformNeighbourRecord* chain);
void FPL_CopyChainPoints(FPL_Swath* destination, const FreeformNeighbourRecord* chain);
void FPL_DensifyTwoPointSwath(FPL_Swath* swath);
// Record at a table index, null outside the table.
FPL_Swath* FPL_FreeformTableRecord(int32_t tableIndex);

// --- state record, classification, candidates ---------------------------
void FPL_ClassifyPositionOnSwath(const FPL_Swath* swath, const ENUPoint* position, double heading,
                                 PositionOnSwath* result);
bool FPL_GetFreeformLineLock();
bool FPL_IsStraightFreeformSwath(int32_t number);
void FPL_SetFreeformSnapHeading(double radians);
double FPL_GetFreeformSnapHeading();
void FPL_SetFreeformSnapDistance(double metres);
double FPL_GetFreeformSnapDistance();
void FPL_SetFreeformLogging();
void FPL_ClearFreeformLogging();
bool FPL_GetFreeformLogging();
bool FPL_LockedOffsetChanged();
bool FPL_OverlapSwathChanged();
int32_t FPL_GetFreeformGuessSource();
void FPL_ClearSwathCandidates();
void FPL_AddSwathCandidate(FPL_SwathId id, double score);
FPL_SwathId FPL_GetSwathCandidate(int k);

// --- pass closing and line lock ---------------------------------------------
void FPL_SetFreeformPassCallback(FPL_FreeformPassCallbackFn callback);
bool FPL_DetectFreeformPassEnd();
void FPL_CloseFreeformPass();
void FPL_SetFreeformLineLock(unsigned char on);
int FPL_ResetFreeformPassState(int x);
// Clears every stored pass and guess and the FreeForm state (pattern change).
void FPL_ClearFreeformSwaths();

// --- neighbours and overlap regions -----------------------------------------
bool FPL_InOverlapRegion(const ENUPoint* position, double heading, const FPL_Swath* a, const FPL_Swath* b,
                         bool report);
bool FPL_SwathsOverlap(const FPL_Swath* s1, const FPL_Swath* s2);
void FPL_FindFreeformNeighbours(FreeformNeighbourRecord* record);
int32_t FPL_CheckFreeformOverlap(const ENUPoint* position, double heading, bool* inOverlap);

// --- selection and roaming ---------------------------------------------------
FPL_SwathId FPL_SelectFreeformSwath(const ENUPoint* position, double heading);
FPL_SwathId FPL_SelectLockedFreeformOffset(const ENUPoint* position, double heading);
FPL_SwathId FPL_SnapFreeformSwath(const ENUPoint* position, double heading);
bool FPL_FreeformNextGuess();
// Next or previous swath: the two guesses above the stored passes change
// places and the other one becomes current. False without both guesses,
// without a stored pass, or while the line is locked. Takes the library
// lock unless the caller holds it.
bool FPL_SwapFreeformGuesses();
