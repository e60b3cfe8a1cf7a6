#ifndef PLUGINS_PDCONTROL_KELTOSAVEDCONFIGURATION_H
#define PLUGINS_PDCONTROL_KELTOSAVEDCONFIGURATION_H

// A saved product-control configuration: one XML file on the data card
// holding one working set and the material list, each in the settings
// tree's own item form:
//
//   <configuration name="vrc_saved_configuration">
//     <item name="workingSet"> ... </item>
//     <item name="VRMaterials"> ... </item>
//   </configuration>
//
// A card file comes from outside and its values end up on the bus to the
// working-set master (rows, sections, material indexes, control modes,
// calibration values), so reading one checks it before anything of it is
// used: the envelope, the number of modules, channels, materials, presets
// and sensors, and every leaf this program knows for its kind (a number,
// a flag or a text) and its range. Leaves it does not know pass as long as
// their numbers are finite and their texts of a sane length. A file that
// fails is reported with the first reason and none of it is handed out.
//
// Writing goes through a temporary file in the same folder that is renamed
// over the old one: a pulled card or a power cut leaves the old file or the
// new one, never half of either.

#include "utilities/Configuration.h"

#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KeltoSavedConfiguration {

constexpr const char* kRootName = "vrc_saved_configuration";
constexpr const char* kWorkingSetItem = "workingSet";
constexpr const char* kMaterialsItem = "VRMaterials";

enum class EReadResult { Loaded, Missing, Invalid, Rejected };

// A file read and checked. tree owns both items; a missing item is an
// empty node of that name.
struct SConfiguration
{
    std::unique_ptr<ConfigItem> tree;
    ConfigItem* workingSet = nullptr;
    ConfigItem* materials = nullptr;
    int serial = 0;        // "WSMT_serial", 0 when missing
    int model = 0;         // "WSMT_model", 0 when missing
    int moduleCount = 0;
    int materialCount = 0;
};

// The identity of each material of a list, by position: what a channel's
// "material" index names.
using MaterialKeys = std::vector<std::pair<QString, int>>; // name, type

// Reads and checks the file. Anything but Loaded leaves out empty and says
// why (Missing: no such file; Invalid: not a readable configuration file;
// Rejected: it failed the checks).
EReadResult Read(const std::string& path, SConfiguration& out, std::string& why);

// The checks alone, on a tree already read (its root the "configuration"
// element's node). True when it passes; why names the first fault.
bool Check(ConfigItem* tree, std::string& why);

// The identities of the materials below a "VRMaterials" node, in order.
MaterialKeys KeysOf(ConfigItem* materials);

// Writes the document; false (logged) when it could not be written, the
// old file then untouched.
bool Write(const std::string& path, ConfigItem* workingSet, ConfigItem* materials);

} // namespace KeltoSavedConfiguration

#endif
