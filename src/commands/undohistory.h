#pragma once

// UndoHistory: every change of the data set as a step that can be taken back and done again.
//
// A state of the data set is held as its snapshot (files/datafile.h: the data file's own
// encoding, without the clock's fields) compressed with zstd. A step is the pair of states
// around one command: the state before it and the state after it; consecutive steps share the
// state between them, so a history of n steps holds n + 1 states.
//
// Recording: begin() takes the snapshot before a command, commit() the one after it, and pushes
// a step named after the command only when the two differ; a command that changed nothing
// leaves no step. Commands run inside another command (a view's command a menu item runs)
// belong to the outer one: only the outermost begin/commit pair records. A change made outside
// any recorded command (a drag in a view, a dialog that edits in place) is found the next time
// the history looks at the data set, and becomes a step of its own ("Changes in the views"),
// so Undo never skips it.
//
// Restoring: undo(), redo() and jumpTo() replace the data set with a held state exactly: its
// dump equals the one taken when the state was recorded, current code included. The clock's
// header fields (opened-at, saved-at, editing time) and the session switches that no file holds
// stay as they are: they are not content.
//
// The saved state: the position at which the data set was last unmodified (opened, created or
// saved). Undoing or redoing back to it clears the modified flag; any other position sets it.
// A step pushed while positions ahead of the current one exist drops them (no redo after a new
// change), and with them the saved state when it lay there.
//
// Memory: the compressed states are counted against a budget (DefaultUndoBudget); while the
// history holds more, the oldest steps go (never the newest), and droppedSteps() says how many
// went. reset() forgets everything: opening or creating a file starts a new history.
//
// The change log (files/changelog.h): stepLog() gives the steps done since the history was
// reset, as the data file's log records them: an undone step is no longer in it, a redone one
// is again, and the steps dropped for the budget stay in it.

#include "engine/scheduledata.h"
#include "files/changelog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quivra {

constexpr std::size_t DefaultUndoBudget = std::size_t{256} << 20;

// The budget of the setting: `megabytes` MB.
constexpr std::size_t undoBudgetBytes(int megabytes)
{
    return static_cast<std::size_t>(std::max(megabytes, 1)) << 20;
}

// What a state holds, in the figures a user reads in the history.
struct StateCounts
{
    int codes = 0;
    int lectures = 0;
    std::int32_t scheduled = 0;

    friend bool operator==(const StateCounts &, const StateCounts &) = default;
};

struct UndoStep
{
    std::string name;      // the command ("Duplicate"), or "Changes in the views"
    std::string code;      // the code the command acted on ("MA7A"); empty for none
    int changes = 0;       // codes, entries and notes added, removed or changed (see below)
    std::int64_t when = 0; // seconds since the epoch, from the clock given to commit()
    StateCounts before;
    StateCounts after;
};

// How a step reads in the menu and the history: the command with the code it acted on
// ("Duplicate \"MA7A\""), or with its number of changes when it named none
// ("Optimise timetables (312 changes)"), or the bare command when neither is known.
//
// A change is one code, one lecture entry or one comment or memo that the step added, removed
// or altered: an entry moved to another slot is one change, a code copied with its 12 entries
// 13. Derived figures (allocated and scheduled counts) and renumbering count for nothing.
std::string stepTitle(const UndoStep &step);

// The name of a step made of changes no recorded command made.
inline constexpr const char *OutsideChangesStep = "Changes in the views";

class UndoHistory
{
public:
    explicit UndoHistory(std::size_t budgetBytes = DefaultUndoBudget);
    ~UndoHistory();
    UndoHistory(const UndoHistory &) = delete;
    UndoHistory &operator=(const UndoHistory &) = delete;

    // Forgets every step; `d` as it stands is the first state, saved when it is unmodified.
    // A command being recorded while the history is reset records nothing.
    void reset(const ScheduleData &d);

    // Around one command. begin() and commit() nest; the outermost pair records. commit()
    // returns true when it pushed a step. `when` stamps the step.
    // `code` names the code the command acted on, as it stood before it; empty for none.
    void begin(const ScheduleData &d);
    bool commit(const ScheduleData &d, const std::string &name, std::int64_t when = 0,
                const std::string &code = {});
    bool recording() const { return m_depth > 0; }

    // Take back the step before the current position, do again the one after it, or go to
    // `position` (0: before the first step held, steps().size(): after the last). False, with
    // the data set untouched, when there is no such step, while a command is being recorded,
    // or when a held state cannot be read back.
    bool undo(ScheduleData &d);
    bool redo(ScheduleData &d);
    bool jumpTo(ScheduleData &d, std::size_t position);

    bool canUndo() const { return m_depth == 0 && m_position > 0; }
    bool canRedo() const { return m_depth == 0 && m_position < m_steps.size(); }
    // The steps held, oldest first, and how many of them are done.
    std::vector<UndoStep> steps() const;
    std::size_t position() const { return m_position; }
    // The name of the step Undo or Redo would take; empty when there is none.
    std::string undoName() const;
    std::string redoName() const;
    // The same as stepTitle() gives it: "Duplicate \"MA7A\"".
    std::string undoTitle() const;
    std::string redoTitle() const;

    // Bytes the compressed states take, and the budget they are held to. A smaller budget
    // drops the oldest steps at once.
    std::size_t bytesHeld() const;
    std::size_t budget() const { return m_budget; }
    void setBudget(std::size_t bytes);
    // Steps dropped for the budget since the last reset.
    int droppedSteps() const { return m_dropped; }
    // Whether the position the data set was last saved at is still in the history.
    bool savedStateHeld() const { return m_saved >= 0; }
    // Whether the data set is at that position: unmodified.
    bool atSavedState() const { return m_saved == static_cast<std::ptrdiff_t>(m_position); }

    // Takes any change made since the history last looked as a step of its own (see above).
    // Returns true when there was one.
    bool catchUp(const ScheduleData &d, std::int64_t when = 0);

    // The steps done since the last reset, oldest first, for the change log.
    ChangeLog stepLog() const;

private:
    struct Marks
    {
        CodeId currentCode = 0;
        CodeId currentEvent = 0;
        CodeId lockOthersResource = 0;
        // The header's clock (saved at, opened at, editing time) and the version the data was
        // read in: kept across ordinary steps, replaced with a step that replaced them.
        std::array<std::int32_t, 7> clock{};
    };
    struct State;
    // What a state holds in codes, entries and notes, as sorted hashes: two states' difference
    // is the number of changes of the step between them.
    struct Print
    {
        std::vector<std::uint64_t> codes;
        std::vector<std::uint64_t> entries;
        std::vector<std::uint64_t> notes;
    };
    static Print printOf(const ScheduleData &d);
    static int changesBetween(const Print &before, const Print &after);
    struct Entry
    {
        UndoStep step;
        std::shared_ptr<const State> before;
        std::shared_ptr<const State> after;
        ChangeLogEntry log;
    };

    static Marks marksOf(const ScheduleData &d);
    std::shared_ptr<const State> makeState(const std::vector<std::uint8_t> &raw,
                                           const StateCounts &counts, const Marks &marks);
    bool push(const std::string &name, const std::string &code, std::int64_t when,
              const Marks &beforeMarks, std::vector<std::uint8_t> afterRaw, const ScheduleData &d);
    void setTop(std::vector<std::uint8_t> raw, const StateCounts &counts, const Marks &marks,
                std::shared_ptr<const State> state, Print print);
    bool restore(ScheduleData &d, const std::shared_ptr<const State> &state, bool takeClock);
    bool moveTo(ScheduleData &d, std::size_t position);
    void holdBudget();
    void noteSaved(const ScheduleData &d);

    struct Codec;
    std::unique_ptr<Codec> m_codec;
    std::deque<Entry> m_steps;
    // The log of the steps dropped for the budget.
    ChangeLog m_droppedLog;
    std::size_t m_position = 0;
    std::ptrdiff_t m_saved = 0; // -1: the saved state is no longer held
    int m_dropped = 0;
    std::size_t m_budget;

    // The state the data set was at when the history last looked: its raw snapshot, figures
    // and marks, and its held form once there is one.
    std::vector<std::uint8_t> m_topRaw;
    StateCounts m_topCounts;
    Marks m_topMarks;
    std::shared_ptr<const State> m_top;
    Print m_topPrint;
    bool m_topKnown = false;

    // One held state kept whole besides its compressed form, so that stepping to it needs no
    // decoding: the state before the last step recorded (taken when its command began), or the
    // one the last undo, redo or jump left. Its data, snapshot and print; no state when it
    // holds none.
    std::shared_ptr<const State> m_keptState;
    std::unique_ptr<ScheduleData> m_keptData;
    std::vector<std::uint8_t> m_keptRaw;
    Print m_keptPrint;
    // Whether m_keptData is the data set as the current command began.
    bool m_keptAtBegin = false;
    // Where a state is read back into.
    std::unique_ptr<ScheduleData> m_scratch;

    int m_depth = 0;
    bool m_discard = false;
    Marks m_pendingMarks;
    bool m_pendingModified = false; // the flag when the command began
    bool m_savedByCommand = false;
};

// The figures of `d` the history shows.
StateCounts stateCounts(const ScheduleData &d);

} // namespace quivra
