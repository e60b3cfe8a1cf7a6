/*
 * Plays other nodes on the test's CAN bus. Sends start in SendMessage, which picks one frame, a
 * broadcast, RTS/CTS or ISO 15765 by PGN, length and destination, and go out through Frame.
 * OnFrame is the other half: it defends the address, passes requests to OnRequest, rebuilds
 * incoming messages per sender, and moves the node's own open send on when the peer answers. Whole
 * messages end in Store, which wakes waiting tests. One mutex guards faults, transfers and
 * records, and it is not recursive, so OnFrame releases it before calling code that may lock
 * again.
 */
#include "CanPersonas.h"
#include "TestTime.h"

#include <algorithm>
#include <chrono>

namespace {

// Appends the PGN lowest byte first, as transport control frames carry it in their last three
// bytes: 0xFEDA becomes DA FE 00.
void PutPgn(std::vector<std::uint8_t>& d, int pgn)
{
    d.push_back(static_cast<std::uint8_t>(pgn));
    d.push_back(static_cast<std::uint8_t>(pgn >> 8));
    d.push_back(static_cast<std::uint8_t>(pgn >> 16));
}

// Reverses PutPgn, keeping 18 bits: only the two low bits of the third byte belong to the PGN.
int GetPgn(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | ((p[2] & 3) << 16);
}

// Lowest byte first, the order NameOf reads back; the two must agree or a node would misjudge a
// contested address.
std::vector<std::uint8_t> NameBytes(std::uint64_t name)
{
    std::vector<std::uint8_t> b;
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(name >> (8 * i)));
    return b;
}

std::uint64_t NameOf(const std::uint8_t* p)
{
    std::uint64_t n = 0;
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | p[i];
    return n;
}

} // namespace

// Each field is masked to its width, so an oversized value loses its high bits instead of spilling
// into its neighbour. Bits 32 to 39, 48 and 56 to 59 stay zero. Identity 5 and manufacturer 1,
// with every other field 0, give 0x200005. The numeric value matters: in a contest for an address
// the lower NAME wins.
std::uint64_t CanTestName(std::uint32_t identity, std::uint32_t manufacturer, std::uint32_t function,
                          std::uint32_t vehicleSystem, bool arbitraryCapable, std::uint32_t industryGroup)
{
    return (static_cast<std::uint64_t>(identity) & 0x1FFFFF) | ((static_cast<std::uint64_t>(manufacturer) & 0x7FF) << 21)
        | ((static_cast<std::uint64_t>(function) & 0xFF) << 40) | ((static_cast<std::uint64_t>(vehicleSystem) & 0x7F) << 49)
        | ((static_cast<std::uint64_t>(industryGroup) & 7) << 60) | (static_cast<std::uint64_t>(arbitraryCapable) << 63);
}

CCanGenericNode::CCanGenericNode(CCanHub& hub, int bus, std::uint64_t name, std::uint8_t address)
    : m_hub(hub), m_bus(bus), m_name(name), m_address(address)
{
    // Attached in the body, once this class's members are initialised, since frames may arrive
    // from here on.
    m_number = hub.Attach(bus, this);
}

CCanGenericNode::~CCanGenericNode()
{
    m_hub.Detach(m_number);
}

// Builds the 29-bit identifier: priority 6, PGN, source. It takes no lock, so it can be called
// with or without m_lock held.
void CCanGenericNode::Frame(int pgn, std::uint8_t destination, const std::vector<std::uint8_t>& data)
{
    const std::uint8_t source = m_address.load();
    int wire = pgn;
    // Below PF 240 the low byte of the PGN is the destination: 0xEA00 to 0x26 from 0x80 gives
    // 0x18EA2680. From 240 up that byte belongs to the PGN and the destination is not sent.
    if (((pgn >> 8) & 0xFF) < 240)
        wire = (pgn & 0x3FF00) | destination;
    const std::uint32_t id = (6u << 26) | (static_cast<std::uint32_t>(wire) << 8) | source;
    m_hub.Send(m_bus, id, data, m_number);
}

void CCanGenericNode::Claim()
{
    // Set before the frame goes out, so a rival's answer already finds the node ready to defend
    // its address; OnFrame ignores contests until then.
    m_claimed.store(true);
    Frame(0xEE00, 255, NameBytes(m_name));
}

std::uint8_t CCanGenericNode::Address()
{
    return m_address.load();
}

void CCanGenericNode::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults = faults;
}

std::vector<CanPersonaMessage> CCanGenericNode::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

// The count is of all messages since the node was made, as nothing clears the record. Returns at
// once when enough are already there, false when the time runs out.
bool CCanGenericNode::WaitForReceived(std::size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs)), [&] { return m_received.size() >= count; });
}

int CCanGenericNode::SendsAcknowledged()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_acknowledged;
}

int CCanGenericNode::SendsAborted()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_aborted;
}

// The caller holds m_lock. OnStored runs under it too, so an override must not call Received(),
// SendMessage() or anything else that takes the lock.
void CCanGenericNode::Store(const CanPersonaMessage& m)
{
    m_received.push_back(m);
    OnStored(m);
    m_changed.notify_all();
}

// Returns without waiting for the peer. RTS/CTS and long ISO sends only open the transfer here;
// OnFrame sends the rest when the peer answers. There is one m_tx, so a new transfer of either
// kind replaces one still open.
void CCanGenericNode::SendMessage(int pgn, std::uint8_t destination, const std::vector<std::uint8_t>& data)
{
    const int pf = (pgn >> 8) & 0xFF;
    if (data.size() <= 8 && pf != 0xDA) {
        Frame(pgn, destination, data);
        return;
    }
    // ISO 15765 needs a length byte in front, so a single frame holds 7 data bytes, not 8.
    if (pf == 0xDA && data.size() <= 7) {
        std::vector<std::uint8_t> single = {static_cast<std::uint8_t>(data.size())};
        for (std::uint8_t b : data)
            single.push_back(b);
        Frame(0xDA00, destination, single);
        return;
    }
    const int size = static_cast<int>(data.size());
    // Seven data bytes a packet, rounded up: 20 bytes make 26 / 7 = 3 packets. Packet numbers are
    // one byte, so 255 packets, or 1785 bytes, is the most this transport carries.
    const int packets = (size + 6) / 7;
    if (pf == 0xDA) {
        {
            // Recorded before the first frame goes out, as the flow control may arrive on the
            // hub's thread straight after it.
            std::lock_guard<std::mutex> guard(m_lock);
            m_tx = Sending();
            m_tx.active = true;
            m_tx.iso = true;
            m_tx.pgn = 0xDA00;
            m_tx.peer = destination;
            m_tx.data = data;
        }
        // The length is split over 12 bits: 20 bytes give 0x10, 0x14, then the first 6 data bytes.
        // The other 14 wait for the flow control.
        std::vector<std::uint8_t> ff = {static_cast<std::uint8_t>(0x10 | ((size >> 8) & 0x0F)),
                                        static_cast<std::uint8_t>(size)};
        for (int i = 0; i < 6; ++i)
            ff.push_back(data[static_cast<std::size_t>(i)]);
        Frame(0xDA00, destination, ff);
        return;
    }
    // A PGN from PF 240 up cannot name a destination, so it is broadcast even when the caller gave
    // one.
    std::vector<std::uint8_t> cm = {static_cast<std::uint8_t>(destination == 255 || pf >= 240 ? 32 : 16),
                                    static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                    static_cast<std::uint8_t>(packets), 255};
    PutPgn(cm, pgn);
    if (cm[0] == 32) {
        Frame(0xEC00, 255, cm);
        // A broadcast has no answers: all packets follow at once, m_tx is left alone and neither
        // result counter changes. Unused bytes of the last packet stay 0xFF.
        for (int p = 1; p <= packets; ++p) {
            std::vector<std::uint8_t> dt(8, 0xFF);
            dt[0] = static_cast<std::uint8_t>(p);
            for (int i = 0; i < 7 && (p - 1) * 7 + i < size; ++i)
                dt[1 + i] = data[(p - 1) * 7 + i];
            Frame(0xEB00, 255, dt);
        }
        return;
    }
    {
        // As with ISO, the record must exist before the RTS is sent, or an early CTS would find no
        // active send and be dropped.
        std::lock_guard<std::mutex> guard(m_lock);
        m_tx = Sending();
        m_tx.active = true;
        m_tx.pgn = pgn & 0x3FF00;
        m_tx.peer = destination;
        m_tx.data = data;
    }
    Frame(0xEC00, destination, cm);
}

// Asks for packets from r.next on; the caller holds m_lock. With 20 bytes and a window of 2 the
// first CTS asks for 2 from packet 1 (windowEnd 2), the next for 1 from packet 3 (windowEnd 3).
void CCanGenericNode::SendCts(std::uint8_t peer, Receiving& r)
{
    const int packets = (r.size + 6) / 7;
    int ask = packets - r.next + 1;
    if (m_faults.ctsWindow > 0)
        ask = std::min(ask, m_faults.ctsWindow);
    r.windowEnd = r.next + ask - 1;
    std::vector<std::uint8_t> cts = {17, static_cast<std::uint8_t>(ask), static_cast<std::uint8_t>(r.next), 255, 255};
    PutPgn(cts, r.pgn);
    Frame(0xEC00, peer, cts);
}

void CCanGenericNode::OnRequest(int pgn, std::uint8_t)
{
    if (pgn == 0xEE00)
        Claim();
}

void CCanGenericNode::OnFrame(CCanHub&, const CanHubFrame& frame)
{
    const std::uint8_t from = frame.Source();
    const std::uint8_t to = frame.Destination();
    const int pgn = static_cast<int>(frame.Pgn());
    const std::uint8_t* d = frame.data;
    std::unique_lock<std::mutex> guard(m_lock);
    // Handled before the address filter below, which drops frames from the node's own address, and
    // those are just the ones that contest it. The lower NAME keeps the address and claims again;
    // the higher one claims from 254.
    if (pgn == 0xEE00) {
        if (m_claimed.load() && from == m_address && frame.length >= 8 && NameOf(d) != m_name) {
            if (m_name < NameOf(d)) {
                guard.unlock();
                Claim();
            } else {
                m_address = 254; // cannot claim: silent from now on
                guard.unlock();
                Claim();
            }
        }
        return;
    }
    if (m_address == 254 || (to != 255 && to != m_address) || from == m_address)
        return;
    if (pgn == 0xEA00 && frame.length >= 3) {
        // Released because an override may call SendMessage, which locks m_lock for its longer
        // transfers.
        guard.unlock();
        OnRequest(GetPgn(d), from);
        return;
    }
    if (pgn == 0xEC00 && frame.length >= 8) {
        const int size = d[1] | (d[2] << 8);
        const int mpgn = GetPgn(d + 5);
        if (d[0] == 16 && to == m_address) {
            if (m_faults.ignoreRts)
                return;
            if (m_faults.abortRts) {
                std::vector<std::uint8_t> abort = {255, 255, 255, 255, 255};
                PutPgn(abort, mpgn);
                guard.unlock();
                Frame(0xEC00, from, abort);
                return;
            }
            Receiving& r = m_rx[from];
            // A new RTS discards whatever was half received from this sender, and brings the lost
            // flag back so the losePacket fault can strike again.
            r = Receiving();
            r.active = true;
            r.pgn = mpgn;
            r.size = size;
            r.data.assign(size, 0);
            SendCts(from, r);
        } else if (d[0] == 32 && to == 255) {
            // Broadcasts have slots of their own, so one can run alongside an addressed transfer
            // from the same sender.
            Receiving& r = m_rxBroadcast[from];
            r = Receiving();
            r.active = true;
            r.pgn = mpgn;
            r.size = size;
            r.data.assign(size, 0);
        } else if (d[0] == 17 && m_tx.active && !m_tx.iso && from == m_tx.peer) {
            // The first CTS is still served in full; with this fault the second and later ones get
            // nothing.
            if (m_faults.stallAfterCts && m_tx.ctsSeen)
                return;
            m_tx.ctsSeen = true;
            const int count = d[1];
            const int first = d[2];
            const int packets = (static_cast<int>(m_tx.data.size()) + 6) / 7;
            std::vector<std::vector<std::uint8_t>> out;
            // Packets are cut from the data by number, so a CTS naming an earlier packet resends
            // it. A count of 0 sends nothing and leaves the transfer open.
            for (int p = first; p < first + count && p <= packets; ++p) {
                std::vector<std::uint8_t> dt(8, 0xFF);
                dt[0] = static_cast<std::uint8_t>(p);
                for (int i = 0; i < 7 && (p - 1) * 7 + i < static_cast<int>(m_tx.data.size()); ++i)
                    dt[1 + i] = m_tx.data[(p - 1) * 7 + i];
                out.push_back(dt);
                if (p == first && m_faults.repeatPacket)
                    out.push_back(dt);
            }
            const std::uint8_t peer = m_tx.peer;
            guard.unlock();
            for (const auto& dt : out)
                Frame(0xEB00, peer, dt);
        } else if (d[0] == 19 && m_tx.active && from == m_tx.peer) {
            // Cleared so that a repeated acknowledgement is not counted twice.
            m_tx.active = false;
            ++m_acknowledged;
            m_changed.notify_all();
        } else if (d[0] == 255 && m_tx.active && from == m_tx.peer) {
            m_tx.active = false;
            ++m_aborted;
            m_changed.notify_all();
        }
        return;
    }
    if (pgn == 0xEB00 && frame.length >= 1) {
        Receiving& r = to == 255 ? m_rxBroadcast[from] : m_rx[from];
        // RTS/CTS and ISO share the slot in m_rx; the flag keeps transport packets out of an ISO
        // message.
        if (!r.active || r.iso)
            return;
        const int n = d[0];
        // Lost once only, so the resend gets through. Losing packet 2 of 3: packet 3 arrives while
        // 2 is expected, and the CTS asks for 2 and 3 again.
        if (n == m_faults.losePacket && !r.lost) {
            r.lost = true;
            return;
        }
        // Repeated packets, numbered below next, are dropped silently. A broadcast cannot be asked
        // for again, so after a gap it never completes.
        if (n != r.next) {
            if (n > r.next && to != 255)
                SendCts(from, r); // ask again from the missing one
            return;
        }
        for (int i = 0; i < 7 && (n - 1) * 7 + i < r.size; ++i)
            r.data[(n - 1) * 7 + i] = d[1 + i];
        ++r.next;
        // The packets taken so far cover the size: for 20 bytes, after the third, 21 >= 20.
        if ((r.next - 1) * 7 >= r.size) {
            r.active = false;
            CanPersonaMessage m;
            m.pgn = r.pgn;
            m.source = from;
            m.destination = to;
            m.data = r.data;
            m.way = to == 255 ? 1 : 2;
            Store(m);
            if (to != 255 && !m_faults.noEndAck) {
                const int packets = (r.size + 6) / 7;
                // Built before the lock is released, as r is shared state.
                std::vector<std::uint8_t> ack = {19, static_cast<std::uint8_t>(r.size),
                                                 static_cast<std::uint8_t>(r.size >> 8),
                                                 static_cast<std::uint8_t>(packets), 255};
                PutPgn(ack, r.pgn);
                guard.unlock();
                Frame(0xEC00, from, ack);
            }
        } else if (to != 255 && n == r.windowEnd) {
            SendCts(from, r);
        }
        return;
    }
    if (pgn == 0xDA00 && frame.length >= 1) {
        const int type = d[0] >> 4;
        if (type == 0) {
            CanPersonaMessage m;
            m.pgn = pgn;
            m.source = from;
            m.destination = to;
            // Clipped to the bytes the frame really holds, should the length nibble claim more.
            m.data.assign(d + 1, d + 1 + std::min<int>(d[0] & 0x0F, frame.length - 1));
            m.way = 3;
            Store(m);
        } else if (type == 1 && frame.length == 8) {
            Receiving& r = m_rx[from];
            r = Receiving();
            r.active = true;
            r.iso = true;
            r.size = ((d[0] & 0x0F) << 8) | d[1];
            r.data.assign(d + 2, d + 8);
            r.isoSequence = 1;
            guard.unlock();
            // Flow control, type 3 with status 0: go on sending. The node sends it once a message.
            Frame(0xDA00, from, {0x30, 255, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        } else if (type == 2) {
            Receiving& r = m_rx[from];
            if (!r.active || !r.iso)
                return;
            // No repeat can be asked for here, so a gap or a repeated frame drops the whole
            // message.
            if ((d[0] & 0x0F) != r.isoSequence) {
                r.active = false;
                return;
            }
            r.isoSequence = (r.isoSequence + 1) & 0x0F;
            for (int i = 1; i < frame.length && static_cast<int>(r.data.size()) < r.size; ++i)
                r.data.push_back(d[i]);
            if (static_cast<int>(r.data.size()) >= r.size) {
                r.active = false;
                CanPersonaMessage m;
                m.pgn = 0xDA00;
                m.source = from;
                m.destination = to;
                m.data = r.data;
                m.way = 3;
                Store(m);
            }
        } else if (type == 3 && (d[0] & 0x0F) == 0 && m_tx.active && m_tx.iso && from == m_tx.peer) {
            const int size = static_cast<int>(m_tx.data.size());
            std::vector<std::vector<std::uint8_t>> out;
            int seq = 1;
            int number = 1;
            // Starts at 6, as the first frame took six bytes. The sequence wraps from 15 to 0
            // while number counts on, so the fault can pick a frame past the fifteenth. A skipped
            // frame still uses up its sequence number, which is how the receiver sees the gap.
            for (int offset = 6; offset < size; offset += 7, seq = (seq + 1) & 0x0F, ++number) {
                std::vector<std::uint8_t> cf = {static_cast<std::uint8_t>(0x20 | seq)};
                for (int i = offset; i < std::min(size, offset + 7); ++i)
                    cf.push_back(m_tx.data[i]);
                if (number != m_faults.isoSkipSequence)
                    out.push_back(cf);
            }
            m_tx.active = false;
            // Counted on the flow control, before the remaining frames go out; it does not show
            // that the peer got them all.
            ++m_acknowledged;
            const std::uint8_t peer = m_tx.peer;
            guard.unlock();
            for (const auto& cf : out)
                Frame(0xDA00, peer, cf);
        }
        return;
    }
    // What is left is a message in one frame. Transport frames too short for the branches above
    // are kept out of the record.
    if (frame.length <= 8 && pgn != 0xEB00 && pgn != 0xEC00) {
        CanPersonaMessage m;
        m.pgn = pgn;
        m.source = from;
        m.destination = to;
        m.data.assign(d, d + frame.length);
        Store(m);
    }
}

CCanIdentifyingNode::CCanIdentifyingNode(CCanHub& hub, int bus, std::uint64_t name, std::uint8_t address,
                                         std::string payload)
    : CCanGenericNode(hub, bus, name, address), m_payload(std::move(payload))
{
}

int CCanIdentifyingNode::IdentificationsSent()
{
    std::lock_guard<std::mutex> guard(m_countLock);
    return m_sent;
}

// Runs without m_lock held, so SendMessage may be used. Other PGNs go to the base class, or the
// node would stop answering requests for its address claim.
void CCanIdentifyingNode::OnRequest(int pgn, std::uint8_t from)
{
    if (pgn != 0xFEDA) {
        CCanGenericNode::OnRequest(pgn, from);
        return;
    }
    {
        // Counted before sending, so a test that has seen the text also finds it counted. A
        // payload of up to 8 bytes goes in one frame, a longer one as a broadcast transfer.
        std::lock_guard<std::mutex> guard(m_countLock);
        ++m_sent;
    }
    SendMessage(0xFEDA, 255, std::vector<std::uint8_t>(m_payload.begin(), m_payload.end()));
}
