/*
 * Drives an editor that pairs one chosen event with one chosen resource and acts on the event's
 * scheduled slots. The chosen event, the chosen resource and the first checked week decide which
 * slots pairSlots() lists, and whether a slot is flagged as a conflict with the resource's own
 * timetable. The lists, titles, grid and captions are all derived from that state and are
 * recomputed on each call. Marks are a list of slots that keepMarksOnSlots() trims to the current
 * slots, and choosing a different event clears them. The actions clearMarked, clearImpossible,
 * split, add and removeLinks change the schedule data and then settle or recount its derived
 * fields.
 */
#include "commands/collections/modifycollections.h"

#include "commands/collectionlists.h"
#include "commands/commandsupport.h"
#include "commands/eventtools.h"
#include "commands/tools/codecommands.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/placement.h"
#include "engine/recount.h"
#include "engine/totals.h"
#include "engine/weekstore.h"
#include "reports/outputkit.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <utility>

namespace quivra {

ModifyCollections::ModifyCollections(ScheduleData &d, Prompter &p, ResourceLimits limits)
    : m_d(d), m_p(p), m_limits(limits)
{}

// An invalid code or a resource code gives 0, meaning no event. Marks are cleared only when the
// choice really changes, because they name cells of the previous event.
void ModifyCollections::chooseEvent(CodeId e)
{
    const CodeId before = m_event;
    m_event = validCode(m_d, e) && m_d.codes[e].isEvent() ? e : 0;
    if (m_event != before)
        m_marks.clear();
}

// Marks stay as they are here: the resource only changes which slots are flagged as conflicts, not
// which slots exist.
void ModifyCollections::chooseResource(CodeId r)
{
    m_resource = validCode(m_d, r) && !m_d.codes[r].isEvent() ? r : 0;
}

void ModifyCollections::setFirstWeek(int week)
{
    // The range is kept at least 1 even when the calendar's end week is 0. For example, with
    // endWeek 40, a request for week 55 becomes 40.
    const int weeks = std::max(1, int{m_d.calendarRange.endWeek});
    week = std::clamp(week, 1, weeks);
    if (week == m_firstWeek)
        return;
    m_firstWeek = week;
    // pairSlots() starts at m_firstWeek, so marks in weeks before the new first week are dropped
    // here.
    keepMarksOnSlots();
    if (week > 1)
        m_p.infoDlg("Impossible combinations are now checked only from week \"" +
                    formatWeek(m_d, week, 3) + "\" on and\r\nthose occurring in week(s) \"" +
                    formatWeek(m_d, 1, 3) + "\" ... \"" + formatWeek(m_d, week - 1, 3) +
                    "\" are ignored.");
}

bool ModifyCollections::available(CodeId e, CodeId r) const
{
    if (!validCode(m_d, e) || !validCode(m_d, r) || !m_d.codes[e].isEvent() ||
        m_d.codes[r].isEvent())
        return false;
    const MemberList members = collectionOf(m_d, e);
    // The list's first entry is compared with MaxMembers and with the category limit as the member
    // count. A position above 0 means the resource is already a member.
    if (positionInList(r, members) > 0 || members[0] >= MaxMembers)
        return false;
    // A category limit counts the resource about to join: with the limit reached there is no
    // room left.
    const int limit = m_limits[static_cast<std::size_t>(std::max(0, categoryOf(m_d, e)))];
    if (limit > 0 && members[0] >= limit)
        return false;
    return canJoin(m_d, e, r, true, m_firstWeek);
}

std::vector<CodeId> ModifyCollections::events() const
{
    const auto listed = eventsOf(m_d);
    std::vector<CodeId> out(listed.begin(), listed.end());
    if (m_resource != 0)
        std::erase_if(out, [&](CodeId e) { return available(e, m_resource) == m_impossible; });
    return out;
}

std::vector<CodeId> ModifyCollections::resources() const
{
    const auto listed = resourcesOf(m_d);
    std::vector<CodeId> out(listed.begin(), listed.end());
    if (m_event != 0)
        std::erase_if(out, [&](CodeId r) { return available(m_event, r) == m_impossible; });
    return out;
}

void ModifyCollections::setImpossibleHeading(CodeId code, std::string heading)
{
    // The heading replaces the computed title only in impossible mode, and only while its code is
    // the chosen resource (for events) or the chosen event (for resources).
    m_headingCode = code;
    m_heading = std::move(heading);
}

std::string ModifyCollections::eventsTitle() const
{
    if (m_impossible && m_resource != 0 && m_resource == m_headingCode && !m_heading.empty())
        return m_heading;
    // The count comes from events(), so the title and the filtered list always agree. An example
    // title is "Available events for X (12):".
    const std::string n = std::to_string(events().size());
    if (m_resource == 0)
        return "Events (" + n + "):";
    return std::string(m_impossible ? "Impossible" : "Available") + " events for " +
           quotedCode(m_d, m_resource) + " (" + n + "):";
}

std::string ModifyCollections::resourcesTitle() const
{
    if (m_impossible && m_event != 0 && m_event == m_headingCode && !m_heading.empty())
        return m_heading;
    const std::string n = std::to_string(resources().size());
    if (m_event == 0)
        return "Resources (" + n + "):";
    return std::string(m_impossible ? "Impossible" : "Available") + " resources for " +
           quotedCode(m_d, m_event) + " (" + n + "):";
}

std::vector<PairSlot> ModifyCollections::pairSlots() const
{
    std::vector<PairSlot> out;
    if (m_event == 0)
        return out;
    const OccupancyMap e = occupancyOf(m_d, m_event);
    OccupancyMap r;
    // The resource's timetable is read only when it is not yet a member, so a member resource's
    // own periods are never flagged as conflicts with its event.
    if (m_resource != 0 && positionInList(m_resource, collectionOf(m_d, m_event)) == 0)
        r = occupancyOf(m_d, m_resource);
    // Weeks before m_firstWeek are skipped even where the event is scheduled in them.
    for (int w = std::max(m_firstWeek, e.firstWeek); w <= e.lastWeek; ++w)
        for (int day = e.firstDay; day <= e.lastDay; ++day) {
            const std::uint32_t mask = e.mask(w, day);
            for (int bell = 1; bell <= MaxBells; ++bell) {
                // Bell n maps to bit n-1. For example, bell 3 tests mask 0b100.
                const std::uint32_t bit = 1u << (bell - 1);
                if (mask & bit)
                    out.push_back({w, day, bell, (r.mask(w, day) & bit) != 0});
            }
        }
    return out;
}

PairWeekGrid ModifyCollections::weekGrid() const
{
    PairWeekGrid grid;
    // Each dimension is clamped to 1..its maximum, so the cell vector is never empty.
    grid.weeks = std::clamp(int{m_d.calendarRange.endWeek}, 1, MaxWeeks);
    grid.days = std::clamp(int{m_d.calendarRange.endDay}, 1, MaxDays);
    grid.bells = std::clamp(int{m_d.calendarRange.endBell}, 1, MaxBells);
    grid.cells.resize(static_cast<std::size_t>(grid.weeks * grid.days * grid.bells));
    if (m_event == 0 && m_resource == 0)
        return grid;
    const OccupancyMap e = m_event != 0 ? occupancyOf(m_d, m_event) : OccupancyMap{};
    const OccupancyMap r = m_resource != 0 ? occupancyOf(m_d, m_resource) : OccupancyMap{};
    for (int w = 1; w <= grid.weeks; ++w)
        for (int day = 1; day <= grid.days; ++day)
            for (int bell = 1; bell <= grid.bells; ++bell) {
                const std::uint32_t bit = 1u << (bell - 1);
                // Cells are flattened week-major. With 5 days and 8 bells, week 2, day 3, bell 4
                // gives ((1*5)+2)*8+3 = 59.
                GridSlot &s = grid.cells[static_cast<std::size_t>(
                    ((w - 1) * grid.days + day - 1) * grid.bells + bell - 1)];
                s.event = (e.mask(w, day) & bit) != 0;
                s.resource = (r.mask(w, day) & bit) != 0;
                // Only event cells can show as marked. The false conflict flag is irrelevant
                // because marks are matched by cell.
                s.marked = s.event && marked({w, day, bell, false});
            }
    return grid;
}

std::string ModifyCollections::gridText(const GridSlot &slot)
{
    // A conflict wins over "E", and "E" wins over "R". A marked cell is bracketed, for example
    // "[X]".
    const std::string text = slot.conflict() ? "X" : slot.event ? "E" : slot.resource ? "R" : "";
    return slot.marked ? "[" + text + "]" : text;
}

bool ModifyCollections::toggleGridSlot(int week, int day, int bell)
{
    // Only cells listed by pairSlots() can be toggled. A cell before the first checked week, or
    // without the event, returns false.
    for (const PairSlot &s : pairSlots())
        if (s.week == week && s.day == day && s.bell == bell) {
            toggleMark(s);
            return true;
        }
    return false;
}

std::string ModifyCollections::slotLine(const PairSlot &slot) const
{
    return std::string(marked(slot) ? "[X]" : "[_]") + " " + formatWeek(m_d, slot.week, 3) + " " +
           formatDayBell(m_d, slot.day, slot.bell, 1);
}

std::string ModifyCollections::slotSummary() const
{
    const auto all = pairSlots();
    const auto clashes = std::count_if(all.begin(), all.end(), [](auto &s) { return s.conflict; });
    // An example result is "12 slots (3 impossible, 2 marked)".
    return std::to_string(all.size()) + " slots (" + std::to_string(clashes) + " impossible, " +
           std::to_string(m_marks.size()) + " marked)";
}

// ---- Marks ---------------------------------------------------------------------------------

bool ModifyCollections::marked(const PairSlot &slot) const
{
    // Marks match by cell only, so a mark still matches a slot whose conflict flag has since
    // changed.
    return std::any_of(m_marks.begin(), m_marks.end(),
                       [&](const PairSlot &m) { return m.sameCell(slot); });
}

void ModifyCollections::keepMarksOnSlots()
{
    // Any mark whose cell is no longer among the current slots is dropped, for example after the
    // first week moves later.
    const auto slots = pairSlots();
    std::erase_if(m_marks, [&](const PairSlot &m) {
        return std::none_of(slots.begin(), slots.end(),
                            [&](const PairSlot &s) { return s.sameCell(m); });
    });
}

void ModifyCollections::toggleMark(const PairSlot &slot)
{
    if (marked(slot))
        std::erase_if(m_marks, [&](const PairSlot &m) { return m.sameCell(slot); });
    else
        m_marks.push_back(slot);
    // Trimming after the toggle keeps a mark added for a cell outside the current slots from
    // lasting.
    keepMarksOnSlots();
}

void ModifyCollections::markRemaining()
{
    // The existing mark list is replaced with every current slot.
    m_marks = pairSlots();
}

void ModifyCollections::markImpossible()
{
    // Existing marks are kept, and a conflicting slot is added only if it is not already marked.
    for (const PairSlot &s : pairSlots())
        if (s.conflict && !marked(s))
            m_marks.push_back(s);
}

void ModifyCollections::unmarkAll()
{
    m_marks.clear();
}

void ModifyCollections::reverseMarks()
{
    // Only currently listed slots can end up marked, so stale marks disappear as well.
    std::vector<PairSlot> reversed;
    for (const PairSlot &s : pairSlots())
        if (!marked(s))
            reversed.push_back(s);
    m_marks = std::move(reversed);
}

int ModifyCollections::markedHours() const
{
    int hours = 0;
    for (const PairSlot &m : m_marks)
        hours += weekLength(m_d, m.week);
    return hours;
}

std::string ModifyCollections::markCaption(const PairSlot &slot) const
{
    return std::string(marked(slot) ? "Unmark slot " : "Mark slot ") +
           formatWeek(m_d, slot.week, 3) + " " + formatDayBell(m_d, slot.day, slot.bell, 1) +
           "  [Double-click]";
}

std::string ModifyCollections::markRemainingCaption() const
{
    const auto slots = pairSlots();
    const auto left =
        std::count_if(slots.begin(), slots.end(), [&](const PairSlot &s) { return !marked(s); });
    // With no event chosen, the caption ends without a code.
    return "Mark remaining " + std::to_string(left) + " slots of " +
           (m_event ? quotedCode(m_d, m_event) : std::string());
}

namespace {

int impossibleCount(const std::vector<PairSlot> &slots)
{
    return static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [](const PairSlot &s) { return s.conflict; }));
}

} // namespace

std::string ModifyCollections::markImpossibleCaption() const
{
    if (m_event == 0 || m_resource == 0)
        return "Mark impossible slots";
    return "Mark " + std::to_string(impossibleCount(pairSlots())) + " impossible slots of " +
           quotedCode(m_d, m_event) + " and " + quotedCode(m_d, m_resource);
}

std::string ModifyCollections::unmarkAllCaption() const
{
    return "Unmark all " + std::to_string(m_marks.size()) + " slots";
}

std::string ModifyCollections::reverseCaption() const
{
    return "Reverse marked " + std::to_string(m_marks.size()) + " slots";
}

std::string ModifyCollections::clearMarkedCaption() const
{
    return "Clear marked " + std::to_string(m_marks.size()) + " slots of " +
           (m_event ? quotedCode(m_d, m_event) : std::string());
}

std::string ModifyCollections::clearImpossibleCaption() const
{
    if (m_event == 0 || m_resource == 0)
        return "Clear all impossible slots";
    return "Clear all " + std::to_string(impossibleCount(pairSlots())) + " impossible slots of " +
           quotedCode(m_d, m_event) + " and " + quotedCode(m_d, m_resource);
}

std::string ModifyCollections::splitCaption() const
{
    if (m_event == 0)
        return "Split event";
    const int all = m_d.codes[m_event].scheduled;
    const int moved = markedHours();
    // With 20 scheduled hours and 6 marked hours, the caption reads "(14h + 6h = 20h)".
    return "Split event " + quotedCode(m_d, m_event) + " (" + std::to_string(all - moved) + "h + " +
           std::to_string(moved) + "h = " + std::to_string(all) + "h)";
}

bool ModifyCollections::unschedule(const std::vector<PairSlot> &slots)
{
    // The caller gets false without any change when there is no event, the list is empty or
    // unlocking is refused.
    if (m_event == 0 || slots.empty() || !askToUnlock(m_d, m_p, m_event))
        return false;
    const std::uint16_t word = ownWord(m_d, m_event);
    int removed = 0;
    for (const PairSlot &s : slots) {
        LectureView cell;
        cell.word = word;
        cell.startWeek = cell.endWeek = static_cast<std::uint8_t>(s.week);
        cell.startDay = cell.endDay = static_cast<std::uint8_t>(s.day);
        cell.startBell = cell.endBell = static_cast<std::uint8_t>(s.bell);
        // Each slot is removed as a one-cell block on the event's own word. It counts only if
        // removeBlock reports removing something.
        removed += removeBlock(m_d, word, cell) > 0;
    }
    // Marks are cleared even if nothing was removed. The derived fields are then settled once for
    // all removals.
    m_marks.clear();
    settleDerivedFields(m_d);
    return removed > 0;
}

bool ModifyCollections::clearMarked()
{
    return unschedule(m_marks);
}

bool ModifyCollections::clearImpossible()
{
    auto slots = pairSlots();
    // Only conflicting slots are left in the list.
    std::erase_if(slots, [](const PairSlot &s) { return !s.conflict; });
    return unschedule(slots);
}

bool ModifyCollections::splitEnabled() const
{
    const int hours = markedHours();
    // Both parts must keep some hours, so the marked hours must lie strictly between 0 and the
    // scheduled hours.
    return m_event != 0 && hours > 0 && hours < m_d.codes[m_event].scheduled;
}

CodeId ModifyCollections::split(bool *keepAsking)
{
    // The checks run in a fixed order: enabled, confirmed, unlocked, room for a code, and a free
    // code. Any failure returns 0 before the data changes.
    if (!splitEnabled())
        return 0;
    const std::string code = m_d.codes[m_event].code.str();
    if (!m_p.yesNoDlg("Do you want to split \"" + code + "\" into two events?", 0, 1900))
        return 0;
    if (!askToUnlock(m_d, m_p, m_event))
        return 0;
    if (m_d.codeCount >= MaxCodes) {
        m_p.warnDlg("The list of codes is full (" + std::to_string(MaxCodes) +
                    " codes): the event cannot be split.");
        return 0;
    }
    const std::string newCode = makeUniqueCode(m_d, code);
    if (newCode.empty()) {
        m_p.warnDlg("No free code can be made from \"" + code + "\".");
        return 0;
    }
    // Codes are held by their text across the insertion, which renumbers the table.
    std::vector<std::string> members;
    for (const CodeId r : membersOf(m_d, m_event))
        members.push_back(m_d.codes[r].code.str());
    const std::string resource = m_resource ? m_d.codes[m_resource].code.str() : std::string();
    // The marks are copied now because they are cleared later, after the slots have moved.
    const std::vector<PairSlot> moving = m_marks;

    CodeRecord copy = m_d.codes[m_event];
    copy.code.assign(newCode);
    // The new event starts with no allocation, schedule, links, lectures or collection position,
    // and its link-mark flags are cleared.
    copy.allocated = copy.scheduled = copy.links = 0;
    copy.firstLecture = 0;
    copy.collectionPos = 0;
    copy.flags = static_cast<std::uint16_t>(copy.flags & ~LinkMarksMask);
    int position = static_cast<int>(m_event) + 1;
    // The copy goes after the event and any non-event codes that follow it, so it lands before the
    // next event or at the end.
    while (position <= m_d.codeCount && !m_d.codes[static_cast<std::size_t>(position)].isEvent())
        ++position;
    const int at = insertCode(m_d, position, copy);
    if (at == 0) {
        m_p.warnDlg("The new event \"" + newCode + "\" could not be stored.");
        return 0;
    }
    const auto made = static_cast<CodeId>(at);
    // The old ids may now be shifted, so the event, the resource and the members are found again
    // by their text. A member that is no longer found is skipped.
    m_event = findCode(m_d, code);
    m_resource = resource.empty() ? 0 : findCode(m_d, resource);
    std::vector<CodeId> ids;
    for (const auto &m : members)
        if (const CodeId r = findCode(m_d, m); r != 0)
            ids.push_back(r);
    storeMembers(m_d, made, ids);

    // The marked slots leave the event, each with its period of the week, and become the new
    // event's timetable.
    const std::uint16_t from = ownWord(m_d, m_event), to = ownWord(m_d, made);
    std::array<int, WeekTableSize> moved{};
    for (const PairSlot &s : moving) {
        LectureView cell;
        cell.startWeek = cell.endWeek = static_cast<std::uint8_t>(s.week);
        cell.startDay = cell.endDay = static_cast<std::uint8_t>(s.day);
        cell.startBell = cell.endBell = static_cast<std::uint8_t>(s.bell);
        cell.word = from;
        // A slot that the event no longer holds is neither placed in the new event nor counted.
        if (removeBlock(m_d, from, cell) == 0)
            continue;
        cell.word = to;
        placeBlock(m_d, to, cell);
        ++moved[static_cast<std::size_t>(s.week)];
    }
    WeekAllocation wa;
    loadWeekAllocation(m_d, m_event, wa);
    int total = 0;
    for (int w = 1; w < WeekTableSize; ++w) {
        const auto n = moved[static_cast<std::size_t>(w)];
        total += n;
        // A week's allocation drops by the slots moved out of it, but never below its scheduled
        // count or 0. With 5 allocated, 3 scheduled and 1 moved it becomes 4; with 3 moved it
        // becomes 3.
        wa.allocated[w] = static_cast<std::uint8_t>(
            std::max<int>(wa.scheduled[w], std::max(0, int{wa.allocated[w]} - n)));
    }
    storeWeekAllocation(m_d, m_event, wa);
    m_marks.clear();
    settleDerivedFields(m_d);
    // Each keeps the periods it has now.
    setCodePlanned(m_d, made, std::max(total, 1));
    setCodePlanned(m_d, m_event, std::max<int>(m_d.codes[m_event].planned - total, 1));
    rebuildLists(m_d);
    attributeNewEvent(m_d, m_p, made, m_event, keepAsking);
    return made;
}

bool ModifyCollections::add()
{
    if (m_event == 0 || m_resource == 0)
        return false;
    if (!available(m_event, m_resource)) {
        const auto all = pairSlots();
        const auto clashes =
            std::count_if(all.begin(), all.end(), [](auto &s) { return s.conflict; });
        // The reason is chosen in order: already a member, then busy in scheduled slots of the
        // event, and otherwise full.
        std::string why = positionInList(m_resource, collectionOf(m_d, m_event)) > 0
                              ? " is already a resource of "
                          : clashes > 0
                              ? " is busy in " + std::to_string(clashes) + " scheduled slot(s) of "
                              : " cannot be added to (it is full) ";
        m_p.warnDlg(quotedCode(m_d, m_resource) + why + quotedCode(m_d, m_event) + ".");
        return false;
    }
    auto members = membersOf(m_d, m_event);
    members.push_back(m_resource);
    // storeMembers failing means the collection list has no room. In that case nothing is
    // recounted.
    if (!storeMembers(m_d, m_event, members)) {
        m_p.warnDlg("The collection list is full: " + quotedCode(m_d, m_resource) +
                    " could not be added.");
        return false;
    }
    recount(m_d);
    totals(m_d, 1, m_d.codeCount);
    resourceTotals(m_d, m_resource);
    // Conflicts in the weeks before the first checked one were let through: say when.
    if (m_firstWeek > 1 && m_d.codes[m_event].allocated > 0) {
        m_undoText = "Tools|Modify event resources at ";
        if (m_clock != nullptr) {
            const std::time_t t = std::chrono::system_clock::to_time_t(m_clock->now());
            std::tm local{};
            localtime_r(&t, &local);
            m_undoText +=
                formatDateTime("ddddd hh:mm", m_clock->today(), local.tm_hour * 60 + local.tm_min);
        }
    }
    return true;
}

std::vector<CodeId> ModifyCollections::linkedWith(CodeId c) const
{
    if (!validCode(m_d, c))
        return {};
    // An event's links are its members. A resource's links are every event whose collection
    // contains it.
    if (m_d.codes[c].isEvent())
        return membersOf(m_d, c);
    std::vector<CodeId> out;
    for (const CodeId e : eventsOf(m_d))
        if (positionInList(c, collectionOf(m_d, e)) > 0)
            out.push_back(e);
    return out;
}

int ModifyCollections::removeLinks(CodeId of, const std::vector<CodeId> &linked)
{
    const auto current = linkedWith(of);
    std::vector<CodeId> chosen;
    for (const CodeId c : linked)
        if (std::find(current.begin(), current.end(), c) != current.end())
            chosen.push_back(c);
    if (chosen.empty())
        return 0;
    const bool ofEvent = m_d.codes[of].isEvent();
    // An event left without resources loses its periods: say so in the question.
    int emptied = 0;
    // For an event, only that event can be emptied. For a resource, each chosen event is checked
    // without that resource.
    for (const CodeId c : ofEvent ? std::vector<CodeId>{of} : chosen) {
        const auto members = membersOf(m_d, c);
        const auto kept = std::count_if(members.begin(), members.end(), [&](CodeId r) {
            return std::find(chosen.begin(), chosen.end(), ofEvent ? r : of) == chosen.end() &&
                   (ofEvent || r != of);
        });
        // An event counts as emptied only if it would keep no member and still has allocated
        // periods.
        if (kept == 0 && m_d.codes[c].allocated > 0)
            ++emptied;
    }
    std::string question =
        "you want to remove selected " + std::to_string(chosen.size()) + " item(s)";
    if (emptied > 0)
        question += " (" + std::to_string(emptied) +
                    " event(s) lose their last resource and with it their periods)";
    if (!m_p.sureDlg(question))
        return 0;
    int removed = 0;
    for (const CodeId c : chosen) {
        const CodeId e = ofEvent ? of : c;
        const CodeId r = ofEvent ? c : of;
        auto members = membersOf(m_d, e);
        // A link counts as removed only if it was erased and the shortened list was stored.
        if (std::erase(members, r) > 0 && storeMembers(m_d, e, members))
            ++removed;
    }
    settleDerivedFields(m_d);
    return removed;
}

} // namespace quivra
