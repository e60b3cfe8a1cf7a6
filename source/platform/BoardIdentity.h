#ifndef PLATFORM_BOARDIDENTITY_H
#define PLATFORM_BOARDIDENTITY_H

// The identity of the display board: product id, serial number, hardware id
// and hardware revision, as the board reports them in one query.
//
// On a development host the query is backed by the in-memory state below,
// which tests set.

#include <cstdint>

struct SBoardIdentity {
    static const int kTextLength = 16;
    // Texts of up to 16 characters; a report that fills all 16 carries no
    // terminator, so read them with at most kTextLength characters.
    char productId[kTextLength + 1];
    uint32_t serialNumber;
    char hardwareId[kTextLength + 1];
    uint8_t hardwareRevision[4]; // first to last
};

namespace Platform {

// Fills the identity and returns 0, or returns a non-zero error code and
// leaves it untouched.
int ReadBoardIdentity(SBoardIdentity* identity);

} // namespace Platform

// Host form of the board's identity. Every member is safe from any thread.
namespace BoardIdentityHost {

void Reset();                              // a valid host identity, no error, count 0
void Set(const SBoardIdentity& identity);  // what the query reports
void SetError(int code);                   // non-zero: the query fails with it
int QueryCount();                          // how often the board was asked

} // namespace BoardIdentityHost

#endif
