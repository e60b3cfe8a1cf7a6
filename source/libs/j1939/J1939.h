#ifndef LIBS_J1939_J1939_H
#define LIBS_J1939_J1939_H

// The display's ISO 11783/J1939 network stack: one block of state per bus
// (0 and 1), stepped by J1939_Poll on the CAN manager thread; J1939_Send may
// be called from any thread.
//
// Identifier: priority bits 26-28, PGN bits 8-25, source bits 0-7. PGN: data
// page bit 16, PDU format (PF) bits 8-15, PDU specific (PS) bits 0-7; below
// PF 240 the PS holds the destination. NAME: 64 bits, low word bits 0-31.
//
// Every table of the stack (bus state, transfers, node tables) is guarded by
// one lock. The lock is never held while frames are written or while the
// receive callback runs, so a long transfer never holds up the other side.

#include <cstdint>

constexpr int kJ1939BusCount = 2;
constexpr int kJ1939MaxMessage = 1785;
constexpr int kJ1939TransferCount = 5;
constexpr int kJ1939NodeCount = 20;
constexpr int kJ1939MaxIdPayload = 201;

// Parameter group numbers that the stack handles itself or hands on by kind
// (J1939-21 transport and requests, J1939-81 address claim, ISO 15765-3
// segmentation). A PDU1 group (PF below 240) is written with PS 0: the
// destination goes into PS when the message is sent.
constexpr int kJ1939PgnCc00 = 0xCC00;             // handed on as an eJ1939Cc00 event
constexpr int kJ1939PgnIso15765 = 0xDA00;         // ISO 15765 segments and single frames
constexpr int kJ1939PgnVtToEcu = 0xE600;          // no handler; accepted in an RTS
constexpr int kJ1939PgnAcknowledgement = 0xE800;
constexpr int kJ1939PgnRequest = 0xEA00;
constexpr int kJ1939PgnTpData = 0xEB00;           // TP.DT
constexpr int kJ1939PgnTpConnection = 0xEC00;     // TP.CM
constexpr int kJ1939PgnAddressClaimed = 0xEE00;
constexpr int kJ1939PgnProprietaryA = 0xEF00;
constexpr int kJ1939PgnFe0f = 0xFE0F;             // handed on as an eJ1939Fe0f event
constexpr int kJ1939PgnSoftwareId = 0xFEDA;
constexpr int kJ1939PgnTimeDate = 0xFEE6;
constexpr int kJ1939PgnProprietaryB = 0xFF00;     // the first of the proprietary B groups
constexpr int kJ1939PgnProprietaryCommand = 0xFF86; // the proprietary commands to everyone

// PDU formats of the groups above, as J1939_PgnGetPf gives them.
constexpr int kJ1939PfIso15765 = 0xDA;
constexpr int kJ1939PfRequest = 0xEA;
constexpr int kJ1939PfProprietaryA = 0xEF;
// From this PDU format on (PDU2) the PS is a group extension, not a destination.
constexpr int kJ1939PfFirstBroadcast = 240;

// Source and destination addresses with a meaning of their own.
constexpr std::uint8_t kJ1939GlobalAddress = 255; // to everyone
constexpr std::uint8_t kJ1939NullAddress = 254;   // no address claimed
// The priority of every message the stack sends.
constexpr int kJ1939DefaultPriority = 6;
// Unused data bytes of a frame.
constexpr std::uint8_t kJ1939PadByte = 0xFF;

// TP.CM control bytes (J1939-21), data byte 0 of a connection management frame.
constexpr std::uint8_t kJ1939TpRts = 16;            // request to send
constexpr std::uint8_t kJ1939TpCts = 17;            // clear to send
constexpr std::uint8_t kJ1939TpEndOfMessageAck = 19;
constexpr std::uint8_t kJ1939TpBam = 32;            // broadcast announce
constexpr std::uint8_t kJ1939TpAbort = 255;

// ISO 15765-2 frame types: the high nibble of data byte 0; the low nibble
// holds a length, a sequence number or a flow status.
constexpr std::uint8_t kIsoTpSingleFrame = 0x00;
constexpr std::uint8_t kIsoTpFirstFrame = 0x10;
constexpr std::uint8_t kIsoTpConsecutiveFrame = 0x20;
constexpr std::uint8_t kIsoTpFlowControl = 0x30;

// A received message, or the body of an event. data is valid during the
// callback only.
struct J1939Message {
    int bus = 0;
    int pgn = 0;               // PS cleared for PDU1 formats
    std::uint8_t source = 0;
    std::uint16_t length = 0;
    const std::uint8_t* data = nullptr;
    int frames = 1;            // 1: came as one CAN frame; more: reassembled
};

// Event kinds handed to the receive callback.
enum J1939EventKind {
    eJ1939Request = 0,          // value: the requested PGN
    eJ1939SoftwareId = 1,       // value: field count; message: up to 201 payload bytes
    eJ1939Proprietary2 = 2,     // message: PGN (3 bytes) and three value bytes
    eJ1939Proprietary4 = 3,     // value: the 16-bit value; value2: byte 4; message: data from byte 5
    eJ1939Proprietary8 = 4,     // value: length; value2: tag; message: the payload
    eJ1939Proprietary11 = 5,    // message: the two value bytes
    eJ1939Cc00 = 6,             // message: data bytes 0-4
    eJ1939Fe0f = 7,             // message: data bytes 0-5
    eJ1939TransferDone = 8,     // value: control byte (19, or 0x20 for ISO 15765); value2: PGN; source: peer
    eJ1939Frame = 9,            // message: the frame, or a reassembled transport message
    eJ1939IsoTp = 10,           // message: ISO 15765 message (or single frame) on 0xDA00
    eJ1939TransferFailed = 11,  // value: reason (1 time-out, 2 abort, 3 overflow, 4 write failed); value2: PGN
};

struct J1939Event {
    int bus = 0;
    std::uint8_t source = 0;
    int status = 0;
    int kind = 0;
    int value = 0;
    int value2 = 0;
    J1939Message message;
};

struct J1939AddressChange {
    int bus;
    std::uint8_t address;
};

using J1939ReceiveCallback = int (*)(const J1939Event& event);
using J1939SleepCallback = void (*)(int milliseconds);
using J1939AddressCallback = void (*)(const J1939AddressChange& change);

struct J1939Params {
    int bus = 0;
    int reserved = 0;
    int identityNumber = 0;
    std::uint8_t preferredAddress = 0;
    std::uint8_t ecuInstance = 0;
    int function = 0;
    int functionInstance = 0;
    std::uint8_t broadcastPacing = 0;
    std::uint8_t arbitraryAddressCapable = 0;
    J1939ReceiveCallback receive = nullptr;
    J1939SleepCallback sleep = nullptr;
    J1939AddressCallback addressChange = nullptr;
    void* spare = nullptr;
};

// The maker's manufacturer code put into the display's NAME (a build setting).
#ifndef PELVAN_J1939_MANUFACTURER_CODE
#define PELVAN_J1939_MANUFACTURER_CODE 1024
#endif

// Phase 0 fills params from the bus's state, phase 1 applies them (the
// next poll starts claiming). 1, or 0 for a bad bus or phase.
int J1939_Init(int phase, J1939Params* params);
void J1939_Poll(int bus);
bool J1939_Send(int bus, int pgn, int priority, const std::uint8_t* data, std::uint16_t length);
// One ISO 15765 message on PGN 0xDA00 (PS the destination), priority 6,
// whatever its length: up to 7 bytes a single frame (its header byte added,
// padded with 0xFF), longer ones segmented, 8 bytes included (J1939_Send
// puts up to 8 bytes into one frame as they are).
bool J1939_SendIsoTp(int bus, int pgn, const std::uint8_t* data, std::uint16_t length);
std::uint8_t J1939_GetOwnAddress(int bus);
std::uint64_t J1939_GetName(int bus);
int J1939_GetState(int bus);
// True while a sending transfer is open.
bool J1939_TpBusy();
bool J1939_IsBusy();
// Transfers in use (both buses).
int J1939_TpInUse();
// Longest time in microseconds any caller waited for the stack lock, and a reset.
long long J1939_LongestLockWaitUs();
void J1939_ResetLockStatistics();

// Claim-delay generator and elapsed time.
std::uint8_t J1939_NextRandom(std::uint8_t seed, std::uint8_t low, std::uint8_t high);
std::uint16_t J1939_ElapsedMs(std::uint16_t now, std::uint16_t then);

// Identifier, PGN and byte helpers.
std::uint32_t J1939_IdSetPriority(std::uint32_t id, int priority);
std::uint32_t J1939_IdSetPgn(std::uint32_t id, int pgn);
std::uint32_t J1939_IdSetSource(std::uint32_t id, std::uint8_t source);
int J1939_IdGetPgn(std::uint32_t id);
std::uint8_t J1939_IdGetSource(std::uint32_t id);
int J1939_PgnSetDp(int pgn, int dp);
int J1939_PgnSetPf(int pgn, int pf);
int J1939_PgnSetPs(int pgn, int ps);
int J1939_PgnGetDp(int pgn);
int J1939_PgnGetPf(int pgn);
int J1939_PgnGetPs(int pgn);
void J1939_PutPgn(std::uint8_t* p, int pgn);
int J1939_GetPgn(const std::uint8_t* p);
void J1939_PutU16(std::uint8_t* p, std::uint16_t v);
void J1939_PutU32(std::uint8_t* p, std::uint32_t v);
std::uint16_t J1939_GetU16(const std::uint8_t* p);
std::uint32_t J1939_GetU32(const std::uint8_t* p);
void J1939_PutName(std::uint8_t* p, std::uint64_t name);
std::uint64_t J1939_GetName8(const std::uint8_t* p);

// NAME fields (identity 21 bits, manufacturer 11, ECU instance 3, function
// instance 5, function 8, vehicle system 7, vehicle system instance 4,
// industry group 3, arbitrary address capable 1).
std::uint64_t J1939_NameSetIdentity(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetManufacturer(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetEcuInstance(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetFunctionInstance(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetFunction(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetVehicleSystem(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetVehicleSystemInstance(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetIndustryGroup(std::uint64_t name, std::uint32_t v);
std::uint64_t J1939_NameSetAac(std::uint64_t name, std::uint32_t v);
std::uint32_t J1939_NameGetIdentity(std::uint64_t name);
std::uint32_t J1939_NameGetManufacturer(std::uint64_t name);
std::uint32_t J1939_NameGetEcuInstance(std::uint64_t name);
std::uint32_t J1939_NameGetFunctionInstance(std::uint64_t name);
std::uint32_t J1939_NameGetFunction(std::uint64_t name);
std::uint32_t J1939_NameGetVehicleSystem(std::uint64_t name);

#endif
