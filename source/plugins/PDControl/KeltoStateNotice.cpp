#include "plugins/PDControl/KeltoPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

void CKeltoPlugin::OnStateChanged()
{
    // The home window reads the status rows again on this notice, ours
    // among them.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}
