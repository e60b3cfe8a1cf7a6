#ifndef CORE_OPERATIONS_COVERAGEHISTORY_H
#define CORE_OPERATIONS_COVERAGEHISTORY_H

// The area covered per material in each period an event was open, kept in
// the event's folder as "CoverageHistory.xml". The first area after a load
// or reset opens a new period at the end; later areas go into it.
//
// A period may also know when its coverage began (the moment LOGGING was
// switched on, else the opening of its first strip): its "session" element
// then carries it as the attribute "start_time", the local date and time in
// ISO form with milliseconds ("2026-05-04T13:53:00.000"). The coverage
// records hold only their closing times, so this is what a reloaded layer
// takes its start from. Files written without it, and periods that never
// got one, load and save as they are, without the attribute. In the same
// way "end_time" is when the period's coverage ended, to the millisecond
// the records' whole seconds lack, where that is known otherwise than from
// them (a visit a power cut ended: its last fix on the card, as its repair
// found it); a reloaded layer ends there when it is later than its last
// record's close.
//
// While a visit runs, each switch of LOGGING to on saves the history at
// once with the visit's period marked as open: its session then also
// carries "logging_on" (the moment of that switch, in the same form) and
// "logged_time" (seconds of coverage time logged before it). Just before
// each write of the visit's coverage to the card the history notes, with
// them, "logged_so_far" (the coverage time logged up to the fix of that
// write, to the tenth of a second below) and "last_fix" (the moment of that
// fix, in the form above) and is saved: as often as the coverage is written
// and no more (one save for the layers written at one fix). A power cut leaves them on the card for the repair of the visit;
// the save at the visit's close writes no marks. A visit that switched LOGGING on and
// covered nothing keeps its session, with its start and no coverage.
//
// Saving writes a temporary file beside the history and renames it over the
// old one, so a failed write leaves the old file whole. A file that cannot
// be read is moved aside (".bad", ".bad1", ...) before anything is saved,
// so its periods are never overwritten unseen. Its own lock lets the
// coverage thread add areas while another thread saves.

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <vector>

struct SCoverageHistoryEntry
{
    int m_MaterialType = 0;
    int m_MaterialId = -1;
    double m_Area = 0.0;
};

class CCoverageHistory
{
public:
    typedef std::vector<SCoverageHistoryEntry> Period;

    // The visit a history saved while LOGGING was on marks as open.
    struct SOpenVisit
    {
        int m_Period = -1;            // its period; -1 when none is marked
        QDateTime m_LoggingOn;        // when LOGGING was last switched on
        double m_LoggedBefore = 0.0;  // s of coverage time logged before
        // The coverage time logged until the last write of the visit's
        // coverage, and the moment of its fix (-1 and null when none).
        double m_LoggedSoFar = -1.0;  // s
        QDateTime m_LastFix;
    };

    CCoverageHistory();
    virtual ~CCoverageHistory();
    CCoverageHistory(const CCoverageHistory&) = delete;
    CCoverageHistory& operator=(const CCoverageHistory&) = delete;

    void SetFileName(const QString& path);
    QString GetFileName() const;
    // False when an existing file could not be read (it was moved aside).
    bool Load();
    // The save at a visit's close: no marks.
    bool Save();
    void Reset();
    // Into the entry of the same material type and id of the current period.
    void AddArea(int materialType, int materialId, double area);

    // The start of the current period's coverage: kept when the period has
    // none yet or a later one (several layers record into one period).
    // Nothing happens while no period is open or when the time is null.
    void NotePeriodStart(const QDateTime& when);
    // The end of the current period's coverage: kept when the period has
    // none yet or an earlier one; nothing happens without a period or time.
    void NotePeriodEnd(const QDateTime& when);

    // LOGGING switched on at when, with loggedBefore seconds of coverage
    // time logged in the visit until then: the current period (opened
    // when there is none) starts no later than when and the history is
    // saved with the visit's marks (when it has a file). False when it
    // could not be saved.
    bool NoteLoggingOn(const QDateTime& when, double loggedBefore);
    // The visit's coverage was written to the card at the fix of when,
    // with loggedSoFar seconds of coverage time logged in the visit: saved
    // with the marks when this visit marked its period open (nothing
    // happens otherwise). False when it could not be saved.
    bool NoteLoggedSoFar(const QDateTime& when, double loggedSoFar);
    // The open visit the loaded file marks (m_Period -1 when none).
    SOpenVisit GetOpenVisit() const;
    // Takes the marked period up again as the current one, its areas
    // cleared (the visit's coverage is counted again); false when the file
    // marked none.
    bool ResumeOpenVisit();

    std::vector<Period> GetPeriods() const;
    // One per period, in order: null where the period recorded no start.
    std::vector<QDateTime> GetPeriodStarts() const;
    // The earliest start a period recorded; null when none did.
    QDateTime GetEarliestStart() const;
    // The latest end a period recorded; null when none did.
    QDateTime GetLatestEnd() const;
    int GetCurrentPeriod() const;

    // Reads a history document from memory into periods (and their starts,
    // one per period, null where a session has none or an unreadable one);
    // false when it does not parse. Used by Load and by the input checks.
    static bool Parse(const char* text, size_t length, std::vector<Period>& periods);
    static bool Parse(const char* text, size_t length, std::vector<Period>& periods,
                      std::vector<QDateTime>& starts, SOpenVisit* open = nullptr,
                      std::vector<QDateTime>* ends = nullptr);

private:
    // Both under the lock.
    bool Write(bool marks);
    void KeepEarlierStart(const QDateTime& when);
    // A new period at the end, made the current one.
    void OpenPeriod();

    mutable QMutex m_Lock;
    QString m_FileName;
    std::vector<Period> m_Periods;
    std::vector<QDateTime> m_Starts; // beside m_Periods, one per period
    std::vector<QDateTime> m_Ends;   // the same
    int m_CurrentPeriod;
    SOpenVisit m_Open; // as loaded, or as noted in this visit
};

#endif
