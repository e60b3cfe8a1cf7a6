#ifndef LIBS_J1939_J1939NODES_H
#define LIBS_J1939_J1939NODES_H

// What nodes tell about themselves in their identification text, the node
// table built from it, and the proprietary command messages.
//
// Identification text: "QRMID,<first>,<second>;VER,<major>.<minor>,<d1>/<d2>/<yy>;COM<protocols>;NAME,<16 hex>;"
// where the protocols are ",J1939" ",TPCAN" ",ISO11783" ",NMEA2000" ",CANip",
// each followed by "(+)" when its plus flag is set. A node whose ",TPCAN"
// carries "(+)" speaks the proprietary commands.

#include <cstdint>
#include <string>

struct J1939IdInfo {
    int first = 0;
    int second = 0;
    std::uint16_t flags = 0;     // bit 0 J1939, 1 TPCAN, 2 ISO11783, 3 NMEA2000, 4 CANip
    std::uint16_t plusFlags = 0;
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t date1 = 0;
    std::uint8_t date2 = 0;
    std::uint8_t year = 0;
};

// The node-table kind of the address: 0 unknown, 1 identified, 2 identified
// and speaking the proprietary commands.
int J1939_LookupNode(int bus, std::uint8_t address);
// Used entries: their addresses and kinds (arrays of 20); the count.
int J1939_ListNodes(int bus, std::uint8_t* addresses, int* kinds);
bool J1939_NodeInfo(int bus, std::uint8_t address, std::uint64_t* name, int* first, int* second);

std::string J1939_BuildIdText(std::uint64_t name, const J1939IdInfo& info);
// Payload: field count, the text, "*". Texts over 200 characters are not sent.
bool J1939_SendSoftwareId(int bus, int fieldCount, const std::string& text);
bool J1939_SendIdText(int bus, const J1939IdInfo& info);
bool J1939_SendProprietary2(int bus, int pgn, const std::uint8_t values[3], std::uint8_t destination, bool answer);
// destination < 0: to everyone on PGN 0xFF86.
bool J1939_SendProprietary8(int bus, std::uint8_t tag, const std::uint8_t* payload, std::uint16_t length,
                            int destination);
bool J1939_SendProprietary11(int bus, const std::uint8_t values[2], std::uint8_t destination, bool flag);
// For a display whose two buses are wired together: with start, sends a
// 25-character text from bus 0 to bus 1's address (false); without, true
// when bus 1 has received that text from bus 0 since (the text is then
// cleared). J1939_LoopbackState: 1 after a true answer, 2 after a false one.
bool J1939_LoopbackTest(bool start);
int J1939_LoopbackState();
// PGN 0xFEE6: seconds × 4, minutes, hours, month, day × 4, year − 1985, 0xFF, 0xFF.
bool J1939_SendTimeDate(int bus, int year, int month, int day, int hours, int minutes, int seconds);

#endif
