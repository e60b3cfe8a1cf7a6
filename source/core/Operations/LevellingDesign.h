#ifndef CORE_OPERATIONS_LEVELLINGDESIGN_H
#define CORE_OPERATIONS_LEVELLINGDESIGN_H

// Land levelling below the field: the design surface the levelling rig
// follows (its height at a point of the local plane) and the levelling site
// of the open field (origin, site frame, survey, plane design, map images,
// the site file "Gradeon.xml" and the survey text "MultiPlane.txt"). The
// field owns the site and the design import fills it, so it lives here
// rather than with the levelling plugin. The coverage themes read the loaded
// design from the GUI thread and the map drawing through a shared hold.

#include "libs/fpl/base/Position.h"

#include "core/Operations/SurveyMesh.h"

#include <QFileInfo>
#include <QImage>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLevellingDesign
{
public:
    virtual ~CLevellingDesign() = default;
    // Design height (local metres) at a point (up 0 passed).
    virtual double GetDesignHeight(double east, double north, double up) const = 0;
};

// The plane design: z = x slope * x + y slope * y + offset in site
// coordinates. A component of kPlaneUnset leaves the plane unset.
struct SPlaneDesign
{
    static constexpr float kPlaneUnset = 1e38f;
    float m_xSlope = kPlaneUnset;
    float m_ySlope = kPlaneUnset;
    float m_offset = kPlaneUnset;
    bool IsSet() const { return m_xSlope != kPlaneUnset && m_ySlope != kPlaneUnset && m_offset != kPlaneUnset; }
};

// What the map drawing reads of the survey: a copy made under the site's
// lock, kept until the survey or the frame changes.
struct SSurveySnapshot
{
    using SPoint = SSurveyPointValue;
    std::vector<SPoint> m_points; // every point, in survey order
    std::vector<int> m_benchmarks; // indices into m_points, the master first
    CPoint3D m_siteOffset;
    bool m_hasOrigin = false;
    // The points' extent in site x and y; unset while there are none.
    bool m_hasExtent = false;
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};

// The levelling site of the open field. Site coordinates are local
// east/north/up metres shifted so that the master benchmark (the site
// origin) lies at the transform: site = ENU + site offset, the offset being
// transform - ENU of the origin in the current local plane (recomputed when
// the plane's origin moves). The GUI thread changes the site; the map
// drawing reads it through the locked getters and GetSurveySnapshot.
class CGradeonSystem
{
public:
    // A site with nothing loaded (no file).
    CGradeonSystem();
    // The site of a field: reads the site file (or "MultiPlane.txt" beside
    // it when there is none) and the map images.
    // eventFolder: the open event's folder, where a survey text may wait.
    explicit CGradeonSystem(const QFileInfo& siteFile, const QString& eventFolder = QString());
    virtual ~CGradeonSystem();
    CGradeonSystem(const CGradeonSystem&) = delete;
    CGradeonSystem& operator=(const CGradeonSystem&) = delete;

    // Persistence. Load is called by the constructor; Save writes
    // "MultiPlane.txt", the site file and the images; false when the site
    // file could not be written.
    void Load();
    bool Save();
    // The same written by a worker thread from a copy of the site taken
    // here, so the caller waits only for the copy (and for an earlier save
    // still writing). A failed write is logged.
    void SaveInBackground();
    // Waits for a save in the background to finish; its result (true when
    // none was pending). The site's end waits for it too.
    bool WaitForSave();
    const QFileInfo& GetSiteFile() const { return m_siteFile; }
    // The survey text file: replaces the survey by the file's points (and the
    // origin and transform by its header line); writes the survey to it.
    bool ImportMultiPlane(const QString& path);
    bool ExportBenchmarks(const QString& path) const;

    // A loaded design with its lowest and highest heights; null unloads it.
    void SetDesign(std::shared_ptr<const CLevellingDesign> design, double low, double high);
    // The loaded design; null while none is loaded.
    std::shared_ptr<const CLevellingDesign> GetDesignImage() const;
    // Null (1e308) both while no design is loaded.
    void GetDesignHeightRange(double& low, double& high) const;

    // The site origin (master benchmark).
    bool HasOrigin() const;
    CPosition GetOrigin() const;
    // Makes the position the origin and clears the survey down to the master.
    void SetOrigin(const CPosition& origin);
    // The site coordinates of the master benchmark; the survey is kept.
    CPoint3D GetTransform() const;
    void SetTransform(const CPoint3D& transform);
    void SetTransform(const ENUPoint& transform);
    CPoint3D GetSiteOffset() const;

    // Local position <-> site coordinates.
    CPoint3D PositionToSite(const CPosition& position) const;
    CPosition SiteToPosition(const CPoint3D& site) const;
    // The plane with its offset moved to the local frame.
    SPlaneDesign PlaneToLocal(const SPlaneDesign& plane) const;

    // With an origin: the next benchmark. Without one: the origin.
    void AddSurveyPoint(const CPosition& position);
    // Recording, through the thinning rule.
    void RecordSectionPoint(const CPosition& position, bool newLine);
    void RecordBoundaryPoint(const CPosition& position);
    void RecordSurveyPoint(const CPosition& position);
    // The master when within the radius, else the nearest benchmark within
    // it (strictly); null without an origin or when none is near.
    CSurveyPoint* FindBenchmark(const CPosition& position, float radius) const;
    // The master only loses the origin; any other point is deleted.
    void DeleteSurveyPoint(CSurveyPoint* point);
    CSurveyPoint* GetBenchmark(int index) const;
    int GetNumBenchmarks() const;
    int GetSectionLineIndex() const;
    // While held (a fit or a map render runs over the mesh and lets events
    // through), recorded points wait and join the survey, in order, when the
    // last hold goes.
    void HoldSurvey(bool hold);
    bool IsSurveyHeld() const;
    // The mesh itself, for the GUI thread; edits that the drawing must see go
    // through EditSurvey.
    const CSurveyMesh& GetSurveyMesh() const { return m_surveyMesh; }
    void EditSurvey(const std::function<void(CSurveyMesh&)>& edit);
    // The survey points but the master, as local positions.
    std::vector<CPosition> GetSurveyPoints() const;
    // The drawing's copy of the survey.
    std::shared_ptr<const SSurveySnapshot> GetSurveySnapshot() const;

    bool GetBenchedFlag() const;
    void SetBenchedFlag(bool benched);
    SPlaneDesign GetPlaneDesign() const;
    void SetPlaneDesign(const SPlaneDesign& plane);

    // The map images beside the site file ("heightmap.png",
    // "cutfillmap.png") and the one the map shows (null image for none).
    void SetHeightImage(const QImage& image);
    void SetCutFillImage(const QImage& image);
    QImage GetHeightImage() const;
    QImage GetCutFillImage() const;
    // 1 the cut/fill image, 2 the height image, else none.
    void SelectDesignImage(int which);
    QImage GetDesignMapImage() const;

private:
    struct SSaveCopy;
    std::shared_ptr<const SSaveCopy> CopyForSave() const;
    static bool WriteCopy(const SSaveCopy& copy);
    static bool WriteSurveyText(const SSaveCopy& copy, const QString& path);

    void SetOriginLocked(const CPosition& origin);
    void SetTransformLocked(const CPoint3D& transform);
    void UpdateSiteOffsetLocked() const;
    void RecomputeSiteOffsetLocked() const;
    // A recorded point at site: true when it took the last point's place
    // (the last one moved there), false when the caller adds it. Deciding
    // before the point is made keeps the thinned-away ones off the heap.
    bool ThinIntoLast(const CPoint3D& site);
    void ImportLines(const QByteArray& text);
    bool ReadSiteFile();
    void SurveyChangedLocked() const { ++m_surveyVersion; }

    // A recording that arrived while the survey was held.
    struct SHeldPoint {
        int kind;
        CPosition position;
        bool newLine;
    };
    bool HoldPointLocked(int kind, const CPosition& position, bool newLine);

    mutable std::recursive_mutex m_Lock;
    int m_surveyHolds = 0;
    std::vector<SHeldPoint> m_heldPoints;
    bool m_benched;
    bool m_hasOrigin = false;
    mutable CPosition m_origin;
    mutable CSurveyPoint m_masterBenchmark;
    CSurveyMesh m_surveyMesh;
    CPoint3D m_transform;
    mutable CPoint3D m_siteOffset;
    // The local plane the offset was computed in.
    mutable unsigned m_offsetPlane = 0;
    double m_thinningSum = 0.0;
    int m_surveyPointDensity = 0;
    SPlaneDesign m_planeDesign;
    int m_sectionLineIndex = -1;
    QImage m_cutFillImage;
    QImage m_heightImage;
    int m_shownImage = 0;
    QFileInfo m_siteFile;
    std::shared_ptr<const CLevellingDesign> m_pDesign;
    double m_Low;
    double m_High;
    QString m_eventFolder;
    mutable unsigned m_surveyVersion = 0;
    mutable unsigned m_snapshotVersion = ~0u;
    mutable std::shared_ptr<const SSurveySnapshot> m_pSnapshot;
    // The save a worker thread is writing; only the GUI thread touches it.
    std::future<bool> m_pendingSave;
};

// The survey text's latitude/longitude: "S33:30:0.000 / E151:15:0.000".
std::string FormatDMS(const CPosition& position);
// The position (make-local) of the two texts FormatDMS writes.
CPosition ParseDMS(const std::string& latitude, const std::string& longitude);

// The levelling controller (controller type 2 of the controller manager) as
// far as the operations side drives it: its automatic mode. Switching it off
// skips the calibration and design checks that guard switching it on. The
// levelling controller of the plugin (CGDController) derives from it and
// follows its own state.
class CGDControllerBase
{
public:
    static constexpr int kControllerType = 2;

    CGDControllerBase();
    virtual ~CGDControllerBase();

    // on false: automatic mode off (value unused). on true: automatic mode on
    // when the controller is calibrated and a design grid is loaded.
    virtual void SetAutoMode(bool on, int value);
    virtual bool IsAutoMode() const { return m_bAutoMode.load(); }
    // What switching automatic mode on checks.
    void SetCalibrated(bool calibrated) { m_bCalibrated.store(calibrated); }
    void SetDesignLoaded(bool loaded) { m_bDesignLoaded.store(loaded); }

private:
    std::atomic<bool> m_bAutoMode{false};
    std::atomic<bool> m_bCalibrated{false};
    std::atomic<bool> m_bDesignLoaded{false};
};

#endif
