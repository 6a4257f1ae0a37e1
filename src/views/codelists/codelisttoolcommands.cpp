/*
 * Gives the tool rows of the Resources and the Events view their run, enabled and checked
 * handlers. Each row is looked up by its prefixed id, and a row missing from the table is skipped.
 * Commands that change data go through bindDataCommand. Each such command gets a handler that
 * takes the schedule data, a prompter and the view, plus a test for when the row is enabled. View
 * modes such as the link list, the snapshot and the weekly grid toggle state held in the form's
 * CodeListTools. The weekly switches live both in the tools and in the host's preferences, and
 * storeSwitches keeps the two in step.
 */
#include "views/codelists/codelisttoolcommands.h"

#include "commands/codelists/codelistcommands.h"
#include "commands/events/eventcombine.h"
#include "commands/events/eventcopies.h"
#include "commands/events/roomusage.h"
#include "commands/eventtools.h"
#include "commands/options/healthcommands.h"
#include "engine/codetable.h"
#include "views/codelists/codelistform.h"
#include "views/codelists/codelistmodel.h"
#include "views/codelists/codelisttools.h"

#include <QAction>
#include <QDateTime>

namespace quivra {
namespace {

const CodeListForm &form(const ViewForm &view)
{
    return static_cast<const CodeListForm &>(view);
}

// This dereferences the form's tools pointer, so it takes the form to have its tools widget.
CodeListTools &tools(ViewForm &view)
{
    return *static_cast<CodeListForm &>(view).tools();
}

const CodeListTools &tools(const ViewForm &view)
{
    return *form(view).tools();
}

CodeId current(const ViewForm &view)
{
    return form(view).selectedCode();
}

// A selected code of 0 stands for no current row.
bool hasCurrent(const ViewForm &view)
{
    return current(view) != 0;
}

// This counts codes in the form's list model, not in the schedule data.
bool atLeastTwo(const ViewForm &view)
{
    return form(view).model()->codeCount() >= 2;
}

// True when any event in the data has allocated periods, not only the current code. The loop also
// stops at MaxCodes, so a code count above it reads no further. Without a host there is no data,
// and the answer is false.
bool allocated(const ViewForm &view)
{
    if (!view.host())
        return false;
    const ScheduleData &d = view.host()->data();
    for (CodeId c = 1; c <= d.codeCount && c <= MaxCodes; ++c)
        if (d.codes[c].isEvent() && d.codes[c].allocated > 0)
            return true;
    return false;
}

// eventList[0] holds the number of events, and entries 1 up to that number hold their codes. With
// eventList = {2, 7, 9}, codes 7 and 9 are checked for links.
bool anyLinks(const ScheduleData &d)
{
    for (int i = 1; i <= d.eventList[0]; ++i)
        if (d.codes[d.eventList[static_cast<std::size_t>(i)]].links > 0)
            return true;
    return false;
}

// The weekly switches are the program's preferences, shared with the Weeks view.
WeeklyPeriodsSwitches preferredSwitches(ViewForm &view)
{
    // Without a host, the tools' own switches stand. The host's timetabled preference fills the
    // scheduled switch.
    if (!view.host())
        return tools(view).switches();
    const auto &prefs = view.host()->settings().preferences;
    return {prefs.multiplied, prefs.cumulative, prefs.timetabled};
}

void storeSwitches(ViewForm &view, WeeklyPeriodsSwitches s)
{
    // Storing in the tools first reloads the weekly grid at once if it is shown. The preferences
    // then keep the choice for the next time weekly mode opens.
    tools(view).setSwitches(s);
    if (!view.host())
        return;
    auto &prefs = view.host()->settings().preferences;
    prefs.multiplied = s.multiplied;
    prefs.cumulative = s.cumulative;
    prefs.timetabled = s.scheduled;
}

// which points at one of the three switch members, so one binder serves all three rows. A null
// row, absent from the table, is skipped.
void bindSwitch(ViewCommand *r, bool WeeklyPeriodsSwitches::*which)
{
    if (!r)
        return;
    // This reads the tools' switches rather than the preferences, flips the chosen one and stores
    // the whole set in both places.
    r->run = [which](ViewForm &view) {
        WeeklyPeriodsSwitches s = tools(view).switches();
        s.*which = !(s.*which);
        storeSwitches(view, s);
    };
    // The switches only affect the weekly grid, so they are disabled outside weekly mode.
    r->enabled = [](const ViewForm &view) { return tools(view).weeklyShown(); };
    r->checked = [which](const ViewForm &view) { return tools(view).switches().*which; };
}

} // namespace

void bindCodeListTools(std::vector<ViewCommand> &rows, bool events)
{
    // The prefix decides which table's ids are looked up. A row that is not found comes back null,
    // and its block is skipped.
    const QString prefix = events ? QStringLiteral("events.") : QStringLiteral("resources.");

    if (ViewCommand *r = findRow(rows, prefix + "bestMatches"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                // A result of 0 means nothing was chosen, and the selection then stays. The
                // handler returns false either way.
                if (const CodeId chosen = chooseBestMatch(d, p, current(view)))
                    view.host()->pickCode(chosen);
                return false;
            },
            [](const ViewForm &view) { return hasCurrent(view) && atLeastTwo(view); });

    if (ViewCommand *r = findRow(rows, prefix + "replaceEvents"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                return replaceCandidateSearch(d, p, view.host()->progress(), current(view));
            },
            [](const ViewForm &view) {
                // allocated checks the host first, so the host is there by the time linkedCodes
                // reads its data. The current code must also have at least one linked code.
                return hasCurrent(view) && allocated(view) &&
                       !linkedCodes(view.host()->data(), current(view)).empty();
            });

    if (ViewCommand *r = findRow(rows, prefix + "rules")) {
        r->run = [](ViewForm &view) {
            if (ViewHost *host = view.host())
                host->showRules(current(view));
        };
        r->enabled = [](const ViewForm &view) { return view.host() && hasCurrent(view); };
    }

    if (ViewCommand *r = findRow(rows, prefix + "links")) {
        r->run = [events, prefix](ViewForm &view) {
            CodeListTools &t = tools(view);
            // Hiding the list, or toggling it without a host, needs no guidance.
            if (t.linksShown() || !view.host()) {
                t.showLinks(!t.linksShown());
                return;
            }
            // A data set without links yet gets guidance instead of an empty list.
            ViewHost &host = *view.host();
            const CodeKind kind = events ? CodeKind::Event : CodeKind::Resource;
            // linkListGuidance decides from the data and the prompter. It can show the list, start
            // a new code, switch to the other code list, or do nothing when declined.
            switch (linkListGuidance(host.data(), host.prompter(), kind)) {
            case LinkGuidance::ShowLinks:
                t.showLinks(true);
                break;
            case LinkGuidance::StartNew:
                // The New action is found among the view's children by the row id, such as
                // "events.new". If no child has that name, nothing happens.
                if (auto *add = view.findChild<QAction *>(prefix + "new"))
                    add->trigger();
                break;
            case LinkGuidance::SwitchView:
                host.showView(events ? ViewTag::Resources : ViewTag::Events);
                break;
            case LinkGuidance::Declined:
                break;
            }
        };
        // Offered where there are links to show, and while there are none to guide the user.
        r->enabled = [](const ViewForm &view) {
            return view.host() && (!anyLinks(view.host()->data()) || hasCurrent(view));
        };
        r->checked = [](const ViewForm &view) { return tools(view).linksShown(); };
    }
    // The resource of an event, chosen in a link list, replaced, joined by another or removed.
    if (ViewCommand *r = findRow(rows, prefix + "changeResource"))
        bindDataCommand(
            *r,
            [events](ScheduleData &d, Prompter &p, ViewForm &view) {
                // The link list holds codes of the other kind, so the chosen line and the current
                // code swap roles by view. In the Events view the current code is the event and
                // the chosen line is the resource; in the Resources view it is the reverse.
                const CodeId chosen = tools(view).linkChosen();
                const CodeId e = events ? current(view) : chosen;
                const CodeId res = events ? chosen : current(view);
                // Both adding and removing are allowed, and a non-zero result counts as a change.
                return changeEventResource(d, p, e, res, ChangeMayAdd | ChangeMayRemove) != 0;
            },
            [events](const ViewForm &view) {
                const CodeId chosen = tools(view).linkChosen();
                // The chosen line must be a valid code of the other kind: a resource in the Events
                // view, or an event in the Resources view.
                if (!view.host() || !hasCurrent(view) || !validCode(view.host()->data(), chosen))
                    return false;
                return view.host()->data().codes[chosen].isEvent() != events;
            });
    // Only the Resources view has this row, so its id is looked up without the prefix. It opens
    // the event chosen in the link list.
    if (ViewCommand *r = findRow(rows, "resources.eventInfo"))
        bindDataCommand(
            *r,
            [](ScheduleData &, Prompter &, ViewForm &view) {
                view.host()->showCodeInfo(tools(view).linkChosen());
                return false;
            },
            [](const ViewForm &view) {
                const CodeId chosen = tools(view).linkChosen();
                return view.host() && validCode(view.host()->data(), chosen) &&
                       view.host()->data().codes[chosen].isEvent();
            });
    if (ViewCommand *r = findRow(rows, prefix + "snapshot")) {
        r->run = [](ViewForm &view) { tools(view).showSnapshot(!tools(view).snapshotShown()); };
        // The snapshot needs a current code and at least one allocated event somewhere in the
        // data.
        r->enabled = [](const ViewForm &view) { return hasCurrent(view) && allocated(view); };
        r->checked = [](const ViewForm &view) { return tools(view).snapshotShown(); };
    }
    if (ViewCommand *r = findRow(rows, prefix + "weekly")) {
        r->run = [](ViewForm &view) {
            CodeListTools &t = tools(view);
            // Entering weekly mode first loads the preferred switches while the grid is still
            // hidden. setSwitches therefore does not reload, and showWeekly reloads the grid once
            // with them.
            if (!t.weeklyShown())
                t.setSwitches(preferredSwitches(view));
            t.showWeekly(!t.weeklyShown());
        };
        // Leaving the mode stays possible when its conditions no longer hold.
        r->enabled = [](const ViewForm &view) {
            return tools(view).weeklyShown() ||
                   (view.host() && weeklyPeriodsAvailable(view.host()->data()));
        };
        r->checked = [](const ViewForm &view) { return tools(view).weeklyShown(); };
    }
    // One font for the code lists of every view.
    if (ViewCommand *r = findRow(rows, prefix + "font"))
        r->run = [](ViewForm &view) {
            ViewHost *host = view.host();
            if (!host)
                return;
            // Only a font that is returned is applied; an empty result leaves the list font as it
            // is.
            if (const auto font =
                    host->prompter().chooseFont("Select font", view.options().listFont))
                host->setListFont(*font);
        };
    if (ViewCommand *r = findRow(rows, prefix + "tooltips")) {
        r->run = [](ViewForm &view) {
            // Tooltips are a setting of the form's model and are flipped in place.
            CodeListModel *model = form(view).model();
            model->setHints(!model->hints());
        };
        r->checked = [](const ViewForm &view) { return form(view).model()->hints(); };
    }
    bindSwitch(findRow(rows, prefix + "multiplied"), &WeeklyPeriodsSwitches::multiplied);
    bindSwitch(findRow(rows, prefix + "cumulative"), &WeeklyPeriodsSwitches::cumulative);
    bindSwitch(findRow(rows, prefix + "scheduledPeriods"), &WeeklyPeriodsSwitches::scheduled);

    // The rows below exist only in the Events view.
    if (!events)
        return;
    // One handler serves both lock rows, the Edit menu's row and the pop-up menu's row.
    const auto lock = [](ScheduleData &d, Prompter &, ViewForm &view) {
        return toggleEventLock(d, current(view));
    };
    if (ViewCommand *r = findRow(rows, "events.lock"))
        bindDataCommand(*r, lock, hasCurrent);
    if (ViewCommand *r = findRow(rows, "events.lockThis")) {
        bindDataCommand(*r, lock, hasCurrent);
        // The row is checked while the current event is locked. Without a host or a current event
        // it reads unchecked.
        r->checked = [](const ViewForm &view) {
            return view.host() && hasCurrent(view) &&
                   isLockedCode(view.host()->data(), current(view));
        };
    }
    if (ViewCommand *r = findRow(rows, "events.clearAllocations"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                // The flag is true here and false for Unschedule all. As the two rows'
                // descriptions state, it decides whether the weekly periods go along with the
                // schedule.
                return clearEventSchedule(d, p, current(view), true);
            },
            hasCurrent);
    if (ViewCommand *r = findRow(rows, "events.combineIdentical"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &) { return combineIdenticalEvents(d, p); },
            atLeastTwo);
    if (ViewCommand *r = findRow(rows, "events.combineDisjoint"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                return combineDisjointEvents(d, p, current(view));
            },
            atLeastTwo);
    if (ViewCommand *r = findRow(rows, "events.duplicateMany"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                return duplicateMany(d, p, current(view));
            },
            [](const ViewForm &view) {
                return hasCurrent(view) && !linkedCodes(view.host()->data(), current(view)).empty();
            });
    if (ViewCommand *r = findRow(rows, "events.copySchedule"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                // copySchedule reports a code through found. A non-zero code is selected whether
                // or not the data changed.
                CodeId found = 0;
                const bool changed = copySchedule(d, p, current(view), &found);
                if (found != 0)
                    view.host()->pickCode(found);
                return changed;
            },
            hasCurrent);
    if (ViewCommand *r = findRow(rows, "events.dailySchedules"))
        bindDataCommand(
            *r, [](ScheduleData &d, Prompter &p, ViewForm &) { return copyDailySchedules(d, p); },
            allocated);
    // The weekly periods of every resource category from week 1, balanced by swaps.
    if (ViewCommand *r = findRow(rows, "events.resourceUsage"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                // The period kind comes from the host's copied kind, or Allocated when there is no
                // host.
                const WeekPeriods kind =
                    view.host() ? view.host()->copiedPeriods() : WeekPeriods::Allocated;
                return optimiseResourceUsage(d, p, 0, 1, loadPeriodKind(kind));
            },
            allocated);
    // Rooms attached, balanced or removed; the random numbers start from the clock.
    if (ViewCommand *r = findRow(rows, "events.roomUsage"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &) {
                // The millisecond clock is cut to its low 32 bits, so runs made moments apart get
                // different seeds.
                const auto seed = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
                return optimiseRoomUsage(d, p, seed);
            },
            hasCurrent);
    if (ViewCommand *r = findRow(rows, "events.unscheduleAll"))
        bindDataCommand(
            *r,
            [](ScheduleData &d, Prompter &p, ViewForm &view) {
                return clearEventSchedule(d, p, current(view), false);
            },
            hasCurrent);
}

} // namespace quivra
