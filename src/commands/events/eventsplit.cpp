/*
 * Models the dialog that splits one scheduled event into two and does the work of every control.
 * build() turns the current event's scheduled cells into a week-ordered slot list, all kept at
 * first. It also seeds the new event's members, code and name from the original. The user unchecks
 * the slots that move and may edit resources, code and name, and adding a resource the original
 * lacks freezes the slot choice. split() checks its refusals first, then inserts the new code,
 * moves the unchecked cells into the new timetable, stores both allocations, copies roles, slot
 * comments and memo, and recomputes totals. When enabled hard rules exist, split() restores a
 * snapshot if the user refuses the breaches.
 */
#include "commands/events/eventsplit.h"

#include "commands/collectionlists.h"
#include "commands/eventtools.h"
#include "commands/textfill.h"
#include "commands/tools/rulelimits.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/notes.h"
#include "engine/roles.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <memory>

namespace quivra {

namespace {

// Linear scan, used for every membership test in this file.
bool member(const std::vector<CodeId> &list, CodeId c)
{
    return std::ranges::find(list, c) != list.end();
}

// A code the data set can keep: not empty, not only blanks (a blank code marks a code for
// removal), and without ";" (the separator of comments and memos).
bool usableCode(std::string_view code)
{
    // Only the space character counts as blank. An empty view also yields npos from
    // find_first_not_of, so it fails the same test.
    return code.find_first_not_of(' ') != std::string_view::npos &&
           code.find(';') == std::string_view::npos;
}

} // namespace

std::vector<CodeId> splittableEvents(const ScheduleData &d)
{
    std::vector<CodeId> out;
    // eventList keeps its count in element 0 and its entries at 1..count.
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const CodeId e = d.eventList[static_cast<std::size_t>(i)];
        // Two scheduled periods is the least that leaves one in each part after a split.
        if (validCode(d, e) && d.codes[e].scheduled >= 2)
            out.push_back(e);
    }
    return out;
}

EventSplit::EventSplit(ScheduleData &d, Prompter &p, CodeId event) : m_d(d), m_p(p)
{
    m_events = splittableEvents(d);
    // An event of 0 means no preference. A named event that cannot be split leaves events() empty
    // and m_event at 0, so the dialog has nothing to draw.
    if (event != 0 && !member(m_events, event)) {
        // Opening on another event than the one asked for would split the wrong one.
        m_events.clear();
        m_p.infoDlg("To split an event, at least two of its periods must have been scheduled.", 0,
                    SplitHelpTopic);
        return;
    }
    if (m_events.empty()) {
        m_p.infoDlg("No valid events to split. The event to be split must have at least two "
                    "scheduled periods.",
                    0, SplitHelpTopic);
        return;
    }
    // Reached with a non-empty list, so front() exists.
    m_event = member(m_events, event) ? event : m_events.front();
    build();
}

std::string EventSplit::caption() const
{
    return fillIn("Event split view ({} events, {} can be split)", m_d.eventList[0],
                  m_events.size());
}

std::string EventSplit::eventLine(CodeId e) const
{
    return formatCode(m_d, e, ShowCodeAndName);
}

void EventSplit::chooseEvent(CodeId e)
{
    if (!member(m_events, e))
        return;
    m_event = e;
    build();
    // The slot list comes from the occupancy map after bookings and invalid lectures are skipped,
    // so it can be shorter than the event's scheduled count.
    if (m_slots.size() < 2)
        m_p.infoDlg(fillIn("This event (\"{}\") has less than two scheduled periods and it "
                           "cannot be split in two parts.\r\n\r\nSelect another event "
                           "from the list.",
                           codeText(m_d, e)),
                    0, SplitHelpTopic);
}

void EventSplit::stepEvent(int delta)
{
    if (m_events.empty())
        return;
    // When m_event is not in the list, at equals size(), and the clamp then lands on the last
    // entry. For example, with 5 events, current index 4 and delta +1, clamp(5, 0, 4) stays on
    // index 4, which is rebuilt again.
    const auto at = std::ranges::find(m_events, m_event) - m_events.begin();
    const int last = static_cast<int>(m_events.size()) - 1;
    chooseEvent(
        m_events[static_cast<std::size_t>(std::clamp(static_cast<int>(at) + delta, 0, last))]);
}

void EventSplit::reset()
{
    build();
}

void EventSplit::build()
{
    // All state is cleared first, so an invalid event leaves an empty view rather than the
    // previous event's slots.
    m_slots.clear();
    m_newMembers.clear();
    m_newCode.clear();
    newName.clear();
    if (!validCode(m_d, m_event))
        return;
    WeekAllocation wa;
    reloadWeekAllocation(m_d, m_event, wa);
    // The event's own periods, cell by cell; bookings stay with it and are not offered.
    auto map = std::make_unique<OccupancyMap>();
    map->reset(m_d);
    for (const LectureView &v : wa.timetable) {
        if (isBookingWord(v.word) || !validTimetableLecture(m_d, v))
            continue;
        // Each lecture view covers a block of weeks and days, and every cell of that block gets
        // the lecture's bell range.
        for (int w = v.startWeek; w <= v.endWeek; ++w)
            for (int day = v.startDay; day <= v.endDay; ++day)
                map->add(w, day, bellMask(v.startBell, v.endBell));
    }
    if (!map->empty()) {
        // Walking week, then day, then bell keeps m_slots sorted by week, which weeks() relies on.
        // Bell b is bit b-1 of the mask, so bell 1 is bit 0.
        for (int w = map->firstWeek; w <= map->lastWeek; ++w)
            for (int day = 1; day <= MaxDays; ++day)
                for (int bell = 1; bell <= MaxBells; ++bell)
                    if (map->mask(w, day) & (1u << (bell - 1)))
                        m_slots.push_back({w, day, bell, true});
    }
    // The new event starts with exactly the original's members, so slotLock() is false until a
    // foreign resource is added.
    for (const CodeId r : eventMembers())
        m_newMembers.push_back(r);
    // The new code is derived from the original's code through makeUniqueCode, and the name starts
    // as the original's name.
    m_newCode = makeUniqueCode(m_d, m_d.codes[m_event].code.view());
    newName = m_d.codes[m_event].name.str();
}

std::vector<int> EventSplit::weeks() const
{
    std::vector<int> out;
    // Because slots come week-ordered from build(), comparing with the last pushed week is enough
    // to drop duplicates.
    for (const SplitSlot &s : m_slots)
        if (out.empty() || out.back() != s.week)
            out.push_back(s.week);
    return out;
}

std::string EventSplit::weekHeading(int week) const
{
    if (weeksDated(m_d))
        return formatShortDate(weekDate(m_d, week));
    return formatWeek(m_d, week, 7);
}

std::string EventSplit::slotText(const SplitSlot &s) const
{
    return "   " + formatDayBell(m_d, s.day, s.bell, 1);
}

bool EventSplit::slotsEnabled() const
{
    // With a single slot, any change would leave one side empty, so editing needs at least two
    // slots.
    return !slotLock() && m_slots.size() >= 2;
}

void EventSplit::setSlot(std::size_t index, bool keep)
{
    if (!slotsEnabled() || index >= m_slots.size())
        return;
    m_slots[index].keep = keep;
    // The original must keep at least one slot. Unchecking the last kept slot would move
    // everything, so the view starts over with all slots kept.
    if (keptCount() == 0)
        reset();
}

void EventSplit::setWeek(int week, bool keep)
{
    if (!slotsEnabled())
        return;
    for (SplitSlot &s : m_slots)
        if (s.week == week)
            s.keep = keep;
    // The same rule applies per week. Unchecking the only week of a one-week event resets the
    // view.
    if (keptCount() == 0)
        reset();
}

int EventSplit::keptCount() const
{
    return static_cast<int>(
        std::ranges::count_if(m_slots, [](const SplitSlot &s) { return s.keep; }));
}

int EventSplit::movedCount() const
{
    // Every slot is either kept or moved, so the moved count is the complement of keptCount().
    return static_cast<int>(m_slots.size()) - keptCount();
}

std::string EventSplit::keptCounter() const
{
    return fillIn("Selected {} of all {} slots", keptCount(), m_slots.size());
}

std::string EventSplit::movedCounter() const
{
    return fillIn("Selected {} of all {} slots", movedCount(), m_slots.size());
}

std::string EventSplit::slotListLabel() const
{
    return slotLock() ? "You cannot change slot selection after adding a new resource"
                      : "Select here the time slots you want to move to the new event";
}

std::vector<CodeId> EventSplit::eventMembers() const
{
    return membersOf(m_d, m_event);
}

std::vector<CodeId> EventSplit::eventSelectable() const
{
    std::vector<CodeId> out;
    if (!validCode(m_d, m_event))
        return out;
    auto eventMap = std::make_unique<OccupancyMap>();
    auto resourceMap = std::make_unique<OccupancyMap>();
    const std::vector<CodeId> mine = eventMembers();
    // The first canJoin call gets 3 and every later one gets 1, and the two maps are carried from
    // call to call.
    int rebuild = 3;
    for (int i = 1; i <= m_d.resourceList[0]; ++i) {
        const CodeId r = m_d.resourceList[static_cast<std::size_t>(i)];
        // Current members are not offered again.
        if (member(mine, r))
            continue;
        if (canJoin(m_d, m_event, r, true, 1, rebuild, *eventMap, *resourceMap))
            out.push_back(r);
        rebuild = 1;
    }
    return out;
}

bool EventSplit::moving(int week, int day, int bell) const
{
    // Also serves as the per-cell predicate that split() hands to moveSlotComments.
    return std::ranges::any_of(m_slots, [&](const SplitSlot &s) {
        return !s.keep && s.week == week && s.day == day && s.bell == bell;
    });
}

std::vector<CodeId> EventSplit::newSelectable() const
{
    std::vector<CodeId> out;
    auto map = std::make_unique<OccupancyMap>();
    WeekAllocation work;
    for (int i = 1; i <= m_d.resourceList[0]; ++i) {
        const CodeId r = m_d.resourceList[static_cast<std::size_t>(i)];
        if (member(m_newMembers, r))
            continue;
        // A resource is free when no unchecked slot has its bit set in the occupancy built for r.
        // Kept slots are not tested, so with nothing moving, every non-member qualifies.
        buildOccupancy(m_d, r, *map, true, work);
        const bool free = std::ranges::none_of(m_slots, [&](const SplitSlot &s) {
            return !s.keep && (map->mask(s.week, s.day) & (1u << (s.bell - 1)));
        });
        if (free)
            out.push_back(r);
    }
    return out;
}

bool EventSplit::newlySelectable(CodeId r) const
{
    // Not in the original and not able to join it, yet still listed for the new event.
    return !member(eventMembers(), r) && !member(eventSelectable(), r);
}

bool EventSplit::slotLock() const
{
    const std::vector<CodeId> mine = eventMembers();
    // Removing the last foreign resource again clears the lock.
    return std::ranges::any_of(m_newMembers, [&](CodeId r) { return !member(mine, r); });
}

bool EventSplit::addMember(CodeId r, int after)
{
    // newSelectable() is recomputed over all resources on each call.
    if (static_cast<int>(m_newMembers.size()) >= MaxMembers || member(m_newMembers, r) ||
        !member(newSelectable(), r))
        return false;
    // after is clamped to 0..size. With members [A, B] and after = 1, r lands between A and B, and
    // a larger value appends.
    const int at = std::clamp(after, 0, static_cast<int>(m_newMembers.size()));
    m_newMembers.insert(m_newMembers.begin() + at, r);
    return true;
}

bool EventSplit::removeMember(int index)
{
    // index is 1-based: 1 is the first member.
    if (index < 1 || index > static_cast<int>(m_newMembers.size()))
        return false;
    if (m_newMembers.size() == 1) {
        m_p.infoDlg("You cannot remove the last resource.", 0, SplitHelpTopic);
        return false;
    }
    m_newMembers.erase(m_newMembers.begin() + index - 1);
    return true;
}

bool EventSplit::editNewCode(std::string_view text)
{
    // Cut to CodeLength characters before any check, so the stored code is the cut text.
    const std::string code(text.substr(0, CodeLength));
    if (code == m_newCode)
        return true;
    if (findCode(m_d, code) != 0) {
        m_p.warnDlg(fillIn("Code \"{}\" already exists - the original code is retained.", code), 0,
                    SplitHelpTopic);
        return false;
    }
    if (!usableCode(code)) {
        m_p.warnDlg(fillIn("\"{}\" cannot be a code - the original code is retained.", code), 0,
                    SplitHelpTopic);
        return false;
    }
    m_newCode = code;
    return true;
}

CodeId EventSplit::split()
{
    // Both parts must be non-empty and the new event needs at least one resource.
    if (!validCode(m_d, m_event) || movedCount() == 0 || keptCount() == 0 || m_newMembers.empty())
        return 0;
    // Everything that could refuse is asked before anything changes: the code (which another
    // command may have taken meanwhile), the room in the code table, the lock.
    if (findCode(m_d, m_newCode) != 0 || !usableCode(m_newCode)) {
        m_p.warnDlg(
            fillIn("Code \"{}\" already exists - the original code is retained.", m_newCode), 0,
            SplitHelpTopic);
        return 0;
    }
    if (m_d.codeCount >= MaxCodes) {
        m_p.warnDlg("The code table is full: no new event can be created.", 0, SplitHelpTopic);
        return 0;
    }
    // The user may decline to unlock, which stops the split before any change.
    if (!askToUnlock(m_d, m_p, m_event))
        return 0;

    // The school's hard rules are judged on the split as a whole, against the data set as it
    // was before it.
    std::unique_ptr<ScheduleData> before;
    // The snapshot is only taken when an enabled hard rule exists. Without one, no rule check
    // follows the split.
    if (std::any_of(m_d.rules.list.begin(), m_d.rules.list.end(),
                    [](const Rule &r) { return r.enabled && r.hard; })) {
        before = makeScheduleData();
        *before = m_d;
    }

    // Codes renumber when one is inserted: remember the codes as texts.
    const std::string eventCode = codeText(m_d, m_event);
    std::vector<std::string> newMembers;
    for (const CodeId r : m_newMembers)
        newMembers.push_back(codeText(m_d, r));

    // The new record copies the original's fields but starts with no lectures, no collection
    // position and nothing scheduled.
    CodeRecord record = m_d.codes[m_event];
    record.code.assign(m_newCode);
    // An empty name box falls back to the original's name.
    std::string name = newName.empty() ? m_d.codes[m_event].name.str() : newName;
    record.name.assign(name);
    record.firstLecture = 0;
    record.collectionPos = 0;
    record.scheduled = 0;
    int position = 0;
    // position is the next event code after the original. It stays 0 when no event follows, and
    // insertCode receives it as is.
    for (int c = m_event + 1; c <= m_d.codeCount; ++c) {
        if (m_d.codes[static_cast<std::size_t>(c)].isEvent()) {
            position = c;
            break;
        }
    }
    if (insertCode(m_d, position, record) == 0) {
        m_p.warnDlg("The code table is full: no new event can be created.", 0, SplitHelpTopic);
        return 0;
    }
    // The IDs captured before insertCode may have shifted, so both events are found again by code
    // text.
    const CodeId e = findCode(m_d, eventCode);
    const CodeId n = findCode(m_d, m_newCode);
    MemberList members{};
    for (const std::string &code : newMembers) {
        const CodeId r = findCode(m_d, code);
        // A member whose code is no longer found is dropped. members[0] holds the count, capped at
        // MaxMembers.
        if (r != 0 && members[0] < MaxMembers)
            members[++members[0]] = r;
    }
    setCollection(m_d, n, members);

    // The moved cells leave the original's periods and form the new event's timetable.
    WeekAllocation original;
    reloadWeekAllocation(m_d, e, original);
    std::array<int, WeekTableSize> moved{};
    auto newMap = std::make_unique<OccupancyMap>();
    newMap->reset(m_d);
    newMap->owner = ownWord(m_d, n);
    int movedCells = 0;
    // The callback receives the original's cells. Each unchecked slot still present has its bit
    // cleared there, set in newMap, and counted per week and in total.
    rebuildTimetable(
        m_d, original, 0,
        [&](std::uint16_t, std::int16_t, OccupancyMap &cells) {
            for (const SplitSlot &s : m_slots) {
                const std::uint32_t bit = 1u << (s.bell - 1);
                if (s.keep || !(cells.mask(s.week, s.day) & bit))
                    continue; // a slot not in the schedule stays where it is
                cells.maskRef(s.week, s.day) &= ~bit;
                newMap->add(s.week, s.day, bit);
                ++moved[static_cast<std::size_t>(s.week)];
                ++movedCells;
            }
        },
        true);
    WeekAllocation created;
    created.code = n;
    // Week index 0 is unused; weeks run from 1.
    for (int w = 1; w < WeekTableSize; ++w) {
        const auto i = static_cast<std::size_t>(w);
        // Each week's allocation moves with its cells. With week 3 allocated 4 and one cell moved,
        // the original keeps 3 and the new event gets 1. The original's value is floored at 0, the
        // new one is capped at 255 for the byte, and bookings are copied unchanged.
        original.allocated[i] =
            static_cast<std::uint8_t>(std::max(0, original.allocated[i] - moved[i]));
        created.allocated[i] = static_cast<std::uint8_t>(std::min(255, moved[i]));
        created.booked[i] = original.booked[i];
    }
    // Turns the moved cells in newMap into the new event's timetable inside created.
    compressSchedule(m_d, *newMap, created, true);

    // The new event first: if the store cannot take it, it goes again and the original is as
    // it was; the original's smaller timetable never needs more room than it had.
    if (storeWeekAllocation(m_d, n, created) == 0 || storeWeekAllocation(m_d, e, original) == 0) {
        // Removing the inserted code and rebuilding the lists undoes the insertion. build() then
        // resets the view to the unchanged event.
        deleteCode(m_d, n);
        rebuildLists(m_d);
        m_p.warnDlg("The lecture store is full: the event was not split.", 0, SplitHelpTopic);
        build();
        return 0;
    }
    // The resources the two events share play the same roles in both.
    for (int i = 1; i <= members[0]; ++i) {
        const CodeId r = members[static_cast<std::size_t>(i)];
        // roleOf gives an index into m_d.roles, with 0 meaning no role. setRole takes the role's
        // id, not the index.
        if (const int role = roleOf(m_d, e, r); role != 0)
            setRole(m_d, n, r, m_d.roles[static_cast<std::size_t>(role)].id);
    }
    // Comments are matched by code text and follow exactly the unchecked slots.
    moveSlotComments(m_d, eventCode, m_newCode,
                     [&](int w, int day, int bell) { return moving(w, day, bell); });
    // The memo is copied, not moved: both events end up with it.
    if (const std::string memo = memoText(m_d, eventCode); !memo.empty())
        setMemo(m_d, m_newCode, {memo});

    rebuildLists(m_d);
    // Both events are looked up again after rebuildLists, and these IDs are the ones used from
    // here on.
    const CodeId e2 = findCode(m_d, eventCode);
    const CodeId n2 = findCode(m_d, m_newCode);
    totals(m_d, e2, e2, true);
    totals(m_d, n2, n2, true);
    allResourceTotals(m_d);
    if (before) {
        std::vector<int> weeks;
        // One entry per moved slot, so a week can appear more than once.
        for (const SplitSlot &slot : m_slots)
            if (!slot.keep)
                weeks.push_back(slot.week);
        // Only hard-rule breaches between the snapshot and the split data, limited to the moved
        // weeks, are weighed.
        const std::vector<LimitBreach> breaches = hardBreaches(changeBreaches(*before, m_d, weeks));
        const std::string what = "Splitting \"" + eventCode + "\"";
        if (!allowRuleBreak(m_d, m_p, what, breaches)) {
            // The refusal text is built before the restore, while m_d still holds the split that
            // caused the breaches.
            const std::string refusal = ruleRefusalText(m_d, what, breaches);
            // Assigning the snapshot undoes everything split() did, including the inserted code.
            m_d = *before;
            m_p.infoDlg(refusal, 0, SplitHelpTopic);
            build();
            return 0;
        }
    }
    // movedCells is the number of cells that actually left the original, shown as hours.
    m_p.infoDlg(fillIn("A new event \"{}\" ({}h) was split from the event \"{}\".\r\n\r\n"
                       "Your file contains now {} events.",
                       m_newCode, movedCells, eventCode, m_d.eventList[0]),
                0, SplitHelpTopic);

    // The list again, and the event after the original.
    m_events = splittableEvents(m_d);
    // The view moves to the next splittable event after the original, skipping the new one. When
    // none follows, it falls back to the first in the list, or to 0 when the list is empty.
    const auto after = std::ranges::find_if(m_events, [&](CodeId c) { return c > e2 && c != n2; });
    m_event = after != m_events.end() ? *after : (m_events.empty() ? 0 : m_events.front());
    build();
    return n2;
}

} // namespace quivra
