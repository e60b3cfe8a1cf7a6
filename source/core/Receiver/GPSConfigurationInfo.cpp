/*
 * Moves receiver records between memory and the configuration, and turns receiver codes into
 * display names. Subscription expiry dates are stored as seconds since 1970 at whole days, with -1
 * for none; ExpiryToStored and ExpiryFromStored are the two directions, and the load and save
 * functions apply them to the VBS, HP and XP entries. The name functions assert on an unknown code
 * but still return a text to show.
 */
#include "core/Receiver/GPSConfigurationInfo.h"

#include "core/Receiver/GPSConfig.h"
#include "utilities/ProgramLog.h"

#include <QDate>
#include <QDateTime>

namespace ReceiverRecords {

void LoadConfigInfo(const CGPSConfig& config, SGPSConfigurationInfo& info)
{
    info.m_ReceiverModel = config.GetLastConnectedReceiverModel();
    info.m_SelectedCorrectionType = static_cast<std::uint8_t>(config.GetSelectedCorrectionType());
    info.m_AvailableCorrectionTypes = config.GetAvailableCorrectionTypes();
    info.m_OmniSTARAutoSeed = config.GetOmniSTARAutoSeedEnabled() ? 1 : 0;
    // Comes from the shared root setting, not from this config's node.
    info.m_RTKNetworkID = CGPSConfig::GetRTKNetworkID();
    CProgramLog::Log(eLogDebug, "CKOLPDataProcessingThread::LoadGPSConfigInfoFromPreferences() Correction %d",
                     info.m_SelectedCorrectionType);
}

void SaveConfigInfo(CGPSConfig& config, const SGPSConfigurationInfo& info)
{
    // Each setter checks its own value, so one that is out of range is skipped while the others
    // are still saved.
    config.SetLastConnectedReceiverModel(info.m_ReceiverModel);
    config.SetSelectedCorrectionType(info.m_SelectedCorrectionType);
    config.SetAvailableCorrectionTypes(info.m_AvailableCorrectionTypes);
    config.SetOmniSTARAutoSeedEnabled(info.m_OmniSTARAutoSeed != 0);
    CGPSConfig::SetRTKNetworkID(info.m_RTKNetworkID);
}

namespace {
const QDate kEpoch(1970, 1, 1);
}

// Counts calendar days, so no time zone or clock change can shift the date: 2 January 1970 becomes
// 86400. An unset entry or an impossible date such as 30 February gives -1.
long long ExpiryToStored(const SOmniSubscriptionEntry& entry)
{
    if (!entry.IsSet())
        return -1;
    const QDate date(entry.m_Year, entry.m_Month, entry.m_Day);
    if (!date.isValid())
        return -1;
    return kEpoch.daysTo(date) * 86400LL;
}

bool ExpiryFromStored(long long stored, SOmniSubscriptionEntry& entry)
{
    // Covers the -1 for no expiry. On each false return the entry is left untouched.
    if (stored < 0)
        return false;
    const QDate date = kEpoch.addDays(stored / 86400);
    // The year must fit the entry's 16-bit field.
    if (!date.isValid() || date.year() > 32767)
        return false;
    entry.m_Year = static_cast<std::int16_t>(date.year());
    entry.m_Month = static_cast<std::uint8_t>(date.month());
    entry.m_Day = static_cast<std::uint8_t>(date.day());
    // Runs to local midnight at the start of the expiry date, so it is negative once that moment
    // has passed.
    const long long seconds = QDateTime::currentDateTime().secsTo(QDateTime(date, QTime(0, 0)));
    // Clamped to what 32 bits hold, about 68 years either way.
    entry.m_SecondsUntilExpiry = static_cast<std::int32_t>(
        seconds > 2147483647LL ? 2147483647LL : seconds < -2147483647LL ? -2147483647LL : seconds);
    return true;
}

void LoadOmniSTARExpiry(const CGPSConfig& config, SOmniSubscriptionInfo& info)
{
    int stored[3];
    config.GetOmniSTARExpiryTimes(stored[0], stored[1], stored[2]);
    // The three arrays run in parallel, in the order VBS, HP, XP that GetOmniSTARExpiryTimes
    // fills; change them together.
    const int entries[3] = {SOmniSubscriptionInfo::eVBS, SOmniSubscriptionInfo::eHP, SOmniSubscriptionInfo::eXP};
    const char* const formats[3] = {"VBS Expiry Date %s", "HP Expiry Date %s", "XP Expiry Date %s"};
    for (int i = 0; i < 3; ++i) {
        SOmniSubscriptionEntry& entry = info.m_Entry[entries[i]];
        if (ExpiryFromStored(stored[i], entry)) {
            const QString text = QDate(entry.m_Year, entry.m_Month, entry.m_Day).toString(Qt::ISODate);
            CProgramLog::Log(eLogDebug, formats[i], text.toLatin1().constData());
        }
    }
}

void SaveOmniSTARExpiry(CGPSConfig& config, const SOmniSubscriptionInfo& info)
{
    const auto stored = [&](int entry) {
        const long long value = ExpiryToStored(info.m_Entry[entry]);
        // The setting is an int. 19 January 2038 (2147472000) still fits; a later date is stored
        // as -1, which loads as no expiry.
        return static_cast<int>(value > 2147483647LL ? -1 : value);
    };
    config.SetOmniSTARExpiryTimes(stored(SOmniSubscriptionInfo::eVBS), stored(SOmniSubscriptionInfo::eHP),
                                  stored(SOmniSubscriptionInfo::eXP));
}

QString CorrectionTypeName(int code)
{
    // The position is the code, so 8 gives "RTK"; the order must stay in step with the correction
    // type codes.
    static const char* const kNames[] = {"None", "Auto", "WAAS", "Beacon",
                                         "OmniSTAR VBS", "Thales", "External RTCM", "OmniSTAR HP/XP",
                                         "RTK", "OmniSTAR HP/XP - VBS"};
    if (code >= 0 && code < static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return kNames[code];
    CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN GPS RECEIVER CORRECTION TYPE");
    return "Unknown GPS Receiver correction type";
}

QString CorrectionStatusName(int code)
{
    // Status codes are numbered apart from the correction types: RTK is 5 here but 8 above. Codes
    // 7 and 9 share a name, as do 8 and 10.
    static const char* const kNames[] = {"Unknown", "None", "Auto", "Beacon", "Float", "RTK", "WAAS",
                                         "OmniSTAR HP/XP", "OmniSTAR HP/XP (unconverged)",
                                         "OmniSTAR HP/XP", "OmniSTAR HP/XP (unconverged)",
                                         "OmniSTAR VBS", "External RTCM"};
    if (code >= 0 && code < static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return kNames[code];
    CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN GPS RECEIVER CORRECTION TYPE");
    return "Unknown GPS Receiver correction type";
}

QString ReceiverTypeName(int code)
{
    if (code == 0)
        return "None";
    // The same span that SetLastConnectedReceiverModel accepts, less the 0 handled above.
    if (code >= 1 && code <= 10)
        return QStringLiteral("%1 receiver model %2").arg(QLatin1String(kMakerName)).arg(code);
    CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN GPS RECEIVER TYPE");
    return "Unknown GPS Receiver type";
}

} // namespace ReceiverRecords
