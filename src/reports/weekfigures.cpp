/*
 * Works out per-week period figures of a code and caches them. counts takes an event's allocated,
 * scheduled and booked periods from its week allocation. For any other code it adds up the
 * allocated and scheduled periods of the events that list it as a member. Those events come from a
 * reverse index that eventsOf builds while m_eventsOfBuilt is false. weekSums reads one cached row
 * over a week range.
 */
#include "reports/weekfigures.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "reports/reportparams.h"

#include <algorithm>

namespace quivra {

const WeekFigures::Counts &WeekFigures::counts(CodeId c)
{
    // A code is counted once; later calls return the cached entry, and so do the sums built from
    // it.
    if (const auto it = m_counts.find(c); it != m_counts.end())
        return it->second;
    Counts n;
    if (isEventCode(m_d, c)) {
        WeekAllocation wa;
        loadWeekAllocation(m_d, c, wa, m_index);
        for (int w = 1; w < WeekTableSize; ++w) {
            n.allocated[at(w)] = wa.allocated[at(w)];
            n.scheduled[at(w)] = wa.scheduled[at(w)];
            n.booked[at(w)] = wa.booked[at(w)];
        }
    } else {
        // Only event codes are put into these lists, so each counts(e) call takes the event branch
        // above and the recursion stays one level deep.
        for (const CodeId e : eventsOf(c)) {
            const Counts &m = counts(e);
            for (int w = 1; w < WeekTableSize; ++w) {
                n.allocated[at(w)] += m.allocated[at(w)];
                n.scheduled[at(w)] += m.scheduled[at(w)];
            }
        }
    }
    return m_counts.emplace(c, n).first->second;
}

const std::vector<CodeId> &WeekFigures::eventsOf(CodeId r)
{
    if (!m_eventsOfBuilt) {
        m_eventsOf.assign(at(m_d.codeCount + 1), {});
        for (int e = 1; e <= m_d.codeCount; ++e) {
            if (!isEventCode(m_d, static_cast<CodeId>(e)))
                continue;
            const MemberList members = collectionOf(m_d, static_cast<CodeId>(e));
            // The list's first entry is the loop bound, the count of members that follow; members
            // outside the code table are skipped.
            for (int k = 1; k <= members[0]; ++k)
                if (validCode(m_d, members[at(k)]))
                    m_eventsOf[members[at(k)]].push_back(static_cast<CodeId>(e));
        }
        for (auto &list : m_eventsOf) {
            std::sort(list.begin(), list.end());
            // Without this, an event listing the same member twice would add its periods twice to
            // that member's sums.
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        m_eventsOfBuilt = true;
    }
    return m_eventsOf[r];
}

std::vector<int> WeekFigures::weekSums(CodeId c, int first, int last, int weekOptions)
{
    const Counts &n = counts(c);
    std::vector<int> sums;
    int running = 0;
    for (int w = first; w <= last; ++w) {
        int value = (weekOptions & WeekScheduled) ? n.scheduled[at(w)] : n.allocated[at(w)];
        if (weekOptions & WeekMultiplied)
            value *= weekLength(m_d, w);
        // Sums run from `first`, so allocated periods 3, 2, 4 in weeks first..first+2 come out as
        // 3, 5, 9.
        if (weekOptions & WeekCumulative) {
            running += value;
            value = running;
        }
        sums.push_back(value);
    }
    return sums;
}

} // namespace quivra
