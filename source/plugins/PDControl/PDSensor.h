#ifndef PLUGINS_PDCONTROL_PDSENSOR_H
#define PLUGINS_PDCONTROL_PDSENSOR_H

// The kinds of sensors a product-control system reports, with their pictures.

#include <QString>

class QPixmap;

class CPDSensor
{
public:
    enum Type { eHopperLevel = 1, eRpm = 2, ePressure = 3, eGroundSpeed = 4, eExternalSwitches = 5,
                eLiquidPressure = 6 };

    // The picture file of a kind; any other kind is reported and gives the
    // hopper picture.
    static QString GetTypeIconName(int kind);
    static QPixmap GetTypeIcon(int kind);
};

#endif
