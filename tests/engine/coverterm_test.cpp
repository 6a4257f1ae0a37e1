// A simulated term of cover on a generated school: about 60 teachers, 12 dated weeks, three
// teachers absent every day and each day covered automatically. Every lesson left open had no
// free suitable teacher, and among teachers of equal contract (the same periods a week) the
// covers given differ by at most 2.

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/textutil.h"
#include "support/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace quivra {
namespace {

TEST(CoverTerm, EveryLessonWithAFreeTeacherIsCoveredAndCoversAreSpreadFairly)
{
    auto d = makeScheduleData();
    InstitutionPlan plan;
    plan.seed = 5;
    plan.periodsPerWeek = 1416; // 60 teachers at 8 bells and 5 days
    plan.weeks = 12;
    plan.days = 5;
    plan.bells = 8;
    const GeneratedInstitution g = generateInstitution(*d, plan);
    ASSERT_EQ(g.teachers, 60);
    d->firstWeekDate = ymdToSerial("20260907");
    d->calendarMode |= 2;

    std::vector<CodeId> teachers;
    for (const CodeId c : resourcesOf(*d)) {
        if (categoryOf(*d, c) == 2)
            teachers.push_back(c);
    }
    ASSERT_EQ(teachers.size(), 60U);

    std::uint32_t seed = 17;
    const auto draw = [&seed](std::uint32_t n) {
        seed = seed * 1664525U + 1013904223U;
        return (seed >> 8) % n;
    };
    int lessons = 0, covered = 0, openWithoutCandidate = 0;
    for (int week = 0; week < 12; ++week) {
        for (int day = 0; day < 5; ++day) {
            const std::int32_t date = d->firstWeekDate + week * 7 + day;
            std::set<CodeId> away;
            while (away.size() < 3)
                away.insert(teachers[draw(static_cast<std::uint32_t>(teachers.size()))]);
            for (const CodeId c : away) {
                Absence a;
                a.code = c;
                a.date = date;
                ASSERT_TRUE(addAbsence(*d, a));
            }
            covered += autoAssignDay(*d, date);
            for (const AffectedLesson &l : affectedLessons(*d, date)) {
                ++lessons;
                if (l.assignment >= 0)
                    continue;
                EXPECT_TRUE(coverCandidates(*d, l).empty())
                    << codeText(*d, l.event) << " on " << coverDateText(date) << " bell "
                    << l.firstBell << " was left open with a free teacher";
                ++openWithoutCandidate;
            }
        }
    }
    EXPECT_EQ(covered + openWithoutCandidate, lessons);

    // Covers given per teacher, grouped by contract.
    std::map<CodeId, int> given;
    for (const CoverTally &t : coverTally(*d, 0, 0))
        given[t.code] = t.given;
    std::map<int, std::vector<int>> byContract;
    for (const CodeId c : teachers)
        byContract[d->codes[c].planned].push_back(given[c]);
    int worst = 0, groups = 0;
    for (const auto &[contract, counts] : byContract) {
        const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
        EXPECT_LE(*high - *low, 2) << "teachers of " << contract << " planned periods";
        worst = std::max(worst, *high - *low);
        groups += counts.size() > 1 ? 1 : 0;
        std::cout << "contract " << contract << ": " << counts.size() << " teachers, covers "
                  << *low << ".." << *high << '\n';
    }
    std::cout << "term: " << lessons << " lessons to cover, " << covered << " covered, "
              << openWithoutCandidate << " without a free teacher; " << byContract.size()
              << " contracts (" << groups << " shared by two teachers or more), widest spread "
              << worst << '\n';
}

} // namespace
} // namespace quivra
