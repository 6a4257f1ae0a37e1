/*
 * Sends one of the Events view's dialog requests to the function that shows that dialog, handing
 * over the host's data set and prompter.
 */
#include "shell/dialogs/eventdialogs.h"

#include "shell/dialogs/recurringdialog.h"
#include "shell/dialogs/rolesdialog.h"
#include "shell/dialogs/splitdialog.h"
#include "shell/platform/qtports.h"

namespace quivra {

bool showEventDialog(ViewHost &host, ViewHost::EventDialog which, CodeId event, QWidget *parent)
{
    switch (which) {
    case ViewHost::EventDialog::BulkSchedule:
        return showRecurringDialog(host.data(), host.prompter(), event, parent);
    case ViewHost::EventDialog::Split:
        return showSplitDialog(host.data(), host.prompter(), event, parent);
    case ViewHost::EventDialog::Roles: {
        // The clipboard lives only for the roles dialog's call, and the braces give this case its
        // own scope for the declaration.
        QtClipboard clipboard;
        return showRolesDialog(host.data(), host.prompter(), clipboard, event, parent);
    }
    }
    return false;
}

} // namespace quivra
