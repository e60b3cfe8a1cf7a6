/*
 * Keeps two function pointers and forwards Root and SaveGroup to them, while CheckGroupKnown looks
 * only at the group table.
 */
#include "core/ConfigGroups/ConfigStore.h"

#include "core/ConfigGroups/ConfigGroups.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<ConfigItem* (*)()> s_root{nullptr};
std::atomic<void (*)(const char*)> s_saveGroup{nullptr};
} // namespace

namespace ConfigStore {

void Install(const SHooks& hooks)
{
    s_root.store(hooks.root);
    s_saveGroup.store(hooks.saveGroup);
}

void Uninstall()
{
    Install(SHooks());
}

ConfigItem* Root()
{
    // Loaded once into a local, so that an Uninstall on another thread between the test and the
    // call cannot turn it into a call through null.
    ConfigItem* (*root)() = s_root.load();
    return root ? root() : nullptr;
}

void SaveGroup(const char* groupName)
{
    if (void (*save)(const char*) = s_saveGroup.load())
        save(groupName);
}

void CheckGroupKnown(const char* groupName)
{
    const bool known = FindConfigGroupRow(groupName) >= 0;
    if (!known) {
        qDebug("Pref/Config group not being saved!  %s", groupName ? groupName : "(null)");
        PELVAN_ASSERT(known);
    }
}

} // namespace ConfigStore
