#ifndef PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H
#define PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H

// The serial data input plugin. Its input thread comes with the accessories.

#include "plugins/PluginManager/Plugin.h"

class CSerialDataInputPlugin : public CPlugin
{
public:
    CSerialDataInputPlugin();
    void start() override;
    bool usesSerialPort() override { return true; }
};

#endif
