/*
 * Checks whether placing one block of an event's bells on a day keeps the rules of one mode, hard
 * or soft, which the constructor gathers once from the data set: per-resource time rules and
 * minimums, the event's own slot and spacing rules, and relations between events. check compares
 * each measure before and after the block in a PlacingWeek, so only breaches the block adds or
 * worsens are counted. allows stops at the first breach, breaches collects all of them, and cost
 * weighs them. keepsRepairable compares two whole weeks that differ on one day. The accessors
 * after it read spacing details for building blocks, and breachText puts collected breaches into
 * words.
 */
#include "optimise/rulefit.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/daymask.h"
#include "engine/rules.h"

#include <algorithm>
#include <bit>

namespace quivra {

namespace {

using daymask::bitsOf;
using daymask::gapsOf;
using daymask::longestRun;
using daymask::startsLate;
using daymask::startsOf;

// Bells fromBell..toBell as a mask, with bell b on bit b-1: bells 2..4 give 0b1110. The mask is
// empty when fromBell is below 1 or above toBell, and bells past MaxBells are dropped.
std::uint32_t intervalOf(const Rule &r)
{
    std::uint32_t interval = 0;
    for (int b = r.fromBell; b >= 1 && b <= r.toBell && b <= MaxBells; ++b)
        interval |= 1U << (b - 1);
    return interval;
}

// The bells the rule's slot grid allows on `day`, with bell b on bit b-1. The constructor stores
// this per day for Slots rules only.
std::uint32_t allowedOn(const Rule &r, int day)
{
    std::uint32_t mask = 0;
    for (int bell = 1; bell <= MaxBells; ++bell)
        if (r.hasSlot(day, bell))
            mask |= 1U << (bell - 1);
    return mask;
}

// The parts of an event's spacing rule over its cells of the week: days closer than the
// spacing, blocks above the most of a day, blocks of a length not allowed, blocks outside the
// split. Day parts are summed over the week.
std::array<int, 4> spacingParts(const Rule &r, const DayMasks &cells, int days)
{
    std::array<int, 4> parts{};
    // A copy of the split whose lengths are struck out as blocks use them, so each stated length
    // matches one block. Blocks left without a match count in parts[3].
    std::vector<int> split(r.split.begin(), r.split.end());
    int previous = 0;
    for (int day = 1; day <= days; ++day) {
        const std::uint32_t mask = cells[static_cast<std::size_t>(day)];
        if (mask == 0)
            continue;
        std::uint32_t starts = startsOf(mask);
        const int blocks = bitsOf(starts);
        if (r.a != RuleNoLimit) {
            // With a spacing of 2, two blocks on one day add (2-1)*2=2. A block on Tuesday after
            // one on Monday adds 2-(2-1)=1, and days at least 2 apart add nothing.
            int close = (blocks - 1) * r.a;
            if (previous != 0)
                close += std::max(r.a - (day - previous), 0);
            parts[0] += std::max(close, 0);
        }
        // previous holds the last worked day, so each day is measured only against the nearest
        // earlier one.
        previous = day;
        if (r.b != RuleNoLimit)
            parts[1] += std::max(blocks - r.b, 0);
        while (starts != 0) {
            const int s = std::countr_zero(starts);
            starts &= starts - 1;
            // The run of ones from bit s is the block's length. lengths is a mask with length n on
            // bit n, and a zero mask allows every length.
            const int length = std::countr_one(mask >> s);
            if (r.lengths != 0 && ((r.lengths >> length) & 1U) == 0)
                ++parts[2];
            if (!r.split.empty()) {
                const auto at = std::find(split.begin(), split.end(), length);
                if (at != split.end())
                    split.erase(at);
                else
                    ++parts[3];
            }
        }
    }
    return parts;
}

// Whether a block of `bells` on `day` comes too near the cells of another event of a days-apart
// rule: on a day fewer than its fewest days away, or on the same day fewer than its fewest free
// bells away.
bool tooNear(const Rule &r, const DayMasks &other, int day, std::uint32_t bells, int days)
{
    // The days within a-1 of `day`, clipped to the week: with a=2 and day 3 that is days 2..4.
    // With a=1 only the day itself is covered, and a of 0 or less covers none.
    for (int x = std::max(1, day - r.a + 1); x <= std::min(days, day + r.a - 1); ++x)
        if (other[static_cast<std::size_t>(x)] != 0)
            return true;
    // This same-day test is reached only when the day range found nothing; it looks at the other
    // event's cells on `day` inside daymask::within(bells, r.b).
    return r.b != RuleNoLimit && day >= 1 && day <= days &&
           (other[static_cast<std::size_t>(day)] & daymask::within(bells, r.b)) != 0;
}

} // namespace

PlacingRules::PlacingRules(const ScheduleData &d, int days, int bells, bool soft)
    : m_d(d), m_days(std::clamp(days, 1, MaxDays)), m_bells(std::clamp(bells, 1, MaxBells)),
      m_soft(soft)
{
    const auto &list = d.rules.list;
    const auto size = static_cast<std::size_t>(std::clamp(d.codeCount, 0, MaxCodes)) + 1;
    m_codeRules.resize(size);
    m_minimumRules.resize(size);
    m_relationsOf.resize(size);
    m_endsDayOf.resize(size);
    m_relationCodes.resize(list.size());
    m_allowed.resize(list.size());
    if (list.empty())
        return;
    // Slot masks are filled for every day up to MaxDays, so every week length can index them.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == RuleKind::Slots)
            for (int day = 1; day <= MaxDays; ++day)
                m_allowed[i][static_cast<std::size_t>(day)] = allowedOn(list[i], day);
    const auto byCode = effectiveRules(d);
    for (std::size_t c = 1; c < size && c < byCode.size(); ++c)
        for (const int i : byCode[c]) {
            const Rule &r = list[static_cast<std::size_t>(i)];
            if (r.hard == soft || !r.enabled)
                continue;
            // Minimums are kept only for codes that are not events: a fewest per day above zero,
            // or a fewest days a week (b) above zero. minimumsOf reads them; they are not part of
            // the time rules.
            if (!d.codes[c].isEvent() &&
                ((r.kind == RuleKind::MinPerDay && r.a > 0) ||
                 (r.kind == RuleKind::DaysPerWeek && r.b != RuleNoLimit && r.b > 0))) {
                m_minimumRules[c].push_back(i);
                m_hasMinimums = true;
                m_empty = false;
            }
            switch (r.kind) {
            case RuleKind::MaxPerDay:
            case RuleKind::MaxGaps:
            case RuleKind::MaxConsecutive:
            case RuleKind::EarlyStart:
            case RuleKind::IntervalLoad:
                break;
            // DaysPerWeek joins the time rules only when it states a most (a); its fewest (b) was
            // taken above.
            case RuleKind::DaysPerWeek:
                if (r.a == RuleNoLimit)
                    continue;
                break;
            // Slots and Spacing concern an event's own cells, so they are kept only for events.
            case RuleKind::Slots:
            case RuleKind::Spacing:
                if (!d.codes[c].isEvent())
                    continue;
                break;
            default:
                continue;
            }
            m_codeRules[c].push_back(i);
            m_empty = false;
        }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        if (r.hard == soft || !r.enabled || !isRelation(r.kind))
            continue;
        std::vector<CodeId> events = codesReached(d, r);
        // EndsDay is indexed by group, not by event: each member code of category 1 of an event it
        // reaches gets (event, rule), because check meets it while walking a block's resources.
        // m_empty clears as soon as the rule reaches an event, even when no group turns up.
        if (r.kind == RuleKind::EndsDay) {
            for (const CodeId e : events) {
                MemberList members = collectionOf(d, e);
                dropNoTimetable(d, members);
                for (const CodeId g : memberCodes(members))
                    if (g < size && categoryOf(d, g) == 1)
                        m_endsDayOf[g].emplace_back(e, static_cast<int>(i));
            }
            m_empty = m_empty && events.empty();
            continue;
        }
        // A relation needs two events, SameBell one; with fewer it is not indexed.
        if (events.size() < (r.kind == RuleKind::SameBell ? 1U : 2U))
            continue;
        // The back() test keeps one rule from being listed twice for an event that codesReached
        // names twice in a row.
        for (const CodeId e : events)
            if (e < size && (m_relationsOf[e].empty() || m_relationsOf[e].back() != int(i)))
                m_relationsOf[e].push_back(static_cast<int>(i));
        m_relationCodes[i] = std::move(events);
        m_empty = false;
    }
}

// True when the block breaks no rule of this mode; with no rules at all the check is skipped.
bool PlacingRules::allows(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                          std::span<const CodeId> resources, int day, std::uint32_t bells) const
{
    return m_empty || check(v, week, e, own, resources, day, bells, nullptr);
}

// Appends every breach of the block to `out` without clearing it first.
void PlacingRules::breaches(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                            std::span<const CodeId> resources, int day, std::uint32_t bells,
                            std::vector<PlacingBreach> &out) const
{
    if (!m_empty)
        check(v, week, e, own, resources, day, bells, &out);
}

bool PlacingRules::check(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                         std::span<const CodeId> resources, int day, std::uint32_t bells,
                         std::vector<PlacingBreach> *out) const
{
    // A day outside the week, or an empty block, is taken as breaking nothing.
    if (day < 1 || day > m_days || bells == 0)
        return true;
    const auto dd = static_cast<std::size_t>(day);
    const auto &list = m_d.rules.list;
    bool ok = true;
    // Each breach counts at least 1. Without `out`, the false result makes the caller return false
    // at once, so allows stops at the first breach; with `out`, the check goes on and collects
    // every breach.
    auto breach = [&](int rule, CodeId code, int onDay, int amount) {
        ok = false;
        if (out)
            out->push_back({rule, code, onDay, std::max(amount, 1), bells});
        return out != nullptr; // go on only when every breach is wanted
    };
    // The event's cells after the block, used for its own rules and its relations.
    DayMasks after = own;
    after[dd] |= bells;

    // The resources' time rules.
    DayMasks was{};
    DayMasks now{};
    for (std::size_t k = 0; k < resources.size(); ++k) {
        const CodeId r = resources[k];
        // Codes out of range and resources already listed earlier in the span are skipped, so a
        // repeated resource is checked once.
        if (r >= m_codeRules.size() ||
            std::find(resources.begin(), resources.begin() + static_cast<std::ptrdiff_t>(k), r) !=
                resources.begin() + static_cast<std::ptrdiff_t>(k))
            continue;
        const auto &rules = m_codeRules[r];
        // The day's cells at once, the other days only when a rule of the week asks.
        bool haveWeek = false;
        // Fills the days other than `day` at most once per resource, with the resource's periods
        // plus the event's own cells. now equals was on those days because the block touches only
        // `day`.
        auto wholeWeek = [&] {
            if (haveWeek)
                return;
            haveWeek = true;
            for (int x = 1; x <= m_days; ++x) {
                const auto xx = static_cast<std::size_t>(x);
                if (x != day)
                    was[xx] = now[xx] = v.resourceDay(r, x) | own[xx];
            }
        };
        if (!rules.empty()) {
            was[dd] = v.resourceDay(r, day) | own[dd];
            now[dd] = was[dd] | bells;
        }
        // The resource's booked cells of a day: no free time of it, but no periods either.
        const auto booked = [&](int x) {
            const auto xx = static_cast<std::size_t>(x);
            // The block's bells are taken out of the busy cells as well, so they do not count as
            // booked after placing.
            return v.resourceBusy(r, x) &
                   ~(v.resourceDay(r, x) | own[xx] | (x == day ? bells : 0U));
        };
        for (const int i : rules) {
            const Rule &rule = list[static_cast<std::size_t>(i)];
            if (!ruleInForce(rule, week))
                continue;
            // Each rule below tests a worsening, not a state: a measure already over its limit is
            // reported only when the block raises it. For example, at most 6 a day with 6 periods
            // already placed: a 1-bell block makes 7, a breach by 1.
            const std::uint32_t before = was[dd], later = now[dd];
            switch (rule.kind) {
            case RuleKind::MaxPerDay:
                if (bitsOf(later) > rule.a && bitsOf(later) > bitsOf(before) &&
                    !breach(i, r, day, bitsOf(later) - rule.a))
                    return false;
                break;
            case RuleKind::DaysPerWeek:
                // Only a block on a day with no periods can add a working day. The count over the
                // week includes the new day.
                if (before == 0) {
                    wholeWeek();
                    int working = 0;
                    for (int x = 1; x <= m_days; ++x)
                        working += now[static_cast<std::size_t>(x)] != 0 ? 1 : 0;
                    // Day 0 marks a breach of the whole week.
                    if (working > rule.a && !breach(i, r, 0, working - rule.a))
                        return false;
                }
                break;
            // a caps the gaps in one day and b the gaps over the week. Both are tested only when
            // the block raises the day's gaps; booked cells are passed to gapsOf beside the
            // periods.
            case RuleKind::MaxGaps: {
                const std::uint32_t dayBooked = booked(day);
                const int g0 = gapsOf(before, dayBooked), g1 = gapsOf(later, dayBooked);
                if (g1 <= g0)
                    break;
                if (rule.a != RuleNoLimit && g1 > rule.a && !breach(i, r, day, g1 - rule.a))
                    return false;
                if (rule.b != RuleNoLimit) {
                    wholeWeek();
                    int total = 0;
                    for (int x = 1; x <= m_days; ++x)
                        total += gapsOf(now[static_cast<std::size_t>(x)], booked(x));
                    if (total > rule.b && !breach(i, r, 0, total - rule.b))
                        return false;
                }
                break;
            }
            case RuleKind::MaxConsecutive:
                if (longestRun(later) > rule.a && longestRun(later) > longestRun(before) &&
                    !breach(i, r, day, longestRun(later) - rule.a))
                    return false;
                break;
            // The rule is tested only when the block turns the day late by startsLate. The week
            // may then have at most a late days, with a negative a counting as 0.
            case RuleKind::EarlyStart: {
                const std::uint32_t dayBooked = booked(day);
                const bool lateBefore = startsLate(before, dayBooked);
                const bool lateAfter = startsLate(later, dayBooked);
                if (!lateAfter || lateBefore)
                    break;
                wholeWeek();
                int late = 0;
                for (int x = 1; x <= m_days; ++x)
                    late += startsLate(now[static_cast<std::size_t>(x)], booked(x)) ? 1 : 0;
                if (late > std::max<int>(rule.a, 0) &&
                    !breach(i, r, day, late - std::max<int>(rule.a, 0)))
                    return false;
                break;
            }
            // a caps the periods a day inside the interval and b the days with any period there.
            // The day count can rise only when the day had none in the interval before, hence the
            // n0 == 0 test.
            case RuleKind::IntervalLoad: {
                const std::uint32_t interval = intervalOf(rule);
                const int n0 = bitsOf(before & interval), n1 = bitsOf(later & interval);
                if (n1 <= n0)
                    break;
                if (rule.a != RuleNoLimit && n1 > rule.a && !breach(i, r, day, n1 - rule.a))
                    return false;
                if (rule.b != RuleNoLimit && n0 == 0) {
                    wholeWeek();
                    int days = 0;
                    for (int x = 1; x <= m_days; ++x)
                        days += (now[static_cast<std::size_t>(x)] & interval) != 0 ? 1 : 0;
                    if (days > rule.b && !breach(i, r, 0, days - rule.b))
                        return false;
                }
                break;
            }
            default:
                break;
            }
        }
        // The minimums: the block may not put them out of reach.
        if (Minimums mins; minimumsOf(r, week, mins)) {
            wholeWeek();
            was[dd] = v.resourceDay(r, day) | own[dd];
            now[dd] = was[dd] | bells;
            const int n0 = bitsOf(was[dd]), n1 = bitsOf(now[dd]);
            // The breach names the per-day rule when one is in force, otherwise the days rule.
            const int rule = mins.perDayRule >= 0 ? mins.perDayRule : mins.daysRule;
            // A started day must still be able to reach its fewest within its free cells.
            if (mins.perDay > 0) {
                const std::uint32_t busy = v.resourceBusy(r, day) | own[dd];
                const int free0 = m_bells - bitsOf(busy);
                const int free1 = m_bells - bitsOf(busy | bells);
                // An empty day owes nothing before the block when free days are allowed. Example:
                // fewest 4 a day, 8 bells, 6 booked, an empty day given a 1-bell block: short1=3
                // exceeds free1=1 while short0=0 fits free0=2, a breach by 2.
                const int short0 = n0 > 0 || !mins.freeDays ? mins.perDay - n0 : 0;
                const int short1 = mins.perDay - n1;
                if (short1 > free1 && short0 <= free0 &&
                    !breach(mins.perDayRule, r, day, short1 - free1))
                    return false;
            }
            // A negative resourceLeft skips this test.
            if (const int left = v.resourceLeft(r); left >= 0) {
                // The resource's periods still to place count the event's periods that `v`
                // does not show as placed yet.
                int ahead = 0;
                const DayMasks shown = v.eventCells(e);
                for (int x = 1; x <= m_days; ++x)
                    ahead += bitsOf(own[static_cast<std::size_t>(x)] &
                                    ~shown[static_cast<std::size_t>(x)]);
                // Both counts are clamped at 0; left1 also takes the block's bells off what is
                // still to place.
                const int left0 = std::max(left - ahead, 0);
                const int left1 = std::max(left0 - bitsOf(bells), 0);
                const int s0 = shortfall(mins, was, left0), s1 = shortfall(mins, now, left1);
                // Only a growing shortfall counts, by how much it grows. The day is named only
                // when a per-day rule is in force; otherwise it is 0.
                if (s1 > s0 && !breach(rule, r, mins.perDayRule >= 0 ? day : 0, s1 - s0))
                    return false;
            }
        }
        // The end of the groups' day.
        if (r < m_endsDayOf.size())
            for (const auto &[owner, i] : m_endsDayOf[r]) {
                if (!ruleInForce(list[static_cast<std::size_t>(i)], week))
                    continue;
                // When the owner is the event being placed, its cells come from `own`, because v
                // may not show them yet.
                const DayMasks cells = owner == e ? own : v.eventCells(owner);
                const std::uint32_t row = v.resourceDay(r, day) | own[dd];
                // The day is broken when the row has a cell after the owner's last cell that is
                // not the owner's. For a last cell on bit 3, (2<<3)-1 = 0b1111, so `later` is bit
                // 4 and up.
                auto broken = [](std::uint32_t ownerCells, std::uint32_t rowCells) {
                    if (ownerCells == 0)
                        return false;
                    const std::uint32_t later = ~((2U << (31 - std::countl_zero(ownerCells))) - 1U);
                    return (rowCells & later & ~ownerCells) != 0;
                };
                const std::uint32_t ownerAfter = cells[dd] | (owner == e ? bells : 0U);
                // A breach, by 1, only when the block turns a day that ended with the owner into
                // one with later cells.
                if (broken(ownerAfter, row | bells) && !broken(cells[dd], row) &&
                    !breach(i, owner, day, 1))
                    return false;
            }
    }

    // The event's own time rules.
    if (e < m_codeRules.size())
        for (const int i : m_codeRules[e]) {
            const Rule &rule = list[static_cast<std::size_t>(i)];
            if (!ruleInForce(rule, week))
                continue;
            // Cells outside the allowed mask are counted, or with startsOnly the block starts
            // outside it; the breach is the increase.
            if (rule.kind == RuleKind::Slots) {
                const std::uint32_t allowed = m_allowed[static_cast<std::size_t>(i)][dd];
                const std::uint32_t c0 = rule.startsOnly ? startsOf(own[dd]) : own[dd];
                const std::uint32_t c1 = rule.startsOnly ? startsOf(after[dd]) : after[dd];
                const int n0 = bitsOf(c0 & ~allowed), n1 = bitsOf(c1 & ~allowed);
                if (n1 > n0 && !breach(i, e, day, n1 - n0))
                    return false;
            } else if (rule.kind == RuleKind::Spacing) {
                // The four parts are compared in order and only the first that grows is reported.
                // The split part, index 3, is reported as a week breach.
                const auto p0 = spacingParts(rule, own, m_days);
                const auto p1 = spacingParts(rule, after, m_days);
                for (std::size_t k = 0; k < p0.size(); ++k)
                    if (p1[k] > p0[k]) {
                        if (!breach(i, e, k == 3 ? 0 : day, p1[k] - p0[k]))
                            return false;
                        break;
                    }
            }
        }

    // Relations with other events.
    if (e < m_relationsOf.size())
        for (const int i : m_relationsOf[e]) {
            const Rule &rule = list[static_cast<std::size_t>(i)];
            if (!ruleInForce(rule, week))
                continue;
            const auto &codes = m_relationCodes[static_cast<std::size_t>(i)];
            bool broken = false;
            switch (rule.kind) {
            // Broken when any partner has a cell among the block's bells on the day.
            case RuleKind::NotOverlapping:
                for (const CodeId x : codes)
                    if (x != e && (v.eventCells(x)[dd] & bells) != 0)
                        broken = true;
                break;
            case RuleKind::SameBell: {
                // Every block placed so far, of e or the others, starts at the block's bell.
                const std::uint32_t start = startsOf(after[dd]) & ~startsOf(own[dd]);
                for (const CodeId x : codes) {
                    const DayMasks cells = x == e ? own : v.eventCells(x);
                    for (int y = 1; y <= m_days && !broken; ++y)
                        broken = start != 0 &&
                                 (startsOf(cells[static_cast<std::size_t>(y)]) & ~start) != 0;
                }
                break;
            }
            // Each partner's cells go through tooNear; the first partner that is too near settles
            // it.
            case RuleKind::DaysApart:
                for (const CodeId x : codes)
                    if (x != e && !broken)
                        broken = tooNear(rule, v.eventCells(x), day, bells, m_days);
                break;
            case RuleKind::Ordered: {
                // codes[0] is read as the first event and codes[1] as the second. Bit numbers are
                // the bell less one.
                const CodeId first = codes[0], second = codes[1];
                if (e != first && e != second)
                    break;
                const DayMasks other = v.eventCells(e == first ? second : first);
                for (int x = 1; x <= m_days && !broken; ++x) {
                    const std::uint32_t o = other[static_cast<std::size_t>(x)];
                    if (o == 0)
                        continue;
                    if (e == first) {
                        // Every cell of the second must lie after the block.
                        const int lastNew = 31 - std::countl_zero(bells);
                        // For example, a block on bits 2..3 while the second's earliest cell that
                        // day is bit 3: countr_zero(o)=3 is not above lastNew=3, so the rule is
                        // broken.
                        broken = x < day || (x == day && std::countr_zero(o) <= lastNew);
                    } else {
                        const int firstNew = std::countr_zero(bells);
                        broken = x > day || (x == day && 31 - std::countl_zero(o) >= firstNew);
                    }
                }
                break;
            }
            case RuleKind::SameStart:
            case RuleKind::SameDay:
            case RuleKind::Consecutive: {
                // Only against partners that have all their periods: until then they may follow.
                auto complete = [&](CodeId x) {
                    if (v.eventLeft(x) > 0)
                        return DayMasks{};
                    return v.eventCells(x);
                };
                auto placed = [&](const DayMasks &m) {
                    return std::any_of(m.begin() + 1, m.end(),
                                       [](std::uint32_t b) { return b != 0; });
                };
                // The block starts this block adds on the day.
                const std::uint32_t newStarts = startsOf(after[dd]) & ~startsOf(own[dd]);
                // Whether the block gives e all its periods: its days are then final, and
                // every one of them must be a partner's day too, not only the block's.
                auto periodsOf = [](const DayMasks &m) {
                    int n = 0;
                    for (std::size_t x = 1; x < m.size(); ++x)
                        n += bitsOf(m[x]);
                    return n;
                };
                // For example, with 2 periods shown and 2 left, a block that brings `after` to 4
                // periods completes the event.
                const bool completes =
                    periodsOf(after) >= periodsOf(v.eventCells(e)) + v.eventLeft(e);
                auto against = [&](CodeId x) {
                    const DayMasks other = complete(x);
                    if (!placed(other))
                        return;
                    // SameStart needs each new start to be among the partner's starts that day.
                    // SameDay needs the partner on the day, and once e is complete, the same set
                    // of days as e.
                    if (rule.kind == RuleKind::SameStart)
                        broken = broken || (newStarts & ~startsOf(other[dd])) != 0;
                    else if (rule.kind == RuleKind::SameDay) {
                        broken = broken || other[dd] == 0;
                        for (int y = 1; y <= m_days && completes; ++y) {
                            const auto yy = static_cast<std::size_t>(y);
                            broken = broken || (after[yy] != 0) != (other[yy] != 0);
                        }
                    }
                };
                // codes[0] is read as the event before and codes[1] as the one after.
                if (rule.kind == RuleKind::Consecutive) {
                    if (e == codes[1] && codes[0] != e) {
                        const DayMasks first = complete(codes[0]);
                        if (placed(first))
                            broken = (newStarts & ~(first[dd] << 1)) != 0;
                    } else if (e == codes[0] && codes[1] != e) {
                        // The second waits: a block of the first goes directly before one of
                        // its starts that nothing precedes yet, while there is one.
                        const DayMasks second = complete(codes[1]);
                        bool waiting = false;
                        for (int x = 1; x <= m_days; ++x) {
                            const auto xx = static_cast<std::size_t>(x);
                            waiting = waiting || (startsOf(second[xx]) & ~(own[xx] << 1)) != 0;
                        }
                        const std::uint32_t open = startsOf(second[dd]) & ~(own[dd] << 1);
                        // (bells<<1)&open is non-empty when some cell of the block sits directly
                        // before an open start.
                        broken = waiting && ((bells << 1) & open) == 0;
                    }
                } else if (e == codes[0]) {
                    for (std::size_t k = 1; k < codes.size(); ++k)
                        if (codes[k] != e)
                            against(codes[k]);
                } else {
                    against(codes[0]);
                }
                break;
            }
            default:
                break;
            }
            if (broken && !breach(i, e, day, 1))
                return false;
        }
    return ok;
}

// Compares two weeks that differ only on `day`, resource by resource. It returns false when the
// change grows a minimum's shortfall, or raises gaps or late days past a limit. Other days are
// read from `before` in both counts, so only the change on `day` is measured. Of the time rules,
// only MaxGaps and EarlyStart are tested here.
bool PlacingRules::keepsRepairable(const PlacingWeek &before, const PlacingWeek &after, int week,
                                   std::span<const CodeId> resources, int day) const
{
    if (m_empty || day < 1 || day > m_days)
        return true;
    for (const CodeId r : resources) {
        if (r >= m_codeRules.size())
            continue;
        if (Minimums mins; minimumsOf(r, week, mins)) {
            // Both weeks must give a non-negative count of periods left, or the minimums test is
            // skipped.
            const int left0 = before.resourceLeft(r), left1 = after.resourceLeft(r);
            if (left0 >= 0 && left1 >= 0) {
                DayMasks cells0{}, cells1{};
                for (int x = 1; x <= m_days; ++x) {
                    const auto xx = static_cast<std::size_t>(x);
                    cells0[xx] = before.resourceDay(r, x);
                    cells1[xx] = x == day ? after.resourceDay(r, x) : cells0[xx];
                }
                if (shortfall(mins, cells1, left1) > shortfall(mins, cells0, left0))
                    return false;
            }
        }
        for (const int i : m_codeRules[r]) {
            const Rule &rule = m_d.rules.list[static_cast<std::size_t>(i)];
            if (!ruleInForce(rule, week) ||
                (rule.kind != RuleKind::MaxGaps && rule.kind != RuleKind::EarlyStart))
                continue;
            int gaps0 = 0, gaps1 = 0, late0 = 0, late1 = 0;
            for (int x = 1; x <= m_days; ++x) {
                const std::uint32_t m0 = before.resourceDay(r, x);
                const std::uint32_t m1 = x == day ? after.resourceDay(r, x) : m0;
                // The bookings stay where they are: booked is what neither week has a period on.
                const std::uint32_t booked = before.resourceBusy(r, x) & ~(m0 | m1);
                gaps0 += gapsOf(m0, booked);
                gaps1 += gapsOf(m1, booked);
                late0 += startsLate(m0, booked) ? 1 : 0;
                late1 += startsLate(m1, booked) ? 1 : 0;
                // The per-day gap limit is tested only on the changed day.
                if (x == day && rule.kind == RuleKind::MaxGaps && rule.a != RuleNoLimit &&
                    gapsOf(m1, booked) > rule.a && gapsOf(m1, booked) > gapsOf(m0, booked))
                    return false;
            }
            if (rule.kind == RuleKind::MaxGaps && rule.b != RuleNoLimit && gaps1 > rule.b &&
                gaps1 > gaps0)
                return false;
            if (rule.kind == RuleKind::EarlyStart && late1 > std::max<int>(rule.a, 0) &&
                late1 > late0)
                return false;
        }
    }
    return true;
}

// Fills `out` with resource r's in-force minimums for the week. For each kind, a rule replaces
// what `out` holds only when its value is larger, and the stored value is capped at the week's
// bells or days. False when no minimum is in force.
bool PlacingRules::minimumsOf(CodeId r, int week, Minimums &out) const
{
    if (r >= m_minimumRules.size() || m_minimumRules[r].empty())
        return false;
    bool any = false;
    for (const int i : m_minimumRules[r]) {
        const Rule &rule = m_d.rules.list[static_cast<std::size_t>(i)];
        if (!ruleInForce(rule, week))
            continue;
        if (rule.kind == RuleKind::MinPerDay && rule.a > out.perDay) {
            out.perDay = std::min<int>(rule.a, m_bells);
            out.freeDays = rule.freeDays;
            out.perDayRule = i;
            any = true;
        } else if (rule.kind == RuleKind::DaysPerWeek && rule.b > out.days) {
            out.days = std::min<int>(rule.b, m_days);
            out.daysRule = i;
            any = true;
        }
    }
    return any;
}

// The periods the resource's week lacks to reach its minimums beyond the `left` it still has to
// place: what its started days (every day, when none may stay empty) lack of the fewest a day,
// and the fewest a day for every working day still missing.
int PlacingRules::shortfall(const Minimums &m, const DayMasks &cells, int left) const
{
    // Example: fewest 3 a day, free days allowed, at least 4 days, Monday with 2 and Tuesday with
    // 3. needed = 1 + (4-2)*3 = 7, so with 5 still left the shortfall is 2.
    int needed = 0, working = 0;
    for (int day = 1; day <= m_days; ++day) {
        const int n = bitsOf(cells[static_cast<std::size_t>(day)]);
        working += n > 0 ? 1 : 0;
        if (n > 0 || !m.freeDays)
            needed += std::max(m.perDay - n, 0);
    }
    // Without free days and with a fewest per day above 0, every day is already counted in the
    // loop, so missing working days add nothing more.
    if (m.days > working && (m.freeDays || m.perDay == 0))
        needed += (m.days - working) * std::max(m.perDay, 1);
    return std::max(needed - left, 0);
}

// Bit d of the result marks day d (bit 0 is unused): some resource whose fewest a day is above 1
// has started that day, counting the event's own cells, but has fewer periods than that fewest.
// The result is 0 when no minimum rule was kept.
std::uint32_t PlacingRules::unfinishedDays(const PlacingWeek &v, int week,
                                           std::span<const CodeId> resources,
                                           const DayMasks &own) const
{
    std::uint32_t days = 0;
    if (!m_hasMinimums)
        return days;
    for (const CodeId r : resources) {
        Minimums mins;
        if (!minimumsOf(r, week, mins) || mins.perDay <= 1)
            continue;
        for (int day = 1; day <= m_days; ++day) {
            const int n = bitsOf(v.resourceDay(r, day) | own[static_cast<std::size_t>(day)]);
            if (n > 0 && n < mins.perDay)
                days |= 1U << day;
        }
    }
    return days;
}

// The weight of a block's breaches: amounts summed, each multiplied by its rule's weight in a soft
// instance and counted plainly in a hard one. Soft breaches by 2 at weight 5 and by 1 at weight 1
// give 11. m_scratch is a member buffer, cleared before each use.
int PlacingRules::cost(const PlacingWeek &v, int week, CodeId e, const DayMasks &own,
                       std::span<const CodeId> resources, int day, std::uint32_t bells) const
{
    if (m_empty)
        return 0;
    m_scratch.clear();
    check(v, week, e, own, resources, day, bells, &m_scratch);
    int total = 0;
    for (const PlacingBreach &b : m_scratch)
        total += b.amount * (m_soft ? m_d.rules.list[static_cast<std::size_t>(b.rule)].weight : 1);
    return total;
}

// The allowed-length mask of the first in-force Spacing rule that states one; 0 when none does.
std::uint32_t PlacingRules::lengthsOf(CodeId e, int week) const
{
    if (e >= m_codeRules.size())
        return 0;
    for (const int i : m_codeRules[e]) {
        const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
        if (r.kind == RuleKind::Spacing && ruleInForce(r, week) && r.lengths != 0)
            return r.lengths;
    }
    return 0;
}

// The split of the first in-force Spacing rule that states one, with the longest length first.
std::vector<int> PlacingRules::splitOf(CodeId e, int week) const
{
    if (e < m_codeRules.size())
        for (const int i : m_codeRules[e]) {
            const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
            if (r.kind == RuleKind::Spacing && ruleInForce(r, week) && !r.split.empty()) {
                std::vector<int> split(r.split.begin(), r.split.end());
                std::sort(split.begin(), split.end(), std::greater<>());
                return split;
            }
        }
    return {};
}

// The most blocks a day from the first in-force Spacing rule that states a most, clamped to
// 1..bells; 1 when none does.
int PlacingRules::blocksPerDay(CodeId e, int week) const
{
    if (e < m_codeRules.size())
        for (const int i : m_codeRules[e]) {
            const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
            if (r.kind == RuleKind::Spacing && ruleInForce(r, week) && r.b != RuleNoLimit)
                return std::clamp<int>(r.b, 1, m_bells);
        }
    return 1;
}

// The first in-force Spacing rule that states a most of blocks decides, by whether that most is
// above 1. Without one, a split on any in-force Spacing rule lets blocks share a day.
bool PlacingRules::blocksMayShareDay(CodeId e, int week) const
{
    bool blocks = false;
    if (e < m_codeRules.size())
        for (const int i : m_codeRules[e]) {
            const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
            if (r.kind != RuleKind::Spacing || !ruleInForce(r, week))
                continue;
            if (r.b != RuleNoLimit)
                return r.b > 1;
            blocks = blocks || !r.split.empty();
        }
    return blocks;
}

// The fewest days between blocks from the first in-force Spacing rule that sets it, at least 0; 0
// when none does.
int PlacingRules::spacingOf(CodeId e, int week) const
{
    if (e < m_codeRules.size())
        for (const int i : m_codeRules[e]) {
            const Rule &r = m_d.rules.list[static_cast<std::size_t>(i)];
            if (r.kind == RuleKind::Spacing && ruleInForce(r, week) && r.a != RuleNoLimit)
                return std::max<int>(r.a, 0);
        }
    return 0;
}

// Puts breaches into words: one entry per rule and code, listing the days it broke on, joined by
// "; ". Entries are sorted by rule index, keeping first-seen order within a rule. An entry with
// any week-level breach lists no days.
std::string breachText(const ScheduleData &d, const std::vector<PlacingBreach> &breaches)
{
    struct Group
    {
        int rule;
        CodeId code;
        std::uint32_t days = 0; // bit day
        bool week = false;
    };
    std::vector<Group> groups;
    for (const PlacingBreach &b : breaches) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) {
            return g.rule == b.rule && g.code == b.code;
        });
        if (it == groups.end()) {
            groups.push_back({b.rule, b.code});
            it = groups.end() - 1;
        }
        if (b.day == 0)
            it->week = true;
        else
            it->days |= 1U << b.day;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group &a, const Group &b) { return a.rule < b.rule; });
    const int days = std::clamp<int>(usedDays(d), 1, MaxDays);
    // Bits 1..days: with 5 days, (2<<5)-1 = 63, and clearing bit 0 gives 62.
    const std::uint32_t every = ((2U << days) - 1U) & ~1U;
    std::string text;
    for (const Group &g : groups) {
        // Groups whose rule index lies outside the list are left out.
        if (g.rule < 0 || g.rule >= static_cast<int>(d.rules.list.size()))
            continue;
        const Rule &rule = d.rules.list[static_cast<std::size_t>(g.rule)];
        std::string what = validCode(d, g.code) ? d.codes[g.code].code.str() + " " : "";
        // Relations other than EndsDay name every event they reach, joined by "+", in place of the
        // breaching code.
        if (isRelation(rule.kind) && rule.kind != RuleKind::EndsDay) {
            what.clear();
            for (const CodeId c : codesReached(d, rule))
                what += (what.empty() ? "" : "+") + d.codes[c].code.str();
            what += " ";
        }
        text += (text.empty() ? "" : "; ") + what + ruleSummary(rule);
        if (g.days != 0 && !g.week) {
            if ((g.days & every) == every) {
                text += " (every day)";
            } else {
                std::string names;
                for (int day = 1; day <= days; ++day)
                    if (g.days & (1U << day))
                        names += (names.empty() ? "" : ", ") + formatDayBell(d, day, 0, 1);
                text += " (" + names + ")";
            }
        }
    }
    return text;
}

} // namespace quivra
