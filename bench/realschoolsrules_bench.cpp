// Optimising real schools with rules: for every NAME.qvx of a folder (NAME-*.qvx are left out),
// `schedule`, then rules added by hand: soft, every teacher on at most four days (weight 10) and
// no lesson in the last bell of a day (weight 2, every event); hard, every group's daily most as
// the schedule left it. Then the optimiser with both cores for a time limit. One row per school:
//   placed, planned                  after the schedule
//   hard_before, hard_after          amounts of the hard rules (the optimiser adds none)
//   soft_before, soft_after          weighted soft cost
//   T_gaps_before/after, G_gaps_...  teacher (category 2) and group (category 1) gaps
//   seed_kept                        which of the two runs (seeds s, s + 1) was kept
//
// The folder is --schools=DIR or QUIVRA_SCHOOLS; without one nothing runs. QUIVRA_SECONDS
// (default 10) is the optimiser's time limit, QUIVRA_SEED (default 1) its seed.

#include "engine/calendar.h"
#include "engine/gaps.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"
#include "files/textexchange.h"
#include "optimise/improver.h"
#include "optimise/initialsolution.h"

#include "schoolsfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quivra {
namespace {

namespace fs = std::filesystem;

constexpr int GroupCategory = 1;
constexpr int TeacherCategory = 2;

std::pair<int, int> gapsOf(ScheduleData &d)
{
    int teachers = 0, groups = 0;
    WeekMatrix m;
    for (int w = 1; w <= usedWeeks(d); ++w) {
        m.build(d, w);
        const std::uint32_t used = bellSpan(1, m.usedBells());
        for (int row = 1; row <= m.rowCount(); ++row) {
            const int k = m.categoryOfRow(row);
            for (int day = 1; day <= m.usedDays(); ++day) {
                const int g = dayGaps(m.eventMask(row, day) & used);
                if (k == TeacherCategory)
                    teachers += g;
                else if (k == GroupCategory)
                    groups += g;
            }
        }
    }
    return {teachers, groups};
}

void addRules(ScheduleData &d)
{
    const int days = d.calendarRange.endDay;
    const int bells = d.calendarRange.endBell;
    WeekMatrix m;
    m.build(d, 1);
    for (int row = 1; row <= m.rowCount(); ++row) {
        const CodeId r = m.resourceOfRow(row);
        const int k = m.categoryOfRow(row);
        if (k == TeacherCategory && days >= 5) {
            Rule soft;
            soft.kind = RuleKind::DaysPerWeek;
            soft.hard = false;
            soft.weight = 10;
            soft.codes = {r};
            soft.a = 4;
            addRule(d, soft);
        } else if (k == GroupCategory) {
            int most = 0;
            for (int day = 1; day <= m.usedDays(); ++day)
                most = std::max(most, std::popcount(m.eventMask(row, day)));
            if (most == 0)
                continue;
            Rule hard;
            hard.kind = RuleKind::MaxPerDay;
            hard.codes = {r};
            hard.a = static_cast<std::int16_t>(most);
            addRule(d, hard);
        }
    }
    Rule late;
    late.kind = RuleKind::Slots;
    late.hard = false;
    late.weight = 2;
    late.scope = RuleScope::Category;
    late.category = 0;
    for (int day = 1; day <= days; ++day)
        for (int bell = 1; bell < bells; ++bell)
            late.setSlot(day, bell, true);
    addRule(d, late);
}

void runSchool(benchmark::State &state, const std::string &path, std::uint32_t seed, double budget)
{
    for (auto _ : state) {
        auto d = makeScheduleData();
        if (!importTextFile(path, *d, 0)) {
            state.SkipWithError("the file cannot be read");
            return;
        }
        const ScheduleSummary s = scheduleAll(*d, seed, true);
        addRules(*d);
        const auto [tBefore, gBefore] = gapsOf(*d);
        OptimiseSettings o;
        o.seed = seed;
        o.maxSeconds = budget;
        o.bookings = d->header.bookingsCountAsOccupied != 0;
        const OptimiseResult r = optimiseSideBySide(*d, o);
        const auto [tAfter, gAfter] = gapsOf(*d);
        state.counters["placed"] = static_cast<double>(d->counters.scheduledTotal);
        state.counters["planned"] = static_cast<double>(s.allocated);
        state.counters["rules"] = static_cast<double>(d->rules.list.size());
        state.counters["hard_before"] = static_cast<double>(r.rulesBefore.total().hard);
        state.counters["hard_after"] = static_cast<double>(r.rulesAfter.total().hard);
        state.counters["soft_before"] = static_cast<double>(r.rulesBefore.total().soft);
        state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
        state.counters["T_gaps_before"] = tBefore;
        state.counters["T_gaps_after"] = tAfter;
        state.counters["G_gaps_before"] = gBefore;
        state.counters["G_gaps_after"] = gAfter;
        state.counters["seed_kept"] = r.seedKept;
    }
}

} // namespace
} // namespace quivra

int main(int argc, char **argv)
{
    using namespace quivra;
    const std::string folder = benchdata::initialiseWithSchools(argc, argv);
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        std::cout << "No folder of schools (--schools=DIR or QUIVRA_SCHOOLS): nothing to run.\n";
        return 0;
    }
    const char *budgetText = std::getenv("QUIVRA_SECONDS");
    const double budget = budgetText ? std::max(1.0, std::atof(budgetText)) : 10.0;
    const char *seedText = std::getenv("QUIVRA_SEED");
    const auto seed =
        static_cast<std::uint32_t>(seedText ? std::strtoul(seedText, nullptr, 10) : 1);
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".qvx" &&
            entry.path().stem().string().find('-') == std::string::npos)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files)
        benchmark::RegisterBenchmark(file.stem().string().c_str(),
                                     [path = file.string(), seed, budget](benchmark::State &state) {
                                         runSchool(state, path, seed, budget);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
