/*
 * Binds an Events view row to one of the host's event dialogs, run on the list's selected event,
 * else the data set's current code, or on 0 when that code is not an event.
 */
#include "views/codelists/eventdialogrows.h"

#include "commands/eventtools.h"
#include "views/codelists/codelistform.h"

namespace quivra {

void bindEventDialogRow(ViewCommand &row, ViewHost::EventDialog which)
{
    row.run = [which](ViewForm &view) {
        ViewHost *host = view.host();
        if (!host)
            return;
        ScheduleData &d = host->data();
        CodeId event = d.currentCode;
        if (const auto *list = dynamic_cast<const CodeListForm *>(&view);
            list && list->selectedCode() != 0)
            event = list->selectedCode();
        if (!validCode(d, event) || !d.codes[event].isEvent())
            event = 0;
        bool changed = false;
        // Bulk schedule needs an event and must pass its checks. A refusal can still have changed
        // the data, so the change is reported before returning.
        if (which == ViewHost::EventDialog::BulkSchedule &&
            (event == 0 || !bulkScheduleAllowed(d, host->prompter(), event, &changed))) {
            if (changed)
                host->dataChanged();
            return;
        }
        if (host->openEventDialog(which, event) || changed)
            host->dataChanged();
    };
    // Only Bulk schedule gets an enabled test: it needs a host and a code selected in a code list,
    // not just a current code.
    if (which == ViewHost::EventDialog::BulkSchedule)
        row.enabled = [](const ViewForm &view) {
            const auto *list = dynamic_cast<const CodeListForm *>(&view);
            return view.host() && list && list->selectedCode() != 0;
        };
}

} // namespace quivra
