/*
 * Carries out the commands of the Resources and Events code lists. It decides when each command is
 * enabled, checks typed codes and PLANNED values, and runs new, edit, delete, copy, duplicate,
 * recode, rename, recategorise, colour, move, find, sort and in-cell edits. Questions and warnings
 * go through the Prompter. New and edit hand the work to a CollectionsEditor that the caller's
 * session drives. Commands that insert, remove or reorder codes finish with rebuildLists, so the
 * listed orders match the table. Most commands return whether the data set changed, and some of
 * them also move d.currentCode.
 */
#include "commands/codelists/codelistcommands.h"

#include "commands/commandsupport.h"
#include "commands/tools/codecommands.h"
#include "commands/tools/colourcommands.h"
#include "engine/codeedits.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/recount.h"
#include "engine/rules.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace quivra {
namespace {

bool isEventKind(CodeKind kind)
{
    return kind == CodeKind::Event;
}

const char *noun(CodeKind kind)
{
    return isEventKind(kind) ? "event" : "resource";
}

CodeKind kindOf(const ScheduleData &d, CodeId c)
{
    return d.codes[c].isEvent() ? CodeKind::Event : CodeKind::Resource;
}

// The validity check comes first, so d.codes is never read for an id outside the table.
bool ofKind(const ScheduleData &d, CodeId c, CodeKind kind)
{
    return validCode(d, c) && kindOf(d, c) == kind;
}

// Just the code when the name is empty; otherwise the code, a space and the name.
std::string codeSpaceName(const ScheduleData &d, CodeId c)
{
    const CodeRecord &r = d.codes[c];
    return r.name.empty() ? std::string(r.code.view())
                          : std::string(r.code.view()) + " " + std::string(r.name.view());
}

std::string lower(std::string_view text)
{
    std::string s(text);
    for (char &ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

std::string tableFullText(CodeKind kind)
{
    return "The list of codes is full (" + std::to_string(MaxCodes) + " codes): no " + noun(kind) +
           " can be added.";
}

// Asks for a code until the answer can be one, starting on `initial`; nothing when cancelled
// or when the user gives up after a refusal.
std::optional<std::string> askCode(const ScheduleData &d, Prompter &p, std::string_view caption,
                                   std::string_view prompt, std::string initial, CodeId self)
{
    for (;;) {
        const auto typed = p.input(caption, prompt, initial, CodeLength);
        if (!typed)
            return std::nullopt;
        const std::string problem = codeProblem(d, *typed, self);
        if (problem.empty())
            return trimmedCode(*typed);
        if (!p.yesNoDlg(problem + " - please select another key."))
            return std::nullopt;
        initial = *typed;
    }
}

} // namespace

bool codeListEnabled(const ScheduleData &d, CodeKind kind, CodeListCommand command, CodeId current,
                     std::string_view searchText)
{
    // New is always enabled, even with a full table; newListCode then gives the warning.
    const std::size_t count = listedCodes(d, isEventKind(kind)).size();
    const bool hasCurrent = ofKind(d, current, kind);
    switch (command) {
    case CodeListCommand::New:
        return true;
    case CodeListCommand::MoveUp:
    case CodeListCommand::MoveDown:
        return hasCurrent && count >= 2;
    case CodeListCommand::SearchAgain:
        return hasCurrent && !searchText.empty();
    case CodeListCommand::FindByLinks:
        // This checks the event list whatever the list's kind: eventList[0] holds the count. It is
        // enabled only when some event has at least one link to search by.
        return hasCurrent &&
               std::any_of(d.eventList.begin() + 1, d.eventList.begin() + 1 + d.eventList[0],
                           [&](CodeId e) { return d.codes[e].links > 0; });
    case CodeListCommand::Edit:
    case CodeListCommand::Delete:
    case CodeListCommand::Duplicate:
    case CodeListCommand::Recode:
    case CodeListCommand::Rename:
    case CodeListCommand::Recategorize:
    case CodeListCommand::Colour:
    case CodeListCommand::Find:
    case CodeListCommand::Info:
        return hasCurrent;
    }
    return false;
}

// Only spaces and tabs are stripped, at both ends: "  AB\t" gives "AB", and an all-blank text
// gives an empty string.
std::string trimmedCode(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The checks run in order: empty, then too long, then already in use. The comparison is on exact
// bytes, so codes that differ only in case are both allowed. Since k starts at 1, a `self` of 0
// checks against every code.
std::string codeProblem(const ScheduleData &d, std::string_view text, CodeId self)
{
    const std::string code = trimmedCode(text);
    if (code.empty())
        return "A code needs at least one character other than a space";
    if (code.size() > static_cast<std::size_t>(CodeLength))
        return inQuotes(code) + " is longer than " + std::to_string(CodeLength) + " characters";
    for (int k = 1; k <= d.codeCount; ++k) {
        if (k != self && d.codes[static_cast<std::size_t>(k)].code.view() == code)
            return inQuotes(code) + " already exists";
    }
    return {};
}

std::string plannedProblem(const ScheduleData &d, CodeId c, std::string_view planned)
{
    // PLANNED may not fall below the periods already allocated, nor below 1. The top is slotsTotal
    // capped at 65535, and never below the low end. For example, allocated 12 and slotsTotal 40
    // give 12 to 40; a slotsTotal of 0 leaves only the low value.
    const int low = validCode(d, c) ? std::max<int>(d.codes[c].allocated, 1) : 1;
    const int high = std::max(low, std::min<int>(d.coding.slotsTotal, 0xFFFF));
    const std::string range = "PLANNED must be a number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ".";
    const std::string text = trimmedCode(planned);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a parse error (including overflow) and trailing characters all get the range
    // message. A leading '-' parses, but its value then falls below the low end.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return range;
    return value < low || value > high ? range : std::string();
}

CodeId newListCode(ScheduleData &d, Prompter &p, CodeKind kind, CodeId current,
                   const CollectionsSession &session)
{
    // A full table is refused before the editor opens.
    if (d.codeCount >= MaxCodes) {
        p.warnDlg(tableFullText(kind));
        return 0;
    }
    const bool sameKind = ofKind(d, current, kind);
    // A new code takes the category of the current code when that code is of the same kind, and at
    // least category 1; otherwise it takes category 1.
    const int category = sameKind ? std::max(categoryOf(d, current), 1) : 1;
    CollectionsEditor editor(
        d, p, isEventKind(kind) ? CollectionsMode::Event : CollectionsMode::Resource, 0, category);
    // The new code goes right behind the current code when that code is of the list's kind;
    // otherwise the position is 0.
    editor.setInsertPosition(sameKind ? static_cast<int>(current) + 1 : 0);
    session(editor);
    // A session that commits nothing returns 0. Otherwise the new code is looked up by the text
    // the editor stored.
    if (editor.commits() == 0)
        return 0;
    return findCode(d, editor.storedCode());
}

bool editListCode(ScheduleData &d, Prompter &p, CodeId c, const CollectionsSession &session)
{
    if (!validCode(d, c))
        return false;
    const CollectionsMode mode =
        d.codes[c].isEvent() ? CollectionsMode::Event : CollectionsMode::Resource;
    CollectionsEditor editor(d, p, mode, c);
    session(editor);
    return editor.commits() > 0;
}

bool deleteListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return false;
    // The rules stated on the code alone go with it; the question says so.
    const int rules = rulesGoingWith(d, c);
    const std::string withRules =
        rules == 0
            ? ""
            : " and the " + (rules == 1 ? std::string("rule") : std::to_string(rules) + " rules") +
                  " stated on it alone";
    if (!p.sureDlg(std::string("to remove ") + noun(kindOf(d, c)) + " " +
                   inQuotes(codeSpaceName(d, c)) + withRules + " "))
        return false;
    // The current code is cleared before the deletion, so it never names the code being removed.
    if (d.currentCode == c)
        d.currentCode = 0;
    const bool deleted = deleteCode(d, c);
    // Only a successful deletion recomputes the resource totals and rebuilds the lists.
    if (deleted) {
        allResourceTotals(d);
        rebuildLists(d);
    }
    return deleted;
}

CodeId copyListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return 0;
    const CodeKind kind = kindOf(d, c);
    if (d.codeCount >= MaxCodes) {
        p.warnDlg(tableFullText(kind));
        return 0;
    }
    // The copy needs a code of its own. When makeUniqueCode can find none, the command warns and
    // stops before anything is inserted.
    const std::string code = makeUniqueCode(d, d.codes[c].code.view());
    if (code.empty()) {
        p.warnDlg("No free code can be made from " + inQuotes(d.codes[c].code.view()) + ".");
        return 0;
    }
    // The copy keeps the record's name, PLANNED, ALLOCATED, colour and flags. It drops its lecture
    // and collection links, its SCHEDULED count and its link marks, so it starts as an unlinked,
    // unscheduled code.
    CodeRecord copy = d.codes[c];
    copy.code.assign(code);
    copy.firstLecture = 0;
    copy.collectionPos = 0;
    copy.scheduled = 0;
    copy.flags = static_cast<std::uint16_t>(copy.flags & ~LinkMarksMask);

    int position = static_cast<int>(c) + 1;
    if (kind == CodeKind::Event) {
        // After the event and the resources stored behind it: before the next event.
        while (position <= d.codeCount && !d.codes[static_cast<std::size_t>(position)].isEvent())
            ++position;
    }
    const int at = insertCode(d, position, copy);
    if (at == 0) {
        p.warnDlg(tableFullText(kind));
        return 0;
    }
    const auto made = static_cast<CodeId>(at);
    // The copy goes behind the original, so the original keeps its place; every code behind the
    // copy moved up by one, so whatever names codes is read only now, from the stores the
    // insertion renumbered.
    const CodeId original = c;

    if (kind == CodeKind::Event) {
        WeekAllocation wa;
        loadWeekAllocation(d, original, wa);
        // The copy gets the same resources, but only when the original has any. Its week
        // allocation takes the allocated periods and the first and last weeks, not the timetable.
        const MemberList members = collectionOf(d, original);
        if (members[0] > 0)
            setCollection(d, made, members);
        // The weekly periods, not the timetable: the copy is still to be scheduled.
        WeekAllocation weeks;
        weeks.code = made;
        weeks.allocated = wa.allocated;
        weeks.firstWeek = wa.firstWeek;
        weeks.lastWeek = wa.lastWeek;
        storeWeekAllocation(d, made, weeks);
    } else {
        // A resource copy joins each event that already holds the original, has nothing scheduled
        // and still has room below MaxMembers. The events are gathered first and changed in a
        // second pass.
        std::vector<CodeId> events;
        for (const CodeId e : listedCodes(d, true)) {
            const MemberList m = collectionOf(d, e);
            const bool holds = positionInList(original, m) > 0;
            if (holds && d.codes[e].scheduled == 0 && m[0] < MaxMembers)
                events.push_back(e);
        }
        for (const CodeId e : events) {
            MemberList m = collectionOf(d, e);
            // m[0] is the member count: with 3 members, the copy is written to m[4] and the count
            // becomes 4.
            m[static_cast<std::size_t>(++m[0])] = made;
            setCollection(d, e, m);
        }
    }
    // After the stores change, the derived fields are settled and the lists rebuilt, and then the
    // copy becomes the current code.
    settleDerivedFields(d);
    rebuildLists(d);
    d.currentCode = made;
    return made;
}

CodeId duplicateListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    // The copy keeps its generated code when the recode question is cancelled or refused, and it
    // is still returned.
    const CodeId made = copyListCode(d, p, c);
    if (made != 0)
        recodeListCode(d, p, made);
    return made;
}

bool recodeListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return false;
    const std::string oldCode(d.codes[c].code.view());
    const auto code =
        askCode(d, p, "Recode " + oldCode, "New code for " + inQuotes(oldCode) + " ?", oldCode, c);
    // Returns false when the question is cancelled, the code is unchanged or renameCode fails.
    return code && *code != oldCode && renameCode(d, oldCode, *code);
}

bool renameListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return false;
    const std::string oldName(d.codes[c].name.view());
    const auto name =
        p.input("Rename " + oldName, "New name for " + inQuotes(d.codes[c].code.view()), oldName,
                NameLength);
    if (!name || *name == oldName)
        return false;
    // The stored name is compared after the call, so a set that leaves the name as it was reports
    // no change.
    return setCodeName(d, c, *name) && d.codes[c].name.view() != oldName;
}

bool recategoriseListCode(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return false;
    const int before = categoryOf(d, c);
    const int after = recategorise(d, p, c);
    // A result of 0 counts as no change, as does the same category as before.
    return after != 0 && after != before;
}

bool setListCodeColour(ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return false;
    // A negative stored colour is read as 0, and only the low 24 bits go to storedColour as the
    // dialog's starting colour.
    const auto stored = static_cast<std::uint32_t>(std::max(d.codes[c].colour, 0));
    const std::uint32_t initial = static_cast<std::uint32_t>(storedColour(stored & 0xFFFFFF));
    const auto chosen =
        p.chooseColour("Set colour to " + inQuotes(d.codes[c].code.view()), initial);
    if (!chosen)
        return false;
    const std::int32_t colour = keptColour(*chosen);
    bool changed = d.codes[c].colour != colour;
    setCodeColour(d, c, colour);
    const bool event = d.codes[c].isEvent();
    const std::string question = std::string("Set this colour also to other ") +
                                 (event ? "events" : "resources") + " of the same category?";
    // Answering no still reports whether the code's own colour changed.
    if (!p.yesNoDlg(question))
        return changed;
    const int category = categoryOf(d, c);
    // Only codes of the same kind and the same category are recoloured, and only those with a
    // different colour set `changed`.
    for (int k = 1; k <= d.codeCount; ++k) {
        const auto other = static_cast<CodeId>(k);
        if (other == c || d.codes[other].isEvent() != event || categoryOf(d, other) != category)
            continue;
        if (d.codes[other].colour != colour) {
            setCodeColour(d, other, colour);
            changed = true;
        }
    }
    return changed;
}

bool moveListCode(ScheduleData &d, CodeId c, int step)
{
    if (!validCode(d, c))
        return false;
    const std::vector<CodeId> codes = listedCodes(d, isEventKind(kindOf(d, c)));
    const auto at = std::find(codes.begin(), codes.end(), c);
    if (at == codes.end())
        return false;
    const auto row = static_cast<long>(at - codes.begin());
    // The step is clamped to the list, so moving the first code up or the last code down changes
    // nothing and returns false.
    const long target = std::clamp<long>(row + step, 0, static_cast<long>(codes.size()) - 1);
    if (target == row)
        return false;
    const CodeId other = codes[static_cast<std::size_t>(target)];
    swapCodes(d, c, other);
    rebuildLists(d);
    d.currentCode = other; // the moved code now sits where its neighbour was
    return true;
}

void showListCodeInfo(const ScheduleData &d, Prompter &p, CodeId c)
{
    if (!validCode(d, c))
        return;
    std::string text = codeListRowHint(d, c);
    text += "\nCategory: " + categoryName(d, c);
    if (d.codes[c].isEvent() && isLockedCode(d, c))
        text += "\nLocked";
    p.infoDlg(text);
}

CodeId findInList(const ScheduleData &d, CodeKind kind, CodeId current, std::string_view text)
{
    // An empty list or an empty text finds nothing.
    const std::vector<CodeId> codes = listedCodes(d, isEventKind(kind));
    if (codes.empty() || text.empty())
        return 0;
    const std::string wanted = lower(text);
    const auto at = std::find(codes.begin(), codes.end(), current);
    // The search starts at the code after `current` and wraps around, visiting each code once,
    // with `current` itself last. When `current` is not in the list, the start is the last index,
    // so the scan begins at the first code.
    const std::size_t start =
        at == codes.end() ? codes.size() - 1 : static_cast<std::size_t>(at - codes.begin());
    for (std::size_t i = 1; i <= codes.size(); ++i) {
        const CodeId c = codes[(start + i) % codes.size()];
        // Matching is done on "$code$name" in lower case. A single character must begin the code
        // or the name: "b" finds code "B12" or name "Biology", but not code "AB". A longer text
        // may match anywhere in that string.
        const std::string built =
            "$" + lower(d.codes[c].code.view()) + "$" + lower(d.codes[c].name.view());
        const bool found = wanted.size() == 1 ? built.find("$" + wanted) != std::string::npos
                                              : built.find(wanted) != std::string::npos;
        if (found)
            return c;
    }
    return 0;
}

CodeId findListCode(const ScheduleData &d, Prompter &p, CodeKind kind, CodeId current,
                    std::string &searchText, bool again)
{
    // Search again with a remembered text skips the question. A cancelled question clears the
    // text, so the next search asks again.
    if (!again || searchText.empty()) {
        const auto typed =
            p.input(std::string("Find ") + noun(kind) + " (press the [F3] key for next match)",
                    "Please enter part of the code or name:", searchText, 255);
        if (!typed) {
            searchText.clear();
            return 0;
        }
        searchText = *typed;
    }
    if (searchText.empty())
        return 0;
    const CodeId found = findInList(d, kind, current, searchText);
    if (found == 0)
        p.infoDlg("Sorry, no matches for " + inQuotes(searchText) + ".");
    return found;
}

CodeId findNextLinked(const ScheduleData &d, CodeKind kind, CodeId current,
                      const LinkSearch &search)
{
    std::vector<CodeId> wanted;
    // Codes are looked up again by their text, and any that no longer exist are dropped. If none
    // are left, nothing is found.
    for (const std::string &code : search.codes)
        if (const CodeId c = findCode(d, code); c != 0)
            wanted.push_back(c);
    const std::vector<CodeId> codes = listedCodes(d, isEventKind(kind));
    if (codes.empty() || wanted.empty())
        return 0;
    const auto at = std::find(codes.begin(), codes.end(), current);
    const std::size_t start =
        at == codes.end() ? codes.size() - 1 : static_cast<std::size_t>(at - codes.begin());
    for (std::size_t i = 1; i <= codes.size(); ++i) {
        const CodeId c = codes[(start + i) % codes.size()];
        const std::vector<CodeId> linked = linkedCodes(d, c);
        const bool any = std::any_of(linked.begin(), linked.end(), [&](CodeId l) {
            return std::find(wanted.begin(), wanted.end(), l) != wanted.end();
        });
        // With notLinked false, the first code linked to any picked code matches. With notLinked
        // true, the first code linked to none of them matches. The scan order is the same wrap as
        // in findInList.
        if (any != search.notLinked)
            return c;
    }
    return 0;
}

CodeId findByLinks(ScheduleData &d, Prompter &p, CodeKind kind, CodeId current,
                   std::string &searchText, LinkSearch &search, bool notLinked)
{
    const bool events = isEventKind(kind);
    const std::string what =
        events ? (notLinked ? "resources NOT in event resources" : "resources in event resources")
               : (notLinked ? "events NOT linked with resources" : "events linked with resources");
    // The search keeps the picked codes by their text; the link marks the picker leaves are put
    // back as they were, so a search changes nothing in the data set.
    std::vector<std::uint16_t> marks(static_cast<std::size_t>(d.codeCount) + 1);
    for (CodeId c = 1; c <= d.codeCount; ++c)
        marks[c] = static_cast<std::uint16_t>(d.codes[c].flags & LinkMarksMask);
    // An event list picks resources and a resource list picks events, the codes that the listed
    // codes link with.
    const auto picked = p.pickCodes(d, "Select by " + what + " (press the [F3] key for next match)",
                                    0, events ? PickResources : PickEvents);
    for (CodeId c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags =
            static_cast<std::uint16_t>((d.codes[c].flags & ~LinkMarksMask) | marks[c]);
    searchText.clear();
    // A cancelled or empty pick returns 0 and leaves the earlier link search as it was, though the
    // search text is already cleared.
    if (!picked || picked->empty())
        return 0;
    search.codes.clear();
    for (const CodeId c : *picked)
        search.codes.push_back(d.codes[c].code.str());
    search.notLinked = notLinked;
    const auto typed =
        p.input(std::string("Find ") + noun(kind) + " (press the [F3] key for next match)",
                "Please enter part of the code or name:", "", 255);
    if (typed && !typed->empty()) {
        // A text ends the link search and is searched for itself.
        search = {};
        searchText = *typed;
        const CodeId found = findInList(d, kind, current, searchText);
        if (found == 0)
            p.infoDlg("Sorry, no matches for " + inQuotes(searchText) + ".");
        return found;
    }
    const CodeId found = findNextLinked(d, kind, current, search);
    if (found == 0)
        p.infoDlg(std::string("Sorry, no ") + noun(kind) + "s found by these links.");
    return found;
}

int sortKeyOfField(ListField field)
{
    // Number sorts by code and Category sorts by name. LEFT, SEATS and RESOURCES return 0, which
    // means the column cannot be sorted.
    switch (field) {
    case ListField::Number:
    case ListField::Code:
        return SortByCode;
    case ListField::Name:
    case ListField::Category:
        return SortByName;
    case ListField::Planned:
        return SortByPlanned;
    case ListField::Allocated:
        return SortByAllocated;
    case ListField::Scheduled:
        return SortByScheduled;
    case ListField::Links:
        return SortByLinks;
    case ListField::Left:
    case ListField::Seats:
    case ListField::Resources:
        return 0;
    }
    return 0;
}

bool sortListByField(ScheduleData &d, Prompter &p, CodeKind kind, ListField field, bool locked,
                     bool categoryFirst, std::uint32_t &directions)
{
    const int key = sortKeyOfField(field);
    if (key == 0)
        return false;
    if (locked) {
        p.infoDlg(isEventKind(kind) ? "Sorting is locked - uncheck \"Tools|Sort lock\" to enable "
                                      "sorting."
                                    : "Automatic sorting of items is locked - uncheck "
                                      "\"Tools|Sort lock\" to enable sorting.",
                  0, 40050);
        return false;
    }
    // Each sort key has its own direction bit, counted from SortByCode. The bit is read and then
    // flipped, so with the bit clear the first sort is descending and the next click on that
    // column sorts ascending.
    const std::uint32_t bit = 1u << (key - SortByCode);
    const bool ascending = (directions & bit) != 0;
    directions ^= bit;
    sortCodes(d, key, kind, ascending, categoryFirst);
    rebuildLists(d);
    return true;
}

bool setListField(ScheduleData &d, Prompter &p, CodeId c, ListField field, std::string_view text)
{
    if (!validCode(d, c))
        return false;
    // Only CODE, NAME and PLANNED can be edited in a cell; every other field returns false.
    switch (field) {
    case ListField::Code: {
        const std::string problem = codeProblem(d, text, c);
        if (!problem.empty()) {
            p.warnDlg(problem + ".");
            return false;
        }
        const std::string oldCode(d.codes[c].code.view());
        const std::string code = trimmedCode(text);
        // A code that trims to its old text is not renamed and reports no change.
        return code != oldCode && renameCode(d, oldCode, code);
    }
    case ListField::Name: {
        const std::string before(d.codes[c].name.view());
        return setCodeName(d, c, text) && d.codes[c].name.view() != before;
    }
    case ListField::Planned: {
        // PLANNED is set only on events; resources derive their totals instead.
        if (!d.codes[c].isEvent())
            return false;
        const std::string problem = plannedProblem(d, c, text);
        if (!problem.empty()) {
            p.warnDlg(problem);
            return false;
        }
        // The text has already passed plannedProblem, so stoi parses all of it into a value within
        // range.
        const int planned = std::stoi(trimmedCode(text));
        if (planned == d.codes[c].planned)
            return false;
        return setCodePlanned(d, c, planned);
    }
    default:
        return false;
    }
}

} // namespace quivra
