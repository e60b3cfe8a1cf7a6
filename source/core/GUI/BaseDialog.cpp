#include "core/GUI/BaseDialog.h"

#include "utilities/FontsAndPalettes.h"
#include "core/GUI/Pictures.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/RootWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

const int kScreenWidth = 640;
const int kScreenHeight = 480;
const QColor kTitleBackground(50, 82, 143);
const QRect kCameraButtonGeometry(608, 3, 28, 27);
const int kTitleLineWidth = 2;
// A long title is set smaller, down to this size, so that it ends before the
// camera button; it stays bold.
const int kSmallestTitlePixels = 16;
const int kTitleGapBeforeCamera = 4;
const int kStopTimeoutMs = 5000;

} // namespace

CBaseDialog::CBaseDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_subscription(this)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    g_Dispatcher.AddThreadUser();
    setGeometry(0, 0, kScreenWidth, kScreenHeight);
}

CBaseDialog::~CBaseDialog()
{
    UnsubscribeAll();
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

void CBaseDialog::SetTitle(const char* text)
{
    if (text)
        SetTitle(QString::fromUtf8(text));
}

void CBaseDialog::SetTitle(const QString& text)
{
    if (text.isNull())
        return;
    if (!m_pTitleLabel) {
        m_pTitleLabel = new QLabel(this);
        m_pTitleLabel->setObjectName("title_label");
        m_pTitleLabel->setGeometry(0, 0, kScreenWidth, kTitleHeight);
        m_pTitleLabel->setFont(kFontHelvetica24Bold);
        QPalette palette = m_pTitleLabel->palette();
        palette.setColor(QPalette::Window, kTitleBackground);
        palette.setColor(QPalette::WindowText, Qt::white);
        m_pTitleLabel->setPalette(palette);
        m_pTitleLabel->setAutoFillBackground(true);
        m_pTitleLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_pTitleLabel->setLineWidth(kTitleLineWidth);

        m_pCameraButton = new QPushButton(m_pTitleLabel);
        m_pCameraButton->setObjectName("camera_button");
        m_pCameraButton->setFocusPolicy(Qt::NoFocus);
        const QPixmap camera = Pictures::Load("camera_1.png");
        m_pCameraButton->setIcon(Pictures::Icon("camera_1.png"));
        if (!camera.isNull())
            m_pCameraButton->setIconSize(camera.size());
        m_pCameraButton->setGeometry(kCameraButtonGeometry);
        m_pCameraButton->setFlat(true);
        connect(m_pCameraButton, &QPushButton::clicked, this, &CBaseDialog::onCameraClick);
        m_pTitleLabel->show();
    }
    m_pTitleLabel->setText(text);
    QFont font = kFontHelvetica24Bold;
    const int room = kCameraButtonGeometry.left() - kTitleGapBeforeCamera - m_pTitleLabel->contentsRect().left();
    while (font.pixelSize() > kSmallestTitlePixels && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(font.pixelSize() - 1);
    m_pTitleLabel->setFont(font);
}

bool CBaseDialog::Subscribe(int messageType)
{
    return m_subscription.Subscribe(messageType);
}

bool CBaseDialog::Unsubscribe(int messageType)
{
    return m_subscription.Unsubscribe(messageType);
}

void CBaseDialog::UnsubscribeAll()
{
    m_subscription.UnsubscribeAll();
}

void CBaseDialog::Publish(SThreadedMessagePtr message)
{
    g_Dispatcher.Publish(message);
}

void CBaseDialog::onCameraClick()
{
    if (CRootWindow* root = CRootWindow::Instance())
        root->TakeScreenshot();
}

void CBaseDialog::customEvent(QEvent*)
{
}
