// Warning of a bend ahead on a curved swath that is too sharp to follow.
#pragma once

extern double _fpl_TightTurnAngle; // radians
extern double _fpl_TightTurnTime;  // seconds of look-ahead at the vehicle speed

// Takes the library lock; stores each value inside its accepted range
// (angle strictly between 5 and 180 degrees, time 0 to 60 s).
void FPL_SetTightTurnWarning(double angle, double seconds);
// Updates the tight-turn fields of the current guidance record; called by
// the guidance step with the lock held.
void FPL_CheckTightTurn();
