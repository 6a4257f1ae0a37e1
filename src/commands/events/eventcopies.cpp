/*
 * Implements three Events view commands. Duplicate many copies an event once for each substitute
 * resource. Copy schedule lets one event take over another event's week allocation and timetable.
 * Copy daily schedules erases or copies one day's periods onto another day for chosen events. Each
 * command asks its questions through the Prompter before it writes to ScheduleData. Week
 * allocations are read and written through loadWeekAllocation and storeWeekAllocation. After
 * writing, a command runs validityCleanup over the weeks it touched and then refreshTotals.
 */
#include "commands/events/eventcopies.h"

#include "commands/codelists/codelistcommands.h"
#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/recount.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace quivra {
namespace {

constexpr int DuplicateManyHelp = 1225;
constexpr int CopyScheduleHelp = 1227;
// Caps on the substitutes duplicateMany keeps and on the sources scheduleSources lists; anything
// past a cap is dropped silently rather than refused.
constexpr std::size_t MaxSubstitutes = 1023;
constexpr std::size_t MaxSources = 2047;
constexpr int DailySchedulesHelp = 1235;

// The resources of event e, in collection order; with timetabledOnly, the ones dropNoTimetable
// removes are left out, which is the set changeDays and scheduleSources check for conflicts.
std::vector<CodeId> members(const ScheduleData &d, CodeId e, bool timetabledOnly)
{
    MemberList m = collectionOf(d, e);
    if (timetabledOnly)
        dropNoTimetable(d, m);
    return memberCodes(m);
}

// Copies the event list into a vector so it can be indexed, counted and searched by position, as
// copySchedule's circular search does.
std::vector<CodeId> events(const ScheduleData &d)
{
    std::vector<CodeId> out;
    for (const CodeId e : eventsOf(d))
        out.push_back(e);
    return out;
}

// Every command that wrote data calls this once at its end; derived fields are settled before the
// lists are rebuilt.
void refreshTotals(ScheduleData &d)
{
    settleDerivedFields(d);
    rebuildLists(d);
}

std::string totalsText(const ScheduleData &d, CodeId e)
{
    return fillIn("(PLANNED:{} - ALLOCATED:{} - SCHEDULED:{})", d.codes[e].planned,
                  d.codes[e].allocated, d.codes[e].scheduled);
}

// An event that can give a schedule: a nonzero code with periods scheduled and at least one
// resource.
bool hasScheduledSource(const ScheduleData &d, CodeId e)
{
    return e != 0 && d.codes[e].scheduled > 0 && !members(d, e, false).empty();
}

// The names of the days in use as a "$"-list.
std::string dayList(const ScheduleData &d, std::vector<std::string> &names)
{
    std::string list;
    std::size_t at = 0;
    // Splits dayNames at '$' for each used day and gives an unnamed day its number. For example,
    // "Mon$Tue" with three days: "Mon" (at becomes 4), then "Tue" (no '$' left, so npos takes the
    // rest and at jumps to the end), then an empty name that becomes "3". The result is
    // "Mon$Tue$3$", with names kept in the same order for the 1-based choice index.
    for (int day = 1; day <= usedDays(d); ++day) {
        const std::size_t end = d.dayNames.find('$', at);
        std::string name = d.dayNames.substr(at, end == std::string::npos ? end : end - at);
        if (name.empty())
            name = std::to_string(day);
        at = end == std::string::npos ? d.dayNames.size() : end + 1;
        names.push_back(name);
        list += name + "$";
    }
    return list;
}

// Sums over all events changed in one run, for the closing message of copyDailySchedules.
struct DailyCounts
{
    int erased = 0;
    int copied = 0;
};

// Erases the target day (when asked) and stores the event, then copies the source day's periods
// onto the target day where the event's timetabled resources are free now.
bool changeDays(ScheduleData &d, CodeId e, int source, int target, bool erase, bool copy,
                const std::bitset<WeekTableSize> &weeks, DailyCounts &counts)
{
    const std::uint16_t own = ownWord(d, e);
    bool changed = false;
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    // Only weeks inside the event's allocation are visited, and never week 0, so a selected week
    // outside that range is ignored.
    const int first = std::max(wa.firstWeek, 1), last = wa.lastWeek;
    if (erase) {
        int cleared = 0;
        // Erase pass: only the event's own entries of kind 0 lose their target-day bits, and
        // cleared counts those bits. The allocation is stored only when at least one bit went.
        rebuildTimetable(d, wa, 0, [&](std::uint16_t word, std::int16_t kind, OccupancyMap &m) {
            if (word != own || kind != 0)
                return;
            for (int w = first; w <= last; ++w)
                if (weeks.test(static_cast<std::size_t>(w))) {
                    cleared += std::popcount(m.mask(w, target));
                    m.maskRef(w, target) = 0;
                }
        });
        if (cleared > 0) {
            storeWeekAllocation(d, e, wa);
            counts.erased += cleared;
            changed = true;
        }
    }
    if (!copy)
        return changed;
    // Marks the periods that the event's timetabled resources already occupy. It is built after
    // any erase was stored.
    auto busy = std::make_unique<OccupancyMap>();
    WeekAllocation work;
    for (const CodeId r : members(d, e, true))
        buildOccupancy(d, r, *busy, false, work);
    // Reloaded so the copy starts from the stored allocation, which holds the erase when one was
    // stored.
    loadWeekAllocation(d, e, wa);
    std::array<int, WeekTableSize> added{};
    rebuildTimetable(d, wa, own, [&](std::uint16_t word, std::int16_t kind, OccupancyMap &m) {
        if (word != own || kind != 0)
            return;
        for (int w = first; w <= last; ++w) {
            if (!weeks.test(static_cast<std::size_t>(w)))
                continue;
            // A bit is copied only if it is set on the source day, unused on the target day by
            // this entry and by the resources, and within the bells in use.
            const std::uint32_t bells = bellMask(1, usedBells(d));
            const std::uint32_t free = ~m.mask(w, target) & ~busy->mask(w, target);
            const std::uint32_t put = m.mask(w, source) & free & bells;
            if (put == 0)
                continue;
            m.add(w, target, put);
            added[static_cast<std::size_t>(w)] += std::popcount(put);
        }
    });
    int copied = 0;
    // Adds each week's copied count to its allocation, capped at slotsPerWeek and at 255 for the
    // byte. For example, 4 allocated plus 2 copied with 30 slots gives 6.
    for (int w = first; w <= last; ++w) {
        const auto i = static_cast<std::size_t>(w);
        if (added[i] == 0)
            continue;
        copied += added[i];
        // The week's periods grow with what was copied into it, so nothing placed goes
        // uncounted.
        wa.allocated[i] = static_cast<std::uint8_t>(
            std::min({wa.allocated[i] + added[i], d.coding.slotsPerWeek, 255}));
    }
    if (copied == 0)
        return changed;
    // Week counts are recomputed from the grown timetable before the allocation is stored.
    countTimetableWeeks(d, wa);
    storeWeekAllocation(d, e, wa);
    counts.copied += copied;
    return true;
}

} // namespace

bool duplicateMany(ScheduleData &d, Prompter &p, CodeId e)
{
    if (!isEventCode(d, e))
        return false;
    const std::vector<CodeId> own = members(d, e, false);
    if (own.empty())
        return false;
    const std::string eventCode = codeText(d, e);
    const CodeId s = p.chooseAmong(
        d,
        fillIn("{}Select the resource of the original event \"{}\"{}which is substituted in "
               "duplicated events",
               LineBreak, eventCode, LineBreak),
        own, {});
    if (s == 0)
        return false;
    // Only resources of S's category are offered. They are kept in resource list order, which
    // later decides the order of the copies.
    const int category = categoryOf(d, s);
    std::vector<CodeId> offered;
    for (const CodeId r : resourcesOf(d)) {
        if (validCode(d, r) && categoryOf(d, r) == category)
            offered.push_back(r);
    }
    const std::string sCode = codeText(d, s);
    // The code selection dialog fixed on S's category; the answer in resource list order.
    const auto picked = pickOfKind(
        d, p, fillIn("Select the resource(s) to substitute \"{}\" in duplicated events", sCode),
        false, {}, CodePickFilter{category, EventFilter::All});
    if (!picked || picked->empty())
        return false;
    // The picks are filtered through offered, so a pick of another category is dropped and the
    // order follows the resource list, not the pick order.
    auto chosen = std::make_optional<std::vector<CodeId>>();
    for (const CodeId r : offered)
        if (std::ranges::find(*picked, r) != picked->end())
            chosen->push_back(r);
    if (chosen->empty())
        return false;
    // Beyond 1023 substitutes, the rest are dropped without a message.
    if (chosen->size() > MaxSubstitutes)
        chosen->resize(MaxSubstitutes);

    // A substitute already in the event would stand in it twice.
    std::vector<std::string> substitutes, skipped;
    for (const CodeId r : *chosen) {
        // S itself is never skipped even though the event holds it, since its copy replaces S with
        // S.
        const bool holds = r != s && std::find(own.begin(), own.end(), r) != own.end();
        (holds ? skipped : substitutes).push_back(codeText(d, r));
    }
    if (substitutes.empty()) {
        p.infoDlg(fillIn("Every selected resource is already in event \"{}\".", eventCode));
        return false;
    }
    // The listing in the question leaves out S's own code, while the count includes every
    // substitute.
    std::string listed;
    for (const std::string &r : substitutes)
        if (r != sCode)
            listed += (listed.empty() ? "" : ", ") + r;
    if (!p.sureDlg(fillIn("to create {} new events where \"{}\" is replaced with the selected "
                          "resources{}{}({})",
                          substitutes.size(), sCode, LineBreak, LineBreak, listed),
                   0, DuplicateManyHelp))
        return false;

    // Codes are looked up by their text: every copy renumbers the codes behind it.
    int made = 0;
    for (const std::string &r : substitutes) {
        const CodeId original = findCode(d, eventCode);
        const CodeId copy = copyListCode(d, p, original);
        if (copy == 0)
            break; // the table is full and the user was told
        ++made;
        // S and the substitute are looked up again for the same reason, since their numbers may
        // have moved.
        const CodeId from = findCode(d, sCode), to = findCode(d, r);
        MemberList m = collectionOf(d, copy);
        // m[0] holds the member count and members start at index 1. Every place holding S is
        // replaced.
        for (int i = 1; i <= m[0]; ++i)
            if (m[static_cast<std::size_t>(i)] == from)
                m[static_cast<std::size_t>(i)] = to;
        setCollection(d, copy, m);
    }
    if (made > 0)
        refreshTotals(d);
    // The original event is found again by its text, because the copies may have renumbered it,
    // and it becomes current.
    d.currentCode = findCode(d, eventCode);
    if (!skipped.empty()) {
        std::string codes;
        for (const std::string &r : skipped)
            codes += (codes.empty() ? "" : ", ") + r;
        p.infoDlg(fillIn("No copy was made for {} resource(s) already in event \"{}\": {}",
                         skipped.size(), eventCode, codes));
    }
    return made > 0;
}

std::vector<CodeId> scheduleSources(const ScheduleData &d, CodeId e)
{
    std::vector<CodeId> out;
    if (!isEventCode(d, e))
        return out;
    std::vector<CodeId> a = members(d, e, true);
    // Sorted so each candidate's resources can be tested with binary_search.
    std::sort(a.begin(), a.end());
    for (const CodeId x : events(d)) {
        if (x == e || !validCode(d, x) || !hasScheduledSource(d, x))
            continue;
        const std::vector<CodeId> b = members(d, x, true);
        const bool shares = std::any_of(b.begin(), b.end(), [&](CodeId r) {
            return std::binary_search(a.begin(), a.end(), r);
        });
        if (shares)
            continue;
        // Each of e's timetabled resources must be able to join x's timetable; when e has none,
        // every event that shares nothing passes.
        if (std::all_of(a.begin(), a.end(), [&](CodeId r) { return canJoin(d, x, r, false, 1); }))
            out.push_back(x);
        // The cap is checked after every event, so the list stops growing at 2047.
        if (out.size() >= MaxSources)
            break;
    }
    return out;
}

bool copySchedule(ScheduleData &d, Prompter &p, CodeId e, CodeId *found)
{
    // Cleared first so every exit leaves *found at 0 unless an event is reported.
    if (found)
        *found = 0;
    if (!isEventCode(d, e))
        return false;
    const std::vector<CodeId> all = events(d);
    if (std::none_of(all.begin(), all.end(),
                     [&](CodeId x) { return x != e && d.codes[x].scheduled > 0; })) {
        p.warnDlg("You must have at least one other scheduled event.", 0, CopyScheduleHelp);
        return false;
    }
    // The schedule is replaced as a whole: a locked event is not changed unasked.
    const bool wasLocked = queryLock(d, e);
    if (!askToUnlock(d, p, e))
        return false;

    const std::vector<CodeId> sources = scheduleSources(d, e);
    if (sources.empty()) {
        // Counts only events with scheduled periods and resources, for the message.
        const auto others = std::count_if(
            all.begin(), all.end(), [&](CodeId x) { return x != e && hasScheduledSource(d, x); });
        if (!p.yesNoDlg(fillIn("It is not possible to copy the schedule from any of the other {} "
                               "scheduled event(s){}to the current event \"{}\".{}Search for "
                               "other events?",
                               others, LineBreak, codeText(d, e), LineBreak),
                        0, CopyScheduleHelp))
            return wasLocked;
        // Searches the other events in circular order starting after e. For example, with 5 events
        // and e at index 3, it visits 4, 0, 1, 2, then 3, which is skipped.
        const auto at = std::find(all.begin(), all.end(), e) - all.begin();
        for (std::size_t k = 1; k <= all.size(); ++k) {
            const CodeId x = all[(static_cast<std::size_t>(at) + k) % all.size()];
            const std::size_t n = scheduleSources(d, x).size();
            if (x == e || n == 0)
                continue;
            p.infoDlg(fillIn("You can copy the schedule to event \"{}\" from {} other event(s).{}"
                             "(Select \"Edit|Copy schedule to {}\").",
                             codeText(d, x), n, LineBreak, codeText(d, x)),
                      0, CopyScheduleHelp);
            if (found)
                *found = x;
            return wasLocked;
        }
        p.infoDlg("No options to copy schedules from an event to another event were found.", 0,
                  CopyScheduleHelp);
        return wasLocked;
    }

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < sources.size(); ++i)
        lines.push_back(fillIn("{}: {} {}", i + 1, formatCode(d, sources[i], ShowCodeAndName),
                               totalsText(d, sources[i])));
    // selectLine answers with a 1-based line or 0 on cancel.
    const int chosen = p.selectLine(
        "Copy schedule from another event to this event",
        fillIn("Click [OK] to copy the schedule from one the following {} event(s) to event{}"
               "\"{}\" {}",
               sources.size(), LineBreak, codeText(d, e), totalsText(d, e)),
        lines, 1, CopyScheduleHelp);
    if (chosen == 0)
        return wasLocked;
    const CodeId source = sources[static_cast<std::size_t>(chosen - 1)];

    WeekAllocation wa, old;
    loadWeekAllocation(d, source, wa);
    loadWeekAllocation(d, e, old);
    // The event's own schedule goes as a whole: say what is replaced by what, and No is the
    // default, so the Return that accepted the list does not also destroy it.
    if (d.codes[e].allocated > 0 || d.codes[e].scheduled > 0 || !old.timetable.empty()) {
        if (!p.destructiveDlg(
                fillIn("Replace the {} allocations ({} scheduled) of \"{}\" with the {} "
                       "allocations ({} scheduled) of \"{}\"?",
                       d.codes[e].allocated, d.codes[e].scheduled, codeText(d, e),
                       d.codes[source].allocated, d.codes[source].scheduled, codeText(d, source)),
                CopyScheduleHelp))
            return wasLocked;
    }
    // The source's lectures under the current event's word.
    const std::uint16_t own = ownWord(d, e);
    // Keeps each word's bits outside lectureCodeMask and takes the masked bits from e's word. For
    // example, with mask 0x0FFF, 0x3012 under own 0x0045 becomes 0x3045.
    for (LectureView &v : wa.timetable)
        v.word =
            static_cast<std::uint16_t>((v.word & ~d.lectureCodeMask) | (own & d.lectureCodeMask));
    wa.code = e;
    // A result of 0 means failure only when there was something to store; an empty allocation may
    // legitimately store nothing.
    if (storeWeekAllocation(d, e, wa) == 0 && (wa.weekEntries > 0 || !wa.timetable.empty())) {
        p.warnDlg("The schedule could not be copied: the store of periods is full.");
        return wasLocked;
    }
    // Cleans up the union of the old and new week ranges. For example, old 3..10 and source 5..12
    // give 3..12. When the event had no first week, the source's range is used alone.
    const int first = std::min(old.firstWeek > 0 ? old.firstWeek : wa.firstWeek, wa.firstWeek);
    const int last = std::max(old.lastWeek, wa.lastWeek);
    if (first >= 1 && last >= first)
        validityCleanup(d, first, last);
    refreshTotals(d);
    p.infoDlg(fillIn("The schedule ({} periods) of event{}\"{}\"{}was copied to the current "
                     "event{}\"{}\".",
                     d.codes[source].scheduled, LineBreak, formatCode(d, source, ShowCodeAndName),
                     LineBreak, LineBreak, formatCode(d, e, ShowCodeAndName)),
              0, CopyScheduleHelp);
    return true;
}

bool copyDailySchedules(ScheduleData &d, Prompter &p)
{
    std::vector<std::string> names;
    const std::string days = dayList(d, names);
    // choice answers with a 1-based position in the "$"-list or 0 on cancel.
    const int source =
        p.choice(std::string(LineBreak) + "Select the day of week to copy schedules from:",
                 DailySchedulesHelp, 1, days);
    if (source == 0)
        return false;
    const std::string from = names[static_cast<std::size_t>(source - 1)];
    int target = 0;
    for (;;) {
        target = p.choice(fillIn("Select the day of week to copy schedules from \"{}\" to:", from),
                          DailySchedulesHelp, source < usedDays(d) ? source + 1 : 1, days);
        if (target == 0)
            return false;
        if (target != source)
            break;
        p.infoDlg(fillIn("Select another day of week than \"{}\"", from), 0, DailySchedulesHelp);
    }
    const std::string to = names[static_cast<std::size_t>(target - 1)];

    std::bitset<WeekTableSize> weeks;
    // Bit w stands for week w; with a single week, that week is taken without asking.
    for (int w = 1; w <= usedWeeks(d); ++w)
        weeks.set(static_cast<std::size_t>(w));
    if (usedWeeks(d) > 1 &&
        p.pickWeek(d, 1, "Select the included weeks:", usedWeeks(d), 1, &weeks) == 0)
        return false;
    const auto chosen = pickOfKind(d, p, "Select the included events:", true);
    if (!chosen || chosen->empty())
        return false;
    // 1 copies only, 2 erases only, 3 erases and then copies; see the erase and copy flags below.
    const int option =
        p.choice(std::string(LineBreak) + "Select the copy option:", DailySchedulesHelp, 1,
                 fillIn("1) Copy schedules from \"{}\" to \"{}\"$2) Erase schedules from \"{}\"$"
                        "3) First erase schedules from \"{}\" and then copy$",
                        from, to, to, to));
    if (option == 0)
        return false;

    std::vector<CodeId> targets;
    int locked = 0;
    for (const CodeId e : *chosen)
        if (isEventCode(d, e) && !members(d, e, true).empty()) {
            targets.push_back(e);
            locked += queryLock(d, e) ? 1 : 0;
        }
    // Answering No removes every locked event but keeps the others; there is no cancel here.
    if (locked > 0 &&
        !p.yesNoDlg(fillIn("Do you also allow to change the ({}) locked events?", locked)))
        std::erase_if(targets, [&](CodeId e) { return queryLock(d, e); });

    DailyCounts counts;
    bool changed = false;
    for (const CodeId e : targets)
        changed =
            changeDays(d, e, source, target, option >= 2, option != 2, weeks, counts) || changed;
    if (changed) {
        // The cleanup covers all used weeks, not only the selected ones.
        validityCleanup(d, 1, usedWeeks(d));
        refreshTotals(d);
    }
    // The counts are reported even when nothing changed.
    p.infoDlg(fillIn("{} periods erased from \"{}\",{}{} periods copied from \"{}\" to \"{}\"",
                     counts.erased, to, LineBreak, counts.copied, from, to),
              0, DailySchedulesHelp);
    return changed;
}

} // namespace quivra
