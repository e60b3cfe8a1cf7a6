#ifndef TESTS_PLUGINS_MAPPING_MAPPINGPAGESUPPORT_H
#define TESTS_PLUGINS_MAPPING_MAPPINGPAGESUPPORT_H

// A started Mapping plugin on a shown run screen with an open field, fed
// guidance records by the test, and the bus messages its buttons send.

#include "core/Bus/NavDataMessage.h"
#include "core/Guidance/GPSData.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "plugins/Mapping/MappingPlugin.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>
#include <utility>
#include <vector>

namespace MappingTest {

using Sent = std::pair<int, int>; // bus type, sub-type

class MappingPageTest : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Keypad entries in metres.
        preferences.m_globalSettingsUnits.Set(0);
        // The library first: its start clears the plane's origin.
        FPL_Init();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 10.0);
        plugin = std::make_unique<CMappingPlugin>();
        plugin->setRunScreen(screen);
        plugin->setGUISubscriber(subscriber.get());
        plugin->setField(&field);
        plugin->start();
        plugin->fieldOpened();
    }
    void TearDown() override
    {
        CGuidanceToolbar::SetSwathFormRunner(nullptr);
        plugin.reset();
        delete screen;
        FPL_ClearMainSwaths();
        FPL_ClearHeadlandSwaths();
        FPL_ClearBoundaries();
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }

    CGuidanceToolbar* Toolbar() const
    {
        return plugin->PageParts().empty() ? nullptr : dynamic_cast<CGuidanceToolbar*>(plugin->PageParts().front());
    }
    QPushButton* Button(int kind, int page = CGuidanceToolbar::kVisiblePage) const
    {
        return Toolbar() ? Toolbar()->Button(kind, page) : nullptr;
    }
    int VisiblePage() const { return Toolbar() ? Toolbar()->VisiblePage() : -1; }

    // One guidance record: the vehicle at (east, north) heading the given
    // radians, the line's cross-track and heading, quality level 3.
    void Guide(double east, double north, double heading, double crossTrack, double lineHeading, int level = 3)
    {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position.SetENU(east, north, 0.0);
        fix->m_Heading = heading;
        fix->m_QualityLevel = level;
        fix->m_DataSource = 1;
        auto nav = std::make_shared<FPL_GuidanceInfo>();
        FPL_ClearGuidanceInfo(nav.get());
        nav->LookAheadXTE = crossTrack;
        nav->XTE = crossTrack;
        nav->PathHeading = lineHeading;
        SNavDataMessage message;
        message.m_pVehicleGPSData = fix;
        message.m_pNavParam = nav;
        plugin->OnGuidanceData(&message);
    }

    // Clicks through the event queue and waits until the press is handled.
    void Press(QPushButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        GuiHarness::PostClick(button);
        GuiHarness::ProcessEvents(20);
    }

    // The messages of the watched types the probe got, in order.
    std::vector<Sent> SentSoFar(GuiHarness::BusProbe& probe)
    {
        EXPECT_TRUE(probe.Flush());
        std::vector<Sent> out;
        for (const auto& m : probe.Messages())
            out.emplace_back(m.type, m.subType);
        return out;
    }

    // Lets every message sent so far reach the windows, so that a probe
    // made next sees only what comes after.
    static void Drain()
    {
        GuiHarness::BusProbe drain({kCoreUIMessage, kOperationEventMessage, 14});
        EXPECT_TRUE(drain.Flush());
    }

    // Starts a new pattern of the kind with Swaths (no form: a new pattern).
    void StartPattern(int pattern)
    {
        preferences.m_pattern.Set(pattern);
        Press(Button(CGuidanceToolbar::eSwaths));
    }

    static constexpr double kWidth = 10.0;
    TempRoot root;
    CPreferences preferences;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<CMappingPlugin> plugin;
};

} // namespace MappingTest

#endif
