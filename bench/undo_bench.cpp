// The undo history: one step (the snapshot before a command, the one after it, compressing and
// holding them) and its Undo on a data set at every capacity; and 1,000 ordinary edits of the
// demo held as steps, with the memory the history takes for them.

#include "benchdata.h"

#include "commands/undohistory.h"
#include "engine/codeedits.h"
#include "engine/totals.h"
#include "files/datafile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace quivra;

// One recorded command that renames a code, then Undo: what a user waits for after a command
// and after Ctrl+Z on the largest data set the stores hold.
// The largest data set, settled as an opened file is.
std::unique_ptr<ScheduleData> fullSettledDataSet()
{
    auto d = benchdata::fullDataSet(4711, 160);
    settleDerivedFields(*d);
    return d;
}

void BM_StepAndUndoOnFullDataSet(benchmark::State &state)
{
    auto d = fullSettledDataSet();
    UndoHistory history;
    history.reset(*d);
    int i = 0;
    for (auto _ : state) {
        history.begin(*d);
        setCodeName(*d, 1, "Step " + std::to_string(++i));
        history.commit(*d, "Rename");
        if (!history.undo(*d))
            state.SkipWithError("undo failed");
    }
    state.counters["held KB"] = static_cast<double>(history.bytesHeld()) / 1024.0;
}
BENCHMARK(BM_StepAndUndoOnFullDataSet)->Unit(benchmark::kMillisecond);

// Jumps in the Undo history on the largest data set, around three states (before two steps,
// after them, between them) so that each jump reads its state back from the compressed form:
// the time of one jump.
void BM_JumpInTheHistoryOnFullDataSet(benchmark::State &state)
{
    auto d = fullSettledDataSet();
    UndoHistory history;
    history.reset(*d);
    for (const char *name : {"One", "Two"}) {
        history.begin(*d);
        setCodeName(*d, 1, name);
        history.commit(*d, "Rename");
    }
    std::size_t position = 2;
    for (auto _ : state) {
        position = (position + 1) % 3;
        if (!history.jumpTo(*d, position))
            state.SkipWithError("jump failed");
    }
}
BENCHMARK(BM_JumpInTheHistoryOnFullDataSet)->Unit(benchmark::kMillisecond);

// 1,000 edits of the demo, each a step (a name, a colour, PLANNED of one of its events): the
// time for all of them and the bytes the history holds afterwards.
void BM_ThousandEditsOfTheDemo(benchmark::State &state)
{
    auto demo = makeScheduleData();
    if (!readDataFile(QUIVRA_DEMO_FILE, *demo)) {
        state.SkipWithError("no demo file");
        return;
    }
    std::size_t held = 0;
    for (auto _ : state) {
        auto d = std::make_unique<ScheduleData>(*demo);
        UndoHistory history;
        history.reset(*d);
        for (int i = 0; i < 1000; ++i) {
            const auto c = static_cast<CodeId>(1 + i % d->codeCount);
            history.begin(*d);
            if (i % 3 == 0)
                setCodeName(*d, c, "Edit " + std::to_string(i));
            else if (i % 3 == 1)
                setCodeColour(*d, c, 0x101010 + i);
            else
                setCodePlanned(*d, c, 1 + i % 7);
            history.commit(*d, "Edit");
        }
        held = history.bytesHeld();
        benchmark::DoNotOptimize(held);
    }
    state.counters["held MB"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ThousandEditsOfTheDemo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
