#ifndef PLUGINS_PDCONTROL_MATERIAL_H
#define PLUGINS_PDCONTROL_MATERIAL_H

// A product-control material: its type and the values the plugin copies
// from the material's settings. Each channel record of the manager owns one.

#include "plugins/PDControl/ProductKinds.h"

#include <QString>

class QPixmap;

class CMaterial
{
public:
    // Material types: 0 seed, 1 liquid, 2 granular seed, 3 granular
    // fertilizer, 4 anhydrous; 5 no material assigned, 6 the default material
    // of a coverage section layout (the settings accessor also gives 6 for a
    // material it cannot read).
    enum EType { eSeed = ProductKinds::eMaterialSeed, eLiquid = ProductKinds::eMaterialLiquid,
                 eGranularSeed = ProductKinds::eMaterialGranularSeed,
                 eGranularFertilizer = ProductKinds::eMaterialGranularFertiliser,
                 eAnhydrous = ProductKinds::eMaterialAnhydrous, eNone = ProductKinds::eMaterialNone,
                 eInvalid = ProductKinds::eMaterialSectionDefault };

    explicit CMaterial(int type = eNone) : m_type(type) {}
    virtual ~CMaterial() = default;
    CMaterial(const CMaterial&) = default;
    CMaterial& operator=(const CMaterial&) = default;

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }

    // True for the real material types 0 to 4 (negative codes are not).
    static bool IsValidType(int type) { return ProductKinds::IsValidMaterialType(type); }
    // The picture file of a type; a code outside 0..6 is reported and gives
    // the seed picture.
    static QString GetTypeIconName(int type);
    // That picture from the image folder (GUI thread).
    static QPixmap GetTypeIcon(int type);

    // The values of the material's settings, all 0 until the plugin fills them.
    double m_minRate = 0.0;
    double m_maxRate = 0.0;
    double m_seedsPerRevolution = 0.0;
    double m_minRpm = 0.0;
    double m_maxRpm = 0.0;
    double m_lowPopulationAlarm = 0.0;
    double m_highPopulationAlarm = 0.0;
    double m_density = 0.0;
    double m_seedsPerKilogram = 0.0;
    double m_productLevelAlarm = 0.0;
    double m_lowFlowLimit = 0.0;
    double m_highFlowLimit = 0.0;
    double m_spreaderConstant = 0.0;

private:
    int m_type;
};

#endif
