#pragma once

// The Events view's dialogs on one event (Bulk schedule, Split event, Manage roles), by the names
// the views' host gives them.

#include "views/viewhost.h"

class QWidget;

namespace quivra {

// Shows the dialog `which` on `event` over the host's data set, modal over `parent`; true when it
// changed the data set.
bool showEventDialog(ViewHost &host, ViewHost::EventDialog which, CodeId event, QWidget *parent);

} // namespace quivra
