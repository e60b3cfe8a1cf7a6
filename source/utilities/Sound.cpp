/*
 * Wraps a Qt sound effect so that any thread can ask for it, while a missing device or bad file
 * costs no more than a log line. The constructor leaves m_pEffect null when there is no device or
 * file, and a later load error sets m_bFailed; play checks both through isAudible.
 */
#include "utilities/Sound.h"

#include "utilities/ProgramLog.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <mutex>

bool CSound::DeviceAvailable()
{
    // The first answer holds for the whole run, so the first call must come after the application
    // object exists: without one the answer is false.
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        available = QCoreApplication::instance() && !QMediaDevices::audioOutputs().isEmpty();
        if (!available)
            CProgramLog::Log(eLogInfo, "No sound output device: sounds are silent");
    });
    return available;
}

CSound::CSound(const QString& fileName) : m_fileName(fileName)
{
    if (!DeviceAvailable())
        return;
    if (!QFileInfo(m_fileName).isFile()) {
        CProgramLog::Log(eLogWarning, "Sound file %s is missing: it stays silent", qPrintable(m_fileName));
        return;
    }

    // A child of the application object, so it never outlives Qt; the
    // pointer turns null when the application goes first.
    QSoundEffect* effect = new QSoundEffect(QCoreApplication::instance());
    m_pEffect = effect;
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect] {
        if (effect->status() == QSoundEffect::Error && !m_bFailed.exchange(true))
            CProgramLog::Log(eLogWarning, "Sound file %s cannot be played: it stays silent",
                             qPrintable(m_fileName));
    });
    // Set after the handler is connected, so that an error raised while loading is not missed.
    effect->setSource(QUrl::fromLocalFile(QFileInfo(m_fileName).absoluteFilePath()));
}

CSound::~CSound()
{
    if (m_pEffect) {
        // The handler captures this, so it is cut off before the effect goes.
        QObject::disconnect(m_pEffect, nullptr, m_pEffect, nullptr);
        delete m_pEffect.data();
    }
}

bool CSound::isAudible() const
{
    return m_pEffect && !m_bFailed.load();
}

void CSound::play()
{
    m_playRequests.fetch_add(1, std::memory_order_relaxed);
    if (!isAudible())
        return;
    QSoundEffect* effect = m_pEffect.data();
    if (!effect)
        return;
    // The effect plays in the thread it lives in; from elsewhere the call is queued for that
    // thread's event loop.
    if (QThread::currentThread() == effect->thread())
        effect->play();
    else
        QMetaObject::invokeMethod(effect, "play", Qt::QueuedConnection);
}
