#ifndef CORE_RECEIVER_NMEATEXT_H
#define CORE_RECEIVER_NMEATEXT_H

// The NMEA 0183 text rules shared by the sentence parser of the receiver
// components and the GGA framer of the levelling receiver link: the hex
// digit, the XOR checksum and the cutting of a byte stream into sentences.

#include <cstdint>
#include <cstring>

namespace NMEA {

// The value of a hex digit (either case), -1 for any other character.
inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr bool IsLittleEndian()
{
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
    return false;
#endif
}

namespace Detail {

inline std::uint64_t Load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Some byte of the word is below 32, above 126, or '$': the high bit of the
// byte (below 128), a byte below 32 by the borrow of the subtraction, DEL
// and '$' as zero bytes after the XOR. Exact as to whether one exists.
inline bool HasStop(std::uint64_t w)
{
    const std::uint64_t below32 = (w - kOnes * 32) & ~w;
    const std::uint64_t del = w ^ (kOnes * 0x7F);
    const std::uint64_t dollar = w ^ (kOnes * '$');
    const std::uint64_t zeroDel = (del - kOnes) & ~del;
    const std::uint64_t zeroDollar = (dollar - kOnes) & ~dollar;
    return ((w | below32 | zeroDel | zeroDollar) & kHighs) != 0;
}

// The high bit of each byte of the word that equals c, and of no other.
inline std::uint64_t BytesEqual(std::uint64_t w, unsigned char c)
{
    const std::uint64_t v = w ^ (kOnes * c);
    const std::uint64_t low7 = ~kHighs;
    return ~(((v & low7) + low7) | v | low7);
}

} // namespace Detail

// True for a byte that may stand inside a sentence: printable and no '$'.
inline bool IsSentenceText(unsigned char c)
{
    return c >= 32 && c <= 126 && c != '$';
}

// The first byte from p on (before end) that ends or breaks a sentence: a
// '$', a line end, any other control byte or one above 126; end when none.
// Eight bytes at a time: a sentence's text is read as fast as it is copied.
inline const char* FindSentenceStop(const char* p, const char* end)
{
    while (end - p >= 8 && !Detail::HasStop(Detail::Load8(p)))
        p += 8;
    while (p < end && IsSentenceText(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The XOR of count bytes, eight at a time.
inline unsigned XorOf(const char* p, int count)
{
    std::uint64_t word = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8)
        word ^= Detail::Load8(p + i);
    word ^= word >> 32;
    word ^= word >> 16;
    word ^= word >> 8;
    unsigned sum = static_cast<unsigned>(word & 0xFF);
    for (; i < count; ++i)
        sum ^= static_cast<unsigned char>(p[i]);
    return sum;
}

// The XOR of count bytes and whether a '*' is among them, in one pass.
inline unsigned XorOf(const char* p, int count, bool* star)
{
    std::uint64_t word = 0;
    std::uint64_t stars = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t w = Detail::Load8(p + i);
        word ^= w;
        stars |= Detail::BytesEqual(w, '*');
    }
    word ^= word >> 32;
    word ^= word >> 16;
    word ^= word >> 8;
    unsigned sum = static_cast<unsigned>(word & 0xFF);
    bool found = stars != 0;
    for (; i < count; ++i) {
        sum ^= static_cast<unsigned char>(p[i]);
        found = found || p[i] == '*';
    }
    *star = found;
    return sum;
}

// Calls onSeparator(at) for the index of every ',' and '*' among count
// bytes, in order; eight bytes at a time.
template <typename OnSeparator>
inline void ForEachSeparator(const char* p, int count, OnSeparator&& onSeparator)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t w = Detail::Load8(p + i);
        std::uint64_t hits = Detail::BytesEqual(w, ',') | Detail::BytesEqual(w, '*');
        // Byte k of the word is byte k of the text on a little-endian
        // machine; elsewhere the bytes are taken one by one.
        if (hits != 0 && !IsLittleEndian()) {
            for (int k = 0; k < 8; ++k)
                if (p[i + k] == ',' || p[i + k] == '*')
                    onSeparator(i + k);
            continue;
        }
        while (hits != 0) {
            onSeparator(i + __builtin_ctzll(hits) / 8);
            hits &= hits - 1;
        }
    }
    for (; i < count; ++i)
        if (p[i] == ',' || p[i] == '*')
            onSeparator(i);
}

// A sentence ('$' to its last character, without CR LF) whose last two
// characters are hex digits equal to the XOR of the characters after the
// '$' and before the '*' three from the end. False without room for the
// checksum or with characters that are not hex digits.
inline bool ChecksumMatches(const char* sentence, int length)
{
    if (sentence == nullptr || length < 4)
        return false;
    const int high = HexDigit(sentence[length - 2]);
    const int low = HexDigit(sentence[length - 1]);
    if (high < 0 || low < 0)
        return false;
    return static_cast<int>(XorOf(sentence + 1, length - 4)) == high * 16 + low;
}

// Cuts a byte stream into sentences: a '$' starts one (anywhere, so that a
// sentence cut short never swallows the next), CR or LF ends it, any other
// byte outside the printable range drops it (binary traffic on the same
// line), and one that grows past Capacity characters is dropped and the
// line skipped up to the next '$'. A sentence that lies whole in one block
// is handed on where it lies; only one that a block boundary cuts is
// collected here. Holds no lock: one thread feeds it.
template <int Capacity>
class CSentenceFramer
{
public:
    // onSentence(text, length) for every sentence ended by CR or LF, the
    // text from its '$' without the line end (valid during the call only);
    // onOverlong() once for every sentence dropped for its length.
    template <typename OnSentence, typename OnOverlong>
    void Feed(const char* data, int count, OnSentence&& onSentence, OnOverlong&& onOverlong)
    {
        if (data == nullptr || count <= 0)
            return;
        const char* p = data;
        const char* const end = data + count;
        if (m_length > 0) {
            // The rest of the sentence the last block ended in.
            const char* stop = FindSentenceStop(p, end);
            const int more = static_cast<int>(stop - p);
            if (more > Capacity - m_length) {
                m_length = 0;
                onOverlong();
                p = stop; // skipped up to the next '$'
            } else {
                std::memcpy(m_text + m_length, p, static_cast<std::size_t>(more));
                m_length += more;
                if (stop == end)
                    return;
                const char c = *stop;
                const int length = m_length;
                m_length = 0;
                if (c == '\r' || c == '\n')
                    onSentence(static_cast<const char*>(m_text), length);
                p = c == '$' ? stop : stop + 1;
            }
        }
        while (p < end) {
            const char* start = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
            if (start == nullptr)
                return; // nothing outside a sentence counts
            const char* stop = FindSentenceStop(start + 1, end);
            const int length = static_cast<int>(stop - start);
            if (length > Capacity) {
                onOverlong();
                p = stop;
                continue;
            }
            if (stop == end) {
                std::memcpy(m_text, start, static_cast<std::size_t>(length));
                m_length = length;
                return;
            }
            const char c = *stop;
            if (c == '\r' || c == '\n') {
                onSentence(start, length);
                p = stop + 1;
            } else {
                p = c == '$' ? stop : stop + 1;
            }
        }
    }

    void Reset() { m_length = 0; }
    // Characters of the sentence being collected.
    int Pending() const { return m_length; }

private:
    char m_text[Capacity] = {};
    int m_length = 0;
};

} // namespace NMEA

#endif
