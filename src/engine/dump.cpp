/*
 * Renders a whole data set as line-based text in fixed sections, for comparing data sets.
 * dumpScheduleData writes a format line and then calls one dump function per area in a fixed
 * order, each adding a section to a shared Dump. Stored lists whose order is layout rather than
 * content (lectures, collections, manual rooms, role assignments) are sorted before they are
 * written, so two data sets with the same content give the same text. Counts are printed as stored
 * but clamped before they index a table. The last section reports cached values, cross-reference
 * checks and non-zero data left behind the end of stores.
 */
#include "engine/dump.h"

#include "engine/cover.h"
#include "engine/rules.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace quivra {

namespace {

// The dump is built line by line; a Line collects space-separated tokens.
class Dump
{
public:
    // A section after the first is preceded by a blank line; in practice every one is, since the
    // format line is written before any section.
    void section(std::string_view name)
    {
        if (!m_text.empty())
            m_text += '\n';
        m_text += '[';
        m_text += name;
        m_text += "]\n";
    }
    void line(std::string_view text)
    {
        m_text += text;
        m_text += '\n';
    }
    // Moves the text out, leaving the Dump without its text; it is called once, after the last
    // section.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// Four characters, a backslash, x and two upper-case hex digits: byte 10 becomes \x0A.
std::string hexByte(unsigned char c)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {'\\', 'x', Digits[c >> 4], Digits[c & 15]};
}

// Free text in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
std::string escapedQuoted(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Space is kept here, unlike in codeToken, because the quotes already delimit the text; a
        // tab becomes \x09.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
            out += hexByte(c);
        else
            out += ch;
    }
    out += '"';
    return out;
}

// A code text as one token: spaces, '"', '\', non-printable bytes and a leading '#' escaped, so
// that "#n" (a reference to no valid code) can never be mistaken for a code text.
std::string codeToken(std::string_view text)
{
    // An empty code text would vanish between the spaces of a line, so it is written as two
    // quotes; a non-empty token never holds a quote, since quotes are escaped.
    if (text.empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only a leading '#' is escaped, so A#1 stays as it is while #1 becomes \x231.
        if (c <= 0x20 || c > 0x7E || c == '"' || c == '\\' || (c == '#' && i == 0))
            out += hexByte(c);
        else
            out += text[i];
    }
    return out;
}

// A valid code, checked against the table size as well: a damaged count must not lead the dump
// outside the table.
bool known(const ScheduleData &d, int c)
{
    return validCode(d, c) && c <= MaxCodes;
}

// A reference to a code: its text when valid, "-" for 0, "#n" for anything else.
std::string ref(const ScheduleData &d, int c)
{
    // 0 is no code at all; an out-of-range number keeps its value visible instead of reading a
    // record outside the table.
    if (c == 0)
        return "-";
    if (!known(d, c))
        return "#" + std::to_string(c);
    return codeToken(d.codes[c].code.view());
}

std::string num(long long v)
{
    return std::to_string(v);
}

std::string range(int a, int b)
{
    // One number for a one-week, one-day or one-bell span: 3 and 3 give 3, 3 and 5 give 3-5.
    return a == b ? num(a) : num(a) + "-" + num(b);
}

// Two digits per element with no separator, each element taken as an unsigned char.
template <typename T, std::size_t N> std::string bytesHex(const std::array<T, N> &bytes)
{
    std::string out;
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (const auto b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out += Digits[c >> 4];
        out += Digits[c & 15];
    }
    return out;
}

// Space-separated numbers of any iterable, empty for an empty one.
template <typename A> std::string joinNumbers(const A &values)
{
    std::string out;
    for (const auto v : values) {
        if (!out.empty())
            out += ' ';
        out += num(v);
    }
    return out;
}

// Start and end are written as week.day.bell joined by dots.
std::string timeRange(const TimeRange &r)
{
    return "a " + num(r.a) + " b " + num(r.b) + " start " + num(r.startWeek) + "." +
           num(r.startDay) + "." + num(r.startBell) + " end " + num(r.endWeek) + "." +
           num(r.endDay) + "." + num(r.endBell);
}

std::string yesNo(bool b)
{
    return b ? "yes" : "no";
}

// Keeps a stored count within 0..capacity so a negative or oversized count cannot index past a
// table.
int clampCount(int count, int capacity)
{
    return std::clamp(count, 0, capacity);
}

// Category k is bit CategoryShift + k - 1: categories 1 and 3 give 1+3, none gives a dash.
std::string categoryText(std::uint16_t flags)
{
    std::string out;
    for (int k = 1; k <= MaxCategories; ++k) {
        if (flags & (1u << (CategoryShift + k - 1))) {
            if (!out.empty())
                out += '+';
            out += num(k);
        }
    }
    return out.empty() ? "-" : out;
}

std::string flagText(std::uint16_t flags)
{
    std::string out = (flags & IsEventBit) ? "event" : "resource";
    out += " cat " + categoryText(flags);
    if (flags & LinkMarksMask)
        out += " marks " + num(flags & LinkMarksMask);
    // The bit with no named constant is printed by its position so that it still shows in a
    // comparison.
    if (flags & 0x0020)
        out += " bit5";
    if (flags & NoTimetableBit)
        out += " no-timetable";
    if (flags & LockedBit)
        out += " locked";
    return out;
}

// Reserved fields are written as raw hex so that differences in them still show.
void dumpHeader(Dump &out, const ScheduleData &d)
{
    const FileHeaderState &h = d.header;
    out.section("header");
    out.line("version-read " + num(h.versionRead));
    out.line("reserved10 " + bytesHex(h.reserved10));
    out.line("statistics events " + num(h.statisticsEvents) + " resources " +
             num(h.statisticsResources));
    out.line("default-booking-kind event " + num(h.defaultEventBookingKind) + " resource " +
             num(h.defaultResourceBookingKind));
    out.line("bookings-count-as-occupied " + num(h.bookingsCountAsOccupied));
    out.line("reserved88 " + num(h.reserved88) + " reserved90 " + bytesHex(h.reserved90));
    out.line("file-comment " + escapedQuoted(h.fileComment.view()));
    out.line("weekly-category-limits " + joinNumbers(h.weeklyCategoryLimits));
    out.line("conflict-source-counters " + joinNumbers(h.conflictSourceCounters));
    out.line("saved " + num(h.savedDay) + " " + num(h.savedTicks) + " opened " + num(h.openedDay) +
             " " + num(h.openedTicks) + " editing " + num(h.editingDays) + " " +
             num(h.editingTicks));
    out.line("reserved250 " + bytesHex(h.reserved250));
}

void dumpCalendar(Dump &out, const ScheduleData &d)
{
    const SlotCoding &s = d.coding;
    out.section("calendar");
    out.line("coding bits " + num(s.weekBits) + "/" + num(s.dayBits) + "/" + num(s.bellBits) +
             " limits " + num(s.weekLimit) + "/" + num(s.dayLimit) + "/" + num(s.bellLimit));
    // The derived coding values are printed as stored, not recomputed, so a coding whose derived
    // fields disagree with its bit counts shows.
    out.line("coding derived " + num(s.slotsPerWeek) + " " + num(s.slotsTotal) + " " +
             num(s.weekMask) + " " + num(s.dayMask) + " " + num(s.bellMask) + " " +
             num(s.weekShift) + " " + num(s.dayBellMask));
    out.line("range " + timeRange(d.calendarRange));
    out.line("optimise-range " + timeRange(d.optimiseRange));
    out.line("current-week " + num(d.currentWeek));
    out.line("first-week-date " + num(d.firstWeekDate));
    out.line("calendar-mode " + num(d.calendarMode));
    out.line("average-divider " + num(d.averageDivider));
    out.line("day-names " + escapedQuoted(d.dayNames));
    // Weeks only where they differ from what a new data set holds, so the dump stays short.
    for (int w = 0; w < WeekTableSize; ++w) {
        const WeekEntry &e = d.weeks[w];
        // Week 0 is default with an empty name, every other week with the name [w]; both need
        // length 1. Week 3 named [3] of length 1 is left out, while a week named [New] by cycling
        // is written.
        const bool isDefault = w == 0 ? e.name.empty() && e.length == 1
                                      : e.name.view() == "[" + num(w) + "]" && e.length == 1;
        if (!isDefault)
            out.line("week " + num(w) + " " + escapedQuoted(e.name.view()) + " length " +
                     num(e.length));
    }
    // Bells are numbered from 1; only named bells are listed.
    for (int b = 1; b <= MaxBells; ++b) {
        if (!d.bellNames[b].empty())
            out.line("bell " + num(b) + " " + escapedQuoted(d.bellNames[b].view()));
    }
}

void dumpCategories(Dump &out, const ScheduleData &d)
{
    out.section("categories");
    out.line("event " + escapedQuoted(d.eventCategories.view()));
    out.line("resource " + escapedQuoted(d.resourceCategories.view()));
    out.line("booking-kinds " + escapedQuoted(d.bookingKinds.view()));
    out.line("visible " + joinNumbers(d.visibleMasks));
    out.line("no-timetable " + joinNumbers(d.noTimetableMasks));
    out.line("no-gaps " + joinNumbers(d.noGapsMasks));
    out.line("rooms-category " + num(d.roomsCategory));
    out.line("subjects-category " + num(d.subjectsCategory));
}

void dumpCodes(Dump &out, const ScheduleData &d)
{
    out.section("codes");
    out.line("count " + num(d.codeCount) + " lecture-mask " + num(d.lectureCodeMask));
    // The raw count is printed above, but only records within the table are read.
    const int n = clampCount(d.codeCount, MaxCodes);
    for (int c = 1; c <= n; ++c) {
        const CodeRecord &r = d.codes[c];
        std::string text =
            num(c) + " " + ref(d, c) + " " + flagText(r.flags) + " planned " + num(r.planned);
        if (r.colour != 0)
            text += " colour " + num(r.colour);
        text += " name " + escapedQuoted(r.name.view());
        out.line(text);
    }
}

// Collections in code table order of their events; a second marker of one event is listed
// after the first, in list order. Members keep the user's order; holes and the positions of
// blocks in the list are layout, not content, and do not show.
void dumpCollections(Dump &out, const ScheduleData &d)
{
    out.section("collections");
    struct Block
    {
        int event;
        int position;
        std::vector<std::uint16_t> members;
    };
    std::vector<Block> blocks;
    std::vector<std::uint16_t> orphans;
    const int n = clampCount(d.collectionEntryCount, MaxCollectionEntries);
    for (int i = 1; i <= n; ++i) {
        // A zero entry is a hole. A marker entry starts a block for its event, and entries before
        // any marker are gathered apart so they are not lost.
        const std::uint16_t entry = d.collection[i];
        if (entry == 0)
            continue;
        if (entry & CollectionMarkerBit)
            blocks.push_back({collectionCode(entry), i, {}});
        else if (blocks.empty())
            orphans.push_back(entry);
        else
            blocks.back().members.push_back(entry);
    }
    // Stable, so two markers of one event keep their list order.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block &a, const Block &b) { return a.event < b.event; });
    for (const Block &b : blocks) {
        std::string text = ref(d, b.event) + ":";
        for (const auto m : b.members)
            text += " " + ref(d, m);
        out.line(text);
    }
    if (!orphans.empty()) {
        std::string text = "(no marker):";
        for (const auto m : orphans)
            text += " " + ref(d, m);
        out.line(text);
    }
}

std::string lectureText(const ScheduleData &d, int i)
{
    const SlotCoding &s = d.coding;
    const std::uint16_t word = d.lectureWord[i];
    const int code = lectureCode(d, word);
    const SlotCode start = d.lectureStart[i];
    const SlotCode end = d.lectureEnd[i];
    const int sw = s.weekOf(start), sd = s.dayOf(start), sb = s.bellOf(start);
    const int ew = s.weekOf(end), ed = s.dayOf(end), eb = s.bellOf(end);
    const bool booking = word & LectureBookingBit;
    const int kind = d.bookingKind[i];

    std::string text = ref(d, code);
    // A day of 0 in the start marks an entry for whole weeks.
    if (sd == 0) {
        // Whole-week entries: the end's day and bell fields carry a count (or a kind).
        text += booking ? " week-booking" : " alloc";
        text += " w" + range(sw, ew);
        // For bookings the end fields give a bell and, when not 0, a day. Otherwise they hold one
        // count spanning both fields: with 5 bell bits, day 1 and bell 3 give 35.
        if (booking)
            text += " bell " + num(eb) + (ed != 0 ? " day " + num(ed) : "");
        else
            text += " x" + num((ed << s.bellBits) | eb);
        if (sb != 0)
            text += " start-bell " + num(sb);
    } else {
        text += booking ? " booking" : " lecture";
        text += " w" + range(sw, ew) + " d" + range(sd, ed) + " b" + range(sb, eb);
    }
    if (kind != 0)
        text += " kind " + num(kind);

    // Word bits that the kind of the code does not explain: an event bit that disagrees with
    // the code, and anything outside the code part and the two flag bits.
    if (known(d, code) && bool(word & LectureEventBit) != d.codes[code].isEvent())
        text += (word & LectureEventBit) ? " event-bit" : " no-event-bit";
    else if (!known(d, code) && (word & LectureEventBit))
        text += " event-bit";
    // With the code mask taken as the code part, any other word bit besides the event and booking
    // bits is printed as a number, so it changes the dump.
    const std::uint16_t extra = word & ~(d.lectureCodeMask | LectureEventBit | LectureBookingBit);
    if (extra != 0)
        text += " extra-bits " + num(extra);
    return text;
}

// Lectures in the store's own total order (code part, start, end, word, kind), whatever order
// the store is in.
void dumpLectures(Dump &out, const ScheduleData &d)
{
    out.section("lectures");
    const int n = clampCount(d.lectureCount, MaxLectures);
    out.line("count " + num(d.lectureCount));
    // Lecture indices 1..n sorted by the key; lectures with equal keys print the same line, so the
    // output does not depend on where they sit in the store.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    auto key = [&d](int i) {
        return std::tuple(lectureCode(d, d.lectureWord[i]), d.lectureStart[i], d.lectureEnd[i],
                          d.lectureWord[i], d.bookingKind[i]);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (const int i : order)
        out.line(lectureText(d, i));
}

// Manual rooms keep the fixed 8/3/5 slot coding whatever the data set's coding is.
void dumpManualRooms(Dump &out, const ScheduleData &d)
{
    out.section("manual-rooms");
    // Word 0 of the manual-room store holds the number of words that follow.
    const int words = d.manualRooms[0];
    out.line("words " + num(words) + " settings " + bytesHex(d.manualRoomSettings));
    // At most the store size less one, since the words start at index 1.
    const int usable = clampCount(words, ManualRoomStoreSize - 1);
    std::vector<std::array<std::uint16_t, 3>> triples;
    // Words are read in threes (slot, then two codes) and sorted as triples, so their order in the
    // store does not show.
    for (int i = 1; i + 2 <= usable; i += 3)
        triples.push_back({d.manualRooms[i], d.manualRooms[i + 1], d.manualRooms[i + 2]});
    std::sort(triples.begin(), triples.end());
    for (const auto &t : triples) {
        const int slot = t[0];
        // A slot word holds the week from bit 8 up, the day in bits 5..7 and the bell in bits
        // 0..4: 612 is w2 d3 b4.
        out.line("w" + num(slot >> 8) + " d" + num((slot >> 5) & 7) + " b" + num(slot & 31) + " " +
                 ref(d, t[1]) + " " + ref(d, t[2]));
    }
    // Words past the last full triple are listed one by one: with 7 words, word 7 is a partial
    // word.
    for (int i = usable - usable % 3 + 1; i <= usable; ++i)
        out.line("partial-word " + num(d.manualRooms[i]));
}

// Roles in table order; assignments ordered by event and resource, repeated pairs in store
// order because the first assignment of a pair is the one that counts.
void dumpRoles(Dump &out, const ScheduleData &d)
{
    out.section("roles");
    out.line("roles-on " + yesNo(d.rolesOn) + " count " + num(d.roleCount) + " assignments " +
             num(d.assignmentCount));
    const int roles = clampCount(d.roleCount, MaxRoles);
    for (int r = 1; r <= roles; ++r) {
        const Role &role = d.roles[r];
        out.line("role " + num(r) + " id " + num(role.id) + " uses " + num(role.uses) + " " +
                 escapedQuoted(role.name.view()));
    }
    const int n = clampCount(d.assignmentCount, MaxAssignments);
    // Assignments occupy 1..n; index 0 is left out.
    std::vector<RoleAssignment> list(d.assignments.begin() + 1, d.assignments.begin() + 1 + n);
    // Stable, so repeated event-resource pairs keep store order and the first listed is the one
    // that counts.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return std::tie(a.event, a.resource) < std::tie(b.event, b.resource);
    });
    for (const RoleAssignment &a : list)
        out.line("assign " + ref(d, a.event) + " " + ref(d, a.resource) + " role " + num(a.role));
}

void dumpNotes(Dump &out, const ScheduleData &d)
{
    out.section("comments");
    // Both sections are written even when empty, unlike rules and cover.
    for (const std::string &c : d.comments)
        out.line(escapedQuoted(c));
    out.section("memos");
    for (const std::string &m : d.memos)
        out.line(escapedQuoted(m));
}

// Only a data set with rules has the section, so the dump of one without stays as it was.
void dumpRules(Dump &out, const ScheduleData &d)
{
    if (d.rules.list.empty())
        return;
    out.section("rules");
    // The callback makes the codes in a rule print with the same references as the rest of the
    // dump.
    for (const Rule &r : d.rules.list)
        out.line("rule " + ruleLine(d, r, [&d](int c) { return ref(d, c); }));
}

// Only a data set with a cover layer has the section, so the dump of one without stays as it was.
void dumpCover(Dump &out, const ScheduleData &d)
{
    if (d.cover.empty())
        return;
    out.section("cover");
    const auto codeRef = [&d](int c) { return ref(d, c); };
    // The note is added only when non-empty, so an absence without one keeps a short line.
    for (const Absence &a : d.cover.absences)
        out.line(absenceLine(d, a, codeRef) +
                 (a.note.empty() ? std::string() : " note " + escapedQuoted(a.note)));
    // Assignments follow the absences in store order.
    for (const CoverAssignment &c : d.cover.assignments)
        out.line(coverLine(d, c, codeRef));
}

void dumpTexts(Dump &out, const ScheduleData &d)
{
    out.section("texts");
    // Titles 1..ReportTitleCount are always listed; title 0 only when it holds text.
    for (int t = 1; t <= ReportTitleCount; ++t)
        out.line("report-title " + num(t) + " " + escapedQuoted(d.reportTitles[t]));
    if (!d.reportTitles[0].empty())
        out.line("report-title 0 " + escapedQuoted(d.reportTitles[0]));
    out.line("description " + escapedQuoted(d.description));
    out.line("vocabulary " + escapedQuoted(d.vocabulary));
    out.line("reserved131 " + escapedQuoted(d.reserved131));
    out.line("reserved132 " + escapedQuoted(d.reserved132));
    out.line("reserved26 " + bytesHex(d.reserved26));
    // Only counters that are not 0 are listed.
    for (int i = 0; i < UsageCounterCount; ++i) {
        if (d.usageCounters[i] != 0)
            out.line("usage " + num(i) + " " + num(d.usageCounters[i]));
    }
}

void dumpSession(Dump &out, const ScheduleData &d)
{
    out.section("session");
    out.line("current-code " + ref(d, d.currentCode));
    out.line("current-event " + ref(d, d.currentEvent));
    out.line("lock-others-resource " + ref(d, d.lockOthersResource));
    out.line("modified " + yesNo(d.modified));
}

// Whether a code's firstLecture leads to a contiguous run of all its entries ("ok"), is 0
// for a code without entries ("-"), or is stale ("bad").
std::string firstLectureState(const ScheduleData &d, int c, int entries)
{
    const int first = d.codes[c].firstLecture;
    if (entries == 0)
        return first == 0 ? "-" : "bad";
    const int n = clampCount(d.lectureCount, MaxLectures);
    // The run must fit inside the stored lectures: 3 entries from index 5 need at least 7
    // lectures.
    if (first < 1 || first + entries - 1 > n)
        return "bad";
    // A lecture of the same code just before first means first is not where the run begins.
    if (first > 1 && lectureCode(d, d.lectureWord[first - 1]) == c)
        return "bad";
    // Every lecture of the run must belong to c; since entries counts the code's lectures over the
    // whole store, such a run holds them all.
    for (int i = first; i < first + entries; ++i) {
        if (lectureCode(d, d.lectureWord[i]) != c)
            return "bad";
    }
    return "ok";
}

// Whether an event's collectionPos points at its first marker ("ok"), is 0 without a marker
// ("-"), or is stale ("bad").
std::string collectionPosState(const ScheduleData &d, int c)
{
    const int n = clampCount(d.collectionEntryCount, MaxCollectionEntries);
    int firstMarker = 0;
    // Scanning stops at the first marker of c; later markers of the same event do not count.
    for (int i = 1; i <= n && firstMarker == 0; ++i) {
        const std::uint16_t e = d.collection[i];
        if ((e & CollectionMarkerBit) && collectionCode(e) == c)
            firstMarker = i;
    }
    const int pos = d.codes[c].collectionPos;
    if (firstMarker == 0)
        return pos == 0 ? "-" : "bad";
    return pos == firstMarker ? "ok" : "bad";
}

std::string codeList(const ScheduleData &d, const std::array<CodeId, CodeTableSize> &list)
{
    // Element 0 is the list's count, printed as stored; at most MaxCodes elements are read.
    std::string text = num(list[0]) + ":";
    const int n = std::min<int>(list[0], MaxCodes);
    for (int i = 1; i <= n; ++i)
        text += " " + ref(d, list[i]);
    return text;
}

// Non-zero words above a store's count: a store that was not cleared behind its end.
template <typename T, std::size_t N> int staleTail(const std::array<T, N> &store, int count)
{
    // Counting starts just past the clamped count: with 10 elements and a count of 4, elements
    // 5..9 are checked.
    const int from = clampCount(count, static_cast<int>(N) - 1) + 1;
    return static_cast<int>(
        std::count_if(store.begin() + from, store.end(), [](T v) { return v != T{}; }));
}

void dumpDerived(Dump &out, const ScheduleData &d)
{
    out.section("derived");
    const int n = clampCount(d.codeCount, MaxCodes);
    // The lectures of each code, counted from the store itself so that first-lecture can be
    // checked against them; lectures whose code part lies outside 1..n are not counted.
    std::vector<int> entries(n + 1, 0);
    const int lectures = clampCount(d.lectureCount, MaxLectures);
    for (int i = 1; i <= lectures; ++i) {
        const int c = lectureCode(d, d.lectureWord[i]);
        if (c >= 1 && c <= n)
            ++entries[c];
    }
    for (int c = 1; c <= n; ++c) {
        const CodeRecord &r = d.codes[c];
        std::string text = ref(d, c) + " allocated " + num(r.allocated) + " scheduled " +
                           num(r.scheduled) + " links " + num(r.links) + " first-lecture " +
                           firstLectureState(d, c, entries[c]);
        text += " collection " + collectionPosState(d, c);
        out.line(text);
    }
    out.line("event-list " + codeList(d, d.eventList));
    out.line("resource-list " + codeList(d, d.resourceList));
    out.line("lists-sorted " + yesNo(d.listsSorted));
    out.line("collection-count " + num(d.collectionCount));
    out.line("schedule-extent " + timeRange(d.scheduleExtent));

    const StoreCounters &k = d.counters;
    out.line("lecture-kinds " + num(k.weekAllocations) + " " + num(k.weekBookings) + " " +
             num(k.timetableLectures) + " " + num(k.tableBookings));
    out.line("codes-with-lectures " + num(k.codesWithLectures));
    out.line("timetable-entries " + num(k.timetableEntries));
    out.line("timetabled-resources " + num(k.timetabledResources));
    out.line("largest-timetable " + num(k.largestTimetable));
    out.line("resource-counters " + joinNumbers(k.resourceCounters));
    out.line("event-counters " + joinNumbers(k.eventCounters));
    out.line("totals planned " + num(k.plannedTotal) + " allocated " + num(k.allocatedTotal) +
             " scheduled " + num(k.scheduledTotal) + " booked-weeks " + num(k.bookedWeeksTotal) +
             " table-booked " + num(k.tableBookedTotal));

    const RecountFacts &f = d.facts;
    out.line("longest code " + num(f.longestCode) + " name " + num(f.longestName));
    out.line("real-weeks " + num(f.realWeeks) + " same-length " + yesNo(f.weeksSameLength) +
             " any-length-one " + yesNo(f.anyWeekLengthOne));
    std::string blocks = "block-lengths";
    // Block lengths 0..MaxBells, only those with a non-zero tally.
    for (int b = 0; b <= MaxBells; ++b) {
        if (f.blockLengths[b] != 0)
            blocks += " " + num(b) + ":" + num(f.blockLengths[b]);
    }
    out.line(blocks);
    // bookedCells is printed from element 1 on.
    out.line("booked-cells " + joinNumbers(std::span(f.bookedCells).subspan(1)));
    out.line("wrong-collection-entries " + num(f.wrongCollectionEntries));

    // Each store is checked against its own count; for the manual-room store that count is its
    // word 0, which is never counted itself since counting starts at 1 or above.
    const int stale =
        staleTail(d.lectureWord, d.lectureCount) + staleTail(d.lectureStart, d.lectureCount) +
        staleTail(d.lectureEnd, d.lectureCount) + staleTail(d.bookingKind, d.lectureCount) +
        staleTail(d.collection, d.collectionEntryCount) +
        staleTail(d.manualRooms, d.manualRooms[0]);
    out.line("stale-tail-words " + num(stale));
    int staleCodes = 0;
    // Records past the code count in which any field is set, checked up to the end of the table.
    for (int c = n + 1; c < CodeTableSize; ++c) {
        const CodeRecord &r = d.codes[c];
        if (r.planned || r.allocated || r.flags || r.firstLecture || r.collectionPos ||
            r.scheduled || r.links || r.colour || !r.code.empty() || !r.name.empty())
            ++staleCodes;
    }
    out.line("stale-code-records " + num(staleCodes));
}

} // namespace

// The format line comes first, then each section in a fixed order; rules and cover appear only
// when the data set has them.
std::string dumpScheduleData(const ScheduleData &d)
{
    Dump out;
    out.line("quivra-dump 1");
    dumpHeader(out, d);
    dumpCalendar(out, d);
    dumpCategories(out, d);
    dumpCodes(out, d);
    dumpCollections(out, d);
    dumpLectures(out, d);
    dumpManualRooms(out, d);
    dumpRoles(out, d);
    dumpNotes(out, d);
    dumpRules(out, d);
    dumpCover(out, d);
    dumpTexts(out, d);
    dumpSession(out, d);
    dumpDerived(out, d);
    return out.take();
}

} // namespace quivra
