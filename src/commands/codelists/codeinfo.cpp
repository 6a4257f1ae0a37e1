/*
 * Builds the Resource info and Event info window of a code, and finds the code its Previous and
 * Next buttons move to. codeInfo writes the code's totals and its linked codes (from linkedCodes)
 * as outline lines. It also decides between an Edit and a Close button. codeInfoNeighbour steps
 * through the same ordered list that listedCodes gives for the code's kind.
 */
#include "commands/codelists/codeinfo.h"

#include "commands/codelistrow.h"
#include "commands/commandsupport.h"
#include "engine/codetable.h"

#include <algorithm>

namespace quivra {

CodeInfo codeInfo(const ScheduleData &d, CodeId c, bool editingAllowed)
{
    CodeInfo info;
    if (!validCode(d, c))
        return info;
    const CodeRecord &r = d.codes[c];
    const bool event = r.isEvent();
    // Only events are checked for a lock; a resource is never reported as locked.
    const bool locked = event && isLockedCode(d, c);
    info.caption = event ? "Event info" : "Resource info";

    info.lines.push_back(r.code.str() + " " + r.name.str());
    info.lines.push_back("  Category: " + categoryName(d, c));
    info.lines.push_back("  PLANNED: " + std::to_string(r.planned));
    info.lines.push_back("  ALLOCATED: " + std::to_string(r.allocated));
    info.lines.push_back("  SCHEDULED: " + std::to_string(r.scheduled));
    // The subtraction is done in int, so an event with more scheduled than allocated periods shows
    // a negative LEFT.
    info.lines.push_back("  LEFT: " + std::to_string(int(r.allocated) - int(r.scheduled)));
    if (locked)
        info.lines.push_back("  Locked");
    const std::vector<CodeId> linked = linkedCodes(d, c);
    info.lines.push_back(std::string(event ? "Resources" : "Events") + " (" +
                         std::to_string(linked.size()) + ")");
    for (const CodeId l : linked)
        info.lines.push_back("  " + d.codes[l].code.str() + " " + d.codes[l].name.str() + " (" +
                             categoryName(d, l) + ")");

    // Editing is offered only when the caller allows it and the code is not a locked event. The
    // Close hint names the lock, so the user sees why editing is missing.
    info.canEdit = editingAllowed && !locked;
    if (info.canEdit) {
        info.button = "Edit?";
        info.hint = "Click here to edit \"" + r.name.str() + "\"";
    } else {
        info.button = "Close";
        info.hint = std::string("Close this view") + (locked ? " (this event is locked)" : "");
    }
    return info;
}

CodeId codeInfoNeighbour(const ScheduleData &d, CodeId c, int step)
{
    if (!validCode(d, c))
        return c;
    const std::vector<CodeId> list = listedCodes(d, d.codes[c].isEvent());
    const auto at = std::find(list.begin(), list.end(), c);
    // A code missing from its list returns itself, so the buttons stay on it.
    if (at == list.end())
        return c;
    // The clamp keeps the buttons at the ends of the list: from index 0 with step -1, clamp(-1, 0,
    // n-1) gives 0, which is c itself. The list cannot be empty here, because c was found in it.
    const long i = std::clamp<long>((at - list.begin()) + step, 0, long(list.size()) - 1);
    return list[static_cast<std::size_t>(i)];
}

} // namespace quivra
