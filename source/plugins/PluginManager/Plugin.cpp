/*
 * Gives plugins their shared handling of configuration and of a busy port. The configuration node
 * sets the active flag, and a port conflict becomes a message box request published on the
 * dispatcher.
 */
#include "plugins/PluginManager/Plugin.h"

#include "utilities/Configuration.h"
#include "core/Bus/MessagingProtocol.h"

#include <QCoreApplication>

namespace {

// The type of the steering-controller plugin, the one active by default.
const int kSteerlinePluginType = 3;

} // namespace

CPlugin::CPlugin(const QString& name, int type, const QPixmap& icon)
    : m_name(name), m_type(type), m_icon(icon)
{
}

CPlugin::~CPlugin() = default;

void CPlugin::setConfiguration(ConfigItem* node)
{
    // A null node clears the stored pointer but leaves the active flag as it was.
    m_pConfiguration = node;
    if (!node)
        return;
    // The fallback is true for type 3 and false for other types. The call is virtual, so an
    // override of setActive takes part.
    setActive(node->getBool("active", type() == kSteerlinePluginType));
}

void CPlugin::portInUse(int port)
{
    QString text;
    if (port == 0 || port == 1) {
        text = QCoreApplication::translate("CPlugin", "%NAME% tried to open %PORT% which is already in use.");
        text.replace("%NAME%", name(0));
        text.replace("%PORT%", port == 0 ? QCoreApplication::translate("CPlugin", "P4 Controller")
                                         : QCoreApplication::translate("CPlugin", "P5 Extension"));
    } else {
        text = QCoreApplication::translate("CPlugin", "%PLUGIN% tried to open an invalid port: %PORT%");
        text.replace("%PLUGIN%", name(0));
        text.replace("%PORT%", QString::number(port));
    }
    SMessageBoxRequest request(1, QString(), text, QString(), QString(), QString(), 0, -1);
    g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
}
