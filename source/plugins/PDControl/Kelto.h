#ifndef PLUGINS_PDCONTROL_KELTO_H
#define PLUGINS_PDCONTROL_KELTO_H

// The manager of the product-control working-set master (WSMT). For now only
// the model rules that the settings accessor needs; the manager itself, its
// channels and its bus traffic are built on top of this class.

class CKelto
{
public:
    // Number of product channels of a WSMT system model: 2 for the two-channel
    // granular, liquid and anhydrous models (7, 9, 17), 4 for every other code,
    // the unknown model 255 included.
    static int GetChannelCountForModel(int model);
};

#endif
