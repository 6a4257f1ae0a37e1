#pragma once

// The record of one rule a school states about its timetable, and the store that holds them.
// Operations on rules (checks, texts, the codes a rule reaches) are in rules.h, their evaluation
// against a week in ruleeval.h. This header needs nothing of the data set, so that the data set
// can hold the store.
//
// A rule names codes by CodeId; every operation that renumbers codes renumbers the rules with
// the other stores (codetable.cpp), and a rule whose every code went is removed with them.

#include <array>
#include <cstdint>
#include <vector>

namespace quivra {

// What a rule limits. The numbers are stored in files and never change meaning.
enum class RuleKind : std::uint8_t {
    // Time rules of a resource: counted over the resource's timetable of a week.
    MaxPerDay = 1,      // a: most periods on one day
    MinPerDay = 2,      // a: fewest periods on a day it works; freeDays: days off allowed
    DaysPerWeek = 3,    // a: most working days, b: fewest working days
    MaxGaps = 4,        // a: most gaps on one day, b: most gaps in the week
    MaxConsecutive = 5, // a: most periods in a row
    EarlyStart = 6,     // a: days a week that may start after the first bell (0: none)
    IntervalLoad = 7,   // bells fromBell..toBell: a most periods a day in them, b most such days
    // Time rules of an event: counted over its blocks of a week.
    Slots = 11,     // grid: where its periods (startsOnly: its blocks' starts) may lie; soft:
                    // where they should
    Spacing = 12,   // a: fewest days between two of its blocks' days, b: most blocks on one day,
                    // lengths: the block lengths allowed, split: the blocks it is given as
    SameStart = 13, // the events' blocks start at the same slots
    SameDay = 14,   // the events' blocks lie on the same days
    NotOverlapping = 15, // no two of the events share a slot
    Consecutive = 16,    // codes[0] ends directly before codes[1] starts, on the same day
    Ordered = 17,        // every block of codes[0] comes before every block of codes[1]
    EndsDay = 18,        // nothing of its groups follows the event on its days
    DaysApart = 19,      // blocks of two different events listed: a: fewest days between
                         // their days (0 or none: they may share a day); b: on a day they
                         // share, fewest free bells between them (none: no limit; 0: only
                         // not at the same time)
    SameBell = 20,       // the events' blocks all start at the same bell, whatever their days
                         // (of one event: its own blocks)
    // Room rules.
    RoomChoice = 21,   // the event holds one room of `rooms`, the first ones preferred
    HomeRoom = 22,     // the resource's events are in rooms[0]
    RoomCapacity = 23, // the event's rooms seat at least its groups
};

// Which codes a rule applies to.
enum class RuleScope : std::uint8_t {
    Code = 1,       // codes[0] alone; overrides rules of its kind on its category or set
    Set = 2,        // the codes listed
    Category = 3,   // every code of `category` of the kind the rule concerns (0: all of them)
    EventsWith = 4, // every event whose collection holds one of the resources listed
};

constexpr int RuleNoLimit = -1;
constexpr int RuleMaxWeight = 100;
// The slot grid of a week: bit (day << 5 | bell) for day 1..7 and bell 1..30.
using RuleSlots = std::array<std::uint64_t, 4>;

struct Rule
{
    RuleKind kind = RuleKind::MaxPerDay;
    bool hard = true;
    bool enabled = true;
    std::uint8_t weight = RuleMaxWeight; // 1..100, counts for soft rules
    RuleScope scope = RuleScope::Code;
    std::uint8_t category = 0;
    std::vector<std::uint16_t> codes; // CodeIds; for the relations in their order
    std::uint8_t firstWeek = 0;       // 0: every week
    std::uint8_t lastWeek = 0;
    std::int16_t a = RuleNoLimit;
    std::int16_t b = RuleNoLimit;
    std::uint8_t fromBell = 0;
    std::uint8_t toBell = 0;
    bool freeDays = false;
    bool startsOnly = false;
    std::uint32_t lengths = 0; // bit n: blocks of n periods allowed; 0: any length
    std::vector<std::uint8_t> split;
    RuleSlots grid{};
    std::vector<std::uint16_t> rooms; // CodeIds of rooms

    bool hasSlot(int day, int bell) const
    {
        const int bit = day << 5 | bell;
        return bit >= 0 && bit < 256 && ((grid[bit >> 6] >> (bit & 63)) & 1U) != 0;
    }
    void setSlot(int day, int bell, bool on)
    {
        const int bit = day << 5 | bell;
        if (bit < 0 || bit >= 256)
            return;
        const std::uint64_t m = std::uint64_t{1} << (bit & 63);
        grid[bit >> 6] = on ? grid[bit >> 6] | m : grid[bit >> 6] & ~m;
    }

    friend bool operator==(const Rule &, const Rule &) = default;
};

// The rules of a data set, in the order they were stated.
struct RuleStore
{
    std::vector<Rule> list;
};

} // namespace quivra
