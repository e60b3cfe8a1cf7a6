/*
 * Lets the operator pick, type or remove a configuration file name, and leaves the backup or
 * restore itself to the caller, who reads the name after the dialog is accepted. The list, the
 * name field and setFileName all feed one stored name, and updateButtons follows each change to
 * decide which buttons can be pressed. The constructor runs init, which empties folder, filter and
 * name, so the caller sets folder and filter afterwards and then fills the list. The chosen name
 * is checked again, against the card as it is then, when OK or Remove is pressed.
 */
#include "plugins/PDControl/SaveKeltoConfigDialog.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "utilities/FileUtilities.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

namespace {

// The context is spelled out because these texts are looked up from a free function; it has to
// stay equal to the class name under which the translations are filed.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CSaveKeltoConfigDialog", text);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& place)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

} // namespace

// languageChange comes before init because init copies the window title into the form's title. The
// name field itself is made in init, over the plain line edit placed here.
CSaveKeltoConfigDialog::CSaveKeltoConfigDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSaveKeltoConfigDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    m_pConfigListLabel = new QLabel(this);
    m_pConfigListLabel->setObjectName("labelConfigList");
    m_pConfigListLabel->setGeometry(10, top, 300, 30);
    m_pList = new QListWidget(this);
    m_pList->setObjectName("listBoxKeltoConfigFileList");
    m_pList->setGeometry(10, top + 32, 300, 360);
    m_pFileNameLabel = new QLabel(this);
    m_pFileNameLabel->setObjectName("labelFileName");
    m_pFileNameLabel->setGeometry(320, top, 310, 30);
    m_pNamePlace = new QLineEdit(this);
    m_pNamePlace->setObjectName("lineEditSaveFileName");
    m_pNamePlace->setGeometry(320, top + 32, 310, 40);
    m_pFileInfo = new QLabel(this);
    m_pFileInfo->setObjectName("fileInfoLabel");
    QFont infoFont = kFontHelvetica16;
    infoFont.setPixelSize(14);
    m_pFileInfo->setFont(infoFont);
    m_pFileInfo->setWordWrap(true);
    m_pFileInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // File names and file contents come from the card: shown as they are.
    m_pFileInfo->setTextFormat(Qt::PlainText);
    m_pFileInfo->setGeometry(320, top + 80, 310, 250);
    // Cancel on the left and OK on the right, as on every other form.
    m_pCancel = MakeButton(this, "buttonCancel", QRect(320, 420, 100, 50));
    m_pRemove = MakeButton(this, "buttonRemove", QRect(425, 420, 100, 50));
    m_pOk = MakeButton(this, "buttonOK", QRect(530, 420, 100, 50));

    connect(m_pOk, &QPushButton::clicked, this, &CSaveKeltoConfigDialog::onButtonOK);
    connect(m_pCancel, &QPushButton::clicked, this, &CSaveKeltoConfigDialog::onButtonCancel);
    connect(m_pRemove, &QPushButton::clicked, this, &CSaveKeltoConfigDialog::onButtonRemove);
    // The name and the summary follow the entry the operator selects. The
    // row the list makes current as it takes the focus is no choice: it
    // would put a saved file's name over the proposed one.
    connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] {
        // An empty selection is passed on as null, which only refreshes the buttons and leaves
        // name and summary alone.
        const QList<QListWidgetItem*> selected = m_pList->selectedItems();
        onListBoxSelectionChanged(selected.isEmpty() ? nullptr : selected.first());
    });
    languageChange();
    init();
}

CSaveKeltoConfigDialog::~CSaveKeltoConfigDialog() = default;

// Writes the neutral texts. setMode puts its own title, tip and OK caption over them, so it has to
// run after this.
void CSaveKeltoConfigDialog::languageChange()
{
    setWindowTitle(Tr("Save Multi-Application Control Configuration"));
    m_pConfigListLabel->setText(Tr("Configuration"));
    m_pFileNameLabel->setText(Tr("Filename"));
    m_pFileInfo->setText(Tr("File Info"));
    m_pOk->setText(Tr("OK"));
    m_pCancel->setText(Tr("Cancel"));
    m_pRemove->setText(Tr("Remove"));
}

void CSaveKeltoConfigDialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pConfigListLabel, m_pFileNameLabel, m_pList, m_pNamePlace,
                                                           m_pOk, m_pCancel, m_pRemove})
        widget->setFont(kFontHelvetica16);
    m_pRemove->setEnabled(false);
    m_pFileInfo->clear();
    m_folder.clear();
    m_filter.clear();
    m_fileName.clear();
    m_mode = eModeSave;
    m_pList->clear();
    // Made once only, so a repeated init neither stacks a second field on the first nor connects
    // the signal twice.
    if (!m_pNameEdit) {
        m_pNameEdit = new CLineEditX(this, QT_TR_NOOP("Enter Save Filename"));
        m_pNameEdit->setObjectName("saveFileNameEdit");
        m_pNameEdit->setGeometry(m_pNamePlace->geometry());
        m_pNameEdit->Attach(m_pNamePlace, eText, 0, 0);
        m_pNameEdit->SetString(QString());
        // The form's own font, as on its list: a proposed name (time stamp,
        // model code and serial) fits the field whole.
        m_pNameEdit->setFont(kFontHelvetica16);
        // Connected last, so the blank text set above cannot reach the handler.
        connect(m_pNameEdit, &CLineEditX::ValueChanged, this, &CSaveKeltoConfigDialog::onSaveFilenameValueChanged);
    }
    updateButtons();
}

// Any mode other than restore gets the save texts. In restore mode the field is locked, so the
// operator can take a name only from the list, not type one.
void CSaveKeltoConfigDialog::setMode(int mode)
{
    m_mode = mode;
    if (mode == eModeRestore) {
        SetTitle(Tr("Restore Multi-Application Control Configuration"));
        m_pNameEdit->setEnabled(false);
        m_pFileInfo->setText(Tr("TIP: From the list on the left, select the configuration to restore and then press OK."));
        m_pOk->setText(Tr("Restore"));
    } else {
        SetTitle(Tr("Save Multi-Application Control Configuration"));
        m_pNameEdit->setEnabled(true);
        m_pFileInfo->setText(Tr("TIP: Enter a name to save the configuration to or select a configuration to "
                                "overwrite from the list on the left."));
        m_pOk->setText(Tr("Save"));
    }
}

// The name is taken unchecked; one that is not plain still shows in the field but leaves OK
// disabled.
void CSaveKeltoConfigDialog::setFileName(const QString& name)
{
    m_fileName = name;
    m_pNameEdit->SetString(name);
    updateButtons();
}

// Needs folder and filter to be set. The old entries are cleared first, so filling again, for
// instance after a backup, gives no duplicates, but the selection is lost.
void CSaveKeltoConfigDialog::fillList()
{
    QStringList names;
    ListFilesInDirectory(m_folder, names, m_filter, nullptr, false);
    m_pList->clear();
    m_pList->addItems(names);
}

// PathOf only joins folder and name, so this test is what keeps a path inside the folder: "a.cfg"
// passes, while "sub/a.cfg", "../a.cfg" and ".." do not.
bool CSaveKeltoConfigDialog::IsPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

// OK depends on the text in the field, Remove on a selected list entry. A typed name can therefore
// enable OK with nothing selected.
void CSaveKeltoConfigDialog::updateButtons()
{
    const QString text = m_pNameEdit ? m_pNameEdit->GetString() : QString();
    m_pOk->setEnabled(IsPlainName(text));
    m_pRemove->setEnabled(!m_pList->selectedItems().isEmpty());
}

void CSaveKeltoConfigDialog::onListBoxSelectionChanged(QListWidgetItem* item)
{
    if (!item) {
        updateButtons();
        return;
    }
    m_fileName = item->text();
    m_pNameEdit->SetString(m_fileName);
    const QString path = PathOf(m_fileName);
    // The summary is read from the file at each selection. If the entry is no longer a file on the
    // card, the text shown before stays.
    if (IsPlainName(m_fileName) && QFileInfo(path).isFile()) {
        KeltoSavedConfiguration::SConfiguration saved;
        std::string why;
        if (KeltoSavedConfiguration::Read(path.toStdString(), saved, why) == KeltoSavedConfiguration::EReadResult::Loaded) {
            m_pFileInfo->setText(Tr("Model") + " " + CKeltoConfig::GetWSMTModelCode(saved.model) + "\n" + Tr("Serial") +
                                 " " + QString::number(saved.serial) + "\n" + Tr("Modules") + " " +
                                 QString::number(saved.moduleCount) + "\n" + Tr("Materials") + " " +
                                 QString::number(saved.materialCount));
        } else {
            // An unreadable file can still be chosen, since OK looks only at the name; the reason
            // goes to the log and the operator sees a short text.
            CProgramLog::Log(eLogInfo, "Saved configuration %s: %s", path.toLocal8Bit().constData(), why.c_str());
            m_pFileInfo->setText(Tr("No information."));
        }
    }
    updateButtons();
}

// "field1" becomes "field1.cfg". The new text goes back through setFileName, and should the field
// signal that change as well, the name now holds ".cfg" and the second pass ends here.
void CSaveKeltoConfigDialog::onSaveFilenameValueChanged()
{
    m_fileName = m_pNameEdit->GetString();
    updateButtons();
    if (!m_fileName.isEmpty() && !m_fileName.contains(".cfg"))
        setFileName(m_fileName + ".cfg");
}

// Save mode accepts a new name at once and an existing file only after a yes; a directory of that
// name is refused. Restore mode accepts only an existing file. In each refusal the dialog stays
// open with the name kept.
void CSaveKeltoConfigDialog::onButtonOK()
{
    if (!IsPlainName(m_fileName)) {
        CProgramLog::Log(eLogInfo, "Saved configuration: the name \"%s\" is not a file name of the folder",
                         m_fileName.toLocal8Bit().constData());
        updateButtons();
        return;
    }
    // Looked up at the press rather than taken from the list, so a file that has come or gone
    // since the list was filled is noticed.
    const QFileInfo file(PathOf(m_fileName));
    if (m_mode == eModeSave && file.exists()) {
        if (!file.isFile()) {
            CMessageBox::Information(this, Tr("Cannot find the file") + " " + m_fileName + ".", CMessageBox::eOk);
            return;
        }
        // The backup replaces the old file through a temporary one, so the
        // old file stays whole until the new one is complete.
        if (CMessageBox::Question(this, m_fileName + " " + Tr("already exists. Do you wish to overwrite it?"),
                                  CMessageBox::eYes, CMessageBox::eNo) != CMessageBox::eYes)
            return;
        accept();
        return;
    }
    if (m_mode == eModeRestore && !file.isFile()) {
        CMessageBox::Information(this, Tr("Cannot find the file") + " " + m_fileName + ".", CMessageBox::eOk);
        return;
    }
    accept();
}

void CSaveKeltoConfigDialog::onButtonCancel()
{
    reject();
}

void CSaveKeltoConfigDialog::onButtonRemove()
{
    // Built before anything is cleared, because the name is emptied once the file is gone.
    const QString path = PathOf(m_fileName);
    if (IsPlainName(m_fileName) && QFileInfo(path).isFile()) {
        if (CMessageBox::Question(this, Tr("The file ") + " " + m_fileName + " " + "will be removed. Are you sure?",
                                  CMessageBox::eYes, CMessageBox::eNo) == CMessageBox::eYes) {
            if (QFile::remove(path)) {
                // findItems returns a list of its own, so entries can be taken out during the
                // loop. takeItem hands the entry over to the caller, hence the delete.
                const QList<QListWidgetItem*> items = m_pList->findItems(m_fileName, Qt::MatchExactly);
                for (QListWidgetItem* item : items)
                    delete m_pList->takeItem(m_pList->row(item));
                // Taking out the current row can make the list select a neighbour, and the
                // selection handler would then put that name in the field. So the selection is
                // dropped first and the name and field are emptied after it.
                m_pList->setCurrentItem(nullptr);
                m_fileName.clear();
                m_pNameEdit->SetString(QString());
            } else {
                CMessageBox::Information(this, Tr("Unable to remove ") + m_fileName, CMessageBox::eOk);
            }
        }
    } else {
        CMessageBox::Information(this, Tr("File not found."), CMessageBox::eOk);
    }
    updateButtons();
}
