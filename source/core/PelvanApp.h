#ifndef CORE_PELVANAPP_H
#define CORE_PELVANAPP_H

// The program's application object: brings up the board, opens the program
// log and holds the application state.

#include "core/Bus/BusMessageTypes.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Field/DataDictionary.h"

#include <QApplication>
#include <QList>
#include <QTranslator>

#include <atomic>

class CField;
class CDeviceThread;
class CImplement;
class CSignalThread;


class CPelvanApplication : public QApplication
{
public:
    CPelvanApplication(int& argc, char** argv);
    ~CPelvanApplication() override;

    // qApp as the program's application object, or null.
    static CPelvanApplication* Instance();

    // The board could not be initialised: the operator has been told, and the
    // program must end (with a non-zero exit code) instead of running half-built.
    bool BoardInitFailed() const { return m_boardInitResult != 0; }

    void StateChange(int newState);
    bool inState(int state) const { return m_AppState.load() == state; }
    int GetState() const { return m_AppState.load(); }
    // Called once by main: the first application state.
    void CheckSettingsVersion();
    void GiveRunScreenField(CField* field);

    // Sets the process time zone: TZ "UTC%i" of the hours, "UTC" for 0.
    static void SetTimeZone(int hours);
    // Loads and installs the translation; true when the language changed.
    bool SetLanguage(int language);
    QString GetLanguageName() const { return m_languageName; }
    void PrepareDataCard();
    // Empties the data dictionary's pick-lists and reads the card's
    // "Data Dictionary" folder again.
    void ReloadDataDictionary();
    const CDataDictionary& GetDataDictionary() const { return m_dataDictionary; }

    bool IsCardDoorShut();
    bool IsCardInserted();
    bool IsPowerOn();
    bool IsPowerDownRequested();
    // The key went off: the open field is closed on the GUI thread as the
    // orderly stop closes it (no questions, no summary), waiting at most
    // timeoutMs for it. Called by the device thread before it flushes the
    // card; nothing is closed while a field is being opened or saved.
    void CloseFieldForPowerDown(int timeoutMs);
    void WarnCardNotReady(QString& text);
    void ShowMessage(const QString& text);

    void SetDisplayAlarm(int index, bool active);
    int IsDisplayAlarmActive(int index) const;
    QString GetDisplayAlarmText(int alarm) const;

    bool IsAdminMode() const { return m_adminMode; }
    void SetAdminMode(bool on) { m_adminMode = on; }
    bool RequestAdminMode(const QString& prompt, bool force);
    bool EnsureAdminMode();

    void ApplyRemoteLoggingType();
    COperationsManager& GetOperationsManager() { return m_operations; }
    CSignalThread* GetSignalThread() const { return m_pSignalThread; }
    CDeviceThread* GetDeviceThread() const { return m_pDeviceThread; }

    // How long StateChange waits for the guidance thread to take up or let
    // go of the field before it gives up with a log line (ms).
    static void SetGuidanceWaitLimit(int ms) { s_guidanceWaitLimit = ms; }

    // Implements: the list the operator keeps and the one in use. The list and
    // the current pointer change only on the GUI thread; other threads read the
    // current implement without a lock, so an implement taken out of the list
    // is kept alive until the application ends.
    void LoadImplements();
    void SaveImplements();
    bool MigrateLegacyImplements();
    // Takes over the legacy text file once, at start-up.
    void MigrateLegacyImplementsFile();
    bool ImportImplementsFile();
    CImplement* AddImplement();
    void RemoveImplement(CImplement* implement);
    // Null for an index out of range.
    CImplement* GetImplement(int index) const;
    int GetImplementCount() const { return static_cast<int>(m_implements.size()); }
    void SelectImplement(int index);
    CImplement* GetCurrentImplement() const;
    void ClearImplements();

private:
    void SelectLoadedImplement();
    void PublishState(int state);
    bool WaitForGuidanceField(bool held, int oldState, int newState);

    bool m_adminMode = false;
    std::atomic<CImplement*> m_currentImplement{nullptr};
    QList<CImplement*> m_implements;
    QList<CImplement*> m_retiredImplements;
    std::atomic<int> m_AppState{eStartingUp};
    COperationsManager m_operations;
    CSignalThread* m_pSignalThread = nullptr;
    CDeviceThread* m_pDeviceThread = nullptr;
    QTranslator m_translator;
    CDataDictionary m_dataDictionary;
    bool m_translatorInstalled = false;
    QString m_languageName = "English";
    std::atomic<int> m_displayAlarms[4];
    int m_boardInitResult = 0;
    int m_lastDoorStatusCode = 0;
    int m_lastPowerOnCode = 0;
    int m_lastPowerDownCode = 0;

    static int s_guidanceWaitLimit;
};

#endif
