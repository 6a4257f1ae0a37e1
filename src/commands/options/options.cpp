/*
 * Turns the data set and settings into the Options dialog's values and writes accepted values
 * back. readOptions gathers them, clamping stored values into range, and delegates the calendar,
 * categories, file, week and colour pages to their own readers. validateOptions runs each page's
 * check in a fixed order and reports the first problem with the page to show. applyOptions writes
 * categories, calendar, the resource-category masks, booking and display defaults and the
 * subordinate pages, and reports what changed. When conflict checking was switched on,
 * settleConflicts asks whether to sweep.
 */
#include "commands/options/options.h"

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/lectures.h"
#include "ui/prompter.h"

#include <algorithm>

namespace quivra {

namespace {

constexpr const char *ConflictQuestion =
    "Your changes in \"Options|Timetables\" may cause conflicts. Do you like to check and "
    "remove them now?";
constexpr const char *ConflictsLeft =
    "Some conflicts may exist in your data. To remove them, run \"Tools|Remove conflicts\".";
constexpr int OptionsConflictSource = 2; // counter of a declined check after this page

// Category k uses bit k of a mask, so bit 0 is never read.
bool bitSet(std::uint8_t mask, int k)
{
    return (mask >> k) & 1u;
}

std::uint8_t withBit(std::uint8_t mask, int k, bool on)
{
    const auto bit = static_cast<std::uint8_t>(1u << k);
    return static_cast<std::uint8_t>(on ? mask | bit : mask & ~bit);
}

// Resource categories 1..7 that have at least one resource.
std::array<bool, MaxCategories + 1> populatedCategories(const ScheduleData &d)
{
    std::array<bool, MaxCategories + 1> has{};
    // Codes are numbered 1..codeCount; events are skipped, and categories outside 1..MaxCategories
    // are ignored.
    for (int c = 1; c <= d.codeCount; ++c) {
        if (d.codes[c].isEvent())
            continue;
        const int k = categoryOf(d, static_cast<CodeId>(c));
        if (k >= 1 && k <= MaxCategories)
            has[static_cast<std::size_t>(k)] = true;
    }
    return has;
}

} // namespace

OptionsValues readOptions(const ScheduleData &d, const Settings &s)
{
    OptionsValues v;
    v.calendar = readCalendar(d);
    v.categories = readCategories(d);
    const std::uint8_t noTimetable = d.noTimetableMasks[ResourceMasks];
    const std::uint8_t noGaps = d.noGapsMasks[ResourceMasks];
    for (int k = 1; k <= MaxCategories; ++k) {
        v.preventConflicts[static_cast<std::size_t>(k)] = !bitSet(noTimetable, k);
        // A category without timetables shows its gaps as not counted, whatever its gaps bit says.
        v.countGaps[static_cast<std::size_t>(k)] = !bitSet(noTimetable, k) && !bitSet(noGaps, k);
    }
    const auto &p = s.preferences;
    v.blockLength = std::clamp(p.blockSize, 1, MaxBells);
    v.eventBookingKind = std::clamp<int>(d.header.defaultEventBookingKind, 1, 3);
    v.resourceBookingKind = std::clamp<int>(d.header.defaultResourceBookingKind, 1, 3);
    v.bookingsOccupied = d.header.bookingsCountAsOccupied != 0;
    v.showMode = std::clamp(p.showMode, 1, 3);
    v.codeMode = std::clamp(p.codeMode, 1, 3);
    v.useColors = p.useColors;
    v.useCodeColors = p.useCodeColors;
    v.showSeats = p.capacityCheck;
    v.showInfo = p.showInfo;
    v.undoBudget = p.undoBudget;
    v.file = readFileOptions(d, s);
    v.weeks = readWeekOptions(s);
    v.colours = s.winColors;
    return v;
}

OptionsProblem validateOptions(const ScheduleData &d, const OptionsValues &v)
{
    // The order of the checks decides which page opens when several are wrong: limits come before
    // the calendar's other values.
    if (auto message = validateLimits(d, v.calendar); !message.empty())
        return {OptionsPage::Limits, message};
    if (auto message = validateCalendar(d, v.calendar); !message.empty())
        return {OptionsPage::Time, message};
    if (auto message = validateCategories(d, v.categories); !message.empty())
        return {OptionsPage::Categories, message};
    if (auto message = validateWeekOptions(v.weeks); !message.empty())
        return {OptionsPage::Weeks, message};
    if (auto message = validateViewColours(v.colours); !message.empty())
        return {OptionsPage::Colours, message};
    int page = 0;
    // The file page offset 0, 1 or 2 added to ReportTitles selects ReportTitles, Vocabulary or
    // Description: a bad word gives page 1, hence Vocabulary.
    if (auto message = validateFileOptions(v.file, &page); !message.empty())
        return {static_cast<OptionsPage>(static_cast<int>(OptionsPage::ReportTitles) + page),
                message};
    return {};
}

OptionsApplied applyOptions(ScheduleData &d, Settings &s, const OptionsValues &v)
{
    OptionsApplied out;
    out.categoriesChanged = applyCategories(d, v.categories);
    out.calendarChanged = applyCalendar(d, v.calendar);
    // Taken after the categories and calendar were written, so it reflects the data set as it now
    // stands.
    const auto populated = populatedCategories(d);
    std::uint8_t noTimetable = d.noTimetableMasks[ResourceMasks];
    std::uint8_t noGaps = d.noGapsMasks[ResourceMasks];
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const bool wasOff = bitSet(noTimetable, k);
        // The page shows a category without timetables as one without gaps counted, whatever
        // its gaps bit says; that bit is rewritten only when the user changed the category.
        const bool countedGaps = !wasOff && !bitSet(noGaps, k);
        // A preventConflicts equal to wasOff means the checkbox differs from the stored state: was
        // off and now on, or the reverse.
        const bool changed = v.preventConflicts[i] == wasOff || v.countGaps[i] != countedGaps;
        noTimetable = withBit(noTimetable, k, !v.preventConflicts[i]);
        // Gaps of a timetable that is not kept mean nothing, so they are not counted either.
        if (changed)
            noGaps = withBit(noGaps, k, !v.preventConflicts[i] || !v.countGaps[i]);
        // Set only when a category goes from off to on and holds at least one resource; switching
        // off or an empty category never raises it.
        if (wasOff && v.preventConflicts[i] && populated[i])
            out.conflictsPossible = true;
    }
    out.masksChanged = setResourceCategoryRules(d, noTimetable, noGaps);
    setBookingDefaults(d, v.eventBookingKind, v.resourceBookingKind, v.bookingsOccupied);

    auto &p = s.preferences;
    // Clamped again on the way out, so a value the dialog left out of range is stored as the
    // nearest valid one.
    p.blockSize = std::clamp(v.blockLength, 1, MaxBells);
    p.showMode = std::clamp(v.showMode, 1, 3);
    p.codeMode = std::clamp(v.codeMode, 1, 3);
    p.useColors = v.useColors;
    p.useCodeColors = v.useCodeColors;
    p.capacityCheck = v.showSeats;
    p.showInfo = v.showInfo;
    p.undoBudget = std::clamp(v.undoBudget, Settings::Preferences::MinUndoBudget,
                              Settings::Preferences::MaxUndoBudget);
    // Week and colour values that fail their own checks are skipped without a message; this
    // function does not itself call validateOptions.
    out.fileChanged = applyFileOptions(d, s, v.file);
    applyWeekOptions(s, v.weeks);
    if (validateViewColours(v.colours).empty())
        s.winColors = v.colours;
    return out;
}

ConflictReport settleConflicts(ScheduleData &d, Prompter &prompter, SweepDialogue &sweep,
                               Progress &progress, std::int32_t today)
{
    // Declining leaves the data as it is, tells the user how to remove conflicts later, records
    // this page's conflict-source counter dated `today`, and returns an empty report.
    if (!prompter.yesNoDlg(ConflictQuestion)) {
        prompter.infoDlg(ConflictsLeft);
        noteConflictSource(d, OptionsConflictSource, today);
        return {};
    }
    // From week 1, removing, without the sweep's own question. The sweep marks the data set
    // modified when it stored a change.
    return conflictSweep(d, {1, SweepHandling::Remove}, sweep, progress);
}

} // namespace quivra
