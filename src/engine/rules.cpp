/*
 * Names, checks, summarises and edits the rules of a data set. The name tables convert kinds and
 * scopes to text and back. ruleProblem vets a rule against the data set's codes and calendar, and
 * addRule and replaceRule store only a rule it passes. codesReached turns a rule's scope into
 * codes, and effectiveRules lets a rule on one code override rules of its kind that reach that
 * code more widely. renumberRules and carryRules keep the rules in step when codes are renumbered
 * or merged, dropping rules that lose their meaning. Each editing call that changes d.rules.list
 * sets d.modified.
 */
#include "engine/rules.h"

#include "engine/codetable.h"
#include "engine/collections.h"

#include <algorithm>
#include <bit>

namespace quivra {

namespace {

// Pairs a kind with its text name; knownRuleKind, ruleKindName and ruleKindFromName all search the
// table below, so a kind missing from it counts as unknown everywhere.
struct KindName
{
    RuleKind kind;
    std::string_view name;
};

constexpr KindName KindNames[] = {
    {RuleKind::MaxPerDay, "max-per-day"},
    {RuleKind::MinPerDay, "min-per-day"},
    {RuleKind::DaysPerWeek, "days-per-week"},
    {RuleKind::MaxGaps, "max-gaps"},
    {RuleKind::MaxConsecutive, "max-consecutive"},
    {RuleKind::EarlyStart, "early-start"},
    {RuleKind::IntervalLoad, "interval-load"},
    {RuleKind::Slots, "slots"},
    {RuleKind::Spacing, "spacing"},
    {RuleKind::SameStart, "same-start"},
    {RuleKind::SameDay, "same-day"},
    {RuleKind::NotOverlapping, "not-overlapping"},
    {RuleKind::Consecutive, "consecutive"},
    {RuleKind::Ordered, "ordered"},
    {RuleKind::EndsDay, "ends-day"},
    {RuleKind::DaysApart, "days-apart"},
    {RuleKind::SameBell, "same-bell"},
    {RuleKind::RoomChoice, "room-choice"},
    {RuleKind::HomeRoom, "home-room"},
    {RuleKind::RoomCapacity, "room-capacity"},
};

// Indexed by scope number; callers read only indexes 1..4, which match the scope values.
constexpr std::string_view ScopeNames[] = {"", "code", "set", "category", "events-with"};

std::string limitText(int v)
{
    return v == RuleNoLimit ? "-" : std::to_string(v);
}

bool hasLimit(int v)
{
    return v != RuleNoLimit;
}

// The week's days from the calendar range, held to 1..MaxDays so limit checks always get a
// positive bound; an end day of 0 gives 1.
int daysInUse(const ScheduleData &d)
{
    return std::clamp<int>(d.calendarRange.endDay, 1, MaxDays);
}

// The bells of a day from the calendar range, held to 1..MaxBells in the same way as the days.
int bellsInUse(const ScheduleData &d)
{
    return std::clamp<int>(d.calendarRange.endBell, 1, MaxBells);
}

// The smallest number of codes the kind needs.
std::size_t codesNeeded(RuleKind kind)
{
    // Relations need two codes, except EndsDay and SameBell, which can bind a single event; every
    // other kind needs one. For example, Consecutive gives 2 and EndsDay gives 1.
    return isRelation(kind) && kind != RuleKind::EndsDay && kind != RuleKind::SameBell ? 2 : 1;
}

bool allSlotsEmpty(const RuleSlots &grid)
{
    return std::all_of(grid.begin(), grid.end(), [](std::uint64_t w) { return w == 0; });
}

// Quotes the text of an existing code; any other number shows as "#n", so a message can still name
// a code that does not exist.
std::string codeName(const ScheduleData &d, int c)
{
    return validCode(d, c) ? "\"" + codeText(d, static_cast<CodeId>(c)) + "\""
                           : "#" + std::to_string(c);
}

} // namespace

// Searches the table instead of testing a range, because the kind numbers have gaps: 8, 9 and 10
// are unknown.
bool knownRuleKind(int kind)
{
    return std::any_of(std::begin(KindNames), std::end(KindNames),
                       [kind](const KindName &k) { return static_cast<int>(k.kind) == kind; });
}

// Scopes are numbered 1..4 without gaps, so a range test is enough.
bool knownRuleScope(int scope)
{
    return scope >= 1 && scope <= 4;
}

// "unknown" covers any value outside the table, such as a kind number read from a file.
std::string_view ruleKindName(RuleKind kind)
{
    for (const KindName &k : KindNames) {
        if (k.kind == kind)
            return k.name;
    }
    return "unknown";
}

// Only an exact, case-sensitive match of a table name gives a kind.
std::optional<RuleKind> ruleKindFromName(std::string_view name)
{
    for (const KindName &k : KindNames) {
        if (k.name == name)
            return k.kind;
    }
    return std::nullopt;
}

std::string_view ruleScopeName(RuleScope scope)
{
    const int s = static_cast<int>(scope);
    return knownRuleScope(s) ? ScopeNames[s] : "unknown";
}

std::optional<RuleScope> ruleScopeFromName(std::string_view name)
{
    for (int s = 1; s <= 4; ++s) {
        if (ScopeNames[s] == name)
            return static_cast<RuleScope>(s);
    }
    return std::nullopt;
}

// Kinds 1..7 are the time rules of a resource, and HomeRoom is the only room rule on a resource.
// Every other kind applies to events. This decides which type of code ruleProblem demands and
// which codes a category reaches.
bool ruleOnResources(RuleKind kind)
{
    const int k = static_cast<int>(kind);
    return (k >= 1 && k <= 7) || kind == RuleKind::HomeRoom;
}

// Covers kinds 13..20, which includes EndsDay and DaysApart; callers that treat EndsDay or
// SameBell apart test for them separately.
bool isRelation(RuleKind kind)
{
    const int k = static_cast<int>(kind);
    return k >= static_cast<int>(RuleKind::SameStart) && k <= static_cast<int>(RuleKind::SameBell);
}

// For kinds with two optional limits, each phrase is added only when its limit is set, joined by
// ", ". For example, DaysPerWeek with a=5 and no b gives "at most 5 days a week".
std::string ruleSummary(const Rule &r)
{
    const std::string a = std::to_string(r.a);
    const std::string b = std::to_string(r.b);
    switch (r.kind) {
    case RuleKind::MaxPerDay:
        return "at most " + a + " periods a day";
    case RuleKind::MinPerDay:
        return "at least " + a + " periods on a working day" +
               (r.freeDays ? ", days off allowed" : "");
    case RuleKind::DaysPerWeek: {
        std::string s;
        if (hasLimit(r.a))
            s = "at most " + a + " days a week";
        if (hasLimit(r.b))
            s += (s.empty() ? "" : ", ") + std::string("at least ") + b + " days a week";
        return s;
    }
    case RuleKind::MaxGaps: {
        std::string s;
        if (hasLimit(r.a))
            s = "at most " + a + " gaps a day";
        if (hasLimit(r.b))
            s += (s.empty() ? "" : ", ") + std::string("at most ") + b + " gaps a week";
        return s;
    }
    case RuleKind::MaxConsecutive:
        return "at most " + a + " periods in a row";
    case RuleKind::EarlyStart:
        // An a of 0 or less, including no limit, reads as no late start allowed.
        return r.a <= 0 ? "every day starts at the first bell"
                        : "at most " + a + " late starts a week";
    case RuleKind::IntervalLoad: {
        std::string s = "bells " + std::to_string(r.fromBell) + "-" + std::to_string(r.toBell) +
                        ": at most " + a + " periods a day";
        if (hasLimit(r.b))
            s += ", on at most " + b + " days";
        return s;
    }
    case RuleKind::Slots:
        return std::string(r.hard ? "only in the allowed " : "preferably in the chosen ") +
               (r.startsOnly ? "start slots" : "slots");
    case RuleKind::Spacing: {
        std::string s;
        if (hasLimit(r.a))
            s = "at least " + a + " days between blocks";
        if (hasLimit(r.b))
            s += (s.empty() ? "" : ", ") + std::string("at most ") + b + " blocks a day";
        if (r.lengths != 0)
            s += (s.empty() ? "" : ", ") + std::string("blocks of allowed lengths");
        if (!r.split.empty())
            s += (s.empty() ? "" : ", ") + std::string("given as blocks");
        return s;
    }
    case RuleKind::SameStart:
        return "start together";
    case RuleKind::SameDay:
        return "on the same days";
    case RuleKind::NotOverlapping:
        return "never at the same time";
    case RuleKind::Consecutive:
        return "the first directly before the second";
    case RuleKind::Ordered:
        return "the first before the second in the week";
    case RuleKind::EndsDay:
        return "ends the groups' day";
    case RuleKind::SameBell:
        return "start at the same bell";
    case RuleKind::DaysApart: {
        std::string s;
        // An a of 0 allows a shared day and so adds no phrase.
        if (hasLimit(r.a) && r.a > 0)
            s = "at least " + a + (r.a == 1 ? " day" : " days") + " apart";
        if (hasLimit(r.b))
            s += (s.empty() ? "" : ", ") + std::string("on a shared day at least ") + b +
                 " free bells between them";
        return s;
    }
    case RuleKind::RoomChoice:
        return "one room of the choice";
    case RuleKind::HomeRoom:
        return "in its home room";
    case RuleKind::RoomCapacity:
        return "rooms seat every member";
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

// Returns the first problem found as one sentence, or no text when the rule passes. The checks run
// in this order: kind and scope, weight, codes, weeks, then the limits of the kind.
std::string ruleProblem(const ScheduleData &d, const Rule &r)
{
    if (!knownRuleKind(static_cast<int>(r.kind)))
        return "The rule kind " + std::to_string(static_cast<int>(r.kind)) + " is unknown.";
    if (!knownRuleScope(static_cast<int>(r.scope)))
        return "The rule's scope is unknown.";
    // Only a soft rule's weight is checked, because the weight counts only for soft rules.
    if (!r.hard && (r.weight < 1 || r.weight > RuleMaxWeight))
        return "The weight of a soft rule is 1..100, not " + std::to_string(r.weight) + ".";
    const bool onResources = ruleOnResources(r.kind);
    // A category rule's code list is not checked. A relation other than EndsDay must list its
    // events, because the order and the pairs come from the list.
    if (r.scope == RuleScope::Category) {
        if (r.category > MaxCategories)
            return "The category " + std::to_string(r.category) + " is not 0..7.";
        if (isRelation(r.kind) && r.kind != RuleKind::EndsDay)
            return "A relation binds the events it lists; it cannot name a category.";
    } else {
        if (r.codes.empty())
            return "The rule names no code.";
        if (r.scope == RuleScope::Code && r.codes.size() != 1)
            return "A rule on one code names exactly one.";
        for (const std::uint16_t c : r.codes) {
            if (!validCode(d, c))
                return "The rule names code #" + std::to_string(c) + ", which does not exist.";
            // EventsWith lists resources even for event rules, because it reaches events through
            // the resources' collections.
            const bool wantResource = onResources || r.scope == RuleScope::EventsWith;
            if (wantResource && !isResourceCode(d, c))
                return codeName(d, c) + " is not a resource; this rule needs resources.";
            if (!wantResource && !isEventCode(d, c))
                return codeName(d, c) + " is not an event; this rule needs events.";
        }
        // EventsWith is exempt, since the events it binds come from collections and not from the
        // list.
        if (r.codes.size() < codesNeeded(r.kind) && r.scope != RuleScope::EventsWith)
            return "This relation needs two events at least.";
        if ((r.kind == RuleKind::Consecutive || r.kind == RuleKind::Ordered) &&
            r.scope == RuleScope::Set && r.codes.size() != 2)
            return "This relation holds between two events, the first and the second.";
    }
    // 0-0 means every week. Otherwise firstWeek must be 1 or more and not after lastWeek: 2-2
    // passes, while 0-3 and 3-2 are refused.
    if (r.firstWeek > r.lastWeek || (r.lastWeek != 0 && r.firstWeek == 0))
        return "The weeks " + std::to_string(r.firstWeek) + "-" + std::to_string(r.lastWeek) +
               " are no range of weeks.";
    const int bells = bellsInUse(d);
    const int days = daysInUse(d);
    const auto aboveBells = [&](int v) {
        return "A limit of " + std::to_string(v) + " is above the " + std::to_string(bells) +
               " bells of a day.";
    };
    const auto aboveDays = [&](int v) {
        return "A limit of " + std::to_string(v) + " is above the " + std::to_string(days) +
               " days of a week.";
    };
    // RuleNoLimit (-1) is the only value allowed below 0, so -2 and lower are refused.
    const auto negative = [](int v) { return v < RuleNoLimit; };
    if (negative(r.a) || negative(r.b))
        return "A limit cannot be negative.";
    switch (r.kind) {
    case RuleKind::MaxPerDay:
    case RuleKind::MinPerDay:
    case RuleKind::MaxConsecutive:
        if (!hasLimit(r.a) || r.a < 1)
            return "The rule needs a limit of 1 period at least.";
        if (r.a > bells)
            return aboveBells(r.a);
        break;
    case RuleKind::DaysPerWeek:
        if (!hasLimit(r.a) && !hasLimit(r.b))
            return "The rule needs a most or a fewest number of days.";
        if (hasLimit(r.a) && r.a > days)
            return aboveDays(r.a);
        if (hasLimit(r.b) && r.b > days)
            return aboveDays(r.b);
        if (hasLimit(r.a) && hasLimit(r.b) && r.b > r.a)
            return "The minimum (" + std::to_string(r.b) + ") is above the maximum (" +
                   std::to_string(r.a) + ").";
        break;
    case RuleKind::MaxGaps:
        if (!hasLimit(r.a) && !hasLimit(r.b))
            return "The rule needs a most number of gaps a day or a week.";
        if (hasLimit(r.a) && r.a > bells)
            return aboveBells(r.a);
        break;
    case RuleKind::EarlyStart:
        if (hasLimit(r.a) && r.a > days)
            return aboveDays(r.a);
        break;
    case RuleKind::IntervalLoad:
        if (r.fromBell < 1 || r.toBell < r.fromBell || r.toBell > bells)
            return "The bells " + std::to_string(r.fromBell) + "-" + std::to_string(r.toBell) +
                   " are no interval of the " + std::to_string(bells) + " bells of a day.";
        if (!hasLimit(r.a))
            return "The rule needs a most number of periods in the interval.";
        // The limit cannot exceed the width of the interval; for bells 3-5 the largest allowed a
        // is 3.
        if (r.a > r.toBell - r.fromBell + 1)
            return "A limit of " + std::to_string(r.a) + " is above the " +
                   std::to_string(r.toBell - r.fromBell + 1) + " bells of the interval.";
        if (hasLimit(r.b) && r.b > days)
            return aboveDays(r.b);
        break;
    case RuleKind::Slots: {
        bool any = false;
        // Only slots inside the days and bells in use count, so a grid whose slots all lie beyond
        // the calendar is refused.
        for (int day = 1; day <= days && !any; ++day)
            for (int bell = 1; bell <= bells && !any; ++bell)
                any = r.hasSlot(day, bell);
        if (!any)
            return "The rule allows no slot of the week.";
        break;
    }
    case RuleKind::Spacing:
        // The widest spacing is from the first to the last day; with 5 days, a can be at most 4.
        if (hasLimit(r.a) && r.a > days - 1)
            return "A spacing of " + std::to_string(r.a) + " days does not fit the " +
                   std::to_string(days) + " days of a week.";
        if (hasLimit(r.b) && r.b < 1)
            return "At most 0 blocks a day leaves the event no day.";
        // Bit n allows blocks of n periods. Bit 0 and bits above the bells are refused: with 8
        // bells, lengths >> 9 must be 0, so bit 8 passes and bit 9 does not.
        if ((r.lengths >> (bells + 1)) != 0 || (r.lengths & 1U) != 0)
            return "An allowed block length is outside 1.." + std::to_string(bells) + ".";
        for (const std::uint8_t n : r.split) {
            if (n < 1 || n > bells)
                return "A block of " + std::to_string(n) + " periods does not fit a day.";
        }
        if (!hasLimit(r.a) && !hasLimit(r.b) && r.lengths == 0 && r.split.empty())
            return "The rule sets no spacing.";
        break;
    case RuleKind::DaysApart:
        if (hasLimit(r.a) && r.a > days - 1)
            return "Days " + std::to_string(r.a) + " apart do not fit the " + std::to_string(days) +
                   " days of a week.";
        // Two blocks of at least one bell each, plus b free bells between them, must fit one day.
        // With 8 bells, b can be at most 6; max(...,0) keeps the bound at 0 for days of one or two
        // bells.
        if (hasLimit(r.b) && r.b > std::max(bells - 2, 0))
            return "A gap of " + std::to_string(r.b) +
                   " bells between two blocks does not fit "
                   "the " +
                   std::to_string(bells) + " bells of a day.";
        // An a of 0 states nothing, matching the summary, so the rule must set b.
        if ((!hasLimit(r.a) || r.a == 0) && !hasLimit(r.b))
            return "The rule sets neither the days apart nor the bells between.";
        break;
    case RuleKind::RoomChoice:
    case RuleKind::HomeRoom:
        if (r.rooms.empty())
            return "The rule names no room.";
        if (r.kind == RuleKind::HomeRoom && r.rooms.size() != 1)
            return "A home room is one room.";
        for (const std::uint16_t c : r.rooms) {
            if (!validCode(d, c))
                return "The rule names room #" + std::to_string(c) + ", which does not exist.";
            if (!isResourceCode(d, c))
                return codeName(d, c) + " is not a room.";
        }
        break;
    default:
        break;
    }
    return {};
}

// Code and Set give the listed codes that exist, in their order. Category scans every code, and
// EventsWith collects the events of each listed resource. Non-relations are then sorted and
// deduplicated. Relations keep list order and repeats, since Consecutive and Ordered read a first
// and a second.
std::vector<CodeId> codesReached(const ScheduleData &d, const Rule &r)
{
    std::vector<CodeId> out;
    const bool onResources = ruleOnResources(r.kind);
    switch (r.scope) {
    case RuleScope::Code:
    case RuleScope::Set:
        for (const std::uint16_t c : r.codes) {
            if (validCode(d, c))
                out.push_back(c);
        }
        break;
    case RuleScope::Category:
        for (int c = 1; c <= std::min(d.codeCount, MaxCodes); ++c) {
            const bool event = d.codes[c].isEvent();
            // Skips codes with no category bits, and codes of the other type than the kind
            // concerns (events for resource rules, resources for event rules). A category of 0
            // takes every category.
            if ((d.codes[c].flags & CategoryBitsMask) == 0 || event == onResources)
                continue;
            if (r.category == 0 || categoryOf(d, static_cast<CodeId>(c)) == r.category)
                out.push_back(static_cast<CodeId>(c));
        }
        break;
    case RuleScope::EventsWith:
        for (const std::uint16_t res : r.codes) {
            if (!validCode(d, res))
                continue;
            // The cursor starts one past the most collection entries the data set holds. The loop
            // takes events until eventsOfResource returns 0.
            int cursor = std::clamp(d.collectionEntryCount, 0, MaxCollectionEntries) + 1;
            while (const CodeId e = eventsOfResource(d, res, cursor))
                out.push_back(e);
        }
        break;
    }
    if (!isRelation(r.kind)) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

// For each code, the indexes of the enabled non-relation rules that apply to it, in list order. A
// Code rule hides every wider rule of its kind for that code. For example, if index 0 is a
// Category MaxPerDay and index 3 a Code MaxPerDay on code 5, then byCode[5] is {3}, and other
// codes of the category get {0}.
std::vector<std::vector<int>> effectiveRules(const ScheduleData &d)
{
    const auto size = static_cast<std::size_t>(std::clamp(d.codeCount, 0, MaxCodes)) + 1;
    std::vector<std::vector<int>> byCode(size);
    // Kinds each code has a single-code rule of (bit per kind number).
    std::vector<std::uint32_t> ownKinds(size, 0);
    const auto &list = d.rules.list;
    for (const Rule &r : list) {
        // The bound test keeps a code beyond the table from indexing past ownKinds.
        if (r.enabled && r.scope == RuleScope::Code && !r.codes.empty() && r.codes[0] < size &&
            !isRelation(r.kind))
            ownKinds[r.codes[0]] |= 1U << (static_cast<int>(r.kind) & 31);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rule &r = list[i];
        if (!r.enabled || isRelation(r.kind))
            continue;
        const std::uint32_t bit = 1U << (static_cast<int>(r.kind) & 31);
        for (const CodeId c : codesReached(d, r)) {
            // Only wider scopes are skipped, so two Code rules of one kind on the same code both
            // apply.
            if (r.scope != RuleScope::Code && (ownKinds[c] & bit) != 0)
                continue;
            byCode[c].push_back(static_cast<int>(i));
        }
    }
    return byCode;
}

// Checks the rule, then the store's capacity, then appends. Returns the index of the new rule,
// which is always the last position.
Result<int> addRule(ScheduleData &d, const Rule &rule)
{
    if (const std::string problem = ruleProblem(d, rule); !problem.empty())
        return fail(Error::Code::Refused, problem);
    if (d.rules.list.size() >= static_cast<std::size_t>(MaxRules))
        return fail(Error::Code::Full,
                    "The data set holds " + std::to_string(MaxRules) + " rules, the most it can.");
    d.rules.list.push_back(rule);
    d.modified = true;
    return static_cast<int>(d.rules.list.size()) - 1;
}

Result<void> replaceRule(ScheduleData &d, int index, const Rule &rule)
{
    if (index < 0 || index >= static_cast<int>(d.rules.list.size()))
        return fail(Error::Code::NotFound, "There is no rule " + std::to_string(index + 1) + ".");
    if (const std::string problem = ruleProblem(d, rule); !problem.empty())
        return fail(Error::Code::Refused, problem);
    Rule &held = d.rules.list[static_cast<std::size_t>(index)];
    // The data set is marked modified only when the rule differs, so storing an equal rule changes
    // nothing.
    if (!(held == rule)) {
        held = rule;
        d.modified = true;
    }
    return {};
}

bool removeRule(ScheduleData &d, int index)
{
    if (index < 0 || index >= static_cast<int>(d.rules.list.size()))
        return false;
    // Later rules move down one index, so indexes taken before, such as those from rulesNaming,
    // shift.
    d.rules.list.erase(d.rules.list.begin() + index);
    d.modified = true;
    return true;
}

bool setRuleEnabled(ScheduleData &d, int index, bool enabled)
{
    if (index < 0 || index >= static_cast<int>(d.rules.list.size()))
        return false;
    Rule &r = d.rules.list[static_cast<std::size_t>(index)];
    // Returns false when nothing changes, so callers can tell an actual switch from a repeat.
    if (r.enabled == enabled)
        return false;
    r.enabled = enabled;
    d.modified = true;
    return true;
}

// newId maps an old code to its new one, with 0 meaning the code is gone; the zeros are then
// removed. A rule is dropped when it is not a category rule and lost every code, when a Set
// relation falls below the codes it needs, when Consecutive or Ordered lost any code, or when it
// had rooms and lost them all. For example, Consecutive {4,9} with 9 gone is dropped. Returns how
// many rules were dropped.
int renumberRules(RuleStore &rules, const std::function<int(int)> &newId)
{
    const auto remap = [&newId](std::vector<std::uint16_t> &codes) {
        for (std::uint16_t &c : codes)
            c = c == 0 ? 0 : static_cast<std::uint16_t>(newId(c));
        std::erase(codes, std::uint16_t{0});
    };
    const std::size_t before = rules.list.size();
    std::erase_if(rules.list, [&](Rule &r) {
        const std::size_t had = r.codes.size();
        const std::size_t hadRooms = r.rooms.size();
        remap(r.codes);
        remap(r.rooms);
        if (r.scope != RuleScope::Category) {
            if (r.codes.empty())
                return true;
            // A relation that lost one of its events no longer says what it said.
            if (isRelation(r.kind) && r.codes.size() != had && r.scope == RuleScope::Set &&
                r.codes.size() < codesNeeded(r.kind))
                return true;
            // These two read their codes as first and second, so losing either drops the rule
            // whatever its scope.
            if ((r.kind == RuleKind::Consecutive || r.kind == RuleKind::Ordered) &&
                r.codes.size() != had)
                return true;
        }
        // A rule that never named rooms is kept.
        return hadRooms != 0 && r.rooms.empty();
    });
    return static_cast<int>(before - rules.list.size());
}

// Replaces `from` with `to` in every rule's codes and rooms. Where `to` is already listed, `from`
// is dropped instead, so no code appears twice: {3,7,5} with 7 carried to 5 gives {3,5}. Returns
// how many rules were removed, and marks the data set modified when any list named `from`.
int carryRules(ScheduleData &d, CodeId from, CodeId to)
{
    if (from == to || !validCode(d, from) || !validCode(d, to))
        return 0;
    bool changed = false;
    const auto carry = [&](std::vector<std::uint16_t> &codes) {
        if (std::find(codes.begin(), codes.end(), from) == codes.end())
            return;
        changed = true;
        const bool hasTo = std::find(codes.begin(), codes.end(), to) != codes.end();
        for (std::uint16_t &c : codes) {
            if (c == from)
                c = hasTo ? 0 : to;
        }
        std::erase(codes, std::uint16_t{0});
    };
    const std::size_t before = d.rules.list.size();
    std::erase_if(d.rules.list, [&](Rule &r) {
        const std::size_t had = r.codes.size();
        carry(r.codes);
        carry(r.rooms);
        // Only a Set relation that lost a code and fell below the codes it needs is removed; other
        // rules keep their shorter lists.
        return isRelation(r.kind) && r.scope == RuleScope::Set && r.codes.size() != had &&
               r.codes.size() < codesNeeded(r.kind);
    });
    if (changed)
        d.modified = true;
    return static_cast<int>(before - d.rules.list.size());
}

// Counts the rules that deleting c would remove. It runs renumberRules on a copy of just the rules
// naming c, mapping c to 0 and keeping every other code, so the data set is not touched.
int rulesGoingWith(const ScheduleData &d, CodeId c)
{
    RuleStore copy;
    for (const Rule &r : d.rules.list) {
        const auto names = [c](const std::vector<std::uint16_t> &codes) {
            return std::find(codes.begin(), codes.end(), c) != codes.end();
        };
        if (names(r.codes) || names(r.rooms))
            copy.list.push_back(r);
    }
    return renumberRules(copy, [c](int x) { return x == c ? 0 : x; });
}

// The indexes of the rules naming c among their codes or rooms, in ascending order; they hold only
// until the list changes.
std::vector<int> rulesNaming(const ScheduleData &d, CodeId c)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < d.rules.list.size(); ++i) {
        const Rule &r = d.rules.list[i];
        if (std::find(r.codes.begin(), r.codes.end(), c) != r.codes.end() ||
            std::find(r.rooms.begin(), r.rooms.end(), c) != r.rooms.end())
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// Writes, in order, the kind, the hardness (a soft rule with its weight), on or off, the scope,
// the codes, and then each field that is set. When codeRef is given, it names the codes and rooms
// instead of their text.
std::string ruleLine(const ScheduleData &d, const Rule &r,
                     const std::function<std::string(int)> &codeRef)
{
    const auto ref = [&d, &codeRef](int c) {
        if (codeRef)
            return codeRef(c);
        return validCode(d, c) ? codeText(d, static_cast<CodeId>(c)) : "#" + std::to_string(c);
    };
    std::string s(ruleKindName(r.kind));
    s += r.hard ? " hard" : " soft " + std::to_string(r.weight);
    s += r.enabled ? " on " : " off ";
    s += ruleScopeName(r.scope);
    // Shows, for example, "resources:2" or "events:0", with the type taken from the kind.
    if (r.scope == RuleScope::Category)
        s += " " + std::string(ruleOnResources(r.kind) ? "resources" : "events") + ":" +
             std::to_string(r.category);
    for (const std::uint16_t c : r.codes)
        s += " " + ref(c);
    // Weeks appear only when firstWeek is set, since 0 means every week.
    if (r.firstWeek != 0)
        s += " weeks=" + std::to_string(r.firstWeek) + "-" + std::to_string(r.lastWeek);
    if (hasLimit(r.a))
        s += " a=" + limitText(r.a);
    if (hasLimit(r.b))
        s += " b=" + limitText(r.b);
    if (r.fromBell != 0 || r.toBell != 0)
        s += " bells=" + std::to_string(r.fromBell) + "-" + std::to_string(r.toBell);
    if (r.freeDays)
        s += " free-days";
    if (r.startsOnly)
        s += " starts-only";
    if (r.lengths != 0) {
        s += " lengths=";
        bool first = true;
        // Lists the allowed lengths in ascending order from bit 1; bit 0 is never shown.
        for (int n = 1; n < 32; ++n) {
            if ((r.lengths >> n) & 1U) {
                s += (first ? "" : ",") + std::to_string(n);
                first = false;
            }
        }
    }
    if (!r.split.empty()) {
        s += " split=";
        for (std::size_t i = 0; i < r.split.size(); ++i)
            s += (i ? "+" : "") + std::to_string(r.split[i]);
    }
    if (!allSlotsEmpty(r.grid)) {
        s += " slots=";
        bool first = true;
        // Each run of adjacent slots on a day is written as one range. Slots 2:1, 2:2, 2:3 and 2:5
        // give "2:1-3,2:5".
        for (int day = 1; day <= MaxDays; ++day) {
            for (int bell = 1; bell <= MaxBells; ++bell) {
                if (!r.hasSlot(day, bell))
                    continue;
                int last = bell;
                while (last < MaxBells && r.hasSlot(day, last + 1))
                    ++last;
                s += (first ? "" : ",") + std::to_string(day) + ":" + std::to_string(bell) +
                     (last != bell ? "-" + std::to_string(last) : "");
                first = false;
                // Jumps to the run's last bell so the loop's increment moves past the run.
                bell = last;
            }
        }
    }
    if (!r.rooms.empty()) {
        s += " rooms=";
        for (std::size_t i = 0; i < r.rooms.size(); ++i)
            s += (i ? "," : "") + ref(r.rooms[i]);
    }
    return s;
}

} // namespace quivra
