/*
 * Binds the editing, moving, find and info rows of a code list view, each through bindListRow. A
 * ListRun works on the host's data and returns a ListOutcome. The wrapper then reports a change to
 * the host and picks the outcome's code. Because sorting renumbers codes, the code to pick is
 * carried across dataChanged as its text and looked up again afterwards. Enabling asks
 * codeListEnabled about the selected code and the search text. Search again is the exception: it
 * is also enabled while a search by links is active.
 */
#include "views/codelists/codelistediting.h"

#include "commands/codelists/codelistcommands.h"
#include "views/codelists/codelistform.h"

#include <functional>

namespace quivra {
namespace {

// What a list command did: whether it changed the data set, and the code to make current.
struct ListOutcome
{
    // Only a true value makes the wrapper call dataChanged.
    bool changed = false;
    // 0 means pick nothing, which leaves the current selection as it is.
    CodeId current = 0;
};

using ListRun = std::function<ListOutcome(ScheduleData &, Prompter &, CodeListForm &)>;

// The code a code made earlier now has: sorting renumbers codes, their texts stay.
CodeId again(const ScheduleData &d, const std::string &code)
{
    // An empty text returns 0 without a lookup, so an invalid or absent code picks nothing.
    return code.empty() ? 0 : findCode(d, code);
}

// An invalid code, 0 among them, gives an empty text, which again() then maps to 0.
std::string textOf(const ScheduleData &d, CodeId c)
{
    return validCode(d, c) ? std::string(d.codes[c].code.view()) : std::string();
}

// A row missing from the table is skipped. Otherwise its run and enabled handlers are replaced.
void bindListRow(std::vector<ViewCommand> &rows, const QString &id, CodeKind kind,
                 CodeListCommand command, ListRun run)
{
    ViewCommand *row = findRow(rows, id);
    if (!row)
        return;
    row->run = [run = std::move(run)](ViewForm &view) {
        ViewHost *host = view.host();
        if (!host)
            return;
        // The cast relies on these rows being installed only on a CodeListForm.
        auto &form = static_cast<CodeListForm &>(view);
        const ListOutcome out = run(host->data(), host->prompter(), form);
        // The text is read before dataChanged and looked up after it, so the code that gets picked
        // is the number that text has once the views are rebuilt.
        const std::string current = textOf(host->data(), out.current);
        if (out.changed)
            host->dataChanged();
        // A find with no match returns 0, and the selection stays where it was.
        if (const CodeId c = again(host->data(), current))
            host->pickCode(c);
    };
    // Without a host every list row is disabled.
    row->enabled = [kind, command](const ViewForm &view) {
        ViewHost *host = view.host();
        if (!host)
            return false;
        const auto &form = static_cast<const CodeListForm &>(view);
        return codeListEnabled(host->data(), kind, command, form.selectedCode(), form.searchText());
    };
}

// After a new code: the automatic sort by code, unless the order is locked.
void sortNewCode(ViewHost &host, CodeKind kind)
{
    // Same rule as the paste sort: the automatic sort runs only when it is on and the order is not
    // locked.
    const Settings::Preferences &prefs = host.settings().preferences;
    if (prefs.autoSort && !prefs.lockSort) {
        sortCodes(host.data(), SortByCode, kind, true, prefs.categorySort[0]);
        // The lists are rebuilt after the sort so that they follow the new code order.
        rebuildLists(host.data());
    }
}

} // namespace

CollectionsSession collectionsSession(ViewHost &host)
{
    // The session holds the host by reference, so it must not be used after the host is gone.
    return [&host](CollectionsEditor &editor) { host.showCollections(editor); };
}

void bindCodeListEditing(std::vector<ViewCommand> &rows, CodeKind kind)
{
    using C = CodeListCommand;
    const QString prefix = kind == CodeKind::Event ? "events." : "resources.";
    // The current code defaults to 0, so edit, delete, recode and the other rows built with this
    // helper leave the selection to the wrapper's refresh.
    const auto changed = [](bool yes, CodeId current = 0) { return ListOutcome{yes, current}; };

    bindListRow(
        rows, prefix + "new", kind, C::New, [kind](ScheduleData &d, Prompter &p, CodeListForm &f) {
            ViewHost &host = *f.host();
            // 0 means nothing was made (for instance a cancelled dialog), and the outcome is then
            // empty.
            const CodeId made = newListCode(d, p, kind, f.selectedCode(), collectionsSession(host));
            if (made == 0)
                return ListOutcome{};
            // The new code's text is read before the sort can renumber it, then looked up again.
            const std::string code = textOf(d, made);
            sortNewCode(host, kind);
            return ListOutcome{true, again(d, code)};
        });
    bindListRow(rows, prefix + "edit", kind, C::Edit,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(
                        editListCode(d, p, f.selectedCode(), collectionsSession(*f.host())));
                });
    bindListRow(rows, prefix + "delete", kind, C::Delete,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(deleteListCode(d, p, f.selectedCode()));
                });
    bindListRow(rows, prefix + "duplicate", kind, C::Duplicate,
                [](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    const CodeId copy = duplicateListCode(d, p, f.selectedCode());
                    // A nonzero copy both marks the data as changed and becomes the code to pick;
                    // no automatic sort follows.
                    return ListOutcome{copy != 0, copy};
                });
    bindListRow(rows, prefix + "recode", kind, C::Recode,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(recodeListCode(d, p, f.selectedCode()));
                });
    bindListRow(rows, prefix + "rename", kind, C::Rename,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(renameListCode(d, p, f.selectedCode()));
                });
    bindListRow(rows, prefix + "recategorize", kind, C::Recategorize,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(recategoriseListCode(d, p, f.selectedCode()));
                });
    bindListRow(rows, prefix + "colour", kind, C::Colour,
                [changed](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    return changed(setListCodeColour(d, p, f.selectedCode()));
                });
    // A step of -1 binds "moveUp" and a step of 1 binds "moveDown".
    for (const int step : {-1, 1}) {
        bindListRow(rows, prefix + (step < 0 ? "moveUp" : "moveDown"), kind,
                    step < 0 ? C::MoveUp : C::MoveDown,
                    [step](ScheduleData &d, Prompter &, CodeListForm &f) {
                        const CodeId c = f.selectedCode();
                        const std::string code = textOf(d, c);
                        const bool moved = moveListCode(d, c, step);
                        // A failed move reports no change and picks nothing.
                        return ListOutcome{moved, moved ? again(d, code) : CodeId{0}};
                    });
    }
    for (const bool repeat : {false, true}) {
        bindListRow(rows, prefix + (repeat ? "searchAgain" : "find"), kind,
                    repeat ? C::SearchAgain : C::Find,
                    [kind, repeat](ScheduleData &d, Prompter &p, CodeListForm &f) {
                        // Search again goes on by the links while there is no text.
                        if (repeat && f.searchText().empty() && f.linkSearch().active()) {
                            // Following links changes no data; only the found code, if any, is
                            // picked.
                            const CodeId next =
                                findNextLinked(d, kind, f.selectedCode(), f.linkSearch());
                            return ListOutcome{false, next};
                        }
                        // A new Find ends the search by links.
                        if (!repeat)
                            f.linkSearch() = {};
                        // A result of 0 means no match, and nothing is picked.
                        return ListOutcome{false, findListCode(d, p, kind, f.selectedCode(),
                                                               f.searchText(), repeat)};
                    });
    }
    // Search again is offered for a search by links as well.
    if (ViewCommand *again = findRow(rows, prefix + "searchAgain")) {
        // This replaces the enabled handler that bindListRow set in the loop above, so it has to
        // come after that loop. It also needs a selected code.
        again->enabled = [kind](const ViewForm &view) {
            ViewHost *host = view.host();
            const auto &form = static_cast<const CodeListForm &>(view);
            return host && form.selectedCode() != 0 &&
                   (form.linkSearch().active() ||
                    codeListEnabled(host->data(), kind, CodeListCommand::SearchAgain,
                                    form.selectedCode(), form.searchText()));
        };
    }
    // Both rows share the FindByLinks enabling and differ only in the notLinked flag passed to
    // findByLinks.
    for (const bool notLinked : {false, true}) {
        bindListRow(
            rows, prefix + (notLinked ? "findNotLinked" : "findLinked"), kind, C::FindByLinks,
            [kind, notLinked](ScheduleData &d, Prompter &p, CodeListForm &f) {
                // The search fills f.linkSearch(), which Search again then continues while no text
                // is searched for.
                return ListOutcome{false, findByLinks(d, p, kind, f.selectedCode(), f.searchText(),
                                                      f.linkSearch(), notLinked)};
            });
    }
    bindListRow(rows, prefix + "info", kind, C::Info,
                [](ScheduleData &d, Prompter &p, CodeListForm &f) {
                    if (ViewHost *host = f.host())
                        host->showCodeInfo(f.selectedCode());
                    else
                        showListCodeInfo(d, p, f.selectedCode());
                    // Info changes nothing and picks nothing.
                    return ListOutcome{};
                });
}

} // namespace quivra
