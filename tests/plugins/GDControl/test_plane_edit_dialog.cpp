// The plane editor over a site with benchmarks, offscreen: the plane it
// writes into the site for each kind of entry, the fields and list it shows,
// the downhill arrow, and a site without benchmarks.

#include "core/GUI/NumberEdit.h"
#include "core/Operations/LevellingDesign.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/PlaneEditDialog.h"
#include "utilities/NumberFormat.h"

#include "../../core/GUI/InputTestSupport.h"
#include "GuiHarness.h"

#include <QRegularExpression>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace GuiHarness;

namespace {

// A benchmark in site coordinates: x toward east, y toward north, z the height. Slopes are rise
// per unit of x or y, so a mark 100 east and 1 higher than another lies on a slope of 0.01.
struct SMark {
    double x, y, z;
};

// Holds one site and one editor bound to it by pointer. The members are built before SetUp runs
// and destroyed after TearDown, so building m_form comes before CSystem::create() and its
// destruction after CSystem::destroy(). m_form is declared after m_site so that it is destroyed
// first, while the site it points to still exists.
class PlaneEditTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
    }
    void TearDown() override
    {
        // Open dialogs go first, while the system they may use is still there.
        CloseModals();
        CSystem::destroy();
        GuiTest::TearDown();
    }
    // Benchmarks in site coordinates, the first the master (the origin).
    void AddMarks(std::initializer_list<SMark> marks)
    {
        // Counts the marks, the master included. After the increment number - 1 is the benchmark's
        // own number, so the second mark becomes Benchmark 1 and also sits in row 1 of the list,
        // behind the master in row 0.
        int number = 0;
        for (const SMark& m : marks) {
            if (number++ == 0) {
                m_site.SetOrigin(CPosition(FPL_ltp_enu_to_lla({0.0, 0.0, 0.0}), true));
                // The master is not a mesh point. It is the origin together with this transform,
                // which gives the origin its site coordinates; with {0, 0, 10} the origin lies at
                // height 10.
                m_site.SetTransform(CPoint3D(m.x, m.y, m.z));
                continue;
            }
            m_site.EditSurvey([&](CSurveyMesh& mesh) { mesh.AddPoint(new CBenchmark(number - 1, m.x, m.y, m.z)); });
        }
    }
    template <class T> T* Child(const char* name)
    {
        T* w = m_form.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A value accepted on the keypad.
    void Enter(const char* field, double value)
    {
        CNumberEdit* edit = Child<CNumberEdit>(field);
        edit->SetValue(value);
        // The signal is sent by hand to stand for the keypad's accept; the edit of the plane is
        // expected to follow from it before the next line of the test reads the site.
        emit edit->valueChanged();
    }
    double Value(const char* field) { return Child<CNumberEdit>(field)->GetValue(); }
    SPlaneDesign Plane() const { return m_site.GetPlaneDesign(); }
    float HeightAt(float x, float y) const
    {
        // m_offset is the plane's height at site (0, 0), not at the pivot. It is a different
        // quantity from the form's "offset" field, which is measured at the chosen benchmark.
        const SPlaneDesign p = Plane();
        return p.m_xSlope * x + p.m_ySlope * y + p.m_offset;
    }
    void Select(std::initializer_list<int> rows)
    {
        auto* list = Child<QListWidget>("benchmarkList");
        // Earlier rows are dropped first, so that cases run one after another do not add up. An
        // empty list of rows leaves nothing selected.
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
    // An image taken at this moment; later edits redraw the label but do not alter an image
    // already held.
    QImage Diagram() { return Child<QLabel>("slopeView")->pixmap().toImage(); }

    CGradeonSystem m_site;
    PlaneEditDialog m_form;
};

} // namespace

// Heading is the downhill direction clockwise from north, slope its size in percent. The plane
// stores the rise, so xSlope = -sin(heading) * slope / 100 and ySlope = -cos(heading) * slope /
// 100. The pivot stays at the master, at site (0, 0), so its height must remain 10 through every
// edit.
TEST_F(PlaneEditTest, HeadingAndSlopeTiltThePlaneAboutThePivot)
{
    AddMarks({{0, 0, 10}, {30, 40, 10.5}});
    m_form.setGDSystem(&m_site);
    EXPECT_EQ(QString("Plane Editor"), m_form.GetTitleLabel()->text());
    EXPECT_EQ(2, Child<QComboBox>("pivotBenchmark")->count());
    EXPECT_EQ(QString("Master Benchmark"), Child<QComboBox>("pivotBenchmark")->itemText(0));

    // Level through the pivot first.
    Enter("offset", 0.0);
    // No plane was given to the site, so this first entry is what creates one: level, at the
    // master's height 10 less the offset 0.
    ASSERT_TRUE(Plane().IsSet());
    EXPECT_FLOAT_EQ(10.0f, HeightAt(0, 0));

    Enter("heading", 0.0);
    Enter("slope", 1.0);
    // Heading 0 with 1 % falls toward north: ySlope = -cos(0) * 0.01 = -0.01, and xSlope stays 0.
    EXPECT_NEAR(-0.01, Plane().m_ySlope, 1e-7);
    EXPECT_NEAR(0.0, Plane().m_xSlope, 1e-7);
    EXPECT_NEAR(10.0, HeightAt(0, 0), 1e-5) << "the pivot keeps its offset";
    EXPECT_NEAR(0.0, Value("heading"), 1e-9);
    EXPECT_TRUE(Child<CNumberEdit>("slope")->text().contains("1.000"));
    EXPECT_TRUE(Child<CNumberEdit>("northSouthSlope")->text().contains("-1.000"));
    EXPECT_NEAR(1.0, Value("slope"), 1e-4);
    EXPECT_NEAR(-1.0, Value("northSouthSlope"), 1e-4);
    EXPECT_NEAR(0.0, Value("eastWestSlope"), 1e-4);
    // The arrow points north: dark pixels above the centre, none below it.
    const QImage up = Diagram();
    ASSERT_EQ(QSize(56, 56), up.size());
    // Image rows count downward, so row 6 is 22 pixels north of the centre (28, 28) and row 50 as
    // far south of it.
    EXPECT_EQ(QColor(Qt::black), up.pixelColor(28, 6));
    EXPECT_EQ(QColor(153, 204, 0), up.pixelColor(28, 50));

    // A negative slope is its size: the same plane, shown positive.
    Enter("slope", -2.0);
    // The heading is still 0, so the fall stays toward north. Were the sign kept, ySlope would be
    // +0.02 and the plane would tip the other way.
    EXPECT_NEAR(-0.02, Plane().m_ySlope, 1e-7);
    EXPECT_NEAR(2.0, Value("slope"), 1e-4);
    EXPECT_TRUE(Child<CNumberEdit>("slope")->text().contains("2.000"));

    // Downhill toward east.
    Enter("heading", 90.0);
    // The 2 % entered before is kept as the heading turns: xSlope = -sin(90) * 0.02 = -0.02.
    EXPECT_NEAR(-0.02, Plane().m_xSlope, 1e-7);
    EXPECT_NEAR(0.0, Plane().m_ySlope, 1e-7);
    EXPECT_NEAR(90.0, Value("heading"), 1e-4);
    const QImage east = Diagram();
    EXPECT_EQ(QColor(Qt::black), east.pixelColor(50, 28));
    EXPECT_EQ(QColor(153, 204, 0), east.pixelColor(6, 28));

    // The components: rise toward north 1.5 %, toward east -0.5 %.
    Child<CNumberEdit>("eastWestSlope")->SetValue(-0.5);
    // Only this field sends its signal here, yet both components must reach the plane, so one
    // accepted entry has to take the other field's value along.
    Enter("northSouthSlope", 1.5);
    EXPECT_NEAR(-0.005, Plane().m_xSlope, 1e-7);
    EXPECT_NEAR(0.015, Plane().m_ySlope, 1e-7);
    EXPECT_NEAR(10.0, HeightAt(0, 0), 1e-5);
    // Downhill toward (0.005, -0.015): east of south.
    EXPECT_NEAR(90.0 + std::atan2(0.015, 0.005) * 180.0 / M_PI, Value("heading"), 0.01);
}

// The offset is the benchmark's height less the plane's height there, positive for a cut. With
// Benchmark 1 at 10 and an offset of 0.5 the level plane goes to 9.5, which leaves the master at 9
// with 9 - 9.5 = -0.5, a fill.
TEST_F(PlaneEditTest, OffsetMovesThePlaneAtThePivotAndListsTheCutFill)
{
    AddMarks({{0, 0, 9}, {20, 0, 10}});
    m_form.setGDSystem(&m_site);
    auto* pivot = Child<QComboBox>("pivotBenchmark");
    pivot->setCurrentIndex(1);
    Enter("offset", 0.5);
    EXPECT_NEAR(9.5, HeightAt(20, 0), 1e-5);
    auto* list = Child<QListWidget>("benchmarkList");
    ASSERT_EQ(2, list->count());
    EXPECT_TRUE(list->item(1)->text().startsWith("Benchmark 1 (10.000"));
    EXPECT_TRUE(list->item(1)->text().contains(", 0.500")) << list->item(1)->text().toStdString();
    EXPECT_TRUE(list->item(0)->text().contains(", -0.500")) << list->item(0)->text().toStdString();

    // Choosing a benchmark shows its offset and leaves the plane alone.
    const SPlaneDesign before = Plane();
    pivot->setCurrentIndex(0);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends it itself.
    emit pivot->activated(0);
    EXPECT_NEAR(-0.5, Value("offset"), 1e-5);
    // Compared exactly: showing another benchmark's offset must not write the plane back, not even
    // with a rounding difference.
    EXPECT_EQ(before.m_offset, Plane().m_offset);
}

// The offset field reads at the precision the list beside it gives the
// benchmarks' heights and cut or fill, in each units system.
TEST_F(PlaneEditTest, TheOffsetReadsAtTheBenchmarksPrecision)
{
    AddMarks({{0, 0, 9}, {20, 0, 10}});
    // Captures the digits after the decimal point; a text without one counts as 0 decimals.
    const QRegularExpression decimals(QStringLiteral("\\.(\\d+)"));
    auto decimalsOf = [&decimals](const QString& text) {
        const QRegularExpressionMatch match = decimals.match(text);
        return match.hasMatch() ? static_cast<int>(match.captured(1).size()) : 0;
    };
    // The number format's units are global, so the value found here is put back at the end for the
    // tests that follow.
    const int held = GetNumberFormatUnits();
    for (const int units : {0, 1}) {
        SCOPED_TRACE(units == 0 ? "metric" : "imperial");
        // As Display Setup switches them: the fields' converter and the
        // number formats.
        CInputTestPreferences preferences(units);
        SetNumberFormatUnits(units);
        // A new form for each units system, made after the switch, so that its fields and list are
        // filled in those units.
        PlaneEditDialog form;
        form.setGDSystem(&m_site);
        auto* pivot = form.findChild<QComboBox*>("pivotBenchmark");
        auto* offset = form.findChild<CNumberEdit*>("offset");
        auto* list = form.findChild<QListWidget*>("benchmarkList");
        ASSERT_TRUE(pivot && offset && list);
        pivot->setCurrentIndex(1);
        offset->SetValue(0.5);
        emit offset->valueChanged();
        ASSERT_EQ(2, list->count());
        // "Benchmark 1 (height, cut/fill)": the cut or fill is the offset.
        const QString entry = list->item(1)->text();
        // Only the part after the last comma is looked at. The whole entry holds the height's
        // decimals too, and the word "Benchmark" already contains an "m" that would satisfy the
        // metric check below.
        const QString cutFill = entry.section(QStringLiteral(", "), -1);
        EXPECT_EQ(decimalsOf(offset->text()), decimalsOf(cutFill))
            << "\"" << offset->text().toStdString() << "\" beside \"" << entry.toStdString() << "\"";
        EXPECT_TRUE(offset->text().contains(units == 0 ? "m" : "\"")) << offset->text().toStdString();
        EXPECT_TRUE(cutFill.contains(units == 0 ? "m" : "\"")) << entry.toStdString();
    }
    SetNumberFormatUnits(held);
}

// The fit depends on how many benchmarks are selected. The four marks lie on one plane: 1 up over
// 100 east gives 0.01, 1 down over 50 north gives -0.02, and the height at (0, 0) is 10, so the
// last mark is 10 + 1 - 1 = 10. Two marks fix only the slope along their line; the slope across it
// is expected to be 0.
TEST_F(PlaneEditTest, GeneratePlaneFitsTheSelectedBenchmarks)
{
    AddMarks({{0, 0, 10}, {100, 0, 11}, {0, 50, 9}, {100, 50, 10}});
    m_form.setGDSystem(&m_site);
    auto* generate = Child<QPushButton>("generatePlaneButton");
    struct SCase {
        const char* what;
        std::initializer_list<int> rows;
        float a, b, c;
    };
    const SCase cases[] = {
        {"two benchmarks east of each other", {0, 1}, 0.01f, 0.0f, 10.0f},
        {"four, tilted both ways", {0, 1, 2, 3}, 0.01f, -0.02f, 10.0f},
        {"one: level at its height", {1}, 0.0f, 0.0f, 11.0f},
        {"none: level at 0", {}, 0.0f, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.rows);
        generate->click();
        EXPECT_NEAR(c.a, Plane().m_xSlope, 1e-6);
        EXPECT_NEAR(c.b, Plane().m_ySlope, 1e-6);
        EXPECT_NEAR(c.c, Plane().m_offset, 1e-4);
        // The form shows percent, the plane holds a ratio: 0.01 reads as 1.
        EXPECT_NEAR(c.a * 100.0, Value("eastWestSlope"), 1e-4);
    }
    // Three on one line cannot be inverted: level at 0.
    m_site.EditSurvey([](CSurveyMesh& mesh) { mesh.AddPoint(new CBenchmark(4, 200, 0, 12)); });
    // Setting the site again refills the list, so the new benchmark can be picked as row 4.
    m_form.setGDSystem(&m_site);
    // All three have y = 0, so the slope toward north is undetermined. Their heights 10, 11 and 12
    // do lie on a 1 % line, but the result is still level at 0 and not the slope along that line.
    Select({0, 1, 4});
    generate->click();
    EXPECT_EQ(0.0f, Plane().m_xSlope);
    EXPECT_EQ(0.0f, Plane().m_offset);

    Child<QPushButton>("clearSelectionButton")->click();
    EXPECT_TRUE(Child<QListWidget>("benchmarkList")->selectedItems().isEmpty());
}

// A very small slope has no useful direction. The first plane falls about 0.013 % toward the
// north-west, yet its heading must read 0; the arrow is checked on a flatter plane still.
TEST_F(PlaneEditTest, AnAlmostLevelPlaneReadsHeadingZeroAndDrawsNoArrow)
{
    AddMarks({{0, 0, 5}});
    SPlaneDesign nearlyLevel;
    nearlyLevel.m_xSlope = 0.0001f;
    nearlyLevel.m_ySlope = -0.00009f;
    nearlyLevel.m_offset = 4.0f;
    m_site.SetPlaneDesign(nearlyLevel);
    m_form.setGDSystem(&m_site);
    EXPECT_EQ(0.0, Value("heading"));
    // The master's height 5 less the plane's height 4 there.
    EXPECT_NEAR(1.0, Value("offset"), 1e-5);

    SPlaneDesign level = nearlyLevel;
    level.m_xSlope = 0.000001f;
    level.m_ySlope = 0.0f;
    m_site.SetPlaneDesign(level);
    m_form.setGDSystem(&m_site);
    const QImage diagram = Diagram();
    // Every third pixel is sampled, from 1 to 52. The centre row and column, 28, are among them,
    // so an arrow along either axis would be met.
    for (int y = 1; y < 55; y += 3)
        for (int x = 1; x < 55; x += 3)
            ASSERT_EQ(QColor(153, 204, 0), diagram.pixelColor(x, y)) << x << "," << y;
}

// Without a benchmark there is no pivot to measure an offset from or turn the plane about, so an
// entry in any of the five fields must leave the stored plane as it is.
TEST_F(PlaneEditTest, WithoutBenchmarksEditsChangeNothing)
{
    SPlaneDesign plane;
    plane.m_xSlope = 0.003f;
    plane.m_ySlope = 0.001f;
    plane.m_offset = 2.0f;
    m_site.SetPlaneDesign(plane);
    m_form.setGDSystem(&m_site);
    // The site's master is a placeholder until the site has an origin.
    ASSERT_FALSE(m_site.HasOrigin());
    EXPECT_EQ(0, Child<QComboBox>("pivotBenchmark")->count());
    EXPECT_EQ(0, Child<QListWidget>("benchmarkList")->count());
    for (const char* field : {"offset", "heading", "slope", "northSouthSlope", "eastWestSlope"}) {
        SCOPED_TRACE(field);
        Enter(field, 3.0);
        // Exact comparisons, since the plane must be left untouched and not worked out again to
        // nearly the same values.
        EXPECT_EQ(0.003f, Plane().m_xSlope);
        EXPECT_EQ(0.001f, Plane().m_ySlope);
        EXPECT_EQ(2.0f, Plane().m_offset);
    }
}

// OK makes the plane shown the site's design, changed or not; closing the
// form otherwise keeps only what an edit or Generate Plane wrote.
TEST_F(PlaneEditTest, OkStoresThePlaneShownAndClosingOtherwiseDoesNot)
{
    SPlaneDesign tilted;
    tilted.m_xSlope = 0.002f;
    tilted.m_ySlope = -0.001f;
    tilted.m_offset = 7.5f;
    // One way of opening, using and closing the form. a, b and c are the expected xSlope, ySlope
    // and offset, and count only where expectSet is true.
    struct SCase {
        const char* what;
        bool benchmarks;
        bool stored;      // the site holds the tilted plane before
        bool generate;    // Generate Plane with the master picked
        bool ok;          // OK, else the form is rejected (Escape)
        bool expectSet;
        float a, b, c;
    };
    const SCase cases[] = {
        {"OK on the level plane shown", true, false, false, true, true, 0.0f, 0.0f, 0.0f},
        {"closed without OK: nothing stored", true, false, false, false, false, 0, 0, 0},
        {"generated, then OK", true, false, true, true, true, 0.0f, 0.0f, 10.0f},
        {"generated, then closed: Generate stored it", true, false, true, false, true, 0.0f, 0.0f, 10.0f},
        {"OK keeps the site's plane", true, true, false, true, true, 0.002f, -0.001f, 7.5f},
        {"OK without benchmarks stores nothing", false, false, false, true, false, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGradeonSystem site;
        if (c.benchmarks) {
            site.SetOrigin(CPosition(FPL_ltp_enu_to_lla({0.0, 0.0, 0.0}), true));
            site.SetTransform(CPoint3D(0.0, 0.0, 10.0));
            site.EditSurvey([](CSurveyMesh& mesh) { mesh.AddPoint(new CBenchmark(1, 30.0, 40.0, 10.5)); });
        }
        if (c.stored)
            site.SetPlaneDesign(tilted);
        PlaneEditDialog form;
        form.setGDSystem(&site);
        auto* list = form.findChild<QListWidget*>("benchmarkList");
        ASSERT_NE(nullptr, list);
        if (c.generate) {
            ASSERT_LT(0, list->count());
            // The click goes to the viewport because that is the widget that receives an item
            // view's mouse events.
            Click(list->viewport(), list->visualItemRect(list->item(0)).center());
            ASSERT_TRUE(list->item(0)->isSelected());
            form.findChild<QPushButton*>("generatePlaneButton")->click();
        }
        bool closed = false;
        // Set up before exec(), which does not return until the dialog is closed; the callback
        // closes it from inside that loop.
        WhenModal(
            [&closed, &c](QWidget* widget) {
                closed = true;
                if (c.ok)
                    Click(widget->findChild<QPushButton*>("okButton"));
                else
                    Key(widget, Qt::Key_Escape);
            },
            "PlaneEditDialog");
        const int result = form.exec();
        ASSERT_TRUE(closed);
        EXPECT_EQ(c.ok ? QDialog::Accepted : QDialog::Rejected, result);
        const SPlaneDesign plane = site.GetPlaneDesign();
        // IsSet tells a stored level plane at height 0, as in the first case, from no plane at
        // all; the three numbers alone could not.
        ASSERT_EQ(c.expectSet, plane.IsSet());
        if (!c.expectSet)
            continue;
        EXPECT_NEAR(c.a, plane.m_xSlope, 1e-7);
        EXPECT_NEAR(c.b, plane.m_ySlope, 1e-7);
        EXPECT_NEAR(c.c, plane.m_offset, 1e-5);
    }
}
