/*
 * Builds short texts in a fixed inline array and formats numbers with integer arithmetic, so the
 * usual case needs no heap. Each append or insert first checks the inline room; the first one that
 * does not fit calls Spill, and from then until Clear the text lives in m_spill alone. AppendFixed
 * tries FormatFixedDecimals first and falls back to QString::asprintf when that returns -1.
 */
#include "utilities/TextBuilder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// An unsigned number of up to 128 bits in four 32-bit limbs, least
// significant first: enough for a 53-bit mantissa times 10^9, on any word size.
struct SWide
{
    std::uint32_t limb[4] = {0, 0, 0, 0};

    static SWide Product(std::uint64_t a, std::uint32_t b)
    {
        SWide w;
        std::uint64_t carry = 0;
        // Schoolbook multiplication, one 32-bit half of a at a time. The largest part * b + carry
        // still fits in 64 bits, so no carry is lost.
        for (int i = 0; i < 2; ++i) {
            const std::uint64_t part = static_cast<std::uint32_t>(a >> (32 * i));
            const std::uint64_t t = part * b + carry;
            w.limb[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        w.limb[2] = static_cast<std::uint32_t>(carry);
        return w;
    }
    bool Bit(int n) const { return n >= 0 && n < 128 && ((limb[n / 32] >> (n % 32)) & 1u) != 0; }
    void ShiftRight(int n)
    {
        if (n >= 128) {
            *this = SWide();
            return;
        }
        const int words = n / 32;
        const int bits = n % 32;
        // Each new limb is cut from a 64-bit window over two neighbouring old ones. Going upwards
        // makes the in-place shift work: a limb is read before it is overwritten.
        for (int i = 0; i < 4; ++i) {
            const int from = i + words;
            std::uint64_t v = from < 4 ? limb[from] : 0;
            if (bits && from + 1 < 4)
                v |= static_cast<std::uint64_t>(limb[from + 1]) << 32;
            limb[i] = static_cast<std::uint32_t>(v >> bits);
        }
    }
    void AddOne()
    {
        // A limb that wraps to 0 passes the carry on to the next; any other result ends it.
        for (std::uint32_t& l : limb)
            if (++l != 0)
                break;
    }
    bool IsZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    // Divides by 10; the remainder.
    int DivideByTen()
    {
        std::uint64_t rest = 0;
        // Long division from the top limb down. The rest stays below 10, so each partial quotient
        // fits in 32 bits.
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t t = (rest << 32) | limb[i];
            limb[i] = static_cast<std::uint32_t>(t / 10);
            rest = t % 10;
        }
        return static_cast<int>(rest);
    }
};

constexpr std::uint32_t kPowersOfTen[] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u,
                                          100000000u, 1000000000u};
constexpr int kMostDecimals = 9;
constexpr double kLargestExact = 9007199254740992.0; // 2^53

} // namespace

int FormatFixedDecimals(char* out, int size, double value, int decimals)
{
    // The rare cases go to QString::asprintf itself.
    if (!std::isfinite(value) || decimals < 0 || decimals > kMostDecimals)
        return -1;
    const double magnitude = std::fabs(value);
    if (!(magnitude < kLargestExact))
        return -1;

    // magnitude = mantissa * 2^exponent exactly, the mantissa below 2^53.
    int exponent = 0;
    // The fraction is 0 or in [0.5, 1), so scaling it by 2^53 gives a whole number without loss.
    // For 2.5 it is 0.625 with exponent 2, which becomes -51 below.
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;

    // The magnitude times 10^decimals, rounded half away from zero, as
    // QString::asprintf rounds: the product is exact, and the bit below the
    // binary point decides.
    SWide scaled = SWide::Product(mantissa, kPowersOfTen[decimals]);
    if (exponent >= 0) {
        // A whole number below 2^53: shifting the product left stays in 128 bits.
        for (int i = 0; i < exponent; ++i) {
            std::uint32_t carry = 0;
            for (std::uint32_t& l : scaled.limb) {
                const std::uint32_t next = l >> 31;
                l = (l << 1) | carry;
                carry = next;
            }
        }
    } else {
        // The half bit must be read before the shift discards it. For 2.5 with no decimals it is
        // bit 50, which is set: the shift by 51 leaves 2 and AddOne makes it 3. For tiny values
        // Bit gives false beyond bit 127 and the shift gives zero.
        const bool roundUp = scaled.Bit(-exponent - 1);
        scaled.ShiftRight(-exponent);
        if (roundUp)
            scaled.AddOne();
    }

    // The digits, least significant first, at least one before the point.
    char digits[48];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + scaled.DivideByTen());
    } while (!scaled.IsZero() && count < static_cast<int>(sizeof digits));
    // Fills up with leading zeros: 0.05 with two decimals scales to 5, is padded to three digits
    // and comes out as "0.05".
    while (count < decimals + 1)
        digits[count++] = '0';

    // The sign follows value, not the rounded digits, so -0.004 with two decimals gives "-0.00".
    const bool negative = value < 0.0;
    const int length = (negative ? 1 : 0) + count + (decimals > 0 ? 1 : 0);
    // Checked before the first write, so out is untouched on failure.
    if (length > size)
        return -1;
    int n = 0;
    if (negative)
        out[n++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[n++] = digits[i];
        if (i == decimals && decimals > 0)
            out[n++] = '.';
    }
    return n;
}

// ---------------------------------------------------------------------------

void CTextBuilder::Clear()
{
    // Dropping the overflow flag brings the text back to the inline array.
    m_size = 0;
    m_overflow = false;
    m_spill.truncate(0);
}

void CTextBuilder::Spill()
{
    // Carries the inline text over; after this m_size is stale and Size reads m_spill instead.
    m_spill = QString(reinterpret_cast<const QChar*>(m_chars), m_size);
    m_overflow = true;
}

void CTextBuilder::Append(QChar c)
{
    if (!m_overflow && m_size + 1 > kInline)
        Spill();
    if (m_overflow)
        m_spill.append(c);
    else
        m_chars[m_size++] = c.unicode();
}

void CTextBuilder::Append(QStringView text)
{
    if (!m_overflow && m_size + text.size() > kInline)
        Spill();
    if (m_overflow) {
        m_spill.append(text.data(), text.size());
        return;
    }
    std::memcpy(m_chars + m_size, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    m_size += text.size();
}

void CTextBuilder::AppendLatin1(const char* text, qsizetype size)
{
    if (!text || size <= 0)
        return;
    if (!m_overflow && m_size + size > kInline)
        Spill();
    if (m_overflow) {
        m_spill.append(QLatin1String(text, size));
        return;
    }
    // The cast to unsigned keeps codes above 127 right where char is signed: 0xB0 becomes U+00B0,
    // not U+FFB0.
    for (qsizetype i = 0; i < size; ++i)
        m_chars[m_size++] = static_cast<unsigned char>(text[i]);
}

void CTextBuilder::AppendLatin1(const char* text)
{
    if (text)
        AppendLatin1(text, static_cast<qsizetype>(std::strlen(text)));
}

void CTextBuilder::AppendFixed(double value, int decimals)
{
    char number[64];
    // The longest result is 27 chars (sign, 25 digits, point), so 64 are enough and -1 here means
    // that the value or the decimals are out of range.
    const int n = FormatFixedDecimals(number, static_cast<int>(sizeof number), value, decimals);
    if (n >= 0)
        AppendLatin1(number, n);
    else
        Append(QString::asprintf("%.*f", decimals, value));
}

void CTextBuilder::AppendInt(long long value)
{
    char digits[24];
    int count = 0;
    // Through the unsigned magnitude, so that the most negative value is written too.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Runs at least once, so 0 gives "0". The digits come out last first: -40 is stored as '0',
    // '4' and written backwards after the sign.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        Append(QLatin1Char('-'));
    while (count > 0)
        Append(QLatin1Char(digits[--count]));
}

// The view points into this builder's own storage, so use it before the next change to the
// builder.
QStringView CTextBuilder::View() const
{
    if (m_overflow)
        return QStringView(m_spill);
    return QStringView(m_chars, m_size);
}

void CTextBuilder::Truncate(qsizetype n)
{
    if (n < 0)
        n = 0;
    // Shortening a spilled text does not move it back inline, even when it would fit.
    if (m_overflow)
        m_spill.truncate(n);
    else if (n < m_size)
        m_size = n;
}

void CTextBuilder::Insert(qsizetype at, QChar c)
{
    // A position equal to the size is allowed and appends; one outside the text is ignored.
    if (at < 0 || at > Size())
        return;
    if (!m_overflow && m_size + 1 > kInline)
        Spill();
    if (m_overflow) {
        m_spill.insert(at, c);
        return;
    }
    // The ranges overlap, hence memmove: a comma put at 1 into "1234" first moves "234" up one
    // place.
    std::memmove(m_chars + at + 1, m_chars + at, static_cast<std::size_t>(m_size - at) * sizeof(char16_t));
    m_chars[at] = c.unicode();
    ++m_size;
}

// The text must not be a view into target itself, since the resize can replace the buffer it
// points to.
void CTextBuilder::CopyInto(QString& target, QStringView text)
{
    if (QStringView(target) == text)
        return;
    // Writing over the old text keeps its buffer when nothing else shares
    // it and it has the room; otherwise this takes a new one, as an
    // assignment would.
    target.resize(text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.isEmpty())
        std::memcpy(static_cast<void*>(target.data()), text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
}
