#include "core/FWUpload/SRecordFile.h"

#include "libs/records/ByteSource.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSRecordFile", text);
}

// The log line (with the line number for %u) and the text (with it for %1)
// of the failures that name their line alone.
struct SLineFailure {
    SRecord::EFileResult result;
    const char* log;
    const char* text;
};

const SLineFailure kLineFailures[] = {
    {SRecord::eFileTooShort, "Invalid S-Record: Not Enough characters for Length on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Not Enough characters for Length on line %1")},
    {SRecord::eFileTrailing, "Invalid S-Record: Characters after the checksum on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Characters after the checksum on line %1")},
    {SRecord::eFileNotHex, "Invalid S-Record: Not a hexadecimal digit on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Not a hexadecimal digit on line %1")},
    {SRecord::eFileBadChecksum, "Invalid S-Record: Checksum failure on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Checksum failure on line %1")},
    {SRecord::eFileNotARecord, "Line does not contain an S-Record: Line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Line does not contain an S-Record: Line %1")},
    {SRecord::eFileAfterEnd, "S-Record after the end record: Line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "S-Record after the end record: Line %1")},
    {SRecord::eFileUnknownType, "Invalid S-Record: Record type not recognised on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Record type not recognised on line %1")},
    {SRecord::eFileSecondHeader, "Invalid S-Record: Second header record on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Second header record on line %1")},
    {SRecord::eFileCountMismatch, "Invalid S-Record: Record count does not match the data records on line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Record count does not match the data records on line %1")},
    {SRecord::eFileAddressOrder, "S-Records not in increasing address order: Line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "S-Records not in increasing address order: Line %1")},
    {SRecord::eFileNoData, "No data in the file: Line %u",
     QT_TRANSLATE_NOOP("CSRecordFile", "No data in the file: Line %1")},
};

} // namespace

CSRecordFile::CSRecordFile(const QString& path, bool loadImage)
{
    const QByteArray native = path.toLocal8Bit();
    Records::FileByteSource source;
    if (!source.Open(native.toStdString())) {
        CProgramLog::Log(eLogInfo, "File Cannot be Openned: %s", native.constData());
        m_errorText = Tr("File Cannot be Openned") + QStringLiteral(": %1").arg(path);
        m_error = true;
        return;
    }
    CProgramLog::Log(eLogTrace4, "Source File Open: %s", native.constData());
    m_file = SRecord::ReadFile(source, loadImage ? SRecord::eFileImage : SRecord::eFileHeaderOnly);
    source.Close();
    if (!m_file.Good()) {
        Report(path);
        m_error = true;
        return;
    }
    CProgramLog::Log(eLogTrace4, "Target: %s", m_file.target.c_str());
    if (!m_file.endRecordRead)
        CProgramLog::Log(eLogTrace4, "End-of-File Reached without an End Record  Lines Processed: %u",
                         static_cast<unsigned>(m_file.line));
    if (loadImage)
        CProgramLog::Log(eLogTrace4, "File Summary:  Lines  : %u  Blocks : %u", static_cast<unsigned>(m_file.line),
                         static_cast<unsigned>(m_file.BlockCount()));
}

CSRecordFile::~CSRecordFile() = default;

void CSRecordFile::Report(const QString& path)
{
    const unsigned line = m_file.line;
    switch (m_file.result) {
    case SRecord::eFileNoHeader:
    case SRecord::eFileHeaderReadFailed:
        CProgramLog::Log(eLogInfo, "%s",
                         m_file.result == SRecord::eFileNoHeader ? "End-of-File Reached without an S0 record"
                                                                 : "Error Reading File Header");
        CProgramLog::Log(eLogTrace4, "  Lines Processed: %u", line);
        m_errorText = Tr("File processing error") + QStringLiteral(": %1").arg(path);
        return;
    case SRecord::eFileDataBeforeHeader:
        CProgramLog::Log(eLogTrace4, "Data S-records found without an S0 record  Lines Processed: %u", line);
        m_errorText = Tr("Data S-records found without an S0 record: Line %1").arg(line);
        return;
    case SRecord::eFileNoHardwareId:
        CProgramLog::Log(eLogInfo, "Target Hardware ID not found in S0 Record: Line %u  Record Must contain HWID=xxxx",
                         line);
        m_errorText = Tr("Target Hardware ID not found in S0 Record: Line") + QStringLiteral(" %1\n").arg(line)
            + QStringLiteral("  ") + Tr("Record Must contain HWID=xxxx\n");
        return;
    case SRecord::eFileBadHardwareId:
        CProgramLog::Log(eLogInfo, "Invalid Target Hardware ID found in S0 Record: Line %u  Record MUST contain HWID=xxxx",
                         line);
        m_errorText = Tr("Invalid Target Hardware ID found in S0 Record: Line") + QStringLiteral(" %1\n").arg(line)
            + QStringLiteral("  ") + Tr("Record MUST contain HWID=xxxx");
        return;
    case SRecord::eFileTooLarge:
        CProgramLog::Log(eLogInfo, "Firmware image larger than %u blocks: Line %u",
                         static_cast<unsigned>(kMaxBlocks), line);
        CProgramLog::Log(eLogTrace4, "  Record at 0x%08X, the image ends at 0x%08X", m_file.found, m_file.expected);
        m_errorText = Tr("Firmware image larger than 2 MB: Line %1").arg(line);
        return;
    case SRecord::eFileReadFailed:
        CProgramLog::Log(eLogInfo, "Error Reading File Records");
        m_errorText = Tr("Error Reading File Records");
        return;
    default:
        break;
    }
    if (m_file.result == SRecord::eFileCountMismatch)
        CProgramLog::Log(eLogInfo, "Data record count %u, %u records read", m_file.found, m_file.expected);
    if (m_file.result == SRecord::eFileAddressOrder)
        CProgramLog::Log(eLogTrace4, "  Record at 0x%08X, below the end of the data before it, 0x%08X",
                         m_file.found, m_file.expected);
    for (const SLineFailure& f : kLineFailures) {
        if (f.result == m_file.result) {
            CProgramLog::Log(eLogInfo, f.log, line);
            if (!m_file.excerpt.empty())
                CProgramLog::Log(eLogTrace4, "  The line begins: %s", m_file.excerpt.c_str());
            m_errorText = Tr(f.text).arg(line);
            return;
        }
    }
    // A result this table does not know: still a failure the window shows.
    CProgramLog::Log(eLogInfo, "Firmware file refused (%d): Line %u", static_cast<int>(m_file.result), line);
    m_errorText = Tr("File processing error") + QStringLiteral(": %1").arg(path);
}

bool CSRecordFile::GetVersion(std::uint16_t& major, std::uint16_t& minor) const
{
    major = m_file.majorVersion;
    minor = m_file.minorVersion;
    return true;
}

std::uint16_t CSRecordFile::SelectBlock(std::uint16_t index)
{
    if (index >= m_file.BlockCount()) {
        m_selected = nullptr;
        m_selectedLength = 0;
        return 0;
    }
    m_selected = m_file.image.data() + std::size_t(index) * kBlockSize;
    m_selectedLength = m_file.BlockLength(index);
    return m_selectedLength;
}

void CSRecordFile::CopyBlockBytes(std::uint8_t* destination, std::uint16_t offset, std::uint16_t count) const
{
    if (!destination)
        return;
    for (int i = 0; i < count; ++i) {
        const int at = offset + i;
        destination[i] = m_selected && at < m_selectedLength ? m_selected[at] : 0xFF;
    }
}
