// The design selection form: its widgets, OK only once a design is
// highlighted, the name of the last one highlighted, and "No Design".

#include "plugins/GDControl/SelectDesignDialog.h"

#include "GuiHarness.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

using namespace GuiHarness;

// Exercises the design picker by finding its widgets by object name and highlighting rows in its
// list. Two tests build the form directly and read the OK button and GetSelectedDesign after a
// change; the third goes through the static Choose, which runs the form modally, so its presses
// come from a callback armed beforehand.
class SelectDesignDialogTest : public GuiTest
{
};

TEST_F(SelectDesignDialogTest, TheFormHasItsWidgetsAndOkWaitsForAHighlight)
{
    CSelectDesignDialog form;
    EXPECT_EQ("CSelectDesignDialog", form.objectName());
    EXPECT_EQ(QSize(640, 480), form.size());
    ASSERT_NE(nullptr, form.GetTitleLabel());
    EXPECT_EQ("Select Design", form.GetTitleLabel()->text());
    auto* ok = form.findChild<QPushButton*>("pushButtonOK");
    auto* cancel = form.findChild<QPushButton*>("pushButtonCancel");
    auto* list = form.findChild<QListWidget*>("listBoxAvailableDesigns");
    ASSERT_TRUE(ok && cancel && list);
    ASSERT_NE(nullptr, form.findChild<QLabel*>("labelBlurb"));
    EXPECT_EQ("Available Designs", form.findChild<QLabel*>("labelDesigns")->text());
    EXPECT_EQ("No Design", cancel->text());
    EXPECT_EQ("OK", ok->text());
    EXPECT_EQ(2 * ok->width(), cancel->width());
    EXPECT_LT(cancel->x(), ok->x());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(form.GetSelectedDesign().isEmpty());

    form.SetDesignList({"north.gps", "south.gps", "east.gps"});
    ASSERT_EQ(3, list->count());
    EXPECT_EQ("south.gps", list->item(1)->text());
    // Nothing is chosen for the driver: OK waits for a highlight.
    EXPECT_EQ(-1, list->currentRow());
    // Qt keeps the current row and the selection apart, so both have to be empty.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(form.GetSelectedDesign().isEmpty());
    list->setCurrentRow(2);
    EXPECT_TRUE(ok->isEnabled());
    list->setCurrentRow(1);
    // Row 1 replaces the highlight of row 2, so the name must not stay at east.gps.
    EXPECT_EQ("south.gps", form.GetSelectedDesign());
}

TEST_F(SelectDesignDialogTest, ShownAndActiveTheFormStillWaitsForTheDriversHighlight)
{
    // As the levelling plugin runs it: the list given, then the form shown
    // and made the active window, which gives the list the focus.
    CSelectDesignDialog form;
    form.SetDesignList({"north.gps", "south.gps"});
    ShowFrameless(&form);
    form.activateWindow();
    // The focus arrives with the events handled here. A Qt item view that gains focus without a
    // current item makes one current by itself, which is the case checked below; without this wait
    // the checks would prove nothing.
    ProcessEvents(50);
    const auto* list = form.findChild<QListWidget*>("listBoxAvailableDesigns");
    const auto* ok = form.findChild<QPushButton*>("pushButtonOK");
    ASSERT_TRUE(list && ok);
    EXPECT_EQ(-1, list->currentRow()) << "a design was made current without a touch";
    EXPECT_FALSE(ok->isEnabled()) << "OK would load a design the driver did not highlight";
    EXPECT_TRUE(form.GetSelectedDesign().isEmpty());
}

TEST_F(SelectDesignDialogTest, ChooseGivesTheAcceptedNameAndNothingOnNoDesign)
{
    struct Case {
        const char* press;
        int highlight;
        bool accepted;
        const char* name;
    };
    const Case cases[] = {{"OK", 2, true, "c.gps"}, {"OK", 0, true, "a.gps"}, {"No Design", 1, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        ModalWatchdog watchdog;
        // Armed before Choose, which does not return until the form is closed. The callback holds
        // c by reference, which works because the call ends within the same pass of the loop.
        WhenModal(
            [&c](QWidget* modal) {
                modal->findChild<QListWidget*>("listBoxAvailableDesigns")->setCurrentRow(c.highlight);
                Click(FindButton(modal, QString::fromLatin1(c.press)));
            },
            "CSelectDesignDialog");
        // A fresh string for each case, so a name left by an accepted case cannot pass for the
        // next result. With No Design, row 1 is highlighted first, yet b.gps must not come out.
        QString chosen;
        EXPECT_EQ(c.accepted, CSelectDesignDialog::Choose({"a.gps", "b.gps", "c.gps"}, chosen));
        EXPECT_EQ(QString::fromLatin1(c.name), chosen);
    }
    // No names: no form at all.
    QString chosen;
    EXPECT_FALSE(CSelectDesignDialog::Choose({}, chosen));
    EXPECT_EQ(0, CloseModals());
}

} // namespace
