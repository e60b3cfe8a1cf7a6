/*
 * Maps a sensor kind to its picture file name, which GetTypeIcon then passes to the picture
 * loader.
 */
#include "plugins/PDControl/PDSensor.h"

#include "core/GUI/Pictures.h"
#include "utilities/ProgramLog.h"

#include <QPixmap>

QString CPDSensor::GetTypeIconName(int kind)
{
    switch (kind) {
    case eHopperLevel: return "hopper_sensor_icon.png";
    case eRpm: return "rpm_sensor_icon.png";
    case ePressure: return "pressure_sensor_icon.png";
    case eGroundSpeed: return "ground_speed_sensor_icon.png";
    case eExternalSwitches: return "external_switches.png";
    case eLiquidPressure: return "liquid_pressure_sensor_icon.png";
    default:
        // If execution continues past the assertion, a kind such as 0 or 7 still gives GetTypeIcon
        // a file name.
        PELVAN_ASSERT(false);
        return "hopper_sensor_icon.png";
    }
}

QPixmap CPDSensor::GetTypeIcon(int kind)
{
    return Pictures::Load(GetTypeIconName(kind));
}
