#ifndef UTILITIES_FILTER_H
#define UTILITIES_FILTER_H

// Sample filters used by the levelling code. Not locked: one thread at a
// time, guarded by the owner. Memory is allocated only at construction.

class CFilter
{
public:
    virtual ~CFilter() = default;
    // Every history entry takes the value.
    virtual void Fill(float value) = 0;
    // Records the sample and returns the filter output.
    virtual float Apply(float sample) = 0;
};

// A symmetric (linear-phase) FIR filter of n taps. Only the first half of the
// coefficients is used: coefficient k weights the samples k and n - 1 - k
// steps old; for odd n coefficient n / 2 weights the middle sample alone.
// With all coefficients 1/n it is the mean of the last n samples; n = 3 or 5
// with a single 1 in the middle is a delay of 1 or 2 samples.
class CFIRFilter : public CFilter
{
public:
    explicit CFIRFilter(int taps);
    ~CFIRFilter() override;
    CFIRFilter(const CFIRFilter&) = delete;
    CFIRFilter& operator=(const CFIRFilter&) = delete;

    void Fill(float value) override;
    float Apply(float sample) override;

    int GetTapCount() const { return m_taps; }
    // An index outside 0..n-1 is reported and ignored (0 is answered).
    void SetCoefficient(int index, float value);
    float GetCoefficient(int index) const;

protected:
    int m_taps;
    float* m_pCoefficients;
    float* m_pHistory;
    int m_writePosition = 0;
};

// An FIR filter whose coefficients are all 1/n: the mean of the last n samples.
class CMovingAverageFilter : public CFIRFilter
{
public:
    explicit CMovingAverageFilter(int taps);
};

#endif
