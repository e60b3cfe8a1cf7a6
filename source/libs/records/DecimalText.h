#ifndef LIBS_RECORDS_DECIMALTEXT_H
#define LIBS_RECORDS_DECIMALTEXT_H

// The decimal text of the data-card tables, both ways, on plain char
// buffers: a double into text (CDecimalFormatter) and text back into
// numbers (DecimalText::Parse...). The dBase cells (DbaseCells.h) and the
// importers of the field files use these.

namespace DecimalText {

// The null value of the tables: no number.
const double kNullValue = 1e308;

// The number at the start of text (white space skipped; "e", "E", "d" or "D"
// exponents); *end (optional) is where it stops, or text when none was read.
double ParseDouble(const char* text, const char** end = nullptr);
// ParseDouble, but the null value when no number was read.
double ParseDoubleOrNull(const char* text);
// Digits read as a decimal integer from a run of bytes (not zero-terminated):
// optional white space, optional sign, digits; 0 when there are none.
// Clamped to the int range instead of overflowing.
int ParseIntBytes(const char* p, int length);

double IntegerPower(double base, int n);
double Power(double base, double exponent);

} // namespace DecimalText

// Turns a double into decimal text: at most 15 significant digits, optional
// rounding at the precision, zero padding of the integer and fraction parts,
// an optional plus sign and never a negative zero. The null value and
// non-finite values give the empty text.
class CDecimalFormatter
{
public:
    // Longest text FormatTo writes (padding settings are limited to fit).
    enum { kMaxText = 512 };

    CDecimalFormatter(int precision = -1, int minFractionDigits = 0, int minIntegerDigits = 1,
                      bool showPlus = false, bool rounding = true);
    virtual ~CDecimalFormatter();

    // The text into buffer (kMaxText + 1 bytes, NUL-terminated); returns its
    // length. No allocation: the table writers call this per value.
    // pointPosition (optional) receives the index of the '.' or -1.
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
