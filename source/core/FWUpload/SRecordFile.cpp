#include "core/FWUpload/SRecordFile.h"

#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSRecordFile", text);
}

} // namespace

CSRecordFile::CSRecordFile(const QString& path, bool loadImage)
{
    const QByteArray native = path.toLocal8Bit();
    m_file = std::fopen(native.constData(), "rt");
    if (!m_file) {
        CProgramLog::Log(eLogInfo, "File Cannot be Openned: %s", native.constData());
        m_errorText = Tr("File Cannot be Openned") + QStringLiteral(": %1").arg(path);
        m_error = true;
        return;
    }
    m_open = true;
    CProgramLog::Log(eLogTrace4, "Source File Open: %s", native.constData());

    m_lineNumber = 0;
    for (;;) {
        ++m_lineNumber;
        const ELineRead r = ReadLine();
        if (r != eLineRead) {
            const char* text = r == eLineEnd ? "End-of-File Reached without an S0 record" : "Error Reading File Header";
            CProgramLog::Log(eLogInfo, "%s", text);
            m_errorText = Tr("File processing error") + QStringLiteral(": %1").arg(path);
            CProgramLog::Log(eLogTrace4, "  Lines Processed: %u", static_cast<unsigned>(m_lineNumber));
            m_error = true;
            Close();
            return;
        }
        if (m_lineLength < 10 || m_line[0] != 'S')
            continue;
        if (m_line[1] == '0') {
            ReadHeader();
            break;
        }
        CProgramLog::Log(eLogTrace4, "Data S-records found without an S0 record  Lines Processed: %u",
                         static_cast<unsigned>(m_lineNumber));
        m_errorText = Tr("Data S-records found without an S0 record: Line %1").arg(m_lineNumber);
        m_error = true;
        Close();
        return;
    }

    if (!loadImage) {
        // The version is on the last data line: read the file's tail only,
        // from the first line that starts in it. The data records before it
        // are not counted, so a count record there is not checked.
        const long here = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_END);
        const long size = std::ftell(m_file);
        if (size > 255 && here >= 0 && !m_error) {
            // The tail is taken before any blank lines that end the file.
            const long end = ContentEnd(here, size);
            const long tail = 2 * (kMaxLine + 2) + 8;
            if (end - here > tail) {
                std::fseek(m_file, end - tail - 1, SEEK_SET);
                ReadLine(); // the rest of a line that started before the tail
                m_skippedFrom = here;
                m_skippedTo = std::ftell(m_file);
                m_countKnown = false;
            } else {
                std::fseek(m_file, here, SEEK_SET);
            }
            while (m_open && !m_error && !m_fileEnded)
                ReadRecord();
        }
        Close();
        return;
    }

    if (!m_error) {
        std::uint16_t last = 0;
        for (int i = 0; i < kMaxBlocks && !m_error; ++i) {
            last = ReadBlock(static_cast<std::uint16_t>(i));
            if (m_error)
                break;
            ++m_blockCount;
            if (last < kBlockSize)
                break;
        }
        if (!m_error && m_blockCount == kMaxBlocks && last == kBlockSize) {
            while (!m_error && !m_imageEnded && RecordUsedUp())
                ReadRecord();
            if (!m_error && !m_imageEnded) {
                CProgramLog::Log(eLogInfo, "Firmware image larger than %u blocks: Line %u",
                                 static_cast<unsigned>(kMaxBlocks), static_cast<unsigned>(m_lineNumber));
                m_errorText = Tr("Firmware image larger than 2 MB: Line %1").arg(m_lineNumber);
                m_error = true;
            }
        }
        // After the end record only blank lines may follow.
        while (!m_error && !m_fileEnded)
            ReadRecord();
        if (!m_error && (m_blocks.empty() || m_blocks.front().length == 0)) {
            // Nothing to program: a file cut short after its header.
            CProgramLog::Log(eLogInfo, "No data in the file: Line %u", static_cast<unsigned>(m_lineNumber));
            m_errorText = Tr("No data in the file: Line %1").arg(m_lineNumber);
            m_error = true;
        }
        if (!m_error)
            CProgramLog::Log(eLogTrace4, "File Summary:  Lines  : %u  Blocks : %u",
                             static_cast<unsigned>(m_lineNumber), static_cast<unsigned>(m_blockCount));
    }
    Close();
}

CSRecordFile::~CSRecordFile()
{
    Close();
}

void CSRecordFile::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_open = false;
}

bool CSRecordFile::GetVersion(std::uint16_t& major, std::uint16_t& minor) const
{
    major = m_majorVersion;
    minor = m_minorVersion;
    return true;
}

std::uint16_t CSRecordFile::SelectBlock(std::uint16_t index)
{
    if (index >= kMaxBlocks || index >= m_blocks.size()) {
        m_selected = nullptr;
        m_selectedLength = 0;
        return 0;
    }
    m_selected = &m_blocks[index];
    m_selectedLength = m_selected->length;
    return m_selectedLength;
}

void CSRecordFile::CopyBlockBytes(std::uint8_t* destination, std::uint16_t offset, std::uint16_t count) const
{
    if (!destination)
        return;
    for (int i = 0; i < count; ++i) {
        const int at = offset + i;
        destination[i] = m_selected && at < m_selectedLength ? m_selected->data[at] : 0xFF;
    }
}

void CSRecordFile::Fail(const char* logFormat, const QString& text)
{
    CProgramLog::Log(eLogInfo, logFormat, static_cast<unsigned>(m_lineNumber));
    m_errorText = text;
    m_error = true;
}

void CSRecordFile::Fail(const char* logFormat, const char* text, int linesBack)
{
    CountSkippedLines();
    const unsigned line = static_cast<unsigned>(m_lineNumber - linesBack);
    CProgramLog::Log(eLogInfo, logFormat, line);
    m_errorText = Tr(text).arg(line);
    m_error = true;
}

// The offset after the last character that is not blank or a line end,
// from the end of the file back to from.
long CSRecordFile::ContentEnd(long from, long size)
{
    char buffer[1024];
    long end = size;
    while (end > from) {
        const long start = std::max(from, end - static_cast<long>(sizeof(buffer)));
        std::fseek(m_file, start, SEEK_SET);
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(end - start), m_file);
        if (got != static_cast<std::size_t>(end - start))
            return size;
        for (long i = end - start; i > 0; --i) {
            const char c = buffer[i - 1];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return start + i;
        }
        end = start;
    }
    return from;
}

// The lines header mode skipped on its way to the tail, added to the line
// number once a failure in the tail is reported.
void CSRecordFile::CountSkippedLines()
{
    if (m_skippedFrom < 0 || !m_file)
        return;
    const long here = std::ftell(m_file);
    std::fseek(m_file, m_skippedFrom, SEEK_SET);
    long at = m_skippedFrom;
    unsigned lines = 0;
    char buffer[4096];
    while (at < m_skippedTo) {
        const std::size_t want = static_cast<std::size_t>(std::min<long>(sizeof(buffer), m_skippedTo - at));
        const std::size_t got = std::fread(buffer, 1, want, m_file);
        if (got == 0)
            break;
        lines += static_cast<unsigned>(std::count(buffer, buffer + got, '\n'));
        at += static_cast<long>(got);
    }
    std::fseek(m_file, here, SEEK_SET);
    m_lineNumber = static_cast<std::uint16_t>(m_lineNumber + lines);
    m_skippedFrom = -1;
}

// One line without its line end (LF, CR LF or a lone CR before the LF); the
// last line of the file needs none. A line longer than any record is read
// to its end and marked by a length of kMaxLine + 1.
CSRecordFile::ELineRead CSRecordFile::ReadLine()
{
    int n = 0;
    bool any = false;
    bool tooLong = false;
    for (;;) {
        const int c = getc_unlocked(m_file);
        if (c == EOF) {
            if (std::ferror(m_file))
                return eLineError;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (n <= kMaxLine)
            m_line[n++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    if (!any)
        return eLineEnd;
    while (n > 0 && m_line[n - 1] == '\r')
        --n;
    if (tooLong || n > kMaxLine)
        n = kMaxLine + 1;
    m_line[std::min(n, kMaxLine + 1)] = '\0';
    m_lineLength = n;
    return eLineRead;
}

bool CSRecordFile::IsBlankLine() const
{
    if (m_lineLength > kMaxLine)
        return false;
    for (int i = 0; i < m_lineLength; ++i)
        if (m_line[i] != ' ' && m_line[i] != '\t')
            return false;
    return true;
}

bool CSRecordFile::ParseRecord()
{
    switch (SRecord::CheckLine(m_line, m_lineLength, m_recordBytes, m_recordByteCount)) {
    case SRecord::eLineGood:
        return true;
    case SRecord::eLineTooShort:
        Fail("Invalid S-Record: Not Enough characters for Length on line %u",
             QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Not Enough characters for Length on line %1"));
        return false;
    case SRecord::eLineTrailing:
        Fail("Invalid S-Record: Characters after the checksum on line %u",
             QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Characters after the checksum on line %1"));
        return false;
    case SRecord::eLineNotHex:
        Fail("Invalid S-Record: Not a hexadecimal digit on line %u",
             QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Not a hexadecimal digit on line %1"));
        return false;
    case SRecord::eLineBadChecksum:
        break;
    }
    Fail("Invalid S-Record: Checksum failure on line %u",
         QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Checksum failure on line %1"));
    return false;
}

bool CSRecordFile::ReadHeader()
{
    if (!ParseRecord())
        return false;
    m_recordBytes[m_recordByteCount] = 0;
    const char* text = reinterpret_cast<const char*>(m_recordBytes);
    const char* found = m_recordByteCount > 2 ? std::strstr(text + 2, "HWID=") : nullptr;
    if (!found) {
        Fail("Target Hardware ID not found in S0 Record: Line %u  Record Must contain HWID=xxxx",
             Tr("Target Hardware ID not found in S0 Record: Line") + QStringLiteral(" %1\n").arg(m_lineNumber)
                 + QStringLiteral("  ") + Tr("Record Must contain HWID=xxxx\n"));
        return false;
    }
    std::uint16_t id = 0;
    if (!SRecord::ParseHardwareId(found + 5, id)) {
        Fail("Invalid Target Hardware ID found in S0 Record: Line %u  Record MUST contain HWID=xxxx",
             Tr("Invalid Target Hardware ID found in S0 Record: Line") + QStringLiteral(" %1\n").arg(m_lineNumber)
                 + QStringLiteral("  ") + Tr("Record MUST contain HWID=xxxx"));
        return false;
    }
    m_hardwareId = id;
    const char* target = found + 5;
    for (int i = 0; i < 4 && *target; ++i)
        ++target;
    CProgramLog::Log(eLogTrace4, "Target: %s", target);
    m_readIndex = m_recordByteCount;
    return true;
}

bool CSRecordFile::ReadRecord()
{
    if (!m_open) {
        Fail("Attempt to read the file while not open: Line %u",
             QT_TRANSLATE_NOOP("CSRecordFile", "Attempt to read the file while not open: Line %1"));
        return false;
    }
    int blankLines = 0;
    for (;;) {
        ++m_lineNumber;
        const ELineRead r = ReadLine();
        if (r != eLineRead) {
            m_recordByteCount = 0;
            m_readIndex = 0;
            m_imageEnded = true;
            m_fileEnded = true;
            if (r == eLineEnd) {
                CProgramLog::Log(eLogTrace4, "End-of-File Reached without an End Record");
            } else {
                CProgramLog::Log(eLogInfo, "Error Reading File Records");
                m_errorText = Tr("Error Reading File Records");
                m_error = true;
                CProgramLog::Log(eLogTrace4, "Error Reading File Records");
            }
            CProgramLog::Log(eLogTrace4, "  Lines Processed: %u", static_cast<unsigned>(m_lineNumber));
            --m_lineNumber; // the end of the file is no line
            return r == eLineEnd;
        }
        // Blank lines may end the file; between records they are an error
        // of the first of them.
        if (IsBlankLine()) {
            ++blankLines;
            continue;
        }
        if (blankLines > 0) {
            Fail("Line does not contain an S-Record: Line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "Line does not contain an S-Record: Line %1"), blankLines);
            return false;
        }
        const char type = m_lineLength >= 2 ? m_line[1] : '\0';
        if (m_lineLength < 10 || m_lineLength > kMaxLine || m_line[0] != 'S' || type < '0' || type > '9') {
            Fail("Line does not contain an S-Record: Line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "Line does not contain an S-Record: Line %1"));
            return false;
        }
        if (m_endRecordRead) {
            Fail("S-Record after the end record: Line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "S-Record after the end record: Line %1"));
            return false;
        }
        // S4 is no record type and S6 none the firmware files use: a
        // damaged type digit, whose bytes must not be taken or dropped.
        if (type == '4' || type == '6') {
            Fail("Invalid S-Record: Record type not recognised on line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Record type not recognised on line %1"));
            return false;
        }
        if (!ParseRecord())
            return false;
        m_readIndex = 0;
        if (type == '0') {
            // Only the first line holds the header: an S0 among the data
            // records is most likely a data record with a damaged type.
            Fail("Invalid S-Record: Second header record on line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Second header record on line %1"));
            return false;
        }
        if (type == '5') {
            // The number of data records so far, in the address field.
            const std::uint32_t count =
                m_recordByteCount >= 2 ? (std::uint32_t(m_recordBytes[0]) << 8) | m_recordBytes[1] : 0xFFFFFFFFu;
            if (m_countKnown && count != m_dataRecords) {
                CProgramLog::Log(eLogInfo, "Data record count %u, %u records read", static_cast<unsigned>(count),
                                 static_cast<unsigned>(m_dataRecords));
                Fail("Invalid S-Record: Record count does not match the data records on line %u",
                     QT_TRANSLATE_NOOP("CSRecordFile",
                                       "Invalid S-Record: Record count does not match the data records on line %1"));
                return false;
            }
            m_recordByteCount = 0;
            continue;
        }
        bool ended = false;
        // S1-S3 hold 2, 3 or 4 address bytes, the end records S9, S8 and S7
        // as many; too few is a damaged count or type.
        const int addressBytes = type <= '3' ? type - '0' + 1 : 11 - (type - '0');
        if (m_recordByteCount < addressBytes) {
            Fail("Invalid S-Record: Not Enough characters for Length on line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "Invalid S-Record: Not Enough characters for Length on line %1"));
            return false;
        }
        if (type >= '1' && type <= '3') {
            ++m_dataRecords;
            if (m_recordByteCount == addressBytes) {
                // No data bytes: the record places nothing, so neither the
                // image's start nor its end moves to its address.
                std::memcpy(m_previousLine, m_line, static_cast<std::size_t>(m_lineLength) + 1);
                m_previousLength = m_lineLength;
                m_recordByteCount = 0;
                continue;
            }
            std::uint32_t address = 0;
            for (int i = 0; i < addressBytes; ++i)
                address = (address << 8) | m_recordBytes[i];
            m_currentAddress = address;
            m_readIndex = addressBytes;
        } else {
            m_recordByteCount = 0;
            m_imageEnded = true;
            m_endRecordRead = true;
            ended = true;
        }
        if (m_firstRecordPending) {
            m_firstRecordPending = false;
            m_startAddress = static_cast<std::uint32_t>(m_currentAddress);
        }
        if (ended) {
            ReadVersion();
        } else {
            std::memcpy(m_previousLine, m_line, static_cast<std::size_t>(m_lineLength) + 1);
            m_previousLength = m_lineLength;
        }
        return true;
    }
}

void CSRecordFile::ReadVersion()
{
    // The line before the end record without its line end: 46 characters
    // or more.
    if (m_previousLength < 46)
        return;
    const char* p = m_previousLine;
    m_majorVersion = static_cast<std::uint16_t>(10 * HexDigitValue(p[44]) + HexDigitValue(p[45]));
    m_minorVersion = static_cast<std::uint16_t>(10 * HexDigitValue(p[42]) + HexDigitValue(p[43]));
}

std::uint16_t CSRecordFile::ReadBlock(std::uint16_t index)
{
    if (index == 0 && !ReadRecord())
        return 0;
    SImageBlock& block = m_blocks.emplace_back();
    const std::uint64_t base = static_cast<std::uint64_t>(m_startAddress) + std::uint64_t(kBlockSize) * index;
    int k = 0;
    for (; k < kBlockSize; ++k) {
        const std::uint64_t a = base + static_cast<std::uint64_t>(k);
        while (!m_imageEnded && a == m_currentAddress && RecordUsedUp()) {
            if (!ReadRecord())
                return 0;
        }
        if (m_imageEnded)
            break;
        if (a == m_currentAddress) {
            block.data[k] = m_recordBytes[m_readIndex++];
            ++m_currentAddress;
        } else if (a < m_currentAddress) {
            block.data[k] = 0xFF;
        } else {
            Fail("S-Records not in increasing address order: Line %u",
                 QT_TRANSLATE_NOOP("CSRecordFile", "S-Records not in increasing address order: Line %1"));
            return 0;
        }
    }
    block.length = static_cast<std::uint16_t>(k);
    return block.length;
}
