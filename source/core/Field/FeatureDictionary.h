#ifndef CORE_FIELD_FEATUREDICTIONARY_H
#define CORE_FIELD_FEATUREDICTIONARY_H

// The catalogues of the map features the driver can record: one for points,
// one for lines and one for areas. Each is a small comma-separated text file
// on the data card, one entry per line; a feature stores only its id and
// takes its name, colour and behaviour from here.
//
// Threads: the GUI thread reads the files and edits entries; the recorder,
// the map views and the feature sets look entries up from their own
// threads. The entries are therefore never changed in place: a read or an
// edit builds a new list and swaps it in whole, and every lookup works on
// the list that was current when it started (a shared, read-only snapshot).
// A lookup by id goes through an index, not a walk over the list.
//
// Lines the system will not take from a hand-edited file are refused with a
// log line and no entry: lines longer than kMaxLineLength bytes and colours
// outside the 16-colour table.

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// One colour of the feature colour table.
struct SFeatureColor
{
    int m_red;
    int m_green;
    int m_blue;
};
const int kFeatureColorCount = 16;
extern const SFeatureColor g_FeatureColors[kFeatureColorCount];

// Ids the system keeps for itself.
const int kFirstReservedFeatureId = 900;
const int kLastReservedFeatureId = 999;
const int kBorderFeatureId = 900;
const int kSectionLineFeatureId = 901;
const int kHingeLineFeatureId = 902;

struct SFeatureDictionaryEntry
{
    enum EType { ePoint = 0, eLine = 1, eArea = 2 };

    explicit SFeatureDictionaryEntry(int type) : m_type(type) {}
    virtual ~SFeatureDictionaryEntry() = default;
    virtual SFeatureDictionaryEntry* Clone() const = 0;

    int m_type;
    int m_id = 0;
    QString m_name;
    int m_color = 0;
};

struct SPointFeatureEntry : public SFeatureDictionaryEntry
{
    SPointFeatureEntry() : SFeatureDictionaryEntry(ePoint) {}
    SFeatureDictionaryEntry* Clone() const override { return new SPointFeatureEntry(*this); }

    double m_alarmRadius = 0.0;
    double m_warningRadius = 0.0;
    int m_samplingPeriod = 0;
    bool m_averagePosition = false;
};

struct SLineFeatureEntry : public SFeatureDictionaryEntry
{
    SLineFeatureEntry() : SFeatureDictionaryEntry(eLine) {}
    SFeatureDictionaryEntry* Clone() const override { return new SLineFeatureEntry(*this); }

    double m_lineWidth = 0.0;
};

struct SAreaFeatureEntry : public SFeatureDictionaryEntry
{
    enum ETrigger { eNoWarning = 0, eEnteringArea = 1, eLeavingArea = 2 };

    SAreaFeatureEntry() : SFeatureDictionaryEntry(eArea) {}
    SFeatureDictionaryEntry* Clone() const override { return new SAreaFeatureEntry(*this); }

    bool m_productiveArea = false;
    bool m_hasSwaths = false;
    bool m_remoteOutput = false;
    int m_triggerWarning = eNoWarning;
};

typedef std::shared_ptr<const SFeatureDictionaryEntry> FeatureEntryPtr;

// The entries of a dictionary as they stood at one moment, in file order,
// with the positions of the first and the last entry of every id.
class CFeatureDictionaryEntries
{
public:
    explicit CFeatureDictionaryEntries(std::vector<FeatureEntryPtr> entries);

    int size() const { return static_cast<int>(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }
    // Null for an index out of range.
    const SFeatureDictionaryEntry* at(int index) const;
    const std::vector<FeatureEntryPtr>& entries() const { return m_entries; }
    const SFeatureDictionaryEntry* First(int id) const;
    const SFeatureDictionaryEntry* Last(int id) const;

private:
    std::vector<FeatureEntryPtr> m_entries;
    std::unordered_map<int, int> m_first;
    std::unordered_map<int, int> m_last;
};

typedef std::shared_ptr<const CFeatureDictionaryEntries> FeatureEntriesPtr;

class CFeatureDictionary
{
public:
    // Longest line (without its line break) the reader takes.
    static const int kMaxLineLength = 298;

    explicit CFeatureDictionary(const QString& fileName);
    virtual ~CFeatureDictionary();
    CFeatureDictionary(const CFeatureDictionary&) = delete;
    CFeatureDictionary& operator=(const CFeatureDictionary&) = delete;

    // A new entry from one line of the file, or null when the line cannot
    // be one (the caller owns the entry).
    virtual SFeatureDictionaryEntry* DecodeAndAssign(const QString& line) const;
    // The entry as one line of the file, line break included.
    virtual void Encode(QString& text, const SFeatureDictionaryEntry& entry) const;
    void Encode(QString& text, int index) const;

    // Replaces the entries with the file's. False when the file cannot be
    // opened (entries kept), or when a line was refused (the entries before
    // it kept).
    bool Read();
    // Writes every entry to the file, replacing it as a whole; false while
    // the card is not ready or the file cannot be written.
    bool CreateFile();
    void Clear();

    QString GetFileName() const { return m_fileName; }

    // The entries as they stand now; the snapshot stays valid and unchanged
    // whatever happens to the dictionary afterwards.
    FeatureEntriesPtr GetEntries() const;
    int GetCount() const { return GetEntries()->size(); }

    // Edits (the feature forms): each swaps in a new list. Index out of
    // range or an entry of another kind: false, nothing changes.
    bool AppendEntry(const SFeatureDictionaryEntry& entry);
    bool ReplaceEntry(int index, const SFeatureDictionaryEntry& entry);
    bool RemoveEntry(int index);

    QString GetName(int id) const;
    int GetColor(int id) const;
    // 0, 1 or 2; 255 when no entry has the id.
    int GetType(int id) const;
    bool HasId(int id) const;

    int GetHighestUserId() const;
    void SetHighestUserId(int id);
    // The id the forms give a new entry: the next one inside this
    // dictionary's own range.
    int GetNextUserId() const;

    static bool IsReservedId(int id) { return id >= kFirstReservedFeatureId && id <= kLastReservedFeatureId; }

protected:
    // The first id of this dictionary's own range (3000, 1000, 2000).
    virtual int UserIdRangeStart() const = 0;
    virtual int EntryType() const = 0;
    // Splits a line at every ',' keeping empty fields.
    static QStringList SplitFields(const QString& line);
    static int IntField(const QString& field);
    static double DoubleField(const QString& field);
    static QString NameField(const QString& field);

private:
    void Install(std::vector<FeatureEntryPtr> entries);
    bool WriteEntries(const FeatureEntriesPtr& entries);

    QString m_fileName;
    mutable std::mutex m_mutex; // guards the two members below
    FeatureEntriesPtr m_entries;
    int m_highestUserId = 0;
    std::mutex m_fileMutex; // one read or write of the file at a time
};

class CPointFeatureDictionary : public CFeatureDictionary
{
public:
    explicit CPointFeatureDictionary(const QString& fileName) : CFeatureDictionary(fileName) {}

    SFeatureDictionaryEntry* DecodeAndAssign(const QString& line) const override;
    using CFeatureDictionary::Encode;
    void Encode(QString& text, const SFeatureDictionaryEntry& entry) const override;

    // -1.0 when no entry has the id.
    double GetAlarmRadius(int id) const;
    double GetWarningRadius(int id) const;
    // From the last entry with the id; false when none.
    bool GetAveragePosition(int id) const;
    // Name and both radii of one id in one lookup ("" and -1.0 when absent);
    // false when no entry has the id.
    bool GetAttributes(int id, QString& name, double& alarmRadius, double& warningRadius) const;

protected:
    int UserIdRangeStart() const override { return 3000; }
    int EntryType() const override { return SFeatureDictionaryEntry::ePoint; }
};

class CLineFeatureDictionary : public CFeatureDictionary
{
public:
    explicit CLineFeatureDictionary(const QString& fileName) : CFeatureDictionary(fileName) {}

    SFeatureDictionaryEntry* DecodeAndAssign(const QString& line) const override;
    using CFeatureDictionary::Encode;
    void Encode(QString& text, const SFeatureDictionaryEntry& entry) const override;

    // -1.0 when no entry has the id.
    double GetLineWidth(int id) const;

protected:
    int UserIdRangeStart() const override { return 1000; }
    int EntryType() const override { return SFeatureDictionaryEntry::eLine; }
};

class CAreaFeatureDictionary : public CFeatureDictionary
{
public:
    explicit CAreaFeatureDictionary(const QString& fileName) : CFeatureDictionary(fileName) {}

    SFeatureDictionaryEntry* DecodeAndAssign(const QString& line) const override;
    using CFeatureDictionary::Encode;
    void Encode(QString& text, const SFeatureDictionaryEntry& entry) const override;

    // False for an id no entry has.
    bool IsNonProductiveArea(int id) const;
    bool HasSwaths(int id) const;
    int GetTriggerWarning(int id) const;
    bool IsRemoteOutputEnabled(int id) const;

protected:
    int UserIdRangeStart() const override { return 2000; }
    int EntryType() const override { return SFeatureDictionaryEntry::eArea; }
};

// The program's three dictionaries; null until the application makes them.
extern CPointFeatureDictionary* g_pPointDictionary;
extern CLineFeatureDictionary* g_pLineDictionary;
extern CAreaFeatureDictionary* g_pAreaDictionary;

// The dictionary holding an id: point, then line, then area; null when none.
CFeatureDictionary* FindFeatureDictionary(int id);

// The card paths of the three files, and making and reading the three
// dictionaries (the application does this whenever the card is ready).
QString FeatureDictionaryPath(int type);
void CreateFeatureDictionaries();
bool ReadFeatureDictionaries();
void DeleteFeatureDictionaries();

#endif
