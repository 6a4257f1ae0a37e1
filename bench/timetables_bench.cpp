// The Timetables view on the largest generated school (benchdata.h: 8191 codes, 40 weeks, a
// full lecture store): what the view works out when it is refreshed after a change made
// elsewhere (the week matrix rebuilt, the master's event list, the current event's free cells
// and the master's week timetable), the same with every cell display option on (the master's
// cells with their marks: indicators, move and swap options, gap picture), one probe while a
// block is dragged over a slot, and a double-click that places a period of the current event
// and one that takes it out again, as the view runs them, on the same school with 1000 lecture
// entries to spare (the derived fields settled once per change: the "settles" counter).

#include "benchdata.h"

#include "commands/timetables/blockinganalysis.h"
#include "commands/timetables/timetablecommands.h"
#include "commands/timetables/timetabledisplay.h"
#include "commands/timetables/timetablehistory.h"
#include "commands/timetables/timetablemoves.h"
#include "engine/conflicts.h"
#include "engine/totals.h"
#include "ui/scripteddialogs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quivra;

ScheduleData &school()
{
    static const std::unique_ptr<ScheduleData> d = benchdata::fullDataSet(20261211, 160);
    return *d;
}

// The session on week 3 with the master of the busiest row and its first event.
struct Fixture
{
    TimetablesSession s;
    MasterBlock block;

    explicit Fixture(ScheduleData &d)
    {
        s.open(d, 3);
        int best = 0;
        for (int row = 1; row <= s.matrix().rowCount(); ++row) {
            int cells = 0;
            for (int day = 1; day <= s.matrix().usedDays(); ++day)
                cells += std::popcount(s.matrix().eventMask(row, day));
            if (cells > best) {
                best = cells;
                s.setMaster(s.matrix().resourceOfRow(row));
            }
        }
        for (int day = 1; day <= s.matrix().usedDays() && !block; ++day)
            for (int bell = 1; bell <= s.matrix().usedBells() && !block; ++bell)
                block = blockAt(d, s, day, bell);
        s.setEvent(block.event);
    }
};

void BM_TimetablesRefresh(benchmark::State &state)
{
    ScheduleData &d = school();
    Fixture f(d);
    for (auto _ : state) {
        f.s.invalidate();
        f.s.ensure(d, 3);
        const auto lines = timetableEvents(d, f.s);
        const FreeCells scores = f.s.scoresOf(d, f.s.event());
        WeekTimetable master;
        weekTimetableOf(d, f.s.master(), 3, master, true);
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(&scores);
        benchmark::DoNotOptimize(&master);
    }
    state.counters["rows"] = f.s.matrix().rowCount();
}
BENCHMARK(BM_TimetablesRefresh)->Unit(benchmark::kMillisecond);

void BM_TimetablesRefreshAllOptions(benchmark::State &state)
{
    ScheduleData &d = school();
    Fixture f(d);
    f.s.clickCell(d, f.block.day, f.block.bell);
    CellDisplayOptions options;
    options.bits = (1u << CellOptionItems) - 1;
    options.codeMode = ShowCodeAndName;
    auto cells = std::make_unique<TimetableCells>();
    int marks = 0;
    for (auto _ : state) {
        f.s.invalidate();
        f.s.ensure(d, 3);
        const auto lines = timetableEvents(d, f.s);
        fillTimetableCells(d, f.s.master(), 3, options, &f.s, *cells);
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(cells.get());
    }
    for (int day = 1; day <= cells->days; ++day)
        for (int bell = 1; bell <= cells->bells; ++bell)
            marks += cells->at(day, bell).moveStart + (cells->at(day, bell).swapScore > 0);
    state.counters["marks"] = marks;
}
BENCHMARK(BM_TimetablesRefreshAllOptions)->Unit(benchmark::kMillisecond);

void BM_TimetablesDragOver(benchmark::State &state)
{
    ScheduleData &d = school();
    Fixture f(d);
    int day = 1, bell = 1;
    for (auto _ : state) {
        // A different slot each time, as the mouse moves over the grid.
        if (++bell > f.s.matrix().usedBells()) {
            bell = 1;
            day = day % f.s.matrix().usedDays() + 1;
        }
        const DragProbe probe = dragOver(d, f.s, f.block, day, bell);
        benchmark::DoNotOptimize(probe.feasible);
    }
}
BENCHMARK(BM_TimetablesDragOver)->Unit(benchmark::kMillisecond);

// The same school with room in its lecture store, for commands that add entries.
ScheduleData &schoolWithRoom()
{
    static const std::unique_ptr<ScheduleData> d = benchdata::fullDataSet(20261211, 160, 1000);
    return *d;
}

// The current event's first block gives up one period, so a cell of the week is free for it;
// the period goes back when the run ends, so every run starts from the same data set.
struct FreedPeriod
{
    ScheduleData &d;
    Fixture f;
    ScriptedDialogs ui;
    Prompter p{ui};
    int day = 0, bell = 0; // a cell the double-click schedules the event in

    explicit FreedPeriod(ScheduleData &data) : d(data), f(data)
    {
        unscheduleCells(d, f.s, p, CellArea::cell(f.block.day, f.block.bell), true);
        settleDerivedFields(d);
        for (int dd = 1; dd <= f.s.matrix().usedDays() && !day; ++dd)
            for (int bb = 1; bb <= f.s.matrix().usedBells() && !day; ++bb)
                if (classifyDoubleClick(d, f.s, dd, bb) == DoubleClick::Schedule) {
                    day = dd;
                    bell = bb;
                }
    }
    ~FreedPeriod()
    {
        scheduleCells(d, f.s, p, CellArea::cell(f.block.day, f.block.bell));
        settleDerivedFields(d);
    }
};

void BM_TimetablesDoubleClickPlacement(benchmark::State &state)
{
    FreedPeriod run(schoolWithRoom());
    if (!run.day) {
        state.SkipWithError("no free cell for the current event");
        return;
    }
    const auto click = [&](ScheduleData &data, TimetablesSession &s, Prompter &q) {
        return doubleClick(data, s, q, run.day, run.bell);
    };
    const std::uint32_t before = run.d.settleRuns;
    std::int64_t clicks = 0;
    for (auto _ : state) {
        // One click places the period, the next takes it out again.
        const TimetableOutcome placed = runTimetablesCommand(run.d, run.f.s, run.p, click);
        const TimetableOutcome removed = runTimetablesCommand(run.d, run.f.s, run.p, click);
        if (!placed.changed || !removed.changed) {
            state.SkipWithError("the double-click changed nothing");
            return;
        }
        clicks += 2;
    }
    state.counters["settles"] =
        double(run.d.settleRuns - before) / double(std::max<std::int64_t>(clicks, 1));
}
BENCHMARK(BM_TimetablesDoubleClickPlacement)->Unit(benchmark::kMillisecond);

} // namespace
