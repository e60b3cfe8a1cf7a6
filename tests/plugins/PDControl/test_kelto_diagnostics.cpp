// The product-control diagnostics as the operator opens them from the
// plugin's diagnostics action: the master is told the screen, the form
// refreshes once a second from what the working-set master persona reports
// (model, firmware with the tractor ECU's software version, channel rows,
// implement state, voltages, sensor groups) and ends the reporting when it
// closes.
#include "KeltoDiagnosticsSession.h"
#include "../../screens/TextChecks.h"

#include "core/DisplayStyle.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/UnitsConverter.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString Text(QWidget* form, const char* name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

QStringList Row(QTreeWidget* list, int row)
{
    QStringList cells;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        cells << item->text(c);
    return cells;
}

// Bold on a red face, its text standing out from the face as the screens
// ask (4.5:1): red text on the form's blue could hardly be read.
bool IsAlarmStyle(QLabel* label)
{
    const QPalette& palette = label->palette();
    const QRgb face = palette.color(QPalette::Window).rgb();
    return label->font().bold() && label->autoFillBackground() && face == qRgb(255, 0, 0) &&
           ScreenChecks::Contrast(palette.color(QPalette::WindowText).rgb(), face) >= ScreenChecks::kLeastContrast;
}

// Picks a sensor group as the operator does.
void ChooseSensorGroup(KeltoDiagnosticsDialog* form, const QString& text)
{
    auto* combo = form->findChild<QComboBox*>("comboSensor");
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->textActivated(text);
}

std::uint32_t Millivolts(double volts)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(volts * 1000.0 + (volts < 0 ? -0.5 : 0.5)));
}

class Diagnostics : public KeltoDiagnosticsSession
{
protected:
    // Waits for the form's own refresh (its timer) to show what the master
    // holds now.
    bool Shown(KeltoDiagnosticsDialog*, const std::function<bool()>& done) { return Wait(done, 15000); }
    std::vector<std::uint32_t> ScreenModes()
    {
        std::vector<std::uint32_t> modes;
        for (std::uint32_t value : persona.SetsOf(0, 30, 0xF011))
            modes.push_back(value & 0xFFu);
        return modes;
    }
};

TEST_F(Diagnostics, TwoChannelMasterListsEachChannelOnItsOwnAndTheReportingEndsWithTheForm)
{
    AddSet(9);
    addMaterial("Liquid N", 1);
    addMaterial("Starter", 1);
    addChannel(set, 0);
    addChannel(set, 1, 3); // monitor only
    Begin();

    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        EXPECT_EQ(form->objectName(), "KeltoDiagnosticsDialog");
        EXPECT_EQ(form->windowTitle(), "Kelto Diagnostics");
        EXPECT_EQ(form->size(), QSize(640, 480));
        EXPECT_EQ(form->keltoController(), &plugin.Kelto());
        ASSERT_NE(form->refreshTimer(), nullptr);
        EXPECT_TRUE(form->refreshTimer()->isActive());
        EXPECT_EQ(form->refreshTimer()->interval(), 1000);
        EXPECT_TRUE(Wait([&] { return !ScreenModes().empty() && ScreenModes().back() == 1; }));
        // The master is asked for the module values and the rows report
        // every change while the form is open.
        EXPECT_TRUE(Wait([&] { return persona.CountOf(2, 4, 1, 0xE400) > 0; }));
        EXPECT_TRUE(Wait([&] {
            const auto thresholds = persona.Received(8);
            return std::count_if(thresholds.begin(), thresholds.end(), [](const SWsmMessage& m) {
                       return m.element == 3 && m.ddi == 0xE300 && m.value == 0;
                   }) == 8;
        }));

        Report(2, 1, 0xE214, 123456); // raw rate 12.3456
        Report(2, 1, 0xE213, 77);
        auto* channels = form->findChild<QTreeWidget*>("listChannels");
        ASSERT_NE(channels, nullptr);
        ASSERT_TRUE(Shown(form, [&] { return channels->topLevelItemCount() == 2 && Row(channels, 0).value(6) == "77"; }))
            << Row(channels, 0).join('|').toStdString() << " / " << Row(channels, 1).join('|').toStdString();
        EXPECT_EQ(Text(form, "labelWSMT"), "2 Channel Liquid");
        EXPECT_EQ(Text(form, "labelFirmwareID"), "3.80");
        const QStringList first = Row(channels, 0);
        EXPECT_EQ(first.value(0), "1");
        EXPECT_TRUE(first.value(1).endsWith(" L/ha")) << first.value(1).toStdString();
        EXPECT_EQ(first.value(3), "12.35");
        const QStringList second = Row(channels, 1);
        EXPECT_EQ(second.value(0), "2");
        EXPECT_EQ(second.value(1), "Disabled");
        EXPECT_TRUE(second.value(2).isEmpty());
        EXPECT_EQ(channels->headerItem()->text(0), "CH");
        EXPECT_EQ(channels->headerItem()->text(7), "Freq(Hz)");
        persona.ClearRecords();
    });
    // Closed: the rows report by threshold 1 again and the master is told
    // the screen without a field.
    EXPECT_TRUE(Wait([&] {
        const auto thresholds = persona.Received(8);
        return std::count_if(thresholds.begin(), thresholds.end(), [](const SWsmMessage& m) {
                   return m.element == 3 && m.ddi == 0xE300 && m.value == 1;
               }) == 8;
    }));
    EXPECT_EQ(persona.SetsOf(0, 30, 0xF011).empty() ? 0u : (persona.SetsOf(0, 30, 0xF011).back() & 0xFFu), 3u);
}

// The target and actual rates stand in columns side by side, each centred:
// every column leaves a blank or more on each side of its widest rate, so
// that "0.00 L/ha 0.00 L/ha" never reads as one value.
TEST_F(Diagnostics, NeighbouringRatesStandAtLeastTwoBlanksApart)
{
    AddSet(9);
    addMaterial("Liquid N", 1);
    addMaterial("Starter", 1);
    addChannel(set, 0);
    addChannel(set, 1);
    Begin();

    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        auto* channels = form->findChild<QTreeWidget*>("listChannels");
        ASSERT_NE(channels, nullptr);
        ASSERT_TRUE(Shown(form, [&] { return channels->topLevelItemCount() == 2; }));
        const QFontMetrics metrics(channels->font());
        const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
        for (int column : {1, 2}) {
            SCOPED_TRACE(column);
            for (int row = 0; row < channels->topLevelItemCount(); ++row) {
                const QString text = channels->topLevelItem(row)->text(column);
                ASSERT_TRUE(text.endsWith(" L/ha")) << text.toStdString();
                EXPECT_GE(channels->columnWidth(column) - metrics.horizontalAdvance(text), 2 * blank)
                    << text.toStdString() << " in " << channels->columnWidth(column);
            }
        }
    });
}

// A four-channel master's rows all stand whole in the channel list, under
// its header, in the display's own style: the list needs no scroll bar to
// show its last channel.
TEST_F(Diagnostics, EveryChannelOfAFourChannelMasterStandsWholeInTheList)
{
    struct SDisplayStyle
    {
        QString before = QApplication::style()->name();
        SDisplayStyle() { QApplication::setStyle(new CDisplayStyle()); }
        ~SDisplayStyle() { QApplication::setStyle(QStyleFactory::create(before)); }
    } style;
    AddSet(8);
    for (const char* name : {"Corn", "Starter", "Blend", "Cover"})
        addMaterial(name, 1);
    for (int channel = 0; channel < 4; ++channel)
        addChannel(set, channel);
    Begin();

    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        auto* channels = form->findChild<QTreeWidget*>("listChannels");
        ASSERT_NE(channels, nullptr);
        ASSERT_TRUE(Shown(form, [&] { return channels->topLevelItemCount() == 4; }));
        const QRect room = channels->viewport()->rect();
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row + 1);
            const QRect drawn = channels->visualItemRect(channels->topLevelItem(row));
            EXPECT_GE(drawn.top(), room.top());
            EXPECT_LE(drawn.bottom(), room.bottom()) << "the row runs " << drawn.bottom() - room.bottom()
                                                     << " px below the list's foot";
        }
        EXPECT_EQ(channels->verticalScrollBar()->maximum(), 0) << "the list scrolls";
    });
}

TEST_F(Diagnostics, ImplementStateAndVoltagesOutsideTheirRangeStandOut)
{
    AddSet(8);
    addMaterial("Corn", 0);
    addChannel(set, 0);
    Begin();
    plugin.Kelto().SetSwitchStatus(0, 1); // the implement switch is the state's source

    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        auto* sensor = form->findChild<QLabel*>("labelSensorVolt");
        auto* ground = form->findChild<QLabel*>("labelGroundVolt");
        ASSERT_NE(sensor, nullptr);
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(sensor->text(), "0 V");
        persona.SetValue(0, 208, 0xF202, 13800);
        persona.SetValue(0, 209, 0xF202, 12500);

        struct SCase
        {
            double sensorVolts;
            double groundVolts;
            bool sensorAlarm;
            bool groundAlarm;
        };
        const SCase cases[] = {
            {8.5, -1.5, false, false}, {8.51, 0.0, true, false}, {8.0, -1.6, false, true},
            {7.5, 1.5, false, false},  {7.49, 1.51, true, true}, {8.0, 0.2, false, false},
        };
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.sensorVolts);
            SCOPED_TRACE(c.groundVolts);
            persona.SetValue(0, 210, 0xF202, Millivolts(c.sensorVolts));
            persona.SetValue(0, 211, 0xF202, Millivolts(c.groundVolts));
            // Asked for by the manager's own periodic check, shown by the
            // form's next refresh.
            ASSERT_TRUE(Shown(form, [&] {
                return sensor->text() == QString::number(c.sensorVolts, 'g', 6) + " V" &&
                       ground->text() == QString::number(c.groundVolts, 'g', 6) + " V";
            })) << sensor->text().toStdString() << " " << ground->text().toStdString();
            EXPECT_EQ(IsAlarmStyle(sensor), c.sensorAlarm);
            EXPECT_EQ(IsAlarmStyle(ground), c.groundAlarm);
            EXPECT_EQ(Text(form, "labelSolenVolt"), "13.8 V");
            EXPECT_EQ(Text(form, "labelECUVolt"), "12.5 V");
        }
        // Back in range the label has the ECU label's look again.
        auto* ecu = form->findChild<QLabel*>("labelECUVolt");
        EXPECT_EQ(sensor->font(), ecu->font());
        EXPECT_EQ(sensor->palette().color(QPalette::WindowText), ecu->palette().color(QPalette::WindowText));
        EXPECT_EQ(sensor->autoFillBackground(), ecu->autoFillBackground());

        struct SState
        {
            std::uint32_t value;
            const char* text;
        };
        for (const SState& s : {SState{1, "Down"}, SState{0, "Raised"}}) {
            Report(0, 201, 141, s.value);
            EXPECT_TRUE(Shown(form, [&] { return Text(form, "labelImplementVal") == s.text; })) << s.text;
        }
        // Without a valid source the state is not known.
        plugin.Kelto().SetSwitchStatus(0, 0);
        EXPECT_TRUE(Shown(form, [&] { return Text(form, "labelImplementVal") == "Unknown"; }));
        Report(0, 202, 0xF200, (2500u << 16) | 5u); // 9 km/h from GPS
        EXPECT_TRUE(Shown(form, [&] { return Text(form, "labelSpeed") == "9.0 kph  (GPS)"; }))
            << Text(form, "labelSpeed").toStdString();
    });
}

TEST_F(Diagnostics, FirmwareShowsTheTractorEcuSoftwareVersionBesideIt)
{
    AddSet(8);
    addMaterial("Corn", 0);
    addChannel(set, 0);
    AddTractorEcu("TECU 02.10*");
    Begin();
    // The master's module reports firmware 3.05 when asked.
    persona.SetValue(4, 1, 0xE400, (3u << 24) | (5u << 16));
    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        EXPECT_TRUE(Shown(form, [&] { return Text(form, "labelFirmwareID") == "3.05, 2.10"; }))
            << Text(form, "labelFirmwareID").toStdString();
        EXPECT_GT(tecu->IdentificationsSent(), 0);
    });
}

TEST_F(Diagnostics, SensorGroupsShowTheirStatesAndWhatIsMissing)
{
    AddSet(8);
    addMaterial("Corn", 0);
    addChannel(set, 0);
    master->setInt("hopper_count", 2);
    master->setInt("pressure_count", 2);
    master->setInt("rpm_count", 0);
    CKeltoConfig config;
    SLiquidPressureSensorSettings liquid = config.GetLiquidPressureSensorSettings(0);
    liquid.range = 1;
    config.SetLiquidPressureSensorSettings(0, liquid);
    // The master's module tells of two hoppers and two pressure sensors.
    persona.SetCapability(1, 0xE407, 2u | (1u << 8) | (2u << 24));
    persona.SetCapability(1, 0xE40B, 2u | (1u << 8) | (2u << 24));
    Begin();
    units.converter.SetPressureUnits(ePsi);

    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        auto* sensors = form->findChild<QTreeWidget*>("listSensor");
        ASSERT_NE(sensors, nullptr);
        EXPECT_TRUE(sensors->isHeaderHidden());
        // Hopper 1 empty, hopper 2 full; each with its second status set.
        Report(5, 1, 0xE502, 1u | (1u << 2));
        Report(5, 2, 0xE502, 0u | (1u << 2));
        ASSERT_TRUE(Shown(form, [&] { return sensors->topLevelItemCount() == 2; }))
            << sensors->topLevelItemCount() << " " << Row(sensors, 0).join('|').toStdString();
        EXPECT_EQ(Row(sensors, 0), (QStringList{"Hopper Sensor 1", "1 - Empty"}));
        EXPECT_EQ(Row(sensors, 1), (QStringList{"Hopper Sensor 2", "0 - OK"}));

        Report(8, 1, 0xE802, 30000);
        Report(8, 1, 0xE211, 41);
        Report(8, 2, 0xE802, 40000);
        Report(8, 2, 0xE211, 0);
        ChooseSensorGroup(form, "Pressure");
        // Shown at once, without waiting for the next refresh.
        ASSERT_EQ(sensors->topLevelItemCount(), 2);
        EXPECT_EQ(Row(sensors, 0), (QStringList{"Pressure Sensor 1", "4.351 psi, 41 Hz"}));
        EXPECT_EQ(Row(sensors, 1), (QStringList{"Pressure Sensor 2", "5.8 psi, 0 Hz"}));
        // The master is now asked for the pressure sensors' values.
        persona.ClearRecords();
        EXPECT_TRUE(Wait([&] { return persona.CountOf(2, 8, 1, 0xE802) > 0; }));

        ChooseSensorGroup(form, "RPM");
        ASSERT_EQ(sensors->topLevelItemCount(), 1);
        EXPECT_EQ(Row(sensors, 0), (QStringList{"No RPM sensor", ""}));

        Report(13, 1, 0xE802, 250000);
        Report(13, 1, 0xF202, 0xFFFFFFFFu); // no voltage
        ChooseSensorGroup(form, "Liquid Pressure");
        ASSERT_EQ(sensors->topLevelItemCount(), 1);
        EXPECT_EQ(Row(sensors, 0), (QStringList{"Liquid Pressure 1", "36.3 psi, N/A"}));
        Report(13, 1, 0xF202, 2345);
        EXPECT_TRUE(Shown(form, [&] { return Row(sensors, 0).value(1) == "36.3 psi, 2.3 V"; }))
            << Row(sensors, 0).value(1).toStdString();
    });
}

TEST_F(Diagnostics, ManagerGoingWhileOpenLeavesTheFormRunningWithoutIt)
{
    AddSet(8);
    addMaterial("Corn", 0);
    addChannel(set, 0);
    Begin();
    RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
        EXPECT_TRUE(Wait([&] { return Text(form, "labelWSMT") == "4 Channel Granular"; }));
        plugin.stop();
        EXPECT_EQ(form->keltoController(), nullptr);
        // Its refreshes go on and change nothing.
        form->updateDiagnosticValues();
        EXPECT_EQ(Text(form, "labelWSMT"), "4 Channel Granular");
    });
    EXPECT_FALSE(plugin.HasManager());
}

} // namespace
