// Runs a command line through the shell and returns what it printed, for
// tests that check their files with a reference tool (dbfdump, ogrinfo,
// xmllint, a Python one-liner). The command is the test's own text; nothing
// from the files under test goes into it but quoted paths.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testtools {

// Standard output of the command; empty when it could not be started.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// True when the shell finds the program on the path.
inline bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The "name: value" lines of dbfdump -m, record by record (values without
// their padding; a blank number reads "(NULL)").
inline std::vector<std::map<std::string, std::string>> DbfRecords(const std::string& path)
{
    std::vector<std::map<std::string, std::string>> records;
    std::istringstream lines(RunCommand("dbfdump -m '" + path + "' 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Record:", 0) == 0) {
            records.emplace_back();
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || records.empty())
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        records.back()[line.substr(0, colon)] = value;
    }
    return records;
}

} // namespace testtools
