/*
 * Shows the internal backup and the external data card as two trees, copies the selected entry
 * from one to the other and clears either side. FillTree() gives every entry an id, and PlanCopy()
 * later turns the selected entry's ids into source and target folders. RunCopy() then works from
 * that plan alone on a worker thread. At most one tree has a selection, and that tree decides the
 * copy direction. ShowBusy() and HideBusy() bracket the long work, during which m_bBusy turns away
 * further clicks. Card and door events arrive meanwhile and change the trees and the state of the
 * Copy button.
 */
#include "core/Forms/FieldManagement.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Forms/CardDirectoryTree.h"
#include "core/Forms/DeleteDataCardDialog.h"
#include "core/Forms/FormWorker.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/IdListItems.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const char kInternalRoot[] = "/opt/Dravolt/Velcora/Tillnav";
const char kExternalRoot[] = "/mnt/cardext/Tillnav";
const char* const kFeatureFiles[] = {"areaFeatureDictionary.txt", "lineFeatureDictionary.txt",
                                     "pointFeatureDictionary.txt"};

// A folder that holds anything but hidden entries.
bool HoldsEntries(const QString& path)
{
    // Without QDir::Hidden in the filter, hidden entries are not listed. A folder that doesn't
    // exist gives an empty list too, so its category stays out of the tree.
    return !QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot).isEmpty();
}

// A real file (not a link) at the path.
bool IsPlainFile(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo::isFile() is also true for a link to a file, hence the second test.
    return info.isFile() && !info.isSymLink();
}

// A real folder: neither it nor any folder between it and the root is a link.
bool IsRealFolderBelow(const QString& path, const QString& root)
{
    const QFileInfo info(path);
    // The root itself may be reached through a link, so both sides are compared in resolved form.
    // With root /a pointing to /b, the folder /a/Data must resolve to /b/Data; if Data were a link
    // to /c, it would resolve to /c and be refused.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString cleaned = QDir::cleanPath(path);
    // The added slash keeps /a/DataOld from passing as a folder below /a/Data. A root that doesn't
    // exist has an empty canonical path and is refused.
    return info.isDir() && !info.isSymLink() && !realRoot.isEmpty() && cleaned.startsWith(root + "/") &&
           info.canonicalFilePath() == realRoot + cleaned.mid(root.size());
}

// Bytes of the files below a folder, links left out (as the copy leaves them).
std::uint64_t TreeBytes(const QString& path)
{
    std::uint64_t bytes = 0;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.fileName().startsWith('.'))
            continue;
        // Recurses into subfolders: a 100 byte file beside a folder with one of 50 bytes gives
        // 150. A missing folder counts as 0.
        bytes += entry.isDir() ? TreeBytes(entry.filePath()) : static_cast<std::uint64_t>(entry.size());
    }
    return bytes;
}

QPixmap& Padlock()
{
    static QPixmap padlock;
    // Loaded on first use and then kept. If loading gives a null pixmap, the next call tries
    // again.
    if (padlock.isNull())
        padlock = Pictures::Load("padlock_05.png");
    return padlock;
}

// The folder name of a category that is one folder, or null.
const char* CategoryFolder(int id)
{
    // Implements, varieties and features give null because they are single files directly under
    // the root. CopyCategory() and RunCopy() tell folders from files by that null.
    switch (id) {
    case FieldManagement::eFields:
        return "Data";
    case FieldManagement::ePrescriptions:
        return "Prescriptions";
    case FieldManagement::eDataDictionary:
        return "Data Dictionary";
    case FieldManagement::eABLines:
        return "AB Lines";
    case FieldManagement::eSteerline:
        return "Steerline";
    default:
        return nullptr;
    }
}

} // namespace

// customEvent() dispatches through this table. The one type in it is the one the constructor
// subscribes to.
const TMessageMapEntry<FieldManagement> FieldManagement::kMessageMap[1] = {
    {kHardwareEventMessage, &FieldManagement::OnHardwareEvent},
};

QString FieldManagement::InternalRoot()
{
    return Platform::Path(QString::fromLatin1(kInternalRoot));
}

QString FieldManagement::ExternalRoot()
{
    return Platform::Path(QString::fromLatin1(kExternalRoot));
}

FieldManagement::FieldManagement(QWidget* parent, const char* name)
    : CMainWindow(parent, name ? name : "FieldManagement")
{
    if (!parent)
        setFixedSize(640, 480);
    auto makeTree = [this](const char* objectName, const QRect& geometry) {
        auto* tree = FormWidgets::Placed<QTreeWidget>(this, objectName, geometry);
        tree->setColumnCount(1);
        tree->setHeaderLabels(QStringList() << tr("Column 1"));
        tree->setHeaderHidden(true);
        tree->header()->setStretchLastSection(false);
        tree->setColumnWidth(0, 640);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree->setSortingEnabled(false);
        // Column -1 means no sorting in Qt, so the rows stay in the order in which FillTree()
        // inserts them.
        tree->sortByColumn(-1, Qt::AscendingOrder);
        return tree;
    };
    m_pInternalTree = makeTree("internalDataTree", QRect(8, 88, 256, 320));
    m_pExternalTree = makeTree("externalDataTree", QRect(368, 88, 256, 320));
    m_pInternalHeading = FormWidgets::Label(this, QString(), "textLabel1_2", QRect(48, 48, 209, 32));
    m_pExternalHeading = FormWidgets::Label(this, QString(), "textLabel1", QRect(408, 48, 209, 32));
    m_pInternalIcon = FormWidgets::Label(this, QString(), "internalIcon", QRect(8, 48, 32, 32));
    m_pExternalIcon = FormWidgets::Label(this, QString(), "externalIcon", QRect(368, 48, 32, 32));
    m_pCopy = FormWidgets::Button(this, QString(), "copyButton", QRect(272, 216, 88, 49));
    m_pBusyInternal = FormWidgets::Label(this, QString(), "pixmapHourGlassForInternal", QRect(100, 190, 70, 100));
    m_pBusyExternal = FormWidgets::Label(this, QString(), "pixmapHourGlassForExternal", QRect(460, 190, 70, 100));
    for (QLabel* busy : {m_pBusyInternal, m_pBusyExternal}) {
        busy->setScaledContents(true);
        busy->setPixmap(Pictures::Load("hourglass.png"));
    }
    m_pClearInternal = FormWidgets::Button(this, QString(), "clearInternalCardButton", QRect(8, 416, 256, 48));
    m_pClearExternal = FormWidgets::Button(this, QString(), "clearExternalCardButton", QRect(368, 416, 256, 48));

    connect(m_pInternalTree, &QTreeWidget::itemSelectionChanged, this, &FieldManagement::onInternalDataSelect);
    connect(m_pExternalTree, &QTreeWidget::itemSelectionChanged, this, &FieldManagement::onExternalDataSelect);
    connect(m_pCopy, &QPushButton::clicked, this, &FieldManagement::onCopyClick);
    connect(m_pClearInternal, &QPushButton::clicked, this, &FieldManagement::onClearInternalClick);
    connect(m_pClearExternal, &QPushButton::clicked, this, &FieldManagement::onClearExternalClick);
    // Needs both trees to exist, because the caption of the Copy button depends on the selection
    // in the external one.
    languageChange();

    SetTitle(tr("Data Management"));
    m_pInternalIcon->setPixmap(Pictures::Load("internal_card_icon.png"));
    m_pExternalIcon->setPixmap(Pictures::Load("external_card_icon.png"));
    m_pCopy->setEnabled(false);
    updateTrees();
    updateButtonLocks();
    Subscribe(kHardwareEventMessage);
    // The door counts as shut until an event reports it opened.
    m_bDoorShut = true;
    m_pBusyInternal->hide();
    m_pBusyExternal->hide();
}

void FieldManagement::languageChange()
{
    setWindowTitle(tr("Field Management"));
    m_pInternalHeading->setText(tr("Internal Backup"));
    m_pExternalHeading->setText(tr("External Data Card"));
    // The arrow points away from the tree that holds the selection. With nothing selected it
    // points towards the card.
    m_pCopy->setText(m_pExternalTree->selectedItems().isEmpty() ? tr("Copy >") : tr("< Copy"));
    m_pClearInternal->setText(tr("Clear Internal Backup"));
    m_pClearExternal->setText(tr("Field Management"));
}

void FieldManagement::showEvent(QShowEvent* event)
{
    Q_UNUSED(event);
    updateTrees();
}

void FieldManagement::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Rebuilds one tree from the folders below the root. A top-level id is a category; below "Fields"
// an id is the position among the clients, farms or fields of CCardDirectoryTree. PlanCopy()
// depends on this numbering. Clearing the tree destroys its items, so item pointers don't outlive
// a call.
void FieldManagement::FillTree(QTreeWidget* tree, const QString& root)
{
    tree->clear();
    const CCardDirectoryTree fields{QDir(root + "/Data")};
    // Each entry goes ahead of its earlier siblings: the tree shows every
    // level in the reverse of the order made here.
    auto add = [tree](QTreeWidgetItem* parent, const QString& text, int id) {
        // The item is made without a parent because insertChild() and insertTopLevelItem() accept
        // only an item that isn't in a tree yet. The casts pick the constructor.
        auto* item = parent ? new CIdListViewItem(static_cast<QTreeWidgetItem*>(nullptr), text, id)
                            : new CIdListViewItem(static_cast<QTreeWidget*>(nullptr), text, id);
        if (parent)
            parent->insertChild(0, item);
        else
            tree->insertTopLevelItem(0, item);
        return item;
    };
    if (fields.GetClientCount() > 0) {
        QTreeWidgetItem* top = add(nullptr, "Fields", eFields);
        for (int c = 0; c < fields.GetClientCount(); ++c) {
            // The id is the index c, not the row. Clients A and B get ids 0 and 1 but are shown as
            // B, A.
            QTreeWidgetItem* client = add(top, fields.GetClient(c).GetName(), c);
            for (int f = 0; f < fields.GetFarmCount(c); ++f) {
                QTreeWidgetItem* farm = add(client, fields.GetFarm(c, f).GetName(), f);
                for (int k = 0; k < fields.GetFieldCount(c, f); ++k)
                    add(farm, fields.GetField(c, f, k).GetName(), k);
                // Expanding has an effect only on an item that is already in a tree, which add()
                // has seen to.
                farm->setExpanded(true);
            }
            client->setExpanded(true);
        }
        top->setExpanded(true);
    }
    if (QFileInfo::exists(root + "/implements_KVD.xml"))
        add(nullptr, "Implements", eImplements);
    if (QFileInfo::exists(root + "/materials.xml"))
        add(nullptr, "Varieties", eVarieties);
    if (HoldsEntries(root + "/Prescriptions"))
        add(nullptr, "Prescriptions", ePrescriptions);
    if (HoldsEntries(root + "/Data Dictionary"))
        add(nullptr, "Data Dictionary", eDataDictionary);
    if (HoldsEntries(root + "/AB Lines"))
        add(nullptr, "AB Lines", eABLines);
    // The entry appears if either of these two subfolders holds something, although a copy takes
    // the whole Steerline folder.
    if (HoldsEntries(root + "/Steerline/Custom Vehicle Configurations") ||
        HoldsEntries(root + "/Steerline/Vehicle DataBase"))
        add(nullptr, "Steerline", eSteerline);
    // One of the three files is enough to show the entry.
    bool features = false;
    for (const char* name : kFeatureFiles)
        features = features || QFileInfo::exists(root + "/" + name);
    if (features)
        add(nullptr, "Features", eFeatures);
}

void FieldManagement::updateTrees()
{
    FillTree(m_pInternalTree, InternalRoot());
    FillTree(m_pExternalTree, ExternalRoot());
}

void FieldManagement::onInternalDataSelect()
{
    // An empty selection only brings the button up to date; the caption keeps its last direction.
    if (m_pInternalTree->selectedItems().isEmpty())
        return UpdateCopyEnabled();
    // Clears the other tree's selection so that onCopyClick() finds only one. Signals are blocked
    // because the change would otherwise run onExternalDataSelect() in the middle of this handler.
    m_pExternalTree->blockSignals(true);
    m_pExternalTree->clearSelection();
    m_pExternalTree->blockSignals(false);
    m_pCopy->setText(tr("Copy >"));
    SetCopyEnabled(m_bDoorShut);
}

void FieldManagement::onExternalDataSelect()
{
    if (m_pExternalTree->selectedItems().isEmpty())
        return UpdateCopyEnabled();
    // The mirror of onInternalDataSelect(): the internal tree gives up its selection without its
    // handler running.
    m_pInternalTree->blockSignals(true);
    m_pInternalTree->clearSelection();
    m_pInternalTree->blockSignals(false);
    m_pCopy->setText(tr("< Copy"));
    SetCopyEnabled(m_bDoorShut);
}

void FieldManagement::UpdateCopyEnabled()
{
    SetCopyEnabled(m_bDoorShut && (!m_pInternalTree->selectedItems().isEmpty() ||
                                   !m_pExternalTree->selectedItems().isEmpty()));
}

// Callers needn't know whether work is going on. If the door opens during a copy, false goes into
// m_bCopyWasEnabled and HideBusy() then leaves the button disabled.
void FieldManagement::SetCopyEnabled(bool on)
{
    // While busy the state is kept for the end of the work.
    if (m_bBusy)
        m_bCopyWasEnabled = on;
    else
        m_pCopy->setEnabled(on);
}

void FieldManagement::OnHardwareEvent(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    // An open door disables copying in both directions, while the trees and the selection stay. A
    // card that comes or goes has both trees read again.
    case eHardwareCardDoorOpened:
        m_bDoorShut = false;
        break;
    case eHardwareCardDoorClosed:
        m_bDoorShut = true;
        break;
    case eHardwareCardPresent:
    case eHardwareCardAbsent:
        updateTrees();
        break;
    default:
        break;
    }
    UpdateCopyEnabled();
}

bool FieldManagement::RoomInBackup(std::uint64_t bytes)
{
    // The folder is created first, so that there is a backup to measure even before the first
    // copy.
    QDir().mkpath(InternalRoot());
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // If the free space can't be determined, the copy is refused rather than tried.
    if (!Platform::SystemInfo::DiskSpace(kInternalRoot, &total, &free)) {
        CProgramLog::Log(eLogWarning, "Free space of the internal backup unknown: copy refused");
        return false;
    }
    // The first test guards the subtraction: these are unsigned numbers, and with less free than
    // the reserve the difference would wrap to a huge value. With 100 free and a reserve of 40, up
    // to 60 bytes would be accepted.
    if (free < kBackupReserveBytes || free - kBackupReserveBytes < bytes) {
        CProgramLog::Log(eLogWarning, "Internal backup: %llu bytes free, %llu needed",
                         static_cast<unsigned long long>(free), static_cast<unsigned long long>(bytes));
        return false;
    }
    return true;
}

bool FieldManagement::CopyCategory(int id, const QString& from, const QString& to)
{
    if (const char* folder = CategoryFolder(id)) {
        // The folder keeps its name on the other side. A missing or linked source folder makes the
        // copy fail before anything is written.
        const QString source = from + "/" + folder;
        if (!IsRealFolderBelow(source, from))
            return false;
        return CopyDirectoryContents(QDir(source), QDir(to + "/" + folder));
    }
    auto copyFile = [&from, &to](const char* name) {
        const QString source = from + "/" + name;
        return IsPlainFile(source) && CopyFileToDirectory(QFileInfo(source), QDir(to));
    };
    switch (id) {
    case eImplements:
        return copyFile("implements_KVD.xml");
    case eVarieties:
        return copyFile("materials.xml");
    case eFeatures: {
        bool all = true;
        // copyFile() stands before the && so that every file is tried even after one has failed.
        // The result is true only if all three were copied.
        for (const char* name : kFeatureFiles)
            all = copyFile(name) && all;
        return all;
    }
    default:
        return false;
    }
}

// Turns the selected entry into a plan that no longer refers to the tree. Depth 0 is a whole
// category, 1 a client, 2 a farm and 3 a field. On false, reason holds the text for the user.
bool FieldManagement::PlanCopy(QTreeWidgetItem* item, bool toCard, SCopyPlan& plan, QString& reason) const
{
    int depth = 0;
    QTreeWidgetItem* top = item;
    while (top->parent()) {
        top = top->parent();
        ++depth;
    }
    plan.id = static_cast<CIdListViewItem*>(top)->GetId();
    plan.category = depth == 0;
    plan.toCard = toCard;
    plan.from = toCard ? InternalRoot() : ExternalRoot();
    plan.to = toCard ? ExternalRoot() : InternalRoot();
    const int state = GuiServices::AppState();
    const bool fieldInUse = state == eCreatingField || state == eFieldDefined;
    // The running field reads these from the card: they are not replaced
    // under it.
    if (toCard && fieldInUse && (plan.id == eFields || plan.id == eImplements || plan.id == eVarieties)) {
        reason = tr("Close the field before copying this onto the card.");
        return false;
    }
    // Set before the remaining checks, so each false return below carries it. It also serves if
    // the plan succeeds but the copy itself fails.
    reason = tr("Copy failed!");
    if (plan.category)
        return true;
    if (depth > 3 || plan.id != eFields)
        return false;
    int index[3] = {-1, -1, -1};
    // Walks up to the category and files each id under its level. For a farm, d is 2 and its id
    // goes to index[1]; then the client with d = 1 goes to index[0], and index[2] stays -1.
    for (QTreeWidgetItem* at = item; at->parent(); at = at->parent()) {
        int d = 0;
        for (QTreeWidgetItem* up = at->parent(); up; up = up->parent())
            ++d;
        index[d - 1] = static_cast<CIdListViewItem*>(at)->GetId();
    }
    const QString data = plan.from + "/Data";
    const CCardDirectoryTree tree{QDir(data)};
    // The card may have changed since the lists were filled.
    if (index[0] < 0 || index[0] >= tree.GetClientCount() || index[1] >= tree.GetFarmCount(index[0]) ||
        (index[1] >= 0 && index[2] >= tree.GetFieldCount(index[0], index[1])))
        return false;
    // The deepest level that was selected decides which folder is copied.
    if (index[1] < 0)
        plan.source = tree.GetClient(index[0]).GetDir().absolutePath();
    else if (index[2] < 0)
        plan.source = tree.GetFarm(index[0], index[1]).GetDir().absolutePath();
    else
        plan.source = tree.GetField(index[0], index[1], index[2]).GetDir().absolutePath();
    return IsRealFolderBelow(plan.source, data);
}

// Runs on the worker thread, so it uses only the plan and touches no widget. Space is checked only
// for copies into the backup.
FieldManagement::ECopyResult FieldManagement::RunCopy(const SCopyPlan& plan)
{
    if (!plan.toCard) {
        std::uint64_t bytes = 0;
        if (!plan.category) {
            bytes = TreeBytes(plan.source);
        } else if (const char* folder = CategoryFolder(plan.id)) {
            bytes = TreeBytes(plan.from + "/" + folder);
        } else {
            // All these files are counted whichever category is copied, so the sum is at least
            // what the copy needs. A missing file counts as 0.
            for (const char* name : {"implements_KVD.xml", "materials.xml", kFeatureFiles[0], kFeatureFiles[1],
                                     kFeatureFiles[2]})
                bytes += static_cast<std::uint64_t>(QFileInfo(plan.from + "/" + name).size());
        }
        if (!RoomInBackup(bytes))
            return eCopyNoRoom;
    }
    if (plan.category)
        return CopyCategory(plan.id, plan.from, plan.to) ? eCopyDone : eCopyFailed;
    // Keeps the path relative to the root: from /in to /card, /in/Data/ClientA/North becomes
    // /card/Data/ClientA/North. PlanCopy() has checked that the source lies below plan.from, so
    // cutting off that length is valid.
    const QString target = plan.to + plan.source.mid(plan.from.size());
    return CopyDirectoryContents(QDir(plan.source), QDir(target)) ? eCopyDone : eCopyFailed;
}

void FieldManagement::onCopyClick()
{
    // One piece of work at a time.
    if (m_bBusy)
        return;
    QTreeWidgetItem* item = nullptr;
    bool toCard = false;
    if (!m_pInternalTree->selectedItems().isEmpty()) {
        item = m_pInternalTree->selectedItems().first();
        toCard = true;
    } else if (!m_pExternalTree->selectedItems().isEmpty()) {
        item = m_pExternalTree->selectedItems().first();
    }
    if (!item)
        return;
    // Every path from here on reaches HideBusy(), including a plan that is refused.
    ShowBusy();
    SCopyPlan plan;
    QString reason;
    bool copied = false;
    if (PlanCopy(item, toCard, plan, reason)) {
        // The files are copied on a worker thread; this thread keeps the
        // window alive meanwhile (the trees may be rebuilt under it, so no
        // entry is used after this point).
        const int result = FormWorker::Run([&plan] { return static_cast<int>(RunCopy(plan)); });
        copied = result == eCopyDone;
        if (result == eCopyNoRoom)
            reason = tr("Not enough space in the internal backup.");
    }
    // What the system reads from the card is read again only after a copy
    // onto the card that worked.
    if (copied && plan.toCard && plan.category) {
        switch (plan.id) {
        case eImplements:
            GuiServices::ReloadImplements();
            break;
        case eVarieties:
            GuiServices::ReloadVarieties();
            break;
        case eDataDictionary:
            GuiServices::ReloadDataDictionary();
            break;
        case eFeatures:
            GuiServices::ReloadFeatureDictionaries();
            break;
        default:
            break;
        }
    }
    // Comes before the message, so that the hourglasses are gone and the buttons restored while
    // the user reads it.
    HideBusy();
    CMessageBox::Information(this, copied ? tr("Copy completed successfully.") : reason, CMessageBox::eOk);
    updateTrees();
}

void FieldManagement::onClearInternalClick()
{
    if (m_bBusy)
        return;
    // Without admin mode nothing is asked and nothing is deleted.
    if (!GuiServices::RequestAdminMode(tr("Enter Administration Password")))
        return;
    if (CMessageBox::Question(this, tr("Are you sure you want to clear all temporary files from the internal card?"),
                              CMessageBox::eYes, CMessageBox::eNo) == CMessageBox::eYes) {
        ShowBusy();
        const QString root = InternalRoot();
        // Each removal is carried out even after an earlier one failed; a single failure only
        // changes the final message.
        bool all = true;
        for (const char* folder : {"Data", "Prescriptions", "AB Lines", "Data Dictionary", "Steerline"}) {
            const QString path = root + "/" + folder;
            // A link goes as a link: nothing it points at is removed.
            const bool ok = QFileInfo(path).isSymLink() ? QFile::remove(path) : RemoveDirectory(QDir(path));
            all = ok && all;
        }
        for (const char* file : {"implements_KVD.xml", "materials.xml", kFeatureFiles[0], kFeatureFiles[1],
                                 kFeatureFiles[2]})
            all = RemoveFile(QFileInfo(root + "/" + file)) && all;
        HideBusy();
        CMessageBox::InformationCustom(this, all ? tr("Files deleted successfully")
                                                 : tr("Some files could not be deleted"),
                                       tr("OK"));
        updateTrees();
    }
    // Runs also after the answer No, because admin mode may have been entered above and the
    // padlocks then have to go.
    updateButtonLocks();
}

void FieldManagement::onClearExternalClick()
{
    if (m_bBusy)
        return;
    if (!GuiServices::RequestAdminMode(tr("Enter Administration Password")))
        return;
    {
        DeleteDataCardDlg form(this);
        form.exec();
    }
    // Done whatever the dialog's result, since its contents may have changed the card by then.
    updateTrees();
    updateButtonLocks();
}

void FieldManagement::updateButtonLocks()
{
    // An empty icon takes the padlock off both clear buttons while admin mode is on.
    const QIcon icon = GuiServices::IsAdminMode() ? QIcon() : QIcon(Padlock());
    m_pClearInternal->setIcon(icon);
    m_pClearExternal->setIcon(icon);
}

void FieldManagement::ShowBusy()
{
    // The states are saved before the buttons are disabled. A second call without HideBusy() in
    // between would save them all as disabled, which is why the click handlers test m_bBusy first.
    m_bCopyWasEnabled = m_pCopy->isEnabled();
    m_bClearInternalWasEnabled = m_pClearInternal->isEnabled();
    m_bClearExternalWasEnabled = m_pClearExternal->isEnabled();
    m_pCopy->setEnabled(false);
    m_pClearInternal->setEnabled(false);
    m_pClearExternal->setEnabled(false);
    m_pBusyInternal->show();
    m_pBusyExternal->show();
    m_bBusy = true;
}

void FieldManagement::HideBusy()
{
    m_bBusy = false;
    m_pBusyInternal->hide();
    m_pBusyExternal->hide();
    // Not necessarily the state from before the work: SetCopyEnabled() may have updated it in the
    // meantime. The two clear buttons return to exactly what ShowBusy() found.
    m_pCopy->setEnabled(m_bCopyWasEnabled);
    m_pClearInternal->setEnabled(m_bClearInternalWasEnabled);
    m_pClearExternal->setEnabled(m_bClearExternalWasEnabled);
}
