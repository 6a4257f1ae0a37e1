/*
 * Answers the questions a week search asks before it starts. distinctRows reduces one event's rows
 * to a sorted set. The other three functions each walk the manual room triples
 * 1..manualTripleCount(d), and each applies its own filter on week, event and room.
 */
#include "optimise/weekcells.h"

#include "engine/manualrooms.h"
#include "engine/weekstore.h"

#include <algorithm>

namespace quivra {

std::vector<std::uint16_t> distinctRows(const MatrixEvent &ev)
{
    std::vector<std::uint16_t> rows(ev.rows.begin(), ev.rows.end());
    // Sorting first lets unique drop every repeat, and erase then drops the empty row: rows
    // {3,0,3,1} give {1,3}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase(rows, std::uint16_t{0});
    return rows;
}

std::vector<CodeId> manualRoomEvents(const ScheduleData &d, const WeekMatrix &m)
{
    std::vector<CodeId> events;
    const int triples = manualTripleCount(d);
    for (int k = 1; k <= triples; ++k) {
        const ManualTriple t = manualTriple(d, k);
        // No duplicates are removed, so an event with several triples in this week appears once
        // per triple.
        if (t.event > 0 && t.event <= MaxCodes && manualWeek(t.slot) == m.week())
            events.push_back(t.event);
    }
    return events;
}

int holdManualRooms(const ScheduleData &d, WeekMatrix &m)
{
    int held = 0;
    const int triples = manualTripleCount(d);
    for (int k = 1; k <= triples; ++k) {
        const ManualTriple t = manualTriple(d, k);
        if (t.room == 0 || manualWeek(t.slot) != m.week() || !validCode(d, t.event))
            continue;
        const int row = m.rowOf(t.room);
        const int day = manualDay(t.slot), bell = manualBell(t.slot);
        // A cell outside the used days or bells, or one already holding anything, is skipped and
        // not counted, so an existing entry is never overwritten.
        if (row == 0 || day < 1 || day > m.usedDays() || bell < 1 || bell > m.usedBells() ||
            m.cell(row, day, bell) != 0)
            continue;
        // The cell carries the room's own word with LectureBookingBit set and 0 as its second
        // part, which marks it as a booking of that room.
        m.setCell(row, day, bell,
                  makeCell(static_cast<std::uint16_t>(ownWord(d, t.room) | LectureBookingBit), 0));
        ++held;
    }
    return held;
}

int manualRoomAssignments(const ScheduleData &d)
{
    int n = 0;
    const int triples = manualTripleCount(d);
    for (int k = 1; k <= triples; ++k) {
        const ManualTriple t = manualTriple(d, k);
        // A room is not required here: a triple counts when its week, day and bell are all
        // positive and its event code is a valid event.
        if (manualWeek(t.slot) > 0 && manualDay(t.slot) > 0 && manualBell(t.slot) > 0 &&
            validCode(d, t.event) && d.codes[t.event].isEvent())
            ++n;
    }
    return n;
}

} // namespace quivra
