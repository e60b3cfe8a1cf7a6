// The levelling plugin on the run screen's side: its information items,
// the GPS judgement that enables the engage button, the engage button and
// remote switch (both refused on a blade without good GPS or design), the
// status row, and benchmark recording with its boxes, its drift and
// no-fix aborts, the least averaging time, re-benching and the near search.

#include "../../core/Field/DesignTestSupport.h"
#include "../../core/Field/SwathTestSupport.h"

#include "GuiHarness.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Bus/GPSFix.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

class GradeonPluginRunTest : public DesignFileTest
{
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        GuiHarness::Init();
        CBenchmarkOffset::Clear();
        s_now = 0;
        CGradeonPlugin::SetClockForTest([] { return s_now; });
        m_preferences.root.setBool("Gradeon.Force ReBench", false);
        m_preferences.root.setInt("Gradeon.Model", 0);
        m_plugin = std::make_unique<CGradeonPlugin>(false);
        m_plugin->setConfiguration(&m_node);
        m_plugin->setField(&m_field);
        m_plugin->setActive(true);
        m_plugin->start();
        OpenField();
        m_plugin->fieldOpened();
    }
    void TearDown() override
    {
        CloseModals();
        m_plugin->fieldClosing();
        m_plugin->stop();
        CLevelDesignStore::SetServices({});
        m_plugin.reset();
        CGradeonPlugin::SetClockForTest(nullptr);
        CBenchmarkOffset::Clear();
        DesignFileTest::TearDown();
    }
    // One navigation record with the blade's fix at the local point.
    void Feed(double east, double north, double up, int quality = 2, int level = 3, bool present = true)
    {
        auto record = std::make_shared<SNavDataMessage>();
        auto fix = std::make_shared<SGPSData>();
        if (present) {
            fix->m_Position = CPosition(FPL_ltp_enu_to_lla({east, north, up}), true);
            fix->m_FixCounter = ++m_counter;
        }
        fix->m_GPSQuality = quality;
        fix->m_QualityLevel = level;
        fix->m_NumSatellites = 12;
        fix->m_VDOP = 1.0f;
        fix->m_DataSource = 2;
        record->m_pImplementGPSData = fix;
        m_plugin->OnGuidanceData(record.get());
    }
    CGradeonSystem* Site() { return m_field.GetGradeonSystem(); }
    QPushButton* Bench() { return m_plugin->GetControlPanel()->findChild<QPushButton*>("gdBenchButton"); }
    QPushButton* DeleteBench()
    {
        return m_plugin->GetControlPanel()->findChild<QPushButton*>("gdDeleteBenchButton");
    }
    QString LastBox(BusProbe& probe, int id)
    {
        probe.Flush();
        QString text;
        for (const BusProbe::Received& r : probe.Of(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eShow)) {
            auto* box = static_cast<const SMessageBoxDataMessage*>(r.message.get());
            if (box->m_pRequest && box->m_pRequest->m_nRequestId == id)
                text = box->m_pRequest->m_Heading;
        }
        return text;
    }
    // The boxes shown ("show ID HEADING") and closed ("close ID") in order.
    static std::vector<std::string> BoxEvents(BusProbe& probe)
    {
        probe.Flush();
        std::vector<std::string> events;
        for (const BusProbe::Received& r : probe.Of(SMessageBoxDataMessage::eMessageType)) {
            auto* box = static_cast<const SMessageBoxDataMessage*>(r.message.get());
            if (r.subType == SMessageBoxDataMessage::eShow && box->m_pRequest)
                events.push_back("show " + std::to_string(box->m_pRequest->m_nRequestId) + " " +
                                 box->m_pRequest->m_Heading.toStdString());
            else if (r.subType == SMessageBoxDataMessage::eClose && box->m_pCloseRequest)
                events.push_back("close " + box->m_pCloseRequest->m_IdText.toStdString());
        }
        return events;
    }
    static int Last(const std::vector<std::string>& events, const std::string& start)
    {
        for (std::size_t i = events.size(); i-- > 0;)
            if (events[i].compare(0, start.size(), start) == 0)
                return static_cast<int>(i);
        return -1;
    }
    static std::string Joined(const std::vector<std::string>& events)
    {
        std::string text;
        for (const std::string& e : events)
            text += e + "\n";
        return text;
    }
    // Steady fixes at (east, north, up) every 100 ms for the seconds given.
    void Steady(double east, double north, double up, double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
            s_now += 100;
            Feed(east, north, up);
        }
    }

    static inline qint64 s_now = 0;
    SwathTest::ScopedPreferences m_preferences;
    ConfigItem m_node{"Gradeon"};
    std::unique_ptr<CGradeonPlugin> m_plugin;
    int m_counter = 0;
};

TEST_F(GradeonPluginRunTest, ItemsArePrefixedAndTheSecondPluginIsKindEightOnPortZero)
{
    ASSERT_EQ(CGradeonPlugin::eInfoItemCount, m_plugin->infoItems().Count());
    EXPECT_EQ("P Altitude", m_plugin->infoItems().GetItem(0)->GetName());
    EXPECT_EQ("P Vertical Error Estimate", m_plugin->infoItems().GetItem(25)->GetName());
    EXPECT_EQ(2, m_plugin->GetKind());
    CGradeonPlugin second(true);
    EXPECT_EQ("S Altitude", second.infoItems().GetItem(0)->GetName());
    EXPECT_EQ(8, second.GetKind());
    EXPECT_EQ(CGDController::eTandemBack, second.GetRole());
    EXPECT_EQ("GPS Receiver", m_plugin->name(1));
}

TEST_F(GradeonPluginRunTest, AnItemTextIsMadeAgainOnlyWhenWhatItShowsChanged)
{
    CInfoItemList& items = m_plugin->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    CInfoItem* east = items.GetItem(CGradeonPlugin::eEast);
    CInfoItem* blade = items.GetItem(CGradeonPlugin::eBladeHeight);
    CInfoItem* satellites = items.GetItem(CGradeonPlugin::eSatellites);
    Feed(1.25, 2, 3);
    const QString first = east->GetValue();
    const QString count = satellites->GetValue();
    EXPECT_EQ("12", count);
    // The same fix again: the very strings shown stay (no new text made).
    Feed(1.25, 2, 3);
    EXPECT_TRUE(east->GetValue().isSharedWith(first));
    EXPECT_TRUE(satellites->GetValue().isSharedWith(count));
    // A move is shown; what did not change stays.
    Feed(7.5, 2, 3);
    EXPECT_NE(first, east->GetValue());
    EXPECT_TRUE(satellites->GetValue().isSharedWith(count));
    // Another units system makes every text anew.
    const QString height = blade->GetValue();
    SetNumberFormatUnits(1);
    Feed(7.5, 2, 3);
    EXPECT_NE(height, blade->GetValue());
    SetNumberFormatUnits(0);
    Feed(7.5, 2, 3);
    EXPECT_EQ(height, blade->GetValue());
    // A setting change does too.
    items.SetItemValue(CGradeonPlugin::eSatellites, "x");
    m_plugin->OnSettingChange(0);
    Feed(7.5, 2, 3);
    EXPECT_EQ("12", satellites->GetValue());
}

// The texts of a moving blade are the formats' texts, written over the
// items' old texts in their own buffers (no new string per fix once the
// buffers are big enough and no display holds the old ones).
TEST_F(GradeonPluginRunTest, AMovingBladesTextsAreTheFormatsTextsInTheItemsOwnBuffers)
{
    CInfoItemList& items = m_plugin->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    // The latitude and longitude as the position's DMS text gives them.
    auto dms = [](const CPosition& position, QString& latitude, QString& longitude) {
        QString text = QString::fromStdString(position.ToDMSString());
        text.remove(QStringLiteral("DMS: "));
        text.replace(QString::fromUtf8("\xc2\xb0 "), QString::fromUtf8("\xc2\xb0"));
        const int first = text.indexOf(QStringLiteral(", "));
        const int last = text.lastIndexOf(QStringLiteral(", "));
        latitude = text.left(first);
        longitude = text.mid(first + 2, last - first - 2);
    };
    const QChar* eastBuffer = nullptr;
    const QChar* latitudeBuffer = nullptr;
    const double points[][3] = {{1.25, 2.0, 3.0}, {-7.5, 12.345, 3.5}, {1234.5678, -987.25, -0.0625}, {0.0, 0.0, 0.0}};
    for (int units = 0; units < 3; ++units) {
        SetNumberFormatUnits(units);
        for (const auto& p : points) {
            Feed(p[0], p[1], p[2]);
            const CPosition position(FPL_ltp_enu_to_lla({p[0], p[1], p[2]}), true);
            const ENUPoint enu = position.GetENU();
            SCOPED_TRACE(QString("units %1 at %2, %3, %4").arg(units).arg(p[0]).arg(p[1]).arg(p[2]).toStdString());
            EXPECT_EQ(CUnitsTranslation::FormatLength(enu.east), items.GetItem(CGradeonPlugin::eEast)->GetValue());
            EXPECT_EQ(CUnitsTranslation::FormatLength(enu.north), items.GetItem(CGradeonPlugin::eNorth)->GetValue());
            // The altitude with all its decimals, to read alike from one fix
            // to the next.
            EXPECT_EQ(CUnitsTranslation::Units().FormatLength(position.GetLLA().altitude, CUnitsConverter::eAutoUnits,
                                                              false),
                      items.GetItem(CGradeonPlugin::eAltitude)->GetValue());
            QString latitude, longitude;
            dms(position, latitude, longitude);
            EXPECT_EQ(latitude, items.GetItem(CGradeonPlugin::eLatitude)->GetValue());
            EXPECT_EQ(longitude, items.GetItem(CGradeonPlugin::eLongitude)->GetValue());
            EXPECT_EQ("12", items.GetItem(CGradeonPlugin::eSatellites)->GetValue());
            EXPECT_EQ("1.0", items.GetItem(CGradeonPlugin::eVDOP)->GetValue());
        }
    }
    SetNumberFormatUnits(0);
    // Moves between texts of one length: each is written where the last was.
    Feed(10.5, 20.5, 3);
    Feed(11.5, 21.5, 3);
    eastBuffer = items.GetItem(CGradeonPlugin::eEast)->GetValue().constData();
    latitudeBuffer = items.GetItem(CGradeonPlugin::eLatitude)->GetValue().constData();
    const QString before = items.GetItem(CGradeonPlugin::eEast)->GetValue();
    EXPECT_FALSE(before.isEmpty());
    Feed(12.5, 22.5, 3);
    // A copy still held keeps its text; the item moved to a buffer of its own.
    EXPECT_NE(before, items.GetItem(CGradeonPlugin::eEast)->GetValue());
    EXPECT_EQ(eastBuffer, before.constData());
    Feed(13.5, 23.5, 3);
    const QChar* ownBuffer = items.GetItem(CGradeonPlugin::eEast)->GetValue().constData();
    Feed(14.5, 24.5, 3);
    EXPECT_EQ(ownBuffer, items.GetItem(CGradeonPlugin::eEast)->GetValue().constData());
    EXPECT_EQ(latitudeBuffer, items.GetItem(CGradeonPlugin::eLatitude)->GetValue().constData());
}

TEST_F(GradeonPluginRunTest, GpsIsGoodOnlyForRtkOrCorrectedDgpsWithPositionQualityThree)
{
    struct Case {
        int quality;
        int level;
        int correction;
        bool ok;
    };
    const Case cases[] = {{2, 3, 9, true}, {2, 2, 9, false}, {5, 3, 9, false},
                          {5, 3, 2, true}, {6, 3, 2, false}, {0, 3, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality * 100 + c.level * 10 + c.correction);
        m_node.setInt("gps.selected_correction_type", c.correction);
        Feed(1, 2, 3, c.quality, c.level);
        EXPECT_EQ(c.ok, m_plugin->IsGpsOk());
        // Point and slope is always available: the button follows the GPS.
        EXPECT_EQ(c.ok, m_plugin->GetEngageButton()->isEnabled());
        EXPECT_EQ(c.ok ? CGDEngageButton::eGray : CGDEngageButton::eRed, m_plugin->GetEngageButton()->CurrentPicture());
    }
}

TEST_F(GradeonPluginRunTest, ForceRebenchHoldsTheGpsBackUntilABenchmarkOffsetExists)
{
    m_preferences.root.setBool("Gradeon.Force ReBench", true);
    m_plugin->start();
    Feed(1, 2, 3);
    EXPECT_FALSE(m_plugin->IsGpsOk());
    CBenchmarkOffset::Set(0, 0, 0);
    Feed(1, 2, 3);
    EXPECT_TRUE(m_plugin->IsGpsOk());
}

TEST_F(GradeonPluginRunTest, TheRemoteSwitchIsGatedLikeTheButtonAndFollowsItsSetting)
{
    CGDController* controller = m_plugin->GetController();
    ASSERT_NE(nullptr, controller);
    // Bad GPS: the button is disabled and the switch engages nothing.
    Feed(1, 2, 3, 2, 2);
    ASSERT_FALSE(m_plugin->GetEngageButton()->isEnabled());
    m_plugin->OnHardwareEvent({CGradeonPlugin::kRemoteSwitchOn});
    EXPECT_EQ(CGDController::eManual, controller->GetState());
    Feed(1, 2, 3);
    ASSERT_TRUE(m_plugin->GetEngageButton()->isEnabled());
    struct Case {
        int setting;
        int event;
        bool engaged;
    };
    const Case cases[] = {{1, 18, true}, {1, 19, false}, {2, 19, true}, {2, 18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting * 100 + c.event);
        m_preferences.root.setInt("Gradeon.RemoteInput Auto", c.setting);
        controller->SetEngaged(!c.engaged, true);
        m_plugin->OnHardwareEvent({c.event});
        EXPECT_EQ(c.engaged, controller->GetState() != CGDController::eManual);
    }
    // 0 ignores the switch; other events are not the switch's.
    controller->SetEngaged(false, false);
    m_preferences.root.setInt("Gradeon.RemoteInput Auto", 0);
    m_plugin->OnHardwareEvent({18});
    EXPECT_EQ(CGDController::eManual, controller->GetState());
    m_preferences.root.setInt("Gradeon.RemoteInput Auto", 1);
    m_plugin->OnHardwareEvent({17});
    EXPECT_EQ(CGDController::eManual, controller->GetState());
}

TEST_F(GradeonPluginRunTest, TheEngageButtonEngagesTheControllerAndShowsItsState)
{
    Feed(1, 2, 3);
    CGDEngageButton* button = m_plugin->GetEngageButton();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_NE(CGDController::eManual, m_plugin->GetController()->GetState());
    EXPECT_EQ(m_plugin->GetController()->GetState(), button->GetButtonState());
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_EQ(CGDController::eManual, m_plugin->GetController()->GetState());
    EXPECT_EQ(0, button->GetButtonState());
}

TEST_F(GradeonPluginRunTest, TheStatusRowEscapesTheTextsAndShowsNoReceiverOrModule)
{
    const QString row = m_plugin->statusRow();
    EXPECT_TRUE(row.startsWith("<tr><td><img src=\"gradeon_icon.png\"></td><td valign=\"center\">")) << row.toStdString();
    EXPECT_TRUE(row.contains("No GPS Receiver<br>")) << row.toStdString();
    EXPECT_TRUE(row.endsWith("</td></tr>"));
    EXPECT_EQ("a&lt;b&gt;<br>c", ManualGuidancePlugin::SafeRichText("a<b><br>c"));
    m_plugin->stop();
    EXPECT_TRUE(m_plugin->statusRow().contains("<br>No VM</td>"));
}

TEST_F(GradeonPluginRunTest, ThirtySecondsOfSteadyFixesMakeTheMasterBenchmark)
{
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Bench()->click();
    ASSERT_TRUE(Bench()->isChecked());
    Steady(10.0, 20.0, 5.0, 30.0);
    EXPECT_FALSE(Bench()->isChecked());
    EXPECT_EQ("Benching complete.", LastBox(probe, CGradeonPlugin::kBoxBenchResult));
    EXPECT_TRUE(Site()->HasOrigin());
    EXPECT_TRUE(Site()->GetBenchedFlag());
    EXPECT_TRUE(CBenchmarkOffset::IsSet());
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    EXPECT_EQ(0.0, offset.m_East);
    EXPECT_EQ(0.0, offset.m_Up);
    const ENUPoint origin = Site()->GetOrigin().GetENU();
    EXPECT_NEAR(10.0, origin.east, 1e-4);
    EXPECT_NEAR(5.0, origin.up, 1e-4);
    // The progress box counted the seconds on the way.
    EXPECT_FALSE(LastBox(probe, CGradeonPlugin::kBoxAveraging).isEmpty());
}

TEST_F(GradeonPluginRunTest, ABenchEndedAtOnceRecordsNothing)
{
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Bench()->click();
    s_now += 100;
    Feed(10, 20, 5);
    Bench()->click();
    EXPECT_FALSE(Site()->HasOrigin());
    EXPECT_FALSE(CBenchmarkOffset::IsSet());
    EXPECT_EQ("Too few positions. Averaging aborted.", LastBox(probe, CGradeonPlugin::kBoxBenchResult));
    // A second of fixes is enough.
    Bench()->click();
    Steady(10, 20, 5, 1.2);
    Bench()->click();
    EXPECT_TRUE(Site()->HasOrigin());
}

TEST_F(GradeonPluginRunTest, DriftOverTheWholeAveragingOrALostFixAborts)
{
    struct Case {
        double drift;
        bool lost;
        const char* text;
    };
    const Case cases[] = {{0.6, false, "Position drift too high. Averaging aborted."},
                          {0.0, true, "Poor GPS quality. Averaging aborted."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString shown;
        WhenModal([&shown](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>())
                shown += label->text();
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->isVisible())
                    shown += "[" + button->text() + "]";
            CloseModals();
        });
        Bench()->click();
        // The drift comes 15 s apart: beyond the last 100 fixes.
        Steady(0, 0, 0, 1.0);
        Steady(0, 0, 0, 14.0);
        if (c.lost) {
            s_now += 100;
            Feed(0, 0, 0, 2, 3, false);
        } else {
            Steady(c.drift, 0, 0, 0.1);
        }
        EXPECT_FALSE(Bench()->isChecked());
        EXPECT_TRUE(shown.contains(c.text)) << shown.toStdString();
        // Closed with the button every form names alike.
        EXPECT_TRUE(shown.endsWith("[OK]")) << shown.toStdString();
        EXPECT_FALSE(Site()->HasOrigin());
    }
    // Just within the limit goes on.
    Bench()->click();
    Steady(0, 0, 0, 1.0);
    Steady(0.45, 0, 0, 1.0);
    EXPECT_TRUE(Bench()->isChecked());
}

TEST_F(GradeonPluginRunTest, ReBenchingAddsTheStoredMinusMeasuredAndTheSearchRadiusShrinks)
{
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Bench()->click();
    Steady(0, 0, 0, 30.0);
    ASSERT_TRUE(Site()->HasOrigin());
    // Benched: a benchmark is offered only within 1 m.
    Site()->SetBenchedFlag(false);
    Feed(80, 0, 0);
    EXPECT_NE(nullptr, m_plugin->GetNearBenchmark());
    EXPECT_EQ("Rebench", Bench()->text());
    EXPECT_FALSE(LastBox(probe, CGradeonPlugin::kBoxNearBenchmark).isEmpty());
    // The master alone in the survey may be deleted.
    EXPECT_TRUE(DeleteBench()->isEnabled());
    Site()->SetBenchedFlag(true);
    Feed(80, 0, 0);
    EXPECT_EQ(nullptr, m_plugin->GetNearBenchmark());
    EXPECT_EQ("Create\nBenchmark", Bench()->text());
    EXPECT_FALSE(DeleteBench()->isEnabled());
    // On the master again, measured 0.02 m low: the offset takes up the difference.
    Feed(0.1, 0, -0.02);
    ASSERT_NE(nullptr, m_plugin->GetNearBenchmark());
    Bench()->click();
    Steady(0.1, 0, -0.02, 30.0);
    EXPECT_EQ("Rebench completed", LastBox(probe, CGradeonPlugin::kBoxBenchResult));
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    EXPECT_NEAR(0.02, offset.m_Up, 1e-6);
    EXPECT_NEAR(-0.1, offset.m_East, 1e-6);
}

// The plane model, as the levelling demo runs it: the bench makes the
// master benchmark the machine stands on. Its result is on top of the
// notice of the benchmark; the notice gives the design height once a plane
// is chosen; both go when the machine leaves the benchmark.
TEST_F(GradeonPluginRunTest, TheBenchmarkNoticeHoldsTheDesignAndGoesWhenTheMachineLeaves)
{
    m_plugin->fieldClosing();
    m_preferences.root.setInt("Gradeon.Model", 1);
    OpenField();
    m_plugin->fieldOpened();
    auto* plane = dynamic_cast<CPlaneSurface*>(g_pDesignSurface.Get().get());
    ASSERT_NE(nullptr, plane);
    const std::string near = std::to_string(CGradeonPlugin::kBoxNearBenchmark);
    const std::string result = std::to_string(CGradeonPlugin::kBoxBenchResult);

    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Bench()->click();
    Steady(0, 0, 0, 30.0);
    Steady(0, 0, 0, 2.0);
    ASSERT_TRUE(Site()->HasOrigin());
    std::vector<std::string> events = BoxEvents(probe);
    // The result last: the driver sees "Benching complete." first.
    ASSERT_GE(Last(events, "show " + near), 0) << Joined(events);
    EXPECT_LT(Last(events, "show " + near), Last(events, "show " + result + " Benching complete.")) << Joined(events);
    // No plane yet: no design height.
    EXPECT_EQ(std::string::npos, events[static_cast<std::size_t>(Last(events, "show " + near))].find("Design Height"))
        << Joined(events);

    // A plane 0.25 m below the benchmark: the notice is made anew with it.
    plane->SetPlane(0.0, 0.0, -0.25);
    Steady(0, 0, 0, 1.0);
    events = BoxEvents(probe);
    const std::string notice = events[static_cast<std::size_t>(Last(events, "show " + near))];
    EXPECT_NE(std::string::npos, notice.find("Design Height: " + CGradeonPlugin::HeightFormat().Format(-0.25).toStdString()))
        << Joined(events);
    EXPECT_EQ(std::string::npos, notice.find("n/a")) << notice;

    // Standing on: nothing closes. Driving off (benched: 1 m): both go.
    EXPECT_EQ(-1, Last(events, "close " + near)) << Joined(events);
    Steady(0.5, 0, 0, 1.0);
    EXPECT_EQ(-1, Last(BoxEvents(probe), "close " + near));
    Steady(3.0, 0, 0, 0.5);
    events = BoxEvents(probe);
    EXPECT_GT(Last(events, "close " + near), Last(events, "show " + near)) << Joined(events);
    EXPECT_GT(Last(events, "close " + result), Last(events, "show " + result)) << Joined(events);
    // The result under the notice goes first, so it does not come up alone.
    EXPECT_LT(Last(events, "close " + result), Last(events, "close " + near)) << Joined(events);
    EXPECT_EQ(nullptr, m_plugin->GetNearBenchmark());
}

TEST_F(GradeonPluginRunTest, TheReceiverPagesOpenTheBladesFormsAndANewPortNeedsARestart)
{
    SGPSStatusFormRequest status;
    ReceiverFormServices::SetGPSStatusRunner([&status](const SGPSStatusFormRequest& r) {
        status = r;
        return 1;
    });
    SReceiverSettingsFormRequest settings;
    ReceiverFormServices::SetReceiverSettingsRunner([&settings](const SReceiverSettingsFormRequest& r) {
        settings = r;
        r.m_pGPSNode->setInt("port", 0);
        return 1;
    });
    m_plugin->runDiagnostics(1);
    EXPECT_EQ("Blade", status.m_CaptionPrefix);
    EXPECT_EQ(2, status.m_PositionSource);
    EXPECT_FALSE(m_plugin->needsRestart());
    m_plugin->runSetup(true, 1);
    EXPECT_EQ(4, settings.m_CaptionKind);
    EXPECT_TRUE(settings.m_bSteerlineReceiverType);
    EXPECT_TRUE(settings.m_bPortSelection);
    EXPECT_TRUE(m_plugin->needsRestart());
    ReceiverFormServices::SetGPSStatusRunner(nullptr);
    ReceiverFormServices::SetReceiverSettingsRunner(nullptr);
}

} // namespace
