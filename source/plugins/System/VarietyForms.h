#ifndef PLUGINS_SYSTEM_VARIETYFORMS_H
#define PLUGINS_SYSTEM_VARIETYFORMS_H

// The two small forms of the variety setup: one variety's name, colour and
// record-keeping attributes, and the row range a variety is given.

#include "core/GUI/BaseDialog.h"

#include <vector>

class CLineEditX;
class CVariety;
class QLabel;
class QPushButton;
class QScrollArea;

class CVarietyEdit : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kColourCount = 16;
    static const QRgb kColours[kColourCount];
    // Attribute rows below the name: the colour, then the texts and rates.
    static constexpr int kAttributeRows = 33;

    explicit CVarietyEdit(QWidget* parent = nullptr, const char* name = nullptr);

    // The variety stays the list's; its rows are built from it.
    void SetVariety(CVariety* variety);
    CLineEditX* NameField() const { return m_name; }
    // The entry of attribute row (1 to 32), null for another row.
    CLineEditX* AttributeField(int row) const;
    QPushButton* ColourButton() const { return m_colour; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    // Takes colour index (0 to 15) as the colour dialog would.
    void ChooseColour(int index);

public slots:
    void onOkClick();
    void onCancelClick() { reject(); }
    void onColourClick();
    void languageChange();

private:
    CVariety* m_variety = nullptr;
    CLineEditX* m_name = nullptr;
    QPushButton* m_colour = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<CLineEditX*> m_fields; // by row; null for the colour row
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

class CVarietyAssignment : public CBaseDialog
{
    Q_OBJECT

public:
    // rows: the rows of the layout being assigned (at least 1).
    explicit CVarietyAssignment(int rows, QWidget* parent = nullptr, const char* name = nullptr);

    virtual void SetRows(int start, int end);
    int GetStartRow() const { return m_start; }
    int GetEndRow() const { return m_end; }
    CLineEditX* StartField() const { return m_startField; }
    CLineEditX* EndField() const { return m_endField; }
    QPushButton* OkButton() const { return m_okButton; }

public slots:
    void onOkClick();
    void onCancelClick() { reject(); }
    void onRowChanged();
    void languageChange();

private:
    int m_rows;
    int m_start = 1;
    int m_end = 1;
    QLabel* m_startLabel;
    QLabel* m_endLabel;
    CLineEditX* m_startField;
    CLineEditX* m_endField;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

#endif
