#ifndef PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYLINK_H
#define PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYLINK_H

// The serial conversation with the outside productivity data logger (the
// CDA device). Sentences are "$", a comma-separated body, "*", the XOR of
// the body as two hex digits and CR LF. The display tells the logger who
// and where it is, its state and the time, feeds it GGA and VTG sentences,
// and writes the logger's stored log, page by page, into an XML file on the
// card. Every sentence either way goes to a traffic log.
//
// ReceiveData runs on the port thread and touches only the receive ring;
// everything else runs on the GUI thread. Service drains every whole
// sentence waiting in the ring (a partial one is kept until it completes),
// so the link answers and its watchdogs run even without GPS data. The
// traffic log and the download file are written by the link's own file
// appender thread, so a slow card never holds up the GUI thread.

#include "platform/PortListeners.h"
#include "utilities/FileAppender.h"
#include "utilities/RingBuffer.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class IAccessoryPort;
struct SGPSData;

class CProductivityLink : public CPortDataReceiver
{
public:
    static constexpr int kRingBytes = 1024;
    static constexpr int kBufferBytes = 256;
    // The body, "*", two digits and a terminator fill the receive buffer.
    static constexpr int kMaxReceivedBody = kBufferBytes - 4;
    static constexpr int kMaxSentBody = 245;
    static constexpr qint64 kEventWatchdogMs = 30000;
    static constexpr qint64 kPageWatchdogMs = 10000;
    // The traffic log moves aside to ".old" at this size.
    static constexpr qint64 kTrafficLogLimit = 1024 * 1024;
    // A download larger than this is not written further.
    static constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;
    // The longest wait for the card files to close.
    static constexpr int kCloseTimeoutMs = 5000;

    // A monotonic millisecond clock and the local date and time; both
    // replaceable for tests.
    using MonotonicClock = std::function<qint64()>;
    using LocalClock = std::function<QDateTime()>;

    // The port is not owned; null sends nothing (sentences are still logged).
    CProductivityLink(IAccessoryPort* port, bool sendGGA, bool sendVTG, MonotonicClock monotonic = nullptr,
                      LocalClock local = nullptr);
    ~CProductivityLink() override;
    CProductivityLink(const CProductivityLink&) = delete;
    CProductivityLink& operator=(const CProductivityLink&) = delete;

    // Port thread.
    void ReceiveData(const char* data, int count) override;

    // GUI thread. Handles every waiting sentence and runs the watchdogs.
    void Service();
    // One step per GPS message: Service, then GGA and VTG when enabled.
    // True when the logger reported an event since the last step.
    bool Process(const SGPSData* fix);
    // The logger's event and the connection-lost flag raised since they
    // were last taken (by Process or here).
    bool TakeEvent();
    bool TakeConnectionLost();

    void SendIdentity(const QString& serial);
    // Client, farm, field, event, then the operator.
    void SendFieldData(const QString& client, const QString& farm, const QString& field, const QString& event,
                       const QString& user);
    void SendState(bool fieldOpen, bool logging, bool engaged);
    void SendOperatorAndReason(const QString& reason, const QString& user);
    void StartLogDownload();
    // Ends a download that failed: the file is closed, nothing more is asked.
    void CancelLogDownload();

    bool IsConnectionLost() const { return m_connectionLostSeen; }
    int GetLogPage() const { return m_logPage; }
    bool IsLogDownloadTimedOut() const { return m_downloadTimedOut; }
    // No download runs and the last one's file is written and closed.
    bool IsLogDownloadIdle() const;
    // The last download's file could not be opened or written in full.
    bool IsLogDownloadFailed() const;
    // Waits until the traffic log and the download file hold everything
    // sent and received so far; false when timeoutMs ran out first.
    bool FlushFiles(int timeoutMs = -1) { return m_files.Flush(timeoutMs); }
    // Before the card is unmounted: a running download is cancelled, the
    // traffic log and the download file are closed, and the call waits (at
    // most timeoutMs) until they are. Sentences meanwhile are not logged.
    // False when the files were not closed in time.
    bool CloseCardFiles(int timeoutMs = kCloseTimeoutMs);
    // Once the card is mounted again: the traffic log goes on (appended to).
    void ReopenCardFiles();
    bool IsTrafficLogOpen() const { return m_traffic != 0; }
    // For tests and benchmarks standing in for a slow or failing card;
    // takes effect from the next write.
    void SetWriteFunction(CFileAppender::WriteFunction write) { m_files.SetWriteFunction(std::move(write)); }
    QString DownloadPath() const { return m_downloadPath; }
    const std::string& LastSentBody() const { return m_lastSent; }

    // Framing helpers, also used by tests and the GPS sentence formatting.
    static unsigned char Checksum(const char* body, int length);
    static std::string Frame(const std::string& body);
    // Characters that would change the sentence's fields become '_'.
    static std::string FieldText(const QString& text);
    static std::string FormatGGA(const SGPSData& fix);
    static std::string FormatVTG(const SGPSData& fix);

private:
    bool Send(const std::string& body);
    // The next whole sentence of the ring; false when none is complete yet.
    bool TakeSentence(std::string& body);
    void Handle(const std::string& body);
    void HandlePage(int page, const std::string& data);
    void CheckWatchdogs();
    // Queues the close of the download file, when one is open.
    void CloseDownload();
    void Traffic(const char* direction, const std::string& text);
    void OpenTrafficLog(CFileAppender::EOpen mode);
    QString Stamp() const;

    IAccessoryPort* m_pPort;
    bool m_sendGGA;
    bool m_sendVTG;
    MonotonicClock m_monotonic;
    LocalClock m_local;
    CRingBuffer m_ring;

    // Sentence assembly: 0 looking for '$', 1 body, 2 and 3 checksum digits.
    int m_stage = 0;
    char m_buffer[kBufferBytes];
    int m_length = 0;

    bool m_event = false;
    bool m_connectionLost = false;
    bool m_connectionLostSeen = false;
    std::string m_lastSent;
    int m_logPage = 0;
    CFileAppender m_files;
    int m_download = 0; // the appender's id of the last download's file
    bool m_downloadOpen = false;
    qint64 m_downloadBytes = 0;
    QString m_downloadPath;
    bool m_downloadActive = false;
    bool m_downloadTimedOut = false;
    qint64 m_eventWatchdog = 0;
    qint64 m_pageWatchdog = 0;
    int m_traffic = 0; // 0 while the card files are closed
};

#endif
