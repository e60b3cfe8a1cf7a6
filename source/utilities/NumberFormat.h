#ifndef UTILITIES_NUMBERFORMAT_H
#define UTILITIES_NUMBERFORMAT_H

// Number formats: the one place windows turn numbers into display text. A
// format writes a fixed number of decimals within a limit of significant
// digits, optionally followed by a unit name; the units-system formats pick
// the metric, feet-and-inches or decimal-feet form from the cached units
// system (SetNumberFormatUnits). Their feet are international feet
// (0.3048 m), taken from the units table.
//
// The shared instances below are built at start-up and never change, so any
// thread may use them.

#include "utilities/Unit.h"

#include <QString>

class CTextBuilder;

class CNumberFormat
{
public:
    virtual ~CNumberFormat() = default;
    // The text of value.
    QString Format(double value) const;
    // Appends the same text to out; the formats here take nothing from the
    // heap for a number they can show (a text made on every fix).
    virtual void Write(CTextBuilder& out, double value) const = 0;
};

// Fixed notation with `precision` decimals, at least `minimumDecimals`
// decimals, and digits beyond `maximumSignificant` dropped (after the point)
// or written as 0 (before it).
class CDecimalFormat : public CNumberFormat
{
public:
    CDecimalFormat(int minimumDecimals, int precision, int maximumSignificant);
    void Write(CTextBuilder& out, double value) const override;

protected:
    int m_minimumDecimals;
    int m_precision;
    int m_maximumSignificant;
};

// The decimal text, a blank and "%"; at most 10 significant digits.
class CPercentFormat : public CDecimalFormat
{
public:
    CPercentFormat(int minimumDecimals, int precision);
    void Write(CTextBuilder& out, double value) const override;
};

// The inner format's text, a blank and the unit's name; a foot or inch mark
// follows the number directly.
class CUnitSuffixFormat : public CNumberFormat
{
public:
    CUnitSuffixFormat(const CNumberFormat* inner, const CUnit& unit);
    void Write(CTextBuilder& out, double value) const override;

private:
    CUnit m_unit;
    const CNumberFormat* m_pInner; // not owned
};

// A value in feet as whole feet, "' ", the inner format's inches and the
// inch mark. Inches that the inner format shows as 12 carry into the feet.
class CFeetInchesFormat : public CNumberFormat
{
public:
    explicit CFeetInchesFormat(const CNumberFormat* inner);
    void Write(CTextBuilder& out, double value) const override;

private:
    const CNumberFormat* m_pInner; // not owned
};

// "n/a" for the null value; otherwise the metric format of the value, or the
// imperial or decimal-feet format of the value times the factor.
class CUnitsSystemFormat : public CNumberFormat
{
public:
    CUnitsSystemFormat(const CNumberFormat* metric, const CNumberFormat* imperial,
                       const CNumberFormat* decimalFeet, double factor);
    void Write(CTextBuilder& out, double value) const override;

private:
    double m_factor;
    const CNumberFormat* m_pMetric;      // not owned
    const CNumberFormat* m_pImperial;    // not owned
    const CNumberFormat* m_pDecimalFeet; // not owned
};

// A unit's name after the number written before it: a blank between them,
// except for the marks that follow a number directly (the foot and inch
// marks, and the degree sign of an angle); an empty name adds nothing. Every
// text that puts a unit after a number does it through these, so the
// spacing is the same on every screen.
bool UnitFollowsNumberDirectly(QStringView name);
void AppendUnitName(CTextBuilder& out, QStringView name);
void AppendUnitName(CTextBuilder& out, const char* latin1Name);
// A unit's name as the screens write it: a square or a cube of a stored
// name ("m^3", "ft^2") with its superscript ("m³", "ft²"); AppendUnitName
// writes names so.
QString UnitNameAsShown(QStringView name);
// The number's text followed by the unit's name as above.
QString WithUnitName(const QString& number, QStringView name);

// The units system the switching formats follow: 0 metric, 1 feet and
// inches, 2 decimal feet. 0 until first set. An out-of-range value is
// reported and stored; the formats then use the decimal-feet form.
void SetNumberFormatUnits(int unitsToCache);
int GetNumberFormatUnits();

extern const CDecimalFormat kFormat2Dp3Sig;
extern const CDecimalFormat kFormat1Dp3Sig;
extern const CDecimalFormat kFormat1Dp2Sig;
extern const CDecimalFormat kFormat1Dp4Sig;
extern const CDecimalFormat kFormat2Dp4Sig;
extern const CDecimalFormat kFormat1Dp;
extern const CDecimalFormat kFormat2Dp;
extern const CDecimalFormat kFormat3Dp;

extern const CUnitSuffixFormat kFormatMetres1Dp;
extern const CUnitSuffixFormat kFormatMetres3Dp;
extern const CUnitSuffixFormat kFormatFeet1Dp;
extern const CUnitSuffixFormat kFormatFeet3Dp;
extern const CUnitSuffixFormat kFormatCentimetres1Dp;
extern const CUnitSuffixFormat kFormatHectares1Dp;
extern const CUnitSuffixFormat kFormatAcres1Dp;
extern const CFeetInchesFormat kFormatFeetInches1Dp;
extern const CFeetInchesFormat kFormatFeetInches2Dp;
extern const CUnitSuffixFormat kFormatInches2Dp4Sig;
extern const CUnitSuffixFormat kFormatInches1Dp3Sig;

extern const CUnitSuffixFormat kFormatLitresPerHectare1Dp3Sig;
extern const CUnitSuffixFormat kFormatGallonsPerAcre1Dp3Sig;
extern const CUnitSuffixFormat kFormatKilogramsPerHectare1Dp3Sig;
extern const CUnitSuffixFormat kFormatPoundsPerAcre1Dp3Sig;
extern const CUnitSuffixFormat kFormatThousandSeedsPerHectare1Dp3Sig;
extern const CUnitSuffixFormat kFormatThousandSeedsPerAcre1Dp3Sig;
extern const CUnitSuffixFormat kFormatLitresPerHectare2Dp4Sig;
extern const CUnitSuffixFormat kFormatGallonsPerAcre2Dp4Sig;
extern const CUnitSuffixFormat kFormatKilogramsPerHectare2Dp4Sig;
extern const CUnitSuffixFormat kFormatPoundsPerAcre2Dp4Sig;
extern const CUnitSuffixFormat kFormatThousandSeedsPerHectare2Dp4Sig;
extern const CUnitSuffixFormat kFormatThousandSeedsPerAcre2Dp4Sig;

extern const CPercentFormat kFormatPercent3Dp;
extern const CUnitSuffixFormat kFormatCubicYards1Dp;
extern const CUnitSuffixFormat kFormatCubicMetres1Dp;
extern const CUnitSuffixFormat kFormatKph1Dp;
extern const CUnitSuffixFormat kFormatMph1Dp;
extern const CDecimalFormat kFormat1Dp6Sig;
extern const CUnitSuffixFormat kFormatHectares1Dp6Sig;
extern const CUnitSuffixFormat kFormatAcres1Dp6Sig;

// Metric input: L/ha, kg/ha, kS/ha, cm, ha, m^3, m, ha, kph.
extern const CUnitsSystemFormat kFormatApplicationRate;
extern const CUnitsSystemFormat kFormatMassRate;
extern const CUnitsSystemFormat kFormatSeedRate;
extern const CUnitsSystemFormat kFormatSmallLength;
extern const CUnitsSystemFormat kFormatArea6Sig;
extern const CUnitsSystemFormat kFormatVolume;
extern const CUnitsSystemFormat kFormatLength1Dp;
extern const CUnitsSystemFormat kFormatLength3Dp;
extern const CUnitsSystemFormat kFormatArea1Dp;
extern const CUnitsSystemFormat kFormatSpeed;

#endif
