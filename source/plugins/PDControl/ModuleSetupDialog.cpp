#include "plugins/PDControl/ModuleSetupDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"

#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("ModuleSetupDialog", text);
}

} // namespace

ModuleSetupDialog::ModuleSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "ModuleSetupDialog", true)
{
    setFixedSize(640, 480);
    m_pList = new QListWidget(this);
    m_pList->setObjectName("workingSetList");
    m_pList->setGeometry(10, kTitleHeight + 8, 300, 370);
    m_pAutoConfig = new QPushButton(this);
    m_pAutoConfig->setObjectName("autoConfigButton");
    m_pAutoConfig->setGeometry(330, kTitleHeight + 8, 150, 50);
    m_pCheckSetup = new QPushButton(this);
    m_pCheckSetup->setObjectName("checkSetupButton");
    m_pCheckSetup->setGeometry(490, kTitleHeight + 8, 140, 50);
    m_pOk = new QPushButton(this);
    m_pOk->setObjectName("okButton");
    m_pOk->setGeometry(510, 420, 120, 50);
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &ModuleSetupDialog::onTimeout);
    connect(m_pAutoConfig, &QPushButton::clicked, this, &ModuleSetupDialog::onAutoConfigClick);
    connect(m_pCheckSetup, &QPushButton::clicked, this, &ModuleSetupDialog::checkSetupButton_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &ModuleSetupDialog::onOkClick);
    languageChange();
}

ModuleSetupDialog::~ModuleSetupDialog() = default;

void ModuleSetupDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    SetTitle(Tr("Multi-Application Control Setup"));
    m_pAutoConfig->setText(m_autoConfiguring ? Tr("Configuring...") : Tr("Auto Config"));
    m_pCheckSetup->setText(m_checkingSetup ? Tr("Detecting...") : Tr("Check Setup"));
    m_pOk->setText(Tr("OK"));
}

QString ModuleSetupDialog::ModuleTypeText(int type, int masterModel, int address)
{
    const QString name = CKelto::GetModuleShortName(type, masterModel);
    return name == "unknown" ? QString("unknown (%1)").arg(address) : name;
}

void ModuleSetupDialog::setKelto(CKelto* kelto)
{
    m_pKelto = kelto;
}

void ModuleSetupDialog::setConfig(ConfigItem* pluginNode)
{
    m_pPluginNode = pluginNode;
    // New settings end a detection that was waiting for them.
    m_pTimer->stop();
    setButtonsIdle();
    refreshList();
}

void ModuleSetupDialog::refreshList()
{
    m_pList->clear();
    const int model = m_pPluginNode ? m_pPluginNode->getInt("current_WSMT_model", 255) : 255;
    ConfigItem* modules = CKeltoConfig().GetModulesNode(false);
    const int count = modules ? modules->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        ConfigItem* module = modules->getChild(i);
        if (!module)
            continue;
        const QString text = ModuleTypeText(module->getInt("type", -1), model, module->getInt("address", 0));
        m_pList->addItem(text + "  #" + QString::number(i + 1));
    }
}

void ModuleSetupDialog::setButtonsIdle()
{
    m_autoConfiguring = false;
    m_checkingSetup = false;
    m_pAutoConfig->setEnabled(true);
    m_pCheckSetup->setEnabled(true);
    m_pOk->setEnabled(true);
    languageChange();
}

void ModuleSetupDialog::onAutoConfigClick()
{
    if (m_autoConfiguring || m_checkingSetup)
        return;
    if (!m_pKelto) {
        CProgramLog::Log(eLogWarning, "Module setup: no manager for an auto-config");
        return;
    }
    m_autoConfiguring = true;
    m_pOk->setEnabled(false);
    m_pCheckSetup->setEnabled(false);
    m_pList->clear();
    languageChange();
    // The plugin takes the master's report into the settings; the hub then
    // hands this form the settings again (setConfig).
    m_pKelto->AutoConfig(kAutoConfigMode);
    m_pTimer->start(kAutoConfigWaitMs);
}

void ModuleSetupDialog::checkSetupButton_clicked()
{
    if (m_autoConfiguring || m_checkingSetup || !m_pKelto)
        return;
    m_checkingSetup = true;
    m_pOk->setEnabled(false);
    m_pAutoConfig->setEnabled(false);
    languageChange();
    m_pKelto->CheckSetup();
    m_pTimer->start(8000);
}

void ModuleSetupDialog::onTimeout()
{
    // No answer in time: the list shows the settings as they are.
    setButtonsIdle();
    refreshList();
}

void ModuleSetupDialog::onOkClick()
{
    m_pTimer->stop();
    accept();
}
