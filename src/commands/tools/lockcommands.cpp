/*
 * Locks or unlocks events in one of four ways chosen by command, then reports how many events are
 * locked and how many changed. It records which events were locked beforehand, so the report
 * counts only events whose lock state now differs. The return value is true only when some event
 * changed. A resource pick locks those resources directly. The other commands first ask for an
 * additional rule that restricts the change by scheduled state.
 */
#include "commands/tools/lockcommands.h"

#include "commands/commandsupport.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/random.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace quivra {

// ----- locking --------------------------------------------------------------------------------

bool lockEventsByRules(ScheduleData &d, Prompter &p, int command, std::string_view caption)
{
    // Indexed by code id, with slot 0 unused; only events are recorded as locked.
    std::vector<char> lockedBefore(static_cast<std::size_t>(d.codeCount) + 1);
    for (CodeId c = 1; c <= d.codeCount; ++c)
        lockedBefore[c] = isEventCode(d, c) && isLockedCode(d, c);
    const auto changedCount = [&] {
        int changed = 0;
        for (CodeId c = 1; c <= d.codeCount; ++c)
            changed += isEventCode(d, c) && (isLockedCode(d, c) != bool(lockedBefore[c])) ? 1 : 0;
        return changed;
    };
    const auto report = [&] {
        const int changed = changedCount();
        p.infoDlg(std::to_string(countLocked(d)) + " events locked, " + std::to_string(changed) +
                  " changed.");
        return changed > 0;
    };

    // The resources to lock start with none checked.
    if (command == SelectResourcesToLock) {
        const auto chosen = pickOfKind(d, p, "Select the resources to lock", false);
        if (!chosen)
            return false;
        for (const CodeId r : *chosen)
            setLock(d, r, LockMode::Lock);
        return report();
    }

    // The first rule option shows this count: every event, or only the picked ones for command 3.
    int events = 0;
    for (CodeId c = 1; c <= d.codeCount; ++c)
        events += isEventCode(d, c) ? 1 : 0;
    std::vector<CodeId> picked;
    // Only command 3 picks events. Commands 1 and 2 go on with every event, and any other value
    // returns false without a question.
    if (command == SelectEventsToLock) {
        // The events to lock start from the events locked now.
        std::vector<CodeId> locked;
        for (CodeId c = 1; c <= d.codeCount; ++c) {
            if (isEventCode(d, c) && isLockedCode(d, c))
                locked.push_back(c);
        }
        const auto chosen = pickOfKind(d, p, "Select the events to lock", true, locked);
        if (!chosen)
            return false;
        picked = *chosen;
        events = static_cast<int>(picked.size());
    } else if (command != LockAllByRules && command != UnlockAllByRules) {
        return false;
    }

    std::string name(caption);
    // Every '&' is removed from the caption before it is quoted.
    std::erase(name, '&');
    const int rule = p.choice(
        "Additional selection for \"" + name + "\" :", 0, 1,
        "All selected " + std::to_string(events) +
            " events$Only completely scheduled (ALLOCATED=SCHEDULED)$Only partly scheduled "
            "(ALLOCATED>SCHEDULED and SCHEDULED>0)$Only not scheduled (SCHEDULED=0)$");
    // 0 means the rule question was cancelled.
    if (rule == 0)
        return false;

    for (CodeId c = 1; c <= d.codeCount; ++c) {
        if (!isEventCode(d, c))
            continue;
        const CodeRecord &r = d.codes[c];
        // The rule numbers follow the option order. For allocated 5 and scheduled 2, only rules 1
        // and 3 match.
        const bool matches = rule == 1 || (rule == 2 && r.allocated == r.scheduled) ||
                             (rule == 3 && r.allocated > r.scheduled && r.scheduled > 0) ||
                             (rule == 4 && r.scheduled == 0);
        if (!matches)
            continue;
        bool lock = command == LockAllByRules;
        // For command 3, a matching event that was not picked is unlocked, so unchecking a locked
        // event in the pick unlocks it.
        if (command == SelectEventsToLock)
            lock = std::ranges::find(picked, c) != picked.end();
        // Command 1 locks the matching events and command 2 unlocks them.
        setLock(d, c, lock ? LockMode::Lock : LockMode::Unlock);
    }
    return report();
}

} // namespace quivra
