#ifndef TESTS_LIBS_RECORDS_SRECORDDAMAGE_H
#define TESTS_LIBS_RECORDS_SRECORDDAMAGE_H

// Damaged copies of S-record files, as a card or a copy damages them, for the
// tests that check every damaged copy is refused or read as it should be; and
// the sample files given a header of the tests' own.

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace FirmwareTools {

// The lines of a file, each with its own line end.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

inline std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// A file with header in place of its own S0 line, or before its first line,
// with the line end of that first line.
inline std::string WithHeader(const std::string& text, const std::string& header)
{
    std::vector<std::string> lines = SplitLines(text);
    const bool crlf = !lines.empty() && lines[0].size() > 1 && lines[0][lines[0].size() - 2] == '\r';
    const std::string ours = header + (crlf ? "\r\n" : "\n");
    if (!lines.empty() && lines[0].rfind("S0", 0) == 0)
        lines[0] = ours;
    else
        lines.insert(lines.begin(), ours);
    return Join(lines);
}

// One damage of the kinds a card or a copy gives: a character changed, lost
// or added, a lost line end, a changed record type, a line lost, doubled or
// moved, blank lines or stray characters, a file cut short.
inline std::string Damage(const std::string& text, std::mt19937& random)
{
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 3)
        return text;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Line 0 is the header: most damage goes to the records after it.
    const std::size_t line = 1 + pick(lines.size() - 1);
    std::string& l = lines[line];
    static const char kChars[] = "0123456789ABCDEFabcdefS \r\nGx";
    switch (random() % 11) {
    case 0:
    case 1: { // one character changed
        const std::size_t at = pick(text.size());
        std::string s = text;
        s[at] = kChars[pick(sizeof(kChars) - 1)];
        return s;
    }
    case 2: { // one character lost
        std::string s = text;
        s.erase(pick(s.size()), 1);
        return s;
    }
    case 3: { // one character more
        std::string s = text;
        s.insert(pick(s.size() + 1), 1, kChars[pick(sizeof(kChars) - 1)]);
        return s;
    }
    case 4: // a lost line end: two records on one line
        if (line + 1 < lines.size()) {
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                l.pop_back();
            l += lines[line + 1];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line) + 1);
        }
        return Join(lines);
    case 5: // another record type
        if (l.size() > 1)
            l[1] = static_cast<char>('0' + pick(10));
        return Join(lines);
    case 6: // a line lost
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
        return Join(lines);
    case 7: // a line doubled
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line), l);
        return Join(lines);
    case 8: // two lines swapped
        if (line + 1 < lines.size())
            std::swap(lines[line], lines[line + 1]);
        return Join(lines);
    case 9: { // blank lines: at the end, or in between
        if (random() % 2)
            return text + (random() % 2 ? "\n" : "\r\n\r\n");
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line), "\n");
        return Join(lines);
    }
    default: // cut short
        return text.substr(0, pick(text.size()));
    }
}

} // namespace FirmwareTools

#endif
