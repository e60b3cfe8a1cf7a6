#include "plugins/SerialDataInput/SerialDataInputPlugin.h"

CSerialDataInputPlugin::CSerialDataInputPlugin() : CPlugin("Serial Data Input", 12, QPixmap())
{
}

void CSerialDataInputPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
