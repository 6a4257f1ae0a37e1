// Cover proposals on the largest generated school: the lessons five absent teachers miss on one
// day with the ranked candidates of each, and the automatic assignment of that day. Target: the
// proposals under 1 s.

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/textutil.h"
#include "support/generator.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quivra {
namespace {

struct School
{
    std::unique_ptr<ScheduleData> d = makeScheduleData();
    std::int32_t date = ymdToSerial("20260908"); // the Tuesday of the first week
    int teachers = 0;

    School()
    {
        generateInstitution(*d, largeInstitution(11));
        d->firstWeekDate = ymdToSerial("20260907");
        d->calendarMode |= 2;
        int absent = 0;
        for (const CodeId c : resourcesOf(*d)) {
            if (categoryOf(*d, c) != 2)
                continue;
            ++teachers;
            if (absent < 5 && teachers % 7 == 1) {
                Absence a;
                a.code = c;
                a.date = date;
                if (addAbsence(*d, a))
                    ++absent;
            }
        }
    }
};

School &school()
{
    static School s;
    return s;
}

void BM_CoverProposalsOfADay(benchmark::State &state)
{
    School &s = school();
    int lessons = 0, candidates = 0;
    for (auto _ : state) {
        lessons = candidates = 0;
        for (const AffectedLesson &l : affectedLessons(*s.d, s.date)) {
            ++lessons;
            candidates += static_cast<int>(coverCandidates(*s.d, l).size());
        }
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["teachers"] = s.teachers;
    state.counters["lessons"] = lessons;
    state.counters["candidates"] = candidates;
}
BENCHMARK(BM_CoverProposalsOfADay)->Unit(benchmark::kMillisecond);

void BM_CoverAutomaticDay(benchmark::State &state)
{
    School &s = school();
    for (auto _ : state) {
        s.d->cover.assignments.clear();
        benchmark::DoNotOptimize(autoAssignDay(*s.d, s.date));
    }
}
BENCHMARK(BM_CoverAutomaticDay)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quivra
