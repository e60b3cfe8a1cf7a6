// Feature recording (points, lines, areas, the border line) and the
// proximity warnings of the track logging thread.

#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Field/MapFeatures.h"

void CTrackLoggingThread::OnFeatureCommand(const SThreadedMessage& message)
{
    (void)message;
}

void CTrackLoggingThread::StepPointAveraging(int qualityLevel, int qualityCode)
{
    (void)qualityLevel;
    (void)qualityCode;
}

void CTrackLoggingThread::CloseCompletedBox()
{
}

CPosition CTrackLoggingThread::GetMappingPosition(int location)
{
    (void)location;
    return m_ImplementPosition;
}

void CTrackLoggingThread::ReduceNewestPoints(CFeature* feature, qint16& pending)
{
    (void)feature;
    (void)pending;
}

void CTrackLoggingThread::AddRecordingPoints()
{
}

void CTrackLoggingThread::ScheduleProximityCheck()
{
}

void CTrackLoggingThread::CheckPointProximity()
{
}

SNearestPointFeature CTrackLoggingThread::FindNearestPointFeature(const CPosition& position)
{
    (void)position;
    return SNearestPointFeature();
}

void CTrackLoggingThread::CheckAreaFeatures()
{
}

void CTrackLoggingThread::UpdateAreaState(CAreaFeature* feature, bool inside)
{
    (void)feature;
    (void)inside;
}
