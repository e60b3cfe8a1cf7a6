#include "plugins/Steerline/VehicleDiagnosticsDialog.h"

#include "core/GUI/EngageButton.h"
#include "core/GUI/ReadOnlyDial.h"
#include "plugins/Steerline/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QLabel>
#include <QPushButton>

bool CVehicleDiagnosticsDialog::s_bGuidancePage = false;
bool CVehicleDiagnosticsDialog::s_bSteeringPage = false;
bool CVehicleDiagnosticsDialog::s_bDetailsPage = false;

CVehicleDiagnosticsDialog::CVehicleDiagnosticsDialog(QWidget* parent, int purpose)
    : CBaseDialog(parent, "vehicleDiagnosticsDialog", true),
      m_nPurpose(purpose == eSteeringPurposeImplement ? eSteeringPurposeImplement : eSteeringPurposeVehicle)
{
    SetTitle(tr("Vehicle Diagnostics"));
    m_pControllerLabel = new QLabel(this);
    m_pControllerLabel->setObjectName(QStringLiteral("controllerLabel"));
    m_pControllerLabel->setGeometry(20, kTitleHeight + 16, 600, 32);
    m_pControllerLabel->setFont(kFontHelvetica16);
    m_pControllerLabel->setText(m_nPurpose == eSteeringPurposeImplement ? tr("Implement controller")
                                                                         : tr("Vehicle controller"));

    // The form's own engage button: it shows the state, the controller's
    // reports reach it with the form's live pages.
    m_pEngageButton = new CEngageButton(this, "diagnosticsEngageButton");
    m_pEngageButton->move(20, kTitleHeight + 64);
    m_pEngageButton->SetAvailable(false);

    // Steering angle in degrees, -45 .. 45; shown, never set by a touch.
    m_pSteeringDial = new CReadOnlyDial(-45, 45, 5, 0, this, "steeringAngleDial");
    m_pSteeringDial->setGeometry(120, kTitleHeight + 64, 160, 160);
    m_pSteeringDial->SetReadOnly(true);

    m_pOKButton = new QPushButton(tr("OK"), this);
    m_pOKButton->setObjectName(QStringLiteral("okButton"));
    m_pOKButton->setGeometry(520, 416, 104, 48);
    m_pOKButton->setFont(kFontHelvetica16);
    m_pOKButton->setFocusPolicy(Qt::NoFocus);
    connect(m_pOKButton, &QPushButton::clicked, this, &CVehicleDiagnosticsDialog::onOKClick);
    ClearPages();
}

CVehicleDiagnosticsDialog::~CVehicleDiagnosticsDialog()
{
    ClearPages();
}

void CVehicleDiagnosticsDialog::ClearPages()
{
    s_bGuidancePage = false;
    s_bSteeringPage = false;
    s_bDetailsPage = false;
}

int CVehicleDiagnosticsDialog::Run(QWidget* parent, int purpose)
{
    CVehicleDiagnosticsDialog form(parent, purpose);
    // A whole-screen form: centred over the window is at its corner.
    if (QWidget* window = parent ? parent->window() : nullptr)
        form.move(window->mapToGlobal(QPoint(0, 0)) +
                  QPoint((window->width() - form.width()) / 2, (window->height() - form.height()) / 2));
    CProgramLog::Log(eLogDetail, "Vehicle Diagnostics opened for purpose %d", form.GetPurpose());
    return form.exec();
}

void CVehicleDiagnosticsDialog::onOKClick()
{
    accept();
}
