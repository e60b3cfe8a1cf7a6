#ifndef CORE_GUIDANCE_GENERATIONMESSAGES_H
#define CORE_GUIDANCE_GENERATIONMESSAGES_H

// Bus records and ids of the pattern generation side: the operator's
// definition commands (type 0), the operation events of patterns and swaths
// (type 11), the notices about the B point (type 1), and the two records
// that carry a payload: a shared pointer with a tag that says what it
// points at, and the two positions of an A or B press.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Field/StoredSwaths.h"
#include "core/Bus/GuidanceMessages.h"
#include "libs/fpl/base/Position.h"

#include <memory>
#include <vector>

// Operator commands (type 0) of pattern definition.
enum EPatternCommand {
    eCmdRecordOn = 10,
    eCmdRecordOff = 11,
    eCmdPointA = 12,          // SIO2PosMessage: the first position
    eCmdRecordOff2 = 13,
    eCmdPointB = 14,          // SIO2PosMessage: the second position
    eCmdCancelDefinition = 16,
    eCmdStartRecording = 17,
    eCmdCloseOrComplete = 18,
    eCmdPauseChanged = 19,
    eCmdFreeformPrompt = 33,
};

// Operation events (type 11) the generation thread takes or sends.
enum EPatternOperationEvent {
    eOpPatternParallel = 0,
    eOpPatternCurves = 1,
    eOpPatternPivot = 2,
    eOpPatternHeadland = 3,
    eOpPatternFreeform = 4,
    eOpPatternLineFeatures = 5, // SSingleIntMessage: the line-feature id, -1 all
    eOpPatternChangePending = 7,
    // 9: a stored swath was loaded into the field (also the new guidance
    // line the guidance thread takes, eOpNewGuidanceLine).
    eOpStoredSwathLoaded = 9,
    eOpNewSwath = 10,           // SVoidPtrMessage: the stored swath record
    eOpSwathsChanged = 11,
    eOpNewBoundarySwath = 12,   // SVoidPtrMessage: the boundary record
    eOpExtendABLine = 15,
    eOpTrackingOff = 16,
    eOpCurrentSwathChanged = 18,
    eOpPivotEdgeDistance = 40,  // SSingleDoubleValueMessage
};

// Notices (type 1) of the definition.
enum EPatternNotice { eNoticeBPointAllowed = 15, eNoticeNotAPivot = 16 };

// Setting changes (type 17): the guidance pattern preference changed.
const int eSettingGuidancePattern = 4;

// Fixed message-box ids of the definition and the generation steps.
enum EPatternBoxId {
    eBoxPivotFailure = 57406,
    eBoxOperatorPrompt = 57407,
    eBoxFieldOriginWarning = 57420,
    eBoxGenerationWait = 58444,
};

// A new line travels as the field stores it (SSwathLine: points with both
// forms held, its length, dist1 the radius of a pivot, else 0, and dist2
// its heading, null when none); operation events 10 and 12 carry it in an
// SVoidPtrMessage (core/Bus/GuidanceMessages.h).

// An A or B press: the position of A first, then of B. The two ints are
// the sender's (2 and 0) and are not read.
struct SIO2PosMessage : public SThreadedMessage
{
    SIO2PosMessage(int id, const CPosition& first, const CPosition& second)
        : SThreadedMessage(kCoreUIMessage, id), m_nValue1(2), m_nValue2(0), m_Position1(first), m_Position2(second)
    {
    }

    int m_nValue1;
    int m_nValue2;
    CPosition m_Position1;
    CPosition m_Position2;
};

#endif
