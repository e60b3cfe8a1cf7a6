/*
 * Holds one callback for PauseChanged to run; setting another replaces it, and while it is empty
 * nothing happens.
 */
#include "plugins/PluginManager/PluginHooks.h"

#include <utility>

namespace PluginHooks {
namespace {

std::function<void()>& PauseChangeHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void SetPauseChangeHook(std::function<void()> hook)
{
    PauseChangeHook() = std::move(hook);
}

void PauseChanged()
{
    if (PauseChangeHook())
        PauseChangeHook()();
}

} // namespace PluginHooks
