/*
 * Gives GUI tests a fixed look, posted input, control over modal dialogs, a listener on the
 * message bus and pictures to compare. Init() must find a QApplication, and GuiTest calls it
 * before each test body. Input and bus messages travel through Qt's event queue, so nearly every
 * wait here comes down to ProcessUntil(), which runs the queue on the calling thread until a
 * condition holds. Modal dialogs block their caller, so WhenModal() and ModalWatchdog must be set
 * up beforehand; their timers fire inside the dialog's own loop.
 */
#include "GuiHarness.h"
#include "TestTime.h"

#include "core/GUI/Pictures.h"
#include "platform/Paths.h"
#include "utilities/FontsAndPalettes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <memory>

namespace GuiHarness {

namespace {

const int kStopTimeoutMs = 5000;

// registerEventType() hands out a new number on each call. The static keeps the first one, so the
// marker Flush() posts and the test in customEvent() agree.
QEvent::Type FlushEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CFlushEvent : public QEvent
{
public:
    CFlushEvent() : QEvent(FlushEventType()) {}
};

// Both coordinates must be negative to mean the centre: (-1, -1) on a 100 by 30 widget gives (49,
// 14), while (-1, 5) is passed on unchanged.
QPoint CentreOr(QWidget* widget, QPoint pos)
{
    return (pos.x() < 0 && pos.y() < 0) ? widget->rect().center() : pos;
}

// The buttons argument is the state after the event, as Qt expects: the left button for a press,
// none for a release. The event queue owns the posted event and deletes it.
void PostMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QCoreApplication::postEvent(widget, new QMouseEvent(type, local, local, global, Qt::LeftButton, buttons,
                                                        Qt::NoModifier));
}

} // namespace

QPalette FixedPalette()
{
    QPalette palette;
    // QPalette::All writes the active, inactive and disabled groups together. The three disabled
    // greys below must therefore come after these calls, or they would be overwritten with black.
    const auto all = [&palette](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    all(QPalette::Window, QColor(212, 208, 200));
    all(QPalette::WindowText, QColor(0, 0, 0));
    all(QPalette::Base, QColor(255, 255, 255));
    all(QPalette::AlternateBase, QColor(232, 232, 232));
    all(QPalette::Text, QColor(0, 0, 0));
    all(QPalette::Button, QColor(212, 208, 200));
    all(QPalette::ButtonText, QColor(0, 0, 0));
    all(QPalette::BrightText, QColor(255, 255, 255));
    all(QPalette::Light, QColor(255, 255, 255));
    all(QPalette::Midlight, QColor(232, 230, 226));
    all(QPalette::Mid, QColor(160, 156, 150));
    all(QPalette::Dark, QColor(128, 128, 128));
    all(QPalette::Shadow, QColor(64, 64, 64));
    all(QPalette::Highlight, QColor(0, 0, 128));
    all(QPalette::HighlightedText, QColor(255, 255, 255));
    all(QPalette::ToolTipBase, QColor(255, 255, 220));
    all(QPalette::ToolTipText, QColor(0, 0, 0));
    all(QPalette::PlaceholderText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    return palette;
}

void Init()
{
    static bool done = false;
    if (done)
        return;
    // Set before the check, so a missing QApplication is reported by the first call and later
    // calls return at once.
    done = true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ADD_FAILURE() << "GuiHarness::Init needs the QApplication of the test entry";
        return;
    }
    InstallFontSubstitutions();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette follows the style, so the fixed colours, not the style's own, are the last ones
    // set.
    QApplication::setPalette(FixedPalette());
    QApplication::setFont(kFontHelvetica16);
}

void GuiTest::SetUp()
{
    Init();
}

void GuiTest::TearDown()
{
    const int left = CloseModals();
    EXPECT_EQ(left, 0) << "modal dialogs were still open at the end of the test";
    // processEvents() does not carry out deleteLater() requests made outside a running loop, so
    // they are sent explicitly. The null receiver means the requests of all objects, and they run
    // after the dialogs are closed so that widgets released by closing go too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ShowFrameless(QWidget* widget)
{
    if (!widget)
        return;
    const bool wasVisible = widget->isVisible();
    // Changing window flags hides a widget that was showing, which is why visibility is asked
    // again below before deciding on show().
    widget->setWindowFlags(widget->windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    if (!wasVisible || !widget->isVisible())
        widget->show();
    ProcessUntil([widget] { return widget->isVisible(); }, 2000);
    QCoreApplication::processEvents();
}

void ProcessEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs before the time is tested, so ProcessEvents(0) still makes one pass. The short
    // sleep keeps an empty queue from spinning the processor.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() < ms)
            QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

bool ProcessUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const int limitMs = ScaledTimeoutMs(timeoutMs);
    // The condition comes first: if it already holds, no event is processed. It is also tried once
    // more after the last pass before the time-out counts, so a result that arrives late in that
    // pass is still accepted.
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PostClick(QWidget* widget, QPoint pos)
{
    if (!widget)
        return;
    const QPoint at = CentreOr(widget, pos);
    PostMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    PostMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void Click(QWidget* widget, QPoint pos)
{
    QPointer<QWidget> guard(widget);
    PostClick(widget, pos);
    // The guard matters for null as well as for a deleted widget: sendPostedEvents(nullptr) would
    // deliver the pending events of every object. The processEvents() after it handles whatever
    // the click itself queued.
    if (guard)
        QCoreApplication::sendPostedEvents(guard.data());
    QCoreApplication::processEvents();
}

// The events go straight to the target, whichever widget has the focus. Text fields insert the
// event's text, not its key code, so typing a letter needs the text argument too.
void PostKey(QObject* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void Key(QObject* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QPointer<QObject> guard(target);
    PostKey(target, key, modifiers, text);
    if (guard)
        QCoreApplication::sendPostedEvents(guard.data());
    QCoreApplication::processEvents();
}

QAbstractButton* FindButton(QWidget* root, const QString& text)
{
    if (!root)
        return nullptr;
    QAbstractButton* hidden = nullptr;
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        // The comparison includes mnemonic marks: a button captioned "&OK" is not found by "OK".
        if (button->text() != text)
            continue;
        // Visibility is judged relative to root, so buttons of a form that has not been shown yet
        // still count unless they were hidden themselves. The first hidden match is kept only as a
        // fallback.
        if (button->isVisibleTo(root))
            return button;
        if (!hidden)
            hidden = button;
    }
    return hidden;
}

QList<QAbstractButton*> VisibleButtons(QWidget* root)
{
    QList<QAbstractButton*> visible;
    if (!root)
        return visible;
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisibleTo(root))
            visible.append(button);
    }
    // Positions are mapped to root because buttons may stand in different boxes. Buttons at (80,
    // 0), (10, 40) and (10, 5) come out as (10, 5), (10, 40), (80, 0); equal positions keep the
    // order of findChildren().
    std::stable_sort(visible.begin(), visible.end(), [root](QAbstractButton* a, QAbstractButton* b) {
        const QPoint pa = a->mapTo(root, QPoint(0, 0));
        const QPoint pb = b->mapTo(root, QPoint(0, 0));
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    return visible;
}

void WhenModal(const std::function<void(QWidget*)>& action, const char* className, int timeoutMs)
{
    // Polls from the event loop that exec() runs; deletes itself when done.
    auto* waiter = new QTimer(QCoreApplication::instance());
    // A QPointer turns null when that dialog is destroyed, so a new dialog allocated at the same
    // address is not mistaken for the old one.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    const QByteArray wanted = className ? QByteArray(className) : QByteArray();
    QElapsedTimer clock;
    clock.start();
    waiter->setInterval(2);
    // Everything is captured by value, since WhenModal() returns at once and the timer fires
    // later. References held inside the action itself must stay valid until then.
    QObject::connect(waiter, &QTimer::timeout, waiter, [waiter, action, before, wanted, clock, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool fits = modal && modal != before.data() && modal->isVisible()
                          && (wanted.isEmpty() || modal->inherits(wanted.constData()));
        if (fits) {
            // Stopped before the action runs: an action that spins the event loop would otherwise
            // let the timer fire again and be called twice. The timer is deleted later because
            // this code runs from its own signal.
            waiter->stop();
            waiter->deleteLater();
            action(modal);
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            waiter->stop();
            waiter->deleteLater();
            ADD_FAILURE() << "no modal " << (wanted.isEmpty() ? "widget" : wanted.constData()) << " within "
                          << timeoutMs << " ms";
        }
    });
    waiter->start();
}

int CloseModals()
{
    int closed = 0;
    // Bounded: a widget that refuses to close must not loop for ever.
    for (int round = 0; round < 16; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        ++closed;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // A dialog can override reject() or ignore the close event. Hiding it takes it off the
        // modal stack, so the next round reaches the one beneath.
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
        QCoreApplication::processEvents();
    }
    return closed;
}

ModalWatchdog::ModalWatchdog(int timeoutMs)
{
    // The timer fires from whichever event loop is running, including that of a dialog's exec(),
    // so it works while the test itself is blocked.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timeoutMs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // What the dialog says, so that a report names what waited.
            QStringList texts;
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts << label->text();
            ADD_FAILURE() << "a modal dialog was still open after " << timeoutMs << " ms: "
                          << modal->metaObject()->className() << " \"" << modal->objectName().toStdString()
                          << "\" saying \"" << texts.join(" | ").toStdString() << "\"";
            CloseModals();
        }
    });
    timer->start(timeoutMs);
    m_pTimer = timer;
}

ModalWatchdog::~ModalWatchdog()
{
    // Cancels a time-out that has not come yet. A single-shot timer survives its firing, so the
    // pointer also holds after the watchdog has acted.
    delete m_pTimer;
}

QString Tagged(const QString& text)
{
    return QStringLiteral("\u00ab") + text + QStringLiteral("\u00bb");
}

TaggingTranslator::TaggingTranslator()
{
    // Qt asks the translator installed last first, so this one answers ahead of those installed
    // before it.
    QCoreApplication::installTranslator(this);
}

TaggingTranslator::~TaggingTranslator()
{
    QCoreApplication::removeTranslator(this);
}

QString TaggingTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    // A null string tells Qt that this translator has no entry, so empty texts stay untagged.
    if (!sourceText || !*sourceText)
        return QString();
    return Tagged(QString::fromUtf8(sourceText));
}

BusProbe::BusProbe(std::initializer_list<int> types)
{
    m_clock.start();
    // The thread user is added before subscribing, and the receiver is set before the record's
    // address is handed over. That address is a member's, which is why the probe cannot be copied.
    g_Dispatcher.AddThreadUser();
    m_record.m_pReceiver = this;
    for (int type : types)
        g_Dispatcher.Subscribe(type, &m_record, true);
}

BusProbe::~BusProbe()
{
    // Unsubscribing comes first, as m_record ends with the probe.
    g_Dispatcher.UnSubAll(&m_record);
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

int BusProbe::Count(int type, int subType) const
{
    return static_cast<int>(Of(type, subType).size());
}

std::vector<BusProbe::Received> BusProbe::Of(int type, int subType) const
{
    std::vector<Received> found;
    for (const Received& one : m_received) {
        if (one.type == type && (subType == -1 || one.subType == subType))
            found.push_back(one);
    }
    return found;
}

bool BusProbe::WaitFor(int type, int subType, int count, int timeoutMs)
{
    // Counts everything recorded since the probe was made or last cleared, so a message that came
    // before the call satisfies it. To wait for a second one, call Clear() first or ask for a
    // count of 2.
    return ProcessUntil([&] { return Count(type, subType) >= count; }, timeoutMs);
}

bool BusProbe::Flush(int timeoutMs)
{
    // The dispatcher hands its posted events over after each pass, and a
    // pass delivers a bounded number of messages: a flood of them takes
    // several. Passes are waited for until one brings this probe nothing,
    // or a few more have gone by (a type published all the time brings
    // something on every one).
    for (int round = 0; round < 10; ++round) {
        const std::size_t before = m_received.size();
        // Markers are numbered by count. If an earlier Flush() timed out with one sent and none
        // seen, the next wants two, so the late first marker cannot end its wait early. The
        // time-out applies to each round, not to the whole call.
        const int want = ++m_nFlushesSent;
        g_Dispatcher.PostEvent(this, new CFlushEvent);
        if (!ProcessUntil([&] { return m_nFlushesSeen >= want; }, timeoutMs))
            return false;
        if (m_received.size() == before)
            break;
    }
    return true;
}

void BusProbe::customEvent(QEvent* event)
{
    // Tested first, because the marker is a custom event too and carries no message to read.
    if (event->type() == FlushEventType()) {
        ++m_nFlushesSeen;
        return;
    }
    // The bus type is the offset from QEvent::User, which is 1000: type 3 arrives as event 1003.
    // Events outside the range are dropped before the cast, which is valid only for a
    // CThreadedMessageEvent.
    const int type = event->type() - QEvent::User;
    if (type < 0 || type >= MAX_THREADED_MESSAGES)
        return;
    const SThreadedMessagePtr& message = static_cast<CThreadedMessageEvent*>(event)->Message();
    if (message)
        m_received.push_back(Received{message->m_Type, message->m_SubType, message, m_clock.elapsed()});
}

void PublishAndProcess(const SThreadedMessagePtr& message, int ms)
{
    g_Dispatcher.Publish(message);
    ProcessEvents(ms);
}

bool PublishAndWait(const SThreadedMessagePtr& message, const std::function<bool()>& condition, int timeoutMs)
{
    // Published before the condition is first tried. A condition that already holds returns true
    // without running any events, so it should depend on the message's effect.
    g_Dispatcher.Publish(message);
    return ProcessUntil(condition, timeoutMs);
}

QImage Grab(QWidget* widget)
{
    if (!widget)
        return QImage();
    return widget->grab().toImage();
}

QColor PixelAt(QWidget* widget, QPoint pos)
{
    // Each call renders the whole widget; to sample many pixels, call Grab() once. The position
    // counts image pixels, which match widget coordinates at a device pixel ratio of 1.
    const QImage image = Grab(widget);
    if (!image.valid(pos))
        return QColor();
    return image.pixelColor(pos);
}

bool InstallPictures(const QStringList& names)
{
    const QDir source(QStringLiteral(PELVAN_SOURCE_DIR "/data/images"));
    const QString folder = Platform::Path(QString::fromLatin1(Pictures::kImageFolder));
    QDir().mkpath(folder);
    const QStringList wanted = names.isEmpty() ? source.entryList({QStringLiteral("*.png")}, QDir::Files) : names;
    bool ok = true;
    for (const QString& name : wanted) {
        const QString target = folder + QLatin1Char('/') + name;
        // Copied beside the target and renamed over it: tests that run at
        // the same time in one folder never find a picture missing or half
        // written, nor fail to replace it.
        const QString part = target + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
        // QFile::copy() refuses to overwrite, so a leftover from an earlier process with the same
        // id must go first.
        QFile::remove(part);
        std::error_code error;
        if (QFile::copy(source.filePath(name), part))
            std::filesystem::rename(part.toStdString(), target.toStdString(), error);
        else
            error = std::make_error_code(std::errc::io_error);
        if (error) {
            // One failure leaves no partial file behind and does not stop the remaining pictures;
            // it only turns the result false.
            QFile::remove(part);
            std::fprintf(stderr, "picture %s not installed from %s in %s\n", qPrintable(name),
                         qPrintable(source.path()), qPrintable(folder));
            ok = false;
        }
    }
    return ok;
}

QColor PicturePixel(const QString& name, QPoint pos)
{
    // Reads the file itself, with no widget or scaling involved. A missing file loads as a null
    // image, for which no position is valid.
    const QImage picture(Platform::Path(QString::fromLatin1(Pictures::kImageFolder) + QLatin1Char('/') + name));
    if (!picture.valid(pos))
        return QColor();
    return picture.pixelColor(pos);
}

bool WritePicture(const QString& path, QSize size, const QColor& colour)
{
    // RGB32 stores no transparency, so the picture is opaque whatever alpha the colour has.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}


} // namespace GuiHarness
