/*
 * Computes how each slot of the initial solution's time-range grid looks, and reacts to double
 * clicks, drags and the single-event imitation box. A slot is in use when it lies within the used
 * days and bells. The selected block table k (1..15) is a bit position in each slot's 16-bit word,
 * so display and toggling both work on bit k of slotBlocks[bell][day]. setPermissibleArea writes
 * the time range only after cutting it to the area in use.
 */
#include "commands/tools/initialsolutionpage.h"

#include "engine/calendar.h"
#include "engine/codetable.h"

#include <algorithm>

namespace quivra {

namespace {

bool inUse(const ScheduleData &d, int bell, int day)
{
    return day >= 1 && day <= usedDays(d) && bell >= 1 && bell <= usedBells(d);
}

bool inRange(const TimeRange &r, int bell, int day)
{
    return day >= r.startDay && day <= r.endDay && bell >= r.startBell && bell <= r.endBell;
}

} // namespace

RangeSlot rangeSlot(const ScheduleData &d, const InitialSettings &s, Tool tool, int bell, int day)
{
    RangeSlot slot;
    // Cells beyond the grid are Unused, with empty text and hint.
    if (bell < 1 || bell > RangeGridBells || day < 1 || day > RangeGridDays) {
        slot.look = SlotLook::Unused;
        return slot;
    }
    const int k = s.blockSlotsNum;
    // A k outside 1..15 means no table is selected, and nothing counts as blocked. With k 3 and a
    // word of 0b1000, the slot is blocked.
    const bool blocked =
        k >= 1 && k <= 15 &&
        ((s.slotBlocks[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)] >> k) & 1u);
    const bool used = inUse(d, bell, day);
    const bool inside = used && inRange(s.range, bell, day);
    // The "/ k /" text shows under every tool; only the red look is limited to the initial
    // solution.
    if (blocked)
        slot.text = "/ " + std::to_string(k) + " /";
    slot.look = !used                                      ? SlotLook::Unused
                : blocked && tool == Tool::InitialSolution ? SlotLook::Blocked
                : inside                                   ? SlotLook::Inside
                                                           : SlotLook::Outside;
    // A blocked slot outside the range does not matter to a run: the range says why first.
    slot.hint = !inside   ? "This slot is out of the permissible time range"
                : blocked ? "This slot is blocked in \"Initial solution\""
                          : "This slot is not blocked";
    return slot;
}

bool toggleSlotBlock(const ScheduleData &d, InitialSettings &s, int bell, int day)
{
    const int k = s.blockSlotsNum;
    if (k < 1 || k > 15 || !inUse(d, bell, day))
        return false;
    auto &word = s.slotBlocks[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)];
    // XOR flips only bit k. For k 2, a word of 0 becomes 4, and a second toggle returns it to 0.
    word = static_cast<std::uint16_t>(word ^ (1u << k));
    return true;
}

bool setPermissibleArea(const ScheduleData &d, InitialSettings &s, int bell1, int day1, int bell2,
                        int day2)
{
    // The corners may come in any order. Days 5 and 2, with 4 days in use, give days 2..4.
    const int firstDay = std::max(std::min(day1, day2), 1);
    const int lastDay = std::min(std::max(day1, day2), usedDays(d));
    const int firstBell = std::max(std::min(bell1, bell2), 1);
    const int lastBell = std::min(std::max(bell1, bell2), usedBells(d));
    // When cutting leaves nothing, the old range is kept.
    if (firstDay > lastDay || firstBell > lastBell)
        return false;
    s.range.startDay = static_cast<std::uint8_t>(firstDay);
    s.range.endDay = static_cast<std::uint8_t>(lastDay);
    s.range.startBell = static_cast<std::uint8_t>(firstBell);
    s.range.endBell = static_cast<std::uint8_t>(lastBell);
    return true;
}

SingleImitation singleImitation(const ScheduleData &d, CodeId target)
{
    SingleImitation out;
    // The box counts as checked only for a nonzero, valid code that is an event.
    out.checked = target != 0 && validCode(d, target) && d.codes[target].isEvent();
    out.caption = out.checked ? "Imitate \"" + formatCode(d, target, ShowCode) + "\""
                              : std::string("Select imitated event");
    return out;
}

CodeId setSingleImitation(const ScheduleData &d, bool on, CodeId target, ToolDialogue &ui)
{
    if (!on)
        return 0;
    if (singleImitation(d, target).checked)
        return target;
    // When turned on without a valid event, the result of the choice is returned, and a cancelled
    // choice gives 0.
    return chooseImitationTarget(d, ui);
}

} // namespace quivra
