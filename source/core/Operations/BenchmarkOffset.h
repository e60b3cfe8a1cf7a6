#ifndef CORE_OPERATIONS_BENCHMARKOFFSET_H
#define CORE_OPERATIONS_BENCHMARKOFFSET_H

// The benchmark offset: one east/north/up shift (metres) for the whole
// program, set by the levelling side and cleared when a field is created.
// While it is set, the guidance thread adds it to every fix and the swath
// records for the steering controller take it off again. Written and read
// from several threads: every access goes through one lock, so a reader
// never sees a half-written offset or a flag that does not match it.

struct SBenchmarkOffset
{
    bool m_bSet = false;
    double m_East = 0.0;
    double m_North = 0.0;
    double m_Up = 0.0;
};

class CBenchmarkOffset
{
public:
    static SBenchmarkOffset Get();
    static bool IsSet();
    // Stores the offset and sets the flag.
    static void Set(double east, double north, double up);
    // Adds to an offset already set; otherwise as Set.
    static void Add(double east, double north, double up);
    // Stores the offset and leaves the flag as it is.
    static void SetValues(double east, double north, double up);
    // The offset becomes 0, 0, 0; the flag stays.
    static void Zero();
    // The offset becomes 0, 0, 0 and the flag is cleared.
    static void Clear();
};

#endif
