// The GPS status form: which fix of a navigation record it shows for each
// position source, raw receiver fixes only after 2 s without a navigation
// record (on the test clock), the value texts, the controller's description
// and the remote-input line, with outside text never taken as markup.
#include "core/Receiver/GPSStatusDialog.h"

#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "utilities/Configuration.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/ControllerManager.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/System.h"
#include "utilities/GPSStatusAssociation.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// Stands in for a real controller: its status text is whatever the test passes in, so the
// description the form builds from it can be compared exactly.
class DescribedController : public CAbstractController
{
public:
    explicit DescribedController(QString text) : CAbstractController(1), m_text(std::move(text)) {}
    int GetType() override { return 0; }
    QString GetName() override { return "described"; }
    QString GetStatusText() override { return m_text; }
    bool IsReady() override { return true; }

private:
    QString m_text;
};

// The satellite count doubles as a tag: the tests give each fix a different number and read it
// back from the form to tell which fix is shown.
SGPSData Fix(int source, int satellites)
{
    SGPSData fix;
    fix.m_DataSource = source;
    fix.m_NumSatellites = satellites;
    fix.m_Position.SetLLA(-33.86, 151.21, 40.0, false);
    return fix;
}

// One record carries three fixes, with data sources 1 (vehicle), 4 (implement) and 7 (second
// implement), so a single message can show which of them a form picks.
SThreadedMessagePtr Nav(int vehicleSats, int implementSats, int secondSats)
{
    auto nav = std::make_shared<SNavDataMessage>();
    nav->m_pVehicleGPSData = std::make_shared<SGPSData>(Fix(1, vehicleSats));
    nav->m_pImplementGPSData = std::make_shared<SGPSData>(Fix(4, implementSats));
    nav->m_pSecondImplementGPSData = std::make_shared<SGPSData>(Fix(7, secondSats));
    return nav;
}

SThreadedMessagePtr Raw(const SGPSData& fix)
{
    return std::make_shared<SGPSDataMessage>(fix);
}

// Creates the system after the GUI base is set up and destroys it before the base is torn down;
// open modal forms are closed first, while the system still exists.
class GPSStatusFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
    }
    void TearDown() override
    {
        CloseModals();
        CSystem::destroy();
        GuiTest::TearDown();
    }
    // A label that can't be found by its object name yields "<missing>", so a renamed label fails
    // the comparison instead of crashing the test on a null pointer.
    static QString Value(const CGPSStatusDialog& form, const char* name)
    {
        const auto* label = form.findChild<QLabel*>(name);
        return label ? label->text() : QString("<missing>");
    }

    // Time passes for the form only when a test calls Advance, so the 2 s wait needs no real
    // sleeping.
    CTestPortClock m_clock;
    LoggedTempRoot m_root{8};
};

TEST_F(GPSStatusFormTest, RawFixesShowOnlyAfterTwoSecondsWithoutANavigationRecord)
{
    CGPSStatusDialog form;
    form.setPositionSource(1);
    ShowFrameless(&form);
    // Through the bus: the navigation record's vehicle fix.
    ASSERT_TRUE(PublishAndWait(Nav(5, 6, 7), [&] { return Value(form, "textLabelNumSatsValue") == "5"; }));

    // The probe shows that a raw fix has passed over the bus. Without that wait, "still 5" could
    // hold merely because the message had not been delivered yet.
    BusProbe probe({kGPSDataMessage});
    // 1500 ms after the navigation record is still inside the 2 s wait, so the raw fix with 11
    // satellites must not replace the 5.
    m_clock.Advance(1500);
    g_Dispatcher.Publish(Raw(Fix(1, 11)));
    ASSERT_TRUE(probe.WaitFor(kGPSDataMessage));
    ProcessEvents(10);
    EXPECT_EQ(Value(form, "textLabelNumSatsValue"), "5");

    // 1500 + 1000 = 2500 ms without a navigation record: the wait is over, and from here only the
    // fix's data source decides.
    m_clock.Advance(1000);
    // Another receiver's fix stays out, the vehicle receiver's shows.
    g_Dispatcher.Publish(Raw(Fix(4, 12)));
    ASSERT_TRUE(probe.WaitFor(kGPSDataMessage, -1, 2));
    ProcessEvents(10);
    EXPECT_EQ(Value(form, "textLabelNumSatsValue"), "5");
    ASSERT_TRUE(PublishAndWait(Raw(Fix(1, 13)), [&] { return Value(form, "textLabelNumSatsValue") == "13"; }));
    // A raw fix does not restart the wait: the next one shows too.
    ASSERT_TRUE(PublishAndWait(Raw(Fix(1, 14)), [&] { return Value(form, "textLabelNumSatsValue") == "14"; }));
}

TEST_F(GPSStatusFormTest, EachPositionSourceShowsItsFixOfTheNavigationRecord)
{
    // Source 1 takes the vehicle fix (5), 7 and 8 the second implement's (7), and the other values
    // tried, 0 and 9 among them, fall to the implement fix (6).
    const struct
    {
        int source;
        const char* satellites;
    } cases[] = {{1, "5"}, {7, "7"}, {8, "7"}, {0, "6"}, {2, "6"}, {4, "6"}, {9, "6"}};
    for (const auto& c : cases) {
        CGPSStatusDialog form;
        form.setPositionSource(c.source);
        // Calls the handler directly, so the label can be read at once without waiting for the
        // bus.
        form.OnNavDataMessage(Nav(5, 6, 7));
        EXPECT_EQ(Value(form, "textLabelNumSatsValue"), c.satellites) << "source " << c.source;
    }
}

TEST_F(GPSStatusFormTest, ValuesReadAsTheDriverExpectsAndRepeatNothing)
{
    CGPSStatusDialog form;
    form.setPositionSource(1);
    EXPECT_EQ(Value(form, "textLabelLLA"), "No vehicle position available!");
    // No figure before a fix gives one.
    EXPECT_EQ(Value(form, "textLabelHeadingValue"), "-");

    SGPSData fix = Fix(1, 9);
    // The heading is in radians and shown in degrees: 0.5 * 180 / pi = 28.648, which reads 28.6.
    // The correction age of 2.24 is likewise cut to one decimal.
    fix.m_Heading = 0.5;
    fix.m_CorrectionAge = 2.24;
    form.ShowGPSData(fix);
    EXPECT_EQ(Value(form, "textLabelHeadingValue"), QString("28.6") + QChar(176));
    EXPECT_EQ(Value(form, "textLabelGPSCorrectionValue"), "2.2 sec");
    // Fix() sets neither speed nor horizontal error, and once a fix has arrived such values read
    // "n/a" rather than the "-" shown before any fix.
    EXPECT_EQ(Value(form, "textLabelSpeedValue"), "n/a");
    EXPECT_EQ(Value(form, "textLabelHorizErrorValue"), "n/a");
    EXPECT_FALSE(Value(form, "textLabelLLA").contains("No vehicle"));
    EXPECT_FALSE(Value(form, "textLabelENU").isEmpty());

    // The write counter tells a label left alone from one rewritten with the same text: showing an
    // identical fix must not raise it.
    const int writes = form.valueWrites();
    form.ShowGPSData(fix);
    EXPECT_EQ(form.valueWrites(), writes);

    fix.m_Heading = kFPLNullDouble;
    fix.m_CorrectionAge = kFPLNullDouble;
    form.ShowGPSData(fix);
    EXPECT_EQ(Value(form, "textLabelHeadingValue"), "n/a");
    EXPECT_EQ(Value(form, "textLabelGPSCorrectionValue"), "n/a");
    // Only the heading and the correction age changed, so exactly two labels may be written.
    EXPECT_EQ(form.valueWrites(), writes + 2);
}

// The quality's name as the guidance thread's texts give it, and the
// no-value mark while nothing names it: never an empty place beside its
// caption.
TEST_F(GPSStatusFormTest, TheQualityShowsItsNameOrTheNoValueMark)
{
    CGPSQualityTexts texts;
    const struct
    {
        const IGPSStatusTextSource* source;
        int quality;
        const char* shown;
    } cases[] = {{&texts, eGPSQualityRTKFixed, "RTK Fixed"},
                 {&texts, eGPSQualityNoGPS, "No GPS"},
                 {nullptr, eGPSQualityRTKFixed, "-"},
                 {nullptr, eGPSQualityNoGPS, "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The text source is static, shared by all forms, so it is set anew for each case before
        // the form is created.
        CGPSStatusAssociation::SetTextSource(c.source);
        CGPSStatusDialog form;
        form.setPositionSource(1);
        SGPSData fix = Fix(1, 9);
        fix.m_GPSQuality = c.quality;
        form.ShowGPSData(fix);
        EXPECT_EQ(Value(form, "textLabelGPSQualityValue"), c.shown);
    }
    // Cleared because texts is local to this test and the static setting would outlast it.
    CGPSStatusAssociation::SetTextSource(nullptr);
}

TEST_F(GPSStatusFormTest, TheDescriptionKeepsItsBreaksAndShowsMarkupAsText)
{
    // Outer blanks and the final newline go, the empty line stays as a double break, and the last
    // line gets a dash.
    EXPECT_EQ(CGPSStatusDialog::DescriptionHtml("Manual", "  alpha\n\nbeta\ngamma \n", false),
              "Manual alpha<br><br>beta<br>-gamma");
    // With the last argument true the empty line is dropped: one break between alpha and beta
    // instead of two.
    EXPECT_EQ(CGPSStatusDialog::DescriptionHtml("Manual", "alpha\n\nbeta\ngamma", true),
              "Manual alpha<br>beta<br>-gamma");
    // A <br> already in the text stays a break, while any other tag, here <script>, is escaped and
    // shown as text.
    EXPECT_EQ(CGPSStatusDialog::DescriptionHtml("P", "GPS<br>SN <script>", false), "P GPS<br>SN &lt;script&gt;");

    DescribedController controller("alpha\n\nbeta\ngamma");
    CGPSStatusDialog form;
    EXPECT_EQ(Value(form, "textLabelDeviceDescription"), "") << "no heading over nothing";
    // The prefix serves twice: it starts the window title now and heads the description once a
    // controller is set.
    form.setCaptionPrefix("Manual Guidance");
    EXPECT_EQ(form.GetTitleLabel()->text(), "Manual Guidance GPS Status");
    form.setController(&controller);
    EXPECT_EQ(Value(form, "textLabelDeviceDescription"), "Manual Guidance alpha<br><br>beta<br>-gamma");
}

TEST_F(GPSStatusFormTest, TheRemoteInputLineShowsAsPlainText)
{
    CGPSStatusDialog form;
    ShowFrameless(&form);
    // The text travels as a shared pointer to a const QString inside a generic message, and looks
    // like markup on purpose.
    auto text = std::make_shared<const QString>("<b>12.5</b> t/ha");
    auto* label = form.findChild<QLabel*>("textLabelRemoteInput");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(PublishAndWait(std::make_shared<SVoidPtrMessage>(kRemoteInputDataMessage, kRemoteInputDataMessage, text),
                               [&] { return !label->text().isEmpty(); }));
    EXPECT_EQ(label->text(), "<b>12.5</b> t/ha");
    // A QLabel left on its default format would detect the tags and render 12.5 in bold, so the
    // format is checked besides the text.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(GPSStatusFormTest, TheProgramsReceiverServicesRunTheRealForms)
{
    ReceiverPluginServices::Install();
    DescribedController controller("receiver");
    QString title;
    // Registered before the form is run, since that call returns only after the form is closed;
    // the callback inspects the form and then rejects it.
    WhenModal(
        [&](QWidget* widget) {
            auto* form = static_cast<CGPSStatusDialog*>(widget);
            title = form->GetTitleLabel()->text();
            EXPECT_EQ(form->positionSource(), 4);
            EXPECT_EQ(form->findChild<QLabel*>("textLabelDeviceDescription")->text(), "Implement Guidance receiver");
            form->reject();
        },
        "CGPSStatusDialog");
    SGPSStatusFormRequest status;
    status.m_CaptionPrefix = "Implement Guidance";
    status.m_pController = &controller;
    status.m_PositionSource = 4;
    EXPECT_EQ(ReceiverFormServices::RunGPSStatus(status), QDialog::Rejected);
    // Also proves that the callback ran, as title would otherwise still be empty.
    EXPECT_EQ(title, "Implement Guidance GPS Status");

    ConfigItem* node = CSystem::getConfigRoot()->getItem("plugins.forms.gps", true);
    WhenModal(
        [&](QWidget* widget) {
            auto* form = static_cast<CGPSReceiverSettingsDialog*>(widget);
            title = form->GetTitleLabel()->text();
            EXPECT_EQ(form->purpose(), 4);
            EXPECT_EQ(form->maxRadioChannels(), 100);
            form->onCancelClick();
        },
        "CGPSReceiverSettingsDialog");
    SReceiverSettingsFormRequest settings;
    settings.m_pGPSNode = node;
    settings.m_Purpose = 4;
    settings.m_MaxRadioChannels = 100;
    EXPECT_EQ(ReceiverFormServices::RunReceiverSettings(settings), QDialog::Rejected);
    // Purpose 4 gives the settings form its "Manual" title; title held the status form's text
    // until this callback overwrote it.
    EXPECT_EQ(title, "Manual GPS Receiver Settings");
    ReceiverPluginServices::Uninstall();
    // With the services uninstalled no form opens, so no modal callback is needed, and -1 stays
    // distinct from QDialog::Rejected, which is 0.
    EXPECT_EQ(ReceiverFormServices::RunGPSStatus(status), -1);
}

} // namespace
