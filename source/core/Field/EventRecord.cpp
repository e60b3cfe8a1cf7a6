/*
 * Keeps one visit to a field event on record, from an opening row in EventHistory.dbf to the
 * finished row, and the event's own list of materials in Materials.dbf. Open converts an older
 * table, repairs a last visit that was cut off, sums the event's earlier visits and appends a new
 * row; Close rewrites that row with the final figures. In between the table is closed, and
 * KeepActiveLine and KeepEngageTime reopen it for single changes. m_visitRecordIndex, guarded by
 * m_recordLock, ties these together: -1 means there is no row to write to. Coverage, active line,
 * material store and implement name come from callbacks that other code registers. Materials,
 * their varieties and the table's records share one index, which must stay in step.
 */
#include "core/Field/EventRecord.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/VisitRepair.h"
#include "core/Operations/Variety.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

typedef CEventHistoryDbfFile H;

// Goes into the Version column of the records WriteRecord builds, whatever m_Version holds:
// SetFromRow may have filled that member from a row read from the card.
const char* const kVersion = "5.20";
// Marks a number that has no value. It is assigned and never computed with, so the exact == tests
// hold; the < tests also send NaN and infinity to the null side.
const double kNull = 1e308;

// Guards the four callbacks below, which may be registered on one thread while a record is written
// on another.
std::mutex g_sourceLock;
CEventRecord::CoverageSource g_coverageSource;
CEventRecord::ActiveLineSource g_activeLineSource;
CEventRecord::MaterialStoreSource g_materialStoreSource;
CEventRecord::ImplementNameSource g_implementNameSource;

// Hands out a copy so that the callback runs after the lock is released. Called under the lock, a
// callback that registers another source would wait for itself.
template <typename T>
T Copy(const T& source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    return source;
}

// The columns of "Materials.dbf": name, type, length.
struct SMaterialColumn {
    // Name and Color are also looked up by this text when a table is read, so a changed spelling
    // would stop older files from loading.
    const char* name;
    // 'N' sends a column to m_rates; the other attribute columns go to m_texts.
    char type;
    int length;
};
// The order is the file's layout: entry i is column i, and also the place in m_rates or m_texts.
// LoadMaterials sets aside a table with another number of columns, so adding an entry here turns
// existing tables into old ones.
const SMaterialColumn kMaterialColumns[SEventMaterial::eColumnCount] = {
    {"Name", 'C', 32},      {"Color", 'I', 4},      {"Seed Var", 'C', 32},  {"Seed Rate", 'N', 8},
    {"Seed Units", 'C', 8}, {"Fert Var", 'C', 32},  {"Fert Rate", 'N', 8},  {"Fert Units", 'C', 8},
    {"Chm1 Var", 'C', 32},  {"Chm1 Rate", 'N', 8},  {"Chm1 EPA#", 'C', 8},  {"Chm1 Carr", 'C', 8},
    {"Chm2 Var", 'C', 32},  {"Chm2 Rate", 'N', 8},  {"Chm2 EPA#", 'C', 8},  {"Chm2 Carr", 'C', 8},
    {"Chm3 Var", 'C', 32},  {"Chm3 Rate", 'N', 8},  {"Chm3 EPA#", 'C', 8},  {"Chm3 Carr", 'C', 8},
    {"Chm4 Var", 'C', 32},  {"Chm4 Rate", 'N', 8},  {"Chm4 EPA#", 'C', 8},  {"Chm4 Carr", 'C', 8},
    {"User 1", 'C', 16},    {"User 2", 'C', 16},    {"User 3", 'C', 16},    {"User 4", 'C', 16},
    {"User 5", 'C', 16},    {"User 6", 'C', 16},    {"User 7", 'C', 16},    {"User 8", 'C', 16},
    {"User 9", 'C', 16},    {"User 10", 'C', 16},
};

// Where the record-keeping attributes of a variety sit among the columns
// of "Materials.dbf" (2 to 33): a text or a rate of CEventAttributes.
struct SAttributeColumn {
    // Chooses between SetRate and SetText (GetRate and GetText the other way). It must agree with
    // type 'N' of the same column above, or the value is looked for in the wrong array.
    bool rate;
    int which;
};
typedef CEventAttributes A;
// Entry k belongs to column k + eFirstAttribute. Column 9, "Chm1 Rate", is entry 9 - 2 = 7, a
// rate, which matches its 'N' above. Both tables must be changed together.
const SAttributeColumn kAttributeColumns[SEventMaterial::eColumnCount - SEventMaterial::eFirstAttribute] = {
    {false, A::eSeedVariety},      {true, A::eSeedRate},          {false, A::eSeedRateUnits},
    {false, A::eFertiliserType},   {true, A::eFertiliserRate},    {false, A::eFertiliserRateUnits},
    {false, A::eChemical1Type},    {true, A::eChemical1Rate},     {false, A::eChemical1EPA},
    {false, A::eChemical1Carrier}, {false, A::eChemical2Type},    {true, A::eChemical2Rate},
    {false, A::eChemical2EPA},     {false, A::eChemical2Carrier}, {false, A::eChemical3Type},
    {true, A::eChemical3Rate},     {false, A::eChemical3EPA},     {false, A::eChemical3Carrier},
    {false, A::eChemical4Type},    {true, A::eChemical4Rate},     {false, A::eChemical4EPA},
    {false, A::eChemical4Carrier}, {false, A::eUserDefined1},     {false, A::eUserDefined2},
    {false, A::eUserDefined3},     {false, A::eUserDefined4},     {false, A::eUserDefined5},
    {false, A::eUserDefined6},     {false, A::eUserDefined7},     {false, A::eUserDefined8},
    {false, A::eUserDefined9},     {false, A::eUserDefined10},
};

// Fills a variety from a material; MaterialOf goes the other way. The variety gets no null rates:
// a blank one arrives as 0.
void CopyToVariety(const SEventMaterial& material, CVariety& variety)
{
    variety.SetName(material.m_name);
    // Drops the alpha byte and keeps red, green and blue: 0xFF00FF00 becomes 0x0000FF00.
    // MaterialOf applies the same mask.
    variety.SetColour(static_cast<QRgb>(material.m_colour) & 0xFFFFFFu);
    variety.SetIndex(material.m_index);
    for (int i = SEventMaterial::eFirstAttribute; i < SEventMaterial::eColumnCount; ++i) {
        const SAttributeColumn& c = kAttributeColumns[i - SEventMaterial::eFirstAttribute];
        if (c.rate)
            variety.GetAttributes().SetRate(c.which, material.m_rates[i] == kNull ? 0.0 : material.m_rates[i]);
        else
            variety.GetAttributes().SetText(c.which, material.m_texts[i]);
    }
}

// The table keeps date and time in separate columns, which are read into two values. The date part
// of one and the time part of the other make the moment; the remaining halves are ignored.
QDateTime Join(const QDateTime& date, const QDateTime& time)
{
    return QDateTime(date.date(), time.time());
}

// A free name beside path: path + "_old", then "_old1", "_old2", ...
QString UniqueAside(const QString& path)
{
    QString candidate = path + "_old";
    // The bound ends the search on a card full of such names. The name returned may then be taken,
    // in which case QFile::copy in LoadMaterials refuses it and the old table stays where it is.
    for (int n = 1; QFileInfo::exists(candidate) && n < 100000; ++n)
        candidate = path + "_old" + QString::number(n);
    return candidate;
}

} // namespace

// Rates start as null and not 0, so an attribute nobody filled in is written as blank.
SEventMaterial::SEventMaterial()
{
    for (double& r : m_rates)
        r = kNull;
}

// Cut to the 32 characters of the Name column, as MaterialOf and ReadMaterial do, so that a name
// in memory equals the one read back.
void SEventMaterial::SetName(const QString& name)
{
    m_name = name.left(32);
    CProgramLog::Log(eLogTraceAll, "## Variety Name: %s", m_name.toLocal8Bit().constData());
}

// Takes effect at the next copy taken: a WriteRecord that already holds its copy finishes with the
// earlier source. The same goes for the three setters below. An empty function is allowed, as the
// users test it before the call.
void CEventRecord::SetCoverageSource(CoverageSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_coverageSource = std::move(source);
}

void CEventRecord::SetActiveLineSource(ActiveLineSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_activeLineSource = std::move(source);
}

void CEventRecord::SetMaterialStoreSource(MaterialStoreSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_materialStoreSource = std::move(source);
}

void CEventRecord::SetImplementNameSource(ImplementNameSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_implementNameSource = std::move(source);
}

CEventRecord::CEventRecord()
{
    Clear();
}

// Frees the table without saving. The closing time and the visit's figures are written by Close,
// which has to run first.
CEventRecord::~CEventRecord()
{
    delete m_pMaterialsTable;
    m_pMaterialsTable = nullptr;
}

// The text is kept twice. m_Material serves the record code without a lock, and m_materialText is
// the copy that GetMaterialText may read from another thread. Changes must go through here or the
// two drift apart.
void CEventRecord::SetMaterial(const QString& text)
{
    m_Material = text;
    std::lock_guard<std::mutex> lock(m_materialTextLock);
    m_materialText = text;
}

QString CEventRecord::GetMaterialText() const
{
    std::lock_guard<std::mutex> lock(m_materialTextLock);
    return m_materialText;
}

// Empties the names and attributes of the event, but leaves the running totals alone; ResetForOpen
// is the one that zeroes those.
void CEventRecord::Clear()
{
    m_Version = kVersion;
    for (QString* s : {&m_Client, &m_Farm, &m_Field, &m_Event, &m_Operator, &m_Material, &m_PrimaryAB, &m_ABLine,
                       &m_OpEPA, &m_HarvestYr, &m_FarmLoc, &m_Vehicle, &m_Implement, &m_AppMethod, &m_WindSpeed,
                       &m_WGSpeed, &m_WDirection, &m_SkyCond, &m_Soil, &m_SoilType, &m_Crop, &m_Pest, &m_Custom1,
                       &m_Custom2, &m_Custom3, &m_Custom4})
        s->clear();
    // The loop above cleared m_Material only; this empties the locked copy as well.
    SetMaterial(QString());
    // Equal opening and closing times mean "not closed yet" once they are in a record:
    // RepairCutVisit goes by that.
    m_visitOpen = m_visitClose = QDateTime::currentDateTime();
    m_visitDuration = 0.0;
    // Null and not 0, since 0 is a valid reading and WriteRecord leaves a null blank.
    m_Temper = m_Humidity = kNull;
    m_EngageTime = 0.0;
    m_patternMode = 6;
    std::lock_guard<std::mutex> lock(m_recordLock);
    m_visitRecordIndex = -1;
}

// Prepares for another visit while the client, farm, field, event and attributes stay as entered,
// so that the next record carries them on.
void CEventRecord::ResetForOpen()
{
    m_visitOpen = m_visitClose = QDateTime::currentDateTime();
    m_visitDuration = 0.0;
    // Open zeroes the four coverage totals itself but not m_totalDuration, to which it adds the
    // event's earlier durations. Without this call before Open, the durations summed last time
    // would stay in the total.
    m_totalDuration = m_totalCoverTime = m_totalCoverArea = m_totalCoverDist = m_totalCoverVol = 0.0;
    m_PrimaryAB.clear();
    m_ABLine.clear();
    std::lock_guard<std::mutex> lock(m_recordLock);
    m_visitRecordIndex = -1;
}

void CEventRecord::ReportTableError(bool writing, const CDbfFile& table) const
{
    CProgramLog::Log(eLogError, writing ? "Error writing DBF file %s error %d" : "Error reading DBF file %s error %d",
                     table.GetFileName().toLocal8Bit().constData(), table.GetLastError());
}

// Needs m_Event and the other names set beforehand, as they choose the materials folder and fill
// the new record. m_recordLock is held to the end and is not recursive, so nothing called from
// here may take it, IsVisitOpen included. Returns true when the visit's record has been appended.
bool CEventRecord::Open(const QString& fieldFolder)
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    // Stays at -1 until the append has succeeded, so that a Close after a failed open cannot
    // overwrite another visit's record.
    m_visitRecordIndex = -1;
    // Has to come before the table is opened, because it puts another file in its place.
    ConvertOldTable(fieldFolder);
    m_historyPath = fieldFolder + "/EventHistory.dbf";
    const bool opened = m_table.Open(m_historyPath, CDbfFile::eRead | CDbfFile::eWrite);
    m_totalCoverTime = m_totalCoverArea = m_totalCoverDist = m_totalCoverVol = 0.0;

    // LoadMaterials appends to the list, so the materials of the previous event must be gone
    // first.
    ClearMaterials();
    const QString materials = fieldFolder + "/" + m_Event + "/Materials.dbf";
    if (QFileInfo::exists(materials)) {
        delete m_pMaterialsTable;
        m_pMaterialsTable = new CDbaseTable();
        m_pMaterialsTable->Read(QFileInfo(materials));
        LoadMaterials();
    } else {
        CreateMaterialsTable(materials);
    }

    // Tested only now, so that the event has its materials even when the history table cannot be
    // opened.
    if (!opened) {
        ReportTableError(false, m_table);
        return false;
    }

    // Taken before the new record is appended, so it is also the index that record will get.
    const int count = m_table.GetRecordCount();
    // The last visit, when it was cut off, is finished from the card first:
    // the totals below then count it.
    const bool cut = count > 0 && RepairCutVisit(fieldFolder, count - 1);
    // Set by the first record that names this event. It also tells a new event from a known one
    // after the loop.
    bool found = false;
    bool inaccurate = false;
    double ownEngageTime = kNull;
    for (int i = 0; i < count; ++i) {
        // An unreadable record is left out of the sums and the rest still count.
        if (!m_table.ReadRecord(i)) {
            CProgramLog::Log(eLogError, "EventHistory records missing");
            continue;
        }
        QString event;
        m_table.GetString(H::eEvent, event);
        if (event == m_Event) {
            // Records are appended in order of visit, so the first match is the event's first
            // opening.
            if (!found) {
                QDateTime date, time;
                m_table.GetDate(H::eDateOpen, date);
                m_table.GetTime(H::eTimeOpen, time);
                m_firstOpen = Join(date, time);
            }
            found = true;
            // The two arrays run in parallel: column c is added to total c. Visits of 100 and 250
            // m2 give a total area of 350; a null adds nothing but marks the sums as incomplete.
            const int columns[] = {H::eCoverTime, H::eCoverArea, H::eCoverDist, H::eCoverVol, H::eDuration};
            double* totals[] = {&m_totalCoverTime, &m_totalCoverArea, &m_totalCoverDist, &m_totalCoverVol,
                                &m_totalDuration};
            for (int c = 0; c < 5; ++c) {
                double value = kNull;
                // A column that cannot be read is passed over quietly; only a null that was read
                // counts as a gap.
                if (!m_table.GetDouble(columns[c], value, kNull))
                    continue;
                if (value == kNull) {
                    inaccurate = true;
                    continue;
                }
                *totals[c] += value;
            }
            // Replaced and not added, because the column already holds a running total: visits
            // with 100 and then 250 leave 250 to go on from.
            double engage = kNull;
            if (m_table.GetDouble(H::eEngageTime, engage, kNull))
                ownEngageTime = engage;
        }
        if (inaccurate)
            CProgramLog::Log(eLogInfo, "Event History file is not accurate");
        // The guidance lines are taken from the last record of the table, whichever event it
        // belongs to.
        if (i == count - 1) {
            QDateTime dOpen, tOpen, dClose, tClose;
            m_table.GetDate(H::eDateOpen, dOpen);
            m_table.GetTime(H::eTimeOpen, tOpen);
            m_table.GetDate(H::eDateClose, dClose);
            m_table.GetTime(H::eTimeClose, tClose);
            // A visit cut off still named the line it was using.
            if (cut || Join(dOpen, tOpen) < Join(dClose, tClose)) {
                m_table.GetString(H::ePrimaryAB, m_PrimaryAB);
                m_table.GetString(H::eABLine, m_ABLine);
            } else {
                CProgramLog::Log(eLogError, "Bad things happened in the EventHistory file last time!");
            }
        }
    }
    // The running total of the steering belongs to this event: it starts
    // from the event's own last visit, or from 0 for a new event.
    if (!found) {
        // No earlier visit was found, so this one is the event's first.
        m_firstOpen = m_visitOpen;
        m_EngageTime = 0.0;
    } else {
        m_EngageTime = ownEngageTime == kNull ? 0.0 : ownEngageTime;
    }
    // The visit's duration is measured by this stopwatch and not as closing time minus opening
    // time, so setting the clock during a visit does not alter it.
    m_stopwatch.start();
    const int index = count;
    // Written at the start of the visit with equal opening and closing times. If power fails
    // before Close, this record is what the next Open finds and repairs.
    const bool written = WriteRecord(-1);
    // The table is not kept open during the visit; the later writers open it again by
    // m_historyPath.
    m_table.Close();
    if (written)
        m_visitRecordIndex = index;
    return written;
}

// Returns true when the record was cut off, whether or not it could be repaired, and false when it
// was closed properly or cannot be judged. Works on the open m_table, with m_recordLock held by
// Open.
bool CEventRecord::RepairCutVisit(const QString& fieldFolder, int index)
{
    if (!m_table.ReadRecord(index))
        return false;
    QDateTime dOpen, tOpen, dClose, tClose;
    m_table.GetDate(H::eDateOpen, dOpen);
    m_table.GetTime(H::eTimeOpen, tOpen);
    m_table.GetDate(H::eDateClose, dClose);
    m_table.GetTime(H::eTimeClose, tClose);
    // A closed visit ends later than it began. Opened 10:00:00 and closed 10:00:00 is the state
    // Open leaves behind, so that record counts as cut off; closed 10:00:01 does not.
    const QDateTime opened = Join(dOpen, tOpen);
    if (!opened.isValid() || opened < Join(dClose, tClose))
        return false;
    CProgramLog::Log(eLogError, "Bad things happened in the EventHistory file last time!");
    QString event;
    m_table.GetString(H::eEvent, event);
    event = event.trimmed();
    const QString eventFolder = fieldFolder + "/" + event;
    const QByteArray name = event.toLocal8Bit();
    const QByteArray when = opened.toString(Qt::ISODate).toLocal8Bit();
    SVisitRepair repair;
    // The empty name is tested first: with it, eventFolder would be the field folder itself, which
    // does exist.
    if (event.isEmpty() || !QDir(eventFolder).exists() || !CollectVisitCoverage(eventFolder, opened, repair)) {
        CProgramLog::Log(eLogError, "Visit of event %s opened %s was cut off; no coverage of it on the card: left as it is",
                         name.constData(), when.constData());
        // True although nothing was changed: Open then still takes the line names from this
        // record.
        return true;
    }
    // The closing time never goes back before the opening, whatever the strips say.
    QDateTime closed = repair.m_lastClose > opened ? repair.m_lastClose : opened;
    // The visit was open at the last fix its coverage was written at: the
    // record's whole seconds close it at the second after (the cut came
    // later still, before the next write).
    if (repair.m_lastFix.isValid()) {
        // Rounds up to a whole second. A last fix at 10:15:07.400 gives 10:15:07, which is earlier
        // than the fix, so 10:15:08 is used; a fix at exactly 10:15:07.000 stays as it is.
        const QDateTime second = repair.m_lastFix.addMSecs(-repair.m_lastFix.time().msec());
        const QDateTime after = second < repair.m_lastFix ? second.addSecs(1) : second;
        if (after > closed)
            closed = after;
    }
    // Not negative, as closed starts at opened or later and is only moved forward.
    const double duration = static_cast<double>(opened.secsTo(closed));
    // Driving with the sections on fits in the visit (the estimate of the
    // strips that start afresh may not, by the card's whole seconds).
    repair.m_time = std::min(repair.m_time, duration);
    // The buffer still holds the record read at the top, so the columns not set here keep their
    // contents. Reading another record in between would mix two visits.
    m_table.SetDate(H::eDateClose, closed);
    m_table.SetTime(H::eTimeClose, closed, 1, 0);
    m_table.SetDoubleFitted(H::eDuration, duration);
    m_table.SetDoubleFitted(H::eCoverTime, repair.m_time);
    m_table.SetDoubleFitted(H::eCoverDist, repair.m_distance);
    m_table.SetDoubleFitted(H::eCoverArea, repair.m_area);
    m_table.SetDoubleFitted(H::eCoverVol, repair.m_quantity);
    // The record goes first: the session is added only once the figures are on the card, so the
    // coverage history does not gain a session whose visit record lacks them.
    if (!m_table.WriteRecord(index)) {
        ReportTableError(true, m_table);
        return true;
    }
    // A failure here changes only the log text, as the record itself is already repaired.
    const bool session = AddVisitSession(eventFolder, repair);
    const QByteArray loggingOn = repair.m_loggingOn.isValid()
                                     ? ("LOGGING last switched on " + repair.m_loggingOn.toString(Qt::ISODateWithMs)).toLocal8Bit()
                                     : QByteArray("no LOGGING switch kept");
    CProgramLog::Log(eLogError,
                     "Visit of event %s opened %s was cut off: repaired from %d coverage strips on the card: closed %s, "
                     "duration %.0f s, area %.1f m2, distance %.1f m, coverage time %.1f s (%s), quantity %.3f; %s",
                     name.constData(), when.constData(), repair.m_strips,
                     closed.toString(Qt::ISODate).toLocal8Bit().constData(), duration, repair.m_area, repair.m_distance,
                     repair.m_time, loggingOn.constData(), repair.m_quantity,
                     session ? "its session added to the coverage history" : "its coverage history session not saved");
    return true;
}

// Ends the visit: takes the final time, saves the materials, rewrites the visit's record and drops
// the event's data. The materials have to be saved while the table and m_materials both still
// exist. Returns whether the record was written; the clean-up is done either way.
bool CEventRecord::Close()
{
    // Whole seconds, rounded down: 90750 ms gives 90. Without a running stopwatch the duration is
    // 0.
    m_visitDuration = m_stopwatch.isValid() ? std::floor(m_stopwatch.elapsed() / 1000.0) : 0.0;
    m_visitClose = QDateTime::currentDateTime();
    if (m_pMaterialsTable) {
        SaveMaterials();
        delete m_pMaterialsTable;
        m_pMaterialsTable = nullptr;
    }
    bool written = false;
    // A unique_lock, so that it can be released before ClearMaterials takes m_varietyLock; the two
    // locks are not held together here.
    std::unique_lock<std::mutex> lock(m_recordLock);
    if (m_visitRecordIndex < 0) {
        // The open appended no record: there is no record of this visit to
        // finish, and every other record belongs to another visit.
        CProgramLog::Log(eLogError, "Event %s: no visit record to close", m_Event.toLocal8Bit().constData());
    } else if (m_table.Open(m_historyPath, CDbfFile::eRead | CDbfFile::eWrite)) {
        // The same record Open appended, built anew from the members and the sources, now with the
        // final figures.
        written = WriteRecord(m_visitRecordIndex);
        m_table.Close();
    } else {
        ReportTableError(false, m_table);
    }
    // Reset even when the write failed. A second Close then changes no record, and the Keep
    // methods return false.
    m_visitRecordIndex = -1;
    lock.unlock();
    ClearMaterials();
    // From here GetVisitSeconds gives 0 until the next Open.
    m_stopwatch.invalidate();
    return written;
}

// Tells whether a record was appended and not yet closed. After an Open that failed to write it is
// false, even though the materials may be loaded.
bool CEventRecord::IsVisitOpen() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_visitRecordIndex >= 0;
}

int CEventRecord::GetVisitRecordIndex() const
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_visitRecordIndex;
}

// Changes a few columns of the open visit's record: reads it, lets set alter the buffer and writes
// it back. The caller must hold m_recordLock already; taking it here as well would block, since
// both callers do so.
bool CEventRecord::RewriteVisitRecord(const std::function<void(CEventHistoryDbfFile&)>& set)
{
    if (m_visitRecordIndex < 0)
        return false;
    if (!m_table.Open(m_historyPath, CDbfFile::eRead | CDbfFile::eWrite)) {
        ReportTableError(false, m_table);
        return false;
    }
    bool ok = m_table.ReadRecord(m_visitRecordIndex);
    // set runs only on a record that was read, so a failed read cannot lead to writing a buffer
    // that holds something else.
    if (ok) {
        set(m_table);
        ok = m_table.WriteRecord(m_visitRecordIndex);
    }
    if (!ok)
        ReportTableError(true, m_table);
    // Closed after a failure too, so that the next writer starts by opening it again.
    m_table.Close();
    return ok;
}

// Gives a line name the form it has after a trip through the table: Latin-1, cut to the column
// width, no trailing blanks.
QString SActiveLineNames::Kept(const QString& name)
{
    // Cut first, trimmed afterwards, because the cut can leave a blank at the end. If the width
    // were 8, "North A 12" would be cut to "North A " and then trimmed to "North A".
    QByteArray bytes = name.toLatin1().left(CEventHistoryDbfFile::kLineNameWidth);
    while (!bytes.isEmpty() && bytes.endsWith(' '))
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

// Tells whether a name from the table can stand for a line with its full name. Empty names match
// nothing. Long names that differ only beyond the column width match the same kept name, so a
// match is not proof of a single line.
bool SActiveLineNames::Names(const QString& kept, const QString& lineName)
{
    return !kept.isEmpty() && !lineName.isEmpty() && (lineName == kept || Kept(lineName) == kept);
}

// Puts the active line into the open visit's record as soon as it changes, so that a visit that is
// cut off still names it. Returns true when the names are on the card, also when they already
// were.
bool CEventRecord::KeepActiveLine(const SActiveLineNames& names)
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    if (m_visitRecordIndex < 0)
        return false;
    // Saves a rewrite of the card when nothing changed. m_keptLine is what was last put in the
    // record, by this method or by WriteRecord.
    if (names == m_keptLine)
        return true;
    const bool ok = RewriteVisitRecord([&names](CEventHistoryDbfFile& table) {
        table.SetString(H::ePrimaryAB, names.m_primaryAB);
        table.SetString(H::eABLine, names.m_abLine);
    });
    // Remembered only after success, so a failed write is tried again at the next call with the
    // same names.
    if (ok)
        m_keptLine = names;
    return ok;
}

// Works like KeepActiveLine, for the running steering time.
bool CEventRecord::KeepEngageTime(double seconds)
{
    // Set before any test, so the value reaches the next record built by WriteRecord even if no
    // visit is open or the rewrite fails.
    m_EngageTime = seconds;
    std::lock_guard<std::mutex> lock(m_recordLock);
    if (m_visitRecordIndex < 0)
        return false;
    // An exact comparison serves here: the kept value is a copy of an earlier one, not the result
    // of a calculation.
    if (seconds == m_keptEngageTime)
        return true;
    const bool ok = RewriteVisitRecord(
        [seconds](CEventHistoryDbfFile& table) { table.SetDoubleFitted(H::eEngageTime, seconds); });
    if (ok)
        m_keptEngageTime = seconds;
    return ok;
}

// Builds the whole record from the members and the registered sources; a negative index appends
// it, otherwise record index is replaced. m_table must be open and m_recordLock held. The sources
// are therefore called under that lock and must not call back into methods that take it, such as
// IsVisitOpen or KeepActiveLine.
bool CEventRecord::WriteRecord(int index)
{
    // Open has just read older records into this buffer. Uncleared, their values would remain in
    // the columns that are skipped below, such as a blank temperature.
    m_table.ClearRecordBuffer();
    m_table.SetString(H::eVersion, kVersion);
    // Relies on the six columns following one another in this order: eClient + 3 has to be the
    // event's column.
    const QString* texts[] = {&m_Client, &m_Farm, &m_Field, &m_Event, &m_Operator, &m_Material};
    for (int i = 0; i < 6; ++i)
        m_table.SetString(H::eClient + i, *texts[i]);
    const std::pair<int, const QString*> attributes[] = {
        {H::eOpEPA, &m_OpEPA},         {H::eHarvestYr, &m_HarvestYr}, {H::eFarmLoc, &m_FarmLoc},
        {H::eVehicle, &m_Vehicle},     {H::eImplement, &m_Implement}, {H::eAppMethod, &m_AppMethod},
        {H::eWindSpeed, &m_WindSpeed}, {H::eWGSpeed, &m_WGSpeed},     {H::eWDirection, &m_WDirection},
        {H::eSkyCond, &m_SkyCond},     {H::eSoilType, &m_SoilType},   {H::eSoil, &m_Soil},
        {H::eCrop, &m_Crop},           {H::ePest, &m_Pest},           {H::eCustom1, &m_Custom1},
        {H::eCustom2, &m_Custom2},     {H::eCustom3, &m_Custom3},     {H::eCustom4, &m_Custom4},
    };
    for (const auto& a : attributes)
        m_table.SetString(a.first, *a.second);
    // Conditions nobody entered stay blank rather than read as 0.
    if (m_Temper < kNull)
        m_table.SetDouble(H::eTemper, m_Temper);
    if (m_Humidity < kNull)
        m_table.SetDouble(H::eHumidity, m_Humidity);
    m_table.SetDate(H::eDateOpen, m_visitOpen);
    m_table.SetTime(H::eTimeOpen, m_visitOpen, 1, 0);
    m_table.SetDate(H::eDateClose, m_visitClose);
    m_table.SetTime(H::eTimeClose, m_visitClose, 1, 0);
    m_table.SetDoubleFitted(H::eDuration, m_visitDuration);
    m_table.SetDoubleFitted(H::eEngageTime, m_EngageTime);

    // The names come from the source and not from m_PrimaryAB and m_ABLine, in which Open puts the
    // line of the previous visit. With no source both columns are written empty.
    const ActiveLineSource lines = Copy(g_activeLineSource);
    const SActiveLineNames names = lines ? lines() : SActiveLineNames();
    m_table.SetString(H::ePrimaryAB, names.m_primaryAB);
    m_table.SetString(H::eABLine, names.m_abLine);
    // Noted before the outcome of the write is known. That does no harm: after a failure both Open
    // and Close leave the index at -1, and the Keep methods return before they compare.
    m_keptLine = names;
    m_keptEngageTime = m_EngageTime;

    const CoverageSource coverage = Copy(g_coverageSource);
    SCoverageTotals totals;
    // With no source, or when it returns false, the four coverage columns stay as cleared instead
    // of showing 0.
    if (coverage && coverage(totals)) {
        // A visit of more than a hectare or three hours outgrows the
        // columns' three decimals: it keeps fewer rather than the figure.
        m_table.SetDoubleFitted(H::eCoverTime, totals.m_loggedTime);
        m_table.SetDoubleFitted(H::eCoverDist, totals.m_loggedDistance);
        m_table.SetDoubleFitted(H::eCoverArea, totals.m_visitArea);
        m_table.SetDoubleFitted(H::eCoverVol, totals.m_visitQuantity);
    }
    const bool ok = index < 0 ? m_table.AppendRecord(false) : m_table.WriteRecord(index);
    if (!ok)
        ReportTableError(true, m_table);
    return ok;
}

// Reads the record in the table's buffer into row; a column that cannot be read gets the value of
// the matching member. The caller must have read a record first. Returns whether the steering time
// could be read.
bool CEventRecord::ReadRow(SEventHistoryRow& row, CEventHistoryDbfFile& table)
{
    auto text = [&table](int i, QString& out, const QString& fallback) {
        if (!table.GetString(i, out))
            out = fallback;
    };
    // The fallback is for a failed read only. A null that was read stays kNull in the row, and
    // SetFromRow decides what becomes of it.
    auto number = [&table](int i, double& out, double fallback) {
        if (!table.GetDouble(i, out, kNull))
            out = fallback;
    };
    text(H::eVersion, row.m_Version, m_Version);
    text(H::eClient, row.m_Client, m_Client);
    text(H::eFarm, row.m_Farm, m_Farm);
    text(H::eField, row.m_Field, m_Field);
    text(H::eEvent, row.m_Event, m_Event);
    text(H::eOperator, row.m_Operator, m_Operator);
    text(H::eMaterial, row.m_Material, m_Material);
    if (!table.GetDate(H::eDateOpen, row.m_DateOpen))
        row.m_DateOpen = m_visitOpen;
    row.m_TimeOpen = m_visitOpen;
    if (!table.GetTime(H::eTimeOpen, row.m_TimeOpen))
        row.m_TimeOpen = m_visitOpen;
    if (!table.GetDate(H::eDateClose, row.m_DateClose))
        row.m_DateClose = m_visitClose;
    row.m_TimeClose = m_visitClose;
    if (!table.GetTime(H::eTimeClose, row.m_TimeClose))
        row.m_TimeClose = m_visitClose;
    // A missing duration is replaced by the time the present visit has run so far, or 0 when none
    // is running.
    number(H::eDuration, row.m_Duration, m_stopwatch.isValid() ? std::floor(m_stopwatch.elapsed() / 1000.0) : 0.0);
    text(H::ePrimaryAB, row.m_PrimaryAB, m_PrimaryAB);
    text(H::eABLine, row.m_ABLine, m_ABLine);
    // The fallbacks for the coverage figures are the event's totals, not those of a single visit.
    number(H::eCoverArea, row.m_CoverArea, m_totalCoverArea);
    number(H::eCoverDist, row.m_CoverDist, m_totalCoverDist);
    number(H::eCoverTime, row.m_CoverTime, m_totalCoverTime);
    number(H::eCoverVol, row.m_CoverVol, m_totalCoverVol);
    const bool engage = table.GetDouble(H::eEngageTime, row.m_EngageTime, kNull);
    if (!engage)
        row.m_EngageTime = m_EngageTime;
    text(H::eOpEPA, row.m_OpEPA, m_OpEPA);
    text(H::eHarvestYr, row.m_HarvestYr, m_HarvestYr);
    text(H::eFarmLoc, row.m_FarmLoc, m_FarmLoc);
    text(H::eVehicle, row.m_Vehicle, m_Vehicle);
    text(H::eImplement, row.m_Implement, m_Implement);
    text(H::eAppMethod, row.m_AppMethod, m_AppMethod);
    text(H::eWindSpeed, row.m_WindSpeed, m_WindSpeed);
    text(H::eWGSpeed, row.m_WGSpeed, m_WGSpeed);
    text(H::eWDirection, row.m_WDirection, m_WDirection);
    text(H::eSkyCond, row.m_SkyCond, m_SkyCond);
    text(H::eSoilType, row.m_SoilType, m_SoilType);
    text(H::eSoil, row.m_Soil, m_Soil);
    number(H::eTemper, row.m_Temper, m_Temper);
    number(H::eHumidity, row.m_Humidity, m_Humidity);
    text(H::eCrop, row.m_Crop, m_Crop);
    text(H::ePest, row.m_Pest, m_Pest);
    text(H::eCustom1, row.m_Custom1, m_Custom1);
    text(H::eCustom2, row.m_Custom2, m_Custom2);
    text(H::eCustom3, row.m_Custom3, m_Custom3);
    text(H::eCustom4, row.m_Custom4, m_Custom4);
    return engage;
}

// Takes a row over into the members. The coverage figures of that one row replace the running
// totals, and a null among them, the duration or the steering time becomes 0, so that later sums
// are not ruined by 1e308.
void CEventRecord::SetFromRow(const SEventHistoryRow& r)
{
    m_Version = r.m_Version;
    m_Client = r.m_Client;
    m_Farm = r.m_Farm;
    m_Field = r.m_Field;
    m_Event = r.m_Event;
    m_Operator = r.m_Operator;
    // Through the setter, so that the locked copy for GetMaterialText follows.
    SetMaterial(r.m_Material);
    // The row holds date and time apart, as the table does.
    m_visitOpen = Join(r.m_DateOpen, r.m_TimeOpen);
    m_visitClose = Join(r.m_DateClose, r.m_TimeClose);
    m_visitDuration = r.m_Duration == kNull ? 0.0 : r.m_Duration;
    m_PrimaryAB = r.m_PrimaryAB;
    m_ABLine = r.m_ABLine;
    m_totalCoverArea = r.m_CoverArea == kNull ? 0.0 : r.m_CoverArea;
    m_totalCoverDist = r.m_CoverDist == kNull ? 0.0 : r.m_CoverDist;
    m_totalCoverTime = r.m_CoverTime == kNull ? 0.0 : r.m_CoverTime;
    m_totalCoverVol = r.m_CoverVol == kNull ? 0.0 : r.m_CoverVol;
    m_EngageTime = r.m_EngageTime == kNull ? 0.0 : r.m_EngageTime;
    m_OpEPA = r.m_OpEPA;
    m_HarvestYr = r.m_HarvestYr;
    m_FarmLoc = r.m_FarmLoc;
    m_Vehicle = r.m_Vehicle;
    m_Implement = r.m_Implement;
    m_AppMethod = r.m_AppMethod;
    m_WindSpeed = r.m_WindSpeed;
    m_WGSpeed = r.m_WGSpeed;
    m_WDirection = r.m_WDirection;
    m_SkyCond = r.m_SkyCond;
    m_SoilType = r.m_SoilType;
    m_Soil = r.m_Soil;
    // Unlike the totals, a missing temperature or humidity stays null, and anything not below
    // kNull, NaN included, is made null.
    m_Temper = r.m_Temper < kNull ? r.m_Temper : kNull;
    m_Humidity = r.m_Humidity < kNull ? r.m_Humidity : kNull;
    m_Crop = r.m_Crop;
    m_Pest = r.m_Pest;
    m_Custom1 = r.m_Custom1;
    m_Custom2 = r.m_Custom2;
    m_Custom3 = r.m_Custom3;
    m_Custom4 = r.m_Custom4;
}

// The opposite of SetFromRow. Null temperature and humidity are passed on as kNull, so whoever
// shows the row has to test for it.
void CEventRecord::GetRow(SEventHistoryRow& r) const
{
    r.m_Version = m_Version;
    r.m_Client = m_Client;
    r.m_Farm = m_Farm;
    r.m_Field = m_Field;
    r.m_Event = m_Event;
    r.m_Operator = m_Operator;
    r.m_Material = m_Material;
    // Both values hold the full moment, so joining the date of one with the time of the other
    // gives m_visitOpen again.
    r.m_DateOpen = r.m_TimeOpen = m_visitOpen;
    r.m_DateClose = r.m_TimeClose = m_visitClose;
    r.m_Duration = m_visitDuration;
    r.m_PrimaryAB = m_PrimaryAB;
    r.m_ABLine = m_ABLine;
    r.m_CoverArea = m_totalCoverArea;
    r.m_CoverDist = m_totalCoverDist;
    r.m_CoverTime = m_totalCoverTime;
    r.m_CoverVol = m_totalCoverVol;
    r.m_EngageTime = m_EngageTime;
    r.m_OpEPA = m_OpEPA;
    r.m_HarvestYr = m_HarvestYr;
    r.m_FarmLoc = m_FarmLoc;
    r.m_Vehicle = m_Vehicle;
    r.m_Implement = m_Implement;
    r.m_AppMethod = m_AppMethod;
    r.m_WindSpeed = m_WindSpeed;
    r.m_WGSpeed = m_WGSpeed;
    r.m_WDirection = m_WDirection;
    r.m_SkyCond = m_SkyCond;
    r.m_SoilType = m_SoilType;
    r.m_Soil = m_Soil;
    r.m_Temper = m_Temper;
    r.m_Humidity = m_Humidity;
    r.m_Crop = m_Crop;
    r.m_Pest = m_Pest;
    r.m_Custom1 = m_Custom1;
    r.m_Custom2 = m_Custom2;
    r.m_Custom3 = m_Custom3;
    r.m_Custom4 = m_Custom4;
}

// Fills the members from the last record of a table, whichever event it names. They stay unchanged
// when the file cannot be opened, is empty or its last record cannot be read. It uses a table of
// its own and so leaves m_table alone.
void CEventRecord::LoadLastRecord(const QString& path)
{
    CEventHistoryDbfFile table;
    if (!table.Open(path, CDbfFile::eRead))
        return;
    const int count = table.GetRecordCount();
    if (count > 0 && table.ReadRecord(count - 1)) {
        SEventHistoryRow row;
        ReadRow(row, table);
        SetFromRow(row);
    }
    table.Close(true);
}

// Brings a table without the EngageTime column to the current layout. Returns true only when the
// new table has taken the old one's place; false covers both a failure and a table that needs no
// conversion. Open goes on in either case.
bool CEventRecord::ConvertOldTable(const QString& fieldFolder)
{
    const QString path = fieldFolder + "/EventHistory.dbf";
    const QString newPath = fieldFolder + "/EventHistory_newdb.dbf";
    const QString oldPath = fieldFolder + "/EventHistory_olddb.dbf";
    CEventHistoryDbfFile table;
    if (!table.Open(path, CDbfFile::eRead))
        return false;
    const int count = table.GetRecordCount();
    if (count <= 0 || !table.ReadRecord(count - 1)) {
        table.Close(true);
        return false;
    }
    QString last;
    table.GetString(H::eEvent, last);
    last = last.trimmed();
    // An empty name has to be ruled out first, as the path would then be the field folder and the
    // test would pass.
    if (last.isEmpty() || !QDir(fieldFolder + "/" + last).exists()) {
        table.Close(true);
        return false;
    }
    // The columns of a table of an older display sit at other places:
    // whether it is current is told by the column's name.
    if (table.GetFieldIndex("EngageTime") >= 0) {
        table.Close(true);
        return false;
    }
    // This row supplies the values for columns the old table lacks; columns it does have are
    // copied record by record.
    SEventHistoryRow row;
    ReadRow(row, table);
    // The old table has no such column, so the member's value replaces whatever was read at that
    // place.
    row.m_EngageTime = m_EngageTime;
    // The new table is completed under another name, so a copy that fails or is interrupted leaves
    // the original untouched.
    const bool copied = CopyTableRecords(row, table, newPath);
    // Closed before the renames, since some systems refuse to rename a file that is open.
    table.Close(true);
    if (!copied)
        return false;
    // The old table is moved aside and kept. If that fails, the conversion ends with the original
    // still in place.
    if (!RenameFileReplacing(path, oldPath))
        return false;
    return RenameFileReplacing(newPath, path);
}

// Writes the records of source, in their order, to a new table of the current layout. Stops at the
// first failure and returns false; what was written by then stays at newPath until the next
// conversion removes it.
bool CEventRecord::CopyTableRecords(const SEventHistoryRow& defaults, CEventHistoryDbfFile& source,
                                    const QString& newPath)
{
    // A copy left by an interrupted conversion is not a table to add to.
    if (QFileInfo::exists(newPath) && !QFile::remove(newPath))
        return false;
    CEventHistoryDbfFile target;
    if (!target.Open(newPath, CDbfFile::eRead | CDbfFile::eWrite))
        return false;
    // Skipped in the copy, so these columns are blank in the new table even where the old one had
    // them.
    static const int kLeftBlank[] = {H::eFarmLoc, H::eVehicle,    H::eImplement, H::eAppMethod, H::eWindSpeed,
                                     H::eWGSpeed, H::eWDirection, H::eSkyCond,   H::eSoilType};
    // Entry i belongs to column i, so a new column needs an entry at the same place. The empty
    // ones are the dates, times and numbers, which have branches of their own below.
    const QString defaultTexts[H::eNumberOfFields] = {
        defaults.m_Version,   defaults.m_Client,    defaults.m_Farm,      defaults.m_Field,    defaults.m_Event,
        defaults.m_Operator,  defaults.m_Material,  QString(),            QString(),           QString(),
        QString(),            QString(),            defaults.m_PrimaryAB, defaults.m_ABLine,   QString(),
        QString(),            QString(),            QString(),            QString(),           defaults.m_OpEPA,
        defaults.m_HarvestYr, defaults.m_FarmLoc,   defaults.m_Vehicle,   defaults.m_Implement, defaults.m_AppMethod,
        defaults.m_WindSpeed, defaults.m_WGSpeed,   defaults.m_WDirection, defaults.m_SkyCond, defaults.m_SoilType,
        defaults.m_Soil,      QString(),            QString(),            defaults.m_Crop,     defaults.m_Pest,
        defaults.m_Custom1,   defaults.m_Custom2,   defaults.m_Custom3,   defaults.m_Custom4,
    };
    auto defaultNumber = [&defaults](int i) {
        switch (i) {
        case H::eDuration: return defaults.m_Duration;
        case H::eCoverArea: return defaults.m_CoverArea;
        case H::eCoverDist: return defaults.m_CoverDist;
        case H::eCoverTime: return defaults.m_CoverTime;
        case H::eCoverVol: return defaults.m_CoverVol;
        case H::eEngageTime: return defaults.m_EngageTime;
        case H::eTemper: return defaults.m_Temper;
        case H::eHumidity: return defaults.m_Humidity;
        // A number column without a default becomes null, which the copy leaves blank.
        default: return kNull;
        }
    };
    const int count = source.GetRecordCount();
    bool ok = true;
    for (int r = 0; r < count && ok; ++r) {
        // Cleared for each record, because nulls and invalid dates are not written below and would
        // otherwise show the previous record's value.
        if (!source.ReadRecord(r) || !target.ClearRecordBuffer()) {
            ok = false;
            break;
        }
        for (int i = 0; i < H::eNumberOfFields && ok; ++i) {
            if (std::find(std::begin(kLeftBlank), std::end(kLeftBlank), i) != std::end(kLeftBlank))
                continue;
            const CDbfFieldDefinition* column = CEventHistoryDbfFile::m_FieldDefinitions.GetField(i);
            // Columns are matched by name: the older table lacks some.
            const int from = source.GetFieldIndex(column->GetName());
            const char type = column->GetType();
            if (type == 'N') {
                double value = kNull;
                if (from < 0 || !source.GetDouble(from, value, kNull))
                    value = defaultNumber(i);
                // A null counts as success and leaves the column as cleared.
                ok = value == kNull || target.SetDouble(i, value);
            } else if (type == 'D') {
                QDateTime date;
                if (from < 0 || !source.GetDate(from, date))
                    date = i == H::eDateOpen ? defaults.m_DateOpen : defaults.m_DateClose;
                ok = !date.isValid() || target.SetDate(i, date);
            } else if (i == H::eTimeOpen || i == H::eTimeClose) {
                // Copied as text, without turning it into a time and back, so the old entry keeps
                // its exact form. Only a missing one is built from the defaults.
                QString text;
                if (from >= 0 && source.GetString(from, text))
                    ok = target.SetString(i, text);
                else
                    ok = target.SetTime(i, i == H::eTimeOpen ? defaults.m_TimeOpen : defaults.m_TimeClose, 1, 0);
            } else {
                QString text;
                if (from < 0 || !source.GetString(from, text))
                    text = defaultTexts[i];
                ok = target.SetString(i, text);
            }
        }
        // Reached with ok still true only when all columns went in, so no half-filled record is
        // appended.
        if (ok)
            ok = target.AppendRecord(true);
    }
    target.Close();
    return ok;
}

// ---------------------------------------------------------------------------
// Materials

void CEventRecord::ClearMaterials()
{
    // The materials are destroyed here, but the varieties are only retired: code that got a
    // pointer from VarietyCopy or GetVariety may still be using it.
    m_materials.clear();
    std::lock_guard<std::mutex> guard(m_varietyLock);
    for (auto& variety : m_varieties) {
        // Slots can be empty, as VarietyCopy enlarges the list before it fills a single place.
        if (variety)
            m_retiredVarieties.push_back(std::move(variety));
    }
    m_varieties.clear();
}

// The counterpart of CopyToVariety. The result has the variety's index; RegisterVariety replaces
// it before adding.
SEventMaterial CEventRecord::MaterialOf(const CVariety& variety)
{
    SEventMaterial material;
    material.m_name = variety.GetName().left(32);
    material.m_colour = static_cast<int>(variety.GetColour() & 0xFFFFFFu);
    material.m_index = variety.GetIndex();
    for (int i = SEventMaterial::eFirstAttribute; i < SEventMaterial::eColumnCount; ++i) {
        const SAttributeColumn& c = kAttributeColumns[i - SEventMaterial::eFirstAttribute];
        if (c.rate)
            material.m_rates[i] = variety.GetAttributes().GetRate(c.which);
        else
            material.m_texts[i] = variety.GetAttributes().GetText(c.which);
    }
    return material;
}

// Returns the event's own variety for material n, making it on first use; null beyond the end of
// the list. The event keeps ownership. The pointer survives growth of the list, since the vector
// holds pointers and not the varieties themselves.
CVariety* CEventRecord::VarietyCopy(std::size_t n)
{
    if (n >= m_materials.size())
        return nullptr;
    std::lock_guard<std::mutex> guard(m_varietyLock);
    if (m_varieties.size() < m_materials.size())
        m_varieties.resize(m_materials.size());
    if (!m_varieties[n]) {
        auto copy = std::make_unique<CVariety>();
        CopyToVariety(*m_materials[n], *copy);
        m_varieties[n] = std::move(copy);
    }
    return m_varieties[n].get();
}

// Gives the event's own variety for one from outside, adding its material when the event has none
// like it. Null when there is no variety or no materials table.
CVariety* CEventRecord::RegisterVariety(const CVariety* variety)
{
    if (!variety || !m_pMaterialsTable)
        return nullptr;
    SEventMaterial material = MaterialOf(*variety);
    material.m_index = -1; // a store material: the event makes its own copy
    const SEventMaterial* own = AddMaterial(&material);
    // A negative index would mean AddMaterial handed back the local material, which has no place
    // in the list.
    if (!own || own->m_index < 0)
        return nullptr;
    return VarietyCopy(static_cast<std::size_t>(own->m_index));
}

// Looks up without creating: null for an index out of range or a slot not yet filled. The lock
// protects the list while VarietyCopy may be enlarging it.
CVariety* CEventRecord::GetVariety(int index) const
{
    std::lock_guard<std::mutex> guard(m_varietyLock);
    if (index < 0 || index >= static_cast<int>(m_varieties.size()))
        return nullptr;
    return m_varieties[static_cast<std::size_t>(index)].get();
}

// Starts an empty table with the 34 columns in memory and then writes it. If the card is not
// ready, the table in memory remains, so AddMaterial still has one to add to.
void CEventRecord::CreateMaterialsTable(const QString& path)
{
    delete m_pMaterialsTable;
    m_pMaterialsTable = new CDbaseTable();
    for (const SMaterialColumn& c : kMaterialColumns)
        m_pMaterialsTable->AddField(new CDbaseField(QString::fromLatin1(c.name), c.type, c.length, 0));
    if (!FieldFiles::CardReady()) {
        CProgramLog::Log(eLogError, "Materials table %s not written: the card is not ready",
                         path.toLocal8Bit().constData());
        return;
    }
    m_pMaterialsTable->Write(QFileInfo(path));
}

// Turns the records of the table into the materials list, record n becoming material n. The list
// must be empty when this starts.
void CEventRecord::LoadMaterials()
{
    if (!m_pMaterialsTable)
        return;
    // A copy, because the branch below deletes the table it came from.
    const QFileInfo info = m_pMaterialsTable->GetFileInfo();
    if (m_pMaterialsTable->GetFieldCount() != SEventMaterial::eColumnCount) {
        // Coverage records refer to materials by their place in this table:
        // the old table is kept aside before an empty one takes its name.
        const QString path = info.absoluteFilePath();
        const QString aside = UniqueAside(path);
        CProgramLog::Log(eLogError, "Materials table %s has %d columns: kept as %s", path.toLocal8Bit().constData(),
                         m_pMaterialsTable->GetFieldCount(), aside.toLocal8Bit().constData());
        // QFile::copy does not overwrite, so an existing file of that name also ends here. With no
        // table in memory, nothing is written later and the file on the card stays as it is.
        if (!FieldFiles::CardReady() || !QFile::copy(path, aside)) {
            CProgramLog::Log(eLogError, "Materials table %s could not be kept: left as it is",
                             path.toLocal8Bit().constData());
            delete m_pMaterialsTable;
            m_pMaterialsTable = nullptr;
            return;
        }
        CreateMaterialsTable(path);
        return;
    }
    // Name and Color are found by name: a table without them gives no
    // materials rather than another column's bytes.
    if (m_pMaterialsTable->GetRecordCount() > 0) {
        const CDbaseRecord* first = m_pMaterialsTable->GetRecord(0);
        if (!first || !first->FindValue("Name") || !first->FindValue("Color")) {
            CProgramLog::Log(eLogError, "Materials table %s lacks its Name or Color column",
                             info.absoluteFilePath().toLocal8Bit().constData());
            return;
        }
    }
    for (int n = 0; n < m_pMaterialsTable->GetRecordCount(); ++n) {
        auto material = std::make_unique<SEventMaterial>();
        ReadMaterial(*material, *m_pMaterialsTable->GetRecord(n));
        // The place in the table is the identity: coverage records refer to it, so records must
        // not be skipped or reordered.
        material->m_index = n;
        m_materials.push_back(std::move(material));
    }
    // The coverage reload finds the event's varieties by their index.
    for (std::size_t n = 0; n < m_materials.size(); ++n)
        VarietyCopy(n);
}

// Name and Color are found by name, the attributes by place, which LoadMaterials made possible by
// checking the number of columns. Texts are trimmed because dBase pads them with blanks.
void CEventRecord::ReadMaterial(SEventMaterial& material, const CDbaseRecord& record) const
{
    if (const CDbaseValue* v = record.FindValue("Name"))
        material.m_name = v->GetText().trimmed().left(32);
    if (const CDbaseValue* v = record.FindValue("Color"))
        material.m_colour = v->GetInt();
    // The implement is not a column of the table: a loaded material gets the name the source gives
    // at this moment, or an empty one.
    const ImplementNameSource implement = Copy(g_implementNameSource);
    material.m_implement = implement ? implement() : QString();
    for (int i = SEventMaterial::eFirstAttribute; i < SEventMaterial::eColumnCount && i < record.GetValueCount(); ++i) {
        const CDbaseValue* v = record.GetValue(i);
        if (!v)
            continue;
        if (kMaterialColumns[i].type == 'N') {
            const QString text = v->GetText().trimmed();
            // A blank rate stays apart from a rate of 0: "" gives kNull, "0" gives 0.
            material.m_rates[i] = text.isEmpty() ? kNull : v->GetDouble();
        } else {
            material.m_texts[i] = v->GetText().trimmed();
        }
    }
}

// Fills a record in the column order of kMaterialColumns. The index is not stored, as the record's
// place stands for it.
void CEventRecord::WriteMaterial(const SEventMaterial& material, CDbaseRecord& record) const
{
    record.SetText(0, material.m_name);
    record.SetInt(1, material.m_colour);
    for (int i = SEventMaterial::eFirstAttribute; i < SEventMaterial::eColumnCount && i < record.GetValueCount(); ++i) {
        if (kMaterialColumns[i].type == 'N') {
            // A null rate goes in as a null text and not as the number 1e308; the cast selects the
            // text overload.
            if (material.m_rates[i] == kNull)
                record.GetValue(i)->SetText(static_cast<const char*>(nullptr));
            else
                record.SetDouble(i, material.m_rates[i]);
        } else {
            record.SetText(i, material.m_texts[i]);
        }
    }
}

// Writes the table in memory to its file. When this returns false, the list in memory may be ahead
// of the card until a later write succeeds.
bool CEventRecord::WriteMaterialsTable()
{
    if (!m_pMaterialsTable)
        return false;
    if (!FieldFiles::CardReady()) {
        CProgramLog::Log(eLogError, "Materials table not written: the card is not ready");
        return false;
    }
    return m_pMaterialsTable->Write();
}

// Finds or adds a material in the event's list. The result may be the event's own entry or the
// very pointer passed in, so the caller must not assume who owns it.
SEventMaterial* CEventRecord::AddMaterial(SEventMaterial* material)
{
    if (!material)
        return nullptr;
    // Searched before anything is added, so using the same material again gives the existing entry
    // and no second record.
    for (const auto& own : m_materials) {
        if (own->IsSame(material))
            return own.get();
    }
    // Only a material with index -1, one from the store, is copied into the event; any other is
    // returned as it is.
    if (material->m_index != -1)
        return material;
    if (!m_pMaterialsTable) {
        // No event is open: there is no list to add to.
        return material;
    }
    auto copy = std::make_unique<SEventMaterial>(*material);
    // The size before the addition is the new place: with two materials in the list the copy gets
    // index 2 and becomes the third record. List and table must have the same length for this to
    // hold.
    copy->m_index = static_cast<int>(m_materials.size());
    auto* record = new CDbaseRecord(m_pMaterialsTable);
    WriteMaterial(*copy, *record);
    m_pMaterialsTable->AddRecord(record);
    // Written at once and not at Close, so that coverage recorded under the new index still finds
    // its material if the visit is cut off.
    WriteMaterialsTable();
    m_materials.push_back(std::move(copy));
    return m_materials.back().get();
}

// The pointer is good until ClearMaterials, which destroys the materials; varieties, in contrast,
// are kept.
SEventMaterial* CEventRecord::GetMaterial(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_materials.size()))
        return nullptr;
    return m_materials[static_cast<std::size_t>(index)].get();
}

// Before the visit ends, copies the store's present version of the event's materials into their
// records. A material the store no longer has keeps its record. Nothing happens without a table or
// a store source.
void CEventRecord::SaveMaterials()
{
    if (!m_pMaterialsTable)
        return;
    const MaterialStoreSource store = Copy(g_materialStoreSource);
    if (!store)
        return;
    const std::vector<SEventMaterial> materials = store();
    bool changed = false;
    for (std::size_t n = 0; n < m_materials.size(); ++n) {
        CDbaseRecord* record = m_pMaterialsTable->GetRecord(static_cast<int>(n));
        if (!record)
            continue;
        // The search goes on after a match, so if several store entries count as the same, the
        // last one is written.
        for (const SEventMaterial& m : materials) {
            if (m.IsSame(m_materials[n].get())) {
                WriteMaterial(m, *record);
                changed = true;
            }
        }
    }
    // One write for all changes, and none when no material matched.
    if (changed)
        WriteMaterialsTable();
}

// Takes over colours changed in the store during a visit. This alters memory only; the table gets
// the new colour when SaveMaterials runs at Close.
void CEventRecord::RefreshMaterialColours()
{
    const MaterialStoreSource store = Copy(g_materialStoreSource);
    if (!store)
        return;
    const std::vector<SEventMaterial> materials = store();
    for (std::size_t n = 0; n < m_materials.size(); ++n) {
        SEventMaterial& own = *m_materials[n];
        for (const SEventMaterial& m : materials) {
            if (!m.IsSame(&own) || m.m_colour == own.m_colour)
                continue;
            own.m_colour = m.m_colour;
            // The strips of this event are drawn in the new colour too.
            if (CVariety* variety = GetVariety(static_cast<int>(n)))
                variety->SetColour(static_cast<QRgb>(m.m_colour) & 0xFFFFFFu);
        }
    }
}

// Whole seconds since Open, rounded down as in Close: 1999 ms gives 1. It is 0 before the first
// Open and after Close.
double CEventRecord::GetVisitSeconds() const
{
    return m_stopwatch.isValid() ? std::floor(static_cast<double>(m_stopwatch.elapsed()) / 1000.0) : 0.0;
}
