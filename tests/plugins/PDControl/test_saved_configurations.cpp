// Saved product-control configurations, as a dealer uses them: plugin 10's
// setup hub against the working-set master persona on the CAN test hub,
// Backup Config and Restore Config with the file choice, the questions
// answered by a box answerer, the date stamp from the system clock the test
// sets. Saved files are read with Python's xml.etree (KeltoTree::ReadBack)
// and compared with md5sum. Also the checks a card file must pass before
// any of it is used, and the file-choice form on its own.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoCanSteps.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/GUI/LineEditX.h"
#include "libs/can/CanManager.h"
#include "platform/Card.h"
#include "platform/CanDevice.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/SaveKeltoConfigDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using KeltoSavedConfiguration::EReadResult;

// Ends in a slash because SavedPath appends the file name directly. The boxes the tests compare
// show this folder without the leading /mnt/cardext.
const char* const kFolder = "/mnt/cardext/Tillnav/VRC/Saved Configurations/";
// Shared by the persona, the stored working set and SSavedFile's defaults, so an unedited saved
// file matches the attached master in both serial and model.
constexpr int kSerial = 12345;
constexpr int kModel = 9; // 2 Channel Liquid

// Handed to the plugin as its clock and also read by the tests, so a wait measured here is the
// wait the plugin sees. The value is signed, which lets -1 stand for "not seen yet" in the backup
// test.
std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

QString SavedPath(const QString& name)
{
    return Platform::Path(QString(kFolder) + name);
}

// md5sum prints the hash, blanks and then the path, so the text before the first space is the
// hash. A missing file or a failed run gives "unreadable", which cannot equal the hash of a file
// that was read.
std::string Md5(const QString& path)
{
    QProcess md5;
    md5.start("md5sum", QStringList() << path);
    if (!md5.waitForFinished(30000) || md5.exitCode() != 0)
        return "unreadable";
    return QString::fromUtf8(md5.readAllStandardOutput()).section(' ', 0, 0).toStdString();
}

// An unopenable file gives an empty array, so a search in it returns -1 and the checks for a text
// being present fail.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Items of a saved file, written the way the tree's files are.
std::string XmlLeaf(const char* name, const char* type, const std::string& value)
{
    // The value goes in unescaped, so callers must not pass text holding < or &. The checks of the
    // card file also rely on this exact layout, because they build the same item again to find and
    // replace it.
    return std::string("<item name=\"") + name + "\" type=\"" + type + "\">" + value + "</item>";
}
std::string XmlBranch(const char* name, const std::string& content)
{
    return std::string("<item name=\"") + name + "\">" + content + "</item>";
}
std::string XmlInt(const char* name, int value)
{
    return XmlLeaf(name, "integer", std::to_string(value));
}
std::string XmlFloat(const char* name, double value)
{
    char text[64];
    // Ten fixed decimals: 1.25 becomes 1.2500000000. Equal inputs give equal text, which the
    // replacements in EveryFaultRejectsTheWholeFile need.
    std::snprintf(text, sizeof text, "%.10f", value);
    return XmlLeaf(name, "float", text);
}
std::string Material(const char* name, int type, double density)
{
    return XmlBranch("material", XmlLeaf("name", "string", name) + XmlInt("type", type) + XmlFloat("density", density));
}
// Only gain and max PWM vary between channels; the tests tell the two channels apart by them. Min
// PWM 10 and time constant 0.5 are fixed filler.
std::string Calibration(double systemGain, double maxPwm)
{
    return XmlBranch("calibration_parameters", XmlFloat("system_gain", systemGain) + XmlFloat("max_PWM", maxPwm) +
                                                XmlFloat("min_PWM", 10) + XmlFloat("time_constant", 0.5));
}

// A saved file's text: working set serial/model with two channels (their
// material positions in the file's list) and a module of rows, and the
// materials.
struct SSavedFile
{
    int serial = kSerial;
    int model = kModel;
    // Positions count from 0 in the materials below: 1 is Liquid N and 0 is Starter. The fixture's
    // store has Liquid N at 0, so a restore that copied these numbers without looking the
    // materials up by name would give the channels the wrong ones.
    int channel0Material = 1;
    int channel1Material = 0;
    int controlMode = 0;
    int rowCount = 0;
    std::string materials = Material("Starter", 1, 1.25) + Material("Liquid N", 1, 1.5);

    // Channels are written before the materials, and only the first channel carries a k_factor and
    // takes controlMode. Tests that replace the first match of an item depend on this order.
    std::string Text() const
    {
        const std::string channels =
            XmlBranch("channel", XmlInt("material", channel0Material) + XmlInt("control_mode", controlMode) +
                                  XmlFloat("k_factor", 1234.5) + Calibration(0.8, 210)) +
            XmlBranch("channel", XmlInt("material", channel1Material) + XmlInt("control_mode", 0) + Calibration(0.6, 180));
        const std::string modules = XmlBranch("module", XmlInt("type", 0) + XmlInt("address", 1) + XmlInt("row_count", rowCount));
        return "<configuration name=\"vrc_saved_configuration\">" +
               XmlBranch("workingSet", XmlInt("WSMT_serial", serial) + XmlInt("WSMT_model", model) + XmlBranch("modules", modules) +
                                        XmlBranch("channels", channels)) +
               XmlBranch("VRMaterials", materials) + "</configuration>";
    }
};

// Creates the folder if needed and replaces an existing file. A failed open records a fatal
// failure but returns from this helper only; the calling test goes on.
void WriteText(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// The plugin with its manager against the persona, a 2 Channel Liquid
// master of serial 12345. Its stored working set has two liquid channels.
class SavedConfigurations : public KeltoTree
{
protected:
    // The persona is built on canHub, and the plugin takes the address of CanMs. Both need the
    // clock and the hub declared before them, as they are below.
    SavedConfigurations() : persona(canHub, 1), plugin(&CanMs) {}
    // The order matters: the card is mounted before a test writes files to it, the CAN manager is
    // registered before the plugin can start, and the persona has its model, module and serial
    // before it claims. The stored working set uses the same serial and model, so the plugin finds
    // it for this master.
    void SetUp() override
    {
        GuiHarness::Init();
        ASSERT_TRUE(canHub.IsListening());
        ASSERT_TRUE(canHub.WaitForClients(0, 1));
        ASSERT_TRUE(canHub.WaitForClients(1, 1));
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        CKelto::SetCanManager(&manager);
        persona.SetModel(kModel, 2);
        persona.SetModuleCount(1);
        persona.SetModule(1, 0, kSerial, 0);
        persona.Claim();
        set = addCurrentWorkingSet(kSerial, kModel);
        addModule(set, 0, 1);
        // The first material added, so it has position 0, which is what channel0 is given below.
        liquid = addMaterial("Liquid N", 1);
        // Chosen to show rounding: the backup test looks for this value as it reads after passing
        // through single precision.
        liquid->setDouble("density", 195.909993);
        channel0 = addChannel(set, 0);
        // Position -1 means the channel has no material. The backup tests use it to show that such
        // a channel is not asked for its calibration.
        channel1 = addChannel(set, -1);
        // 17 Sep 2008, 14:11 local time.
        const QDateTime stamp(QDate(2008, 9, 17), QTime(14, 11, 5));
        // The backup name takes its stamp from this clock, here 17Sep08_1411, with the 5 seconds
        // left out. With the clock fixed, tests can write a file under the proposed name
        // beforehand.
        Platform::Shell::SetSystemClock(static_cast<std::time_t>(stamp.toSecsSinceEpoch()));
        // The hub and its form run in nested modal loops while the test body is blocked. This
        // timer fires inside those loops and keeps the CAN side moving; without it the master's
        // answers would not arrive during a sequence.
        stepper.setInterval(2);
        QObject::connect(&stepper, &QTimer::timeout, [this] {
            Step();
            if (onStep)
                onStep();
        });
    }
    void TearDown() override
    {
        // The timer stops first so no step reaches a plugin that is being stopped. The plugin then
        // stops before the manager is withdrawn from CKelto. A modal still open here counts as a
        // test failure.
        stepper.stop();
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        plugin.stop();
        CKelto::SetCanManager(nullptr);
        // Card and shell state belongs to the process, not to this fixture: a read-only card or a
        // set clock would otherwise carry over into the next test.
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        KeltoTree::TearDown();
    }
    void Step() { KeltoStep(manager, canHub, plugin.Kelto()); }
    // Drives the steps directly from the test body, for waits outside a modal loop. The stepper
    // does the same work while a dialog is open.
    bool StepUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
    // Serves as first start and as restart after plugin.stop(). HasManager is asserted first
    // because each step uses plugin.Kelto().
    void StartRunning()
    {
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
        ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    }
    // The master's valve parameters of a channel: system gain and max PWM.
    void SetMasterCalibration(int channel, std::uint32_t gainMillionths, std::uint32_t maxPwm)
    {
        // The gain travels as a whole number of millionths, so 700000 is a gain of 0.7. The
        // persona's element number is one above the store's channel index: channel 0 is element 1.
        persona.SetValue(2, channel + 1, 0xE220, gainMillionths);
        // Three values share one word: 20 in the low byte, max PWM in the next and 150 in the
        // third. With max PWM 200 the word is 0x96C814. maxPwm must stay below 256 or it would run
        // into the 150, which the backup test reads back as a PWM_ramp of 1.5.
        persona.SetValue(2, channel + 1, 0xE222, 20u | (maxPwm << 8) | (150u << 16));
        persona.SetValue(2, channel + 1, 0xE228, 400000u);
    }

    // Runs the setup hub through the plugin: presses the sequence button,
    // lets the file form act, and waits until the sequence has ended (the
    // hub may close itself). Then OK closes a hub still open.
    void RunSequence(const char* button, const std::function<void(CSaveKeltoConfigDialog*)>& onForm)
    {
        // Set by the innermost callback. It keeps the wait below from ending before the sequence
        // has begun, and at the end it shows that the form really opened.
        bool formSeen = false;
        stepper.start();
        // Armed before runSetup, which does not return until the hub has closed, so the work on
        // the hub has to happen in this callback.
        GuiHarness::WhenModal(
            [&](QWidget* hub) {
                // Armed before the button is pressed, because the file form opens as a modal of
                // its own while the hub is still handling the sequence.
                GuiHarness::WhenModal(
                    [&](QWidget* widget) {
                        auto* form = qobject_cast<CSaveKeltoConfigDialog*>(widget);
                        ASSERT_NE(form, nullptr);
                        formSeen = true;
                        onForm(form);
                    },
                    "CSaveKeltoConfigDialog", ScaledTimeoutMs(10000));
                GuiHarness::Click(hub->findChild<QPushButton*>(button));
                // The sequence is idle again once its timer stays off (its
                // boxes run inside its steps).
                auto* timer = hub->findChild<QTimer*>("sequenceTimer");
                ASSERT_NE(timer, nullptr);
                // An idle timer alone proves nothing, since it is also idle before the sequence
                // starts; formSeen rules that out. The status line must be empty again at the end,
                // so a sequence that leaves its progress text standing fails here.
                EXPECT_TRUE(GuiHarness::ProcessUntil([&] { return formSeen && !timer->isActive(); },
                                                     ScaledTimeoutMs(30000)));
                EXPECT_TRUE(hub->findChild<QLabel*>("statusText")->text().isEmpty());
                // After a restore that needs a restart the hub may already be gone. If it is still
                // open, it has to be closed here or runSetup below would not return.
                if (hub->isVisible())
                    GuiHarness::Click(hub->findChild<QPushButton*>("okButton"));
            },
            "KeltoSetupDialog", ScaledTimeoutMs(10000));
        plugin.runSetup(true, 0);
        // Outside a hub visit the tests step the CAN side through StepUntil, so the timer is off
        // between sequences.
        stepper.stop();
        EXPECT_TRUE(formSeen);
    }
    // A backup to the proposed name; the name proposed is returned.
    QString Backup()
    {
        QString proposed;
        RunSequence("backupConfigButton", [&](CSaveKeltoConfigDialog* form) {
            // The name is read before OK is pressed, while the form still exists. If the form
            // never opens, the caller gets an empty name and RunSequence has already recorded the
            // failure.
            proposed = form->getFileName();
            GuiHarness::Click(form->findChild<QPushButton*>("buttonOK"));
        });
        return proposed;
    }
    // A restore of the named file from the list.
    void Restore(const QString& name)
    {
        // Making the entry current is what gives the form its file name, so the restore follows
        // the same path as an operator's choice. The entry must match the whole name and exist
        // exactly once.
        RunSequence("restoreConfigButton", [&](CSaveKeltoConfigDialog* form) {
            auto* list = form->findChild<QListWidget*>("listBoxKeltoConfigFileList");
            const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << name.toStdString();
            list->setCurrentItem(items.first());
            GuiHarness::Click(form->findChild<QPushButton*>("buttonOK"));
        });
    }
    // The text of the last box shown, before the hub's check on OK.
    QString LastBox() const
    {
        // Searches from the newest box backwards. The hub's check may come up after the sequence's
        // result when OK closes the hub, so it is passed over. No other box gives an empty string.
        for (auto text = boxes.m_texts.rbegin(); text != boxes.m_texts.rend(); ++text)
            if (!text->contains("Press RETRY to return to setup"))
                return *text;
        return QString();
    }
    // Matches a part of any box shown since the texts were last cleared, whatever its position or
    // the answer it got.
    bool Asked(const char* part) const
    {
        for (const QString& text : boxes.m_texts)
            if (text.contains(part))
                return true;
        return false;
    }

    // Declaration order is construction order, and destruction runs in reverse: the plugin goes
    // before the persona, the manager and the hub it works with, and the clock goes last.
    SFakeCanClock fakeClock;
    CCanHub canHub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    QTimer stepper;
    std::function<void()> onStep; // after each step of the stepper
    ConfigItem* set = nullptr;
    ConfigItem* liquid = nullptr;
    ConfigItem* channel0 = nullptr;
    ConfigItem* channel1 = nullptr;
    // Questions are answered Yes unless a test says otherwise; the hub's
    // check of the whole setup on OK (which these tests leave unfinished)
    // is answered Ignore.
    std::map<std::string, QString> answers;
    CKeltoBoxAnswerer boxes{[this](const QString& text) {
        // The test's own answers are tried before the defaults, so a test can also override the
        // Ignore below. Keys are parts of the question's text; if several match, the first in
        // alphabetical order wins.
        for (const auto& answer : answers)
            if (text.contains(QString::fromStdString(answer.first)))
                return answer.second;
        if (text.contains("Press RETRY to return to setup"))
            return QString("Ignore");
        return QString("Yes");
    }};
};

TEST_F(SavedConfigurations, BackupStoresTheMastersValuesAndWritesTheFile)
{
    // Values different from anything in the store: 0.7 and 200 in the file can only have come from
    // the master's answer.
    SetMasterCalibration(0, 700000u, 200u);
    StartRunning();
    // Cleared after the plugin is running, so requests made while starting up are not counted as
    // the backup's.
    persona.ClearRecords();
    const QString path = SavedPath("17Sep08_1411_2CL-12345.cfg");
    // When the master was asked and when the file came, on the CAN clock.
    std::int64_t askedMs = -1;
    std::int64_t writtenMs = -1;
    // Looked at on each step of the stepper, as the test body is blocked inside the hub. Each time
    // is taken once: the request first, then the file, and the file is not looked for until the
    // request has been seen.
    onStep = [&] {
        if (askedMs < 0 && persona.CountOf(2, 2, 1, 0xE220) > 0)
            askedMs = CanMs();
        if (askedMs >= 0 && writtenMs < 0 && QFile::exists(path))
            writtenMs = CanMs();
    };
    const QString name = Backup();
    // The callback refers to local variables of this test, so it is taken away once they have
    // served.
    onStep = nullptr;

    EXPECT_EQ(name, "17Sep08_1411_2CL-12345.cfg");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    // The master was asked for channel 1's parameters only (channel 2 has
    // no material), and its answer ended the wait well before 5 s.
    EXPECT_EQ(persona.CountOf(2, 2, 1, 0xE220), 1);
    EXPECT_EQ(persona.CountOf(2, 2, 2, 0xE220), 0);
    ASSERT_GE(askedMs, 0);
    ASSERT_GE(writtenMs, 0);
    // A master that answers should end the wait early. The silent-master test is the counterpart,
    // where the full 5000 ms must pass.
    EXPECT_LT(writtenMs - askedMs, 5000);

    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.startsWith("<configuration")) << "no XML declaration";
    EXPECT_LT(text.indexOf("name=\"workingSet\""), text.indexOf("name=\"VRMaterials\""));
    // The density was set to 195.909993. The nearest single-precision number is about
    // 195.9099884033, so the ten decimals show that the value was stored as a float and written
    // without further rounding.
    EXPECT_NE(text.indexOf(">195.9099884033<"), -1);
    if (!HavePython())
        GTEST_SKIP() << "python3 is missing";
    const std::map<std::string, std::string> leaves = ReadBack(path.toStdString());
    // An absent item reads as "missing", so the same comparison can check for a value and for an
    // item that must not be there.
    auto leaf = [&](const std::string& key) {
        auto found = leaves.find(key);
        return found == leaves.end() ? std::string("missing") : found->second;
    };
    EXPECT_EQ(leaf("@root"), "name:vrc_saved_configuration");
    EXPECT_EQ(leaf("workingSet[0]/WSMT_serial[0]"), Int(kSerial));
    EXPECT_EQ(leaf("workingSet[0]/WSMT_model[0]"), Int(kModel));
    EXPECT_EQ(leaf("VRMaterials[0]/material[0]/name[0]"), Str("Liquid N"));
    const std::string params = "workingSet[0]/channels[0]/channel[0]/calibration_parameters[0]/";
    EXPECT_TRUE(IsFloat(leaf(params + "system_gain[0]"), 0.7)) << leaf(params + "system_gain[0]");
    EXPECT_TRUE(IsFloat(leaf(params + "max_PWM[0]"), 200.0)) << leaf(params + "max_PWM[0]");
    EXPECT_TRUE(IsFloat(leaf(params + "PWM_ramp[0]"), 1.5)) << leaf(params + "PWM_ramp[0]");
    EXPECT_EQ(leaf("workingSet[0]/channels[0]/channel[1]/calibration_parameters[0]/system_gain[0]"), "missing");

    // The box numbers channels from 1: CH:1 is the store's channel 0, the one with a material.
    const QString result = LastBox();
    EXPECT_TRUE(result.startsWith("Configuration saved.\nCalibration parameters: CH:1\nSerial number: 12345\n"))
        << result.toStdString();
    EXPECT_NE(result.indexOf("Materials: 1\nFile and location: " + name + " in /Tillnav/VRC/Saved Configurations/"),
              -1)
        << result.toStdString();
    // A backup leaves the running plugin as it is; a successful restore is what asks for the
    // restart.
    EXPECT_FALSE(plugin.needsRestart());
}

TEST_F(SavedConfigurations, BackupAsksNothingOfTheMasterWithoutChannelMaterials)
{
    // Channel 1 already has no material, so now neither channel has one and there is no
    // calibration to ask for. The result box then starts at the serial number, without the
    // calibration lines.
    channel0->setInt("material", -1);
    StartRunning();
    persona.ClearRecords();
    const QString name = Backup();
    EXPECT_TRUE(QFile::exists(SavedPath(name)));
    EXPECT_EQ(persona.CountOf(2, 2, 1, 0xE220), 0);
    EXPECT_TRUE(LastBox().startsWith("Serial number: 12345\nMaterials: 1\n")) << LastBox().toStdString();
}

TEST_F(SavedConfigurations, SilentMasterLeavesTheStoredValuesAndTheResultSaysSo)
{
    // Put in the store beforehand so it can be seen whether the values survive. 0.25 has an exact
    // binary form, so it must appear in the file as 0.2500000000.
    SCalibrationParameters stored;
    stored.systemGain = 0.25;
    stored.maxPWM = 99;
    CKelto::SaveCalibrationParameters(0, stored);
    // All nine identifiers from 0xE220 to 0xE228 go unanswered; a reply to one of them could
    // otherwise put part of a calibration in place of the stored one.
    for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
        persona.SetEcho(ddi, CWsmPersona::eEchoSilent);
    StartRunning();
    // Taken after StartRunning so the time spent starting does not count towards the 5 seconds.
    const std::int64_t before = CanMs();
    const QString name = Backup();
    // The wait ran its full 5 s of the manager's clock.
    EXPECT_GE(CanMs() - before, 5000);
    SCalibrationParameters kept;
    ASSERT_TRUE(CKelto::LoadCalibrationParameters(0, kept));
    EXPECT_FLOAT_EQ(static_cast<float>(kept.systemGain), 0.25f);
    EXPECT_TRUE(LastBox().startsWith("Configuration saved.\nCalibration parameters: \n"
                                     "Calibration parameters not read: CH:1\nSerial number: 12345"))
        << LastBox().toStdString();
    EXPECT_NE(ReadAll(SavedPath(name)).indexOf(">0.2500000000<"), -1);
}

TEST_F(SavedConfigurations, OverwritingAskedNoKeepsTheFormAndAFailedWriteKeepsTheOldFile)
{
    StartRunning();
    const QString name = "17Sep08_1411_2CL-12345.cfg";
    // Placed under the very name the backup will propose, which is known because SetUp fixed the
    // clock and the serial.
    WriteText(SavedPath(name), SSavedFile().Text());
    const std::string old = Md5(SavedPath(name));

    // No to the overwrite question: the form stays; Cancel ends the sequence.
    answers["already exists"] = "No";
    RunSequence("backupConfigButton", [&](CSaveKeltoConfigDialog* form) {
        GuiHarness::Click(form->findChild<QPushButton*>("buttonOK"));
        EXPECT_TRUE(form->isVisible());
        GuiHarness::Click(form->findChild<QPushButton*>("buttonCancel"));
    });
    EXPECT_TRUE(Asked("17Sep08_1411_2CL-12345.cfg already exists. Do you wish to overwrite it?"));
    EXPECT_EQ(Md5(SavedPath(name)), old);

    // Yes, but the card takes no writes: the old file is whole.
    answers["already exists"] = "Yes";
    // The overwrite is confirmed this time, so only the failed write can protect the old file.
    // Writing is allowed again right after, for the last backup.
    Platform::Card::SetWritable(false);
    Backup();
    Platform::Card::SetWritable(true);
    EXPECT_EQ(LastBox().toStdString(),
              "An error occurred trying to save " + name.toStdString() + " to /Tillnav/VRC/Saved Configurations/.");
    EXPECT_EQ(Md5(SavedPath(name)), old);
    // No partial .tmp file may stay on the card after the failure.
    EXPECT_FALSE(QFile::exists(SavedPath(name + ".tmp")));

    // Written: a new file in its place.
    Backup();
    // The store differs from SSavedFile's text, so a file really written again must have another
    // hash.
    EXPECT_NE(Md5(SavedPath(name)), old);
}

TEST_F(SavedConfigurations, RestoreOfTheSameSerialReplacesMergesAndReachesTheMasterAfterTheRestart)
{
    WriteText(SavedPath("field.cfg"), SSavedFile().Text());
    StartRunning();
    Restore("field.cfg");

    EXPECT_TRUE(Asked("You are about to overwrite the current Working Set configuration.This will also update "
                      "calibration parameters and materials.\n\nAre you sure?"));
    EXPECT_TRUE(Asked("The configuration being restored contains 2 materials."));
    EXPECT_EQ(LastBox().toStdString(),
              "Current working set has been updated with the configuration from field.cfg.\n\n2 materials were "
              "restored.\n\n\nThe plugin will be restarted.");
    EXPECT_TRUE(plugin.needsRestart());
    // Liquid N (same name and type) kept its place and took the file's
    // values; Starter was added; the channels follow them by name.
    ASSERT_EQ(materials()->getChildCount(), 2);
    // The same node as before, not merely an equal one: the merge updated Liquid N in place. Its
    // density went from about 195.91 to the file's 1.5.
    EXPECT_EQ(materials()->getChild(0), liquid);
    EXPECT_FLOAT_EQ(static_cast<float>(liquid->getDouble("density", 0.0)), 1.5f);
    EXPECT_EQ(materials()->getChild(1)->getString("name", ""), "Starter");
    CKeltoConfig config;
    // The file has channel 0 on position 1, Liquid N, which is 0 in the store; channel 1 is on
    // position 0, Starter, which was appended as 1. The default -9 is neither a position nor the
    // -1 for no material, so an absent item cannot pass.
    EXPECT_EQ(config.GetChannelNode(0)->getInt("material", -9), 0);
    EXPECT_EQ(config.GetChannelNode(1)->getInt("material", -9), 1);
    EXPECT_EQ(config.GetCurrentWSMTSerial(), kSerial);
    // This flag on both channels marks the restored calibration for sending; the second half of
    // the test shows that it goes out after a restart.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(config.GetChannelNode(channel)->getBool("send_calibration_value", false)) << channel;
    EXPECT_GE(savesOf("VRWorkingSets"), 1);

    // The restart: the new manager sends the restored parameters.
    plugin.stop();
    // Old records are dropped so the sets counted below belong to the new manager alone.
    persona.ClearRecords();
    StartRunning();
    // The file's gains 0.8 and 0.6 in millionths. Comparing the whole list also requires that each
    // was sent exactly once.
    EXPECT_EQ(persona.SetsOf(2, 1, 0xE220), std::vector<std::uint32_t>{800000u});
    EXPECT_EQ(persona.SetsOf(2, 2, 0xE220), std::vector<std::uint32_t>{600000u});
    const auto pwm = persona.SetsOf(2, 1, 0xE222);
    ASSERT_FALSE(pwm.empty());
    // Max PWM sits in the second byte, as in SetMasterCalibration: shifting by 8 and masking
    // leaves the file's 210.
    EXPECT_EQ((pwm.back() >> 8) & 0xFFu, 210u);
}

TEST_F(SavedConfigurations, RestoreOfAnotherSerialKeepsTheCurrentSerial)
{
    SSavedFile file;
    // The model stays the same, so the serial alone differs and the restore is still allowed.
    file.serial = 777;
    WriteText(SavedPath("other.cfg"), file.Text());
    StartRunning();
    Restore("other.cfg");
    EXPECT_TRUE(Asked("does not match the serial number of the attached WSMT."));
    EXPECT_TRUE(LastBox().startsWith("Current working set has been updated with the configuration from other.cfg. "
                                     "Current serial number has been retained."))
        << LastBox().toStdString();
    CKeltoConfig config;
    // The stored node keeps its own serial, and no second working set may appear under 777. The
    // k_factor 1234.5 from the file shows that the content was taken over all the same.
    EXPECT_EQ(set->getInt("WSMT_serial", 0), kSerial);
    EXPECT_EQ(config.FindWorkingSet(777, kModel, false), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<float>(config.GetChannelNode(0)->getDouble("k_factor", 0.0)), 1234.5f);
}

// Restores that leave the current working set as it was, or keep the
// materials: the text ends the way the case says.
TEST_F(SavedConfigurations, RestoresThatChangeNothingOrKeepTheMaterialsSaySo)
{
    struct SCase
    {
        const char* what;
        // Changes a default file, which would restore without complaint, so each case differs in
        // one thing from a good restore.
        std::function<void(SSavedFile&)> edit;
        const char* declined; // question answered No, or null
        const char* result;
        // Whether the stored tree must differ after the restore. Where it is false, the snapshots
        // have to be equal item by item, not only the message.
        bool changed;
    };
    const SCase cases[] = {
        {"another model", [](SSavedFile& f) { f.model = 7; }, nullptr,
         "c.cfg does not contain a valid model type.\n\nThe current configuration has not been changed.", false},
        {"no serial", [](SSavedFile& f) { f.serial = 0; }, nullptr,
         "No valid serial number found in c.cfg\n\nThe current configuration has not been changed.", false},
        {"overwrite declined", [](SSavedFile&) {}, "Are you sure?",
         "Nothing done.\n\nThe current configuration has not been changed.", false},
        {"materials declined", [](SSavedFile&) {}, "Restore the materials as well?",
         "Current working set has been updated with the configuration from c.cfg.\n\nNo materials were "
         "restored.\n\nThe plugin will be restarted.",
         true},
        {"a control mode out of range", [](SSavedFile& f) { f.controlMode = 9; }, nullptr,
         "The file c.cfg could not be loaded.\n\nThe current configuration has not been changed.", false},
        {"more rows than the master has", [](SSavedFile& f) { f.rowCount = 215; }, nullptr,
         "The file c.cfg could not be loaded.\n\nThe current configuration has not been changed.", false},
    };
    StartRunning();
    // One visit first: the hub and the manager fill in the defaults they read.
    GuiHarness::WhenModal([](QWidget* hub) { GuiHarness::Click(hub->findChild<QPushButton*>("okButton")); },
                          "KeltoSetupDialog", ScaledTimeoutMs(10000));
    // Without this visit, defaults filled in during the first case would make its two snapshots
    // differ although the restore changed nothing.
    plugin.runSetup(true, 0);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SSavedFile file;
        c.edit(file);
        WriteText(SavedPath("c.cfg"), file.Text());
        std::map<std::string, std::string> before;
        // Taken anew for each case, because the case with the materials declined does change the
        // tree and the cases after it start from that state. The prefix keeps material keys apart
        // from those of the working sets.
        Snapshot(workingSets(), "", before);
        Snapshot(materials(), "materials/", before);
        // Answers and box texts of the case before must not leak: an old No would decline this
        // restore, and an old box could be taken for its result.
        answers.clear();
        if (c.declined)
            answers[c.declined] = "No";
        boxes.m_texts.clear();
        Restore("c.cfg");
        EXPECT_EQ(LastBox().toStdString(), c.result);
        std::map<std::string, std::string> after;
        Snapshot(workingSets(), "", after);
        Snapshot(materials(), "materials/", after);
        if (c.changed) {
            EXPECT_NE(after, before);
            // The materials stayed as they were.
            EXPECT_EQ(materials()->getChildCount(), 1);
            // The channel that named Liquid N in the file still does; the
            // one that named Starter, which the list does not hold, has none.
            CKeltoConfig config;
            EXPECT_EQ(config.GetChannelNode(0)->getInt("material", -9), 0);
            EXPECT_EQ(config.GetChannelNode(1)->getInt("material", -9), -1);
        } else {
            EXPECT_EQ(after, before);
        }
        // The next case starts on a fresh hub visit.
        plugin.stop();
        StartRunning();
    }
}

TEST_F(SavedConfigurations, RestoreAddsNoMaterialPastSixteen)
{
    // Fifteen fillers and the fixture's Liquid N make sixteen, a full list. Liquid N can still be
    // merged since it needs no new place; Starter would be the seventeenth.
    for (int i = 1; i < 16; ++i)
        addMaterial(("Filler " + std::to_string(i)).c_str(), 3);
    WriteText(SavedPath("full.cfg"), SSavedFile().Text());
    StartRunning();
    Restore("full.cfg");
    EXPECT_NE(LastBox().indexOf("Some problems were encountered restoring the materials."), -1)
        << LastBox().toStdString();
    EXPECT_EQ(materials()->getChildCount(), 16);
    CKeltoConfig config;
    // The refused material must not be in the list, and the channel that named it has none rather
    // than pointing at a filler.
    EXPECT_EQ(config.FindMaterial("Starter", 1), nullptr);
    EXPECT_EQ(config.GetChannelNode(0)->getInt("material", -9), 0); // Liquid N
    EXPECT_EQ(config.GetChannelNode(1)->getInt("material", -9), -1); // Starter was refused
}

// ---------------------------------------------------------------------------
// The checks of a card file, each fault on its own.

class SavedFileChecks : public ::testing::Test
{
protected:
    LoggedTempRoot temp;
};

TEST_F(SavedFileChecks, EveryFaultRejectsTheWholeFile)
{
    const std::string good = SSavedFile().Text();
    struct SCase
    {
        const char* what;
        std::string text;
    };
    // Replaces the first match only. If the text to replace is not found, the case fails by name
    // here; the unchanged good text would also be read as Loaded instead of Rejected.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // These go in front of the file's own two channels, which makes seven records. A file of this
    // model still reads with three.
    std::string manyChannels;
    for (int i = 0; i < 5; ++i)
        manyChannels += XmlBranch("channel", XmlInt("material", -1));
    // Seventeen materials take the place of Starter, and Liquid N still follows, so the list is
    // past the limit of sixteen.
    std::string manyMaterials;
    for (int i = 0; i < 17; ++i)
        manyMaterials += Material(("M" + std::to_string(i)).c_str(), 1, 1.0);
    // Where an item occurs more than once, the first match decides what is damaged: the control
    // mode is channel 0's, and type 1 is Starter's because the module before it has type 0. A gain
    // of 5000 would be 5,000,000,000 millionths, more than the 4,294,967,295 a 32-bit value holds.
    const SCase cases[] = {
        {"root of another name", replaced("vrc_saved_configuration", "VRWorkingSets")},
        {"an unknown top item", replaced("</configuration>", XmlBranch("plugins", XmlInt("x", 1)) + "</configuration>")},
        {"a channel material past 15", replaced(XmlInt("material", 1), XmlInt("material", 16))},
        {"a channel material below -1", replaced(XmlInt("material", 1), XmlInt("material", -2))},
        {"a text for a number", replaced(XmlInt("control_mode", 0), XmlLeaf("control_mode", "string", "auto"))},
        {"a fractional row count", replaced(XmlInt("row_count", 0), XmlFloat("row_count", 2.5))},
        {"a gain beyond the wire field", replaced(XmlFloat("system_gain", 0.8), XmlFloat("system_gain", 5000.0))},
        {"a negative max PWM", replaced(XmlFloat("max_PWM", 210), XmlFloat("max_PWM", -1.0))},
        {"a number that is not finite", replaced(XmlFloat("k_factor", 1234.5), XmlLeaf("k_factor", "float", "nan"))},
        {"a stray record among the channels",
         replaced("<item name=\"channels\">", "<item name=\"channels\">" + XmlBranch("spare", XmlInt("material", -2)))},
        {"five channels", replaced("<item name=\"channels\">", "<item name=\"channels\">" + manyChannels)},
        {"seventeen materials", replaced(Material("Starter", 1, 1.25), manyMaterials)},
        {"a material type past 4", replaced(XmlInt("type", 1), XmlInt("type", 5))},
        {"a material name of 257 letters", replaced("Starter", std::string(257, 'S'))},
        {"a model past 255", replaced(XmlInt("WSMT_model", kModel), XmlInt("WSMT_model", 256))},
        {"two working sets", replaced("<item name=\"VRMaterials\">",
                                      XmlBranch("workingSet", XmlInt("WSMT_serial", 1)) + "<item name=\"VRMaterials\">")},
    };
    const std::string path = temp.path("/tmp/check.cfg");
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    KeltoSavedConfiguration::SConfiguration read;
    std::string why;
    TempRoot::WriteFile(path, good);
    // The undamaged file has to load first, or the rejections below would say nothing about the
    // faults.
    ASSERT_EQ(KeltoSavedConfiguration::Read(path, read, why), EReadResult::Loaded) << why;
    EXPECT_EQ(read.serial, kSerial);
    EXPECT_EQ(read.materialCount, 2);
    EXPECT_EQ(read.moduleCount, 1);
    // The same result object is used throughout. It still holds the good file's tree before the
    // first case, so the null check shows that a rejection clears what was read earlier.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot::WriteFile(path, c.text);
        // Emptied so that the reason of the case before cannot pass for this one's.
        why.clear();
        EXPECT_EQ(KeltoSavedConfiguration::Read(path, read, why), EReadResult::Rejected);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(read.tree, nullptr);
    }
    // Three outcomes are kept apart: text that breaks off is not XML and is Invalid, well-formed
    // XML with bad content is Rejected, and a path with no file is Missing.
    TempRoot::WriteFile(path, "<configuration name=\"vrc_saved_configuration\"><item name=");
    EXPECT_EQ(KeltoSavedConfiguration::Read(path, read, why), EReadResult::Invalid);
    EXPECT_EQ(KeltoSavedConfiguration::Read(path + ".gone", read, why), EReadResult::Missing);
}

// ---------------------------------------------------------------------------
// The file-choice form on its own.

// The store keeps one channel record more than the master's channels (a
// spare, material -1): a backup holds them all and reads back whole, for a
// two- and a four-channel master; a record more than that is refused.
TEST_F(SavedFileChecks, TheChannelRecordsTheStoreKeepsReadBack)
{
    // The record count includes the two channels SSavedFile already writes. Model 9 with 3 records
    // and model 0 with 5 are each one above the master's channels; 6 is one too many.
    struct SCase
    {
        int model;
        int records;
        EReadResult read;
    };
    const SCase cases[] = {
        {9, 3, EReadResult::Loaded},
        {0, 5, EReadResult::Loaded},
        {0, 6, EReadResult::Rejected},
    };
    const std::string path = temp.path("/tmp/channels.cfg");
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " with " + std::to_string(c.records) + " records");
        SSavedFile file;
        file.model = c.model;
        std::string text = file.Text();
        std::string spares;
        // Starts at 2 for the channels already in the text: 3 records need one spare, 5 need
        // three.
        for (int i = 2; i < c.records; ++i)
            spares += XmlBranch("channel", XmlInt("material", -1));
        const std::string channels = "<item name=\"channels\">";
        const std::size_t at = text.find(channels);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + channels.size(), spares);
        TempRoot::WriteFile(path, text);
        KeltoSavedConfiguration::SConfiguration read;
        std::string why;
        EXPECT_EQ(KeltoSavedConfiguration::Read(path, read, why), c.read) << why;
        // A tree is handed out exactly when the file was loaded.
        EXPECT_EQ(read.tree != nullptr, c.read == EReadResult::Loaded);
    }
}

class SaveForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        // The trailing slash lets the tests add a file name to the folder directly.
        folder = QString::fromStdString(temp.path("/card/"));
        QDir().mkpath(folder);
    }
    void TearDown() override { EXPECT_EQ(GuiHarness::CloseModals(), 0); }
    static void Type(CSaveKeltoConfigDialog& form, const QString& text)
    {
        auto* edit = form.findChild<CLineEditX*>("saveFileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->SetString(text);
        // Emitted by hand to tell the form of a new entry, since the test sets the text in code
        // and no operator finishes it.
        emit edit->ValueChanged();
    }

    LoggedTempRoot temp;
    QString folder;
};

TEST_F(SaveForm, TypedNamesGetTheirExtensionAndANameWithASlashIsRefused)
{
    struct SCase
    {
        const char* typed;
        const char* name;
        bool okEnabled;
    };
    // The extension is added only where the name holds no .cfg: a.cfg.old stays as typed although
    // it does not end in it. A name with a slash is still reported, but OK is disabled so that
    // nothing can be saved outside the folder.
    const SCase cases[] = {
        {"spring", "spring.cfg", true},
        {"spring.cfg", "spring.cfg", true},
        {"a.cfg.old", "a.cfg.old", true},
        {"../etc/x", "../etc/x.cfg", false},
        {"sub/x.cfg", "sub/x.cfg", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new form for each case, so the name and button state of the case before cannot
        // influence it.
        CSaveKeltoConfigDialog form;
        form.setMode(CSaveKeltoConfigDialog::eModeSave);
        form.setFolder(folder);
        Type(form, c.typed);
        EXPECT_EQ(form.getFileName(), c.name);
        auto* ok = form.findChild<QPushButton*>("buttonOK");
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
        EXPECT_EQ(ok->text(), "Save");
    }
}

TEST_F(SaveForm, ListShowsTheSavedFilesAndTheirSummary)
{
    SSavedFile file;
    // Written in reverse order, so a.cfg in the first row shows that the list is sorted by name.
    // notes.txt must be kept out by the filter, while a.cfg is listed although its root has
    // another name.
    WriteText(folder + "b.cfg", file.Text());
    WriteText(folder + "a.cfg", "<configuration name=\"other\"/>");
    WriteText(folder + "notes.txt", "x");
    CSaveKeltoConfigDialog form;
    // RunSequence waits for the modal form under this object name; a changed name would leave the
    // sequence tests waiting in vain.
    EXPECT_EQ(form.objectName(), "CSaveKeltoConfigDialog");
    EXPECT_EQ(form.size(), QSize(640, 480));
    form.setMode(CSaveKeltoConfigDialog::eModeRestore);
    form.setFolder(folder);
    form.setFilter("*.cfg");
    form.fillList();
    auto* list = form.findChild<QListWidget*>("listBoxKeltoConfigFileList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "a.cfg");
    auto* info = form.findChild<QLabel*>("fileInfoLabel");
    list->setCurrentRow(1);
    EXPECT_EQ(info->text(), "Model 2CL\nSerial 12345\nModules 1\nMaterials 2");
    EXPECT_EQ(form.getFileName(), "b.cfg");
    // A file that cannot be read as a saved configuration can still be selected and removed; it
    // merely shows no summary.
    list->setCurrentRow(0);
    EXPECT_EQ(info->text(), "No information.");
    EXPECT_EQ(form.findChild<QPushButton*>("buttonOK")->text(), "Restore");
    EXPECT_TRUE(form.findChild<QPushButton*>("buttonRemove")->isEnabled());

    // Remove, confirmed: the file and its entry go.
    CKeltoBoxAnswerer yes([](const QString&) { return QString("Yes"); });
    GuiHarness::Click(form.findChild<QPushButton*>("buttonRemove"));
    // Lets pending events run until the question has been recorded, before its text and the
    // effects of the Yes are checked.
    GuiHarness::ProcessUntil([&] { return !yes.m_texts.empty(); });
    ASSERT_EQ(yes.m_texts.size(), 1u);
    EXPECT_EQ(yes.m_texts[0], "The file  a.cfg will be removed. Are you sure?");
    EXPECT_FALSE(QFile::exists(folder + "a.cfg"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "b.cfg");
    // Removing the current entry must not pass the choice on to b.cfg, or the next press of OK
    // would act on a file nobody selected.
    EXPECT_TRUE(form.getFileName().isEmpty());
}

// Backup proposes a new name beside the saved files: as the form opens and
// its list takes the focus, the proposal, the tip and a disabled Remove
// stand (a save under the first saved file's name would overwrite it); the
// operator's touch on an entry then takes its name and summary.
TEST_F(SaveForm, ProposedNameStandsUntilTheOperatorSelectsAFile)
{
    SSavedFile file;
    WriteText(folder + "a.cfg", file.Text());
    WriteText(folder + "b.cfg", file.Text());
    CSaveKeltoConfigDialog form;
    form.setMode(CSaveKeltoConfigDialog::eModeSave);
    // Set before the list is filled, so filling it is already a chance for the proposal to be
    // lost.
    form.setFileName("2026-12-30 07_15_00_2CL-12345.cfg");
    form.setFolder(folder);
    form.setFilter("*.cfg");
    form.fillList();
    auto* list = form.findChild<QListWidget*>("listBoxKeltoConfigFileList");
    auto* info = form.findChild<QLabel*>("fileInfoLabel");
    auto* remove = form.findChild<QPushButton*>("buttonRemove");
    ASSERT_TRUE(list && info && remove);
    ASSERT_EQ(list->count(), 2);
    GuiHarness::ShowFrameless(&form);
    form.activateWindow();
    // A Qt item view without a current item makes its first one current when it receives the
    // focus. That would put a.cfg in place of the proposal unless the form tells it from a choice
    // by the operator.
    list->setFocus();
    GuiHarness::ProcessEvents(50);
    EXPECT_EQ(form.getFileName(), "2026-12-30 07_15_00_2CL-12345.cfg");
    EXPECT_EQ(form.findChild<CLineEditX*>("saveFileNameEdit")->GetString(), "2026-12-30 07_15_00_2CL-12345.cfg");
    EXPECT_TRUE(info->text().startsWith("TIP: Enter a name")) << info->text().toStdString();
    EXPECT_FALSE(remove->isEnabled());

    // The click goes to the viewport because visualItemRect gives its position in viewport
    // coordinates. Row 1 is b.cfg, not the entry the focus would pick, so the name shows that the
    // touch made the choice.
    GuiHarness::Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(form.getFileName(), "b.cfg");
    EXPECT_EQ(info->text(), "Model 2CL\nSerial 12345\nModules 1\nMaterials 2");
    EXPECT_TRUE(remove->isEnabled());
    form.hide();
}

} // namespace

// Cancel stands left of the confirming button and that one rightmost, on one
// row, as on every other form, in both modes.
TEST_F(SaveForm, CancelStandsLeftAndTheConfirmingButtonRightmost)
{
    // Both modes are checked because setMode changes the confirming button's text, which must not
    // disturb the row.
    for (const int mode : {CSaveKeltoConfigDialog::eModeSave, CSaveKeltoConfigDialog::eModeRestore}) {
        SCOPED_TRACE(mode);
        CSaveKeltoConfigDialog form;
        form.setMode(mode);
        auto* ok = form.findChild<QPushButton*>("buttonOK");
        auto* cancel = form.findChild<QPushButton*>("buttonCancel");
        auto* remove = form.findChild<QPushButton*>("buttonRemove");
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(remove, nullptr);
        // The order is Cancel, Remove, confirm. The strict comparisons also rule out buttons that
        // touch the same column or overlap.
        EXPECT_LT(cancel->geometry().right(), remove->geometry().left());
        EXPECT_LT(remove->geometry().right(), ok->geometry().left());
        EXPECT_EQ(cancel->geometry().top(), ok->geometry().top());
        // QRect::right() is the last column inside the button, so on the form's width of 640 the
        // largest allowed value is 639.
        EXPECT_LE(ok->geometry().right(), 639);
    }
}
