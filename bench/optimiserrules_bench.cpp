// The optimiser's pace with a full rule set against none, on the largest generated school (about
// 1,400 periods a week, two weeks) with about 2,000 generated rules of every time kind.
//
// BM_DescentProbes/<rules>: the descent for a fixed number of rounds; counters give the moves and
// exchanges it scored per second of processor time (probes_per_cpu_s) and the changes it made.
// BM_SearchSteps/<rules>: the search after one round of the descent for a fixed number of steps;
// counters give its steps per second of processor time.
// Target: with rules (1) at least half the pace without (0), in both.

#include "optimise/improver.h"
#include "optimise/optimiser.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <benchmark/benchmark.h>

#include <ctime>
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

// Processor time of the calling thread: the machine may be busy with other work, which stretches
// the clock but not this.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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
        const double started = threadSeconds();
        r = optimise(*d, s);
        seconds += threadSeconds() - started;
        probes += r.probes;
    }
    state.counters["rules"] = static_cast<double>(d->rules.list.size());
    state.counters["probes_per_cpu_s"] = seconds > 0 ? static_cast<double>(probes) / seconds : 0;
    state.counters["changes"] = r.swaps + r.moves;
    state.counters["soft_before"] = static_cast<double>(r.rulesBefore.total().soft);
    state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
    state.counters["hard_before"] = static_cast<double>(r.rulesBefore.total().hard);
    state.counters["hard_after"] = static_cast<double>(r.rulesAfter.total().hard);
}
BENCHMARK(BM_DescentProbes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// One round of the descent leaves gaps for the search; its processor time, measured apart, is
// taken out of the whole run's.
void BM_SearchSteps(benchmark::State &state)
{
    const bool rules = state.range(0) != 0;
    OptimiseSettings s;
    s.seed = 5;
    s.maxRounds = 1;
    double descent = 0;
    {
        auto d = std::make_unique<ScheduleData>(school(rules));
        const double started = threadSeconds();
        optimise(*d, s);
        descent = threadSeconds() - started;
    }
    s.maxSteps = 100000;
    std::unique_ptr<ScheduleData> d;
    OptimiseResult r;
    double seconds = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d = std::make_unique<ScheduleData>(school(rules));
        state.ResumeTiming();
        const double started = threadSeconds();
        r = optimiseWithBudget(*d, s);
        seconds += threadSeconds() - started - descent;
        steps += r.steps;
    }
    state.counters["steps_per_cpu_s"] = seconds > 0 ? static_cast<double>(steps) / seconds : 0;
    state.counters["gaps_after"] = r.gapsAfter;
    state.counters["soft_after"] = static_cast<double>(r.rulesAfter.total().soft);
    state.counters["hard_after"] = static_cast<double>(r.rulesAfter.total().hard);
}
BENCHMARK(BM_SearchSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace quivra
