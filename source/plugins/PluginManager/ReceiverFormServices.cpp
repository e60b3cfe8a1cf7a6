#include "plugins/PluginManager/ReceiverFormServices.h"

namespace {

// Set at start-up and by tests on the GUI thread, read there only.
std::function<int(const SReceiverSettingsFormRequest&)> g_settingsRunner;
std::function<int(const SGPSStatusFormRequest&)> g_statusRunner;

} // namespace

namespace ReceiverFormServices {

int RunReceiverSettings(const SReceiverSettingsFormRequest& request)
{
    return g_settingsRunner ? g_settingsRunner(request) : -1;
}

int RunGPSStatus(const SGPSStatusFormRequest& request)
{
    return g_statusRunner ? g_statusRunner(request) : -1;
}

void SetReceiverSettingsRunner(std::function<int(const SReceiverSettingsFormRequest&)> runner)
{
    g_settingsRunner = std::move(runner);
}

void SetGPSStatusRunner(std::function<int(const SGPSStatusFormRequest&)> runner)
{
    g_statusRunner = std::move(runner);
}

} // namespace ReceiverFormServices
