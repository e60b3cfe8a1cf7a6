#include "core/GUI/ConfigHost.h"

namespace {

IConfigHost*& Installed()
{
    static IConfigHost* host = nullptr;
    return host;
}

} // namespace

IConfigHost::~IConfigHost() = default;

namespace ConfigHost {

void Install(IConfigHost* host)
{
    Installed() = host;
}

IConfigHost* Get()
{
    return Installed();
}

} // namespace ConfigHost
