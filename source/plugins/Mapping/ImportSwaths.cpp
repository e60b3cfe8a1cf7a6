/*
 * Lists the shapefiles of one card folder in a modal form and hands back the base name of the
 * entry the driver picked. The constructor builds the widgets, sets their texts, connects the
 * signals and then calls init, which repairs file extensions, fills the list and leaves it with
 * nothing chosen. OK stays disabled until an entry becomes current or is activated; pressing it
 * stores the name and accepts the form, which the caller then reads through GetSelectedName.
 */
#include "plugins/Mapping/ImportSwaths.h"

#include "core/Field/Files/FieldFileUtilities.h"
#include "core/GUI/FormWidgets.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"
#include "utilities/FontsAndPalettes.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

const char* const kFolder = "/mnt/cardext/Tillnav/AB Lines/";

} // namespace

QString ImportSwaths::Folder()
{
    return Platform::Path(kFolder);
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
    // The signal also comes with a null current item when the selection is cleared; the handler
    // ignores null, so clearing does not enable OK.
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
    // The repair must come before the second listing: a file found as "North.SHP" can then turn up
    // under "*.shp" as well, and shows in the list as "North".
    ListFilesInDirectory(folder, m_FileList, "*.SHP", nullptr, false);
    for (const QString& file : m_FileList)
        RepairShapefileExtensions(folder, QFileInfo(file).completeBaseName());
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
    // Without a current item the form stays open and the stored name is left as it was.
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
