/*
 * Edits the name lists in a tree whose items are the working copy: the buttons change only the
 * tree and set m_changed, and OK turns the tree back into the file. Sections and entries are told
 * apart by the number stored under kSectionRole, which decides what each button may do. The lists
 * come from the dictionary object, while the file is created when absent and must open for reading
 * before the tree is filled. Names pass IsStorable before they enter the tree, because OK writes
 * them as Latin-1 text.
 */
#include "core/Forms/DataDictionarySetup.h"

#include "core/Field/DataDictionary.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Holds the section number, from 0 up, on a section's item and -1 on an entry's.
constexpr int kSectionRole = Qt::UserRole + 1;
const char* const kDefaultContent = "[Client]\r\n[Farm]\r\n[Field]\r\n[Event]\r\n[Operator]\r\n[Material]";

// A null item gives -1, the same as an entry, so callers test for null before they take a negative
// result for an entry.
int SectionOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kSectionRole).toInt() : -1;
}

} // namespace

CDataDictionarySetup::CDataDictionarySetup(QWidget* parent, const char* name, const CDataDictionary* dictionary)
    : CBaseDialog(parent, name, true)
{
    setFixedSize(640, 480);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("dataDictionaryView"));
    m_pTree->setGeometry(10, 50, 470, 390);
    m_pTree->setColumnCount(1);
    // The column spans the view beside the vertical scroll bar (the 25
    // sections always need it) and no more: entries that fit need no
    // sideways scroll bar, which would take a row of the tree.
    m_pTree->setColumnWidth(0, m_pTree->width() - 2 * m_pTree->frameWidth() -
                                   m_pTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pTree));
    m_pTree->header()->hide();
    m_pTree->setSortingEnabled(false);
    m_pNew = FormWidgets::Button(this, QString(), QStringLiteral("newButton"), QRect(500, 50, 128, 48));
    m_pEdit = FormWidgets::Button(this, QString(), QStringLiteral("editButton"), QRect(500, 120, 128, 48));
    m_pDelete = FormWidgets::Button(this, QString(), QStringLiteral("deleteButton"), QRect(500, 350, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), QStringLiteral("okButton"), QRect(500, 420, 128, 48));
    connect(m_pNew, &QPushButton::clicked, this, &CDataDictionarySetup::newButtonClicked);
    connect(m_pEdit, &QPushButton::clicked, this, &CDataDictionarySetup::editButtonClicked);
    connect(m_pDelete, &QPushButton::clicked, this, &CDataDictionarySetup::deleteButtonClicked);
    connect(m_pOk, &QPushButton::clicked, this, &CDataDictionarySetup::OkButtonClicked);
    connect(m_pTree, &QTreeWidget::itemSelectionChanged, this,
            &CDataDictionarySetup::dataDictionaryView_selectionChanged);
    languageChange();
    SetTitle(tr("Data Dictionary Setup"));

    // The file is created before the read test below, so a first use with a writable folder still
    // gets a filled tree.
    const QString path = FilePath();
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kDefaultContent);
        else
            CProgramLog::Log(eLogDetail, "Cannot create the data dictionary %s", path.toLocal8Bit().constData());
    }
    if (!dictionary)
        dictionary = GuiServices::DataDictionary();
    static const CDataDictionary empty;
    // Opened only to see whether it can be read; the names shown are those of the dictionary
    // object. When it cannot be read the tree stays empty, New, Edit and Delete find no current
    // item, m_changed stays false and OK writes nothing.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        Fill(dictionary ? *dictionary : empty);
    }
    // Called directly because an empty tree sends no selection signal, and Edit and Delete would
    // stay enabled.
    dataDictionaryView_selectionChanged();
    m_changed = false;
}

QString CDataDictionarySetup::FilePath()
{
    return Platform::Path("/mnt/cardext/Tillnav/Data Dictionary/KVD_DataDictionary.txt");
}

// Characters above 0xff have no Latin-1 code and would be lost when OK writes the file. An empty
// text passes, so the callers test for that themselves.
bool CDataDictionarySetup::IsStorable(const QString& entry)
{
    for (QChar c : entry) {
        if (c == QLatin1Char('[') || c == QLatin1Char(';') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.unicode() > 0xff)
            return false;
    }
    return true;
}

void CDataDictionarySetup::languageChange()
{
    m_pNew->setText(tr("New"));
    m_pEdit->setText(tr("Edit"));
    m_pDelete->setText(tr("Delete"));
    m_pOk->setText(tr("OK"));
}

// Adds the sections in number order, which is also the order OK writes them in. The first section
// ends up current, so New has a target at once while Edit and Delete are off.
void CDataDictionarySetup::Fill(const CDataDictionary& dictionary)
{
    for (int section = 0; section < CDataDictionary::eSectionCount; ++section) {
        auto* item = new QTreeWidgetItem(m_pTree, QStringList(CDataDictionary::SectionName(section)));
        item->setData(0, kSectionRole, section);
        for (const QString& entry : dictionary.GetSection(section)) {
            auto* child = new QTreeWidgetItem(item, QStringList(entry));
            child->setData(0, kSectionRole, -1);
        }
        item->setExpanded(true);
    }
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0));
}

void CDataDictionarySetup::dataDictionaryView_selectionChanged()
{
    const QTreeWidgetItem* item = m_pTree->currentItem();
    const bool entry = item && SectionOf(item) < 0;
    m_pEdit->setEnabled(entry);
    m_pDelete->setEnabled(entry);
}

// Leaves answer untouched when the keyboard is cancelled. An accepted text is trimmed, so one of
// blanks only comes back empty and the callers drop it.
bool CDataDictionarySetup::AskText(const QString& prompt, const QString& initial, QString& answer)
{
    Keyboard keyboard(nullptr);
    keyboard.SetTitle(prompt);
    keyboard.setWindowTitle(prompt);
    keyboard.SetText(initial);
    if (keyboard.exec() != QDialog::Accepted)
        return false;
    answer = keyboard.GetText().trimmed();
    return true;
}

bool CDataDictionarySetup::Refused(const QString& answer)
{
    if (IsStorable(answer))
        return false;
    CMessageBox::WarningCustom(this, tr("A name cannot hold [ ; / or \\ characters."), tr("OK"));
    return true;
}

void CDataDictionarySetup::newButtonClicked()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item)
        return;
    // With an entry current, the new name goes into that entry's section.
    QTreeWidgetItem* section = SectionOf(item) < 0 ? item->parent() : item;
    const QString name = section->text(0);
    QString answer;
    // Cancelled and empty answers end silently; Refused comes last since it shows a message.
    if (!AskText(tr("Enter a new %ITEM%").replace(QLatin1String("%ITEM%"), name), QString(), answer) ||
        answer.isEmpty() || Refused(answer))
        return;
    // Names that differ only in capitals count as the same: "smith" is turned down when the
    // section holds "Smith".
    for (int i = 0; i < section->childCount(); ++i) {
        if (section->child(i)->text(0).compare(answer, Qt::CaseInsensitive) == 0) {
            CMessageBox::WarningCustom(this, tr("%ITEM% already exists for %SECTION%")
                                                 .replace(QLatin1String("%ITEM%"), answer)
                                                 .replace(QLatin1String("%SECTION%"), name),
                                       tr("OK"));
            return;
        }
    }
    auto* child = new QTreeWidgetItem(QStringList(answer));
    child->setData(0, kSectionRole, -1);
    // The new entry goes to the top of its section, and the file keeps that order.
    section->insertChild(0, child);
    m_pTree->setCurrentItem(child);
    m_changed = true;
}

void CDataDictionarySetup::editButtonClicked()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item || SectionOf(item) >= 0)
        return;
    QString answer;
    // The parent exists here: sections have left at the test above, and an entry is created under
    // one.
    const QString prompt = tr("Edit a %ITEM% name").replace(QLatin1String("%ITEM%"), item->parent()->text(0));
    if (!AskText(prompt, item->text(0), answer) || answer.isEmpty() || Refused(answer))
        return;
    item->setText(0, answer);
    m_changed = true;
}

void CDataDictionarySetup::deleteButtonClicked()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item || SectionOf(item) >= 0)
        return;
    const int answer = CMessageBox::InformationCustom(
        this, tr("Do you want to delete %ITEM%?").replace(QLatin1String("%ITEM%"), item->text(0)), tr("Yes"), tr("No"));
    // 0 is the first button, Yes; any other result keeps the entry.
    if (answer != 0)
        return;
    // The selection moves off the entry before it is deleted. The item above is the previous entry
    // or, for the first one, the section itself; in that case Edit and Delete go off.
    QTreeWidgetItem* above = m_pTree->itemAbove(item);
    m_pTree->setCurrentItem(above);
    delete item;
    m_changed = true;
    dataDictionaryView_selectionChanged();
}

void CDataDictionarySetup::OkButtonClicked()
{
    if (m_changed) {
        QFile file(FilePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int s = 0; s < m_pTree->topLevelItemCount(); ++s) {
                const QTreeWidgetItem* section = m_pTree->topLevelItem(s);
                // A section Client with the entry Smith becomes the lines "[Client]", "Smith" and
                // an empty one, each ended by CR LF. Empty sections are written too, so their
                // headings stay in the file.
                file.write("[" + section->text(0).toLatin1() + "]\r\n");
                for (int i = 0; i < section->childCount(); ++i)
                    file.write(section->child(i)->text(0).toLatin1() + "\r\n");
                file.write("\r\n");
            }
            // Closed before the reload so that the buffered text is in the file when the
            // application reads it again.
            file.close();
            GuiServices::ReloadDataDictionary();
        } else {
            CProgramLog::Log(eLogDetail, "Cannot write the data dictionary %s",
                             FilePath().toLocal8Bit().constData());
        }
    }
    accept();
}
