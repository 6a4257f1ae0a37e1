/*
 * Binds the Timetables view's edit rows to commands run through the view on its session. bindEdit
 * wraps each command so it gets a CollectionsSession that shows the collections editor through the
 * host. bindFree first takes the selected cell area and shows free timetables for it under a
 * scope. Rows missing from the table are left alone.
 */
#include "views/timetables/timetableeditrows.h"

#include "commands/timetables/timetableedits.h"
#include "engine/codetable.h"
#include "views/timetables/timetablesview.h"

namespace quivra {
namespace {

bool hosted(const ViewForm &view)
{
    return view.host() != nullptr;
}

// Rows that act on the session's event are enabled only with a host and a non-zero event.
bool hasEvent(const ViewForm &view)
{
    return hosted(view) && timetablesView(view).session().event() != 0;
}

// Binds a row to a command that may show the collections editor through the host.
using EditCommand = std::function<TimetableOutcome(ScheduleData &, TimetablesSession &, Prompter &,
                                                   const CollectionsSession &)>;
// The enabled test is a plain function pointer, so only capture-free tests fit.
void bindEdit(std::vector<ViewCommand> &rows, const QString &id, EditCommand command,
              bool (*enabled)(const ViewForm &))
{
    ViewCommand *row = findRow(rows, "timetables." + id);
    if (!row)
        return;
    row->run = [command = std::move(command)](ViewForm &view) {
        ViewHost *host = view.host();
        if (!host)
            return;
        // The editor is shown through the host found at run time; the session is built again on
        // each run.
        const CollectionsSession session = [host](CollectionsEditor &editor) {
            host->showCollections(editor);
        };
        timetablesView(view).run([&](ScheduleData &d, TimetablesSession &s, Prompter &p) {
            return command(d, s, p, session);
        });
    };
    row->enabled = enabled;
}

void bindFree(std::vector<ViewCommand> &rows, const QString &id, FreeScope scope)
{
    ViewCommand *row = findRow(rows, "timetables." + id);
    if (!row)
        return;
    // Nothing runs without a selected area; selectedArea fills `area` and says whether there is
    // one.
    row->run = [scope](ViewForm &view) {
        CellArea area;
        if (!timetablesView(view).selectedArea(area))
            return;
        timetablesView(view).run([&](ScheduleData &d, TimetablesSession &s, Prompter &p) {
            return showFreeTimetables(d, s, p, area, scope);
        });
    };
    row->enabled = hosted;
}

} // namespace

void bindTimetableEditRows(std::vector<ViewCommand> &rows)
{
    // Adapts a command that needs no collections editor to the EditCommand shape by ignoring the
    // session.
    const auto plain =
        [](TimetableOutcome (*command)(ScheduleData &, TimetablesSession &, Prompter &)) {
            return [command](ScheduleData &d, TimetablesSession &s, Prompter &p,
                             const CollectionsSession &) { return command(d, s, p); };
        };
    bindEdit(rows, "checkRooms", plain(checkAvailableRooms), hasEvent);
    bindEdit(rows, "selectRoom", plain(selectRoomManually), hasEvent);
    bindEdit(rows, "copyTimetable", plain(copyTimetableToWeeks), hosted);
    bindEdit(
        rows, "editStructure",
        [](ScheduleData &d, TimetablesSession &s, Prompter &p, const CollectionsSession &session) {
            return editEventStructure(d, s, p, s.event(), 0, session);
        },
        hasEvent);
    // The master's resource in the current event: the editor offers its category.
    bindEdit(
        rows, "replaceResource",
        [](ScheduleData &d, TimetablesSession &s, Prompter &p, const CollectionsSession &session) {
            // With a master, the editor is offered that master's category; with none, 0 is passed
            // as the category.
            return editEventStructure(d, s, p, s.event(),
                                      s.master() ? categoryOf(d, s.master()) : 0, session);
        },
        hasEvent);
    // whatIf already takes the collections session, so it is bound without the plain adapter.
    bindEdit(rows, "whatIf", whatIf, hasEvent);
    bindFree(rows, "freeCategory", FreeScope::MasterCategory);
    bindFree(rows, "freeAll", FreeScope::All);
    bindFree(rows, "freeExpanded", FreeScope::Expanded);
}

} // namespace quivra
