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
#include <fstream>
#include <string>
#include <unistd.h>

namespace FuzzSupport {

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
