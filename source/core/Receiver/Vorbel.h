#ifndef CORE_RECEIVER_VORBEL_H
#define CORE_RECEIVER_VORBEL_H

// The levelling receiver link: a receiver with an RTK radio that speaks DCX
// packets carrying GSR records. The link is a controller stepped every 10 ms
// and, at the same time, the data receiver of one serial port. It finds out
// what is connected (serial break and identification text), configures the
// receiver with an application file, moves the port to 115200 baud, asks the
// radio for its product code and network id, and then turns the GSR stream,
// completed by the altitudes of the GGA sentences, into fixes on the bus.
//
// The state machine's time-outs are on the port clock (PortClock.h).
//
// Threads: Update runs on the controller-manager thread; ReceiveData and the
// listener operations run on the port thread; SetRTKNetworkID and
// PublishConfigurationInfo may also be called from the GUI thread. The state,
// the flags and the clocks are atomics; the identification text and the
// radio product code have a small lock of their own; packet writes are
// serialised by the write lock.

#include "core/Receiver/AppFile.h"
#include "core/Receiver/DCXPacket.h"
#include "core/Bus/GPSFix.h"
#include "core/Receiver/GSRParser.h"
#include "core/Receiver/LevellingIdentification.h"
#include "core/Receiver/NMEAPacket.h"
#include "core/PortClock.h"
#include "core/Receiver/PortSubscriberThread.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

class CGPSConfig;
struct SGPSConfigurationInfo;

class CVorbel : public CReceiverController,
                public IGSRRecordListener,
                public IDCXPacketListener,
                public CPortDataReceiver,
                public INMEASentenceListener
{
public:
    enum EState {
        eStart = 0,
        eIdentifying = 1,
        eSettling = 2,
        eAwaitFileAck = 3,
        eAwaitPortAck = 4,
        eAwaitNetworkID = 5,
        eAwaitRadioProduct = 6,
        eRunning = 7,
        // After a configuration step failed kMaxRetries times in a row the
        // link waits here for kBackoffMs before it tries again.
        eBackingOff = 8
    };

    static constexpr int kIdentifyTimeoutMs = 5000;
    static constexpr int kSettleMs = 1000;
    static constexpr int kFileAckTimeoutMs = 10000;
    static constexpr int kPortAckTimeoutMs = 2000;
    static constexpr int kRadioTimeoutMs = 2000;
    static constexpr int kDataTimeoutMs = 5000;
    // Re-sends of one configuration step before the link gives up on it.
    static constexpr int kMaxRetries = 3;
    static constexpr int kBackoffMs = 10000;
    static constexpr int kIdentificationSize = CLevellingIdentification::kSize;
    static constexpr int kProductCodeSize = CLevellingIdentification::kProductCodeSize;
    static constexpr int kMessageBoxID = 57428;
    static constexpr int kRadioPacketType = 119;
    static constexpr int kGSRPacketType = 64;
    static constexpr int kPortCommandType = 132;
    // The configuration report: the levelling link's model code, RTK, and
    // the RTK and WAAS corrections available.
    static constexpr int kReceiverModel = 8;

    CVorbel(CPortThread* port, int purpose, CGPSConfig* config);
    ~CVorbel() override;
    CVorbel(const CVorbel&) = delete;
    CVorbel& operator=(const CVorbel&) = delete;

    // Controller.
    void Update() override;
    QString GetName() override { return "Vorbel"; }
    QString GetStatusText() override;
    bool IsReady() override { return true; }

    // Listeners (port thread).
    void OnGSRRecord(const CGSRRecord& record, CGSRParser* parser) override;
    void OnDCXPacket(const CDCXPacket& packet, CDCXFramer* framer) override;
    void OnNMEASentence(const CNMEAPacket& packet) override;
    void OnDCXAcknowledge(int flag, CDCXFramer* framer) override;
    // The identification text after a break (port thread).
    void ReceiveData(const char* data, int count) override;

    // Sets the checksum and writes the packet under the write lock.
    void SendPacket(CDCXPacket& packet);
    PortSettings GetPortSettingsFromIdentification();
    void FillApplicationFile();
    void SendPortCommand();

    // Radio, description and configuration report.
    void RequestRadioInfo();
    void RequestNetworkID();
    void SetRTKNetworkID(int id);
    void ParseRadioProduct(const CDCXPacket& packet);
    void PublishConfigurationInfo();
    QString GetProductName() const;

    // Read-outs (diagnostics and tests).
    int GetState() const { return m_state.load(); }
    bool IsIdentified() const { return m_identified.load(); }
    int GetNetworkID() const { return m_networkID.load(); }
    int GetReceiverPort() const { return m_receiverPort.load(); }
    QString GetRadioProductCode() const;
    QString GetIdentificationText() const;
    double GetMSLAltitude() const { return m_mslAltitude.load(); }
    const CAppFile& GetApplicationFile() const { return m_appFile; }
    // Configuration attempts given up since construction.
    int GetFailureCount() const { return m_failures.load(); }
    // Restarts of the state clock (a time-out runs from the last one): tests
    // wait on it before they move the clock past a time-out.
    long long GetStateRestarts() const { return m_stateRestarts.load(); }
    SGPSConfigurationInfo ConfigurationInfo() const;

    // Serial settings from the identification's values; an invalid value is
    // logged and replaced by 9600, 8 data bits, 1 stop bit or no parity.
    static PortSettings MakePortSettings(int baudRate, int dataBits, int stopBits, char parity);
    // The GGA quality indicator of a GSR quality code.
    static int GGAQualityFromQualityCode(int qualityCode);

private:
    void SetState(int state);
    qint64 StateElapsed() const { return PortClock().NowMs() - m_stateSince.load(); }
    void RestartStateClock()
    {
        m_stateSince = PortClock().NowMs();
        ++m_stateRestarts;
    }
    void RestartDataClock() { m_lastData = PortClock().NowMs(); }
    // Counts one more re-send of the current step; false (the failure shown
    // and the back-off begun) once the step has been sent kMaxRetries times
    // again.
    bool Retry(const char* step);
    void Fail(const char* step, int resumeState);
    void ClearRetries() { m_retries = 0; }
    void SendApplicationFile();
    void SendRadioPacket(const std::uint8_t* data, int count);
    void OnRadioReply(const CDCXPacket& packet);
    void PublishFix();
    void ShowBox(const QString& heading);
    static int DisplayAlarmState(int alarm);

    QMutex m_writeLock;
    SGPSData m_fix;
    CDCXFramer m_framer;
    CGSRParser m_gsrParser;
    CNMEAGGAFramer m_ggaFramer;
    CPortThread* m_pPortThread;
    CGPSConfig* m_pConfig;
    const int m_purpose;
    std::atomic<double> m_mslAltitude{kFPLNullDouble};
    std::atomic<int> m_networkID{-1};
    std::atomic<int> m_state{eStart};
    std::atomic<qint64> m_stateSince{0};
    std::atomic<qint64> m_lastData{0};
    std::atomic<long long> m_stateRestarts{0};

    mutable QMutex m_textLock; // identification text and radio product code
    CLevellingIdentification m_identification;
    std::atomic<bool> m_identified{false};
    char m_productCode[kProductCodeSize] = {};

    CAppFile m_appFile;
    std::atomic<int> m_receiverPort{0};
    CPortDataPairForwarder m_forwarder;
    std::atomic<bool> m_fileAcknowledged{false};
    std::atomic<bool> m_portAcknowledged{false};
    // A NAK in the step that waits for an acknowledgement: it is sent again.
    std::atomic<bool> m_refused{false};

    // Controller-manager thread only.
    int m_retries = 0;
    bool m_fileFresh = false; // an acknowledgement of this file ends its retries
    bool m_portFresh = false;
    int m_resumeState = eStart;     // where the back-off leads
    std::atomic<int> m_failures{0};
};

#endif
