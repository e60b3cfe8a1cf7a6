// The run panel of one product channel: target steps and presets from the
// channel's material, the slot-1 button of each material, the App Rate
// state words and their blinking, the full-open colour, the run button
// against a master with old firmware, flush and disc fill, manual steps
// and the NH3 tank pressure keypad.
#include "GuiHarness.h"
#include "KeltoTree.h"
#include "TestTime.h"

#include "core/GUI/LabelTable.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/SelectDialogs.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/ProductKinds.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The panel's signals as they come.
struct SSignals
{
    // The connections have no receiver object, so they last as long as the panel and write through
    // this. The recorder must stay at one address, and must outlive whatever the panel still
    // signals.
    explicit SSignals(CChannelControlPanel* panel)
    {
        QObject::connect(panel, &CChannelControlPanel::targetRateChange,
                         [this](int channel, double rate) { rates.push_back({channel, rate}); });
        QObject::connect(panel, &CChannelControlPanel::channelEnabled,
                         [this](int channel, bool on) { enabled.push_back({channel, on}); });
    }
    std::vector<std::pair<int, double>> rates;
    std::vector<std::pair<int, bool>> enabled;
};

// The fixture drives one panel against a manager object and a configuration tree, with no bus
// behind them. What the panel reads when it binds has to be in the tree and the manager before
// SetChannel; a test that changes it later calls SetChannel again.
class ChannelPanel : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        preferences = std::make_unique<CPreferences>();
        // Writes through g_pPreferences, so the preferences object has to be made first.
        SetUnitsSystem(0);
        set = addCurrentWorkingSet(1234, 2);
    }
    // System 0 is metric and 1 is imperial. The converter is handed out by address as a global
    // one, which is why TearDown clears that pointer before the fixture goes. Tests bind the
    // channel again after a switch, so that the panel takes up the new units.
    void SetUnitsSystem(int system)
    {
        g_pPreferences->m_globalSettingsUnits.Set(system);
        PreferenceAccess::ApplyUnitsPreference(converter);
        PreferenceAccess::SetUnitsConverter(&converter);
    }
    void TearDown() override
    {
        // A dialog that a test left open fails that test here instead of disturbing the next one.
        // The panel is then destroyed while the converter, the preferences and the manager are
        // still there.
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        panel.reset();
        PreferenceAccess::SetUnitsConverter(nullptr);
        preferences.reset();
        KeltoTree::TearDown();
    }
    // Channel 0 with a material of the type, bound to the manager.
    ConfigItem* Bind(int materialType, std::vector<double> presets = {20.0, 25.0, 30.0}, int defaultPreset = 1,
                     double step = 2.0)
    {
        // The first material in the tree gets index 0, which is the index passed to addChannel
        // below. A test that adds a material beforehand would have to change that index too.
        material = addMaterial("Mat A", materialType);
        material->setDouble("rates.rate_inc_dec", step);
        setPresets(material, presets, defaultPreset);
        channel = addChannel(set, 0);
        // The manager's channel is given its type and material by hand, as no configuration run
        // does it in this fixture. The type decides units and state words, so it is set before the
        // panel binds.
        kelto.GetChannel(0)->SetType(ProductKinds::MaterialToChannelType(materialType));
        kelto.GetChannel(0)->SetMaterial(CMaterial(materialType));
        panel = std::make_unique<CChannelControlPanel>();
        // The blinking follows this clock, so time passes for it only when a test changes now.
        panel->SetClock([this] { return now; });
        panel->SetChannel(&kelto, 0);
        return channel;
    }
    void Show()
    {
        panel->resize(238, 207);
        GuiHarness::ShowFrameless(panel.get());
    }
    // Row 0 is the App Rate; rows 1, 2 and 3 are flow, total and level.
    QString AppRate() const { return panel->GetCellText(0); }

    // Milliseconds, read by the panel's clock.
    qint64 now = 0;
    std::unique_ptr<CPreferences> preferences;
    CUnitsConverter converter;
    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
    ConfigItem* set = nullptr;
    ConfigItem* material = nullptr;
    ConfigItem* channel = nullptr;
    // Bound to kelto by address. TearDown frees it early, and being declared after the manager it
    // would be destroyed before it in any case.
    std::unique_ptr<CChannelControlPanel> panel;
};

TEST_F(ChannelPanel, PresetsGiveTheTargetTheStepAndTheLimits)
{
    Bind(ProductKinds::eMaterialSeed);
    EXPECT_EQ(panel->GetInfoTable()->GetTitle()->text(), QString("1: Mat A"));
    // Default preset 1 counts from 0, so it is the second of 20, 25 and 30.
    EXPECT_DOUBLE_EQ(panel->GetTargetRate(), 25.0);
    // The rate's own step (2 %) is below the floor: 5 % of 25.
    EXPECT_DOUBLE_EQ(panel->GetRateStep(), 1.25);
    EXPECT_EQ(panel->GetTargetValue()->text(), QString("25.0"));
    EXPECT_TRUE(panel->GetPresetsButton()->isEnabled());
    // Minimum and maximum both 0: the last preset is the maximum.
    EXPECT_DOUBLE_EQ(panel->GetMaximumRate(), 30.0);
    SSignals changes(panel.get());
    // Three steps give 25 + 3 x 1.25 = 28.75. The fourth would land on 30.0, the maximum itself,
    // which is not taken as a target. Presses four to six therefore change nothing and raise no
    // signal, which is why three signals are counted.
    for (int i = 0; i < 6; ++i)
        panel->onTargetRateInc();
    EXPECT_DOUBLE_EQ(panel->GetTargetRate(), 28.75);
    EXPECT_EQ(changes.rates.size(), 3u);
    EXPECT_DOUBLE_EQ(kelto.GetChannel(0)->GetTargetRate(), 28.75);
    // Down to the last value above the minimum 0.
    for (int i = 0; i < 40; ++i)
        panel->onTargetRateDec();
    // 28.75 is 23 steps of 1.25. Step 22 leaves 1.25 and step 23 would give 0, which is refused;
    // the forty presses run well past that point. The 1e-9 allows for rounding in the repeated
    // subtraction.
    EXPECT_GT(panel->GetTargetRate(), 0.0);
    EXPECT_LE(panel->GetTargetRate(), 1.25 + 1e-9);
}

TEST_F(ChannelPanel, SinglePresetDisablesThePresetsButtonAndEightAreKept)
{
    Bind(ProductKinds::eMaterialSeed, {40.0}, 0, 10.0);
    EXPECT_FALSE(panel->GetPresetsButton()->isEnabled());
    // 10 % of 40 is 4.0, above the 5 % floor of 2.0, so here the material's own step counts.
    EXPECT_DOUBLE_EQ(panel->GetRateStep(), 4.0);

    CChannelControlPanel other;
    ConfigItem* many = addMaterial("Mat B", ProductKinds::eMaterialSeed);
    setPresets(many, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9); // default beyond the eight kept
    // Points the channel at the second material. The other panel reads it when it binds on the
    // next line.
    channel->setInt("material", 1);
    other.SetChannel(&kelto, 0);
    // Ten presets are cut to the first eight. Default index 9 then names none of them, and the
    // target falls back to the first preset, 1.0.
    EXPECT_EQ(other.GetPresets().size(), 8u);
    EXPECT_DOUBLE_EQ(other.GetTargetRate(), 1.0);
}

TEST_F(ChannelPanel, PresetDialogSetsThePickedRate)
{
    Bind(ProductKinds::eMaterialSeed);
    Show();
    SSignals changes(panel.get());
    QStringList shown;
    // The handler is set before the click because the dialog is modal: onPresetsClick returns only
    // once the handler has picked an item and the dialog has closed.
    GuiHarness::WhenModal(
        [&](QWidget* w) {
            auto* dialog = qobject_cast<CItemSelectDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            for (QAbstractButton* b : dialog->GetItemGroup()->buttons())
                shown << b->text();
            // Button ids follow the order of the presets, so id 2 is the third one, 30.0.
            dialog->GetItemGroup()->button(2)->click();
        },
        "CItemSelectDialog");
    panel->onPresetsClick();
    EXPECT_EQ(shown, QStringList({"20.0 kS/ha", "25.0 kS/ha", "30.0 kS/ha"}));
    EXPECT_DOUBLE_EQ(panel->GetTargetRate(), 30.0);
    // One pick gives exactly one signal, with the preset's value in the metric unit.
    ASSERT_EQ(changes.rates.size(), 1u);
    EXPECT_DOUBLE_EQ(changes.rates[0].second, 30.0);
    // Imperial units: the same rate in thousands of seeds an acre.
    SetUnitsSystem(1);
    panel->SetChannel(&kelto, 0);
    EXPECT_STREQ(panel->GetRateDisplayUnit().GetName(), "kS/a");
    // Binding again takes the target from the material's default preset, not from the pick: 25
    // kS/ha divided by 2.471 acres a hectare is 10.1, where 30 would give 12.1.
    EXPECT_EQ(panel->GetTargetValue()->text(), QString("10.1"));
}

TEST_F(ChannelPanel, SlotOneButtonFollowsTheMaterial)
{
    struct SCase { int type; int flushEnable; bool disc, pressure, flush; };
    // The material type picks the button. A flush also needs flush_enable, as the two liquid rows
    // show, while seed and anhydrous get no flush button even with it set.
    const SCase cases[] = {
        {ProductKinds::eMaterialSeed, 1, true, false, false},
        {ProductKinds::eMaterialAnhydrous, 1, false, true, false},
        {ProductKinds::eMaterialLiquid, 1, false, false, true},
        {ProductKinds::eMaterialLiquid, 0, false, false, false},
        {ProductKinds::eMaterialGranularSeed, 1, false, false, true},
        {ProductKinds::eMaterialGranularFertiliser, 1, false, false, true},
    };
    int index = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(index);
        ConfigItem* m = addMaterial("M", c.type);
        setPresets(m, {10.0, 20.0}, 0);
        // Material and channel are added in step, so they share an index. The increment happens
        // here, so index - 1 names this pass's material from now on.
        ConfigItem* ch = addChannel(set, index++);
        ch->setInt("flush_enable", c.flushEnable);
        CChannelControlPanel p;
        // The panel's own channel node is the first one: point it at this material.
        set->getItem("channels", false)->getChild(0)->setInt("material", index - 1);
        set->getItem("channels", false)->getChild(0)->setInt("flush_enable", c.flushEnable);
        p.SetChannel(&kelto, 0);
        // The panel is never shown in this test, so isVisible would be false for every button.
        // isVisibleTo tells whether the button would appear if its panel did.
        EXPECT_EQ(p.GetDiscFillButton()->isVisibleTo(&p), c.disc);
        EXPECT_EQ(p.GetTankPressureButton()->isVisibleTo(&p), c.pressure);
        EXPECT_EQ(p.GetFlushButton()->isVisibleTo(&p), c.flush);
        EXPECT_EQ(p.IsFlushInUse(), c.flush);
        // Slot 1 holds them all at one place.
        EXPECT_EQ(p.GetDiscFillButton()->geometry(), QRect(63, 160, 54, 40));
        EXPECT_EQ(p.GetFlushButton()->geometry(), p.GetTankPressureButton()->geometry());
    }
}

// The flow, total and level rows in the driver's units, a blank between
// each number and its unit.
TEST_F(ChannelPanel, FlowTotalAndLevelStandABlankBeforeTheDriversUnits)
{
    Bind(ProductKinds::eMaterialLiquid);
    Show();
    struct SCase
    {
        int system;
        int productType;
        const char* flow;
        const char* total;
        const char* level;
    };
    // Imperial figures by hand: 3 L/min / 3.785 = 0.79 gal/min, 12 L = 3.2 gal and 4500 mL = 4.5 L
    // = 1.2 gal. By weight, 3 kg x 2.2046 = 6.61 lbs, 12 kg = 26.5 lbs and 4500 g = 4.5 kg = 9.9
    // lbs.
    const SCase cases[] = {
        {0, ProductKinds::eChannelLiquid, "3.00 L/min", "12.0 L", "4.5 L"},
        {1, ProductKinds::eChannelLiquid, "0.79 gal/min", "3.2 gal", "1.2 gal"},
        {0, ProductKinds::eChannelGranularFertiliser, "3.00 kg/hr", "12.0 kg", "4.5 kg"},
        {1, ProductKinds::eChannelGranularFertiliser, "6.61 lbs/hr", "26.5 lbs", "9.9 lbs"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.flow) + (c.system == 0 ? " metric" : " imperial"));
        SetUnitsSystem(c.system);
        // Only the channel's product type changes while the bound material stays liquid, so the
        // units of these rows must follow the type. The new type and unit system are in place
        // before SetChannel reads them.
        kelto.GetChannel(0)->SetType(c.productType);
        panel->SetChannel(&kelto, 0);
        panel->SetFlow(3.0);     // litres a minute, or kilograms an hour
        panel->SetTotal(12.0);   // litres, or kilograms
        panel->SetLevel(4500.0); // millilitres, or grams
        EXPECT_EQ(panel->GetCellText(1).toStdString(), c.flow);
        EXPECT_EQ(panel->GetCellText(2).toStdString(), c.total);
        EXPECT_EQ(panel->GetCellText(3).toStdString(), c.level);
    }
}

TEST_F(ChannelPanel, AppRateShowsTheFirstActiveStateWord)
{
    Bind(ProductKinds::eMaterialSeed);
    Show();
    struct SCase { int w1; int w2; int productType; const char* text; };
    // Bit 0 of the first word is the channel's on flag; without it the cell reads "OFF" in
    // capitals, unlike the "Off" of the run button.
    const int on = 1;
    // Both words are made of two-bit fields in which 1 means active, so 1 << 24 is the value 1 in
    // the field at bit 24. The product type changes the wording: the field at bit 12 reads "HIGH
    // RPM" for type 0 but "HIGH FLOW" for types 2 and 5. It also sets the rate's unit, kS/ha or
    // kg/ha.
    const SCase cases[] = {
        {on | (1 << 24), 0, 0, "FULL OPEN"},
        {on | (1 << 10), 0, 0, "FULL OPEN"},
        {on | (1 << 2), 0, 0, "MANUAL"},
        {on | (1 << 16), 0, 0, "RPM OFF"},
        {on | (1 << 18), 0, 0, "RPM OFF"},
        {on | (1 << 12), 0, 0, "HIGH RPM"},
        {on | (1 << 12), 0, 2, "HIGH FLOW"},
        {on | (1 << 12), 0, 5, "HIGH FLOW"},
        {on | (1 << 14), 0, 0, "LOW RPM"},
        {on | (1 << 14), 0, 2, "LOW FLOW"},
        {on | (1 << 14), 0, 5, "12.5 kg/ha"}, // no word for anhydrous: the rate
        {on | (1 << 20), 0, 0, "FAILED"},
        {on, 1 << 4, 0, "FLUSH"},
        {on, 1 << 2, 0, "DELAY"},
        {on, 1, 0, "CHARGE"},
        {0, 0, 0, "OFF"},
        {on | (2 << 24) | (3 << 10), 2, 0, "12.5 kS/ha"}, // fields of 2 and 3 are not active
        {on, 0, 0, "12.5 kS/ha"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        kelto.GetChannel(0)->SetType(c.productType);
        panel->SetChannel(&kelto, 0);
        panel->SetChannelStatus(c.w1);
        panel->SetChannelStatus2(c.w2);
        now = 0; // in the word half of the blink
        // The applied rate goes in last, because this call brings the cell up to date with the
        // state words set before it.
        panel->SetAppliedRate(12.5);
        EXPECT_EQ(AppRate(), QString(c.text));
    }
    // The run button off says "Off" whatever the words.
    panel->GetRunButton()->setChecked(false);
    panel->SetChannelStatus(1 | (1 << 24));
    panel->SetAppliedRate(12.5);
    EXPECT_EQ(AppRate(), QString("Off"));
}

TEST_F(ChannelPanel, BlinkingWordAlternatesWithTheRateAboutEverySecond)
{
    Bind(ProductKinds::eMaterialSeed);
    Show();
    panel->SetChannelStatus(1 | (1 << 12));
    struct SStep { qint64 ms; const char* text; };
    // The samples fit a cycle of two seconds: the word up to and including 1000 ms, then the rate
    // until 2000 starts the next cycle. So 2900 is 900 ms in and shows the word, 3100 is 1100 ms
    // in and shows the rate, and 4050 is back at the word.
    const SStep steps[] = {{0, "HIGH RPM"},  {500, "HIGH RPM"},  {1000, "HIGH RPM"}, {1001, "17.0 kS/ha"},
                           {1500, "17.0 kS/ha"}, {2000, "HIGH RPM"}, {2900, "HIGH RPM"}, {3100, "17.0 kS/ha"},
                           {4050, "HIGH RPM"}};
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.ms);
        now = s.ms;
        // Each new rate redraws the cell for the current clock time, so the test needs no real
        // waiting.
        panel->SetAppliedRate(17.0);
        EXPECT_EQ(AppRate(), QString(s.text));
    }
}

TEST_F(ChannelPanel, FullOpenColoursTheAppRateCell)
{
    Bind(ProductKinds::eMaterialSeed);
    Show();
    QLabel* cell = panel->GetInfoTable()->GetRow(0)->GetCell(1);
    const QPoint centre = cell->geometry().center();
    // The result tells whether the status made a difference: true for full open, false for the
    // same word again, and true once more when full open clears.
    EXPECT_TRUE(panel->SetChannelStatus(1 | (1 << 24)));
    EXPECT_FALSE(panel->SetChannelStatus(1 | (1 << 24)));
    // Gives Qt the chance to repaint, as the colour is read from drawn pixels and not from a
    // property.
    GuiHarness::ProcessEvents(20);
    // A corner of the cell, away from its text.
    const QPoint corner = cell->geometry().topLeft() + QPoint(3, 3);
    EXPECT_EQ(GuiHarness::PixelAt(panel->GetInfoTable(), corner).rgb(), qRgb(204, 102, 102));
    EXPECT_TRUE(panel->SetChannelStatus(1));
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(GuiHarness::PixelAt(panel->GetInfoTable(), corner).rgb(), qRgb(204, 204, 153));
    (void)centre;
}

TEST_F(ChannelPanel, OldFirmwareKeepsTheChannelOff)
{
    Bind(ProductKinds::eMaterialSeed);
    Show();
    // State 0 stands for firmware that is not accepted, and 1 for accepted.
    kelto.SetFirmwareCheckState(0);
    SSignals enabled(panel.get());
    // Starts from off, so the click asks for on. The button toggles itself first, and the panel
    // then has to put it back.
    panel->GetRunButton()->setChecked(false);
    panel->GetRunButton()->click();
    EXPECT_FALSE(panel->GetRunButton()->isChecked());
    EXPECT_FALSE(kelto.GetChannel(0)->m_on);
    // The fallback is true, so this passes only if false was really stored. The check at the end
    // of the test uses false as its fallback for the same reason.
    EXPECT_FALSE(channel->getBool("channel_on", true));
    // The number of signals is left open; what counts is that the last one says off.
    ASSERT_GE(enabled.enabled.size(), 1u);
    EXPECT_FALSE(enabled.enabled.back().second);
    // Firmware accepted: the same click runs the channel.
    kelto.SetFirmwareCheckState(1);
    panel->GetRunButton()->click();
    EXPECT_TRUE(panel->GetRunButton()->isChecked());
    EXPECT_TRUE(kelto.GetChannel(0)->m_on);
    EXPECT_TRUE(channel->getBool("channel_on", false));
}

TEST_F(ChannelPanel, FlushButtonFollowsTheReportedStateAndTheMasterSwitch)
{
    ConfigItem* ch = Bind(ProductKinds::eMaterialGranularSeed);
    ch->setInt("flush_enable", 1);
    // flush_enable was set after Bind had bound the panel, so the channel is bound again to read
    // it.
    panel->SetChannel(&kelto, 0);
    Show();
    ASSERT_TRUE(panel->IsFlushInUse());
    // Not yet reported: the click is undone and nothing is sent.
    CFlushStateEvent unset(255);
    // 255 means that no state has been reported. The button stays hidden, and a click through the
    // slot leaves the state at 255.
    panel->HandleEvent(&unset);
    EXPECT_FALSE(panel->GetFlushButton()->isVisible());
    panel->onFlushEnableClick();
    EXPECT_EQ(panel->GetFlushState(), 255);

    // The second argument is the switch position; it is the one that differs in the off event
    // further down.
    CMasterSwitchEvent on(true, true);
    panel->HandleEvent(&on);
    CFlushStateEvent off(0);
    panel->HandleEvent(&off);
    EXPECT_TRUE(panel->GetFlushButton()->isVisible());
    EXPECT_TRUE(panel->GetFlushButton()->isEnabled());
    EXPECT_FALSE(panel->GetFlushButton()->isChecked());
    // A granular channel has no discs to fill: the flush button stays.
    EXPECT_FALSE(panel->GetDiscFillButton()->isVisible());
    panel->GetFlushButton()->click();
    // The state turns to 1 on the click itself, before the report that confirms it arrives.
    EXPECT_EQ(panel->GetFlushState(), 1);
    CFlushStateEvent running(1);
    panel->HandleEvent(&running);
    EXPECT_TRUE(panel->GetFlushButton()->isChecked());
    // Master switch off: the flush cannot be used.
    CMasterSwitchEvent offSwitch(true, false);
    panel->HandleEvent(&offSwitch);
    EXPECT_TRUE(panel->GetFlushButton()->isVisible());
    EXPECT_FALSE(panel->GetFlushButton()->isEnabled());
    // Hiding a running flush switches it off.
    panel->hide();
    EXPECT_EQ(panel->GetFlushState(), 0);
    // A hidden panel takes no events.
    CFlushStateEvent late(1);
    panel->HandleEvent(&late);
    EXPECT_EQ(panel->GetFlushState(), 0);
}

TEST_F(ChannelPanel, ManualStepsCountOnlyWithTheMasterSwitchOn)
{
    Bind(ProductKinds::eMaterialSeed);
    // Set on the manager's channel after Bind and before Show, so that the panel is in manual mode
    // by the time it is up.
    kelto.GetChannel(0)->m_controlMode = 1;
    kelto.GetChannel(0)->m_driveType = 1;
    Show();
    EXPECT_TRUE(panel->IsManual());
    EXPECT_EQ(panel->GetTargetCaption()->text(), QString("Manual Mode"));
    EXPECT_FALSE(panel->GetPresetsButton()->isEnabled());
    EXPECT_EQ(panel->GetTargetValue()->text(), QString("0"));
    // The master switch is still off, so this press is ignored. The same press counts once the
    // switch is on: two up and one down leave 1.
    panel->onTargetRateInc();
    EXPECT_EQ(panel->GetManualSteps(), 0);
    kelto.SetMasterSwitch(true);
    panel->onTargetRateInc();
    panel->onTargetRateInc();
    panel->onTargetRateDec();
    EXPECT_EQ(panel->GetManualSteps(), 1);
    EXPECT_EQ(panel->GetTargetValue()->text(), QString("1"));
    // Three steps down from 1 would give -2; the count stops at 0.
    for (int i = 0; i < 3; ++i)
        panel->onTargetRateDec();
    EXPECT_EQ(panel->GetManualSteps(), 0);
    // The target rate is untouched by the steps.
    EXPECT_DOUBLE_EQ(panel->GetTargetRate(), 25.0);
    // Hiding the panel ends the manual display and gives the presets button back.
    panel->hide();
    EXPECT_TRUE(panel->GetPresetsButton()->isEnabled());
}

TEST_F(ChannelPanel, TankPressureKeypadSendsTheEnteredPressure)
{
    Bind(ProductKinds::eMaterialAnhydrous);
    kelto.GetChannel(0)->m_tankPressure = 100.0;
    Show();
    QString start;
    GuiHarness::WhenModal(
        [&](QWidget* w) {
            auto* keypad = qobject_cast<NumberKeyboard*>(w);
            ASSERT_NE(keypad, nullptr);
            EXPECT_EQ(keypad->windowTitle(), QString("Enter the NH3 Tank Pressure"));
            // The opening text depends on the units in use, so the test checks only that the
            // stored pressure filled the line. It is then cleared, or the typed digits would join
            // the old value.
            start = keypad->GetEntryLine()->text();
            keypad->GetEntryLine()->clear();
            keypad->AddCharacter("5");
            keypad->AddCharacter("0");
            keypad->AddCharacter("0");
            keypad->GetOkKey()->click();
        },
        "NumberKeyboard");
    panel->onTankPressureClick();
    EXPECT_FALSE(start.isEmpty());
    // The manager's lists are read under its mutex. It is taken only now that the keypad has
    // closed, and held to the end of the test.
    CKeltoLocker guard(kelto.GetMutex());
    bool sent = false;
    // The check list holds sets waiting for the master's echo. Sub-element 1 is channel 0, as
    // sub-elements count channels from 1.
    for (const SProcessDataMessage& m : kelto.GetCheckList())
        if (m.m_ddi == 0xE10F && m.m_element == SProcessDataMessage::eMaterialElement && m.m_subElement == 1) {
            sent = true;
            // The keypad shows the units preference's pressure unit.
            EXPECT_GT(m.m_value, 0u);
        }
    EXPECT_TRUE(sent);
    // Besides sending the pressure, the click queues a request for the same value.
    bool asked = false;
    for (const SProcessDataMessage& m : kelto.GetQueuedRequests())
        asked = asked || m.m_ddi == 0xE10F;
    EXPECT_TRUE(asked);
}

TEST_F(ChannelPanel, NoManagerOnlyShowsAndStores)
{
    channel = addChannel(set, 0);
    CChannelControlPanel orphan;
    // With no manager the panel works on the configuration tree alone.
    orphan.SetChannel(nullptr, 0);
    SSignals enabled(&orphan);
    orphan.SetTargetRate(12.0);
    EXPECT_EQ(orphan.GetTargetValue()->text(), QString("12.0"));
    // The click still writes channel_on to the tree, but raises no signal.
    orphan.GetRunButton()->click();
    EXPECT_TRUE(enabled.enabled.empty());
    EXPECT_EQ(channel->getBool("channel_on", true), orphan.GetRunButton()->isChecked());
    // These three must return without a manager and without a dialog. No modal handler is waiting
    // here, so a dialog would block the test.
    orphan.onFlushEnableClick();
    orphan.onTankPressureClick();
    orphan.onDiscFillClick();
    // A channel outside 0..3 is held to channel 0.
    orphan.SetChannel(nullptr, 7);
    EXPECT_EQ(orphan.GetChannel(), 0);
}

} // namespace
