// The receiver settings form with the binary receiver thread and a scripted
// receiver on a pseudo-terminal behind it: what the receiver reports reaches
// the form, and the form's choice reaches the receiver as its correction
// command, the receiver's new report closing the form.
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSReceiver.h"
#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Bus/ReceiverMessages.h"
#include "ScriptedKOLPPeer.h"

#include "utilities/Configuration.h"

#include "GuiHarness.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using namespace ReceiverTest;

namespace {

constexpr int kLevellingPurpose = 2;

class ReceiverSettingsPeerTest : public ScriptedKOLPFixture
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        ScriptedKOLPFixture::SetUp();
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        m_port->SetDataReceiver(nullptr);
        if (m_receiver)
            m_receiver->EndProcessing();
        m_receiver.reset();
        if (m_nmea)
            m_nmea->EndProcessing();
        m_nmea.reset();
        ScriptedKOLPFixture::TearDown();
    }

    // The receiver thread of the levelling link, connected once.
    void Connect()
    {
        m_nmea = std::make_unique<CNMEAProcessingThread>(kLevellingPurpose);
        m_nmea->StartProcessing();
        m_receiver = std::make_unique<CGPSReceiver>(kLevellingPurpose, &m_config, m_nmea.get());
        m_port->SetDataReceiver(nullptr);
        m_receiver->SetPortThread(m_port);
        m_receiver->StartProcessing();
        ASSERT_TRUE(WaitFor([&] { return m_receiver->GetConfigurationRuns() >= 1; }, 30000)) << Log();
    }

    void Open(CGPSReceiverSettingsDialog& form)
    {
        form.setPurpose(kLevellingPurpose, 4);
        form.setPortSelectionEnabled(true);
        form.showNmeaOutputButton(false);
        form.setGPSConfig(&m_config);
        GuiHarness::ShowFrameless(&form);
    }

    static QStringList Corrections(CGPSReceiverSettingsDialog& form)
    {
        QStringList out;
        const auto* list = form.findChild<QListWidget*>("correctionList");
        for (int row = 0; list != nullptr && row < list->count(); ++row)
            out << list->item(row)->text();
        return out;
    }

    static QString Summary(CGPSReceiverSettingsDialog& form)
    {
        const auto* label = form.findChild<QLabel*>("receiverSettingsLabel");
        return label != nullptr ? label->text() : QString();
    }

    ConfigItem m_node{"gps"};
    CGPSConfig m_config{&m_node};
    std::unique_ptr<CNMEAProcessingThread> m_nmea;
    std::unique_ptr<CGPSReceiver> m_receiver;
};

} // namespace

TEST_F(ReceiverSettingsPeerTest, TheReceiversReportReachesTheFormAndTheFormsChoiceReachesTheReceiver)
{
    SKOLPScript script;
    script.name = "Rx <b>Q</b>";
    script.dcxNetworkId = 7;
    script.rtkByte = 1;
    m_scripted.SetScript(script);
    CGPSConfig::SetRTKNetworkID(7);
    Connect();
    if (HasFatalFailure())
        return;
    const int correctionBefore = m_receiver->ConfigurationInfo().m_SelectedCorrectionType;

    // Opening asks the receivers for their reports; this one's names the
    // scripted receiver, shown as plain text, and offers its services.
    GuiHarness::BusProbe probe({kGPSEventMessage});
    CGPSReceiverSettingsDialog form;
    Open(form);
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSRequestReports));
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return Summary(form).contains("Rx <b>Q</b>"); },
                                         ScaledTimeoutMs(30000)))
        << Summary(form).toStdString() << "\n" << Log();
    EXPECT_EQ(form.findChild<QLabel*>("receiverSettingsLabel")->textFormat(), Qt::PlainText);
    const QStringList offered = Corrections(form);
    ASSERT_TRUE(offered.contains("RTK")) << offered.join(", ").toStdString();
    ASSERT_NE(correctionBefore, CGPSReceiverSettingsDialog::kRTKCorrection);

    // RTK with the stored network id: the receiver is told RTK (source 6)
    // and writes the id over DCX; its new report closes the form.
    // From here on the scripted receiver answers with the source it is told.
    script.correctionSource = 6;
    m_scripted.SetScript(script);
    probe.Clear();
    const std::size_t commandsBefore = m_scripted.Sent(0x8E, 0x9E).size();
    auto* list = form.findChild<QListWidget*>("correctionList");
    const QList<QListWidgetItem*> rtk = list->findItems("RTK", Qt::MatchExactly);
    ASSERT_EQ(rtk.size(), 1);
    GuiHarness::PostClick(list->viewport(), list->visualItemRect(rtk.first()).center());
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return rtk.first()->isSelected(); }));
    GuiHarness::PostClick(form.findChild<QPushButton*>("okButton"));
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSSettingsFormChoice));
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return !form.isVisible(); }, ScaledTimeoutMs(40000))) << Log();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSRadioConfirmed));

    // Any complete report of the purpose closes the form, and on a loaded
    // machine one the receiver was already sending before OK can be the
    // one: the command may still be on its way then.
    const Bytes rtkCommand = KOLPReport(0x8E, {0x9E, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00});
    const auto commanded = [&] {
        const std::vector<Bytes> commands = m_scripted.Sent(0x8E, 0x9E);
        for (std::size_t n = commandsBefore; n < commands.size(); ++n)
            if (commands[n] == rtkCommand)
                return true;
        return false;
    };
    EXPECT_TRUE(GuiHarness::ProcessUntil(commanded, ScaledTimeoutMs(30000))) << "the receiver was not told RTK\n" << Log();
    EXPECT_EQ(m_config.GetSelectedCorrectionType(), CGPSReceiverSettingsDialog::kRTKCorrection);
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_SelectedCorrectionType, CGPSReceiverSettingsDialog::kRTKCorrection);
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_RTKNetworkID, 7);
    EXPECT_TRUE(Summary(form).contains("RTK")) << Summary(form).toStdString();
}

TEST_F(ReceiverSettingsPeerTest, OkWithoutChangesSendsTheReceiverNothing)
{
    m_scripted.SetScript(SKOLPScript{});
    Connect();
    if (HasFatalFailure())
        return;
    const int runsAtConnect = m_receiver->GetConfigurationRuns();
    GuiHarness::BusProbe probe({kGPSEventMessage});
    CGPSReceiverSettingsDialog form;
    Open(form);
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return Summary(form).contains("Scripted Rx"); }, ScaledTimeoutMs(30000)))
        << Log();
    // Opening asks for the reports, which runs the configuration again; on
    // a slow machine the first one can also run out of retries, and the
    // receiver then tries again after its back-off. The summary may still
    // be the connection's report: wait for the run the form asked for, to
    // a configured receiver (its machine id kept), which has no run of its
    // own to come.
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] {
        return m_receiver->GetConfigurationRuns() > runsAtConnect && m_receiver->GetMode() == 0
            && m_receiver->GetMachineId() != 0;
    }, ScaledTimeoutMs(30000))) << Log();
    const std::size_t commandsBefore = m_scripted.Sent(0x8E, 0x9E).size();
    const int runsBefore = m_receiver->GetConfigurationRuns();
    probe.Clear();
    GuiHarness::PostClick(form.findChild<QPushButton*>("okButton"));
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kGPSEventMessage, eGPSSettingsFormChoice), 0);
    EXPECT_EQ(m_receiver->GetConfigurationRuns(), runsBefore);
    EXPECT_EQ(m_scripted.Sent(0x8E, 0x9E).size(), commandsBefore);
}
