#include "commands/tools/rulelimits.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/daymask.h"
#include "engine/rules.h"
#include "engine/seats.h"

#include <algorithm>
#include <bit>

namespace quivra {

namespace {

bool ruleInWeek(const Rule &r, int week)
{
    return r.enabled && (r.firstWeek == 0 || (week >= r.firstWeek && week <= r.lastWeek));
}

int workingDays(const DayMasks &masks, int days)
{
    int working = 0;
    for (int day = 1; day <= days; ++day)
        working += masks[static_cast<std::size_t>(day)] != 0 ? 1 : 0;
    return working;
}

} // namespace

std::vector<LimitBreach> resourceBreaches(const ScheduleData &d,
                                          const std::vector<std::vector<int>> &effective, CodeId r,
                                          int week, int days, const DayMasks &periods,
                                          const DayMasks &added, const DayMasks &booked)
{
    std::vector<LimitBreach> out;
    if (r >= effective.size())
        return out;
    days = std::clamp(days, 1, MaxDays);
    const DayMasks &before = periods;
    DayMasks after = before;
    for (std::size_t k = 1; k <= MaxDays; ++k)
        after[k] |= added[k];
    for (const int i : effective[r]) {
        const Rule &rule = d.rules.list[static_cast<std::size_t>(i)];
        if (!rule.hard || !ruleInWeek(rule, week))
            continue;
        const auto amount = [&](const DayMasks &masks) {
            int sum = 0, weekGaps = 0, late = 0, inDays = 0;
            std::uint32_t interval = 0;
            for (int b = rule.fromBell; b >= 1 && b <= rule.toBell && b <= MaxBells; ++b)
                interval |= 1U << (b - 1);
            for (int k = 1; k <= days; ++k) {
                const std::uint32_t mask = masks[static_cast<std::size_t>(k)];
                // The bookings the added periods do not cover.
                const std::uint32_t bookedFree = booked[static_cast<std::size_t>(k)] & ~mask;
                const int n = std::popcount(mask);
                const int gaps = daymask::gapsOf(mask, bookedFree);
                int run = 0, longest = 0;
                for (std::uint32_t rest = mask; rest != 0; rest >>= 1) {
                    run = (rest & 1U) != 0 ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
                switch (rule.kind) {
                case RuleKind::MaxPerDay:
                    sum += std::max(0, n - rule.a);
                    break;
                case RuleKind::MaxGaps:
                    if (rule.a != RuleNoLimit)
                        sum += std::max(0, gaps - rule.a);
                    weekGaps += gaps;
                    break;
                case RuleKind::MaxConsecutive:
                    sum += std::max(0, longest - rule.a);
                    break;
                case RuleKind::EarlyStart:
                    late += daymask::startsLate(mask, bookedFree) ? 1 : 0;
                    break;
                case RuleKind::IntervalLoad:
                    sum += std::max(0, std::popcount(mask & interval) - rule.a);
                    inDays += (mask & interval) != 0 ? 1 : 0;
                    break;
                default:
                    break;
                }
            }
            if (rule.kind == RuleKind::DaysPerWeek && rule.a != RuleNoLimit)
                sum += std::max(0, workingDays(masks, days) - rule.a);
            if (rule.kind == RuleKind::MaxGaps && rule.b != RuleNoLimit)
                sum += std::max(0, weekGaps - rule.b);
            if (rule.kind == RuleKind::EarlyStart)
                sum += std::max(0, late - std::max<int>(rule.a, 0));
            if (rule.kind == RuleKind::IntervalLoad && rule.b != RuleNoLimit)
                sum += std::max(0, inDays - rule.b);
            return sum;
        };
        const int grown = amount(after) - amount(before);
        if (grown > 0)
            out.push_back({i, r, grown, true});
    }
    return out;
}

std::vector<LimitBreach> roomBreaches(const ScheduleData &d, CodeId e,
                                      std::span<const CodeId> rooms)
{
    std::vector<LimitBreach> out;
    if (d.rules.list.empty() || rooms.empty())
        return out;
    const std::vector<std::vector<int>> effective = effectiveRules(d);
    const auto holds = [&](CodeId room) {
        return std::find(rooms.begin(), rooms.end(), room) != rooms.end();
    };
    if (e < effective.size()) {
        for (const int i : effective[e]) {
            const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
            if (!r.hard)
                continue;
            if (r.kind == RuleKind::RoomChoice &&
                std::none_of(r.rooms.begin(), r.rooms.end(), holds))
                out.push_back({i, e, 1, true});
            if (r.kind == RuleKind::RoomCapacity) {
                int offered = 0;
                for (const CodeId room : rooms)
                    offered += seats(d, room);
                if (const int missing = seats(d, e, 1) - offered; missing > 0)
                    out.push_back({i, e, missing, true});
            }
        }
    }
    for (const CodeId x : memberCodes(collectionOf(d, e))) {
        if (x >= effective.size())
            continue;
        for (const int i : effective[x]) {
            const Rule &r = d.rules.list[static_cast<std::size_t>(i)];
            if (r.hard && r.kind == RuleKind::HomeRoom && !r.rooms.empty() && !holds(r.rooms[0]))
                out.push_back({i, x, 1, true});
        }
    }
    return out;
}

} // namespace quivra
