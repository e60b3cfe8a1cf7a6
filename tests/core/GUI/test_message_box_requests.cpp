// The root window's queue of message-box requests, driven through the bus as
// the rest of the system drives it: each case is a script of requests,
// closes and button presses, with the state the queue must reach after each
// step, and the answers (type 15) that must come back, in order.
//
// A box runs modally (a nested event loop), so the steps are taken from a
// timer inside whatever loop runs at the moment.
#include "RootWindowTestSupport.h"

#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageBox.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace GuiHarness;

namespace {

// The current window: it records what the root window offers and tells it.
class CRecordingWindow : public CMainWindow
{
public:
    explicit CRecordingWindow(QWidget* parent) : CMainWindow(parent, "CRecordingWindow") {}

    // Notes each offer before deciding. Returning true tells the root window that this window
    // shows the request itself, and no box is opened. False leaves the request to the root
    // window's own box.
    bool DisplayMessageRequest(std::shared_ptr<SMessageBoxRequest> request) override
    {
        offered.push_back(request->m_IdText);
        return request->m_nRequestId == showsItself;
    }
    // Notes the id text of the close and returns false in every case, so a test can see what the
    // window was told.
    bool RemoveMessageRequest(std::shared_ptr<const SMessageBoxCloseRequest> request) override
    {
        removed.push_back(request->m_IdText);
        return false;
    }

    // With -1 none of the scripted ids matches, so those requests are left to boxes. A test sets
    // it to the one id the window is to take over.
    int showsItself = -1;
    std::vector<QString> offered;
    std::vector<QString> removed;
};

// One action of a script together with the state expected after it. Which fields count depends on
// the kind, so steps are built by the four helpers below, which fill the others with neutral
// values.
struct SStep
{
    enum EKind { eShow, eClose, ePress, eState };
    EKind kind;
    int id;     // request id (show, close)
    int value;  // icon kind (show), value (close), button (press), state (state)
    bool keep;
    QString text;
    QStringList labels;
    // The state after the step: the request shown ("" none), the requests kept.
    QString shown;
    // Counts the request shown as well as those waiting: one box alone is 1, and a box with one
    // request behind it is 2.
    int kept;
    QString removed; // a close the current window must have been told of
};

SStep Show(int id, int icon, QString shown, int kept, bool keep = false, QString text = "Text",
           QStringList labels = {"OK"})
{
    // The braces fill SStep in the order of its declaration. A field added or moved there has to
    // be followed in all four helpers.
    return {SStep::eShow, id, icon, keep, std::move(text), std::move(labels), std::move(shown), kept, QString()};
}
SStep Close(int id, int value, QString shown, int kept)
{
    // The id is also stored as the removal to wait for. A close for an unknown id such as 12345
    // changes neither the box nor the count, so the note in the current window is the only sign
    // that it was handled.
    return {SStep::eClose, id, value, false, QString(), {}, std::move(shown), kept, QString::number(id)};
}
SStep Press(int button, QString shown, int kept)
{
    // The button is a position in the box, counted from 0. The id stays 0, as a press goes to
    // whatever box is shown.
    return {SStep::ePress, 0, button, false, QString(), {}, std::move(shown), kept, QString()};
}
SStep State(int state, QString shown, int kept)
{
    return {SStep::eState, 0, state, false, QString(), {}, std::move(shown), kept, QString()};
}

struct SScript
{
    const char* name;
    std::vector<SStep> steps;
    // Requests that end unanswered do not appear here. When a field is defined while 10 is shown
    // and 9 waits, the list holds only 10 with -1.
    std::vector<std::pair<int, int>> answers; // (request id, result) in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SScript.
// Failures then show the script's name instead of the raw bytes of the struct.
void PrintTo(const SScript& script, std::ostream* out)
{
    *out << script.name;
}

const int kWarning = CMessageBox::eWarning;
const int kCritical = CMessageBox::eCritical;
const int kInformation = CMessageBox::eInformation;
const int kQuestion = CMessageBox::eQuestion;

const std::vector<SScript>& Scripts()
{
    // The last script shows the order of waiting requests. While critical 100 is shown, the
    // warnings 7, 57410 and 57420 arrive, and after it they come up as 57420, 57410, 7. Displacing
    // is not answering: warning 9 gives way to critical 10, is shown again later and answers once,
    // after 10. A close with a value is answered only for a waiting request: 9 closed with 7 while
    // waiting answers 7, but closed with 4 while shown answers nothing.
    static const std::vector<SScript> scripts = {
        {"a warning during a critical box waits",
         {Show(10, kCritical, "10", 1), Show(9, kWarning, "10", 2), Press(0, "9", 1), Press(0, "", 0)},
         {{10, 0}, {9, 0}}},
        {"a critical box displaces a warning, which comes back after it unanswered",
         {Show(9, kWarning, "9", 1), Show(10, kCritical, "10", 2), Press(0, "9", 1), Press(0, "", 0)},
         {{10, 0}, {9, 0}}},
        {"an information box does not displace a warning",
         {Show(5, kWarning, "5", 1), Show(6, kInformation, "5", 2), Press(0, "6", 1), Press(0, "", 0)},
         {{5, 0}, {6, 0}}},
        {"a box with the keep flag is never displaced",
         {Show(57435, kWarning, "57435", 1, true), Show(10, kCritical, "57435", 2), Press(0, "10", 1),
          Press(0, "", 0)},
         {{57435, 0}, {10, 0}}},
        {"closing a waiting request removes it and answers its value",
         {Show(10, kCritical, "10", 1), Show(9, kWarning, "10", 2), Close(9, 7, "10", 1), Press(0, "", 0)},
         {{9, 7}, {10, 0}}},
        {"closing the box shown ends it without an answer",
         {Show(9, kWarning, "9", 1), Show(8, kInformation, "9", 2), Close(9, 4, "8", 1), Press(0, "", 0)},
         {{8, 0}}},
        {"a close for an unknown id changes nothing",
         {Show(9, kWarning, "9", 1), Close(12345, 3, "9", 1), Press(0, "", 0)},
         {{9, 0}}},
        {"the second of three buttons answers 1",
         {Show(9, kQuestion, "9", 1, false, "Text", {"One", "Two", "Three"}), Press(1, "", 0)},
         {{9, 1}}},
        {"a field becoming defined clears the queue",
         {Show(10, kCritical, "10", 1), Show(9, kWarning, "10", 2), State(eFieldDefined, "", 0)},
         {{10, -1}}},
        {"other states keep the queue",
         {Show(9, kWarning, "9", 1), State(eNoField, "9", 1), Press(0, "", 0)},
         {{9, 0}}},
        {"a second request with the same id replaces the first",
         {Show(57500, kWarning, "57500", 1, false, "First"), Show(57500, kWarning, "57500", 1, false, "Second"),
          Press(0, "", 0)},
         {{57500, 0}}},
        {"a replaced waiting request shows its new text",
         {Show(10, kCritical, "10", 1), Show(57500, kWarning, "10", 2, false, "First"),
          Show(57500, kWarning, "10", 2, false, "Second"), Press(0, "57500", 1), Press(0, "", 0)},
         {{10, 0}, {57500, 0}}},
        {"fixed ids of a kind come before automatic ones, the greater first",
         {Show(100, kCritical, "100", 1), Show(7, kWarning, "100", 2), Show(57410, kWarning, "100", 3),
          Show(57420, kWarning, "100", 4), Press(0, "57420", 3), Press(0, "57410", 2), Press(0, "7", 1),
          Press(0, "", 0)},
         {{100, 0}, {57420, 0}, {57410, 0}, {7, 0}}},
    };
    return scripts;
}

} // namespace

namespace {

class MessageBoxRequestTest : public RootWindowFixture, public ::testing::WithParamInterface<SScript>
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the root window is built on what it prepares.
        RootWindowFixture::SetUp();
        window = std::make_unique<CRootWindow>();
        // The root window is the parent and deletes this window, so the raw pointer in the fixture
        // is valid only as long as window lives.
        recording = new CRecordingWindow(window.get());
        window->ShowWindow(recording);
    }

    void Publish(const SThreadedMessagePtr& message) { g_Dispatcher.Publish(message); }

    // Counts offers by the decimal text of the id, the form in which the window notes them. An id
    // may be offered more than once.
    int OffersOf(int id) const
    {
        return static_cast<int>(std::count(recording->offered.begin(), recording->offered.end(), QString::number(id)));
    }

    void Take(const SStep& step)
    {
        // Must be read before the step acts. In the scripts that send 57500 twice an earlier offer
        // may already be in the list, and only a rise above this number proves that the new
        // request was handled.
        m_nOffersBefore = OffersOf(step.id);
        switch (step.kind) {
        case SStep::eShow: {
            // QStringList::value gives an empty string past the end, so a list with one label
            // yields that label and two empty ones.
            const QString label0 = step.labels.value(0), label1 = step.labels.value(1), label2 = step.labels.value(2);
            SMessageBoxRequest request(step.value, "Heading", step.text, label0, label1, label2, 0, -1);
            // Overrides the id given at construction, so that the script can name the request in
            // later steps and in its answers. It must be set before the request goes into the
            // message.
            request.SetID(step.id);
            request.SetKeep(step.keep);
            Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
            break;
        }
        case SStep::eClose:
            Publish(SMessageBoxDataMessage::Close(QString::number(step.id), step.value));
            break;
        case SStep::ePress: {
            CMessageBox* box = window->GetCurrentBox();
            // A failure returns from Take only. Run carries on and waits for the state of this
            // step until its time limit.
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->GetButton(step.value), nullptr);
            PostClick(box->GetButton(step.value));
            break;
        }
        case SStep::eState:
            Publish(MakeThreadedMessage<SThreadedMessage>(kAppStateMessage, step.value));
            break;
        }
    }

    // Asked again on every tick, so false only means not yet. Everything the step expects has to
    // hold at the same moment.
    bool Reached(const SStep& step) const
    {
        if (window->GetCurrentRequestId() != step.shown || window->GetRequestCount() != step.kept)
            return false;
        CMessageBox* box = window->GetCurrentBox();
        // With no request expected there must be no box at all. Otherwise the box must exist and
        // be visible, since the next step may click into it.
        if (step.shown.isEmpty() ? box != nullptr : (!box || !box->isVisible()))
            return false;
        // Shown id and count alone cannot tell whether a request was handled: before and after the
        // second request with id 57500 both read "57500" and 1. The text of the box or a new offer
        // decides it.
        if (step.kind == SStep::eShow) {
            // Handled: offered to the current window, or shown at once in
            // place of the box it replaces.
            const bool showsIt = box && window->GetCurrentRequestId() == QString::number(step.id);
            // Looks for the text inside the label, because the label holds the heading too. While
            // the box still reads "First", a step that sent "Second" is not done.
            if (showsIt && !box->GetTextLabel()->text().contains(step.text))
                return false;
            // A request that has to wait leaves its trace in the window: for 9 arriving behind 10
            // the offers must rise from 0 to 1.
            if (!showsIt && OffersOf(step.id) <= m_nOffersBefore)
                return false;
        }
        // The note may stand anywhere in the list, which grows over the whole script and is not
        // cleared between steps.
        if (!step.removed.isEmpty() &&
            std::find(recording->removed.begin(), recording->removed.end(), step.removed) == recording->removed.end())
            return false;
        return true;
    }

    // Takes the steps one by one from a timer; true when every step reached its state.
    bool Run(const std::vector<SStep>& steps)
    {
        // The steps form a small state machine: next is the current step, and taken tells whether
        // it has been carried out and is now being checked.
        std::size_t next = 0;
        bool taken = false;
        bool failed = false;
        QElapsedTimer stepClock;
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (failed || next >= steps.size())
                return;
            // Taking a step and checking it fall on different ticks, so the event loop can deliver
            // the message or click in between. The clock starts here, which gives each step its
            // own time limit.
            if (!taken) {
                taken = true;
                stepClock.start();
                Take(steps[next]);
                return;
            }
            if (Reached(steps[next])) {
                ++next;
                taken = false;
            } else if (stepClock.elapsed() > 5000) {
                ADD_FAILURE() << "step " << next << " did not reach: shown \"" << steps[next].shown.toStdString()
                              << "\" kept " << steps[next].kept << "; now shown \""
                              << window->GetCurrentRequestId().toStdString() << "\" kept "
                              << window->GetRequestCount();
                // Stops any further steps. The modal boxes must then be closed, or the wait below
                // would run on inside their nested loops.
                failed = true;
                CloseModals();
            }
        });
        timer.start();
        // The last state is not enough, the last box must have left its loop as well. The longest
        // script has 8 steps of at most 5 s, 40 s in all, so a stuck step is reported before the
        // 60 s run out.
        ProcessUntil([&] { return failed || (next >= steps.size() && !QApplication::activeModalWidget()); }, 60000);
        timer.stop();
        // Both conditions are needed: the wait can also end by its own limit, with no step marked
        // as failed.
        return !failed && next >= steps.size();
    }

    CRecordingWindow* recording = nullptr;
    int m_nOffersBefore = 0;
};

// GoogleTest accepts only letters, digits and underscores in a parameter name. Spaces and commas
// are dropped and the next letter is made upper case: "a warning during a critical box waits"
// becomes "AWarningDuringACriticalBoxWaits". Other punctuation in a script's name would be kept
// and refused, and two scripts must not end up with the same name.
std::string ScriptName(const ::testing::TestParamInfo<SScript>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (*c == ' ' || *c == ',') {
            upper = true;
            continue;
        }
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char can have.
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

} // namespace

TEST_P(MessageBoxRequestTest, Script)
{
    const SScript& script = GetParam();
    // Listens before the first step, so that no answer is lost.
    BusProbe probe({kMessageBoxResultMessage});
    ASSERT_TRUE(Run(script.steps));
    ASSERT_TRUE(probe.Flush());
    std::vector<std::pair<int, int>> answers;
    for (const BusProbe::Received& received : probe.Messages()) {
        // The cast is sound only because the probe was set up for this one message type.
        const auto* result = static_cast<const SMessageBoxResultMessage*>(received.message.get());
        ASSERT_NE(result->m_pResult, nullptr);
        answers.emplace_back(result->m_pResult->m_nRequestId, result->m_pResult->m_nResult);
    }
    // Compares the whole list, so a missing, extra or swapped answer fails just as a wrong value
    // does.
    EXPECT_EQ(answers, script.answers);
}

INSTANTIATE_TEST_SUITE_P(Requests, MessageBoxRequestTest, ::testing::ValuesIn(Scripts()), ScriptName);

namespace {

// A suite of its own for single cases that need the same window but no script. They run once
// instead of once per script, and GetParam must not be called in them, as no parameter is set.
class MessageBoxRequestBoxTest : public MessageBoxRequestTest
{
};

} // namespace

TEST_F(MessageBoxRequestBoxTest, BoxShowsTheHeadingTextAndLabels)
{
    TaggingTranslator tagging;
    BusProbe probe({kMessageBoxMessage, kMessageBoxResultMessage});
    SMessageBoxRequest request(kWarning, "Card <full>", "Free: 0 MB\nSave now?", "Save", "Later", "", 0, -1);
    // No SetID here: the request keeps the id from its construction, and both the end message and
    // the answer must carry it.
    const int id = request.m_nRequestId;
    QString text;
    QStringList captions;
    // Set before the request is published, since the box may open as soon as the message is
    // handled.
    WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->GetTextLabel()->text();
            for (int i = 0; i < box->GetButtonCount(); ++i)
                captions << box->GetButton(i)->text();
            EXPECT_EQ(box->GetIconKind(), kWarning);
            EXPECT_EQ(box->parentWidget(), nullptr);
            PostClick(box->GetButton(1));
        },
        "CMessageBox");
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    ASSERT_TRUE(probe.WaitFor(kMessageBoxResultMessage));
    // Plain texts are shown as text, their line breaks kept.
    EXPECT_EQ(text, "<b>Card &lt;full&gt;</b><br><br>Free: 0 MB<br>Save now?");
    // The empty third label makes no button. The labels appear untagged although the translator is
    // installed, so the texts of a request are shown as they come.
    EXPECT_EQ(captions, (QStringList {"Save", "Later"}));
    // The request and the end of its box share one message type, so the subtype is needed to pick
    // out the end. That message carries only the id as an int, hence the cast to another struct.
    const auto ended = probe.Of(kMessageBoxMessage, SMessageBoxDataMessage::eEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(static_cast<const SSingleIntMessage*>(ended[0].message.get())->m_nValue, id);
    const auto answer = probe.Of(kMessageBoxResultMessage);
    ASSERT_EQ(answer.size(), 1u);
    const auto* result = static_cast<const SMessageBoxResultMessage*>(answer[0].message.get());
    EXPECT_EQ(result->m_pResult->m_nRequestId, id);
    EXPECT_EQ(result->m_pResult->m_nResult, 1);
}

TEST_F(MessageBoxRequestBoxTest, RequestWithoutLabelsGetsOneOkButton)
{
    TaggingTranslator tagging;
    SMessageBoxRequest request(kInformation, "Heading", "Text", "", "", "", 0, -1);
    QStringList captions;
    WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            for (int i = 0; i < box->GetButtonCount(); ++i)
                captions << box->GetButton(i)->text();
            PostClick(box->GetButton(0));
        },
        "CMessageBox");
    BusProbe probe({kMessageBoxResultMessage});
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    ASSERT_TRUE(probe.WaitFor(kMessageBoxResultMessage));
    // Unlike labels from a request, the caption that fills in for missing ones is the box's own
    // and goes through the translator.
    EXPECT_EQ(captions, (QStringList {Tagged("OK")}));
}

TEST_F(MessageBoxRequestBoxTest, CurrentWindowMayShowTheRequestItself)
{
    recording->showsItself = 50000;
    SMessageBoxRequest request(kWarning, "Heading", "Text", "OK", "", "", 0, -1);
    request.SetID(50000);
    BusProbe probe({kMessageBoxMessage});
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    // Waiting for the offer proves that the request arrived. Without that, the missing box checked
    // below would prove nothing.
    ASSERT_TRUE(ProcessUntil([this] { return !recording->offered.empty(); }));
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(recording->offered, (std::vector<QString> {"50000"}));
    EXPECT_EQ(window->GetCurrentBox(), nullptr);
    EXPECT_EQ(window->GetRequestCount(), 1) << "kept until it is closed";
    // With no box there is no button to end the request, so it stays in the queue until a close
    // with its id arrives.
    Publish(SMessageBoxDataMessage::Close("50000", 0));
    ASSERT_TRUE(ProcessUntil([this] { return window->GetRequestCount() == 0; }));
    EXPECT_EQ(recording->removed, (std::vector<QString> {"50000"}));
}

TEST_F(MessageBoxRequestBoxTest, ClearingTellsTheCurrentWindow)
{
    // The queue is empty here, and the current window is still told once, with an empty id text
    // instead of the id of a request.
    window->ClearMessageBoxes();
    EXPECT_EQ(recording->removed, (std::vector<QString> {""}));
}

TEST_F(MessageBoxRequestBoxTest, ShutdownRequestEndsTheBoxShownAndShowsNoMore)
{
    BusProbe probe({kMessageBoxResultMessage});
    SMessageBoxRequest first(kWarning, "Heading", "Text", "OK", "", "", 0, -1);
    // Over the request's box another modal dialog opens; then the request to
    // shut down comes. Neither may hold the program open.
    QDialog other(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    bool otherEnded = false;
    ModalWatchdog watchdog(8000);
    // The handlers nest in the order of events: the request's box opens, the inner handler is set
    // for the next modal widget of any class, then the other dialog opens over the box and the
    // shutdown request goes out while both are up.
    WhenModal(
        [&](QWidget*) {
            WhenModal([&](QWidget*) {
                Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareShutdownRequest));
            });
            // exec blocks until the dialog ends. Started from a zero timer it runs after this
            // handler has returned, inside the loop of the box below it.
            QTimer::singleShot(0, [&] {
                other.exec();
                otherEnded = true;
            });
        },
        "CMessageBox");
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(first));
    // Both loops end first; the program shuts down once they have.
    ASSERT_TRUE(ProcessUntil([&] { return otherEnded && !QApplication::activeModalWidget(); }, 10000));
    ASSERT_TRUE(ProcessUntil([&] { return !services.stateChanges.empty(); }, 5000));
    EXPECT_EQ(window->GetCurrentBox(), nullptr);
    EXPECT_EQ(window->GetRequestCount(), 0);
    // Compares the whole list: one change of state, although two modal loops had to end first.
    EXPECT_EQ(services.stateChanges, (std::vector<int> {eShuttingDown}));

    // A critical request is the kind that displaces a warning, yet after the shutdown request even
    // this one is neither queued nor shown.
    SMessageBoxRequest late(kCritical, "Heading", "Late", "OK", "", "", 0, -1);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(late));
    // The checks come after Flush because a count of 0 and no modal widget are also what one sees
    // before the late request is handled.
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(window->GetRequestCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
