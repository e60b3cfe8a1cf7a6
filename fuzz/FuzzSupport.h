#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// What the harnesses share: silence (their bytes are garbage on purpose, so
// the program log and the Qt warnings would only slow the run; sanitizer
// reports still reach stderr), a scratch folder of their own (removed when
// the run ends), and the input written to a file.

#include "utilities/ProgramLog.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace FuzzSupport {

// Reads a fuzz input as little-endian values; past its end every byte is 0.
class CByteReader
{
public:
    CByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_offset >= m_size; }
    std::size_t Left() const { return m_size - m_offset; }

    std::uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }

    std::uint32_t Word()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }

    // Any bit pattern, infinities and NaNs among them.
    double Double()
    {
        std::uint8_t bytes[8] = {};
        for (std::uint8_t& b : bytes)
            b = Byte();
        double v = 0;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

inline void Silence()
{
    CProgramLog::SetLogLevel(-1);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

namespace Detail {

inline std::vector<std::string>& ScratchFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

inline void RemoveScratchFolders()
{
    for (const std::string& folder : ScratchFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolders().clear();
}

// Folders "/tmp/NAME-PID-XXXXXX" of this harness whose process is gone (one
// that crashed, timed out or was killed never ran its exit handlers).
inline void RemoveLeftovers(const std::string& name)
{
    std::error_code error;
    const std::string prefix = name + "-";
    for (std::filesystem::directory_iterator it("/tmp", error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = entry.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid()) || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            if (pid != static_cast<long>(::getpid())) {
                std::error_code ignored;
                std::filesystem::remove_all(it->path(), ignored);
            }
        }
    }
}

} // namespace Detail

// A new folder under /tmp named after the harness and the process; it is
// removed when the run ends (libFuzzer exits through exit()), and the
// folders that runs of this harness which did not end so left behind are
// removed when the next run makes its own.
inline std::string ScratchFolder(const char* name)
{
    Detail::RemoveLeftovers(name);
    std::string pattern = std::string("/tmp/") + name + "-" + std::to_string(::getpid()) + "-XXXXXX";
    const char* dir = ::mkdtemp(&pattern[0]);
    if (!dir)
        return std::string("/tmp");
    if (Detail::ScratchFolders().empty())
        std::atexit(Detail::RemoveScratchFolders);
    Detail::ScratchFolders().push_back(dir);
    return std::string(dir);
}

inline void WriteFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFile(const QString& path, const uint8_t* data, std::size_t size)
{
    WriteFile(path.toStdString(), data, size);
}

} // namespace FuzzSupport

#endif
