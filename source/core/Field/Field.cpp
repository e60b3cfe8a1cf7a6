/*
 * Opens a field by client, farm, field and event name, or by bare folder path, and keeps its
 * origin, pause point, settings, map features and extents until it closes. The four-name open
 * makes the folders, opens the event record, restores the origin, then the pause point that
 * depends on it, and loads the features last. Closing runs the other way: features and field.xml
 * are written while the folder path is still known, and only then is the memory cleared. The
 * origin lives in the name of an empty .pos file and is recorded once. Writes ask first whether
 * the card is ready.
 */
#include "core/Field/Field.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <tinyxml2.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <mutex>

extern CDispatcher g_Dispatcher;

namespace {

// Heights below this are no height: the origin is two-dimensional.
const double kMinimumHeight = 1.0;
// A fix farther than this from a 2-D origin does not give it its height.
const double kUpgradeRadius = 9999.0;
// A device path; DataRoot() passes it through Platform::Path before use, so other code must not
// build paths from this constant directly.
const char* const kDataRoot = "/mnt/cardext/Tillnav/Data";

// Guards the two callbacks below, which may be set and read from different threads. It is not
// recursive, so a callback must not be called while it is held.
std::mutex g_hookLock;
// The field whose event folder bare file names go into: the one the system
// made (the latest one made, in tests).
std::atomic<CField*> s_pEventFileField{nullptr};
CField::FieldChooser g_chooser;
CField::ReceiverRtkQuery g_rtkQuery;

// Text for the log's %s arguments and for file names. The returned array is a temporary that lives
// to the end of the full expression, so constData() may be used inside the call but not be kept in
// a pointer.
QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

// The one question asked before the card is changed, also used as the precondition for making
// folders.
bool CardWritable()
{
    return FieldFiles::CardReady();
}

// Writes bytes to path through a temporary file beside it and one rename,
// so that a pulled card leaves the old file or the new one.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes)
{
    if (!CardWritable())
        return false;
    const QString temporary = path + ".tmp";
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure just as an error does, and flush() pushes Qt's buffer out
    // so that a full card shows up here and not after the rename.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The card is asked a second time because it may have been pulled during the write. On failure
    // the temporary file goes and the old file at path stays as it was.
    if (!written || !CardWritable() || !RenameFileReplacing(temporary, path)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

QString ElementText(tinyxml2::XMLElement* parent, const char* name)
{
    if (!parent)
        return QString();
    tinyxml2::XMLElement* e = parent->FirstChildElement(name);
    return e && e->GetText() ? QString::fromUtf8(e->GetText()) : QString();
}

} // namespace

CField::CField()
{
    CProgramLog::Log(eLogTrace2, "CField::CField()");
    FPL_ClearPausePosition();
    s_pEventFileField.store(this);
    // The callbacks look the field up through the atomic pointer on each call and do not capture
    // this. After the field is gone they find null and answer with an empty result, and a field
    // made later takes over.
    CEventRecord::SetActiveLineSource([] {
        CField* field = s_pEventFileField.load();
        return field ? field->ActiveLineNames() : SActiveLineNames();
    });
    // The row varieties of a section layout join the open event's
    // materials: the layout keeps the event's copy, whose index the
    // coverage records carry.
    CSectionLayout::SetVarietyRegistrar([](CVariety* variety) -> CVariety* {
        CField* field = s_pEventFileField.load();
        if (!field || !field->m_open || !field->m_eventOpen)
            return nullptr;
        return field->m_eventRecord.RegisterVariety(variety);
    });
}

// Close() comes first, while this field is still the registered one. The exchange clears the
// pointer only if it still names this field, so destroying an older field does not unregister a
// newer one.
CField::~CField()
{
    Close();
    CField* self = this;
    if (s_pEventFileField.compare_exchange_strong(self, nullptr))
        CSectionLayout::SetVarietyRegistrar(nullptr);
    CProgramLog::Log(eLogTrace2, "CField::~CField(void)");
}

void CField::SetFieldChooser(FieldChooser chooser)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_chooser = std::move(chooser);
}

CField::FieldChooser CField::GetFieldChooser()
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    return g_chooser;
}

void CField::SetReceiverRtkQuery(ReceiverRtkQuery query)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_rtkQuery = std::move(query);
}

QString CField::DataRoot()
{
    return Platform::Path(QString::fromLatin1(kDataRoot));
}

// Accepts a name only as a single path component of a FAT card: "North 40" passes, while "A/B",
// "..", ".hidden", "North " and an empty name do not. Control characters and names over 200
// characters are refused as well. Event file names go through the same test.
bool CField::IsSafeFolderName(const QString& name)
{
    if (name.isEmpty() || name.startsWith('.') || name.size() > 200)
        return false;
    static const QString kIllegal = QStringLiteral("/\\<>:\"|?*");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kIllegal.contains(c))
            return false;
    }
    // FAT drops trailing blanks and dots, which would name another folder.
    return !name.endsWith(' ') && !name.endsWith('.');
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CField::Open(const QString& folder)
{
    Close();
    if (!QDir(folder).exists()) {
        CProgramLog::Log(eLogError, "Field folder %s not found", Local(folder).constData());
        return false;
    }
    m_folder = QDir(folder).absolutePath();
    m_pauseFile = m_folder + "/Pause.loc";
    m_fieldInfo.m_origin.Clear();
    // The local plane of the previous field has to go before RestoreOrigin(), or positions would
    // still be converted around the old origin.
    FPL_ltp_clear_origin();
    RestoreOrigin();
    m_open = true;
    return true;
}

// Takes the origin from the .pos file and makes it the centre of the local plane; without a
// readable file it changes nothing. Callers clear the old plane first, and the check at the end
// reports a plane that was not set.
void CField::RestoreOrigin()
{
    CPosition stored;
    if (!ReadOriginFile(m_folder, stored))
        return;
    const LLAPoint lla = stored.GetLLA();
    CProgramLog::Log(eLogTrace2, "Field Origin: %s", stored.ToLLAString().c_str());
    m_fieldInfo.m_origin.SetLLA(lla.latitude, lla.longitude, lla.altitude, true);
    CProgramLog::Log(eLogDetail, "Restoring Field Origin: %s", m_fieldInfo.m_origin.ToLLAString().c_str());
    if (!FPL_ltp_origin_is_set())
        PelvanAssertFailed("FPL_ltp_origin_is_set()", __FILE__, __LINE__);
}

// False leaves the field closed, since m_open is set only after the folder and the event are
// there. The result of loading features is not part of the answer, so a field without features
// opens normally.
bool CField::Open(const QString& client, const QString& farm, const QString& field, const QString& event)
{
    if (m_open)
        Close();
    if (!OpenFieldFolder(client, farm, field))
        return false;
    if (!OpenEvent(event))
        return false;
    m_openTime = QDateTime::currentDateTime();
    FPL_ltp_clear_origin();
    m_fieldInfo.m_origin.Clear();
    CPosition stored;
    if (ReadOriginFile(m_folder, stored)) {
        // The pause point comes after the origin because its local coordinates are computed from
        // it. Without a usable origin the pause file is not read at all.
        RestoreOrigin();
        ReadPauseFile();
    }
    if (g_pPreferences) {
        g_pPreferences->m_client.Set(client.toStdString());
        g_pPreferences->m_farm.Set(farm.toStdString());
        g_pPreferences->m_field.Set(field.toStdString());
        g_pPreferences->m_event.Set(event.toStdString());
    }
    // LoadFeatures() and GetFieldOrigin() refuse to work on a closed field, so the flag must be
    // set before the features are loaded.
    m_open = true;
    LoadFeatures();
    return true;
}

// An existing folder is a success even when the card cannot be written. mkdir makes one level
// only, so the parent must exist already.
bool CField::MakeFolder(const QString& path, bool cardWritable)
{
    if (QDir(path).exists())
        return true;
    if (!cardWritable)
        return false;
    return QDir().mkdir(path);
}

// Sets the names and the folder path, makes missing folders and reads the field's settings. It
// answers false whenever the card is not ready, even if the folders all exist, and the caller then
// stops.
bool CField::OpenFieldFolder(const QString& client, const QString& farm, const QString& field)
{
    bool result = CardWritable();
    CProgramLog::Log(eLogDebug, "Opening Field %s \\ %s \\ %s", Local(client).constData(), Local(farm).constData(),
                     Local(field).constData());
    m_eventRecord.m_Client = client;
    m_eventRecord.m_Farm = farm;
    m_eventRecord.m_Field = field;
    m_fieldInfo.m_name = field;
    m_fieldInfo.m_bHasABLines = m_fieldInfo.m_bHasSwaths = false;
    m_fieldInfo.m_origin.Clear();
    m_fieldInfo.m_events.clear();
    // Emptied before the names are checked, so that a refused name leaves no path of the previous
    // field behind; OpenEvent() refuses an empty folder.
    m_folder.clear();
    for (const QString* name : {&client, &farm, &field}) {
        if (!IsSafeFolderName(*name)) {
            CProgramLog::Log(eLogError, "Not a folder name: \"%s\"", Local(*name).constData());
            return false;
        }
    }
    const QString root = DataRoot();
    const QString fieldPath = root + "/" + client + "/" + farm + "/" + field;
    // A second guard after the name check. The slash after the root matters: without it a sibling
    // such as "DataOld" would pass as being inside "Data".
    if (!QDir::cleanPath(fieldPath).startsWith(root + "/")) {
        CProgramLog::Log(eLogError, "Field folder outside the data folder: %s", Local(fieldPath).constData());
        return false;
    }
    // The card's own tree first (it holds the data folder).
    if (!QDir(root).exists() && result)
        QDir().mkpath(root);
    // From the top down, because MakeFolder() makes a single level. One failure turns the result
    // false, but the loop goes on and the settings below are still set up.
    for (const QString& folder :
         {root, root + "/" + client, root + "/" + client + "/" + farm, fieldPath}) {
        if (!MakeFolder(folder, result))
            result = false;
    }
    m_folder = fieldPath;
    ReadOriginFile(m_folder, m_fieldInfo.m_origin);
    m_pauseFile = m_folder + "/Pause.loc";
    // Access paths of a field without settings start empty, not with the
    // last field's.
    FPL_SetAccessPaths(0.0, 0, 0, 0);
    FPL_SetAccessPathGuideTo(0);
    // The defaults for a field without field.xml. They come before the load, which replaces them
    // with what the file holds.
    m_RTKNetId = 0;
    m_bUseReceiverRTKNetId = false;
    if (QFileInfo::exists(m_folder + "/field.xml"))
        LoadFieldXml(m_folder + "/field.xml");
    return result;
}

// Makes the event folder inside the field folder and opens the event record there. It needs the
// path set by OpenFieldFolder(). A record that fails to open is only logged and the event still
// counts as open; a folder that cannot be made fails the call.
bool CField::OpenEvent(const QString& event)
{
    CProgramLog::Log(eLogDebug, "Opening Event %s", Local(event).constData());
    m_eventRecord.m_Event = event;
    m_eventOpen = false;
    if (!IsSafeFolderName(event) || m_folder.isEmpty()) {
        CProgramLog::Log(eLogError, "Not a folder name: \"%s\"", Local(event).constData());
        return false;
    }
    const QString folder = m_folder + "/" + event;
    const bool result = MakeFolder(folder, CardWritable());
    if (!result)
        return false;
    // The event name was stored in the record above; Open() is given the field folder, not the
    // event folder.
    m_eventRecord.ResetForOpen();
    if (!m_eventRecord.Open(m_folder))
        CProgramLog::Log(eLogDebug, "Opening Event %s with ERROR", Local(event).constData());
    m_eventOpen = true;
    return true;
}

// Does nothing on a field that is not open, so Open() and the destructor may call it freely.
void CField::Close()
{
    if (!m_open)
        return;
    if (!m_eventOpen) {
        // A folder opened by path: no settings or records of its own.
        m_open = false;
        m_fieldInfo.m_origin.Clear();
        m_folder.clear();
        return;
    }
    // Features and settings are written before ClearFieldData(), which deletes the features and
    // empties m_folder. SaveFieldXml() must also come before m_RTKNetId is reset, since it stores
    // that number.
    StoreFeatures();
    SaveFieldXml(m_folder + "/field.xml");
    m_open = false;
    m_RTKNetId = 0;
    m_eventRecord.Close();
    // The names are still in the record after its Close(); they go with Clear() in
    // ClearFieldData().
    CProgramLog::Log(eLogDebug, "Field Closed: %s \\ %s \\ %s \\ %s", Local(m_eventRecord.m_Client).constData(),
                     Local(m_eventRecord.m_Farm).constData(), Local(m_eventRecord.m_Field).constData(),
                     Local(m_eventRecord.m_Event).constData());
    ClearFieldData();
}

// Puts the memory back to the state of no field, in the last step of Close(). Whatever needs the
// folder path, the event record or the features has to be done before it.
void CField::ClearFieldData()
{
    m_open = false;
    m_eventOpen = false;
    m_RTKNetId = 0;
    m_eventRecord.Clear();
    m_folder.clear();
    {
        // Other threads read the stored swaths under the field's lock.
        QMutexLocker guard(&m_mutex);
        m_activeSwathIndex = -1;
        m_guidedSwathRecord = 0;
        m_swathList.clear();
        m_freeFormLines.clear();
    }
    // Only the memory is cleared. Pause.loc stays on the card, so the next open of this field
    // finds the pause point again; ClearPausePosition() is what removes the file.
    m_pausePosition.Clear();
    m_pauseHeading = 1e308;
    m_pauseSwath = 2147483647;
    FPL_ClearPausePosition();
    m_bHasOriginFile = false;
    // The map must not fit the next field to this one's ground.
    ClearExtents();
    m_prescriptions.Clear();
    ClearDesign();
    CloseGradeonSystem();
    m_pointFeatures.DeleteAll();
    m_lineFeatures.DeleteAll();
    m_areaFeatures.DeleteAll();
}

// ---------------------------------------------------------------------------
// Map features

bool CField::LoadFeatures()
{
    m_pointFeatures.DeleteAll();
    m_lineFeatures.DeleteAll();
    m_areaFeatures.DeleteAll();
    m_featureAreaTotal.store(0.0);
    if (!m_open)
        return false;
    bool any = m_lineFeatures.LoadAll();
    // LoadAll() stands on the left of || so that it runs even when an earlier set has already
    // loaded something; swapped, the short circuit would skip it.
    any = m_areaFeatures.LoadAll() || any;
    any = m_pointFeatures.LoadAll() || any;
    CProgramLog::Log(eLogDebug, "Features loaded: %d points, %d lines, %d areas", m_pointFeatures.GetNumFeatures(),
                     m_lineFeatures.GetNumFeatures(), m_areaFeatures.GetNumFeatures());
    return any;
}

// Reads lines and areas again from the card; points are left alone. A set with pending writes is
// skipped, because those features exist only in memory and DeleteAll() would lose them.
bool CField::ReloadLineAndAreaFeatures()
{
    if (!m_open)
        return false;
    bool any = false;
    if (m_lineFeatures.GetPendingCount() == 0) {
        m_lineFeatures.DeleteAll();
        any = m_lineFeatures.LoadAll();
    }
    if (m_areaFeatures.GetPendingCount() == 0) {
        m_areaFeatures.DeleteAll();
        any = m_areaFeatures.LoadAll() || any;
    }
    return any;
}

// Writes the most recent line and area, then tries again what failed earlier, including a write
// that failed just before. Points get only the retry: writing the most recent point stores it
// again on every call, so calling it here would duplicate the record.
bool CField::StoreFeatures()
{
    bool ok = m_lineFeatures.WriteMostRecentFeature();
    // The call stands left of && so that one failure does not keep the other sets from being
    // written.
    ok = m_areaFeatures.WriteMostRecentFeature() && ok;
    ok = m_pointFeatures.RetryPendingWrites() && ok;
    ok = m_lineFeatures.RetryPendingWrites() && ok;
    ok = m_areaFeatures.RetryPendingWrites() && ok;
    if (!ok)
        CProgramLog::Log(eLogError, "Some map features could not be stored: %d points, %d lines, %d areas",
                         m_pointFeatures.GetPendingCount(), m_lineFeatures.GetPendingCount(),
                         m_areaFeatures.GetPendingCount());
    return ok;
}

// Empty unless both the field and the event are open; a folder opened by path has no event folder.
QString CField::GetEventFolderPath() const
{
    if (!m_open || !m_eventOpen || m_folder.isEmpty())
        return QString();
    return m_folder + "/" + m_eventRecord.m_Event;
}

// Turns a bare file name into a path in the open event's folder, making the folder if it has gone:
// "x.txt" becomes "<field folder>/<event>/x.txt". On failure the name is left unchanged and the
// assertion reports it.
bool CField::MakeEventFilePath(QString& fileName)
{
    CField* field = s_pEventFileField.load();
    bool pathOK = false;
    if (field) {
        const QString folder = field->GetEventFolderPath();
        if (!folder.isEmpty() && field->MakeFolder(folder, CardWritable()) && IsSafeFolderName(fileName)) {
            fileName = folder + "/" + fileName;
            pathOK = true;
        }
    }
    if (!pathOK || fileName.lastIndexOf('/') <= 0)
        PelvanAssertFailed("pathOK && (FileName.findRev(\"/\") > 0)", __FILE__, __LINE__);
    return pathOK;
}

// The counterpart of SetEventAttributes(): an attribute added to one has to be added to the other,
// or it is lost when a caller reads, edits and writes back.
void CField::GetEventAttributes(SEventInfo& i) const
{
    const CEventRecord& r = m_eventRecord;
    i.m_operator = r.m_Operator;
    i.m_OpEPA = r.m_OpEPA;
    i.m_HarvestYr = r.m_HarvestYr;
    i.m_FarmLoc = r.m_FarmLoc;
    i.m_Vehicle = r.m_Vehicle;
    i.m_Implement = r.m_Implement;
    i.m_AppMethod = r.m_AppMethod;
    i.m_WindSpeed = r.m_WindSpeed;
    i.m_WGSpeed = r.m_WGSpeed;
    i.m_WDirection = r.m_WDirection;
    i.m_SkyCond = r.m_SkyCond;
    i.m_Soil = r.m_Soil;
    i.m_SoilType = r.m_SoilType;
    i.m_Temper = r.m_Temper;
    i.m_Humidity = r.m_Humidity;
    i.m_Crop = r.m_Crop;
    i.m_Pest = r.m_Pest;
    i.m_Custom1 = r.m_Custom1;
    i.m_Custom2 = r.m_Custom2;
    i.m_Custom3 = r.m_Custom3;
    i.m_Custom4 = r.m_Custom4;
    i.m_Material = r.m_Material;
}

void CField::SetEventAttributes(const SEventInfo& i)
{
    CEventRecord& r = m_eventRecord;
    r.m_Operator = i.m_operator;
    r.m_OpEPA = i.m_OpEPA;
    r.m_HarvestYr = i.m_HarvestYr;
    r.m_FarmLoc = i.m_FarmLoc;
    r.m_Vehicle = i.m_Vehicle;
    r.m_Implement = i.m_Implement;
    r.m_AppMethod = i.m_AppMethod;
    r.m_WindSpeed = i.m_WindSpeed;
    r.m_WGSpeed = i.m_WGSpeed;
    r.m_WDirection = i.m_WDirection;
    r.m_SkyCond = i.m_SkyCond;
    r.m_Soil = i.m_Soil;
    r.m_SoilType = i.m_SoilType;
    r.m_Temper = i.m_Temper;
    r.m_Humidity = i.m_Humidity;
    r.m_Crop = i.m_Crop;
    r.m_Pest = i.m_Pest;
    r.m_Custom1 = i.m_Custom1;
    r.m_Custom2 = i.m_Custom2;
    r.m_Custom3 = i.m_Custom3;
    r.m_Custom4 = i.m_Custom4;
    // The material goes through the record's own setter, unlike the plain members above.
    r.SetMaterial(i.m_Material);
}

// ---------------------------------------------------------------------------
// field.xml

void CField::LoadFieldXml(const QString& path)
{
    m_bUseReceiverRTKNetId = true;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(Local(path).constData()) != tinyxml2::XML_SUCCESS) {
        CProgramLog::Log(eLogError, "Error loading field.xml file.");
        return;
    }
    tinyxml2::XMLElement* root = document.FirstChildElement("field");
    if (!root)
        return;
    bool ok = false;
    const int id = ElementText(root->FirstChildElement("gps_rtk_setting"), "RTKNetId").trimmed().toInt(&ok);
    if (ok && id >= 1 && id <= 250) {
        m_RTKNetId = id;
        m_bUseReceiverRTKNetId = false;
        SGPSConfigurationInfo info;
        info.m_RTKNetworkID = id;
        // A field's own network number is announced as soon as it is read, so that listeners hear
        // of it while the field is still opening.
        g_Dispatcher.Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSFieldNetworkId, info));
    }
    tinyxml2::XMLElement* paths = root->FirstChildElement("access_paths");
    // A missing access_paths element gives null here, which ElementText() turns into empty text
    // and so into zeros.
    const double width = ElementText(paths, "width").trimmed().toDouble();
    const int period = ElementText(paths, "period").trimmed().toInt();
    const int offset = ElementText(paths, "offset").trimmed().toInt();
    const int ordinal = ElementText(paths, "ABOrdinal").trimmed().toInt();
    const int guideTo = ElementText(paths, "GuideTo").trimmed().toInt();
    FPL_SetAccessPaths(std::isfinite(width) ? width : 0.0, period, offset, ordinal);
    FPL_SetAccessPathGuideTo(guideTo < 0 ? 0u : static_cast<unsigned>(guideTo));
}

// Builds the document from nothing, so an element that is not added here does not survive a save.
// New settings need a line both here and in LoadFieldXml().
bool CField::SaveFieldXml(const QString& path)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("field");
    document.InsertEndChild(root);
    double width = 0.0;
    int period = 0, offset = 0, ordinal = 0;
    FPL_GetAccessPaths(&width, &period, &offset, &ordinal);
    tinyxml2::XMLElement* paths = document.NewElement("access_paths");
    root->InsertEndChild(paths);
    auto add = [&document](tinyxml2::XMLElement* parent, const char* name, const QString& text) {
        tinyxml2::XMLElement* e = document.NewElement(name);
        e->SetText(text.toUtf8().constData());
        parent->InsertEndChild(e);
    };
    add(paths, "width", QString::asprintf("%f", width));
    add(paths, "offset", QString::asprintf("%i", offset));
    add(paths, "period", QString::asprintf("%i", period));
    add(paths, "ABOrdinal", QString::asprintf("%i", ordinal));
    add(paths, "GuideTo", QString::asprintf("%i", static_cast<int>(FPL_GetAccessPathGuideTo())));
    int id = m_RTKNetId;
    ReceiverRtkQuery query;
    {
        // The query is copied under the lock and called outside it, so that it may take its time
        // or set a hook itself without a deadlock.
        std::lock_guard<std::mutex> lock(g_hookLock);
        query = g_rtkQuery;
    }
    int configured = 0;
    // The field's own number wins over the receiver's. A field with 17 keeps 17 while the receiver
    // reports 42; a field without a number stores 42. Numbers outside 1 to 250 are not stored.
    if (query && query(configured) && (m_bUseReceiverRTKNetId || m_RTKNetId == 0))
        id = configured;
    if (id >= 1 && id <= 250) {
        tinyxml2::XMLElement* rtk = document.NewElement("gps_rtk_setting");
        root->InsertEndChild(rtk);
        add(rtk, "RTKNetId", QString::asprintf("%i", id));
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    if (!ReplaceFileContents(path, QByteArray(printer.CStr()))) {
        CProgramLog::Log(eLogDetail, "Error saving field.xml file.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Origin

bool CField::GetFieldOrigin(CPosition& origin) const
{
    const bool has = m_open && !m_fieldInfo.m_origin.IsNull();
    CProgramLog::Log(eLogTrace2, "Field Origin: %s (%s)", m_fieldInfo.m_origin.ToLLAString().c_str(),
                     has ? "OK" : "NULL");
    if (has)
        origin = m_fieldInfo.m_origin;
    return has;
}

// The origin in memory changes in any case; the result tells only whether it was recorded on the
// card.
bool CField::SetFieldOrigin(const CPosition& position)
{
    m_fieldInfo.m_origin = position;
    m_fieldInfo.m_origin.UpdateLLA();
    return RecordFieldOrigin(m_fieldInfo.m_origin);
}

// Records an origin only for a field that has no .pos file yet, so an existing origin is never
// replaced here; Upgrade2DPosFile() is the one place that changes it.
bool CField::RecordFieldOrigin(const CPosition& origin)
{
    if (m_folder.isEmpty() || !FindOriginFile().isEmpty())
        return false;
    const LLAPoint lla = origin.GetLLA();
    // Written as negated comparisons so that NaN, for which each comparison is false, is refused
    // too.
    if (!(std::fabs(lla.longitude) <= 180.0) || !(std::fabs(lla.latitude) <= 90.0) ||
        !(std::fabs(lla.altitude) <= 9999.0))
        return false;
    if (FPL_ltp_origin_is_set()) {
        // The distance from the origin of the plane in use. At 600 east and 0 north it is 600,
        // over the limit of 500, and the operator is asked to reopen the field, which builds the
        // plane anew around the recorded origin.
        const ENUPoint enu = origin.GetENU();
        const double d = std::sqrt(enu.east * enu.east + enu.north * enu.north + enu.up * enu.up);
        if (d > 500.0) {
            SMessageBoxRequest request(1, "For best guidance results please close & reopen this field.", QString(),
                                       QString(), QString(), QString(), 0, -1);
            request.SetID(57420);
            g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
        }
    } else {
        PelvanAssertFailed("FPL_ltp_origin_is_set()", __FILE__, __LINE__);
    }
    const QString path = QDir(m_folder).absolutePath() + "/" + OriginFileName(origin);
    if (QFileInfo::exists(path) || !CardWritable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogError, "Could not create position file: %s", Local(path).constData());
        return false;
    }
    // The file stays empty: its name alone carries the origin.
    file.close();
    m_bHasOriginFile = true;
    CProgramLog::Log(eLogDetail, "Recorded %cD Field Origin: %s", lla.altitude < kMinimumHeight ? '2' : '3',
                     origin.ToLLAString().c_str());
    WriteKml(m_folder + "/origin.kml", "Field Origin", origin);
    return true;
}

// Takes the first .pos name in case-insensitive order, the same choice as FindOriginFile(). The
// flag tells that a file exists, even when its name cannot be read as a position; the position is
// then cleared and the result is false.
bool CField::ReadOriginFile(const QString& folder, CPosition& position)
{
    const QStringList names =
        QDir(folder).entryList(QStringList() << "*.pos", QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_bHasOriginFile = !names.isEmpty();
    if (names.isEmpty()) {
        position.Clear();
        return false;
    }
    return ParseOriginFileName(names.first(), position);
}

// Gives a two-dimensional origin the height of a fix and keeps its latitude and longitude, so that
// recorded work does not shift. For example "-93.12345E45.50000N.pos" with a fix 80 m away at
// 312.6 m becomes "-93.12345E45.50000N312H.pos".
bool CField::Upgrade2DPosFile(const CPosition& position)
{
    if (!m_open || m_fieldInfo.m_origin.IsNull())
        return false;
    const LLAPoint old = m_fieldInfo.m_origin.GetLLA();
    const LLAPoint fix = position.GetLLA();
    if (!(old.altitude < kMinimumHeight) || !(fix.altitude >= kMinimumHeight) || fix.altitude > 9999.0)
        return false;
    // Both points are put at the same height so that the distance compares ground positions only.
    CPosition flat;
    flat.SetLLA(fix.latitude, fix.longitude, old.altitude, false);
    CPosition oldFlat;
    oldFlat.SetLLA(old.latitude, old.longitude, old.altitude, false);
    double distance = 0.0, azimuth = 0.0;
    CPosition::GeodesicInverse(oldFlat, flat, distance, azimuth);
    if (!(distance < kUpgradeRadius))
        return false;
    if (!CardWritable() || !QDir(m_folder).exists())
        return false;
    CProgramLog::Log(eLogDetail, "Updating 2D Field Origin: %s", m_fieldInfo.m_origin.ToLLAString().c_str());
    // The new file is written before the old one goes, so that a failed
    // write never leaves the field without its origin.
    CPosition upgraded;
    upgraded.SetLLA(old.latitude, old.longitude, fix.altitude, false);
    const QString newName = OriginFileName(upgraded);
    QFile created(m_folder + "/" + newName);
    if (!created.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogError, "Could not create position file: %s", Local(created.fileName()).constData());
        return false;
    }
    created.close();
    const QStringList all = QDir(m_folder).entryList(QStringList() << "*.pos", QDir::Files);
    // The old names have to go: without a height the name has '.' where the new one has a digit,
    // sorts first and would be read again at the next open.
    for (const QString& name : all) {
        if (name != newName)
            QFile::remove(m_folder + "/" + name);
    }
    m_fieldInfo.m_origin.SetLLA(old.latitude, old.longitude, fix.altitude, true);
    CProgramLog::Log(eLogDetail, "Recorded 3D Field Origin: %s", m_fieldInfo.m_origin.ToLLAString().c_str());
    WriteKml(m_folder + "/origin.kml", "Field Origin", m_fieldInfo.m_origin);
    return true;
}

QString CField::FindOriginFile() const
{
    if (m_folder.isEmpty())
        return QString();
    const QStringList names =
        QDir(m_folder).entryList(QStringList() << "*.pos", QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names.isEmpty() ? QString() : names.first();
}

// Longitude, E, latitude, N, then the height in whole metres and H. Signs are kept, so west is a
// negative number before E. A height of 250.7 gives "N250H"; one of 0.4 gives "N0H", shortened to
// "N". ParseOriginFileName() must read whatever is changed here.
QString CField::OriginFileName(const CPosition& origin)
{
    const LLAPoint lla = origin.GetLLA();
    const int height = lla.altitude < kMinimumHeight ? 0 : static_cast<int>(lla.altitude);
    QString name = QString::asprintf("%0.5lfE%0.5lfN%dH.pos", lla.longitude, lla.latitude, height);
    name.replace("N0H", "N");
    return name;
}

bool CField::ParseOriginFileName(const QString& name, CPosition& origin)
{
    const int e = name.indexOf('E');
    const int n = name.indexOf('N');
    const int h = name.indexOf('H');
    // A missing N gives -1, which is below e, so this one test also refuses names without N.
    if (e < 0 || n < e) {
        origin.Clear();
        return false;
    }
    bool okLon = false, okLat = false, okHeight = true;
    const double longitude = name.left(e).toDouble(&okLon);
    const double latitude = name.mid(e + 1, n - e - 1).toDouble(&okLat);
    double height = 0.0;
    // Without an H the height stays 0, the two-dimensional case. With five decimals in both
    // coordinates, as OriginFileName() writes them, the H is always beyond position 12.
    if (h > 12)
        height = name.mid(n + 1, h - n - 1).toDouble(&okHeight);
    if (!okLon || !okLat || !okHeight || !IsValidLLA(latitude, longitude, height)) {
        origin.Clear();
        return false;
    }
    origin.SetLLA(latitude, longitude, height, false);
    return true;
}

// ---------------------------------------------------------------------------
// Pause point

bool CField::ReadPauseFile()
{
    if (QFileInfo::exists(m_pauseFile) && CardWritable()) {
        QFile file(m_pauseFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QString line = QString::fromLatin1(file.readLine(256));
        file.close();
        // The order is swath, latitude, longitude, heading, as WritePauseFile() writes it. A token
        // missing at the end reads as 0.
        const QStringList tokens = line.simplified().split(' ', Qt::SkipEmptyParts);
        auto token = [&tokens](int i) { return i < tokens.size() ? tokens[i] : QString("0"); };
        m_pauseSwath = token(0).toInt();
        const double latitude = token(1).toDouble();
        const double longitude = token(2).toDouble();
        m_pauseHeading = token(3).toDouble();
        if (!IsValidLLA(latitude, longitude, 0.0) || !std::isfinite(m_pauseHeading)) {
            CProgramLog::Log(eLogError, "Unreadable pause file %s", Local(m_pauseFile).constData());
            m_pausePosition.Clear();
            // This heading and the largest int as swath together stand for no pause point; the
            // same pair is set wherever the pause point is cleared.
            m_pauseHeading = 1e308;
            m_pauseSwath = 2147483647;
            FPL_ClearPausePosition();
            return false;
        }
        m_pausePosition.SetLLA(latitude, longitude, 0.0, true);
        FPL_VehicleFix fix = {};
        fix.position = m_pausePosition.GetLLA();
        fix.local = m_pausePosition.GetENU();
        fix.heading = m_pauseHeading;
        fix._enu_Nature = 2;
        FPL_SetPausePosition(&fix);
        return true;
    }
    m_pausePosition.Clear();
    m_pauseHeading = 1e308;
    m_pauseSwath = 2147483647;
    FPL_ClearPausePosition();
    return true;
}

void CField::SetPausePosition(const CPosition& position, double heading, int swath)
{
    m_pausePosition = position;
    m_pauseHeading = heading;
    m_pauseSwath = swath;
    // Comes before the fix is filled in, because WritePauseFile() brings the latitude and
    // longitude up to date even when it then writes nothing.
    WritePauseFile();
    FPL_VehicleFix fix = {};
    fix.position = m_pausePosition.GetLLA();
    fix.local = m_pausePosition.GetENU();
    fix.heading = heading;
    fix._enu_Nature = 2;
    FPL_SetPausePosition(&fix);
}

// Writes only where no pause file exists; ClearPausePosition() removes the old one. Latitude and
// longitude keep twelve significant digits, which leaves at least nine decimals of a degree.
bool CField::WritePauseFile()
{
    m_pausePosition.UpdateLLA();
    if (m_pauseFile.isEmpty() || QFileInfo::exists(m_pauseFile) || !CardWritable())
        return false;
    const LLAPoint lla = m_pausePosition.GetLLA();
    char line[160];
    std::snprintf(line, sizeof line, "%d %.12g %.12g %.12g\n", m_pauseSwath, lla.latitude, lla.longitude,
                  m_pauseHeading);
    QFile file(m_pauseFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool ok = file.write(line) == static_cast<qint64>(std::strlen(line));
    file.close();
    return ok;
}

// Clears the pause point in memory, on the card and in the guidance library; without the removal,
// the next open would bring it back.
void CField::ClearPausePosition()
{
    m_pausePosition.Clear();
    m_pauseHeading = 1e308;
    m_pauseSwath = 2147483647;
    if (!m_pauseFile.isEmpty() && CardWritable())
        QFile::remove(m_pauseFile);
    FPL_ClearPausePosition();
}

// ---------------------------------------------------------------------------
// Boundary and KML

bool CField::StoreBoundary(const SFieldBoundary& boundary, const QString& name)
{
    if (m_folder.isEmpty())
        return false;
    CAreaFeatureDbfFile table;
    CShapeFileGroup group(5, &table);
    const QString base = m_folder + "/Boundary";
    if (!group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        return false;
    const QString simplified = (name.simplified().isEmpty() ? QString("Boundary") : name.simplified());
    // The number is one more than the records already there, so "  North  40 " as the third record
    // becomes "North 40 3". An empty name becomes "Boundary".
    const QString finalName = simplified + " " + QString::number(group.GetRecordCount() + 1);
    const QDateTime now = QDateTime::currentDateTime();
    table.ClearRecordBuffer();
    table.SetFeatureDate(now);
    table.SetFeatureTime(now);
    table.SetVersion("5.20");
    table.SetId(6);
    table.SetName(finalName);
    table.SetArea(boundary.m_area);
    table.SetPerimeter(boundary.m_perimeter);
    table.SetSwathsIn(g_pPreferences && g_pPreferences->m_headlands.Get() != 0 ? 1 : 0);
    table.SetDist1(boundary.m_distance);
    table.SetDist2(0.0);
    CProgramLog::Log(eLogDebug, "Stored Boundary \"%s\" of %d points", Local(finalName).constData(),
                     static_cast<int>(boundary.m_points.size()));
    bool result = !boundary.m_points.empty();
    C2DPositionVector ring;
    ring.reserve(boundary.m_points.size());
    for (std::size_t i = 0; i < boundary.m_points.size(); ++i) {
        const CPosition& p = boundary.m_points[i];
        // One null point refuses the whole boundary: a ring with a point left out would enclose a
        // different area than the one stored with it.
        if (p.IsNull()) {
            result = false;
            continue;
        }
        const LLAPoint lla = p.GetLLA();
        // Longitude comes first, as x, and latitude second, as y.
        ring.push_back(C2DPosition(lla.longitude, lla.latitude));
        CProgramLog::Log(eLogTraceAll, "Point %2d: %s  vs  %.7f %.7f", static_cast<int>(i), p.ToLLAString().c_str(),
                         lla.latitude, lla.longitude);
    }
    if (result && CardWritable())
        result = group.WriteShape(&ring, false, nullptr);
    else
        result = false;
    group.Close();
    return result;
}

void CField::WriteKml(const QString& path, const QString& description, const CPosition& position)
{
    if (position.IsNull())
        return;
    WriteKml(path, description, position.GetLLA());
}

void CField::WriteKml(const QString& path, const QString& description, const LLAPoint& lla)
{
    if (!std::isfinite(lla.latitude) || !std::isfinite(lla.longitude) || !std::isfinite(lla.altitude))
        return;
    // KML wants longitude before latitude. Positions within range and up to 9999 m high fit the
    // limit below: "-179.123456789,-89.123456789,9999.123" has 37 characters. Longer text means a
    // number out of range, and no file is written.
    const QString coordinates = QString::asprintf("%.9f,%.9f,%.3f", lla.longitude, lla.latitude, lla.altitude);
    if (coordinates.size() > 39)
        return;
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* kml = document.NewElement("kml");
    document.InsertEndChild(kml);
    tinyxml2::XMLElement* placemark = document.NewElement("Placemark");
    kml->InsertEndChild(placemark);
    auto add = [&document](tinyxml2::XMLElement* parent, const char* name, const QString& text) {
        tinyxml2::XMLElement* e = document.NewElement(name);
        // A null string makes a container element such as Point; an empty string that is not null
        // still gets a text node.
        if (!text.isNull())
            e->SetText(text.toUtf8().constData());
        parent->InsertEndChild(e);
        return e;
    };
    add(placemark, "name", m_fieldInfo.m_name.isEmpty() ? m_eventRecord.m_Field : m_fieldInfo.m_name);
    add(placemark, "description", description);
    tinyxml2::XMLElement* point = add(placemark, "Point", QString());
    add(point, "coordinates", coordinates);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    if (!ReplaceFileContents(path, QByteArray(printer.CStr())))
        CProgramLog::Log(eLogDetail, "Error saving kml file: %s", Local(path).constData());
}

// ---------------------------------------------------------------------------
// Geometry

void ComputeAreaAndPerimeterENU(const std::vector<ENUPoint>& points, double& area, double& perimeter)
{
    area = 0.0;
    perimeter = 0.0;
    if (points.size() < 4)
        return;
    double dmd = 0.0, previousDeparture = 0.0, sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = FPL_Distance2D(&points[i - 1], &points[i]);
        double departure = 0.0, latitudePart = 0.0;
        // Two equal points in a row have no heading; the leg then adds nothing, but the running
        // distance below still takes up the previous departure.
        if (d != 0.0) {
            perimeter += d;
            const double h = FPL_Heading(&points[i - 1], &points[i]);
            departure = d * std::sin(h);
            latitudePart = d * std::cos(h);
        }
        // A square of side 10 walked north, east, south and west has distances 0, 10, 20, 10 and
        // north parts 10, 0, -10, 0. The sum is -200, half of it without the sign is 100, and
        // either direction of travel gives the same area.
        dmd = dmd + previousDeparture + departure;
        sum += latitudePart * dmd;
        previousDeparture = departure;
    }
    area = std::fabs(sum / 2.0);
}

// Works in local plane coordinates, so the points must have been converted around the same origin.
void ComputeAreaAndPerimeter(const std::vector<CPosition>& points, double& area, double& perimeter)
{
    std::vector<ENUPoint> local;
    local.reserve(points.size());
    for (const CPosition& p : points)
        local.push_back(p.GetENU());
    ComputeAreaAndPerimeterENU(local, area, perimeter);
}

// A copy made under the extents' own lock, so the caller can use it while another thread extends
// them.
CBoundingRect CField::GetExtents() const
{
    QMutexLocker guard(&m_extentsMutex);
    return m_extents;
}

void CField::ExtendExtents(const CBoundingRect& rect)
{
    QMutexLocker guard(&m_extentsMutex);
    m_extents.Extend(rect);
}

void CField::ClearExtents()
{
    QMutexLocker guard(&m_extentsMutex);
    m_extents = CBoundingRect();
}

// ---- prescriptions

void CField::ImportPrescriptions()
{
    SPrescriptionFieldAccess access;
    CPosition origin;
    access.m_bHasOrigin = GetFieldOrigin(origin);
    const CBoundingRect extents = GetExtents();
    // Extents that are not valid yet are not passed on; the import then sees the default extent.
    if (extents.IsValid())
        access.m_Extent = CRectExtent(extents.GetMinX(), extents.GetMinY(), extents.GetMaxX(), extents.GetMaxY());
    // Lets the import give a field its origin. The callback captures this field and may be used
    // only while the field lives. As in SetFieldOrigin(), the origin in memory changes even when
    // the record on the card is refused.
    access.recordOrigin = [this](const CPosition& position) {
        m_fieldInfo.m_origin = position;
        return RecordFieldOrigin(position);
    };
    m_prescriptions.SelectAndImport(access);
}
