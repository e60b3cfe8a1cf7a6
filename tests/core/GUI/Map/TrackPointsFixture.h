// A logged track for the map views to draw: installed where the track logging
// thread keeps its buffer for as long as the object lives, then put back.
#ifndef TESTS_CORE_GUI_MAP_TRACK_POINTS_FIXTURE_H
#define TESTS_CORE_GUI_MAP_TRACK_POINTS_FIXTURE_H

#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "libs/fpl/base/FPLTypes.h"

#include <QMutexLocker>

#include <vector>

class CInstalledTrack
{
public:
    // The buffer holds the points, then null entries up to capacity, as the
    // logging thread's does between its growth steps.
    explicit CInstalledTrack(std::vector<ENUPoint> points, size_t capacity = 1024) : m_points(std::move(points))
    {
        if (m_points.size() < capacity)
            m_points.resize(capacity, kFPLNullENU);
        QMutexLocker guard(&g_TrackLock);
        m_previous = g_pTrackPoints;
        g_pTrackPoints = &m_points;
    }
    ~CInstalledTrack()
    {
        QMutexLocker guard(&g_TrackLock);
        g_pTrackPoints = m_previous;
    }
    CInstalledTrack(const CInstalledTrack&) = delete;
    CInstalledTrack& operator=(const CInstalledTrack&) = delete;

private:
    std::vector<ENUPoint> m_points;
    std::vector<ENUPoint>* m_previous = nullptr;
};

#endif
