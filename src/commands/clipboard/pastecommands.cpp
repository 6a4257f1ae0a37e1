/*
 * Applies clipboard rows to the schedule data. readClipLines splits the text into rows of cells.
 * The file-local Paste class takes each row's first cell as a code, decides whether the row is
 * accepted, and hands it to the handler for the paste kind: codes, week allocations, event
 * resources, renames, resource mapping or selection. Every outcome is counted into one
 * PasteReport. During a run m_d.modified is cleared, so the report's changed flag tells whether
 * this paste alone changed anything; afterwards derived fields are settled once and the earlier
 * flag is or-ed back in. pasteFromClipboard wraps a run with its questions, the report and, when
 * due, a conflict sweep.
 */
#include "commands/clipboard/pastecommands.h"

#include "commands/options/healthcommands.h"
#include "commands/textfill.h"
#include "commands/tools/conflictcheck.h"
#include "engine/calendar.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/textutil.h"
#include "engine/weekstore.h"
#include "reports/clipboardtext.h"
#include "ui/ports.h"
#include "ui/prompter.h"

#include <algorithm>
#include <memory>

namespace quivra {
namespace {

constexpr const char *EmptyClipboard =
    "The Clipboard is empty. Select first an area in the other application and then select "
    "\"Edit|Copy\" to copy your content on the Clipboard.";

bool blank(std::string_view code)
{
    // A code of only spaces counts as blank, so such a row names nothing.
    return trim(code).empty();
}

// The code a cell names, 0 when it names none (a cell longer than a code names none).
CodeId named(const ScheduleData &d, std::string_view cell)
{
    if (cell.empty() || cell.size() > CodeLength)
        return 0;
    return findCode(d, cell);
}

// Drops every occurrence of r; true only when at least one was dropped and setCollection returned
// 0 or more.
bool removeMember(ScheduleData &d, CodeId e, CodeId r)
{
    const MemberList m = collectionOf(d, e);
    MemberList kept{};
    for (int i = 1; i <= m[0]; ++i)
        if (m[static_cast<std::size_t>(i)] != r)
            kept[static_cast<std::size_t>(++kept[0])] = m[static_cast<std::size_t>(i)];
    return kept[0] != m[0] && setCollection(d, e, kept) >= 0;
}

class Paste
{
public:
    Paste(ScheduleData &d, const PasteOptions &o) : m_d(d), m_o(o) {}

    PasteReport run(std::string_view text);

private:
    void sample(std::string_view code)
    {
        // The sample stops growing once it reaches 100 characters, though the last item may run
        // past that; blank cells are never sampled.
        if (blank(code) || m_r.sample.size() >= 100)
            return;
        const std::string item = std::string(code) + ",";
        // The duplicate check matches whole items: with sample "AB,C,", code "C" finds ",C," and
        // is skipped, while "B" finds no ",B," and is added.
        if (("," + m_r.sample).find("," + item) == std::string::npos)
            m_r.sample += item;
    }
    void omit(std::string_view code)
    {
        ++m_r.omitted;
        sample(code);
    }
    // The resources the cells after the first name, in cell order (at most `limit`); cells
    // naming no code go to the sample.
    std::vector<CodeId> listed(const ClipLine &line, std::size_t limit = MaxMembers)
    {
        std::vector<CodeId> out;
        // At most 255 cells after the first are read; event codes are skipped without sampling,
        // and `limit` counts only the resources kept.
        for (std::size_t i = 1; i < line.size() && i < 256; ++i) {
            const CodeId c = named(m_d, line[i]);
            if (c == 0)
                sample(line[i]);
            else if (!m_d.codes[c].isEvent() && out.size() < limit)
                out.push_back(c);
        }
        return out;
    }
    bool locked(CodeId e) const { return isLockedCode(m_d, e); }

    void codes(const ClipLine &line, CodeId c);
    void weeks(const ClipLine &line, CodeId e);
    void resources(const ClipLine &line, CodeId e);
    void conversion(const ClipLine &line, CodeId c);
    void mapping(const ClipLine &line, CodeId one);
    void selection(const ClipLine &line, CodeId r);

    ScheduleData &m_d;
    PasteOptions m_o;
    PasteReport m_r;
    // Position for the next new code; 0 is passed as is when no valid current code was given.
    int m_insertAt = 0;
};

void Paste::codes(const ClipLine &line, CodeId c)
{
    const bool events = m_o.events;
    // Without a category cell a new code takes category 1 and an existing one keeps its own.
    const bool hasCategory = line.size() >= 3;
    // A category cell that is not a number reads as 1; the value is clamped to 1..MaxCategories
    // and the row is refused if it lies beyond the categories defined for this kind.
    const int category = hasCategory ? std::clamp(clipNumber(line[2], 1), 1, MaxCategories) : 1;
    const int defined =
        listCount(events ? m_d.eventCategories.view() : m_d.resourceCategories.view());
    if (hasCategory && category > defined) {
        omit(line[0]);
        return;
    }
    // Category n is stored as flag bit CategoryShift + n - 1, while the no-timetable mask is
    // tested at bit n itself.
    const auto bit = static_cast<std::uint16_t>(1u << (CategoryShift + category - 1));
    const bool noTimetable = m_d.noTimetableMasks[ResourceMasks] & (1u << category);
    // Events get the event bit and the category; resources also get NoTimetableBit when their
    // category is set in the mask. Flags built here replace all old flags except the lock.
    const auto flags = events
                           ? static_cast<std::uint16_t>(IsEventBit | bit)
                           : static_cast<std::uint16_t>(bit | (noTimetable ? NoTimetableBit : 0));
    // PLANNED reads 1 when missing or not a number, and is clamped to 1..slotsTotal, at most
    // 0xFFFF; example: "500" with slotsTotal 300 gives 300.
    const int planned = line.size() >= 4 ? std::clamp(clipNumber(line[3], 1), 1,
                                                      std::min(m_d.coding.slotsTotal, 0xFFFF))
                                         : 1;
    // Names are cut to NameLength; an empty name cell clears an existing name, while a missing one
    // leaves it.
    const std::string name = line.size() >= 2 ? line[1].substr(0, NameLength) : std::string();
    if (c != 0) {
        // Periods already allocated to weeks cannot be planned away: such a line changes nothing.
        if (events && line.size() >= 4 && planned < m_d.codes[c].allocated) {
            ++m_r.refused;
            m_r.refusals += fillIn("{}: PLANNED {} is below the {} periods ALLOCATED to weeks; "
                                   "the line was not applied.\r\n",
                                   line[0], planned, int(m_d.codes[c].allocated));
            return;
        }
        // Only what the line holds changes; a lock stays.
        if (line.size() >= 2 && m_d.codes[c].name.view() != name)
            setCodeName(m_d, c, name);
        if (hasCategory)
            setCodeFlags(m_d, c,
                         static_cast<std::uint16_t>(flags | (m_d.codes[c].flags & LockedBit)));
        if (events && line.size() >= 4 && m_d.codes[c].planned != planned)
            setCodePlanned(m_d, c, planned);
        // An existing code counts as updated even when the row matched it already.
        ++m_r.updated;
        return;
    }
    CodeRecord record;
    record.code.assign(line[0]);
    record.name.assign(name);
    // A new code without a category cell gets category 1; resources never get a PLANNED value.
    record.flags =
        hasCategory ? flags
                    : static_cast<std::uint16_t>((events ? IsEventBit : 0) | (1u << CategoryShift));
    record.planned = events ? static_cast<std::uint16_t>(planned) : 0;
    // New codes go at the current code's position, capped at codeCount + 1; the position moves on
    // by one after each row, even when insertCode fails, so the rows keep their order.
    const int position = m_insertAt <= 0 ? 0 : std::min(m_insertAt, m_d.codeCount + 1);
    if (insertCode(m_d, position, record) > 0)
        ++m_r.added;
    if (m_insertAt > 0)
        ++m_insertAt;
}

void Paste::weeks(const ClipLine &line, CodeId e)
{
    if (locked(e)) {
        omit(line[0]);
        return;
    }
    WeekAllocation wa;
    loadWeekAllocation(m_d, e, wa);
    const WeekAllocation before = wa;
    // Only weeks from the current week on change; earlier weeks keep their allocation.
    const int first = std::clamp(m_d.currentWeek, 1, MaxWeeks);
    for (int w = first; w <= m_d.coding.weekLimit && w <= MaxWeeks; ++w) {
        const auto at = static_cast<std::size_t>(w);
        // A week holding bookings keeps its allocation.
        if (wa.booked[at] != 0)
            continue;
        const std::size_t cell = at;
        // Cell w holds week w's periods, just as cell 0 holds the code; a missing cell reads 0.
        int n = cell < line.size() ? clipNumber(line[cell], 0) : 0;
        // The value is clamped to 0..slotsPerWeek (at most 255) and then raised to what that week
        // already has scheduled: cell 3 with 4 scheduled gives 4, so no scheduled period loses its
        // allocation.
        n = std::clamp(n, 0, std::min(m_d.coding.slotsPerWeek, 255));
        n = std::max<int>(n, wa.scheduled[at]);
        wa.allocated[at] = static_cast<std::uint8_t>(std::min(n, 255));
    }
    // Only a changed allocation is stored; an unchanged row still counts as updated.
    if (wa.allocated != before.allocated) {
        std::vector<std::pair<LectureView, int>> entries;
        storedEntriesOf(m_d, e, wa, entries);
        // A store without room for them refuses, and nothing of this event changes.
        if (storeWeekAllocation(m_d, e, wa) == 0 && !entries.empty()) {
            omit(line[0]);
            return;
        }
    }
    ++m_r.updated;
}

void Paste::resources(const ClipLine &line, CodeId e)
{
    if (locked(e)) {
        omit(line[0]);
        return;
    }
    const std::vector<CodeId> list = listed(line);
    MemberList m = collectionOf(m_d, e);
    const MemberList before = m;
    // Removing keeps the members the row does not name, in their old order.
    if (m_o.kind == PasteRemoveResources) {
        MemberList kept{};
        for (int i = 1; i <= m[0]; ++i) {
            const CodeId r = m[static_cast<std::size_t>(i)];
            if (std::find(list.begin(), list.end(), r) == list.end())
                kept[static_cast<std::size_t>(++kept[0])] = r;
        }
        m = kept;
    } else {
        // Replacing starts from an empty list; adding appends after the present members.
        if (m_o.kind == PasteReplaceResources)
            m = MemberList{};
        // With the precheck chosen and the event scheduled, a resource that is not already a
        // member joins only if canJoin allows it; members already present are kept without a
        // check.
        const bool check = m_o.precheck && m_d.codes[e].scheduled > 0;
        for (const CodeId r : list) {
            // A duplicate, or a full list, skips the resource silently.
            if (m[0] >= MaxMembers || positionInList(r, m) > 0)
                continue;
            if (check && positionInList(r, before) == 0 && !canJoin(m_d, e, r, false, 1))
                continue;
            m[static_cast<std::size_t>(++m[0])] = r;
            // In replace mode every resource kept counts as added, even one the event had before.
            if (positionInList(r, before) == 0 || m_o.kind == PasteReplaceResources)
                ++m_r.added;
        }
    }
    // setCollection runs only when the list differs; the row counts as updated either way.
    if (m != collectionOf(m_d, e))
        setCollection(m_d, e, m);
    ++m_r.updated;
}

void Paste::conversion(const ClipLine &line, CodeId)
{
    if (line.size() < 2)
        return;
    // Cell 1 is the new code; one too long for a code goes to the sample but is not counted as
    // omitted.
    const std::string &to = line[1];
    if (to.size() > CodeLength) {
        sample(to);
        return;
    }
    // No rename is made onto the same code, a blank one, or any code already present, so two codes
    // are never merged.
    if (to == line[0] || blank(to) || findCode(m_d, to) != 0)
        return;
    // The rename goes by the row's old code text, which run accepts only when it names an existing
    // code.
    if (renameCode(m_d, line[0], to))
        ++m_r.updated;
}

void Paste::mapping(const ClipLine &line, CodeId one)
{
    std::vector<CodeId> many;
    // These are the row's resources other than the row's own code `one`, at most 256.
    for (const CodeId c : listed(line, 256))
        if (c != one)
            many.push_back(c);
    if (many.empty())
        return;
    for (int i = 1; i <= m_d.eventList[0]; ++i) {
        const CodeId e = m_d.eventList[static_cast<std::size_t>(i)];
        MemberList m = collectionOf(m_d, e);
        if (m[0] == 0)
            continue;
        bool change = false;
        if (m_o.kind == PasteOneToMany) {
            // One to many: each event holding `one` gets the many in its place, in row order.
            // Example: members A, X, B with one X and many P, Q become A, P, Q, B; the room check
            // counts X as replaced.
            const int p = positionInList(one, m);
            if (p == 0)
                continue;
            // A collection that cannot take them all is left as it is and reported.
            if (m[0] + static_cast<int>(many.size()) - 1 > MaxMembers || locked(e)) {
                omit(m_d.codes[e].code.view());
                continue;
            }
            // The members are copied out of the fixed MemberList, edited as a vector, and written
            // back with the count in slot 0.
            std::vector<CodeId> v(m.begin() + 1, m.begin() + 1 + m[0]);
            v[static_cast<std::size_t>(p - 1)] = many[0];
            v.insert(v.begin() + p, many.begin() + 1, many.end());
            m = MemberList{};
            for (const CodeId c : v)
                m[static_cast<std::size_t>(++m[0])] = c;
            change = true;
        } else {
            // Many to one: only events holding every one of the many change. The position of the
            // row's first listed resource takes `one` and the others drop out; example: A, P, B, Q
            // with many P, Q and one X give A, X, B.
            bool all = true;
            for (const CodeId c : many)
                all = all && positionInList(c, m) > 0;
            if (!all)
                continue;
            if (locked(e)) {
                omit(m_d.codes[e].code.view());
                continue;
            }
            MemberList out{};
            const int firstAt = positionInList(many[0], m);
            for (int k = 1; k <= m[0]; ++k) {
                const CodeId c = m[static_cast<std::size_t>(k)];
                if (k == firstAt)
                    out[static_cast<std::size_t>(++out[0])] = one;
                else if (std::find(many.begin(), many.end(), c) == many.end())
                    out[static_cast<std::size_t>(++out[0])] = c;
            }
            m = out;
            change = true;
        }
        // For each event changed, a single replacement counts as updated and a mapping of several
        // resources as added.
        if (change && setCollection(m_d, e, m) >= 0) {
            if (many.size() == 1)
                ++m_r.updated;
            else
                ++m_r.added;
        }
    }
}

void Paste::selection(const ClipLine &line, CodeId r)
{
    // r is the row's first code and xs are the resources after it; a row naming r again among them
    // is ignored.
    const bool remove = m_o.kind == PasteRemoveSelection;
    const std::vector<CodeId> xs = listed(line, 256);
    if (std::find(xs.begin(), xs.end(), r) != xs.end())
        return;
    // These are the events holding r, at most 255, in event-list order.
    std::vector<CodeId> events; // r's events, at most 255
    for (int i = 1; i <= m_d.eventList[0] && events.size() < 255; ++i) {
        const CodeId e = m_d.eventList[static_cast<std::size_t>(i)];
        if (positionInList(r, collectionOf(m_d, e)) > 0)
            events.push_back(e);
    }
    if (events.empty())
        return;
    int added = 0;
    for (const CodeId x : xs) {
        // Resources in r's own category are skipped.
        if (categoryOf(m_d, x) == categoryOf(m_d, r))
            continue;
        std::vector<CodeId> marked;
        for (const CodeId e : events)
            if (positionInList(x, collectionOf(m_d, e)) > 0)
                marked.push_back(e);
        // An x held by several of r's events is taken out of all of them; when removing, any
        // holding at all is taken out.
        if (marked.size() > 1 || (remove && !marked.empty())) {
            for (const CodeId e : marked) {
                if (locked(e)) {
                    omit(m_d.codes[e].code.view());
                    continue;
                }
                if (removeMember(m_d, e, x) && remove)
                    ++m_r.updated;
            }
        }
        // Remove mode stops here, counting one update per event x has left.
        if (remove)
            continue;
        // Add mode tries r's events in ascending order of links; x joins the first one that is
        // unlocked and where canJoin allows it, and only that one.
        std::vector<CodeId> order = events;
        for (std::size_t f = 0; f < order.size(); ++f)
            for (std::size_t g = f + 1; g < order.size(); ++g)
                if (m_d.codes[order[g]].links < m_d.codes[order[f]].links)
                    std::swap(order[f], order[g]);
        for (const CodeId e : order) {
            if (locked(e) || !canJoin(m_d, e, x, true, 1))
                continue;
            MemberList m = collectionOf(m_d, e);
            m[static_cast<std::size_t>(++m[0])] = x;
            if (setCollection(m_d, e, m) > 0) {
                ++added;
                break;
            }
        }
    }
    // A row counts as one update however many resources joined; added sums them.
    if (!remove && added > 0) {
        ++m_r.updated;
        m_r.added += added;
    }
}

PasteReport Paste::run(std::string_view text)
{
    const int kind = m_o.kind;
    // These kinds always read resource rows, whatever the options say.
    const bool resourcesOnly = kind == PasteOneToMany || kind == PasteManyToOne ||
                               kind == PasteAddSelection || kind == PasteRemoveSelection;
    const bool events = resourcesOnly ? false : m_o.events;
    m_o.events = events;
    // New codes go at the current code when it is valid, capped at codeCount.
    m_insertAt = validCode(m_d, m_o.current) ? std::min<int>(m_o.current, m_d.codeCount) : 0;
    const std::vector<ClipLine> lines = readClipLines(text);
    const bool wasModified = m_d.modified;
    // modified is cleared so the run can tell its own changes from earlier ones.
    m_d.modified = false;

    // Deletion reads every cell of every row, not just the first; a code named twice is passed
    // twice to deleteCodes, whose count becomes updated.
    if (kind == PasteDeleteCodes) {
        std::vector<CodeId> found;
        for (const ClipLine &line : lines)
            for (const std::string &cell : line)
                if (const CodeId c = named(m_d, cell))
                    found.push_back(c);
        m_r.lines = static_cast<int>(lines.size());
        m_r.updated = deleteCodes(m_d, found);
        m_r.changed = m_d.modified;
        m_d.modified = m_d.modified || wasModified;
        return m_r;
    }

    for (const ClipLine &line : lines) {
        // Every row readClipLines returns is counted.
        ++m_r.lines;
        const std::string &code = line.empty() ? std::string() : line[0];
        const bool eventResources = kind == PasteReplaceResources || kind == PasteAddResources ||
                                    kind == PasteRemoveResources;
        // A code longer than a code may be is never cut to one that may be another code.
        if (code.size() > CodeLength) {
            omit(code);
            continue;
        }
        // An existing code must be of the paste's kind (any kind for conversion); an unknown code
        // is taken only by PasteCodes. Rows not accepted count as omitted only for the
        // event-resource kinds and are skipped silently otherwise.
        const CodeId c = blank(code) ? 0 : findCode(m_d, code);
        bool accepted = false;
        if (!blank(code)) {
            if (c != 0)
                accepted = kind == PasteCodeConversion || m_d.codes[c].isEvent() == events;
            else
                accepted = kind == PasteCodes;
        }
        if (!accepted) {
            if (eventResources)
                omit(code);
            continue;
        }
        switch (kind) {
        case PasteCodes:
            codes(line, c);
            break;
        case PasteWeeksGrid:
            weeks(line, c);
            break;
        case PasteReplaceResources:
        case PasteAddResources:
        case PasteRemoveResources:
            resources(line, c);
            break;
        case PasteCodeConversion:
            conversion(line, c);
            break;
        case PasteOneToMany:
        case PasteManyToOne:
            mapping(line, c);
            break;
        case PasteAddSelection:
        case PasteRemoveSelection:
            selection(line, c);
            break;
        default:
            break;
        }
    }
    // Derived fields are settled once after all rows, not after each row.
    if (m_d.modified) {
        settleDerivedFields(m_d);
    }
    m_r.changed = m_d.modified;
    // A sweep is due after mapping changes, or after resources were added or replaced without the
    // precheck.
    m_r.sweepDue =
        m_r.changed &&
        (kind == PasteOneToMany || kind == PasteManyToOne ||
         ((kind == PasteReplaceResources || kind == PasteAddResources) && !m_o.precheck));
    m_d.modified = m_d.modified || wasModified;
    return m_r;
}

} // namespace

PasteReport applyPaste(ScheduleData &d, std::string_view text, const PasteOptions &options)
{
    Paste paste(d, options);
    return paste.run(text);
}

std::string pasteReportText(const PasteReport &r)
{
    std::string s =
        fillIn("{} codes added, {} updated and {} omitted.", r.added, r.updated, r.omitted);
    // Each sample item already ends in a comma, so "..." follows the last one directly.
    if (r.omitted > 0)
        s += "\r\n\r\nSample of codes omitted or not found:\r\n\r\n" + r.sample + "...";
    if (r.refused > 0)
        s += fillIn("\r\n\r\n{} line(s) refused:\r\n\r\n", r.refused) + r.refusals;
    return s;
}

PasteContent pasteContent(const ScheduleData &d, std::string_view text)
{
    PasteContent out;
    std::vector<CodeId> seen;
    // Each code counts once, wherever it occurs in the rows; only the first 19 of each kind are
    // listed, each followed by ", ", and "..." closes a non-empty list.
    for (const ClipLine &line : readClipLines(text))
        for (const std::string &cell : line) {
            const CodeId c = named(d, cell);
            if (c == 0 || std::find(seen.begin(), seen.end(), c) != seen.end())
                continue;
            seen.push_back(c);
            int &count = d.codes[c].isEvent() ? out.events : out.resources;
            std::string &list = d.codes[c].isEvent() ? out.eventList : out.resourceList;
            if (++count <= 19)
                list += std::string(d.codes[c].code.view()) + ", ";
        }
    if (!out.resourceList.empty())
        out.resourceList += "...";
    if (!out.eventList.empty())
        out.eventList += "...";
    return out;
}

bool pasteFromClipboard(ScheduleData &d, Prompter &p, Progress &progress,
                        const Clipboard &clipboard, int kind, bool events, CodeId current)
{
    const std::string text = clipboard.text();
    // Kinds from PasteCodeConversion on, in the enum's order, first show which codes the clipboard
    // names and need a yes.
    const bool checked = kind >= PasteCodeConversion;
    if (checked) {
        const PasteContent content = pasteContent(d, text);
        if (content.resources == 0 && content.events == 0) {
            p.infoDlg("Clipboard does not contain any existing resources or events.");
            return false;
        }
        std::string q = fillIn("Clipboard contains {} resource codes and {} event codes:\r\n\r\n",
                               content.resources, content.events);
        if (content.resources > 0)
            q += fillIn("Resource codes ({}):\r\n{}\r\n\r\n", content.resources,
                        content.resourceList);
        if (content.events > 0)
            q += fillIn("Event codes ({}):\r\n{}\r\n\r\n", content.events, content.eventList);
        if (!p.yesNoDlg(q + "Do you want to continue?"))
            return false;
    }
    // Text under 4 characters counts as an empty clipboard; for the checked kinds this test comes
    // after the content question.
    if (text.size() < 4) {
        p.infoDlg(EmptyClipboard);
        return false;
    }
    PasteOptions options{kind, events, current, false};
    // Deletion asks again with the number of distinct codes found and runs only on a yes.
    if (kind == PasteDeleteCodes) {
        std::vector<CodeId> found;
        for (const ClipLine &line : readClipLines(text))
            for (const std::string &cell : line)
                if (const CodeId c = named(d, cell);
                    c != 0 && std::find(found.begin(), found.end(), c) == found.end())
                    found.push_back(c);
        if (found.empty() ||
            !p.yesNoDlg(fillIn("{} codes found from the Clipboard - do you want to remove them "
                               "from your data?",
                               found.size())))
            return false;
        const PasteReport r = applyPaste(d, text, options);
        p.infoDlg(fillIn("{} codes found and removed.", r.updated));
        showSummary(d, p);
        return r.changed;
    }
    // With timetable entries present, Yes checks each new resource before it joins, No lets the
    // paste add freely and sweeps conflicts afterwards, and Cancel stops.
    if ((kind == PasteReplaceResources || kind == PasteAddResources) &&
        d.counters.timetableEntries > 0) {
        const int answer = p.yesNoCancelDlg(
            "Select [Yes] to check for conflicts before resources are added or replaced.\r\n"
            "Select [No] to remove conflicts automatically afterwards.");
        if (answer == Answer::Cancel)
            return false;
        options.precheck = answer == Answer::Yes;
    }
    progress.status("Pasting data from the Clipboard ...");
    const PasteReport r = applyPaste(d, text, options);
    // The report shows only when at least one row was read; a due sweep takes the place of the
    // summary.
    if (r.lines > 0)
        p.infoDlg(pasteReportText(r));
    if (r.sweepDue && d.counters.timetableEntries > 0) {
        PromptedSweep sweep(p, nullptr);
        // The sweep runs with Remove handling, so conflicts it finds are removed.
        conflictSweep(d, {1, SweepHandling::Remove}, sweep, progress);
    } else if (r.lines > 0) {
        showSummary(d, p);
    }
    return r.changed;
}

bool pasteWeeksGrid(ScheduleData &d, Prompter &p, Progress &progress, const Clipboard &clipboard)
{
    // The Weeks view's grid paste reads event rows with no current code.
    return pasteFromClipboard(d, p, progress, clipboard, PasteWeeksGrid, true, 0);
}

} // namespace quivra
