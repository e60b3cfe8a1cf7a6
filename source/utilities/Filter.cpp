/*
 * Computes each output from a ring holding the last m_taps samples, adding the two samples that
 * share a coefficient before multiplying. Coefficients and history start at zero, so a plain
 * CFIRFilter answers 0 until coefficients are set.
 */
#include "utilities/Filter.h"

#include "utilities/ProgramLog.h"

// A count below 1 is raised to 1, so the arrays have at least one entry and the ring indexes stay
// valid.
CFIRFilter::CFIRFilter(int taps) : m_taps(taps < 1 ? 1 : taps)
{
    PELVAN_ASSERT(taps >= 1);
    m_pCoefficients = new float[static_cast<unsigned>(m_taps)];
    m_pHistory = new float[static_cast<unsigned>(m_taps)];
    for (int i = 0; i < m_taps; ++i) {
        m_pCoefficients[i] = 0.0f;
        m_pHistory[i] = 0.0f;
    }
}

CFIRFilter::~CFIRFilter()
{
    delete[] m_pCoefficients;
    delete[] m_pHistory;
}

void CFIRFilter::Fill(float value)
{
    for (int i = 0; i < m_taps; ++i)
        m_pHistory[i] = value;
    m_writePosition = 0;
}

float CFIRFilter::Apply(float sample)
{
    // The history is written backwards: the newest sample sits at the write
    // position and older ones follow it forwards, wrapping.
    m_writePosition = (m_writePosition == 0) ? m_taps - 1 : m_writePosition - 1;
    m_pHistory[m_writePosition] = sample;

    float sum = 0.0f;
    int forward = m_writePosition;
    // The slot just before the newest sample, wrapping, holds the oldest one. With 5 taps the loop
    // pairs ages 0 and 4, then 1 and 3, and leaves forward on age 2.
    int backward = (m_writePosition == 0) ? m_taps - 1 : m_writePosition - 1;
    const int half = m_taps / 2;
    for (int k = 0; k < half; ++k) {
        sum += (m_pHistory[forward] + m_pHistory[backward]) * m_pCoefficients[k];
        forward = (forward == m_taps - 1) ? 0 : forward + 1;
        backward = (backward == 0) ? m_taps - 1 : backward - 1;
    }
    if (m_taps % 2 != 0)
        sum += m_pCoefficients[half] * m_pHistory[forward];
    return sum;
}

void CFIRFilter::SetCoefficient(int index, float value)
{
    PELVAN_ASSERT(index >= 0 && index < m_taps);
    if (index >= 0 && index < m_taps)
        m_pCoefficients[index] = value;
}

float CFIRFilter::GetCoefficient(int index) const
{
    if (index < 0 || index >= m_taps)
        return 0.0f;
    return m_pCoefficients[index];
}

CMovingAverageFilter::CMovingAverageFilter(int taps) : CFIRFilter(taps)
{
    // Uses m_taps, not the argument, so a count of 0 can't divide by zero.
    const float weight = 1.0f / static_cast<float>(m_taps);
    for (int i = 0; i < m_taps; ++i)
        m_pCoefficients[i] = weight;
}
