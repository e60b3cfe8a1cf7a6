// The channel forms of the product-control setup: the product level form
// the run panel and the channel setup open (the master-switch wait, what is
// editable with and without a field, what OK sends to the master), the
// channel configuration (drive types, constants, the anhydrous K-factor and
// flow, rows over the implement) and the channel setup's material checks,
// Monitor Only and combined channels; and the setup hub's channel button.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"
#include "TestTime.h"

#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/NumberEdit.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoChannelConfigDialog.h"
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"
#include "plugins/PDControl/KeltoChannelSetupDialog.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PDControl/ProductKinds.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>

namespace {

using SSet = std::tuple<int, int, int, std::uint32_t>; // element, sub-element, DDI, value

// Finds a widget of the form by object name at any depth. A name that is not found records a
// failure but does not stop the test, and null is returned. Callers mostly use the result straight
// away, so a widget renamed in a form has to be renamed here as well.
template <class T>
T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A keypad entry: the value and the field's change signal.
void Enter(CNumberEdit* edit, double value)
{
    // Setting the value and announcing it are two steps. The tests emit the signal themselves so
    // that the form's reaction runs, such as a limit being applied or a dependent label being
    // recalculated, before the next line reads the result.
    edit->SetValue(value);
    emit edit->valueChanged();
}
void EnterInt(CNumberEdit* edit, int value)
{
    edit->SetInt(value);
    emit edit->valueChanged();
}

// The texts are kept in box order, so comparing the list checks the order of the entries as well
// as which ones are offered.
QStringList Entries(QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Ties together the three things the forms read: the configuration tree inherited from KeltoTree,
// a manager that stands for the running control, and a field reached through the GUI services. A
// form is given the manager with SetKelto and a channel's tree node with SetChannel. What it
// writes shows up in the node, what it sends in the manager's check list.
class ChannelForms : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        set = addCurrentWorkingSet(0x012345, 2);
        const std::string folder = m_temp.path("/field");
        std::filesystem::create_directories(folder);
        fieldFolder = QString::fromStdString(folder);
        SGuiServices services;
        // The service hands out the fixture's own field, open or not, so a test switches the forms
        // between their two behaviours by opening or closing that field. The lambda holds the
        // fixture's pointer, hence the Uninstall in TearDown.
        services.field = [this] { return &field; };
        GuiServices::Install(services);
    }
    void TearDown() override
    {
        // A modal form still open here would mean that the test left a question unanswered.
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        GuiServices::Uninstall();
        // Several tests install a source that returns a CImplement local to the test body. That
        // object is gone by now, so the source must be dropped before anything asks for the
        // implement again.
        COperationsManager::SetImplementSource(nullptr);
        KeltoTree::TearDown();
    }
    void OpenField() { ASSERT_TRUE(field.Open(fieldFolder)); }
    // The current master's model, on the plugin node and its working set
    // (255: the plugin node holds none).
    void UseModel(int model)
    {
        set->setInt("WSMT_model", model);
        // The working set keeps the 255 as a value, while on the plugin node the leaf is taken
        // away altogether. It is looked up without creating it, so a tree that never had one is
        // left alone.
        if (model != 255)
            plugin()->setInt("current_WSMT_model", model);
        else if (ConfigItem* leaf = plugin()->getItem("current_WSMT_model", false))
            plugin()->removeChild(leaf);
    }
    // Channel 0 carries a material of the type, in the manager as well.
    ConfigItem* Channel0(int materialType, const char* name = "Mat A")
    {
        // The channel refers to its material by index 0, so the material added here must be the
        // first in the tree. Tests that call this in a loop start each round with the materials
        // cleared.
        addMaterial(name, materialType);
        ConfigItem* node = addChannel(set, 0);
        // The tree node and the manager's channel are separate objects. The type is set on the
        // second one directly, through the same material-to-channel mapping, so that both describe
        // the same product.
        K().GetChannel(0)->SetType(ProductKinds::MaterialToChannelType(materialType));
        return node;
    }
    // The level and accumulator sets the manager holds, in order.
    std::vector<SSet> TakeSets()
    {
        std::vector<SSet> sets;
        // The check list belongs to the manager and is guarded by its mutex, so the lock is held
        // for the whole walk over it.
        CKeltoLocker guard(K().GetMutex());
        // The range takes in the level numbers used below (71, 74, 77 and the one after each) and
        // the accumulator numbers 80 to 82. Anything else the manager has queued is left out of
        // the comparison.
        for (const SProcessDataMessage& m : K().GetCheckList())
            if (m.m_ddi >= 71 && m.m_ddi <= 82)
                sets.emplace_back(m.m_element, m.m_subElement, m.m_ddi, m.m_value);
        return sets;
    }
    CKelto& K() { return *manager; }
    // Replacing the manager destroys the old one along with its queue and channel totals. A form
    // or channel pointer taken from the old one must not be used afterwards.
    void NewManager() { manager = std::make_unique<CKelto>(nullptr, [] { return std::int64_t(0); }); }

    SKeltoMetricUnits units;
    // A form left waiting on a question fails the test instead of hanging it.
    GuiHarness::ModalWatchdog watchdog{ScaledTimeoutMs(20000)};
    std::unique_ptr<CKelto> manager = std::make_unique<CKelto>(nullptr, [] { return std::int64_t(0); });
    CField field;
    QString fieldFolder;
    ConfigItem* set = nullptr;
};

// ---------------------------------------------------------------------------
// Product level

TEST_F(ChannelForms, ProductLevelWaitsForTheMasterSwitchAndCancelRefusesTheForm)
{
    ConfigItem* node = Channel0(1);
    OpenField();
    K().SetMasterSwitch(true);
    {
        // The switch goes off while the box is up: it closes by itself.
        KeltoChannelProductLevelDialog form;
        form.SetKelto(&K());
        QElapsedTimer off;
        QString text;
        // The handler has to be in place before SetChannel, which does not return while the box is
        // up. It presses no button: it only turns the switch off, so the box can go away only
        // through the form's own regular look at the switch.
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                auto* box = dynamic_cast<CMasterSwitchDialog*>(widget);
                ASSERT_NE(box, nullptr);
                text = box->GetTextLabel()->text();
                K().SetMasterSwitch(false);
                off.start();
            },
            "CMessageBox");
        // The result tells the caller whether to show the form: 1 means the channel was accepted,
        // 2 that the form must not open.
        EXPECT_EQ(form.SetChannel(0, node), 1);
        EXPECT_EQ(text, QString("Please turn OFF the master switch before proceeding."));
        // The form looks every 200 ms; a loaded machine may add some delay.
        EXPECT_LT(off.elapsed(), ScaledTimeoutMs(800));
        EXPECT_EQ(form.MasterSwitchBox(), nullptr);
    }
    // The first half left the switch off. Without turning it on again no box would come up, the
    // handler below would never run and SetChannel would accept the channel.
    K().SetMasterSwitch(true);
    {
        KeltoChannelProductLevelDialog form;
        form.SetKelto(&K());
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                QAbstractButton* cancel = GuiHarness::FindButton(widget, "Cancel");
                ASSERT_NE(cancel, nullptr);
                cancel->click();
            },
            "CMessageBox");
        EXPECT_EQ(form.SetChannel(0, node), 2);
    }
    EXPECT_TRUE(TakeSets().empty());
}

TEST_F(ChannelForms, ProductLevelWithoutFieldEditsOnlyTheContainerAndSendsNothing)
{
    ConfigItem* node = Channel0(1);
    node->setDouble("product_level_settings.capacity", 100.0);
    // No handler is armed in this test, so a box about the master switch would stay open until the
    // watchdog fails the test.
    K().SetMasterSwitch(true); // not asked about without a field
    // This reads as 40 on the form, below the capacity of 100, so the level gives no reason for a
    // question either.
    K().GetChannel(0)->SetProductContent(40000.0);
    KeltoChannelProductLevelDialog form;
    form.SetKelto(&K());
    ASSERT_EQ(form.SetChannel(0, node), 1);
    for (const char* name : {"capacityEdit", "resetLevelEdit", "topupEdit"})
        EXPECT_TRUE(Child<CNumberEdit>(&form, name)->isEnabled()) << name;
    for (const char* name : {"currentLevelEdit"})
        EXPECT_FALSE(Child<CNumberEdit>(&form, name)->isEnabled()) << name;
    for (const char* name : {"zeroAccumulatorButton", "refillButton", "resetButton", "topupButton"})
        EXPECT_FALSE(Child<QPushButton>(&form, name)->isEnabled()) << name;
    EXPECT_FALSE(Child<QLabel>(&form, "accumulatedLevelValueLabel")->isEnabled());

    // The capacity is entered first, so that the reset level of 450 and the top-up of 600 are
    // judged against 500 and not against the 100 the node started with.
    Enter(Child<CNumberEdit>(&form, "capacityEdit"), 500.0);
    Enter(Child<CNumberEdit>(&form, "resetLevelEdit"), 450.0);
    Enter(Child<CNumberEdit>(&form, "topupEdit"), 600.0); // above the capacity: held to it
    Child<QPushButton>(&form, "okButton")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(node->getDouble("product_level_settings.capacity", 0.0), 500.0);
    EXPECT_DOUBLE_EQ(node->getDouble("product_level_settings.reset_level", 0.0), 450.0);
    EXPECT_DOUBLE_EQ(node->getDouble("product_level_settings.topup_amount", 0.0), 500.0);
    EXPECT_TRUE(TakeSets().empty());
    // The value is also read back from the saved group, which shows that it survives storage and
    // does not merely sit in the tree.
    ConfigStore::SaveGroup("VRWorkingSets");
    const auto read = ReadBack(groupFile("VRWorkingSets"));
    EXPECT_TRUE(IsFloat(read.at("workingSet[0]/channels[0]/channel[0]/product_level_settings[0]/capacity[0]"), 500.0));
}

TEST_F(ChannelForms, ProductLevelOkSendsTheChangedLevelAndTheZeroedAccumulatorByChannelType)
{
    struct SCase
    {
        int materialType;
        double level;   // in the master's unit
        double changed; // entered, display unit
        // The wire value is the entered one times 1000, rounded to the nearest whole number.
        // 12.3456 gives 12345.6 and so 12346, and 1.0006 gives 1000.6 and so 1001. Cutting off the
        // fraction would send 12345 and 1000.
        std::uint32_t wire;
        int levelDdi;
        int accumulatorDdi;
    };
    const SCase cases[] = {
        {ProductKinds::eMaterialSeed, 80000.0, 90.0, 90000u, 77, 82},
        {ProductKinds::eMaterialGranularSeed, 80000.0, 12.3456, 12346u, 74, 81},
        {ProductKinds::eMaterialLiquid, 80000.0, 1.0006, 1001u, 71, 80},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.materialType);
        // Each round needs a new tree because Channel0 relies on its material being the first. The
        // old nodes die with the old root, so the set must be fetched again before anything uses
        // it.
        m_root = std::make_unique<ConfigItem>("root");
        set = addCurrentWorkingSet(0x012345, 2);
        // A new manager keeps the messages queued in the previous round out of this round's
        // comparison.
        NewManager();
        ConfigItem* node = Channel0(c.materialType);
        // The capacity lies above both the starting level of 80 and the highest entry of 90, so no
        // question about the level interrupts the form.
        node->setDouble("product_level_settings.capacity", 100.0);
        OpenField();
        K().GetChannel(0)->SetProductContent(c.level);
        TakeSets();
        {
            // Closing without OK sends nothing, even after Zero Accum.
            KeltoChannelProductLevelDialog form;
            form.SetKelto(&K());
            ASSERT_EQ(form.SetChannel(0, node), 1);
            // Zeroing shows on the label at once, but the message for the master waits for OK.
            // Rejecting the form has to drop it.
            Child<QPushButton>(&form, "zeroAccumulatorButton")->click();
            EXPECT_EQ(Child<QLabel>(&form, "accumulatedLevelValueLabel")->text(), QString("0.00"));
            form.reject();
        }
        EXPECT_TRUE(TakeSets().empty());
        {
            // OK with nothing changed sends nothing.
            KeltoChannelProductLevelDialog form;
            form.SetKelto(&K());
            ASSERT_EQ(form.SetChannel(0, node), 1);
            Child<QPushButton>(&form, "okButton")->click();
        }
        EXPECT_TRUE(TakeSets().empty());
        {
            KeltoChannelProductLevelDialog form;
            form.SetKelto(&K());
            ASSERT_EQ(form.SetChannel(0, node), 1);
            // With a field open the editable parts are the reverse of those without one: the
            // capacity is locked and the current level can be entered. The level of 80000 in the
            // master's unit is shown as 80.
            EXPECT_FALSE(Child<CNumberEdit>(&form, "capacityEdit")->isEnabled());
            EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "currentLevelEdit")->GetValue(), 80.0);
            Enter(Child<CNumberEdit>(&form, "currentLevelEdit"), c.changed);
            Child<QPushButton>(&form, "zeroAccumulatorButton")->click();
            Child<QPushButton>(&form, "okButton")->click();
        }
        // The order counts, since the lists are compared element by element. The zeroed
        // accumulator goes first, on element 2, then the level on element 1, then a zero on the
        // number after the level's. For the liquid row that is 80 with 0, 71 with 1001 and 72 with
        // 0. Sub-element 1 is channel 0.
        const std::vector<SSet> expected = {
            SSet{2, 1, c.accumulatorDdi, 0u},
            SSet{1, 1, c.levelDdi, c.wire},
            SSet{1, 1, c.levelDdi + 1, 0u},
        };
        EXPECT_EQ(TakeSets(), expected);
        // The field is closed so that the next round opens it afresh, after its own tree and
        // manager are in place.
        field.Close();
    }
}

TEST_F(ChannelForms, ProductLevelButtonsAndASmallAccumulatorThatOnlyReadsAsZero)
{
    ConfigItem* node = Channel0(1);
    node->setDouble("product_level_settings.capacity", 100.0);
    node->setDouble("product_level_settings.reset_level", 55.0);
    node->setDouble("product_level_settings.topup_amount", 30.0);
    OpenField();
    K().GetChannel(0)->SetProductContent(80000.0);
    // Two decimals turn 0.004 into "0.00", the same text a zeroed accumulator has. The form must
    // therefore go by the button press and not by what the label says when it decides whether to
    // send the zero.
    K().GetChannel(0)->SetApplicationTotal(0.004);
    TakeSets();
    KeltoChannelProductLevelDialog form;
    form.SetKelto(&K());
    ASSERT_EQ(form.SetChannel(0, node), 1);
    auto* level = Child<CNumberEdit>(&form, "currentLevelEdit");
    EXPECT_EQ(Child<QLabel>(&form, "accumulatedLevelValueLabel")->text(), QString("0.00"));
    // The level starts at 80, so a top-up of 30 would make 110 and is held to the capacity of 100.
    // Reset then puts it at 55 whatever it was, the next top-up has room and gives 85, and Refill
    // goes straight to the capacity.
    Child<QPushButton>(&form, "topupButton")->click();
    EXPECT_DOUBLE_EQ(level->GetValue(), 100.0);
    Child<QPushButton>(&form, "resetButton")->click();
    EXPECT_DOUBLE_EQ(level->GetValue(), 55.0);
    Child<QPushButton>(&form, "topupButton")->click();
    EXPECT_DOUBLE_EQ(level->GetValue(), 85.0);
    Child<QPushButton>(&form, "refillButton")->click();
    EXPECT_DOUBLE_EQ(level->GetValue(), 100.0);
    Child<QPushButton>(&form, "okButton")->click();
    // The level changed; the accumulator was not zeroed by the operator.
    const std::vector<SSet> expected = {SSet{1, 1, 71, 100000u}, SSet{1, 1, 72, 0u}};
    EXPECT_EQ(TakeSets(), expected);
}

TEST_F(ChannelForms, ProductLevelUnitsFollowTheMaterialAndTheUnitsSetting)
{
    struct SCase
    {
        int materialType;
        int unitsSystem;
        double amount;
        const char* shown;
        const char* unit;
    };
    // The amounts are in the base unit of each product. 12345 seeds are shown in thousands as
    // 12.35, 37.85412 litres divided by 3.785412 give 10 gallons, and 45.359237 kg divided by
    // 0.45359237 give 100 lbs. The middle setting 1 is tried with a liquid, and 2 with a product
    // shown by mass.
    const SCase cases[] = {
        {ProductKinds::eMaterialSeed, 0, 12345.0, "12.35", "kS"},
        {ProductKinds::eMaterialLiquid, 0, 37.85412, "37.85", "L"},
        {ProductKinds::eMaterialLiquid, 1, 37.85412, "10.00", "gal"},
        {ProductKinds::eMaterialGranularFertiliser, 0, 45.359237, "45.36", "kg"},
        {ProductKinds::eMaterialAnhydrous, 2, 45.359237, "100.00", "lbs"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unit);
        m_root = std::make_unique<ConfigItem>("root");
        set = addCurrentWorkingSet(0x012345, 2);
        ConfigItem* node = Channel0(c.materialType);
        // The setting is changed before the form is built, so the form meets the chosen units from
        // its first moment.
        g_pPreferences->m_globalSettingsUnits.Set(c.unitsSystem);
        K().GetChannel(0)->SetApplicationTotal(c.amount);
        KeltoChannelProductLevelDialog form;
        form.SetKelto(&K());
        ASSERT_EQ(form.SetChannel(0, node), 1);
        EXPECT_EQ(Child<QLabel>(&form, "accumulatedLevelValueLabel")->text(), QString(c.shown));
        EXPECT_EQ(Child<QLabel>(&form, "accumulatedLevelUnitsLabel")->text(), QString(c.unit));
    }
    // The units setting is global and would outlast this test, so it is put back to 0.
    g_pPreferences->m_globalSettingsUnits.Set(0);
}

// Before a channel names its product the amount's unit is the mass unit of
// the chosen system, written as everywhere else.
TEST_F(ChannelForms, ProductLevelShowsTheChosenMassUnitBeforeAChannel)
{
    for (const auto& c : {std::pair<int, const char*>{0, "kg"}, {1, "lbs"}, {2, "lbs"}}) {
        SCOPED_TRACE(c.second);
        g_pPreferences->m_globalSettingsUnits.Set(c.first);
        KeltoChannelProductLevelDialog form;
        // SetChannel is deliberately not called, so the text comes from the form's construction
        // alone. Settings 1 and 2 agree here, because they differ only for other kinds of product,
        // such as gallons for a liquid under 1.
        EXPECT_EQ(Child<QLabel>(&form, "accumulatedLevelUnitsLabel")->text(), QString(c.second));
    }
    g_pPreferences->m_globalSettingsUnits.Set(0);
}

// The accumulated amount and its unit read as one value ("12.35 kS"): the
// unit stands one blank after the right-aligned amount, not two or more.
TEST_F(ChannelForms, ProductLevelAmountAndItsUnitStandOneBlankApart)
{
    KeltoChannelProductLevelDialog form;
    auto* amount = Child<QLabel>(&form, "accumulatedLevelValueLabel");
    auto* unit = Child<QLabel>(&form, "accumulatedLevelUnitsLabel");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(amount->alignment() & Qt::AlignRight);
    EXPECT_EQ(unit->y(), amount->y());
    // The blank is measured in the amount's own font, so the limits hold whatever font and size
    // the machine running the test picks.
    const int blank = QFontMetrics(amount->font()).horizontalAdvance(QLatin1Char(' '));
    // QRect's right() is the last pixel inside the rectangle, one less than x plus width. Adding 1
    // gives the first pixel after the amount, so labels that touch have a gap of 0.
    const int gap = unit->x() - (amount->geometry().right() + 1);
    EXPECT_GE(gap, blank);
    EXPECT_LT(gap, 2 * blank);
}

TEST_F(ChannelForms, ProductLevelWithoutManagerRefusesWhileAFieldIsOpenAndAsksAboutALevelAboveTheCapacity)
{
    ConfigItem* node = Channel0(1);
    OpenField();
    {
        KeltoChannelProductLevelDialog form;
        form.SetKelto(nullptr);
        // With a field open the form needs a manager to work with and refuses the channel. Once
        // the field is closed the same call is accepted, because only the container's settings can
        // be edited then. A null node is refused even so.
        EXPECT_EQ(form.SetChannel(0, node), 2);
    }
    field.Close();
    {
        KeltoChannelProductLevelDialog form;
        form.SetKelto(nullptr);
        EXPECT_EQ(form.SetChannel(0, node), 1);
        EXPECT_EQ(form.SetChannel(0, nullptr), 2);
    }
    OpenField();
    // The stored capacity of 50 lies below the reported level of 80, which is what brings up the
    // question. Neither round presses OK, so the second round starts from the same node.
    node->setDouble("product_level_settings.capacity", 50.0);
    K().GetChannel(0)->SetProductContent(80000.0);
    for (const char* answer : {"Yes", "No"}) {
        SCOPED_TRACE(answer);
        // The answerer must exist before SetChannel, because the question comes up inside that
        // call. It collects the text of each box and presses the button whose name the function
        // returns.
        CKeltoBoxAnswerer boxes([&](const QString&) { return QString(answer); });
        KeltoChannelProductLevelDialog form;
        form.SetKelto(&K());
        ASSERT_EQ(form.SetChannel(0, node), 1);
        ASSERT_EQ(boxes.m_texts.size(), 1u);
        EXPECT_EQ(boxes.m_texts[0], QString("Current Level is greater than Capacity.\n\nDo you want to reset Current "
                                            "Level to Capacity?"));
        const bool yes = QString(answer) == "Yes";
        // Either answer ends with the level no higher than the capacity. "Yes" brings the level
        // down to 50, and "No" keeps the level and raises the capacity to 80.
        EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "currentLevelEdit")->GetValue(), yes ? 50.0 : 80.0);
        EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "capacityEdit")->GetValue(), yes ? 50.0 : 80.0);
    }
}

TEST_F(ChannelForms, RunPanelTankFillButtonOpensTheProductLevelForm)
{
    Channel0(1);
    CChannelControlPanel panel;
    panel.SetChannel(&K(), 0);
    QString title;
    // The handler is armed before the click because the click does not return until the form is
    // closed. If the form never opened, the title would stay empty and the last check would fail.
    GuiHarness::WhenModal(
        [&](QWidget* widget) {
            title = widget->objectName();
            static_cast<QDialog*>(widget)->reject();
        },
        "KeltoChannelProductLevelDialog");
    panel.GetTankFillButton()->click();
    EXPECT_EQ(title, QString("KeltoChannelProductLevelDialog"));
}

// ---------------------------------------------------------------------------
// Channel configuration

TEST_F(ChannelForms, ConfigurationOfAPlanterSeedChannelWithNoSettings)
{
    ConfigItem* node = Channel0(ProductKinds::eMaterialSeed);
    KeltoChannelConfigDialog form;
    form.setChannel(0, node);
    EXPECT_EQ(Entries(Child<QComboBox>(&form, "driveTypeSelect")), QStringList{"PWM"});
    // The node holds no settings, so these are the form's defaults for a seed channel. OK further
    // down writes them out and marks the channel as configured.
    EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "driveFrequencyEdit")->GetValue(), 100.0);
    EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "sensorConstantEdit")->GetValue(), 360.0);
    EXPECT_DOUBLE_EQ(Child<CNumberEdit>(&form, "gearRatioEdit")->GetValue(), 5.5);
    auto* tabs = Child<QTabWidget>(&form, "channelConfigTab");
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_NE(tabs->tabText(i), QString("Anhydrous"));
    // Pages other than the current one are hidden by the tabs: the fields'
    // own hidden flags tell what the form shows.
    for (const char* hidden : {"flushEnableSelect", "valveLockingSelect"})
        EXPECT_TRUE(Child<QComboBox>(&form, hidden)->isHidden()) << hidden;
    EXPECT_TRUE(Child<CNumberEdit>(&form, "kFactorEdit")->isHidden());
    EXPECT_FALSE(Child<CNumberEdit>(&form, "numberOfRowsEdit")->isHidden());
    EXPECT_FALSE(Child<CNumberEdit>(&form, "gearRatioEdit")->isHidden());
    Child<QPushButton>(&form, "okButton")->click();
    EXPECT_TRUE(node->getBool("config_complete", false));
    // The fallback given to each getter differs from the expected value, here 5 against 0, so a
    // leaf that OK failed to write makes the check fail. The other tests choose their fallbacks in
    // the same way.
    EXPECT_EQ(node->getInt("flush_enable", 5), 0);
    EXPECT_DOUBLE_EQ(node->getDouble("gear_ratio", 0.0), 5.5);
}

// The rows a channel's product shows stand one under the other from the
// top of their tab, in the order the tab lists them, with no gap where the
// product hides a row; a liquid's K-factor box is as wide as the others.
TEST_F(ChannelForms, ConfigurationTabsShowTheirRowsFromTheTop)
{
    struct SCase
    {
        int material;
        const char* constantsFirst;
        const char* rowsFirst;
    };
    const SCase cases[] = {
        {ProductKinds::eMaterialSeed, "sensorConstantEdit", "numberOfRowsEdit"},
        {ProductKinds::eMaterialLiquid, "kFactorEdit", "channelWidthEdit"},
        {ProductKinds::eMaterialGranularFertiliser, "sensorConstantEdit", "channelWidthEdit"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.material);
        // Removing the old sets and materials gives Channel0 its material at index 0 again. The
        // set pointer from the previous round is dead from here until it is assigned two lines
        // down.
        workingSets()->removeAllChildren();
        materials()->removeAllChildren();
        set = addCurrentWorkingSet(0x012345, 2);
        ConfigItem* node = Channel0(c.material);
        KeltoChannelConfigDialog form;
        form.setChannel(0, node);
        auto* first = Child<QWidget>(&form, c.constantsFirst);
        // A widget's y() is relative to its parent, so equal values on different tabs mean the
        // same height within each page. The drive type serves as the mark for where a first row
        // belongs.
        EXPECT_EQ(first->y(), Child<QWidget>(&form, "driveTypeSelect")->y()) << "the Constants tab's first row";
        EXPECT_EQ(Child<QWidget>(&form, c.rowsFirst)->y(), first->y()) << "the Rows/Sections tab's first row";
        // The Rows/Sections rows that show go down the tab in order.
        int above = -1;
        // The names are listed in tab order. A row passes if it lies below the previous visible
        // one and follows it closely: with one at 20, the mark becomes 60 and the next must be at
        // 61 to 159. A hidden row is skipped without moving the mark, so a gap left in its place
        // would push the next row out of range.
        for (const char* name : {"numberOfRowsEdit", "channelRowRange", "channelWidthEdit", "offDelayEdit", "onDelayEdit"}) {
            QWidget* row = Child<QWidget>(&form, name);
            if (row->isHidden())
                continue;
            EXPECT_GT(row->y(), above) << name;
            EXPECT_LT(row->y(), above + 100) << name << " follows the row above it";
            above = row->y() + 40;
        }
        if (c.material == ProductKinds::eMaterialLiquid) {
            EXPECT_EQ(first->width(), Child<QWidget>(&form, "driveFrequencyEdit")->width());
        }
    }
}

// "New Toolbar" is offered only for a channel whose product an earlier
// channel already has: not before a channel is set, not for the first.
TEST_F(ChannelForms, ConfigurationOffersANewToolbarOnlyAfterAChannelOfTheSameProduct)
{
    for (int i = 0; i < 2; ++i)
        addChannel(set, 0);
    // Both channels already refer to material 0, which exists only from here on. It must be added
    // before a form is given one of the channels.
    addMaterial("Liquid A", ProductKinds::eMaterialLiquid);
    ConfigItem* channels = set->getItem("channels", false);
    {
        KeltoChannelConfigDialog form;
        EXPECT_TRUE(Child<QPushButton>(&form, "newToolbarButton")->isHidden());
    }
    for (const auto& c : {std::pair<int, bool>{0, false}, {1, true}}) {
        SCOPED_TRACE(c.first);
        KeltoChannelConfigDialog form;
        form.setChannel(c.first, channels->getChild(c.first));
        EXPECT_EQ(!Child<QPushButton>(&form, "newToolbarButton")->isHidden(), c.second);
    }
}

TEST_F(ChannelForms, ConfigurationDriveTypesByChannelAndTheirFrequencies)
{
    for (int i = 0; i < 4; ++i)
        addChannel(set, 0);
    addMaterial("Liquid A", ProductKinds::eMaterialLiquid);
    ConfigItem* channels = set->getItem("channels", false);
    struct SCase
    {
        int channel;
        QStringList entries;
    };
    // The choice depends on the channel number: channel 0 offers all three drives, channel 2 only
    // PWM, although both carry the same liquid.
    const SCase cases[] = {{0, {"PWM", "Servo", "Servo Return"}}, {2, {"PWM"}}};
    for (const SCase& c : cases) {
        KeltoChannelConfigDialog form;
        form.setChannel(c.channel, channels->getChild(c.channel));
        auto* drive = Child<QComboBox>(&form, "driveTypeSelect");
        EXPECT_EQ(Entries(drive), c.entries) << c.channel;
        if (c.entries.size() < 2)
            continue;
        auto* frequency = Child<CNumberEdit>(&form, "driveFrequencyEdit");
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex.
        // The tests therefore do both: the first moves the selection, the second runs the form's
        // handler.
        drive->setCurrentIndex(1);
        emit drive->activated(1);
        EXPECT_DOUBLE_EQ(frequency->GetValue(), 40.0);
        // 55 is neither drive's default, so it shows whether the handler overwrites an entry.
        // Choosing Servo again keeps it, while moving back to PWM replaces it with that drive's
        // 100.
        Enter(frequency, 55.0);
        emit drive->activated(1); // the same entry again keeps the frequency
        EXPECT_DOUBLE_EQ(frequency->GetValue(), 55.0);
        drive->setCurrentIndex(0);
        emit drive->activated(0);
        EXPECT_DOUBLE_EQ(frequency->GetValue(), 100.0);
    }
}

TEST_F(ChannelForms, ConfigurationAnhydrousKFactorAndMaximumFlow)
{
    ConfigItem* node = Channel0(ProductKinds::eMaterialAnhydrous);
    {
        KeltoChannelConfigDialog form;
        form.setChannel(0, node);
        auto* k = Child<CNumberEdit>(&form, "kFactorEdit");
        // The form shows pulses per cubic inch, while the node holds 61.02374 times as much, which
        // is pulses per litre. The default of 1.639 is thus about 100 in the stored unit, and the
        // 2 entered next is stored as 122.04749.
        EXPECT_EQ(k->text(), QString("1.639 pul/in³"));
        Enter(k, 2.0);
        EXPECT_EQ(k->text(), QString("2 pul/in³"));
        auto* flow = Child<CNumberEdit>(&form, "maxFlowRateEdit");
        EXPECT_FLOAT_EQ(static_cast<float>(flow->GetValue()), 3357.52452065349f);
        auto* measure = Child<QComboBox>(&form, "NH3OrNSelector");
        // Changing the measure converts the flow shown and does not change the flow itself:
        // 3357.52 under the first entry is the same as 4082.33 under the second, a factor of about
        // 0.8225. Switching back must return the starting value without drift.
        measure->setCurrentIndex(1);
        emit measure->activated(1);
        EXPECT_NEAR(flow->GetValue(), 4082.331, 1e-3);
        measure->setCurrentIndex(0);
        emit measure->activated(0);
        EXPECT_FLOAT_EQ(static_cast<float>(flow->GetValue()), 3357.52452065349f);
        measure->setCurrentIndex(1);
        emit measure->activated(1);
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_FLOAT_EQ(static_cast<float>(node->getDouble("k_factor", 0.0)), 122.04748818946f);
    EXPECT_EQ(node->getInt("anhydrous_measure", 0), 1);
    // The flow is stored in the measure of the first entry, whichever one is selected. The form
    // showed 4082.33 when OK was pressed, yet 3357.52 is written, next to the flag that says how
    // to show it.
    EXPECT_FLOAT_EQ(static_cast<float>(node->getDouble("max_flow_rate", 0.0)), 3357.52452065349f);
    EXPECT_EQ(node->getInt("drive_type", 0), 1);

    // 30 divided by 61.02374 is about 0.49 pulses per cubic inch, under the form's lower limit. It
    // is shown as 1, and OK replaces the stored value with the matching 61.02374 even though
    // nothing was entered.
    node->setDouble("k_factor", 30.0);
    {
        KeltoChannelConfigDialog form;
        form.setChannel(0, node);
        EXPECT_EQ(Child<CNumberEdit>(&form, "kFactorEdit")->text(), QString("1 pul/in³"));
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_FLOAT_EQ(static_cast<float>(node->getDouble("k_factor", 0.0)), 61.02374409473f);
    ConfigStore::SaveGroup("VRWorkingSets");
    const auto read = ReadBack(groupFile("VRWorkingSets"));
    EXPECT_TRUE(IsFloat(read.at("workingSet[0]/channels[0]/channel[0]/k_factor[0]"), 61.02374409473));
}

TEST_F(ChannelForms, ConfigurationRowsAreHandedOutAcrossTheImplement)
{
    set->getItem("channels", true);
    addMaterial("Corn", ProductKinds::eMaterialSeed);
    ConfigItem* first = addChannel(set, 0);
    ConfigItem* second = addChannel(set, 0);
    ConfigItem* third = addChannel(set, 0);
    CImplement implement;
    implement.setRows(16);
    implement.setSectionCount(1);
    implement.setSectionWidth(0, 12.192);
    // The source returns a pointer to the local implement, so a later change to it, such as
    // setting the rows to 0 near the end, is seen by the next form without installing the source
    // again.
    COperationsManager::SetImplementSource([&] { return &implement; });
    {
        KeltoChannelConfigDialog form;
        form.setChannel(0, first);
        // One section of 12.192 shared by 16 rows gives 0.762 per row, and 8 rows then make a
        // channel width of 6.096.
        EXPECT_NEAR(form.rowSpacing(), 0.762, 1e-12);
        EnterInt(Child<CNumberEdit>(&form, "numberOfRowsEdit"), 8);
        EXPECT_EQ(Child<QLabel>(&form, "channelRowRange")->text(), QString("1 - 8"));
        EXPECT_NEAR(Child<CNumberEdit>(&form, "channelWidthEdit")->GetValue(), 6.096, 1e-12);
        // OK is needed here, not just the entry: the form for the next channel works out its first
        // row and what is left from the counts stored for the channels before it.
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_EQ(first->getInt("number_of_rows", 0), 8);
    {
        KeltoChannelConfigDialog form;
        form.setChannel(1, second);
        auto* rows = Child<CNumberEdit>(&form, "numberOfRowsEdit");
        EnterInt(rows, 12); // more than the 8 left
        EXPECT_EQ(rows->GetInt(), 8);
        EXPECT_EQ(Child<QLabel>(&form, "channelRowRange")->text(), QString("9 - 16"));
        Child<QPushButton>(&form, "okButton")->click();
    }
    // Channels 0 and 1 already hold all 16 rows, so the 4 stored here can no longer be met. The
    // form offers no rows, and OK overwrites the stored count with 0.
    third->setInt("number_of_rows", 4);
    {
        KeltoChannelConfigDialog form;
        form.setChannel(2, third);
        EXPECT_EQ(Child<QLabel>(&form, "channelRowRange")->text(), QString("No rows available."));
        EXPECT_FALSE(Child<CNumberEdit>(&form, "numberOfRowsEdit")->isEnabled());
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_EQ(third->getInt("number_of_rows", -1), 0);

    implement.setRows(0);
    KeltoChannelConfigDialog form;
    form.setChannel(0, first);
    // With no rows on the implement there is nothing to divide the width by, and the spacing falls
    // back to a fixed 0.25.
    EXPECT_DOUBLE_EQ(form.rowSpacing(), 0.25);
}

TEST_F(ChannelForms, ConfigurationOfASectionControlledLiquidChannel)
{
    ConfigItem* module = addModule(set, 5, 5);
    // The sections and switches have to be on the module before the form reads the channel. The
    // form then counts in sections: the section field takes the place of the row field, and the
    // label changes with it.
    module->setInt("boom_sections", 4);
    module->setInt("boom_section_switches", 4);
    ConfigItem* node = Channel0(ProductKinds::eMaterialLiquid);
    node->setInt("flush_enable", 7);   // outside the list: "Enabled"
    node->setInt("valve_locking", -3); // outside the list: "Disabled"
    CImplement implement;
    implement.setSectionCount(4);
    for (int i = 0; i < 4; ++i)
        implement.setSectionWidth(i, 3.0);
    COperationsManager::SetImplementSource([&] { return &implement; });
    KeltoChannelConfigDialog form;
    form.setChannel(0, node);
    EXPECT_EQ(Child<QComboBox>(&form, "flushEnableSelect")->currentText(), QString("Enabled"));
    EXPECT_EQ(Child<QComboBox>(&form, "valveLockingSelect")->currentText(), QString("Disabled"));
    auto* sections = Child<CNumberEdit>(&form, "numberOfSectionsEdit");
    EXPECT_FALSE(sections->isHidden());
    EXPECT_TRUE(Child<CNumberEdit>(&form, "numberOfRowsEdit")->isHidden());
    EXPECT_EQ(Child<QLabel>(&form, "numberOfRowsLabel")->text(), QString("Number Sections"));
    auto* switching = Child<QComboBox>(&form, "coverageSwitchingSelect");
    // The coverage switching choice belongs to a channel without sections of its own. It shows at
    // 0 and goes away as soon as the channel has 2.
    EnterInt(sections, 0);
    EXPECT_FALSE(switching->isHidden());
    EnterInt(sections, 2);
    EXPECT_TRUE(switching->isHidden());
    EXPECT_EQ(Child<QLabel>(&form, "channelRowRange")->text(), QString("1 - 2"));
    Child<QPushButton>(&form, "okButton")->click();
    EXPECT_EQ(node->getInt("number_of_sections", 0), 2);
    // Looked up without creating it: a channel counted in sections must not gain a row count.
    EXPECT_EQ(node->getItem("number_of_rows", false), nullptr);
    EXPECT_EQ(node->getInt("flush_enable", 0), 1);
    EXPECT_EQ(node->getInt("valve_locking", 5), 0);
}

// ---------------------------------------------------------------------------
// Channel setup

TEST_F(ChannelForms, SetupMaterialChecksByModelChannelAndType)
{
    struct SCase
    {
        int model;
        int channel;
        int type;
        int code;
    };
    // Each row gives model, channel, material type and expected code, where 0 means the material
    // is allowed. The same type can be judged differently by channel: on model 2, type 4 is
    // refused on channel 2 with code 1 but allowed on channel 0.
    const SCase cases[] = {
        {2, 2, 4, 1}, {2, 0, 4, 0},  {17, 0, 1, 2}, {9, 0, 3, 5},  {7, 0, 1, 6}, {0, 0, 4, 3},
        {2, 0, 0, 4}, {0, 0, 0, 0},  {8, 1, 3, 0},  {10, 3, 1, 0}, {17, 1, 5, 0},
        // One granular type on the multifunction model, the same in both rules.
        {11, 0, 3, 0}, {11, 0, 2, 7}, {11, 0, 1, 0},
        // No model known: nothing is ruled out.
        {255, 0, 0, 0}, {255, 3, 4, 0},
    };
    // The channels start without a material (-1), so only the arguments passed to validateMaterial
    // decide the outcome.
    for (int i = 0; i < 4; ++i)
        addChannel(set, -1);
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " channel " << c.channel << " type " << c.type);
        // The model is set before the form is built, and systemModel() confirms that the form
        // picked it up. Otherwise a wrong code could come from a wrong model.
        UseModel(c.model);
        KeltoChannelSetupDialog form;
        form.setKelto(nullptr);
        EXPECT_EQ(form.systemModel(), c.model);
        EXPECT_EQ(form.validateMaterial(c.channel, c.type), c.code);
    }
}

TEST_F(ChannelForms, SetupWarnsOncePerConflictAndClearsEveryOffendingChannel)
{
    UseModel(9);
    addMaterial("Wheat", ProductKinds::eMaterialGranularFertiliser);
    addMaterial("Water", ProductKinds::eMaterialLiquid);
    ConfigItem* a = addChannel(set, 0);
    ConfigItem* b = addChannel(set, 0);
    // The material check runs inside setConfig, so the box answerer has to be there before that
    // call. One box is expected for two offending channels, since both break the same rule.
    CKeltoBoxAnswerer boxes;
    KeltoChannelSetupDialog form;
    form.setKelto(nullptr);
    form.setConfig(set->getItem("channels", false), materials());
    ASSERT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(boxes.m_texts[0],
              QString("Only Liquid materials are supported by this model.\n\nPlease review your channel configuration."));
    EXPECT_EQ(a->getInt("material", 0), -1);
    EXPECT_EQ(b->getInt("material", 0), -1);
    // Only the liquid is offered now.
    EXPECT_EQ(Entries(Child<QComboBox>(&form, "materialSelect")), (QStringList{"None", "Water"}));
}

TEST_F(ChannelForms, SetupChangesNothingWhileTheModelIsUnknown)
{
    UseModel(255);
    addMaterial("Corn", ProductKinds::eMaterialSeed);
    addMaterial("NH3", ProductKinds::eMaterialAnhydrous);
    // Two product types that a known model could object to are combined here. Both must still be
    // in place after OK, which writes the channels back.
    ConfigItem* a = addChannel(set, 0);
    ConfigItem* b = addChannel(set, 1);
    CKeltoBoxAnswerer boxes;
    KeltoChannelSetupDialog form;
    form.setKelto(nullptr);
    form.setConfig(set->getItem("channels", false), materials());
    EXPECT_TRUE(boxes.m_texts.empty());
    Child<QPushButton>(&form, "okButton")->click();
    EXPECT_EQ(a->getInt("material", -1), 0);
    EXPECT_EQ(b->getInt("material", -1), 1);
}

TEST_F(ChannelForms, SetupMonitorOnlyIsOfferedForOneSeedingChannelAndContinueWipesTheOthers)
{
    struct SCase
    {
        int model;
        int type;
        bool offered;
    };
    const SCase cases[] = {{0, 0, true}, {2, 2, true}, {8, 3, false}, {2, 1, false}, {0, 2, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " type " << c.type);
        m_root = std::make_unique<ConfigItem>("root");
        set = addCurrentWorkingSet(0x012345, c.model);
        addMaterial("Mat", c.type);
        addChannel(set, 0);
        CKeltoBoxAnswerer boxes;
        KeltoChannelSetupDialog form;
        form.setKelto(nullptr);
        form.setConfig(set->getItem("channels", false), materials());
        EXPECT_EQ(Entries(Child<QComboBox>(&form, "controlModeSelect")).contains("Monitor Only"), c.offered);
    }

    m_root = std::make_unique<ConfigItem>("root");
    set = addCurrentWorkingSet(0x012345, 0);
    addMaterial("Corn", ProductKinds::eMaterialSeed);
    addMaterial("Water", ProductKinds::eMaterialLiquid);
    ConfigItem* monitor = addChannel(set, 0);
    ConfigItem* seed = addChannel(set, 0);
    // These drive settings give the wipe something to remove: later the frequency leaf has to be
    // gone altogether, not just set to 0.
    seed->setInt("drive_type", 0);
    seed->setDouble("drive_frequency", 77.0);
    ConfigItem* liquid = addChannel(set, 1);
    CImplement implement;
    implement.setRows(12);
    implement.setSectionCount(1);
    implement.setSectionWidth(0, 9.144);
    COperationsManager::SetImplementSource([&] { return &implement; });
    // The form asks before it wipes anything, and "Continue" lets it go ahead.
    CKeltoBoxAnswerer boxes([](const QString&) { return QString("Continue"); });
    KeltoChannelSetupDialog form;
    form.setKelto(nullptr);
    form.setConfig(set->getItem("channels", false), materials());
    auto* modes = Child<QComboBox>(&form, "controlModeSelect");
    // The check also guards the index used next: Monitor Only is the fourth entry, so its index 3
    // is also the control mode that gets stored.
    ASSERT_EQ(modes->count(), 4);
    modes->setCurrentIndex(3);
    emit modes->activated(3);
    ASSERT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(monitor->getInt("control_mode", 0), 3);
    // The monitoring channel takes over the whole implement: all 12 rows and the full width of
    // 9.144. The other seed channel loses its material, rows and drive settings, while the liquid
    // channel keeps its material.
    EXPECT_EQ(monitor->getInt("number_of_rows", 0), 12);
    EXPECT_FLOAT_EQ(static_cast<float>(monitor->getDouble("channel_width", 0.0)), 9.144f);
    EXPECT_EQ(seed->getInt("material", 0), -1);
    EXPECT_EQ(seed->getInt("number_of_rows", -1), 0);
    EXPECT_EQ(seed->getItem("drive_frequency", false), nullptr);
    EXPECT_EQ(liquid->getInt("material", -1), 1);
    // A second channel is not offered Monitor Only.
    Child<QListWidget>(&form, "channelList")->setCurrentRow(2);
    EXPECT_FALSE(Entries(modes).contains("Monitor Only"));
}

TEST_F(ChannelForms, SetupCombinesTwoLiquidChannelsOfOneMaterial)
{
    UseModel(10);
    // The tags in the name show that it is escaped before it goes into the label. Put in as it is,
    // rich text would swallow the tags and show the name in bold.
    addMaterial("<b>Water</b>", ProductKinds::eMaterialLiquid);
    addMaterial("Other", ProductKinds::eMaterialLiquid);
    addChannel(set, 0);
    addChannel(set, 0);
    KeltoChannelSetupDialog form;
    form.setKelto(nullptr);
    form.setConfig(set->getItem("channels", false), materials());
    auto* combine = Child<QPushButton>(&form, "useVirtualChannelsButton");
    auto* label = Child<QLabel>(&form, "channelCombinedLabel");
    // The form is never shown, so isVisible() would be false for every widget in it. isVisibleTo()
    // tells whether the button would show once the form does.
    EXPECT_TRUE(combine->isVisibleTo(&form));
    EXPECT_EQ(label->text().toStdString(), "&lt;b&gt;Water&lt;/b&gt;: 1 &amp; 2");
    combine->click();
    // The flag sits on the channels node and not on a single channel, because it describes the
    // pair.
    EXPECT_TRUE(set->getBool("channels.use_virtual_channels", false));
    EXPECT_TRUE(label->isVisibleTo(&form));
    // Channel 2 takes another material: nothing is shared any more.
    Child<QListWidget>(&form, "channelList")->setCurrentRow(1);
    auto* material = Child<QComboBox>(&form, "materialSelect");
    const int other = material->findText("Other");
    // findText gives -1 for a missing name, and entry 0 is "None", so a real material has an index
    // above 0.
    ASSERT_GT(other, 0);
    material->setCurrentIndex(other);
    emit material->activated(other);
    EXPECT_FALSE(combine->isVisibleTo(&form));
    EXPECT_FALSE(set->getBool("channels.use_virtual_channels", true));
}

TEST_F(ChannelForms, SetupMaterialOfAnotherTypeClearsTheChannelAndManualModeClearsTheTiming)
{
    UseModel(2);
    for (const char* name : {"Liquid A", "Liquid B"})
        addMaterial(name, ProductKinds::eMaterialLiquid);
    addMaterial("Oats", ProductKinds::eMaterialGranularSeed);
    addMaterial("NH3", ProductKinds::eMaterialAnhydrous);
    ConfigItem* node = addChannel(set, 0);
    // Both values are there to be cleared, but by different events: the timing by choosing Manual,
    // the K-factor only by a material of another type.
    node->setDouble("k_factor", 300.0);
    node->setDouble("timing_adjustment", 2.5);
    CKeltoBoxAnswerer boxes;
    KeltoChannelSetupDialog form;
    form.setKelto(nullptr);
    form.setConfig(set->getItem("channels", false), materials());
    auto* material = Child<QComboBox>(&form, "materialSelect");
    auto choose = [&](const char* name) {
        const int entry = material->findText(name);
        ASSERT_GT(entry, 0) << name;
        material->setCurrentIndex(entry);
        emit material->activated(entry);
    };

    // Manual control: the precharge/delay goes to 0 with a notice.
    auto* modes = Child<QComboBox>(&form, "controlModeSelect");
    modes->setCurrentIndex(2);
    emit modes->activated(2);
    ASSERT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(boxes.m_texts[0],
              QString("When operating in Manual control mode, the Precharge/Delay is disabled and will be set to 0."));
    EXPECT_EQ(node->getInt("control_mode", 0), 2);
    EXPECT_EQ(node->getDouble("timing_adjustment", 1.0), 0.0);
    EXPECT_FALSE(Child<CNumberEdit>(&form, "timingAdjustmentEdit")->isEnabled());

    struct SStep
    {
        const char* material;
        bool keeps;
        int driveType;
        double frequency;
    };
    // The steps build on each other, so their order matters. "Liquid B" has the same type as the
    // current material and must come first, while the K-factor is still there to be kept. "Oats"
    // changes the type, removes it and brings PWM at 100, then "NH3" brings Servo at 40. A drive
    // type of -1 leaves the drive unchecked.
    const SStep steps[] = {{"Liquid B", true, -1, 0.0}, {"Oats", false, 0, 100.0}, {"NH3", false, 1, 40.0}};
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.material);
        choose(step.material);
        EXPECT_EQ(node->getItem("k_factor", false) != nullptr, step.keeps);
        if (step.driveType >= 0) {
            EXPECT_EQ(node->getInt("drive_type", -1), step.driveType);
            EXPECT_DOUBLE_EQ(node->getDouble("drive_frequency", 0.0), step.frequency);
        }
    }
    // Anhydrous runs in Auto, without precharge/delay.
    EXPECT_FALSE(modes->isEnabled());
    // Manual was chosen at the start of the test, so index 0 shows that the anhydrous material
    // itself moved the mode back.
    EXPECT_EQ(modes->currentIndex(), 0);
    EXPECT_TRUE(Child<CNumberEdit>(&form, "timingAdjustmentEdit")->isHidden());
}

TEST_F(ChannelForms, SetupHubChannelButtonOpensTheSetupWhichOpensConfigurationAndLevel)
{
    UseModel(0);
    addMaterial("Corn", ProductKinds::eMaterialSeed);
    addChannel(set, 0);
    // Channels are offered once the master has reported its modules.
    addModule(set, 0, 1);
    KeltoSetupDialog hub;
    hub.setKelto(&K());
    auto* button = Child<QPushButton>(&hub, "channelSetupButton");
    ASSERT_TRUE(button->isEnabled());
    QStringList opened;
    GuiHarness::WhenModal(
        [&](QWidget* widget) {
            opened << widget->objectName();
            // The inner handlers are armed from within the outer one, each just before the click
            // that opens its form. Every click waits until its form closes, so the names are
            // collected in opening order and the nesting unwinds by itself.
            GuiHarness::WhenModal(
                [&](QWidget* config) {
                    opened << config->objectName();
                    static_cast<QDialog*>(config)->reject();
                },
                "KeltoChannelConfigDialog");
            Child<QPushButton>(widget, "configureChannel")->click();
            GuiHarness::WhenModal(
                [&](QWidget* level) {
                    opened << level->objectName();
                    static_cast<QDialog*>(level)->reject();
                },
                "KeltoChannelProductLevelDialog");
            Child<QPushButton>(widget, "productLevelButton")->click();
            // OK closes the setup form, which lets the hub's own click return. It also makes the
            // form write its values, which rejecting it would not show.
            Child<QPushButton>(widget, "okButton")->click();
        },
        "KeltoChannelSetupDialog");
    button->click();
    EXPECT_EQ(opened, (QStringList{"KeltoChannelSetupDialog", "KeltoChannelConfigDialog",
                                   "KeltoChannelProductLevelDialog"}));
    // OK wrote the channel's shown values: the master must take them.
    EXPECT_TRUE(hub.isRestartRequired());
}

} // namespace
