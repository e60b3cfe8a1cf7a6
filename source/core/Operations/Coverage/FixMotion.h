#ifndef CORE_OPERATIONS_COVERAGE_FIXMOTION_H
#define CORE_OPERATIONS_COVERAGE_FIXMOTION_H

// How the implement got from one fix to the next, as coverage recording
// takes it. Each fix is one of:
// - a jump: it lies farther from the last fix than the implement can travel
//   in their interval, or its time ran back (a receiver's reacquisition, a
//   replayed log spliced or starting again). Nothing is recorded across it:
//   no ground, no distance, no time.
// - standing: its speed is below the standing speed; or, from a receiver
//   that gives no speed, its position lies within the receiver's noise of
//   where the implement last moved to (the first fix, and the first after a
//   jump, stands: nothing tells yet that the implement moves). A
//   parked receiver's scatter, and the course it gives standing (its last
//   one, noise, or none), are no driving: such a fix records no ground and
//   no distance, and its course is not the implement's.
// - moved: the implement drove on to it.
// A fix can be a jump and standing at once (a stationary log replayed from
// its start). One classifier per stream of fixes: the coverage logging
// thread classifies each fix once, for its totals and all its layers; a
// layer fed on its own keeps its own.

struct SGPSData;

class CFixMotion
{
public:
    // Below this the implement stands: above a parked receiver's speed
    // noise (0.04 to 0.2 km/h), below any field work.
    static constexpr double kStandingSpeedKmh = 0.5;
    // How far a standing receiver's positions stray from one another when
    // the fix gives no estimate of its own (an RTK receiver's scatter of 2
    // to 3 cm, with room), and the bounds put on one it gives (m). Fixes
    // that close together give no course either: a fix is taken once the
    // implement has moved this far.
    static constexpr double kDefaultNoise = 0.2;
    static constexpr double kLeastNoise = 0.1;
    static constexpr double kMostNoise = 0.5;

    struct SMotion {
        bool jumped = false;
        bool standing = false;
        // Standing only for want of movement: the receiver gave no speed
        // and the position lies within its noise.
        bool withinNoise = false;
    };

    // Classifies the fix against those before it and takes it as the last
    // one; a jump is logged (once per stream: give log false for a second
    // opinion on the same fix).
    SMotion Take(const SGPSData& fix, bool log = true);
    // The next fix is a first one.
    void Reset();

private:
    bool JumpedFromLast(const SGPSData& fix, double east, double north, bool log) const;

    // The last fix taken (position on the plane, time of day).
    bool m_bLast = false;
    double m_LastEast = 0.0;
    double m_LastNorth = 0.0;
    double m_LastTime = 0.0;
    // Where the implement last moved to: the first fix, the first after a
    // jump, the last fix that moved.
    double m_AnchorEast = 0.0;
    double m_AnchorNorth = 0.0;
};

#endif
