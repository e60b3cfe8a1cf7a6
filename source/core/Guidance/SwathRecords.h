#ifndef CORE_GUIDANCE_SWATHRECORDS_H
#define CORE_GUIDANCE_SWATHRECORDS_H

// The current guidance line for a steering controller that drives swath by
// swath: the guidance path library decides what to send and builds the
// records (a header per new swath, runs of at most nine points, a pivot's
// circle) and hands each to the callbacks below. They check the record, log
// it, take the benchmark offset off its points when one is set, and publish
// a copy on the bus (type 8) for the steering manager, which frames it for
// the controller with the Encode functions.
//
// The records are the library's own definitions, so the copy is exactly
// what the library filled. On the wire each field is written in turn,
// little-endian, never the memory image: the host's padding of a double
// after an int is not the board's.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "libs/fpl/guidance/FPLSwathTransfer.h"

#include <QByteArray>

#include <memory>

typedef FPL_NewSwathData SSwathBySwathInit;
typedef FPL_NewSectionData SSwathSectionDefinition;
typedef FPL_NewPivotData SPivotPatternDefinition;


// Ids of the swath records on bus type 8.
enum ESbySMessageId {
    eSbyS_NewSwath = 58,     // SSwathBySwathInit
    eSbyS_SwathSection = 59, // SSwathSectionDefinition
    eSbyS_NewPivot = 60,     // SPivotPatternDefinition
    eSbyS_RepostPivot = 61,  // the same, posted again by the steering manager
};

// One swath record on the bus: value 0, and the one record its id names.
struct SSbySDataMessage : public SSingleIntMessage
{
    explicit SSbySDataMessage(std::shared_ptr<const SSwathBySwathInit> record)
        : SSingleIntMessage(kSteeringCommandMessage, eSbyS_NewSwath, 0), m_pNewSwath(std::move(record))
    {
    }
    explicit SSbySDataMessage(std::shared_ptr<const SSwathSectionDefinition> record)
        : SSingleIntMessage(kSteeringCommandMessage, eSbyS_SwathSection, 0), m_pSection(std::move(record))
    {
    }
    explicit SSbySDataMessage(std::shared_ptr<const SPivotPatternDefinition> record)
        : SSingleIntMessage(kSteeringCommandMessage, eSbyS_NewPivot, 0), m_pPivot(std::move(record))
    {
    }

    std::shared_ptr<const SSwathBySwathInit> m_pNewSwath;
    std::shared_ptr<const SSwathSectionDefinition> m_pSection;
    std::shared_ptr<const SPivotPatternDefinition> m_pPivot;
};

// The three callbacks the library calls, from whichever thread asks it to
// send. They hold no lock while they publish.
void SbySNewSwathCallback(const SSwathBySwathInit* pNewSwathData);
void SbySSwathSectionCallback(const SSwathSectionDefinition* pNewSectionData);
void SbySNewPivotCallback(const SPivotPatternDefinition* pNewPivotData);

// Installs the callbacks in the library (tracking with the steering
// controller), or removes them. Called without the library lock held.
bool InstallSwathRecordCallbacks();
bool RemoveSwathRecordCallbacks();

// Where the records go: the dispatcher unless a test gives its own sink
// (null restores the dispatcher).
typedef void (*SwathRecordPublisher)(const SThreadedMessagePtr& message);
void SetSwathRecordPublisher(SwathRecordPublisher publisher);

// Wire sizes of the records and their encodings, field by field.
const int kSwathBySwathInitSize = 60;
const int kSwathSectionDefinitionSize = 280; // 11 point slots; unused ones are zero
const int kPivotPatternDefinitionSize = 84;
const int kSwathSectionWireSlots = 11;

QByteArray EncodeSwathBySwathInit(const SSwathBySwathInit& record);
QByteArray EncodeSwathSectionDefinition(const SSwathSectionDefinition& record);
QByteArray EncodePivotPatternDefinition(const SPivotPatternDefinition& record);

#endif
