// The implements list of the application object: loading from and saving to
// the configuration group "implements", the one-time take-over of the legacy
// text file and the import of implements written on a computer.

#include "PelvanApp.h"

#include "Configuration.h"
#include "DeviceThread.h"
#include "Implement.h"
#include "MessagingProtocol.h"
#include "Paths.h"
#include "PreferencesEntry.h"
#include "ProgramLog.h"
#include "System.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char* const kLegacyFile = "/mnt/cardext/Tillnav/implements_KVD.txt";
const char* const kLegacyFileOld = "/mnt/cardext/Tillnav/implements_KVD.txt_old";
const char* const kImportFile = "/mnt/cardext/Tillnav/implements.txt";
const int kMaxLineLength = 100;
const double kFeetPerMetre = 3.28083333333; // US survey feet

// One line of at most 100 characters, without tabs and line breaks; false at
// the end of the file.
bool ReadLine(QFile& file, QString& line)
{
    if (file.atEnd())
        return false;
    QByteArray bytes = file.readLine(kMaxLineLength + 1);
    if (bytes.isEmpty() && file.atEnd())
        return false;
    // Skip the rest of a line longer than we read.
    if (!bytes.endsWith('\n')) {
        while (!file.atEnd()) {
            const QByteArray rest = file.readLine(256);
            if (rest.isEmpty() || rest.endsWith('\n'))
                break;
        }
    }
    bytes.replace('\t', "").replace('\r', "").replace('\n', "");
    line = QString::fromLatin1(bytes);
    return true;
}

// Reads up to three numbers of the form "%lf,%d,%lf"; missing ones are 0.
void ScanNumbers(const QString& line, double* first, int* second, double* third)
{
    double a = 0.0;
    int b = 0;
    double c = 0.0;
    std::sscanf(line.toLatin1().constData(), "%lf,%d,%lf", &a, &b, &c);
    if (first)
        *first = a;
    if (second)
        *second = b;
    if (third)
        *third = c;
}

bool CardReady()
{
    return CDeviceThread::externalCardReady();
}

std::string ConfigKey(const char* path)
{
    return std::string(path);
}

} // namespace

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

void CPelvanApplication::ClearImplements()
{
    m_currentImplement = nullptr;
    // Other threads may still be reading the implement that was current.
    m_retiredImplements.append(m_implements);
    m_implements.clear();
}

void CPelvanApplication::SelectLoadedImplement()
{
    int index = g_pPreferences ? g_pPreferences->m_fileIndex.Get() : 0;
    if (index < 0 || index >= static_cast<int>(m_implements.size())) {
        index = 0;
        if (g_pPreferences)
            g_pPreferences->m_fileIndex.Store(0);
    }
    if (m_implements.isEmpty())
        m_implements.append(new CImplement());
    m_currentImplement = m_implements.at(index);
}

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
        ConfigItem* rows = node->getItem("rows", false);
        implement->setRows(rows ? rows->getIntValue() : 1);
        implement->setAntennaLeftRightOffset(node->getItem("antenna_offset.left_right", true)->getDoubleValue());
        implement->setAntennaFrontBackOffset(node->getItem("antenna_offset.front_back", true)->getDoubleValue());
        implement->setMountType(node->getItem("mount_type", true)->getStringValue() == "fixed"
                                    ? CImplement::eFixedMount
                                    : CImplement::eTowedMount);
        if (ConfigItem* sections = node->getItem("sections", false)) {
            int j = 0;
            for (int k = 0; k < sections->getChildCount() && j < CImplement::kMaxSections; ++k) {
                ConfigItem* section = sections->getChild(k);
                if (!section || section->getName() != "section")
                    continue;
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

void CPelvanApplication::SaveImplements()
{
    ConfigItem* root = CSystem::getConfigRoot();
    if (!root)
        return;
    ConfigItem* group = root->getItem("implements", true);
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
        CProgramLog::Log(3, "Unable to open Pelvan implement file: %s", path.toLatin1().constData());
        return false;
    }
    CProgramLog::Log(9, "Open File %s", path.toLatin1().constData());
    QList<CImplement*> read;
    QString lines[6];
    while (ReadLine(file, lines[0])) {
        for (int i = 1; i < 6; ++i) {
            if (!ReadLine(file, lines[i]))
                lines[i].clear();
        }
        auto* implement = new CImplement();
        implement->setName(lines[0]);
        double width = 0.0;
        int rows = 0;
        ScanNumbers(lines[1], &width, &rows, nullptr);
        implement->setWidth(width);
        implement->setRows(rows);
        int sections = 0;
        double sectionWidth = 0.0;
        ScanNumbers(lines[2], nullptr, &sections, &sectionWidth);
        implement->setSectionCount(sections);
        implement->setSectionWidth(-1, sectionWidth);
        double leftRight = 0.0;
        std::sscanf(lines[3].toLatin1().constData(), "%lf", &leftRight);
        implement->setAntennaLeftRightOffset(leftRight);
        const int comma = lines[5].indexOf(',');
        double unused = 0.0;
        double frontBack = 0.0;
        if (comma >= 0)
            std::sscanf(lines[5].mid(comma + 1).toLatin1().constData(), "%lf,%lf", &unused, &frontBack);
        implement->setAntennaFrontBackOffset(frontBack);
        if (!(implement->getApplicationWidth() > 0))
            PELVAN_ASSERT(implement->getApplicationWidth() > 0);
        if (implement->getRows() < 1) {
            PELVAN_ASSERT(implement->getRows() > 0);
            implement->setRows(1);
        }
        read.append(implement);
    }
    file.close();
    CProgramLog::Log(9, "Close File %s", path.toLatin1().constData());

    ClearImplements();
    m_implements = read;
    SelectLoadedImplement();
    return !m_implements.isEmpty();
}

void CPelvanApplication::MigrateLegacyImplementsFile()
{
    const std::string legacy = Platform::Path(std::string(kLegacyFile));
    const std::string old = Platform::Path(std::string(kLegacyFileOld));
    std::error_code ec;
    if (!std::filesystem::exists(legacy, ec) || std::filesystem::exists(old, ec))
        return;
    // The file is moved aside and the list saved only after a good read, so
    // an unreadable card never costs the operator the implements.
    if (!MigrateLegacyImplements())
        return;
    if (std::rename(legacy.c_str(), old.c_str()) != 0)
        CProgramLog::Log(3, "Unable to rename %s", legacy.c_str());
    SaveImplements();
}

bool CPelvanApplication::ImportImplementsFile()
{
    const QString path = Platform::Path(kImportFile);
    if (!CardReady())
        return false;
    CProgramLog::Log(9, "Open File %s", path.toLatin1().constData());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(3, "Unable to open KV implement file");
        return false;
    }
    QString unitsLine;
    QStringList entries;
    QString line;
    while (ReadLine(file, line)) {
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.left(5).compare("units", Qt::CaseInsensitive) == 0)
            unitsLine = line;
        else
            entries.append(line);
    }
    file.close();
    CProgramLog::Log(9, "Close File %s", path.toLatin1().constData());

    double factor = 1.0; // metres per file unit
    const int equals = unitsLine.indexOf('=');
    if (equals >= 0 && equals + 1 < unitsLine.size()) {
        switch (unitsLine.at(equals + 1).toLatin1()) {
        case 'f': factor = 1.0 / kFeetPerMetre; break;
        case 'i': factor = 1.0 / (kFeetPerMetre * 12.0); break;
        case 'c': factor = static_cast<double>(0.01f); break;
        default: break;
        }
    }

    int skipped = 0;
    for (const QString& entry : entries) {
        const int comma = entry.indexOf(',');
        if (comma < 0)
            continue;
        const QString name = entry.left(comma).simplified();
        bool exists = false;
        for (CImplement* implement : m_implements)
            exists = exists || implement->getName() == name;
        if (exists) {
            ++skipped;
            continue;
        }
        const QStringList fields = entry.mid(comma + 1).split(',');
        const int rows = fields.value(0).trimmed().toInt();
        const double rowWidth = fields.value(1).trimmed().toDouble();
        const double offset = static_cast<double>(static_cast<float>(fields.value(2).trimmed().toDouble()));
        const double applicationWidth = fields.value(3).trimmed().toDouble();
        if (fields.size() < 2 || rows < 1 || !(rowWidth > 0.001) || rowWidth > 100000) {
            CProgramLog::Log(3, "Unable to parse implement specification \"%s\"", entry.toLatin1().constData());
            continue;
        }
        const QByteArray nameText = name.toLatin1();
        if (fields.size() < 4)
            CProgramLog::Log(5, "\"%s\" Row Width %7.3f, Offset %7.3f", nameText.constData(), rowWidth, offset);
        else
            CProgramLog::Log(5, "\"%s\" Row Width %7.3f, Application Width %7.3f, Offset %7.3f", nameText.constData(),
                             rowWidth, applicationWidth, offset);
        auto* implement = new CImplement();
        implement->setName(name);
        implement->setWidth(rowWidth * factor * rows);
        implement->setRows(rows);
        implement->setAntennaLeftRightOffset(offset * factor);
        implement->setAntennaFrontBackOffset(0.0);
        implement->setSectionWidth(-1, applicationWidth * factor);
        implement->setSectionCount(1);
        implement->setMountType(CImplement::eFixedMount);
        m_implements.append(implement);
        if (fields.size() < 4)
            CProgramLog::Log(5, "\"%s\" Row  Width %7.3f, Offset %7.3f (m)", nameText.constData(), rowWidth * factor,
                             offset * factor);
        else
            CProgramLog::Log(5, "\"%s\" Row Width %7.3f, Application Width %7.3f, Offset %7.3f (m)",
                             nameText.constData(), rowWidth * factor, applicationWidth * factor, offset * factor);
    }

    if (skipped > 0) {
        QString text = tr("Skipped %COUNT% implements due to name conflict");
        text.replace("%COUNT%", QString::number(skipped));
        SMessageBoxRequest request(2, QString(), text, QString(), QString(), QString(), 0, -1);
        g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
        CProgramLog::Log(5, "%s", text.toLatin1().constData());
    }
    SaveImplements();
    return true;
}

CImplement* CPelvanApplication::AddImplement()
{
    auto* implement = new CImplement();
    m_implements.append(implement);
    m_currentImplement = implement;
    return implement;
}

void CPelvanApplication::RemoveImplement(CImplement* implement)
{
    const int index = m_implements.indexOf(implement);
    if (index < 0)
        return;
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
