#ifndef PLUGINS_GDCONTROL_GDCOMPENSATOR_H
#define PLUGINS_GDCONTROL_GDCOMPENSATOR_H

// The blade compensator: the height error (target minus measured, metres)
// through a dead band, a PID controller for each direction of travel (the
// wanted blade velocity, m/s) and the valve table (the valve output, %).

#include "plugins/GDControl/Compensator.h"
#include "plugins/GDControl/PIDCompensator.h"
#include "plugins/GDControl/ValveCompensator.h"

enum { BLADE_LOWER = 0, BLADE_RAISE = 1 };

extern const char* const kBladeRaiseText; // "Raise"
extern const char* const kBladeLowerText; // "Lower"

// Stores value in the slot of the direction (sides[0] lower, sides[1] raise).
void SetDirection(int direction, double value, double sides[2]);
double DirectionSign(int direction);

class CGDCompensator : public CCompensator
{
public:
    explicit CGDCompensator(double dt) : m_lower(dt), m_raise(dt) {}

    double Compute(double e) override;

    CDeadbandCompensator& DeadBand() { return m_deadBand; }
    CPIDCompensator& Lower() { return m_lower; }
    CPIDCompensator& Raise() { return m_raise; }
    CValveCompensator& Valve() { return m_valve; }

private:
    CDeadbandCompensator m_deadBand;
    CPIDCompensator m_lower;
    CPIDCompensator m_raise;
    CValveCompensator m_valve;
};

#endif
