#include "core/GUI/HomeWindow.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/GPSStatusAssociation.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/ProgramVersion.h"
#include "core/GUI/RootWindow.h"
#include "platform/SystemInfo.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <cstdint>

namespace {

const char* const kCardFolder = "/mnt/cardext/";
const double kBytesPerMegabyte = 1048576.0;

QFont Helvetica12()
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

QPushButton* MakeButton(const QString& caption, const QRect& geometry, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    button->setFont(kFontHelvetica16);
    return button;
}

// The room each text has over the splash picture: a label takes as much of
// it as its text needs.
const QRect kInformationRoom(10, 90, 330, 250);
const QRect kStatusRoom(350, 90, 290, 330);
// Around the text, inside its shade.
const int kShadeMargin = 4;

QLabel* MakeTextLabel(const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFont(Helvetica12());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::RichText);
    label->setMargin(kShadeMargin);
    // White on a shade of the splash picture: the picture's sky runs from
    // deep blue to pale near the horizon, where white alone stood out less
    // than 4.5:1.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 140));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

// The label as large as its text, within its room.
void FitToText(QLabel* label, const QRect& room)
{
    label->setGeometry(QRect(room.topLeft(), label->sizeHint().boundedTo(room.size())));
}

// The plugins' status rows with room between them: each row is one
// controller's block of lines, and back to back (the table's own two pixels
// apart) one block ran on into the next. Only the table's opening tag
// changes; the rows stand as the plugins wrote them.
QString SpacedRows(const QString& statusHtml)
{
    static const QString kTable = QStringLiteral("<table>");
    QString spaced = statusHtml;
    const int at = spaced.indexOf(kTable);
    if (at >= 0)
        spaced.replace(at, kTable.size(), QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\">"));
    return spaced;
}

// The build's date and the hours and minutes of its time.
QString BuildStamp()
{
    const QString time = QString::fromLatin1(__TIME__);
    return QString::fromLatin1(__DATE__) + QLatin1Char(' ') + time.left(time.size() - 3);
}

bool ReadBool(ConfigItem* node, const char* key, bool fallback)
{
    return node->hasItem(key) ? node->getBool(key, fallback) : fallback;
}

int ReadInt(ConfigItem* node, const char* key, int fallback)
{
    return node->hasItem(key) ? node->getInt(key, fallback) : fallback;
}

} // namespace

const TMessageMapEntry<CHomeWindow> CHomeWindow::kMessageMap[] = {
    {kNoticeMessage, &CHomeWindow::OnNoticeMessage},
    {kButtonStateMessage, &CHomeWindow::OnButtonStateMessage},
};

CHomeWindow::CHomeWindow(QWidget* parent) : CMainWindow(parent, "CHomeWindow")
{
    if (g_pPreferences)
        g_pPreferences->m_deviceDescription.Set((tr("Connecting") + "...").toStdString());

    m_pSplashLabel = new QLabel(this);
    m_pSplashLabel->setGeometry(0, 0, 640, 480);
    m_pSplashLabel->setPixmap(Pictures::Load("PelvanSplash.png"));

    // Tall enough for the two lines of "Lock Configuration", wide enough for
    // its longer line clear of the edges; the row ends left of the plugins'
    // status rows, which reach down past it with two steering controllers.
    m_pShutdownButton = MakeButton(tr("Shutdown"), QRect(20, 364, 104, 52), this);
    m_pShutdownButton->setFocusPolicy(Qt::NoFocus);
    m_pUpgradeButton = MakeButton(tr("Upgrade"), QRect(132, 364, 104, 52), this);
    m_pLockButton = MakeButton(tr("Lock|Configuration").replace(QLatin1Char('|'), QLatin1Char('\n')),
                               QRect(244, 364, 104, 52), this);
    m_pLockButton->setFocusPolicy(Qt::NoFocus);
    // Over the splash picture, which shows through.
    m_pInformationLabel = MakeTextLabel(kInformationRoom, this);
    m_pStatusLabel = MakeTextLabel(kStatusRoom, this);

    connect(m_pShutdownButton, &QPushButton::clicked, this, &CHomeWindow::onShutdownButton);
    connect(m_pUpgradeButton, &QPushButton::clicked, this, &CHomeWindow::onUpgradeButton);
    connect(m_pLockButton, &QPushButton::clicked, this, &CHomeWindow::onLogoutButton);

    Refresh();
    m_bAutoseedPending = IsAutoseedPending(ConfigStore::Root() ? ConfigStore::Root()->getItem("plugins", false)
                                                               : nullptr);
    Subscribe(kNoticeMessage);
    Subscribe(kButtonStateMessage);
    GuiServices::PrepareDataCard();
}

void CHomeWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        if (m_bAutoseedPending) {
            m_bAutoseedPending = false;
            CMessageBox::Critical(GetRootWindow(),
                                  tr("Autoseed in progress.||Do not move the vehicle until it completes."),
                                  CMessageBox::eOk);
        }
        Refresh();
        m_pLockButton->setVisible(GuiServices::IsAdminMode());
    }
    CMainWindow::setVisible(visible);
}

void CHomeWindow::Refresh()
{
    m_pInformationLabel->setText(InformationText());
    m_pStatusLabel->setText(SpacedRows(GuiServices::ActivePluginsStatusHtml()));
    FitToText(m_pInformationLabel, kInformationRoom);
    FitToText(m_pStatusLabel, kStatusRoom);
}

QString CHomeWindow::InformationText() const
{
    QString text = QString::asprintf("<p><strong>%s: %s.%s  (%s)", tr("Version").toHtmlEscaped().toUtf8().constData(),
                                     ProgramVersion::kVersion, ProgramVersion::kBuild,
                                     BuildStamp().toUtf8().constData());
    QString identity[4];
    const QString serial = GetBoardIdentity(identity);
    text += "<br>" + tr("Serial Number").toHtmlEscaped() + ": " + serial.toHtmlEscaped();

    if (!GuiServices::IsCardPresent() || GuiServices::IsCardDoorOpen()) {
        text += "<br>" + tr("Data Card: Not Present");
    } else {
        std::uint64_t total = 0;
        std::uint64_t free = 0;
        if (Platform::SystemInfo::DiskSpace(kCardFolder, &total, &free)) {
            const double megabytes = static_cast<double>(free) / kBytesPerMegabyte;
            if (megabytes > 0)
                text += QString::asprintf("<br>Data Card: %.1f MB available (%d hours)", megabytes,
                                          static_cast<int>(megabytes * 2));
            else
                text += "<br>" + tr("Data Card: Not available");
        }
    }
    text += "<br>";

    const SOpenField field = GuiServices::OpenField();
    if (field.m_bOpen) {
        // The names come from the driver and the card: shown as text, never as markup.
        text += "<br><b>" + tr("Field Open:") + "</b>";
        text += "<p>   " + field.m_Client.toHtmlEscaped();
        text += "<br>    " + field.m_Farm.toHtmlEscaped();
        text += "<br>     " + field.m_Field.toHtmlEscaped();
        text += "<br>      " + field.m_Event.toHtmlEscaped();
    }
    text += "</p></strong>";
    return text;
}

void CHomeWindow::onShutdownButton()
{
    CProgramLog::Log(eLogDetail, "Button: Shutdown");
    m_pShutdownButton->setText("...");
    m_pShutdownButton->repaint();
    if (CRootWindow* root = CRootWindow::Instance())
        root->onShutdown();
}

void CHomeWindow::onUpgradeButton()
{
    if (CRootWindow* root = CRootWindow::Instance())
        root->onUpgrade();
}

void CHomeWindow::onLogoutButton()
{
    GuiServices::SetAdminMode(false);
    m_pLockButton->hide();
    CProgramLog::Log(eLogDetail, "<<< Exited Admin mode");
}

void CHomeWindow::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CHomeWindow::OnNoticeMessage(SThreadedMessagePtr message)
{
    if (message->m_SubType != eReceiverStatusNotice)
        return;
    Refresh();
    m_pInformationLabel->repaint();
    m_pStatusLabel->repaint();
}

void CHomeWindow::OnButtonStateMessage(SThreadedMessagePtr message)
{
    if (message->m_SubType != 0 && message->m_SubType != 1)
        return;
    const bool enabled = message->m_SubType == 1;
    m_pShutdownButton->setEnabled(enabled);
    m_pLockButton->setEnabled(enabled);
}

bool IsAutoseedPending(ConfigItem* pluginsNode)
{
    if (!pluginsNode)
        return false;
    for (int i = 0; i < pluginsNode->getChildCount(); ++i) {
        ConfigItem* plugin = pluginsNode->getChild(i);
        if (!plugin || !ReadBool(plugin, "active", false))
            continue;
        ConfigItem* gps = plugin->getItem("gps", false);
        if (!gps || !ReadBool(gps, "omnistar_autoseed_enabled", false))
            continue;
        const int correction = ReadInt(gps, "selected_correction_type", 9);
        const int model = ReadInt(gps, "last_connected_receiver_model", 5);
        if ((correction == 7 || correction == 9) && (model == 5 || model == 7 || model == 10))
            return true;
    }
    return false;
}
