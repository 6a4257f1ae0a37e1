/*
 * Builds the daily cover sheet from the schedule data and renders it either as a web page or on a
 * print surface. coverSheet resolves the date to a calendar day and collects one text line per
 * absence on that date. It also collects one row per affected lesson, ordered by first bell and
 * then by absent resource. If the date cannot be resolved, it fills only the refusal.
 * coverSheetPage and printCoverSheet both take the finished CoverSheet and lay out the same title,
 * absences and rows, converting data bytes from the given code page. When a refusal is set, each
 * of them shows just that text.
 */
#include "reports/coversheet.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/cover.h"
#include "reports/outputkit.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace quivra {

namespace {

// Names a bell range, using each bell's stored name or its number when the name is blank. Equal
// first and last bells give one name; for example, unnamed bells 1 and 2 give "1 - 2". Bell
// numbers are clamped to 1..MaxBells before indexing, so out-of-range values read the first or the
// last name.
std::string bellText(const ScheduleData &d, int first, int last)
{
    const auto name = [&d](int b) {
        std::string n(d.bellNames[static_cast<std::size_t>(std::clamp(b, 1, MaxBells))].view());
        return n.empty() ? std::to_string(b) : n;
    };
    return first == last ? name(first) : name(first) + " - " + name(last);
}

// A negative assignment index means no cover has been arranged, so the lesson reads "open".
// Otherwise the assignment's outcome picks the text, and covered and merged outcomes name the `by`
// code, which is empty when that code is not valid.
std::string outcomeText(const ScheduleData &d, const AffectedLesson &l)
{
    if (l.assignment < 0)
        return "open";
    const CoverAssignment &a = d.cover.assignments[static_cast<std::size_t>(l.assignment)];
    const std::string by = validCode(d, a.by) ? codeText(d, a.by) : std::string();
    switch (a.outcome) {
    case CoverOutcome::Covered:
        return "covered by " + by;
    case CoverOutcome::Merged:
        return "merged with " + by;
    case CoverOutcome::Study:
        return "supervised study";
    case CoverOutcome::Cancelled:
        return "cancelled";
    }
    // Reached only for an outcome value outside the four cases above, which then also reads as
    // open.
    return "open";
}

} // namespace

CoverSheet coverSheet(const ScheduleData &d, std::int32_t date)
{
    CoverSheet sheet;
    // When the date has no calendar day, the sheet carries only the error detail as its refusal,
    // with no title, absences or rows.
    const auto day = calendarDayOf(d, date);
    if (!day) {
        sheet.refusal = day.error().detail;
        return sheet;
    }
    sheet.title = "Cover sheet " + formatDayBell(d, day->day, 0, 0) + " " + coverDateText(date);
    // Only absences on exactly this date with a valid code are listed, in their stored order. Each
    // line gives the code and name, then either "whole day" or the bell range, then the reason
    // name and the note when present.
    for (const Absence &a : d.cover.absences) {
        if (a.date != date || !validCode(d, a.code))
            continue;
        std::string line = codeAndName(d, a.code) + ": ";
        line += a.wholeDay() ? "whole day" : "bells " + bellText(d, a.firstBell, a.lastBell);
        if (const std::string reason = absenceReasonName(d, a.reason); !reason.empty())
            line += ", " + reason;
        if (!a.note.empty())
            line += " (" + a.note + ")";
        sheet.absences.push_back(line);
    }
    std::vector<AffectedLesson> lessons = affectedLessons(d, date);
    // stable_sort keeps affectedLessons' own order among lessons that share the same first bell
    // and absent resource.
    std::stable_sort(lessons.begin(), lessons.end(), [](const auto &a, const auto &b) {
        return std::tie(a.firstBell, a.absent) < std::tie(b.firstBell, b.absent);
    });
    for (const AffectedLesson &l : lessons) {
        CoverSheetRow row;
        row.bells = bellText(d, l.firstBell, l.lastBell);
        row.lesson = codeText(d, l.event);
        // The With column lists every valid member of the lesson's collection except the absent
        // one, joined by single spaces.
        for (const CodeId r : memberCodes(collectionOf(d, l.event))) {
            if (r != l.absent && validCode(d, r))
                row.with += (row.with.empty() ? "" : " ") + codeText(d, r);
        }
        row.absent = codeText(d, l.absent);
        row.outcome = outcomeText(d, l);
        sheet.rows.push_back(row);
    }
    return sheet;
}

std::string coverSheetPage(const CoverSheet &sheet, const std::string &dataCodePage)
{
    // Each data text is converted from the data code page to UTF-8 and then HTML-escaped; the
    // fixed texts written directly need neither step.
    const auto text = [&dataCodePage](std::string_view bytes) {
        return htmlEscape(dataToUtf8(bytes, dataCodePage));
    };
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n";
    page += "<title>" + text(sheet.title) + "</title>\n";
    page += "<style>\nbody { font-family: sans-serif; margin: 2em; }\n"
            "table { border-collapse: collapse; }\n"
            "th, td { border: 1px solid #888; padding: 0.3em 0.8em; text-align: left; }\n"
            "td.open { color: #b00; font-weight: bold; }\n</style>\n</head>\n<body>\n";
    // A refusal closes the page straight after its text, so no heading, list or table appears.
    if (!sheet.refusal.empty()) {
        page += "<p>" + text(sheet.refusal) + "</p>\n</body>\n</html>\n";
        return page;
    }
    page += "<h1>" + text(sheet.title) + "</h1>\n<h2>Absent</h2>\n";
    if (sheet.absences.empty())
        page += "<p>Nobody is absent.</p>\n";
    else {
        page += "<ul>\n";
        for (const std::string &a : sheet.absences)
            page += "<li>" + text(a) + "</li>\n";
        page += "</ul>\n";
    }
    page += "<h2>Lessons</h2>\n";
    if (sheet.rows.empty()) {
        page += "<p>No lesson needs cover.</p>\n";
    } else {
        page += "<table>\n<thead><tr><th>Bells</th><th>Lesson</th><th>With</th><th>Absent</th>"
                "<th>Cover</th></tr></thead>\n<tbody>\n";
        for (const CoverSheetRow &r : sheet.rows) {
            // Only an outcome that is exactly "open" gets the open class, which the style block
            // shows in bold red.
            page += "<tr><td>" + text(r.bells) + "</td><td>" + text(r.lesson) + "</td><td>" +
                    text(r.with) + "</td><td>" + text(r.absent) + "</td><td" +
                    (r.outcome == "open" ? " class=\"open\"" : "") + ">" + text(r.outcome) +
                    "</td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

bool printCoverSheet(const CoverSheet &sheet, PrintSurface &surface,
                     const std::string &dataCodePage)
{
    // Printing converts data texts to UTF-8 but does not escape them, because the surface draws
    // plain text rather than markup.
    const auto text = [&dataCodePage](std::string_view bytes) {
        return dataToUtf8(bytes, dataCodePage);
    };
    // A sheet without a title, as after a refusal, still names the document "Cover sheet". If the
    // surface refuses to begin, nothing is drawn and false is returned.
    if (!surface.beginDocument(text(sheet.title.empty() ? "Cover sheet" : sheet.title)))
        return false;
    const int width = surface.pageWidth();
    const int height = surface.pageHeight();
    const PrintRect page{0, 0, width, height};
    surface.setFontStyle(FontBold);
    // The line pitch is one and a half text heights; for example, text 20 units high gives 30. y
    // is the top of the current line, and write draws at it, so each write must come before the
    // matching y increment.
    const int line = surface.textHeight() * 3 / 2;
    int y = 0;
    const auto write = [&](int x, std::string_view s, const PrintRect &clip) {
        surface.drawText(clip, x, y, s);
    };
    if (!sheet.refusal.empty()) {
        surface.setFontStyle(FontPlain);
        write(0, text(sheet.refusal), page);
        return surface.endDocument();
    }
    write(0, text(sheet.title), page);
    y += 2 * line;
    write(0, "Absent", page);
    y += line;
    surface.setFontStyle(FontPlain);
    for (const std::string &a : sheet.absences) {
        write(0, text(a), page);
        y += line;
    }
    if (sheet.absences.empty()) {
        write(0, "Nobody is absent.", page);
        y += line;
    }
    y += line;
    // Columns: bells, lesson, with, absent, cover, in shares of the page width.
    constexpr std::array<int, 6> Share{0, 12, 30, 55, 70, 100};
    // column(k) is the left edge of column k as a share of the page width, and column(k+1) is its
    // right edge. With width 1000, column 2 spans 300..550.
    const auto column = [&](int k) { return width * Share[static_cast<std::size_t>(k)] / 100; };
    // Draws the bold column names clipped to their columns and underlines them. It then leaves a
    // 4-unit gap and restores the plain font for the rows.
    const auto header = [&]() {
        surface.setFontStyle(FontBold);
        const char *names[] = {"Bells", "Lesson", "With", "Absent", "Cover"};
        for (int k = 0; k < 5; ++k)
            write(column(k) + 4, names[k], {column(k), y, column(k + 1), y + line});
        surface.drawLine(0, y + line, width, y + line, PenStyle::Solid);
        y += line + 4;
        surface.setFontStyle(FontPlain);
    };
    header();
    if (sheet.rows.empty())
        write(0, "No lesson needs cover.", page);
    for (const CoverSheetRow &r : sheet.rows) {
        // A row that would pass the page bottom starts a new page with the header repeated at its
        // top. Cells are clipped 4 units short of the next column so texts never touch.
        if (y + line > height) {
            surface.newPage();
            y = 0;
            header();
        }
        const std::string cells[] = {r.bells, r.lesson, r.with, r.absent, r.outcome};
        for (int k = 0; k < 5; ++k)
            write(column(k) + 4, text(cells[k]), {column(k), y, column(k + 1) - 4, y + line});
        y += line;
    }
    return surface.endDocument();
}

} // namespace quivra
