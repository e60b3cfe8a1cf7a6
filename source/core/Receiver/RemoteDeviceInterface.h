#ifndef CORE_RECEIVER_REMOTEDEVICEINTERFACE_H
#define CORE_RECEIVER_REMOTEDEVICEINTERFACE_H

// The receiver's own two-line, 16-character screen mirrored on the display,
// with its six keys. The form talks to the receiver thread only over the
// bus (type 10): it asks for a refresh every 10 s, sends key presses as Qt
// key codes, and leaves the receiver's remote-screen mode when it goes; the
// screen lines come back on the same type, filtered by the purpose code.
// The form deletes itself when closed: its opener keeps a guarded pointer.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/BaseDialog.h"
#include "core/GUI/MessageMap.h"

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class RemoteDeviceInterface : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kLineLength = 16;
    static constexpr int kBlinkMs = 500;
    static constexpr int kRefreshMs = 10000;
    // The LCD font's block glyph, drawn at the cursor.
    static constexpr unsigned char kCursorGlyph = 255;

    explicit RemoteDeviceInterface(QWidget* parent = nullptr, const char* name = "RemoteDeviceInterface");
    ~RemoteDeviceInterface() override;

    void setPurpose(int purpose) { m_purpose = purpose; }
    int purpose() const { return m_purpose; }

    void screenLine(int lineNumber, const char* text, bool blink, int cursorColumn, int cursorRow);
    // The LCD font's code point of a receiver character.
    static unsigned char MapCharacter(unsigned char character);
    void SendKey(int qtKey);

    QLabel* topLabel() const { return m_pTop; }
    QLabel* bottomLabel() const { return m_pBottom; }

public slots:
    void updateDisplay();
    void updateBlinkCursor();
    void upButton();
    void rightButton();
    void leftButton();
    void enterButton();
    void downButton();
    void escapeButton();
    void OnRDIMessage(SThreadedMessagePtr pEvent);
    void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void PublishRequest(int code, int value);

    static const TMessageMapEntry<RemoteDeviceInterface> kMessageMap[];

    int m_purpose = 1;
    QString m_top;
    QString m_bottom;
    QString m_topCursor;
    QString m_bottomCursor;
    bool m_cursorPhase = false;
    QTimer* m_pBlinkTimer = nullptr;
    QTimer* m_pRefreshTimer = nullptr;

    QPushButton* m_pClose;
    QFrame* m_pFrame;
    QGroupBox* m_pLcd;
    QLabel* m_pTop;
    QLabel* m_pBottom;
    QPushButton* m_pEsc;
    QPushButton* m_pLeft;
    QPushButton* m_pReturn;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pRight;
};

#endif
