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
// notification box and a back-off, never a hang.

#include "KOLPDataProcessingThread.h"

#include <QElapsedTimer>

#include <functional>

class CNMEAProcessingThread;

class CGPSReceiver : public CKOLPDataProcessingThread
{
public:
    // Retries of one request inside the configuration sequence before it
    // gives up (each wait lasts up to kReplyTimeoutMs).
    static const int kRequestRetries = 3;
    static const int kReplyTimeoutMs = 5000;
    // Pause after a failed connection before the next attempt.
    static const int kRetryBackoffMs = 10000;

    CGPSReceiver(int purpose, CGPSConfig* config, CNMEAProcessingThread* nmea);
    ~CGPSReceiver() override;

    QString GetName() override { return "CGPSReceiver"; }
    void DoTask() override;
    void ProcessMessages() override;
    void StartProcessing() override;
    void EndProcessing() override;
    QString GetStatusText(bool identification) override;
    void RequestRemoteDeviceInterfaceMode() override { m_mode = 2; }
    void RequestFinishRemoteDeviceInterfaceMode() override { m_mode = 4; }
    bool IsAwaitingFirstBreak() const { return m_sequenceState.load() == 24; }
    void RemoteDeviceInterfaceKeyPress(int qtKey) override;
    void EnterRemoteDeviceInterfaceMode();
    void PollRemoteScreen();
    void FinishRemoteDeviceInterfaceMode();
    static QString GetModelName(int machineId, int productId);
    static QString CorrectionSourceName(int code);

    void SetMode(int mode);
    int GetMode() const { return m_mode.load(); }
    // 0 no usable device, 1 receiver identified and switched, 2 incompatible.
    int SetBreak();
    bool ConnectReceiver();
    bool RunConfigurationSequence();
    void SetReceiverPortSettings(PortSettings& settings, int inputCode, int outputCode);
    static int GetModelCode(int machineId, int productId);
    void QueryRTKLink();
    void PublishReceiverNotice();

    int GetMachineId() const { return m_machineId.load(); }
    int GetProductId() const { return m_productId.load(); }
    double GetFirmwareVersion() const { return m_firmwareVersion.load(); }
    int GetConnectionFailures() const { return m_connectionFailures.load(); }

    // Receiver codes of a serial settings record, correcting the record where
    // it holds a value the receiver cannot take.
    struct SReceiverCodes { int baud, dataBits, parity, stopBits; };
    static SReceiverCodes ReceiverCodes(PortSettings& settings);
    static std::uint16_t ComputeBlockChecksum(const std::uint8_t* bytes, int first, int last);
    static int ReadBigEndianInt32(const std::vector<std::uint8_t>& packet, int offset);

private:
    void OnGPSEventMessage(const SThreadedMessagePtr& message);
    void OnRDIMessage(const SThreadedMessagePtr& message);
    void OnIOPortMessage(const SThreadedMessagePtr& message);
    void FlushPort();

    // Polls for a report until it comes (and passes the check), the stop
    // flag is set or the sequence stopwatch shows timeoutMs.
    bool WaitForReport(std::uint8_t id, std::uint8_t subId, int timeoutMs,
                       const std::function<bool(const std::vector<std::uint8_t>&)>& accept = {},
                       bool restart = true);
    void SendRequest(std::uint8_t id, std::initializer_list<std::uint8_t> body, bool checksum, const char* label);
    void ApplyPortSettings(const PortSettings& settings);
    bool ReadReceiverInformation();
    bool HandleReceiverInformation(const std::vector<std::uint8_t>& report);
    bool SetPositionFixMode();
    bool ConfigureReceiver();
    bool ReadCorrectionConfiguration(bool adopt, int& next);
    bool ReadVBSSubscription(int& next);
    bool ReadHPXPSubscription();
    bool ReadHPXPControl(bool adopt);
    bool SetCorrectionType(int correction, bool autoseed, int networkId);
    bool OpenDCX();
    bool SetDCXNetworkID(int id);
    bool RequestDCXNetworkID();
    int ModelGroup() const;
    void ShowFailureBox(int result);
    void ClearCurrentPacket();

    CNMEAProcessingThread* m_pNMEA;
    PortSettings m_savedPortSettings;
    bool m_portSettingsSaved = false;
    std::atomic<int> m_mode{0};
    std::atomic<int> m_sequenceState{24};
    QString m_productText;
    QElapsedTimer m_stopwatch;
    std::atomic<int> m_machineId{0};
    std::atomic<int> m_productId{-1};
    char m_receiverName[32] = {};
    int m_receiverNetworkId = 0;
    std::uint8_t m_positionRateCapability = 0;
    int m_gpsEpochOffset = 315964800;
    std::atomic<double> m_firmwareVersion{0.0};
    std::uint8_t m_sendBuffer[256] = {};
    std::atomic<int> m_connectionFailures{0};
    QElapsedTimer m_backoff;
};

#endif
