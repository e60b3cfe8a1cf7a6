#ifndef TESTS_CORE_FWUPLOAD_FIRMWARETOOLS_H
#define TESTS_CORE_FWUPLOAD_FIRMWARETOOLS_H

// What the firmware tests share: running the srecord tools (srec_cat,
// srec_info) and the Python oracle, files in a temporary folder, and (from
// FirmwareImages.h) the ".fw2" wrapper the upload tests build their files
// with.

#include "../../libs/records/FirmwareImages.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace FirmwareTools {

// Runs a program; true when it ran and exited with 0. Its output in *out.
inline bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                QByteArray* errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    if (errors)
        *errors = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool HaveSrecord()
{
    return RunTool("srec_cat", {"-VERSion"}) && RunTool("srec_info", {"-VERSion"});
}

// An interpreter that has python3-crcmod (the system's carries the Debian
// package), or empty.
inline QString PythonWithCrcmod()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (RunTool(candidate, {"-c", "import crcmod, struct"}))
            return candidate;
    return QString();
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace FirmwareTools

#endif
