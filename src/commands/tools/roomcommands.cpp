/*
 * Runs the manual room assignment dialog. The dialog works on "triples" of slot, event and room
 * stored in the data, and restricts them to the included weeks and event categories.
 * RoomsDialogState::open checks that rooms exist, cleans and builds the slot list, and may offer
 * compaction. rebuild turns the triples into sorted display lines, and choose lists the rooms free
 * for the selected line. Each action (assign, clear, copy, compact, imitate, week or category
 * change) edits the data through the engine and ends in done(), which records the change and
 * rebuilds the lines and offers. PromptedRoomDialogue answers the engine's questions during
 * compaction and imitation through the Prompter.
 */
#include "commands/tools/roomcommands.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace quivra {
namespace {

// Lines the list of slots without rooms shows before it counts the rest.
constexpr int ListedWaitingSlots = 30;

// A category item "R:Rooms" without its letter.
std::string categoryTitle(std::string_view list, int k)
{
    // An item without a colon is returned whole.
    const std::string item = listItem(list, k);
    const std::size_t colon = item.find(':');
    return colon == std::string::npos ? item : item.substr(colon + 1);
}

std::string slotText(const ScheduleData &d, std::uint16_t slot)
{
    return "Week " + formatWeek(d, manualWeek(slot), 3) + ", " +
           formatDayBell(d, manualDay(slot), manualBell(slot), 1);
}

// Skips triples outside the week span, those with day or bell 0, and those whose event is no
// longer an event code.
std::vector<ManualTriple> triplesIn(const ScheduleData &d, WeekSpan weeks)
{
    std::vector<ManualTriple> out;
    for (int k = 1; k <= manualTripleCount(d); ++k) {
        const ManualTriple t = manualTriple(d, k);
        const int w = manualWeek(t.slot);
        if (w >= weeks.first && w <= weeks.last && manualDay(t.slot) != 0 &&
            manualBell(t.slot) != 0 && isEventCode(d, t.event))
            out.push_back(t);
    }
    return out;
}

} // namespace

bool hasRooms(const ScheduleData &d)
{
    for (const CodeId r : resourcesOf(d))
        if (categoryOf(d, r) == d.roomsCategory)
            return true;
    return false;
}

// ---- compaction and imitation -------------------------------------------------------------

bool PromptedRoomDialogue::confirmCompact(int assigned, int empty, int capacity)
{
    return m_p.yesNoDlg(std::to_string(assigned) + " room assignments plus " +
                        std::to_string(empty) + " empty slots of the maximum capacity of " +
                        std::to_string(capacity) + " slots used.\r\n" +
                        "Do you want to compact them automatically to improve performance and "
                        "minimise your work?");
}

ManualRoomDialogue::Answer PromptedRoomDialogue::askAddRoom(CodeId event, CodeId room, int)
{
    const std::string e = inQuotes(codeText(m_d, event));
    const std::string r = inQuotes(codeText(m_d, room));
    const int answer = m_p.dlg(
        "You can add room " + r + " to event " + e + " as a room resource and\r\nremove " + e +
            " from the list of manual rooms, since the same room is used in all its slots."
            "\r\n\r\nSelect [Yes] to accept, [No] to reject and [All] to accept all similar "
            "changes without asking. Select [Cancel] to stop.",
        0, 0, Buttons::Yes | Buttons::No | Buttons::All | Buttons::Cancel, DialogKind::Confirm);
    switch (answer) {
    case quivra::Answer::Yes:
        return ManualRoomDialogue::Answer::Yes;
    case quivra::Answer::No:
        return ManualRoomDialogue::Answer::No;
    case quivra::Answer::All:
        return ManualRoomDialogue::Answer::All;
    default: // Cancel, or the window closed
        return ManualRoomDialogue::Answer::Cancel;
    }
}

bool PromptedRoomDialogue::chooseCombinations(std::vector<RoomCombination> &combinations,
                                              int waiting)
{
    const std::string head = "\r\nYou have used the " + std::to_string(combinations.size()) +
                             " event and room combinations below in scheduling.\r\n";
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const RoomCombination &c = combinations[i];
        // Events outside 1..codeCount show 0 hours rather than indexing past the code table.
        const int hours =
            c.event >= 1 && c.event <= m_d.codeCount ? m_d.codes[c.event].scheduled : 0;
        lines.push_back(
            std::to_string(i + 1) + ": " + inQuotes(codeText(m_d, c.event)) + " (" +
            std::to_string(hours) + " h) assigned " + std::to_string(c.uses) + " times to " +
            inQuotes(codeText(m_d, c.room)) +
            (c.waiting > 0 ? " (-" + std::to_string(c.waiting) + " slots)" : std::string(" (Ok)")));
    }
    // With nothing waiting there is nothing to accept, so the list is only shown and the engine is
    // told to stop.
    if (waiting == 0) {
        std::string text = head;
        for (const std::string &line : lines)
            text += line + "\r\n";
        m_p.infoDlg(text + "\r\nYou have assigned all events to rooms. Click [OK] to exit.");
        return false;
    }
    OptionsRequest request;
    request.caption = "Currently used event and room combinations";
    request.question = head + "Select the combinations you accept to be used for the remaining " +
                       std::to_string(waiting) +
                       " slots.\r\nClick [OK] to accept and [Cancel] to reject automatic room "
                       "assignments.";
    request.multiple = true;
    request.columns = 0;
    // Options are numbered from 1, and those still short of slots start checked. Each returned
    // number n marks combinations[n - 1] as accepted.
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        request.options.push_back({number, lines[i]});
        if (combinations[i].waiting > 0)
            request.checked.push_back(number);
    }
    const std::optional<std::vector<int>> chosen = m_p.checkList(request);
    if (!chosen)
        return false;
    for (int number : *chosen)
        combinations[static_cast<std::size_t>(number) - 1].accepted = true;
    return true;
}

void PromptedRoomDialogue::inform(const std::string &text)
{
    m_p.infoDlg(text);
}

// ---- the dialog ----------------------------------------------------------------------------

bool RoomsDialogState::open()
{
    if (!hasRooms(m_d)) {
        m_p.infoDlg("You have not defined any rooms. Add resources to category " +
                    inQuotes(categoryTitle(m_d.resourceCategories.view(), m_d.roomsCategory)) +
                    " or change the default room category.");
        return false;
    }
    // The slot list is built after the validity cleanup for the same week span, so the list
    // reflects the cleaned store.
    const WeekSpan span = weeks();
    validityCleanup(m_d, span.first, span.last);
    const SlotListResult built = buildSlotList(m_d, span.first, span.last);
    if (built.missing > 0)
        m_p.warnDlg(capacityText(built.used));
    const int used = manualTripleCount(m_d);
    // Integer form of "at least 75% used": with a capacity of 1000, 750 triples trigger it.
    if (used * 4 >= ManualRoomCapacity * 3) {
        // The user is asked only once per dialog memory; the answer decides whether later opens
        // compact automatically.
        if (!m_memory.noticeAsked) {
            m_memory.noticeAsked = true;
            m_memory.notify = m_p.yesNoDlg(
                "Do you want to see these notifications automatically if 75% of the capacity "
                "is used?\r\n\r\n(You can see it later on by clicking the \"Capacity\" button)");
        }
        if (m_memory.notify)
            compact();
    }
    rebuild();
    return true;
}

WeekSpan RoomsDialogState::weeks() const
{
    return includedWeeks(m_d);
}

int RoomsDialogState::weeksInUse() const
{
    // At least 1, so setWeeks always has a non-empty range to clamp into.
    return std::max(1, usedWeeks(m_d));
}

std::string RoomsDialogState::weekLabel(int w) const
{
    const std::string name = trim(formatWeek(m_d, w, 2));
    // An empty week name, or one equal to the number itself, shows just the number, for example
    // "3"; otherwise it shows "3: name".
    return name.empty() || name == std::to_string(w) ? std::to_string(w)
                                                     : std::to_string(w) + ": " + name;
}

std::string RoomsDialogState::caption() const
{
    const ManualRoomUsage u = manualRoomUsage(m_d);
    return "Select rooms manually (" + std::to_string(u.assigned) + " assigned + " +
           std::to_string(u.empty) + " empty = " + std::to_string(u.assigned + u.empty) + " slots)";
}

std::string RoomsDialogState::usageText() const
{
    const ManualRoomUsage u = manualRoomUsage(m_d);
    return std::to_string(u.assigned) + " assigned + " + std::to_string(u.empty) +
           " empty slots out of " + std::to_string(ManualRoomCapacity);
}

void RoomsDialogState::rebuild()
{
    // The selected line is remembered by slot and event, because the line indices change when the
    // list is rebuilt.
    const ManualTriple chosen = m_current >= 0 && m_current < static_cast<int>(m_lines.size())
                                    ? m_lines[static_cast<std::size_t>(m_current)].triple
                                    : ManualTriple{};
    std::vector<ManualTriple> triples = triplesIn(m_d, weeks());
    // Sorts by slot and then by event, so lines run in time order.
    std::stable_sort(triples.begin(), triples.end(),
                     [](const ManualTriple &a, const ManualTriple &b) {
                         return std::tie(a.slot, a.event) < std::tie(b.slot, b.event);
                     });
    m_lines.clear();
    m_current = -1;
    for (const ManualTriple &t : triples) {
        if (t.slot == chosen.slot && t.event == chosen.event)
            m_current = static_cast<int>(m_lines.size());
        m_lines.push_back({t, slotText(m_d, t.slot) + ": " + codeText(m_d, t.event) + " - " +
                                  (t.room != 0 ? codeText(m_d, t.room) : std::string("?"))});
    }
    // When the old selection has gone, the first line is selected; with no lines, nothing is.
    if (m_current < 0 && !m_lines.empty())
        m_current = 0;
    choose(m_current);
}

void RoomsDialogState::choose(int line)
{
    // Offers are cleared first, so an empty offer list always goes with no valid selection.
    // offersTitle relies on this when it indexes m_lines.
    m_offers.clear();
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        m_current = -1;
        return;
    }
    m_current = line;
    const ManualTriple &t = m_lines[static_cast<std::size_t>(line)].triple;
    const ManualRoomUsage usage = manualRoomUsage(m_d);
    for (CodeId room :
         availableRooms(m_d, t.event, manualWeek(t.slot), manualDay(t.slot), manualBell(t.slot))) {
        // Rooms beyond the usage table show 0 uses.
        const int uses =
            room < usage.perRoom.size() ? usage.perRoom[static_cast<std::size_t>(room)] : 0;
        m_offers.push_back({room, codeText(m_d, room) + " (" + std::to_string(uses) + "x)"});
    }
}

std::string RoomsDialogState::offersTitle() const
{
    if (m_offers.empty())
        return "Available rooms: -";
    const ManualTriple &t = m_lines[static_cast<std::size_t>(m_current)].triple;
    return "Available rooms for " + inQuotes(codeText(m_d, t.event)) + " : " +
           std::to_string(m_offers.size());
}

bool RoomsDialogState::done(bool changed)
{
    // m_changed keeps any earlier change; the return value reports only this action.
    m_changed = m_changed || changed;
    rebuild();
    return changed;
}

bool RoomsDialogState::assign(CodeId room)
{
    if (m_current < 0)
        return false;
    const ManualTriple t = m_lines[static_cast<std::size_t>(m_current)].triple;
    const AssignOutcome outcome =
        assignRoom(m_d, t.event, manualWeek(t.slot), manualDay(t.slot), manualBell(t.slot), room);
    switch (outcome) {
    case AssignOutcome::Assigned:
        return done(true);
    // Nothing changed, so the list is left as it is and not rebuilt.
    case AssignOutcome::Unchanged:
        return false;
    case AssignOutcome::NotAvailable:
        m_p.warnDlg("Room " + inQuotes(codeText(m_d, room)) + " is not free at " +
                    slotText(m_d, t.slot) + ".");
        break;
    case AssignOutcome::NotPlaced:
        m_p.warnDlg("Event " + inQuotes(codeText(m_d, t.event)) + " is no longer scheduled at " +
                    slotText(m_d, t.slot) + ".");
        break;
    case AssignOutcome::Full:
        m_p.warnDlg(capacityText(manualTripleCount(m_d)));
        break;
    case AssignOutcome::Invalid:
        break;
    }
    // A failed assignment still rebuilds, because the store may have changed under the selected
    // line.
    return done(false);
}

bool RoomsDialogState::clearCurrent()
{
    if (m_current < 0)
        return false;
    const ManualTriple t = m_lines[static_cast<std::size_t>(m_current)].triple;
    if (t.room == 0)
        return false;
    return done(
        clearRooms(m_d, manualWeek(t.slot), manualDay(t.slot), manualBell(t.slot), t.event) > 0);
}

bool RoomsDialogState::clearAll()
{
    if (manualRoomUsage(m_d).assigned == 0)
        return false;
    if (!m_p.sureDlg("you want to clear all manually scheduled rooms"))
        return false;
    // Zeros for week, day, bell and event are passed to clear every manual room.
    return done(clearRooms(m_d, 0, 0, 0, 0) > 0);
}

bool RoomsDialogState::copyRoom()
{
    if (m_current < 0 || m_lines[static_cast<std::size_t>(m_current)].triple.room == 0) {
        m_p.infoDlg("Select first a slot that has a room.");
        return false;
    }
    const int how = m_p.choice("Copy this room to ...", 0, 1,
                               "All slots of this event in the same time on other weeks$"
                               "Free slots of this event$All slots of this event$"
                               "Free slots of all events$");
    // 0 is a cancelled choice; items 1..4 are passed on as RoomCopy in list order.
    if (how == 0)
        return false;
    return copyRoom(static_cast<RoomCopy>(how));
}

bool RoomsDialogState::copyRoom(RoomCopy how)
{
    if (m_current < 0)
        return false;
    const ManualTriple source = m_lines[static_cast<std::size_t>(m_current)].triple;
    if (source.room == 0)
        return false;
    const WeekSpan span = weeks();
    const int day = manualDay(source.slot), bell = manualBell(source.slot);
    int copied = 0;
    const auto give = [&](CodeId event, std::uint16_t slot) {
        if (assignRoom(m_d, event, manualWeek(slot), manualDay(slot), manualBell(slot),
                       source.room) == AssignOutcome::Assigned)
            ++copied;
    };
    if (how == RoomCopy::SameTimeOtherWeeks) {
        // Copies to the same day and bell in each other included week, whether or not the event is
        // placed there. Only assignments the engine accepts are counted.
        for (int w = span.first; w <= span.last; ++w)
            if (w != manualWeek(source.slot))
                give(source.event, manualSlot(w, day, bell));
    } else {
        // The targets are fixed first: giving rooms changes the store under the loop.
        for (const ManualTriple &t : triplesIn(m_d, span)) {
            if (t.slot == source.slot && t.event == source.event)
                continue;
            const bool ofEvent = t.event == source.event;
            const bool waiting = t.room == 0;
            // Free slots need a triple with no room; AllSlotsOfEvent also overwrites rooms already
            // given to the event's other slots.
            if ((how == RoomCopy::FreeSlotsOfEvent && ofEvent && waiting) ||
                (how == RoomCopy::AllSlotsOfEvent && ofEvent) ||
                (how == RoomCopy::FreeSlotsOfAll && waiting))
                give(t.event, t.slot);
        }
    }
    m_p.infoDlg("Room " + inQuotes(codeText(m_d, source.room)) + " was copied to " +
                std::to_string(copied) + " slots.");
    return done(copied > 0);
}

bool RoomsDialogState::compact()
{
    const int before = manualTripleCount(m_d);
    // Snapshots the first 1 + 3 × count entries of the store. After compaction these are compared
    // with the prefix for the new count, so a changed count also differs, because std::equal with
    // four iterators compares lengths.
    const std::vector<std::uint16_t> was(m_d.manualRooms.begin(),
                                         m_d.manualRooms.begin() + 1 + 3 * before);
    PromptedRoomDialogue dialogue(m_d, m_p);
    const CompactResult result = compactManualRooms(m_d, dialogue);
    // Normalising may already have dropped or reordered triples even without a new resource.
    const bool changed = !result.eventsRemoved.empty() ||
                         !std::equal(was.begin(), was.end(), m_d.manualRooms.begin(),
                                     m_d.manualRooms.begin() + 1 + 3 * manualTripleCount(m_d));
    return done(changed);
}

bool RoomsDialogState::imitate()
{
    PromptedRoomDialogue dialogue(m_d, m_p);
    const ImitateResult result = imitateRooms(m_d, dialogue);
    if (!result.cancelled && result.combinations > 0) {
        std::vector<ManualTriple> waiting;
        for (const ManualTriple &t : triplesIn(m_d, weeks()))
            if (t.room == 0)
                waiting.push_back(t);
        if (!waiting.empty() &&
            m_p.yesNoDlg("\r\n" + std::to_string(waiting.size()) +
                         " slots still have no room.\r\n\r\nDo you want to view the list of "
                         "slots without rooms?")) {
            std::string text = "Slots without rooms assigned\r\n\r\nList of manually assigned " +
                               std::to_string(waiting.size()) + " slots without rooms\r\n";
            // At most 30 slots are listed; with 42 waiting, the text ends "... and 12 more".
            const int listed = std::min<int>(ListedWaitingSlots, static_cast<int>(waiting.size()));
            for (int i = 0; i < listed; ++i) {
                const ManualTriple &t = waiting[static_cast<std::size_t>(i)];
                text += std::to_string(i + 1) + ": " + inQuotes(codeText(m_d, t.event)) + " - " +
                        formatWeek(m_d, manualWeek(t.slot), 3) + " - " +
                        formatDayBell(m_d, manualDay(t.slot), manualBell(t.slot), 1) + "\r\n";
            }
            if (static_cast<int>(waiting.size()) > listed)
                text += "... and " + std::to_string(static_cast<int>(waiting.size()) - listed) +
                        " more\r\n";
            m_p.infoDlg(text);
        }
    }
    return done(result.assigned > 0);
}

bool RoomsDialogState::setWeeks(int first, int last)
{
    const int n = weeksInUse();
    // Clamps to 1..weeksInUse with last no earlier than first. For example, with 10 weeks in use,
    // first 0 and last 20 become 1..10.
    first = std::clamp(first, 1, n);
    last = std::clamp(last, first, n);
    const WeekSpan was = weeks();
    if (first == was.first && last == was.last)
        return false;
    bool changed = false;
    const int outside = countOutsideWeeks(m_d, first, last);
    if (outside > 0 && m_p.sureDlg("you want to clear " + std::to_string(outside) + " out of " +
                                   std::to_string(manualTripleCount(m_d)) +
                                   " manual room assignments outside the selected week range"))
        changed = dropOutsideWeeks(m_d, first, last) > 0;
    // Declining keeps the assignments outside the range; the list only shows fewer weeks.
    setIncludedWeeks(m_d, first, last);
    // Building the slot list for the new span may add triples, which also counts as a change.
    changed = buildSlotList(m_d, first, last).added > 0 || changed;
    return done(changed);
}

bool RoomsDialogState::chooseCategories()
{
    const std::uint8_t was = includedEventCategories(m_d);
    std::string list;
    for (int k = 1; k <= MaxCategories; ++k)
        list += categoryTitle(m_d.eventCategories.view(), k) + "$";
    // Category k is item k of the check list and so bit k of bits, while the stored mask holds it
    // at bit k - 1; hence the shifts by one.
    std::uint32_t bits = static_cast<std::uint32_t>(was) << 1;
    if (m_p.multiChoice("To regain more capacity, check only those event categories to be "
                        "included in this view\r\n",
                        0, bits, list) == 0)
        return false;
    std::uint8_t mask = static_cast<std::uint8_t>((bits >> 1) & 0x7F);
    if (mask == 0)
        mask = 0x7F; // nothing checked: every category
    if (mask == was)
        return false;
    // Triples of categories now left out would be dropped.
    bool dropping = false;
    // Checks every week, not just the included span, because normalising below works over all
    // weeks.
    for (const ManualTriple &t : triplesIn(m_d, {1, MaxWeeks})) {
        const int category = categoryOf(m_d, t.event);
        // Category 3, for example, is bit 0x04 of the mask; triples with category 0 are never
        // counted as dropped.
        if (category >= 1 && !(mask & (1u << (category - 1))))
            dropping = true;
    }
    if (dropping && !m_p.sureDlg("you want to exclude manual room assignments from unchecked event "
                                 "categories"))
        return false;
    setIncludedEventCategories(m_d, mask);
    normaliseManualRooms(m_d, 1, MaxWeeks);
    const WeekSpan span = weeks();
    buildSlotList(m_d, span.first, span.last);
    return done(true);
}

} // namespace quivra
