#ifndef PLUGINS_SYSTEM_VARIETYSETUPDIALOG_H
#define PLUGINS_SYSTEM_VARIETYSETUPDIALOG_H

// The seed varieties and which rows sow them: the system's variety list
// (add, remove, edit) and the varieties of the rows of one row layout (the
// layer's, the product control's, or one built from the current implement).
// The list and the rows change at once; OK saves both to the card.
//
// Use: construct, SetLayerMode, SetRowLayout, exec.

#include "core/GUI/BaseDialog.h"
#include "core/Operations/SectionLayout.h"

#include <functional>
#include <memory>
#include <utility>

class CVariety;
class CVarietyList;
class QLabel;
class QListWidget;
class QPushButton;

class VarietySetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kProductControlPlugin = 10;
    static constexpr QRgb kNewVarietyColour = qRgb(255, 102, 102);

    // The product control's row layout while that plugin has one.
    static void SetProductLayoutSource(std::function<CSectionLayout*()> source);

    explicit VarietySetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~VarietySetupDialog() override;

    virtual void SetLayerMode(bool layer) { m_layerMode = layer; }
    // Null: the product control's layout, else one built from the current
    // implement with the saved assignments.
    void SetRowLayout(CSectionLayout* layout);
    CSectionLayout* RowLayout() const { return m_layout; }

    // What the buttons do after their keyboard or question (tests).
    bool AddVarietyNamed(const QString& name);
    // Refused (false) while a product layer has a row of it.
    bool RemoveVarietyAt(int index);
    // The range the Assign button proposes for the variety (1-based).
    std::pair<int, int> ProposedRange(const CVariety* variety) const;
    // Gives rows start .. end (1-based) the variety at index.
    void AssignRows(int index, int start, int end);
    int RowCount() const;

    QListWidget* VarietyList() const { return m_list; }
    QLabel* Summary() const { return m_summary; }
    QPushButton* AssignButton() const { return m_assignButton; }
    QPushButton* OkButton() const { return m_okButton; }

public slots:
    virtual void onOkClick();
    virtual void onAddButton_clicked();
    virtual void onRemoveButton_clicked();
    virtual void varietyEditButton_clicked();
    virtual void varietyAssignmentButton_clicked();
    virtual void onClearAllClick();
    virtual void UpdateAssignmentText();
    virtual void UpdateVarietyList();
    virtual void languageChange();

private:
    static CVarietyList* Varieties();
    void UpdateButtons();
    void ClearRowsOf(const CVariety* variety);

    bool m_layerMode = false;
    CSectionLayout* m_layout = nullptr;
    int m_current = 0;
    std::unique_ptr<CSectionLayout> m_ownLayout;

    QListWidget* m_list;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    QPushButton* m_editButton;
    QPushButton* m_assignButton;
    QPushButton* m_clearButton;
    QLabel* m_summary;
    QPushButton* m_okButton;
};

#endif
