// The code selection dialog's state: what it lists and checks on opening, and what each of its
// controls checks; and the Options command that leaves a selection in the link marks.

#include "commands/collections/codeselection.h"

#include "engine/codetable.h"
#include "support/fixture.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quivra;

namespace {

// Fixture shared by every test in the file; each test gets its own data set from the constructor,
// so locks, marks and checks set by one test never reach another.
class CodeSelectionTest : public ::testing::Test
{
protected:
    // Five events whose codes exercise the masks: 123, 1X3 and 124 of category 1 (Basic), 1 and
    // 12 of category 2 (Middle); 1 is locked and 12 has no resources.
    CodeSelectionTest() : d(makeScheduleData()), f(*d)
    {
        f.calendar(4, 5, 6).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        // The fourth argument is the planned count that sums() adds up: 4 for 123, 1 for "1" and 5
        // for 12 give the 10 expected in LockStateRangesAndSums. Only 123 gets an allocation,
        // which the event filter cases rely on.
        f.event("123", {"T1", "R1"}, 4, 1).allocate("123", 1, 2, 2);
        f.event("1X3", {"T2"}, 3, 1);
        f.event("124", {"T1"}, 2, 1);
        f.event("1", {"T2", "R1"}, 1, 2);
        f.event("12", {}, 5, 2);
        f.finish();
        // The lock is set on the record's flags after finish(), so exactly one event starts
        // locked; the lock test clears and sets this bit again before each case.
        d->codes[f.id("1")].flags |= LockedBit;
    }

    // Offers the whole event or resource list in list order; a list keeps its length in element 0,
    // so entries 1..order[0] are the codes. Mode 0 starts from the preset alone, while the default
    // mode starts with every listed code checked.
    CodePickRequest request(bool events, int mode = PickStartAllChecked,
                            std::vector<CodeId> preset = {}) const
    {
        CodePickRequest r;
        r.mode = mode;
        const auto &order = events ? d->eventList : d->resourceList;
        for (int i = 1; i <= order[0]; ++i)
            r.offered.push_back(order[static_cast<std::size_t>(i)]);
        r.preset = std::move(preset);
        return r;
    }

    // Keeps the order checkedCodes() returns, which the expected vectors give as list order (123,
    // 1X3, 124, 1, 12).
    std::vector<std::string> checkedTexts(const CodeSelection &s) const
    {
        std::vector<std::string> out;
        for (const CodeId c : s.checkedCodes())
            out.push_back(d->codes[c].code.str());
        return out;
    }

    // d is declared before f so that it is built first, because the constructor's f(*d)
    // dereferences it.
    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
};

using Texts = std::vector<std::string>;

TEST_F(CodeSelectionTest, OpeningChecksByStartModeAndListsEachCodeOnce)
{
    CodeSelection all(*d, request(true));
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.checkedCount(), 5);
    EXPECT_EQ(all.selectedText(), "5 out of 5 selected");
    EXPECT_EQ(all.countText(), "5 events (5 shown)");
    // With every code checked the mask is all wildcards, padded to the fifteen positions
    // normaliseMask produces.
    EXPECT_EQ(all.mask(), std::string(15, '?'));
    EXPECT_EQ(all.rangeSize(), 0); // no range before one is chosen

    all.clearAll();
    EXPECT_EQ(all.checkedCount(), 0);
    EXPECT_EQ(all.sumsText(),
              " PLANNED = 0\n ALLOCATED = 0\n SCHEDULED = 0\n LINKS = 0\n EMPTY = 0");

    // Start from the preset; a code offered twice or not at all is listed once or not.
    CodePickRequest r = request(true, 0, {f.id("124")});
    // The first offered code now appears twice and 999 names no code; size() stays 5, so repeats
    // and unknown ids are listed once or not at all.
    r.offered.push_back(r.offered.front());
    r.offered.push_back(999);
    CodeSelection preset(*d, r);
    EXPECT_EQ(preset.size(), 5);
    EXPECT_EQ(checkedTexts(preset), Texts{"124"});
}

TEST_F(CodeSelectionTest, MasksMatchEveryPositionTheCodeHas)
{
    // Short masks are padded with '?' to fifteen characters, and longer ones keep only their first
    // fifteen.
    EXPECT_EQ(CodeSelection::normaliseMask("1?3"), "1?3????????????");
    EXPECT_EQ(CodeSelection::normaliseMask("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNO");

    // Worked case for "1?3": 123 and 1X3 match all three positions, 124 fails at the third, "1" is
    // compared only at its first position and 12 only at its first two, so both pass.
    const struct
    {
        const char *mask;
        Texts checked;
    } cases[] = {
        {"1?3", {"123", "1X3", "1", "12"}}, // beyond a code's length nothing is compared
        {"", {"123", "1X3", "124", "1", "12"}},
        {"12", {"123", "124", "1", "12"}},
        {"?X", {"1X3", "1"}},
        {"2", {}},
        {"1234", {"123", "1", "12"}},
    };
    CodeSelection s(*d, request(true));
    for (const auto &c : cases) {
        // Each mask replaces the checks rather than adding to them: after "" checks all five, "12"
        // unchecks 1X3, and "2" leaves nothing checked.
        s.applyMask(c.mask);
        EXPECT_EQ(checkedTexts(s), c.checked) << "mask " << c.mask;
        EXPECT_EQ(s.mask(), CodeSelection::normaliseMask(c.mask));
    }
}

TEST_F(CodeSelectionTest, CategoriesCheckExactlyTheirCodes)
{
    CodeSelection s(*d, request(true));
    ASSERT_EQ(s.categories().size(), std::size_t{3}); // the named ones
    EXPECT_EQ(s.categories()[0].label, "Basic (3)");
    EXPECT_EQ(s.categories()[1].label, "Middle (2)");

    // Events all carry the event kind bit: it must not count as a checked category.
    s.setChecked(3, false);
    s.setCategoryChecked(1, false);
    EXPECT_EQ(checkedTexts(s), (Texts{"123", "1X3", "124"}));
    s.setCategoryChecked(0, false);
    EXPECT_EQ(s.checkedCount(), 0);

    // Inverting an empty selection checks all five rows, and the category boxes follow the rows
    // they hold.
    s.invert();
    EXPECT_EQ(s.checkedCount(), 5);
    EXPECT_TRUE(s.categories()[0].checked && s.categories()[1].checked);
    // Unchecking row 0 (123) before inverting leaves 123 as the only checked row.
    s.setChecked(0, false);
    s.invert();
    EXPECT_EQ(checkedTexts(s), Texts{"123"});
    s.checkAll();
    EXPECT_EQ(s.checkedCount(), 5);

    // Resources list their own categories.
    CodeSelection r(*d, request(false));
    EXPECT_EQ(r.categories()[1].label, "Teachers (2)");
    r.setCategoryChecked(1, false);
    EXPECT_EQ(checkedTexts(r), Texts{"R1"});
}

TEST_F(CodeSelectionTest, LinksAddTheCodesLinkedWithTheOtherKind)
{
    // 12 has no resources, so the candidates are the resources linked with the other offered
    // events, in resource list order.
    CodeSelection events(*d, request(true, 0, {f.id("12")}));
    const std::vector<CodeId> candidates = events.linkCandidates();
    EXPECT_EQ(candidates, (std::vector<CodeId>{f.id("T1"), f.id("T2"), f.id("R1")}));
    // T1 belongs to 123 and 124, so those two are added to the preset 12.
    events.addLinked({f.id("T1")});
    EXPECT_EQ(checkedTexts(events), (Texts{"123", "124", "12"})); // the earlier check stays
    events.addLinked({});
    EXPECT_EQ(events.checkedCount(), 3);

    CodeSelection resources(*d, request(false, 0));
    // Event "1" holds T2 and R1, so linking from the resource side checks exactly those.
    resources.addLinked({f.id("1")});
    EXPECT_EQ(checkedTexts(resources), (Texts{"T2", "R1"}));

    // With both kinds listed there is no other kind to link with.
    CodePickRequest both = request(true);
    const CodePickRequest more = request(false);
    both.offered.insert(both.offered.end(), more.offered.begin(), more.offered.end());
    EXPECT_TRUE(CodeSelection(*d, both).linkCandidates().empty());
}

TEST_F(CodeSelectionTest, LockStateRangesAndSums)
{
    CodeSelection s(*d, request(true));
    EXPECT_EQ(s.lockedCount(), 1);
    EXPECT_EQ(s.unlockedCount(), 4);
    s.selectByLock(LockFilter::Locked);
    EXPECT_EQ(checkedTexts(s), Texts{"1"});
    s.selectByLock(LockFilter::Unlocked);
    EXPECT_EQ(s.checkedCount(), 4);
    s.selectByLock(LockFilter::All);
    EXPECT_EQ(s.checkedCount(), 5);

    // Range positions are 0-based and inclusive over the five rows: 1..3 holds 3 rows and 0..4 all
    // 5, while a reversed range, a negative first or a last of 5 (past the end) gives size 0.
    const struct
    {
        int first, last, size;
    } ranges[] = {{1, 3, 3}, {2, 2, 1}, {3, 1, 0}, {-1, 2, 0}, {0, 5, 0}, {0, 4, 5}};
    for (const auto &r : ranges) {
        s.setRangeFirst(r.first);
        s.setRangeLast(r.last);
        EXPECT_EQ(s.rangeSize(), r.size) << r.first << ".." << r.last;
    }
    // Range 1..2 covers 1X3 and 124; checkRange(false) unchecks them and leaves the other rows as
    // they were.
    s.setRangeFirst(1);
    s.setRangeLast(2);
    s.checkRange(false);
    EXPECT_EQ(checkedTexts(s), (Texts{"123", "1", "12"}));
    // With first still 1, a last of 0 makes the range reversed.
    s.setRangeLast(0); // an empty range changes nothing
    s.checkRange(false);
    EXPECT_EQ(s.checkedCount(), 3);

    // The sums cover only the checked rows 123, 1 and 12.
    const SelectionSums sums = s.sums();
    const CodeRecord &a = d->codes[f.id("123")], &b = d->codes[f.id("1")],
                     &c = d->codes[f.id("12")];
    EXPECT_EQ(sums.planned, a.planned + b.planned + c.planned);
    EXPECT_EQ(sums.allocated, a.allocated + b.allocated + c.allocated);
    EXPECT_EQ(sums.scheduled, a.scheduled + b.scheduled + c.scheduled);
    EXPECT_EQ(sums.links, a.links + b.links + c.links);
    EXPECT_EQ(sums.empty, 1); // 12 has no resources
    EXPECT_EQ(sums.planned, 10);
    EXPECT_EQ(sums.allocated, 4);
}

TEST_F(CodeSelectionTest, MarkingOneKindKeepsTheOtherKindsMarks)
{
    const CodeId t1 = f.id("T1"), t2 = f.id("T2"), e1 = f.id("123"), e2 = f.id("124");
    // T1 is a resource, so its marks sit outside the event list the command offers.
    d->codes[t1].flags |= AllMarks; // a selection of resources
    d->codes[e1].flags |= AllMarks; // and one of events
    ScriptedDialogs ui;
    ui.cancel().pick({e2, t2}); // T2 was not offered
    Prompter p(ui);

    // The first scripted answer is the cancel; the second call gets the pick.
    EXPECT_FALSE(selectCodesToMark(*d, p, true)); // cancelled: nothing changes
    ASSERT_EQ(ui.shown().size(), 1u);
    // The dialog opens with the already marked event checked and offers the five events only.
    EXPECT_EQ(ui.shown()[0].checked, std::vector<int>{e1}); // starts from the marks
    EXPECT_EQ(ui.shown()[0].options.size(), 5u);            // events only
    EXPECT_EQ(d->codes[e1].flags & LinkMarksMask, AllMarks);

    // The result is false after the pick as well, and the pick changes only link marks without
    // setting modified.
    EXPECT_FALSE(selectCodesToMark(*d, p, true));
    EXPECT_EQ(d->codes[e2].flags & LinkMarksMask, AllMarks);
    EXPECT_EQ(d->codes[e1].flags & LinkMarksMask, 0);
    EXPECT_EQ(d->codes[t1].flags & LinkMarksMask, AllMarks); // the resource kept its marks
    EXPECT_EQ(d->codes[t2].flags & LinkMarksMask, 0);
    EXPECT_FALSE(d->modified);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}

TEST_F(CodeSelectionTest, LockLocksOrUnlocksTheCheckedOrTheUncheckedEvents)
{
    // Lists the locked events in event list order, read from the data after each lock call.
    const auto locked = [&] {
        std::vector<std::string> out;
        for (int i = 1; i <= d->eventList[0]; ++i) {
            const CodeId e = d->eventList[static_cast<std::size_t>(i)];
            if (isLockedCode(*d, e))
                out.push_back(d->codes[e].code.str());
        }
        return out;
    };
    using V = std::vector<std::string>;
    struct Case
    {
        LockOperation op;
        V after;
    };
    // Checked: 123 and 1 (locked); unchecked: 1X3, 124, 12.
    const Case cases[] = {
        {LockOperation::LockChecked, {"123", "1"}},
        {LockOperation::UnlockChecked, {}},
        {LockOperation::LockUnchecked, {"1X3", "124", "1", "12"}},
        {LockOperation::UnlockUnchecked, {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        // Each case starts from the fixture's lock state, with every event unlocked and then "1"
        // locked again, so the cases don't build on each other.
        for (int i = 1; i <= d->eventList[0]; ++i)
            d->codes[d->eventList[static_cast<std::size_t>(i)]].flags &= ~LockedBit;
        d->codes[f.id("1")].flags |= LockedBit;
        CodePickRequest r = request(true, 0, {f.id("123"), f.id("1")});
        // The selection locks through this callback; the requests without one at the end of the
        // test give canLock() false and lock() 0.
        r.setLocks = [&](const std::vector<CodeId> &events, bool on) {
            for (const CodeId e : events)
                setLock(*d, e, on ? LockMode::Lock : LockMode::Unlock);
        };
        CodeSelection s(*d, r);
        ASSERT_TRUE(s.canLock());
        s.lock(c.op);
        EXPECT_EQ(locked(), c.after);
        // lockedCount() reports the locks after lock() ran, so it matches the count read from the
        // data.
        EXPECT_EQ(s.lockedCount(), static_cast<int>(c.after.size()));
    }

    // Without a way to lock (resources, or a caller that gives none) nothing is offered.
    EXPECT_FALSE(CodeSelection(*d, request(true)).canLock());
    EXPECT_EQ(CodeSelection(*d, request(true)).lock(LockOperation::LockChecked), 0);
}

} // namespace

TEST_F(CodeSelectionTest, FixedCategoryAndEventFilterNarrowTheList)
{
    struct Case
    {
        const char *name;
        int fixedCategory;
        EventFilter filter;
        Texts listed;
    };
    // Only 123 and 1 hold R1, hence the room filters. 123 is the only event with allocated periods
    // and no event has a placed period, so AnyScheduled lists nothing and only 123 is not fully
    // scheduled.
    const std::vector<Case> cases = {
        {"all", 0, EventFilter::All, {"123", "1X3", "124", "1", "12"}},
        {"with a room", 0, EventFilter::WithRoom, {"123", "1"}},
        {"without a room", 0, EventFilter::WithoutRoom, {"1X3", "124", "12"}},
        {"fully scheduled", 0, EventFilter::FullyScheduled, {"1X3", "124", "1", "12"}},
        {"any scheduled", 0, EventFilter::AnyScheduled, {}},
        {"not fully scheduled", 0, EventFilter::NotFullyScheduled, {"123"}},
        {"category 2", 2, EventFilter::All, {"1", "12"}},
        {"category 2 with a room", 2, EventFilter::WithRoom, {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CodePickRequest r = request(true);
        r.fixedCategory = c.fixedCategory;
        r.eventFilter = c.filter;
        const CodeSelection s(*d, r);
        Texts listed;
        for (const CodeId code : s.codes())
            listed.push_back(d->codes[code].code.str());
        EXPECT_EQ(listed, c.listed);
        // A narrowed list still starts with every listed code checked, the default start mode of
        // request().
        EXPECT_EQ(s.checkedCount(), s.size());
        EXPECT_EQ(s.categoryFixed(), c.fixedCategory != 0);
        // A fixed category leaves a single category entry, numbered as given.
        if (c.fixedCategory != 0) {
            ASSERT_EQ(s.categories().size(), 1u);
            EXPECT_EQ(s.categories()[0].number, c.fixedCategory);
        }
    }
}

TEST_F(CodeSelectionTest, APickerWithAFilterOffersOnlyWhatPassesAndClearsTheRestOnOk)
{
    ScriptedDialogs ui;
    Prompter p(ui);
    const CodeId withRoom = f.id("123");
    // 123 holds R1, so the WithoutRoom filter keeps it out of the dialog.
    d->codes[withRoom].flags |= AllMarks;
    // Cancel leaves every mark as it was.
    ui.cancel();
    // Cancel returns no result, and the marks of 123 stay set.
    EXPECT_FALSE(p.pickCodes(*d, "Pick", 0, PickEvents, {0, EventFilter::WithoutRoom}));
    EXPECT_EQ(d->codes[withRoom].flags & LinkMarksMask, AllMarks);
    // A code the filter left out cannot come back chosen, and loses its marks on OK.
    ui.pick({f.id("1X3"), withRoom});
    const auto chosen = p.pickCodes(*d, "Pick", 0, PickEvents, {0, EventFilter::WithoutRoom});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::vector<CodeId>{f.id("1X3")});
    EXPECT_EQ(d->codes[withRoom].flags & LinkMarksMask, 0);
    EXPECT_EQ(d->codes[f.id("1X3")].flags & LinkMarksMask, AllMarks);
    EXPECT_TRUE(ui.finished()) << ui.problems();
}
