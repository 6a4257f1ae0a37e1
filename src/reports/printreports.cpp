/*
 * Lays out and draws the printed reports onto a PrintSurface, one Printer per run. run() checks
 * printRefusal, picks the weeks and the codes of the report's kind, takes the page geometry from
 * the surface, and hands over by report number and variant to one print routine. Every routine
 * moves the shared cursor m_y down the page and calls newPage then header before its content.
 * Drawing goes through wrappers that draw only while live(), so pages outside firstPage..lastPage
 * are laid out but not drawn. Routines poll stopped() so a stop request or the page limit ends the
 * run early.
 */
#include "reports/printreports.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/conflicts.h"
#include "engine/lecturestore.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/textutil.h"
#include "engine/weekstore.h"
#include "reports/outputkit.h"
#include "reports/weekfigures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace quivra {

namespace {

// Printed after the data file name on the last line of the three-line header.
constexpr const char *ProgramTitle = "Quivra Scheduling Software";

// Field columns of the code lists in their order: the bit of "Show fields" and the word of the
// vocabulary that heads them.
enum Column : int {
    ColNumber,
    ColCode,
    ColName,
    ColCategory,
    ColPlanned,
    ColAllocated,
    ColScheduled,
    ColLinks,
    // Sizes m_widths and ColumnBits; the enum order is also the vocabulary order, since a column's
    // heading is word(column + 3).
    ColumnCount
};
// Maps each column to its "Show fields" bit for shown(). Number and code are always printed, so
// only the bits from ColName on are ever tested.
constexpr int ColumnBits[ColumnCount] = {FieldNumber,    FieldCode,    FieldName,
                                         FieldCategory,  FieldPlanned, FieldAllocated,
                                         FieldScheduled, FieldLinks};

// One cell of a printed line: a positive width right-aligns the text, a negative one
// left-aligns it; framed lines centre it.
struct Cell
{
    std::string text;
    // framedLine ignores the sign and centres the text in a box of the absolute width.
    int width = 0;
};

// One line of a timetable cell.
struct CellLine
{
    std::string text;
    // When set, drawLines breaks the text to the cell width with wrap(); otherwise it is drawn as
    // one line, which may run past the cell.
    bool wrap = false;
};

// The byte offsets at which UTF-8 characters start, and the end.
std::vector<std::size_t> characterStarts(std::string_view s)
{
    // A byte starts a character unless its top two bits are 10. For "aé" (one byte, then two
    // bytes) the result is 0, 1 and the end 3.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// Holds the whole state of one print run; made and run once by printReport.
class Printer
{
public:
    // m_index is built from the data before m_figures, which takes it, because members are set up
    // in declaration order.
    Printer(const ScheduleData &d, const ReportParams &p, const PrintOptions &o,
            PrintSurface &surface, Progress &progress)
        : m_d(d), m_p(p), m_o(o), m_s(surface), m_progress(progress), m_index(d)
    {
        // Clamps the member copy, so the caller's params stay as given.
        clampReportParams(m_p);
    }

    PrintResult run();

private:
    // Texts.
    std::string text(std::string_view dataBytes) const
    {
        // Every data text passes through here: trailing blanks are cut and the bytes converted
        // from the data code page to UTF-8.
        return dataToUtf8(trimRight(dataBytes), m_o.dataCodePage);
    }
    std::string code(CodeId c) const { return text(m_d.codes[c].code.view()); }
    std::string name(CodeId c) const
    {
        // CR is dropped and LF becomes a space, so a name always prints on a single line.
        return replaceAll(replaceAll(text(m_d.codes[c].name.view()), "\r", ""), "\n", " ");
    }
    std::string label(CodeId c, int format) const;
    std::string word(int k) const
    {
        // Uses DefaultVocabulary when the data has no vocabulary. Column headings start at item 3
        // (word(k + 3)).
        return text(listItem(m_d.vocabulary.empty() ? DefaultVocabulary : m_d.vocabulary, k));
    }
    std::string weekName(int w) const;
    std::string weekLabel(int w) const;
    std::string columnWeekLabel(int w) const;
    std::string dayName(int day) const;
    std::string bellName(int bell) const;
    std::string bookingName(int kind) const
    {
        // slotText uses items 1..3 and 4..6 of this list.
        return text(listItem(m_d.bookingKinds.view(), kind));
    }
    std::string slotText(CellWord cell) const;
    std::string reportHeading() const;
    std::string today() const;

    // Counts.
    const WeekFigures::Counts &counts(CodeId c) { return m_figures.counts(c); }
    const std::vector<CodeId> &eventsOf(CodeId r) { return m_figures.eventsOf(r); }
    std::vector<CodeId> linkedCodes(CodeId c);
    std::vector<int> weekSums(CodeId c)
    {
        return m_figures.weekSums(c, m_first, m_last, m_p.weekOptions);
    }

    // Page mechanics.
    bool live() const { return !m_aborted && m_page >= m_o.firstPage && m_page <= m_o.lastPage; }
    // True once nothing more is to be drawn: stopped, or past the last page of the range.
    bool stopped();
    void newPage();
    // True when a further line plus one more would pass the page bottom. With m_L 10 and m_H 100,
    // m_y 81 is full (101 > 100) but 80 is not.
    bool full() const { return m_y + 2 * m_L > m_H; }
    void font(int style)
    {
        m_s.setFontStyle(style);
        // Kept so drawLines can restore the style in use before a cell.
        m_style = style;
    }
    // Measures in the current font, so callers set the font before measuring.
    int width(std::string_view s) const { return m_s.textWidth(s); }
    void drawText(const PrintRect &clip, int x, int top, std::string_view s)
    {
        // Empty texts are never sent to the surface.
        if (live() && !s.empty())
            m_s.drawText(clip, x, top, s);
    }
    void drawRect(const PrintRect &r)
    {
        if (live())
            m_s.drawRect(r);
    }
    void drawLine(int x1, int y1, int x2, int y2, PenStyle pen)
    {
        if (live())
            m_s.drawLine(x1, y1, x2, y2, pen);
    }
    // Mode 255 left, 0 centred, 1 right; y does not move.
    void alignText(const std::string &s, int mode);
    void plainLine(const std::vector<Cell> &cells);
    void framedLine(const std::vector<Cell> &cells);
    // Text at a keypad position (1..9) of a rectangle.
    void placeText(const PrintRect &r, const std::string &s, int position);
    void header();

    // Code lists.
    void measureColumns(bool selectedOnly);
    bool shown(int column) const { return (m_p.showFields & ColumnBits[column]) != 0; }
    void codesSubHeader(int firstWeek, int lastWeek, bool withNameToLinks);
    std::vector<Cell> fieldCells(CodeId c, const std::string &number, bool withNameToLinks);
    std::vector<Cell> weekCells(CodeId c, int firstWeek, int lastWeek, int columnWidth);
    int bandEnd(int firstWeek, bool withNameToLinks) const;
    void printCodes();
    void printCoursesByComps();
    void weekGrid(CodeId x, const std::vector<CodeId> &linked);
    void printCoursesByCompsTT();

    // Timetables.
    std::vector<CellLine> eventLines(CodeId r, CodeId e, int w, int day, int bell, int run,
                                     int format, int &resourceLines, int &manualRooms,
                                     int &commentLines);
    int cellResourceCount(CodeId r, CodeId e, int format) const;
    // The running number of the event's period in a slot: its periods of the weeks before and
    // those of this week before the slot, counted from 1.
    int periodNumber(CodeId e, int w, int day, int bell);
    std::vector<std::string> wrap(const std::string &s, int room) const;
    // Draws a line list into a cell from `offset` below its top; returns the offset after the
    // last line and counts an unfit cell.
    int drawLines(const PrintRect &r, const std::vector<CellLine> &lines, int offset,
                  bool firstBold);
    void frame(const PrintRect &r);
    void printTimeTables();
    void timetable(CodeId r, int w);
    void printMatrixTables();
    void printCompactTables();
    void printAllCourses();

    const ScheduleData &m_d;
    ReportParams m_p;
    const PrintOptions &m_o;
    PrintSurface &m_s;
    Progress &m_progress;
    LectureIndex m_index;
    WeekFigures m_figures{m_d, m_index};
    PrintResult m_result;
    std::vector<CodeId> m_codes;
    int m_first = 1, m_last = 1;
    WeekTimetable m_table;

    // PrintState.
    int m_y = 0, m_L = 1, m_C = 1, m_W = 1, m_H = 1, m_X = 1, m_pad = 1;
    int m_page = 0, m_drawn = 0;
    int m_minRows = 3, m_maxRows = 10;
    int m_style = 0;
    bool m_aborted = false;
    std::string m_runText; // what the abort box says above the page number
    // The slots of an event's periods in a week, in day and bell order (day << 8 | bell).
    std::map<std::pair<CodeId, int>, std::vector<int>> m_periodSlots;
    std::array<int, ColumnCount> m_widths{};
    int m_weekWidth = 1;
};

// ---- Texts ----

std::string Printer::label(CodeId c, int format) const
{
    // Format 2 shows the name, or the code when there is no name; 3 shows both; every other value,
    // 0 and 1 included, shows the code.
    switch (format) {
    case 2:
        return m_d.codes[c].name.empty() ? code(c) : name(c);
    case 3:
        return code(c) + " " + name(c);
    default:
        return code(c);
    }
}

std::string Printer::weekName(int w) const
{
    const std::string n = text(trim(m_d.weeks[at(w)].name.view()));
    // An unnamed week is shown by its number.
    return n.empty() ? std::to_string(w) : n;
}

std::string Printer::weekLabel(int w) const
{
    // Plain names unless weeks are dated and weekFormat is 2 or more; 2 gives the dates only,
    // higher values the name followed by the dates.
    if (!weeksDated(m_d) || m_p.weekFormat < 2)
        return weekName(w);
    const std::int32_t first = weekDate(m_d, w);
    // A week unit is seven days, so a week starting on serial 1000 with length 2 ends on 1013.
    const std::int32_t last = first + 7 * weekLength(m_d, w) - 1;
    const std::string dates =
        formatDateTime("ddddd", first) + "..." + formatDateTime("ddddd", last);
    return m_p.weekFormat == 2 ? dates : weekName(w) + ": " + dates;
}

// The label of a week column: its first date when the labels show dates, else its name.
std::string Printer::columnWeekLabel(int w) const
{
    // Format 0 always labels columns by week number, dated or not.
    if (m_p.weekFormat == 0)
        return std::to_string(w);
    // Dated weeks show their first date when the format asks for dates or the week options put
    // dates into labels.
    if (weeksDated(m_d) && (m_p.weekFormat == 2 || (m_p.weekOptions & WeekDatesInLabels)))
        return formatDateTime("ddddd", weekDate(m_d, w));
    return weekName(w);
}

std::string Printer::dayName(int day) const
{
    const std::string n = text(listItem(m_d.dayNames, day));
    // Days without a name are shown by their number.
    return n.empty() ? std::to_string(day) : n;
}

std::string Printer::bellName(int bell) const
{
    const std::string n = text(trim(m_d.bellNames[at(bell)].view()));
    // Bells without a name are shown by their number.
    return n.empty() ? std::to_string(bell) : n;
}

std::string Printer::slotText(CellWord cell) const
{
    // An empty slot prints nothing.
    if (cell == 0)
        return {};
    if (isBookingCell(cell)) {
        // Booking kinds are clamped to 1..3. Bookings with the event bit use names 1..3 and the
        // others 4..6, falling back to 1..3 when that name is empty; kind 2 without the event bit
        // reads item 5.
        const int kind = std::clamp(cellKind(cell), 1, 3);
        const std::string n = bookingName((cell & CellEventBit) ? kind : kind + 3);
        return n.empty() ? bookingName(kind) : n;
    }
    // Any other cell shows its code's code text.
    return code(cellCode(m_d, cell));
}

std::string Printer::reportHeading() const
{
    // A custom title from the data wins over the built-in one.
    std::string title = text(m_d.reportTitles[at(m_p.report)]);
    if (title.empty())
        title = reportTitle(m_p.report);
    // Reports 4 and 6 have variants, so the variant number is added, for example " (2)".
    if (m_p.report == 4 || m_p.report == 6)
        title += " (" + std::to_string(m_p.variant()) + ")";
    return title;
}

std::string Printer::today() const
{
    // With no date format set, "ddddd" is used.
    return formatDateTime(m_o.dateFormat.empty() ? "ddddd" : m_o.dateFormat, localSerial(m_o.now));
}

// ---- Counts ----

// The codes linked with c: an event's resources, a resource's events, in table order.
std::vector<CodeId> Printer::linkedCodes(CodeId c)
{
    // A resource's links are its events.
    if (!isEventCode(m_d, c))
        return eventsOf(c);
    std::vector<CodeId> linked;
    const MemberList members = collectionOf(m_d, c);
    // members[0] holds the member count and the members follow from index 1; invalid ids are
    // skipped.
    for (int k = 1; k <= members[0]; ++k)
        if (validCode(m_d, members[at(k)]))
            linked.push_back(members[at(k)]);
    // Sorting by id and removing repeats lists each resource once, in id order.
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    return linked;
}

// ---- Page mechanics ----

bool Printer::stopped()
{
    // A stop request is latched, so once seen every later call reports stopped.
    if (!m_aborted && m_progress.stopRequested())
        m_aborted = true;
    // Passing the last page of the range also stops: nothing further would be drawn.
    return m_aborted || m_page > m_o.lastPage;
}

void Printer::newPage()
{
    // Nothing happens when the page has no content yet (m_y at 0), so back-to-back calls never
    // give blank pages. run sets m_y to 1 so its first call counts page 1.
    if (m_aborted || m_y <= 0)
        return;
    ++m_page;
    m_y = 0;
    // Only pages inside the range reach the surface. A page break is sent only between drawn
    // pages, since the first drawn page needs none.
    if (live()) {
        if (m_drawn > 0)
            m_s.newPage();
        ++m_drawn;
    }
    m_progress.status(m_runText + "\nPage " + std::to_string(m_page));
    // Each page starts in the plain font whatever the previous one ended with.
    font(FontPlain);
}

void Printer::alignText(const std::string &s, int mode)
{
    // Mode 255 (or any value other than 0 and 1) starts at the left margin m_X; right alignment
    // leaves the same margin on the right. The clip is the whole line.
    const int w = width(s);
    int x = m_X;
    if (mode == 0)
        x = std::max(0, (m_W - w) / 2);
    else if (mode == 1)
        x = std::max(0, m_W - m_X - w);
    drawText({0, m_y, m_W, m_y + m_L}, x, m_y, s);
}

void Printer::plainLine(const std::vector<Cell> &cells)
{
    // Lines start one unit in from the left edge. Right-aligned text ends m_pad inside its cell,
    // left-aligned text starts m_pad inside it.
    int x = 1;
    for (const Cell &c : cells) {
        const int w = std::abs(c.width);
        const PrintRect r{x, m_y, x + w, m_y + m_L};
        if (c.width > 0)
            drawText(r, x + w - m_pad - width(c.text), m_y + 1, c.text);
        else
            drawText(r, x + m_pad, m_y + 1, c.text);
        x += w;
    }
    m_y += m_L;
}

void Printer::framedLine(const std::vector<Cell> &cells)
{
    // Boxed rows are a line plus a pad above and below high, and the text is centred in its box.
    int x = 1;
    for (const Cell &c : cells) {
        const int w = std::abs(c.width);
        const PrintRect r{x, m_y, x + w, m_y + m_L + 2 * m_pad};
        drawRect(r);
        placeText(r, c.text, 5);
        x += w;
    }
    m_y += m_L + 2 * m_pad;
}

void Printer::placeText(const PrintRect &r, const std::string &s, int position)
{
    if (s.empty())
        return;
    const int w = width(s);
    // Positions follow a keypad from the top: 1..3 the top row, 4..6 the middle, 7..9 the bottom;
    // within a row left, centre, right. Position 8 gives column 1 (centre) and row 2 (bottom).
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    int x = r.left + m_pad;
    if (column == 1)
        x = r.left + std::max(0, (r.width() - w) / 2);
    else if (column == 2)
        x = r.right - m_pad - w;
    int top = r.top + m_pad;
    if (row == 1)
        top = r.top + std::max(0, (r.height() - m_L) / 2);
    else if (row == 2)
        top = r.bottom - m_pad - m_L;
    // Text wider or taller than the rectangle starts at its left or top edge rather than outside
    // it.
    drawText(r, std::max(x, r.left), std::max(top, r.top), s);
}

void Printer::header()
{
    // The customer line is the data file's comment.
    const std::string customer = text(trim(m_d.header.fileComment.view()));
    const std::string department = trim(m_o.department);
    const std::string comment = trim(m_o.comment);
    std::string when = today();
    if (m_p.miscOptions & MiscTimeWithDate)
        when += "  " + formatDateTime("hh:mm", localSerial(m_o.now), localMinutes(m_o.now));
    // The top is kept so the three-line header can be boxed once its height is known.
    const int top = m_y;
    if (m_p.threeLineHeaders) {
        m_y += m_L / 2;
        font(FontBold | FontItalic);
        alignText(customer, 255);
        font(FontPlain);
        alignText("- " + std::to_string(m_page) + " -", 1);
        m_y += m_L;
        // The comment is shown when "show comment" is set or when a department is given.
        const bool withComment =
            !comment.empty() && ((m_p.miscOptions & MiscShowComment) || !department.empty());
        if (withComment || !department.empty()) {
            // With no department the comment has the left side to itself; otherwise the department
            // is on the left and the comment, if any, on the right.
            if (department.empty()) {
                alignText(comment, 255);
            } else {
                alignText(department, 255);
                if (withComment)
                    alignText(comment, 1);
            }
            m_y += m_L;
        }
        alignText(reportHeading(), 255);
        alignText(when, 1);
        m_y += m_L;
        alignText(m_o.dataFileName + " (" + ProgramTitle + ")", 255);
        m_y += m_L + m_L / 2;
        // The box encloses the header block from where it started, with half a line of space above
        // and below the text.
        drawRect({1, top, m_W - 1, m_y});
        m_y += m_L;
        return;
    }
    // The space for the logo is reserved even on pages that are not drawn, so every page lays out
    // the same.
    if (!m_o.logo.empty() && m_p.logoSpace > 0) {
        if (live())
            m_s.drawPicture({m_X, m_y, m_W - m_X, m_y + m_p.logoSpace * m_L}, m_o.logo);
        m_y += m_p.logoSpace * m_L;
    }
    font(FontItalic);
    alignText(reportHeading(), 255);
    alignText("[ -" + std::to_string(m_page) + "- ] " + when, 1);
    font(FontPlain);
    m_y += m_L;
    alignText(customer, 255);
    alignText(m_o.dataFileName, 1);
    m_y += m_L;
    if (!department.empty()) {
        alignText(department, 255);
        m_y += m_L;
    }
    // A rule a quarter line below the last header line separates header and content.
    drawLine(m_X, m_y + m_L / 4, m_W - m_X, m_y + m_L / 4, PenStyle::Solid);
    m_y += m_L;
}

// ---- Code lists ----

void Printer::measureColumns(bool selectedOnly)
{
    // One "Z" is the spacing added to every measured text.
    const int z = width("Z");
    auto wider = [&](int column, int w) {
        m_widths[at(column)] = std::max(m_widths[at(column)], w);
    };
    // Headings are printed in bold.
    font(FontBold);
    // Columns start at their bold heading width plus the spacing.
    for (int k = 0; k < ColumnCount; ++k)
        m_widths[at(k)] = width(word(k + 3)) + z;
    font(FontPlain);
    // Minimum widths fit a four-digit number, five-digit counts and a two-letter category.
    wider(ColNumber, width("9999"));
    for (const int k : {ColCode, ColName, ColPlanned, ColAllocated, ColScheduled, ColLinks})
        wider(k, width("99999"));
    wider(ColCategory, width("ZZ"));
    std::set<CodeId> selected(m_codes.begin(), m_codes.end());
    // Code and name columns grow to the widest code and name of all codes, or of the selected ones
    // only.
    for (int c = 1; c <= m_d.codeCount; ++c) {
        const auto id = static_cast<CodeId>(c);
        if (selectedOnly && !selected.contains(id))
            continue;
        wider(ColCode, width(code(id)) + z);
        wider(ColName, width(name(id)) + z);
    }
    // A name of 200 characters would leave no room for anything else.
    m_widths[ColName] = std::min(m_widths[ColName], m_W / 3);
    m_widths[ColCode] = std::min(m_widths[ColCode], m_W / 4);
    // Week columns fit a date of week 1 when weeks are dated, else six "Z" widths.
    if (weeksDated(m_d))
        m_weekWidth = width(formatDateTime("ddddd", weekDate(m_d, 1))) + z;
    else
        m_weekWidth = 6 * z;
}

int Printer::bandEnd(int firstWeek, bool withNameToLinks) const
{
    // The number and code columns always come first; the other shown fields only when requested.
    int used = m_widths[ColNumber] + m_widths[ColCode];
    if (withNameToLinks)
        for (int k = ColName; k < ColumnCount; ++k)
            used += shown(k) ? m_widths[at(k)] : 0;
    int last = firstWeek;
    // The band takes at least one week even when it overflows the page. With fixed columns of 400,
    // weeks of 100 and a page of 1000, a band from week 1 runs to week 5 (900 used, and 1000 is
    // not below 1000).
    used += m_weekWidth; // every band takes at least one week
    while (last < m_last && used + m_weekWidth < m_W) {
        used += m_weekWidth;
        ++last;
    }
    return last;
}

// Headings are printed in bold; code and name headings are left-aligned like their values.
void Printer::codesSubHeader(int firstWeek, int lastWeek, bool withNameToLinks)
{
    font(FontBold);
    std::vector<Cell> cells{{word(3), m_widths[ColNumber]}, {word(4), -m_widths[ColCode]}};
    std::vector<Cell> second{{"", m_widths[ColNumber]}, {"", -m_widths[ColCode]}};
    if (withNameToLinks)
        for (int k = ColName; k < ColumnCount; ++k) {
            if (!shown(k))
                continue;
            const int w = k == ColName ? -m_widths[at(k)] : m_widths[at(k)];
            cells.push_back({word(k + 3), w});
            second.push_back({"", w});
        }
    // A firstWeek of 0 means no week columns and no second line.
    for (int w = firstWeek; w <= lastWeek && firstWeek > 0; ++w) {
        cells.push_back({columnWeekLabel(w), m_weekWidth});
        // The second line gives each week's length, for example "2x".
        second.push_back({std::to_string(weekLength(m_d, w)) + "x", m_weekWidth});
    }
    plainLine(cells);
    if (firstWeek > 0)
        plainLine(second);
    font(FontPlain);
}

std::vector<Cell> Printer::fieldCells(CodeId c, const std::string &number, bool withNameToLinks)
{
    const CodeRecord &r = m_d.codes[c];
    std::vector<Cell> cells{{number, m_widths[ColNumber]}, {code(c), -m_widths[ColCode]}};
    // Later bands without repeated titles print only the number and code before the weeks.
    if (!withNameToLinks)
        return cells;
    int allocated = r.allocated, scheduled = r.scheduled;
    // With "selected weeks totals" the allocated and scheduled figures are summed over the printed
    // weeks instead of taken from the code record.
    if (m_p.miscOptions & MiscSelectedWeeksTotals) {
        const WeekFigures::Counts &n = counts(c);
        allocated = scheduled = 0;
        for (int w = m_first; w <= m_last; ++w) {
            allocated += n.allocated[at(w)];
            scheduled += n.scheduled[at(w)];
        }
    }
    for (int k = ColName; k < ColumnCount; ++k) {
        if (!shown(k))
            continue;
        const int w = m_widths[at(k)];
        switch (k) {
        case ColName:
            cells.push_back({name(c), -w});
            break;
        case ColCategory:
            // The category shows only the first byte of its name.
            cells.push_back({text(categoryName(m_d, c).substr(0, 1)), w});
            break;
        case ColPlanned:
            cells.push_back({std::to_string(r.planned), w});
            break;
        case ColAllocated:
            cells.push_back({std::to_string(allocated), w});
            break;
        case ColScheduled:
            cells.push_back({std::to_string(scheduled), w});
            break;
        default:
            // Links are shown with an "x", for example "3x".
            cells.push_back({std::to_string(r.links) + "x", w});
            break;
        }
    }
    return cells;
}

std::vector<Cell> Printer::weekCells(CodeId c, int firstWeek, int lastWeek, int columnWidth)
{
    // The sums start at m_first, so index w - m_first belongs to week w.
    const std::vector<int> sums = weekSums(c);
    const WeekFigures::Counts &n = counts(c);
    std::vector<Cell> cells;
    for (int w = firstWeek; w <= lastWeek; ++w) {
        const int value = sums[at(w - m_first)];
        std::string s = std::to_string(value);
        // Outside cumulative mode, an event's week booked with a kind from 1 to 3 shows the
        // booking name, and zero shows "-".
        if (!(m_p.weekOptions & WeekCumulative)) {
            if (isEventCode(m_d, c) && n.booked[at(w)] >= 1 && n.booked[at(w)] <= 3)
                s = bookingName(n.booked[at(w)]);
            else if (value == 0)
                s = "-";
        }
        cells.push_back({s, columnWidth});
    }
    return cells;
}

void Printer::printCodes()
{
    // With "allocated only" codes with no allocation are left out.
    std::vector<CodeId> listed;
    for (const CodeId c : m_codes)
        if (!(m_p.miscOptions & MiscAllocatedOnly) || m_d.codes[c].allocated > 0)
            listed.push_back(c);
    const bool repeat = (m_p.weekOptions & WeekRepeatTitles) != 0;
    // The weeks are printed in bands that each fit the page width; every band lists all codes
    // again.
    for (int band = m_first; band <= m_last;) {
        const bool firstBand = band == m_first;
        const bool withFields = firstBand || repeat;
        const int end = bandEnd(band, withFields);
        // The first band uses the page run() opened; each later band starts a new page.
        if (!firstBand) {
            if (stopped())
                return;
            newPage();
        }
        header();
        codesSubHeader(band, end, withFields);
        // Row numbers start again from 1 in each band.
        int n = 0;
        for (const CodeId c : listed) {
            if (stopped())
                return;
            std::vector<Cell> cells = fieldCells(c, std::to_string(++n) + ": ", withFields);
            for (Cell &cell : weekCells(c, band, end, m_weekWidth))
                cells.push_back(std::move(cell));
            // A page ends when the next row would leave less than a line below it.
            if (n > 1 && full()) {
                newPage();
                header();
                codesSubHeader(band, end, withFields);
            }
            plainLine(cells);
        }
        band = end + 1;
    }
}

void Printer::printCoursesByComps()
{
    // The average is printed only with the WeekAverages option.
    const bool averages = (m_p.weekOptions & WeekAverages) != 0;
    // The divider the user chose, within the weeks the calendar can hold.
    const int divider = std::clamp<int>(m_d.averageDivider, 1, weekCap(m_d));
    auto average = [&](int value) {
        char out[32];
        // Two decimals: 30 planned hours with a divider of 4 print "7.50".
        std::snprintf(out, sizeof out, "%.2f", static_cast<double>(value) / divider);
        return std::string(out);
    };
    auto row = [&](CodeId c, const std::string &number) {
        std::vector<Cell> cells = fieldCells(c, number, true);
        if (averages) {
            const std::string h = "  h/" + std::to_string(divider) + "= ";
            cells.push_back({h, width(h)});
            const CodeRecord &r = m_d.codes[c];
            if (shown(ColPlanned))
                cells.push_back({average(r.planned), m_widths[ColPlanned]});
            if (shown(ColAllocated))
                cells.push_back({average(r.allocated), m_widths[ColAllocated]});
            if (shown(ColScheduled))
                cells.push_back({average(r.scheduled), m_widths[ColScheduled]});
        }
        plainLine(cells);
    };
    // Breaks the page with a new header but without the field headings.
    auto pageCheck = [&] {
        if (full()) {
            newPage();
            header();
        }
    };
    int n = 0;
    for (const CodeId x : m_codes) {
        if (stopped())
            return;
        if ((m_p.miscOptions & MiscAllocatedOnly) && m_d.codes[x].allocated <= 0)
            continue;
        // For the first code this does nothing, because the page run() opened has no content yet.
        newPage();
        header();
        codesSubHeader(0, 0, true);
        m_y += m_L / 2;
        font(FontBold | FontItalic);
        // The listed code itself is printed bold italic above its linked codes.
        row(x, std::to_string(++n) + ": ");
        font(FontPlain);
        m_y += m_L / 2;
        const std::vector<CodeId> linked = linkedCodes(x);
        int m = 0;
        for (const CodeId l : linked) {
            if (stopped())
                return;
            pageCheck();
            // Linked codes are numbered "(1)", "(2)" and so on under the listed code.
            row(l, "(" + std::to_string(++m) + ")");
            std::vector<CodeId> back;
            // The codes linked back from a linked code keep only those of the listed code's kind,
            // so the listed code itself is among them.
            for (const CodeId b : linkedCodes(l))
                if (isEventCode(m_d, b) == isEventCode(m_d, x))
                    back.push_back(b);
            if (back.empty())
                continue;
            if (m_p.weekOptions & WeekLinkedCodes) {
                std::string list = "[";
                for (const CodeId b : back) {
                    const std::string next = code(b) + ",";
                    // Codes that would bring the list to 235 bytes or more are left out, and so
                    // are all after them.
                    if (list.size() + next.size() >= 235)
                        break;
                    list += next;
                }
                if (list.ends_with(','))
                    list.pop_back();
                list += "]";
                pageCheck();
                font(FontItalic);
                // The list starts where the name column would start.
                const int x0 = m_widths[ColNumber] + m_widths[ColCode];
                drawText({x0, m_y, m_W, m_y + m_L}, x0, m_y + 1, list);
                font(FontPlain);
                m_y += m_L;
            }
            // With WeekLinkedRows each back-linked code gets a full italic row numbered "-1-",
            // "-2-" and so on.
            if (m_p.weekOptions & WeekLinkedRows) {
                font(FontItalic);
                int k = 0;
                for (const CodeId b : back) {
                    pageCheck();
                    row(b, "-" + std::to_string(++k) + "-");
                }
                font(FontPlain);
            }
        }
        if (m_p.weekOptions & WeekGrid)
            weekGrid(x, linked);
    }
}

void Printer::weekGrid(CodeId x, const std::vector<CodeId> &linked)
{
    // The page breaks first when the grid, its linked rows and four more boxed lines would pass
    // the bottom.
    const int frameLine = m_L + 2 * m_pad;
    if (m_y + (static_cast<int>(linked.size()) + 4) * frameLine > m_H) {
        newPage();
    }
    m_y += 2 * m_L;
    const int weeks = m_last - m_first + 1;
    const int fixed = m_widths[ColCode] + m_widths[ColPlanned] + m_widths[ColAllocated];
    // The week columns share what is left after code, planned and allocated, but are never
    // narrower than m_X.
    const int columnWidth = std::max(m_X, (m_W - fixed) / weeks);
    // One label wider than its column switches every column heading to the week number.
    bool numbers = m_p.weekFormat == 0;
    std::vector<std::string> labels;
    for (int w = m_first; w <= m_last; ++w) {
        // Format 3 with dated weeks heads a column with "date/name".
        std::string s = m_p.weekFormat == 3 && weeksDated(m_d)
                            ? formatDateTime("ddddd", weekDate(m_d, w)) + "/" + weekName(w)
                            : columnWeekLabel(w);
        numbers = numbers || width(s) > columnWidth;
        labels.push_back(s);
    }
    font(FontBold);
    std::vector<Cell> head{{word(4), m_widths[ColCode]},
                           {word(7), m_widths[ColPlanned]},
                           {word(8), m_widths[ColAllocated]}};
    std::vector<Cell> lengths{
        {"", m_widths[ColCode]}, {"", m_widths[ColPlanned]}, {"", m_widths[ColAllocated]}};
    for (int w = m_first; w <= m_last; ++w) {
        head.push_back({numbers ? std::to_string(w) : labels[at(w - m_first)], columnWidth});
        // The second heading line gives each week's length, for example "1w".
        lengths.push_back({std::to_string(weekLength(m_d, w)) + "w", columnWidth});
    }
    framedLine(head);
    framedLine(lengths);
    m_y += m_L / 2;
    auto gridRow = [&](CodeId c) {
        std::vector<Cell> cells{{code(c), m_widths[ColCode]},
                                {std::to_string(m_d.codes[c].planned), m_widths[ColPlanned]},
                                {std::to_string(m_d.codes[c].allocated), m_widths[ColAllocated]}};
        for (Cell &cell : weekCells(c, m_first, m_last, columnWidth))
            cells.push_back(std::move(cell));
        framedLine(cells);
    };
    font(FontBold | FontItalic);
    // The listed code's row is bold italic; linked codes follow in plain type.
    gridRow(x);
    font(FontPlain);
    m_y += m_L / 2;
    for (const CodeId l : linked) {
        if (stopped())
            return;
        if (full()) {
            newPage();
            header();
        }
        gridRow(l);
    }
}

void Printer::printCoursesByCompsTT()
{
    const bool showName = shown(ColName);
    // A day and bell pattern: the first three bytes of the start day's name, the end day's when
    // later, then the start bell and, when it differs, "/" and the end bell. Day 0 stands for no
    // pattern and gives an empty text.
    auto pattern = [&](int sd, int sb, int ed, int eb) {
        if (sd == 0)
            return std::string();
        std::string s = dayName(sd).substr(0, 3);
        if (ed > sd)
            s += "/" + dayName(ed).substr(0, 3);
        s += " " + bellName(sb);
        if (eb != sb || ed != sd)
            s += "/" + bellName(eb);
        return s;
    };
    // The pattern column is measured on a sample from day 1 (to day 2 when two or more days are
    // used) and bells 1 to 2, plus two "Z" widths.
    const int patternWidth = width(pattern(1, 1, std::min(2, usedDays(m_d)), 2) + "ZZ");
    const int weeks = m_last - m_first + 1;
    const int fixed =
        m_widths[ColNumber] + m_widths[ColCode] + (showName ? m_widths[ColName] : 0) + patternWidth;
    // As in the week grid, week columns share what is left and are at least m_X wide.
    const int columnWidth = std::max(m_X, (m_W - fixed) / weeks);
    bool numbers = false;
    for (int w = m_first; w <= m_last; ++w)
        numbers = numbers || width(columnWeekLabel(w)) > columnWidth;
    auto fields = [&](const std::string &number, const std::string &c, const std::string &n) {
        std::vector<Cell> cells{{number, m_widths[ColNumber]}, {c, m_widths[ColCode]}};
        if (showName)
            cells.push_back({n, m_widths[ColName]});
        return cells;
    };
    int n = 0;
    for (const CodeId r : m_codes) {
        if (stopped())
            return;
        if ((m_p.miscOptions & MiscAllocatedOnly) && m_d.codes[r].allocated <= 0)
            continue;
        newPage();
        header();
        // Heading rows are repeated after every page break inside a resource.
        auto headings = [&] {
            font(FontBold);
            std::vector<Cell> head = fields(word(3), word(4), word(5));
            head.push_back({"", patternWidth});
            for (int w = m_first; w <= m_last; ++w)
                head.push_back({numbers ? std::to_string(w) : columnWeekLabel(w), columnWidth});
            framedLine(head);
            font(FontPlain);
            std::vector<Cell> lengths = fields("", "", "");
            lengths.push_back({"", patternWidth});
            for (int w = m_first; w <= m_last; ++w)
                lengths.push_back({std::to_string(weekLength(m_d, w)), columnWidth});
            framedLine(lengths);
        };
        headings();
        // The resource's own row shows its sum for every printed week.
        std::vector<Cell> own = fields(std::to_string(++n) + ":", code(r), name(r));
        own.push_back({"", patternWidth});
        for (const int value : weekSums(r))
            own.push_back({std::to_string(value), columnWidth});
        framedLine(own);
        int j = 0;
        for (const CodeId e : eventsOf(r)) {
            if (stopped())
                return;
            ++j;
            WeekAllocation wa;
            loadWeekAllocation(m_d, e, wa, m_index);
            using Pattern = std::tuple<int, int, int, int>;
            // The set drops repeated patterns and orders them by start day, start bell, end day
            // and end bell.
            std::set<Pattern> patterns;
            for (const LectureView &v : wa.timetable)
                if (!isBookingWord(v.word) && v.startDay != 0)
                    patterns.insert({v.startDay, v.startBell, v.endDay, v.endBell});
            std::vector<Pattern> rows(patterns.begin(), patterns.end());
            // An event with no timetabled pattern still gets one row.
            if (rows.empty())
                rows.push_back({0, 0, 0, 0});
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto [sd, sb, ed, eb] = rows[i];
                // Only the first row of an event carries its number, code and name; further rows
                // show ditto marks.
                std::vector<Cell> cells =
                    i == 0 ? fields("(" + std::to_string(j) + ")", code(e), name(e))
                           : fields("\"", "\"", "\"");
                cells.push_back({pattern(sd, sb, ed, eb), patternWidth});
                for (int w = m_first; w <= m_last; ++w) {
                    bool covered = false;
                    for (const LectureView &v : wa.timetable)
                        covered =
                            covered ||
                            (!isBookingWord(v.word) && v.startWeek <= w && v.endWeek >= w &&
                             Pattern{v.startDay, v.startBell, v.endDay, v.endBell} == rows[i]);
                    std::string s;
                    // A booked week shows the booking name even where a lecture covers it.
                    // Otherwise the code shows when a lecture of this row's pattern spans the week
                    // and the event has scheduled periods in it.
                    if (wa.booked[at(w)] != 0)
                        s = bookingName(wa.booked[at(w)]);
                    else if (covered && wa.scheduled[at(w)] > 0)
                        s = code(e);
                    cells.push_back({s, columnWidth});
                }
                // The page break is taken before the row, with header and headings repeated.
                if (full()) {
                    newPage();
                    header();
                    headings();
                }
                framedLine(cells);
            }
        }
    }
}

// ---- Timetables ----

int Printer::cellResourceCount(CodeId r, CodeId e, int format) const
{
    // Bits 7..13 are a category mask: bit c - 1 admits category c, so a mask of 0b101 admits
    // categories 1 and 3. The low two bits pick the resource label format, 0 meaning no resource
    // lines.
    const int categories = (format >> 7) & 0x7F;
    if ((format & 3) == 0)
        return 0;
    const MemberList members = collectionOf(m_d, e);
    int n = 0;
    for (int k = 1; k <= members[0]; ++k) {
        const CodeId m = members[at(k)];
        const int category = categoryOf(m_d, m);
        // Members with no category or an excluded one are not counted, matching eventLines.
        if (category < 1 || !(categories & (1 << (category - 1))))
            continue;
        // With hideMatches the resource whose timetable this is is left out of its own cells.
        if (m_p.hideMatches && m == r)
            continue;
        ++n;
    }
    return n;
}

int Printer::periodNumber(CodeId e, int w, int day, int bell)
{
    // Periods of earlier weeks are added to the start number.
    const WeekFigures::Counts &n = counts(e);
    int number = 1;
    for (int k = 1; k < w; ++k)
        number += n.scheduled[at(k)];
    // The slots of an event's week are worked out once and then reused from m_periodSlots.
    auto [it, added] = m_periodSlots.try_emplace({e, w});
    if (added) {
        WeekTimetable t;
        weekTimetableOf(m_d, e, w, t, m_index);
        // Days and bells are scanned in order, so the encoded slots come out sorted for
        // lower_bound; the encoding keeps that order while bells stay below 256.
        for (int d = 1; d <= usedDays(m_d); ++d)
            for (int b = 1; b <= usedBells(m_d); ++b) {
                const CellWord c = t.cell(d, b);
                if (c != 0 && !isBookingCell(c) && cellCode(m_d, c) == e)
                    it->second.push_back(d << 8 | b);
            }
    }
    const auto &slots = it->second;
    // With 5 periods in earlier weeks and slots day 1 bell 2 and day 2 bell 1 in this week, day 2
    // bell 1 finds one slot before it and gets 1 + 5 + 1 = 7.
    return number + static_cast<int>(std::lower_bound(slots.begin(), slots.end(), day << 8 | bell) -
                                     slots.begin());
}

std::vector<CellLine> Printer::eventLines(CodeId r, CodeId e, int w, int day, int bell, int run,
                                          int format, int &resourceLines, int &manualRooms,
                                          int &commentLines)
{
    std::vector<CellLine> lines;
    // Bits 2..3 pick the event label format, 0 meaning no event line.
    const int eventRow = (format >> 2) & 3;
    const int resourceRows = format & 3;
    const int categories = (format >> 7) & 0x7F;
    const bool wrapping = m_p.wrapLines;
    // The counts are set here and read by timetable() for vertical centring.
    resourceLines = manualRooms = commentLines = 0;
    if (eventRow != 0)
        lines.push_back({label(e, eventRow), wrapping});
    if (resourceRows != 0) {
        const MemberList members = collectionOf(m_d, e);
        int previousCategory = -1;
        for (int k = 1; k <= members[0]; ++k) {
            const CodeId m = members[at(k)];
            const int category = categoryOf(m_d, m);
            if (category < 1 || !(categories & (1 << (category - 1))))
                continue;
            if (m_p.hideMatches && m == r)
                continue;
            const std::string s = label(m, resourceRows);
            // With wrapping on, members of the same category as the previous one join its line
            // with a space and count as a single resource line.
            if (wrapping && category == previousCategory && !lines.empty()) {
                lines.back().text += " " + s;
            } else {
                lines.push_back({s, wrapping});
                ++resourceLines;
            }
            previousCategory = category;
        }
    }
    // Manual rooms are listed only for events without a room resource, once per bell of the run.
    if ((m_p.miscOptions & MiscManualRooms) && !hasRoomResource(m_d, e)) {
        for (int k = 0; k < run; ++k) {
            const int triple = findTriple(m_d, w, day, bell + k, 0, 0, e);
            // A triple index of 0 means no manual placement.
            const CodeId room = triple ? manualTriple(m_d, triple).room : 0;
            if (room == 0 || !validCode(m_d, room))
                continue;
            lines.push_back(
                {"(" + bellName(bell + k) + ") " + label(room, std::max(resourceRows, 1)),
                 wrapping});
            ++manualRooms;
        }
    }
    if (m_p.weekOptions & WeekCellComments) {
        // Comments are looked up by the code of the timetable's resource for each bell of the run.
        // General comments are not shown in event cells.
        const std::string owner = m_d.codes[r].code.str();
        for (int k = 0; k < run; ++k) {
            const CommentMatch comment = findComment(m_d, w, owner, day, bell + k);
            if (comment.index >= 0 && !comment.general) {
                lines.push_back({text(comment.text), wrapping});
                ++commentLines;
            }
        }
    }
    // Numbered lessons give "[#n]" for a single bell, or "[#first - #last]" for a run; this line
    // is never wrapped.
    if (m_p.numberedLessons) {
        const int first = periodNumber(e, w, day, bell);
        lines.push_back({run > 1 ? "[#" + std::to_string(first) + " - #" +
                                       std::to_string(periodNumber(e, w, day, bell + run - 1)) + "]"
                                 : "[#" + std::to_string(first) + "]",
                         false});
    }
    return lines;
}

std::vector<std::string> Printer::wrap(const std::string &line, int room) const
{
    std::string s = line;
    // Runs of spaces are cut to single spaces first.
    for (std::size_t at2; (at2 = s.find("  ")) != std::string::npos;)
        s.erase(at2, 1);
    std::vector<std::string> pieces;
    while (!s.empty()) {
        const std::vector<std::size_t> starts = characterStarts(s);
        // The longest prefix narrower than the room, at least one character.
        std::size_t fit = 1;
        // A character is added while the wider prefix stays under the room, so a word wider than
        // the room is still cut inside it.
        while (fit + 1 < starts.size() && width(s.substr(0, starts[fit + 1])) < room)
            ++fit;
        std::size_t cut = starts[fit];
        if (cut < s.size()) {
            // A cut inside the text moves back to just after the last space at or before it. For
            // "ab cdef" with room for five characters the cut at 5 moves to 3, giving "ab" and
            // then "cdef".
            const std::size_t blank = s.rfind(' ', cut);
            if (blank != std::string::npos && blank > 0)
                cut = blank + 1;
        }
        pieces.push_back(trimRight(s.substr(0, cut)));
        s = s.substr(cut);
        // Leading spaces of the rest are dropped so the next piece starts at a word.
        while (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
    }
    return pieces;
}

int Printer::drawLines(const PrintRect &r, const std::vector<CellLine> &lines, int offset,
                       bool firstBold)
{
    bool unfit = false;
    bool first = true;
    const int previousStyle = m_style;
    for (const CellLine &line : lines) {
        // Only the first line can be bold, and only when firstBold is set.
        font(first && firstBold ? FontBold : FontPlain);
        const std::vector<std::string> pieces =
            line.wrap ? wrap(line.text, r.width() - 8) : std::vector<std::string>{line.text};
        for (const std::string &piece : pieces) {
            const int top = r.top + offset;
            // A piece crossing the cell bottom marks the cell unfit. Pieces that start at or below
            // the bottom are not drawn but still advance the offset.
            if (top + m_L > r.bottom)
                unfit = true;
            if (top < r.bottom)
                drawText(r, r.left + std::max(0, (r.width() - width(piece)) / 2), top, piece);
            offset += m_L;
        }
        first = false;
    }
    font(previousStyle);
    // A cell is counted once however many of its lines fail to fit; unfitCellsWarning reports the
    // total.
    if (unfit)
        ++m_result.unfitCells;
    return offset;
}

void Printer::frame(const PrintRect &r)
{
    drawRect(r);
    // The inner border is inset by half the pad, at least one unit.
    const int in = std::max(1, m_pad / 2);
    drawRect({r.left + in, r.top + in, r.right - in, r.bottom - in});
}

void Printer::printTimeTables()
{
    for (const CodeId r : m_codes) {
        // Only resources get timetables, and those flagged with NoTimetableBit are skipped.
        if (isEventCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
            continue;
        for (int w = m_first; w <= m_last; ++w) {
            if (stopped())
                return;
            timetable(r, w);
        }
    }
}

void Printer::timetable(CodeId r, int w)
{
    const bool manual = (m_p.miscOptions & MiscManualRooms) != 0;
    // With manual rooms on, the week timetable also carries the manual room placements.
    weekTimetableOf(m_d, r, w, m_table, m_index, manual);
    const int days = std::max(1, usedDays(m_d));
    int bells = std::max(1, usedBells(m_d));
    // Rooms fill their empty cells with the event placed there by hand.
    const bool roomSlots = manual && categoryOf(m_d, r) == m_d.roomsCategory;
    auto slot = [&](int day, int bell) -> CellWord {
        const CellWord c = m_table.cell(day, bell);
        if (c == 0 && roomSlots) {
            const CodeId e = m_table.manualRoom[at(bell)][at(day)];
            if (e != 0)
                return ownWord(m_d, e);
        }
        return c;
    };
    int occupied = 0, lastBell = 1;
    for (int b = 1; b <= bells; ++b)
        for (int day = 1; day <= days; ++day)
            if (slot(day, b) != 0) {
                ++occupied;
                lastBell = b;
            }
    // A table with nothing in it is skipped unless empty tables are asked for.
    if (occupied == 0 && !m_p.emptyTables)
        return;
    // Bells after the last occupied one are dropped from the table; a table with nothing in it
    // keeps bell 1.
    if (m_p.suppressLastCells)
        bells = lastBell;
    // The first table uses the page run() opened, since nothing is on it yet.
    newPage();
    header();
    font(FontBold | FontItalic);
    // The title always shows at least the code, followed by the week label.
    alignText(label(r, std::max(m_p.codeFormat, 1)) + "   " + weekLabel(w), 0);
    font(FontPlain);
    m_y += 2 * m_L;

    // The cell format depends on the category of the timetable's resource.
    const int format = m_p.cellFormat(categoryOf(m_d, r));
    // Runs of the same event down a day.
    auto runLength = [&](int day, int b) {
        const CellWord c = slot(day, b);
        int n = 1;
        // Empty and booked slots are never merged into runs.
        if (c == 0 || isBookingCell(c))
            return n;
        while (b + n <= bells && slot(day, b + n) == c)
            ++n;
        return n;
    };
    auto startsRun = [&](int day, int b) {
        const CellWord c = slot(day, b);
        // A slot starts a run unless it holds the same event word as the bell above.
        return c == 0 || isBookingCell(c) || b == 1 || slot(day, b - 1) != c;
    };
    std::vector<int> heights;
    auto computeHeights = [&] {
        // Row 0 is the day heading and takes two lines; each bell row takes at least m_minRows
        // lines.
        heights.assign(at(bells + 1), m_minRows);
        heights[0] = 2;
        for (int day = 1; day <= days; ++day)
            for (int b = 1; b <= bells; ++b) {
                const CellWord c = slot(day, b);
                if (c == 0 || isBookingCell(c) || !startsRun(day, b))
                    continue;
                const int n = runLength(day, b);
                // An event run needs its resource lines, one event line and a number line when
                // lessons are numbered, spread over the bells of the run and capped at m_maxRows.
                // Seven lines over two bells give 4 lines for each bell.
                const int t = cellResourceCount(r, cellCode(m_d, c), format) + 1 +
                              (m_p.numberedLessons ? 1 : 0);
                const int each = std::min(std::max(1, (t + n - 1) / n), m_maxRows);
                for (int k = 0; k < n; ++k)
                    heights[at(b + k)] = std::max(heights[at(b + k)], each);
            }
        int total = 0;
        // Every row has its lines and a margin above and below them.
        for (const int h : heights)
            total += m_L * h + 2 * m_pad;
        return total;
    };
    int total = computeHeights();
    // While the table would not fit above the last line of the page, the row cap shrinks and the
    // minimum with it. Both are members, so later tables of the run keep the smaller values.
    while (m_maxRows > 1 && total >= m_H - m_y - m_L) {
        --m_maxRows;
        m_minRows = std::min(m_minRows, m_maxRows);
        total = computeHeights();
    }

    // tops[b] is the top of row b, and tops[bells + 1] the bottom of the table.
    std::vector<int> tops(at(bells + 2));
    tops[0] = m_y;
    for (int b = 0; b <= bells; ++b)
        tops[at(b + 1)] = tops[at(b)] + m_L * heights[at(b)] + 2 * m_pad;
    // The bell column is half a day column wide. With a page 1500 wide and 5 days, m_C is 3000 /
    // 11 - 1 = 271, half is 135, and day 5 ends at 1490.
    const int half = m_C / 2;
    auto column = [&](int day) {
        return std::pair{(day - 1) * m_C + half, (day - 1) * m_C + half + m_C};
    };

    // Corner and day headings.
    const PrintRect corner{1, tops[0], half, tops[1]};
    frame(corner);
    drawLines(corner, {{code(r), false}}, m_pad, false);
    // Dates are shown only for weeks one unit long and when weeks are dated; day d's date is the
    // week date plus d - 1.
    const bool dates =
        (m_p.weekOptions & WeekDatesInTimetables) && weekLength(m_d, w) == 1 && weeksDated(m_d);
    for (int day = 1; day <= days; ++day) {
        const auto [left, right] = column(day);
        const PrintRect cell{left, tops[0], right, tops[1]};
        frame(cell);
        font(FontBold);
        if (dates) {
            placeText(cell, dayName(day), 2);
            font(FontPlain);
            placeText(cell,
                      formatDateTime(m_o.dateFormat.empty() ? "ddddd" : m_o.dateFormat,
                                     weekDate(m_d, w) + day - 1),
                      8);
        } else {
            drawLines(cell, {{dayName(day), m_p.wrapLines}}, m_pad, true);
        }
        font(FontPlain);
    }
    // Bell column.
    for (int b = 1; b <= bells; ++b) {
        const PrintRect cell{1, tops[at(b)], half, tops[at(b + 1)]};
        frame(cell);
        const std::string n = bellName(b);
        // A bell name with a dash after its first character is split when its row has more than
        // one line. "8:00-8:45" shows "8:00-" top left and "-8:45" bottom right.
        const std::size_t dash = n.find('-', 1);
        if (dash != std::string::npos && dash + 1 < n.size() && heights[at(b)] > 1) {
            placeText(cell, "  " + n.substr(0, dash + 1), 1);
            placeText(cell, n.substr(dash) + "  ", 9);
        } else {
            placeText(cell, n, 5);
        }
    }
    // Slots.
    for (int day = 1; day <= days; ++day) {
        const auto [left, right] = column(day);
        for (int b = 1; b <= bells; ++b) {
            const CellWord c = slot(day, b);
            // Slots continuing a run are skipped, because the run's first slot frames all its
            // bells.
            if (!startsRun(day, b))
                continue;
            const int n = runLength(day, b);
            const PrintRect cell{left, tops[at(b)], right, tops[at(b + n)]};
            frame(cell);
            // Empty and booked slots show the booking name, or a comment of the resource for that
            // slot. A general comment takes the place of a booking name only, never of an empty
            // cell.
            if (c == 0 || isBookingCell(c)) {
                std::string s = slotText(c);
                if (m_p.weekOptions & WeekCellComments) {
                    const CommentMatch comment =
                        findComment(m_d, w, m_d.codes[r].code.str(), day, b);
                    if (comment.index >= 0 && !(c == 0 && comment.general))
                        s = text(comment.text);
                }
                if (!s.empty())
                    drawLines(cell, {{s, m_p.wrapLines}}, m_pad, false);
                continue;
            }
            const CodeId e = cellCode(m_d, c);
            int resourceLines = 0, manualRooms = 0, commentLines = 0;
            std::vector<CellLine> lines =
                eventLines(r, e, w, day, b, n, format, resourceLines, manualRooms, commentLines);
            const int eventRow = (format >> 2) & 3;
            int offset = m_pad;
            if (m_p.verticalCentre) {
                // Manual rooms are resource lines already: they are counted once.
                const int v = (eventRow != 0 ? 1 : 0) + resourceLines + manualRooms +
                              (m_p.numberedLessons ? 1 : 0) + commentLines;
                offset = std::max(m_pad, (cell.height() - m_L * v) / 2);
            }
            const int end = drawLines(cell, lines, offset, eventRow != 0);
            // Without centring, dotted lines mark the bell boundaries inside a run. Dashed lines,
            // one per line height below the text, fill the rest across the middle of the column,
            // between 0.382 and 0.618 of its width.
            if (!m_p.verticalCentre) {
                for (int k = 1; k < n; ++k)
                    drawLine(left + m_pad, tops[at(b + k)], right - m_pad, tops[at(b + k)],
                             PenStyle::Dot);
                const int from = static_cast<int>(std::lround(right - 0.6180339 * m_C));
                const int to = static_cast<int>(std::lround(left + 0.6180339 * m_C));
                for (int yy = cell.top + end + m_L / 2; yy < cell.bottom - m_pad; yy += m_L)
                    drawLine(from, yy, to, yy, PenStyle::Dash);
            }
        }
    }
    // The cursor moves below the table for the footer and the unscheduled note.
    m_y = tops[at(bells + 1)];

    // Line breaks of the description become ", " so it prints on one line; a description of a
    // single space counts as none.
    std::string description = replaceAll(
        replaceAll(replaceAll(text(m_d.description), "\r\n", ", "), "\n", ", "), "\r", ", ");
    if (m_p.footer && !description.empty() && description != " ") {
        alignText(description, 0);
        alignText(today() + " " +
                      formatDateTime("hh:mm", localSerial(m_o.now), localMinutes(m_o.now)),
                  1);
    }
    if (m_p.unscheduled) {
        const WeekFigures::Counts &n = counts(r);
        const int allocated = n.allocated[at(w)], scheduled = n.scheduled[at(w)];
        // Shown only when hours are missing, for example "[ 6 h - 4 h = 2 h ]".
        if (scheduled < allocated) {
            m_y += 2 * m_L;
            alignText("[ " + std::to_string(allocated) + " h - " + std::to_string(scheduled) +
                          " h = " + std::to_string(allocated - scheduled) + " h ]",
                      0);
        }
    }
}

void Printer::printMatrixTables()
{
    // Columns are measured again over the selected codes only.
    measureColumns(true);
    const int bells = std::max(1, usedBells(m_d));
    const int codeWidth = m_widths[ColCode];
    // Below code format 2 the name column has no width and no text.
    const int nameWidth = m_p.codeFormat >= 2 ? m_widths[ColName] : 0;
    // The bells share what is left of the page, each at least m_X wide.
    const int bellWidth = std::max(m_X, (m_W - codeWidth - nameWidth) / bells);
    const bool manual = (m_p.miscOptions & MiscManualRooms) != 0;
    for (int w = m_first; w <= m_last; ++w)
        for (int day = 1; day <= std::max(1, usedDays(m_d)); ++day) {
            // Each week and day starts a page with its title and the bell headings; the same
            // heading is repeated when the rows overflow a page.
            auto section = [&] {
                newPage();
                header();
                font(FontBold);
                alignText(weekLabel(w) + " - " + dayName(day), 0);
                m_y += 2 * m_L;
                std::vector<Cell> head{{word(4), codeWidth}, {word(5), nameWidth}};
                for (int b = 1; b <= bells; ++b)
                    head.push_back({bellName(b), bellWidth});
                framedLine(head);
                font(FontPlain);
            };
            if (stopped())
                return;
            section();
            for (const CodeId r : m_codes) {
                if (stopped())
                    return;
                if (isEventCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
                    continue;
                weekTimetableOf(m_d, r, w, m_table, m_index, manual);
                const bool roomSlots = manual && categoryOf(m_d, r) == m_d.roomsCategory;
                std::vector<Cell> cells{{code(r), codeWidth},
                                        {nameWidth > 0 ? name(r) : "", nameWidth}};
                for (int b = 1; b <= bells; ++b) {
                    // Empty cells of rooms show the event placed there by hand.
                    CellWord c = m_table.cell(day, b);
                    if (c == 0 && roomSlots && m_table.manualRoom[at(b)][at(day)] != 0)
                        c = ownWord(m_d, m_table.manualRoom[at(b)][at(day)]);
                    cells.push_back({slotText(c), bellWidth});
                }
                if (full())
                    section();
                framedLine(cells);
            }
        }
}

void Printer::printCompactTables()
{
    const int days = std::max(1, usedDays(m_d));
    const int bells = std::max(1, usedBells(m_d));
    // The page is split into the event column, the resource column and one column per day, all of
    // equal width.
    const int columnWidth = m_W / (days + 2);
    const bool manual = (m_p.miscOptions & MiscManualRooms) != 0;
    // Labels show at least the code.
    const int format = std::max(m_p.codeFormat, 1);
    for (int w = m_first; w <= m_last; ++w) {
        auto section = [&] {
            newPage();
            header();
            font(FontBold);
            alignText(weekLabel(w), 0);
            m_y += 2 * m_L;
            std::vector<Cell> head{{"", columnWidth}, {"", columnWidth}};
            for (int day = 1; day <= days; ++day)
                head.push_back({dayName(day), columnWidth});
            framedLine(head);
            font(FontPlain);
        };
        if (stopped())
            return;
        section();
        for (const CodeId r : m_codes) {
            if (stopped())
                return;
            if (isEventCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
                continue;
            weekTimetableOf(m_d, r, w, m_table, m_index, manual);
            const bool roomSlots = manual && categoryOf(m_d, r) == m_d.roomsCategory;
            std::vector<CodeId> events;
            for (int day = 1; day <= days; ++day)
                for (int b = 1; b <= bells; ++b) {
                    const CellWord c = m_table.cell(day, b);
                    const CodeId e = (c & CellEventBit) && !isBookingCell(c) ? cellCode(m_d, c) : 0;
                    // The events are taken in day-then-bell order of first appearance, at most 255
                    // of them.
                    if (e != 0 && events.size() < 255 &&
                        std::find(events.begin(), events.end(), e) == events.end())
                        events.push_back(e);
                }
            for (const CodeId e : events) {
                std::vector<Cell> cells{{label(e, format), columnWidth},
                                        {label(r, format), columnWidth}};
                const MemberList members = collectionOf(m_d, e);
                CodeId roomResource = 0;
                // The event's first member of the rooms category is its room for every bell.
                for (int k = 1; k <= members[0] && roomResource == 0; ++k)
                    if (categoryOf(m_d, members[at(k)]) == m_d.roomsCategory)
                        roomResource = members[at(k)];
                for (int day = 1; day <= days; ++day) {
                    std::vector<std::pair<CodeId, std::string>> rooms;
                    for (int b = 1; b <= bells; ++b) {
                        const CellWord c = m_table.cell(day, b);
                        const bool holds =
                            ((c & CellEventBit) && !isBookingCell(c) && cellCode(m_d, c) == e) ||
                            (c == 0 && roomSlots && m_table.manualRoom[at(b)][at(day)] == e);
                        if (!holds)
                            continue;
                        CodeId room = roomResource;
                        // Without such a member, each bell looks up its manual room.
                        if (room == 0) {
                            const int k = findTriple(m_d, w, day, b, 0, 0, e);
                            room = k ? manualTriple(m_d, k).room : 0;
                        }
                        auto it = std::find_if(rooms.begin(), rooms.end(),
                                               [&](const auto &x) { return x.first == room; });
                        // Bells in the same room are grouped: bells 1 and 2 in room X and bell 4
                        // in room Y give "1,2[X]; 4[Y]". A bell without a valid room shows "[]".
                        if (it == rooms.end())
                            rooms.emplace_back(room, std::to_string(b));
                        else
                            it->second += "," + std::to_string(b);
                    }
                    std::string content;
                    for (const auto &[room, list] : rooms)
                        content += list + "[" + (validCode(m_d, room) ? code(room) : "") + "]; ";
                    if (content.ends_with("; "))
                        content.resize(content.size() - 2);
                    cells.push_back({content, columnWidth});
                }
                if (full())
                    section();
                framedLine(cells);
            }
        }
    }
    // After the last week a legend row maps bell numbers to bell names.
    if (stopped())
        return;
    m_y += 2 * m_L;
    if (full()) {
        newPage();
        header();
    }
    std::vector<Cell> legend;
    for (int b = 1; b <= bells; ++b)
        legend.push_back({std::to_string(b) + "=" + bellName(b), m_W / bells});
    framedLine(legend);
}

void Printer::printAllCourses()
{
    const int days = std::max(1, usedDays(m_d));
    const int bells = std::max(1, usedBells(m_d));
    // This report formats its cells from tableMask, with the same bit layout as the cell formats.
    const int eventRow = (m_p.tableMask >> 2) & 3;
    const int resourceRows = m_p.tableMask & 3;
    const int categories = (m_p.tableMask >> 7) & 0x7F;
    const std::set<CodeId> selected(m_codes.begin(), m_codes.end());
    std::vector<CodeId> events;
    // Events are listed in id order when any of their linked codes is selected.
    for (int e = 1; e <= m_d.codeCount; ++e) {
        const auto id = static_cast<CodeId>(e);
        if (!isEventCode(m_d, id))
            continue;
        for (const CodeId m : linkedCodes(id))
            if (selected.contains(m)) {
                events.push_back(id);
                break;
            }
    }
    auto cellResources = [&](CodeId e) {
        std::vector<std::string> out;
        const MemberList members = collectionOf(m_d, e);
        for (int k = 1; k <= members[0]; ++k) {
            const CodeId m = members[at(k)];
            const int category = categoryOf(m_d, m);
            if (category >= 1 && (categories & (1 << (category - 1))))
                out.push_back(label(m, resourceRows));
        }
        return out;
    };
    const int half = m_C / 2;
    const int indent = width("Z") / 2;
    for (int w = m_first; w <= m_last; ++w) {
        if (stopped())
            return;
        // The events of each slot, with their lines.
        std::vector<std::vector<std::vector<CodeId>>> slots(
            at(days + 1), std::vector<std::vector<CodeId>>(at(bells + 1)));
        WeekTimetable t;
        // Each event's own week timetable says where it has periods, so one slot can hold several
        // events.
        for (const CodeId e : events) {
            weekTimetableOf(m_d, e, w, t, m_index);
            for (int day = 1; day <= days; ++day)
                for (int b = 1; b <= bells; ++b) {
                    const CellWord c = t.cell(day, b);
                    if (c != 0 && !isBookingCell(c) && cellCode(m_d, c) == e)
                        slots[at(day)][at(b)].push_back(e);
                }
        }
        auto slotLines = [&](int day, int b) {
            std::vector<std::pair<std::string, bool>> lines; // text, bold
            for (const CodeId e : slots[at(day)][at(b)]) {
                if (eventRow != 0)
                    lines.emplace_back(label(e, eventRow), true);
                // With no resource lines chosen, no manual rooms are listed either.
                if (resourceRows == 0)
                    continue;
                for (const std::string &s : cellResources(e))
                    lines.emplace_back(s, false);
                if ((m_p.miscOptions & MiscManualRooms) && !hasRoomResource(m_d, e)) {
                    const int k = findTriple(m_d, w, day, b, 0, 0, e);
                    const CodeId room = k ? manualTriple(m_d, k).room : 0;
                    if (validCode(m_d, room) && room != 0)
                        lines.emplace_back("(" + bellName(b) + ") " + label(room, resourceRows),
                                           false);
                }
            }
            return lines;
        };
        auto dayRow = [&] {
            font(FontBold);
            for (int day = 1; day <= days; ++day) {
                // Day columns are laid out as in the single timetables, after half a column for
                // the bells.
                const PrintRect cell{(day - 1) * m_C + half, m_y, day * m_C + half, m_y + 2 * m_L};
                placeText(cell, dayName(day), 5);
            }
            font(FontPlain);
            m_y += 2 * m_L;
        };
        newPage();
        header();
        font(FontBold);
        alignText(weekLabel(w), 0);
        font(FontPlain);
        m_y += 2 * m_L;
        dayRow();
        // A part of a bell row is never higher than an empty page below its headings holds, so
        // every line of a slot reaches paper.
        const int pageRows = std::max(1, (m_H - m_y) / m_L - 2);
        for (int b = 1; b <= bells; ++b) {
            if (stopped())
                return;
            std::vector<std::vector<std::pair<std::string, bool>>> lines(at(days + 1));
            // A bell row takes at least two lines even when empty.
            int needed = 2;
            for (int day = 1; day <= days; ++day) {
                lines[at(day)] = slotLines(day, b);
                needed = std::max(needed, static_cast<int>(lines[at(day)].size()));
            }
            // A slot with more lines than "Maximum cell rows" goes on in further rows of the
            // same bell, below the first.
            const int part = std::min(m_maxRows, pageRows);
            for (int first = 0; first < needed; first += part) {
                if (stopped())
                    return;
                // Each part is kept between the minimum and maximum cell rows and within the page.
                // With 7 lines, minimum 3 and maximum 5, the parts are 5 lines, then 3 lines
                // holding the remaining two.
                const int rows =
                    std::min(part, std::clamp(std::max(2, needed - first), m_minRows, m_maxRows));
                // A part that would not fit with two more lines below it goes to a new page, with
                // header and day row.
                if (m_y + (rows + 2) * m_L > m_H) {
                    newPage();
                    header();
                    dayRow();
                }
                const int bottom = m_y + rows * m_L;
                // The bell name is repeated on every part of its row.
                placeText({1, m_y, half, bottom}, bellName(b), 5);
                for (int day = 1; day <= days; ++day) {
                    const PrintRect cell{(day - 1) * m_C + half, m_y, day * m_C + half, bottom};
                    drawRect(cell);
                    const auto &slot = lines[at(day)];
                    const int last = std::min(static_cast<int>(slot.size()), first + rows);
                    int top = m_y + m_pad;
                    for (int k = first; k < last; ++k) {
                        const auto &[s, bold] = slot[at(k)];
                        font(bold ? FontBold : FontPlain);
                        drawText(cell, cell.left + indent, top, s);
                        top += m_L;
                    }
                    font(FontPlain);
                }
                m_y = bottom;
            }
        }
    }
}

// ---- The run ----

PrintResult Printer::run()
{
    // A refusal returns before any document is begun.
    m_result.message = printRefusal(m_d, m_p);
    if (!m_result.message.empty()) {
        m_result.refused = true;
        return m_result;
    }
    std::tie(m_first, m_last) = reportWeeks(m_d, m_p);
    // An empty selection means every code; only the member copy of the params changes.
    if (m_p.codes.empty())
        selectAllCodes(m_d, m_p);
    // Only codes of the kind the report lists are kept, in selection order.
    const bool listsEvents = reportListsEvents(m_p.report);
    for (const CodeId c : selectedCodes(m_d, m_p))
        if (isEventCode(m_d, c) == listsEvents)
            m_codes.push_back(c);
    const std::string title = reportHeading();
    // When the surface cannot begin, the run fails with its error message.
    if (!m_s.beginDocument(title)) {
        m_result.failed = true;
        m_result.message = m_s.error();
        return m_result;
    }
    m_runText = "Printing \"" + title + "\" ...";
    ProgressRun shown(m_progress, m_runText, 0);
    m_minRows = m_p.minCellRows;
    // The maximum cell rows are never below the minimum.
    m_maxRows = std::max(m_p.maxCellRows, m_minRows);
    // The geometry is measured in the plain font.
    font(FontPlain);
    m_W = std::max(1, m_s.pageWidth());
    m_H = std::max(1, m_s.pageHeight());
    m_L = std::max(1, m_s.textHeight());
    m_X = std::max(1, m_s.textWidth("X"));
    // The pad is a quarter of the width of "X", at least one unit.
    m_pad = std::max(1, m_X / 4);
    // Days share the page with half a day column for the bells: the page is split into 2 * days +
    // 1 halves.
    m_C = std::max(2, m_W * 2 / (2 * std::max(1, usedDays(m_d)) + 1) - 1);
    // Only report 6 variant 1 measures over the selected codes alone.
    measureColumns(m_p.report == 6 && m_p.variant() == 1);
    // The first page.
    m_y = 1;
    m_page = 0;
    newPage();

    switch (m_p.report) {
    case 1:
    case 2:
        printCodes();
        break;
    case 3:
        printTimeTables();
        break;
    case 4:
        if (m_p.variant() == 2)
            printCoursesByCompsTT();
        else
            printCoursesByComps();
        break;
    case 5:
        printCoursesByComps();
        break;
    // Report 6, and any other report number, prints by variant: 2 compact tables, 3 all events by
    // slot, else the matrix.
    default:
        if (m_p.variant() == 2)
            printCompactTables();
        else if (m_p.variant() == 3)
            printAllCourses();
        else
            printMatrixTables();
        break;
    }
    m_result.aborted = m_aborted;
    // The laid-out count never passes the last page of the range.
    m_result.laidOut = std::min(m_page, m_o.lastPage);
    // At least one page is reported even when none was drawn.
    m_result.pages = std::max(1, m_drawn);
    if (!m_s.endDocument()) {
        m_result.failed = true;
        m_result.message = m_s.error();
    }
    return m_result;
}

} // namespace

std::string printRefusal(const ScheduleData &d, const ReportParams &params)
{
    bool events = false, resources = false;
    // Marks whether any event and any resource exist.
    for (int c = 1; c <= d.codeCount; ++c)
        (isEventCode(d, static_cast<CodeId>(c)) ? events : resources) = true;
    if (!events || !resources)
        return "You must first create at least one resource and one event.";
    // An empty selection passes, because run() then selects every code.
    if (params.codes.empty())
        return {};
    const bool listsEvents = reportListsEvents(params.report);
    // Otherwise at least one selected code must be of the kind the report lists.
    for (const CodeId c : selectedCodes(d, params))
        if (isEventCode(d, c) == listsEvents)
            return {};
    return "Please select the codes to print or publish...";
}

PrintResult printReport(const ScheduleData &d, const ReportParams &params,
                        const PrintOptions &options, PrintSurface &surface, Progress &progress)
{
    Printer printer(d, params, options, surface, progress);
    return printer.run();
}

std::string unfitCellsWarning(const PrintResult &result, const ReportParams &params)
{
    // No warning when no cell overflowed or when lines are wrapped.
    if (result.unfitCells <= 0 || params.wrapLines)
        return {};
    return "Some of the resources (" + std::to_string(result.unfitCells) +
           ") could not be displayed in all timetable cells.\n"
           "To fix the problem\n"
           "1) decrease \"Minimum cell rows\" and/or increase \"Maximum cell rows\" (in "
           "\"Timetables\" tab) or\n"
           "2) select less resources to show in \"Categories included\" (in \"Timetables\" tab) "
           "or\n"
           "3) use smaller font in \"Select printer font\" (in \"Print\" tab) or\n"
           "4) check \"Wrap lines\" and print \"Codes\" instead of \"Names\" or \"Both\".";
}

} // namespace quivra
