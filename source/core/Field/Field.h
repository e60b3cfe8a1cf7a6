#ifndef CORE_FIELD_FIELD_H
#define CORE_FIELD_FIELD_H

// The open field with its client, farm, field and event records and the
// data-card files that hold them: the folders under "Tillnav/Data/", the
// field settings "field.xml", the origin (the empty "*.pos" file whose name
// holds longitude, latitude and height) as the origin of the guidance plane,
// the pause point "Pause.loc", the boundary shapefile, the visit record of
// the event history and the event's materials; the field's extents and its
// prescription zones, which the map reads.
//
// Client, farm, field and event names become folder names: a name that is
// not a plain folder name (a '/', '\', a leading '.', control or FAT-illegal
// characters) is refused, so nothing is ever created outside "Data/".

#include "core/Field/EventRecord.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/FieldDirectory.h"
#include "core/Field/Files/DesignGrid.h"
#include "core/Field/LevelDesignStore.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Field/MapFeatures.h"
#include "core/Field/StoredSwaths.h"
#include "libs/fpl/base/Position.h"
#include "utilities/Geometry.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CGradeonSystem;
class IPrescriptionProgress;

// A levelling design file of the card's design folder, as the design
// selection offers it.
struct SAvailableDesign
{
    QString m_Name;
    CRectExtent m_Extent{1};
    CPosition m_Centre;
    // The design's geodetic origin (a field without origin takes it).
    CPosition m_Origin;
};

// A boundary as its producer hands it over.
struct SFieldBoundary
{
    std::vector<CPosition> m_points;
    double m_perimeter = 0.0;
    double m_area = 0.0;
    double m_distance = 0.0;
};

// A stored guidance line as the visit record names it.
struct SStoredLineName
{
    QString m_name;
    bool m_bHeadland = false;
};

class CField : public QObject
{
public:
    CField();
    ~CField() override;

    // ---- opening and closing
    bool IsOpen() const { return m_open; }
    bool IsFieldOpen() const { return m_open; }
    // Opens a field folder by its path: clears the guidance plane's origin
    // and, when the folder holds an origin file, sets it again from that
    // origin. False (nothing open) when the folder does not exist.
    bool Open(const QString& folder);
    // Opens client, farm, field and event on the card by name, creating
    // the folders while the card is writable.
    bool Open(const QString& client, const QString& farm, const QString& field, const QString& event);
    bool OpenFieldFolder(const QString& client, const QString& farm, const QString& field);
    bool OpenEvent(const QString& event);
    // Saves the field's files and leaves the field; nothing when none is open.
    void Close();
    void ClearFieldData();

    // The rectangle of everything the field holds (coverage, boundary,
    // levelling survey), in whole metres; invalid while the field is empty.
    // The owners of those data extend it as they load or record them.
    CBoundingRect GetExtents() const;
    void ExtendExtents(const CBoundingRect& rect);
    void ClearExtents();

    // The field's prescription zones.
    CPrescriptionStore* GetPrescriptionStore() { return &m_prescriptions; }
    const CPrescriptionStore* GetPrescriptionStore() const { return &m_prescriptions; }
    // ---- prescriptions
    // Lets the driver choose a prescription near the field on the card and
    // imports it; a field without an origin takes the prescription's centre.
    void ImportPrescriptions();

    // The driver picks client, farm, field and event (last ones
    // preselected) and the pick opens.
    bool SelectAndOpenField();
    typedef std::function<bool(SFieldSelection&)> FieldChooser;
    // The field selection form's stand-in: it is handed the lists and the
    // preselected indexes and fills the chosen names; false is a cancel.
    // Without one the preselected names are taken.
    static void SetFieldChooser(FieldChooser chooser);
    static FieldChooser GetFieldChooser();

    bool ListClients(QList<SClientInfo>& clients, QStringList& names);
    bool ListFarms(SClientInfo& client, QStringList& names);
    bool ListFields(const QString& clientName, SFarmInfo& farm, QStringList& names);
    bool ListEvents(const QString& clientName, const QString& farmName, SFieldInfo& field, QStringList& names);

    // ---- accessors
    QString GetClientName() const { return m_eventRecord.m_Client; }
    QString GetFarmName() const { return m_eventRecord.m_Farm; }
    QString GetFieldName() const { return m_eventRecord.m_Field; }
    QString GetEventName() const { return m_eventRecord.m_Event; }
    QString GetFieldPath() const { return m_folder; }
    // The open event's folder (real path), empty while no event is open.
    QString GetEventFolderPath() const;
    CEventRecord& GetEventRecord() { return m_eventRecord; }
    const CEventRecord& GetEventRecord() const { return m_eventRecord; }
    SFieldInfo GetFieldInfo() const { return m_fieldInfo; }
    SFieldInfo& GetFieldInfo() { return m_fieldInfo; }
    bool GetBoundariesEnabled() const { return m_bBoundariesEnabled; }
    void SetBoundariesEnabled(bool on) { m_bBoundariesEnabled = on; }
    int GetRTKNetId() const { return m_RTKNetId; }
    void SetUseReceiverRTKNetId(bool use) { m_bUseReceiverRTKNetId = use; }
    bool GetUseReceiverRTKNetId() const { return m_bUseReceiverRTKNetId; }
    double GetFeatureAreaTotal() const { return m_featureAreaTotal.load(); }
    void SetFeatureAreaTotal(double total) { m_featureAreaTotal.store(total); }
    // The area of the field's non-productive area features (square metres).
    double GetNonProductiveArea() const { return GetFeatureAreaTotal(); }
    bool HasOriginFile() const { return m_bHasOriginFile; }
    QDateTime GetOpenTime() const { return m_openTime; }
    void GetEventAttributes(SEventInfo& info) const;
    void SetEventAttributes(const SEventInfo& info);
    // The stored guidance lines (a copy taken under the field's lock) and
    // the active one.
    std::vector<SSwathDesc> GetSwathList() const;
    int GetActiveSwathIndex() const;
    void SetActiveSwathIndex(int index);
    // Puts the open event's folder in front of a bare file name.
    static bool MakeEventFilePath(QString& fileName);

    // ---- field.xml
    void LoadFieldXml(const QString& path);
    bool SaveFieldXml(const QString& path);
    // Whether the receiver has an RTK correction selected, and its network
    // id (the receiver configuration installs it).
    typedef std::function<bool(int& networkId)> ReceiverRtkQuery;
    static void SetReceiverRtkQuery(ReceiverRtkQuery query);

    // The folder the coverage files live in: the open event's folder, or the
    // field's folder while the field has no event open; empty while nothing
    // is open.
    QString GetEventPath() const
    {
        const QString eventFolder = GetEventFolderPath();
        return !eventFolder.isEmpty() ? eventFolder : (m_open ? m_folder : QString());
    }

    // ---- origin
    // Copies the open field's origin; true when it has one.
    bool GetFieldOrigin(CPosition& origin) const;
    bool SetFieldOrigin(const CPosition& position);
    bool RecordFieldOrigin(const CPosition& origin);
    bool ReadOriginFile(const QString& folder, CPosition& position);
    // A two-dimensional origin (height below 1 m) takes the height of a
    // position at least 1 m high and within 9999 m; the origin file is
    // rewritten. False when nothing was upgraded.
    bool Upgrade2DPosFile(const CPosition& position);
    // The origin file name of a position ("%0.5lfE%0.5lfN%dH.pos", "N0H"
    // written "N") and the origin a name gives; false when a number of it
    // does not convert.
    static QString OriginFileName(const CPosition& origin);
    static bool ParseOriginFileName(const QString& name, CPosition& origin);

    // ---- pause point
    bool ReadPauseFile();
    void SetPausePosition(const CPosition& position, double heading, int swath);
    bool WritePauseFile();
    void ClearPausePosition();
    bool HasPausePosition() const { return !m_pausePosition.IsNull(); }
    CPosition GetPausePosition() const { return m_pausePosition; }
    double GetPauseHeading() const { return m_pauseHeading; }
    int GetPauseSwath() const { return m_pauseSwath; }

    // ---- boundary and KML
    bool StoreBoundary(const SFieldBoundary& boundary, const QString& name);
    void WriteKml(const QString& path, const QString& description, const CPosition& position);
    // The same for a point given by its coordinates (degrees, metres).
    void WriteKml(const QString& path, const QString& description, const LLAPoint& point);

    // ---- stored swaths (Swaths.shp in the field folder)
    // An empty path means the field's Swaths.shp. A negative index loads
    // the whole list and hands the event's primary line (or the last one)
    // to guidance; an index from 0 re-reads that entry and hands it over.
    // True when a line was handed over (or a fallback import stored one).
    bool LoadSwaths(const QString& shpPath, int targetSwathIndex);
    // At field opening: the full load, then the entry named by the event's
    // "PrimaryAB" (or the active one) handed over again.
    void OpenStoredSwaths();
    // Hands entry index to guidance (a targeted load); -1 selects none.
    bool SelectSwath(int index);
    // Appends a swath; an empty name is made up and written back; select
    // makes it the active one. kind: ESwathKind. True when written, and
    // when an entry already has the name (nothing written; outcome says
    // which). False with no field open, no card or a line that cannot be
    // stored.
    bool StoreSwath(const SSwathLine& NewSwath, QString& name, bool select, int kind,
                    EStoreSwathOutcome* outcome = nullptr);
    // A name that marks the swath deleted (kDeletedSwathName) deletes it.
    bool RenameSwath(int index, const QString& newName);
    // Marks the swath's row deleted and takes the entry out of the list at
    // once (the entries after it move up one index). When it is the active
    // entry or the line guidance was last given from the stored lines,
    // guidance is left without a line, as at a field with none. False (the
    // list as it was) when no field is open, the index is out of range or
    // the row cannot be written.
    bool DeleteSwath(int index);
    // Record numbers from 1; target 0 or less is the last row; change 1
    // writes desc's name, 2 its dist1.
    bool UpdateSwathRecord(int sourceRecord, int targetRecord, int change, const SSwathDesc* desc);
    // Imports the field's "<field>_Boundary.shp" / "<field>_ABLine.shp"
    // style files (summary columns), and files in the swath layout.
    bool ImportCropdeckLines(const QString& path, bool isABLineFile);
    bool ImportABLineFile(const QString& path);
    // The free-form line store (the stored lines of codes 0, 8 and 9, held
    // as line features of id 9): their points, copied under the field's
    // lock.
    std::vector<std::vector<CPosition>> GetFreeFormLines() const;
    std::vector<CLineFeature> GetFreeFormLineFeatures() const;
    // The current implement's width in metres (the application installs
    // it; 0 without one).
    typedef std::function<double()> ImplementWidthSource;
    static void SetImplementWidthSource(ImplementWidthSource source);

    // ---- map features
    // The field's point, line and area features. The sets live as long as
    // the field object: a field open fills them, a close empties them.
    CPointFeatureSet* GetPointFeatureSet() { return &m_pointFeatures; }
    CLineFeatureSet* GetLineFeatureSet() { return &m_lineFeatures; }
    CAreaFeatureSet* GetAreaFeatureSet() { return &m_areaFeatures; }
    // Loads the features of the field folder and of the folders above it
    // (lines, areas, then points); true when any group loaded.
    bool LoadFeatures();
    // Loads the line and area sets again from the card; a set holding a
    // feature not yet stored is kept as it is. True when any group loaded.
    bool ReloadLineAndAreaFeatures();
    // Stores what is not on the card yet: the last line and area, and every
    // feature whose earlier write failed. False when a write still fails.
    bool StoreFeatures();

    // ---- levelling design
    // The field's design grid (the levelling design surface reads it).
    CDesignGrid* GetDesignGrid() { return &m_designGrid; }
    const CDesignGrid* GetDesignGrid() const { return &m_designGrid; }
    // The levelling site, owned by the field from here until the field
    // closes (a later site replaces and deletes this one).
    void SetGradeonSystem(CGradeonSystem* site);
    CGradeonSystem* GetGradeonSystem() const { return m_pGradeonSystem.get(); }
    // The open field's site; made from the field folder's "Gradeon.xml"
    // (or its survey text) when the field has none yet. Null while closed.
    CGradeonSystem* AttachGradeonSystem();
    // A hold on the site for a reader on another thread (the map drawing):
    // the site lives on while held, even past the field's close.
    std::shared_ptr<CGradeonSystem> ShareGradeonSystem() const;
    // The "*.gps" designs of the card's design folder that read, with their
    // extents and centres; a file that does not read is logged and left out.
    // Stop on the progress ends the listing early.
    static std::vector<SAvailableDesign> ListDesigns(IPrescriptionProgress* progress = nullptr);
    // Imports a design file into the grid: its lines join the line
    // features, a site without origin takes the design origin and survey
    // points, a field without origin the design origin. Result 0 marks the
    // grid valid with its picture built; any other (Stop included) leaves
    // the grid cleared and nothing added. Codes: CGpsDesignFile::EResult.
    int ImportDesign(const QString& path, IPrescriptionProgress* progress);
    // Empties the grid (levelling reset).
    void ClearDesign();
    // The design selection and import of the levelling design surface.
    CLevelDesignStore& GetLevelDesignStore() { return m_levelDesignStore; }

    // Whether a name can be a client, farm, field or event folder.
    static bool IsSafeFolderName(const QString& name);
    // The card's field root (real path, no trailing '/').
    static QString DataRoot();

private:
    // Saves the levelling site when it has an origin, then lets it go.
    void CloseGradeonSystem();
    QString FindOriginFile() const;
    bool MakeFolder(const QString& path, bool cardWritable);
    void RestoreOrigin();

    // Stored swaths: the list, the active entry and the free-form store
    // are guarded by m_mutex (StoreSwath holds it throughout).
    // Rebuilds the table from the list (firstRow 0, the broken table kept as
    // ".dbf_org"), or appends the rows from firstRow on.
    void RepairSwathTable(const QString& shpPath, int recordCount, const std::vector<SSwathDesc>& list,
                          int firstRow);
    static double ImplementWidth();
    // The active stored line as the visit record names it (takes m_mutex).
    SActiveLineNames ActiveLineNames() const;
    // Writes the active line into the open visit's record when it changed;
    // called without m_mutex held, after anything that may change it.
    void KeepActiveLine();

    mutable QMutex m_mutex;
    bool m_open = false;
    CEventRecord m_eventRecord;
    QString m_folder;
    SFieldInfo m_fieldInfo;
    QDateTime m_openTime;
    std::vector<SSwathDesc> m_swathList;
    int m_activeSwathIndex = -1;
    // The record (from 1) of the stored line guidance was last given, 0 for
    // none: after "New" the old line guides on until a new one is set,
    // though no entry is active.
    int m_guidedSwathRecord = 0;
    std::vector<CLineFeature> m_freeFormLines;
    std::atomic<bool> m_bImporting{false};
    bool m_bHasOriginFile = true;
    QString m_pauseFile;
    CPosition m_pausePosition;
    double m_pauseHeading = 1e308;
    int m_pauseSwath = 2147483647;
    std::atomic<double> m_featureAreaTotal{0.0};
    bool m_bBoundariesEnabled = true;
    bool m_bUseReceiverRTKNetId = false;
    int m_RTKNetId = 0;
    bool m_eventOpen = false;
    mutable QMutex m_extentsMutex;
    CBoundingRect m_extents;
    CPrescriptionStore m_prescriptions;
    CDesignGrid m_designGrid;
    CLevelDesignStore m_levelDesignStore{this};
    std::shared_ptr<CGradeonSystem> m_pGradeonSystem;
    // Map features (after everything they ask of the field).
    CPointFeatureSet m_pointFeatures{this};
    CLineFeatureSet m_lineFeatures{this};
    CAreaFeatureSet m_areaFeatures{this};
};

// Area and perimeter of a closed list of local points (first point repeated
// at the end); fewer than four points give 0 and 0.
void ComputeAreaAndPerimeterENU(const std::vector<ENUPoint>& points, double& area, double& perimeter);
void ComputeAreaAndPerimeter(const std::vector<CPosition>& points, double& area, double& perimeter);

#endif
