/*
 * Deletes a chosen client, farm, field or event folder, all events, or the whole content of the
 * card by formatting it. Choose keeps the four lists, m_names and m_paths in step from the chosen
 * level down, and the delete methods take their target from there. Deletions go through RunBusy,
 * which hands the work to FormWorker with FollowProgress as its callback; the two share m_total,
 * m_done, m_counted and m_stop. m_bBusy guards the form meanwhile: list choices, new commands and
 * closing are turned away until it is cleared. Each folder is removed by DeleteFolder, which first
 * checks with InsideData that it lies in the data folder.
 */
#include "core/Forms/DeleteDataCardDialog.h"

#include "core/Forms/FormWorker.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

namespace {

const char kCardDevice[] = "/dev/hdc1";
const char kCardMountPoint[] = "/mnt/cardext";

// Both tables are indexed by level and must keep the order client, farm, field, event.
const char* const kDeleteNames[] = {"pushButtonDeleteClient", "pushButtonDeleteFarm", "pushButtonDeleteField",
                                    "pushButtonDeleteEvent"};
const char* const kLevelWords[] = {"client", "farm", "field", "event"};

QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

DeleteDataCardDlg::DeleteDataCardDlg(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "DeleteDataCardDlg", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    m_rows.Build(this, kDeleteNames);
    m_pWarning = FormWidgets::Label(this, QString(), "textLabelWarning", QRect(10, 260, 620, 40));
    m_pWarning->setAlignment(Qt::AlignCenter);
    m_pDeleteAll = FormWidgets::Button(this, QString(), "buttonDeleteAllEvents", QRect(10, 320, 300, 48));
    m_pFormat = FormWidgets::Button(this, QString(), "buttonFormat", QRect(330, 320, 300, 48));
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOk", QRect(500, 420, 128, 48));

    // textActivated comes only from a choice by the user, so the lists that FillList and Choose
    // fill in code do not call back into Choose.
    connect(m_rows.lists[eClient], &QComboBox::textActivated, this, &DeleteDataCardDlg::ClientNameSelect_activated);
    connect(m_rows.lists[eFarm], &QComboBox::textActivated, this, &DeleteDataCardDlg::FarmNameSelect_activated);
    connect(m_rows.lists[eField], &QComboBox::textActivated, this, &DeleteDataCardDlg::FieldNameSelect_activated);
    connect(m_rows.lists[eEvent], &QComboBox::textActivated, this, &DeleteDataCardDlg::EventNameSelect_activated);
    connect(m_rows.buttons[eClient], &QPushButton::clicked, this, &DeleteDataCardDlg::pushButtonDeleteClient_clicked);
    connect(m_rows.buttons[eFarm], &QPushButton::clicked, this, &DeleteDataCardDlg::pushButtonDeleteFarm_clicked);
    connect(m_rows.buttons[eField], &QPushButton::clicked, this, &DeleteDataCardDlg::pushButtonDeleteField_clicked);
    connect(m_rows.buttons[eEvent], &QPushButton::clicked, this, &DeleteDataCardDlg::pushButtonDeleteEvent_clicked);
    connect(m_pDeleteAll, &QPushButton::clicked, this, &DeleteDataCardDlg::buttonDeleteAllEvents_clicked);
    connect(m_pFormat, &QPushButton::clicked, this, &DeleteDataCardDlg::buttonFormat_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &DeleteDataCardDlg::pushButtonOk_clicked);
    languageChange();
    init();
}

DeleteDataCardDlg::~DeleteDataCardDlg()
{
    delete m_pProgress;
}

void DeleteDataCardDlg::languageChange()
{
    setWindowTitle(tr("Delete Data Card"));
    SetTitle(tr("Delete Data Card"));
    m_rows.SetCaptions({tr("Client"), tr("Farm"), tr("Field"), tr("Event")}, tr("Delete"));
    m_pWarning->setText(tr("Delete is permanent and non-reversible"));
    m_pDeleteAll->setText(tr("Delete All Events"));
    m_pFormat->setText(tr("Format External Data Card"));
    m_pOk->setText(tr("Close"));
}

void DeleteDataCardDlg::init()
{
    SetTitle(windowTitle());
    m_total = 0;
    m_done = 0;
    m_pOk->setEnabled(true);
    // The client list must be filled first, since Choose takes its current text. Without any
    // client that text is empty, and Choose clears the three lists below.
    FillList(eClient, CField::DataRoot());
    Choose(eClient, m_rows.lists[eClient]->currentText());
    UpdateButtons();
}

// Used both to fill the lists and to walk the folders for deletion, so what is not listed is not
// entered either. Leaving out links keeps the walk from following one to another place.
QStringList DeleteDataCardDlg::ListSubfolders(const QString& path)
{
    QStringList names =
        QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    QStringList kept;
    for (const QString& n : names) {
        if (!n.startsWith('.'))
            kept << n;
    }
    return kept;
}

void DeleteDataCardDlg::FillList(int level, const QString& path)
{
    QComboBox* list = m_rows.lists[level];
    list->clear();
    list->addItems(ListSubfolders(path));
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

// Takes the name at this level, then fills the next list and chooses its first entry, and so on
// down: a new client also selects its first farm, that farm's first field and that field's first
// event. The path is built on the one above, so the upper levels must be set before. Only the last
// step of the descent reaches UpdateButtons. An empty name leaves the parent's path with a slash
// at its end, which is why DeleteLevel tests the name.
void DeleteDataCardDlg::Choose(int level, const QString& name)
{
    m_names[level] = name;
    m_paths[level] = (level == eClient ? CField::DataRoot() : m_paths[level - 1]) + "/" + name;
    if (level < eEvent) {
        if (!name.isEmpty() && QFileInfo(m_paths[level]).isDir()) {
            FillList(level + 1, m_paths[level]);
            Choose(level + 1, m_rows.lists[level + 1]->currentText());
            return;
        }
        // Nothing chosen here, or its folder is gone: nothing below either.
        for (int below = level + 1; below < eLevelCount; ++below) {
            m_rows.lists[below]->clear();
            m_names[below].clear();
            m_paths[below].clear();
        }
    }
    UpdateButtons();
}

void DeleteDataCardDlg::ClientNameSelect_activated(const QString& name)
{
    if (!m_bBusy)
        Choose(eClient, name);
}

void DeleteDataCardDlg::FarmNameSelect_activated(const QString& name)
{
    if (!m_bBusy)
        Choose(eFarm, name);
}

void DeleteDataCardDlg::FieldNameSelect_activated(const QString& name)
{
    if (!m_bBusy)
        Choose(eField, name);
}

void DeleteDataCardDlg::EventNameSelect_activated(const QString& name)
{
    if (!m_bBusy)
        Choose(eEvent, name);
}

// While a field is open or being created, the folders that lead to it cannot be deleted, nor can
// all events or the card. A button also needs an entry in its list.
void DeleteDataCardDlg::UpdateButtons()
{
    bool locked[eLevelCount] = {};
    const int state = GuiServices::AppState();
    const bool fieldOpen = state == eCreatingField || state == eFieldDefined;
    if (fieldOpen) {
        m_pDeleteAll->setEnabled(false);
        m_pFormat->setEnabled(false);
        const CField* field = GuiServices::Field();
        if (field) {
            // The card's file system ignores capitals: "MIDWEST" is the open
            // "MidWest".
            const QString open[] = {field->GetClientName(), field->GetFarmName(), field->GetFieldName(),
                                    field->GetEventName()};
            // A level is locked only while all levels above match too. With client A, farm B,
            // field C open and A, B, X chosen, client and farm are locked, but field X and its
            // events can go, even an event named like the open one.
            bool same = true;
            for (int level = 0; level < eLevelCount; ++level) {
                same = same && QString::compare(m_names[level], open[level], Qt::CaseInsensitive) == 0;
                locked[level] = same;
            }
        }
    } else {
        m_pDeleteAll->setEnabled(true);
        m_pFormat->setEnabled(true);
    }
    for (int level = 0; level < eLevelCount; ++level)
        m_rows.buttons[level]->setEnabled(!locked[level] && m_rows.lists[level]->count() > 0);
}

// Switches everything alike, without regard to locks or empty lists. After switching on,
// UpdateButtons must follow to put those back.
void DeleteDataCardDlg::SetControlsEnabled(bool on)
{
    for (int level = 0; level < eLevelCount; ++level) {
        m_rows.lists[level]->setEnabled(on);
        m_rows.buttons[level]->setEnabled(on);
    }
    m_pDeleteAll->setEnabled(on);
    m_pFormat->setEnabled(on);
    m_pOk->setEnabled(on);
}

void DeleteDataCardDlg::StartProgress(const QString& label)
{
    delete m_pProgress;
    m_pProgress = new QProgressDialog(label, tr("Stop"), 0, 100, this);
    m_pProgress->setObjectName("deleteProgress");
    m_pProgress->setWindowModality(Qt::NonModal);
    // Duration 0 shows the window without the usual delay. With reset and close off, a value of
    // 100 does not hide it while work still goes on; EndProgress takes it away.
    m_pProgress->setMinimumDuration(0);
    m_pProgress->setAutoReset(false);
    m_pProgress->setAutoClose(false);
    m_pProgress->setValue(0);
    m_pProgress->show();
    // Lets the window be drawn before the work starts. Waiting clicks are delivered here as well,
    // so the callers set m_bBusy before they call StartProgress.
    QCoreApplication::processEvents();
}

void DeleteDataCardDlg::EndProgress()
{
    if (m_pProgress) {
        m_pProgress->setValue(100);
        delete m_pProgress;
        // A null pointer makes FollowProgress return at once. The counters go back to zero, and
        // with a total of 0 the next run shows no share until its own count is ready.
        m_pProgress = nullptr;
    }
    m_total = 0;
    m_done = 0;
    m_pOk->setEnabled(true);
}

// Counts files and folders at all depths, a folder as one: a folder holding three files adds 4.
// Links and dot names are left out.
int DeleteDataCardDlg::CountEntries(const QString& path) const
{
    int count = 0;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith('.'))
            continue;
        ++count;
        if (entry.isDir())
            count += CountEntries(entry.filePath());
    }
    return count;
}

// Accepts only an existing folder below the data folder, not the data folder itself. Cleaning
// removes ".." steps and a closing slash before the names are compared. For data folder /d and
// path /d/A/B the real path must be that of /d followed by "/A/B"; if A were a link to /x, the
// real path would be /x/B and the answer false. The data folder may itself be reached through a
// link, as its real path is the base.
bool DeleteDataCardDlg::InsideData(const QString& path)
{
    const QString root = QFileInfo(CField::DataRoot()).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(path);
    const QString dataRoot = QDir::cleanPath(CField::DataRoot());
    if (root.isEmpty() || !cleaned.startsWith(dataRoot + "/"))
        return false;
    // No link on the way: the real place is the place the name says.
    const QFileInfo info(cleaned);
    return !info.isSymLink() && info.isDir() && info.canonicalFilePath() == root + cleaned.mid(dataRoot.size());
}

// Removes the files directly in the folder, then the folder itself; subfolders must have gone
// before. Entries that begin with a dot are skipped, and a folder that still holds one is not
// empty, so rmdir fails and the result is eDeleteError.
DeleteDataCardDlg::DeleteDataStatus DeleteDataCardDlg::DeleteFolder(const QString& path)
{
    DeleteDataStatus status = eDeleteOk;
    if (!InsideData(path)) {
        CProgramLog::Log(eLogError, "Not deleted (outside the data folder or a link): %s", Local(path).constData());
        status = eDeleteError;
    } else {
        // Links are not filtered out here, unlike in the other listings, because one left behind
        // would keep the folder from being removed.
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith('.'))
                continue;
            // A real folder stays (the folder then cannot go); a link goes
            // as a link, whatever it points at.
            if (entry.isDir() && !entry.isSymLink())
                continue;
            if (!QFile::remove(entry.filePath())) {
                CProgramLog::Log(eLogWarning, "Cannot remove %s", Local(entry.filePath()).constData());
                status = eDeleteError;
                break;
            }
            ++m_done;
            FileDone();
            // Looked at after each removed file, so a Stop never cuts one short. The files already
            // removed stay gone, and the folder remains, even when that file was its last.
            if (m_stop.load()) {
                status = eDeleteCancelled;
                break;
            }
        }
        // rmdir takes only an empty folder, so whatever the loop left is not lost with it.
        if (status == eDeleteOk) {
            if (QDir().rmdir(path)) {
                CProgramLog::Log(eLogInfo, "[[[[[ Deleting %s", Local(path).constData());
            } else {
                CProgramLog::Log(eLogInfo, "[[[[[ Cannot delete %s", Local(path).constData());
                status = eDeleteError;
            }
        }
    }
    // A path refused by InsideData is reported here too; a Stop is not an error and passes by.
    if (status == eDeleteError)
        PelvanAssertFailed("DeleteDataStatus != eDeleteError", __FILE__, __LINE__);
    return status;
}

// Calls itself for the levels below and then removes the folder at its own level; an event goes
// straight to DeleteFolder. When something below fails or is stopped, the folders above it are
// left standing.
DeleteDataCardDlg::DeleteDataStatus DeleteDataCardDlg::DeleteTree(int level, const QString& path, const QString& name)
{
    CProgramLog::Log(eLogInfo, ">>>>>>>>>>> About to delete %s: %s", kLevelWords[level], Local(name).constData());
    if (level < eEvent) {
        // Deepest first, in the order the lists show; the first failure or
        // Stop ends the whole run.
        for (const QString& below : ListSubfolders(path)) {
            const DeleteDataStatus status = DeleteTree(level + 1, path + "/" + below, below);
            if (status != eDeleteOk)
                return status;
        }
    }
    return DeleteFolder(path);
}

void DeleteDataCardDlg::FollowProgress()
{
    if (!m_pProgress)
        return;
    if (m_pProgress->wasCanceled())
        m_stop.store(true);
    // The text changes from preparing to deleting once the count is complete. Clearing the label
    // makes this happen only once in a run.
    if (m_counted.load() && !m_deletingLabel.isEmpty()) {
        m_pProgress->setLabelText(m_deletingLabel);
        m_deletingLabel.clear();
    }
    const int total = m_total.load();
    // A total of 0, before the count or for an empty folder, would divide by zero. With 30 of 40
    // done the bar shows 75.
    if (total > 0)
        m_pProgress->setValue(qMin(100, m_done.load() * 100 / total));
}

// Stop and counted flags are reset before the work starts, or a Stop from an earlier run would end
// this one at its first file. m_bBusy is already false on return, so the callers finish their
// updates after that.
int DeleteDataCardDlg::RunBusy(const std::function<int()>& work)
{
    m_bBusy = true;
    m_stop.store(false);
    m_counted.store(false);
    const int result = FormWorker::Run(work, [this] { FollowProgress(); });
    m_bBusy = false;
    return result;
}

void DeleteDataCardDlg::RefreshAfterDelete(int level)
{
    // The disk decides, not the result of the run: a folder that is gone leaves its list and the
    // first remaining entry is chosen. When none remains the current text is empty, and Choose
    // clears the levels below.
    if (!QFileInfo(m_paths[level]).isDir()) {
        QComboBox* list = m_rows.lists[level];
        list->removeItem(list->currentIndex());
        if (list->count() > 0)
            list->setCurrentIndex(0);
        Choose(level, list->currentText());
    } else {
        // What was not removed is listed again from the card.
        Choose(level, m_names[level]);
    }
}

void DeleteDataCardDlg::DeleteLevel(int level)
{
    // The texts are only marked for translation here; tr looks them up at use. Both tables follow
    // the order of the levels.
    static const char* const kPreparing[] = {
        QT_TR_NOOP("Preparing to delete client... please wait"), QT_TR_NOOP("Preparing to delete farm... please wait"),
        QT_TR_NOOP("Preparing to delete field... please wait"), QT_TR_NOOP("Preparing to delete event... please wait")};
    static const char* const kDeleting[] = {
        QT_TR_NOOP("Deleting client... please wait"), QT_TR_NOOP("Deleting farm... please wait"),
        QT_TR_NOOP("Deleting field... please wait"), QT_TR_NOOP("Deleting event... please wait")};
    // An empty name must stop here, since its path may be that of the parent folder.
    if (m_bBusy || m_names[level].isEmpty())
        return;
    // Asked before anything on the form changes, so a refusal leaves it as it was.
    if (!GuiServices::RequestAdminPassword(tr("Enter Administration Password")))
        return;
    m_bBusy = true;
    SetControlsEnabled(false);
    StartProgress(tr(kPreparing[level]));
    m_deletingLabel = tr(kDeleting[level]);
    // The work gets its own copies and does not depend on m_paths and m_names, which Choose
    // rewrites.
    const QString path = m_paths[level];
    const QString name = m_names[level];
    RunBusy([this, level, path, name] {
        // The total is stored before m_counted is set, so the deleting text appears only once the
        // bar has its total.
        m_total.store(CountEntries(path));
        m_counted.store(true);
        return static_cast<int>(DeleteTree(level, path, name));
    });
    RefreshAfterDelete(level);
    EndProgress();
    SetControlsEnabled(true);
    UpdateButtons();
}

void DeleteDataCardDlg::pushButtonDeleteClient_clicked()
{
    DeleteLevel(eClient);
}

void DeleteDataCardDlg::pushButtonDeleteFarm_clicked()
{
    DeleteLevel(eFarm);
}

void DeleteDataCardDlg::pushButtonDeleteField_clicked()
{
    DeleteLevel(eField);
}

void DeleteDataCardDlg::pushButtonDeleteEvent_clicked()
{
    DeleteLevel(eEvent);
}

// Removes the event folders of every field and leaves the client, farm and field folders in place.
// The question comes before the password, and only two yeses start the run.
void DeleteDataCardDlg::buttonDeleteAllEvents_clicked()
{
    if (m_bBusy)
        return;
    const QString text = tr("Warning, you are about to delete all events for all fields.....") + "\n" +
                         tr("Do you want to continue?");
    if (CMessageBox::WarningCustom(this, text, tr("Yes"), tr("No")) != 0)
        return;
    if (!GuiServices::RequestAdminPassword(tr("Enter Administration Password")))
        return;
    m_bBusy = true;
    StartProgress(tr("Deleting all events... please wait"));
    SetControlsEnabled(false);
    RunBusy([this] {
        // All events are listed and counted before the first is deleted, so the bar runs once over
        // the whole job instead of once per event.
        QStringList events;
        const QString root = CField::DataRoot() + "/";
        for (const QString& client : ListSubfolders(root)) {
            for (const QString& farm : ListSubfolders(root + client)) {
                const QString farmPath = root + client + "/" + farm + "/";
                for (const QString& field : ListSubfolders(farmPath)) {
                    for (const QString& event : ListSubfolders(farmPath + field))
                        events << farmPath + field + "/" + event + "/";
                }
            }
        }
        int total = 0;
        for (const QString& event : events)
            total += CountEntries(event);
        m_total.store(total);
        m_counted.store(true);
        // A folder that cannot go does not stop the others; Stop does.
        for (const QString& event : events) {
            if (DeleteFolder(event) == eDeleteCancelled)
                break;
        }
        return 0;
    });
    EndProgress();
    // Reads the events of the chosen field again from the card; what could not be removed shows up
    // in the list. The buttons are set once more below because SetControlsEnabled switches them
    // all on.
    Choose(eField, m_names[eField]);
    SetControlsEnabled(true);
    UpdateButtons();
}

// Works directly in this call and not through RunBusy, so it sets and clears m_bBusy itself. The
// order is fixed: close the card's files, unmount, format, mount, prepare, open the files again.
void DeleteDataCardDlg::buttonFormat_clicked()
{
    if (m_bBusy)
        return;
    const QString warning = tr("Formatting the drive will erase all data.") + "\n" + tr("Do you want to continue?");
    if (CMessageBox::WarningCustom(this, warning, tr("Yes"), tr("No")) != 0)
        return;
    if (!GuiServices::RequestAdminPassword(tr("Enter Administration Password")))
        return;
    m_bBusy = true;
    StartProgress(tr("Formatting external drive... please wait"));
    SetControlsEnabled(false);
    // A file still open on the card makes the unmount fail; a card that is
    // still mounted is never formatted.
    GuiServices::CloseCardFiles();
    QString result;
    bool formatted = false;
    bool mounted = true;
    // The shell calls give 0 on success. When the unmount fails the card is still mounted and
    // untouched, so mounted stays true and the files are opened again.
    if (Platform::Shell::Umount(kCardMountPoint, false) != 0) {
        CProgramLog::Log(eLogError, "umount /mnt/cardext failed: the card is not formatted");
        result = tr("Format failed: the card could not be unmounted");
    } else {
        formatted = Platform::Shell::Mkdosfs(kCardDevice) == 0;
        if (!formatted)
            CProgramLog::Log(eLogError, "/sbin/mkdosfs /dev/hdc1 failed");
        // Tried even when formatting failed, so that the card comes back into use where it can.
        // The card is prepared only after both steps have succeeded.
        if (Platform::Shell::Mount(kCardDevice, kCardMountPoint) != 0) {
            CProgramLog::Log(eLogError, "mount /dev/hdc1 /mnt/cardext failed after formatting");
            result = tr("Format failed: the card could not be mounted again");
            mounted = false;
        } else {
            result = formatted ? tr("Format successful") : tr("Format failed");
            if (formatted)
                GuiServices::PrepareDataCard();
        }
    }
    // Files are opened again only on a mounted card, never on the bare
    // mount point.
    if (mounted)
        GuiServices::ReopenCardFiles();
    m_bBusy = false;
    EndProgress();
    SetControlsEnabled(true);
    // Depends on the formatting alone: the old names are gone from the card even if it could not
    // be mounted again, so the lists are emptied in that case too. Otherwise the choice still
    // stands and only the buttons are set again.
    if (formatted) {
        for (int level = 0; level < eLevelCount; ++level) {
            m_rows.lists[level]->clear();
            m_names[level].clear();
            m_paths[level].clear();
            m_rows.buttons[level]->setEnabled(false);
        }
        m_pFormat->setEnabled(false);
    } else {
        UpdateButtons();
    }
    // Shown last, when the progress window is gone and the form is usable again.
    CMessageBox::InformationCustom(this, result, tr("OK"));
}

void DeleteDataCardDlg::pushButtonOk_clicked()
{
    if (!m_bBusy)
        accept();
}

void DeleteDataCardDlg::reject()
{
    // The form stays while its work runs.
    if (!m_bBusy)
        CBaseDialog::reject();
}

// Closing the window is held back like the Close button and reject, because the running work uses
// this form's members.
void DeleteDataCardDlg::closeEvent(QCloseEvent* event)
{
    if (m_bBusy)
        event->ignore();
    else
        CBaseDialog::closeEvent(event);
}
