#ifndef RATECONTROL_VRDICKEYJOHN_H
#define RATECONTROL_VRDICKEYJOHN_H

// The DICKEY-john rate controller on a serial port (19200 8N1, no flow
// control). It connects (connect packet and a switch-state request) and
// counts as connected once the controller answers, within 2 s. It sends the
// target rate of one of four product channels, asks every 500 ms for the
// applied rate, every second for the controller's switch and every 5 s for
// its target (sending the target again), and takes 5 s without a valid
// packet as lost contact. The controller's switch is the logging switch
// and the state of boom section 1.
//
// An L = 0 packet is dropped as soon as its length byte is read (every
// packet carries a sub-command), so the next '$' starts a packet at once.
//
// Packet, both directions: '$', type, payload length L, L payload bytes
// (byte 0 a sub-command; the payload never holds a zero byte), checksum
// = 0x55 minus the sum of all bytes before it, modulo 256. Rates travel as
// US gallons per square foot printed with "%f": (rate + offset) x factor /
// 407458.33505555894, factor 1 for liquid products and 8.3333 for granular
// and anhydrous ones (kg/ha).

#include "ratecontrol/LegacyVRProcessor.h"

#include <atomic>
#include <cstdint>

class CVRDickeyJohn : public CLegacyVRProcessor
{
public:
    static constexpr double kWireScale = 407458.33505555894; // L/ha per US gal/ft^2
    static constexpr double kGranularFactor = 8.3333;
    static constexpr int kBufferSize = 88;
    static constexpr int kMaxPacket = 85;  // a longer packet under way is dropped
    static constexpr int kTargetPeriodMs = 5000;
    static constexpr int kRatePeriodMs = 500;
    static constexpr int kSwitchPeriodMs = 1000;
    static constexpr int kContactTimeoutMs = 5000;
    // The line stays open this long after the last packet before it is closed.
    static constexpr int kQuietBeforeCloseMs = 250;
    static constexpr int kMaxParsePerPoll = 256;
    // The port thread has this long to open and set up the port.
    static constexpr int kOpenTimeoutMs = 2000;
    // Enabling waits this long after the connect for the controller's first
    // valid packet (the switch state is asked for with the connect, and
    // again each second); without one the enable fails.
    static constexpr int kAnswerTimeoutMs = 2000;

    explicit CVRDickeyJohn(CPortThread* port);
    // Sends the disconnect packet (on an open line) and detaches from the port.
    ~CVRDickeyJohn() override;

    // CVRController.
    bool Start() override;
    bool Stop() override;
    QString GetName() override { return QStringLiteral("Dickey John"); }
    bool HasLoggingSwitch() override { return true; }
    bool IsLoggingSwitchOn() override { return m_switchOn.load(); }
    bool IsSectionControlEnabled() override { return false; }
    double GetAppliedRate() override { return m_djAppliedRate.load(); }

    // Serial driver interface.
    int ProcessReceivedData() override;
    int EnableVRDriver() override;
    int DisableVRDriver() override;
    int GetPollRate(int* ms) override;
    int GetTimeoutPeriod(int* ms) override;
    int PollDriver(int ignored) override;
    int SetVehicleSpeed(float) override { return eVRNotSupported; }
    int GetNumberChannels(int* n) override;
    int GetChannelMode(int, int*) override { return eVRNotSupported; }
    int GetStandardChannelType(int channel, int* type) override;
    int GetChannelName(int channel, const char** name) override;
    int GetChannelUnits(int channel, int* code) override;
    bool ReportsTargetRate() override { return true; }
    bool CanSetTargetRate() override { return true; }
    int SetChannelTargetRate(int channel, float rate) override;
    int GetChannelRate(int channel, float* value, int kind) override;
    int GetChannelVolumeIncrement(int, float*) override { return eVRNotSupported; }
    int GetNumberBoomSections(int* n) override;
    int GetBoomSectionWidth(int, float*) override { return eVRNotSupported; }
    int GetBoomSectionState(int section, int* on) override;
    int GetActiveBoomWidth(float, float*) override { return eVRNotSupported; }
    int GetActiveBoomOffset(float, float*) override { return eVRNotSupported; }
    int GetControllerTargetRate(float* rate) override;
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int*) override { return eVRNotSupported; }
    int CheckControllerData() override { return eVRNotSupported; }

    // Reads VRController.VRDickeyJohnApplicationType: 0 liquid (factor 1),
    // 1 or 2 granular / anhydrous (8.3333); another value changes nothing.
    void ApplyApplicationType() override;
    virtual int SendData(const char* data, int length);
    // A complete packet with a valid checksum.
    virtual void HandlePacket(const char* packet);
    // The packet assembler: resynchronises on the next '$' after a bad packet.
    virtual void ParseBytes(const char* data, int count);

    // Builds a packet into out (at least L + 4 bytes); its length.
    static int BuildPacket(std::uint8_t type, const char* payload, int length, char* out);
    static std::uint8_t Checksum(const char* bytes, int count);

    double GetRateFactor() const { return m_rateFactor.load(); }
    int GetTargetChannel() const { return m_djTargetChannel.load(); }
    // Packets assembled so far with a bad checksum / over size (diagnostics).
    int GetChecksumErrors() const { return m_checksumErrors.load(); }
    int GetOversizeErrors() const { return m_oversizeErrors.load(); }

private:
    void SendRequest(std::uint8_t a, std::uint8_t b);
    void SendDisconnect();
    void SendTarget();
    void ClosePortNow();

    // Steps of EnableVRDriver: open the port (asked of the port thread),
    // wait for it, send the connect packet, wait for the first answer.
    enum { kStepOpen = 0, kStepConnect = 1, kStepFinish = 2, kStepOpening = 3 };
    int m_enableStep = kStepOpen;
    unsigned m_openRequest = 0;
    bool m_wasOpen = false;
    // A close has been asked of the port thread since the last open.
    bool m_closeAsked = false;
    CClockStopwatch m_openDeadline;
    char m_rxBuffer[kBufferSize];
    int m_rxLength = 0;
    CClockStopwatch m_targetTimer;
    CClockStopwatch m_rateTimer;
    CClockStopwatch m_lastReceive;
    CClockStopwatch m_switchTimer;
    CClockStopwatch m_answerTimer; // since the connect of the enable under way
    bool m_heard = false;          // a valid packet came since that connect
    std::atomic<double> m_djAppliedRate{kNullRate};
    std::atomic<bool> m_sendTarget{true};
    std::atomic<bool> m_switchOn{false};
    std::atomic<int> m_djTargetChannel{0};
    std::atomic<double> m_rateFactor{1.0};
    std::atomic<int> m_checksumErrors{0};
    std::atomic<int> m_oversizeErrors{0};
};

#endif
