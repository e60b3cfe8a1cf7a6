#ifndef CORE_OPERATIONS_COVERAGE_COVERAGELAYER_H
#define CORE_OPERATIONS_COVERAGE_COVERAGELAYER_H

// The coverage of one product: follows one section layout, grows one open
// strip per coverage zone from the fixes, closes strips into its store and
// its coverage shapefile, adds their areas to the event's coverage history,
// and reloads the event's stored coverage when a field is created.
//
// A jump of the position ends the strips; a fix taken standing adds nothing
// to them, and strips opened standing start where the implement stood, on
// the course it drives off with (FixMotion.h). A strip carries the swath it
// was driven on the longest: the guidance's swath changes a fix or two late
// after a jump.
//
// A strip whose record could not be written stays in the store and is
// written again at the next close (oldest first); the operator is told once
// per failure spell.
//
// The open strips are on the card too: every kProvisionalSeconds of fixes
// they are written as the file's last records and, as they grow, written
// again in their place (the earlier copies taken off first); closing them
// replaces the copies with the finished strips. A power cut so loses at
// most that much driving, without a record more than closing the strips
// gives.

#include "core/Operations/Coverage/FixMotion.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class CCoverageHistory;
class CCoveragePolygon;
class CImplement;
class CSectionLayout;
class CVariety;
struct SGPSData;

class CCoverageLayer
{
public:
    // The fixed id of the layer's notices (file definition, write failures).
    static const int kNoticeBoxId = 57409;
    static const int kMaxZones = 32;
    // Seconds of fixes between two provisional writes of the open strips.
    static constexpr double kProvisionalSeconds = 2.0;

    // Where the layer finds the open event: its folder and its "Material"
    // text. Installed by whoever opens events.
    struct SEventAccess {
        std::function<QString()> eventFolder;
        std::function<QString()> eventMaterial;
        // The open event's material of an index (a reloaded record's
        // MaterialID); null when it has none.
        std::function<CVariety*(int index)> eventVariety;
    };
    static void SetEventAccess(const SEventAccess& access);
    // The open event's folder; empty when none is open.
    static QString EventFolder();
    // The manual-logging lock (bit 0 held while coverage loads).
    static void SetLoggingLockHook(std::function<void(int bit, bool set)> hook);
    // The application state last requested (a load is abandoned when it
    // leaves field creation).
    static void NoteStateRequest(int state);
    static int LastStateRequest();

    CCoverageLayer();
    virtual ~CCoverageLayer();
    CCoverageLayer(const CCoverageLayer&) = delete;
    CCoverageLayer& operator=(const CCoverageLayer&) = delete;

    void SetSource(CSectionLayout* source) { m_pSource.store(source); }
    void SetImplement(CImplement* implement) { m_pImplement = implement; }
    void SetIndex(int index) { m_Index = index; }
    void SetCoverageHistory(CCoverageHistory* history) { m_pCoverageHistory = history; }
    void SetSwathNumber(int swath) { m_SwathNumber = swath; }
    // The layer's name text (the event summary shows it); empty unless set.
    void SetName(const QString& name) { m_Name = name; }
    QString GetName() const { return m_Name; }

    CSectionLayout* GetSource() const { return m_pSource.load(); }
    int GetIndex() const { return m_Index; }
    CCoverageStore* GetCoverageStore() { return &m_Store; }
    double GetLoggedArea() const { return m_LoggedArea.load(); }
    double GetLoggedAmount() const { return m_LoggedAmount.load(); }
    double GetLoadedArea() const { return m_LoadedArea.load(); }
    double GetLoadedAmount() const { return m_LoadedAmount.load(); }
    int GetLoadState() const { return m_LoadState; }
    QDateTime GetStartTime() const { return m_StartTime; }
    QDateTime GetEndTime() const { return m_EndTime; }
    QFileInfo GetFileInfo() const { return m_FileInfo; }
    // The layer's own file name in a folder ("Coverage.shp", "Coverage1.shp", ...).
    QString OwnFileName() const;
    // Strips whose record still waits to be written.
    int GetUnwrittenCount() const { return static_cast<int>(m_Unwritten.size()); }
    // The file's record count before the open strips' provisional records;
    // -1 while none are on the card.
    int GetProvisionalBase() const { return m_ProvisionalBase; }
    // Called just before each write of the layer's strips to the card
    // (provisional copies and closed strips), on the thread that feeds
    // the fixes: whoever keeps what goes with the coverage notes it then.
    void SetBeforeCardWrite(std::function<void()> hook) { m_BeforeCardWrite = std::move(hook); }

    CCoveragePolygon* GetStrip(int i);
    int GetStripCount();
    // Shows every open strip to visit, under the layer's lock: the strips
    // grow on the coverage thread, so another thread (the map's drawing)
    // reads them only here. visit must not call back into the layer.
    void VisitOpenStrips(const std::function<void(const CCoveragePolygon&)>& visit);
    // The next fix, classified by the layer itself (a layer fed on its own)
    // or by whoever feeds every layer (the coverage logging thread).
    void OnFix(const SGPSData& fix);
    void OnFix(const SGPSData& fix, const CFixMotion::SMotion& motion);
    // The operator switched logging on: the start of the layer's coverage
    // when none is known yet and strips open after it (without such a
    // moment, strips opened by the sections alone start it when they open).
    void NoteLoggingOn(const QDateTime& when) { m_LoggingOnTime = when; }
    void CloseStrips();
    void Reset();
    void LoadAllExistingCoverage();
    void WarnIfVarietyNeedsNewEvent();

private:
    void MakePair(const SGPSData& fix, SCoverageEdgePair& pair) const;
    bool RestartNeeded(const SGPSData& fix, bool standing);
    // Adds the fix's pair to every open strip (after the start of strips
    // opened standing).
    void AppendPair(const SCoverageEdgePair& pair);
    // Ends the open strips on the last fix taken within a course-less
    // receiver's noise, if there was one since they last grew.
    void AppendHeldPair();
    // The open strips reach the centre given: the metres since the last
    // one go to the current swath.
    void TallySwath(double east, double north);
    // The swath the open strips lie on: the one they were driven on the
    // longest (the one they opened on before they moved).
    int TalliedSwath() const;
    // Opens a strip per zone; true when the zones are those of the strips
    // opened before (none changed, none added or gone).
    bool OpenStrips(bool stampRate);
    // Notes the last pair of every open strip (returns how many) and starts
    // the newly opened strips on them.
    int TakeClosingPairs();
    void StartOnClosingPairs();
    void LoadFile(const QString& path, bool own);
    void CheckCoverageDefinition(class CDbfFile& table);
    void WritePending();
    // Writes the open strips provisionally when kProvisionalSeconds of fixes
    // passed since they opened or were last written (fix time of day).
    void WriteOpenStripsIfDue(double fixTime);
    static void PublishNotice(int icon, const QString& text, int id);

    QDateTime m_StartTime;
    QDateTime m_EndTime;
    QDateTime m_LoggingOnTime;
    // When this visit's coverage began (its first strips' opening, at the
    // LOGGING switch when there was one), recorded with its period of the
    // coverage history; m_StartTime stays the event's first start.
    QDateTime m_PeriodStartTime;
    QFileInfo m_FileInfo;
    CImplement* m_pImplement;
    QMutex* m_pMutex;
    CCoverageStore m_Store;
    std::vector<CCoveragePolygon*> m_OpenStrips;
    // Looked up from other threads (which layer records a layout) while the
    // coverage thread lets go of the layer at a field's end.
    std::atomic<CSectionLayout*> m_pSource;
    int m_GpsQuality;
    int m_SwathNumber;
    int m_Index;
    double m_ZoneEdges[kMaxZones][2];
    int m_ZoneCount; // zones of the strips opened last
    // The pairs the strips closed at a restart ended on (no allocation per
    // restart).
    SCoverageEdgePair m_ClosingPairs[kMaxZones];
    CCoverageHistory* m_pCoverageHistory;
    // Written by the coverage thread, read by the GUI's status items.
    std::atomic<double> m_LoggedArea;
    std::atomic<double> m_LoggedAmount;
    std::atomic<double> m_LoadedArea;
    std::atomic<double> m_LoadedAmount;
    // 0 none, 1 loading, 2 loaded: set by the coverage thread, read by others.
    std::atomic<int> m_LoadState;
    std::atomic<bool> m_bVarietyCapable; // set while loading, read by the GUI thread
    // Stored strips (owned by the store) whose record is not yet on the card.
    std::vector<CCoveragePolygon*> m_Unwritten;
    bool m_bWriteFailureShown;
    std::function<void()> m_BeforeCardWrite;
    QString m_Name;
    // The layer's own view of the fixes, when it is fed on its own.
    CFixMotion m_Motion;
    // Strips opened at a fix taken standing: their first pair waits for the
    // fix the implement drives off to, and is then put where it stood.
    bool m_bStartPending;
    SCoverageEdgePair m_PendingStart;
    // The last fix within a course-less receiver's noise since the open
    // strips last grew (their end if they close before it moves on), and
    // the course of the last pair they took.
    bool m_bHeldPair;
    SCoverageEdgePair m_HeldPair;
    double m_LastHeading;
    // The swaths the open strips were driven on and how far on each (no
    // allocation per fix); a swath number changes a fix or two late after a
    // jump, and in a turn half way.
    static const int kTalliedSwaths = 4;
    struct SSwathMetres {
        int number = 0;
        double metres = 0.0;
    };
    SSwathMetres m_SwathTally[kTalliedSwaths];
    int m_SwathCount;
    bool m_bTallied;
    double m_TalliedEast;
    double m_TalliedNorth;
    // Provisional records of the open strips (see above).
    int m_ProvisionalBase;
    bool m_bProvisionalClock;
    double m_ProvisionalTime;
};

#endif
