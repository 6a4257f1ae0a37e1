// Manage roles: the role list (add, edit, remove, move, paste), giving roles to the resources of
// one event or of every event, and what the dialog shows. Every question cancelled or declined
// changes nothing.

#include "commands/events/rolecommands.h"

#include "engine/roles.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace quivra;

namespace {

class RolesTest : public ::testing::Test
{
protected:
    RolesTest() : d(makeScheduleData()), f(*d), p(ui)
    {
        // MATH's T1 is a Lecturer and ENG's T2 an Assistant; ART holds T1 with no role, and ENG
        // does not hold T1.
        f.calendar(1, 5, 6).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("MATH", {"T1", "R1"}).event("ENG", {"T2", "R1"}).event("ART", {"T1"});
        f.role("MATH", "T1", "Lecturer").role("ENG", "T2", "Assistant");
        f.finish();
    }

    std::vector<std::string> roleNames() const
    {
        std::vector<std::string> names;
        // Roles are read from index 1 to roleCount, so slot 0 is never part of the list.
        for (int i = 1; i <= d->roleCount; ++i)
            names.push_back(d->roles[static_cast<std::size_t>(i)].name.str());
        return names;
    }

    // Declaration order matters: f is built from *d and p from ui in the initialiser list.
    std::unique_ptr<ScheduleData> d;
    FixtureBuilder f;
    ScriptedDialogs ui;
    Prompter p;
};

TEST_F(RolesTest, ShowsResourcesWithTheirRolesAndTheCounter)
{
    RolesEditor r(*d, p, f.id("MATH"));
    const auto lines = r.resourceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "T: T1 Lecturer");
    EXPECT_TRUE(lines[0].hasRole);
    EXPECT_EQ(lines[1].text, "R: R1");
    EXPECT_FALSE(lines[1].hasRole);
    // The trailing empty line is the one that, when selected, appends a new role.
    EXPECT_EQ(r.roleLines(), (std::vector<std::string>{"Lecturer", "Assistant", ""}));
    EXPECT_EQ(r.roleHint(1), "Role \"Lecturer\" used 1 times");
    // Two roles exist in the list, and one of them is assigned in MATH.
    EXPECT_EQ(r.counter(), "2 roles added, 1 to this event");
    // A step past the first event is held there; one step forward from MATH reaches ENG.
    r.stepEvent(-5);
    EXPECT_EQ(r.event(), f.id("MATH")) << "held at the first event";
    r.stepEvent(1);
    EXPECT_EQ(r.event(), f.id("ENG"));
    EXPECT_FALSE(d->modified) << "looking round changes nothing";
}

TEST_F(RolesTest, AddRefusesAnExistingNameAndInsertsAtTheSelectedLine)
{
    RolesEditor r(*d, p, f.id("MATH"));
    // Cancelled, empty, and the same name (same case) change nothing.
    ui.expect("Enter the name for your 3. role:").cancel();
    ui.type("   ");
    ui.type("Lecturer");
    ui.expect("This role name already exists - please select another.").answer(Answer::Ok);
    EXPECT_FALSE(r.addRole());
    EXPECT_FALSE(r.addRole());
    EXPECT_FALSE(r.addRole());
    EXPECT_FALSE(d->modified);
    // Another case is another name; inserted at the selected line, the rest move down.
    r.selectRoleLine(2);
    ui.type("lecturer");
    EXPECT_TRUE(r.addRole());
    // The empty line selected appends.
    r.selectRoleLine(4);
    ui.type("Tutor");
    EXPECT_TRUE(r.addRole());
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(roleNames(),
              (std::vector<std::string>{"Lecturer", "lecturer", "Assistant", "Tutor"}));
    EXPECT_TRUE(d->modified);
    // Assignments keep their roles through the insertion.
    EXPECT_EQ(roleNameOf(*d, f.id("ENG"), f.id("T2")), "Assistant");
    EXPECT_EQ(roleNameOf(*d, f.id("MATH"), f.id("T1")), "Lecturer");
}

TEST_F(RolesTest, EditRemoveAndMoveKeepAssignmentsConsistent)
{
    RolesEditor r(*d, p, f.id("MATH"));
    r.selectRoleLine(2);
    // The existing name "Lecturer" is refused; "Helper" is accepted, and ENG's assignment shows
    // the new name.
    ui.expect("Change \"Assistant\":").type("Lecturer");
    ui.expect("already exists").answer(Answer::Ok);
    EXPECT_FALSE(r.editRole());
    ui.type("Helper");
    EXPECT_TRUE(r.editRole());
    EXPECT_EQ(roleNameOf(*d, f.id("ENG"), f.id("T2")), "Helper");

    // Helper moves above Lecturer and the selection follows it, while MATH's T1 still names
    // Lecturer at its new position.
    r.moveRole(-1);
    EXPECT_EQ(roleNames(), (std::vector<std::string>{"Helper", "Lecturer"}));
    EXPECT_EQ(r.selectedRole(), 1);
    EXPECT_EQ(roleNameOf(*d, f.id("MATH"), f.id("T1")), "Lecturer");

    ui.expect("to remove \"Helper\" from the role list").answer(Answer::No);
    EXPECT_FALSE(r.removeRole());
    EXPECT_EQ(d->roleCount, 2);
    ui.expect("to remove \"Helper\" from the role list").answer(Answer::Yes);
    EXPECT_TRUE(r.removeRole());
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(roleNames(), (std::vector<std::string>{"Lecturer"}));
    // Removing Helper drops ENG's T2 assignment, taking the count from 2 to 1.
    EXPECT_EQ(d->assignmentCount, 1) << "the removed role's assignment went with it";
    EXPECT_EQ(roleNameOf(*d, f.id("MATH"), f.id("T1")), "Lecturer");
}

TEST_F(RolesTest, RolesGoOnlyToEventsHoldingTheResource)
{
    RolesEditor r(*d, p, f.id("MATH"));
    r.selectRoleLine(2);     // Assistant
    r.selectResourceLine(1); // T1
    EXPECT_EQ(r.assignHint(), "Add role \"Assistant\" to \"T1\"?");
    EXPECT_EQ(r.assignAllCaption(), "Add role \"Assistant\" to \"T1\" in all events");
    // T1 gets Assistant in MATH, replacing Lecturer, and in ART, but not in ENG. Uses of 3 = ENG's
    // T2 + MATH's T1 + ART's T1.
    EXPECT_TRUE(r.assignInAllEvents());
    EXPECT_EQ(roleNameOf(*d, f.id("MATH"), f.id("T1")), "Assistant");
    EXPECT_EQ(roleNameOf(*d, f.id("ART"), f.id("T1")), "Assistant");
    EXPECT_EQ(findAssignment(*d, f.id("ENG"), f.id("T1")), 0) << "ENG does not hold T1";
    EXPECT_EQ(d->roles[2].uses, 3);

    // unassign affects only the current event, so ART keeps its Assistant.
    EXPECT_TRUE(r.unassign());
    EXPECT_EQ(findAssignment(*d, f.id("MATH"), f.id("T1")), 0);
    EXPECT_EQ(roleNameOf(*d, f.id("ART"), f.id("T1")), "Assistant");
    r.selectRoleLine(1);
    EXPECT_TRUE(r.assign());
    EXPECT_FALSE(r.assign()) << "the same role again is no change";
    // Removing T1's roles in every event leaves only ENG's T2 assignment.
    EXPECT_TRUE(r.unassignInAllEvents());
    EXPECT_EQ(d->assignmentCount, 1);

    // The question names the count of assignments; declining keeps that 1 assignment.
    ui.expect("to remove all 1 roles from all events").answer(Answer::No);
    EXPECT_FALSE(r.clearAll());
    EXPECT_EQ(d->assignmentCount, 1);
    ui.expect("to remove all 1 roles from all events").answer(Answer::Yes);
    EXPECT_TRUE(r.clearAll());
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(d->assignmentCount, 0);
    EXPECT_EQ(r.counter(), "0 roles added, 0 to this event");
}

TEST_F(RolesTest, PasteAddsOnlyNewNonBlankNamesAtTheEnd)
{
    RolesEditor r(*d, p, f.id("MATH"));
    // Tabs and line breaks split the names, which are trimmed. Blanks, the existing Lecturer and
    // the second Tutor are skipped, so only Tutor and Examiner are appended, in order.
    EXPECT_TRUE(r.paste("Tutor\tLecturer\r\n\r\n  Examiner  \t\nTutor\n"));
    EXPECT_EQ(roleNames(),
              (std::vector<std::string>{"Lecturer", "Assistant", "Tutor", "Examiner"}));
    EXPECT_FALSE(r.paste("Lecturer\r\n\t"));
    // Each name is followed by CRLF, the last one included.
    EXPECT_EQ(r.copyText(), "Lecturer\r\nAssistant\r\nTutor\r\nExaminer\r\n");
}

TEST_F(RolesTest, CloseStoresTheSwitchAndNothingToManageIsTold)
{
    RolesEditor r(*d, p, f.id("MATH"));
    // Closing with the switch unchanged is no change; false is stored and marks the data modified.
    r.close(true);
    EXPECT_FALSE(d->modified) << "an unchanged switch is no change";
    r.close(false);
    EXPECT_FALSE(d->rolesOn);
    EXPECT_TRUE(d->modified);

    EXPECT_TRUE(rolesManageable(*d));
    EXPECT_FALSE(r.startFirstRole()) << "roles exist";
    // A data set with one event holding no resources and no roles, where roles cannot be managed.
    auto empty = makeScheduleData();
    FixtureBuilder g(*empty);
    g.calendar(1, 5, 6).resources('T', {"T1"});
    g.event("LONE", {});
    g.finish();
    EXPECT_FALSE(rolesManageable(*empty));
    RolesEditor first(*empty, p, 0);
    ui.expect("You have no roles yet.").answer(Answer::Ok);
    ui.expect("Enter the name for your 1. role:").type("Lecturer");
    // With no roles yet, the user is first told so and then asked for the first name.
    EXPECT_TRUE(first.startFirstRole());
    EXPECT_TRUE(ui.finished()) << ui.problems();
    EXPECT_EQ(empty->roleCount, 1);
}

} // namespace
