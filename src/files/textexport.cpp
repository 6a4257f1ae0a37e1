// Writing the text exchange file.

#include "files/textexchange.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/lectures.h"
#include "engine/roles.h"
#include "engine/rules.h"
#include "engine/textutil.h"
#include "files/datafile.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace quivra {

namespace {

// The FileId value is cut to this many characters after its line breaks have become blanks.
constexpr int FileIdLength = 64;

// Collects the lines of the file, numbering the lines of each section from 1.
class TextWriter
{
public:
    // Starts a section with a blank line before it (none before the first section), and resets the
    // counter so the next numbered line is "1=".
    void section(std::string_view name)
    {
        if (!m_text.empty())
            m_text += "\r\n";
        m_text += name;
        m_text += "\r\n";
        m_number = 0;
    }
    // Keyed lines leave the counter alone, so they take no number; [Weeks] and [Blocks] use this
    // to key lines by week number instead.
    void keyed(std::string_view key, std::string_view value)
    {
        m_text += key;
        m_text += '=';
        m_text += value;
        m_text += "\r\n";
    }
    // The counter is incremented before use: after section() the first value becomes "1=value" and
    // the second "2=value".
    void numbered(std::string_view value)
    {
        m_text += std::to_string(++m_number);
        m_text += '=';
        m_text += value;
        m_text += "\r\n";
    }
    // Ends the text with one more CRLF and moves the buffer out, so the writer is meant to be
    // finished once, after the last section.
    std::string finish()
    {
        m_text += "\r\n";
        return std::move(m_text);
    }

private:
    // Every line, section names included, ends in CRLF.
    std::string m_text;
    // The last number given in the current section; 0 right after section().
    int m_number = 0;
};

// Fields joined by ";".
class Fields
{
public:
    // Every field after the first is preceded by ';'. Empty fields keep their place, so Fields()
    // << "A" << 2 << "" gives "A;2;".
    Fields &operator<<(std::string_view text)
    {
        sep();
        m_text += text;
        return *this;
    }
    // Numbers go through std::to_string, so -5 is written as "-5".
    Fields &operator<<(long value) { return *this << std::string_view(std::to_string(value)); }
    // An int is routed through the long overload, so both widths give the same decimal text.
    Fields &operator<<(int value) { return *this << static_cast<long>(value); }
    const std::string &str() const { return m_text; }

private:
    // Puts a ';' before every field but the first.
    void sep()
    {
        if (m_started)
            m_text += ';';
        m_started = true;
    }
    std::string m_text;
    // Set by the first field even when that field is empty, so a later field still gets its ';'.
    bool m_started = false;
};

// A line break inside a value would end the line early and split the record.
std::string oneLine(std::string_view text)
{
    // Each CR and each LF becomes one blank, so the length is kept: "a\r\nb" gives "a  b".
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

// Names also lose every ';', because a ';' inside a field would shift every later field of the
// record.
std::string cleanName(std::string_view name)
{
    std::string out = oneLine(name);
    std::erase(out, ';');
    return out;
}

// Codes lose ';', blanks, CR and LF outright rather than having them replaced. Blanks must go
// because rule and order lines separate codes with blanks: "AB 1" gives "AB1".
std::string cleanCode(std::string_view code)
{
    std::string out;
    for (const char c : code) {
        if (c != ';' && c != ' ' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

// The code texts the file uses: cleaned, and unique within the file. Codes that need no
// cleaning keep their text; a cleaned code that would repeat one gets a suffix.
std::vector<std::string> writtenCodes(const ScheduleData &d, ExportReport &report)
{
    // Indexed by code number; entry 0 is never filled and stays empty.
    std::vector<std::string> codes(static_cast<std::size_t>(d.codeCount) + 1);
    std::unordered_set<std::string> taken;
    // First pass: codes that are already clean and not empty keep their text. The lowest code
    // number claims a text first, and a later code with the same text is left for the second pass.
    for (int c = 1; c <= d.codeCount; ++c) {
        const std::string_view code = d.codes[c].code.view();
        if (cleanCode(code) == code && !code.empty() && taken.insert(std::string(code)).second)
            codes[c] = std::string(code);
    }
    // Second pass: every code still without a text is counted as cleaned. Its base is the cleaned
    // text, or "_" when nothing is left.
    for (int c = 1; c <= d.codeCount; ++c) {
        if (!codes[c].empty())
            continue;
        ++report.codesCleaned;
        std::string base = cleanCode(d.codes[c].code.view());
        if (base.empty())
            base = "_";
        std::string candidate = base;
        // Tries base, then base~1, base~2 and so on. The base is cut so that base plus suffix fits
        // CodeLength; if "AB" is taken, the code becomes "AB~1". A successful insert reserves the
        // candidate.
        for (int k = 1; !taken.insert(candidate).second; ++k) {
            const std::string suffix = "~" + std::to_string(k);
            candidate = base.substr(0, CodeLength - suffix.size()) + suffix;
        }
        // Only a code that needed a suffix counts as renamed; one that became unique by cleaning
        // alone counts only as cleaned.
        if (candidate != base)
            ++report.codesRenamed;
        codes[c] = candidate;
    }
    return codes;
}

// A zero time means the current time. The result is local time as eight digits (year, month, day),
// a blank, and hh:mm:ss with two digits each.
std::string createdText(std::time_t at)
{
    if (at == 0)
        at = std::time(nullptr);
    std::tm t{};
    localtime_r(&at, &t);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

// Returns the lowest k from 1 to MaxCategories whose flag bit CategoryShift + k - 1 is set, or 0
// when none is. With only bit CategoryShift + 1 set it returns 2.
int categoryIndex(std::uint16_t flags)
{
    for (int k = 1; k <= MaxCategories; ++k) {
        if (flags & (1u << (CategoryShift + k - 1)))
            return k;
    }
    return 0;
}

// One field per category k from 1 to MaxCategories, taken from bit k, so bit 0 is never read.
// Every field, the last included, ends in ';'. With three categories, mask 0b0100 gives "0;1;0;".
std::string maskFields(std::uint8_t mask)
{
    std::string out;
    for (int k = 1; k <= MaxCategories; ++k)
        out += (mask & (1u << k)) ? "1;" : "0;";
    return out;
}

// Items first..last of the list, each followed by '$'; items 1..3 give three '$'-terminated items.
std::string itemsWithSeparator(std::string_view list, int first, int last)
{
    std::string out;
    for (int k = first; k <= last; ++k)
        out += listItem(list, k) + "$";
    return out;
}

// The default block pattern of a week is all "-"; only other patterns are written.
bool hasBlocks(std::string_view pattern)
{
    // False for an empty pattern as well as an all "-" one.
    return pattern.find_first_not_of('-') != std::string_view::npos;
}

void writeHeader(TextWriter &out, const ScheduleData &d, const ExportOptions &o)
{
    out.section("[Header]");
    // The version text is fixed and does not depend on the data set.
    out.keyed("Version", "6.5.6");
    out.keyed("OriginalFile", oneLine(o.settings.originalFile));
    out.keyed("SourceFile", oneLine(o.settings.sourceFile));
    // Line breaks become blanks first, then the value is cut to FileIdLength characters.
    out.keyed("FileId", oneLine(o.settings.fileId).substr(0, FileIdLength));
    out.keyed("Created", createdText(o.created));
    out.keyed("Comment", oneLine(d.header.fileComment.view()));
    out.keyed("Description", oneLine(d.description));
}

void writeCalendar(TextWriter &out, const ScheduleData &d, const ExportOptions &o)
{
    out.section("[Time]");
    out.keyed("MaxWeeks", std::to_string(usedWeeks(d)));
    out.keyed("MaxDays", std::to_string(usedDays(d)));
    out.keyed("MaxLectures", std::to_string(usedBells(d)));
    // Date and YYYYMMDD are written only for a data set whose weeks are dated.
    if (weeksDated(d)) {
        std::int32_t date = d.firstWeekDate;
        // A date above DayNumberOffset is shifted down by that offset, and both Date and YYYYMMDD
        // use the shifted value.
        if (date > DayNumberOffset)
            date -= DayNumberOffset;
        out.keyed("Date", std::to_string(date));
        // The date text always follows the first week date.
        out.keyed("YYYYMMDD", serialToYmd(date));
    }
    out.keyed("FirstWeek", std::to_string(d.currentWeek));
    out.keyed("WeekSum", std::to_string(d.averageDivider));
    out.keyed("Days", oneLine(d.dayNames));

    out.section("[Timeperiods]");
    // One numbered line per used bell, capped at MaxBells.
    for (int b = 1; b <= std::min(usedBells(d), MaxBells); ++b)
        out.numbered(oneLine(d.bellNames[b].view()));

    out.section("[Weeks]");
    // The same MaxWeeks cap bounds both [Weeks] and [Blocks].
    const int weeks = std::min(usedWeeks(d), MaxWeeks);
    for (int w = 1; w <= weeks; ++w) {
        const WeekEntry &entry = d.weeks[w];
        const int length = weekLength(d, w);
        const std::string name(entry.name.view());
        // A one-slot week named with its own number in brackets is skipped; week 3 named "[3]"
        // writes no line.
        if (length == 1 && name == "[" + std::to_string(w) + "]")
            continue;
        // Keyed by week number: the weeks left out leave gaps in the numbers.
        out.keyed(std::to_string(w), (Fields() << length << cleanName(name)).str());
    }

    out.section("[Blocks]");
    // Every block line has exactly days × bells characters: with 5 days and 8 bells a longer
    // pattern is cut to 40 characters and a shorter one is padded with "-".
    const auto cells = static_cast<std::size_t>(usedDays(d) * usedBells(d));
    for (int w = 1; w <= weeks; ++w) {
        const auto &patterns = o.settings.blockPatterns;
        // Weeks past the end of the pattern list, and patterns that are all "-", write no line.
        if (static_cast<std::size_t>(w) >= patterns.size() || !hasBlocks(patterns[w]))
            continue;
        std::string pattern = oneLine(patterns[w]).substr(0, cells);
        pattern.resize(cells, '-');
        out.keyed(std::to_string(w), pattern);
    }
}

void writeCategories(TextWriter &out, const ScheduleData &d)
{
    out.section("[Courses]");
    out.keyed("Categories", oneLine(d.eventCategories.view()));
    // Events take booking kinds 1..3 of the shared list; resources take kinds 4..6.
    out.keyed("Bookings", oneLine(itemsWithSeparator(d.bookingKinds.view(), 1, 3)));
    out.keyed("Default", std::to_string(d.header.defaultEventBookingKind));

    out.section("[Components]");
    out.keyed("Categories", oneLine(d.resourceCategories.view()));
    out.keyed("Bookings", oneLine(itemsWithSeparator(d.bookingKinds.view(), 4, 6)));
    out.keyed("Default", std::to_string(d.header.defaultResourceBookingKind));
    // Only mask entry 1 is written for NoTimetables and NoGaps.
    out.keyed("NoTimetables", maskFields(d.noTimetableMasks[1]));
    out.keyed("NoGaps", maskFields(d.noGapsMasks[1]));
    out.keyed("Rooms", std::to_string(d.roomsCategory));
}

struct CodeTexts
{
    // Indexed by code number, as made by writtenCodes.
    std::vector<std::string> codes;
    // Names after the name conversion and cleanName, indexed like codes.
    std::vector<std::string> names;
};

void writeCodes(TextWriter &out, const ScheduleData &d, const ExportOptions &o, const CodeTexts &t,
                const std::vector<bool> &exported)
{
    out.section("[Coursedata]");
    // Only exported events get a line here. The extended form adds the locked flag (1 or 0) and
    // the colour.
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[c];
        if (!r.isEvent() || !exported[c])
            continue;
        Fields f;
        f << t.codes[c] << t.names[c] << categoryIndex(r.flags) << static_cast<int>(r.planned);
        if (o.extended)
            f << ((r.flags & LockedBit) ? 1 : 0) << static_cast<long>(r.colour);
        out.numbered(f.str());
    }
    out.section("[Componentdata]");
    // Every resource gets a line, whatever its export mark. The extended form adds the planned
    // count and the colour.
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[c];
        if (r.isEvent())
            continue;
        Fields f;
        f << t.codes[c] << t.names[c] << categoryIndex(r.flags);
        if (o.extended)
            f << static_cast<int>(r.planned) << static_cast<long>(r.colour);
        out.numbered(f.str());
    }
    out.section("[Collections]");
    // Each exported event writes one line per member of its collection. members[0] holds the
    // count, reading stops at MaxMembers, and invalid member codes are skipped.
    for (int c = 1; c <= d.codeCount; ++c) {
        if (!d.codes[c].isEvent() || !exported[c])
            continue;
        const MemberList members = collectionOf(d, static_cast<CodeId>(c));
        for (int k = 1; k <= members[0] && k <= MaxMembers; ++k) {
            if (validCode(d, members[k]))
                out.numbered((Fields() << t.codes[c] << t.codes[members[k]]).str());
        }
    }
}

// The lecture sections, from one pass over the store (sorted by code after the recount).
void writeLectures(TextWriter &out, const ScheduleData &d, const ExportOptions &o,
                   const CodeTexts &t, const std::vector<bool> &written)
{
    std::vector<std::string> weekLectures, weekBookings, tableLectures, tableBookings;
    // At most MaxLectures entries of the store are read.
    const int n = std::min(d.lectureCount, MaxLectures);
    for (int i = 1; i <= n; ++i) {
        const std::uint16_t word = d.lectureWord[i];
        const int c = lectureCode(d, word);
        // Empty words, invalid codes and codes left out of the file are skipped.
        if (word == 0 || !validCode(d, c) || !written[c])
            continue;
        const LectureView v = unpackLecture(d, i);
        const bool booking = isBookingWord(v.word);
        const std::string &code = t.codes[c];
        // Entries with no start week, or with a start week after the end week, write nothing.
        if (v.startWeek == 0 || v.startWeek > v.endWeek)
            continue;
        // A zero start day sends the entry to the week sections: lectures carry their count, and
        // bookings carry their kind.
        if (v.startDay == 0) {
            if (!booking) {
                weekLectures.push_back(
                    (Fields() << code << v.startWeek << v.endWeek << v.count).str());
                continue;
            }
            // The booking kind comes from the low byte of bookingKind. When that is outside 1..3
            // the low byte of the count is tried, and if that is still outside 1..3 the booking is
            // dropped.
            int kind = d.bookingKind[i] & 0xFF;
            if (kind < 1 || kind > 3)
                kind = v.count & 0xFF;
            if (kind >= 1 && kind <= 3)
                weekBookings.push_back(
                    (Fields() << code << v.startWeek << v.endWeek << kind).str());
            continue;
        }
        // Table bookings always get a kind: values outside 1..3 are clamped, so 0 becomes 1 and 7
        // becomes 3.
        const int kind = std::clamp(d.bookingKind[i] & 0xFF, 1, 3);
        const int firstBell = v.startBell, lastBell = v.endBell;
        // With linePerBell every bell gets its own line, so bells 2..4 give "2;2", "3;3" and
        // "4;4". Without it, one "2;4" line is written and the loop breaks. An end bell before the
        // start bell writes no line.
        for (int b = firstBell; b <= lastBell; ++b) {
            const int from = o.linePerBell ? b : firstBell;
            const int to = o.linePerBell ? b : lastBell;
            Fields f;
            f << code << v.startWeek << v.endWeek << v.startDay << v.endDay << from << to;
            if (booking)
                tableBookings.push_back((f << kind).str());
            else
                tableLectures.push_back(f.str());
            if (!o.linePerBell)
                break;
        }
    }
    // Each section heading is written even when it has no lines, always in the same four-section
    // order.
    const auto emit = [&](std::string_view section, const std::vector<std::string> &lines) {
        out.section(section);
        for (const std::string &line : lines)
            out.numbered(line);
    };
    emit("[Weeklectures]", weekLectures);
    emit("[Weekbookings]", weekBookings);
    emit("[Tablelectures]", tableLectures);
    emit("[Tablebookings]", tableBookings);
}

void writeManualRooms(TextWriter &out, const ScheduleData &d, const CodeTexts &t,
                      const std::vector<bool> &written)
{
    out.section("[Manualrooms]");
    // manualRooms[0] holds the number of words, capped at the store size less one. The triples
    // start at index 1.
    const int words = std::min<int>(d.manualRooms[0], ManualRoomStoreSize - 1);
    // Stops once fewer than three words remain, so a trailing partial triple is ignored.
    for (int i = 1; i + 2 <= words; i += 3) {
        // The slot packs three fields: the bits from 8 up, bits 5..7 and bits 0..4. Slot 613 is
        // written as 2;3;5.
        const int slot = d.manualRooms[i];
        const int event = d.manualRooms[i + 1];
        const int room = d.manualRooms[i + 2];
        if (slot == 0 || !validCode(d, event) || !validCode(d, room) || !written[event])
            continue;
        // Manual rooms keep the 8/3/5 slot coding whatever the data set's coding.
        out.numbered((Fields() << t.codes[event] << t.codes[room] << (slot >> 8)
                               << ((slot >> 5) & 7) << (slot & 31))
                         .str());
    }
}

void writeCourseDates(TextWriter &out, const ScheduleData &d, const CodeTexts &t,
                      const std::vector<bool> &written)
{
    out.section("[Coursedates]");
    // One WeekAllocation is reused, loaded for each event in turn.
    WeekAllocation wa;
    for (int e = 1; e <= d.codeCount; ++e) {
        // Only written events with a nonzero allocation get date lines.
        if (!d.codes[e].isEvent() || d.codes[e].allocated == 0 || !written[e])
            continue;
        loadWeekAllocation(d, static_cast<CodeId>(e), wa);
        // The event's week range is clamped to 1..MaxWeeks. Weeks with nothing allocated, and
        // weeks without a valid date range, are skipped.
        for (int w = std::max(wa.firstWeek, 1); w <= std::min(wa.lastWeek, MaxWeeks); ++w) {
            if (wa.allocated[w] == 0)
                continue;
            const DateRange range = codeDateRange(d, e, w);
            if (!range.valid)
                continue;
            // Fields: code; first date; last date; the week's scheduled count.
            out.numbered((Fields() << t.codes[e] << serialToYmd(range.first)
                                   << serialToYmd(range.last) << static_cast<int>(wa.scheduled[w]))
                             .str());
        }
    }
}

void writeNotes(TextWriter &out, const ScheduleData &d, const CodeTexts &t,
                const std::vector<bool> &written)
{
    out.section("[Tablecomments]");
    for (const std::string &comment : d.comments) {
        // Blank entries and ones that sort below a space (control characters) are no comment.
        if (comment > " ")
            out.numbered(oneLine(comment));
    }
    out.section("[Roles]");
    // Indexed by role number; marks the roles that some written assignment already names.
    std::vector<bool> used(static_cast<std::size_t>(d.roleCount) + 1, false);
    const int assignments = std::min(d.assignmentCount, MaxAssignments);
    for (int i = 1; i <= assignments; ++i) {
        const RoleAssignment &a = d.assignments[i];
        const int role = roleOf(d, a.event, a.resource);
        // Skips assignments with invalid codes or no role, assignments of events left out, and
        // repeats of a pair. Only the index that findAssignment returns for the pair is written,
        // so each event–resource pair appears at most once.
        if (!validCode(d, a.event) || !validCode(d, a.resource) || role == 0 ||
            findAssignment(d, a.event, a.resource) != i || !written[a.event])
            continue;
        used[role] = true;
        out.numbered((Fields() << t.codes[a.event] << t.codes[a.resource]
                               << cleanName(d.roles[role].name.view()))
                         .str());
    }
    // Roles no written assignment uses still get a "-;-;name" line so that their names are kept.
    // Unnamed roles are skipped, and roles above MaxRoles are not looked at.
    for (int r = 1; r <= std::min(d.roleCount, MaxRoles); ++r) {
        if (!used[r] && !d.roles[r].name.empty())
            out.numbered((Fields() << "-"
                                   << "-" << cleanName(d.roles[r].name.view()))
                             .str());
    }
}

// One line per rule: kind; hard or soft; weight; on or off; scope; category; codes; first and
// last week; a; b; first and last bell; free days; starts only; lengths; split; slot grid (64
// hex digits, day 1 bell 0 first, or empty); rooms. Lists are separated by blanks, which no
// written code holds. Only a data set with rules has the section, and a rule that names an
// event left out of the file is left out with it. The section ends with the written codes in
// the order of the code table ("Order=" lines of 16 codes), which the other sections do not keep
// (they list the events first): a replacing import restores it, so that the rules come back
// naming the same code numbers.
void writeRules(TextWriter &out, const ScheduleData &d, const CodeTexts &t,
                const std::vector<bool> &written)
{
    // A data set without rules writes no [Rules] section at all, not even its Order lines.
    if (d.rules.list.empty())
        return;
    out.section("[Rules]");
    // Joins the codes with blanks. At the first code that is invalid or left out, it clears ok and
    // returns early. ok is shared by both calls for a rule, so a failure in either one drops the
    // rule.
    const auto list = [&](const std::vector<std::uint16_t> &codes, bool &ok) {
        std::string text;
        for (const std::uint16_t c : codes) {
            if (!validCode(d, c) || !written[c]) {
                ok = false;
                return text;
            }
            text += (text.empty() ? "" : " ") + t.codes[c];
        }
        return text;
    };
    for (const Rule &r : d.rules.list) {
        bool ok = true;
        const std::string codes = list(r.codes, ok);
        const std::string rooms = list(r.rooms, ok);
        if (!ok)
            continue;
        std::string split;
        // Split lengths are joined by blanks; {2, 3} gives "2 3".
        for (const std::uint8_t n : r.split)
            split += (split.empty() ? "" : " ") + std::to_string(n);
        std::string grid;
        // An all-zero grid stays an empty field. Otherwise every word becomes 16 upper-case hex
        // digits, in the order held.
        if (std::any_of(r.grid.begin(), r.grid.end(), [](std::uint64_t w) { return w != 0; })) {
            char buffer[17];
            for (const std::uint64_t word : r.grid) {
                std::snprintf(buffer, sizeof buffer, "%016llX",
                              static_cast<unsigned long long>(word));
                grid += buffer;
            }
        }
        // The fields follow the order given in the comment above writeRules.
        Fields f;
        f << ruleKindName(r.kind) << (r.hard ? "hard" : "soft") << int{r.weight}
          << (r.enabled ? "on" : "off") << ruleScopeName(r.scope) << int{r.category} << codes
          << int{r.firstWeek} << int{r.lastWeek} << int{r.a} << int{r.b} << int{r.fromBell}
          << int{r.toBell} << (r.freeDays ? 1 : 0) << (r.startsOnly ? 1 : 0)
          << static_cast<long>(r.lengths) << split << grid << rooms;
        out.numbered(f.str());
    }
    // Every written code, in code-number order, 16 per Order line with blanks between. A shorter
    // last line takes the rest, so 40 written codes give lines of 16, 16 and 8.
    std::string order;
    int inLine = 0;
    for (int c = 1; c <= d.codeCount; ++c) {
        if (!written[c])
            continue;
        order += (inLine == 0 ? "" : " ") + t.codes[c];
        if (++inLine == 16) {
            out.keyed("Order", order);
            order.clear();
            inLine = 0;
        }
    }
    if (inLine > 0)
        out.keyed("Order", order);
}

// The cover layer: "absence;code;yyyymmdd;first bell;last bell;reason;note" (bells 0;0 for the
// whole day, the note last so that it may hold any character) and "cover;yyyymmdd;event;absent
// resource;first bell;last bell;outcome;code or empty". Only a data set with a cover layer has the
// section; a record naming an event left out of the file is left out with it.
void writeCover(TextWriter &out, const ScheduleData &d, const CodeTexts &t,
                const std::vector<bool> &written)
{
    // A data set without a cover layer writes no [Cover] section.
    if (d.cover.empty())
        return;
    out.section("[Cover]");
    // A code counts as known only when it is valid and written to the file.
    const auto known = [&](int c) { return validCode(d, c) && written[c]; };
    for (const Absence &a : d.cover.absences) {
        if (!known(a.code))
            continue;
        Fields f;
        f << "absence" << t.codes[a.code] << serialToYmd(a.date) << int{a.firstBell}
          << int{a.lastBell} << int{a.reason} << oneLine(a.note);
        out.numbered(f.str());
    }
    for (const CoverAssignment &c : d.cover.assignments) {
        // A cover record is skipped when its event or absent resource is unknown, or when a
        // nonzero covering code is unknown. A zero covering code writes an empty last field.
        if (!known(c.event) || !known(c.absent) || (c.by != 0 && !known(c.by)))
            continue;
        Fields f;
        f << "cover" << serialToYmd(c.date) << t.codes[c.event] << t.codes[c.absent]
          << int{c.firstBell} << int{c.lastBell} << coverOutcomeName(c.outcome)
          << (c.by != 0 ? std::string_view(t.codes[c.by]) : std::string_view());
        out.numbered(f.str());
    }
}

} // namespace

std::string exportText(const ScheduleData &d, const ExportOptions &options, ExportReport *report)
{
    // A local report is used when the caller passes none. Either way the report is reset first, so
    // counts never add up across calls.
    ExportReport local;
    ExportReport &r = report ? *report : local;
    r = ExportReport{};

    CodeTexts texts;
    // Codes are settled first, so the name loop below can tell whether a code kept its own text.
    texts.codes = writtenCodes(d, r);
    texts.names.resize(texts.codes.size());
    NameConversion conversion;
    // Without a folder the conversion has no entries, and every name is written as held.
    if (!options.nameConversionFolder.empty())
        conversion = readNameConversion(options.nameConversionFolder);
    std::unordered_map<std::string, const NameConversion::Entry *> converted;
    // Keyed by code text; emplace keeps the first entry when a code appears twice.
    for (const auto &entry : conversion.entries)
        converted.emplace(entry.code, &entry);
    for (int c = 1; c <= d.codeCount; ++c) {
        std::string_view name = d.codes[c].name.view();
        // Names the other system knows as name A are held here as name B.
        if (auto it = converted.find(std::string(d.codes[c].code.view()));
            it != converted.end() && name == it->second->nameB)
            name = it->second->nameA;
        // A name changed by cleaning counts as cleaned only when the code kept its own text. A
        // code that writtenCodes already counted is not counted twice.
        texts.names[c] = cleanName(name);
        if (texts.names[c] != name && texts.codes[c] == d.codes[c].code.view())
            ++r.codesCleaned;
    }
    // With allEvents every entry starts true. Otherwise an event is exported only when any of its
    // LinkMarksMask bits is set.
    std::vector<bool> exported(texts.codes.size(), options.allEvents);
    if (!options.allEvents) {
        for (int c = 1; c <= d.codeCount; ++c)
            exported[c] = (d.codes[c].flags & LinkMarksMask) != 0;
    }

    // Every resource is written, and of the events only those exported: a file of selected
    // events carries their schedules, rooms and roles and nothing of the events left out.
    std::vector<bool> written(texts.codes.size(), true);
    for (int c = 1; c <= d.codeCount; ++c)
        written[c] = !d.codes[c].isEvent() || exported[c];

    // The sections come in a fixed order. [Coursedates] appears only for dated weeks, and [Rules]
    // and [Cover] only when the data set has them.
    TextWriter out;
    writeHeader(out, d, options);
    writeCalendar(out, d, options);
    writeCategories(out, d);
    writeCodes(out, d, options, texts, exported);
    writeLectures(out, d, options, texts, written);
    writeManualRooms(out, d, texts, written);
    if (weeksDated(d))
        writeCourseDates(out, d, texts, written);
    writeNotes(out, d, texts, written);
    writeRules(out, d, texts, written);
    writeCover(out, d, texts, written);
    return out.finish();
}

Result<void> exportTextFile(ScheduleData &d, const std::string &path, const ExportOptions &options)
{
    // recount changes the data set before the text is built, which is why this takes it non-const
    // while exportText takes it const.
    recount(d);
    const std::string text = exportText(d, options);
    // The text's bytes are handed to writeFileAtomically, and its result is returned as is.
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

} // namespace quivra
