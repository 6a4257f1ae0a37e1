/*
 * Runs tidy on small fixture data sets and checks what it reports and leaves in the store. Each
 * test builds its calendar, resources, events and placed blocks with FixtureBuilder, calls finish,
 * and then runs tidy. One test joins adjacent blocks and renames a code whose text duplicates
 * another's. One checks that blocks of neighbouring days and weeks become a single block. One
 * checks that the rewritten result reflects whether the entries changed, while the modified flag
 * is left untouched.
 */
#include "engine/tidy.h"

#include "engine/lecturestore.h"
#include "engine/weekstore.h"
#include "support/fixture.h"
#include "weekhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quivra {
namespace {

TEST(TidyTest, MergesBlocksAndRenamesDuplicateCodes)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(4, 5, 8).resources('T', {"T1"}).event("E1", {"T1"}, 20).event("E2", {"T1"}, 1);
    // Week 1 day 1 gets bell 1 and bells 2..3, two adjacent blocks that tidy joins into one entry.
    f.allocate("E1", 1, 1, 3).place("E1", 1, 1, 1, 1).place("E1", 1, 1, 2, 3);
    f.finish();
    // Gives E2 the same text as E1, so tidy must rename one of them while keeping the code count
    // at 3.
    d->codes[f.id("E2")].code.assign("E1");
    const TidyResult r = tidy(*d);
    EXPECT_EQ(r.lecturesAfter, r.lecturesBefore - 1);
    EXPECT_EQ(r.renamedDuplicates, 1);
    EXPECT_EQ(d->codeCount, 3);
    EXPECT_NE(d->codes[3].code.view(), "E1");
    EXPECT_EQ(cellsIn(*d, 2, 1), 3);
}

TEST(TidyTest, JoinsBlocksOfNeighbouringDays)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(4, 5, 8).resources('T', {"T1"}).event("E1", {"T1"}, 20);
    // In each of weeks 1 and 2, days 1 and 2 get bells 1..2, which can join into one block
    // spanning both weeks and both days.
    f.allocate("E1", 1, 2, 4).place("E1", 1, 1, 1, 2).place("E1", 1, 2, 1, 2);
    f.place("E1", 2, 1, 1, 2).place("E1", 2, 2, 1, 2);
    f.finish();
    const TidyResult r = tidy(*d);
    EXPECT_EQ(r.lecturesAfter, 2) << "one week entry and one block of weeks 1-2, days 1-2";
    WeekAllocation wa;
    reloadWeekAllocation(*d, f.id("E1"), wa);
    ASSERT_EQ(wa.timetable.size(), 1u);
    EXPECT_EQ(wa.timetable[0].endDay, 2);
    // 4 placed cells per week, 2 days of 2 bells each.
    EXPECT_EQ(wa.scheduled[1], 4);
    EXPECT_EQ(wa.scheduled[2], 4);
}

// Whether the store was rewritten tells Refresh and Compress that a save would write other
// entries: a store already in blocks is not, and the modified flag is left to the caller.
TEST(TidyTest, SaysWhetherItRewroteTheStore)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(4, 5, 8).resources('T', {"T1"}).event("E1", {"T1"}, 20);
    f.allocate("E1", 1, 1, 3).place("E1", 1, 1, 1, 1).place("E1", 1, 1, 2, 3);
    f.finish();
    // Cleared first so the check below shows that tidy itself never sets the flag.
    d->modified = false;
    EXPECT_TRUE(tidy(*d).rewritten);
    // The second run finds the blocks already joined and leaves the store as it is.
    EXPECT_FALSE(tidy(*d).rewritten) << "the same blocks again";
    EXPECT_FALSE(d->modified);
}

} // namespace
} // namespace quivra
