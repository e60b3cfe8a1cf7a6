#ifndef CORE_OPERATIONS_COVERAGEHISTORY_H
#define CORE_OPERATIONS_COVERAGEHISTORY_H

// The area covered per material in each period an event was open, kept in
// the event's folder as "CoverageHistory.xml". The first area after a load
// or reset opens a new period at the end; later areas go into it.
//
// Saving writes a temporary file beside the history and renames it over the
// old one, so a failed write leaves the old file whole. A file that cannot
// be read is moved aside (".bad", ".bad1", ...) before anything is saved,
// so its periods are never overwritten unseen. Its own lock lets the
// coverage thread add areas while another thread saves.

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

    CCoverageHistory();
    virtual ~CCoverageHistory();
    CCoverageHistory(const CCoverageHistory&) = delete;
    CCoverageHistory& operator=(const CCoverageHistory&) = delete;

    void SetFileName(const QString& path);
    QString GetFileName() const;
    // False when an existing file could not be read (it was moved aside).
    bool Load();
    bool Save();
    void Reset();
    // Into the entry of the same material type and id of the current period.
    void AddArea(int materialType, int materialId, double area);

    std::vector<Period> GetPeriods() const;
    int GetCurrentPeriod() const;

    // Reads a history document from memory into periods; false when it does
    // not parse. Used by Load and by the input checks.
    static bool Parse(const char* text, size_t length, std::vector<Period>& periods);

private:
    mutable QMutex m_Lock;
    QString m_FileName;
    std::vector<Period> m_Periods;
    int m_CurrentPeriod;
};

#endif
