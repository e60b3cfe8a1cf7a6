#ifndef CORE_GUI_GUISERVICES_H
#define CORE_GUI_GUISERVICES_H

// What the windows need of the layers above them (the application object,
// the device thread, the system object): calls the core installs once at
// start-up, before the root window is made. Each call has a safe answer while
// nothing is installed (tests install their own). Installed and called on the
// GUI thread.

#include <QString>

#include <functional>
#include <memory>

class CDataDictionary;
class CImplement;
class CField;
class CMainWindow;
class QPainter;
class QWidget;

// The writer of the open event's HTML summary: a hidden widget that lives in
// the map library (it draws the report's pictures); the root window makes
// one at start-up through GuiServices::MakeSummaryWriter.
class ISummaryWriter
{
public:
    virtual ~ISummaryWriter() = default;
    virtual void Write(CField* field) = 0;
};

struct SOpenField
{
    bool m_bOpen = false;
    QString m_Client;
    QString m_Farm;
    QString m_Field;
    QString m_Event;
};

struct SGuiServices
{
    // The application state (EAppState) and a change of it.
    std::function<int()> appState;
    std::function<void(int)> stateChange;
    // Administration mode.
    std::function<bool()> isAdminMode;
    std::function<void(bool)> setAdminMode;
    // Asks the administration password with the prompt; true once admin mode is on.
    std::function<bool(const QString& prompt)> requestAdminMode;
    // Creates the data card's folder tree when the card is ready.
    std::function<void()> prepareDataCard;
    // The board reports the supply on.
    std::function<bool()> isPowerOn;
    // The data card as the device thread saw it last.
    std::function<bool()> isCardPresent;
    std::function<bool()> isCardDoorOpen;
    std::function<bool()> isCardWritable;
    std::function<bool()> externalCardReady;
    // Shows the text with the card's state added (door open, card being read,
    // no card) and what to check.
    std::function<void(const QString&)> warnCardNotReady;
    // The open field and its names.
    std::function<SOpenField()> openField;
    // "<html><table>" + the status rows of the active plugins + "</table></html>".
    std::function<QString()> activePluginsStatusHtml;
    // A plugin of this type is active.
    std::function<bool(int pluginType)> isPluginActive;
    // The driver picks a field on the card and it opens; true when open.
    std::function<bool()> selectAndOpenField;
    // Loads the open field's stored swaths and hands the event's primary
    // line (or the last one) to guidance.
    std::function<void()> loadStoredSwaths;
    // The open field's folder holds its origin file.
    std::function<bool()> fieldHasOriginFile;
    // The driver chooses a prescription for the open field and it is imported.
    std::function<void()> importPrescriptions;
    // Makes the firmware upload screen (it needs the managers of the system
    // object) with the root window as parent.
    std::function<CMainWindow*(QWidget*)> makeUploadWindow;
    // The system's field object, and the event summary writer.
    std::function<CField*()> field;
    std::function<std::unique_ptr<ISummaryWriter>()> makeSummaryWriter;
    // The working set lets no field open: true, with the plugin's state text.
    std::function<bool(QString* stateText)> workingSetRefusesField;
    // The coverage logging thread exists and has not yet taken up the field.
    std::function<bool()> coverageLoggingPending;
    // After a remount: the implements' configuration group read again from
    // the card, the implements loaded again and the data dictionary re-read.
    std::function<void()> reloadCardData;
    // Draws the map's vehicle icon (0..4) at the painter's origin in the
    // vehicle colour of that number (the icons live in the map library).
    std::function<void(int icon, QPainter& painter, int colour)> drawVehicleIcon;
    // The application's data dictionary, and reading its folder again.
    std::function<const CDataDictionary*()> dataDictionary;
    std::function<void()> reloadDataDictionary;
    // Runs the open event's record-keeping attributes form (it needs the
    // plugins, which live above the windows).
    std::function<void()> editEventAttributes;
    // The application's current implement (null while there is none).
    std::function<const CImplement*()> currentImplement;
    // Runs the variety setup form (it lives with the System plugin).
    std::function<void()> editVarieties;
    // Closes the files the program keeps open on the card (before the card
    // is unmounted for formatting).
    std::function<void()> closeCardFiles;
    // Asks the administration password even while administration mode is
    // on (before a destructive action); true when it was given.
    std::function<bool(const QString& prompt)> requestAdminPassword;
    // After a copy onto the card: the implements, the varieties or the
    // feature dictionaries read again from it.
    std::function<void()> reloadImplements;
    std::function<void()> reloadVarieties;
    std::function<void()> reloadFeatureDictionaries;
    // Opens again what closeCardFiles closed, once the card is mounted.
    std::function<void()> reopenCardFiles;
};

namespace GuiServices {

void Install(const SGuiServices& services);
void Uninstall();

// The calls, each with its answer while none is installed.
int AppState();                 // eStartingUp
void StateChange(int state);    // nothing
bool IsAdminMode();             // false
void SetAdminMode(bool on);     // nothing
bool RequestAdminMode(const QString& prompt); // false (refused)
void PrepareDataCard();         // nothing
bool IsPowerOn();               // true
bool IsCardPresent();           // false
bool IsCardDoorOpen();          // false
bool IsCardWritable();          // false
bool ExternalCardReady();       // false
void WarnCardNotReady(const QString& text); // the text alone in a box
SOpenField OpenField();         // no field
QString ActivePluginsStatusHtml(); // an empty table
bool IsPluginActive(int pluginType); // false
bool SelectAndOpenField();      // false
void LoadStoredSwaths();        // nothing
bool FieldHasOriginFile();      // true
void ImportPrescriptions();     // nothing
CMainWindow* MakeUploadWindow(QWidget* parent); // a bare "Upload Firmware" screen
CField* Field();                // null
std::unique_ptr<ISummaryWriter> MakeSummaryWriter(); // null
bool WorkingSetRefusesField(QString* stateText); // false
bool CoverageLoggingPending();  // false
void ReloadCardData();          // nothing
void DrawVehicleIcon(int icon, QPainter& painter, int colour); // nothing
const CDataDictionary* DataDictionary(); // null
void ReloadDataDictionary();    // nothing
void EditEventAttributes();     // nothing
const CImplement* CurrentImplement(); // null
void EditVarieties();           // nothing
void CloseCardFiles();          // nothing
bool RequestAdminPassword(const QString& prompt); // false (refused)
void ReloadImplements();        // nothing
void ReloadVarieties();         // nothing
void ReloadFeatureDictionaries(); // nothing
void ReopenCardFiles();         // nothing

} // namespace GuiServices

#endif
