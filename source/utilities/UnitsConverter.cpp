/*
 * Turns measurements held in fixed base units (metres, square metres, litres, kilograms,
 * kilopascals and so on) into the units a user has chosen, and back. The setters store a unit
 * together with its translated label, and SetUnitsSystem drives them as a group; the const
 * conversions and formatters then read that stored state, so units are chosen before anything is
 * shown. The ToDisplay and FromDisplay methods pass the null value through, while the Format and
 * Write methods build finished text with a label. ToMetric and ToImperial are static and ignore
 * the stored choice. A small second class maps unit values to short names and back.
 */
#include "utilities/UnitsConverter.h"

#include "utilities/NumberFormat.h"
#include "utilities/TextBuilder.h"

#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

namespace {

// Fixed factors of the display conversions.
const double kKphPerMetrePerSecond = 3.6;
const double kMphPerMetrePerSecond = 2.23694;
// One nautical mile is 1852 m, so this is 1 / 1852.
const double kNauticalMilesPerMetre = 0.0005399568034557236;
const double kSecondsPerHour = 3600.0;
const double kHectaresPerSquareMetre = 0.0001;
const double kAcresPerSquareMetre = 0.000247105;
const double kLitresPerGallon = 3.78541;
const double kKilogramsPerPound = 0.453592;
const double kKiloPascalsPerPsi = 6.894757;
// Product of two factors above and below: 3.78541 litres per gallon times 2.47105 acres per
// hectare gives about 9.35394. A change to either factor has to be carried over here by hand.
const double kLitresPerHectarePerGallonPerAcre = 9.3539373805;
const double kAcresPerHectare = 2.47105;
// Derived the same way: 0.453592 kg per pound times 2.47105 acres per hectare gives about 1.12085.
const double kKilogramsPerHectarePerPoundPerAcre = 1.1208485116;
// 400 feet are 121.92 m, so a count over that stretch is 1.2192 times the count over 100 m.
const double kPulsesPer400FeetPerPulsesPer100Metres = 1.2192;
const double kKilogramsPerLitrePerPoundPerCubicFoot = 0.0160184634;
const double kKphPerMph = 1.6093472186960724;
const double kKphPerKnot = 1.852;

// Long-distance threshold in short units, and the largest distance shown.
const double kAutoLongFrom = 10000.0;
// Compared with metres, whatever the display unit. The callers write the test as !(x <= limit) so
// that NaN, for which the comparison is false, is refused together with oversized values.
const double kLargestDistance = 41000000.0;
// The longest duration shown: 365 days.
const double kLongestDuration = 31536000.0;

// The fixed context lets free functions and class methods share one set of translations. The
// setters store the result, so after a change of language the stored labels keep the old text
// until the setters run again.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CUnitsConverter", text);
}

// Exact comparison with a marker value. It has to run before any arithmetic, because a scaled null
// no longer equals the marker and would be shown as a reading.
bool IsNull(double value)
{
    return value == kFPLNullDouble;
}

// Whole part of a non-negative fraction times 100. The small allowance keeps
// 3725.05 s from printing as 4 hundredths because 0.05 is stored as 0.0499...
int Hundredths(double seconds)
{
    const double fraction = seconds - std::floor(seconds);
    // For 3725.05 the fraction times 100 may be 4.99999999; adding 0.000001 lifts it just over 5
    // before the cast cuts off the rest.
    int hundredths = static_cast<int>(fraction * 100.0 + 1e-6);
    // The allowance can also push a fraction such as 0.999999995 up to 100, which would need three
    // digits in a two-digit field. It is held at 99 because the whole seconds are printed
    // separately and take no carry.
    return hundredths > 99 ? 99 : hundredths;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and selection

CUnitsConverter::CUnitsConverter()
{
    // The default is imperial with feet and inches, and mph for speed.
    SetUnitsSystem(1, false);
}

CUnitsConverter::CUnitsConverter(int unitsSystem)
{
    SetUnitsSystem(unitsSystem);
}

// The twelve parameters share one enum type, so swapped arguments still compile. A unit in the
// wrong place falls into the default case of its setter, which returns without storing it, and the
// metric default set first stays.
CUnitsConverter::CUnitsConverter(EUnits distance, EUnits speed, EUnits area, EUnits volume,
                                 EUnits mass, EUnits applicationRate, EUnits pressure,
                                 EUnits seedRate, EUnits massPerArea, EUnits density,
                                 EUnits temperature, EUnits pulsesPerDistance)
{
    // Labels of the defaults first, so a refused unit still leaves a label.
    SetUnitsSystem(0, false);
    SetDistanceUnits(distance);
    SetSpeedUnits(speed);
    SetAreaUnits(area);
    SetVolumeUnits(volume);
    SetMassUnits(mass);
    SetApplicationRateUnits(applicationRate);
    SetPressureUnits(pressure);
    SetSeedRateUnits(seedRate);
    SetMassRateUnits(massPerArea);
    SetDensityUnits(density);
    SetTemperatureUnits(temperature);
    SetPulseRateUnits(pulsesPerDistance);
}

void CUnitsConverter::SetUnitsSystem(int unitsSystem)
{
    // Knots survive a change of system, while kph and mph are chosen anew: a converter on mph that
    // goes to system 0 shows kph, one on knots still shows knots.
    SetUnitsSystem(unitsSystem, m_speedUnits == eKnots);
}

void CUnitsConverter::SetUnitsSystem(int unitsSystem, bool speedInKnots)
{
    // 0 is metric, 1 is feet and inches, and any other number is decimal feet. The two imperial
    // systems differ in the distance unit alone.
    const bool metric = unitsSystem == 0;
    SetDistanceUnits(metric ? eMeters
                            : (unitsSystem == 1 ? eImperialFeetAndInches : eImperialDecimalFeet));
    SetAreaUnits(metric ? eHectares : eAcres);
    SetSpeedUnits(speedInKnots ? eKnots : (metric ? eKph : eMph));
    SetVolumeUnits(metric ? eLitres : eGallons);
    SetMassUnits(metric ? eKilograms : ePounds);
    SetApplicationRateUnits(metric ? eLitresPerHectare : eGallonsPerAcre);
    SetPressureUnits(metric ? eKiloPascals : ePsi);
    SetSeedRateUnits(metric ? eThousandSeedsPerHectare : eThousandSeedsPerAcre);
    SetMassRateUnits(metric ? eKilogramsPerHectare : ePoundsPerAcre);
    SetDensityUnits(metric ? eKilogramsPerLitre : ePoundsPerCubicFoot);
    SetTemperatureUnits(metric ? eCelsius : eFahrenheit);
    SetPulseRateUnits(metric ? ePulsesPer100Metres : ePulsesPer400Feet);
}

// The unit is stored last, after the label is known to exist. A refused value returns before
// anything changes, so label and unit stay a matching pair; the other setters keep the same rule.
void CUnitsConverter::SetDistanceUnits(EUnits units)
{
    if (units == eMeters) {
        m_distanceLabel = Tr("m");
        m_longDistanceLabel = Tr("km");
        m_longDistanceAbbrevLabel = Tr("km");
    } else if (units == eImperialFeetAndInches || units == eImperialDecimalFeet) {
        // Both imperial styles use the foot mark as short label. WriteLengthIn picks between the
        // two long labels: the abbreviated one goes with stripped zeros.
        m_distanceLabel = Tr("'");
        m_longDistanceLabel = Tr("miles");
        m_longDistanceAbbrevLabel = Tr("mi");
    } else {
        PELVAN_ASSERT(false);
        return;
    }
    m_distanceUnits = units;
}

void CUnitsConverter::SetSpeedUnits(EUnits units)
{
    switch (units) {
    case eKph: m_speedLabel = Tr("kph"); break;
    case eMph: m_speedLabel = Tr("mph"); break;
    case eKnots: m_speedLabel = Tr("knt"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_speedUnits = units;
}

void CUnitsConverter::SetAreaUnits(EUnits units)
{
    switch (units) {
    case eHectares: m_areaLabel = Tr("ha"); break;
    case eAcres: m_areaLabel = Tr("a"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_areaUnits = units;
}

void CUnitsConverter::SetVolumeUnits(EUnits units)
{
    switch (units) {
    case eLitres: m_volumeLabel = Tr("L"); break;
    case eGallons: m_volumeLabel = Tr("gal"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_volumeUnits = units;
    // Built from the volume label, so it has to follow the switch: "L/min" or "gal/min".
    m_volumeFlowLabel = m_volumeLabel + "/" + Tr("min");
}

void CUnitsConverter::SetMassUnits(EUnits units)
{
    switch (units) {
    case eKilograms: m_massLabel = Tr("kg"); break;
    case ePounds: m_massLabel = Tr("lbs"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_massUnits = units;
}

void CUnitsConverter::SetPressureUnits(EUnits units)
{
    switch (units) {
    case ePsi: m_pressureLabel = Tr("psi"); break;
    case eKiloPascals: m_pressureLabel = Tr("kPa"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_pressureUnits = units;
}

void CUnitsConverter::SetApplicationRateUnits(EUnits units)
{
    switch (units) {
    case eGallonsPerAcre: m_applicationRateLabel = Tr("gal/a"); break;
    case eLitresPerHectare: m_applicationRateLabel = Tr("L/ha"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_applicationRateUnits = units;
}

void CUnitsConverter::SetSeedRateUnits(EUnits units)
{
    switch (units) {
    case eThousandSeedsPerHectare: m_seedRateLabel = Tr("kS/ha"); break;
    case eThousandSeedsPerAcre: m_seedRateLabel = Tr("kS/a"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_seedRateUnits = units;
}

void CUnitsConverter::SetMassRateUnits(EUnits units)
{
    switch (units) {
    case eKilogramsPerHectare: m_massRateLabel = Tr("kg/ha"); break;
    case ePoundsPerAcre: m_massRateLabel = Tr("lbs/a"); break;
    default: PELVAN_ASSERT(0); return;
    }
    m_massRateUnits = units;
}

void CUnitsConverter::SetDensityUnits(EUnits units)
{
    switch (units) {
    case eKilogramsPerLitre: m_densityLabel = Tr("kg/L"); break;
    case ePoundsPerCubicFoot: m_densityLabel = UnitNameAsShown(Tr("lbs/ft^3")); break;
    default: PELVAN_ASSERT(0); return;
    }
    m_densityUnits = units;
}

void CUnitsConverter::SetTemperatureUnits(EUnits units)
{
    // Built from its code point, the degree sign does not depend on the encoding of the source
    // file, and just the letter goes through translation.
    const QChar degree(0x00B0);
    switch (units) {
    case eCelsius: m_temperatureLabel = QString(degree) + Tr("C"); break;
    case eFahrenheit: m_temperatureLabel = QString(degree) + Tr("F"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_temperatureUnits = units;
}

void CUnitsConverter::SetPulseRateUnits(EUnits units)
{
    switch (units) {
    case ePulsesPer100Metres: m_pulseRateLabel = Tr("pul/100m"); break;
    case ePulsesPer400Feet: m_pulseRateLabel = Tr("pul/400ft"); break;
    default: PELVAN_ASSERT(false); return;
    }
    m_pulseRateUnits = units;
}

// ---------------------------------------------------------------------------
// Conversions to and from the display unit

int CUnitsConverter::ResolveDistanceMode(double metres, int mode) const
{
    // An explicit mode is returned as it is, whatever the size of the distance.
    if (mode != eAutoUnits)
        return mode;
    // The threshold applies to the short unit on display, not to metres: metric switches to
    // kilometres at 10000 m, imperial switches to miles at 10000 ft, about 3048 m. The absolute
    // value makes -12000 m switch like 12000 m.
    const double shortUnits = IsImperialDistance() ? std::fabs(metres) * kFeetPerMetre
                                                   : std::fabs(metres);
    return shortUnits < kAutoLongFrom ? eShortUnits : eLongUnits;
}

double CUnitsConverter::DistanceToDisplay(double metres, int mode) const
{
    // Null, NaN and distances beyond the limit come back as the null value, so the caller has one
    // case to test for.
    if (IsNull(metres) || !(std::fabs(metres) <= kLargestDistance))
        return kFPLNullDouble;
    const bool longUnits = ResolveDistanceMode(metres, mode) == eLongUnits;
    if (IsImperialDistance())
        return longUnits ? metres * kMilesPerMetre : metres * kFeetPerMetre;
    return longUnits ? metres / 1000.0 : metres;
}

// Takes a plain flag instead of a mode: the automatic choice depends on the distance in metres,
// which is not known yet. The caller must say which unit the value was shown or entered in.
double CUnitsConverter::DistanceFromDisplay(double value, bool longUnits) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    if (IsImperialDistance())
        return longUnits ? value / kMilesPerMetre : value / kFeetPerMetre;
    return longUnits ? value * 1000.0 : value;
}

// Expects metres per second, unlike WriteSpeed and FormatSpeed, which expect kph. 10 m/s gives 36
// kph, 22.3694 mph or about 19.44 knots.
double CUnitsConverter::SpeedToDisplay(double metresPerSecond) const
{
    if (IsNull(metresPerSecond))
        return kFPLNullDouble;
    switch (m_speedUnits) {
    case eKph: return metresPerSecond * kKphPerMetrePerSecond;
    case eMph: return metresPerSecond * kMphPerMetrePerSecond;
    // Metres per second become nautical miles per second, then per hour: 10 * 0.00053996 * 3600 is
    // about 19.44.
    case eKnots: return metresPerSecond * kNauticalMilesPerMetre * kSecondsPerHour;
    default: PELVAN_ASSERT(false); return metresPerSecond;
    }
}

double CUnitsConverter::SpeedFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_speedUnits) {
    case eKph: return value / kKphPerMetrePerSecond;
    case eMph: return value / kMphPerMetrePerSecond;
    // Undoes the two factors of SpeedToDisplay by division, so both directions rest on the same
    // constants and a value survives the round trip apart from floating-point error.
    case eKnots: return value / kSecondsPerHour / kNauticalMilesPerMetre;
    default: PELVAN_ASSERT(false); return value;
    }
}

// Expects square metres, not hectares: 10000 gives 1 ha or 2.47105 acres.
double CUnitsConverter::AreaToDisplay(double squareMetres) const
{
    if (IsNull(squareMetres))
        return kFPLNullDouble;
    switch (m_areaUnits) {
    case eHectares: return squareMetres * kHectaresPerSquareMetre;
    case eAcres: return squareMetres * kAcresPerSquareMetre;
    default: PELVAN_ASSERT(false); return squareMetres;
    }
}

double CUnitsConverter::AreaFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_areaUnits) {
    case eHectares: return value / kHectaresPerSquareMetre;
    case eAcres: return value / kAcresPerSquareMetre;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::VolumeToDisplay(double litres) const
{
    if (IsNull(litres))
        return kFPLNullDouble;
    switch (m_volumeUnits) {
    case eLitres: return litres;
    // A gallon holds several litres, so the number shrinks: 37.8541 L are 10 gal.
    case eGallons: return litres / kLitresPerGallon;
    default: PELVAN_ASSERT(false); return litres;
    }
}

double CUnitsConverter::VolumeFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_volumeUnits) {
    case eLitres: return value;
    case eGallons: return value * kLitresPerGallon;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::MassToDisplay(double kilograms) const
{
    if (IsNull(kilograms))
        return kFPLNullDouble;
    switch (m_massUnits) {
    case eKilograms: return kilograms;
    // 100 kg become about 220.46 lbs.
    case ePounds: return kilograms / kKilogramsPerPound;
    default: PELVAN_ASSERT(false); return kilograms;
    }
}

double CUnitsConverter::MassFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_massUnits) {
    case eKilograms: return value;
    case ePounds: return value * kKilogramsPerPound;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::PressureToDisplay(double kiloPascals) const
{
    if (IsNull(kiloPascals))
        return kFPLNullDouble;
    switch (m_pressureUnits) {
    case eKiloPascals: return kiloPascals;
    // 200 kPa become about 29.01 psi.
    case ePsi: return kiloPascals / kKiloPascalsPerPsi;
    default: PELVAN_ASSERT(false); return kiloPascals;
    }
}

double CUnitsConverter::PressureFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_pressureUnits) {
    case eKiloPascals: return value;
    case ePsi: return value * kKiloPascalsPerPsi;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::ApplicationRateToDisplay(double litresPerHectare) const
{
    if (IsNull(litresPerHectare))
        return kFPLNullDouble;
    switch (m_applicationRateUnits) {
    case eLitresPerHectare: return litresPerHectare;
    case eGallonsPerAcre: return litresPerHectare / kLitresPerHectarePerGallonPerAcre;
    // A unit outside the two cases yields null here, whereas the speed, area, volume, mass,
    // pressure and seed rate conversions hand back their input.
    default: PELVAN_ASSERT(false); return kFPLNullDouble;
    }
}

double CUnitsConverter::ApplicationRateFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_applicationRateUnits) {
    case eLitresPerHectare: return value;
    case eGallonsPerAcre: return value * kLitresPerHectarePerGallonPerAcre;
    default: PELVAN_ASSERT(false); return kFPLNullDouble;
    }
}

double CUnitsConverter::SeedRateToDisplay(double thousandSeedsPerHectare) const
{
    if (IsNull(thousandSeedsPerHectare))
        return kFPLNullDouble;
    switch (m_seedRateUnits) {
    case eThousandSeedsPerHectare: return thousandSeedsPerHectare;
    // An acre is smaller than a hectare and so holds fewer seeds: 80 thousand per hectare are
    // about 32.4 thousand per acre.
    case eThousandSeedsPerAcre: return thousandSeedsPerHectare / kAcresPerHectare;
    default: PELVAN_ASSERT(false); return thousandSeedsPerHectare;
    }
}

double CUnitsConverter::SeedRateFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_seedRateUnits) {
    case eThousandSeedsPerHectare: return value;
    case eThousandSeedsPerAcre: return value * kAcresPerHectare;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::MassRateToDisplay(double kilogramsPerHectare) const
{
    if (IsNull(kilogramsPerHectare))
        return kFPLNullDouble;
    switch (m_massRateUnits) {
    case eKilogramsPerHectare: return kilogramsPerHectare;
    // Pounds and acres change together in one factor: 100 kg/ha are about 89.2 lbs/a.
    case ePoundsPerAcre: return kilogramsPerHectare / kKilogramsPerHectarePerPoundPerAcre;
    default: PELVAN_ASSERT(false); return kilogramsPerHectare;
    }
}

double CUnitsConverter::MassRateFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_massRateUnits) {
    case eKilogramsPerHectare: return value;
    case ePoundsPerAcre: return value * kKilogramsPerHectarePerPoundPerAcre;
    default: PELVAN_ASSERT(false); return value;
    }
}

double CUnitsConverter::PulseRateToDisplay(double pulsesPer100Metres) const
{
    if (IsNull(pulsesPer100Metres))
        return kFPLNullDouble;
    switch (m_pulseRateUnits) {
    case ePulsesPer100Metres: return pulsesPer100Metres;
    // The imperial stretch is the longer one, so the count grows: 50 pulses per 100 m are 60.96
    // per 400 ft.
    case ePulsesPer400Feet: return pulsesPer100Metres * kPulsesPer400FeetPerPulsesPer100Metres;
    default: PELVAN_ASSERT(false); return pulsesPer100Metres;
    }
}

double CUnitsConverter::PulseRateFromDisplay(double value) const
{
    if (IsNull(value))
        return kFPLNullDouble;
    switch (m_pulseRateUnits) {
    case ePulsesPer100Metres: return value;
    case ePulsesPer400Feet: return value / kPulsesPer400FeetPerPulsesPer100Metres;
    default: PELVAN_ASSERT(false); return value;
    }
}

// ---------------------------------------------------------------------------
// Conversions by enumeration value

double CUnitsConverter::ToMetric(int metricUnits, double imperialValue)
{
    if (IsNull(imperialValue))
        return kFPLNullDouble;
    const double v = imperialValue;
    // The argument names the unit wanted, and the input is taken to be in its imperial
    // counterpart. Distances have their own enum values here, eLengthMetres and eLengthFeet,
    // instead of the display styles.
    switch (metricUnits) {
    case eLengthMetres: return v / kFeetPerMetre;
    case eKph: return v * kKphPerMph;
    case eHectares: return v / kAcresPerHectare;
    case eLitres: return v * kLitresPerGallon;
    // A per-unit figure scales the opposite way to the unit itself: 100 per gallon are about 26.4
    // per litre, because a litre is the smaller share.
    case ePerLitre: return v / kLitresPerGallon;
    case eKilograms:
    // The hour is the same in both systems, so a flow uses the plain mass factor.
    case eKilogramsPerHour: return v * kKilogramsPerPound;
    case eLitresPerHectare: return v * kLitresPerHectarePerGallonPerAcre;
    case eKiloPascals: return v * kKiloPascalsPerPsi;
    case ePerKiloPascal: return v / kKiloPascalsPerPsi;
    case eThousandSeedsPerHectare: return v * kAcresPerHectare;
    case eKilogramsPerHectare: return v * kKilogramsPerHectarePerPoundPerAcre;
    case eKilogramsPerLitre: return v * kKilogramsPerLitrePerPoundPerCubicFoot;
    // The offset has to come off before scaling: 212 gives 180 * 5 / 9 = 100.
    case eCelsius: return (v - 32.0) * 5.0 / 9.0;
    case ePulsesPer100Metres: return v / kPulsesPer400FeetPerPulsesPer100Metres;
    // Units without a case, knots and the display distance styles among them, give null and not
    // the unconverted number, which would pass for a converted one.
    default: PELVAN_ASSERT(0); return kFPLNullDouble;
    }
}

double CUnitsConverter::ToImperial(int imperialUnits, double metricValue)
{
    if (IsNull(metricValue))
        return kFPLNullDouble;
    const double v = metricValue;
    // Mirror of ToMetric with the same constants and opposite operations. A unit pair added to one
    // switch needs its counterpart in the other, or values convert in one direction and come back
    // null in the other.
    switch (imperialUnits) {
    case eLengthFeet: return v * kFeetPerMetre;
    case eMph: return v / kKphPerMph;
    case eAcres: return v * kAcresPerHectare;
    case eGallons: return v / kLitresPerGallon;
    case ePerGallon: return v * kLitresPerGallon;
    case ePounds:
    case ePoundsPerHour: return v / kKilogramsPerPound;
    case eGallonsPerAcre: return v / kLitresPerHectarePerGallonPerAcre;
    case ePsi: return v / kKiloPascalsPerPsi;
    case ePerPsi: return v * kKiloPascalsPerPsi;
    case eThousandSeedsPerAcre: return v / kAcresPerHectare;
    case ePoundsPerAcre: return v / kKilogramsPerHectarePerPoundPerAcre;
    case ePoundsPerCubicFoot: return v / kKilogramsPerLitrePerPoundPerCubicFoot;
    // Scaling comes first and the offset last, the reverse of ToMetric: 100 gives 180 + 32 = 212.
    case eFahrenheit: return v * 9.0 / 5.0 + 32.0;
    case ePulsesPer400Feet: return v * kPulsesPer400FeetPerPulsesPer100Metres;
    default: PELVAN_ASSERT(0); return kFPLNullDouble;
    }
}

double CUnitsConverter::FeetInchesToMetres(double feet, double inches)
{
    // Feet and inches are simply added, so both must carry the sign: -1 and -6 mean -1.5 ft, while
    // -1 and 6 mean -0.5 ft.
    return (feet + inches / 12.0) / kFeetPerMetre;
}

double CUnitsConverter::RoundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Halves go up, not away from zero: 2.5 becomes 3, but -2.5 becomes -2. Callers that need
    // symmetry pass a magnitude, as the inch code does.
    return std::floor(value * scale + 0.5) / scale;
}

// The sign is dropped: both texts describe the magnitude, and a caller with negative lengths has
// to show the minus itself.
void CUnitsConverter::SplitFeetInches(double metres, QString& feet, QString& inches, int decimals)
{
    // printf-style formatting treats a negative precision as absent and would print six decimals,
    // so the count is raised to zero before rounding and printing use it.
    if (decimals < 0)
        decimals = 0;
    const double totalFeet = std::fabs(metres) * kFeetPerMetre;
    double wholeFeet = std::floor(totalFeet);
    double inchValue = (totalFeet - wholeFeet) * 12.0;
    // Inches that show as 12 belong to the next foot. Half a step of the last
    // decimal decides: 11.95 at one decimal carries, 11.9 does not.
    if (std::fabs(RoundToDecimals(inchValue, decimals) - 12.0) < 0.5 * std::pow(10.0, -decimals)) {
        inchValue = 0.0;
        wholeFeet += 1.0;
    }
    feet = QString::asprintf("%d", static_cast<int>(wholeFeet));
    inches = QString::asprintf("%.*f", decimals, inchValue);
}

// Numeric counterpart of SplitFeetInches that keeps the sign on the feet. Between -1 and 0 ft the
// feet are 0 and the sign is lost, so both callers add the minus to their text. They also check
// the distance limit first; 41000000 m are about 134.5 million feet, which fits an int.
void CUnitsConverter::FeetAndRoundedInches(double metres, int inchDecimals, int& wholeFeet,
                                           double& inches)
{
    const double feet = metres * kFeetPerMetre;
    wholeFeet = static_cast<int>(feet); // toward zero
    inches = RoundToDecimals(std::fabs(feet - wholeFeet) * 12.0, inchDecimals);
    // Rounding can yield 12 inches, which must carry. For -5.999 ft at one decimal the feet are -5
    // and the inches 11.988, rounded to 12.0; the result is -6 ft and 0 in. The tolerance stands
    // in for an exact floating-point comparison.
    if (std::fabs(inches - 12.0) < 0.5 * std::pow(10.0, -inchDecimals)) {
        // The carry moves away from zero, because the feet were cut toward zero.
        wholeFeet += (metres >= 0.0) ? 1 : -1;
        inches = 0.0;
    }
}

// ---------------------------------------------------------------------------
// Text formatters

QString CUnitsConverter::FormatDistance(double metres, int decimals) const
{
    // The null value (and anything beyond the largest distance) is no number to print.
    if (IsNull(metres) || !(std::fabs(metres) <= kLargestDistance))
        return Tr("n/a");
    // This formatter stays in metres or feet however long the distance is; the switch to
    // kilometres or miles belongs to the length formatters.
    if (m_distanceUnits == eMeters)
        return QString::asprintf("%.*f m", decimals, metres);
    if (m_distanceUnits == eImperialFeetAndInches) {
        // An inch is finer than a foot, so one decimal fewer is shown: 2 decimals give one for the
        // inches, while 1 and 0 both give none.
        const int inchDecimals = decimals > 0 ? decimals - 1 : 0;
        int wholeFeet = 0;
        double inches = 0.0;
        FeetAndRoundedInches(metres, inchDecimals, wholeFeet, inches);
        QString text = QString::asprintf("%d' %.*f\"", wholeFeet, inchDecimals, inches);
        // Less than a foot below zero: the sign goes on the text, unless the
        // inches show as zero too.
        if (wholeFeet == 0 && metres < 0.0 && inches != 0.0)
            text.prepend('-');
        return text;
    }
    return QString::asprintf("%.*f'", decimals, metres * kFeetPerMetre);
}

QString CUnitsConverter::FormatLength(double metres, int mode, bool stripZeros) const
{
    CTextBuilder text;
    WriteLength(text, metres, mode, stripZeros);
    return text.ToString();
}

// Appends to the caller's builder, so a length can be part of a longer text; FormatLength wraps it
// for callers that want a string.
void CUnitsConverter::WriteLength(CTextBuilder& out, double metres, int mode, bool stripZeros) const
{
    // Heights and levels: millimetres, hundredths of an inch or of a foot.
    WriteLengthIn(out, metres, mode, stripZeros, 3, 2);
}

QString CUnitsConverter::FormatFieldLength(double metres, int mode) const
{
    CTextBuilder text;
    WriteFieldLength(text, metres, mode);
    return text.ToString();
}

void CUnitsConverter::WriteFieldLength(CTextBuilder& out, double metres, int mode) const
{
    // FormatDistance's precision with kLengthDecimals: one inch decimal fewer.
    WriteLengthIn(out, metres, mode, false, kLengthDecimals, kLengthDecimals - 1);
}

// Shared body of WriteLength and WriteFieldLength, which differ in their decimals. The reading is
// put together in a builder of its own, so stripping zeros and the length test at the end cannot
// touch text already in out.
void CUnitsConverter::WriteLengthIn(CTextBuilder& out, double metres, int mode, bool stripZeros,
                                    int metreDecimals, int inchDecimals) const
{
    if (IsNull(metres) || !(std::fabs(metres) <= kLargestDistance)) {
        out.Append(Tr("n/a"));
        return;
    }

    // Resolved once, so that number and label agree on short or long units.
    const bool longUnits = ResolveDistanceMode(metres, mode) == eLongUnits;
    CTextBuilder number;
    // A length that shows as zero carries no sign: "-0 m" is no reading.
    const auto fixed = [&number](double value, int decimals) {
        // Half a step of the last decimal: with 3 decimals it is 0.0005, so -0.0004 is replaced by
        // 0 and prints without a minus.
        const double half = decimals <= 0 ? 0.5 : 0.5 / std::pow(10.0, decimals);
        number.AppendFixed(std::fabs(value) < half ? 0.0 : value, decimals);
    };
    if (m_distanceUnits == eMeters) {
        if (longUnits)
            fixed(metres / 1000.0, 2);
        else
            fixed(metres, metreDecimals);
    } else if (m_distanceUnits == eImperialFeetAndInches) {
        if (longUnits) {
            fixed(metres * kMilesPerMetre, 2);
        } else {
            int wholeFeet = 0;
            double inches = 0.0;
            FeetAndRoundedInches(metres, inchDecimals, wholeFeet, inches);
            // The feet are an int and 0 has no sign, so the minus is written ahead of them. The
            // inches are already rounded here, so a length that shows as 0' 0.00 gets none.
            if (wholeFeet == 0 && metres < 0.0 && inches != 0.0)
                number.Append(QLatin1Char('-'));
            number.AppendInt(wholeFeet);
            number.AppendLatin1("' ", 2);
            number.AppendFixed(inches, inchDecimals);
        }
    } else if (m_distanceUnits == eImperialDecimalFeet) {
        fixed(longUnits ? metres * kMilesPerMetre : metres * kFeetPerMetre, 2);
    } else {
        PELVAN_ASSERT(false);
    }

    // Without a decimal point the zeros are significant: 100 must not shrink to 1.
    if (stripZeros && number.View().contains(QLatin1Char('.'))) {
        // 1.500 becomes 1.5, and 2.000 becomes "2." and then loses its point. The point also ends
        // the loop, so 5' 10.00 becomes 5' 10 and keeps its zero.
        while (number.View().endsWith(QLatin1Char('0')))
            number.Truncate(number.Size() - 1);
        if (number.View().endsWith(QLatin1Char('.')))
            number.Truncate(number.Size() - 1);
    }
    // The closing inch mark comes after stripping, since with it in place the text would no longer
    // end in a zero.
    if (m_distanceUnits == eImperialFeetAndInches && !longUnits)
        number.Append(QLatin1Char('"'));
    // Still empty when the distance unit matched none of the branches above.
    if (number.IsEmpty()) {
        out.Append(Tr("n/a"));
        return;
    }

    // Feet and inches already carry their marks. Metres, kilometres, miles and decimal feet hold
    // no foot mark yet and get their label here.
    if (!number.View().contains(QLatin1Char('\''))) {
        const QString& label = longUnits ? (stripZeros ? m_longDistanceAbbrevLabel : m_longDistanceLabel)
                                         : m_distanceLabel;
        AppendUnitName(number, label);
    }
    // The limit counts the label too, and an overlong reading is replaced as a whole, because a
    // cut-off number could be misread.
    if (number.Size() > 30)
        out.Append(Tr("error"));
    else
        out.Append(number.View());
}

// Style 1 is a compact digit string, 2 whole seconds, 3 seconds with one decimal, and any other
// value hours and minutes.
QString CUnitsConverter::FormatDuration(double seconds, int style) const
{
    QString result = Tr("n/a");
    if (IsNull(seconds) || !(std::fabs(seconds) <= kLongestDuration))
        return result;

    // The range check above has to come first: it keeps NaN and values too large for an int away
    // from this cast.
    const int whole = static_cast<int>(std::floor(seconds));
    if (style == 2) {
        result = QString::asprintf("%d sec", whole);
    } else if (style == 3) {
        result = QString::asprintf("%.1f sec", seconds);
    } else {
        const int days = whole / 86400;
        // Total hours, not hours of the day; the branch that shows days reduces them with % 24.
        const int hours = whole / 3600;
        const int minutes = (whole / 60) % 60;
        const int secondsInMinute = whole % 60;
        // Style 1 runs the fields together: 3725.05 s give 010205.05.
        if (style == 1)
            result = QString::asprintf("%02d%02d%02d.%02d", hours, minutes, secondsInMinute,
                                       Hundredths(seconds));
        else if (days > 2)
            result = QString::asprintf("%dd %2dhr %2dm", days, hours % 24, minutes);
        else
            result = QString::asprintf("%2dhr %2dm", hours, minutes);
    }
    // The widest reading of style 3, -31536000.0 sec, has exactly 15 characters and still passes.
    if (result.size() > 15)
        result = Tr("error");
    return result;
}

QString CUnitsConverter::FormatClockTime(double seconds)
{
    const long long whole = static_cast<long long>(std::floor(seconds));
    // The C++ remainder takes the sign of the dividend, so a day is added and the remainder taken
    // again: -1 becomes 86399, shown as 23h 59m 59, and 90061 becomes 3661, shown as 01h 01m 01.
    const int ofDay = static_cast<int>(((whole % 86400) + 86400) % 86400);
    return QString::asprintf("%02dh %02dm %02d.%02ds", ofDay / 3600, (ofDay / 60) % 60, ofDay % 60,
                             Hundredths(seconds));
}

// Time of day with the same wrap into 0 to 86399 as FormatClockTime. Seconds are cut off, not
// rounded, so 86399 shows 23hr 59m and does not run over into the next day.
QString CUnitsConverter::FormatClockHoursMinutes(double seconds)
{
    const long long whole = static_cast<long long>(std::floor(seconds));
    const int ofDay = static_cast<int>(((whole % 86400) + 86400) % 86400);
    const int minutes = (ofDay / 60) % 60;
    PELVAN_ASSERT(minutes < 60);
    QString result = QString::asprintf("%2dhr %2dm", ofDay / 3600, minutes);
    if (result.size() > 30)
        result = Tr("error");
    return result;
}

void CUnitsConverter::WriteSpeed(CTextBuilder& out, double kph, int decimals) const
{
    const char* label = "mph";
    // The input is in kph. Mph is the starting case and stays for any unit other than kph and
    // knots; 100 kph show as about 62.14 mph or 54.00 knots.
    double shown = kph / kKphPerMph;
    if (m_speedUnits == eKph) {
        label = "kph";
        shown = kph;
    } else if (m_speedUnits == eKnots) {
        label = "knt";
        shown = kph / kKphPerKnot;
    }
    out.AppendFixed(shown, decimals);
    // The label the units were set with (the same translation).
    AppendUnitName(out, m_speedLabel.isEmpty() ? Tr(label) : m_speedLabel);
}

QString CUnitsConverter::FormatSpeed(double kph, int decimals) const
{
    CTextBuilder text;
    WriteSpeed(text, kph, decimals);
    return text.ToString();
}

namespace {
QString FormatWithLabel(double value, int decimals, const QString& label)
{
    CTextBuilder text;
    text.AppendFixed(value, decimals);
    AppendUnitName(text, label);
    return text.ToString();
}

// Translates the literal at the time of the call, so formatters that use this overload follow a
// change of language at once, while those that pass a stored label wait for the next setter call.
QString FormatWithLabel(double value, int decimals, const char* label)
{
    return FormatWithLabel(value, decimals, Tr(label));
}
} // namespace

QString CUnitsConverter::FormatVolume(double litres, int decimals) const
{
    return m_volumeUnits == eLitres ? FormatWithLabel(litres, decimals, "L")
                                    : FormatWithLabel(litres / kLitresPerGallon, decimals, "gal");
}

QString CUnitsConverter::FormatMass(double kilograms, int decimals) const
{
    return m_massUnits == eKilograms
               ? FormatWithLabel(kilograms, decimals, "kg")
               : FormatWithLabel(kilograms / kKilogramsPerPound, decimals, "lbs");
}

// Follows the mass unit, as there is no separate choice for flows; the hour needs no conversion.
QString CUnitsConverter::FormatMassFlow(double kilogramsPerHour, int decimals) const
{
    return m_massUnits == eKilograms
               ? FormatWithLabel(kilogramsPerHour, decimals, "kg/hr")
               : FormatWithLabel(kilogramsPerHour / kKilogramsPerPound, decimals, "lbs/hr");
}

QString CUnitsConverter::FormatPerVolume(double perLitre, int decimals) const
{
    return m_volumeUnits == eLitres
               ? FormatWithLabel(perLitre, decimals, "L")
               : FormatWithLabel(perLitre * kLitresPerGallon, decimals, "gal");
}

QString CUnitsConverter::FormatArea(double squareMetres, int decimals) const
{
    // Takes square metres and leaves the conversion to AreaToDisplay: 25000 show as 2.5 ha or
    // about 6.18 a.
    return FormatWithLabel(AreaToDisplay(squareMetres), decimals, m_areaLabel);
}

QString CUnitsConverter::FormatVolumePerArea(double litresPerHectare, int decimals) const
{
    return m_applicationRateUnits == eLitresPerHectare
               ? FormatWithLabel(litresPerHectare, decimals, "L/ha")
               : FormatWithLabel(litresPerHectare / kLitresPerHectarePerGallonPerAcre, decimals,
                                 "gal/a");
}

QString CUnitsConverter::FormatPressure(double kiloPascals, int decimals) const
{
    return m_pressureUnits == eKiloPascals
               ? FormatWithLabel(kiloPascals, decimals, "kPa")
               : FormatWithLabel(kiloPascals / kKiloPascalsPerPsi, decimals, "psi");
}

QString CUnitsConverter::FormatPerPressure(double perKiloPascal, int decimals) const
{
    // Inverse quantity, so the factor is multiplied: 1 per kPa is about 6.89 per psi.
    return m_pressureUnits == eKiloPascals
               ? FormatWithLabel(perKiloPascal, decimals, "kPa")
               : FormatWithLabel(perKiloPascal * kKiloPascalsPerPsi, decimals, "psi");
}

QString CUnitsConverter::FormatSeedRate(double thousandSeedsPerHectare, int decimals) const
{
    return m_seedRateUnits == eThousandSeedsPerHectare
               ? FormatWithLabel(thousandSeedsPerHectare, decimals, "kS/ha")
               : FormatWithLabel(thousandSeedsPerHectare / kAcresPerHectare, decimals, "kS/a");
}

QString CUnitsConverter::FormatMassPerArea(double kilogramsPerHectare, int decimals) const
{
    return m_massRateUnits == eKilogramsPerHectare
               ? FormatWithLabel(kilogramsPerHectare, decimals, "kg/ha")
               : FormatWithLabel(kilogramsPerHectare / kKilogramsPerHectarePerPoundPerAcre,
                                 decimals, "lbs/a");
}

// 1 kg/L, roughly the density of water, shows as about 62.43 lbs/ft^3.
QString CUnitsConverter::FormatDensity(double kilogramsPerLitre, int decimals) const
{
    return m_densityUnits == eKilogramsPerLitre
               ? FormatWithLabel(kilogramsPerLitre, decimals, "kg/L")
               : FormatWithLabel(kilogramsPerLitre / kKilogramsPerLitrePerPoundPerCubicFoot,
                                 decimals, "lbs/ft^3");
}

QString CUnitsConverter::FormatPulsesPerDistance(double pulsesPer100Metres, int decimals) const
{
    // Both branches can use the stored label, because SetPulseRateUnits changes it together with
    // the unit.
    return m_pulseRateUnits == ePulsesPer100Metres
               ? FormatWithLabel(pulsesPer100Metres, decimals, m_pulseRateLabel)
               : FormatWithLabel(pulsesPer100Metres * kPulsesPer400FeetPerPulsesPer100Metres,
                                 decimals, m_pulseRateLabel);
}

QString CUnitsConverter::FormatTemperature(double celsius, int decimals) const
{
    if (m_temperatureUnits == eCelsius)
        return FormatWithLabel(celsius, decimals, m_temperatureLabel);
    // The stored label already says F at this point, so the value has to be scaled and offset to
    // match: 20 shows as 68.
    return FormatWithLabel(celsius * 9.0 / 5.0 + 32.0, decimals, m_temperatureLabel);
}

// ---------------------------------------------------------------------------
// CUnitsAssociation

CUnitsAssociation::CUnitsAssociation()
{
    // The table is indexed by the enum value. Units not listed here keep an empty name: GetName
    // returns an empty text for them and FromName cannot find them. Decimal feet are among them,
    // so "ft" leads to feet and inches.
    m_names[eMeters] = "m";
    m_names[eImperialFeetAndInches] = "ft";
    m_names[eKph] = "kph";
    m_names[eMph] = "mph";
    m_names[eKnots] = "knt";
    m_names[eHectares] = "ha";
    m_names[eAcres] = "a";
    m_names[eLitres] = "l";
    m_names[eGallons] = "ga";
    m_names[eKilograms] = "kg";
    m_names[ePounds] = "lbs";
}

// Both bounds are checked before the table is indexed, since the argument is a plain int. On
// failure the name is cleared, so the caller does not go on with text left from an earlier call.
void CUnitsAssociation::GetName(int units, QString& name) const
{
    if (units < 0) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("Enumeration > eUnknownUnit");
        name.clear();
        return;
    }
    if (units >= eLastUnit) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("Enumeration < eLastUnit");
        name.clear();
        return;
    }
    name = m_names[units];
}

EUnits CUnitsAssociation::FromName(const QString& text, int length) const
{
    const QString stripped = text.trimmed();
    // A length of zero or less means the whole trimmed text.
    const int n = length > 0 ? length : static_cast<int>(stripped.size());
    if (!stripped.isEmpty()) {
        // Up to n characters of both texts, as a bounded C string comparison.
        const QString key = stripped.left(n);
        for (int i = 0; i < eLastUnit; ++i) {
            // Names are cut to n as well, so a short text matches the start of a name: "kn" finds
            // knt. Longer text does not match: "kphx" fails against kph. Case counts, and when
            // several names fit, the lowest enum value wins, so the order of the enum affects the
            // result.
            if (!m_names[i].isEmpty() && m_names[i].left(n) == key)
                return static_cast<EUnits>(i);
        }
    }
    // Empty and unknown texts both end here. The caller gets metres and cannot tell this from a
    // real "m"; the log entry is the one trace.
    CProgramLog::Log(eLogWarning, "Units enumeration unknown <%s> - using metres instead",
                     qPrintable(stripped));
    return eMeters;
}

EUnits CUnitsAssociation::FromName(const char* text, int length) const
{
    // A null pointer is read as an empty text and so ends in the warning and metres.
    return FromName(QString::fromLatin1(text ? text : ""), length);
}
