#include "core/GUI/VehicleSetup.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/ConfigHost.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/VehicleForms.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace FormWidgets;

namespace {

constexpr int kSteeringPluginType = 3;
constexpr int kImplementSteeringPluginType = 5;
// Bus type 6, sub-type 10: a new vehicle was chosen for the controller.
constexpr int kVehicleChosenCommand = 10;

void Assert(const char* expression, int line)
{
    qWarning("ASSERT: \"%s\" in %s (%d)", expression, "source/core/GUI/VehicleSetup", line);
}

QString ModelOf(const CPreferencesEntry<std::string>& entry)
{
    return QString::fromStdString(entry.Get());
}

} // namespace

CVehicleSetup::CVehicleSetup(QWidget* mainWidget)
    : CBaseDialog(nullptr, "CVehicleSetup", true), m_pMainWidget(mainWidget)
{
    SetTitle(tr("Vehicle Setup"));
    setFont(kFontHelvetica16);

    m_pPortGroup = Group(this, tr("Port Settings"), "portGroup", QRect(32, 50, 576, 100));
    m_pPortLabel = Label(m_pPortGroup, tr("Port:"), "portLabel", QRect(16, 48, 168, 20));
    m_pPortList = new QComboBox(m_pPortGroup);
    m_pPortList->setObjectName("portList");
    m_pPortList->setGeometry(100, 32, 128, 48);
    m_pPortList->addItem(tr("P4"));
    m_pPortList->addItem(tr("P5"));
    m_pConnectionStatus = Label(m_pPortGroup, QString(), "connectionStatusLabel", QRect(300, 48, 200, 20));

    m_pVehicleGroup = Group(this, tr("Vehicle Settings"), "vehicleGroup", QRect(32, 170, 576, 100));
    m_pSelectionLabel = Label(m_pVehicleGroup, tr("Current Selection:"), "selectionLabel", QRect(16, 48, 168, 20));
    // The model's name ends 8 px before the Edit key beside it.
    m_pSelectionValue = Label(m_pVehicleGroup, QString(), "selectionValue", QRect(200, 48, 176, 20));
    // The caption and the model's name on one line, each as tall as its
    // font's line.
    FormWidgets::TallEnough(m_pSelectionLabel);
    FormWidgets::TallEnough(m_pSelectionValue);
    // The model name comes from a profile or the controller: text, never markup.
    m_pSelectionValue->setTextFormat(Qt::PlainText);
    m_selectionFont = m_pSelectionValue->font();
    m_pEditButton = Button(m_pVehicleGroup, tr("Edit..."), "editButton", QRect(384, 32, 128, 48));

    m_pSteeringGroup = Group(this, tr("Steerline Settings"), "steeringGroup", QRect(32, 290, 576, 100));
    m_pSettingsButton = Button(m_pSteeringGroup, tr("Settings ..."), "settingsButton", QRect(32, 32, 128, 48));
    m_pTAPButton = Button(m_pSteeringGroup, "TAP ...", "tapButton", QRect(192, 32, 128, 48));
    m_pOkButton = Button(this, tr("OK"), "okButton", QRect(500, 420, 128, 48));

    connect(m_pTAPButton, &QPushButton::clicked, this, &CVehicleSetup::onTAPClick);
    connect(m_pEditButton, &QPushButton::clicked, this, &CVehicleSetup::onEditVehicleClick);
    connect(m_pSettingsButton, &QPushButton::clicked, this, &CVehicleSetup::onSettingsClick);
    connect(m_pOkButton, &QPushButton::clicked, this, &CVehicleSetup::onOkClick);
    connect(m_pPortList, QOverload<int>::of(&QComboBox::activated), this, &CVehicleSetup::onPortListSelection);

    m_pConnectionTimer = new QTimer(this);
    connect(m_pConnectionTimer, &QTimer::timeout, this, &CVehicleSetup::onTimerCheckConnection);
    m_pConnectionTimer->start(kConnectionCheckMs);

    if (IsSteeringActive() && g_pPreferences)
        ShowSelection(ModelOf(g_pPreferences->m_steerlineControllerVehicleModel));
    else
        ShowSelection(tr("Manual Steering"));
}

bool CVehicleSetup::IsSteeringActive()
{
    IConfigHost* host = ConfigHost::Get();
    return host && host->IsPluginActive(kSteeringPluginType);
}

QString CVehicleSetup::ControllerModel() const
{
    if (!g_pPreferences)
        return QString();
    return IsVehicleController() ? ModelOf(g_pPreferences->m_steerlineControllerVehicleModel)
                                 : ModelOf(g_pPreferences->m_implementControllerVehicleModel);
}

void CVehicleSetup::SetConfig(ConfigItem* node)
{
    m_pConfig = node;
    if (node)
        m_pPortList->setCurrentIndex(qBound(0, node->getInt("port", 0), 1));
}

void CVehicleSetup::SetController(int controller)
{
    if (!IsSteeringActive())
        Assert("CSystem::isActive(eSteerlinePlugin)", 315);
    m_nController = controller;
    ShowSelection(ControllerModel());
    const QString prefix = IsVehicleController() ? tr("Vehicle Controller") : tr("Implement Controller");
    const QString title = prefix + " " + tr("Setup");
    SetTitle(title);
    setWindowTitle(title);
    m_pPortGroup->setTitle(prefix + " " + "Port");
    m_pVehicleGroup->setTitle(prefix + " " + "Settings");
    m_pSteeringGroup->setTitle(IsVehicleController() ? tr("Steerline Settings") : tr("Implement Settings"));
    m_pSettingsButton->show();
    onTimerCheckConnection();
}

void CVehicleSetup::EnablePortSettings(bool enable)
{
    m_pPortGroup->setEnabled(enable);
}

void CVehicleSetup::onPortListSelection(int index)
{
    if (!m_pConfig) {
        Assert("m_config != __null", 371);
        return;
    }
    m_pConfig->setInt("port", index);
}

void CVehicleSetup::onTimerCheckConnection()
{
    bool connected = true;
    const int type = IsVehicleController() ? kSteeringPluginType : kImplementSteeringPluginType;
    IConfigHost* host = ConfigHost::Get();
    if (host && host->HasPlugin(type))
        connected = host->IsSteeringConnected(type);
    m_pTAPButton->setEnabled(connected);
    m_pEditButton->setEnabled(connected);
    m_pSettingsButton->setEnabled(connected);
    const QString name = IsVehicleController() ? tr("Steerline") : tr("Implement");
    const QString status = connected ? QString() : "Connecting to " + name + "...";
    if (m_pConnectionStatus->text() != status)
        m_pConnectionStatus->setText(status);
}

void CVehicleSetup::showEvent(QShowEvent* event)
{
    if (!IsVehicleController())
        ShowSelection(ControllerModel());
    else if (IsSteeringActive())
        ShowSelection(ControllerModel());
    else
        ShowSelection(tr("Manual Steering"));
    m_pVehicleGroup->show();
    m_pSteeringGroup->setVisible(!g_pPreferences || g_pPreferences->m_steerline.Get());
    CBaseDialog::showEvent(event);
}

void CVehicleSetup::ShowSelection(const QString& model)
{
    // A long name in a smaller font, cut only where even that is too wide.
    FormWidgets::FitText(m_pSelectionValue, model, m_selectionFont);
}

void CVehicleSetup::setSelectedVehicleModelString(const QString& model)
{
    ShowSelection(model);
}

void CVehicleSetup::onSettingsClick()
{
    CVehicleSettingsDialog form;
    form.SetController(m_nController);
    const auto* root = qobject_cast<const CRootWindow*>(m_pMainWidget);
    form.EnableDividozor(root && root->IsDividozorAvailable());
    form.EnableWheelSpeed(root && root->IsWheelSpeedSensorAvailable());
    form.EnableGearLever(root && root->IsGearLeverSensorAvailable());
    form.exec();
}

void CVehicleSetup::onTAPClick()
{
    SteerlineTAPdialog form;
    form.SetController(m_nController);
    form.exec();
}

void CVehicleSetup::onEditVehicleClick()
{
    CEditVehicleDialog form;
    form.SetControllerType(m_nController);
    const int result = form.exec();
    if (!IsVehicleController() || IsSteeringActive())
        ShowSelection(ControllerModel());
    else
        ShowSelection(tr("Manual Steering"));
    if (result != 1)
        return;
    Publish(MakeThreadedMessage<SSingleIntCommandMessage>(kSteeringInfoMessage, kVehicleChosenCommand, m_nController));
    SMessageBoxRequest request(
        CMessageBox::eInformation,
        tr("The Steerline controller will be reinitialized in order to complete the vehicle selection."),
        tr("During this time access to the Vehicle Settings and Calibration, and GPS Setup screens will be "
           "restricted. The buttons for these screens will be re-enabled once the Steerline controller "
           "reinitialization has been completed. "),
        QString(), QString(), QString(), 0, 0);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    accept();
}

void CVehicleSetup::onOkClick()
{
    accept();
}

void CVehicleSetup::onSimulationMode(bool on)
{
    if (g_pPreferences)
        g_pPreferences->m_simulationMode.Set(on);
}
