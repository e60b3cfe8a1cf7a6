#ifndef PLUGINS_GDCONTROL_PIDCOMPENSATOR_H
#define PLUGINS_GDCONTROL_PIDCOMPENSATOR_H

// A PID step of a fixed time step; the integral is held within its limit.

#include "plugins/GDControl/Compensator.h"

class CPIDCompensator : public CCompensator
{
public:
    explicit CPIDCompensator(double dt) : m_dt(dt) {}

    // New gains and limit; forgets the previous input and the integral.
    void Init(double kp, double kd, double ki, double limit);
    double Compute(double e) override;

    double GetKp() const { return m_kp; }
    double GetKd() const { return m_kd; }
    double GetKi() const { return m_ki; }
    double GetLimit() const { return m_limit; }
    double GetIntegral() const { return m_integral; }

private:
    double m_kp = 0.0;
    double m_kd = 0.0;
    double m_ki = 0.0;
    double m_limit = 0.0;
    double m_dt;
    double m_previous = NAN;
    double m_integral = 0.0;
};

#endif
