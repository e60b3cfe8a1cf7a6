#include "plugins/Mapping/ImportSwaths.h"

#include "core/GUI/FormWidgets.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

const char* const kFolder = "/mnt/cardext/Tillnav/AB Lines/";

// A name in the folder that no entry has, in any case (the card's file
// system does not tell case apart).
QString FreeName(const QDir& folder, const QString& stem)
{
    const QStringList present = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = stem + QString::number(n) + QLatin1Char('_');
        const bool taken = std::any_of(present.begin(), present.end(), [&](const QString& name) {
            return name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            return candidate;
    }
    return QString();
}

} // namespace

QString ImportSwaths::Folder()
{
    return Platform::Path(kFolder);
}

bool ImportSwaths::RepairExtensions(const QString& folderPath, const QString& baseName)
{
    const QDir folder(folderPath);
    bool ok = true;
    for (const char* ext : {"SHP", "DBF", "SHX"}) {
        const QString upper = baseName + QLatin1Char('.') + QLatin1String(ext);
        const QString lower = baseName + QLatin1Char('.') + QString::fromLatin1(ext).toLower();
        // Exact names as the folder holds them.
        const QStringList present = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        if (!present.contains(upper))
            continue;
        if (present.contains(lower)) {
            CProgramLog::Log(eLogWarning, "Import: \"%s\" kept, \"%s\" exists already",
                             upper.toLocal8Bit().constData(), lower.toLocal8Bit().constData());
            continue;
        }
        const QString temporary = FreeName(folder, baseName + QLatin1Char('.') + lower.right(3) + QLatin1Char('_'));
        if (temporary.isEmpty() || !QFile::rename(folder.filePath(upper), folder.filePath(temporary))) {
            CProgramLog::Log(eLogWarning, "Import: cannot rename \"%s\"", upper.toLocal8Bit().constData());
            ok = false;
            continue;
        }
        if (!QFile::rename(folder.filePath(temporary), folder.filePath(lower))) {
            CProgramLog::Log(eLogWarning, "Import: cannot rename \"%s\" to \"%s\"",
                             upper.toLocal8Bit().constData(), lower.toLocal8Bit().constData());
            QFile::rename(folder.filePath(temporary), folder.filePath(upper));
            ok = false;
        }
    }
    return ok;
}

ImportSwaths::ImportSwaths(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "ImportSwaths", true)
{
    m_pLabel = FormWidgets::Label(this, QString(), "textLabelAvailableSwaths", QRect(20, 40, 300, 30));
    m_pList = new QListWidget(this);
    m_pList->setObjectName("listBoxAvailableSwaths");
    m_pList->setGeometry(20, 72, 600, 336);
    m_pList->setFont(kFontHelvetica16);
    // Taking the focus would make the first entry current: nothing is
    // highlighted until the driver touches an entry.
    m_pList->setFocusPolicy(Qt::NoFocus);
    m_pOk = FormWidgets::Button(this, QString(), "buttonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &ImportSwaths::buttonOK_clicked);
    connect(m_pList, &QListWidget::itemActivated, this, &ImportSwaths::SwathsListBox_highlighted);
    connect(m_pList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) { SwathsListBox_highlighted(current); });
    connect(m_pCancel, &QPushButton::clicked, this, &ImportSwaths::buttonCancel_clicked);
    init();
}

void ImportSwaths::languageChange()
{
    SetTitle(tr("Import Swaths"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
    m_pLabel->setText(tr("Available Swaths"));
}

void ImportSwaths::init()
{
    setFixedSize(640, 480);
    move(0, 0);
    const QString folder = Folder();
    ListFilesInDirectory(folder, m_FileList, "*.SHP", nullptr, false);
    for (const QString& file : m_FileList)
        RepairExtensions(folder, QFileInfo(file).completeBaseName());
    ListFilesInDirectory(folder, m_FileList, "*.shp", nullptr, false);
    std::sort(m_FileList.begin(), m_FileList.end());
    for (const QString& file : m_FileList)
        m_pList->addItem(QFileInfo(file).completeBaseName());
    m_pList->setCurrentRow(-1);
    m_pOk->setEnabled(false);
}

void ImportSwaths::SwathsListBox_highlighted(QListWidgetItem* item)
{
    if (item)
        m_pOk->setEnabled(true);
}

void ImportSwaths::buttonOK_clicked()
{
    QListWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    m_SelectedName = item->text();
    accept();
}

void ImportSwaths::buttonCancel_clicked()
{
    reject();
}
