/*
 * Carries out the Timetables view's edits on the current event and the master timetable. It offers
 * rooms for the current cell, ranked by how far they stay free (slot, block, this week, next
 * weeks, all weeks), and puts a chosen room into the event's collection or gives it by hand to
 * single slots. It also edits the event's structure, lists the "what if" blockers of the event's
 * free slots, and finds free resources in a cell area. Further commands copy the master's events
 * or bookings to later weeks and schedule the week's remaining periods before optimising. Every
 * command works on the session's week matrix. A change either goes through the matrix's logged
 * replaceResource or rebuilds the week with s.open, and the result comes back as a
 * TimetableOutcome.
 */
#include "commands/timetables/timetableedits.h"

#include "commands/timetables/rulefit.h"

#include "commands/commandsupport.h"
#include "commands/textfill.h"
#include "commands/timetables/timetablesupport.h"
#include "commands/tools/freeresources.h"
#include "commands/tools/roomcommands.h"
#include "engine/bookings.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/placement.h"
#include "engine/rules.h"
#include "engine/seats.h"
#include "engine/slotsearch.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "optimise/initialsolution.h"

#include <algorithm>
#include <bit>

namespace quivra {

using timetables::slotName;

namespace {

// The runs of a day's bell mask: (first bell, length) each.
std::vector<std::pair<int, int>> runsOf(std::uint32_t bells)
{
    // Splits the mask into runs of set bits, lowest first; for example bits 2, 3, 5 and 6 set
    // (bells 3, 4, 6, 7) give (3, 2) and (6, 2).
    std::vector<std::pair<int, int>> runs;
    while (bells != 0) {
        // countr_zero counts from bit 0, so the +1 turns the lowest set bit into a 1-based bell
        // number.
        const int bell = std::countr_zero(bells) + 1;
        int length = 0;
        // The < 32 test stops the shift before it reaches bit 32, which a 32-bit mask cannot hold,
        // so a run ending at bell 32 still ends the count.
        while (bell - 1 + length < 32 && (bells & (1u << (bell - 1 + length))))
            ++length;
        runs.emplace_back(bell, length);
        // Clearing the run just counted lets the next pass find the following run, and it is what
        // makes the loop end once every bit is gone.
        bells &= ~bellSpan(bell, bell + length - 1);
    }
    return runs;
}

// The current event's block at the current cell, or nothing when the cell holds no period of it.
MasterBlock currentBlock(const ScheduleData &d, const TimetablesSession &s)
{
    // All three tests are needed before blockAt: an open session, an event chosen, and that event
    // present in this week's matrix. Callers rely on this, as it means s.matrix().event(s.event())
    // is non-null whenever a block comes back.
    if (!s.isOpen() || s.event() == 0 || !s.matrix().event(s.event()))
        return {};
    const MasterBlock block = blockAt(d, s, s.current().day, s.current().bell);
    // A block of another event, or an empty cell, yields an empty MasterBlock, so callers can test
    // the result as a bool.
    return block && block.event == s.event() ? block : MasterBlock{};
}

std::string scopeText(RoomScope scope)
{
    switch (scope) {
    case RoomScope::Slot:
        return "[SLOT]";
    case RoomScope::Block:
        return "[BLOCK]";
    case RoomScope::ThisWeek:
        return "[THIS WEEK]";
    case RoomScope::NextWeeks:
        return "[NEXT WEEKS]";
    case RoomScope::AllWeeks:
        return "[ALL WEEKS]";
    }
    // Reached only for a value outside the five enumerators; the label is then empty.
    return {};
}

// The room given manually to event e at the slot, 0 when none.
CodeId manualRoomAt(const ScheduleData &d, CodeId e, int week, int day, int bell)
{
    // A positive index is the triple found for e at that slot; 0 or less means no manual room, and
    // the function returns 0.
    const int k = findTriple(d, week, day, bell, 0, 0, e);
    return k > 0 ? manualTriple(d, k).room : 0;
}

} // namespace

// ----- manual rooms when scheduling -------------------------------------------------------------

std::vector<RoomClash> manualRoomClashes(const ScheduleData &d, CodeId e, int week, int day,
                                         int bell, int length)
{
    // Goes over every manual triple in index order, so the clashes come out sorted by triple
    // index.
    std::vector<RoomClash> clashes;
    const std::vector<CodeId> collection = memberCodes(collectionOf(d, e));
    const int n = manualTripleCount(d);
    for (int k = 1; k <= n; ++k) {
        const ManualTriple t = manualTriple(d, k);
        // Keeps only triples with a room, in the same week and day, whose bell lies in [bell, bell
        // + length); with bell 3 and length 2 that means bells 3 and 4.
        if (t.room == 0 || manualWeek(t.slot) != week || manualDay(t.slot) != day ||
            manualBell(t.slot) < bell || manualBell(t.slot) >= bell + length)
            continue;
        // A clash is either a manual room given to e itself, or a manual booking of a room that is
        // already a member of e's collection.
        if (t.event == e || containsCode(collection, t.room))
            clashes.push_back({k, t.event, t.room, day, manualBell(t.slot)});
    }
    return clashes;
}

std::optional<std::vector<int>> askRoomOverwrite(const ScheduleData &d, Prompter &p, CodeId e,
                                                 int week, int day, int bell, int length)
{
    // Asks about each clash in turn. The result tells the two outcomes apart: nullopt when any
    // answer is No, and a possibly empty list of triple indices when every clash may be
    // overwritten.
    std::vector<int> triples;
    for (const RoomClash &c : manualRoomClashes(d, e, week, day, bell, length)) {
        const bool overwrite = p.yesNoDlg(
            fillIn("Event \"{}\"{}is manually scheduled to room \"{}\",{}at {}.{}{}Overwrite it?",
                   formatCode(d, c.event, ShowCodeAndName), "\n", formatCode(d, c.room, ShowCode),
                   "\n", slotName(d, c.day, c.bell) + ", " + formatWeek(d, week, 3), "\n", "\n"));
        // A single No drops the whole overwrite, and the earlier Yes answers with it.
        if (!overwrite)
            return std::nullopt;
        triples.push_back(c.triple);
    }
    return triples;
}

// ----- rooms of the current event and slot ------------------------------------------------------

std::vector<SlotRoom> slotRooms(const ScheduleData &d, const TimetablesSession &s)
{
    // Builds the list of rooms for the current cell of the current event. It is empty when the
    // cell holds no period of that event.
    std::vector<SlotRoom> rooms;
    const MasterBlock block = currentBlock(d, s);
    if (!block)
        return rooms;
    const CodeId e = block.event;
    const int week = s.week();
    const int day = s.current().day, bell = s.current().bell;
    // Rooms free at the single slot; this list alone decides which rooms are offered, while the
    // later lists only raise each room's scope.
    std::vector<CodeId> slot = availableRooms(d, e, week, day, bell);
    const CodeId manual = manualRoomAt(d, e, week, day, bell);
    // The manually given room is kept on offer even when it is not free at the slot, and it goes
    // first.
    if (manual != 0 && !containsCode(slot, manual))
        slot.insert(slot.begin(), manual);
    // Rooms free over every bell of the block the current cell belongs to.
    const std::vector<CodeId> inBlock =
        availableRoomsForBlock(d, e, week, day, block.bell, block.bell + block.length - 1);
    // This week: free in every block of the event in the week.
    std::vector<CodeId> thisWeek = inBlock;
    // Non-null: currentBlock above only returns a block when the event is in the matrix.
    const MatrixEvent *ev = s.matrix().event(e);
    for (int dd = 1; dd <= calendarDays(d); ++dd)
        for (const auto &[first, length] :
             runsOf(ev->cells[static_cast<std::size_t>(dd)] & bellSpan(1, calendarBells(d)))) {
            const std::vector<CodeId> free =
                availableRoomsForBlock(d, e, week, dd, first, first + length - 1);
            // Narrows thisWeek to the rooms free in this run too, so after the loop only rooms
            // free in all of the event's blocks of the week remain.
            std::erase_if(thisWeek, [&](CodeId r) { return !containsCode(free, r); });
        }
    // Rooms that can join the event from this week on, and from week 1 on; they decide the
    // NextWeeks and AllWeeks steps.
    const std::vector<CodeId> next = roomsThatCanJoin(d, e, week);
    const std::vector<CodeId> all = roomsThatCanJoin(d, e, 1);
    const std::vector<CodeId> collection = memberCodes(collectionOf(d, e));
    for (const CodeId r : slot) {
        SlotRoom room;
        room.room = r;
        room.manual = r == manual;
        room.inEvent = containsCode(collection, r);
        // The scope climbs one step at a time, and each step needs the one before it. A room free
        // for all weeks but not across the block therefore keeps its first scope. The manual room
        // counts as free across the block even when it is not.
        if (containsCode(inBlock, r) || room.manual)
            room.scope = RoomScope::Block;
        if (room.scope == RoomScope::Block && containsCode(thisWeek, r))
            room.scope = RoomScope::ThisWeek;
        if (room.scope == RoomScope::ThisWeek && containsCode(next, r))
            room.scope = RoomScope::NextWeeks;
        if (room.scope == RoomScope::NextWeeks && containsCode(all, r))
            room.scope = RoomScope::AllWeeks;
        // The line joins the room's code and name with its scope label, such as "[THIS WEEK]". The
        // manual room also gets the "(MSR: Manually Selected Room)" tail.
        room.line = formatCode(d, r, ShowCodeAndName) + " " + scopeText(room.scope) +
                    (room.manual ? " (MSR: Manually Selected Room)" : "");
        rooms.push_back(std::move(room));
    }
    return rooms;
}

namespace {

// The hard rules event e would break holding `rooms`: its room rules, and the time rules of the
// rooms it does not hold yet, which would show its periods of the week besides their own.
std::vector<LimitBreach> eventRoomBreaches(const ScheduleData &d, const TimetablesSession &s,
                                           CodeId e, std::span<const CodeId> rooms)
{
    // Starts from e's own room rules for the given rooms; the time rules of the rooms are added
    // below only when the event is in the matrix and rules exist.
    std::vector<LimitBreach> breaches = roomBreaches(d, e, rooms);
    const WeekMatrix &m = s.matrix();
    const MatrixEvent *ev = m.event(e);
    if (!ev || d.rules.list.empty())
        return breaches;
    // The effective rules are only worked out when needed, after the early return for an empty
    // rule list.
    const std::vector<std::vector<int>> effective = effectiveRules(d);
    const std::vector<CodeId> held = memberCodes(collectionOf(d, e));
    for (const CodeId room : rooms) {
        const int row = m.rowOf(room);
        // A room without a matrix row has no timetable to test. A room e already holds has its
        // periods counted in its own mask already.
        if (row == 0 || containsCode(held, room))
            continue;
        DayMasks periods{}, added{};
        for (int day = 1; day <= MaxDays; ++day) {
            const auto i = static_cast<std::size_t>(day);
            periods[i] = m.eventMask(row, day);
            // added holds e's cells of the day that the room does not hold yet, so only periods
            // new to the room are tested against its rules.
            added[i] = ev->cells[i] & ~periods[i];
        }
        for (const LimitBreach &b :
             resourceBreaches(d, effective, room, s.week(), m.usedDays(), periods, added))
            breaches.push_back(b);
    }
    return breaches;
}

// " - breaks rule 3 (room-choice), 4 (max-per-day)": the rules a room on offer would break.
std::string ruleMarks(const ScheduleData &d, std::span<const LimitBreach> breaches)
{
    // The rule index is 0-based, so it is shown plus one; each breach adds its number and its rule
    // kind, and the first one brings the " - breaks rule " prefix.
    std::string marks;
    for (const LimitBreach &b : breaches)
        marks += (marks.empty() ? " - breaks rule " : ", ") + std::to_string(b.rule + 1) + " (" +
                 std::string(ruleKindName(d.rules.list[static_cast<std::size_t>(b.rule)].kind)) +
                 ")";
    return marks;
}

// Puts `room` into event e's collection: in place of one of its rooms (one logged step in the
// matrix) or as a new room (the week's matrix is built again), after asking which and whether
// to go on.
TimetableOutcome chooseEventRoom(ScheduleData &d, TimetablesSession &s, Prompter &p, CodeId e,
                                 const SlotRoom &room)
{
    // Only members of the room category count as the event's own rooms that may be replaced.
    std::vector<CodeId> own;
    for (const CodeId r : memberCodes(collectionOf(d, e)))
        if (categoryOf(d, r) == d.roomsCategory)
            own.push_back(r);
    const std::string code = formatCode(d, room.room, ShowCode);
    // Without own rooms the user is not asked which one to replace, and the room is simply added.
    CodeId from = 0; // 0: added as a new room
    if (!own.empty()) {
        std::vector<std::string> lines;
        for (const CodeId r : own)
            lines.push_back(formatCode(d, r, ShowCodeAndName));
        lines.push_back(fillIn("add new room \"{}\"", code));
        const int chosen =
            p.selectLine("Replace/add room",
                         fillIn("Which room do you like to replace with \"{}\" ?", code), lines);
        if (chosen == 0)
            return {};
        if (chosen <= static_cast<int>(own.size()))
            from = own[static_cast<std::size_t>(chosen - 1)];
    }
    std::string warning;
    // The warning follows the scope order: below NextWeeks both neighbouring ranges of weeks may
    // clash, and at NextWeeks only earlier weeks may; AllWeeks needs no warning.
    if (room.scope < RoomScope::NextWeeks)
        warning = "\n- conflicts for the next and previous weeks may occur";
    else if (room.scope == RoomScope::NextWeeks)
        warning = "\n- conflicts for the previous weeks may occur";
    const std::string action =
        from ? fillIn("replace room \"{}\" with \"{}\"", formatCode(d, from, ShowCode), code)
             : fillIn("add new room \"{}\"", code);
    // The rooms the event holds afterwards, against its hard room rules: breaking one is asked
    // with No the default.
    std::vector<CodeId> after;
    for (const CodeId r : own)
        if (r != from)
            after.push_back(r);
    after.push_back(room.room);
    // The rooms the event would hold afterwards are tested together, so replacing a room drops its
    // own rule effects before the check.
    const std::vector<LimitBreach> breaches = eventRoomBreaches(d, s, e, after);
    if (!breaches.empty()) {
        // With a breach the question goes through destructiveDlg, and a No returns a refusal
        // naming the breached rules rather than a silent cancel.
        if (!p.destructiveDlg("Do you want to " + action + warning + "\n- it breaks " +
                              breachText(d, breaches) + "?"))
            return {false,
                    ruleRefusalText(
                        d, "The room " + quotedCode(d, room.room) + " for " + quotedCode(d, e),
                        breaches),
                    TimetablesGoTo::Nowhere};
    } else if (!p.yesNoDlg("Do you want to " + action + warning + "?")) {
        return {};
    }
    if (from) {
        // Replacing goes through the matrix, so it is one logged step and the matrix stays in line
        // with the collection.
        if (!s.matrix().replaceResource(d, e, from, room.room))
            return {false, "The room could not be replaced.", TimetablesGoTo::Nowhere};
    } else {
        // Element 0 of a MemberList is the member count, and members sit at 1..count.
        MemberList list = collectionOf(d, e);
        if (list[0] >= MaxMembers)
            return {false, "The resource list is full.", TimetablesGoTo::Nowhere};
        // ++list[0] raises the count and gives the slot for the new room in one step; the full
        // check above keeps that slot within MaxMembers.
        list[static_cast<std::size_t>(++list[0])] = room.room;
        // setCollection returns the count it stored, so a value other than list[0] means the room
        // was not kept.
        if (setCollection(d, e, list) != list[0])
            return {false, "The room could not be added.", TimetablesGoTo::Nowhere};
        // Adding a member is not replayed through the matrix, so the week is built again from the
        // store.
        s.open(d, s.week());
    }
    const std::string done = from ? fillIn("Room \"{}\" replaced with \"{}\" in {}.",
                                           formatCode(d, from, ShowCode), code, quotedCode(d, e))
                                  : fillIn("Room \"{}\" added to {}.", code, quotedCode(d, e));
    return {true, done, TimetablesGoTo::Nowhere};
}

TimetableOutcome noRooms(const ScheduleData &d, Prompter &p)
{
    p.infoDlg(fillIn("You have not defined any rooms. Add resources to category \"{}\" or change "
                     "the default room category.",
                     listItem(d.resourceCategories.view(), d.roomsCategory)));
    return {};
}

TimetableOutcome noEventCell()
{
    return {false, "Click a period of the current event first.", TimetablesGoTo::Nowhere};
}

// A manual room with fewer seats than the event's other resources need is taken only at the
// user's word. Seats count only where names carry capacity tags ("#30"), on the room and on
// the event's other resources.
bool roomSeatsAccepted(const ScheduleData &d, Prompter &p, CodeId e, CodeId room)
{
    // A code is tagged when its name contains '#'.
    const auto tagged = [&](CodeId c) {
        return d.codes[c].name.view().find('#') != std::string_view::npos;
    };
    const MemberList members = collectionOf(d, e);
    bool needsTagged = false;
    // Looks for a tagged member outside the room category. Without one, or with an untagged room,
    // there is nothing to compare and the room is accepted.
    for (int i = 1; i <= members[0]; ++i)
        needsTagged =
            needsTagged || (categoryOf(d, members[i]) != d.roomsCategory && tagged(members[i]));
    if (!tagged(room) || !needsTagged)
        return true;
    // The seats the event needs without its rooms. For example, 90 seats with 30 from rooms makes
    // 60 required, and a room of 45 is then 15 seats short and the user is asked.
    const int required = seats(d, e) - seats(d, e, d.roomsCategory);
    const int capacity = seats(d, room);
    // A room with at least the required seats is taken without asking.
    if (capacity >= required)
        return true;
    return p.yesNoDlg(fillIn("Room \"{}\" is too small for event \"{}\": it requires {} more "
                             "seats (room capacity ={} seats, required ={} seats).{}{}Do you "
                             "want to select it all the same?",
                             formatCode(d, room, ShowCode), formatCode(d, e, ShowCode),
                             required - capacity, capacity, required, "\n", "\n"));
}

} // namespace

TimetableOutcome checkAvailableRooms(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    // The guards run in a fixed order, and the first one that fails decides the message: the
    // session must be open, rooms must exist, and the cell must hold a period of the current
    // event.
    if (!s.isOpen())
        return notOpen();
    if (!hasRooms(d))
        return noRooms(d, p);
    if (!currentBlock(d, s))
        return noEventCell();
    const CodeId e = s.event();
    const std::vector<SlotRoom> rooms = slotRooms(d, s);
    if (rooms.empty()) {
        p.infoDlg("[No rooms available]");
        return {};
    }
    // The counts are cumulative. For example, scopes AllWeeks, NextWeeks and Block give ALL
    // WEEKS=1, NEXT WEEKS=2, THIS WEEK=1.
    int allWeeks = 0, nextWeeks = 0, thisWeek = 0;
    std::vector<std::string> lines;
    for (const SlotRoom &r : rooms) {
        allWeeks += r.scope == RoomScope::AllWeeks ? 1 : 0;
        nextWeeks += r.scope >= RoomScope::NextWeeks ? 1 : 0;
        thisWeek += r.scope >= RoomScope::ThisWeek ? 1 : 0;
        // A room that alone breaks one of the event's hard room rules, or whose own time rules
        // the event's periods would break, is marked with them.
        lines.push_back(r.line + ruleMarks(d, eventRoomBreaches(d, s, e, {&r.room, 1})));
    }
    const SlotPos at = s.current();
    const std::string title =
        fillIn("Rooms free for {} at {}, {}:{}[ALL WEEKS={}, NEXT WEEKS={}, THIS WEEK={}]",
               quotedCode(d, e), slotName(d, at.day, at.bell), formatWeek(d, s.week(), 3), "\n",
               allWeeks, nextWeeks, thisWeek);
    // The lines follow the order of rooms, so a 1-based choice indexes rooms at chosen - 1, and 0
    // is a cancel.
    const int chosen = p.selectLine("Available rooms", title, lines);
    if (chosen == 0)
        return {};
    return chooseEventRoom(d, s, p, e, rooms[static_cast<std::size_t>(chosen - 1)]);
}

TimetableOutcome selectRoomManually(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    if (!s.isOpen())
        return notOpen();
    if (!hasRooms(d))
        return noRooms(d, p);
    if (!currentBlock(d, s))
        return noEventCell();
    const CodeId e = s.event();
    // An event whose collection already holds a room resource goes the collection route of
    // checkAvailableRooms instead of a manual room per slot.
    if (hasRoomResource(d, e))
        return checkAvailableRooms(d, s, p);
    const int week = s.week();
    const SlotPos at = s.current();
    ManualRoomUsage usage = manualRoomUsage(d);
    // Slots in use include the empty ones as well as the assigned ones.
    const int used = usage.assigned + usage.empty;
    // Compares in integers to mean used >= 3/4 of the capacity; with a capacity of 400 the note
    // shows from 300 slots on. It is only a notice, and the command goes on.
    if (used * 4 >= ManualRoomCapacity * 3)
        p.infoDlg(fillIn(
            "You have used {} slots (out of the maximum capacity of {} slots) in \"Tools|Select "
            "rooms manually\".{}{}Go to \"Tools|Select rooms manually\" and use the following "
            "tools to filter your data:{}a) reselect \"First included week\" and \"Last included "
            "week\",{}b) click the \"Capacity\" button,{}c) click the \"Include event "
            "categories\" button.",
            used, ManualRoomCapacity, "\n", "\n", "\n", "\n", "\n"));
    const CodeId selected = manualRoomAt(d, e, week, at.day, at.bell);
    std::vector<CodeId> offered = availableRooms(d, e, week, at.day, at.bell);
    // The room already given is left out of the list, so choosing always changes the slot's room.
    std::erase(offered, selected);
    std::vector<std::string> lines;
    // A room that breaks one of the event's hard room rules is marked with them.
    for (const CodeId r : offered)
        lines.push_back(fillIn("{} ({}x)", formatCode(d, r, ShowCode),
                               r < static_cast<int>(usage.perRoom.size())
                                   ? usage.perRoom[static_cast<std::size_t>(r)]
                                   : 0) +
                        ruleMarks(d, roomBreaches(d, e, {&r, 1})));
    const std::string title =
        fillIn("{} available rooms for event{}\"{}\"{}at {}, {}", static_cast<int>(offered.size()),
               "\n", formatCode(d, e, ShowCodeAndName), "\n", formatWeek(d, week, 3),
               slotName(d, at.day, at.bell)) +
        " " + (selected ? "[" + formatCode(d, selected, ShowCode) + "]" : "(no room selected)") +
        fillIn("{}[All manually scheduled slots: {} out of {}]", "\n", usage.assigned, used);
    if (offered.empty()) {
        p.infoDlg(title + "\n\nAvailable rooms: -");
        return {};
    }
    // The title of the list says whether a room is replaced or newly added at this slot.
    const int chosen =
        p.selectLine(selected ? "Replace selected room" : "Add new room", title, lines);
    if (chosen == 0)
        return {};
    const CodeId room = offered[static_cast<std::size_t>(chosen - 1)];
    const std::vector<LimitBreach> breaches = roomBreaches(d, e, {&room, 1});
    const std::string what = "Selecting room " + quotedCode(d, room) + " for " + quotedCode(d, e);
    // A breach of the event's hard room rules needs the user's consent through allowRuleBreak; a
    // refusal reports the breached rules.
    if (!allowRuleBreak(d, p, what, breaches))
        return {false, ruleRefusalText(d, what, breaches), TimetablesGoTo::Nowhere};
    if (!roomSeatsAccepted(d, p, e, room))
        return {};
    // Only the current slot has to succeed; if it fails nothing else is tried.
    if (assignRoom(d, e, week, at.day, at.bell, room) != AssignOutcome::Assigned)
        return {false, "The room could not be selected for this slot.", TimetablesGoTo::Nowhere};
    int given = 1;
    // The event's other cells of the week.
    std::vector<SlotPos> others;
    // Non-null, because currentBlock above found a block of this event in the matrix.
    const MatrixEvent *ev = s.matrix().event(e);
    for (int day = 1; day <= calendarDays(d); ++day)
        for (int bell = 1; bell <= calendarBells(d); ++bell)
            if ((ev->cells[static_cast<std::size_t>(day)] & (1u << (bell - 1))) &&
                !(day == at.day && bell == at.bell))
                others.push_back({day, bell});
    if (!others.empty() &&
        p.yesNoDlg(fillIn("Do you want to set \"{}\" also to other slots of \"{}\" on this week?",
                          formatCode(d, room, ShowCode), formatCode(d, e, ShowCode)))) {
        for (const SlotPos &o : others)
            given += assignRoom(d, e, week, o.day, o.bell, room) == AssignOutcome::Assigned ? 1 : 0;
    }
    return {true,
            fillIn("Room \"{}\" selected for {} slot(s) of {}.", formatCode(d, room, ShowCode),
                   given, quotedCode(d, e)),
            TimetablesGoTo::Nowhere};
}

// ----- the event's structure ---------------------------------------------------------------------

TimetableOutcome editEventStructure(ScheduleData &d, TimetablesSession &s, Prompter &p, CodeId e,
                                    int category, const CollectionsSession &session)
{
    if (!s.isOpen())
        return notOpen();
    if (!validCode(d, e) || !isEventCode(d, e))
        return {false, "Select an event first.", TimetablesGoTo::Nowhere};
    const int week = s.week();
    const MemberList before = collectionOf(d, e);
    const MatrixEvent *was = s.matrix().event(e);
    // A copy of the old matrix entry, so the periods before the edit can still be compared after
    // the editor has run.
    const MatrixEvent old = was ? *was : MatrixEvent{};
    CollectionsEditor editor(d, p, CollectionsMode::Event, e);
    if (category != 0)
        editor.setFilter(category);
    // The collections editor runs through the callback passed in by the caller and may change the
    // store.
    session(editor);
    // With no commits the edit ends here, unless cancelling was disabled in the editor.
    if (editor.commits() == 0 && !editor.cancelDisabled())
        return {};
    const MemberList after = collectionOf(d, e);
    // The event's periods of the week as they are now.
    WeekMatrix fresh;
    // A fresh matrix of the week shows the event's periods as the store now holds them.
    fresh.build(d, week);
    const MatrixEvent *now = fresh.event(e);
    // The periods match when the event is in both matrices or in neither, and when allowed, placed
    // and cells are the same.
    const bool samePeriods = (now == nullptr) == (was == nullptr) &&
                             (!now || (now->allowed == old.allowed && now->placed == old.placed &&
                                       now->cells == old.cells));
    // A success with no message and no rebuild when neither members nor periods changed.
    if (before == after && samePeriods)
        return {true, {}, TimetablesGoTo::Nowhere};
    // Resources exchanged in place are replayed through the matrix, so Undo takes them back.
    std::vector<std::pair<CodeId, CodeId>> swaps;
    // An in-place replay needs the same member count, unchanged periods, and the event present in
    // the old matrix.
    bool inPlace = before[0] == after[0] && samePeriods && was;
    for (int i = 1; inPlace && i <= std::min<int>(before[0], MaxMembers); ++i) {
        if (before[i] == after[i])
            continue;
        const auto in = [](const MemberList &list, CodeId c) {
            return positionInList(c, list) > 0;
        };
        // A position counts as an exchange only when the old member left the list and the new one
        // was not there before. A reordering, for example, breaks inPlace and leads to a rebuild.
        inPlace = !in(after, before[i]) && !in(before, after[i]);
        swaps.emplace_back(before[i], after[i]);
    }
    // The collection is set back to its old members, so each swap can be replayed through
    // replaceResource as a logged step.
    if (inPlace && !swaps.empty() && setCollection(d, e, before) == before[0]) {
        bool replayed = true;
        for (const auto &[from, to] : swaps)
            replayed = replayed && s.matrix().replaceResource(d, e, from, to);
        // Success only when every replay worked and the collection ends equal to what the editor
        // stored.
        if (replayed && collectionOf(d, e) == after)
            return {true,
                    fillIn("{} resource(s) of {} replaced.", static_cast<int>(swaps.size()),
                           quotedCode(d, e)),
                    TimetablesGoTo::Nowhere};
        // Otherwise the editor's collection is restored, and the week is rebuilt below.
        setCollection(d, e, after); // what the editor stored stands
    }
    // The rebuild makes the matrix match the store again, whatever was changed.
    s.open(d, week);
    return {true, "The timetables of this week were built again.", TimetablesGoTo::Nowhere};
}

std::vector<WhatIfOption> whatIfOptions(const ScheduleData &d, const TimetablesSession &s)
{
    std::vector<WhatIfOption> options;
    const CodeId e = s.event();
    if (!s.isOpen() || !s.matrix().event(e))
        return options;
    // The event's free cells are scored first; blockerGroups then groups the events that block
    // them, one option per group.
    const FreeCells scores = s.scoresOf(d, e);
    const BlockerGroups groups = blockerGroups(d, s.matrix(), e, scores);
    for (const BlockerGroup &g : groups.groups) {
        WhatIfOption o;
        o.blocker = lectureCode(d, g.word);
        o.resource = g.resource;
        o.freeNow = groups.freeCells;
        o.gained = g.cells;
        // The text shows a 1-based number, the blocker, the resource, and free now + gained =
        // total; for example 4 free now and 3 gained shows "4+3 = 7 free slots".
        o.line =
            fillIn("*{} : {} ({} -> ?) {}+{} = {} free slots", static_cast<int>(options.size()) + 1,
                   formatCode(d, o.blocker, ShowCode), formatCode(d, o.resource, ShowCode),
                   o.freeNow, o.gained, o.freeNow + o.gained);
        options.push_back(std::move(o));
    }
    return options;
}

TimetableOutcome whatIf(ScheduleData &d, TimetablesSession &s, Prompter &p,
                        const CollectionsSession &session)
{
    if (!s.isOpen())
        return notOpen();
    const CodeId e = s.event();
    if (!s.matrix().event(e))
        return {false, "Select an event to schedule", TimetablesGoTo::Nowhere};
    const std::vector<WhatIfOption> options = whatIfOptions(d, s);
    if (options.empty()) {
        p.infoDlg(
            fillIn("No single event blocks the free slots of {} in this week.", quotedCode(d, e)));
        return {};
    }
    std::vector<std::string> lines;
    // least and most start from the first option and give the range of gains shown in the title.
    int least = options.front().gained, most = least;
    for (const WhatIfOption &o : options) {
        lines.push_back(o.line);
        least = std::min(least, o.gained);
        most = std::max(most, o.gained);
    }
    const std::string title =
        fillIn("\"What if\" options ({}):{}Replacing the shown event resource{}can add ({}...{}) "
               "free slots to schedule periods{}of event {} in the timetable",
               static_cast<int>(options.size()), "\n\n", "\n", least, most, "\n", quotedCode(d, e));
    const int chosen = p.selectLine("Find What if? solutions", title, lines);
    if (chosen == 0)
        return {};
    const WhatIfOption &o = options[static_cast<std::size_t>(chosen - 1)];
    // Opens the structure editor on the blocking event, filtered to the blocking resource's
    // category, so the resource can be swapped there.
    return editEventStructure(d, s, p, o.blocker, categoryOf(d, o.resource), session);
}

// ----- free resources -------------------------------------------------------------------------

TimetableOutcome showFreeTimetables(ScheduleData &d, TimetablesSession &s, Prompter &p,
                                    CellArea area, FreeScope scope)
{
    if (!s.isOpen())
        return notOpen();
    // The area is normalised to lower and upper bounds and clamped to the calendar. For example,
    // days 4 to 2 become 2..4. The max with 1 keeps the clamp range valid when the calendar has no
    // days.
    const int day1 = std::clamp(std::min(area.day1, area.day2), 1, std::max(calendarDays(d), 1));
    // The upper bound is clamped to at least the lower one, so the loops below run at least once.
    const int day2 = std::clamp(std::max(area.day1, area.day2), day1, std::max(calendarDays(d), 1));
    const int bell1 =
        std::clamp(std::min(area.bell1, area.bell2), 1, std::max(calendarBells(d), 1));
    const int bell2 =
        std::clamp(std::max(area.bell1, area.bell2), bell1, std::max(calendarBells(d), 1));
    CodeId chosen = 0;
    if (scope != FreeScope::Expanded) {
        // Only the MasterCategory scope with a master set filters by category; 0 means all
        // categories.
        const int category =
            scope == FreeScope::MasterCategory && s.master() ? categoryOf(d, s.master()) : 0;
        chosen = showFreeResources(d, p, s.week(), day1, bell1, day2, bell2, category);
    } else {
        // Every timetable free in at least one slot of the area, the freest first.
        const WeekMatrix &m = s.matrix();
        // The number of cells in the area, used in the heading and the "of N slots" lines.
        const int cells = (day2 - day1 + 1) * (bell2 - bell1 + 1);
        std::vector<std::pair<int, CodeId>> found;
        // A slot where a period would break one of the resource's hard rules is not free.
        const std::vector<std::vector<int>> effective =
            d.rules.list.empty() ? std::vector<std::vector<int>>{} : effectiveRules(d);
        for (int row = 1; row <= m.rowCount(); ++row) {
            DayMasks periods{}, booked{};
            for (int day = 1; day <= MaxDays; ++day) {
                periods[static_cast<std::size_t>(day)] = m.eventMask(row, day);
                booked[static_cast<std::size_t>(day)] = m.bookingMask(row, day);
            }
            int free = 0;
            for (int day = day1; day <= day2; ++day)
                for (int bell = bell1; bell <= bell2; ++bell) {
                    // A cell holding anything, event or booking, is not free.
                    if (m.cell(row, day, bell) != 0)
                        continue;
                    DayMasks cell{};
                    cell[static_cast<std::size_t>(day)] = 1U << (bell - 1);
                    // The single cell is tested as a new period against the resource's periods and
                    // bookings. Without effective rules each empty cell counts as free.
                    free += effective.empty() ||
                                    resourceBreaches(d, effective, m.resourceOfRow(row), s.week(),
                                                     m.usedDays(), periods, cell, booked)
                                        .empty()
                                ? 1
                                : 0;
                }
            if (free > 0)
                found.emplace_back(free, m.resourceOfRow(row));
        }
        // Sorted by free cells, most first; the stable sort keeps matrix row order among ties.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        const std::string heading =
            fillIn("Free resources (of \"All categories\") in {} slot(s) of the time range:{}{} - "
                   "{}, {}",
                   cells, "\n", slotName(d, day1, bell1), slotName(d, day2, bell2),
                   formatWeek(d, s.week(), 3));
        if (found.empty()) {
            p.infoDlg(heading + "\n\n--- No free resources found ---");
            return {};
        }
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < found.size(); ++i)
            lines.push_back(fillIn("{}: {} ({} of {} slots)", static_cast<int>(i) + 1,
                                   formatCode(d, found[i].second, ShowCodeAndName), found[i].first,
                                   cells));
        const int line = p.selectLine(fillIn("{} free resource(s)", static_cast<int>(found.size())),
                                      heading, lines);
        chosen = line > 0 ? found[static_cast<std::size_t>(line - 1)].second : 0;
    }
    // Choosing nothing, or the timetable already shown, leaves the master as it is.
    if (chosen == 0 || chosen == s.master())
        return {};
    s.setMaster(chosen);
    return {false, fillIn("{} is now the active timetable.", quotedCode(d, chosen)),
            TimetablesGoTo::Nowhere};
}

// ----- copy to later weeks
// ------------------------------------------------------------------------

TimetableOutcome copyTimetableToWeeks(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    // A master without a matrix row is handled like an unopened session.
    if (!s.isOpen() || s.masterRow() == 0)
        return notOpen();
    const WeekMatrix &m = s.matrix();
    const int week = s.week();
    const int row = s.masterRow();
    const CodeId master = s.master();
    // Weeks are copied only to later weeks up to usedWeeks, so the last used week has no target.
    if (week >= usedWeeks(d)) {
        p.infoDlg("There are no subsequent weeks to copy to.");
        return {};
    }
    // What the master timetable holds this week.
    std::vector<CodeId> events;
    int periods = 0;
    // The master's events with periods scheduled this week, and their total periods.
    for (const TimetableEventLine &line : timetableEvents(d, s))
        if (line.scheduled > 0) {
            events.push_back(line.event);
            periods += line.scheduled;
        }
    int bookings = 0;
    for (int day = 1; day <= calendarDays(d); ++day)
        for (int bell = 1; bell <= calendarBells(d); ++bell) {
            const CellWord w = m.cell(row, day, bell);
            // Only booking cells of the master's own code count as its bookings.
            bookings += isBookingCell(w) && cellCode(d, w) == master ? 1 : 0;
        }
    const CodeId active = s.event();
    const MatrixEvent *ev = m.event(active);
    // The active event is offered only when it is one of the master's scheduled events.
    const int activePeriods = ev && containsCode(events, active) ? ev->placed : 0;
    const std::string notAvailable = "Not available";
    // Four "$"-ended items for the choice dialog; an empty item reads "Not available", and picking
    // it is refused below.
    const std::string list =
        (activePeriods > 0 ? fillIn("Active event (\"{}\", {} periods scheduled)",
                                    formatCode(d, active, ShowCode), activePeriods)
                           : notAvailable) +
        "$" +
        (periods > 0 ? fillIn("All {} events ({} periods scheduled)",
                              static_cast<int>(events.size()), periods)
                     : notAvailable) +
        "$" + (bookings > 0 ? fillIn("All bookings ({} periods)", bookings) : notAvailable) + "$" +
        (periods > 0 && bookings > 0
             ? fillIn("All events and bookings ({} + {} periods)", periods, bookings)
             : notAvailable) +
        "$";
    // The default is item 1 when the active event has periods, otherwise item 2.
    const int item = p.choice(fillIn("{}{}Select the items to copy to subsequent weeks:",
                                     formatCode(d, master, ShowCodeAndName), "\n\n"),
                              0, activePeriods > 0 ? 1 : 2, list);
    const bool withEvents = item == 1 || item == 2 || item == 4;
    const bool withBookings = item == 3 || item == 4;
    // A cancel, or an item shown as "Not available", ends the command without a change.
    if (item == 0 || (item == 1 && activePeriods == 0) || (item == 2 && periods == 0) ||
        (item == 3 && bookings == 0) || (item == 4 && (periods == 0 || bookings == 0)))
        return {};
    const int last = usedWeeks(d);
    // Both week pickers default to the range from week + 1 to the last used week; 0 from either
    // picker is a cancel.
    const int first = p.pickWeek(d, week + 1, "Select the first week to copy to", last, week + 1);
    if (first == 0)
        return {};
    const int to = p.pickWeek(d, last, "Select the last week to copy to", last, week + 1);
    if (to == 0)
        return {};
    if (to < first) {
        p.infoDlg("The last week cannot be smaller than the first week.");
        return {};
    }
    const int clear =
        p.yesNoCancelDlg(fillIn("Clear previously scheduled periods of the selected event(s) "
                                "and/or bookings{}from the target week(s) before copying?",
                                "\n"));
    if (clear == Answer::Cancel)
        return {};
    // The allocation question is asked only when events are copied; for bookings alone adjust
    // stays No.
    int adjust = Answer::No;
    if (withEvents) {
        adjust = p.yesNoCancelDlg("Do you allow to adjust the allocated periods of the target "
                                  "week(s)?");
        if (adjust == Answer::Cancel)
            return {};
    }
    // The active event alone may be unlocked for the copy; of all events the locked ones stay.
    if (item == 1 && !lockGuard(d, active, [&](CodeId e) {
            return p.yesNoDlg("You cannot change the event\n\n\"" +
                              formatCode(d, e, ShowCodeAndName) +
                              "\"\n\nbefore it is unlocked.\n\n"
                              "Select [Yes] to unlock it now, [No] to leave it locked.");
        }))
        return {};
    // For example, week 5 copied to weeks 6..8 gives 3 weeks, and an event with 4 periods placed
    // adds 12 to offered.
    const int weeks = to - first + 1;
    int copied = 0, offered = 0, bookingsCopied = 0;
    if (withEvents) {
        const std::vector<CodeId> chosen = item == 1 ? std::vector<CodeId>{active} : events;
        WeekCopyOptions options;
        options.replace = clear == Answer::Yes;
        options.ignoreAllocation = adjust == Answer::Yes;
        for (const CodeId e : chosen) {
            // offered also counts locked events, which are then skipped, so the report can show
            // fewer copied than offered.
            offered += m.event(e)->placed * weeks;
            if (isLockedCode(d, e))
                continue; // a locked event keeps every week as it is
            WeekAllocation wa;
            loadWeekAllocation(d, e, wa);
            const int n = copyWeekTimetable(d, wa, week, first, to, options);
            // The event's rooms are copied to the same weeks only when periods were copied.
            if (n > 0)
                copyRoomToWeeks(d, e, week, first, to, true);
            copied += n;
        }
    }
    if (withBookings)
        bookingsCopied = copyBookingsToWeeks(d, master, week, first, to, clear == Answer::Yes);
    const std::string range = first == to ? formatWeek(d, first, 3)
                                          : formatWeek(d, first, 3) + "-" + formatWeek(d, to, 3);
    // Bookings on offer are the master's bookings times the number of weeks, shown only when
    // bookings were chosen.
    p.infoDlg(fillIn("{} (out of {}) periods and {} (out of {}) bookings copied to {}.", copied,
                     offered, bookingsCopied, withBookings ? bookings * weeks : 0, range));
    // Only later weeks changed: the matrix of this week and its log still hold.
    return {copied > 0 || bookingsCopied > 0 || clear == Answer::Yes, {}, TimetablesGoTo::Nowhere};
}

// ----- quick optimisation --------------------------------------------------------------------

RemainingAnswer scheduleRemainingFirst(ScheduleData &d, TimetablesSession &s, Prompter &p)
{
    // Without an open session, or with no periods left in the week, optimisation goes on without
    // asking.
    if (!s.isOpen())
        return RemainingAnswer::Optimise;
    const WeekTotals totals = s.matrix().weekTotals(d);
    // The periods allowed but not placed in this week.
    const int left = totals.allowed - totals.placed;
    if (left <= 0)
        return RemainingAnswer::Optimise;
    const int answer = p.yesNoCancelDlg(
        fillIn("{} out of {} periods have not yet been scheduled. Quivra can schedule these "
               "automatically before optimising or you can do it manually afterwards.{}{}Would "
               "you like Quivra to schedule the remaining {} periods now? (This cannot be "
               "undone.)",
               left, totals.allowed, "\n", "\n", left));
    // Cancel stops the whole optimisation, while No goes on to optimise without scheduling.
    if (answer == Answer::Cancel)
        return RemainingAnswer::Stop;
    if (answer == Answer::No)
        return RemainingAnswer::Optimise;
    // The week's events with periods left are the run's selection; the marks are put back after.
    const int week = s.week();
    // Bit 0 of each code's flags is saved before the marks are cleared and set for the run. Only
    // that bit is restored afterwards, and the other flag bits are left as the run leaves them.
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (int c = 1; c <= d.codeCount; ++c)
        marks[static_cast<std::size_t>(c)] = d.codes[c].flags & 1;
    clearMarks(d, 1, d.codeCount, 1);
    for (const CodeId e : s.matrix().weekEvents()) {
        const MatrixEvent *ev = s.matrix().event(e);
        // Only events of the week with periods left are marked, so the run works on them alone.
        if (ev && ev->placed < ev->allowed)
            setMarks(d, e, e, 1);
    }
    InitialSettings settings = defaultInitialSettings(d);
    // The run is kept to the current week by setting the same week as start and end.
    settings.range.startWeek = settings.range.endWeek = static_cast<std::uint8_t>(week);
    runInitialSolution(d, settings, {});
    for (int c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags = static_cast<std::uint16_t>((d.codes[c].flags & ~1u) |
                                                      marks[static_cast<std::size_t>(c)]);
    // The run changed the store, so the week's matrix is built again before the totals are read.
    s.open(d, week);
    settleDerivedFields(d);
    // The periods still left after the run; the report shows left - after, never below 0.
    const int after = s.matrix().weekTotals(d).allowed - s.matrix().weekTotals(d).placed;
    return p.yesNoDlg(fillIn("{} of the unscheduled {} periods were scheduled automatically.{}{}"
                             "Continue with optimisation?",
                             std::max(left - after, 0), left, "\n", "\n"))
               ? RemainingAnswer::Optimise
               : RemainingAnswer::Stop;
}

} // namespace quivra
