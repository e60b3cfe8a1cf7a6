#ifndef FIELDFILES_SG_DOUBLEFORMATTER_H
#define FIELDFILES_SG_DOUBLEFORMATTER_H

// Turns a double into the decimal text of the data-card tables: at most 15
// significant digits, optional rounding at the precision, zero padding of the
// integer and fraction parts, an optional plus sign and never a negative zero.
// The null value 1e308 and non-finite values give the empty text.

#include <QString>

class SG_DoubleFormatter
{
public:
    // Longest text Format writes (padding settings are limited to fit).
    enum { kMaxText = 512 };

    SG_DoubleFormatter(int precision = -1, int minFractionDigits = 0, int minIntegerDigits = 1,
                       bool showPlus = false, bool rounding = true);
    virtual ~SG_DoubleFormatter();

    // pointPosition (optional) receives the index of the '.' or -1.
    virtual QString Format(double value, int* pointPosition = nullptr) const;

    // The same text into buffer (kMaxText + 1 bytes, NUL-terminated); returns
    // its length. No allocation: the table writers call this per value.
    int FormatTo(double value, char* buffer, int* pointPosition = nullptr) const;

    void SetPrecision(int precision);
    void SetMinFractionDigits(int digits);
    void SetMinIntegerDigits(int digits);
    void SetRounding(bool rounding);
    void SetShowPlus(bool showPlus) { m_ShowPlus = showPlus; }

    int GetPrecision() const { return m_Precision; }
    int GetMinFractionDigits() const { return m_MinFractionDigits; }
    int GetMinIntegerDigits() const { return m_MinIntegerDigits; }
    bool GetRounding() const { return m_Rounding; }
    bool GetShowPlus() const { return m_ShowPlus; }

    // a = m x 10^e with m in [1, 10) (m = e = 0 for a = 0).
    static void Decompose(double a, double& mantissa, int& exponent);

private:
    void UpdateRoundingTerm();

    bool m_ShowPlus;
    int m_Precision;
    int m_MinIntegerDigits;
    int m_MinFractionDigits;
    bool m_Rounding;
    double m_RoundingTerm;
};

#endif
