/*
 * Shows a two-entry list and copies the choice into the field's boundaries flag on OK; Cancel
 * leaves the flag as it was. The list position is the value, 0 for disabled and 1 for enabled, so
 * init, onOKClick and the order in which languageChange adds the entries must agree. The
 * constructor calls languageChange before init, as there is no entry to select until the texts are
 * in.
 */
#include "core/Forms/BoundarySetupDialog.h"

#include "core/Field/Field.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

CBoundarySetupDialog::CBoundarySetupDialog(QWidget* parent, const char* name, CField* field)
    : CBaseDialog(parent, name ? name : "CBoundarySetupDialog", true),
      m_pField(field ? field : GuiServices::Field())
{
    setFixedSize(640, 480);
    move(0, 0);
    m_pLabel = FormWidgets::Label(this, QString(), "boundariesLabel", QRect(40, 120, 220, 48));
    m_pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pList = FormWidgets::Placed<QComboBox>(this, "boundaryEnableDisableComboBox", QRect(280, 120, 220, 48));
    m_pList->setEditable(false);
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    connect(m_pOk, &QPushButton::clicked, this, &CBoundarySetupDialog::onOKClick);
    connect(m_pCancel, &QPushButton::clicked, this, &CBoundarySetupDialog::onCancelClick);
    languageChange();
    init();
}

void CBoundarySetupDialog::init()
{
    SetTitle(windowTitle());
    m_pList->setCurrentIndex(m_pField && m_pField->GetBoundariesEnabled() ? 1 : 0);
}

void CBoundarySetupDialog::onOKClick()
{
    if (m_pField)
        m_pField->SetBoundariesEnabled(m_pList->currentIndex() == 1);
    accept();
}

void CBoundarySetupDialog::onCancelClick()
{
    reject();
}

void CBoundarySetupDialog::languageChange()
{
    setWindowTitle(tr("Boundary Setup"));
    SetTitle(tr("Boundary Setup"));
    m_pLabel->setText(tr("Boundaries"));
    // Clearing the list loses its position, so it is kept and set again. On the first call the
    // list is still empty, current is -1 and init makes the choice.
    const int current = m_pList->currentIndex();
    m_pList->clear();
    m_pList->addItem(tr("Disabled"));
    m_pList->addItem(tr("Enabled"));
    if (current >= 0)
        m_pList->setCurrentIndex(current);
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}
