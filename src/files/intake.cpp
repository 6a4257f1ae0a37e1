/*
 * Builds one timetable that runs several intakes of a pattern schedule side by side. For intake j
 * it copies the pattern, gives every marked code (an event, or a code in the plan's category) a
 * marker such as "~2", and moves all weeks so the intake begins at its start week. Codes that are
 * not marked are shared, so they appear once in the merged table. checkIntakePlan must accept the
 * plan before anything is built. mergeIntakes then saves and reopens intake 1 as the base, adds
 * every later intake through the text exchange format, carries over the comments and sweeps
 * conflicts once at the end.
 */
#include "files/intake.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/recount.h"
#include "engine/totals.h"
#include "engine/weekstructure.h"
#include "files/datafile.h"
#include "files/textexchange.h"

#include <algorithm>
#include <set>
#include <span>

namespace quivra {

namespace {

bool isPrefix(IntakeForm form)
{
    return form == IntakeForm::PrefixLetter || form == IntakeForm::PrefixNumber;
}

// A marked code gets a separate copy in each intake; any other resource is shared by every intake.
bool isMarked(const ScheduleData &d, CodeId c, int category)
{
    return d.codes[c].isEvent() || categoryOf(d, c) == category;
}

// The pattern's codes as intake j gives them, indexed by CodeId (empty for codes kept as they
// are).
std::vector<std::string> markedCodes(const ScheduleData &d, const IntakePlan &plan, int j)
{
    // CodeIds start at 1, so the vector has codeCount + 1 slots and slot 0 stays empty.
    std::vector<std::string> codes(static_cast<std::size_t>(d.codeCount) + 1);
    for (CodeId c = 1; c <= d.codeCount; ++c)
        if (isMarked(d, c, plan.category))
            codes[c] = intakeCode(d.codes[c].code.view(), plan.form, j);
    return codes;
}

void finish(ScheduleData &d)
{
    settleDerivedFields(d);
    rebuildLists(d);
}

// Every lecture, booking, manual room and comment `weeks` weeks later, the calendar as it was:
// the dates of the old weeks stay theirs, so week 1 starts `weeks` weeks earlier.
bool shiftWeeks(ScheduleData &d, int weeks)
{
    // The calendar's end week is saved and put back after the insertions, so inserting weeks at
    // the front never moves where the used calendar ends.
    const std::uint8_t usedWeeksBefore = d.calendarRange.endWeek;
    for (int i = 0; i < weeks; ++i)
        if (!insertWeek(d, 1, WeekNames::Keep))
            return false;
    d.calendarRange.endWeek = usedWeeksBefore;
    // The first date moves back 7 days per inserted week; with weeks = 3 it is 21 days earlier, so
    // each old week keeps its date.
    if (weeks > 0 && weeksDated(d))
        d.firstWeekDate -= 7 * weeks;
    // A current week of 1 stays 1. A later one moves with the shift but is capped at the used
    // weeks, which are at least 1: current week 5 shifted by 3 becomes 8, unless fewer weeks are
    // used.
    if (d.currentWeek > 1)
        d.currentWeek = std::min(d.currentWeek + weeks, std::max(1, usedWeeks(d)));
    return true;
}

// Renames in passes, so that a code can take a text another code gives up later in the same
// pass. Returns false when some rename could not be done at all.
bool renameAll(ScheduleData &d, const std::vector<std::string> &codes)
{
    std::vector<std::pair<std::string, std::string>> pending;
    for (CodeId c = 1; c <= d.codeCount; ++c)
        if (!codes[c].empty() && codes[c] != d.codes[c].code.view())
            pending.emplace_back(d.codes[c].code.str(), codes[c]);
    // Each pass must rename at least one pending code, or the function gives up. This bounds the
    // loop by the number of renames and ends it when the remaining renames block each other.
    while (!pending.empty()) {
        std::vector<std::pair<std::string, std::string>> left;
        for (const auto &[from, to] : pending)
            if (!renameCode(d, from, to))
                left.emplace_back(from, to);
        if (left.size() == pending.size())
            return false;
        pending = std::move(left);
    }
    return true;
}

} // namespace

std::string intakeMarker(IntakeForm form, int j)
{
    // Letter forms use 'a' + (j - 1), so j = 3 gives "c", and number forms give "3". A prefix form
    // gives "c~" and a postfix form gives "~c".
    const std::string tag = (form == IntakeForm::PostfixLetter || form == IntakeForm::PrefixLetter)
                                ? std::string(1, static_cast<char>('a' + (j - 1)))
                                : std::to_string(j);
    return isPrefix(form) ? tag + "~" : "~" + tag;
}

std::string intakeCode(std::string_view base, IntakeForm form, int j)
{
    const std::string marker = intakeMarker(form, j);
    // The base is cut so that the code with its marker fits CodeLength. With a CodeLength of 8,
    // base "MATH101" and marker "~2", room is 6 and the result is "MATH10~2". Cutting can make two
    // codes equal, which checkIntakePlan reports.
    const std::size_t room = CodeLength - std::min<std::size_t>(marker.size(), CodeLength);
    const std::string cut(base.substr(0, std::min(base.size(), room)));
    return isPrefix(form) ? marker + cut : cut + marker;
}

std::string intakeFileStem(std::string_view stem, IntakeForm form, int j)
{
    const std::string marker = intakeMarker(form, j);
    // File stems take the same marker as codes but are never shortened.
    return isPrefix(form) ? marker + std::string(stem) : std::string(stem) + marker;
}

int intakeLength(const ScheduleData &d)
{
    return d.scheduleExtent.endWeek;
}

int largestIntakeCount(const ScheduleData &d, int category)
{
    int resources = 0, inCategory = 0, events = 0;
    for (CodeId c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent())
            ++events;
        else {
            ++resources;
            if (categoryOf(d, c) == category)
                ++inCategory;
        }
    }
    // The result counts intakes after the first; checkIntakePlan adds one. Each extra intake needs
    // new codes for its events and its category codes. With no marked codes, the code table sets
    // no limit.
    const int perIntake = inCategory + events;
    const int byCodes =
        perIntake > 0 ? (MaxCodes - resources - inCategory) / perIntake : MaxIntakes;
    // This is the number of start weeks after week 1 that still leave room for a whole intake. For
    // example, 40 used weeks and a 10-week intake give 30.
    const int byWeeks = usedWeeks(d) - intakeLength(d);
    return std::max(0, std::min({byCodes, byWeeks, MaxIntakes}));
}

Result<void> checkIntakePlan(const ScheduleData &pattern, const IntakePlan &plan)
{
    const auto &starts = plan.startWeeks;
    const int n = static_cast<int>(starts.size());
    // Intake 1 must start at week 1, because buildIntake shifts intake j by its start week minus 1
    // and intake 1 serves as the unshifted base.
    if (n < 2 || starts.front() != 1)
        return fail(Error::Code::Refused,
                    "You should select starting weeks for at least two intakes.");
    if (const int most = std::min(largestIntakeCount(pattern, plan.category) + 1, MaxIntakes);
        n > most)
        return fail(Error::Code::Refused, "At most " + std::to_string(most) + " intakes of " +
                                              std::to_string(intakeLength(pattern)) +
                                              " weeks fit into the calendar and the code table.");
    // This is the last week an intake can start and still end inside the used weeks: with 40 used
    // weeks and a length of 10 it is 31. Start weeks must also rise strictly.
    const int lastStart = usedWeeks(pattern) - intakeLength(pattern) + 1;
    for (int i = 1; i < n; ++i)
        if (starts[i] <= starts[i - 1] || starts[i] > lastStart)
            return fail(Error::Code::Refused,
                        "Week " + std::to_string(starts[i]) + " cannot start an intake.");
    // The merged table holds every shared code once and every marked code once per intake.
    std::set<std::string> seen;
    // Shared codes are first checked against each other. Then every intake's marked codes are
    // checked against everything seen so far, which includes the codes of earlier intakes.
    std::vector<std::string> repeated;
    for (CodeId c = 1; c <= pattern.codeCount; ++c)
        if (!isMarked(pattern, c, plan.category) &&
            !seen.insert(pattern.codes[c].code.str()).second)
            repeated.push_back(pattern.codes[c].code.str());
    for (int j = 1; j <= n; ++j) {
        const std::vector<std::string> codes = markedCodes(pattern, plan, j);
        for (CodeId c = 1; c <= pattern.codeCount; ++c)
            if (!codes[c].empty() && !seen.insert(codes[c]).second)
                repeated.push_back(codes[c]);
    }
    if (!repeated.empty()) {
        std::string list;
        // At most ten codes are listed, followed by ", ..." when there are more.
        for (std::size_t i = 0; i < repeated.size() && i < 10; ++i)
            list += (i > 0 ? ", " : "") + repeated[i];
        if (repeated.size() > 10)
            list += ", ...";
        return fail(Error::Code::Refused,
                    "These codes would not be unique in the intakes: " + list + ".");
    }
    return {};
}

Result<std::unique_ptr<ScheduleData>> buildIntake(const ScheduleData &pattern,
                                                  const IntakePlan &plan, int j)
{
    // j is 1-based and must name one of the plan's start weeks.
    if (j < 1 || j > static_cast<int>(plan.startWeeks.size()))
        return fail(Error::Code::Range, "no such intake");
    auto d = makeScheduleData();
    *d = pattern;
    // The codes are renamed before the weeks are shifted, and both steps work on the full copy of
    // the pattern.
    if (!renameAll(*d, markedCodes(pattern, plan, j)))
        return fail(Error::Code::Refused,
                    "The codes of intake " + intakeMarker(plan.form, j) + " would not be unique.");
    if (!shiftWeeks(*d, plan.startWeeks[static_cast<std::size_t>(j - 1)] - 1))
        return fail(Error::Code::Full, "The lecture store cannot hold the shifted intake.");
    // Renaming and shifting change the data, so the derived fields and lists are rebuilt
    // afterwards.
    finish(*d);
    d->modified = true;
    return d;
}

Result<IntakeResult> mergeIntakes(const ScheduleData &pattern, const IntakePlan &plan)
{
    if (auto ok = checkIntakePlan(pattern, plan); !ok)
        return std::unexpected(ok.error());
    const int n = static_cast<int>(plan.startWeeks.size());
    IntakeResult result;
    result.intakes = n;
    // The total span is the last start plus the intake length minus 1: starts {1, 11, 21} with a
    // length of 10 give 30 weeks.
    result.weeks = plan.startWeeks.back() + intakeLength(pattern) - 1;

    // Intake 1 as saved and opened again.
    auto first = buildIntake(pattern, plan, 1);
    if (!first)
        return std::unexpected(first.error());
    // Intake 1 is encoded and decoded so that the merged schedule begins as a freshly opened file.
    // A read that fails or comes back incomplete stops the merge.
    prepareForSaving(**first);
    const std::vector<std::uint8_t> bytes = encodeDataFile(**first);
    result.merged = makeScheduleData();
    if (auto read = decodeDataFile(std::span(bytes), *result.merged); !read || !read->complete)
        return fail(Error::Code::Corrupt, "intake 1 could not be read back");

    // Every later intake added as its text exchange file, then one sweep.
    for (int j = 2; j <= n; ++j) {
        auto intake = buildIntake(pattern, plan, j);
        if (!intake)
            return std::unexpected(intake.error());
        const std::string text = exportText(**intake, ExportOptions{});
        ImportOptions options;
        options.mode = addRuleMode(1);
        options.holidays = true;
        const ImportReport report = importText(*result.merged, text, options);
        // Lines the import skips are added up over all intakes.
        result.linesSkipped += report.linesSkipped;
        // Adding a file takes its schedules, not its comments: the intake's timetable comments
        // (on its own codes and weeks) are carried over here, each once.
        auto &comments = result.merged->comments;
        for (const std::string &comment : (*intake)->comments)
            if (std::find(comments.begin(), comments.end(), comment) == comments.end())
                comments.push_back(comment);
    }
    // Conflicts are checked once, after every intake has been added.
    result.conflicts = sweepConflicts(*result.merged, 1, true);
    finish(*result.merged);
    result.merged->modified = true;
    return result;
}

} // namespace quivra
