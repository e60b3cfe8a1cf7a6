#include "core/Forms/BoundarySetupDialog.h"

#include "core/GUI/FormWidgets.h"

#include <QPushButton>

CBoundarySetupDialog::CBoundarySetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CBoundarySetupDialog", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    languageChange();
}

void CBoundarySetupDialog::languageChange()
{
    SetTitle(tr("Boundary Setup"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}
