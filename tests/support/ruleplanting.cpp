/*
 * Checks and plants scheduling rules against the lecture timetables as stored, without the placers
 * or the evaluator. Stored reads each code's week allocation once into per-(week, day) bell masks
 * for events, for the members of each event's collection, and for bookings. Small bit helpers then
 * measure gaps, late starts, runs and blocks on one mask. brokenHardRules walks the enabled hard
 * rules of a schedule over these masks and reports each day or week that breaks one. plantRules
 * and plantMinimums read week 1 of a solved schedule and add, to another schedule, rules that this
 * week keeps.
 */
#include "support/ruleplanting.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lectures.h"
#include "engine/rules.h"
#include "engine/scheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>

namespace quivra {

namespace {

// The timetables as the lecture store holds them, read without the placers or the evaluator:
// per event and per timetabled resource, (week, day) -> bells.
using Cells = std::map<std::pair<int, int>, std::uint32_t>;

// Bit b-1 of a mask marks bell b. The maps are filled once in the constructor and then read only
// through the const lookups, so a code or cell never entered reads as 0.
struct Stored
{
    // Per event, the bells its own lectures hold, with bookings kept apart.
    std::map<CodeId, Cells> events;
    // Per timetabled member of an event's collection, the union of the cells of every event it
    // belongs to.
    std::map<CodeId, Cells> resources;
    std::map<CodeId, Cells> bookings; // per resource: its own bookings and its events'

    // These defaults are overwritten from the calendar range in the constructor.
    int weeks = 1, days = 5, bells = 8;

    // Reloads each code's allocation into the shared wa. A non-event keeps only its booking
    // entries. An event's periods and bookings are both spread onto every member of its collection
    // that has a timetable.
    explicit Stored(ScheduleData &d)
        : weeks(d.calendarRange.endWeek), days(d.calendarRange.endDay),
          bells(d.calendarRange.endBell)
    {
        WeekAllocation wa;
        // Marks the bell span on every (week, day) in the view's ranges, so a view over weeks 1-2
        // and days 1-3 fills six cells.
        const auto enter = [](Cells &cells, const LectureView &v) {
            for (int w = v.startWeek; w <= v.endWeek; ++w)
                for (int day = v.startDay; day <= v.endDay; ++day)
                    cells[{w, day}] |= bellMask(v.startBell, v.endBell);
        };
        for (int c = 1; c <= d.codeCount; ++c) {
            const auto code = static_cast<CodeId>(c);
            reloadWeekAllocation(d, code, wa);
            if (!d.codes[c].isEvent()) {
                for (const LectureView &v : wa.timetable)
                    if (v.word != 0 && isBookingWord(v.word))
                        enter(bookings[code], v);
                continue;
            }
            Cells cells, booked;
            // Entries with a zero word are skipped. Booking words go to booked and all others to
            // cells.
            for (const LectureView &v : wa.timetable) {
                if (v.word != 0)
                    enter(isBookingWord(v.word) ? booked : cells, v);
            }
            // Assigned even when empty, so every event gets an entry in events.
            events[code] = cells;
            MemberList members = collectionOf(d, code);
            // Members without a timetable are dropped, so they get no entry in resources or
            // bookings from this event.
            dropNoTimetable(d, members);
            for (const CodeId r : memberCodes(members)) {
                for (const auto &[at, bits] : cells)
                    resources[r][at] |= bits;
                for (const auto &[at, bits] : booked)
                    bookings[r][at] |= bits;
            }
        }
    }
    // Returns 0 for a code or day that holds nothing, so callers need not test for presence.
    std::uint32_t of(const std::map<CodeId, Cells> &m, CodeId c, int w, int day) const
    {
        const auto it = m.find(c);
        if (it == m.end())
            return 0;
        const auto at = it->second.find({w, day});
        return at == it->second.end() ? 0 : at->second;
    }
    std::uint32_t ev(CodeId e, int w, int day) const { return of(events, e, w, day); }
    std::uint32_t res(CodeId r, int w, int day) const { return of(resources, r, w, day); }
    // The resource's booked cells that hold no period.
    std::uint32_t booked(CodeId r, int w, int day) const
    {
        // Bookings under a period are masked out, so in the result a bell counts either as a
        // period or as a booking, not both.
        return of(bookings, r, w, day) & ~res(r, w, day);
    }
};

// The bells between the first and the last period that hold neither a period nor a booking.
int gaps(std::uint32_t m, std::uint32_t booked)
{
    // Scans from the lowest to the highest set bit of m. For example, m=0b1011 (bells 1, 2 and 4)
    // leaves bell 3 free, which is one gap, and none if booked has bit 2.
    int n = 0;
    if (m == 0)
        return 0;
    for (int b = std::countr_zero(m); b < 32 - std::countl_zero(m); ++b)
        n += ((m | booked) >> b & 1U) == 0 ? 1 : 0;
    return n;
}
// A day with periods starts late when a bell before its first period is free: the day starts
// at its first bell that is not booked.
bool late(std::uint32_t m, std::uint32_t booked)
{
    // Only bells before the first period are looked at. With a first period at bell 3 and only
    // bell 1 booked, bell 2 is free, so the day is late.
    if (m == 0)
        return false;
    for (int b = 0; b < std::countr_zero(m); ++b)
        if ((booked >> b & 1U) == 0)
            return true;
    return false;
}
int longest(std::uint32_t m)
{
    int n = 0;
    // Each step keeps only the bits whose lower neighbour is also set, which shortens every run by
    // one. The step count is therefore the longest run: 0b0111 takes three steps.
    for (; m != 0; m &= m << 1)
        ++n;
    return n;
}
std::uint32_t starts(std::uint32_t m)
{
    // A set bit whose lower neighbour is clear, that is, the first bell of each block.
    return m & ~(m << 1);
}
std::vector<int> blockLengths(std::uint32_t m)
{
    std::vector<int> out;
    // Each start is cleared in turn with s&=s-1, and the run of ones from it is counted. For
    // example, 0b01101 gives lengths 1 and 2.
    for (std::uint32_t s = starts(m); s != 0; s &= s - 1)
        out.push_back(std::countr_one(m >> std::countr_zero(s)));
    return out;
}

} // namespace

// Each failure is ruleLine plus a week and a day, with day 0 for checks over a whole week. One
// rule can fail on many days, and several times on one day.
std::vector<std::string> brokenHardRules(ScheduleData &d)
{
    const Stored s(d);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < d.rules.list.size(); ++i) {
        const Rule &r = d.rules.list[i];
        if (!r.hard || !r.enabled)
            continue;
        // Rules without codes, such as category rules, are checked against code 0. Stored never
        // fills code 0, so their per-code checks see empty days.
        const CodeId c = r.codes.empty() ? CodeId{0} : r.codes[0];
        const auto fail = [&](int w, int day) {
            out.push_back(ruleLine(d, r) + " week " + std::to_string(w) + " day " +
                          std::to_string(day));
        };
        for (int w = 1; w <= s.weeks; ++w) {
            int working = 0, weekGaps = 0, lateDays = 0, intervalDays = 0;
            std::uint32_t interval = 0;
            // Mask of bells fromBell..toBell; for example, 5..8 gives bits 4 to 7. A fromBell of 0
            // ends the loop at once and leaves the mask empty.
            for (int b = r.fromBell; b >= 1 && b <= r.toBell; ++b)
                interval |= 1U << (b - 1);
            // The last earlier day of this week that held a block of the event, used for Spacing's
            // day distance.
            int lastBlockDay = 0;
            for (int day = 1; day <= s.days; ++day) {
                // m reads the code as a resource and e reads it as an event. The rule kind decides
                // which of the two a check uses.
                const std::uint32_t m = s.res(c, w, day);
                const std::uint32_t e = s.ev(c, w, day);
                const std::uint32_t booked = s.booked(c, w, day);
                const int n = std::popcount(m);
                // These weekly tallies are kept for every rule kind, but only the checks after the
                // day loop read them.
                working += n > 0;
                weekGaps += gaps(m, booked);
                lateDays += late(m, booked);
                intervalDays += (m & interval) != 0;
                switch (r.kind) {
                case RuleKind::MaxPerDay:
                    if (n > r.a)
                        fail(w, day);
                    break;
                // With freeDays, an empty day passes. Without it, an empty day fails whenever a is
                // above 0.
                case RuleKind::MinPerDay:
                    if ((n > 0 || !r.freeDays) && n < r.a)
                        fail(w, day);
                    break;
                case RuleKind::MaxGaps:
                    // RuleNoLimit in a turns the daily gap check off. The weekly check on b comes
                    // after the day loop.
                    if (r.a != RuleNoLimit && gaps(m, booked) > r.a)
                        fail(w, day);
                    break;
                case RuleKind::MaxConsecutive:
                    if (longest(m) > r.a)
                        fail(w, day);
                    break;
                case RuleKind::IntervalLoad:
                    if (std::popcount(m & interval) > r.a)
                        fail(w, day);
                    break;
                case RuleKind::Slots:
                    // With startsOnly, only each block's first bell must be an allowed slot;
                    // otherwise every bell the event holds must be. Each bad bell adds its own
                    // line.
                    for (std::uint32_t b = r.startsOnly ? starts(e) : e; b != 0; b &= b - 1)
                        if (!r.hasSlot(day, std::countr_zero(b) + 1))
                            fail(w, day);
                    break;
                case RuleKind::Spacing: {
                    const std::vector<int> lengths = blockLengths(e);
                    if (lengths.empty())
                        break;
                    if (r.b != RuleNoLimit && static_cast<int>(lengths.size()) > r.b)
                        fail(w, day);
                    // Any a above 0 forbids two blocks on one day, and forbids blocks on days
                    // fewer than a apart. With a=1, blocks on days 1 and 2 pass.
                    if (r.a != RuleNoLimit && ((lengths.size() > 1 && r.a > 0) ||
                                               (lastBlockDay != 0 && day - lastBlockDay < r.a)))
                        fail(w, day);
                    // Bit len of lengths must be set for a block of len bells. A zero mask allows
                    // every length.
                    for (const int len : lengths)
                        if (r.lengths != 0 && ((r.lengths >> len) & 1U) == 0)
                            fail(w, day);
                    lastBlockDay = day;
                    break;
                }
                case RuleKind::SameStart:
                case RuleKind::SameDay:
                case RuleKind::NotOverlapping:
                case RuleKind::Consecutive: {
                    // Only the first two codes of the rule are compared.
                    const std::uint32_t a = s.ev(r.codes[0], w, day);
                    const std::uint32_t b = s.ev(r.codes[1], w, day);
                    // Consecutive needs every start of the second event to sit right after a bell
                    // of the first. With a at bells 1-2 (0b11), a<<1 is 0b110, which covers b
                    // starting at bell 3.
                    if ((r.kind == RuleKind::SameStart && starts(a) != starts(b)) ||
                        (r.kind == RuleKind::SameDay && (a != 0) != (b != 0)) ||
                        (r.kind == RuleKind::NotOverlapping && (a & b) != 0) ||
                        (r.kind == RuleKind::Consecutive && (starts(b) & ~(a << 1)) != 0))
                        fail(w, day);
                    break;
                }
                case RuleKind::EndsDay:
                    // Fails when any category-1 member of the event's collection has a period
                    // after the event's last bell. For e at bells 2-3, the member's mask is
                    // shifted right by 3, which keeps bells 4 and up.
                    if (e != 0)
                        for (const CodeId g : memberCodes(collectionOf(d, c)))
                            if (categoryOf(d, g) == 1 &&
                                (s.res(g, w, day) >> (32 - std::countl_zero(e))) != 0)
                                fail(w, day);
                    break;
                default:
                    break;
                }
            }
            // a is the most working days and b the fewest. Either may be RuleNoLimit.
            if (r.kind == RuleKind::DaysPerWeek &&
                ((r.a != RuleNoLimit && working > r.a) || (r.b != RuleNoLimit && working < r.b)))
                fail(w, 0);
            if (r.kind == RuleKind::MaxGaps && r.b != RuleNoLimit && weekGaps > r.b)
                fail(w, 0);
            // A negative a counts as 0, so any late day then fails.
            if (r.kind == RuleKind::EarlyStart && lateDays > std::max<int>(r.a, 0))
                fail(w, 0);
            if (r.kind == RuleKind::IntervalLoad && r.b != RuleNoLimit && intervalDays > r.b)
                fail(w, 0);
            if (r.kind == RuleKind::SameBell) {
                // Every block of every event listed starts at one bell.
                std::uint32_t bellsStarted = 0;
                // The union of start bells over all listed events and days must hold a single bit.
                for (const CodeId e : r.codes)
                    for (int day = 1; day <= s.days; ++day)
                        bellsStarted |= starts(s.ev(e, w, day));
                if (std::popcount(bellsStarted) > 1)
                    fail(w, 0);
            }
            if (r.kind == RuleKind::DaysApart) {
                // Every two days of two different events, and on a day they share, the free
                // bells between every two of their blocks.
                for (std::size_t p1 = 0; p1 < r.codes.size(); ++p1)
                    for (std::size_t p2 = 0; p2 < r.codes.size(); ++p2)
                        for (int x = 1; x <= s.days && p1 != p2 && r.codes[p1] != r.codes[p2]; ++x)
                            for (int y = 1; y <= s.days; ++y) {
                                // Every ordered pair of distinct codes is visited, so a pair that
                                // fails is reported once from each side.
                                const std::uint32_t a = s.ev(r.codes[p1], w, x);
                                const std::uint32_t b = s.ev(r.codes[p2], w, y);
                                if (a == 0 || b == 0)
                                    continue;
                                // a is the least distance in days: with a=2, blocks on days 1 and
                                // 2 fail.
                                if (r.a > 0 && std::abs(x - y) < r.a)
                                    fail(w, 0);
                                // On a shared day, any two bells of the two events within b of
                                // each other fail. b=1 forbids adjacent bells as well as overlap.
                                if (x != y || r.b == RuleNoLimit)
                                    continue;
                                for (int p = 0; p < 32; ++p)
                                    for (int q = 0; q < 32; ++q)
                                        if (((a >> p) & 1U) && ((b >> q) & 1U) &&
                                            std::abs(p - q) <= r.b)
                                            fail(w, 0);
                            }
            }
            if (r.kind == RuleKind::Ordered) {
                // A position is day*32 plus the bell index, so one number orders bells across
                // days; for example, day 2 bell 3 is 66 and day 3 bell 1 is 96. The rule fails
                // unless the first event's latest position is below the second's earliest.
                int lastA = -1, firstB = 1 << 20;
                for (int day = 1; day <= s.days; ++day) {
                    if (const std::uint32_t a = s.ev(r.codes[0], w, day))
                        lastA = std::max(lastA, day * 32 + 31 - std::countl_zero(a));
                    if (const std::uint32_t b = s.ev(r.codes[1], w, day))
                        firstB = std::min(firstB, day * 32 + std::countr_zero(b));
                }
                if (lastA >= firstB)
                    fail(w, 0);
            }
        }
    }
    return out;
}

// Uses Code scope for one code and Set scope for several. All other fields keep Rule's defaults.
Rule ruleOn(RuleKind kind, std::vector<CodeId> codes, int a, int b)
{
    Rule r;
    r.kind = kind;
    r.scope = codes.size() == 1 ? RuleScope::Code : RuleScope::Set;
    r.codes.assign(codes.begin(), codes.end());
    r.a = static_cast<std::int16_t>(a);
    r.b = static_cast<std::int16_t>(b);
    return r;
}

// Hard rules of every kind that the timetables of `solved` keep, on the codes of `d` (the same
// institution): limits of groups and teachers taken from what they have, allowed slots that
// hold each event's cells and some more, the spacing and lengths of its blocks, and relations
// between events that hold there.
int plantRules(ScheduleData &d, ScheduleData &solved)
{
    // Measures the solved schedule but adds rules to d, so the two must share code ids. Only week
    // 1 is read below.
    const Stored s(solved);
    int added = 0;
    const auto add = [&](const Rule &r) {
        const auto result = addRule(d, r);
        EXPECT_TRUE(result) << ruleLine(d, r) << ": " << (result ? "" : result.error().detail);
        added += result ? 1 : 0;
    };
    const int bells = s.bells;
    std::vector<CodeId> events;
    std::map<int, int> seen; // per category: resources given rules so far
    for (int c = 1; c <= d.codeCount; ++c) {
        const auto code = static_cast<CodeId>(c);
        if (d.codes[c].isEvent()) {
            events.push_back(code);
            continue;
        }
        const int category = categoryOf(d, code);
        // Only groups and teachers (category at most 2) that have an entry in the solved resource
        // map get limits.
        if (category > 2 || !s.resources.count(code))
            continue;
        int most = 0, days = 0, run = 0, dayGaps = 0, weekGaps = 0, lateDays = 0, evening = 0,
            eveningDays = 0;
        // The last two bells of the day, which are bells 7 and 8 with 8 bells.
        const std::uint32_t interval = bellMask(bells - 1, bells);
        for (int day = 1; day <= s.days; ++day) {
            // Each limit is taken at week 1's own maximum or total, so the solved week keeps every
            // limit planted from it.
            const std::uint32_t m = s.res(code, 1, day);
            const std::uint32_t booked = s.booked(code, 1, day);
            most = std::max(most, std::popcount(m));
            days += m != 0;
            run = std::max(run, longest(m));
            dayGaps = std::max(dayGaps, gaps(m, booked));
            weekGaps += gaps(m, booked);
            lateDays += late(m, booked);
            evening = std::max(evening, std::popcount(m & interval));
            eveningDays += (m & interval) != 0;
        }
        // k is this resource's index within its category and picks which rules it gets. Teacher 0
        // gets MaxPerDay; teacher 1 gets DaysPerWeek and MaxConsecutive; teacher 2 gets MaxPerDay
        // and IntervalLoad.
        const int k = seen[category]++;
        if (category == 2) {
            if (k % 2 == 0)
                add(ruleOn(RuleKind::MaxPerDay, {code}, most));
            // The most days is the number of days it worked, and the fewest is 1.
            if (k % 3 == 1)
                add(ruleOn(RuleKind::DaysPerWeek, {code}, days, 1));
            // At least 1, even when week 1 gives no run.
            if (k % 4 == 1)
                add(ruleOn(RuleKind::MaxConsecutive, {code}, std::max(run, 1)));
            if (k % 4 == 3 || k == 2) {
                // The evening limits use the most evening periods on any one day and the number of
                // days with any evening period.
                Rule r = ruleOn(RuleKind::IntervalLoad, {code}, evening, eveningDays);
                r.fromBell = static_cast<std::uint8_t>(bells - 1);
                r.toBell = static_cast<std::uint8_t>(bells);
                add(r);
            }
        } else {
            // Groups rotate too. Group 0 gets MinPerDay 1 on working days plus EarlyStart, group 1
            // gets MaxGaps, and group 2 gets EarlyStart.
            Rule minimum = ruleOn(RuleKind::MinPerDay, {code}, 1);
            minimum.freeDays = true;
            if (k % 3 == 0)
                add(minimum);
            if (k % 3 == 1)
                add(ruleOn(RuleKind::MaxGaps, {code}, dayGaps, weekGaps));
            if (k % 3 == 2 || k == 0)
                add(ruleOn(RuleKind::EarlyStart, {code}, lateDays));
        }
    }
    // Events: slots and spacing from their own cells.
    int sameBell = 0;
    for (const CodeId e : events) {
        std::uint32_t lengths = 0;
        bool placed = false;
        Rule slots = ruleOn(RuleKind::Slots, {e});
        // Event ids divisible by 5 restrict only block starts.
        slots.startsOnly = e % 5 == 0;
        for (int day = 1; day <= s.days; ++day) {
            const std::uint32_t m = s.ev(e, 1, day);
            placed = placed || m != 0;
            for (const int len : blockLengths(m))
                lengths |= 1U << len;
            // Every bell the event holds is allowed, plus about half of the others, picked by the
            // parity of day*7+bell*3+e. For example, e=2, day 1, bell 1 gives 12, which is even,
            // so that bell is allowed.
            for (int bell = 1; bell <= bells; ++bell)
                if (((m >> (bell - 1)) & 1U) || (day * 7 + bell * 3 + e) % 2 == 0)
                    slots.setSlot(day, bell, true);
        }
        // Events with no cell in week 1 get none of the event rules.
        if (!placed)
            continue;
        // Slots go on ids divisible by 3, and Spacing on ids leaving 1 mod 4.
        if (e % 3 == 0)
            add(slots);
        if (e % 4 == 1) {
            // The allowed lengths are every block length the event had in week 1.
            Rule spacing = ruleOn(RuleKind::Spacing, {e}, 1, 1);
            spacing.lengths = lengths;
            add(spacing);
        }
        // A few events whose blocks start at one bell.
        std::uint32_t bellsStarted = 0;
        int blocks = 0;
        for (int day = 1; day <= s.days; ++day) {
            bellsStarted |= starts(s.ev(e, 1, day));
            blocks += std::popcount(starts(s.ev(e, 1, day)));
        }
        // At most three such rules, and only for events with two or more blocks that all start at
        // one bell.
        if (sameBell < 3 && blocks > 1 && std::popcount(bellsStarted) == 1) {
            add(ruleOn(RuleKind::SameBell, {e}));
            ++sameBell;
        }
    }
    // Relations that hold in the solved week, a few of each kind, each event in one at most.
    std::vector<bool> used(static_cast<std::size_t>(d.codeCount) + 1, false);
    std::map<RuleKind, int> count;
    // True when the event has exactly one block in week 1, and day is then that block's day.
    const auto one = [&](CodeId e, int &day) {
        int blocks = 0;
        for (int x = 1; x <= s.days; ++x)
            if (const std::uint32_t m = s.ev(e, 1, x)) {
                blocks += static_cast<int>(blockLengths(m).size());
                day = x;
            }
        return blocks == 1;
    };
    // Events with one block in the week: (event, day).
    std::vector<std::pair<CodeId, int>> single;
    for (const CodeId e : events) {
        int day = 0;
        if (one(e, day))
            single.emplace_back(e, day);
    }
    // Every ordered pair of single-block events is tried, and a pair gets the first kind below
    // that holds on their days.
    for (const auto &[a, da] : single)
        for (const auto &[b, db] : single) {
            // Once all six kinds have three rules each, the inner loop stops for this a.
            if (count.size() == 6 && std::all_of(count.begin(), count.end(),
                                                 [](const auto &k) { return k.second >= 3; }))
                break;
            if (a == b || used[a] || used[b])
                continue;
            const std::uint32_t ma = s.ev(a, 1, da), mb = s.ev(b, 1, db);
            RuleKind kind{};
            // On one day, the same starts give SameStart. If b's starts follow a's bells with no
            // overlap, the pair gives Consecutive. Any other same-day pair gives SameDay.
            if (da == db && starts(ma) == starts(mb))
                kind = RuleKind::SameStart;
            else if (da == db && (ma & mb) == 0 && (starts(mb) & ~(ma << 1)) == 0)
                kind = RuleKind::Consecutive;
            else if (da == db)
                kind = RuleKind::SameDay;
            else if (da < db)
                kind = (a + b) % 3 == 0   ? RuleKind::Ordered
                       : (a + b) % 3 == 1 ? RuleKind::NotOverlapping
                                          : RuleKind::DaysApart;
            else
                continue;
            if (count[kind] >= 3)
                continue;
            ++count[kind];
            // For DaysApart, a is the day distance; for example, days 2 and 4 give 2. b=1 only
            // matters on a shared day, which these pairs never have.
            used[a] = used[b] = true;
            // Days apart as far as they lie, and on a day they shared, a free bell between.
            add(kind == RuleKind::DaysApart ? ruleOn(kind, {a, b}, db - da, 1)
                                            : ruleOn(kind, {a, b}));
        }
    int ends = 0;
    // Up to three events not already in a relation get EndsDay. Each gets it only if no group of
    // its collection has a later period on any day the event holds cells.
    for (const CodeId e : events) {
        if (ends >= 3 || used[e])
            continue;
        bool holds = true, placed = false;
        for (int day = 1; day <= s.days; ++day) {
            const std::uint32_t m = s.ev(e, 1, day);
            if (m == 0)
                continue;
            placed = true;
            for (const CodeId g : memberCodes(collectionOf(d, e)))
                if (categoryOf(d, g) == 1 && (s.res(g, 1, day) >> (32 - std::countl_zero(m))) != 0)
                    holds = false;
        }
        if (holds && placed) {
            add(ruleOn(RuleKind::EndsDay, {e}));
            used[e] = true;
            ++ends;
        }
    }
    d.modified = false;
    return added;
}

// For each group and teacher with periods in week 1, plants DaysPerWeek with no maximum and the
// days worked as the minimum. It also plants MinPerDay at the fewest periods of a working day when
// that is above 1. Unlike plantRules, it leaves d.modified as it is.
int plantMinimums(ScheduleData &d, ScheduleData &solved)
{
    const Stored s(solved);
    int added = 0;
    for (int c = 1; c <= d.codeCount; ++c) {
        const auto code = static_cast<CodeId>(c);
        if (d.codes[c].isEvent() || categoryOf(d, code) > 2 || !s.resources.count(code))
            continue;
        int fewest = 0, days = 0;
        for (int day = 1; day <= s.days; ++day)
            if (const int n = std::popcount(s.res(code, 1, day)); n > 0) {
                // fewest starts at 0 to mean none yet, so the first working day sets it.
                fewest = fewest == 0 ? n : std::min(fewest, n);
                ++days;
            }
        if (days == 0)
            continue;
        std::vector<Rule> rules{ruleOn(RuleKind::DaysPerWeek, {code}, RuleNoLimit, days)};
        if (fewest > 1) {
            rules.push_back(ruleOn(RuleKind::MinPerDay, {code}, fewest));
            rules.back().freeDays = true;
        }
        for (const Rule &r : rules) {
            const auto result = addRule(d, r);
            EXPECT_TRUE(result) << ruleLine(d, r);
            added += result ? 1 : 0;
        }
    }
    return added;
}

} // namespace quivra
