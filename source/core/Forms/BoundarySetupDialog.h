#ifndef CORE_FORMS_BOUNDARYSETUPDIALOG_H
#define CORE_FORMS_BOUNDARYSETUPDIALOG_H

// "Boundary Setup": switches the use of the field's recorded boundary on or
// off (the field object's boundaries flag, held in memory and set again at
// every field selection). The swath management form opens it. GUI thread.

#include "core/GUI/BaseDialog.h"

class CField;
class QComboBox;
class QLabel;
class QPushButton;

class CBoundarySetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // field: the flag's owner; null takes the system's field object.
    explicit CBoundarySetupDialog(QWidget* parent = nullptr, const char* name = nullptr, CField* field = nullptr);

public slots:
    void onOKClick();
    void onCancelClick();
    void languageChange();

private:
    void init();

    CField* m_pField = nullptr;
    QLabel* m_pLabel = nullptr;
    QComboBox* m_pList = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

#endif
