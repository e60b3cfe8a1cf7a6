#include "core/Forms/MouseCalibrationDlg.h"

#include <QLabel>
#include <QPushButton>

CMouseCalibrationDlg::CMouseCalibrationDlg(QWidget* parent) : CBaseDialog(parent, "CMouseCalibrationDlg", true)
{
    setFixedSize(640, 480);
    SetTitle(tr("Screen Calibration"));
    m_pText = new QLabel(tr("Touch the centre of each target as it appears."), this);
    m_pText->setObjectName(QStringLiteral("instructionLabel"));
    m_pText->setAlignment(Qt::AlignCenter);
    m_pText->setGeometry(0, 200, 640, 48);
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pCancel->setGeometry(10, 420, 128, 48);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}
