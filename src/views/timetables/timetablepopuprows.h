#pragma once

// The Timetables view's pop-up menus of its event list and of its linked timetables: their rows
// bound to commands/timetablepopups.h, each menu popped up where the user right-clicks, and the
// hints of the linked timetables' cells (the view installs the menus and the hints through the
// functions timetablesview.h declares).

#include "views/viewcommands.h"

#include <vector>

class QMenu;

namespace quivra {

class TMatsForm;

// Gives the event list's and the linked timetables' rows of `rows` their handlers and enabling.
void bindTimetablePopupRows(std::vector<ViewCommand> &rows);

// The view's pop-up menu named `title` ("Event list", "Linked timetables"); nullptr when none.
QMenu *timetablePopup(const TMatsForm &view, const QString &title);

} // namespace quivra
