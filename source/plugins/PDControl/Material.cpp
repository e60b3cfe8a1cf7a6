#include "plugins/PDControl/Material.h"

#include "core/GUI/Pictures.h"
#include "utilities/ProgramLog.h"

#include <QPixmap>

QString CMaterial::GetTypeIconName(int type)
{
    switch (type) {
    case eSeed: return "seed_icon.png";
    case eLiquid: return "liquid_icon.png";
    case eGranularSeed: return "granular_seed_icon.png";
    case eGranularFertilizer: return "granular_fertalizer_icon.png";
    case eAnhydrous: return "anhydrous_icon.png";
    case eNone:
    case eInvalid: return "no_material_icon.png";
    default:
        PELVAN_ASSERT(false);
        return "seed_icon.png";
    }
}

QPixmap CMaterial::GetTypeIcon(int type)
{
    return Pictures::Load(GetTypeIconName(type));
}
