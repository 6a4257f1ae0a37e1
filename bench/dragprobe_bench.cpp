// The Timetables view while a block is dragged, on the largest generated school with its full
// rule set (about 2,000 rules of every time kind): the map of every start cell of the block (a
// clash, a hard rule broken, a soft cost or free), worked out once as the drag begins, and the
// probe under the mouse with every rule it breaks named. The same map without rules for
// comparison. Target: the map with rules under 50 ms.

#include "commands/timetables/rulefit.h"
#include "commands/timetables/timetablemoves.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <memory>

namespace quivra {
namespace {

// The session on week 1 with the master and block whose event has the most free cells: the
// map then weighs the rules at the most start cells.
struct School
{
    std::unique_ptr<ScheduleData> d = makeScheduleData();
    TimetablesSession s;
    MasterBlock block;
    int rules = 0;

    explicit School(bool withRules)
    {
        generateInstitution(*d, largeInstitution(1));
        if (withRules)
            rules = addGeneratedRules(*d, 2000, 7);
        s.open(*d, 1);
        const int days = s.matrix().usedDays(), bells = s.matrix().usedBells();
        int best = -1;
        CodeId master = 0;
        for (int row = 1; row <= s.matrix().rowCount(); ++row) {
            s.setMaster(s.matrix().resourceOfRow(row));
            MasterBlock first;
            for (int day = 1; day <= days && !first; ++day)
                for (int bell = 1; bell <= bells && !first; ++bell)
                    first = blockAt(*d, s, day, bell);
            if (!first)
                continue;
            const FreeCells f = s.scoresOf(*d, first.event);
            int cells = 0;
            for (int day = 1; day <= days; ++day)
                for (int bell = 1; bell <= bells; ++bell)
                    cells +=
                        f.score[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)] > 0
                            ? 1
                            : 0;
            if (cells > best) {
                best = cells;
                block = first;
                master = s.master();
            }
        }
        s.setMaster(master);
        s.setEvent(block.event);
    }
};

School &school(bool withRules)
{
    static School with(true);
    static School without(false);
    return withRules ? with : without;
}

void BM_DragMap(benchmark::State &state)
{
    School &sc = school(state.range(0) != 0);
    int hard = 0, soft = 0, free = 0;
    for (auto _ : state) {
        const DropMap map = dropMap(*sc.d, sc.s, sc.block);
        benchmark::DoNotOptimize(map);
        hard = soft = free = 0;
        for (int day = 1; day <= sc.s.matrix().usedDays(); ++day)
            for (int bell = 1; bell <= sc.s.matrix().usedBells(); ++bell) {
                const DropKind k =
                    map[static_cast<std::size_t>(day)][static_cast<std::size_t>(bell)].kind;
                hard += k == DropKind::HardRule ? 1 : 0;
                soft += k == DropKind::SoftCost ? 1 : 0;
                free += k == DropKind::Free ? 1 : 0;
            }
    }
    state.counters["rules"] = sc.rules;
    state.counters["rows"] = sc.s.matrix().rowCount();
    state.counters["hard"] = hard;
    state.counters["soft"] = soft;
    state.counters["free"] = free;
}
BENCHMARK(BM_DragMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The probe under the mouse at every start cell in turn, with the rules it breaks named.
void BM_DragOverOneSlot(benchmark::State &state)
{
    School &sc = school(true);
    const int days = sc.s.matrix().usedDays();
    const int bells = sc.s.matrix().usedBells() - sc.block.length + 1;
    int k = 0;
    for (auto _ : state) {
        const int day = k / bells % days + 1, bell = k % bells + 1;
        benchmark::DoNotOptimize(dragOver(*sc.d, sc.s, sc.block, day, bell));
        ++k;
    }
}
BENCHMARK(BM_DragOverOneSlot)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quivra
