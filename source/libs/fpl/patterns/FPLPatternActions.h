// Which pattern set-up steps the library's current state allows, and a
// snapshot of the pattern state that can be saved and put back as a whole.
#pragma once

#include "libs/fpl/base/FPLState.h"

// Set-up steps a host may offer.
enum : int
{
    eFPLActionAlways = 0,
    eFPLActionMarkA = 1,
    eFPLActionMarkB = 2,
    eFPLActionMarkPivotC = 3,
    eFPLActionRecord = 4,
    eFPLActionDefineFromRecording = 5,
    eFPLActionBaseDefined = 6,
    eFPLActionBuildHeadlands = 7
};

// True when step `action` (0..7) is possible now; any other number is
// false. Reads the state without taking the library lock (the recording's
// pivot-arc judgement may raise the headland changed flag).
bool FPL_ActionAvailable(int action);

// The pattern state block: the field record, from the pattern code through
// points A and B to the cached field area and perimeter. The swath tables
// and the recorded points themselves are not part of it.
typedef FPL_Field FPL_PatternState;

// Copies the pattern state into *dst (nothing for a null pointer).
void FPL_SavePatternState(FPL_PatternState* dst);
// Puts a saved block back. The current swath record stays the live one
// (it points into the swath tables, which the snapshot does not cover),
// and counts that index library tables are kept within them.
void FPL_RestorePatternState(const FPL_PatternState* src);
