// The implements list of the application object: loading from and saving to
// the configuration group "implements", the one-time take-over of the legacy
// text file and the import of implements written on a computer.

#include "core/PelvanApp.h"

#include "utilities/Configuration.h"
#include "core/DeviceThread.h"
#include "core/Operations/Implement.h"
#include "core/ImplementFiles.h"
#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// All three go through Platform::Path before use. The "_old" name doubles as the mark that the
// legacy take-over has been done.
const char* const kLegacyFile = "/mnt/cardext/Tillnav/implements_KVD.txt";
const char* const kLegacyFileOld = "/mnt/cardext/Tillnav/implements_KVD.txt_old";
const char* const kImportFile = "/mnt/cardext/Tillnav/implements.txt";

bool CardReady()
{
    return CDeviceThread::externalCardReady();
}

std::string ConfigKey(const char* path)
{
    return std::string(path);
}

} // namespace

// Can be null for a moment while another thread replaces the list: ClearImplements sets the
// pointer to null until SelectLoadedImplement sets it again, and RemoveImplement does so briefly
// for the current implement.
CImplement* CPelvanApplication::GetCurrentImplement() const
{
    CImplement* current = m_currentImplement.load();
    if (!current)
        PELVAN_ASSERT(m_currentImplement != 0);
    return current;
}

CImplement* CPelvanApplication::GetImplement(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_implements.size())) {
        PELVAN_ASSERT(index < (int)m_implements.size());
        return nullptr;
    }
    return m_implements.at(index);
}

// Empties the list without freeing anything. Callers follow it with SelectLoadedImplement, since
// until then there is no current implement.
void CPelvanApplication::ClearImplements()
{
    // Goes first, so that the current pointer never names an implement that has already left the
    // list.
    m_currentImplement = nullptr;
    // Other threads may still be reading the implement that was current.
    m_retiredImplements.append(m_implements);
    m_implements.clear();
}

// Makes the implement at the stored position current. Needs a filled list, or an empty one, which
// gets one default implement.
void CPelvanApplication::SelectLoadedImplement()
{
    int index = g_pPreferences ? g_pPreferences->m_fileIndex.Get() : 0;
    // With an empty list each index is out of range, so index is 0 by the time the default
    // implement is appended and at(index) finds it. A stored 5 with three implements likewise
    // falls back to 0, and the preference is corrected to match.
    if (index < 0 || index >= static_cast<int>(m_implements.size())) {
        index = 0;
        if (g_pPreferences)
            g_pPreferences->m_fileIndex.Store(0);
    }
    if (m_implements.isEmpty())
        m_implements.append(new CImplement());
    m_currentImplement = m_implements.at(index);
}

// Rebuilds the list from the configuration, in stored order, because the selected implement is
// remembered by its position. Without a configuration root the result is a single default
// implement.
void CPelvanApplication::LoadImplements()
{
    ClearImplements();
    ConfigItem* root = CSystem::getConfigRoot();
    ConfigItem* group = root ? root->getItem("implements", true) : nullptr;
    for (int i = 0; group && i < group->getChildCount(); ++i) {
        ConfigItem* node = group->getChild(i);
        if (!node)
            continue;
        auto* implement = new CImplement();
        implement->setName(QString::fromLatin1(node->getItem("name", true)->getStringValue().c_str()));
        implement->setWidth(node->getItem("width", true)->getDoubleValue());
        // Looked up with false so that a missing entry can be told from a stored number: it then
        // counts as one row.
        ConfigItem* rows = node->getItem("rows", false);
        implement->setRows(rows ? rows->getIntValue() : 1);
        implement->setAntennaLeftRightOffset(node->getItem("antenna_offset.left_right", true)->getDoubleValue());
        implement->setAntennaFrontBackOffset(node->getItem("antenna_offset.front_back", true)->getDoubleValue());
        // Anything other than "fixed", including an empty or unknown text, loads as towed.
        implement->setMountType(node->getItem("mount_type", true)->getStringValue() == "fixed"
                                    ? CImplement::eFixedMount
                                    : CImplement::eTowedMount);
        if (ConfigItem* sections = node->getItem("sections", false)) {
            int j = 0;
            // k walks all children and j counts the real sections, so children with other names
            // leave no gap in the numbering. The stored "sections.count" is not used here, and
            // sections beyond kMaxSections are dropped.
            for (int k = 0; k < sections->getChildCount() && j < CImplement::kMaxSections; ++k) {
                ConfigItem* section = sections->getChild(k);
                if (!section || section->getName() != "section")
                    continue;
                // The count has to grow before the width of section j is set. Section 0 needs a
                // count of 1, section 1 a count of 2.
                if (implement->getSectionCount() != j + 1)
                    implement->setSectionCount(j + 1);
                implement->setSectionWidth(j, section->getDoubleValue());
                ++j;
            }
        }
        if (node->getItem("fence_sections", false)) {
            implement->setLeftFenceSection(node->getItem("fence_sections.left_fence_section", true)->getBoolValue());
            implement->setRightFenceSection(node->getItem("fence_sections.right_fence_section", true)->getBoolValue());
        }
        m_implements.append(implement);
    }
    SelectLoadedImplement();
}

// Writes the whole list back under the same keys that LoadImplements reads. List order is kept,
// since the stored selection is a position in it.
void CPelvanApplication::SaveImplements()
{
    ConfigItem* root = CSystem::getConfigRoot();
    if (!root)
        return;
    ConfigItem* group = root->getItem("implements", true);
    // The old nodes go before the new ones are added; otherwise a save would append the list to
    // the one already stored.
    group->removeChild(std::string("implement"));
    for (CImplement* implement : m_implements) {
        auto* node = new ConfigItem("implement");
        node->setString(ConfigKey("mount_type"),
                        std::string(implement->getMountType() == CImplement::eFixedMount ? "fixed" : "towed"));
        node->setString(ConfigKey("name"), implement->getName());
        node->setDouble(ConfigKey("width"), implement->getWidth());
        node->setDouble(ConfigKey("antenna_offset.left_right"), implement->getAntennaLeftRightOffset());
        node->setDouble(ConfigKey("antenna_offset.front_back"), implement->getAntennaFrontBackOffset());
        node->setInt(ConfigKey("rows"), implement->getRows());
        node->setInt(ConfigKey("sections.count"), implement->getSectionCount());
        node->setBool(ConfigKey("fence_sections.left_fence_section"), implement->hasLeftFenceSection());
        node->setBool(ConfigKey("fence_sections.right_fence_section"), implement->hasRightFenceSection());
        ConfigItem* sections = node->getItem("sections", true);
        // One "section" child per width, in order. Their number is what gives the section count on
        // the next load.
        for (int i = 0; i < implement->getSectionCount(); ++i) {
            auto* section = new ConfigItem("section");
            section->setDoubleValue(implement->getSectionWidth(i));
            sections->addChild(section);
        }
        group->addChild(node);
    }
    CSystem::saveConfiguration();
}

// Reads the legacy records into a new list. False when the file cannot be read:
// the current list is then left as it is.
bool CPelvanApplication::MigrateLegacyImplements()
{
    const QString path = Platform::Path(kLegacyFile);
    if (!CardReady())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Unable to open Pelvan implement file: %s", path.toLatin1().constData());
        return false;
    }
    CProgramLog::Log(eLogTrace, "Open File %s", path.toLatin1().constData());
    // Read completely before the current list is touched, so the early returns above leave it
    // alone. The legacy records then replace the list; they are not merged into it.
    QList<CImplement*> read = ReadLegacyImplements(file);
    file.close();
    CProgramLog::Log(eLogTrace, "Close File %s", path.toLatin1().constData());

    ClearImplements();
    m_implements = read;
    SelectLoadedImplement();
    return !m_implements.isEmpty();
}

// Does its work once: as long as the "_old" file exists, a legacy file put back on the card is
// ignored.
void CPelvanApplication::MigrateLegacyImplementsFile()
{
    const std::string legacy = Platform::Path(std::string(kLegacyFile));
    const std::string old = Platform::Path(std::string(kLegacyFileOld));
    std::error_code ec;
    // With the error code given, exists() does not throw; a card that cannot be queried simply
    // looks like one without a legacy file.
    if (!std::filesystem::exists(legacy, ec) || std::filesystem::exists(old, ec))
        return;
    // The file is moved aside and the list saved only after a good read, so
    // an unreadable card never costs the operator the implements.
    if (!MigrateLegacyImplements())
        return;
    if (std::rename(legacy.c_str(), old.c_str()) != 0)
        CProgramLog::Log(eLogWarning, "Unable to rename %s", legacy.c_str());
    SaveImplements();
}

// Adds the implements from the import file behind those already in the list, so existing positions
// and the current implement do not change. False means the card or the file was not available;
// true says only that the file was read, even if no line of it was usable.
bool CPelvanApplication::ImportImplementsFile()
{
    const QString path = Platform::Path(kImportFile);
    if (!CardReady())
        return false;
    CProgramLog::Log(eLogTrace, "Open File %s", path.toLatin1().constData());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Unable to open KV implement file");
        return false;
    }
    const SImplementImport import = ReadImplementImport(file);
    file.close();
    CProgramLog::Log(eLogTrace, "Close File %s", path.toLatin1().constData());

    const double factor = import.metresPerUnit;
    int skipped = 0;
    for (const SImplementImportLine& entry : import.lines) {
        const QString& name = entry.name;
        bool exists = false;
        // Entries added earlier in this loop are in m_implements too, so a name that appears twice
        // in the file is taken the first time and skipped the second. The comparison is
        // case-sensitive.
        for (CImplement* implement : m_implements)
            exists = exists || implement->getName() == name;
        if (exists) {
            ++skipped;
            continue;
        }
        // Tested after the name, so a malformed line with a known name counts as skipped and is
        // not logged as unparsable.
        if (!entry.valid) {
            CProgramLog::Log(eLogWarning, "Unable to parse implement specification \"%s\"", entry.line.toLatin1().constData());
            continue;
        }
        const int rows = entry.rows;
        const double rowWidth = entry.rowWidth;
        const double offset = entry.offset;
        const double applicationWidth = entry.applicationWidth;
        const QByteArray nameText = name.toLatin1();
        // With fewer than four fields there was no application width in the line; the value is 0
        // and the log leaves it out. The values are logged here in file units and again below in
        // metres.
        if (entry.fieldCount < 4)
            CProgramLog::Log(eLogInfo, "\"%s\" Row Width %7.3f, Offset %7.3f", nameText.constData(), rowWidth, offset);
        else
            CProgramLog::Log(eLogInfo, "\"%s\" Row Width %7.3f, Application Width %7.3f, Offset %7.3f", nameText.constData(),
                             rowWidth, applicationWidth, offset);
        auto* implement = new CImplement();
        implement->setName(name);
        // The file gives the width of one row, the implement holds the full width: 16 rows of 30
        // inches are 30 * 0.0254 * 16, about 12.19 m.
        implement->setWidth(rowWidth * factor * rows);
        implement->setRows(rows);
        implement->setAntennaLeftRightOffset(offset * factor);
        implement->setAntennaFrontBackOffset(0.0);
        implement->setSectionWidth(-1, applicationWidth * factor);
        implement->setSectionCount(1);
        implement->setMountType(CImplement::eFixedMount);
        m_implements.append(implement);
        if (entry.fieldCount < 4)
            CProgramLog::Log(eLogInfo, "\"%s\" Row  Width %7.3f, Offset %7.3f (m)", nameText.constData(), rowWidth * factor,
                             offset * factor);
        else
            CProgramLog::Log(eLogInfo, "\"%s\" Row Width %7.3f, Application Width %7.3f, Offset %7.3f (m)",
                             nameText.constData(), rowWidth * factor, applicationWidth * factor, offset * factor);
    }

    // One message for the whole import instead of one per line. The count is put in after
    // translation, so a translation can place %COUNT% where its sentence needs it.
    if (skipped > 0) {
        QString text = tr("Skipped %COUNT% implements due to name conflict");
        text.replace("%COUNT%", QString::number(skipped));
        SMessageBoxRequest request(2, QString(), text, QString(), QString(), QString(), 0, -1);
        g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
        CProgramLog::Log(eLogInfo, "%s", text.toLatin1().constData());
    }
    SaveImplements();
    return true;
}

// The new implement becomes current at once, at the end of the list. The list keeps the pointer,
// so the caller must not delete it, and nothing is written to the configuration until
// SaveImplements is called.
CImplement* CPelvanApplication::AddImplement()
{
    auto* implement = new CImplement();
    m_implements.append(implement);
    m_currentImplement = implement;
    return implement;
}

// A pointer that is not in the list is ignored. When the current implement is removed, the first
// remaining one takes over: with A and B, removing B while it is current selects A. Removing the
// last one leaves a fresh default implement.
void CPelvanApplication::RemoveImplement(CImplement* implement)
{
    const int index = m_implements.indexOf(implement);
    if (index < 0)
        return;
    // Reset before the list changes; the null also tells the last step that a new current
    // implement has to be chosen.
    if (m_currentImplement.load() == implement)
        m_currentImplement = nullptr;
    m_implements.removeAt(index);
    // Other threads may be reading it: it is freed with the application.
    m_retiredImplements.append(implement);
    if (m_implements.isEmpty())
        m_implements.append(new CImplement()); // never leave the display without an implement
    if (!m_currentImplement.load())
        m_currentImplement = m_implements.first();
}

// The position is kept in the preferences, where SelectLoadedImplement looks it up after the next
// load.
void CPelvanApplication::SelectImplement(int index)
{
    if (g_pPreferences)
        g_pPreferences->m_fileIndex.Store(index);
    if (index < 0 || index >= static_cast<int>(m_implements.size())) {
        PELVAN_ASSERT(index < (int)m_implements.size());
        return; // the current implement stays
    }
    m_currentImplement = m_implements.at(index);
}
