#ifndef CORE_FIELD_EVENTRECORD_H
#define CORE_FIELD_EVENTRECORD_H

// The open event: one visit record in the field's "EventHistory.dbf"
// (appended when the event opens, rewritten when the field closes) and the
// event's materials in "Materials.dbf" of the event folder.
//
// A visit whose record could not be appended is never closed onto another
// visit's record: Close then writes nothing. The EngageTime of a reopened
// event starts from that event's own last record, not from whichever event
// the field visited last.
//
// While the visit is open, the line in use and the engage time are written
// into its record each time they change, so that a visit cut off by a
// power failure still names them.

#include "core/Field/Files/PelvanDbfFiles.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CDbaseTable;
class CDbaseRecord;
class CVariety;

// One material of an event as "Materials.dbf" keeps it: the name (at most 32
// characters, the identity of a material), the colour, the place in the
// event's list (-1 when not in one) and the record-keeping columns 2 to 33,
// texts or rates by column.
struct SEventMaterial
{
    enum { eColumnCount = 34, eFirstAttribute = 2 };

    SEventMaterial();
    void SetName(const QString& name);
    bool IsSame(const SEventMaterial* other) const { return other && other->m_name == m_name; }

    QString m_name;
    int m_colour = 0;
    int m_index = -1;
    QString m_implement;
    QString m_texts[eColumnCount];  // text columns
    double m_rates[eColumnCount];   // rate columns (1e308 when unset)
};

// The coverage of the visit, as the coverage logging thread counts it.
struct SCoverageTotals
{
    double m_loggedTime = 0.0;     // seconds
    double m_loggedDistance = 0.0; // metres
    double m_visitArea = 0.0;      // layer 0, square metres
    double m_visitQuantity = 0.0;  // layer 0, area x rate / 10000
};

struct SEventHistoryRow
{
    QString m_Version, m_Client, m_Farm, m_Field, m_Event, m_Operator, m_Material;
    QDateTime m_DateOpen, m_TimeOpen, m_DateClose, m_TimeClose;
    double m_Duration = 1e308;
    QString m_PrimaryAB, m_ABLine;
    double m_CoverArea = 1e308, m_CoverDist = 1e308, m_CoverTime = 1e308, m_CoverVol = 1e308, m_EngageTime = 1e308;
    QString m_OpEPA, m_HarvestYr, m_FarmLoc, m_Vehicle, m_Implement, m_AppMethod, m_WindSpeed, m_WGSpeed,
        m_WDirection, m_SkyCond, m_SoilType, m_Soil;
    double m_Temper = 1e308, m_Humidity = 1e308;
    QString m_Crop, m_Pest, m_Custom1, m_Custom2, m_Custom3, m_Custom4;
};

// The active stored guidance line as the visit record names it.
struct SActiveLineNames
{
    // What the record keeps of a line's name: its first characters up to the
    // column's width in Latin-1, read back without trailing blanks.
    static QString Kept(const QString& name);
    // Whether a name read back from the record (empty: none) names the line:
    // a longer name is known by the characters the record kept of it.
    static bool Names(const QString& kept, const QString& lineName);

    QString m_primaryAB;
    QString m_abLine;
    bool operator==(const SActiveLineNames& other) const
    {
        return m_primaryAB == other.m_primaryAB && m_abLine == other.m_abLine;
    }
};

class CEventRecord
{
public:
    CEventRecord();
    ~CEventRecord();
    CEventRecord(const CEventRecord&) = delete;
    CEventRecord& operator=(const CEventRecord&) = delete;

    void Clear();
    void ResetForOpen();
    // Opens the event named by m_Event in the field folder (a real path).
    bool Open(const QString& fieldFolder);
    bool Close();
    bool WriteRecord(int index);
    void LoadLastRecord(const QString& path);
    bool ReadRow(SEventHistoryRow& row, CEventHistoryDbfFile& table);
    void SetFromRow(const SEventHistoryRow& row);
    void GetRow(SEventHistoryRow& row) const;
    bool ConvertOldTable(const QString& fieldFolder);
    bool CopyTableRecords(const SEventHistoryRow& defaults, CEventHistoryDbfFile& source, const QString& newPath);

    // Materials of the open event.
    SEventMaterial* AddMaterial(SEventMaterial* material);
    SEventMaterial* GetMaterial(int index) const;
    int GetMaterialCount() const { return static_cast<int>(m_materials.size()); }
    void SaveMaterials();
    void RefreshMaterialColours();
    bool HasMaterialsTable() const { return m_pMaterialsTable != nullptr; }

    // The same list as the varieties section layouts and coverage strips
    // hold. RegisterVariety adds a variety of the materials store to the
    // event (AddMaterial) and returns the event's copy, whose index is its
    // place in "Materials.dbf"; null while no event is open. GetVariety is
    // the copy of an event material by index (null outside the list); the
    // coverage reload asks for it on the coverage logging thread. The copies
    // outlive the visit (layouts may still point at them while the field's
    // end goes round the threads) and are freed with the record.
    CVariety* RegisterVariety(const CVariety* variety);
    CVariety* GetVariety(int index) const;
    // A variety's name, colour and record-keeping attributes as the columns
    // of "Materials.dbf" hold them.
    static SEventMaterial MaterialOf(const CVariety& variety);

    // The line in use, and the running engage time (which also becomes
    // m_EngageTime), written into the open visit's record when they differ
    // from what it holds (KeepActiveLine may be called from any thread).
    // False when no visit is open or the record could not be written.
    bool KeepActiveLine(const SActiveLineNames& names);
    bool KeepEngageTime(double seconds);

    bool IsVisitOpen() const;
    int GetVisitRecordIndex() const;
    QString GetHistoryPath() const { return m_historyPath; }
    QDateTime GetFirstOpen() const { return m_firstOpen; }
    double GetEarlierDuration() const { return m_totalDuration; }
    double GetEarlierCoverTime() const { return m_totalCoverTime; }
    double GetEarlierCoverArea() const { return m_totalCoverArea; }
    double GetEarlierCoverDist() const { return m_totalCoverDist; }
    double GetEarlierCoverVol() const { return m_totalCoverVol; }
    // Whole seconds of the open visit so far (0 while none is open).
    double GetVisitSeconds() const;

    // Where the coverage of the visit comes from (the coverage logging
    // thread installs it); without it the cover columns are left unset.
    typedef std::function<bool(SCoverageTotals&)> CoverageSource;
    static void SetCoverageSource(CoverageSource source);
    // The active stored line (the open field installs it).
    typedef std::function<SActiveLineNames()> ActiveLineSource;
    static void SetActiveLineSource(ActiveLineSource source);
    // The system's materials store and the current implement's name, for
    // refreshing the event's materials at close.
    typedef std::function<std::vector<SEventMaterial>()> MaterialStoreSource;
    static void SetMaterialStoreSource(MaterialStoreSource source);
    typedef std::function<QString()> ImplementNameSource;
    static void SetImplementNameSource(ImplementNameSource source);

    // Record values (read and written by the field and the forms).
    QString m_Version;
    QString m_Client, m_Farm, m_Field, m_Event, m_Operator, m_Material;
    QString m_OpEPA, m_HarvestYr, m_FarmLoc, m_Vehicle, m_Implement, m_AppMethod;
    QString m_WindSpeed, m_WGSpeed, m_WDirection, m_SkyCond, m_Soil, m_SoilType;
    // 1e308 while nobody entered them: the cells are then left blank.
    double m_Temper = 1e308;
    double m_Humidity = 1e308;
    QString m_Crop, m_Pest, m_Custom1, m_Custom2, m_Custom3, m_Custom4;
    // Sets m_Material and the copy of it that other threads read.
    void SetMaterial(const QString& text);
    // The event's "Material" text for the coverage logging thread (the text
    // a strip without a named variety is written with); the GUI thread
    // keeps it in step with m_Material through SetMaterial.
    QString GetMaterialText() const;
    QDateTime m_visitOpen, m_visitClose;
    QString m_PrimaryAB, m_ABLine;
    double m_visitDuration = 0.0;
    double m_EngageTime = 0.0;
    int m_patternMode = 6;

private:
    // Record index of the open table, when it is a visit that was never
    // closed (cut off by a power failure), is finished from the coverage
    // its event folder holds (logged); true when it was such a visit.
    bool RepairCutVisit(const QString& fieldFolder, int index);
    // Rewrites the open visit's record with set's columns (under the
    // record lock); false when none is open or it could not be written.
    bool RewriteVisitRecord(const std::function<void(CEventHistoryDbfFile&)>& set);
    void ReportTableError(bool writing, const CDbfFile& table) const;
    void CreateMaterialsTable(const QString& path);
    void LoadMaterials();
    void ReadMaterial(SEventMaterial& material, const CDbaseRecord& record) const;
    void WriteMaterial(const SEventMaterial& material, CDbaseRecord& record) const;
    void ClearMaterials();
    bool WriteMaterialsTable();
    // The variety copy of event material n, made when missing (under the lock).
    CVariety* VarietyCopy(std::size_t n);

    QDateTime m_firstOpen;
    double m_totalDuration = 0.0, m_totalCoverTime = 0.0, m_totalCoverArea = 0.0, m_totalCoverDist = 0.0,
           m_totalCoverVol = 0.0;
    QElapsedTimer m_stopwatch;
    std::vector<std::unique_ptr<SEventMaterial>> m_materials;
    // The variety copies of m_materials by index, and those of earlier
    // events (still pointed at until their layouts were cleared).
    mutable std::mutex m_varietyLock;
    mutable std::mutex m_materialTextLock;
    QString m_materialText;
    std::vector<std::unique_ptr<CVariety>> m_varieties;
    std::vector<std::unique_ptr<CVariety>> m_retiredVarieties;
    // The history table, its path, the visit's record index and what the
    // record holds of the line and the engage time, under m_recordLock
    // (the line may change on the pattern generation thread).
    mutable std::mutex m_recordLock;
    SActiveLineNames m_keptLine;
    double m_keptEngageTime = 0.0;
    CEventHistoryDbfFile m_table;
    CDbaseTable* m_pMaterialsTable = nullptr;
    QString m_historyPath;
    int m_visitRecordIndex = -1;
};

#endif
