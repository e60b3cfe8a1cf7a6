#include "plugins/System/SystemDiagnosticsDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "libs/can/CanPort.h"
#include "platform/SystemInfo.h"
#include "plugins/System/AdvancedSystemDialog.h"

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

const char kInternalStorage[] = "/opt/Dravolt/Velcora/Tillnav/";

// The port and bus rows' columns: caption, 8 px, then count, ending 4 px before
// the View keys.
constexpr int kCaptionX = 286;
constexpr int kValueX = 366;
constexpr int kValueWidth = 120;
const char kCardStorage[] = "/mnt/cardext/Tillnav/";

std::mutex& CallsLock()
{
    static std::mutex lock;
    return lock;
}

SystemDiagnosticsDialog::SCalls& Calls()
{
    static SystemDiagnosticsDialog::SCalls calls;
    return calls;
}

SystemDiagnosticsDialog::SCalls CurrentCalls()
{
    std::lock_guard<std::mutex> guard(CallsLock());
    return Calls();
}

// The port and bus rows are 16 px high, the two counts of a port one over
// the other: their text in a 12 px helvetica keeps each line within its own
// row (the forms' 16 px runs past the row's foot into the next).
constexpr int kRowFontPixels = 12;

QLabel* Grey(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("color: black; background-color: rgb(204,204,204);"));
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(kRowFontPixels);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The memory and storage rows lie on the background picture's light grey:
// the display's yellow text would hardly show there, black reads.
QLabel* OnPicture(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("color: black;"));
    return label;
}

} // namespace

void SystemDiagnosticsDialog::SetCalls(const SCalls& calls)
{
    std::lock_guard<std::mutex> guard(CallsLock());
    Calls() = calls;
}

SystemDiagnosticsDialog::SystemDiagnosticsDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "SystemDiagnosticsDialog", true)
{
    for (std::atomic<int>& counter : m_counters)
        counter.store(0);
    setFixedSize(640, 480);
    // The background names the two serial ports' and the two CAN buses' rows.
    const QPixmap background = Pictures::Load(QStringLiteral("diagnostic_background.png"));
    if (!background.isNull()) {
        QPalette withPicture = palette();
        withPicture.setBrush(QPalette::Window, QBrush(background));
        setPalette(withPicture);
        setAutoFillBackground(true);
    }

    struct SRow
    {
        const char* caption;
        const char* value;
        int y;
    };
    // In counter order: P4 received, P4 sent, P5 received, P5 sent.
    const SRow rows[eCounters] = {
        {"p4Received", "p4ReceivedValue", 80},
        {"p4Sent", "p4SentValue", 64},
        {"p5Received", "p5ReceivedValue", 136},
        {"p5Sent", "p5SentValue", 120},
    };
    // The captions and counts stand left of the View keys (x 490): a count
    // as long as its counter holds (ten digits, a day's NMEA runs to seven)
    // shows whole, none of it under a key. The bus rows keep the same
    // columns.
    for (int i = 0; i < eCounters; ++i) {
        m_pCaptions[i] =
            Grey(FormWidgets::Label(this, QString(), rows[i].caption, QRect(kCaptionX, rows[i].y, 72, 16)));
        m_pValues[i] = Grey(FormWidgets::Label(this, QStringLiteral("0"), rows[i].value,
                                               QRect(kValueX, rows[i].y, kValueWidth, 16)));
    }
    const char* canCaptions[kBuses] = {"CanADeviceCountLabel", "CanBDeviceCountLabel"};
    const char* canValues[kBuses] = {"CanADeviceCountValue", "CanBDeviceCountValue"};
    const int canY[kBuses] = {182, 238};
    for (int bus = 0; bus < kBuses; ++bus) {
        m_pCanCaptions[bus] =
            Grey(FormWidgets::Label(this, QString(), canCaptions[bus], QRect(kCaptionX, canY[bus], 72, 16)));
        m_pCanValues[bus] = Grey(FormWidgets::Label(this, QStringLiteral("0"), canValues[bus],
                                                    QRect(kValueX, canY[bus], kValueWidth, 16)));
    }
    m_pMemoryCaption =
        OnPicture(FormWidgets::Label(this, QString(), QStringLiteral("textLabel1"), QRect(20, 300, 266, 21)));
    m_pMemory = OnPicture(
        FormWidgets::Label(this, QStringLiteral("0"), QStringLiteral("labelMemory"), QRect(290, 300, 100, 20)));
    m_pInternalCaption =
        OnPicture(FormWidgets::Label(this, QString(), QStringLiteral("textLabel1_3"), QRect(20, 330, 266, 21)));
    m_pInternal = OnPicture(FormWidgets::Label(this, QStringLiteral("0"), QStringLiteral("labelDiskSpaceInternal"),
                                               QRect(290, 330, 100, 21)));
    m_pExternalCaption =
        OnPicture(FormWidgets::Label(this, QString(), QStringLiteral("textLabel1_3_2"), QRect(20, 360, 266, 21)));
    m_pExternal = OnPicture(FormWidgets::Label(this, QStringLiteral("0"), QStringLiteral("labelDiskSpaceExternal"),
                                               QRect(290, 360, 100, 21)));
    m_pViewP4 = FormWidgets::Button(this, QString(), QStringLiteral("viewP4Button"), QRect(490, 57, 68, 45));
    m_pViewP5 = FormWidgets::Button(this, QString(), QStringLiteral("viewP5Button"), QRect(490, 113, 68, 45));
    m_pAdvanced = FormWidgets::Button(this, QString(), QStringLiteral("advancedButton"), QRect(340, 416, 129, 49));
    m_pOk = FormWidgets::Button(this, QString(), QStringLiteral("okButton"), QRect(496, 416, 129, 49));
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &SystemDiagnosticsDialog::onOkClick);
    connect(m_pViewP4, &QPushButton::clicked, this, &SystemDiagnosticsDialog::onViewP4ButtonClick);
    connect(m_pViewP5, &QPushButton::clicked, this, &SystemDiagnosticsDialog::onViewP5ButtonClick);
    connect(m_pAdvanced, &QPushButton::clicked, this, &SystemDiagnosticsDialog::advancedButton_clicked);
    init();
}

SystemDiagnosticsDialog::~SystemDiagnosticsDialog()
{
    destroy();
}

void SystemDiagnosticsDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    for (int i = 0; i < eCounters; ++i)
        m_pCaptions[i]->setText(i == eP4Received || i == eP5Received ? tr("Received:") : tr("Sent:"));
    for (QLabel* caption : m_pCanCaptions)
        caption->setText(tr("Devices:"));
    m_pMemoryCaption->setText(tr("Available Memory (KB):"));
    m_pInternalCaption->setText(tr("Available Internal Disk Space (MB):"));
    m_pExternalCaption->setText(tr("Available External Disk Space (MB):"));
    m_pViewP4->setText(tr("View"));
    m_pViewP5->setText(tr("View"));
    m_pAdvanced->setText(tr("Advanced"));
    m_pOk->setText(tr("OK"));
}

void SystemDiagnosticsDialog::init()
{
    SetTitle(tr("System Diagnostics"));
    for (std::atomic<int>& counter : m_counters)
        counter.store(0);
    m_changed.store(0);
    const SCalls calls = CurrentCalls();
    if (calls.setPortMonitor) {
        for (int port = 0; port < kPorts; ++port)
            calls.setPortMonitor(port, this);
    }
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, &SystemDiagnosticsDialog::timerHandler);
        m_pTimer->start(kRefreshMs);
    }
    timerHandler();
}

void SystemDiagnosticsDialog::destroy()
{
    // After this the port threads no longer call the form.
    const SCalls calls = CurrentCalls();
    if (calls.setPortMonitor) {
        for (int port = 0; port < kPorts; ++port)
            calls.setPortMonitor(port, nullptr);
    }
    if (m_pTimer)
        m_pTimer->stop();
}

void SystemDiagnosticsDialog::onOkClick()
{
    accept();
}

void SystemDiagnosticsDialog::Count(int counter, int count)
{
    m_counters[counter].fetch_add(count, std::memory_order_relaxed);
    // The labels follow on the next refresh: the port thread neither posts
    // nor allocates, and a stream of blocks costs one repaint a tick.
    m_changed.fetch_or(1u << counter, std::memory_order_release);
}

void SystemDiagnosticsDialog::DataSent(const char* data, int count, int portNumber)
{
    Q_UNUSED(data);
    if (portNumber == 0 || portNumber == 1)
        Count(portNumber == 0 ? eP4Sent : eP5Sent, count);
}

void SystemDiagnosticsDialog::DataReceived(const char* data, int count, int portNumber)
{
    Q_UNUSED(data);
    if (portNumber == 0 || portNumber == 1)
        Count(portNumber == 0 ? eP4Received : eP5Received, count);
}

void SystemDiagnosticsDialog::ShowTraffic()
{
    const unsigned changed = m_changed.exchange(0, std::memory_order_acq_rel);
    if (!changed)
        return;
    ++m_trafficUpdates;
    for (int i = 0; i < eCounters; ++i) {
        if (changed & (1u << i))
            m_pValues[i]->setText(QString::number(m_counters[i].load(std::memory_order_relaxed)));
    }
}

int SystemDiagnosticsDialog::SentCount(int port) const
{
    return port == 0 ? m_counters[eP4Sent].load() : (port == 1 ? m_counters[eP5Sent].load() : 0);
}

int SystemDiagnosticsDialog::ReceivedCount(int port) const
{
    return port == 0 ? m_counters[eP4Received].load() : (port == 1 ? m_counters[eP5Received].load() : 0);
}

void SystemDiagnosticsDialog::CountDevices(int bus)
{
    const SCalls calls = CurrentCalls();
    CanPort* port = calls.canPort ? calls.canPort(bus) : nullptr;
    if (!port) {
        m_pCanValues[bus]->setText(QStringLiteral("0"));
        return;
    }
    // A snapshot taken under the port's lock: the CAN thread may add
    // devices meanwhile; each device lives as long as its port.
    const std::vector<CanRemoteDevice*> devices = port->GetDevices();
    std::vector<const CanRemoteDevice*>& asked = m_askedDevices[bus];
    bool silent = false;
    int seen = 0;
    for (CanRemoteDevice* device : devices) {
        const long long silentMs = device->MsSinceLastMessage();
        if (silentMs < 0) {
            // Never heard (a place kept for an address nobody claimed yet).
            if (device->IsOnline())
                ++seen;
            continue;
        }
        const auto wasAsked = std::find(asked.begin(), asked.end(), device);
        if (silentMs / 1000 <= kSilentSeconds) {
            if (wasAsked != asked.end())
                asked.erase(wasAsked);
            ++seen;
            continue;
        }
        // A module that only answers (a valve module between commands) is
        // quiet for long: its claim answers for it. The GUI thread does not
        // wait for the answer; the device counts until the next refresh,
        // which finds it heard again or gone. The online flag is the
        // drivers' view of their module and no measure here.
        device->SetOnline(false);
        silent = true;
        if (wasAsked == asked.end()) {
            asked.push_back(device);
            ++seen;
        }
    }
    if (silent)
        port->RequestAddressClaims();
    m_pCanValues[bus]->setText(QString::number(seen));
}

void SystemDiagnosticsDialog::timerHandler()
{
    ShowTraffic();
    for (int bus = 0; bus < kBuses; ++bus)
        CountDevices(bus);
    UpdateMemory();
    UpdateExternalDiskSpace();
    UpdateInternalDiskSpace();
}

void SystemDiagnosticsDialog::UpdateMemory()
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    if (Platform::SystemInfo::ReadMemory(&total, &available) == Platform::SystemInfo::eMemoryOk)
        m_pMemory->setText(QString::number(available / 1024));
    else
        m_pMemory->setText(tr("N/A"));
}

void SystemDiagnosticsDialog::UpdateExternalDiskSpace()
{
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (GuiServices::ExternalCardReady() && Platform::SystemInfo::DiskSpace(kCardStorage, &total, &free))
        m_pExternal->setText(QString::number(free / 1048576));
    else
        m_pExternal->setText(tr("N/A"));
}

void SystemDiagnosticsDialog::UpdateInternalDiskSpace()
{
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (Platform::SystemInfo::DiskSpace(kInternalStorage, &total, &free))
        m_pInternal->setText(QString::number(free / 1048576));
    else
        m_pInternal->setText(tr("N/A"));
}

void SystemDiagnosticsDialog::ViewPort(int port)
{
    const SCalls calls = CurrentCalls();
    if (calls.runRawView)
        calls.runRawView(port);
    // The view took the port over and cleared it on closing.
    init();
}

void SystemDiagnosticsDialog::onViewP4ButtonClick()
{
    ViewPort(0);
}

void SystemDiagnosticsDialog::onViewP5ButtonClick()
{
    ViewPort(1);
}

void SystemDiagnosticsDialog::advancedButton_clicked()
{
    CAdvancedSystemDialog form(nullptr);
    form.exec();
}
