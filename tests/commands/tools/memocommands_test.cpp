// Memos of the current code: what the panel shows, entering (cleaned and cut to what is kept),
// reading back, and removing.

#include "commands/tools/memocommands.h"

#include "engine/notes.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <string>

using namespace quivra;

namespace {

class MemoCommandsTest : public ::testing::Test
{
protected:
    // T1 gets a memo, and MATH gets a name but no memo. LONGESTCODE1234 has fifteen characters and
    // shows the memo limit shrinking with the length of the code.
    MemoCommandsTest() : d(makeScheduleData()), f(*d), p(ui)
    {
        f.calendar(1, 5, 4).resources('T', {"T1", "LONGESTCODE1234"});
        f.event("MATH", {"T1"});
        f.memo("T1", "part time");
        f.finish();
        d->codes[f.id("MATH")].name.assign("Mathematics");
    }

    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
};

TEST_F(MemoCommandsTest, PanelShowsTheMemoOrAnInvitation)
{
    const MemoPanelText t1 = memoPanel(*d, f.id("T1"));
    EXPECT_EQ(t1.code, "T1");
    EXPECT_EQ(t1.memo, "part time");
    EXPECT_TRUE(t1.hasMemo);
    EXPECT_EQ(t1.count, "1 memo(s)");
    const MemoPanelText math = memoPanel(*d, f.id("MATH"));
    EXPECT_EQ(math.name, "Mathematics");
    EXPECT_EQ(math.memo, "[Click here to enter your memo]");
    EXPECT_FALSE(math.hasMemo);
    // Code id 0 names no code, and the panel then gives an empty code.
    EXPECT_EQ(memoPanel(*d, 0).code, "");
}

TEST_F(MemoCommandsTest, EnteredMemoIsCleanedReadBackAndRemoved)
{
    const CodeId math = f.id("MATH");
    struct Case
    {
        const char *typed;
        const char *stored;
    };
    // Each typed text goes through storeMemo. Line breaks and tabs become spaces, the control
    // characters vanish, runs of whitespace collapse to one space and the ends are trimmed.
    const Case cases[] = {
        {"Room change\r\nfrom week 3", "Room change from week 3"},
        {"  tabs\tand\x07 bells\x1b  ", "tabs and bells"},
        {"two  spaces   and\n\nblank lines", "two spaces and blank lines"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // modified is cleared before each store, so each case proves that its own store set it.
        d->modified = false;
        EXPECT_TRUE(storeMemo(*d, math, c.typed));
        EXPECT_EQ(memoText(*d, "MATH"), c.stored);
        EXPECT_TRUE(d->modified);
    }
    EXPECT_FALSE(storeMemo(*d, math, "two spaces and blank lines")) << "the same text is no change";
    // The count is 2 because both T1 and MATH now hold a memo.
    EXPECT_EQ(memoPanel(*d, math).count, "2 memo(s)");

    // Through the input box: the current memo is offered; Cancel keeps it.
    ui.expect("Memo of \"MATH\":").cancel();
    EXPECT_FALSE(enterMemo(*d, p, math));
    // ui.type queues the text of the next input box; its control character is dropped just as in a
    // direct store.
    ui.type("new\x01 text");
    EXPECT_TRUE(enterMemo(*d, p, math));
    EXPECT_TRUE(ui.finished()) << ui.problems();
    // The input box was opened with the stored memo as its initial text.
    EXPECT_EQ(ui.shown()[0].initial, "two spaces and blank lines");
    EXPECT_EQ(memoText(*d, "MATH"), "new text");

    // Removing asks; No keeps it. An empty memo removes it too.
    ui.expect("you want to remove the memo of \"MATH\"").answer(Answer::No);
    EXPECT_FALSE(removeMemoOf(*d, p, math));
    ui.expect("you want to remove the memo of \"MATH\"").answer(Answer::Yes);
    EXPECT_TRUE(removeMemoOf(*d, p, math));
    // With no memo left, removeMemoOf returns false without asking; finished() confirms that no
    // scripted answer was left over or missing.
    EXPECT_FALSE(removeMemoOf(*d, p, math)) << "nothing left to remove, nothing asked";
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(findMemo(*d, "MATH"), -1);
    // Text that cleans down to nothing counts as a change. It removes T1's memo, the last one, so
    // memos ends empty.
    EXPECT_TRUE(storeMemo(*d, f.id("T1"), " \r\n "));
    EXPECT_TRUE(d->memos.empty());
}

TEST_F(MemoCommandsTest, MemoIsCutToWhatTheFileKeeps)
{
    // The data file keeps 255 bytes of "code;text"; the panel shows 240 characters.
    const std::string typed(300, 'x');
    // The panel caps memos at 240. For T1 the file would allow 255 - 2 - 1 = 252, so 240 is the
    // limit. The fifteen-character code leaves 255 - 15 - 1 = 239.
    EXPECT_EQ(memoLimit(*d, f.id("T1")), 240u);
    EXPECT_EQ(memoLimit(*d, f.id("LONGESTCODE1234")), 239u);
    ASSERT_TRUE(storeMemo(*d, f.id("LONGESTCODE1234"), typed));
    EXPECT_EQ(memoText(*d, "LONGESTCODE1234"), std::string(239, 'x'));
    // Every stored entry, code and separator included, fits in the 255 bytes.
    for (const std::string &entry : d->memos)
        EXPECT_LE(entry.size(), 255u);
}

} // namespace
