#include "core/Receiver/NMEASentenceParser.h"

#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <cstdint>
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

// Exact powers of ten: a mantissa below 2^53 divided or multiplied by one
// of them is the correctly rounded value, as strtod gives it.
const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ScaledByTen(double value, int exponent)
{
    for (; exponent > 22; exponent -= 22) {
        if (value == 0.0 || !std::isfinite(value))
            return value;
        value *= 1e22;
    }
    for (; exponent < -22; exponent += 22) {
        if (value == 0.0)
            return value;
        value /= 1e22;
    }
    return exponent >= 0 ? value * kPowersOfTen[exponent] : value / kPowersOfTen[-exponent];
}

} // namespace

// The field as a number when it holds nothing else: an optional sign,
// digits and at most one decimal point (a position field with letters or a
// second point in it must not put the vehicle anywhere).
bool CNMEASentenceParser::ReadCleanNumber(SText field, double& value)
{
    int at = 0;
    if (at < field.n && (field.p[at] == '-' || field.p[at] == '+'))
        ++at;
    int points = 0;
    bool digits = false;
    for (; at < field.n; ++at) {
        const char c = field.p[at];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '.' || ++points > 1)
            return false;
    }
    if (!digits)
        return false;
    value = ReadNumber(field.p, field.n);
    return true;
}

CNMEASentenceParser::CNMEASentenceParser() = default;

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
    return ReadNumber(text, text ? static_cast<int>(std::strlen(text)) : 0, hasDigits);
}

double CNMEASentenceParser::ReadNumber(const char* text, int length, bool* hasDigits)
{
    if (hasDigits)
        *hasDigits = false;
    if (!text || length <= 0)
        return 0.0;
    const char* p = text;
    const char* const end = text + length;
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // The digits as one integer and a power of ten; past 18 significant
    // digits the rest only moves the decimal point.
    const std::uint64_t kRoom = 100000000000000000ULL; // 1e17
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool digits = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        if (mantissa < kRoom)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        else
            ++exponent;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            if (mantissa < kRoom) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                --exponent;
            }
        }
    }
    if (hasDigits)
        *hasDigits = digits;
    const double value = ScaledByTen(static_cast<double>(mantissa), exponent);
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
    return ParseUTCTime(text, text ? static_cast<int>(std::strlen(text)) : 0, time);
}

bool CNMEASentenceParser::ParseUTCTime(const char* text, int length, QTime& time)
{
    bool digits = false;
    const double v = ReadNumber(text, length, &digits);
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
    // The framer hands on only printable text from a '$', at most 255
    // characters: it is taken where it lies, without a copy.
    m_framer.Feed(
        data, count,
        [this](const char* text, int length) {
            if (length > 12)
                TakeSentence(text, length);
        },
        [this] { NoteDropped("longer than 255 characters", &m_overlong); });
}

char CNMEASentenceParser::ParseSentence(const char* text, int length)
{
    if (!text || length <= 12 || length > kMaxSentence || text[0] != '$')
        return 0;
    // Printable throughout ('$' included), checked eight bytes at a time.
    const char* const end = text + length;
    for (const char* p = text; (p = NMEA::FindSentenceStop(p, end)) != end; ++p)
        if (*p != '$')
            return 0;
    return TakeSentence(text, length);
}

char CNMEASentenceParser::TakeSentence(const char* text, int length)
{
    // A checksum is "*hh" at the very end. A '*' anywhere else (a checksum
    // cut short or followed by more text) marks a damaged sentence. The sum
    // and the search for a stray '*' are one pass.
    const bool tail = text[length - 3] == '*';
    bool stray = false;
    const unsigned sum = NMEA::XorOf(text + 1, tail ? length - 4 : length - 1, &stray);
    if (stray) {
        NoteDropped("damaged checksum", &m_checksumFailures);
        return 0;
    }
    if (tail) {
        const int high = NMEA::HexDigit(text[length - 2]);
        const int low = NMEA::HexDigit(text[length - 1]);
        if (high < 0 || low < 0) {
            NoteDropped("damaged checksum", &m_checksumFailures);
            return 0;
        }
        if (static_cast<int>(sum) != high * 16 + low) {
            NoteDropped("checksum differs", &m_checksumFailures);
            return 0;
        }
    }

    // "$GP" or "$GN", the three letters, then the first field: anything
    // else is no sentence of ours and is not split at all.
    char kind = 0;
    int fieldsNeeded = 0;
    bool exactly = false;
    if (text[1] == 'G' && (text[2] == 'P' || text[2] == 'N') && text[6] == ',') {
        if (std::memcmp(text + 3, "GGA", 3) == 0) {
            kind = 'G';
            fieldsNeeded = 15;
        } else if (std::memcmp(text + 3, "VTG", 3) == 0) {
            kind = 'V';
            fieldsNeeded = 8;
        } else if (std::memcmp(text + 3, "ZDA", 3) == 0) {
            kind = 'Z';
            fieldsNeeded = 8;
            exactly = true;
        } else if (std::memcmp(text + 3, "GST", 3) == 0) {
            kind = 'S';
            fieldsNeeded = 10;
            exactly = true;
        }
    }
    if (kind == 0)
        return 0;

    // The fields between ',' and '*', where they lie.
    m_sentence = {text, length};
    m_fieldCount = 1;
    int fieldStart = 0;
    NMEA::ForEachSeparator(text, length, [&](int at) {
        m_fields[m_fieldCount - 1] = {text + fieldStart, at - fieldStart};
        fieldStart = at + 1;
        if (m_fieldCount < kMaxFields)
            ++m_fieldCount;
    });
    m_fields[m_fieldCount - 1] = {text + fieldStart, length - fieldStart};
    if (exactly ? m_fieldCount != fieldsNeeded : m_fieldCount < fieldsNeeded)
        return 0;

    switch (kind) {
    case 'G': ParseGGA(); break;
    case 'V': ParseVTG(); break;
    case 'Z': ParseZDA(); break;
    default: ParseGST(); break;
    }
    return kind;
}

void CNMEASentenceParser::ParseGGA()
{
    const SText lat = Field(2), lon = Field(4), alt = Field(9);
    CProgramLog::Log(eLogTraceAll, "GGA %.*s %.*s, %.*s", lat.n, lat.p, lon.n, lon.p, alt.n, alt.p);

    double latitude = kFPLNullDouble;
    double longitude = kFPLNullDouble;
    double altitude = kFPLNullDouble;
    int valid = 0;

    // Time of day: hhmmss with optional hundredths.
    const SText utc = Field(1);
    m_fix.m_Time = 0.0;
    if (!Empty(utc)) {
        const double UTC_Raw = ReadNumber(utc.p, utc.n);
        // The field's first 20 characters as well: a longer field that reads
        // otherwise is worth a line.
        if (utc.n > 20 && UTC_Raw != ReadNumber(utc.p, 20))
            PelvanAssertFailed("UTC_Raw == atof(buffer)", "source/core/Receiver/NMEAProcessingThread", 324);

        if (!m_eveningSeen && UTC_Raw > 180000.0 && UTC_Raw < 235657.0) {
            m_eveningSeen = true;
        } else if (m_eveningSeen && UTC_Raw < 60000.0) {
            m_eveningSeen = false;
            m_dayOffset += 86400.0;
        }

        const char* t = utc.p;
        bool digits = utc.n >= 6;
        for (int i = 0; digits && i < 6; ++i)
            if (t[i] < '0' || t[i] > '9')
                digits = false;
        if (digits && (utc.n == 6 || t[6] == '.')) {
            const int hh = (t[0] - '0') * 10 + (t[1] - '0');
            const int mm = (t[2] - '0') * 10 + (t[3] - '0');
            const int ss = (t[4] - '0') * 10 + (t[5] - '0');
            double hundredths = 0.0;
            if (utc.n > 7 && t[7] >= '0' && t[7] <= '9') {
                hundredths = (t[7] - '0') * 10;
                if (utc.n > 8 && t[8] >= '0' && t[8] <= '9')
                    hundredths += t[8] - '0';
            }
            m_fix.m_Time = hh * 3600.0 + mm * 60.0 + ss + hundredths / 100.0 + m_dayOffset;
        }
    }

    double number = 0.0;
    if (ReadCleanNumber(lat, number)) {
        const double value = NMEAToDegrees(number);
        if (value >= -90.0 && value <= 90.0) {
            latitude = FirstIs(Field(3), 'S') ? -value : value;
            ++valid;
        }
    }
    if (ReadCleanNumber(lon, number)) {
        const double value = NMEAToDegrees(number);
        if (value >= -180.0 && value <= 180.0) {
            longitude = FirstIs(Field(5), 'W') ? -value : value;
            ++valid;
            m_autoTimeZone = TruncatedInt(-(longitude / 15.0));
        }
    }
    const int previousQuality = m_fix.m_NMEAQuality;
    m_fix.m_NMEAQuality = TruncatedInt(Number(Field(6)));
    // A receiver reports 0 to 99 satellites (two digits): anything else is a
    // damaged field, held to that range so that the negation of an invalid
    // fix below stays defined.
    m_fix.m_NumSatellites = qBound(0, TruncatedInt(Number(Field(7))), kMaxSatellites);
    if (!Empty(Field(8)))
        m_fix.m_HDOP = ToFloat(Number(Field(8)));
    if (ReadCleanNumber(alt, number)) {
        const double value = number;
        if (value > -1000.0 && value < 50000.0) {
            altitude = value - m_altitudeOffset;
            ++valid;
        }
    }
    if (!Empty(Field(11)))
        m_fix.m_GeoidSeparation = Number(Field(11));
    m_fix.m_CorrectionAge = Empty(Field(13)) ? kFPLNullDouble : Number(Field(13));
    m_fix.m_StationID = Empty(Field(14)) ? -2 : TruncatedInt(Number(Field(14)));

    if (valid == 3) {
        m_fix.m_Position.SetLLA(latitude, longitude, altitude, FPL_ltp_origin_is_set());
        if (previousQuality == kNMEAQualityInvalid && m_fix.m_NMEAQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogDebug, "..Valid NMEA: %.*s", m_sentence.n, m_sentence.p);
    } else {
        if (previousQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogWarning, "Invalid NMEA: %.*s", m_sentence.n, m_sentence.p);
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
    if (g_GPSDateTime.IsValid() && ParseUTCTime(utc.p, utc.n, time) && (time.hour() >= 1 || time.minute() >= 2))
        g_GPSDateTime.SetTime(time);
}

void CNMEASentenceParser::ParseVTG()
{
    if (!Empty(Field(1)))
        m_fix.m_Heading = Number(Field(1)) * kDegreesToRadians;
    if (!Empty(Field(7)))
        m_fix.m_Speed = Number(Field(7));
}

void CNMEASentenceParser::ParseZDA()
{
    QTime time;
    const SText utc = Field(1);
    if (!ParseUTCTime(utc.p, utc.n, time))
        return;
    const QDate date(TruncatedInt(Number(Field(4))), TruncatedInt(Number(Field(3))),
                     TruncatedInt(Number(Field(2))));
    g_GPSDateTime.Set(date, time);
    if (m_pListener)
        m_pListener->OnZDA(m_autoTimeZone);
}

void CNMEASentenceParser::ParseGST()
{
    m_fix.m_AltitudeDeviation = Empty(Field(8)) ? kFPLNullDouble : Number(Field(8));
    m_fix.m_HorizontalError = Empty(Field(4)) ? kFPLNullDouble : 2.0 * Number(Field(3));
}
