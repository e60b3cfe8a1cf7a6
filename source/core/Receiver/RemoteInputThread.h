#ifndef CORE_RECEIVER_REMOTEINPUTTHREAD_H
#define CORE_RECEIVER_REMOTEINPUTTHREAD_H

// The serial data input thread: cuts the records of an outside sensor or
// controller out of its port's byte stream, takes the number at the start
// of each as an applied-rate sample, writes the records with the time, the
// logging state and the newest fix into "RemoteInput_<ddMMMyy_hhmm>.txt" in
// the open event's folder, and publishes each logged record (bus type 21).
//
// Bytes are cut on the port thread; rows are written, logged and published
// on this thread only (a row a record with a log interval of 0, else one
// every interval), each row flushed to the card as it is written.

#include "core/Bus/GPSFix.h"
#include "core/PortClock.h"
#include "core/Receiver/PortSubscriberThread.h"
#include "utilities/RecordCutter.h"
#include "plugins/PluginManager/AccessoryServices.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class CSectionLayout;
class ConfigItem;

class CRemoteInputThread : public CDataProcessingThread, public ISerialDataInput, private CRecordCutter::ISink
{
public:
    static constexpr int kPortPurpose = 5;
    static constexpr int kRecordSize = 255;
    static constexpr qint64 kOversizeReportMs = 60000;
    // Rows waiting for this thread; older ones are dropped past this.
    static constexpr int kPendingLimit = 64;

    // Reads the delimiters and the log interval from the preferences.
    CRemoteInputThread();
    // Closes the log and lets go of the port (closed when open).
    ~CRemoteInputThread() override;

    QString GetName() override { return QStringLiteral("Remote Input Thread"); }
    QString GetStatusText(bool) override { return GetName(); }

    // Port thread, a block at a time.
    void ReceiveData(const char* data, int count) override;

    // With a port: the node's serial values set on it; then this thread
    // becomes the port's data receiver (none clears it).
    void Bind(CPortThread* port, ConfigItem* node);

    // ISerialDataInput.
    void Configure(ConfigItem* node) override;
    void StartProcessing() override;
    void Start() override;
    void Stop() override;

    // The delimiters again from the preferences (at construction).
    void ConfigureDelimiters();

    // The current record as text (empty: none).
    QByteArray CurrentRecord();
    // The open log's path (empty while none is open).
    QString LogPath();
    int LogInterval() const { return m_logIntervalMs; }
    void SetAppliedRateTarget(CSectionLayout* target) { m_pTarget.store(target); }
    CSectionLayout* AppliedRateTarget() const { return m_pTarget.load(); }
    // Rows written since construction (tests wait on it).
    int RowsWritten() const { return m_rowsWritten.load(); }
    int RecordsCut() const { return m_recordsCut.load(); }
    int Overflows() const { return m_overflows.load(); }
    // Periodic tasks run (tests wait for one after moving the clock on).
    int TasksRun() const { return m_tasks.load(); }

    // The local time of the file name and the rows (tests put in their own).
    static void SetWallClock(std::function<QDateTime()> clock);

protected:
    void DoTask() override;

private:
    void OnRecord(const char* bytes, int length) override;
    void LogRecord(const QByteArray& record);
    void OpenLog();
    void CloseLog();
    QByteArray MakeRow(const QByteArray& record);
    void ChooseTarget();

    void OnCoreUI(SThreadedMessagePtr message);
    void OnAppState(SThreadedMessagePtr message);
    void OnNavData(SThreadedMessagePtr message);
    PELVAN_DECLARE_MESSAGE_MAP()

    // Port thread only.
    CRecordCutter m_cutter;
    // Under the record lock.
    CClockStopwatch m_oversizeClock;

    // Guards the record, the fix, the logging flag, the pending rows and the log.
    QMutex m_recordLock;
    char m_record[kRecordSize + 1] = {};
    int m_recordLength = 0;
    std::shared_ptr<const SGPSData> m_pFix;
    bool m_logging = false;
    std::deque<QByteArray> m_pending;
    QFile m_log;

    int m_logIntervalMs = 60000;
    QByteArray m_noData;
    // Under the record lock.
    CClockStopwatch m_logClock;

    std::atomic<CSectionLayout*> m_pTarget{nullptr};
    std::atomic<int> m_rowsWritten{0};
    std::atomic<int> m_recordsCut{0};
    std::atomic<int> m_overflows{0};
    std::atomic<int> m_tasks{0};
};

#endif
