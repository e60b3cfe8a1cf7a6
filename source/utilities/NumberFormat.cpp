/*
 * Turns numbers into display text by composing small format objects. A decimal format writes and
 * trims the digits, suffix and feet-and-inches formats wrap another format and add unit marks, and
 * a units-system format picks one of three formats by the cached units setting, scaling the value
 * for the two imperial ones. Each appends to a CTextBuilder, so nested formats write into one
 * text. The shared instances at the end hold plain pointers to one another, so a format must
 * outlive those that wrap it. The units setting is the only state here that changes after
 * start-up.
 */
#include "utilities/NumberFormat.h"

#include "utilities/ProgramLog.h"
#include "utilities/TextBuilder.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Written on the GUI thread, read by formats on any thread.
std::atomic<int> g_numberFormatUnits{eMeters};

// The number at the start of a formatted text ("11.99" of "11.99\"").
double LeadingNumber(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (!(c.isDigit() || c == '.' || c == '-' || c == '+'))
            break;
        ++end;
    }
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    // Text without a leading number, such as "n/a", counts as 0, so it neither carries into the
    // feet nor earns a minus sign in CFeetInchesFormat.
    return ok ? value : 0.0;
}

QString NotAvailable()
{
    return QCoreApplication::translate("CNumberFormat", "n/a");
}

// The decimal format's rule on a text of `size` chars in `text` (room for
// `room`): at least `minimumDecimals` decimals, digits beyond
// `maximumSignificant` dropped after the point or written as 0 before it,
// no point left at the end. The new length.
int LimitDigits(char* text, int size, int room, int minimumDecimals, int maximumSignificant)
{
    // Zeros are added first and digits limited afterwards, so the significant-digit limit wins
    // over minimumDecimals. Digits are cut, not rounded: with a limit of 3, "12.37" becomes
    // "12.3", and "1234.56" becomes "1230." and then "1230".
    int point = -1;
    for (int i = 0; i < size; ++i)
        if (text[i] == '.') {
            point = i;
            break;
        }
    if (point >= 0) {
        for (int decimals = size - point - 1; decimals < minimumDecimals && size < room; ++decimals)
            text[size++] = '0';
    } else if (minimumDecimals > 0 && size < room) {
        text[size++] = '.';
        for (int i = 0; i < minimumDecimals && size < room; ++i)
            text[size++] = '0';
    }

    // Count significant digits from the left: leading zeros do not count.
    int counted = 0;
    bool afterPoint = false;
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c == '-')
            continue;
        // Zeros ahead of the first other digit are skipped on both sides of the point, so "0.0123"
        // has three significant digits.
        if (counted == 0 && c == '0')
            continue;
        ++counted;
        if (counted > maximumSignificant) {
            if (afterPoint) {
                size = i;
                break;
            }
            // A digit before the point keeps its place as 0, since removing it would change the
            // number's magnitude.
            text[i] = '0';
        }
    }
    if (size > 0 && text[size - 1] == '.')
        --size;
    return size;
}

} // namespace

// An empty name answers true so that AppendUnitName adds no stray blank for it. The degree sign
// counts only when it is the whole name; a longer name that starts with it is set off by a blank.
bool UnitFollowsNumberDirectly(QStringView name)
{
    if (name.isEmpty())
        return true;
    const QChar first = name.front();
    return first == QLatin1Char('\'') || first == QLatin1Char('"') ||
           (name.size() == 1 && first == QChar(0x00B0));
}

namespace {
// A unit's name as the screen writes it: the stored names spell a square or
// a cube with a caret ("m^3", "ft^2"), the screen with the superscript ("m³").
inline QChar Character(QChar c) { return c; }
// The two overloads let AppendWithPowers walk UTF-16 text and Latin-1 bytes with the same loop.
inline QChar Character(unsigned char latin1) { return QLatin1Char(static_cast<char>(latin1)); }

template <typename Char>
void AppendWithPowers(CTextBuilder& out, const Char* name, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = Character(name[i]);
        // Past the end this is a null character, so a caret in last place is copied as it stands,
        // as is one before anything but 2 or 3.
        const QChar next = i + 1 < size ? Character(name[i + 1]) : QChar();
        if (c == QLatin1Char('^') && (next == QLatin1Char('2') || next == QLatin1Char('3'))) {
            out.Append(next == QLatin1Char('2') ? QChar(0x00B2) : QChar(0x00B3));
            // Skips the digit too, since the superscript stands for both characters: "ft^2" is
            // four characters in and three out.
            ++i;
            continue;
        }
        out.Append(c);
    }
}
} // namespace

QString UnitNameAsShown(QStringView name)
{
    CTextBuilder text;
    AppendWithPowers(text, name.data(), name.size());
    return text.ToString();
}

void AppendUnitName(CTextBuilder& out, QStringView name)
{
    if (!UnitFollowsNumberDirectly(name))
        out.Append(QLatin1Char(' '));
    if (!name.contains(QLatin1Char('^')))
        out.Append(name);
    else
        AppendWithPowers(out, name.data(), name.size());
}

void AppendUnitName(CTextBuilder& out, const char* latin1Name)
{
    // A null name is treated like an empty one and adds nothing.
    const char* name = latin1Name ? latin1Name : "";
    const QChar first = QLatin1Char(name[0]);
    // The Latin-1 degree sign is one byte, so a name of one byte is the mark
    // only when that byte is 0xB0.
    const bool direct = name[0] == '\0' || name[0] == '\'' || name[0] == '"' ||
                        (first == QChar(0x00B0) && name[1] == '\0');
    if (!direct)
        out.Append(QLatin1Char(' '));
    // Names without a caret are appended in one go; the others go character by character, cast to
    // unsigned char to select the byte overload of Character.
    if (!std::strchr(name, '^'))
        out.AppendLatin1(name);
    else
        AppendWithPowers(out, reinterpret_cast<const unsigned char*>(name),
                         static_cast<qsizetype>(std::strlen(name)));
}

QString WithUnitName(const QString& number, QStringView name)
{
    CTextBuilder text;
    text.Append(number);
    AppendUnitName(text, name);
    return text.ToString();
}

void SetNumberFormatUnits(int unitsToCache)
{
    PELVAN_ASSERT(unitsToCache >= eMeters);
    PELVAN_ASSERT(unitsToCache <= eImperialDecimalFeet);
    // Relaxed order is enough because this one number is all that is shared: no other data is
    // published along with it.
    g_numberFormatUnits.store(unitsToCache, std::memory_order_relaxed);
}

int GetNumberFormatUnits()
{
    return g_numberFormatUnits.load(std::memory_order_relaxed);
}

// Format and Write cannot differ in their text, since this only collects what the derived class's
// Write appends.
QString CNumberFormat::Format(double value) const
{
    CTextBuilder text;
    Write(text, value);
    return text.ToString();
}

// ---------------------------------------------------------------------------

CDecimalFormat::CDecimalFormat(int minimumDecimals, int precision, int maximumSignificant)
    : m_minimumDecimals(minimumDecimals), m_precision(precision),
      m_maximumSignificant(maximumSignificant)
{
}

void CDecimalFormat::Write(CTextBuilder& out, double value) const
{
    // A negative precision is taken as 0 decimals.
    const int precision = m_precision < 0 ? 0 : m_precision;
    char text[128];
    const int room = static_cast<int>(sizeof text);
    // The writer gets 96 of the 128 bytes. The 32 held back are room for LimitDigits to add a
    // point and up to 31 zeros, which is why a minimum of 32 or more decimals takes the path
    // below.
    int size = FormatFixedDecimals(text, room - 32, value, precision);
    if (size >= 0 && m_minimumDecimals < 32) {
        out.AppendLatin1(text, LimitDigits(text, size, room, m_minimumDecimals, m_maximumSignificant));
        return;
    }
    // What the writer declines (no finite number, very large, many
    // decimals): the same rule over Qt's own text.
    QByteArray wide = QString::asprintf("%.*f", precision, value).toLatin1();
    // Grows the array by the point and the zeros that LimitDigits may add. The call below
    // subtracts the same amount again to pass the length of the real text, with the grown size as
    // the room.
    wide.resize(wide.size() + (m_minimumDecimals > 0 ? m_minimumDecimals + 1 : 0));
    size = LimitDigits(wide.data(), static_cast<int>(wide.size() - (m_minimumDecimals > 0 ? m_minimumDecimals + 1 : 0)),
                       static_cast<int>(wide.size()), m_minimumDecimals, m_maximumSignificant);
    out.AppendLatin1(wide.constData(), size);
}

CPercentFormat::CPercentFormat(int minimumDecimals, int precision)
    : CDecimalFormat(minimumDecimals, precision, 10)
{
}

void CPercentFormat::Write(CTextBuilder& out, double value) const
{
    // The value is written as it is, not multiplied by 100: with kFormatPercent3Dp, 12.5 becomes
    // "12.500 %". The qualified call reaches the base class's digits instead of calling this
    // override again.
    CDecimalFormat::Write(out, value);
    AppendUnitName(out, "%");
}

// The unit is copied into the format, but inner is kept only as a pointer and must stay alive as
// long as this object.
CUnitSuffixFormat::CUnitSuffixFormat(const CNumberFormat* inner, const CUnit& unit)
    : m_unit(unit), m_pInner(inner)
{
}

// Nothing is converted here: value must already be in m_unit. Without an inner format Qt's default
// number text is used.
void CUnitSuffixFormat::Write(CTextBuilder& out, double value) const
{
    if (m_pInner)
        m_pInner->Write(out, value);
    else
        out.Append(QString::number(value));
    AppendUnitName(out, m_unit.GetName());
}

CFeetInchesFormat::CFeetInchesFormat(const CNumberFormat* inner) : m_pInner(inner) {}

void CFeetInchesFormat::Write(CTextBuilder& out, double value) const
{
    const bool negative = value < 0.0;
    const double magnitude = std::fabs(value);
    // Beyond the range of an int no feet-and-inches text makes sense.
    if (!(magnitude < 2.0e9)) {
        out.Append(NotAvailable());
        return;
    }

    // Feet and inches are split from the magnitude, because floor on a negative value would round
    // away from zero: -5.5 would become -6 feet.
    long long wholeFeet = static_cast<long long>(std::floor(magnitude));
    double inches = (magnitude - static_cast<double>(wholeFeet)) * 12.0;
    if (inches < 0.0)
        inches = 0.0;

    CTextBuilder inchesText;
    // Clears the text first, so a second call replaces the inches instead of appending to them.
    auto inchText = [this, &inchesText](double inchValue) {
        inchesText.Clear();
        if (m_pInner)
            m_pInner->Write(inchesText, inchValue);
        else
            inchesText.Append(QString::number(inchValue));
    };
    inchText(inches);
    // 11.96 inches shown with one decimal are "12.0": that is the next foot.
    if (LeadingNumber(inchesText.View()) >= 12.0) {
        ++wholeFeet;
        inchText(0.0);
    }

    // Less than a foot below zero: the sign goes in front, unless the inches
    // show as zero too.
    if (negative && wholeFeet == 0 && LeadingNumber(inchesText.View()) != 0.0)
        out.Append(QLatin1Char('-'));
    // An integer zero carries no sign, so -0.5 feet needs the minus written above to read -0'
    // 6.0", while -5.5 gets its sign here. A value such as -0.001 feet shows zero inches and stays
    // unsigned.
    out.AppendInt(negative ? -wholeFeet : wholeFeet);
    out.AppendLatin1("' ", 2);
    out.Append(inchesText.View());
    out.Append(QLatin1Char('"'));
}

CUnitsSystemFormat::CUnitsSystemFormat(const CNumberFormat* metric,
                                       const CNumberFormat* imperial,
                                       const CNumberFormat* decimalFeet, double factor)
    : m_factor(factor), m_pMetric(metric), m_pImperial(imperial), m_pDecimalFeet(decimalFeet)
{
}

void CUnitsSystemFormat::Write(CTextBuilder& out, double value) const
{
    // The marker is matched exactly and before any scaling, since a scaled marker would no longer
    // compare equal and would be shown as a number.
    if (value == kFPLNullDouble) {
        out.Append(NotAvailable());
        return;
    }
    const CNumberFormat* format = nullptr;
    double shown = value;
    // The setting is read once per call, so the format and the scaling belong together even if
    // another thread changes the units meanwhile.
    switch (GetNumberFormatUnits()) {
    case eMeters:
        format = m_pMetric;
        break;
    case eImperialFeetAndInches:
        format = m_pImperial;
        shown = value * m_factor;
        break;
    // Takes decimal feet and also any stored value outside the known range.
    default:
        format = m_pDecimalFeet;
        shown = value * m_factor;
        break;
    }
    if (format)
        format->Write(out, shown);
    else
        out.Append(QString::number(shown));
}

// ---------------------------------------------------------------------------
// The shared instances, each after the formats it points to.

const CDecimalFormat kFormat2Dp3Sig(0, 2, 3);
const CDecimalFormat kFormat1Dp3Sig(0, 1, 3);
// Rounding to the decimals comes first and the digit limit second: 123.4 reads "120" here and
// "123" with a limit of three.
const CDecimalFormat kFormat1Dp2Sig(0, 1, 2);
const CDecimalFormat kFormat1Dp4Sig(0, 1, 4);
const CDecimalFormat kFormat2Dp4Sig(0, 2, 4);
// Ten digits leave ordinary values uncut, so in these formats the number of decimals decides the
// text.
const CDecimalFormat kFormat1Dp(0, 1, 10);
const CDecimalFormat kFormat2Dp(0, 2, 10);
const CDecimalFormat kFormat3Dp(0, 3, 10);

const CUnitSuffixFormat kFormatMetres1Dp(&kFormat1Dp, kUnitMetres);
const CUnitSuffixFormat kFormatMetres3Dp(&kFormat3Dp, kUnitMetres);
const CUnitSuffixFormat kFormatFeet1Dp(&kFormat1Dp, kUnitFeet);
const CUnitSuffixFormat kFormatFeet3Dp(&kFormat3Dp, kUnitFeet);
const CUnitSuffixFormat kFormatCentimetres1Dp(&kFormat1Dp, kUnitCentimetres);
const CUnitSuffixFormat kFormatHectares1Dp(&kFormat1Dp, kUnitHectares);
const CUnitSuffixFormat kFormatAcres1Dp(&kFormat1Dp, kUnitAcres);
// The feet-and-inches formats take no unit, as they write their own marks; the inner format sets
// only the decimals of the inches.
const CFeetInchesFormat kFormatFeetInches1Dp(&kFormat1Dp);
const CFeetInchesFormat kFormatFeetInches2Dp(&kFormat2Dp);
const CUnitSuffixFormat kFormatInches2Dp4Sig(&kFormat2Dp4Sig, kUnitInches);
const CUnitSuffixFormat kFormatInches1Dp3Sig(&kFormat1Dp3Sig, kUnitInches);

const CUnitSuffixFormat kFormatLitresPerHectare1Dp3Sig(&kFormat1Dp3Sig, kUnitLitresPerHectare);
const CUnitSuffixFormat kFormatGallonsPerAcre1Dp3Sig(&kFormat1Dp3Sig, kUnitGallonsPerAcre);
const CUnitSuffixFormat kFormatKilogramsPerHectare1Dp3Sig(&kFormat1Dp3Sig,
                                                          kUnitKilogramsPerHectare);
const CUnitSuffixFormat kFormatPoundsPerAcre1Dp3Sig(&kFormat1Dp3Sig, kUnitPoundsPerAcre);
const CUnitSuffixFormat kFormatThousandSeedsPerHectare1Dp3Sig(&kFormat1Dp3Sig,
                                                              kUnitThousandSeedsPerHectare);
const CUnitSuffixFormat kFormatThousandSeedsPerAcre1Dp3Sig(&kFormat1Dp3Sig,
                                                           kUnitThousandSeedsPerAcre);
const CUnitSuffixFormat kFormatLitresPerHectare2Dp4Sig(&kFormat2Dp4Sig, kUnitLitresPerHectare);
const CUnitSuffixFormat kFormatGallonsPerAcre2Dp4Sig(&kFormat2Dp4Sig, kUnitGallonsPerAcre);
const CUnitSuffixFormat kFormatKilogramsPerHectare2Dp4Sig(&kFormat2Dp4Sig,
                                                          kUnitKilogramsPerHectare);
const CUnitSuffixFormat kFormatPoundsPerAcre2Dp4Sig(&kFormat2Dp4Sig, kUnitPoundsPerAcre);
const CUnitSuffixFormat kFormatThousandSeedsPerHectare2Dp4Sig(&kFormat2Dp4Sig,
                                                              kUnitThousandSeedsPerHectare);
const CUnitSuffixFormat kFormatThousandSeedsPerAcre2Dp4Sig(&kFormat2Dp4Sig,
                                                           kUnitThousandSeedsPerAcre);

const CPercentFormat kFormatPercent3Dp(3, 3);
const CUnitSuffixFormat kFormatCubicYards1Dp(&kFormat1Dp, kUnitCubicYards);
const CUnitSuffixFormat kFormatCubicMetres1Dp(&kFormat1Dp, kUnitCubicMetres);
const CUnitSuffixFormat kFormatKph1Dp(&kFormat1Dp, kUnitKilometresPerHour);
const CUnitSuffixFormat kFormatMph1Dp(&kFormat1Dp, kUnitMilesPerHour);
// Six digits shorten large values: 1234567.8 reads "1234560" here, but "1234567.8" with
// kFormat1Dp.
const CDecimalFormat kFormat1Dp6Sig(0, 1, 6);
const CUnitSuffixFormat kFormatHectares1Dp6Sig(&kFormat1Dp6Sig, kUnitHectares);
const CUnitSuffixFormat kFormatAcres1Dp6Sig(&kFormat1Dp6Sig, kUnitAcres);

// Factors: 1 of the metric unit expressed in the imperial one.
const CUnitsSystemFormat kFormatApplicationRate(
    &kFormatLitresPerHectare2Dp4Sig, &kFormatGallonsPerAcre2Dp4Sig,
    &kFormatGallonsPerAcre2Dp4Sig, kUnitLitresPerHectare.Convert(kUnitGallonsPerAcre, 1.0));
// Outside the length formats below, feet-and-inches and decimal feet do not differ, so the same
// imperial format is passed twice.
const CUnitsSystemFormat kFormatMassRate(
    &kFormatKilogramsPerHectare2Dp4Sig, &kFormatPoundsPerAcre2Dp4Sig, &kFormatPoundsPerAcre2Dp4Sig,
    kUnitKilogramsPerHectare.Convert(kUnitPoundsPerAcre, 1.0));
const CUnitsSystemFormat kFormatSeedRate(
    &kFormatThousandSeedsPerHectare2Dp4Sig, &kFormatThousandSeedsPerAcre2Dp4Sig,
    &kFormatThousandSeedsPerAcre2Dp4Sig,
    kUnitThousandSeedsPerHectare.Convert(kUnitThousandSeedsPerAcre, 1.0));
const CUnitsSystemFormat kFormatSmallLength(&kFormatCentimetres1Dp, &kFormatInches2Dp4Sig,
                                            &kFormatInches2Dp4Sig,
                                            kUnitCentimetres.Convert(kUnitInches, 1.0));
const CUnitsSystemFormat kFormatArea6Sig(&kFormatHectares1Dp6Sig, &kFormatAcres1Dp6Sig,
                                         &kFormatAcres1Dp6Sig,
                                         kUnitHectares.Convert(kUnitAcres, 1.0));
const CUnitsSystemFormat kFormatVolume(&kFormatCubicMetres1Dp, &kFormatCubicYards1Dp,
                                       &kFormatCubicYards1Dp,
                                       kUnitCubicMetres.Convert(kUnitCubicYards, 1.0));
// Here the two imperial forms part. With about 3.28084 feet to the metre, 2 m is 6.56168 feet: 6'
// 6.7" in feet and inches, or 6.6 with the unit's name in decimal feet.
const CUnitsSystemFormat kFormatLength1Dp(&kFormatMetres1Dp, &kFormatFeetInches1Dp,
                                          &kFormatFeet1Dp, kUnitMetres.Convert(kUnitFeet, 1.0));
const CUnitsSystemFormat kFormatLength3Dp(&kFormatMetres3Dp, &kFormatFeetInches2Dp,
                                          &kFormatFeet3Dp, kUnitMetres.Convert(kUnitFeet, 1.0));
const CUnitsSystemFormat kFormatArea1Dp(&kFormatHectares1Dp, &kFormatAcres1Dp, &kFormatAcres1Dp,
                                        kUnitHectares.Convert(kUnitAcres, 1.0));
const CUnitsSystemFormat kFormatSpeed(&kFormatKph1Dp, &kFormatMph1Dp, &kFormatMph1Dp,
                                      kUnitKilometresPerHour.Convert(kUnitMilesPerHour, 1.0));
