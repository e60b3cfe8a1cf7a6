// System models, module types, rate DDIs and rate units of the working set.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

namespace {

// Answers what the product controller needs to know about a working set from a few fixed tables:
// model names, channel counts, module short names, rate DDIs and rate units. Model lookups go
// through one table search, while module types and channel kinds are decided by switches.
// CheckSupported uses these answers on incoming process data, and either publishes a refresh or
// warns the operator once about hardware the display does not support.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

struct SModel
{
    int code;
    const char* name;
    const char* shortName;
};

// Codes have gaps, so entries are found by code and not by index: code 7 is the third entry. The
// macro only marks a name for translation; Tr translates it later, and both must use the context
// "CKelto" or the lookup misses. Short names stay untranslated.
const SModel kModels[] = {
    {0, QT_TRANSLATE_NOOP("CKelto", "4 Channel Planter / Drill"), "PDC"},
    {2, QT_TRANSLATE_NOOP("CKelto", "Air Seeder"), "AS"},
    {7, QT_TRANSLATE_NOOP("CKelto", "2 Channel Granular"), "2CG"},
    {8, QT_TRANSLATE_NOOP("CKelto", "4 Channel Granular"), "4CG"},
    {9, QT_TRANSLATE_NOOP("CKelto", "2 Channel Liquid"), "2CL"},
    {10, QT_TRANSLATE_NOOP("CKelto", "4 Channel Liquid"), "4CL"},
    {11, QT_TRANSLATE_NOOP("CKelto", "Multifunction Granular/Liquid"), "MGL"},
    {17, QT_TRANSLATE_NOOP("CKelto", "2 Channel Anhydrous"), "NH3"},
};

const SModel* FindModel(int code)
{
    for (const SModel& m : kModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

} // namespace

QString CKelto::GetSystemModelName(int code)
{
    const SModel* m = FindModel(code);
    return m ? Tr(m->name) : Tr("Unknown");
}

bool CKelto::IsSupportedModel(int code)
{
    return FindModel(code) != nullptr;
}

// Codes 7, 9 and 17 give 2; any other code gives 4, even one missing from the table.
int CKelto::GetModelChannelCount(int code)
{
    return code == 7 || code == 9 || code == 17 ? 2 : 4;
}

QString CKelto::GetModuleShortName(int moduleType, int systemModel)
{
    switch (moduleType) {
    // Type 0 takes its name from the system model: model 8 gives "4CG", an unlisted model
    // "?WSMT?".
    case 0: {
        const SModel* m = FindModel(systemModel);
        return m ? QString(m->shortName) : QString("?WSMT?");
    }
    case 1: return "18R";
    case 2: return "16R2H";
    case 3: return "rso";
    case 4: return "bridge";
    case 5: return "BOM";
    case 6: return "BSM";
    case 7: return "CSM";
    case 8: return "POM";
    case 9: return "pom(HT)";
    case 10: return "pom(Fert)";
    case 11: return "TCOM";
    default: return "unknown";
    }
}

// Narrower than the list of short names: types 2, 3, 4, 9 and 10 have a name but are refused here.
bool CKelto::IsSupportedModuleType(int type)
{
    switch (type) {
    case 0: case 1: case 5: case 6: case 7: case 8: case 11: return true;
    default: return false;
    }
}

// Must stay in step with GetRateUnit: 11 goes with seed counts, 6 with kilograms and 1 with litres
// per hectare. -1 means the type has no rate DDI.
int CKelto::GetRateDDIForType(int channelType)
{
    switch (channelType) {
    case ProductKinds::eChannelSeed: return 11;
    case ProductKinds::eChannelGranularSeed:
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: return 6;
    case ProductKinds::eChannelLiquid: return 1;
    case ProductKinds::eChannelVolume:
        PELVAN_ASSERT(false);
        return 1;
    default: return -1;
    }
}

int CKelto::GetChannelRateDDI(int channel)
{
    PELVAN_ASSERT(channel >=0 && channel < (4));
    // Keeps a bad index away from m_channels even if execution continues past the assert.
    if (channel < 0 || channel >= kChannelCount)
        return -1;
    return GetRateDDIForType(m_channels[channel].GetType());
}

int CKelto::GetMaterialRateDDI(int material)
{
    PELVAN_ASSERT(material >=0 && material < (4));
    if (material < 0 || material >= kChannelCount)
        return -1;
    // The material number serves as a channel index, so material 2 gives the same DDI as channel
    // 2.
    return GetRateDDIForType(m_channels[material].GetType());
}

CUnit CKelto::GetRateUnit(int channelType)
{
    switch (channelType) {
    case ProductKinds::eChannelSeed: return kUnitThousandSeedsPerHectare;
    case ProductKinds::eChannelGranularSeed:
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: return kUnitKilogramsPerHectare;
    case ProductKinds::eChannelLiquid: return kUnitLitresPerHectare;
    case ProductKinds::eChannelVolume:
        PELVAN_ASSERT(false);
        return kUnitNone;
    default: return kUnitNone;
    }
}

CUnit CKelto::GetDisplayRateUnit(int channelType)
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    // Without a units converter the metric units apply.
    const bool imperial = units
                          && (units->GetDistanceUnits() == eImperialFeetAndInches
                              || units->GetDistanceUnits() == eImperialDecimalFeet);
    if (!imperial)
        return GetRateUnit(channelType);
    switch (channelType) {
    case ProductKinds::eChannelSeed: return kUnitThousandSeedsPerAcre;
    case ProductKinds::eChannelGranularSeed:
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: return kUnitPoundsPerAcre;
    case ProductKinds::eChannelLiquid: return kUnitGallonsPerAcre;
    // Types without an imperial unit fall back to GetRateUnit, which gives kUnitNone for them.
    default: return GetRateUnit(channelType);
    }
}

void CKelto::CheckSupported(const SProcessDataMessage& received)
{
    if (received.m_ddi == 0xE403) {
        // The module type sits above the low 24 bits: 0x05000000 gives type 5.
        const int type = static_cast<int>(received.m_value >> 24);
        if (IsSupportedModuleType(type)) {
            PublishRefresh();
            return;
        }
        if (type == 255)
            return;
        // Logged before the warning conditions, so repeated reports still reach the log when no
        // box is shown.
        CProgramLog::Log(eLogInfo, "Unsupported Module Type: %d", type);
        if (m_commsState != eStateReset && !m_unsupportedWarningShown) {
            m_unsupportedWarningShown = true;
            PublishBox(2, Tr("Unsupported Dj Module"), Tr("It will not function correctly with this display."));
        }
        const bool supported = false;
        PELVAN_ASSERT(supported);
    } else if (received.m_ddi == 0xF206) {
        // Tests the stored m_systemModel, not the received value, so the model must be stored
        // before this call. The shown flag is shared with the module warning: while it is set,
        // neither box appears again.
        if (!IsSupportedModel(m_systemModel) && m_commsState != eStateReset && !m_unsupportedWarningShown) {
            m_unsupportedWarningShown = true;
            PublishBox(2, Tr("Unsupported Working Set Master!"), Tr("It will not function correctly with this display."));
        }
    }
}
