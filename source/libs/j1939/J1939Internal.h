#ifndef LIBS_J1939_J1939INTERNAL_H
#define LIBS_J1939_J1939INTERNAL_H

// The stack's shared tables and the pieces its source files share. Every
// function named ...Locked runs with the stack lock held and only collects
// what is to be written or reported in an Out; Out is flushed after the
// lock is released.

#include "libs/j1939/CanFrame.h"
#include "libs/j1939/J1939.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace J1939Detail {

struct J1939BusState {
    std::uint8_t ownAddress = 254;
    std::uint8_t broadcastPacing = 0;
    std::uint8_t aac = 0;
    std::uint16_t claimTimer = 0;
    std::uint8_t claimDelay = 0;
    int state = 0;
    std::uint64_t name = 0;
};

struct J1939Callbacks {
    J1939ReceiveCallback receive = nullptr;
    J1939SleepCallback sleep = nullptr;
    J1939AddressCallback addressChange = nullptr;
    void* spare = nullptr;
};

extern std::mutex g_lock;
extern J1939BusState g_bus[kJ1939BusCount];
extern J1939Callbacks g_callbacks;
extern std::uint8_t g_random;

// The stack lock; the longest wait for it is kept for the diagnostics.
class StackLock
{
public:
    StackLock();

private:
    std::unique_lock<std::mutex> m_guard;
};

bool ValidBus(int bus);

struct PendingEvent {
    J1939Event event;
    std::vector<std::uint8_t> data;
};

struct LogNote {
    int level;
    int bus;
    int a;
    int b;
    int c;
    const char* text = nullptr;
};

// What one step of the stack writes and reports, in order.
struct Out {
    std::vector<CanData> frames;
    std::vector<PendingEvent> events;
    std::vector<J1939AddressChange> addressChanges;
    std::vector<LogNote> logs;

    void Frame(int bus, int pgn, int priority, std::uint8_t source, const std::uint8_t* data, int length);
    void Event(const J1939Event& event, const std::uint8_t* data, int length);
    // Writes the frames, then hands the events to the receive callback; the
    // last event's answer, or -1 when there was none.
    int Flush(bool* writeFailed);
    void TellAddressChanges();
    void WriteLogs();
};

void ClaimAddressLocked(int bus, std::uint8_t address, Out& out);

// Transport (J1939Transport.cpp).
void TpOnCmLocked(int bus, const CanData& frame, Out& out);
void TpOnDtLocked(int bus, const CanData& frame, Out& out);
void IsoTpOnFrameLocked(int bus, const CanData& frame, Out& out);
void TpTimeoutsLocked(int bus, Out& out);
void TpResetBusLocked(int bus);
// Sends a message of any length (no claimed-state check).
bool TransmitUnlocked(int bus, int pgn, int priority, const std::uint8_t* data, std::uint16_t length);
bool OpenConnectionUnlocked(int bus, int pgn, const std::uint8_t* data, std::uint16_t length);

// Node table and proprietary messages (J1939Nodes.cpp).
void ClearNodeTableLocked(int bus);
void DropConflictingNodesLocked(int bus, std::uint8_t address, std::uint64_t name);
void OnSoftwareIdLocked(const J1939Message& message, Out& out);
void OnProprietaryLocked(const J1939Message& message, Out& out);
// A complete transport message.
void TpDeliverLocked(const J1939Message& message, Out& out);

} // namespace J1939Detail

#endif
