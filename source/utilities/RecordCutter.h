#ifndef UTILITIES_RECORDCUTTER_H
#define UTILITIES_RECORDCUTTER_H

// Cuts a serial byte stream into records framed by an optional prefix and a
// suffix. The bytes live in one fixed buffer; nothing is allocated while
// bytes are fed. Plain C++: the serial data input thread, its fuzz target
// and its benchmark all drive it the same way.
//
// Without a prefix a record is the bytes between two suffixes; with one,
// the bytes between the end of a prefix and the next suffix (what comes
// before a prefix is dropped). The search resumes where the previous block
// stopped, so a delimiter split over two blocks is found.

#include <cstdint>

class CRecordCutter
{
public:
    static constexpr int kBufferSize = 1028;
    static constexpr int kDelimiterSize = 256;

    // Told of every record cut: its bytes (not terminated), up to 1027.
    class ISink
    {
    public:
        virtual void OnRecord(const char* bytes, int length) = 0;

    protected:
        ~ISink() = default;
    };

    // Decodes delimiter text: each character is its own byte, a backslash
    // and two hex digits (either case) the byte of that value; a backslash
    // without two hex digits ends the delimiter. At most `capacity` bytes go
    // to `out`; the answer is the count written, and `truncated` (when
    // given) tells whether the text held more.
    static int DecodeDelimiter(const char* text, int length, std::uint8_t* out, int capacity,
                               bool* truncated = nullptr);

    CRecordCutter() = default;

    // Takes copies of the decoded delimiters (each cut to kDelimiterSize)
    // and forgets every byte held.
    void SetDelimiters(const std::uint8_t* prefix, int prefixLength, const std::uint8_t* suffix, int suffixLength);
    // Feeds one block. False when it did not fit into the free space of the
    // buffer: the block and every byte held are then dropped, and the search
    // goes on for the same delimiter.
    bool Feed(const char* data, int count, ISink& sink);
    // Drops every byte held.
    void Clear();

    int FillCount() const { return m_fill; }
    bool WaitingForPrefix() const { return m_waitingForPrefix; }
    int PrefixLength() const { return m_prefixLength; }
    int SuffixLength() const { return m_suffixLength; }

private:
    void Scan(ISink& sink);
    const std::uint8_t* Current() const { return m_waitingForPrefix ? m_prefix : m_suffix; }
    int CurrentLength() const { return m_waitingForPrefix ? m_prefixLength : m_suffixLength; }

    std::uint8_t m_buffer[kBufferSize] = {};
    int m_fill = 0;
    int m_scanStart = 0;
    int m_matched = 0;
    std::uint8_t m_prefix[kDelimiterSize] = {};
    std::uint8_t m_suffix[kDelimiterSize] = {};
    int m_prefixLength = 0;
    int m_suffixLength = 0;
    bool m_waitingForPrefix = false;
};

#endif
