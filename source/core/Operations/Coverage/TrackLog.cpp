// The track log of the field event: a PointZ shapefile group "Track3D_" +
// local "ddMMMyy_hhmm" in the event folder, one record per track point, and
// the track buffer the map views draw.

#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "platform/Card.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/ProgramLog.h"
#include "utilities/SoundManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Kept from one field to the next: the last logged position, the previous
// fix position and its UTC time (negative: none).
CPosition s_LastLogged;
CPosition s_PreviousFix;
double s_PreviousFixUtc = -1.0;

const char* const kGroupEndings[] = {".shp", ".shx", ".dbf", ".trx"};
// A set moved aside takes its coordinate system with it.
const char* const kMovedEndings[] = {".shp", ".shx", ".dbf", ".trx", ".prj"};

QString NativePath(const QString& path)
{
    return QString::fromStdString(Platform::Card::ResolveCase(QDir::toNativeSeparators(path).toStdString()));
}

bool Exists(const QString& path)
{
    return QFileInfo::exists(NativePath(path));
}

quint32 ReadBigEndian32(const unsigned char* b)
{
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint32 ReadLittleEndian32(const unsigned char* b)
{
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

// Reads the first bytes of a file; false when it cannot be read in full.
bool ReadHead(const QString& path, unsigned char* bytes, int count, qint64& size)
{
    QFile file(NativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    size = file.size();
    return file.read(reinterpret_cast<char*>(bytes), count) == count;
}

// Whether an existing track group can take more points as it stands: a
// PointZ .shp and its .shx whose headers claim exactly their sizes, as many
// index entries as table rows, the last entry ending the .shp, and a table
// whose size holds its rows. Anything else (a cut file, a missing member)
// is not appended to: the group is moved aside whole.
bool IsAppendableGroup(const QString& base, QString& reason)
{
    unsigned char shp[100];
    unsigned char shx[100];
    unsigned char dbf[12];
    qint64 shpSize = 0;
    qint64 shxSize = 0;
    qint64 dbfSize = 0;
    if (!ReadHead(base + ".shp", shp, 100, shpSize)) {
        reason = "no readable .shp header";
        return false;
    }
    if (!ReadHead(base + ".shx", shx, 100, shxSize)) {
        reason = "no readable .shx header";
        return false;
    }
    if (!ReadHead(base + ".dbf", dbf, 12, dbfSize)) {
        reason = "no readable .dbf header";
        return false;
    }
    if (ReadBigEndian32(shp) != quint32(kShapeFileCode) || ReadLittleEndian32(shp + 32) != quint32(eShapePointZ)
        || ReadBigEndian32(shx) != quint32(kShapeFileCode) || ReadLittleEndian32(shx + 32) != quint32(eShapePointZ)) {
        reason = "not a PointZ group";
        return false;
    }
    if (qint64(ReadBigEndian32(shp + 24)) * 2 != shpSize || qint64(ReadBigEndian32(shx + 24)) * 2 != shxSize
        || (shxSize - 100) % 8 != 0) {
        reason = "file lengths differ from their headers";
        return false;
    }
    const qint64 shapes = (shxSize - 100) / 8;
    const qint64 rows = ReadLittleEndian32(dbf + 4);
    const qint64 headerLength = dbf[8] | (dbf[9] << 8);
    const qint64 recordLength = dbf[10] | (dbf[11] << 8);
    if (rows != shapes || dbfSize < headerLength + rows * recordLength) {
        reason = QString("%1 shapes, %2 table rows").arg(shapes).arg(rows);
        return false;
    }
    // The columns, by type and width (older logs may differ in decimals).
    CTrackLogDbfFile table;
    if (!table.Open(base + ".dbf", CDbfFile::eRead)) {
        reason = QString("table not readable (%1)").arg(table.GetLastError());
        return false;
    }
    const int layout = table.CompareFieldDefinitions();
    const QString difference = table.DescribeMismatch();
    table.Close(true);
    if (layout != CDbfFile::eDefinitionsMatch) {
        reason = "another table layout: " + difference;
        return false;
    }
    if (shapes > 0) {
        QFile index(NativePath(base + ".shx"));
        unsigned char entry[8];
        if (!index.open(QIODevice::ReadOnly) || !index.seek(shxSize - 8)
            || index.read(reinterpret_cast<char*>(entry), 8) != 8) {
            reason = "unreadable index";
            return false;
        }
        const qint64 end = (qint64(ReadBigEndian32(entry)) + ReadBigEndian32(entry + 4)) * 2 + 8;
        if (end != shpSize) {
            reason = "last index entry does not end the .shp";
            return false;
        }
    } else if (shpSize != 100) {
        reason = "records without index entries";
        return false;
    }
    return true;
}

bool AnyGroupFile(const QString& base)
{
    for (const char* ending : kGroupEndings) {
        if (Exists(base + ending))
            return true;
    }
    return false;
}

bool MoveGroupAside(const QString& base, QString& moved)
{
    moved = CTrackLogDbfFile::MakeOldName(base);
    for (const char* ending : kMovedEndings) {
        const QString from = base + ending;
        if (!Exists(from))
            continue;
        if (!QFile::rename(NativePath(from), NativePath(moved + ending))) {
            CProgramLog::Log(eLogError, "Track log: %s could not be moved to %s", qPrintable(from),
                             qPrintable(moved + ending));
            return false;
        }
    }
    return true;
}

QString CutTime(const QDateTime& time)
{
    return time.toString("hh:mm:ss.zzz").left(10);
}

// The receiver's own time of the fix (seconds of its UTC day) on the
// display's UTC date: the record says when the position was measured, not
// what the display's clock read. The date moves a day only when the two
// times lie within an hour of each other across midnight. A fix without a
// time keeps the display's clock.
QDateTime FixUtc(double fixSeconds, const QDateTime& displayUtc)
{
    if (!(fixSeconds > 0.0) || !std::isfinite(fixSeconds))
        return displayUtc;
    const qint64 dayMs = 86400000;
    const qint64 ofDay = static_cast<qint64>(std::llround(std::fmod(fixSeconds, 86400.0) * 1000.0)) % dayMs;
    const QDateTime day(displayUtc.date(), QTime(0, 0), QTimeZone::utc());
    QDateTime best = day.addMSecs(ofDay);
    for (const qint64 shift : {-dayMs, dayMs}) {
        const QDateTime other = day.addMSecs(ofDay + shift);
        if (std::llabs(other.msecsTo(displayUtc)) < std::llabs(best.msecsTo(displayUtc)) &&
            std::llabs(other.msecsTo(displayUtc)) < 3600000)
            best = other;
    }
    return best;
}

// The fix's UTC date and time: the receiver's date (RMC, ZDA) with the
// fix's time of day when it gave one, FixUtc otherwise.
QDateTime ReceiverUtc(const SGPSData& fix, const QDateTime& displayUtc)
{
    const QDate date(fix.m_Date / 10000, fix.m_Date / 100 % 100, fix.m_Date % 100);
    if (fix.m_Date <= 0 || !date.isValid() || !(fix.m_Time >= 0.0) || !std::isfinite(fix.m_Time))
        return FixUtc(fix.m_Time, displayUtc);
    const qint64 ofDay = static_cast<qint64>(std::llround(std::fmod(fix.m_Time, 86400.0) * 1000.0)) % 86400000;
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).addMSecs(ofDay);
}

// A dilution the receiver never gave (the fix record's 999.9) is no value:
// its cell stays blank.
double GivenDop(float dop)
{
    return dop >= 999.0f || !std::isfinite(dop) ? kFPLNullDouble : static_cast<double>(dop);
}

// A value, or null for a null or not finite one.
double KnownOrNull(double value)
{
    return value == kFPLNullDouble || !std::isfinite(value) ? kFPLNullDouble : value;
}

// The largest value a numeric column of this width and these decimals
// holds (99.9 for 4.1): a dilution the receiver gave above it is written
// as the worst the column can say instead of overflowing it.
double Capped(double value, int width, int decimals)
{
    if (value == kFPLNullDouble)
        return value;
    const int whole = width - (decimals > 0 ? decimals + 1 : 0);
    const double largest = std::pow(10.0, whole) - std::pow(10.0, -decimals);
    return value > largest ? largest : value;
}

} // namespace

// ---------------------------------------------------------------------------

CTrackLogDbfFile::CTrackLogDbfFile() = default;
CTrackLogDbfFile::~CTrackLogDbfFile() = default;

QString CTrackLogDbfFile::MakeOldName(const QString& baseName)
{
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = baseName + "_Old" + QString::number(n);
        if (!AnyGroupFile(candidate))
            return candidate;
    }
    return baseName + "_Old100000";
}

// ---------------------------------------------------------------------------

QString CTrackLoggingThread::TrackLogName(const QDateTime& local)
{
    return "Track3D_" + QLocale::c().toString(local, "ddMMMyy_hhmm");
}

double CTrackLoggingThread::TrackMeasure(const QDateTime& moment)
{
    return static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0;
}

void CTrackLoggingThread::ForgetTrackHistory()
{
    s_LastLogged = CPosition();
    s_PreviousFix = CPosition();
    s_PreviousFixUtc = -1.0;
}

QString CTrackLoggingThread::GetTrackLogBaseName() const
{
    return m_pTrackGroup ? m_pTrackGroup->GetBaseName() : QString();
}

void CTrackLoggingThread::OpenTrackLog()
{
    CloseTrackLog();
    QString folder = CCoverageLayer::EventFolder();
    if (folder.isEmpty()) {
        CProgramLog::Log(eLogError, "Track log: no event folder, this field has no track log");
        return;
    }
    if (CPositionLogDbfFile::m_FieldDefinitions.size() != CPositionLogDbfFile::eNumberOfFields) {
        CProgramLog::Log(eLogError, "Track log: the table's columns are not defined, this field has no track log");
        return;
    }
    const QString base = QDir(folder).filePath(TrackLogName(CoverageWallClockNow()));
    CProgramLog::Log(eLogDetail, "OPEN TrackLogging SHAPEFILE GROUP %s", qPrintable(base));

    QString reason;
    if (AnyGroupFile(base) && !IsAppendableGroup(base, reason)) {
        QString moved;
        if (!MoveGroupAside(base, moved)) {
            // Neither appended to nor overwritten: the field goes without.
            CProgramLog::Log(eLogError, "OPEN tracklog SHAPEFILE GROUP %s Error (%d)", qPrintable(base),
                             CShapeFileGroup::eOpenFailed);
            return;
        }
        CProgramLog::Log(eLogWarning, "Track log %s not appendable (%s): moved to %s", qPrintable(base),
                         qPrintable(reason), qPrintable(moved));
    }

    m_pTrackDbf = new CTrackLogDbfFile();
    m_pTrackGroup = new CShapeFileGroup(eShapePointZ, m_pTrackDbf);
    if (!m_pTrackGroup->Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite)) {
        CProgramLog::Log(eLogError, "OPEN tracklog SHAPEFILE GROUP %s Error (%d)",
                         qPrintable(m_pTrackGroup->GetErrorText()), m_pTrackGroup->GetErrorCode());
        CloseTrackLog();
    }
}

void CTrackLoggingThread::CloseTrackLog()
{
    if (m_pTrackGroup) {
        CProgramLog::Log(eLogTrace4, "CLOSE SHAPEFILE GROUP %s", qPrintable(m_pTrackGroup->GetBaseName()));
        m_pTrackGroup->Close();
        delete m_pTrackGroup;
        m_pTrackGroup = nullptr;
    }
    if (m_pTrackDbf) {
        if (m_pTrackDbf->IsOpen())
            m_pTrackDbf->Close(false);
        delete m_pTrackDbf;
        m_pTrackDbf = nullptr;
    }
}

void CTrackLoggingThread::GrowTrackBuffer()
{
    int capacity;
    {
        QMutexLocker guard(&g_TrackLock);
        m_TrackCapacity += kTrackBufferStep;
        const ENUPoint none = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        m_Track.resize(static_cast<std::size_t>(m_TrackCapacity), none);
        capacity = m_TrackCapacity;
    }
    CProgramLog::Log(eLogTrace2, "Track logging vector resized %d time(s). Current size is: %d",
                     capacity / kTrackBufferStep, capacity);
}

void CTrackLoggingThread::ClearTrackBuffer()
{
    QMutexLocker guard(&g_TrackLock);
    m_Track.clear();
    m_TrackCapacity = 0;
    m_TrackCount = 0;
}

int CTrackLoggingThread::GetTrackCount()
{
    QMutexLocker guard(&g_TrackLock);
    return m_TrackCount;
}

int CTrackLoggingThread::GetTrackCapacity()
{
    QMutexLocker guard(&g_TrackLock);
    return m_TrackCapacity;
}

void CTrackLoggingThread::WriteTrackPoint(const SNavDataMessage& nav)
{
    if (!m_pTrackDbf || !m_pTrackGroup)
        return;
    if (m_TrackDistance == 0.0 && m_TrackInterval == 0.0)
        return; // both thresholds 0: track logging is off
    if (!nav.m_pVehicleGPSData)
        return;
    const SGPSData& fix = *nav.m_pVehicleGPSData;
    if (fix.m_Position.IsNull())
        return;

    const QDateTime display = CoverageWallClockNow();
    const QDateTime utc = ReceiverUtc(fix, display.toUTC());
    const QDateTime local = utc.toOffsetFromUtc(display.offsetFromUtc());
    const LLAPoint lla = fix.m_Position.GetLLA();
    CImplement* implement = COperationsManager::CurrentImplement();
    CField* field = OpenField();
    QString qualityText;
    CGPSStatusAssociation().GetQualityTextWithin(fix.m_GPSQuality, kStatusTextWidth, qualityText);

    typedef CPositionLogDbfFile T;
    CTrackLogDbfFile& row = *m_pTrackDbf;
    row.ClearRecordBuffer();
    row.SetString(T::eVersion, "5.20");
    row.SetDate(T::eUTCDate, utc);
    row.SetString(T::eUTCTime, CutTime(utc));
    row.SetString(T::eLocalTime, CutTime(local));
    row.SetInt(T::eLoggingOn, m_bCoverageLogging ? 1 : 0);
    row.SetInt(T::eAutoSteer, m_AutoSteer);
    row.SetInt(T::eGPSStatus, fix.m_NMEAQuality);
    row.SetString(T::eStatusTxt, qualityText);
    row.SetInt(T::eNumSats, fix.m_NumSatellites);
    row.SetDouble(T::eHDOP, Capped(GivenDop(fix.m_HDOP), 4, 1));
    row.SetDouble(T::eVDOP, Capped(GivenDop(fix.m_VDOP), 4, 1));
    row.SetDouble(T::eCorctAge, fix.m_CorrectionAge);
    row.SetDouble(T::eAntLat, lla.latitude);
    row.SetDouble(T::eAntLong, lla.longitude);
    row.SetDouble(T::eHeight, lla.altitude);
    row.SetDouble(T::eAntHAE, fix.m_AntennaHAE);
    // The receiver's own speed and course: blank when it gave none, not the
    // guidance's made from positions.
    const double speed = ReceiverSpeedOf(fix);
    const double course = ReceiverCourseOf(fix);
    row.SetDouble(T::eSpeed, KnownOrNull(speed));
    row.SetDouble(T::eHeading, KnownOrNull(course) == kFPLNullDouble ? kFPLNullDouble : course * kRadToDeg);
    row.SetString(T::eSwathNum, QString::number(static_cast<qint16>(nav.m_CurrentSwathNumber & 0xFFFF)).left(4));
    row.SetDouble(T::eOffline, nav.m_CrossTrackError);
    if (implement) {
        row.SetDouble(T::eSwathWdth, implement->getWidth());
        row.SetDouble(T::eApplnWdth, implement->getApplicationWidth());
    }
    if (field)
        row.SetString(T::eFieldName, field->GetFieldName());

    C2DPosition point(lla.longitude, lla.latitude);
    STrackingAttributes za = {lla.altitude, TrackMeasure(utc)};
    if (m_pTrackGroup->WriteShape(&point, true, &za)) {
        if (!m_pTrackGroup->WritePendingHeaders())
            CProgramLog::Log(eLogError, "Track log %s: headers not written", qPrintable(m_pTrackGroup->GetBaseName()));
    } else {
        CProgramLog::Log(eLogError, "Track point not written to %s: %s (%d)",
                         qPrintable(m_pTrackGroup->GetBaseName()), qPrintable(m_pTrackGroup->GetErrorText()),
                         m_pTrackGroup->GetErrorCode());
    }

    if (m_TrackCount >= m_TrackCapacity)
        GrowTrackBuffer();
    {
        QMutexLocker guard(&g_TrackLock);
        m_Track[static_cast<std::size_t>(m_TrackCount)] = fix.m_Position.GetENU();
        ++m_TrackCount;
    }
    CSoundManager::Play(CSoundManager::eTrackLogBeep, false);
}

void CTrackLoggingThread::ApplyTrackPointRules(const SNavDataMessage& nav, bool steeringPointWritten)
{
    const SGPSData& fix = *nav.m_pVehicleGPSData;
    const CPosition& position = fix.m_Position;
    const double t = fix.m_Time;
    if (steeringPointWritten || s_LastLogged.IsNull()) {
        s_LastLogged = position;
    } else {
        const qint64 now = GuidanceNowMs();
        const double d = s_LastLogged.DistanceTo(position);
        if (d > m_TrackDistance && static_cast<double>(now - m_SinceTrackPoint) > m_TrackInterval) {
            if (m_bTrackPointsEnabled.load())
                WriteTrackPoint(nav);
            s_LastLogged = position;
            m_SinceTrackPoint = now;
        } else if (!s_PreviousFix.IsNull() && s_PreviousFixUtc > 0.0 && t > s_PreviousFixUtc) {
            // Only fixes with a time after the previous one are timed: a
            // zero or repeated time (a receiver without fractional seconds)
            // says nothing about speed.
            const double j = s_PreviousFix.DistanceTo(position);
            if (j / (t - s_PreviousFixUtc) > kJumpSpeed) {
                WriteTrackPoint(nav);
                CProgramLog::Log(eLogWarning, "Position Jump of %.1fm to %s", j, position.ToLLAString().c_str());
            }
        }
    }
    s_PreviousFix = position;
    s_PreviousFixUtc = t;
}
