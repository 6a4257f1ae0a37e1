/*
 * Changes which events the students of one category sit in, working on the events' member lists.
 * readSelectionMatrix turns a tab-separated grid of subject and student codes into pairs, and
 * addFromMatrix joins each student to an event of the subject. swapStudents moves single students
 * to lower a per-student measure, and balanceStudents evens out student counts among events with
 * the same subjects. SelectionState caches the students' events and the weekly periods of events
 * and students for the capacity checks, and it updates its cache beside each setCollection edit.
 * Every run ends with finish; SelectionSnapshot holds a whole copy of the data set for restoring.
 */
#include "optimise/selection.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/gaps.h"
#include "engine/lecturestore.h"
#include "engine/random.h"
#include "engine/recount.h"
#include "engine/totals.h"

#include <algorithm>
#include <functional>

namespace quivra {

namespace {

// Upper bounds on the cycles of swapStudents and balanceStudents; each cycle makes at most one
// move.
constexpr int SwapCycles = 1001;
constexpr int BalanceCycles = 10000;
// Caps the event count stored as a pair's options.
constexpr int MaxOptionCount = 255;

// Shell's diminishing-gap exchange sort: `before(a, b)` is true when b must come before a. The
// tie order it leaves is part of what the methods choose, so it is kept as the pass structure
// gives it rather than replaced by a library sort.
template <typename T, typename Before> void gapExchangeSort(std::vector<T> &items, Before before)
{
    // Each gap repeats its passes until one makes no exchange, and the last gap of 1 leaves the
    // order complete; for fewer than 2 items the first gap is 0 and nothing runs.
    const std::size_t n = items.size();
    for (std::size_t gap = n / 2; gap >= 1; gap /= 2) {
        bool exchanged = true;
        while (exchanged) {
            exchanged = false;
            for (std::size_t i = 0; i + gap < n; ++i) {
                // Example with before(a, b) = b < a on 3,1,2: the gap is 1, the first pass gives
                // 1,2,3 and a second pass finds nothing to swap.
                if (before(items[i], items[i + gap])) {
                    std::swap(items[i], items[i + gap]);
                    exchanged = true;
                }
            }
        }
    }
}

// A member list keeps its count in slot 0 and its members in 1..count.
bool inMemberList(const MemberList &m, CodeId c)
{
    for (int i = 1; i <= m[0]; ++i)
        if (m[i] == c)
            return true;
    return false;
}

// What the methods keep at hand while collections change: each student's events, each event's
// weekly allocation and each student's own booked cells per week.
class SelectionState
{
public:
    // Only events and students get weekly vectors, sized lastWeek+1 so a week number indexes them
    // directly; other codes keep empty vectors, which load and allocated read as 0. Capacity is
    // the cells of a week, e.g. 5 days of 8 bells give 40.
    SelectionState(ScheduleData &d, const SelectionOptions &options)
        : m_d(d), m_options(options), m_lastWeek(std::max<int>(d.scheduleExtent.endWeek, 1)),
          m_capacity(usedDays(d) * usedBells(d)), m_events(eventsByResource(d)),
          m_allocated(static_cast<std::size_t>(d.codeCount) + 1),
          m_booked(static_cast<std::size_t>(d.codeCount) + 1)
    {
        WeekAllocation wa;
        for (CodeId c = 1; c <= d.codeCount; ++c) {
            const bool event = d.codes[c].isEvent();
            if (!event && categoryOf(d, c) != options.studentsCategory)
                continue;
            loadWeekAllocation(d, c, wa);
            // An event keeps its allocated periods for each week, a student its own booked table
            // cells.
            auto &weeks = event ? m_allocated[c] : m_booked[c];
            weeks.assign(static_cast<std::size_t>(m_lastWeek) + 1, 0);
            for (int w = 1; w <= m_lastWeek; ++w)
                weeks[static_cast<std::size_t>(w)] = event ? wa.allocated[w] : wa.tableBooked[w];
        }
    }

    const std::vector<CodeId> &eventsOf(CodeId student) const { return m_events[student]; }
    bool inEvent(CodeId student, CodeId e) const
    {
        const auto &list = m_events[student];
        return std::find(list.begin(), list.end(), e) != list.end();
    }
    bool isStudent(CodeId c) const
    {
        return !m_d.codes[c].isEvent() && categoryOf(m_d, c) == m_options.studentsCategory;
    }
    bool changeable(CodeId e) const { return m_options.changeLocked || !isLockedCode(m_d, e); }

    // Periods of the student in week w: its events' allocations and its own booked cells.
    int load(CodeId student, int w) const
    {
        int sum = m_booked[student].empty() ? 0 : m_booked[student][static_cast<std::size_t>(w)];
        for (CodeId e : m_events[student])
            sum += allocated(e, w);
        return sum;
    }
    int allocated(CodeId e, int w) const
    {
        const auto &weeks = m_allocated[e];
        return weeks.empty() ? 0 : weeks[static_cast<std::size_t>(w)];
    }
    bool full(CodeId student) const
    {
        // A student whose load reaches capacity in any one week takes no new event.
        for (int w = 1; w <= m_lastWeek; ++w)
            if (load(student, w) >= m_capacity)
                return true;
        return false;
    }
    // Whether the student can sit in `to` (leaving `from`, 0 for none) in every week; counts the
    // weeks that fit into *attempts.
    bool fits(CodeId student, CodeId from, CodeId to, int *attempts = nullptr) const
    {
        // The periods of from are taken off because the student leaves it, e.g. capacity 40, load
        // 38, from 4 and to 5 gives 39, which fits. attempts gains one for each week that fits, so
        // a refusal in week 3 adds 2.
        for (int w = 1; w <= m_lastWeek; ++w) {
            const int load = this->load(student, w) - (from ? allocated(from, w) : 0);
            if (load + allocated(to, w) > m_capacity)
                return false;
            if (attempts)
                ++*attempts;
        }
        return true;
    }

    // The subjects of an event: its members of the subjects category, as a sorted set.
    std::vector<CodeId> subjects(CodeId e) const
    {
        const MemberList m = collectionOf(m_d, e);
        std::vector<CodeId> list;
        for (int i = 1; i <= m[0]; ++i)
            if (categoryOf(m_d, m[i]) == m_options.subjectsCategory)
                list.push_back(m[i]);
        // Sorted without repeats, so two events' subjects can be compared with != and searched
        // with binary_search.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }

    bool add(CodeId student, CodeId e)
    {
        MemberList m = collectionOf(m_d, e);
        // setCollection returning 0 counts as a refusal; the cached events change only after it
        // accepts.
        if (m[0] >= MaxMembers || inMemberList(m, student))
            return false;
        m[++m[0]] = student;
        if (setCollection(m_d, e, m) == 0)
            return false;
        m_events[student].push_back(e);
        return true;
    }
    // The student leaves `from` and is appended to `to`; nothing changes when either refuses.
    bool move(CodeId student, CodeId from, CodeId to)
    {
        const MemberList fromBefore = collectionOf(m_d, from);
        MemberList toList = collectionOf(m_d, to);
        if (from == to || !inMemberList(fromBefore, student) || inMemberList(toList, student) ||
            toList[0] >= MaxMembers)
            return false;
        MemberList fromList{};
        for (int i = 1; i <= fromBefore[0]; ++i)
            if (fromBefore[i] != student)
                fromList[static_cast<std::size_t>(++fromList[0])] = fromBefore[i];
        toList[++toList[0]] = student;
        // A zero result for from counts as a refusal only when its new list is not empty. When to
        // is refused, from gets its earlier list back, so neither collection changes.
        if (setCollection(m_d, from, fromList) == 0 && fromList[0] > 0)
            return false;
        if (setCollection(m_d, to, toList) == 0) {
            setCollection(m_d, from, fromBefore);
            return false;
        }
        auto &events = m_events[student];
        // The student's cached events keep their order, with from swapped for to in place.
        std::replace(events.begin(), events.end(), from, to);
        return true;
    }
    // Puts both collections back as they were before a tried move.
    void undo(CodeId student, CodeId from, CodeId to, const MemberList &fromBefore,
              const MemberList &toBefore)
    {
        // The lists are the ones the caller saved before move; setting them back restores their
        // members and order.
        setCollection(m_d, from, fromBefore);
        setCollection(m_d, to, toBefore);
        auto &events = m_events[student];
        std::replace(events.begin(), events.end(), to, from);
    }

    int gaps(CodeId student) const
    {
        return dayMeasures(m_d, student, 1, m_lastWeek, m_options.bookings).gaps;
    }
    int lastWeek() const { return m_lastWeek; }

private:
    ScheduleData &m_d;
    const SelectionOptions &m_options;
    int m_lastWeek;
    int m_capacity;
    std::vector<std::vector<CodeId>> m_events;
    std::vector<std::vector<int>> m_allocated; // per event, weeks 1..lastWeek
    std::vector<std::vector<int>> m_booked;    // per student
};

// The recount after a run; a run that changed nothing leaves the data set as saved.
void finish(ScheduleData &d, const SelectionRun &run, bool wasModified)
{
    // Derived fields and lists are rebuilt after the collections changed; with no change recorded
    // the modified flag is put back, so moves tried and undone leave it as it was.
    settleDerivedFields(d);
    rebuildLists(d);
    if (run.changes.empty())
        d.modified = wasModified;
}

std::vector<CodeId> studentsOf(const ScheduleData &d, int category)
{
    std::vector<CodeId> list;
    // Students follow resource-list order, which is their order before ranking.
    for (int i = 1; i <= d.resourceList[0]; ++i)
        if (categoryOf(d, d.resourceList[i]) == category)
            list.push_back(d.resourceList[i]);
    return list;
}

// The pair and every repeat of it are done with.
void markUsed(std::vector<SelectionPair> &pairs, const SelectionPair &pair)
{
    // Options of 0 make addFromMatrix skip the later copies of the pair and keep them out of
    // notUsed.
    for (SelectionPair &other : pairs)
        if (other.subject == pair.subject && other.student == pair.student)
            other.options = 0;
}

std::string_view trimmed(std::string_view cell)
{
    // Spaces and double quotes are stripped from both ends, and a carriage return from the end, so
    // CRLF rows read like LF rows.
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '"'))
        cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '"' || cell.back() == '\r'))
        cell.remove_suffix(1);
    return cell;
}

} // namespace

std::vector<SelectionPair> readSelectionMatrix(const ScheduleData &d, std::string_view text,
                                               int studentsCategory, int subjectsCategory)
{
    // Events per subject, counted once for all rows.
    std::vector<int> eventCount(static_cast<std::size_t>(d.codeCount) + 1, 0);
    // eventCount[c] is the number of events that list c; seen keeps a code listed twice in one
    // event from counting twice.
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const MemberList m = collectionOf(d, d.eventList[i]);
        std::vector<CodeId> seen;
        for (int k = 1; k <= m[0]; ++k) {
            if (std::find(seen.begin(), seen.end(), m[k]) != seen.end())
                continue;
            seen.push_back(m[k]);
            ++eventCount[m[k]];
        }
    }
    std::vector<SelectionPair> pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view row = text.substr(at, end - at);
        at = end + 1;
        std::vector<CodeId> subjects, students;
        std::size_t cellAt = 0;
        // The <= reads a trailing empty cell after a final tab, which is then skipped; after the
        // last cell cellAt passes row.size().
        while (cellAt <= row.size()) {
            std::size_t cellEnd = row.find('\t', cellAt);
            if (cellEnd == std::string_view::npos)
                cellEnd = row.size();
            const std::string_view cell = trimmed(row.substr(cellAt, cellEnd - cellAt));
            cellAt = cellEnd + 1;
            // Once a row holds MaxMembers subjects and students together, its later cells are
            // ignored.
            if (cell.empty() || subjects.size() + students.size() >= MaxMembers)
                continue;
            const CodeId c = findCode(d, cell);
            if (c == 0 || d.codes[c].isEvent())
                continue;
            const int category = categoryOf(d, c);
            auto &kept = category == subjectsCategory   ? subjects
                         : category == studentsCategory ? students
                                                        : subjects;
            // Only subjects and students are kept, each once per row; a code of another category
            // is dropped here, before it is pushed.
            if ((category != subjectsCategory && category != studentsCategory) ||
                std::find(kept.begin(), kept.end(), c) != kept.end())
                continue;
            kept.push_back(c);
        }
        // Each subject of the row pairs with each student of the row, e.g. 2 subjects and 3
        // students give 6 pairs, up to MaxSelectionPairs over the whole text.
        for (CodeId s : subjects)
            for (CodeId t : students)
                if (static_cast<int>(pairs.size()) < MaxSelectionPairs)
                    pairs.push_back({s, t, std::min(eventCount[s], MaxOptionCount)});
    }
    return pairs;
}

std::vector<SelectionPair> sortedPairs(std::vector<SelectionPair> pairs)
{
    gapExchangeSort(pairs, [](const SelectionPair &a, const SelectionPair &b) {
        // Ascending by options, so pairs whose subject is offered by the fewest events are handled
        // first.
        return b.options < a.options;
    });
    return pairs;
}

int collectionEntries(const ScheduleData &d)
{
    int n = 0;
    // The count covers every member of every event, students or not.
    for (int i = 1; i <= d.eventList[0]; ++i)
        n += collectionOf(d, d.eventList[i])[0];
    return n;
}

SelectionRun addFromMatrix(ScheduleData &d, std::vector<SelectionPair> pairs,
                           SelectionEvents filter, const SelectionOptions &options,
                           Progress &progress)
{
    SelectionRun run;
    const bool wasModified = d.modified;
    run.pairs = static_cast<int>(pairs.size());
    run.entriesBefore = collectionEntries(d);
    // Pairs are sorted before the loop, so markUsed and the index refer to the sorted order.
    pairs = sortedPairs(std::move(pairs));
    SelectionState state(d, options);
    // The events of each subject in event-list order; adding students changes no subject.
    std::vector<std::vector<CodeId>> eventsOfSubject(static_cast<std::size_t>(d.codeCount) + 1);
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const CodeId e = d.eventList[i];
        const MemberList m = collectionOf(d, e);
        for (int k = 1; k <= m[0]; ++k) {
            auto &list = eventsOfSubject[m[k]];
            // An event is appended once for each member code, even when it lists that member
            // twice, because repeats come one after another for the same event.
            if (list.empty() || list.back() != e)
                list.push_back(e);
        }
    }

    ProgressRun shown(progress, "Processing...", static_cast<int>(pairs.size()));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Pairs left once MaxSelectionChanges additions are made keep their options and are
        // reported as not used.
        if (static_cast<int>(run.changes.size()) >= MaxSelectionChanges) {
            break;
        }
        if (progress.stopRequested()) {
            run.stopped = true;
            break;
        }
        progress.step(static_cast<int>(i) + 1);
        const SelectionPair pair = pairs[i];
        if (pair.options == 0)
            continue;
        // A student who sits in an event of the subject already has what the pair asks for.
        const auto &subjectEvents = eventsOfSubject[pair.subject];
        if (std::any_of(subjectEvents.begin(), subjectEvents.end(),
                        [&](CodeId e) { return state.inEvent(pair.student, e); })) {
            markUsed(pairs, pair);
            continue;
        }
        // A full student is skipped but not marked, so the pair stays in notUsed.
        if (state.full(pair.student))
            continue;
        // The event with the fewest resources among those the student fits into, the first of
        // them in event-list order.
        CodeId chosen = 0;
        int fewest = MaxMembers;
        for (CodeId e : eventsOfSubject[pair.subject]) {
            // fits counts its weeks into run.attempts even for events that the lock, the filter or
            // the size check reject afterwards.
            if (!state.fits(pair.student, 0, e, &run.attempts) || !state.changeable(e))
                continue;
            const bool scheduled = d.codes[e].scheduled > 0;
            if ((filter == SelectionEvents::Unscheduled && scheduled) ||
                (filter == SelectionEvents::Scheduled && !scheduled))
                continue;
            // links is the member count, at least 1. An event is taken only with fewer links than
            // the best so far and below MaxMembers - 1, so the first of equally small events wins,
            // e.g. counts 5, 3, 3 choose the second.
            const int links = std::max(1, static_cast<int>(collectionOf(d, e)[0]));
            if (links >= std::min(fewest, MaxMembers - 1) || !canJoin(d, e, pair.student))
                continue;
            chosen = e;
            fewest = links;
        }
        // add may still be refused by setCollection; the pair then stays unused.
        if (chosen == 0 || !state.add(pair.student, chosen))
            continue;
        // from 0 marks an addition.
        run.changes.push_back({pair.student, 0, chosen});
        markUsed(pairs, pair);
        progress.status("Adding \"" + d.codes[pair.student].code.str() + "\" -> \"" +
                        d.codes[chosen].code.str() + "\" (" + std::to_string(run.changes.size()) +
                        ")...");
        progress.status(std::to_string(run.changes.size()) + " additions, " +
                        std::to_string(run.attempts) + " attempts");
    }
    for (const SelectionPair &pair : pairs)
        if (pair.options > 0)
            run.notUsed.push_back(pair);
    finish(d, run, wasModified);
    run.entriesAfter = collectionEntries(d);
    return run;
}

SelectionRun swapStudents(ScheduleData &d, SwapCriteria criteria, SwapGoal goal,
                          const SelectionOptions &options, Progress &progress)
{
    SelectionRun run;
    const bool wasModified = d.modified;
    SelectionState state(d, options);
    std::vector<CodeId> students = studentsOf(d, options.studentsCategory);
    const int n = static_cast<int>(students.size());
    Random random(options.seed);
    // A student's measure by the goal; a move must lower it (a student's links never change by
    // a move, so that goal moves nobody).
    const auto measure = [&](CodeId s) {
        int sum = 0;
        switch (goal) {
        case SwapGoal::Gaps:
            return state.gaps(s);
        case SwapGoal::Planned:
            for (CodeId e : state.eventsOf(s))
                sum += d.codes[e].planned;
            return sum;
        case SwapGoal::Allocated:
            for (CodeId e : state.eventsOf(s))
                sum += d.codes[e].allocated;
            return sum;
        case SwapGoal::Links:
            return static_cast<int>(state.eventsOf(s).size());
        }
        return 0;
    };
    // The criteria chosen: the two events share a subject, have as many scheduled periods, both
    // or neither.
    const bool sameSubject =
        criteria == SwapCriteria::SameSubject || criteria == SwapCriteria::Both;
    const bool sameScheduled =
        criteria == SwapCriteria::SameScheduled || criteria == SwapCriteria::Both;
    // Any subject the two events have in common is enough; e's subjects are looked up in f's
    // sorted set.
    const auto shareSubject = [&](CodeId e, CodeId f) {
        const std::vector<CodeId> subjectsOfF = state.subjects(f);
        for (CodeId subject : state.subjects(e))
            if (std::binary_search(subjectsOfF.begin(), subjectsOfF.end(), subject))
                return true;
        return false;
    };

    ProgressRun shown(progress, "Processing...", SwapCycles);
    bool retryFromFirst = false;
    for (int cycle = 0; cycle < SwapCycles && goal != SwapGoal::Links; ++cycle) {
        if (static_cast<int>(run.changes.size()) >= MaxSelectionChanges)
            break;
        if (progress.stopRequested()) {
            run.stopped = true;
            break;
        }
        progress.step(cycle + 1);
        // Students are ranked again each cycle, largest measure first, since the last move changed
        // measures.
        std::vector<std::pair<int, CodeId>> ranked;
        for (CodeId s : students)
            ranked.emplace_back(measure(s), s);
        gapExchangeSort(ranked, [](const auto &a, const auto &b) { return a.first < b.first; });
        // An empty list, or one whose first and last measures are equal, ends the run.
        if (ranked.empty() || ranked.back().first >= ranked.front().first)
            break;
        // Unless the last cycle found nothing, the search starts at a random index below n/16,
        // among the highest ranked; 64 students start among the first 4.
        int i =
            retryFromFirst ? 0 : static_cast<int>(random.below(static_cast<std::uint32_t>(n / 16)));
        const int start = i;
        bool moved = false;
        // a comes from the upper half of the ranking and b from the bottom up to just past a; a
        // may take an event f of b's only when a is not in f and b is not in a's event e.
        for (; i < n / 2 && !moved; ++i) {
            const CodeId a = ranked[static_cast<std::size_t>(i)].second;
            const int before = ranked[static_cast<std::size_t>(i)].first;
            // These are copies because move rewrites the cached lists while they are walked.
            const std::vector<CodeId> eventsA = state.eventsOf(a);
            for (CodeId e : eventsA) {
                if (moved)
                    break;
                for (int k = n - 1; k > i && !moved; --k) {
                    const CodeId b = ranked[static_cast<std::size_t>(k)].second;
                    const std::vector<CodeId> eventsB = state.eventsOf(b);
                    for (CodeId f : eventsB) {
                        if (e == f || state.inEvent(a, f) || state.inEvent(b, e))
                            continue;
                        // options counts each pair of events weighed, before the criteria and
                        // capacity checks.
                        ++run.options;
                        if (!state.changeable(e) || !state.changeable(f) ||
                            (sameSubject && !shareSubject(e, f)) ||
                            (sameScheduled && d.codes[e].scheduled != d.codes[f].scheduled) ||
                            !state.fits(a, e, f) || !canJoin(d, f, a))
                            continue;
                        const MemberList eBefore = collectionOf(d, e);
                        const MemberList fBefore = collectionOf(d, f);
                        if (!state.move(a, e, f))
                            continue;
                        // Only a strictly lower measure for a is kept, e.g. 5 gaps down to 4; an
                        // equal one is undone, and b's measure is not checked.
                        if (measure(a) >= before) {
                            state.undo(a, e, f, eBefore, fBefore);
                            continue;
                        }
                        run.changes.push_back({a, e, f});
                        moved = true;
                        break;
                    }
                }
            }
        }
        progress.status(std::to_string(run.changes.size()) + " change(s) out of " +
                        std::to_string(run.options) + " options");
        // A search that finds nothing from a random start is repeated once from the first
        // student; when that finds nothing either, no move is left.
        if (!moved) {
            // A start of 0 means this search already began at the first student, so a retry would
            // repeat it.
            if (retryFromFirst || start == 0)
                break;
            retryFromFirst = true;
        } else {
            retryFromFirst = false;
        }
    }
    finish(d, run, wasModified);
    return run;
}

SelectionRun balanceStudents(ScheduleData &d, const SelectionOptions &options, Progress &progress)
{
    SelectionRun run;
    const bool wasModified = d.modified;
    SelectionState state(d, options);
    // Lists the changeable events that have student members, largest student count first; it is
    // rebuilt after each move because two counts change.
    const auto listed = [&] {
        std::vector<std::pair<int, CodeId>> list;
        for (int i = 1; i <= d.eventList[0]; ++i) {
            const CodeId e = d.eventList[i];
            if (!state.changeable(e))
                continue;
            const MemberList m = collectionOf(d, e);
            int count = 0;
            for (int k = 1; k <= m[0]; ++k)
                count += state.isStudent(m[k]) ? 1 : 0;
            if (count > 0)
                list.emplace_back(count, e);
        }
        gapExchangeSort(list, [](const auto &a, const auto &b) { return a.first < b.first; });
        return list;
    };
    const auto spread = [](const std::vector<std::pair<int, CodeId>> &list, int &smallest,
                           int &largest) {
        // The list runs largest first, so its last entry holds the smallest count.
        smallest = list.empty() ? 0 : list.back().first;
        largest = list.empty() ? 0 : list.front().first;
    };

    ProgressRun shown(progress, "Processing...", BalanceCycles);
    auto list = listed();
    spread(list, run.smallestBefore, run.largestBefore);
    for (int cycle = 0; cycle < BalanceCycles; ++cycle) {
        if (static_cast<int>(run.changes.size()) >= MaxSelectionChanges)
            break;
        if (progress.stopRequested()) {
            run.stopped = true;
            break;
        }
        progress.step(cycle + 1);
        // Balanced when no two events differ by more than one student: a move would only swap
        // their counts.
        if (list.size() < 2 || list.front().first - list.back().first <= 1)
            break;
        bool moved = false;
        const int len = static_cast<int>(list.size());
        // The largest events are tried against the smallest. A pair needs a difference of at least
        // 2 and exactly the same subjects, e.g. 12 and 9 students become 11 and 10.
        for (int i = 0; i < len && !moved; ++i) {
            const auto [countE, e] = list[static_cast<std::size_t>(i)];
            for (int k = len - 1; k > i && !moved; --k) {
                const auto [countF, f] = list[static_cast<std::size_t>(k)];
                if (countE - countF < 2 || state.subjects(e) != state.subjects(f))
                    continue;
                const MemberList m = collectionOf(d, e);
                for (int x = 1; x <= m[0]; ++x) {
                    const CodeId s = m[x];
                    // The first student of e who is not in f yet and who fits, may join f and
                    // moves is taken.
                    if (!state.isStudent(s) || state.inEvent(s, f))
                        continue;
                    ++run.options;
                    if (!state.fits(s, e, f) || !canJoin(d, f, s) || !state.move(s, e, f))
                        continue;
                    run.changes.push_back({s, e, f});
                    moved = true;
                    break;
                }
            }
        }
        // A cycle with no move ends the run, since the same list would give none again.
        if (!moved)
            break;
        list = listed();
        int smallest = 0, largest = 0;
        spread(list, smallest, largest);
        progress.status(std::to_string(run.changes.size()) + " change(s) out of " +
                        std::to_string(run.options) + " options (" + std::to_string(smallest) +
                        "..." + std::to_string(largest) + ")");
    }
    // The spread after the run is read from the list rebuilt after the last move.
    spread(list, run.smallestAfter, run.largestAfter);
    finish(d, run, wasModified);
    return run;
}

// The snapshot owns a whole copy of the data set, and restore assigns it back in full, undoing the
// runs made since.
SelectionSnapshot::SelectionSnapshot(const ScheduleData &d) : m_data(makeScheduleData())
{
    *m_data = d;
}

void SelectionSnapshot::restore(ScheduleData &d) const
{
    d = *m_data;
}

std::string selectionChangeLine(const ScheduleData &d, const SelectionChange &change)
{
    const auto code = [&](CodeId c) { return d.codes[c].code.str(); };
    // An addition has from 0 and reads "EVENT: STUDENT"; a move reads "STUDENT: FROM -> TO".
    if (change.from == 0)
        return code(change.to) + ": " + code(change.student);
    return code(change.student) + ": " + code(change.from) + " -> " + code(change.to);
}

std::vector<int> categoryGaps(const ScheduleData &d, bool bookings)
{
    // Indexed by category number 1..MaxCategories; slot 0 stays 0.
    std::vector<int> gaps(MaxCategories + 1, 0);
    const int lastWeek = std::max<int>(d.scheduleExtent.endWeek, 1);
    for (int i = 1; i <= d.resourceList[0]; ++i) {
        const CodeId r = d.resourceList[i];
        const int category = categoryOf(d, r);
        // Resources outside the category range, in the rooms category or flagged NoTimetableBit
        // add nothing.
        if (category < 1 || category > MaxCategories || category == d.roomsCategory ||
            (d.codes[r].flags & NoTimetableBit))
            continue;
        // Each resource's gaps over weeks 1..lastWeek are added to its category's total.
        gaps[static_cast<std::size_t>(category)] += dayMeasures(d, r, 1, lastWeek, bookings).gaps;
    }
    return gaps;
}

} // namespace quivra
