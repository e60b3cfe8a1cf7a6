#ifndef CORE_FIELD_FEATURESET_H
#define CORE_FIELD_FEATURESET_H

// The open field's features of one kind, in memory and on the card. Each set
// keeps its features in the order they were added (the last one is the most
// recent) and stores each finished feature once, by appending it to a
// shapefile group in the field folder ("PointFeature", "LineFeature",
// "AreaFeature"); the files are never rewritten. A field open loads the
// group of the field folder and those of the farm, client and data folders
// above it, keeping the features near the field origin.
//
// A feature whose write fails (the group cannot be opened, the card refuses
// the bytes) stays pending and is written again when the field closes; the
// write then reports false, and the field origin is never taken from it.
//
// Threads: every change of a set's list and every walk over it from another
// thread holds FeatureMutex(), one lock for all sets; so does a change of
// the points of a feature that is in a set. The sets' own operations take it
// themselves. File writes run outside it.

#include "core/Field/MapFeatures.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class CField;
class CShapeFileGroup;
class CPointFeatureDbfFile;
class CFeatureDbfFile;
class CFeatureDictionary;

class CFeatureSet
{
public:
    explicit CFeatureSet(CField* field);
    virtual ~CFeatureSet();
    CFeatureSet(const CFeatureSet&) = delete;
    CFeatureSet& operator=(const CFeatureSet&) = delete;

    // Appends the feature; the set owns it from now on.
    virtual void AddFeature(CFeature* feature);
    // Loads the features of one group (the path of its .shp).
    virtual bool Load(const QString& path);

    int GetNumFeatures() const;
    // Null for an index out of range.
    CFeature* GetFeature(int i) const;
    // Takes element i out of the list without deleting it (the caller owns
    // it then); false for an index out of range.
    bool RemoveFeature(int i);
    CFeature* FindNextFeature(int start, int id, int* index = nullptr) const;
    CFeature* FindPreviousFeature(int start, int id, int* index = nullptr) const;
    int IndexOf(const CFeature* feature) const;
    int CountFeatures(int id) const;
    // Deletes every feature and empties the list.
    void DeleteAll();

    // Features whose write failed and that are written again at close.
    int GetPendingCount() const;
    // Writes again the features whose write failed; false when one still fails.
    bool RetryPendingWrites();
    CField* GetField() const { return m_pField; }

    // The one lock of every set's list and of the points of the features in
    // them.
    static std::recursive_mutex& FeatureMutex();

    // Replaces the last folder of a path: "A/B/C/D/x.shp" with name "x" and
    // extension ".shp" becomes "A/B/C/x.shp".
    static void MoveUpOneFolder(QString& path, const QString& name, const QString& extension);

    // Asked before every loaded feature: false stops the load (the program
    // is shutting down or the field closing). Null: loading goes on while
    // the field is open.
    typedef std::function<bool()> KeepLoadingQuery;
    static void SetKeepLoadingQuery(KeepLoadingQuery query);

    // How far from the field origin a loaded feature may lie (metres).
    static const double kNearFieldDistance;

protected:
    // What a write takes from a feature, copied under the lock while the
    // feature is still in the set (false when it is not).
    struct SFeatureCopy
    {
        int m_id = -1;
        bool m_bSaved = false;
        int m_visible = 1;
        std::vector<CPosition> m_points;
    };
    bool CopyFeature(const CFeature* feature, SFeatureCopy& copy) const;
    // Appends the points to the open group; the result tells whether they
    // were stored.
    bool WriteFeatureShape(const SFeatureCopy& feature, CShapeFileGroup* group);
    bool IsNearField(const CPosition& position, const CPosition& origin, bool hasOrigin) const;
    void AdoptFieldOrigin(const CFeature* feature);
    bool KeepLoading() const;
    // The field folder's group path ("<field folder>/<name>"), empty while
    // no field folder is known.
    QString GroupPath(const QString& name) const;
    // The loaders' common frame: the four folders from the field up.
    bool LoadFromFieldUp(const QString& name);
    // Opens the field folder's group of a kind ("PointFeature", "LineFeature",
    // "AreaFeature") to add a record; logs and answers false when it does
    // not open.
    bool OpenFeatureGroup(const char* kind, CShapeFileGroup& group) const;
    // The write of a line or an area feature: the record's common attributes
    // (id, the dictionary's name, date and time of the write, version) and
    // its shape, in the kind's group. written, when given, runs after the
    // group is closed with the copy written and whether it was stored.
    bool WritePolyFeature(CFeature* feature, const char* kind, int shapeType, CFeatureDbfFile& table,
                          const CFeatureDictionary* dictionary,
                          const std::function<void(const SFeatureCopy&, bool)>& written);

    // A write that failed is noted for the retry at close, a write that
    // succeeded clears it.
    void NoteWriteResult(CFeature* feature, bool written);
    // The pending features still in the set, in the order they failed.
    std::vector<CFeature*> TakePending();
    // Stores one feature of the set in its group (each kind has its own
    // table); false when it could not be written.
    virtual bool WriteFeature(CFeature* feature);

    CField* m_pField;
    std::vector<CFeature*> m_FeatureSet;
    std::vector<CFeature*> m_pending;
    std::mutex m_writeMutex; // one group write of this set at a time
};

class CPointFeatureSet : public CFeatureSet
{
public:
    explicit CPointFeatureSet(CField* field);
    ~CPointFeatureSet() override;

    bool Load(const QString& path) override;
    // Stores the most recent point (every call stores it again).
    virtual bool WriteMostRecentFeature();
    virtual bool LoadAll();
    virtual void GetFeatureAttributes(const CFeature* feature, QString& name, double& alarmRadius,
                                      double& warningRadius);
    virtual CPointFeature* CreateFeature();
    virtual void ReadExtraAttributes(CFeature* feature, CPointFeatureDbfFile* table);
    virtual void OnFeatureLoaded(CFeature* feature);

private:
    bool WriteFeature(CFeature* feature) override;
};

class CLineFeatureSet : public CFeatureSet
{
public:
    explicit CLineFeatureSet(CField* field);
    ~CLineFeatureSet() override;

    bool Load(const QString& path) override;
    // Stores the most recent line unless it is saved already, has fewer
    // than two points or is a multi-pass line.
    bool WriteMostRecentFeature();
    bool LoadAll();

private:
    bool WriteFeature(CFeature* feature) override;
};

class CAreaFeatureSet : public CFeatureSet
{
public:
    explicit CAreaFeatureSet(CField* field);
    ~CAreaFeatureSet() override;

    bool Load(const QString& path) override;
    // Stores the most recent area unless it is saved already or has fewer
    // than two points.
    bool WriteMostRecentFeature();
    bool LoadAll();

private:
    bool WriteFeature(CFeature* feature) override;
};

#endif
