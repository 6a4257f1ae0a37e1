/*
 * Publishes the schedule as linked HTML pages through a PageWriter, which holds the data, the
 * clamped report parameters, the file sink and one name registry for every file. run checks that
 * both events and resources exist and fixes the week range. It then keeps the codes whose kind
 * matches the report, registers the main page name, writes the report's pages, and finally writes
 * the reference pages and iCalendar files, tallying results in m_result. Names are registered in
 * m_names under purpose keys such as "page:", "ref:", "week:", "day:" and "main", so later lookups
 * return the same name. Every page passes through writePage.
 */
#include "reports/htmlpublish.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/manualrooms.h"
#include "engine/notes.h"
#include "engine/textutil.h"
#include "reports/calendarexport.h"
#include "reports/pagewriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace quivra {

namespace {

constexpr const char *ProductTitle = "Quivra Scheduling Software";
constexpr const char *Separator = "<hr size=3 color=\"#00007f\">\n";

// Zero-pads a week number to three digits by adding 1000 and dropping the leading digit; for
// example, 7 gives "007". This holds for weeks 0..999.
std::string threeDigits(int w)
{
    return std::to_string(w + 1000).substr(1);
}

// Tests ASCII letters and digits only, independent of the locale.
bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

// Builds a file name stem from an optional prefix, a code part and a checksum. For week > 0, the
// prefix is firstChar, the report number and the three-digit week. The code follows with every
// non-alphanumeric byte replaced by '_'. The checksum weights each byte by 2i+1 and sums modulo
// 8192, so codes that differ only in replaced characters still differ. For example, "A-B" gives
// 65*1+45*3+66*5=530, so the stem is "A_B530", or "T3002A_B530" for week 2, report 3 and firstChar
// 'T'.
std::string pageStem(std::string_view code, int week, int report, char firstChar, bool lowerCase)
{
    std::string out;
    if (week > 0)
        out = std::string(1, firstChar) + std::to_string(report) + threeDigits(week);
    int checksum = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const auto c = static_cast<unsigned char>(code[i]);
        checksum = (checksum + c * static_cast<int>(2 * i + 1)) % 8192;
        out += isAlnum(code[i]) ? code[i] : '_';
    }
    out += std::to_string(checksum);
    return lowerCase ? toLowerAscii(out) : out;
}

PageWriter::PageWriter(const ScheduleData &d, const ReportParams &p, const PublishOptions &o,
                       FileSink &sink, const RunEnvironment &env)
    : m_d(d), m_p(p), m_o(o), m_sink(sink), m_env(env), m_index(d), m_random(env.seed)
{
    // The report parameters are clamped once here, so every method reads them within range.
    // m_random is seeded from the environment, so the same seed repeats the same page metadata.
    clampReportParams(m_p);
}

// ---- Texts ----

std::string PageWriter::text(std::string_view dataBytes) const
{
    // Data texts are converted from the data code page to UTF-8 and then escaped; results are
    // already HTML and must not be escaped again.
    return htmlEscape(dataToUtf8(dataBytes, m_env.dataCodePage));
}

// Colour integers hold red in the low byte, then green, then blue, and print as #rrggbb; for
// example, 0x0000FF gives "#ff0000". The value 1 is taken as white.
std::string PageWriter::colourHex(std::int32_t c) const
{
    if (c == 1)
        return "#ffffff";
    char out[16];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
    return out;
}

// The table colour index is clamped to 0..7. With colours switched off, every cell is white.
std::string PageWriter::colour(int k) const
{
    if (!m_p.colours)
        return " bgcolor=\"#ffffff\"";
    return " bgcolor=\"" + colourHex(m_p.tableColours[at(clampInt(k, 0, 7))]) + "\"";
}

// A code's own positive colour wins when colours are on; otherwise table colour k is used.
std::string PageWriter::codeColour(CodeId c, int k) const
{
    if (m_p.colours && validCode(m_d, c) && m_d.codes[c].colour > 0)
        return " bgcolor=\"" + colourHex(m_d.codes[c].colour) + "\"";
    return colour(k);
}

std::string PageWriter::fontTag() const
{
    return {};
}

std::string PageWriter::organisation(std::string_view separator) const
{
    // The organisation has one line (the file comment); a second would follow `separator`.
    (void)separator;
    return text(trim(m_d.header.fileComment.view()));
}

// Returns nothing when weeks carry no dates. Otherwise it returns the week's start date plus
// day-1, so day 1 is the first date of the week.
std::string PageWriter::dateOf(int w, int day) const
{
    if (!weeksDated(m_d))
        return {};
    return formatDateTime("ddddd", weekDate(m_d, w) + day - 1);
}

// A weekFormat below 2, or undated weeks, give the name, or the number when the name is blank.
// Format 2 gives only the date range, and higher formats give the name plus the range. The range
// ends 7*length-1 days after the start, so a two-week block starting on serial 100 ends on 113.
std::string PageWriter::weekLabel(int w) const
{
    std::string name = text(trim(m_d.weeks[at(w)].name.view()));
    if (name.empty())
        name = std::to_string(w);
    if (!weeksDated(m_d) || m_p.weekFormat < 2)
        return name;
    const std::int32_t first = weekDate(m_d, w);
    const std::int32_t last = first + 7 * weekLength(m_d, w) - 1;
    const std::string dates =
        formatDateTime("ddddd", first) + "..." + formatDateTime("ddddd", last);
    return m_p.weekFormat == 2 ? dates : name + ": " + dates;
}

std::string PageWriter::weekRangeLabel() const
{
    return m_first == m_last ? weekLabel(m_first) : weekLabel(m_first) + " - " + weekLabel(m_last);
}

// When the published weeks cover all used weeks, the code's whole range is taken. Otherwise the
// ranges of the written weeks are merged into the earliest first and latest last date. The result
// stays invalid if no week has a range.
DateRange PageWriter::writtenDateRange(CodeId c) const
{
    if (m_first <= 1 && m_last >= usedWeeks(m_d))
        return codeDateRange(m_d, c);
    DateRange all;
    for (int w = m_first; w <= m_last; ++w) {
        const DateRange r = codeDateRange(m_d, c, w);
        if (!r.valid)
            continue;
        all.first = all.valid ? std::min(all.first, r.first) : r.first;
        all.last = all.valid ? std::max(all.last, r.last) : r.last;
        all.valid = true;
    }
    return all;
}

// Format 2 shows the name, falling back to the code when the name is blank. Format 3 shows the
// code and the name. Any other value, including 0 and 1, shows the code alone.
std::string PageWriter::codeLabel(CodeId c, int format) const
{
    const CodeRecord &r = m_d.codes[c];
    switch (format) {
    case 2:
        return r.name.empty() ? text(r.code.view()) : text(r.name.view());
    case 3:
        return text(r.code.view()) + " " + text(r.name.view());
    default:
        return text(r.code.view());
    }
}

std::string PageWriter::categoryLetter(CodeId c) const
{
    return text(categoryName(m_d, c).substr(0, 1));
}

// Mode 0 gives the first character, mode 1 the part after the first colon (or the whole item if
// there is no colon), and any other mode the whole item. For example, an item "R:Rooms" gives "R",
// "Rooms" or "R:Rooms".
std::string PageWriter::categoryText(CodeId c, int mode) const
{
    const std::string item = categoryName(m_d, c);
    const std::size_t colon = item.find(':');
    if (mode == 0)
        return text(item.substr(0, 1));
    if (mode == 1)
        return text(colon == std::string::npos ? item : item.substr(colon + 1));
    return text(item);
}

// The day argument is ignored, so a bell has the same name on every day; a blank name falls back
// to the bell number.
std::string PageWriter::bellName(int, int bell) const
{
    const std::string name = trim(m_d.bellNames[at(bell)].view());
    return name.empty() ? std::to_string(bell) : text(name);
}

std::string PageWriter::dayName(int day) const
{
    const std::string name = listItem(m_d.dayNames, day);
    return name.empty() ? std::to_string(day) : text(name);
}

// The data set's own report title wins, with the built-in title used when it is empty. Reports 4
// and 6 add their variant number in brackets.
std::string PageWriter::reportHeading() const
{
    std::string title = text(m_d.reportTitles[at(m_p.report)]);
    if (title.empty())
        title = htmlEscape(reportTitle(m_p.report));
    if (m_p.report == 4 || m_p.report == 6)
        title += " (" + std::to_string(m_p.variant()) + ")";
    return title;
}

// ---- Page pieces ----

std::string PageWriter::frame()
{
    // Opens every page with a head holding the title, an optional charset meta, description and
    // keywords meta, and an optional font style. The body tag takes its colours from linkColours
    // 0..4, followed by the optional style text. Each call draws from m_random, so page heads
    // differ between calls but repeat for the same seed and the same order of calls.
    static const char *const Who[] = {"school",   "university", "classroom",   "course", "class",
                                      "exam",     "college",    "appointment", "event",  "student",
                                      "resource", "meeting",    "teacher"};
    static const char *const What[] = {"timetable", "schedule",  "timetabling", "scheduling",
                                       "planner",   "scheduler", "time table"};
    static const char *const Kind[] = {"software",  "application", "program", "system",
                                       "generator", "creator",     "maker"};
    static const char *const Phrases[] = {"quivra scheduling software",
                                          "timetable software",
                                          "time table software",
                                          "quivra software",
                                          "schedule software",
                                          "scheduling system",
                                          "course scheduling software",
                                          "class scheduling software",
                                          "school scheduling software",
                                          "class scheduling system",
                                          "timetabling software",
                                          "room scheduling software free",
                                          "classroom scheduling software",
                                          "scheduling software",
                                          "block schedule template",
                                          "school scheduling system",
                                          "web calendar software",
                                          "high school scheduling software",
                                          "university scheduling software",
                                          "school timetable",
                                          "block scheduling",
                                          "academic scheduling software",
                                          "university event scheduling software",
                                          "student scheduling software",
                                          "teacher scheduling software",
                                          "course scheduling system",
                                          "scheduling software for schools",
                                          "quivra timetabling software",
                                          "class schedule software",
                                          "teacher calendar",
                                          "quivra schedule",
                                          "university timetable software",
                                          "timetable scheduler",
                                          "mobile calendar",
                                          "android planner",
                                          "iphone calendar",
                                          "room schedule"};
    // Three separate draws pick one word from each list for the description phrase.
    const std::string phrase = std::string(Who[m_random.below(65536) % 13]) + " " +
                               What[m_random.below(65536) % 7] + " " +
                               Kind[m_random.below(65536) % 7];
    std::string keywords;
    // Keyword indices stay in 1..37. The first is random, and each next one is (k + draw + 3) % 37
    // + 1 with a draw of 0..4. For example, k=10 with draw 2 gives 16, and k=35 with draw 0 wraps
    // to 2.
    int k = static_cast<int>(m_random.below(37)) + 1;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            k = (k + static_cast<int>(m_random.below(5)) + 3) % 37 + 1;
            keywords += ", ";
        }
        keywords += Phrases[k - 1];
    }
    std::string h = "<html><head>\n";
    h += "<title>" + reportHeading() + " - " + organisation(", ") + " - by " + ProductTitle +
         "</title>\n";
    const std::string charset = toUpperAscii(m_p.charset);
    // The charset meta is left out when the charset is empty or, in any letter case, "<NONE>".
    if (!charset.empty() && charset != "<NONE>")
        h += "<meta http-equiv=\"Content-type\" content=\"text/html; charset=" +
             htmlEscape(m_p.charset) + "\">\n";
    h += "<meta name=\"Description\" content=\"" + phrase + ", Quivra web report\">\n";
    h += "<meta name=\"Keywords\" content=\"" + keywords + "\">\n";
    h += "<meta name=\"Robots\" content=\"all,follow\">\n";
    // Double quotes are removed from the font name so it cannot close the quoted font-family
    // value.
    if (m_p.fontFace && !m_p.webFont.name.empty())
        h += "<style type=\"text/css\">body, td { font-family: \"" +
             htmlEscape(replaceAll(m_p.webFont.name, "\"", "")) + "\"; }</style>\n";
    h += "</head>\n";
    h += "<body text=\"" + colourHex(m_p.linkColours[0]) + "\" link=\"" +
         colourHex(m_p.linkColours[1]) + "\" vlink=\"" + colourHex(m_p.linkColours[2]) +
         "\" alink=\"" + colourHex(m_p.linkColours[3]) + "\" bgcolor=\"" +
         colourHex(m_p.linkColours[4]) + "\">\n";
    // The configured style text is inserted as given, unescaped, and is made to end with a
    // newline.
    if (!m_o.styleText.empty())
        h += m_o.styleText + (m_o.styleText.ends_with('\n') ? "" : "\n");
    return h;
}

std::string PageWriter::titleBlock() const
{
    // Returns nothing when titles are off. Otherwise it builds a ruled table of three rows:
    // organisation and tag, report heading and today's date, and data file name with the current
    // time only under MiscTimeWithDate.
    if (!m_p.titles)
        return {};
    const std::string line = "<hr size=1 color=\"" + colourHex(m_p.tableColours[0]) + "\">";
    const int minutes = localMinutes(m_env.now);
    const std::int32_t today = localSerial(m_env.now);
    std::string h = line + "<center><table border=0 width=\"100%\">\n";
    h += "<tr><td align=left><b><i>" + organisation("<br>") + "</i></b></td><td align=right>" +
         m_p.tag + "</td></tr>\n";
    h += "<tr><td align=left>" + reportHeading() + "</td><td align=right>" +
         formatDateTime("ddddd", today) + "</td></tr>\n";
    h += "<tr><td align=left>" + htmlEscape(m_o.dataFileName) + "</td><td align=right>" +
         ((m_p.miscOptions & MiscTimeWithDate) ? formatDateTime("t", today, minutes)
                                               : std::string("&nbsp;")) +
         "</td></tr>\n";
    return h + "</table></center>" + line + "\n";
}

std::string PageWriter::pageEnd() const
{
    const std::string when =
        formatDateTime("ddddd t", localSerial(m_env.now), localMinutes(m_env.now));
    std::string h = "<br><hr size=1 color=\"#00007f\"><table border=0 width=\"100%\">\n";
    h += "<tr><td align=left><font size=1>" + std::string(ProductTitle) + "</font></td>";
    h += "<td align=right><font size=1>" + std::string(ProductTitle) + " (" + when +
         ")</font></td></tr></table>\n";
    return h + sourceComment() + "</body></html>\n";
}

// Each "--" in the main page name is split up so the name cannot end the HTML comment early.
std::string PageWriter::sourceComment() const
{
    const std::string when =
        formatDateTime("ddddd t", localSerial(m_env.now), localMinutes(m_env.now));
    return "<!-- Created at " + when +
           " (main page: " + replaceAll(htmlEscape(m_main), "--", "- -") + ") -->\n";
}

std::string PageWriter::upLink() const
{
    // Links back to the main page; m_main is set in run before any page is built.
    return "<a href=\"" + m_main + "\" title=\"Go back to index page (" + m_main + ")\">[^]</a>";
}

std::string PageWriter::tableStart(bool withWidth, int colourIndex) const
{
    // A width is added only when asked for and positive, as a percentage of the page.
    std::string h = "<center><table cellspacing=" + std::to_string(m_p.cellSpacing) +
                    " cellpadding=" + std::to_string(m_p.cellPadding) +
                    " border=" + std::to_string(m_p.border);
    if (withWidth && m_p.width > 0)
        h += " width=\"" + std::to_string(m_p.width) + "%\"";
    return h + colour(colourIndex) + ">\n";
}

std::string PageWriter::eventLink(CodeId e, const std::string &label)
{
    // Non-events keep the plain label. A non-empty prefix sends the link to the address from
    // eventAddress, taking precedence over eventRefs. Otherwise, with event reference pages, the
    // link goes to the event's reference page, titled with code, name, category, date range and
    // scheduled/allocated counts.
    if (!isEventCode(m_d, e))
        return label;
    if (!m_p.prefix.empty())
        return "<a href=\"" + htmlEscape(eventAddress(e)) + "\">" + label + "</a>";
    if (!m_p.eventRefs)
        return label;
    const CodeRecord &r = m_d.codes[e];
    std::string title =
        text(r.code.view()) + " " + text(r.name.view()) + ", (" + categoryText(e, 1) + ")";
    const DateRange range = codeDateRange(m_d, e);
    if (range.valid && weeksDated(m_d))
        title += ", (" + text(formatDateRange(m_d, range)) + ")";
    title += " " + std::to_string(r.scheduled) + "/" + std::to_string(r.allocated);
    return "<a href=\"" + referenceName(e) + "\" title=\"" + title + "\">" + label + "</a>";
}

std::string PageWriter::eventAddress(CodeId e) const
{
    // Each "<...>" part of the template picks characters of the event's page name by position
    // ("1".."9", "0" for 10, "A".."Z" for 11..36); positions past the name are skipped.
    static constexpr std::string_view Positions = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The stem is always lowercased with no week prefix; for code "AB" it is "ab" plus
    // 65*1+66*3=263, so prefix "ev_<123>.htm" gives "ev_ab2.htm".
    const std::string stem = pageStem(m_d.codes[e].code.view(), 0, 0, m_p.firstChar, true);
    std::string out;
    bool inside = false;
    for (const char c : m_p.prefix) {
        if (c == '<' && !inside) {
            inside = true;
        } else if (c == '>' && inside) {
            inside = false;
        } else if (inside) {
            // Position letters are uppercased first, so lowercase letters pick positions too.
            // Characters outside the position list are dropped.
            const std::size_t position = Positions.find(toUpperAscii(std::string(1, c))[0]);
            if (position != std::string_view::npos && position < stem.size())
                out += stem[position];
        } else {
            out += c;
        }
    }
    return m_p.lowerCase ? toLowerAscii(out) : out;
}

std::string PageWriter::resourceLink(CodeId r, const std::string &label)
{
    // No link is made when resource references are off, for events, or for codes flagged
    // NoTimetableBit; referencePages writes no page for those.
    if (!m_p.resourceRefs || isEventCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
        return label;
    const CodeRecord &rec = m_d.codes[r];
    const std::string title =
        text(rec.code.view()) + " " + text(rec.name.view()) + ", (" + categoryText(r, 1) + ")";
    return "<a href=\"" + referenceName(r) + "\" title=\"" + title + "\">" + label + "</a>";
}

std::string PageWriter::codeLink(CodeId c, const std::string &label)
{
    return isEventCode(m_d, c) ? eventLink(c, label) : resourceLink(c, label);
}

// ---- Names ----

std::string PageWriter::extension() const
{
    // Suffix 2 and suffix 1 force .html and .htm. Other values, including one-file output, reuse
    // the main page's extension, or .htm if the main name has none.
    if (m_p.suffix == 2)
        return ".html";
    if (m_p.suffix == 1)
        return ".htm";
    const std::size_t dot = m_main.rfind('.');
    return dot == std::string::npos ? ".htm" : m_main.substr(dot);
}

std::string PageWriter::pageName(CodeId c, int week, int report)
{
    // The key ties report, week and code to one name, so repeated calls and later finds all return
    // the name registered first. The stem is lowercased also whenever that code kind has no
    // reference pages.
    const bool refs = isEventCode(m_d, c) ? m_p.eventRefs : m_p.resourceRefs;
    return m_names.name(
        "page:" + std::to_string(report) + ":" + std::to_string(week) + ":" + std::to_string(c),
        pageStem(m_d.codes[c].code.view(), week, report, m_p.firstChar, m_p.lowerCase || !refs) +
            extension());
}

std::string PageWriter::referenceName(CodeId c)
{
    // Reference pages use week 0, so no report or week prefix, and always a lowercase stem.
    return m_names.name("ref:" + std::to_string(c),
                        pageStem(m_d.codes[c].code.view(), 0, 0, m_p.firstChar, true) +
                            extension());
}

std::string PageWriter::weekPageName(int w)
{
    // With a single published week, its index page is the main page itself.
    if (m_first == m_last)
        return m_main;
    return m_names.name("week:" + std::to_string(w), "week" + threeDigits(w) + extension());
}

std::string PageWriter::calendarName(CodeId r)
{
    return resourceCalendarName(m_d, r, CalendarFormat::ICalendar, m_names);
}

// The closing tags of the cell format command ("<font size=1>" gives "</font>"), innermost first;
// elements without content (br, hr, img) need none.
static std::string closingTags(std::string_view html)
{
    std::vector<std::string> names;
    // A '<' followed by a non-alphanumeric character, as in "</b>" or "<!--", yields an empty name
    // and is skipped. Any other element name, apart from the void ones, is pushed.
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        std::size_t end = i + 1;
        while (end < html.size() && isAlnum(html[end]))
            ++end;
        const std::string name = toLowerAscii(html.substr(i + 1, end - i - 1));
        if (name.empty() || name == "br" || name == "hr" || name == "img")
            continue;
        names.push_back(name);
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        out += "</" + *it + ">";
    return out;
}

// For each occurrence of the cell font, this counts how often it opens before the next "</td>". It
// inserts that many sets of closing tags just before that "</td>" and resumes the scan there. For
// example, "<font size=1>" opened twice in one cell gets "</font></font>". An occurrence with no
// later "</td>" stops the scan and leaves the rest unchanged.
std::string PageWriter::closeCellFormats(const std::string &html) const
{
    const std::string &open = m_p.cellFont;
    const std::string close = closingTags(open);
    if (open.empty() || close.empty())
        return html;
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    std::size_t pos = 0;
    for (std::size_t found; (found = html.find(open, pos)) != std::string::npos;) {
        const std::size_t cellEnd = html.find("</td>", found);
        if (cellEnd == std::string::npos)
            break;
        int opened = 0;
        // Each step jumps past the next occurrence of the cell font, and the check above stops
        // once that occurrence lies beyond the cell end.
        for (std::size_t k = found; k < cellEnd; k = html.find(open, k) + open.size()) {
            if (html.find(open, k) >= cellEnd)
                break;
            ++opened;
        }
        out.append(html, pos, cellEnd - pos);
        for (int k = 0; k < opened; ++k)
            out += close;
        pos = cellEnd;
    }
    out.append(html, pos, std::string::npos);
    return out;
}

void PageWriter::writePage(const std::string &name, const std::string &html)
{
    // A failed write is only recorded by name and publishing goes on; successful writes add to the
    // count and the file list.
    if (m_sink.write(name, toCharset(closeCellFormats(html), m_p.charset))) {
        ++m_result.written;
        m_result.files.push_back(name);
    } else {
        m_result.failed.push_back(name);
    }
}

// ---- Report 3: timetables ----

std::string PageWriter::timetable(CodeId c, int w)
{
    // Refills m_table with code c's week w; callers must not rely on m_table's previous contents
    // afterwards. The table has a title row, a day header with a navigation corner, and one row
    // per bell in which runs of equal cell words merge through rowspan.
    weekTimetableOf(m_d, c, w, m_table, m_index, (m_p.miscOptions & MiscManualRooms) != 0);
    const WeekTimetable &t = m_table;
    const int days = std::max(1, usedDays(m_d));
    int bells = std::max(1, usedBells(m_d));
    // suppressLastCells cuts the grid after the last bell that has an entry on any day, keeping at
    // least one bell.
    if (m_p.suppressLastCells) {
        int last = 1;
        for (int b = 1; b <= bells; ++b)
            for (int day = 1; day <= days; ++day)
                if (t.cell(day, b) != 0)
                    last = b;
        bells = last;
    }
    const int sides = m_p.bellsBothSides ? 2 : 1;
    std::string dayWidth, bellWidth;
    if (m_p.equalWidth) {
        // equalWidth gives each day dw percent and splits the rest among the bell columns. For
        // example, 5 days with one bell column give dw=round(100/5.5)=18 and a bell column of
        // 100-90=10.
        const int dw = static_cast<int>(std::lround(100.0 / (sides * 0.5 + days)));
        dayWidth = " width=\"" + std::to_string(dw) + "%\"";
        bellWidth = " width=\"" + std::to_string(std::max(0, (100 - days * dw) / sides)) + "%\"";
    }
    const std::string align = std::string(m_p.verticalCentre ? " valign=middle" : " valign=top") +
                              (m_p.leftAlign ? " align=left" : "");
    const std::string code = m_d.codes[c].code.str();

    std::string h;
    if (!trim(m_p.tag).empty())
        h += "<center><font size=\"5\"><b>" + m_p.tag + "</b></font></center><br>\n";
    if (m_p.headerFile && !m_o.headerText.empty())
        h += m_o.headerText + "\n";
    h += tableStart(true);
    h += "<tr><td" + colour(4) +
         " align=center valign=middle colspan=" + std::to_string(days + sides) +
         "><font size=5><b>" + resourceLink(c, codeLabel(c, std::max(m_p.codeFormat, 1))) +
         "&nbsp;&nbsp;&nbsp;" + weekLabel(w) + "</b></font>";
    if (m_p.publishMemos & 2) {
        const std::string memo = memoText(m_d, code);
        if (!memo.empty())
            h += "<br>" + text(memo);
    }
    h += "</td></tr>\n";

    // The corner: previous and next week of the same code, where such a page was written.
    std::string corner = "<b>";
    // Previous and next links go only to pages registered under "page:3:<week>:<code>", skipping
    // weeks without a page. timetablesReport registers every name before writing, so later weeks
    // are found too. One-file output shows only the up link.
    if (!m_oneFile) {
        for (int p = w - 1; p >= m_first; --p) {
            const std::string name =
                m_names.find("page:3:" + std::to_string(p) + ":" + std::to_string(c));
            if (!name.empty()) {
                corner += "<a href=\"" + name + "\" title=\"Go to previous week (of " + text(code) +
                          ")\">[&lt;]</a>&nbsp;";
                break;
            }
        }
    }
    corner += upLink();
    if (!m_oneFile) {
        for (int n = w + 1; n <= m_last; ++n) {
            const std::string key = "page:3:" + std::to_string(n) + ":" + std::to_string(c);
            const std::string name = m_names.find(key);
            if (!name.empty()) {
                corner += "&nbsp;<a href=\"" + name + "\" title=\"Go to next week (of " +
                          text(code) + ")\">[&gt;]</a>";
                break;
            }
        }
    }
    corner += "</b>";

    const std::string bellCell = "<td" + colour(0) + bellWidth + align + ">";
    h += "<tr align=center>" + bellCell + corner + "</td>";
    for (int day = 1; day <= days; ++day) {
        h += "<td" + colour(0) + dayWidth + align + ">" + m_p.cellFont + "<b>" + dayName(day) +
             "</b>";
        if ((m_p.weekOptions & WeekDatesInTimetables) && weekLength(m_d, w) == 1 && weeksDated(m_d))
            h += "<br>" + dateOf(w, day);
        h += "</td>";
    }
    if (sides == 2)
        h += bellCell + corner + "</td>";
    h += "</tr>\n";

    const int minRows = m_p.minCellRows;
    auto bellColumn = [&](int b) {
        std::string cell = bellCell + m_p.cellFont;
        for (int line = 1; line <= minRows; ++line)
            cell += (line == (minRows + 1) / 2 ? "<b>" + bellName(0, b) + "</b>" : "&nbsp;") +
                    std::string(line < minRows ? "<br>" : "");
        return cell + "</td>";
    };
    // The code's category selects a format mask. Bits 0-1 give the label format for resource lines
    // and bits 2-3 the one for the event line. Bits 7-13 flag categories 1..7 whose resources are
    // shown.
    const int mask = m_p.cellFormat(categoryOf(m_d, c));
    const int eventRow = (mask >> 2) & 3;
    const int resourceRows = mask & 3;
    const int categories = (mask >> 7) & 0x7F;

    for (int b = 1; b <= bells; ++b) {
        h += "<tr align=center>" + bellColumn(b);
        for (int day = 1; day <= days; ++day) {
            const CellWord cell = t.cell(day, b);
            // A cell equal to the one above lies inside that cell's rowspan, so no td is written
            // for it.
            if (cell != 0 && b > 1 && t.cell(day, b - 1) == cell)
                continue; // the cell above spans this one
            // n counts the following bells with the same nonzero cell word; empty cells never
            // span.
            int n = 1;
            while (cell != 0 && b + n <= bells && t.cell(day, b + n) == cell)
                ++n;
            const std::string span = n >= 2 ? " rowspan=" + std::to_string(n) : "";
            std::vector<std::string> lines;
            std::string cellColour = colour(1);
            const CommentMatch comment = (m_p.weekOptions & WeekCellComments)
                                             ? findComment(m_d, w, code, day, b)
                                             : CommentMatch{};
            if (cell == 0) {
                // A comment for the week or the whole timetable is not the cell's own.
                for (int line = 1; line <= minRows; ++line)
                    lines.push_back(line == (minRows + 1) / 2 && comment.index >= 0 &&
                                            !comment.general
                                        ? text(comment.text)
                                        : "&nbsp;");
            } else if (isBookingCell(cell)) {
                cellColour = colour(2);
                // The booking kind is clamped to 1..3. Event bookings read list items 1..3 and
                // others read items 4..6, falling back to the plain kind's item when the item is
                // blank. A matching comment replaces the name.
                const int kind = std::clamp(cellKind(cell), 1, 3);
                const int item = (cell & CellEventBit) ? kind : kind + 3;
                std::string name = listItem(m_d.bookingKinds.view(), item);
                if (name.empty())
                    name = listItem(m_d.bookingKinds.view(), kind);
                lines.push_back(comment.index >= 0 ? text(comment.text) : text(name));
            } else {
                const CodeId e = cellCode(m_d, cell);
                cellColour = codeColour(e, 3);
                if (eventRow != 0)
                    lines.push_back("<b>" +
                                    eventLink(e, replaceAll(codeLabel(e, eventRow), ":", " ")) +
                                    "</b>");
                const MemberList members = collectionOf(m_d, e);
                std::vector<std::pair<int, std::string>> shown; // category, link
                // members[0] holds the member count and members[1..count] the codes.
                for (int k = 1; k <= members[0] && resourceRows != 0; ++k) {
                    const CodeId m = members[at(k)];
                    const int category = categoryOf(m_d, m);
                    // A member is shown only if its category bit is set in the mask; hideMatches
                    // also leaves out the timetable's own code.
                    if (category < 1 || !(categories & (1 << (category - 1))))
                        continue;
                    if (m_p.hideMatches && m == c)
                        continue;
                    shown.emplace_back(category, resourceLink(m, codeLabel(m, resourceRows)));
                }
                // With manual rooms on and no room resource in the event, each bell of the span
                // lists its manually assigned room. A room repeating the previous bell's is
                // skipped, and later bells carry the bell name. These rooms are grouped under the
                // rooms category.
                if ((m_p.miscOptions & MiscManualRooms) && !hasRoomResource(m_d, e)) {
                    std::string rooms;
                    CodeId previous = 0;
                    for (int k = 0; k < n; ++k) {
                        const int triple = findTriple(m_d, w, day, b + k, 0, 0, e);
                        const CodeId room = triple ? manualTriple(m_d, triple).room : 0;
                        if (room == 0 || room == previous)
                            continue;
                        rooms += std::string(rooms.empty() ? "" : " ") +
                                 (k > 0 ? bellName(day, b + k) + ": " : "") +
                                 resourceLink(room, codeLabel(room, std::max(resourceRows, 1)));
                        previous = room;
                    }
                    if (!rooms.empty())
                        shown.emplace_back(m_d.roomsCategory, rooms);
                }
                std::vector<std::string> resourceLines;
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    // wrapLines appends a resource to the previous line when both share a category
                    // and that line is still under 200 characters.
                    if (m_p.wrapLines && i > 0 && shown[i].first == shown[i - 1].first &&
                        resourceLines.back().size() < 200)
                        resourceLines.back() += " " + shown[i].second;
                    else
                        resourceLines.push_back(shown[i].second);
                }
                // Resource lines fill up to maxCellRows minus the lines already used. Each line
                // that does not fit is counted in unfitLines and reported in run's message.
                const int room = std::max(0, m_p.maxCellRows - static_cast<int>(lines.size()));
                for (std::size_t i = 0; i < resourceLines.size(); ++i) {
                    if (static_cast<int>(i) < room)
                        lines.push_back(resourceLines[i]);
                    else
                        ++m_result.unfitLines;
                }
                if (comment.index >= 0 && !comment.general)
                    lines.push_back("<i>" + text(comment.text) + "</i>");
                // A spanning cell is padded only to minRows divided by its span; for example,
                // minRows 4 over 2 bells gives 2 lines.
                while (static_cast<int>(lines.size()) < minRows / n)
                    lines.push_back("&nbsp;");
            }
            h += "<td" + align + cellColour + dayWidth + span + ">" + m_p.cellFont;
            for (std::size_t i = 0; i < lines.size(); ++i)
                h += lines[i] + (i + 1 < lines.size() ? "<br>" : "");
            h += "</td>";
        }
        if (sides == 2)
            h += bellColumn(b);
        h += "</tr>\n";
    }
    h += "</table></center>\n";

    const std::string when =
        formatDateTime("ddddd t", localSerial(m_env.now), localMinutes(m_env.now));
    // The footer table is at least 1 percent wide even when no width is set.
    h += "<center><table border=0 width=\"" + std::to_string(std::max(m_p.width, 1)) +
         "%\"><tr><td align=left><font size=1>" + ProductTitle + "</font></td>";
    if (m_p.footer && !m_d.description.empty())
        h += "<td align=center><font size=1>" + text(m_d.description) + "</font></td>";
    h += "<td align=right><font size=1>" + std::string(ProductTitle) + " " + when +
         "</font></td></tr></table>\n";
    // Counts are divided by the week length, so a two-week block with 20 allocated shows 10. The
    // line appears only when fewer are scheduled than allocated.
    if (m_p.unscheduled) {
        const WeekFigures::Counts &n = counts(c);
        const int length = weekLength(m_d, w);
        const int allocated = n.allocated[at(w)] / length;
        const int scheduled = n.scheduled[at(w)] / length;
        if (scheduled < allocated)
            h += "<b>[" + std::to_string(allocated) + " h - " + std::to_string(scheduled) +
                 " h = " + std::to_string(allocated - scheduled) + " h]</b><br>\n";
    }
    h += "<b><font size=2>" + organisation(", ") + "</font></b>\n";
    if (m_p.footerFile && !m_o.footerText.empty())
        h += m_o.footerText + "\n";
    return h + "</center>\n";
}

std::string PageWriter::weekIndexPage(int w, const std::vector<CodeId> &codes, int report)
{
    // Lists the codes by category 1..MaxCategories, three to a row. Each links to its timetable
    // page for week w under report 3, or for the first week otherwise. A category's heading comes
    // from the event or resource category list according to its first code, and a short last row
    // is closed by one spanning blank cell.
    std::string h = frame() + titleBlock();
    if (report == 3)
        h += "<center><font size=4><b>" + weekLabel(w) + "</b></font></center><br>\n";
    h += tableStart(false);
    bool any = false;
    for (int category = 1; category <= MaxCategories; ++category) {
        std::vector<CodeId> listed;
        for (const CodeId c : codes)
            if (categoryOf(m_d, c) == category)
                listed.push_back(c);
        if (listed.empty())
            continue;
        any = true;
        const auto &list =
            isEventCode(m_d, listed.front()) ? m_d.eventCategories : m_d.resourceCategories;
        const std::string item = listItem(list.view(), category);
        const std::size_t colon = item.find(':');
        h += "<tr><td" + colour(4) + " align=center valign=middle colspan=3><font size=4><b>" +
             text(colon == std::string::npos ? item : item.substr(colon + 1)) +
             "</b></font></td></tr>\n";
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const CodeId c = listed[i];
            if (i % 3 == 0)
                h += "<tr>";
            h += "<td" + codeColour(c, 4) + " align=center valign=middle><font size=3><a href=\"" +
                 pageName(c, report == 3 ? w : m_first, m_p.reportNumber()) + "\">" +
                 codeLabel(c, std::max(m_p.codeFormat, 1)) + "</a></font></td>";
            if (i % 3 == 2)
                h += "</tr>\n";
        }
        if (listed.size() % 3 != 0)
            h += "<td" + colour(1) + " colspan=" + std::to_string(3 - listed.size() % 3) +
                 ">&nbsp;</td></tr>\n";
    }
    if (!any)
        h += "<tr><td>(No timetables in this week)</td></tr>\n";
    h += "</table></center>\n<br><center><b>" + upLink() + "</b></center>\n";
    return h + pageEnd();
}

std::string PageWriter::weeksPage(const std::string &stem)
{
    // For stem "week" the target is weekPageName, so links match the names timetablesReport
    // writes; other stems register their own "<stem>:<week>" names.
    auto target = [&](int w) {
        if (stem == "week")
            return weekPageName(w);
        return m_names.name(stem + ":" + std::to_string(w), stem + threeDigits(w) + extension());
    };
    std::string h = frame() + titleBlock();
    // Dated weeks get month calendars; undated weeks get a plain list of week links.
    if (weeksDated(m_d))
        return h + monthCalendars(stem) + pageEnd();
    h += tableStart(false);
    for (int w = m_first; w <= m_last; ++w)
        h += "<tr><td" + colour(4) + " align=center><font size=2><a href=\"" + target(w) + "\">" +
             weekLabel(w) + "</a></font></td></tr>\n";
    return h + "</table></center>\n" + pageEnd();
}

std::string PageWriter::monthCalendars(const std::string &stem)
{
    auto target = [&](int w) {
        if (stem == "week")
            return weekPageName(w);
        return m_names.name(stem + ":" + std::to_string(w), stem + threeDigits(w) + extension());
    };
    auto weekOfDate = [&](std::int32_t date) {
        for (int w = m_first; w <= m_last; ++w) {
            const std::int32_t start = weekDate(m_d, w);
            if (date >= start && date < start + 7 * weekLength(m_d, w))
                return w;
        }
        return 0;
    };
    const std::int32_t firstDate = weekDate(m_d, m_first);
    // The calendars run from the month of the first published week's start to the last day of the
    // last published week.
    const std::int32_t lastDate = weekDate(m_d, m_last) + 7 * weekLength(m_d, m_last) - 1;
    int year = 0, month = 0, day = 0;
    serialToDate(firstDate, year, month, day);
    std::string h;
    for (std::int32_t monthStart = dateSerial(year, month, 1); monthStart <= lastDate;) {
        serialToDate(monthStart, year, month, day);
        const std::int32_t next =
            month == 12 ? dateSerial(year + 1, 1, 1) : dateSerial(year, month + 1, 1);
        h += "<center><table cellspacing=" + std::to_string(m_p.cellSpacing) +
             " cellpadding=" + std::to_string(m_p.cellPadding) +
             " border=" + std::to_string(m_p.border) + " width=\"50%\">\n";
        h += "<tr><td" + colour(4) + " align=center colspan=8>" +
             formatDateTime("mmmm yyyy", monthStart) + "</td></tr>\n<tr><td>&nbsp;</td>";
        for (int k = 0; k < 7; ++k)
            h += "<td align=center>" + formatDateTime("ddd", dateSerial(2024, 1, 1) + k) + "</td>";
        h += "</tr>\n";
        for (std::int32_t monday = monthStart - (isoWeekday(monthStart) - 1); monday < next;
             monday += 7) {
            // Rows alternate between colours 5 and 6 by the ISO week number's parity.
            h += "<tr" + colour(isoWeek(monday) % 2 ? 5 : 6) + ">";
            int published = 0;
            // The row's week link goes to the first published week that contains any day of this
            // Monday-to-Sunday row.
            for (int k = 0; k < 7 && published == 0; ++k)
                published = weekOfDate(monday + k);
            if (published)
                h += "<td>[ <a href=\"" + target(published) +
                     "\" title=\"Weekly timetables: " + weekLabel(published) + "\">" +
                     std::to_string(isoWeek(monday)) + "</a> ]</td>";
            else
                h += "<td>&nbsp;</td>";
            for (int k = 0; k < 7; ++k) {
                const std::int32_t date = monday + k;
                if (date < monthStart || date >= next) {
                    h += "<td>&nbsp;</td>";
                    continue;
                }
                int y = 0, m = 0, dd = 0;
                serialToDate(date, y, m, dd);
                const int w = weekOfDate(date);
                std::string link = w ? target(w) : std::string();
                std::string title;
                // Daily pages apply only to report 3, one-week blocks and days within the used
                // days. dailyPage writes the page on first reference and afterwards returns the
                // registered name.
                if (w && m_p.dailyPages && m_p.report == 3 && weekLength(m_d, w) == 1 &&
                    date - weekDate(m_d, w) < usedDays(m_d)) {
                    link = dailyPage(w, static_cast<int>(date - weekDate(m_d, w)) + 1);
                    title = " title=\"Daily timetables: " + formatDateTime("ddddd", date) + "\"";
                }
                h += "<td align=center>" +
                     (w ? "<a href=\"" + link + "\"" + title + ">" + std::to_string(dd) + "</a>"
                        : std::to_string(dd)) +
                     "</td>";
            }
            h += "</tr>\n";
        }
        h += "</table></center><br>\n";
        monthStart = next;
    }
    return h;
}

std::string PageWriter::dayCells(int day, int bells)
{
    // Reads one day from m_table, which the caller must have filled for the right code and week.
    // Runs of equal cell words merge: an event run becomes one colspan cell with its link, and any
    // other run becomes n blank cells, booking-coloured when nonzero.
    std::string h;
    for (int b = 1; b <= bells;) {
        const CellWord cell = m_table.cell(day, b);
        int n = 1;
        while (b + n <= bells && m_table.cell(day, b + n) == cell)
            ++n;
        if (!(cell & CellEventBit) || isBookingCell(cell)) {
            for (int k = 0; k < n; ++k)
                h += "<td" + colour(cell ? 2 : 1) + ">&nbsp;</td>";
        } else {
            const CodeId e = cellCode(m_d, cell);
            h += "<td" + codeColour(e, 3) + " align=center" +
                 (n > 1 ? " colspan=" + std::to_string(n) : "") + ">" + m_p.cellFont + "<b>" +
                 eventLink(e, codeLabel(e, m_p.formatChoice)) + "</b></td>";
        }
        b += n;
    }
    return h;
}

std::string PageWriter::dailyPage(int w, int day)
{
    // The "day:" key makes the page unique per date, so later calls only return the name. Building
    // the page refills m_table for each listed code.
    const std::int32_t date = weekDate(m_d, w) + day - 1;
    const std::string key = "day:" + std::to_string(date);
    if (const std::string known = m_names.find(key); !known.empty())
        return known;
    const std::string name = m_names.name(key, serialToYmd(date) + extension());
    const int bells = std::max(1, usedBells(m_d));
    std::string h = frame() + titleBlock() + tableStart(false);
    h += "<tr><td align=center" + colour(4) + " colspan=" + std::to_string(bells + 1) + "><b>" +
         dayName(day) + " " + formatDateTime("ddddd", date) + "</b></td></tr>\n<tr><td" +
         colour(0) + ">&nbsp;</td>";
    for (int b = 1; b <= bells; ++b)
        h += "<td" + colour(0) + " align=center>" + m_p.cellFont + bellName(day, b) + "</td>";
    h += "</tr>\n";
    bool any = false;
    // Only selected non-event codes with timetables appear, and only those with a non-booking
    // event on that day.
    for (const CodeId r : m_codes) {
        if (isEventCode(m_d, r) || (m_d.codes[r].flags & NoTimetableBit))
            continue;
        weekTimetableOf(m_d, r, w, m_table, m_index);
        bool busy = false;
        for (int b = 1; b <= bells; ++b)
            busy = busy ||
                   ((m_table.cell(day, b) & CellEventBit) && !isBookingCell(m_table.cell(day, b)));
        if (!busy)
            continue;
        any = true;
        h += "<tr><td" + codeColour(r, 0) + ">" + m_p.cellFont +
             resourceLink(r, codeLabel(r, std::max(m_p.codeFormat, 1))) + "</td>";
        h += dayCells(day, bells);
        h += "</tr>\n";
    }
    if (!any)
        h += "<tr><td colspan=" + std::to_string(bells + 1) + ">(No events today)</td></tr>\n";
    h += "</table></center>\n<br><center><b>" + upLink() + "</b></center>\n";
    writePage(name, h + pageEnd());
    return name;
}

void PageWriter::timetablesReport()
{
    // Codes flagged NoTimetableBit get no timetable page.
    std::vector<CodeId> resources;
    for (const CodeId c : m_codes)
        if (!(m_d.codes[c].flags & NoTimetableBit))
            resources.push_back(c);
    // Which pages exist, decided before any is written, so week links reach only real pages.
    std::map<int, std::vector<CodeId>> byWeek;
    for (int w = m_first; w <= m_last; ++w) {
        for (const CodeId c : resources) {
            // Without emptyTables, a code whose week table received no writes gets no page for
            // that week.
            if (!m_p.emptyTables) {
                weekTimetableOf(m_d, c, w, m_table, m_index);
                if (m_table.writes == 0)
                    continue;
            }
            byWeek[w].push_back(c);
            // Registering every page name here, before writing, lets the corner links and week
            // indexes find later weeks.
            if (!m_oneFile)
                pageName(c, w, 3);
        }
    }
    // In one-file output all tables go onto the main page, code by code and then week by week,
    // separated by rules.
    if (m_oneFile) {
        std::string h = frame() + titleBlock();
        bool firstTable = true;
        for (const CodeId c : resources) {
            for (int w = m_first; w <= m_last; ++w) {
                const auto &list = byWeek[w];
                if (std::find(list.begin(), list.end(), c) == list.end())
                    continue;
                if (!firstTable)
                    h += Separator;
                firstTable = false;
                h += timetable(c, w);
            }
        }
        writePage(m_main, h + pageEnd());
        return;
    }
    // With several weeks the main page is the week overview. With one week, weekPageName returns
    // the main name, so the week index becomes the main page.
    if (m_first != m_last)
        writePage(m_main, weeksPage("week"));
    for (int w = m_first; w <= m_last; ++w) {
        writePage(weekPageName(w), weekIndexPage(w, byWeek[w], 3));
        // Timetable pages get the page head but neither the title block nor pageEnd; timetable
        // writes its own footer.
        for (const CodeId c : byWeek[w])
            writePage(pageName(c, w, 3),
                      frame() + timetable(c, w) + sourceComment() + "</body></html>\n");
    }
}

// ---- Reference pages ----

std::string PageWriter::eventPage(CodeId e)
{
    // The heading shows code, name, scheduled/allocated counts, memo and date range. Below it, one
    // row per collection member sits beside a single cell that spans them all and lists the
    // event's lectures week by week.
    const CodeRecord &r = m_d.codes[e];
    std::string h = frame() + titleBlock() +
                    "<center><table cellspacing=" + std::to_string(m_p.cellSpacing) +
                    " cellpadding=" + std::to_string(m_p.cellPadding) +
                    " border=" + std::to_string(m_p.border) + " width=\"50%\"" + colour(0) + ">\n";
    h += "<tr><td align=center" + codeColour(e, 4) + " colspan=2>" + text(r.code.view()) + " " +
         text(r.name.view()) + "&nbsp;&nbsp;(" + std::to_string(r.scheduled) + "/" +
         std::to_string(r.allocated) + ")";
    if (m_p.publishMemos & 1) {
        const std::string memo = memoText(m_d, r.code.view());
        if (!memo.empty())
            h += "<br>" + text(memo);
    }
    const DateRange range = codeDateRange(m_d, e);
    if (range.valid && range.first != range.last)
        h += "<br>(" + text(formatDateRange(m_d, range)) + ")";
    h += "</td></tr>\n";

    // The lecture list: week lines and period lines.
    WeekAllocation wa;
    loadWeekAllocation(m_d, e, wa, m_index);
    const bool severalWeeks = usedWeeks(m_d) >= 2;
    std::string list;
    int lines = 0;
    bool firstWeek = true;
    for (int w = 1; w <= usedWeeks(m_d); ++w) {
        // Weeks with nothing allocated or booked are left out of the list.
        if (wa.allocated[at(w)] == 0 && wa.booked[at(w)] == 0)
            continue;
        if (!firstWeek) {
            list += "<hr size=1 width=\"100%\">";
            ++lines;
        }
        firstWeek = false;
        std::string weekText = text(formatWeek(m_d, w, weekLength(m_d, w) > 1 ? 6 : 2));
        if (weekText.empty())
            weekText = std::to_string(w);
        if (weeksDated(m_d))
            weekText += " [" + weekLabel(w) + "] ";
        // A per-week line is written only when the data have two or more used weeks. Booked weeks
        // show the booking kind name, and other weeks scheduled/allocated.
        if (severalWeeks) {
            if (wa.booked[at(w)] != 0)
                list += "&bull; " + weekText + " = " +
                        text(listItem(m_d.bookingKinds.view(), wa.booked[at(w)])) + "<br>";
            else
                list += "&bull; " + weekText + " (" + std::to_string(wa.scheduled[at(w)]) + "/" +
                        std::to_string(wa.allocated[at(w)]) + ")<br>";
            ++lines;
        }
        for (const LectureView &v : wa.timetable) {
            // Only lectures active in week w are listed, leaving out bookings and lectures without
            // a start day.
            if (isBookingWord(v.word) || v.startDay == 0 || w < v.startWeek || w > v.endWeek)
                continue;
            for (int day = v.startDay; day <= v.endDay; ++day) {
                const int n = v.endBell - v.startBell + 1;
                std::string rooms;
                bool anyRoom = false;
                // Collects one room per bell, "-" for a bell without a manual room; the bracket
                // appears only if at least one bell has a room.
                for (int b = v.startBell; b <= v.endBell; ++b) {
                    const int k = findTriple(m_d, w, day, b, 0, 0, e);
                    const CodeId room = k ? manualTriple(m_d, k).room : 0;
                    anyRoom = anyRoom || room != 0;
                    rooms += std::string(b > v.startBell ? "," : "") +
                             (room ? text(m_d.codes[room].code.view()) : "-");
                }
                list += std::string(severalWeeks ? "&nbsp;&nbsp;" : "") +
                        text(formatBellRange(m_d, day, v.startBell, n, 3)) + "&nbsp;&nbsp;&nbsp;(" +
                        std::to_string(n) + ") " + (anyRoom ? "[" + rooms + "]" : "") + "<br>";
                ++lines;
            }
        }
    }
    if (list.empty())
        list = "&nbsp;";

    const MemberList members = collectionOf(m_d, e);
    const int memberCount = members[0];
    // The list cell spans every member row, plus one filler row when the list has more lines than
    // there are members. For example, 2 members and 6 lines give rowspan 3 and a filler of
    // (6-2)*2/3+1=3 blank lines.
    const int rows = std::max(memberCount, 1) + (lines > memberCount ? 1 : 0);
    const std::string listCell = "<td" + colour(0) + " valign=top rowspan=" + std::to_string(rows) +
                                 ">" + m_p.cellFont + list + "</td>";
    for (int k = 1; k <= memberCount; ++k) {
        const CodeId m = members[at(k)];
        h += "<tr><td" + codeColour(m, 4) + " valign=middle>" + m_p.cellFont;
        // Members flagged NoTimetableBit are not linked, since they get no reference page.
        if (m_d.codes[m].flags & NoTimetableBit)
            h += codeLabel(m, 3) + " (" + categoryLetter(m) + ")";
        else
            h += "(" + categoryLetter(m) + ") " + resourceLink(m, codeLabel(m, 3));
        h += "</td>" + std::string(k == 1 ? listCell : "") + "</tr>\n";
    }
    if (memberCount == 0)
        h += "<tr><td" + colour(4) + ">&nbsp;</td>" + listCell + "</tr>\n";
    if (lines > memberCount) {
        h += "<tr><td" + colour(1) + " valign=middle>" + m_p.cellFont;
        for (int k = 0; k < (lines - memberCount) * 2 / 3 + 1; ++k)
            h += "&nbsp;<br>";
        h += "</td></tr>\n";
    }
    h += "</table></center>\n<br><center><b>" + upLink() + "</b></center>\n";
    return h + pageEnd();
}

std::string PageWriter::resourcePage(CodeId r)
{
    // Lays out one row per published week and day that has any event, with the bells as columns
    // filled by dayCells.
    const CodeRecord &rec = m_d.codes[r];
    const int bells = std::max(1, usedBells(m_d));
    std::string h = frame() + titleBlock() +
                    "<center><table cellspacing=" + std::to_string(m_p.cellSpacing) +
                    " cellpadding=" + std::to_string(m_p.cellPadding + 5) +
                    " border=" + std::to_string(m_p.border) + colour(0) + ">\n";
    std::string label = m_p.formatChoice == 2   ? codeLabel(r, 2)
                        : m_p.formatChoice == 3 ? codeLabel(r, 3)
                                                : codeLabel(r, 1);
    h += "<tr><td align=center" + codeColour(r, 4) + " colspan=" + std::to_string(bells + 2) +
         "><b>" + label + "</b>";
    // The .ics link uses calendarName, and calendarFiles later exports calendars only for
    // resources that have a "calendar:" entry in the registry.
    if (m_linkCalendars) {
        const std::string ics = calendarName(r);
        h += "&nbsp;&nbsp;[<a href=\"" + ics + "\" title=\"Download schedules in .ics format\">" +
             ics + "</a>]";
    }
    if (m_p.publishMemos & 2) {
        const std::string memo = memoText(m_d, rec.code.view());
        if (!memo.empty())
            h += "<br>" + text(memo);
    }
    const DateRange range = writtenDateRange(r);
    if (range.valid)
        h += "<br>(" + text(formatDateRange(m_d, range)) + ")";
    h += "</td></tr>\n<tr><td colspan=2" + colour(0) + ">&nbsp;</td>";
    for (int b = 1; b <= bells; ++b)
        h += "<td" + colour(0) + " align=center>" + m_p.cellFont + bellName(0, b) + "</td>";
    h += "</tr>\n";
    for (int w = m_first; w <= m_last; ++w) {
        weekTimetableOf(m_d, r, w, m_table, m_index);
        for (int day = 1; day <= usedDays(m_d); ++day) {
            bool any = false;
            for (int b = 1; b <= bells; ++b)
                any = any || (m_table.cell(day, b) & CellEventBit);
            if (!any)
                continue;
            // Dated one-week blocks show the date, and other weeks the week label. The text links
            // to the code's timetable page when one was registered and output is not a single
            // file.
            std::string when =
                weekLength(m_d, w) == 1 && weeksDated(m_d) ? dateOf(w, day) : weekLabel(w);
            const std::string page =
                m_names.find("page:3:" + std::to_string(w) + ":" + std::to_string(r));
            if (!page.empty() && !m_oneFile)
                when = "<a href=\"" + page + "\">" + when + "</a>";
            h += "<tr><td" + colour(0) + ">" + m_p.cellFont + when + "</td><td" + colour(0) + ">" +
                 m_p.cellFont + dayName(day) + "</td>";
            h += dayCells(day, bells);
            h += "</tr>\n";
        }
    }
    h += "</table></center>\n<br><center><b>" + upLink() + "</b></center>\n";
    return h + pageEnd();
}

void PageWriter::referencePages()
{
    // Reference pages are written for every qualifying code in the data, not just the selected
    // ones; the status text is cleared at the end.
    if (!m_o.referencePages)
        return;
    const auto status = [this](std::string_view text) {
        if (m_o.progress)
            m_o.progress->status(text);
    };
    if (m_p.eventRefs) {
        status("Updating event pages ...");
        for (int c = 1; c <= m_d.codeCount; ++c)
            if (isEventCode(m_d, static_cast<CodeId>(c)))
                writePage(referenceName(static_cast<CodeId>(c)), eventPage(static_cast<CodeId>(c)));
    }
    if (m_p.resourceRefs) {
        status("Updating resource pages ...");
        for (int c = 1; c <= m_d.codeCount; ++c) {
            const auto r = static_cast<CodeId>(c);
            if (!isEventCode(m_d, r) && !(m_d.codes[r].flags & NoTimetableBit))
                writePage(referenceName(r), resourcePage(r));
        }
    }
    status({});
}

void PageWriter::calendarFiles()
{
    // Runs after the pages, so resources whose calendar names those pages registered are exported.
    // Export results merge into the run's totals.
    if (!m_linkCalendars)
        return;
    CalendarExportOptions o;
    o.format = CalendarFormat::ICalendar;
    o.layout = CalendarLayout::PerResource;
    o.labelFormat = std::max(1, m_p.codeFormat);
    o.firstWeek = m_first;
    o.lastWeek = m_last;
    o.organizer = m_o.organizer;
    std::set<CodeId> resources;
    for (int c = 1; c <= m_d.codeCount; ++c) {
        const auto r = static_cast<CodeId>(c);
        if (!isEventCode(m_d, r) && !m_names.find("calendar:" + std::to_string(r)).empty())
            resources.insert(r);
    }
    o.resources.assign(resources.begin(), resources.end());
    const CalendarExportResult result = exportCalendar(m_d, o, m_sink, m_names, m_env);
    m_result.written += result.files;
    m_result.files.insert(m_result.files.end(), result.written.begin(), result.written.end());
    m_result.failed.insert(m_result.failed.end(), result.failed.begin(), result.failed.end());
}

// ---- The run ----

PublishResult PageWriter::run()
{
    // Every code counts as either an event or a resource, and publishing needs at least one of
    // each.
    bool events = false, resources = false;
    for (int c = 1; c <= m_d.codeCount; ++c)
        (isEventCode(m_d, static_cast<CodeId>(c)) ? events : resources) = true;
    if (!events || !resources) {
        m_result.refused = true;
        m_result.message = "You must first create at least one resource and one event.";
        return m_result;
    }
    std::tie(m_first, m_last) = publishWeeks(m_d, m_p);
    m_oneFile = m_p.suffix == 0;
    // With no codes chosen, all codes are selected into m_p first.
    if (m_p.codes.empty())
        selectAllCodes(m_d, m_p);
    const bool listsEvents = reportListsEvents(m_p.report);
    // Only codes of the kind the report lists are kept.
    for (const CodeId c : selectedCodes(m_d, m_p))
        if (isEventCode(m_d, c) == listsEvents)
            m_codes.push_back(c);
    if (m_codes.empty()) {
        m_result.refused = true;
        m_result.message = "Please select the codes to print or publish...";
        return m_result;
    }
    std::string wanted = m_o.mainFile;
    if (wanted.empty())
        wanted = std::string("index") + (m_p.suffix == 2 ? ".html" : ".htm");
    // The main name is registered before any report, since extension(), upLink and weekPageName
    // read m_main.
    m_main = m_names.name("main", wanted);
    m_result.mainFile = m_main;
    // Calendars are linked only with the ics option, dated weeks and resource reference pages all
    // present.
    m_linkCalendars = m_p.icsFiles && weeksDated(m_d) && m_p.resourceRefs;

    switch (m_p.report) {
    case 3:
        timetablesReport();
        break;
    case 4:
        if (m_p.variant() == 2)
            eventTimetablesReport();
        else
            codeListReport();
        break;
    case 6:
        timelineReport();
        break;
    default:
        codeListReport();
        break;
    }
    // Reference pages and calendar files follow every report kind.
    referencePages();
    calendarFiles();
    m_result.message = std::to_string(m_result.written) + " webpage(s) were created.";
    if (!m_result.failed.empty())
        m_result.message += " " + std::to_string(m_result.failed.size()) +
                            " file(s) could not be written, the first: " + m_result.failed.front();
    if (m_result.unfitLines > 0)
        m_result.message += " Some of the resources (" + std::to_string(m_result.unfitLines) +
                            ") could not be displayed in all timetable cells.";
    return m_result;
}

PublishResult publishReport(const ScheduleData &d, const ReportParams &params,
                            const PublishOptions &options, FileSink &sink,
                            const RunEnvironment &env)
{
    // Each call uses a fresh writer, so name registry, random generator and result start empty.
    PageWriter writer(d, params, options, sink, env);
    return writer.run();
}

} // namespace quivra
