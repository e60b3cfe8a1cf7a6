// Hands the current swath to an outside consumer (the steering controller)
// that cannot take a whole swath at once: a start record, then the points in
// sections of at most nine geodetic points. Long curves and rings keep a
// window of three sections around the vehicle that slides as it moves. A
// pivot pattern goes over as one pivot record.
//
// The callbacks run on the calling thread and never with the library lock
// held, so a callback may call back into the library.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

constexpr int kFPLSectionPoints = 9;

// Marker values of the transfer state.
constexpr int kFPLTransferNothingSent = -12345;
constexpr int kFPLTransferPivotSent = -12343;
constexpr int kFPLTransferAlwaysRestart = -12321;

enum : int32_t
{
    eTransferShapeCurve = 0,
    eTransferShapeRing = 1,
    eTransferShapeLine = 2,
    eTransferShapeNone = 255
};

struct FPL_NewSwathData
{
    int32_t swathNumber;
    int32_t pointCount; // 2 for a straight swath, distinct points for a ring
    int32_t shape;      // eTransferShape...
    LLAPoint firstPoint;
    LLAPoint lastPoint;
};

struct FPL_NewSectionData
{
    int32_t swathNumber;
    int32_t pointCount;
    int32_t sectionCount; // meaningful entries of points
    int32_t startIndex;   // index of points[0] in the swath (modulo the ring)
    LLAPoint points[kFPLSectionPoints];
};

struct FPL_NewPivotData
{
    LLAPoint pointA;
    LLAPoint directionPoint; // 1 m from A along the clockwise tangent
    LLAPoint centre;
    double radius;
    int32_t value; // always 3
};

typedef void (*FPL_NewSwathCallback)(const FPL_NewSwathData* data);
typedef void (*FPL_NewSectionCallback)(const FPL_NewSectionData* data);
typedef void (*FPL_NewPivotCallback)(const FPL_NewPivotData* data);

// Stores the callbacks (each may be null), the last-started number (kind 0)
// and clears the window. Returns true.
bool FPL_SetSwathCallbacks(short lastNumber, FPL_NewSwathCallback newSwath, FPL_NewSectionCallback newSection,
                           FPL_NewPivotCallback newPivot);
// Starts the transfer of a swath, or of the pivot pattern.
void FPL_SendSwath(const FPL_SwathId* id);
// Called as the vehicle moves: starts the swath when it is not the one last
// started, otherwise slides the window of sections along the vehicle.
void FPL_UpdateSwathSections(const FPL_SwathId* id);
// Records the id as last started, clears the window and delivers the start.
void FPL_SendSwathStart(const FPL_SwathId* id, FPL_NewSwathData* data);
// Sends one section of the swath beginning at start.
void FPL_SendSwathSection(const FPL_SwathId* id, short start);

// The transfer state, for diagnostics and tests.
struct FPL_SwathTransferState
{
    int lastNumber;
    int32_t lastKind;
    int windowStart;
    int windowEnd;
};
FPL_SwathTransferState FPL_GetSwathTransferState();
