#ifndef TESTS_SCREENS_SCREENSETUP_H
#define TESTS_SCREENS_SCREENSETUP_H

// What the screens walks set up before they open anything, as the program
// does at start-up, and the GPS data they feed the screens with.

#include "core/Bus/NavDataMessage.h"
#include "core/DeviceThread.h"
#include "core/DisplayMain.h"
#include "core/DisplayStyle.h"
#include "core/Guidance/GPSData.h"
#include "core/PelvanApp.h"
#include "core/ProgramServices.h"
#include "libs/fpl/base/FPLTypes.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include "GuiHarness.h"

#include <QApplication>
#include <QDir>

#include <cmath>
#include <memory>

namespace ScreenSetUp {

// What the program sets up before its first window: the services of the
// layers above the plugins, those the forms ask the application for (the
// implement list among them) and the data card in its slot, mounted and
// ready.
inline void PrepareAsTheProgramDoes()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    InstallProgramServices();
    // The program's own style, as it sets it at start-up.
    QApplication::setStyle(new CDisplayStyle());
    if (CPelvanApplication* app = CPelvanApplication::Instance())
        InstallWindowServices(*app);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav"));
    GuiHarness::ProcessUntil([] { return CDeviceThread::externalCardReady(); }, 5000);
}

constexpr int kQualityCodes = 15; // the GPS quality codes 0 to 14

// A fix as long as its texts get: a position far south and west of
// Greenwich, the given height, two-digit satellites, the largest ages,
// speeds and errors the readouts format.
inline SGPSData LongFix(int quality, double altitude)
{
    SGPSData fix;
    fix.m_Position = CPosition(LLAPoint{-33.95, -151.31, altitude}, true);
    fix.m_GPSQuality = quality;
    fix.m_NumSatellites = 24;
    fix.m_HDOP = 99.9f;
    fix.m_VDOP = 99.9f;
    fix.m_CorrectionAge = 99.9;
    fix.m_Speed = 99.99;
    fix.m_Heading = 359.9 / 180.0 * M_PI;
    fix.m_HorizontalError = 99.999;
    return fix;
}

// The navigation record of the fix, as every receiver's, on a guidance line
// at the cross-track error (metres, negative to the left) with its far end
// a long way ahead and the highest swath number.
inline std::shared_ptr<SNavDataMessage> Record(const SGPSData& fix, double crossTrack)
{
    auto record = std::make_shared<SNavDataMessage>();
    record->m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
    record->m_pImplementGPSData = std::make_shared<SGPSData>(fix);
    record->m_pSecondImplementGPSData = std::make_shared<SGPSData>(fix);
    record->m_CrossTrackError = crossTrack;
    record->m_ImplementCrossTrackError = crossTrack;
    record->m_bVehicleGuidanceActive = true;
    record->m_bImplementGuidanceActive = true;
    record->m_CurrentSwathNumber = 65535;
    record->m_CurrentSwathKind = 1;
    auto guidance = std::make_shared<FPL_GuidanceInfo>();
    guidance->LookAheadXTE = crossTrack;
    guidance->Spare0 = crossTrack;
    guidance->XTE = crossTrack;
    guidance->AntennaLookAheadXTE = crossTrack;
    guidance->AntennaXTE = crossTrack;
    guidance->Direction = 1;
    guidance->OnSwath = true;
    guidance->InsideBoundary = true;
    guidance->SegmentLength = 9999.9;
    guidance->SegmentToGo = 9999.9;
    guidance->EndDist = 9999.9;
    record->m_pNavParam = guidance;
    return record;
}

inline void PublishRecord(const SGPSData& fix, double crossTrack = -9.87)
{
    GuiHarness::PublishAndProcess(Record(fix, crossTrack), 100);
}

} // namespace ScreenSetUp

#endif
