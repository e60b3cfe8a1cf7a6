#ifndef UTILITIES_UNIT_H
#define UTILITIES_UNIT_H

// A unit of measure: how many base units one of it is, and its dimension as
// powers of length, mass and time. Base units are the SI ones (metre,
// kilogram, second and their products), so units built with Product and
// Quotient compare and convert correctly against the table below.
//
// Dimensionless quantities that must never be mixed with plain numbers
// (angles, temperatures) carry a quantity kind of their own; a conversion
// between units of different dimension or kind gives kFPLNullDouble.
//
// CUnit is a literal type: the table is built at compile time, so every
// constant is ready before any other static object is constructed.

#include "utilities/NullValue.h"

#include <cstdint>

class CUnit
{
public:
    // Quantity kinds beside the three exponents.
    enum EKind : std::int32_t
    {
        eKindPlain = 0,       // numbers, counts, ratios and everything with a dimension
        eKindAngle = 1,       // radians, degrees
        eKindTemperature = 2, // Celsius, Fahrenheit (with an offset)
        eKindMixed = 3        // product or quotient of two different special kinds
    };

    constexpr CUnit(int lengthExponent, int massExponent, int timeExponent, double offset,
                    double factor, const char* name, EKind kind = eKindPlain)
        : m_factor(factor), m_offset(offset), m_lengthExponent(lengthExponent),
          m_massExponent(massExponent), m_timeExponent(timeExponent), m_name{}, m_kind(kind)
    {
        // At most 7 characters; longer names are cut, the name is always terminated.
        int i = 0;
        if (name) {
            for (; i < kMaxNameLength && name[i] != '\0'; ++i)
                m_name[i] = name[i];
        }
        m_name[i] = '\0';
    }

    const char* GetName() const { return m_name; }
    constexpr double Factor() const { return m_factor; }
    constexpr double Offset() const { return m_offset; }
    constexpr int LengthExponent() const { return m_lengthExponent; }
    constexpr int MassExponent() const { return m_massExponent; }
    constexpr int TimeExponent() const { return m_timeExponent; }
    constexpr EKind Kind() const { return m_kind; }

    // Same dimension and quantity kind: values convert between the two.
    constexpr bool IsSameKind(const CUnit& other) const
    {
        return m_lengthExponent == other.m_lengthExponent
               && m_massExponent == other.m_massExponent
               && m_timeExponent == other.m_timeExponent && m_kind == other.m_kind;
    }

    // Same kind, factors within 0.1 % of each other and the same name.
    // Offsets are not compared.
    bool operator==(const CUnit& other) const;
    bool operator!=(const CUnit& other) const { return !(*this == other); }

    static constexpr CUnit Product(const CUnit& a, const CUnit& b, const char* name)
    {
        return CUnit(a.m_lengthExponent + b.m_lengthExponent,
                     a.m_massExponent + b.m_massExponent,
                     a.m_timeExponent + b.m_timeExponent, 0.0, a.m_factor * b.m_factor, name,
                     CombinedKind(a.m_kind, b.m_kind, false));
    }

    static constexpr CUnit Quotient(const CUnit& dividend, const CUnit& divisor, const char* name)
    {
        return CUnit(dividend.m_lengthExponent - divisor.m_lengthExponent,
                     dividend.m_massExponent - divisor.m_massExponent,
                     dividend.m_timeExponent - divisor.m_timeExponent, 0.0,
                     dividend.m_factor / divisor.m_factor, name,
                     CombinedKind(dividend.m_kind, divisor.m_kind, true));
    }

    // The value, given in this unit, expressed in the target unit.
    // kFPLNullDouble for a null, huge (not below 1e38) or not-a-number value
    // and for a target of another kind (a unit and its reciprocal included).
    double Convert(const CUnit& target, double value) const;

private:
    static constexpr int kMaxNameLength = 7;

    static constexpr EKind CombinedKind(EKind a, EKind b, bool quotient)
    {
        if (a == eKindPlain)
            return b;
        if (b == eKindPlain)
            return a;
        if (a == b && quotient)
            return eKindPlain; // degrees per radian: a plain ratio
        return eKindMixed;
    }

    double m_factor;
    double m_offset;
    std::int32_t m_lengthExponent;
    std::int32_t m_massExponent;
    std::int32_t m_timeExponent;
    char m_name[kMaxNameLength + 1];
    EKind m_kind;
};

// ---------------------------------------------------------------------------
// The units table. Factors are in SI base units of the unit's dimension.

// Lengths (m)
inline constexpr CUnit kUnitMetres(1, 0, 0, 0.0, 1.0, "m");
inline constexpr CUnit kUnitKilograms(0, 1, 0, 0.0, 1.0, "kg");
inline constexpr CUnit kUnitSeconds(0, 0, 1, 0.0, 1.0, "s");
inline constexpr CUnit kUnitMillimetres(1, 0, 0, 0.0, 0.001, "mm");
inline constexpr CUnit kUnitCentimetres(1, 0, 0, 0.0, 0.01, "cm");
inline constexpr CUnit kUnitFeet(1, 0, 0, 0.0, 0.3048, "'");
inline constexpr CUnit kUnitInches(1, 0, 0, 0.0, 0.0254, "\"");
// Volume per area is a length: 1 L/ha = 0.001 m^3 / 10000 m^2 = 1e-7 m.
inline constexpr CUnit kUnitGallonsPerAcre(1, 0, 0, 0.0, 9.3539567682513e-07, "gal/a");
inline constexpr CUnit kUnitLitresPerHectare(1, 0, 0, 0.0, 1e-07, "L/ha");
inline constexpr CUnit kUnitGallonsPerSquareFoot(1, 0, 0, 0.0, 0.040745835658338, "gal/sqft");
// Masses (kg)
inline constexpr CUnit kUnitGrams(0, 1, 0, 0.0, 0.001, "g");
inline constexpr CUnit kUnitMilligrams(0, 1, 0, 0.0, 1e-06, "mg");
inline constexpr CUnit kUnitPounds(0, 1, 0, 0.0, 0.45359237, "lbs");
// Times (s)
inline constexpr CUnit kUnitMilliseconds(0, 0, 1, 0.0, 0.001, "ms");
inline constexpr CUnit kUnitMinutes(0, 0, 1, 0.0, 60.0, "min");
// Speeds (m/s) and acceleration (m/s^2)
inline constexpr CUnit kUnitMillimetresPerSecond(1, 0, -1, 0.0, 0.001, "mm/s");
inline constexpr CUnit kUnitCentimetresPerSecond(1, 0, -1, 0.0, 0.01, "cm/s");
inline constexpr CUnit kUnitMetresPerSecond(1, 0, -1, 0.0, 1.0, "m/s");
inline constexpr CUnit kUnitKilometresPerHour(1, 0, -1, 0.0, 0.2777777777777778, "kph");
inline constexpr CUnit kUnitMilesPerHour(1, 0, -1, 0.0, 0.44704, "mph");
inline constexpr CUnit kUnitMetresPerSecondSquared(1, 0, -2, 0.0, 1.0, "m/s/s");
// Volumes (m^3)
inline constexpr CUnit kUnitCubicMetres(3, 0, 0, 0.0, 1.0, "m^3");
inline constexpr CUnit kUnitLitres(3, 0, 0, 0.0, 0.001, "L");
inline constexpr CUnit kUnitMillilitres(3, 0, 0, 0.0, 1e-06, "ml");
inline constexpr CUnit kUnitGallons(3, 0, 0, 0.0, 0.003785412, "gal");
inline constexpr CUnit kUnitCubicFeet(3, 0, 0, 0.0, 0.028316847, "ft^3");
inline constexpr CUnit kUnitCubicMillimetres(3, 0, 0, 0.0, 1e-09, "mm^3");
inline constexpr CUnit kUnitCubicInches(3, 0, 0, 0.0, 1.6387064e-05, "in^3");
inline constexpr CUnit kUnitCubicYards(3, 0, 0, 0.0, 0.764554858, "cy");
// Counts per volume (1/m^3)
inline constexpr CUnit kUnitPerCubicMetre(-3, 0, 0, 0.0, 1.0, "/m^3");
inline constexpr CUnit kUnitPulsesPerLitre(-3, 0, 0, 0.0, 1000.0, "pul/L");
inline constexpr CUnit kUnitPulsesPerCubicInch(-3, 0, 0, 0.0, 61023.74409473, "pul/in^3");
inline constexpr CUnit kUnitPulsesPerCubicFoot(-3, 0, 0, 0.0, 35.314666711511585, "pul/ft^3");
// Volume flows (m^3/s)
inline constexpr CUnit kUnitCubicMetresPerSecond(3, 0, -1, 0.0, 1.0, "m^3/s");
inline constexpr CUnit kUnitLitresPerMinute(3, 0, -1, 0.0, 1.6666666666666667e-05, "L/min");
inline constexpr CUnit kUnitLitresPerSecond(3, 0, -1, 0.0, 0.001, "L/s");
inline constexpr CUnit kUnitMillilitresPerSecond(3, 0, -1, 0.0, 1e-06, "ml/s");
// One gallon of the row above per minute.
inline constexpr CUnit kUnitGallonsPerMinute(3, 0, -1, 0.0, kUnitGallons.Factor() / 60.0, "gal/min");
inline constexpr CUnit kUnitCubicMillimetresPerSecond =
    CUnit::Quotient(kUnitCubicMillimetres, kUnitSeconds, "mm^3/s");
// Areas (m^2)
inline constexpr CUnit kUnitSquareMetres(2, 0, 0, 0.0, 1.0, "m^2");
inline constexpr CUnit kUnitAcres(2, 0, 0, 0.0, 4046.8564224, "a");
inline constexpr CUnit kUnitHectares(2, 0, 0, 0.0, 10000.0, "ha");
// Forces (N)
inline constexpr CUnit kUnitNewtons(1, 1, -2, 0.0, 1.0, "N");
inline constexpr CUnit kUnitPoundsForce(1, 1, -2, 0.0, 4.4482216, "lbs");
// Pressures (Pa)
inline constexpr CUnit kUnitPascals(-1, 1, -2, 0.0, 1.0, "Pa");
inline constexpr CUnit kUnitKilopascals(-1, 1, -2, 0.0, 1000.0, "kPa");
inline constexpr CUnit kUnitPsi(-1, 1, -2, 0.0, 6894.75728, "psi");
// Counts per area (1/m^2)
inline constexpr CUnit kUnitSeedsPerHectare(-2, 0, 0, 0.0, 0.0001, "S/ha");
inline constexpr CUnit kUnitThousandSeedsPerHectare(-2, 0, 0, 0.0, 0.1, "kS/ha");
inline constexpr CUnit kUnitThousandSeedsPerAcre(-2, 0, 0, 0.0, 0.247105381, "kS/a");
inline constexpr CUnit kUnitSeedsPerSquareMetre(-2, 0, 0, 0.0, 1.0, "Seeds/m^2");
inline constexpr CUnit kUnitMilliCountPerSquareMetre(-2, 0, 0, 0.0, 0.001, "");
// Masses per area (kg/m^2)
inline constexpr CUnit kUnitMilligramsPerSquareMetre(-2, 1, 0, 0.0, 1e-06, "mg/m^2");
inline constexpr CUnit kUnitKilogramsPerHectare(-2, 1, 0, 0.0, 0.0001, "kg/ha");
inline constexpr CUnit kUnitPoundsPerAcre(-2, 1, 0, 0.0, 0.00011208511833554497, "lbs/a");
// A volume per area, i.e. a length (m).
inline constexpr CUnit kUnitCubicMillimetresPerSquareMetre =
    CUnit::Quotient(kUnitCubicMillimetres, kUnitSquareMetres, "mm^3/m^2");
// Mass flows (kg/s)
inline constexpr CUnit kUnitPoundsPerMinute(0, 1, -1, 0.0, 0.45359237 / 60.0, "lb/min");
inline constexpr CUnit kUnitKilogramsPerMinute(0, 1, -1, 0.0, 1.0 / 60.0, "kg/min");
inline constexpr CUnit kUnitPoundsPerHour(0, 1, -1, 0.0, 0.45359237 / 3600.0, "lbs/hr");
inline constexpr CUnit kUnitKilogramsPerHour(0, 1, -1, 0.0, 1.0 / 3600.0, "kg/hr");
inline constexpr CUnit kUnitGramsPerSecond(0, 1, -1, 0.0, 0.001, "g/s");
inline constexpr CUnit kUnitMilligramsPerSecond(0, 1, -1, 0.0, 1e-06, "mg/s");
// Frequencies and counts per time (1/s)
inline constexpr CUnit kUnitPerSecond(0, 0, -1, 0.0, 1.0, "/s");
inline constexpr CUnit kUnitPerMinute(0, 0, -1, 0.0, 0.016666666666667, "/min");
inline constexpr CUnit kUnitMilliCountPerSecond(0, 0, -1, 0.0, 0.001, "");
inline constexpr CUnit kUnitThousandSeedsPerMinute(0, 0, -1, 0.0, 16.66666666666667, "kS/min");
inline constexpr CUnit kUnitHertz(0, 0, -1, 0.0, 1.0, "Hz");
inline constexpr CUnit kUnitRevolutionsPerMinute(0, 0, -1, 0.0, 0.016666666666666666, "rpm");
// Plain numbers
inline constexpr CUnit kUnitNone(0, 0, 0, 0.0, 1.0, "");
// Angles (rad)
inline constexpr CUnit kUnitRadians(0, 0, 0, 0.0, 1.0, "rad", CUnit::eKindAngle);
inline constexpr CUnit kUnitDegrees(0, 0, 0, 0.0, 0.0174532925199433, "deg", CUnit::eKindAngle);
// Plain numbers and counts
inline constexpr CUnit kUnitPercent(0, 0, 0, 0.0, 0.01, "%");
inline constexpr CUnit kUnitPulsesPerRevolution(0, 0, 0, 0.0, 1.0, "pul/rev");
inline constexpr CUnit kUnitSeeds(0, 0, 0, 0.0, 1.0, "seeds");
inline constexpr CUnit kUnitThousandSeeds(0, 0, 0, 0.0, 1000.0, "kS");
// Temperatures (degrees Celsius; Fahrenheit = Celsius * 9/5 + 32)
inline constexpr CUnit kUnitCelsius(0, 0, 0, 0.0, 1.0, "C", CUnit::eKindTemperature);
inline constexpr CUnit kUnitFahrenheit(0, 0, 0, 32.0, 0.5555555555555556, "F",
                                       CUnit::eKindTemperature);
// Pulses per distance (1/m): 100 m hold 1 pul/100m; 400 ft are 121.92 m.
inline constexpr CUnit kUnitPulsesPer100Metres(-1, 0, 0, 0.0, 0.01, "pul/100m");
inline constexpr CUnit kUnitPulsesPer400Feet(-1, 0, 0, 0.0, 1.0 / 121.92, "pul/400ft");
// Densities (kg/m^3): 1 kg/l = 1000 kg/m^3; 1 lb/ft^3 = 0.45359237 / 0.028316846592 kg/m^3.
inline constexpr CUnit kUnitKilogramsPerLitre(-3, 1, 0, 0.0, 1000.0, "kg/l");
inline constexpr CUnit kUnitPoundsPerCubicFoot(-3, 1, 0, 0.0, 0.45359237 / 0.028316846592,
                                               "lbs/ft^3");

#endif
