/*
 * Shows a receiver's two-line screen in a dialog and sends key presses back to it over the message
 * bus. A timer publishes refresh requests; screen lines come back as bus messages through
 * customEvent() to OnRDIMessage(), which filters them and calls screenLine(). Each line is held
 * twice, once plain and once with the cursor glyph put in, and the blink timer switches the labels
 * between the two. Requests carry the form's purpose, and lines with another purpose are dropped.
 */
#include "core/Receiver/RemoteDeviceInterface.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/Pictures.h"
#include "core/Receiver/ReceiverFormText.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("RemoteDeviceInterface", text);
}

// The key does not take the focus when clicked, so it stays with the form. The icon is 8 pixels
// smaller than the button each way: a 72 x 48 key gets a 64 x 40 picture.
QPushButton* KeyButton(QWidget* parent, const char* name, const QRect& geometry, const char* picture)
{
    auto* button = FormWidgets::Placed<QPushButton>(parent, name, geometry);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("background-color: rgb(255, 255, 0);");
    button->setIcon(Pictures::Icon(picture));
    button->setIconSize(geometry.size() - QSize(8, 8));
    return button;
}

QLabel* LineLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = FormWidgets::Placed<QLabel>(parent, name, geometry);
    // Receiver text: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

// The one message type this form handles; customEvent() looks it up here. A type added here also
// needs a Subscribe() call in init().
const TMessageMapEntry<RemoteDeviceInterface> RemoteDeviceInterface::kMessageMap[] = {
    {kRemoteScreenMessage, &RemoteDeviceInterface::OnRDIMessage},
};

// Builds the widgets and connects the keys, then leaves fonts, timers, the subscription and the
// first texts to init(). That call comes last because it works on the widgets made here and reads
// the title set by languageChange().
RemoteDeviceInterface::RemoteDeviceInterface(QWidget* parent, const char* name) : CBaseDialog(parent, name, false)
{
    setFixedSize(640, 480);
    m_pClose = new QPushButton(this);
    m_pClose->setObjectName("pushButtonClose");
    m_pClose->setFocusPolicy(Qt::NoFocus);
    m_pFrame = FormWidgets::Placed<QFrame>(this, "frame5", QRect(64, 112, 504, 192));
    m_pFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    m_pFrame->setAutoFillBackground(true);
    QPalette yellow = m_pFrame->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    m_pFrame->setPalette(yellow);
    m_pLcd = FormWidgets::Placed<QGroupBox>(m_pFrame, "groupBox", QRect(96, 32, 312, 86));
    m_pLcd->setAutoFillBackground(true);
    m_pLcd->setStyleSheet("QGroupBox#groupBox { background-color: rgb(0, 255, 0); border: 3px solid rgb(0, 255, 0); }");
    m_pTop = LineLabel(m_pLcd, "textLabelTop", QRect(16, 16, 224, 24));
    m_pBottom = LineLabel(m_pLcd, "textLabelBottom", QRect(16, 48, 224, 24));
    m_pEsc = KeyButton(m_pFrame, "pushButtonEsc", QRect(16, 48, 72, 48), "Panelink_esc.png");
    m_pLeft = KeyButton(m_pFrame, "pushButtonLeft", QRect(416, 48, 72, 48), "Panelink_left.png");
    m_pReturn = KeyButton(m_pFrame, "pushButtonReturn", QRect(96, 128, 72, 48), "Panelink_return.png");
    m_pUp = KeyButton(m_pFrame, "pushButtonUp", QRect(176, 128, 72, 48), "Panelink_up.png");
    m_pDown = KeyButton(m_pFrame, "pushButtonDown", QRect(256, 128, 72, 48), "Panelink_down.png");
    m_pRight = KeyButton(m_pFrame, "pushButtonRight", QRect(336, 128, 72, 48), "Panelink_right.png");
    languageChange();

    connect(m_pClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_pUp, &QPushButton::clicked, this, &RemoteDeviceInterface::upButton);
    connect(m_pRight, &QPushButton::clicked, this, &RemoteDeviceInterface::rightButton);
    connect(m_pLeft, &QPushButton::clicked, this, &RemoteDeviceInterface::leftButton);
    connect(m_pReturn, &QPushButton::clicked, this, &RemoteDeviceInterface::enterButton);
    connect(m_pDown, &QPushButton::clicked, this, &RemoteDeviceInterface::downButton);
    connect(m_pEsc, &QPushButton::clicked, this, &RemoteDeviceInterface::escapeButton);
    init();
}

RemoteDeviceInterface::~RemoteDeviceInterface()
{
    // The refresh timer goes first, so no refresh request can follow the leave message below. The
    // blink timer sends nothing and is left to its parent to delete.
    if (m_pRefreshTimer) {
        m_pRefreshTimer->stop();
        delete m_pRefreshTimer;
        m_pRefreshTimer = nullptr;
    }
    PublishRequest(SSingleIntWithPurposeMessage::eLeave, 0);
}

void RemoteDeviceInterface::init()
{
    SetTitle(windowTitle());
    setGeometry(0, 0, 640, 480);
    m_pClose->setFont(kFontHelvetica16);
    m_pClose->setGeometry(500, 420, 128, 48);
    // Closing the form deletes it, and the destructor then publishes the leave request. The form
    // must therefore be created with new, and pointers to it are dead after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    Subscribe(kRemoteScreenMessage);
    m_cursorPhase = false;

    m_pBlinkTimer = new QTimer(this);
    connect(m_pBlinkTimer, &QTimer::timeout, this, &RemoteDeviceInterface::updateBlinkCursor);
    m_pBlinkTimer->start(kBlinkMs);
    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &RemoteDeviceInterface::updateDisplay);
    // The first timeout needs the event loop, so the texts and m_purpose set further down are in
    // place before the first request goes out.
    m_pRefreshTimer->start(kRefreshMs);

    QFont lcd(QStringLiteral("dotfont9"));
    lcd.setPixelSize(20);
    lcd.setFixedPitch(true);
    lcd.setStyleHint(QFont::TypeWriter);
    // QFontInfo tells which font is really in use, so the log shows when the display font was not
    // found and another took its place.
    const QFontInfo info(lcd);
    CProgramLog::Log(eLogTraceAll, "RemoteDeviceInterface::init() \"%s\" \"%s\" exact match found = %s",
                     qPrintable(lcd.family()), qPrintable(info.family()), info.exactMatch() ? "true" : "false");
    m_pTop->setFont(lcd);
    m_pBottom->setFont(lcd);
    // Each line of the display as tall as the display font's line.
    FormWidgets::TallEnough(m_pTop);
    FormWidgets::TallEnough(m_pBottom);

    // The plain and the cursor copy start out equal, so nothing blinks until a screen line brings
    // a cursor.
    m_top = m_topCursor = Tr("Connecting to");
    m_bottom = m_bottomCursor = Tr("GPS Receiver ...");
    m_pTop->setText(m_top);
    m_pBottom->setText(m_bottom);
    m_purpose = 1;
    setFocusPolicy(Qt::StrongFocus);
}

// The line texts set here are only placeholders. They bypass m_top and m_bottom, so init()
// replaces them at once, and on a later call the next blink phase without cursor puts the stored
// lines back.
void RemoteDeviceInterface::languageChange()
{
    setWindowTitle(Tr("Panelink"));
    m_pClose->setText(Tr("OK"));
    m_pTop->setText(Tr("Connecting to..."));
    m_pBottom->setText(Tr("GPS Receiver"));
}

void RemoteDeviceInterface::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Requests and screen lines share one message type and differ by sub-type, here the code: eKey
// carries a Qt key in the value, while eRefresh and eLeave send 0.
void RemoteDeviceInterface::PublishRequest(int code, int value)
{
    Publish(std::make_shared<SSingleIntWithPurposeMessage>(kRemoteScreenMessage, code, value, m_purpose));
}

void RemoteDeviceInterface::SendKey(int qtKey)
{
    PublishRequest(SSingleIntWithPurposeMessage::eKey, qtKey);
}

void RemoteDeviceInterface::updateDisplay()
{
    PublishRequest(SSingleIntWithPurposeMessage::eRefresh, 0);
}

// The key handlers only publish the key. The display does not change until the receiver's answer
// arrives as a screen line.
void RemoteDeviceInterface::upButton() { SendKey(Qt::Key_Up); }
void RemoteDeviceInterface::rightButton() { SendKey(Qt::Key_Right); }
void RemoteDeviceInterface::leftButton() { SendKey(Qt::Key_Left); }
void RemoteDeviceInterface::enterButton() { SendKey(Qt::Key_Enter); }
void RemoteDeviceInterface::downButton() { SendKey(Qt::Key_Down); }
void RemoteDeviceInterface::escapeButton() { SendKey(Qt::Key_Escape); }

void RemoteDeviceInterface::OnRDIMessage(SThreadedMessagePtr pEvent)
{
    // The check must come before the cast below, which does not test the type itself: the form's
    // own requests use the same message type with a different structure.
    if (!pEvent || pEvent->m_SubType != SSingleIntWithPurposeMessage::eScreenLine)
        return;
    // Sub-type 2 of type 10 carries screen lines only.
    const auto message = std::static_pointer_cast<SRDIScreenLineMessage>(pEvent);
    if (!message->m_pLine)
        return;
    const SRDIScreenLine& line = *message->m_pLine;
    // Keeps out lines meant for a form or component with another purpose.
    if (line.m_Purpose != m_purpose)
        return;
    // The text is copied so that its last byte can be forced to zero without touching the shared
    // message. A text that fills the whole array loses its last character.
    char text[sizeof line.m_Text];
    std::memcpy(text, line.m_Text, sizeof text);
    text[sizeof text - 1] = '\0';
    screenLine(line.m_LineNumber, text, line.m_Blink, line.m_CursorColumn, line.m_CursorRow);
}

unsigned char RemoteDeviceInterface::MapCharacter(unsigned char character)
{
    return ReceiverFormText::MapScreenCharacter(character);
}

void RemoteDeviceInterface::screenLine(int lineNumber, const char* text, bool blink, int cursorColumn, int cursorRow)
{
    if (!text)
        text = "";
    CProgramLog::Log(eLogDebug, "RemoteDeviceInterface::screenLine( %d, \"%s\" \"%s\" H %d V %d)", lineNumber, text,
                     blink ? "should blink at " : "no blink ", cursorColumn, cursorRow);
    const QString shown = ReceiverFormText::ScreenLineText(text);
    if (lineNumber == 0) {
        if (shown != m_top) {
            m_top = shown;
            m_pTop->setText(m_top);
        }
        // Done even when the text is unchanged: it wipes the old glyph, so a cursor that moved or
        // stopped blinking leaves no trace in this line.
        m_topCursor = m_top;
    } else if (lineNumber == 1) {
        if (shown != m_bottom) {
            m_bottom = shown;
            m_pBottom->setText(m_bottom);
        }
        m_bottomCursor = m_bottom;
    } else {
        PELVAN_ASSERT(lineNumber == 0 || lineNumber == 1);
    }
    // The glyph goes only into the copy, so the plain line keeps the character under the cursor.
    // Column 0 is the first character; a column outside the line puts in no cursor. The row, not
    // the line number, picks the copy: 0 is the top, anything else the bottom.
    if (blink && cursorColumn >= 0 && cursorColumn < kLineLength) {
        QString& copy = cursorRow == 0 ? m_topCursor : m_bottomCursor;
        if (cursorColumn < copy.size())
            copy[cursorColumn] = QChar(kCursorGlyph);
    }
}

// Each call swaps the phase, so a full blink takes two timer periods.
void RemoteDeviceInterface::updateBlinkCursor()
{
    m_cursorPhase = !m_cursorPhase;
    if (m_cursorPhase) {
        // A line without a cursor has equal copies and is not set again.
        if (m_top != m_topCursor)
            m_pTop->setText(m_topCursor);
        if (m_bottom != m_bottomCursor)
            m_pBottom->setText(m_bottomCursor);
    } else {
        // Compares with what the label really shows, since that may be the cursor copy from the
        // phase before or a text from languageChange().
        if (m_pTop->text() != m_top)
            m_pTop->setText(m_top);
        if (m_pBottom->text() != m_bottom)
            m_pBottom->setText(m_bottom);
    }
}
