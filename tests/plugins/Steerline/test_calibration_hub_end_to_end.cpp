// The calibration report with a real steering manager and the scripted
// controller: after an automated deadzone calibration the manager fills the
// hub's file with the controller's report. (The hub as the steering plugin
// opens it, on a pseudo-terminal, is in test_steering_plugin.cpp.)

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QListWidget>
#include <QTimer>

#include <filesystem>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

} // namespace

namespace {

// Drives an automated deadzone calibration from the hub dialog to the finished report file, with a
// CWiredManager answered by a scripted controller. SetUp installs the GUI services and the
// responder that answers request 111. Start then creates the manager and a timer that advances its
// clock and runs its task. The test waits for the manager to be ready, opens the hub and runs
// procedure 16, while a modal runner fills in and accepts the deadzone form. It ends by comparing
// the file's name and contents, the stored deadzones and the number of questions asked.
class CalibrationReportTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        SGuiServices services;
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
        boxes.AnswerBox(111, 0);
        boxes.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        // The timer's callback dereferences m_manager, so it has to stop before the manager is
        // destroyed.
        m_tasks.stop();
        hub.reset();
        m_manager.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // The manager runs its task on the GUI thread, 10 ms of its clock a tick.
    CWiredManager& Start()
    {
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller);
        m_manager->cardReady = true;
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        return *m_manager;
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController m_controller;
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
    // Only answers the boxes: no controller of its purpose.
    CSteeringResponder boxes{9};
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

} // namespace

TEST_F(CalibrationReportTest, YesAfterAnAutomatedDeadzoneFillsTheReportWithTheControllersFile)
{
    ScriptCalibrationController(m_controller, {"16"});
    Bytes report;
    // The 700 bytes repeat the alphabet and end in 'X' (699 % 26 = 23), so a lost or misplaced
    // block would show up in the final comparison.
    for (int i = 0; i < 700; ++i)
        report.push_back(static_cast<std::uint8_t>('A' + i % 26));
    m_controller.configFiles.files[8] = report;
    const std::filesystem::path folder = m_root.path("/mnt/cardext/Tillnav/Diagnostics/Steerline");
    std::filesystem::create_directories(folder);
    CWiredManager& m = Start();
    ASSERT_TRUE(ProcessUntil([&] { return m.IsReady(); }, 20000)) << m_root.logText();

    hub = std::make_unique<CSteerlineCalibrationDialog>();
    hub->SetController(1);
    ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));
    EXPECT_EQ(hub->ListedProcedures(), (std::vector<int>{16, 21}));
    ModalWatchdog watchdog(30000);
    // Stands in for the operator: right 1.25 and left 2.5 are set before the accept, and come back
    // below as dzr and dzl.
    CModalRunner form([](QDialog* d) {
        static_cast<CSteerlineCalAutoDeadzoneDialog*>(d)->setDeadzones(1.25f, 2.5f);
        d->accept();
    });
    // The date is read on both sides of the run, so a file named just before or just after
    // midnight still matches one of the two names.
    const std::string before = DateStamp();
    hub->RunCalibration(16);
    std::filesystem::path file;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            // The manager's advanced-configuration backup shares the folder.
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                const std::string n = entry.path().filename().string();
                // The suffix is 11 characters long. The size test comes first because n.size() -
                // 11 is unsigned and would wrap for a shorter name.
                if (n.size() > 11 && n.compare(n.size() - 11, 11, "_autoDZ.txt") == 0)
                    file = entry.path();
            }
            // Finding the name is not enough, since the file may still be growing. The wait ends
            // when its size reaches the 700 bytes of the report.
            return !file.empty() && std::filesystem::file_size(file, error) == report.size();
        },
        20000))
        << m_root.logText();
    const std::string after = DateStamp();
    const std::string name = file.filename();
    EXPECT_TRUE(name == "SN4321-56_Tractor82_" + before + "_autoDZ.txt" ||
                name == "SN4321-56_Tractor82_" + after + "_autoDZ.txt")
        << name;
    EXPECT_EQ(TempRoot::ReadFile(file.string()), std::string(report.begin(), report.end()));
    EXPECT_EQ(m_controller.values["dzr"], "1.25000");
    EXPECT_EQ(m_controller.values["dzl"], "2.50000");
    EXPECT_EQ(m_controller.CountTAP("pgl: 17.75000"), 1u);
    std::size_t questions = 0;
    for (const auto& box : boxes.Boxes())
        questions += box->m_nRequestId == 111 ? 1 : 0;
    // One box with request 111 means the operator was asked about the report once, not again after
    // the file was written.
    EXPECT_EQ(questions, 1u);
}
