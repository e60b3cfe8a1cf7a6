/*
 * Shows the traffic of a serial port live, as text or in hexadecimal, and blinks a light for
 * received bytes. The port thread calls DataSent and DataReceived, which only copy bytes into two
 * rings and set flags; the display timer's update drains the rings in the GUI thread and appends
 * coloured lines to the view. Atomic flags mirror the capture buttons, since the port thread must
 * not touch widgets. monitorPort starts the flow, and stopMonitoring has to end it before the
 * rings are deleted.
 */
#include "core/Receiver/RawSerialDataDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/Pictures.h"
#include "core/Receiver/ReceiverFormText.h"
#include "core/System.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/RingBuffer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

// The longest line the view is given (a line of 27 bytes in hexadecimal),
// the smallest size of the fixed font still read from the driver's seat, and
// the room the text cursor takes at a row's end.
constexpr int kLongestLine = 81;
constexpr int kSmallestPixels = 10;
constexpr int kCursorRoom = 2;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CRawSerialDataDialog", text);
}

QPushButton* Toggle(QWidget* parent, const char* name, const QRect& geometry)
{
    QPushButton* button = FormWidgets::Button(parent, QString(), name, geometry);
    button->setCheckable(true);
    return button;
}

} // namespace

CRawSerialDataDialog::CRawSerialDataDialog(QWidget* parent, const char* name) : CDiagnosticsDialog(parent, name, true)
{
    m_pText = FormWidgets::Placed<QTextEdit>(this, "rawDataText", QRect(8, 40, 624, 350));
    m_pText->setReadOnly(true);
    m_pText->setFocusPolicy(Qt::NoFocus);
    QFont fixed(QStringLiteral("fixed"));
    fixed.setPixelSize(14);
    fixed.setBold(true);
    fixed.setStyleHint(QFont::TypeWriter);
    // A line of the log (80 characters of text, or 27 bytes written in 81
    // characters of hexadecimal) on one row of the view, beside its scroll
    // bar: a smaller size where the fixed font at hand is wider than the
    // display's own; and a longer line broken at the view's edge, never at
    // a comma of a sentence.
    const int room = m_pText->width() - 2 * m_pText->frameWidth() -
                     m_pText->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pText) -
                     2 * static_cast<int>(std::ceil(m_pText->document()->documentMargin())) - kCursorRoom;
    const QString longest(kLongestLine, QLatin1Char('0'));
    // Goes down from 14 pixels one at a time and stops at 10 even if the line is still too wide;
    // the wrap mode below then breaks it. With characters 8 pixels wide, 81 of them take 648, more
    // than the whole view's 624; at 7 pixels they take 567.
    while (fixed.pixelSize() > kSmallestPixels && QFontMetrics(fixed).horizontalAdvance(longest) > room)
        fixed.setPixelSize(fixed.pixelSize() - 1);
    m_pText->setFont(fixed);
    m_pText->setWordWrapMode(QTextOption::WrapAnywhere);
    m_pAscii = Toggle(this, "asciiMode", QRect(8, 408, 80, 48));
    m_pHex = Toggle(this, "hexMode", QRect(96, 408, 80, 48));
    m_pP4 = Toggle(this, "p4Capture", QRect(200, 408, 128, 48));
    m_pP5 = Toggle(this, "p5Capture", QRect(336, 408, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(488, 408, 130, 48));
    m_pOk->setDefault(true);
    // Checked before the signals are connected, so that no toggle slot runs during construction.
    m_pAscii->setChecked(true);
    languageChange();

    connect(m_pOk, &QPushButton::clicked, this, &CRawSerialDataDialog::onCloseButton);
    connect(m_pHex, &QPushButton::toggled, this, &CRawSerialDataDialog::onToggleHexButton);
    connect(m_pAscii, &QPushButton::toggled, this, &CRawSerialDataDialog::onToggleAsciiButton);
    // clicked and not toggled: setChecked from code does not emit it. StopCapture can therefore
    // release the buttons without entering Capture again, and monitorPort has to call captureP4 or
    // captureP5 itself.
    connect(m_pP4, &QPushButton::clicked, this, &CRawSerialDataDialog::captureP4);
    connect(m_pP5, &QPushButton::clicked, this, &CRawSerialDataDialog::captureP5);
    connect(m_pText, &QTextEdit::textChanged, this, &CRawSerialDataDialog::textUpdated);

    SetTitle(windowTitle());
    setGeometry(0, 0, 640, 480);
    for (QPushButton* button : {m_pAscii, m_pHex, m_pP4, m_pP5, m_pOk})
        button->setFont(kFontHelvetica16);
    m_greenLed = Pictures::Icon("green_led.png");
    m_greyLed = Pictures::Icon("grey_led.png");
    m_pP4->setIcon(m_greyLed);
    m_pP5->setIcon(m_greyLed);
    // At this many lines textUpdated ends the capture; lines still added after that push out the
    // oldest ones.
    m_pText->document()->setMaximumBlockCount(kMaxLines);
    m_receivedFormat.setForeground(QColor(0x00, 0xFF, 0x00));
    m_sentFormat.setForeground(QColor(0xFF, 0x00, 0x00));
    m_pReceived = std::make_unique<CRingBuffer>(kRingBytes);
    m_pSent = std::make_unique<CRingBuffer>(kRingBytes);
    m_receivedLine.reserve(ReceiverFormText::kTrafficLineLimit + 3);
    m_sentLine.reserve(ReceiverFormText::kTrafficLineLimit + 3);
    connect(&m_displayTimer, &QTimer::timeout, this, &CRawSerialDataDialog::update);
    connect(&m_ledTimer, &QTimer::timeout, this, &CRawSerialDataDialog::updateLEDs);
    m_displayTimer.start(kDisplayMs);
    m_ledTimer.start(kLedMs);
}

CRawSerialDataDialog::~CRawSerialDataDialog()
{
    m_displayTimer.stop();
    m_ledTimer.stop();
    stopMonitoring();
    m_pReceived.reset();
    m_pSent.reset();
}

void CRawSerialDataDialog::languageChange()
{
    setWindowTitle(Tr("Comms Diagnostics"));
    m_pAscii->setText(Tr("ASCII"));
    m_pHex->setText(Tr("Hex"));
    m_pP4->setText(Tr("P4 Capture"));
    m_pP5->setText(Tr("P5 Capture"));
    m_pOk->setText(Tr("OK"));
}

void CRawSerialDataDialog::monitorPort(int portNumber)
{
    if (portNumber == 0) {
        SetTitle(Tr("P4 Port Diagnostics"));
        m_p4Port = 0;
        m_pP4->setChecked(true);
        captureP4();
    } else if (portNumber == 1) {
        SetTitle(Tr("P5 Port Diagnostics"));
        m_p5Port = 1;
        m_pP5->setChecked(true);
        captureP5();
    } else {
        PELVAN_ASSERT(portNumber == 0 || portNumber == 1);
        return;
    }
    CPortManager* ports = CSystem::getPortManager();
    CPortThread* thread = ports ? ports->GetPortThread(portNumber, true) : nullptr;
    if (!thread) {
        CProgramLog::Log(eLogWarning, "Comms diagnostics: port %d has no port thread", portNumber);
        return;
    }
    m_pMonitored = thread;
    // Last, so that the port number and the capture flags are in place before the port thread
    // delivers its first block.
    thread->SetMonitor(this);
}

void CRawSerialDataDialog::stopMonitoring()
{
    // Once SetMonitor(nullptr) has returned, no call of the port thread is
    // under way or follows: the rings may go after it.
    if (m_pMonitored)
        m_pMonitored->SetMonitor(nullptr);
    m_pMonitored = nullptr;
}

// Copies the button states into the flags the port thread reads. It has to follow every change of
// the buttons made in code, or the port thread goes on with the old state.
void CRawSerialDataDialog::NoteCaptureStates()
{
    m_p4CaptureOn = m_pP4->isChecked();
    m_p5CaptureOn = m_pP5->isChecked();
}

// The flags go down before the rings are emptied; the other way round, blocks arriving in between
// would fill them again. Traffic not yet shown is discarded.
void CRawSerialDataDialog::StopCapture()
{
    m_pP4->setChecked(false);
    m_pP5->setChecked(false);
    NoteCaptureStates();
    m_pReceived->Clear();
    m_pSent->Clear();
}

// Runs after the button has changed, so isChecked() is the new state. Starting hides the other
// port's button, as both ports would write into the same two rings, and empties the view; stopping
// leaves the text there to be read.
void CRawSerialDataDialog::Capture(bool p4)
{
    QPushButton* own = p4 ? m_pP4 : m_pP5;
    QPushButton* other = p4 ? m_pP5 : m_pP4;
    if (own->isChecked()) {
        SetTitle(p4 ? Tr("P4 Port Diagnostics") : Tr("P5 Port Diagnostics"));
        other->hide();
        m_pText->clear();
        NoteCaptureStates();
    } else {
        StopCapture();
    }
}

void CRawSerialDataDialog::captureP4()
{
    Capture(true);
}

void CRawSerialDataDialog::captureP5()
{
    Capture(false);
}

// Runs on the port thread. Sent bytes are kept only while their port is captured, and they do not
// set the activity flag: the lights show reception alone.
void CRawSerialDataDialog::DataSent(const char* data, int count, int portNumber)
{
    if (!data || count <= 0)
        return;
    if ((portNumber == m_p4Port.load() && m_p4CaptureOn.load())
        || (portNumber == m_p5Port.load() && m_p5CaptureOn.load()))
        m_pSent->Write(data, count);
}

void CRawSerialDataDialog::DataReceived(const char* data, int count, int portNumber)
{
    if (!data || count <= 0)
        return;
    if (portNumber == m_p4Port.load()) {
        if (m_p4CaptureOn.load())
            m_pReceived->Write(data, count);
        // Set with or without capture, so the light also blinks while the capture is off.
        m_p4Activity = true;
    } else if (portNumber == m_p5Port.load()) {
        if (m_p5CaptureOn.load())
            m_pReceived->Write(data, count);
        m_p5Activity = true;
    }
}

// Received lines are added before sent ones in each pass, so within one tick their order in the
// view is not the order on the wire.
void CRawSerialDataDialog::update()
{
    updateString(m_pReceived.get(), m_receivedLine);
    updateString(m_pSent.get(), m_sentLine);
}

void CRawSerialDataDialog::updateString(CRingBuffer* buffer, QString& str)
{
    if (!buffer)
        return;
    const bool received = buffer == m_pReceived.get();
    ReceiverFormText::DrainTraffic(*buffer, str, m_hex, [this, received](const QString& line) {
        // The line is an argument and not the format, so a '%' among the port's bytes is printed
        // as it is.
        CProgramLog::Log(eLogTrace5, received ? ">> %s" : "<< %s", qPrintable(line));
        // Inserted as plain text in its colour: port bytes never become markup.
        // The newest line kept in view, unless the driver scrolled back.
        QScrollBar* bar = m_pText->verticalScrollBar();
        // Read before the insertion, which raises the maximum and would make a view at its end
        // look scrolled back.
        const bool following = bar->value() == bar->maximum();
        // A cursor of its own on the document, so that adding text does not move the view's
        // cursor.
        QTextCursor cursor(m_pText->document());
        cursor.movePosition(QTextCursor::End);
        // An empty document already has one block; inserting another would leave a blank first
        // row.
        if (!m_pText->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(line, received ? m_receivedFormat : m_sentFormat);
        if (following)
            bar->setValue(bar->maximum());
    });
}

void CRawSerialDataDialog::updateLEDs()
{
    struct SLed
    {
        // References, so that the loop below changes the dialog's own flags through the copied
        // entries.
        std::atomic<bool>& activity;
        bool& lit;
        QPushButton* button;
    };
    for (SLed led : {SLed{m_p4Activity, m_p4Led, m_pP4}, SLed{m_p5Activity, m_p5Led, m_pP5}}) {
        // The exchange stands first so that the flag is taken and cleared even while the light is
        // on. Steady traffic makes the light alternate, and a lit one goes out at the next tick:
        // bytes before ticks 1, 2 and 3 but not 4 give green, grey, green, grey.
        if (led.activity.exchange(false) || led.lit) {
            led.lit = !led.lit;
            led.button->setIcon(led.lit ? m_greenLed : m_greyLed);
        }
    }
}

void CRawSerialDataDialog::textUpdated()
{
    if (m_pText->document()->blockCount() >= kMaxLines)
        StopCapture();
}

// The two mode buttons mirror each other. Pressing Hex releases ASCII, whose slot checks Hex
// again; that changes nothing, emits no signal and ends the exchange. Releasing the pressed button
// switches to the other mode, so one of the two is always on. Lines already in the view keep their
// form.
void CRawSerialDataDialog::onToggleHexButton(bool toggled)
{
    m_pAscii->setChecked(!toggled);
    m_hex = m_pHex->isChecked();
}

void CRawSerialDataDialog::onToggleAsciiButton(bool toggled)
{
    m_pHex->setChecked(!toggled);
    m_hex = m_pHex->isChecked();
}

void CRawSerialDataDialog::onCloseButton()
{
    reject();
}
