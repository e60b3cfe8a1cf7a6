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
const double kKmhPerKnot = 1.852;
const qint64 kDropLogIntervalMs = 60000;
const int kMaxSatellites = 99;
const long long kDayMs = 86400000LL;
// The GPS date's time of day follows the GGA times from 00:02:00 on.
const int kGGATimeFromMs = 2 * 60 * 1000;
// The receiver's dates taken (RMC, ZDA).
const int kFirstYear = 1980;
const int kLastYear = 2200;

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

// The digits of a decimal number from p on (digits, a point, digits) as one
// integer and a power of ten; past 18 significant digits the rest only
// moves the decimal point. stop is the first character after them.
struct SDecimal {
    std::uint64_t mantissa;
    int exponent;
    bool digits;
    const char* stop;
};

const std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of digits the word (eight characters, the first in its lowest
// byte) starts with: a byte is no digit when it is above '9' (its sum with
// 0x46 reaches the high bit), below '0' (the borrow of the subtraction) or
// above 127; carries and borrows mark bytes after a non-digit only.
inline int DigitRun(std::uint64_t w)
{
    const std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t other = (w | (w + ones * 0x46) | (w - ones * '0')) & 0x8080808080808080ULL;
    return other == 0 ? 8 : NMEA::Detail::FirstMarkedByte(other);
}

// The value of the first count (1 to 8) digits of the word: moved up to
// its top with zeros below them, then pairs, fours and the eight combined.
inline std::uint64_t DigitsValue(std::uint64_t w, int count)
{
    std::uint64_t d = (w - 0x3030303030303030ULL) << (8 * (8 - count));
    d = d * 10 + (d >> 8);
    d = ((d & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
         ((d >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >> 32;
    return d & 0xFFFFFFFFULL;
}

inline SDecimal ScanDecimal(const char* p, const char* end)
{
    const std::uint64_t kRoom = 100000000000000000ULL; // 1e17
    SDecimal d = {0, 0, false, p};
    for (; p < end && IsDigit(*p); ++p) {
        d.digits = true;
        if (d.mantissa < kRoom)
            d.mantissa = d.mantissa * 10 + static_cast<unsigned>(*p - '0');
        else
            ++d.exponent;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p) {
            d.digits = true;
            if (d.mantissa < kRoom) {
                d.mantissa = d.mantissa * 10 + static_cast<unsigned>(*p - '0');
                --d.exponent;
            }
        }
    }
    d.stop = p;
    return d;
}

inline double DecimalValue(const SDecimal& d, bool negative)
{
    const double value = ScaledByTen(static_cast<double>(d.mantissa), d.exponent);
    return negative ? -value : value;
}

// The number at p (before end) as ReadNumber reads it: spaces, a sign,
// digits, a point, digits. clean: it has digits and nothing of it but the
// sign, the digits and the point lies before stop, where the reading
// ended.
struct SNumber {
    double value;
    bool digits;
    bool clean;
    const char* stop;
};

inline SNumber ScanNumber(const char* p, const char* end)
{
    const char* const start = p;
    while (p < end && *p == ' ')
        ++p;
    const bool spaced = p != start;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const SDecimal d = ScanDecimal(p, end);
    return {DecimalValue(d, negative), d.digits, d.digits && !spaced, d.stop};
}

// Two digits at p as a number.
inline int TwoDigits(const char* p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// The calendar in plain numbers (yyyymmdd): the proleptic Gregorian one,
// as QDate has it, for the years 1 to 9999.
bool LeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

bool ValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// The day after (step 1) or before (step -1) a valid date.
int NeighbourDay(int date, int step)
{
    int year = date / 10000;
    int month = date / 100 % 100;
    int day = date % 100 + step;
    if (day > DaysInMonth(year, month)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    } else if (day < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        day = DaysInMonth(year, month);
    }
    return year * 10000 + month * 100 + day;
}

// The fix's time of day of a time field that starts with six digits
// (hhmmss): the seconds and the hundredths after the point, more digits
// left out.
double FixSeconds(const char* c, int n)
{
    double hundredths = 0.0;
    if (n > 7 && IsDigit(c[7])) {
        hundredths = (c[7] - '0') * 10;
        if (n > 8 && IsDigit(c[8]))
            hundredths += c[8] - '0';
    }
    return TwoDigits(c) * 3600.0 + TwoDigits(c + 2) * 60.0 + TwoDigits(c + 4) + hundredths / 100.0;
}

bool UpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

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
    m_epochMs = m_ggaMs = m_dopMs = kNoEpoch;
    m_dopsHeld = false;
    m_epochDOPs = false;
    m_ggaCount = 0;
    m_dopGGA = 0;
    m_vtgAfterGGA = 0;
    m_missedWaits = 0;
    m_held = false;
    m_holdUntimed = false;
    m_heldSinceMs = 0;
    m_date = 0;
    m_dateSeconds = 0.0;
    m_fixTimeOfDay = 0.0;
}

double CNMEASentenceParser::ReadNumber(const char* text, bool* hasDigits)
{
    return ReadNumber(text, text ? static_cast<int>(std::strlen(text)) : 0, hasDigits);
}

double CNMEASentenceParser::ReadNumber(const char* text, int length, bool* hasDigits)
{
    if (!text || length <= 0) {
        if (hasDigits)
            *hasDigits = false;
        return 0.0;
    }
    const SNumber number = ScanNumber(text, text + length);
    if (hasDigits)
        *hasDigits = number.digits;
    return number.value;
}

CNMEASentenceParser::CFields::CFields(const char* text, int length, int bodyEnd, int readable)
    : m_p(text + 7), m_end(text + bodyEnd), m_limit(text + readable),
      m_checksum(bodyEnd < length ? text + length - 2 : nullptr)
{
    // Field 1 starts after the name's comma ("$GPGGA,").
}

CNMEASentenceParser::SText CNMEASentenceParser::CFields::AfterBody()
{
    if (!m_checksum) {
        m_short = true;
        return {"", 0};
    }
    const SText digits = {m_checksum, 2};
    m_checksum = nullptr;
    m_checksumRead = true;
    return digits;
}

void CNMEASentenceParser::CFields::Beyond(int count)
{
    if (count > 0 && m_checksum) {
        m_checksum = nullptr;
        m_checksumRead = true;
        --count;
    }
    if (count > 0)
        m_short = true;
}

int CNMEASentenceParser::CFields::Left(int most) const
{
    if (m_p > m_end)
        return m_checksum ? 1 : 0;
    // The body's fields from here (its commas and one), the checksum.
    int missing = most;
    NMEA::AfterCommas(m_p, m_end, m_limit, &missing);
    const int bodyFields = most - missing + 1;
    return bodyFields + (m_checksum ? 1 : 0);
}

inline CNMEASentenceParser::SText CNMEASentenceParser::CFields::Text()
{
    if (m_p > m_end)
        return AfterBody();
    const char* const start = m_p;
    // Most fields of a letter or none.
    const char* comma = start;
    if (comma < m_end && *comma != ',')
        comma = comma + 1 < m_end && comma[1] != ',' ? NMEA::FindComma(comma + 1, m_end, m_limit) : comma + 1;
    m_p = comma + 1; // past m_end after the last field
    return {start, static_cast<int>(comma - start)};
}

inline double CNMEASentenceParser::CFields::Number(bool* given, bool* clean, bool* empty)
{
    // The field as most are: digits, a point, digits, up to the comma. The
    // text before the checksum is followed by a '*', a line end or a zero,
    // which ends the digits there at the latest.
    const char* q = m_p;
    if (q <= m_end) {
        const bool negative = *q == '-';
        if (negative || *q == '+')
            ++q;
        std::uint64_t mantissa = 0;
        const char* const first = q;
        for (unsigned digit; (digit = static_cast<unsigned char>(*q) - 48u) < 10u; ++q)
            mantissa = mantissa * 10 + digit;
        const int whole = static_cast<int>(q - first);
        int fraction = 0;
        if (*q == '.') {
            const char* const point = ++q;
            for (unsigned digit; (digit = static_cast<unsigned char>(*q) - 48u) < 10u; ++q)
                mantissa = mantissa * 10 + digit;
            fraction = static_cast<int>(q - point);
        }
        if ((*q == ',' || q == m_end) && whole + fraction <= 17) {
            *given = whole + fraction > 0;
            if (clean)
                *clean = *given;
            if (empty)
                *empty = q == m_p;
            m_p = q + 1;
            // As ReadNumber has it: an exact power of ten (the mantissa,
            // below 10^17, converts as a signed number).
            const double value = static_cast<double>(static_cast<long long>(mantissa)) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
    }
    return OtherNumber(given, clean, empty);
}

double CNMEASentenceParser::CFields::OtherNumber(bool* given, bool* clean, bool* empty)
{
    if (m_p > m_end) {
        const SText field = AfterBody();
        const SNumber number = ScanNumber(field.p, field.p + field.n);
        *given = number.digits;
        if (clean)
            *clean = number.clean && number.stop == field.p + field.n;
        if (empty)
            *empty = field.n == 0;
        return number.value;
    }
    // The number ends the field, or the rest of the field is skipped.
    const SNumber number = ScanNumber(m_p, m_end);
    const char* fieldEnd = number.stop;
    if (fieldEnd < m_end && *fieldEnd != ',')
        fieldEnd = NMEA::FindComma(fieldEnd, m_end, m_limit);
    if (empty)
        *empty = fieldEnd == m_p;
    m_p = fieldEnd + 1;
    *given = number.digits;
    if (clean)
        *clean = number.clean && number.stop == fieldEnd;
    return number.value;
}

void CNMEASentenceParser::CFields::Skip(int count)
{
    // Most often a unit's letter or an empty field.
    for (; count > 0 && m_p < m_end; --count) {
        if (*m_p == ',')
            ++m_p;
        else if (m_p + 1 < m_end && m_p[1] == ',')
            m_p += 2;
        else
            break;
    }
    if (count <= 0)
        return;
    if (m_p > m_end) {
        Beyond(count);
        return;
    }
    int missing = count;
    const char* const next = NMEA::AfterCommas(m_p, m_end, m_limit, &missing);
    if (missing == 0) {
        m_p = next;
        return;
    }
    // Fewer commas than fields: the last field was among them, and what
    // follows the body too when more were skipped than that.
    m_p = m_end + 1;
    Beyond(missing - 1);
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
    const char* const from = text ? text : "";
    const int count = text && length > 0 ? length : 0;
    const STimeField t = ReadTime({from, count}, from + count, false);
    if (t.msOfDay < 0)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(t.msOfDay);
    return true;
}

CNMEASentenceParser::STimeField CNMEASentenceParser::ReadTime(SText field, const char* limit, bool fixTime)
{
    STimeField t;
    const char* const c = field.p;
    const int n = field.n;
    // As receivers write it, read a word at a time: hhmmss, then nothing or
    // a point and up to seven digits.
    const bool sixDigits = n >= 6 && (NMEA::IsLittleEndian() && limit - c >= 16
                                          ? DigitRun(NMEA::Detail::Load8(c)) >= 6
                                          : IsDigit(c[0]) && IsDigit(c[1]) && IsDigit(c[2]) && IsDigit(c[3]) &&
                                                IsDigit(c[4]) && IsDigit(c[5]));
    if (sixDigits && (n == 6 || c[6] == '.') && n <= 14) {
        const int digits = n > 7 ? n - 7 : 0;
        std::uint64_t fraction = 0;
        bool allDigits = true;
        if (digits > 0) {
            if (NMEA::IsLittleEndian() && limit - c >= 16) {
                const std::uint64_t f = NMEA::Detail::Load8(c + 7);
                allDigits = DigitRun(f) >= digits;
                if (allDigits)
                    fraction = DigitsValue(f, digits);
            } else {
                for (int k = 7; k < n && allDigits; ++k) {
                    allDigits = IsDigit(c[k]);
                    fraction = fraction * 10 + static_cast<unsigned>(c[k] - '0');
                }
            }
        }
        if (allDigits) {
            const int hh = TwoDigits(c), mm = TwoDigits(c + 2), ss = TwoDigits(c + 4);
            const int hhmmss = hh * 10000 + mm * 100 + ss;
            t.given = true;
            // The number as ReadNumber reads it, for the fix.
            if (fixTime)
                t.raw = static_cast<double>(hhmmss * kTens[digits] + fraction) / kPowersOfTen[digits];
            // Milliseconds: rounded for the epoch, cut for the time of day
            // (a division only for more than three digits).
            std::uint64_t rounded = fraction * kTens[3 - (digits < 3 ? digits : 3)];
            std::uint64_t cut = rounded;
            if (digits > 3) {
                const std::uint64_t scale = kTens[digits - 3];
                cut = fraction / scale;
                rounded = (fraction + scale / 2) / scale;
            }
            if (hhmmss < 240000)
                t.key = hhmmss * 1000LL + static_cast<long long>(rounded);
            if (hh < 24 && mm < 60 && ss < 60)
                t.msOfDay = ((hh * 60 + mm) * 60 + ss) * 1000 + static_cast<int>(cut);
            if (fixTime) {
                t.fixed = true;
                t.seconds = FixSeconds(c, n);
            }
            return t;
        }
    }
    // Anything else as a number: its integer part as hhmmss, the fraction's
    // milliseconds cut; the fix's time only in the form above (six digits,
    // then nothing or a point).
    const SNumber number = ScanNumber(c, c + n);
    const double v = number.value;
    t.raw = v;
    if (!number.digits)
        return t;
    t.given = true;
    if (v >= 0.0 && v < 240000.0)
        t.key = std::llround(v * 1000.0);
    if (v >= 0.0 && v < 1000000.0) {
        const int i = static_cast<int>(v);
        const int hours = i / 10000;
        const int minutes = i / 100 - hours * 100;
        const int seconds = i % 100;
        const int milliseconds = static_cast<int>((v - i) * 1000.0);
        if (hours < 24 && minutes < 60 && seconds < 60 && milliseconds < 1000)
            t.msOfDay = ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
    }
    if (fixTime && sixDigits && (n == 6 || c[6] == '.')) {
        t.fixed = true;
        t.seconds = FixSeconds(c, n);
    }
    return t;
}

double CNMEASentenceParser::NMEAToDegrees(double value)
{
    if (!std::isfinite(value))
        return value;
    // The whole degrees, (integer part of the value) / 100; below 1e15 the
    // truncation of the quotient is the same and a plain conversion.
    const double d = std::fabs(value) < 1e15 ? static_cast<double>(static_cast<long long>(value / 100.0))
                                             : std::trunc(std::trunc(value) / 100.0);
    return d + (value - d * 100.0) / 60.0;
}

double CNMEASentenceParser::DegreesToNMEA(double degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    const double whole = std::trunc(degrees);
    return whole * 100.0 + (degrees - whole) * 60.0;
}

qint64 CNMEASentenceParser::Now()
{
    if (!m_nowKnown) {
        m_now = PortClock().NowMs();
        m_nowKnown = true;
    }
    return m_now;
}

void CNMEASentenceParser::NoteDropped(const char* what, int* counter)
{
    // Logged as the drop happens, at most once a minute: the line names the
    // first reason since the last one and counts every drop up to this one,
    // so the lines are the same however the port cut the bytes into blocks.
    ++*counter;
    if (m_droppedSinceLog++ == 0)
        m_dropReason = what;
    const qint64 now = Now();
    if (!m_dropLogged || now - m_lastDropLogMs >= kDropLogIntervalMs) {
        CProgramLog::Log(eLogWarning, "NMEA sentence dropped (%s); %d dropped since the last report", m_dropReason,
                         m_droppedSinceLog);
        m_lastDropLogMs = now;
        m_dropLogged = true;
        m_droppedSinceLog = 0;
    }
}

void CNMEASentenceParser::EndBlock()
{
    // A GGA held since this block waits from the time of the block.
    if (m_held && m_holdUntimed) {
        m_heldSinceMs = Now();
        m_holdUntimed = false;
    }
    m_nowKnown = false;
    m_namedText = nullptr;
}

void CNMEASentenceParser::Feed(const char* data, int count)
{
    m_nowKnown = false;
    Cut(data, count);
}

void CNMEASentenceParser::Feed(const char* data, int count, qint64 nowMs)
{
    m_now = nowMs;
    m_nowKnown = true;
    Cut(data, count);
}

void CNMEASentenceParser::Cut(const char* data, int count)
{
    // The framer hands on only printable text from a '$', at most 255
    // characters: it is taken where it lies, without a copy.
    m_framer.Feed(
        data, count,
        // A sentence's name (seven characters with its '$') tells whether
        // it is one of ours; the kind found goes with the sentence when it
        // is handed on from there.
        [this](const char* start, int available) {
            if (available < 7)
                return true;
            m_namedText = start;
            m_namedKind = KindOf(start);
            // A receiver of several systems sends one GSA for each: once
            // one gave the epoch's dilutions, the others are not read.
            if (m_namedKind == 'A' && m_epochDOPs)
                return false;
            return m_namedKind != 0;
        },
        [this](const char* text, int length, int readable) {
            if (length > 12)
                TakeSentence(text, length, readable);
        },
        [this] { NoteDropped("longer than 255 characters", &m_overlong); });
    EndBlock();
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
    // Parsed from a copy with room behind it, as the cutter hands them on.
    char copy[kMaxSentence + kReadablePast] = {};
    std::memcpy(copy, text, static_cast<std::size_t>(length));
    m_nowKnown = false;
    const char kind = TakeSentence(copy, length, length + kReadablePast);
    EndBlock();
    return kind;
}

char CNMEASentenceParser::KindOf(const char* text)
{
    // The name's three letters and its comma: one of the five sentences of
    // "$GP" or "$GN", or a GSA of any talker (two capitals, not a maker's
    // 'P'). The letters pick one place of the table, whose name is then
    // compared whole.
    struct SName {
        char name[4];
        char kind;
    };
    static const SName kNames[16] = {
        {"GSA", 'A'}, {"", 0}, {"", 0}, {"ZDA", 'Z'}, {"", 0}, {"GST", 'S'}, {"", 0}, {"", 0},
        {"GGA", 'G'}, {"VTG", 'V'}, {"", 0}, {"RMC", 'R'}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
    };
    // Any bytes may follow a '$' here (the cutter asks before it looks).
    const unsigned letters = static_cast<unsigned char>(text[3]) ^ (static_cast<unsigned char>(text[4]) << 1u) ^
                             static_cast<unsigned char>(text[5]);
    const SName& entry = kNames[letters & 15u];
    if (entry.kind == 0 || text[6] != ',' || std::memcmp(text + 3, entry.name, 3) != 0)
        return 0;
    if (entry.kind == 'A')
        return UpperLetter(text[1]) && UpperLetter(text[2]) && text[1] != 'P' ? 'A' : 0;
    return text[1] == 'G' && (text[2] == 'P' || text[2] == 'N') ? entry.kind : 0;
}

char CNMEASentenceParser::TakeSentence(const char* text, int length, int readable)
{
    // The name decides before anything else is looked at: nothing else is
    // summed or split at all.
    const char kind = text == m_namedText ? m_namedKind : KindOf(text);
    if (kind == 0 || !ChecksumHolds(text, length))
        return 0;
    m_readable = readable;
    // Each takes its fields when it has as many as it needs.
    bool taken = false;
    switch (kind) {
    case 'G': taken = ParseGGA(); break;
    case 'V': taken = ParseVTG(); break;
    case 'Z': taken = ParseZDA(); break;
    case 'R': taken = ParseRMC(); break;
    case 'A': taken = ParseGSA(); break;
    default: taken = ParseGST(); break;
    }
    return taken ? kind : 0;
}

bool CNMEASentenceParser::ChecksumHolds(const char* text, int length)
{
    // A checksum is "*hh" at the very end. A '*' anywhere else (a checksum
    // cut short or followed by more text) marks a damaged sentence. The
    // sum and the search for a stray '*' are one pass over the text between
    // '$' and the checksum; the fields are found as they are read.
    const bool tail = text[length - 3] == '*';
    m_sentence = {text, length};
    m_bodyEnd = tail ? length - 3 : length;
    bool stray = false;
    const unsigned sum = NMEA::XorAndStar(text + 1, m_bodyEnd - 1, &stray);
    if (stray) {
        NoteDropped("damaged checksum", &m_checksumFailures);
        return false;
    }
    if (!tail)
        return true;
    const int high = NMEA::HexDigit(text[length - 2]);
    const int low = NMEA::HexDigit(text[length - 1]);
    if (high < 0 || low < 0) {
        NoteDropped("damaged checksum", &m_checksumFailures);
        return false;
    }
    if (static_cast<int>(sum) != high * 16 + low) {
        NoteDropped("checksum differs", &m_checksumFailures);
        return false;
    }
    return true;
}

inline bool CNMEASentenceParser::InRange(double value, bool given, double low, double high, const char* what)
{
    // Not-a-number and the infinities lie outside any range.
    if (!given || (value >= low && value <= high))
        return true;
    NoteDropped(what, &m_outOfRange);
    return false;
}

void CNMEASentenceParser::EnterEpoch(long long key, long long ms)
{
    if (key == kNoEpoch)
        return;
    m_epochMs = ms;
    if (key != m_epoch) {
        // The epoch ended without its VTG: the GGA goes with what is known.
        if (m_held)
            PublishFix();
        m_epochDOPs = false;
    }
    m_epoch = key;
}

void CNMEASentenceParser::ReleaseOverdue()
{
    if (m_held)
        ReleaseOverdue(PortClock().NowMs());
}

void CNMEASentenceParser::ReleaseOverdue(qint64 nowMs)
{
    if (!m_held || nowMs - m_heldSinceMs < kVTGWaitMs)
        return;
    if (m_missedWaits < kVTGWaitsMissed)
        ++m_missedWaits;
    PublishFix();
}

void CNMEASentenceParser::NoteDate(int year, int month, int day, int msOfDay)
{
    if (year < kFirstYear || year > kLastYear || !ValidDate(year, month, day))
        return;
    m_date = year * 10000 + month * 100 + day;
    m_dateSeconds = msOfDay / 1000.0;
}

bool CNMEASentenceParser::DOPsCurrent(long long dopMs, long long fixMs)
{
    if (dopMs >= 0 && fixMs >= 0) {
        // Receiver time from the GSA's epoch to the fix's, across midnight;
        // a time that ran back (a log replayed again) is a day's age.
        long long age = fixMs - dopMs;
        if (age < 0)
            age += kDayMs;
        return age <= kDOPHoldMs;
    }
    // A receiver that gives no times counts its epochs down from -2: the
    // same or the last epoch.
    return dopMs < -1 && fixMs < -1 && dopMs - fixMs >= 0 && dopMs - fixMs <= 1;
}

void CNMEASentenceParser::PublishFix()
{
    m_held = false;
    m_holdUntimed = false;
    // The date of the fix: the receiver's last one, a day on or back when
    // the fix's time of day lies across midnight from the date's.
    m_fix.m_Date = 0;
    if (m_date != 0 && m_fix.m_Time > 0.0) {
        int date = m_date;
        if (m_fixTimeOfDay < m_dateSeconds - 43200.0)
            date = NeighbourDay(date, 1);
        else if (m_fixTimeOfDay > m_dateSeconds + 43200.0)
            date = NeighbourDay(date, -1);
        m_fix.m_Date = date;
    }
    // Dilutions that are no longer the receiver's current ones go; those of
    // a GSA before any time came are aged from this first fix on.
    if (m_dopsHeld) {
        if (m_dopMs == kNoEpoch)
            m_dopMs = m_ggaMs;
        // A GSA since the GGA before this one is the receiver's current one
        // whatever the times say (a log replayed from its start again).
        if (m_ggaCount - m_dopGGA > 1 && !DOPsCurrent(m_dopMs, m_ggaMs)) {
            m_fix.m_PDOP = kNoDOP;
            m_fix.m_VDOP = kNoDOP;
            m_dopsHeld = false;
        }
    }
    ++m_fix.m_FixCounter;
    if (m_fix.m_FixCounter <= 0)
        m_fix.m_FixCounter = 1; // 0 means "no fix yet" to the controllers
    if (m_pListener)
        m_pListener->OnGGAFix(m_fix);
}

bool CNMEASentenceParser::ParseGGA()
{
    // Every field read once, in order, before anything of it is taken; 15
    // fields at least.
    CFields fields = Fields();
    const SText utc = fields.Text();
    bool latGiven = false, latClean = false, lonGiven = false, lonClean = false;
    const double latNumber = fields.Number(&latGiven, &latClean);
    const SText latHemisphere = fields.Text();
    const double lonNumber = fields.Number(&lonGiven, &lonClean);
    const SText lonHemisphere = fields.Text();
    bool qualityGiven = false, satellitesGiven = false, hdopGiven = false, altGiven = false, altClean = false;
    const double quality = fields.Number(&qualityGiven);
    const double satellites = fields.Number(&satellitesGiven);
    const double hdop = fields.Number(&hdopGiven);
    const double altNumber = fields.Number(&altGiven, &altClean);
    fields.Skip(1); // the altitude's unit
    bool separationGiven = false, ageGiven = false, stationGiven = false;
    const double separation = fields.Number(&separationGiven);
    fields.Skip(1); // the separation's unit
    const double age = fields.Number(&ageGiven);
    const double station = fields.Number(&stationGiven);
    if (!fields.Complete())
        return false;

    if (CProgramLog::GetLogLevel() >= eLogTraceAll) {
        CFields texts = Fields();
        texts.Skip(1);
        const SText lat = texts.Text();
        texts.Skip(1);
        const SText lon = texts.Text();
        texts.Skip(4);
        const SText alt = texts.Text();
        CProgramLog::Log(eLogTraceAll, "GGA %.*s %.*s, %.*s", lat.n, lat.p, lon.n, lon.p, alt.n, alt.p);
    }

    // A number its field cannot hold refuses the sentence.
    if (!InRange(quality, qualityGiven, 0.0, 9.0, "fix quality out of range") ||
        !InRange(hdop, hdopGiven, 0.0, 999.9, "HDOP out of range") ||
        !InRange(separation, separationGiven, -1000.0, 1000.0, "geoid separation out of range") ||
        !InRange(age, ageGiven, 0.0, 86400.0, "correction age out of range") ||
        !InRange(station, stationGiven, 0.0, 9999.0, "station out of range"))
        return true;

    // A GGA still held goes first, whatever this one's epoch.
    if (m_held)
        PublishFix();

    // The time of day, read once: the epoch, the midnight rule, the fix's
    // time (hhmmss with optional hundredths) and the GPS date's time.
    const STimeField clock = ReadTime(utc, Limit(), true);
    long long key = clock.key;
    if (key == kNoEpoch)
        key = --m_untimedEpoch < -1000000000LL ? (m_untimedEpoch = -2) : m_untimedEpoch;
    // The epoch's time of day for the age of the dilutions (an untimed
    // GGA's count for a receiver without times).
    const long long ms = clock.key == kNoEpoch ? key : clock.msOfDay;
    EnterEpoch(key, ms);

    double latitude = kFPLNullDouble;
    double longitude = kFPLNullDouble;
    double altitude = kFPLNullDouble;
    int valid = 0;

    double time = 0.0;
    double timeOfDay = 0.0;
    if (!Empty(utc)) {
        const double UTC_Raw = clock.raw;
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
        if (clock.fixed) {
            timeOfDay = clock.seconds < 86400.0 ? clock.seconds : std::fmod(clock.seconds, 86400.0);
            time = clock.seconds + m_dayOffset;
        }
    }

    // A position field with letters or a second point in it must not put
    // the vehicle anywhere: only a clean number counts.
    if (latClean) {
        const double value = NMEAToDegrees(latNumber);
        if (value >= -90.0 && value <= 90.0) {
            latitude = FirstIs(latHemisphere, 'S') ? -value : value;
            ++valid;
        }
    }
    if (lonClean) {
        const double value = NMEAToDegrees(lonNumber);
        if (value >= -180.0 && value <= 180.0) {
            longitude = FirstIs(lonHemisphere, 'W') ? -value : value;
            ++valid;
            m_autoTimeZone = TruncatedInt(-(longitude / 15.0));
        }
    }
    const int previousQuality = m_fix.m_NMEAQuality;
    m_fix.m_NMEAQuality = TruncatedInt(quality);
    // A receiver reports 0 to 99 satellites (two digits): anything else is a
    // damaged field, held to that range so that the negation of an invalid
    // fix below stays defined.
    m_fix.m_NumSatellites = qBound(0, TruncatedInt(satellites), kMaxSatellites);
    if (hdopGiven)
        m_fix.m_HDOP = ToFloat(hdop);
    if (altClean && altNumber > -1000.0 && altNumber < 50000.0) {
        altitude = altNumber - m_altitudeOffset;
        ++valid;
    }
    if (separationGiven)
        m_fix.m_GeoidSeparation = separation;
    m_fix.m_CorrectionAge = ageGiven ? age : kFPLNullDouble;
    m_fix.m_StationID = stationGiven ? TruncatedInt(station) : -2;

    if (valid == 3) {
        // A position, and the time it was measured at.
        m_fix.m_Position.SetLLA(latitude, longitude, altitude, FPL_ltp_origin_is_set());
        m_fix.m_AntennaHAE = separationGiven ? altNumber + separation : kFPLNullDouble;
        m_fix.m_Time = time;
        m_fixTimeOfDay = timeOfDay;
        if (previousQuality == kNMEAQualityInvalid && m_fix.m_NMEAQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogDebug, "..Valid NMEA: %.*s", m_sentence.n, m_sentence.p);
    } else {
        // No fix: the last position stays with its own time, so that the
        // next fix is measured from it (3 s of lost fix are 3 s, not 0.2 s).
        if (previousQuality != kNMEAQualityInvalid)
            CProgramLog::Log(eLogWarning, "Invalid NMEA: %.*s", m_sentence.n, m_sentence.p);
        m_fix.m_NMEAQuality = kNMEAQualityInvalid;
        m_fix.m_NumSatellites = -m_fix.m_NumSatellites;
        if (m_fix.m_Position.IsNull()) {
            m_fix.m_Time = time;
            m_fixTimeOfDay = timeOfDay;
        }
    }

    m_fix.m_DataSource = m_purpose;
    m_ggaEpoch = key;
    m_ggaMs = ms;
    ++m_ggaCount;
    // The VTG of this epoch came first, or the receiver sends none after
    // its GGA: out at once. Otherwise the GGA waits for its VTG.
    if (m_vtgEpoch != key && m_vtgAfterGGA >= 2 && m_missedWaits < kVTGWaitsMissed) {
        // The time of the block: known, or read once the block is through
        // unless its VTG came in it.
        m_held = true;
        m_holdUntimed = !m_nowKnown;
        m_heldSinceMs = m_now;
    } else {
        PublishFix();
    }

    if (clock.msOfDay >= kGGATimeFromMs)
        g_GPSDateTime.SetTimeOfDay(clock.msOfDay);
    return true;
}

bool CNMEASentenceParser::ParseVTG()
{
    // Course over ground (true) 0 to 360 degrees, speed 0 to 2000 km/h; 8
    // fields at least.
    CFields fields = Fields();
    bool courseGiven = false, speedGiven = false;
    const double course = fields.Number(&courseGiven);
    fields.Skip(5); // its reference, the magnetic course and the speed in knots
    const double speed = fields.Number(&speedGiven);
    if (!fields.Complete())
        return false;
    if (!InRange(course, courseGiven, 0.0, 360.0, "course out of range") ||
        !InRange(speed, speedGiven, 0.0, 2000.0, "speed out of range"))
        return true;
    if (courseGiven)
        m_fix.m_Heading = (course >= 360.0 ? 0.0 : course) * kDegreesToRadians;
    if (speedGiven)
        m_fix.m_Speed = speed;

    // The VTG belongs to the epoch of the timed sentence before it.
    if (m_epoch == kNoEpoch)
        return true;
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
    return true;
}

bool CNMEASentenceParser::ParseZDA()
{
    CFields fields = Fields();
    const SText utc = fields.Text();
    bool dayGiven = false, monthGiven = false, yearGiven = false;
    const double day = fields.Number(&dayGiven);
    const double month = fields.Number(&monthGiven);
    const double year = fields.Number(&yearGiven);
    // Exactly 8 fields: the two of the local zone and the checksum follow.
    fields.Skip(3);
    if (!fields.Complete() || fields.Left(1) != 0)
        return false;
    if (!InRange(day, dayGiven, 1.0, 31.0, "day out of range") ||
        !InRange(month, monthGiven, 1.0, 12.0, "month out of range") ||
        !InRange(year, yearGiven, 0.0, 9999.0, "year out of range"))
        return true;
    const STimeField clock = ReadTime(utc, Limit(), false);
    EnterEpoch(clock.key, clock.msOfDay);
    if (clock.msOfDay < 0)
        return true;
    const int y = TruncatedInt(year), m = TruncatedInt(month), d = TruncatedInt(day);
    NoteDate(y, m, d, clock.msOfDay);
    // A date that is none (a field left empty) leaves the GPS date unset.
    g_GPSDateTime.Set(ValidDate(y, m, d) ? y * 10000 + m * 100 + d : 0, clock.msOfDay);
    if (m_pListener)
        m_pListener->OnZDA(m_autoTimeZone);
    return true;
}

bool CNMEASentenceParser::ParseGST()
{
    // Deviations in metres: none negative, none past 100 km.
    CFields fields = Fields();
    const SText utc = fields.Text();
    fields.Skip(1); // the deviation of the ranges
    bool majorGiven = false, altitudeGiven = false;
    const double major = fields.Number(&majorGiven);
    const SText minor = fields.Text();
    fields.Skip(3); // the orientation and the deviations of latitude and longitude
    bool altitudeEmpty = true;
    const double altitude = fields.Number(&altitudeGiven, nullptr, &altitudeEmpty);
    // Exactly 10 fields: the checksum follows.
    fields.Skip(1);
    if (!fields.Complete() || fields.Left(1) != 0)
        return false;
    if (!InRange(major, majorGiven, 0.0, 100000.0, "deviation out of range") ||
        !InRange(altitude, altitudeGiven, 0.0, 100000.0, "deviation out of range"))
        return true;
    const STimeField clock = ReadTime(utc, Limit(), false);
    EnterEpoch(clock.key, clock.msOfDay);
    m_fix.m_AltitudeDeviation = altitudeEmpty ? kFPLNullDouble : altitude;
    m_fix.m_HorizontalError = Empty(minor) ? kFPLNullDouble : 2.0 * major;
    return true;
}

bool CNMEASentenceParser::ParseRMC()
{
    // The epoch and the date; the position comes from GGA. The speed over
    // ground (knots, to 1080: the VTG's 2000 km/h) and the course (0 to 360
    // degrees) are the fix's motion in an epoch without a VTG: a receiver
    // that sends both has the VTG's. 10 fields at least.
    CFields fields = Fields();
    const SText utc = fields.Text();
    const SText status = fields.Text();
    fields.Skip(4); // the position
    bool speedGiven = false, courseGiven = false;
    const double knots = fields.Number(&speedGiven);
    const double course = fields.Number(&courseGiven);
    const SText d = fields.Text();
    if (!fields.Complete())
        return false;
    if (!InRange(course, courseGiven, 0.0, 360.0, "course out of range") ||
        !InRange(knots, speedGiven, 0.0, 2000.0 / kKmhPerKnot, "speed out of range"))
        return true;
    const STimeField clock = ReadTime(utc, Limit(), false);
    EnterEpoch(clock.key, clock.msOfDay);
    // A void fix ("V") says the receiver knows no motion: none stays from
    // before it.
    if (m_epoch == kNoEpoch || m_vtgEpoch != m_epoch) {
        const bool valid = FirstIs(status, 'A');
        if (courseGiven || !valid)
            m_fix.m_Heading = valid ? (course >= 360.0 ? 0.0 : course) * kDegreesToRadians : kFPLNullDouble;
        if (speedGiven || !valid)
            m_fix.m_Speed = valid ? knots * kKmhPerKnot : kFPLNullDouble;
    }
    if (clock.msOfDay < 0 || d.n != 6)
        return true;
    for (int i = 0; i < 6; ++i)
        if (!IsDigit(d.p[i]))
            return true;
    const int yy = TwoDigits(d.p + 4);
    // Two digits of the year: 1980 to 2079.
    NoteDate(yy < 80 ? 2000 + yy : 1900 + yy, TwoDigits(d.p + 2), TwoDigits(d.p), clock.msOfDay);
    return true;
}

bool CNMEASentenceParser::ParseGSA()
{
    // PDOP, HDOP and VDOP within the range GGA's HDOP has. The HDOP stays
    // the GGA's, given with every position; the GSA's is checked so that a
    // damaged sentence gives none of its numbers.
    CFields fields = Fields();
    fields.Skip(1); // the mode
    const SText type = fields.Text();
    fields.Skip(12); // the satellites used
    bool pdopGiven = false, hdopGiven = false, vdopGiven = false;
    const double pdop = fields.Number(&pdopGiven);
    const double hdop = fields.Number(&hdopGiven);
    const double vdop = fields.Number(&vdopGiven);
    // The dilutions are fields of the text (not the checksum digits), 18
    // fields to 20 in all: the system of a newer receiver and the checksum
    // may follow. A sentence with fewer or more satellites than twelve is
    // none of the standard's, whose dilutions would be read from the wrong
    // fields.
    if (!fields.WithinText() || fields.Left(3) > 2)
        return false;
    if (!InRange(pdop, pdopGiven, 0.0, 999.9, "PDOP out of range") ||
        !InRange(hdop, hdopGiven, 0.0, 999.9, "HDOP out of range") ||
        !InRange(vdop, vdopGiven, 0.0, 999.9, "VDOP out of range"))
        return true;
    // One GSA of the epoch gave its solution's dilutions already: the
    // others of the epoch (of other systems) give the same, or none.
    if (m_epochDOPs)
        return true;
    // Fix type 1: no solution, whose dilutions say nothing. An empty field
    // is a dilution the receiver does not give.
    const bool solution = !FirstIs(type, '1');
    m_fix.m_PDOP = solution && pdopGiven ? ToFloat(pdop) : kNoDOP;
    m_fix.m_VDOP = solution && vdopGiven ? ToFloat(vdop) : kNoDOP;
    // The GSA belongs to the epoch of the timed sentence before it.
    m_dopMs = m_epoch == kNoEpoch ? kNoEpoch : m_epochMs;
    m_dopGGA = m_ggaCount;
    m_dopsHeld = true;
    m_epochDOPs = solution && (pdopGiven || vdopGiven);
    return true;
}
