// The root window's side of opening and closing a field: Run opens one (or
// shows the run screen of the open one), Home and the window's close end it.

#include "core/GUI/RootWindow.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/Forms/FieldManagement.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RunScreen.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/SystemInfo.h"
#include "utilities/ProgramLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>

#include <cstdint>

namespace {

const qint64 kRunGapMs = 2999;
// Every box under a fixed id in this range goes before a field opens.
const int kFirstFixedClearedId = 57406;
const int kLastFixedClearedId = 58445;
const double kBytesPerMegabyte = 1048576.0;

// The box text of a field being opened or saved: the heading, the client,
// farm, field and event names stepped in, and "Please wait...".
QString FieldBoxText(const QString& heading, const CField* field)
{
    QString client, farm, name, event;
    if (field) {
        client = field->GetClientName();
        farm = field->GetFarmName();
        name = field->GetFieldName();
        event = field->GetEventName();
    } else {
        const SOpenField open = GuiServices::OpenField();
        client = open.m_Client;
        farm = open.m_Farm;
        name = open.m_Field;
        event = open.m_Event;
    }
    return heading + "\n\n " + client + "\n  " + farm + "\n   " + name + "\n    " + event + "\n\n" +
           QCoreApplication::translate("CRootWindow", "Please wait...");
}

} // namespace

void CRootWindow::onRunClick()
{
    const qint64 now = Now();
    if (now - m_runTime <= kRunGapMs)
        return;
    m_runTime = now;
    if (m_pRunScreen && IsCurrent(m_pRunScreen)) {
        TakeScreenshot();
        return;
    }
    CProgramLog::Log(eLogDetail, "SideBar: Run");
    if (!GuiServices::ExternalCardReady()) {
        GuiServices::WarnCardNotReady(tr("A field cannot be created or selected."));
        m_bAlarmBoxShown = false;
        return;
    }
    const int state = GuiServices::AppState();
    bool opened = state == eCreatingField || state == eFieldDefined;

    // Free space in 64-bit bytes: cards of 4 GiB and more count right.
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (Platform::SystemInfo::CardDiskSpace(&total, &free)) {
        const double megabytes = static_cast<double>(free) / kBytesPerMegabyte;
        if (megabytes < 1.0) {
            QString text = tr("Data Card low disk space: %MEGS% MB available (%HOURS% hours)\n\n\n Some functions may "
                              "not work correctly.\n\n\nDo you want to continue?");
            text.replace("%MEGS%", QString::number(megabytes, 'g', 6));
            text.replace("%HOURS%", QString::number(static_cast<int>(megabytes * 2)));
            if (CMessageBox::InformationCustom(this, text, tr("Yes"), tr("No")) == 1)
                return;
        }
    }

    if (!opened && state == eNoField) {
        QString stateText;
        if (GuiServices::WorkingSetRefusesField(&stateText)) {
            Publish(CFieldSelectDialog::WorkingSetRefusal(stateText));
            return;
        }
        CloseFixedRequests();
        opened = OpenFieldFromRun();
    }

    // The screens follow the field.
    if (m_pConfigScreen)
        m_pConfigScreen->UpdateImplementLabel();
    if (opened && m_pRunScreen) {
        m_pRunScreen->ReadLightbarSettings();
        if (IRunScreenMap* map = m_pRunScreen->GetMainMap())
            map->SetNorthUp(g_pPreferences && g_pPreferences->m_isNorthUp.Get());
    }
    if (opened) {
        ShowWindow(m_pRunScreen);
        if (GuiServices::CoverageLoggingPending()) {
            SMessageBoxRequest request(CMessageBox::eInformation, tr("Please wait while coverage logging is loading"),
                                       QString(), QString(), QString(), QString(), 0, 0);
            request.SetID(kCoverageLoadingId);
            Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
        }
    }
    m_bAlarmBoxShown = false;
}

void CRootWindow::CloseFixedRequests()
{
    for (int id = kFirstFixedClearedId; id <= kLastFixedClearedId; ++id)
        Publish(SMessageBoxDataMessage::Close(QString::number(id), 0));
}

// The driver picks a field and it is brought up. The ready flag is down
// from before the pick: a shut-down request that comes while the selection
// runs its own event loop waits until the field is open or the pick ends.
bool CRootWindow::OpenFieldFromRun()
{
    m_bReady = false;
    if (!GuiServices::SelectAndOpenField()) {
        m_bReady = true;
        return false;
    }
    CField* field = GuiServices::Field();
    CMessageBox box(nullptr, FieldBoxText(tr("Opening Field:"), field), CMessageBox::eInformation, 0);
    box.setObjectName("openingFieldBox");
    box.show();
    QCoreApplication::processEvents();

    if (g_pPreferences)
        g_pPreferences->m_pattern.Set(0);
    // A field without an origin file takes its origin from the prescription,
    // so that one is loaded before the field is set up.
    const bool hasOriginFile = GuiServices::FieldHasOriginFile();
    if (!hasOriginFile)
        LoadPrescriptionIfNeeded();
    GuiServices::StateChange(eCreatingField);
    // The guidance line: the stored active one, by name when the name is
    // still in the list, else by its stored index.
    GuiServices::LoadStoredSwaths();
    GuiServices::StateChange(eFieldDefined);
    if (hasOriginFile)
        LoadPrescriptionIfNeeded();
    if (m_pRunScreen && m_pRunScreen->GetField() != field)
        m_pRunScreen->SetField(field);

    m_bReady = true;
    box.hide();
    // The side-bar keys reach the root window only while it is active.
    activateWindow();
    return true;
}

void CRootWindow::LoadPrescriptionIfNeeded()
{
    GuiServices::ImportPrescriptions();
}

bool CRootWindow::AskFinishedWithField()
{
    QString text = tr("Have you finished working with this field?");
    if (g_pPreferences && g_pPreferences->m_language.Get() == 0)
        text = tr("Have you finished working|with this field?") + "||" + tr("Yes, lets you access another field.") +
               "|" + tr("No, holds this field in memory (saves time).");
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    CMessageBox box(nullptr, text, CMessageBox::eQuestion, CMessageBox::eYes, CMessageBox::eNo);
    box.setObjectName("finishedWithFieldBox");
    return box.exec() == CMessageBox::eYes;
}

void CRootWindow::SaveAndCloseField(bool interactive)
{
    m_bReady = false;
    if (GuiServices::AppState() == eFieldDefined) {
        if (m_pRunScreen)
            m_pRunScreen->SetField(nullptr);
        CloseField(interactive);
    }
    m_bReady = true;
}

void CRootWindow::onHomeClick()
{
    if (m_pHomeWindow && IsCurrent(m_pHomeWindow)) {
        TakeScreenshot();
        return;
    }
    CProgramLog::Log(eLogDetail, "SideBar: Home");
    CheckProgramLogWritable();
    const bool fromFieldScreen = m_pCurrentWindow && (IsCurrent(m_pRunScreen) || IsCurrent(m_pFieldManagement) ||
                                                      IsCurrent(m_pConfigScreen));
    if (GuiServices::AppState() == eFieldDefined && fromFieldScreen && !IsHopperTestRunning() &&
        AskFinishedWithField())
        SaveAndCloseField(true);
    if (m_pHomeWindow) {
        m_pHomeWindow->Refresh();
        ShowWindow(m_pHomeWindow);
    }
}

// With a null event: the shut-down request, without questions and without an
// event summary.
void CRootWindow::HandleCloseEvent(QCloseEvent* event)
{
    CProgramLog::Log(eLogInfo, "closeEvent()");
    if (GuiServices::AppState() == eFieldDefined) {
        const bool interactive = event && GuiServices::IsPowerOn();
        if (interactive && !AskFinishedWithField()) {
            event->ignore();
            return;
        }
        SaveAndCloseField(interactive);
    }
    GuiServices::StateChange(eShuttingDown);
    for (int i = 0; i < 9 && g_Dispatcher.isRunning(); ++i) {
        QThread::msleep(5);
        UnsubscribeAll();
    }
    ShowWindow(nullptr);
    if (event)
        event->accept();
}
