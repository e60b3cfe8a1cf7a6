#ifndef PLUGINS_PDCONTROL_PRODUCTKINDS_H
#define PLUGINS_PDCONTROL_PRODUCTKINDS_H

// The three codes a product goes by, and the conversions between them, kept
// in one place:
// - the material type of a configured material (the "type" leaf);
// - the channel product type the manager's channel records hold, which picks
//   the rate DDI and the rate unit;
// - the material code the working-set master is sent on DDI 0xE100.

namespace ProductKinds {

enum EMaterialType {
    eMaterialSeed = 0,
    eMaterialLiquid = 1,
    eMaterialGranularSeed = 2,
    eMaterialGranularFertiliser = 3,
    eMaterialAnhydrous = 4,
    eMaterialNone = 5,           // no material assigned
    eMaterialSectionDefault = 6  // the default material of a section layout
};

enum EChannelType {
    eChannelNone = -1,
    eChannelSeed = 0,
    eChannelGranularSeed = 1,
    eChannelLiquid = 2,
    eChannelVolume = 3,          // a volume type no material maps to
    eChannelGranularFertiliser = 4,
    eChannelAnhydrous = 5
};

enum EMaterialCode {
    eCodeNone = 0,
    eCodeSeed = 1,
    eCodeGranularSeed = 2,
    eCodeLiquid = 3,
    eCodeGranularFertiliser = 5,
    eCodeAnhydrous = 6
};

// Material types 0..4 are real materials (negative codes are not).
bool IsValidMaterialType(int materialType);
// 0 -> 0, 1 -> 2, 2 -> 1, 3 -> 4, 4 -> 5; 5 and 6 -> none. Any other code
// gives none and, when known is given, sets it false.
int MaterialToChannelType(int materialType, bool* known = nullptr);
// 0 -> 1, 1 -> 2, 2 -> 3, 4 -> 5, 5 -> 6; anything else 0.
int ChannelTypeToMaterialCode(int channelType);
// The inverse of ChannelTypeToMaterialCode (none for an unknown code).
int MaterialCodeToChannelType(int materialCode);

} // namespace ProductKinds

#endif
