/*
 * Lays out a modal box at fixed pixel positions and runs it until a button or a rejection ends it.
 * The static functions build the box on the stack and block in exec; a click reaches
 * buttonClicked, which finds the button's id, publishes the press and passes the id to done, and
 * that becomes the result of exec. The custom variants use the same path with the ids 1 to 3 as
 * caption positions.
 */
#include "core/GUI/MessageBox.h"

#include "core/Bus/BusMessageTypes.h"
#include "utilities/FontsAndPalettes.h"
#include "core/Bus/MessagingProtocol.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>

namespace {

const QColor kBackground(16, 64, 128);
const QPoint kPosition(128, 128);
const int kLineWidth = 2;
const int kIconSize = 32;
const int kMargin = 16;
const int kTextLeftWithIcon = 64;
const int kTextHeight = 192;
const int kButtonWidth = 96;
const int kButtonHeight = 40;
// One button width of 96 plus a gap of 16. The gap equals kMargin, which the centring in the
// constructor relies on.
const int kButtonPitch = 112;
const int kButtonTop = 208;

QPixmap IconPixmap(const QStyle* style, int kind)
{
    QStyle::StandardPixmap which;
    switch (kind) {
    case CMessageBox::eInformation: which = QStyle::SP_MessageBoxInformation; break;
    case CMessageBox::eWarning: which = QStyle::SP_MessageBoxWarning; break;
    case CMessageBox::eCritical: which = QStyle::SP_MessageBoxCritical; break;
    case CMessageBox::eQuestion: which = QStyle::SP_MessageBoxQuestion; break;
    // An unknown kind gives a null pixmap; the constructor still makes the icon label for it, and
    // the text stays indented.
    default: return QPixmap();
    }
    return style->standardIcon(which).pixmap(kIconSize, kIconSize);
}

// "|" stands for a line break; in rich text that is "<br>".
QString WithLineBreaks(const QString& text)
{
    QString shown = text;
    // A newline counts as mere white space in rich text, so the replacement depends on the format:
    // "A|B" gets a newline, "<b>A</b>|B" gets "<br>".
    shown.replace(QLatin1Char('|'), Qt::mightBeRichText(text) ? QStringLiteral("<br>") : QStringLiteral("\n"));
    return shown;
}

} // namespace

CMessageBox::CMessageBox(QWidget* parent, const QString& text, int icon, int button1, int button2, int button3)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_nIconKind(icon)
{
    setObjectName("CMessageBox");
    setModal(true);
    // Ids of 0 are skipped and the rest move up: eOk, 0, eCancel is stored as {1, 2} with a count
    // of 2. Positions in m_ids and m_buttons therefore match, without holes.
    for (int id : {button1, button2, button3}) {
        if (id != 0)
            m_ids[m_nButtonCount++] = id;
    }

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    // Light text on the dark box (the buttons keep their own colours).
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(QRect(kPosition, QSize(kWidth, kHeight)));

    m_pFrame = new QFrame(this);
    m_pFrame->setGeometry(0, 0, kWidth, kHeight);
    m_pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pFrame->setLineWidth(kLineWidth);

    if (icon != eNoIcon) {
        m_pIconLabel = new QLabel(m_pFrame);
        m_pIconLabel->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
        m_pIconLabel->setPixmap(IconPixmap(style(), icon));
    }

    m_pTextLabel = new QLabel(m_pFrame);
    m_pTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setFont(kFontHelvetica16);
    m_pTextLabel->setText(WithLineBreaks(text));
    // With an icon the text runs from 64 to 64 + 304 = 368, which keeps the right margin of 16
    // that it has without one.
    if (m_pIconLabel)
        m_pTextLabel->setGeometry(kTextLeftWithIcon, kMargin, kWidth - 80, kTextHeight);
    else
        m_pTextLabel->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kTextHeight);

    // Centres the row; the last button has no gap after it, hence the subtraction of kMargin.
    // Three buttons take 3 * 112 - 16 = 320, so left is 192 - 160 = 32; a single one starts at
    // 144.
    const int left = kWidth / 2 - (m_nButtonCount * kButtonPitch - kMargin) / 2;
    for (int i = 0; i < m_nButtonCount; ++i) {
        auto* button = new QPushButton(ButtonCaption(m_ids[i]), m_pFrame);
        button->setFont(kFontHelvetica16);
        button->setGeometry(i * kButtonPitch + left, kButtonTop, kButtonWidth, kButtonHeight);
        // Buttons in a QDialog are auto-default unless told otherwise, and the Enter key would
        // then press one.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, &CMessageBox::buttonClicked);
        m_buttons[i] = button;
    }
}

QString CMessageBox::ButtonCaption(int id)
{
    switch (id) {
    case eOk: return tr("OK");
    case eCancel: return tr("Cancel");
    case eYes: return tr("Yes");
    case eNo: return tr("No");
    case eAbort: return tr("Abort");
    case eRetry: return tr("Retry");
    case eIgnore: return tr("Ignore");
    case eYesToAll: return tr("Yes to All");
    case eNoToAll: return tr("No to All");
    default: return QString();
    }
}

void CMessageBox::SetButtonText(int id, const QString& text)
{
    for (int i = 0; i < m_nButtonCount; ++i) {
        if (m_ids[i] == id)
            m_buttons[i]->setText(text);
    }
}

QPushButton* CMessageBox::GetButton(int index) const
{
    // The index counts the buttons shown, not the constructor's arguments.
    return (index >= 0 && index < m_nButtonCount) ? m_buttons[index] : nullptr;
}

// Relies on sender(), so it works only as a slot of one of the buttons; on a direct call no button
// matches, the id stays 0 and the box stays open.
void CMessageBox::buttonClicked()
{
    int id = 0;
    for (int i = 0; i < m_nButtonCount; ++i) {
        if (sender() == m_buttons[i])
            id = m_ids[i];
    }
    if (id == 0)
        return;
    // Published before done, so the press is announced while the box is still running. A rejection
    // does not pass here and publishes nothing.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kOperationBoxButtonPressed));
    done(id);
}

int CMessageBox::Run(QWidget* parent, const QString& text, int icon, int button1, int button2, int button3)
{
    CMessageBox box(parent, text, icon, button1, button2, button3);
    // A rejected dialog returns 0, which cannot be mistaken for a button, since the constructor
    // stores no id of 0.
    return box.exec();
}

int CMessageBox::Information(QWidget* parent, const QString& text, int button1, int button2, int button3)
{
    return Run(parent, text, eInformation, button1, button2, button3);
}

int CMessageBox::Warning(QWidget* parent, const QString& text, int button1, int button2, int button3)
{
    return Run(parent, text, eWarning, button1, button2, button3);
}

int CMessageBox::Critical(QWidget* parent, const QString& text, int button1, int button2, int button3)
{
    return Run(parent, text, eCritical, button1, button2, button3);
}

int CMessageBox::Question(QWidget* parent, const QString& text, int button1, int button2, int button3)
{
    return Run(parent, text, eQuestion, button1, button2, button3);
}

int CMessageBox::RunCustom(QWidget* parent, const QString& text, int icon, const QString& caption1,
                           const QString& caption2, const QString& caption3)
{
    // The ids are argument positions, so leaving out caption 2 does not renumber caption 3: it
    // keeps id 3 and is returned as 2. The standard captions of ids 1 to 3 are replaced below.
    CMessageBox box(parent, text, icon, 1, caption2.isEmpty() ? 0 : 2, caption3.isEmpty() ? 0 : 3);
    box.SetButtonText(1, caption1.isEmpty() ? tr("OK") : caption1);
    if (!caption2.isEmpty())
        box.SetButtonText(2, caption2);
    if (!caption3.isEmpty())
        box.SetButtonText(3, caption3);
    // Turns ids 1 to 3 into 0 to 2, and the 0 of a rejection into -1.
    return box.exec() - 1;
}

int CMessageBox::InformationCustom(QWidget* parent, const QString& text, const QString& caption1,
                                   const QString& caption2, const QString& caption3)
{
    return RunCustom(parent, text, eInformation, caption1, caption2, caption3);
}

int CMessageBox::WarningCustom(QWidget* parent, const QString& text, const QString& caption1, const QString& caption2,
                               const QString& caption3)
{
    return RunCustom(parent, text, eWarning, caption1, caption2, caption3);
}

int CMessageBox::CriticalCustom(QWidget* parent, const QString& text, const QString& caption1,
                                const QString& caption2, const QString& caption3)
{
    return RunCustom(parent, text, eCritical, caption1, caption2, caption3);
}

int CMessageBox::QuestionCustom(QWidget* parent, const QString& text, const QString& caption1,
                                const QString& caption2, const QString& caption3)
{
    return RunCustom(parent, text, eQuestion, caption1, caption2, caption3);
}
