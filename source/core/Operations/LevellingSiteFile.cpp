// The levelling site's files: the site file "Gradeon.xml", the survey text
// "MultiPlane.txt" beside it and the two map images.

#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Load looks for both survey texts in the event folder, but the second name counts only when the
// first is missing there, and its copy beside the site file takes the first name.
const char* const kSurveyText = "MultiPlane.txt";
const char* const kSurveyTextOther = "MultiPlane_KVD.txt";
const char* const kHeightImage = "heightmap.png";
const char* const kCutFillImage = "cutfillmap.png";
// A survey text is a few thousand lines; anything this large is not one.
constexpr qint64 kMaxSurveyTextBytes = 64 * 1024 * 1024;
constexpr double kPi = 3.14159265358979323846;
// A survey text's rotation beyond a whole turn either way is no angle.
constexpr double kMaxRotationDegrees = 360.0;

// Units system 0 means metres and every other value means feet. The reader and the writer of the
// survey text both ask here, so they agree as long as the preference stays the same.
bool SurveyInFeet()
{
    return PreferenceAccess::UnitsSystem() != 0;
}

// The name is put in the file's folder, not appended to its path: for "/fields/a/Gradeon.xml" and
// "heightmap.png" the result is "/fields/a/heightmap.png".
QString Beside(const QFileInfo& file, const char* name)
{
    return file.absolutePath() + QLatin1Char('/') + QLatin1String(name);
}

void SetNumberText(tinyxml2::XMLElement* parent, const char* name, double value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%f", value);
    parent->InsertNewChildElement(name)->SetText(text);
}

std::string Printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A missing element, an empty one and text that is no number all read as 0. A plane without
// "y_slope" is therefore taken as level in y rather than refused.
double ChildNumber(const tinyxml2::XMLElement* parent, const char* name)
{
    const tinyxml2::XMLElement* e = parent->FirstChildElement(name);
    const char* text = e ? e->GetText() : nullptr;
    return text ? std::atof(text) : 0.0;
}

// A plane a levelling design can be: slopes no steeper than 100 % (what
// the slope entries allow) and the offset, the plane's height at the site
// frame's zero, within what such a plane through the site's points reaches
// there. NaN fails every comparison.
bool IsPlaneDesign(double xSlope, double ySlope, double offset)
{
    constexpr double kMaxSlope = 1.0;
    // Each of the two slopes can add up to kMaxSlope * kSiteMaxDistance of height between the
    // frame's zero and a point, hence the factor 2 on top of the highest point.
    constexpr double kMaxOffset = kSiteMaxHeight + 2.0 * kMaxSlope * kSiteMaxDistance;
    return std::fabs(xSlope) <= kMaxSlope && std::fabs(ySlope) <= kMaxSlope && std::fabs(offset) <= kMaxOffset;
}

// QSaveFile writes to a temporary file and puts it in place of the old one only at commit, so a
// failed or short write leaves the previous file as it was.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// One component of a survey text's latitude or longitude.
void SplitDms(double value, int& degrees, int& minutes, double& seconds)
{
    // Counted in thousandths of a second, so a value just under a whole
    // second prints as the next one instead of as 60.000.
    const double total = std::fabs(value) <= 360.0 ? std::round(std::fabs(value) * 3600000.0) : 0.0;
    // For 33.5 degrees the total is 120600000: 33 whole degrees, 2010 minutes of which 30 are left
    // over, and 0.000 seconds. The sign is dropped here and FormatDMS writes it as a letter. NaN
    // or a value beyond 360 comes out as 0:00:0.000.
    const long long ms = static_cast<long long>(total);
    degrees = static_cast<int>(ms / 3600000);
    minutes = static_cast<int>((ms / 60000) % 60);
    seconds = static_cast<double>(ms % 60000) / 1000.0;
}

// The first character gives only the sign: the positive letter counts as plus and any other
// character as minus. "S33:30:0.000" read with 'N' as the positive letter gives -(33 + 30/60) =
// -33.5. Missing minutes or seconds count as 0, and an empty text gives 0.
double ParseDmsPart(const std::string& text, char positive)
{
    if (text.empty())
        return 0.0;
    const double sign = text[0] == positive ? 1.0 : -1.0;
    const std::string rest = text.substr(1);
    const std::size_t first = rest.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : rest.find(':', first + 1);
    const int degrees = ReadWholeNumber(rest.c_str());
    const int minutes = first == std::string::npos ? 0 : ReadWholeNumber(rest.c_str() + first + 1);
    const double seconds = second == std::string::npos ? 0.0 : std::atof(rest.c_str() + second + 1);
    return sign * (static_cast<double>(degrees) + minutes / 60.0 + seconds / 3600.0);
}

} // namespace

// The blanks around the slash matter to ImportLines, which splits the header at white space and
// expects latitude, slash and longitude as three separate fields.
std::string FormatDMS(const CPosition& position)
{
    const LLAPoint lla = position.GetLLA();
    int latDegrees = 0, latMinutes = 0, lonDegrees = 0, lonMinutes = 0;
    double latSeconds = 0.0, lonSeconds = 0.0;
    SplitDms(lla.latitude, latDegrees, latMinutes, latSeconds);
    SplitDms(lla.longitude, lonDegrees, lonMinutes, lonSeconds);
    char text[96];
    std::snprintf(text, sizeof text, "%c%d:%02d:%.3f / %c%d:%02d:%.3f", lla.latitude < 0.0 ? 'S' : 'N', latDegrees,
                  latMinutes, latSeconds, lla.longitude < 0.0 ? 'W' : 'E', lonDegrees, lonMinutes, lonSeconds);
    return text;
}

CPosition ParseDMS(const std::string& latitude, const std::string& longitude)
{
    CPosition position;
    // The text carries no height, so the altitude is 0. The values are not checked here;
    // ImportLines runs IsValidLLA on the result before using it.
    position.SetLLA(ParseDmsPart(latitude, 'N'), ParseDmsPart(longitude, 'E'), 0.0, true);
    return position;
}

void CGradeonSystem::Load()
{
    // Whether the site file exists decides the source, not whether it can be read: a broken one is
    // logged and the survey text is not tried in its place.
    if (m_siteFile.exists()) {
        if (!ReadSiteFile())
            CProgramLog::Log(eLogError, "Error loading Gradeon.xml file.");
    } else {
        // A text already beside the site file wins over the event folder's. One from the event
        // folder is first copied beside the site file and then imported from there, so later loads
        // find it with the field.
        const QString fieldText = Beside(m_siteFile, kSurveyText);
        if (!QFileInfo::exists(fieldText) && !m_eventFolder.isEmpty()) {
            const QString eventText = m_eventFolder + QLatin1Char('/') + QLatin1String(kSurveyText);
            const QString eventOther = m_eventFolder + QLatin1Char('/') + QLatin1String(kSurveyTextOther);
            if (QFileInfo::exists(eventText))
                CopyFile(QFileInfo(eventText), QFileInfo(fieldText));
            else if (QFileInfo::exists(eventOther))
                CopyFile(QFileInfo(eventOther), QFileInfo(fieldText));
        }
        if (QFileInfo::exists(fieldText))
            ImportMultiPlane(fieldText);
    }
    // Without a preferences object the model counts as 1, so the images are read. Model 3 leaves
    // here with the survey loaded and the image members untouched.
    const int model = g_pPreferences ? static_cast<int>(g_pPreferences->m_model.Get()) : 1;
    if (model == 3)
        return;
    // The images are decoded before the lock is taken, so the map drawing does not wait for the
    // disk. A missing file is no error and leaves its image null; a file that cannot be decoded is
    // logged.
    QImage height, cutFill;
    const QString heightPath = Beside(m_siteFile, kHeightImage);
    const QString cutFillPath = Beside(m_siteFile, kCutFillImage);
    if (QFileInfo::exists(heightPath) && !height.load(heightPath))
        CProgramLog::Log(eLogWarning, "Levelling site: %s is no image", heightPath.toLocal8Bit().constData());
    if (QFileInfo::exists(cutFillPath) && !cutFill.load(cutFillPath))
        CProgramLog::Log(eLogWarning, "Levelling site: %s is no image", cutFillPath.toLocal8Bit().constData());
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_heightImage = height;
    m_cutFillImage = cutFill;
    // The numbers are those of SelectDesignImage. With both images present the cut/fill image is
    // shown, and 0 stands for none.
    m_shownImage = !cutFill.isNull() ? 1 : (!height.isNull() ? 2 : 0);
}

// Runs in two stages: parsing and checking work on local values without the lock, then the site is
// filled under one hold of the lock, so that a reader on another thread does not see a half-loaded
// site.
bool CGradeonSystem::ReadSiteFile()
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(m_siteFile.absoluteFilePath().toLocal8Bit().constData()) != tinyxml2::XML_SUCCESS)
        return false;
    // Everything the file must hold is checked before any of it is taken,
    // so an unreadable file leaves the site as constructed.
    const tinyxml2::XMLElement* root = document.FirstChildElement("gradeon");
    // Each lookup passes a null on, so a missing root, origin or attribute ends in the single test
    // below. The transform, the GPS offset and the designs are optional and are not part of that
    // test.
    const tinyxml2::XMLElement* origin = root ? root->FirstChildElement("origin") : nullptr;
    const tinyxml2::XMLElement* survey = root ? root->FirstChildElement("survey") : nullptr;
    const char* lat = origin ? origin->Attribute("lat") : nullptr;
    const char* lon = origin ? origin->Attribute("lon") : nullptr;
    const char* alt = origin ? origin->Attribute("alt") : nullptr;
    if (!survey || !lat || !lon || !alt) {
        CProgramLog::Log(eLogWarning, "Levelling site file %s lacks its origin or survey",
                         m_siteFile.absoluteFilePath().toLocal8Bit().constData());
        return false;
    }
    const double latitude = std::atof(lat);
    const double longitude = std::atof(lon);
    const double altitude = std::atof(alt);
    if (!IsValidLLA(latitude, longitude, altitude)) {
        CProgramLog::Log(eLogWarning, "Levelling site file %s: origin %s %s %s is no position",
                         m_siteFile.absoluteFilePath().toLocal8Bit().constData(), lat, lon, alt);
        return false;
    }
    // The master benchmark sits at the transform: a site frame it cannot
    // hold leaves the whole file unread.
    const tinyxml2::XMLElement* transformElement = origin->FirstChildElement("transform");
    // Without a transform element the point keeps its default value and loading goes on; only a
    // transform outside the site's range rejects the file.
    CPoint3D transform;
    if (transformElement && CSurveyMesh::ReadPoint3D(transformElement, transform) == CSurveyMesh::ePointOutOfSite) {
        CProgramLog::Log(eLogWarning, "Levelling site file %s: the transform is no site position",
                         m_siteFile.absoluteFilePath().toLocal8Bit().constData());
        return false;
    }
    CPosition position;
    position.SetLLA(latitude, longitude, altitude, true);

    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The origin has to come before the survey is read, because SetOrigin clears the survey down
    // to the master and would throw away points already loaded.
    SetOrigin(position);
    SetTransform(transform);
    // The GPS offset is handed to CBenchmarkOffset, not kept in this object. A file without the
    // element, or with one out of range, leaves the offset in force there unchanged.
    if (const tinyxml2::XMLElement* offset = origin->FirstChildElement("gps_offset")) {
        CPoint3D p;
        if (CSurveyMesh::ReadPoint3D(offset, p) != CSurveyMesh::ePointOutOfSite)
            CBenchmarkOffset::Set(p.x, p.y, p.z);
        else
            CProgramLog::Log(eLogWarning, "Levelling site file %s: the GPS offset is no site offset, left out",
                             m_siteFile.absoluteFilePath().toLocal8Bit().constData());
    }
    m_surveyMesh.ReadXml(survey);
    // Points to the last section read: three sections give 2, and none gives -1, the same as for a
    // new site.
    m_sectionLineIndex = m_surveyMesh.GetSectionCount() - 1;
    const tinyxml2::XMLElement* designs = root->FirstChildElement("designs");
    if (const tinyxml2::XMLElement* plane = designs ? designs->FirstChildElement("plane_design") : nullptr) {
        const double xSlope = ChildNumber(plane, "x_slope");
        const double ySlope = ChildNumber(plane, "y_slope");
        const double offset = ChildNumber(plane, "offset");
        // The check runs on the doubles, before they are narrowed to float. A refused plane leaves
        // m_planeDesign alone and does not make the load fail.
        if (IsPlaneDesign(xSlope, ySlope, offset)) {
            m_planeDesign.m_xSlope = static_cast<float>(xSlope);
            m_planeDesign.m_ySlope = static_cast<float>(ySlope);
            m_planeDesign.m_offset = static_cast<float>(offset);
        } else {
            CProgramLog::Log(eLogWarning, "Levelling site file %s: the plane design is no plane, left unset",
                             m_siteFile.absoluteFilePath().toLocal8Bit().constData());
        }
    }
    // Marks the kept snapshot as out of date, so that the drawing and the next save get the points
    // just read.
    SurveyChangedLocked();
    return true;
}

// Everything the site's files hold, copied under the site's lock: the
// writer needs nothing of the site afterwards.
struct CGradeonSystem::SSaveCopy
{
    QString siteFile;
    QString surveyText;
    QString heightImagePath;
    QString cutFillImagePath;
    // The snapshot is const and shared, so the points are not copied again for a save, and the
    // worker can read them while the site moves on to a newer snapshot.
    std::shared_ptr<const SSurveySnapshot> survey;
    CPoint3D master;
    std::string originDms;
    LLAPoint origin{0.0, 0.0, 0.0};
    CPoint3D gpsOffset;
    CPoint3D transform;
    SPlaneDesign plane;
    // The unit is settled when the copy is made, so a preference changed while the worker writes
    // cannot mix feet and metres in one file.
    bool feet = false;
    // Shared with the site's own: a later change to the site's images
    // replaces them there and leaves these as they were.
    QImage heightImage;
    QImage cutFillImage;
};

// Everything is taken under one hold of the lock, so origin, transform and points belong to the
// same state. GetSurveySnapshot locks again inside it, which the recursive mutex allows.
std::shared_ptr<const CGradeonSystem::SSaveCopy> CGradeonSystem::CopyForSave() const
{
    auto copy = std::make_shared<SSaveCopy>();
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Brings the site offset up to date with the current local plane before the snapshot and the
    // origin are taken.
    UpdateSiteOffsetLocked();
    copy->siteFile = m_siteFile.absoluteFilePath();
    copy->surveyText = Beside(m_siteFile, kSurveyText);
    copy->heightImagePath = Beside(m_siteFile, kHeightImage);
    copy->cutFillImagePath = Beside(m_siteFile, kCutFillImage);
    copy->survey = GetSurveySnapshot();
    copy->master = m_masterBenchmark;
    copy->originDms = FormatDMS(m_origin);
    LLAPoint lla = m_origin.GetLLA();
    // When the stored latitude, longitude and altitude are not valid, they are worked out from the
    // local position, provided the local plane has an origin. ReadSiteFile refuses a file whose
    // origin fails this same check.
    if (!IsValidLLA(lla.latitude, lla.longitude, lla.altitude) && FPL_ltp_origin_is_set())
        lla = FPL_ltp_enu_to_lla(m_origin.GetENU());
    copy->origin = lla;
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    copy->gpsOffset = CPoint3D(offset.m_East, offset.m_North, offset.m_Up);
    copy->transform = m_transform;
    copy->plane = m_planeDesign;
    copy->feet = SurveyInFeet();
    copy->heightImage = m_heightImage;
    copy->cutFillImage = m_cutFillImage;
    return copy;
}

// Being static and given only the copy, it can run on the worker thread without the site's lock.
// The result speaks for the site file alone; a survey text or image that cannot be written is only
// logged.
bool CGradeonSystem::WriteCopy(const SSaveCopy& copy)
{
    WriteSurveyText(copy, copy.surveyText);

    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("gradeon");
    document.InsertEndChild(root);
    tinyxml2::XMLElement* origin = root->InsertNewChildElement("origin");
    // The string from Printed lives until the end of the statement, which is enough because
    // tinyxml2 copies the attribute's value.
    origin->SetAttribute("lat", Printed("%f", copy.origin.latitude).c_str());
    origin->SetAttribute("lon", Printed("%f", copy.origin.longitude).c_str());
    origin->SetAttribute("alt", Printed("%f", copy.origin.altitude).c_str());
    CSurveyMesh::WritePoint3D(origin->InsertNewChildElement("gps_offset"), copy.gpsOffset);
    CSurveyMesh::WritePoint3D(origin->InsertNewChildElement("transform"), copy.transform);
    CSurveyMesh::WriteXml(root->InsertNewChildElement("survey"), copy.survey->m_points);
    tinyxml2::XMLElement* designs = root->InsertNewChildElement("designs");
    // The "designs" element is written in any case, but an unset plane adds nothing to it, so
    // kPlaneUnset does not reach the file and the plane reads back as unset.
    if (copy.plane.IsSet()) {
        tinyxml2::XMLElement* plane = designs->InsertNewChildElement("plane_design");
        SetNumberText(plane, "x_slope", copy.plane.m_xSlope);
        SetNumberText(plane, "y_slope", copy.plane.m_ySlope);
        SetNumberText(plane, "offset", copy.plane.m_offset);
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The printer's size counts its terminating zero.
    const int size = printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0;
    // fromRawData does not copy, so the printer must outlive this call.
    const bool saved = WriteWhole(copy.siteFile, QByteArray::fromRawData(printer.CStr(), size));
    if (!saved)
        CProgramLog::Log(eLogDetail, "Error saving gradeon.xml file.");
    if (!copy.heightImage.isNull() && !copy.heightImage.save(copy.heightImagePath, "PNG"))
        CProgramLog::Log(eLogWarning, "Levelling site: cannot write %s", copy.heightImagePath.toLocal8Bit().constData());
    if (!copy.cutFillImage.isNull() && !copy.cutFillImage.save(copy.cutFillImagePath, "PNG"))
        CProgramLog::Log(eLogWarning, "Levelling site: cannot write %s", copy.cutFillImagePath.toLocal8Bit().constData());
    return saved;
}

bool CGradeonSystem::Save()
{
    // An earlier background save must end first, or it could finish after this one and leave older
    // contents in the files. Its own result is dropped here.
    WaitForSave();
    return WriteCopy(*CopyForSave());
}

void CGradeonSystem::SaveInBackground()
{
    // One save at a time, in the order asked: the files end as the newest.
    WaitForSave();
    // Taken after the wait, so the copy holds the site as it is when this save can really start.
    std::shared_ptr<const SSaveCopy> copy = CopyForSave();
    // The lambda holds its own share of the copy, which keeps the data alive on the worker after
    // this method has returned.
    const auto write = [copy] {
        const bool saved = WriteCopy(*copy);
        if (!saved)
            CProgramLog::Log(eLogWarning, "Levelling site: %s could not be written",
                             copy->siteFile.toLocal8Bit().constData());
        return saved;
    };
    try {
        // WaitForSave has left the future empty, so assigning the new one does not block on an
        // earlier task.
        m_pendingSave = std::async(std::launch::async, write);
    } catch (const std::system_error&) {
        // No thread to be had: written here, late rather than lost.
        CProgramLog::Log(eLogWarning, "Levelling site: no thread for the save, written in place");
        write();
    }
}

bool CGradeonSystem::WaitForSave()
{
    // get() blocks until the worker is done and empties the future, so a result is reported once
    // and a second call returns true at once. The valid() test is needed because get() must not be
    // called on an empty future.
    return m_pendingSave.valid() ? m_pendingSave.get() : true;
}

// Goes through the same copy and writer as Save, so the exported text has the same form as
// "MultiPlane.txt"; the site file and the images are not written.
bool CGradeonSystem::ExportBenchmarks(const QString& path) const
{
    return WriteSurveyText(*CopyForSave(), path);
}

bool CGradeonSystem::WriteSurveyText(const SSaveCopy& copy, const QString& path)
{
    const std::vector<SSurveyPointValue>& points = copy.survey->m_points;
    std::string text;
    text.reserve(64 * (points.size() + 1));
    // The header: the master's coordinates with three decimals, its
    // position and the rotation (none).
    text += "0001";
    AppendSurveyCoordinates(text, copy.master.x, copy.master.y, copy.master.z, copy.feet, 3, 3);
    text += "\tMB ";
    // These texts must keep their places: after the number and the three coordinates, "MB" is
    // field 4, the latitude 5, the slash 6, the longitude 7 and the rotation 8, which is how
    // ImportLines picks them out.
    text += copy.originDms;
    // The rotation is written as zero because import has already turned the points; any other
    // angle would turn them again on the next read.
    text += "\t0.000\r\n";
    int number = 2;
    for (const SSurveyPointValue& p : points) {
        CSurveyPoint::AppendLine(text, p, number++, copy.feet);
        text += "\r\n";
    }
    if (!WriteWhole(path, QByteArray::fromRawData(text.data(), static_cast<int>(text.size())))) {
        CProgramLog::Log(eLogWarning, "Levelling site: cannot write %s", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// The old points go before the file is opened, so after a false result the survey is empty while
// origin and transform are as before.
bool CGradeonSystem::ImportMultiPlane(const QString& path)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_surveyMesh.Clear();
    // Counted here as well as at the end of ImportLines, since the early returns below do not get
    // that far.
    SurveyChangedLocked();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Levelling site: cannot read %s", path.toLocal8Bit().constData());
        return false;
    }
    // Checked before readAll, so that an oversized file is not pulled into memory.
    if (file.size() > kMaxSurveyTextBytes) {
        CProgramLog::Log(eLogWarning, "Levelling site: %s is too large for a survey text",
                         path.toLocal8Bit().constData());
        return false;
    }
    ImportLines(file.readAll());
    return true;
}

// Works line by line: a bad line is logged and skipped without ending the import. The master's
// line sets the frame and the rotation, which applies only to points on later lines.
void CGradeonSystem::ImportLines(const QByteArray& text)
{
    // The unit comes from the preference and not from the text, so a text written in feet has to
    // be read with feet set.
    const bool feet = SurveyInFeet();
    float rotation = 0.0f;
    std::vector<std::string> fields;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        // A last line without a line feed runs to the end of the text. Lines are counted before
        // any is skipped, so the logged numbers match the file, blank lines included.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // simplified() turns tabs and runs of blanks into single blanks and drops the carriage
        // return, so one split at ' ' serves every line.
        const QByteArray line = text.mid(start, end - start).simplified();
        start = end + 1;
        ++lineNumber;
        fields.clear();
        for (const QByteArray& field : line.split(' ')) {
            if (!field.isEmpty())
                fields.emplace_back(field.constData(), static_cast<std::size_t>(field.size()));
        }
        // A point needs at least its number and three coordinates; blank lines drop out here
        // without a log entry.
        if (fields.size() < 4)
            continue;
        CSurveyPoint* point = CSurveyPoint::ParseLine(fields, feet);
        if (!point) {
            CProgramLog::Log(eLogWarning, "Survey text line %d: a coordinate is no number a site holds, skipped",
                             lineNumber);
            continue;
        }
        if (point->getType() == eMASTER_BENCHMARK) {
            // The coordinates are copied out before the point is deleted. The master does not join
            // the mesh; its values become the transform below.
            const CPoint3D site = *point;
            delete point;
            if (fields.size() < 8) {
                CProgramLog::Log(eLogWarning, "Survey text line %d: master benchmark without its position, skipped",
                                 lineNumber);
                continue;
            }
            const CPosition origin = ParseDMS(fields[5], fields[7]);
            const LLAPoint lla = origin.GetLLA();
            if (!IsValidLLA(lla.latitude, lla.longitude, lla.altitude)) {
                CProgramLog::Log(eLogWarning, "Survey text line %d: %s / %s is no position, skipped", lineNumber,
                                 fields[5].c_str(), fields[7].c_str());
                continue;
            }
            const double degrees = fields.size() > 8 ? std::atof(fields[8].c_str()) : 0.0;
            // Written as a negated comparison so that NaN is refused too.
            if (!(std::fabs(degrees) <= kMaxRotationDegrees)) {
                CProgramLog::Log(eLogWarning, "Survey text line %d: rotation %.40s is no angle, skipped", lineNumber,
                                 fields[8].c_str());
                continue;
            }
            // The sign is turned round, so a positive angle turns points clockwise: with 90 in the
            // header, c is 0 and s is -1, and a point at (10, 0) goes to (0, -10).
            rotation = static_cast<float>(-degrees * kPi / 180.0);
            // The points read so far stay: the origin is taken without
            // clearing the survey again.
            SetOriginLocked(origin);
            // Follows the origin because the site offset is the transform less the origin's local
            // position: a header of 0, 0, 0 with the master at local (100, 200, 5) gives the
            // offset (-100, -200, -5).
            SetTransform(site);
            continue;
        }
        const double c = std::cos(rotation);
        const double s = std::sin(rotation);
        const double x = point->x * c - point->y * s;
        const double y = point->x * s + point->y * c;
        // ParseLine accepted the point as written, but turning can carry one near a corner of the
        // range past its edge. The height does not change. The point is not in the mesh yet, so it
        // is deleted here.
        if (!IsSiteCoordinate(x, y, point->z)) {
            CProgramLog::Log(eLogWarning, "Survey text line %d: the rotation turns the point out of the site, skipped",
                             lineNumber);
            delete point;
            continue;
        }
        point->Set(x, y, point->z);
        m_surveyMesh.AddPoint(point);
    }
    SurveyChangedLocked();
}
