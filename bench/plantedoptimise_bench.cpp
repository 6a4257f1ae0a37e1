// Scheduling and then optimising under hard rules of every kind, measured on generated
// institutions.
//
// PlantedOptimise/PERIODS: a generated institution (about PERIODS / 2.5 events) with hard rules of
// every kind planted from a timetable of its own (support/ruleplanting.h); `schedule` with the
// completion, then the optimiser on both cores for 10 seconds (seeds 1 and 2), as
// `quivra-cli schedule` and `optimise --seconds 10` run them. Counters: events, rules planted,
// planned and placed periods after each step, the hard rules the judge of the tests finds broken
// after each step (written from the rule definitions), the weighted gaps and soft cost before and
// after the optimiser, its changes, and the wall seconds of each step.

#include "optimise/improver.h"
#include "optimise/initialsolution.h"
#include "optimise/optimiser.h"
#include "support/generator.h"
#include "support/ruleplanting.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace quivra {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::int64_t scheduledPeriods(const ScheduleData &d)
{
    std::int64_t n = 0;
    for (int c = 1; c <= d.codeCount; ++c)
        n += d.codes[c].isEvent() ? d.codes[c].scheduled : 0;
    return n;
}

void BM_PlantedOptimise(benchmark::State &state)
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
        state.counters["events"] = g.events;
        state.counters["rules"] = plantRules(*d, *solved);

        auto start = Clock::now();
        const ScheduleSummary s = scheduleAll(*d, 1, true);
        state.counters["schedule_s"] = since(start);
        state.counters["planned"] = static_cast<double>(s.allocated);
        state.counters["placed"] = static_cast<double>(s.scheduled);
        state.counters["hard_broken_placed"] = static_cast<double>(brokenHardRules(*d).size());

        OptimiseSettings o;
        o.seed = 1;
        o.maxSeconds = 10;
        start = Clock::now();
        const OptimiseResult r = optimiseSideBySide(*d, o);
        state.counters["optimise_s"] = since(start);
        state.counters["placed_after"] = static_cast<double>(scheduledPeriods(*d));
        state.counters["hard_broken_after"] = static_cast<double>(brokenHardRules(*d).size());
        state.counters["gaps_before"] = r.gapsBefore;
        state.counters["gaps_after"] = r.gapsAfter;
        state.counters["soft_before"] = static_cast<double>(r.rulesBefore.total().soft);
        state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
        state.counters["changes"] = r.swaps + r.moves;
        state.counters["conflicts_after"] = r.conflictsAfter;
    }
}
BENCHMARK(BM_PlantedOptimise)
    ->Arg(50)
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
} // namespace quivra
