/*
 * Writes records of floats to two binary files, one for operating and one for calibration data.
 * The first Write of a kind opens its file through Open, which continues an existing file or, when
 * that is too large, rotates it away and starts a new one. Write also rotates a file that grows
 * past its limit while open. A failed open is remembered in the slot, and later writes of that
 * kind return false without another try.
 */
#include "plugins/GDControl/GDLogFile.h"

#include "core/Field/Files/FieldFileUtilities.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

// Must agree with the size Write produces, since Open cuts a file to multiples of it.
int RecordBytes(bool operating)
{
    return 4 * (operating ? CGDLogFile::kOperatingFields : CGDLogFile::kCalibrationFields);
}

} // namespace

CGDLogFile::CGDLogFile(const QString& suffix) : m_suffix(suffix) {}

CGDLogFile::~CGDLogFile()
{
    Close();
}

QString CGDLogFile::Folder()
{
    return Platform::Path("/mnt/cardext/Tillnav/Diagnostics/");
}

QString CGDLogFile::FileName(bool operating) const
{
    return QString(operating ? "GDdata%1.bin" : "GDCalData%1.bin").arg(m_suffix);
}

void CGDLogFile::Rotate(const QString& path)
{
    // Each generation on its own: a failed one does not stop the others.
    const QString old1 = path + ".old";
    const QString old2 = path + ".old2";
    const QString old3 = path + ".old3";
    // Oldest first: each rename frees the name the next one needs. In the opposite order the
    // current file would overwrite .old before that had moved on.
    if (QFileInfo::exists(old2))
        RenameFileReplacing(old2, old3);
    if (QFileInfo::exists(old1))
        RenameFileReplacing(old1, old2);
    if (QFileInfo::exists(path))
        RenameFileReplacing(path, old1);
}

bool CGDLogFile::Open(SFile& slot, bool operating, std::int64_t nowMs)
{
    const QString name = FileName(operating);
    const QString path = Folder() + name;
    const QFileInfo info(path);
    const qint64 record = RecordBytes(operating);
    bool append = false;
    if (info.exists() && info.size() > kRotateAtOpenBytes) {
        Rotate(path);
        CProgramLog::Log(eLogDebug, "GD log file \"%s\" renamed", name.toLocal8Bit().constData());
    } else if (info.exists()) {
        append = true;
    }
    auto file = std::make_unique<QFile>(path);
    bool open = false;
    if (append) {
        open = file->open(QIODevice::ReadWrite);
        // A record cut short by a power loss is dropped, so that what
        // follows keeps to the record size.
        if (open && !file->resize(file->size() - file->size() % record))
            CProgramLog::Log(eLogWarning, "GD log file \"%s\" could not be cut to whole records",
                             name.toLocal8Bit().constData());
        // ReadWrite opens at position 0, so without the seek new records would overwrite the
        // oldest ones.
        if (open)
            file->seek(file->size());
    } else {
        open = file->open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    CProgramLog::Log(eLogDebug, "GD log file \"%s\" open = %d", name.toLocal8Bit().constData(), open ? 1 : 0);
    if (!open) {
        slot.failed = true;
        return false;
    }
    slot.file = std::move(file);
    slot.lastFlushMs = nowMs;
    return true;
}

bool CGDLogFile::Write(bool operating, const float* fields, std::int64_t nowMs)
{
    SFile& slot = m_files[operating ? 0 : 1];
    if (!slot.file && (slot.failed || !Open(slot, operating, nowMs)))
        return false;
    const int count = operating ? kOperatingFields : kCalibrationFields;
    // Shared by both kinds, so kCalibrationFields must not exceed kOperatingFields.
    char bytes[4 * kOperatingFields];
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &fields[i], 4);
        // Lowest byte first on any processor: 1.0f has the bits 0x3F800000 and is stored as 00 00
        // 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    const qint64 size = 4 * count;
    const bool written = slot.file->write(bytes, size) == size;
    // Checked only when a record is written, so the last records before a pause stay buffered
    // until the next write or Close.
    if (nowMs - slot.lastFlushMs >= kFlushMs) {
        slot.file->flush();
        slot.lastFlushMs = nowMs;
    }
    // Tested after a whole record, so rotation never splits one between two files.
    if (slot.file->pos() >= kRotateOpenBytes) {
        // Taken before the reset, which destroys the QFile that holds the name.
        const QString path = slot.file->fileName();
        slot.file->close();
        slot.file.reset();
        Rotate(path);
        CProgramLog::Log(eLogDebug, "GD log file \"%s\" renamed", FileName(operating).toLocal8Bit().constData());
        Open(slot, operating, nowMs);
    }
    return written;
}

void CGDLogFile::Close()
{
    bool closed = false;
    // Emptied slots make a second call harmless, and a later Write opens the file again and
    // appends.
    for (SFile& slot : m_files) {
        if (!slot.file)
            continue;
        slot.file->flush();
        slot.file->close();
        slot.file.reset();
        closed = true;
    }
    if (closed)
        CProgramLog::Log(eLogDebug, "GD Close File");
}
