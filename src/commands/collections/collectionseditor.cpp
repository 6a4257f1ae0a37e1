/*
 * Backs the dialog that edits one event or resource and its links with codes of the other kind. It
 * holds the edited fields and two lists: the linked codes (left) and the codes that may still be
 * linked (right), plus reasons for codes left out because their timetables would clash. load fills
 * this state from the data set, or with defaults for a new code, and edits set m_changed and,
 * where they can change the lists, call rebuildRight. Nothing reaches the data set until commit,
 * which checks the code text, the table size and clashes, stores the code and its links, recounts
 * totals and reloads the stored code. step commits or cancels pending changes before moving to the
 * next or previous code of the same kind.
 */
#include "commands/collections/collectionseditor.h"

#include "commands/codelistrow.h"
#include "commands/collectionlists.h"
#include "commands/collections/editortext.h"
#include "commands/eventtools.h"
#include "engine/calendar.h"
#include "engine/clearing.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/recount.h"
#include "engine/seats.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "engine/weekstore.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <sstream>

namespace quivra {

using collections::fill;

namespace {

// Cap on the entries kept in m_unselectable; codes past it are still kept off the right list, but
// no reason is stored for them.
constexpr std::size_t MaxUnselectable = 2047;

// The flag bit of a category in a code's flags: category 1 takes bit CategoryShift and category k
// takes bit CategoryShift + k - 1, so k must be at least 1; the cast keeps only the low 16 bits.
std::uint16_t categoryBit(int category)
{
    return static_cast<std::uint16_t>(1u << (CategoryShift + category - 1));
}

// Linear search, used for every membership test in this file.
bool contains(const std::vector<CodeId> &list, CodeId c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

// The events whose collection holds resource r, in event list order.
std::vector<CodeId> eventsUsing(const ScheduleData &d, CodeId r)
{
    // eventList[0] holds the count and entries 1..count the event ids, so events are visited in
    // list order; a positive position means r is in e's collection.
    std::vector<CodeId> out;
    for (int i = 1; i <= d.eventList[0]; ++i) {
        const CodeId e = d.eventList[static_cast<std::size_t>(i)];
        if (positionInList(r, collectionOf(d, e)) > 0)
            out.push_back(e);
    }
    return out;
}

// The event of resource r that holds the cell, or 0 when none does (a booking of r holds it).
CodeId occupantAt(const ScheduleData &d, CodeId r, const CellPos &cell)
{
    // Returns the first event, in event list order, whose occupancy mask for that week and day has
    // the bell's bit set; bells count from 1, so bell 3 tests bit 2 (mask 4).
    for (const CodeId e : eventsUsing(d, r))
        if (occupancyOf(d, e).mask(cell.week, cell.day) & (1u << (cell.bell - 1)))
            return e;
    return 0;
}

// Brings event e's weekly periods down to `planned` at most, the latest weeks first and never
// below what is scheduled there (a single week's PLANNED can go down to its SCHEDULED).
void lowerAllocation(ScheduleData &d, CodeId e, int planned)
{
    // Nothing to do when the allocation already fits the new PLANNED; otherwise the weekly table
    // is reloaded, trimmed and stored back.
    if (d.codes[e].allocated <= planned)
        return;
    WeekAllocation wa;
    reloadWeekAllocation(d, e, wa);
    // Example: allocated 10 and planned 6 give excess 4; a last week with 3 allocated and 1
    // scheduled gives spare 2, so that week drops to 1, excess drops to 2, and the loop goes on to
    // earlier weeks.
    int excess = d.codes[e].allocated - planned;
    // Walks from the highest week index down to 1, never touching index 0, and stops once the
    // excess is gone; if every week is already at its scheduled count, some excess remains.
    for (int w = WeekTableSize - 1; w >= 1 && excess > 0; --w) {
        auto &a = wa.allocated[static_cast<std::size_t>(w)];
        const int spare = a - wa.scheduled[static_cast<std::size_t>(w)];
        // The clamp keeps each cut between 0 and what is still to remove; a week scheduled above
        // its allocation has negative spare and is cut by 0.
        const int cut = std::clamp(spare, 0, excess);
        a = static_cast<std::uint8_t>(a - cut);
        excess -= cut;
    }
    storeWeekAllocation(d, e, wa);
}

// The name of category k of events or resources: its item of the category list without the
// letter in front ("T:Teachers" names "Teachers"); empty when the list names no category k.
std::string categoryLabel(const ScheduleData &d, bool events, int k)
{
    // listItem picks item k of the kind's category list; the text up to and including the first
    // colon is dropped, and an item without a colon is returned whole.
    const std::string item =
        listItem((events ? d.eventCategories : d.resourceCategories).view(), k);
    const auto colon = item.find(':');
    return colon == std::string::npos ? item : item.substr(colon + 1);
}

// A category counts as named only when its label is non-empty, so an item holding just a letter
// and a colon is unnamed.
bool namedCategory(const ScheduleData &d, bool events, int k)
{
    return !categoryLabel(d, events, k).empty();
}

} // namespace

// Builds one display line for code c: by default number, code, name, category and links; with
// allFields, the fields the code list shows for that kind. Left and Seats are always skipped,
// empty cells are dropped, the rest are joined by two spaces; an invalid code gives an empty line.
std::string collectionsLine(const ScheduleData &d, CodeId c, int row, bool allFields)
{
    if (!validCode(d, c))
        return {};
    const CodeKind kind = d.codes[c].isEvent() ? CodeKind::Event : CodeKind::Resource;
    std::vector<ListField> fields = {ListField::Number, ListField::Code, ListField::Name,
                                     ListField::Category, ListField::Links};
    if (allFields)
        fields = codeListFields(d, kind);
    std::string line;
    for (const ListField f : fields) {
        if (f == ListField::Left || f == ListField::Seats)
            continue;
        const std::string cell = codeListCell(d, c, row, f);
        if (cell.empty())
            continue;
        line += line.empty() ? cell : "  " + cell;
    }
    return line;
}

// A valid event code forces Event mode whatever mode was passed; an invalid code is loaded as 0,
// which opens the editor on a new code.
CollectionsEditor::CollectionsEditor(ScheduleData &d, Prompter &p, CollectionsMode mode, CodeId c,
                                     int newCategory)
    : m_d(d), m_p(p),
      m_mode(validCode(d, c) && d.codes[c].isEvent() ? CollectionsMode::Event : mode)
{
    load(validCode(d, c) ? c : 0, newCategory);
}

void CollectionsEditor::load(CodeId c, int newCategory)
{
    // Resets all per-code state; opening, commit, cancel and step all reach a code through here.
    m_code = c;
    m_changed = false;
    m_nameEntered = false;
    m_filter = 0;
    if (c != 0) {
        const CodeRecord &r = m_d.codes[c];
        m_codeText = r.code.str();
        m_nameText = r.name.str();
        // A code without a category (categoryOf below 1) is shown as category 1.
        m_category = std::max(1, categoryOf(m_d, c));
        m_planned = r.planned;
        // Only events carry a lock in this editor; a resource always loads unlocked.
        m_locked = eventMode() && (r.flags & LockedBit);
        // m_saved is the stored link set: the event's members, or the events whose collections
        // hold the resource. It stays fixed until the next load, while m_left is the copy the user
        // edits.
        m_saved = eventMode() ? membersOf(m_d, c) : eventsUsing(m_d, c);
    } else {
        // A new code gets a placeholder text from the list count plus one, e.g. "Event_#12" when
        // the event list holds 11 events.
        const int number = (eventMode() ? m_d.eventList[0] : m_d.resourceList[0]) + 1;
        m_codeText = fill("{}_#{}", eventMode() ? "Event" : "Resource", number);
        m_nameText.clear(); // the field shows namePrompt() until the user fills it
        // The requested category is clamped to 1..MaxCategories; if it has no name, the first
        // named category replaces it, and if none is named the clamped value stays.
        m_category = std::clamp(newCategory, 1, MaxCategories);
        if (!namedCategory(m_d, eventMode(), m_category)) {
            for (int k = 1; k <= MaxCategories; ++k) {
                if (namedCategory(m_d, eventMode(), k)) {
                    m_category = k;
                    break;
                }
            }
        }
        // A new event starts at PLANNED 1, the floor plannedMinimum gives events; resources keep
        // 0.
        m_planned = eventMode() ? 1 : 0;
        m_locked = false;
        m_saved.clear();
    }
    m_left = m_saved;
    // Kept for selectable(), which tests each candidate resource against the edited event's
    // occupancy without reading it again.
    m_eventMap = eventMode() ? occupancyOf(m_d, c) : OccupancyMap{};
    rebuildRight();
    // Schedule mode survives a reload only while a schedule can be shown for the code just loaded.
    if (m_scheduling && !scheduleAvailable())
        m_scheduling = false;
    if (m_scheduling)
        loadSchedule();
}

// ---- Fields ---------------------------------------------------------------------------------

void CollectionsEditor::setCodeText(std::string_view text)
{
    // Input is cut to CodeLength characters, and only a real difference marks the editor changed,
    // so retyping the same text keeps m_changed as it was.
    std::string cut(text.substr(0, CodeLength));
    if (cut != m_codeText) {
        m_codeText = std::move(cut);
        m_changed = true;
    }
}

void CollectionsEditor::setNameText(std::string_view text)
{
    std::string cut(text.substr(0, NameLength));
    if (cut != m_nameText) {
        m_nameText = std::move(cut);
        m_changed = true;
    }
}

void CollectionsEditor::setCategory(int category)
{
    // Values outside 1..MaxCategories, and the current value, are ignored without marking a
    // change.
    if (category >= 1 && category <= MaxCategories && category != m_category) {
        m_category = category;
        m_changed = true;
        rebuildRight();
    }
}

std::string CollectionsEditor::nameCompletion(std::string_view typed) const
{
    // Offers the full name of the first other code of the edited kind, in table order, whose name
    // starts with the typed text and is longer than it; three or fewer typed characters offer
    // nothing, and codes whose text is a single space are skipped.
    if (typed.size() <= 3)
        return {};
    for (int k = 1; k <= m_d.codeCount; ++k) {
        const auto c = static_cast<CodeId>(k);
        const CodeRecord &r = m_d.codes[c];
        if (c == m_code || r.isEvent() != eventMode() || r.code.view() == " ")
            continue;
        if (r.name.view().size() > typed.size() && r.name.view().starts_with(typed))
            return r.name.str();
    }
    return {};
}

void CollectionsEditor::enterNameField()
{
    // Only the first entry into a new code's name field copies the code text in as the starting
    // name; later entries keep what the user typed.
    if (m_code != 0 || m_nameEntered)
        return;
    m_nameEntered = true;
    m_nameText = m_codeText;
    // The reminder shows when the next code would make the count a multiple of 200, e.g. with 199
    // codes stored, and only while the data set has unsaved changes.
    if (m_d.modified && (m_d.codeCount + 1) % 200 == 0)
        m_p.infoDlg("You have added some new codes.\nPlease remember to save your data regularly "
                    "on disk.");
}

std::string CollectionsEditor::namePrompt() const
{
    return m_code == 0 ? fill("Enter a name for \"{}\"", m_codeText) : std::string();
}

std::vector<CategoryChoice> CollectionsEditor::categoryChoices() const
{
    // Counts codes of the edited kind per category; categoryOf results are clamped to
    // 0..MaxCategories, so uncategorised codes land in slot 0, which is never listed.
    std::array<int, MaxCategories + 1> counts{};
    for (int c = 1; c <= m_d.codeCount; ++c) {
        const auto code = static_cast<CodeId>(c);
        if (validCode(m_d, code) && m_d.codes[code].isEvent() == eventMode())
            ++counts[static_cast<std::size_t>(std::clamp(categoryOf(m_d, code), 0, MaxCategories))];
    }
    std::vector<CategoryChoice> out;
    for (int k = 1; k <= MaxCategories; ++k) {
        std::string name = categoryLabel(m_d, eventMode(), k);
        // Unnamed categories are listed only when they are the current one, and then by number,
        // e.g. "7 (3)" for an unnamed category 7 holding three codes.
        if (name.empty() && k != m_category)
            continue;
        if (name.empty())
            name = std::to_string(k);
        out.push_back({k, fill("{} ({})", name, counts[static_cast<std::size_t>(k)])});
    }
    return out;
}

int CollectionsEditor::plannedMinimum() const
{
    // New codes and resources get only the floor: 1 for an event, 0 for a resource. An existing
    // event cannot go below its allocated periods, or, in a one-week calendar, below its scheduled
    // ones, and never below 1; e.g. endWeek 1 and 4 scheduled give 4.
    if (!eventMode() || m_code == 0)
        return eventMode() ? 1 : 0;
    const CodeRecord &r = m_d.codes[m_code];
    const int weeks = m_d.calendarRange.endWeek;
    return std::max(1, weeks <= 1 ? int{r.scheduled} : int{r.allocated});
}

int CollectionsEditor::plannedMaximum() const
{
    const SlotCoding &c = m_d.coding;
    // The number of slots the coding allows, weeks times days times bells, at least 1; e.g. 1
    // week, 5 days and 8 bells give 40.
    return std::max(1, c.weekLimit * c.dayLimit * c.bellLimit);
}

bool CollectionsEditor::setPlanned(int value)
{
    // Resources have no PLANNED value here, so the call is refused.
    if (!eventMode())
        return false;
    if (value < plannedMinimum()) {
        const CodeRecord &r = m_d.codes[m_code];
        // The warning is skipped for values below 1 and in a one-week calendar, but the value is
        // raised to the minimum in every case.
        if (value >= 1 && m_d.calendarRange.endWeek > 1)
            m_p.warnDlg(fill("You cannot enter here a number smaller than the number of "
                             "already allocated ({}) or scheduled ({}) periods.\n"
                             "Right-click to show selections to erase or reduce these "
                             "periods first.",
                             r.allocated, r.scheduled));
        value = plannedMinimum();
    }
    value = std::min(value, plannedMaximum());
    if (value != m_planned) {
        m_planned = value;
        m_changed = true;
    }
    return value == m_planned;
}

void CollectionsEditor::setLocked(bool on)
{
    if (eventMode() && on != m_locked) {
        m_locked = on;
        m_changed = true;
    }
}

// ---- Lists ----------------------------------------------------------------------------------

std::vector<CodeId> CollectionsEditor::otherKindCodes() const
{
    // The other kind's list without its count slot: entries 1..list[0], in list order.
    const auto &list = eventMode() ? m_d.resourceList : m_d.eventList;
    return {list.begin() + 1, list.begin() + 1 + list[0]};
}

// Decides whether linking `other` would put the two codes in the same slot. Codes already linked,
// new codes, unscheduled events and, when editing a resource, a resource flagged without timetable
// pass at once; otherwise the event's and the resource's occupancy maps are compared, and the
// first shared cell and the number of shared cells go out through why.
bool CollectionsEditor::selectable(CodeId other, UnselectableCode *why) const
{
    // A code already linked in the data set shares its slots with this one by that very link.
    if (contains(m_saved, other))
        return true;
    OccupancyMap eventMap, resourceMap;
    if (eventMode()) {
        if (m_code == 0 || m_d.codes[m_code].scheduled == 0)
            return true;
        resourceMap = occupancyOf(m_d, other);
        eventMap = m_eventMap;
    } else {
        if (m_code == 0 || (m_d.codes[m_code].flags & NoTimetableBit))
            return true;
        eventMap = occupancyOf(m_d, other);
        resourceMap = occupancyOf(m_d, m_code);
    }
    int shared = 0;
    // A CellPos that tests false means the two maps share no cell.
    const CellPos first = findFirstConflict(eventMap, resourceMap, 1, &shared);
    if (!first)
        return true;
    if (why != nullptr)
        *why = {other, first, shared};
    return false;
}

void CollectionsEditor::rebuildRight()
{
    // Recomputes the right list from scratch: codes of the other kind not on the left and within
    // the category filter (0 shows every category), split into selectable codes and reasons for
    // the others.
    m_right.clear();
    m_unselectable.clear();
    for (const CodeId c : otherKindCodes()) {
        if (contains(m_left, c) || (m_filter != 0 && categoryOf(m_d, c) != m_filter))
            continue;
        UnselectableCode why;
        if (selectable(c, &why))
            m_right.push_back(c);
        else if (m_unselectable.size() < MaxUnselectable)
            m_unselectable.push_back(why);
    }
}

void CollectionsEditor::setFilter(int category)
{
    // 0 turns the filter off; other values are clamped to MaxCategories.
    m_filter = std::clamp(category, 0, MaxCategories);
    rebuildRight();
}

// Adds codes that are on the right list, not yet on the left and still selectable. An event
// inserts its resources from position on and stops at MaxMembers; a resource appends events and
// then reorders them to event list order. The count added also goes into m_linked for the info
// line.
int CollectionsEditor::add(const std::vector<CodeId> &codes, std::size_t position)
{
    // A position past the end appends.
    position = std::min(position, m_left.size());
    int added = 0;
    for (const CodeId c : codes) {
        if (!contains(m_right, c) || contains(m_left, c))
            continue;
        if (eventMode() && m_left.size() >= MaxMembers)
            break;
        if (!selectable(c, nullptr))
            continue;
        // position++ keeps added resources in the order given: adding A and B at 2 puts A at 2 and
        // B at 3.
        if (eventMode())
            m_left.insert(m_left.begin() + static_cast<std::ptrdiff_t>(position++), c);
        else
            m_left.push_back(c);
        ++added;
    }
    if (added > 0) {
        if (!eventMode()) {
            // Keep the events in event list order.
            std::vector<CodeId> ordered;
            for (const CodeId e : otherKindCodes())
                if (contains(m_left, e))
                    ordered.push_back(e);
            m_left = std::move(ordered);
        }
        m_linked += added;
        m_changed = true;
        rebuildRight();
    }
    return added;
}

int CollectionsEditor::remove(const std::vector<CodeId> &codes)
{
    const auto before = m_left.size();
    // Codes not on the left are ignored, and the right list is rebuilt only when something was
    // removed.
    std::erase_if(m_left, [&](CodeId c) { return contains(codes, c); });
    const int removed = static_cast<int>(before - m_left.size());
    if (removed > 0) {
        m_changed = true;
        rebuildRight();
    }
    return removed;
}

bool CollectionsEditor::swap(std::size_t index, CodeId by)
{
    // Replaces the left entry at index by a code from the right list; rebuildRight then offers the
    // replaced code on the right again if it is selectable.
    if (index >= m_left.size() || !contains(m_right, by) || !selectable(by, nullptr))
        return false;
    m_left[index] = by;
    m_changed = true;
    rebuildRight();
    return true;
}

void CollectionsEditor::clearAll()
{
    if (m_left.empty())
        return;
    m_left.clear();
    m_changed = true;
    rebuildRight();
}

void CollectionsEditor::sort()
{
    if (!eventMode())
        return;
    // Only an event's resources are sorted: invalid codes are dropped, then entries sort by their
    // raw flags value, which holds the category bit among others, and then by code text;
    // stable_sort keeps equal entries in their order.
    auto sorted = m_left;
    std::erase_if(sorted, [&](CodeId c) { return !validCode(m_d, c); });
    std::stable_sort(sorted.begin(), sorted.end(), [&](CodeId a, CodeId b) {
        const CodeRecord &x = m_d.codes[a];
        const CodeRecord &y = m_d.codes[b];
        if (x.flags != y.flags)
            return x.flags < y.flags;
        return x.code.str() < y.code.str();
    });
    if (sorted != m_left) {
        m_left = std::move(sorted);
        m_changed = true;
    }
}

bool CollectionsEditor::moveUp(std::size_t index)
{
    // Order matters only for an event's resources; a resource's events stay in event list order.
    if (!eventMode() || index == 0 || index >= m_left.size())
        return false;
    std::swap(m_left[index - 1], m_left[index]);
    m_changed = true;
    return true;
}

bool CollectionsEditor::moveDown(std::size_t index)
{
    // Moving down at index i is moving up the entry at i + 1; the first test keeps i + 1 in range.
    return index + 1 < m_left.size() && moveUp(index + 1);
}

std::string CollectionsEditor::copy(const std::vector<CodeId> &codes)
{
    // Writes the selected left entries, in left order, as tab-separated lines ending in CR LF:
    // code, name, category, and for a resource's events also PLANNED; paste reads back only the
    // first field.
    std::string text;
    int n = 0;
    for (const CodeId c : m_left) {
        if (!contains(codes, c))
            continue;
        const CodeRecord &r = m_d.codes[c];
        text += fill("{}\t{}\t{}", r.code.str(), r.name.str(), categoryOf(m_d, c));
        if (!eventMode())
            text += fill("\t{}", r.planned);
        text += "\r\n";
        ++n;
    }
    if (eventMode())
        m_p.infoDlg(fill("{} resource(s) of this event were copied to the Clipboard.\n\n"
                         "You can now select another event and paste them to it.",
                         n),
                    0, 1040);
    else
        m_p.infoDlg(fill("{} event(s) of this resource were copied to the Clipboard.\n\n"
                         "You can now select another resource and paste them to it.",
                         n),
                    0, 1040);
    return text;
}

std::string CollectionsEditor::cut(const std::vector<CodeId> &codes)
{
    std::string text = copy(codes);
    remove(codes);
    return text;
}

int CollectionsEditor::paste(std::string_view text)
{
    // Takes the text before the first tab of each line, trimmed, as a code; lines are split at LF
    // only.
    std::vector<CodeId> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::string field = trim(line.substr(0, line.find('\t')));
        if (field.empty())
            continue;
        const CodeId c = findCode(m_d, field);
        // Unknown codes, codes of the edited kind, codes already linked and repeats are skipped,
        // and at most MaxMembers are gathered; add() then applies its own tests, so the message
        // may report fewer added than found.
        if (c == 0 || m_d.codes[c].isEvent() == eventMode() || contains(m_left, c) ||
            contains(found, c))
            continue;
        found.push_back(c);
        if (found.size() >= MaxMembers)
            break;
    }
    const int added = add(found);
    m_p.infoDlg(fill("{} of {} {}(s) were added to this {} from the Clipboard.", added,
                     found.size(), otherWord(), kindWord()));
    return added;
}

// ---- Texts ----------------------------------------------------------------------------------

std::string CollectionsEditor::caption() const
{
    // The share of free code slots in whole percent: with three quarters of MaxCodes used, 100 -
    // 75 gives 25.
    if (m_code == 0)
        return fill("Create a new {} ({}% of codes left)", kindWord(),
                    100 - 100 * m_d.codeCount / MaxCodes);
    return fill("Edit {} \"{} {}\" ?", kindWord(), m_d.codes[m_code].code.str(),
                m_d.codes[m_code].name.str());
}

std::string CollectionsEditor::leftTitle() const
{
    if (eventMode())
        return m_left.empty() ? "This event does not have any resources"
                              : fill("Resources of this event ({}):", m_left.size());
    return m_left.empty() ? fill("None of the {} events use this resource", int{m_d.eventList[0]})
                          : fill("Events using this resource ({}):", m_left.size());
}

std::string CollectionsEditor::rightTitle() const
{
    // Counts the selectable codes against all codes of the other kind, those already linked
    // included.
    return fill("All selectable {}s ({} out of {}):", otherWord(), m_right.size(),
                otherKindCodes().size());
}

std::string CollectionsEditor::unselectableTitle() const
{
    if (m_unselectable.empty())
        return {};
    return fill("Why {} out of {} {}s are unselectable?", m_unselectable.size(),
                otherKindCodes().size(), otherWord());
}

std::string CollectionsEditor::leftHint() const
{
    if (!m_left.empty())
        return {};
    std::string hint = eventMode() ? "This event does not have any resources yet"
                                   : "This resource is not attached to any events yet";
    if (!m_right.empty())
        hint += " - click the [Add] button to add one";
    return hint;
}

std::string CollectionsEditor::rightHint() const
{
    // A full event list comes first, then the unselectable notice; the hint about an empty right
    // list shows only when neither applies.
    if (eventMode() && m_left.size() >= MaxMembers)
        return fill("The resource list is full (maximum is {})", MaxMembers);
    if (!m_unselectable.empty())
        return fill("Click the [Conflicts] button to see why {} out of {} {}s are "
                    "unselectable.",
                    m_unselectable.size(), otherKindCodes().size(), otherWord());
    if (!m_right.empty())
        return {};
    std::string hint = eventMode() ? "No resources available" : "No events available";
    if (otherKindCodes().empty())
        hint += eventMode() ? " - create resources in Resources view"
                            : " - create events in Events view";
    return hint;
}

std::optional<SeatsPanel> CollectionsEditor::seatsPanel() const
{
    // Shown only for an event with at least one linked resource whose name contains '#'. all sums
    // seats() of every linked resource and capacity sums seats() with the rooms category; required
    // is all - capacity and extra is capacity - required, e.g. 55 in all and 30 through the rooms
    // category give required 25 and extra +5.
    if (!eventMode())
        return std::nullopt;
    bool tagged = false;
    int all = 0, capacity = 0;
    for (const CodeId c : m_left) {
        if (!validCode(m_d, c))
            continue;
        tagged = tagged || m_d.codes[c].name.view().find('#') != std::string_view::npos;
        all += seats(m_d, c);
        capacity += seats(m_d, c, m_d.roomsCategory);
    }
    if (!tagged)
        return std::nullopt;
    const int required = all - capacity;
    SeatsPanel panel;
    panel.extra = capacity - required;
    // A positive extra gets an explicit '+'; a negative one carries its own sign and zero shows as
    // "SEATS 0".
    panel.text = fill("SEATS {}{}", panel.extra > 0 ? "+" : "", panel.extra);
    panel.hint = panel.extra < 0 ? fill("This event requires {} more seats", -panel.extra)
                                 : fill("This event has {} extra seats", panel.extra);
    if (capacity > 0)
        panel.hint += fill(" (room capacity ={} seats, required ={} seats)", capacity, required);
    return panel;
}

bool CollectionsEditor::nothingToLink() const
{
    return otherKindCodes().empty();
}

std::string CollectionsEditor::infoLine() const
{
    if (nothingToLink())
        return "You should first create at least one resource and event to be able to connect "
               "them.";
    // m_created counts codes created and m_linked links added over the editor's whole life;
    // created codes are reported as events or as resources by the current mode.
    const int events = eventMode() ? m_created : 0;
    const int resources = eventMode() ? 0 : m_created;
    return fill("{} events, {} resources and {} connections created.", events, resources, m_linked);
}

// ---- Category names -------------------------------------------------------------------------

bool CollectionsEditor::renameCategory(bool events, int category)
{
    // Works on the raw '$'-separated list: splits it into items, pads with empty items up to the
    // category, keeps any letter-and-colon prefix and replaces only the name; a cancelled, empty
    // or unchanged answer leaves the lists as they are.
    if (category < 1 || category > MaxCategories)
        return false;
    const std::string list((events ? m_d.eventCategories : m_d.resourceCategories).view());
    // Items "L:Name$": the letter stays, the name changes.
    std::vector<std::string> items;
    for (std::size_t at = 0; at < list.size();) {
        // min with size turns a missing '$' (npos) into the end of the text, so a last item
        // without its '$' is still taken.
        const std::size_t end = std::min(list.find('$', at), list.size());
        items.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    // Example: renaming category 4 in a list "A$B$" gives "A$B$$Name$", with an empty item 3 in
    // between.
    while (static_cast<int>(items.size()) < category)
        items.emplace_back();
    std::string &item = items[static_cast<std::size_t>(category - 1)];
    const std::size_t colon = item.find(':');
    const std::string prefix = colon == std::string::npos ? "" : item.substr(0, colon + 1);
    const std::string old = colon == std::string::npos ? item : item.substr(colon + 1);
    const auto answer =
        m_p.input("Rename category", fill("Enter a new name for the category \"{}\":", old), old,
                  ListLength, "$:");
    if (!answer || trim(*answer).empty() || trim(*answer) == old)
        return false;
    item = prefix + trim(*answer);
    std::string rebuilt;
    for (const std::string &i : items)
        rebuilt += i + "$";
    // setCategoryLists takes all three lists at once, so the unchanged ones are passed back as
    // they are; a false result leaves the old names in place.
    if (!setCategoryLists(m_d, events ? rebuilt : m_d.eventCategories.view(),
                          events ? m_d.resourceCategories.view() : rebuilt,
                          m_d.bookingKinds.view())) {
        m_p.warnDlg("The category names are too long together: the name was not changed.");
        return false;
    }
    return true;
}

// ---- Commit ---------------------------------------------------------------------------------

std::vector<LinkClash> CollectionsEditor::pendingClashes() const
{
    // For an event, each newly added resource with timetables is tested against the event's stored
    // occupancy, and occupantAt names that resource's event already holding the first shared cell,
    // 0 for a booking; new or unscheduled events give no clash.
    std::vector<LinkClash> clashes;
    if (eventMode()) {
        if (m_code == 0 || m_d.codes[m_code].scheduled == 0)
            return clashes;
        const OccupancyMap eventMap = occupancyOf(m_d, m_code);
        for (const CodeId r : m_left) {
            if (!validCode(m_d, r) || contains(m_saved, r) || (m_d.codes[r].flags & NoTimetableBit))
                continue;
            int shared = 0;
            const CellPos first = findFirstConflict(eventMap, occupancyOf(m_d, r), 1, &shared);
            if (first)
                clashes.push_back({r, m_code, occupantAt(m_d, r, first), first, shared});
        }
        return clashes;
    }

    // The resource as it will be stored: a category without timetables makes it clash with
    // nothing.
    const bool sameCategory = m_code != 0 && categoryOf(m_d, m_code) == m_category;
    // A resource staying in its category keeps its stored flag; when the category changes, bit k
    // of the resource no-timetable mask decides for category k.
    const bool noTimetable = sameCategory
                                 ? (m_d.codes[m_code].flags & NoTimetableBit) != 0
                                 : (m_d.noTimetableMasks[ResourceMasks] & (1u << m_category)) != 0;
    const auto added = [&](CodeId e) { return validCode(m_d, e) && !contains(m_saved, e); };
    // No check is needed when no new event is linked.
    if (noTimetable || std::none_of(m_left.begin(), m_left.end(), added))
        return clashes;

    // The resource's own bookings, expanded from its weekly allocation; empty for a new resource.
    OccupancyMap bookings;
    if (m_code != 0) {
        WeekAllocation wa;
        reloadWeekAllocation(m_d, m_code, wa);
        expandSchedule(m_d, wa, bookings, true);
    }
    // One map per left entry, empty for invalid codes, built once so the pair loop below reuses
    // them.
    std::vector<OccupancyMap> maps;
    maps.reserve(m_left.size());
    for (const CodeId e : m_left)
        maps.push_back(validCode(m_d, e) ? occupancyOf(m_d, e) : OccupancyMap{});
    // Each new event is tested against the resource's bookings (other 0) and against every other
    // linked event: two new events are tested once, when j is above i, and kept events against
    // each new one.
    for (std::size_t i = 0; i < m_left.size(); ++i) {
        const CodeId e = m_left[i];
        if (!added(e))
            continue;
        int shared = 0;
        if (const CellPos first = findFirstConflict(maps[i], bookings, 1, &shared); first)
            clashes.push_back({m_code, e, 0, first, shared});
        for (std::size_t j = 0; j < m_left.size(); ++j) {
            const CodeId o = m_left[j];
            // Two new events meet once; events the resource keeps meet each new one.
            if (j == i || !validCode(m_d, o) || (added(o) && j < i))
                continue;
            if (const CellPos first = findFirstConflict(maps[i], maps[j], 1, &shared); first)
                clashes.push_back({m_code, e, o, first, shared});
        }
    }
    return clashes;
}

// Names the clashes the pending links would make and asks whether to store them anyway; true
// when there are none or the user wants them.
bool CollectionsEditor::acceptClashes()
{
    const std::vector<LinkClash> clashes = pendingClashes();
    if (clashes.empty())
        return true;
    // At most ten clashes are named, then a count of the rest; e.g. 13 clashes show 10 lines and
    // "... and 3 more clash(es)".
    constexpr std::size_t Shown = 10;
    std::string text = "These links make clashes in the timetables:\n";
    for (std::size_t k = 0; k < std::min(Shown, clashes.size()); ++k) {
        const LinkClash &c = clashes[k];
        const std::string resource =
            c.resource != 0 ? m_d.codes[c.resource].code.str() : m_codeText;
        const std::string other =
            c.other != 0 ? fill("\"{}\"", m_d.codes[c.other].code.str()) : "a booking";
        text += fill("- \"{}\": \"{}\" meets {} in week {}, {} bell {}", resource,
                     m_d.codes[c.event].code.str(), other, c.first.week,
                     formatDayBell(m_d, c.first.day, 0, 1), c.first.bell);
        // shared counts every common cell, the first of which is named, so 4 gives " (and 3 more
        // slot(s))".
        if (c.shared > 1)
            text += fill(" (and {} more slot(s))", c.shared - 1);
        text += "\n";
    }
    if (clashes.size() > Shown)
        text += fill("... and {} more clash(es)\n", clashes.size() - Shown);
    text += "\nStore these links anyway [Yes] or go back without storing them [No]?";
    return m_p.destructiveDlg(text);
}

// Asks until the code is one that can be stored: not empty, not the one-space removal marker,
// not another code's. False when the user gives up.
bool CollectionsEditor::acceptCode(std::string &text)
{
    // Each rejection shows the problem, then asks again with the rejected text as default; a
    // cancelled input returns false, and on true text holds the last trimmed value.
    for (;;) {
        text = trim(text);
        std::string problem;
        if (text.empty())
            problem = fill("The code of a {} cannot be empty.", kindWord());
        else if (const CodeId other = findCode(m_d, text, 0, m_code); other != 0)
            problem = fill("Code \"{}\" is already used in\n{} ({})\n - please input "
                           "another code.",
                           text, m_d.codes[other].name.str(), categoryName(m_d, other));
        if (problem.empty())
            return true;
        m_p.warnDlg(problem);
        const auto answer = m_p.input(
            "New code", fill("Enter new code for \"{}\":", m_nameText.empty() ? text : m_nameText),
            text, CodeLength);
        if (!answer)
            return false;
        text = *answer;
    }
}

// Checks run in order: code text, room in the code table, clashes, then loss of an event's
// periods; any refusal returns Abandoned before the data set is touched. Only then is the code
// created or updated and its links written, after which lists and totals are recounted and the
// stored code is reloaded.
CommitResult CollectionsEditor::commit()
{
    std::string text = m_codeText;
    if (!acceptCode(text))
        return CommitResult::Abandoned;
    // Only a new code needs a free slot in the table.
    if (m_code == 0 && m_d.codeCount >= MaxCodes) {
        m_p.warnDlg(fill("The code table is full ({} codes): the new {} cannot be stored.",
                         MaxCodes, kindWord()));
        return CommitResult::Abandoned;
    }
    if (!acceptClashes())
        return CommitResult::Abandoned;
    // An event without resources loses its weekly periods and its schedule: ask before that.
    if (eventMode() && m_code != 0 && m_left.empty() && !m_saved.empty()) {
        // Asked only when the event had links before, has none now, and holds allocated or
        // scheduled periods.
        const CodeRecord &r = m_d.codes[m_code];
        if ((r.allocated > 0 || r.scheduled > 0) &&
            !m_p.sureDestructiveDlg(fill("to remove all resources of \"{}\" and with them its {} "
                                         "allocated "
                                         "and {} scheduled period(s)",
                                         r.code.str(), r.allocated, r.scheduled)))
            return CommitResult::Abandoned;
    }
    m_codeText = text;
    // A new code whose name field was never entered, and left empty, takes the code text as its
    // name.
    if (m_code == 0 && !m_nameEntered && m_nameText.empty())
        m_nameText = m_codeText;

    // Codes are held by their text across the insertion, which may renumber the table.
    std::vector<std::string> linked;
    for (const CodeId c : m_left)
        if (validCode(m_d, c))
            linked.emplace_back(m_d.codes[c].code.str());

    // Used only when creating a code: its category bit, plus the event and lock bits for an event,
    // or the no-timetable bit for a resource whose category's mask bit is set.
    std::uint16_t flags = categoryBit(m_category);
    if (eventMode())
        flags |= static_cast<std::uint16_t>(IsEventBit | (m_locked ? LockedBit : 0));
    else if (m_d.noTimetableMasks[ResourceMasks] & (1u << m_category))
        flags |= NoTimetableBit;

    CodeId c = m_code;
    if (c == 0) {
        CodeRecord record;
        record.code.assign(text);
        record.name.assign(m_nameText);
        record.flags = flags;
        record.planned = static_cast<std::uint16_t>(m_planned);
        // m_insertAt is clamped to 0..codeCount + 1; insertCode returns the new position, 0 when
        // the code could not be stored.
        const int position = insertCode(m_d, std::clamp(m_insertAt, 0, m_d.codeCount + 1), record);
        if (position == 0) {
            m_p.warnDlg(fill("The new {} \"{}\" could not be stored.", kindWord(), text));
            return CommitResult::Abandoned;
        }
        c = static_cast<CodeId>(position);
        ++m_created;
    } else {
        if (text != m_d.codes[c].code.str())
            renameCode(m_d, m_d.codes[c].code.str(), text);
        setCodeName(m_d, c, m_nameText);
        // The engine's operations change the fields, so the recount and the modified flag
        // follow the one path every command takes.
        if (categoryOf(m_d, c) != m_category)
            setCodesCategory(m_d, {c}, m_category);
        if (eventMode() && isLockedCode(m_d, c) != m_locked)
            setLock(m_d, c, m_locked ? LockMode::Lock : LockMode::Unlock);
        if (eventMode() && m_d.codes[c].planned != m_planned) {
            // Weekly periods above the new PLANNED are trimmed, latest weeks first, before the
            // value itself is set.
            lowerAllocation(m_d, c, m_planned);
            setCodePlanned(m_d, c, m_planned);
        }
    }

    // Ids are looked up again by their text; a text no longer found drops that link.
    std::vector<CodeId> members;
    for (const auto &t : linked)
        if (const CodeId id = findCode(m_d, t); id != 0)
            members.push_back(id);

    int skipped = 0;
    if (eventMode()) {
        // Written only when the list differs from the stored one; a failed store brings a warning
        // and the commit goes on.
        if (members != membersOf(m_d, c) && !storeMembers(m_d, c, members)) {
            m_p.warnDlg("The collection list is full: the resources of this event could not be "
                        "stored.");
        }
        // Covers the case the earlier confirmation asked about: an event left without resources.
        if (members.empty())
            removeLecturesOf(m_d, c);
    } else {
        // For a resource, each event's collection is rewritten only where membership changes: the
        // resource is taken out of events no longer wanted and appended to wanted ones with room;
        // events already at MaxMembers are counted in skipped.
        for (int i = 1; i <= m_d.eventList[0]; ++i) {
            const CodeId e = m_d.eventList[static_cast<std::size_t>(i)];
            auto current = membersOf(m_d, e);
            const bool has = contains(current, c);
            const bool wanted = contains(members, e);
            if (has && !wanted) {
                std::erase(current, c);
                storeMembers(m_d, e, current);
            } else if (wanted && !has) {
                if (current.size() >= MaxMembers) {
                    ++skipped;
                    continue;
                }
                current.push_back(c);
                storeMembers(m_d, e, current);
            }
        }
    }
    // The stored code is found again by its text after rebuildLists and the recounts, as the links
    // were above.
    const std::string code = m_d.codes[c].code.str();
    ++m_commits;
    m_storedCode = code;
    // Only the first new code goes where it was asked; the editor now holds a stored one.
    m_insertAt = 0;
    rebuildLists(m_d);
    // Totals for every code from 1 to codeCount, then the resource totals, so the reloaded fields
    // show recounted values.
    totals(m_d, 1, m_d.codeCount);
    allResourceTotals(m_d);
    load(findCode(m_d, code), m_category);

    if (skipped > 0)
        m_p.warnDlg(fill("{} event(s) already have {} resources: the resource was not "
                         "added to them.",
                         skipped, MaxMembers));
    // A stored event with no resources, while resources exist, can keep the dialog open (KeepOpen)
    // so the user adds them now.
    if (eventMode() && m_left.empty() && !otherKindCodes().empty()) {
        const bool now = m_p.yesNoDlg(
            "You should add at least one resource to this event before you can schedule it.\n\n"
            "Select the resource(s) from the box on the right and click the [Add] button.\n\n"
            "Do you want to add them now [Yes] or later [No]?");
        if (now)
            return CommitResult::KeepOpen;
    }
    return CommitResult::Stored;
}

void CollectionsEditor::cancel()
{
    // Discards edits by reloading the stored code, the current category serving as the new-code
    // default; with m_code 0 this resets to a fresh placeholder.
    load(m_code, m_category);
}

bool CollectionsEditor::step(int direction)
{
    // Pending changes are committed or dropped as the user answers; a commit ending in anything
    // but Stored (abandoned or kept open) cancels the move and returns false.
    if (m_changed) {
        if (m_p.yesNoDlg("Do you accept these changes?")) {
            if (commit() != CommitResult::Stored)
                return false;
        } else {
            cancel();
        }
    }
    const int n = m_d.codeCount;
    // An empty table leaves nothing to step to.
    if (n == 0)
        return true;
    // Codes are numbered 1..n and the walk wraps around; from a new code, forward starts at 0 so
    // the first step lands on 1, and backward starts at 1 so it lands on n.
    int at = m_code == 0 ? (direction > 0 ? 0 : 1) : m_code;
    for (int k = 0; k < n; ++k) {
        // Example with n = 5: at 5 forward gives (5 - 1 + 1 + 5) % 5 + 1 = 1, and at 1 backward
        // gives (1 - 1 - 1 + 5) % 5 + 1 = 5. Codes of the other kind are skipped; after n tries
        // without one of this kind, the editor stays where it is and returns true.
        at = (at - 1 + (direction > 0 ? 1 : -1) + n) % n + 1;
        if (m_d.codes[static_cast<std::size_t>(at)].isEvent() == eventMode()) {
            load(static_cast<CodeId>(at), m_category);
            return true;
        }
    }
    return true;
}

} // namespace quivra
