#ifndef CORE_GUIDANCE_GPSDATA_H
#define CORE_GUIDANCE_GPSDATA_H

// A GPS fix as the guidance thread hands it to the controllers.

struct SGPSData
{
    // Changes with every new fix; 0 in a record that holds no fix yet.
    int m_FixCounter = 0;
};

#endif
