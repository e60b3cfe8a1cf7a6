#include "libs/records/DbaseCells.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DbaseRecords {
namespace {

inline bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The formatter as the tables use it: no padding, no plus, rounding at the
// given decimals.
int FormatNumber(double value, int decimals, char* text)
{
    const CDecimalFormatter formatter(decimals < 0 ? 0 : decimals, 0, 1, false, true);
    return formatter.FormatTo(value, text);
}

ECellResult PutFormatted(char* cell, int width, const char* text, int length)
{
    return PutNumberText(cell, width, text, length) ? eCellWritten : eCellTooWide;
}

// The null value and values that are no number leave the cell blank; true
// when value is one of them (result set).
bool BlankForNoNumber(char* cell, int width, double value, char* text, ECellResult& result)
{
    text[0] = '\0';
    if (value == DecimalText::kNullValue)
        result = eCellBlank;
    else if (!std::isfinite(value))
        result = eCellNotFinite;
    else
        return false;
    PutText(cell, width, "", 0, true);
    return true;
}

// The "%d:%d:%f%2s" scan of a time text: the number of items read.
int ScanTime(const char* text, int& hour, int& minute, float& seconds, char suffix[3])
{
    auto skipSpace = [](const char*& p) {
        while (IsSpace(*p))
            ++p;
    };
    auto readInt = [&](const char*& p, int& out) {
        skipSpace(p);
        const char* start = p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!IsDigit(*p)) {
            p = start;
            return false;
        }
        out = DecimalText::ParseIntBytes(start, static_cast<int>(std::strlen(start)));
        while (IsDigit(*p))
            ++p;
        return true;
    };
    const char* p = text;
    int items = 0;
    if (!readInt(p, hour))
        return items;
    ++items;
    if (*p != ':')
        return items;
    ++p;
    if (!readInt(p, minute))
        return items;
    ++items;
    if (*p != ':')
        return items;
    ++p;
    skipSpace(p);
    char* end = nullptr;
    const float s = std::strtof(p, &end);
    if (end == p)
        return items;
    seconds = s;
    ++items;
    p = end;
    skipSpace(p);
    int n = 0;
    while (n < 2 && *p && !IsSpace(*p))
        suffix[n++] = *p++;
    suffix[n] = '\0';
    if (n > 0)
        ++items;
    return items;
}

// The two letters of an "am"/"pm" suffix in either case.
bool IsSuffix(const char* suffix, char first)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(suffix[0]) == first && lower(suffix[1]) == 'm';
}

} // namespace

void PutText(char* cell, int width, const char* text, int length, bool rightAlign)
{
    if (width <= 0)
        return;
    if (!text || length < 0)
        length = 0;
    if (length > width)
        length = width; // the leftmost characters
    const std::size_t pad = static_cast<std::size_t>(width - length);
    if (rightAlign) {
        std::memset(cell, ' ', pad);
        if (length > 0)
            std::memcpy(cell + pad, text, static_cast<std::size_t>(length));
    } else {
        if (length > 0)
            std::memcpy(cell, text, static_cast<std::size_t>(length));
        std::memset(cell + length, ' ', pad);
    }
}

bool PutNumberText(char* cell, int width, const char* text, int length)
{
    if (length <= width) {
        PutText(cell, width, text, length, true);
        return true;
    }
    if (width > 0)
        std::memset(cell, '*', static_cast<std::size_t>(width));
    return false;
}

ECellResult PutDouble(char* cell, int width, int decimals, double value, char* text)
{
    ECellResult result = eCellWritten;
    if (BlankForNoNumber(cell, width, value, text, result))
        return result;
    return PutFormatted(cell, width, text, FormatNumber(value, decimals, text));
}

ECellResult PutDoubleFitted(char* cell, int width, int decimals, double value, char* text)
{
    ECellResult result = eCellWritten;
    if (BlankForNoNumber(cell, width, value, text, result))
        return result;
    int length = 0;
    for (int d = decimals < 0 ? 0 : decimals; d >= 0; --d) {
        length = FormatNumber(value, d, text);
        if (length <= width)
            break;
    }
    return PutFormatted(cell, width, text, length);
}

ECellResult PutInt(char* cell, int width, int value, char* text)
{
    const int length = std::snprintf(text, kNumberTextSize, "%d", value);
    return PutFormatted(cell, width, text, length);
}

double GetDouble(const char* cell, int width)
{
    char text[256];
    const int n = width < 0 ? 0 : width > 255 ? 255 : width;
    std::memcpy(text, cell, static_cast<std::size_t>(n));
    text[n] = '\0';
    return DecimalText::ParseDoubleOrNull(text);
}

int GetInt(const char* cell, int width)
{
    int length = 0;
    while (length < width && cell[length] != '\0')
        ++length;
    return DecimalText::ParseIntBytes(cell, length);
}

int TextLength(const char* cell, int width, bool trim)
{
    int length = 0;
    while (length < width && cell[length] != '\0')
        ++length;
    if (trim) {
        while (length > 0 && cell[length - 1] == ' ')
            --length;
    }
    return length;
}

bool IsValidDate(const SDate& date)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1)
        return false;
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = date.month == 2 && leap ? 29 : kDays[date.month - 1];
    return date.day <= days;
}

bool PutDate(char* cell, int width, const SDate* date)
{
    if (width != 8)
        return false;
    if (!date || !IsValidDate(*date)) {
        PutText(cell, width, "", 0, false); // an unknown date stays blank
        return true;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%04d%02d%02d", date->year, date->month, date->day);
    PutText(cell, width, text, 8, false);
    return true;
}

bool GetDate(const char* cell, int width, SDate& date)
{
    if (width != 8)
        return false;
    date.year = DecimalText::ParseIntBytes(cell, 4);
    date.month = DecimalText::ParseIntBytes(cell + 4, 2);
    date.day = DecimalText::ParseIntBytes(cell + 6, 2);
    return true;
}

int FormatTime(const STime& time, bool twelveHour, bool milliseconds, char* text)
{
    text[0] = '\0';
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.msec < 0 || time.msec > 999)
        return 0;
    int hour = time.hour;
    const char* suffix = "";
    if (twelveHour) {
        suffix = hour < 12 ? "am" : "pm";
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    if (milliseconds)
        return std::snprintf(text, kTimeTextSize, "%02d:%02d:%02d.%03d%s", hour, time.minute, time.second,
                             time.msec, suffix);
    return std::snprintf(text, kTimeTextSize, "%02d:%02d:%02d%s", hour, time.minute, time.second, suffix);
}

ETimeRead ParseTime(const char* text, STime& time)
{
    int hour = 0, minute = 0;
    float seconds = 0.0f;
    char suffix[3] = {0, 0, 0};
    const int items = ScanTime(text ? text : "", hour, minute, seconds, suffix);
    if (items < 3)
        return eTimeBlank;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(seconds >= 0.0f) || !(seconds < 60.0f))
        return eTimeBad;
    bool am = false, pm = false;
    if (items == 4) {
        am = IsSuffix(suffix, 'a');
        pm = !am && IsSuffix(suffix, 'p');
    }
    if ((am || pm) && hour > 12)
        return eTimeBad;
    if (pm && hour <= 11)
        hour += 12;
    else if (am && hour == 12)
        hour = 0;
    const int whole = static_cast<int>(seconds);
    time.hour = hour;
    time.minute = minute;
    time.second = whole;
    time.msec = static_cast<int>((seconds - static_cast<float>(whole)) * 1000.0f);
    return eTimeRead;
}

ETimeRead GetTime(const char* cell, int width, STime& time)
{
    char text[256];
    const int n = TextLength(cell, width > 255 ? 255 : width, true);
    std::memcpy(text, cell, static_cast<std::size_t>(n));
    text[n] = '\0';
    return ParseTime(text, time);
}

} // namespace DbaseRecords
