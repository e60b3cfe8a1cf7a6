#ifndef TESTS_GUIHARNESS_H
#define TESTS_GUIHARNESS_H

// The shared ground of every GUI test: a known application look, driving of
// modal dialogs, posted input, bus checks, pixel sampling and test pictures.
//
// Set-up
//   GuiHarness::Init()           once per process (idempotent; the test entry
//                                has made the QApplication on the offscreen
//                                platform): Fusion style, FixedPalette(), the
//                                font substitutions ("helvetica" -> Nimbus
//                                Sans, ...) and kFontHelvetica16 as the
//                                application font.
//   class GuiTest                gtest fixture: Init() in SetUp; TearDown
//                                fails the test for a modal dialog left open
//                                (and closes it) and runs deferred deletes.
//
// Top-level windows
//   ShowFrameless(w)             makes w a frameless top level (a frame would
//                                shift geometry() on the offscreen platform),
//                                shows it and waits until it is visible.
//
// Events and time
//   ProcessEvents(ms)            runs the event loop for ms milliseconds.
//   ProcessUntil(cond, ms)       runs it until cond() holds; false at time-out.
//
// Posted input (events go through the event queue, as real input does)
//   PostClick(w, pos)            left press and release at pos (default: the
//                                centre); Click(w, pos) also delivers them.
//   PostKey(target, key, mods, text)  key press and release; Key(...) also
//                                delivers them.
//   FindButton(root, text)       the descendant button with exactly this text
//                                (visible ones first), or null.
//   VisibleButtons(root)         the visible descendant buttons, left to right
//                                then top to bottom.
//
// Modal dialogs (exec() blocks the test; act on the dialog from a timer)
//   WhenModal(action, className, ms)  from the event loop, waits for a modal
//                                widget other than the one active at the call
//                                (and inheriting className when given), then
//                                calls action(widget). Set it up before the
//                                call that runs exec(). A time-out fails the
//                                test without calling action.
//   CloseModals()                rejects/closes every open modal widget; the
//                                number closed.
//   ModalWatchdog                while it lives, a modal still open after its
//                                time fails the test and is closed, so a
//                                broken test ends instead of hanging.
//
// Translation
//   TaggingTranslator            while it lives, every text that goes through
//                                tr()/translate() comes back as Tagged(text),
//                                so a caption set without tr() shows untagged.
//   Tagged(text)                 "«text»".
//
// The message bus
//   BusProbe probe({types})      a window on the GUI thread subscribed to the
//                                types; it records every message it gets
//                                (Received: type, sub-type, the message, the
//                                milliseconds since the probe was made).
//   probe.WaitFor(type, sub, n, ms)  runs events until n such messages came.
//   probe.Flush(ms)              returns once the dispatcher has made passes
//                                after the call until one brought the probe
//                                nothing (at most ten): every message
//                                published before it, a flood too, has then
//                                reached the windows.
//   PublishAndProcess(msg, ms)   publishes, then runs events for ms.
//   PublishAndWait(msg, cond, ms)  publishes, then runs events until cond().
//
// Pixels
//   Grab(w)                      the widget's own rendering as an image.
//   PixelAt(w, pos)              one pixel of Grab(w) (invalid colour outside).
//
// Pictures
//   InstallPictures(names)       copies the program's own pictures (data/images
//                                of the source tree) of those names (every one
//                                when the list is empty) into the image folder
//                                of the current root; false when one is
//                                missing. Which picture a widget shows is read
//                                back by name: Pictures::NameOf(pixmap or icon).
//   PicturePixel(name, pos)      one pixel of the installed picture (invalid
//                                when it is missing or pos lies outside), to
//                                compare with a pixel of the screen.
//   WritePicture(path, size, colour)  one solid PNG (a stand-in where a test
//                                needs a picture of its own).

#include "core/Bus/MessagingProtocol.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QWidget;

namespace GuiHarness {

void Init();
QPalette FixedPalette();

class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

void ShowFrameless(QWidget* widget);

void ProcessEvents(int ms);
bool ProcessUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// A position of (-1, -1) means the widget's centre.
void PostClick(QWidget* widget, QPoint pos = QPoint(-1, -1));
void Click(QWidget* widget, QPoint pos = QPoint(-1, -1));
void PostKey(QObject* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());
void Key(QObject* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString());
QAbstractButton* FindButton(QWidget* root, const QString& text);
QList<QAbstractButton*> VisibleButtons(QWidget* root);

void WhenModal(const std::function<void(QWidget*)>& action, const char* className = nullptr,
               int timeoutMs = 5000);
int CloseModals();

class ModalWatchdog
{
public:
    explicit ModalWatchdog(int timeoutMs = 10000);
    ~ModalWatchdog();
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

private:
    QObject* m_pTimer;
};

QString Tagged(const QString& text);

class TaggingTranslator : public QTranslator
{
public:
    TaggingTranslator();
    ~TaggingTranslator() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

class BusProbe : public QObject
{
public:
    struct Received
    {
        int type;
        int subType;
        SThreadedMessagePtr message;
        qint64 atMs;
    };

    explicit BusProbe(std::initializer_list<int> types);
    ~BusProbe() override;
    BusProbe(const BusProbe&) = delete;
    BusProbe& operator=(const BusProbe&) = delete;

    const std::vector<Received>& Messages() const { return m_received; }
    // Messages of the type (and sub-type, unless it is -1).
    int Count(int type, int subType = -1) const;
    std::vector<Received> Of(int type, int subType = -1) const;
    bool WaitFor(int type, int subType = -1, int count = 1, int timeoutMs = 5000);
    bool Flush(int timeoutMs = 5000);
    void Clear() { m_received.clear(); }
    // Milliseconds since the probe was made (the clock of Received::atMs).
    qint64 Elapsed() const { return m_clock.elapsed(); }

protected:
    void customEvent(QEvent* event) override;

private:
    SSubscriberRecord m_record;
    std::vector<Received> m_received;
    QElapsedTimer m_clock;
    int m_nFlushesSent = 0;
    int m_nFlushesSeen = 0;
};

void PublishAndProcess(const SThreadedMessagePtr& message, int ms);
bool PublishAndWait(const SThreadedMessagePtr& message, const std::function<bool()>& condition,
                    int timeoutMs = 5000);

QImage Grab(QWidget* widget);
QColor PixelAt(QWidget* widget, QPoint pos);

bool InstallPictures(const QStringList& names = QStringList());
QColor PicturePixel(const QString& name, QPoint pos);
bool WritePicture(const QString& path, QSize size, const QColor& colour);

} // namespace GuiHarness

#endif
