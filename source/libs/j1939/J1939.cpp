/*
 * Runs the J1939 stack for each bus: address claiming, dispatch of received frames,
 * acknowledgements, and the packing of identifiers, PGNs and NAMEs. J1939_Init stores the identity
 * and sets state 0; J1939_Poll then drives the bus through claiming (1) to running (2), with 3 for
 * a lost address. State is changed under one lock, while the frames, events, log notes and address
 * changes that result are gathered in an Out object. These are delivered after the lock is
 * released, so a callback may call back into the stack. J1939_Poll must be called repeatedly,
 * since timers advance only there.
 */
#include "libs/j1939/J1939.h"

#include "libs/j1939/CanFrame.h"
#include "libs/j1939/J1939Internal.h"
#include "libs/records/RecordLog.h"

#include <chrono>
#include <cstring>

namespace J1939Detail {

// Guards the bus states, the callbacks and the random register. It is not recursive: functions
// ending in Locked expect it held, and a second StackLock in the same thread would block.
std::mutex g_lock;
J1939BusState g_bus[kJ1939BusCount];
J1939Callbacks g_callbacks;
std::uint8_t g_random = 0;
std::atomic<long long> g_longestWaitUs{0};

namespace {

int DefaultReceive(const J1939Event&)
{
    // With no callback installed, 1 makes J1939_Poll acknowledge frames sent to this address
    // positively.
    return 1;
}
void DefaultSleep(int)
{
}
void DefaultAddressChange(const J1939AddressChange&)
{
}

} // namespace

StackLock::StackLock() : m_guard(g_lock, std::defer_lock)
{
    // The uncontended case returns here without reading the clock, so only real waits are
    // measured.
    if (m_guard.try_lock())
        return;
    const auto start = std::chrono::steady_clock::now();
    m_guard.lock();
    const long long waited =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    long long longest = g_longestWaitUs.load();
    // A failed exchange reloads longest, so the loop ends once this wait is stored or another
    // thread has stored one at least as long.
    while (waited > longest && !g_longestWaitUs.compare_exchange_weak(longest, waited)) {
    }
}

bool ValidBus(int bus)
{
    return bus >= 0 && bus < kJ1939BusCount;
}

void Out::Frame(int bus, int pgn, int priority, std::uint8_t source, const std::uint8_t* data, int length)
{
    CanData f;
    f.bus = bus;
    std::uint32_t id = J1939_IdSetPriority(0, priority);
    id = J1939_IdSetPgn(id, pgn);
    f.identifier = J1939_IdSetSource(id, source);
    // Longer data is cut to the 8 bytes a CAN frame holds; splitting a longer message is up to the
    // caller.
    f.length = static_cast<std::uint8_t>(length > 8 ? 8 : length);
    std::memcpy(f.data, data, f.length);
    frames.push_back(f);
}

void Out::Event(const J1939Event& event, const std::uint8_t* data, int length)
{
    PendingEvent p;
    p.event = event;
    // The bytes are copied because the event is delivered later, when the frame it came from may
    // be gone.
    p.data.assign(data, data + (length > 0 ? length : 0));
    events.push_back(std::move(p));
}

// Writes the frames first and then delivers the events, so replies of the stack precede whatever
// the callback sends. Call it without the lock, which it takes itself. The result is the answer to
// the last event, or -1 when there was none; a failed write does not stop the remaining frames.
int Out::Flush(bool* writeFailed)
{
    bool failed = false;
    for (const CanData& f : frames)
        if (CanWriteFrame(&f) < 0)
            failed = true;
    frames.clear();
    if (writeFailed)
        *writeFailed = failed;
    int answer = -1;
    if (!events.empty()) {
        J1939ReceiveCallback receive;
        {
            // Held just long enough to copy the callback; calling it under the lock would block as
            // soon as it used the stack.
            StackLock lock;
            receive = g_callbacks.receive;
        }
        for (PendingEvent& p : events) {
            // Set only now, as the event owns its bytes. The pointer is good for the duration of
            // the callback, since the events are cleared afterwards.
            p.event.message.data = p.data.empty() ? nullptr : p.data.data();
            p.event.message.length = static_cast<std::uint16_t>(p.data.size());
            answer = receive(p.event);
        }
        events.clear();
    }
    return answer;
}

// Takes the address, queues the claim carrying our NAME and notes the change for the application,
// even if the address is the one already held. Address 0 means nothing to claim and leaves
// everything as it was.
void ClaimAddressLocked(int bus, std::uint8_t address, Out& out)
{
    if (address == 0)
        return;
    J1939BusState& s = g_bus[bus];
    s.ownAddress = address;
    std::uint8_t name[8];
    J1939_PutName(name, s.name);
    out.Frame(bus, kJ1939PgnAddressClaimed | kJ1939GlobalAddress, kJ1939DefaultPriority, address, name, 8);
    out.addressChanges.push_back({bus, address});
}

void Out::TellAddressChanges()
{
    if (addressChanges.empty())
        return;
    J1939AddressCallback tell;
    {
        StackLock lock;
        tell = g_callbacks.addressChange;
    }
    for (const J1939AddressChange& c : addressChanges)
        tell(c);
    addressChanges.clear();
}

namespace {

void RaiseMessageEvent(int kind, int status, const CanData& frame, int pgn, Out& out)
{
    J1939Event e;
    e.bus = frame.bus;
    e.source = J1939_IdGetSource(frame.identifier);
    e.status = status;
    e.kind = kind;
    e.message.bus = frame.bus;
    e.message.pgn = pgn;
    e.message.source = e.source;
    e.message.frames = 1;
    out.Event(e, frame.data, frame.length);
}

// Settles a contest for our address by NAME, the lower one winning. If ours is 0x10 and theirs
// 0x20, the claim is repeated and the address kept; if theirs is lower or equal, the address is
// given up. Claims for other addresses skip the contest, but every claim updates the node table
// and is reported.
void OnAddressClaimLocked(int bus, const CanData& frame, Out& out)
{
    J1939BusState& s = g_bus[bus];
    const std::uint8_t source = J1939_IdGetSource(frame.identifier);
    const std::uint64_t theirs = frame.length >= 8 ? J1939_GetName8(frame.data) : 0;
    if (source == s.ownAddress && s.state != 0) {
        if (s.name < theirs) {
            ClaimAddressLocked(bus, s.ownAddress, out);
        } else {
            std::uint8_t name[8];
            J1939_PutName(name, s.name);
            out.Frame(bus, kJ1939PgnAddressClaimed | kJ1939GlobalAddress, kJ1939DefaultPriority, source, name, 8);
            if (s.aac) {
                // The generator steps at least once and runs through its whole cycle before
                // repeating, so the new address differs from the one just lost.
                const std::uint8_t next = J1939_NextRandom(source, 128, 207);
                // A pause of 0 to 153 ms before the new claim, which J1939_Poll sends when
                // claimDelay has run out.
                g_random = J1939_NextRandom(g_random, 0, 153);
                s.ownAddress = next;
                s.claimDelay = g_random;
                s.state = 3;
                s.claimTimer = CanGetTimeMs();
                out.addressChanges.push_back({bus, next});
                out.logs.push_back({6, bus, source, next, s.claimDelay});
            } else {
                // Without arbitrary addressing there is no second choice. J1939_Poll leaves state
                // 3 only when aac is set, so the bus stays silent until J1939_Init is called
                // again.
                s.ownAddress = kJ1939NullAddress;
                s.state = 3;
                out.logs.push_back({6, bus, source, kJ1939NullAddress, 0});
            }
        }
    }
    DropConflictingNodesLocked(bus, source, theirs);
    RaiseMessageEvent(eJ1939Frame, 2, frame, kJ1939PgnAddressClaimed, out);
}

void OnRequestLocked(int bus, const CanData& frame, Out& out)
{
    J1939BusState& s = g_bus[bus];
    if (frame.length < 3)
        return;
    // The requested PGN fills the first three data bytes, hence the length check above.
    const int requested = J1939_GetPgn(frame.data);
    if (requested == kJ1939PgnAddressClaimed)
        ClaimAddressLocked(bus, s.ownAddress, out);
    J1939Event e;
    e.bus = bus;
    e.source = J1939_IdGetSource(frame.identifier);
    e.kind = eJ1939Request;
    e.value = requested;
    e.message.bus = bus;
    e.message.pgn = kJ1939PgnRequest;
    e.message.source = e.source;
    out.Event(e, frame.data, frame.length);
}

// A received frame, with the lock held. Answers true when the frame goes on
// to the application as a kind 9 event.
bool DispatchLocked(int bus, const CanData& frame, Out& out)
{
    J1939BusState& s = g_bus[bus];
    int pgn = J1939_IdGetPgn(frame.identifier);
    // Below the first broadcast format the low byte is a destination, not part of the PGN. It is
    // cleared so that the cases below match: a request to address 0x25 arrives as 0xEA25 and is
    // compared as 0xEA00.
    if (J1939_PgnGetPf(pgn) < kJ1939PfFirstBroadcast)
        pgn = J1939_PgnSetPs(pgn, 0);
    // While claiming, just other nodes' claims matter; the rest is dropped until the address is
    // settled.
    if (s.state == 1) {
        if (pgn == kJ1939PgnAddressClaimed)
            OnAddressClaimLocked(bus, frame, out);
        return false;
    }
    if (s.state != 2)
        return false;
    switch (pgn) {
    case kJ1939PgnTpConnection:
        TpOnCmLocked(bus, frame, out);
        break;
    case kJ1939PgnTpData:
        TpOnDtLocked(bus, frame, out);
        break;
    case kJ1939PgnRequest:
        OnRequestLocked(bus, frame, out);
        break;
    case kJ1939PgnAddressClaimed:
        OnAddressClaimLocked(bus, frame, out);
        // Leaving here keeps the claim from being reported a second time below the switch.
        return false; // reported by the handler
    case kJ1939PgnCc00:
        RaiseMessageEvent(eJ1939Cc00, 0, frame, pgn, out);
        break;
    case kJ1939PgnFe0f:
        RaiseMessageEvent(eJ1939Fe0f, 2, frame, pgn, out);
        break;
    case kJ1939PgnIso15765: {
        // The high nibble is the ISO 15765 frame type. Types 1 to 3 belong to segmented transfers;
        // type 0 is a single frame whose low nibble is its length. A first byte of 0x05 is thus a
        // single frame with 5 data bytes.
        const int type = frame.length > 0 ? frame.data[0] >> 4 : 0;
        const int small = frame.length > 0 ? frame.data[0] & 0x0F : 0;
        if (type >= 1 && type <= 3)
            IsoTpOnFrameLocked(bus, frame, out);
        else if (type == 0 && small >= 1 && small <= 7)
            RaiseMessageEvent(eJ1939IsoTp, 2, frame, pgn, out);
        break;
    }
    case kJ1939PgnProprietaryA:
    case kJ1939PgnProprietaryCommand: {
        J1939Message m;
        m.bus = bus;
        m.pgn = pgn;
        m.source = J1939_IdGetSource(frame.identifier);
        m.length = frame.length;
        // Points into the received frame, so the message must not be kept beyond the call.
        m.data = frame.data;
        OnProprietaryLocked(m, out);
        break;
    }
    case kJ1939PgnSoftwareId: {
        J1939Message m;
        m.bus = bus;
        m.pgn = pgn;
        m.source = J1939_IdGetSource(frame.identifier);
        m.length = frame.length;
        m.data = frame.data;
        OnSoftwareIdLocked(m, out);
        break;
    }
    default:
        break;
    }
    // Queued after any event of the cases above, which makes its answer the one Flush returns and
    // J1939_Poll turns into the acknowledgement.
    RaiseMessageEvent(eJ1939Frame, 2, frame, pgn, out);
    return true;
}

} // namespace

} // namespace J1939Detail

using namespace J1939Detail;

// Phase 0 copies the current settings into params, phase 1 applies them; anything else, or a bad
// bus, returns 0. Name, address and pacing belong to one bus, but the callbacks are shared, so
// initialising a second bus replaces those of the first.
int J1939_Init(int phase, J1939Params* params)
{
    if (!params || !ValidBus(params->bus) || (phase != 0 && phase != 1))
        return 0;
    StackLock lock;
    J1939BusState& s = g_bus[params->bus];
    if (phase == 0) {
        params->preferredAddress = s.ownAddress;
        params->identityNumber = static_cast<int>(J1939_NameGetIdentity(s.name));
        params->ecuInstance = static_cast<std::uint8_t>(J1939_NameGetEcuInstance(s.name));
        params->function = static_cast<int>(J1939_NameGetFunction(s.name));
        params->functionInstance = static_cast<int>(J1939_NameGetFunctionInstance(s.name));
        params->reserved = 0;
        params->broadcastPacing = s.broadcastPacing;
        params->arbitraryAddressCapable = s.aac;
        // The built-in defaults are shown as null, so a caller can read the settings, alter one
        // and write them back.
        params->receive = g_callbacks.receive == DefaultReceive ? nullptr : g_callbacks.receive;
        params->sleep = g_callbacks.sleep == DefaultSleep ? nullptr : g_callbacks.sleep;
        params->addressChange = g_callbacks.addressChange == DefaultAddressChange ? nullptr : g_callbacks.addressChange;
        params->spare = g_callbacks.spare;
        return 1;
    }
    // The NAME is built from zero, so fields not set here are 0 rather than left over from an
    // earlier call.
    std::uint64_t name = 0;
    name = J1939_NameSetIndustryGroup(name, 2);
    name = J1939_NameSetManufacturer(name, PELVAN_J1939_MANUFACTURER_CODE);
    name = J1939_NameSetIdentity(name, static_cast<std::uint32_t>(params->identityNumber));
    name = J1939_NameSetEcuInstance(name, params->ecuInstance);
    name = J1939_NameSetFunction(name, static_cast<std::uint32_t>(params->function));
    name = J1939_NameSetFunctionInstance(name, static_cast<std::uint32_t>(params->functionInstance));
    name = J1939_NameSetAac(name, params->arbitraryAddressCapable ? 1 : 0);
    s.name = name;
    s.ownAddress = params->preferredAddress;
    s.broadcastPacing = params->broadcastPacing;
    s.aac = params->arbitraryAddressCapable;
    g_callbacks.receive = params->receive ? params->receive : DefaultReceive;
    g_callbacks.sleep = params->sleep ? params->sleep : DefaultSleep;
    g_callbacks.addressChange = params->addressChange ? params->addressChange : DefaultAddressChange;
    g_callbacks.spare = params->spare;
    // Makes the next J1939_Poll with a device present clear the node table and claim again.
    s.state = 0;
    return 1;
}

// One step of a bus: claim timers first, then all waiting frames, then transport timeouts. Each
// part fills an Out under the lock and delivers it afterwards.
void J1939_Poll(int bus)
{
    if (!ValidBus(bus))
        return;
    {
        Out out;
        // A bus whose device is not there (no board driver, no peer) gets
        // no address claim: the claim goes out when the device comes, and
        // until then the stack sends nothing there.
        const bool present = CanFrameDevicePresent(bus);
        {
            StackLock lock;
            J1939BusState& s = g_bus[bus];
            const std::uint16_t now = CanGetTimeMs();
            if (s.state == 0 && present) {
                ClearNodeTableLocked(bus);
                s.state = 1;
                ClaimAddressLocked(bus, s.ownAddress, out);
                s.claimTimer = now;
            }
            // Ends the pause after a lost address. The timer restarts with the new claim, so the
            // full waiting time below applies to it too.
            if (s.aac && s.state == 3 && J1939_ElapsedMs(now, s.claimTimer) >= s.claimDelay) {
                s.state = 1;
                ClaimAddressLocked(bus, s.ownAddress, out);
                s.claimTimer = now;
            }
            // A claim that stands for 250 ms is taken as won; losing it would have moved the state
            // to 3.
            if (s.state == 1 && J1939_ElapsedMs(now, s.claimTimer) > 249) {
                s.state = 2;
                TpResetBusLocked(bus);
                out.logs.push_back({14, bus, s.ownAddress, 0, 0});
                // This event goes to the application alone and no request frame is sent. It looks
                // like a global request for the software identification, so the application can
                // announce its own.
                J1939Event e;
                e.bus = bus;
                e.source = kJ1939GlobalAddress;
                e.kind = eJ1939Request;
                e.value = kJ1939PgnSoftwareId;
                e.message.bus = bus;
                e.message.pgn = kJ1939PgnRequest;
                e.message.source = kJ1939GlobalAddress;
                std::uint8_t req[3];
                J1939_PutPgn(req, kJ1939PgnSoftwareId);
                out.Event(e, req, 3);
            }
        }
        // From here on the lock is free, as logging, device writes and callbacks may take long or
        // call the stack again.
        out.WriteLogs();
        out.Flush(nullptr);
        out.TellAddressChanges();
    }

    CanData frame;
    frame.bus = bus;
    while (CanReadFrame(&frame)) {
        Out out;
        bool toOwn = false;
        int ackPgn = 0;
        std::uint8_t ownAddress = 0;
        {
            // Taken anew for each frame, so other threads get their turn during a long burst.
            StackLock lock;
            J1939BusState& s = g_bus[bus];
            const int pgn = J1939_IdGetPgn(frame.identifier);
            const int pf = J1939_PgnGetPf(pgn);
            const int ps = J1939_PgnGetPs(pgn);
            // Frames for everybody are dispatched but not acknowledged; only those sent to our own
            // address set toOwn. Frames for other nodes are ignored.
            if (pf >= kJ1939PfFirstBroadcast || ps == kJ1939GlobalAddress) {
                DispatchLocked(bus, frame, out);
            } else if (ps == s.ownAddress) {
                toOwn = true;
                DispatchLocked(bus, frame, out);
                ownAddress = s.ownAddress;
                // An acknowledgement of a request names the PGN asked for, not the request itself.
                ackPgn = (pf == kJ1939PfRequest && frame.length >= 3) ? J1939_GetPgn(frame.data) : pgn;
            }
        }
        out.WriteLogs();
        const int answer = out.Flush(nullptr);
        out.TellAddressChanges();
        // No event at all counts like the answer 0. An answer of 1 sends a positive
        // acknowledgement (control byte 0), 0 a negative one (control byte 1), and 2 or more sends
        // none.
        const int result = answer >= 0 ? answer : 0;
        if (toOwn && (result == 0 || result == 1)) {
            std::uint8_t ack[8] = {static_cast<std::uint8_t>(result == 1 ? 0 : 1), kJ1939PadByte, kJ1939PadByte,
                                   kJ1939PadByte, kJ1939PadByte, 0, 0, 0};
            J1939_PutPgn(ack + 5, ackPgn);
            Out reply;
            reply.Frame(bus, kJ1939PgnAcknowledgement | kJ1939GlobalAddress, kJ1939DefaultPriority, ownAddress, ack, 8);
            reply.Flush(nullptr);
        }
        frame = CanData();
        // CanReadFrame takes the bus from the frame, so it must be set again after the reset.
        frame.bus = bus;
    }

    // Checked after reading, so a packet that was already waiting is handled before its transfer
    // can time out.
    Out out;
    {
        StackLock lock;
        TpTimeoutsLocked(bus, out);
    }
    out.WriteLogs();
    out.Flush(nullptr);
}

bool J1939_Send(int bus, int pgn, int priority, const std::uint8_t* data, std::uint16_t length)
{
    if (!ValidBus(bus))
        return false;
    {
        StackLock lock;
        // Sending needs a settled address, so the call fails before the claim is won and after an
        // address is lost.
        if (g_bus[bus].state != 2)
            return false;
    }
    return TransmitUnlocked(bus, pgn, priority, data, length);
}

std::uint8_t J1939_GetOwnAddress(int bus)
{
    if (!ValidBus(bus))
        return 254;
    StackLock lock;
    return g_bus[bus].ownAddress;
}

std::uint64_t J1939_GetName(int bus)
{
    if (!ValidBus(bus))
        return 0;
    StackLock lock;
    return g_bus[bus].name;
}

int J1939_GetState(int bus)
{
    if (!ValidBus(bus))
        return 0;
    StackLock lock;
    return g_bus[bus].state;
}

long long J1939_LongestLockWaitUs()
{
    return g_longestWaitUs.load();
}

void J1939_ResetLockStatistics()
{
    g_longestWaitUs.store(0);
}

// Writes the notes gathered under the lock. Levels 6 and 14 select fixed wording, so a note with
// its own text needs another level to have it printed.
void J1939Detail::Out::WriteLogs()
{
    // Levels of the program log: 6 details, 14 every trace.
    for (const LogNote& n : logs) {
        if (n.level == 6)
            Records::Log(6, "CAN%d: address %d lost to a lower NAME; claiming %d after %d ms", n.bus, n.a, n.b, n.c);
        else if (n.level == 14)
            Records::Log(14, "CAN%d: address %d claimed", n.bus, n.a);
        else
            Records::Log(n.level, "CAN%d: %s (%d, %d, %d)", n.bus, n.text ? n.text : "", n.a, n.b, n.c);
    }
    logs.clear();
}

// ---- helpers ----

std::uint8_t J1939_NextRandom(std::uint8_t seed, std::uint8_t low, std::uint8_t high)
{
    // A shift register holding 0 would stay there, so 0 is replaced by 1.
    std::uint8_t v = seed == 0 ? 1 : seed;
    auto step = [&v] {
        const bool bit = v & 1;
        v = static_cast<std::uint8_t>(v >> 1);
        if (bit)
            v ^= 0x8E;
    };
    // One step is made even if the seed is already in range, otherwise the same value would come
    // back. From 1 the register goes to 0x8E (142) and then to 71.
    step();
    // The register visits every value but 0 within 255 steps.
    for (int i = 0; i < 255 && (v < low || v > high); ++i)
        step();
    return v;
}

std::uint16_t J1939_ElapsedMs(std::uint16_t now, std::uint16_t then)
{
    // The cast keeps the difference right when the 16-bit time wraps: now 10 and then 65530 give
    // 16. Intervals of 65536 ms or more cannot be told apart from shorter ones.
    return static_cast<std::uint16_t>(now - then);
}

std::uint32_t J1939_IdSetPriority(std::uint32_t id, int priority)
{
    // Priority fills bits 26 to 28, the PGN bits 8 to 25 and the source bits 0 to 7. Priority 6,
    // PGN 0xEEFF and source 0x80 make 0x18EEFF80.
    return (id & ~(7u << 26)) | ((static_cast<std::uint32_t>(priority) & 7u) << 26);
}
std::uint32_t J1939_IdSetPgn(std::uint32_t id, int pgn)
{
    return (id & ~(0x3FFFFu << 8)) | ((static_cast<std::uint32_t>(pgn) & 0x3FFFFu) << 8);
}
std::uint32_t J1939_IdSetSource(std::uint32_t id, std::uint8_t source)
{
    return (id & ~0xFFu) | source;
}
int J1939_IdGetPgn(std::uint32_t id)
{
    return static_cast<int>((id >> 8) & 0x3FFFF);
}
std::uint8_t J1939_IdGetSource(std::uint32_t id)
{
    return static_cast<std::uint8_t>(id & 0xFF);
}
int J1939_PgnSetDp(int pgn, int dp)
{
    return (pgn & ~0x10000) | ((dp & 1) << 16);
}
int J1939_PgnSetPf(int pgn, int pf)
{
    return (pgn & ~0xFF00) | ((pf & 0xFF) << 8);
}
int J1939_PgnSetPs(int pgn, int ps)
{
    return (pgn & ~0xFF) | (ps & 0xFF);
}
int J1939_PgnGetDp(int pgn)
{
    return (pgn >> 16) & 1;
}
int J1939_PgnGetPf(int pgn)
{
    return (pgn >> 8) & 0xFF;
}
int J1939_PgnGetPs(int pgn)
{
    return pgn & 0xFF;
}
void J1939_PutPgn(std::uint8_t* p, int pgn)
{
    // Lowest byte first: 0xFECA is stored as CA FE 00.
    p[0] = static_cast<std::uint8_t>(pgn);
    p[1] = static_cast<std::uint8_t>(pgn >> 8);
    p[2] = static_cast<std::uint8_t>(pgn >> 16);
}
int J1939_GetPgn(const std::uint8_t* p)
{
    // The mask keeps 18 bits, the width of the PGN in an identifier.
    return p[0] | (p[1] << 8) | ((p[2] & 0x03) << 16);
}
void J1939_PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void J1939_PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t J1939_GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t J1939_GetU32(const std::uint8_t* p)
{
    // The top byte is widened before its shift, as a value of 0x80 or more would not fit a signed
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void J1939_PutName(std::uint8_t* p, std::uint64_t name)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(name >> (8 * i));
}
std::uint64_t J1939_GetName8(const std::uint8_t* p)
{
    std::uint64_t name = 0;
    // Runs from the last byte down, because the lowest byte of the NAME is stored first.
    for (int i = 7; i >= 0; --i)
        name = (name << 8) | p[i];
    return name;
}

namespace {
std::uint64_t SetField(std::uint64_t name, int shift, int bits, std::uint32_t v)
{
    // The 1 must be 64 bits wide, as the fields reach up to bit 63. A value too large for its
    // field loses its upper bits and leaves the neighbours alone: 0x200001 in the 21-bit identity
    // becomes 1.
    const std::uint64_t mask = ((std::uint64_t(1) << bits) - 1) << shift;
    return (name & ~mask) | ((static_cast<std::uint64_t>(v) << shift) & mask);
}
std::uint32_t GetField(std::uint64_t name, int shift, int bits)
{
    return static_cast<std::uint32_t>((name >> shift) & ((std::uint64_t(1) << bits) - 1));
}
} // namespace

// Each setter must use the same shift and width as its getter. The fields do not overlap, and bit
// 48 belongs to none of them.
std::uint64_t J1939_NameSetIdentity(std::uint64_t n, std::uint32_t v) { return SetField(n, 0, 21, v); }
std::uint64_t J1939_NameSetManufacturer(std::uint64_t n, std::uint32_t v) { return SetField(n, 21, 11, v); }
std::uint64_t J1939_NameSetEcuInstance(std::uint64_t n, std::uint32_t v) { return SetField(n, 32, 3, v); }
std::uint64_t J1939_NameSetFunctionInstance(std::uint64_t n, std::uint32_t v) { return SetField(n, 35, 5, v); }
std::uint64_t J1939_NameSetFunction(std::uint64_t n, std::uint32_t v) { return SetField(n, 40, 8, v); }
std::uint64_t J1939_NameSetVehicleSystem(std::uint64_t n, std::uint32_t v) { return SetField(n, 49, 7, v); }
std::uint64_t J1939_NameSetVehicleSystemInstance(std::uint64_t n, std::uint32_t v) { return SetField(n, 56, 4, v); }
std::uint64_t J1939_NameSetIndustryGroup(std::uint64_t n, std::uint32_t v) { return SetField(n, 60, 3, v); }
// This is the top bit, so a NAME with it set is higher than any without it and loses an address
// contest against those.
std::uint64_t J1939_NameSetAac(std::uint64_t n, std::uint32_t v) { return SetField(n, 63, 1, v); }
std::uint32_t J1939_NameGetIdentity(std::uint64_t n) { return GetField(n, 0, 21); }
std::uint32_t J1939_NameGetManufacturer(std::uint64_t n) { return GetField(n, 21, 11); }
std::uint32_t J1939_NameGetEcuInstance(std::uint64_t n) { return GetField(n, 32, 3); }
std::uint32_t J1939_NameGetFunctionInstance(std::uint64_t n) { return GetField(n, 35, 5); }
std::uint32_t J1939_NameGetFunction(std::uint64_t n) { return GetField(n, 40, 8); }
std::uint32_t J1939_NameGetVehicleSystem(std::uint64_t n) { return GetField(n, 49, 7); }
