#ifndef PLATFORM_SERIALLINE_H
#define PLATFORM_SERIALLINE_H

// The terminal-line side of the serial ports: raw mode, break, the modem
// lines (RTS, DTR, CTS), and a record of what was applied to each device.
//
// A pseudo-terminal (the stand-in for a UART on a development host and in
// tests) carries no break, no baud rate and no modem lines, so every call is
// also recorded here per device path; a test reads the record to see that a
// break was sent or which settings the port applied, and sets the CTS level
// that such a line reports. On a real UART the calls act on the line as well.

#include <string>

namespace Platform {
namespace SerialLine {

struct LineSettings {
    int baudRate = 0;       // bits per second
    int dataBits = 8;       // 5..8
    char parity = 'N';      // 'N', 'O', 'E', 'M' (mark) or 'S' (space)
    int stopBitsTenths = 10; // 10, 15 or 20
    int flowControl = 0;    // 0 none, 1 hardware (RTS/CTS), 2 XON/XOFF
};

// Puts an open terminal into raw mode: no CR/LF translation in either
// direction, no echo, no line editing, no signal characters, all 8 bits kept.
// Speed, character size, parity, stop bits and flow control are left alone.
bool MakeRaw(int fd);

// Whether the terminal is in raw mode as MakeRaw leaves it.
bool IsRaw(int fd);

// Notes the settings just applied to the device.
void NoteSettings(const std::string& device, const LineSettings& settings);

// Holds the line in break for the duration (0..5000 ms); blocks that long.
bool SendBreak(int fd, const std::string& device, int durationMs);

bool SetRts(int fd, const std::string& device, bool on);
bool SetDtr(int fd, const std::string& device, bool on);
// The CTS level; a line without modem lines reports the host level below.
bool GetCts(int fd, const std::string& device, bool* cts);
// Whether the line has modem lines (a pseudo-terminal has none).
bool HasModemLines(int fd);

// What has been done to one device since the last ResetHostState.
struct LineRecord {
    bool configured = false;
    LineSettings settings;   // the last settings noted
    int configureCount = 0;
    int breakCount = 0;
    int lastBreakMs = 0;
    bool rts = false;
    bool dtr = false;
    int rtsRaises = 0;
    int rtsDrops = 0;
};

LineRecord Record(const std::string& device);
// The CTS level reported for a device that has no modem lines (default on:
// such a line never holds the sender back).
void SetHostCts(const std::string& device, bool cts);
void ResetHostState();

} // namespace SerialLine
} // namespace Platform

#endif
