// The "Upload Firmware" window as the driver uses it, offscreen and driven by
// posted clicks, with the whole system object around it and the CAN
// personas on the test hub: an S-record upload to the working-set master
// (the image against srec_cat, the search, the suspension of the system and
// its end on every way out, the master's firmware-version flag), the ways it
// fails, and a ".fw2" upload to the boom controller through the boom upload
// thread.

#include "core/UploadFirmwareWindow.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/ControllerManager.h"
#include "core/FWUpload/EcuUpload.h"
#include "core/FWUpload/NalveFile.h"
#include "core/FWUpload/SRecordFile.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindow.h"
#include "core/PortThread.h"
#include "core/System.h"
#include "libs/can/CanPort.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/VRControl/NalveUpload.h"
#include "ratecontrol/RateControlServices.h"
#include "utilities/Configuration.h"

#include "CanHub.h"
#include "EcuPersona.h"
#include "FirmwareTools.h"
#include "GuiHarness.h"
#include "NalvePersona.h"
#include "TempRoot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace FirmwareTools;
using namespace GuiHarness;

namespace {

// Made up for the tests: not any unit's rules or fingerprint.
std::uint16_t TestEcuKey(std::uint16_t seed)
{
    return static_cast<std::uint16_t>((seed ^ 0xA55A) * 3 + 0x0101);
}
std::uint8_t TestBoomKey(std::uint8_t seed)
{
    return static_cast<std::uint8_t>(((seed * 7) + 0x5A) ^ 0x3C);
}
const std::array<std::uint8_t, 8> kFingerprint = {'T', 'E', 'S', 'T', 'P', 'R', 'N', 'T'};

std::uint8_t Bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

// The bytes of an ECU image: nBytes of pattern from 0x10000, the last
// 32-byte record carrying the version (bytes 16 minor, 17 major).
std::vector<std::uint8_t> EcuBytes(std::size_t nBytes, int major, int minor)
{
    auto data = Pattern(nBytes, 5);
    const std::size_t last = (nBytes - 1) / 32 * 32;
    if (nBytes - last >= 18) {
        data[last + 16] = Bcd(minor);
        data[last + 17] = Bcd(major);
    }
    return data;
}

// Those bytes as an S-record file for a hardware id, in 32-byte records.
std::string EcuImage(const char* hwid, std::size_t nBytes, int major, int minor)
{
    const std::string h = std::string("HWID=") + hwid + " WSMT";
    std::string text = Record(0, 0, std::vector<std::uint8_t>(h.begin(), h.end())) + "\n";
    const auto data = EcuBytes(nBytes, major, minor);
    for (std::size_t i = 0; i < nBytes; i += 32) {
        std::vector<std::uint8_t> bytes(data.begin() + i, data.begin() + std::min(nBytes, i + 32));
        text += Record(2, static_cast<std::uint32_t>(0x10000 + i), bytes) + "\n";
    }
    text += "S804000000FB\n";
    return text;
}

// The thread checker cannot follow a child process of a threaded program.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCanRunTools = false;
#else
constexpr bool kCanRunTools = true;
#endif

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class UploadWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Platform::CanClock::UseReal();
        hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(hub->IsListening());
        CSystem::create();
        ASSERT_TRUE(hub->WaitForClients(0, 1));
        ASSERT_TRUE(hub->WaitForClients(1, 1));
        SetEcuKeyRule(TestEcuKey);
        SNalveSecurity security;
        security.key = TestBoomKey;
        security.fingerprint = kFingerprint;
        security.hasFingerprint = true;
        SetNalveSecurityRule(security);
        folder = root.path("/mnt/cardext/Tillnav/Firmware");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    }
    void TearDown() override
    {
        CloseModals();
        window.reset();
        if (boomStarted)
            boomStarted->stop();
        ecus.clear();
        boom.reset();
        CSystem::destroy();
        if (servicesInstalled) {
            RateControlServices::Uninstall();
            PluginServices::Uninstall();
        }
        hub.reset();
        SetEcuKeyRule(EcuKeyRule());
        SetNalveSecurityRule(SNalveSecurity());
        GuiTest::TearDown();
    }

    void Activate(std::initializer_list<const char*> plugins)
    {
        ConfigItem* config = CSystem::getConfigRoot();
        for (const char* name : plugins)
            config->setBool(std::string("plugins.") + name + ".active", true);
        CSystem::getPluginManager()->configure(config->getItem("plugins", true));
    }
    // The boom plugin started as the plugin manager starts it, making its
    // driver through the rate control services.
    CPlugin* StartBoomPlugin()
    {
        // As the program wires them: the controller manager takes the
        // plugins' controllers, the rate control services make the driver.
        SPluginServices services;
        services.addController = [](CAbstractController* controller) {
            CSystem::getControllerManager()->AddController(controller);
        };
        PluginServices::Install(services);
        RateControlServices::Install();
        servicesInstalled = true;
        Activate({"Swiftarm"});
        CPlugin* plugin = CSystem::getPlugin(7);
        if (plugin) {
            plugin->start();
            boomStarted = plugin;
        }
        // The controller manager steps the plugin's driver from now on.
        CSystem::getControllerManager()->StartThread();
        return plugin;
    }
    CKeltoPlugin* Kelto() { return dynamic_cast<CKeltoPlugin*>(CSystem::getPlugin(10)); }
    CEcuPersona& AddEcu(CEcuPersona::Settings s = {})
    {
        if (!s.keyRule)
            s.keyRule = TestEcuKey;
        ecus.push_back(std::make_unique<CEcuPersona>(*hub, 0, s));
        return *ecus.back();
    }
    std::string Write(const char* name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        WriteBytes(path, bytes);
        return path;
    }
    // Makes the window (shown) and waits for its lists.
    void Open()
    {
        window = std::make_unique<CUploadFirmwareWindow>(nullptr);
        ShowFrameless(window.get());
        ASSERT_TRUE(ProcessUntil([this] { return window->GetCloseButton()->isEnabled(); }, 10000));
    }
    bool StatusHas(const QString& line) const { return Texts(window->GetStatusList()).contains(line); }
    // Upload pressed; a question is answered with its button number.
    void PressUpload(int answer = 0)
    {
        WhenModal([answer](QWidget* modal) { PostClick(static_cast<CMessageBox*>(modal)->GetButton(answer)); },
                  "CMessageBox");
        PostClick(window->GetUploadButton());
    }
    // Requests for address claims sent by the display since frame from.
    int ClaimRequests(std::size_t from) const
    {
        int n = 0;
        const auto frames = hub->Frames();
        for (std::size_t i = from; i < frames.size(); ++i) {
            const CanHubFrame& f = frames[i];
            if (f.origin == -1 && f.bus == 0 && (f.id & 0x00FFFF00u) == 0x00EAFF00u && f.length >= 3 && f.data[0] == 0x00 &&
                f.data[1] == 0xEE && f.data[2] == 0x00 && f.Source() != 0xFA && f.Source() != 0xFE)
                ++n;
        }
        return n;
    }
    // Runs the upload to its end, watching the system meanwhile.
    struct SWatch {
        bool suspended = false;
        bool masterTold = false;
        bool closeEnabled = false;
    };
    bool RunUntilStatus(const QStringList& ends, SWatch& watch, int timeoutMs = 60000)
    {
        return ProcessUntil(
            [&] {
                if (window->IsUploading()) {
                    watch.suspended = watch.suspended || CSystem::isSuspended();
                    watch.masterTold = watch.masterTold || (Kelto() && Kelto()->Kelto().IsFirmwareUploading());
                    watch.closeEnabled = watch.closeEnabled || window->GetCloseButton()->isEnabled();
                }
                for (const QString& end : ends)
                    if (StatusHas(end))
                        return true;
                return false;
            },
            timeoutMs);
    }

    LoggedTempRoot root{14};
    std::unique_ptr<CCanHub> hub;
    std::vector<std::unique_ptr<CEcuPersona>> ecus;
    std::unique_ptr<CNalvePersona> boom;
    std::unique_ptr<CUploadFirmwareWindow> window;
    std::string folder;
    CPlugin* boomStarted = nullptr;
    bool servicesInstalled = false;
};

TEST_F(UploadWindowTest, AnEcuUploadFromTheCardToTheMaster)
{
    ModalWatchdog watchdog(90000);
    Activate({"Multi-Application Control"});
    const std::size_t size = 60 * 1024 + 500;
    const std::string path = Write("a.s28", EcuImage("0112", size, 1, 2));
    CEcuPersona& ecu = AddEcu();
    Kelto()->SetFirmwareVersionOk(false); // the master waits for newer firmware
    Open();

    EXPECT_EQ(QStringList{"Multi-Application Control"}, Texts(window->GetDeviceList()));
    EXPECT_EQ(QStringList{"a.s28 (WSMT 1.02)"}, Texts(window->GetFileList()));
    EXPECT_EQ("Select Multi-Application Control Firmware Files:", window->GetFileLabel()->text());
    EXPECT_EQ("a.s28", window->GetSelectedFile());
    EXPECT_TRUE(window->GetUploadButton()->isEnabled());

    QString question;
    WhenModal(
        [&question](QWidget* modal) {
            auto* box = static_cast<CMessageBox*>(modal);
            question = box->GetTextLabel()->text();
            PostClick(box->GetButton(0));
        },
        "CMessageBox");
    const std::size_t from = hub->Frames().size();
    PostClick(window->GetUploadButton());
    ASSERT_TRUE(ProcessUntil([this] { return window->IsSearching(); }));
    EXPECT_TRUE(question.startsWith("Uploading Working Set Master firmware will reset the Master module.  "))
        << question.toStdString();
    EXPECT_TRUE(Kelto()->IsFirmwareVersionOk());

    SWatch watch;
    ASSERT_TRUE(RunUntilStatus({"Upload completed", "Upload failed"}, watch)) << root.logText();
    const QStringList expected = {"Searching for device...", "Target is found",    "Connecting target...",
                                  "Target is connected",     "Target is verified", "Uploading firmware...",
                                  "Upload completed"};
    EXPECT_EQ(expected, Texts(window->GetStatusList()));
    EXPECT_GE(ClaimRequests(from), 1);
    EXPECT_TRUE(watch.suspended);
    EXPECT_TRUE(watch.masterTold);
    EXPECT_FALSE(watch.closeEnabled);
    EXPECT_FALSE(CSystem::isSuspended());
    EXPECT_FALSE(Kelto()->Kelto().IsFirmwareUploading());
    EXPECT_TRUE(Kelto()->Kelto().IsSubscriptionRenewalDue());
    EXPECT_TRUE(Kelto()->IsFirmwareVersionOk()) << "the new firmware is accepted";
    EXPECT_TRUE(window->GetCloseButton()->isEnabled());
    EXPECT_TRUE(window->GetUploadButton()->isEnabled());

    // 61 blocks: 61 / 50 + 2 steps; an event at blocks 0 and 50, then
    // during the unit's final wait, which fills the bar.
    EXPECT_EQ(3, window->GetEcuSteps());
    EXPECT_EQ(3, window->GetProgressBar()->maximum());
    EXPECT_GE(window->GetEcuProgress(), 3);
    EXPECT_EQ(3, window->GetProgressBar()->value());
    EXPECT_TRUE(ecu.Verified());
    EXPECT_TRUE(ecu.Completed());
    EXPECT_EQ(EcuBytes(size, 1, 2), ecu.Image());
    if (kCanRunTools && HaveSrecord()) {
        const QString in = QString::fromStdString(path);
        const QString out = QString::fromStdString(root.dir() + "/oracle.bin");
        ASSERT_TRUE(RunTool("srec_cat", {"(", in, "-fill", "0xFF", "-over", in, ")", "-offset", "-0x10000", "-o", out,
                                         "-binary"}));
        const std::string oracle = ReadBytes(out.toStdString());
        EXPECT_EQ(std::vector<std::uint8_t>(oracle.begin(), oracle.end()), ecu.Image());
    }
    const std::string log = root.logText();
    EXPECT_NE(std::string::npos, log.find(">>> Uploading Kelto Firmware: a.s28"));
    EXPECT_NE(std::string::npos, log.find(">>> Upload completed"));

    // Shown again: the lists are rebuilt and the status list is empty.
    window->hide();
    window->show();
    ASSERT_TRUE(ProcessUntil([this] { return window->GetFileList()->count() == 1; }));
    EXPECT_EQ(0, window->GetStatusList()->count());
}

TEST_F(UploadWindowTest, TheFileListSuitsTheMaster)
{
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 2048, 1, 2));
    Write("b.S28", EcuImage("0114", 2048, 3, 14));
    Write("c.s28", EcuImage("0400", 2048, 0, 0));
    Write("d.s28", "S0 not a record\n");
    Write("e.fw2", "boom file\n");
    // Blank lines at the end are no damage.
    Write("f.s28", EcuImage("0112", 2048, 2, 7) + "\r\n\n");
    struct Case {
        int type;
        QStringList shown;
    } cases[] = {
        {CKelto::eTypeNone, {"a.s28 (WSMT 1.02)", "b.S28 (WSMT MA 3.14)", "c.s28 ", "f.s28 (WSMT 2.07)"}},
        {CKelto::eTypePlanterDrill, {"a.s28 (WSMT 1.02)", "c.s28 ", "f.s28 (WSMT 2.07)"}},
        {CKelto::eTypeMaterialApplication, {"b.S28 (WSMT MA 3.14)", "c.s28 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Kelto()->Kelto().SetWorkingSetType(c.type);
        window.reset();
        Open();
        EXPECT_EQ(c.shown, Texts(window->GetFileList()));
        // The file that does not read is not listed, and the status list
        // says why.
        EXPECT_EQ((QStringList{"File not listed: d.s28", "Invalid S-Record: Not Enough characters for Length on line 1"}),
                  Texts(window->GetStatusList()));
    }
    EXPECT_EQ("b.S28", window->GetSelectedFile()) << "the plain name of the first file listed";
}

TEST_F(UploadWindowTest, WithNoPluginNothingIsListed)
{
    Open();
    EXPECT_EQ(0, window->GetDeviceList()->count());
    EXPECT_TRUE(window->GetCloseButton()->isEnabled());
    EXPECT_FALSE(window->GetUploadButton()->isEnabled());
}

TEST_F(UploadWindowTest, ACancelledQuestionLeavesTheMasterAsItWas)
{
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 2048, 1, 2));
    Kelto()->SetFirmwareVersionOk(false);
    Open();
    PressUpload(1);
    ProcessEvents(300);
    EXPECT_FALSE(window->IsSearching());
    EXPECT_EQ(0, window->GetStatusList()->count());
    EXPECT_FALSE(Kelto()->IsFirmwareVersionOk());
    EXPECT_FALSE(CSystem::isSuspended());
}

TEST_F(UploadWindowTest, NoTargetAfterFiveRequestsASecondApart)
{
    ModalWatchdog watchdog(30000);
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 2048, 1, 2));
    Kelto()->SetFirmwareVersionOk(false);
    Open();
    QString box;
    const std::size_t from = hub->Frames().size();
    PressUpload(0);
    ASSERT_TRUE(ProcessUntil([this] { return window->IsSearching(); }));
    // Then the box at the sixth tick.
    WhenModal(
        [&box](QWidget* modal) {
            auto* b = static_cast<CMessageBox*>(modal);
            box = b->GetTextLabel()->text();
            PostClick(b->GetButton(0));
        },
        "CMessageBox", 15000);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> at;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            while (static_cast<int>(at.size()) < ClaimRequests(from))
                at.push_back(clock.elapsed());
            return !window->IsSearching() && !box.isEmpty();
        },
        15000));
    ASSERT_EQ(5u, at.size());
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 800) << i;
        EXPECT_LE(at[i] - at[i - 1], 3000) << i;
    }
    EXPECT_EQ("Multi-Application Control WSMT not connected.\n\nPlease check port settings.", box);
    EXPECT_EQ((QStringList{"Searching for device...", "Target not found"}), Texts(window->GetStatusList()));
    EXPECT_FALSE(CSystem::isSuspended());
    EXPECT_FALSE(Kelto()->IsFirmwareVersionOk()) << "the flag is given back";
    EXPECT_TRUE(window->GetUploadButton()->isEnabled());
    EXPECT_TRUE(window->GetCloseButton()->isEnabled());
}

TEST_F(UploadWindowTest, FailuresShowTheirTextAndLiftTheSuspension)
{
    ModalWatchdog watchdog(120000);
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 3000, 1, 2));
    struct Case {
        const char* what;
        std::function<void(CEcuPersona::Settings&)> set;
        bool second;
        QString line;
        const char* logged;
    } cases[] = {
        {"two masters", [](CEcuPersona::Settings&) {}, true, "Multiple Nodes Claimed Addresses",
         "Multiple Nodes Claimed Addresses - Single Node Support Only"},
        {"the program ID is refused",
         [](CEcuPersona::Settings& s) {
             s.refuseCommand = 6;
             s.refuseStatus = 0;
             s.refuseIndicator = 0x1002;
         },
         false, "Program ID Error", "Program ID Error"},
        {"a write refused with a DM15 error",
         [](CEcuPersona::Settings& s) {
             s.refuseCommand = 2;
             s.refuseIndicator = 0x1005;
         },
         false, "    Error Number: 4101 (see J1939/81(DM15))", "Error Number: 4101 (see J1939/81(DM15))"},
        {"the checksum is never answered", [](CEcuPersona::Settings& s) { s.noChecksumAnswer = true; }, false,
         "Timeout Waiting for Checksum Verification", "Timeout Waiting for Checksum Verification"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEcuPersona::Settings s;
        c.set(s);
        AddEcu(s);
        if (c.second) {
            CEcuPersona::Settings t;
            t.address = 0x82;
            AddEcu(t);
        }
        Kelto()->SetFirmwareVersionOk(false);
        window.reset();
        Open();
        PressUpload(0);
        SWatch watch;
        ASSERT_TRUE(RunUntilStatus({"Upload completed", "Upload failed"}, watch, 40000));
        const QStringList lines = Texts(window->GetStatusList());
        EXPECT_TRUE(lines.contains(c.line)) << lines.join("|").toStdString();
        EXPECT_EQ("Upload failed", lines.last());
        EXPECT_TRUE(watch.suspended);
        EXPECT_FALSE(CSystem::isSuspended());
        EXPECT_FALSE(Kelto()->Kelto().IsFirmwareUploading());
        EXPECT_FALSE(Kelto()->IsFirmwareVersionOk()) << "the flag is given back";
        EXPECT_NE(std::string::npos, root.logText().find(c.logged));
        EXPECT_TRUE(window->GetCloseButton()->isEnabled());
        ecus.clear();
    }
}

TEST_F(UploadWindowTest, ClosingTheWindowDuringAnUploadLiftsTheSuspension)
{
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 200 * 1024, 1, 2));
    CEcuPersona::Settings s;
    s.ctsWindow = 1; // slow enough to be under way when the window goes
    AddEcu(s);
    Kelto()->SetFirmwareVersionOk(false);
    Open();
    PressUpload(0);
    ASSERT_TRUE(ProcessUntil([this] { return StatusHas("Uploading firmware..."); }, 20000));
    EXPECT_TRUE(CSystem::isSuspended());
    window.reset();
    EXPECT_FALSE(CSystem::isSuspended());
    EXPECT_FALSE(Kelto()->Kelto().IsFirmwareUploading());
    EXPECT_FALSE(Kelto()->IsFirmwareVersionOk());
}

TEST_F(UploadWindowTest, ABoomUploadThroughItsThread)
{
    ModalWatchdog watchdog(60000);
    boom = std::make_unique<CNalvePersona>(*hub, 0, TestBoomKey, kFingerprint, 0x9D);
    boom->Claim();
    ASSERT_TRUE(ProcessUntil([] {
        CanRemoteDevice* d = CSystem::getPortManager()->FindCANDevice(0xE4);
        return d && d->IsOnline();
    }));
    // The controller broadcasts its rate switch, which keeps its link up.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [this] { boom->SendMessage(0xFFC7, 0xFF, {0x00}); });
    beat.start(300);
    CPlugin* plugin = StartBoomPlugin();
    ASSERT_TRUE(ProcessUntil([plugin] { return plugin->isReady(); }, 15000)) << "the plugin's driver connects";
    auto* driver = dynamic_cast<INalveUpload*>(CSystem::getControllerManager()->FindControllerByName("Swiftarm"));
    ASSERT_NE(nullptr, driver);
    std::string image = Record(0, 0, {'b', 'o', 'o', 'm'}) + "\n";
    const auto data = Pattern(4096, 1);
    for (int i = 0; i < 4096; i += 32)
        image += Record(2, 0x10000 + i, std::vector<std::uint8_t>(data.begin() + i, data.begin() + i + 32)) + "\n";
    image += "S804000000FB\n";
    Write("boom.fw2", Fw2(image));
    Write("other.s28", EcuImage("0112", 100, 1, 2));
    Open();
    EXPECT_EQ(QStringList{"SWIFTARM"}, Texts(window->GetDeviceList()));
    EXPECT_EQ(QStringList{"boom.fw2"}, Texts(window->GetFileList()));
    EXPECT_EQ("Select SWIFTARM Firmware Files:", window->GetFileLabel()->text());

    PostClick(window->GetUploadButton());
    bool uploading = false;
    bool closeEnabled = false;
    int seenValue = 0;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            if (window->IsUploading()) {
                uploading = uploading || driver->IsUploading();
                closeEnabled = closeEnabled || window->GetCloseButton()->isEnabled();
                seenValue = std::max(seenValue, window->GetProgressBar()->value());
            }
            return StatusHas("Firmware Upgrade Done") || StatusHas("Firmware Upgrade Aborted");
        },
        40000))
        << root.logText();
    EXPECT_EQ((QStringList{"File Read OK", "Firmware Upgrade Done"}), Texts(window->GetStatusList()));
    EXPECT_TRUE(uploading) << "the driver leaves the controller alone meanwhile";
    EXPECT_FALSE(closeEnabled);
    EXPECT_FALSE(driver->IsUploading()) << "initialising the driver again lifts the flag";
    EXPECT_FALSE(window->IsUploading());
    EXPECT_TRUE(window->GetCloseButton()->isEnabled());
    EXPECT_TRUE(window->GetUploadButton()->isEnabled());
    EXPECT_EQ(window->GetProgressBar()->maximum(), window->GetProgressBar()->value());
    EXPECT_GT(window->GetProgressBar()->maximum(), 1);
    EXPECT_GT(seenValue, 0);
    EXPECT_EQ(data, boom->Image(0x10000, 4096));
    EXPECT_TRUE(boom->FingerprintWritten());
    EXPECT_TRUE(boom->Exited());
    EXPECT_FALSE(CSystem::isSuspended()) << "a boom upload does not suspend the system";
    EXPECT_NE(std::string::npos, root.logText().find(">>> Uploading Swiftarm Firmware: boom.fw2"));
}

TEST_F(UploadWindowTest, AnActiveBoomPluginThatIsNotReadyRefusesTheUpload)
{
    ModalWatchdog watchdog(30000);
    Write("boom.fw2", Fw2(Record(0, 0, {'b'}) + "\nS804000000FB\n"));
    struct Case {
        const char* what;
        bool started;
        QString reason;
    } cases[] = {
        {"active but not started: no driver", false, "Memory Error"},
        {"started, nothing at 0xE4", true, "No Swiftarm comms."},
    };
    Activate({"Swiftarm"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.started)
            StartBoomPlugin();
        window.reset();
        Open();
        BusProbe probe({kMessageBoxMessage});
        PostClick(window->GetUploadButton());
        // The system's own notices (ports and the like) may come too: the
        // window's is found by its heading.
        std::shared_ptr<SMessageBoxRequest> request;
        ASSERT_TRUE(ProcessUntil([&] {
            for (const auto& shown : probe.Of(kMessageBoxMessage, SMessageBoxDataMessage::eShow)) {
                const auto& r = static_cast<const SMessageBoxDataMessage*>(shown.message.get())->m_pRequest;
                if (r && r->m_Heading == "Unable to upload firmware.")
                    request = r;
            }
            return request != nullptr;
        }));
        EXPECT_EQ(c.reason, request->m_Text);
        EXPECT_FALSE(window->IsUploading());
        EXPECT_TRUE(window->GetCloseButton()->isEnabled());
        EXPECT_EQ(std::string::npos, root.logText().find(">>> Uploading Swiftarm Firmware"));
    }
}

TEST_F(UploadWindowTest, TheRootWindowShowsItFromItsUpgradeCommand)
{
    Activate({"Multi-Application Control"});
    Write("a.s28", EcuImage("0112", 2048, 1, 2));
    SGuiServices services;
    services.makeUploadWindow = &CUploadFirmwareWindow::Create;
    GuiServices::Install(services);
    // The system's own notices come as boxes of the root window: they are
    // closed as they come.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    closer.start(20);
    {
        CRootWindow rootWindow;
        ShowFrameless(&rootWindow);
        rootWindow.CreateWindows(nullptr);
        rootWindow.onHomeClick();
        auto* upload = qobject_cast<CUploadFirmwareWindow*>(rootWindow.GetUploadWindow());
        ASSERT_NE(nullptr, upload);
        EXPECT_EQ(&rootWindow, upload->parentWidget());
        EXPECT_FALSE(upload->isVisible());
        rootWindow.onUpgrade();
        EXPECT_EQ(upload, rootWindow.GetCurrentWindow());
        EXPECT_TRUE(upload->isVisible());
        ASSERT_TRUE(ProcessUntil([upload] { return upload->GetCloseButton()->isEnabled(); }));
        EXPECT_EQ(QStringList{"a.s28 (WSMT 1.02)"}, Texts(upload->GetFileList()));
        PostClick(upload->GetCloseButton());
        ASSERT_TRUE(ProcessUntil([&] { return rootWindow.GetCurrentWindow() == static_cast<CMainWindow*>(rootWindow.GetHomeWindow()); }));
        EXPECT_FALSE(upload->isVisible());
    }
    GuiServices::Uninstall();
}
