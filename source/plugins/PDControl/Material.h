#ifndef PLUGINS_PDCONTROL_MATERIAL_H
#define PLUGINS_PDCONTROL_MATERIAL_H

// A product-control material record. For now only the type rule shared with
// the settings accessor; the record's rate and alarm values come with the
// product-control manager.

class CMaterial
{
public:
    // Material types: 0 seed, 1 liquid, 2 granular seed, 3 granular
    // fertilizer, 4 anhydrous; 5 (no material) and 6 (invalid) are only
    // produced by the settings accessor.
    enum EType { eSeed = 0, eLiquid = 1, eGranularSeed = 2, eGranularFertilizer = 3, eAnhydrous = 4,
                 eNone = 5, eInvalid = 6 };

    // True for the real material types 0 to 4.
    static bool IsValidType(int type) { return type >= eSeed && type <= eAnhydrous; }
};

#endif
