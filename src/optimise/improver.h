#pragma once

// The search that uses an optimisation's whole time budget.
//
// The optimiser's descent stops at the first timetable where no single move or swap lowers the
// weighted gaps. With a time limit, optimiseWithBudget goes on from there until the time is up or
// no gap is left, one week at a time, with a late-acceptance search: a step mostly rebuilds a day
// of a timetable that has gaps (its blocks come out, with those of another day of a timetable
// they share, and go back one after another where they add fewest gaps, pushing others out where
// they must, until all are back), now and then it moves one block to a free place, exchanges two
// blocks that share a timetable, or pushes blocks out of a place and finds them another. A step
// is kept when the gaps are no higher than now or than a hundred steps ago, so the search can
// cross a ridge; the timetable kept is always the best one seen, so the run never ends worse
// than the descent.
//
// With rules the search weighs the weighted gaps plus the soft rule cost and never takes a step
// that raises the hard amount in total. While a week breaks hard rules it repairs them first:
// half its steps take a block of an event that bears on a broken rule to the best place a move, a
// move whose displaced blocks go to their best free places, or an exchange gives (fewer hard
// amounts, then the lower objective), or take every block of a timetable's day where a broken
// rule is counted to their best free places; a step that lowers the hard amount is kept whatever
// it does to the objective, even where one rule's breach grows as another's falls by more, and
// one that leaves it as it was may trade breaches too (a repair step whatever the objective, for
// 50,000 steps after the hard amount last fell; then repairs come rarer and keep to the
// objective). At no hard amount no breach can grow. The best week is kept by fewer hard amounts
// first. With a step budget (OptimiseSettings::maxSteps) it
// runs that many steps instead of, or within, the time.
//
// The search keeps what the descent keeps: the periods and their allocations, the events that are
// locked (unless included), not chosen, in a conflict, given rooms by hand (unless movePlaced) or
// with a block the length filter leaves out, the bookings, the rooms a manual choice holds, blocks
// no shorter than the filter's shortest, and the day rules of the settings (an event's periods of
// one day in one block of at most maxSeq, and the daily counts within their category's limits). It
// never adds a conflict: every place is checked against all the event's timetables, and the matrix
// and the store take only the best week.

#include "engine/progress.h"
#include "engine/scheduledata.h"
#include "optimise/optimiser.h"
#include "optimise/optimisesettings.h"

namespace quivra {

// The optimiser's run (optimise), then, when s.maxSeconds or s.maxSteps is set and the run ended
// before it without a stop request or a store failure, the search above for the rest of the
// budget. Should the search end worse than the descent, the descent's end is put back. The
// result is the optimiser's with the gaps, statistics and time of the end; `observer` hears of
// better timetables (at most four times a second, and at the end) as Cycle statuses with the
// gaps in total and per category.
OptimiseResult optimiseWithBudget(ScheduleData &d, const OptimiseSettings &s, Progress &progress,
                                  const OptimiseObserver &observer = {});
OptimiseResult optimiseWithBudget(ScheduleData &d, const OptimiseSettings &s);

// Both cores: two independent runs side by side, optimiseWithBudget (or with `descentOnly` the
// descent alone) on `d` with s.seed and, on a second thread, on a copy of `d` made before either
// starts with s.seed + 1. The better end is kept in `d`: fewer hard rule amounts, then the lower
// weighted gaps plus soft cost, the first run's at equal ends (OptimiseResult::seedKept says
// which). Only the first run reports to `progress` and `observer`; a stop request reaches both.
// With a budget of rounds or steps rather than time, the same data and seed give the same end.
OptimiseResult optimiseSideBySide(ScheduleData &d, const OptimiseSettings &s, Progress &progress,
                                  const OptimiseObserver &observer = {}, bool descentOnly = false);
OptimiseResult optimiseSideBySide(ScheduleData &d, const OptimiseSettings &s);

} // namespace quivra
