#ifndef PLUGINS_PLUGINMANAGER_PLUGINHOOKS_H
#define PLUGINS_PLUGINMANAGER_PLUGINHOOKS_H

// What one plugin tells another without including it. The plugin folders
// depend one way only (PELVAN_PLUGIN_FOLDERS in source/plugins/CMakeLists.txt,
// checked by the structure.plugins test): where a lower plugin must learn of
// a higher one's change, or show one of its items, it goes through here.

#include <functional>

namespace PluginHooks {

// The Mapping plugin's information items that the System plugin's
// information bar shows too (their ids in the Mapping plugin's list).
constexpr int kMappingDistToPauseItem = 0;
constexpr int kMappingHeadingToPauseItem = 1;

// Called when the field gains or loses its pause position (the Mapping
// plugin tells; the System plugin's information bar follows). Null clears it.
// Both ends run on the GUI thread.
void SetPauseChangeHook(std::function<void()> hook);
void PauseChanged();

} // namespace PluginHooks

#endif
