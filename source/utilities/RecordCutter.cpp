/*
 * Cuts a byte stream into records at configured delimiters. Feed appends a block to m_buffer and
 * runs Scan, which looks for one delimiter at a time, prefix or suffix as m_waitingForPrefix says,
 * and hands the bytes before a suffix to the sink. Each match moves the unread rest to the front,
 * so a record starts at offset 0. SetDelimiters has to come first: until then both lengths are 0
 * and bytes only pile up.
 */
#include "utilities/RecordCutter.h"

#include <algorithm>
#include <cstring>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int CRecordCutter::DecodeDelimiter(const char* text, int length, std::uint8_t* out, int capacity, bool* truncated)
{
    if (truncated)
        *truncated = false;
    if (text == nullptr || out == nullptr || capacity <= 0)
        return 0;
    int written = 0;
    int i = 0;
    while (i < length) {
        std::uint8_t byte;
        if (text[i] == '\\') {
            // The index checks keep an escape cut off by the end of the text from reading past it.
            // A backslash followed by 0D gives 0 * 16 + 13 = 13 and moves i on by 3.
            const int high = i + 1 < length ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < length ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                break;
            byte = static_cast<std::uint8_t>(high * 16 + low);
            i += 3;
        } else {
            byte = static_cast<std::uint8_t>(text[i]);
            ++i;
        }
        // Tested only once another byte is decoded, so a text that fills `out` exactly is not
        // reported as truncated: with capacity 2, AB leaves the flag false and ABC sets it.
        if (written == capacity) {
            if (truncated)
                *truncated = true;
            break;
        }
        out[written++] = byte;
    }
    return written;
}

void CRecordCutter::SetDelimiters(const std::uint8_t* prefix, int prefixLength, const std::uint8_t* suffix,
                                  int suffixLength)
{
    m_prefixLength = prefix ? std::clamp(prefixLength, 0, kDelimiterSize) : 0;
    m_suffixLength = suffix ? std::clamp(suffixLength, 0, kDelimiterSize) : 0;
    if (m_prefixLength > 0)
        std::memcpy(m_prefix, prefix, static_cast<std::size_t>(m_prefixLength));
    if (m_suffixLength > 0)
        std::memcpy(m_suffix, suffix, static_cast<std::size_t>(m_suffixLength));
    // Clear leaves this flag alone, so the starting state is chosen here.
    m_waitingForPrefix = m_prefixLength > 0;
    Clear();
}

void CRecordCutter::Clear()
{
    m_fill = 0;
    m_scanStart = 0;
    m_matched = 0;
}

bool CRecordCutter::Feed(const char* data, int count, ISink& sink)
{
    if (data == nullptr || count <= 0)
        return true;
    // The `<=` keeps m_fill at 1027 or less: with 1000 bytes held, a block of 27 fits and one of
    // 28 is refused.
    if (kBufferSize - m_fill <= count) {
        Clear();
        return false;
    }
    std::memcpy(m_buffer + m_fill, data, static_cast<std::size_t>(count));
    m_fill += count;
    Scan(sink);
    return true;
}

void CRecordCutter::Scan(ISink& sink)
{
    while (true) {
        const int length = CurrentLength();
        // An empty delimiter never matches: the bytes wait for the overflow.
        if (length == 0)
            return;
        const std::uint8_t* delimiter = Current();
        if (m_matched == 0) {
            // Skip straight to the next candidate for the first byte.
            if (m_scanStart >= m_fill)
                return;
            const void* hit = std::memchr(m_buffer + m_scanStart, delimiter[0],
                                          static_cast<std::size_t>(m_fill - m_scanStart));
            if (hit == nullptr) {
                m_scanStart = m_fill;
                return;
            }
            m_scanStart = static_cast<int>(static_cast<const std::uint8_t*>(hit) - m_buffer);
        }
        while (m_scanStart + m_matched < m_fill && m_matched < length &&
               m_buffer[m_scanStart + m_matched] == delimiter[m_matched])
            ++m_matched;
        if (m_matched < length) {
            if (m_scanStart + m_matched >= m_fill)
                return; // the rest of a possible match is still to come
            // The retry starts one byte after the failed candidate, not after the mismatch, or
            // overlapping matches would be lost: AAB in AAAB fails at 0 and is found at 1.
            m_matched = 0;
            ++m_scanStart;
            continue;
        }
        // The whole delimiter: what came before it is a record (after a
        // suffix) or is dropped (before a prefix).
        if (!m_waitingForPrefix) {
            // The bytes are valid only during this call, as the move below overwrites them. Two
            // suffixes in a row give a record of length 0.
            sink.OnRecord(reinterpret_cast<const char*>(m_buffer), m_scanStart);
            if (m_prefixLength > 0)
                m_waitingForPrefix = true;
        } else {
            m_waitingForPrefix = false;
        }
        const int consumed = m_scanStart + length;
        const int rest = m_fill - consumed;
        // Source and target may overlap, hence memmove. The loop then searches the rest, since one
        // block can complete several records.
        if (rest > 0)
            std::memmove(m_buffer, m_buffer + consumed, static_cast<std::size_t>(rest));
        m_fill = rest;
        m_scanStart = 0;
        m_matched = 0;
    }
}
