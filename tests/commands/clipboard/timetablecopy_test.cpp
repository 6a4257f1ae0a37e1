// The Timetables view's copies to the Clipboard: the copies that gather many timetables say so
// on the status line while they work and clear it afterwards; a copy of one timetable does not.

#include "commands/clipboard/clipboardcommands.h"
#include "engine/codetable.h"
#include "support/fixture.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quivra {
namespace {

struct Statuses final : Progress
{
    std::vector<std::string> shown;
    void onStatus(std::string_view text) override { shown.emplace_back(text); }
};

TEST(TimetableCopy, GatheringCopiesShowTheirStatus)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(2, 5, 4).resources('T', {"T1", "T2"});
    f.event("E1", {"T1"}, 1).allocate("E1", 1, 1, 1).place("E1", 1, 1, 1, 1);
    f.finish();
    struct Case
    {
        int item;
        bool status;
    };
    for (const Case &c : {Case{6, true}, Case{1, false}}) {
        SCOPED_TRACE(c.item);
        ScriptedDialogs ui;
        Prompter prompter(ui);
        MemoryClipboard clipboard;
        ClipTarget target;
        Statuses progress;
        TimetableViewState view;
        view.code = findCode(*d, "T1");
        view.week = 1;
        if (c.item == 6)
            ui.choose(2); // the category of the teachers
        else
            ui.choose(1); // table form
        ui.expect("").answer(Answer::Ok);
        EXPECT_TRUE(
            copyTimetablesToClipboard(*d, prompter, clipboard, target, c.item, view, &progress));
        EXPECT_TRUE(ui.finished()) << ui.problems();
        EXPECT_FALSE(clipboard.text().empty());
        const std::vector<std::string> expected =
            c.status ? std::vector<std::string>{"Copying data to the Clipboard ...", ""}
                     : std::vector<std::string>{};
        EXPECT_EQ(progress.shown, expected);
    }
}

} // namespace
} // namespace quivra
