// The edit vehicle form without a steering controller, as Manual Guidance
// opens it: the map's vehicle icons drawn in the chosen colour, and OK
// storing the icon, colour, smoothing radius and nudge increment (in
// inches on an imperial display, with the program's one inch).

#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

// Puts the preferences into a known state before a form is built: no steering, colour 2, icon 3
// and a smoothed radius of 25. Tests override single values first and then create the dialog,
// which takes its fields from them.
class PlainVehicleFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The icon shapes have to exist before a form draws its tiles, so this precedes the
        // drawing service.
        BuildVectorIconSet();
        SGuiServices services;
        // Tiles are drawn by the map's own routine, so the tests can look for real colours in
        // their pixels.
        services.drawVehicleIcon = [](int icon, QPainter& painter, int colour) { DrawVectorIcon(icon, painter, colour); };
        GuiServices::Install(services);
        preferences.m_steerline.Set(false);
        preferences.m_vechicleColour.Set(2);
        preferences.m_vechicleIcon.Set(3);
        preferences.m_smoothedTurnRadius.Set(25.0);
        preferences.m_curveSmoothing.Set(true);
    }
    void TearDown() override
    {
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // Pixels of a tile in the colour of that number.
    static int ColourPixels(const QComboBox* icons, int tile, int colour)
    {
        const QImage image = icons->itemIcon(tile).pixmap(64, 64).toImage();
        // Alpha is forced to full on both sides, so only red, green and blue are compared. Blended
        // edge pixels do not match exactly, which is why the tests ask for more than 20 hits and
        // not for an exact number.
        const QRgb wanted = VectorIconColour(colour) | 0xff000000u;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) | 0xff000000u) == wanted ? 1 : 0;
        return n;
    }

    TempRoot root;
    CPreferences preferences;
};

} // namespace

TEST_F(PlainVehicleFormTest, TheIconsShowTheChosenColourAndOkStoresTheSettings)
{
    preferences.m_globalSettingsUnits.Set(1);
    preferences.m_nudgeIncrement.Set(0.1525);
    CEditVehicleDialog form;
    form.SetControllerType(1);
    ShowFrameless(&form);
    EXPECT_FALSE(form.IsSteeringMode());
    EXPECT_FALSE(form.findChild<QFrame*>("frameSteerlineEditVehicle")->isVisible());
    EXPECT_TRUE(form.findChild<QFrame*>("frameNonSteerLine")->isVisible());
    EXPECT_FALSE(form.findChild<QPushButton*>("pushButtonSaveConfig")->isVisible());
    QPushButton* ok = form.findChild<QPushButton*>("pushButtonSet");
    EXPECT_EQ(ok->text(), "OK");
    QComboBox* colours = form.GetColourList();
    QComboBox* icons = form.GetIconList();
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(colours->count(), 5);
    EXPECT_EQ(colours->geometry(), QRect(158, 70, 64, 64));
    EXPECT_EQ(icons->geometry(), QRect(220, 70, 128, 64));
    EXPECT_EQ(colours->currentIndex(), 2);
    EXPECT_EQ(icons->currentIndex(), 3);
    ASSERT_EQ(icons->count(), 5);
    for (int tile = 0; tile < 5; ++tile) {
        // Each tile must contain the chosen colour and none of another, so a tile left in an old
        // colour fails one of the two checks.
        EXPECT_GT(ColourPixels(icons, tile, 2), 20) << "tile " << tile;
        EXPECT_EQ(ColourPixels(icons, tile, 3), 0) << "tile " << tile;
    }
    // Yellow, which the list's white base does not hold.
    colours->setCurrentIndex(3);
    // Qt emits activated only when the user picks an entry, not from setCurrentIndex, so the
    // signal is sent by hand to have the icons redrawn.
    emit colours->activated(3);
    EXPECT_EQ(icons->currentIndex(), 3) << "the icon choice stays";
    for (int tile = 0; tile < 5; ++tile) {
        EXPECT_GT(ColourPixels(icons, tile, 3), 20) << "tile " << tile;
        EXPECT_EQ(ColourPixels(icons, tile, 2), 0) << "tile " << tile;
    }
    // No signal is needed this time: OK reads the list's current index, and 1 is what ends up
    // stored.
    icons->setCurrentIndex(1);

    // 0.1525 m is just over six inches: the field holds six.
    EXPECT_DOUBLE_EQ(form.GetNudgeEdit()->GetDouble(), 6.0);
    // The field is hidden here, yet OK still stores its value, as the last check shows.
    EXPECT_FALSE(form.GetNudgeEdit()->isVisible());
    EXPECT_TRUE(form.GetRadiusEdit()->isEnabled());
    ok->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(preferences.m_vechicleColour.Get(), 3);
    EXPECT_EQ(preferences.m_vechicleIcon.Get(), 1);
    EXPECT_NEAR(preferences.m_smoothedTurnRadius.Get(), 25.0, 1e-5);
    // The stored value is the rounded one: 6 * 0.0254 = 0.1524, not the 0.1525 the preference
    // started with. The tolerance is narrow enough to tell them apart.
    EXPECT_NEAR(preferences.m_nudgeIncrement.Get(), 6 * 0.0254, 1e-6);
}

TEST_F(PlainVehicleFormTest, MetricNudgeIsKeptInMetresAndTheImplementHasNoIcon)
{
    preferences.m_globalSettingsUnits.Set(0);
    preferences.m_nudgeIncrement.Set(0.05);
    preferences.m_curveSmoothing.Set(false);
    CEditVehicleDialog form;
    form.SetControllerType(4);
    ShowFrameless(&form);
    EXPECT_FALSE(form.GetIconList()->isVisible());
    EXPECT_TRUE(form.GetColourList()->isVisible());
    EXPECT_NEAR(form.GetNudgeEdit()->GetDouble(), 0.05, 1e-6);
    // The radius can be edited only while curve smoothing is on; the test above has it on and
    // finds the field enabled.
    EXPECT_FALSE(form.GetRadiusEdit()->isEnabled());
    EXPECT_EQ(form.findChild<QLabel*>("textLabelNudgeTrimIncrement")->text(), "Nudge/Trim increment (metres)");
    form.findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // A second form is needed to show that OK keeps a metric value unrounded. It is never shown,
    // since click() also works on a hidden button. The colour was not touched and must still be
    // the 2 from SetUp.
    preferences.m_nudgeIncrement.Set(0.02);
    CEditVehicleDialog again;
    again.SetControllerType(4);
    again.findChild<QPushButton*>("pushButtonSet")->click();
    EXPECT_NEAR(preferences.m_nudgeIncrement.Get(), 0.02, 1e-6);
    EXPECT_EQ(preferences.m_vechicleColour.Get(), 2);
}

TEST_F(PlainVehicleFormTest, ManualGuidanceOpensTheFormForTheVehicleOnly)
{
    ModalWatchdog watchdog(20000);
    ManualGuidancePlugin vehicle(2);
    int opened = 0;
    int controller = -1;
    // Registered before runSetup, which does not return until the form is closed, so the form has
    // to be operated from this callback.
    WhenModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<CEditVehicleDialog*>(modal);
            ASSERT_NE(form, nullptr);
            ++opened;
            controller = form->GetController();
            form->GetColourList()->setCurrentIndex(1);
            form->findChild<QPushButton*>("pushButtonSet")->click();
        },
        "CEditVehicleDialog");
    EXPECT_TRUE(vehicle.hasSetup(0));
    vehicle.runSetup(true, 0);
    EXPECT_EQ(opened, 1);
    // The form receives controller type 1, not the plugin's own type 2.
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(preferences.m_vechicleColour.Get(), 1);

    // The implement's plugin has no such page: nothing opens (a modal left
    // open would fail the test).
    ManualGuidancePlugin implement(4);
    EXPECT_FALSE(implement.hasSetup(0));
    implement.runSetup(true, 0);
    EXPECT_EQ(opened, 1);
}
