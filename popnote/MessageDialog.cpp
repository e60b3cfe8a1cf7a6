/*
 * Turns the bare form into a working box. A click reaches one of the three slots through the
 * base's connections and goes on to Press, which stores the result code and accepts the dialog.
 * The static calls build a box on the stack, fill it through the setters, block in exec() and,
 * where they return a value, read the stored code.
 */
#include "MessageDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// A push button reads '&' as the mark of a shortcut letter; doubled, it
// shows as itself.
QString PlainCaption(const QString& text)
{
    QString caption = text;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption;
}

} // namespace

CMessageDialog::CMessageDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    // No title bar of the system's: the program draws its own frame around
    // every window (CDvDecoration).
    : CMessageDialogBase(parent, name, modal, flags | Qt::Window | Qt::FramelessWindowHint)
{
}

void CMessageDialog::SetTitle(const QString& text)
{
    TextLabel_Title->setText(text);
}

void CMessageDialog::SetText(const QString& text)
{
    TextLabel_Message->setText(text);
}

void CMessageDialog::SetIcon(int kind)
{
    const QString path = IconFilePath(kind);
    PixmapLabel_Icon->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
}

void CMessageDialog::SetButtons(bool left, bool center, bool right)
{
    // A child hidden by hide() stays hidden when the box is shown later, so this works before
    // exec().
    if (!left)
        PushButton_Left->hide();
    if (!center)
        PushButton_Center->hide();
    if (!right)
        PushButton_Right->hide();
}

void CMessageDialog::SetButtonText(const QString& left, const QString& center, const QString& right)
{
    PushButton_Left->setText(PlainCaption(left));
    PushButton_Center->setText(PlainCaption(center));
    PushButton_Right->setText(PlainCaption(right));
}

void CMessageDialog::SetEvent(int eventType, QObject* receiver)
{
    m_eventType = eventType;
    m_pEventReceiver = receiver;
}

void CMessageDialog::Close()
{
    accept();
    emit Closed();
}

void CMessageDialog::Left()
{
    Press(kResultLeft);
}

void CMessageDialog::Center()
{
    Press(kResultCenter);
}

void CMessageDialog::Right()
{
    Press(kResultRight);
}

// Each button ends in accept(), so only m_resultCode tells them apart. It is set first because
// accept() emits signals whose slots may already read it.
void CMessageDialog::Press(int resultCode)
{
    m_resultCode = resultCode;
    accept();
    // Posted, not sent: the receiver gets it later from the event loop, and the queue owns the
    // event. The QPointer is null once the receiver is destroyed.
    if (m_eventType != 0 && m_pEventReceiver)
        QCoreApplication::postEvent(m_pEventReceiver, new QEvent(static_cast<QEvent::Type>(m_eventType)));
    emit Closed();
}

void CMessageDialog::Fatal(const QString& title, const QString& text)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(title);
    box.SetText(text);
    box.SetIcon(eIconCritical);
    box.SetButtons(false, false, false);
    box.exec();
}

void CMessageDialog::Informative(const QString& title, const QString& text, int iconKind)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(title);
    box.SetText(text);
    box.SetIcon(iconKind);
    box.SetButtons(false, true, false);
    box.exec();
}

int CMessageDialog::Question(const QString& title, const QString& text, bool yesNo, int iconKind)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(title);
    box.SetText(text);
    box.SetIcon(iconKind);
    box.SetButtons(true, false, true);
    if (yesNo)
        box.SetButtonText(tr("YES"), QString(), tr("NO"));
    box.exec();
    // 2 for left, 0 for right, -2 when no button was pressed; as a truth value, -2 would pass for
    // a yes.
    return box.ResultCode();
}

int CMessageDialog::Generic(const QString& title, const QString& text, const QString& left, const QString& center,
                            const QString& right, int iconKind)
{
    CMessageDialog box(nullptr, nullptr, true);
    box.SetTitle(title);
    box.SetText(text);
    if (iconKind >= 0 && iconKind < kIconKindCount)
        box.SetIcon(iconKind);
    // An empty caption hides its button without shifting the other codes: "Retry", "", "Cancel"
    // gives two buttons, with codes 2 and 0.
    box.SetButtons(!left.isEmpty(), !center.isEmpty(), !right.isEmpty());
    box.SetButtonText(left, center, right);
    box.exec();
    return box.ResultCode();
}
