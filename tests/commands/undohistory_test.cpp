// The undo history on the demo: every kind of change taken back and done again exactly, the
// modified flag following the saved state, nested and outside changes, and the memory budget.

#include "commands/undohistory.h"

#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/totals.h"
#include "files/datafile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace quivra;

namespace {

std::unique_ptr<ScheduleData> demo()
{
    auto d = makeScheduleData();
    const auto read = readDataFile("../../examples/demo.qvf", *d);
    EXPECT_TRUE(read && read->complete);
    return d;
}

CodeId code(const ScheduleData &d, const char *text)
{
    const CodeId c = findCode(d, text);
    EXPECT_NE(c, 0) << text;
    return c;
}

// The lines of two dumps that differ, for a short failure message.
std::string differences(const std::string &expected, const std::string &actual)
{
    std::istringstream a(expected), b(actual);
    std::string la, lb, out;
    int line = 0, shown = 0;
    while (shown < 5 && (std::getline(a, la) || std::getline(b, lb))) {
        if (!std::getline(b, lb))
            lb = "<end>";
        ++line;
        if (la != lb) {
            out += std::to_string(line) + ": " + la + " | " + lb + "\n";
            ++shown;
        }
        la.clear();
    }
    return out;
}

#define EXPECT_DUMP(d, expected)                                                                   \
    do {                                                                                           \
        const std::string actual_ = dumpScheduleData(d);                                           \
        EXPECT_TRUE(actual_ == (expected)) << differences((expected), actual_);                    \
    } while (false)

struct Change
{
    const char *name;
    std::function<void(ScheduleData &)> apply;
};

// One change of each kind of store: a code's fields, the code table (renumbering every store),
// the lecture store, the texts kept with the file, the current code alone with a change.
const Change Changes[] = {
    {"rename", [](ScheduleData &d) { setCodeName(d, code(d, "MA7B"), "Algebra"); }},
    {"colour", [](ScheduleData &d) { setCodeColour(d, code(d, "MA7B"), 9); }},
    {"delete code",
     [](ScheduleData &d) {
         d.currentCode = code(d, "MA7B");
         deleteCode(d, code(d, "MA7B"));
         settleDerivedFields(d);
     }},
    {"clear lectures",
     [](ScheduleData &d) {
         d.lectureCount = 0;
         d.modified = true;
         settleDerivedFields(d);
     }},
    {"texts",
     [](ScheduleData &d) {
         d.description = "Changed";
         d.comments.push_back("a comment");
         d.modified = true;
     }},
    // An import: a data set of its own, with its own clock and no version read.
    {"replaced",
     [](ScheduleData &d) {
         d.header.savedDay = d.header.savedTicks = d.header.openedDay = d.header.openedTicks = 0;
         d.header.versionRead = 0;
         d.description = "Imported";
         d.modified = true;
     }},
};

class UndoHistoryTest : public ::testing::TestWithParam<Change>
{
};

} // namespace

TEST_P(UndoHistoryTest, UndoAndRedoRestoreTheDumpsExactly)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    const std::string before = dumpScheduleData(*d);

    history.begin(*d);
    GetParam().apply(*d);
    ASSERT_TRUE(history.commit(*d, GetParam().name));
    const std::string after = dumpScheduleData(*d);
    ASSERT_NE(before, after);
    EXPECT_EQ(history.undoName(), GetParam().name);

    ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, before);
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(history.redo(*d));
    EXPECT_DUMP(*d, after);
    EXPECT_FALSE(history.canRedo());
}

INSTANTIATE_TEST_SUITE_P(Changes, UndoHistoryTest, ::testing::ValuesIn(Changes),
                         [](const auto &test) {
                             std::string name = test.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST(UndoHistory, ACommandThatChangesNothingLeavesNoStep)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    history.begin(*d);
    d->currentCode = code(*d, "MA7B"); // a new current code is no change of the data
    EXPECT_FALSE(history.commit(*d, "Look"));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(*d));
}

// Saving stamps the clock between steps; moving over steps that did not replace the data set
// keeps the stamp.
TEST(UndoHistory, TheClockOfASaveStaysAcrossOrdinarySteps)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    history.begin(*d);
    setCodeColour(*d, code(*d, "MA7B"), 7);
    ASSERT_TRUE(history.commit(*d, "colour"));
    d->header.savedDay += 3;
    d->header.editingTicks += 100;
    const FileHeaderState saved = d->header;
    ASSERT_TRUE(history.undo(*d));
    EXPECT_EQ(d->header.savedDay, saved.savedDay);
    EXPECT_EQ(d->header.editingTicks, saved.editingTicks);
    EXPECT_EQ(d->header.versionRead, saved.versionRead);
}

// A command that changed the data set without marking it modified did not save it: the state
// before it stays the saved one.
TEST(UndoHistory, AChangeLeftUnmarkedIsNotSaved)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    history.begin(*d);
    setCodeColour(*d, code(*d, "MA7B"), 7);
    d->modified = false;
    ASSERT_TRUE(history.commit(*d, "marks"));
    EXPECT_FALSE(history.atSavedState());
    ASSERT_TRUE(history.undo(*d));
    EXPECT_FALSE(d->modified);
    ASSERT_TRUE(history.redo(*d));
    EXPECT_TRUE(d->modified);
}

TEST(UndoHistory, ModifiedFlagFollowsTheSavedState)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    const auto step = [&](const char *name, int colour) {
        history.begin(*d);
        setCodeColour(*d, code(*d, "MA7B"), colour);
        history.commit(*d, name);
    };
    step("one", 7);
    EXPECT_TRUE(d->modified);
    ASSERT_TRUE(history.undo(*d));
    EXPECT_FALSE(d->modified) << "back at the state the file was opened in";
    ASSERT_TRUE(history.redo(*d));
    EXPECT_TRUE(d->modified);

    // A save (the flag cleared by the writer) makes the state after "two" the saved one.
    step("two", 8);
    history.begin(*d);
    d->modified = false;
    EXPECT_FALSE(history.commit(*d, "Save"));
    ASSERT_TRUE(history.undo(*d));
    EXPECT_TRUE(d->modified);
    ASSERT_TRUE(history.redo(*d));
    EXPECT_FALSE(d->modified);

    // A new change after an undo drops the redo steps, and the saved state with them.
    ASSERT_TRUE(history.undo(*d));
    step("three", 9);
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.savedStateHeld());
    ASSERT_TRUE(history.undo(*d));
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(history.undoName(), "one");
}

TEST(UndoHistory, InnerCommandsBelongToTheOuterStep)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    const std::string before = dumpScheduleData(*d);
    history.begin(*d);
    setCodeColour(*d, code(*d, "MA7B"), 7);
    history.begin(*d);
    setCodeName(*d, code(*d, "MA7B"), "Inner");
    EXPECT_FALSE(history.commit(*d, "Inner"));
    EXPECT_FALSE(history.canUndo()) << "no step while the outer command runs";
    EXPECT_TRUE(history.commit(*d, "Outer"));
    EXPECT_EQ(history.undoName(), "Outer");
    ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, before);
}

// Undo, Redo and jumps in any order land on the dumps recorded, and leave the data set as the
// history holds it: the next command finds no change made outside it.
TEST(UndoHistory, EveryWayThroughTheHistoryRestoresTheDumps)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    const std::function<void(ScheduleData &)> steps[] = {
        [](ScheduleData &data) { setCodeName(data, code(data, "MA7B"), "Algebra"); },
        [](ScheduleData &data) { setCodeColour(data, code(data, "MA7B"), 9); },
        [](ScheduleData &data) {
            deleteCode(data, code(data, "MA7A"));
            settleDerivedFields(data);
        },
    };
    std::vector<std::string> dumps{dumpScheduleData(*d)};
    for (const auto &apply : steps) {
        history.begin(*d);
        apply(*d);
        ASSERT_TRUE(history.commit(*d, "step"));
        dumps.push_back(dumpScheduleData(*d));
    }
    // -1: Undo, -2: Redo, else a jump to that position.
    const int moves[] = {-1, -1, -2, -1, -1, 3, 1, -2, 0, 2, -1, -2, -2, 1, 3, -1};
    std::size_t position = 3;
    for (const int move : moves) {
        const bool done = move == -1   ? history.undo(*d)
                          : move == -2 ? history.redo(*d)
                                       : history.jumpTo(*d, static_cast<std::size_t>(move));
        ASSERT_TRUE(done) << "move " << move << " from " << position;
        position = move == -1 ? position - 1 : move == -2 ? position + 1 : move;
        ASSERT_EQ(history.position(), position);
        EXPECT_DUMP(*d, dumps[position]);

        // A command that changes nothing in between leaves the way back and forth as it was.
        history.begin(*d);
        d->currentCode = code(*d, "MA7B");
        EXPECT_FALSE(history.commit(*d, "Look"));
        EXPECT_EQ(history.steps().size(), 3U) << "after move " << move;
    }
}

TEST(UndoHistory, ChangesOutsideCommandsBecomeAStepOfTheirOwn)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    const std::string opened = dumpScheduleData(*d);
    setCodeColour(*d, code(*d, "MA7B"), 7); // a drag in a view: no command recorded it
    const std::string dragged = dumpScheduleData(*d);

    // Undo takes back the change it finds first.
    ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, opened);
    ASSERT_TRUE(history.redo(*d));
    EXPECT_DUMP(*d, dragged);
    EXPECT_EQ(history.undoName(), OutsideChangesStep);

    // A command after another outside change undoes to the state just before the command.
    setCodeName(*d, code(*d, "MA7B"), "Outside");
    const std::string renamed = dumpScheduleData(*d);
    history.begin(*d);
    deleteCode(*d, code(*d, "MA7B"));
    settleDerivedFields(*d);
    ASSERT_TRUE(history.commit(*d, "Delete"));
    ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, renamed);
    ASSERT_TRUE(history.jumpTo(*d, 0));
    EXPECT_DUMP(*d, opened);
}

TEST(UndoHistory, OpeningAFileDuringACommandStartsAFreshHistory)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    history.begin(*d);
    setCodeColour(*d, code(*d, "MA7B"), 7);
    history.reset(*d); // File Open replaced the data set
    EXPECT_FALSE(history.commit(*d, "Open"));
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, TheBudgetDropsTheOldestStepsKeepingTheNewest)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    std::string states[6];
    states[0] = dumpScheduleData(*d);
    for (int i = 1; i <= 5; ++i) {
        history.begin(*d);
        setCodeName(*d, code(*d, "MA7B"), "Step " + std::to_string(i));
        ASSERT_TRUE(history.commit(*d, "step " + std::to_string(i)));
        states[i] = dumpScheduleData(*d);
    }
    const std::size_t all = history.bytesHeld();
    // Room for about three of the six states: the oldest go.
    history.setBudget(all / 2);
    EXPECT_GT(history.droppedSteps(), 0);
    EXPECT_LE(history.bytesHeld(), all / 2);
    EXPECT_FALSE(history.savedStateHeld());
    while (history.canUndo())
        ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, states[history.droppedSteps()]);
    EXPECT_TRUE(d->modified) << "the opened state is gone from the history";
    ASSERT_TRUE(history.jumpTo(*d, history.steps().size()));
    EXPECT_DUMP(*d, states[5]);

    // Even a budget smaller than one step keeps the newest step.
    history.setBudget(1);
    ASSERT_TRUE(history.undo(*d));
    EXPECT_DUMP(*d, states[4]);
}

// A step reads with the code it acted on, else with its number of changes.
TEST(UndoHistory, StepTitlesNameTheCodeOrCountTheChanges)
{
    struct Case
    {
        const char *name;
        const char *code;
        int changes;
        const char *title;
    };
    const Case cases[] = {
        {"Duplicate", "MA7A", 13, "Duplicate \"MA7A\""},
        {"Optimise timetables", "", 312, "Optimise timetables (312 changes)"},
        {"Clear: 8 Comments", "", 1, "Clear: 8 Comments (1 change)"},
        {"Sort events", "", 0, "Sort events"},
    };
    for (const Case &c : cases) {
        UndoStep step;
        step.name = c.name;
        step.code = c.code;
        step.changes = c.changes;
        EXPECT_EQ(stepTitle(step), c.title);
    }
}

// The changes a step counts: codes, entries and notes added, removed or altered, whatever the
// renumbering of the codes; the menu's title of the step follows.
TEST(UndoHistory, AStepCountsWhatItAddedRemovedOrAltered)
{
    struct Case
    {
        const char *name;
        std::function<void(ScheduleData &)> apply;
        std::function<int(const ScheduleData &)> expected;
    };
    const Case cases[] = {
        {"rename", [](ScheduleData &d) { setCodeName(d, code(d, "MA7B"), "Algebra"); },
         [](const ScheduleData &) { return 1; }},
        {"move one entry",
         [](ScheduleData &d) {
             ++d.lectureStart[1];
             ++d.lectureEnd[1];
             d.modified = true;
         },
         [](const ScheduleData &) { return 1; }},
        {"clear lectures",
         [](ScheduleData &d) {
             d.lectureCount = 0;
             d.modified = true;
             settleDerivedFields(d);
         },
         [](const ScheduleData &before) { return before.lectureCount; }},
        {"sort codes (renumbering only)",
         [](ScheduleData &d) {
             sortCodes(d, SortByCode, CodeKind::Event, false, false);
             settleDerivedFields(d);
         },
         [](const ScheduleData &) { return 0; }},
        {"two comments",
         [](ScheduleData &d) {
             d.comments = {"one", "two"};
         },
         [](const ScheduleData &before) {
             return std::max<int>(2, static_cast<int>(before.comments.size()));
         }},
    };
    for (const Case &c : cases) {
        auto d = demo();
        UndoHistory history;
        history.reset(*d);
        const int expected = c.expected(*d);
        history.begin(*d);
        c.apply(*d);
        d->modified = true;
        if (!history.commit(*d, c.name, 0)) {
            EXPECT_EQ(expected, 0) << c.name << ": no step";
            continue;
        }
        ASSERT_EQ(history.steps().size(), 1U) << c.name;
        EXPECT_EQ(history.steps()[0].changes, expected) << c.name;
    }
}

// The change log of the steps: what is done is in it, what was taken back is not, and steps
// dropped for the budget stay in it.
TEST(UndoHistory, TheStepLogFollowsUndoRedoAndTheBudget)
{
    auto d = demo();
    UndoHistory history;
    history.reset(*d);
    for (int i = 1; i <= 4; ++i) {
        history.begin(*d);
        setCodeName(*d, code(*d, "MA7B"), "Step " + std::to_string(i));
        ASSERT_TRUE(history.commit(*d, "Rename", 1000 + i, "MA7B"));
    }
    const auto commands = [&history] {
        std::vector<std::int64_t> out;
        for (const ChangeLogEntry &e : history.stepLog()) {
            EXPECT_EQ(e.command, "Rename \"MA7B\"");
            EXPECT_EQ(e.changes, 1);
            out.push_back(e.when);
        }
        return out;
    };
    EXPECT_EQ(commands(), (std::vector<std::int64_t>{1001, 1002, 1003, 1004}));
    ASSERT_TRUE(history.undo(*d));
    ASSERT_TRUE(history.undo(*d));
    EXPECT_EQ(commands(), (std::vector<std::int64_t>{1001, 1002}));
    ASSERT_TRUE(history.redo(*d));
    EXPECT_EQ(commands(), (std::vector<std::int64_t>{1001, 1002, 1003}));
    history.setBudget(1); // only the newest step is held
    EXPECT_GT(history.droppedSteps(), 0);
    EXPECT_EQ(commands(), (std::vector<std::int64_t>{1001, 1002, 1003}));
    const ChangeLogEntry last = history.stepLog().back();
    EXPECT_EQ(last.codes, d->codeCount);
    EXPECT_EQ(last.entries, d->lectureCount);
    EXPECT_EQ(last.scheduled, d->counters.scheduledTotal);
    history.reset(*d);
    EXPECT_TRUE(history.stepLog().empty());
}
