// Scheduling that keeps hard rules, measured.
//
// Planted/PERIODS: a generated institution (about PERIODS / 2.5 events) with hard rules of every
// kind planted from a timetable of its own (support/ruleplanting.h); `schedule` with the
// completion. Counters: placed and planned periods, the hard rules the judge of the tests finds
// broken, the rules planted, and the wall seconds of the run (proposal included).
//
// SCHOOL/rules:SET: every NAME.qvx of the folder given (--schools=DIR or QUIVRA_SCHOOLS; NAME-*.qvx
// are finished timetables and are left out) with rules added by hand, scheduled with the
// completion. Sets: 0 none; 1 every teacher at most 6 periods a day, hard, and at most 1 gap a
// day, soft (weight 10); 2 as 1, and at most 4 days a week, hard, for each teacher whose periods
// fit in 3 days of 6. Counters: placed, planned, hard rules broken (RuleEvaluator), soft cost,
// teacher and group gaps (this program's count: a booked cell counts as free), wall seconds.

#include "engine/calendar.h"
#include "engine/gaps.h"
#include "engine/rules.h"
#include "engine/weekmatrix.h"
#include "files/textexchange.h"
#include "optimise/initialsolution.h"
#include "optimise/rulecosts.h"
#include "support/generator.h"
#include "support/ruleplanting.h"

#include "schoolsfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace quivra {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void planted(benchmark::State &state)
{
    const int periods = static_cast<int>(state.range(0));
    for (auto _ : state) {
        InstitutionPlan plan = smallInstitution(7);
        plan.periodsPerWeek = periods;
        plan.planted = true;
        auto solved = makeScheduleData();
        generateInstitution(*solved, plan);
        scheduleAll(*solved, 1, true);
        auto d = makeScheduleData();
        const GeneratedInstitution g = generateInstitution(*d, plan);
        const int rules = plantRules(*d, *solved);
        const auto start = Clock::now();
        const ScheduleSummary s = scheduleAll(*d, 1, true);
        state.counters["seconds"] = since(start);
        state.counters["events"] = g.events;
        state.counters["placed"] = static_cast<double>(s.scheduled);
        state.counters["planned"] = static_cast<double>(s.allocated);
        state.counters["rules"] = rules;
        state.counters["hard_broken"] = static_cast<double>(brokenHardRules(*d).size());
    }
}
BENCHMARK(planted)->Arg(50)->Arg(500)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

// Teacher (category 2) and group (category 1) gaps; a booked cell counts as free.
std::pair<int, int> gapsOf(ScheduleData &d)
{
    int teachers = 0, groups = 0;
    WeekMatrix m;
    for (int w = 1; w <= usedWeeks(d); ++w) {
        m.build(d, w);
        for (int row = 1; row <= m.rowCount(); ++row)
            for (int day = 1; day <= m.usedDays(); ++day) {
                const int k = m.categoryOfRow(row);
                if (k == 2)
                    teachers += dayGaps(m.eventMask(row, day));
                else if (k == 1)
                    groups += dayGaps(m.eventMask(row, day));
            }
    }
    return {teachers, groups};
}

// The rules of set 1 or 2 (see above); the teachers' periods are counted on a run without them.
void addRules(ScheduleData &d, const std::string &path, int set)
{
    Rule most;
    most.kind = RuleKind::MaxPerDay;
    most.scope = RuleScope::Category;
    most.category = 2;
    most.a = 6;
    addRule(d, most);
    Rule gaps = most;
    gaps.kind = RuleKind::MaxGaps;
    gaps.a = 1;
    gaps.hard = false;
    gaps.weight = 10;
    addRule(d, gaps);
    if (set < 2)
        return;
    auto free = makeScheduleData();
    if (!importTextFile(path, *free, 0))
        return;
    scheduleAll(*free, 1, true, false, false);
    WeekMatrix m;
    m.build(*free, 1);
    for (int row = 1; row <= m.rowCount(); ++row) {
        if (m.categoryOfRow(row) != 2)
            continue;
        int periods = 0;
        for (int day = 1; day <= m.usedDays(); ++day)
            periods += std::popcount(m.eventMask(row, day));
        if (periods == 0 || periods > 3 * std::min(6, m.usedBells()))
            continue;
        Rule days;
        days.kind = RuleKind::DaysPerWeek;
        days.codes = {m.resourceOfRow(row)};
        days.a = 4;
        addRule(d, days);
    }
}

void school(benchmark::State &state, const std::string &path, int set)
{
    for (auto _ : state) {
        auto d = makeScheduleData();
        if (!importTextFile(path, *d, 0)) {
            state.SkipWithError("the file cannot be read");
            return;
        }
        if (set > 0)
            addRules(*d, path, set);
        const auto start = Clock::now();
        const ScheduleSummary s = scheduleAll(*d, 1, true);
        state.counters["seconds"] = since(start);
        int hard = 0;
        std::int64_t soft = 0;
        for (const RuleKindCost &c : ruleCostsByKind(*d)) {
            hard += c.hardBroken;
            soft += c.softCost;
        }
        const auto [teachers, groups] = gapsOf(*d);
        state.counters["placed"] = static_cast<double>(s.scheduled);
        state.counters["planned"] = static_cast<double>(s.allocated);
        state.counters["rules"] = static_cast<double>(d->rules.list.size());
        state.counters["hard_broken"] = hard;
        state.counters["soft_cost"] = static_cast<double>(soft);
        state.counters["T_gaps"] = teachers;
        state.counters["G_gaps"] = groups;
        state.counters["proposal"] = s.proposal.found ? 1 : 0;
        if (s.proposal.found)
            std::cerr << path << " set " << set << ": " << proposalLine(s.proposal) << '\n';
    }
}

} // namespace
} // namespace quivra

int main(int argc, char **argv)
{
    using namespace quivra;
    const std::string folder = benchdata::initialiseWithSchools(argc, argv);
    std::error_code error;
    std::vector<fs::path> files;
    if (!folder.empty() && fs::is_directory(folder, error))
        for (const auto &entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".qvx" &&
                entry.path().stem().string().find('-') == std::string::npos)
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files)
        for (const int set : {0, 1, 2})
            benchmark::RegisterBenchmark(
                (file.stem().string() + "/rules:" + std::to_string(set)).c_str(),
                [path = file.string(), set](benchmark::State &state) { school(state, path, set); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
