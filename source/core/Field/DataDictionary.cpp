#include "core/Field/DataDictionary.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tinyxml2.h>

namespace {

const char* const kFolder = "/mnt/cardext/Tillnav/Data Dictionary";

const char* const kSectionNames[CDataDictionary::eSectionCount] = {
    "Client",           "Farm",           "Field",           "Event",        "Operator",
    "Operator EPA#",    "Harvest Year",   "Farm Location",   "Vehicle",      "Implement",
    "Application Method", "Wind Speed",   "Wind Gust Speed", "Wind Direction", "Sky Conditions",
    "Soil Conditions",  "Soil Type",      "Crop",            "Target Pests", "Custom1",
    "Custom2",          "Custom3",        "Custom4",         "Material",     "Stoppage Reason",
};

struct SGroup {
    const char* name;
    int section;
};
const SGroup kGroups[] = {
    {"UserClientNames", 0},           {"UserFarmNames", 1},          {"UserFieldNames", 2},
    {"UserEventNames", 3},            {"EventOperatorNames", 4},     {"EventEPANumbers", 5},
    {"EventHarvestYearNames", 6},     {"EventFarmLocationNames", 7}, {"EventVehicleNames", 8},
    {"EventImplementNames", 9},       {"EventAppMethodNames", 10},   {"EventWindDirNames", 13},
    {"EventSkyConditionsNames", 14},  {"EventSoilConditionsNames", 15}, {"EventSoilTypeNames", 16},
    {"EventCropNames", 17},           {"EventTargetPestsNames", 18}, {"EventCustom1Names", 19},
    {"EventCustom2Names", 20},        {"EventCustom3Names", 21},     {"EventCustom4Names", 22},
    {"EventAppMaterialNames", 23},
};

const QStringList& Empty()
{
    static const QStringList empty;
    return empty;
}

QString Text(const tinyxml2::XMLElement* e, const char* child)
{
    const tinyxml2::XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
    return c && c->GetText() ? QString::fromUtf8(c->GetText()) : QString();
}

struct SWalk {
    bool known = false;
    int section = -1;
};

} // namespace

CDataDictionary::CDataDictionary() : m_sections(eSectionCount), m_seen(eSectionCount) {}

void CDataDictionary::Clear()
{
    for (int i = 0; i < eSectionCount; ++i) {
        m_sections[static_cast<std::size_t>(i)].clear();
        m_seen[static_cast<std::size_t>(i)].clear();
    }
}

const QStringList& CDataDictionary::GetSection(int section) const
{
    if (section < 0 || section >= eSectionCount)
        return Empty();
    return m_sections[static_cast<std::size_t>(section)];
}

QString CDataDictionary::SectionName(int section)
{
    return section >= 0 && section < eSectionCount ? QString::fromLatin1(kSectionNames[section]) : QString();
}

int CDataDictionary::SectionOfName(const QString& name)
{
    for (int i = 0; i < eSectionCount; ++i) {
        if (name.compare(QLatin1String(kSectionNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return eNoSection;
}

int CDataDictionary::SectionOfGroup(const QString& name)
{
    for (const SGroup& g : kGroups) {
        if (name == QLatin1String(g.name))
            return g.section;
    }
    return -1;
}

void CDataDictionary::Add(int section, const QString& entry)
{
    if (section < 0 || section >= eSectionCount || entry.isEmpty())
        return;
    const std::size_t s = static_cast<std::size_t>(section);
    if (m_seen[s].contains(entry))
        return;
    m_seen[s].insert(entry);
    m_sections[s].append(entry);
}

void CDataDictionary::ReadListText(const QByteArray& text)
{
    int section = eNoSection;
    int at = 0;
    const int size = text.size();
    while (at < size) {
        // One read takes at most 127 bytes or up to a line feed.
        int end = at;
        while (end < size && end - at < 127 && text[end] != '\n')
            ++end;
        if (end < size && text[end] == '\n' && end - at < 127)
            ++end;
        QByteArray piece = text.mid(at, end - at);
        at = end;
        piece.replace('\r', QByteArray()).replace('\n', QByteArray());
        const QString line = QString::fromLatin1(piece);
        if (line.contains(';'))
            continue;
        const int open = line.indexOf('[');
        if (open >= 0) {
            int close = line.indexOf(']', open + 1);
            if (close < 0)
                close = line.size();
            section = SectionOfName(line.mid(open + 1, close - open - 1).trimmed());
            continue;
        }
        if (section == eNoSection || line.isEmpty())
            continue;
        QString entry = line;
        entry.replace('/', '_').replace('\\', '_');
        Add(section, entry);
    }
}

void CDataDictionary::ReadLdl(const QByteArray& xml)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.constData(), static_cast<std::size_t>(xml.size())) != tinyxml2::XML_SUCCESS)
        return;
    const tinyxml2::XMLElement* root = document.FirstChildElement("modeloVerdal");
    if (!root)
        return;
    const tinyxml2::XMLElement* list = root->FirstChildElement("l");
    if (!list || Text(list, "n") != QLatin1String("Opcoes")) {
        CProgramLog::Log(eLogInfo, "LDL do not have 'Opcoes'");
        return;
    }
    list = list->NextSiblingElement("l");
    if (!list || Text(list, "n") != QLatin1String("Motivos de Parada")) {
        CProgramLog::Log(eLogInfo, "LDL do not have 'Motivos de Parada'");
        return;
    }
    for (const tinyxml2::XMLElement* i = list->FirstChildElement("i"); i; i = i->NextSiblingElement("i"))
        Add(eStoppageReason, QString("%1 - %2").arg(Text(i, "c"), Text(i, "n")));
    list = list->NextSiblingElement("l");
    if (!list || Text(list, "n") != QLatin1String("Operadores")) {
        CProgramLog::Log(eLogInfo, "LDL do not have 'Operadores'");
        return;
    }
    for (const tinyxml2::XMLElement* i = list->FirstChildElement("i"); i; i = i->NextSiblingElement("i"))
        Add(eOperator, QString("%1 - %2").arg(Text(i, "c"), Text(i, "n")));
}

void CDataDictionary::ReadProfile(const QByteArray& xml)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.constData(), static_cast<std::size_t>(xml.size())) != tinyxml2::XML_SUCCESS)
        return;
    // Depth first with an explicit stack: each node carries its parent's state.
    std::vector<std::pair<const tinyxml2::XMLNode*, SWalk>> stack;
    for (const tinyxml2::XMLNode* n = document.LastChild(); n; n = n->PreviousSibling())
        stack.emplace_back(n, SWalk());
    while (!stack.empty()) {
        const tinyxml2::XMLNode* node = stack.back().first;
        SWalk state = stack.back().second;
        stack.pop_back();
        const tinyxml2::XMLElement* e = node->ToElement();
        if (!e)
            continue;
        const char* nameAttribute = e->Attribute("name");
        const QString tag = QString::fromUtf8(e->Name());
        bool visit = true;
        if (tag == "Configuration" || !nameAttribute) {
            visit = true;
        } else if (tag == "Group") {
            const QString name = QString::fromUtf8(nameAttribute);
            if (name == "Root") {
            } else if (name == "UserFieldFileNames" || name == "EventAttributes") {
                // only structures the file
            } else {
                state.section = SectionOfGroup(name);
                state.known = state.section >= 0;
            }
        } else if (tag == "String") {
            const QString text = e->GetText() ? QString::fromUtf8(e->GetText()) : QString();
            if (*nameAttribute && !text.isEmpty() && state.known)
                Add(state.section, text);
        } else if (tag == "Byte" || tag == "Short" || tag == "Integer" || tag == "Float" || tag == "Double" ||
                   tag == "Enum" || tag == "Boolean") {
        } else {
            visit = false;
        }
        if (!visit)
            continue;
        for (const tinyxml2::XMLNode* c = e->LastChild(); c; c = c->PreviousSibling())
            stack.emplace_back(c, state);
    }
}

void CDataDictionary::ReadFolder(const QString& pattern, const QString& folderIn)
{
    const QString folder = folderIn.isEmpty() ? Platform::Path(QString::fromLatin1(kFolder)) : folderIn;
    m_fileNames.clear();
    const QFileInfoList files =
        QDir(folder).entryInfoList(QStringList() << pattern, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.size() > 0)
            m_fileNames << f.fileName();
    }
    for (const QString& name : m_fileNames) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::ReadOnly)) {
            CProgramLog::Log(eLogWarning, "Unable to open data dictionary file %s. Error: %s",
                             file.fileName().toLocal8Bit().constData(), file.errorString().toLocal8Bit().constData());
            return;
        }
        ReadListText(file.readAll());
        file.close();
    }
    QFile ldl(folder + "/LDL.XML");
    if (ldl.open(QIODevice::ReadOnly))
        ReadLdl(ldl.readAll());
    QFile profile(folder + "/rwt_profile.cfg");
    if (profile.open(QIODevice::ReadOnly))
        ReadProfile(profile.readAll());
}
