// The card deletion form: whole clients deleted deepest first, a folder it
// cannot empty stopping the run, the open field protected as the card
// compares names, Stop, refused passwords, formatting through the shell
// layer (and not when the card stays mounted), and hostile names and links
// that never take a deletion out of the data folder.

#include "FieldDataTestSupport.h"

#include "core/Forms/DeleteDataCardDialog.h"
#include "core/GUI/MessageBox.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"
#include "TestTime.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

using namespace GuiHarness;

namespace {

// Holds the worker after a number of files until the driver's Stop reached
// it (or a scaled limit passed), so the test acts on the form mid-run.
class HoldingDialog : public DeleteDataCardDlg
{
public:
    using DeleteDataCardDlg::DeleteDataCardDlg;
    int holdAfter = -1;
    std::atomic<bool> held{false};
    std::atomic<bool> onGuiThread{false};

protected:
    void FileDone() override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onGuiThread = true;
        if (FilesDone() != holdAfter)
            return;
        held = true;
        WaitUntil([this] { return StopRequested(); }, 5000);
    }
};

// Runs a check on the GUI thread once the form's worker is held.
void WhenHeld(HoldingDialog& form, std::function<void()> check)
{
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, &form, check] {
        if (!form.held)
            return;
        poll->stop();
        poll->deleteLater();
        check();
    });
    poll->start(1);
}

class DeleteDataCardTest : public FieldDataFixture
{
protected:
    void MakeClient(const std::string& client, std::initializer_list<const char*> farms)
    {
        for (const char* farm : farms) {
            for (const char* fieldName : {"F1", "F2"}) {
                for (const char* event : {"E1", "E2"}) {
                    const std::string path = Data(client + "/" + farm + "/" + fieldName + "/" + event);
                    Write(path + "/Coverage.shp");
                    Write(path + "/EventHistory.dbf");
                }
                Write(Data(client + "/" + farm + "/" + fieldName + "/Boundary.shp"));
            }
        }
    }

    // Answers the next box with the button of that caption; the text it showed.
    static void Answer(const QString& caption, QString* shown = nullptr)
    {
        WhenModal(
            [caption, shown](QWidget* w) {
                if (shown) {
                    for (QLabel* label : w->findChildren<QLabel*>())
                        *shown += label->text();
                }
                QAbstractButton* button = FindButton(w, caption);
                ASSERT_NE(button, nullptr) << caption.toStdString();
                Click(button);
            },
            "CMessageBox");
    }

    static QStringList Items(const QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    // Formats with Yes to the warning; the text of the result box.
    static QString Format(DeleteDataCardDlg& form)
    {
        QString result;
        WhenModal(
            [&result](QWidget* w) {
                Answer("OK", &result);
                Click(FindButton(w, "Yes"));
            },
            "CMessageBox");
        Click(form.FormatButton());
        return result;
    }

    std::string Log() { return root.logText(); }
    // Positions of the "[[[[[ Deleting" lines in the log, by path.
    std::vector<std::string> DeletedInOrder()
    {
        std::vector<std::string> order;
        const std::string text = Log();
        const std::string tag = "[[[[[ Deleting ";
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
            const size_t end = text.find_first_of("\r\n", at);
            order.push_back(text.substr(at + tag.size(), end - at - tag.size()));
        }
        return order;
    }
    static int Depth(const std::string& path) { return static_cast<int>(std::count(path.begin(), path.end(), '/')); }
};

TEST_F(DeleteDataCardTest, OneDeleteOfAClientRemovesEverythingDeepestFirst)
{
    MakeClient("Hill", {"East", "West"});
    MakeClient("Other", {"Farm"});
    DeleteDataCardDlg form;
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eClient)), QStringList({"Hill", "Other"}));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eFarm)), QStringList({"East", "West"}));
    Click(form.DeleteButton(DeleteDataCardDlg::eClient));

    EXPECT_EQ(forcedPrompts, QStringList({"Enter Administration Password"}));
    EXPECT_FALSE(Exists(Data("Hill")));
    EXPECT_TRUE(Exists(Data("Other/Farm/F2/E2/Coverage.shp")));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eClient)), QStringList({"Other"}));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eFarm)), QStringList({"Farm"}));
    EXPECT_EQ(form.Progress(), nullptr);
    // 2 farms x 2 fields x 2 events, 4 fields, 2 farms and the client.
    const std::vector<std::string> order = DeletedInOrder();
    ASSERT_EQ(order.size(), 8u + 4u + 2u + 1u);
    EXPECT_EQ(order.back(), Data("Hill"));
    for (size_t i = 0; i < order.size(); ++i) {
        // Nothing is deleted before everything below it.
        for (size_t j = i + 1; j < order.size(); ++j)
            EXPECT_NE(order[j].rfind(order[i] + "/", 0), 0u) << order[j] << " after " << order[i];
    }
    const std::string log = Log();
    const size_t client = log.find(">>>>>>>>>>> About to delete client: Hill");
    const size_t farm = log.find(">>>>>>>>>>> About to delete farm: East");
    const size_t fieldLine = log.find(">>>>>>>>>>> About to delete field: F1");
    const size_t event = log.find(">>>>>>>>>>> About to delete event: E1");
    ASSERT_NE(event, std::string::npos);
    EXPECT_LT(client, farm);
    EXPECT_LT(farm, fieldLine);
    EXPECT_LT(fieldLine, event);
}

TEST_F(DeleteDataCardTest, AnEventHoldingAFolderStopsTheRunAndKeepsTheLevelsAbove)
{
    MakeClient("Hill", {"East"});
    MakeDirs(Data("Hill/East/F1/E1/Sub"));
    DeleteDataCardDlg form;
    Click(form.DeleteButton(DeleteDataCardDlg::eClient));
    EXPECT_NE(Log().find("[[[[[ Cannot delete " + Data("Hill/East/F1/E1")), std::string::npos);
    EXPECT_TRUE(Exists(Data("Hill/East/F1/E1/Sub")));
    EXPECT_FALSE(Exists(Data("Hill/East/F1/E1/Coverage.shp")));
    EXPECT_TRUE(Exists(Data("Hill/East/F2/E1/Coverage.shp"))) << "the run stopped at the first failure";
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eClient)), QStringList({"Hill"}));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eEvent)), QStringList({"E1", "E2"}));
    EXPECT_TRUE(form.DeleteButton(DeleteDataCardDlg::eClient)->isEnabled());
}

TEST_F(DeleteDataCardTest, TheOpenFieldIsProtectedWhateverTheCapitals)
{
    MakeDirs(Data("MIDWEST/east/Long/Spring"));
    MakeDirs(Data("Other/East/Long/Spring"));
    state = eFieldDefined;
    field.GetEventRecord().m_Client = "MidWest";
    field.GetEventRecord().m_Farm = "East";
    field.GetEventRecord().m_Field = "Long";
    field.GetEventRecord().m_Event = "Spring";
    DeleteDataCardDlg form;
    ASSERT_EQ(form.List(DeleteDataCardDlg::eClient)->currentText(), "MIDWEST");
    for (int level = 0; level < DeleteDataCardDlg::eLevelCount; ++level)
        EXPECT_FALSE(form.DeleteButton(level)->isEnabled()) << level;
    EXPECT_FALSE(form.DeleteAllEventsButton()->isEnabled());
    EXPECT_FALSE(form.FormatButton()->isEnabled());

    form.List(DeleteDataCardDlg::eClient)->setCurrentIndex(1);
    form.ClientNameSelect_activated("Other");
    // Another client's farm of the open farm's name may go.
    for (int level = 0; level < DeleteDataCardDlg::eLevelCount; ++level)
        EXPECT_TRUE(form.DeleteButton(level)->isEnabled()) << level;
    EXPECT_FALSE(form.FormatButton()->isEnabled());
}

TEST_F(DeleteDataCardTest, StopLeavesWhatWasNotYetDeletedListed)
{
    MakeClient("Hill", {"East", "West"});
    HoldingDialog form;
    form.holdAfter = 3;
    bool stopShown = false;
    // The driver presses Stop on the progress window while the files go.
    WhenHeld(form, [&form, &stopShown] {
        ASSERT_NE(form.Progress(), nullptr);
        QAbstractButton* stop = FindButton(form.Progress(), "Stop");
        stopShown = stop && stop->isVisible();
        if (stop)
            Click(stop);
    });
    Click(form.DeleteButton(DeleteDataCardDlg::eClient));
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(form.onGuiThread) << "the files were removed on the GUI thread";
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eClient)), QStringList({"Hill"}));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eFarm)), QStringList({"East", "West"}));
    EXPECT_TRUE(Exists(Data("Hill/West/F2/E2/Coverage.shp")));
    EXPECT_FALSE(Exists(Data("Hill/East/F1/E1/Coverage.shp")));
    EXPECT_EQ(form.Progress(), nullptr);
    EXPECT_FALSE(form.IsBusy());
    EXPECT_TRUE(form.DeleteButton(DeleteDataCardDlg::eClient)->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton*>("pushButtonOk")->isEnabled());
}

// While a deletion runs on its worker the GUI thread answers, the form keeps
// every button disabled, refuses a second action and stays open.
TEST_F(DeleteDataCardTest, TheFormRefusesASecondActionWhileADeletionRuns)
{
    MakeClient("Hill", {"East"});
    MakeClient("Other", {"Farm"});
    HoldingDialog form;
    form.show();
    form.holdAfter = 1;
    QStringList enabled;
    bool busy = false;
    bool visible = false;
    WhenHeld(form, [&] {
        busy = form.IsBusy();
        for (QPushButton* b : form.findChildren<QPushButton*>()) {
            if (b->parent() == &form && b->isEnabled())
                enabled << b->objectName();
        }
        // A second action, as a queued click would reach it.
        form.pushButtonDeleteEvent_clicked();
        form.pushButtonDeleteFarm_clicked();
        form.ClientNameSelect_activated("Other");
        form.reject();
        form.pushButtonOk_clicked();
        visible = form.isVisible();
        form.Progress()->cancel();
    });
    Click(form.DeleteButton(DeleteDataCardDlg::eClient));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(enabled.isEmpty()) << enabled.join(",").toStdString();
    EXPECT_TRUE(visible);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(forcedPrompts.size(), 1) << "only the first action asked the password";
    EXPECT_TRUE(Platform::Shell::Host::Commands().empty());
    EXPECT_TRUE(Exists(Data("Other/Farm/F1/E1/Coverage.shp")));
    // The choice made meanwhile was refused: the lists below show Hill's.
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eFarm)), QStringList({"East"}));
    EXPECT_FALSE(form.IsBusy());
}

TEST_F(DeleteDataCardTest, ARefusedPasswordChangesNothing)
{
    MakeClient("Hill", {"East"});
    passwordGiven = false;
    DeleteDataCardDlg form;
    Click(form.DeleteButton(DeleteDataCardDlg::eEvent));
    Click(form.DeleteButton(DeleteDataCardDlg::eClient));
    Answer("Yes");
    Click(form.DeleteAllEventsButton());
    Answer("Yes");
    Click(form.FormatButton());
    EXPECT_EQ(forcedPrompts.size(), 4);
    EXPECT_TRUE(Exists(Data("Hill/East/F1/E1/Coverage.shp")));
    EXPECT_TRUE(Platform::Shell::Host::Commands().empty());
    EXPECT_EQ(form.findChild<QProgressDialog*>(), nullptr);
    for (QPushButton* b : {form.DeleteButton(0), form.DeleteButton(3), form.DeleteAllEventsButton(), form.FormatButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(DeleteDataCardTest, DeleteAllEventsEmptiesEveryFieldButKeepsTheFields)
{
    MakeClient("Hill", {"East"});
    MakeClient("Other", {"Farm"});
    DeleteDataCardDlg form;
    Answer("Yes");
    Click(form.DeleteAllEventsButton());
    for (const char* f : {"Hill/East/F1", "Hill/East/F2", "Other/Farm/F1"}) {
        EXPECT_TRUE(Exists(Data(std::string(f) + "/Boundary.shp"))) << f;
        EXPECT_FALSE(Exists(Data(std::string(f) + "/E1"))) << f;
    }
    EXPECT_EQ(form.List(DeleteDataCardDlg::eEvent)->count(), 0);
    EXPECT_FALSE(form.DeleteButton(DeleteDataCardDlg::eEvent)->isEnabled());
}

TEST_F(DeleteDataCardTest, FormattingRunsTheThreeCommandsAndEmptiesTheForm)
{
    MakeClient("Hill", {"East"});
    Write(Real("/mnt/cardext/Tillnav/implements_KVD.xml"));
    DeleteDataCardDlg form;
    const QString result = Format(form);
    EXPECT_EQ(closeCardFilesCalls, 1);
    EXPECT_EQ(Platform::Shell::Host::Commands(),
              std::vector<std::string>({"umount /mnt/cardext", "/sbin/mkdosfs /dev/hdc1", "mount /dev/hdc1 /mnt/cardext"}));
    EXPECT_TRUE(result.contains("Format successful")) << result.toStdString();
    EXPECT_FALSE(Exists(Data("Hill")));
    EXPECT_FALSE(Exists(Real("/mnt/cardext/Tillnav/implements_KVD.xml")));
    EXPECT_EQ(prepareCalls, 1);
    for (int level = 0; level < DeleteDataCardDlg::eLevelCount; ++level) {
        EXPECT_EQ(form.List(level)->count(), 0);
        EXPECT_FALSE(form.DeleteButton(level)->isEnabled());
    }
    EXPECT_FALSE(form.FormatButton()->isEnabled());
    EXPECT_TRUE(Platform::Shell::IsCardMounted());
}

TEST_F(DeleteDataCardTest, ACardThatStaysMountedIsNotFormatted)
{
    MakeClient("Hill", {"East"});
    Platform::Shell::Host::SetResult("umount /mnt/cardext", 1);
    DeleteDataCardDlg form;
    const QString result = Format(form);
    EXPECT_EQ(Platform::Shell::Host::Commands(), std::vector<std::string>({"umount /mnt/cardext"}));
    EXPECT_TRUE(result.contains("Format failed")) << result.toStdString();
    EXPECT_TRUE(Exists(Data("Hill/East/F1/E1/Coverage.shp")));
    EXPECT_EQ(Items(form.List(DeleteDataCardDlg::eClient)), QStringList({"Hill"}));
    EXPECT_TRUE(form.FormatButton()->isEnabled());
}

// The productivity link keeps its traffic log open on the card; the card
// unmounts only once the program's hook closed it, and the log goes on
// after the card is back.
TEST_F(DeleteDataCardTest, FormattingGoesAheadWhileTheProductivityLogWasOpen)
{
    Platform::Shell::Host::SetUnmountRefusesOpenFiles(true);
    CProductivityLink link(nullptr, false, false);
    link.SendState(false, false, false);
    ASSERT_TRUE(link.FlushFiles(ScaledTimeoutMs(5000)));
    const std::string log = Real("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt");
    ASSERT_TRUE(Exists(log));
    {
        // Nothing closes the log: the card stays mounted and unformatted.
        DeleteDataCardDlg form;
        EXPECT_TRUE(Format(form).contains("Format failed"));
        EXPECT_TRUE(Exists(log));
        Platform::Shell::Host::ClearCommands();
    }
    onCloseCardFiles = [&link] { link.CloseCardFiles(); };
    onReopenCardFiles = [&link] { link.ReopenCardFiles(); };
    DeleteDataCardDlg form;
    const QString result = Format(form);
    EXPECT_TRUE(result.contains("Format successful")) << result.toStdString();
    EXPECT_EQ(Platform::Shell::Host::Commands().size(), 3u);
    EXPECT_TRUE(link.IsTrafficLogOpen());
    link.SendState(true, false, false);
    ASSERT_TRUE(link.FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_NE(TempRoot::ReadFile(log).find(link.LastSentBody()), std::string::npos);
    EXPECT_EQ(TempRoot::ReadFile(log).find("<Sent     "), TempRoot::ReadFile(log).rfind("<Sent     "))
        << "the formatted card's log holds only the sentence sent after it";
}

TEST_F(DeleteDataCardTest, AFailedFormatIsReported)
{
    Platform::Shell::Host::SetResult("/sbin/mkdosfs /dev/hdc1", 1);
    DeleteDataCardDlg form;
    const QString result = Format(form);
    EXPECT_EQ(Platform::Shell::Host::Commands().size(), 3u);
    EXPECT_TRUE(result.contains("Format failed")) << result.toStdString();
    EXPECT_FALSE(result.contains("successful"));
}

TEST_F(DeleteDataCardTest, HostileNamesAndLinksNeverLeaveTheDataFolder)
{
    const std::string outside = Real("/outside");
    Write(outside + "/keep.txt");
    Write(outside + "/dir/inner.txt");
    fs::create_directory_symlink("/", Data("RootLink"));
    MakeDirs(Data("Hill/East/F1/E1"));
    fs::create_directory_symlink(outside, Data("Hill/East/F1/E1/dirlink"));
    fs::create_symlink(outside + "/keep.txt", Data("Hill/East/F1/E1/filelink"));
    fs::create_directory_symlink(outside, Data("Hill/East/LinkField"));
    const std::string names[] = {"ctl\x01", std::string(255, 'n'), "..x", std::string("bad\xff", 4)};
    for (const std::string& n : names)
        MakeDirs(Data(n + "/Farm/Field/Event"));

    DeleteDataCardDlg form;
    const QStringList clients = Items(form.List(DeleteDataCardDlg::eClient));
    EXPECT_FALSE(clients.contains("RootLink"));
    EXPECT_FALSE(Items(form.List(DeleteDataCardDlg::eField)).contains("LinkField"));
    // Every listed client goes, whatever its name; the links go as links.
    QComboBox* list = form.List(DeleteDataCardDlg::eClient);
    for (const QString& name : clients) {
        list->setCurrentIndex(list->findText(name));
        form.ClientNameSelect_activated(name);
        Click(form.DeleteButton(DeleteDataCardDlg::eClient));
    }
    EXPECT_TRUE(Exists(outside + "/keep.txt"));
    EXPECT_TRUE(Exists(outside + "/dir/inner.txt"));
    EXPECT_FALSE(Exists(Data("Hill")));
    EXPECT_FALSE(Exists(Data("ctl\x01")));
    EXPECT_FALSE(Exists(Data(std::string(255, 'n'))));
    // Names never listed are never touched: a link, a dot name.
    EXPECT_TRUE(Exists(Data("RootLink")));
    EXPECT_TRUE(Exists(Data("..x/Farm/Field/Event")));
    EXPECT_TRUE(Exists(Real("/mnt/cardext/Tillnav/Data")));
    EXPECT_TRUE(Exists(Real("/outside")));
}

} // namespace
