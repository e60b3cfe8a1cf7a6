#ifndef TESTS_PLUGINS_GDCONTROL_BLADEPLANT_H
#define TESTS_PLUGINS_GDCONTROL_BLADEPLANT_H

#include <algorithm>
#include <cstdint>

// The blade: valve percent to blade speed (nothing inside the dead zone,
// stopped at the end stops, optionally following the valve with a lag or
// sticking at the upper stop), its height sampled with noise.
struct SBladePlant {
    double height = 0.0;       // up, metres
    double low = -0.5;         // end stops
    double high = 0.5;
    double deadZone = 3.0;     // percent
    double gain = 0.002;       // m/s per percent beyond the dead zone
    double noise = 0.002;      // metres, peak
    std::uint32_t seed = 12345;
    double lag = 0.0;          // seconds: the speed follows the valve with this time constant
    bool sticksAtTop = false;  // once at the upper stop, the blade stays there
    double speed = 0.0;        // m/s now

    static double Percent(int magnitude, int code)
    {
        const double p = magnitude * 100.0 / 250.0;
        return code == 2 ? p : (code == 1 ? -p : 0.0);
    }
    void Move(double percent, double seconds)
    {
        double wanted = 0.0;
        if (percent > deadZone)
            wanted = gain * (percent - deadZone);
        else if (percent < -deadZone)
            wanted = gain * (percent + deadZone);
        speed = lag > 0.0 ? speed + (wanted - speed) * std::min(1.0, seconds / lag) : wanted;
        if (sticksAtTop && height >= high)
            speed = 0.0;
        height = std::min(high, std::max(low, height + speed * seconds));
        if (height <= low || height >= high)
            speed = 0.0;
    }
    double Measured()
    {
        seed = seed * 1664525u + 1013904223u;
        const double unit = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24); // 0..1
        return height + noise * (2.0 * unit - 1.0);
    }
};

#endif
