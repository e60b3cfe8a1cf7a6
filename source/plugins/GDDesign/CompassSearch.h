#ifndef PLUGINS_GDDESIGN_COMPASSSEARCH_H
#define PLUGINS_GDDESIGN_COMPASSSEARCH_H

// A derivative-free minimiser of a function of two variables: from the
// current point it probes the four neighbours one step away, moves to the
// best when it improves, widens the step after a move and halves it after a
// failed cycle, until the step is no larger than the minimum.

#include "utilities/Geometry.h"

class IObjectiveFunction
{
public:
    virtual double Evaluate(double x, double y) = 0;

protected:
    ~IObjectiveFunction() = default;
};

class ISearchListener
{
public:
    // The search moved to point (x, y) whose value is value.
    virtual void OnImprovement(const CPoint3D& point, double value) = 0;
    // 0..100.
    virtual void OnProgress(int percent) = 0;

protected:
    ~ISearchListener() = default;
};

class CCompassSearch
{
public:
    static constexpr int kUnitsPerEvaluation = 25;
    static constexpr int kStartTotal = 500;

    CCompassSearch(double initialStep, double minimumStep, ISearchListener* listener);
    virtual ~CCompassSearch() = default;

    // point holds the start in x and y; on return the best point found.
    void Run(IObjectiveFunction& objective, CPoint3D& point);
    // One probing cycle: 1..4 for the neighbour taken, 0 for none.
    int Step(double step, IObjectiveFunction& objective, CPoint3D& point);

    double GetBestValue() const { return m_bestValue; }

private:
    void Report(int percent);

    double m_initialStep;
    double m_minimumStep;
    double m_bestValue = 0.0;
    ISearchListener* m_pListener;
    int m_evaluationCount = 0;
    int m_progressTotal = kStartTotal;
};

#endif
