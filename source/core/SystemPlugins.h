#ifndef CORE_SYSTEMPLUGINS_H
#define CORE_SYSTEMPLUGINS_H

// The display's plugins. This is the one place that knows every plugin: the
// plugin manager and the plugins themselves know only the plugin base and
// the folders below their own.

class CPluginManager;

// Adds the display's plugins to the manager, in the fixed order in which
// they are configured, started, stopped and listed.
void AddSystemPlugins(CPluginManager* manager);

#endif
