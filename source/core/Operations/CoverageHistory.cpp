/*
 * Holds the coverage of an event in memory as three parallel vectors (periods, starts, ends) and
 * moves it to and from XML with tinyxml2. Load appends what Parse reads to these vectors, and
 * Write turns them back into a document for Save and for the two Note calls that save with marks.
 * Changes go into the current period, which AddArea or NoteLoggingOn opens on demand and
 * ResumeOpenVisit takes up again from a loaded file. Public methods that touch the members take
 * the lock themselves, while Write, OpenPeriod and KeepEarlierStart expect it to be held already.
 */
#include "core/Operations/CoverageHistory.h"

#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

#include <tinyxml2.h>

namespace {

// 4 MiB (4194304 bytes). Load treats a larger file like one that does not parse, so it is moved
// aside without being read into memory.
const qint64 kMaxHistoryBytes = 4 * 1024 * 1024;
// These names are used by both Parse and Write. Changing one makes the attribute in files already
// saved go unnoticed on load.
const char* const kStartAttribute = "start_time";
const char* const kEndAttribute = "end_time";
const char* const kLoggingOnAttribute = "logging_on";
const char* const kLoggedTimeAttribute = "logged_time";
const char* const kLoggedSoFarAttribute = "logged_so_far";
const char* const kLastFixAttribute = "last_fix";

// A date and time attribute of a session; null when absent or unreadable
// (logged).
QDateTime TimeAttribute(const tinyxml2::XMLElement* session, const char* name)
{
    const char* value = session->Attribute(name);
    if (!value)
        return QDateTime();
    const QDateTime when = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODateWithMs);
    if (!when.isValid()) {
        // The %.40s limit keeps a damaged, very long value from flooding the log.
        CProgramLog::Log(eLogWarning, "Coverage history: a session's %s \"%.40s\" is not a date and time; it is "
                                      "left out", name, value);
        return QDateTime();
    }
    return when;
}

// Tries ".bad", then ".bad1" up to ".bad999". If all exist, the last one is returned although it
// is taken; QFile::rename does not overwrite, so Load then logs that the move failed.
QString FreeAsideName(const QString& path)
{
    QString name = path + ".bad";
    for (int n = 1; QFileInfo::exists(name) && n < 1000; ++n)
        name = path + ".bad" + QString::number(n);
    return name;
}

} // namespace

CCoverageHistory::CCoverageHistory() : m_CurrentPeriod(-1)
{
}

CCoverageHistory::~CCoverageHistory() = default;

void CCoverageHistory::SetFileName(const QString& path)
{
    QMutexLocker guard(&m_Lock);
    m_FileName = path;
}

QString CCoverageHistory::GetFileName() const
{
    QMutexLocker guard(&m_Lock);
    return m_FileName;
}

bool CCoverageHistory::Parse(const char* text, size_t length, std::vector<Period>& periods)
{
    std::vector<QDateTime> starts;
    return Parse(text, length, periods, starts);
}

// Appends to periods, starts and ends rather than replacing them, so a caller that wants only this
// document passes empty vectors. A null or empty text fails, while a document without an "event"
// element succeeds with no periods.
bool CCoverageHistory::Parse(const char* text, size_t length, std::vector<Period>& periods,
                             std::vector<QDateTime>& starts, SOpenVisit* open, std::vector<QDateTime>* ends)
{
    // Cleared before parsing, so the caller never sees marks from earlier use, even when the text
    // does not parse.
    if (open)
        *open = SOpenVisit();
    tinyxml2::XMLDocument document;
    if (!text || document.Parse(text, length) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* event = document.FirstChildElement("event");
    if (!event)
        return true;
    for (const tinyxml2::XMLElement* session = event->FirstChildElement("session"); session;
         session = session->NextSiblingElement("session")) {
        const QDateTime start = TimeAttribute(session, kStartAttribute);
        // The marks of a visit that was open when the file was saved.
        const QDateTime loggingOn = TimeAttribute(session, kLoggingOnAttribute);
        if (open && loggingOn.isValid()) {
            // An absent or unreadable number gives 0.0, and a negative or non-finite one is set to
            // 0.0 as well: the visit still counts as open, with nothing logged before.
            double logged = session->DoubleAttribute(kLoggedTimeAttribute, 0.0);
            if (!std::isfinite(logged) || logged < 0.0)
                logged = 0.0;
            // The period is pushed further down, so the present size is already the index it will
            // get.
            open->m_Period = static_cast<int>(periods.size());
            open->m_LoggingOn = loggingOn;
            open->m_LoggedBefore = logged;
            // The last write's marks, when they read as a time and a moment.
            const QDateTime lastFix = TimeAttribute(session, kLastFixAttribute);
            // The default of -1 makes a missing number fail the test below. The number and the
            // moment are taken only as a pair; if just one is usable, neither is stored and a
            // warning is logged.
            const double soFar = session->DoubleAttribute(kLoggedSoFarAttribute, -1.0);
            if (lastFix.isValid() && std::isfinite(soFar) && soFar >= 0.0) {
                open->m_LoggedSoFar = soFar;
                open->m_LastFix = lastFix;
            } else if (session->Attribute(kLoggedSoFarAttribute) || session->Attribute(kLastFixAttribute)) {
                CProgramLog::Log(eLogWarning, "Coverage history: the open session's logged time so far is not "
                                              "readable; it is left out");
            }
        }
        Period period;
        for (const tinyxml2::XMLElement* coverage = session->FirstChildElement("coverage"); coverage;
             coverage = coverage->NextSiblingElement("coverage")) {
            SCoverageHistoryEntry entry;
            entry.m_MaterialType = coverage->IntAttribute("material_type", 0);
            entry.m_MaterialId = coverage->IntAttribute("material_id", 0);
            entry.m_Area = 0.0;
            // An entry whose area is missing or not a number is kept with area 0.0, so its
            // material still appears in the period.
            if (const tinyxml2::XMLElement* area = coverage->FirstChildElement("area")) {
                double value = 0.0;
                if (area->QueryDoubleText(&value) == tinyxml2::XML_SUCCESS)
                    entry.m_Area = value;
            }
            period.push_back(entry);
        }
        // A session without coverage is pushed too, and a null start or end with it, so that one
        // index fits all the vectors.
        periods.push_back(std::move(period));
        starts.push_back(start);
        if (ends)
            ends->push_back(TimeAttribute(session, kEndAttribute));
    }
    return true;
}

// Adds the file's periods behind those already held and leaves the current period alone. After a
// Reset the current period is still -1, so the next area opens a new period behind the loaded
// ones.
bool CCoverageHistory::Load()
{
    QMutexLocker guard(&m_Lock);
    QFile file(m_FileName);
    if (!file.exists())
        return true; // a new event: the file comes with the first save
    QByteArray bytes;
    bool read = file.size() <= kMaxHistoryBytes && file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        file.close();
    }
    // Parsing goes into local vectors, so a file that fails halfway leaves the members untouched.
    std::vector<Period> periods;
    std::vector<QDateTime> starts;
    std::vector<QDateTime> ends;
    SOpenVisit open;
    if (!read || !Parse(bytes.constData(), static_cast<size_t>(bytes.size()), periods, starts, &open, &ends)) {
        CProgramLog::Log(eLogError, "Error loading coverage history.");
        const QString aside = FreeAsideName(m_FileName);
        if (QFile::rename(m_FileName, aside))
            CProgramLog::Log(eLogWarning, "Unreadable coverage history kept as %s", qPrintable(aside));
        else
            CProgramLog::Log(eLogError, "Could not move the unreadable coverage history %s aside",
                             qPrintable(m_FileName));
        return false;
    }
    // Parse counted from the start of the file. With 2 periods already held, an open session at
    // index 0 in the file becomes period 2.
    if (open.m_Period >= 0)
        open.m_Period += static_cast<int>(m_Periods.size());
    m_Open = open;
    for (size_t i = 0; i < periods.size(); ++i) {
        m_Periods.push_back(std::move(periods[i]));
        m_Starts.push_back(i < starts.size() ? starts[i] : QDateTime());
        m_Ends.push_back(i < ends.size() ? ends[i] : QDateTime());
    }
    return true;
}

// Only the file loses the marks. m_Open stays in memory, so a later NoteLoggedSoFar with a new fix
// in the same visit writes them again.
bool CCoverageHistory::Save()
{
    QMutexLocker guard(&m_Lock);
    return Write(false);
}

// Builds the whole document from memory on each call and replaces the file with it. The caller
// holds m_Lock, which is not recursive, so nothing in here may call a public method that locks.
bool CCoverageHistory::Write(bool marks)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* event = document.NewElement("event");
    document.InsertEndChild(event);
    char number[64];
    for (size_t p = 0; p < m_Periods.size(); ++p) {
        const Period& period = m_Periods[p];
        const bool current = static_cast<int>(p) == m_CurrentPeriod;
        tinyxml2::XMLElement* session = document.NewElement("session");
        if (p < m_Starts.size() && m_Starts[p].isValid())
            session->SetAttribute(kStartAttribute, m_Starts[p].toString(Qt::ISODateWithMs).toUtf8().constData());
        if (p < m_Ends.size() && m_Ends[p].isValid())
            session->SetAttribute(kEndAttribute, m_Ends[p].toString(Qt::ISODateWithMs).toUtf8().constData());
        // Marks go only to the current period, and only if it is the one m_Open names. A mark
        // loaded from an earlier visit is therefore not written back until ResumeOpenVisit makes
        // that period current.
        if (marks && current && static_cast<int>(p) == m_Open.m_Period && m_Open.m_LoggingOn.isValid()) {
            session->SetAttribute(kLoggingOnAttribute,
                                  m_Open.m_LoggingOn.toString(Qt::ISODateWithMs).toUtf8().constData());
            std::snprintf(number, sizeof number, "%.3f", m_Open.m_LoggedBefore);
            session->SetAttribute(kLoggedTimeAttribute, number);
            // Rounded down: 12.38 s gives floor(123.8) = 123 and is written as "12.3", where
            // "%.1f" alone would give "12.4". The member keeps the full value.
            if (m_Open.m_LastFix.isValid() && m_Open.m_LoggedSoFar >= 0.0) {
                // Tenths, never more than was logged.
                std::snprintf(number, sizeof number, "%.1f", std::floor(m_Open.m_LoggedSoFar * 10.0) / 10.0);
                session->SetAttribute(kLoggedSoFarAttribute, number);
                session->SetAttribute(kLastFixAttribute,
                                      m_Open.m_LastFix.toString(Qt::ISODateWithMs).toUtf8().constData());
            }
        }
        event->InsertEndChild(session);
        for (const SCoverageHistoryEntry& entry : period) {
            tinyxml2::XMLElement* coverage = document.NewElement("coverage");
            coverage->SetAttribute("material_id", entry.m_MaterialId);
            coverage->SetAttribute("material_type", entry.m_MaterialType);
            tinyxml2::XMLElement* area = document.NewElement("area");
            std::snprintf(number, sizeof number, "%f", entry.m_Area);
            area->SetText(number);
            coverage->InsertEndChild(area);
            session->InsertEndChild(coverage);
        }
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The old file stays whole until the new one is complete.
    QSaveFile out(m_FileName);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        // CStrSize counts the terminating null, which must not end up in the file.
        const qint64 length = static_cast<qint64>(printer.CStrSize()) - 1;
        ok = out.write(printer.CStr(), length) == length;
        // commit stands on the left so that it runs even after a short write; with the operands
        // swapped, && would skip it.
        ok = out.commit() && ok;
    }
    if (!ok)
        CProgramLog::Log(eLogDetail, "Error saving CoverageHistory.xml file.");
    return ok;
}

// Keeps the file name, so a Load or Save afterwards still works on the same file.
void CCoverageHistory::Reset()
{
    QMutexLocker guard(&m_Lock);
    m_CurrentPeriod = -1;
    m_Periods.clear();
    m_Starts.clear();
    m_Ends.clear();
    m_Open = SOpenVisit();
}

// A repeated switch within one period moves m_LoggingOn but not the start: on at 13:53 and again
// at 14:10 leaves the start at 13:53 and the mark at 14:10.
bool CCoverageHistory::NoteLoggingOn(const QDateTime& when, double loggedBefore)
{
    if (!when.isValid())
        return false;
    QMutexLocker guard(&m_Lock);
    if (m_CurrentPeriod < 0)
        OpenPeriod();
    KeepEarlierStart(when);
    m_Open.m_Period = m_CurrentPeriod;
    m_Open.m_LoggingOn = when;
    m_Open.m_LoggedBefore = std::isfinite(loggedBefore) && loggedBefore > 0.0 ? loggedBefore : 0.0;
    // The values of the previous write belong to the earlier switch. Until the next
    // NoteLoggedSoFar the file carries only the switch and the time logged before it.
    m_Open.m_LoggedSoFar = -1.0;
    m_Open.m_LastFix = QDateTime();
    if (m_FileName.isEmpty())
        return true; // no event folder: nothing to keep
    return Write(true);
}

// A null moment or an unusable number returns false without saving. A call that does not fit the
// running visit returns true, since there was nothing to save and so no failure.
bool CCoverageHistory::NoteLoggedSoFar(const QDateTime& when, double loggedSoFar)
{
    if (!when.isValid() || !std::isfinite(loggedSoFar) || loggedSoFar < 0.0)
        return false;
    QMutexLocker guard(&m_Lock);
    // Only the visit that marked its period open while it runs.
    if (m_Open.m_Period < 0 || m_Open.m_Period != m_CurrentPeriod || !m_Open.m_LoggingOn.isValid() ||
        when < m_Open.m_LoggingOn)
        return true;
    // Several layers written at one fix: one save.
    if (when == m_Open.m_LastFix && loggedSoFar == m_Open.m_LoggedSoFar)
        return true;
    m_Open.m_LoggedSoFar = loggedSoFar;
    m_Open.m_LastFix = when;
    if (m_FileName.isEmpty())
        return true;
    return Write(true);
}

CCoverageHistory::SOpenVisit CCoverageHistory::GetOpenVisit() const
{
    QMutexLocker guard(&m_Lock);
    return m_Open;
}

// Start and end of the period stay; only its areas go. If 500 was stored and the repair counts the
// same coverage again through AddArea, the entry ends at 500 and not at 1000.
bool CCoverageHistory::ResumeOpenVisit()
{
    QMutexLocker guard(&m_Lock);
    if (m_Open.m_Period < 0 || static_cast<size_t>(m_Open.m_Period) >= m_Periods.size())
        return false;
    m_CurrentPeriod = m_Open.m_Period;
    m_Periods[static_cast<size_t>(m_CurrentPeriod)].clear();
    return true;
}

// Type and id must both match: 2.5 and then 1.5 for type 1, id 7 make one entry of 4.0, while type
// 2, id 7 gets an entry of its own.
void CCoverageHistory::AddArea(int materialType, int materialId, double area)
{
    QMutexLocker guard(&m_Lock);
    if (m_CurrentPeriod < 0)
        OpenPeriod();
    Period& period = m_Periods[static_cast<size_t>(m_CurrentPeriod)];
    for (SCoverageHistoryEntry& entry : period) {
        if (entry.m_MaterialId == materialId && entry.m_MaterialType == materialType) {
            entry.m_Area += area;
            return;
        }
    }
    SCoverageHistoryEntry entry;
    entry.m_MaterialType = materialType;
    entry.m_MaterialId = materialId;
    entry.m_Area = area;
    period.push_back(entry);
}

void CCoverageHistory::NotePeriodStart(const QDateTime& when)
{
    if (!when.isValid())
        return;
    QMutexLocker guard(&m_Lock);
    KeepEarlierStart(when);
}

// The three vectors grow together, which lets m_CurrentPeriod index each of them. Start and end
// are null until noted. Periods are only appended until Reset, so the index stays good across a
// Load.
void CCoverageHistory::OpenPeriod()
{
    m_Periods.emplace_back();
    m_Starts.emplace_back();
    m_Ends.emplace_back();
    m_CurrentPeriod = static_cast<int>(m_Periods.size()) - 1;
}

void CCoverageHistory::NotePeriodEnd(const QDateTime& when)
{
    if (!when.isValid())
        return;
    QMutexLocker guard(&m_Lock);
    if (m_CurrentPeriod < 0 || static_cast<size_t>(m_CurrentPeriod) >= m_Ends.size())
        return;
    QDateTime& end = m_Ends[static_cast<size_t>(m_CurrentPeriod)];
    // A null end is replaced by whatever comes first; after that only a later moment counts, so
    // layers may report their ends in any order.
    if (!end.isValid() || when > end)
        end = when;
}

// Counterpart of the rule for ends, shared by NotePeriodStart and NoteLoggingOn: with 13:53
// stored, 13:50 replaces it and 14:10 is dropped.
void CCoverageHistory::KeepEarlierStart(const QDateTime& when)
{
    if (m_CurrentPeriod < 0 || static_cast<size_t>(m_CurrentPeriod) >= m_Starts.size())
        return;
    QDateTime& start = m_Starts[static_cast<size_t>(m_CurrentPeriod)];
    if (!start.isValid() || when < start)
        start = when;
}

// Returns a copy made under the lock, so the caller can walk it while another thread adds areas. A
// period may open between this call and GetPeriodStarts, so the two results can differ in length.
std::vector<CCoverageHistory::Period> CCoverageHistory::GetPeriods() const
{
    QMutexLocker guard(&m_Lock);
    return m_Periods;
}

std::vector<QDateTime> CCoverageHistory::GetPeriodStarts() const
{
    QMutexLocker guard(&m_Lock);
    return m_Starts;
}

QDateTime CCoverageHistory::GetEarliestStart() const
{
    QMutexLocker guard(&m_Lock);
    QDateTime earliest;
    for (const QDateTime& start : m_Starts) {
        // Null starts are skipped, and the first valid one is taken without comparing it to the
        // null initial value.
        if (start.isValid() && (!earliest.isValid() || start < earliest))
            earliest = start;
    }
    return earliest;
}

QDateTime CCoverageHistory::GetLatestEnd() const
{
    QMutexLocker guard(&m_Lock);
    QDateTime latest;
    for (const QDateTime& end : m_Ends) {
        if (end.isValid() && (!latest.isValid() || end > latest))
            latest = end;
    }
    return latest;
}

// An index into the vectors of GetPeriods and GetPeriodStarts, or -1 while no period has been
// opened or resumed since construction or Reset.
int CCoverageHistory::GetCurrentPeriod() const
{
    QMutexLocker guard(&m_Lock);
    return m_CurrentPeriod;
}
