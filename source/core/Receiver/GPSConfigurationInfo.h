#ifndef CORE_RECEIVER_GPSCONFIGURATIONINFO_H
#define CORE_RECEIVER_GPSCONFIGURATIONINFO_H

// The records that describe the receiver at the other end of a port: its
// configuration (model, corrections, RTK network; core/Bus/GPSConfigurationRecord.h)
// and its OmniSTAR subscriptions, their bus messages, and the tables that
// turn receiver codes into display texts.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSConfigurationRecord.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class CGPSConfig;

// Expiry dates of the three OmniSTAR services.
struct SOmniSubscriptionEntry
{
    std::int16_t m_Year = -1;
    std::uint8_t m_Month = 255;
    std::uint8_t m_Day = 255;
    std::int32_t m_SecondsUntilExpiry = -1;

    bool IsSet() const { return m_Year > 2000; }
};

struct SOmniSubscriptionInfo
{
    enum { eHP = 0, eXP = 1, eVBS = 2 };
    SOmniSubscriptionEntry m_Entry[3];
};

static_assert(sizeof(SOmniSubscriptionInfo) == 24, "three entries of 8 bytes");

// Bus type 5, sub-type 4 (binary receiver) or 5 and 6 (steering controller).
struct SOmniSubscriptionInfoMessage : public SThreadedMessage
{
    SOmniSubscriptionInfoMessage(int subType, const SOmniSubscriptionInfo& info)
        : SThreadedMessage(kGPSEventMessage, subType), m_pInfo(std::make_shared<SOmniSubscriptionInfo>(info))
    {
    }

    std::shared_ptr<SOmniSubscriptionInfo> m_pInfo;
};

// Loading, saving and the name tables of the receiver records; the threads
// that talk to a configurable receiver keep their two records through these.
namespace ReceiverRecords {

// The maker of the receivers, in the names the display gives their models.
const char kMakerName[] = "Dravolt";

// The five stored values of the "gps" node into the record.
void LoadConfigInfo(const CGPSConfig& config, SGPSConfigurationInfo& info);
void SaveConfigInfo(CGPSConfig& config, const SGPSConfigurationInfo& info);

// Stored expiry: seconds from 1970-01-01 00:00 to 00:00 of the date, both on
// the display's local clock counted as whole days, so that a date saved and
// loaded again is the same whatever the time zone; -1 when unset.
long long ExpiryToStored(const SOmniSubscriptionEntry& entry);
// False (entry left unset) for a negative stored value.
bool ExpiryFromStored(long long stored, SOmniSubscriptionEntry& entry);
void LoadOmniSTARExpiry(const CGPSConfig& config, SOmniSubscriptionInfo& info);
void SaveOmniSTARExpiry(CGPSConfig& config, const SOmniSubscriptionInfo& info);

QString CorrectionTypeName(int code);
QString CorrectionStatusName(int code);
// "None" for 0; "Dravolt receiver model 5" and so on for 1 to 10.
QString ReceiverTypeName(int code);

} // namespace ReceiverRecords

#endif
