// Backup and restore of the product-control setup from the setup hub.
//
// Both run as a short sequence of steps on the hub's single-shot timer, so
// the GUI thread never waits: pick a file; for a backup read the channels'
// valve-control parameters from the master (until every channel answered
// or 5 s went by on the manager's clock), then write the file; for a
// restore read and check the file, walk the operator through the
// questions, merge it into the settings and let the master have the
// restored parameters after the restart that follows.

#include "plugins/PDControl/KeltoSetupDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"
#include "plugins/PDControl/SaveKeltoConfigDialog.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/MessageBox.h"
#include "core/Bus/SteerlineMessages.h"
#include "platform/Paths.h"
#include "utilities/Configuration.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// Pause before each step. Control returns to the event loop between steps, and it is also the
// polling interval while waiting for calibration values.
constexpr int kStepMs = 100;
// Longest wait for the channels' answers. With a poll each 100 ms this allows roughly 50 polls
// before the backup goes on without the missing ones.
constexpr int kCalibrationWaitMs = 5000;
constexpr int kMostMaterials = CKeltoConfig::kMaxMaterials;

// This folder and the two below end in a slash, so paths are built by plain concatenation, and
// selectConfigFile relies on it when it cuts the display name.
const char* const kCardFolder = "/mnt/cardext/Tillnav/";
const char* const kVrcFolder = "VRC/";
const char* const kSavedFolder = "Saved Configurations/";

// Uses the dialog's own class name as translation context, so that the free helpers here find the
// same translations as the dialog's members.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoSetupDialog", text);
}

// Counts just the children named "material"; other nodes in the list are passed over, and a null
// list gives 0. Restore holds this number against kMostMaterials before it adds an entry.
int CountMaterials(ConfigItem* materials)
{
    int count = 0;
    for (int i = 0; materials && i < materials->getChildCount(); ++i)
        count += materials->getChild(i)->getName() == "material" ? 1 : 0;
    return count;
}

bool Ask(QWidget* parent, const QString& text)
{
    return CMessageBox::Question(parent, text, CMessageBox::eYes, CMessageBox::eNo) == CMessageBox::eYes;
}

// Turns a channel bit mask into text for the operator. Bit 0 is channel 1 on screen, so a mask of
// 5 (bits 0 and 2) gives "CH:1, CH:3", and 0 gives an empty string.
QString ChannelList(unsigned channels)
{
    QStringList entries;
    for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel)
        if (channels & (1u << channel))
            entries << Tr("CH") + ":" + QString::number(channel + 1);
    return entries.join(", ");
}

} // namespace

// Starts a backup, but only when the attached working set already has an entry in the settings.
// The work itself happens in onTimeout; this merely picks the operation and arms the timer.
void KeltoSetupDialog::onBackupConfigClick()
{
    // A step other than 0 means a sequence is under way. The buttons stay enabled until a file is
    // chosen, so this test is what keeps a second sequence from starting before that.
    if (m_step != 0)
        return;
    CKeltoConfig config;
    const int serial = config.GetCurrentWSMTSerial();
    const int model = config.GetCurrentWSMTModel();
    if (!config.FindWorkingSet(serial, model, false)) {
        SMessageBoxRequest request(2, Tr("No data to save."), Tr("Please configure before saving."), Tr("OK"),
                                   QString(), QString(), 0, -1);
        Publish(std::make_shared<SMessageBoxDataMessage>(request));
        return;
    }
    // 1 stands for backup and 2 for restore. Step 2 and selectConfigFile branch on this value, so
    // it must be set before the timer first fires.
    m_operation = 1;
    m_step = 1;
    m_pTimer->start(kStepMs);
}

// Starts a restore. Unlike the backup it does not ask for an existing working set, since the file
// may bring one that the settings do not hold yet.
void KeltoSetupDialog::onRestoreConfigClick()
{
    if (m_step != 0)
        return;
    m_operation = 2;
    m_step = 1;
    m_pTimer->start(kStepMs);
    m_changed = true;
}

// Runs one step per timer tick. Step 1 clears the state and step 2 picks the file. A backup then
// goes through 3 (request values), 4 (poll) and 5 (write file); a restore through 6 (merge) and 7
// (mark calibrations for sending). Both finish in 8. State that must outlive a tick is kept in
// members, because the locals are new each time.
void KeltoSetupDialog::onTimeout()
{
    CKeltoConfig config;
    // A step that breaks without choosing a successor ends the sequence. A cancelled file
    // selection in step 2 uses this: the result text is still empty, so the sequence closes
    // without a message.
    int next = 8;
    switch (m_step) {
    case 1:
        // Leftovers of an earlier run must go first: m_restored decides whether step 7 runs,
        // m_restartPending whether the dialog closes at the end, and a non-empty m_resultText
        // whether a message appears.
        m_restored = false;
        m_restartPending = false;
        m_fileName.clear();
        m_resultText.clear();
        m_folder.clear();
        m_displayFolder.clear();
        m_readChannels = 0;
        next = 2;
        break;
    case 2:
        if (!selectConfigFile().isEmpty()) {
            setSequenceButtonsEnabled(false);
            next = m_operation == 1 ? 3 : 6;
        }
        break;
    case 3:
        // Calibration values are optional for a backup. With no channel that has a material, or
        // with no manager, the sequence goes straight to writing the file.
        next = 5;
        if (config.CountChannelsWithMaterial() < 1)
            break;
        if (!m_pKelto) {
            CProgramLog::Log(eLogWarning, "Kelto backup: no manager, the calibration parameters are not read");
            break;
        }
        m_readChannels = 0;
        for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
            if (config.ChannelHasMaterial(channel)) {
                m_pKelto->RequestCalibrationValues(channel);
                // Remembers which channels were asked, so that step 4 waits for and reports on
                // exactly these, even though it runs in later ticks.
                m_readChannels |= 1u << channel;
            }
        }
        // Taken from the manager's clock because step 4 subtracts it from the same clock; another
        // time source would make the difference meaningless.
        m_readStartMs = m_pKelto->Now();
        m_pStatusText->setText(Tr("Reading\ncalibrations..."));
        next = 4;
        break;
    case 4: {
        next = 5;
        // The pointer is tested again at each poll. Without a manager the file is still written,
        // with the calibration parameters the settings already hold.
        if (!m_pKelto) {
            m_readChannels = 0;
            break;
        }
        bool all = true;
        for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel)
            if ((m_readChannels & (1u << channel)) && !m_pKelto->AreCalibrationValuesReceived(channel))
                all = false;
        // Poll again until every channel answered or the wait is over.
        if (!all && m_pKelto->Now() - m_readStartMs < kCalibrationWaitMs) {
            next = 4;
            break;
        }
        // Every requested channel ends up in exactly one of these two masks. If channels 1 to 3
        // were asked and 2 stayed silent, stored is 5 and missing is 2, reported as "CH:1, CH:3"
        // and "CH:2".
        unsigned stored = 0;
        unsigned missing = 0;
        for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
            if (!(m_readChannels & (1u << channel)))
                continue;
            SCalibrationParameters values;
            // Only a complete answer is stored, and never one of all zeros:
            // the settings keep what they held otherwise.
            if (m_pKelto->AreCalibrationValuesReceived(channel) && m_pKelto->GetReportedCalibration(channel, values) &&
                !CKelto::IsCalibrationParametersEmpty(values)) {
                // Has to happen before step 5, which writes the working set from the settings to
                // the file; values stored later would not be in the backup.
                CKelto::SaveCalibrationParameters(channel, values);
                stored |= 1u << channel;
            } else {
                missing |= 1u << channel;
                CProgramLog::Log(eLogWarning, "Kelto backup: no calibration parameters from the master for channel %d",
                                 channel + 1);
            }
        }
        // Assigned, not appended, because this is the first text of the backup's report.
        // backupConfig adds its own lines when it succeeds and replaces the whole text when it
        // fails.
        m_resultText = Tr("Configuration saved") + ".\n" + Tr("Calibration parameters") + ": " + ChannelList(stored) + "\n";
        if (missing)
            m_resultText += Tr("Calibration parameters not read") + ": " + ChannelList(missing) + "\n";
        m_readChannels = 0;
        break;
    }
    case 5:
        m_pStatusText->setText(Tr("Busy..."));
        backupConfig();
        next = 8;
        break;
    case 6:
        m_pStatusText->setText(Tr("Busy..."));
        restoreConfig();
        // Step 7 follows only when the current working set was replaced. Adding or updating an
        // inactive one leaves m_restored false and ends the sequence.
        next = m_restored ? 7 : 8;
        break;
    case 7:
        m_pStatusText->setText(Tr("Writing") + "\n" + Tr("calibrations") + "...");
        for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
            // A channel without a material gives a null node here and is skipped, so it is never
            // marked for sending.
            ConfigItem* node = config.ChannelHasMaterial(channel) ? config.GetChannelNode(channel) : nullptr;
            if (!node)
                continue;
            // The manager sends the stored parameters at its next start;
            // a channel whose stored parameters are all zero sends none.
            SCalibrationParameters values;
            if (CKelto::LoadCalibrationParameters(channel, values))
                node->setBool("send_calibration_value", true);
            else
                CProgramLog::Log(eLogInfo, "Kelto restore: channel %d has no calibration parameters to send",
                                 channel + 1);
        }
        next = 8;
        break;
    default:
        next = 8;
        break;
    }
    // Tests the step that has just run, not the next one. Choosing 8 therefore arms the timer once
    // more, and the tick after that passes through the default case and falls into the closing
    // part below.
    if (m_step != 8) {
        m_step = next;
        m_pTimer->start(kStepMs);
        return;
    }

    // The end of every sequence.
    if (m_restartPending) {
        m_resultText += "\n\n" + Tr("The plugin will be restarted.");
        setRestartRequired(true);
    }
    // Needed on each way out, including cancel and error, because step 2 disabled the buttons once
    // a file was chosen.
    setSequenceButtonsEnabled(true);
    m_pStatusText->clear();
    m_operation = 0;
    m_step = 0;
    if (!m_resultText.isEmpty())
        CMessageBox::Information(this, m_resultText, CMessageBox::eOk);
    if (m_restartPending)
        onOkClick();
}

// Creates the outer folder before the one inside it, each only if absent. It runs ahead of the
// file dialog, so that the dialog has a folder to list and to save into.
void KeltoSetupDialog::createSaveFolder()
{
    const QString vrc = Platform::Path(QString(kCardFolder) + kVrcFolder);
    if (!QDir(vrc).exists())
        MakePath(QDir(vrc));
    const QString saved = vrc + kSavedFolder;
    if (!QDir(saved).exists())
        MakePath(QDir(saved));
}

// Lets the operator choose a file and leaves the name in m_fileName, the real folder in m_folder
// and the readable one in m_displayFolder for the later steps. Returns an empty string when the
// dialog is not accepted, which step 2 takes as the end of the sequence.
QString KeltoSetupDialog::selectConfigFile()
{
    CKeltoConfig config;
    const QString serialText = QString::number(config.GetCurrentWSMTSerial());
    const QString filter = "*.cfg";
    m_folder = Platform::Path(QString(kCardFolder) + kVrcFolder + kSavedFolder);
    // The folder as the operator knows it: from the card's top.
    const QString card = kCardFolder;
    // Starts the search before the closing slash, so it finds the slash ahead of the last folder
    // name. "/mnt/cardext/Tillnav/" has 21 characters; searching back from index 19 finds index
    // 12, and the operator sees "/Tillnav/VRC/Saved Configurations/".
    const int cut = card.lastIndexOf('/', card.size() - 2);
    m_displayFolder = card.mid(cut < 0 ? 0 : cut) + kVrcFolder + kSavedFolder;
    createSaveFolder();

    CSaveKeltoConfigDialog form(nullptr);
    QString proposal;
    if (m_operation == 1) {
        QString stamp = CurrentDateTimeStamp();
        // FAT and Windows file names may not contain a colon, so the time stamp cannot be used as
        // it comes.
        stamp.replace(':', '_').replace('.', '_');
        proposal = stamp + "_" + config.GetCurrentWSMTModelCode() + "-" + serialText + ".cfg";
        form.setMode(CSaveKeltoConfigDialog::eModeSave);
    } else {
        form.setMode(CSaveKeltoConfigDialog::eModeRestore);
    }
    form.setFileName(proposal);
    form.setFolder(m_folder);
    form.setFilter(filter);
    form.fillList();
    m_fileName = form.exec() == 1 ? form.getFileName() : QString();
    return m_fileName;
}

// Writes the current working set and the materials list to the chosen file and completes the
// result text. It runs after the calibration step, so the settings already hold any values read
// from the master.
void KeltoSetupDialog::backupConfig()
{
    CKeltoConfig config;
    const int serial = config.GetCurrentWSMTSerial();
    const int model = config.GetCurrentWSMTModel();
    ConfigItem* workingSet = config.FindWorkingSet(serial, model, false);
    ConfigItem* materials = config.GetMaterialsNode();
    const int count = CountMaterials(materials);
    const std::string path = (m_folder + m_fileName).toStdString();
    // The null tests come first, so Write is not called without both nodes. For a backup this flag
    // just selects the success or error text; step 5 goes to the end either way.
    m_restored = workingSet && materials && KeltoSavedConfiguration::Write(path, workingSet, materials);
    if (m_restored) {
        // The text still carries the placeholders here; both outcomes share the replacement after
        // the branches.
        m_resultText += Tr("Serial number") + ": " + QString::number(serial) + "\n" + Tr("Materials") + ": " +
                        QString::number(count) + "\n" + Tr("File and location: %SRC% in %DST%");
        CProgramLog::Log(eLogDetail, "Kelto backup config file %s saved to %s", m_fileName.toLocal8Bit().constData(),
                         m_folder.toLocal8Bit().constData());
    } else {
        m_resultText = Tr("An error occurred trying to save %SRC% to %DST%.");
        CProgramLog::Log(eLogDetail, "Error saving Kelto backup config file %s to %s",
                         m_fileName.toLocal8Bit().constData(), m_folder.toLocal8Bit().constData());
    }
    m_resultText.replace("%SRC%", m_fileName).replace("%DST%", m_displayFolder);
}

// Checks the file, asks the operator how to use it, merges the working set and then the materials,
// and composes the report. m_restored becomes true only if the current working set was replaced;
// that also triggers the materials question, step 7 and the restart.
void KeltoSetupDialog::restoreConfig()
{
    using namespace KeltoSavedConfiguration;
    m_restartPending = false;
    const QString name = m_fileName;
    CKeltoConfig config;
    int materialsRestored = 0;
    int fileMaterials = 0;
    // True once the outcome is settled and its message is set, which skips the whole merge.
    bool decided = false;
    if (name.isEmpty()) {
        m_resultText = Tr("The file name is not valid.");
        decided = true;
    }

    SConfiguration saved;
    if (!decided) {
        std::string why;
        const std::string path = (m_folder + name).toStdString();
        if (Read(path, saved, why) != EReadResult::Loaded) {
            // A file that fails its checks is not used at all.
            CProgramLog::Log(eLogWarning, "Kelto config file %s not used: %s", path.c_str(), why.c_str());
            m_resultText = Tr("The file") + " " + name + " " + Tr("could not be loaded.");
            decided = true;
        }
    }

    if (!decided) {
        const int serial = saved.serial;
        const int model = saved.model;
        fileMaterials = saved.materialCount;
        // Must be captured before the materials loop below, which takes the nodes out of
        // saved.materials one by one. The remapping at the end still needs the file's original
        // order.
        const MaterialKeys fileKeys = KeysOf(saved.materials);
        const int currentModel = config.GetCurrentWorkingSetModel();
        const int currentSerial = config.GetCurrentWSMTSerial();
        // The serial of the working set the file went into, -1 for none.
        int appliedSerial = -1;
        // Detaches the working set from the file's tree and hands over ownership, so it may be
        // called once per restore. Each branch below calls it at most once, and changes to
        // saved.workingSet have to come before the call.
        auto take = [&saved]() { return std::unique_ptr<ConfigItem>(saved.tree->takeChild(saved.workingSet)); };

        // The order of the tests matters: wrong model, unusable serial, same serial, then a
        // different serial. With 100 attached and 200 in the file, the operator is first offered
        // to replace 100. A "no" does not end the restore: it goes on to update 200 if that is in
        // the list, or to add it if not.
        if (model != currentModel) {
            m_resultText = name + " " + Tr("does not contain a valid model type.");
        } else if (serial < 1) {
            m_resultText = Tr("No valid serial number found in") + " " + name;
        } else if (serial == currentSerial) {
            if (!Ask(this, Tr("You are about to overwrite the current Working Set configuration.") +
                               Tr("This will also update calibration parameters and materials.") + "\n\n" +
                               Tr("Are you sure?"))) {
                m_resultText = Tr("Nothing done.");
            } else if (config.MergeWorkingSet(take(), false)) {
                m_resultText = Tr("Current working set has been updated with the configuration from ") + name + ".";
                m_restartPending = m_restored = true;
                appliedSerial = serial;
            } else {
                m_resultText = Tr("Error attempting to update current working set.");
            }
        } else if (Ask(this, Tr("The serial number of the Working Set being restored does not match the serial number "
                                "of the attached WSMT.") +
                                 "\n\n" +
                                 Tr("Do you wish to replace the current working set configuration with the "
                                    "configuration from") +
                                 " " + name + "?" + "\n\n" +
                                 Tr("(The current serial number will be retained, but calibration parameters and "
                                    "materials will be updated)."))) {
            // Done before the merge, so that the file's configuration lands on the attached
            // working set's entry and not on one with the file's serial.
            saved.workingSet->setInt("WSMT_serial", currentSerial);
            if (config.MergeWorkingSet(take(), false)) {
                m_resultText = Tr("Current working set has been updated with the configuration from ") + name + ". " +
                               Tr("Current serial number has been retained.");
                m_restartPending = m_restored = true;
                // The merged node now bears the current serial, so the remapping below must look
                // it up by that and not by the file's.
                appliedSerial = currentSerial;
            } else {
                m_resultText = Tr("Error attempting to update current working set with working set ") + "(" +
                               QString::number(serial) + ") " + Tr("from") + " " + name;
            }
        } else if (config.FindWorkingSet(serial, model, false)) {
            // Reached only after the operator declined to replace the current working set. Neither
            // m_restored nor m_restartPending is set here, so the materials are not offered and
            // nothing restarts.
            if (Ask(this, Tr("The serial number of the Working Set being restored") + " (" + QString::number(serial) +
                              ") " +
                              Tr("does exist in your list of working sets, but it is not currently active.") + "\n\n" +
                              Tr("Do you wish to update this inactive working set with the configuration from") + " " +
                              name + "?" + "\n")) {
                if (config.MergeWorkingSet(take(), false)) {
                    m_resultText = Tr("The inactive working set has been updated.");
                    appliedSerial = serial;
                } else {
                    m_resultText = Tr("Error updating inactive working set with serial number") +
                                   QString::number(serial) + ".";
                }
            }
        } else if (config.MergeWorkingSet(take(), true)) {
            // No entry with this serial and model existed, so the merge was called with true and
            // made a new one. The channel materials of the new entry are still remapped below.
            appliedSerial = serial;
            CMessageBox::Information(this,
                                     Tr("The working set with serial number") + " " + QString::number(serial) + " " +
                                         Tr("has been added to your list of working sets.") + "\n\n" +
                                         Tr("The current working set remains unchanged."),
                                     CMessageBox::eOk);
        } else {
            m_resultText = Tr("Error adding inactive working set with serial number") + QString::number(serial) + ".";
        }

        // The materials, when the current working set was replaced.
        if (m_restored && fileMaterials > 0 &&
            Ask(this, Tr("The configuration being restored contains") + " " + QString::number(fileMaterials) + " " +
                          Tr("materials.") + "\n\n" + Tr("Restore the materials as well? (Recommended)"))) {
            // Always looks at the first child, since each pass takes that child out of the list;
            // walking by a rising index would skip every second entry.
            while (ConfigItem* material = saved.materials->getChild(0)) {
                std::unique_ptr<ConfigItem> node(saved.materials->takeChild(material));
                // Other nodes are dropped: the unique_ptr deletes them at the end of the pass, and
                // they do not count as restored.
                if (node->getName() != "material")
                    continue;
                // Name and type are read before the node is moved into the settings; afterwards
                // the pointer is empty.
                const QString materialName = QString::fromStdString(node->getString("name", ""));
                const int type = node->getInt("type", 0);
                bool ok = false;
                // A material counts as known when both name and type match. Merging does not
                // lengthen the list, so it works even when the list is full; only a new entry
                // needs a free place.
                if (config.FindMaterial(materialName, type)) {
                    ok = config.MergeMaterial(std::move(node));
                } else if (CountMaterials(config.GetMaterialsNode()) < kMostMaterials) {
                    ok = config.AddMaterial(std::move(node));
                } else {
                    CProgramLog::Log(eLogWarning, "Kelto restore: material \"%s\" not added, the list holds %d already",
                                     materialName.toLocal8Bit().constData(), kMostMaterials);
                }
                materialsRestored += ok ? 1 : 0;
            }
        }
        // The restored channels name their materials by the file's
        // positions: point them at the same materials in the stored list.
        if (appliedSerial != -1)
            config.RemapChannelMaterials(config.FindWorkingSet(appliedSerial, model, false), fileKeys);
    }

    if (!m_restored) {
        CProgramLog::Log(eLogDetail, "Kelto config not restored from file %s/%s", m_folder.toLocal8Bit().constData(),
                         name.toLocal8Bit().constData());
        // Also added after an inactive working set was updated or added, where it is true of the
        // current one. m_resultText may be empty at this point.
        m_resultText += "\n\n" + Tr("The current configuration has not been changed.");
        return;
    }
    CProgramLog::Log(eLogDetail, "Kelto config restored from file %s/%s", m_folder.toLocal8Bit().constData(),
                     name.toLocal8Bit().constData());
    m_pPluginNode = config.GetPluginNode();
    config.UpgradeConfiguration();
    updateSummary();
    m_resultText += "\n\n";
    // Compares with the count stated by the file. For 10 in the file, 10 merged gives the number,
    // 0 (also when the operator declined) gives "No materials", and 8 gives the text about
    // problems. A file without materials reports 0 restored.
    if (materialsRestored == fileMaterials)
        m_resultText += Tr("%NUM% materials were restored.").replace("%NUM%", QString::number(materialsRestored)) + "\n";
    else if (materialsRestored == 0)
        m_resultText += Tr("No materials were restored.");
    else
        m_resultText += Tr("Some problems were encountered restoring the materials.");
    CProgramLog::Log(eLogDetail, "%d materials were restored.", materialsRestored);
}

// OK is included because it must not close the dialog while a sequence still has steps to run on
// its timer.
void KeltoSetupDialog::setSequenceButtonsEnabled(bool enabled)
{
    m_pOk->setEnabled(enabled);
    m_pBackupConfig->setEnabled(enabled);
    m_pRestoreConfig->setEnabled(enabled);
}
