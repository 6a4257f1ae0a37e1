// quivra-cli: reads, checks, shows and converts data files without the desktop program.
//
// Exit codes: 0 done, 1 usage, 2 a file cannot be read or written or is not valid (a one-line
// reason on stderr), 3 refused by a rule.

#include "cli/checkscli.h"
#include "cli/clisupport.h"
#include "cli/covercli.h"
#include "cli/fetcli.h"
#include "cli/reportscli.h"
#include "cli/rulereportcli.h"
#include "cli/rulescli.h"
#include "cli/toolscli.h"
#include "engine/calendar.h"
#include "engine/conflicts.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "engine/scheduledata.h"
#include "engine/textutil.h"
#include "files/datafile.h"
#include "files/textexchange.h"
#include "optimise/improver.h"
#include "optimise/initialsolution.h"
#include "optimise/optimiser.h"
#include "optimise/roomchoice.h"
#include "optimise/rulecosts.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quivra::cli {

// Printed on stderr for every usage error and on stdout for --help. The options each command
// really accepts come from the Commands table in main, not from this text, so the two must be
// changed together.
constexpr const char *UsageText =
    "usage: quivra-cli <command> [arguments]\n"
    "\n"
    "  info FILE [--json]                         counts, totals and calendar of a data file\n"
    "  dump FILE                                  the whole data set as canonical text\n"
    "  rules FILE [--json]                        the rules with the codes each reaches\n"
    "  check FILE [--remove --out OUT | --remove --in-place] [--rules] [--json]\n"
    "                                             find (and remove) conflicting placements;\n"
    "                                             --remove writes OUT, or with --in-place\n"
    "                                             rewrites FILE itself (one of them is needed);\n"
    "                                             --rules: list every rule violation too\n"
    "  convert IN OUT                             read IN and write it as OUT (.qvf or .qvx)\n"
    "  import FILE ADD.qvx --rule N --out OUT [--json]\n"
    "                                             add a text file to FILE by rule 1..4\n"
    "  import-fet IN.fet --out OUT [--json]         a FET file as a new data set, with the\n"
    "                                             report of what its constraints became\n"
    "  export-fet FILE --fet ORIGINAL.fet --out OUT.fet [--json]\n"
    "                                             the original FET file with FILE's timetable\n"
    "                                             as locked starting times and rooms\n"
    "  schedule FILE --out OUT [--seed N] [--specified-only] [--move-placed]\n"
    "           [--remove-conflicts] [--apply-proposal] [--json]\n"
    "                                             place every allocated period not yet placed\n"
    "                                             (--specified-only: the initial solution alone,\n"
    "                                             without the completion that moves what blocks\n"
    "                                             and keeps the hard rules; --move-placed: the\n"
    "                                             completion may move periods placed before the\n"
    "                                             run, too; --apply-proposal: apply the rule\n"
    "                                             change proposed for what stays unplaced and\n"
    "                                             run again)\n"
    "  optimise FILE --out OUT [--seed N] [--seconds S | --rounds R] [--steps N]\n"
    "           [--weights w1,...,w7] [--reference | --specified-only] [--move-placed]\n"
    "           [--remove-conflicts] [--json]\n"
    "                                             reduce the weighted gaps plus the soft rule\n"
    "                                             cost, breaking no hard rule; two runs (seeds\n"
    "                                             N and N+1) side by side, the better kept\n"
    "                                             (with --seconds the search goes on for S\n"
    "                                             seconds unless nothing is left, --steps: for\n"
    "                                             N search steps; --reference or\n"
    "                                             --specified-only: the descent alone;\n"
    "                                             --move-placed: events with rooms chosen by\n"
    "                                             hand may move, losing those room choices)\n"
    "  health FILE [--repair --out OUT] [--json]  the health check's findings (and repairs)\n"
    "  stats FILE [--json]                        statistics and summary of a data file\n"
    "  quality FILE [--top N] [--first-week W] [--json]\n"
    "                                             the timetables with most gaps first\n"
    "  publish FILE --out DIR [--report N] [--weeks A-B] [--one-file] [--ics] [--intranet]\n"
    "          [--json]                           publish report N (3: timetables) as web pages\n"
    "  export FILE --format ics|vcs|csv --out PATH [--resource CODE] [--weeks A-B]\n"
    "         [--layout file|resource|event] [--email ADDRESS] [--json]\n"
    "                                             the periods of resources as calendar or CSV\n"
    "  intake FILE --weeks W1,W2,... --category K [--form 1..4] --out OUT [--json]\n"
    "                                             the programme once per intake, merged\n"
    "  select FILE --method 1..3 --out OUT [--matrix TEXT] [--events 1..3] [--criteria 1..4]\n"
    "         [--goal 1..4] [--students K] [--subjects K] [--keep-locked] [--seed N] [--json]\n"
    "                                             students added from a selection matrix (1),\n"
    "                                             moved to close gaps (2) or balanced (3)\n"
    "  campus FILE --kind 1..3 --out PATH [--weeks A-B] [--date-format F] [--json]\n"
    "                                             the meetings in a campus exchange layout\n"
    "  campus-check FILE --category K [--weeks A-B] [--json]\n"
    "                                             days a resource meets rooms of two campuses\n"
    "  cover FILE --date D --absent CODE[,CODE...] [--bells A-B] [--auto] [--out OUT] [--json]\n"
    "                                             the lessons the absences of date D (YYYY-MM-DD)\n"
    "                                             touch with their ranked candidates; --auto\n"
    "                                             covers every lesson that has one\n"
    "  cover-sheet FILE --date D --out DIR [--json]\n"
    "                                             the day's cover sheet as a web page\n"
    "  cover-tally FILE [--from D] [--to D] [--json]\n"
    "                                             covers given and lessons missed per resource\n"
    "\n"
    "Files ending in .qvx are text exchange files, all others data files. The moment written as\n"
    "\"Created\" into text files is taken from SOURCE_DATE_EPOCH when it is set.\n"
    "  --version                                  the program version\n";

// Each command can reject its arguments with a single return usage(), which gives exit code 1
// after the text.
int usage()
{
    std::fputs(UsageText, stderr);
    return Usage;
}

} // namespace quivra::cli

namespace {

using namespace quivra;
using namespace quivra::cli;

// Prints the code, lecture and collection counts, the store counters and the used weeks, days and
// bells of one data file; the first entries of eventCounters and resourceCounters are the ones
// reported as events and resources.
int runInfo(const Arguments &args)
{
    if (args.positional.size() != 1)
        return usage();
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;

    const StoreCounters &n = d->counters;
    Json info;
    info["codes"] = d->codeCount;
    info["events"] = n.eventCounters[0];
    info["resources"] = n.resourceCounters[0];
    info["lectures"] = d->lectureCount;
    info["week_allocations"] = n.weekAllocations;
    info["week_bookings"] = n.weekBookings;
    info["timetable_lectures"] = n.timetableLectures;
    info["table_bookings"] = n.tableBookings;
    info["collections"] = d->collectionCount;
    info["planned"] = n.plannedTotal;
    info["allocated"] = n.allocatedTotal;
    info["scheduled"] = n.scheduledTotal;
    info["weeks"] = usedWeeks(*d);
    info["days"] = usedDays(*d);
    info["bells"] = usedBells(*d);
    print(info, args.json());
    return Done;
}

int runDump(const Arguments &args)
{
    // --json is refused rather than ignored, since the dump is only ever canonical text.
    if (args.positional.size() != 1 || args.json())
        return usage();
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    std::cout << dumpScheduleData(*d);
    return Done;
}

int runCheck(const Arguments &args)
{
    const bool remove = args.has("remove");
    const bool inPlace = args.has("in-place");
    // --out is allowed only with --remove, and --in-place only with --remove and no --out, so at
    // most one target is named. For example, "check F --in-place" is a usage error, while "check F
    // --remove" passes here and is caught by the test below.
    if (args.positional.size() != 1 || (!args.out().empty() && !remove) ||
        (inPlace && (!remove || !args.out().empty())))
        return usage();
    // The input is rewritten only when asked for in so many words.
    if (remove && args.out().empty() && !inPlace) {
        std::cerr << "quivra-cli: check --remove needs --out OUT for the result, or --in-place "
                     "to rewrite the input file itself; nothing was changed\n";
        return Usage;
    }
    const std::string &path = args.positional[0];
    auto d = loadOrReport(path);
    if (!d)
        return BadFile;
    std::string reason;

    // The third argument is the --remove flag. report.removed is printed only under --remove, and
    // the first conflict's place is kept for the output.
    const ConflictReport report = sweepConflicts(*d, 1, remove);
    // The output name is checked only after the sweep. A refused name gives exit 3 and nothing is
    // written.
    if (!args.out().empty() && refusedOutput(args.out()))
        return Refused;
    // OUT is written whatever was removed; the input only when something was.
    if (!args.out().empty() || (inPlace && report.removed > 0)) {
        // With --in-place and nothing removed, the input file is not rewritten. For example, 3
        // conflicts found and 0 removed writes nothing, while an --out file is written even then.
        const std::string target = args.out().empty() ? path : args.out();
        if (!save(*d, target, reason))
            return fileError(reason);
    }

    // Ids that validCode rejects print as an empty string instead of indexing codes out of range.
    const auto codeText = [&](CodeId c) {
        return validCode(*d, c) ? d->codes[c].code.str() : std::string();
    };
    Json result;
    result["found"] = report.found;
    result["removed"] = report.removed;
    if (report.hasFirst) {
        result["first"] = {{"week", report.week},
                           {"day", report.day},
                           {"bell", report.bell},
                           {"resource", codeText(report.resource)},
                           {"events", {codeText(report.eventA), codeText(report.eventB)}}};
    } else {
        // The "first" key is always present in the JSON, as null when the report has no first
        // conflict.
        result["first"] = nullptr;
    }
    // The violations are computed once into the JSON. The text output below reads the same list
    // back, so both forms show identical entries.
    if (args.has("rules"))
        result["rule_violations"] = ruleViolationsJson(*d);
    if (args.json()) {
        std::cout << result.dump(2) << '\n';
        return Done;
    }
    if (args.has("rules")) {
        // In text mode the rule violations come before the conflict counts.
        std::cout << "rule violations: " << result["rule_violations"].size() << '\n';
        for (const Json &v : result["rule_violations"])
            std::cout << "  " << v["text"].get<std::string>() << '\n';
    }
    std::cout << "conflicts found: " << report.found << '\n';
    if (args.has("remove"))
        std::cout << "conflicts removed: " << report.removed << '\n';
    if (report.hasFirst)
        std::cout << "first: week " << report.week << ", day " << report.day << ", bell "
                  << report.bell << ": " << codeText(report.resource) << " in "
                  << codeText(report.eventA) << " and " << codeText(report.eventB) << '\n';
    return Done;
}

int runConvert(const Arguments &args)
{
    // IN and OUT are both positional. OUT is refused before IN is even read.
    if (args.positional.size() != 2 || args.json())
        return usage();
    const std::string &in = args.positional[0];
    const std::string &out = args.positional[1];
    if (refusedOutput(out))
        return Refused;
    auto d = loadOrReport(in);
    if (!d)
        return BadFile;
    std::string reason;
    if (!save(*d, out, reason))
        return fileError(reason);
    return Done;
}

int runImport(const Arguments &args)
{
    // Here --rule is only required to be present. Its range 1..4 is checked after the data file
    // has been loaded.
    if (args.positional.size() != 2 || !args.given("rule") || args.out().empty())
        return usage();
    const std::string &path = args.positional[0];
    const std::string &added = args.positional[1];
    // Only the added file must be a .qvx text file; FILE itself may be of either kind.
    if (!isTextFileName(added)) {
        std::cerr << "quivra-cli: " << added << ": only .qvx files can be added\n";
        return Refused;
    }
    if (refusedOutput(args.out()))
        return Refused;
    auto d = loadOrReport(path);
    if (!d)
        return BadFile;
    std::string reason;
    // A rule outside 1..4, such as --rule 5, gives the usage exit even though FILE was already
    // loaded; nothing is saved.
    const auto rule = number(args.value("rule"), 1, 4);
    if (!rule)
        return usage();
    auto report = addTextFile(*d, added, static_cast<int>(*rule));
    if (!report)
        return fileError(added + ": " + report.error().detail);
    // Skipped lines are reported only without --json, so the JSON output stays a single document.
    if (!args.json())
        reportSkipped(added, *report);
    // The result is saved even when lines were skipped. The counts are printed only once the save
    // has worked.
    if (!save(*d, args.out(), reason))
        return fileError(reason);

    Json result;
    result["lines_read"] = report->linesRead;
    result["lines_skipped"] = report->linesSkipped;
    result["codes_added"] = report->codesAdded;
    result["codes_updated"] = report->codesUpdated;
    result["conflicts_found"] = report->conflicts.found;
    result["conflicts_removed"] = report->conflicts.removed;
    print(result, args.json());
    return Done;
}

// "w1,...,w7": seven gap weights 0..9.
bool parseWeights(const std::string &text, std::array<int, MaxCategories + 1> &weights)
{
    std::istringstream in(text);
    std::string item;
    int k = 0;
    // Items fill weights[1] to weights[MaxCategories] in order, and weights[0] is never written.
    while (std::getline(in, item, ',')) {
        const auto w = number(item, 0, 9);
        // k is raised before the bound check, so the item one past the limit fails before it is
        // stored.
        if (!w || ++k > MaxCategories)
            return false;
        weights[static_cast<std::size_t>(k)] = static_cast<int>(*w);
    }
    // Too few items fail here too. Weights already stored by a failed parse stay in the array, but
    // every caller returns usage on false.
    return k == MaxCategories;
}

// Sweeps the data set's conflicts away when asked to. Without the sweep a conflict stays as it
// is: scheduling and optimising leave its cells occupied and add none.
void sweepIfAsked(ScheduleData &d, bool removeConflicts)
{
    // This is the same sweep as check --remove, run before scheduling or optimising begins.
    if (removeConflicts)
        sweepConflicts(d, 1, true);
}

// What the room choice did, on stderr, and in the JSON only when some event has a room choice.
std::string roomChoiceLine(const RoomChoiceResult &rooms)
{
    // For example, 5 assigned of 6 blocks for 3 events, with 1 waiting, reads "rooms chosen for 5
    // of 6 blocks of 3 events with a room choice; 1 blocks wait for a room".
    std::string line = "quivra-cli: rooms chosen for " + std::to_string(rooms.assigned) + " of " +
                       std::to_string(rooms.blocks) + " blocks of " + std::to_string(rooms.events) +
                       " events with a room choice";
    if (rooms.waiting > 0)
        line += "; " + std::to_string(rooms.waiting) + " blocks wait for a room";
    if (rooms.missing > 0)
        line += "; " + std::to_string(rooms.missing) + " periods did not fit in the manual rooms";
    return line + '\n';
}

void addRoomChoice(Json &json, const RoomChoiceResult &rooms)
{
    // Without any room-choice events the JSON gets neither room key, so its shape matches data
    // sets without room choices.
    if (rooms.events == 0)
        return;
    json["rooms_chosen"] = rooms.assigned;
    json["rooms_waiting"] = rooms.waiting;
}

int runSchedule(const Arguments &args)
{
    if (args.positional.size() != 1 || args.out().empty())
        return usage();
    // The default seed is 1. The accepted range is exactly that of a 32-bit unsigned value, so the
    // cast cannot truncate.
    std::uint32_t seed = 1;
    if (args.given("seed")) {
        const auto value = number(args.value("seed"), 0, 4294967295LL);
        if (!value)
            return usage();
        seed = static_cast<std::uint32_t>(*value);
    }
    // The output name is checked after the options are parsed but before the data file is loaded.
    if (refusedOutput(args.out()))
        return Refused;

    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    std::string reason;
    sweepIfAsked(*d, args.has("remove-conflicts"));
    // --specified-only turns off the completion step, leaving the initial solution alone.
    const bool complete = !args.has("specified-only");
    ScheduleSummary result = scheduleAll(*d, seed, complete, args.has("move-placed"));
    // A refusal ends the run with exit 3 before anything is saved.
    if (!result.refusal.empty()) {
        std::cerr << "quivra-cli: " << result.refusal << '\n';
        return Refused;
    }
    // The proposed rule change, applied when asked, and the run again with it.
    const RuleProposal proposal = result.proposal;
    // applied stays false when there is no proposal, when --apply-proposal is absent or when
    // applying fails; a failure is reported and the first run's result is kept.
    bool applied = false;
    if (proposal.found && args.has("apply-proposal")) {
        if (const auto done = applyRuleProposal(*d, proposal); !done) {
            std::cerr << "quivra-cli: the proposal cannot be applied: " << done.error().detail
                      << '\n';
        } else {
            applied = true;
            std::cerr << "quivra-cli: applied: " << proposal.text << '\n';
            // The second run's result replaces the first, so the first run's placed and completed
            // periods are carried into placed. For example, 40 placed and 5 completed, then 3
            // placed, gives 48.
            const int placedBefore = result.placed + result.completed;
            result = scheduleAll(*d, seed, complete, args.has("move-placed"));
            result.placed += placedBefore;
        }
    }
    // After a second run, result.proposal belongs to that run and can differ from the applied
    // proposal kept in proposal.
    if (!result.message.empty())
        std::cerr << "quivra-cli: " << result.message << '\n';
    if (!result.unplaced.empty())
        std::cerr << "quivra-cli: not placed:\n" << result.unplaced;
    if (result.proposal.found)
        std::cerr << "quivra-cli: proposed change (lets " << result.proposal.lets
                  << " periods in; --apply-proposal applies it): " << result.proposal.text << '\n';
    if (result.manualRoomsRemoved > 0)
        std::cerr << "quivra-cli: " << result.manualRoomsRemoved
                  << " manual room assignments removed\n";
    if (result.rooms.events > 0)
        std::cerr << roomChoiceLine(result.rooms);
    // The stderr messages are already printed when the save is tried, so a failed save gives exit
    // 2 after them.
    if (!save(*d, args.out(), reason))
        return fileError(reason);

    Json json;
    json["planned"] = result.planned;
    json["allocated"] = result.allocated;
    json["scheduled"] = result.scheduled;
    json["left"] = result.left;
    json["seconds"] = result.seconds;
    json["completed"] = result.completed;
    json["moved"] = result.moved;
    json["conflicts"] = result.conflicts;
    json["manual_rooms_removed"] = result.manualRoomsRemoved;
    addRoomChoice(json, result.rooms);
    // Keys beyond the counts appear only when there is something to say: a proposal, or rules.
    if (proposal.found)
        json["proposal"] = proposal.text;
    if (args.has("apply-proposal"))
        json["proposal_applied"] = applied;
    Json rules;
    // Rule costs are computed only when the data has rules. Otherwise rules stays an empty Json
    // and the JSON has no hard_rules_broken key.
    if (!d->rules.list.empty()) {
        addRuleCosts(*d, rules);
        json["hard_rules_broken"] = rules["hard_rules_broken"];
        // The per-kind costs go into the JSON only with --json. In text mode ruleCostLines prints
        // them after the counts instead.
        if (args.json())
            json["rule_costs"] = rules["rule_costs"];
    }
    print(json, args.json());
    if (!args.json())
        std::cout << ruleCostLines(rules);
    return Done;
}

// Per rule kind with a cost or an amount: {"max-per-day": {"soft": 12, "hard": 0}, ...}.
Json ruleKindsJson(const RuleKindCosts &costs)
{
    Json out = Json::object();
    // Only kinds with a nonzero soft or hard amount appear, so an all-zero result is an empty
    // object.
    for (int k = 0; k < RuleKindCount; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (costs.soft[kk] != 0 || costs.hard[kk] != 0)
            out[std::string(ruleKindName(AllRuleKinds[k]))] = {{"soft", costs.soft[kk]},
                                                               {"hard", costs.hard[kk]}};
    }
    return out;
}

int runOptimise(const Arguments &args)
{
    // --seconds and --rounds exclude each other, since each sets its own search limit.
    if (args.positional.size() != 1 || args.out().empty() ||
        (args.given("seconds") && args.given("rounds")))
        return usage();
    OptimiseSettings settings;
    if (args.given("seed")) {
        const auto seed = number(args.value("seed"), 0, 4294967295LL);
        if (!seed)
            return usage();
        settings.seed = static_cast<std::uint32_t>(*seed);
    }
    if (args.given("seconds")) {
        // The time limit is 1 to 86400 seconds, stored as a double in the settings.
        const auto seconds = number(args.value("seconds"), 1, 86400);
        if (!seconds)
            return usage();
        settings.maxSeconds = static_cast<double>(*seconds);
    }
    if (args.given("rounds")) {
        const auto rounds = number(args.value("rounds"), 1, 1000000);
        if (!rounds)
            return usage();
        settings.maxRounds = static_cast<int>(*rounds);
    }
    if (args.given("steps")) {
        const auto steps = number(args.value("steps"), 1, 1000000000);
        if (!steps)
            return usage();
        settings.maxSteps = static_cast<std::uint64_t>(*steps);
    }
    // The weights are parsed straight into settings.gapWeights. A malformed list, such as six
    // items, is a usage error.
    if (args.given("weights") && !parseWeights(args.value("weights"), settings.gapWeights))
        return usage();
    settings.reference = args.has("reference");
    settings.movePlaced = args.has("move-placed");
    if (refusedOutput(args.out()))
        return Refused;

    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    std::string reason;
    sweepIfAsked(*d, args.has("remove-conflicts"));
    // The bookings flag comes from the file's header, so it can only be set once the data is
    // loaded.
    settings.bookings = d->header.bookingsCountAsOccupied != 0;

    // With --json every better timetable of the search after the descent is a line on stderr.
    const OptimiseObserver observer = [&](const OptimiseStatus &st) {
        // The observer receives every status, but only Cycle points print, and only with --json.
        // Each is one compact line on stderr, so stdout keeps only the final JSON document.
        if (!args.json() || st.point != OptimiseStatus::Point::Cycle)
            return;
        Json line;
        line["seconds"] = st.seconds;
        line["round"] = st.round;
        line["gaps"] = st.gapsNow;
        line["soft"] = st.rulesNow.soft;
        line["hard"] = st.rulesNow.hard;
        line["by_kind"] = ruleKindsJson(st.kindsNow);
        std::cerr << line.dump() << '\n';
    };
    NullProgress progress;
    // --reference also selects the single descent run, just as --specified-only does.
    const bool specifiedOnly = args.has("specified-only") || settings.reference;
    OptimiseResult result = specifiedOnly ? optimise(*d, settings, progress, observer)
                                          : optimiseSideBySide(*d, settings, progress, observer);
    if (result.refused()) {
        std::cerr << "quivra-cli: " << result.message << '\n';
        return Refused;
    }
    // The rooms of the events with a room choice follow their blocks; the room rules, which
    // hold for every week, are counted again with them.
    RoomChoiceResult rooms;
    // Rooms are chosen only after the side-by-side search, never after the descent alone.
    if (!specifiedOnly) {
        rooms = chooseRooms(*d);
        if (rooms.events > 0) {
            // Only the three room kinds are replaced by a fresh count; every other kind keeps the
            // cost the optimiser reported.
            const RuleKindCosts fresh = ruleCostsOfWeeks(*d, 1, 1);
            for (const RuleKind k :
                 {RuleKind::RoomChoice, RuleKind::HomeRoom, RuleKind::RoomCapacity}) {
                const auto i = static_cast<std::size_t>(ruleKindIndex(k));
                result.rulesAfter.hard[i] = fresh.hard[i];
                result.rulesAfter.soft[i] = fresh.soft[i];
            }
            std::cerr << roomChoiceLine(rooms);
        }
    }
    if (!save(*d, args.out(), reason))
        return fileError(reason);

    Json json;
    json["gaps_before"] = result.gapsBefore;
    json["gaps_after"] = result.gapsAfter;
    json["by_category"] = Json::array();
    // by_category holds one entry for each category 1..MaxCategories. Index 0 is skipped, as it is
    // in parseWeights.
    for (int k = 1; k <= MaxCategories; ++k)
        json["by_category"].push_back(
            {{"before", result.categoryBefore[static_cast<std::size_t>(k)]},
             {"after", result.categoryAfter[static_cast<std::size_t>(k)]}});
    json["swaps"] = result.swaps;
    json["moves"] = result.moves;
    json["undone"] = result.undone;
    json["rounds"] = result.rounds;
    json["seconds"] = result.seconds;
    json["manual_rooms_removed"] = result.manualRoomsRemoved;
    // Taken after the room kinds were replaced, so the totals include the fresh room counts.
    const RuleCost rulesBefore = result.rulesBefore.total(), rulesAfter = result.rulesAfter.total();
    json["soft_before"] = rulesBefore.soft;
    json["soft_after"] = rulesAfter.soft;
    json["hard_before"] = rulesBefore.hard;
    json["hard_after"] = rulesAfter.hard;
    json["rules_before"] = ruleKindsJson(result.rulesBefore);
    json["rules_after"] = ruleKindsJson(result.rulesAfter);
    json["seed_kept"] = result.seedKept;
    addRoomChoice(json, rooms);
    if (args.json()) {
        std::cout << json.dump(2) << '\n';
        return Done;
    }
    std::cout << "gaps: " << result.gapsBefore << " -> " << result.gapsAfter << '\n'
              << "soft rule cost: " << rulesBefore.soft << " -> " << rulesAfter.soft << '\n';
    // The text lists a soft kind only when its cost is nonzero before or after.
    for (int k = 0; k < RuleKindCount; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (result.rulesBefore.soft[kk] != 0 || result.rulesAfter.soft[kk] != 0)
            std::cout << "  " << ruleKindName(AllRuleKinds[k]) << ": "
                      << result.rulesBefore.soft[kk] << " -> " << result.rulesAfter.soft[kk]
                      << '\n';
    }
    std::cout << "hard rules broken: " << rulesAfter.hard << '\n';
    // Hard rules are listed only as they stand after the run, and only for kinds still broken.
    for (int k = 0; k < RuleKindCount; ++k)
        if (const auto amount = result.rulesAfter.hard[static_cast<std::size_t>(k)]; amount != 0)
            std::cout << "  " << ruleKindName(AllRuleKinds[k]) << ": " << amount << '\n';
    std::cout << "swaps: " << result.swaps << ", moves: " << result.moves
              << ", undone: " << result.undone << ", rounds: " << result.rounds << '\n'
              << "manual room assignments removed: " << result.manualRoomsRemoved << '\n'
              << result.message << '\n';
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    // With no command at all, the usage text is shown and the exit code is 1.
    if (argc < 2)
        return usage();
    const std::string_view command = argv[1];
    // --version and --help are recognised only as the first argument, before the command table.
    // Help goes to stdout with exit 0, unlike usage errors.
    if (command == "--version") {
        std::cout << "quivra-cli " << QUIVRA_VERSION << '\n';
        return Done;
    }
    if (command == "--help" || command == "-h") {
        std::fputs(UsageText, stdout);
        return Done;
    }

    struct Command
    {
        std::string_view name;
        std::string_view options;
        int (*run)(const Arguments &);
    };
    // Each options string holds space-separated names for parseArguments. A name ending in "="
    // takes a value and the others are flags; dump and convert accept none.
    constexpr Command Commands[] = {
        {"info", "json", runInfo},
        {"dump", "", runDump},
        {"rules", "json", runRules},
        {"check", "json remove out= in-place rules", runCheck},
        {"convert", "", runConvert},
        {"import", "json rule= out=", runImport},
        {"import-fet", "json out=", runImportFet},
        {"export-fet", "json out= fet=", runExportFet},
        {"schedule", "json out= seed= specified-only move-placed remove-conflicts apply-proposal",
         runSchedule},
        {"optimise",
         "json out= seed= seconds= rounds= steps= weights= reference specified-only move-placed "
         "remove-conflicts",
         runOptimise},
        {"health", "json repair out=", runHealth},
        {"stats", "json", runStats},
        {"quality", "json top= first-week=", runQuality},
        {"publish", "json out= report= weeks= one-file ics intranet", runPublish},
        {"export", "json out= format= resource= weeks= layout= email=", runExport},
        {"intake", "json out= weeks= category= form=", runIntake},
        {"select",
         "json out= method= matrix= events= criteria= goal= students= subjects= keep-locked seed=",
         runSelect},
        {"campus", "json out= kind= weeks= date-format=", runCampus},
        {"campus-check", "json category= weeks=", runCampusCheck},
        {"cover", "json date= absent= bells= auto out=", runCover},
        {"cover-sheet", "json date= out=", runCoverSheet},
        {"cover-tally", "json from= to=", runCoverTally},
    };
    // The command name must match exactly. An unknown name, or arguments that fail to parse, gives
    // the usage exit.
    for (const Command &c : Commands) {
        if (c.name != command)
            continue;
        const Arguments args = parseArguments(argc, argv, c.options);
        return args.valid ? c.run(args) : usage();
    }
    return usage();
}
