#ifndef CORE_GUIDANCE_GUIDANCEMANAGER_H
#define CORE_GUIDANCE_GUIDANCEMANAGER_H

// Owner of the guidance thread and the pattern generation thread.

#include <QObject>

class CGuidanceThread;

class CGuidanceManager : public QObject
{
public:
    CGuidanceManager();
    ~CGuidanceManager() override;

    // Makes the guidance thread when it does not exist yet and starts it.
    void StartMainGuidanceThread();
    // Stops the guidance thread and the generation thread, each joined
    // (up to 5000 ms) before it is deleted.
    void StopAll();
    CGuidanceThread* GetGuidanceThread() const { return m_pGuidanceThread; }

private:
    CGuidanceThread* m_pGuidanceThread = nullptr;
};

#endif
