// The survey and design plugin over an open field, driven with navigation
// records on a test clock: averaging a benchmark and its aborts, re-benching,
// recording while the RTK fix comes and goes, deleting a benchmark and the
// AutoFit run.

#include "../../core/Field/DesignTestSupport.h"
#include "../../core/Field/SwathTestSupport.h"

#include "GuiHarness.h"
#include "SurveyBoxes.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDDesign/AutoFitDesignDialog.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "utilities/NumberFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <memory>

using namespace GuiHarness;

namespace {

// A fix quality that the plugin accepts neither for averaging nor for recording, against the 2
// that Feed sends by default.
constexpr int kFloat = 6;

// Holds one plugin on one open field. A test moves time and position with Feed or Steady, presses
// the panel's real buttons, and reads the result from the site, the info items or the message
// boxes. The clock and the benchmark offset are static and outlive a fixture, so both SetUp and
// TearDown reset them.
class SurveyPluginTest : public DesignFileTest
{
protected:
    // The clock and the preferences are in place before the plugin is built, so whatever it reads
    // while starting is already the test's value. The field is opened before fieldOpened tells the
    // plugin of it.
    void SetUp() override
    {
        DesignFileTest::SetUp();
        GuiHarness::Init();
        CBenchmarkOffset::Clear();
        s_now = 0;
        CGradeonDesignerPlugin::SetClockForTest([] { return s_now; });
        m_preferences.root.setBool("Gradeon.Force ReBench", true);
        m_preferences.root.setInt("Gradeon.Model", 0);
        m_plugin = std::make_unique<CGradeonDesignerPlugin>();
        m_plugin->setField(&m_field);
        m_plugin->setActive(true);
        m_plugin->start();
        OpenField();
        m_plugin->fieldOpened();
    }
    // Boxes and services go first, while the plugin they may call still lives. The plugin is
    // destroyed before the clock is put back and before the base class tears down, because it was
    // given a pointer to m_field.
    void TearDown() override
    {
        CloseModals();
        GuiServices::Uninstall();
        m_plugin->fieldClosing();
        m_plugin->stop();
        m_plugin.reset();
        CGradeonDesignerPlugin::SetClockForTest(nullptr);
        CBenchmarkOffset::Clear();
        DesignFileTest::TearDown();
    }
    // One navigation record 100 ms after the last, the fix at the local point.
    void Feed(double east, double north, double up, int quality = 2)
    {
        // The clock moves before the record is sent, so successive fixes are 100 ms apart, ten to
        // the second.
        s_now += 100;
        auto record = std::make_shared<SNavDataMessage>();
        auto fix = std::make_shared<SGPSData>();
        // Tests give east, north and up in metres of the local tangent plane; the plugin gets a
        // geographic position and has to convert it back.
        fix->m_Position = CPosition(FPL_ltp_enu_to_lla({east, north, up}), true);
        // A new counter value for each record, so that none looks like a repeat of the fix before
        // it.
        fix->m_FixCounter = ++m_counter;
        fix->m_GPSQuality = quality;
        fix->m_VDOP = 1.25f;
        fix->m_VerticalSigma = 0.02f;
        record->m_pVehicleGPSData = fix;
        // Vehicle and implement share one fix, so the position is the same whichever of them is
        // read.
        record->m_pImplementGPSData = fix;
        m_plugin->OnGuidanceData(record.get());
    }
    // Ten fixes for each second, the product cut to a whole number: 0.5 s sends 5, 1.2 s sends 12
    // and 29.9 s sends 299.
    void Steady(double east, double north, double up, double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 10); ++i)
            Feed(east, north, up);
    }
    // Finds a panel widget by its object name, so renaming one in the plugin breaks these tests. A
    // missing widget is reported with EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    template <class T> T* Widget(const char* name)
    {
        T* w = m_plugin->GetPanel()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* Bench() { return Widget<QPushButton>("gdsBenchButton"); }
    QPushButton* Delete() { return Widget<QPushButton>("gdsDeleteBenchButton"); }
    QPushButton* Record() { return Widget<QPushButton>("gdsRecordButton"); }
    QPushButton* AutoFit() { return Widget<QPushButton>("gdsAutoFitButton"); }
    // Asked of the field on each call, not kept, because the answer becomes null once the field is
    // closed.
    CGradeonSystem* Site() { return m_field.GetGradeonSystem(); }
    // The headings of the boxes shown with an id.
    static QStringList Shown(BusProbe& probe, int id) { return ShownBoxes(probe, id); }
    // Counts the close requests the probe has received for one box id. It flushes first, so that
    // messages still waiting are counted too.
    int Closed(BusProbe& probe, int id)
    {
        probe.Flush();
        int n = 0;
        for (const BusProbe::Received& r : probe.Of(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eClose)) {
            auto* box = static_cast<const SMessageBoxDataMessage*>(r.message.get());
            // The bool adds 0 or 1; the request pointer is tested before its id text is read.
            n += box->m_pCloseRequest && box->m_pCloseRequest->m_IdText == QString::number(id);
        }
        return n;
    }
    // Benches the master at the local point with 31 s of RTK fixes.
    void BenchMaster(double east, double north, double up)
    {
        // The half second of fixes before the press is needed: averaging started before any fix
        // has come is aborted by the first one. The 31 s afterwards run past the 30 s of
        // averaging, and the rest count as ordinary fixes on the new benchmark.
        Steady(east, north, up, 0.5);
        Bench()->click();
        Steady(east, north, up, 31.0);
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_FALSE(Bench()->isChecked());
        ASSERT_TRUE(Site()->HasOrigin());
    }
    // The texts of the next modal box, closed at once.
    // The box's texts, then its buttons' captions in brackets.
    static void CollectModal(QString& shown)
    {
        // Must be armed before the action that opens the box, because that action does not return
        // until the box is closed. The handler writes through a reference, so the caller's string
        // has to live until then.
        WhenModal([&shown](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>())
                shown += label->text();
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->isVisible())
                    shown += "[" + button->text() + "]";
            CloseModals();
        });
    }

    // Test time in milliseconds. It is static so that the clock lambda can read it without a
    // capture.
    static inline qint64 s_now = 0;
    SwathTest::ScopedPreferences m_preferences;
    std::unique_ptr<CGradeonDesignerPlugin> m_plugin;
    // Starts again at 0 for each test, as gtest builds a new fixture object each time; the first
    // fix carries 1.
    int m_counter = 0;
};

TEST_F(SurveyPluginTest, ThirtySecondsOfRtkFixesMakeTheMasterBenchmark)
{
    EXPECT_EQ("Gradeon Survey/Design", m_plugin->name(0));
    EXPECT_EQ(14, m_plugin->type());
    EXPECT_TRUE(m_plugin->isReady());
    ASSERT_EQ(CGradeonDesignerPlugin::eInfoItemCount, m_plugin->infoItems().Count());
    EXPECT_EQ("Vertical Error Estimate", m_plugin->infoItems().GetItem(7)->GetName());
    EXPECT_EQ("Create\nBenchmark", Bench()->text());
    EXPECT_EQ(QRect(16, 16, 104, 48), Bench()->geometry());
    EXPECT_EQ("Interior", Widget<QComboBox>("gdsModeBox")->currentText());

    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Steady(10, 20, 5, 0.5);
    Bench()->click();
    ASSERT_TRUE(Bench()->isChecked());
    // 300 fixes: the last one is still inside the 30 s.
    Steady(10, 20, 5, 29.9);
    EXPECT_TRUE(Bench()->isChecked());
    EXPECT_TRUE(Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult).isEmpty());
    // This fix comes 30.0 s after the press and ends the averaging; the one before it came at 29.9
    // s.
    Feed(10, 20, 5);
    EXPECT_FALSE(Bench()->isChecked());
    EXPECT_EQ(QStringList{"Benching complete."}, Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult));
    ASSERT_TRUE(Site()->HasOrigin());
    EXPECT_TRUE(Site()->GetBenchedFlag());
    const ENUPoint origin = Site()->GetOrigin().GetENU();
    EXPECT_NEAR(10.0, origin.east, 1e-4);
    EXPECT_NEAR(5.0, origin.up, 1e-4);
    ASSERT_TRUE(CBenchmarkOffset::IsSet());
    // A new master sets the offset to zero, which is not the same as unset: IsSet tells the two
    // apart.
    EXPECT_EQ(0.0, CBenchmarkOffset::Get().m_Up);
    // The start box, then one every fifth of the 299 fixes averaged (the
    // 300th ended it).
    const QStringList progress = Shown(probe, CGradeonDesignerPlugin::kBoxAveraging);
    // 299 fixes hold 59 whole fives, and the start box makes 60.
    ASSERT_EQ(60, progress.size());
    EXPECT_EQ("Creating Benchmark", progress.front());
    EXPECT_TRUE(progress[1].startsWith("Creating Benchmark - Count: 30\nX:")) << progress[1].toStdString();
    EXPECT_GE(Closed(probe, CGradeonDesignerPlugin::kBoxAveraging), 1);
    // Standing on it now.
    Feed(10, 20, 5);
    EXPECT_EQ("Rebench", Bench()->text());
    // Compares pointers: the current benchmark is the site's own entry, and the master has index
    // 0.
    EXPECT_EQ(m_plugin->GetCurrentBenchmark(), Site()->GetBenchmark(0));
}

TEST_F(SurveyPluginTest, BadFixesDriftAndAnEarlyReleaseAbortTheAveraging)
{
    struct Case {
        const char* what;
        bool fedBefore;
        double drift;
        int quality;
        const char* text;
    };
    // The unfed case has to stay first. The loop keeps one plugin, and each later case gives it
    // fixes, after which a press no longer finds it without one.
    const Case cases[] = {
        {"first fix after the start", false, 0.0, 2, "Poor GPS quality. Averaging aborted."},
        {"a float fix", true, 0.0, kFloat, "Poor GPS quality. Averaging aborted."},
        {"0.6 m of drift", true, 0.6, 2, "Position drift too high. Averaging aborted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        CollectModal(shown);
        if (c.fedBefore)
            Steady(0, 0, 0, 0.5);
        Bench()->click();
        if (c.fedBefore) {
            // Twenty good fixes set the average, then a single bad one has to be enough to abort.
            Steady(0, 0, 0, 2.0);
            Feed(c.drift, 0, 0, c.quality);
        } else {
            // The fix itself is good, with quality 2; it aborts because there was none when the
            // button was pressed.
            Feed(0, 0, 0);
        }
        EXPECT_FALSE(Bench()->isChecked());
        EXPECT_TRUE(shown.contains(c.text)) << shown.toStdString();
        // Closed with the button every form names alike.
        EXPECT_TRUE(shown.endsWith("[OK]")) << shown.toStdString();
        // An aborted run leaves neither origin nor offset behind, which also lets the next case
        // start from an unbenched site.
        EXPECT_FALSE(Site()->HasOrigin());
        EXPECT_FALSE(CBenchmarkOffset::IsSet());
    }
    // A second press at once averages too little to be a benchmark.
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Steady(3, 3, 3, 0.5);
    Bench()->click();
    Steady(3, 3, 3, 0.5);
    // The button is a toggle, so the second press releases it and ends the averaging early, here
    // after 5 fixes.
    Bench()->click();
    EXPECT_FALSE(Site()->HasOrigin());
    EXPECT_FALSE(CBenchmarkOffset::IsSet());
    EXPECT_EQ(QStringList{"Too few positions. Averaging aborted."}, Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult));
    // A second and a bit is enough.
    Bench()->click();
    // Twelve fixes are enough where five were not, so the required number lies between them.
    Steady(3, 3, 3, 1.2);
    Bench()->click();
    EXPECT_TRUE(Site()->HasOrigin());
}

TEST_F(SurveyPluginTest, RebenchingShiftsGuidanceByTheDriftAndNeedsTheBenchmarkNear)
{
    BenchMaster(0, 0, 5);
    // Forced re-bench after a reload: the site starts unbenched, so 100 m count.
    Site()->SetBenchedFlag(false);
    // The field itself stays open. The plugin alone starts over on the same site, which keeps its
    // benchmark but has lost the benched flag.
    m_plugin->fieldClosing();
    m_plugin->fieldOpened();
    // 60 m is inside the 100 m allowed to an unbenched site, and 120 m is outside, so the caption
    // must change between the two.
    Steady(60, 0, 5, 0.5);
    EXPECT_EQ("Rebench", Bench()->text());
    Steady(120, 0, 5, 0.5);
    EXPECT_EQ("Create\nBenchmark", Bench()->text());
    // The drifted receiver reads the master 0.3 m east and 0.2 m high.
    Steady(0.3, 0, 5.2, 0.5);
    ASSERT_EQ("Rebench", Bench()->text());
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Bench()->click();
    Steady(0.3, 0, 5.2, 31.0);
    EXPECT_EQ(QStringList{"Rebench completed"}, Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult));
    const QStringList progress = Shown(probe, CGradeonDesignerPlugin::kBoxAveraging);
    ASSERT_GE(progress.size(), 2);
    EXPECT_TRUE(progress[1].startsWith("Re-benching: Master Benchmark - Count: ")) << progress[1].toStdString();
    EXPECT_TRUE(progress[1].contains("\nDistance: ")) << progress[1].toStdString();
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    // The offset is the benchmark less the averaged reading: 0 - 0.3 = -0.3 east and 5 - 5.2 =
    // -0.2 up.
    EXPECT_NEAR(-0.3, offset.m_East, 1e-4);
    EXPECT_NEAR(-0.2, offset.m_Up, 1e-4);
    // Re-benching moves the offset and adds no benchmark.
    EXPECT_EQ(1, Site()->GetNumBenchmarks());
    // Benched now: 1 m.
    Steady(2, 0, 5, 0.5);
    // The new offset can't blur this check: with or without its 0.3 m, the two stops lie 1.7 or 2
    // m and 0.2 or 0.5 m from the master, on the same sides of 1 m.
    EXPECT_EQ("Create\nBenchmark", Bench()->text());
    Steady(0.5, 0, 5, 0.5);
    EXPECT_EQ("Rebench", Bench()->text());
}

TEST_F(SurveyPluginTest, RecordingSuspendsOnAFloatFixAndResumesWithTheMiddleFix)
{
    // Refused before benching.
    QString refused;
    CollectModal(refused);
    Record()->click();
    EXPECT_TRUE(refused.contains("You need to bench before recording survey points.")) << refused.toStdString();
    // The refused press also springs the toggle back, so the panel doesn't look as if it were
    // recording.
    EXPECT_FALSE(Record()->isChecked());
    CloseModals();

    BenchMaster(0, 0, 5);
    // Index 2 records section points, which the type and the section line index below confirm.
    Widget<QComboBox>("gdsModeBox")->setCurrentIndex(2);
    Record()->click();
    ASSERT_TRUE(Record()->isChecked());
    EXPECT_FALSE(Bench()->isEnabled());
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    // A curve, so that thinning keeps the points apart.
    double t = 0;
    // t is captured by reference, so each call continues the curve where the last one stopped. One
    // step is a quarter radian on a 10 m circle, about 2.5 m of arc, and 1 cm of climb.
    auto drive = [&](int fixes, int quality) {
        for (int i = 0; i < fixes; ++i, t += 1.0)
            Feed(5 + 10 * std::cos(t / 4), 5 + 10 * std::sin(t / 4), 5 + 0.01 * t, quality);
    };
    drive(8, 2);
    const int before = Site()->GetSurveyMesh().GetNumPoints();
    EXPECT_GT(before, 1);
    EXPECT_EQ(0, Site()->GetSectionLineIndex());
    drive(1, kFloat);
    drive(1, kFloat);
    EXPECT_TRUE(m_plugin->IsRecordingSuspended());
    // Two float fixes in a row bring up one box, not one each.
    EXPECT_EQ(1, Shown(probe, CGradeonDesignerPlugin::kBoxRecordingSuspended).size());
    EXPECT_EQ(before, Site()->GetSurveyMesh().GetNumPoints());
    drive(4, 2);
    // Four good fixes are too few to resume, so the points they bring are not recorded.
    EXPECT_EQ(before, Site()->GetSurveyMesh().GetNumPoints());
    EXPECT_EQ(0, Closed(probe, CGradeonDesignerPlugin::kBoxRecordingSuspended));
    // The fifth fixed fix closes the box and records the one two before it.
    const double middle = t - 2.0;
    drive(1, 2);
    EXPECT_FALSE(m_plugin->IsRecordingSuspended());
    EXPECT_EQ(1, Closed(probe, CGradeonDesignerPlugin::kBoxRecordingSuspended));
    const std::vector<CSurveyPoint*>& points = Site()->GetSurveyMesh().GetPointList();
    const CSurveyPoint* last = points.back();
    const CPoint3D expected = Site()->PositionToSite(
        CPosition(FPL_ltp_enu_to_lla({5 + 10 * std::cos(middle / 4), 5 + 10 * std::sin(middle / 4), 5 + 0.01 * middle}), true));
    // Neighbouring fixes are some 2.5 m apart, so this tolerance can't accept the wrong one of the
    // five.
    EXPECT_NEAR(expected.x, last->x, 1e-6);
    EXPECT_NEAR(expected.y, last->y, 1e-6);
    EXPECT_EQ(eSECTION, last->getType());
    // Still the same line; each press of Record starts the next.
    EXPECT_EQ(0, Site()->GetSectionLineIndex());
    Record()->click();
    EXPECT_TRUE(Bench()->isEnabled());
    Record()->click();
    drive(3, 2);
    EXPECT_EQ(1, Site()->GetSectionLineIndex());
    EXPECT_EQ(QString::number(Site()->GetSurveyMesh().GetNumPoints()), m_plugin->infoItems().GetItem(0)->GetValue());
}

TEST_F(SurveyPluginTest, DeletingABenchmarkAsksThePasswordThenTheQuestion)
{
    QStringList prompts;
    SGuiServices services;
    services.requestAdminMode = [&prompts](const QString& prompt) {
        prompts << prompt;
        return true;
    };
    GuiServices::Install(services);
    BenchMaster(0, 0, 5);
    Feed(0, 0, 5);
    ASSERT_EQ("Rebench", Bench()->text());
    EXPECT_TRUE(Delete()->isEnabled()) << "the master alone may go";
    // Another point in the survey: the master stays.
    Site()->EditSurvey([](CSurveyMesh& mesh) { mesh.AddPoint(new CSurveyPoint(eSURVEY, 30, 30, 5)); });
    // The survey was edited without the plugin, so it is closed and reopened to take in the new
    // point.
    m_plugin->fieldClosing();
    m_plugin->fieldOpened();
    Steady(0, 0, 5, 0.5);
    ASSERT_EQ("Rebench", Bench()->text());
    EXPECT_FALSE(Delete()->isEnabled());

    // A second benchmark 50 m away, then delete it.
    Steady(50, 0, 5, 0.5);
    // 50 m is far beyond the 1 m reach of a benched site, so this press makes a second benchmark
    // and doesn't re-bench the master.
    Bench()->click();
    Steady(50, 0, 5, 31.0);
    ASSERT_EQ(2, Site()->GetNumBenchmarks());
    // Away and back, so that the benchmark is picked again by its nearness after the averaging is
    // over.
    Steady(80, 0, 5, 0.5);
    Steady(50, 0, 5, 0.5);
    ASSERT_EQ(Site()->GetBenchmark(1), m_plugin->GetCurrentBenchmark());
    ASSERT_TRUE(Delete()->isEnabled());
    QString question;
    // Armed before the press below. It runs inside that click, so the question's text is filled in
    // by the time the click returns.
    WhenModal([&question](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>())
            question += label->text();
        if (QAbstractButton* yes = FindButton(box, "Yes"))
            yes->click();
    });
    Delete()->click();
    ASSERT_EQ(1, prompts.size());
    EXPECT_EQ("Delete BM - Enter Administration Password", prompts[0]);
    // Benchmarks are numbered after their index, the master being 0, so the second one reads
    // Benchmark 1.
    EXPECT_TRUE(question.contains("Are you sure you want to delete Benchmark 1?")) << question.toStdString();
    EXPECT_EQ(1, Site()->GetNumBenchmarks());
    // The panel changes with the deletion itself; no fix has been fed since.
    EXPECT_EQ("Create\nBenchmark", Bench()->text());
    EXPECT_FALSE(Delete()->isEnabled());

    // A refused password deletes nothing.
    services.requestAdminMode = [&prompts](const QString& prompt) {
        prompts << prompt;
        return false;
    };
    GuiServices::Install(services);
    // Removes the extra survey point. The master is alone again and may be deleted, which the
    // button shows after the next fixes without reopening the field.
    Site()->DeleteSurveyPoint(Site()->GetSurveyMesh().GetPointList().back());
    Steady(0, 0, 5, 0.5);
    ASSERT_TRUE(Delete()->isEnabled());
    Delete()->click();
    EXPECT_EQ("Delete Master BM - Enter Administration Password", prompts.back());
    // The prompt was shown and refused, so the master and the origin it gives remain.
    EXPECT_TRUE(Site()->HasOrigin());
}

TEST_F(SurveyPluginTest, AutoFitWaitsForElevenPointsThenTriangulatesAndOpensTheForm)
{
    BenchMaster(0, 0, 5);
    EXPECT_FALSE(AutoFit()->isEnabled());
    Site()->EditSurvey([](CSurveyMesh& mesh) {
        const double rim[][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
        for (const auto& p : rim)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, p[0], p[1], 5.0 + 0.01 * p[0]));
        for (int i = 0; i < 5; ++i)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, -15 + 7 * i, 3 * i - 6, 5.0 + 0.02 * i));
    });
    // Ten points: not yet.
    ASSERT_EQ(10, Site()->GetSurveyMesh().GetNumPoints());
    // EditSurvey goes past the panel, so Record is pressed on and off to make the plugin look at
    // the number of points again.
    Record()->click();
    Record()->click();
    EXPECT_FALSE(AutoFit()->isEnabled());
    Site()->EditSurvey([](CSurveyMesh& mesh) { mesh.AddPoint(new CSurveyPoint(eSURVEY, 9, -9, 5.1)); });
    Record()->click();
    Record()->click();
    ASSERT_TRUE(AutoFit()->isEnabled());

    bool opened = false;
    bool triangulated = false;
    bool held = false;
    // The handler runs while the AutoFit click below is still waiting on the form, so it sees the
    // state during the run. Accepting the form is what lets the click return.
    WhenModal(
        [&](QWidget* form) {
            opened = true;
            triangulated = Site()->GetSurveyMesh().IsTriangulated();
            held = Site()->IsSurveyHeld();
            EXPECT_FALSE(AutoFit()->isEnabled());
            EXPECT_EQ("Processing survey...", AutoFit()->text());
            static_cast<QDialog*>(form)->accept();
        },
        "AutoFitDesignDialog");
    AutoFit()->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(triangulated);
    EXPECT_TRUE(held) << "recorded points wait while the form runs";
    // The hold ends with the form, so recorded points can enter the survey again.
    EXPECT_FALSE(Site()->IsSurveyHeld());
    EXPECT_EQ("AutoFit", AutoFit()->text());
    EXPECT_TRUE(AutoFit()->isEnabled());

    // Not with the multi-plane model.
    m_preferences.root.setInt("Gradeon.Model", 3);
    QString shown;
    CollectModal(shown);
    AutoFit()->click();
    EXPECT_TRUE(shown.contains("Can't run AutoFit with a MutliPlane design loaded!")) << shown.toStdString();
}

} // namespace

namespace {

TEST_F(SurveyPluginTest, TheItemsShowHeightsAgainstTheDesignAndTheFixQuality)
{
    CInfoItemList& items = m_plugin->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    // The survey holds the site's master placeholder.
    EXPECT_EQ("1", items.GetItem(CGradeonDesignerPlugin::eSurveyPoints)->GetValue());
    // Starts at 1 because item 0, the number of survey points, has a value before any fix.
    for (int i = 1; i < items.Count(); ++i)
        EXPECT_EQ("n/a", items.GetItem(i)->GetValue()) << i;
    Feed(3, 4, 5);
    // Not benched yet: the position reads "Rebench".
    EXPECT_EQ("Rebench", items.GetItem(CGradeonDesignerPlugin::eOffsetX)->GetValue());
    // The fed 1.25 is shown with one decimal.
    EXPECT_EQ("1.3", items.GetItem(CGradeonDesignerPlugin::eVDOP)->GetValue());
    BenchMaster(0, 0, 5);
    SPlaneDesign plane;
    plane.m_xSlope = 0.0f;
    plane.m_ySlope = 0.01f;
    // With the master's site height as offset, the design passes through the master, and the
    // expected cuts follow from the slope alone.
    plane.m_offset = Site()->GetTransform().z;
    Site()->SetPlaneDesign(plane);
    struct Case {
        double east, north, up;
        double size;
        const char* side;
    };
    // The plane rises 1 % toward north through the master's height.
    const Case cases[] = {{0, 50, 5.7, 0.2, "Cut"}, {0, -20, 4.6, 0.2, "Fill"}, {0, 0, 5.0, 0.0, "Grade"}};
    // At 50 m north the design is 5 + 0.5 = 5.5, so a blade at 5.7 cuts 0.2. At 20 m south it is
    // 4.8, so 4.6 fills 0.2. On the master both are 5.0, which is grade.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Feed(c.east, c.north, c.up);
        const CPoint3D site = Site()->PositionToSite(CPosition(FPL_ltp_enu_to_lla({c.east, c.north, c.up}), true));
        EXPECT_EQ(CGradeonPlugin::HeightFormat().Format(site.z), items.GetItem(CGradeonDesignerPlugin::eBladeHeight)->GetValue());
        EXPECT_EQ(CGradeonPlugin::HeightFormat().Format(plane.m_offset + 0.01 * c.north),
                  items.GetItem(CGradeonDesignerPlugin::eDesignHeight)->GetValue());
        const QString cutFill = items.GetItem(CGradeonDesignerPlugin::eCutFill)->GetValue();
        EXPECT_TRUE(cutFill.endsWith(QString(" ") + c.side)) << cutFill.toStdString();
        // Takes off the word and the space before it. What is left has no sign; the word alone
        // tells cut from fill.
        const QString size = cutFill.left(cutFill.size() - static_cast<int>(strlen(c.side)) - 1);
        // In the precision of the heights beside it.
        const CNumberFormat& height = CGradeonPlugin::HeightFormat();
        // A size on a rounding edge can fall either way in float arithmetic, so a micrometre is
        // allowed on both sides.
        EXPECT_TRUE(size == height.Format(c.size) || size == height.Format(c.size + 1e-6) ||
                    size == height.Format(c.size - 1e-6))
            << size.toStdString();
        EXPECT_EQ(CGradeonPlugin::CoordinateFormat().Format(site.y), items.GetItem(CGradeonDesignerPlugin::eOffsetY)->GetValue());
    }
}

// The driver switches the display units with the blade standing: the
// heights, the cut, the site position and the error estimate are in the new
// units at once, before the next fix; the counts and "Rebench" stay texts.
TEST_F(SurveyPluginTest, ASwitchOfUnitsShowsTheHeightsAgainAtOnce)
{
    // Carries a change of units to the plugin, as SetDisplayUnits makes it below. It must be
    // installed before the first SetDisplayUnits.
    DisplaySetup::SSystemCalls calls;
    calls.displayUnitsChanged = [this] { m_plugin->displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    DisplaySetup::SetDisplayUnits(0);
    CInfoItemList& items = m_plugin->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    BenchMaster(0, 0, 5);
    SPlaneDesign plane;
    plane.m_xSlope = 0.0f;
    plane.m_ySlope = 0.01f;
    plane.m_offset = Site()->GetTransform().z;
    Site()->SetPlaneDesign(plane);
    Feed(0, 50, 5.7);
    const CPoint3D site = Site()->PositionToSite(CPosition(FPL_ltp_enu_to_lla({0, 50, 5.7}), true));
    // These texts, taken in units 0, are what the loop compares with.
    const QString vdop = items.GetItem(CGradeonDesignerPlugin::eVDOP)->GetValue();
    const QString points = items.GetItem(CGradeonDesignerPlugin::eSurveyPoints)->GetValue();
    const QString cutFill = items.GetItem(CGradeonDesignerPlugin::eCutFill)->GetValue();
    ASSERT_TRUE(cutFill.endsWith(" Cut")) << cutFill.toStdString();
    const QString errorMetric = items.GetItem(CGradeonDesignerPlugin::eVerticalErrorEstimate)->GetValue();
    // Ends on 0, so the texts must return to exactly what they were, and the units are left as
    // this test set them at first.
    for (const int units : {1, 2, 0}) {
        SCOPED_TRACE(units);
        DisplaySetup::SetDisplayUnits(units);
        const CNumberFormat& height = CGradeonPlugin::HeightFormat();
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eBladeHeight)->GetValue(), height.Format(site.z));
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eDesignHeight)->GetValue(),
                  height.Format(plane.m_offset + 0.01 * 50.0));
        // The cut in the heights' precision (the plane's arithmetic is in
        // floats: a micrometre either way).
        const QString cut = items.GetItem(CGradeonDesignerPlugin::eCutFill)->GetValue();
        EXPECT_TRUE(cut.endsWith(" Cut")) << cut.toStdString();
        // Four characters are the space and the word Cut.
        const QString size = cut.left(cut.size() - 4);
        const double d = site.z - (plane.m_offset + 0.01 * site.y);
        EXPECT_TRUE(size == height.Format(d) || size == height.Format(d + 1e-6) || size == height.Format(d - 1e-6))
            << size.toStdString();
        // Checks both ways: the text must differ in units 1 and 2 and match in 0, so an item that
        // never changed would fail.
        EXPECT_EQ(cut == cutFill, units == 0) << cut.toStdString();
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eOffsetX)->GetValue(),
                  CGradeonPlugin::CoordinateFormat().Format(site.x));
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eOffsetY)->GetValue(),
                  CGradeonPlugin::CoordinateFormat().Format(site.y));
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eVerticalErrorEstimate)->GetValue() == errorMetric,
                  units == 0);
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eVDOP)->GetValue(), vdop);
        EXPECT_EQ(items.GetItem(CGradeonDesignerPlugin::eSurveyPoints)->GetValue(), points);
    }
    // The calls are shared beyond this test and their lambda holds this fixture, so they are
    // emptied before it is destroyed.
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
}

TEST_F(SurveyPluginTest, AFieldClosedWhileTheAutoFitFormRunsLeavesNothingBehind)
{
    BenchMaster(0, 0, 5);
    Site()->EditSurvey([](CSurveyMesh& mesh) {
        const double rim[][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
        for (const auto& p : rim)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, p[0], p[1], 5.0));
        for (int i = 0; i < 7; ++i)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, -15 + 5 * i, 2 * i - 6, 5.0 + 0.02 * i));
    });
    // With 1 + 4 + 7 = 12 points in the survey, reopening is enough to enable AutoFit, with no
    // press of Record.
    m_plugin->fieldClosing();
    m_plugin->fieldOpened();
    ASSERT_TRUE(AutoFit()->isEnabled());
    bool closed = false;
    WhenModal(
        [&](QWidget* form) {
            // Fixes keep coming; the field closes under the form.
            Feed(1, 1, 5);
            // The plugin is told while the site still exists; only then does the field close and
            // the site go.
            m_plugin->fieldClosing();
            m_field.Close();
            closed = m_field.GetGradeonSystem() == nullptr;
            // A fix that arrives with no site left must pass without effect, and the form is still
            // open at this moment.
            Feed(1, 1, 5);
            static_cast<QDialog*>(form)->accept();
        },
        "AutoFitDesignDialog");
    AutoFit()->click();
    EXPECT_TRUE(closed);
    // The run comes back from the form to a closed field. It must have let go of the site,
    // restored the button's caption and ended its running state all the same.
    EXPECT_EQ(nullptr, m_plugin->GetSite());
    EXPECT_EQ("AutoFit", AutoFit()->text());
    EXPECT_FALSE(m_plugin->IsDesignRunning());
}

} // namespace
