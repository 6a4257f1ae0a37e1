// Tools around the text exchange file: whole-day bookings, the pre-check of a file against the
// open data set, and removing the codes a file lists.

#include "files/textexchange.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/conflicts.h"
#include "engine/lectures.h"
#include "engine/notes.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "files/datafile.h"
#include "files/textlines.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace quivra {

namespace {

// "[wwwd" of a slot comment key: week and day, any bell.
std::string dayKeyPrefix(int week, int day)
{
    // Week is taken modulo 1000 and day modulo 10 so the prefix keeps its fixed shape; for
    // example, week 7, day 3 gives "[0073", which matches the comment keys for every bell of that
    // day.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "[%03d%d", week % 1000, day % 10);
    return buffer;
}

// The text a timetable cell shows in the pre-check: the event's code for a period, the booking
// kind's name for a booking, "[...]" for nothing to show.
std::string cellLabel(const ScheduleData &d, CellWord cell)
{
    std::string text;
    const CodeId c = cellCode(d, cell);
    if (isBookingCell(cell)) {
        const bool event = validCode(d, c) && d.codes[c].isEvent();
        // The list index is the kind, raised to at least 1, plus 3 when the code is not a valid
        // event; for example, kind 2 on a resource reads item 5 and on an event reads item 2.
        text = listItem(d.bookingKinds.view(), std::max(cellKind(cell), 1) + (event ? 0 : 3));
    } else if (validCode(d, c)) {
        text = std::string(d.codes[c].code.view());
    }
    // A label of one blank or control character is treated like an empty one.
    if (text.empty() || (text.size() == 1 && static_cast<unsigned char>(text[0]) <= ' '))
        return "[...]";
    return text;
}

} // namespace

int allDayActivity(ScheduleData &d, AllDayMode mode, std::int32_t date, std::string_view text,
                   int kind)
{
    // Week k covers dates from weekDate(k) up to but not including weekDate(k+1); the loop stops
    // at the first week that holds the date.
    const int weeks = std::min(usedWeeks(d), MaxWeeks);
    int w = 0;
    for (int k = 1; k <= weeks && w == 0; ++k) {
        if (weekDate(d, k) <= date && date < weekDate(d, k + 1))
            w = k;
    }
    // The result is -1 when no used week holds the date, or when the week found has a length above
    // one.
    if (w == 0 || weekLength(d, w) > 1)
        return -1;
    // The day within the week, counted from the week's first day (which need not be a Monday).
    const int day = static_cast<int>(date - weekDate(d, w)) + 1;
    if (day < 1 || day > usedDays(d))
        return -1;

    // Make adds the text as a comment only when there is text; Test and Remove never add one.
    if (mode == AllDayMode::Make && !text.empty())
        addComment(d, w, text, "*", day, 0);
    if (mode == AllDayMode::Remove) {
        const std::string prefix = dayKeyPrefix(w, day);
        // Removes every comment for that week and day, whatever its bell.
        std::erase_if(d.comments, [&](const std::string &c) { return c.starts_with(prefix); });
    }
    // With a kind outside 1..3, only the comment step above runs and the result is 0.
    if (kind < 1 || kind > 3)
        return 0;

    int changed = 0;
    WeekTimetable t;
    for (int r = 1; r <= d.codeCount; ++r) {
        const CodeRecord &record = d.codes[r];
        // Events and codes flagged with NoTimetableBit get no booking.
        if (record.isEvent() || (record.flags & NoTimetableBit))
            continue;
        weekTimetableOf(d, static_cast<CodeId>(r), w, t);
        const CellWord booking = makeCell(
            static_cast<std::uint16_t>(ownWord(d, static_cast<CodeId>(r)) | LectureBookingBit),
            kind);
        int here = 0;
        for (int bell = 1; bell <= std::min(usedBells(d), MaxBells); ++bell) {
            CellWord &cell = t.cellRef(day, bell);
            // Remove clears only booking cells. Make and Test fill empty cells and booking cells
            // of another kind, so a cell already holding this exact booking is not counted twice.
            if (mode == AllDayMode::Remove) {
                if (isBookingCell(cell)) {
                    cell = 0;
                    ++here;
                }
            } else if ((cell == 0 || isBookingCell(cell)) && cell != booking) {
                cell = booking;
                ++here;
            }
        }
        // Test counts the cells Make would change but writes nothing back; codes with no change
        // are not rewritten.
        if (here > 0 && mode != AllDayMode::Test)
            writeWeekBookings(d, BookingWrite::Replace, static_cast<CodeId>(r), w, t);
        changed += here;
    }
    return changed;
}

int preCheckText(const ScheduleData &d, std::string_view text, std::string &lines)
{
    enum class Part { Other, Collections, Lectures, Bookings };
    Part part = Part::Other;
    // Pairs (event, resource) of the file that both exist here, in file order.
    std::vector<std::pair<CodeId, CodeId>> pairs;
    const auto find = [&](std::string_view code) {
        return findCode(d, code.substr(0, CodeLength));
    };

    WeekTimetable t;
    // One timetable is cached for the last (code, week). The returned reference points at the
    // shared buffer, which the next call with another pair overwrites.
    int cachedCode = -1, cachedWeek = -1;
    const auto timetable = [&](int c, int w) -> const WeekTimetable & {
        if (c != cachedCode || w != cachedWeek) {
            weekTimetableOf(d, static_cast<CodeId>(c), w, t);
            cachedCode = c;
            cachedWeek = w;
        }
        return t;
    };
    const SlotCoding &k = d.coding;
    int found = 0;

    // Lines for one compared timetable; the result is how many it wrote.
    const auto compare = [&](int owner, std::string_view code, std::uint16_t word, int w1, int w2,
                             int d1, int d2, int b1, int b2) {
        // A cell that matches the new word in its code, event and booking bits holds the same
        // occupant, so it is not reported.
        const std::uint16_t significant =
            static_cast<std::uint16_t>(d.lectureCodeMask | LectureEventBit | LectureBookingBit);
        const std::string newText = cellLabel(d, makeCell(word, 0));
        int written = 0;
        for (int w = w1; w <= w2; ++w) {
            const WeekTimetable &tt = timetable(owner, w);
            for (int day = d1; day <= d2; ++day) {
                for (int bell = b1; bell <= b2; ++bell) {
                    const CellWord cell = tt.cell(day, bell);
                    // Only a cell something else occupies is a collision.
                    if (cell == 0 || ((cellLectureWord(cell) ^ word) & significant) == 0)
                        continue;
                    // Each collision becomes one CRLF line: the code, the week, the day and bell,
                    // then the existing label "<>" the new label.
                    lines += std::string(code) + "\t" + formatWeek(d, w, 3) + "\t" +
                             formatDayBell(d, day, bell, 1) + "\t" + cellLabel(d, cell) + " <> " +
                             newText + "\r\n";
                    ++written;
                }
            }
        }
        return written;
    };

    forEachTextLine(text, [&](std::string_view line) {
        // Any line holding both brackets switches the section; unknown names go back to Other,
        // whose lines are ignored.
        if (line.find('[') != std::string_view::npos && line.find(']') != std::string_view::npos) {
            const std::string_view name = sectionName(line);
            part = name == "[Collections]"     ? Part::Collections
                   : name == "[Tablelectures]" ? Part::Lectures
                   : name == "[Tablebookings]" ? Part::Bookings
                                               : Part::Other;
            return;
        }
        if (part == Part::Other)
            return;
        const auto kv = splitKeyValue(line);
        if (!kv)
            return;
        const std::vector<std::string> f = splitFields(kv->value);
        // Only pairs read before a lecture line are used for it, so the Collections section must
        // come earlier in the text.
        if (part == Part::Collections) {
            if (f.size() < 2)
                return;
            const CodeId e = find(f[0]), r = find(f[1]);
            if (e != 0 && r != 0 && d.codes[e].isEvent() && !d.codes[r].isEvent())
                pairs.emplace_back(e, r);
            return;
        }
        const CodeId c = f.empty() ? 0 : find(f[0]);
        // A line needs a known code plus at least the two week and two day fields.
        if (c == 0 || f.size() < 5)
            return;
        const auto field = [&](std::size_t i, int fallback) {
            // A missing or empty field gives the fallback; a field that does not parse gives -1,
            // which then fails the range check.
            return i < f.size() && !f[i].empty() ? toInt(f[i], -1) : fallback;
        };
        const int w1 = field(1, -1), w2 = field(2, -1), d1 = field(3, -1), d2 = field(4, -1);
        // A missing bell range means bell 1 only; for example, fields C, 2, 4, 1, 5 check weeks 2
        // to 4, days 1 to 5, bell 1.
        const int b1 = field(5, 1), b2 = field(6, b1);
        if (w1 < 1 || w1 > w2 || w2 > k.weekLimit || d1 < 1 || d1 > d2 || d2 > k.dayLimit ||
            b1 < 1 || b1 > b2 || b2 > k.bellLimit)
            return;
        // A booking line is checked against the code's own timetable.
        if (part == Part::Bookings) {
            const auto word = static_cast<std::uint16_t>(ownWord(d, c) | LectureBookingBit);
            found += compare(c, f[0], word, w1, w2, d1, d2, b1, b2);
            return;
        }
        // A lecture line is checked against the timetable of each resource paired with its event.
        if (!d.codes[c].isEvent())
            return;
        // The event's resources in file order; the first one that collides speaks for all.
        for (const auto &[e, r] : pairs) {
            if (e != c)
                continue;
            const int n = compare(r, f[0], ownWord(d, c), w1, w2, d1, d2, b1, b2);
            found += n;
            if (n > 0)
                break;
        }
    });
    return found;
}

Result<int> preCheckFile(const ScheduleData &d, const std::string &textPath,
                         const std::string &reportPath)
{
    const auto text = readTextFile(textPath);
    if (!text)
        return std::unexpected(text.error());
    std::string lines;
    const int found = preCheckText(d, *text, lines);
    // The report is written even when it is empty, so an older report is replaced.
    auto written = writeFileAtomically(
        reportPath, std::span(reinterpret_cast<const std::uint8_t *>(lines.data()), lines.size()));
    if (!written)
        return std::unexpected(written.error());
    return found;
}

RemoveMatches matchListed(const ScheduleData &d, std::string_view text)
{
    RemoveMatches m;
    int section = 0; // 1 events, 2 resources
    forEachTextLine(text, [&](std::string_view line) {
        if (isSectionLine(line)) {
            const std::string_view name = sectionName(line);
            // Only [Coursedata] and [Componentdata] lines are counted; other sections are skipped.
            section = name == "[Coursedata]" ? 1 : name == "[Componentdata]" ? 2 : 0;
            return;
        }
        const auto kv = section != 0 ? splitKeyValue(line) : std::nullopt;
        if (!kv)
            return;
        // Line counts include lines whose code is not found in the data set.
        ++(section == 1 ? m.eventLines : m.resourceLines);
        const std::vector<std::string> f = splitFields(kv->value);
        const std::string code = f[0].substr(0, CodeLength);
        const CodeId c = findCode(d, code);
        if (c == 0)
            return;
        // Whether a code counts as an event or a resource comes from its record here, not from the
        // section it was listed in; each code is kept once.
        auto &list = d.codes[c].isEvent() ? m.events : m.resources;
        if (std::find(list.begin(), list.end(), code) == list.end())
            list.push_back(code);
    });
    return m;
}

int removeListed(ScheduleData &d, std::string_view text, const ConfirmRemoval &confirm)
{
    const RemoveMatches m = matchListed(d, text);
    int removed = 0;
    const auto removeAll = [&](const std::vector<std::string> &codes) {
        for (const std::string &code : codes) {
            // Each code is looked up again by its text at the moment of deletion, so one that is
            // no longer found is skipped.
            if (const CodeId c = findCode(d, code); c != 0 && deleteCode(d, c))
                ++removed;
        }
    };
    // Resources are confirmed and removed before events. Each group is deleted only if confirm
    // agrees, given the event flag, the number of distinct codes and the number of listed lines.
    if (!m.resources.empty() &&
        confirm(false, static_cast<int>(m.resources.size()), m.resourceLines))
        removeAll(m.resources);
    if (!m.events.empty() && confirm(true, static_cast<int>(m.events.size()), m.eventLines))
        removeAll(m.events);
    // The lists are rebuilt once, and only if something was actually removed.
    if (removed > 0)
        rebuildLists(d);
    return removed;
}

} // namespace quivra
