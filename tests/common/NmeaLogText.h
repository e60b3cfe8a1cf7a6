// Reading and writing receiver logs in tests, independently of the
// program's parser: fields of a sentence, its checksum, and NMEA's
// ddmm.mmmm angles.
#ifndef PELVAN_TESTS_COMMON_NMEA_LOG_TEXT_H
#define PELVAN_TESTS_COMMON_NMEA_LOG_TEXT_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The sentence of a body: "$" + body + "*" + the XOR of the body's
// characters as two upper-case hex digits, then CR LF.
inline std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

// An angle's size as NMEA writes it: whole degrees in width digits, then
// minutes with seven decimals (the hemisphere goes in its own field).
inline std::string Angle(double degrees, int width)
{
    degrees = std::fabs(degrees);
    const int whole = static_cast<int>(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%010.7f", width, whole, (degrees - whole) * 60.0);
    return text;
}

// A receiver log's sentences grouped by epoch, each epoch from a GGA on (the
// sentences before the first GGA make the first epoch); every sentence ends
// in CR LF. Lines that are no sentence (comments, blanks) are left out.
inline std::vector<std::vector<std::string>> LogEpochs(const char* path)
{
    std::vector<std::vector<std::string>> epochs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 7 || line[0] != '$')
            continue;
        if (epochs.empty() || line.compare(3, 3, "GGA") == 0)
            epochs.emplace_back();
        epochs.back().push_back(line + "\r\n");
    }
    return epochs;
}

// The same epochs, each as one text.
inline std::vector<std::string> LogEpochTexts(const char* path)
{
    std::vector<std::string> texts;
    for (const std::vector<std::string>& epoch : LogEpochs(path)) {
        texts.emplace_back();
        for (const std::string& sentence : epoch)
            texts.back() += sentence;
    }
    return texts;
}

// The receiver logs (".log") of the shared samples' "nmea" folder in name
// order; none when the shared folder (given, possibly empty) is absent.
inline std::vector<std::filesystem::path> SharedLogFiles(const std::string& shared)
{
    std::vector<std::filesystem::path> logs;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(shared) / "nmea";
    if (shared.empty() || !std::filesystem::is_directory(folder, error))
        return logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".log")
            logs.push_back(entry.path());
    std::sort(logs.begin(), logs.end());
    return logs;
}

} // namespace NmeaLogText

#endif
