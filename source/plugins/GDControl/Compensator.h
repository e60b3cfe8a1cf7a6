#ifndef PLUGINS_GDCONTROL_COMPENSATOR_H
#define PLUGINS_GDCONTROL_COMPENSATOR_H

// The blade compensators share one step: an input in, an output out.

#include <cmath>

class CCompensator
{
public:
    virtual ~CCompensator() = default;
    virtual double Compute(double input) = 0;
};

// Passes the input only from the width on (|x| < width gives 0).
class CDeadbandCompensator : public CCompensator
{
public:
    double Compute(double x) override { return std::fabs(x) < m_width ? 0.0 : x; }
    void SetWidth(double width) { m_width = width; }
    double GetWidth() const { return m_width; }

private:
    double m_width = 0.0;
};

#endif
