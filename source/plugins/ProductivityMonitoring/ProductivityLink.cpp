#include "plugins/ProductivityMonitoring/ProductivityLink.h"

#include "core/Bus/GPSFix.h"
#include "platform/Paths.h"
#include "plugins/PluginManager/AccessoryServices.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFolder = "/mnt/cardext/Tillnav/Productivity";
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kKmhPerKnot = 1.852;

qint64 SteadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool IsNull(double value)
{
    return !std::isfinite(value) || std::fabs(value) >= 1e300;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Fields split at commas, empty ones dropped.
std::vector<std::string> Fields(const std::string& body)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t comma = body.find(',', start);
        if (comma == std::string::npos)
            comma = body.size();
        if (comma > start)
            fields.emplace_back(body, start, comma - start);
        start = comma + 1;
    }
    return fields;
}

// Degrees and minutes with five decimals; minutes that would print as 60
// are carried into the degrees.
void DegreesMinutes(double value, int& degrees, double& minutes)
{
    const double magnitude = std::fabs(value);
    degrees = static_cast<int>(magnitude);
    minutes = std::round((magnitude - degrees) * 60.0 * 100000.0) / 100000.0;
    if (minutes >= 60.0) {
        degrees += 1;
        minutes = 0.0;
    }
}

} // namespace

CProductivityLink::CProductivityLink(IAccessoryPort* port, bool sendGGA, bool sendVTG, MonotonicClock monotonic,
                                     LocalClock local)
    : m_pPort(port), m_sendGGA(sendGGA), m_sendVTG(sendVTG), m_monotonic(std::move(monotonic)),
      m_local(std::move(local)), m_ring(kRingBytes), m_files("Productivity link")
{
    if (!m_monotonic)
        m_monotonic = SteadyMs;
    if (!m_local)
        m_local = [] { return QDateTime::currentDateTime(); };
    m_eventWatchdog = m_monotonic();
    m_pageWatchdog = m_eventWatchdog;
    // The previous run's traffic is kept as one older generation, and so
    // is a full log while it runs.
    OpenTrafficLog(CFileAppender::EOpen::eKeepOld);
}

void CProductivityLink::OpenTrafficLog(CFileAppender::EOpen mode)
{
    const QString folder = Platform::Path(kFolder);
    QDir().mkpath(folder);
    m_traffic = m_files.Open(folder + QStringLiteral("/SerialTraffic.txt"), mode, kTrafficLogLimit);
}

bool CProductivityLink::CloseCardFiles(int timeoutMs)
{
    if (m_downloadActive)
        CProgramLog::Log(eLogWarning, "Productivity link: log download cancelled, the card files close");
    CancelLogDownload();
    if (m_traffic != 0)
        m_files.Close(m_traffic);
    m_traffic = 0;
    const bool closed = m_files.Flush(timeoutMs);
    if (!closed)
        CProgramLog::Log(eLogError, "Productivity link: the card files did not close in %d ms", timeoutMs);
    return closed;
}

void CProductivityLink::ReopenCardFiles()
{
    if (m_traffic == 0)
        OpenTrafficLog(CFileAppender::EOpen::eAppend);
}

// The appender writes what is still queued before it closes the files.
CProductivityLink::~CProductivityLink() = default;

bool CProductivityLink::IsLogDownloadIdle() const
{
    return !m_downloadActive && (m_download == 0 || m_files.IsIdle(m_download));
}

bool CProductivityLink::IsLogDownloadFailed() const
{
    return m_download != 0 && m_files.HasFailed(m_download);
}

void CProductivityLink::ReceiveData(const char* data, int count)
{
    if (data && count > 0)
        m_ring.Write(data, count);
}

unsigned char CProductivityLink::Checksum(const char* body, int length)
{
    unsigned char sum = 0;
    for (int i = 0; i < length; ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    return sum;
}

std::string CProductivityLink::Frame(const std::string& body)
{
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", Checksum(body.data(), static_cast<int>(body.size())));
    return "$" + body + tail;
}

std::string CProductivityLink::FieldText(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    for (char& c : bytes) {
        if (c == ',' || c == '*' || c == '$' || c == '\r' || c == '\n' || c == '\0')
            c = '_';
    }
    return bytes.toStdString();
}

std::string CProductivityLink::FormatGGA(const SGPSData& fix)
{
    double time = IsNull(fix.m_Time) || fix.m_Time < 0 ? 0.0 : fix.m_Time;
    const long long whole = static_cast<long long>(std::floor(time));
    const int seconds = static_cast<int>(whole % 86400);
    const int hundredths = static_cast<int>((time - std::floor(time)) * 100.0);
    const LLAPoint lla = fix.m_Position.GetLLA();
    int latDegrees = 0, lonDegrees = 0;
    double latMinutes = 0.0, lonMinutes = 0.0;
    DegreesMinutes(lla.latitude, latDegrees, latMinutes);
    DegreesMinutes(lla.longitude, lonDegrees, lonMinutes);
    // The quality the logger can read: 0 for an invalid fix, 0..8 otherwise.
    int quality = fix.m_NMEAQuality;
    if (quality == kNMEAQualityInvalid || quality < 0 || quality > 8)
        quality = 0;
    int satellites = fix.m_NumSatellites;
    if (satellites < 0)
        satellites = 0;
    if (satellites > 99)
        satellites = 99;
    const double geoid = IsNull(fix.m_GeoidSeparation) ? 0.0 : fix.m_GeoidSeparation;
    const double age = IsNull(fix.m_CorrectionAge) || fix.m_CorrectionAge < 0 ? 0.0 : fix.m_CorrectionAge;
    const double altitude = IsNull(lla.altitude) ? 0.0 : lla.altitude;
    const double hdop = std::isfinite(fix.m_HDOP) ? fix.m_HDOP : 0.0;
    char text[200];
    std::snprintf(text, sizeof text,
                  "GPGGA,%02d%02d%02d.%02d,%02d%08.5f,%c,%03d%08.5f,%c,%d,%d,%.2f,%.3f,M,%.3f,M,%.2f,%d",
                  seconds / 3600, (seconds % 3600) / 60, seconds % 60, hundredths, latDegrees, latMinutes,
                  lla.latitude < 0 ? 'S' : 'N', lonDegrees, lonMinutes, lla.longitude < 0 ? 'W' : 'E', quality,
                  satellites, hdop, altitude, geoid, age, fix.m_StationID);
    return text;
}

std::string CProductivityLink::FormatVTG(const SGPSData& fix)
{
    const double course = IsNull(fix.m_Heading) ? 0.0 : fix.m_Heading / kRadiansPerDegree;
    const double speed = IsNull(fix.m_Speed) ? 0.0 : fix.m_Speed;
    char text[120];
    std::snprintf(text, sizeof text, "GPVTG,%.2f,T,,,%.3f,N,%.3f,K", course, speed / kKmhPerKnot, speed);
    return text;
}

QString CProductivityLink::Stamp() const
{
    const QDateTime now = m_local();
    return now.toString(QStringLiteral("dd.MM.yy")) + QLatin1Char(' ') + now.toString(QStringLiteral("hh:mm:ss"));
}

void CProductivityLink::Traffic(const char* direction, const std::string& text)
{
    if (m_traffic == 0)
        return;
    QByteArray line;
    line.reserve(static_cast<int>(text.size()) + 32);
    line += '<';
    line += direction;
    line += ' ';
    line += Stamp().toLatin1();
    line += "> ";
    line.append(text.data(), static_cast<int>(text.size()));
    m_files.Append(m_traffic, std::move(line));
}

bool CProductivityLink::Send(const std::string& body)
{
    if (body.size() > static_cast<std::size_t>(kMaxSentBody))
        return false;
    m_lastSent = body;
    const std::string framed = Frame(body);
    if (m_pPort)
        m_pPort->Write(framed.data(), static_cast<int>(framed.size()));
    Traffic("Sent    ", framed);
    return true;
}

void CProductivityLink::SendIdentity(const QString& serial)
{
    Send("KVID," + FieldText(serial));
}

void CProductivityLink::SendFieldData(const QString& client, const QString& farm, const QString& field,
                                      const QString& event, const QString& user)
{
    Send("KVDCLIENT," + FieldText(client));
    Send("KVDFARM," + FieldText(farm));
    Send("KVDFIELD," + FieldText(field));
    Send("KVDEVENT," + FieldText(event));
    Send("KVDUSER," + FieldText(user));
}

void CProductivityLink::SendState(bool fieldOpen, bool logging, bool engaged)
{
    char body[32];
    std::snprintf(body, sizeof body, "KVSTATE,%d,%d,%d", fieldOpen ? 1 : 0, logging ? 1 : 0, engaged ? 1 : 0);
    Send(body);
}

void CProductivityLink::SendOperatorAndReason(const QString& reason, const QString& user)
{
    Send("KVUSER," + FieldText(user));
    Send("KVREASON," + FieldText(reason));
}

bool CProductivityLink::TakeSentence(std::string& body)
{
    char c = 0;
    while (m_ring.Read(&c, 1) == 1) {
        if (m_stage == 0) {
            if (c == '$') {
                m_stage = 1;
                m_length = 0;
            }
            continue;
        }
        if (c == '$') {
            // A sentence cut short: start again with the new one.
            m_stage = 1;
            m_length = 0;
            continue;
        }
        if (m_stage == 1) {
            if (c == '*') {
                m_stage = 2;
                continue;
            }
            if (m_length >= kMaxReceivedBody) {
                CProgramLog::Log(eLogDetail, "CDA - sentence too long, dropped");
                m_stage = 0;
                m_length = 0;
                continue;
            }
            m_buffer[m_length++] = c;
            continue;
        }
        // Checksum digits follow the body and its '*' in the buffer.
        const int bodyLength = m_length;
        if (m_stage == 2) {
            m_buffer[bodyLength] = '*';
            m_buffer[bodyLength + 1] = c;
            m_stage = 3;
            continue;
        }
        const char first = m_buffer[bodyLength + 1];
        m_buffer[bodyLength + 2] = c;
        m_buffer[bodyLength + 3] = '\0';
        m_stage = 0;
        m_length = 0;
        const std::string text(m_buffer, static_cast<std::size_t>(bodyLength + 3));
        Traffic("Received", "$" + text + "\r\n");
        const int high = HexDigit(first);
        const int low = HexDigit(c);
        if (high >= 0 && low >= 0 && Checksum(m_buffer, bodyLength) == (high << 4 | low)) {
            body.assign(m_buffer, static_cast<std::size_t>(bodyLength));
            return true;
        }
        Send("KVDNAK," + text);
        CProgramLog::Log(eLogInfo, "CDA - bad checksum ==> %s", text.c_str());
    }
    return false;
}

void CProductivityLink::Handle(const std::string& body)
{
    const std::vector<std::string> fields = Fields(body);
    if (fields.empty())
        return;
    const std::string& name = fields[0];
    if (name == "CDEVENT") {
        if (fields.size() < 2)
            return;
        if (fields[1] != "0")
            m_event = true;
        m_eventWatchdog = m_monotonic();
    } else if (name == "CDCLOCK") {
        Send("KVCLOCK," + Stamp().toStdString());
    } else if (name == "CDREQUEST") {
        if (!m_lastSent.empty())
            Send(std::string(m_lastSent));
    } else if (name == "CDFULLMEM") {
        StartLogDownload();
    } else if (name == "CDLOGDATA") {
        const int page = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
        HandlePage(page, fields.size() > 2 ? fields[2] : std::string());
    } else if (name == "GPGGA" || name == "GPVTG") {
        CProgramLog::Log(eLogTrace, "Verdal NMEA test: %s", body.c_str());
    }
}

void CProductivityLink::StartLogDownload()
{
    m_pageWatchdog = m_monotonic();
    m_downloadTimedOut = false;
    m_downloadActive = true;
    // A download that timed out left its file open: a restart begins a
    // new file rather than appending page 1 again to the old one.
    CloseDownload();
    HandlePage(0, std::string());
}

void CProductivityLink::CloseDownload()
{
    if (m_downloadOpen)
        m_files.Close(m_download);
    m_downloadOpen = false;
}

void CProductivityLink::CancelLogDownload()
{
    CloseDownload();
    m_downloadActive = false;
    m_logPage = 0;
}

void CProductivityLink::HandlePage(int page, const std::string& data)
{
    if (page == 0 && data.empty()) {
        if (!m_downloadOpen) {
            const QDateTime now = m_local();
            const QString name = QStringLiteral("/Prod_") + QLocale::c().toString(now, QStringLiteral("ddMMMyy")) +
                                 QLatin1Char('_') + now.toString(QStringLiteral("hhmm")) + QStringLiteral(".xml");
            m_downloadPath = Platform::Path(kFolder) + name;
            QDir().mkpath(Platform::Path(kFolder));
            m_download = m_files.Open(m_downloadPath, CFileAppender::EOpen::eTruncate);
            m_downloadOpen = true;
            m_downloadBytes = 0;
            CProgramLog::Log(eLogInfo, "Start of transmission for VERDAL log data: %s",
                             (QStringLiteral("Productivity") + name).toLocal8Bit().constData());
        }
        m_logPage = 1;
    } else if (page < 1 || data.empty()) {
        CloseDownload();
        m_downloadActive = false;
        m_logPage = 0;
        CProgramLog::Log(eLogInfo, "End of transmission for VERDAL log data");
    } else if (page == m_logPage) {
        if (m_downloadOpen && m_downloadBytes + static_cast<qint64>(data.size()) <= kMaxDownloadBytes) {
            m_files.Append(m_download, data.data(), static_cast<qint64>(data.size()));
            m_downloadBytes += static_cast<qint64>(data.size());
        }
        ++m_logPage;
        m_pageWatchdog = m_monotonic();
        m_downloadTimedOut = false;
    } else {
        CProgramLog::Log(eLogInfo, "Page received (= %d) doesn't match the page requested (= %d)", page, m_logPage);
    }
    Send("KVGETLOG," + std::to_string(m_logPage));
}

void CProductivityLink::CheckWatchdogs()
{
    const qint64 now = m_monotonic();
    if (now - m_eventWatchdog > kEventWatchdogMs) {
        m_eventWatchdog = now;
        m_connectionLost = true;
    }
    if (m_downloadActive && now - m_pageWatchdog > kPageWatchdogMs) {
        m_downloadTimedOut = true;
        m_downloadActive = false;
        m_pageWatchdog = now;
    }
}

void CProductivityLink::Service()
{
    std::string body;
    while (TakeSentence(body))
        Handle(body);
    CheckWatchdogs();
}

bool CProductivityLink::Process(const SGPSData* fix)
{
    Service();
    if (fix && m_sendGGA) {
        const std::string gga = FormatGGA(*fix);
        CProgramLog::Log(eLogTraceAll, "LAT-LONG: %s", gga.c_str());
        Send(gga);
    }
    if (fix && m_sendVTG)
        Send(FormatVTG(*fix));
    return TakeEvent();
}

bool CProductivityLink::TakeEvent()
{
    const bool event = m_event;
    m_event = false;
    return event;
}

bool CProductivityLink::TakeConnectionLost()
{
    m_connectionLostSeen = m_connectionLost;
    m_connectionLost = false;
    return m_connectionLostSeen;
}
