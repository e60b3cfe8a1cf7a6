#include "core/GUI/VehicleSetup.h"

#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CVehicleSetup::CVehicleSetup(QWidget* parent, ConfigItem* node, bool noFieldOpen, const QString& vehicleModel)
    : CBaseDialog(parent, "vehicleSetup", true), m_pNode(node)
{
    SetTitle(tr("Vehicle Setup"));
    m_pModelLabel = new QLabel(tr("Vehicle Model: %1").arg(vehicleModel), this);
    m_pModelLabel->setObjectName(QStringLiteral("vehicleModelLabel"));
    m_pModelLabel->setGeometry(20, kTitleHeight + 16, 600, 32);
    m_pModelLabel->setFont(kFontHelvetica16);
    const QString captions[2] = {tr("P4 Controller"), tr("P5 Extension")};
    const int port = node ? node->getInt("port", 0) : 0;
    for (int i = 0; i < 2; ++i) {
        m_pPorts[i] = new QRadioButton(captions[i], this);
        m_pPorts[i]->setObjectName(i == 0 ? QStringLiteral("portP4") : QStringLiteral("portP5"));
        m_pPorts[i]->setGeometry(20, kTitleHeight + 64 + 48 * i, 300, 40);
        m_pPorts[i]->setFont(kFontHelvetica16);
        m_pPorts[i]->setFocusPolicy(Qt::NoFocus);
        m_pPorts[i]->setChecked(port == i);
        // The port is only changed while no field is open.
        m_pPorts[i]->setEnabled(noFieldOpen);
    }
    QPushButton* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(400, 416, 104, 48);
    ok->setFont(kFontHelvetica16);
    ok->setFocusPolicy(Qt::NoFocus);
    QPushButton* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(520, 416, 104, 48);
    cancel->setFont(kFontHelvetica16);
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &CVehicleSetup::onOKClick);
    connect(cancel, &QPushButton::clicked, this, &CVehicleSetup::onCancelClick);
}

void CVehicleSetup::SetController(int purpose)
{
    m_nPurpose = purpose == 4 ? 4 : 1;
}

int CVehicleSetup::ChosenPort() const
{
    return m_pPorts[1]->isChecked() ? 1 : 0;
}

void CVehicleSetup::onOKClick()
{
    if (m_pNode != nullptr && m_pPorts[0]->isEnabled())
        m_pNode->setInt("port", ChosenPort());
    accept();
}

void CVehicleSetup::onCancelClick()
{
    reject();
}
