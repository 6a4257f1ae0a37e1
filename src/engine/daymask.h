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

// The free bells between the first and the last bell in use that are not booked either: a
// booked bell (not available, a break, a meeting) is no free time of the resource.
inline int gapsOf(std::uint32_t mask, std::uint32_t booked)
{
    if (mask == 0)
        return 0;
    const int first = std::countr_zero(mask);
    const int last = 31 - std::countl_zero(mask);
    const std::uint32_t span = (last >= 31 ? ~0U : (2U << last) - 1U) & ~((1U << first) - 1U);
    return std::popcount(span & ~(mask | booked));
}

// Whether a day with bells in use starts late: its first bell in use comes after the first bell
// that is not booked (bookings before the first lesson count as the start of the day, as an
// occupied bell does).
inline bool startsLate(std::uint32_t mask, std::uint32_t booked)
{
    return mask != 0 && std::countr_zero(mask) > std::countr_one(booked);
}

// The bells in use and every bell fewer than n + 1 bells away from one: a block of other bells
// that meets them lies less than n free bells away.
inline std::uint32_t within(std::uint32_t mask, int n)
{
    std::uint32_t out = mask;
    for (int k = 1; k <= n && k < 32; ++k)
        out |= mask << k | mask >> k;
    return out;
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
