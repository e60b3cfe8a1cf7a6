/*
 * Computes an MD5 digest over a message fed in pieces. MD5Update counts the bits, collects bytes
 * in the context's buffer and runs Transform on each full 64-byte block; MD5Final sends the
 * padding and the length through MD5Update before it writes out the state. All progress lives in
 * the caller's MD5_CTX, so MD5Init must come first, and again after MD5Final, which clears the
 * context.
 */
#include "utilities/Md5.h"

#include <cstring>

// The block transform and padding of RFC 1321, written for clarity: the 64
// steps run from a table of constants, shift amounts and message-word
// indices instead of 64 unrolled macros.

namespace {

const std::uint32_t kSine[64] = {
    0xd76aa478U, 0xe8c7b756U, 0x242070dbU, 0xc1bdceeeU,
    0xf57c0fafU, 0x4787c62aU, 0xa8304613U, 0xfd469501U,
    0x698098d8U, 0x8b44f7afU, 0xffff5bb1U, 0x895cd7beU,
    0x6b901122U, 0xfd987193U, 0xa679438eU, 0x49b40821U,
    0xf61e2562U, 0xc040b340U, 0x265e5a51U, 0xe9b6c7aaU,
    0xd62f105dU, 0x02441453U, 0xd8a1e681U, 0xe7d3fbc8U,
    0x21e1cde6U, 0xc33707d6U, 0xf4d50d87U, 0x455a14edU,
    0xa9e3e905U, 0xfcefa3f8U, 0x676f02d9U, 0x8d2a4c8aU,
    0xfffa3942U, 0x8771f681U, 0x6d9d6122U, 0xfde5380cU,
    0xa4beea44U, 0x4bdecfa9U, 0xf6bb4b60U, 0xbebfbc70U,
    0x289b7ec6U, 0xeaa127faU, 0xd4ef3085U, 0x04881d05U,
    0xd9d4d039U, 0xe6db99e5U, 0x1fa27cf8U, 0xc4ac5665U,
    0xf4292244U, 0x432aff97U, 0xab9423a7U, 0xfc93a039U,
    0x655b59c3U, 0x8f0ccc92U, 0xffeff47dU, 0x85845dd1U,
    0x6fa87e4fU, 0xfe2ce6e0U, 0xa3014314U, 0x4e0811a1U,
    0xf7537e82U, 0xbd3af235U, 0x2ad7d2bbU, 0xeb86d391U,
};

// The row is the round and the column the step modulo 4: step 17 is round 1, column 1, and rotates
// by 9.
const unsigned int kShift[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie between 1 and 31, because at 0 the right shift would be by 32, which is undefined for
// a 32-bit value. The amounts in kShift run from 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t x, unsigned int n)
{
    return (x << n) | (x >> (32U - n));
}

void Transform(std::uint32_t state[4], const unsigned char block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Building each word from bytes, lowest first, gives the same result on any host byte
        // order and asks no alignment of block.
        x[i] = static_cast<std::uint32_t>(block[i * 4])
               | (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8)
               | (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16)
               | (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    }

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // The index formula visits each of the 16 words once in a round, in a new order: step
            // 16 takes word 81 % 16 = 1, step 17 word 86 % 16 = 6.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the previous state, not replacing it, chains this block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;

    // The message words may be sensitive to a caller; leave no copy behind.
    std::memset(x, 0, sizeof(x));
}

void Encode(unsigned char* output, const std::uint32_t* input, unsigned int words)
{
    for (unsigned int i = 0; i < words; ++i) {
        output[i * 4] = static_cast<unsigned char>(input[i] & 0xffU);
        output[i * 4 + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xffU);
        output[i * 4 + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xffU);
        output[i * 4 + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xffU);
    }
}

} // namespace

void MD5Init(MD5_CTX* context)
{
    if (!context)
        return;
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301U;
    context->state[1] = 0xefcdab89U;
    context->state[2] = 0x98badcfeU;
    context->state[3] = 0x10325476U;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLen)
{
    if (!context || (!input && inputLen != 0))
        return;

    // Bytes already waiting in the block buffer.
    unsigned int index = (context->count[0] >> 3) & 0x3fU;

    // The bit count is a 64-bit number kept in two words.
    const std::uint32_t bitsLow = static_cast<std::uint32_t>(inputLen) << 3;
    context->count[0] += bitsLow;
    // An unsigned sum smaller than what was added has wrapped, so a carry goes into the high word.
    if (context->count[0] < bitsLow)
        ++context->count[1];
    // These are the three bits the shift above pushed out: 2^29 bytes give a low word of 0 and a
    // high word of 1.
    context->count[1] += static_cast<std::uint32_t>(inputLen) >> 29;

    const unsigned int partLen = 64U - index;
    unsigned int i = 0;
    // With 10 bytes waiting and 100 arriving, 54 complete the block, no further full block
    // follows, and the last 46 go to the start of the buffer.
    if (inputLen >= partLen) {
        std::memcpy(&context->buffer[index], input, partLen);
        Transform(context->state, context->buffer);
        for (i = partLen; i + 63U < inputLen; i += 64U)
            Transform(context->state, &input[i]);
        index = 0;
    }
    if (inputLen > i)
        std::memcpy(&context->buffer[index], &input[i], inputLen - i);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context)
{
    if (!context || !digest)
        return;

    static const unsigned char kPadding[64] = {0x80};

    unsigned char bits[8];
    // The length must be taken before padding, since MD5Update adds the padding to the count as
    // well.
    Encode(bits, context->count, 2);

    // Pad to 56 bytes mod 64, then append the original length in bits.
    const unsigned int index = (context->count[0] >> 3) & 0x3fU;
    // With 10 bytes in the block the padding is 46; with 60 there is no room left for the length,
    // so it is 60 and runs into another block.
    const unsigned int padLen = (index < 56U) ? (56U - index) : (120U - index);
    MD5Update(context, kPadding, padLen);
    MD5Update(context, bits, 8);

    Encode(digest, context->state, 4);
    std::memset(context, 0, sizeof(*context));
}
