// The box and the window frame in-process on offscreen: the form's geometry,
// colours and fonts read from the widgets and from rendered pixels, plain
// text, the buttons' slots and codes, the optional event, the four whole-box
// calls, and the frame's region and painting.
#include "DvDecoration.h"
#include "MessageDialog.h"
#include "PopnoteRun.h"
#include "PopnoteTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace popnote_test;

namespace {

// qRgb() sets alpha to 255, which is also what pixel() returns for an RGB32 image, so these values
// can be compared with rendered pixels directly.
const QRgb kBackground = qRgb(204, 204, 204);
const QRgb kTitleBar = qRgb(0, 0, 153);
// Differs from the title bar only in blue, 128 against 153, so pixels are compared exactly and
// without a tolerance.
const QRgb kFrame = qRgb(0, 0, 128);

// Gives each test its own icon folder, so a test may delete an icon without touching the next one.
// The look is prepared before the test body builds its first box, since fonts, colours and frame
// are read from it.
class MessageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { PrepareLook(); }

    // Shows the box (offscreen) with its layout done, and renders it.
    QImage Shown(CMessageDialog& box)
    {
        // The box has to be shown and the pending events handled before geometry is read; until
        // then the layout has not placed the widgets. The box stays visible afterwards, which the
        // isVisible() checks rely on.
        box.show();
        QApplication::processEvents();
        return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Built before SetUp() runs, so PELVAN_ROOT already names this root when the look is prepared.
    CIconRoot m_root;
};

// The colour of a pixel, for readable failures.
std::string Rgb(QRgb c)
{
    // Comparing these strings makes gtest print the three channels instead of one large number.
    return "rgb(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " + std::to_string(qBlue(c)) + ")";
}

// Runs to bottom() and right() inclusive, since QRect's right() is left() + width() - 1. An empty
// rectangle counts 0; the area has to lie inside the image.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

TEST_F(MessageDialogTest, FormLaysOutTitleIconMessageAndButtons)
{
    CMessageDialog box(nullptr, nullptr, true);
    // The image is not needed here; the call is made for the layout, without which the geometry
    // below would not be settled.
    Shown(box);
    EXPECT_EQ(box.size(), QSize(320, 185));
    EXPECT_EQ(box.minimumSize(), QSize(320, 185));
    // Height is the same in both limits, so a box can grow in width only, from 320 to 640.
    EXPECT_EQ(box.maximumSize(), QSize(640, 185));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Message"));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.isModal());

    EXPECT_EQ(box.TextLabel_Title->geometry(), QRect(5, 5, 310, 30));
    EXPECT_EQ(box.TextLabel_Title->text(), QStringLiteral("Title"));
    EXPECT_EQ(box.TextLabel_Title->font().pixelSize(), 18);
    EXPECT_EQ(box.TextLabel_Title->alignment(), Qt::AlignCenter);
    EXPECT_EQ(box.PixmapLabel_Icon->size(), QSize(50, 50));
    EXPECT_EQ(box.TextLabel_Message->text(), QStringLiteral("Message"));
    EXPECT_EQ(box.TextLabel_Message->font().pixelSize(), 12);
    EXPECT_TRUE(box.TextLabel_Message->font().bold());
    EXPECT_TRUE(box.TextLabel_Message->wordWrap());
    EXPECT_GT(box.TextLabel_Message->x(), box.PixmapLabel_Icon->geometry().right());

    // Left at the left edge, right at the right edge, centre midway, all
    // along the bottom margin.
    const struct {
        QPushButton* button;
        const char* caption;
        int x;
    } buttons[] = {
        {box.PushButton_Left, "ACCEPT", 5},
        {box.PushButton_Center, "OK", (320 - 90) / 2},
        {box.PushButton_Right, "CANCEL", 320 - 5 - 90},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.button->size(), QSize(90, 45));
        // Height 185 less the margin of 5 and the button's 45 puts each top at 135.
        EXPECT_EQ(b.button->y(), 185 - 5 - 45);
        // One pixel of play, because a layout may split an odd remainder either way.
        EXPECT_NEAR(b.button->x(), b.x, 1);
        EXPECT_TRUE(b.button->font().bold());
        // Without focus a button cannot take the keyboard, which EnterAndSpacePressNoButton
        // depends on.
        EXPECT_EQ(b.button->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(b.button->isHidden());
    }
}

TEST_F(MessageDialogTest, ColoursAndFrameAsDrawn)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(QStringLiteral("Tank"));
    const QImage image = Shown(box);
    // Stops the test on a wrong size, since the fixed points below would then lie in other parts
    // of the box or outside the image. With a frame 4 wide, the right band starts at x = 320 - 4 =
    // 316 and the bottom band at y = 185 - 4 = 181, so (315, 180) is the last point inside.
    ASSERT_EQ(image.size(), QSize(320, 185));
    // Frame: the outermost 4 pixels all round.
    for (const QPoint& p : {QPoint(0, 0), QPoint(3, 3), QPoint(319, 184), QPoint(316, 92), QPoint(160, 181), QPoint(2, 150)})
        EXPECT_EQ(Rgb(image.pixel(p)), Rgb(kFrame)) << p.x() << "," << p.y();
    // Inside the frame, the box's own grey.
    for (const QPoint& p : {QPoint(4, 4), QPoint(4, 100), QPoint(100, 37), QPoint(315, 180), QPoint(105, 160)})
        EXPECT_EQ(Rgb(image.pixel(p)), Rgb(kBackground)) << p.x() << "," << p.y();
    // The title bar, with white text on it.
    for (const QPoint& p : {QPoint(6, 6), QPoint(314, 34), QPoint(20, 20)})
        EXPECT_EQ(Rgb(image.pixel(p)), Rgb(kTitleBar)) << p.x() << "," << p.y();
    const QRect title(5, 5, 310, 30);
    EXPECT_GT(CountPixels(image, title, [](QRgb c) { return c == qRgb(255, 255, 255); }), 20);
    // Smoothed white text on blue gives mixtures such as (128, 128, 204): red equals green and
    // blue is not below them. Any other tint, for instance from coloured edge smoothing, breaks
    // one of the two conditions.
    EXPECT_EQ(CountPixels(image, title, [](QRgb c) { return qRed(c) != qGreen(c) || qBlue(c) < qRed(c); }), 0)
        << "only blue and white in the title bar";
}

TEST_F(MessageDialogTest, MissingIconLeavesTheAreaBlank)
{
    // The title ends at y = 35 and the buttons start at 135; with gaps of 5 that leaves a row of
    // 90 from y = 40. The 50 pixel icon is centred in it, at 40 + 20 = 60.
    const QRect iconArea(5, 40 + (90 - 50) / 2, 50, 50);
    CMessageDialog withIcon(nullptr, nullptr, true);
    withIcon.SetIcon(eIconWarning);
    const QImage drawn = Shown(withIcon);
    EXPECT_EQ(withIcon.PixmapLabel_Icon->geometry(), iconArea);
    // 500 of the area's 2500 pixels: enough to tell a drawn picture from a few stray ones, without
    // tying the test to the artwork.
    EXPECT_GT(CountPixels(drawn, iconArea, [](QRgb c) { return c != kBackground; }), 500);

    // The same box once the image file has gone.
    std::filesystem::remove(m_root.path(std::string(kIconFolder) + ICON_NAME[eIconWarning]));
    // A new box, because the first one already holds its picture and would not show that the file
    // has gone.
    CMessageDialog missing(nullptr, nullptr, true);
    missing.SetIcon(eIconWarning);
    EXPECT_TRUE(missing.PixmapLabel_Icon->pixmap().isNull());
    const QImage blank = Shown(missing);
    EXPECT_EQ(CountPixels(blank, iconArea, [](QRgb c) { return c != kBackground; }), 0);

    // Kinds without an image leave it blank too.
    for (int kind : {-1, 3, 100}) {
        CMessageDialog box(nullptr, nullptr, true);
        // A real icon first, so the test shows that an unknown kind clears the picture and does
        // not just leave an empty label empty. It has to be the critical one, as the warning file
        // was removed above.
        box.SetIcon(eIconCritical);
        box.SetIcon(kind);
        EXPECT_TRUE(box.PixmapLabel_Icon->pixmap().isNull()) << kind;
    }
}

TEST_F(MessageDialogTest, LongMessageWrapsWithinTheLimits)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("section%1 ").arg(i);
    // A word with no place to break: it cannot wrap, so this is the text that could push the box
    // past its widest size.
    const QString oneWord(400, QLatin1Char('w'));
    for (const QString& text : {words, oneWord, QString(words + oneWord)}) {
        CMessageDialog box(nullptr, nullptr, true);
        box.SetText(text);
        Shown(box);
        EXPECT_EQ(box.height(), 185);
        EXPECT_GE(box.width(), 320);
        EXPECT_LE(box.width(), 640);
    }
    CMessageDialog box(nullptr, nullptr, true);
    box.SetText(words);
    Shown(box);
    const int line = QFontMetrics(box.TextLabel_Message->font()).height();
    // Asks how tall the text would be at the label's final width, which shows the wrapping even
    // where the fixed height of the box cuts lines off.
    EXPECT_GE(box.TextLabel_Message->heightForWidth(box.TextLabel_Message->width()), 3 * line) << "wrapped into lines";
}

TEST_F(MessageDialogTest, TextsShowAsPlainText)
{
    const QString markup = QStringLiteral("<font color=\"#ff0000\">ALARM ALARM</font>");
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(markup);
    box.SetText(markup);
    // The three captions cover a single '&', markup, and an '&&' typed by the caller.
    box.SetButtonText(QStringLiteral("&Yes"), QStringLiteral("<b>x</b>"), QStringLiteral("A && B"));
    const QImage image = Shown(box);
    EXPECT_EQ(box.TextLabel_Message->text(), markup);
    EXPECT_EQ(box.TextLabel_Title->text(), markup);
    // The thresholds take in pure red and its darker smoothed shades, but not the grey, blue and
    // white of the form.
    EXPECT_EQ(CountPixels(image, image.rect(), [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }), 0)
        << "markup was rendered";
    // The markup text is wider drawn as it stands than as its five words.
    CMessageDialog plain(nullptr, nullptr, true);
    plain.SetText(QStringLiteral("ALARM ALARM"));
    // Tolerance 0 counts a pixel that differs in any channel by even one step.
    EXPECT_GT(DifferingPixels(image, Shown(plain), 0), 50);
    // A caption's '&' is no shortcut mark.
    EXPECT_TRUE(box.PushButton_Left->shortcut().isEmpty());
    // Each '&' is doubled so that Qt draws it as typed: "&Yes" is stored as "&&Yes", and the two
    // in "A && B" become four.
    EXPECT_EQ(box.PushButton_Left->text(), QStringLiteral("&&Yes"));
    EXPECT_EQ(box.PushButton_Right->text(), QStringLiteral("A &&&& B"));
}

TEST_F(MessageDialogTest, ButtonsStoreTheirCodeAndAccept)
{
    const struct {
        const char* name;
        // Calls the slot itself, without the button; ClickedButtonsReachTheirSlots covers the
        // connection between them.
        void (CMessageDialog::*slot)();
        int code;
    } presses[] = {
        {"Left", &CMessageDialog::Left, 2}, {"Center", &CMessageDialog::Center, 1}, {"Right", &CMessageDialog::Right, 0}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        CMessageDialog box(nullptr, nullptr, true);
        EXPECT_EQ(box.ResultCode(), CMessageDialog::kResultNoButton);
        int closed = 0;
        QObject::connect(&box, &CMessageDialog::Closed, [&closed] { ++closed; });
        // Runs from the event loop that exec() starts. A direct call before exec() would close a
        // box that is not open yet.
        QTimer::singleShot(0, &box, press.slot);
        EXPECT_EQ(box.exec(), QDialog::Accepted);
        // The dialog's own result is the same for all three buttons, so it cannot tell them apart;
        // the caller has to read ResultCode().
        EXPECT_EQ(box.result(), 1) << "accept() sets the dialog's own result to 1";
        EXPECT_EQ(box.ResultCode(), press.code);
        // Exactly one signal per press: a slot that both emitted it and closed through another
        // path that emits it would count 2.
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(MessageDialogTest, ClickedButtonsReachTheirSlots)
{
    const struct {
        // A pointer to a data member of the base form, applied to the derived box with .* in the
        // loop.
        QPushButton* CMessageDialogBase::*button;
        int code;
    } buttons[] = {{&CMessageDialogBase::PushButton_Left, 2},
                   {&CMessageDialogBase::PushButton_Center, 1},
                   {&CMessageDialogBase::PushButton_Right, 0}};
    for (const auto& b : buttons) {
        CMessageDialog box(nullptr, nullptr, true);
        QTimer::singleShot(0, box.*b.button, &QPushButton::click);
        // RunMessageDialog() returns the button's code, not the Accepted value that exec() gives
        // for any of them.
        EXPECT_EQ(RunMessageDialog(box, kNoTimeout), b.code);
    }
}

TEST_F(MessageDialogTest, FormSlotsAloneOnlyWarn)
{
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture,
    // and so can reach static variables but no locals. Cleared first, as the contents would
    // outlast one run of the test.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings.push_back(text.toStdString());
        });
    CMessageDialogBase form;
    form.Left();
    form.Center();
    form.Right();
    // The handler is global to the process, so it is put back before the first check; warnings
    // from then on go where they went before.
    qInstallMessageHandler(previous);
    // Compares the whole list, so the order of the calls counts and an extra warning, even one
    // from building the form, fails the test.
    EXPECT_EQ(warnings, (std::vector<std::string>{"CMessageDialogBase::Left(): Not implemented yet",
                                                  "CMessageDialogBase::Center(): Not implemented yet",
                                                  "CMessageDialogBase::Right(): Not implemented yet"}));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MessageDialogTest, HiddenButtonsStayHidden)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetButtons(true, false, true);
    // Asking for all three afterwards does not bring the centre back: SetButtons() hides and does
    // not show again, so a box cannot be reused with more buttons than before.
    box.SetButtons(true, true, true);
    Shown(box);
    EXPECT_TRUE(box.PushButton_Left->isVisible());
    EXPECT_FALSE(box.PushButton_Center->isVisible());
    EXPECT_TRUE(box.PushButton_Right->isVisible());
}

// Sends a key to the box as the keyboard would.
void Key(QWidget* box, int key)
{
    // sendEvent() delivers at once, so the effect can be checked on the next line. The space
    // carries its text as a real key press does, and the release follows because a Qt button
    // clicks on the release of the space bar.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
}

TEST_F(MessageDialogTest, WithoutButtonsOnlyARejectEndsIt)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetButtons(false, false, false);
    bool keysLeftItOpen = false;
    // Queued before the blocking call and run inside its event loop. The two captured locals
    // outlive the timer, since RunMessageDialog() returns within this scope.
    QTimer::singleShot(0, &box, [&box, &keysLeftItOpen] {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            Key(&box, key);
        // Read before Escape is sent, since Escape closes the box and isVisible() would then be
        // false in any case.
        keysLeftItOpen = box.isVisible();
        Key(&box, Qt::Key_Escape);
    });
    // Escape goes through reject(), which stores no button code; the run function turns that into
    // kExitRejected.
    EXPECT_EQ(RunMessageDialog(box, kNoTimeout), kExitRejected);
    EXPECT_TRUE(keysLeftItOpen);
    for (QPushButton* button : {box.PushButton_Left, box.PushButton_Center, box.PushButton_Right})
        EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(box.ResultCode(), CMessageDialog::kResultNoButton);
}

TEST_F(MessageDialogTest, EnterAndSpacePressNoButton)
{
    CMessageDialog box(nullptr, nullptr, true);
    // QDialog clicks a visible default button on Return or Enter, so this holds just as long as
    // none of the three is made the default.
    bool keysLeftItOpen = false;
    QTimer::singleShot(0, &box, [&box, &keysLeftItOpen] {
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            Key(&box, key);
        keysLeftItOpen = box.isVisible();
        Key(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(RunMessageDialog(box, kNoTimeout), kExitRejected);
    EXPECT_TRUE(keysLeftItOpen);
    // With no widget holding the focus, a space has no button to go to.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// Records the type of each event it is given and passes none on, so the list shows exactly what
// arrived and in which order.
class CEventCounter : public QObject
{
public:
    bool event(QEvent* e) override
    {
        types.push_back(static_cast<int>(e->type()));
        return true;
    }
    std::vector<int> types;
};

TEST_F(MessageDialogTest, PressPostsTheChosenEvent)
{
    // Custom event types start at QEvent::User; a lower number could be mistaken for one of Qt's
    // own events.
    constexpr int kType = QEvent::User + 23;
    CEventCounter receiver;
    CMessageDialog box(nullptr, nullptr, true);
    box.SetEvent(kType, &receiver);
    box.Right();
    // Has to be checked before processEvents(): an event that was sent would already be in the
    // list, a posted one is still waiting in the queue.
    EXPECT_TRUE(receiver.types.empty()) << "posted, not sent";
    QApplication::processEvents();
    EXPECT_EQ(receiver.types, std::vector<int>{kType});

    // A type without a receiver, or a receiver without a type: nothing.
    CEventCounter other;
    CMessageDialog noType(nullptr, nullptr, true);
    // 0 is QEvent::None, which counts as no event chosen.
    noType.SetEvent(0, &other);
    noType.Left();
    CMessageDialog noReceiver(nullptr, nullptr, true);
    noReceiver.SetEvent(kType, nullptr);
    noReceiver.Left();
    QApplication::processEvents();
    EXPECT_TRUE(other.types.empty());

    // A receiver that has gone gets nothing either.
    CMessageDialog late(nullptr, nullptr, true);
    {
        // Destroyed at the end of this block, while the box still has it as its receiver. The box
        // must notice that, or the press below would post to a dead object.
        CEventCounter gone;
        late.SetEvent(kType, &gone);
    }
    late.Center();
    QApplication::processEvents();
    // The missing receiver does not keep the press from storing its code.
    EXPECT_EQ(late.ResultCode(), 1);
}

TEST_F(MessageDialogTest, CloseAcceptsAndKeepsTheCode)
{
    CMessageDialog box(nullptr, nullptr, true);
    int closed = 0;
    QObject::connect(&box, &CMessageDialog::Closed, [&closed] { ++closed; });
    // Close() ends the box like a press, with Accepted and one Closed signal, but names no button.
    // A caller who sees Accepted can therefore not conclude that a button was pressed.
    QTimer::singleShot(0, &box, &CMessageDialog::Close);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(box.ResultCode(), CMessageDialog::kResultNoButton);
}

// What a whole-box call showed, read while it runs, and how it was ended.
struct SSeenBox {
    // Stays false when no message box was found. Tests assert it before they compare empty
    // captions, which a box that was not read would match by default.
    bool seen = false;
    std::string title;
    std::string text;
    std::string left;
    std::string center;
    std::string right;
    bool hasIcon = false;
    QImage icon;
};

std::string Caption(QPushButton* button)
{
    // Gives the stored text, with '&' still doubled, so it suits captions that have none. A hidden
    // button becomes empty, whatever text it still carries.
    return button->isHidden() ? std::string() : button->text().toStdString();
}

// Reads the running box, then ends it with the action.
void WhenShown(SSeenBox* seen, const std::function<void(CMessageDialog*)>& end)
{
    // Returns at once; the timer fires inside the blocking call that has to follow. The action is
    // captured by value because the caller's temporary is gone by then, while the pointer needs an
    // SSeenBox that outlives that call.
    QTimer::singleShot(0, [seen, end] {
        // The whole-box calls build their box themselves and give no handle to it, so it is found
        // as the active modal widget. The cast yields null for any other kind of widget.
        auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen->seen = true;
        seen->title = box->TextLabel_Title->text().toStdString();
        seen->text = box->TextLabel_Message->text().toStdString();
        seen->left = Caption(box->PushButton_Left);
        seen->center = Caption(box->PushButton_Center);
        seen->right = Caption(box->PushButton_Right);
        seen->hasIcon = !box->PixmapLabel_Icon->pixmap().isNull();
        seen->icon = box->PixmapLabel_Icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Last, after everything has been read, as the action closes the box.
        end(box);
    });
}

QImage IconImage(int kind)
{
    // Same format as the icon kept in SSeenBox; images of different formats do not compare equal.
    return QImage(IconFilePath(kind)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(MessageDialogTest, QuestionOffersAcceptAndCancelOrYesAndNo)
{
    SSeenBox seen;
    WhenShown(&seen, [](CMessageDialog* box) { box->PushButton_Left->click(); });
    // The arguments are title, text, yes/no captions and icon. The left button gives 2, and the
    // centre one is not offered in either form.
    EXPECT_EQ(CMessageDialog::Question(QStringLiteral("Q"), QStringLiteral("Start?"), false, eIconWarning), 2);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, "Q");
    EXPECT_EQ(seen.text, "Start?");
    EXPECT_EQ(seen.left, "ACCEPT");
    EXPECT_EQ(seen.center, "");
    EXPECT_EQ(seen.right, "CANCEL");
    EXPECT_TRUE(seen.icon == IconImage(eIconWarning));

    SSeenBox yesNo;
    WhenShown(&yesNo, [](CMessageDialog* box) { box->PushButton_Right->click(); });
    EXPECT_EQ(CMessageDialog::Question(QStringLiteral("Q"), QStringLiteral("Start?"), true, eIconInformative), 0);
    EXPECT_EQ(yesNo.left, "YES");
    EXPECT_EQ(yesNo.center, "");
    EXPECT_EQ(yesNo.right, "NO");

    SSeenBox rejected;
    // Closing without a choice gives a code of its own, so it cannot be taken for the right
    // button's 0.
    WhenShown(&rejected, [](CMessageDialog* box) { box->reject(); });
    EXPECT_EQ(CMessageDialog::Question(QStringLiteral("Q"), QStringLiteral("?"), false, eIconWarning),
              CMessageDialog::kResultNoButton);
}

TEST_F(MessageDialogTest, GenericShowsOnlyButtonsWithCaptions)
{
    const struct {
        const char* left;
        const char* center;
        const char* right;
        int icon;
        int press; // 0 left, 1 centre, 2 right, -1 reject
        // Counts the other way from press: index 0 (left) gives 2, index 1 gives 1, index 2 would
        // give 0.
        int result;
    } cases[] = {
        {"Fill", "Skip", "Stop", eIconCritical, 1, 1},
        {"Fill", "", "Stop", eIconWarning, 0, 2},
        {"", "Skip", "", 3, 1, 1},
        {"", "", "", 3, -1, CMessageDialog::kResultNoButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + "|" + c.center + "|" + c.right);
        SSeenBox seen;
        // A copy for the lambda to hold by value, since it runs later from the timer.
        const int press = c.press;
        WhenShown(&seen, [press](CMessageDialog* box) {
            QPushButton* buttons[] = {box->PushButton_Left, box->PushButton_Center, box->PushButton_Right};
            if (press < 0)
                box->reject();
            else
                buttons[press]->click();
        });
        EXPECT_EQ(CMessageDialog::Generic(QStringLiteral("G"), QStringLiteral("t"), QString::fromLatin1(c.left),
                                          QString::fromLatin1(c.center), QString::fromLatin1(c.right), c.icon),
                  c.result);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.left, c.left);
        EXPECT_EQ(seen.center, c.center);
        EXPECT_EQ(seen.right, c.right);
        // The rows with kind 3 ask for no icon; kinds 0 to 2 have an image.
        EXPECT_EQ(seen.hasIcon, c.icon <= 2);
        if (c.icon <= 2) {
            EXPECT_TRUE(seen.icon == IconImage(c.icon));
        }
    }
}

TEST_F(MessageDialogTest, FatalHasNoButtonAndInformativeOnlyOk)
{
    SSeenBox fatal;
    // With no button to click, reject() is the way out of this box; without it the call below
    // would not return.
    WhenShown(&fatal, [](CMessageDialog* box) { box->reject(); });
    CMessageDialog::Fatal(QStringLiteral("Stop"), QStringLiteral("Pump failure"));
    ASSERT_TRUE(fatal.seen);
    // The joined string is empty just when all three captions are.
    EXPECT_EQ(fatal.left + fatal.center + fatal.right, "");
    EXPECT_TRUE(fatal.icon == IconImage(eIconCritical));

    SSeenBox informative;
    WhenShown(&informative, [](CMessageDialog* box) { box->PushButton_Center->click(); });
    CMessageDialog::Informative(QStringLiteral("Note"), QStringLiteral("Done"), eIconWarning);
    ASSERT_TRUE(informative.seen);
    EXPECT_EQ(informative.left, "");
    EXPECT_EQ(informative.center, "OK");
    EXPECT_EQ(informative.right, "");
    EXPECT_TRUE(informative.icon == IconImage(eIconWarning));
}

TEST(DecorationTest, RegionIsTheFourPixelBandInside)
{
    const QRegion frame = CDvDecoration::region(QRect(0, 0, 320, 185));
    int area = 0;
    for (const QRect& r : frame)
        area += r.width() * r.height();
    // The parts of a QRegion do not overlap, so their areas add up exactly: 59200 for the window
    // less 55224 for the inside leaves 3976. The inside is 8 smaller each way, 4 for each side.
    EXPECT_EQ(area, 320 * 185 - 312 * 177);
    // The points sit on both sides of the edge: (3, 3) is the last of the corner band and (4, 4)
    // the first inside, (319, 184) the last of the window and (320, 0) just past it.
    for (const QPoint& p : {QPoint(0, 0), QPoint(3, 3), QPoint(319, 184), QPoint(316, 4), QPoint(100, 181)})
        EXPECT_TRUE(frame.contains(p)) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(4, 4), QPoint(315, 180), QPoint(160, 92), QPoint(320, 0), QPoint(-1, 0)})
        EXPECT_FALSE(frame.contains(p)) << p.x() << "," << p.y();

    EXPECT_TRUE(CDvDecoration::region(QRect()).isEmpty());
    // Right edge left of the left edge: an inverted rectangle counts as empty, like the default
    // one.
    EXPECT_TRUE(CDvDecoration::region(QRect(QPoint(10, 10), QPoint(5, 20))).isEmpty());
    // Two bands of 4 do not fit into 6, so nothing is left inside and the region is the whole
    // rectangle.
    EXPECT_EQ(CDvDecoration::region(QRect(0, 0, 6, 6)), QRegion(0, 0, 6, 6));
}

TEST(DecorationTest, PaintsEveryTopLevelWindowButNotAnEmptyOne)
{
    PrepareLook();
    // A plain widget and not a message box, to show that the frame comes from the application's
    // look and not from the form.
    QWidget window;
    window.resize(40, 30);
    QPalette palette = window.palette();
    // A colour far from the frame's blue, so the pixel at (4, 4) shows that the band stops after
    // four pixels.
    palette.setColor(QPalette::Window, Qt::yellow);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Owned by the window, which deletes it; no delete is needed here.
    QWidget* child = new QWidget(&window);
    child->setGeometry(10, 10, 20, 10);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_EQ(Rgb(image.pixel(0, 0)), Rgb(kFrame));
    EXPECT_EQ(Rgb(image.pixel(39, 29)), Rgb(kFrame));
    EXPECT_EQ(Rgb(image.pixel(4, 4)), Rgb(qRgb(255, 255, 0)));

    // A child widget is no window: it gets no frame of its own.
    child->setPalette(palette);
    child->setAutoFillBackground(true);
    // Grabbed on its own, the child's corner is pixel (0, 0), exactly where a frame would begin.
    EXPECT_EQ(Rgb(child->grab().toImage().pixel(0, 0)), Rgb(qRgb(255, 255, 0)));

    // A window of no size: nothing to paint.
    QWidget empty;
    empty.resize(0, 0);
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Called directly with a painter on another surface, so that anything drawn for the empty
    // window would leave a mark on the white canvas.
    CDvDecoration::paint(&painter, &empty);
    // The painter has to let go of the image before its pixels are read.
    painter.end();
    EXPECT_EQ(CountPixels(canvas, canvas.rect(), [](QRgb c) { return c != qRgb(255, 255, 255); }), 0);
}

} // namespace
