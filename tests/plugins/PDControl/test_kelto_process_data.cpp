// Process data of the product-control manager: the wire bytes of the
// commands the panels and forms give, the decoding of the master's
// messages, the echo check, the request queue and the lock rule.
#include "GuiHarness.h"
#include "KeltoTree.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "core/GUI/MessageBox.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/ProcessData.h"
#include "plugins/PluginManager/PluginServices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <functional>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Qt can call the message handler from whichever thread logs, so the collected text is written and
// read only under this lock.
std::mutex g_warningsLock;
std::string g_warnings;

void CollectWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> guard(g_warningsLock);
    g_warnings += text.toStdString() + "\n";
}

// Gives the eight encoded bytes as two-digit upper-case hex with spaces between, so a failed
// comparison shows the whole frame at once.
std::string Hex(const SProcessDataMessage& m)
{
    std::uint8_t d[8];
    m.Encode(d);
    std::string s;
    // Holds a space, two hex digits and the terminator, the longest piece written for one byte.
    char buffer[4];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", d[i]);
        s += buffer;
    }
    return s;
}

// Every test gets its own manager on a settable clock. What a command produces is read back from
// the manager's check list (sets) or request queue (requests and intervals).
class ProcessData : public KeltoTree
{
protected:
    ProcessData() : kelto(nullptr, [this] { return now.load(); }) {}

    // The newest listed set or queued request.
    SProcessDataMessage LastSet()
    {
        // An empty list gives a default message, because back() on an empty container is
        // undefined.
        return kelto.GetCheckList().empty() ? SProcessDataMessage() : kelto.GetCheckList().back();
    }
    SProcessDataMessage LastRequest()
    {
        auto queued = kelto.GetQueuedRequests();
        return queued.empty() ? SProcessDataMessage() : queued.back();
    }

    LoggedTempRoot logRoot{14};
    // Declared before the manager, whose clock function reads it: members are built in this order
    // and destroyed in reverse, so the clock outlives its reader.
    std::atomic<std::int64_t> now{100000};
    CKelto kelto;
};

TEST_F(ProcessData, CommandsOnTheWire)
{
    CMaterial seed(CMaterial::eSeed);
    // The rate row below depends on this: the material picks the rate's DDI, and a channel without
    // one lists nothing.
    kelto.SetChannelMaterial(0, seed);
    const struct {
        const char* what;
        std::function<void()> call;
        // True when the call ends up in the request queue, false when it ends up in the check
        // list; it chooses where the result is read.
        bool request;
        const char* bytes;
    } cases[] = {
        {"channel 2 on", [&] { kelto.SetChannelOn(1, true); }, false, "23 20 1F E2 01 00 01 FF"},
        {"channel 2 off", [&] { kelto.SetChannelOn(1, false); }, false, "23 20 1F E2 01 00 00 FF"},
        {"25 kS/ha on channel 1", [&] { kelto.SetChannelTargetRate(0, 25.0); }, false, "13 20 0B 00 C4 09 00 00"},
        {"system model request",
         [&] {
             // RequestDDI and SetTimeInterval expect the caller to hold the manager's mutex, hence
             // the guard inside each of these calls.
             CKeltoLocker guard(kelto.GetMutex());
             kelto.RequestDDI(0, 216, 0xF206);
         },
         true, "82 0D 06 F2 FF FF FF FF"},
        {"500 ms interval",
         [&] {
             CKeltoLocker guard(kelto.GetMutex());
             kelto.SetTimeInterval(2, 1, 12, 500);
         },
         true, "14 20 0C 00 F4 01 00 00"},
        {"output up", [&] { kelto.IncreaseOutput(0); }, false, "13 20 1F E2 EA 03 FF FF"},
        {"output down", [&] { kelto.DecreaseOutput(2); }, false, "33 20 1F E2 EB 03 FF FF"},
        {"output limit reset", [&] { kelto.ResetOutputLimit(3); }, false, "43 20 1F E2 EC 03 FF FF"},
        {"valve calibration", [&] { kelto.StartValveCalibration(0); }, false, "13 20 0E E2 EC 03 00 00"},
        {"calibration stop", [&] { kelto.StopCalibration(1); }, false, "23 20 0E E2 E8 03 00 00"},
        {"output limit mode", [&] { kelto.StartLimitOutput(1); }, false, "23 20 0E E2 ED 03 00 00"},
        {"liquid flow calibration", [&] { kelto.StartLiquidFlowCalibration(0); }, false, "13 20 0E E2 E9 03 00 00"},
        {"ground speed calibration", [&] { kelto.StartGroundSpeedCalibration(); }, false, "E3 00 08 F0 E9 03 00 00"},
        {"ground speed calibration stop", [&] { kelto.StopGroundSpeedCalibration(); }, false,
         "E3 00 08 F0 EA 03 00 00"},
        {"master reset", [&] { kelto.StartMasterReset(); }, false, "E3 00 08 F0 E1 10 00 00"},
        {"manual output reporting", [&] { kelto.StartManualOutputReporting(0); }, true, "14 20 10 E2 F4 01 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.bytes, Hex(c.request ? LastRequest() : LastSet()));
    }
    EXPECT_TRUE(kelto.IsMasterResetPending());
}

TEST_F(ProcessData, ClearingAnAlarmAndTheHeartbeatBytes)
{
    kelto.ClearAlarm(200);
    EXPECT_EQ("13 00 00 F0 C8 00 00 00", Hex(LastSet()));
    // The arguments are command, element, sub-element, DDI and value. The element has only four
    // bits on the wire, so 255 goes out as F in the second byte.
    EXPECT_EQ("0E F0 00 00 01 00 00 00", Hex(SProcessDataMessage(14, 255, 0, 0, 1)));
}

TEST_F(ProcessData, MessagesDecode)
{
    // The sub-element is split over two bytes. In 23 21 the low nibble of the first byte is
    // command 3 and its high nibble 2 is the low half of the sub-element; in the second byte the
    // high nibble is element 2 and the low nibble 1 is the upper half, giving 0x12. DDI and value
    // follow with the low byte first, so 10 27 00 00 is 0x2710, or 10000.
    const struct {
        std::uint8_t bytes[8];
        int command, element, subElement, ddi;
        std::uint32_t value;
    } cases[] = {
        {{0x23, 0x21, 0x0C, 0x00, 0x10, 0x27, 0x00, 0x00}, 3, 2, 0x12, 12, 10000},
        {{0x82, 0x0D, 0x06, 0xF2, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 0, 216, 0xF206, 0xFFFFFFFFu},
        {{0xF3, 0x4F, 0x03, 0xE4, 0x45, 0x23, 0x01, 0x00}, 3, 4, 255, 0xE403, 0x012345},
    };
    for (const auto& c : cases) {
        const SProcessDataMessage m = SProcessDataMessage::Decode(c.bytes);
        EXPECT_EQ(c.command, m.m_command);
        EXPECT_EQ(c.element, m.m_element);
        EXPECT_EQ(c.subElement, m.m_subElement);
        EXPECT_EQ(c.ddi, m.m_ddi);
        EXPECT_EQ(c.value, m.m_value);
        // Encoding the decoded message must give the same bytes back, so a field dropped or
        // shifted in either direction shows up.
        std::uint8_t back[8];
        m.Encode(back);
        EXPECT_EQ(0, std::memcmp(back, c.bytes, 8));
    }
}

TEST_F(ProcessData, RatesAndSeedTestScaling)
{
    // The material decides both DDI and scale: seed uses DDI 11 and the dry types and anhydrous
    // DDI 6, all times 100, while liquid uses DDI 1 times 10000. So 80.5 becomes 8050 and a liquid
    // 0.7 becomes 7000.
    const struct {
        int materialType;
        double rate;
        int ddi;
        std::uint32_t value;
    } cases[] = {
        {CMaterial::eSeed, 25.0, 11, 2500},
        {CMaterial::eGranularSeed, 150.0, 6, 15000},
        {CMaterial::eGranularFertilizer, 0.07, 6, 7},
        {CMaterial::eAnhydrous, 80.5, 6, 8050},
        {CMaterial::eLiquid, 100.0, 1, 1000000}, // not 999999
        {CMaterial::eLiquid, 0.7, 1, 7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The material has to be set before the rate, which is converted by the material the
        // channel has at that moment. Channel index 2 is sub-element 3 on the wire.
        kelto.SetChannelMaterial(2, CMaterial(c.materialType));
        kelto.SetChannelTargetRate(2, c.rate);
        const SProcessDataMessage m = LastSet();
        EXPECT_EQ(2, m.m_element);
        EXPECT_EQ(3, m.m_subElement);
        EXPECT_EQ(c.ddi, m.m_ddi);
        EXPECT_EQ(c.value, m.m_value);
    }
    // No material: no rate DDI, nothing is listed.
    const std::size_t listed = kelto.GetCheckListSize();
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eNone));
    kelto.SetChannelTargetRate(1, 40.0);
    EXPECT_EQ(listed, kelto.GetCheckListSize());

    kelto.StartSeedChannelTest(0, 12, 8.0, 0.0, 50);
    const auto& list = kelto.GetCheckList();
    // Sets from the rate cases are still listed, so the test's own three are counted from the end;
    // this check keeps the unsigned subtractions below from wrapping.
    ASSERT_GE(list.size(), 3u);
    const SProcessDataMessage& clear = list[list.size() - 3];
    const SProcessDataMessage& speed = list[list.size() - 2];
    const SProcessDataMessage& revs = list[list.size() - 1];
    EXPECT_EQ(3, clear.m_element);
    EXPECT_EQ(0, clear.m_subElement);
    EXPECT_EQ(82, clear.m_ddi);
    // The low word 0x08AE is 2222, the wire speed for 8.0, and the byte 0x0C above it is the 12
    // passed in.
    EXPECT_EQ(0xFF0C08AEu, speed.m_value);
    EXPECT_EQ(0xF00B, speed.m_ddi);
    // The high word 0x0032 is the 50 passed in; the low word 0x03EA is 1002.
    EXPECT_EQ(0x003203EAu, revs.m_value);
    EXPECT_TRUE(kelto.IsSeedTestRunning());
}

TEST_F(ProcessData, MachineSpeedValues)
{
    // 8.0 km/h is 2.222 m/s, sent as whole millimetres per second.
    EXPECT_EQ(2222, CKelto::SpeedToWire(8.0));
    EXPECT_EQ(1234567u, CKelto::DistanceToWire(1234.567));
    // Zero, negative and too high speeds all become 0 instead of being clamped; 99.9 is already
    // too high.
    for (double speed : {0.0, -3.0, 99.9, 100.0, 250.0})
        EXPECT_EQ(0, CKelto::SpeedToWire(speed)) << speed;
    // The distance count starts again at 0xFB000000, so one count past that gives 1. The tiny
    // addition keeps floating-point rounding from landing just below the whole count.
    EXPECT_EQ(1u, CKelto::DistanceToWire((0xFB000001u) / 1000.0 + 0.0000001));
}

TEST_F(ProcessData, StopAllCalibrationsListsSixteenSets)
{
    kelto.StopAllCalibrations();
    const auto& list = kelto.GetCheckList();
    ASSERT_EQ(16u, list.size());
    // First come the four calibration stops, one for each channel.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0xE20E, list[i].m_ddi);
        EXPECT_EQ(1000u, list[i].m_value);
        EXPECT_EQ(i + 1, list[i].m_subElement);
    }
    const int ddis[3] = {11, 6, 1};
    for (int i = 4; i < 16; ++i) {
        // After the stops, each channel gets a zero target on all three rate DDIs, whatever its
        // material. Index 7, for example, is (7 - 4) % 3 = 0, DDI 11, on sub-element (7 - 4) / 3 +
        // 1 = 2.
        EXPECT_EQ(ddis[(i - 4) % 3], list[i].m_ddi);
        EXPECT_EQ((i - 4) / 3 + 1, list[i].m_subElement);
        EXPECT_EQ(0u, list[i].m_value);
    }
}

TEST_F(ProcessData, ASecondSetOfTheSameTargetReplacesTheFirst)
{
    CKeltoLocker guard(kelto.GetMutex());
    kelto.SetDDI(2, 1, 0xE20E, 1000);
    kelto.SetDDI(2, 2, 0xE20E, 1001);
    // Element, sub-element and DDI together identify a target; the value does not. The replacement
    // goes to the end of the list, so sub-element 2 moves up to the front.
    kelto.SetDDI(2, 1, 0xE20E, 1004);
    ASSERT_EQ(2u, kelto.GetCheckListSize());
    EXPECT_EQ(2, kelto.GetCheckList()[0].m_subElement);
    EXPECT_EQ(1004u, kelto.GetCheckList()[1].m_value);
}

TEST_F(ProcessData, RequestsAreMergedAndCapped)
{
    CKeltoLocker guard(kelto.GetMutex());
    kelto.RequestDDI(0, 216, 0xF206);
    kelto.RequestDDI(0, 216, 0xF206);
    kelto.SetTimeInterval(2, 1, 12, 500);
    // An interval for the same target takes the new value instead of adding an entry, so the four
    // calls leave two.
    kelto.SetTimeInterval(2, 1, 12, 1000);
    ASSERT_EQ(2u, kelto.GetRequestQueueSize());
    EXPECT_EQ(1000u, kelto.GetQueuedRequests()[1].m_value);
    // A master that never comes: the queue stops growing at its limit, the
    // newest requests kept.
    for (int i = 0; i < 3000; ++i)
        kelto.RequestDDI(3, i % 256, 0xE000 + i / 256);
    // The 3000 pairs of sub-element and DDI are all different, so none merge and only the limit
    // can hold the size down.
    EXPECT_EQ(CKelto::kRequestQueueLimit, kelto.GetRequestQueueSize());
    const SProcessDataMessage newest = kelto.GetQueuedRequests().back();
    // The last request is i = 2999 = 11 * 256 + 183, that is sub-element 183 and DDI 0xE00B.
    EXPECT_EQ(2999 % 256, newest.m_subElement);
    EXPECT_EQ(0xE000 + 2999 / 256, newest.m_ddi);
    EXPECT_NE(std::string::npos, logRoot.logText().find("WSMT request queue full"));
}

TEST_F(ProcessData, AQueueingCallWithoutTheLockWaitsForItsHolder)
{
    // The lock rule: a call made without the mutex is reported and queues
    // under the lock it takes itself, even while another thread holds it.
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    std::thread holder([&] {
        CKeltoLocker guard(kelto.GetMutex());
        {
            std::lock_guard<std::mutex> g(m);
            held = true;
        }
        cv.notify_all();
        std::unique_lock<std::mutex> g(m);
        // The predicate covers spurious wake-ups and a release that was set before the wait began.
        cv.wait(g, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        // The holder must own the manager's mutex before the caller starts, or there would be
        // nothing to wait for.
        cv.wait(g, [&] { return held; });
    }
    // Ownership is judged per thread: the mutex is locked, but not by this one.
    EXPECT_FALSE(kelto.GetMutex().IsHeldByCaller());
    // Installed before the caller starts and restored only after it is joined, so its warning is
    // collected.
    QtMessageHandler previous = qInstallMessageHandler(&CollectWarnings);
    std::atomic<bool> queued{false};
    std::thread caller([&] {
        kelto.RequestDDI(0, 216, 0xF206); // without the lock
        queued = true;
    });
    // The caller waits for the holder; let the holder go.
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    caller.join();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(queued);
    CKeltoLocker guard(kelto.GetMutex());
    EXPECT_EQ(1u, kelto.GetRequestQueueSize());
    std::lock_guard<std::mutex> g(g_warningsLock);
    EXPECT_NE(std::string::npos, g_warnings.find("ASSERT: \"!acquiredLock\""));
}

TEST_F(ProcessData, TheFillDiskFormRegistersAndLeaves)
{
    // The form finds its manager through this finder, so it must be in place before the form is
    // built. It captures the fixture and is therefore cleared at the end of the test.
    PluginServices::SetProductControllerFinder(
        [this](int type) -> CPDController* { return type == 6 ? &kelto : nullptr; });
    {
        CFillDiskDialog form(nullptr, "fill");
        form.SetChannel(1);
        ASSERT_TRUE(form.IsReady());
        form.onStartStopClick();
        EXPECT_EQ(&form, kelto.GetFillDiskDialog());
        // Channel index 1 is sub-element 2.
        EXPECT_EQ(2, kelto.GetFillDiskSubElement());
        EXPECT_EQ(1003u, LastSet().m_value);
        EXPECT_EQ(4, LastRequest().m_command); // the progress reports
    } // the form goes: the manager lets go of it and stops the fill
    EXPECT_EQ(nullptr, kelto.GetFillDiskDialog());
    // Destroying the form sends the stop value 1000, and an interval of 0 ends the progress
    // reports.
    EXPECT_EQ(1000u, LastSet().m_value);
    EXPECT_EQ(0u, LastRequest().m_value);

    // While the master switch is on the form first asks for it to be
    // turned off; the driver gives up there, and nothing is started.
    kelto.SetMasterSwitch(true); // no switch connected: the display's own
    EXPECT_TRUE(kelto.IsMasterSwitchOn());
    const std::size_t listed = kelto.GetCheckListSize();
    CFillDiskDialog waiting(nullptr, "fill");
    int asked = 0;
    // Registered ahead of SetChannel, because the modal box blocks there until something answers
    // it.
    GuiHarness::WhenModal(
        [&](QWidget* box) {
            ++asked;
            GuiHarness::Click(GuiHarness::FindButton(box, CMessageBox::ButtonCaption(CMessageBox::eCancel)));
        },
        "CMessageBox");
    waiting.SetChannel(0);
    EXPECT_FALSE(waiting.IsReady());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nullptr, kelto.GetFillDiskDialog());
    // Cancelling leaves no trace in the check list: no fill was started, so no stop is sent
    // either.
    EXPECT_EQ(listed, kelto.GetCheckListSize());
    PluginServices::SetProductControllerFinder(nullptr);
}

} // namespace
