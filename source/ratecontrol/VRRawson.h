#ifndef RATECONTROL_VRRAWSON_H
#define RATECONTROL_VRRAWSON_H

// The Rawson drive controller (and the New Leader, which speaks the same
// protocol) on a serial port: 9600 8N1, single bytes. The controller runs
// its drive at a nominal rate stepped up or down by a fixed percentage:
// a command or status byte holds the step code k in bits 0 to 4 (16 - k
// steps above the nominal rate, 16 up to 15 down), bit 5 set for drive off,
// bits 6 and 7 clear. "0" (0x30) turns the drive off; " " (0x20) connects.
// The first command after the driver is made, enabled or disabled goes
// out behind a lead byte, the complement of its step code with bit 5 set,
// and a 50 ms pause.
//
// The controller answers a command that differs from the byte before it
// within 200 ms; it reports its state after each command. The driver uses
// the last status byte received and takes 2 s without any status byte
// while polling as lost contact. Nothing waits on the controller thread:
// the pause after a lead byte and the quiet line before the closing "0"
// are deadlines checked at each step.

#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/VRSerialLink.h"

#include <atomic>
#include <cstdint>

class CVRRawson : public CLegacyVRProcessor
{
public:
    static constexpr std::uint8_t kConnect = 0x20;
    static constexpr std::uint8_t kOff = 0x30;
    static constexpr std::uint8_t kDriveOffBit = 0x20;
    static constexpr std::uint8_t kStepMask = 0x1F;
    static constexpr std::uint8_t kReservedBits = 0xC0;
    static constexpr int kNominalStep = 16;
    static constexpr int kStepsUp = 16;
    static constexpr int kStepsDown = 15;
    static constexpr int kLeadPauseMs = 50;
    static constexpr int kReplyTimeoutMs = 200;
    static constexpr int kEnableGiveUpMs = 500;
    static constexpr int kQuietBeforeCloseMs = 250;
    static constexpr int kSilenceTimeoutMs = 2000;
    static constexpr int kPollMs = 100;
    static constexpr float kFallbackNominal = 130.0f;
    static constexpr int kMaxReadPerCall = 256;

    explicit CVRRawson(CPortThread* port);
    ~CVRRawson() override;

    // CVRController.
    bool Start() override;
    bool Stop() override;
    QString GetName() override { return QStringLiteral("Rawson"); }
    bool HasLoggingSwitch() override { return true; }
    bool IsSectionControlEnabled() override { return false; }

    // Serial driver interface.
    int ProcessReceivedData() override;
    int EnableVRDriver() override;
    int DisableVRDriver() override;
    int GetPollRate(int* ms) override;
    int GetTimeoutPeriod(int* ms) override;
    int PollDriver(int ignored) override;
    int SetVehicleSpeed(float) override { return eVROk; }
    int GetNumberChannels(int* n) override;
    int GetChannelMode(int channel, int* mode) override;
    int GetStandardChannelType(int channel, int* type) override;
    int GetChannelName(int channel, const char** name) override;
    int GetChannelUnits(int channel, int* code) override;
    bool ReportsTargetRate() override { return false; }
    bool CanSetTargetRate() override { return true; }
    int SetChannelTargetRate(int channel, float rate) override;
    int GetChannelRate(int channel, float* value, int kind) override;
    int GetChannelVolumeIncrement(int, float*) override { return eVRNotSupported; }
    int GetNumberBoomSections(int* n) override;
    int GetBoomSectionWidth(int, float*) override { return eVRNotSupported; }
    int GetBoomSectionState(int section, int* on) override;
    int GetActiveBoomWidth(float implementWidth, float* width) override;
    int GetActiveBoomOffset(float, float*) override { return eVRNotSupported; }
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int*) override { return eVRNotSupported; }
    int CheckControllerData() override { return eVRNotSupported; }

    // The status bytes as the port delivered them: the last valid one
    // counts; 0 when one was taken, 30 when none.
    int ParseBytes(const char* data, int count);
    // The command byte for a target rate (0x30 for 0).
    std::uint8_t CommandFor(float target) const;
    // The lead byte sent before a command.
    static std::uint8_t LeadFor(std::uint8_t command)
    {
        return static_cast<std::uint8_t>((~command & kStepMask) | kDriveOffBit);
    }

    // Read-outs (any thread).
    float GetNominalRate() const { return m_nominal.load(); }
    float GetStepPercent() const { return m_stepPercent.load(); }
    float GetActualRate() const { return m_actual.load(); }
    bool IsDriveOn() const { return m_driveOn.load(); }
    // The nominal rate setting was below 0.01 when the driver was made.
    bool NominalReplaced() const { return m_nominalReplaced; }
    // Status bytes refused for their bits 6 and 7.
    int GetRefusedCount() const { return m_refused.load(); }

private:
    // Sends a command, behind the lead byte when one is due: 0 sent, 30
    // lead byte sent and the command waiting for its pause, 666 no port.
    int SendCommand(std::uint8_t command, const char* tag);
    // Sends a command waiting behind its lead byte once the pause is over:
    // 0 sent (or none waiting), 30 still pausing (now: without the pause).
    int SendWaitingCommand(bool now = false);
    int WriteByte(std::uint8_t byte, const char* tag);
    void ClosePort();
    void ForgetController();

    enum { kStepOpen = 0, kStepConnect = 1, kStepConnecting = 2, kStepAnswer = 3 };
    int m_step = kStepOpen;
    CVRLoggedOpening m_opener{"RAWSON"};
    bool m_closeAsked = false;
    bool m_nominalReplaced = false;

    // Controller thread only.
    bool m_leadPending = true;
    int m_waitingCommand = -1;
    CClockStopwatch m_leadTimer;
    std::uint8_t m_lastSent = 0;
    bool m_replyExpected = false;
    CClockStopwatch m_sendTimer; // since the last send; invalid before the first
    CClockStopwatch m_replyTimer; // since the first send of the unanswered command
    CClockStopwatch m_lastStatus;

    // Read by the GUI thread too.
    std::atomic<float> m_nominal{kFallbackNominal};
    std::atomic<float> m_stepPercent{6.6666665f};
    std::atomic<float> m_target{-1.0f};
    std::atomic<float> m_actual{-1.0f};
    std::atomic<bool> m_driveOn{false};
    std::atomic<int> m_refused{0};
};

// The New Leader controller: the Rawson protocol under its own name.
class CVRNewLeader : public CVRRawson
{
public:
    using CVRRawson::CVRRawson;
    QString GetName() override { return QStringLiteral("New Leader"); }
};

#endif
