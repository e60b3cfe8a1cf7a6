#ifndef UTILITIES_UNITSCONVERTER_H
#define UTILITIES_UNITSCONVERTER_H

// Display units. Every quantity is held in one internal unit (metres, metres
// per second, square metres, litres, kilograms, kilopascals, litres per
// hectare, thousand seeds per hectare, kilograms per hectare, kilograms per
// litre, degrees Celsius, pulses per 100 metres); the converter holds the
// display unit chosen for each quantity with its label, converts to and from
// it, and formats values for the screens.
//
// The selection follows the preference Units.GlobalSettingsUnits (0 metric,
// 1 feet and inches, 2 decimal feet) and Units.SpeedUnitsAreKnots; it is
// changed on the GUI thread only, readers take no lock.
//
// This converter uses 3.28083333333 feet per metre (the survey foot), not the
// international foot of the units table.

#include "utilities/NullValue.h"

#include <QString>

enum EUnits
{
    eUnknownUnit = -1,
    eMeters = 0,
    eImperialFeetAndInches = 1,
    eImperialDecimalFeet = 2,
    eLengthMetres = 3,
    eLengthFeet = 4,
    eKph = 5,
    eMph = 6,
    eKnots = 7,
    eHectares = 8,
    eAcres = 9,
    eLitres = 10,
    eGallons = 11,
    ePerLitre = 12,
    ePerGallon = 13,
    eKilograms = 14,
    ePounds = 15,
    eGallonsPerAcre = 16,
    eLitresPerHectare = 17,
    ePsi = 18,
    eKiloPascals = 19,
    ePerPsi = 20,
    ePerKiloPascal = 21,
    eCustomUnits = 22,
    eUnusedUnit = 23,
    eThousandSeedsPerHectare = 24,
    eThousandSeedsPerAcre = 25,
    eKilogramsPerHectare = 26,
    ePoundsPerAcre = 27,
    eKilogramsPerHour = 28,
    ePoundsPerHour = 29,
    eKilogramsPerLitre = 30,
    ePoundsPerCubicFoot = 31,
    eCelsius = 32,
    eFahrenheit = 33,
    ePulsesPer100Metres = 34,
    ePulsesPer400Feet = 35,
    eLastUnit = 36
};

class CTextBuilder;

class CUnitsConverter
{
public:
    // Distance modes of DistanceToDisplay and FormatLength.
    enum EDistanceMode
    {
        eShortUnits = 0, // metres or feet
        eLongUnits = 1,  // kilometres or miles
        eAutoUnits = 2   // long units from 10000 short units on
    };

    // Feet per metre of this converter.
    static constexpr double kFeetPerMetre = 3.28083333333;
    // The program's one mile, in kilometres (the miles-per-hour step and
    // the speed settings of the rate-control forms).
    static constexpr double kKilometresPerMile = 1.609344;
    // Miles per metre.
    static constexpr double kMilesPerMetre = 0.0006213699494943182;
    // The decimals of the lengths a driver sets and reads on the forms
    // (widths, offsets, spacings, antenna places): FormatDistance with them
    // gives centimetres, tenths of an inch or hundredths of a foot.
    static constexpr int kLengthDecimals = 2;

    // Feet and inches, miles per hour: the units settings' defaults. The
    // system selects the configured units with SetUnitsSystem.
    CUnitsConverter();
    // 0 metric, 1 feet and inches, anything else decimal feet.
    explicit CUnitsConverter(int unitsSystem);
    CUnitsConverter(EUnits distance, EUnits speed, EUnits area, EUnits volume, EUnits mass,
                    EUnits applicationRate, EUnits pressure, EUnits seedRate,
                    EUnits massPerArea, EUnits density, EUnits temperature,
                    EUnits pulsesPerDistance);
    virtual ~CUnitsConverter() = default;

    // Selects every unit for the system; speeds stay in knots when they were.
    void SetUnitsSystem(int unitsSystem);
    // 0 metric, 1 feet and inches, anything else decimal feet; knots for
    // speeds when asked.
    void SetUnitsSystem(int unitsSystem, bool speedInKnots);

    // Each setter refuses (with a consistency report) a unit that is not one
    // of its quantity; the previous selection and its labels then stay.
    void SetDistanceUnits(EUnits units);
    void SetSpeedUnits(EUnits units);
    void SetAreaUnits(EUnits units);
    void SetVolumeUnits(EUnits units);
    void SetMassUnits(EUnits units);
    void SetPressureUnits(EUnits units);
    void SetApplicationRateUnits(EUnits units);
    void SetSeedRateUnits(EUnits units);
    void SetMassRateUnits(EUnits units);
    void SetDensityUnits(EUnits units);
    void SetTemperatureUnits(EUnits units);
    void SetPulseRateUnits(EUnits units);

    EUnits GetDistanceUnits() const { return m_distanceUnits; }
    EUnits GetSpeedUnits() const { return m_speedUnits; }
    EUnits GetAreaUnits() const { return m_areaUnits; }
    EUnits GetVolumeUnits() const { return m_volumeUnits; }
    EUnits GetMassUnits() const { return m_massUnits; }
    EUnits GetPressureUnits() const { return m_pressureUnits; }
    EUnits GetApplicationRateUnits() const { return m_applicationRateUnits; }
    EUnits GetSeedRateUnits() const { return m_seedRateUnits; }
    EUnits GetMassRateUnits() const { return m_massRateUnits; }
    EUnits GetDensityUnits() const { return m_densityUnits; }
    EUnits GetTemperatureUnits() const { return m_temperatureUnits; }
    EUnits GetPulseRateUnits() const { return m_pulseRateUnits; }

    const QString& GetDistanceLabel() const { return m_distanceLabel; }
    const QString& GetLongDistanceLabel() const { return m_longDistanceLabel; }
    const QString& GetLongDistanceAbbreviatedLabel() const { return m_longDistanceAbbrevLabel; }
    const QString& GetSpeedLabel() const { return m_speedLabel; }
    const QString& GetAreaLabel() const { return m_areaLabel; }
    const QString& GetVolumeLabel() const { return m_volumeLabel; }
    const QString& GetMassLabel() const { return m_massLabel; }
    const QString& GetApplicationRateLabel() const { return m_applicationRateLabel; }
    const QString& GetVolumeFlowLabel() const { return m_volumeFlowLabel; }
    const QString& GetPressureLabel() const { return m_pressureLabel; }
    const QString& GetSeedRateLabel() const { return m_seedRateLabel; }
    const QString& GetMassRateLabel() const { return m_massRateLabel; }
    const QString& GetDensityLabel() const { return m_densityLabel; }
    const QString& GetTemperatureLabel() const { return m_temperatureLabel; }
    const QString& GetPulseRateLabel() const { return m_pulseRateLabel; }

    // Internal unit <-> selected display unit. kFPLNullDouble stays null.
    double DistanceToDisplay(double metres, int mode) const;
    double DistanceFromDisplay(double value, bool longUnits) const;
    double SpeedToDisplay(double metresPerSecond) const;
    double SpeedFromDisplay(double value) const;
    double AreaToDisplay(double squareMetres) const;
    double AreaFromDisplay(double value) const;
    double VolumeToDisplay(double litres) const;
    double VolumeFromDisplay(double value) const;
    double MassToDisplay(double kilograms) const;
    double MassFromDisplay(double value) const;
    double PressureToDisplay(double kiloPascals) const;
    double PressureFromDisplay(double value) const;
    double ApplicationRateToDisplay(double litresPerHectare) const;
    double ApplicationRateFromDisplay(double value) const;
    double SeedRateToDisplay(double thousandSeedsPerHectare) const;
    double SeedRateFromDisplay(double value) const;
    double MassRateToDisplay(double kilogramsPerHectare) const;
    double MassRateFromDisplay(double value) const;
    double PulseRateToDisplay(double pulsesPer100Metres) const;
    double PulseRateFromDisplay(double value) const;

    // By enumeration value, independent of the selection: ToMetric takes a
    // metric unit and a value in the matching imperial unit, ToImperial the
    // reverse. Any other unit (and kFPLNullDouble) gives kFPLNullDouble.
    static double ToMetric(int metricUnits, double imperialValue);
    static double ToImperial(int imperialUnits, double metricValue);
    static double FeetInchesToMetres(double feet, double inches);
    // The magnitude of the value as whole feet and inches with the decimals;
    // inches that round to 12 carry into the feet.
    static void SplitFeetInches(double metres, QString& feet, QString& inches, int decimals);

    QString FormatDistance(double metres, int decimals) const;
    QString FormatLength(double metres, int mode, bool stripZeros) const;
    // FormatLength's text appended to out, from the heap only for "n/a".
    void WriteLength(CTextBuilder& out, double metres, int mode, bool stripZeros) const;
    // Styles: 0 "%2dhr %2dm" (days from 3 days on), 1 "hhmmss.hh",
    // 2 whole seconds, 3 seconds with one decimal.
    QString FormatDuration(double seconds, int style) const;

    QString FormatSpeed(double kph, int decimals) const; // takes kilometres per hour
    // FormatSpeed's text appended to out; the unit's label is the one part
    // taken from the heap.
    void WriteSpeed(CTextBuilder& out, double kph, int decimals) const;
    QString FormatVolume(double litres, int decimals) const;
    QString FormatMass(double kilograms, int decimals) const;
    QString FormatMassFlow(double kilogramsPerHour, int decimals) const;
    QString FormatPerVolume(double perLitre, int decimals) const;
    QString FormatArea(double squareMetres, int decimals) const;
    QString FormatVolumePerArea(double litresPerHectare, int decimals) const;
    QString FormatPressure(double kiloPascals, int decimals) const;
    QString FormatPerPressure(double perKiloPascal, int decimals) const;
    QString FormatSeedRate(double thousandSeedsPerHectare, int decimals) const;
    QString FormatMassPerArea(double kilogramsPerHectare, int decimals) const;
    QString FormatDensity(double kilogramsPerLitre, int decimals) const;
    QString FormatPulsesPerDistance(double pulsesPer100Metres, int decimals) const;
    QString FormatTemperature(double celsius, int decimals) const;

    static double RoundToDecimals(double value, int decimals);
    static QString FormatClockTime(double seconds);
    static QString FormatClockHoursMinutes(double seconds);

private:
    bool IsImperialDistance() const
    {
        return m_distanceUnits == eImperialFeetAndInches || m_distanceUnits == eImperialDecimalFeet;
    }
    // Resolves the automatic mode to short or long units.
    int ResolveDistanceMode(double metres, int mode) const;
    // Whole feet (cut toward zero, carried when the inches round to 12) and
    // rounded inches of a length in metres.
    static void FeetAndRoundedInches(double metres, int inchDecimals, int& wholeFeet,
                                     double& inches);

    EUnits m_distanceUnits = eMeters;
    EUnits m_speedUnits = eKph;
    EUnits m_areaUnits = eHectares;
    EUnits m_volumeUnits = eLitres;
    EUnits m_massUnits = eKilograms;
    EUnits m_pressureUnits = eKiloPascals;
    EUnits m_applicationRateUnits = eLitresPerHectare;
    EUnits m_seedRateUnits = eThousandSeedsPerHectare;
    EUnits m_massRateUnits = eKilogramsPerHectare;
    EUnits m_densityUnits = eKilogramsPerLitre;
    EUnits m_temperatureUnits = eCelsius;
    EUnits m_pulseRateUnits = ePulsesPer100Metres;

    QString m_distanceLabel;
    QString m_longDistanceLabel;
    QString m_longDistanceAbbrevLabel;
    QString m_speedLabel;
    QString m_areaLabel;
    QString m_volumeLabel;
    QString m_massLabel;
    QString m_applicationRateLabel;
    QString m_volumeFlowLabel;
    QString m_pressureLabel;
    QString m_seedRateLabel;
    QString m_massRateLabel;
    QString m_densityLabel;
    QString m_temperatureLabel;
    QString m_pulseRateLabel;
};

// Short unit names for reading and writing units by name in table files.
class CUnitsAssociation
{
public:
    CUnitsAssociation();
    virtual ~CUnitsAssociation() = default;

    // The short name of the unit; empty (after a consistency report) for a
    // value outside the enumeration.
    void GetName(int units, QString& name) const;
    // The first unit whose short name matches the first length characters of
    // the text (white space stripped from both ends); eMeters, with a
    // warning in the program log, when none does.
    EUnits FromName(const QString& text, int length) const;
    EUnits FromName(const char* text, int length) const;

private:
    QString m_names[eLastUnit];
};

#endif
