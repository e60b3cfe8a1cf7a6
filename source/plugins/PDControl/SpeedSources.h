#ifndef PLUGINS_PDCONTROL_SPEEDSOURCES_H
#define PLUGINS_PDCONTROL_SPEEDSOURCES_H

// The ground-speed sources of the working-set master: the codes it exchanges
// and stores ("speedSource" of the speed sensors) and the names the operator
// sees. The table is constant data, safe to read from any thread.

#include <QString>

struct SSpeedSourceEntry
{
    const char* name;
    int code;
};

const int kSpeedSourceCount = 11;
// Code 1 (a speed sensor without a name of its own) has no row.
extern const SSpeedSourceEntry g_speedSourceTable[kSpeedSourceCount];

// The speed-source code meaning "none".
const int kSpeedSourceNone = 255;

// The name of a code; "None" for a code without a row.
QString SpeedSourceName(int code);
// The code of a name (exact, case-sensitive); 255 for an unknown name.
int SpeedSourceCode(const QString& name);
// True for the sensor sources, codes 0 to 3.
bool IsSensorSpeedSource(int code);

#endif
