#pragma once

// Measures of one day of a timetable held as a bit mask of its bells (bit n: bell n).

#include <bit>
#include <cstdint>

namespace quivra::daymask {

// The bells in use.
inline int bitsOf(std::uint32_t mask)
{
    return std::popcount(mask);
}

// The first bell of every run of bells in use.
inline std::uint32_t startsOf(std::uint32_t mask)
{
    return mask & ~(mask << 1);
}

// The free bells between the first and the last bell in use.
inline int gapsOf(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int span = 32 - std::countl_zero(mask) - std::countr_zero(mask);
    return span - std::popcount(mask);
}

// The length of the longest run of bells in use.
inline int longestRun(std::uint32_t mask)
{
    int n = 0;
    while (mask != 0) {
        mask &= mask << 1;
        ++n;
    }
    return n;
}

} // namespace quivra::daymask
