// The remote output plugin and its form: the rows each output type shows,
// what OK stores (also the hidden values), the duration in milliseconds,
// Cancel after moving through the list, and deactivation choosing no output.

#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/RemoteOutput/RemoteOutputDialog.h"
#include "plugins/RemoteOutput/RemoteOutputPlugin.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// The tests work the form through its widgets and read the result in the preferences. The form
// takes its values from the preferences when it is built, so a test that changes a preference or
// wants to see a stored one builds a new form. OK writes the values back, while moving through the
// list does not. The last test uses the plugin directly and leaves the fixture's form alone.
class RemoteOutputFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        form = std::make_unique<RemoteOutputDialog>();
        // A widget counts as visible only when its parents are shown too, so the row checks need
        // the form on screen.
        ShowFrameless(form.get());
    }
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    // The name must belong to a child of the form, as the pointer found is used without a check.
    bool Shown(const char* name) { return form->findChild<QWidget*>(name)->isVisible(); }
    void Ok() { form->findChild<QPushButton*>("pushButtonOK")->click(); }

    LoggedTempRoot root;
    CPreferences preferences;
    std::unique_ptr<RemoteOutputDialog> form;
};

} // namespace

TEST_F(RemoteOutputFormTest, EachTypeShowsItsOwnRows)
{
    struct SCase { int type; bool time; bool distance; bool duration; bool within; bool lead; bool info; };
    // Types 0 and 4 show no rows at all, and no type shows both time and distance, which is why
    // those two can share one label.
    const SCase cases[] = {
        {0, false, false, false, false, false, false}, {1, true, false, true, false, false, false},
        {2, false, true, true, true, true, false},     {3, false, false, false, false, true, true},
        {4, false, false, false, false, false, false},
    };
    EXPECT_EQ(form->GetTitleLabel()->text(), "Remote Output");
    EXPECT_EQ(form->TypeBox()->count(), 5);
    EXPECT_EQ(form->TypeBox()->itemText(3), "When Within Area Feature");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Calls the handler for a highlighted entry directly, so the rows change without a new
        // selection being made.
        form->comboBoxRemoteOutput_highlighted(c.type);
        EXPECT_EQ(form->TimeInterval()->isVisible(), c.time);
        EXPECT_EQ(form->DistanceInterval()->isVisible(), c.distance);
        EXPECT_EQ(form->Duration()->isVisible(), c.duration);
        EXPECT_EQ(form->WithinDistance()->isVisible(), c.within);
        EXPECT_EQ(form->LeadTime()->isVisible(), c.lead);
        EXPECT_EQ(form->Information()->isVisible(), c.info);
        EXPECT_EQ(Shown("textLabelTimeOrDistance"), c.time || c.distance);
        if (c.time) {
            EXPECT_EQ(form->findChild<QLabel*>("textLabelTimeOrDistance")->text(), "Time");
        }
        if (c.distance) {
            EXPECT_EQ(form->findChild<QLabel*>("textLabelTimeOrDistance")->text(), "Distance");
        }
        // The unit is part of the duration's own text, as in 100 ms, so the separate label stays
        // hidden for every type.
        EXPECT_FALSE(Shown("textLabelDurationUnits"));
    }
    // Moving through the list and cancelling stores nothing.
    form->findChild<QPushButton*>("pushButtonCancel")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(preferences.m_remoteOutputType.Get(), 0);
}

// The pulse is timed in whole milliseconds, so its duration reads in whole
// milliseconds: no hundredths the output cannot keep.
TEST_F(RemoteOutputFormTest, TheDurationReadsInWholeMilliseconds)
{
    struct SCase
    {
        // The preference is kept in seconds and shown times 1000: 0.0124 s is 12.4 ms and reads 12
        // ms.
        double seconds;
        const char* shown;
    } cases[] = {{0.1, "100 ms"}, {0.25, "250 ms"}, {0.0124, "12 ms"}, {1.0, "1000 ms"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.shown);
        preferences.m_duration.Set(c.seconds);
        // The new form is never shown, which is enough here because only its text is read.
        form = std::make_unique<RemoteOutputDialog>();
        EXPECT_EQ(form->Duration()->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(RemoteOutputFormTest, OkStoresTheTypeTheMasterPinAndEveryValueShownOrNot)
{
    form->TypeBox()->setCurrentIndex(3);
    Ok();
    EXPECT_EQ(preferences.m_remoteOutputType.Get(), 3);
    // The master pin follows the type: set for type 3 here, cleared for type 0 below.
    EXPECT_TRUE(preferences.m_masterSignalPin.Get());

    form = std::make_unique<RemoteOutputDialog>();
    EXPECT_EQ(form->TypeBox()->currentIndex(), 3); // the stored type is selected
    form->TypeBox()->setCurrentIndex(1);
    // The field takes seconds although it displays milliseconds, so 0.25 is also what the
    // preference must hold.
    form->Duration()->SetDouble(0.25, 2); // entered as 250 ms
    form->WithinDistance()->SetDouble(2.0, 2); // hidden under this type
    // Type 0 hides all rows, yet OK still has to store the two values just set.
    form->TypeBox()->setCurrentIndex(0);
    Ok();
    EXPECT_EQ(preferences.m_remoteOutputType.Get(), 0);
    EXPECT_FALSE(preferences.m_masterSignalPin.Get());
    EXPECT_DOUBLE_EQ(preferences.m_duration.Get(), 0.25);
    EXPECT_DOUBLE_EQ(preferences.m_withinDistance.Get(), 2.0);
    // Nobody touched the interval, so it comes back with the 10 seconds the form started with.
    EXPECT_DOUBLE_EQ(preferences.m_timeBasedInterval.Get(), 10.0);
}

TEST_F(RemoteOutputFormTest, DeactivatingThePluginChoosesNoOutput)
{
    CRemoteOutputPlugin plugin;
    EXPECT_EQ(plugin.type(), 11);
    EXPECT_TRUE(plugin.isReady());
    // Set directly in the preferences, so the type and the pin have something to lose.
    preferences.m_remoteOutputType.Set(3);
    preferences.m_masterSignalPin.Set(true);
    // Activating must leave the chosen type as it is; only deactivating resets the type and the
    // pin together.
    plugin.setActive(true);
    EXPECT_EQ(preferences.m_remoteOutputType.Get(), 3);
    plugin.setActive(false);
    EXPECT_FALSE(plugin.isActive());
    EXPECT_EQ(preferences.m_remoteOutputType.Get(), 0);
    EXPECT_FALSE(preferences.m_masterSignalPin.Get());
}
