#ifndef TESTS_PLUGINS_PDCONTROL_KELTOTESTFIXTURES_H
#define TESTS_PLUGINS_PDCONTROL_KELTOTESTFIXTURES_H

// Small pieces the product-control tests share: metric display units for a
// test's life, and a field whose prescription covers a 100 m square at the
// origin with one rate for channel 0.

#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"

#include <memory>

struct SKeltoMetricUnits
{
    SKeltoMetricUnits() : preferences(std::make_unique<CPreferences>())
    {
        g_pPreferences->m_globalSettingsUnits.Set(0);
        PreferenceAccess::ApplyUnitsPreference(converter);
        PreferenceAccess::SetUnitsConverter(&converter);
    }
    ~SKeltoMetricUnits() { PreferenceAccess::SetUnitsConverter(nullptr); }

    std::unique_ptr<CPreferences> preferences;
    CUnitsConverter converter;
};

// False when the store did not take the zone.
inline bool AddSquarePrescription(CField& field, float rate)
{
    CPrescriptionStore* store = field.GetPrescriptionStore();
    SPrescriptionChoice choice;
    choice.m_Columns = QStringList() << "Rate";
    choice.m_LeadTime = 0.0;
    store->ApplyRateChoice(choice);
    auto zone = std::make_shared<SPrescriptionTraits>();
    const ENUPointVector ring = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
    zone->m_pPoints = std::make_shared<const ENUPointVector>(ring);
    zone->m_Rates = {rate};
    zone->SetBoxFromRing();
    store->AddImportPolygon(zone);
    if (!store->Organize())
        return false;
    store->SetHasPrescription(0, true);
    return true;
}

#endif
