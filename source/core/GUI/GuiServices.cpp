#include "core/GUI/GuiServices.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageBox.h"

#include <QCoreApplication>

namespace {

SGuiServices& Services()
{
    static SGuiServices services;
    return services;
}

template <class R, class... Args>
R CallOr(const std::function<R(Args...)>& call, R fallback, Args... args)
{
    return call ? call(args...) : fallback;
}

} // namespace

namespace GuiServices {

void Install(const SGuiServices& services)
{
    Services() = services;
}

void Uninstall()
{
    Services() = SGuiServices();
}

int AppState()
{
    return CallOr(Services().appState, static_cast<int>(eStartingUp));
}

void StateChange(int state)
{
    if (Services().stateChange)
        Services().stateChange(state);
}

bool IsAdminMode()
{
    return CallOr(Services().isAdminMode, false);
}

bool RequestAdminMode(const QString& prompt)
{
    return Services().requestAdminMode ? Services().requestAdminMode(prompt) : false;
}

void SetAdminMode(bool on)
{
    if (Services().setAdminMode)
        Services().setAdminMode(on);
}

void PrepareDataCard()
{
    if (Services().prepareDataCard)
        Services().prepareDataCard();
}

bool IsPowerOn()
{
    return CallOr(Services().isPowerOn, true);
}

bool IsCardPresent()
{
    return CallOr(Services().isCardPresent, false);
}

bool IsCardDoorOpen()
{
    return CallOr(Services().isCardDoorOpen, false);
}

bool IsCardWritable()
{
    return CallOr(Services().isCardWritable, false);
}

bool ExternalCardReady()
{
    return CallOr(Services().externalCardReady, false);
}

void WarnCardNotReady(const QString& text)
{
    if (Services().warnCardNotReady) {
        Services().warnCardNotReady(text);
        return;
    }
    CMessageBox box(nullptr, text, CMessageBox::eCritical, CMessageBox::eOk);
    box.exec();
}

SOpenField OpenField()
{
    return CallOr(Services().openField, SOpenField());
}

bool IsPluginActive(int pluginType)
{
    return CallOr(Services().isPluginActive, false, pluginType);
}

bool SelectAndOpenField()
{
    return CallOr(Services().selectAndOpenField, false);
}

void LoadStoredSwaths()
{
    if (Services().loadStoredSwaths)
        Services().loadStoredSwaths();
}

bool FieldHasOriginFile()
{
    return CallOr(Services().fieldHasOriginFile, true);
}

void ImportPrescriptions()
{
    if (Services().importPrescriptions)
        Services().importPrescriptions();
}

QString ActivePluginsStatusHtml()
{
    return CallOr(Services().activePluginsStatusHtml, QStringLiteral("<html><table></table></html>"));
}

CMainWindow* MakeUploadWindow(QWidget* parent)
{
    if (Services().makeUploadWindow)
        return Services().makeUploadWindow(parent);
    auto* window = new CMainWindow(parent, "CUploadFirmwareWindow");
    window->SetTitle(QCoreApplication::translate("CUploadFirmwareWindow", "Upload Firmware"));
    return window;
}

CField* Field()
{
    return Services().field ? Services().field() : nullptr;
}

std::unique_ptr<ISummaryWriter> MakeSummaryWriter()
{
    return Services().makeSummaryWriter ? Services().makeSummaryWriter() : nullptr;
}

bool WorkingSetRefusesField(QString* stateText)
{
    return Services().workingSetRefusesField && Services().workingSetRefusesField(stateText);
}

bool CoverageLoggingPending()
{
    return CallOr(Services().coverageLoggingPending, false);
}

void ReloadCardData()
{
    if (Services().reloadCardData)
        Services().reloadCardData();
}

const CDataDictionary* DataDictionary()
{
    return Services().dataDictionary ? Services().dataDictionary() : nullptr;
}

void ReloadDataDictionary()
{
    if (Services().reloadDataDictionary)
        Services().reloadDataDictionary();
}

void EditEventAttributes()
{
    if (Services().editEventAttributes)
        Services().editEventAttributes();
}

const CImplement* CurrentImplement()
{
    return Services().currentImplement ? Services().currentImplement() : nullptr;
}

namespace {
void CallIfSet(const std::function<void()>& call)
{
    if (call)
        call();
}
} // namespace

void EditVarieties()
{
    CallIfSet(Services().editVarieties);
}

void CloseCardFiles()
{
    CallIfSet(Services().closeCardFiles);
}

void ReopenCardFiles()
{
    CallIfSet(Services().reopenCardFiles);
}

bool RequestAdminPassword(const QString& prompt)
{
    return Services().requestAdminPassword && Services().requestAdminPassword(prompt);
}

void ReloadImplements()
{
    CallIfSet(Services().reloadImplements);
}

void ReloadVarieties()
{
    CallIfSet(Services().reloadVarieties);
}

void ReloadFeatureDictionaries()
{
    CallIfSet(Services().reloadFeatureDictionaries);
}

void DrawVehicleIcon(int icon, QPainter& painter, int colour)
{
    if (Services().drawVehicleIcon)
        Services().drawVehicleIcon(icon, painter, colour);
}

} // namespace GuiServices
