#ifndef UTILITIES_SOUNDMANAGER_H
#define UTILITIES_SOUNDMANAGER_H

// The three event sounds: the alarm, the warning and the track-logging beep.
// Each plays only when its setting allows it (or the caller forces it, as
// the sound settings form does); the alarm and the warning also ask for the
// external buzzer on the steering controller link when their buzzer setting
// is on, with a bus message of type 11 (sub-type '*' alarm, '+' warning)
// that the steering manager turns into a buzzer command.
//
// The manager reads its settings and sends the buzzer request through two
// calls the system installs (SetHooks): it knows neither the preferences nor
// the bus. Without them every sound is off and every buzzer on (the settings'
// defaults) and no buzzer request leaves.
//
// One static manager exists for the whole run; the sounds exist from
// LoadSounds on (called once on the GUI thread at start-up).

#include "utilities/Sound.h"

#include <functional>
#include <mutex>

// The sound settings as the manager follows them.
struct SSoundSettings {
    bool alarmSound = false;
    bool warningSound = false;
    bool trackLoggingSound = false;
    bool alarmBuzzer = true;
    bool warningBuzzer = true;
};

struct SSoundManagerHooks {
    // Read at every Play, so a changed setting counts at once.
    std::function<SSoundSettings()> settings;
    // Sends the buzzer request (message type, sub-type).
    std::function<void(int, int)> publish;
};

class CSoundManager
{
public:
    enum ESoundType
    {
        eAlarm = 0,
        eWarning = 1,
        eTrackLogBeep = 2,
        eSoundTypeCount = 3
    };

    // Bus message type of the buzzer request and its sub-types.
    static constexpr int kExternalAlarmMessageType = 11;
    static constexpr int kExternalAlarmSubType = '*';
    static constexpr int kExternalWarningSubType = '+';

    virtual ~CSoundManager();

    static void SetHooks(SSoundManagerHooks hooks);

    // Creates the three sounds from their files.
    static void LoadSounds();
    // Plays the sound of the type when its preference is on or force is set,
    // and requests the external buzzer when its buzzer preference is on.
    static void Play(int type, bool force);

    // Plays the sound of that type when it has been created.
    void PlaySound(int type);
    // Publishes the buzzer request for type 0 or 1.
    void RequestExternalAlarm(int type);

    static CSoundManager& Instance();
    // The sound of a type, or null before LoadSounds (and for other types).
    CSound* GetSound(int type) const;
    // The real path of a type's file.
    static QString SoundFile(int type);

private:
    CSoundManager() = default;

    SSoundSettings Settings() const;

    CSound* m_pSounds[eSoundTypeCount] = {nullptr, nullptr, nullptr};
    mutable std::mutex m_hooksLock;
    SSoundManagerHooks m_hooks;
};

#endif
