// Boom sections and clutch outputs of the product-control manager: how the
// outputs are shared among the operator's switches, the rows and widths the
// master is told, the masks sent on each fix as the channel's coverage
// switches them (off over covered ground, on again past it), the all-on
// masks without a field or on the second speed source, and the states the
// master reports back.
#include "KeltoBench.h"
#include "KeltoTree.h"
#include "TempRoot.h"

#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/PDControl/Kelto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const LLAPoint kOrigin{-33.86, 151.20, 40.0};

class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now; }
    qint64 m_now = 5000;
};

SGPSData Fix(double east, double north, double kmh)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Heading = 0.0;
    fix.m_Speed = kmh;
    fix.m_GPSQuality = 2;
    return fix;
}

// A covered rectangle driven north.
CCoveragePolygon* Block(double e0, double n0, double e1, double n1)
{
    auto* strip = new CCoveragePolygon();
    SCoverageEdgePair a{};
    a.m_CentreEast = (e0 + e1) / 2;
    a.m_CentreNorth = n0;
    a.m_LeftEast = e0;
    a.m_LeftNorth = n0;
    a.m_RightEast = e1;
    a.m_RightNorth = n0;
    SCoverageEdgePair b = a;
    b.m_CentreNorth = b.m_LeftNorth = b.m_RightNorth = n1;
    strip->AddPair(a, false);
    strip->AddPair(b, false);
    return strip;
}

// A drive north at 10 km/h from 40 m before to 50 m past a block covered
// from 0 to 30 m north, one fix a metre; fixAt makes the fix at a northing
// and returns the wet mask then in force. The distinct low three bits of
// the masks, in order.
std::vector<std::uint32_t> DriveAcrossBlock(const std::function<std::uint32_t(double north)>& fixAt)
{
    std::vector<std::uint32_t> changes;
    for (double north = -40; north <= 80; north += 1.0) {
        const std::uint32_t bits = fixAt(north) & 7u;
        if (changes.empty() || changes.back() != bits)
            changes.push_back(bits);
    }
    return changes;
}

void ExpectOffThenOnAgain(const std::vector<std::uint32_t>& changes)
{
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes.front(), 7u);
    EXPECT_NE(std::find(changes.begin(), changes.end(), 0u), changes.end());
    EXPECT_EQ(changes.back(), 7u);
}

class Sections : public KeltoTree
{
protected:
    Sections() : kelto(nullptr, [this] { return m_now; }) {}

    void SetUp() override
    {
        FPL_ltp_set_origin(kOrigin);
        CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
        implement.setSectionCount(3);
        for (int i = 0; i < 3; ++i)
            implement.setSectionWidth(i, 3.04);
        implement.setWidth(9.12);
        implement.setRows(12);
        COperationsManager::SetImplementSource([this] { return &implement; });
        kelto.SetFieldOpenQuery([this] { return fieldOpen; });
        kelto.SetSectionClock(&clock);
        kelto.SetSystemModel(8);
    }
    void TearDown() override
    {
        COperationsManager::SetImplementSource(nullptr);
        CSectionSwitchController::SetBoundarySwitchQuery(nullptr);
        FPL_ltp_clear_origin();
    }

    void Report(int element, int sub, int ddi, std::uint32_t value)
    {
        kelto.HandleProcessData(SProcessDataMessage(SProcessDataMessage::eValue, element, sub, ddi, value));
    }
    std::vector<std::uint32_t> Sets(int element, int sub, int ddi)
    {
        std::vector<std::uint32_t> out;
        CKeltoLocker guard(kelto.GetMutex());
        for (const SProcessDataMessage& m : kelto.GetCheckList())
            if (m.m_element == element && m.m_subElement == sub && m.m_ddi == ddi)
                out.push_back(m.m_value);
        return out;
    }
    // The stored modules and the ones the master reported: a master, a
    // switch module, a clutch output module, a boom input and a boom output
    // module.
    void Modules(int clutchOutputs, int clutchSwitches, int boomSections, int boomSwitches)
    {
        ConfigItem* set = addCurrentWorkingSet(0x012345, 8);
        addModule(set, 0, 1);
        addModule(set, 7, 2)->setInt("clutch_switches", clutchSwitches);
        addModule(set, 11, 3)->setInt("clutch_outputs", clutchOutputs);
        addModule(set, 6, 4)->setInt("boom_section_switches", boomSwitches);
        addModule(set, 5, 5)->setInt("boom_sections", boomSections);
        const int types[] = {0, 7, 11, 6, 5};
        for (int i = 0; i < 5; ++i)
            Report(4, i + 1, 0xE403, (static_cast<std::uint32_t>(types[i]) << 24) | static_cast<std::uint32_t>(i + 10));
    }
    void Configure()
    {
        CKeltoConfig config;
        kelto.CheckBoomSwitching(config);
        kelto.ConfigureSections(config);
    }

    std::int64_t m_now = 1000;
    bool fieldOpen = false;
    CStepClock clock;
    CImplement implement;
    LoggedTempRoot logRoot{8};
    CKelto kelto;
};

TEST(SectionOutputs, OutputsAreSharedAmongTheSwitches)
{
    struct SCase
    {
        int count;
        int switches;
        std::vector<int> owners;
    };
    const SCase cases[] = {
        {7, 3, {1, 1, 2, 2, 2, 3, 3}},
        {8, 3, {1, 1, 2, 2, 2, 3, 3, 3}},
        {2, 3, {1, 2}},
        {6, 3, {1, 1, 2, 2, 3, 3}},
        {0, 3, {}},
        {4, 0, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CKelto::DistributeOutputs(c.count, c.switches), c.owners) << c.count << " over " << c.switches;
}

TEST_F(Sections, SwitchesRowsChannelsAndWidthsAreSentToTheMaster)
{
    Modules(3, 4, 3, 3); // 3 clutch outputs over 3 switches, 3 boom sections over 2
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eSeed));
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelSectionCount(1, 3);
    Configure();
    EXPECT_EQ(kelto.GetDrySectionCount(), 3);
    EXPECT_EQ(kelto.GetWetSectionCount(), 3);
    EXPECT_EQ(Sets(4, 3, 0xE40C), (std::vector<std::uint32_t>{0xFFFFFF03u}));
    EXPECT_EQ(Sets(4, 5, 0xE40D), (std::vector<std::uint32_t>{0xFFFFFF03u}));
    // Rows 1-4, 5-8, 9-12 for three 3.04 m sections at 0.76 m.
    EXPECT_EQ(Sets(10, 1, 0xE200), (std::vector<std::uint32_t>{0xFFFF0104u}));
    EXPECT_EQ(Sets(10, 2, 0xE200), (std::vector<std::uint32_t>{0xFFFF0504u}));
    EXPECT_EQ(Sets(10, 3, 0xE200), (std::vector<std::uint32_t>{0xFFFF0904u}));
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(Sets(10, j, 0xEC02), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(j)}));
    // Wet: 3 over 2 switches, channel 2, 3040 mm each.
    EXPECT_EQ(Sets(12, 1, 0xEC02).back(), 1u);
    EXPECT_EQ(Sets(12, 3, 0xEC02).back(), 2u);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(Sets(12, j, 0xEC00), (std::vector<std::uint32_t>{2u}));
        EXPECT_EQ(Sets(12, j, 0xE20A), (std::vector<std::uint32_t>{3040u}));
    }
    EXPECT_EQ(Sets(0, 31, 0xF013), (std::vector<std::uint32_t>{0u}));
    EXPECT_EQ(Sets(0, 32, 0xF013), (std::vector<std::uint32_t>{0xFFFFFFFFu}));
}

TEST_F(Sections, MoreOutputsThanSwitchesOrImplementSections)
{
    // 2 outputs, 3 switches: switch 3 gets nothing. 5 outputs on a
    // 3-section implement: rows stop at the implement's, widths do not run
    // past its table.
    Modules(2, 4, 5, 2);
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelSectionCount(0, 5);
    Configure();
    EXPECT_EQ(Sets(10, 1, 0xEC02).back(), 1u);
    EXPECT_EQ(Sets(10, 2, 0xEC02).back(), 2u);
    EXPECT_EQ(Sets(10, 3, 0xEC02), (std::vector<std::uint32_t>{0u}));
    for (int j = 4; j <= 5; ++j)
        EXPECT_EQ(Sets(12, j, 0xE20A), (std::vector<std::uint32_t>{3040u})) << j;
}

TEST_F(Sections, OneClutchSwitchDisablesDrySectionControl)
{
    Modules(4, 1, 0, 0);
    Configure();
    EXPECT_EQ(kelto.GetDrySectionCount(), 0);
    kelto.SetDrySectionStates(5, true);
    EXPECT_TRUE(Sets(0, 31, 0xF013).empty());
    EXPECT_TRUE(Sets(4, 3, 0xE40C).size() == 1); // the module is still told its outputs
}

TEST_F(Sections, ADriveAcrossCoveredGroundTurnsTheSectionsOffAndOnAgain)
{
    Modules(0, 0, 3, 4);
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelSectionCount(0, 3);
    kelto.ApplyImplement();
    kelto.RegisterChannelLayer(0);
    Configure();
    kelto.SetCommsState(CKelto::eStateRunning);
    Report(0, 29, 0xF010, 0x0101); // master switch on

    // No field open: every section on.
    kelto.NewPosition(Fix(0, -100, 10));
    EXPECT_EQ(Sets(0, 32, 0xF013).back(), 0xFFFFFFFFu);

    CCoverageStore store;
    store.Add(Block(-20, 0, 20, 30)); // covered from 0 to 30 m north
    kelto.SetCoverageStore(&store);
    fieldOpen = true;
    ExpectOffThenOnAgain(DriveAcrossBlock([&](double north) {
        clock.m_now += 360; // 10 km/h: 1 m each 360 ms
        m_now += 360;
        kelto.NewPosition(Fix(0, north, 10));
        // The master reports back what it was told.
        const std::uint32_t mask = Sets(0, 32, 0xF013).back();
        Report(0, 219, 0xF207, mask);
        return mask;
    }));
    // The reported states reached the channel.
    CKeltoLocker guard(kelto.GetMutex());
    EXPECT_EQ(kelto.GetChannel(0)->m_sectionOnMask & 7, 7);
}

TEST_F(Sections, OnTheSecondSpeedSourceEveryMaskIsForcedOn)
{
    Modules(3, 4, 3, 4);
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelSectionCount(0, 3);
    Configure();
    SGroundSpeedSettings speeds = kelto.GetGroundSpeedSettings();
    speeds.primary.speedSource = 5;
    speeds.secondary.speedSource = 2;
    kelto.SetGroundSpeedSettings(speeds);
    kelto.SetCommsState(CKelto::eStateRunning);
    kelto.NewPosition(Fix(0, 0, 10));
    m_now += 3600; // GPS lost for more than 3.5 s
    kelto.NewPosition(SGPSData());
    EXPECT_EQ(kelto.GetActiveSpeedSource(), 2);
    kelto.SetWetSectionStates(0x1);
    kelto.SetDrySectionStates(0x2);
    EXPECT_EQ(Sets(0, 32, 0xF013).back(), 0xFFFFFFFFu);
    EXPECT_EQ(Sets(0, 31, 0xF013).back(), 0xFFFFFFFFu);
}

TEST_F(Sections, OperatingModeTurnsEverySectionOnOutsideOperation)
{
    Modules(3, 4, 0, 0);
    Configure();
    kelto.SetOperatingMode(3);
    EXPECT_EQ(Sets(0, 30, 0xF011).back(), 0xFFFFFF03u);
    EXPECT_EQ(Sets(0, 31, 0xF013).back(), 0xFFFFFFFFu);
    Report(0, 218, 0xF207, 0xFFFFFFFFu); // the master took it
    kelto.SetOperatingMode(0);
    EXPECT_EQ(Sets(0, 30, 0xF011).back(), 0xFFFFFF00u);
    EXPECT_EQ(Sets(0, 31, 0xF013).back(), 0u);
    EXPECT_EQ(kelto.GetOperatingMode(), 0);
}

// The same drive against the master persona in the running state: the
// persona's boom sections go off and on as the manager tells it.
class SectionsOnTheBus : public KeltoBench
{
protected:
    void SetUp() override
    {
        KeltoBench::SetUp();
        FPL_ltp_set_origin(kOrigin);
        CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
        implement.setSectionCount(3);
        for (int i = 0; i < 3; ++i)
            implement.setSectionWidth(i, 3.04);
        implement.setRows(12);
        COperationsManager::SetImplementSource([this] { return &implement; });
    }
    void TearDown() override
    {
        COperationsManager::SetImplementSource(nullptr);
        CSectionSwitchController::SetBoundarySwitchQuery(nullptr);
        FPL_ltp_clear_origin();
        KeltoBench::TearDown();
    }

    CStepClock clock;
    CImplement implement;
};

TEST_F(SectionsOnTheBus, ADriveAcrossCoveredGroundSwitchesThePersonasBoomSections)
{
    // A master, a boom input module with four switches, a boom output
    // module with three sections; one liquid channel of three sections.
    ConfigItem* set = addCurrentWorkingSet(static_cast<int>(wsmSettings.masterSerial), wsmSettings.model);
    addModule(set, 0, 1);
    addModule(set, 6, 2)->setInt("boom_section_switches", 4);
    addModule(set, 5, 3)->setInt("boom_sections", 3);
    addMaterial("Liquid N", 1);
    addChannel(set, 0);
    ConnectMaster();
    wsm->SetModuleCount(3);
    wsm->SetModule(1, 0, wsmSettings.masterSerial, 0);
    wsm->SetModule(2, 6, 0x000222, 0);
    wsm->SetModule(3, 5, 0x000333, 0);
    kelto->SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto->SetChannelSectionCount(0, 3);
    kelto->ApplyImplement();
    kelto->RegisterChannelLayer(0);
    kelto->SetSectionClock(&clock);
    ASSERT_TRUE(RunToState(CKelto::eStateRunning));
    // Every module known, the sections are configured as a setup change
    // configures them.
    {
        CKeltoLocker guard(kelto->GetMutex());
        kelto->RequestDDI(4, 3, 0xE403);
    }
    ASSERT_TRUE(StepUntil([&] { return kelto->GetModuleRecord(2)->m_type == 5; }, 3000));
    {
        CKeltoConfig config;
        kelto->CheckBoomSwitching(config);
        kelto->ConfigureSections(config);
    }
    ASSERT_EQ(kelto->GetWetSectionCount(), 3);
    wsm->SendValue(0, 29, 0xF010, 0x0101);
    ASSERT_TRUE(StepUntil([&] { return kelto->IsMasterSwitchOn(); }, 1000));

    CCoverageStore store;
    store.Add(Block(-20, 0, 20, 30));
    kelto->SetCoverageStore(&store);
    kelto->SetFieldOpenQuery([] { return true; });
    ExpectOffThenOnAgain(DriveAcrossBlock([&](double north) {
        clock.m_now += 360;
        kelto->NewPosition(Fix(0, north, 10));
        for (int i = 0; i < 36; ++i)
            Step(10);
        const std::vector<std::uint32_t> states = wsm->SectionStates(true);
        return states.empty() ? 0xFFFFFFFFu : states.back();
    }));
    EXPECT_EQ(kelto->GetWetSectionStates() & 7, 7);
}

} // namespace
