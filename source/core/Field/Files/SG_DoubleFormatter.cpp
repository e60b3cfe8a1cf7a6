#include "core/Field/Files/SG_DoubleFormatter.h"

#include "utilities/ProgramLog.h"

#include <cmath>
#include <cstring>

namespace {

const double kNullDouble = 1e308;
const int kSignificantDigits = 15;
// Padding beyond this is never asked for; it keeps the text inside kMaxText.
const int kMaxPadding = 120;

} // namespace

SG_DoubleFormatter::SG_DoubleFormatter(int precision, int minFractionDigits, int minIntegerDigits,
                                       bool showPlus, bool rounding)
    : m_ShowPlus(showPlus), m_Precision(-1), m_MinIntegerDigits(1), m_MinFractionDigits(0),
      m_Rounding(rounding), m_RoundingTerm(0.0)
{
    SetPrecision(precision);
    SetMinFractionDigits(minFractionDigits);
    SetMinIntegerDigits(minIntegerDigits);
    SetRounding(rounding);
}

SG_DoubleFormatter::~SG_DoubleFormatter() = default;

void SG_DoubleFormatter::SetPrecision(int precision)
{
    PELVAN_ASSERT(precision >= -1);
    m_Precision = precision < -1 ? -1 : precision;
    UpdateRoundingTerm();
}

void SG_DoubleFormatter::SetMinFractionDigits(int digits)
{
    PELVAN_ASSERT(digits >= -1);
    m_MinFractionDigits = digits < -1 ? 0 : digits;
}

void SG_DoubleFormatter::SetMinIntegerDigits(int digits)
{
    PELVAN_ASSERT(digits >= 0);
    m_MinIntegerDigits = digits < 0 ? 1 : digits;
}

void SG_DoubleFormatter::SetRounding(bool rounding)
{
    m_Rounding = rounding;
    UpdateRoundingTerm();
}

void SG_DoubleFormatter::UpdateRoundingTerm()
{
    m_RoundingTerm = 0.0;
    if (m_Rounding && m_Precision >= 0 && m_Precision <= 14) {
        double term = 0.5;
        for (int i = 0; i < m_Precision; ++i)
            term *= 0.1;
        m_RoundingTerm = term;
    }
}

void SG_DoubleFormatter::Decompose(double a, double& mantissa, int& exponent)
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

int SG_DoubleFormatter::FormatTo(double value, char* out, int* pointPosition) const
{
    if (pointPosition)
        *pointPosition = -1;
    out[0] = '\0';
    if (value == kNullDouble || !std::isfinite(value))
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

QString SG_DoubleFormatter::Format(double value, int* pointPosition) const
{
    char buffer[kMaxText + 1];
    const int len = FormatTo(value, buffer, pointPosition);
    return QString::fromLatin1(buffer, len);
}
