/*
 * Turns the byte stream of a serial port into applied-rate samples, log rows and bus messages.
 * ReceiveData runs on the port thread and feeds the cutter, which hands a cut record to OnRecord;
 * that stores it and, with a log interval of 0, also queues it. DoTask later passes the queue, or
 * the newest record when a row is due, to LogRecord, which writes and publishes. The threads meet
 * at m_recordLock: OpenLog, CloseLog and MakeRow expect the caller to hold it, while LogRecord and
 * CurrentRecord take it themselves and must be called without it.
 */
#include "core/Receiver/RemoteInputThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/SectionLayout.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>

namespace {

// Logging switched by the operator (core UI commands).
constexpr int kLoggingOn = 1;
constexpr int kLoggingOff = 2;
// The rate-control plugins own the product layers when active.
constexpr int kRateControlPlugins[] = {7, 10, 6};
constexpr double kDegreesPerRadian = 57.29577951308232;

QMutex g_clockLock;
std::function<QDateTime()> g_wallClock;

// Calls the installed clock with g_clockLock held, so that function must not call SetWallClock
// itself: the mutex is not recursive. With no function installed the system's local time is used.
QDateTime WallNow()
{
    QMutexLocker guard(&g_clockLock);
    return g_wallClock ? g_wallClock() : QDateTime::currentDateTime();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CRemoteInputThread", text);
}

const char kHeader[] = "YYYY-MM-DD, HH:MM:SS.sss, Logging, GPS, Latitude, Longitude, Height metres, Speed kmh, "
                       "Heading, Sensor Input\r\n";

} // namespace

void CRemoteInputThread::SetWallClock(std::function<QDateTime()> clock)
{
    QMutexLocker guard(&g_clockLock);
    g_wallClock = std::move(clock);
}

CRemoteInputThread::CRemoteInputThread() : CDataProcessingThread(kPortPurpose)
{
    ConfigureDelimiters();
    int seconds = 60;
    if (g_pPreferences)
        seconds = g_pPreferences->m_remoteInputInterval.Get();
    // A negative preference counts as 0, which queues a row for each record; 60 gives 60000 ms.
    m_logIntervalMs = std::max(0, seconds) * 1000;
    m_noData = Tr("No data").toLatin1();
}

CRemoteInputThread::~CRemoteInputThread()
{
    Stop();
    {
        QMutexLocker guard(&m_recordLock);
        CloseLog();
    }
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread) {
        if (m_pPortThread->GetDataReceiver() == this)
            m_pPortThread->SetDataReceiver(nullptr);
        // Stop leaves the port open, so it is closed here, and only after this object has been
        // taken off as its receiver. A receiver set by somebody else stays in place.
        if (m_pPortThread->IsOpen())
            m_pPortThread->ClosePort();
        m_pPortThread = nullptr;
    }
}

void CRemoteInputThread::ConfigureDelimiters()
{
    std::uint8_t prefix[CRecordCutter::kDelimiterSize];
    std::uint8_t suffix[CRecordCutter::kDelimiterSize];
    int prefixLength = 0;
    int suffixLength = 0;
    if (g_pPreferences) {
        const std::string p = g_pPreferences->m_remoteInputPrefix.Get();
        const std::string s = g_pPreferences->m_remoteInputSuffix.Get();
        bool cutP = false;
        bool cutS = false;
        prefixLength = CRecordCutter::DecodeDelimiter(p.data(), static_cast<int>(p.size()), prefix,
                                                      CRecordCutter::kDelimiterSize, &cutP);
        suffixLength = CRecordCutter::DecodeDelimiter(s.data(), static_cast<int>(s.size()), suffix,
                                                      CRecordCutter::kDelimiterSize, &cutS);
        if (cutP || cutS)
            CProgramLog::Log(eLogWarning, "Remote input delimiter longer than %d bytes cut to %d",
                             CRecordCutter::kDelimiterSize, CRecordCutter::kDelimiterSize);
    }
    if (suffixLength == 0)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "Zero length suffix delimiter");
    m_cutter.SetDelimiters(prefix, prefixLength, suffix, suffixLength);
}

void CRemoteInputThread::ReceiveData(const char* data, int count)
{
    if (data == nullptr || count <= 0)
        return;
    // Feed gets this object as its sink and calls OnRecord, which takes m_recordLock, so the lock
    // must not be held here. After a false result the current record is emptied, and interval rows
    // carry the "No data" text until a new record comes.
    if (!m_cutter.Feed(data, count, *this)) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "CRemoteInputThread unprocessed data exceeds buffer size");
        {
            QMutexLocker guard(&m_recordLock);
            m_recordLength = 0;
        }
        ++m_overflows;
    }
}

void CRemoteInputThread::OnRecord(const char* bytes, int length)
{
    {
        QMutexLocker guard(&m_recordLock);
        // An oversize record keeps its last 255 bytes: of 300 bytes the first 45 are skipped. The
        // clock limits the warning, so a steady run of long records does not flood the program
        // log.
        if (length > kRecordSize) {
            bytes += length - kRecordSize;
            length = kRecordSize;
            if (!m_oversizeClock.IsValid() || m_oversizeClock.Elapsed() > kOversizeReportMs) {
                m_oversizeClock.Start();
                CProgramLog::Log(eLogWarning, "Large data packet found (> %d bytes), Data discarded", kRecordSize);
            }
        }
        std::memcpy(m_record, bytes, static_cast<std::size_t>(length));
        m_record[length] = '\0';
        m_recordLength = length;
        CSectionLayout* target = m_pTarget.load();
        double value = 0.0;
        // Leading blanks are skipped and at most 20 characters are read as the number: "12.5 kg"
        // gives the sample 12.5, "abc" gives none.
        if (target && length > 0 && std::sscanf(m_record, "%20lf", &value) == 1)
            target->AddAppliedRateSample(value);
        if (m_logIntervalMs == 0) {
            // The card is written by this thread's task, never here.
            if (static_cast<int>(m_pending.size()) >= kPendingLimit)
                m_pending.pop_front();
            // Queued as a copy, because the next record overwrites m_record.
            m_pending.emplace_back(m_record, m_recordLength);
        }
    }
    // Counted once the record and its sample are in place.
    ++m_recordsCut;
}

QByteArray CRemoteInputThread::CurrentRecord()
{
    QMutexLocker guard(&m_recordLock);
    return QByteArray(m_record, m_recordLength);
}

QString CRemoteInputThread::LogPath()
{
    QMutexLocker guard(&m_recordLock);
    return m_log.isOpen() ? m_log.fileName() : QString();
}

void CRemoteInputThread::Bind(CPortThread* port, ConfigItem* node)
{
    if (port && node) {
        port->SetSerialParameters(node->getInt("Baud rate", 2), node->getInt("Data bits", 3),
                                  node->getInt("Parity", 0), node->getInt("Stop bits", 0));
    }
    SetPortThread(port);
}

void CRemoteInputThread::Configure(ConfigItem* node)
{
    Bind(GetPortThread(), node);
}

void CRemoteInputThread::StartProcessing()
{
    if (!isRunning())
        CDataProcessingThread::StartProcessing();
}

void CRemoteInputThread::Start()
{
    StartProcessing();
    Subscribe(kCoreUIMessage, true);
    Subscribe(kNavDataMessage, true);
    Subscribe(kAppStateMessage, true);
    ChooseTarget();
    // Held to the end of the method, since the port thread and the message handlers use the log
    // and the clocks too. The interval starts here, so the first row comes a whole interval later;
    // the invalid oversize clock lets the first long record warn at once.
    QMutexLocker guard(&m_recordLock);
    OpenLog();
    m_logClock.Start();
    m_oversizeClock.Invalidate();
}

void CRemoteInputThread::Stop()
{
    // Unsubscribing and ending the thread come before CloseLog; otherwise a late OnAppState could
    // open the log again behind it.
    UnSub(kCoreUIMessage);
    UnSub(kNavDataMessage);
    UnSub(kAppStateMessage);
    EndProcessing();
    {
        QMutexLocker guard(&m_recordLock);
        CloseLog();
    }
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread && m_pPortThread->GetDataReceiver() == this)
        m_pPortThread->SetDataReceiver(nullptr);
}

// Chooses a target only when no rate-control plugin is active and there is exactly one coverage
// layer; with two, a sample would have no single owner. In the other cases the target is not
// cleared, so one set through SetAppliedRateTarget stays in force.
void CRemoteInputThread::ChooseTarget()
{
    for (int type : kRateControlPlugins) {
        if (CSystem::isActive(type))
            return;
    }
    CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
    if (!coverage || coverage->GetLayerCount() != 1)
        return;
    if (CCoverageLayer* layer = coverage->GetLayer(0))
        m_pTarget.store(layer->GetSource());
}

void CRemoteInputThread::DoTask()
{
    // The queue is swapped out under the lock and worked through without it: LogRecord locks for
    // itself, and the port thread can add records between two rows.
    std::deque<QByteArray> rows;
    bool due = false;
    {
        QMutexLocker guard(&m_recordLock);
        rows.swap(m_pending);
        if (m_logIntervalMs > 0 && m_logClock.IsValid() && m_logClock.Elapsed() >= m_logIntervalMs) {
            // Restarted from now and not from the moment the row was due, so a late task shifts
            // the following rows and causes no burst of rows to catch up.
            m_logClock.Start();
            due = true;
        }
    }
    for (const QByteArray& row : rows)
        LogRecord(row);
    if (due)
        LogRecord(CurrentRecord());
    ++m_tasks;
}

void CRemoteInputThread::LogRecord(const QByteArray& record)
{
    const QByteArray text = record.isEmpty() ? m_noData : record;
    CProgramLog::Log(eLogTrace4, "Remote Input Data \"%s\"", text.constData());
    {
        QMutexLocker guard(&m_recordLock);
        if (m_log.isOpen()) {
            const QByteArray row = MakeRow(text);
            if (m_log.write(row) != row.size() || !m_log.flush())
                CProgramLog::Log(eLogWarning, "Remote input log %s not written", qPrintable(m_log.fileName()));
            else
                ++m_rowsWritten;
        }
    }
    // Published after the lock is released, and also when no log is open or the write failed, so
    // subscribers do not depend on the card.
    auto payload = std::make_shared<const QString>(QString::fromLatin1(text));
    Publish(std::make_shared<SVoidPtrMessage>(kRemoteInputDataMessage, kRemoteInputDataMessage, payload));
}

QByteArray CRemoteInputThread::MakeRow(const QByteArray& record)
{
    QByteArray row = QLocale::c().toString(WallNow(), QStringLiteral("yyyy-MM-dd, hh:mm:ss")).toLatin1();
    row += ", ";
    row += (m_logging ? Tr("On") : Tr("Off")).toLatin1();
    row += ", ";
    if (m_pFix && !m_pFix->m_Position.IsNull()) {
        const LLAPoint lla = m_pFix->m_Position.GetLLA();
        char numbers[96];
        // The fix holds its heading in radians and the row shows degrees: 1.5708 becomes 90.0.
        std::snprintf(numbers, sizeof numbers, "%12.8f, %13.8f, %7.3f, %8.3f, %8.1f", lla.latitude, lla.longitude,
                      lla.altitude, m_pFix->m_Speed, m_pFix->m_Heading * kDegreesPerRadian);
        row += GPSQualityShortName(m_pFix->m_GPSQuality).toLatin1();
        row += ", ";
        row += numbers;
    } else {
        // Without a fix the six GPS cells stay empty, so every row has the
        // header's ten columns.
        row += ", , , , , ";
    }
    row += ", ";
    row += record;
    row += "\r\n";
    return row;
}

void CRemoteInputThread::OpenLog()
{
    if (m_log.isOpen())
        return;
    // The C locale keeps the month name the same in every display language: March is Mar, and
    // 14:07 ends the name with 1407. MakeEventFilePath then changes the name in place; if it
    // fails, no log is opened and rows are only published.
    QString name = QStringLiteral("RemoteInput_") +
                   QLocale::c().toString(WallNow(), QStringLiteral("ddMMMyy_hhmm")) + QStringLiteral(".txt");
    if (!CField::MakeEventFilePath(name))
        return;
    m_log.setFileName(name);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        CProgramLog::Log(eLogWarning, "Remote input log %s not opened", qPrintable(name));
        return;
    }
    m_log.write(kHeader, static_cast<qint64>(sizeof kHeader - 1));
    m_log.flush();
}

void CRemoteInputThread::CloseLog()
{
    if (m_log.isOpen()) {
        m_log.flush();
        m_log.close();
    }
}

PELVAN_BEGIN_MESSAGE_MAP(CRemoteInputThread)
PELVAN_ON_MESSAGE(kCoreUIMessage, OnCoreUI)
PELVAN_ON_MESSAGE(kAppStateMessage, OnAppState)
PELVAN_ON_MESSAGE(kNavDataMessage, OnNavData)
PELVAN_END_MESSAGE_MAP()

void CRemoteInputThread::OnCoreUI(SThreadedMessagePtr message)
{
    QMutexLocker guard(&m_recordLock);
    if (message->m_SubType == kLoggingOn)
        m_logging = true;
    else if (message->m_SubType == kLoggingOff)
        m_logging = false;
}

void CRemoteInputThread::OnAppState(SThreadedMessagePtr message)
{
    QMutexLocker guard(&m_recordLock);
    // A repeated eFieldDefined keeps the file already open, as OpenLog returns early; any other
    // application state closes it.
    if (message->m_SubType == eFieldDefined)
        OpenLog();
    else
        CloseLog();
}

void CRemoteInputThread::OnNavData(SThreadedMessagePtr message)
{
    const auto* nav = static_cast<const SNavDataMessage*>(message.get());
    if (!nav || !nav->m_pVehicleGPSData || nav->m_pVehicleGPSData->m_Position.IsNull())
        return;
    QMutexLocker guard(&m_recordLock);
    // Fixes without a position were turned away above, so the rows go on with the last known
    // position when the receiver loses its own.
    m_pFix = nav->m_pVehicleGPSData;
}
