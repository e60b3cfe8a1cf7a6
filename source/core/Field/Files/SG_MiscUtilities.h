#ifndef CORE_FIELD_FILES_SG_MISCUTILITIES_H
#define CORE_FIELD_FILES_SG_MISCUTILITIES_H

// Number parsers for the decimal text of the data-card tables and imported
// files, and the date and angle helpers beside them. Angles are in radians.

#include "libs/records/DecimalText.h"

#include <QDateTime>

namespace SG_MiscUtilities {

// The decimal text parsers are the records library's (libs/records/DecimalText.h).
using DecimalText::IntegerPower;
using DecimalText::ParseDouble;
using DecimalText::ParseDoubleOrNull;
using DecimalText::ParseIntBytes;
using DecimalText::Power;
// The plain number of a controller reply (at most 9 digits per part).
double ParseNumber(const char* text);
int ParseHex(const char* text, const char** end = nullptr);

// Seconds from 1 January 1970 00:00 to the given date-time, both taken as
// wall-clock local time.
double SecondsSince1970(const QDateTime& RecentDateTime);
// ddmmyy to ddmmyyyy: years 0-90 are 2000-2090, 91-99 are 1991-1999.
void ExpandTwoDigitYear(int& date);
// Brought into [start, start + 2 pi); the null value stays.
double NormaliseAngle(double angle, double start);
// b - a in [0, 2 pi) strictly between pi/2 and 3 pi/2; false for a null heading.
bool IsReverseHeading(double a, double b);

} // namespace SG_MiscUtilities

#endif
