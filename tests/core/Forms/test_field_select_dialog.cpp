// The field selection form as the field object's select-field operation
// runs it: the buttons and the reason OK is off, new names (matched without
// capitals, trimmed, refused when the field could not open them) and their
// folders, the working-set refusal, the open that follows OK, the event
// attribute button, and the boundary setup form's flag across a selection.

#include "FieldDataTestSupport.h"

#include "core/Forms/BoundarySetupDialog.h"
#include "core/Forms/FieldSelectDialog.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace GuiHarness;

namespace {

// Each test lays out client, farm, field and event folders below Data, then calls Select, which
// opens the form through the field object and runs the test's steps while it is up. Type adds
// names through the on-screen keyboard in the same way. What the form did is then read from its
// lists, the folders on disk and the field.
class FieldSelectTest : public FieldDataFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; installing the form then lets the field object's
        // selection open it.
        FieldDataFixture::SetUp();
        CFieldSelectDialog::Install();
    }

    // Runs the selection; action acts on the form while it is open.
    bool Select(const std::function<void(CFieldSelectDialog&)>& action)
    {
        // Without this flag a form that never opened would skip every check in action, and the
        // test would pass with nothing tested.
        bool ran = false;
        WhenModal(
            [&](QWidget* w) {
                ran = true;
                auto* form = qobject_cast<CFieldSelectDialog*>(w);
                ASSERT_NE(form, nullptr);
                action(*form);
                // SelectAndOpenField returns only once the form is closed. An action that pressed
                // OK or Cancel has already hidden it; for the others this counts as a cancel.
                if (form->isVisible())
                    form->reject();
            },
            "CFieldSelectDialog");
        const bool opened = field.SelectAndOpenField();
        EXPECT_TRUE(ran);
        return opened;
    }

    // Presses the level's New and types the text into the keyboard.
    static void Type(CFieldSelectDialog& form, int level, const QString& text)
    {
        // The keyboard's answer is registered before New is pressed, because the keyboard opens
        // during that press. The text is captured by copy, so the handler does not depend on the
        // caller's variable.
        WhenModal(
            [text](QWidget* w) {
                auto* keyboard = qobject_cast<Keyboard*>(w);
                ASSERT_NE(keyboard, nullptr);
                keyboard->SetText(text);
                keyboard->okButton_clicked();
            },
            "Keyboard");
        Click(form.NewButton(level));
    }

    static QStringList Items(const QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    static QString Reason(const CFieldSelectDialog& form)
    {
        // The label is found by its object name, so renaming it in the form breaks each check of
        // the reason.
        return form.findChild<QLabel*>("labelWhyNotOK")->text();
    }
    static QPushButton* Ok(const CFieldSelectDialog& form) { return form.findChild<QPushButton*>("pushButtonOk"); }
};

TEST_F(FieldSelectTest, WithNoClientsOnlyTheClientsNewIsOffered)
{
    // No folder exists below Data, so no level has a name. The reason names the topmost missing
    // one, and New is offered only there, since a farm needs a client to be put under.
    Select([](CFieldSelectDialog& form) {
        EXPECT_EQ(form.objectName(), "FieldSelectDialog");
        EXPECT_TRUE(form.NewButton(CFieldSelectDialog::eClient)->isEnabled());
        for (int level : {CFieldSelectDialog::eFarm, CFieldSelectDialog::eField, CFieldSelectDialog::eEvent})
            EXPECT_FALSE(form.NewButton(level)->isEnabled()) << level;
        EXPECT_FALSE(Ok(form)->isEnabled());
        EXPECT_EQ(Reason(form), "No Client Name");
    });
}

TEST_F(FieldSelectTest, ATypedNameMatchesAListedOneWithoutCapitalsAndMakesNoFolder)
{
    MakeDirs(Data("Hill/North/Long/Spring"));
    Select([this](CFieldSelectDialog& form) {
        // Nothing has been chosen yet: the form starts with a name already selected at the levels
        // that have one.
        EXPECT_EQ(form.CurrentName(CFieldSelectDialog::eFarm), "North");
        Type(form, CFieldSelectDialog::eFarm, "north");
        EXPECT_EQ(Items(form.List(CFieldSelectDialog::eFarm)), QStringList({"North"}));
        EXPECT_EQ(form.CurrentName(CFieldSelectDialog::eFarm), "North");
        // The levels below follow the chosen farm again.
        EXPECT_EQ(form.CurrentName(CFieldSelectDialog::eField), "Long");
        // Blanks around a typed name go before it is matched or made.
        Type(form, CFieldSelectDialog::eFarm, "  NORTH ");
        EXPECT_EQ(Items(form.List(CFieldSelectDialog::eFarm)), QStringList({"North"}));
    });
    EXPECT_FALSE(Exists(Data("Hill/north")));
    EXPECT_FALSE(Exists(Data("Hill/NORTH")));
    // The names are read back from the folder itself, which shows that the one entry still has its
    // original capitals.
    EXPECT_EQ(QDir(QString::fromStdString(Data("Hill"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"North"}));
}

TEST_F(FieldSelectTest, ANewClientIsAppendedWithItsFolderAndEmptyLevelsBelow)
{
    MakeDirs(Data("Hill/North/Long/Spring"));
    Select([this](CFieldSelectDialog& form) {
        // The blanks must be gone both from the list and from the folder's name, which is checked
        // after the form closes.
        Type(form, CFieldSelectDialog::eClient, " Zed ");
        EXPECT_EQ(Items(form.List(CFieldSelectDialog::eClient)), QStringList({"Hill", "Zed"}));
        EXPECT_EQ(form.CurrentName(CFieldSelectDialog::eClient), "Zed");
        // Hill's farm, field and event must not stay in the lists once the new client is chosen.
        for (int level : {CFieldSelectDialog::eFarm, CFieldSelectDialog::eField, CFieldSelectDialog::eEvent})
            EXPECT_EQ(form.List(level)->count(), 0) << level;
        EXPECT_EQ(Reason(form), "No Farm Name");
        EXPECT_TRUE(form.NewButton(CFieldSelectDialog::eFarm)->isEnabled());
        // New is offered one level below the last name and no further. With a client but no farm,
        // a field would have no folder to go into.
        EXPECT_FALSE(form.NewButton(CFieldSelectDialog::eField)->isEnabled());
        // Down to an event: each New makes the folder of the names above.
        Type(form, CFieldSelectDialog::eFarm, "West");
        // This depends on the farm typed just before: each name becomes current, and that enables
        // New for the next level.
        Type(form, CFieldSelectDialog::eField, "Pond");
        Type(form, CFieldSelectDialog::eEvent, "Sow");
        EXPECT_TRUE(Ok(form)->isEnabled());
        EXPECT_EQ(Reason(form), "");
    });
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Data("Zed/West/Pond/Sow"))).isDir());
    EXPECT_FALSE(Exists(Data(" Zed ")));
    EXPECT_GE(prepareCalls, 1);
}

TEST_F(FieldSelectTest, NamesTheFieldCouldNotOpenAreRefusedWithAReason)
{
    MakeDirs(Data("Hill"));
    // Between them the names hold both kinds of slash, a leading dot, the parent folder, a control
    // character (the \t before "here") and the signs : ? * and |.
    const QString names[] = {"a/b", "a\\b", ".hidden", "..", "tab\there", "co:lon", "ques?", "star*", "pipe|"};
    Select([&](CFieldSelectDialog& form) {
        for (const QString& name : names) {
            QString shown;
            // Two handlers are waiting at once, this one and the keyboard's inside Type. They are
            // told apart by class name, so the box that follows the keyboard finds its own.
            WhenModal(
                [&shown](QWidget* w) {
                    shown = w->findChild<QLabel*>("messageLabel") ? w->findChild<QLabel*>("messageLabel")->text()
                                                                  : QString();
                    if (shown.isEmpty()) {
                        for (QLabel* label : w->findChildren<QLabel*>())
                            shown += label->text();
                    }
                    // Rejecting the dialog closes the box whatever buttons it has.
                    static_cast<QDialog*>(w)->reject();
                },
                "CMessageBox");
            Type(form, CFieldSelectDialog::eFarm, name);
            EXPECT_TRUE(shown.contains("Not a folder name")) << name.toStdString() << " " << shown.toStdString();
            EXPECT_EQ(form.List(CFieldSelectDialog::eFarm)->count(), 0) << name.toStdString();
        }
    });
    // Hidden entries are included, as a folder made for ".hidden" would otherwise go unnoticed.
    EXPECT_EQ(QDir(QString::fromStdString(Data("Hill"))).entryList(QDir::AllEntries | QDir::Hidden |
                                                                    QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(Exists(Data("Hill/a")));
    EXPECT_FALSE(Exists(Real("/mnt/cardext/Tillnav/b")));
}

TEST_F(FieldSelectTest, AnImplementWithoutWidthKeepsOkOff)
{
    // All four levels have a name, so the missing width is the only thing left that can keep OK
    // off.
    MakeDirs(Data("Hill/North/Long/Spring"));
    implement.setApplicationWidth(0.0);
    Select([](CFieldSelectDialog& form) {
        EXPECT_FALSE(Ok(form)->isEnabled());
        EXPECT_EQ(Reason(form), "Implement has no application width");
    });
}

TEST_F(FieldSelectTest, TheWorkingSetRefusalPostsItsBoxAndTheFormStays)
{
    MakeDirs(Data("Hill/North/Long/Spring"));
    workingSetRefuses = true;
    workingSetText = "Configuring WSMT...";
    // The probe is there before OK is pressed, so the posted box cannot be missed.
    BusProbe probe({kMessageBoxMessage});
    const bool opened = Select([&](CFieldSelectDialog& form) {
        ASSERT_TRUE(Ok(form)->isEnabled());
        Click(Ok(form));
        ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
        // The wait above has made sure that a message is there, so taking the first one is valid.
        const auto* box = static_cast<const SMessageBoxDataMessage*>(probe.Of(kMessageBoxMessage)[0].message.get());
        ASSERT_TRUE(box->m_pRequest);
        EXPECT_EQ(box->m_pRequest->m_nRequestId, 58445);
        EXPECT_EQ(box->m_pRequest->m_Heading, "Unable to open field due to the Working Set state.");
        EXPECT_EQ(box->m_pRequest->m_Text, "Configuring WSMT...");
        EXPECT_TRUE(form.isVisible());
        // Once the working set is ready, OK is taken.
        workingSetRefuses = false;
        // The same form is used for the second try: a refusal leaves the chosen names in place,
        // and a press of OK is enough once the working set allows it.
        Click(Ok(form));
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(field.IsOpen());
    EXPECT_EQ(field.GetClientName(), "Hill");
    EXPECT_EQ(field.GetFarmName(), "North");
    EXPECT_EQ(field.GetFieldName(), "Long");
    EXPECT_EQ(field.GetEventName(), "Spring");
}

TEST_F(FieldSelectTest, EventAttributesRunThroughTheInstalledForm)
{
    MakeDirs(Data("Hill/North/Long/Spring"));
    const bool opened = Select([this](CFieldSelectDialog& form) {
        Click(form.findChild<QPushButton*>("pushButtonRKEventAttributes"));
        EXPECT_EQ(eventAttributeRuns, 1);
        // Cancel closes the form here, so Select has nothing left to reject, and the field must
        // stay closed.
        Click(form.findChild<QPushButton*>("pushButtonCancel"));
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(field.IsOpen());
}

TEST_F(FieldSelectTest, TheBoundaryChoiceHoldsUntilTheNextSelection)
{
    // Opens a new form each time and returns the choice it showed before anything was changed,
    // which is the value held by the field. A choose of -1 leaves the list alone, and index 0 is
    // "Disabled".
    auto run = [this](int choose, bool ok) {
        QString shown;
        WhenModal([&](QWidget* w) {
            auto* list = w->findChild<QComboBox*>("boundaryEnableDisableComboBox");
            ASSERT_NE(list, nullptr);
            shown = list->currentText();
            if (choose >= 0)
                list->setCurrentIndex(choose);
            Click(w->findChild<QPushButton*>(ok ? "okButton" : "cancelButton"));
        });
        CBoundarySetupDialog form;
        form.exec();
        return shown;
    };
    EXPECT_EQ(run(-1, true), "Enabled");
    EXPECT_TRUE(field.GetBoundariesEnabled()) << "OK without a change keeps the value";
    EXPECT_EQ(run(0, false), "Enabled");
    EXPECT_TRUE(field.GetBoundariesEnabled()) << "Cancel changes nothing";
    // The form still shows "Enabled" because the cancelled choice before was dropped. The change
    // made now shows up only in the next run.
    EXPECT_EQ(run(0, true), "Enabled");
    EXPECT_FALSE(field.GetBoundariesEnabled());
    EXPECT_EQ(run(-1, true), "Disabled");
    // The action does nothing, so Select cancels the form. Even a cancelled selection puts the
    // flag back to enabled.
    Select([](CFieldSelectDialog&) {});
    EXPECT_EQ(run(-1, false), "Enabled");
}

} // namespace
