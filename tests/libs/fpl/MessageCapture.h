// What the library says during a test: its message hook's texts and its log
// hook's lines ("<level>:<text>"), kept for the test to look at.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace fpltest {

inline std::vector<std::string>& CapturedMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

inline std::vector<std::string>& CapturedLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// For FPL_SetMessageHook.
inline void CaptureMessage(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CapturedMessages().emplace_back(text);
}

// For FPL_SetLogHook.
inline void RecordLog(int level, const char* text)
{
    CapturedLog().push_back(std::to_string(level) + ":" + text);
}

// A captured message starts with `prefix`.
inline bool HasMessage(const std::string& prefix)
{
    for (const auto& m : CapturedMessages())
        if (m.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace fpltest
