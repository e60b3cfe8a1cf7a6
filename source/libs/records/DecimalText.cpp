#include "libs/records/DecimalText.h"

#include "libs/records/RecordLog.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Parsing

namespace DecimalText {
namespace {

// Exponent digits are read without limit; beyond this the result is 0 or
// infinite anyway, so the count stops growing.
const int kExponentLimit = 100000;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Up to 9 fraction digits (divisor grows while below 1e9).
const char* ReadFractionChunk(const char* p, double& integer, double& divisor, bool& any)
{
    std::uint32_t value = 0;
    std::uint32_t div = 1;
    while (IsDigit(*p) && div < 1000000000u) {
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        div *= 10u;
        ++p;
        any = true;
    }
    integer = value;
    divisor = div;
    return p;
}

} // namespace

double ParseDouble(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0.0;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    double sign = 1.0;
    if (*p == '+' || *p == '-') {
        if (*p == '-')
            sign = -1.0;
        ++p;
    }

    bool any = false;
    std::uint32_t first = 0;
    while (IsDigit(*p) && first < 100000000u) {
        first = first * 10u + static_cast<std::uint32_t>(*p - '0');
        ++p;
        any = true;
    }
    double value = first;
    if (IsDigit(*p)) {
        std::uint32_t second = 0;
        double scale = 1.0;
        while (IsDigit(*p) && second < 100000000u) {
            second = second * 10u + static_cast<std::uint32_t>(*p - '0');
            scale *= 10.0;
            ++p;
        }
        value = value * scale + second;
        while (IsDigit(*p)) {
            value *= 10.0;
            ++p;
        }
    }

    if (*p == '.') {
        ++p;
        if (IsDigit(*p)) {
            double integer = 0.0, divisor = 1.0;
            p = ReadFractionChunk(p, integer, divisor, any);
            value += integer / divisor;
            if (IsDigit(*p)) {
                double integer2 = 0.0, divisor2 = 1.0;
                p = ReadFractionChunk(p, integer2, divisor2, any);
                value += (integer2 / 1e9) / divisor2;
                while (IsDigit(*p))
                    ++p;
            }
        }
    }
    value *= sign;

    if (!any)
        return 0.0;

    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        int expSign = 1;
        if (*q == '+' || *q == '-') {
            if (*q == '-')
                expSign = -1;
            ++q;
        }
        if (IsDigit(*q)) {
            int exponent = 0;
            while (IsDigit(*q)) {
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (value != 0.0) // 0 times an overflowing power stays 0
                value *= IntegerPower(10.0, expSign * exponent);
            p = q;
        }
    }
    if (end)
        *end = p;
    return value;
}

double ParseDoubleOrNull(const char* text)
{
    const char* end = text;
    const double value = ParseDouble(text, &end);
    return end == text ? kNullValue : value;
}

int ParseIntBytes(const char* p, int length)
{
    int i = 0;
    while (i < length && (p[i] == ' ' || (p[i] >= 9 && p[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < length && (p[i] == '+' || p[i] == '-')) {
        negative = p[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < length && p[i] >= '0' && p[i] <= '9') {
        if (value < 10000000000LL)
            value = value * 10 + (p[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

double IntegerPower(double base, int n)
{
    if (n == 0)
        return 1.0;
    const int magnitude = n < 0 ? -n : n;
    if (magnitude < 8) {
        double product = 1.0;
        for (int i = 0; i < magnitude; ++i)
            product *= base;
        if (n < 0)
            return product == 0.0 ? 9.999999e300 : 1.0 / product;
        return product;
    }
    return Power(base, n);
}

double Power(double base, double exponent)
{
    if (exponent == 0.0)
        return 1.0;
    if (base == 0.0)
        return 0.0;
    return std::exp(std::log(base) * exponent);
}

} // namespace DecimalText

// ---------------------------------------------------------------------------
// CDecimalFormatter

namespace {

const int kSignificantDigits = 15;
// Padding beyond this is never asked for; it keeps the text inside kMaxText.
const int kMaxPadding = 120;

} // namespace

CDecimalFormatter::CDecimalFormatter(int precision, int minFractionDigits, int minIntegerDigits,
                                       bool showPlus, bool rounding)
    : m_ShowPlus(showPlus), m_Precision(-1), m_MinIntegerDigits(1), m_MinFractionDigits(0),
      m_Rounding(rounding), m_RoundingTerm(0.0)
{
    SetPrecision(precision);
    SetMinFractionDigits(minFractionDigits);
    SetMinIntegerDigits(minIntegerDigits);
    SetRounding(rounding);
}

CDecimalFormatter::~CDecimalFormatter() = default;

void CDecimalFormatter::SetPrecision(int precision)
{
    RECORDS_ASSERT(precision >= -1);
    m_Precision = precision < -1 ? -1 : precision;
    UpdateRoundingTerm();
}

void CDecimalFormatter::SetMinFractionDigits(int digits)
{
    RECORDS_ASSERT(digits >= -1);
    m_MinFractionDigits = digits < -1 ? 0 : digits;
}

void CDecimalFormatter::SetMinIntegerDigits(int digits)
{
    RECORDS_ASSERT(digits >= 0);
    m_MinIntegerDigits = digits < 0 ? 1 : digits;
}

void CDecimalFormatter::SetRounding(bool rounding)
{
    m_Rounding = rounding;
    UpdateRoundingTerm();
}

void CDecimalFormatter::UpdateRoundingTerm()
{
    m_RoundingTerm = 0.0;
    if (m_Rounding && m_Precision >= 0 && m_Precision <= 14) {
        double term = 0.5;
        for (int i = 0; i < m_Precision; ++i)
            term *= 0.1;
        m_RoundingTerm = term;
    }
}

void CDecimalFormatter::Decompose(double a, double& mantissa, int& exponent)
{
    if (a == 0.0) {
        mantissa = 0.0;
        exponent = 0;
        return;
    }
    int binary = 0;
    std::frexp(a, &binary);
    int e = static_cast<int>(std::floor(0.30102999566398119521 * binary));
    double m = a / std::pow(10.0, e) + std::ldexp(1.0, -52);
    if (m < 1.0) {
        m *= 10.0;
        --e;
    }
    if (m >= 10.0) {
        m /= 10.0;
        ++e;
    }
    mantissa = m;
    exponent = e;
}

int CDecimalFormatter::FormatTo(double value, char* out, int* pointPosition) const
{
    if (pointPosition)
        *pointPosition = -1;
    out[0] = '\0';
    if (value == DecimalText::kNullValue || !std::isfinite(value))
        return 0;

    const bool negative = value < 0.0;
    const double a = std::fabs(value) + m_RoundingTerm;
    double m = 0.0;
    int e = 0;
    Decompose(a, m, e);

    int n = 0, z = 0, l = 0;
    if (e < 0) {
        l = -e - 1;
    } else if (e < kSignificantDigits) {
        n = e + 1;
    } else {
        n = kSignificantDigits;
        z = e - (kSignificantDigits - 1);
    }

    bool isZero = true;
    // Integer part, written after room for the sign.
    char integer[kMaxText];
    int ni = 0;
    const int minInteger = m_MinIntegerDigits > kMaxPadding ? kMaxPadding : m_MinIntegerDigits;
    for (int i = n + z; i < minInteger; ++i)
        integer[ni++] = '0';
    for (int i = 0; i < n; ++i) {
        int d = static_cast<int>(std::floor(m));
        if (d < 0)
            d = 0;
        if (d > 9)
            d = 9;
        integer[ni++] = static_cast<char>('0' + d);
        if (d > 0)
            isZero = false;
        m = (m - d) * 10.0;
    }
    for (int i = 0; i < z; ++i)
        integer[ni++] = '0';

    int f = 0;
    if (m_Precision != -1 && m_Precision < l)
        l = m_Precision;
    if (n < kSignificantDigits && (m_Precision == -1 || l < m_Precision)) {
        f = kSignificantDigits - n;
        if (m_Precision != -1 && m_Precision < f + l)
            f = m_Precision - l;
    }
    if (f == 0 && m_MinFractionDigits != -1 && m_MinFractionDigits < l)
        l = m_MinFractionDigits;
    if (l > kMaxPadding)
        l = kMaxPadding; // only reached by values far below any table's precision

    char fraction[kMaxText];
    int nf = 0;
    for (int i = 0; i < l; ++i)
        fraction[nf++] = '0';
    int pending = 0;
    for (int i = 0; i < f; ++i) {
        int d = static_cast<int>(std::floor(m));
        if (d < 0)
            d = 0;
        if (d > 9)
            d = 9;
        if (d == 0) {
            ++pending;
        } else {
            for (; pending > 0; --pending)
                fraction[nf++] = '0';
            fraction[nf++] = static_cast<char>('0' + d);
            isZero = false;
        }
        m = (m - d) * 10.0;
    }
    const int minFraction = m_MinFractionDigits > kMaxPadding ? kMaxPadding : m_MinFractionDigits;
    const int precisionPad = m_Precision > kMaxPadding ? kMaxPadding : m_Precision;
    if (nf < minFraction) {
        while (nf < minFraction)
            fraction[nf++] = '0';
    } else if (m_MinFractionDigits == -1 && nf < precisionPad) {
        while (nf < precisionPad)
            fraction[nf++] = '0';
    }

    int len = 0;
    if (ni == 0 && nf == 0) {
        if (m_ShowPlus)
            out[len++] = '+';
        out[len++] = '0';
        out[len] = '\0';
        return len;
    }
    if (isZero) {
        if (m_ShowPlus)
            out[len++] = '+';
    } else if (negative) {
        out[len++] = '-';
    } else if (m_ShowPlus) {
        out[len++] = '+';
    }
    std::memcpy(out + len, integer, static_cast<std::size_t>(ni));
    len += ni;
    if (nf > 0) {
        if (pointPosition)
            *pointPosition = len;
        out[len++] = '.';
        std::memcpy(out + len, fraction, static_cast<std::size_t>(nf));
        len += nf;
    }
    out[len] = '\0';
    return len;
}
