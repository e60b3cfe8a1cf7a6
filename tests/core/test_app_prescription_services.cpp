// The prescription store's services as the display installs them: a field
// without an origin is offered the prescriptions around the vehicle's last
// position (the mapping plugin's), every one while no position is known,
// and a layer's legend range is channel 0's while the multi-application
// plugin is not active.
#include "core/Bus/NavDataMessage.h"
#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>

namespace {

const double kLat = -33.86;
const double kLon = 151.20;

void PutGrid(const QString& name, double latitude, double longitude, const char* rates)
{
    const QString folder = Platform::Path(QStringLiteral("/mnt/cardext/Tillnav/Prescriptions/"));
    QDir().mkpath(folder);
    QFile grid(folder + name);
    ASSERT_TRUE(grid.open(QIODevice::WriteOnly));
    grid.write(QString("ncols 2\nnrows 1\nxllcorner %1\nyllcorner %2\ncellsize 10\nnodata_value -9999\n%3\n")
                   .arg(longitude, 0, 'f', 6)
                   .arg(latitude, 0, 'f', 6)
                   .arg(rates)
                   .toLatin1());
}

TEST(PrescriptionServicesAppTest, AFieldWithoutAnOriginIsOfferedThePrescriptionsAroundTheVehicle)
{
    ASSERT_NE(CPelvanApplication::Instance(), nullptr);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
    InstallPrescriptionServices();
    PutGrid("near.gdx", kLat, kLon, "5 7");
    PutGrid("far.gdx", kLat + 0.02, kLon, "3 4");
    QStringList offered;
    QString choose;
    CPrescriptionStore::SetPrescriptionChooser([&](const QStringList& names, SPrescriptionChoice& choice) {
        offered = names;
        offered.sort();
        if (choose.isEmpty())
            return false;
        choice.m_FileName = choose;
        choice.m_Columns = QStringList() << "Prescription";
        return true;
    });
    CField* field = CSystem::getField();
    ASSERT_NE(field, nullptr);

    // No origin and no position seen yet: every file.
    FPL_ltp_clear_origin();
    ASSERT_TRUE(field->Open("C", "F", "North", "Spring"));
    field->ImportPrescriptions();
    EXPECT_EQ(offered, (QStringList{"far.gdx", "near.gdx"}));
    field->Close();

    // The vehicle seen a few metres from the near grid: only that one, and
    // the field still has no origin of its own afterwards.
    auto* mapping = dynamic_cast<CMappingPlugin*>(CSystem::getPlugin(1));
    ASSERT_NE(mapping, nullptr);
    SNavDataMessage nav;
    auto fix = std::make_shared<SGPSData>();
    fix->m_Position.SetLLA(kLat - 0.00005, kLon + 0.00005, 40.0, false);
    nav.m_pVehicleGPSData = fix;
    mapping->OnGuidanceData(&nav);
    FPL_ltp_clear_origin();
    ASSERT_TRUE(field->Open("C", "F", "North", "Spring"));
    offered.clear();
    field->ImportPrescriptions();
    EXPECT_EQ(offered, (QStringList{"near.gdx"}));
    CPosition origin;
    EXPECT_FALSE(field->GetFieldOrigin(origin)) << "the vehicle's position was an origin for the offer only";

    // Chosen: the grid gives the field its origin; the legend of any layer
    // spans channel 0's rates while the multi-application plugin is off.
    choose = "near.gdx";
    field->ImportPrescriptions();
    ASSERT_TRUE(field->GetPrescriptionStore()->IsImported());
    for (int layer : {0, 2}) {
        double low = 0.0;
        double high = 0.0;
        field->GetPrescriptionStore()->GetRateRange(layer, low, high);
        EXPECT_EQ(low, 5.0) << layer;
        EXPECT_EQ(high, 7.0) << layer;
    }
    field->Close();
    CPrescriptionStore::SetPrescriptionChooser(nullptr);
    SetPrescriptionServices(SPrescriptionServices());
    FPL_ltp_clear_origin();
}

} // namespace
