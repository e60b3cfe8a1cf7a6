/*
 * Looks codes and names up in one constant table by a plain scan, so both directions share the
 * same rows.
 */
#include "plugins/PDControl/SpeedSources.h"

const SSpeedSourceEntry g_speedSourceTable[kSpeedSourceCount] = {
    {"CAN Ground", 0},  {"Digital Freq", 2},  {"Reluct Freq", 3},   {"User Manual", 4},
    {"GPS", 5},         {"Unsupported Speed Source", 6},           {"Cal Manual", 7},
    {"Flush Manual", 8}, {"Failed Manual", 9}, {"Min Override", 10}, {"None", kSpeedSourceNone},
};

QString SpeedSourceName(int code)
{
    // A code without a row keeps this preset, so code 1 reads as "None", and that name leads back
    // to 255, not 1.
    const char* name = "None";
    for (const SSpeedSourceEntry& entry : g_speedSourceTable) {
        if (entry.code == code)
            name = entry.name;
    }
    return QString::fromLatin1(name);
}

int SpeedSourceCode(const QString& name)
{
    int code = kSpeedSourceNone;
    for (const SSpeedSourceEntry& entry : g_speedSourceTable) {
        if (name == QLatin1String(entry.name))
            code = entry.code;
    }
    return code;
}

bool IsSensorSpeedSource(int code)
{
    // Negative codes wrap to large unsigned values and fall outside.
    return static_cast<unsigned int>(code) < 4u;
}
