// The Swiftarm boom controller: its messages byte for byte, and the driver
// against a controller persona on the CAN test hub, stepped on the fake CAN
// clock (which is also the driver's clock).

#include "NalveBench.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Guidance/GPSData.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/System/SystemPlugin.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "ratecontrol/VRNalve.h"
#include "platform/Paths.h"

#include "NalveCoverage.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <mutex>
#include <vector>

using namespace NalveProtocol;

namespace {

using NalveBytes::V;

// Builds a boom whose slots are not its sections. The left fence takes slot 0, so section i sits
// in slot i + 1 and the right fence in slot 5. Widths are in millimetres and are indexed by slot:
// 600, four times 3000, 600.
SBoom FourWithFences()
{
    SBoom boom;
    boom.sections = 4;
    boom.leftFence = true;
    boom.rightFence = true;
    boom.widths[0] = 600;
    for (int i = 1; i <= 4; ++i)
        boom.widths[i] = 3000;
    boom.widths[5] = 600;
    return boom;
}

} // namespace

// Compares complete payloads, so filler bytes count as much as values. Numbers go out low byte
// first: 187.08 L/ha is 187080, or 0x0002DAC8, sent as C8 DA 02 00 from byte 3. Section states
// take two bits per slot and run backwards from the last byte, with slot 0 in its top two bits.
// Mask 0x5 with fences therefore gives 0x51 (slots 0, 1 and 3 on) and 0x10 before it (slot 5, the
// right fence).
TEST(NalveProtocol, CommandsMatchTheWire)
{
    SBoom plain;
    plain.sections = 3;
    // Both sides are held as byte vectors so that a mismatch in length fails too: the calibrations
    // are 9 bytes and the other commands 8. The pressure loses its fraction, 123.9 becoming 0x7B
    // (123), and 4309 follows as D5 10 00 00.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> built;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"target 187.08 L/ha", V(TargetRate(187080)), V({0x01, 0x00, 0x00, 0xC8, 0xDA, 0x02, 0x00, 0xFF})},
        {"speed 447 cm/s", V(Speed(447)), V({0x01, 0x01, 0xBF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"rate +", V(RateIncrease()), V({0x01, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"rate -", V(RateDecrease()), V({0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"manual", V(ManualMode()), V({0x01, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"sections 0 and 2 with fences", V(Sections(0x5, FourWithFences())),
         V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x10, 0x51})},
        // Without fences, section i is slot i; slots 10 and 11 keep 3.
        {"sections 0 and 1 plain", V(Sections(0x3, plain)), V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x50})},
        {"primary calibration 123.9 kPa", V(PressureCalibration(true, 123.9, 4309)),
         V({0x01, 0x02, 0x00, 0x7B, 0x00, 0xD5, 0x10, 0x00, 0x00})},
        {"secondary disabled", V(PressureCalibration(false, 0.0, kSensorDisabled)),
         V({0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

// Pins the 50-byte configuration. Slot widths start at byte 26 with two bytes each, so slot i is
// at 26 + 2i and the twelve slots end exactly at byte 50. Slots 6 to 9 have no section here and
// carry 0xFF00, while slots 10 and 11 are filled with FF.
TEST(NalveProtocol, ConfigurationCarriesTheDefaultsAndSlotWidths)
{
    SBoom six;
    six.sections = 6;
    for (int i = 0; i < 6; ++i)
        six.widths[i] = 3000;
    SConfiguration config;
    config.responseThreshold = GallonsPerMinuteToMlPerSecond(3);
    // 3 gal/min is about 189.27 ml/s and the fraction is dropped. The 189 shows up as 0xBD at byte
    // 14 of the expected message.
    EXPECT_EQ(config.responseThreshold, 189);
    const auto c = Configuration(config, six);
    const auto expected = V({0x00, 0x01, 0x00, 0x00, 0x3A, 0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x64, 0x18,
                             0xFF, 0xBD, 0x00, 0x64, 0x00, 0x31, 0x06, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00,
                             0xB8, 0x0B, 0xB8, 0x0B, 0xB8, 0x0B, 0xB8, 0x0B, 0xB8, 0x0B, 0xB8, 0x0B,
                             0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(V(c), expected);
    // With fences the same offsets hold different things: byte 26 is the left fence, 34 is slot 4
    // (the last section), 36 is the right fence and 38 is the first unused slot.
    const auto fenced = Configuration(config, FourWithFences());
    EXPECT_EQ(J1939_GetU16(&fenced[26]), 600);
    EXPECT_EQ(J1939_GetU16(&fenced[28 + 6]), 3000);
    EXPECT_EQ(J1939_GetU16(&fenced[36]), 600);
    EXPECT_EQ(J1939_GetU16(&fenced[38]), 0xFF00);
}

// The reverse of the section command, but here the slots arrive as one bit each. The shift for the
// left fence has to match the one used when sending, or the shown states would be one section off.
TEST(NalveProtocol, SlotBitsBecomeSections)
{
    const SBoom boom = FourWithFences();
    bool left = false;
    bool right = false;
    // Slots 0 (left fence), 1, 3 and 5 (right fence).
    EXPECT_EQ(SlotsToSections(0x2B, boom, true, &left, &right), 0x5u);
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    // With the third argument false the right fence's slot stays in the result: slots 1, 3 and 5
    // of 0x2A move down to bits 0, 2 and 4, giving 0x15. The fence flags are still filled in, and
    // left is written back to false.
    EXPECT_EQ(SlotsToSections(0x2A, boom, false, &left, &right), 0x15u);
    EXPECT_FALSE(left);
    EXPECT_TRUE(right);
}

// Boom errors are numbered from 71, so code 73 names boom 3. A reason without a text leaves its
// place empty, hence the two spaces in the third case. The current is added for some reasons only:
// the valve's close error ignores its data value 7. An unknown code is printed in hexadecimal, 108
// as 6c.
TEST(NalveProtocol, ErrorTexts)
{
    struct Case {
        int code, reason, data;
        const char* text;
    } cases[] = {
        {73, 1, 1250, "Boom 3 Error: Over Current (1250 mA)"},
        {75, 2, 830, "Boom 5 Error: Driver Failure (830 mA)"},
        {71, 9, -5, "Boom 1 Error:  (-5 mA)"},
        {81, 4, 7, "Flow Control Valve Error: Close Error"},
        {81, 1, 900, "Flow Control Valve Error: Over Current (900 mA)"},
        {69, 0, 0, "Setup Invalid"},
        {108, 0, 0, "Unknown Error: 6c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.code, c.reason, c.data).toStdString(), c.text) << c.code;
    // The controller's kilopascals in the driver's units.
    CUnitsConverter units;
    PreferenceAccess::SetUnitsConverter(&units);
    // The same 700 kPa is formatted under both unit systems; 700 kPa is about 101.5 psi, which is
    // rounded to 102.
    for (const auto& [system, text] : {std::pair<int, const char*>{0, "Pressure 1 Error: Pressure Above Maximum (700 kPa)"},
                                       {1, "Pressure 1 Error: Pressure Above Maximum (102 psi)"}}) {
        units.SetUnitsSystem(system);
        EXPECT_EQ(ErrorText(82, 2, 700).toStdString(), text) << system;
    }
    // The converter is a local of this test, so the global pointer to it has to be cleared before
    // the test returns.
    PreferenceAccess::SetUnitsConverter(nullptr);
    // Code 110 is critical with reason 0, but for the valve code 81 the reason decides: 6 is
    // critical and 4 is not.
    EXPECT_TRUE(IsCritical(110, 0));
    EXPECT_TRUE(IsCritical(81, 6));
    EXPECT_FALSE(IsCritical(81, 4));
}

// The version is the text between the semicolons, and the flag tells whether a separator was
// found, which an empty result alone would not show. The comparison runs from the leftmost number,
// so a higher second or later part is newer, and an equal version is not older.
TEST(NalveProtocol, VersionsAreReadAndComparedAsNumbers)
{
    bool separator = false;
    // The array has a closing NUL which is not part of the identification; the length passed below
    // is one less than its size for that reason.
    const char id[] = "x;01.00.00.00;y";
    EXPECT_EQ(VersionOf(id, sizeof id - 1, &separator), "01.00.00.00");
    EXPECT_TRUE(separator);
    const char none[] = "no separator";
    EXPECT_TRUE(VersionOf(none, sizeof none - 1, &separator).isEmpty());
    EXPECT_FALSE(separator);
    const char* const reference = "01.01.00.00";
    EXPECT_TRUE(IsOlderVersion("01.00.00.00", reference));
    EXPECT_FALSE(IsOlderVersion("01.01.02.00", reference));
    EXPECT_FALSE(IsOlderVersion("01.01.00.01", reference));
    EXPECT_FALSE(IsOlderVersion("01.02.00.00", reference));
    EXPECT_FALSE(IsOlderVersion("01.01.00.00", reference));
}

// The driver against the persona.
class NalveDriver : public NalveBench
{
};

// Follows one driver from an empty bus to a change of rate. It looks at what the persona received,
// so it covers the order and the content of the messages together.
TEST_F(NalveDriver, ConnectsThenSendsSectionsSpeedAndTarget)
{
    // Nothing at 228 yet: the driver searches and asks for claims.
    for (int i = 0; i < 150; ++i)
        Tick();
    EXPECT_GE(claimRequests, 1);
    EXPECT_EQ(driver->GetCommsState(), 0);
    Connect();
    // The connection went out in order: sections off, calibrations, the
    // 50-byte configuration, the identification request.
    const auto received = persona->Received();
    // An index of -1 means not seen yet. Each test below takes the first match only, so later
    // section or calibration commands cannot change the order being checked.
    int sectionsOff = -1, calibration = -1, configuration = -1;
    for (std::size_t i = 0; i < received.size(); ++i) {
        const auto& m = received[i];
        if (m.pgn != kCommandPgn)
            continue;
        // Commands share one PGN, so they are told apart by length and by the command number in
        // byte 1: 10 for sections, 2 for a calibration. The configuration is recognised by its 50
        // bytes.
        if (sectionsOff < 0 && m.data.size() == 8 && m.data[1] == 10)
            sectionsOff = static_cast<int>(i);
        if (calibration < 0 && m.data.size() == 9 && m.data[1] == 2)
            calibration = static_cast<int>(i);
        if (configuration < 0 && m.data.size() == 50) {
            configuration = static_cast<int>(i);
            EXPECT_EQ(m.way, 2);
            EXPECT_EQ(J1939_GetU16(&m.data[26]), 3000);
        }
    }
    // Fatal, because the index is used to read the list on the next line. The sections-off command
    // has zero in every slot but 10 and 11, which keep their 3.
    ASSERT_GE(sectionsOff, 0);
    EXPECT_EQ(received[sectionsOff].data, V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00}));
    EXPECT_LT(sectionsOff, calibration);
    EXPECT_LT(calibration, configuration);
    EXPECT_EQ(received[calibration].way, 2);

    // Rate 1 selected: a GPS speed of 1.2 m/s goes out as 120 cm/s, and the
    // default Rate 1 target, every 200 ms.
    driver->SetSpeedSource(1);
    driver->SetGroundSpeed(1.2);
    driver->SetSectionOnMask(0x5);
    // Remembers how many targets have already gone out, so that the count below covers just the 50
    // ticks that follow.
    const std::size_t before = Commands(0).size();
    for (int i = 0; i < 50; ++i) {
        // A switch byte of 0 selects Rate 1 and is sent at ticks 0, 20 and 40, so the driver hears
        // the same position several times.
        if (i % 20 == 0)
            Broadcast(kRateSwitchPgn, V({0x00}));
        Tick();
    }
    const auto targets = Commands(0);
    ASSERT_GE(targets.size() - before, 2u);
    EXPECT_EQ(targets.back(), V(TargetRate(187080)));
    EXPECT_EQ(Commands(1).back(), V(Speed(120)));
    // Sections 0 and 2 without fences are slots 0 and 2: 01 00 01 00 in bit pairs from the top, or
    // 0x44.
    EXPECT_EQ(Commands(10).back(), V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x44}));

    // A prescription target survives repeated rate-switch broadcasts.
    driver->SetTargetRate(150.5);
    for (int i = 0; i < 50; ++i) {
        if (i % 20 == 0)
            Broadcast(kRateSwitchPgn, V({0x00, 0xFF}));
        Tick();
    }
    EXPECT_EQ(Commands(0).back(), V(TargetRate(150500)));
    // Rate 2 from the switch box.
    Broadcast(kRateSwitchPgn, V({0x01}));
    // A real change of the switch, unlike the repeats above, does replace the 150.5 target: the
    // driver goes over to the default of Rate 2, 168.37 L/ha.
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(driver->GetRateMode(), 2);
    EXPECT_EQ(Commands(0).back(), V(TargetRate(168370)));
}

// Runs the same drive three times: without a coverage source, with one, and with section control
// turned off. The mask from the driver and the command on the wire are checked together, since a
// right mask could still be sent in the wrong slots.
TEST_F(NalveDriver, CoverageSwitchesTheSectionsOfEachFix)
{
    TempRoot root;
    CPreferences preferences;
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    g_pPreferences->m_boomSwitchingEnabled.Set(true);
    // The preference was changed after the driver had been made, so the driver is told to read its
    // settings again.
    driver->ReloadSettings();
    // The west half of the ground ahead is covered: under a boom of four
    // 3 m sections driving north, sections 0 and 1.
    CCoverageStore store;
    store.Add(NalveCoverage::Covered(-6.0, 0.0, 0.0, 200.0));
    NalveCoverage::CStepClock clock;
    driver->SetSwitchClock(&clock);
    // The source is asked through this flag, so coverage can appear in the middle of the test
    // without installing another source.
    bool haveCoverage = false;
    driver->SetCoverageSource([&]() { return haveCoverage ? &store : nullptr; });
    Connect();
    driver->SetSpeedSource(1);
    // Every call starts again 20 m north of the origin and moves 1 m per fix. The switch clock
    // goes on 100 ms and ten ticks of 10 ms follow, which keeps the two clocks together.
    auto drive = [&](int fixes) {
        for (int i = 0; i < fixes; ++i) {
            SGPSData fix;
            fix.m_Position.SetENU(0.0, 20.0 + i, 0.0);
            fix.m_Heading = 0.0;
            fix.m_Speed = 10.0;
            fix.m_GPSQuality = 2;
            clock.now += 100;
            driver->NewPosition(fix);
            for (int t = 0; t < 10; ++t)
                Tick();
            // One switch message every ten fixes, about a second apart, keeps the link up: the
            // driver gives up after 2 s without a message.
            if (i % 10 == 0)
                Broadcast(kRateSwitchPgn, V({0x00}));
        }
    };
    // No layer records the boom yet: every section is wanted.
    drive(5);
    // A mask of -1 has every bit set, meaning that no section is held off. The speed is cut, not
    // rounded: 10 km/h is 277.8 cm/s and goes out as 277.
    EXPECT_EQ(driver->GetSectionOnMask(), -1);
    EXPECT_EQ(Commands(1).back(), V(Speed(277))) << "10 km/h";
    haveCoverage = true;
    drive(30);
    // Only the four real sections are compared, as the higher bits stand for no section of this
    // boom. 0xC leaves sections 2 and 3 on, which is 0x05 in the last byte of the command.
    EXPECT_EQ(driver->GetSectionOnMask() & 0xF, 0xC);
    EXPECT_EQ(Commands(10).back(), V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x05}));
    // Section control switched off: the coverage no longer matters.
    g_pPreferences->m_boomSwitchingEnabled.Set(false);
    driver->ReloadSettings();
    driver->SetSpeedSource(1);
    drive(3);
    EXPECT_EQ(driver->GetSectionOnMask(), -1);
    // The step clock is a local while the driver belongs to the fixture and lives longer, so the
    // driver must let go of it here.
    driver->SetSwitchClock(nullptr);
    FPL_ltp_clear_origin();
}

// Losing the link resets what came from the controller, such as the firmware version, but keeps
// the rate mode and the tank volume, which a short break must not change. The 3000 ms limit leaves
// room beyond the timeout, and exactly one event may be raised.
TEST_F(NalveDriver, SilenceLosesTheLinkButKeepsTheRateMode)
{
    Connect();
    EXPECT_EQ(driver->GetRateMode(), 1);
    driver->SetTankVolume(100.0);
    // 2 s without a message.
    ASSERT_TRUE(TickUntil([this] { return !driver->IsConnected(); }, 3000));
    const auto lost = Events(kHardwareEventMessage);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], CVRNalve::kLostLinkEvent);
    EXPECT_EQ(driver->GetRateMode(), 1);
    EXPECT_DOUBLE_EQ(driver->GetTankVolume(), 100.0);
    EXPECT_EQ(driver->GetFirmwareVersion(), "n/a");
}

// The flow is smoothed: each reading counts for 0.3 and the previous value for 0.7. 1000 ml/s
// gives 0.3 l/s at first (18 l/min), then 0.3 + 0.7 * 0.3 = 0.51 l/s.
TEST_F(NalveDriver, FiltersFlowAndTakesTheVolumeFromTheTank)
{
    Connect();
    driver->SetTankVolume(50.0);
    // The valves open and the boom applies.
    Broadcast(kValveStatePgn, V({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0xFF, 0xFF}));
    Broadcast(kAppliedRatePgn, V({0xFF, 0xFF, 0xFF, 0x50, 0xC3, 0x00, 0x00, 0xFF}));
    Broadcast(kAppliedRatePgn, V({0xFF, 0xFF, 0xFF, 0x50, 0xC3, 0x00, 0x00, 0xFF}));
    Tick();
    // Checked fatally because the volumes below are those of a boom that is applying.
    ASSERT_NE(driver->GetAppliedSectionMask(), 0);
    Broadcast(kFlowPgn, V({0xFF, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    Tick();
    EXPECT_NEAR(driver->GetFlowRate(), 18.0, 1e-9);
    // The first reading takes nothing from the tank, since there is no earlier one to measure an
    // interval from.
    EXPECT_DOUBLE_EQ(driver->GetTankVolume(), 50.0);
    // These 49 ticks and the one before them put 500 ms between the two readings. The volume uses
    // the mean of the two filtered flows: (0.3 + 0.51) / 2 * 0.5 s = 0.2025 l.
    for (int i = 0; i < 49; ++i)
        Tick();
    Broadcast(kFlowPgn, V({0xFF, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    Tick();
    EXPECT_NEAR(driver->GetFlowRate(), 0.51 * 60.0, 1e-9);
    EXPECT_NEAR(driver->GetTankVolume(), 50.0 - 0.2025, 1e-9);
    EXPECT_NEAR(driver->GetVolumeApplied(), 0.2025, 1e-9);
    // Not-available readings are ignored.
    Broadcast(kFlowPgn, V({0xFF, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF}));
    Tick();
    EXPECT_NEAR(driver->GetFlowRate(), 0.51 * 60.0, 1e-9);
}

// Covers two separate rules: a repeated error is written to the log once, and a critical error is
// not pushed out by a later ordinary one.
TEST_F(NalveDriver, ErrorsAreKeptLoggedOnceAndCriticalOnesStay)
{
    Connect();
    // The code is in byte 0 (0x49 is 73), the reason in byte 2 and the data in bytes 4 and 5, low
    // byte first: E2 04 is 1250.
    const std::vector<std::uint8_t> overCurrent = V({0x49, 0x00, 0x01, 0x00, 0xE2, 0x04, 0x00, 0x00});
    for (int i = 0; i < 5; ++i)
        Broadcast(kErrorPgn, overCurrent);
    Tick();
    SNalveError e = driver->TakeLastError();
    EXPECT_EQ(e.code, 73);
    EXPECT_EQ(e.data, 1250);
    // Taking the error also clears it, so a second call returns code 0.
    EXPECT_EQ(driver->TakeLastError().code, 0);
    // 0x6E is the critical 110 and 0x46 is 70. Although 70 arrives last, 110 is what the driver
    // reports, and the log holds no line for 70.
    Broadcast(kErrorPgn, V({0x6E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    Broadcast(kErrorPgn, V({0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    Tick();
    EXPECT_EQ(driver->TakeLastError().code, 110);
    driver.reset(); // saves the fault log
    QFile log(Platform::Path("/mnt/cardext/Tillnav//Diagnostics/SwiftarmFaultLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count("Boom 3 Error: Over Current (1250 mA)"), 1);
    EXPECT_EQ(text.count("High Internal Temperature"), 1);
    EXPECT_EQ(text.count("Rate Not Responding"), 0);
}

// The box must appear once for the whole connection, so the published messages are counted instead
// of looking for the first match.
TEST_F(NalveDriver, OldFirmwareRaisesOneBox)
{
    Connect();
    const std::string id = "x;01.00.00.00;y";
    Broadcast(kSoftwareIdPgn, std::vector<std::uint8_t>(id.begin(), id.end()));
    ASSERT_TRUE(TickUntil([this] { return driver->GetFirmwareVersion() == "01.00.00.00"; }, 1000));
    // The list of published messages is shared with the publisher, so it is read under the
    // fixture's lock.
    std::lock_guard<std::mutex> g(lock);
    int boxes = 0;
    for (const auto& m : published) {
        // The cast below is unchecked and is valid only for a message of this type, so the others
        // are skipped first.
        if (m->m_Type != kMessageBoxMessage)
            continue;
        auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
        EXPECT_EQ(box->m_pRequest->m_nRequestId, CVRNalve::kOldFirmwareBoxId);
        ++boxes;
    }
    EXPECT_EQ(boxes, 1);
}

// The plugin makes its driver through the installed maker and reads its
// state for the configuration screen and the status row.
namespace {
// A plain function cannot capture the test's objects, so the maker gets the bus and hands back the
// concrete driver through these two globals. g_manager has to be set before the driver looks for
// its device.
CVRNalve* g_made = nullptr;
CanManager* g_manager = nullptr;
INalveDriver* MakeOnBench(CImplement* implement)
{
    g_made = new CVRNalve(nullptr, implement);
    // The finder reads g_manager each time it is called. The second callback does nothing, and the
    // publisher set below drops the driver's messages unless a test installs another one.
    g_made->SetDeviceFinder([] { return g_manager->FindDevice(kAddress); }, [] {});
    g_made->SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
    return g_made;
}
} // namespace

// Walks the plugin through its states: no driver, driver without a link, connected, field open,
// stopped. The reason text and the setup flag have to change together with the link.
TEST_F(NalveDriver, PluginShowsTheLinkAndEscapesTheVersion)
{
    CNalvePlugin plugin;
    EXPECT_EQ(plugin.type(), 7);
    EXPECT_EQ(plugin.name(0), "Swiftarm");
    EXPECT_EQ(plugin.unavailableReason(0), "Memory Error");
    // Without a maker even the right name yields no driver; with one, an unknown name still yields
    // none.
    CNalvePlugin::SetDriverMaker(nullptr);
    EXPECT_EQ(plugin.CreateController("Swiftarm (CAN VRC)"), nullptr);
    g_manager = manager.get();
    CNalvePlugin::SetDriverMaker(&MakeOnBench);
    EXPECT_EQ(plugin.CreateController("Other"), nullptr);
    plugin.start();
    ASSERT_NE(plugin.GetDriver(), nullptr);
    std::unique_ptr<CVRNalve> owned(g_made); // no controller manager here
    EXPECT_EQ(plugin.unavailableReason(0), "No Swiftarm comms.");
    EXPECT_FALSE(plugin.hasSetup(0));
    EXPECT_TRUE(plugin.statusRow().contains("Connecting to Tillnav Swiftarm 2010..."));
    ASSERT_TRUE(ConnectDriver(*owned));
    // The version comes from the bus and ends up in a row of marked-up text, so tags in it must be
    // shown as characters and not be interpreted.
    const std::string id = "x;<b>1</b>;y";
    Broadcast(kSoftwareIdPgn, std::vector<std::uint8_t>(id.begin(), id.end()));
    Step();
    owned->Update();
    EXPECT_TRUE(plugin.hasSetup(0));
    EXPECT_EQ(plugin.unavailableReason(0), "");
    const QString row = plugin.statusRow();
    EXPECT_TRUE(row.contains("Tillnav Swiftarm 2010\nVersion: &lt;b&gt;1&lt;/b&gt;")) << row.toStdString();
    // Opening the field sets the driver's speed source to 1, and closing it puts it back to 0.
    plugin.fieldOpened();
    EXPECT_EQ(owned->GetSpeedSource(), 1);
    plugin.fieldClosing();
    EXPECT_EQ(owned->GetSpeedSource(), 0);
    // The plugin has to drop its pointer here: the driver is owned by the test and is destroyed
    // before the plugin, which was declared earlier.
    plugin.stop();
    EXPECT_EQ(plugin.GetDriver(), nullptr);
    CNalvePlugin::SetDriverMaker(nullptr);
}

// Needs no bus: events are handed straight to the plugin and the boxes it publishes are collected.
// Event 18 gives a notice even with no field open, while the lost link (22) depends on the field
// and on the time since it was opened.
TEST(NalvePlugin, NoticesFollowTheHardwareEventsAndTheSettledLink)
{
    CNalvePlugin plugin;
    std::vector<std::pair<int, QString>> boxes; // id, heading
    plugin.SetPublisher([&boxes](const std::shared_ptr<SThreadedMessage>& m) {
        if (m->m_Type != kMessageBoxMessage)
            return;
        auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
        boxes.emplace_back(box->m_pRequest->m_nRequestId, box->m_pRequest->m_Heading);
    });
    // Lost link before any field was opened: no notice.
    plugin.OnHardwareEvent(SHardwareEvent{22});
    EXPECT_TRUE(boxes.empty());
    plugin.OnHardwareEvent(SHardwareEvent{18});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Logging is controlled by an external switch on Swiftarm controller.");
    plugin.fieldOpened();
    // Within the settle time after opening: still none.
    plugin.OnHardwareEvent(SHardwareEvent{22});
    EXPECT_EQ(boxes.size(), 1u);

    // Each fence needs an output of its own, so four sections with two fences count as 6, above
    // the solenoid limit. A missing implement counts as 0.
    CImplement implement;
    implement.setSectionCount(4);
    EXPECT_EQ(CNalvePlugin::OutputCount(&implement), 4);
    implement.setFenceSections(true, true);
    EXPECT_EQ(CNalvePlugin::OutputCount(&implement), 6);
    EXPECT_GT(CNalvePlugin::OutputCount(&implement), CNalvePlugin::kMaxSolenoidOutputs);
    EXPECT_EQ(CNalvePlugin::OutputCount(nullptr), 0);
}

// The whole path: the plugin with a field open and a prescription, fixes
// replayed across its zones, the controller on the hub receiving each zone's
// target, the speed and the section states, and its switch box driving
// logging through the hardware events the driver raises.
TEST_F(NalveDriver, PrescriptionZonesReachTheControllerAndItsSwitchDrivesLogging)
{
    driver.reset(); // the plugin's driver is the one on the bus
    TempRoot root;
    CPreferences preferences;
    CSystemPlugin system;
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    CField field;
    // 10 m cells east of the origin; the north row (0 to 10 m south) first.
    const QString folder = Platform::Path(QStringLiteral("/mnt/cardext/Tillnav/Prescriptions/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "zones.gdx");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A fix 5 m south of the origin runs along the middle of the first row, whose cells change at
    // 10, 20 and 30 m east. The second row is 50 throughout, so reading the wrong row would show
    // up as a target of 50000.
    file.write("ncols 4\nnrows 2\nxllcorner 151.2\nyllcorner -33.86\ncellsize 10\nnodata_value -9999\n"
               "100 200 150.5 80\n50 50 50 50\n");
    file.close();
    ASSERT_TRUE(field.GetPrescriptionStore()->ImportFile("zones.gdx", QStringList() << "Prescription"));
    // A scale of 1 lets the grid values through unchanged. It is set before the store loads its
    // rate settings, because the store works with what it read then.
    g_pPreferences->m_prescriptionScaleFactor0.Set(1.0);
    field.GetPrescriptionStore()->LoadRateSettings();

    g_manager = manager.get();
    CNalvePlugin::SetDriverMaker(&MakeOnBench);
    COperationsManager::SetImplementSource([this] { return &implement; });
    CNalvePlugin plugin;
    plugin.setActive(true);
    plugin.setField(&field);
    plugin.start();
    ASSERT_NE(plugin.GetDriver(), nullptr);
    std::unique_ptr<CVRNalve> owned(g_made); // no controller manager here
    // Replaces the maker's publisher, which drops everything; without this the driver's hardware
    // events would not reach the list that is forwarded below.
    owned->SetPublisher([this](const std::shared_ptr<SThreadedMessage>& m) {
        std::lock_guard<std::mutex> g(lock);
        published.push_back(m);
    });
    // The fixture's own driver is gone, so the one to be stepped is named explicitly, 10 ms at a
    // time.
    auto tick = [&] { Tick(10, owned.get()); };
    ASSERT_TRUE(ConnectDriver(*owned));
    plugin.fieldOpened();
    EXPECT_EQ(owned->GetSpeedSource(), 1);
    // Bit 2 of the logging lock is held while the field is open and is checked to be released
    // after it closes.
    EXPECT_NE(system.GetLoggingLock() & (1u << 2), 0u);
    // A field opening starts the connection over.
    EXPECT_FALSE(owned->IsConnected());
    // Allows up to 8 s of bus time for the new connection, with a switch message every 500 ms so
    // that the driver does not take the bus for silent.
    for (int t = 0; t < 8000 && !owned->IsConnected(); t += 10) {
        if (t % 500 == 0)
            Broadcast(kRateSwitchPgn, V({0x00}));
        tick();
    }
    ASSERT_TRUE(owned->IsConnected());

    // The switch box: sections 0 to 3 and the master switch on.
    Broadcast(kPressureSwitchPgn, V({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0F, 0xC0}));
    // Replays the guidance: the controller thread's fix, then the GUI's
    // guidance message, 1 m apart at 7.2 km/h (500 ms).
    std::size_t handled = 0;
    // Collects the new events under the lock and delivers them after releasing it, since a
    // std::mutex cannot be taken again by the same thread if handling an event made the driver
    // publish. The index handled lives outside, so each event is forwarded once.
    auto forwardEvents = [&] {
        std::vector<int> events;
        {
            std::lock_guard<std::mutex> g(lock);
            for (; handled < published.size(); ++handled) {
                if (published[handled]->m_Type == kHardwareEventMessage)
                    events.push_back(published[handled]->m_SubType);
            }
        }
        for (int e : events)
            plugin.OnHardwareEvent(SHardwareEvent{e});
    };
    std::vector<std::uint32_t> zones;
    // (The store looks a little ahead: past 34 m it would see the ground
    // beyond the grid.)
    for (int east = 1; east < 34; ++east) {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position = CPosition(ENUPoint{static_cast<double>(east), -5.0, 0.0});
        fix->m_Heading = M_PI / 2;
        fix->m_Speed = 7.2;
        fix->m_GPSQuality = 2;
        owned->NewPosition(*fix);
        SNavDataMessage nav;
        nav.m_pVehicleGPSData = fix;
        plugin.OnGuidanceData(&nav);
        // 50 ticks of 10 ms make the 500 ms between fixes, which agrees with the stated speed: 7.2
        // km/h is 2 m/s, or 200 cm/s on the wire.
        for (int t = 0; t < 50; ++t) {
            tick();
            if (t == 25)
                Broadcast(kRateSwitchPgn, V({0x00}));
        }
        forwardEvents();
        const auto targets = Commands(0);
        ASSERT_FALSE(targets.empty());
        // Reads the target back from byte 3 of the command and records it only when it differs
        // from the last one, so 33 fixes shrink to the sequence of zones.
        const std::uint32_t last = J1939_GetU32(&targets.back()[3]);
        if (zones.empty() || zones.back() != last)
            zones.push_back(last);
    }
    EXPECT_EQ(zones, (std::vector<std::uint32_t>{100000, 200000, 150500, 80000}));
    EXPECT_EQ(Commands(1).back(), V(Speed(200)));
    EXPECT_EQ(Commands(10).back(), V({0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x55}));
    EXPECT_TRUE(system.IsLogging()) << "the master switch on";
    EXPECT_TRUE(plugin.GetSectionBar()->IsActive());

    // Same section bits as before, with only the last byte going from 0xC0 to 0: the master switch
    // alone has to stop the logging.
    Broadcast(kPressureSwitchPgn, V({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0F, 0x00}));
    for (int t = 0; t < 20; ++t)
        tick();
    forwardEvents();
    EXPECT_FALSE(system.IsLogging()) << "the master switch off";

    // New rate settings: the store reads them again and the next fix goes
    // out at the new scale.
    g_pPreferences->m_prescriptionScaleFactor0.Set(2.0);
    plugin.OnSettingChange(9);
    auto fix = std::make_shared<SGPSData>();
    fix->m_Position = CPosition(ENUPoint{5.0, -5.0, 0.0});
    fix->m_Heading = M_PI / 2;
    fix->m_Speed = 7.2;
    fix->m_GPSQuality = 2;
    SNavDataMessage nav;
    nav.m_pVehicleGPSData = fix;
    // Only the guidance message is sent this time, without a fix to the driver, so the new target
    // comes by way of the plugin: 100 in the first cell times 2 is 200000 on the wire.
    plugin.OnGuidanceData(&nav);
    for (int t = 0; t < 30; ++t)
        tick();
    EXPECT_EQ(J1939_GetU32(&Commands(0).back()[3]), 200000u);

    plugin.fieldClosing();
    EXPECT_EQ(owned->GetSpeedSource(), 0);
    EXPECT_EQ(system.GetLoggingLock() & (1u << 2), 0u);
    plugin.stop();
    CNalvePlugin::SetDriverMaker(nullptr);
    // The implement source captures this fixture and is kept globally, as are the maker and the
    // plane's origin; all three are cleared so that a later test does not inherit them.
    COperationsManager::SetImplementSource(nullptr);
    FPL_ltp_clear_origin();
}
