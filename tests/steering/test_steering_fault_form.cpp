// The steering faults form on the real fault log: one controller's active
// faults newest first without line ends or its serial number, the critical
// fault line when the log holds none, which buttons it enables (clearing the
// history needs administration mode and a ready card), the question before
// closing to clear, and the history cleared for that controller only.

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "steering/SteerlineFaultDialog.h"
#include "steering/SteerlineFaultLog.h"
#include "steering/SteerlineManager.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>

using namespace GuiHarness;

namespace {

// Runs CSteerlineFaultDialog against the real CSXFaultLog inside a temporary root and reads the
// result from its list boxes and buttons. A test writes log lines, sets the critical fault number
// or the services, and only then makes a form and gives it a serial number. The log, the critical
// number and the services are shared by the whole process, so SetUp establishes them and TearDown
// undoes them. Where a modal window will open, its handler is registered before the call that
// opens it.
const char kLogPath[] = "/var/log/FaultLog.txt";

class FaultFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        CSXFaultLog::Init(kLogPath, 1048576, 8192);
        // The number is static and outlives a test. One left over would show up as a critical
        // fault line in a list expected to be empty.
        CSteerlineManager::ResetCurrentFaultNumber();
        // The starting point is operator mode with a ready card; tests that need something else
        // call Services again before making their form.
        Services(false, true);
    }
    void TearDown() override
    {
        CSteerlineManager::ResetCurrentFaultNumber();
        CSXFaultLog::Close();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    void Services(bool admin, bool card)
    {
        SGuiServices services;
        // The flags are captured by value because the functions are called long after this method
        // has returned.
        services.isAdminMode = [admin] { return admin; };
        services.externalCardReady = [card] { return card; };
        GuiServices::Install(services);
    }
    // Two vehicle faults and one of the implement's, then moved to the history.
    static void LogHistory()
    {
        // Leaves one history line for SN100 and one for SN200. Clearing takes every active fault
        // along, so a test that also wants active faults must log them after this call.
        ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN100 F#%d, %s", 4, "old valve"));
        ASSERT_TRUE(CSXFaultLog::Log("Implement SN200 F#%d, %s", 5, "old implement"));
        ASSERT_TRUE(CSXFaultLog::ClearActiveFaultsInLog());
    }
    static QStringList Lines(const QListWidget* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text();
        return out;
    }
    // The texts after the "ddMMMyy hh:mm:ss - " stamps.
    static QStringList Texts(const QListWidget* box)
    {
        QStringList out;
        // Cuts at the first " - " and skips its three characters. A line without a stamp would
        // lose its first two characters (-1 + 3 = 2), which is why the critical fault line is
        // compared through Lines instead.
        for (const QString& line : Lines(box))
            out << line.mid(line.indexOf(QStringLiteral(" - ")) + 3);
        return out;
    }
    QListWidget* List(const CSteerlineFaultDialog& form, const char* name) const
    {
        // Looks up by Qt object name, so these names must match the ones the dialog gives its
        // widgets. A name that is not found yields null.
        return form.findChild<QListWidget*>(name);
    }
    QPushButton* Button(const CSteerlineFaultDialog& form, const char* name) const
    {
        return form.findChild<QPushButton*>(name);
    }

    // As a member it outlasts TearDown, so the folder is still there when the log is closed.
    LoggedTempRoot m_root {9}; // with the board's log folder
};

} // namespace

TEST_F(FaultFormTest, ShowsOneControllersFaultsNewestFirstAndEnablesItsButtons)
{
    LogHistory();
    // The line break inside the text must come out as a single space: "first\r\nline" is shown as
    // "first line".
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN100 F#%d, %s", 2, "first\r\nline"));
    ASSERT_TRUE(CSXFaultLog::Log("Implement SN200 F#%d, %s", 9, "implement now"));
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN100 F#%d, %s", 3, "second"));
    struct SCase
    {
        const char* what;
        bool admin, card;
        // True only when administration mode and the card come together; the rows cover each of
        // the two alone as well.
        bool clearHistory;
    } cases[] = {
        {"operator mode", false, true, false},
        {"administration mode without a card", true, false, false},
        {"administration mode with a card", true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Services(c.admin, c.card);
        CSteerlineFaultDialog form;
        form.SetControllerSerialNumberString(QStringLiteral("SN100"));
        // Fault 9 belongs to SN200 and drops out. Of the remaining two, 3 was logged after 2 and
        // so stands first.
        EXPECT_EQ(Texts(List(form, "listBoxActiveFaults")),
                  (QStringList{"Vehicle F#3, second", "Vehicle F#2, first line"}));
        // Goes over the whole lines, stamps included, which Texts would have cut off.
        for (const QString& line : Lines(List(form, "listBoxActiveFaults")))
            EXPECT_FALSE(line.contains('\r') || line.contains('\n') || line.contains("SN100")) << line.toStdString();
        EXPECT_EQ(Texts(List(form, "listBoxFaultHistory")), (QStringList{"Vehicle F#4, old valve"}));
        EXPECT_EQ(Button(form, "buttonClearHistory")->isEnabled(), c.clearHistory);
        // Unlike clearing the history, this button depends on neither the mode nor the card.
        EXPECT_TRUE(Button(form, "buttonCloseClear")->isEnabled());
    }
    CSteerlineFaultDialog form;
    EXPECT_EQ(form.windowTitle(), QString("Steerline Faults"));
    const QStringList label = form.findChild<QLabel*>("LabelActive")->text().split('\n');
    // Only the first two lines have fixed text that is compared; for the other two their presence
    // is enough.
    ASSERT_EQ(label.size(), 4);
    EXPECT_EQ(label[0], QString("Active:"));
    EXPECT_EQ(label[1], QString("as at"));
    // Qt shows "&&" on a button as one ampersand, since a single one would mark a shortcut key.
    EXPECT_EQ(Button(form, "buttonCloseClear")->text(), QString("Close && Clear\nFaults"));
    EXPECT_EQ(Button(form, "buttonCloseClear")->height(), 52);
}

TEST_F(FaultFormTest, ALongFaultLineIsShownWholeOnSeveralRows)
{
    // As the manager logs a controller's diagnostic report.
    ASSERT_TRUE(CSXFaultLog::Log("%s %s %s%d, %s, %f, %f, %f", "Vehicle", "SN100", "F#", 17,
                                 "Steering angle sensor out of range", 4.8, 0.0, 0.0));
    CSteerlineFaultDialog form;
    form.SetControllerSerialNumberString(QStringLiteral("SN100"));
    // Row rectangles and the viewport's width mean something only once the window has been shown
    // and laid out, hence the showing and the event processing before measuring.
    GuiHarness::ShowFrameless(&form);
    GuiHarness::ProcessEvents(20);
    QListWidget* list = List(form, "listBoxActiveFaults");
    ASSERT_EQ(list->count(), 1);
    const QRect row = list->visualItemRect(list->item(0));
    const QFontMetrics metrics(list->font());
    // Makes sure the text really is too long for one row; otherwise the checks below would say
    // nothing about wrapping.
    EXPECT_GT(metrics.horizontalAdvance(list->item(0)->text()), list->viewport()->width()) << "a line longer than the list";
    EXPECT_LE(row.right(), list->viewport()->width()) << "nothing beyond the list's right edge";
    EXPECT_GE(row.height(), 2 * metrics.lineSpacing()) << "the rest of the line on the next row";
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(FaultFormTest, AReportsValuesReadWithoutTrailingZerosAndTheSerialLeavesNoGap)
{
    // Each line as the manager logs a controller's diagnostic report.
    struct SCase
    {
        const char* what;
        double values[3];
        const char* shown;
    } cases[] = {
        {"tenths", {0.2, 1.5, 0.0}, "Vehicle F#42, Valve drive current low, 0.2, 1.5, 0"},
        {"whole and negative", {12.0, -3.25, 100.0}, "Vehicle F#42, Valve drive current low, 12, -3.25, 100"},
        {"all six decimals", {0.123456, 7.000001, -0.5}, "Vehicle F#42, Valve drive current low, 0.123456, 7.000001, -0.5"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves the previous row's fault to the history, so that the active list holds just this
        // row's line.
        CSXFaultLog::ClearActiveFaultsInLog();
        ASSERT_TRUE(CSXFaultLog::Log("%s %s %s%d, %s, %f, %f, %f", "Vehicle", "SN100", "F#", 42,
                                     "Valve drive current low", c.values[0], c.values[1], c.values[2]));
        CSteerlineFaultDialog form;
        form.SetControllerSerialNumberString(QStringLiteral("SN100"));
        EXPECT_EQ(Texts(List(form, "listBoxActiveFaults")), (QStringList{c.shown}));
    }
}

TEST_F(FaultFormTest, TheCriticalFaultLineStandsInForAnEmptyLog)
{
    struct SCase
    {
        int critical;
        QStringList active;
    } cases[] = {{0, {}}, {12, {"Critical Fault 12"}}};
    // Zero stands for no critical fault and gives an empty list, while 12 gives one line. Closing
    // to clear is enabled exactly when something is listed.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.critical);
        CSteerlineManager::SetCurrentFaultNumber(c.critical);
        CSteerlineFaultDialog form;
        form.SetControllerSerialNumberString(QStringLiteral("SN100"));
        EXPECT_EQ(Lines(List(form, "listBoxActiveFaults")), c.active);
        EXPECT_EQ(Button(form, "buttonCloseClear")->isEnabled(), !c.active.isEmpty());
        EXPECT_FALSE(Button(form, "buttonClearHistory")->isEnabled()) << "no history";
    }
    // A logged fault hides the critical line.
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN100 F#%d, %s", 7, "logged"));
    CSteerlineFaultDialog form;
    form.SetControllerSerialNumberString(QStringLiteral("SN100"));
    EXPECT_EQ(Texts(List(form, "listBoxActiveFaults")), (QStringList{"Vehicle F#7, logged"}));
}

TEST_F(FaultFormTest, ClosingToClearAsksFirstAlsoForTheCriticalLineAlone)
{
    ModalWatchdog watchdog;
    struct SCase
    {
        const char* what;
        bool logged;
        // Index of the button in the message box: 0 is OK and 1 is Cancel.
        int button; // pressed in the question
        int result;
    } cases[] = {
        {"logged fault, OK", true, 0, QDialog::Accepted},
        {"logged fault, Cancel", true, 1, QDialog::Rejected},
        {"critical line alone, OK", false, 0, QDialog::Accepted},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSXFaultLog::Close();
        CSXFaultLog::Init(kLogPath, 1048576, 8192);
        CSteerlineManager::SetCurrentFaultNumber(12);
        if (c.logged) {
            ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN100 F#%d, %s", 12, "steering"));
        }
        QString question;
        // Both handlers are set up before Run, which does not return until the form has closed.
        // The first presses the form's button, which brings up the question, and the second
        // answers it.
        WhenModal(
            [](QWidget* modal) {
                auto* form = qobject_cast<CSteerlineFaultDialog*>(modal);
                ASSERT_NE(form, nullptr);
                PostClick(form->findChild<QPushButton*>("buttonCloseClear"));
            },
            "CSteerlineFaultDialog");
        WhenModal(
            [&](QWidget* modal) {
                auto* box = qobject_cast<CMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                // Joins the text of all labels, so the check does not depend on which of them
                // carries the sentence.
                for (QLabel* label : box->findChildren<QLabel*>())
                    question += label->text();
                PostClick(box->GetButton(c.button));
            },
            "CMessageBox");
        const int result = CSteerlineFaultDialog::Run(1, QStringLiteral("SN100"));
        // Cancel does not lead back to the form: Run returns Rejected without a further click.
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(question.contains("All active faults on the Steerline controller will now be cleared."))
            << question.toStdString();
    }
    // Nothing listed: the form closes without a question.
    CSteerlineManager::ResetCurrentFaultNumber();
    CSteerlineFaultDialog form;
    form.SetControllerSerialNumberString(QStringLiteral("SN100"));
    form.onOKButton();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(FaultFormTest, ClearingTheHistoryRemovesOnlyThisControllersLines)
{
    ModalWatchdog watchdog;
    // Both are needed, or the button would stay disabled as in the first test.
    Services(true, true);
    LogHistory();
    CSteerlineFaultDialog form;
    form.SetControllerSerialNumberString(QStringLiteral("SN100"));
    ASSERT_TRUE(Button(form, "buttonClearHistory")->isEnabled());
    // The handler must be in place before onClearHistory, which waits for the answer. The cast
    // relies on the class name given as the filter.
    WhenModal([](QWidget* modal) { PostClick(static_cast<CMessageBox*>(modal)->GetButton(0)); }, "CMessageBox");
    form.onClearHistory();
    // The same form is read again, so its list and button must have been brought up to date by the
    // clearing itself.
    EXPECT_TRUE(Lines(List(form, "listBoxFaultHistory")).isEmpty());
    EXPECT_FALSE(Button(form, "buttonClearHistory")->isEnabled());
    QStringList implement;
    // With false as the last argument the history is read, which is where LogHistory put this
    // fault.
    ASSERT_TRUE(CSXFaultLog::GetFaultList(implement, QStringLiteral("SN200"), false));
    ASSERT_EQ(implement.size(), 1);
    EXPECT_TRUE(implement[0].contains("old implement"));
}

TEST_F(FaultFormTest, NoHistoryFileIsAnEmptyHistoryAndAnUnreadableOneIsToldInTheList)
{
    struct SCase
    {
        const char* what;
        bool unreadable; // a folder stands where the file should be
        QStringList history;
        bool error;
    } cases[] = {
        {"no file yet", false, {}, false},
        {"a file that cannot be read", true, {"The fault history could not be read."}, true},
    };
    Services(true, true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away a file or a folder alike and does not mind if nothing is there, so each row
        // starts from an absent log.
        std::filesystem::remove_all(m_root.path(kLogPath));
        if (c.unreadable)
            std::filesystem::create_directories(m_root.path(kLogPath));
        // Remembers where the program's log ends, so that only text written for this form is
        // searched.
        const std::size_t mark = m_root.logText().size();
        CSteerlineFaultDialog form;
        form.SetControllerSerialNumberString(QStringLiteral("SN100"));
        EXPECT_EQ(Lines(List(form, "listBoxFaultHistory")), c.history);
        EXPECT_TRUE(Lines(List(form, "listBoxActiveFaults")).isEmpty());
        // Administration mode and the card are both given, so only the lack of real history lines
        // keeps the button off. The error text in the list does not count as one.
        EXPECT_FALSE(Button(form, "buttonClearHistory")->isEnabled()) << "nothing to clear";
        EXPECT_FALSE(Button(form, "buttonCloseClear")->isEnabled());
        const std::string logged = m_root.logText().substr(mark);
        // Compared in both directions: the unreadable log must be reported, and a file that simply
        // does not exist yet must not be.
        EXPECT_EQ(logged.find("GetFaultList() (history) operation failed") != std::string::npos, c.error) << logged;
        EXPECT_EQ(logged.find("ERROR: ") != std::string::npos, c.error) << logged;
        // The driver's line is no fault: it cannot be selected.
        QListWidget* history = List(form, "listBoxFaultHistory");
        for (int i = 0; i < history->count(); ++i)
            EXPECT_FALSE(history->item(i)->flags() & Qt::ItemIsSelectable);
    }
}
