/*
 * Builds two modal file forms from one shared layout helper and one shared folder listing. In the
 * selection form a highlighted row sets the stored file name, then the file is opened and its
 * model name decides both the label and whether OK can be pressed. In the save form a tapped row
 * and typed text both end up in the same stored name, which the caller reads after the form
 * closes. Folder and filter are read at the moment FillFileList runs, so they have to be set
 * before it.
 */
#include "core/GUI/VehicleFileForms.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/VehicleProfiles.h"
#include "utilities/FontsAndPalettes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace FormWidgets;

namespace {

QStringList ListFolder(const QString& folder, const QString& filter)
{
    // QDir takes an empty path as the working directory, so without this test an unset folder
    // would list unrelated files.
    if (folder.isEmpty())
        return {};
    // An unset filter widens to every file; subfolders are left out in either case.
    return QDir(folder).entryList(QStringList{filter.isEmpty() ? QStringLiteral("*") : filter}, QDir::Files,
                                  QDir::Name | QDir::IgnoreCase);
}

// The forms' 12-point face, the "Configuration" heading and the file list
// of that height below it; returns the heading.
QLabel* SetUpFileForm(QWidget* form, int listHeight, QListWidget*& list)
{
    QFont twelve = form->font();
    twelve.setPixelSize(12);
    form->setFont(twelve);
    // The heading starts without text; each form's languageChange fills it in.
    QLabel* heading = Label(form, QString(), "textLabelConfig", QRect(10, 40, 350, 30));
    heading->setFont(kFontHelvetica16);
    list = new QListWidget(form);
    list->setObjectName("listBoxVehicleModelFileList");
    list->setGeometry(10, 75, 350, listHeight);
    list->setFont(kFontHelvetica16);
    list->setUniformItemSizes(true);
    return heading;
}

} // namespace

// ---- model selection ----------------------------------------------------------------

CSelectVehicleModelDialog::CSelectVehicleModelDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSelectVehicleModelDialog", true)
{
    m_pHeading = SetUpFileForm(this, 315, m_pList);
    m_pSelectedCaption = Label(this, QString(), "textLabel1", QRect(375, 75, 255, 30));
    QFont fourteen = kFontHelvetica16;
    fourteen.setPixelSize(14);
    m_pSelectedCaption->setFont(fourteen);
    m_pModel = Label(this, QString(), "textLabelVehicleModel", QRect(375, 110, 255, 60));
    m_pModel->setFont(kFontHelvetica16);
    m_pModel->setWordWrap(true);
    // The name comes from a file on the card: shown as text, never as markup.
    m_pModel->setTextFormat(Qt::PlainText);
    m_pCancel = Button(this, QString(), "buttonCancel", QRect(10, 420, 130, 48));
    m_pOk = Button(this, QString(), "buttonOK", QRect(500, 420, 130, 48));
    // Needs all the labels and buttons above to exist, and has to come before SetTitle, which
    // reads the window title set here.
    languageChange();
    SetTitle(windowTitle());
    connect(m_pOk, &QPushButton::clicked, this, &CSelectVehicleModelDialog::onButtonOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CSelectVehicleModelDialog::onButtonCancel);
    // Follows the current row rather than clicks, so a move by keyboard also updates the model.
    connect(m_pList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) { onListBoxSelectionChanged(current); });
}

void CSelectVehicleModelDialog::languageChange()
{
    setWindowTitle(tr("Select Vehicle Model"));
    m_pHeading->setText(tr("Configuration"));
    m_pSelectedCaption->setText(tr("Vehicle Model Selected"));
    // Once a file name is set, the label holds that file's model name or error, which a language
    // change must not overwrite.
    if (m_FileName.isNull())
        m_pModel->setText(tr("No File Selected"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

void CSelectVehicleModelDialog::FillFileList()
{
    const QStringList names = ListFolder(m_Folder, m_Filter);
    // Clearing and selecting a row would otherwise run onListBoxSelectionChanged and read the
    // first file an extra time; the single call to UpdateModelLabel below does the work once.
    const QSignalBlocker block(m_pList);
    m_pList->clear();
    m_pList->addItems(names);
    if (m_pList->count() > 0) {
        m_pList->setCurrentRow(0);
        m_FileName = m_pList->item(0)->text();
    }
    UpdateModelLabel();
}

void CSelectVehicleModelDialog::onListBoxSelectionChanged(QListWidgetItem* item)
{
    // The current item is null when the list loses its current row.
    if (!item)
        return;
    m_FileName = item->text();
    UpdateModelLabel();
}

// Reads the file again on each call and sets label and OK together, so each way out leaves the two
// in agreement.
void CSelectVehicleModelDialog::UpdateModelLabel()
{
    if (m_FileName.isEmpty()) {
        m_pModel->setText(tr("No File Selected"));
        m_pOk->setEnabled(false);
        return;
    }
    QFile file(VehicleProfiles::ProfilePath(m_Folder, m_FileName));
    // An empty path from ProfilePath is treated just like a file that fails to open.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_pModel->setText(tr("Cannot Open File"));
        m_pOk->setEnabled(false);
        return;
    }
    const QString name = VehicleProfiles::ReadModelName(file);
    file.close();
    // A profile whose name the edit form would refuse cannot be chosen.
    if (!VehicleProfiles::ModelNameProblem(StripTrailingNonAlphanumeric(name)).isEmpty()) {
        m_pModel->setText(tr("Invalid Model Name"));
        m_pOk->setEnabled(false);
        return;
    }
    // The label shows the name as read from the file, while the check above was made on the
    // stripped form.
    m_pModel->setText(name);
    m_pOk->setEnabled(true);
}

// ---- saving a configuration -----------------------------------------------------------

CSaveVehicleConfigDialog::CSaveVehicleConfigDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSaveVehicleConfigDialog", true)
{
    // The list is shorter here than in the selection form: it ends at 75 + 240 = 315, which leaves
    // room for the caption at 325 and the entry at 358.
    m_pHeading = SetUpFileForm(this, 240, m_pList);
    m_pNameCaption = Label(this, QString(), "textLabel3", QRect(10, 325, 590, 30));
    m_pNameCaption->setFont(kFontHelvetica16);
    // Supplies the place and size for the name entry, which is attached to it further down.
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName("lineEditSaveFileName");
    placeholder->setGeometry(10, 358, 590, 50);
    placeholder->setFont(kFontHelvetica16);
    m_pCancel = Button(this, QString(), "buttonCancel", QRect(10, 420, 130, 48));
    m_pOk = Button(this, QString(), "buttonOK", QRect(500, 420, 130, 48));
    languageChange();
    SetTitle(windowTitle());
    m_pNameEdit = new CLineEditX(this, "Enter Save Filename");
    m_pNameEdit->setObjectName("saveFileNameEdit");
    m_pNameEdit->Attach(placeholder, 0, 0, 2);
    m_pNameEdit->SetAllowEmpty(true);
    m_pNameEdit->setFont(kFontHelvetica16);
    connect(m_pNameEdit, &CLineEditX::ValueChanged, this, &CSaveVehicleConfigDialog::onSaveFilenameValueChanged);
    connect(m_pOk, &QPushButton::clicked, this, &CSaveVehicleConfigDialog::onButtonOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CSaveVehicleConfigDialog::onButtonCancel);
    // Listens for clicks, not for a change of row, so filling the list leaves the name alone and
    // tapping the row that is already current brings its name back after typing.
    connect(m_pList, &QListWidget::itemClicked, this, &CSaveVehicleConfigDialog::onListBoxSelectionChanged);
}

void CSaveVehicleConfigDialog::languageChange()
{
    setWindowTitle(tr("Save Vehicle Configuration"));
    m_pHeading->setText(tr("Configuration"));
    m_pNameCaption->setText(tr("Filename"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

void CSaveVehicleConfigDialog::FillFileList()
{
    m_pList->clear();
    m_pList->addItems(ListFolder(m_Folder, m_Filter));
}

void CSaveVehicleConfigDialog::SetFileName(const QString& name)
{
    m_FileName = name;
    m_pNameEdit->SetString(name);
}

void CSaveVehicleConfigDialog::onListBoxSelectionChanged(QListWidgetItem* item)
{
    if (item)
        SetFileName(item->text());
}

void CSaveVehicleConfigDialog::onSaveFilenameValueChanged()
{
    m_FileName = m_pNameEdit->GetString();
    // The test is case-sensitive and matches anywhere in the name: "field1" becomes "field1.cfg",
    // "a.cfg.bak" stays as it is. It also ends the matter if setting the completed name announces
    // another change, since the second pass returns here.
    if (m_FileName.contains(QLatin1String(".cfg")))
        return;
    SetFileName(m_FileName + QStringLiteral(".cfg"));
}
