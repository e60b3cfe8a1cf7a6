#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include "core/GUI/RootWindow.h"
#include "plugins/Steerline/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

CSteerlineCalibrationDialog::CSteerlineCalibrationDialog(QWidget* parent, int purpose)
    : CBaseDialog(parent, "steerlineCalibrationDialog", true)
{
    SetTitle(tr("Vehicle Calibration"));
    m_pControllerLabel = new QLabel(this);
    m_pControllerLabel->setObjectName(QStringLiteral("controllerLabel"));
    m_pControllerLabel->setGeometry(20, kTitleHeight + 16, 600, 32);
    m_pControllerLabel->setFont(kFontHelvetica16);

    m_pOKButton = new QPushButton(tr("OK"), this);
    m_pOKButton->setObjectName(QStringLiteral("okButton"));
    m_pOKButton->setGeometry(400, 416, 104, 48);
    m_pOKButton->setFont(kFontHelvetica16);
    m_pOKButton->setFocusPolicy(Qt::NoFocus);
    m_pCancelButton = new QPushButton(tr("Cancel"), this);
    m_pCancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_pCancelButton->setGeometry(520, 416, 104, 48);
    m_pCancelButton->setFont(kFontHelvetica16);
    m_pCancelButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pOKButton, &QPushButton::clicked, this, &CSteerlineCalibrationDialog::onOKClick);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CSteerlineCalibrationDialog::onCancelClick);

    SetPurpose(purpose);
}

void CSteerlineCalibrationDialog::SetPurpose(int purpose)
{
    if (purpose != eSteeringPurposeVehicle && purpose != eSteeringPurposeImplement) {
        CProgramLog::Log(eLogWarning, "Vehicle Calibration: unknown controller purpose %d, using the vehicle's",
                         purpose);
        purpose = eSteeringPurposeVehicle;
    }
    m_nPurpose = purpose;
    m_pControllerLabel->setText(IsImplement() ? tr("Implement controller") : tr("Vehicle controller"));
}

bool CSteerlineCalibrationDialog::IsImplement() const
{
    return m_nPurpose == eSteeringPurposeImplement;
}

void CSteerlineCalibrationDialog::CentreOn(QWidget* window)
{
    if (!window)
        window = CRootWindow::Instance();
    QRect area;
    if (window)
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    else
        return;
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

int CSteerlineCalibrationDialog::Run(QWidget* parent, int purpose)
{
    CSteerlineCalibrationDialog form(parent, purpose);
    form.CentreOn(parent ? parent->window() : nullptr);
    CProgramLog::Log(eLogDetail, "Vehicle Calibration opened for purpose %d", form.GetPurpose());
    return form.exec();
}

void CSteerlineCalibrationDialog::onOKClick()
{
    accept();
}

void CSteerlineCalibrationDialog::onCancelClick()
{
    reject();
}
