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
    m_epoch = m_ggaEpoch = m_vtgEpoch = m_untimedEpoch = kNoEpoch;
    m_vtgAfterGGA = 0;
    m_missedWaits = 0;
    m_held = false;
    m_heldSince.Invalidate();
    m_date = QDate();
    m_dateSeconds = 0.0;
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
        } else if (std::memcmp(text + 3, "RMC", 3) == 0) {
            kind = 'R';
            fieldsNeeded = 10;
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
    case 'R': ParseRMC(); break;
    default: ParseGST(); break;
    }
    return kind;
}

bool CNMEASentenceParser::InRange(SText field, double low, double high, const char* what, double& value,
                                  bool& given)
{
    bool digits = false;
    value = ReadNumber(field.p, field.n, &digits);
    given = digits;
    if (!digits)
        return true;
    if (std::isfinite(value) && value >= low && value <= high)
        return true;
    NoteDropped(what, &m_outOfRange);
    return false;
}

long long CNMEASentenceParser::EpochKey(SText utc)
{
    bool digits = false;
    const double v = ReadNumber(utc.p, utc.n, &digits);
    if (!digits || !(v >= 0.0) || v >= 240000.0)
        return kNoEpoch;
    return std::llround(v * 1000.0);
}

void CNMEASentenceParser::EnterEpoch(long long key)
{
    if (key == kNoEpoch)
        return;
    if (m_held && key != m_epoch) {
        // The epoch ended without its VTG: the GGA goes with what is known.
        PublishFix();
    }
    m_epoch = key;
}

void CNMEASentenceParser::ReleaseOverdue()
{
    if (!m_held || m_heldSince.Elapsed() < kVTGWaitMs)
        return;
    if (m_missedWaits < kVTGWaitsMissed)
        ++m_missedWaits;
    PublishFix();
}

void CNMEASentenceParser::NoteDate(const QDate& date, double secondsOfDay)
{
    if (!date.isValid() || date.year() < 1980 || date.year() > 2200)
        return;
    m_date = date;
    m_dateSeconds = secondsOfDay;
}

void CNMEASentenceParser::PublishFix()
{
    m_held = false;
    m_heldSince.Invalidate();
    // The date of the fix: the receiver's last one, a day on or back when
    // the fix's time of day lies across midnight from the date's.
    m_fix.m_Date = 0;
    if (m_date.isValid() && m_fix.m_Time > 0.0) {
        const double ofDay = std::fmod(m_fix.m_Time, 86400.0);
        QDate date = m_date;
        if (ofDay < m_dateSeconds - 43200.0)
            date = date.addDays(1);
        else if (ofDay > m_dateSeconds + 43200.0)
            date = date.addDays(-1);
        m_fix.m_Date = date.year() * 10000 + date.month() * 100 + date.day();
    }
    ++m_fix.m_FixCounter;
    if (m_fix.m_FixCounter <= 0)
        m_fix.m_FixCounter = 1; // 0 means "no fix yet" to the controllers
    if (m_pListener)
        m_pListener->OnGGAFix(m_fix);
}

void CNMEASentenceParser::ParseGGA()
{
    const SText lat = Field(2), lon = Field(4), alt = Field(9);
    CProgramLog::Log(eLogTraceAll, "GGA %.*s %.*s, %.*s", lat.n, lat.p, lon.n, lon.p, alt.n, alt.p);

    // A number its field cannot hold refuses the sentence before anything
    // of it is taken.
    double quality = 0.0, hdop = 0.0, separation = 0.0, age = 0.0, station = 0.0;
    bool qualityGiven = false, hdopGiven = false, separationGiven = false, ageGiven = false, stationGiven = false;
    if (!InRange(Field(6), 0.0, 9.0, "fix quality out of range", quality, qualityGiven) ||
        !InRange(Field(8), 0.0, 999.9, "HDOP out of range", hdop, hdopGiven) ||
        !InRange(Field(11), -1000.0, 1000.0, "geoid separation out of range", separation, separationGiven) ||
        !InRange(Field(13), 0.0, 86400.0, "correction age out of range", age, ageGiven) ||
        !InRange(Field(14), 0.0, 9999.0, "station out of range", station, stationGiven))
        return;

    // A GGA still held goes first, whatever this one's epoch.
    if (m_held)
        PublishFix();

    // Time of day: hhmmss with optional hundredths.
    const SText utc = Field(1);
    long long key = EpochKey(utc);
    if (key == kNoEpoch)
        key = --m_untimedEpoch < -1000000000LL ? (m_untimedEpoch = -2) : m_untimedEpoch;
    EnterEpoch(key);

    double latitude = kFPLNullDouble;
    double longitude = kFPLNullDouble;
    double altitude = kFPLNullDouble;
    int valid = 0;

    double time = 0.0;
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
            time = hh * 3600.0 + mm * 60.0 + ss + hundredths / 100.0 + m_dayOffset;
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
    m_fix.m_NMEAQuality = TruncatedInt(quality);
    // A receiver reports 0 to 99 satellites (two digits): anything else is a
    // damaged field, held to that range so that the negation of an invalid
    // fix below stays defined.
    m_fix.m_NumSatellites = qBound(0, TruncatedInt(Number(Field(7))), kMaxSatellites);
    if (hdopGiven)
        m_fix.m_HDOP = ToFloat(hdop);
    if (ReadCleanNumber(alt, number)) {
        const double value = number;
        if (value > -1000.0 && value < 50000.0) {
            altitude = value - m_altitudeOffset;
            ++valid;
        }
    }
    if (separationGiven)
        m_fix.m_GeoidSeparation = separation;
    m_fix.m_CorrectionAge = ageGiven ? age : kFPLNullDouble;
    m_fix.m_StationID = stationGiven ? TruncatedInt(station) : -2;

    if (valid == 3) {
        // A position, and the time it was measured at.
        m_fix.m_Position.SetLLA(latitude, longitude, altitude, FPL_ltp_origin_is_set());
        m_fix.m_Time = time;
        if (previousQuality == kNMEAQualityInvalid && m_fix.m_NMEAQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogDebug, "..Valid NMEA: %.*s", m_sentence.n, m_sentence.p);
    } else {
        // No fix: the last position stays with its own time, so that the
        // next fix is measured from it (3 s of lost fix are 3 s, not 0.2 s).
        if (previousQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogWarning, "Invalid NMEA: %.*s", m_sentence.n, m_sentence.p);
        m_fix.m_NMEAQuality = kNMEAQualityInvalid;
        m_fix.m_NumSatellites = -m_fix.m_NumSatellites;
        if (m_fix.m_Position.IsNull())
            m_fix.m_Time = time;
    }

    m_fix.m_DataSource = m_purpose;
    m_ggaEpoch = key;
    // The VTG of this epoch came first, or the receiver sends none after
    // its GGA: out at once. Otherwise the GGA waits for its VTG.
    if (m_vtgEpoch != key && m_vtgAfterGGA >= 2 && m_missedWaits < kVTGWaitsMissed) {
        m_held = true;
        m_heldSince.Start();
    } else {
        PublishFix();
    }

    QTime clock;
    if (g_GPSDateTime.IsValid() && ParseUTCTime(utc.p, utc.n, clock) && (clock.hour() >= 1 || clock.minute() >= 2))
        g_GPSDateTime.SetTime(clock);
}

void CNMEASentenceParser::ParseVTG()
{
    // Course over ground (true) 0 to 360 degrees, speed 0 to 2000 km/h.
    double course = 0.0, speed = 0.0;
    bool courseGiven = false, speedGiven = false;
    if (!InRange(Field(1), 0.0, 360.0, "course out of range", course, courseGiven) ||
        !InRange(Field(7), 0.0, 2000.0, "speed out of range", speed, speedGiven))
        return;
    if (courseGiven)
        m_fix.m_Heading = (course >= 360.0 ? 0.0 : course) * kDegreesToRadians;
    if (speedGiven)
        m_fix.m_Speed = speed;

    // The VTG belongs to the epoch of the timed sentence before it.
    if (m_epoch == kNoEpoch)
        return;
    const bool afterItsGGA = m_ggaEpoch == m_epoch;
    if (afterItsGGA) {
        if (m_vtgEpoch != m_epoch && m_vtgAfterGGA < 2)
            ++m_vtgAfterGGA;
    } else {
        m_vtgAfterGGA = 0;
    }
    m_vtgEpoch = m_epoch;
    if (m_held && afterItsGGA) {
        m_missedWaits = 0;
        PublishFix();
    }
}

void CNMEASentenceParser::ParseZDA()
{
    const SText utc = Field(1);
    double day = 0.0, month = 0.0, year = 0.0;
    bool dayGiven = false, monthGiven = false, yearGiven = false;
    if (!InRange(Field(2), 1.0, 31.0, "day out of range", day, dayGiven) ||
        !InRange(Field(3), 1.0, 12.0, "month out of range", month, monthGiven) ||
        !InRange(Field(4), 0.0, 9999.0, "year out of range", year, yearGiven))
        return;
    EnterEpoch(EpochKey(utc));
    QTime time;
    if (!ParseUTCTime(utc.p, utc.n, time))
        return;
    const QDate date(TruncatedInt(year), TruncatedInt(month), TruncatedInt(day));
    NoteDate(date, time.msecsSinceStartOfDay() / 1000.0);
    g_GPSDateTime.Set(date, time);
    if (m_pListener)
        m_pListener->OnZDA(m_autoTimeZone);
}

void CNMEASentenceParser::ParseGST()
{
    // Deviations in metres: none negative, none past 100 km.
    double major = 0.0, altitude = 0.0;
    bool majorGiven = false, altitudeGiven = false;
    if (!InRange(Field(3), 0.0, 100000.0, "deviation out of range", major, majorGiven) ||
        !InRange(Field(8), 0.0, 100000.0, "deviation out of range", altitude, altitudeGiven))
        return;
    EnterEpoch(EpochKey(Field(1)));
    m_fix.m_AltitudeDeviation = Empty(Field(8)) ? kFPLNullDouble : altitude;
    m_fix.m_HorizontalError = Empty(Field(4)) ? kFPLNullDouble : 2.0 * major;
}

void CNMEASentenceParser::ParseRMC()
{
    // Only the epoch and the date: the position and the motion come from
    // GGA and VTG.
    const SText utc = Field(1);
    EnterEpoch(EpochKey(utc));
    const SText d = Field(9);
    QTime time;
    if (d.n != 6 || !ParseUTCTime(utc.p, utc.n, time))
        return;
    for (int i = 0; i < 6; ++i)
        if (d.p[i] < '0' || d.p[i] > '9')
            return;
    const int day = (d.p[0] - '0') * 10 + (d.p[1] - '0');
    const int month = (d.p[2] - '0') * 10 + (d.p[3] - '0');
    const int yy = (d.p[4] - '0') * 10 + (d.p[5] - '0');
    // Two digits of the year: 1980 to 2079.
    NoteDate(QDate(yy < 80 ? 2000 + yy : 1900 + yy, month, day), time.msecsSinceStartOfDay() / 1000.0);
}
