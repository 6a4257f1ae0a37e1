// The rules of the largest generated school (about 2,000 of every time kind) measured over a
// full week: every rule at once, and the change of one move and of one swap. Targets: the week
// under 5 ms, a move under 5 us.

#include "engine/ruleeval.h"
#include "engine/weekmatrix.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <vector>

namespace quivra {
namespace {

// Built once: a large generated institution with 2000 generated rules, its week 1 matrix, an
// evaluator over both, and every event's cells split into blocks of consecutive bells per day.
struct School
{
    std::unique_ptr<ScheduleData> d = makeScheduleData();
    WeekMatrix m;
    std::unique_ptr<RuleEvaluator> eval;
    std::vector<RuleBlock> blocks;
    int rules = 0;

    School()
    {
        generateInstitution(*d, largeInstitution(1));
        rules = addGeneratedRules(*d, 2000, 7);
        m.build(*d, 1);
        // The evaluator is made only after the matrix is built for week 1, since it is given that
        // matrix.
        eval = std::make_unique<RuleEvaluator>(*d, m);
        for (const CodeId e : m.weekEvents()) {
            const MatrixEvent *ev = m.event(e);
            for (int day = 1; day <= MaxDays; ++day) {
                std::uint32_t mask = ev->cells[static_cast<std::size_t>(day)];
                // Each pass takes the lowest run of set bits. For example, bits 1, 2, 4, 5 and 6
                // give a block at bell 2 of length 2, then one at bell 5 of length 3, since bells
                // count from 1.
                while (mask != 0) {
                    const int start = std::countr_zero(mask);
                    const int length = std::countr_one(mask >> start);
                    blocks.push_back({e, day, start + 1, length});
                    mask &= ~(((1U << length) - 1U) << start);
                }
            }
        }
    }
};

// A function-local static, so the setup happens on the first call, is shared by every benchmark
// here, and stays out of the timed loops.
School &school()
{
    static School s;
    return s;
}

void BM_RulesOfTheWeek(benchmark::State &state)
{
    School &s = school();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.eval->cost(s.m));
    state.counters["rules"] = s.rules;
    state.counters["rows"] = s.m.rowCount();
    // Counted once more outside the loop, so the counters report the hard and soft totals.
    const RuleCost cost = s.eval->cost(s.m);
    state.counters["hard"] = static_cast<double>(cost.hard);
    state.counters["soft"] = static_cast<double>(cost.soft);
}
BENCHMARK(BM_RulesOfTheWeek)->Unit(benchmark::kMillisecond);

void BM_ViolationsOfTheWeek(benchmark::State &state)
{
    School &s = school();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.eval->violations(s.m));
    state.counters["violations"] = static_cast<double>(s.eval->violations(s.m).size());
}
BENCHMARK(BM_ViolationsOfTheWeek)->Unit(benchmark::kMillisecond);

// Every block in turn, to the next day at its own bells.
void BM_ChangeOfAMove(benchmark::State &state)
{
    School &s = school();
    const int days = s.m.usedDays();
    std::size_t k = 0;
    for (auto _ : state) {
        const RuleBlock &b = s.blocks[k];
        // The day wraps around: with 5 days, day 5 moves to day 1 and day 2 to day 3.
        const RuleBlock to{b.event, b.day % days + 1, b.bell, b.length};
        benchmark::DoNotOptimize(s.eval->moveDelta(s.m, b, to));
        k = (k + 1) % s.blocks.size();
    }
}
BENCHMARK(BM_ChangeOfAMove)->Unit(benchmark::kMicrosecond);

void BM_ChangeOfASwap(benchmark::State &state)
{
    School &s = school();
    std::size_t k = 0;
    const std::size_t n = s.blocks.size();
    for (auto _ : state) {
        // The partner index is spread over the blocks: with n = 10, k = 0 pairs with 3 and k = 1
        // with 0.
        benchmark::DoNotOptimize(s.eval->swapDelta(s.m, s.blocks[k], s.blocks[(k * 7 + 3) % n]));
        k = (k + 1) % n;
    }
}
BENCHMARK(BM_ChangeOfASwap)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quivra
