/*
 * Binds the copy, paste and period-count rows of the Resources or Events view's command table to
 * clipboard commands that run through the view's host. Each row is looked up by an id built from
 * the "events." or "resources." prefix, and a row missing from the table is skipped because every
 * binder returns on null. Copy handlers return false, so the data set counts as unchanged. Paste
 * handlers return whether the paste changed anything, and may sort the codes afterwards. The three
 * count rows share the host's copiedPeriods value, and every code copy reads it.
 */
#include "views/codelists/clipboardrows.h"

#include "commands/clipboard/bookingclipboard.h"
#include "commands/clipboard/clipboardcommands.h"
#include "commands/clipboard/pastecommands.h"
#include "engine/codetable.h"
#include "views/codelists/codelistform.h"
#include "views/viewhost.h"

#include <array>

namespace quivra {
namespace {

// Paste is given the selected code only when the view is a CodeListForm; for any other view it
// gets 0.
CodeId selected(const ViewForm &view)
{
    const auto *list = dynamic_cast<const CodeListForm *>(&view);
    return list ? list->selectedCode() : 0;
}

// A copy is passed the host's copiedPeriods, as the count rows last set it.
void bindCopy(ViewCommand *r, int kind, bool events)
{
    if (!r)
        return;
    bindDataCommand(*r, [kind, events](ScheduleData &d, Prompter &p, ViewForm &view) {
        ViewHost &host = *view.host();
        copyCodesToClipboard(d, p, host.clipboard(), host.clipTarget(), kind, events,
                             host.copiedPeriods());
        // The copy leaves the data as they were; its pickers' marks are cleared again.
        return false;
    });
}

void bindPaste(ViewCommand *r, int kind, bool events)
{
    if (!r)
        return;
    bindDataCommand(*r, [kind, events](ScheduleData &d, Prompter &p, ViewForm &view) {
        ViewHost &host = *view.host();
        // The paste works on the view's selected code and reports progress through the host.
        const bool changed = pasteFromClipboard(d, p, host.progress(), host.clipboard(), kind,
                                                events, selected(view));
        // "Sort automatically" puts the codes a paste added in order, unless the order is locked.
        const auto &prefs = host.settings().preferences;
        // The sort runs only after a paste that changed something; its kind follows the view, so
        // the Events view sorts events.
        if (changed && prefs.autoSort && !prefs.lockSort)
            sortCodes(d, SortByCode, events ? CodeKind::Event : CodeKind::Resource, true, false);
        return changed;
    });
}

// The three count rows act as one radio group: run stores a value, and checked ticks the row whose
// value the host holds. Without a host, run does nothing and checked is false.
void bindPeriods(ViewCommand *r, WeekPeriods periods)
{
    if (!r)
        return;
    r->run = [periods](ViewForm &view) {
        if (view.host())
            view.host()->copiedPeriods() = periods;
    };
    r->checked = [periods](const ViewForm &view) {
        return view.host() && view.host()->copiedPeriods() == periods;
    };
}

} // namespace

void bindClipboardRows(std::vector<ViewCommand> &rows, bool events)
{
    const QString prefix = events ? QStringLiteral("events.") : QStringLiteral("resources.");
    // Items 1..10 of "Copy to the Clipboard ..."; the Events view's item 9 is a submenu whose
    // fifth format is the timetables copy.
    const std::array<int, 10> kinds = {
        CopyCodesAndLinks,
        CopyNamesAndCategories,
        CopyPeriods,
        CopyLinks,
        CopyPeriodsInWeeks,
        events ? CopyAddableResources : CopyAddableEvents,
        CopyLinkedPeriods,
        CopyLinkedPeriodsInWeeks,
        CopyResourceTimetables,
        CopySelectionMatrix,
    };
    // Ids are 1-based and kinds is 0-based: i = 4 binds "copy5" to CopyPeriodsInWeeks. In the
    // Events view i = 8 ("copy9") is skipped because that item is a submenu.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (!events || i != 8)
            bindCopy(findRow(rows, prefix + QStringLiteral("copy%1").arg(i + 1)), kinds[i], events);
    // The submenu's fifth entry takes the event timetables copy that the skipped item would
    // otherwise have had.
    if (events)
        bindCopy(findRow(rows, "events.copyTimetables5"), CopyEventTimetables, true);
    // Formats 1 to 4 go straight to copyScheduleLinesToClipboard with their number.
    if (events)
        for (int format = 1; format <= 4; ++format)
            if (ViewCommand *r =
                    findRow(rows, QStringLiteral("events.copyTimetables%1").arg(format)))
                bindDataCommand(*r, [format](ScheduleData &d, Prompter &p, ViewForm &view) {
                    ViewHost &host = *view.host();
                    copyScheduleLinesToClipboard(d, p, host.clipboard(), host.clipTarget(), format);
                    return false;
                });
    // In the Events view the row is nullptr, so only the Resources view gets the bookings copy.
    if (ViewCommand *r = events ? nullptr : findRow(rows, "resources.copyBookings"))
        bindDataCommand(*r, [](ScheduleData &d, Prompter &p, ViewForm &view) {
            ViewHost &host = *view.host();
            copyBookingsToClipboard(d, p, host.clipboard(), host.clipTarget());
            return false;
        });
    bindPeriods(findRow(rows, prefix + "countAllocated"), WeekPeriods::Allocated);
    bindPeriods(findRow(rows, prefix + "countScheduled"), WeekPeriods::Scheduled);
    bindPeriods(findRow(rows, prefix + "countUnscheduled"), WeekPeriods::Unscheduled);

    // The Resources view has a single paste row, so it returns before the four Events paste
    // variants.
    if (!events) {
        bindPaste(findRow(rows, "resources.paste"), PasteCodes, false);
        return;
    }
    bindPaste(findRow(rows, "events.paste1"), PasteCodes, true);
    bindPaste(findRow(rows, "events.paste2"), PasteReplaceResources, true);
    bindPaste(findRow(rows, "events.paste3"), PasteAddResources, true);
    bindPaste(findRow(rows, "events.paste4"), PasteRemoveResources, true);
    // This paste returns its result directly and is not followed by the automatic sort.
    if (ViewCommand *r = findRow(rows, "events.paste5"))
        bindDataCommand(*r, [](ScheduleData &d, Prompter &p, ViewForm &view) {
            return pasteTimetablesFromClipboard(d, p, view.host()->clipboard());
        });
}

} // namespace quivra
