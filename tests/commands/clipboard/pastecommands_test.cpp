// Copy and paste: a copy pasted back changes nothing, locks included; each paste kind's rules
// on a small institution (codes inserted, updated or omitted, weekly periods clamped, event
// resources replaced, added and removed, codes converted, resources mapped and selected, codes
// deleted); locked events, past weeks, full collections and over-long codes left alone; the
// commands' questions and messages through scripted dialogs.

#include "commands/clipboard/clipboardcommands.h"
#include "commands/clipboard/pastecommands.h"

#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/dump.h"
#include "engine/lectures.h"
#include "engine/notes.h"
#include "reports/clipfixture.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace quivra {
namespace {

// Each test gets a fresh clipFixture data set, scripted dialogs behind p, a memory clipboard and a
// NullProgress for the commands.
class PasteTest : public ::testing::Test
{
protected:
    PasteTest() : d(clipFixture()), p(ui) {}

    CodeId id(std::string_view code) const { return findCode(*d, code); }
    // Returns the event codes when events is true, otherwise the resource codes, in id order.
    std::vector<CodeId> all(bool events) const
    {
        std::vector<CodeId> out;
        for (CodeId c = 1; c <= d->codeCount; ++c)
            if (d->codes[c].isEvent() == events)
                out.push_back(c);
        return out;
    }
    // m[0] holds the member count and the members sit at indices 1 to m[0]. Each code is followed
    // by a space, so an empty collection gives "".
    std::string members(std::string_view event) const
    {
        const MemberList m = collectionOf(*d, id(event));
        std::string out;
        for (int i = 1; i <= m[0]; ++i)
            out += std::string(d->codes[m[static_cast<std::size_t>(i)]].code.view()) + " ";
        return out;
    }
    // events chooses the Events or the Resources view. current is the code that new codes go in
    // before.
    PasteReport paste(int kind, std::string_view text, bool events = true, CodeId current = 0)
    {
        return applyPaste(*d, text, PasteOptions{kind, events, current, false});
    }
    // Copies every code of the chosen side as main and all others as other, in the copy kind's
    // layout.
    std::string copy(int kind, bool events)
    {
        CopyRequest r;
        r.kind = kind;
        r.events = events;
        r.main = all(events);
        r.other = all(!events);
        return copyCodes(*d, r).text();
    }

    std::unique_ptr<ScheduleData> d;
    ScriptedDialogs ui;
    Prompter p;
    MemoryClipboard clipboard;
    NullProgress progress;
};

TEST_F(PasteTest, ACopyPastedBackChangesNothingLocksIncluded)
{
    // Each case pairs a copy kind with the paste kind that reads its layout back.
    struct Case
    {
        const char *name;
        int copyKind;
        bool events;
        int pasteKind;
    } const cases[] = {
        {"names and categories of events", CopyNamesAndCategories, true, PasteCodes},
        {"names and categories of resources", CopyNamesAndCategories, false, PasteCodes},
        {"weeks grid", CopyPeriodsInWeeks, true, PasteWeeksGrid},
        {"event resources", CopyLinks, true, PasteReplaceResources},
    };
    for (const bool locked : {true, false}) {
        for (const Case &c : cases) {
            d = clipFixture();
            if (!locked)
                d->codes[id("A1")].flags &= static_cast<std::uint16_t>(~LockedBit);
            const std::string before = dumpScheduleData(*d);
            const PasteReport r = paste(c.pasteKind, copy(c.copyKind, c.events), c.events);
            EXPECT_EQ(dumpScheduleData(*d), before) << c.name << (locked ? " (locked)" : "");
            // PasteCodes does not omit a locked code's line, and the lock survives. Every other
            // kind omits A1's one line while A1 is locked.
            EXPECT_EQ(r.omitted, locked && c.pasteKind != PasteCodes ? 1 : 0) << c.name;
            EXPECT_EQ(isLockedCode(*d, id("A1")), locked) << c.name;
            EXPECT_FALSE(d->modified) << c.name;
        }
    }
}

TEST_F(PasteTest, CodesAreAddedInClipboardOrderUpdatedOrOmitted)
{
    // With B2 current: N1 and N2 are added, B2 and A1 updated, and the too-long code and C3
    // omitted. G1 is a resource in the Events view and the blank line holds no code; neither
    // counts in any of the three totals.
    const PasteReport r = paste(PasteCodes,
                                "N1\tNew one\t3\t5\r\n"
                                "ABCDEFGHIJKLMNOP1\tToo long\r\n"
                                "N2\r\n"
                                "B2\tBiology\r\n"
                                "C3\t\t9\r\n" // category 9 counts as 7, more than are defined
                                "A1\tAlgebra\t1\r\n"
                                "\t\r\n"
                                "G1\tA resource\r\n",
                                true, id("B2"));
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(r.omitted, 2);
    // The sample lists the omitted codes in order, each followed by a comma.
    EXPECT_EQ(r.sample, "ABCDEFGHIJKLMNOP1,C3,");
    EXPECT_EQ(findCode(*d, "ABCDEFGHIJKLMNO"), 0) << "never cut to a shorter code";
    // New codes go in before the current code, in the clipboard's order.
    EXPECT_EQ(id("N1") + 1, id("N2"));
    EXPECT_EQ(id("N2") + 1, id("B2"));
    EXPECT_EQ(categoryOf(*d, id("N1")), 3);
    EXPECT_EQ(d->codes[id("N1")].planned, 5);
    // A new code without a category cell gets category 1.
    EXPECT_EQ(categoryOf(*d, id("N2")), 1);
    // Cells a line does not hold leave their fields alone; a category keeps the lock.
    EXPECT_EQ(d->codes[id("B2")].name.view(), "Biology");
    // B2's line has no PLANNED cell, so B2 keeps planned 3.
    EXPECT_EQ(d->codes[id("B2")].planned, 3);
    EXPECT_EQ(d->codes[id("C3")].name.view(), "Chemistry");
    EXPECT_EQ(categoryOf(*d, id("A1")), 1);
    EXPECT_TRUE(isLockedCode(*d, id("A1")));
    EXPECT_EQ(d->codes[id("G1")].name.view(), "Name of G1") << "a resource in the Events view";
    EXPECT_TRUE(d->modified);
}

TEST_F(PasteTest, APlannedBelowAllocatedRefusesItsLineAndSaysWhy)
{
    // A1 has 4 periods allocated to weeks, PLANNED 40, category 2 and the name "Algebra".
    struct Case
    {
        const char *line;
        int updated, refused;
        int planned;
        const char *name;
        int category;
    };
    // PLANNED 3 is below the 4 allocated and refuses the whole line, name and category included. 4
    // equals the allocation and is accepted, as is 6. A line without PLANNED keeps 40.
    const Case cases[] = {
        {"A1\tArithmetic\t1\t3", 0, 1, 40, "Algebra", 2},
        {"A1\tArithmetic\t1\t4", 1, 0, 4, "Arithmetic", 1},
        {"A1\tArithmetic\t1\t6", 1, 0, 6, "Arithmetic", 1},
        {"A1\tArithmetic\t1", 1, 0, 40, "Arithmetic", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Each line starts from fresh data, so one case's update cannot affect the next.
        d = clipFixture();
        ASSERT_EQ(d->codes[id("A1")].allocated, 4);
        ASSERT_EQ(d->codes[id("A1")].name.view(), std::string_view("Algebra"));
        const std::string before = dumpScheduleData(*d);
        const PasteReport r = paste(PasteCodes, std::string(c.line) + "\r\n");
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(d->codes[id("A1")].planned, c.planned);
        EXPECT_EQ(d->codes[id("A1")].name.view(), c.name);
        EXPECT_EQ(categoryOf(*d, id("A1")), c.category);
        // For a refused line, pasteReportText gives the count and the reason, with both the
        // planned and the allocated figures.
        const std::string text = pasteReportText(r);
        if (c.refused > 0) {
            EXPECT_EQ(dumpScheduleData(*d), before) << "nothing of a refused line changes";
            EXPECT_NE(text.find("1 line(s) refused"), std::string::npos) << text;
            EXPECT_NE(text.find("A1: PLANNED 3 is below the 4 periods ALLOCATED"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text.find("refused"), std::string::npos) << text;
        }
    }
}

TEST_F(PasteTest, WeeklyPeriodsKeepLocksPastWeeksBookingsAndWhatIsScheduled)
{
    // A1 is unlocked so that its row is applied.
    d->codes[id("A1")].flags &= static_cast<std::uint16_t>(~LockedBit);
    // Week 1 becomes past, so A1 and B2 keep their week-1 counts whatever the row says.
    d->currentWeek = 2;
    // B2: week 1 is past; C3: nothing scheduled in week 2; A1: week 2 has 2 scheduled.
    PasteReport r = paste(PasteWeeksGrid, "A1\t9\t0\r\nB2\t7\t4\r\nC3\t0\t300\r\n");
    EXPECT_EQ(r.updated, 3);
    const auto weeks = [&](std::string_view code) {
        WeekAllocation wa;
        loadWeekAllocation(*d, id(code), wa);
        return std::vector<int>{wa.allocated[1], wa.allocated[2]};
    };
    EXPECT_EQ(weeks("A1"), (std::vector<int>{2, 2})) << "not below what is scheduled";
    EXPECT_EQ(weeks("B2"), (std::vector<int>{1, 4})) << "week 1 is before the current week";
    EXPECT_EQ(weeks("C3"), (std::vector<int>{0, 210})) << "at most the slots of a week";

    d = clipFixture(); // A1 locked
    const std::string before = dumpScheduleData(*d);
    // With A1 locked, the whole row is omitted.
    r = paste(PasteWeeksGrid, "A1\t5\t5\r\n");
    EXPECT_EQ(r.omitted, 1);
    EXPECT_EQ(dumpScheduleData(*d), before);
}

TEST_F(PasteTest, EventResourcesAreReplacedAddedAndRemoved)
{
    // Adding to B2: T1 is added, nobody is unknown and sampled, A1 is an event and skipped, and T2
    // is already a member. The second line has no event code.
    PasteReport r = paste(PasteAddResources, "B2\tT1\tnobody\tA1\tT2\r\n\tG1\r\n");
    EXPECT_EQ(members("B2"), "G2 T2 T1 ");
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.omitted, 1) << "the line without a code";
    EXPECT_EQ(r.sample, "nobody,") << "an empty code is not sampled";
    // Removal takes out only G2 and keeps the rest in order.
    r = paste(PasteRemoveResources, "B2\tG2\r\n");
    EXPECT_EQ(members("B2"), "T2 T1 ");
    // Replacing sets C3's members to exactly the listed resources. A1's line is omitted because A1
    // is locked.
    r = paste(PasteReplaceResources, "C3\tT2\tR1\r\nA1\tG2\r\n");
    EXPECT_EQ(members("C3"), "T2 R1 ");
    EXPECT_EQ(members("A1"), "G1 T1 R1 ") << "a locked event";
    EXPECT_EQ(r.omitted, 1);
}

TEST_F(PasteTest, CodeConversionRenamesWithCommentsAndNeverOntoAnotherCode)
{
    // Only T1 to T9 is made. A1 to B2 would land on an existing code, G1's target is empty, and
    // G2's target is longer than a code.
    PasteReport r =
        paste(PasteCodeConversion, "T1\tT9\r\nA1\tB2\r\nG1\t\r\nG2\tABCDEFGHIJKLMNOPQ\r\n");
    EXPECT_EQ(r.updated, 1);
    EXPECT_NE(id("T9"), 0);
    // T1's comment moves with the rename and is found under T9.
    EXPECT_EQ(findComment(*d, 1, "T9", 1, 1).text, "Bring books");
    EXPECT_NE(id("A1"), 0);
    EXPECT_NE(id("G2"), 0);
}

TEST_F(PasteTest, MappingOneToManyAndManyToOne)
{
    // A1 is unlocked so that the mapping reaches it.
    d->codes[id("A1")].flags &= static_cast<std::uint16_t>(~LockedBit);
    // One to many: in each event holding T1, T2 and G2 take T1's place. Only A1 holds T1, so one
    // event changes.
    PasteReport r = paste(PasteOneToMany, "T1\tT2\tG2\r\n", false);
    EXPECT_EQ(members("A1"), "G1 T2 G2 R1 ");
    EXPECT_EQ(r.added, 1);
    // Many to one: T2 and G2 become T1. In A1 the pair collapses into one T1 at the first one's
    // place. B2, which held both, ends with T1 alone, so two events change.
    r = paste(PasteManyToOne, "T1\tT2\tG2\r\n", false);
    EXPECT_EQ(members("A1"), "G1 T1 R1 ");
    EXPECT_EQ(members("B2"), "T1 ") << "B2 held both T2 and G2";
    EXPECT_EQ(r.added, 2);
}

TEST_F(PasteTest, MappingIntoAFullCollectionRemovesNoMember)
{
    FixtureBuilder f(*d);
    std::vector<std::string> codes;
    // Adds MaxMembers new resources, M0 onwards, enough to fill one collection.
    for (int i = 0; i < MaxMembers; ++i)
        codes.push_back("M" + std::to_string(i));
    for (const std::string &c : codes)
        f.resources('G', {c});
    MemberList m{};
    // m[0] counts up as each member goes in at the next index.
    for (const std::string &c : codes)
        m[static_cast<std::size_t>(++m[0])] = id(c);
    ASSERT_GT(setCollection(*d, id("C3"), m), 0);
    const std::string before = members("C3");
    // Replacing M5 by two resources needs one slot more than C3 has. So C3's line is omitted and
    // sampled rather than shortened.
    const PasteReport r = paste(PasteOneToMany, "M5\tT1\tT2\r\n", false);
    EXPECT_EQ(members("C3"), before);
    EXPECT_EQ(r.omitted, 1);
    EXPECT_EQ(r.sample, "C3,");
}

TEST_F(PasteTest, SelectionAddsToTheEventWithFewestLinksAndRemoves)
{
    // T2's events: B2 only. G1 joins B2 (no conflict, other category).
    PasteReport r = paste(PasteAddSelection, "T2\tG1\tT1\r\n", false);
    // T1 is not added. added counts G1, and updated counts the one event, B2.
    EXPECT_EQ(members("B2"), "G2 T2 G1 ");
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.updated, 1);
    // Removing the selection takes G1 back out of T2's events.
    r = paste(PasteRemoveSelection, "T2\tG1\r\n", false);
    EXPECT_EQ(members("B2"), "G2 T2 ");
    EXPECT_EQ(r.updated, 1);
}

TEST_F(PasteTest, HostileTextsLeaveAConsistentDataSet)
{
    // Cells drawn from codes, numbers, blanks, over-long and control texts, joined by every
    // separator a clipboard may hold; every kind must keep codes and collections valid.
    const std::vector<std::string> pieces = {
        "A1",   "B2",   "C3", "G1", "G2", "T1",     "T2",
        "R1",   "",     " ",  "7",  "-1", "999999", "ABCDEFGHIJKLMNOPQRS",
        "\x01", "\xE9", "\t", "\r", "\n", "\r\n",   "\0"};
    // Each of these eleven kinds gets its own random texts.
    const int kinds[] = {PasteCodes,           PasteWeeksGrid,       PasteReplaceResources,
                         PasteAddResources,    PasteRemoveResources, PasteCodeConversion,
                         PasteOneToMany,       PasteManyToOne,       PasteAddSelection,
                         PasteRemoveSelection, PasteDeleteCodes};
    // A fixed seed makes every run draw the same texts, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::size_t n) {
        // A linear congruential step modulo 2^32. The short-period low 8 bits are shifted out
        // before the remainder is taken.
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    for (const int kind : kinds)
        for (int round = 0; round < 40; ++round) {
            d = clipFixture();
            std::string text;
            // Joins thirty random pieces. The "\0" piece is an empty string like "", because the
            // const char* constructor stops at the first NUL.
            for (int i = 0; i < 30; ++i)
                text += pieces[next(pieces.size())];
            for (const bool events : {true, false})
                applyPaste(*d, text, PasteOptions{kind, events, 1, round % 2 == 0});
            for (CodeId c = 1; c <= d->codeCount; ++c) {
                // ASSERT stops at the first broken code and prints the kind and the text that
                // produced it.
                ASSERT_FALSE(d->codes[c].code.view().empty()) << kind << " " << text;
                if (d->codes[c].isEvent()) {
                    ASSERT_LE(collectionOf(*d, c)[0], MaxMembers);
                }
            }
        }
}

TEST_F(PasteTest, TheCommandsAskReportAndDelete)
{
    // Nothing on the clipboard.
    ui.expect("The Clipboard is empty").answer(Answer::Ok);
    EXPECT_FALSE(pasteFromClipboard(*d, p, progress, clipboard, PasteCodes, true, 0));
    // A Tools paste shows what the clipboard names first.
    clipboard.setText("G1\tT1\tX\r\nA1\r\n");
    ui.expect("Clipboard contains 2 resource codes and 1 event codes:").answer(Answer::No);
    // Refusing the first question leaves every code in place.
    EXPECT_FALSE(pasteFromClipboard(*d, p, progress, clipboard, PasteDeleteCodes, true, 0));
    // Once accepted, the list, count and removal messages follow, and the three known codes are
    // deleted. X is not counted.
    ui.expect("Resource codes (2):\r\nG1, T1, ...").answer(Answer::Yes);
    ui.expect("3 codes found from the Clipboard").answer(Answer::Yes);
    ui.expect("3 codes found and removed.").answer(Answer::Ok);
    ui.expect("Summary").answer(Answer::Ok);
    EXPECT_TRUE(pasteFromClipboard(*d, p, progress, clipboard, PasteDeleteCodes, true, 0));
    EXPECT_EQ(id("G1") + id("T1") + id("A1"), 0);
    // The report after a paste.
    clipboard.setText("B2\tBio\r\nWHAT\tX\r\n");
    ui.expect("1 codes added, 1 updated and 0 omitted.").answer(Answer::Ok);
    ui.expect("Summary").answer(Answer::Ok);
    EXPECT_TRUE(pasteFromClipboard(*d, p, progress, clipboard, PasteCodes, true, 0));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(PasteTest, ACopyReachesTheClipboardAndTheTargetFile)
{
    // A Csv target receives the same copy as the clipboard, with commas where the clipboard has
    // tabs.
    const std::string file = ::testing::TempDir() + "/clip-target.csv";
    ClipTarget target{ClipTargetType::Csv, file};
    // Only A1 is picked, giving its code, name, category 2 and PLANNED 40.
    ui.pick({id("A1")});
    ui.expect("was copied to").answer(Answer::Ok);
    EXPECT_TRUE(copyCodesToClipboard(*d, p, clipboard, target, CopyNamesAndCategories, true));
    EXPECT_EQ(clipboard.text(), "A1\tAlgebra\t2\t40\r\n");
    std::ifstream in(file, std::ios::binary);
    std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(csv, "A1,Algebra,2,40\r\n");
    // A target that cannot be written is reset and the copy still reaches the clipboard.
    target.file = "/nonexistent-folder/clip.csv";
    ui.pick({id("B2")});
    ui.expect("has been reset").answer(Answer::Ok);
    // After the reset, the copy goes only to the clipboard, and its size message follows.
    ui.expect("bytes (of max 65520 bytes)").answer(Answer::Ok);
    EXPECT_TRUE(copyCodesToClipboard(*d, p, clipboard, target, CopyNamesAndCategories, true));
    EXPECT_EQ(target.type, ClipTargetType::Clipboard);
    EXPECT_TRUE(clipboard.text().starts_with("B2\t"));
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

} // namespace
} // namespace quivra
