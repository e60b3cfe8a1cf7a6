// The implement forms: the boom setup's limits and layouts for each kind of
// section controller, and the implement list form's list, options and save.
#include "core/Forms/EditImplement.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/Panels/VehicleConfigDisplay.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QImage>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

using namespace GuiHarness;

namespace {

// The application's implement list as the forms reach it.
struct SFakeImplements
{
    // The list owns the implements through pointers, so the address of one stays valid while
    // others are added. Removing an implement destroys it.
    std::vector<std::unique_ptr<CImplement>> list;
    int current = 0;
    int saves = 0;
    int imports = 0;

    CImplement* Add(const QString& name)
    {
        list.push_back(std::make_unique<CImplement>());
        list.back()->setName(name);
        return list.back().get();
    }
    // The functions hold a pointer to this object, so it must outlive the time they are installed.
    // TearDown uninstalls them while it still exists.
    SImplementServices Services()
    {
        SImplementServices services;
        services.count = [this] { return static_cast<int>(list.size()); };
        services.implement = [this](int i) {
            // An index outside the list gives null, not an error.
            return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
        };
        // Only the empty list is checked here. Otherwise current has to be a valid index, which
        // select keeps by ignoring others and remove by going back to 0.
        services.current = [this] { return list.empty() ? nullptr : list[static_cast<size_t>(current)].get(); };
        services.add = [this] { return Add(QStringLiteral("New implement")); };
        services.remove = [this](CImplement* implement) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i].get() == implement) {
                    list.erase(list.begin() + static_cast<long>(i));
                    current = 0;
                    // The erase has moved the later entries, so the search ends here. A pointer
                    // that is not in the list changes nothing.
                    return;
                }
            }
        };
        services.select = [this](int i) {
            if (i >= 0 && i < static_cast<int>(list.size()))
                current = i;
        };
        services.save = [this] { ++saves; };
        services.importFile = [this] {
            ++imports;
            return false;
        };
        return services;
    }
};

// A test describes the machine with SetPlugins and SetRate, adds an implement, opens a form and
// types into its fields. That order matters, as the form takes its limits and layout from the
// controllers and the current implement when it opens. Edits are read through Edited, while the
// implement in the list shows what was stored.
class ImplementFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        // A fatal failure in SetUp makes the test framework skip the test's body, so no test goes
        // on to use a null pointer.
        ASSERT_NE(g_pPreferences, nullptr);
        ImplementForms::Install(implements.Services());
        SetPlugins({});
    }
    void TearDown() override
    {
        CloseModals();
        // The form goes first, while the services, the preferences and the system it was built on
        // are still there.
        boom.reset();
        ImplementForms::Uninstall();
        GuiServices::Uninstall();
        CSystem::destroy();
        GuiTest::TearDown();
    }
    void SetPlugins(std::set<int> active)
    {
        SGuiServices services;
        // The set is captured by value, since the installed function is called long after the
        // parameter is gone.
        services.isPluginActive = [active](int type) { return active.count(type) > 0; };
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
    }
    void SetRate(const SRateSectionReport& report)
    {
        // The function reads the member when it is called, so the report may be assigned after it
        // is installed. A later SetRate takes effect in the same way.
        ImplementForms::SetRateReport([this](int) { return rate; });
        rate = report;
    }
    // The report says that a controller is present but gives no section count or widths. A test
    // that needs a layout from the controller fills those in itself.
    static SRateSectionReport Controller(const char* name, bool sectionControl = true)
    {
        SRateSectionReport report;
        report.m_present = true;
        report.m_sectionControl = sectionControl;
        report.m_name = QString::fromLatin1(name);
        return report;
    }
    // Adds a further implement and makes it the current one; those from earlier calls stay in the
    // list. The widths come after the count, and index -1 sets all sections: 6 sections of 3.0
    // give a width of 18.0.
    CImplement& Implement(int sections, double sectionWidth = 3.0, int rows = 12)
    {
        CImplement* implement = implements.Add(QStringLiteral("Sprayer <b>one</b>"));
        implement->setRows(rows);
        implement->setSectionCount(sections);
        implement->setSectionWidth(-1, sectionWidth);
        implement->setWidth(sections * sectionWidth);
        implements.current = static_cast<int>(implements.list.size()) - 1;
        return *implement;
    }
    ImplementBoomSetup& Open()
    {
        // The form of an earlier call is destroyed here, so a reference to it must not be used
        // after the next Open.
        boom = std::make_unique<ImplementBoomSetup>();
        EXPECT_TRUE(boom->SetUp());
        return *boom;
    }
    // The value is set and the signal is sent by hand, as if the user had finished an entry. The
    // argument's type picks the overload: 8 is a count or a number of rows, 11.0 a width with two
    // decimals.
    static void Type(CLineEditX* field, int value)
    {
        field->SetInt(value);
        emit field->ValueChanged();
    }
    static void Type(CLineEditX* field, double value)
    {
        field->SetDouble(value, 2);
        emit field->ValueChanged();
    }
    static bool Shown(const ImplementBoomSetup& form, const QWidget* widget)
    {
        // isVisibleTo tells whether the widget would be seen if the form were shown, so the forms
        // need not be put on screen for these checks.
        return widget && widget->isVisibleTo(&form);
    }

    LoggedTempRoot m_root{8};
    SFakeImplements implements;
    SRateSectionReport rate;
    // Declared last and so destroyed first, before the implements and the report it may still
    // refer to.
    std::unique_ptr<ImplementBoomSetup> boom;
};

// ---------------------------------------------------------------------------
// Boom setup: limits by controller

TEST_F(ImplementFormsTest, WithoutControllerTheSectionsCanOnlyBeKeptOrReduced)
{
    // With one section there is nothing to divide, so neither the count nor the strip is offered.
    Implement(1);
    ImplementBoomSetup& single = Open();
    EXPECT_FALSE(Shown(single, single.SectionCountField()));
    EXPECT_FALSE(Shown(single, single.SectionStrip()));
    EXPECT_DOUBLE_EQ(single.Edited().getApplicationWidth(), 3.0);

    Implement(6);
    ImplementBoomSetup& six = Open();
    EXPECT_EQ(six.MaxSections(), 6);
    EXPECT_TRUE(Shown(six, six.SectionCountField()));
    EXPECT_FALSE(Shown(six, six.LeftFence()));
    // Without a controller the implement's own 6 sections are the limit. The 8 goes back to 6 both
    // in the field and in the edited copy, while the 4 further down is taken as it is.
    Type(six.SectionCountField(), 8);
    EXPECT_EQ(six.SectionCountField()->GetInt(), 6);
    EXPECT_EQ(six.Edited().getSectionCount(), 6);
    Type(six.SectionCountField(), 4);
    EXPECT_EQ(six.Edited().getSectionCount(), 4);
}

TEST_F(ImplementFormsTest, BoomControllerAllowsTenSectionsAndTheFencesCountAgainstThem)
{
    // Both parts are needed for the fences and the higher limit: the boom plugin and a rate
    // controller that is present. The next test covers the plugin alone.
    SetPlugins({ImplementForms::kCanBoomPlugin});
    SetRate(Controller("Swiftarm"));
    Implement(2);
    ImplementBoomSetup& form = Open();
    EXPECT_EQ(form.MaxSections(), ImplementBoomSetup::kCanBoomSectionLimit);
    ASSERT_TRUE(Shown(form, form.LeftFence()));
    Type(form.SectionCountField(), 10);
    EXPECT_EQ(form.Edited().getSectionCount(), 10);
    // Each fence takes one of the ten places, so two of them bring the 10 sections down to 8.
    form.LeftFence()->click();
    form.RightFence()->click();
    EXPECT_EQ(form.Edited().getSectionCount(), 8);
    EXPECT_EQ(form.SectionCountField()->GetInt(), 8);
    EXPECT_TRUE(form.Edited().hasLeftFenceSection());
    EXPECT_TRUE(form.Edited().hasRightFenceSection());
}

TEST_F(ImplementFormsTest, ControllersNotYetThereLeaveTheLayoutAlone)
{
    struct SCase
    {
        const char* what;
        std::set<int> plugins;
        SRateSectionReport report;
    };
    // These controllers are present and named but have sent neither count nor widths. An empty
    // report must not be taken for a layout of no sections.
    SRateSectionReport silentMidTech = Controller(ImplementForms::kMidTechName);
    SRateSectionReport silentRaven = Controller(ImplementForms::kRavenName);
    const std::vector<SCase> cases = {
        {"boom plugin without its rate controller", {ImplementForms::kCanBoomPlugin}, SRateSectionReport()},
        {"MID-TECH before its report", {ImplementForms::kSerialRatePlugin}, silentMidTech},
        {"Raven before its report", {ImplementForms::kSerialRatePlugin}, silentRaven},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPlugins(c.plugins);
        SetRate(c.report);
        Implement(6, 2.5);
        ImplementBoomSetup& form = Open();
        EXPECT_EQ(form.Edited().getSectionCount(), 6);
        // 6 sections of 2.5 make 15.0, just as the implement was set up.
        EXPECT_DOUBLE_EQ(form.Edited().getApplicationWidth(), 15.0);
    }
}

TEST_F(ImplementFormsTest, SerialControllersGiveTheLayout)
{
    SetPlugins({ImplementForms::kSerialRatePlugin});
    SRateSectionReport midTech = Controller(ImplementForms::kMidTechName);
    midTech.m_sectionCount = 3;
    // This controller sends the widths themselves: 3 sections of 6.0 replace the implement's 5 of
    // 2.0, so the application width goes from 10.0 to 18.0.
    midTech.m_sectionValues = {6.0, 6.0, 6.0};
    SetRate(midTech);
    Implement(5, 2.0);
    ImplementBoomSetup& form = Open();
    EXPECT_EQ(form.Edited().getSectionCount(), 3);
    EXPECT_DOUBLE_EQ(form.Edited().getApplicationWidth(), 18.0);
    EXPECT_NEAR(form.ApplicationWidthField()->GetDouble(), 18.0, 1e-9);
    // The layout belongs to the controller, so the total width, the count and the single sections
    // cannot be edited here.
    EXPECT_FALSE(form.ApplicationWidthField()->isEnabled());
    EXPECT_FALSE(form.SectionCountField()->isEnabled());
    ASSERT_NE(form.SectionField(0), nullptr);
    EXPECT_FALSE(form.SectionField(0)->isEnabled());

    SRateSectionReport raven = Controller(ImplementForms::kRavenName);
    raven.m_sectionCount = 2;
    // The values of this controller are shares of the whole, not widths. The implement is 2 times
    // 10.0 wide, so 0.25 and 0.75 of 20.0 give 5.0 and 15.0.
    raven.m_sectionValues = {0.25, 0.75};
    SetRate(raven);
    Implement(2, 10.0);
    ImplementBoomSetup& shares = Open();
    EXPECT_NEAR(shares.Edited().getSectionWidth(0), 5.0, 1e-5);
    EXPECT_NEAR(shares.Edited().getSectionWidth(1), 15.0, 1e-5);
}

TEST_F(ImplementFormsTest, ProductControlWithoutOutputsStillLeavesOneSection)
{
    SetPlugins({ImplementForms::kProductControlPlugin});
    // The number of clutch outputs is not filled in, which is the case under test: section control
    // is reported, but without outputs.
    SProductSectionReport product;
    product.m_sectionControl = true;
    ImplementForms::SetProductReport([product] { return product; });
    // Starts at a value no section count can have, so a check that was never called is told apart
    // from one called with 0.
    int checked = -1;
    // Takes the place of the real check: it notes the count the form asks for and applies it to
    // the implement it is given.
    ImplementForms::SetProductSectionCheck([&checked](const QString&, CImplement& implement, int sections) {
        checked = sections;
        implement.setSectionCount(sections);
    });
    Implement(4);
    ImplementBoomSetup& form = Open();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(form.MaxSections(), 1);
    EXPECT_EQ(form.Edited().getSectionCount(), 1);
    // The one section left keeps its width of 3.0; the widths of the other three are not added to
    // it.
    EXPECT_DOUBLE_EQ(form.Edited().getApplicationWidth(), 3.0);
}

// ---------------------------------------------------------------------------
// Boom setup: widths, pages, rows

// Whether a section field shows its longest width whole: the frame and Qt's
// two-pixel margins each side take the rest.
bool HoldsTheLongestWidth(const CLineEditX* field)
{
    const QString longest = QStringLiteral("1000' 0.0\"");
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    // With contents 70 pixels wide and a frame of 1 pixel, 70 - 2 - 4 = 64 pixels remain for the
    // text.
    const int room = field->contentsRect().width() - 2 * frame - 4;
    EXPECT_LE(field->fontMetrics().horizontalAdvance(longest), room) << field->objectName().toStdString();
    // The result is returned as well, so the caller can add the number of the section to the
    // failure.
    return field->fontMetrics().horizontalAdvance(longest) <= room;
}

TEST_F(ImplementFormsTest, SectionsArePagedSoEveryFieldShowsItsWidthWhole)
{
    g_pPreferences->m_globalSettingsUnits.Set(1);
    struct SCase
    {
        int sections;
        // Up to 7 sections fit on one page. Beyond that the fewest pages are used and the sections
        // spread evenly, with the extra ones going to the first pages: 32 needs 5 pages, and 32 =
        // 5 * 6 + 2 gives 7, 7, 6, 6, 6.
        std::vector<int> pageSizes;
        const char* left;  // the arrows on the first page
        const char* right;
    };
    const SCase cases[] = {
        {7, {7}, "", ""},
        {8, {4, 4}, "<<< 1 - 4", "5 - 8 >>>"},
        {12, {6, 6}, "<<< 1 - 6", "7 - 12 >>>"},
        {13, {7, 6}, "<<< 1 - 7", "8 - 13 >>>"},
        {32, {7, 7, 6, 6, 6}, "<<< 1 - 7", "8 - 14 >>>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sections);
        Implement(c.sections);
        ImplementBoomSetup& form = Open();
        const int pages = static_cast<int>(c.pageSizes.size());
        EXPECT_EQ(form.PageCount(), pages);
        EXPECT_EQ(Shown(form, form.LeftArrow()), pages > 1);
        EXPECT_EQ(Shown(form, form.RightArrow()), pages > 1);
        if (pages > 1) {
            EXPECT_EQ(form.LeftArrow()->text(), QString::fromLatin1(c.left));
            EXPECT_EQ(form.RightArrow()->text(), QString::fromLatin1(c.right));
        }
        // The index of the page's first section. For 32 sections it runs through 0, 7, 14, 20 and
        // 26.
        int first = 0;
        for (int page = 0; page < pages; ++page) {
            SCOPED_TRACE(page);
            ASSERT_EQ(form.Page(), page);
            if (pages > 1) {
                // The arrows stay visible on the first and last page but are disabled in the
                // direction where no page follows.
                EXPECT_EQ(form.LeftArrow()->isEnabled(), page > 0);
                EXPECT_EQ(form.RightArrow()->isEnabled(), page < pages - 1);
            }
            const int size = c.pageSizes[static_cast<size_t>(page)];
            for (int i = 0; i < c.sections; ++i) {
                const bool onPage = i >= first && i < first + size;
                // Fields exist for all sections, also those on other pages. Changing the page only
                // changes which of them are shown.
                ASSERT_NE(form.SectionField(i), nullptr) << i;
                EXPECT_EQ(Shown(form, form.SectionField(i)), onPage) << i;
                if (onPage) {
                    EXPECT_TRUE(HoldsTheLongestWidth(form.SectionField(i))) << i;
                    EXPECT_TRUE(form.SectionStrip()->geometry().contains(form.SectionField(i)->geometry())) << i;
                }
            }
            first += size;
            // No click on the last page, where the arrow is disabled; the loop ends there and the
            // way back begins.
            if (page < pages - 1)
                form.RightArrow()->click();
        }
        // And back, one page at a time, to the first.
        for (int page = pages - 1; page > 0; --page)
            form.LeftArrow()->click();
        EXPECT_EQ(form.Page(), 0);
        EXPECT_TRUE(Shown(form, form.SectionField(0)));
    }
}

TEST_F(ImplementFormsTest, WithTheFenceButtonsThePageArrowsStandAboveTheStrip)
{
    SetPlugins({ImplementForms::kCanBoomPlugin});
    SetRate(Controller("Swiftarm"));
    Implement(10);
    ImplementBoomSetup& form = Open();
    ASSERT_TRUE(Shown(form, form.LeftFence()));
    ASSERT_TRUE(Shown(form, form.LeftArrow()));
    // 10 sections make two pages of 5, which is why the fields 0 to 4 are measured further down.
    EXPECT_EQ(form.PageCount(), 2);
    for (QPushButton* arrow : {form.LeftArrow(), form.RightArrow()}) {
        SCOPED_TRACE(arrow->objectName().toStdString());
        for (QPushButton* fence : {form.LeftFence(), form.RightFence()})
            EXPECT_FALSE(arrow->geometry().intersects(fence->geometry()));
        EXPECT_FALSE(arrow->geometry().intersects(form.SectionStrip()->geometry()));
        // The fence buttons take the usual place of the arrows, so these move up into the area of
        // the top view.
        EXPECT_TRUE(form.TopView()->geometry().contains(arrow->geometry()));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(HoldsTheLongestWidth(form.SectionField(i))) << i;

    // Without the fence buttons the arrows keep their place below the strip.
    SetPlugins({});
    // 13 sections are allowed without a controller because the implement already has them, and
    // they bring up the arrows without any fence button.
    Implement(13);
    ImplementBoomSetup& plain = Open();
    ASSERT_FALSE(Shown(plain, plain.LeftFence()));
    for (QPushButton* arrow : {plain.LeftArrow(), plain.RightArrow()}) {
        EXPECT_GT(arrow->y(), plain.SectionStrip()->geometry().bottom());
        EXPECT_FALSE(arrow->geometry().intersects(plain.TopView()->geometry()));
    }
}

TEST_F(ImplementFormsTest, WidthsFollowTheSectionCountAndTheApplicationWidth)
{
    CImplement& implement = Implement(3);
    implement.setSectionWidth(0, 2.0);
    implement.setSectionWidth(1, 3.0);
    implement.setSectionWidth(2, 4.0);
    implement.setSectionCount(3);
    SetPlugins({ImplementForms::kCanBoomPlugin});
    SetRate(Controller("Swiftarm"));
    ImplementBoomSetup& form = Open();
    // Going from 3 to 5 sections gives the new ones the width of the last, 4.0, and leaves the
    // widths already set as they are.
    Type(form.SectionCountField(), 5);
    EXPECT_DOUBLE_EQ(form.Edited().getSectionWidth(3), 4.0);
    EXPECT_DOUBLE_EQ(form.Edited().getSectionWidth(4), 4.0);
    EXPECT_DOUBLE_EQ(form.Edited().getSectionWidth(0), 2.0);

    Type(form.SectionCountField(), 4);
    const double swath = form.Edited().getWidth();
    // The application width is divided equally: 30.0 over 4 sections is 7.5 each, whatever their
    // widths were. The swath width is a separate value and must not follow.
    Type(form.ApplicationWidthField(), 30.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(form.Edited().getSectionWidth(i), 7.5) << i;
    EXPECT_DOUBLE_EQ(form.Edited().getWidth(), swath);

    Type(form.SectionField(1), 9.0);
    EXPECT_DOUBLE_EQ(form.Edited().getSectionWidth(1), 9.0);
    // A single width changes the total and not the other sections: 9.0 + 3 * 7.5 = 31.5.
    EXPECT_DOUBLE_EQ(form.Edited().getApplicationWidth(), 31.5);
}

TEST_F(ImplementFormsTest, RowsModeSplitsRowsAndWidthsAndRefusesTooManyRows)
{
    SetPlugins({ImplementForms::kProductControlPlugin});
    SProductSectionReport product;
    product.m_sectionControl = true;
    // Section control with clutch outputs is what puts the form into rows mode here, where the
    // section fields hold rows instead of widths.
    product.m_clutchOutputs = 3;
    ImplementForms::SetProductReport([product] { return product; });
    CImplement& implement = Implement(3, 4.0, 16);
    implement.setWidth(16.0);
    ImplementBoomSetup& form = Open();
    ASSERT_TRUE(form.IsRowsMode());
    // 16 rows over a width of 16.0 make each row 1.0 wide. They do not divide by 3, so the
    // sections get 5, 5 and 6 rows, the last one taking the remainder, and the same numbers as
    // widths.
    Type(form.ApplicationWidthField(), 16.0);
    const int rows[] = {5, 5, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.RowsOfSection(i), rows[i]) << i;
        EXPECT_NEAR(form.Edited().getSectionWidth(i), rows[i], 1e-9) << i;
    }
    EXPECT_TRUE(form.InfoMessage()->text().isEmpty());
    EXPECT_TRUE(form.OkButton()->isEnabled());

    // 5 + 5 + 16 = 26 rows are more than the 16 across the implement.
    Type(form.SectionField(2), 16);
    EXPECT_EQ(form.InfoMessage()->text(), QStringLiteral("More rows in sections than across the implement."));
    EXPECT_FALSE(form.OkButton()->isEnabled());
    // Qt ignores click() on a disabled button, so nothing may be saved.
    form.OkButton()->click();
    EXPECT_EQ(implements.saves, 0);
    Type(form.SectionField(2), 6);
    EXPECT_TRUE(form.InfoMessage()->text().isEmpty());
    EXPECT_TRUE(form.OkButton()->isEnabled());
}

TEST_F(ImplementFormsTest, AnOffsetAheadOfTheAntennaForcesTheHitchMount)
{
    Implement(1).setMountType(CImplement::eTowedMount);
    ImplementBoomSetup& form = Open();
    EXPECT_EQ(form.TypeBox()->currentText(), QStringLiteral("Drawbar"));
    // A positive offset puts the implement ahead of the antenna, where a towed one cannot be. The
    // type is changed in the edited copy and locked until the offset goes negative again.
    Type(form.FrontBackField(), 1.5);
    EXPECT_EQ(form.TypeBox()->currentText(), QStringLiteral("Hitch / 3pt"));
    EXPECT_FALSE(form.TypeBox()->isEnabled());
    EXPECT_EQ(form.Edited().getMountType(), CImplement::eFixedMount);
    Type(form.FrontBackField(), -1.0);
    EXPECT_TRUE(form.TypeBox()->isEnabled());
}

// The picture behind the fields is the program's implement drawing of the
// edited copy: 4 sections of 3 m span the 180 pixels' bar with boundaries
// every 45 pixels; cut to 2 sections the bar is half as wide.
TEST_F(ImplementFormsTest, TheTopViewDrawsTheEditedImplement)
{
    // The query is shared by all displays, so the destructor takes it back even when a failed
    // ASSERT leaves the test early.
    struct SSectionsShown
    {
        SSectionsShown() { CVehicleConfigDisplay::SetSectionQuery([] { return true; }); }
        ~SSectionsShown() { CVehicleConfigDisplay::SetSectionQuery(nullptr); }
    } shown;
    const QColor ground(153, 204, 0);
    const QColor bar(255, 255, 64);
    const QColor frame(0, 0, 255);
    const QColor black(0, 0, 0);
    // The implement's hitch point in the view, and a point inside the bar.
    const int cx = 312;
    // The bar's frame runs along y = 180; 12 pixels further down lies inside the bar.
    const int barY = 180 + 12;
    Implement(4);
    ImplementBoomSetup& form = Open();
    form.show();
    ASSERT_NE(form.TopView(), nullptr);
    EXPECT_EQ(form.TopView()->objectName(), "vehicleConfigDisplay");
    EXPECT_EQ(form.TopView()->geometry(), QRect(8, 96, 624, 232));

    // Nothing installed: the ground alone.
    QImage image = Grab(form.TopView());
    // These points are checked while empty, so the colours found later can only come from the
    // drawing that is installed next.
    EXPECT_EQ(image.pixelColor(cx - 45, barY), ground);
    EXPECT_EQ(image.pixelColor(cx - 40, 180), ground);

    ImplementForms::SetImplementDrawing(CVehicleConfigDisplay::FormDrawing());
    image = Grab(form.TopView());
    EXPECT_EQ(image.pixelColor(cx - 40, 180), frame);
    // 12 m in 180 pixels is 15 pixels per metre, so the bar reaches 90 pixels to each side. Both
    // 83 and 22 pixels left of the middle lie inside it and clear of the boundaries at 45 and 0.
    EXPECT_EQ(image.pixelColor(cx - 83, barY), bar);
    EXPECT_EQ(image.pixelColor(cx - 22, barY), bar);
    for (int boundary : {-45, 0, 45})
        EXPECT_EQ(image.pixelColor(cx + boundary, barY), black) << boundary;

    // Two sections are 6 m, or 45 pixels to each side. The point at 83 is now outside the bar and
    // the one at 22 still inside, with the boundary between the two sections in the middle.
    Type(form.SectionCountField(), 2);
    ASSERT_EQ(form.Edited().getSectionCount(), 2);
    image = Grab(form.TopView());
    EXPECT_EQ(image.pixelColor(cx - 83, barY), ground) << "the bar keeps the old width";
    EXPECT_EQ(image.pixelColor(cx - 22, barY), bar);
    EXPECT_EQ(image.pixelColor(cx, barY), black);
    // The original implement is drawn nowhere: it keeps its 4 sections.
    EXPECT_EQ(implements.list.back()->getSectionCount(), 4);
}

TEST_F(ImplementFormsTest, OkStoresTheEditsAndCancelLeavesTheImplement)
{
    CImplement& implement = Implement(6);
    ImplementBoomSetup& cancelled = Open();
    // The form works on a copy, so Cancel only has to drop it: the count stays 6 and the width 6 *
    // 3.0 = 18.0, and nothing is saved.
    Type(cancelled.SectionCountField(), 2);
    Type(cancelled.SwathWidthField(), 11.0);
    cancelled.CancelButton()->click();
    EXPECT_EQ(implement.getSectionCount(), 6);
    EXPECT_DOUBLE_EQ(implement.getWidth(), 18.0);
    EXPECT_EQ(implements.saves, 0);

    // Opens on the implement that Cancel left untouched, so the same edits start from 6 sections
    // again.
    ImplementBoomSetup& accepted = Open();
    Type(accepted.SectionCountField(), 2);
    Type(accepted.SwathWidthField(), 11.0);
    accepted.OkButton()->click();
    EXPECT_EQ(accepted.result(), QDialog::Accepted);
    EXPECT_EQ(implement.getSectionCount(), 2);
    EXPECT_DOUBLE_EQ(implement.getWidth(), 11.0);
    EXPECT_EQ(implements.saves, 1);
}

// ---------------------------------------------------------------------------
// Implement list form

// The list form's captions stand level with what they name: "Current
// Implement" with the implement list, "Remote Log Switch" with its box.
TEST_F(ImplementFormsTest, TheListFormsCaptionsStandLevelWithTheirBoxes)
{
    Implement(1);
    EditImplement form;
    // These are object names as the form sets them, the odd spelling included; they must match it
    // letter for letter.
    const std::pair<const char*, const char*> rows[] = {{"currentImeplementLabel", "ImplementListBox"},
                                                        {"remoteLogSwitchLabel", "remoteLoggingType"}};
    for (const auto& [caption, box] : rows) {
        SCOPED_TRACE(caption);
        const QWidget* label = form.findChild<QWidget*>(caption);
        const QWidget* field = form.findChild<QWidget*>(box);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(field, nullptr);
        // Centres are whole numbers, so boxes of odd and even height can differ by one pixel and
        // still be level.
        EXPECT_LE(std::abs(label->geometry().center().y() - field->geometry().center().y()), 1);
    }
}

TEST_F(ImplementFormsTest, DeleteNeedsMoreThanOneImplement)
{
    Implement(1);
    EditImplement form;
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    // The call itself refuses to remove the last implement; it does not rely on the button being
    // disabled.
    EXPECT_FALSE(form.RemoveCurrentImplement());
    EXPECT_EQ(implements.list.size(), 1u);

    // An empty name adds nothing, so the implement added next is the second one, at index 1, and
    // becomes the current one.
    EXPECT_FALSE(form.AddNamedImplement(QString()));
    EXPECT_TRUE(form.AddNamedImplement(QStringLiteral("Planter")));
    EXPECT_EQ(implements.list.size(), 2u);
    EXPECT_EQ(implements.current, 1);
    EXPECT_EQ(form.ImplementList()->currentText(), QStringLiteral("Planter"));
    EXPECT_TRUE(form.DeleteButton()->isEnabled());
    EXPECT_TRUE(form.RemoveCurrentImplement());
    EXPECT_EQ(implements.list.size(), 1u);
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
}

TEST_F(ImplementFormsTest, OverlapLimitsFollowTheApplicationWidth)
{
    struct SCase
    {
        double width;
        double limit;
    };
    // The limit is half the application width but not less than 10: 30.0 gives 15.0, while 12.0
    // would give 6.0 and is raised to 10.0.
    for (const SCase& c : {SCase{30.0, 15.0}, SCase{12.0, 10.0}}) {
        SCOPED_TRACE(c.width);
        Implement(1, c.width);
        // 40.0 lies above both limits, so the form has to show the limit instead of the stored
        // value.
        g_pPreferences->m_onOverlap.Set(40.0);
        EditImplement form;
        EXPECT_DOUBLE_EQ(form.OverlapLimit(), c.limit);
        EXPECT_DOUBLE_EQ(form.OnOverlap()->GetValue(), c.limit);
    }
}

TEST_F(ImplementFormsTest, ANarrowerBoomNarrowsTheOverlapRange)
{
    CImplement& implement = Implement(1, 30.0);
    // -14.0 is within the 15.0 allowed for a width of 30.0, so it is shown unchanged at first.
    g_pPreferences->m_offOverlap.Set(-14.0);
    EditImplement form;
    EXPECT_DOUBLE_EQ(form.OffOverlap()->GetValue(), -14.0);
    // The boom form opens during the click on the settings button, so the steps for it have to be
    // registered beforehand.
    WhenModal(
        [](QWidget* modal) {
            auto* boomForm = static_cast<ImplementBoomSetup*>(modal);
            Type(boomForm->ApplicationWidthField(), 12.0);
            boomForm->OkButton()->click();
        },
        "ImplementBoomSetup");
    form.SettingsButton()->click();
    EXPECT_DOUBLE_EQ(implement.getApplicationWidth(), 12.0);
    EXPECT_DOUBLE_EQ(form.OverlapLimit(), 10.0);
    // The limit holds for negative values too: with a width of 12.0 it falls to 10.0, and the
    // -14.0 is pulled up to -10.0 while the list form stays open.
    EXPECT_DOUBLE_EQ(form.OffOverlap()->GetValue(), -10.0);
    // The one save comes from OK in the boom form. The list form's own OK has not been pressed.
    EXPECT_EQ(implements.saves, 1);
}

TEST_F(ImplementFormsTest, OkStoresTheOptionsAndSaves)
{
    Implement(1);
    g_pPreferences->m_boomSwitchingThreshold.Set(50.6);
    g_pPreferences->m_remoteLoggingType.Set(0);
    EditImplement form;
    // The control holds whole numbers, so 50.6 is rounded to 51, not cut to 50. OK then stores
    // 51.0 although the user did not touch it.
    EXPECT_EQ(form.Threshold()->value(), 51);
    form.RemoteLogging()->setCurrentIndex(2);
    form.OkButton()->click();
    EXPECT_DOUBLE_EQ(g_pPreferences->m_boomSwitchingThreshold.Get(), 51.0);
    EXPECT_EQ(g_pPreferences->m_remoteLoggingType.Get(), 2);
    EXPECT_EQ(implements.saves, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ImplementFormsTest, OptionsShowOnlyWithASectionController)
{
    Implement(1);
    struct SCase
    {
        const char* what;
        std::set<int> plugins;
        bool options;
        bool remoteLog;
    };
    // The controller's report is the same for the three cases, so only the plugins make the
    // difference.
    SetRate(Controller("Swiftarm"));
    const std::vector<SCase> cases = {
        {"no plugin", {}, false, true},
        {"serial rate control only", {ImplementForms::kSerialRatePlugin}, false, false},
        {"boom controller", {ImplementForms::kCanBoomPlugin}, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPlugins(c.plugins);
        EditImplement form;
        // isVisible is true only for widgets of a form that is on screen, so the form has to be
        // shown before the checks.
        ShowFrameless(&form);
        EXPECT_EQ(form.Options()->isVisible(), c.options);
        EXPECT_EQ(form.RemoteLogging()->isVisible(), c.remoteLog);
        EXPECT_EQ(form.RemoteLoggingLabel()->isVisible(), c.remoteLog);
        form.hide();
    }
}

TEST_F(ImplementFormsTest, TheDescriptionDropsTheNameLine)
{
    Implement(2);
    EditImplement form;
    const QString text = form.Description()->text();
    // The fixture names its implements "Sprayer <b>one</b>", so this word can only come from the
    // name line. The section count shows that the rest of the description is still there.
    EXPECT_FALSE(text.contains(QStringLiteral("Sprayer")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 sections")));
}

} // namespace
