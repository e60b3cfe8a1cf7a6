/*
 * Turns a request's value into text and a reply's text back into a value, with the request's data
 * type choosing the conversion in both directions. Storing fills the request's own field first and
 * then, if the request has a storage pointer, copies the result there. Label comparison stands
 * apart and touches no request. Nothing here locks or keeps state between calls.
 */
#include "steering/TAPRequest.h"

#include <QString>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace TAPText {

std::string FormatValue(const CTAPRequest& request)
{
    // The longest float text, a sign, 39 digits, the point and five decimals, takes 46 characters,
    // so it fits.
    char text[64];
    switch (request.m_nDataType) {
    case eTAPUInt8:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(request.m_uValue & 0xffu));
        return text;
    case eTAPUInt16:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(request.m_uValue & 0xffffu));
        return text;
    case eTAPUInt32:
        // The cast makes the top bit a sign: 4294967295 is written as "-1", which ToUnsigned turns
        // back into the same 32 bits.
        std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(request.m_uValue));
        return text;
    case eTAPFloat:
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(request.m_fValue));
        return text;
    case eTAPDouble:
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(static_cast<float>(request.m_dValue)));
        return text;
    case eTAPString:
        return request.m_sValue;
    default:
        return std::string();
    }
}

static std::uint32_t ToUnsigned(const std::string& text)
{
    // strtoul takes a leading minus as the modular negation, like the
    // controller's own conversion of negative settings.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Text that doesn't start with a number stores 0, with no sign of failure to the caller. The
// storage pointer is untyped, so it must point to an object of exactly the type that m_nDataType
// names.
void StoreValue(CTAPRequest& request, const std::string& text)
{
    switch (request.m_nDataType) {
    case eTAPUInt8:
        // The mask wraps instead of clamping: "300" gives 44 and "-1" gives 255.
        request.m_uValue = ToUnsigned(text) & 0xffu;
        if (request.m_pStorage)
            *static_cast<std::uint8_t*>(request.m_pStorage) = static_cast<std::uint8_t>(request.m_uValue);
        break;
    case eTAPUInt16:
        request.m_uValue = ToUnsigned(text) & 0xffffu;
        if (request.m_pStorage)
            *static_cast<std::uint16_t*>(request.m_pStorage) = static_cast<std::uint16_t>(request.m_uValue);
        break;
    case eTAPUInt32:
        request.m_uValue = ToUnsigned(text);
        if (request.m_pStorage)
            *static_cast<std::uint32_t*>(request.m_pStorage) = request.m_uValue;
        break;
    case eTAPFloat:
        request.m_fValue = static_cast<float>(std::strtod(text.c_str(), nullptr));
        if (request.m_pStorage)
            *static_cast<float*>(request.m_pStorage) = request.m_fValue;
        break;
    case eTAPDouble:
        request.m_dValue = std::strtod(text.c_str(), nullptr);
        if (request.m_pStorage)
            *static_cast<double*>(request.m_pStorage) = request.m_dValue;
        break;
    case eTAPString: {
        std::string value = text;
        if (!value.empty() && value.front() == '"')
            value.erase(0, 1);
        // Emptiness is tested again because a lone quote was already removed above.
        if (!value.empty() && value.back() == '"')
            value.pop_back();
        request.m_sValue = value;
        if (request.m_pStorage)
            *static_cast<QString*>(request.m_pStorage) = QString::fromLatin1(value.c_str());
        break;
    }
    default:
        break;
    }
}

bool SameLabel(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace TAPText
