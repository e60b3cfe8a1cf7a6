#ifndef RATECONTROL_VRFLEXAIR_H
#define RATECONTROL_VRFLEXAIR_H

// The Flex-Air air-cart controller on a serial port (9600 8N1, no flow
// control, RTS raised while the port is configured). Four products ("Main",
// "Liquid", "Coapplicator", "Supplemental") and up to 8 boom sections.
//
// Every message is one ASCII line: '$', the decimal packet id, fields each
// after a ',', and CR. A received packet holds its id, a count (the values
// plus the checksum), count - 1 values and the checksum (id + count + values,
// modulo 65536). Enabling asks in turn for the fitted products (12 -> 13),
// the boom layout (8 -> 9), the maximum rates (10 -> 11), the targets
// (15 -> 16) and the start (19 -> 20), one step per call, never waiting.
// Enabled, every poll tick sends the target of the last product set (27)
// or a status request (22) in turn; the status (24) brings the actual rates,
// the section switches and the master switch, from which the amount applied
// is integrated with the ground speed and the active boom width.
//
// The controller works in lb/acre (Liquid US gal/acre) and inches; the
// driver's interface in kg/ha (L/ha) and metres.
//
// Threads: the controller thread runs the enable, the polls and the getters;
// the GUI thread sets targets and reads the boom layout. The protocol state
// is guarded by m_stateLock (recursive: the interface operations call one
// another).

#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/SerialDriverSupport.h"

#include <mutex>

#include <cstdint>

class CVRFlexAir : public CLegacyVRProcessor
{
public:
    static constexpr int kProducts = 4;
    static constexpr int kMaxSections = 8;
    static constexpr int kMaxValues = 20;
    static constexpr int kPollMs = 250;
    static constexpr int kTimeoutMs = 500;
    // No complete packet (or no send) for this long: the contact is lost.
    static constexpr int kSilenceMs = 4000;
    // Bytes taken from the receive queue and held until they are parsed.
    static constexpr int kPendingSize = 512;
    static constexpr double kKgHaPerLbAcre = 1.1208485116;
    static constexpr double kLHaPerGalAcre = 9.3539373805;
    static constexpr double kInchesPerMetre = 12.0 * 3.28083333333;

    // A packet as received.
    struct SPacket
    {
        std::uint8_t id = 0;
        std::uint8_t count = 255;
        std::uint16_t values[kMaxValues] = {};
        std::uint16_t checksum = 0;
    };

    explicit CVRFlexAir(CPortThread* port);
    ~CVRFlexAir() override;

    // CVRController.
    bool Start() override;
    bool Stop() override;
    QString GetName() override { return QStringLiteral("Flex Air"); }
    bool HasLoggingSwitch() override { return true; }

    // Serial driver interface.
    int ProcessReceivedData() override;
    int EnableVRDriver() override;
    int DisableVRDriver() override;
    int GetPollRate(int* ms) override;
    int GetTimeoutPeriod(int* ms) override;
    int PollDriver(int ignored) override;
    int SetVehicleSpeed(float kmh) override;
    int GetNumberChannels(int* n) override;
    int GetChannelMode(int channel, int* mode) override;
    int GetStandardChannelType(int channel, int* type) override;
    int GetChannelName(int channel, const char** name) override;
    int GetChannelUnits(int channel, int* code) override;
    bool ReportsTargetRate() override { return false; }
    bool CanSetTargetRate() override { return true; }
    int SetChannelTargetRate(int channel, float rate) override;
    int GetChannelRate(int channel, float* value, int kind) override;
    int GetChannelVolumeIncrement(int channel, float* volume) override;
    int GetNumberBoomSections(int* n) override;
    int GetBoomSectionWidth(int, float*) override { return eVRNotSupported; }
    int GetBoomSectionState(int section, int* on) override;
    int GetActiveBoomWidth(float implementWidth, float* width) override;
    int GetActiveBoomOffset(float implementWidth, float* offset) override;
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int* baud) override;
    int CheckControllerData() override { return eVRNotSupported; }

    // The receive side without the port: parses what the queue holds up to
    // the end of the next packet and handles that packet. 0 handled, 7 bad
    // checksum, 8 wrong count for the id or a count the record cannot hold,
    // 15 unknown id, 30 no complete packet yet. Bytes after the packet stay
    // queued for the next call. *complete tells whether a packet ended.
    int ParseQueued(bool* complete = nullptr);
    // Checks and takes one packet (the count, then the checksum).
    int HandlePacket(const SPacket& packet);
    static std::uint16_t Checksum(const SPacket& packet);
    // The text of the rate command for a product (0..3) and a target in
    // controller units: "$27,4,product+1,rate,1,checksum\r".
    static int FormatRateCommand(int product, float target, char* out, int size);

    // Read-outs (any thread).
    bool IsProductAvailable(int product);
    bool IsMasterOn();
    float GetMaximumRate(int product);
    // The target of a product in controller units, -1 when none.
    float GetProductTarget(int product);
    int GetLastProductSet();
    int GetEnableStep();
    float GetRunningAmount(int product);
    float GetTotalWidthMetres();

private:
    int Send(const char* text, int length);
    int SendRequest(int id);
    int SendRateCommand();
    void ClosePortNow();
    void ResetProducts();
    void Integrate();
    void TakeStatus(const SPacket& p);
    void TakeLayout(const SPacket& p);
    // The parse state machine, one byte; true when a packet ended (or was refused).
    bool ParseByte(char c, int* result);

    std::recursive_mutex m_stateLock;

    enum { kStepOpen = 0, kStepRequest = 1, kStepProducts = 2, kStepLayout = 3, kStepMaxima = 4, kStepTargets = 5,
           kStepStart = 6, kStepOpening = 7 };
    int m_enableStep = kStepOpen;
    SerialDriver::CPortOpening m_opening;

    // Per product, controller units; -1 none.
    float m_current[kProducts];
    float m_target[kProducts];
    float m_maximum[kProducts];
    bool m_available[kProducts];
    float m_reported[kProducts];
    float m_amount[kProducts];
    float m_flow[kProducts];
    float m_previous[kProducts];
    qint64 m_lastStep[kProducts];

    int m_sectionCount = 0;
    std::uint16_t m_widths[kMaxSections] = {};
    unsigned m_totalWidth = 0;
    float m_fractions[kMaxSections] = {};
    bool m_sectionOn[kMaxSections] = {};
    bool m_masterOn = false;
    float m_onWidth = -1.0f; // metres of the sections that are on
    int m_lastProductSet = -1;
    bool m_sendRate = true;
    float m_speed = -1.0f; // m/s
    CClockStopwatch m_lastSend;
    CClockStopwatch m_lastPacket;

    // Receiver.
    enum { kParseIdle = 0, kParseId = 2, kParseCount = 3, kParseValues = 4, kParseChecksum = 5 };
    int m_parseState = kParseIdle;
    int m_fieldIndex = 0;
    int m_lastPacketId = 0;
    SPacket m_packet;
    SPacket m_calibration;
    char m_pending[kPendingSize];
    int m_pendingLength = 0;
};

#endif
