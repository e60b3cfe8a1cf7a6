#ifndef CORE_OPERATIONS_COVERAGE_FIXMOTION_H
#define CORE_OPERATIONS_COVERAGE_FIXMOTION_H

// How the implement got from one fix to the next, as coverage recording
// takes it. Each fix is one of:
// - a jump: it lies farther from the last fix than the implement can travel
//   in their interval, or its time ran back (a receiver's reacquisition, a
//   replayed log spliced or starting again), or it is the first fix after
//   the receiver lost its fix where that fix is not where driving on would
//   have put the implement (it stood before the gap, or the step does not
//   fit the pace it was driving at): the step across the gap is unknown.
//   Neither ground nor distance is recorded across it; the time with the
//   sections on goes on. A short loss of fix while driving on is bridged:
//   the ground was driven and covered, and the step counts as driven.
// - a fix without a position (the receiver lost its fix, or fell silent):
//   standing, and not taken as the last fix.
// - standing, judged as a driver would:
//   - from the receiver's own speed where it gives one (not the speed the
//     guidance makes from the positions): below the standing speed it
//     stands, and so while the guidance's speed is below it; a speed
//     below the creeping speed moves only where the positions make
//     headway as below (a parked receiver's speed noise can reach it);
//   - without one, from the positions: the implement stands until a
//     position lies farther than the fix's stated accuracy (its GST
//     estimate, else its HDOP at the accuracy of its fix quality) from
//     where it last moved to, and has made that much headway over the
//     last few seconds too. A parked receiver's wander of metres about one
//     place is no headway; a slow start is. The first fix, and the first
//     after a jump, stands: nothing tells yet that the implement moves.
//   A parked receiver's scatter, and the course it gives standing (its last
//   one, noise, or none), are no driving: such a fix records no ground and
//   no distance, and its course is not the implement's.
// - moved: the implement drove on to it.
// A fix can be a jump and standing at once (a stationary log replayed from
// its start). One classifier per stream of fixes: the coverage logging
// thread classifies each fix once, for its totals and all its layers; a
// layer fed on its own keeps its own. The recent positions are kept in a
// fixed ring: nothing is allocated per fix.

struct SGPSData;

class CFixMotion
{
public:
    // Below this the implement stands: above a parked receiver's speed
    // noise (0.04 to 0.2 km/h), below any field work.
    static constexpr double kStandingSpeedKmh = 0.5;
    // Below this a receiver's speed is taken only when the positions make
    // headway too: above the speed noise of a parked receiver with an
    // autonomous fix (to 1.1 km/h), below field work.
    static constexpr double kCreepSpeedKmh = 2.0;
    // The longest loss of fix a drive is bridged across (s), and how far
    // the fix it comes back with may lie from where driving on at the pace
    // before it would put the implement: half that way, and the noise.
    static constexpr double kLongestBridgedGap = 10.0;
    static constexpr double kBridgedPaceSlack = 0.5;
    // How far a standing receiver's positions stray when the fix states
    // no accuracy (an RTK receiver's scatter of 2 to 3 cm, with room), and
    // the least taken from a stated one (m). Fixes that close together give
    // no course either.
    static constexpr double kDefaultNoise = 0.2;
    static constexpr double kLeastNoise = 0.1;
    // The seconds over which headway is judged.
    static constexpr double kHeadwaySeconds = 3.0;

    struct SMotion {
        bool jumped = false;
        bool standing = false;
        // Standing for want of headway: the receiver gave no speed, or a
        // creeping one, and the positions lie within its noise.
        bool withinNoise = false;
    };

    // Classifies the fix against those before it and takes it as the last
    // one; a jump is logged (once per stream: give log false for a second
    // opinion on the same fix).
    SMotion Take(const SGPSData& fix, bool log = true);
    // The next fix is a first one.
    void Reset();

    // The radius within which the fix's position scatters standing (m).
    static double Noise(const SGPSData& fix);

private:
    // The interval from the last fix (s), or -1 when its time ran back (a
    // jump whatever the distance).
    double IntervalFromLast(const SGPSData& fix, double distance, bool log) const;
    bool JumpedFromLast(double distance, double interval, bool log) const;
    // The implement made headway to (east, north): farther than reach from
    // the oldest position kept within the last kHeadwaySeconds.
    bool MadeHeadway(double east, double north, double reach) const;
    void Remember(double east, double north);

    // The last fix taken (position on the plane, time of day), and whether
    // the receiver lost its fix since.
    bool m_bLast = false;
    bool m_bGap = false;
    // Whether the last fix with a position moved, and the pace of its step
    // (m/s): what a loss of fix is bridged on.
    bool m_bLastMoved = false;
    double m_LastPace = 0.0;
    double m_LastEast = 0.0;
    double m_LastNorth = 0.0;
    double m_LastTime = 0.0;
    // Where the implement last moved to: the first fix, the first after a
    // jump, the last fix that moved; and the noise of the fix there.
    double m_AnchorEast = 0.0;
    double m_AnchorNorth = 0.0;
    double m_AnchorNoise = kDefaultNoise;
    // The recent positions and the seconds since the first after the last
    // jump at which they were taken (a ring, newest at m_RingNext - 1).
    static constexpr int kRing = 32;
    struct SRecent {
        double east = 0.0;
        double north = 0.0;
        double clock = 0.0;
    };
    SRecent m_Ring[kRing];
    int m_RingNext = 0;
    int m_RingCount = 0;
    double m_Clock = 0.0;
};

#endif
