/*
 * Reads the touch device and turns its packets into mouse events, bezel keys and click sounds.
 * When the descriptor becomes readable, readMouseData feeds the bytes to the stream, and each
 * whole packet passes through FeedPacket to either the raw sample receiver or the mapper. The
 * mapper calibrates the point, tracks touch edges and key repeats, and reports through CForward to
 * the output set at that moment, by default the handler itself. The handler then posts Qt events
 * to the widget where the touch began, or to the key receiver.
 */
#include "core/GUI/TouchScreenHandler.h"

#include "platform/Paths.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Sound.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kDefaultDevice[] = "/dev/ts";
const char kCalibrationFile[] = "/etc/pointercal";
// Bytes taken from the device per read; a touch sends a few hundred a second.
const int kReadChunk = 256;

QWSOXTSHandler* s_pInstance = nullptr;

long long SteadyMs()
{
    // The clock starts at its first use, so times count from there. Only differences between them
    // matter to the key repeat.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

// ---------------------------------------------------------------------------
// Packets to results

CTouchEventMapper::CTouchEventMapper(ITouchOutput& output, std::function<long long()> clockMs)
    : m_output(output), m_clock(std::move(clockMs))
{
}

int CTouchEventMapper::BezelKeyOf(int y)
{
    static const int keys[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6};
    // Bands are 80 pixels high: y = 79 gives F1, y = 80 gives F2, y = 479 gives F6 and y = 480
    // gives F12. Division toward zero puts -79 to -1 in the first band too, while -80 gives band
    // -1 and so F12.
    const int band = y / kBezelBand; // toward zero
    if (band >= 0 && band < 6)
        return keys[band];
    return Qt::Key_F12;
}

void CTouchEventMapper::OnPacket(const STouchPacket& packet)
{
    int x = 0;
    int y = 0;
    m_calibration.Transform(packet.r1, packet.r2, x, y);
    // True only for the first touched packet after an untouched one. The previous state is updated
    // right here, before the early return below can skip it.
    const bool pressEdge = packet.touched && !m_previousTouch;
    m_previousTouch = packet.touched;

    const QPoint point(x, y);
    // The position is reported for every packet that gets here, even one off the screen or without
    // a touch.
    m_output.SetPointerPosition(point);

    if (x > kBezelFromX) {
        // A bezel key acts when the touch begins and repeats while it is
        // held, never once per packet: a touch of a brightness key must not
        // run the backlight to its end.
        const int key = BezelKeyOf(y);
        const long long now = m_clock ? m_clock() : 0;
        // Repeats are driven by incoming packets, not by a timer. A touch beginning at 1000 ms
        // sends the key at once, then a repeat with the first packet at or after 1500 ms; if that
        // comes at 1510, the next is due at 1760.
        if (pressEdge) {
            m_output.PlayOffScreen();
            m_output.BezelKey(key, false);
            m_heldKey = key;
            m_nextRepeat = now + kRepeatDelayMs;
        } else if (packet.touched && key != m_heldKey) {
            // Slid onto another key: that key, with a fresh delay.
            m_output.BezelKey(key, false);
            // The held key is remembered so that the following packets on the same key wait for
            // the repeat time instead of sending it again.
            m_heldKey = key;
            m_nextRepeat = now + kRepeatDelayMs;
        } else if (packet.touched && now >= m_nextRepeat) {
            m_output.BezelKey(key, true);
            m_nextRepeat = now + kRepeatIntervalMs;
        }
    }
    // Lifting the finger or leaving the strip forgets the key. As 0 matches no bezel key, sliding
    // back onto the strip sends that key at once, but without the off-screen sound, which needs a
    // press edge.
    if (!packet.touched || x <= kBezelFromX)
        m_heldKey = 0;

    // Points in the outermost row and column, x or y of 0, count as off the screen. So does the
    // gap from 640 to 665, which belongs neither to the screen nor to the bezel keys.
    const bool offScreen = x <= 0 || x > kScreenWidth - 1 || y <= 0 || y > kScreenHeight - 1;
    // Without a calibration the points are plain raw values, so the screen limits mean nothing and
    // the packet goes on to Pointer wherever it lies.
    if (offScreen && m_calibration.calibrated)
        return;
    if (pressEdge)
        m_output.PlayOnScreen();
    m_output.Pointer(point, packet.touched);
}

// ---------------------------------------------------------------------------
// The device

QWSOXTSHandlerPrivate::QWSOXTSHandlerPrivate(QWSOXTSHandler* handler, const QString& device)
    : m_pHandler(handler)
{
    const QString fixed = device.isEmpty() ? QString::fromLatin1(kDefaultDevice) : device;
    const QByteArray path = Platform::Path(fixed).toLocal8Bit();
    qWarning("Opening %s: ", qPrintable(fixed));
    // Non-blocking, because readMouseData reads until the device has nothing left and must not
    // stall the GUI thread there.
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        qWarning("Cannot open %s (%s)", qPrintable(fixed), std::strerror(errno));
        return;
    }
    // A FIFO (a stand-in device) reads end-of-file whenever no writer is
    // attached; holding it open for writing too keeps it a steady device.
    struct stat info;
    if (::fstat(m_fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        const int both = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (both >= 0) {
            ::close(m_fd);
            // Replaces the read-only descriptor before the notifier is made, since the notifier is
            // bound to one descriptor number. If the second open fails, the first descriptor stays
            // in use.
            m_fd = both;
        }
    }
    qWarning("Success.");
    m_pNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &QWSOXTSHandlerPrivate::readMouseData);
    qWarning("CustomTPanel Initialized\n");
    // Writes into the handler's mapper, so the mapper must already exist when this object is
    // constructed. When the device could not be opened, this point is not reached and the mapper
    // keeps its default identity.
    getCalibration();
}

QWSOXTSHandlerPrivate::~QWSOXTSHandlerPrivate()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    delete m_pNotifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void QWSOXTSHandlerPrivate::clearCalibration()
{
    m_pHandler->m_mapper.SetCalibration(STouchCalibration());
    qWarning("Calibration Cleared to defaults.");
}

void QWSOXTSHandlerPrivate::getCalibration()
{
    QFile file(Platform::Path(kCalibrationFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        clearCalibration();
        qWarning("Could not read calibration: %s", kCalibrationFile);
        return;
    }
    qWarning("Calibration data read.");
    // The seven coefficients come first; the screen size tslib adds after
    // them is not needed.
    const QByteArray text = file.read(4096);
    STouchCalibration calibration;
    if (!calibration.Parse(text.toStdString()))
        qWarning("Calibration file %s holds no seven coefficients: not calibrated", kCalibrationFile);
    // Set even when Parse failed: the calibration is then the identity, so an older one does not
    // survive a bad file.
    m_pHandler->m_mapper.SetCalibration(calibration);
}

void QWSOXTSHandlerPrivate::readMouseData()
{
    if (m_fd < 0)
        return;
    std::uint8_t buffer[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            const int dropped = m_stream.Feed(buffer, static_cast<std::size_t>(n), [this](const STouchPacket& packet) {
                m_pHandler->OnPacket(packet);
            });
            if (dropped > 0)
                qWarning("Not synchronized.");
            // A short read means the device is drained for now; the notifier fires again when more
            // arrives. A full buffer may have more behind it, so the loop reads on.
            if (n < static_cast<ssize_t>(sizeof buffer))
                return;
            continue;
        }
        // A signal interrupted the read before any byte came; try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or a device error: nothing more will come.
        qWarning("Touch device %s: reading stopped", n == 0 ? "closed" : std::strerror(errno));
        // At end of file the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        m_pNotifier->setEnabled(false);
        return;
    }
}

// ---------------------------------------------------------------------------
// The handler

QWSOXTSHandler::QWSOXTSHandler(const QString& driver, const QString& device)
    : m_forward(*this), m_mapper(m_forward, &SteadyMs)
{
    Q_UNUSED(driver);
    // Made in the body, after the mapper, because its constructor already stores the calibration
    // there.
    d = std::make_unique<QWSOXTSHandlerPrivate>(this, device);
    s_pInstance = this;
}

QWSOXTSHandler::~QWSOXTSHandler()
{
    // Only the handler currently registered clears the pointer, so destroying an older one leaves
    // a newer one in place.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

QWSOXTSHandler* QWSOXTSHandler::Instance()
{
    return s_pInstance;
}

bool QWSOXTSHandler::IsDeviceOpen() const
{
    return d && d->IsOpen();
}

void QWSOXTSHandler::ClearCalibration()
{
    d->clearCalibration();
}

void QWSOXTSHandler::GetCalibration()
{
    d->getCalibration();
}

void QWSOXTSHandler::SetRawSampleReceiver(RawSampleReceiver receiver)
{
    m_rawReceiver = std::move(receiver);
    // Edge tracking starts afresh with each receiver, so the first touched packet it sees counts
    // as the start of a touch.
    m_rawTouch = false;
}

void QWSOXTSHandler::FeedPacket(const STouchPacket& packet)
{
    // With a receiver set, the mapper sees no packet at all: no pointer position, keys or sounds.
    // The receiver gets one point per touch, the one from its first packet.
    if (!m_rawReceiver) {
        m_mapper.OnPacket(packet);
        return;
    }
    const bool pressEdge = packet.touched && !m_rawTouch;
    m_rawTouch = packet.touched;
    if (pressEdge) {
        // A copy: the receiver may clear itself.
        const RawSampleReceiver receiver = m_rawReceiver;
        receiver(QPoint(packet.r1, packet.r2));
    }
}

void QWSOXTSHandler::SetOnScreenSound(const QString& fileName)
{
    // An empty name leaves the pointer null, which PlayOnScreen takes as silence. Resetting also
    // destroys the previous sound.
    m_pOnScreenSound.reset(fileName.isEmpty() ? nullptr : new CSound(fileName));
}

void QWSOXTSHandler::SetOffScreenSound(const QString& fileName)
{
    m_pOffScreenSound.reset(fileName.isEmpty() ? nullptr : new CSound(fileName));
}

QString QWSOXTSHandler::OnScreenSoundFile() const
{
    return m_pOnScreenSound ? m_pOnScreenSound->fileName() : QString();
}

QString QWSOXTSHandler::OffScreenSoundFile() const
{
    return m_pOffScreenSound ? m_pOffScreenSound->fileName() : QString();
}

void QWSOXTSHandler::PlayOnScreen()
{
    if (m_pOnScreenSound)
        m_pOnScreenSound->play();
}

void QWSOXTSHandler::PlayOffScreen()
{
    if (m_pOffScreenSound)
        m_pOffScreenSound->play();
}

void QWSOXTSHandler::setMousePos(QPoint point)
{
    m_position = point;
}

void QWSOXTSHandler::SetPointerPosition(QPoint point)
{
    setMousePos(point);
}

namespace {

// The widget under a screen point that may take a touch now: none outside
// an open modal dialog.
QWidget* TouchTarget(QPoint global)
{
    QWidget* target = QApplication::widgetAt(global);
    if (!target)
        return nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && target->window() != modal && !modal->isAncestorOf(target))
        return nullptr;
    return target;
}

// The event is posted, not sent, so the widget handles it from the event loop and not in the
// middle of reading the device. Qt's event queue takes ownership of the event.
void PostMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF globalF(global);
    const QPointF local = target->mapFromGlobal(globalF);
    const QPointF scene = target->window()->mapFromGlobal(globalF);
    QCoreApplication::postEvent(target, new QMouseEvent(type, local, scene, globalF, button, buttons, Qt::NoModifier));
}

} // namespace

void QWSOXTSHandler::Pointer(QPoint point, bool pressed)
{
    if (pressed && !m_buttonDown) {
        // The widget found at the press receives the whole touch, moves and release included, even
        // when the finger slides over another one. The pointer turns null by itself if that widget
        // is destroyed meanwhile, hence the check before each post.
        m_pGrab = TouchTarget(point);
        // Set even when no widget takes the touch, so sliding onto a widget later does not start a
        // press there.
        m_buttonDown = true;
        if (m_pGrab)
            PostMouse(m_pGrab, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    } else if (pressed) {
        if (m_pGrab)
            PostMouse(m_pGrab, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
    } else if (m_buttonDown) {
        m_buttonDown = false;
        if (m_pGrab)
            PostMouse(m_pGrab, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        m_pGrab = nullptr;
    }
}

void QWSOXTSHandler::BezelKey(int qtKey, bool autoRepeat)
{
    if (!m_pKeyReceiver)
        return;
    // Press and release are posted together, for the first event and for each repeat, so the
    // receiver never waits for the finger to lift.
    QCoreApplication::postEvent(m_pKeyReceiver,
                                new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), autoRepeat));
    QCoreApplication::postEvent(m_pKeyReceiver,
                                new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString(), autoRepeat));
}

void InstallTouchClickSounds(QWSOXTSHandler& handler)
{
    if (!g_pPreferences || !static_cast<bool>(g_pPreferences->m_touchScreenSound.Get()))
        return;
    ApplyTouchClickSounds(handler, true);
}

void ApplyTouchClickSounds(QWSOXTSHandler& handler, bool clicks)
{
    struct SChoice
    {
        const char* label;
        const char* card;
        const char* configuration;
        void (QWSOXTSHandler::*set)(const QString&);
    };
    const SChoice choices[] = {
        {"OnScreenClick", "/mnt/cardext/Tillnav/mouseonscreen.wav", "/opt/Dravolt/Velcora/etc/mouseonscreen.wav",
         &QWSOXTSHandler::SetOnScreenSound},
        {"OffScreenClick", "/mnt/cardext/Tillnav/mouseoffscreen.wav", "/opt/Dravolt/Velcora/etc/mouseoffscreen.wav",
         &QWSOXTSHandler::SetOffScreenSound},
    };
    for (const SChoice& choice : choices) {
        // The card's file is tried first and the first one that exists wins. The lookup also runs
        // when clicks is false: the setter then gets an empty name, which silences the click.
        for (const char* fixed : {choice.card, choice.configuration}) {
            const QString real = Platform::Path(fixed);
            if (QFile::exists(real)) {
                qDebug("%s: %s", choice.label, fixed);
                (handler.*choice.set)(clicks ? real : QString());
                break;
            }
        }
    }
}
