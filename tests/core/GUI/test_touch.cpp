// The touch handler: packet decoding and resynchronisation, the calibration
// file (as tslib's ts_calibrate writes it), the bezel keys with their press
// edge and timed repeat, the off-screen filter and click sounds, and packets
// written to a stand-in device (a FIFO under the test root) arriving as
// clicks on a window and keys at the root window.

#include "core/GUI/TouchScreenHandler.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TouchPanelBytes.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TouchPanelBytes::Bytes;
using TouchPanelBytes::Encode;

// What the mapper reported, in order.
struct SRecorder : ITouchOutput
{
    // One list takes sounds, keys and pointer events alike, so a test can compare their order as
    // well as their number. Moves through SetPointerPosition go to `position` only.
    std::vector<std::string> events;
    QPoint position{-1, -1};
    void SetPointerPosition(QPoint p) override { position = p; }
    void Pointer(QPoint p, bool pressed) override
    {
        events.push_back((pressed ? "down " : "up ") + std::to_string(p.x()) + "," + std::to_string(p.y()));
    }
    void BezelKey(int key, bool repeat) override
    {
        // Qt numbers its function keys consecutively, so Qt::Key_F2 - Qt::Key_F1 + 1 gives 2 and
        // the entry reads "F2".
        events.push_back("F" + std::to_string(key - Qt::Key_F1 + 1) + (repeat ? " repeat" : ""));
    }
    void PlayOnScreen() override { events.push_back("click"); }
    void PlayOffScreen() override { events.push_back("bezel click"); }
};

// Sets only the flag; the coefficients stay at the struct's defaults, which the tests rely on
// being the identity.
STouchCalibration Identity(bool calibrated)
{
    STouchCalibration c;
    c.calibrated = calibrated;
    return c;
}

// Warnings on the Qt channel while it lives.
class CWarnings
{
public:
    // Create this before the handler whose constructor messages are to be caught. The text is
    // cleared here, so a test doesn't see what an earlier one collected.
    CWarnings() { m_previous = qInstallMessageHandler(&Handle); s_text.clear(); }
    ~CWarnings() { qInstallMessageHandler(m_previous); }
    static const std::string& Text() { return s_text; }

private:
    // The message type is ignored, so debug output is collected too. The newline after each
    // message lets a test search for two messages in succession.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        s_text += message.toStdString() + "\n";
    }
    // Static because Qt takes a plain function pointer as message handler, which can carry no
    // object. Two live instances would therefore share this text.
    static inline std::string s_text;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(TouchPacket, DecodesTheRawValuesAndTheTouchBit)
{
    const std::uint8_t bytes[4] = {0xC5, 0x2A, 0x7F, 0x0E};
    STouchPacket p;
    ASSERT_TRUE(DecodeTouchPacket(bytes, p));
    EXPECT_EQ(p.r1, 3070);
    EXPECT_EQ(p.r2, 171);
    EXPECT_TRUE(p.touched);

    // The two values run in opposite directions, so swapped fields or a bit spilling from one into
    // the other shows up: r = 1 is sent with 4094. 0 and 4095 are the ends of the 12-bit range.
    for (int r : {0, 1, 511, 512, 2047, 4095}) {
        const Bytes b = Encode(r, 4095 - r, false);
        ASSERT_TRUE(DecodeTouchPacket(b.data(), p));
        EXPECT_EQ(p.r1, r);
        EXPECT_EQ(p.r2, 4095 - r);
        EXPECT_FALSE(p.touched);
    }
    const std::uint8_t unsynchronised[4] = {0x40, 0x2A, 0x7F, 0x0E};
    EXPECT_FALSE(DecodeTouchPacket(unsynchronised, p));
}

TEST(TouchPacket, StreamFindsItsStepAgainWithinOnePacket)
{
    struct Case
    {
        std::vector<std::uint8_t> junk;
        int dropped;
    };
    // The count is of broken packets, not of bytes: four bytes without a sync bit count once,
    // while the five bytes of two cut-off packets count twice.
    const Case cases[] = {
        {{}, 0},
        {{0x40, 0x2A, 0x7F, 0x0E}, 1},              // start byte without sync bit
        {{0xC5, 0x2A}, 1},                          // a short packet
        {{0xC5}, 1},
        {{0x2A, 0x7F, 0x0E}, 1},                    // the tail of a packet
        {{0xC5, 0x2A, 0x7F, 0xC5, 0x2A}, 2},        // two short ones
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("junk of " + std::to_string(c.junk.size()) + " bytes");
        CTouchPacketStream stream;
        std::vector<STouchPacket> packets;
        auto collect = [&packets](const STouchPacket& p) { packets.push_back(p); };
        std::vector<std::uint8_t> bytes = c.junk;
        for (const Bytes& b : {Encode(100, 200, true), Encode(300, 400, false)})
            bytes.insert(bytes.end(), b.begin(), b.end());
        // In pieces of one byte: a short read anywhere.
        int dropped = 0;
        // The stream has to keep a partial packet between calls, since no single call here holds a
        // whole one. Each call returns only the drops it found itself, hence the sum.
        for (std::uint8_t b : bytes)
            dropped += stream.Feed(&b, 1, collect);
        EXPECT_EQ(dropped, c.dropped);
        // Both good packets must survive whatever came before them: the start byte that exposes a
        // cut-off packet is also the first byte of the next one and must not be thrown away with
        // it.
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_EQ(packets[0].r1, 100);
        EXPECT_EQ(packets[0].r2, 200);
        EXPECT_EQ(packets[1].r1, 300);
        EXPECT_FALSE(packets[1].touched);
    }
}

TEST(TouchCalibration, ReadsTheFirstSevenNumbers)
{
    struct Case
    {
        const char* text;
        bool ok;
        STouchCalibration expected;
    };
    // The text for this case ends in a divisor of 0, yet it parses, counts as calibrated and
    // leaves `s` equal to the default.
    STouchCalibration identityDivisor = Identity(true);
    STouchCalibration scaled;
    scaled.xa = 10402;
    scaled.xb = -9;
    scaled.xc = -1638032;
    scaled.ya = 36;
    scaled.yb = 7806;
    scaled.yc = -1469356;
    scaled.s = 65536;
    scaled.calibrated = true;
    const Case cases[] = {
        {"1 0 0 0 1 0 0", true, identityDivisor},
        // As ts_calibrate writes it: the coefficients, then the screen size.
        {"10402 -9 -1638032 36 7806 -1469356 65536 640 480\n", true, scaled},
        {"10402\n-9\t-1638032 36 7806 -1469356 65536", true, scaled},
        {"1 0 0 0 1 0", false, Identity(false)},
        {"1 0 0 zero 1 0 1", false, Identity(false)},
        {"", false, Identity(false)},
        {"1 0 0 0 1 0 99999999999", false, Identity(false)},
    };
    // Each case parses into a fresh object, and the fields are compared after a failure too: a
    // refused text must leave the identity, uncalibrated. The last case is refused because
    // 99999999999 does not fit in 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        STouchCalibration k;
        EXPECT_EQ(k.Parse(c.text), c.ok);
        EXPECT_EQ(k.xa, c.expected.xa);
        EXPECT_EQ(k.xb, c.expected.xb);
        EXPECT_EQ(k.xc, c.expected.xc);
        EXPECT_EQ(k.ya, c.expected.ya);
        EXPECT_EQ(k.yb, c.expected.yb);
        EXPECT_EQ(k.yc, c.expected.yc);
        EXPECT_EQ(k.s, c.expected.s);
        EXPECT_EQ(k.calibrated, c.expected.calibrated);
    }
    STouchCalibration k;
    ASSERT_TRUE(k.Parse("1 0 0 0 1 0 0"));
    int x = 0;
    int y = 0;
    // The divisor read was 0, so this also shows that Transform does not divide by it: the raw
    // values come back unchanged.
    k.Transform(3070, 171, x, y);
    EXPECT_EQ(x, 3070);
    EXPECT_EQ(y, 171);
    ASSERT_TRUE(k.Parse("10402 -9 -1638032 36 7806 -1469356 65536 640 480"));
    k.Transform(2048, 2048, x, y);
    // The LL suffix makes the sum 64-bit, and the division drops the fraction: 19646832 / 65536
    // gives 299, and the y below, 14591060 / 65536, gives 222.
    EXPECT_EQ(x, (10402LL * 2048 - 9 * 2048 - 1638032) / 65536);
    EXPECT_EQ(y, (36LL * 2048 + 7806 * 2048 - 1469356) / 65536);
    // Coefficients whose products leave 32 bits do not wrap.
    ASSERT_TRUE(k.Parse("2147483647 2147483647 2147483647 -2147483648 -2147483648 0 1"));
    // The x sum is about 1.76e13, far beyond an int, and the result is held at the largest int; y
    // is held at the smallest in the same way.
    k.Transform(4095, 4095, x, y);
    EXPECT_EQ(x, 2147483647);
    EXPECT_EQ(y, -2147483647 - 1);
}

class TouchMapperTest : public ::testing::Test
{
protected:
    // Passes a packet straight to the mapper, without device or byte stream. With the identity
    // calibration the raw values are the screen coordinates.
    void Touch(int x, int y, bool touched) { m_mapper.OnPacket({x, y, touched}); }

    SRecorder m_out;
    // The mapper's clock, in milliseconds. It moves only when a test adds to it, so the repeat
    // tests need no waiting.
    long long m_now = 1000;
    // Declared last because it is built from m_out and reads m_now; members are initialised in the
    // order of declaration.
    CTouchEventMapper m_mapper{m_out, [this] { return m_now; }};
};

// Without a calibration a point off the screen does double duty: it gives its bezel key and is
// also passed on as a pointer press. Once calibrated, the same area gives keys only, as the next
// test shows.
TEST_F(TouchMapperTest, UncalibratedBezelPointIsReportedAndGivesF12)
{
    m_mapper.SetCalibration(Identity(false));
    Touch(700, 500, true);
    EXPECT_EQ(m_out.position, QPoint(700, 500));
    EXPECT_EQ(m_out.events, (std::vector<std::string>{"bezel click", "F12", "click", "down 700,500"}));
}

TEST_F(TouchMapperTest, CalibratedBezelKeyActsOnThePressAndRepeatsWhileHeld)
{
    m_mapper.SetCalibration(Identity(true));
    Touch(700, 100, true);
    m_now += 100;
    Touch(700, 100, true);
    m_now += 100;
    // One pixel away is still in the F2 band (y 80 to 159), so the press continues: no second key
    // and no second sound.
    Touch(701, 101, true);
    EXPECT_EQ(m_out.events, (std::vector<std::string>{"bezel click", "F2"}));
    m_now += CTouchEventMapper::kRepeatDelayMs;
    // The first of these two touches is past the delay and gives a repeat. The second comes at the
    // same clock time and gives none, because a further repeat needs another interval.
    Touch(700, 100, true);
    Touch(700, 100, true);
    m_now += CTouchEventMapper::kRepeatIntervalMs;
    Touch(700, 100, true);
    Touch(700, 100, false);
    EXPECT_EQ(m_out.events, (std::vector<std::string>{"bezel click", "F2", "F2 repeat", "F2 repeat"}));
    EXPECT_EQ(m_out.position, QPoint(700, 100));

    // The next touch is a new press.
    m_out.events.clear();
    m_now += 10;
    // Only 10 ms have passed, but the release ended the hold, so this gives a plain key with its
    // sound and not a repeat. y 430 lies in the sixth band, 400 to 479.
    Touch(700, 430, true);
    Touch(700, 430, false);
    EXPECT_EQ(m_out.events, (std::vector<std::string>{"bezel click", "F6"}));
}

TEST_F(TouchMapperTest, BandsOfTheBezelKeys)
{
    const int expected[] = {Qt::Key_F1, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
                            Qt::Key_F12, Qt::Key_F12};
    // Paired by index with the keys above. The bands are 80 high, so 79 is still F1 and 80 is F2;
    // 480 and -81 lie outside the six bands and give F12.
    const int ys[] = {0, 79, 80, 160, 240, 320, 479, 480, -81};
    for (size_t i = 0; i < std::size(ys); ++i)
        EXPECT_EQ(CTouchEventMapper::BezelKeyOf(ys[i]), expected[i]) << ys[i];
}

TEST_F(TouchMapperTest, CalibratedScreenReportsOnlyPointsOnIt)
{
    m_mapper.SetCalibration(Identity(true));
    // Points at x 0, x 640 or y 0 are dropped without a pointer event, key or sound, on press and
    // release alike.
    Touch(0, 100, true);
    Touch(0, 100, false);
    Touch(640, 100, true);
    Touch(640, 100, false);
    Touch(100, 0, true);
    Touch(100, 0, false);
    EXPECT_TRUE(m_out.events.empty());
    Touch(1, 1, true);
    // Still touched, so this is a move: it is reported as another "down" but makes no second click
    // sound.
    Touch(639, 479, true);
    Touch(639, 479, false);
    EXPECT_EQ(m_out.events, (std::vector<std::string>{"click", "down 1,1", "down 639,479", "up 639,479"}));
}

// ---------------------------------------------------------------------------
// The handler on a stand-in device

class TouchDeviceTest : public GuiHarness::GuiTest
{
protected:
    // The FIFO stands in for the touch device: the handler is given "/dev/ts" and finds it under
    // the test root. It must exist before a handler is constructed.
    void SetUp() override
    {
        GuiHarness::GuiTest::SetUp();
        ASSERT_EQ(::mkdir(m_root.path("/dev").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(m_root.path("/dev/ts").c_str(), 0600), 0);
    }
    void WriteCalibration(const std::string& text) { TempRoot::WriteFile(m_root.path("/etc/pointercal"), text); }
    // Opens the device end the panel writes to (after the handler has it open).
    void OpenWriter()
    {
        // Opening a FIFO for writing without a reader would block; with O_NONBLOCK it fails with
        // ENXIO instead. The order of calls is therefore handler first, then OpenWriter, then
        // Send.
        m_writer = ::open(m_root.path("/dev/ts").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(m_writer, 0) << std::strerror(errno);
    }
    void Send(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(::write(m_writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Send(const Bytes& b) { Send(std::vector<std::uint8_t>(b.begin(), b.end())); }
    void TearDown() override
    {
        if (m_writer >= 0)
            ::close(m_writer);
        GuiHarness::GuiTest::TearDown();
    }

    TempRoot m_root;
    int m_writer = -1;
};

TEST_F(TouchDeviceTest, MissingDeviceLeavesTheHandlerQuiet)
{
    ::unlink(m_root.path("/dev/ts").c_str());
    CWarnings warnings;
    QWSOXTSHandler handler("OXTS", "/dev/ts");
    EXPECT_FALSE(handler.IsDeviceOpen());
    EXPECT_NE(CWarnings::Text().find("Cannot open /dev/ts ("), std::string::npos) << CWarnings::Text();
}

TEST_F(TouchDeviceTest, MissingCalibrationIsTheIdentityUncalibrated)
{
    CWarnings warnings;
    QWSOXTSHandler handler("OXTS", QString());
    EXPECT_TRUE(handler.IsDeviceOpen());
    EXPECT_FALSE(handler.IsCalibrated());
    // The search text spans a newline, so the two messages must come directly after one another,
    // in this order.
    EXPECT_NE(CWarnings::Text().find("Calibration Cleared to defaults.\nCould not read calibration: /etc/pointercal"),
              std::string::npos)
        << CWarnings::Text();
}

TEST_F(TouchDeviceTest, TslibCalibrationFileIsRead)
{
    // Written before the handler is constructed, since the constructor already reads it.
    WriteCalibration("10402 -9 -1638032 36 7806 -1469356 65536 640 480\n");
    QWSOXTSHandler handler("OXTS", "/dev/ts");
    EXPECT_TRUE(handler.IsCalibrated());
    EXPECT_EQ(handler.Calibration().xa, 10402);
    EXPECT_EQ(handler.Calibration().s, 65536);
    handler.ClearCalibration();
    EXPECT_FALSE(handler.IsCalibrated());
    // Reads the file again, so clearing affects only the handler's own state and not the file.
    handler.GetCalibration();
    EXPECT_TRUE(handler.IsCalibrated());
}

TEST_F(TouchDeviceTest, PacketsArriveAsClicksAndBezelKeys)
{
    // Identity with divisor 1: the values encoded below are screen pixels, so (150, 120) falls on
    // the button, which covers x 100 to 219 and y 100 to 159.
    WriteCalibration("1 0 0 0 1 0 1\n");
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setGeometry(100, 100, 120, 60);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // Records the keys sent to the receiver set below. The mapper tests cover repeats; here only
    // the arrival of key presses counts.
    struct SKeys : QWidget
    {
        std::vector<int> pressed;
        void keyPressEvent(QKeyEvent* e) override { pressed.push_back(e->key()); }
    } root;
    GuiHarness::ShowFrameless(&window);

    QWSOXTSHandler handler("OXTS", "/dev/ts");
    handler.SetKeyReceiver(&root);
    ASSERT_TRUE(handler.IsCalibrated());
    OpenWriter();

    CWarnings warnings;
    // A stray byte and a short packet first: the stream finds its step.
    Send(std::vector<std::uint8_t>{0x2A, 0xC5, 0x2A});
    Send(Encode(150, 120, true));
    Send(Encode(152, 121, true));
    Send(Encode(152, 121, false));
    // Send only puts bytes into the FIFO; the handler reads them while events are processed.
    // Press, move and release together must give a single click.
    ASSERT_TRUE(GuiHarness::ProcessUntil([&clicks] { return clicks > 0; }));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(handler.MousePos(), QPoint(152, 121));
    EXPECT_NE(CWarnings::Text().find("Not synchronized."), std::string::npos);

    Send(Encode(700, 100, true));
    Send(Encode(700, 100, true));
    Send(Encode(700, 100, false));
    ASSERT_TRUE(GuiHarness::ProcessUntil([&root] { return !root.pressed.empty(); }));
    // Leaves time for a surplus key or click to arrive before the exact comparisons below.
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(root.pressed, std::vector<int>{Qt::Key_F2});
    EXPECT_EQ(clicks, 1);
}

TEST_F(TouchDeviceTest, TouchOutsideAnOpenModalDialogIsNotDelivered)
{
    WriteCalibration("1 0 0 0 1 0 1\n");
    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    auto* button = new QPushButton(QStringLiteral("Behind"), &window);
    button->setGeometry(10, 10, 100, 50);
    int behind = 0;
    QObject::connect(button, &QPushButton::clicked, [&behind] { ++behind; });
    GuiHarness::ShowFrameless(&window);

    QWSOXTSHandler handler("OXTS", "/dev/ts");
    OpenWriter();
    QDialog dialog;
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setGeometry(300, 200, 200, 100);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(50, 25, 100, 50);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Registered before exec(), which does not return until the dialog closes. (50, 30) is on the
    // button behind; (400, 250) is the centre of OK, which starts at (300 + 50, 200 + 25) and is
    // 100 x 50.
    GuiHarness::WhenModal([this](QWidget*) {
        Send(Encode(50, 30, true));
        Send(Encode(50, 30, false));
        Send(Encode(400, 250, true));
        Send(Encode(400, 250, false));
    });
    // Accepted proves that the second tap arrived. Packets are handled in order, so the first tap
    // had been dealt with by then and a count of 0 below means it was withheld, not late.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(behind, 0);
}
