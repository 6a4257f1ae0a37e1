/*
 * Builds the dated cover-layer school on a FixtureBuilder and gives the serial day of its first
 * week, so that tests and the school's calendar work from one value.
 */
#include "support/coverfixture.h"

#include "engine/textutil.h"
#include "support/fixture.h"

namespace quivra {

std::int32_t coverMonday()
{
    return ymdToSerial("20260907");
}

std::unique_ptr<ScheduleData> coverSchool()
{
    auto d = makeScheduleData();
    // Each letter:name pair ends with '$', and the order gives groups category 1, teachers 2,
    // rooms 3 and subjects 4.
    d->resourceCategories.assign("G:Groups$T:Teachers$R:Rooms$S:Subjects$");
    FixtureBuilder f(*d);
    f.calendar(2, 5, 6);
    f.resources('G', {"7A", "7B", "8A"})
        .resources('T', {"ANN", "BRC", "CID", "DEE", "EVA"})
        .resources('R', {"R1", "R2", "R3"})
        .resources('S', {"EN", "MA"});
    f.event("EN7A", {"7A", "ANN", "R1", "EN"}, 2).allocate("EN7A", 1, 2, 2);
    f.event("EN7B", {"7B", "BRC", "R2", "EN"}, 1).allocate("EN7B", 1, 2, 1);
    f.event("MA7A", {"7A", "CID", "R3", "MA"}, 1).allocate("MA7A", 1, 2, 1);
    f.event("MA7B", {"7B", "ANN", "R2", "MA"}, 1).allocate("MA7B", 1, 2, 1);
    f.event("EN8A", {"8A", "DEE", "R3", "EN"}, 1).allocate("EN8A", 1, 2, 1);
    f.place("EN7A", 1, 1, 1, 2).place("EN7B", 1, 1, 1, 1).place("MA7A", 1, 1, 2, 2);
    f.place("MA7B", 1, 1, 4, 4).place("EN8A", 1, 1, 4, 4);
    f.book("EVA", 1, 1, 1, 2);
    // Ties the first week to the same serial that coverMonday returns, so date checks in tests can
    // compare against coverMonday directly.
    d->firstWeekDate = coverMonday();
    d->calendarMode |= 2;
    f.finish();
    return d;
}

} // namespace quivra
