#ifndef PLUGINS_MAPPING_MAPPINGFORMS_H
#define PLUGINS_MAPPING_MAPPINGFORMS_H

// Puts the Mapping plugin's forms where the program opens them: the swath
// management form behind the guidance toolbar's Swaths button (on the
// system's field), and the status item and map forms behind the display
// setup's buttons. Install and Uninstall run on the GUI thread.

#include <functional>

class CPluginManager;

namespace MappingForms {

typedef std::function<CPluginManager*()> PluginManagerSource;

void Install(PluginManagerSource plugins);
void Uninstall();

} // namespace MappingForms

#endif
