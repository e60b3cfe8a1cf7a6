/*
 * Shows the varieties beside a summary of which rows carry them, and lets the operator add, edit,
 * remove and assign them. SetRowLayout chooses the layout to work on: the caller's, the dialog's
 * own, or the product control plugin's. Assignments change that layout directly, and OK stores the
 * variety list and the row assignments. After a change the handlers rebuild the list or the
 * summary, and both rebuilds also refresh which buttons are enabled. Rows are numbered from 0 in
 * the layout and from 1 on screen.
 */
#include "plugins/System/VarietySetupDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/System/VarietyForms.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

// One holder shared by all dialogs, handed out by reference so that the setter can assign through
// it. Being a local static it is constructed on first use, whichever caller comes first. Until a
// source is set it is empty and tests as false.
std::function<CSectionLayout*()>& ProductLayoutSource()
{
    static std::function<CSectionLayout*()> source;
    return source;
}

// Compares with IsSame rather than by address, so a row matches when it holds another object for
// the same variety. An empty row or a null variety matches nothing; two nulls do not count as
// equal.
bool Carries(CSectionLayout& layout, int row, const CVariety* variety)
{
    const CVariety* carried = layout.GetRowVariety(row);
    return carried && variety && carried->IsSame(variety);
}

} // namespace

void VarietySetupDialog::SetProductLayoutSource(std::function<CSectionLayout*()> source)
{
    ProductLayoutSource() = std::move(source);
}

VarietySetupDialog::VarietySetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "VarietySetupDialog", true)
{
    setFixedSize(640, 480);
    m_list = FormWidgets::Placed<QListWidget>(this, "varietyList", QRect(16, 50, 264, 350));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setIconSize(QSize(24, 24));
    m_addButton = FormWidgets::Button(this, QString(), "pushButton2", QRect(16, 416, 128, 49));
    m_removeButton = FormWidgets::Button(this, QString(), "pushButton2_2", QRect(152, 416, 128, 49));
    m_editButton = FormWidgets::Button(this, QString(), "varietyEditButton", QRect(304, 52, 152, 49));
    m_assignButton = FormWidgets::Button(this, QString(), "varietyAssignmentButton", QRect(304, 112, 152, 49));
    m_clearButton = FormWidgets::Button(this, QString(), "clearAllButton", QRect(464, 112, 152, 49));
    m_summary = FormWidgets::Label(this, QString(), "textVarietyAssignment", QRect(310, 180, 310, 230));
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // UpdateAssignmentText writes an HTML table here, so the format is fixed and not left to
    // detection.
    m_summary->setTextFormat(Qt::RichText);
    m_okButton = FormWidgets::Button(this, QString(), "okButton", QRect(496, 416, 129, 49));
    // Needs the buttons above to exist, as do the two updates at the end of the constructor.
    languageChange();
    SetTitle("Variety Setup");
    connect(m_addButton, &QPushButton::clicked, this, &VarietySetupDialog::onAddButton_clicked);
    connect(m_removeButton, &QPushButton::clicked, this, &VarietySetupDialog::onRemoveButton_clicked);
    connect(m_editButton, &QPushButton::clicked, this, &VarietySetupDialog::varietyEditButton_clicked);
    connect(m_assignButton, &QPushButton::clicked, this, &VarietySetupDialog::varietyAssignmentButton_clicked);
    connect(m_clearButton, &QPushButton::clicked, this, &VarietySetupDialog::onClearAllClick);
    connect(m_okButton, &QPushButton::clicked, this, &VarietySetupDialog::onOkClick);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    UpdateVarietyList();
    UpdateAssignmentText();
}

// Runs on every change of the current list row and at the end of each rebuild, so a handler that
// alters rows or varieties need not set button states itself.
void VarietySetupDialog::UpdateButtons()
{
    // A button with nothing to act on is disabled: Edit, Assign and Remove
    // need a variety chosen in the list, Clear Assignments a row that
    // carries one.
    const bool chosen = m_list->currentItem() != nullptr;
    m_addButton->setEnabled(Varieties() != nullptr);
    m_editButton->setEnabled(chosen);
    m_removeButton->setEnabled(chosen);
    m_assignButton->setEnabled(chosen && m_layout && m_layout->GetRowCount() > 0);
    bool assigned = false;
    // Stops at the first row that carries a variety; without a layout the loop does not run and
    // Clear Assignments stays disabled.
    for (int row = 0; m_layout && row < m_layout->GetRowCount() && !assigned; ++row)
        assigned = m_layout->GetRowVariety(row) != nullptr;
    m_clearButton->setEnabled(assigned);
}

VarietySetupDialog::~VarietySetupDialog() = default;

void VarietySetupDialog::languageChange()
{
    setWindowTitle(tr("Variety Setup Dialog"));
    m_addButton->setText(tr("Add"));
    m_removeButton->setText(tr("Remove"));
    m_editButton->setText(tr("Edit"));
    m_assignButton->setText(tr("Assign"));
    m_clearButton->setText(tr("Clear Assignments"));
    m_okButton->setText(tr("OK"));
}

CVarietyList* VarietySetupDialog::Varieties()
{
    return CSystemPlugin::GetVarieties();
}

// Picks the layout in rising priority: one built here when the caller passes null, the caller's,
// then the product control plugin's if that plugin is active and its source returns one. A layout
// from outside is not owned and must stay alive while the dialog uses it.
void VarietySetupDialog::SetRowLayout(CSectionLayout* layout)
{
    CSectionLayout* candidate = layout;
    if (!candidate) {
        // Replacing the own layout frees the previous one, which m_layout may still point to until
        // it is set below. Nothing in between may read through m_layout.
        m_ownLayout = std::make_unique<CSectionLayout>();
        if (const CImplement* implement = COperationsManager::CurrentImplement()) {
            m_ownLayout->SetSectionWidth(0, implement->getApplicationWidth());
            // The rows are set up before the stored assignments are loaded into them.
            m_ownLayout->SetRowCount(implement->getRows());
        }
        if (CVarietyList* varieties = Varieties())
            varieties->LoadRowAssignments(m_ownLayout.get());
        candidate = m_ownLayout.get();
    }
    if (GuiServices::IsPluginActive(kProductControlPlugin) && ProductLayoutSource())
        if (CSectionLayout* product = ProductLayoutSource()())
            candidate = product;
    m_layout = candidate;
    if (m_layout) {
        bool unassigned = false;
        for (int row = 0; row < m_layout->GetRowCount() && !unassigned; ++row)
            unassigned = !m_layout->GetRowVariety(row);
        // An outside layout with at least one empty row gets the stored assignments loaded; one
        // whose rows are all taken is left as it is. The own layout was already loaded above.
        if (unassigned && m_layout != m_ownLayout.get())
            if (CVarietyList* varieties = Varieties())
                varieties->LoadRowAssignments(m_layout);
    }
    UpdateAssignmentText();
}

int VarietySetupDialog::RowCount() const
{
    return m_layout ? m_layout->GetRowCount() : 0;
}

// Rebuilds the list in the order of the variety list, because the button handlers use the current
// list row directly as the variety's index.
void VarietySetupDialog::UpdateVarietyList()
{
    m_list->clear();
    CVarietyList* varieties = Varieties();
    const int count = varieties ? varieties->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const CVariety* variety = varieties->GetVariety(i);
        if (!variety)
            continue;
        QPixmap swatch(24, 24);
        swatch.fill(QColor(variety->GetColour()));
        m_list->addItem(new QListWidgetItem(QIcon(swatch), variety->GetName()));
    }
    // Clearing the list lost the selection, so it is put back from m_current, clamped to what is
    // left: with m_current 4 and four entries, row 3 is chosen. The count test matters, as
    // std::clamp needs an upper bound not below the lower.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::clamp(m_current, 0, m_list->count() - 1));
    UpdateButtons();
}

// Without a layout Assign is hidden and the summary text is left untouched. Otherwise the whole
// table is written anew.
void VarietySetupDialog::UpdateAssignmentText()
{
    UpdateButtons();
    if (!m_layout) {
        m_assignButton->hide();
        return;
    }
    m_assignButton->show();
    // The cells stand a little wider apart than the rich text's default,
    // so each variety's rows keep clear of the longest name (a name that
    // ends in a number would run into them).
    QString text = QStringLiteral("<html><table cellspacing=\"4\">");
    bool any = false;
    // One walk over the rows: each run of one variety is a group.
    const int rows = m_layout->GetRowCount();
    int first = 0;
    const CVariety* group = rows > 0 ? m_layout->GetRowVariety(0) : nullptr;
    // Runs one step past the last row, so that the group still open there is written too. With 8
    // rows, A on the first four and B on the last two: row 4 closes A as 1 - 4, row 6 closes the
    // empty run without output, row 8 closes B as 7 - 8. The 0-based row that ends a group is also
    // the 1-based number of its last member.
    for (int row = 1; row <= rows; ++row) {
        const CVariety* variety = row < rows ? m_layout->GetRowVariety(row) : nullptr;
        if (row < rows && variety == group)
            continue;
        if (group) {
            // The name is the operator's text: shown as text, never as markup.
            text += QStringLiteral("<tr><td>") + group->GetName().toHtmlEscaped() + QStringLiteral("</td><td>") +
                    QStringLiteral("</td><td>") + QStringLiteral("%1 - %2").arg(first + 1).arg(row) +
                    QStringLiteral("</td></tr>\n");
            any = true;
        }
        first = row;
        group = variety;
    }
    if (!any)
        text += QStringLiteral("<tr><td>") + tr("No Varieties Assigned.") + QStringLiteral("</td></tr>");
    text += QStringLiteral("</table></html>");
    m_summary->setText(text);
}

// Checks for the list before allocating, so a failed call creates nothing. The new variety is
// handed to the list and the dialog keeps no pointer to it.
bool VarietySetupDialog::AddVarietyNamed(const QString& name)
{
    CVarietyList* varieties = Varieties();
    if (!varieties)
        return false;
    auto* variety = new CVariety();
    variety->SetName(name);
    variety->SetColour(kNewVarietyColour);
    varieties->Add(variety);
    UpdateVarietyList();
    return true;
}

void VarietySetupDialog::onAddButton_clicked()
{
    Keyboard keyboard(nullptr);
    keyboard.SetTitle(tr("Enter Variety Name"));
    keyboard.SetText(tr("New Variety"));
    if (keyboard.exec() == QDialog::Accepted)
        AddVarietyNamed(keyboard.GetText());
}

// Empties the rows that carry this variety and leaves the others alone. The caller refreshes the
// summary.
void VarietySetupDialog::ClearRowsOf(const CVariety* variety)
{
    if (!m_layout)
        return;
    for (int row = 0; row < m_layout->GetRowCount(); ++row)
        if (Carries(*m_layout, row, variety))
            m_layout->SetRowVariety(row, nullptr);
}

// Returns false, with nothing changed, when there is no such variety or the system plugin reports
// it in use. Without a plugin instance that test is skipped.
bool VarietySetupDialog::RemoveVarietyAt(int index)
{
    CVarietyList* varieties = Varieties();
    CVariety* variety = varieties ? varieties->GetVariety(index) : nullptr;
    if (!variety)
        return false;
    CSystemPlugin* system = CSystemPlugin::Instance();
    if (system && !system->IsVarietyUnused(variety))
        return false;
    // The edited layout must not go on naming the variety once it is gone.
    ClearRowsOf(variety);
    // Keeps the selection at the same place: after removing index 2 the former index 3 is
    // selected, and after removing the last entry the new last one is.
    m_current = index;
    varieties->Remove(index);
    UpdateVarietyList();
    UpdateAssignmentText();
    return true;
}

void VarietySetupDialog::onRemoveButton_clicked()
{
    const int index = m_list->currentRow();
    QListWidgetItem* item = m_list->currentItem();
    CVarietyList* varieties = Varieties();
    CVariety* variety = varieties ? varieties->GetVariety(index) : nullptr;
    if (!item || !variety)
        return;
    CSystemPlugin* system = CSystemPlugin::Instance();
    // Tested before the question, so the operator is not asked to confirm a removal that would be
    // refused. RemoveVarietyAt tests again because it can also be called directly.
    if (system && !system->IsVarietyUnused(variety)) {
        CMessageBox::Information(this, tr("Can't delete a variety that is currently assigned!"), CMessageBox::eOk);
        return;
    }
    QString question = tr("Are you sure you want to delete the variety: %VARIETY%?");
    // The name is put in after translation, so a translated text has to keep the %VARIETY% mark.
    question.replace(QLatin1String("%VARIETY%"), item->text());
    // 0 stands for the first button, the one that deletes.
    if (CMessageBox::QuestionCustom(this, question, tr("Yes, Delete"), tr("No")) == 0)
        RemoveVarietyAt(index);
}

void VarietySetupDialog::varietyEditButton_clicked()
{
    const int index = m_list->currentRow();
    CVarietyList* varieties = Varieties();
    CVariety* variety = varieties ? varieties->GetVariety(index) : nullptr;
    if (index < 0 || !variety)
        return;
    // Remembered so that the rebuild after the edit selects the same variety again.
    m_current = index;
    CVarietyEdit form(this);
    form.SetVariety(variety);
    form.SetTitle(tr("Variety Attributes"));
    if (form.exec() == QDialog::Accepted) {
        UpdateVarietyList();
        UpdateAssignmentText();
    }
}

// Suggests a 1-based, inclusive range for the assignment form. With 8 rows, A on 1 - 4 and the
// rest empty, any variety is offered 5 - 8. With A on 1 - 4 and B on 5 - 8, B is offered its own 5
// - 8, and a variety on no row gets the last row, 8 - 8. Without rows it is 1 - 1, which the form
// can still show.
std::pair<int, int> VarietySetupDialog::ProposedRange(const CVariety* variety) const
{
    const int rows = RowCount();
    if (!m_layout || rows < 1)
        return {1, 1};
    if (variety) {
        // The first group without a variety, else the variety's first group.
        auto groupAt = [this, rows](int row) {
            int last = row;
            const CVariety* carried = m_layout->GetRowVariety(row);
            // Extends the run downwards while the next row holds the same pointer; for an empty
            // start row that means while rows are empty.
            while (last + 1 < rows && m_layout->GetRowVariety(last + 1) == carried)
                ++last;
            return std::make_pair(row + 1, last + 1);
        };
        for (int row = 0; row < rows; ++row)
            if (!m_layout->GetRowVariety(row))
                return groupAt(row);
        for (int row = 0; row < rows; ++row)
            if (Carries(*m_layout, row, variety))
                return groupAt(row);
    }
    return {rows, rows};
}

// Takes 1-based, inclusive rows. An end past the layout is cut back: with 8 rows, 5 to 12 fills 5
// to 8. A start below 1, a start past the last row or an end before the start changes nothing.
void VarietySetupDialog::AssignRows(int index, int start, int end)
{
    CVarietyList* varieties = Varieties();
    CVariety* variety = varieties ? varieties->GetVariety(index) : nullptr;
    const int rows = RowCount();
    const int s = start - 1;
    const int e = std::min(end, rows) - 1;
    if (!m_layout || !variety || s < 0 || e < s)
        return;
    // Has to be worked out before the rows are written, since afterwards every row in the range
    // carries the variety.
    bool already = true;
    for (int row = s; row <= e; ++row)
        already = already && Carries(*m_layout, row, variety);
    for (int row = s; row <= e; ++row)
        m_layout->SetRowVariety(row, variety);
    // With A on rows 1 - 6, assigning A to 2 - 4 clears row 1 and rows 5 - 6. Assigning A to 5 - 8
    // instead includes rows that did not carry it, so nothing is cleared and A covers 1 - 8. The
    // loops stop at the first row without the variety, so a separate group of it further off
    // remains.
    if (already) {
        // A range inside the variety's own group shrinks the group to it.
        for (int row = s - 1; row >= 0 && Carries(*m_layout, row, variety); --row)
            m_layout->SetRowVariety(row, nullptr);
        for (int row = e + 1; row < rows && Carries(*m_layout, row, variety); ++row)
            m_layout->SetRowVariety(row, nullptr);
    }
}

// Opens the range form with the proposed range filled in; leaving it by Cancel changes no row.
void VarietySetupDialog::varietyAssignmentButton_clicked()
{
    const int index = m_list->currentRow();
    CVarietyList* varieties = Varieties();
    CVariety* variety = varieties ? varieties->GetVariety(index) : nullptr;
    if (index < 0 || !variety || !m_layout)
        return;
    m_current = index;
    // The rows are those of the layout edited, whatever the implement has.
    CVarietyAssignment form(RowCount(), this);
    form.SetTitle(tr("Set row range for variety"));
    const std::pair<int, int> range = ProposedRange(variety);
    form.SetRows(range.first, range.second);
    if (form.exec() != QDialog::Accepted)
        return;
    AssignRows(index, form.GetStartRow(), form.GetEndRow());
    UpdateAssignmentText();
}

// Empties the rows in the layout; the stored assignments are not written until OK.
void VarietySetupDialog::onClearAllClick()
{
    if (!m_layout)
        return;
    m_layout->ClearRowVarieties();
    UpdateAssignmentText();
}

// Stores the varieties first, then the rows that refer to them. In layer mode the layout is also
// refreshed before the dialog closes.
void VarietySetupDialog::onOkClick()
{
    if (m_layout) {
        if (CVarietyList* varieties = Varieties()) {
            varieties->Save();
            varieties->SaveRowAssignments(m_layout);
        }
        if (m_layerMode)
            m_layout->RefreshVarieties();
    }
    accept();
}
