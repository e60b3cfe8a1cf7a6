// Bad input for a saved product-control configuration: the bytes are a card
// file, read and checked. A file that fails hands out nothing. One that
// passes holds what the checks promise (looked at here on their own terms:
// the counts and the channel material indexes), and passes again.

#include "plugins/PDControl/KeltoSavedConfiguration.h"
#include "utilities/Configuration.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-saved-configuration")) { FuzzSupport::Silence(); }
    std::string folder;
};

int CountNamed(ConfigItem* node, const char* name)
{
    int count = 0;
    for (int i = 0; node && i < node->getChildCount(); ++i)
        count += node->getChild(i)->getName() == name ? 1 : 0;
    return count;
}

ConfigItem* Child(ConfigItem* node, const char* name)
{
    return node ? node->getItem(name, false) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string path = setup.folder + "/input.cfg";
    FuzzSupport::WriteFile(path, data, size);

    KeltoSavedConfiguration::SConfiguration read;
    std::string why;
    const KeltoSavedConfiguration::EReadResult result = KeltoSavedConfiguration::Read(path, read, why);
    if (result != KeltoSavedConfiguration::EReadResult::Loaded) {
        if (read.tree || read.workingSet || read.materials)
            std::abort(); // a failing file hands out nothing
        return 0;
    }
    if (!read.tree || !read.workingSet || !read.materials)
        std::abort();
    if (read.materialCount > 16 || CountNamed(read.materials, "material") != read.materialCount)
        std::abort();
    ConfigItem* channels = Child(read.workingSet, "channels");
    if (CountNamed(channels, "channel") > 4 || CountNamed(Child(read.workingSet, "modules"), "module") > 20)
        std::abort();
    for (int i = 0; channels && i < channels->getChildCount(); ++i) {
        ConfigItem* channel = channels->getChild(i);
        if (channel->getName() != "channel")
            continue; // the manager takes only the "channel" records
        ConfigItem* material = Child(channel, "material");
        if (material && material->getType() != ConfigItem::eUntyped) {
            const double index = material->getDoubleValue();
            if (!(index >= -1.0 && index <= 15.0))
                std::abort();
        }
    }
    if (!KeltoSavedConfiguration::Check(read.tree.get(), why))
        std::abort(); // what passed once passes again
    KeltoSavedConfiguration::KeysOf(read.materials);
    return 0;
}
