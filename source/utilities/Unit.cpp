#include "utilities/Unit.h"

#include <cmath>
#include <cstring>

namespace {
// Values at or above the single-precision 1e38 are treated as "no value".
const double kHugeValue = static_cast<double>(1e38f);
} // namespace

bool CUnit::operator==(const CUnit& other) const
{
    if (!IsSameKind(other))
        return false;
    if (other.m_factor == 0.0 || std::fabs(1.0 - m_factor / other.m_factor) >= 0.001)
        return false;
    return std::strcmp(m_name, other.m_name) == 0;
}

double CUnit::Convert(const CUnit& target, double value) const
{
    // A not-a-number value fails this test too.
    if (!(value < kHugeValue))
        return kFPLNullDouble;
    if (!IsSameKind(target) || target.m_factor == 0.0)
        return kFPLNullDouble;
    return (value - m_offset) * m_factor / target.m_factor + target.m_offset;
}
