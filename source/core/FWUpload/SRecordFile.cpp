#include "core/FWUpload/SRecordFile.h"

#include "utilities/ProgramLog.h"

#include <QCoreApplication>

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
        // The version is on the last data line: read the file's tail only.
        // The first line read there usually starts inside a line, so what it
        // raises is forgotten.
        const long here = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_END);
        const long size = std::ftell(m_file);
        if (size > 255 && here >= 0) {
            const long tail = 2 * (kMaxLine + 2) + 8;
            bool inside = false;
            if (size - here > tail) {
                std::fseek(m_file, size - tail, SEEK_SET);
                inside = true;
            } else {
                std::fseek(m_file, here, SEEK_SET);
            }
            if (inside) {
                const bool hadError = m_error;
                const QString hadText = m_errorText;
                ReadRecord();
                m_error = hadError;
                m_errorText = hadText;
            }
            while (m_open && !std::feof(m_file)) {
                m_imageEnded = false; // records after an end record are read as well
                ReadRecord();
            }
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

int CSRecordFile::HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool CSRecordFile::ParseRecord()
{
    const char* t = m_line + 2;
    const int length = m_lineLength - 2;
    const int count = length >= 2 ? HexValue(t[0]) * 16 + HexValue(t[1]) : 0;
    // count bytes follow the count field: the record bytes and the checksum.
    if (count == 0 || length < 2 * count + 2 || m_lineLength > kMaxLine) {
        Fail("Invalid S-Record: Not Enough characters for Length on line %u",
             Tr("Invalid S-Record: Not Enough characters for Length on line %1").arg(m_lineNumber));
        return false;
    }
    m_recordByteCount = count - 1;
    unsigned sum = static_cast<unsigned>(count);
    for (int i = 0; i < m_recordByteCount; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(HexValue(t[2 + 2 * i]) * 16 + HexValue(t[3 + 2 * i]));
        m_recordBytes[i] = b;
        sum += b;
    }
    m_recordBytes[m_recordByteCount] = 0;
    const int at = 2 + 2 * m_recordByteCount;
    const unsigned checksum = static_cast<unsigned>(HexValue(t[at]) * 16 + HexValue(t[at + 1]));
    if ((sum & 0xFF) + checksum != 255) {
        Fail("Invalid S-Record: Checksum failure on line %u",
             Tr("Invalid S-Record: Checksum failure on line %1").arg(m_lineNumber));
        return false;
    }
    return true;
}

bool CSRecordFile::ParseHardwareId(const char* text, std::uint16_t& id) const
{
    id = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\0')
            return true;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
        id = static_cast<std::uint16_t>(id * 16 + HexValue(c));
    }
    return true;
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
    if (!ParseHardwareId(found + 5, id)) {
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
             Tr("Attempt to read the file while not open: Line %1").arg(m_lineNumber));
        return false;
    }
    for (;;) {
        ++m_lineNumber;
        const ELineRead r = ReadLine();
        if (r != eLineRead) {
            m_recordByteCount = 0;
            m_readIndex = 0;
            m_imageEnded = true;
            if (r == eLineEnd) {
                CProgramLog::Log(eLogTrace4, "End-of-File Reached without an End Record");
            } else {
                CProgramLog::Log(eLogInfo, "Error Reading File Records");
                m_errorText = Tr("Error Reading File Records");
                m_error = true;
                CProgramLog::Log(eLogTrace4, "Error Reading File Records");
            }
            CProgramLog::Log(eLogTrace4, "  Lines Processed: %u", static_cast<unsigned>(m_lineNumber));
            return r == eLineEnd;
        }
        const char type = m_lineLength >= 2 ? m_line[1] : '\0';
        if (m_lineLength < 10 || m_lineLength > kMaxLine || m_line[0] != 'S' || type < '0' || type > '9') {
            Fail("Line does not contain an S-Record: Line %u",
                 Tr("Line does not contain an S-Record: Line %1").arg(m_lineNumber));
            return false;
        }
        if (!ParseRecord())
            return false;
        m_readIndex = 0;
        if (type == '0' || (type >= '4' && type <= '6')) {
            // A second header, a count or a reserved record: no image bytes.
            CProgramLog::Log(eLogTrace4, "S%c record skipped: Line %u", type, static_cast<unsigned>(m_lineNumber));
            m_recordByteCount = 0;
            continue;
        }
        bool ended = false;
        if (type >= '1' && type <= '3') {
            const int addressBytes = type - '0' + 1;
            if (m_recordByteCount < addressBytes) {
                Fail("Invalid S-Record: Not Enough characters for Length on line %u",
                     Tr("Invalid S-Record: Not Enough characters for Length on line %1").arg(m_lineNumber));
                return false;
            }
            std::uint32_t address = 0;
            for (int i = 0; i < addressBytes; ++i)
                address = (address << 8) | m_recordBytes[i];
            m_currentAddress = address;
            m_readIndex = addressBytes;
        } else {
            m_recordByteCount = 0;
            m_imageEnded = true;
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
    m_majorVersion = static_cast<std::uint16_t>(10 * HexValue(p[44]) + HexValue(p[45]));
    m_minorVersion = static_cast<std::uint16_t>(10 * HexValue(p[42]) + HexValue(p[43]));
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
                 Tr("S-Records not in increasing address order: Line %1").arg(m_lineNumber));
            return 0;
        }
    }
    block.length = static_cast<std::uint16_t>(k);
    return block.length;
}
