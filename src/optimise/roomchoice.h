#pragma once

// Rooms from a room choice: an event without a room resource whose rules give it a choice of
// rooms (room-choice rules, the home rooms of its resources) gets one room per placed block,
// stored as manual rooms, so every view, report, export and conflict check sees it.
//
// A room is given to a block only when it is free at every period of the block (its own
// timetable and the manual rooms of other events) and seats the event: a room whose name
// carries a capacity tag ("#30") must hold at least the seats the event's other resources carry
// in their tags. Among those, the rooms come in the order of preference (home rooms, then the
// choice in its order); one room free for every block of the event is used for all of them;
// otherwise each block takes the most preferred room, then the one the event already uses, then
// the one that keeps its groups and teachers in the room they are in next to the block.

#include "engine/scheduledata.h"

#include <vector>

namespace quivra {

struct RoomChoiceResult
{
    int events = 0;   // events with a room choice that are placed
    int blocks = 0;   // their placed blocks
    int assigned = 0; // blocks given a room
    int waiting = 0;  // blocks no room of the choice could take (left waiting for a room)
    int missing = 0;  // periods that did not fit in the manual-room store
    std::vector<CodeId> without; // events with a block left waiting, in event-list order
};

// The rooms an event may be given, most preferred first; empty when it has no room choice or
// holds a room resource already.
std::vector<CodeId> roomChoiceOf(const ScheduleData &d, CodeId event);

// How many placed events have a room choice.
int eventsWithRoomChoice(const ScheduleData &d);

// The room choices as the placers keep them: an event that a hard rule gives a choice of rooms
// (a hard room choice, or a hard home room of one of its resources) gets a block only where one
// of those rooms that seats it is free for the whole block. Events whose choice holds no room
// with the seats are not held to it (the health check names them).
class RoomsForPlacing
{
public:
    explicit RoomsForPlacing(const ScheduleData &d);
    bool empty() const { return m_empty; }
    // The rooms event e's blocks may take, most preferred first; null when none is asked.
    const std::vector<CodeId> *roomsOf(CodeId e) const
    {
        return e < m_rooms.size() && !m_rooms[e].empty() ? &m_rooms[e] : nullptr;
    }

private:
    std::vector<std::vector<CodeId>> m_rooms; // by CodeId
    bool m_empty = true;
};

// Chooses again the rooms of every placed event with a room choice: their manual rooms are
// replaced; every other manual room stays as it is. Marks the data set modified when anything
// changed.
RoomChoiceResult chooseRooms(ScheduleData &d);

} // namespace quivra
