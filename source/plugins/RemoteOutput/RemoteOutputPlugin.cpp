/*
 * Ties the remote output setup form to the plugin list and clears the stored output choice when
 * the plugin is switched off.
 */
#include "plugins/RemoteOutput/RemoteOutputPlugin.h"

#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/RemoteOutput/RemoteOutputDialog.h"

CRemoteOutputPlugin::CRemoteOutputPlugin()
    : CPlugin("Remote Output", kPluginType, Pictures::Load(QStringLiteral("remote_output_icon.png")))
{
}

void CRemoteOutputPlugin::setActive(bool active)
{
    // Activating writes no settings; without preferences, as may happen at shutdown, only the base
    // class is told.
    if (!active && g_pPreferences) {
        g_pPreferences->m_remoteOutputType.Set(0);
        g_pPreferences->m_masterSignalPin.Set(false);
    }
    CPlugin::setActive(active);
}

void CRemoteOutputPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    RemoteOutputDialog form(nullptr, "RemoteOutputDialog");
    form.exec();
}
