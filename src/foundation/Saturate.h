#pragma once
// Conversions of floating-point values to integers that cannot overflow: values beyond the
// target's range give its nearest end, NaN gives 0. A plain cast of such values is undefined.

#include <cmath>
#include <cstdint>
#include <limits>

template <class Int>
Int saturatingCast(double value)
{
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    // The first value above the range, a power of two held exactly (max itself may not be).
    constexpr double high = std::numeric_limits<Int>::is_signed
                                ? -low
                                : 2.0 * (static_cast<double>(std::numeric_limits<Int>::max() / 2) + 1.0);
    if (std::isnan(value))
        return 0;
    if (value <= low)
        return std::numeric_limits<Int>::min();
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Rounded half away from zero, then saturated.
template <class Int>
Int saturatingRound(double value)
{
    return saturatingCast<Int>(std::round(value));
}
