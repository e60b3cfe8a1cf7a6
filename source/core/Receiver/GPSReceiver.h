#ifndef CORE_RECEIVER_GPSRECEIVER_H
#define CORE_RECEIVER_GPSRECEIVER_H

// The receiver thread of a GPS receiver set up over the binary KOLP protocol:
// it finds the receiver with a serial break, switches the receiver's port to
// the binary protocol, identifies it, moves both ends to 38400 baud,
// configures it (corrections, OmniSTAR, position rate, NMEA sentences) and
// from then on hands every byte to the NMEA processing thread.
//
// Every wait for a reply is bounded and ends at once when the thread is
// asked to stop; a receiver that never answers costs bounded retries, then a
// notification box and a back-off, never a hang. All waits and pauses are
// on the port clock (PortClock.h).
//
// The work is spread over four files besides this thread's own:
//   GPSReceiverConnection.cpp     break sequence, identification, port settings
//   GPSReceiverConfiguration.cpp  the configuration sequence and its reports
//   GPSReceiverCorrections.cpp    correction source, OmniSTAR and RTK network id
//   GPSReceiverStatus.cpp         status text and model names

#include "core/Receiver/KOLPDataProcessingThread.h"
#include "core/PortClock.h"

#include <functional>
#include <initializer_list>

class CNMEAProcessingThread;

class CGPSReceiver : public CKOLPDataProcessingThread
{
public:
    // What the periodic task does (the thread's mode).
    enum EMode {
        eModeNormal = 0,               // NMEA goes to the processing thread
        eModeConnectAgain = 1,         // a new break and configuration
        eModeEnterRemoteScreen = 2,    // asked to open the remote screen
        eModeRemoteScreen = 3,         // the remote screen is open
        eModeLeaveRemoteScreen = 4,    // asked to close it
        eModeEnteringRemoteScreen = 5, // waiting for the receiver to open it
    };

    // The steps of the break sequence (0 .. 5) and of the configuration
    // sequence (4 .. 21); the numbers are those of the receiver's log lines.
    enum ESequenceState {
        eFirstBreakAttempt = 0,
        eWaitingAfterBreak = 1,
        eWaitingForEcho = 2,
        eSwitchingTo38400 = 3,
        eRequestReceiverInfo = 4,
        eWaitingForReceiverInfo = 5,
        eRequestReceiverConfig = 6,
        eWaitingForReceiverConfig = 7,
        eRequestOptions = 8,
        eWaitingForOptions = 9,
        eRequestCorrectionConfig = 10,
        eWaitingForCorrectionConfig = 11,
        eRequestVBSSubscription = 12,
        eWaitingForVBSSubscription = 13,
        eRequestHPXPSubscription = 14,
        eWaitingForHPXPSubscription = 15,
        eRequestHPXPControl = 16,
        eWaitingForHPXPControl = 17,
        eSettingPositionRate = 18,
        eSettingNMEAMask = 19,
        eApplyingDisplaySettings = 21,
        eNoSequenceYet = 24,
    };

    // SetBreak's result.
    enum EBreakResult { eNoDevice = 0, eReceiverFound = 1, eIncompatibleDevice = 2 };

    // How the receiver sets its corrections, by model code.
    enum EModelGroup {
        eNoCorrectionGroup = 0, // models 0, 2, 8, 9: no correction configuration
        eDGPSGroup = 1,         // models 1, 3, 4, 6: the DGPS report (0x89)
        eHPXPGroup = 2,         // models 5, 7, 10: the correction report (0x9E), OmniSTAR HP/XP
    };

    // The machine id after a device that is not a receiver answered.
    static const int kIncompatibleMachineId = -1;
    // Machine ids from this one up belong to the older receiver family.
    static const int kOlderFamilyMachineId = 117;
    // Retries of one request inside the configuration sequence before it
    // gives up (each wait lasts up to kReplyTimeoutMs).
    static const int kRequestRetries = 3;
    static const int kReplyTimeoutMs = 5000;
    // Waiting after a break (for the product text) and for the echo.
    static const int kBreakAnswerTimeoutMs = 1500;
    static const int kBreakDurationMs = 500;
    static const int kBreakAttempts = 5;
    static const int kConnectPasses = 8;
    // A correction command's report; the shorter wait of SetCorrectionType.
    static const int kCorrectionReplyTimeoutMs = 1000;
    // The periodic RTK link query, shared by every binary receiver thread.
    static const int kRTKLinkCycleMs = 15000;
    static const int kRTKLinkReplyTimeoutMs = 500;
    // Pause after a failed connection before the next attempt.
    static const int kRetryBackoffMs = 10000;
    // The notification boxes, fixed ids so that a repeated failure replaces
    // the box on screen.
    static const int kIncompatibleDeviceBoxID = 57432;
    static const int kNoDeviceBoxID = 57433;

    CGPSReceiver(int purpose, CGPSConfig* config, CNMEAProcessingThread* nmea);
    ~CGPSReceiver() override;

    QString GetName() override { return "CGPSReceiver"; }
    void DoTask() override;
    void ProcessMessages() override;
    void StartProcessing() override;
    void EndProcessing() override;
    QString GetStatusText(bool identification) override;
    void RequestRemoteDeviceInterfaceMode() override { m_mode = eModeEnterRemoteScreen; }
    void RequestFinishRemoteDeviceInterfaceMode() override { m_mode = eModeLeaveRemoteScreen; }
    bool IsAwaitingFirstBreak() const { return m_sequenceState.load() == eNoSequenceYet; }
    void RemoteDeviceInterfaceKeyPress(int qtKey) override;
    void EnterRemoteDeviceInterfaceMode();
    void PollRemoteScreen();
    void FinishRemoteDeviceInterfaceMode();
    static QString GetModelName(int machineId, int productId);
    static QString CorrectionSourceName(int code);

    void SetMode(int mode);
    int GetMode() const { return m_mode.load(); }
    int SetBreak();
    bool ConnectReceiver();
    bool RunConfigurationSequence();
    void SetReceiverPortSettings(PortSettings& settings, int inputCode, int outputCode);
    static int GetModelCode(int machineId, int productId);
    static EModelGroup ModelGroupOf(int modelCode);
    void QueryRTKLink();
    void PublishReceiverNotice();

    int GetMachineId() const { return m_machineId.load(); }
    int GetProductId() const { return m_productId.load(); }
    double GetFirmwareVersion() const { return m_firmwareVersion.load(); }
    int GetConnectionFailures() const { return m_connectionFailures.load(); }
    // Progress counters (diagnostics; tests wait on them rather than on the
    // time): periodic task runs, waits for a report begun, configuration
    // sequences ended (successful or not), and the sequence state.
    long long GetTaskRuns() const { return m_taskRuns.load(); }
    long long GetReportWaits() const { return m_reportWaits.load(); }
    int GetConfigurationRuns() const { return m_configurationRuns.load(); }
    int GetSequenceState() const { return m_sequenceState.load(); }

    // Receiver codes of a serial settings record, correcting the record where
    // it holds a value the receiver cannot take.
    struct SReceiverCodes { int baud, dataBits, parity, stopBits; };
    static SReceiverCodes ReceiverCodes(PortSettings& settings);
    static std::uint16_t ComputeBlockChecksum(const std::uint8_t* bytes, int first, int last);
    static int ReadBigEndianInt32(const std::vector<std::uint8_t>& packet, int offset);

private:
    using ReportTest = std::function<bool(const std::vector<std::uint8_t>&)>;

    // What one run of the break sequence has found so far.
    struct SBreakRun {
        int result = eNoDevice;
        int attempts = 0;
        bool done = false;
    };

    // The thread (GPSReceiver.cpp).
    void OnGPSEventMessage(const SThreadedMessagePtr& message);
    void OnRDIMessage(const SThreadedMessagePtr& message);
    void OnIOPortMessage(const SThreadedMessagePtr& message);
    void ForwardPendingToNMEA(bool consume);
    void FlushPort();
    void ClearBuffers();
    void ClearCurrentPacket();
    // Polls for a report until it comes (and passes the check), the stop
    // flag is set or the sequence stopwatch shows timeoutMs. A report of the
    // id that the check refuses is counted (GetRefusedReportCount).
    bool WaitForReport(std::uint8_t id, std::uint8_t subId, int timeoutMs, const ReportTest& accept = {},
                       bool restart = true);
    void SendRequest(std::uint8_t id, std::initializer_list<std::uint8_t> body, bool checksum, const char* label);
    void Pause(int ms) { PortClock().SleepMs(ms); }

    // The connection (GPSReceiverConnection.cpp).
    void StartBreakAttempt(SBreakRun& run);
    void ReadBreakAnswer(SBreakRun& run);
    // No answer yet: a new break once the answer's time is over, else a pause.
    void AwaitBreakAnswer();
    // The product text after "PROD", when a complete one (up to ETX) came;
    // the bytes before it are consumed.
    bool TakeProductText();
    void WaitForEcho();
    void SwitchTo38400();
    void ApplyPortSettings(const PortSettings& settings);
    PortSettings BreakPortSettings(ParityType parity, FlowType flow) const;
    bool ReadReceiverInformation();
    void ShowFailureBox(int result);

    // The configuration sequence (GPSReceiverConfiguration.cpp).
    int ConfigurationStep(int state, bool adopt);
    bool SetPositionFixMode();
    bool ConfigureReceiver();
    bool ReadVBSSubscription(int& next);
    bool ReadHPXPSubscription();
    bool ReadHPXPControl(bool adopt);
    bool SetPositionRate();
    bool SetNMEAMaskAndRate();
    // Sends a request without checksum and waits for its reply on the
    // stopwatch restarted before the send; the reply is logged and dropped.
    bool SendAndAwait(std::uint8_t id, std::initializer_list<std::uint8_t> body, std::uint8_t replyId,
                      std::uint8_t replySubId, const char* label);
    void ApplyDisplaySettings();

    // Corrections and the RTK network id (GPSReceiverCorrections.cpp).
    EModelGroup ModelGroup() const;
    void RequestCorrectionConfiguration(EModelGroup group);
    bool ReadCorrectionConfiguration(bool adopt, int& next);
    bool SetCorrectionType(int correction, bool autoseed, int networkId);
    bool SetDGPSCorrection(int correction);
    bool SetHPXPCorrection(int correction);
    void SetAutoseed(bool autoseed);
    bool OpenDCX();
    bool SetDCXNetworkID(int id);
    bool RequestDCXNetworkID();

    CNMEAProcessingThread* m_pNMEA;
    PortSettings m_savedPortSettings;
    bool m_portSettingsSaved = false;
    std::atomic<int> m_mode{eModeNormal};
    std::atomic<int> m_sequenceState{eNoSequenceYet};
    QString m_productText;
    CClockStopwatch m_stopwatch;
    std::atomic<int> m_machineId{0};
    std::atomic<int> m_productId{-1};
    char m_receiverName[32] = {};
    std::atomic<int> m_receiverNetworkId{0};
    std::uint8_t m_positionRateCapability = 0;
    int m_gpsEpochOffset = 315964800;
    std::atomic<double> m_firmwareVersion{0.0};
    std::uint8_t m_sendBuffer[256] = {};
    std::atomic<int> m_connectionFailures{0};
    CClockStopwatch m_backoff;
    std::atomic<long long> m_taskRuns{0};
    std::atomic<long long> m_reportWaits{0};
    std::atomic<int> m_configurationRuns{0};
};

#endif
