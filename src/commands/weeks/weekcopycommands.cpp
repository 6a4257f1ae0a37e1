/*
 * Implements the Weeks view's week-level commands. They copy a week into the WeeksState clipboard,
 * paste it whole or in parts (timetables, bookings, or one day onto another), copy one event's
 * timetable to later weeks, and list the events that differ between two weeks. copyWeekToMemory
 * stores the clipboard together with each entry's code text, and copiedWeekValid checks those
 * texts against the current code table, so a paste after codes were renumbered is refused. The
 * paste commands refuse target weeks before d.currentWeek, ask which events to act on, and report
 * through their result whether they changed the data.
 */
#include "commands/weeks/weekcopycommands.h"

#include "commands/commandsupport.h"
#include "commands/weeks/weekssupport.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/recount.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "engine/totals.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

using weeks::Blank;
using weeks::weekHasPlacements;
namespace {

// The link marks an engine operation over marked codes reads: exactly the chosen codes.
void markOnly(ScheduleData &d, const std::vector<CodeId> &codes)
{
    // Link marks are cleared across all codes first, so marks left by an earlier command cannot
    // add codes to the operation.
    clearMarks(d, 1, d.codeCount, LinkMarksMask);
    for (const CodeId c : codes)
        setMarks(d, c, c, AllMarks);
}

// The cells of week w an event's periods occupy, by day and bell.
using WeekCells = std::bitset<(MaxDays + 1) * (MaxBells + 1)>;
WeekCells placedCells(const ScheduleData &d, const WeekAllocation &wa, int w)
{
    // Cell index = day * (MaxBells + 1) + bell. A view counts when its week range contains w and
    // it has a start day; views with start day 0 are skipped. Days and bells are cut at the used
    // ones.
    WeekCells cells;
    for (const LectureView &v : wa.timetable) {
        if (isBookingWord(v.word) || v.startDay == 0 || v.startWeek > w || v.endWeek < w)
            continue;
        for (int day = v.startDay; day <= std::min<int>(v.endDay, usedDays(d)); ++day)
            for (int bell = v.startBell; bell <= std::min<int>(v.endBell, usedBells(d)); ++bell)
                cells.set(static_cast<std::size_t>(day * (MaxBells + 1) + bell));
    }
    return cells;
}

std::string dayList(const ScheduleData &d)
{
    std::string items;
    for (int day = 1; day <= usedDays(d); ++day)
        items += formatDayBell(d, day, 0, 0) + "$";
    return items;
}

} // namespace

void copyWeekToMemory(ScheduleData &d, Prompter &p, WeeksState &s, int w)
{
    if (w < 1 || w > usedWeeks(d))
        return;
    copyWeek(d, w, CodeScope::All, s.copiedWeek);
    s.copiedWeekCodes.clear();
    // Saves the code text of each entry in entry order, so copiedWeekValid can tell whether the
    // same ids still name the same codes.
    for (const WeekClipboard::Entry &e : s.copiedWeek.entries)
        s.copiedWeekCodes.emplace_back(d.codes[e.word & d.lectureCodeMask].code.view());
    const std::string name = formatWeek(d, w, 3);
    p.infoDlg("You have stored the contents of week " + name +
              " to memory. Click next the grid on the week where it is going to be copied to." +
              Blank + "1) To copy all contents from week " + name +
              " to the target week, select \"Edit|Paste week\"." + LineBreak +
              "2) To copy only selected contents (timetables or bookings) from week " + name +
              " to the target week(s), select \"Edit|Paste week Special...\".");
}

bool copiedWeekValid(const ScheduleData &d, const WeeksState &s)
{
    // A week outside the used weeks fails here, including 0 when nothing was copied, as does a
    // code list that no longer matches the entries one for one.
    if (s.copiedWeek.week < 1 || s.copiedWeek.week > usedWeeks(d) ||
        s.copiedWeekCodes.size() != s.copiedWeek.entries.size())
        return false;
    for (std::size_t i = 0; i < s.copiedWeek.entries.size(); ++i) {
        // The entry's code id is its lecture word masked with lectureCodeMask. Each entry must
        // still name a valid code that carries the saved text.
        const int c = s.copiedWeek.entries[i].word & d.lectureCodeMask;
        if (!validCode(d, c) ||
            d.codes[static_cast<std::size_t>(c)].code.view() != s.copiedWeekCodes[i])
            return false;
    }
    return true;
}

namespace {

// The paste commands' common refusal: nothing copied, or copied codes renumbered since.
bool copyUsable(const ScheduleData &d, Prompter &p, const WeeksState &s)
{
    // Week 0 means Copy week has not been run.
    if (s.copiedWeek.week == 0) {
        p.infoDlg("Select \"Edit|Copy week\" on the week you want to copy first.");
        return false;
    }
    if (!copiedWeekValid(d, s)) {
        p.warnDlg("The events or resources have changed since the week was copied. Select "
                  "\"Edit|Copy week\" again.");
        return false;
    }
    return true;
}

} // namespace

bool pasteWeekFromMemory(ScheduleData &d, Prompter &p, const WeeksState &s, int w)
{
    if (w < 1 || w > usedWeeks(d) || !copyUsable(d, p, s))
        return false;
    // Weeks before the current week are protected and take no paste.
    if (w < d.currentWeek) {
        p.warnDlg("This week is protected. Select \"Edit|Protect first weeks\" to remove "
                  "protection.");
        return false;
    }
    const auto chosen = pickOfKind(d, p,
                                   "Select the events you want to copy from week (" +
                                       formatWeek(d, s.copiedWeek.week, 3) + ") to week (" +
                                       formatWeek(d, w, 3) + ")",
                                   true, listedCodes(d, true));
    if (!chosen || chosen->empty())
        return false;
    // pasteWeek with the Marked scope reads link marks, so marking only the chosen codes limits
    // the paste to them. The command reports a change whatever count pasteWeek returns.
    markOnly(d, *chosen);
    const int pasted = pasteWeek(d, w, CodeScope::Marked, s.copiedWeek);
    settleDerivedFields(d);
    (void)pasted;
    return true;
}

bool pasteWeekSpecial(ScheduleData &d, Prompter &p, const WeeksState &s, int w, PasteSpecial item)
{
    if (w < 1 || w > usedWeeks(d) || !copyUsable(d, p, s))
        return false;
    const int source = s.copiedWeek.week;
    // The "later weeks" items paste into every week from w to the last used week; the others paste
    // into w alone.
    const bool later =
        item == PasteSpecial::TimetablesToLaterWeeks || item == PasteSpecial::BookingsToLaterWeeks;
    const int last = later ? usedWeeks(d) : w;
    if (w < d.currentWeek) {
        p.warnDlg("This week is protected. Select \"Edit|Protect first weeks\" to remove "
                  "protection.");
        return false;
    }
    bool changed = false;
    if (item == PasteSpecial::TimetablesToWeek || item == PasteSpecial::TimetablesToLaterWeeks) {
        if (!weekHasPlacements(d, source)) {
            p.infoDlg("The source week (" + formatWeek(d, source, 3) +
                      ") does not contain any scheduled periods.");
            return false;
        }
        // The paste is refused unless some listed event has periods allocated in a target week
        // other than the source week itself.
        bool allocated = false;
        WeekAllocation wa;
        const LectureIndex index(d);
        for (const CodeId e : listedCodes(d, true)) {
            loadWeekAllocation(d, e, wa, index);
            for (int x = w; x <= last && !allocated; ++x)
                allocated = x != source && wa.allocated[static_cast<std::size_t>(x)] > 0;
        }
        if (!allocated) {
            p.infoDlg("The destination week(s) do not contain allocated periods.");
            return false;
        }
        const auto chosen =
            pickOfKind(d, p,
                       "Select the events you want to copy from week (" + formatWeek(d, source, 3) +
                           ") to week (" + formatWeek(d, w, 3) + ")",
                       true, listedCodes(d, true));
        if (!chosen || chosen->empty())
            return false;
        // Two questions follow; Cancel at either one ends the command with nothing changed.
        const int clear = p.yesNoCancelDlg(
            "Clear previously scheduled periods from the target week(s) before copying?");
        if (clear == Answer::Cancel)
            return false;
        const int adjust =
            p.yesNoCancelDlg("Do you allow to adjust the allocated periods of the target week(s)?");
        if (adjust == Answer::Cancel)
            return false;
        WeekCopyOptions options;
        options.replace = clear == Answer::Yes;
        options.ignoreAllocation = adjust == Answer::Yes;
        int copied = 0, refused = 0;
        for (const CodeId e : *chosen) {
            if (isLockedCode(d, e))
                continue;
            loadWeekAllocation(d, e, wa);
            // Records whether the event had periods scheduled in target weeks other than the
            // source. A replacing copy clears those, so the data change even when it places
            // nothing new.
            bool placed = false; // in the target weeks, which a replacing copy clears
            for (int x = w; x <= last; ++x)
                placed = placed || (x != source && wa.scheduled[static_cast<std::size_t>(x)] > 0);
            bool storeFull = false;
            const int n = copyWeekTimetable(d, wa, source, w, last, options, &storeFull);
            copied += n;
            refused += storeFull ? 1 : 0;
            // Example: with the replace option on, an event that had 3 target periods and receives
            // none still counts as a change, unless the store refused it.
            changed = changed || n > 0 || (options.replace && placed && !storeFull);
        }
        if (refused > 0) {
            // Each event is copied whole or not at all: a refused one kept its target weeks,
            // though the store may hold them in another order.
            settleDerivedFields(d);
            p.warnDlg("The lecture store is full: the timetables of " + std::to_string(refused) +
                      " event(s) could not be copied and were left as they were." +
                      (changed ? std::string(LineBreak) + std::to_string(copied) +
                                     " periods scheduled to target weeks."
                               : std::string(LineBreak) + "Nothing was changed."));
        } else {
            p.infoDlg(std::to_string(copied) + " periods scheduled to target weeks." + Blank);
        }
    } else if (item == PasteSpecial::BookingsToWeek || item == PasteSpecial::BookingsToLaterWeeks) {
        const auto chosen = pickOfKind(d, p,
                                       "Select the timetables of bookings you want to copy from "
                                       "week (" +
                                           formatWeek(d, source, 3) + ") to target week(s)",
                                       false);
        if (!chosen || chosen->empty())
            return false;
        const int clear = p.yesNoCancelDlg("Clear the previous bookings from the target week(s)?");
        if (clear == Answer::Cancel)
            return false;
        int copied = 0;
        for (const CodeId c : *chosen)
            copied += copyBookingsToWeeks(d, c, source, w, last, clear == Answer::Yes);
        compactLectures(d);
        p.infoDlg(std::to_string(copied) + " bookings copied to timetables." + Blank);
        // Clearing the previous bookings counts as a change even when no booking was copied.
        changed = copied > 0 || clear == Answer::Yes;
    } else {
        const std::string days = dayList(d);
        // The source day is chosen first; the target day's list opens at it. Either choice returns
        // 0 on cancel. The schedules of that day in the copied week go to the chosen day of week
        // w, for all codes.
        const int from = p.choice(
            std::string(LineBreak) + "Select the day of week to copy schedules from:", 0, 1, days);
        if (from == 0)
            return false;
        const int to = p.choice("Select the day of week to copy schedules from " +
                                    inQuotes(formatDayBell(d, from, 0, 0)) + " to:",
                                0, from, days);
        if (to == 0)
            return false;
        changed = copyDay(d, source, from, w, to, CodeScope::All) > 0;
    }
    if (changed) {
        settleDerivedFields(d);
    }
    return changed;
}

bool copyTimetableToLaterWeeks(ScheduleData &d, Prompter &p, CodeId e, int w)
{
    if (!validCode(d, e) || !isEventCode(d, e) || w < 1 || w > usedWeeks(d))
        return false;
    WeekAllocation wa;
    loadWeekAllocation(d, e, wa);
    // The range ends at the last later week that has periods allocated. placedLater says whether
    // any week in w+1..last already has periods scheduled there.
    int last = 0;
    bool placedLater = false;
    for (int x = w + 1; x < WeekTableSize; ++x) {
        if (wa.allocated[static_cast<std::size_t>(x)] > 0)
            last = x;
    }
    for (int x = w + 1; x <= last; ++x)
        placedLater = placedLater || wa.scheduled[static_cast<std::size_t>(x)] > 0;
    const std::string code(d.codes[e].code.view());
    // There is nothing to copy when no later week is allocated, or when week w itself has no
    // scheduled periods.
    if (last == 0 || wa.scheduled[static_cast<std::size_t>(w)] == 0) {
        p.infoDlg("None of the scheduled periods of the event " + inQuotes(code) +
                  " could be copied.");
        return false;
    }
    const std::string range = formatWeek(d, w + 1, 3) + "-" + formatWeek(d, last, 3);
    WeekCopyOptions options;
    // Replacing is kept when the later weeks have no placements, since there is nothing to clear.
    // When they do, No copies without unscheduling them first.
    options.replace = true;
    if (placedLater) {
        const int answer = p.yesNoCancelDlg("Do you first want to unschedule " + inQuotes(code) +
                                            LineBreak + "from the week range " + range + " ?");
        if (answer == Answer::Cancel)
            return false;
        options.replace = answer == Answer::Yes;
    }
    bool storeFull = false;
    const int copied = copyWeekTimetable(d, wa, w, w + 1, last, options, &storeFull);
    // A full store leaves the event's timetable as it was; derived fields are still settled before
    // the warning, and the command reports no change.
    if (storeFull) {
        settleDerivedFields(d);
        p.warnDlg("The lecture store is full: the timetable of the event " + inQuotes(code) +
                  " could not be copied. Nothing was changed.");
        return false;
    }
    if (copied == 0) {
        p.infoDlg("None of the scheduled periods of the event " + inQuotes(code) +
                  " could be copied.");
        // Nothing was copied, but a replacing copy may have cleared the later weeks' placements,
        // and then the data did change.
        return options.replace && placedLater;
    }
    totals(d, e, e);
    p.infoDlg(std::to_string(copied) + " scheduled periods of event " + inQuotes(code) +
              " were copied to " + range + ".");
    return true;
}

CodeId compareWeeks(const ScheduleData &d, Prompter &p, int w)
{
    if (w < 1 || w > usedWeeks(d))
        return 0;
    // The week offered first is the previous one, or week 2 when w is 1 (week 1 when only one week
    // is used).
    const int other = p.pickWeek(d, w == 1 ? std::min(2, usedWeeks(d)) : w - 1,
                                 std::string(LineBreak) + "Select the week to compare " +
                                     inQuotes(formatWeek(d, w, 3)) + " with:",
                                 usedWeeks(d), 1);
    if (other == 0)
        return 0;
    std::vector<std::string> lines;
    std::vector<CodeId> listed;
    WeekAllocation wa;
    const LectureIndex index(d);
    // The row advances for every listed event, including ones without differences, so each row
    // number is the event's place in the full list.
    int row = 0;
    for (const CodeId e : listedCodes(d, true)) {
        ++row;
        loadWeekAllocation(d, e, wa, index);
        // W is the signed difference in allocated periods. T counts the cells placed in one week
        // but not in the other: for example, bells 1-2 on Monday against bells 2-3 on Monday gives
        // T = 2.
        const int weekDiff = wa.allocated[static_cast<std::size_t>(w)] -
                             wa.allocated[static_cast<std::size_t>(other)];
        const auto cells = placedCells(d, wa, w) ^ placedCells(d, wa, other);
        if (weekDiff == 0 && cells.none())
            continue;
        lines.push_back(std::to_string(row) + ": [W=" + std::to_string(weekDiff) + "h,T=" +
                        std::to_string(cells.count()) + "h] " + formatCode(d, e, ShowCodeAndName));
        listed.push_back(e);
    }
    if (lines.empty()) {
        p.infoDlg("No differences between weeks " + inQuotes(formatWeek(d, w, 3)) + " and " +
                  inQuotes(formatWeek(d, other, 3)) + ".");
        return 0;
    }
    const int picked =
        p.selectLine("Differences between weeks " + inQuotes(formatWeek(d, w, 3)) + " and " +
                         inQuotes(formatWeek(d, other, 3)),
                     std::string(LineBreak) + std::to_string(lines.size()) +
                         " events with differences" + LineBreak + "(W=weeks,T=timetables)",
                     lines);
    // The picked line is 1-based and maps to the same index in listed; 0 picks nothing.
    return picked > 0 ? listed[static_cast<std::size_t>(picked - 1)] : 0;
}

} // namespace quivra
