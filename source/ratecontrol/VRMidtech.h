#ifndef RATECONTROL_VRMIDTECH_H
#define RATECONTROL_VRMIDTECH_H

// The MID-TECH rate controller speaking its binary "New Protocol" (19200
// 8N1, the port thread's RTS/CTS handshake on). Eight product channels
// ("Carrier", "Liquid", "Pump 1" to "Pump 6") and up to 24 boom sections.
//
// Frame, both directions: '$', type, payload length L, header checksum
// (sum of the three bytes before it), L payload bytes, payload checksum (sum
// of the payload); numbers big-endian. Every 500 ms the display sends a rate
// frame (type 1: ground speed and the eight targets) and waits for the
// status reply (type 2: actual rates, volume totals, alarms, section
// switches) before it sends again; no reply within 500 ms is lost contact.
// The configuration (type 4: section widths, units, each channel's drive and
// control type) is asked for (type 3) when enabling, and whenever the
// section count is asked for while none is known.
//
// Rates and volumes are in the controller's own units; widths are given in
// metres.
//
// Threads: the controller thread enables, polls and reads the values; the
// GUI thread sets targets, and the boom set-up reads the section layout,
// which may send the configuration request from there. The protocol state is
// guarded by m_stateLock (recursive: the operations call one another).

#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/SerialDriverSupport.h"

#include <mutex>

#include <cstdint>

class CVRMidTech : public CLegacyVRProcessor
{
public:
    static constexpr int kChannels = 8;
    static constexpr int kMaxSections = 24;
    static constexpr int kPollMs = 500;
    static constexpr int kTimeoutPeriodMs = 1000;
    // A sent frame unanswered for this long: lost contact.
    static constexpr int kReplyTimeoutMs = 500;
    // The first reply after the configuration request, when enabling.
    static constexpr int kEnableReplyMs = 2000;
    // The last frame before the port closes leaves this long after the one before.
    static constexpr int kQuietBeforeCloseMs = 500;
    static constexpr int kRateFrameSize = 45;
    static constexpr int kStatusFrameSize = 155;
    static constexpr int kConfigFrameSize = 205;
    static constexpr int kMaxFrame = 260; // 255 + 5
    static constexpr int kPendingSize = 1024;
    static constexpr double kFeetPerMetre = 3.28083333333;

    explicit CVRMidTech(CPortThread* port);
    // Stops first when enabled.
    ~CVRMidTech() override;

    // CVRController.
    bool Start() override;
    bool Stop() override;
    QString GetName() override { return QStringLiteral("MID-TECH, New Protocol"); }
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
    int GetBoomSectionWidth(int section, float* width) override;
    int GetBoomSectionState(int section, int* on) override;
    int GetActiveBoomWidth(float implementWidth, float* width) override;
    int GetActiveBoomOffset(float implementWidth, float* offset) override;
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float* value) override;
    int GetBaudRate(int* baud) override;
    int CheckControllerData() override;

    // The receive side without the port: assembles what the queue holds
    // into at most one frame and handles it. 0 handled, 7 bad header or
    // payload checksum, 15 unknown type, 666 wrong length for its type, 101
    // a status before the section widths, 30 no complete frame yet. Bytes
    // after the frame stay queued.
    int ParseQueued();
    // A complete frame with good checksums (frame[2] + 5 bytes).
    int HandleFrame(const std::uint8_t* frame);
    // The rate frame from the current speed and targets (45 bytes).
    void BuildRateFrame(std::uint8_t* out);

    // Read-outs (any thread).
    bool IsAwaitingReply();
    bool IsControllerMetric();
    float GetTarget(int channel);
    float GetTotalWidth();

private:
    int Receive(int timeoutMs);
    int SendFrame(const std::uint8_t* frame, int length, const char* tag);
    int SendConfigRequest(const char* tag);
    int PendingAlarm();
    int TakeStatus(const std::uint8_t* p);
    int TakeConfiguration(const std::uint8_t* p);
    int SendScale(int channel) const;
    int ReceiveScale(int channel) const;
    float ToMetres(float v) const { return m_metric ? v : static_cast<float>(v / kFeetPerMetre); }
    void ResetFrame();
    void ClosePortNow();

    std::recursive_mutex m_stateLock;

    float m_target[kChannels];
    float m_actual[kChannels];
    float m_baseline[kChannels];
    float m_latest[kChannels];
    int m_drive[kChannels];
    int m_control[kChannels];
    bool m_metric = false;
    float m_widths[kMaxSections];
    float m_totalWidth = -1.0f;
    int m_sectionCount = 0;
    std::uint8_t m_switchBytes[3] = {};
    float m_leftOffset = 0.0f;
    float m_onWidth = -1.0f;
    int m_generalAlarm = 0;
    int m_channelAlarm[kChannels] = {};
    float m_reading = -1.0f;
    float m_controllerData = -1.0f;
    bool m_statusSeen = false;
    float m_speed = 0.0f; // m/s
    bool m_awaiting = false;
    CClockStopwatch m_lastSend;

    enum { kStepOpen = 0, kStepSendRequest = 1, kStepGatherReply = 2, kStepOpening = 3 };
    int m_enableStep = kStepOpen;
    SerialDriver::CPortOpening m_opening;

    enum { kSearchForDelimiter = 0, kGatherHeader = 1, kConstructPacket = 2 };
    int m_frameState = kSearchForDelimiter;
    std::uint8_t m_frame[kMaxFrame];
    int m_frameLength = 0;
    char m_pending[kPendingSize];
    int m_pendingLength = 0;
};

#endif
