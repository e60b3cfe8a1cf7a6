/*
 * Builds the form in code as a vertical stack: the title bar, a row with icon and message, and a
 * row with the buttons. The constructor creates the widgets first, then fills in the default
 * texts, sizes the box and connects the clicks. The clicks go to virtual slots, so a derived class
 * gives them an effect by overriding; the versions here only log a warning.
 */
#include "MessageDialogBase.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

const QColor kBackground(204, 204, 204);
const QColor kTitleBackground(0, 0, 153);

// Sizes are in pixels, as the board draws one point to one pixel.
constexpr int kTitlePixels = 18;
constexpr int kTextPixels = 12;
constexpr int kTitleHeight = 30;
// 310 is the narrowest box, 320, less a margin of 5 on each side. The widest box leaves 630, so
// the margins hold the title below its own limit of 635.
constexpr int kTitleMinimumWidth = 310;
constexpr int kTitleMaximumWidth = 635;
constexpr int kMargin = 5;
constexpr int kSpacing = 5;

// A size in pixels does not change with the screen's resolution setting, as one in points would;
// the fixed heights of the form count on that.
QFont PixelFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

CMessageDialogBase::CMessageDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    else
        setObjectName(QStringLiteral("CMessageDialogBase"));
    setModal(modal);
    setMinimumSize(kMinimumWidth, kHeight);
    setMaximumSize(kMaximumWidth, kHeight);
    setFont(PixelFont(kTextPixels, false));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    CMessageDialogBaseLayout = new QVBoxLayout(this);
    CMessageDialogBaseLayout->setObjectName(QStringLiteral("CMessageDialogBaseLayout"));
    CMessageDialogBaseLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    CMessageDialogBaseLayout->setSpacing(kSpacing);

    TextLabel_Title = new QLabel(this);
    TextLabel_Title->setObjectName(QStringLiteral("TextLabel_Title"));
    TextLabel_Title->setMinimumSize(kTitleMinimumWidth, kTitleHeight);
    TextLabel_Title->setMaximumSize(kTitleMaximumWidth, kTitleHeight);
    TextLabel_Title->setFont(PixelFont(kTitlePixels, false));
    QPalette titlePalette = TextLabel_Title->palette();
    titlePalette.setColor(QPalette::Window, kTitleBackground);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    TextLabel_Title->setPalette(titlePalette);
    // A child label does not fill its background by itself; without this the white title would
    // stand on the light grey of the box.
    TextLabel_Title->setAutoFillBackground(true);
    TextLabel_Title->setAlignment(Qt::AlignCenter);
    TextLabel_Title->setTextFormat(Qt::PlainText);
    CMessageDialogBaseLayout->addWidget(TextLabel_Title);

    // The height is fixed at 185: margins take 10, the title 30, the buttons 45 and the two gaps
    // 10, which leaves 90 for this row. A longer message does not make the box taller.
    Layout2 = new QHBoxLayout();
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Layout2->setContentsMargins(0, 0, 0, 0);
    Layout2->setSpacing(kSpacing);

    Layout1 = new QVBoxLayout();
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setContentsMargins(0, 0, 0, 0);
    Layout1->setSpacing(0);
    PixmapLabel_Icon = new QLabel(this);
    PixmapLabel_Icon->setObjectName(QStringLiteral("PixmapLabel_Icon"));
    // The fixed size keeps the message in its place when there is no image.
    PixmapLabel_Icon->setFixedSize(kIconSize, kIconSize);
    PixmapLabel_Icon->setFrameShape(QFrame::NoFrame);
    PixmapLabel_Icon->setScaledContents(false);
    PixmapLabel_Icon->setAlignment(Qt::AlignCenter);
    Layout1->addWidget(PixmapLabel_Icon);
    Layout2->addLayout(Layout1);

    TextLabel_Message = new QLabel(this);
    TextLabel_Message->setObjectName(QStringLiteral("TextLabel_Message"));
    TextLabel_Message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    TextLabel_Message->setFont(PixelFont(kTextPixels, true));
    TextLabel_Message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextLabel_Message->setWordWrap(true);
    TextLabel_Message->setTextFormat(Qt::PlainText);
    Layout2->addWidget(TextLabel_Message);
    CMessageDialogBaseLayout->addLayout(Layout2);

    layout63 = new QHBoxLayout();
    layout63->setObjectName(QStringLiteral("layout63"));
    layout63->setContentsMargins(0, 0, 0, 0);
    layout63->setSpacing(0);
    PushButton_Left = MakeButton("PushButton_Left");
    PushButton_Center = MakeButton("PushButton_Center");
    PushButton_Right = MakeButton("PushButton_Right");
    // The two stretching spacers push the outer buttons to the edges and keep the centre one
    // between them, also when the others are hidden. Three buttons of 90 and two spacers of at
    // least 10 need 290, which fits the 310 of the narrowest box.
    spacerLeft = new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    spacerRight = new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout63->addWidget(PushButton_Left);
    layout63->addItem(spacerLeft);
    layout63->addWidget(PushButton_Center);
    layout63->addItem(spacerRight);
    layout63->addWidget(PushButton_Right);
    CMessageDialogBaseLayout->addLayout(layout63);

    // Needs all labels and buttons to exist. Called from a constructor, it runs this class's
    // version even if a derived class overrides it.
    languageChange();
    resize(QSize(kMinimumWidth, kHeight).expandedTo(minimumSizeHint()));

    connect(PushButton_Left, &QPushButton::clicked, this, &CMessageDialogBase::Left);
    connect(PushButton_Center, &QPushButton::clicked, this, &CMessageDialogBase::Center);
    connect(PushButton_Right, &QPushButton::clicked, this, &CMessageDialogBase::Right);
}

QPushButton* CMessageDialogBase::MakeButton(const char* name)
{
    QPushButton* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setFont(PixelFont(kTextPixels, true));
    // No button takes the keyboard focus, so Enter and Space press none.
    button->setFocusPolicy(Qt::NoFocus);
    // A push button in a QDialog starts out as auto-default, a candidate for the button that Enter
    // clicks; this takes it out of that choice.
    button->setAutoDefault(false);
    return button;
}

// Sets the title, message and captions back to the defaults, so a call after CMessageDialog's
// setters would overwrite the caller's texts.
void CMessageDialogBase::languageChange()
{
    setWindowTitle(tr("Message"));
    TextLabel_Title->setText(tr("Title"));
    TextLabel_Message->setText(tr("Message"));
    PushButton_Left->setText(tr("ACCEPT"));
    PushButton_Center->setText(tr("OK"));
    PushButton_Right->setText(tr("CANCEL"));
}

void CMessageDialogBase::Center()
{
    qWarning("CMessageDialogBase::Center(): Not implemented yet");
}

void CMessageDialogBase::Left()
{
    qWarning("CMessageDialogBase::Left(): Not implemented yet");
}

void CMessageDialogBase::Right()
{
    qWarning("CMessageDialogBase::Right(): Not implemented yet");
}
