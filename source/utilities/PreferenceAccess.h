#ifndef UTILITIES_PREFERENCEACCESS_H
#define UTILITIES_PREFERENCEACCESS_H

// The few preferences the units, number formats and sounds follow, read in
// one place. Before the preferences store exists (early start-up, tools,
// tests without a system object) each reads as its default.

#include "PreferencesEntry.h"

namespace PreferenceAccess {

// Units.GlobalSettingsUnits: 0 metric, 1 feet and inches, 2 decimal feet.
inline int UnitsSystem()
{
    return g_pPreferences ? static_cast<int>(g_pPreferences->m_globalSettingsUnits.Get()) : 1;
}

// Units.SpeedUnitsAreKnots.
inline bool SpeedInKnots()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_speedUnitsAreKnots.Get()) : false;
}

// Display.Alarm Sound, Display.Warning Sound, Display.Track Logging Sound.
inline bool AlarmSound()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_alarmSound.Get()) : false;
}
inline bool WarningSound()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_warningSound.Get()) : false;
}
inline bool TrackLoggingSound()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_trackLoggingSound.Get()) : false;
}

// Display.Alarm SonAlert, Display.Warning SonAlert: the external buzzer.
inline bool AlarmSonAlert()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_alarmSonAlert.Get()) : true;
}
inline bool WarningSonAlert()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_warningSonAlert.Get()) : true;
}

} // namespace PreferenceAccess

#endif
