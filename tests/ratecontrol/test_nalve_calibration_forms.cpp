// The Swiftarm calibration forms: the flow wizard's arithmetic, the flow
// form's recalibration through the wizard against the controller persona,
// the pressure slopes and a gauge reading sent for either sensor, and the
// valve settings as the controller's configuration carries them.

#include "NalveBench.h"

#include "FormColumns.h"
#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/LineEditX.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/j1939/J1939.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/FlowCalibrationWizard.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalveFlowCalibration.h"
#include "ratecontrol/VRNalvePressureCalibration.h"
#include "ratecontrol/VRNalveValveCalibration.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace NalveProtocol;
using NalveBytes::V;

namespace {

class NalveCalibration : public NalveBench
{
protected:
    void SetUp() override
    {
        NalveBench::SetUp();
        GuiHarness::Init();
        NalveForms::SetDriverFinder([this] { return driver.get(); });
    }
    void TearDown() override
    {
        NalveForms::SetDriverFinder(nullptr);
        GuiHarness::CloseModals();
        NalveBench::TearDown();
    }
    // Steps the clock with the controller talking; tick() steps the driver
    // as the form does, else the driver is stepped as the controller
    // thread would.
    void Run(int ms, const std::function<void()>& tick = nullptr)
    {
        for (int t = 0; t < ms; t += 10) {
            if (t % 500 == 0)
                Broadcast(kRateSwitchPgn, V({0x00}));
            Step(10);
            if (tick)
                tick();
            else
                driver->Update();
            hub->Settle();
        }
    }
    std::vector<std::vector<std::uint8_t>> Sent(std::size_t size, int code)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : persona->Received()) {
            if (m.pgn == kCommandPgn && m.data.size() == size && m.data[1] == code)
                out.push_back(m.data);
        }
        return out;
    }

    TempRoot root;
    CPreferences preferences;
};

} // namespace

TEST(FlowCalibrationArithmetic, FlowsAveragesAndTheNewCalibration)
{
    // 10 mph, 20 US gal/ac, 12 m of boom.
    EXPECT_NEAR(CFlowCalibrationTestDialog::CalculatedFlow(16.09344 / 3.6, 187.08, 12.0), 60.22, 0.005);
    EXPECT_DOUBLE_EQ(CFlowCalibrationTestDialog::CalculatedFlow(0.0, 187.08, 12.0), 0.0);

    struct Average {
        std::vector<double> samples;
        double expected;
    } averages[] = {
        {{10, 20, 30}, 20.0},
        {std::vector<double>(20, 10.0), 10.0},
        {[] { std::vector<double> v(20, 10.0); v.push_back(30.0); return v; }(), 11.0},
        {[] { std::vector<double> v(20, 10.0); v.insert(v.end(), 20, 0.0); return v; }(), 0.0},
    };
    GuiHarness::Init();
    CFlowCalibrationTestDialog test;
    for (const Average& a : averages) {
        test.ResetAverage(CFlowCalibrationTestDialog::kWindow);
        for (double s : a.samples)
            test.AddFlowSample(s);
        EXPECT_NEAR(test.GetAveragedFlow(), a.expected, 1e-9);
    }

    struct Recalibration {
        double old, averaged, measured, expected;
    } recalibrations[] = {
        {1081.55, 8.0, 10.0, 1351.9375}, // the nozzles gave more: more volume per pulse
        {1081.55, 10.0, 8.0, 865.24},
        {1000.0, 12.5, 12.5, 1000.0},
    };
    for (const Recalibration& r : recalibrations)
        EXPECT_NEAR(CVRNalveFlowCalibration::Recalibrated(r.old, r.averaged, r.measured), r.expected, 1e-9);
    // Pulses per 10 litres shown for a calibration, and back.
    EXPECT_NEAR(CVRNalveFlowCalibration::PulsesFromCalibration(1081.55), 924.60, 0.01);
    EXPECT_NEAR(CVRNalveFlowCalibration::CalibrationFromPulses(924.6), 1081.55, 0.01);
    EXPECT_DOUBLE_EQ(CVRNalveFlowCalibration::PulsesFromCalibration(0.0), 99999.0);
}

TEST_F(NalveCalibration, FlowFormRecalibratesFromTheWizardsTest)
{
    GuiHarness::ModalWatchdog watchdog(60000);
    implement.setSectionCount(4);
    for (int i = 0; i < 4; ++i)
        implement.setSectionWidth(i, 3.0);
    COperationsManager::SetImplementSource([this] { return &implement; });
    Connect();
    driver->SetSpeedSource(2);
    const double old = g_pPreferences->m_nalveFlowmeterCalibration.Get();

    CVRNalveFlowCalibration form;
    // The defaults as shown: "No", 1 s, 0 L/min, 2 %, 925 pulses.
    EXPECT_EQ(form.GetCloseValveCombo()->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(form.GetField(CVRNalveFlowCalibration::eDelay)->GetDouble(), 1.0);
    EXPECT_EQ(std::lround(form.GetField(CVRNalveFlowCalibration::eCalibration)->GetDouble()), 925);

    double averaged = 0.0;
    double calculated = 0.0;
    std::vector<std::uint8_t> speedDuring, rateDuring, sectionsDuring;
    GuiHarness::WhenModal(
        [&](QWidget* setup) {
            GuiHarness::WhenModal(
                [&](QWidget* modal) {
                    auto* test = static_cast<CFlowCalibrationTestDialog*>(modal);
                    calculated = test->GetCalculatedFlow();
                    const auto tick = [test] { test->TimerTick(); };
                    // The binding restarted the link.
                    Run(3500, tick);
                    auto* start = test->findChild<QPushButton*>("buttonStartFlow");
                    EXPECT_TRUE(start->isEnabled());
                    start->click();
                    for (int i = 0; i < 30; ++i) {
                        Broadcast(kFlowPgn, V({0xFF, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
                        Run(10, tick);
                    }
                    Run(300, tick);
                    speedDuring = Sent(8, 1).back();
                    rateDuring = Sent(8, 0).back();
                    sectionsDuring = Sent(8, 10).back();
                    start->click(); // stop
                    averaged = test->GetAveragedFlow();
                    GuiHarness::WhenModal(
                        [&](QWidget* result) {
                            auto* r = static_cast<CFlowCalibrationResultDialog*>(result);
                            auto* ok = r->findChild<QPushButton*>("buttonOK");
                            EXPECT_FALSE(ok->isEnabled());
                            r->GetMeasuredField()->SetDouble(averaged / 20.0 * 1.25, 2);
                            r->MeasuredFlowChanged();
                            EXPECT_TRUE(ok->isEnabled());
                            GuiHarness::PostClick(ok);
                        },
                        "CFlowCalibrationResultDialog");
                    auto* next = test->findChild<QPushButton*>("buttonNext");
                    EXPECT_TRUE(next->isEnabled());
                    GuiHarness::PostClick(next);
                },
                "CFlowCalibrationTestDialog");
            GuiHarness::PostClick(setup->findChild<QPushButton*>("buttonNext"));
        },
        "CFlowCalibrationSetupDialog");
    GuiHarness::Click(form.findChild<QPushButton*>("flowmeterCalibrate"));

    // The test ran at the defaults: 447 cm/s, 187.08 L/ha, every section on.
    EXPECT_NEAR(calculated, 4.4704 * 0.018708 * 12.0 * 60.0, 1e-9);
    EXPECT_EQ(speedDuring, V(Speed(447)));
    EXPECT_EQ(rateDuring, V(TargetRate(187080)));
    EXPECT_EQ(sectionsDuring, V(Sections(0xFFFFFFFFu, driver->GetBoom())));
    ASSERT_GT(averaged, 0.0);
    // The nozzles gave a quarter more than the flowmeter counted.
    EXPECT_NEAR(g_pPreferences->m_nalveFlowmeterCalibration.Get(), old * 1.25, 1e-6);
    // The form shows the new pulses; the test left the sections closed.
    EXPECT_NEAR(form.GetField(CVRNalveFlowCalibration::eCalibration)->GetDouble(),
                CVRNalveFlowCalibration::PulsesFromCalibration(g_pPreferences->m_nalveFlowmeterCalibration.Get()),
                1e-9);
    EXPECT_EQ(driver->GetSectionOnMask(), 0);

    // OK stores the field values in their units.
    form.GetField(CVRNalveFlowCalibration::eMinFlow)->SetDouble(0.5, 1);
    form.GetField(CVRNalveFlowCalibration::eAllowableError)->SetDouble(20.0, 0);
    GuiHarness::Click(form.findChild<QPushButton*>("okButton"));
    EXPECT_EQ(g_pPreferences->m_nalveMinFlow.Get(), 8);
    EXPECT_EQ(g_pPreferences->m_nalveAllowableError.Get(), 9);
    COperationsManager::SetImplementSource(nullptr);
}

// A units system and what a form shows in it.
struct SInUnits
{
    int units;
    const char* shown;
};

TEST_F(NalveCalibration, ASensorsSlopeShowsToTheHundredthInEitherSystem)
{
    // 2.3207 mV/kPa, stored as 10000 / slope; 2.3207 x 6.894757 = 16.00 mV/psi.
    for (const SInUnits& c : {SInUnits{0, "2.32 mV/kPa"}, SInUnits{1, "16.00 mV/psi"}}) {
        SCOPED_TRACE(c.units);
        g_pPreferences->m_globalSettingsUnits.Set(c.units);
        g_pPreferences->m_nalvePresssureSlope.Set(CVRNalvePressureCalibration::StoredSlope(2.3207));
        CVRNalvePressureCalibration form;
        EXPECT_EQ(form.GetSlopeField(true)->text().toStdString(), c.shown);
    }
    g_pPreferences->m_globalSettingsUnits.Set(0);
}

TEST_F(NalveCalibration, PressureSlopesAndAGaugeReadingForEitherSensor)
{
    GuiHarness::ModalWatchdog watchdog(30000);
    // The stored slope is 10000 / (mV/kPa).
    struct Slope {
        double millivoltsPerKpa, stored;
    } slopes[] = {{2.3207, 4309.04}, {4.0, 2500.0}, {10000.0, 1.0}};
    for (const Slope& s : slopes) {
        EXPECT_NEAR(CVRNalvePressureCalibration::StoredSlope(s.millivoltsPerKpa), s.stored, 0.01);
        EXPECT_NEAR(CVRNalvePressureCalibration::SlopeOf(s.stored), s.millivoltsPerKpa, 1e-3);
    }
    {
        CVRNalvePressureCalibration form;
        EXPECT_EQ(form.GetEnabledCombo(true)->currentIndex(), 1);
        EXPECT_FALSE(form.GetSlopeField(true)->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton*>("primarySensorCalibrate")->isEnabled());
        form.GetEnabledCombo(true)->setCurrentIndex(0);
        form.onUsePrimarySensorChange(0);
        EXPECT_TRUE(form.findChild<QPushButton*>("primarySensorCalibrate")->isEnabled());
        form.GetSlopeField(true)->SetDouble(4.0, 0);
        form.GetSlopeField(false)->SetDouble(0.0, 0);
        GuiHarness::Click(form.findChild<QPushButton*>("okButton"));
    }
    EXPECT_TRUE(g_pPreferences->m_nalvePressureSensorEnabled.Get());
    EXPECT_DOUBLE_EQ(g_pPreferences->m_nalvePresssureSlope.Get(), 2500.0);
    EXPECT_FALSE(g_pPreferences->m_nalveSecondPressureSensorEnabled.Get());
    EXPECT_DOUBLE_EQ(g_pPreferences->m_nalveSecondPresssureSlope.Get(), 64255.0); // 10000 / 0, clamped

    Connect();
    struct Sensor {
        bool primary;
        std::uint32_t slope;
    } sensors[] = {{true, 2500}, {false, kSensorDisabled}};
    for (const Sensor& s : sensors) {
        SCOPED_TRACE(s.primary);
        NalvePressureCalibrateDialog calibrate;
        calibrate.setUsePrimarySensor(s.primary);
        EXPECT_EQ(calibrate.GetTimer()->interval(), NalvePressureCalibrateDialog::kTickMs);
        auto* send = calibrate.findChild<QPushButton*>("sendCalibration");
        EXPECT_FALSE(send->isEnabled());
        // Until the controller gives a reading the measured pressure says
        // there is none, and no unit stands beside it.
        auto* reading = calibrate.findChild<QLabel*>("pressure");
        auto* unit = calibrate.findChild<QLabel*>("pressureUnits");
        EXPECT_EQ(reading->text(), "-");
        EXPECT_EQ(unit->text(), "");
        // The form made the driver re-read its settings and steps it itself.
        Run(3500, [&] { calibrate.onTimerTick(); });
        EXPECT_EQ(calibrate.findChild<QLabel*>("status")->text(), "OK");
        bool number = false;
        reading->text().toDouble(&number);
        EXPECT_TRUE(number) << reading->text().toStdString();
        EXPECT_EQ(unit->text(), g_pPreferences->m_globalSettingsUnits.Get() == 0 ? "kPa" : "psi");
        ASSERT_TRUE(send->isEnabled());
        calibrate.GetReadingField()->SetDouble(300.0, 0);
        GuiHarness::Click(send);
        Run(20, [&] { calibrate.onTimerTick(); });
        EXPECT_EQ(Sent(9, 2).back(), V(PressureCalibration(s.primary, 300.0, s.slope)));
    }
}

// The measured pressure reads to the tenth the driver sets against a gauge,
// in either system: the controller's whole kilopascals as they are, their
// pounds per square inch to one decimal (not 39.5953), the unit beside it.
// The pump holds the line at 273 kPa (39.595 psi) while the form is open:
// once the reading's filter has come to it, the form shows what the
// controller sent.
TEST_F(NalveCalibration, TheMeasuredPressureReadsToTheTenthInEitherSystem)
{
    GuiHarness::ModalWatchdog watchdog(30000);
    g_pPreferences->m_nalvePressureSensorEnabled.Set(true);
    Connect();
    const struct
    {
        int units;
        const char* reading;
        const char* unit;
    } cases[] = {{0, "273", "kPa"}, {1, "39.6", "psi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        g_pPreferences->m_globalSettingsUnits.Set(c.units);
        NalvePressureCalibrateDialog calibrate;
        const QLabel* reading = calibrate.findChild<QLabel*>("pressure");
        const QLabel* unit = calibrate.findChild<QLabel*>("pressureUnits");
        const auto line = [&] {
            Broadcast(kPressureSwitchPgn, V({0x11, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}));
            calibrate.onTimerTick();
        };
        // Ten seconds of the steady line at most, in steps of a tenth.
        for (int waited = 0; reading->text() != QLatin1String(c.reading) && waited < 10000; waited += 100)
            Run(100, line);
        const QString text = reading->text();
        EXPECT_EQ(text.toStdString(), c.reading) << "the reading never came to the line's pressure";
        EXPECT_EQ(unit->text(), c.unit);
        // The unit on the reading's line, one space after its figure.
        EXPECT_EQ(unit->y(), reading->y()) << "the unit stands off the reading's line";
        const int figureEnd = reading->x() + reading->fontMetrics().horizontalAdvance(text);
        EXPECT_GT(unit->x(), figureEnd) << "the unit runs into the figure";
        EXPECT_LE(unit->x() - figureEnd, reading->fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 1)
            << "the unit floats away from its figure";
    }
}

// The gauge form reads as a table: its three captions start on one line
// and the controller's state, the reading and the driver's own figure on
// another, so the state does not stand out of the column of values.
TEST_F(NalveCalibration, PressureFormCaptionsAndValuesEachStartOnOneLine)
{
    NalvePressureCalibrateDialog calibrate;
    const QStringList faults =
        FormColumns::Faults(calibrate, {{"captions", {"nalveState", "measuredPressureLabel", "actualPressureLabel"}},
                                        {"values", {"status", "pressure", "pressureSetPoint"}}});
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(NalveCalibration, ValveTypeAndGainReachTheControllersConfiguration)
{
    EXPECT_EQ(CVRNalveValveCalibration::StoredValveType(0), 0);
    EXPECT_EQ(CVRNalveValveCalibration::StoredValveType(5), 5);
    EXPECT_EQ(CVRNalveValveCalibration::StoredValveType(6), 10);
    for (int stored : {7, 8, 9, 10})
        EXPECT_EQ(CVRNalveValveCalibration::IndexOfValveType(stored), 6);
    Connect();
    const std::size_t configurationsBefore = Sent(kConfigurationLength, 1).size();
    {
        CVRNalveValveCalibration form;
        EXPECT_EQ(form.GetValveType()->currentText(), "Inline Servo");
        EXPECT_NEAR(form.GetField(CVRNalveValveCalibration::eGain)->GetDouble(), 1585.0 / 60.0, 1e-9);
        form.GetValveType()->setCurrentIndex(6);
        form.GetField(CVRNalveValveCalibration::eGain)->SetDouble(26.4, 1);
        form.GetField(CVRNalveValveCalibration::eResponse1)->SetDouble(5.0, 0);
        form.GetField(CVRNalveValveCalibration::eFrequency)->SetDouble(2000.0, 0);
        GuiHarness::Click(form.findChild<QPushButton*>("okButton"));
    }
    EXPECT_EQ(g_pPreferences->m_nalveValveType.Get(), 10);
    EXPECT_NEAR(g_pPreferences->m_nalvePwmGain.Get(), 1584.0, 1e-9);
    EXPECT_EQ(g_pPreferences->m_nalveValveResponse1.Get(), 10);
    EXPECT_EQ(g_pPreferences->m_nalvePwmFrequency.Get(), 1000);
    // The driver re-read them and sends them in its next configuration.
    ASSERT_TRUE(TickUntil([&] { return Sent(kConfigurationLength, 1).size() > configurationsBefore; }, 5000));
    const auto configurations = Sent(kConfigurationLength, 1);
    const auto& c = configurations.back();
    EXPECT_EQ(c[3], 10);
    EXPECT_EQ(J1939_GetU32(&c[18]), 1584u);
    EXPECT_EQ(c[11], 10);
    EXPECT_EQ(J1939_GetU16(&c[16]), 1000);
    {
        CVRNalveValveCalibration again;
        EXPECT_EQ(again.GetValveType()->currentText(), "None");
        GuiHarness::Click(again.findChild<QPushButton*>("cancelButton"));
    }
    EXPECT_EQ(g_pPreferences->m_nalveValveType.Get(), 10);
}

// Each sensor's group on the settings form: its slope field (the steepest
// slope with its unit) clear of the group's frame, and its caption level
// with the field.
TEST_F(NalveCalibration, EachSlopeFieldStandsClearOfItsGroupsFrameBesideItsCaption)
{
    CVRNalvePressureCalibration form;
    form.show();
    GuiHarness::ProcessEvents(10);
    for (bool primary : {true, false}) {
        SCOPED_TRACE(primary ? "primary" : "secondary");
        const QString prefix = primary ? QStringLiteral("primarySensor") : QStringLiteral("secondarySensor");
        const auto* group = form.findChild<QGroupBox*>(prefix + "Group");
        const auto* caption = form.findChild<QLabel*>(prefix + "SlopeLabel");
        const QWidget* field = form.GetSlopeField(primary);
        ASSERT_NE(group, nullptr);
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(field, nullptr);
        const QRect onForm(field->mapTo(&form, QPoint(0, 0)), field->size());
        const QRect groupOnForm(group->mapTo(&form, QPoint(0, 0)), group->size());
        const QRect captionOnForm(caption->mapTo(&form, QPoint(0, 0)), caption->size());
        EXPECT_GE(groupOnForm.right() - onForm.right(), 8) << "the field runs up to the group's frame";
        EXPECT_GT(onForm.left(), captionOnForm.right()) << "the field lies over its caption";
        const int captionMiddle = caption->mapTo(&form, caption->rect().center()).y();
        const int fieldMiddle = field->mapTo(&form, field->rect().center()).y();
        EXPECT_LE(std::abs(captionMiddle - fieldMiddle), 2) << captionMiddle << " / " << fieldMiddle;
    }
    // The two groups stand on the form, evenly about its middle.
    const auto* left = form.findChild<QGroupBox*>("primarySensorGroup");
    const auto* right = form.findChild<QGroupBox*>("secondarySensorGroup");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->x(), 640 - 1 - right->geometry().right());
    EXPECT_LT(left->geometry().right(), right->x());
}

// Each caption of the valve and flow forms stands on its field's row: the
// text a driver reads level with the value beside it, and the flow form's
// right-aligned captions all end on one line.
TEST_F(NalveCalibration, EveryCaptionIsLevelWithItsValue)
{
    struct SRow
    {
        const char* caption;
        int field;
    };
    CVRNalveValveCalibration valve;
    CVRNalveFlowCalibration flow;
    const struct
    {
        const char* name;
        QWidget* form;
        std::function<QWidget*(int)> field;
        std::vector<SRow> rows;
        bool rightAligned;
    } forms[] = {
        {"CVRNalveValveCalibration", &valve, [&](int f) { return valve.GetField(f); },
         {{"valveResponse1Label", CVRNalveValveCalibration::eResponse1},
          {"valveResponse2Label", CVRNalveValveCalibration::eResponse2},
          {"responseThresholdLabel", CVRNalveValveCalibration::eThreshold},
          {"zeroFlowOffsetLabel", CVRNalveValveCalibration::eZeroFlowOffset},
          {"pwmFrequencyLabel", CVRNalveValveCalibration::eFrequency},
          {"pwmGainLabel", CVRNalveValveCalibration::eGain}},
         false},
        {"CVRNalveFlowCalibration", &flow, [&](int f) { return flow.GetField(f); },
         {{"flowControlDelayLabel", CVRNalveFlowCalibration::eDelay},
          {"minFlowLabel", CVRNalveFlowCalibration::eMinFlow},
          {"allowableErrorLabel", CVRNalveFlowCalibration::eAllowableError},
          {"flowmeterCalibrationLabel", CVRNalveFlowCalibration::eCalibration}},
         true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        f.form->show();
        GuiHarness::ProcessEvents(10);
        int rightEdge = -1;
        for (const SRow& row : f.rows) {
            SCOPED_TRACE(row.caption);
            const auto* caption = f.form->findChild<QLabel*>(row.caption);
            const QWidget* field = f.field(row.field);
            ASSERT_NE(caption, nullptr);
            ASSERT_NE(field, nullptr);
            const int captionMiddle = caption->mapTo(f.form, caption->rect().center()).y();
            const int fieldMiddle = field->mapTo(f.form, field->rect().center()).y();
            EXPECT_LE(std::abs(captionMiddle - fieldMiddle), 2) << captionMiddle << " / " << fieldMiddle;
            if (!f.rightAligned)
                continue;
            EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
            const int right = caption->mapTo(f.form, caption->contentsRect().topRight()).x();
            if (rightEdge < 0)
                rightEdge = right;
            EXPECT_EQ(right, rightEdge) << "the captions' common right edge";
        }
        GuiHarness::Click(f.form->findChild<QPushButton*>("cancelButton"));
    }
}
