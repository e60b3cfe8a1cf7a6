/*
 * Keeps three dictionaries of map features (points, lines and areas), each read from a
 * comma-separated text file on the card and looked up by feature id. The base class does the file
 * handling, locking and editing, while the derived classes translate one line to an entry and back
 * and answer questions about their own attributes. Lookups take the current list as a shared
 * snapshot; edits and reads build a new list and swap it in, so a reader is never disturbed
 * halfway. Edits change memory only, and CreateFile writes the result to the card. Where both
 * locks are needed, m_fileMutex is taken first and m_mutex inside it.
 */
#include "core/Field/FeatureDictionary.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

// An entry's m_color is an index into this table, and that index is what the dictionary files
// store. Reordering the rows would therefore recolour the features of existing files: the built-in
// "MP Section Line" uses 9, the row {255, 0, 0}.
const SFeatureColor g_FeatureColors[kFeatureColorCount] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// All three are null until CreateFeatureDictionaries and again after DeleteFeatureDictionaries.
CPointFeatureDictionary* g_pPointDictionary = nullptr;
CLineFeatureDictionary* g_pLineDictionary = nullptr;
CAreaFeatureDictionary* g_pAreaDictionary = nullptr;

namespace {

// Indexed by the type passed to FeatureDictionaryPath: 0 points, 1 lines, 2 areas. The order must
// match CreateFeatureDictionaries.
const char* const kDictionaryFiles[] = {"/mnt/cardext/Tillnav/pointFeatureDictionary.txt",
                                        "/mnt/cardext/Tillnav/lineFeatureDictionary.txt",
                                        "/mnt/cardext/Tillnav/areaFeatureDictionary.txt"};

// The log calls take constData() of this temporary, which lives until the end of the full
// expression and so outlasts the call.
QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

bool IsColorIndex(int color)
{
    return color >= 0 && color < kFeatureColorCount;
}

} // namespace

// ---------------------------------------------------------------------------
// Snapshot

CFeatureDictionaryEntries::CFeatureDictionaryEntries(std::vector<FeatureEntryPtr> entries)
    : m_entries(std::move(entries))
{
    m_first.reserve(m_entries.size());
    m_last.reserve(m_entries.size());
    // Ids may occur more than once. emplace keeps the position already stored while the assignment
    // overwrites it, so for the ids 5, 7, 5 the first position of 5 is 0 and its last is 2. Each
    // pointer is dereferenced here, so the list must not hold a null entry.
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        const int id = m_entries[static_cast<std::size_t>(i)]->m_id;
        m_first.emplace(id, i);
        m_last[id] = i;
    }
}

// The pointer returned here, as from First and Last, is borrowed from the list: it is valid only
// while the caller keeps a reference to the snapshot.
const SFeatureDictionaryEntry* CFeatureDictionaryEntries::at(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

const SFeatureDictionaryEntry* CFeatureDictionaryEntries::First(int id) const
{
    const auto it = m_first.find(id);
    return it == m_first.end() ? nullptr : m_entries[static_cast<std::size_t>(it->second)].get();
}

const SFeatureDictionaryEntry* CFeatureDictionaryEntries::Last(int id) const
{
    const auto it = m_last.find(id);
    return it == m_last.end() ? nullptr : m_entries[static_cast<std::size_t>(it->second)].get();
}

// ---------------------------------------------------------------------------
// Base

CFeatureDictionary::CFeatureDictionary(const QString& fileName)
    : m_fileName(fileName), m_entries(std::make_shared<CFeatureDictionaryEntries>(std::vector<FeatureEntryPtr>()))
{
}

CFeatureDictionary::~CFeatureDictionary() = default;

// The base class knows no line format. A null result makes Read stop at that line, so a derived
// class has to supply its own decoding.
SFeatureDictionaryEntry* CFeatureDictionary::DecodeAndAssign(const QString&) const
{
    return nullptr;
}

void CFeatureDictionary::Encode(QString&, const SFeatureDictionaryEntry&) const {}

// Appends the entry at the index to text; an index outside the list leaves text unchanged.
void CFeatureDictionary::Encode(QString& text, int index) const
{
    const FeatureEntriesPtr entries = GetEntries();
    if (const SFeatureDictionaryEntry* entry = entries->at(index))
        Encode(text, *entry);
}

// The lock covers only the copy of the shared pointer. The caller then works on a list that no
// later Install changes, and must hold the returned pointer in a variable for as long as it uses
// entries from it.
FeatureEntriesPtr CFeatureDictionary::GetEntries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

void CFeatureDictionary::Install(std::vector<FeatureEntryPtr> entries)
{
    // The new list and its id maps are built before the lock is taken, so readers wait only for
    // two pointer moves.
    FeatureEntriesPtr next = std::make_shared<CFeatureDictionaryEntries>(std::move(entries));
    FeatureEntriesPtr previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::move(m_entries);
        m_entries = std::move(next);
    }
    // The old list goes when its last reader lets go of it (here, unless a
    // lookup still holds it), outside the lock.
}

// Empties the list in memory only; the file and the highest user id stay as they are.
void CFeatureDictionary::Clear()
{
    Install({});
}

int CFeatureDictionary::GetHighestUserId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_highestUserId;
}

void CFeatureDictionary::SetHighestUserId(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_highestUserId = id;
}

// Proposes an id without reserving it: two calls give the same answer unless SetHighestUserId or
// Read raises the highest id in between. For a range starting at 1000, a highest id of 0 gives
// 1000 and a highest id of 1000 gives 1001.
int CFeatureDictionary::GetNextUserId() const
{
    const int highest = GetHighestUserId();
    const int start = UserIdRangeStart();
    // At INT_MAX the id is returned unchanged, because adding 1 would overflow a signed int.
    if (highest > start - 1)
        return highest < INT_MAX ? highest + 1 : highest;
    return highest + start;
}

// Stores a clone, so the caller keeps its own entry. An entry of another type or with a colour
// outside the table is refused. Neither the file nor the highest user id is touched.
bool CFeatureDictionary::AppendEntry(const SFeatureDictionaryEntry& entry)
{
    if (entry.m_type != EntryType() || !IsColorIndex(entry.m_color))
        return false;
    // Held from the copy to the Install: of two edits running at once, the later swap would
    // otherwise discard the earlier one's change. Copying the vector copies pointers only, so
    // unchanged entries are shared between the old and the new list.
    std::lock_guard<std::mutex> file(m_fileMutex);
    std::vector<FeatureEntryPtr> entries = GetEntries()->entries();
    entries.emplace_back(entry.Clone());
    Install(std::move(entries));
    return true;
}

bool CFeatureDictionary::ReplaceEntry(int index, const SFeatureDictionaryEntry& entry)
{
    if (entry.m_type != EntryType() || !IsColorIndex(entry.m_color))
        return false;
    std::lock_guard<std::mutex> file(m_fileMutex);
    std::vector<FeatureEntryPtr> entries = GetEntries()->entries();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    // Only the pointer in the copied vector is redirected. A reader still holding the previous
    // list goes on seeing the old entry unchanged.
    entries[static_cast<std::size_t>(index)].reset(entry.Clone());
    Install(std::move(entries));
    return true;
}

bool CFeatureDictionary::RemoveEntry(int index)
{
    std::lock_guard<std::mutex> file(m_fileMutex);
    std::vector<FeatureEntryPtr> entries = GetEntries()->entries();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    // Entries behind the removed one move down by one, so indexes obtained earlier no longer fit
    // the new list.
    entries.erase(entries.begin() + index);
    Install(std::move(entries));
    return true;
}

QString CFeatureDictionary::GetName(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e ? e->m_name : QString("");
}

// An unknown id gives 0, which is also a valid colour index; HasId tells the two apart.
int CFeatureDictionary::GetColor(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e && IsColorIndex(e->m_color) ? e->m_color : 0;
}

// 255 stands for an id that is not in the dictionary.
int CFeatureDictionary::GetType(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e ? e->m_type : 255;
}

bool CFeatureDictionary::HasId(int id) const
{
    return GetEntries()->First(id) != nullptr;
}

// Empty fields are kept so that the columns hold their positions: "5,,3" gives three fields, the
// second one empty.
QStringList CFeatureDictionary::SplitFields(const QString& line)
{
    return line.split(',', Qt::KeepEmptyParts);
}

int CFeatureDictionary::IntField(const QString& field)
{
    // As C's atoi: leading blanks, a sign and digits; the rest ignored; 0
    // without a number. Out of range saturates instead of overflowing.
    const QByteArray bytes = field.toLatin1();
    errno = 0;
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    // Matters where long is wider than int: "3000000000" becomes 2147483647 instead of being cut
    // to its low bits.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double CFeatureDictionary::DoubleField(const QString& field)
{
    // As C's atof, except that "nan", "inf" and overflowing numbers read as
    // 0: a radius or width must be a number the comparisons can use.
    const QByteArray bytes = field.toLatin1();
    const double value = std::strtod(bytes.constData(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// Trims the ends, which removes the blank that Encode writes after each comma, and reduces inner
// runs of whitespace to a single blank.
QString CFeatureDictionary::NameField(const QString& field)
{
    return field.simplified();
}

// Replaces the list with the file's content. If the file can't be opened, the previous list and
// highest id remain. A refused line is skipped, while a line that can't be decoded ends the
// reading; in both cases the result is false, yet the entries accepted so far are installed.
bool CFeatureDictionary::Read()
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Unable to open Pelvan feature dictionary file %s. Error: %s",
                         Local(m_fileName).constData(), Local(file.errorString()).constData());
        return false;
    }
    CProgramLog::Log(eLogTrace2, "Open File %s", Local(m_fileName).constData());

    bool result = true;
    bool refused = false;
    bool stopped = false;
    bool seenReserved[3] = {false, false, false};
    // Starts from the present value, so reading a file again can raise the highest user id but
    // never lower it.
    int highest = GetHighestUserId();
    std::vector<FeatureEntryPtr> entries;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // One line, at most kMaxLineLength bytes and its break; a longer
        // line is read to its end and refused as a whole.
        QByteArray bytes = file.readLine(kMaxLineLength + 8);
        ++lineNumber;
        bool tooLong = false;
        // Reads away the rest of an overlong line in pieces. Without this its tail would be taken
        // for the next line, and the line numbers in the log would be off.
        while (!bytes.endsWith('\n') && !file.atEnd()) {
            tooLong = true;
            bytes = file.readLine(4096);
        }
        if (!tooLong) {
            bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
            // The read limit leaves some room for the line break, so a line slightly over the
            // limit can still arrive whole; it is caught here once the break is gone.
            tooLong = bytes.size() > kMaxLineLength;
        }
        if (tooLong) {
            CProgramLog::Log(eLogWarning, "Feature dictionary %s: line %d is longer than %d bytes and is ignored",
                             Local(m_fileName).constData(), lineNumber, kMaxLineLength);
            refused = true;
            result = false;
            continue;
        }
        // A blank line is no error and leaves the result as it is.
        if (bytes.isEmpty()) {
            CProgramLog::Log(eLogTrace2, "CFeatureDictionary::Read() blank line ignored");
            continue;
        }
        SFeatureDictionaryEntry* decoded = DecodeAndAssign(QString::fromLatin1(bytes));
        if (!decoded) {
            result = false;
            // Marks the list as incomplete. It keeps the built-in lines from being added below and
            // thereby also prevents the rewrite, which would drop the lines not yet read.
            stopped = true;
            break;
        }
        // Takes ownership of the decoded entry, so that it is freed when the colour check refuses
        // it.
        FeatureEntryPtr entry(decoded);
        if (!IsColorIndex(entry->m_color)) {
            CProgramLog::Log(eLogWarning,
                             "Feature dictionary %s: line %d has colour %d outside the colour table and is ignored",
                             Local(m_fileName).constData(), lineNumber, entry->m_color);
            refused = true;
            result = false;
            continue;
        }
        // Reserved ids don't count towards the highest user id; otherwise the next user id could
        // be derived from a reserved one.
        if (!IsReservedId(entry->m_id)) {
            if (entry->m_id > highest)
                highest = entry->m_id;
        } else if (entry->m_type == SFeatureDictionaryEntry::eLine && entry->m_id <= kHingeLineFeatureId &&
                   entry->m_id >= kBorderFeatureId) {
            // The three slots require that the ids from kBorderFeatureId to kHingeLineFeatureId
            // span at most three values. A reserved line refused for its colour never gets here,
            // so its built-in replacement is added in memory, but the file is not rewritten.
            seenReserved[entry->m_id - kBorderFeatureId] = true;
        }
        entries.push_back(std::move(entry));
    }
    file.close();

    bool addedReserved = false;
    {
        // A line dictionary always offers the system's own lines.
        if (!stopped && !entries.empty() && entries.back()->m_type == SFeatureDictionaryEntry::eLine) {
            static const struct {
                int id;
                const char* name;
                int color;
            } kReserved[] = {{kBorderFeatureId, "border", 0},
                             {kSectionLineFeatureId, "MP Section Line", 9},
                             {kHingeLineFeatureId, "MP Hinge Line", 10}};
            for (const auto& r : kReserved) {
                if (seenReserved[r.id - kBorderFeatureId])
                    continue;
                auto line = std::make_shared<SLineFeatureEntry>();
                line->m_id = r.id;
                line->m_name = QString::fromLatin1(r.name);
                line->m_color = r.color;
                entries.push_back(std::move(line));
                addedReserved = true;
            }
        }
    }
    {
        // The block releases m_mutex before Install, which locks the same mutex and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_highestUserId = highest;
    }
    Install(std::move(entries));
    // The file is rewritten only when nothing in it was refused: a rewrite
    // would drop the refused lines from the card.
    if (addedReserved && !refused)
        WriteEntries(GetEntries());
    // The result tells only how the reading went; a failed rewrite is logged by WriteEntries and
    // doesn't change it.
    return result;
}

// Saves the current list. Read calls WriteEntries directly instead, because it already holds
// m_fileMutex and would deadlock here.
bool CFeatureDictionary::CreateFile()
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    return WriteEntries(GetEntries());
}

// The caller must hold m_fileMutex, which keeps two writers off the same temporary file.
bool CFeatureDictionary::WriteEntries(const FeatureEntriesPtr& entries)
{
    if (!FieldFiles::CardReady())
        return false;
    CProgramLog::Log(eLogTrace, "Open File %s", Local(m_fileName).constData());
    QByteArray bytes;
    QString text;
    for (const FeatureEntryPtr& entry : entries->entries()) {
        text.clear();
        Encode(text, *entry);
        // Latin-1 matches the decoding in Read, so the names read from the file are written back
        // with the same bytes.
        bytes += text.toLatin1();
    }
    // Through a file beside it and one rename: a pulled card leaves the old
    // dictionary or the new one, never half of one.
    const QString temporary = m_fileName + ".tmp";
    QFile file(temporary);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written) {
        // A short write or a failed flush counts as failure, so an incomplete temporary file is
        // never renamed over the dictionary.
        written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        // The file is closed before the rename, and the card is checked again because it may have
        // been pulled during the writing.
        written = written && FieldFiles::CardReady() && RenameFileReplacing(temporary, m_fileName);
    }
    if (!written) {
        QFile::remove(temporary);
        CProgramLog::Log(eLogWarning, "Unable to create Pelvan feature dictionary file");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Points

SFeatureDictionaryEntry* CPointFeatureDictionary::DecodeAndAssign(const QString& line) const
{
    if (line.isEmpty()) {
        CProgramLog::Log(eLogTrace, "Empty string passed into CPointFeatureDictionary::DecodeAndAssign()");
        return nullptr;
    }
    // Short lines are accepted here, unlike for lines and areas: "12, Rock" becomes an entry with
    // colour 0, both radii 0 and no averaging.
    QStringList fields = SplitFields(line);
    // Missing trailing fields read as 0.
    while (fields.size() < 7)
        fields.append("0");
    // Surplus fields are reported, but the entry is still built from the first seven.
    if (fields.size() > 7)
        PelvanAssertFailed("0", __FILE__, __LINE__);
    SPointFeatureEntry* entry = new SPointFeatureEntry;
    entry->m_id = IntField(fields[0]);
    entry->m_name = NameField(fields[1]);
    entry->m_color = IntField(fields[2]);
    entry->m_alarmRadius = DoubleField(fields[3]);
    entry->m_warningRadius = DoubleField(fields[4]);
    entry->m_samplingPeriod = IntField(fields[5]);
    entry->m_averagePosition = IntField(fields[6]) != 0;
    // Keeps the warning distance at least as large as the alarm distance: an alarm radius of 20
    // with a warning radius of 5 is read as 20 and 20.
    if (entry->m_alarmRadius > entry->m_warningRadius)
        entry->m_warningRadius = entry->m_alarmRadius;
    return entry;
}

void CPointFeatureDictionary::Encode(QString& text, const SFeatureDictionaryEntry& e) const
{
    // The type is checked before the static_cast, which would be undefined behaviour on an entry
    // of another kind. Nothing is appended in that case.
    if (e.m_type != SFeatureDictionaryEntry::ePoint)
        return;
    const SPointFeatureEntry& p = static_cast<const SPointFeatureEntry&>(e);
    // The column order must match DecodeAndAssign. An entry comes out as, for example, "3, Rock,
    // 9, 10.000000, 20.000000, 0, 1".
    text += QString::asprintf("%d, %s, %d, %f, %f, %d, %d\r\n", p.m_id, p.m_name.toLatin1().constData(), p.m_color,
                              p.m_alarmRadius, p.m_warningRadius, p.m_samplingPeriod, p.m_averagePosition ? 1 : 0);
}

// -1.0 means that the id is unknown or not a point; a stored radius of 0 is returned as 0.
double CPointFeatureDictionary::GetAlarmRadius(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e && e->m_type == SFeatureDictionaryEntry::ePoint ? static_cast<const SPointFeatureEntry*>(e)->m_alarmRadius
                                                              : -1.0;
}

double CPointFeatureDictionary::GetWarningRadius(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e && e->m_type == SFeatureDictionaryEntry::ePoint
               ? static_cast<const SPointFeatureEntry*>(e)->m_warningRadius
               : -1.0;
}

bool CPointFeatureDictionary::GetAveragePosition(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    // Uses the last entry of the id, whereas the radii come from the first. With id 12 listed
    // twice, averaging off and then on, the answer is true.
    const SFeatureDictionaryEntry* e = entries->Last(id);
    return e && e->m_type == SFeatureDictionaryEntry::ePoint &&
           static_cast<const SPointFeatureEntry*>(e)->m_averagePosition;
}

// Name and radii come from one snapshot and so belong to the same entry, which separate calls to
// the getters can't promise when an edit falls between them.
bool CPointFeatureDictionary::GetAttributes(int id, QString& name, double& alarmRadius, double& warningRadius) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    if (!e || e->m_type != SFeatureDictionaryEntry::ePoint) {
        name = QString("");
        alarmRadius = warningRadius = -1.0;
        return false;
    }
    const SPointFeatureEntry* p = static_cast<const SPointFeatureEntry*>(e);
    name = p->m_name;
    alarmRadius = p->m_alarmRadius;
    warningRadius = p->m_warningRadius;
    return true;
}

// ---------------------------------------------------------------------------
// Lines

SFeatureDictionaryEntry* CLineFeatureDictionary::DecodeAndAssign(const QString& line) const
{
    if (line.isEmpty()) {
        CProgramLog::Log(eLogTrace, "Empty string passed into CLineFeatureDictionary::DecodeAndAssign()");
        return nullptr;
    }
    const QStringList fields = SplitFields(line);
    // Checked before anything is allocated. The null result makes Read stop at this line.
    if (fields.size() < 4) {
        PelvanAssertFailed("Count >= 4", __FILE__, __LINE__);
        return nullptr;
    }
    if (fields.size() > 4)
        PelvanAssertFailed("0", __FILE__, __LINE__);
    SLineFeatureEntry* entry = new SLineFeatureEntry;
    entry->m_id = IntField(fields[0]);
    entry->m_name = NameField(fields[1]);
    entry->m_color = IntField(fields[2]);
    entry->m_lineWidth = DoubleField(fields[3]);
    return entry;
}

void CLineFeatureDictionary::Encode(QString& text, const SFeatureDictionaryEntry& e) const
{
    if (e.m_type != SFeatureDictionaryEntry::eLine)
        return;
    const SLineFeatureEntry& l = static_cast<const SLineFeatureEntry&>(e);
    text += QString::asprintf("%d, %s, %d, %f\r\n", l.m_id, l.m_name.toLatin1().constData(), l.m_color, l.m_lineWidth);
}

double CLineFeatureDictionary::GetLineWidth(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e && e->m_type == SFeatureDictionaryEntry::eLine ? static_cast<const SLineFeatureEntry*>(e)->m_lineWidth
                                                             : -1.0;
}

// ---------------------------------------------------------------------------
// Areas

SFeatureDictionaryEntry* CAreaFeatureDictionary::DecodeAndAssign(const QString& line) const
{
    if (line.isEmpty()) {
        CProgramLog::Log(eLogTrace, "Empty string passed into CAreaFeatureDictionary::DecodeAndAssign()");
        return nullptr;
    }
    const QStringList fields = SplitFields(line);
    // The first five columns are required; the last two are optional.
    if (fields.size() < 5) {
        PelvanAssertFailed("Count >= 5", __FILE__, __LINE__);
        return nullptr;
    }
    if (fields.size() > 7)
        PelvanAssertFailed("0", __FILE__, __LINE__);
    SAreaFeatureEntry* entry = new SAreaFeatureEntry;
    entry->m_id = IntField(fields[0]);
    entry->m_name = NameField(fields[1]);
    entry->m_color = IntField(fields[2]);
    entry->m_productiveArea = IntField(fields[3]) != 0;
    entry->m_hasSwaths = IntField(fields[4]) != 0;
    // The two optional columns are taken only together: with five or six fields both members keep
    // the defaults of SAreaFeatureEntry.
    if (fields.size() >= 7) {
        entry->m_triggerWarning = IntField(fields[5]);
        entry->m_remoteOutput = IntField(fields[6]) != 0;
    }
    return entry;
}

void CAreaFeatureDictionary::Encode(QString& text, const SFeatureDictionaryEntry& e) const
{
    if (e.m_type != SFeatureDictionaryEntry::eArea)
        return;
    const SAreaFeatureEntry& a = static_cast<const SAreaFeatureEntry&>(e);
    // Writes all seven columns, so an area read from a five-column line is longer after the next
    // save. Flags are written as 1 or 0, whatever non-zero number was read.
    text += QString::asprintf("%d, %s, %d, %d, %d, %d, %d\r\n", a.m_id, a.m_name.toLatin1().constData(), a.m_color,
                              a.m_productiveArea ? 1 : 0, a.m_hasSwaths ? 1 : 0, a.m_triggerWarning,
                              a.m_remoteOutput ? 1 : 0);
}

namespace {

// Takes the caller's snapshot rather than fetching one of its own, because the returned pointer is
// valid only while that list is held.
const SAreaFeatureEntry* AreaEntry(const FeatureEntriesPtr& entries, int id)
{
    const SFeatureDictionaryEntry* e = entries->First(id);
    return e && e->m_type == SFeatureDictionaryEntry::eArea ? static_cast<const SAreaFeatureEntry*>(e) : nullptr;
}

} // namespace

// An unknown id gives false, so it is not taken for a non-productive area.
bool CAreaFeatureDictionary::IsNonProductiveArea(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SAreaFeatureEntry* a = AreaEntry(entries, id);
    return a && !a->m_productiveArea;
}

bool CAreaFeatureDictionary::HasSwaths(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SAreaFeatureEntry* a = AreaEntry(entries, id);
    return a && a->m_hasSwaths;
}

// 0 is returned for an unknown id as well as for an area that stores 0.
int CAreaFeatureDictionary::GetTriggerWarning(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SAreaFeatureEntry* a = AreaEntry(entries, id);
    return a ? a->m_triggerWarning : 0;
}

bool CAreaFeatureDictionary::IsRemoteOutputEnabled(int id) const
{
    const FeatureEntriesPtr entries = GetEntries();
    const SAreaFeatureEntry* a = AreaEntry(entries, id);
    return a && a->m_remoteOutput;
}

// ---------------------------------------------------------------------------
// The program's dictionaries

CFeatureDictionary* FindFeatureDictionary(int id)
{
    if (g_pPointDictionary && g_pPointDictionary->HasId(id))
        return g_pPointDictionary;
    if (g_pLineDictionary && g_pLineDictionary->HasId(id))
        return g_pLineDictionary;
    if (g_pAreaDictionary && g_pAreaDictionary->HasId(id))
        return g_pAreaDictionary;
    return nullptr;
}

QString FeatureDictionaryPath(int type)
{
    if (type < 0 || type > 2)
        return QString();
    return Platform::Path(kDictionaryFiles[type]);
}

// Creates only those that are missing, so repeated calls keep the existing objects and their
// entries. The new dictionaries are empty until they are read.
void CreateFeatureDictionaries()
{
    if (!g_pPointDictionary)
        g_pPointDictionary = new CPointFeatureDictionary(FeatureDictionaryPath(0));
    if (!g_pLineDictionary)
        g_pLineDictionary = new CLineFeatureDictionary(FeatureDictionaryPath(1));
    if (!g_pAreaDictionary)
        g_pAreaDictionary = new CAreaFeatureDictionary(FeatureDictionaryPath(2));
}

bool ReadFeatureDictionaries()
{
    CreateFeatureDictionaries();
    bool ok = g_pPointDictionary->Read();
    // Read stands to the left of && so that it runs even when an earlier file failed; the other
    // way round, one bad file would leave the later dictionaries unread.
    ok = g_pLineDictionary->Read() && ok;
    ok = g_pAreaDictionary->Read() && ok;
    return ok;
}

void DeleteFeatureDictionaries()
{
    CPointFeatureDictionary* point = g_pPointDictionary;
    CLineFeatureDictionary* line = g_pLineDictionary;
    CAreaFeatureDictionary* area = g_pAreaDictionary;
    // The globals are cleared before the objects are destroyed, so a later search finds none.
    // Dictionary pointers obtained earlier must no longer be in use, but snapshots from GetEntries
    // stay valid because they share ownership of their list.
    g_pPointDictionary = nullptr;
    g_pLineDictionary = nullptr;
    g_pAreaDictionary = nullptr;
    delete point;
    delete line;
    delete area;
}
