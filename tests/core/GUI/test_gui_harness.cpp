// The shared GUI test harness itself: the look it sets, frameless geometry,
// the tagging translator, modal driving, posted input, bus probes, pixels and
// test pictures.
#include "core/GUI/Pictures.h"

#include "GuiHarness.h"

#include "TempRoot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

// Runs the shared test helpers against small live widgets, dialogs and the global dispatcher. The
// modal tests register their action before a blocking exec(), the input tests compare posted
// events with direct ones, and the bus test flushes its probe before it reads what was recorded.
// The picture tests create a TempRoot first, since the files they write or install are looked up
// below it. Top-level widgets live on the stack and own their children through Qt parents.
class HarnessTest : public GuiTest
{
};

// Counts the keys it gets.
class KeyCounter : public QWidget
{
public:
    int presses = 0;
    int lastKey = 0;
    Qt::KeyboardModifiers lastModifiers;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The base handler is not called, so the event stays accepted and does not travel on to
        // the parent window.
        ++presses;
        lastKey = event->key();
        lastModifiers = event->modifiers();
    }
};

} // namespace

TEST_F(HarnessTest, SetsFusionStyleFixedPaletteAndFont)
{
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), FixedPalette().color(QPalette::Window));
    EXPECT_EQ(QApplication::font().pixelSize(), 16);
}

TEST_F(HarnessTest, FramelessTopLevelKeepsItsGeometry)
{
    QWidget window;
    window.setGeometry(128, 128, 384, 256);
    ShowFrameless(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(128, 128, 384, 256));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(HarnessTest, TranslatorTagsTranslatedTextsOnly)
{
    // This text never passes through translate(), so it must stay untagged even while the
    // translator is installed.
    const QString plain = QStringLiteral("Home");
    {
        // The inner block bounds the translator's life: the same lookup after the closing brace
        // must give the bare text again.
        TaggingTranslator tagging;
        EXPECT_EQ(QCoreApplication::translate("CHomeWindow", "Home"), Tagged("Home"));
        // The number is filled in after translation, so the tag has to leave the %1 marker intact
        // for arg() to find.
        EXPECT_EQ(QObject::tr("Data Card: %1").arg(5), Tagged("Data Card: 5"));
        EXPECT_EQ(plain, "Home");
    }
    EXPECT_EQ(QCoreApplication::translate("CHomeWindow", "Home"), "Home");
}

TEST_F(HarnessTest, WhenModalActsOnTheDialogThatExecShows)
{
    QDialog dialog;
    auto* yes = new QPushButton("Yes", &dialog);
    // 7 is neither Accepted (1) nor Rejected (0), so this result can come only from the clicked
    // button.
    QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(7); });
    QWidget* seen = nullptr;
    // This must stand before exec(), which blocks in its own event loop until the dialog ends.
    WhenModal(
        [&seen](QWidget* modal) {
            seen = modal;
            PostClick(FindButton(modal, "Yes"));
        },
        "QDialog");
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_EQ(seen, &dialog);
}

TEST_F(HarnessTest, NestedModalIsTheNewOne)
{
    QDialog outer;
    QDialog inner(&outer);
    int innerResult = -1;
    WhenModal([&](QWidget* first) {
        EXPECT_EQ(first, &outer);
        // Registered while the outer dialog is still modal, so the action has to wait for a
        // different modal widget. If it took the outer one, done(3) would end that dialog and not
        // the inner one.
        WhenModal([](QWidget* second) { static_cast<QDialog*>(second)->done(3); });
        innerResult = inner.exec();
        // Runs only after inner.exec() has returned, so the dialogs end from the inside out with 3
        // and then 5.
        outer.done(5);
    });
    EXPECT_EQ(outer.exec(), 5);
    EXPECT_EQ(innerResult, 3);
}

TEST_F(HarnessTest, CloseModalsEndsAnOpenDialog)
{
    QDialog dialog;
    int closed = 0;
    // CloseModals() runs inside the dialog's own loop; exec() then returns Rejected, the result of
    // a dialog closed without a choice.
    WhenModal([&closed](QWidget*) { closed = CloseModals(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HarnessTest, PostedClickAndKeyArriveThroughTheQueue)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton("Go", &window);
    button->setGeometry(10, 10, 80, 30);
    auto* keys = new KeyCounter;
    keys->setParent(&window);
    ShowFrameless(&window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    PostClick(button);
    EXPECT_EQ(clicks, 0) << "a posted click waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    // No processEvents() follows here: Click(), unlike PostClick(), must have delivered the click
    // by the time it returns.
    Click(button, QPoint(2, 2));
    EXPECT_EQ(clicks, 2);

    Key(keys, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(keys->presses, 1);
    EXPECT_EQ(keys->lastKey, Qt::Key_Down);
    EXPECT_EQ(keys->lastModifiers, Qt::ShiftModifier);
}

TEST_F(HarnessTest, ButtonsAreFoundByTextAndOrderedByPosition)
{
    QWidget window;
    auto* right = new QPushButton("B", &window);
    right->setGeometry(100, 0, 20, 20);
    auto* left = new QPushButton("A", &window);
    left->setGeometry(10, 0, 20, 20);
    // The window is never shown, so isVisible() is false for all three buttons. VisibleButtons()
    // must still tell the explicitly hidden one from the other two.
    auto* hidden = new QPushButton("C", &window);
    hidden->hide();
    EXPECT_EQ(FindButton(&window, "A"), left);
    EXPECT_EQ(FindButton(&window, "C"), hidden);
    EXPECT_EQ(FindButton(&window, "D"), nullptr);
    // Ordered by x, 10 before 100, although the right button was created first.
    const QList<QAbstractButton*> expected {left, right};
    EXPECT_EQ(VisibleButtons(&window), expected);
}

TEST_F(HarnessTest, BusProbeRecordsPublishedMessagesAndFlushes)
{
    BusProbe probe({11, 12});
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(12, 13));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(11, 44));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(13, 1)); // not subscribed
    ASSERT_TRUE(probe.Flush());
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(probe.Messages().size(), 2u);
    EXPECT_EQ(probe.Messages()[0].type, 12);
    EXPECT_EQ(probe.Messages()[0].subType, 13);
    EXPECT_EQ(probe.Count(11, 44), 1);
    // Count() with one argument goes by type: the first message has 13 as its subtype and must not
    // be counted.
    EXPECT_EQ(probe.Count(13), 0);

    EXPECT_TRUE(PublishAndWait(MakeThreadedMessage<SThreadedMessage>(12, 5),
                               [&probe] { return probe.Count(12, 5) == 1; }));
    probe.Clear();
    // After Clear() the earlier type 12 messages no longer count, so this wait has to run out.
    EXPECT_FALSE(probe.WaitFor(12, -1, 1, 50));
}

TEST_F(HarnessTest, PixelsAreTheWidgetsOwnRendering)
{
    TempRoot root;
    const QString path = QString::fromStdString(root.path("/pictures/solid.png"));
    ASSERT_TRUE(WritePicture(path, QSize(8, 6), QColor(10, 120, 200)));

    QWidget window;
    window.resize(40, 40);
    window.setAutoFillBackground(true);
    auto* label = new QLabel(&window);
    // The label covers x 10 to 17 and y 10 to 15, so (13, 12) falls on the picture and (2, 2) on
    // the window's background.
    label->setGeometry(10, 10, 8, 6);
    const QPixmap picture(path);
    ASSERT_EQ(picture.size(), QSize(8, 6));
    label->setPixmap(picture);
    ShowFrameless(&window);
    EXPECT_EQ(PixelAt(&window, QPoint(13, 12)), QColor(10, 120, 200));
    EXPECT_EQ(PixelAt(&window, QPoint(2, 2)), FixedPalette().color(QPalette::Window));
    // The window is 40 pixels wide, so x ends at 39 and 40 is the first column outside; the answer
    // is an invalid colour.
    EXPECT_FALSE(PixelAt(&window, QPoint(40, 0)).isValid());
}

TEST_F(HarnessTest, InstalledPicturesAreTheProgramsOwnAndTellTheirNames)
{
    TempRoot root;
    ASSERT_TRUE(InstallPictures({"camera_1.png", "padlock_05.png"}));
    const QString source = QString::fromLatin1(PELVAN_SOURCE_DIR) + "/data/images/padlock_05.png";
    QFile installed(Pictures::PathOf("padlock_05.png")), original(source);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), original.readAll());
    EXPECT_FALSE(QFile::exists(Pictures::PathOf("red_led.png"))) << "only the names asked for";

    // The widget's picture is told by its name, copies and icons included.
    QLabel label;
    label.setPixmap(Pictures::Load("padlock_05.png"));
    EXPECT_EQ(Pictures::NameOf(label.pixmap()), "padlock_05.png");
    QPushButton button;
    button.setIcon(Pictures::Icon("camera_1.png"));
    EXPECT_EQ(Pictures::NameOf(button.icon()), "camera_1.png");
    EXPECT_EQ(Pictures::NameOf(Pictures::Load("camera_1.png")), "camera_1.png");
    // The same picture file, but not loaded through Pictures, so no name is attached to it.
    EXPECT_TRUE(Pictures::NameOf(QPixmap(source)).isEmpty()) << "a pixmap read elsewhere has no name";
    EXPECT_TRUE(Pictures::Load("no_such_picture.png").isNull());
    EXPECT_TRUE(Pictures::Icon("no_such_picture.png").isNull());

    EXPECT_FALSE(InstallPictures({"no_such_picture.png"}));
    ASSERT_TRUE(InstallPictures());
    EXPECT_TRUE(QFile::exists(Pictures::PathOf("red_led.png"))) << "every picture when none is named";
}
