// The optimiser's pace with a full rule set against none, on the largest generated school (about
// 1,400 periods a week, two weeks) with about 2,000 generated rules of every time kind.
//
// BM_DescentProbes/<rules>: the descent for a fixed number of rounds; counters give the moves and
// exchanges it scored per second (probes_per_s) and the changes it made. BM_SearchSteps/<rules>:
// the search after the descent for a fixed number of steps; counters give its steps per second.
// Target: with rules (1) at least half the pace without (0), in both.

#include "optimise/improver.h"
#include "optimise/optimiser.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quivra {
namespace {

// The school, with or without rules, made once.
const ScheduleData &school(bool rules)
{
    static const std::unique_ptr<ScheduleData> plain = [] {
        auto d = makeScheduleData();
        generateInstitution(*d, largeInstitution(1));
        return d;
    }();
    static const std::unique_ptr<ScheduleData> ruled = [] {
        auto d = std::make_unique<ScheduleData>(*plain);
        addGeneratedRules(*d, 2000, 7);
        return d;
    }();
    return rules ? *ruled : *plain;
}

void BM_DescentProbes(benchmark::State &state)
{
    const bool rules = state.range(0) != 0;
    std::unique_ptr<ScheduleData> d;
    OptimiseResult r;
    double seconds = 0;
    std::int64_t probes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d = std::make_unique<ScheduleData>(school(rules));
        OptimiseSettings s;
        s.seed = 5;
        s.maxRounds = 30;
        state.ResumeTiming();
        r = optimise(*d, s);
        seconds += r.seconds;
        probes += r.probes;
    }
    state.counters["rules"] = static_cast<double>(d->rules.list.size());
    state.counters["probes_per_s"] = seconds > 0 ? static_cast<double>(probes) / seconds : 0;
    state.counters["changes"] = r.swaps + r.moves;
    state.counters["soft_before"] = static_cast<double>(r.rulesBefore.total().soft);
    state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
    state.counters["hard_before"] = static_cast<double>(r.rulesBefore.total().hard);
    state.counters["hard_after"] = static_cast<double>(r.rulesAfter.total().hard);
}
BENCHMARK(BM_DescentProbes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SearchSteps(benchmark::State &state)
{
    const bool rules = state.range(0) != 0;
    // The search starts where the descent ended, so the descent runs once, outside the timing.
    auto descended = std::make_unique<ScheduleData>(school(rules));
    OptimiseSettings s;
    s.seed = 5;
    optimise(*descended, s);
    std::unique_ptr<ScheduleData> d;
    OptimiseResult r;
    double seconds = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d = std::make_unique<ScheduleData>(*descended);
        s.maxRounds = 1;
        s.maxSteps = 200000;
        state.ResumeTiming();
        r = optimiseWithBudget(*d, s);
        seconds += r.searchSeconds;
        steps += r.steps;
    }
    state.counters["steps_per_s"] = seconds > 0 ? static_cast<double>(steps) / seconds : 0;
    state.counters["gaps_after"] = r.gapsAfter;
    state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
    state.counters["hard_after"] = static_cast<double>(r.rulesAfter.total().hard);
}
BENCHMARK(BM_SearchSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace quivra
