/*
 * Finds the hard rules that a schedule breaks or that no placement could keep, and lists them as
 * RuleVerdicts with their text. ruleVerdicts first reports rules that ruleProblem rejects and
 * per-code limits that clash. It then builds a WeekMatrix for each calendar week that has events
 * or rows. There it reports broken rules, resources with more periods than their free cells and
 * rules allow, events with more periods or blocks than their rules leave room for, and relations
 * no placement can keep. Room and home room rules are checked once at the end. All helpers read
 * the per-code rule lists that effectiveRules gives.
 */
#include "checks/rulechecks.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/ruleeval.h"
#include "engine/rules.h"
#include "engine/seats.h"
#include "engine/weekmatrix.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <map>

namespace quivra {

namespace {

// Rule numbers in texts are 1-based: index 0 reads as rule 1.
std::string ruleRef(const ScheduleData &d, int i)
{
    return "rule " + std::to_string(i + 1) + " (" +
           std::string(ruleKindName(d.rules.list[static_cast<std::size_t>(i)].kind)) + ")";
}

std::string quoted(const ScheduleData &d, CodeId c)
{
    return "\"" + codeText(d, c) + "\"";
}

// Joins rule references as an English list: a single rule stands alone, two are joined by "and",
// and three read as "a, b and c".
std::string rulesText(const ScheduleData &d, const std::vector<int> &rules)
{
    std::string text;
    for (std::size_t k = 0; k < rules.size(); ++k)
        text += (k == 0 ? "" : k + 1 == rules.size() ? " and " : ", ") + ruleRef(d, rules[k]);
    return text;
}

// The most periods a resource's rules let it have in the week, given its free cells per day.
struct Capacity
{
    int periods = 0;
    std::vector<int> rules; // the rules that limited it
};

// Gives an upper bound on the periods a resource can have in the week. It first reads the hard
// rules in force of the kinds that cap a day, the days or an interval. Then it tries every set of
// working days no larger than the days limit. For each set it sums each day's cap and adds the
// largest interval gains that the interval's day limit allows. The subset search doubles its work
// with each day.
Capacity resourceCapacity(const ScheduleData &d, const std::vector<int> &ruleIds, int week,
                          const std::array<std::uint32_t, MaxDays + 1> &freeCells, int days,
                          int bells)
{
    // Gaps and late starts never limit it: a booked bell is neither a gap nor a late start, so
    // the free cells of a day taken in order from its first free bell hold neither.
    int perDay = bells, maxDays = days, run = bells, inPerDay = bells, inDays = days;
    // Bell b is bit b - 1. interval gathers the bells of every IntervalLoad rule in force, so
    // several such rules act as one interval with the smallest of their limits.
    std::uint32_t interval = 0;
    Capacity cap;
    for (const int i : ruleIds) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
        if (!r.hard || !ruleInForce(r, week))
            continue;
        switch (r.kind) {
        case RuleKind::MaxPerDay:
            perDay = std::min<int>(perDay, r.a);
            break;
        case RuleKind::DaysPerWeek:
            // RuleNoLimit leaves the number of working days open; any other a is the most working
            // days.
            if (r.a != RuleNoLimit)
                maxDays = std::min<int>(maxDays, r.a);
            break;
        case RuleKind::MaxConsecutive:
            run = std::min<int>(run, r.a);
            break;
        case RuleKind::IntervalLoad:
            for (int b = r.fromBell; b <= r.toBell && b <= MaxBells; ++b)
                interval |= 1U << (b - 1);
            inPerDay = std::min<int>(inPerDay, r.a);
            if (r.b != RuleNoLimit)
                inDays = std::min<int>(inDays, r.b);
            break;
        // Other kinds leave the bound unchanged and are not listed. A listed kind is added even
        // when it does not lower the bound.
        default:
            continue;
        }
        cap.rules.push_back(i);
    }
    // With at most `run` in a row, every run + 1 bells hold a free one.
    const int runCap = bells - bells / (run + 1);
    std::array<int, MaxDays + 1> with{}, without{};
    for (int day = 1; day <= days; ++day) {
        const std::uint32_t free = freeCells[static_cast<std::size_t>(day)];
        // Free cells outside the interval count fully, while those inside count only up to the
        // interval's per-day limit. with is the day's cap when the day uses the interval and
        // without is its cap when it does not, both under the per-day cap and the run cap.
        const int outside = std::popcount(free & ~interval);
        const int inside = std::min(std::popcount(free & interval), inPerDay);
        const int limit = std::min(perDay, runCap);
        with[static_cast<std::size_t>(day)] = std::min(limit, outside + inside);
        without[static_cast<std::size_t>(day)] = std::min(limit, outside);
    }
    // The best choice of working days, and of the days among them with periods in the interval.
    int best = 0;
    // Bit k of subset picks day k + 1 as a working day, and subsets with more days than maxDays
    // are skipped. The empty subset keeps best at 0 or more.
    for (unsigned subset = 0; subset < (1U << days); ++subset) {
        if (std::popcount(subset) > maxDays)
            continue;
        int sum = 0;
        std::vector<int> gains;
        for (int day = 1; day <= days; ++day) {
            if ((subset >> (day - 1)) & 1U) {
                sum += without[static_cast<std::size_t>(day)];
                gains.push_back(with[static_cast<std::size_t>(day)] -
                                without[static_cast<std::size_t>(day)]);
            }
        }
        // Only inDays of the chosen days may use the interval, so the largest gains are taken
        // first. Gains of 2, 1 and 0 with inDays 2 add 3.
        std::sort(gains.rbegin(), gains.rend());
        for (std::size_t k = 0; k < gains.size() && static_cast<int>(k) < inDays; ++k)
            sum += gains[k];
        best = std::max(best, sum);
    }
    cap.periods = best;
    return cap;
}

// Where an event's blocks can lie in a week, by its hard slot and spacing rules and the bookings
// of its resources.
struct Places
{
    DayMasks cells{};  // the cells its periods may take
    DayMasks starts{}; // the cells a block of its shortest length may start at
    int shortest = 1;  // the shortest block it may have
    int blocks = 0;    // the blocks of its split, 0 when it has none
    // The hard Slots and Spacing rules in force that shaped the fields above.
    std::vector<int> rules;
};

// Starts from the cells on each day that no resource of the event has booked. Hard Slots rules in
// force narrow them, and hard Spacing rules raise the shortest block. The starts are then the
// cells where a run of shortest free cells begins and a start is allowed. m.event(e) is
// dereferenced, so e must have an entry in the matrix.
Places placesOf(const ScheduleData &d, const std::vector<int> &ruleIds, const WeekMatrix &m,
                CodeId e, int days, int bells)
{
    // A mask of the day's bells: 6 bells give bits 0..5. With 32 or more, every bit is set instead
    // of shifting.
    const std::uint32_t dayBells = bells >= 32 ? ~0U : (1U << bells) - 1U;
    Places p;
    DayMasks startCells{};
    for (int day = 1; day <= days; ++day) {
        std::uint32_t free = dayBells;
        for (const std::uint16_t row : m.event(e)->rows)
            free &= ~m.bookingMask(row, day);
        p.cells[static_cast<std::size_t>(day)] = free;
        startCells[static_cast<std::size_t>(day)] = dayBells;
    }
    int &shortest = p.shortest;
    for (const int i : ruleIds) {
        const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
        if (!r.hard || !ruleInForce(r, m.week()))
            continue;
        if (r.kind == RuleKind::Slots) {
            for (int day = 1; day <= days; ++day) {
                std::uint32_t allowed = 0;
                for (int bell = 1; bell <= bells; ++bell)
                    allowed |= r.hasSlot(day, bell) ? 1U << (bell - 1) : 0U;
                (r.startsOnly ? startCells : p.cells)[static_cast<std::size_t>(day)] &= allowed;
            }
        } else if (r.kind == RuleKind::Spacing && (!r.split.empty() || r.lengths != 0)) {
            // A rule's shortest block is the smallest part of its split, or else the lowest bit
            // set in lengths, where the bit index is taken as the length. The largest of these
            // over all rules wins, and blocks comes from the last rule that has a split.
            const int least = !r.split.empty() ? *std::min_element(r.split.begin(), r.split.end())
                                               : std::countr_zero(r.lengths);
            shortest = std::max(shortest, least);
            if (!r.split.empty())
                p.blocks = static_cast<int>(r.split.size());
        } else {
            continue;
        }
        p.rules.push_back(i);
    }
    for (int day = 1; day <= days; ++day) {
        const std::uint32_t cells = p.cells[static_cast<std::size_t>(day)];
        std::uint32_t run = cells; // bit b: the cells b..b + shortest - 1 are all free
        // With cells 0b01110 and shortest 2, cells >> 1 is 0b00111 and the and of the two is
        // 0b00110. So blocks of two can start at bells 2 and 3.
        for (int k = 1; k < shortest; ++k)
            run &= cells >> k;
        p.starts[static_cast<std::size_t>(day)] = run & startCells[static_cast<std::size_t>(day)];
    }
    return p;
}

bool anyCell(const DayMasks &masks)
{
    return std::any_of(masks.begin(), masks.end(), [](std::uint32_t m) { return m != 0; });
}

std::string codesText(const ScheduleData &d, const std::vector<CodeId> &codes)
{
    std::string text;
    for (std::size_t k = 0; k < codes.size(); ++k)
        text += (k == 0 ? "" : k + 1 == codes.size() ? " and " : ", ") + quoted(d, codes[k]);
    return text;
}

// Appends each rule of `rules` that is not yet in `to`, keeping the order in which rules first
// appear.
void addRules(std::vector<int> &to, const std::vector<int> &rules)
{
    for (const int i : rules) {
        if (std::find(to.begin(), to.end(), i) == to.end())
            to.push_back(i);
    }
}

// The relations between the events of the week that no placement can keep: events that must
// start together, lie on the same days or follow each other where their slots, lengths and
// bookings leave no room for it, orders that go round in a circle or against the slots, and
// events kept apart with more periods than their slots hold.
void relationVerdicts(const ScheduleData &d, const WeekMatrix &m,
                      const std::vector<std::vector<int>> &byCode, int days, int bells,
                      std::vector<RuleVerdict> &out)
{
    const auto &list = d.rules.list;
    const int week = m.week();
    // Places are computed once per event, on first use, and then shared by all the checks below.
    // Codes beyond byCode use an empty rule list, so only bookings shape their places.
    std::map<CodeId, Places> places;
    const auto placesFor = [&](CodeId e) -> const Places & {
        auto at = places.find(e);
        if (at == places.end()) {
            static const std::vector<int> none;
            at = places
                     .emplace(e,
                              placesOf(d, e < byCode.size() ? byCode[e] : none, m, e, days, bells))
                     .first;
        }
        return at->second;
    };
    // An event counts with its allowed periods only when the matrix lists it. Any other event
    // counts 0 and drops out of the relations.
    const auto periodsOf = [&](CodeId e) {
        const MatrixEvent *ev = m.event(e);
        return ev && ev->listed ? ev->allowed : 0;
    };
    // Builds a verdict from the relation rule together with the rules that shaped each event's
    // places, since together they leave no room. Its text reads "codes can never <what> in week w:
    // <rules> leave <leaves>."
    const auto verdict = [&](RuleVerdict::Kind kind, int rule, const std::vector<CodeId> &codes,
                             int need, int room, const std::string &what,
                             const std::string &leaves) {
        RuleVerdict v{kind, {rule}, codes, week, need, room, {}};
        for (const CodeId e : codes)
            addRules(v.rules, placesFor(e).rules);
        v.text = codesText(d, codes) + " can never " + what + " in week " + std::to_string(week) +
                 ": " + rulesText(d, v.rules) + " leave " + leaves + ".";
        out.push_back(std::move(v));
    };

    // The events that end their groups' day, and whether two events share a group (a resource
    // of the first category, as the rule counts it).
    std::map<CodeId, int> endsDay;
    // Each event that a hard EndsDay rule in force reaches maps to the first such rule, since
    // emplace keeps an entry that already exists.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        if (r.hard && r.kind == RuleKind::EndsDay && ruleInForce(r, week))
            for (const CodeId e : codesReached(d, r))
                endsDay.emplace(e, static_cast<int>(i));
    }
    // Two events share a group when some non-event member of category 1 is in both of their
    // collections.
    const auto shareGroup = [&](CodeId a, CodeId b) {
        const std::vector<CodeId> others = memberCodes(collectionOf(d, b));
        for (const CodeId g : memberCodes(collectionOf(d, a))) {
            if (!d.codes[g].isEvent() && categoryOf(d, g) == 1 &&
                std::ranges::find(others, g) != others.end())
                return true;
        }
        return false;
    };
    // Two events of one group that both end its day can never lie on the same day, and an event
    // that ends its group's day can have no event of the group directly after it.
    const auto endsDayClash = [&](int rule, CodeId first, CodeId second, bool bothEnd,
                                  const std::string &how) {
        const auto a = endsDay.find(first), b = endsDay.find(second);
        if (a == endsDay.end() || (bothEnd && b == endsDay.end()) || !shareGroup(first, second))
            return;
        RuleVerdict v{
            RuleVerdict::Kind::Contradiction, {rule, a->second}, {first, second}, week, 0, 0, {}};
        if (bothEnd)
            addRules(v.rules, {b->second});
        v.text = codesText(d, v.codes) + " can never " + how + " in week " + std::to_string(week) +
                 ": " + rulesText(d, v.rules) + " ask for it while they share a group.";
        out.push_back(std::move(v));
    };

    // The orders of the week, as edges between events with periods.
    std::vector<std::pair<CodeId, CodeId>> edges;
    std::vector<int> edgeRules;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        // EndsDay rules feed the map above; they become neither an edge nor a verdict of their
        // own.
        if (!r.hard || !isRelation(r.kind) || r.kind == RuleKind::EndsDay || !ruleInForce(r, week))
            continue;
        const std::vector<CodeId> reached = codesReached(d, r);
        const int rule = static_cast<int>(i);
        // A pair binds its first two events; the others bind those with periods this week.
        std::vector<CodeId> events;
        if (r.kind == RuleKind::Consecutive || r.kind == RuleKind::Ordered) {
            if (reached.size() >= 2 && periodsOf(reached[0]) > 0 && periodsOf(reached[1]) > 0)
                events = {reached[0], reached[1]};
        } else {
            std::copy_if(reached.begin(), reached.end(), std::back_inserter(events),
                         [&](CodeId e) { return periodsOf(e) > 0; });
        }
        // A relation with fewer than two events that have periods binds nothing this week.
        if (events.size() < 2)
            continue;
        switch (r.kind) {
        case RuleKind::SameStart: {
            // The starts of all events are intersected day by day. Index 0 and the days past
            // `days` stay 0, so anyCell sees only real days.
            DayMasks common{};
            for (int day = 1; day <= days; ++day)
                common[static_cast<std::size_t>(day)] = ~0U;
            int blocks = 0;
            bool blocksDiffer = false;
            for (const CodeId e : events) {
                const Places &p = placesFor(e);
                for (int day = 1; day <= days; ++day)
                    common[static_cast<std::size_t>(day)] &=
                        p.starts[static_cast<std::size_t>(day)];
                // Events without a split impose no block count. Two events whose splits differ in
                // count can never start together.
                if (p.blocks != 0) {
                    blocksDiffer = blocksDiffer || (blocks != 0 && blocks != p.blocks);
                    blocks = p.blocks;
                }
            }
            if (blocksDiffer)
                verdict(RuleVerdict::Kind::Contradiction, rule, events, 0, 0, "start together",
                        "them different numbers of blocks");
            else if (!anyCell(common))
                verdict(RuleVerdict::Kind::Contradiction, rule, events, 0, 0, "start together",
                        "no slot where all of them can start");
            break;
        }
        case RuleKind::SameDay: {
            unsigned common = ~0U;
            for (const CodeId e : events) {
                // A day counts for an event when some block of the event's shortest length can
                // start on it; day d is bit d - 1.
                unsigned daysOf = 0;
                for (int day = 1; day <= days; ++day)
                    daysOf |= placesFor(e).starts[static_cast<std::size_t>(day)] != 0
                                  ? 1U << (day - 1)
                                  : 0U;
                common &= daysOf;
            }
            if (common == 0)
                verdict(RuleVerdict::Kind::Contradiction, rule, events, 0, 0,
                        "lie on the same days", "no day where all of them can lie");
            else if (events.size() == 2)
                endsDayClash(rule, events[0], events[1], true,
                             "lie on the same days and each end the day");
            break;
        }
        case RuleKind::Consecutive: {
            // A block of the first that ends directly before a block of the second starts.
            const Places &a = placesFor(events[0]);
            const Places &b = placesFor(events[1]);
            bool fits = false;
            for (int day = 1; day <= days && !fits; ++day) {
                const auto k = static_cast<std::size_t>(day);
                // The cells a block of the first can end at.
                std::uint32_t ends = 0;
                // For each start of the first event, the free run from that start is length cells
                // long. A block starting there can end at any cell of the run from first +
                // shortest - 1 on. With cells 0..3 free, shortest 2 and a start at 0, the ends are
                // bits 1..3.
                for (std::uint32_t s = a.starts[k]; s != 0; s &= s - 1) {
                    const int first = std::countr_zero(s);
                    const int length = std::countr_one(a.cells[k] >> first);
                    const std::uint32_t block = ((1U << length) - 1U) << first;
                    ends |= block & ~((1U << (first + a.shortest - 1)) - 1U);
                }
                // A block of the second must start in the cell right after an end. Ends of 0b1110
                // shift to 0b11100, so a start at bit 2, 3 or 4 fits.
                fits = ((ends << 1) & b.starts[k]) != 0;
            }
            if (!fits)
                verdict(RuleVerdict::Kind::Contradiction, rule, {events[0], events[1]}, 0, 0,
                        "follow each other directly",
                        "no slot where the first ends directly before the second starts");
            else
                endsDayClash(rule, events[0], events[1], false,
                             "end the day and be followed directly");
            break;
        }
        case RuleKind::Ordered: {
            // Every Ordered pair becomes an edge for the circle check further down, whether or not
            // it fits the slots.
            edges.emplace_back(events[0], events[1]);
            edgeRules.push_back(rule);
            // The first cell the first event can take against the last the second can.
            const Places &a = placesFor(events[0]);
            const Places &b = placesFor(events[1]);
            // Positions are day * 32 + bit, so every cell of an earlier day ranks before every
            // cell of a later day. For example, day 2 bell 3 is 66 and day 2 bell 2 is 65, and 66
            // >= 65 leaves no room for the order. An event with no cells keeps 1 << 20 or -1, and
            // is reported too.
            int firstA = 1 << 20, lastB = -1;
            for (int day = 1; day <= days; ++day) {
                const auto k = static_cast<std::size_t>(day);
                if (a.cells[k] != 0)
                    firstA = std::min(firstA, day * 32 + std::countr_zero(a.cells[k]));
                if (b.cells[k] != 0)
                    lastB = std::max(lastB, day * 32 + 31 - std::countl_zero(b.cells[k]));
            }
            // An event ordered against itself is left out here. As an edge from itself, it shows
            // up as a circle below.
            if (events[0] != events[1] && firstA >= lastB)
                verdict(RuleVerdict::Kind::Contradiction, rule, {events[0], events[1]}, 0, 0,
                        "come one before the other",
                        "the first no slot before the last slot of the second");
            break;
        }
        case RuleKind::DaysApart: {
            // Each event takes a day at least, and two of them lie a days apart at least.
            const int room = r.a > 0 ? 1 + (days - 1) / r.a : static_cast<int>(events.size());
            const int need = static_cast<int>(events.size());
            if (need > room)
                verdict(RuleVerdict::Kind::TooFewSlots, rule, events, need, room,
                        "lie " + std::to_string(r.a) + " days apart",
                        "room for " + std::to_string(room) + " of them in " + std::to_string(days) +
                            " days");
            break;
        }
        case RuleKind::NotOverlapping: {
            // room counts once each cell that at least one of the events may take. need sums their
            // periods, which this rule keeps in separate cells.
            int need = 0, room = 0;
            for (int day = 1; day <= days; ++day) {
                std::uint32_t any = 0;
                for (const CodeId e : events)
                    any |= placesFor(e).cells[static_cast<std::size_t>(day)];
                room += std::popcount(any);
            }
            for (const CodeId e : events)
                need += periodsOf(e);
            if (need > room)
                verdict(RuleVerdict::Kind::TooFewSlots, rule, events, need, room,
                        "lie apart with their " + std::to_string(need) + " periods",
                        std::to_string(room) + " slots for them");
            break;
        }
        default:
            break;
        }
    }

    // Orders in a circle: the events that each come before the next, back to the first.
    std::vector<CodeId> nodes;
    for (const auto &[from, to] : edges) {
        for (const CodeId e : {from, to}) {
            if (std::find(nodes.begin(), nodes.end(), e) == nodes.end())
                nodes.push_back(e);
        }
    }
    std::sort(nodes.begin(), nodes.end());
    const std::size_t n = nodes.size();
    const auto index = [&](CodeId e) {
        return static_cast<std::size_t>(std::lower_bound(nodes.begin(), nodes.end(), e) -
                                        nodes.begin());
    };
    // reach[i][j]: j comes after i through one order or more.
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (const auto &[from, to] : edges)
        reach[index(from)][index(to)] = true;
    // Transitive closure: after step k, reach[i][j] holds when some path from i to j passes only
    // through nodes 0..k. An event lies on a circle when it reaches itself.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i)
            if (reach[i][k])
                for (std::size_t j = 0; j < n; ++j)
                    if (reach[k][j])
                        reach[i][j] = true;
    std::vector<bool> reported(n, false);
    // Each circle is reported once. It is made of the events that both reach i and are reached
    // from it, and all of them are marked as reported. Its rules are those of the edges whose two
    // ends both lie in that circle.
    for (std::size_t i = 0; i < n; ++i) {
        if (reported[i] || !reach[i][i])
            continue;
        std::vector<CodeId> circle;
        for (std::size_t j = 0; j < n; ++j) {
            if (reach[i][j] && reach[j][i]) {
                circle.push_back(nodes[j]);
                reported[j] = true;
            }
        }
        RuleVerdict v{RuleVerdict::Kind::Contradiction, {}, circle, week, 0, 0, {}};
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const std::size_t from = index(edges[k].first), to = index(edges[k].second);
            if (reach[i][from] && reach[from][i] && reach[i][to] && reach[to][i])
                v.rules.push_back(edgeRules[k]);
        }
        v.text = codesText(d, circle) + " can never come in order in week " + std::to_string(week) +
                 ": " + rulesText(d, v.rules) + " order them in a circle.";
        out.push_back(std::move(v));
    }
}

// Room rules that no room can keep: a home room that is no room of the rooms category or too
// small for the groups of the resource's events, and events whose choice of rooms (or, without
// a choice, every room) seats fewer than their groups while a rule wants the seats.
void roomVerdicts(const ScheduleData &d, const std::vector<std::vector<int>> &byCode,
                  std::vector<RuleVerdict> &out)
{
    const auto &list = d.rules.list;
    std::vector<CodeId> rooms;
    // Walks codes from 1 until validCode fails and keeps every non-event code of the rooms
    // category.
    for (CodeId c = 1; validCode(d, c); ++c) {
        if (!d.codes[c].isEvent() && categoryOf(d, c) == d.roomsCategory)
            rooms.push_back(c);
    }
    const auto groupSeats = [&](CodeId e) { return seats(d, e, 1); };
    for (std::size_t c = 1; c < byCode.size(); ++c) {
        const auto code = static_cast<CodeId>(c);
        // choice and capacity keep the last hard RoomChoice and RoomCapacity rule of the code; -1
        // means there is none.
        int choice = -1, capacity = -1;
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            // Only the first room of a home room rule is checked. A code that is no room gives a
            // contradiction, shown as # and its number when the code is not valid, and the loop
            // moves on to the next rule.
            if (r.kind == RuleKind::HomeRoom && !r.rooms.empty()) {
                // A home room holds the resource's events, soft or hard.
                const CodeId home = r.rooms[0];
                if (!validCode(d, home) || d.codes[home].isEvent() ||
                    categoryOf(d, home) != d.roomsCategory) {
                    RuleVerdict v{RuleVerdict::Kind::Contradiction, {i}, {code}, 0, 0, 0, {}};
                    v.text = quoted(d, code) + ": the home room of " + ruleRef(d, i) + ", " +
                             (validCode(d, home) ? quoted(d, home) : "#" + std::to_string(home)) +
                             ", is no room.";
                    out.push_back(std::move(v));
                    continue;
                }
                int need = 0;
                // need is the largest group seat count over the resource's events. The events come
                // from eventsOfResource, with a cursor that starts past the clamped number of
                // collection entries, until it returns 0.
                int cursor = std::clamp(d.collectionEntryCount, 0, MaxCollectionEntries) + 1;
                while (const CodeId ev = eventsOfResource(d, code, cursor))
                    need = std::max(need, groupSeats(ev));
                if (need > seats(d, home)) {
                    RuleVerdict v{
                        RuleVerdict::Kind::TooFewSeats, {i}, {code}, 0, need, seats(d, home), {}};
                    v.text = quoted(d, code) + ": the home room " + quoted(d, home) + " of " +
                             ruleRef(d, i) + " seats " + std::to_string(v.room) +
                             ", but an event of it has " + std::to_string(need) + " in its groups.";
                    out.push_back(std::move(v));
                }
            } else if (r.hard && r.kind == RuleKind::RoomChoice) {
                choice = i;
            } else if (r.hard && r.kind == RuleKind::RoomCapacity) {
                capacity = i;
            }
        }
        // The seat check needs a hard capacity rule and applies only to events. Other resources
        // get only the home room check above.
        if (capacity < 0 || !d.codes[c].isEvent())
            continue;
        const std::vector<CodeId> candidates =
            choice >= 0 ? std::vector<CodeId>(list[static_cast<std::size_t>(choice)].rooms.begin(),
                                              list[static_cast<std::size_t>(choice)].rooms.end())
                        : rooms;
        int most = 0;
        for (const CodeId room : candidates)
            most = std::max(most, seats(d, room));
        const int need = groupSeats(code);
        // Without a choice, every room of the rooms category is a candidate. An empty candidate
        // list gives no verdict, and a need equal to the largest room fits.
        if (candidates.empty() || need <= most)
            continue;
        RuleVerdict v{RuleVerdict::Kind::TooFewSeats, {capacity}, {code}, 0, need, most, {}};
        if (choice >= 0)
            v.rules.push_back(choice);
        v.text = quoted(d, code) + " has " + std::to_string(need) + " in its groups, but " +
                 (choice >= 0 ? "no room of the choice" : std::string("no room")) + " of " +
                 rulesText(d, v.rules) + " seats more than " + std::to_string(most) + ".";
        out.push_back(std::move(v));
    }
}

} // namespace

// Names the verdict kinds; a value outside the enum gives an empty view.
std::string_view verdictKindName(RuleVerdict::Kind kind)
{
    switch (kind) {
    case RuleVerdict::Kind::Broken:
        return "broken";
    case RuleVerdict::Kind::TooFewSlots:
        return "too-few-slots";
    case RuleVerdict::Kind::Contradiction:
        return "contradiction";
    case RuleVerdict::Kind::TooFewSeats:
        return "too-few-seats";
    }
    return {};
}

std::vector<RuleVerdict> ruleVerdicts(ScheduleData &d)
{
    std::vector<RuleVerdict> out;
    const auto &list = d.rules.list;
    // With no rules at all there is nothing to check, not even room rules.
    if (list.empty())
        return out;

    // Contradictions.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Disabled rules are skipped here. The text from ruleProblem follows the rule number.
        if (!list[i].enabled)
            continue;
        if (const std::string problem = ruleProblem(d, list[i]); !problem.empty()) {
            RuleVerdict v{RuleVerdict::Kind::Contradiction, {static_cast<int>(i)}, {}, 0, 0, 0, {}};
            v.text = "Rule " + std::to_string(i + 1) + " cannot hold: " + problem;
            out.push_back(std::move(v));
        }
    }
    const auto byCode = effectiveRules(d);
    for (std::size_t c = 1; c < byCode.size(); ++c) {
        // The highest fewest and the lowest most of each pair of limits, with their rules.
        struct Bound
        {
            int value;
            int rule;
        };
        // A bound is unset while it holds -1 for a fewest or 1 << 20 for a most, with rule -1. A
        // DaysPerWeek rule gives both bounds: b is the fewest days and a the most days, each
        // unless it is RuleNoLimit.
        Bound minDay{-1, -1}, maxDay{1 << 20, -1}, minDays{-1, -1}, maxDays{1 << 20, -1};
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            if (!r.hard)
                continue;
            if (r.kind == RuleKind::MinPerDay && r.a > minDay.value)
                minDay = {r.a, i};
            if (r.kind == RuleKind::MaxPerDay && r.a < maxDay.value)
                maxDay = {r.a, i};
            if (r.kind == RuleKind::DaysPerWeek && r.b != RuleNoLimit && r.b > minDays.value)
                minDays = {r.b, i};
            if (r.kind == RuleKind::DaysPerWeek && r.a != RuleNoLimit && r.a < maxDays.value)
                maxDays = {r.a, i};
        }
        const auto clash = [&](const Bound &low, const Bound &high, const char *what) {
            // A clash needs both bounds set, the fewest above the most, and two different rules,
            // so a single rule is never matched against itself here. For example, MinPerDay 5 and
            // MaxPerDay 4 read "at least 5 and at most 4".
            if (low.rule < 0 || high.rule < 0 || low.value <= high.value || low.rule == high.rule)
                return;
            RuleVerdict v{RuleVerdict::Kind::Contradiction,
                          {low.rule, high.rule},
                          {static_cast<CodeId>(c)},
                          0,
                          low.value,
                          high.value,
                          {}};
            v.text = quoted(d, static_cast<CodeId>(c)) + ": " + rulesText(d, v.rules) +
                     " ask for at least " + std::to_string(low.value) + " and at most " +
                     std::to_string(high.value) + " " + what + ".";
            out.push_back(std::move(v));
        };
        clash(minDay, maxDay, "periods a day");
        clash(minDays, maxDays, "days a week");
    }

    // Days and bells are clamped into 1..MaxDays and 1..MaxBells. With 32 bells or more, dayBells
    // has every bit set.
    const int days = std::clamp(usedDays(d), 1, MaxDays);
    const int bells = std::clamp(usedBells(d), 1, MaxBells);
    const std::uint32_t dayBells = bells >= 32 ? ~0U : (1U << bells) - 1U;
    // Saved here and put back before returning, so d.modified ends as it was on entry.
    const bool modified = d.modified;
    bool roomRulesDone = false;
    WeekMatrix m;
    for (int week = 1; week <= calendarWeeks(d); ++week) {
        // One matrix is rebuilt for each calendar week. Weeks with neither events nor rows are
        // skipped.
        m.build(d, week);
        if (m.weekEvents().empty() && m.rowCount() == 0)
            continue;
        const RuleEvaluator eval(d, m);

        // Hard rules broken now, one verdict per rule and code of the week. A fewest (periods a
        // day, days a week) is only broken once every period of the resource's week is placed:
        // before that the week is unfinished, not wrong.
        std::vector<bool> unfinished(static_cast<std::size_t>(m.rowCount()) + 1, false);
        // A resource's row is unfinished when any event on it has fewer periods placed than
        // allowed.
        for (const CodeId e : m.weekEvents()) {
            if (m.event(e)->placed < m.event(e)->allowed)
                for (const std::uint16_t row : m.event(e)->rows)
                    unfinished[row] = true;
        }
        // A fewest that is broken on an unfinished row is not reported. MinPerDay is always
        // dropped there. DaysPerWeek is dropped when the working days do not exceed its most, so
        // only a breach by too many days counts. Rules not on resources give row 0 and are always
        // kept.
        const auto onlyUnfinished = [&](const RuleViolation &v) {
            const Rule &r = list[static_cast<std::size_t>(v.rule)];
            const int row = ruleOnResources(r.kind) ? m.rowOf(v.code) : 0;
            if (row == 0 || !unfinished[static_cast<std::size_t>(row)])
                return false;
            if (r.kind == RuleKind::MinPerDay)
                return true;
            if (r.kind != RuleKind::DaysPerWeek)
                return false;
            int working = 0;
            for (int day = 1; day <= days; ++day)
                working += m.eventMask(row, day) != 0 ? 1 : 0;
            return r.a == RuleNoLimit || working <= r.a;
        };
        // Amounts add up per rule and code. Violations with week 0 are taken only in the first
        // week that reaches the evaluator, so each appears once.
        std::map<std::pair<int, CodeId>, int> broken;
        for (const RuleViolation &v : eval.violations(m)) {
            if (v.hard && (v.week == week || (v.week == 0 && !roomRulesDone)) && !onlyUnfinished(v))
                broken[{v.rule, v.code}] += v.amount;
        }
        roomRulesDone = true;
        for (const auto &[key, amount] : broken) {
            const Rule &rule = list[static_cast<std::size_t>(key.first)];
            // Rules that are not relations, not on resources, and neither Slots nor Spacing get
            // week 0 and no week in their text.
            const bool everyWeek = !isRelation(rule.kind) && !ruleOnResources(rule.kind) &&
                                   rule.kind != RuleKind::Slots && rule.kind != RuleKind::Spacing;
            RuleVerdict v{RuleVerdict::Kind::Broken,
                          {key.first},
                          {key.second},
                          everyWeek ? 0 : week,
                          amount,
                          0,
                          {}};
            v.text = quoted(d, key.second) + " breaks " + ruleRef(d, key.first) +
                     (everyWeek ? "" : " in week " + std::to_string(week)) + " by " +
                     std::to_string(amount) + ": " + ruleSummary(rule) + ".";
            out.push_back(std::move(v));
        }

        // Periods of each resource with rules against the slots its bookings and rules leave.
        std::vector<int> periods(static_cast<std::size_t>(m.rowCount()) + 1, 0);
        // Each resource row sums the allowed periods of the week's events it takes part in.
        for (const CodeId e : m.weekEvents()) {
            for (const std::uint16_t row : m.event(e)->rows)
                periods[row] += m.event(e)->allowed;
        }
        for (int row = 1; row <= m.rowCount(); ++row) {
            const CodeId c = m.resourceOfRow(row);
            // Rows whose resource has no effective rules or no periods are not checked. A resource
            // is reported only when some rule limits its capacity and its periods exceed that
            // capacity.
            if (c >= byCode.size() || byCode[c].empty() ||
                periods[static_cast<std::size_t>(row)] == 0)
                continue;
            std::array<std::uint32_t, MaxDays + 1> free{};
            for (int day = 1; day <= days; ++day)
                free[static_cast<std::size_t>(day)] = dayBells & ~m.bookingMask(row, day);
            const Capacity cap = resourceCapacity(d, byCode[c], week, free, days, bells);
            // For example, 2 days with 6 free bells each and a MaxPerDay of 4 give a capacity of
            // 8, so 9 periods give a verdict.
            const int need = periods[static_cast<std::size_t>(row)];
            if (cap.rules.empty() || need <= cap.periods)
                continue;
            RuleVerdict v{
                RuleVerdict::Kind::TooFewSlots, cap.rules, {c}, week, need, cap.periods, {}};
            v.text = quoted(d, c) + " has " + std::to_string(need) + " periods to place in week " +
                     std::to_string(week) + ", but its bookings and " + rulesText(d, cap.rules) +
                     " leave " + std::to_string(cap.periods) + ".";
            out.push_back(std::move(v));
        }

        // Each event with rules: its periods against its allowed slots, its blocks against the
        // days its spacing leaves.
        for (const CodeId e : m.weekEvents()) {
            if (e >= byCode.size() || byCode[e].empty())
                continue;
            // need is the event's allowed periods this week. room stays -1 for rule kinds that are
            // not counted, and such rules are skipped at the end.
            const int need = m.event(e)->allowed;
            for (const int i : byCode[e]) {
                const Rule &r = list[static_cast<std::size_t>(i)];
                if (!r.hard || !ruleInForce(r, week))
                    continue;
                int room = -1;
                int wanted = need;
                const char *what = "periods";
                // A Slots rule that limits cells offers one cell per allowed day and bell. A
                // starts-only Slots rule is not counted.
                if (r.kind == RuleKind::Slots && !r.startsOnly) {
                    room = 0;
                    for (int day = 1; day <= days; ++day)
                        for (int bell = 1; bell <= bells; ++bell)
                            room += r.hasSlot(day, bell) ? 1 : 0;
                } else if (r.kind == RuleKind::Spacing) {
                    int split = 0;
                    for (const std::uint8_t n : r.split)
                        split += n;
                    // A split whose parts do not add up to the periods contradicts them, and this
                    // rule then gets no block count.
                    if (!r.split.empty() && split != need) {
                        RuleVerdict v{
                            RuleVerdict::Kind::Contradiction, {i}, {e}, week, need, split, {}};
                        v.text = quoted(d, e) + " has " + std::to_string(need) +
                                 " periods in week " + std::to_string(week) + ", but " +
                                 ruleRef(d, i) + " gives it as blocks of " + std::to_string(split) +
                                 ".";
                        out.push_back(std::move(v));
                        continue;
                    }
                    // The longest block is the highest bit set in lengths, or all the bells when
                    // lengths is empty. Blocks wanted are the split's parts, or need / longest
                    // rounded up: 7 periods with a longest of 3 give 3 blocks.
                    const int longest = r.lengths == 0 ? bells : 31 - std::countl_zero(r.lengths);
                    wanted = !r.split.empty() ? static_cast<int>(r.split.size())
                                              : (need + longest - 1) / std::max(longest, 1);
                    const int perDay = r.b == RuleNoLimit ? bells : r.b;
                    // With a days-apart value a of at least 1, the blocks fit on 1 + (days - 1) /
                    // a days, one block each. Otherwise they fit on every day, b per day, or all
                    // the bells when b is unlimited.
                    room = r.a != RuleNoLimit && r.a >= 1 ? 1 + (days - 1) / r.a : days * perDay;
                    what = "blocks";
                }
                if (room < 0 || wanted <= room)
                    continue;
                RuleVerdict v{RuleVerdict::Kind::TooFewSlots, {i}, {e}, week, wanted, room, {}};
                v.text = quoted(d, e) + " has " + std::to_string(wanted) + " " + what +
                         " to place in week " + std::to_string(week) + ", but " + ruleRef(d, i) +
                         " leaves room for " + std::to_string(room) + ".";
                out.push_back(std::move(v));
            }
        }

        // Relations are checked with the same week's matrix, after the week's other verdicts.
        relationVerdicts(d, m, byCode, days, bells, out);
    }
    // Room rules do not depend on the week, so they run once after all weeks.
    roomVerdicts(d, byCode, out);
    d.modified = modified;
    return out;
}

} // namespace quivra
