#ifndef CORE_RECEIVER_NMEATEXT_H
#define CORE_RECEIVER_NMEATEXT_H

// The NMEA 0183 text rules shared by the sentence parser of the receiver
// components and the GGA framer of the levelling receiver link: the hex
// digit, the XOR checksum, the cutting of a byte stream into sentences and
// the searches in a sentence's text (its end, '$', ',' and '*'), eight
// bytes at a time.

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

// The high bit of the bytes of the word that are below 32, above 126, or
// '$': the high bit of the byte (above 127), a byte below 32 by the borrow
// of the subtraction, DEL and '$' as zero bytes after the XOR. Exact as to
// whether one exists, and for the first one (the lowest): a borrow marks
// bytes above a stop only.
inline std::uint64_t StopBits(std::uint64_t w)
{
    const std::uint64_t below32 = (w - kOnes * 32) & ~w;
    const std::uint64_t del = w ^ (kOnes * 0x7F);
    const std::uint64_t dollar = w ^ (kOnes * '$');
    const std::uint64_t zeroDel = (del - kOnes) & ~del;
    const std::uint64_t zeroDollar = (dollar - kOnes) & ~dollar;
    return (w | below32 | zeroDel | zeroDollar) & kHighs;
}

// The index of the lowest byte whose high bit is set in bits (not 0), on a
// little-endian machine the first of them in the text.
inline int FirstMarkedByte(std::uint64_t bits)
{
    return __builtin_ctzll(bits) / 8;
}

// The number of bytes whose high bit is set in bits (high bits only).
inline int MarkedBytes(std::uint64_t bits)
{
    return static_cast<int>(((bits >> 7) * kOnes) >> 56);
}

// The XOR of the bytes of the word folded into one byte.
inline unsigned FoldedXor(std::uint64_t word)
{
    word ^= word >> 32;
    word ^= word >> 16;
    word ^= word >> 8;
    return static_cast<unsigned>(word & 0xFF);
}

// The high bit of the first zero byte of the word at least: set when it
// has one (exact as to whether).
inline std::uint64_t ZeroBytes(std::uint64_t w)
{
    return (w - kOnes) & ~w & kHighs;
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
    while (end - p >= 8) {
        const std::uint64_t stops = Detail::StopBits(Detail::Load8(p));
        if (stops != 0) {
            if (IsLittleEndian())
                return p + Detail::FirstMarkedByte(stops);
            break; // the bytes one by one below
        }
        p += 8;
    }
    while (p < end && IsSentenceText(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The first '$' from p on before end, or null: a few words at a time, then
// the C library's search.
inline const char* FindDollar(const char* p, const char* end)
{
    if (IsLittleEndian()) {
        for (int words = 0; words < 16 && end - p >= 8; ++words, p += 8) {
            const std::uint64_t zero = Detail::ZeroBytes(Detail::Load8(p) ^ (Detail::kOnes * '$'));
            if (zero != 0)
                return p + Detail::FirstMarkedByte(zero);
        }
    }
    return static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
}

// The XOR of count bytes, eight at a time.
inline unsigned XorOf(const char* p, int count)
{
    std::uint64_t word = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8)
        word ^= Detail::Load8(p + i);
    unsigned sum = Detail::FoldedXor(word);
    for (; i < count; ++i)
        sum ^= static_cast<unsigned char>(p[i]);
    return sum;
}

// The XOR of count bytes and, in the same pass, whether a '*' is among
// them. Eight bytes at a time without a branch on what they hold.
inline unsigned XorAndStar(const char* p, int count, bool* star)
{
    if (IsLittleEndian() && count >= 8) {
        std::uint64_t word = 0;
        std::uint64_t stars = 0;
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            const std::uint64_t w = Detail::Load8(p + i);
            word ^= w;
            stars |= Detail::ZeroBytes(w ^ (Detail::kOnes * '*'));
        }
        if (i < count) {
            // The last bytes as the top of the word that ends with them,
            // shifted down over the bytes already taken: the zeros shifted
            // in are no '*' and leave the sum alone.
            const std::uint64_t w = Detail::Load8(p + count - 8) >> (8 * (8 - (count - i)));
            word ^= w;
            stars |= Detail::ZeroBytes(w ^ (Detail::kOnes * '*'));
        }
        *star = stars != 0;
        return Detail::FoldedXor(word);
    }
    unsigned sum = 0;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        sum ^= static_cast<unsigned char>(p[i]);
        found = found || p[i] == '*';
    }
    *star = found;
    return sum;
}

// The first ',' from p on before end, or end; bytes up to limit (at or
// after end) may be read. Eight bytes at a time.
inline const char* FindComma(const char* p, const char* end, const char* limit)
{
    if (IsLittleEndian()) {
        for (; limit - p >= 8 && p < end; p += 8) {
            const std::uint64_t marks = Detail::BytesEqual(Detail::Load8(p), ',');
            if (marks != 0) {
                const char* comma = p + Detail::FirstMarkedByte(marks);
                return comma < end ? comma : end;
            }
        }
    }
    for (; p < end; ++p)
        if (*p == ',')
            return p;
    return end;
}

// The place after the *count-th ',' from p on before end; end when there
// are fewer, with *count left at the number missing (0 when found). Bytes
// up to limit (at or after end) may be read.
inline const char* AfterCommas(const char* p, const char* end, const char* limit, int* count)
{
    int left = *count;
    if (IsLittleEndian()) {
        while (left > 0 && limit - p >= 8 && p < end) {
            std::uint64_t marks = Detail::BytesEqual(Detail::Load8(p), ',');
            if (end - p < 8)
                marks &= (1ULL << (8 * (end - p))) - 1; // none past the end
            const int here = Detail::MarkedBytes(marks);
            if (here < left) {
                left -= here;
                p += 8;
                continue;
            }
            for (; left > 1; --left)
                marks &= marks - 1;
            *count = 0;
            return p + Detail::FirstMarkedByte(marks) + 1;
        }
    }
    for (; left > 0 && p < end; ++p)
        if (*p == ',')
            --left;
    *count = left;
    return left > 0 ? end : p;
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
// collected here. A sentence its reader does not want is skipped from its
// name on. Holds no lock: one thread feeds it.
template <int Capacity>
class CSentenceFramer
{
public:
    // The zeros behind a sentence collected across blocks.
    static const int kReadablePast = 16;

    // onSentence(text, length, readable) for every sentence ended by CR or
    // LF, the text from its '$' without the line end (valid during the call
    // only), with the bytes from text on that may be read: the sentence,
    // its line end (or a zero) and whatever follows it in the block (or
    // kReadablePast zeros). onOverlong() once for every sentence dropped
    // for its length.
    template <typename OnSentence, typename OnOverlong>
    void Feed(const char* data, int count, OnSentence&& onSentence, OnOverlong&& onOverlong)
    {
        Feed(data, count, [](const char*, int) { return true; }, onSentence, onOverlong);
    }
    // The same for the sentences wanted(start, available) takes: false for
    // one the first available bytes from its '$' show to be of no use,
    // which is skipped up to the next '$' without a look at the rest. A
    // sentence a block boundary cuts is asked about again with each block
    // that brings more of it (its text so far), so that however the bytes
    // arrive the same sentences are taken, skipped and counted.
    template <typename Wanted, typename OnSentence, typename OnOverlong>
    void Feed(const char* data, int count, Wanted&& wanted, OnSentence&& onSentence, OnOverlong&& onOverlong)
    {
        if (data == nullptr || count <= 0)
            return;
        const char* p = data;
        const char* const end = data + count;
        if (m_length > 0) {
            // The rest of the sentence the last block ended in. Its reader
            // is asked again with the text so far (the name may have been
            // cut by the block boundary): one it does not want is skipped
            // up to the next '$' unread and uncounted, as it would have been
            // had it come in one block.
            const char* stop = FindSentenceStop(p, end);
            const int more = static_cast<int>(stop - p);
            const int room = Capacity - m_length;
            const int taken = more < room ? more : room;
            std::memcpy(m_text + m_length, p, static_cast<std::size_t>(taken));
            if (!wanted(static_cast<const char*>(m_text), m_length + taken)) {
                m_length = 0;
                p = stop;
            } else if (more > room) {
                m_length = 0;
                onOverlong();
                p = stop; // skipped up to the next '$'
            } else {
                m_length += more;
                if (stop == end)
                    return;
                const char c = *stop;
                const int length = m_length;
                m_length = 0;
                if (c == '\r' || c == '\n') {
                    std::memset(m_text + length, 0, kReadablePast);
                    onSentence(static_cast<const char*>(m_text), length, length + kReadablePast);
                }
                p = c == '$' ? stop : stop + 1;
            }
        }
        while (p < end) {
            // Most often the next sentence starts right after the line end,
            // or a word or a few further on.
            const char* start = p;
            if (*start == '\n' && start + 1 < end)
                ++start;
            if (*start != '$')
                start = FindDollar(start, end);
            if (start == nullptr)
                return; // nothing outside a sentence counts
            if (!wanted(start, static_cast<int>(end - start))) {
                p = start + 1;
                continue;
            }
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
                onSentence(start, length, static_cast<int>(end - start));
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
    char m_text[Capacity + kReadablePast] = {};
    int m_length = 0;
};

} // namespace NMEA

#endif
