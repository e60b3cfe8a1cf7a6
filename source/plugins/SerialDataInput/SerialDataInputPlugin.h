#ifndef PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H
#define PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H

// The serial data input plugin. Its input thread comes with the accessories.

#include "Plugin.h"

class CSerialDataInputPlugin : public CPlugin
{
public:
    CSerialDataInputPlugin();
    void start() override;
};

#endif
