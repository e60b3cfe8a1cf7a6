// Headland rings: ring 0 is the recorded field loop, every further ring is
// the one before it moved one swath width inward, generated on demand in
// order. Also the small headland state kept by the loop-start proximity
// test. Callers hold the library lock while rings are generated.
#pragma once

#include "FPLTypes.h"

struct FPL_HeadlandStateRecord
{
    unsigned char VehicleAway;  // the vehicle has left the loop start point
    unsigned char Changed;      // change notice for the host
    unsigned char LoopReturned; // event: back at the loop start point
    unsigned char BuildRequest; // the rings are to be built
    void* UserData;             // kept for the host, never read here
};
extern FPL_HeadlandStateRecord _fpl_HeadlandState;

// (FPL_SetNumberOfHeadlands is declared with the library state.)
int16_t FPL_GetNumberOfHeadlands();
int FPL_ResetHeadlandFlags(int x);
void FPL_SetHeadlandChanged(bool on);
bool FPL_GetHeadlandChanged();
void FPL_SetHeadlandBuildRequest(bool on);
bool FPL_GetHeadlandBuildRequest();
unsigned char FPL_TakeLoopReturned();
void* FPL_SetHeadlandUserData(void* p);

FPL_Swath* FPL_GenerateHeadlandSwath(int16_t n);
FPL_Swath* FPL_GetHeadlandSwath(int16_t n);
short FPL_ResampleHeadlandBase();
