// Feature recording of the track logging thread: point requests with their
// averaging over standing fixes, line and area recording one point a fix,
// the reduction of the newest points of a line or area, and the boxes that
// tell the driver how it goes.
//
// Locks: points of a feature that is already in a set change only under
// the feature lock; the reduction scratch lives in the guidance library's
// heap and is filled, reduced and read back under the library lock. The two
// are never held together, and no set writes its files under either.

#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/MapFeatures.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <array>
#include <cmath>
#include <mutex>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CTrackLoggingThread", text);
}

typedef std::lock_guard<std::recursive_mutex> FeatureGuard;

// Mapping locations of the implement.
enum { eLeftEnd = 0, eCentre = 1, eRightEnd = 2 };

constexpr int kAveragedSamples = 150;
constexpr int kCountdownStep = 5;
// Averaging aborts when a fix moves this far from the running mean.
constexpr double kAveragingMaxHorizontal = 0.03; // m
constexpr double kAveragingMaxVertical = 0.1;    // m
// The completed box goes on the navigation message after this many.
constexpr int kCompletedBoxMessages = 25;
// Points a line or area gathers before its newest are reduced.
constexpr int kReduceBatch = 30;
// The reduction takes the batch and up to two older points as anchors.
constexpr int kReduceMaxPoints = kReduceBatch + 2;
static_assert(kReduceMaxPoints <= CTrackLoggingThread::kReducePoints, "the reduction scratch holds the batch");
// The "new line" warning: a line of a driver's own id that ran this far
// from its start and came back, or holds this many points.
constexpr int kFirstUserLineId = 1000;
constexpr double kNewLineDistance = 100.0; // m
constexpr double kNewLineReturn = 0.6;
constexpr int kNewLineMaxPoints = 250;
// Pause before the point-finished events go out.
constexpr unsigned long kPointEndPauseMs = 50;

// The running mean of a point request. It lives with the unit: one point
// is averaged at a time by the one track thread of the open field.
struct SPointAverage
{
    int m_Samples = 0;
    double m_East = 0.0;
    double m_North = 0.0;
    double m_Up = 0.0;
    int m_QualityCode = 0; // of the last averaging step, 0 for none
};
SPointAverage s_Average;
// Navigation messages since the "Averaging completed" box went up.
int s_CompletedMessages = 0;

bool IsGoodQualityLevel(int level)
{
    return level == 2 || level == 3;
}

// Whether a line or area being recorded is still in its set (the caller
// holds the feature lock).
bool IsHeld(CField* field, const CFeature* feature)
{
    return field->GetLineFeatureSet()->IndexOf(feature) >= 0 || field->GetAreaFeatureSet()->IndexOf(feature) >= 0;
}

// Whether an averaging step takes the fix; when it does not, the text that
// ends the request.
bool JudgeAveragingFix(const CPosition& position, const SPointAverage& average, bool averaging, int qualityLevel,
                       int qualityCode, QString& ending)
{
    if (position.IsNull()) {
        ending = averaging ? Tr("Invalid position - aborted averaging") : Tr("Invalid position - point not recorded");
        return false;
    }
    const bool codeChanged = average.m_QualityCode != 0 && average.m_QualityCode != qualityCode;
    if (!IsGoodQualityLevel(qualityLevel) || codeChanged) {
        ending = averaging ? Tr("GPS quality not good enough - aborted averaging")
                           : Tr("GPS quality not good enough - point not recorded");
        return false;
    }
    if (average.m_Samples == 0 || !averaging)
        return true;
    const ENUPoint p = position.GetENU();
    const double dE = p.east - average.m_East;
    const double dN = p.north - average.m_North;
    if (std::sqrt(dE * dE + dN * dN) > kAveragingMaxHorizontal || std::fabs(p.up - average.m_Up) > kAveragingMaxVertical) {
        ending = Tr("Position jumped - aborted averaging");
        return false;
    }
    return true;
}

int MappingLocationPreference(CPreferencesEntry<int> CPreferences::*entry)
{
    return g_pPreferences ? (g_pPreferences->*entry).Get() : eCentre;
}

} // namespace

void CTrackLoggingThread::OnFeatureCommand(const SThreadedMessage& message)
{
    CField* field = OpenField();
    if (!field || !field->IsOpen()) {
        CProgramLog::Log(eLogDetail, "Feature command %d without an open field: ignored", message.m_SubType);
        return;
    }
    switch (message.m_SubType) {
    case eCmdPointFeature: {
        const SCreateFeatureMessage& request = static_cast<const SCreateFeatureMessage&>(message);
        RequestPoint(request.m_Kind, request.m_FeatureId);
        break;
    }
    case eCmdLineFeature:
        ToggleLine(field, static_cast<const SCreateFeatureMessage&>(message).m_FeatureId);
        break;
    case eCmdAreaFeature:
        ToggleArea(field, static_cast<const SCreateFeatureMessage&>(message).m_FeatureId);
        break;
    case eCmdBorderStart:
    case eCmdBorderStop:
        if (m_bBorderLineDefined)
            ToggleLine(field, kBorderLineId);
        break;
    default:
        break;
    }
}

void CTrackLoggingThread::RequestPoint(int kind, int featureId)
{
    m_bPointRequested = !m_bPointRequested;
    if (!m_bPointRequested) {
        // A second press: the next averaging step records what it has.
        m_SamplesWanted = 0;
        return;
    }
    m_PointKind = kind;
    m_PointId = featureId;
    if (m_bCompletedShown) {
        // The last point's "completed" box goes now: this request's boxes
        // must not take its id, or its closing would take them away.
        CloseBox(eBoxAveragingDone);
        m_bCompletedShown = false;
        s_CompletedMessages = 0;
    }
    bool average = false;
    PELVAN_ASSERT(g_pPointDictionary);
    if (g_pPointDictionary)
        average = g_pPointDictionary->GetAveragePosition(featureId);
    // A request that a closing field cut short left its samples behind.
    s_Average = SPointAverage();
    if (average) {
        PostBox(eBoxAveraging, 1, Tr("Do not move the vehicle - averaging started"));
        m_bAveraging = true;
        m_SamplesWanted = kAveragedSamples;
    } else {
        m_bAveraging = false;
        m_SamplesWanted = 1;
    }
    m_bPointPending = true;
}

void CTrackLoggingThread::StepPointAveraging(int qualityLevel, int qualityCode)
{
    SPointAverage& average = s_Average;
    QString message;
    const bool accepted = JudgeAveragingFix(m_ImplementPosition, average, m_bAveraging, qualityLevel, qualityCode,
                                            message);
    bool ends = !accepted;
    average.m_QualityCode = qualityCode;

    if (accepted && average.m_Samples < m_SamplesWanted) {
        const ENUPoint p = m_ImplementPosition.GetENU();
        const double n = average.m_Samples;
        average.m_East = (n * average.m_East + p.east) / (n + 1.0);
        average.m_North = (n * average.m_North + p.north) / (n + 1.0);
        average.m_Up = (n * average.m_Up + p.up) / (n + 1.0);
        if (m_bAveraging && average.m_Samples % kCountdownStep == 0) {
            const QString name = g_pPointDictionary ? g_pPointDictionary->GetName(m_PointId) : QString();
            message = Tr("Do not move the vehicle - averaging positions") + "\n" + Tr("Averaging") + " " + name +
                      " - " + Tr("Count: ") +
                      QString::number((kAveragedSamples - average.m_Samples) / kCountdownStep) + "\n";
        }
        ++average.m_Samples;
    } else if (accepted) {
        if (average.m_Samples > 0) {
            RecordAveragedPoint();
            if (m_bAveraging) {
                m_bCompletedShown = true;
                s_CompletedMessages = 0;
                CloseBox(eBoxAveraging);
                message = Tr("Averaging completed");
            }
        } else {
            // Withdrawn before its first sample: there is no position to
            // record (the mean would put the point at the plane's origin).
            CProgramLog::Log(eLogInfo, "Point feature %d withdrawn before its first sample: not recorded", m_PointId);
            if (m_bAveraging)
                CloseBox(eBoxAveraging);
        }
        ends = true;
    }

    if (!message.isEmpty())
        PostBox(m_bCompletedShown ? eBoxAveragingDone : eBoxAveraging, 1, message);
    if (ends)
        EndPointRequest();
}

void CTrackLoggingThread::RecordAveragedPoint()
{
    const SPointAverage& average = s_Average;
    m_ImplementPosition.SetENU(average.m_East, average.m_North, average.m_Up);
    m_ImplementPosition.SetLLAHeld(true);
    if (m_ImplementPosition.IsNull())
        return;
    CField* field = OpenField();
    if (!field || !field->IsOpen())
        return;
    CPointFeatureSet* points = field->GetPointFeatureSet();
    CPointFeature* feature = new CPointFeature();
    feature->SetId(m_PointId);
    feature->SetVisible(1);
    m_ProximitySuppress = m_PointKind;
    const CPosition p = GetMappingPosition(MappingLocationPreference(&CPreferences::m_pointFeatures));
    feature->AddPoint(p);
    feature->SetHeight(p.GetLLA().altitude);
    points->AddFeature(feature); // takes the feature lock itself
    if (!points->WriteMostRecentFeature())
        CProgramLog::Log(eLogWarning, "Point feature %d: write failed, kept for the retry at close", m_PointId);
}

void CTrackLoggingThread::EndPointRequest()
{
    s_Average = SPointAverage();
    m_bPointPending = false;
    m_bPointRequested = false;
    QThread::msleep(kPointEndPauseMs);
    if (m_PointKind != 0) {
        Post(std::make_shared<SThreadedMessage>(kOperationEventMessage, eEventPointFinished));
        m_bRecheckProximity = true;
    } else if (m_bAveraging) {
        Post(std::make_shared<SThreadedMessage>(kOperationEventMessage, eEventPointButtonRelease));
    }
}

void CTrackLoggingThread::CloseCompletedBox()
{
    if (!m_bCompletedShown)
        return;
    if (++s_CompletedMessages > kCompletedBoxMessages) {
        CloseBox(eBoxAveragingDone);
        s_CompletedMessages = 0;
        m_bCompletedShown = false;
    }
}

CPosition CTrackLoggingThread::GetMappingPosition(int location)
{
    if (location != eLeftEnd && location != eRightEnd)
        return m_ImplementPosition;
    const ENUPoint centre = m_ImplementPosition.GetENU();
    const double heading = m_ImplementHeading;
    const CImplement* implement = COperationsManager::CurrentImplement();
    if (!implement || m_ImplementPosition.IsNull() || heading == kFPLNullDouble)
        return m_ImplementPosition;
    ENUPoint left;
    ENUPoint right;
    implement->getBoomEnds(centre, heading, left, right);
    CPosition end;
    end.SetENU(location == eLeftEnd ? left : right);
    end.SetLLAHeld(true);
    return end;
}

// Line features (the border line among them) ---------------------------------

void CTrackLoggingThread::StartRecording(CFeatureSet* set, CFeature* feature, int featureId, qint16& pending)
{
    feature->SetId(featureId);
    pending = 0;
    // Without a position the feature starts empty and keeps the mapping
    // location it had.
    if (!m_VehiclePosition.IsNull()) {
        m_LineAreaLocation = MappingLocationPreference(&CPreferences::m_lineAndAreaFeatures);
        feature->AddPoint(GetMappingPosition(m_LineAreaLocation));
        pending = 1;
    }
    set->AddFeature(feature); // the set owns it from here
}

void CTrackLoggingThread::ToggleLine(CField* field, int featureId)
{
    m_bLineRecording = !m_bLineRecording;
    CLineFeatureSet* lines = field->GetLineFeatureSet();
    if (m_bLineRecording) {
        m_pLineFeature = new CLineFeature();
        StartRecording(lines, m_pLineFeature, featureId, m_LinePending);
        m_bNewLineWarned = false;
        m_LineMaxDistance = 0.0;
        return;
    }
    if (HeldPointCount(lines, m_pLineFeature) >= 2) {
        if (m_LinePending > 0)
            ReduceNewestPoints(m_pLineFeature, m_LinePending);
        if (HeldPointCount(lines, m_pLineFeature) >= 2 && !lines->WriteMostRecentFeature())
            CProgramLog::Log(eLogWarning, "Line feature %d: write failed, kept for the retry at close", featureId);
    }
    // A line of fewer than two points stays in the set, unwritten.
    m_pLineFeature = nullptr;
    m_bNewLineWarned = false;
    m_LineMaxDistance = 0.0;
}

void CTrackLoggingThread::ToggleArea(CField* field, int featureId)
{
    qDebug("eCreateAreaFeature: %d", m_bAreaRecording ? 1 : 0);
    m_bAreaRecording = !m_bAreaRecording;
    CAreaFeatureSet* areas = field->GetAreaFeatureSet();
    if (m_bAreaRecording) {
        m_pAreaFeature = new CAreaFeature();
        StartRecording(areas, m_pAreaFeature, featureId, m_AreaPending);
        return;
    }
    if (HeldPointCount(areas, m_pAreaFeature) > 2) {
        {
            FeatureGuard lock(CFeatureSet::FeatureMutex());
            if (areas->IndexOf(m_pAreaFeature) >= 0)
                m_pAreaFeature->AddPoint(m_pAreaFeature->GetPoint(0)); // closes the ring
        }
        ReduceNewestPoints(m_pAreaFeature, m_AreaPending);
        if (HeldPointCount(areas, m_pAreaFeature) > 2 && !areas->WriteMostRecentFeature())
            CProgramLog::Log(eLogWarning, "Area feature %d: write failed, kept for the retry at close", featureId);
    }
    // An area of two points or fewer stays in the set, unwritten.
    m_pAreaFeature = nullptr;
}

int CTrackLoggingThread::HeldPointCount(const CFeatureSet* set, const CFeature* feature) const
{
    // The set empties when its field closes or reloads: a feature no longer
    // in it is gone and must not be touched.
    if (!feature)
        return 0;
    FeatureGuard lock(CFeatureSet::FeatureMutex());
    return set->IndexOf(feature) >= 0 ? feature->GetNumPoints() : 0;
}

void CTrackLoggingThread::AddRecordingPoints()
{
    if (!m_bLineRecording && !m_bAreaRecording)
        return;
    CField* field = OpenField();
    if (!field || !field->IsOpen())
        return;
    const CPosition q = GetMappingPosition(m_LineAreaLocation);
    if (q.IsNull())
        return;
    if (m_bLineRecording && AppendPoint(field->GetLineFeatureSet(), m_pLineFeature, q, m_LinePending))
        CheckNewLineWarning(field->GetLineFeatureSet(), q);
    if (m_bAreaRecording)
        AppendPoint(field->GetAreaFeatureSet(), m_pAreaFeature, q, m_AreaPending);
}

bool CTrackLoggingThread::AppendPoint(CFeatureSet* set, CFeature* feature, const CPosition& point, qint16& pending)
{
    {
        FeatureGuard lock(CFeatureSet::FeatureMutex());
        if (!feature || set->IndexOf(feature) < 0)
            return false;
        feature->AddPoint(point);
    }
    ++pending;
    if (pending >= kReduceBatch)
        ReduceNewestPoints(feature, pending);
    return true;
}

void CTrackLoggingThread::CheckNewLineWarning(const CFeatureSet* lines, const CPosition& point)
{
    if (m_bNewLineWarned)
        return;
    CPosition first;
    int count = 0;
    int id = 0;
    {
        FeatureGuard lock(CFeatureSet::FeatureMutex());
        if (lines->IndexOf(m_pLineFeature) < 0)
            return;
        count = m_pLineFeature->GetNumPoints();
        first = m_pLineFeature->GetPoint(0);
        id = m_pLineFeature->GetIdOrUnset();
    }
    const double d = first.DistanceTo(point);
    if (d == kFPLNullDouble)
        return;
    if (d > m_LineMaxDistance)
        m_LineMaxDistance = d;
    if (m_LineMaxDistance > kNewLineDistance && (kNewLineReturn * m_LineMaxDistance > d || count > kNewLineMaxPoints) &&
        id >= kFirstUserLineId) {
        PostBox(eBoxNewLine, 1, Tr("Please start a new line feature as soon as possible."));
        m_bNewLineWarned = true;
    }
}

// Reduction of the newest points -----------------------------------------------

void CTrackLoggingThread::ReduceNewestPoints(CFeature* feature, qint16& pending)
{
    int numberOfPointsToReduce = pending;
    CField* field = OpenField();
    if (numberOfPointsToReduce <= 0 || !feature || !field)
        return;
    pending = 0;
    std::array<ENUPoint, kReduceMaxPoints> kept;
    int size = 0;
    {
        FeatureGuard lock(CFeatureSet::FeatureMutex());
        if (!IsHeld(field, feature))
            return;
        size = feature->GetNumPoints();
        const std::vector<CPosition>& Positions = feature->GetPoints();
        PELVAN_ASSERT(numberOfPointsToReduce <= 30);
        PELVAN_ASSERT(numberOfPointsToReduce <= (int)Positions.size());
        // Up to two older points anchor the reduced stretch to the line
        // before it.
        if (numberOfPointsToReduce < size)
            ++numberOfPointsToReduce;
        if (numberOfPointsToReduce < size)
            ++numberOfPointsToReduce;
        PELVAN_ASSERT(numberOfPointsToReduce <= (int)Positions.size());
        if (numberOfPointsToReduce > size)
            numberOfPointsToReduce = size;
        if (numberOfPointsToReduce > kReduceMaxPoints)
            numberOfPointsToReduce = kReduceMaxPoints;
        for (int i = 0; i < numberOfPointsToReduce; ++i)
            kept[static_cast<std::size_t>(i)] = feature->GetPoint(size - numberOfPointsToReduce + i).GetENU();
    }
    if (numberOfPointsToReduce < 3 || !m_ReduceBuffer.pPoint)
        return; // nothing a reduction could drop, or no scratch to do it in

    int numberOfPointsAfterReduction = numberOfPointsToReduce;
    {
        // The scratch and the reduction's own state belong to the library.
        FPL_ScopedLock lock;
        for (int i = 0; i < numberOfPointsToReduce; ++i) {
            const ENUPoint& p = kept[static_cast<std::size_t>(i)];
            m_ReduceBuffer.pPoint[i] = {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        }
        m_ReduceBuffer.PointCount = static_cast<int16_t>(numberOfPointsToReduce);
        FPL_ReduceSwathPoints(&m_ReduceBuffer, false);
        numberOfPointsAfterReduction = m_ReduceBuffer.PointCount;
        if (numberOfPointsAfterReduction < 0 || numberOfPointsAfterReduction > numberOfPointsToReduce)
            numberOfPointsAfterReduction = numberOfPointsToReduce;
        for (int i = 0; i < numberOfPointsAfterReduction; ++i) {
            const FPL_SwathPoint& p = m_ReduceBuffer.pPoint[i];
            kept[static_cast<std::size_t>(i)] = {p.east, p.north, p.up};
        }
    }
    const int numberOfPointsReduced = numberOfPointsToReduce - numberOfPointsAfterReduction;
    PELVAN_ASSERT(numberOfPointsAfterReduction <= numberOfPointsToReduce);
    PELVAN_ASSERT(numberOfPointsReduced >= 0);
    if (numberOfPointsReduced <= 0)
        return;

    FeatureGuard lock(CFeatureSet::FeatureMutex());
    if (!IsHeld(field, feature))
        return;
    // Only this thread adds points to a feature it records, so the stretch
    // is where it was when it was copied.
    const int from = feature->GetNumPoints() - numberOfPointsToReduce;
    if (from < 0)
        return;
    for (int i = 0; i < numberOfPointsAfterReduction; ++i) {
        CPosition& p = feature->GetPoint(from + i);
        p.SetENU(kept[static_cast<std::size_t>(i)]);
        p.SetLLAHeld(true);
    }
    feature->TruncatePoints(from + numberOfPointsAfterReduction);
}
