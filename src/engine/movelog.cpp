/*
 * Keeps the ring of undo steps and the counters described in movelog.h. record() stores a step
 * that has been performed and saves in m_recorded everything it replaced, so withdraw() can
 * restore the log exactly. undone() and redone() only move the position after the caller has
 * applied the step. clear(), undone(), redone(), resetActions() and setBookmark() each drop the
 * saved record.
 */
#include "engine/movelog.h"

#include <utility>

namespace quivra {
namespace {

// Cells a step touches, for cellsChanged(). A move or swap changes the block at both ends, so it
// counts 2 * length. A booking toggle counts its listed cells. Schedule, Unschedule and
// ReplaceResource count length.
int cellsOf(const MoveStep &step)
{
    switch (step.type) {
    case StepType::Move:
    case StepType::Swap:
        return 2 * step.length;
    case StepType::ToggleBookings:
        return static_cast<int>(step.cells.size());
    default:
        return step.length;
    }
}

} // namespace

MoveLog::MoveLog() : m_steps(MoveLogCapacity) {}

void MoveLog::clear()
{
    m_first = 0;
    m_position = 0;
    m_size = 0;
    m_bookmark = 0;
    m_recorded.reset();
}

void MoveLog::record(MoveStep step)
{
    // Snapshot taken before anything changes; overwritten is filled in once the slot to be written
    // is known.
    Recorded before{{}, m_first, m_position, m_size, m_bookmark, m_actions, m_lengths, m_cells};
    // Full-ring example: with position 2000 and first 0, first becomes 1 and position becomes
    // 1999. The slot written below is then (1 + 2000 - 1) % 2000 = 0, the one the dropped step
    // held. A bookmark at 0 named the dropped state and becomes -1.
    if (m_position == MoveLogCapacity) {
        // Drop the oldest step; the bookmark keeps naming the same state.
        m_first = (m_first + 1) % MoveLogCapacity;
        --m_position;
        m_bookmark = m_bookmark > 0 ? m_bookmark - 1 : -1;
    }
    // A bookmark on a step about to be discarded would name a state that no longer exists.
    if (m_bookmark > m_position)
        m_bookmark = -1;
    const int type = static_cast<int>(step.type);
    if (step.length >= 1 && step.length <= 32)
        m_lengths |= 1u << (step.length - 1);
    ++m_position;
    m_size = m_position;
    m_cells += cellsOf(step);
    // The slot is found after the position moves; withdraw() writes the old step back into this
    // same slot.
    before.overwritten = std::exchange(at(m_position), std::move(step));
    ++m_actions[static_cast<std::size_t>(type)];
    m_recorded = std::move(before);
}

void MoveLog::withdraw()
{
    if (!m_recorded)
        return;
    Recorded &r = *m_recorded;
    // Must run before m_first and m_position are restored, while at() still resolves to the slot
    // record() wrote.
    at(m_position) = std::move(r.overwritten);
    m_first = r.first;
    m_position = r.position;
    m_size = r.size;
    m_bookmark = r.bookmark;
    m_actions = r.actions;
    m_lengths = r.lengths;
    m_cells = r.cells;
    m_recorded.reset();
}

void MoveLog::undone()
{
    m_recorded.reset();
    // Undo counters sit at type + 7 (8..13). The step is read before the position drops, because
    // undoStep() is the step just undone.
    ++m_actions[static_cast<std::size_t>(static_cast<int>(undoStep().type) + 7)];
    m_cells += cellsOf(undoStep());
    --m_position;
}

void MoveLog::redone()
{
    m_recorded.reset();
    ++m_position;
    // The position moves first, so undoStep() names the step just redone; redo counters sit at
    // type + 14.
    ++m_actions[static_cast<std::size_t>(static_cast<int>(undoStep().type) + 14)];
    m_cells += cellsOf(undoStep());
}

void MoveLog::resetActions()
{
    m_recorded.reset();
    m_actions = {};
    m_lengths = 0;
    m_cells = 0;
}

int MoveLog::actions(int counter) const
{
    // Index 0 and any index out of range read as 0.
    return counter >= 1 && counter < static_cast<int>(m_actions.size())
               ? m_actions[static_cast<std::size_t>(counter)]
               : 0;
}

} // namespace quivra
