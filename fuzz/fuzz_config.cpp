// Bad input for the configuration group files: the bytes are a group file,
// loaded (size and kind checks, XML, the items), merged into the tree a
// previous input left (the reload in place), saved, and loaded and saved
// once more: the second save must give the bytes of the first (what the
// program writes, it reads back unchanged). Then every value is read in
// every type, and dumped.

#include "utilities/Configuration.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-config"))
    {
        FuzzSupport::Silence();
        tree = std::make_unique<ConfigItem>("Map");
        tree->setInt("Zoom", 4);
        tree->setString("Layers.Coverage", std::string("on"));
    }
    std::string folder;
    std::unique_ptr<ConfigItem> tree; // what the reload merges into
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every node's value in every type; untyped leaves take a type as they are read.
void ReadEverything(ConfigItem* node, int depth)
{
    if (!node || depth > 2000)
        return;
    const int type = node->getType();
    node->getStringValue();
    node->getIntValue();
    node->getDoubleValue();
    node->getBoolValue();
    if (node->getType() != type && type != ConfigItem::eUntyped)
        std::abort(); // a read never changes a typed node's type
    for (int i = 0; i < node->getChildCount(); ++i)
        ReadEverything(node->getChild(i), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string input = setup.folder + "/Map.xml";
    const std::string first = setup.folder + "/First.xml";
    const std::string second = setup.folder + "/Second.xml";
    FuzzSupport::WriteFile(input, data, size);

    std::unique_ptr<ConfigItem> group;
    std::string why;
    if (ConfigItem::loadFile(input, group, &why) != ConfigLoadResult::Loaded)
        return 0;
    if (!group)
        std::abort();

    if (!group->save(first))
        return 0;
    std::unique_ptr<ConfigItem> again;
    if (ConfigItem::loadFile(first, again, &why) != ConfigLoadResult::Loaded) {
        std::fprintf(stderr, "a saved group does not load back: %s\n", why.c_str());
        std::abort();
    }
    if (!again->save(second))
        std::abort();
    if (ReadFile(first) != ReadFile(second)) {
        std::fprintf(stderr, "a saved group loads back to other bytes\n");
        std::abort();
    }

    // The reload in place: the loaded group's values into the kept tree.
    std::vector<std::unique_ptr<ConfigItem>> retired;
    setup.tree->assignFrom(*again, retired);
    setup.tree->getItem("Zoom", true);
    ReadEverything(setup.tree.get(), 0);
    ReadEverything(group.get(), 0);
    if (FILE* sink = std::fopen("/dev/null", "w")) {
        group->dump(sink, 0);
        std::fclose(sink);
    }
    return 0;
}
