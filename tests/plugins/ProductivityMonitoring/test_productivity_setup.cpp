// The productivity monitoring setup form on a link over a recording port
// and a test clock: the download area's page counter, countdown and its
// three outcomes, the CCT switch's effect on the other buttons, and which
// settings OK stores.

#include "core/Preferences/PreferencesEntry.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringSetupDialog.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "RecordingPort.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace GuiHarness;

namespace {

class CScriptedSetup : public CProductivityMonitoringSetupDialog
{
public:
    struct SOutcome
    {
        bool warning;
        QString text;
    };
    std::vector<SOutcome> outcomes;

protected:
    void ShowOutcome(bool warning, const QString& text) override { outcomes.push_back({warning, text}); }
};

class ProductivitySetupTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        link = std::make_unique<CProductivityLink>(
            &port, true, true, [this] { return nowMs; }, [] { return QDateTime(QDate(2008, 9, 17), QTime(14, 3)); });
        form = std::make_unique<CScriptedSetup>();
        form->setConfig(&node, link.get());
    }
    QPushButton* Button(const char* name) { return form->findChild<QPushButton*>(QLatin1String(name)); }
    void Page(const std::string& body)
    {
        const std::string framed = CProductivityLink::Frame(body);
        link->ReceiveData(framed.data(), static_cast<int>(framed.size()));
        link->Service();
    }
    // Starts the download; the timer is ticked by hand.
    void Request()
    {
        Button("buttonRequestLog")->setChecked(true);
        form->Timer()->stop();
    }
    bool Downloading()
    {
        for (const char* name : {"buttonOK", "buttonCancel", "buttonEnableVerdalCCT", "buttonTestUI", "buttonRequestLog"})
            if (Button(name)->isEnabled())
                return false;
        return true;
    }

    LoggedTempRoot root;
    CRecordingPort port;
    qint64 nowMs = 1000;
    std::unique_ptr<CProductivityLink> link;
    ConfigItem node{"ProductivityMonitoring"};
    std::unique_ptr<CScriptedSetup> form;
};

} // namespace

TEST_F(ProductivitySetupTest, TheCaptionCountsPagesAndEachOutcomeHasItsBox)
{
    struct SCase
    {
        const char* name;
        int pages;        // pages received before the end
        bool watchdogEnd; // the link's page watchdog runs out
        bool writeFails;  // the card refuses the download's pages
        bool warning;
        const char* text;
    };
    const SCase cases[] = {
        {"finished", 2, false, false, false, "Log Download Finished."},
        {"interrupted", 1, true, false, true, "Log Download Interrupted."},
        {"failed", 0, false, false, true, "Log Download Failed."},
        {"write failed", 2, false, true, true, "Log Download Failed."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.writeFails)
            link->SetWriteFunction([](QFile& file, const char* data, qint64 length) {
                return !file.fileName().endsWith(QStringLiteral(".xml")) && file.write(data, length) == length;
            });
        else
            link->SetWriteFunction(nullptr);
        form = std::make_unique<CScriptedSetup>();
        form->setConfig(&node, link.get());
        port.sent.clear();
        Request();
        EXPECT_EQ(port.TakeSent(), CProductivityLink::Frame("KVGETLOG,1"));
        EXPECT_TRUE(Downloading());
        form->timerTick(); // sees page 1 asked
        EXPECT_EQ(Button("buttonRequestLog")->text(), "0");
        for (int page = 1; page <= c.pages; ++page) {
            Page("CDLOGDATA," + std::to_string(page) + ",<p" + std::to_string(page) + "/>");
            form->timerTick();
            EXPECT_EQ(Button("buttonRequestLog")->text(), QString::number(page));
        }
        if (c.pages > 0 && !c.watchdogEnd)
            Page("CDLOGDATA," + std::to_string(c.pages + 1) + ",");
        if (c.watchdogEnd) {
            nowMs += 10001;
            link->Service();
        }
        // The outcome waits for the card to have the download's last page.
        ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
        int ticks = 0;
        while (form->outcomes.empty() && ticks < 40) {
            form->timerTick();
            ++ticks;
        }
        ASSERT_EQ(form->outcomes.size(), 1u);
        EXPECT_EQ(form->outcomes[0].text, c.text);
        EXPECT_EQ(form->outcomes[0].warning, c.warning);
        // 15 ticks without a new page, after the one that saw page 1.
        EXPECT_EQ(ticks, c.pages == 0 ? 15 : 1);
        // A failed download's file is closed too.
        ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
        EXPECT_TRUE(link->IsLogDownloadIdle());
        EXPECT_FALSE(Downloading());
        EXPECT_FALSE(Button("buttonRequestLog")->isChecked());
        EXPECT_EQ(Button("buttonRequestLog")->text(), "Request\nDownload");
        // Nothing more is asked of the logger after the outcome.
        port.sent.clear();
        nowMs += 20000;
        link->Service();
        EXPECT_EQ(port.TakeSent().find("KVGETLOG"), std::string::npos);
    }
}

TEST_F(ProductivitySetupTest, TheCctSwitchEnablesItsButtonsAndTheLocalDetectionTheReverse)
{
    auto* cct = Button("buttonEnableVerdalCCT");
    ASSERT_TRUE(cct->isChecked());
    const char* cctButtons[] = {"buttonRequestLog", "buttonEnableGGA", "buttonEnableVTG", "buttonTestUI"};
    for (const char* name : cctButtons)
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
    EXPECT_FALSE(form->findChild<QComboBox*>(QStringLiteral("comboBoxProductiveWhen"))->isEnabled());
    cct->setChecked(false);
    for (const char* name : cctButtons)
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(form->findChild<QComboBox*>(QStringLiteral("comboBoxProductiveWhen"))->isEnabled());
}

// The three keys along the foot of the form stand on one line.
TEST_F(ProductivitySetupTest, CancelTestUiAndOkStandOnOneLine)
{
    const QRect ok = Button("buttonOK")->geometry();
    for (const char* name : {"buttonCancel", "buttonTestUI"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Button(name)->y(), ok.y());
        EXPECT_EQ(Button(name)->height(), ok.height());
    }
}

// The form holds the values read at opening; the node's values are changed
// behind it, so a stored group shows as the form's values coming back.
TEST_F(ProductivitySetupTest, OkStoresOnlyTheGroupsThatChanged)
{
    struct SCase
    {
        const char* name;
        std::function<void(CScriptedSetup&)> edit;
        bool port, serial, detection;
    };
    const SCase cases[] = {
        {"nothing", [](CScriptedSetup&) {}, false, false, false},
        {"port", [](CScriptedSetup& f) { f.findChild<QComboBox*>(QStringLiteral("portNumber"))->setCurrentIndex(0); },
         true, false, false},
        {"parity",
         [](CScriptedSetup& f) { f.findChild<QComboBox*>(QStringLiteral("comboBoxParity"))->setCurrentIndex(2); },
         false, true, false},
        {"GGA",
         [](CScriptedSetup& f) { f.findChild<QPushButton*>(QStringLiteral("buttonEnableGGA"))->setChecked(false); },
         false, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigItem settings("ProductivityMonitoring");
        CScriptedSetup setup;
        setup.setConfig(&settings, link.get());
        c.edit(setup);
        settings.setInt("port", 7);
        settings.setInt("Baud rate", 7);
        settings.setInt("Stop bits", 7);
        settings.setDouble("Rate Field Open", 77.0);
        settings.setBool("Enable VTG", false);
        setup.onOkay();
        EXPECT_EQ(setup.result(), QDialog::Accepted);
        EXPECT_EQ(setup.settingsChanged(), c.port || c.serial || c.detection);
        EXPECT_EQ(settings.getInt("port", -1) != 7, c.port);
        EXPECT_EQ(settings.getInt("Baud rate", -1) != 7, c.serial);
        EXPECT_EQ(settings.getInt("Stop bits", -1) != 7, c.serial);
        EXPECT_EQ(settings.getDouble("Rate Field Open", -1) != 77.0, c.detection);
        EXPECT_EQ(settings.getBool("Enable VTG", false), c.detection);
    }
}

// Before its settings are handed over the form's number fields already show
// the values settings without them get, each with its unit.
TEST(ProductivitySetupFields, EveryNumberFieldShowsAValueWithItsUnitFromTheStart)
{
    GuiHarness::Init();
    LoggedTempRoot root;
    CPreferences preferences;
    preferences.m_globalSettingsUnits.Set(0);
    CProductivityMonitoringSetupDialog form;
    const std::pair<const char*, const char*> shown[] = {
        {"lineEditLoggingRateWhileFieldOpen", "2.00 s"},
        {"lineEditLoggingRateWhileFieldClosed", "10.00 s"},
        {"lineEditMaximumStoppageTime", "15.00 s"},
    };
    for (const auto& [name, text] : shown) {
        auto* field = form.findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->text(), text) << name;
    }
    auto* speed = form.findChild<QLabel*>(QStringLiteral("lineEditMinimumOperatingSpeed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(speed->text().endsWith(" kph") || speed->text().endsWith(" km/h")) << speed->text().toStdString();
}
