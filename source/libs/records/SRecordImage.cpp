#include "libs/records/SRecordImage.h"

#include <algorithm>
#include <cstring>

namespace SRecord {

namespace {

std::uint64_t SizeOf(Records::ByteSource& source)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(source.Size(), 0));
}

// Up to count bytes from offset into buffer: how many (0 at the end), or -1
// when the source failed.
long ReadSome(Records::ByteSource& source, std::uint64_t offset, char* buffer, std::size_t count)
{
    const std::uint64_t size = SizeOf(source);
    if (offset >= size)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    return source.ReadAt(static_cast<std::int64_t>(offset), buffer, n) ? static_cast<long>(n) : -1;
}

} // namespace

std::uint16_t SFileImage::BlockCount() const
{
    if (image.empty())
        return 0;
    return static_cast<std::uint16_t>(std::min<std::size_t>(image.size() / kBlockSize + 1, kMaxBlocks));
}

std::uint16_t SFileImage::BlockLength(std::uint16_t index) const
{
    if (index >= BlockCount())
        return 0;
    const std::size_t from = std::size_t(index) * kBlockSize;
    return static_cast<std::uint16_t>(std::min<std::size_t>(image.size() - from, kBlockSize));
}

namespace {

// The lines of a source, from any offset, through a buffer.
class CLineReader
{
public:
    enum ERead { eRead, eEnd, eFailed };

    explicit CLineReader(Records::ByteSource& source) : m_source(source) {}

    void Seek(std::uint64_t offset)
    {
        m_bufferStart = offset;
        m_at = m_have = 0;
    }
    // The offset of the first byte not read yet.
    std::uint64_t Position() const { return m_bufferStart + m_at; }

    // One line without its line end (LF, CR LF or CRs before the LF); the
    // last line of the file needs none. A line longer than any record is
    // read to its end and marked by a length of kMaxLine + 1. line holds
    // kMaxLine + 2 characters.
    ERead Next(char* line, int& length)
    {
        int n = 0;
        bool any = false;
        bool tooLong = false;
        for (;;) {
            if (m_at == m_have) {
                const ERead r = Fill();
                if (r == eFailed)
                    return eFailed;
                if (r == eEnd)
                    break;
            }
            // The rest of the line in the buffer, up to its LF.
            const char* from = m_buffer + m_at;
            const char* lf = static_cast<const char*>(std::memchr(from, '\n', m_have - m_at));
            const std::size_t span = static_cast<std::size_t>((lf ? lf : m_buffer + m_have) - from);
            any = true;
            const std::size_t room = static_cast<std::size_t>(kMaxLine + 1 - n);
            const std::size_t keep = std::min(span, room);
            std::memcpy(line + n, from, keep);
            n += static_cast<int>(keep);
            tooLong = tooLong || span > room;
            m_at += span;
            if (lf) {
                ++m_at;
                break;
            }
        }
        if (!any)
            return eEnd;
        while (n > 0 && line[n - 1] == '\r')
            --n;
        if (tooLong || n > kMaxLine)
            n = kMaxLine + 1;
        line[n] = '\0';
        length = n;
        return eRead;
    }

private:
    ERead Fill()
    {
        m_bufferStart += m_have;
        m_at = m_have = 0;
        const long got = ReadSome(m_source, m_bufferStart, m_buffer, sizeof m_buffer);
        if (got < 0)
            return eFailed;
        m_have = static_cast<std::size_t>(got);
        return got == 0 ? eEnd : eRead;
    }

    Records::ByteSource& m_source;
    char m_buffer[4096];
    std::uint64_t m_bufferStart = 0;
    std::size_t m_at = 0;
    std::size_t m_have = 0;
};

bool IsBlank(const char* line, int length)
{
    if (length > kMaxLine)
        return false;
    for (int i = 0; i < length; ++i)
        if (line[i] != ' ' && line[i] != '\t')
            return false;
    return true;
}

// One pass over a file, in either mode, into an SFileImage.
class CFileParser
{
public:
    CFileParser(Records::ByteSource& source, SFileImage& out) : m_source(source), m_reader(source), m_out(out) {}

    void Run(EFileMode mode)
    {
        if (!ReadHeader())
            return;
        if (mode == eFileHeaderOnly) {
            ReadTail();
        } else {
            ReadImage();
        }
        if (m_out.Good())
            m_out.line = m_lineNumber;
        else
            m_out.image = std::vector<std::uint8_t>();
    }

private:
    enum ERecord { eRecordData, eRecordEnd, eRecordFileEnd, eRecordFailed };

    // Records a failure on the line just read (or linesBack lines before it).
    bool Fail(EFileResult result, int linesBack = 0)
    {
        CountSkippedLines();
        m_out.result = result;
        m_out.line = m_lineNumber - static_cast<std::uint32_t>(linesBack);
        m_out.excerpt.clear();
        if (linesBack == 0 && result != eFileReadFailed && result != eFileHeaderReadFailed) {
            const int n = std::min(m_lineLength, 40);
            for (int i = 0; i < n; ++i) {
                const unsigned char c = static_cast<unsigned char>(m_text[i]);
                m_out.excerpt += c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c);
            }
        }
        return false;
    }

    bool DecodeLine()
    {
        switch (CheckLine(m_text, m_lineLength, m_bytes, m_byteCount)) {
        case eLineGood:
            return true;
        case eLineTooShort:
            return Fail(eFileTooShort);
        case eLineTrailing:
            return Fail(eFileTrailing);
        case eLineNotHex:
            return Fail(eFileNotHex);
        case eLineBadChecksum:
            break;
        }
        return Fail(eFileBadChecksum);
    }

    // Skips what comes before the first record line, which must be the
    // header, and reads the hardware id from its text.
    bool ReadHeader()
    {
        for (;;) {
            ++m_lineNumber;
            const CLineReader::ERead r = m_reader.Next(m_text, m_lineLength);
            if (r != CLineReader::eRead) {
                // At the end, the lines of the file; else the line not read.
                m_out.line = r == CLineReader::eEnd ? m_lineNumber - 1 : m_lineNumber;
                m_out.result = r == CLineReader::eEnd ? eFileNoHeader : eFileHeaderReadFailed;
                return false;
            }
            if (m_lineLength >= 10 && m_text[0] == 'S')
                break;
        }
        if (m_text[1] != '0')
            return Fail(eFileDataBeforeHeader);
        if (!DecodeLine())
            return false;
        const char* text = reinterpret_cast<const char*>(m_bytes);
        const char* found = m_byteCount > 2 ? std::strstr(text + 2, "HWID=") : nullptr;
        if (!found)
            return Fail(eFileNoHardwareId);
        std::uint16_t id = 0;
        if (!ParseHardwareId(found + 5, id))
            return Fail(eFileBadHardwareId);
        m_out.hardwareId = id;
        const char* target = found + 5;
        for (int i = 0; i < 4 && *target; ++i)
            ++target;
        m_out.target = target;
        return true;
    }

    // Header mode: of a long file only the tail, which holds the last data
    // line and the end record.
    void ReadTail()
    {
        const std::uint64_t here = m_reader.Position();
        const std::uint64_t size = SizeOf(m_source);
        if (size <= 255)
            return;
        const std::uint64_t end = ContentEnd(here, size);
        const std::uint64_t tail = 2 * (kMaxLine + 2) + 8;
        if (end > here && end - here > tail) {
            m_reader.Seek(end - tail - 1);
            int length = 0;
            // The rest of a line that started before the tail.
            if (m_reader.Next(m_text, length) == CLineReader::eFailed) {
                Fail(eFileReadFailed);
                return;
            }
            m_skippedFrom = here;
            m_skippedTo = m_reader.Position();
            m_skippedPending = true;
            m_countKnown = false;
        }
        for (;;) {
            const ERecord r = ReadRecord();
            if (r == eRecordFailed || r == eRecordFileEnd)
                return;
        }
    }

    void ReadImage()
    {
        // Most of a file's characters are data digits: two for a byte.
        m_out.image.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(SizeOf(m_source) / 2, kMaxImage)));
        for (;;) {
            const ERecord r = ReadRecord();
            if (r == eRecordFailed)
                return;
            if (r == eRecordFileEnd)
                break;
            if (r == eRecordData && !Place())
                return;
        }
        if (m_out.image.empty()) {
            // Nothing to program: a file cut short after its header.
            Fail(eFileNoData);
            m_out.excerpt.clear();
        }
    }

    // The data bytes of the record just read into the image.
    bool Place()
    {
        const std::uint8_t* data = m_bytes + m_addressBytes;
        const std::uint32_t n = static_cast<std::uint32_t>(m_byteCount - m_addressBytes);
        std::vector<std::uint8_t>& image = m_out.image;
        if (image.empty())
            m_out.startAddress = m_address;
        const std::uint64_t next = std::uint64_t(m_out.startAddress) + image.size();
        const std::uint64_t offset = std::uint64_t(m_address) - m_out.startAddress;
        // Once the block table is full, any more data is too much.
        if (image.size() >= kMaxImage || (m_address >= next && offset + n > kMaxImage)) {
            m_out.found = m_address;
            m_out.expected = static_cast<std::uint32_t>(std::uint64_t(m_out.startAddress) + kMaxImage - 1);
            return Fail(eFileTooLarge);
        }
        if (m_address < next) {
            m_out.found = m_address;
            m_out.expected = static_cast<std::uint32_t>(next);
            return Fail(eFileAddressOrder);
        }
        image.resize(static_cast<std::size_t>(offset), 0xFF);
        image.insert(image.end(), data, data + n);
        return true;
    }

    // The next record that matters: a data record with data bytes, the end
    // record, or the end of the file; count records and data records
    // without data are checked and passed over.
    ERecord ReadRecord()
    {
        int blankLines = 0;
        for (;;) {
            ++m_lineNumber;
            const CLineReader::ERead r = m_reader.Next(m_text, m_lineLength);
            if (r != CLineReader::eRead) {
                if (r == CLineReader::eFailed) {
                    Fail(eFileReadFailed);
                    return eRecordFailed;
                }
                --m_lineNumber; // the end of the file is no line
                return eRecordFileEnd;
            }
            // Blank lines may end the file; between records they are an
            // error of the first of them.
            if (IsBlank(m_text, m_lineLength)) {
                ++blankLines;
                continue;
            }
            if (blankLines > 0) {
                Fail(eFileNotARecord, blankLines);
                return eRecordFailed;
            }
            const char type = m_lineLength >= 2 ? m_text[1] : '\0';
            if (m_lineLength < 10 || m_lineLength > kMaxLine || m_text[0] != 'S' || type < '0' || type > '9') {
                Fail(eFileNotARecord);
                return eRecordFailed;
            }
            if (m_out.endRecordRead) {
                Fail(eFileAfterEnd);
                return eRecordFailed;
            }
            // S4 is no record type and S6 none the firmware files use: a
            // damaged type digit, whose bytes must not be taken or dropped.
            if (type == '4' || type == '6') {
                m_out.found = static_cast<std::uint32_t>(type - '0');
                Fail(eFileUnknownType);
                return eRecordFailed;
            }
            if (!DecodeLine())
                return eRecordFailed;
            if (type == '0') {
                // Only the first record line holds the header: an S0 among
                // the data records is most likely one with a damaged type.
                Fail(eFileSecondHeader);
                return eRecordFailed;
            }
            if (type == '5') {
                // The number of data records so far, in the address field.
                const std::uint32_t count =
                    m_byteCount >= 2 ? (std::uint32_t(m_bytes[0]) << 8) | m_bytes[1] : 0xFFFFFFFFu;
                if (m_countKnown && count != m_dataRecords) {
                    m_out.found = count;
                    m_out.expected = m_dataRecords;
                    Fail(eFileCountMismatch);
                    return eRecordFailed;
                }
                continue;
            }
            // S1-S3 hold 2, 3 or 4 address bytes, the end records S9, S8
            // and S7 as many; too few is a damaged count or type.
            const bool data = type <= '3';
            m_addressBytes = data ? type - '0' + 1 : 11 - (type - '0');
            if (m_byteCount < m_addressBytes) {
                Fail(eFileTooShort);
                return eRecordFailed;
            }
            if (!data) {
                m_out.endRecordRead = true;
                ReadVersion();
                return eRecordEnd;
            }
            ++m_dataRecords;
            KeepVersionDigits();
            // No data bytes: the record places nothing, so neither the
            // image's start nor its end moves to its address.
            if (m_byteCount == m_addressBytes)
                continue;
            m_address = 0;
            for (int i = 0; i < m_addressBytes; ++i)
                m_address = (m_address << 8) | m_bytes[i];
            return eRecordData;
        }
    }

    // The version sits in characters 42 to 45 of the last data line before
    // the end record, when that line has them.
    void KeepVersionDigits()
    {
        m_versionKnown = m_lineLength >= 46;
        if (m_versionKnown)
            std::memcpy(m_versionDigits, m_text + 42, 4);
    }

    void ReadVersion()
    {
        if (!m_versionKnown)
            return;
        const char* p = m_versionDigits;
        m_out.majorVersion = static_cast<std::uint16_t>(10 * HexDigitValue(p[2]) + HexDigitValue(p[3]));
        m_out.minorVersion = static_cast<std::uint16_t>(10 * HexDigitValue(p[0]) + HexDigitValue(p[1]));
    }

    // The offset after the last character that is not blank or a line end,
    // from the end of the source back to from.
    std::uint64_t ContentEnd(std::uint64_t from, std::uint64_t size)
    {
        char buffer[1024];
        std::uint64_t end = size;
        while (end > from) {
            const std::uint64_t start = end - std::min<std::uint64_t>(end - from, sizeof buffer);
            const std::size_t want = static_cast<std::size_t>(end - start);
            if (ReadSome(m_source, start, buffer, want) != static_cast<long>(want))
                return size;
            for (std::size_t i = want; i > 0; --i) {
                const char c = buffer[i - 1];
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                    return start + i;
            }
            end = start;
        }
        return from;
    }

    // The lines header mode skipped on its way to the tail, added to the
    // line number once a failure in the tail is reported.
    void CountSkippedLines()
    {
        if (!m_skippedPending)
            return;
        m_skippedPending = false;
        char buffer[4096];
        std::uint64_t at = m_skippedFrom;
        std::uint32_t lines = 0;
        while (at < m_skippedTo) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, m_skippedTo - at));
            const long got = ReadSome(m_source, at, buffer, want);
            if (got <= 0)
                break;
            lines += static_cast<std::uint32_t>(std::count(buffer, buffer + got, '\n'));
            at += static_cast<std::uint64_t>(got);
        }
        m_lineNumber += lines;
    }

    Records::ByteSource& m_source;
    CLineReader m_reader;
    SFileImage& m_out;
    char m_text[kMaxLine + 2] = {0};
    int m_lineLength = 0; // without the line end
    std::uint32_t m_lineNumber = 0;
    std::uint8_t m_bytes[256] = {0};
    int m_byteCount = 0;
    int m_addressBytes = 0;
    std::uint32_t m_address = 0;
    std::uint32_t m_dataRecords = 0; // S1-S3 records read, for the S5 check
    bool m_countKnown = true;        // false while header mode skips lines
    std::uint64_t m_skippedFrom = 0;
    std::uint64_t m_skippedTo = 0;
    bool m_skippedPending = false;
    bool m_versionKnown = false;
    char m_versionDigits[4] = {0};
};

} // namespace

SFileImage ReadFile(Records::ByteSource& source, EFileMode mode)
{
    SFileImage out;
    CFileParser(source, out).Run(mode);
    return out;
}

SFileImage ReadFile(const void* bytes, std::size_t size, EFileMode mode)
{
    Records::MemoryByteSource source(bytes, size);
    return ReadFile(source, mode);
}

} // namespace SRecord
