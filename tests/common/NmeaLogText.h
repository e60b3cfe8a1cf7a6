// Reading receiver logs in tests, independently of the program's parser:
// fields of a sentence, its checksum, and NMEA's ddmm.mmmm angles.
#ifndef PELVAN_TESTS_COMMON_NMEA_LOG_TEXT_H
#define PELVAN_TESTS_COMMON_NMEA_LOG_TEXT_H

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace NmeaLogText {

// The fields between commas, the checksum after '*' the last of them.
inline std::vector<std::string> SplitFields(const std::string& sentence)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : sentence) {
        if (c == ',' || c == '*') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// True for "$...*hh" whose two hex digits are the XOR of the characters
// between '$' and '*'.
inline bool ChecksumHolds(const std::string& sentence)
{
    const std::size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 != sentence.size())
        return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    char* stop = nullptr;
    const std::string digits = sentence.substr(star + 1);
    const unsigned long given = std::strtoul(digits.c_str(), &stop, 16);
    return *stop == '\0' && given == sum;
}

// Degrees of an NMEA angle written as (d)ddmm.mmmm.
inline double Degrees(double ddmm)
{
    return std::trunc(ddmm / 100) + std::fmod(ddmm, 100) / 60;
}

} // namespace NmeaLogText

#endif
