/*
 * Implements the health, stats and quality commands of the command-line tool. Each command checks
 * its arguments, loads one data file through loadOrReport, computes results with the checks
 * modules, and prints them either as indented JSON or as plain text. Texts taken from the data set
 * pass through shown(), which turns them into UTF-8 with "\n" line breaks before they reach the
 * terminal or the JSON. Health can also repair the data set and save it, reporting the findings
 * from before the repair and the ones that remain afterwards. Each command returns an exit code:
 * usage(), Refused, BadFile or Done.
 */
#include "cli/checkscli.h"

#include "checks/health.h"
#include "checks/quality.h"
#include "checks/statistics.h"
#include "engine/codetable.h"
#include "files/encoding.h"

#include <iostream>
#include <string>

namespace quivra::cli {

namespace {

// Texts of the data set are code-page bytes; JSON and the terminal get UTF-8 with "\n" breaks.
std::string shown(std::string_view text)
{
    // Only a CR that is directly followed by LF is dropped, so "a\r\nb" becomes "a\nb" while a
    // lone CR stays in the text.
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        plain += text[i];
    }
    // When conversion fails, the bytes go out unconverted rather than being dropped.
    const auto utf8 = codePageToUtf8(plain);
    return utf8 ? utf8->text : plain;
}

std::string shownCode(const ScheduleData &d, CodeId c)
{
    return shown(formatCode(d, c, ShowCode));
}

void printJson(const Json &result)
{
    // With error_handler_t::replace, dump substitutes invalid UTF-8 sequences instead of throwing,
    // so a text that stayed in code-page bytes still prints.
    std::cout << result.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Builds one object per finding, holding its stage key, text, count and whether its stage is
// repairable; the verdicts array is added only when the finding has verdicts.
Json findingsJson(const ScheduleData &d, const std::vector<HealthFinding> &found)
{
    Json list = Json::array();
    for (const HealthFinding &f : found) {
        Json item = {{"stage", std::string(stageKey(f.stage))},
                     {"text", shown(findingText(f))},
                     {"count", f.count},
                     {"repairable", repairable(f.stage)}};
        if (!f.verdicts.empty()) {
            Json verdicts = Json::array();
            for (const RuleVerdict &v : f.verdicts) {
                Json rules = Json::array(), codes = Json::array();
                // Rule indexes are held from zero but shown from one, so rule 0 appears as 1.
                for (const int i : v.rules)
                    rules.push_back(i + 1);
                for (const CodeId c : v.codes)
                    codes.push_back(shownCode(d, c));
                verdicts.push_back({{"kind", std::string(verdictKindName(v.kind))},
                                    {"rules", rules},
                                    {"codes", codes},
                                    {"week", v.week},
                                    {"need", v.need},
                                    {"room", v.room},
                                    {"text", shown(v.text)}});
            }
            item["verdicts"] = verdicts;
        }
        list.push_back(std::move(item));
    }
    return list;
}

void printFindings(const std::vector<HealthFinding> &found)
{
    if (found.empty())
        std::cout << "no findings\n";
    for (const HealthFinding &f : found)
        std::cout << "[" << stageKey(f.stage) << "] " << f.count << "\n"
                  << shown(findingText(f)) << "\n\n";
}

} // namespace

int runHealth(const Arguments &args)
{
    // Needs exactly one file, and --repair and an output path must come together: --repair without
    // an output path, or an output path without --repair, is a usage error.
    if (args.positional.size() != 1 || args.has("repair") != !args.out().empty())
        return usage();
    // The output name is checked before loading, so a refused name fails without reading the data
    // file.
    if (!args.out().empty() && refusedOutput(args.out()))
        return Refused;
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    std::string reason;

    // Findings are taken before any repair; plain-text output prints these even when a repair
    // follows.
    const std::vector<HealthFinding> found = healthFindings(*d);
    Json result;
    result["findings"] = findingsJson(*d, found);
    if (args.has("repair")) {
        // repairAll changes the data set in place, and the repair counts go into the result only
        // after the save succeeds.
        const HealthRepairs r = repairAll(*d);
        if (!save(*d, args.out(), reason))
            return fileError(reason);
        result["repairs"] = {{"conflict_sources_reset", r.countersReset},
                             {"conflicts_removed", r.conflictsRemoved},
                             {"manual_room_overlaps_removed", r.overlapsRemoved},
                             {"events_removed", r.eventsRemoved},
                             {"resources_removed", r.resourcesRemoved}};
        // Runs the checks again on the repaired data, so the result also shows what the repair
        // left.
        result["remaining"] = findingsJson(*d, healthFindings(*d));
    }
    if (args.json()) {
        printJson(result);
        return Done;
    }
    // Plain text prints only the findings from before the repair and the repair counts; the
    // remaining findings appear only in JSON.
    printFindings(found);
    if (args.has("repair"))
        for (const auto &[key, value] : result["repairs"].items())
            std::cout << key << ": " << value << '\n';
    return Done;
}

namespace {

Json categoryTableJson(const ScheduleData &d, const Statistics &s, StatKind kind)
{
    const CategoryTable &table = kind == StatKind::Events ? s.events : s.resources;
    Json rows = Json::array();
    // Starts at row 1, so row 0 is never output, and StatBookingsRow is skipped too.
    for (int r = 1; r < StatRows; ++r) {
        if (r == StatBookingsRow)
            continue;
        const CategoryRow &row = table.rows[static_cast<std::size_t>(r)];
        Json weeks = Json::array();
        // Week index 0 is skipped, so the weeks array starts with the entry for index 1.
        for (std::size_t w = 1; w < row.weeks.size(); ++w)
            weeks.push_back(row.weeks[w]);
        // The row's label is the statCell text in column 0 of row r.
        Json line = {{"row", shown(statCell(d, s, kind, 0, r))}, {"count", row.count}};
        // The planned, allocated, scheduled and links figures are given only for rows up to
        // StatTotalRow; later rows carry only the count and the weeks.
        if (r <= StatTotalRow) {
            line["planned"] = row.planned;
            line["allocated"] = row.allocated;
            line["scheduled"] = row.scheduled;
            line["links"] = row.links;
        }
        line["weeks"] = weeks;
        rows.push_back(line);
    }
    return rows;
}

// The counted argument names the key for row.codes, so one shape serves both link tables: "events"
// for resources in events, and "resources" for events of resources.
Json linkTableJson(const LinkTable &table, const char *counted)
{
    Json rows = Json::array();
    for (const LinkRow &row : table.rows)
        rows.push_back({{"n", row.n}, {counted, row.codes}, {"scheduled", row.scheduled}});
    return {{"label", table.label}, {"rows", rows}};
}

} // namespace

int runStats(const Arguments &args)
{
    if (args.positional.size() != 1)
        return usage();
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    const Statistics s = computeStatistics(*d);
    // Plain text shows only the summary, the timetable lines and the two block lists; the JSON
    // form carries every table.
    if (!args.json()) {
        std::cout << shown(summaryText(*d, "")) << "\n\n";
        for (const std::string &line : s.timetableLines)
            std::cout << shown(line) << '\n';
        std::cout << s.eventBlocks << ": " << s.eventBlockList << '\n'
                  << "Bookings blocks: " << s.bookingBlockList << '\n';
        return Done;
    }
    Json result;
    result["weeks"] = s.lastWeek;
    result["events"] = categoryTableJson(*d, s, StatKind::Events);
    result["resources"] = categoryTableJson(*d, s, StatKind::Resources);
    Json gauges = Json::array();
    for (const Gauge &g : s.gauges)
        gauges.push_back({{"label", g.label}, {"value", g.value}, {"maximum", g.maximum}});
    result["volumes"] = gauges;
    result["resources_in_events"] = linkTableJson(s.resourcesInEvents, "events");
    result["events_of_resources"] = linkTableJson(s.eventLinksOfResources, "resources");
    Json lines = Json::array();
    for (const std::string &line : s.timetableLines)
        lines.push_back(shown(line));
    result["timetables"] = lines;
    result["event_blocks"] = {{"label", s.eventBlocks}, {"lengths", s.eventBlockList}};
    result["booking_blocks"] = s.bookingBlockList;
    result["resources_left"] = resourcesLeft(*d);
    result["complexity_rank"] = complexityRank(*d);
    result["summary"] = shown(summaryText(*d, ""));
    printJson(result);
    return Done;
}

int runQuality(const Arguments &args)
{
    if (args.positional.size() != 1)
        return usage();
    // Without --top, every row up to MaxQualityListRows is shown; --top accepts
    // 1..MaxQualityListRows, and anything else is a usage error.
    long long top = MaxQualityListRows;
    if (args.given("top")) {
        const auto n = number(args.value("top"), 1, MaxQualityListRows);
        if (!n)
            return usage();
        top = *n;
    }
    // --first-week accepts 1..MaxWeeks and defaults to 1.
    int firstWeek = 1;
    if (args.given("first-week")) {
        const auto w = number(args.value("first-week"), 1, MaxWeeks);
        if (!w)
            return usage();
        firstWeek = static_cast<int>(*w);
    }
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    // The header flag decides whether bookings count as occupied; any nonzero value turns it on.
    const QualityList list =
        timetableQuality(*d, firstWeek, d->header.bookingsCountAsOccupied != 0);
    // Caps the printed rows but not the "listed" count: 40 rows with --top 10 print 10 rows while
    // "listed" stays 40.
    const std::size_t shownRows = std::min(list.rows.size(), static_cast<std::size_t>(top));
    if (!args.json()) {
        std::cout << shown(qualityTitle(list)) << '\n';
        for (std::size_t i = 0; i < shownRows; ++i)
            std::cout << shown(qualityLine(*d, list.rows[i])) << '\n';
        return Done;
    }
    Json rows = Json::array();
    for (std::size_t i = 0; i < shownRows; ++i) {
        const QualityListRow &r = list.rows[i];
        rows.push_back({{"resource", shownCode(*d, r.resource)},
                        {"week", r.week},
                        {"gaps", r.gaps},
                        {"spread", r.spread},
                        {"idle", r.idle},
                        {"score", r.score()}});
    }
    Json result;
    result["first_week"] = list.firstWeek;
    result["weeks"] = list.weeks;
    result["resources"] = list.resources;
    result["listed"] = static_cast<int>(list.rows.size());
    result["rows"] = rows;
    printJson(result);
    return Done;
}

} // namespace quivra::cli
