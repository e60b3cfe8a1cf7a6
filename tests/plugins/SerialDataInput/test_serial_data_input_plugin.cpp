// The serial data input plugin with a scripted input thread: the thread
// made on the configured port and driven with each field, the port-in-use
// report, its product layer (material 5, "Applied Rate") unless a
// rate-control plugin owns the layers, the sections following logging, and
// the setup form's answers and what it stores.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/LineEditX.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/AccessoryServices.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/SerialDataInput/SerialDataInputDialog.h"
#include "plugins/SerialDataInput/SerialDataInputPlugin.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

// Call log owned by the fixture and written by the scripted input through a reference, so entries,
// including the final "delete", can still be read after the input is gone.
struct SCalls
{
    // Tests compare the whole vector, so an extra, missing or reordered call fails them.
    std::vector<std::string> calls;
    std::vector<int> ports;
    // When false, the maker returns null, which is how the tests play a port that is already in
    // use.
    bool portFree = true;
};

// Opens no port and delivers no data; each override only appends one word to the shared log, and
// the destructor adds "delete" so that tests can see when the plugin lets go of it.
class CScriptedInput : public ISerialDataInput
{
public:
    explicit CScriptedInput(SCalls& calls) : m_calls(calls) {}
    ~CScriptedInput() override { m_calls.calls.push_back("delete"); }
    void Configure(ConfigItem*) override { m_calls.calls.push_back("configure"); }
    void StartProcessing() override { m_calls.calls.push_back("process"); }
    void Start() override { m_calls.calls.push_back("start"); }
    void Stop() override { m_calls.calls.push_back("stop"); }

private:
    SCalls& m_calls;
};

// A plugin that is nothing but a type number and an active flag, for checking how the tested
// plugin reacts to others in the same manager.
class COtherPlugin : public CPlugin
{
public:
    explicit COtherPlugin(int type) : CPlugin("Other", type, QPixmap()) {}
    void start() override {}
};

class SerialDataInputPluginTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Must be installed before plugin->start(), which obtains its input through this maker.
        AccessoryServices::SetSerialDataInputMaker([this](int port, ConfigItem*) -> std::unique_ptr<ISerialDataInput> {
            // Recorded before the portFree check, so a refused attempt is logged too.
            calls.ports.push_back(port);
            if (!calls.portFree)
                return nullptr;
            return std::make_unique<CScriptedInput>(calls);
        });
        // Three sections are what make the full section mask 0b111 in the layer test.
        implement.setSectionCount(3);
        for (int i = 0; i < 3; ++i)
            implement.setSectionWidth(i, 2.0);
        COperationsManager::SetImplementSource([this] { return &implement; });
        manager.addPlugin(system);
        // The three types the ownership test activates one by one. Being registered is not enough
        // to take over the layers: the layer test has them all present and still expects the
        // plugin's own layer.
        for (int type : {7, 10, 6}) {
            others.push_back(new COtherPlugin(type));
            manager.addPlugin(others.back());
        }
        manager.addPlugin(plugin);
        plugin->setConfiguration(&node);
    }
    void TearDown() override
    {
        // Stops the plugin while the log, the implement and both hooks still exist; a test may
        // already have stopped it.
        plugin->stop();
        // Both hooks capture this fixture, so leaving them set would let later code call into a
        // destroyed object.
        AccessoryServices::SetSerialDataInputMaker(nullptr);
        COperationsManager::SetImplementSource(nullptr);
        GuiTest::TearDown();
    }

    LoggedTempRoot root;
    CPreferences preferences;
    CImplement implement;
    ConfigItem node{"Serial Data Input"};
    // Declared before manager, so it is destroyed after it and outlasts anything the manager's
    // destruction still logs.
    SCalls calls;
    CPluginManager manager;
    CSystemPlugin* system = new CSystemPlugin();
    std::vector<COtherPlugin*> others;
    CSerialDataInputPlugin* plugin = new CSerialDataInputPlugin();
};

} // namespace

TEST_F(SerialDataInputPluginTest, TheThreadRunsOnTheConfiguredPortAndFollowsEachField)
{
    EXPECT_EQ(plugin->type(), 12);
    EXPECT_TRUE(plugin->usesSerialPort());
    EXPECT_TRUE(plugin->isReady());
    plugin->start();
    EXPECT_EQ(calls.ports, std::vector<int>{1}); // "port" defaults to P5
    // The fallback -1 would show a missing entry, so 1 proves that the default was written to the
    // node and not merely used.
    EXPECT_EQ(node.getInt("port", -1), 1);
    ASSERT_NE(plugin->Thread(), nullptr);
    plugin->fieldOpened();
    plugin->fieldClosing();
    plugin->fieldOpened();
    plugin->stop();
    EXPECT_EQ(plugin->Thread(), nullptr);
    // Starting the plugin gives "process", each opened field "configure" and "start", the closing
    // field "stop", and stopping the plugin "stop" and "delete". The single "process" shows that
    // one input serves both fields.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"process", "configure", "start", "stop", "configure", "start",
                                                     "stop", "delete"}));
    EXPECT_TRUE(plugin->statusRow().contains("Serial Data Input"));
    EXPECT_TRUE(plugin->statusRow().contains("serial_data_intput_icon.png"));
}

TEST_F(SerialDataInputPluginTest, ItsLayerIsRegisteredWithTheAppliedRateThemeAndItsSectionsFollowLogging)
{
    plugin->start();
    ASSERT_TRUE(plugin->LayerRegistered());
    EXPECT_EQ(system->GetLayerCount(), 1);
    EXPECT_EQ(plugin->Layout()->GetMaterialType(), 5);
    EXPECT_EQ(plugin->Layout()->GetSectionCount(), 3);
    EXPECT_TRUE(system->IsThemeKindEnabled(3));
    EXPECT_EQ(plugin->Layout()->GetSectionOnMask(), 0);
    plugin->LoggingChanged(true);
    // One bit per section: three sections set bits 0 to 2, which is 7.
    EXPECT_EQ(plugin->Layout()->GetSectionOnMask(), 0b111);
    plugin->LoggingChanged(false);
    EXPECT_EQ(plugin->Layout()->GetSectionOnMask(), 0);
}

TEST_F(SerialDataInputPluginTest, ARateControlPluginOwnsTheLayersAndABusyPortLeavesNoThread)
{
    for (COtherPlugin* other : others) {
        SCOPED_TRACE(other->type());
        other->setActive(true);
        plugin->start();
        EXPECT_FALSE(plugin->LayerRegistered());
        EXPECT_NE(plugin->Thread(), nullptr); // records are still logged
        plugin->stop();
        // Deactivated again so that each pass tests one type alone, and so that the busy-port part
        // below gets its layer registered.
        other->setActive(false);
    }
    calls.portFree = false;
    // Created before start() so that the report is not sent before anyone listens.
    BusProbe boxes({kMessageBoxMessage});
    plugin->start();
    EXPECT_EQ(plugin->Thread(), nullptr);
    EXPECT_TRUE(plugin->LayerRegistered());
    // Without a thread the sections do not follow logging.
    plugin->LoggingChanged(true);
    EXPECT_EQ(plugin->Layout()->GetSectionOnMask(), 0);
    // ASSERT rather than EXPECT, because front() on an empty list below would be undefined.
    ASSERT_TRUE(boxes.WaitFor(kMessageBoxMessage));
    auto box = std::static_pointer_cast<SMessageBoxDataMessage>(boxes.Of(kMessageBoxMessage).front().message);
    ASSERT_TRUE(box->m_pRequest);
    EXPECT_EQ(box->m_pRequest->m_Text, "Serial Data Input tried to open P5 Extension which is already in use.");
}

class SerialDataInputFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Preferences are filled before the form is built, so the form begins with known values.
        // The delimiters are kept as escaped text: the suffix is the six characters \0D\0A, not
        // two control bytes.
        preferences.m_remoteInputPrefix.Set(std::string("$"));
        preferences.m_remoteInputSuffix.Set(std::string("\\0D\\0A"));
        preferences.m_remoteInputInterval.Set(60);
        form = std::make_unique<CSerialDataInputDialog>();
        form->setConfig(&node);
    }
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    // click() runs the handler before returning, so results can be checked on the next line.
    void Ok() { form->findChild<QPushButton*>("buttonOK")->click(); }

    LoggedTempRoot root;
    CPreferences preferences;
    ConfigItem node{"Serial Data Input"};
    std::unique_ptr<CSerialDataInputDialog> form;
};

TEST_F(SerialDataInputFormTest, OkAnswersWhetherAnythingWasStored)
{
    ASSERT_NE(form->GetTitleLabel(), nullptr);
    EXPECT_EQ(form->GetTitleLabel()->text(), "Serial Data Input");
    EXPECT_EQ(form->size(), QSize(640, 480));
    // OK on an untouched form still accepts the dialog, but reports no change.
    Ok();
    EXPECT_FALSE(form->settingsChanged());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    form = std::make_unique<CSerialDataInputDialog>();
    form->setConfig(&node);
    form->SuffixField()->SetString("#");
    form->IntervalField()->SetDouble(12.75, 2);
    Ok();
    EXPECT_TRUE(form->settingsChanged());
    EXPECT_EQ(preferences.m_remoteInputPrefix.Get(), "$");
    EXPECT_EQ(preferences.m_remoteInputSuffix.Get(), "#");
    // The fraction is cut off, not rounded: 12.75 is stored as 12.
    EXPECT_EQ(preferences.m_remoteInputInterval.Get(), 12);

    form = std::make_unique<CSerialDataInputDialog>();
    form->setConfig(&node);
    form->findChild<QComboBox*>("comboBoxBaudRate")->setCurrentIndex(5);
    form->findChild<QComboBox*>("portNumber")->setCurrentIndex(0);
    Ok();
    EXPECT_TRUE(form->settingsChanged());
    EXPECT_EQ(node.getInt("port", -1), 0);
    EXPECT_EQ(node.getInt("Baud rate", -1), 5);
    // These three boxes were never touched, yet their entries exist in the node; a missing one
    // would read -1.
    EXPECT_EQ(node.getInt("Data bits", -1), 3);
    EXPECT_EQ(node.getInt("Parity", -1), 0);
    EXPECT_EQ(node.getInt("Stop bits", -1), 0);
}

TEST_F(SerialDataInputFormTest, CancelAndAnOverlongDelimiterStoreNothing)
{
    form->SuffixField()->SetString("#");
    form->findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_FALSE(form->settingsChanged());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(preferences.m_remoteInputSuffix.Get(), "\\0D\\0A");

    form = std::make_unique<CSerialDataInputDialog>();
    form->setConfig(&node);
    // isVisible() is true for a child only when its window is shown, so the error label check
    // below needs the form on screen.
    ShowFrameless(form.get());
    std::string escaped;
    // Each escape is three characters but counts as one byte: 257 of them make 771 characters and
    // 257 bytes, one over the limit.
    for (int i = 0; i < 257; ++i)
        escaped += "\\0A";
    form->PrefixField()->SetString(QString::fromStdString(escaped));
    Ok();
    EXPECT_FALSE(form->settingsChanged());
    EXPECT_TRUE(form->findChild<QLabel*>("delimiterError")->isVisible());
    EXPECT_EQ(preferences.m_remoteInputPrefix.Get(), "$");
    // 256 bytes are taken.
    form->PrefixField()->SetString(QString::fromStdString(escaped.substr(3)));
    Ok();
    EXPECT_TRUE(form->settingsChanged());
    EXPECT_EQ(preferences.m_remoteInputPrefix.Get(), escaped.substr(3));
}
