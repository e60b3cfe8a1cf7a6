#ifndef CORE_GUI_TOUCHSCREENHANDLER_H
#define CORE_GUI_TOUCHSCREENHANDLER_H

// The touch panel: 4-byte packets read from the touch device ("/dev/ts"
// below the file-system root), turned into screen points with the linear
// calibration of "/etc/pointercal", and posted as mouse presses, moves and
// releases to the widget under the point. Touches on the strip right of the
// 640-pixel screen are the bezel keys F1 to F6 (80-pixel bands; F12 below
// them), posted as key presses to the key receiver (the root window): once
// when the touch begins, then repeated while it is held. Click sounds play
// when a touch begins.
//
// Everything runs on the GUI thread: the device is read through a socket
// notifier, never with a blocking read.

#include "core/GUI/TouchPacket.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CSound;
class QSocketNotifier;
class QWidget;

// Where the touch handler's results go (the window system, or a test).
class ITouchOutput
{
public:
    virtual ~ITouchOutput() = default;
    virtual void SetPointerPosition(QPoint point) = 0;
    // The left button down while pressed.
    virtual void Pointer(QPoint point, bool pressed) = 0;
    virtual void BezelKey(int qtKey, bool autoRepeat) = 0;
    virtual void PlayOnScreen() = 0;
    virtual void PlayOffScreen() = 0;
};

// Packets to pointer reports, bezel keys and sounds.
class CTouchEventMapper
{
public:
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 480;
    // Points right of this x are bezel keys.
    static constexpr int kBezelFromX = 665;
    static constexpr int kBezelBand = 80;
    // A held bezel key repeats after this delay, then at this interval.
    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kRepeatIntervalMs = 250;

    // The clock gives milliseconds (monotonic).
    CTouchEventMapper(ITouchOutput& output, std::function<long long()> clockMs);

    void SetCalibration(const STouchCalibration& calibration) { m_calibration = calibration; }
    const STouchCalibration& GetCalibration() const { return m_calibration; }
    void OnPacket(const STouchPacket& packet);

    // F1..F6 for the bands from the top, F12 for any other.
    static int BezelKeyOf(int y);

private:
    ITouchOutput& m_output;
    std::function<long long()> m_clock;
    STouchCalibration m_calibration;
    bool m_previousTouch = false;
    int m_heldKey = 0;
    long long m_nextRepeat = 0;
};

class QWSOXTSHandler;

// The device side of the handler: the open descriptor, its notifier and
// the packet stream.
class QWSOXTSHandlerPrivate : public QObject
{
    Q_OBJECT

public:
    QWSOXTSHandlerPrivate(QWSOXTSHandler* handler, const QString& device);
    ~QWSOXTSHandlerPrivate() override;

    void getCalibration();
    void clearCalibration();
    bool IsOpen() const { return m_fd >= 0; }

public slots:
    void readMouseData();

private:
    QWSOXTSHandler* m_pHandler;
    int m_fd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
    CTouchPacketStream m_stream;
};

class QWSOXTSHandler : private ITouchOutput
{
public:
    // The driver name is not used; an empty device means "/dev/ts". Both
    // paths are taken below the file-system root.
    QWSOXTSHandler(const QString& driver, const QString& device);
    ~QWSOXTSHandler() override;
    QWSOXTSHandler(const QWSOXTSHandler&) = delete;
    QWSOXTSHandler& operator=(const QWSOXTSHandler&) = delete;

    // The handler of the running program (the last one made), or null.
    static QWSOXTSHandler* Instance();

    // Identity, uncalibrated (while the calibration form collects raw points).
    void ClearCalibration();
    // Reads "/etc/pointercal" again.
    void GetCalibration();
    bool IsCalibrated() const { return m_mapper.GetCalibration().calibrated; }

    // While set, the start of each touch goes here as the controller's raw
    // values and nothing reaches the windows: raw values lie far outside the
    // screen, so they cannot travel as mouse presses. The calibration form
    // collects its samples this way. Null restores the normal road.
    typedef std::function<void(QPoint raw)> RawSampleReceiver;
    void SetRawSampleReceiver(RawSampleReceiver receiver);
    bool HasRawSampleReceiver() const { return static_cast<bool>(m_rawReceiver); }
    // One packet as if the device had sent it (the device's reader and tests).
    void FeedPacket(const STouchPacket& packet);
    const STouchCalibration& Calibration() const { return m_mapper.GetCalibration(); }

    // An empty name plays nothing.
    void SetOnScreenSound(const QString& fileName);
    void SetOffScreenSound(const QString& fileName);
    // The files of the two clicks, empty when a click is silent.
    QString OnScreenSoundFile() const;
    QString OffScreenSoundFile() const;
    void PlayOnScreen() override;
    void PlayOffScreen() override;
    void setMousePos(QPoint point);
    QPoint MousePos() const { return m_position; }

    // The widget that gets the bezel keys.
    void SetKeyReceiver(QWidget* receiver) { m_pKeyReceiver = receiver; }
    // Results go here instead of to the windows (tests); null restores.
    void SetOutput(ITouchOutput* output) { m_pOutput = output; }
    bool IsDeviceOpen() const;

private:
    friend class QWSOXTSHandlerPrivate;
    void OnPacket(const STouchPacket& packet) { FeedPacket(packet); }
    ITouchOutput& Out() { return m_pOutput ? *m_pOutput : static_cast<ITouchOutput&>(*this); }

    // ITouchOutput: the window system.
    void SetPointerPosition(QPoint point) override;
    void Pointer(QPoint point, bool pressed) override;
    void BezelKey(int qtKey, bool autoRepeat) override;

    // Forwards the mapper's results to Out().
    class CForward : public ITouchOutput
    {
    public:
        explicit CForward(QWSOXTSHandler& handler) : m_handler(handler) {}
        void SetPointerPosition(QPoint p) override { m_handler.Out().SetPointerPosition(p); }
        void Pointer(QPoint p, bool pressed) override { m_handler.Out().Pointer(p, pressed); }
        void BezelKey(int key, bool repeat) override { m_handler.Out().BezelKey(key, repeat); }
        void PlayOnScreen() override { m_handler.Out().PlayOnScreen(); }
        void PlayOffScreen() override { m_handler.Out().PlayOffScreen(); }

    private:
        QWSOXTSHandler& m_handler;
    };

    CForward m_forward;
    CTouchEventMapper m_mapper;
    std::unique_ptr<QWSOXTSHandlerPrivate> d;
    std::unique_ptr<CSound> m_pOnScreenSound;
    std::unique_ptr<CSound> m_pOffScreenSound;
    ITouchOutput* m_pOutput = nullptr;
    QPointer<QWidget> m_pKeyReceiver;
    QPointer<QWidget> m_pGrab; // the widget a touch began on
    bool m_buttonDown = false;
    QPoint m_position;
    RawSampleReceiver m_rawReceiver;
    bool m_rawTouch = false;
};

// At start-up, with the preference Display."Touch Screen Sound" on: the
// click sounds from the data card, else from the configuration folder.
void InstallTouchClickSounds(QWSOXTSHandler& handler);
// Gives the handler the click sounds: for each click the card's file before
// the one in the configuration folder, or silence when clicks is false; a
// click whose two files are both missing keeps its sound.
void ApplyTouchClickSounds(QWSOXTSHandler& handler, bool clicks);

#endif
