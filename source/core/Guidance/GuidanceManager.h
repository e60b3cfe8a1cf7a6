#ifndef CORE_GUIDANCE_GUIDANCEMANAGER_H
#define CORE_GUIDANCE_GUIDANCEMANAGER_H

// Owner of the guidance thread (and, with the pattern definition, the
// pattern generation thread). It initialises the guidance library once.

#include <QObject>

#include <atomic>

class CGenerationThread;
class CGuidanceThread;

class CGuidanceManager : public QObject
{
public:
    CGuidanceManager();
    ~CGuidanceManager() override;

    // Initialises the library, makes the guidance thread when it does not
    // exist yet and starts it. Called by the system's start.
    void StartMain();
    // Stops the guidance thread, joined (up to 5000 ms) before it is deleted.
    void StopAll();
    // The field is defined / the system shuts down: the threads that work
    // only in a field (called on the guidance thread).
    void StartAuxiliary();
    void StopAuxiliary();
    bool IsAuxiliaryMode() const { return m_bAuxiliaryMode.load(); }

    // Set while the operator defines a guidance line: the steering
    // controller is not re-synchronised meanwhile. Written and read by
    // different threads.
    void SetDefiningPattern(bool defining) { m_bDefiningPattern = defining; }
    bool IsDefiningPattern() const { return m_bDefiningPattern.load(); }

    // FPL_Init and the library's tuning values; false when the library did
    // not initialise (the tuning is then left alone).
    bool InitGuidanceLibrary();

    CGuidanceThread* GetGuidanceThread() const { return m_pGuidanceThread; }
    CGenerationThread* GetGenerationThread() const { return m_pGenerationThread; }

    // Re-initialises the library's pattern state for a pattern code without
    // touching the swath tables, the recorded path, A, B and the pause
    // point. Takes the library lock: callers must not hold it.
    void ResetPattern(int pattern) { ResetLibraryPattern(pattern); }
    // The same without a manager (the library is one for the program).
    static void ResetLibraryPattern(int pattern);

    // The generation thread asks to be made afresh for the next field: the
    // next StartAuxiliary (the field defined) stops and deletes it and makes
    // a new one before guidance in that field begins. Any thread.
    void RequestGenerationRestart() { m_bGenerationRestart = true; }
    bool IsGenerationRestartRequested() const { return m_bGenerationRestart.load(); }

private:
    std::atomic<bool> m_bAuxiliaryMode{false};
    std::atomic<bool> m_bDefiningPattern{false};
    std::atomic<bool> m_bGenerationRestart{false};
    CGenerationThread* m_pGenerationThread = nullptr;
    CGuidanceThread* m_pGuidanceThread = nullptr;
    bool m_bLibraryReady = false;
};

#endif
