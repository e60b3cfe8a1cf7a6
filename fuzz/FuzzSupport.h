#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// What the harnesses share: silence (their bytes are garbage on purpose, so
// the program log and the Qt warnings would only slow the run; sanitizer
// reports still reach stderr), a scratch folder of their own, and the input
// written to a file.

#include "utilities/ProgramLog.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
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

// A new folder under /tmp named after the harness.
inline std::string ScratchFolder(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    const char* dir = ::mkdtemp(&pattern[0]);
    return dir ? std::string(dir) : std::string("/tmp");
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
