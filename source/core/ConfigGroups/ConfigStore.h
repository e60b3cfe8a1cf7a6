#ifndef CORE_CONFIGGROUPS_CONFIGSTORE_H
#define CORE_CONFIGGROUPS_CONFIGSTORE_H

// The configuration tree as the layers below the system object see it: its
// root and the saving of one group to its file. The system object owns the
// tree and installs the two calls when it is created (and removes them when
// it goes); until then the root is null and a save does nothing, so stores
// that read through here fall back to their defaults.

class ConfigItem;

namespace ConfigStore {

struct SHooks {
    ConfigItem* (*root)() = nullptr;
    void (*saveGroup)(const char* groupName) = nullptr;
};

void Install(const SHooks& hooks);
void Uninstall();

ConfigItem* Root();
void SaveGroup(const char* groupName);

// Reports a group name that is not in the table of configuration groups
// (its values would never reach a file).
void CheckGroupKnown(const char* groupName);

} // namespace ConfigStore

#endif
