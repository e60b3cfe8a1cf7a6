#include "core/Receiver/NMEASentenceParser.h"

#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

const double kDegreesToRadians = 0.017453292519943295;
const qint64 kDropLogIntervalMs = 60000;
const int kMaxSatellites = 99;

// Truncation toward zero that stays defined for any double.
int TruncatedInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

bool IsTalker(const char* name, const char* sentence)
{
    // "$GP" or "$GN", then the three letters, then nothing.
    return name[0] == '$' && name[1] == 'G' && (name[2] == 'P' || name[2] == 'N') &&
           std::strcmp(name + 3, sentence) == 0;
}

// The field as a number when it holds nothing else: an optional sign,
// digits and at most one decimal point (a position field with letters or a
// second point in it must not put the vehicle anywhere).
bool ReadCleanNumber(const char* field, double& value)
{
    bool digits = false;
    value = CNMEASentenceParser::ReadNumber(field, &digits);
    if (!digits)
        return false;
    const char* p = field;
    if (*p == '-' || *p == '+')
        ++p;
    int points = 0;
    while ((*p >= '0' && *p <= '9') || *p == '.') {
        if (*p == '.' && ++points > 1)
            return false;
        ++p;
    }
    return *p == '\0';
}

} // namespace

CNMEASentenceParser::CNMEASentenceParser()
{
    m_work[0] = '\0';
}

void CNMEASentenceParser::Reset()
{
    const int source = m_fix.m_DataSource;
    m_fix = SGPSData();
    m_fix.m_DataSource = source;
    m_dayOffset = 0.0;
    m_eveningSeen = false;
    m_autoTimeZone = 0;
    m_framer.Reset();
}

double CNMEASentenceParser::ReadNumber(const char* text, bool* hasDigits)
{
    if (hasDigits)
        *hasDigits = false;
    if (!text)
        return 0.0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10.0 + (*p - '0');
        digits = true;
        ++p;
    }
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9') {
            value += (*p - '0') * scale;
            scale *= 0.1;
            digits = true;
            ++p;
        }
    }
    if (hasDigits)
        *hasDigits = digits;
    return negative ? -value : value;
}

float CNMEASentenceParser::ToFloat(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

bool CNMEASentenceParser::ParseUTCTime(const char* text, QTime& time)
{
    bool digits = false;
    const double v = ReadNumber(text, &digits);
    if (!digits || v < 0.0 || v >= 1000000.0)
        return false;
    const int i = static_cast<int>(v);
    const int hours = i / 10000;
    const int minutes = i / 100 - hours * 100;
    const int seconds = i % 100;
    const int milliseconds = static_cast<int>((v - i) * 1000.0);
    const QTime parsed(hours, minutes, seconds, milliseconds);
    if (!parsed.isValid())
        return false;
    time = parsed;
    return true;
}

double CNMEASentenceParser::NMEAToDegrees(double value)
{
    if (!std::isfinite(value))
        return value;
    const double d = std::trunc(std::trunc(value) / 100.0);
    return d + (value - d * 100.0) / 60.0;
}

double CNMEASentenceParser::DegreesToNMEA(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    const double whole = std::trunc(degrees);
    return whole * 100.0 + (degrees - whole) * 60.0;
}

void CNMEASentenceParser::NoteDropped(const char* what, int* counter)
{
    ++*counter;
    ++m_droppedSinceLog;
    if (m_lastDropLog.IsValid() && m_lastDropLog.Elapsed() < kDropLogIntervalMs)
        return;
    CProgramLog::Log(eLogWarning, "NMEA sentence dropped (%s); %d dropped since the last report",
                     what, m_droppedSinceLog);
    m_lastDropLog.Start();
    m_droppedSinceLog = 0;
}

void CNMEASentenceParser::Feed(const char* data, int count)
{
    m_framer.Feed(
        data, count,
        [this](const char* text, int length) {
            if (length > 12)
                ParseSentence(text, length);
        },
        [this] { NoteDropped("longer than 255 characters", &m_overlong); });
}

char CNMEASentenceParser::ParseSentence(const char* text, int length)
{
    if (!text || length <= 12 || length > kMaxSentence || text[0] != '$')
        return 0;
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 32 || static_cast<unsigned char>(text[i]) > 126)
            return 0;

    // A checksum is "*hh" at the very end. A '*' anywhere else (a checksum
    // cut short or followed by more text) marks a damaged sentence.
    const char* star = static_cast<const char*>(std::memchr(text, '*', static_cast<size_t>(length)));
    if (star) {
        const int at = static_cast<int>(star - text);
        if (at != length - 3 || NMEA::HexDigit(text[length - 2]) < 0 || NMEA::HexDigit(text[length - 1]) < 0) {
            NoteDropped("damaged checksum", &m_checksumFailures);
            return 0;
        }
        if (!NMEA::ChecksumMatches(text, length)) {
            NoteDropped("checksum differs", &m_checksumFailures);
            return 0;
        }
    }

    std::memcpy(m_work, text, static_cast<size_t>(length));
    m_work[length] = '\0';
    std::memcpy(m_original, m_work, static_cast<size_t>(length) + 1);
    m_fieldCount = 0;
    m_fields[m_fieldCount++] = m_work;
    for (int i = 0; i < length; ++i) {
        if (m_work[i] == ',' || m_work[i] == '*') {
            m_work[i] = '\0';
            if (m_fieldCount < kMaxFields)
                m_fields[m_fieldCount++] = m_work + i + 1;
        }
    }
    if (m_fieldCount < 3)
        return 0;

    const char* name = m_fields[0];
    if (IsTalker(name, "GGA") && m_fieldCount >= 15) {
        ParseGGA(m_original);
        return 'G';
    }
    if (IsTalker(name, "VTG") && m_fieldCount >= 8) {
        ParseVTG();
        return 'V';
    }
    if (IsTalker(name, "ZDA") && m_fieldCount == 8) {
        ParseZDA();
        return 'Z';
    }
    if (IsTalker(name, "GST") && m_fieldCount == 10) {
        ParseGST();
        return 'S';
    }
    return 0;
}

void CNMEASentenceParser::ParseGGA(const char* sentence)
{
    CProgramLog::Log(eLogTraceAll, "GGA %s %s, %s", Field(2), Field(4), Field(9));

    double latitude = kFPLNullDouble;
    double longitude = kFPLNullDouble;
    double altitude = kFPLNullDouble;
    int valid = 0;

    // Time of day: hhmmss with optional hundredths.
    const char* utc = Field(1);
    m_fix.m_Time = 0.0;
    if (!Empty(utc)) {
        const double UTC_Raw = ReadNumber(utc);
        char buffer[21];
        std::strncpy(buffer, utc, 20);
        buffer[20] = '\0';
        if (UTC_Raw != ReadNumber(buffer))
            PelvanAssertFailed("UTC_Raw == atof(buffer)", "source/core/Receiver/NMEAProcessingThread", 324);

        if (!m_eveningSeen && UTC_Raw > 180000.0 && UTC_Raw < 235657.0) {
            m_eveningSeen = true;
        } else if (m_eveningSeen && UTC_Raw < 60000.0) {
            m_eveningSeen = false;
            m_dayOffset += 86400.0;
        }

        bool digits = true;
        for (int i = 0; i < 6; ++i)
            if (utc[i] < '0' || utc[i] > '9')
                digits = false;
        if (digits && (utc[6] == '\0' || utc[6] == '.')) {
            const int hh = (utc[0] - '0') * 10 + (utc[1] - '0');
            const int mm = (utc[2] - '0') * 10 + (utc[3] - '0');
            const int ss = (utc[4] - '0') * 10 + (utc[5] - '0');
            double hundredths = 0.0;
            if (utc[6] == '.' && utc[7] >= '0' && utc[7] <= '9') {
                hundredths = (utc[7] - '0') * 10;
                if (utc[8] >= '0' && utc[8] <= '9')
                    hundredths += utc[8] - '0';
            }
            m_fix.m_Time = hh * 3600.0 + mm * 60.0 + ss + hundredths / 100.0 + m_dayOffset;
        }
    }

    double number = 0.0;
    if (ReadCleanNumber(Field(2), number)) {
        const double value = NMEAToDegrees(number);
        if (value >= -90.0 && value <= 90.0) {
            latitude = Field(3)[0] == 'S' ? -value : value;
            ++valid;
        }
    }
    if (ReadCleanNumber(Field(4), number)) {
        const double value = NMEAToDegrees(number);
        if (value >= -180.0 && value <= 180.0) {
            longitude = Field(5)[0] == 'W' ? -value : value;
            ++valid;
            m_autoTimeZone = TruncatedInt(-(longitude / 15.0));
        }
    }
    const int previousQuality = m_fix.m_NMEAQuality;
    m_fix.m_NMEAQuality = TruncatedInt(ReadNumber(Field(6)));
    // A receiver reports 0 to 99 satellites (two digits): anything else is a
    // damaged field, held to that range so that the negation of an invalid
    // fix below stays defined.
    m_fix.m_NumSatellites = qBound(0, TruncatedInt(ReadNumber(Field(7))), kMaxSatellites);
    if (!Empty(Field(8)))
        m_fix.m_HDOP = ToFloat(ReadNumber(Field(8)));
    if (ReadCleanNumber(Field(9), number)) {
        const double value = number;
        if (value > -1000.0 && value < 50000.0) {
            altitude = value - m_altitudeOffset;
            ++valid;
        }
    }
    if (!Empty(Field(11)))
        m_fix.m_GeoidSeparation = ReadNumber(Field(11));
    m_fix.m_CorrectionAge = Empty(Field(13)) ? kFPLNullDouble : ReadNumber(Field(13));
    m_fix.m_StationID = Empty(Field(14)) ? -2 : TruncatedInt(ReadNumber(Field(14)));

    if (valid == 3) {
        m_fix.m_Position.SetLLA(latitude, longitude, altitude, FPL_ltp_origin_is_set());
        if (previousQuality == kNMEAQualityInvalid && m_fix.m_NMEAQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogDebug, "..Valid NMEA: %s", sentence);
    } else {
        if (previousQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogWarning, "Invalid NMEA: %s", sentence);
        m_fix.m_NMEAQuality = kNMEAQualityInvalid;
        m_fix.m_NumSatellites = -m_fix.m_NumSatellites;
    }

    m_fix.m_DataSource = m_purpose;
    ++m_fix.m_FixCounter;
    if (m_fix.m_FixCounter <= 0)
        m_fix.m_FixCounter = 1; // 0 means "no fix yet" to the controllers
    if (m_pListener)
        m_pListener->OnGGAFix(m_fix);

    QTime time;
    if (g_GPSDateTime.IsValid() && ParseUTCTime(utc, time) && (time.hour() >= 1 || time.minute() >= 2))
        g_GPSDateTime.SetTime(time);
}

void CNMEASentenceParser::ParseVTG()
{
    if (!Empty(Field(1)))
        m_fix.m_Heading = ReadNumber(Field(1)) * kDegreesToRadians;
    if (!Empty(Field(7)))
        m_fix.m_Speed = ReadNumber(Field(7));
}

void CNMEASentenceParser::ParseZDA()
{
    QTime time;
    if (!ParseUTCTime(Field(1), time))
        return;
    const QDate date(TruncatedInt(ReadNumber(Field(4))), TruncatedInt(ReadNumber(Field(3))),
                     TruncatedInt(ReadNumber(Field(2))));
    g_GPSDateTime.Set(date, time);
    if (m_pListener)
        m_pListener->OnZDA(m_autoTimeZone);
}

void CNMEASentenceParser::ParseGST()
{
    m_fix.m_AltitudeDeviation = Empty(Field(8)) ? kFPLNullDouble : ReadNumber(Field(8));
    m_fix.m_HorizontalError = Empty(Field(4)) ? kFPLNullDouble : 2.0 * ReadNumber(Field(3));
}
