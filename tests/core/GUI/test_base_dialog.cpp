// The forms' base: the title bar, the bus subscription and delivery through
// a form's message table, publishing, and the main-window variant.
#include "core/GUI/BaseDialog.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageMap.h"

#include "GuiHarness.h"
#include "core/GUI/Pictures.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace GuiHarness;

namespace {

const int kTestType = 19;
const int kOtherType = 20;

// A form that subscribes to two types and, in its handler of the first,
// publishes one message of that type again (once).
class CEchoForm : public CBaseDialog
{
public:
    CEchoForm() : CBaseDialog(nullptr, "CEchoForm") {}

    std::vector<int> received; // sub-types in arrival order
    bool inHandler = false;
    bool reentered = false;
    int others = 0;

    void OnTest(SThreadedMessagePtr message)
    {
        reentered = reentered || inHandler;
        inHandler = true;
        received.push_back(message->m_SubType);
        if (message->m_SubType == 1)
            Publish(MakeThreadedMessage<SThreadedMessage>(kTestType, 2));
        inHandler = false;
    }
    void OnOther(SThreadedMessagePtr) { ++others; }
    void OnShadowed(SThreadedMessagePtr) { ADD_FAILURE() << "a later entry of a type was used"; }

protected:
    void customEvent(QEvent* event) override;

private:
    static const TMessageMapEntry<CEchoForm> kMessageMap[];
};

const TMessageMapEntry<CEchoForm> CEchoForm::kMessageMap[] = {
    {kTestType, &CEchoForm::OnTest},
    {kOtherType, &CEchoForm::OnOther},
    {kTestType, &CEchoForm::OnShadowed},
};

void CEchoForm::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

class BaseDialogTest : public GuiTest
{
protected:
    TempRoot root;
};

} // namespace

TEST_F(BaseDialogTest, FormIsFullScreenAtTheOrigin)
{
    CBaseDialog form;
    ShowFrameless(&form);
    EXPECT_EQ(form.geometry(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.GetTitleLabel(), nullptr);
}

TEST_F(BaseDialogTest, FirstTitleMakesTheBarLaterOnesChangeItsText)
{
    ASSERT_TRUE(InstallPictures({"camera_1.png"}));
    CBaseDialog form;
    form.SetTitle("Setup");
    QLabel* bar = form.GetTitleLabel();
    ASSERT_NE(bar, nullptr);
    form.SetTitle(QStringLiteral("Calibration"));
    EXPECT_EQ(form.GetTitleLabel(), bar);
    EXPECT_EQ(form.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(bar->text(), "Calibration");
    form.SetTitle(static_cast<const char*>(nullptr));
    EXPECT_EQ(bar->text(), "Calibration");

    EXPECT_EQ(bar->geometry(), QRect(0, 0, 640, 32));
    EXPECT_EQ(bar->font().pixelSize(), 24);
    EXPECT_TRUE(bar->font().bold());
    EXPECT_EQ(bar->font().family(), "helvetica");
    EXPECT_EQ(bar->lineWidth(), 2);
    QPushButton* camera = form.GetCameraButton();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->objectName(), "camera_button");
    EXPECT_EQ(camera->parentWidget(), bar);
    EXPECT_EQ(camera->geometry(), QRect(608, 3, 28, 27));
    EXPECT_TRUE(camera->isFlat());
    EXPECT_EQ(camera->focusPolicy(), Qt::NoFocus);

    ShowFrameless(&form);
    EXPECT_EQ(PixelAt(&form, QPoint(590, 16)), QColor(50, 82, 143));
    EXPECT_EQ(Pictures::NameOf(camera->icon()), "camera_1.png");
    EXPECT_EQ(camera->iconSize(), QSize(22, 21));
    EXPECT_NE(PixelAt(&form, QPoint(622, 16)), QColor(50, 82, 143)) << "the camera picture";
    EXPECT_NE(PixelAt(&form, QPoint(300, 40)), QColor(50, 82, 143)) << "the bar is 32 high";
}

TEST_F(BaseDialogTest, NullTitleFirstMakesNoBar)
{
    CBaseDialog form;
    form.SetTitle(static_cast<const char*>(nullptr));
    form.SetTitle(QString());
    EXPECT_EQ(form.GetTitleLabel(), nullptr);
    EXPECT_TRUE(form.findChildren<QLabel*>().isEmpty());
    form.SetTitle(QString(""));
    EXPECT_NE(form.GetTitleLabel(), nullptr) << "an empty text is a text";
}

TEST_F(BaseDialogTest, OwnMessageArrivesOnceAfterTheHandlerReturns)
{
    CEchoForm form;
    EXPECT_TRUE(form.Subscribe(kTestType));
    EXPECT_TRUE(form.Subscribe(kTestType)) << "a second subscription keeps one record";
    EXPECT_TRUE(form.Subscribe(kOtherType));
    BusProbe probe({kTestType});
    form.Publish(MakeThreadedMessage<SThreadedMessage>(kTestType, 1));
    EXPECT_TRUE(form.received.empty()) << "never inside Publish";
    ASSERT_TRUE(probe.WaitFor(kTestType, 2));
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(form.received, (std::vector<int> {1, 2}));
    EXPECT_FALSE(form.reentered);

    form.Publish(MakeThreadedMessage<SThreadedMessage>(kOtherType, 0));
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(form.others, 1);
}

TEST_F(BaseDialogTest, UnsubscribedTypesAndForeignEventsReachNoHandler)
{
    CEchoForm form;
    ASSERT_TRUE(form.Subscribe(kTestType));
    ASSERT_TRUE(form.Unsubscribe(kTestType));
    EXPECT_FALSE(form.Unsubscribe(kTestType));
    BusProbe probe({kTestType});
    form.Publish(MakeThreadedMessage<SThreadedMessage>(kTestType, 5));
    ASSERT_TRUE(probe.WaitFor(kTestType, 5));
    ASSERT_TRUE(probe.Flush());
    EXPECT_TRUE(form.received.empty());

    // Type 200 is no bus type; a custom event of a listed type without a
    // message is no bus message either.
    CThreadedMessageEvent listed(MakeThreadedMessage<SThreadedMessage>(kTestType, 7));
    QEvent foreign(static_cast<QEvent::Type>(QEvent::User + 200));
    QCoreApplication::sendEvent(&form, &foreign);
    QEvent plain(static_cast<QEvent::Type>(QEvent::User + kTestType));
    QCoreApplication::sendEvent(&form, &plain);
    EXPECT_TRUE(form.received.empty());
    QCoreApplication::sendEvent(&form, &listed);
    EXPECT_EQ(form.received, (std::vector<int> {7})) << "the table still serves its own types";
}

TEST_F(BaseDialogTest, TypeAbove127IsRefused)
{
    CEchoForm form;
    EXPECT_FALSE(form.Subscribe(128));
    EXPECT_FALSE(form.Subscribe(200));
}

TEST_F(BaseDialogTest, FormsCountAsBusUsers)
{
    const int before = CDispatcher::ThreadUserCount();
    {
        CBaseDialog first;
        CMainWindow second(nullptr);
        EXPECT_EQ(CDispatcher::ThreadUserCount(), before + 2);
        EXPECT_TRUE(g_Dispatcher.isRunning());
    }
    EXPECT_EQ(CDispatcher::ThreadUserCount(), before);
    if (before == 0) {
        EXPECT_TRUE(ProcessUntil([] { return !g_Dispatcher.isRunning(); }, 5000)) << "the last user stops the bus";
    }
}

TEST_F(BaseDialogTest, MainWindowCoversItsParent)
{
    QWidget parent;
    parent.resize(640, 480);
    CMainWindow screen(&parent, "Screen");
    EXPECT_FALSE(screen.isWindow()) << "a screen is part of the root window";
    EXPECT_EQ(screen.GetRootWindow(), &parent);
    EXPECT_EQ(screen.geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(screen.objectName(), "Screen");
    EXPECT_FALSE(screen.DisplayMessageRequest(nullptr));
    EXPECT_FALSE(screen.RemoveMessageRequest(nullptr));

    CMainWindow alone(nullptr);
    EXPECT_TRUE(alone.isWindow());
    EXPECT_TRUE(alone.windowFlags() & Qt::FramelessWindowHint);
}

// A title as long as the longest a form sets ends before the camera button,
// in bold; a short one keeps the bar's 24 pixels; a shorter one set after a
// long one gets them back.
TEST_F(BaseDialogTest, LongTitleEndsBeforeTheCameraButton)
{
    ASSERT_TRUE(InstallPictures({"camera_1.png"}));
    struct SCase
    {
        const char* title;
        bool full;
    };
    const SCase cases[] = {
        {"Steerline Hydraulic Pump Response Time Calibration", false},
        {"Save Multi-Application Control Configuration", false},
        {"Setup", true},
    };
    CBaseDialog form;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        form.SetTitle(c.title);
        QLabel* bar = form.GetTitleLabel();
        ASSERT_NE(bar, nullptr);
        const QFont font = bar->font();
        EXPECT_TRUE(font.bold());
        EXPECT_GE(font.pixelSize(), 16);
        if (c.full) {
            EXPECT_EQ(font.pixelSize(), 24);
        }
        const int textRight = bar->contentsRect().left() + QFontMetrics(font).horizontalAdvance(bar->text());
        EXPECT_LT(textRight, form.GetCameraButton()->geometry().left());
    }
}
