#ifndef TESTS_PLUGINS_GDCONTROL_BLADERECEIVERPEER_H
#define TESTS_PLUGINS_GDCONTROL_BLADERECEIVERPEER_H

// The blade's GPS receiver at the far end of a pseudo-terminal: every
// period the blade plant moves by the newest valve command a valve module
// persona holds, and an RTK-fixed GGA of the antenna over the blade goes
// out. The tractor stands (for a bench) until it is told to drive or the
// valve first moves, then drives north, along the line through the local
// origin that the demo field's A-B line follows (its A point is the origin
// scripts/run-levelling gives), so that the guidance the run screen shows
// is the tractor's on that line. Used by the levelling run test and by the
// levelling peer program (scripts/run-levelling).

#include "BladePlant.h"
#include "PtyPeer.h"
#include "ValvePersona.h"

#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace BladeReceiverPeer {

// Where the blade starts, local metres (on the line north through the
// origin), and its speed north.
constexpr double kEast = 0.0;
constexpr double kNorth = 10.0;
constexpr double kSpeed = 2.0;
// The antenna stands this far above the blade (the plugin's default
// "AntennaHeightOffset"): the receiver gives the antenna's height.
constexpr double kAntennaHeight = 2.5;
// The scripted receiver's period.
constexpr int kFixPeriodMs = 100;

// "ddmm.mmmmmmm,H" of a latitude or longitude.
inline std::string NmeaAngle(double degrees, int degreeDigits, char positive, char negative)
{
    const double magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    const double minutes = (magnitude - whole) * 60.0;
    char text[48];
    std::snprintf(text, sizeof text, "%0*d%010.7f,%c", degreeDigits, whole, minutes, degrees < 0 ? negative : positive);
    return text;
}

inline std::string WithChecksum(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The controller holds a wider dead band while the tractor stands.
class CBladeReceiver
{
public:
    CBladeReceiver(PtyPeer& peer, CValvePersona& module, double base) : m_peer(peer), m_module(module), m_base(base) {}
    ~CBladeReceiver() { Stop(); }
    // The local plane's origin must be set: the start point is made
    // geodetic here, on the caller's thread, and the receiver's own thread
    // moves on from it without the plane.
    void Start()
    {
        m_start = FPL_ltp_enu_to_lla({kEast, kNorth, 0.0});
        m_run = true;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Drive() { m_driving = true; }
    // The tractor drives off at the first valve command of any kind (the
    // display sends them only in automatic control), not only at the first
    // that moves the blade.
    void DriveOnFirstCommand() { m_driveOnCommand = true; }
    // The ground under the blade (metres up by metres driven from the
    // start, flat when unset): the blade rides on it, so a bump lifts it off
    // the design.
    void SetGround(double (*ground)(double travelled)) { m_ground = ground; }
    double Height()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_plant.height;
    }
    // The blade over the datum: its height on the ground under it.
    double BladeHeight()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_plant.height + (m_ground ? m_ground(m_travelled) : 0.0);
    }
    void SetHeight(double height)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_plant.height = height;
    }

private:
    void Run()
    {
        auto last = std::chrono::steady_clock::now();
        double seconds = 12 * 3600.0;
        while (m_run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kFixPeriodMs));
            const auto now = std::chrono::steady_clock::now();
            const double step = std::chrono::duration<double>(now - last).count();
            last = now;
            seconds += kFixPeriodMs / 1000.0;
            double measured = 0.0;
            double travelled = 0.0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                CValvePersona::Command command{};
                if (m_module.LastCommand(0, command)) {
                    m_percent = SBladePlant::Percent(command.magnitude, command.code);
                    if (m_driveOnCommand)
                        m_driving = true;
                }
                if (m_percent != 0.0)
                    m_driving = true;
                m_plant.Move(m_percent, step);
                if (m_driving)
                    m_travelled += kSpeed * kFixPeriodMs / 1000.0;
                measured = m_plant.Measured() + (m_ground ? m_ground(m_travelled) : 0.0);
                travelled = m_travelled;
            }
            m_peer.WriteAll(Gga(seconds, travelled, m_base + measured), 1000);
        }
    }
    std::string Gga(double seconds, double travelled, double up) const
    {
        // North along the meridian; over a few hundred metres the earth's
        // curvature is well below the plant's noise.
        constexpr double kEarthRadius = 6378137.0;
        constexpr double kDegreesPerRadian = 57.29577951308232;
        LLAPoint lla = m_start;
        lla.latitude += travelled / kEarthRadius * kDegreesPerRadian;
        lla.altitude += up;
        const int s = static_cast<int>(seconds);
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%05.2f", s / 3600, (s / 60) % 60,
                      std::fmod(seconds, 60.0));
        char altitude[24];
        std::snprintf(altitude, sizeof altitude, "%.4f", lla.altitude);
        return WithChecksum(std::string("GPGGA,") + time + "," + NmeaAngle(lla.latitude, 2, 'N', 'S') + "," +
                            NmeaAngle(lla.longitude, 3, 'E', 'W') + ",4,14,0.8," + altitude + ",M,0.0,M,1.0,0001");
    }

    PtyPeer& m_peer;
    CValvePersona& m_module;
    const double m_base;
    std::mutex m_lock;
    SBladePlant m_plant;
    double m_percent = 0.0;
    // Metres driven north from the start.
    double m_travelled = 0.0;
    LLAPoint m_start{0.0, 0.0, 0.0};
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_driving{false};
    std::atomic<bool> m_driveOnCommand{false};
    double (*m_ground)(double travelled) = nullptr;
    std::thread m_thread;
};

} // namespace BladeReceiverPeer

#endif
