// Proximity warnings of the track logging thread: the nearest point feature
// with its distance, bearing and radius state (published for the run
// screen), the warning and alarm boxes when that state rises, the state
// machine of each area feature with its entered and left boxes, and the
// remote output driven by the areas the implement is in.
//
// Every walk over a feature set holds the feature lock; boxes go out after
// it is released.

#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/MapFeatures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <mutex>
#include <vector>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CTrackLoggingThread", text);
}

typedef std::lock_guard<std::recursive_mutex> FeatureGuard;

constexpr double kRadiansToDegrees = 57.29577951308232;
// A nearest point closer than this reads 0.
constexpr double kZeroDistance = 0.01; // m
// A warning radius up to this means the entry warns of nothing.
constexpr double kNoWarningRadius = 0.001; // m
// The nearest-point search runs on the fix after this many without one.
constexpr int kProximityFixes = 10;

enum { eStateOutside = 0, eStateWarning = 1, eStateAlarm = 2 };
// The kind a point request carries from the mapping plugin's point buttons:
// the first check after such a point stays silent.
constexpr int kSuppressNext = 0;
constexpr int kSuppressNone = 255;

enum { eIconWarning = 2, eIconCritical = 3 };

// Fixes since the last nearest-point search; kept for the life of the
// program, like the other proximity state of the unit.
int s_ProximityFixes = 0;

} // namespace

void CTrackLoggingThread::ScheduleProximityCheck()
{
    const int c = s_ProximityFixes++;
    if (c > kProximityFixes - 1 || m_bRecheckProximity) {
        CheckPointProximity();
        s_ProximityFixes = 0;
        m_bRecheckProximity = false;
    }
}

SNearestPointFeature CTrackLoggingThread::FindNearestPointFeature(const CPosition& position)
{
    SNearestPointFeature nearest;
    CField* field = OpenField();
    if (!field || !field->IsOpen() || position.IsNull())
        return nearest;
    CPointFeatureSet* points = field->GetPointFeatureSet();
    double best = kFPLNullDouble;
    int bestId = -1;
    CPosition bestPoint;
    {
        FeatureGuard lock(CFeatureSet::FeatureMutex());
        const int count = points->GetNumFeatures();
        for (int i = 0; i < count; ++i) {
            const CFeature* feature = points->GetFeature(i);
            if (!feature || feature->GetNumPoints() < 1)
                continue;
            const CPosition& at = feature->GetPoint(0);
            const double d = position.DistanceTo(at);
            if (d != kFPLNullDouble && d < best) { // the first one wins a tie
                best = d;
                bestId = feature->GetIdOrUnset();
                bestPoint = at;
            }
        }
    }
    if (best == kFPLNullDouble)
        return nearest;

    QString name;
    double alarm = -1.0;
    double warning = -1.0;
    if (g_pPointDictionary)
        g_pPointDictionary->GetAttributes(bestId, name, alarm, warning);
    nearest.m_Name = name;
    nearest.m_Distance = best < kZeroDistance ? 0.0 : best;
    const double bearing = position.BearingTo(bestPoint);
    nearest.m_Bearing = bearing == kFPLNullDouble ? 0.0 : bearing * kRadiansToDegrees;
    if (warning > kNoWarningRadius) {
        if (nearest.m_Distance <= alarm)
            nearest.m_State = eStateAlarm;
        else if (nearest.m_Distance <= warning)
            nearest.m_State = eStateWarning;
    }
    return nearest;
}

void CTrackLoggingThread::CheckPointProximity()
{
    const SNearestPointFeature found = FindNearestPointFeature(m_VehiclePosition);
    int due = eStateOutside;
    QString name;
    {
        QMutexLocker guard(&m_NearestLock);
        m_NearestWork = found;
        due = m_NearestWork.m_State;
        if (due == m_LastProximityState || m_ProximitySuppress == kSuppressNext) {
            due = eStateOutside;
            m_ProximitySuppress = kSuppressNone;
        }
        m_LastProximityState = m_NearestWork.m_State;
        m_Nearest = m_NearestWork;
        name = m_Nearest.m_Name;
    }
    if (due == eStateWarning)
        PostBox(eBoxProximity, eIconWarning, QString(Tr("Warning: %POINT% nearby!")).replace("%POINT%", name));
    else if (due == eStateAlarm)
        PostBox(eBoxProximity, eIconCritical, Tr("Alarm: Too close to ") + name);
}

void CTrackLoggingThread::CheckAreaFeatures()
{
    CField* field = OpenField();
    if (!field || !field->IsOpen())
        return;
    CAreaFeatureSet* areas = field->GetAreaFeatureSet();
    const CPosition ahead = GetLookAheadPosition();
    const bool masterPin = g_pPreferences && g_pPreferences->m_masterSignalPin.Get();
    // Snapshot of the area dictionary: one lock for the whole walk.
    const FeatureEntriesPtr entries = g_pAreaDictionary ? g_pAreaDictionary->GetEntries() : FeatureEntriesPtr();

    bool outputWanted = false;
    // Boxes due, posted once the lock is gone (rare: a vector only then).
    std::vector<std::pair<int, int>> boxes;
    {
        FeatureGuard lock(CFeatureSet::FeatureMutex());
        const int count = areas->GetNumFeatures();
        if (count == 0)
            return;
        for (int i = 0; i < count; ++i) {
            CAreaFeature* area = static_cast<CAreaFeature*>(areas->GetFeature(i));
            if (!area)
                continue;
            const SFeatureDictionaryEntry* entry = entries ? entries->Last(area->GetIdOrUnset()) : nullptr;
            const SAreaFeatureEntry* areaEntry =
                entry && entry->m_type == SFeatureDictionaryEntry::eArea ? static_cast<const SAreaFeatureEntry*>(entry)
                                                                        : nullptr;
            const int mode = areaEntry ? areaEntry->m_triggerWarning : SAreaFeatureEntry::eNoWarning;
            if (mode == SAreaFeatureEntry::eNoWarning && !masterPin)
                continue;
            const bool inside = !ahead.IsNull() && area->Contains(ahead);
            if (inside && areaEntry && areaEntry->m_remoteOutput)
                outputWanted = true;
            if (mode != SAreaFeatureEntry::eNoWarning) {
                const int box = UpdateAreaState(area, inside, mode);
                if (box != 0)
                    boxes.emplace_back(area->GetIdOrUnset(), box);
            }
        }
    }
    for (const auto& box : boxes) {
        const QString name = g_pAreaDictionary ? g_pAreaDictionary->GetName(box.first) : QString();
        const QString text = box.second == SAreaFeatureEntry::eEnteringArea ? Tr("Warning: entered area feature %AREA%!")
                                                                            : Tr("Warning: left area feature %AREA%!");
        PostBox(eBoxArea, eIconWarning, QString(text).replace("%AREA%", name));
    }
    if (masterPin) {
        SetRemoteOutput(outputWanted);
        m_bAreaOutput = outputWanted;
    } else if (m_bAreaOutput) {
        // The area control was switched off (the plugin deactivated): the
        // output it held on goes off now, not when the field closes.
        SetRemoteOutput(false);
        m_bAreaOutput = false;
    }
}

int CTrackLoggingThread::UpdateAreaState(CAreaFeature* feature, bool inside, int mode)
{
    const int before = feature->GetProximityState();
    int after = before;
    int box = 0;
    switch (before) {
    case CAreaFeature::eOutside:
    case CAreaFeature::eJustLeft:
        after = inside ? CAreaFeature::eJustEntered : CAreaFeature::eOutside;
        if (inside && mode == SAreaFeatureEntry::eEnteringArea)
            box = SAreaFeatureEntry::eEnteringArea;
        break;
    case CAreaFeature::eJustEntered:
    case CAreaFeature::eInside:
        after = inside ? CAreaFeature::eInside : CAreaFeature::eJustLeft;
        if (!inside && mode == SAreaFeatureEntry::eLeavingArea)
            box = SAreaFeatureEntry::eLeavingArea;
        break;
    case CAreaFeature::eUnknown:
        after = inside ? CAreaFeature::eInside : CAreaFeature::eOutside;
        break;
    default:
        PELVAN_ASSERT(before <= CAreaFeature::eUnknown);
        break;
    }
    feature->SetProximityState(after);
    return box;
}
