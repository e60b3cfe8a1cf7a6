#ifndef LIBS_RECORDS_DBASECELLS_H
#define LIBS_RECORDS_DBASECELLS_H

// The bytes of a dBase III record's cells, both ways: a value into the exact
// bytes of a column of given width (and decimals), and a cell's bytes back
// into a value. A cell is `width` bytes inside a record buffer, never
// NUL-terminated by the format; nothing here allocates.
//
//   C  text, left-aligned, padded with spaces, cut to the leftmost bytes.
//   N  decimal text, right-aligned, padded with spaces, at most the column's
//      decimals (rounded, no trailing zeros). A number too wide for its cell
//      is never cut to another number: the cell is filled with '*', as dBase
//      marks an overflow, and reads back as no number. A blank cell is the
//      null value (1e308).
//   D  "YYYYMMDD" in a cell of 8; an unknown date is blank.
//   Times of day are text in a C column: "hh:mm:ss" with optional ".zzz" and
//   "am"/"pm".
//
// Which characters the text is in (its encoding) is the caller's: these
// work on bytes.

#include "libs/records/DecimalText.h"

namespace DbaseRecords {

// What became of a value put into a cell.
enum ECellResult {
    eCellWritten = 0,
    eCellBlank,     // the null value: the cell holds spaces
    eCellTooWide,   // the cell holds '*'
    eCellNotFinite  // NaN or infinite: refused, the cell holds spaces
};

// Room for the text of any number the cell writers format.
enum { kNumberTextSize = CDecimalFormatter::kMaxText + 1 };

// Text bytes into a cell: its leftmost `width` of them, the rest spaces, on
// the right (left-aligned) or on the left (right-aligned).
void PutText(char* cell, int width, const char* text, int length, bool rightAlign);
// The text of a number right-aligned; wider than the cell, the cell is
// filled with '*' and false returned.
bool PutNumberText(char* cell, int width, const char* text, int length);

// value rounded to `decimals` into an N cell. text (kNumberTextSize bytes)
// receives the number's text (empty for blank and refused values), for the
// caller's log line.
ECellResult PutDouble(char* cell, int width, int decimals, double value, char* text);
// As PutDouble, but a value too wide at the column's decimals is written
// with as many of them as fit (12345.678 in N 8.3 holds "12345.68"); only a
// value whose whole part does not fit fills the cell with '*' (text then
// holds it without decimals).
ECellResult PutDoubleFitted(char* cell, int width, int decimals, double value, char* text);
ECellResult PutInt(char* cell, int width, int value, char* text);

// The number in an N cell; the null value for a blank cell, one of '*' or
// one that holds no number at its start.
double GetDouble(const char* cell, int width);
// The integer at the start of an N cell (leading spaces and sign allowed);
// 0 when there is none.
int GetInt(const char* cell, int width);
// The bytes of a C cell's text: up to the first NUL, without the trailing
// spaces when trim is set.
int TextLength(const char* cell, int width, bool trim);

struct SDate {
    int year;
    int month;
    int day;
};

struct STime {
    int hour;
    int minute;
    int second;
    int msec;
};

// A day of the Gregorian calendar (years 1 .. 9999).
bool IsValidDate(const SDate& date);
// "YYYYMMDD" into a D cell of width 8; a null or invalid date leaves the
// cell blank. False (nothing written) for any other width.
bool PutDate(char* cell, int width, const SDate* date);
// The numbers of a D cell of width 8 as stored (a blank or garbled cell
// gives numbers IsValidDate refuses). False for any other width.
bool GetDate(const char* cell, int width, SDate& date);

// The text of a time of day (at most kTimeTextSize - 1 bytes): "hh:mm:ss",
// ".zzz" with milliseconds, then "am"/"pm" on the 12-hour clock (hour 0 is
// 12am, 12 is 12pm). Returns its length; 0 for a time out of range.
enum { kTimeTextSize = 32 };
int FormatTime(const STime& time, bool twelveHour, bool milliseconds, char* text);

enum ETimeRead {
    eTimeRead = 0,
    eTimeBlank,  // no "h:m:s" at the start: nothing read
    eTimeBad     // a time out of range, or an hour over 12 with "am"/"pm"
};
// A time of day from NUL-terminated text: "h:m:s" with fractional seconds
// (milliseconds cut, in single precision as the tables were always read)
// and an optional "am"/"pm" in either case.
ETimeRead ParseTime(const char* text, STime& time);
// ParseTime of a cell's text (up to its first NUL, trailing spaces dropped).
ETimeRead GetTime(const char* cell, int width, STime& time);

} // namespace DbaseRecords

#endif
