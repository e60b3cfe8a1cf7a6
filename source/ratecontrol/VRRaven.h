#ifndef RATECONTROL_VRRAVEN_H
#define RATECONTROL_VRRAVEN_H

// The Raven rate controller on a serial port: 9600 baud, no parity, two
// stop bits, the port thread's RTS/CTS handshake on while enabled, ASCII
// lines ending in CR LF. The display alternates, every 100 ms, a rate
// command ("$R,RC" and one field per product) with the request
// "$R,CR\r\n\0"; the controller answers with lines
//   "$R" <3-character model code> <any> "," <2-character type> "," <data>
// of type AR (the actual rate of each product, its decimals telling the
// multiplier the rate command uses), C1 (status bytes with bit 7 set, the
// section switches in bits 0 to 6, then the section widths) and C3
// (checked, not used). The model, recognised from the first line by its
// code, tells how many products, status bytes and switches a line holds.
//
// The driver never waits on the controller thread: the enable is a chain
// of steps (open asked of the port thread, the request, up to 2 s for the
// first AR and C1 lines), each answering 30 until it is done. While
// polling, 2 s without a good line is lost contact (31).

#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/VRSerialLink.h"

#include <atomic>

class CVRRaven : public CLegacyVRProcessor
{
public:
    static constexpr int kProducts = 5;
    static constexpr int kSections = 10;
    static constexpr int kLineSize = 256;
    static constexpr int kCommandSize = 80;
    static constexpr int kPollMs = 100;
    // The first AR and C1 lines must come this long after the request.
    static constexpr int kAnswerTimeoutMs = 2000;
    // No good line for this long while polling: lost contact.
    static constexpr int kSilenceTimeoutMs = 2000;
    static constexpr int kModelCount = 17;
    static constexpr int kUnknownModel = 9;
    static constexpr int kMaxReadPerCall = 512;
    // Decimals beyond five add no place to the multiplier.
    static constexpr int kMaxMultiplier = 100000;

    // One row of the model table.
    struct SModel {
        char code[4];
        int statusBytes;
        int products;
        int switches;
        int maximum;
    };
    static const SModel kModels[kModelCount];

    explicit CVRRaven(CPortThread* port);
    ~CVRRaven() override;

    // CVRController.
    bool Start() override;
    bool Stop() override;
    QString GetName() override { return QStringLiteral("Raven"); }
    bool HasLoggingSwitch() override { return true; }
    bool IsSectionControlEnabled() override { return true; }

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
    int GetBoomSectionWidth(int section, float* width) override;
    int GetBoomSectionState(int section, int* on) override;
    int GetActiveBoomWidth(float implementWidth, float* width) override;
    int GetActiveBoomOffset(float implementWidth, float* offset) override;
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int* baud) override;
    int CheckControllerData() override { return eVRNotSupported; }

    // The line assembler: cuts lines from '$' to LF and handles each; the
    // result of ProcessReceivedData for these bytes (a non-zero line result
    // drops the bytes after that line).
    int ParseBytes(const char* data, int count);
    // One complete line (CR LF included).
    int HandleLine(const char* line, int length);
    // Builds the rate command into out (kCommandSize bytes); its length, 0
    // when there is nothing to send, -1 when it does not fit.
    int BuildRateCommand(char* out) const;

    // Read-outs (any thread).
    // The row of the recognised model, -1 while none.
    int GetModel() const { return m_model.load(); }
    float GetActualRate(int product) const;
    int GetMultiplier(int product) const;
    // The request line as sent (8 bytes, the last a NUL).
    static constexpr const char kRequest[] = "$R,CR\r\n";
    static constexpr int kRequestLength = 8;

private:
    int HandleRates(const char* line, int length);
    int HandleStatus(const char* line, int length);
    int HandleC3(const char* line, int length) const;
    int Send(const char* data, int length);
    int SendRateCommand();
    int SendRequest();
    void ClosePort();
    void ForgetController();
    const SModel* Model() const;
    // A product of the recognised model.
    bool IsProduct(int channel) const;

    enum { kStepOpen = 0, kStepRequest = 1, kStepAnswer = 2 };
    int m_step = kStepOpen;
    CVRLoggedOpening m_opener{"RAVEN"};
    // A close has been asked of the port thread since the last open.
    bool m_closeAsked = false;
    CClockStopwatch m_answerTimer;
    CClockStopwatch m_lastLine;

    // Controller thread (and the fuzz and unit tests) only.
    char m_line[kLineSize];
    int m_lineLength = 0;
    bool m_collecting = false;
    bool m_sendRates = true;

    // Read by the GUI thread too.
    std::atomic<int> m_model{-1};
    std::atomic<float> m_target[kProducts];
    std::atomic<float> m_actual[kProducts];
    std::atomic<int> m_multiplier[kProducts];
    std::atomic<int> m_ravenChannels{0};
    std::atomic<int> m_sectionCount{0};
    std::atomic<int> m_widths[kSections];
    std::atomic<float> m_fractions[kSections];
    std::atomic<bool> m_switches[kSections];
};

#endif
