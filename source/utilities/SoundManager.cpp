/*
 * Turns an event type into a sound, a buzzer request, or both, as the current settings say. Play
 * fetches the settings through a hook, then hands over to PlaySound and RequestExternalAlarm,
 * which act independently of each other. m_hooksLock guards the hooks but not m_pSounds, so
 * LoadSounds has to finish before other threads play.
 */
#include "utilities/SoundManager.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

namespace {
// Indexed by ESoundType, so the order must follow the enum.
const char* const kSoundFiles[CSoundManager::eSoundTypeCount] = {
    "/opt/Dravolt/Velcora/etc/alarm.wav",
    "/opt/Dravolt/Velcora/etc/warning.wav",
    "/opt/Dravolt/Velcora/etc/track_log_beep.wav",
};
} // namespace

CSoundManager& CSoundManager::Instance()
{
    static CSoundManager manager;
    return manager;
}

CSoundManager::~CSoundManager()
{
    // Runs at program exit; a sound whose effect already went with the application has no effect
    // left to delete.
    for (CSound*& sound : m_pSounds) {
        delete sound;
        sound = nullptr;
    }
}

void CSoundManager::SetHooks(SSoundManagerHooks hooks)
{
    CSoundManager& manager = Instance();
    std::lock_guard<std::mutex> guard(manager.m_hooksLock);
    manager.m_hooks = std::move(hooks);
}

SSoundSettings CSoundManager::Settings() const
{
    std::function<SSoundSettings()> settings;
    {
        // Copied under the lock and called after its release, so a slow hook does not block
        // SetHooks, and one that calls SetHooks cannot deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> guard(m_hooksLock);
        settings = m_hooks.settings;
    }
    return settings ? settings() : SSoundSettings();
}

QString CSoundManager::SoundFile(int type)
{
    if (type < 0 || type >= eSoundTypeCount)
        return QString();
    return Platform::Path(kSoundFiles[type]);
}

void CSoundManager::LoadSounds()
{
    CSoundManager& manager = Instance();
    for (int type = 0; type < eSoundTypeCount; ++type) {
        // Loaded once: a second call keeps the sounds already made.
        if (!manager.m_pSounds[type])
            manager.m_pSounds[type] = new CSound(SoundFile(type));
    }
}

CSound* CSoundManager::GetSound(int type) const
{
    if (type < 0 || type >= eSoundTypeCount)
        return nullptr;
    return m_pSounds[type];
}

void CSoundManager::Play(int type, bool force)
{
    if (type < 0 || type >= eSoundTypeCount) {
        PELVAN_ASSERT(0);
        return;
    }
    CSoundManager& manager = Instance();
    const SSoundSettings settings = manager.Settings();
    bool play = false;
    bool buzzer = false;
    switch (type) {
    case eAlarm:
        play = settings.alarmSound;
        buzzer = settings.alarmBuzzer;
        break;
    case eWarning:
        play = settings.warningSound;
        buzzer = settings.warningBuzzer;
        break;
    default:
        play = settings.trackLoggingSound;
        break;
    }

    // Force overrides the sound setting only: a forced alarm with its buzzer setting off plays but
    // sends no request.
    if (play || force)
        manager.PlaySound(type);
    if (buzzer)
        manager.RequestExternalAlarm(type);
}

void CSoundManager::PlaySound(int type)
{
    if (CSound* sound = GetSound(type))
        sound->play();
}

void CSoundManager::RequestExternalAlarm(int type)
{
    int subType = 0;
    // An alarm goes out as (11, 42), 42 being the code of '*', and a warning as (11, 43); the beep
    // has no buzzer request.
    if (type == eAlarm)
        subType = kExternalAlarmSubType;
    else if (type == eWarning)
        subType = kExternalWarningSubType;
    else
        return;
    std::function<void(int, int)> publish;
    {
        std::lock_guard<std::mutex> guard(m_hooksLock);
        publish = m_hooks.publish;
    }
    if (publish)
        publish(kExternalAlarmMessageType, subType);
}
