/*
 * Carries out the Timetables view's pop-up menu commands on the active week's session. The
 * event-list commands check the event with allocationRefusal and load its WeekAllocation. Every
 * one of their changes then goes through storeAllocation, which checks the week's limits, writes
 * the allocation, sets PLANNED between two settles of the derived fields and reopens the session
 * on the same week. The linked-timetable commands act on the session's linkedTarget, which
 * linkedRefusal checks, and change the event through the matrix's replaceResource and
 * removeResource. Each command reports through a TimetableOutcome, and a refusal always leaves
 * changed false.
 */
#include "commands/timetables/timetablepopups.h"

#include "commands/commandsupport.h"
#include "commands/textfill.h"
#include "commands/timetables/timetablesupport.h"
#include "engine/allocation.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <cstdint>

namespace quivra {
namespace {

// A refusal: changed stays false, the message goes to the status line and the view does not move.
TimetableOutcome refused(std::string message)
{
    return {false, std::move(message), TimetablesGoTo::Nowhere};
}

std::string lockedText(const ScheduleData &d, CodeId e)
{
    return quotedCode(d, e) + " is locked: nothing was changed.";
}

// The most periods one week of an event can hold: the slots of a week in use.
int weekSlotLimit(const ScheduleData &d)
{
    // Days times bells of the calendar, e.g. 5 days of 8 bells give 40 slots.
    const int slots = calendarDays(d) * calendarBells(d);
    // Also capped by the coding's slots per week and by 255, because storeAllocation keeps the
    // count in a std::uint8_t; with 40 slots and slotsPerWeek 60 the limit is 40.
    return std::min({slots, d.coding.slotsPerWeek, 255});
}

// Why event e's periods in the session's week cannot change; empty when they can.
std::string allocationRefusal(const ScheduleData &d, const TimetablesSession &s, CodeId e)
{
    // Checked in this order: an open session with a valid event code, then the lock, then the
    // week; the current week itself is not protected, only earlier ones.
    if (!s.isOpen() || !validCode(d, e) || !isEventCode(d, e))
        return "Select an event first";
    if (isLockedCode(d, e))
        return lockedText(d, e);
    if (s.week() < d.currentWeek)
        return "The weeks before the current week are protected.";
    return {};
}

// Stores `next` periods of event e in the session's week and PLANNED as `planned` (kept within
// what the allocation needs and the calendar holds), then builds the week again.
TimetableOutcome storeAllocation(ScheduleData &d, TimetablesSession &s, CodeId e,
                                 WeekAllocation &wa, int next, std::int64_t planned)
{
    const int w = s.week();
    const auto at = static_cast<std::size_t>(w);
    const int placed = wa.scheduled[at];
    const int before = wa.allocated[at];
    // The event's weighted allocation as it would be after the change: this week's difference in
    // periods times the week's length is added, e.g. going from 2 to 3 periods in a week of length
    // 2 adds 2.
    const std::int64_t total = weightedAllocation(d, wa) + (next - before) * weekLength(d, w);
    // Only growth is checked, so removing or clearing periods is never refused here, even when the
    // event is already over a limit.
    if (next > before && (next > weekSlotLimit(d) || total > d.coding.slotsTotal))
        return refused(fillIn("{} cannot have more periods in this week: it has {} of the {} "
                              "slots a week holds.",
                              quotedCode(d, e), before, weekSlotLimit(d)));
    // Written into the caller's allocation before storing, so the store sees the new count for
    // this week.
    wa.allocated[at] = static_cast<std::uint8_t>(next);
    // The store writes nothing when it has no room (and nothing is due for an event left with
    // no allocation and no period).
    if (storeWeekAllocation(d, e, wa) == 0 && (next > 0 || placed > 0 || total > 0))
        return refused("The data file is full: nothing was changed.");
    // PLANNED never below what is allocated: the totals give ALLOCATED first.
    settleDerivedFields(d);
    // PLANNED is clamped to 1..65535, e.g. a PLANNED of 2 less a week length of 3 gives -1 and is
    // stored as 1; the second settle then derives the other fields from the new PLANNED.
    setCodePlanned(d, e, static_cast<int>(std::clamp<std::int64_t>(planned, 1, 0xFFFF)));
    settleDerivedFields(d);
    // Rebuilding the matrix on the same week shows the new allocation and starts the move log
    // afresh.
    s.open(d, w);
    return {true, timetables::allocationChangedText(d, e, next, placed), TimetablesGoTo::Nowhere};
}

} // namespace

// ----- the event list ---------------------------------------------------------------------------

TimetableOutcome changeEventPeriods(ScheduleData &d, TimetablesSession &s, PeriodChange change)
{
    // The new count and PLANNED follow the change; e.g. allocated 3, placed 1, week length 2 and
    // PLANNED 10 give Add 4 and 12, Remove 2 and 8, ClearUnscheduled 1 and 6.
    const CodeId e = s.event();
    if (std::string why = allocationRefusal(d, s, e); !why.empty())
        return refused(why);
    const int w = s.week();
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    const int allocated = wa.allocated[static_cast<std::size_t>(w)];
    const int placed = wa.scheduled[static_cast<std::size_t>(w)];
    const std::int64_t planned = d.codes[e].planned;
    const int length = weekLength(d, w);
    switch (change) {
    case PeriodChange::Add:
        return storeAllocation(d, s, e, wa, allocated + 1, planned + length);
    case PeriodChange::Remove:
        // With every allocated period placed there is no unscheduled period to take away, so
        // Remove is refused rather than unscheduling one.
        if (placed >= allocated)
            return refused(fillIn("All {} periods of {} in this week are scheduled: unschedule one "
                                  "first.",
                                  allocated, quotedCode(d, e)));
        return storeAllocation(d, s, e, wa, allocated - 1, planned - length);
    case PeriodChange::ClearUnscheduled:
        if (placed >= allocated)
            return refused(quotedCode(d, e) + " has no unscheduled periods in this week.");
        // The unscheduled periods, allocated minus placed, each take one week length off PLANNED.
        return storeAllocation(d, s, e, wa, placed,
                               planned - static_cast<std::int64_t>(allocated - placed) * length);
    }
    // Reached only for a value outside the enum: an unchanged outcome with no message.
    return {};
}

// A closed session offers nothing.
std::vector<CodeId> eventsToAdd(const ScheduleData &d, const TimetablesSession &s)
{
    std::vector<CodeId> events;
    if (!s.isOpen())
        return events;
    const int w = s.week();
    WeekAllocation wa;
    for (const CodeId e : eventsOf(d)) {
        // Events with no links, invalid codes and locked events are never offered.
        if (!validCode(d, e) || d.codes[e].links == 0 || isLockedCode(d, e))
            continue;
        // With a master timetable set, only events whose collection holds the master are kept;
        // position 0 means absent.
        if (s.master() != 0 && positionInList(s.master(), collectionOf(d, e)) == 0)
            continue;
        loadWeekAllocation(d, e, wa);
        const auto at = static_cast<std::size_t>(w);
        // An event qualifies only when the week has none of its periods allocated, booked or
        // scheduled.
        if (wa.allocated[at] == 0 && wa.booked[at] == 0 && wa.scheduled[at] == 0)
            events.push_back(e);
    }
    return events;
}

TimetableOutcome addEventToWeek(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen())
        return refused("Select the week first");
    if (s.week() < d.currentWeek)
        return refused("The weeks before the current week are protected.");
    const std::vector<CodeId> offered = eventsToAdd(d, s);
    if (offered.empty())
        return refused(s.master() != 0 ? "Every event of " + quotedCode(d, s.master()) +
                                             " is allocated to this week already."
                                       : "No event is left to add to this week.");
    std::vector<std::string> lines;
    for (const CodeId e : offered)
        lines.push_back(formatCode(d, e, ShowCodeAndName));
    const CodeId e = p.chooseAmong(d, "Add a new event to this week", offered, lines);
    // Code 0 means no choice was made, so nothing changes and no message is shown.
    if (e == 0)
        return {};
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    // PLANNED grows only when the event has no period left to allocate.
    const std::int64_t needed = weightedAllocation(d, wa) + weekLength(d, s.week());
    TimetableOutcome out =
        storeAllocation(d, s, e, wa, 1, std::max<std::int64_t>(d.codes[e].planned, needed));
    // The added event becomes the current one only when the store succeeded.
    if (out.changed)
        s.setEvent(e);
    return out;
}

TimetableOutcome removeEventFromWeek(ScheduleData &d, TimetablesSession &s)
{
    const CodeId e = s.event();
    if (std::string why = allocationRefusal(d, s, e); !why.empty())
        return refused(why);
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    const auto at = static_cast<std::size_t>(s.week());
    // Scheduled periods block the removal, because storing 0 periods would leave placed periods
    // without an allocation.
    if (wa.scheduled[at] > 0)
        return refused(fillIn("{} has {} period(s) scheduled in this week: unschedule them before "
                              "removing the event from the week.",
                              quotedCode(d, e), static_cast<int>(wa.scheduled[at])));
    if (wa.allocated[at] == 0)
        return refused(quotedCode(d, e) + " has no periods allocated to this week.");
    // PLANNED stays: the periods return to the event's unallocated ones.
    return storeAllocation(d, s, e, wa, 0, d.codes[e].planned);
}

// ----- the linked timetables --------------------------------------------------------------------

namespace {

// The event and the linked resource the menu acts on, or why there are none.
std::string linkedRefusal(const ScheduleData &d, const TimetablesSession &s)
{
    // The target must be a valid code that is still in the current event's collection; a stale
    // target from before a rebuild is refused here.
    const CodeId e = s.event(), r = s.linkedTarget;
    if (!s.isOpen() || !validCode(d, e) || !isEventCode(d, e) || !validCode(d, r))
        return "Right-click a linked timetable of the current event first.";
    if (positionInList(r, collectionOf(d, e)) == 0)
        return quotedCode(d, r) + " is not a resource of event " + quotedCode(d, e) + ".";
    return {};
}

} // namespace

bool linkedHidden(const ScheduleData &d, const TimetablesSession &s, CodeId r)
{
    // Categories 1..8 map to bits 0..7, e.g. category 3 tests bit value 4; any other category is
    // never hidden.
    const int k = categoryOf(d, r);
    return k >= 1 && k <= 8 && (s.hiddenLinked & (1u << (k - 1))) != 0;
}

TimetableOutcome activateLinked(TimetablesSession &s)
{
    const CodeId r = s.linkedTarget;
    // The target needs a row in the week's matrix, i.e. a timetable there.
    if (!s.isOpen() || s.matrix().rowOf(r) == 0)
        return refused("Right-click a linked timetable first.");
    // Only the session changes, so the outcome reports no change and no message.
    s.setMaster(r);
    return {};
}

TimetableOutcome hideLinkedCategory(const ScheduleData &d, TimetablesSession &s)
{
    const CodeId r = s.linkedTarget;
    const int k = categoryOf(d, r);
    if (k < 1 || k > 8)
        return refused("Right-click a linked timetable first.");
    // The bit stays set for the session until showLinkedCategories clears every bit at once.
    s.hiddenLinked = static_cast<std::uint8_t>(s.hiddenLinked | (1u << (k - 1)));
    return {false, "The linked timetables of category \"" + categoryName(d, r) + "\" are hidden.",
            TimetablesGoTo::Nowhere};
}

TimetableOutcome showLinkedCategories(TimetablesSession &s)
{
    s.hiddenLinked = 0;
    return {false, "The linked timetables of all categories are shown.", TimetablesGoTo::Nowhere};
}

std::vector<CodeId> replacementsFor(const ScheduleData &d, const TimetablesSession &s, CodeId r)
{
    std::vector<CodeId> offered;
    const CodeId e = s.event();
    if (!s.isOpen() || !validCode(d, e) || !isEventCode(d, e) || !validCode(d, r))
        return offered;
    const WeekMatrix &m = s.matrix();
    const int category = categoryOf(d, r);
    OccupancyMap eventMap, resourceMap;
    bool first = true;
    // Candidates come only from the matrix's rows, so a resource without a timetable this week is
    // never offered.
    for (int row = 1; row <= m.rowCount(); ++row) {
        const CodeId x = m.resourceOfRow(row);
        // The replaced resource itself and resources of other categories are skipped.
        if (x == r || categoryOf(d, x) != category)
            continue;
        // The event's map is built once, each candidate's for itself.
        if (canJoin(d, e, x, true, 1, first ? 3 : 1, eventMap, resourceMap))
            offered.push_back(x);
        // Cleared after the first candidate of the category whether or not it could join, so only
        // that call gets the first-call argument.
        first = false;
    }
    return offered;
}

std::string replaceLinkedCaption(const ScheduleData &d, const TimetablesSession &s, CodeId r)
{
    return fillIn("Replace {} in event {}", quotedCode(d, r), quotedCode(d, s.event()));
}

std::string removeLinkedCaption(const ScheduleData &d, const TimetablesSession &s, CodeId r)
{
    return fillIn("Remove {} from event {}", quotedCode(d, r), quotedCode(d, s.event()));
}

TimetableOutcome replaceLinked(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (std::string why = linkedRefusal(d, s); !why.empty())
        return refused(why);
    const CodeId e = s.event(), r = s.linkedTarget;
    // The lock is checked after linkedRefusal, so a target outside the event is reported before a
    // lock.
    if (isLockedCode(d, e))
        return refused(lockedText(d, e));
    const std::vector<CodeId> offered = replacementsFor(d, s, r);
    if (offered.empty())
        return refused(fillIn("No other resource of category \"{}\" is free wherever {} is "
                              "scheduled: {} stays.",
                              categoryName(d, r), quotedCode(d, e), quotedCode(d, r)));
    std::vector<std::string> lines;
    for (const CodeId x : offered)
        lines.push_back(formatCode(d, x, ShowCodeAndName));
    const CodeId x = p.chooseAmong(d, replaceLinkedCaption(d, s, r), offered, lines);
    if (x == 0)
        return {};
    const BlockOutcome done = s.matrix().replaceResource(d, e, r, x);
    if (!done)
        return refused(done.refusal == Refusal::StoreFull
                           ? "The data file is full: nothing was changed."
                           : quotedCode(d, x) + " cannot join event " + quotedCode(d, e) + ".");
    // The target follows the replacement, so the menu now acts on the resource that took r's
    // place.
    s.linkedTarget = x;
    return {true,
            fillIn("{} replaced by {} in event {}.", quotedCode(d, r), quotedCode(d, x),
                   quotedCode(d, e)),
            TimetablesGoTo::Nowhere};
}

TimetableOutcome removeLinked(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (std::string why = linkedRefusal(d, s); !why.empty())
        return refused(why);
    const CodeId e = s.event(), r = s.linkedTarget;
    if (isLockedCode(d, e))
        return refused(lockedText(d, e));
    // Without a timetabled resource the event has nowhere to be scheduled.
    std::vector<std::uint16_t> scratch;
    const auto rows = s.matrix().rowsOf(d, e, scratch);
    // Another of the event's rows must belong to a resource other than r; with none left the event
    // would have no timetable.
    const bool others = std::ranges::any_of(
        rows, [&](std::uint16_t row) { return s.matrix().resourceOfRow(row) != r; });
    if (!others)
        return refused(fillIn("{} is the only resource with a timetable in event {}: without it "
                              "the event cannot be scheduled.",
                              quotedCode(d, r), quotedCode(d, e)));
    // Declining the question changes nothing and shows no message.
    if (!p.yesNoDlg(removeLinkedCaption(d, s, r) + "?"))
        return {};
    const BlockOutcome done = s.matrix().removeResource(d, e, r);
    if (!done)
        return refused(done.refusal == Refusal::StoreFull
                           ? "The data file is full: nothing was changed."
                           : quotedCode(d, r) + " is not a resource of event " + quotedCode(d, e) +
                                 ".");
    // r has left the event, so the menu has no target until another linked timetable is clicked.
    s.linkedTarget = 0;
    return {true, fillIn("{} removed from event {}.", quotedCode(d, r), quotedCode(d, e)),
            TimetablesGoTo::Nowhere};
}

std::string linkedCellHint(const ScheduleData &d, const TimetablesSession &s, CodeId r, int day,
                           int bell)
{
    const CodeId e = s.event();
    std::string hint;
    const WeekMatrix &m = s.matrix();
    const int row = s.isOpen() ? m.rowOf(r) : 0;
    // A closed session or a resource without a row reads as an empty cell.
    const CellWord word = row ? m.cell(row, day, bell) : 0;
    const bool own = word != 0 && !isBookingCell(word) && cellCode(d, word) == e;
    // The activate hint is used when the event is absent from the week, when the event already
    // holds the cell itself, or when the cell lies outside the days and bells in use.
    if (!s.isOpen() || !m.event(e) || own || day < 1 || day > m.usedDays() || bell < 1 ||
        bell > m.usedBells()) {
        hint = fillIn("[Double-click] to activate {}", quotedCode(d, r));
    } else {
        const FreeCells f = s.scoresOf(d, e);
        // A positive free-cell score at the cell means the current event can be placed there.
        if (f.score[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)] > 0)
            hint = fillIn("You can schedule {} in this slot.{}[Double-click] this slot in the "
                          "timetable on the left.",
                          quotedCode(d, e), "\n");
        else
            hint = fillIn("You cannot schedule {} in this slot.{}[Double-click] to make {} the "
                          "active timetable.",
                          quotedCode(d, e), "\n", quotedCode(d, r));
    }
    if (s.isOpen()) {
        // A manual room selection for r in that slot is appended whichever hint was chosen.
        if (const CodeId booked = roomOfSlot(d, s.week(), day, bell, r); validCode(d, booked))
            hint += "\n" + fillIn("(room {} manually selected for event {})", quotedCode(d, r),
                                  quotedCode(d, booked));
    }
    return hint;
}

} // namespace quivra
