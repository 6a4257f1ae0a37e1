/*
 * Runs selection optimisation interactively: the user picks one of three methods and that method's
 * options, then both categories, which are stored in the preferences. The chosen run then changes
 * the data set. A snapshot taken just before the run lets a rejected review put everything back,
 * after which the views are refreshed again. The figures shown depend on the method: matrix counts
 * for adding, gap changes per category for swaps and balancing, and event size ranges as well for
 * balancing. Only the matrix method reads the clipboard, and only it offers to copy the unused
 * pairs back to it.
 */
#include "commands/tools/selectioncommands.h"

#include "commands/commandsupport.h"
#include "commands/textfill.h"
#include "engine/codetable.h"
#include "engine/textutil.h"
#include "optimise/selection.h"

namespace quivra {

namespace {

// The part of category k's list item after its first colon, or the whole item when it has none; an
// item "5:Students" gives "Students".
std::string resourceCategoryName(const ScheduleData &d, int k)
{
    const std::string item = listItem(d.resourceCategories.view(), k);
    const std::size_t colon = item.find(':');
    return colon == std::string::npos ? item : item.substr(colon + 1);
}

// The gap lines of every category with gaps: "Groups (12 gaps, change -3 gaps)".
std::string gapLines(const ScheduleData &d, const std::vector<int> &before,
                     const std::vector<int> &after)
{
    // Both vectors are indexed 1..MaxCategories, so each needs at least MaxCategories+1 elements.
    // A category with no gaps before or after is left out; 15 gaps before and 12 after give "(12
    // gaps, change -3 gaps)".
    std::string lines;
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (after[i] > 0 || before[i] > 0)
            lines += fillIn("{} ({} gaps, change {} gaps)", resourceCategoryName(d, k), after[i],
                            after[i] - before[i]) +
                     LineBreak;
    }
    return lines;
}

std::vector<std::string> changeLines(const ScheduleData &d, const SelectionRun &run)
{
    // One text line per change, in the run's order, for the review list.
    std::vector<std::string> lines;
    for (const SelectionChange &change : run.changes)
        lines.push_back(selectionChangeLine(d, change));
    return lines;
}

// Students, then subjects (asked again while they name the students' category).
bool askCategories(Session &s, SelectionOptions &options, bool studentsAsked)
{
    Prompter &p = s.prompter;
    // The students' category is asked only when it was not asked before; a choice outside
    // 1..MaxCategories, as from a cancel, ends the questions with false.
    if (!studentsAsked) {
        options.studentsCategory = p.categoryChoice(
            s.data, std::string(LineBreak) + "Select the category for \"Students\"", SelectionHelp,
            options.studentsCategory);
        if (options.studentsCategory < 1 || options.studentsCategory > MaxCategories)
            return false;
    }
    // Subjects are asked again as long as they equal the students' category, so on true the two
    // categories always differ; the previous choice is offered each time.
    do {
        options.subjectsCategory = p.categoryChoice(
            s.data, std::string(LineBreak) + "Select the category for \"Subjects\"", SelectionHelp,
            options.subjectsCategory);
        if (options.subjectsCategory < 1 || options.subjectsCategory > MaxCategories)
            return false;
    } while (options.subjectsCategory == options.studentsCategory);
    return true;
}

// The matrix from the clipboard: asks until it holds text or the user gives up.
std::optional<std::vector<SelectionPair>> readMatrix(Session &s, Clipboard &clipboard,
                                                     const SelectionOptions &options)
{
    std::string text = clipboard.text();
    // Text of only spaces, tabs and line ends counts as empty: the user is asked again until the
    // clipboard holds other text or they answer No.
    while (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        if (!s.prompter.yesNoDlg("Select [Yes] after copying the selection matrix to the "
                                 "Clipboard or select [No] to exit.",
                                 0, SelectionHelp))
            return std::nullopt;
        text = clipboard.text();
    }
    auto pairs =
        readSelectionMatrix(s.data, text, options.studentsCategory, options.subjectsCategory);
    // A matrix that yields no student and subject pairs for the chosen categories is reported, and
    // the command ends.
    if (pairs.empty()) {
        s.prompter.infoDlg("Clipboard did not contain a feasible selection matrix.", 0,
                           SelectionHelp);
        return std::nullopt;
    }
    return pairs;
}

} // namespace

ReviewChanges promptedReview(Prompter &prompter)
{
    // The lambda holds the prompter by reference, so the prompter must outlive the returned
    // function. A selectLine result above zero accepts; anything else rejects.
    return [&prompter](const ChangeReview &review) {
        return prompter.selectLine(review.caption, review.title, review.lines, 1, SelectionHelp) >
               0;
    };
}

bool selectionOptimisation(Session &s, Clipboard &clipboard, const ReviewChanges &review)
{
    ScheduleData &d = s.data;
    Prompter &p = s.prompter;
    Settings::Preferences &prefs = s.settings.preferences;
    const int method = p.choice(
        std::string(LineBreak) + "Select the method for Selection optimisation:", SelectionHelp, 1,
        "Add students to events based on selection matrix$"
        "Optimise the current solution by event swaps$"
        "Balance the number of students in events$");
    // Any answer outside 1..3, such as a cancel, ends the command before anything changes.
    if (method < 1 || method > 3)
        return false;

    SelectionOptions options;
    // Stored preferences give the defaults; without them students default to category 5 and
    // subjects to category 4.
    options.studentsCategory = prefs.studentsCategory > 0 ? prefs.studentsCategory : 5;
    options.subjectsCategory = prefs.subjectsCategory > 0 ? prefs.subjectsCategory : 4;
    options.bookings = s.settings.optimize.bookings;
    // A nonzero seed in the settings fixes the run; zero takes the seed from today's date.
    options.seed = s.settings.optimize.randSeed != 0
                       ? static_cast<std::uint32_t>(s.settings.optimize.randSeed)
                       : static_cast<std::uint32_t>(s.clock.today());
    // Filter is read only by method 1, and criteria and goal only by method 2; each is asked only
    // by the method that uses it.
    int filter = 3, criteria = 3, goal = 1;
    if (method == 1) {
        filter = p.choice(
            std::string(LineBreak) + "Select the events to add \"Students\" to:", SelectionHelp, 3,
            "1) Events which are unscheduled$2) Events which are scheduled$"
            "3) All events$");
        if (filter < 1 || filter > 3)
            return false;
    } else if (method == 2) {
        criteria = p.choice(
            std::string(LineBreak) + "Select the criteria for the event swaps:", SelectionHelp, 3,
            "1) Events must have the same \"Subject\"$"
            "2) Events must have the same number of scheduled periods$"
            "Both conditions 1) and 2) must be met$Neither must be met");
        if (criteria < 1 || criteria > 4)
            return false;
        goal = p.choice(
            std::string(LineBreak) + "Select the goal to optimise in the \"Student\" category:",
            SelectionHelp, 1, "Minimise GAPS$Balance PLANNED$Balance ALLOCATED$Balance LINKS$");
        if (goal < 1 || goal > 4)
            return false;
    }
    // Every method needs both categories: the matrix names subjects, swaps may have to share
    // one, and a balanced student stays within the subjects of the event it leaves.
    if (!askCategories(s, options, false))
        return false;
    // The categories are stored before the locked question, so a cancel there still keeps them.
    prefs.studentsCategory = options.studentsCategory;
    prefs.subjectsCategory = options.subjectsCategory;
    // Locked events are asked about only when there are some; Cancel ends the command, and Yes
    // lets the run change them.
    if (const int locked = countLocked(d); locked > 0) {
        const int answer =
            p.yesNoCancelDlg(fillIn("Do you also allow to change the ({}) locked events?", locked),
                             0, SelectionHelp);
        if (answer != Answer::Yes && answer != Answer::No)
            return false;
        options.changeLocked = answer == Answer::Yes;
    }

    std::vector<SelectionPair> pairs;
    // The matrix is read only after every question is answered, and only for the adding method.
    if (method == 1) {
        auto read = readMatrix(s, clipboard, options);
        if (!read)
            return false;
        pairs = std::move(*read);
    }

    // The snapshot and the gaps of a large file take a moment: the progress window says so.
    s.progress.begin("Processing...", 0);
    s.progress.status("Initialising - please wait.");
    // The snapshot must precede the run, since rejecting the review restores exactly this state.
    const SelectionSnapshot snapshot(d);
    // Gaps before the run, compared with a fresh count afterwards for methods 2 and 3.
    const std::vector<int> gapsBefore = categoryGaps(d, options.bookings);
    s.progress.end();
    SelectionRun run;
    if (method == 1)
        run = addFromMatrix(d, pairs, static_cast<SelectionEvents>(filter), options, s.progress);
    else if (method == 2)
        run = swapStudents(d, static_cast<SwapCriteria>(criteria), static_cast<SwapGoal>(goal),
                           options, s.progress);
    else
        run = balanceStudents(d, options, s.progress);
    // Views are refreshed before the review, so the changed timetable is visible while the user
    // decides.
    refreshViews(s);

    const int changes = static_cast<int>(run.changes.size());
    bool kept = false;
    // With no changes there is nothing to review, and kept stays false.
    if (changes == 0) {
        p.infoDlg("No changes were made.", 0, SelectionHelp);
    } else {
        ChangeReview list;
        list.lines = changeLines(d, run);
        if (method == 1) {
            // Resources added is after minus before: 40 event resources before and 52 after give
            // 12.
            p.infoDlg(fillIn("All selections = {}{}Event resources before = {},{}Event resources "
                             "after = {},{}Resources added = {}",
                             run.pairs, std::string(LineBreak) + LineBreak, run.entriesBefore,
                             LineBreak, run.entriesAfter, LineBreak,
                             run.entriesAfter - run.entriesBefore),
                      0, SelectionHelp);
            list.caption = "Selection optimisation - add resources to events";
            list.title = fillIn("{} event and resource combinations which were added:{}(Click "
                                "the [Accept] button to accept or the [Reject] button to reject "
                                "all changes).",
                                changes, LineBreak);
        } else {
            // Gaps are counted again after the run; with no gaps in any category, no gap text is
            // shown.
            const std::string gaps = gapLines(d, gapsBefore, categoryGaps(d, options.bookings));
            std::string info =
                gaps.empty()
                    ? std::string()
                    : "Timetable gaps by category:" + std::string(LineBreak) + LineBreak + gaps;
            // Balancing adds the range of event sizes, separated by a blank line when gap lines
            // come first.
            if (method == 3)
                info += (info.empty() ? "" : std::string(LineBreak)) +
                        "Number of students in events:" + LineBreak + LineBreak +
                        fillIn("{}...{} students (before)", run.smallestBefore, run.largestBefore) +
                        LineBreak +
                        fillIn("{}...{} students (after)", run.smallestAfter, run.largestAfter);
            if (!info.empty())
                p.infoDlg(info, 0, SelectionHelp);
            list.caption =
                method == 2 ? "Selection optimisation" : "Balance the number of students in events";
            list.title = fillIn(method == 2 ? "{} resource swaps across events:{}(Click [Accept] "
                                              "to accept or [Reject] to reject changes.)"
                                            : "{} student swaps across events:{}(Click [Accept] "
                                              "to accept or [Reject] to reject changes.)",
                                changes, LineBreak);
        }
        // Rejecting restores the snapshot, refreshes the views again and reports how many changes
        // were undone.
        kept = review(list);
        if (!kept) {
            snapshot.restore(d);
            refreshViews(s);
            p.infoDlg(fillIn("All {} changes rejected.", changes), 0, SelectionHelp);
        }
    }
    // Unused pairs are offered for the matrix method whether the changes were kept or not, as one
    // subject-tab-student line each.
    if (method == 1 && !run.notUsed.empty() &&
        p.yesNoDlg(fillIn("Copy not used resource combinations ({}) to the Clipboard?",
                          int(run.notUsed.size())),
                   0, SelectionHelp)) {
        std::string text;
        for (const SelectionPair &pair : run.notUsed)
            text += d.codes[pair.subject].code.str() + "\t" + d.codes[pair.student].code.str() +
                    LineBreak;
        clipboard.setText(text);
    }
    // True only when the run changed something and the user accepted it.
    return kept;
}

} // namespace quivra
