// The NMEA output settings form (the preferences it edits, the choices it
// disables while the output is off) and the port settings form (its four
// lists preset and read back as serial parameter codes); the title bars of
// these and of the GPS status form.
#include "core/Receiver/GPSStatusDialog.h"
#include "core/Receiver/NMEAOutputSettingsDialog.h"
#include "core/Receiver/PortSettingsDialog.h"

#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace GuiHarness;

namespace {

// Each test builds its own form against a freshly created system and drives it with posted clicks,
// so a result is waited for rather than read straight after a click. The temporary root is a
// member, so it exists before SetUp creates the system and is still there when TearDown destroys
// it.
class PortAndOutputFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        // A fatal failure here makes gtest skip the test body, which uses g_pPreferences without
        // checking it.
        ASSERT_NE(g_pPreferences, nullptr);
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp in reverse, and modals a test left open are closed while the
        // system still exists.
        CloseModals();
        CSystem::destroy();
        GuiTest::TearDown();
    }

    static QStringList Sentences() { return {"pushButtonGGA", "pushButtonGSA", "pushButtonGST", "pushButtonVTG", "pushButtonZDA"}; }

    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list; the row must be in view, as nothing scrolls to it. A failed assertion leaves only this
    // helper, and the calling test goes on.
    static void SelectRow(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        PostClick(list->viewport(), list->visualItemRect(found.first()).center());
        ASSERT_TRUE(ProcessUntil([&] { return list->currentItem() == found.first(); }));
    }

    // Reads the stored preference, not the button. Slots do not follow the order of Sentences():
    // after GGA and ZDA are stored, slots 1 and 6 are the ones expected to be set.
    bool Enable(int slot) const { return g_pPreferences->m_nmeaMessageOutputEnable[slot].Get(); }

    LoggedTempRoot m_root{8};
};

TEST_F(PortAndOutputFormsTest, FreshPreferencesOpenOffWithTheSentencesDisabled)
{
    CNMEAOutputSettingsDialog form;
    ShowFrameless(&form);
    auto* baud = form.findChild<QListWidget*>("listBoxBaudRate");
    auto* rate = form.findChild<QListWidget*>("listBoxOutputRate");
    ASSERT_NE(baud, nullptr);
    ASSERT_NE(rate, nullptr);
    // Both lists need a current row even while the output is off: currentItem() is null without
    // one and is dereferenced here.
    EXPECT_EQ(baud->currentItem()->text(), "9600");
    EXPECT_EQ(rate->currentItem()->text(), "Off");
    EXPECT_EQ(rate->count(), 8);
    EXPECT_FALSE(baud->isEnabled());
    for (const QString& name : Sentences()) {
        auto* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_FALSE(button->isChecked());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->size(), QSize(128, 48));
    }
    EXPECT_EQ(form.GetTitleLabel()->text(), "NMEA Message Output Settings");
}

TEST_F(PortAndOutputFormsTest, ARateEnablesTheChoicesAndOffKeepsThem)
{
    CNMEAOutputSettingsDialog form;
    ShowFrameless(&form);
    auto* rate = form.findChild<QListWidget*>("listBoxOutputRate");
    auto* gga = form.findChild<QPushButton*>("pushButtonGGA");
    auto* zda = form.findChild<QPushButton*>("pushButtonZDA");
    // A rate has to come first: the sentence buttons start disabled, and Qt lets a disabled button
    // take no clicks.
    SelectRow(rate, "1 Hz");
    EXPECT_TRUE(gga->isEnabled());
    EXPECT_TRUE(form.findChild<QListWidget*>("listBoxBaudRate")->isEnabled());
    PostClick(gga);
    PostClick(zda);
    ASSERT_TRUE(ProcessUntil([&] { return gga->isChecked() && zda->isChecked(); }));
    // Off disables the buttons but leaves them checked, so going back to 1 Hz before OK stores GGA
    // and ZDA without another click.
    SelectRow(rate, "Off");
    EXPECT_FALSE(gga->isEnabled());
    EXPECT_TRUE(gga->isChecked());
    SelectRow(rate, "1 Hz");
    PostClick(form.findChild<QPushButton*>("pushButtonOK"));
    ASSERT_TRUE(ProcessUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The stored numbers are codes, not rates: 4 for 1 Hz, and 2 for the 9600 baud that was preset
    // and not touched.
    EXPECT_EQ(g_pPreferences->m_nmeaOutputMessageRate.Get(), 4);
    EXPECT_EQ(g_pPreferences->m_nmeaOutputBaudRate.Get(), 2);
    EXPECT_TRUE(Enable(1));
    EXPECT_TRUE(Enable(6));
    for (int slot : {3, 5, 11})
        EXPECT_FALSE(Enable(slot)) << slot;

    // A second form shows what was stored.
    CNMEAOutputSettingsDialog again;
    // This form is not shown, so its constructor must already have loaded the stored values.
    EXPECT_TRUE(again.findChild<QPushButton*>("pushButtonGGA")->isChecked());
    EXPECT_TRUE(again.findChild<QPushButton*>("pushButtonGGA")->isEnabled());
    EXPECT_EQ(again.findChild<QListWidget*>("listBoxOutputRate")->currentItem()->text(), "1 Hz");
}

TEST_F(PortAndOutputFormsTest, CancelStoresNothing)
{
    CNMEAOutputSettingsDialog form;
    ShowFrameless(&form);
    SelectRow(form.findChild<QListWidget*>("listBoxOutputRate"), "5 Hz");
    SelectRow(form.findChild<QListWidget*>("listBoxBaudRate"), "38400");
    PostClick(form.findChild<QPushButton*>("pushButtonVTG"));
    // Gives the posted clicks time to be handled while the form is still open, so that Cancel has
    // a changed choice to drop.
    ProcessEvents(20);
    PostClick(form.findChild<QPushButton*>("pushButtonCancel"));
    ASSERT_TRUE(ProcessUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(g_pPreferences->m_nmeaOutputMessageRate.Get(), 0);
    EXPECT_EQ(g_pPreferences->m_nmeaOutputBaudRate.Get(), 2);
    EXPECT_FALSE(Enable(3));
}

TEST_F(PortAndOutputFormsTest, ThePortFormReturnsItsPresetsAsCodes)
{
    struct Case
    {
        // When false, setPortSettings is not called and the row checks the form's own start
        // entries.
        bool preset;
        int in[4];
        int out[4];
        const char* shown[4];
    };
    // The arrays run in the order baud, parity, data bits, stop bits, as do the setter, the getter
    // and the list names below. The numbers are codes, not the values shown: data bits 0 shows as
    // 5 in the second row, and stop bits 0 shows as 1 in the first.
    const Case cases[] = {
        {false, {0, 0, 0, 0}, {4, 0, 3, 0}, {"38400", "None", "8", "1"}},
        {true, {1, 2, 0, 2}, {1, 2, 0, 2}, {"4800", "Even", "5", "2"}},
        // Codes outside a list leave its entry as it was.
        {true, {9, -1, 7, 3}, {4, 0, 3, 0}, {"38400", "None", "8", "1"}},
    };
    const char* const lists[] = {"listBoxBaudRate", "listBoxParity", "listBoxDataBits", "listBoxStopBits"};
    for (const Case& c : cases) {
        CPortSettingsDialog form;
        if (c.preset)
            form.setPortSettings(c.in[0], c.in[1], c.in[2], c.in[3]);
        ShowFrameless(&form);
        for (int i = 0; i < 4; ++i) {
            auto* list = form.findChild<QListWidget*>(lists[i]);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->currentItem()->text(), c.shown[i]) << lists[i];
        }
        PostClick(form.findChild<QPushButton*>("buttonOK"));
        ASSERT_TRUE(ProcessUntil([&] { return !form.isVisible(); }));
        ASSERT_EQ(form.result(), QDialog::Accepted);
        // No row expects -9, so an argument that getPortSettings leaves unwritten is caught.
        int baud = -9, parity = -9, bits = -9, stop = -9;
        form.getPortSettings(baud, parity, bits, stop);
        EXPECT_EQ(baud, c.out[0]);
        EXPECT_EQ(parity, c.out[1]);
        EXPECT_EQ(bits, c.out[2]);
        EXPECT_EQ(stop, c.out[3]);
    }
    CPortSettingsDialog form;
    EXPECT_EQ(form.findChild<QPushButton*>("buttonOK")->geometry(), QRect(500, 420, 128, 48));
    EXPECT_EQ(form.findChild<QPushButton*>("buttonCancel")->geometry(), QRect(10, 420, 128, 48));
    EXPECT_EQ(form.GetTitleLabel()->text(), "Port Settings");
}

} // namespace

// The three receiver forms set their body in 16 pixels; their title bars keep
// the bold 24 pixels of every other form's bar.
TEST_F(PortAndOutputFormsTest, TitleBarsKeepTheirBoldFontOverTheBodyFont)
{
    struct SCase
    {
        const char* title;
        // A factory rather than a form, so each dialog is built inside the loop and destroyed
        // before the next one is made.
        std::function<std::unique_ptr<CBaseDialog>()> make;
    };
    const SCase cases[] = {
        {"GPS Status", [] { return std::make_unique<CGPSStatusDialog>(); }},
        {"NMEA Message Output Settings", [] { return std::make_unique<CNMEAOutputSettingsDialog>(); }},
        {"Port Settings", [] { return std::make_unique<CPortSettingsDialog>(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<CBaseDialog> form = c.make();
        QLabel* bar = form->GetTitleLabel();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.title);
        EXPECT_EQ(bar->font().pixelSize(), 24);
        EXPECT_TRUE(bar->font().bold());
        // A null name matches any button, and the direct-children option keeps out buttons nested
        // in other widgets.
        auto* ok = form->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->font().pixelSize(), 16) << "the body's font";
    }
}
