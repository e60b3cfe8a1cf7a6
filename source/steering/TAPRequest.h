#ifndef STEERING_TAPREQUEST_H
#define STEERING_TAPREQUEST_H

// One queued controller parameter request, and the conversions between
// parameter values and their texts.

#include <QtGlobal>

#include <cstdint>
#include <string>

class QString;

enum ETAPReply { eTAPReplyStore = 0, eTAPReplyPublish = 2 };
enum ETAPDataType { eTAPNone = 0, eTAPUInt8 = 1, eTAPUInt16 = 2, eTAPUInt32 = 3, eTAPFloat = 4, eTAPDouble = 5, eTAPString = 6 };
enum ETAPMode { eTAPGet = 1, eTAPSet = 2 };

struct CTAPRequest
{
    int m_nReply = eTAPReplyStore;
    int m_nDataType = eTAPNone;
    int m_nMode = eTAPGet;
    int m_nSequential = 0;
    int m_nAttempts = 0;
    qint64 m_Stamp = 0; // port-clock ms of the last (re)stamp
    int m_nWireBytes = 0; // the packet's bytes, counted while it waits for its reply
    std::string m_Label;
    void* m_pStorage = nullptr; // by m_nDataType: uint8_t, uint16_t, uint32_t, float, double or QString
    std::uint32_t m_uValue = 0;
    float m_fValue = 0.0f;
    double m_dValue = 0.0;
    std::string m_sValue;
};

namespace TAPText {

// The value text of a write: integers in decimal (the low 8, 16 or 32 bits),
// floats with "%.5f", doubles rounded to single precision first, texts as
// they are.
std::string FormatValue(const CTAPRequest& request);
// Converts a reply's value text by the request's data type into the request
// and, when it has one, its storage. Integers: an unsigned decimal
// conversion kept in the low bits; texts lose one leading and one trailing
// double quote.
void StoreValue(CTAPRequest& request, const std::string& text);
// Case-insensitive equality of two labels.
bool SameLabel(const std::string& a, const std::string& b);

} // namespace TAPText

#endif
