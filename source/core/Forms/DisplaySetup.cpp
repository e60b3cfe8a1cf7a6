#include "core/Forms/DisplaySetup.h"

#include <QPushButton>

DisplaySetup::DisplaySetup(QWidget* parent) : CBaseDialog(parent, "DisplaySetup", true)
{
    setFixedSize(640, 480);
    SetTitle(tr("Display Setup"));
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pCancel->setGeometry(10, 420, 128, 48);
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setGeometry(500, 420, 128, 48);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}
