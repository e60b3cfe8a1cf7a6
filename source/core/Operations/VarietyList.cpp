#include "core/Operations/VarietyList.h"

#include "utilities/Configuration.h"
#include "core/ConfigGroups/ConfigStore.h"

namespace {

std::unique_ptr<ConfigItem> CloneNode(ConfigItem& source)
{
    auto copy = std::make_unique<ConfigItem>(source.getName());
    const int type = source.getType();
    if (type != 0) {
        copy->setType(type);
        copy->setStringValue(source.getStringValue());
    }
    for (int i = 0; i < source.getChildCount(); ++i) {
        if (ConfigItem* child = source.getChild(i))
            copy->addChild(CloneNode(*child).release());
    }
    return copy;
}

} // namespace

CVarietyList::CVarietyList() = default;

CVarietyList::~CVarietyList() = default;

void CVarietyList::LoadFromConfiguration()
{
    m_entries.clear();
    m_modified = false;
    ConfigItem* root = ConfigStore::Root();
    if (!root)
        return;
    ConfigItem* materials = root->getItem("materials", true);
    for (int i = 0; i < materials->getChildCount(); ++i) {
        ConfigItem* child = materials->getChild(i);
        if (child && child->getName() == "material")
            m_entries.push_back(CloneNode(*child));
    }
}

void CVarietyList::SaveToConfiguration()
{
    if (!m_modified)
        return;
    ConfigItem* root = ConfigStore::Root();
    if (!root)
        return;
    ConfigItem* materials = root->getItem("materials", true);
    materials->removeChild(std::string("material"));
    for (const auto& entry : m_entries)
        materials->addChild(CloneNode(*entry).release());
    m_modified = false;
}
