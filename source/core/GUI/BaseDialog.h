#ifndef CORE_GUI_BASEDIALOG_H
#define CORE_GUI_BASEDIALOG_H

// The base of nearly every form: a 640 x 480 dialog at (0, 0), an optional
// blue title bar with a screenshot button, and a connection to the bus. A
// form subscribes to message types, receives each message on the GUI thread
// as a custom event of type 1000 + the message type and hands it to a member
// handler through its message table (MessageMap.h); it may publish at any
// time. A message a form publishes reaches it (or another form) only after
// control returns to the event loop.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/WindowSubscription.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class CBaseDialog : public QDialog
{
    Q_OBJECT

public:
    // Forms are frameless unless they ask otherwise: the display has no
    // window manager.
    explicit CBaseDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                         Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CBaseDialog() override;

    // The first text creates the title bar (a 640 x 32 label with the camera
    // button); every call sets its text, in 24-pixel bold, smaller (still
    // bold) when that would run under the camera button. A null text does
    // nothing.
    void SetTitle(const char* text);
    void SetTitle(const QString& text);
    QLabel* GetTitleLabel() const { return m_pTitleLabel; }
    QPushButton* GetCameraButton() const { return m_pCameraButton; }

    bool Subscribe(int messageType);
    bool Unsubscribe(int messageType);
    void UnsubscribeAll();
    void Publish(SThreadedMessagePtr message);

    // The title bar.
    static constexpr int kTitleHeight = 32;

public slots:
    // A screenshot of the whole screen (the root window takes it).
    void onCameraClick();

protected:
    // Forms that subscribe override this (MessageMap.h); the base ignores
    // every message.
    void customEvent(QEvent* event) override;

private:
    QLabel* m_pTitleLabel = nullptr;
    QPushButton* m_pCameraButton = nullptr;
    CWindowSubscription m_subscription;
};

#endif
