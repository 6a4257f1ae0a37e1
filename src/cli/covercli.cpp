/*
 * Implements the cover, cover-sheet and cover-tally commands. The cover command records an absence
 * on one date for each comma-separated resource code, can auto-assign cover, lists every affected
 * lesson with its outcome and candidates, and can save the changed data set. The cover-sheet
 * command writes an HTML page for a date into a folder. The cover-tally command lists, for each
 * code, how many covers were given and missed between optional dates. Dates come in through
 * parseDate and go out through isoDate.
 */
#include "cli/covercli.h"

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/textutil.h"
#include "reports/coversheet.h"
#include "reports/outputkit.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace quivra::cli {

namespace {

// "2026-09-07" or "20260907"; 0 for anything else.
std::int32_t parseDate(std::string text)
{
    // Dashes are removed wherever they stand, so "2026-09-07" and "20260907" both reach
    // ymdToSerial as eight digits; any other length gives 0.
    std::erase(text, '-');
    return text.size() == 8 ? ymdToSerial(text) : 0;
}

std::optional<std::int32_t> dateOption(const Arguments &args, std::string_view name)
{
    const std::string text = args.value(name);
    const std::int32_t date = parseDate(text);
    // A date of 0 means the text was not accepted, so the option is rejected with a message.
    if (date == 0) {
        std::cerr << "quivra-cli: --" << name << " takes a date as YYYY-MM-DD, not \"" << text
                  << "\"\n";
        return std::nullopt;
    }
    return date;
}

std::string isoDate(std::int32_t date)
{
    const std::string ymd = serialToYmd(date);
    // Splits the eight-digit YYYYMMDD text into YYYY-MM-DD; if serialToYmd does not give eight
    // characters, the result is empty.
    return ymd.size() == 8 ? ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2)
                           : std::string();
}

std::vector<std::string> commaSeparated(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // Using <= lets the loop take the piece after the last comma; when find gives npos, min clamps
    // the end to the size, and start moves past the size, which stops the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        // Empty pieces are skipped, so "A,,B," yields only A and B.
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string bellRange(int first, int last)
{
    // Gives "3" when a lesson spans one bell and "3-5" otherwise.
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}

} // namespace

int runCover(const Arguments &args)
{
    // Needs one file, --date and --absent; anything missing is a usage error.
    if (args.positional.size() != 1 || !args.given("date") || !args.given("absent"))
        return usage();
    const auto date = dateOption(args, "date");
    if (!date)
        return Usage;
    // Without --bells, first and last stay 0, and these values go into every absence as they are.
    int first = 0, last = 0;
    if (args.given("bells")) {
        const std::string text = args.value("bells");
        const auto dash = text.find('-');
        // When there is no dash, substr takes the whole text; "--bells 4" then gives 4 for both
        // ends.
        const auto a = number(text.substr(0, dash), 1, MaxBells);
        const auto b = dash == std::string::npos ? a : number(text.substr(dash + 1), 1, MaxBells);
        // Rejects bells outside 1..MaxBells and reversed ranges such as "5-3".
        if (!a || !b || *b < *a) {
            std::cerr << "quivra-cli: --bells takes A-B, bells 1.." << MaxBells << ", not \""
                      << text << "\"\n";
            return Usage;
        }
        first = static_cast<int>(*a);
        last = static_cast<int>(*b);
    }
    if (!args.out().empty() && refusedOutput(args.out()))
        return Usage;
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;

    // The first code that is not a resource stops the command with Refused; absences added before
    // it exist only in memory, because saving happens later.
    for (const std::string &code : commaSeparated(args.value("absent"))) {
        const CodeId c = findCode(*d, code);
        if (c == 0 || !isResourceCode(*d, c)) {
            std::cerr << "quivra-cli: there is no resource \"" << code << "\"\n";
            return Refused;
        }
        Absence a;
        a.code = c;
        a.date = *date;
        a.firstBell = static_cast<std::uint8_t>(first);
        a.lastBell = static_cast<std::uint8_t>(last);
        if (const auto added = addAbsence(*d, a); !added) {
            std::cerr << "quivra-cli: " << added.error().detail << '\n';
            return Refused;
        }
    }
    // Auto-assignment runs only with --auto, and only after every absence is in place; otherwise
    // assigned is 0.
    const int assigned = args.has("auto") ? autoAssignDay(*d, *date) : 0;

    Json lessons = Json::array();
    int open = 0;
    for (const AffectedLesson &l : affectedLessons(*d, *date)) {
        Json candidates = Json::array();
        for (const CoverCandidate &k : coverCandidates(*d, l))
            candidates.push_back({{"code", codeText(*d, k.code)},
                                  {"teaches_group", k.teachesGroup},
                                  {"teaches_subject", k.teachesSubject},
                                  {"covers", k.covers}});
        Json lesson = {{"event", codeText(*d, l.event)},
                       {"absent", codeText(*d, l.absent)},
                       {"bells", bellRange(l.firstBell, l.lastBell)}};
        // A non-negative assignment is an index into d->cover.assignments; a negative one means
        // the lesson is open and is counted.
        if (l.assignment >= 0) {
            const CoverAssignment &a = d->cover.assignments[static_cast<std::size_t>(l.assignment)];
            lesson["outcome"] = std::string(coverOutcomeName(a.outcome));
            // An assignment without a valid code shows an empty "by".
            lesson["by"] = validCode(*d, a.by) ? codeText(*d, a.by) : std::string();
        } else {
            lesson["outcome"] = "open";
            lesson["by"] = "";
            ++open;
        }
        lesson["candidates"] = candidates;
        lessons.push_back(lesson);
    }
    // Saving comes after the lessons are listed, so the file holds the new absences and any
    // auto-assigned cover.
    if (!args.out().empty()) {
        std::string reason;
        if (!save(*d, args.out(), reason))
            return fileError(reason);
    }
    Json result;
    result["date"] = isoDate(*date);
    result["lessons"] = lessons;
    result["assigned"] = assigned;
    result["open"] = open;
    if (args.json()) {
        std::cout << result.dump(2) << '\n';
        return Done;
    }
    std::cout << "date: " << isoDate(*date) << '\n';
    if (lessons.empty())
        std::cout << "no lesson needs cover\n";
    for (const Json &l : lessons) {
        std::string names;
        // Candidate codes are joined by single spaces; "none" is printed when there are none.
        for (const Json &k : l["candidates"])
            names += (names.empty() ? "" : " ") + k["code"].get<std::string>();
        const std::string outcome = l["outcome"].get<std::string>();
        const std::string by = l["by"].get<std::string>();
        std::cout << "bells " << l["bells"].get<std::string>() << " "
                  << l["event"].get<std::string>() << " (" << l["absent"].get<std::string>()
                  << " absent): " << outcome << (by.empty() ? "" : " " + by)
                  << "; candidates: " << (names.empty() ? "none" : names) << '\n';
    }
    std::cout << "assigned: " << assigned << "\nopen: " << open << '\n';
    return Done;
}

int runCoverSheet(const Arguments &args)
{
    if (args.positional.size() != 1 || !args.given("date") || args.out().empty())
        return usage();
    const auto date = dateOption(args, "date");
    if (!date)
        return Usage;
    // A .pdf output is refused, because the output path here is a folder that receives the web
    // page.
    if (hasExtension(args.out(), ".pdf")) {
        std::cerr << "quivra-cli: the command-line tool has no printer; print the cover sheet to "
                     "PDF with \"quivra --print-pdf OUT.pdf --cover-date YYYY-MM-DD FILE\", or "
                     "give a folder for the web page\n";
        return Refused;
    }
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    const CoverSheet sheet = coverSheet(*d, *date);
    if (!sheet.refusal.empty()) {
        std::cerr << "quivra-cli: " << sheet.refusal << '\n';
        return Refused;
    }
    // The page is named cover-YYYYMMDD.html inside the output folder, and it is replaced if it
    // already exists only as far as FolderSink allows.
    const std::string name = "cover-" + serialToYmd(*date) + ".html";
    FolderSink sink(args.out());
    if (!sink.write(name, coverSheetPage(sheet)))
        return fileError((fs::path(args.out()) / name).string() + ": cannot be written");
    Json result;
    result["date"] = isoDate(*date);
    result["page"] = (fs::path(args.out()) / name).string();
    result["lessons"] = sheet.rows.size();
    print(result, args.json());
    return Done;
}

int runCoverTally(const Arguments &args)
{
    if (args.positional.size() != 1)
        return usage();
    // A date that is not given stays 0 and is passed to coverTally that way.
    std::int32_t first = 0, last = 0;
    if (args.given("from")) {
        const auto date = dateOption(args, "from");
        if (!date)
            return Usage;
        first = *date;
    }
    if (args.given("to")) {
        const auto date = dateOption(args, "to");
        if (!date)
            return Usage;
        last = *date;
    }
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    Json rows = Json::array();
    // One row for each entry from coverTally, holding its code and its given and missed counts.
    for (const CoverTally &t : coverTally(*d, first, last))
        rows.push_back({{"code", codeText(*d, t.code)}, {"given", t.given}, {"missed", t.missed}});
    if (args.json()) {
        Json result;
        result["tally"] = rows;
        std::cout << result.dump(2) << '\n';
        return Done;
    }
    if (rows.empty())
        std::cout << "no covers\n";
    for (const Json &r : rows)
        std::cout << r["code"].get<std::string>() << ": given " << r["given"].get<int>()
                  << ", missed " << r["missed"].get<int>() << '\n';
    return Done;
}

} // namespace quivra::cli
