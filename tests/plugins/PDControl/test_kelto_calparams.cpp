// Valve-control parameters of a product channel: their wire form, sending
// only what differs from the master's last report, and the copy kept in the
// channel's settings (single precision) that must come back unchanged on
// the wire.
#include "KeltoHostRecorder.h"
#include "KeltoTree.h"

#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoWorkingSet.h"

#include <gtest/gtest.h>

namespace {

SCalibrationParameters Sample()
{
    SCalibrationParameters p;
    p.systemGain = 0.0125;
    p.offset = 0.7;
    p.maxPWM = 200;
    p.minPWM = 20;
    p.propGain = 1.1;
    p.intGain = 0.3;
    p.filterGain = 0.05;
    p.pulseGain = 2.0;
    p.PWMRamp = 2.5;
    p.startCycles = 4;
    p.startDelay = 6;
    p.delayCycles = 8;
    p.timeConstant = 0.9;
    return p;
}

// The master reports back exactly what it holds.
void ReportAll(CKeltoCalibration& calibration, int channel, const SCalibrationParameters& p)
{
    for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
        ASSERT_TRUE(calibration.StoreReportedValue(channel, ddi, CKeltoCalibration::EncodeDDI(ddi, p)));
}

class CalibrationParameters : public KeltoTree
{
protected:
    CalibrationParameters() : m_set(addCurrentWorkingSet(12, 0)), m_calibration(m_host)
    {
        addMaterial("Corn", 0);
        for (int i = 0; i < 4; ++i)
            addChannel(m_set, 0);
    }
    ConfigItem* m_set;
    CKeltoHostRecorder m_host;
    CKeltoCalibration m_calibration;
};

TEST_F(CalibrationParameters, WireForm)
{
    const SCalibrationParameters p = Sample();
    const struct {
        int ddi;
        std::uint32_t value;
    } cases[] = {
        {0xE220, 12500u},
        {0xE221, 700000u},
        {0xE222, 20u | (200u << 8) | (250u << 16)},
        {0xE223, 1100000u},
        {0xE224, 300000u},
        {0xE225, 50000u},
        {0xE226, 4u | (6u << 8) | (8u << 16) | 0xFF000000u},
        {0xE227, 2000000u},
        {0xE228, 900000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ddi);
        EXPECT_EQ(CKeltoCalibration::EncodeDDI(c.ddi, p), c.value);
    }
    // Out of the wire's reach: below zero gives 0, not a wrapped count;
    // byte fields keep their low 8 bits.
    SCalibrationParameters odd;
    odd.systemGain = -0.5;
    odd.maxPWM = 300;
    EXPECT_EQ(CKeltoCalibration::EncodeGain(odd.systemGain), 0u);
    EXPECT_EQ(CKeltoCalibration::EncodePWM(odd) & 0xFF00u, (300u & 0xFFu) << 8);
}

TEST_F(CalibrationParameters, ReportDecodesToTheSameWireValues)
{
    const SCalibrationParameters p = Sample();
    ReportAll(m_calibration, 2, p);
    const SCalibrationParameters r = m_calibration.GetReported(2);
    EXPECT_DOUBLE_EQ(r.PWMRamp, 2.5);
    EXPECT_DOUBLE_EQ(r.minPWM, 20);
    EXPECT_DOUBLE_EQ(r.delayCycles, 8);
    EXPECT_DOUBLE_EQ(r.systemGain, 0.0125);
    EXPECT_FALSE(m_calibration.StoreReportedValue(2, 0xE229, 1));
    EXPECT_FALSE(m_calibration.StoreReportedValue(4, 0xE220, 1));
}

TEST_F(CalibrationParameters, OnlyChangedFieldsAreSent)
{
    const SCalibrationParameters p = Sample();
    ReportAll(m_calibration, 1, p);

    m_calibration.SendCalibrationParameters(1, p);
    EXPECT_TRUE(m_host.ops.empty()) << m_host.ops.front();

    // The ramp alone: 0xE222 carries the current PWM limits with it.
    SCalibrationParameters ramp = p;
    ramp.PWMRamp = 3.0;
    m_calibration.SendCalibrationParameters(1, ramp);
    ASSERT_EQ(m_host.ops.size(), 1u);
    EXPECT_EQ(m_host.ops[0], (SKeltoOp{'S', 2, 2, 0xE222, 20u | (200u << 8) | (300u << 16)}));

    // One of each group.
    m_host.ops.clear();
    SCalibrationParameters some = p;
    some.systemGain = 0.02;
    some.startDelay = 7;
    some.timeConstant = 1.0;
    m_calibration.SendCalibrationParameters(1, some);
    EXPECT_EQ(m_host.ddisOf('S', 2, 2), (std::vector<int>{0xE220, 0xE226, 0xE228}));

    // Nothing reported yet: every non-zero field goes.
    m_host.ops.clear();
    m_calibration.SendCalibrationParameters(0, p);
    EXPECT_EQ(m_host.ops.size(), 9u);
}

// A stored copy goes through single precision: 0.7 comes back as
// 0.69999998807907. Sent by a plain cast it would be 699999, and compared
// as a double it would always differ from the master's 700000 / 1e6.
TEST_F(CalibrationParameters, StoredCopyRestoresExactWireValues)
{
    const SCalibrationParameters p = Sample();
    CKeltoCalibration::SaveCalibrationParameters(3, p);
    ConfigItem* stored = m_set->getItem("channels", false)->getChild(3)->getItem("calibration_parameters", false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getChild(2)->getName(), "min_PWM");
    EXPECT_NE(stored->getDouble("offset", 0.0), 0.7); // single precision indeed

    SCalibrationParameters loaded;
    ASSERT_TRUE(CKeltoCalibration::LoadCalibrationParameters(3, loaded));
    EXPECT_EQ(CKeltoCalibration::EncodeDDI(0xE221, loaded), 700000u);
    for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
        EXPECT_EQ(CKeltoCalibration::EncodeDDI(ddi, loaded), CKeltoCalibration::EncodeDDI(ddi, p)) << ddi;

    // The master holds the same: restoring sends nothing.
    ReportAll(m_calibration, 3, p);
    m_calibration.SendCalibrationParameters(3, loaded);
    EXPECT_TRUE(m_host.ops.empty());
    // A master that was replaced (all zero) gets all nine.
    ReportAll(m_calibration, 3, SCalibrationParameters());
    m_calibration.SendCalibrationParameters(3, loaded);
    ASSERT_EQ(m_host.ops.size(), 9u);
    EXPECT_EQ(m_host.ops[1], (SKeltoOp{'S', 2, 4, 0xE221, 700000u}));
}

TEST_F(CalibrationParameters, LoadingAndEmptiness)
{
    SCalibrationParameters untouched = Sample();
    // No stored copy: false, params as they were, nothing created.
    EXPECT_FALSE(CKeltoCalibration::LoadCalibrationParameters(0, untouched));
    EXPECT_DOUBLE_EQ(untouched.offset, 0.7);
    EXPECT_EQ(m_set->getItem("channels", false)->getChild(0)->getItem("calibration_parameters", false), nullptr);
    // No channel node at all.
    EXPECT_FALSE(CKeltoCalibration::LoadCalibrationParameters(3 + 1, untouched));
    CKeltoCalibration::SaveCalibrationParameters(7, Sample()); // nothing to save into

    // All zero: loaded but false.
    CKeltoCalibration::SaveCalibrationParameters(0, SCalibrationParameters());
    SCalibrationParameters zero = Sample();
    EXPECT_FALSE(CKeltoCalibration::LoadCalibrationParameters(0, zero));
    EXPECT_DOUBLE_EQ(zero.offset, 0.0);

    SCalibrationParameters cancelling;
    EXPECT_TRUE(CKeltoCalibration::IsCalibrationParametersEmpty(cancelling));
    cancelling.offset = -2.0;
    cancelling.maxPWM = 2.0;
    EXPECT_TRUE(CKeltoCalibration::IsCalibrationParametersEmpty(cancelling));
    EXPECT_FALSE(CKeltoCalibration::IsCalibrationParametersEmpty(Sample()));
}

TEST_F(CalibrationParameters, RequestsAndReceivedFlag)
{
    ReportAll(m_calibration, 1, Sample());
    EXPECT_TRUE(m_calibration.IsReceived(1));
    m_calibration.RequestCalibrationValues(1);
    EXPECT_FALSE(m_calibration.IsReceived(1));
    std::vector<int> expected;
    for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
        expected.push_back(ddi);
    EXPECT_EQ(m_host.ddisOf('R', 2, 2), expected);
    EXPECT_EQ(m_host.ops.size(), 9u);

    m_host.ops.clear();
    m_calibration.SetLiquidPressureCalibration(2, 1.2345);
    m_calibration.RequestLiquidPressureCalibration(0);
    m_calibration.RequestLiquidPressureCalibration(4);
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'S', 13, 3, 0xE229, 1235u}, {'R', 13, 1, 0xE229, 0xFFFFFFFFu}}));
}

// Configuration write 2 sends the stored copy only where asked, and only
// when it holds something.
TEST_F(CalibrationParameters, SentByTheChannelWriteWhenAsked)
{
    m_host.channelTypes = {0, 0, 0, 0};
    CKeltoWorkingSet workingSet(m_host, m_calibration);
    ConfigItem* channels = m_set->getItem("channels", false);
    CKeltoCalibration::SaveCalibrationParameters(0, Sample());
    CKeltoCalibration::SaveCalibrationParameters(1, SCalibrationParameters());
    CKeltoCalibration::SaveCalibrationParameters(2, Sample());
    channels->getChild(0)->setBool("send_calibration_value", true);
    channels->getChild(1)->setBool("send_calibration_value", true);
    workingSet.ConfigWriteChannels();
    EXPECT_EQ(m_host.ddisOf('S', 2, 1).size(), 11u /* settings */ + 1u /* number */ + 9u);
    for (int sub : {2, 3, 4}) {
        SCOPED_TRACE(sub);
        for (int ddi : m_host.ddisOf('S', 2, sub))
            EXPECT_FALSE(ddi >= 0xE220 && ddi <= 0xE228) << ddi;
    }
    // The end of the configuration clears the requests.
    workingSet.ConfigEnd();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(channels->getChild(i)->getBool("send_calibration_value", true)) << i;
}

} // namespace
