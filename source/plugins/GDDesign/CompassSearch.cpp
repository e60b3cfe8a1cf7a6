/*
 * Run evaluates the start and then repeats Step, which moves the point and the best value together
 * or leaves both alone. Progress is an estimate, as the number of cycles is not known beforehand.
 */
#include "plugins/GDDesign/CompassSearch.h"

#include <algorithm>

CCompassSearch::CCompassSearch(double initialStep, double minimumStep, ISearchListener* listener)
    : m_initialStep(initialStep), m_minimumStep(minimumStep), m_pListener(listener)
{
}

void CCompassSearch::Report(int percent)
{
    if (m_pListener)
        m_pListener->OnProgress(std::clamp(percent, 0, 100));
}

void CCompassSearch::Run(IObjectiveFunction& objective, CPoint3D& point)
{
    Report(1);
    m_progressTotal = kStartTotal;
    m_evaluationCount = 0;
    m_bestValue = objective.Evaluate(point.x, point.y);
    double step = m_initialStep;
    // If the initial step is not above the minimum, only the start is evaluated.
    while (m_minimumStep < step) {
        const int taken = Step(step, objective, point);
        if (taken == 0) {
            step /= 2.0;
        } else {
            if (m_pListener)
                m_pListener->OnImprovement(point, m_bestValue);
            step *= 1.5;
        }
        // When the next cycle would reach the total, the total grows and the percentage drops
        // back. After four cycles the count is 400 of 500, shown as 80; the total becomes 1000 and
        // the report (40000 + 1000) / 1000 = 41.
        if (m_evaluationCount + 4 * kUnitsPerEvaluation >= m_progressTotal) {
            m_progressTotal += (m_progressTotal + kStartTotal) / 2;
            Report((m_evaluationCount * 100 + 1000) / m_progressTotal);
        }
    }
    Report(100);
}

int CCompassSearch::Step(double step, IObjectiveFunction& objective, CPoint3D& point)
{
    // The probes use the step at single precision.
    const double s = static_cast<double>(static_cast<float>(step));
    const double px[4] = {point.x, point.x, point.x + s, point.x - s};
    const double py[4] = {point.y + s, point.y - s, point.y, point.y};
    double f[4];
    for (int i = 0; i < 4; ++i) {
        f[i] = objective.Evaluate(px[i], py[i]);
        m_evaluationCount += kUnitsPerEvaluation;
        Report(m_evaluationCount * 100 / m_progressTotal);
    }
    // The smallest value below the best; on a tie the later neighbour.
    int chosen = -1;
    // The strict comparisons also mean that a neighbour merely equal to the best value is no move,
    // so a flat function shrinks the step and ends.
    if (m_bestValue > f[0] && f[0] < f[1] && f[0] < f[2] && f[0] < f[3])
        chosen = 0;
    else if (m_bestValue > f[1] && f[1] < f[2] && f[1] < f[3])
        chosen = 1;
    else if (m_bestValue > f[2] && f[2] < f[3])
        chosen = 2;
    else if (m_bestValue > f[3])
        chosen = 3;
    if (chosen < 0)
        return 0;
    point.x = px[chosen];
    point.y = py[chosen];
    m_bestValue = f[chosen];
    return chosen + 1;
}
