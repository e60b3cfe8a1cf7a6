// The edit vehicle form against a real steering manager and the scripted
// controller: the model table asked for and shown sorted with the saved
// model marked, a model chosen by its place in the controller's table and
// the controller reset; a database profile uploaded byte for byte; the
// controller's configuration saved to a card file (advanced for an "adv"
// name, after the overwrite question for an existing file); names that
// would leave the folder refused; messages for the other controller left
// alone.

#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/GUI/VehicleProfiles.h"
#include "core/Preferences/PreferencesEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

using namespace SteeringTest;
using namespace GuiHarness;

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Fills the buffer with printable bytes from '!' to 'z', without spaces or line breaks. Since 7
// and 90 share no factor, the sequence repeats only after 90 bytes, and the seed shifts its start:
// with seed 3 the first byte is '$' and the byte at 13 is '%' (91 + 3 = 94, and 94 % 90 = 4). A
// lost, shifted or swapped byte therefore shows up in a comparison.
Bytes Pattern(std::size_t size, unsigned seed)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>('!' + (i * 7u + seed) % 90u);
    return out;
}

// The manager is built on the port and the scripted controller, and the timer drives the manager.
// They are declared in that order, so that even plain destruction would take the users down before
// what they use.
class EditVehicleTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A failed assertion here ends the set-up, and the test body is then skipped, but TearDown
        // still runs. It must therefore cope with a form and a manager that were never created.
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        SGuiServices services;
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
        // Answer 0 is the one that goes ahead: with it the change reaches Accepted, and an
        // existing file is overwritten.
        boxes.AnswerBox(CEditVehicleDialog::kChangeQuestionId, 0);
        boxes.AnswerBox(CEditVehicleDialog::kOverwriteQuestionId, 0);
        boxes.Start(QThread::NormalPriority);
        preferences.m_steerline.Set(true);
        ScriptFullController(m_controller);
        // Replaces the model list after the general script has run. The empty second entry and the
        // unsorted order make table places differ from list rows: "Alpha" is place 2 in the table
        // but row 0 in the sorted list, so a test can tell which of the two was sent.
        m_controller.vehicleModels = {"Zeta 7", "", "Alpha", "Mid 2"};
        std::filesystem::create_directories(VehicleProfiles::DatabaseFolder().toStdString());
        std::filesystem::create_directories(VehicleProfiles::SavedConfigFolder().toStdString());
    }
    void TearDown() override
    {
        // The order matters. The timer's handler dereferences the manager without a null check, so
        // the timer has to stop before the manager is released, and the form goes first while
        // everything it may talk to is still there.
        form.reset();
        m_tasks.stop();
        m_manager.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // The manager runs its task on the GUI thread, 10 ms of its clock a tick.
    CWiredManager& StartManager()
    {
        // Call this once per test. A second call would connect a second handler to the same timer,
        // and each tick would then advance the clock and run the task twice.
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller);
        m_manager->cardReady = true;
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            // The clock moves before the task runs, so each pass of the task sees time that has
            // gone on since the last one.
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        // With a 1 ms interval the manager's clock can run up to ten times as fast as real time,
        // which shortens any delay measured on it.
        m_tasks.start(1);
        // EXPECT is used because ASSERT needs a function that returns void. A manager that never
        // gets ready is reported here, but the test still goes on.
        EXPECT_TRUE(ProcessUntil([&] { return m_manager->IsReady(); }, 20000)) << m_root.logText();
        return *m_manager;
    }
    // The form as the setup page opens it, once the table has come.
    CEditVehicleDialog& Open(int controller = 1)
    {
        form = std::make_unique<CEditVehicleDialog>();
        // The type is set before the form is shown, because it decides which controller the form
        // asks for its table: 1 for the vehicle's, 4 for the implement's.
        form->SetControllerType(controller);
        ShowFrameless(form.get());
        // The panel stays disabled until a table for the form's own controller arrives, so its
        // enabling marks the end of the wait. A test without a manager can't use this helper, as
        // no table would come by itself.
        EXPECT_TRUE(ProcessUntil([&] { return Panel()->isEnabled(); }, 10000));
        return *form;
    }
    // Widgets are found by object name, and the tests use the results mostly without a null check.
    // Renaming a widget in the form means changing the name here too.
    QFrame* Panel() const { return form->findChild<QFrame*>("frameSteerlineEditVehicle"); }
    QComboBox* Models() const { return form->findChild<QComboBox*>("comboBoxVehicleList"); }
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QStringList Items() const
    {
        QStringList out;
        for (int i = 0; i < Models()->count(); ++i)
            out << Models()->itemText(i);
        return out;
    }
    // The one model-select command the form sent, once the bus has brought it.
    std::shared_ptr<SSX_CommandMessage<SSX_VehicleModelSelectCommand>> ModelSelect()
    {
        // The count has to be exactly 1, so null means that no command came or that a surplus one
        // was sent. Callers assert on the pointer before reading it.
        if (!ProcessUntil([&] { return boxes.Count(kSteeringCommandMessage, eSX_VehicleModelSelectCommand) == 1; },
                          5000))
            return nullptr;
        return boxes.Last<SSX_CommandMessage<SSX_VehicleModelSelectCommand>>(kSteeringCommandMessage,
                                                                           eSX_VehicleModelSelectCommand);
    }
    // This is also true before a transfer has begun. A wait on it needs a second sign that the
    // transfer took place, such as an upload page reached or the full file size on disk.
    bool TransferDone() { return !m_manager->IsConfigTransferActive(); }
    std::size_t FileRequests(int id) const { return boxes.Count(kIOPortMessage, id); }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CPreferences preferences;
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController m_controller;
    std::unique_ptr<CWiredManager> m_manager;
    // Declared after the manager and so destroyed before it, which leaves no tick that could reach
    // a manager already gone.
    QTimer m_tasks;
    // Answers the form's questions and logs its commands and file requests.
    CSteeringResponder boxes{9};
    std::unique_ptr<CEditVehicleDialog> form;
};

} // namespace

TEST_F(EditVehicleTest, TheControllersModelsAreShownSortedAndTheChoiceGoesByItsPlaceInTheTable)
{
    StartManager();
    // Set after the manager's set-up, which names the controller's own model.
    preferences.m_steerlineControllerVehicleModel.Set("Mid 2.");
    CEditVehicleDialog& f = Open();
    // The last argument narrows the count to controller 1. The form must ask for the table once,
    // not repeatedly while it waits.
    EXPECT_TRUE(ProcessUntil(
        [&] { return boxes.Count(kSteeringCommandMessage, eSX_RequestVehicleModelStringTable, 1) == 1; }, 5000));
    // The form keeps the table as sent, with its empty entry, since dropping it would shift the
    // places behind it. Only the visible list leaves it out and sorts the rest.
    EXPECT_EQ(f.GetModelTable(), (QStringList{"Zeta 7", "", "Alpha", "Mid 2"}));
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Mid 2", "Zeta 7"}));
    EXPECT_EQ(Models()->currentText(), "Mid 2") << "the saved model without its full stop";
    EXPECT_FALSE(f.findChild<QLabel*>("textLabelInitMessage")->isVisible());
    // The marked model is the one already saved, so there is nothing to set until the user picks a
    // model.
    EXPECT_FALSE(Button("pushButtonSet")->isEnabled());

    // Tables for the other controller, or with another id, change nothing.
    BusProbe probe({kSteeringInfoMessage});
    // The first message has the right id but the implement's purpose, and the second has the right
    // controller but id 33. Each differs in one field, so both checks in the form are exercised
    // separately.
    g_Dispatcher.Publish(std::make_shared<SSX_VehicleModelStringTableMessage>(
        kSteeringInfoMessage, eSX_VehicleModelStringTable, eSteeringPurposeImplement, QStringList{"Other"}));
    g_Dispatcher.Publish(std::make_shared<SSX_VehicleModelStringTableMessage>(kSteeringInfoMessage, 33, 1,
                                                                              QStringList{"Other"}));
    // Without the flush, the unchanged list below could mean merely that the messages had not been
    // delivered yet.
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(Items(), (QStringList{"Alpha", "Mid 2", "Zeta 7"}));
    EXPECT_EQ(f.GetModelTable().size(), 4);

    // Qt sends textActivated only for a user's choice, not for a change made by code, so the test
    // emits it directly.
    emit Models()->textActivated("Alpha");
    // "Alpha" is third in {"Zeta 7", "", "Alpha", "Mid 2"}, hence index 2, although it stands
    // first in the list.
    EXPECT_EQ(f.GetSelectedIndex(), 2);
    ASSERT_TRUE(Button("pushButtonSet")->isEnabled());
    // Drops the packets from the start-up, so that those examined below belong to this change.
    m_controller.ClearSent();
    Button("pushButtonSet")->click();
    ASSERT_TRUE(ProcessUntil([&] { return f.result() == QDialog::Accepted; }, 10000));
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), "Alpha");
    // The other controller's group must keep its default, as both kinds of form store a model
    // name.
    EXPECT_EQ(preferences.m_implementControllerVehicleModel.Get(), "Not Available");
    const auto select = ModelSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->m_nValue, 1);
    EXPECT_EQ(select->m_pData->m_nModel, 2);
    // The controller takes the index as a 16-bit number and is reset.
    ASSERT_TRUE(ProcessUntil([&] { return !m_controller.ResetCommands().empty(); }, 10000));
    bool selected = false;
    // The index is read high byte first, so place 2 arrives as 0 and 2. Each matching packet
    // overwrites the result, which makes the last selection sent the one that counts.
    for (const SSentPacket& p : m_controller.Sent())
        if (p.sub() == 0x47 && p.page() == 0x14 && p.command() == 0x02)
            selected = p.bytes.size() > 7 && (p.bytes[5] << 8 | p.bytes[6]) == 2;
    EXPECT_TRUE(selected);
    std::size_t questions = 0;
    for (const auto& box : boxes.Boxes())
        questions += box->m_nRequestId == CEditVehicleDialog::kChangeQuestionId ? 1 : 0;
    EXPECT_EQ(questions, 1u);
}

TEST_F(EditVehicleTest, TheModelCaptionReadsAtTheSizeOfTheListItNames)
{
    StartManager();
    CEditVehicleDialog& f = Open();
    const QLabel* caption = f.findChild<QLabel*>("textLabel2");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QString("Model"));
    // QFontInfo reports the font really used after matching, while QFont holds only what was asked
    // for. Comparing the fonts themselves could miss a substitution.
    const QFontInfo shown(caption->font());
    const QFontInfo list(Models()->font());
    EXPECT_EQ(shown.pixelSize(), list.pixelSize());
    // Equal pixel sizes don't guarantee equally tall letters when the families differ, so the
    // height of the capitals is compared as well.
    EXPECT_GE(QFontMetrics(caption->font()).capHeight(), QFontMetrics(Models()->font()).capHeight());
}

TEST_F(EditVehicleTest, ADatabaseProfileIsUploadedAndTheControllerHoldsItsBytes)
{
    StartManager();
    const QString folder = VehicleProfiles::DatabaseFolder();
    Bytes profile;
    // The vms line carries the model name, and its quotes are not part of the name. The head is 28
    // bytes and the tail 900, so 928 bytes in all must reach the controller unchanged.
    const std::string head = "sag: 0.5\nvms: \"Tractor 8.2\"\n";
    profile.assign(head.begin(), head.end());
    const Bytes tail = Pattern(900, 3);
    profile.insert(profile.end(), tail.begin(), tail.end());
    TempRoot::WriteFile((folder + "tractor.vdb").toStdString(), std::string(profile.begin(), profile.end()));
    // A .cfg file in the database folder must not be offered, which is why the selection form is
    // expected to list a single file.
    TempRoot::WriteFile((folder + "other.cfg").toStdString(), "vms: Not Listed\n");
    CEditVehicleDialog& f = Open();
    Button("pushButtonFromDatabase")->click();
    // Switching to files disables the model list and the Set button until a profile has been
    // chosen, so a model picked earlier can't be sent by mistake.
    EXPECT_FALSE(Models()->isEnabled());
    EXPECT_FALSE(Button("pushButtonSet")->isEnabled());
    ModalWatchdog watchdog(30000);
    QString shown;
    // The handler is armed before the click, because the click returns only after the dialog has
    // closed. That is also why the label text is copied out and checked afterwards.
    WhenModal(
        [&](QWidget* modal) {
            auto* select = static_cast<CSelectVehicleModelDialog*>(modal);
            shown = select->GetModelLabel()->text();
            EXPECT_EQ(select->GetFileList()->count(), 1);
            select->GetOkButton()->click();
        },
        "CSelectVehicleModelDialog");
    Button("pushButtonSelectVehicle")->click();
    EXPECT_EQ(shown, "Tractor 8.2");
    EXPECT_EQ(Items(), QStringList{"Tractor 8.2"});
    EXPECT_EQ(f.GetProfilePath(), folder + "tractor.vdb");
    ASSERT_TRUE(Button("pushButtonSet")->isEnabled());
    Button("pushButtonSet")->click();
    ASSERT_TRUE(ProcessUntil([&] { return f.result() == QDialog::Accepted; }, 10000));
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), "Tractor 8.2");
    EXPECT_TRUE(ProcessUntil([&] { return FileRequests(eSX_FileUploadConfiguration) == 1; }, 5000));
    // The page test proves that the upload started, since an idle manager also reports no active
    // transfer.
    ASSERT_TRUE(ProcessUntil([&] { return m_controller.configFiles.uploadPage >= 0 && TransferDone(); }, 20000))
        << m_root.logText();
    EXPECT_EQ(m_controller.configFiles.Uploaded(profile.size()), profile);
    EXPECT_TRUE(ProcessUntil([&] { return !m_controller.ResetCommands().empty(); }, 10000));
}

TEST_F(EditVehicleTest, AFailedUploadNamesNoModelAndKeepsTheFormOpen)
{
    StartManager();
    const QString folder = VehicleProfiles::SavedConfigFolder();
    TempRoot::WriteFile((folder + "gone.cfg").toStdString(), "vms: Gone Model\n");
    CEditVehicleDialog& f = Open();
    Button("pushButtonFromStoredCfg")->click();
    ModalWatchdog watchdog(30000);
    WhenModal([](QWidget* modal) { static_cast<CSelectVehicleModelDialog*>(modal)->GetOkButton()->click(); },
              "CSelectVehicleModelDialog");
    Button("pushButtonSelectVehicle")->click();
    // The name was read when the file was chosen, so the form can show it even after the file is
    // gone. The upload has to read the file again.
    ASSERT_EQ(f.GetVehicleName(), "Gone Model");
    const std::string before = preferences.m_steerlineControllerVehicleModel.Get();
    // The card loses the file before the change is confirmed.
    std::filesystem::remove((folder + "gone.cfg").toStdString());
    Button("pushButtonSet")->click();
    ASSERT_TRUE(ProcessUntil(
        [&] {
            for (const auto& box : boxes.Boxes())
                if (box->m_Heading == "The vehicle file could not be read.")
                    return true;
            return false;
        },
        5000));
    // Lets events still waiting be handled, so that a late acceptance or a late store would be
    // caught by the checks below.
    ProcessEvents(50);
    // Result 0 is also what a rejected dialog has, so visibility is checked too in order to prove
    // that the form stayed open.
    EXPECT_EQ(f.result(), 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), before);
    // Guards the comparison above: had the stored name already been "Gone Model", an unchanged
    // value would prove nothing.
    EXPECT_NE(before, "Gone Model");
    EXPECT_EQ(FileRequests(eSX_FileUploadConfiguration), 0u);
    EXPECT_NE(m_root.logText().find("to upload Steerline Config file"), std::string::npos);
}

TEST_F(EditVehicleTest, SavingWritesTheControllersConfigurationAndAnAdvNameTheAdvancedOne)
{
    StartManager();
    // The two pages differ in length and content, 700 bytes against 1300, so a save that fetched
    // the wrong page can't pass.
    m_controller.configFiles.files[5] = Pattern(700, 1);
    m_controller.configFiles.files[6] = Pattern(1300, 2);
    const QString folder = VehicleProfiles::SavedConfigFolder();
    // The upper-case ADV shows that the advanced name is recognised whatever its case. The old
    // contents are 13 bytes, so the later wait for 1300 bytes can't be met by the file as it was.
    TempRoot::WriteFile((folder + "Tractor_ADV.cfg").toStdString(), "old contents\n");
    CEditVehicleDialog& f = Open();
    ModalWatchdog watchdog(60000);

    struct SSave
    {
        const char* typed; // null: tap the listed file
        const char* file;
        int page;
    };
    // The first name is typed without an extension and the form adds ".cfg". The second is picked
    // from the list and already has one.
    const SSave saves[] = {{"tractor", "tractor.cfg", 5}, {nullptr, "Tractor_ADV.cfg", 6}};
    for (const SSave& s : saves) {
        SCOPED_TRACE(s.file);
        QString proposed;
        WhenModal(
            [&](QWidget* modal) {
                auto* save = static_cast<CSaveVehicleConfigDialog*>(modal);
                // Read before the name is changed, as it is the form's own proposal that is
                // checked later.
                proposed = save->GetFileName();
                if (s.typed) {
                    save->GetNameEdit()->SetString(s.typed);
                    // The signal is emitted by hand after the text is set, so that the dialog
                    // handles the new name as an edit.
                    emit save->GetNameEdit()->ValueChanged();
                } else {
                    const auto found = save->GetFileList()->findItems(s.file, Qt::MatchExactly);
                    ASSERT_EQ(found.size(), 1);
                    save->onListBoxSelectionChanged(found[0]);
                }
                save->GetOkButton()->click();
            },
            "CSaveVehicleConfigDialog");
        Button("pushButtonSaveConfig")->click();
        EXPECT_TRUE(proposed.endsWith("_steerline.cfg")) << proposed.toStdString();
        EXPECT_EQ(f.GetProfilePath(), folder + s.file);
        const std::string path = (folder + s.file).toStdString();
        const Bytes& expected = m_controller.configFiles.files[s.page];
        ASSERT_TRUE(ProcessUntil(
            [&] {
                // For a missing file, file_size returns the largest possible value instead of
                // throwing when given an error code, so the condition stays false until the file
                // exists at its full length.
                std::error_code error;
                return TransferDone() && std::filesystem::file_size(path, error) == expected.size();
            },
            20000))
            << m_root.logText();
        EXPECT_EQ(TempRoot::ReadFile(path), std::string(expected.begin(), expected.end()));
    }
    EXPECT_EQ(FileRequests(eSX_FileDownloadConfiguration), 1u);
    EXPECT_EQ(FileRequests(eSX_FileDownloadAdvancedConfiguration), 1u);
    std::size_t overwrites = 0;
    for (const auto& box : boxes.Boxes())
        overwrites += box->m_nRequestId == CEditVehicleDialog::kOverwriteQuestionId ? 1 : 0;
    EXPECT_EQ(overwrites, 1u) << "only the existing file is questioned";
    EXPECT_EQ(f.result(), 0) << "saving keeps the form open";
}

TEST_F(EditVehicleTest, ASaveNameThatLeavesTheFolderIsRefused)
{
    StartManager();
    CEditVehicleDialog& f = Open();
    ModalWatchdog watchdog(30000);
    // The names cover climbing out through parents, a subfolder, the bare parent and a backslash.
    // OK is pressed each time, and the refusal shows in the profile path staying empty.
    for (const char* typed : {"../../../etc/evil", "sub/dir", "..", "a\\b"}) {
        SCOPED_TRACE(typed);
        WhenModal(
            [&](QWidget* modal) {
                auto* save = static_cast<CSaveVehicleConfigDialog*>(modal);
                save->GetNameEdit()->SetString(typed);
                emit save->GetNameEdit()->ValueChanged();
                save->GetOkButton()->click();
            },
            "CSaveVehicleConfigDialog");
        Button("pushButtonSaveConfig")->click();
        EXPECT_TRUE(f.GetProfilePath().isEmpty());
    }
    ProcessEvents(50);
    // Counted without an id, so no file request of any kind may have been sent for the four names.
    EXPECT_EQ(boxes.Count(kIOPortMessage), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_root.path("/etc/evil.cfg")));
    EXPECT_FALSE(m_manager->IsConfigTransferActive());
}

TEST_F(EditVehicleTest, TheImplementsFormAsksItsOwnControllerAndStoresUnderItsOwnGroup)
{
    // No implement manager: the form waits, and a table for the vehicle's
    // controller does not end the wait.
    form = std::make_unique<CEditVehicleDialog>();
    form->SetControllerType(4);
    ShowFrameless(form.get());
    EXPECT_EQ(form->GetTitleLabel()->text(), "Edit Implement Controller");
    EXPECT_EQ(Button("pushButtonSet")->text(), "Change/Restore Implement");
    EXPECT_EQ(Button("pushButtonSaveConfig")->text(), "Save Implement To File");
    ASSERT_TRUE(ProcessUntil([&] { return boxes.Count(kSteeringCommandMessage, 86, 4) == 1; }, 5000));
    BusProbe probe({kSteeringInfoMessage});
    g_Dispatcher.Publish(std::make_shared<SSX_VehicleModelStringTableMessage>(
        kSteeringInfoMessage, eSX_VehicleModelStringTable, eSteeringPurposeVehicle, QStringList{"Vehicle Only"}));
    ASSERT_TRUE(probe.Flush());
    EXPECT_FALSE(Panel()->isEnabled());
    EXPECT_TRUE(form->findChild<QLabel*>("textLabelInitMessage")->isVisible());
    EXPECT_EQ(form->findChild<QLabel*>("textLabelInitMessage")->text(),
              "Please wait while the implement database is being initialized.");
    // The table is sent out of order, so that "Drawbar B" is row 1 in the sorted list but place 0
    // in the table, the index expected in the command.
    ASSERT_TRUE(PublishAndWait(std::make_shared<SSX_VehicleModelStringTableMessage>(
                                   kSteeringInfoMessage, eSX_VehicleModelStringTable, eSteeringPurposeImplement,
                                   QStringList{"Drawbar B", "Drawbar A"}),
                               [&] { return Panel()->isEnabled(); }));
    EXPECT_EQ(Items(), (QStringList{"Drawbar A", "Drawbar B"}));
    emit Models()->textActivated("Drawbar B");
    Button("pushButtonSet")->click();
    // A model from the table is accepted without waiting for a controller to act: no manager runs
    // here. An uploaded file, in contrast, is accepted only once the controller has it.
    ASSERT_TRUE(ProcessUntil([&] { return form->result() == QDialog::Accepted; }, 10000));
    EXPECT_EQ(preferences.m_implementControllerVehicleModel.Get(), "Drawbar B");
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), "Not Available");
    const auto select = ModelSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->m_nValue, 4);
    EXPECT_EQ(select->m_pData->m_nModel, 0);
    EXPECT_TRUE(VehicleProfiles::ProposedConfigFileName(QDateTime::currentDateTime(), 4).endsWith("_implement.cfg"));
}

namespace {

// Headings of the boxes shown so far.
std::size_t BoxesHeaded(const CSteeringResponder& boxes, const QString& heading)
{
    std::size_t n = 0;
    for (const auto& box : boxes.Boxes())
        n += box->m_Heading == heading ? 1 : 0;
    return n;
}

// What the form showed while its upload was under way, looked at before
// every event the application delivers: a refusal that comes back within
// one pass of the event loop still finds the state it ends.
class CUploadWatch : public QObject
{
public:
    // An event filter on the application sees events for all objects of its thread before they are
    // delivered. The form is held by reference and must outlive the watch, and the destructor
    // removes the filter.
    CUploadWatch(const CEditVehicleDialog& form, std::function<void()> look) : m_form(form), m_look(std::move(look))
    {
        qApp->installEventFilter(this);
    }
    ~CUploadWatch() override { qApp->removeEventFilter(this); }
    bool Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        // The flag is set before the callback runs, so the callback is called once even if it
        // causes further events. Returning false lets each event go on to its receiver.
        if (m_form.IsUploading() && !m_seen) {
            m_seen = true;
            m_look();
        }
        return false;
    }

private:
    const CEditVehicleDialog& m_form;
    std::function<void()> m_look;
    bool m_seen = false;
};

} // namespace

TEST_F(EditVehicleTest, AnUploadTheControllerDoesNotTakeNamesNoModelAndKeepsTheFormOpen)
{
    StartManager();
    const std::string named = preferences.m_steerlineControllerVehicleModel.Get();
    // If the stored name were already the one in the file, the checks that it stays unchanged
    // would be worthless.
    ASSERT_NE(named, "Sprayer 9");
    struct SCase
    {
        const char* name;
        std::function<void(SConfigFileStore&)> script;
        std::size_t size;
        const char* box;   // the failure shown
        bool sent;         // the file was handed to the manager
    };
    const SCase cases[] = {
        {"refused at once", [](SConfigFileStore& s) { s.refuseUpload = true; }, 1000, "File Upload Failed", true},
        {"cancelled part way", [](SConfigFileStore& s) { s.cancelAfter = 2; }, 1000, "File Upload Failed", true},
        {"falls silent", [](SConfigFileStore& s) { s.silentAfter = 2; }, 1000, "File Upload Failed", true},
        {"too large", nullptr, std::size_t{kSteeringConfigFileMaxBytes} + 1, "The vehicle file is too large.", false},
    };
    const QString folder = VehicleProfiles::DatabaseFolder();
    const std::string path = (folder + "sprayer.vdb").toStdString();
    CEditVehicleDialog& f = Open();
    ModalWatchdog watchdog(60000);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store clears the script of the previous case, which would otherwise still refuse,
        // cancel or fall silent. The too large case has an empty function, so it is tested before
        // the call.
        m_controller.configFiles = SConfigFileStore();
        if (c.script)
            c.script(m_controller.configFiles);
        const Bytes tail = Pattern(1000, 5);
        // The file starts as 15 + 1000 = 1015 bytes. Resizing cuts it to 1000, or extends it with
        // zero bytes to one past the limit, and the name in the first line survives both.
        TempRoot::WriteFile(path, "vms: Sprayer 9\n" + std::string(tail.begin(), tail.end()));
        std::filesystem::resize_file(path, c.size);
        Button("pushButtonFromDatabase")->click();
        WhenModal([](QWidget* modal) { static_cast<CSelectVehicleModelDialog*>(modal)->GetOkButton()->click(); },
                  "CSelectVehicleModelDialog");
        Button("pushButtonSelectVehicle")->click();
        ASSERT_EQ(Items(), QStringList{"Sprayer 9"});
        // Requests and boxes add up over the cases, and three cases show the same heading, so each
        // is measured against the count taken before its click.
        const std::size_t requests = FileRequests(eSX_FileUploadConfiguration);
        const std::size_t shown = BoxesHeaded(boxes, c.box);
        // While the controller has not taken the file the model is not named.
        std::string modelWhileUploading;
        // Starts as true, so the later check fails if the watch never got to look at the button.
        bool setEnabledWhileUploading = true;
        CUploadWatch watch(f, [&] {
            modelWhileUploading = preferences.m_steerlineControllerVehicleModel.Get();
            setEnabledWhileUploading = Button("pushButtonSet")->isEnabled();
        });
        Button("pushButtonSet")->click();
        ASSERT_TRUE(ProcessUntil([&] { return BoxesHeaded(boxes, c.box) > shown && !f.IsUploading(); }, 20000))
            << m_root.logText();
        // A file over the limit is turned away before the form enters its uploading state, so the
        // watch must see nothing in that case.
        EXPECT_EQ(watch.Seen(), c.sent);
        if (c.sent) {
            EXPECT_EQ(modelWhileUploading, named);
            EXPECT_FALSE(setEnabledWhileUploading);
        }
        ProcessEvents(50);
        EXPECT_EQ(f.result(), 0);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), named);
        EXPECT_TRUE(Button("pushButtonSet")->isEnabled()) << "the file may be tried again";
        if (c.sent) {
            const QLabel* text = f.findChild<QLabel*>("textLabelInitMessage");
            EXPECT_TRUE(text->isVisible());
            EXPECT_EQ(text->text(), "The vehicle file was not uploaded: the vehicle was not changed.");
        }
        EXPECT_EQ(FileRequests(eSX_FileUploadConfiguration), requests + (c.sent ? 1 : 0));
        EXPECT_TRUE(ProcessUntil([&] { return TransferDone(); }, 5000));
        // A failed upload must not restart the controller. Nothing clears the packets between
        // cases, so this covers the earlier ones too.
        EXPECT_TRUE(m_controller.ResetCommands().empty());
    }
    EXPECT_NE(m_root.logText().find("not uploaded: a vehicle file holds at most 14941752 bytes"), std::string::npos);

    // The controller takes the file again: once it has all of it the model
    // is named and the form accepted.
    m_controller.configFiles = SConfigFileStore();
    std::filesystem::resize_file(path, 1000);
    // No file is chosen again: the form kept the path after the failures, and Set reads the file
    // now cut to 1000 bytes.
    Button("pushButtonSet")->click();
    ASSERT_TRUE(ProcessUntil([&] { return f.result() == QDialog::Accepted; }, 20000)) << m_root.logText();
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), "Sprayer 9");
    EXPECT_EQ(m_controller.configFiles.Uploaded(1000).size(), 1000u);
    EXPECT_TRUE(ProcessUntil([&] { return !m_controller.ResetCommands().empty(); }, 10000));
}

TEST_F(EditVehicleTest, AProfileWhoseModelNameCannotBeStoredCannotBeChosen)
{
    StartManager();
    const std::string named = preferences.m_steerlineControllerVehicleModel.Get();
    struct SCase
    {
        const char* name;
        std::string text;  // the profile
        const char* shown; // the selection form's model label
        bool taken;
    };
    // The longest name that can be stored. One case uses it as it is and one adds a letter, to
    // test both sides of the limit. It must outlive the cases, which keep a pointer into it.
    const std::string longest(VehicleProfiles::kModelNameMax, 'M');
    const SCase cases[] = {
        {"markup stays text", "vms: <b>Bold</b><img src=x>\n", "<b>Bold</b><img src=x>", true},
        {"no vms line", "sag: 0.5\n", "Invalid Model Name", false},
        {"empty", "vms: \"\"\n", "Invalid Model Name", false},
        {"only a full stop", "vms: .\n", "Invalid Model Name", false},
        {"NUL inside", std::string("vms: Trac\0tor 4\n", 16), "Invalid Model Name", false},
        {"tab inside", "vms: Trac\ttor 4\n", "Invalid Model Name", false},
        {"5000 characters", "vms: " + std::string(5000, 'A') + "\n", "Invalid Model Name", false},
        {"one more than the field", "vms: " + longest + "M\n", "Invalid Model Name", false},
        {"as long as the field", "vms: " + longest + "\n", longest.c_str(), true},
    };
    const QString folder = VehicleProfiles::DatabaseFolder();
    CEditVehicleDialog& f = Open();
    ModalWatchdog watchdog(60000);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot::WriteFile((folder + "profile.vdb").toStdString(), c.text);
        // This also drops the profile chosen in the previous case. The first case is taken and the
        // next refused, so the empty path expected there shows that the old choice does not
        // linger.
        Button("pushButtonFromDatabase")->click();
        QString label;
        // Starts at a value other than the expected one, so the check on plain text can't pass
        // unless the handler ran.
        Qt::TextFormat format = Qt::AutoText;
        bool okEnabled = false;
        WhenModal(
            [&](QWidget* modal) {
                auto* select = static_cast<CSelectVehicleModelDialog*>(modal);
                label = select->GetModelLabel()->text();
                format = select->GetModelLabel()->textFormat();
                okEnabled = select->GetOkButton()->isEnabled();
                // Clicking a disabled button does nothing and would leave the dialog open, so a
                // refused profile is ended by rejecting it.
                if (okEnabled)
                    select->GetOkButton()->click();
                else
                    select->reject();
            },
            "CSelectVehicleModelDialog");
        Button("pushButtonSelectVehicle")->click();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(label, QString::fromStdString(c.shown));
        EXPECT_EQ(okEnabled, c.taken);
        EXPECT_EQ(Button("pushButtonSet")->isEnabled(), c.taken);
        // For the markup case the final ">" goes, so the list shows "<b>Bold</b><img src=x" while
        // the selection form shows the whole name.
        if (c.taken) // the form's list drops what trails the last letter or digit
            EXPECT_EQ(Items(), QStringList{StripTrailingNonAlphanumeric(QString::fromStdString(c.shown))});
        else
            EXPECT_TRUE(f.GetProfilePath().isEmpty());
    }

    // A profile changed on the card after it was chosen is checked again
    // before it is sent: nothing goes to the controller, nothing is stored.
    TempRoot::WriteFile((folder + "profile.vdb").toStdString(), "vms: Good 1\n");
    // The form is still in database mode from the last case, so the file can be selected without
    // switching again.
    WhenModal([](QWidget* modal) { static_cast<CSelectVehicleModelDialog*>(modal)->GetOkButton()->click(); },
              "CSelectVehicleModelDialog");
    Button("pushButtonSelectVehicle")->click();
    ASSERT_EQ(Items(), QStringList{"Good 1"});
    TempRoot::WriteFile((folder + "profile.vdb").toStdString(), std::string("vms: Go\0od 1\n", 13));
    Button("pushButtonSet")->click();
    ASSERT_TRUE(ProcessUntil([&] { return BoxesHeaded(boxes, "The vehicle file holds no valid model name.") == 1; },
                             5000));
    ProcessEvents(50);
    EXPECT_EQ(f.result(), 0);
    // Set was not pressed in the cases above, so the total for the whole test must still be zero.
    EXPECT_EQ(FileRequests(eSX_FileUploadConfiguration), 0u);
    EXPECT_EQ(preferences.m_steerlineControllerVehicleModel.Get(), named);
    EXPECT_NE(m_root.logText().find("refused: a control character in the model name"), std::string::npos);
}
