#include "plugins/GDControl/PIDCompensator.h"

#include "utilities/ProgramLog.h"

void CPIDCompensator::Init(double kp, double kd, double ki, double limit)
{
    m_kp = kp;
    m_kd = kd;
    m_ki = ki;
    m_limit = limit;
    m_previous = NAN;
    m_integral = 0.0;
}

double CPIDCompensator::Compute(double e)
{
    if (!std::isfinite(m_previous))
        m_previous = e;
    m_integral += m_dt * e;
    if (m_integral < -m_limit)
        m_integral = -m_limit;
    else if (m_integral > m_limit)
        m_integral = m_limit;
    double out = m_kp * e + m_ki * m_integral;
    LOG_ASSERT(m_dt > 1e-3);
    // A step of no time would divide by zero: its derivative part is left out.
    if (m_dt > 0.0)
        out += m_kd * (e - m_previous) / m_dt;
    m_previous = e;
    return out;
}
