/*
 * Translates between the material, channel and wire codes of a product with plain switches that
 * hold no state. The numberings differ, so a code must pass through these functions and cannot be
 * cast from one enum to another.
 */
#include "plugins/PDControl/ProductKinds.h"

namespace ProductKinds {

bool IsValidMaterialType(int materialType)
{
    // As unsigned, -1 becomes the largest value, so one comparison rejects negative codes too.
    return static_cast<unsigned>(materialType) <= static_cast<unsigned>(eMaterialAnhydrous);
}

int MaterialToChannelType(int materialType, bool* known)
{
    if (known)
        *known = true;
    switch (materialType) {
    case eMaterialSeed: return eChannelSeed;
    case eMaterialLiquid: return eChannelLiquid;
    case eMaterialGranularSeed: return eChannelGranularSeed;
    case eMaterialGranularFertiliser: return eChannelGranularFertiliser;
    case eMaterialAnhydrous: return eChannelAnhydrous;
    case eMaterialNone:
    // These two are recognised codes without a channel, so known stays true, unlike in the default
    // case.
    case eMaterialSectionDefault: return eChannelNone;
    default:
        if (known)
            *known = false;
        return eChannelNone;
    }
}

int ChannelTypeToMaterialCode(int channelType)
{
    switch (channelType) {
    case eChannelSeed: return eCodeSeed;
    case eChannelGranularSeed: return eCodeGranularSeed;
    case eChannelLiquid: return eCodeLiquid;
    case eChannelGranularFertiliser: return eCodeGranularFertiliser;
    case eChannelAnhydrous: return eCodeAnhydrous;
    // eChannelVolume ends here as well, so it does not survive a round trip through the material
    // code.
    default: return eCodeNone;
    }
}

int MaterialCodeToChannelType(int materialCode)
{
    switch (materialCode) {
    case eCodeSeed: return eChannelSeed;
    case eCodeGranularSeed: return eChannelGranularSeed;
    case eCodeLiquid: return eChannelLiquid;
    case eCodeGranularFertiliser: return eChannelGranularFertiliser;
    case eCodeAnhydrous: return eChannelAnhydrous;
    default: return eChannelNone;
    }
}

} // namespace ProductKinds
