// Runs a command line through the shell and returns what it printed, for
// tests that check their files with a reference tool (dbfdump, ogrinfo,
// xmllint, a Python one-liner). The command is the test's own text; nothing
// from the files under test goes into it but quoted paths.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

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

} // namespace testtools
