#ifndef UTILITIES_MD5_H
#define UTILITIES_MD5_H

// MD5 message digest (RFC 1321). A plain content checksum: the backup and
// restore of saved configurations use it to tell whether a file matches the
// one in use. It is not a keyed or secure hash.
//
//   MD5_CTX context;
//   MD5Init(&context);
//   MD5Update(&context, bytes, length);   // any number of pieces, any length
//   MD5Final(digest, &context);           // 16 bytes, RFC byte order

#include <cstdint>

struct MD5_CTX
{
    std::uint32_t state[4];   // A, B, C, D
    std::uint32_t count[2];   // message length in bits, low word first
    unsigned char buffer[64]; // the block being filled
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLen);
// Pads, writes the digest and clears the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

#endif
