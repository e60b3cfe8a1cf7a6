#ifndef CORE_GUI_DIALOGENTRYUNITS_H
#define CORE_GUI_DIALOGENTRYUNITS_H

// What a value field, the numeric keypad and the value formatter hold: the
// quantity of the value and how it is written. The numbers are shared by the
// forms of every subsystem, so they never change.

enum EDialogEntryUnits
{
    eText = 0,               // free text (edit fields only)
    ePassword = 1,           // text shown as stars (edit fields only)
    eTextWithBackslash = 2,  // free text whose keyboard offers the backslash key
    eIntegerOnly = 3,        // whole number without unit
    eDecimal = 4,            // number with decimals, no unit
    eDistance = 5,           // metres
    eArea = 6,               // square metres
    eVolume = 7,             // litres
    eDegrees = 8,            // angle in degrees
    eMinutes = 9,            // time shown in whole minutes
    eSeconds = 10,           // seconds
    eMilliseconds = 11,      // milliseconds
    eVolumePerArea = 12,     // litres per hectare
    ePressure = 13,          // kilopascals
    eSpeed = 14,             // kilometres per hour
    ePercent = 15,           // percent
    eTemperature = 16,       // degrees Celsius
    eVolumePerMinute = 17,   // litres per minute
    eFrequency = 18,         // hertz
    ePulsesPerVolume = 19,   // pulses per litre
    eMillivoltsPerPressure = 20, // millivolts per kilopascal
    ePerVolume = 21,         // a quantity per litre
    eRpm = 22,               // revolutions per minute
    ePulsesPerRevolution = 23,
    eSeedRate = 24,          // thousands of seeds per hectare
    eMassPerArea = 25,       // kilograms per hectare
    eMass = 26,              // kilograms
    eMassPerHour = 27,       // kilograms per hour
    eDensity = 28,           // kilograms per litre
    eThousandSeeds = 29,     // thousands of seeds
    ePulsesPerDistance = 30, // pulses per 100 metres
    ePulsesPerTenVolumes = 31 // pulses per 10 litres (a flowmeter's constant)
};

// The first and last kind that holds a number.
const int kFirstNumericEntry = eIntegerOnly;
const int kLastNumericEntry = ePulsesPerTenVolumes;

inline bool IsNumericEntry(int kind)
{
    return kind >= kFirstNumericEntry && kind <= kLastNumericEntry;
}

#endif
