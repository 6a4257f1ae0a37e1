#pragma once

// What the tests of the Weeks view's commands share: a data set each test builds, scripted
// dialogs, and an event's week allocation looked up by its code.

#include "engine/codetable.h"
#include "engine/lecturestore.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quivra::testing {

class WeeksTest : public ::testing::Test
{
public:
    WeeksTest() : d(makeScheduleData()), p(ui) {}

    CodeId id(std::string_view code) const { return findCode(*d, code); }
    WeekAllocation load(std::string_view code) const
    {
        WeekAllocation wa;
        loadWeekAllocation(*d, id(code), wa);
        return wa;
    }

    // Fills the lecture store until only `spare` entries are left free: table bookings of filler
    // rooms Z1, Z2 ... (added here, used by no event) in weeks first..last, every booking a
    // different block, so no tidying of the store frees room.
    void fillStore(int first, int last, int spare = 0)
    {
        FixtureBuilder f(*d);
        const SlotCoding &k = d->coding;
        const int days = d->calendarRange.endDay, bells = d->calendarRange.endBell;
        for (int z = 1; d->lectureCount < MaxLectures - spare; ++z) {
            const std::string room = "Z" + std::to_string(z);
            f.resources('R', {room});
            const auto word = static_cast<std::uint16_t>(id(room) | LectureBookingBit);
            for (int w1 = first; w1 <= last; ++w1)
                for (int w2 = w1; w2 <= last; ++w2)
                    for (int d1 = 1; d1 <= days; ++d1)
                        for (int d2 = d1; d2 <= days; ++d2)
                            for (int b1 = 1; b1 <= bells; ++b1)
                                for (int b2 = b1; b2 <= bells; ++b2) {
                                    if (d->lectureCount >= MaxLectures - spare)
                                        continue;
                                    const int i = ++d->lectureCount;
                                    d->lectureWord[i] = word;
                                    d->lectureStart[i] = k.pack(w1, d1, b1);
                                    d->lectureEnd[i] = k.pack(w2, d2, b2);
                                    d->bookingKind[i] = 1;
                                }
        }
        f.finish();
    }

    std::unique_ptr<ScheduleData> d;
    ScriptedDialogs ui;
    Prompter p;
};

} // namespace quivra::testing
