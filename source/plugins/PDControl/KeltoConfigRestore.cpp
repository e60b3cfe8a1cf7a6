// What a restore of a saved configuration needs of the settings beyond the
// merge calls: finding a material's position and pointing a restored
// working set's channels at the stored materials.

#include "plugins/PDControl/KeltoConfig.h"

#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

// Positions count only the children named "material", so other nodes in the list do not shift the
// result. When several entries share name and type, the last one wins; -1 means no list or no
// match.
int CKeltoConfig::FindMaterialIndex(const QString& name, int type)
{
    if (!m_materials)
        return -1;
    const std::string wanted = name.toStdString();
    int position = 0;
    int found = -1;
    for (int i = 0; i < m_materials->getChildCount(); ++i) {
        ConfigItem* material = m_materials->getChild(i);
        if (!material || material->getName() != "material")
            continue;
        if (material->getString("name", "") == wanted && material->getInt("type", 0) == type)
            found = position;
        ++position;
    }
    return found;
}

// Channels hold a position in the file's material list, which can differ from the stored list, so
// each is looked up again by name and type. If a channel saved 2 and the file's entry 2 sits at
// position 5 in the settings, 5 is written. Returns how many channels lost their material.
int CKeltoConfig::RemapChannelMaterials(ConfigItem* workingSet,
                                        const std::vector<std::pair<QString, int>>& fileMaterials)
{
    ConfigItem* channels = workingSet ? workingSet->getItem("channels", false) : nullptr;
    if (!channels)
        return 0;
    int lost = 0;
    int number = 0;
    for (int i = 0; i < channels->getChildCount(); ++i) {
        ConfigItem* channel = channels->getChild(i);
        if (!channel || channel->getName() != "channel")
            continue;
        const int saved = channel->getInt("material", -1);
        int stored = -1;
        // A position past the end of the file's list leaves stored at -1 and counts as lost.
        if (saved >= 0 && saved < static_cast<int>(fileMaterials.size()))
            stored = FindMaterialIndex(fileMaterials[saved].first, fileMaterials[saved].second);
        if (saved >= 0 && stored < 0) {
            ++lost;
            CProgramLog::Log(eLogWarning, "Restored channel %d: its material (saved as %d) is not in the material list",
                             number + 1, saved);
        }
        if (stored != saved)
            channel->setInt("material", stored);
        ++number;
    }
    return lost;
}
