/*
 * Two commands that merge pairs of events. combineIdenticalEvents looks for events with the same
 * resources, and optionally the same name. It unites the later event's periods with the earlier
 * one's through their week allocations and a rebuilt lecture timetable. combineDisjointEvents
 * starts at a chosen event and visits each position once, wrapping past the end. It merges events
 * with no timetabled resource in common, equal planned periods and equal schedules into one
 * collection. Both ask per pair unless All is chosen, move the deleted event's rules and covers to
 * the kept one, and refresh totals and lists once at the end.
 */
#include "commands/events/eventcombine.h"

#include "commands/codelists/codelistcommands.h"
#include "commands/textfill.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/cover.h"
#include "engine/lecturestore.h"
#include "engine/recount.h"
#include "engine/rules.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quivra {
namespace {

CodeId eventAt(const ScheduleData &d, int i)
{
    // Positions run from 1 to eventCount, as every loop here uses them.
    return d.eventList[static_cast<std::size_t>(i)];
}

// The resources of an event as a set (sorted, once each).
std::vector<CodeId> memberSet(const ScheduleData &d, CodeId e, bool timetabledOnly)
{
    MemberList m = collectionOf(d, e);
    if (timetabledOnly)
        dropNoTimetable(d, m);
    std::vector<CodeId> set = memberCodes(m);
    // Sorting and dropping repeats makes the sets compare equal whatever their order, so {B, A, B}
    // and {A, B} both become {A, B}.
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

std::string nameOf(const ScheduleData &d, CodeId c)
{
    return std::string(d.codes[c].name.view());
}

// ----- identical lists of resources ------------------------------------------------------------

bool sameName(const ScheduleData &d, CodeId a, CodeId b)
{
    // Names are compared as formatCode shows them with ShowName.
    return formatCode(d, a, ShowName) == formatCode(d, b, ShowName);
}

struct IdenticalCounts
{
    int lists = 0; // events with a later event holding the same resources
    int names = 0; // of those, the nearest such later event also has the same name
};

IdenticalCounts countIdentical(const ScheduleData &d)
{
    IdenticalCounts r;
    // Maps each resource set to the nearest later event seen with it.
    std::map<std::vector<CodeId>, CodeId> later;
    // Walking from the last event back means each hit finds its nearest later partner. With events
    // 1, 3 and 5 sharing a set: 5 is new, 3 counts against 5, 1 counts against 3, so lists is 2.
    for (int i = eventCount(d); i >= 1; --i) {
        const CodeId e = eventAt(d, i);
        if (!validCode(d, e))
            continue;
        std::vector<CodeId> key = memberSet(d, e, false);
        // An event without resources is never counted; identicalPair never pairs one either.
        if (key.empty())
            continue;
        auto [it, fresh] = later.try_emplace(std::move(key), e);
        if (!fresh) {
            ++r.lists;
            if (sameName(d, it->second, e))
                ++r.names;
            // The entry moves to this event, so an earlier one is paired with it rather than the
            // later one.
            it->second = e;
        }
    }
    return r;
}

// The combined event's code: the kept event's, the other's, or one not in use. Nothing when the
// user cancels.
std::optional<std::string> askCombinedCode(const ScheduleData &d, Prompter &p, CodeId kept,
                                           CodeId other)
{
    std::string initial = codeText(d, kept);
    for (;;) {
        const auto typed =
            p.input("New code for the combined event", "Enter code:", initial, CodeLength);
        if (!typed)
            return std::nullopt;
        // The other event's code is accepted as typed, because that event is deleted before the
        // kept one is renamed.
        const std::string code = trimmedCode(*typed);
        if (!code.empty() && code == codeText(d, other))
            return code;
        // Any other text goes through codeProblem; an empty answer means it may be used.
        const std::string problem = codeProblem(d, *typed, kept);
        if (problem.empty())
            return code;
        // Yes asks again with the typed text offered; No cancels this pair.
        if (!p.yesNoDlg(problem + " - please select another key."))
            return std::nullopt;
        initial = *typed;
    }
}

// Moves the periods of `other` into `kept` and deletes `other`. Nothing changes when the
// lecture store has no room for the combined timetable.
bool combineIdenticalPair(ScheduleData &d, CodeId kept, CodeId other, const std::string &code,
                          const std::string &name)
{
    // Read before the store, which raises PLANNED to the combined ALLOCATED.
    const int planned =
        std::min(d.codes[kept].planned + d.codes[other].planned, d.coding.slotsTotal);
    WeekAllocation a, b;
    loadWeekAllocation(d, kept, a);
    loadWeekAllocation(d, other, b);
    // Week 0 is not used. Each week's periods are summed and capped at slotsPerWeek and 255, so 3
    // + 4 with 5 slots a week gives 5; booked takes the larger value.
    for (std::size_t w = 1; w < a.allocated.size(); ++w) {
        a.allocated[w] = static_cast<std::uint8_t>(
            std::min({a.allocated[w] + b.allocated[w], d.coding.slotsPerWeek, 255}));
        a.booked[w] = std::max(a.booked[w], b.booked[w]);
    }
    // A first week of 0 counts as none, so the earlier nonzero week wins.
    if (b.firstWeek > 0 && (a.firstWeek == 0 || b.firstWeek < a.firstWeek))
        a.firstWeek = b.firstWeek;
    a.lastWeek = std::max(a.lastWeek, b.lastWeek);
    // The other event's lectures, written with the kept event's code, then every group of equal
    // word and kind is laid over one map and compressed: the union of both timetables.
    const std::uint16_t own = ownWord(d, kept);
    for (std::size_t k = 0; k < b.timetable.size(); ++k) {
        LectureView v = b.timetable[k];
        // Only the lecture-code bits are replaced with the kept event's; the other bits of the
        // word stay.
        v.word =
            static_cast<std::uint16_t>((v.word & ~d.lectureCodeMask) | (own & d.lectureCodeMask));
        a.timetable.push_back(v);
        // A lecture without a recorded kind gets kind 0.
        a.timetableKinds.push_back(k < b.timetableKinds.size() ? b.timetableKinds[k] : 0);
    }
    rebuildTimetable(d, a, 0, [](std::uint16_t, std::int16_t, OccupancyMap &) {});
    // A failed store with lectures to store ends here, before the planned count, the name or any
    // code is changed.
    if (storeWeekAllocation(d, kept, a) == 0 && !a.timetable.empty())
        return false;

    // The planned count read above, capped at the total slots: 3 + 4 with 6 slots gives 6.
    setCodePlanned(d, kept, planned);
    setCodeName(d, kept, name);
    // The kept event's code is read now, for the rename after the deletion.
    const std::string keptCode = codeText(d, kept);
    // The other event goes first: its references are removed by its code text, which the kept
    // event may take next. Its rules stay with the combined event.
    carryRules(d, other, kept);
    // The other event's covers go to the combined event where it holds the same lesson.
    const std::vector<FoldedCover> covers = foldedCover(d, other, kept);
    // The covers are folded out before the other event is deleted and put back after, under the
    // kept event.
    deleteCode(d, other);
    restoreFoldedCover(d, covers);
    // The kept event is renamed only when the chosen code differs.
    if (code != keptCode)
        renameCode(d, keptCode, code);
    return true;
}

bool identicalPair(const ScheduleData &d, CodeId a, CodeId b, bool names)
{
    const std::vector<CodeId> set = memberSet(d, a, false);
    // An empty set never matches, and names are compared only when the user asked for it.
    return !set.empty() && set == memberSet(d, b, false) && (!names || sameName(d, a, b));
}

// ----- disjoint lists of resources -------------------------------------------------------------

bool sameSchedule(const ScheduleData &d, CodeId a, CodeId b, const LectureIndex &index)
{
    WeekAllocation wa, wb;
    loadWeekAllocation(d, a, wa, index);
    loadWeekAllocation(d, b, wb, index);
    // The week range and the per-week counts are compared first, before the costlier expansion
    // into occupancy maps.
    if (wa.firstWeek != wb.firstWeek || wa.lastWeek != wb.lastWeek || wa.allocated != wb.allocated)
        return false;
    auto ma = std::make_unique<OccupancyMap>();
    auto mb = std::make_unique<OccupancyMap>();
    expandSchedule(d, wa, *ma, false);
    expandSchedule(d, wb, *mb, false);
    // The schedules are equal when both maps mark the same slots.
    return ma->masks == mb->masks;
}

// The collection the kept event gets: its own resources followed by the other's it lacks.
std::vector<CodeId> joinedMembers(const ScheduleData &d, CodeId kept, CodeId other)
{
    // The kept event's order comes first, then the other's new members; the whole collections are
    // used, not only timetabled resources.
    std::vector<CodeId> out = memberCodes(collectionOf(d, kept));
    for (const CodeId r : memberCodes(collectionOf(d, other)))
        if (std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    return out;
}

struct DisjointSizes
{
    int kept = 0, other = 0;
};

std::optional<DisjointSizes> disjointPair(const ScheduleData &d, CodeId a, CodeId b,
                                          const LectureIndex &index)
{
    // Events must plan the same number of periods.
    if (d.codes[a].planned != d.codes[b].planned)
        return std::nullopt;
    const std::vector<CodeId> sa = memberSet(d, a, true), sb = memberSet(d, b, true);
    // Each event must have at least one timetabled resource.
    if (sa.empty() || sb.empty())
        return std::nullopt;
    std::vector<CodeId> common;
    // set_intersection needs sorted input, which memberSet gives.
    std::set_intersection(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(common));
    if (!common.empty())
        return std::nullopt;
    // The whole collections must fit one, not only their timetabled resources.
    if (static_cast<int>(joinedMembers(d, a, b).size()) > MaxMembers)
        return std::nullopt;
    if (!sameSchedule(d, a, b, index))
        return std::nullopt;
    // The sizes count timetabled resources only and are shown in the question as "(kept+other)".
    return DisjointSizes{static_cast<int>(sa.size()), static_cast<int>(sb.size())};
}

bool combineDisjointPair(ScheduleData &d, CodeId kept, CodeId other)
{
    const std::vector<CodeId> joined = joinedMembers(d, kept, other);
    MemberList m{};
    // The first entry holds the count and the members follow from the second.
    m[0] = static_cast<CodeId>(joined.size());
    std::copy(joined.begin(), joined.end(), m.begin() + 1);
    // A refused collection ends here, before the name changes or the other event is deleted.
    if (setCollection(d, kept, m) == 0)
        return false;
    // The combined name joins both codes with "+".
    setCodeName(d, kept, codeText(d, kept) + "+" + codeText(d, other));
    carryRules(d, other, kept);
    const std::vector<FoldedCover> covers = foldedCover(d, other, kept);
    deleteCode(d, other);
    restoreFoldedCover(d, covers);
    return true;
}

// Totals and lists after the combinations.
void refreshTotals(ScheduleData &d)
{
    // Run once after all combinations rather than after each one.
    settleDerivedFields(d);
    rebuildLists(d);
}

int positionOf(const ScheduleData &d, CodeId e)
{
    for (int i = 1; i <= eventCount(d); ++i)
        if (eventAt(d, i) == e)
            return i;
    // A start event that is not in the list starts the search at position 1.
    return 1;
}

} // namespace

bool combineIdenticalEvents(ScheduleData &d, Prompter &p)
{
    const int events = eventCount(d);
    const IdenticalCounts n = countIdentical(d);
    // No event shares its resource set with a later one, so no pair can be found.
    if (n.lists == 0) {
        p.infoDlg("No events with identical lists of resources found.");
        return false;
    }
    const int answer = p.yesNoCancelDlg(fillIn(
        "This selection searches for pairs of events with identical lists of resources and names "
        "that can be combined.{}{}{} out of {} events have identical lists of resources, {} out "
        "of these {} events have also identical names.{}{}When a matching pair of identical "
        "events is found, you are asked to combine their contents into a single event.{}{}"
        "Select [Yes] if you require that also the event names must be identical,{}select [No] "
        "if only the lists of resources must be identical or{}select [Cancel] to exit.",
        LineBreak, LineBreak, n.lists, events, n.names, n.lists, LineBreak, LineBreak, LineBreak,
        LineBreak, LineBreak, LineBreak));
    // Cancel, or any answer other than Yes or No, ends the command.
    if (answer != Answer::Yes && answer != Answer::No)
        return false;
    const bool names = answer == Answer::Yes;

    int combined = 0;
    bool all = false, stop = false;
    // eventCount is read on every pass because each combination removes an event.
    for (int i = 1; i <= eventCount(d) && !stop; ++i) {
        for (int j = i + 1; j <= eventCount(d) && !stop; ++j) {
            const CodeId kept = eventAt(d, i), other = eventAt(d, j);
            // The pair is checked against the current data, after the merges so far.
            if (!identicalPair(d, kept, other, names))
                continue;
            if (!all) {
                const int a =
                    p.dlg(fillIn("Events{}{}1. \"{}\" and{}2. \"{}\"{}{}have identical "
                                 "lists of resources.{}{}Do you want to combine them "
                                 "into one event?",
                                 LineBreak, LineBreak, formatCode(d, kept, ShowCodeAndName),
                                 LineBreak, formatCode(d, other, ShowCodeAndName), LineBreak,
                                 LineBreak, LineBreak, LineBreak),
                          0, 0, Buttons::Yes | Buttons::No | Buttons::Cancel | Buttons::All,
                          DialogKind::Confirm);
                // No skips only this pair; the search goes on.
                if (a == Answer::No)
                    continue;
                if (a != Answer::Yes && a != Answer::All) {
                    stop = true;
                    break;
                }
                // All combines every later pair without asking, under the kept event's own code
                // and name.
                all = a == Answer::All;
            }
            std::string code = codeText(d, kept), name = nameOf(d, kept);
            if (!all) {
                const auto typed = askCombinedCode(d, p, kept, other);
                // Cancelling the code or the name skips this pair but keeps searching.
                if (!typed)
                    continue;
                const auto named =
                    p.input("New name for the combined event", "Enter name:", name, NameLength);
                if (!named)
                    continue;
                code = *typed;
                name = *named;
            }
            if (combineIdenticalPair(d, kept, other, code, name)) {
                ++combined;
                // The inner loop then restarts at i + 1, since deleting `other` shifted the later
                // events back by one; with i = 2 and j = 5, the next j is 3.
                j = i; // the kept event is tried again against the events after it
            }
        }
    }
    if (combined > 0)
        refreshTotals(d);
    // Two events are counted for each combination.
    if (combined > 0)
        p.infoDlg(fillIn("{} events of the original {} events combined, {} events left.",
                         combined * 2, events, eventCount(d)));
    else
        p.infoDlg(fillIn("None of the {} events were combined.", events));
    return combined > 0;
}

bool combineDisjointEvents(ScheduleData &d, Prompter &p, CodeId start)
{
    const int events = eventCount(d);
    int combinations = 0;
    bool all = false, stop = false;
    // `step` runs as many times as there were events at the start, while `pos` wraps at the
    // current count, so every position is visited once, beginning at the start event.
    int pos = positionOf(d, start);
    for (int step = 0; step < events && !stop; ++step, ++pos) {
        if (pos > eventCount(d))
            pos = 1;
        // The lecture index is built from the data as it stands and is rebuilt after each
        // combination, because combining changes it.
        auto index = std::make_unique<LectureIndex>(d);
        for (int j = pos + 1; j <= eventCount(d) && !stop; ++j) {
            const CodeId kept = eventAt(d, pos), other = eventAt(d, j);
            const auto sizes = disjointPair(d, kept, other, *index);
            if (!sizes)
                continue;
            if (!all) {
                const int a = p.dlg(
                    fillIn("Events{}1. \"{}\" and{}2. \"{}\"{}have disjoint lists of resources "
                           "({}+{}),{}identical allocations and{}identical timetables.{}{}Do you "
                           "want to combine them into one event?",
                           LineBreak, formatCode(d, kept, ShowCodeAndName), LineBreak,
                           formatCode(d, other, ShowCodeAndName), LineBreak, sizes->kept,
                           sizes->other, LineBreak, LineBreak, LineBreak, LineBreak),
                    0, 0, Buttons::Yes | Buttons::No | Buttons::Cancel | Buttons::All,
                    DialogKind::Confirm);
                if (a == Answer::No)
                    continue;
                if (a != Answer::Yes && a != Answer::All) {
                    stop = true;
                    break;
                }
                all = a == Answer::All;
            }
            if (combineDisjointPair(d, kept, other)) {
                ++combinations;
                index = std::make_unique<LectureIndex>(d);
                // With j = pos, the kept event is tried again against every event after it.
                j = pos;
            }
        }
    }
    if (combinations > 0)
        refreshTotals(d);
    // The summary is shown even when nothing was combined.
    p.infoDlg(fillIn("{} events were combined {} times, resulting in {} events.", events,
                     combinations, eventCount(d)));
    return combinations > 0;
}

} // namespace quivra
