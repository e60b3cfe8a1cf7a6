#ifndef CORE_PREFERENCES_PREFERENCEACCESS_H
#define CORE_PREFERENCES_PREFERENCEACCESS_H

// The few preferences the units, number formats, sounds and radio texts
// follow, read in one place. Before the preferences store exists (early
// start-up, tools, tests without a system object) each reads as its default.

#include "core/Preferences/PreferencesEntry.h"
#include "utilities/SoundManager.h"
#include "utilities/UnitsConverter.h"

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

// ImplementController.SharedRadio.
inline bool SharedRadio()
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_sharedRadio.Get()) : true;
}

inline SSoundSettings SoundSettings()
{
    SSoundSettings settings;
    settings.alarmSound = AlarmSound();
    settings.warningSound = WarningSound();
    settings.trackLoggingSound = TrackLoggingSound();
    settings.alarmBuzzer = AlarmSonAlert();
    settings.warningBuzzer = WarningSonAlert();
    return settings;
}

// The system's units converter, for the windows and threads below the system
// object (which owns it and sets it here); null before it exists.
CUnitsConverter* UnitsConverter();
void SetUnitsConverter(CUnitsConverter* converter);

// Selects the units of Units.GlobalSettingsUnits and Units.SpeedUnitsAreKnots.
inline void ApplyUnitsPreference(CUnitsConverter& converter)
{
    const int system = UnitsSystem();
    converter.SetUnitsSystem(system == 0 ? 0 : (system == 1 ? 1 : 2), SpeedInKnots());
}

} // namespace PreferenceAccess

#endif
