#pragma once

// OptimisationSession: the headless logic of the "Optimise timetables" dialog while it is open:
// the settings its pages hold, the tool choice with its refusals and event picker, the limits
// check, the Start!/Stop run of the chosen tool with its status lines and the graph of gaps, and
// the end of a run.
//
// The desktop dialog owns one OptimisationSession while it is open and draws what it exposes; a
// run is synchronous and reports through the Progress port it is given, whose stop request the
// desktop sets from its Stop button (or it calls stop() from a callback); the optimiser's status
// also goes to an observer. Questions go through the ToolDialogue. Nothing here outlives the dialog
// but the data set, the optimiser range and the settings, which the caller writes back.

#include "engine/scheduledata.h"
#include "optimise/completion.h"
#include "optimise/improver.h"
#include "optimise/initialsolution.h"
#include "optimise/optimiser.h"
#include "optimise/optimisesettings.h"
#include "optimise/tools.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quivra {

// Everything the pages hold. The caller loads it from and saves it to the settings file.
struct OptimisationSessionSettings
{
    // Initial solution: the time range (days, bells; its weeks follow the week boxes), block
    // range, repeats, block range source, slot blocks, imitation, exam mode and seed.
    InitialSettings initial;
    // Optimisation: gap weights, methods, stop rules. Its week range, block range, day rules
    // (mode bits 0..1 of initial.mode), locked events, bookings, events and seed are set from the
    // dialog at every start.
    OptimiseSettings optimiser;
    PatternTable patterns;
    bool includeLocked = false;
    bool bookings = false; // "Treat bookings like events"
    // "Complete the timetables": after the initial solution, the completion places what it left
    // by moving the blocks in the way (not with imitation or exam mode, whose rules it does not
    // follow): those the initial solution placed in the same run, and those placed before only
    // with `movePlaced`.
    bool complete = true;
    // "Move periods placed before the run": the completion may move periods that stood before the
    // run, and both the completion and the optimiser events with rooms chosen by hand (whose room
    // choices at the old places are then dropped and counted in the result lines).
    bool movePlaced = false;
};

// The gap graph: series 0 the total, 1..7 the resource categories; each a start value and at most
// MaxPoints points. When full, point 2 is dropped so the first cycle stays in view. Beside the
// gaps, on the same points, the soft cost of every rule kind (rulecosts.h) that has one at the
// start or since, and the hard rules' amount while it is above 0.
struct GapGraph
{
    static constexpr int MaxPoints = 90;
    std::array<std::vector<int>, MaxCategories + 1> series;
    std::array<std::vector<int>, RuleKindCount> kinds;
    std::vector<int> hard;
    int scale = 0;

    void start(int k, int value);
    void add(int k, int value);
    void startKind(int kind, int value);
    void addKind(int kind, int value);
    void addHard(int value);
};

struct SessionRun
{
    Tool tool = Tool::None;
    bool refused = false;
    bool stopped = false;
    std::vector<std::string> lines; // the result list of the Statistics page
    std::vector<CodeId> changed;
    InitialResult initial;       // tool 1
    CompletionResult completion; // tool 1 with `complete`
    RuleProposal proposal;       // tool 1 with `complete`, when periods stay unplaced
    ToolRunResult other;         // tools 2 and 3
    OptimiseResult optimised;    // tool 4
    // Tool 4: the "Changed timetables" list, a heading and one line per resource that improved
    // (running number, code and name, improving calls); empty when none changed.
    std::vector<std::string> changedTimetables;
};

// The per-category measures of the timetables of weeks first..last that the optimiser's
// statistics lists show, read from the lecture store: every timetabled resource outside the rooms
// category, each of its weeks with an occupied cell counted once.
TimetableStats timetableStatsOfWeeks(const ScheduleData &d, int first, int last, bool bookings);

class OptimisationSession
{
public:
    OptimisationSession(ScheduleData &d, OptimisationSessionSettings &settings, ToolDialogue &ui);

    Tool tool() const { return m_tool; }
    // The dialog's caption: the tool name once a tool is chosen.
    std::string caption() const;
    std::string startButton() const { return startCaption(m_tool); }
    int helpContext() const { return m_helpContext; }
    bool startAllowed() const { return m_startAllowed; }
    bool running() const { return m_running; }

    // The tool buttons and status lines.
    ToolTotals totals();
    // A tool button: lists rebuilt, patterns learned, refusals (told through the dialogue), then
    // the event picker and the limits check. False when refused.
    bool chooseTool(Tool t);
    // The event picker of the chosen tool: the tool's own last choice checked, or on its first
    // pick every event offered (none for removing periods), never another tool's choice.
    PickOutcome pickEvents();
    // Checks the time and block limits; the label shows the range's first and last slot or the
    // warning. Decides whether Start is allowed.
    bool validateLimits();
    const std::string &limitsLabel() const { return m_limitsLabel; }
    // The week boxes: the optimiser range runs from `from` to the larger of the two.
    void setWeeks(int from, int to);
    // "Select all slots": days and bells in use.
    void selectAllSlots();
    // The "Close" of the Selections page leaves no slot block table selected.
    void closeSelections() { m_settings.initial.blockSlotsNum = 0; }

    // Start: runs the chosen tool over the marked events, shown through `progress` (the tool's
    // steps and status, its stop request). The optimiser's status goes to `observer` (may be
    // empty) after the session's own lines and graph took it.
    SessionRun start(Progress &progress, const OptimiseObserver &observer = {});
    // The same with nobody watching.
    SessionRun start();
    // Stop: the run ends at its next check.
    void stop() { m_stop = true; }

    // The line beside the progress bar, and the optimiser's status lines.
    const std::string &progressLine() const { return m_progressLine; }
    const std::string &statusLine() const { return m_statusLine; }
    // " Initially: 12" and " Now: 9 Change: -3 Change(%): -25.0%": the gaps of the weighed
    // categories, each gap counted once.
    const std::string &initialLine() const { return m_initialLine; }
    const std::string &changeLine() const { return m_changeLine; }
    // The rules beside the gaps: the soft cost now and at the start, the hard amount, and the
    // soft cost of every kind that has one (" Rules: soft 120 (start 180), hard 0; slots 40,
    // days-per-week 80"); empty when the data set states no rule.
    const std::string &rulesLine() const { return m_rulesLine; }
    const GapGraph &graph() const { return m_graph; }
    // The statistics lists of the optimiser (gaps, day length range, first and last slot range
    // per category) at the start of its run and now: taken when the run starts, refreshed after
    // the cycles over the weeks while it runs (at most a fifth of the time goes to them), and the
    // run's own at its end.
    const TimetableStats &statsBefore() const { return m_statsBefore; }
    const TimetableStats &statsNow() const { return m_statsNow; }

    UnscheduledOutline showUnscheduled();

private:
    class RunProgress;
    void noteStatus(const OptimiseStatus &s);
    void noteRules(const OptimiseStatus &s);
    void noteChangedTimetables(SessionRun &run);
    void complete(const InitialSettings &s, const PlacedCells *placedBefore, Progress &progress,
                  SessionRun &run);

    ScheduleData &m_d;
    OptimisationSessionSettings &m_settings;
    ToolDialogue &m_ui;
    Tool m_tool = Tool::None;
    // What each tool's picker was given last while the dialog is open; the next pick of the same
    // tool starts from it.
    std::array<std::optional<std::vector<CodeId>>, 5> m_picked;
    int m_helpContext = 2300;
    bool m_startAllowed = false;
    bool m_running = false;
    std::atomic<bool> m_stop = false;
    std::string m_limitsLabel;
    std::string m_progressLine;
    std::string m_statusLine;
    std::string m_changeLine;
    std::string m_initialLine;
    std::string m_rulesLine;
    GapGraph m_graph;
    TimetableStats m_statsBefore;
    TimetableStats m_statsNow;
    // The optimiser's weeks and bookings while it runs, and the cost of the last count.
    int m_statsFirst = 0;
    int m_statsLast = 0;
    bool m_statsBookings = false;
    double m_statsAt = -1;  // run seconds when the lists were last counted; -1: not yet
    double m_statsCost = 0; // seconds the last count took
};

} // namespace quivra
