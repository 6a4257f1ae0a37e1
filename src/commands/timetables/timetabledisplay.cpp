/*
 * Builds the display grid of one timetable for one week: fillTimetableCells clears a
 * TimetableCells, copies each cell's code, booking name, hidden second code, colour, hand-given
 * room and comment mark from the week timetable, and then composes every cell's text. When the
 * grid shows the session's master timetable for the session's week, the current event's fit, cell
 * indicators, move starts and swap partners are marked first, so the text can show them. Cell
 * display options are a bit set plus a code mode, read from and written back to the settings
 * preferences. cellHint builds the hover text of one master cell, and the remaining functions show
 * the action counters and the one-time indicator tip.
 */
#include "commands/timetables/timetabledisplay.h"

#include "commands/timetables/timetablemoves.h"

#include "commands/textfill.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/gaps.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/textutil.h"

#include <algorithm>
#include <map>

namespace quivra {
namespace {

std::string bookingName(const ScheduleData &d, CellWord w)
{
    // Event bookings name the first three kinds, resource bookings the next three.
    const int kind = std::clamp(cellKind(w), 1, 3);
    const int item = (cellLectureWord(w) & LectureEventBit) ? kind : kind + 3;
    // Resource bookings use list items 4..6. Kind 2 without the event bit looks up item 5; if that
    // name is empty it falls back to item 2, and then to "Booking 2". A kind outside 1..3 is first
    // clamped into that range.
    std::string name = listItem(d.bookingKinds.view(), item);
    if (name.empty())
        name = listItem(d.bookingKinds.view(), kind);
    return name.empty() ? "Booking " + std::to_string(kind) : name;
}

// The room given to event e by hand at the slot, 0 when none.
CodeId manualRoomOf(const ScheduleData &d, int week, int day, int bell, CodeId e)
{
    // The room is read only when the found index is above 0; any other result yields 0.
    const int k = findTriple(d, week, day, bell, 0, 0, e);
    return k > 0 ? manualTriple(d, k).room : 0;
}

bool hasComment(const ScheduleData &d, int week, CodeId code, int day, int bell)
{
    // Comments are matched by the timetable's code text, and an index of 0 or more means one
    // exists.
    return findComment(d, week, d.codes[code].code.view(), day, bell).index >= 0;
}

// The current event's block at the session's current cell, if the cell holds one.
MasterBlock currentBlock(const ScheduleData &d, const TimetablesSession &s)
{
    // A block of another event at this cell gives an empty block, which tests false.
    const MasterBlock block = blockAt(d, s, s.current().day, s.current().bell);
    return block && block.event == s.event() ? block : MasterBlock{};
}

// Where the block could start instead: every position whose cells all score above 0 for its
// event with the block itself taken out; its own position is left out.
void markMoveStarts(const ScheduleData &d, TimetablesSession &s, MasterBlock block,
                    TimetableCells &out)
{
    WeekMatrix &m = s.matrix();
    FreeCells f;
    // The block is taken out only while its free cells are scored and is then entered again at the
    // same place, so the matrix ends as it began. Without the second call the block would stay
    // removed.
    m.probeErase(block.event, block.day, block.bell, block.length);
    freeCellScores(d, m, block.event, s.weights, f);
    m.probeEnter(block.event, block.day, block.bell, block.length);
    // The bell loop stops where the block still fits. With 8 bells and length 2, the possible
    // starts are bells 1..7, and a start counts when the free run from it covers the whole length.
    for (int day = 1; day <= out.days; ++day)
        for (int bell = 1; bell + block.length - 1 <= out.bells; ++bell)
            if (f.run[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)] >=
                    block.length &&
                !(day == block.day && bell == block.bell))
                out.at(day, bell).moveStart = true;
}

void markSwapPartners(const ScheduleData &d, TimetablesSession &s, MasterBlock block,
                      TimetableCells &out)
{
    // Each partner's start cell keeps its score; cellText later shows it relative to 100.
    for (const ScoredSwap &swap : scoredSwapPartners(d, s, block))
        out.at(swap.partner.day, swap.partner.bell).swapScore = swap.score;
}

void markCurrentEvent(const ScheduleData &d, TimetablesSession &s, const CellDisplayOptions &o,
                      TimetableCells &out)
{
    const CodeId e = s.event();
    const WeekMatrix &m = s.matrix();
    const int master = s.masterRow();
    // An event that is absent from the week's matrix leaves the grid without any current-event
    // marks.
    if (!m.event(e))
        return;
    out.event = e;
    const FreeCells f = s.scoresOf(d, e);
    std::vector<std::uint16_t> scratch;
    const auto rows = m.rowsOf(d, e, scratch);
    // This is the word that the event's own periods carry, so the indicator count skips cells that
    // hold this same event.
    const CellWord own = static_cast<CellWord>(e | LectureEventBit);
    for (int day = 1; day <= out.days; ++day)
        for (int bell = 1; bell <= out.bells; ++bell) {
            TimetableCell &cell = out.at(day, bell);
            // Only empty master cells get a fit: Free when the event's score there is above 0,
            // otherwise Blocked.
            if (m.cell(master, day, bell) == 0)
                cell.fit =
                    f.score[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)] > 0
                        ? TimetableCell::Fit::Free
                        : TimetableCell::Fit::Blocked;
            if (!o.on(CellOption::Indicators))
                continue;
            // Each other timetable row of the event that is busy at this cell with something else
            // adds one to the cell's indicator count.
            for (const std::uint16_t row : rows) {
                const CellWord w = m.cell(row, day, bell);
                if (static_cast<int>(row) != master && w != 0 && cellLectureWord(w) != own)
                    ++cell.indicators;
            }
        }
    // Move and swap marks need the current cell to hold the current event's block.
    const MasterBlock block = currentBlock(d, s);
    if (!block)
        return;
    if (o.on(CellOption::MoveOptions))
        markMoveStarts(d, s, block, out);
    if (o.on(CellOption::SwapOptions))
        markSwapPartners(d, s, block, out);
}

// Empty bells between the first and the last lesson of each day of the timetable.
void markGaps(TimetableCells &out)
{
    for (int day = 1; day <= out.days; ++day) {
        // Bookings do not open or close the lesson span. With lessons at bells 2 and 5 and nothing
        // at 3 and 4, bells 3 and 4 become gaps, while a booking at bell 3 would not, because its
        // code is set.
        int first = 0, last = 0;
        for (int bell = 1; bell <= out.bells; ++bell)
            if (out.at(day, bell).code != 0 && !out.at(day, bell).booking) {
                first = first == 0 ? bell : first;
                last = bell;
            }
        for (int bell = first + 1; first > 0 && bell < last; ++bell)
            out.at(day, bell).gap = out.at(day, bell).code == 0;
    }
}

std::string cellText(const ScheduleData &d, const TimetableCell &c, const CellDisplayOptions &o,
                     const TimetablesSession *s)
{
    std::string text;
    // A booking shows only its kind name, without any marks.
    if (c.booking)
        return c.text;
    if (c.code != 0) {
        text = formatCode(d, c.code, o.codeMode);
        // The hidden second code is placed before the visible one, as "other / code".
        if (c.other != 0)
            text = formatCode(d, c.other, o.codeMode) + " / " + text;
        if (o.on(CellOption::Flags)) {
            if (d.codes[c.code].flags & LockedBit)
                text += " [L]";
            if (findMemo(d, d.codes[c.code].code.view()) >= 0)
                text += " [M]";
        }
        // Placed/allowed counts come from the session's matrix and appear only while a session is
        // open.
        if (o.on(CellOption::WeeklyPeriods) && s && s->isOpen())
            if (const MatrixEvent *ev = s->matrix().event(c.code))
                text += " " + std::to_string(ev->placed) + "/" + std::to_string(ev->allowed);
    } else if (c.manualRoom != 0 && o.on(CellOption::ManualRooms)) {
        text = formatCode(d, c.manualRoom, o.codeMode);
    }
    if (c.manualRoom != 0 && o.on(CellOption::ManualRooms))
        text += " (m)";
    if (c.comment && o.on(CellOption::Comments))
        text += text.empty() ? "(c)" : " (c)";
    const auto mark = [&text](const std::string &m) { text += text.empty() ? m : " " + m; };
    if (c.indicators > 0)
        mark("[+" + std::to_string(c.indicators) + "]");
    if (c.moveStart)
        mark("[>]");
    if (c.swapScore > 0) {
        // A swap score of 100 shows as "[+0 s]", 112 as "[+12 s]" and 95 as "[-5 s]". A score of 0
        // means no partner and shows nothing.
        const int saved = c.swapScore - 100;
        mark("[" + std::string(saved >= 0 ? "+" : "") + std::to_string(saved) + " s]");
    }
    return text;
}

} // namespace

void CellDisplayOptions::set(CellOption o, bool value)
{
    // Menu item n uses bit n-1, so option 3 is bit value 4.
    const auto bit = static_cast<std::uint16_t>(1u << (static_cast<int>(o) - 1));
    bits = static_cast<std::uint16_t>(value ? bits | bit : bits & ~bit);
}

CellDisplayOptions cellDisplayOptions(const Settings &s)
{
    CellDisplayOptions o;
    // Only the bits of the menu's options are read; codeMode is kept within 1..3.
    o.bits = static_cast<std::uint16_t>(s.preferences.cellOptions & ((1 << CellOptionItems) - 1));
    o.codeMode = std::clamp(s.preferences.codeMode, 1, 3);
    return o;
}

void storeCellDisplayOptions(const CellDisplayOptions &o, Settings &s)
{
    // Bits the menu does not show are kept as they were read.
    const int mine = (1 << CellOptionItems) - 1;
    s.preferences.cellOptions = (s.preferences.cellOptions & ~mine) | (o.bits & mine);
    s.preferences.codeMode = std::clamp(o.codeMode, 1, 3);
}

// Items after the options are the code modes: item CellOptionItems+1 is mode 1, and so on up to
// CellDisplayItems. Any other item is never checked.
bool cellDisplayItemChecked(const CellDisplayOptions &o, int item)
{
    if (item >= 1 && item <= CellOptionItems)
        return o.on(static_cast<CellOption>(item));
    return item > CellOptionItems && item <= CellDisplayItems &&
           o.codeMode == item - CellOptionItems;
}

void chooseCellDisplayItem(CellDisplayOptions &o, int item)
{
    // An option item flips its bit, a mode item selects its mode, and an out-of-range item changes
    // nothing.
    if (item >= 1 && item <= CellOptionItems)
        o.set(static_cast<CellOption>(item), !o.on(static_cast<CellOption>(item)));
    else if (item > CellOptionItems && item <= CellDisplayItems)
        o.codeMode = item - CellOptionItems;
}

void fillTimetableCells(const ScheduleData &d, CodeId code, int week, const CellDisplayOptions &o,
                        TimetablesSession *session, TimetableCells &out)
{
    // The grid is reset before any check, so an invalid code or a week outside 1..usedWeeks leaves
    // an empty grid with a zero code.
    out.code = validCode(d, code) ? code : 0;
    out.week = week;
    out.days = calendarDays(d);
    out.bells = calendarBells(d);
    out.clashes = out.placed = 0;
    out.event = 0;
    for (auto &day : out.cells)
        day.fill(TimetableCell{});
    if (out.code == 0 || week < 1 || week > usedWeeks(d))
        return;
    WeekTimetable table;
    weekTimetableOf(d, out.code, week, table, true);
    out.clashes = table.clashes;
    const bool manual = o.on(CellOption::ManualRooms);
    const bool comments = o.on(CellOption::Comments);
    // What one event's flags and room cost is looked up once per cell, not per paint.
    for (int day = 1; day <= out.days; ++day)
        for (int bell = 1; bell <= out.bells; ++bell) {
            TimetableCell &c = out.at(day, bell);
            const CellWord w = table.cell(day, bell);
            if (cellLectureWord(w) == 0) {
                // The table's room array is indexed bell first, then day, unlike the cell calls.
                c.manualRoom =
                    table.manualRoom[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)];
                if (!validCode(d, c.manualRoom))
                    c.manualRoom = 0;
            } else if (isBookingCell(w)) {
                c.booking = true;
                c.code = cellCode(d, w);
                c.text = bookingName(d, w);
            } else {
                c.code = cellCode(d, w);
                ++out.placed;
                if (const CellWord hidden = table.hiddenCell(day, bell))
                    c.other = cellCode(d, hidden);
                if (o.on(CellOption::Colours) && validCode(d, c.code))
                    c.colour = d.codes[c.code].colour > 0 ? d.codes[c.code].colour : 0;
                if (manual && isEventCode(d, c.code))
                    c.manualRoom = manualRoomOf(d, week, day, bell, c.code);
            }
            c.comment = comments && hasComment(d, week, out.code, day, bell);
        }
    // Current-event marks apply only when the session is open on this week, its master is this
    // code and it has a master row.
    const bool master = session && session->isOpen() && session->week() == week &&
                        session->master() == out.code && session->masterRow() != 0;
    if (master)
        markCurrentEvent(d, *session, o, out);
    if (o.on(CellOption::GapPicture))
        markGaps(out);
    // Text is composed last because it reads the indicators, move starts and swap scores that
    // markCurrentEvent sets.
    for (int day = 1; day <= out.days; ++day)
        for (int bell = 1; bell <= out.bells; ++bell)
            out.at(day, bell).text = cellText(d, out.at(day, bell), o, session);
}

std::string cellHint(const ScheduleData &d, const TimetablesSession &s, const CellDisplayOptions &o,
                     int day, int bell)
{
    // An empty string is returned when hints are off, no session or master row exists, or the cell
    // lies outside the matrix's used days and bells.
    if (!o.on(CellOption::CellHints) || !s.isOpen() || s.masterRow() == 0 || day < 1 ||
        day > s.matrix().usedDays() || bell < 1 || bell > s.matrix().usedBells())
        return {};
    std::vector<std::string> lines;
    const std::string masterCode(d.codes[s.master()].code.view());
    const CommentMatch comment = findComment(d, s.week(), masterCode, day, bell);
    if (comment.index >= 0)
        lines.push_back(comment.text);
    const CellWord w = s.matrix().cell(s.masterRow(), day, bell);
    const bool event = w != 0 && !isBookingCell(w);
    CodeId room = 0;
    if (event) {
        const CodeId e = cellCode(d, w);
        lines.push_back(formatCode(d, e, ShowCodeAndName));
        room = manualRoomOf(d, s.week(), day, bell, e);
        if (room != 0)
            lines.push_back(fillIn("(room \"{}\" manually selected for event \"{}\")",
                                   formatCode(d, room, ShowCode), formatCode(d, e, ShowCode)));
    } else if (w != 0) {
        lines.push_back(bookingName(d, w));
    }
    // The placement-rules hint appears only for an empty cell without conflicts.
    if (const std::string conflicts = cellConflicts(d, s, day, bell); !conflicts.empty())
        lines.push_back(conflicts);
    else if (w == 0)
        if (const std::string rules = placementRulesHint(d, s, day, bell); !rules.empty())
            lines.push_back(rules);
    if (const std::string action = doubleClickPreview(d, s, day, bell); !action.empty())
        lines.push_back("[Double-click]: " + action);
    // Nothing to schedule in this timetable.
    if (s.matrix().weekEvents().empty())
        lines.push_back("No events in this week, press the [F3] key to check other weeks");
    else if (timetableEvents(d, s).empty())
        lines.push_back("No events available");
    // The booking-type hint is offered for empty and booking cells, and the room, lock and swap
    // hints only for event cells.
    if (w == 0 || !event)
        lines.push_back("[Ctrl+O]: Change booking type");
    if (event) {
        lines.push_back("[Ctrl+R]: Select room manually (" +
                        (room != 0 ? formatCode(d, room, ShowCode) : std::string("-")) + ")");
    }
    lines.push_back("[Ctrl+E]: Comment cell (" + (comment.index >= 0 ? comment.text : "-") + ")");
    if (event) {
        const CodeId e = cellCode(d, w);
        lines.push_back(std::string("[Ctrl+U]: ") +
                        ((d.codes[e].flags & LockedBit) ? "Unlock event" : "Lock event"));
        lines.push_back("[F6]: Swap block with...");
    }
    lines.push_back("[F3]: Search next timetable");
    lines.push_back("[Ctrl+Alt+H]: Hide this");
    std::string text;
    // The lines are joined with single newlines, with no newline at the end.
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string actionCountersText(const MoveLog &log, int doubleClicks)
{
    // This sums six consecutive action counters: sum(8) adds counters 8 to 13 (undone changes),
    // and sum(15) adds counters 15 to 20 (redone changes).
    const auto sum = [&log](int from) {
        int n = 0;
        for (int k = from; k < from + 6; ++k)
            n += log.actions(k);
        return n;
    };
    const std::pair<const char *, int> counters[] = {
        {"Blocks scheduled: ", log.actions(1)}, {"Blocks removed: ", log.actions(2)},
        {"Blocks moved: ", log.actions(3)},     {"Bookings changed: ", log.actions(4)},
        {"Blocks swapped: ", log.actions(5)},   {"Resources replaced: ", log.actions(6)},
        {"Double-clicks: ", doubleClicks},      {"Changes undone: ", sum(8)},
        {"Changes redone: ", sum(15)},          {"Cells changed: ", log.cellsChanged()},
    };
    std::string text = "Action counters in Timetables view:\n\n";
    for (const auto &[caption, value] : counters)
        text += caption + std::to_string(value) + "\n";
    return text;
}

// True is returned only when the user agrees to a reset, which clears both the log's counters and
// the caller's double-click count.
bool showActionCounters(Prompter &p, TimetablesSession &s, int &doubleClicks)
{
    const std::string text = actionCountersText(s.matrix().log(), doubleClicks);
    if (!p.yesNoDlg(text + "\nDo you want to reset these counters?"))
        return false;
    s.matrix().resetActions();
    doubleClicks = 0;
    return true;
}

bool offerIndicatorTip(const ScheduleData &d, Prompter &p, Settings &s)
{
    // The tip is offered only when the scheduled total is exactly 10 and it has not been offered
    // before.
    if (s.preferences.indicatorTip || d.counters.scheduledTotal != 10)
        return false;
    // The flag is set before asking, so a "no" also stops the tip from being offered again.
    s.preferences.indicatorTip = true;
    if (!p.yesNoDlg(fillIn("Congratulations! You have now scheduled {} periods.{}Do you want to "
                           "display also the \"cell indicators\" in the timetables?{}These "
                           "numbers give you information of other timetables related to "
                           "current event.{}You can turn this selection on or off in "
                           "\"View|Cell display options|Show indicators\"",
                           d.counters.scheduledTotal, "\n\n", "\n\n", "\n")))
        return false;
    // The choice goes through the stored options, so the option bits that the menu does not show
    // stay as they were.
    CellDisplayOptions o = cellDisplayOptions(s);
    o.set(CellOption::Indicators, true);
    storeCellDisplayOptions(o, s);
    return true;
}

} // namespace quivra
