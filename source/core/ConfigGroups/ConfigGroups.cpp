/*
 * Defines the fixed table of 35 groups and finds a row by its name. A row's position is also the
 * number FindConfigGroupRow returns, so moving an entry changes the result for its neighbours. The
 * array takes its size from kConfigGroupCount in the header, which has to change together with the
 * entries: a 36th entry would not compile, and one entry too few would leave a last row whose null
 * name reaches strcmp.
 */
#include "core/ConfigGroups/ConfigGroups.h"

#include <cstring>

// Load and save order of the configuration groups.
const SConfigGroup kConfigGroups[kConfigGroupCount] = {
    {"plugins", "/opt/Dravolt/Velcora/etc/plugins.xml", false},
    {"Antenna", "/opt/Dravolt/Velcora/etc/Antenna.xml", false},
    {"Application", "/opt/Dravolt/Velcora/etc/Application.xml", false},
    {"SteerlineController", "/opt/Dravolt/Velcora/etc/Steerline.xml", false},
    {"Boom", "/opt/Dravolt/Velcora/etc/Boom.xml", false},
    {"Controllers", "/opt/Dravolt/Velcora/etc/Controllers.xml", false},
    {"Coverage", "/opt/Dravolt/Velcora/etc/Coverage.xml", false},
    {"Display", "/opt/Dravolt/Velcora/etc/Display.xml", false},
    {"Password", "/opt/Dravolt/Velcora/etc/Password.xml", false},
    {"EngineeringPreferences", "/opt/Dravolt/Velcora/etc/EngPrefs.xml", false},
    {"Features", "/opt/Dravolt/Velcora/etc/Features.xml", false},
    {"FieldDetails", "/opt/Dravolt/Velcora/etc/FieldDetails.xml", false},
    {"Field", "/opt/Dravolt/Velcora/etc/Field.xml", false},
    {"Gradeon", "/opt/Dravolt/Velcora/etc/Gradeon.xml", false},
    {"GPSReceiver", "/opt/Dravolt/Velcora/etc/GPSReceiver.xml", false},
    {"Guidance", "/opt/Dravolt/Velcora/etc/Guidance.xml", false},
    {"Implement", "/opt/Dravolt/Velcora/etc/Implement.xml", false},
    {"ImplementController", "/opt/Dravolt/Velcora/etc/ImplementController.xml", false},
    {"Lightbar", "/opt/Dravolt/Velcora/etc/Lightbar.xml", false},
    {"Map", "/opt/Dravolt/Velcora/etc/Map.xml", false},
    {"Planting", "/opt/Dravolt/Velcora/etc/Planting.xml", false},
    {"Ports", "/opt/Dravolt/Velcora/etc/Ports.xml", false},
    {"RemoteOutput", "/opt/Dravolt/Velcora/etc/RemoteOutput.xml", false},
    {"Swath", "/opt/Dravolt/Velcora/etc/Swath.xml", false},
    {"System", "/opt/Dravolt/Velcora/etc/System.xml", false},
    {"Units", "/opt/Dravolt/Velcora/etc/Units.xml", false},
    {"VehicleGPS", "/opt/Dravolt/Velcora/etc/VehicleGPS.xml", false},
    {"RemoteDataInput", "/opt/Dravolt/Velcora/etc/RemoteDataInput.xml", false},
    {"VRController", "/opt/Dravolt/Velcora/etc/VRController.xml", false},
    {"Debug", "/opt/Dravolt/Velcora/etc/Debug.xml", false},
    {"VRWorkingSets", "/opt/Dravolt/Velcora/Tillnav/VRWorkingSets.xml", false},
    {"implements", "/mnt/cardext/Tillnav/implements_KVD.xml", true},
    {"materials", "/mnt/cardext/Tillnav/materials.xml", true},
    {"VRMaterials", "/opt/Dravolt/Velcora/Tillnav/materials_vr.xml", false},
    {"rowAssignments", "/mnt/cardext/Tillnav/rowAssignments.xml", true},
};

// Searches from the top and returns the first match. "plugins" gives 0 and "Units" gives 25, so
// callers test for >= 0: row 0 is a valid result.
int FindConfigGroupRow(const char* groupName)
{
    // strcmp may not be given a null pointer.
    if (!groupName)
        return -1;
    for (int row = 0; row < kConfigGroupCount; ++row) {
        // The whole name must match, case included: "Implement" is row 16 and "implements" row 31,
        // while "implement" matches neither.
        if (std::strcmp(kConfigGroups[row].group, groupName) == 0)
            return row;
    }
    return -1;
}
