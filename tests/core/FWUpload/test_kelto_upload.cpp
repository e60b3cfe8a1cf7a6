// What the upload window asks of the product-control manager: the master's
// device by NAME, its working-set type, the firmware-version flag, and the
// subscriptions stopped and renewed around an upload.

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"

#include "CanTestBench.h"

namespace {

std::uint64_t Name(std::uint32_t manufacturer, std::uint32_t function, std::uint32_t system, std::uint32_t identity)
{
    std::uint64_t n = J1939_NameSetIdentity(0, identity);
    n = J1939_NameSetManufacturer(n, manufacturer);
    n = J1939_NameSetFunction(n, function);
    return J1939_NameSetVehicleSystem(n, system);
}

} // namespace

class KeltoUpload : public CanBench
{
};

TEST_F(KeltoUpload, TheMasterIsFoundByItsName)
{
    ClaimBoth();
    EXPECT_EQ(nullptr, CKelto::FindMaster(manager.get()));
    EXPECT_EQ(nullptr, CKelto::FindMaster(nullptr));
    // Another maker's master, a master of vehicle system 5 and one of 4.
    CCanGenericNode other(*hub, 0, Name(16, 128, 4, 1), 0x80);
    CCanGenericNode five(*hub, 1, Name(15, 128, 5, 2), 0x81);
    CCanGenericNode notMaster(*hub, 0, Name(15, 129, 4, 3), 0x83);
    other.Claim();
    five.Claim();
    notMaster.Claim();
    Step();
    Step();
    CanRemoteDevice* found = CKelto::FindMaster(manager.get());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(0x81, found->GetAddress());
    CCanGenericNode four(*hub, 0, Name(15, 128, 4, 4), 0x82);
    four.Claim();
    Step();
    Step();
    found = CKelto::FindMaster(manager.get());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(0x82, found->GetAddress()); // vehicle system 4 comes first

    CKelto::SetCanManager(manager.get());
    EXPECT_EQ(found, CKelto::FindMasterDevice());
    CKelto::SetCanManager(nullptr);
    EXPECT_EQ(nullptr, CKelto::FindMasterDevice());
}

TEST_F(KeltoUpload, AnUploadStopsAndRenewsTheSubscriptions)
{
    CKelto kelto;
    EXPECT_EQ(CKelto::eTypeNone, kelto.GetWorkingSetType());
    kelto.SetWorkingSetType(CKelto::eTypeMaterialApplication);
    EXPECT_EQ(2, kelto.GetWorkingSetType());
    // Nothing is subscribed before the connection sequence ends; once it is,
    // an upload stops the subscriptions.
    EXPECT_EQ(CKelto::eSubscriptionsInitial, kelto.GetSubscriptionState());
    kelto.StartSubscriptions();
    EXPECT_EQ(CKelto::eSubscriptionsActive, kelto.GetSubscriptionState());
    kelto.StartFirmwareUpload();
    EXPECT_TRUE(kelto.IsFirmwareUploading());
    EXPECT_EQ(CKelto::eSubscriptionsStopped, kelto.GetSubscriptionState());
    EXPECT_FALSE(kelto.IsSubscriptionRenewalDue());
    kelto.StartFirmwareUpload(); // no second change is logged
    kelto.StopFirmwareUpload();
    EXPECT_FALSE(kelto.IsFirmwareUploading());
    EXPECT_TRUE(kelto.IsSubscriptionRenewalDue());
    EXPECT_GT(kelto.GetRenewalRequestedMs(), 0);
    const std::string log = root.logText();
    const auto first = log.find("Subscription state changed from 1 to 2");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, log.find("Subscription state changed", first + 1));
    EXPECT_NE(std::string::npos, log.find("Kelto: start firmware upload."));
    EXPECT_NE(std::string::npos, log.find("Kelto: stop firmware upload."));

    CKeltoPlugin plugin;
    EXPECT_TRUE(plugin.IsFirmwareVersionOk());
    plugin.SetFirmwareVersionOk(false);
    EXPECT_FALSE(plugin.Kelto().IsFirmwareVersionOk());
    plugin.SetFirmwareVersionOk(true);
    EXPECT_TRUE(plugin.Kelto().IsFirmwareVersionOk());
}
