// The boom-controller driver's upload flag: set from the upload's thread,
// seen by the driver's own, and cleared by the driver's re-initialisation.

#include "plugins/VRControl/VRNalve.h"

#include <gtest/gtest.h>

#include <thread>

TEST(VRNalve, ReinitialisingClearsTheUploadFlag)
{
    CVRNalve driver;
    EXPECT_FALSE(driver.IsUploading());
    std::thread upload([&driver] { driver.SetUploading(true); });
    upload.join();
    EXPECT_TRUE(driver.IsUploading());
    EXPECT_TRUE(driver.Init());
    EXPECT_FALSE(driver.IsUploading());
    driver.SetUploading(true);
    driver.SetUploading(false);
    EXPECT_FALSE(driver.IsUploading());
}
