// Automatic end of a FreeForm pass at a U-turn: when the end of the
// recording has just reversed direction within a turn-sized distance, the
// recording is cut back to where the turn began so that the stored pass
// does not contain the turn.
#pragma once

void FPL_EnableAutoDetectUTurn();
void FPL_DisableAutoDetectUTurn();
bool FPL_AutoDetectUTurnEnabled();

// True when the end of the recorded path is a U-turn; the recording has
// then been cut back (points are not moved, only the count drops) to a
// point at or before the turn. Reads the swath width and the turn radius.
// The caller holds the library lock.
bool FPL_DetectUTurn();
