// Messages longer than one frame: the J1939 transport protocol (BAM to
// everyone; RTS, CTS and end-of-message acknowledgement to one node) and the
// ISO 15765 segmentation on PGN 0xDA00.

#include "libs/j1939/J1939Internal.h"
#include "libs/j1939/J1939Nodes.h"

#include <algorithm>
#include <cstring>

namespace J1939Detail {

namespace {

// Splits messages too long for one frame and rebuilds received ones, using five transfer entries
// shared by both buses and directions. TpOnCmLocked and TpOnDtLocked handle J1939 control and data
// frames, IsoTpOnFrameLocked the ISO 15765 ones, and Complete hands on a finished message. A send
// to one node takes an entry in OpenConnectionUnlocked and is carried on by the peer's answers;
// TransmitUnlocked sends broadcasts in a loop without an entry. TpTimeoutsLocked must run
// regularly for each bus to repeat or end stalled transfers. eOpened lasts only while the lock is
// held; eFailed marks a send whose first frame was not written.
enum TransferState { eFree = 0, eOpened = 1, eWaiting = 2, eRunning = 3, eFailed = 6 };
constexpr int kSend = 0;
constexpr int kReceive = 1;
constexpr int kBroadcast = 0;
constexpr int kConnection = 1;
// The longest wait for the peer's next step: a CTS, flow control or acknowledgement when sending,
// the first packet after a request or announcement when receiving.
constexpr int kWaitMs = 1250;
// The longest gap between two packets of a message that is already arriving.
constexpr int kDataGapMs = 750;

struct Transfer {
    int state = eFree;
    int direction = kSend;
    int mode = -1;
    int bus = 0;
    std::uint8_t peer = 0;
    int pgn = 0;
    // CAN clock at the last progress, in 16-bit milliseconds. Code that moves a transfer forward
    // has to set it again, or TpTimeoutsLocked ends a healthy transfer.
    std::uint16_t timer = 0;
    // Bytes stored so far when receiving, the full length when sending. It outlives Close, and
    // J1939_LoopbackTest relies on that.
    std::uint16_t count = 0;
    std::uint16_t size = 0;
    // Counts over the whole transfer, for time-outs and short packets together; progress does not
    // reset it.
    std::uint8_t retries = 0;
    bool iso = false;
    int nextPacket = 1;      // J1939: the packet expected (receiving)
    int windowEnd = 0;       // J1939: last packet of the window asked for
    int maxWindow = 255;     // J1939: packets the sender takes per CTS
    int isoSequence = 1;     // ISO 15765: the sequence number expected
    std::uint16_t rxOffset = 0;
    unsigned generation = 0; // changes with every opening
    std::uint8_t data[kJ1939MaxMessage];
};

Transfer g_tp[kJ1939TransferCount];
unsigned g_generation = 0;
std::mutex g_broadcastLock[kJ1939BusCount];

// Rounds up to whole packets of 7 bytes: 9 bytes need 2. The largest message, 1785 bytes, needs
// 255, which just fits the one-byte packet number.
int Packets(int size)
{
    return (size + 6) / 7;
}

// The groups for which an RTS is answered with a CTS; others get an abort. The match is exact, so
// a PDU1 group must come with PS 0. Broadcasts are not checked against this list.
bool Accepted(int pgn)
{
    switch (pgn) {
    case kJ1939PgnIso15765: case kJ1939PgnVtToEcu: case kJ1939PgnRequest: case kJ1939PgnTpData:
    case kJ1939PgnTpConnection: case kJ1939PgnAddressClaimed: case kJ1939PgnProprietaryA:
    case kJ1939PgnProprietaryB: case kJ1939PgnSoftwareId:
        return true;
    default:
        return false;
    }
}

// Only the state changes: peer, PGN and data stay readable until Open hands out the entry again. A
// negative index is ignored.
void Close(int index)
{
    if (index >= 0 && index < kJ1939TransferCount)
        g_tp[index].state = eFree;
}

// A transfer of a mode with a peer in a direction. A node may run a
// broadcast and a connection-mode transfer at once (J1939-21): they are kept
// apart, the broadcast's packets going to everyone, the connection's to the
// display. A new broadcast replaces a running one of the same sender; a
// connection already running blocks a new one.
int Open(int bus, std::uint8_t peer, int direction, int mode)
{
    // J1939 and ISO 15765 connections share one mode, so a peer has at most one of the two open
    // per direction on a bus.
    for (int i = 0; i < kJ1939TransferCount; ++i) {
        Transfer& t = g_tp[i];
        if (t.state != eFree && t.bus == bus && t.peer == peer && t.direction == direction
            && (t.mode == kBroadcast) == (mode == kBroadcast)) {
            if (t.mode != kBroadcast)
                return -1;
            Close(i);
        }
    }
    for (int i = 0; i < kJ1939TransferCount; ++i) {
        Transfer& t = g_tp[i];
        if (t.state != eFree)
            continue;
        t.state = eOpened;
        t.direction = direction;
        t.mode = mode;
        t.bus = bus;
        t.peer = peer;
        t.pgn = 0;
        t.timer = CanGetTimeMs();
        t.count = 0;
        t.size = 0;
        t.retries = 0;
        t.iso = false;
        t.nextPacket = 1;
        t.windowEnd = 0;
        t.maxWindow = 255;
        t.isoSequence = 1;
        t.rxOffset = 0;
        // The new number lets OpenConnectionUnlocked tell, after it released the lock, whether the
        // entry is still its own.
        t.generation = ++g_generation;
        return i;
    }
    return -1;
}

// Finds a transfer that can take frames. Entries in eFailed are left out, so a late answer from
// the peer cannot revive a send already given up.
int Find(int bus, std::uint8_t peer, int direction, int mode)
{
    for (int i = 0; i < kJ1939TransferCount; ++i) {
        const Transfer& t = g_tp[i];
        if ((t.state == eWaiting || t.state == eRunning) && t.bus == bus && t.peer == peer
            && t.direction == direction && t.mode == mode)
            return i;
    }
    return -1;
}

// Builds a connection management frame to the peer: the control byte, four bytes whose meaning
// depends on it, and the PGN of the message in bytes 5 to 7.
void Cm(Out& out, const Transfer& t, std::uint8_t control, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
        std::uint8_t b4)
{
    const std::uint8_t cm[8] = {control, b1, b2, b3, b4, 0, 0, 0};
    std::uint8_t frame[8];
    std::memcpy(frame, cm, 8);
    J1939_PutPgn(frame + 5, t.pgn);
    out.Frame(t.bus, kJ1939PgnTpConnection | t.peer, kJ1939DefaultPriority, g_bus[t.bus].ownAddress, frame, 8);
}

// Takes bus, peer and PGN instead of a Transfer because a refused RTS has no entry.
void Abort(Out& out, int bus, std::uint8_t peer, int pgn)
{
    std::uint8_t frame[8] = {kJ1939TpAbort, kJ1939PadByte, kJ1939PadByte, kJ1939PadByte, kJ1939PadByte, 0, 0, 0};
    J1939_PutPgn(frame + 5, pgn);
    out.Frame(bus, kJ1939PgnTpConnection | peer, kJ1939DefaultPriority, g_bus[bus].ownAddress, frame, 8);
}

// Status 0 lets the peer send, 1 makes it wait, 2 reports an overflow. Byte 1, the block size,
// stays 0xFF: a message of 1785 bytes has 255 consecutive frames, so one flow control covers any
// message accepted here. Byte 2 asks for 10 ms between frames.
void IsoFlow(Out& out, int bus, std::uint8_t peer, std::uint8_t status)
{
    std::uint8_t frame[8];
    std::memset(frame, kJ1939PadByte, sizeof(frame));
    frame[0] = static_cast<std::uint8_t>(kIsoTpFlowControl | status);
    if (status == 0)
        frame[2] = 10;
    out.Frame(bus, kJ1939PgnIso15765 | peer, kJ1939DefaultPriority, g_bus[bus].ownAddress, frame, 8);
}

// The first frame of a sending transfer: the RTS, or the ISO 15765 first frame.
void FirstFrame(Out& out, const Transfer& t)
{
    if (t.iso) {
        std::uint8_t frame[8];
        // The length has 12 bits, the upper four in the low nibble of byte 0: 1785 (0x6F9) gives
        // 0x16, 0xF9. Six data bytes follow, so the message must have at least that many.
        frame[0] = static_cast<std::uint8_t>(kIsoTpFirstFrame | ((t.size >> 8) & 0x0F));
        frame[1] = static_cast<std::uint8_t>(t.size & 0xFF);
        std::memcpy(frame + 2, t.data, 6);
        out.Frame(t.bus, kJ1939PgnIso15765 | t.peer, kJ1939DefaultPriority, g_bus[t.bus].ownAddress, frame, 8);
    } else {
        // For 20 bytes the RTS carries 20, 0 (the size, low byte first) and 3 packets; 0xFF sets
        // no limit on packets per CTS.
        Cm(out, t, kJ1939TpRts, static_cast<std::uint8_t>(t.size & 0xFF), static_cast<std::uint8_t>(t.size >> 8),
           static_cast<std::uint8_t>(Packets(t.size)), kJ1939PadByte);
    }
}

// Tells the application how a transfer ended; the event carries no data. Failures are also logged.
void Report(Out& out, const Transfer& t, int kind, int value)
{
    J1939Event e;
    e.bus = t.bus;
    e.source = t.peer;
    e.status = 2;
    e.kind = kind;
    e.value = value;
    e.value2 = t.pgn;
    e.message.bus = t.bus;
    e.message.pgn = t.pgn;
    e.message.source = t.peer;
    out.Event(e, nullptr, 0);
    if (kind == eJ1939TransferFailed)
        out.logs.push_back({5, t.bus, t.peer, t.pgn, value, "transfer failed (peer, PGN, reason)"});
}

// Ends a transfer with an event. Receiving transfers that break off are closed directly instead,
// so the application hears of failed sends only.
void Fail(Out& out, int index, int reason)
{
    Report(out, g_tp[index], eJ1939TransferFailed, reason);
    Close(index);
}

// Asks the peer of a receiving connection-mode transfer for what is missing.
void RequestMore(Out& out, Transfer& t)
{
    if (t.mode != kConnection)
        return;
    if (t.iso) {
        IsoFlow(out, t.bus, t.peer, 0);
    } else {
        const int packets = Packets(t.size);
        const int next = t.nextPacket;
        // Asks for the rest, but no more than the sender takes at once. With 15 packets and a
        // window of 4 the requests are 1-4, 5-8, 9-12 and 13-15; TpOnDtLocked asks again when
        // windowEnd arrives.
        const int ask = std::min(packets - next + 1, t.maxWindow);
        t.windowEnd = next + ask - 1;
        Cm(out, t, kJ1939TpCts, static_cast<std::uint8_t>(ask), static_cast<std::uint8_t>(next), kJ1939PadByte,
           kJ1939PadByte);
    }
    // Waiting selects the longer time-out until the next good packet, and keeps TpOnDtLocked from
    // asking twice for the same gap.
    t.state = eWaiting;
    t.timer = CanGetTimeMs();
}

// Acknowledges a J1939 connection, delivers the message and frees the entry. Broadcasts and ISO
// 15765 messages get no acknowledgement.
void Complete(Out& out, int index)
{
    Transfer& t = g_tp[index];
    if (t.mode == kConnection && !t.iso)
        Cm(out, t, kJ1939TpEndOfMessageAck, static_cast<std::uint8_t>(t.size & 0xFF),
           static_cast<std::uint8_t>(t.size >> 8), static_cast<std::uint8_t>(Packets(t.size)), kJ1939PadByte);
    J1939Message m;
    m.bus = t.bus;
    m.pgn = t.pgn;
    m.source = t.peer;
    m.length = t.size;
    // Points into the entry, so the entry is closed after the delivery.
    m.data = t.data;
    // Both forms give more than 1, which marks the message as reassembled.
    m.frames = t.iso ? 2 + (t.size - 6 + 6) / 7 : 1 + Packets(t.size);
    TpDeliverLocked(m, out);
    Close(index);
}

// Queues the packets a CTS asked for, stopping at the last one even if the count goes beyond it.
// Of 20 bytes, packet 3 starts at offset 14 and carries 6 bytes and one of padding.
void SendPackets(Out& out, Transfer& t, int first, int count)
{
    const int packets = Packets(t.size);
    for (int p = first; p < first + count && p <= packets; ++p) {
        std::uint8_t frame[8];
        std::memset(frame, kJ1939PadByte, sizeof(frame));
        frame[0] = static_cast<std::uint8_t>(p);
        const int offset = (p - 1) * 7;
        std::memcpy(frame + 1, t.data + offset, std::min(7, t.size - offset));
        out.Frame(t.bus, kJ1939PgnTpData | t.peer, kJ1939DefaultPriority, g_bus[t.bus].ownAddress, frame, 8);
    }
}

} // namespace

// Handles connection management frames from a peer. Frames under 8 bytes are ignored because the
// PGN sits in the last three.
void TpOnCmLocked(int bus, const CanData& frame, Out& out)
{
    if (frame.length < 8)
        return;
    const std::uint8_t* d = frame.data;
    const std::uint8_t source = J1939_IdGetSource(frame.identifier);
    const std::uint8_t destination = static_cast<std::uint8_t>(J1939_PgnGetPs(J1939_IdGetPgn(frame.identifier)));
    const int pgn = J1939_GetPgn(d + 5);
    const int size = J1939_GetU16(d + 1);
    switch (d[0]) {
    case kJ1939TpRts: {
        if (destination == kJ1939GlobalAddress)
            return; // a connection needs a destination: nobody answers it
        const bool sound = destination != kJ1939GlobalAddress && size >= 9 && size <= kJ1939MaxMessage && d[3] == Packets(size);
        const int index = sound && Accepted(pgn) ? Open(bus, source, kReceive, kConnection) : -1;
        if (index < 0) {
            Abort(out, bus, source, pgn);
            return;
        }
        Transfer& t = g_tp[index];
        t.pgn = pgn;
        t.size = static_cast<std::uint16_t>(size);
        // The peer's limit of packets per CTS; 0 is taken as no limit.
        t.maxWindow = d[4] == 0 ? 255 : d[4];
        // Sends the first CTS and puts the entry into eWaiting, where Find can see it.
        RequestMore(out, t);
        return;
    }
    case kJ1939TpCts: {
        const int index = Find(bus, source, kSend, kConnection);
        if (index < 0 || g_tp[index].iso)
            return;
        Transfer& t = g_tp[index];
        // Set before the count is checked: a CTS for 0 packets holds the connection open, and so
        // has to restart the wait without sending anything.
        t.timer = CanGetTimeMs();
        if (d[1] == 0)
            return;
        // Packet numbers start at 1. A number outside the message would give an offset outside the
        // data, so both sides end the transfer.
        if (d[2] < 1 || d[2] > Packets(t.size)) {
            Abort(out, bus, source, t.pgn);
            Fail(out, index, 2);
            return;
        }
        // Stays running after the packets are queued; the next CTS or the acknowledgement must
        // follow within kWaitMs.
        t.state = eRunning;
        SendPackets(out, t, d[2], d[1]);
        return;
    }
    case kJ1939TpEndOfMessageAck: {
        const int index = Find(bus, source, kSend, kConnection);
        if (index < 0 || g_tp[index].iso)
            return;
        Report(out, g_tp[index], eJ1939TransferDone, kJ1939TpEndOfMessageAck);
        Close(index);
        return;
    }
    case kJ1939TpBam: {
        // An announcement whose packet count does not fit its size is ignored without an answer,
        // as a broadcast has nobody to reply to. 20 bytes must announce 3 packets.
        if (destination != kJ1939GlobalAddress || size < 1 || size > kJ1939MaxMessage || d[3] != Packets(size))
            return;
        const int index = Open(bus, source, kReceive, kBroadcast);
        if (index < 0)
            return;
        Transfer& t = g_tp[index];
        t.pgn = pgn;
        t.size = static_cast<std::uint16_t>(size);
        t.state = eWaiting;
        t.timer = CanGetTimeMs();
        return;
    }
    case kJ1939TpAbort: {
        // The peer may have one transfer open in each direction. An aborted send is reported with
        // reason 2; an aborted receive is closed without an event, and only if the frame names its
        // PGN.
        const int sending = Find(bus, source, kSend, kConnection);
        if (sending >= 0 && !g_tp[sending].iso)
            Fail(out, sending, 2);
        const int receiving = Find(bus, source, kReceive, kConnection);
        if (receiving >= 0 && !g_tp[receiving].iso && g_tp[receiving].pgn == pgn)
            Close(receiving);
        return;
    }
    default:
        return;
    }
}

// Stores a packet if it is the next one expected; the checks before that sort out repeated, missed
// and short packets.
void TpOnDtLocked(int bus, const CanData& frame, Out& out)
{
    const std::uint8_t source = J1939_IdGetSource(frame.identifier);
    // Packets to everyone belong to the sender's broadcast, packets to the
    // display to its connection-mode transfer.
    const bool toEveryone = J1939_PgnGetPs(J1939_IdGetPgn(frame.identifier)) == kJ1939GlobalAddress;
    const int index = Find(bus, source, kReceive, toEveryone ? kBroadcast : kConnection);
    if (index < 0 || frame.length < 1)
        return;
    Transfer& t = g_tp[index];
    if (t.iso)
        return;
    const int number = frame.data[0];
    if (number == 0) {
        Close(index);
        return;
    }
    if (number < t.nextPacket) {
        // A repeated packet: already stored.
        return;
    }
    if (number > t.nextPacket) {
        // A packet was missed: ask again from it (a broadcast cannot be).
        if (t.mode == kConnection) {
            // The rest of the window still arrives after a missed packet. The first of those
            // packets asks again and sets eWaiting, so the others do not repeat the request.
            if (t.state == eRunning)
                RequestMore(out, t);
        } else {
            out.logs.push_back({5, bus, source, t.pgn, t.nextPacket, "broadcast lost a packet (from, PGN, packet)"});
            Close(index);
        }
        return;
    }
    const int offset = (number - 1) * 7;
    // The last packet may carry fewer than 7 bytes: for 20 bytes packet 3 has offset 14 and takes
    // 6. This also keeps the copy inside the announced size, which is at most 1785.
    const int take = std::min(7, t.size - offset);
    if (take <= 0)
        return;
    if (frame.length - 1 < take) {
        // A packet too short for the bytes it must carry is no data: the
        // connection asks for it again (twice at most over the transfer),
        // a broadcast is dropped.
        out.logs.push_back({5, bus, source, number, frame.length, "short transport packet (from, packet, length)"});
        if (t.mode != kConnection) {
            Close(index);
        } else if (++t.retries <= 2) {
            RequestMore(out, t);
        } else {
            Abort(out, bus, source, t.pgn);
            Close(index);
        }
        return;
    }
    std::memcpy(t.data + offset, frame.data + 1, take);
    t.count = static_cast<std::uint16_t>(offset + take);
    t.nextPacket = number + 1;
    t.state = eRunning;
    t.timer = CanGetTimeMs();
    // Completion is checked before the window end, since the last packet is also the end of the
    // last window and nothing is left to ask for.
    if (t.count >= t.size)
        Complete(out, index);
    else if (t.mode == kConnection && number == t.windowEnd)
        RequestMore(out, t);
}

// Handles ISO 15765 frames: a first frame opens a receive, consecutive frames fill it, and the
// rest is flow control for a send of the display. Byte 0 is read at once, so the frame must have
// at least one byte.
void IsoTpOnFrameLocked(int bus, const CanData& frame, Out& out)
{
    const std::uint8_t source = J1939_IdGetSource(frame.identifier);
    const int type = frame.data[0] >> 4;
    if (type == 1) {
        if (frame.length < 8)
            return;
        const int index = Open(bus, source, kReceive, kConnection);
        if (index < 0) {
            // No entry could be had: the peer is told to wait.
            IsoFlow(out, bus, source, 1);
            return;
        }
        const int size = ((frame.data[0] & 0x0F) << 8) | frame.data[1];
        if (size > kJ1939MaxMessage) {
            IsoFlow(out, bus, source, 2);
            Close(index);
            return;
        }
        // Up to 7 bytes fit a single frame, so a first frame announcing less than 8 is dropped
        // without an answer.
        if (size < 8) {
            Close(index);
            return;
        }
        Transfer& t = g_tp[index];
        t.pgn = kJ1939PgnIso15765;
        t.size = static_cast<std::uint16_t>(size);
        t.iso = true;
        // The first frame already brought data, so the transfer starts as running and the shorter
        // gap time applies from here on.
        t.state = eRunning;
        t.timer = CanGetTimeMs();
        IsoFlow(out, bus, source, 0);
        std::memcpy(t.data, frame.data + 2, 6);
        // Six bytes came with the first frame. A message of 20 leaves 14, which are two
        // consecutive frames.
        t.rxOffset = 6;
        t.count = 6;
        t.isoSequence = 1;
        return;
    }
    if (type == 2) {
        const int index = Find(bus, source, kReceive, kConnection);
        if (index < 0 || !g_tp[index].iso)
            return;
        Transfer& t = g_tp[index];
        // This segmentation has no way to ask for a lost frame again, so a gap ends the whole
        // message.
        if ((frame.data[0] & 0x0F) != t.isoSequence) {
            out.logs.push_back({5, bus, source, t.isoSequence, frame.data[0] & 0x0F,
                                "ISO 15765 sequence gap; message dropped (from, expected, got)"});
            Close(index);
            return;
        }
        const int take = std::min(frame.length - 1, t.size - t.rxOffset);
        if (take <= 0)
            return;
        std::memcpy(t.data + t.rxOffset, frame.data + 1, take);
        t.rxOffset = static_cast<std::uint16_t>(t.rxOffset + take);
        t.count = t.rxOffset;
        // The number has four bits and starts at 1, so 15 is followed by 0.
        t.isoSequence = (t.isoSequence + 1) & 0x0F;
        t.timer = CanGetTimeMs();
        t.state = eRunning;
        if (t.count >= t.size)
            Complete(out, index);
        return;
    }
    // Flow control.
    const int index = Find(bus, source, kSend, kConnection);
    if (index < 0 || !g_tp[index].iso)
        return;
    Transfer& t = g_tp[index];
    // Status 2 is an overflow at the peer and ends the send with reason 3. Status 1 (wait) only
    // restarts the timer.
    const int status = frame.data[0] & 0x0F;
    t.timer = CanGetTimeMs();
    if (status == 2) {
        Fail(out, index, 3);
        return;
    }
    if (status != 0 || frame.length < 2 || frame.data[1] == 0)
        return;
    t.state = eRunning;
    // What follows the first 6 bytes, rounded up to frames of 7: size 20 gives 2 frames, size 21
    // gives 3, the last with one byte.
    const int frames = (t.size - 6 + 6) / 7;
    for (int n = 1; n <= frames; ++n) {
        const int offset = 6 + 7 * (n - 1);
        const int take = std::min(7, t.size - offset);
        std::uint8_t cf[8];
        // Frame 16 gets sequence number 0 again, matching the receiving side above.
        cf[0] = static_cast<std::uint8_t>(kIsoTpConsecutiveFrame | (n & 0x0F));
        std::memcpy(cf + 1, t.data + offset, take);
        out.Frame(bus, kJ1939PgnIso15765 | t.peer, kJ1939DefaultPriority, g_bus[bus].ownAddress, cf, 1 + take);
    }
    // ISO 15765 has no final acknowledgement, so the send counts as done once its last frame is
    // queued.
    Report(out, t, eJ1939TransferDone, kIsoTpConsecutiveFrame);
    Close(index);
}

// Ends or repeats the transfers of one bus that made no progress in time. Sends that fail are
// reported; receives that fail are closed without an event.
void TpTimeoutsLocked(int bus, Out& out)
{
    const std::uint16_t now = CanGetTimeMs();
    for (int i = 0; i < kJ1939TransferCount; ++i) {
        Transfer& t = g_tp[i];
        if (t.state == eFree || t.bus != bus)
            continue;
        const int elapsed = J1939_ElapsedMs(now, t.timer);
        // The sender was already given false by OpenConnectionUnlocked; the failure event with
        // reason 4 follows here.
        if (t.state == eFailed) {
            Fail(out, i, 4);
        } else if (t.state == eWaiting && elapsed > kWaitMs) {
            if (t.mode == kBroadcast) {
                Close(i);
            } else if (t.direction == kReceive) {
                // A receive asks again twice and is given up after the third wait.
                if (++t.retries <= 2)
                    RequestMore(out, t);
                else
                    Close(i);
            } else if (++t.retries <= 2) {
                // Repeated one wait apart, then given up.
                FirstFrame(out, t);
                // Without this the first frame would go out again on the next call instead of one
                // full wait later.
                t.timer = now;
            } else {
                Fail(out, i, 1);
            }
        } else if (t.state == eRunning) {
            if (t.direction == kReceive && elapsed > kDataGapMs) {
                // Neither a broadcast nor an ISO 15765 sender can be asked to repeat. A J1939
                // connection asks for the missing packets and goes on under the longer wait, where
                // the retries are counted.
                if (t.mode == kBroadcast || t.iso)
                    Close(i);
                else
                    RequestMore(out, t);
            } else if (t.direction == kSend && elapsed > kWaitMs) {
                Fail(out, i, 1);
            }
        }
    }
}

// Frees the bus's entries without events or aborts, so peers and the application are not told.
void TpResetBusLocked(int bus)
{
    for (Transfer& t : g_tp)
        if (t.bus == bus)
            t.state = eFree;
}

// Chooses the way by length and destination: up to 8 bytes one frame, longer ones a broadcast or a
// connection. Must be called without the stack lock, which it takes itself. For a connection, true
// means only that the transfer was started.
bool TransmitUnlocked(int bus, int pgn, int priority, const std::uint8_t* data, std::uint16_t length)
{
    if (length > kJ1939MaxMessage || (length > 0 && !data))
        return false;
    const int pf = J1939_PgnGetPf(pgn);
    const int ps = J1939_PgnGetPs(pgn);
    if (length <= 8) {
        Out out;
        {
            StackLock lock;
            out.Frame(bus, pgn, priority, g_bus[bus].ownAddress, data, length);
        }
        bool failed = false;
        out.Flush(&failed);
        return !failed;
    }
    if (pf >= kJ1939PfFirstBroadcast || ps == kJ1939GlobalAddress) {
        // One broadcast at a time on a bus, paced outside the stack lock.
        std::lock_guard<std::mutex> one(g_broadcastLock[bus]);
        std::uint8_t source;
        bool pace;
        J1939SleepCallback sleep;
        {
            // Source, pacing and sleep are read once, so the whole broadcast carries one source
            // address even if the display's own address changes meanwhile. The broadcast lock is
            // held here, so it must not be taken by code that already holds the stack lock.
            StackLock lock;
            source = g_bus[bus].ownAddress;
            // Pacing adds a 1 ms sleep after each frame, and only for groups on data page 0.
            pace = g_bus[bus].broadcastPacing && J1939_PgnGetDp(pgn) == 0;
            sleep = g_callbacks.sleep;
        }
        const int packets = Packets(length);
        bool failed = false;
        Out out;
        std::uint8_t bam[8] = {kJ1939TpBam, static_cast<std::uint8_t>(length & 0xFF),
                               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(packets),
                               kJ1939PadByte, 0, 0, 0};
        // The PGN of a destination-specific message carries no destination
        // (PS 0): the announcement names 0xEF00, not 0xEFFF.
        J1939_PutPgn(bam + 5, pf < 240 ? J1939_PgnSetPs(pgn, 0) : pgn);
        out.Frame(bus, kJ1939PgnTpConnection | kJ1939GlobalAddress, kJ1939DefaultPriority, source, bam, 8);
        bool f = false;
        out.Flush(&f);
        failed |= f;
        if (pace)
            sleep(1);
        // Stops at the first failed write, since receivers cannot complete a broadcast with a
        // packet missing.
        for (int p = 1; p <= packets && !failed; ++p) {
            std::uint8_t dt[8];
            std::memset(dt, kJ1939PadByte, sizeof(dt));
            dt[0] = static_cast<std::uint8_t>(p);
            const int offset = (p - 1) * 7;
            std::memcpy(dt + 1, data + offset, std::min(7, length - offset));
            out.Frame(bus, kJ1939PgnTpData | kJ1939GlobalAddress, kJ1939DefaultPriority, source, dt, 8);
            out.Flush(&f);
            failed |= f;
            if (pace)
                sleep(1);
        }
        return !failed;
    }
    return OpenConnectionUnlocked(bus, pgn, data, length);
}

// A connection-mode send (RTS/CTS, or ISO 15765 on 0xDA00) of length bytes.
bool OpenConnectionUnlocked(int bus, int pgn, const std::uint8_t* data, std::uint16_t length)
{
    const int pf = J1939_PgnGetPf(pgn);
    const int ps = J1939_PgnGetPs(pgn);
    Out out;
    int index;
    unsigned generation = 0;
    {
        StackLock lock;
        // Fails if a connection-mode send to this peer is still open or all entries are in use;
        // the message is not queued for later.
        index = Open(bus, static_cast<std::uint8_t>(ps), kSend, kConnection);
        if (index < 0)
            return false;
        Transfer& t = g_tp[index];
        t.pgn = pgn & 0xFF00;
        t.size = length;
        t.count = length;
        t.iso = pf == kJ1939PfIso15765;
        // The packets are sent later from this copy, so the caller's buffer is needed only during
        // the call. The callers have checked that length fits.
        std::memcpy(t.data, data, length);
        // Set before the lock is released: the peer's answer may arrive while the first frame is
        // still being written, and Find must see the transfer by then.
        t.state = eWaiting;
        t.timer = CanGetTimeMs();
        generation = t.generation;
        FirstFrame(out, t);
    }
    bool failed = false;
    out.Flush(&failed);
    if (failed) {
        StackLock lock;
        // The lock was released during the write, so the entry may have been closed and handed out
        // again. Without the generation check another transfer could be marked as failed.
        if (g_tp[index].generation == generation && g_tp[index].state != eFree)
            g_tp[index].state = eFailed;
        return false;
    }
    return true;
}

} // namespace J1939Detail

// Needs bus state 2, which the transmit functions below do not check, and a PGN with PF 0xDA. An
// empty message is refused.
bool J1939_SendIsoTp(int bus, int pgn, const std::uint8_t* data, std::uint16_t length)
{
    using namespace J1939Detail;
    if (!ValidBus(bus) || length == 0 || !data || length > kJ1939MaxMessage || J1939_PgnGetPf(pgn) != kJ1939PfIso15765)
        return false;
    {
        StackLock lock;
        if (g_bus[bus].state != 2)
            return false;
    }
    if (length > 7)
        return OpenConnectionUnlocked(bus, pgn, data, length);
    std::uint8_t single[8];
    std::memset(single, kJ1939PadByte, sizeof(single));
    // The type nibble of a single frame is 0, so byte 0 is simply the length: 3 bytes go out as 3,
    // the data and four bytes of padding.
    single[0] = static_cast<std::uint8_t>(length);
    std::memcpy(single + 1, data, length);
    return TransmitUnlocked(bus, pgn, kJ1939DefaultPriority, single, 8);
}

// Looks at the transfer entries of both buses. A broadcast being sent has no entry and does not
// count.
bool J1939_TpBusy()
{
    J1939Detail::StackLock lock;
    for (const auto& t : J1939Detail::g_tp)
        if (t.state != J1939Detail::eFree && t.direction == J1939Detail::kSend)
            return true;
    return false;
}

bool J1939_IsBusy()
{
    return J1939_TpBusy();
}

int J1939_TpInUse()
{
    J1939Detail::StackLock lock;
    int n = 0;
    for (const auto& t : J1939Detail::g_tp)
        if (t.state != J1939Detail::eFree)
            ++n;
    return n;
}

namespace {
// With 25 characters the text needs 4 packets, so the test exercises a full RTS/CTS transfer.
const char kLoopbackText[] = "LoopBackTestInProgressNow";
int g_loopbackState = 0;
} // namespace

bool J1939_LoopbackTest(bool start)
{
    using namespace J1939Detail;
    const int length = static_cast<int>(sizeof(kLoopbackText)) - 1;
    if (start) {
        const std::uint8_t destination = J1939_GetOwnAddress(1);
        // Sent before the lock is taken, because frames are not written while it is held.
        J1939_Send(0, kJ1939PgnProprietaryA | destination, kJ1939DefaultPriority, reinterpret_cast<const std::uint8_t*>(kLoopbackText),
                   static_cast<std::uint16_t>(length));
        StackLock lock;
        g_loopbackState = 2;
        return false;
    }
    StackLock lock;
    const std::uint8_t peer = g_bus[0].ownAddress;
    for (Transfer& t : g_tp) {
        // Ended transfers keep their bytes until the entry is used again.
        if (t.bus == 1 && t.direction == kReceive && t.peer == peer && t.size == length && t.count >= length
            && std::memcmp(t.data, kLoopbackText, static_cast<std::size_t>(length)) == 0) {
            // Clearing the text makes each arrival count once: the next question answers false
            // until a new text has come in.
            std::memset(t.data, 0, static_cast<std::size_t>(length));
            g_loopbackState = 1;
            return true;
        }
    }
    g_loopbackState = 2;
    return false;
}

int J1939_LoopbackState()
{
    J1939Detail::StackLock lock;
    return g_loopbackState;
}
