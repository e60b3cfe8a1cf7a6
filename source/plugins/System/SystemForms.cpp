#include "plugins/System/SystemForms.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"

#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kTypeRole = Qt::UserRole;

QListWidget* MakeList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(32, 48, 576, 360);
    list->setFont(kFontHelvetica16);
    return list;
}

} // namespace

SelectPluginsDialog::SelectPluginsDialog(CPluginManager* manager)
    : CBaseDialog(nullptr, "SelectPluginsDialog", true), m_pManager(manager)
{
    SetTitle(tr("Select Plugins"));
    m_pList = MakeList(this, "pluginList");
    if (manager) {
        for (CPlugin* plugin : manager->getPlugins()) {
            if (plugin->hiddenFromSelection())
                continue;
            auto* item = new QListWidgetItem(plugin->name(0), m_pList);
            item->setData(kTypeRole, plugin->type());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(plugin->isActive() ? Qt::Checked : Qt::Unchecked);
        }
    }
    QPushButton* ok = FormWidgets::Button(this, tr("OK"), "okButton", QRect(360, 420, 128, 48));
    QPushButton* cancel = FormWidgets::Button(this, tr("Cancel"), "cancelButton", QRect(500, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &SelectPluginsDialog::onOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SelectPluginsDialog::onOkClick()
{
    for (int i = 0; m_pManager && i < m_pList->count(); ++i) {
        const QListWidgetItem* item = m_pList->item(i);
        CPlugin* plugin = m_pManager->findPlugin(item->data(kTypeRole).toInt());
        if (!plugin)
            continue;
        const bool active = item->checkState() == Qt::Checked;
        if (ConfigItem* node = plugin->configurationNode())
            node->setBool("active", active);
        plugin->setActive(active);
    }
    accept();
}

