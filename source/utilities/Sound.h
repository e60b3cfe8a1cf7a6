#ifndef UTILITIES_SOUND_H
#define UTILITIES_SOUND_H

// One short sound from a WAV file, played without blocking the caller.
//
// Sounds are created on the GUI thread (after the application object) and
// may be played from any thread: the request is handed to the GUI thread.
// Where the machine has no sound output, or the file is missing or cannot be
// decoded, the sound stays silent: the program log gets one line for the
// missing device (once per run) or for the file (once per sound), and
// playing it does nothing more.

#include <QPointer>
#include <QString>

#include <atomic>

class QSoundEffect;

class CSound
{
public:
    // The real path of the WAV file.
    explicit CSound(const QString& fileName);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void play();

    const QString& fileName() const { return m_fileName; }
    // True while the sound can be heard: a device, a readable file.
    bool isAudible() const;
    // How often the sound was asked to play (heard or not).
    int playRequests() const { return m_playRequests.load(std::memory_order_relaxed); }

    // Whether the machine has a sound output; asked once, logged once if not.
    static bool DeviceAvailable();

private:
    QString m_fileName;
    QPointer<QSoundEffect> m_pEffect; // owned; a child of the application object
    std::atomic<bool> m_bFailed{false};
    std::atomic<int> m_playRequests{0};
};

#endif
