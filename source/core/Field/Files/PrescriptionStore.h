#ifndef CORE_FIELD_FILES_PRESCRIPTIONSTORE_H
#define CORE_FIELD_FILES_PRESCRIPTIONSTORE_H

// The prescription map of the open field: polygons with one target rate per
// product channel, nested as a containment tree, and the rate lookup at a
// fix projected ahead by the look-ahead time. Outside every polygon each
// channel's off-prescription behaviour decides the rate.
//
// Threads: lookups and LoadRateSettings come from the controller thread;
// selection, import, Clear and GetRateRange from the GUI thread. An import
// fills a map of its own that no lookup sees; the finished map is swapped in
// under the store's lock, so a lookup never meets a half-built or freed map.
// Polygons are shared: a reader (the map drawing) keeps one alive while the
// store is reloaded.

#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Field/Files/RectExtent.h"
#include "libs/fpl/base/FPLTypes.h"
#include "libs/fpl/base/Position.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SGPSData;

using ENUPointVector = std::vector<ENUPoint>;

// A rate entry that holds no rate (a blank attribute).
constexpr float kPrescriptionNullRate = kFPLNullFloat;

struct SPrescriptionTraits
{
    // The closed ring, first point repeated as the last.
    std::shared_ptr<const ENUPointVector> m_pPoints;
    // One rate per column entry in channel order; -1.0 for a "None" column,
    // kPrescriptionNullRate for a blank value.
    std::vector<float> m_Rates;
    // The smallest polygon enclosing this one, -1 at the top.
    int32_t m_ParentIndex = -1;
    // The polygons whose parent this is, smallest area first.
    std::vector<int32_t> m_Children;
    // Box in whole metres, wide enough to hold the whole ring.
    int32_t m_MinEast = 0;
    int32_t m_MaxEast = 0;
    int32_t m_MaxNorth = 0;
    int32_t m_MinNorth = 0;
    // The ring cuts a hole into its shape: where it equals a zone of its
    // own, that zone is kept rather than the hole.
    bool m_bHole = false;

    // The rate of a channel for drawing: 0 when the polygon has none.
    float Rate(int channel) const;
    // Touching boxes overlap.
    bool Overlaps(int minEast, int minNorth, int maxEast, int maxNorth) const;
    // The box from the ring: minima floored, maxima ceiled; null points are
    // skipped. False when the ring has no usable point.
    bool SetBoxFromRing();
};

using SPrescriptionTraitsPtr = std::shared_ptr<SPrescriptionTraits>;

// The operator's answer in the prescription selection.
struct SPrescriptionChoice
{
    QString m_FileName;
    // One column per channel entry (the "None" text for a channel without
    // a prescription).
    QStringList m_Columns;
    double m_LeadTime = 1.0;
    double m_Multipliers[4] = {1.0, 1.0, 1.0, 1.0};
    int m_OffBehaviours[4] = {1, 1, 1, 1};
};

// What the store needs of the layers above it (controllers, plugins and
// windows). Every call may be missing; each has a safe answer then.
struct SPrescriptionServices
{
    // The product-control master is registered: fills each channel's
    // off-prescription rate (its material's default rate, -1.0 for an
    // invalid material).
    std::function<bool(double rates[4])> productControlRates;
    // The CAN boom controller is registered.
    std::function<bool()> boomControllerPresent;
    // The channel of a coverage layer while the multi-application plugin is
    // active (-1 when no channel uses the layer); false when not active.
    std::function<bool(int layer, int& channel)> channelOfLayer;
    // The vehicle's last known position (degrees, metres).
    std::function<bool(LLAPoint& position)> lastVehiclePosition;
    // The selection form: shows the offered names; false is a cancel.
    std::function<bool(const QStringList& offered, SPrescriptionChoice& choice)> chooser;
    // A progress dialog with the label and a Stop button.
    std::function<std::unique_ptr<IPrescriptionProgress>(const QString& label)> progress;
    // An information box with one OK button.
    std::function<void(const QString& text)> information;
    // Free memory in kilobytes.
    std::function<double()> availableMemory;
};

// Installs the services (replacing the ones before).
void SetPrescriptionServices(const SPrescriptionServices& services);
SPrescriptionServices GetPrescriptionServices();

// What the selection needs of the open field.
struct SPrescriptionFieldAccess
{
    // The field has a recorded origin.
    bool m_bHasOrigin = false;
    // The field's extent (null when it holds nothing yet).
    CRectExtent m_Extent{1};
    // Records the origin of a field that has none.
    std::function<bool(const CPosition& origin)> recordOrigin;
};

// The files on the card that can be offered, one entry per file that read.
struct SAvailablePrescriptions
{
    QStringList m_Names;
    std::vector<CRectExtent> m_Extents;
    std::vector<CPosition> m_CentrePositions;
    std::vector<int> m_Complexity;
};

class CPrescriptionStore
{
public:
    // The single-precision null a store without rates reports.
    static constexpr float kNullRate = kFPLNullFloat;
    static constexpr int kNumChannels = 4;

    CPrescriptionStore();
    ~CPrescriptionStore();
    CPrescriptionStore(const CPrescriptionStore&) = delete;
    CPrescriptionStore& operator=(const CPrescriptionStore&) = delete;

    // Empties the map, the selection and the has-prescription flags; keeps
    // the rate settings and the extent.
    void Clear();
    // Reloads look-ahead time, multipliers, behaviours and off rates.
    void LoadRateSettings();
    // Takes the operator's look-ahead time, multipliers and behaviours
    // (stored in the preferences when there are any) and sets the
    // has-prescription flag of each channel given a column.
    void ApplyRateChoice(const SPrescriptionChoice& choice);

    unsigned GetPolygonCount() const;
    int GetCount() const { return static_cast<int>(GetPolygonCount()); }
    // Polygon i, or null when i is out of range.
    std::shared_ptr<const SPrescriptionTraits> GetPolygon(int i) const;
    bool HasPrescription(int channel) const;
    void SetHasPrescription(int channel, bool has);
    bool IsImported() const;
    void SetSkipUnselectedSearch(bool skip);

    // The target rate at the fix for a channel (channel 0 without one);
    // true when it differs from the previous rate. A store without polygons
    // gives false and leaves rate alone.
    bool GetPrescriptionRate(const SGPSData& fix, double previousRate, double& rate, int channel);
    bool GetPrescriptionRate(const SGPSData& fix, double previousRate, double& rate);
    // The smallest and largest rate of the channel of a coverage layer;
    // kNullRate in both when there is none.
    void GetRateRange(int layerIndex, double& minRate, double& maxRate) const;

    // Adds one polygon to the map at once, at the top of the tree (the
    // map's tests and drawing benchmarks). An outline of fewer than 3 points
    // or with a non-finite point is refused.
    bool Add(std::vector<float> rates, ENUPointVector outline);

    // ---- selection and import (GUI thread)
    // The whole interactive flow for the open field.
    void SelectAndImport(const SPrescriptionFieldAccess& field);
    // Lists the card's prescriptions (built once per selection).
    SAvailablePrescriptions* ScanAvailablePrescriptions();
    // Imports one file of the card's prescription folder.
    bool ImportFile(const QString& name, const QStringList& columns);
    // Imports the files, organises them and swaps the result in; the store
    // is cleared on failure.
    bool ImportAll(const QStringList& paths, const std::vector<QStringList>& columns);
    // Appends a polygon to the import being built (the readers).
    void AddImportPolygon(SPrescriptionTraitsPtr polygon);
    // The import being built (tests and readers).
    std::vector<SPrescriptionTraitsPtr>& ImportPolygons() { return m_Building; }
    // Removes duplicates among the import's polygons, nests them and swaps
    // them in; false when the operator stopped it (nothing swapped in).
    bool Organize();
    const CRectExtent& GetExtent() const { return m_Extent; }

    // The selection form's stand-in for tests (the form installs the same
    // through the services).
    typedef std::function<bool(const QStringList&, SPrescriptionChoice&)> Chooser;
    static void SetPrescriptionChooser(Chooser chooser);
    static Chooser GetChooser();

    // Geometry of the lookup.
    static bool IsPointInBox(const ENUPoint& p, int minEast, int maxEast, int maxNorth, int minNorth);
    static bool IsPointInPolygon(const ENUPoint& p, const ENUPointVector& ring);
    static ENUPoint GetInteriorPoint(const ENUPointVector& ring);
    static ENUPoint GetRingCentroid(const ENUPointVector& ring);
    static void RingAreaAndPerimeter(const ENUPointVector& ring, double& area, double& perimeter);

private:
    double LookupRate(const SGPSData& fix, int channel);
    double FindRateInTree(int node, const ENUPoint& p, int channel);
    double RateOf(int node, int channel) const;
    bool ContainsPoint(int node, const ENUPoint& p) const;

    mutable QMutex m_mutex;
    // ---- the live map and the lookup state, under m_mutex
    std::vector<SPrescriptionTraitsPtr> m_Polygons;
    int m_SelectedIndex = -1;
    double m_LookAheadTime = 0.0;
    double m_RateMultiplier[kNumChannels] = {1.0, 1.0, 1.0, 1.0};
    int m_OffPrescriptionBehavior[kNumChannels] = {0, 0, 0, 0};
    double m_OffPrescriptionRate[kNumChannels] = {0.0, 0.0, 0.0, 0.0};
    bool m_HasPrescription[kNumChannels] = {false, false, false, false};
    bool m_bImported = false;
    std::vector<int> m_TopLevel;
    // The extent in whole metres (floored minima, ceiled maxima) the lookup
    // tests before a search; invalid while there is none.
    bool m_bSearchBoxValid = false;
    int m_SearchBox[4] = {0, 0, 0, 0};
    bool m_bSkipUnselectedSearch = false;

    // ---- GUI thread only
    SAvailablePrescriptions* m_pAvailable = nullptr;
    CRectExtent m_Extent{0};
    std::vector<SPrescriptionTraitsPtr> m_Building;
};

// One import of several files: reads every file's extent first, then
// imports each in turn.
class CPrescriptionImportSet
{
public:
    explicit CPrescriptionImportSet(const QStringList& paths) : m_Paths(paths) {}
    int Import(CPrescriptionStore& store, const std::vector<QStringList>& columns, IPrescriptionProgress* progress,
               CRectExtent& storeExtent);
    const QString& GetName() const { return m_Name; }

private:
    QStringList m_Paths;
    QString m_Name;
};

#endif
