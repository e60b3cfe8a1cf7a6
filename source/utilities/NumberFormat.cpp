#include "utilities/NumberFormat.h"

#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace {

// Written on the GUI thread, read by formats on any thread.
std::atomic<int> g_numberFormatUnits{eMeters};

// The number at the start of a formatted text ("11.99" of "11.99\"").
double LeadingNumber(const QString& text)
{
    int end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (!(c.isDigit() || c == '.' || c == '-' || c == '+'))
            break;
        ++end;
    }
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

void SetNumberFormatUnits(int unitsToCache)
{
    PELVAN_ASSERT(unitsToCache >= eMeters);
    PELVAN_ASSERT(unitsToCache <= eImperialDecimalFeet);
    g_numberFormatUnits.store(unitsToCache, std::memory_order_relaxed);
}

int GetNumberFormatUnits()
{
    return g_numberFormatUnits.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------

CDecimalFormat::CDecimalFormat(int minimumDecimals, int precision, int maximumSignificant)
    : m_minimumDecimals(minimumDecimals), m_precision(precision),
      m_maximumSignificant(maximumSignificant)
{
}

QString CDecimalFormat::Format(double value) const
{
    QString text = QString::asprintf("%.*f", m_precision < 0 ? 0 : m_precision, value);

    const int point = text.indexOf('.');
    if (point >= 0) {
        const int decimals = static_cast<int>(text.size()) - point - 1;
        if (decimals < m_minimumDecimals)
            text.append(QString(m_minimumDecimals - decimals, '0'));
    } else if (m_minimumDecimals > 0) {
        text.append('.');
        text.append(QString(m_minimumDecimals, '0'));
    }

    // Count significant digits from the left: leading zeros do not count.
    int counted = 0;
    bool afterPoint = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c == '-')
            continue;
        if (counted == 0 && c == '0')
            continue;
        ++counted;
        if (counted > m_maximumSignificant) {
            if (afterPoint) {
                text.truncate(i);
                break;
            }
            text[i] = '0';
        }
    }

    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

CPercentFormat::CPercentFormat(int minimumDecimals, int precision)
    : CDecimalFormat(minimumDecimals, precision, 10)
{
}

QString CPercentFormat::Format(double value) const
{
    return CDecimalFormat::Format(value) + '%';
}

CUnitSuffixFormat::CUnitSuffixFormat(const CNumberFormat* inner, const CUnit& unit)
    : m_unit(unit), m_pInner(inner)
{
}

QString CUnitSuffixFormat::Format(double value) const
{
    const QString number = m_pInner ? m_pInner->Format(value) : QString::number(value);
    return number + QString::fromLatin1(m_unit.GetName());
}

CFeetInchesFormat::CFeetInchesFormat(const CNumberFormat* inner) : m_pInner(inner) {}

QString CFeetInchesFormat::Format(double value) const
{
    const bool negative = value < 0.0;
    const double magnitude = std::fabs(value);
    // Beyond the range of an int no feet-and-inches text makes sense.
    if (!(magnitude < 2.0e9))
        return QCoreApplication::translate("CNumberFormat", "n/a");

    long long wholeFeet = static_cast<long long>(std::floor(magnitude));
    double inches = (magnitude - static_cast<double>(wholeFeet)) * 12.0;
    if (inches < 0.0)
        inches = 0.0;

    auto inchText = [this](double inchValue) {
        return m_pInner ? m_pInner->Format(inchValue) : QString::number(inchValue);
    };
    QString inchesText = inchText(inches);
    // 11.96 inches shown with one decimal are "12.0": that is the next foot.
    if (LeadingNumber(inchesText) >= 12.0) {
        ++wholeFeet;
        inchesText = inchText(0.0);
    }

    QString text = QString::number(negative ? -wholeFeet : wholeFeet) + "' " + inchesText + '"';
    // Less than a foot below zero: the sign goes in front, unless the inches
    // show as zero too.
    if (negative && wholeFeet == 0 && LeadingNumber(inchesText) != 0.0)
        text.prepend('-');
    return text;
}

CUnitsSystemFormat::CUnitsSystemFormat(const CNumberFormat* metric,
                                       const CNumberFormat* imperial,
                                       const CNumberFormat* decimalFeet, double factor)
    : m_factor(factor), m_pMetric(metric), m_pImperial(imperial), m_pDecimalFeet(decimalFeet)
{
}

QString CUnitsSystemFormat::Format(double value) const
{
    if (value == kFPLNullDouble)
        return QCoreApplication::translate("CNumberFormat", "n/a");
    const CNumberFormat* format = nullptr;
    double shown = value;
    switch (GetNumberFormatUnits()) {
    case eMeters:
        format = m_pMetric;
        break;
    case eImperialFeetAndInches:
        format = m_pImperial;
        shown = value * m_factor;
        break;
    default:
        format = m_pDecimalFeet;
        shown = value * m_factor;
        break;
    }
    return format ? format->Format(shown) : QString::number(shown);
}

// ---------------------------------------------------------------------------
// The shared instances, each after the formats it points to.

const CDecimalFormat kFormat2Dp3Sig(0, 2, 3);
const CDecimalFormat kFormat1Dp3Sig(0, 1, 3);
const CDecimalFormat kFormat1Dp2Sig(0, 1, 2);
const CDecimalFormat kFormat1Dp4Sig(0, 1, 4);
const CDecimalFormat kFormat2Dp4Sig(0, 2, 4);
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
const CDecimalFormat kFormat1Dp6Sig(0, 1, 6);
const CUnitSuffixFormat kFormatHectares1Dp6Sig(&kFormat1Dp6Sig, kUnitHectares);
const CUnitSuffixFormat kFormatAcres1Dp6Sig(&kFormat1Dp6Sig, kUnitAcres);

// Factors: 1 of the metric unit expressed in the imperial one.
const CUnitsSystemFormat kFormatApplicationRate(
    &kFormatLitresPerHectare2Dp4Sig, &kFormatGallonsPerAcre2Dp4Sig,
    &kFormatGallonsPerAcre2Dp4Sig, kUnitLitresPerHectare.Convert(kUnitGallonsPerAcre, 1.0));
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
const CUnitsSystemFormat kFormatLength1Dp(&kFormatMetres1Dp, &kFormatFeetInches1Dp,
                                          &kFormatFeet1Dp, kUnitMetres.Convert(kUnitFeet, 1.0));
const CUnitsSystemFormat kFormatLength3Dp(&kFormatMetres3Dp, &kFormatFeetInches2Dp,
                                          &kFormatFeet3Dp, kUnitMetres.Convert(kUnitFeet, 1.0));
const CUnitsSystemFormat kFormatArea1Dp(&kFormatHectares1Dp, &kFormatAcres1Dp, &kFormatAcres1Dp,
                                        kUnitHectares.Convert(kUnitAcres, 1.0));
const CUnitsSystemFormat kFormatSpeed(&kFormatKph1Dp, &kFormatMph1Dp, &kFormatMph1Dp,
                                      kUnitKilometresPerHour.Convert(kUnitMilesPerHour, 1.0));
