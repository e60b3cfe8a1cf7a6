#ifndef CORE_RECEIVER_NMEATEXT_H
#define CORE_RECEIVER_NMEATEXT_H

// The NMEA 0183 text rules shared by the sentence parser of the receiver
// components and the GGA framer of the levelling receiver link: the hex
// digit, the XOR checksum and the cutting of a byte stream into sentences.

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
    unsigned sum = 0;
    for (int i = 1; i < length - 3; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return static_cast<int>(sum) == high * 16 + low;
}

// Cuts a byte stream into sentences: a '$' starts one (anywhere, so that a
// sentence cut short never swallows the next), CR or LF ends it, any other
// byte outside the printable range drops it (binary traffic on the same
// line), and one that grows past Capacity characters is dropped and the
// line skipped up to the next '$'. Holds no lock: one thread feeds it.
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
        if (data == nullptr)
            return;
        for (int i = 0; i < count; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c == '\r' || c == '\n') {
                if (m_length > 0)
                    onSentence(static_cast<const char*>(m_text), m_length);
                m_length = 0;
                m_overflowed = false;
            } else if (c == '$') {
                m_text[0] = '$';
                m_length = 1;
                m_overflowed = false;
            } else if (c < 32 || c > 126) {
                m_length = 0;
                m_overflowed = false;
            } else if (m_length > 0) {
                if (m_length >= Capacity) {
                    m_length = 0;
                    if (!m_overflowed)
                        onOverlong();
                    m_overflowed = true;
                } else {
                    m_text[m_length++] = static_cast<char>(c);
                }
            }
        }
    }

    void Reset()
    {
        m_length = 0;
        m_overflowed = false;
    }
    // Characters of the sentence being collected.
    int Pending() const { return m_length; }

private:
    char m_text[Capacity] = {};
    int m_length = 0;
    bool m_overflowed = false;
};

} // namespace NMEA

#endif
