// The node table (who identified itself, and who speaks the proprietary
// commands), the identification text and the proprietary command messages.

#include "libs/j1939/J1939Internal.h"
#include "libs/j1939/CanFrame.h"
#include "libs/j1939/J1939Nodes.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace J1939Detail {

namespace {

// Keeps, for both buses, who sits at which address and turns proprietary command messages into
// events. Reassembled messages enter at TpDeliverLocked, which sends identification texts to
// OnSoftwareIdLocked and command messages to OnProprietaryLocked. An unknown command sender first
// gets a placeholder entry and a request for its identification; its commands are decoded once the
// answer has raised it to kind 2. The functions named ...Locked need the stack lock held and put
// what they send or report into an Out. The public look-ups take the lock themselves, and the
// senders build a payload and pass it to J1939_Send.
struct NodeEntry {
    std::uint64_t name = 0;
    // The null address marks a free entry, so assigning a default NodeEntry frees it.
    std::uint8_t address = kJ1939NullAddress;
    int kind = 0;
    int first = 0;
    int second = 0;
};

// Two entries of a bus can share an address when their names differ; LookupLocked and
// J1939_NodeInfo then both go by the last one.
NodeEntry g_nodes[kJ1939BusCount][kJ1939NodeCount];
// When each address of each bus was last asked for its identification
// (CAN clock, ms), so that a full table does not turn every frame of an
// unknown sender into a request.
std::uint64_t g_askedAt[kJ1939BusCount][256];
// A time in g_askedAt counts only while its flag here is set, so clearing the flags is enough to
// forget the times.
bool g_asked[kJ1939BusCount][256];
constexpr std::uint64_t kAskIntervalMs = 5000;

// The index is the bit number in flags and plusFlags, so the order is fixed: index 1 is the bit
// that StoreLocked tests with "& 2". The leading comma belongs to each text, both when parsing and
// when building.
const char* const kProtocolTexts[] = {",J1939", ",TPCAN", ",ISO11783", ",NMEA2000", ",CANip"};

// Writes what is known of a node into the table. An entry with the same address and name is
// updated, and so is a placeholder (name 0) at that address, which is how an identification
// replaces the guess made by OnProprietaryLocked. Returns false when nothing matches and the bus
// has no free entry.
bool StoreLocked(int bus, std::uint8_t address, std::uint64_t name, const J1939IdInfo& info)
{
    NodeEntry* entry = nullptr;
    for (NodeEntry& e : g_nodes[bus])
        if (e.address == address && (e.name == name || e.name == 0)) {
            entry = &e;
            break;
        }
    // Free entries are looked for only after the whole table was searched, so a node that
    // identifies itself again does not use up a second entry.
    if (!entry)
        for (NodeEntry& e : g_nodes[bus])
            if (e.address == kJ1939NullAddress) {
                entry = &e;
                break;
            }
    if (!entry)
        return false;
    entry->address = address;
    entry->name = name;
    entry->first = info.first;
    entry->second = info.second;
    // Kind 2 depends on the plus flag alone; an empty J1939IdInfo therefore gives kind 1.
    entry->kind = (info.plusFlags & 2) ? 2 : 1;
    return true;
}

// The loop has no break on purpose of the result: a later entry with the same address overrides an
// earlier one. 0 means that no entry holds the address.
int LookupLocked(int bus, std::uint8_t address)
{
    int kind = 0;
    for (const NodeEntry& e : g_nodes[bus])
        if (e.address == address)
            kind = e.kind;
    return kind;
}

// A request carries the wanted PGN in three data bytes and the node asked in the PS. It goes
// through Out because the caller holds the stack lock.
void RequestRaw(Out& out, int bus, std::uint8_t destination, int pgn)
{
    std::uint8_t req[3];
    J1939_PutPgn(req, pgn);
    out.Frame(bus, kJ1939PgnRequest | destination, kJ1939DefaultPriority, g_bus[bus].ownAddress, req, 3);
}

} // namespace

// Forgetting the requests along with the entries lets a node be asked again at once, not only
// after the 5000 ms interval.
void ClearNodeTableLocked(int bus)
{
    for (NodeEntry& e : g_nodes[bus])
        e = NodeEntry();
    std::memset(g_asked[bus], 0, sizeof(g_asked[bus]));
}

// Drops entries that match the given pair in just one half. With name N now at 0x21, an old entry
// N at 0x20 goes, and so does another name at 0x21; N at 0x21 stays, as do unrelated nodes. A
// placeholder at the address has name 0 and goes too if the given name is not 0.
void DropConflictingNodesLocked(int bus, std::uint8_t address, std::uint64_t name)
{
    for (NodeEntry& e : g_nodes[bus])
        if (e.address != kJ1939NullAddress && ((e.address == address) != (e.name == name)))
            e = NodeEntry();
}

// Reads one identification field and stores the result for its sender. Parts that are absent or
// malformed keep their defaults, so a field with an unreadable NAME is still stored, with name 0.
// Returns what StoreLocked returns: false means that the table had no room.
bool ParseIdTextLocked(int bus, std::uint8_t source, const char* text, int length)
{
    const std::string field(text, static_cast<std::size_t>(length > 0 ? length : 0));
    J1939IdInfo info;
    unsigned short first = 0;
    unsigned short second = 0;
    // "%*6s" skips the six characters of "QRMID,". From "QRMID,12,3;" this reads 12 and 3; one
    // number is enough, and second then stays 0.
    if (std::sscanf(field.c_str(), "%*6s%hu,%hu;", &first, &second) >= 1) {
        info.first = first;
        info.second = second;
    }
    std::uint64_t name = 0;
    // The parts after the first are found by the semicolon before them, so VER, COM and NAME may
    // come in any order and unknown parts are passed over.
    for (std::size_t at = field.find(';'); at != std::string::npos; at = field.find(';', at + 1)) {
        const std::size_t p = at + 1;
        if (field.compare(p, 5, "NAME,") == 0) {
            unsigned short b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            if (std::sscanf(field.c_str() + p + 5, "%02hx%02hx%02hx%02hx%02hx%02hx%02hx%02hx;", &b[0], &b[1], &b[2],
                            &b[3], &b[4], &b[5], &b[6], &b[7])
                == 8) {
                name = 0;
                // The first hex pair is the low byte, so the bytes are shifted in from the last
                // one down: "0100000000000080" gives 0x8000000000000001.
                for (int i = 7; i >= 0; --i)
                    name = (name << 8) | (b[i] & 0xFF);
            }
        } else if (field.compare(p, 4, "VER,") == 0) {
            // The version and date are taken over only if all five numbers were read; otherwise
            // they all stay 0.
            unsigned short v[5] = {0, 0, 0, 0, 0};
            if (std::sscanf(field.c_str() + p + 4, "%hu.%02hu,%02hu/%02hu/%02hu;", &v[0], &v[1], &v[2], &v[3], &v[4])
                == 5) {
                info.versionMajor = static_cast<std::uint8_t>(v[0]);
                info.versionMinor = static_cast<std::uint8_t>(v[1]);
                info.date1 = static_cast<std::uint8_t>(v[2]);
                info.date2 = static_cast<std::uint8_t>(v[3]);
                info.year = static_cast<std::uint8_t>(v[4]);
            }
        } else if (field.compare(p, 3, "COM") == 0) {
            std::size_t end = field.find(';', p);
            if (end == std::string::npos)
                end = field.size();
            // Goes from comma to comma within the COM part. A protocol that is not in
            // kProtocolTexts matches nothing and is skipped; the end check keeps a match from
            // running into the next part.
            for (std::size_t c = field.find(',', p); c != std::string::npos && c < end; c = field.find(',', c + 1)) {
                for (int k = 0; k < 5; ++k) {
                    const std::size_t n = std::strlen(kProtocolTexts[k]);
                    if (c + n <= end && field.compare(c, n, kProtocolTexts[k]) == 0) {
                        info.flags |= static_cast<std::uint16_t>(1 << k);
                        if (field.compare(c + n, 3, "(+)") == 0 && c + n + 3 <= end)
                            info.plusFlags |= static_cast<std::uint16_t>(1 << k);
                        break;
                    }
                }
            }
        }
    }
    return StoreLocked(bus, source, name, info);
}

// Byte 0 is the field count and the text follows from byte 1 as fields closed by "*". Fields
// starting with "QRMID," go to ParseIdTextLocked, and the application gets the payload as an event
// whether or not one was found.
void OnSoftwareIdLocked(const J1939Message& m, Out& out)
{
    if (m.length < 1 || !m.data)
        return;
    const char* text = reinterpret_cast<const char*>(m.data);
    int start = 1;
    int fieldStart = -1;
    for (int i = 1; i <= m.length; ++i) {
        // The mark counts only at the very start of a field; the same letters further inside are
        // plain text.
        if (i == start && i + 6 <= m.length && std::memcmp(text + i, "QRMID,", 6) == 0)
            fieldStart = i;
        // A field is parsed when its "*" is met, so a last field without one leaves the table
        // unchanged.
        if (i < m.length && text[i] == '*') {
            if (fieldStart >= 0)
                ParseIdTextLocked(m.bus, m.source, text + fieldStart, i - fieldStart);
            fieldStart = -1;
            start = i + 1;
        }
    }
    J1939Event e;
    e.bus = m.bus;
    e.source = m.source;
    e.status = 2;
    e.kind = eJ1939SoftwareId;
    e.value = m.data[0];
    e.message = m;
    e.message.pgn = kJ1939PgnSoftwareId;
    out.Event(e, m.data, m.length > kJ1939MaxIdPayload ? kJ1939MaxIdPayload : m.length);
}

// Decodes a command message by its first byte, but only for senders of kind 2. Messages from
// unknown senders, from kind 1 and with too few bytes for their command end here without a
// proprietary event.
void OnProprietaryLocked(const J1939Message& m, Out& out)
{
    if (m.length < 1 || !m.data)
        return;
    const int kind = LookupLocked(m.bus, m.source);
    if (kind == 0) {
        const std::uint64_t now = CanClockNowMs();
        bool& asked = g_asked[m.bus][m.source];
        std::uint64_t& at = g_askedAt[m.bus][m.source];
        // The placeholder gets kind 1, so the sender's next messages leave at the kind check
        // without another request. If the table is full nothing is stored and the sender stays
        // unknown; the time check then limits the requests to one per 5000 ms.
        const bool stored = StoreLocked(m.bus, m.source, 0, J1939IdInfo());
        if (stored || !asked || now - at >= kAskIntervalMs) {
            asked = true;
            at = now;
            RequestRaw(out, m.bus, m.source, kJ1939PgnSoftwareId);
        }
        return;
    }
    if (kind != 2)
        return;
    const std::uint8_t* d = m.data;
    J1939Event e;
    e.bus = m.bus;
    e.source = m.source;
    e.message = m;
    switch (d[0]) {
    case 2:
    case 3:
        if (m.length < 7)
            return;
        e.kind = eJ1939Proprietary2;
        // Status 2 marks an answer (command 3). For command 2 the last value byte decides: 0xFF
        // gives 0, anything else 1.
        e.status = d[0] == 3 ? 2 : (d[6] == 0xFF ? 0 : 1);
        // The PGN comes as data page, PF, PS: the bytes 0, 0xFF, 0x86 give 0xFF86.
        e.value = J1939_PgnSetDp(J1939_PgnSetPf(J1939_PgnSetPs(0, d[3]), d[2]), d[1]);
        out.Event(e, d + 1, 6);
        return;
    case 4:
        if (m.length < 5 || d[1] != 1 || (d[4] & 3) == 3)
            return;
        e.kind = eJ1939Proprietary4;
        e.value = J1939_GetU16(d + 2);
        e.value2 = d[4];
        out.Event(e, d + 5, m.length - 5);
        return;
    case 8: {
        if (m.length < 4)
            return;
        e.kind = eJ1939Proprietary8;
        e.status = m.pgn == kJ1939PgnProprietaryCommand ? 2 : 0;
        const int length = J1939_GetU16(d + 1);
        e.value = length;
        e.value2 = d[3];
        // The announced length is cut to what arrived: 10 announced in a 12-byte message hands on
        // 8 bytes, while value still says 10. It also strips padding: 2 announced in an 8-byte
        // frame hands on 2, not 4.
        const int available = m.length - 4;
        out.Event(e, d + 4, length < available ? length : available);
        return;
    }
    case 11:
        if (m.length < 4)
            return;
        e.kind = eJ1939Proprietary11;
        e.status = d[1] != 0 ? 1 : 2;
        out.Event(e, d + 2, 2);
        return;
    default:
        return;
    }
}

// Routes a complete message by its PGN. ISO 15765 messages and identification texts each end in
// their own event; a proprietary command can give two, the decoded one first and then the whole
// message.
void TpDeliverLocked(const J1939Message& m, Out& out)
{
    J1939Event e;
    e.bus = m.bus;
    e.source = m.source;
    e.status = 2;
    e.message = m;
    if (J1939_PgnGetPf(m.pgn) == kJ1939PfIso15765) {
        e.kind = eJ1939IsoTp;
        e.message.pgn = kJ1939PgnIso15765;
        out.Event(e, m.data, m.length);
        return;
    }
    if (m.pgn == kJ1939PgnSoftwareId) {
        OnSoftwareIdLocked(m, out);
        return;
    }
    if (J1939_PgnGetPf(m.pgn) == kJ1939PfProprietaryA || m.pgn == kJ1939PgnProprietaryCommand)
        OnProprietaryLocked(m, out);
    // The whole message also goes to the application, as a frame does.
    e.kind = eJ1939Frame;
    out.Event(e, m.data, m.length);
}

} // namespace J1939Detail

using namespace J1939Detail;

int J1939_LookupNode(int bus, std::uint8_t address)
{
    if (!ValidBus(bus))
        return 0;
    StackLock lock;
    return LookupLocked(bus, address);
}

// Fills both arrays in step, without gaps, so addresses[i] and kinds[i] belong together. Either
// may be null; the count is returned all the same.
int J1939_ListNodes(int bus, std::uint8_t* addresses, int* kinds)
{
    if (!ValidBus(bus))
        return 0;
    StackLock lock;
    int n = 0;
    for (const NodeEntry& e : g_nodes[bus]) {
        if (e.address == kJ1939NullAddress)
            continue;
        if (addresses)
            addresses[n] = e.address;
        if (kinds)
            kinds[n] = e.kind;
        ++n;
    }
    return n;
}

// False if no entry holds the address. Each output may be null, and the name is 0 for a node that
// has not given one yet.
bool J1939_NodeInfo(int bus, std::uint8_t address, std::uint64_t* name, int* first, int* second)
{
    if (!ValidBus(bus))
        return false;
    StackLock lock;
    const NodeEntry* found = nullptr;
    for (const NodeEntry& e : g_nodes[bus])
        if (e.address == address)
            found = &e;
    if (!found)
        return false;
    if (name)
        *name = found->name;
    if (first)
        *first = found->first;
    if (second)
        *second = found->second;
    return true;
}

// Writes the text that ParseIdTextLocked reads back. With first 12, second 3, version 1.5, date
// 1/2/3, flags 3 and plusFlags 2 it starts
// "QRMID,12,3;VER,1.05,01/02/03;COM,J1939,TPCAN(+);NAME,".
std::string J1939_BuildIdText(std::uint64_t name, const J1939IdInfo& info)
{
    char head[96];
    std::snprintf(head, sizeof(head), "%s%hu,%hu;%s%hu.%02hu,%02hu/%02hu/%02hu;%s", "QRMID,",
                  static_cast<unsigned short>(info.first), static_cast<unsigned short>(info.second), "VER,",
                  static_cast<unsigned short>(info.versionMajor), static_cast<unsigned short>(info.versionMinor),
                  static_cast<unsigned short>(info.date1), static_cast<unsigned short>(info.date2),
                  static_cast<unsigned short>(info.year % 100), "COM");
    std::string text = head;
    for (int k = 0; k < 5; ++k) {
        // A plus flag without its protocol flag writes nothing.
        if (!(info.flags & (1 << k)))
            continue;
        text += kProtocolTexts[k];
        if (info.plusFlags & (1 << k))
            text += "(+)";
    }
    std::uint8_t b[8];
    J1939_PutName(b, name);
    char tail[48];
    std::snprintf(tail, sizeof(tail), ";%s%02hx%02hx%02hx%02hx%02hx%02hx%02hx%02hx;", "NAME,",
                  static_cast<unsigned short>(b[0]), static_cast<unsigned short>(b[1]),
                  static_cast<unsigned short>(b[2]), static_cast<unsigned short>(b[3]),
                  static_cast<unsigned short>(b[4]), static_cast<unsigned short>(b[5]),
                  static_cast<unsigned short>(b[6]), static_cast<unsigned short>(b[7]));
    return text + tail;
}

bool J1939_SendSoftwareId(int bus, int fieldCount, const std::string& text)
{
    if (text.size() > 200)
        return false;
    // The count goes in as one raw byte, not as a digit. The closing "*" is what makes
    // OnSoftwareIdLocked parse the field at the other end.
    std::string payload(1, static_cast<char>(fieldCount));
    payload += text;
    payload += '*';
    return J1939_Send(bus, kJ1939PgnSoftwareId, kJ1939DefaultPriority, reinterpret_cast<const std::uint8_t*>(payload.data()),
                      static_cast<std::uint16_t>(payload.size()));
}

bool J1939_SendIdText(int bus, const J1939IdInfo& info)
{
    return J1939_SendSoftwareId(bus, 1, J1939_BuildIdText(J1939_GetName(bus), info));
}

// Sends command 2, or 3 for an answer. The PGN is split into data page, PF and PS, the order in
// which OnProprietaryLocked joins them again.
bool J1939_SendProprietary2(int bus, int pgn, const std::uint8_t values[3], std::uint8_t destination, bool answer)
{
    const std::uint8_t d[8] = {static_cast<std::uint8_t>(answer ? 3 : 2), static_cast<std::uint8_t>(J1939_PgnGetDp(pgn)),
                               static_cast<std::uint8_t>(J1939_PgnGetPf(pgn)), static_cast<std::uint8_t>(J1939_PgnGetPs(pgn)),
                               values[0], values[1], values[2], 0};
    return J1939_Send(bus, kJ1939PgnProprietaryA | destination, kJ1939DefaultPriority, d, 8);
}

// Four header bytes (8, the length low byte first, the tag) precede the payload, so the longest
// payload is 1785 - 4 = 1781 bytes. payload may be null only when length is 0.
bool J1939_SendProprietary8(int bus, std::uint8_t tag, const std::uint8_t* payload, std::uint16_t length,
                            int destination)
{
    if (length > kJ1939MaxMessage - 4)
        return false;
    std::uint8_t buffer[kJ1939MaxMessage];
    buffer[0] = 8;
    J1939_PutU16(buffer + 1, length);
    buffer[3] = tag;
    if (length)
        std::memcpy(buffer + 4, payload, length);
    std::uint16_t total = static_cast<std::uint16_t>(length + 4);
    // Very short payloads are filled up to a full frame: one payload byte makes 5 bytes in use and
    // 3 of padding. The length field keeps the true length, so the receiver can drop the rest.
    if (length <= 2) {
        std::memset(buffer + 4 + length, kJ1939PadByte, 8 - 4 - length);
        total = 8;
    }
    const int pgn = destination < 0 ? kJ1939PgnProprietaryCommand : (kJ1939PgnProprietaryA | (destination & 0xFF));
    return J1939_Send(bus, pgn, kJ1939DefaultPriority, buffer, total);
}

// The flag is sent inverted: true goes out as 0, which OnProprietaryLocked reports as status 2,
// and false as 1, reported as status 1.
bool J1939_SendProprietary11(int bus, const std::uint8_t values[2], std::uint8_t destination, bool flag)
{
    const std::uint8_t d[8] = {11, static_cast<std::uint8_t>(flag ? 0 : 1), values[0], values[1], 0, 0, 0, 0};
    return J1939_Send(bus, kJ1939PgnProprietaryA | destination, kJ1939DefaultPriority, d, 8);
}

// Seconds and days travel in quarters, years as an offset from 1985: 59 seconds become 236, day 31
// becomes 124.
bool J1939_SendTimeDate(int bus, int year, int month, int day, int hours, int minutes, int seconds)
{
    const std::uint8_t d[8] = {static_cast<std::uint8_t>(seconds * 4), static_cast<std::uint8_t>(minutes),
                               static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(month),
                               static_cast<std::uint8_t>(day * 4), static_cast<std::uint8_t>(year - 1985), kJ1939PadByte, kJ1939PadByte};
    return J1939_Send(bus, kJ1939PgnTimeDate, kJ1939DefaultPriority, d, 8);
}
