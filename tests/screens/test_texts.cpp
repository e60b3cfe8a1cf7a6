// What the forms say and how they show it, as a driver reads them, opened
// as the program opens them (its services, its style, the implement list,
// the product-control channels) in metric and in imperial units: each value
// with its unit, in the driver's units and in one precision per quantity,
// captions spelled alike, no figure where there is nothing to show; captions
// lined up and clear of their values, gauges whose ticks can be counted,
// drop-downs in their captions' font, keys' captions clear of their edges,
// a message that leaves the grade indicator in view; and the texts the
// walk's contrast checks (TextChecks.h) measure standing out in the
// display's own colours, as the program has them on its X server.
#include "core/DisplayStyle.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/EditImplement.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/TabPanels.h"
#include "core/GUI/VehicleForms.h"
#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/GPSStatusDialog.h"
#include "core/Bus/SteerlineMessages.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/GDControlPanel.h"
#include "plugins/GDControl/GDGradeIndicator.h"
#include "plugins/Mapping/AccessPathSetupDialog.h"
#include "plugins/PDControl/ApplicationRateSetupDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"
#include "plugins/ProductivityMonitoring/RecordKeepingEventAttributes.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "plugins/Steerline/SteerlineControlPanel.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalveFlowCalibration.h"
#include "ratecontrol/VRNalveSetup.h"
#include "steering/SteerlineFaultDialog.h"
#include "utilities/NumberFormat.h"

#include "CaptionRoom.h"
#include "GuiHarness.h"
#include "LineContrast.h"
#include "ScreenChecks.h"
#include "ScreenSetUp.h"
#include "TextChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ScreenChecks;
using namespace ScreenSetUp;

// Holds the state these tests share and puts it back after each one. Open switches the
// program-wide units, calls a factory and shows the form it returns; Shown then reads a widget by
// its object name. The free functions further down are those factories, and tables such as
// SaidTable pair them with the texts expected in both units systems. Order counts: units and
// set-up data come before the form is built, a published message after the form is shown, and the
// reading last. The layout and colour tests measure such opened forms in pixels.
class ScreenTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The assertion is fatal: when the services cannot be prepared, GoogleTest skips the
        // test's body but still runs TearDown, which therefore must not rely on anything done
        // here.
        ASSERT_TRUE(PrepareForForms(m_preferences));
        StartAfresh();
    }
    void TearDown() override
    {
        // The units are a setting of the whole process, and several tests end on their imperial
        // pass. Without the return to 0, metric, the next test would start in feet.
        DisplaySetup::SetDisplayUnits(0);
        GuiHarness::CloseModals();
        // Objects given to deleteLater go when their DeferredDelete event is delivered, which
        // plain event processing outside a running loop does not do. Sending those events here
        // keeps one test's leftovers out of the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The form as the program shows it, in the units system.
    static std::unique_ptr<QWidget> Open(const std::function<std::unique_ptr<QWidget>()>& make, int units)
    {
        // The units are set before the factory runs, so that a form which formats its values while
        // it is built already finds the right system.
        DisplaySetup::SetDisplayUnits(units);
        std::unique_ptr<QWidget> form = make();
        // Just a top-level form of exactly 640 by 480 pixels is moved to the origin; a form of
        // another size keeps the place it has.
        if (form->isWindow() && form->size() == QSize(640, 480))
            form->move(0, 0);
        // StatusWithAFix and CalibrationOfTheController have shown their form already, because
        // they publish to it; for them this is a second call on a visible form.
        GuiHarness::ShowFrameless(form.get());
        GuiHarness::ProcessEvents(20);
        return form;
    }

    static QString Shown(QWidget* form, const char* name)
    {
        // A missing widget gives a text such as "<no okButton>" in place of a null pointer, so a
        // renamed object fails the comparison with its name in the message and does not crash the
        // run.
        auto* widget = form->findChild<QWidget*>(QString::fromUtf8(name));
        return widget ? ShownText(widget) : QStringLiteral("<no %1>").arg(QString::fromUtf8(name));
    }

    // Filled through the reference given to PrepareForForms. As a member it outlives the forms,
    // which are locals of the test bodies and so are gone before the fixture is.
    std::unique_ptr<CPreferences> m_preferences;
};

// The display's own colours, as the program has them where its X server's
// theme gives it a palette (the offscreen platform gives none).
class CDisplayColours
{
public:
    // The old palette is saved in the initialiser list, before the body replaces it. Widgets have
    // to be built while this object lives to be measured in these colours.
    CDisplayColours() : m_previous(QApplication::palette()) { QApplication::setPalette(CDisplayStyle::DisplayPalette()); }
    // Restoring in the destructor also covers a test that leaves early on a failed ASSERT;
    // otherwise the later tests would run in the display's colours.
    ~CDisplayColours() { QApplication::setPalette(m_previous); }
    // A copy would put the palette back a second time, at the end of its own life, so copying is
    // ruled out.
    CDisplayColours(const CDisplayColours&) = delete;
    CDisplayColours& operator=(const CDisplayColours&) = delete;

private:
    QPalette m_previous;
};

// ---- the forms as the program opens them -------------------------------------

template <class T>
std::unique_ptr<QWidget> Bare()
{
    // Needs a T that derives from QWidget and has a default constructor. Having no parameters,
    // &Bare<T> fits straight into the tables as a factory.
    return std::make_unique<T>();
}

// The keypad as a length field with a range opens it.
std::unique_ptr<QWidget> KeypadForALength()
{
    auto keypad = std::make_unique<NumberKeyboard>(nullptr);
    keypad->SetDouble(12.5, eDistance, 0);
    keypad->SetDecimals(2);
    // The limits are in metres whatever the driver's units: 100.0 reads back as 328' 1.0" in the
    // imperial pass, since 100 / 0.3048 is 328.084 feet and 0.084 foot is 1.0 inch.
    keypad->SetRange(0.0, 100.0);
    keypad->SetTitle(QStringLiteral("Section Width"));
    return keypad;
}

std::unique_ptr<QWidget> RowSensorsOfThePlanter()
{
    // The planter and the channels are in place before the form is built and given its
    // configuration node, so the row spacing it shows is that of this implement.
    PlanterImplementCurrent();
    ProductControlChannels();
    auto form = std::make_unique<CRowSensorSetupDialog>(nullptr);
    form->setConfig(CKeltoConfig().GetPluginNode());
    return form;
}

std::unique_ptr<QWidget> AntennaAtTwoAndAHalfMetres()
{
    auto form = std::make_unique<CSteerlineCalAntennaCompDialog>();
    form->SetController(eSteeringPurposeVehicle);
    // Both setters take metres. In imperial units 2.5 m is 8.202 feet, shown as 8' 2.4", and 1.25
    // m is 4.101 feet, shown as 4' 1.2".
    form->setAntennaHeight(2.5f);
    form->setAntennaDistance(1.25f);
    return form;
}

std::unique_ptr<QWidget> GranularRates()
{
    ProductControlChannels();
    CKeltoConfig config;
    auto form = std::make_unique<CApplicationRateSetupDialog>(nullptr);
    // The density is not set here but comes with the channel's material.
    // SpreaderOfTheGranularChannel reaches the same channel by its number, and the table expects
    // the same figure from both forms.
    form->setMaterial(config.GetChannelMaterial(eGranularChannel));
    return form;
}

std::unique_ptr<QWidget> SpreaderOfTheGranularChannel()
{
    ProductControlChannels();
    auto form = std::make_unique<CSpreaderConstantCalibrationDialog>(nullptr);
    form->SetChannel(eGranularChannel);
    return form;
}

std::unique_ptr<QWidget> StatusWithAFix()
{
    auto form = std::make_unique<CGPSStatusDialog>();
    // The origin of the local plane is global state too. It is set before the fix is published, so
    // the form can turn the position into local coordinates, and is cleared again once the text
    // has arrived.
    FPL_ltp_set_origin(ScreenSetUp::WalkOrigin());
    GuiHarness::ShowFrameless(form.get());
    QLabel* satellites = form->findChild<QLabel*>("textLabelNumSatsValue");
    // Waits for the satellite count to read 24 as the sign that the form has taken the record. The
    // label is tested for null inside the condition, so a missing one ends as a failed wait.
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(GuiHarness::PublishAndWait(Record(LongFix(4, 76.5), -9.87),
                                           [satellites] { return satellites && satellites->text() == "24"; }))
        << "the fix reaches the form";
    FPL_ltp_clear_origin();
    return form;
}

std::unique_ptr<QWidget> DiagnosticsWithPressures()
{
    auto form = std::make_unique<CVehicleDiagnosticsDialog>();
    form->SetGPSStatus(0, 0);
    // The pressures go in as psi: 100 psi is 689.5 kPa and 50 psi is 344.7 kPa, the figures the
    // metric column expects.
    form->SetDesiredPressures(100.0f, 50.0f);
    return form;
}

// The vehicle calibration as its controller answers: its model and every
// procedure it offers.
std::unique_ptr<QWidget> CalibrationOfTheController()
{
    auto form = std::make_unique<CSteerlineCalibrationDialog>();
    form->SetController(eSteeringPurposeVehicle);
    // The form is shown before the answer is published, so it is already there to receive it; what
    // it lists comes from that message, as the calibration list's test shows with an unanswered
    // form.
    GuiHarness::ShowFrameless(form.get());
    SSX_PlatformConfigurationInfo record;
    record.m_VehicleModel = QStringLiteral("Row crop tractor 240");
    // Offers the ids from 1 up to one below kCalibrationProcedureCount; id 0 is left out.
    for (std::uint32_t id = 1; id < kCalibrationProcedureCount; ++id)
        record.m_CalScreenIds.push_back(id);
    // The record carries the number of ids beside the ids themselves, so the count is taken from
    // the vector after it has been filled and the two agree.
    record.m_NumCalScreens = static_cast<std::int32_t>(record.m_CalScreenIds.size());
    record.m_bComplete = true;
    QListWidget* list = form->findChild<QListWidget*>("listBoxCalibrationItems");
    // Rows in the list are the sign that the answer was handled. Reading the form sooner could
    // find the list still empty.
    EXPECT_TRUE(GuiHarness::PublishAndWait(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
                                               kSteeringNoticeMessage, eSX_PlatformConfigurationInfo,
                                               eSteeringPurposeVehicle, record),
                                           [list] { return list && list->count() > 0; }))
        << "the controller's answer reaches the form";
    return std::unique_ptr<QWidget>(form.release());
}

std::unique_ptr<QWidget> LineAcquisitionAt(float given)
{
    auto form = std::make_unique<CSteerlineCalLineAcquisition>();
    form->SetController(eSteeringPurposeVehicle);
    // Zero means that no speed is given: the setter is not called and the form keeps its own check
    // speed, expected as 8 kph or 5 mph. With 2.5 m/s the text becomes 9.0 kph or 5.6 mph.
    if (given != 0.0f)
        form->setLineAcquisition(given);
    return form;
}

// ---- what the forms say ------------------------------------------------------

struct SSaid
{
    const char* what;
    // Called once for each units system, so a factory has to be repeatable and must return a new
    // form each time.
    std::function<std::unique_ptr<QWidget>()> make;
    // The object name of the widget to read. "titleBar" is a special value: the test then takes
    // the title label of the form, which has to be a CBaseDialog.
    const char* object;
    // Written with ordinary spaces and on one line, because the test turns the line breaks and
    // no-break spaces of the shown text into spaces before it compares.
    std::string metric;
    std::string imperial;
    bool whole = true; // false: the text holds it
};

// A std::string and not a literal, so that "0' 0.0" + kInch joins text; two literals cannot be
// added.
const std::string kInch = "\"";

std::vector<SSaid> SaidTable()
{
    // Both columns are rounded from one stored value, not from each other. A row spacing of 2'
    // 6.0" is 0.762 m and shows as 0.76 m, whereas 0.76 m turned back into feet would read 2'
    // 5.9". In the same way 3500 pulses per 10 gallons is 924.6 per 10 litres, shown as 925. Work
    // out a new row from the unrounded value.
    return {
        // One spelling of OK, one precision of a length.
        {"access path OK", &Bare<AccessPathSetupDialog>, "okButton", "OK", "OK"},
        {"access path width", &Bare<AccessPathSetupDialog>, "pathWidthField", "0.00 m", "0' 0.0" + kInch},
        {"implement lengths",
         [] {
             // Made current inside the factory, so it happens again for each opening and before
             // the form is built.
             WideImplementCurrent();
             return std::make_unique<EditImplement>();
         },
         "implementDescription", "36.58 m swath width", "120' 0.0" + kInch + " swath width", false},
        {"implement at the field selection",
         [] {
             WideImplementCurrent();
             return std::make_unique<CFieldSelectDialog>();
         },
         "textLabelImplementValue", "36.58 m application width, 32 sections, 48 rows",
         "120' 0.0" + kInch + " application width, 32 sections, 48 rows", false},
        {"keypad range", &KeypadForALength, "txtRange", "Range: 0.00 m ... 100.00 m",
         "Range: 0' 0.0" + kInch + " ... 328' 1.0" + kInch},
        {"row spacing beside the rows", &RowSensorsOfThePlanter, "rowWidth", "0.76 m", "2' 6.0" + kInch},
        {"row spacing in its field", &RowSensorsOfThePlanter, "Enter Seed Spacing", "0.76 m", "2' 6.0" + kInch},
        {"antenna height", &AntennaAtTwoAndAHalfMetres, "Enter Antenna Height Above Ground", "2.50 m",
         "8' 2.4" + kInch},
        {"antenna distance", &AntennaAtTwoAndAHalfMetres, "Enter Antenna Distance From Fixed Axle", "1.25 m",
         "4' 1.2" + kInch, false},
        {"density of the rates", &GranularRates, "densityEdit", "0.98 kg/L", "61.18 lbs/ft³"},
        {"density of the spreader", &SpreaderOfTheGranularChannel, "densityEdit", "0.98 kg/L", "61.18 lbs/ft³"},
        // Nothing to show yet: no figure, no heading over nothing.
        {"status speed without a fix", &Bare<CGPSStatusDialog>, "textLabelSpeedValue", "-", "-"},
        {"status heading without a fix", &Bare<CGPSStatusDialog>, "textLabelHeadingValue", "-", "-"},
        {"status satellites without a fix", &Bare<CGPSStatusDialog>, "textLabelNumSatsValue", "-", "-"},
        {"status quality without a fix", &Bare<CGPSStatusDialog>, "textLabelGPSQualityValue", "-", "-"},
        {"status age without a fix", &Bare<CGPSStatusDialog>, "textLabelGPSCorrectionValue", "-", "-"},
        {"status error without a fix", &Bare<CGPSStatusDialog>, "textLabelHorizErrorValue", "-", "-"},
        {"status device without a fix", &Bare<CGPSStatusDialog>, "textLabelDeviceDescription", "", ""},
        {"status satellites", &StatusWithAFix, "textLabelNumSatsValue", "24", "24"},
        {"status age", &StatusWithAFix, "textLabelGPSCorrectionValue", "99.9 sec", "99.9 sec"},
        {"status speed", &StatusWithAFix, "textLabelSpeedValue", "100.0 kph", "62.1 mph"},
        {"status height", &StatusWithAFix, "textLabelLLA", ", 76.5 m", ", 250' 11.8", false},
        {"diagnostics satellites", &DiagnosticsWithPressures, "textLabelGPSStatus", ", 0 sats", ", 0 sats", false},
        {"spreader constant before the master's", &SpreaderOfTheGranularChannel, "oldSpreaderConstantValue", "-",
         "-"},
        {"controller's model", &CalibrationOfTheController, "textLabelSelectedVehicleModel",
         "Model: Row crop tractor 240", "Model: Row crop tractor 240"},
        {"keyboard's prompt", &Bare<Keyboard>, "titleBar", "Enter Text", "Enter Text"},
        // Units of the quantity, in the driver's system.
        {"flowmeter constant", &Bare<CVRNalveFlowCalibration>, "Enter Flowmeter Calibration", "925 pul/10 L",
         "3500 pul/10 gal"},
        {"line acquisition's check speed", [] { return LineAcquisitionAt(0.0f); }, "textLabelWarning",
         "checked at 8 kph or", "checked at 5 mph or", false},
        {"line acquisition's speed", [] { return LineAcquisitionAt(2.5f); }, "textLabelWarning",
         "checked at 9.0 kph or", "checked at 5.6 mph or", false},
        {"valve pressure left", &DiagnosticsWithPressures, "textLabelCmdPressure1", "689.5 kPa", "100.0 psi"},
        {"valve pressure right", &DiagnosticsWithPressures, "textLabelCmdPressure2", "344.7 kPa", "50.0 psi"},
    };
}

TEST_F(ScreenTexts, EachValueWithItsUnitInTheDriversSystemAndOnePrecision)
{
    for (const SSaid& said : SaidTable()) {
        SCOPED_TRACE(said.what);
        for (const int units : {0, 1}) {
            SCOPED_TRACE(UnitsName(units));
            std::unique_ptr<QWidget> form = Open(said.make, units);
            // The object name is wrapped in a std::string to compare the characters and not the
            // pointers. The static_cast is not checked at run time, so a "titleBar" row with any
            // other kind of form would be undefined behaviour.
            const QString shown = QString(std::string(said.object) == "titleBar"
                                              ? static_cast<CBaseDialog*>(form.get())->GetTitleLabel()->text()
                                              : Shown(form.get(), said.object))
                                      .replace('\n', ' ')
                                      .replace(QChar::Nbsp, ' ');
            const QString expected = QString::fromStdString(units == 0 ? said.metric : said.imperial);
            if (said.whole)
                EXPECT_EQ(shown.toStdString(), expected.toStdString());
            else
                EXPECT_TRUE(shown.contains(expected)) << shown.toStdString() << " holds no " << expected.toStdString();
            // Looks at the whole shown text, also where the row asks for just a part of it, so a
            // unit of the other system elsewhere in a long line is still found.
            EXPECT_TRUE(ForeignUnits(shown, units == 0).isEmpty()) << shown.toStdString();
            form->hide();
        }
    }
}

// The position lines of the GPS status: every length in the driver's units.
TEST_F(ScreenTexts, ThePositionOfTheGPSStatusIsInTheDriversUnits)
{
    for (const int units : {0, 1}) {
        SCOPED_TRACE(UnitsName(units));
        std::unique_ptr<QWidget> form = Open(&StatusWithAFix, units);
        for (const char* line : {"textLabelLLA", "textLabelENU"}) {
            const QString text = Shown(form.get(), line).replace(QChar::Nbsp, ' ');
            SCOPED_TRACE(text.toStdString());
            // Examines the whole form and not just the line named in the trace, so a fault outside
            // the two position lines fails here as well.
            EXPECT_TRUE(UnitFaults(form.get(), units == 0).isEmpty()) << UnitFaults(form.get(), units == 0).join("; ").toStdString();
            // Asks for the mark of the unit itself. A line that is missing, read as "<no
            // textLabelLLA>", holds neither mark and fails.
            EXPECT_TRUE(text.contains(units == 0 ? " m" : "'"));
        }
    }
}

// The procedures the controller offers, each under its own name.
TEST_F(ScreenTexts, TheCalibrationListNamesEachProcedureOnce)
{
    {
        // This form lives in a block of its own and is destroyed before the second one opens, so
        // the published answer cannot reach both.
        std::unique_ptr<QWidget> bare = Open([] {
            auto form = std::make_unique<CSteerlineCalibrationDialog>();
            form->SetController(eSteeringPurposeVehicle);
            return std::unique_ptr<QWidget>(form.release());
        }, 0);
        EXPECT_EQ(bare->findChild<QListWidget*>("listBoxCalibrationItems")->count(), 0)
            << "nothing listed before the controller answers";
    }
    std::unique_ptr<QWidget> form = Open(&CalibrationOfTheController, 0);
    auto* list = form->findChild<QListWidget*>("listBoxCalibrationItems");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->count(), 20);
    QSet<QString> seen;
    for (int i = 0; i < list->count(); ++i) {
        // simplified() trims the name and turns runs of white space, line breaks included, into
        // single spaces; two names that differ just in their wrapping count as the same.
        const QString name = list->item(i)->text().simplified();
        // Looked up before it is inserted; the other way round, each name would find itself.
        EXPECT_FALSE(seen.contains(name)) << name.toStdString() << " listed twice";
        seen.insert(name);
    }
}

// ---- how they lay it out -----------------------------------------------------

// In each group of the Swiftarm setup, the captions of a column start at one
// x, and no caption's text comes within 8 pixels of the value beside it.
TEST_F(ScreenTexts, TheSwiftarmSetupLinesItsCaptionsUpClearOfTheirValues)
{
    constexpr int kGap = 8;
    std::unique_ptr<QWidget> form = Open(&Bare<CVRNalveSetup>, 0);
    for (QGroupBox* group : form->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(group->objectName().toStdString());
        std::vector<QLabel*> captions;
        // Value fields of type CLineEditX turn up among the labels as well, so the cast sorts them
        // out. Labels deeper in the tree are left to their own parent, whose coordinates they use.
        for (QLabel* label : group->findChildren<QLabel*>())
            if (label->parentWidget() == group && !qobject_cast<CLineEditX*>(label) && label->isVisible())
                captions.push_back(label);
        // One caption alone would line up with itself, so a group with fewer than two has nothing
        // to prove and fails.
        ASSERT_GE(captions.size(), 2u);
        int leftColumn = INT_MAX;
        // The leftmost text sets the column. It is the place of the text that counts, not the edge
        // of the label, since alignment and margins can shift the one inside the other.
        for (QLabel* caption : captions)
            leftColumn = std::min(leftColumn, TextPlace(caption).left());
        for (QLabel* caption : captions) {
            const QRect text = TextPlace(caption);
            SCOPED_TRACE(caption->text().toStdString());
            // A caption that starts in the right half of the group belongs to another column and
            // is excused from the alignment, though not from the gap below.
            if (text.left() < group->width() / 2) {
                EXPECT_EQ(text.left(), leftColumn) << "out of line with the column";
            }
            for (QWidget* value : group->findChildren<QWidget*>()) {
                // Passes over other captions, hidden widgets and nested ones. geometry() is
                // relative to the parent, so it can be compared with the caption's text just for
                // direct children of the group.
                if (value->parentWidget() != group || value == caption || !value->isVisible() ||
                    (qobject_cast<QLabel*>(value) && !qobject_cast<CLineEditX*>(value)))
                    continue;
                const QRect place = value->geometry();
                // Two things share a row when their heights overlap: a text from y 10 to 29 and a
                // field from 20 to 43 do, a field that starts at 30 does not.
                const bool sameRow = place.top() < text.bottom() && place.bottom() > text.top();
                if (sameRow && place.left() >= text.left()) {
                    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A
                    // text that ends at x 99 and a value that starts at 108 leave 108 - 99 - 1 = 8
                    // free pixels, which just passes.
                    EXPECT_GE(place.left() - text.right() - 1, kGap) << "runs into " << Describe(value).toStdString();
                }
            }
        }
    }
}

// How much of a ring at each radius near the dial's rim its ticks cover:
// merged ticks make a solid ring.
double TickCover(QDial* dial)
{
    const QImage picture = dial->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A pixel in the corner, outside the round dial, stands for the background. The comparison
    // below is exact, so anything drawn in another colour counts as covered, blended edges
    // included.
    const QRgb background = picture.pixel(1, 1);
    const double centreX = picture.width() / 2.0;
    const double centreY = picture.height() / 2.0;
    const double rim = std::min(picture.width(), picture.height()) / 2.0;
    double most = 0.0;
    // Tries rings from 80 per cent of the rim outwards in half-pixel steps: on a picture 100
    // pixels wide, radii 40 to 49. The fullest ring decides, so the exact radius of the ticks need
    // not be known.
    for (double radius = rim * 0.8; radius < rim - 0.5; radius += 0.5) {
        int covered = 0;
        int samples = 0;
        // The scale's 300 degrees, from the lower left round to the lower right.
        for (double degrees = -150.0; degrees <= 150.0; degrees += 0.25, ++samples) {
            // Zero degrees points straight up, because y grows downwards in a picture: -90 degrees
            // gives cosine 0 and sine -1. The start at -150 becomes -240, with cosine -0.5 and
            // sine 0.87, which is the lower left.
            const double a = (degrees - 90.0) * M_PI / 180.0;
            const int x = static_cast<int>(std::lround(centreX + radius * std::cos(a)));
            const int y = static_cast<int>(std::lround(centreY + radius * std::sin(a)));
            // A point outside the picture is still one of the samples but not a covered one, so it
            // lowers the share and is not read.
            if (picture.valid(x, y) && picture.pixel(x, y) != background)
                ++covered;
        }
        // The cast keeps this from being an integer division. There are 300 / 0.25 + 1 = 1201
        // samples on a ring, so the divisor is not zero.
        most = std::max(most, static_cast<double>(covered) / samples);
    }
    return most;
}

TEST_F(ScreenTexts, TheBoomTestsGaugesShowTicksThatCanBeCounted)
{
    for (const int units : {0, 1}) {
        SCOPED_TRACE(UnitsName(units));
        std::unique_ptr<QWidget> form = Open(&Bare<CNalveTestDialog>, units);
        for (const char* name : {"flowDial", "pressureDial"}) {
            SCOPED_TRACE(name);
            auto* dial = form->findChild<QDial*>(name);
            ASSERT_NE(dial, nullptr);
            // A closed ring would give a cover near 1. With 1201 samples the limit falls between
            // 720 covered points, which pass, and 721, which fail.
            EXPECT_LT(TickCover(dial), 0.6) << "the ticks make a solid ring";
        }
    }
}

// Every drop-down of a form in its captions' font, no smaller.
TEST_F(ScreenTexts, DropDownsShowTheirChoicesInTheirCaptionsFont)
{
    const struct
    {
        const char* form;
        std::function<std::unique_ptr<QWidget>()> make;
    } forms[] = {
        {"lightbar settings", &Bare<CLightbarSettingsDialog>},
        {"vehicle settings", &Bare<CVehicleSettingsDialog>},
        {"GPS receiver settings", &Bare<CGPSReceiverSettingsDialog>},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        std::unique_ptr<QWidget> form = Open(f.make, 0);
        int captions = 0;
        // Takes the largest caption as the measure. The title is left out, as its font would set
        // the mark for the drop-downs, and so are value fields, empty labels and hidden ones.
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisibleTo(form.get()) && !label->text().isEmpty() && !qobject_cast<CLineEditX*>(label) &&
                label != static_cast<CBaseDialog*>(form.get())->GetTitleLabel())
                captions = std::max(captions, QFontInfo(label->font()).pixelSize());
        // With no caption found the mark would be 0, and any drop-down would pass.
        ASSERT_GT(captions, 0);
        for (QComboBox* combo : form->findChildren<QComboBox*>()) {
            SCOPED_TRACE(combo->objectName().toStdString());
            // QFontInfo tells the size of the font really used. QFont::pixelSize() would be -1 for
            // a font that was set in points.
            EXPECT_GE(QFontInfo(combo->font()).pixelSize(), captions);
        }
    }
}

// Long captions on keys, each clear of its key's edges; the two keys of a
// pair in one size.
TEST_F(ScreenTexts, KeysShowTheirCaptionsClearOfTheirEdges)
{
    const struct
    {
        const char* form;
        std::function<std::unique_ptr<QWidget>()> make;
        // The keys named in one row are also checked against each other, by geometry(), so they
        // need a common parent for their places to be comparable.
        std::vector<const char*> keys;
    } forms[] = {
        {"edit vehicle", &Bare<CEditVehicleDialog>,
         {"pushButtonFromController", "pushButtonFromDatabase", "pushButtonFromStoredCfg"}},
        {"steering faults", &Bare<CSteerlineFaultDialog>,
         {"buttonClose", "buttonRefresh", "buttonClearHistory", "buttonCloseClear"}},
        {"levelling tandem panel", [] { return std::unique_ptr<QWidget>(new CGDTandemDualControlPanel(nullptr)); },
         {"gdLeftCoarse", "gdRightCoarse"}},
        {"levelling panel", [] { return std::unique_ptr<QWidget>(new CGDControlPanel(nullptr)); }, {"gdCoarse"}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        std::unique_ptr<QWidget> form = Open(f.make, 0);
        std::vector<QRect> places;
        for (const char* name : f.keys) {
            auto* key = form->findChild<QPushButton*>(name);
            ASSERT_NE(key, nullptr) << name;
            for (const QString& fault : CaptionRoom::Faults(key))
                ADD_FAILURE() << fault.toStdString();
            // Neighbouring rectangles that touch do not intersect, so the earlier key is grown by
            // one pixel on each side. A key over x 10 to 59 then meets one that starts at 60, but
            // not one at 61.
            for (const QRect& other : places)
                EXPECT_FALSE(other.adjusted(-1, -1, 1, 1).intersects(key->geometry())) << name << " touches a key";
            places.push_back(key->geometry());
        }
    }
    // The aggressiveness keys of the steering panels.
    CSteerlineControlPanel panel(nullptr, true);
    auto* minus = panel.findChild<QPushButton*>("aggrDecrementButton");
    auto* plus = panel.findChild<QPushButton*>("aggrIncrementButton");
    ASSERT_TRUE(minus && plus);
    // This panel is not shown, so the sizes compared are those it has from its construction.
    EXPECT_EQ(minus->size(), plus->size());
    EXPECT_EQ(QFontInfo(minus->font()).pixelSize(), QFontInfo(plus->font()).pixelSize());
    EXPECT_EQ(minus->font().bold(), plus->font().bold());
}

// The benchmark's message over the levelling run screen's map: the grade
// indicator's bar and chevrons stay as they were drawn without it.
TEST_F(ScreenTexts, TheLevellingMessageLeavesTheGradeIndicatorInView)
{
    CMapWidget map(nullptr);
    map.resize(392, 335); // the run screen's main map
    auto* indicator = new CGDGradeIndicator(&map, true);
    indicator->SetHeightError(0.0);
    auto* message = new CMessageOverlay(&map);
    // The map's items over its picture, in their order, as its renderer
    // draws them.
    auto picture = [&map] {
        // Each call paints a new image on the same plain ground, so two pictures can differ just
        // by what the items draw.
        QImage image(map.size(), QImage::Format_RGB32);
        image.fill(QColor(153, 204, 0));
        QPainter painter(&image);
        for (CMapItem* item : map.Items())
            item->draw(&painter);
        return image;
    };
    // The bar and the small chevrons above and below it.
    const QPoint centre = indicator->Centre();
    const int reach = CGDGradeIndicator::kArrowShift + 19;
    // A window of 98 pixels across, 49 to either side of the centre, cut to the map so that no
    // pixels from outside the picture are compared.
    const QRect watched = QRect(centre.x() - 49, centre.y() - reach, 98, 2 * reach).intersected(map.rect());
    // An empty window would leave the comparison of the two pictures saying nothing about the
    // indicator.
    ASSERT_FALSE(watched.isEmpty());
    // Taken while the overlay already sits on the map but before it gets its heading and is shown.
    // The calls that follow are then the one difference between the two pictures.
    const QImage alone = picture().copy(watched);
    message->SetIcon(1);
    message->SetHeading(QStringLiteral("Close To Bench Mark: Master Benchmark"));
    message->SetShown(true);
    const QImage withMessage = picture().copy(watched);
    // Compared pixel by pixel: even one changed pixel in the window fails.
    EXPECT_TRUE(alone == withMessage) << "the message lies over the grade indicator";
    // And the message is shown whole on the map.
    EXPECT_TRUE(map.rect().contains(message->Area())) << Rect(message->Area()).toStdString();
}

// ---- in the display's colours --------------------------------------------------

TEST_F(ScreenTexts, TextsStandOutInTheDisplaysColours)
{
    // Declared first, so the palette is in place before any form below is built and goes back
    // after the last of them is destroyed.
    const CDisplayColours colours;
    // The steering panel on its run-screen tab page.
    {
        CIconTabPanel tabs(nullptr, 5, true);
        tabs.resize(240, 256);
        auto* panel = new CSteerlineControlPanel(nullptr, true);
        // The page is given the icon's address, not the icon; being static, it outlives the tabs.
        static const QPixmap icon(16, 16);
        tabs.AddPage(&icon, panel);
        GuiHarness::ShowFrameless(&tabs);
        GuiHarness::ProcessEvents(20);
        SCOPED_TRACE("steering tab");
        for (const QString& fault : ContrastFaults(&tabs))
            ADD_FAILURE() << fault.toStdString();
    }
    // The event's attributes: the captions the scrolled list shows first.
    {
        std::unique_ptr<QWidget> form = Open([] {
            return std::unique_ptr<QWidget>(new CRecordKeepingEventAttributes(nullptr, "CRecordKeepingEventAttributes",
                                                                              nullptr, nullptr, nullptr));
        }, 0);
        SCOPED_TRACE("event attributes");
        auto* rows = form->findChild<QFrame*>("attributesFrame");
        ASSERT_NE(rows, nullptr);
        // The part of the list in view, at the size of the frame's parent. The captions' places
        // are in the frame's own coordinates, and the two agree as long as the list stands
        // unscrolled at its top.
        const QRect view = rows->parentWidget()->rect();
        int measured = 0;
        for (QLabel* caption : rows->findChildren<QLabel*>()) {
            // A caption cut by the edge of the view is passed over along with those out of sight,
            // since its pixels could not be measured in full.
            if (qobject_cast<CLineEditX*>(caption) || caption->text().isEmpty() ||
                !view.contains(caption->geometry()))
                continue;
            ++measured;
            for (const QString& fault : LineContrast::Faults(form.get(), caption))
                ADD_FAILURE() << fault.toStdString();
        }
        // Makes sure the loop has measured something: if the captions were renamed, moved or all
        // skipped, it would otherwise pass without a single check.
        EXPECT_GE(measured, 5);
    }
    // The vehicle controller's captions while its readings are off.
    {
        std::unique_ptr<QWidget> form = Open([] {
            auto diagnostics = std::make_unique<CVehicleDiagnosticsDialog>();
            diagnostics->SetController(eSteeringPurposeVehicle);
            return std::unique_ptr<QWidget>(diagnostics.release());
        }, 0);
        SCOPED_TRACE("vehicle controller setup");
        // Asked for by name and each required to exist, so a renamed caption stops the test and
        // does not drop out of it unnoticed.
        for (const char* caption : {"textLabelXTELabel", "textLabelHeadingErrorLabel", "textLabelNudgeIncrement"}) {
            auto* label = form->findChild<QLabel*>(caption);
            ASSERT_NE(label, nullptr) << caption;
            for (const QString& fault : LineContrast::Faults(form.get(), label))
                ADD_FAILURE() << fault.toStdString();
        }
    }
    // The keypad's unit caption, in metres and in a unit of rows.
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows" : "metres");
        std::unique_ptr<QWidget> form = Open([rows] {
            auto keypad = std::make_unique<NumberKeyboard>(nullptr);
            // The custom unit is set in both passes, before the value, so the two keypads differ
            // just in the unit key that is clicked.
            keypad->SetCustomUnit(QStringLiteral("Rows"), 0.625);
            keypad->SetDouble(12.5, eDistance, 0);
            keypad->SetTitle(QStringLiteral("Section Width"));
            if (rows)
                keypad->findChild<QPushButton*>("buttonCustomUnit1")->click();
            else
                keypad->findChild<QPushButton*>("buttonMetric")->click();
            return std::unique_ptr<QWidget>(keypad.release());
        }, 0);
        // The unit caption is a push button, and the same object carries the unit in both passes,
        // whatever its name says.
        auto* caption = form->findChild<QPushButton*>("pushButtonMeters");
        ASSERT_NE(caption, nullptr);
        // A hidden caption has no pixels of its own on the form, so measuring it would say
        // nothing.
        ASSERT_TRUE(caption->isVisible());
        for (const QString& fault : LineContrast::Faults(form.get(), caption))
            ADD_FAILURE() << fault.toStdString();
    }
}

} // namespace
