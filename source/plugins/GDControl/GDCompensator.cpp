/*
 * Turns a height error into a valve output through the dead band, the controller of the wanted
 * direction and the valve table, and maps directions to signs and array slots.
 */
#include "plugins/GDControl/GDCompensator.h"

#include "utilities/ProgramLog.h"

const char* const kBladeRaiseText = "Raise";
const char* const kBladeLowerText = "Lower";

void SetDirection(int direction, double value, double sides[2])
{
    LOG_ASSERT((direction == BLADE_LOWER) || (direction == BLADE_RAISE));
    sides[direction == BLADE_LOWER ? 0 : 1] = value;
}

double DirectionSign(int direction)
{
    return direction == BLADE_LOWER ? -1.0 : 1.0;
}

double CGDCompensator::Compute(double e)
{
    if (!std::isfinite(e))
        return 0.0; // no height, no move; the controllers keep their state
    const double band = m_deadBand.Compute(e);
    const int direction = band >= 0.0 ? BLADE_RAISE : BLADE_LOWER;
    // Both controllers step every time, whichever is used.
    const double r = m_raise.Compute(band);
    const double l = m_lower.Compute(band);
    double out = m_valve.Compute(direction == BLADE_RAISE ? r : l);
    // A zero error selects the raise controller, whose kept state may still give an output, so
    // zero is forced here.
    if (band == 0.0)
        out = 0.0;
    return out;
}
