/*
 * Room usage: rooms are the resources in d.roomsCategory, and an event's seat balance is
 * freeSeats(d, e, 0), where a negative value means too few seats. optimiseRoomUsage loops over a
 * menu that offers attaching rooms (attachRooms), balancing by swaps (balanceRooms with the
 * options from roomSwaps), removing rooms (removeRooms), a utilisation list, and choosing rooms
 * from the events' room choices. Capacity tags are '#' followed by optional signs and a digit, and
 * match tags are blank-separated words that start with '%'. Collection changes go through
 * storeMembers and end with a single finishCollections call.
 */
#include "commands/events/roomusage.h"

#include "checks/loads.h"
#include "commands/collectionlists.h"
#include "commands/commandsupport.h"
#include "commands/options/healthcommands.h"
#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/manualrooms.h"
#include "engine/recount.h"
#include "engine/seats.h"
#include "engine/totals.h"
#include "optimise/roomchoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quivra {
namespace {

constexpr int HelpTopic = 1220;
// allRooms keeps only this many rooms, in listed order.
constexpr std::size_t MaxRooms = 500;
// Caps the swap options offered for one room.
constexpr std::size_t MaxSwaps = 240;
constexpr std::size_t RoomLinesShown = 40; // the menu's question lists no more rooms than this

// A room is a valid code that is not an event and that lies in the rooms category.
bool isRoom(const ScheduleData &d, CodeId c)
{
    return validCode(d, c) && !d.codes[c].isEvent() && categoryOf(d, c) == d.roomsCategory;
}

std::vector<CodeId> allRooms(const ScheduleData &d)
{
    std::vector<CodeId> rooms;
    for (const CodeId r : listedCodes(d, false))
        if (isRoom(d, r) && rooms.size() < MaxRooms)
            rooms.push_back(r);
    return rooms;
}

// Seats the resources of the event other than its rooms need.
int seatsNeeded(const ScheduleData &d, CodeId event)
{
    // With seats(d, event, 0) at 55 and 30 of them in the rooms category, 25 seats are needed.
    return seats(d, event, 0) - seats(d, event, d.roomsCategory);
}

bool tagAllowed(const ScheduleData &d, CodeId event, CodeId room, bool tagsRequired)
{
    // Without the requirement every room passes.
    return !tagsRequired || shareMatchTag(d.codes[event].name.view(), d.codes[room].name.view());
}

std::string signedSeats(int n)
{
    // Only positive numbers get a sign: 5 gives "+5", -3 gives "-3" and 0 gives "0".
    return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

// After collections changed: the derived fields and the totals of every code.
void finishCollections(ScheduleData &d)
{
    settleDerivedFields(d);
}

bool anyMatchTags(const ScheduleData &d, const std::vector<CodeId> &codes)
{
    return std::ranges::any_of(
        codes, [&](CodeId c) { return !matchTags(d.codes[c].name.view()).empty(); });
}

// The first event other than `event` that holds `room` and that `leaving` can join.
CodeId swapPartner(const ScheduleData &d, CodeId event, CodeId room, CodeId leaving)
{
    // The partner must hold `room`, must not already hold `leaving`, and must be able to take
    // `leaving`.
    for (const CodeId f : listedCodes(d, true)) {
        if (f == event)
            continue;
        const auto members = membersOf(d, f);
        if (containsCode(members, room) && !containsCode(members, leaving) &&
            canJoin(d, f, leaving, false))
            return f;
    }
    return 0;
}

std::string roomListText(const ScheduleData &d)
{
    // With 2 weeks, 5 days and 8 bells there are 80 slots, so a room with 70 allocated shows 10
    // free periods; the floor at 0 keeps over-allocated rooms from showing negatives.
    const int slots = usedWeeks(d) * usedDays(d) * usedBells(d);
    const std::vector<CodeId> rooms = allRooms(d);
    std::string text = fillIn("Rooms ({}):", rooms.size()) + LineBreak;
    for (std::size_t i = 0; i < rooms.size() && i < RoomLinesShown; ++i) {
        const CodeId r = rooms[i];
        text += fillIn("{} (#{}, {} free periods)", codeText(d, r), seats(d, r),
                       std::max(0, slots - d.codes[r].allocated)) +
                LineBreak;
    }
    if (rooms.size() > RoomLinesShown)
        text += fillIn("... and {} more", rooms.size() - RoomLinesShown) + LineBreak;
    return text;
}

// Asks whether names must share a match tag, when both events and rooms carry tags. Nothing
// when cancelled.
std::optional<bool> askTagsRequired(const ScheduleData &d, Prompter &p)
{
    const std::vector<CodeId> events = listedCodes(d, true);
    const std::vector<CodeId> rooms = allRooms(d);
    // When either side has no match tags, the answer is "not required" and no question is asked.
    if (!anyMatchTags(d, events) || !anyMatchTags(d, rooms))
        return false;
    const int answer = p.yesNoCancelDlg(
        fillIn("Do you require that the tags in the names of {} events and {} rooms must match?{}",
               events.size(), rooms.size(), LineBreak) +
            "(Event and room names much have at least one matching tag, such as \"%Lab\" or "
            "\"%Studio\").",
        0, HelpTopic);
    // yes means required, no means not required, and cancel gives nothing.
    if (answer == Answer::Cancel)
        return std::nullopt;
    return answer == Answer::Yes;
}

// The category named in the example of the category question: that of the first resource that
// is no room.
std::string exampleCategory(const ScheduleData &d)
{
    for (const CodeId r : listedCodes(d, false))
        if (!isRoom(d, r))
            return categoryName(d, r);
    // Used only when every listed resource is a room.
    return "Groups";
}

bool lacksSeats(const ScheduleData &d, CodeId e)
{
    // An event needs a room when it has none, or when its rooms seat fewer than it needs.
    return roomsOf(d, e).empty() || freeSeats(d, e, 0) < 0;
}

// The interactive pass that swaps rooms between events to balance their seats.
bool balanceRooms(ScheduleData &d, Prompter &p, bool tagsRequired)
{
    int swaps = 0;
    int balanced = 0;
    bool cancelled = false;
    for (const CodeId e : listedCodes(d, true)) {
        const auto members = membersOf(d, e);
        // Only events with a member that carries a capacity tag are visited.
        const bool tagged = std::ranges::any_of(members, [&](CodeId r) {
            return validCode(d, r) && hasCapacityTag(d.codes[r].name.view());
        });
        if (!tagged)
            continue;
        for (const CodeId room : roomsOf(d, e)) {
            // Membership is checked again because a swap made earlier in this loop may already
            // have moved this room out of e.
            if (!containsCode(membersOf(d, e), room))
                continue;
            const std::vector<RoomSwap> options = roomSwaps(d, e, room, tagsRequired);
            if (options.empty())
                continue;
            const int be = freeSeats(d, e, 0);
            std::vector<std::string> lines;
            // The option with the most negative change, the largest gain, is preselected.
            std::size_t best = 0;
            for (std::size_t i = 0; i < options.size(); ++i) {
                const RoomSwap &s = options[i];
                const int bf = freeSeats(d, s.otherEvent, 0);
                // The partner's balance after the swap: it gains `room` and loses s.other, so bf +
                // seats(room) - seats(other).
                lines.push_back(fillIn(
                    "{}: With room \"{}\" (#{}) of event \"{}\" ({} seats now, {} after)", i + 1,
                    codeText(d, s.other), seats(d, s.other), codeText(d, s.otherEvent),
                    signedSeats(bf), signedSeats(bf + seats(d, room) - seats(d, s.other))));
                if (s.change < options[best].change)
                    best = i;
            }
            // The list has OK and Cancel: its last line is Skip.
            lines.push_back("Skip - go on with the next room");
            const int chosen = p.selectLine(
                fillIn("Swap rooms - swapped {} times, {} seats balanced", swaps, balanced),
                fillIn("Swap room \"{}\" (#{}) of event \"{}\" ({} seats)?", codeText(d, room),
                       seats(d, room), codeText(d, e), signedSeats(be)),
                lines, static_cast<int>(best) + 1, HelpTopic);
            // Cancel ends the whole pass, including the loop over events.
            if (chosen == 0) {
                cancelled = true;
                break;
            }
            // Line options.size() + 1 is Skip.
            if (static_cast<std::size_t>(chosen) > options.size())
                continue;
            const RoomSwap &s = options[static_cast<std::size_t>(chosen - 1)];
            if (applySwap(d, SwapOption{s.change, room, e, s.other, s.otherEvent})) {
                ++swaps;
                // change is negative, so a change of -7 raises balanced by 7.
                balanced -= s.change;
            }
        }
        if (cancelled)
            break;
    }
    // The derived fields are settled once, after all swaps.
    if (swaps > 0)
        finishCollections(d);
    // The report is shown even when no swap was made.
    p.infoDlg(fillIn("({} room swaps, {} seat balanced)", swaps, balanced) + LineBreak + LineBreak +
                  roomCapacityText(roomCapacityCheck(d)),
              0, HelpTopic);
    return swaps > 0;
}

std::string utilisationLine(int n, const ScheduleData &d, CodeId room)
{
    int events = 0;
    double used = 0;
    double offered = 0;
    const int roomSeats = seats(d, room);
    for (const CodeId e : listedCodes(d, true)) {
        if (!containsCode(membersOf(d, e), room))
            continue;
        ++events;
        // An event planned at 0 counts as one period. For 4 periods, 25 seats needed and a 30-seat
        // room, used is 100 and offered is 120, giving 83.33%.
        const double periods = std::max(1, static_cast<int>(d.codes[e].planned));
        used += periods * std::max(0, seatsNeeded(d, e));
        offered += periods * roomSeats;
    }
    char percent[32];
    // A room that no event uses shows 0.00.
    std::snprintf(percent, sizeof percent, "%.2f", offered > 0 ? 100.0 * used / offered : 0.0);
    return fillIn("{}: {} ({} seats, {} events, utilisation {}%)", n, codeText(d, room), roomSeats,
                  events, percent);
}

} // namespace

bool hasCapacityTag(std::string_view name)
{
    // "Room #30" and "#+5" count as tagged; "#a" and "# 30" do not, because a digit must follow
    // the '#' and any signs.
    for (std::size_t i = name.find('#'); i != std::string_view::npos; i = name.find('#', i + 1)) {
        std::size_t j = i + 1;
        while (j < name.size() && (name[j] == '+' || name[j] == '-'))
            ++j;
        if (j < name.size() && name[j] >= '0' && name[j] <= '9')
            return true;
    }
    return false;
}

std::vector<std::string> matchTags(std::string_view name)
{
    std::vector<std::string> tags;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && name[i] == ' ')
            ++i;
        const std::size_t end = std::min(name.find(' ', i), name.size());
        // A lone "%" is not a tag, since the word must be longer than one character; "Chem %Lab %"
        // gives only "%Lab".
        if (end > i + 1 && name[i] == '%')
            tags.emplace_back(name.substr(i, end - i));
        i = end;
    }
    return tags;
}

bool shareMatchTag(std::string_view a, std::string_view b)
{
    // Tags are compared as exact, case-sensitive strings.
    const auto tags = matchTags(b);
    for (const std::string &t : matchTags(a))
        if (std::ranges::find(tags, t) != tags.end())
            return true;
    return false;
}

RoomCapacityCheck roomCapacityCheck(const ScheduleData &d)
{
    RoomCapacityCheck check;
    check.rooms = static_cast<int>(allRooms(d).size());
    for (const CodeId e : listedCodes(d, true)) {
        ++check.events;
        bool inRooms = false;
        bool inOthers = false;
        bool hasRoom = false;
        // Each event is classed by where its capacity tags sit: in rooms, in other resources, or
        // in both.
        for (const CodeId r : membersOf(d, e)) {
            if (!validCode(d, r))
                continue;
            const bool tag = hasCapacityTag(d.codes[r].name.view());
            if (isRoom(d, r)) {
                hasRoom = true;
                inRooms = inRooms || tag;
            } else {
                inOthers = inOthers || tag;
            }
        }
        check.tagsInRoomsOnly += inRooms && !inOthers ? 1 : 0;
        check.tagsInOthersOnly += inOthers && !inRooms ? 1 : 0;
        check.tagsInBoth += inRooms && inOthers ? 1 : 0;
        // Events without rooms count towards the tag totals but not towards any balance.
        if (!hasRoom) {
            ++check.withoutRooms;
            continue;
        }
        const int b = freeSeats(d, e, 0);
        if (b < 0) {
            ++check.lacking;
            // lackingSeats is kept positive: a balance of -5 adds 5.
            check.lackingSeats -= b;
        } else if (b > 0) {
            ++check.excess;
            check.excessSeats += b;
        } else {
            ++check.balanced;
        }
    }
    return check;
}

std::string roomCapacityText(const RoomCapacityCheck &c)
{
    // The report checks for rooms first, then for tags on both sides, and only then gives the
    // summary.
    if (c.rooms == 0)
        return "You have not created any rooms in the list of resources.";
    if (c.tagsInBoth == 0)
        return "You must have capacity tags (#) followed by a number in the names of resources "
               "indicating both the room capacities and their requirements (group sizes) used in "
               "optimisation, for example: \"Room 1234 #30\", \"Group Form-A #25\", "
               "\"Laboratory (#25)\"." +
               std::string(LineBreak) +
               fillIn("{} event(s) have capacity tags only in rooms, {} event(s) only in other "
                      "resources than rooms, {} event(s) have them in both.",
                      c.tagsInRoomsOnly, c.tagsInOthersOnly, c.tagsInBoth);
    const std::string br = LineBreak;
    return fillIn("{} out of {} event(s) have capacity tags (#):{}{}", c.tagsInBoth, c.events, br,
                  br) +
           fillIn("- {} event(s) have lack of seats (total {}){}", c.lacking, c.lackingSeats, br) +
           fillIn("- {} event(s) have excess seats (total {}){}", c.excess, c.excessSeats, br) +
           fillIn("- {} event(s) are balanced and{}", c.balanced, br) +
           fillIn("- {} event(s) do not have any rooms.", c.withoutRooms);
}

std::vector<CodeId> roomsOf(const ScheduleData &d, CodeId event)
{
    std::vector<CodeId> rooms;
    // Duplicate rooms are dropped and member order is kept.
    for (const CodeId r : membersOf(d, event))
        if (isRoom(d, r) && !containsCode(rooms, r))
            rooms.push_back(r);
    return rooms;
}

RoomAttachResult attachRooms(ScheduleData &d, const std::vector<CodeId> &events, int category,
                             bool tagsRequired, bool byTags, Random &random)
{
    RoomAttachResult result;
    const std::vector<CodeId> rooms = allRooms(d);
    bool changed = false;
    // Appends the taken rooms to the non-room members, up to MaxMembers, and counts the event only
    // when storeMembers accepts the new list.
    auto store = [&](CodeId e, std::vector<CodeId> members, const std::vector<CodeId> &taken) {
        for (const CodeId r : taken)
            if (members.size() < static_cast<std::size_t>(MaxMembers))
                members.push_back(r);
        if (storeMembers(d, e, members)) {
            result.rooms += static_cast<int>(taken.size());
            ++result.events;
            changed = true;
            return true;
        }
        return false;
    };
    for (const CodeId e : events) {
        // Only valid events that lack seats are handled.
        if (!validCode(d, e) || !d.codes[e].isEvent() || !lacksSeats(d, e))
            continue;
        const std::vector<CodeId> before = roomsOf(d, e);
        std::vector<CodeId> others;
        for (const CodeId r : membersOf(d, e))
            if (!isRoom(d, r))
                others.push_back(r);
        // The balance once the rooms are off: what the other resources need, negated.
        const int balance = -seatsNeeded(d, e);
        // k, the number of rooms wanted, is the number of the event's non-room members in the
        // chosen category.
        const int k = static_cast<int>(std::ranges::count_if(
            others, [&](CodeId r) { return validCode(d, r) && categoryOf(d, r) == category; }));
        // A room the event had is free for it: its own slots are the event's.
        auto joinable = [&](CodeId r) {
            return !containsCode(others, r) && tagAllowed(d, e, r, tagsRequired) &&
                   (containsCode(before, r) || canJoin(d, e, r, false));
        };
        std::vector<CodeId> taken;
        // One room: the scan starts at a random room and keeps the smallest non-negative surplus.
        // Needing 25 with rooms of 20, 30 and 40 gives fits of -5, 5 and 15, so the 30-seat room
        // is taken; on a tie the room met first from the random start wins.
        if (k == 1 && !rooms.empty()) {
            const auto n = static_cast<std::uint32_t>(rooms.size());
            const std::uint32_t start = random.below(n);
            CodeId best = 0;
            int bestFit = std::numeric_limits<int>::max();
            for (std::uint32_t i = 0; i < n; ++i) {
                const CodeId r = rooms[(start + i) % n];
                const int fit = seats(d, r) + balance;
                if (fit >= 0 && fit < bestFit && joinable(r)) {
                    best = r;
                    bestFit = fit;
                }
            }
            if (best != 0)
                taken.push_back(best);
        } else if (k >= 2) {
            // Several rooms: each must seat at least an equal share, rounded down, and the
            // smallest distinct rooms that qualify are taken. Needing 50 with k = 2 gives 25 each,
            // so from rooms of 20, 26, 30 and 40 the 26 and the 30 are taken; if fewer qualify,
            // the event gets fewer rooms.
            const int each = -balance / k;
            for (int i = 0; i < k; ++i) {
                CodeId best = 0;
                for (const CodeId r : rooms)
                    if (!containsCode(taken, r) && seats(d, r) >= each && joinable(r) &&
                        (best == 0 || seats(d, r) < seats(d, best)))
                        best = r;
                if (best == 0)
                    break;
                taken.push_back(best);
            }
        }
        // No room qualifies: the event keeps the rooms it had.
        if (taken.empty() || taken == before)
            continue;
        store(e, others, taken);
    }
    // The tag pass runs after the first pass and covers only events still without rooms; each gets
    // the first room in list order that shares a tag and can join.
    if (byTags) {
        for (const CodeId e : events) {
            if (!validCode(d, e) || !d.codes[e].isEvent() || !roomsOf(d, e).empty())
                continue;
            const std::vector<CodeId> members = membersOf(d, e);
            if (members.size() >= static_cast<std::size_t>(MaxMembers))
                continue;
            for (const CodeId r : rooms) {
                if (shareMatchTag(d.codes[e].name.view(), d.codes[r].name.view()) &&
                    canJoin(d, e, r, false)) {
                    // byTags counts only rooms that were actually stored.
                    if (store(e, members, {r}))
                        ++result.byTags;
                    break;
                }
            }
        }
    }
    if (changed)
        finishCollections(d);
    return result;
}

RoomRemoveResult removeRooms(ScheduleData &d, const std::vector<CodeId> &events)
{
    RoomRemoveResult result;
    for (const CodeId e : events) {
        if (!validCode(d, e) || !d.codes[e].isEvent())
            continue;
        const std::vector<CodeId> members = membersOf(d, e);
        std::vector<CodeId> others;
        for (const CodeId r : members)
            if (!isRoom(d, r))
                others.push_back(r);
        // An event with no rooms is left alone.
        if (others.size() == members.size())
            continue;
        // An event made only of rooms keeps them, so it is never left with no members.
        if (others.empty()) {
            ++result.kept;
            continue;
        }
        if (storeMembers(d, e, others)) {
            result.rooms += static_cast<int>(members.size() - others.size());
            ++result.events;
        }
    }
    // Settled once, and only if some event changed.
    if (result.events > 0)
        finishCollections(d);
    return result;
}

std::vector<RoomSwap> roomSwaps(const ScheduleData &d, CodeId event, CodeId room, bool tagsRequired)
{
    std::vector<RoomSwap> swaps;
    if (!validCode(d, event) || !isRoom(d, room))
        return swaps;
    const std::vector<CodeId> members = membersOf(d, event);
    if (!containsCode(members, room))
        return swaps;
    // be is the event's balance and sr the seats of its room; y is a candidate from another event.
    const int be = freeSeats(d, event, 0);
    const int sr = seats(d, room);
    for (const CodeId y : allRooms(d)) {
        if (swaps.size() >= MaxSwaps)
            break;
        if (y == room || containsCode(members, y) || !tagAllowed(d, event, y, tagsRequired) ||
            !canJoin(d, event, y, false))
            continue;
        // Only rooms held by an event that can take `room` in exchange are considered.
        const CodeId f = swapPartner(d, event, y, room);
        if (f == 0)
            continue;
        const int bf = freeSeats(d, f, 0);
        const int sy = seats(d, y);
        // The total absolute imbalance after the swap minus before. With be = -10, bf = +10, sr =
        // 20 and sy = 30, both balances become 0, so the change is 0 - 20 = -20; only negative
        // changes, which reduce the imbalance, are kept.
        const int change =
            std::abs(be + sy - sr) + std::abs(bf - sy + sr) - (std::abs(be) + std::abs(bf));
        if (change < 0)
            swaps.push_back({event, room, f, y, change});
    }
    return swaps;
}

std::vector<std::string> roomUtilisation(const ScheduleData &d)
{
    std::vector<std::string> lines;
    for (const CodeId r : allRooms(d))
        if (hasCapacityTag(d.codes[r].name.view()))
            lines.push_back(utilisationLine(static_cast<int>(lines.size()) + 1, d, r));
    return lines;
}

namespace {

std::vector<ManualTriple> allTriples(const ScheduleData &d)
{
    std::vector<ManualTriple> out;
    // Manual triples are numbered from 1.
    for (int k = 1; k <= manualTripleCount(d); ++k)
        out.push_back(manualTriple(d, k));
    return out;
}

} // namespace

bool optimiseRoomUsage(ScheduleData &d, Prompter &p, std::uint32_t seed)
{
    // The seed drives the random start of attachRooms, so the same seed on the same data gives the
    // same choices.
    Random random(seed);
    RoomCapacityCheck check = roomCapacityCheck(d);
    // With no rooms there is nothing to optimise: only the report is shown.
    if (check.rooms == 0) {
        p.infoDlg(roomCapacityText(check), 0, HelpTopic);
        return false;
    }
    if (!p.yesNoDlg(roomCapacityText(check) + LineBreak + LineBreak + "Continue?", 0, HelpTopic))
        return false;
    bool changed = false;
    std::string front;
    // The loop runs until the user declines or cancels, or until an optimisation returns; front
    // carries the last action's result into the next prompt.
    for (;;) {
        check = roomCapacityCheck(d);
        const int withRooms = check.events - check.withoutRooms;
        const int choosing = eventsWithRoomChoice(d);
        int action = 0;
        // When no event has rooms or room choices, the only offer is attaching rooms, as a yes/no
        // question.
        if (withRooms == 0 && choosing == 0) {
            if (!p.yesNoDlg(front + fillIn("Attach rooms to {} event(s) automatically?",
                                           check.withoutRooms),
                            0, HelpTopic))
                break;
            action = 1;
        } else {
            // The items are '$'-separated, and the blank placeholders keep their positions, so
            // item n is always action n: 1 attach, 2 optimise, 3 remove, 4 utilisation, 5 choose.
            const std::string attach =
                check.withoutRooms > 0
                    ? fillIn("Attach rooms to {} event(s) automatically?", check.withoutRooms)
                    : std::string(" ");
            const std::string withRoomsItems =
                withRooms > 0 ? fillIn("Optimise current room usage in {} event(s)?$", withRooms) +
                                    fillIn("Remove rooms from {} event(s)?$", withRooms)
                              : std::string(" $ $");
            const std::string choose =
                choosing > 0
                    ? fillIn("Choose the rooms of {} placed event(s) from their room choices$",
                             choosing)
                    : std::string();
            // The default item is attach when some event lacks rooms, else optimise when some have
            // rooms, else choose; 0 means cancel.
            action = p.choice(
                front + roomListText(d) + LineBreak + "What do you want to do next?", HelpTopic,
                check.withoutRooms > 0 ? 1
                : withRooms > 0        ? 2
                                       : 5,
                attach + "$" + withRoomsItems + "Show the room utilisation list$" + choose);
            if (action == 0)
                break;
        }
        // Each result is shown once, at the next prompt.
        front.clear();
        if (action == 1) {
            const auto tags = askTagsRequired(d, p);
            // Cancelling a follow-up question returns to the menu instead of ending the command.
            if (!tags)
                continue;
            std::vector<CodeId> preset;
            // The events that lack seats are preselected.
            for (const CodeId e : listedCodes(d, true))
                if (lacksSeats(d, e))
                    preset.push_back(e);
            const auto events =
                pickOfKind(d, p, "Select the event(s) you want to attach to rooms", true, preset);
            if (!events)
                continue;
            const int category = p.categoryChoice(
                d,
                fillIn("The number of rooms to be attached to the event is the same as the "
                       "number of resources of the category you will select.{}",
                       LineBreak) +
                    fillIn("(For instance, if the event has two resources of{}\"{}\", then two "
                           "rooms are attached.)",
                           LineBreak, exampleCategory(d)),
                HelpTopic, 1);
            if (category == 0)
                continue;
            // The room count cannot come from the rooms category, since the rooms being attached
            // would count themselves.
            if (category == d.roomsCategory) {
                p.warnDlg("The number of rooms cannot be taken from the rooms themselves: "
                          "select another category.",
                          0, HelpTopic);
                continue;
            }
            // Attaching by tags is offered only when tags must match.
            const bool byTags =
                *tags && p.yesNoDlg("Do you also want to attach the remaining rooms to events "
                                    "if they have matching tags?",
                                    0, HelpTopic);
            const RoomAttachResult r = attachRooms(d, *events, category, *tags, byTags, random);
            changed = changed || r.rooms > 0;
            front = fillIn("{} room(s) were attached to {} event(s)", r.rooms, r.events);
            if (r.byTags > 0)
                front += LineBreak + fillIn("- {} out of them based on matching tags", r.byTags);
            front += LineBreak + std::string(LineBreak) + roomCapacityText(roomCapacityCheck(d)) +
                     LineBreak + LineBreak;
        } else if (action == 2) {
            // Without tags on both sides, balancing by resource usage is offered instead; if
            // declined, tag balancing runs anyway. Either way, action 2 ends the command.
            if (check.tagsInBoth == 0) {
                if (p.yesNoDlg("Do you want to balance the use of rooms use without using the "
                               "capacity tags (#)?",
                               0, HelpTopic))
                    return optimiseResourceUsage(d, p, d.roomsCategory, 1) || changed;
            }
            const auto tags = askTagsRequired(d, p);
            if (!tags)
                continue;
            return balanceRooms(d, p, *tags) || changed;
        } else if (action == 3) {
            std::vector<CodeId> preset;
            for (const CodeId e : listedCodes(d, true))
                if (!roomsOf(d, e).empty())
                    preset.push_back(e);
            const auto events = pickOfKind(d, p, "Select the events you want remove rooms from",
                                           true, preset, {0, EventFilter::WithRoom});
            if (!events)
                continue;
            const RoomRemoveResult r = removeRooms(d, *events);
            changed = changed || r.rooms > 0;
            front = fillIn("{} room(s) removed from {} event(s).", r.rooms, r.events);
            if (r.kept > 0)
                front += LineBreak + fillIn("{} event(s) kept their rooms: they have no other "
                                            "resources.",
                                            r.kept);
            front += LineBreak + std::string(LineBreak) + roomCapacityText(roomCapacityCheck(d)) +
                     LineBreak + LineBreak;
        } else if (action == 5) {
            // Changes made by chooseRooms are found by comparing the manual triples before and
            // after.
            const std::vector<ManualTriple> before = allTriples(d);
            const RoomChoiceResult r = chooseRooms(d);
            changed = changed || allTriples(d) != before;
            front = fillIn("Rooms chosen for {} of {} block(s) of {} event(s).", r.assigned,
                           r.blocks, r.events);
            if (!r.without.empty()) {
                front += LineBreak + fillIn("{} block(s) found no free room of their choice that "
                                            "seats them:",
                                            r.waiting);
                for (const CodeId e : r.without)
                    front += " " + codeText(d, e);
            }
            // Some blocks lacked capacity for manual triples, so the capacity text is added for
            // the current count.
            if (r.missing > 0)
                front += LineBreak + capacityText(manualTripleCount(d));
            front += LineBreak + std::string(LineBreak);
        } else if (action == 4) {
            // The list is only shown; which line is selected is not used.
            p.selectLine("Room utilisation", "Utilisation of rooms with capacity tags",
                         roomUtilisation(d), 1, HelpTopic);
            front = roomCapacityText(roomCapacityCheck(d)) + LineBreak + LineBreak;
        }
    }
    return changed;
}

} // namespace quivra
