// The Swiftarm plugin against a scripted driver: its run-screen values, the
// section page and the controller's master switch, the boom's product layer
// with the System plugin, and the implement calibration menu with the
// controller on external speed while it runs.

#include "ScriptedNalve.h"

#include "core/Forms/DisplaySetup.h"
#include "core/Forms/ImplementCalibrationDialog.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/System/SystemPlugin.h"
#include "ratecontrol/NalveForms.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalveSetup.h"
#include "utilities/Configuration.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// Points at the fixture's own driver. SetUp sets it before the plugin is made and TearDown clears
// it, so no address of a finished test stays behind.
CScriptedNalve* g_driver = nullptr;

// A free function cannot reach the fixture, so it finds the driver through g_driver. The object is
// a member of the fixture, so whoever receives the pointer must not delete it.
INalveDriver* MakeScripted(CImplement*)
{
    return g_driver;
}

// Reset for each calibration case. A final count of exactly 1 shows that the click on an item made
// the form and the click on no item made none.
int g_formsMade = 0;

// Gives the form a name and no parent, because the calibration test recognises it by these two
// properties once it is on screen.
QDialog* MakeValveForm()
{
    ++g_formsMade;
    auto* form = new QDialog(nullptr);
    form->setObjectName("valveForm");
    return form;
}

class NalvePluginTest : public GuiTest
{
protected:
    // The order matters: the boom, the valve type and the driver maker must be in place before the
    // plugin starts, because start() is what the closing check on GetDriver() relies on.
    void SetUp() override
    {
        GuiTest::SetUp();
        implement.setSectionCount(4);
        for (int i = 0; i < 4; ++i)
            implement.setSectionWidth(i, 3.0);
        // The lambda captures the fixture, so TearDown has to take the source away again before
        // the fixture is destroyed.
        COperationsManager::SetImplementSource([this] { return &implement; });
        g_pPreferences->m_nalveValveType.Set(3);
        g_driver = &driver;
        CNalvePlugin::SetDriverMaker(&MakeScripted);
        node = std::make_unique<ConfigItem>("Swiftarm");
        plugin = std::make_unique<CNalvePlugin>();
        plugin->setConfiguration(node.get());
        plugin->setActive(true);
        plugin->start();
        ASSERT_EQ(plugin->GetDriver(), &driver);
    }
    // The plugin is stopped and destroyed first, while the system plugin, the scripted driver and
    // the configuration node it was given still exist. The hooks are cleared after it, so the next
    // test starts without a maker that leads to this fixture.
    void TearDown() override
    {
        plugin->stop();
        plugin.reset();
        system.reset();
        CNalvePlugin::SetDriverMaker(nullptr);
        ImplementCalibrationDialog::SetFormMaker(ImplementCalibrationDialog::eValveCalibration, nullptr);
        g_driver = nullptr;
        COperationsManager::SetImplementSource(nullptr);
        GuiTest::TearDown();
    }
    // Copies the texts, so a list taken before an update keeps the old values and can be compared
    // with a later one.
    QStringList ItemTexts() const
    {
        QStringList texts;
        const CInfoItemList& items = plugin->infoItems();
        for (int i = 0; i < items.Count(); ++i)
            texts << items.GetItem(i)->GetValue();
        return texts;
    }

    TempRoot root;
    CPreferences preferences;
    CImplement implement;
    // Built together with the fixture, before SetUp runs, so it already exists when the plugin
    // starts and the boom's layer is registered with it.
    std::unique_ptr<CSystemPlugin> system = std::make_unique<CSystemPlugin>();
    CScriptedNalve driver;
    std::unique_ptr<ConfigItem> node;
    std::unique_ptr<CNalvePlugin> plugin;
};

TEST_F(NalvePluginTest, TheEightValuesComeFromTheDriverForTheItemsShown)
{
    const char* names[] = {"Target Rate", "Applied Rate", "Total Vol Applied", "Current Flow",
                           "Tank Level",  "Pressure",     "Secondary Pressure", "Area to Empty"};
    // A reference to the plugin's own list: hiding an item here changes what the plugin itself
    // updates.
    CInfoItemList& items = plugin->infoItems();
    ASSERT_EQ(items.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(items.GetItem(i)->GetName(), names[i]) << i;
    // Each value distinct, so a value in the wrong item shows.
    driver.rate1 = 110.0;
    driver.applied = 120.0;
    driver.volume = 130.0;
    driver.flow = 14.0;
    driver.tank = 150.0;
    driver.pressure1 = 160.0;
    driver.pressure2 = 170.0;
    driver.areaLeft = 18000.0;
    // Runs parallel to names and values: index 3, for example, is "Current Flow", 14.0, formatted
    // as a volume per minute.
    const int kinds[] = {eVolumePerArea, eVolumePerArea, eVolume, eVolumePerMinute, eVolume, ePressure, ePressure, eArea};
    const double values[] = {110.0, 120.0, 130.0, 14.0, 150.0, 160.0, 170.0, 18000.0};
    for (int i = 0; i < 8; ++i)
        items.GetItem(i)->SetVisible(i != 6);

    // The driver already has readings at this point, so the empty texts come from the field being
    // closed and not from missing data.
    plugin->UpdateInfoItems();
    EXPECT_EQ(ItemTexts(), QStringList(8, QString())) << "nothing before a field is open";

    plugin->fieldOpened();
    plugin->UpdateInfoItems();
    // The expected text goes through the program's own formatter with two decimals. The comparison
    // therefore tests which value and which kind of unit an item uses, not the spelling of the
    // units.
    CUnitsTranslation units;
    const QStringList texts = ItemTexts();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(names[i]);
        if (i == 6)
            EXPECT_EQ(texts[i], "") << "a hidden item is not formatted";
        else
            EXPECT_EQ(texts[i], units.FormatValue(values[i], kinds[i], 2));
    }
    // Guards the comparisons above: if the formatter gave one text for 110 and 120, a swap of
    // target and applied rate would pass unnoticed.
    EXPECT_NE(texts[0], texts[1]);

    // A reading the driver does not have, and section control only.
    driver.applied = CScriptedNalve::kNone;
    plugin->UpdateInfoItems();
    EXPECT_EQ(ItemTexts()[1], "n/a");
    // The driver still holds its readings, yet with this valve type the seven visible items read
    // "n/a". Hidden item 6 was never filled and stays empty.
    g_pPreferences->m_nalveValveType.Set(10);
    plugin->UpdateInfoItems();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ItemTexts()[i], i == 6 ? QString() : QString("n/a")) << i;
    plugin->fieldClosing();
}

// The driver switches the display units while the controller reports
// nothing new: every item is in the new units at once, a hidden one too,
// and a text that is no reading ("n/a") stays.
TEST_F(NalvePluginTest, ASwitchOfUnitsShowsEveryValueAgainAtOnce)
{
    // Connects the change of units to the plugin as the running program would. The lambda captures
    // the fixture, so the empty set of calls at the end of the test must replace it.
    DisplaySetup::SSystemCalls calls;
    calls.displayUnitsChanged = [this] { plugin->displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    DisplaySetup::SetDisplayUnits(0);
    driver.rate1 = 110.0;
    driver.applied = 120.0;
    driver.volume = 130.0;
    driver.flow = 14.0;
    driver.tank = 150.0;
    driver.pressure1 = 160.0;
    driver.pressure2 = CScriptedNalve::kNone;
    driver.areaLeft = 18000.0;
    const int kinds[] = {eVolumePerArea, eVolumePerArea, eVolume, eVolumePerMinute, eVolume, ePressure, ePressure, eArea};
    // The 0.0 for item 6 is never compared: the driver has no such reading, and the loop expects
    // "n/a" there.
    const double values[] = {110.0, 120.0, 130.0, 14.0, 150.0, 160.0, 0.0, 18000.0};
    CInfoItemList& items = plugin->infoItems();
    for (int i = 0; i < 8; ++i)
        items.GetItem(i)->SetVisible(true);
    // All eight items are filled while visible, so item 4 holds a text in the old units when it is
    // hidden. That text is what the switch has to renew.
    plugin->fieldOpened();
    plugin->UpdateInfoItems();
    // The tank's level leaves the overlay.
    items.GetItem(4)->SetVisible(false);
    // UpdateInfoItems is not called inside this loop, so a changed text can only come from the
    // switch itself. Ending with 0 also tests the way back to the first units.
    for (const int units : {1, 2, 0}) {
        SCOPED_TRACE(units);
        DisplaySetup::SetDisplayUnits(units);
        const QStringList texts = ItemTexts();
        for (int i = 0; i < 8; ++i) {
            const QString expected = i == 6 ? QString("n/a") : CUnitsTranslation().FormatValue(values[i], kinds[i], 2);
            EXPECT_EQ(texts[i], expected) << i;
        }
        // Compares with the text of another unit system, so a text left over from before would
        // show: units 1 and 2 are checked against 0, and 0 against 1.
        EXPECT_NE(texts[0], CUnitsConverter(units == 0 ? 1 : 0).FormatVolumePerArea(110.0, 2));
    }
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    plugin->fieldClosing();
}

TEST_F(NalvePluginTest, SectionEventsAndTheMasterSwitchDriveTheBarAndLogging)
{
    EXPECT_EQ(system->GetLayerCount(), 1) << "the boom's layer is registered";
    // Adding the same layout again is refused, which shows that the one layer counted above is the
    // boom's.
    EXPECT_FALSE(system->AddLayer(driver.GetSectionLayout())) << "already there";
    EXPECT_TRUE(system->IsThemeKindEnabled(3));
    ASSERT_NE(plugin->GetSectionBar(), nullptr);
    EXPECT_EQ(plugin->GetSectionBar()->parentWidget(), plugin->GetSectionPage());
    EXPECT_EQ(plugin->GetSectionBar()->geometry(), QRect(12, 36, 320, 24));
    plugin->fieldOpened();
    EXPECT_EQ(driver.speedSource, 1);
    EXPECT_FALSE(system->IsLogging());

    // 1, 0, 1, 2.
    CSectionStatusEvent partial(0x05, 0x07, nullptr, &implement);
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack and the bar can be read at once.
    EXPECT_TRUE(QCoreApplication::sendEvent(plugin.get(), &partial));
    // The masks are 0101 and 0111, section 0 in the lowest bit. Sections 0 and 2 are in both and
    // give 1, section 1 is only in the second and gives 0, section 3 is in neither and gives 2.
    const int expected[] = {1, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plugin->GetSectionBar()->SectionState(i), expected[i]) << i;

    plugin->OnHardwareEvent(SHardwareEvent{20});
    EXPECT_TRUE(system->IsLogging());
    EXPECT_TRUE(plugin->GetSectionBar()->IsActive());
    plugin->OnHardwareEvent(SHardwareEvent{21});
    EXPECT_FALSE(system->IsLogging());
    EXPECT_FALSE(plugin->GetSectionBar()->IsActive());
    plugin->fieldClosing();
    EXPECT_EQ(driver.onMask, 0);
    // The mask 1u << 2 is 4, the plugin's own bit in the shared lock. Closing the field must give
    // it back, or the plugin would go on holding logging without a field.
    EXPECT_EQ(system->GetLoggingLock() & (1u << 2), 0u);
}

// The controller reports its logging switch when it changes: a switch on
// before the field opens turns logging on as the field opens.
TEST_F(NalvePluginTest, ALoggingSwitchAlreadyOnWhenTheFieldOpensTurnsLoggingOn)
{
    // No hardware event is sent before the field opens, so the plugin has to ask the driver for
    // the present state of the switch.
    driver.loggingSwitch = true;
    plugin->fieldOpened();
    EXPECT_NE(system->GetLoggingLock() & (1u << 2), 0u);
    EXPECT_TRUE(system->IsLogging());
    EXPECT_TRUE(plugin->GetSectionBar()->IsActive());
    plugin->OnHardwareEvent(SHardwareEvent{21});
    EXPECT_FALSE(system->IsLogging());
    plugin->fieldClosing();
}

TEST_F(NalvePluginTest, CalibrationRunsTheMenuOnExternalSpeed)
{
    ModalWatchdog watchdog(30000);
    ImplementCalibrationDialog::SetFormMaker(ImplementCalibrationDialog::eValveCalibration, &MakeValveForm);
    // The sections' mask starts at -1 in each case, so maskAfter tells two outcomes apart: 0 means
    // the sections were switched off, -1 that they were left alone. The third case represents an
    // open field by speed source 1 alone.
    struct Case {
        const char* what;
        int valveType;
        int speedBefore;
        QStringList items;
        int speedDuring;
        int speedAfter;
        int maskAfter;
    } cases[] = {
        {"rate control, no field", 3, 0, {"Flow Calibration", "Valve Calibration", "Pressure Calibration"}, 2, 0, 0},
        {"section control only", 10, 0, {"Valve Calibration", "Pressure Calibration"}, 2, 0, 0},
        {"a field is open: GPS speed stays", 3, 1,
         {"Flow Calibration", "Valve Calibration", "Pressure Calibration"}, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pPreferences->m_nalveValveType.Set(c.valveType);
        driver.speedSource = c.speedBefore;
        driver.onMask = -1;
        g_formsMade = 0;
        QStringList items;
        int speedDuring = -1;
        bool formShown = false;
        // Must be armed before runCalibration, which does not return until the menu is closed. The
        // callback runs inside the menu's event loop.
        WhenModal(
            [&](QWidget* modal) {
                auto* menu = static_cast<ImplementCalibrationDialog*>(modal);
                // Has to be read while the menu is open, because the speed source is put back once
                // it closes.
                speedDuring = driver.speedSource;
                for (int i = 0; i < menu->GetCalibrationItems()->count(); ++i)
                    items << menu->GetCalibrationItems()->item(i)->text();
                // Armed before the click below, since that click opens the form and waits for it.
                // Rejecting the form lets the click return.
                WhenModal(
                    [&](QWidget* form) {
                        formShown = form->objectName() == "valveForm" && form->parentWidget() == nullptr;
                        static_cast<QDialog*>(form)->reject();
                    },
                    "QDialog");
                // Runs from the menu's event loop after this callback has returned, so the form's
                // loop is not nested inside the callback. With the menu as context object, Qt
                // drops the call if the menu is destroyed first.
                QTimer::singleShot(0, menu, [menu] {
                    menu->onCalibrationItemClick(nullptr); // no item: nothing
                    // An item that is missing leads to a form count of 0 and a failed check, not
                    // to a null pointer.
                    const auto found = menu->GetCalibrationItems()->findItems("Valve Calibration", Qt::MatchExactly);
                    if (!found.isEmpty())
                        menu->onCalibrationItemClick(found.front());
                    // Reached once the valve form is closed. Accepting the menu ends its loop and
                    // lets runCalibration return.
                    PostClick(menu->GetOkButton());
                });
            },
            "ImplementCalibrationDialog");
        plugin->runCalibration(0);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(speedDuring, c.speedDuring);
        EXPECT_EQ(g_formsMade, 1);
        EXPECT_TRUE(formShown);
        EXPECT_EQ(driver.speedSource, c.speedAfter);
        EXPECT_EQ(driver.onMask, c.maskAfter);
    }
    // Not active: no menu.
    plugin->setActive(false);
    driver.speedSource = 0;
    // No callback is armed here, so nothing would close a menu. That the call returns at once is
    // part of the check.
    plugin->runCalibration(0);
    EXPECT_EQ(driver.speedSource, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(NalvePluginTest, SetupAndDiagnosticsOpenTheSwiftarmForms)
{
    ModalWatchdog watchdog(30000);
    // The plugin gets its set-up and diagnostics forms from what is installed here, so this
    // precedes both runs and is undone at the end of the test.
    NalveForms::Install();
    bool setupShown = false;
    WhenModal([&](QWidget* form) {
        // The cast gives null for any other class of form, so a wrong form is reported by the
        // check after the run.
        setupShown = qobject_cast<CVRNalveSetup*>(form) != nullptr;
        PostClick(form->findChild<QPushButton*>("cancelButton"));
    });
    plugin->runSetup(true, 0);
    EXPECT_TRUE(setupShown);

    // The diagnostics form runs on external speed and gets the driver's
    // section states through the plugin; afterwards the sections are off.
    driver.speedSource = 0;
    // An impossible mask to start from, so the 0 at the end proves that the sections were really
    // switched off.
    driver.onMask = -1;
    int speedDuring = -1;
    int barState = -1;
    bool diagnosticsShown = false;
    WhenModal([&](QWidget* form) {
        auto* diagnostics = qobject_cast<CNalveTestDialog*>(form);
        diagnosticsShown = diagnostics != nullptr && plugin->GetDiagnosticsForm() == form;
        speedDuring = driver.speedSource;
        if (diagnostics) {
            // Sent to the plugin and not to the form, so the bar shows the state only if the
            // plugin passes it on. Section 0 is set in both masks, which means applying.
            CSectionStatusEvent states(0x1, 0x1, nullptr, &implement);
            QCoreApplication::sendEvent(plugin.get(), &states);
            barState = diagnostics->GetSectionBar()->SectionState(0);
        }
        PostClick(form->findChild<QPushButton*>("doneButton"));
    });
    plugin->runDiagnostics(0);
    EXPECT_TRUE(diagnosticsShown);
    EXPECT_EQ(speedDuring, 2);
    EXPECT_EQ(barState, CSectionStatusEvent::eApplying);
    // The plugin must forget the closed form, or the next section event would be passed to a form
    // that is gone.
    EXPECT_EQ(plugin->GetDiagnosticsForm(), nullptr);
    EXPECT_EQ(driver.speedSource, 0);
    EXPECT_EQ(driver.onMask, 0);
    NalveForms::Uninstall();
}

} // namespace
