// The optimisation dialog on the offscreen platform: tool choice and its refusals, a run of the
// initial solution and of the optimiser to their end, Stop in the middle of a run, and the
// dialog's settings in the settings file.

#include "commands/session.h"
#include "commands/tools/optimisecommands.h"
#include "engine/conflicts.h"
#include "engine/dump.h"
#include "engine/lectures.h"
#include "engine/rules.h"
#include "files/settings.h"
#include "shell/dialogs/codeselectiondialog.h"
#include "shell/dialogs/gapgraph.h"
#include "shell/dialogs/optimisationdialog.h"
#include "shell/mainframe.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <deque>

using namespace quivra;

namespace {

// Answers the event picker with every event offered, or with a queued choice; records what the
// dialog told.
class PickAll final : public ToolDialogue
{
public:
    void inform(const std::string &text) override { told.push_back(text); }
    bool askYesNo(const std::string &) override { return false; }
    Answer askYesNoCancel(const std::string &) override { return Answer::Cancel; }
    std::optional<std::vector<CodeId>> pickEvents(const std::string &,
                                                  const std::vector<CodeId> &offered,
                                                  const std::vector<CodeId> &) override
    {
        if (picks.empty())
            return offered;
        auto chosen = picks.front();
        picks.pop_front();
        return chosen;
    }
    std::optional<CodeId> pickEvent(const std::string &, const std::vector<CodeId> &,
                                    const std::vector<std::string> &) override
    {
        return event;
    }
    std::optional<int> pickWeek(const std::string &, int, int, int) override
    {
        return std::nullopt;
    }
    std::optional<int> pickCategory(const std::string &, bool, int) override
    {
        return std::nullopt;
    }
    void showList(const std::string &title, const std::vector<std::string> &lines) override
    {
        listed.emplace_back(title, lines);
    }

    std::deque<std::vector<CodeId>> picks;
    std::optional<CodeId> event; // the answer to a choice of one event
    std::vector<std::string> told;
    std::vector<std::pair<std::string, std::vector<std::string>>> listed;
};

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

long scheduledSum(const ScheduleData &d)
{
    long sum = 0;
    for (int i = 1; i <= d.eventList[0]; ++i)
        sum += d.codes[d.eventList[std::size_t(i)]].scheduled;
    return sum;
}

// A generated school with its timetables full of gaps.
std::unique_ptr<ScheduleData> school()
{
    auto d = makeScheduleData();
    generateInstitution(*d, smallInstitution(4));
    return d;
}

} // namespace

class OptimisationDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedToolStaysOnTheToolsPage()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 6).resources('G', {"G1"}).resources('T', {"T1"});
        f.event("MATH", {"G1", "T1"}, 3).allocate("MATH", 1, 1, 3);
        f.finish();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);

        // Nothing is scheduled: the optimiser's button says so and a press is refused.
        QVERIFY(!dlg.toolButton(Tool::Optimise)->isEnabled());
        QVERIFY(dlg.toolButton(Tool::Optimise)->text().contains("none of the 3 periods"));
        QVERIFY(!dlg.chooseTool(Tool::Optimise));
        QCOMPARE(ui.told.size(), std::size_t(1));
        QVERIFY(ui.told[0].starts_with("You cannot run \"Optimise timetables\" now"));
        QCOMPARE(dlg.pages()->currentIndex(), int(TOptimisationDlg::ToolsPage));
        dlg.pages()->setCurrentIndex(TOptimisationDlg::StatisticsPage);
        QCOMPARE(dlg.pages()->currentIndex(), int(TOptimisationDlg::ToolsPage));
        QVERIFY(!dlg.startButton()->isEnabled());

        // The initial solution places the periods; its run lists the event it changed.
        QVERIFY(dlg.chooseTool(Tool::InitialSolution));
        QCOMPARE(dlg.pages()->currentIndex(), int(TOptimisationDlg::SelectionsPage));
        QCOMPARE(dlg.windowTitle(), QString("Initial solution"));
        QVERIFY(dlg.startButton()->isEnabled());
        QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
        QVERIFY(!dlg.running());
        QCOMPARE(dlg.pages()->currentIndex(), int(TOptimisationDlg::StatisticsPage));
        QCOMPARE(d->codes[f.id("MATH")].scheduled, 3);
        QVERIFY(dlg.changedData() && d->modified);
        QVERIFY(items(dlg.resultList()).join('|').startsWith("1: MATH"));
        // Now the optimiser may run, and the initial solution has nothing left to do.
        QVERIFY(dlg.toolButton(Tool::Optimise)->isEnabled());
        QVERIFY(!dlg.toolButton(Tool::InitialSolution)->isEnabled());
    }

    // T1 may teach at most 2 periods a day on at most 2 days: one of five periods stays out. The
    // result names the proposed change, and its button asks before putting it into the rules.
    void theProposedChangeIsShownAndAppliedOnYes()
    {
        for (const bool yes : {false, true}) {
            auto d = makeScheduleData();
            FixtureBuilder f(*d);
            f.calendar(1, 5, 6).resources('G', {"7A"}).resources('T', {"T1"});
            f.event("EN7A", {"7A", "T1"}, 5).allocate("EN7A", 1, 1, 5);
            f.finish();
            for (const auto &[kind, limit] :
                 {std::pair{RuleKind::MaxPerDay, 2}, std::pair{RuleKind::DaysPerWeek, 2}}) {
                Rule r;
                r.kind = kind;
                r.codes = {f.id("T1")};
                r.a = static_cast<std::int16_t>(limit);
                QVERIFY(addRule(*d, r));
            }
            OptimisationSessionSettings settings;
            settings.initial = defaultInitialSettings(*d);
            PickAll ui;
            ScriptedDialogs asked;
            Prompter prompter(asked);
            TOptimisationDlg dlg(*d, settings, ui);
            dlg.setPrompter(&prompter);
            dlg.show();
            QVERIFY(dlg.chooseTool(Tool::InitialSolution));
            dlg.startRun();
            const SessionRun &run = dlg.lastRun();
            QVERIFY(run.proposal.found);
            QVERIFY2(items(dlg.resultList()).join('|').contains("Proposed change: "),
                     qPrintable(items(dlg.resultList()).join('|')));
            QVERIFY(dlg.applyProposalButton()->isVisible());
            const std::vector<Rule> before = d->rules.list;
            asked.expect("Apply the proposed change?").answer(yes ? Answer::Yes : Answer::No);
            QTest::mouseClick(dlg.applyProposalButton(), Qt::LeftButton);
            QVERIFY2(asked.finished(), asked.problems().c_str());
            QCOMPARE(d->rules.list != before, yes);
            QCOMPARE(dlg.applyProposalButton()->isVisible(), !yes);
            if (!yes)
                continue;
            QVERIFY(dlg.changedData());
            QVERIFY(items(dlg.resultList()).last().startsWith("Applied: "));
            // The next run starts without the old proposal.
            dlg.startRun();
            QCOMPARE(dlg.lastRun().completion.unplaced.size(), std::size_t(0));
            QVERIFY(!dlg.applyProposalButton()->isVisible());
        }
    }

    void optimiserRunsToItsEnd()
    {
        auto d = school();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        settings.optimiser.maxRounds = 4;
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);
        int reports = 0;
        // The statistics lists while the run goes on, after its first cycle.
        QStringList gapsDuring;
        connect(&dlg, &TOptimisationDlg::progressed, this, [&] {
            ++reports;
            if (gapsDuring.isEmpty() && dlg.running() && dlg.gapsLabel()->text().contains(" Now: "))
                gapsDuring = items(dlg.statsList(0));
        });

        QVERIFY(dlg.chooseTool(Tool::Optimise));
        QCOMPARE(dlg.startButton()->text(), QString("Optimise"));
        dlg.startRun();
        // The lists filled during the run, and the first cycle already changed the gaps.
        QVERIFY(!gapsDuring.isEmpty());
        bool changedDuring = false;
        for (const QString &line : gapsDuring) {
            const QStringList parts = line.split(' ');
            QVERIFY2(parts.size() >= 4 && parts[parts.size() - 2] == "->", qPrintable(line));
            changedDuring = changedDuring || parts[parts.size() - 3] != parts.last();
        }
        QVERIFY2(changedDuring, qPrintable(gapsDuring.join('|')));

        const SessionRun &run = dlg.lastRun();
        QVERIFY2(!run.refused, run.lines.empty() ? "" : run.lines[0].c_str());
        QVERIFY(!run.stopped);
        QVERIFY(reports > 0);
        QVERIFY(run.optimised.swaps + run.optimised.moves > 0);
        QVERIFY(run.optimised.gapsAfter < run.optimised.gapsBefore);
        QVERIFY(dlg.changedData() && d->modified);
        QCOMPARE(conflictsInWeeks(*d, 1, 1), 0);
        QVERIFY(dlg.statusLabel()->text().startsWith(" Time: "));
        QVERIFY(dlg.gapsLabel()->text().startsWith(
            QStringLiteral(" Initially: %1").arg(run.optimised.gapsBefore)));
        QVERIFY(dlg.gapsLabel()->text().contains(" Now: "));
        const auto &total = dlg.graphView()->graph().series[0];
        QVERIFY(total.size() >= 2);
        QCOMPARE(total.front(), run.optimised.gapsBefore);
        QCOMPARE(total.back(), run.optimised.gapsAfter);
        // The weighed categories have their own series, drawn beside the total.
        int categoryPoints = 0;
        for (int k = 1; k <= MaxCategories; ++k) {
            const auto &series = dlg.graphView()->graph().series[static_cast<std::size_t>(k)];
            if (series.empty())
                continue;
            QCOMPARE(series.size(), total.size());
            QCOMPARE(series.back(), run.optimised.categoryAfter[static_cast<std::size_t>(k)]);
            if (series.front() > 0)
                categoryPoints += static_cast<int>(series.size());
        }
        QVERIFY(categoryPoints > 0);
        dlg.graphView()->resize(dlg.graphView()->sizeHint());
        dlg.graphView()->grab();
        QCOMPARE(dlg.graphView()->pointsDrawn(), static_cast<int>(total.size()) + categoryPoints);
        QVERIFY(!items(dlg.resultList()).isEmpty());
        // One line per category with timetables: its gaps per resource-week before and after.
        const QStringList gaps = items(dlg.statsList(0));
        QVERIFY(!gaps.isEmpty());
        QVERIFY2(gaps.filter(QRegularExpression("^Groups [0-9.]+ -> [0-9.]+$")).size() == 1,
                 qPrintable(gaps.join('|')));
        // The run is over: Stop is off, Close and the tools are back.
        QVERIFY(!dlg.stopButton()->isEnabled());
        QVERIFY(dlg.toolButton(Tool::Optimise)->isEnabled());
        QVERIFY(dlg.startButton()->isEnabled());
    }

    void stopEndsARunAndLocksTheDialogMeanwhile()
    {
        auto d = school();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        settings.optimiser.fruitlessCycles = 1000000; // would run on for a long time
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);
        QVERIFY(dlg.chooseTool(Tool::Optimise));

        bool lockedDuringRun = true;
        int reports = 0;
        connect(&dlg, &TOptimisationDlg::progressed, this, [&] {
            ++reports;
            lockedDuringRun = lockedDuringRun && dlg.running() && dlg.stopButton()->isEnabled() &&
                              !dlg.startButton()->isEnabled() &&
                              !dlg.toolButton(Tool::InitialSolution)->isEnabled();
            if (reports == 3)
                QTest::mouseClick(dlg.stopButton(), Qt::LeftButton);
        });
        dlg.startRun();

        QVERIFY(lockedDuringRun);
        QVERIFY(dlg.lastRun().stopped);
        QCOMPARE(dlg.lastRun().optimised.end, OptimiseEnd::Stopped);
        QVERIFY(reports >= 3 && reports <= 5);
        QCOMPARE(dlg.statusLabel()->text(), QString(" Optimisation stopped."));
        QCOMPARE(conflictsInWeeks(*d, 1, 1), 0);
        QVERIFY(!dlg.running() && !dlg.stopButton()->isEnabled());
        QVERIFY(ui.told.empty()); // a stop by the user is quiet
        // Stop lists the timetables the run changed and goes back to the Selections page.
        const OptimiseResult &r = dlg.lastRun().optimised;
        QVERIFY(r.swaps + r.moves > 0);
        QCOMPARE(ui.listed.size(), std::size_t(1));
        QCOMPARE(ui.listed[0].first, std::string("Changed timetables"));
        QCOMPARE(ui.listed[0].second.size(), r.improvedResources.size() + 1);
        QCOMPARE(dlg.pages()->currentIndex(), int(TOptimisationDlg::SelectionsPage));
        QVERIFY(dlg.progressLabel()->text().startsWith(
            QStringLiteral(" %1 out of ").arg(r.changedTimetables)));
        QVERIFY(!dlg.progressLabel()->text().startsWith(" 0 out of 0 "));

        // A new run starts afresh.
        disconnect(&dlg, &TOptimisationDlg::progressed, this, nullptr);
        settings.optimiser.maxRounds = 1;
        dlg.startRun();
        QVERIFY(!dlg.lastRun().stopped);
    }

    void nothingChosenChangesNothing()
    {
        auto d = school();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        PickAll ui;
        ui.picks.push_back({});
        TOptimisationDlg dlg(*d, settings, ui);
        QVERIFY(dlg.chooseTool(Tool::Optimise));
        const std::string before = dumpScheduleData(*d);
        dlg.startRun();
        QCOMPARE(dumpScheduleData(*d), before);
        QVERIFY(!dlg.changedData());
        QCOMPARE(items(dlg.resultList()).size(), 1);
        QVERIFY(items(dlg.resultList())[0].startsWith("Selected operation did not change"));
    }

    void slotBlocksOfTheGridKeepTheInitialSolutionOut()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 2, 3).resources('G', {"G1"}).resources('T', {"T1"});
        f.event("MATH", {"G1", "T1"}, 1).allocate("MATH", 1, 1, 1);
        f.finish();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);
        QVERIFY(dlg.chooseTool(Tool::InitialSolution));

        // Without a table a double click does nothing; with table 2 it blocks the slot. The grid
        // has every bell and day a calendar can have.
        QTableWidget *grid = dlg.slotGrid();
        QCOMPARE(grid->rowCount(), MaxBells);
        QCOMPARE(grid->columnCount(), MaxDays);
        emit grid->cellDoubleClicked(0, 0);
        QCOMPARE(int(settings.initial.slotBlocks[1][1]), 0);
        dlg.slotBlockBox()->setCurrentIndex(2);
        for (int bell = 0; bell < 3; ++bell)
            for (int day = 0; day < 2; ++day)
                if (bell != 2 || day != 1)
                    emit grid->cellDoubleClicked(bell, day);
        QCOMPARE(int(settings.initial.slotBlocks[1][1]), 1 << 2);
        QCOMPARE(grid->item(0, 0)->text(), QString("/ 2 /"));
        QCOMPARE(grid->item(2, 1)->text(), QString());
        emit grid->cellDoubleClicked(0, 0); // a second click frees it again
        QCOMPARE(int(settings.initial.slotBlocks[1][1]), 0);
        emit grid->cellDoubleClicked(0, 0);

        // The only free slot is day 2, bell 3.
        dlg.startRun();
        WeekAllocation wa;
        loadWeekAllocation(*d, f.id("MATH"), wa);
        QCOMPARE(wa.timetable.size(), std::size_t(1));
        QCOMPARE(int(wa.timetable[0].startDay), 2);
        QCOMPARE(int(wa.timetable[0].startBell), 3);
        QCOMPARE(settings.initial.blockSlotsNum, 2);
    }

    // The time-range grid: the permissible area in green, the calendar's unused slots in grey, the
    // slot blocks of the selected table in red for the initial solution; a press names the slot,
    // a drag makes the area the time range.
    void timeRangeGridShowsTheAreaAndTheBlocks()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 8).resources('G', {"G1"}).resources('T', {"T1"});
        f.event("MATH", {"G1", "T1"}, 1).allocate("MATH", 1, 1, 1);
        f.event("ART", {"G1", "T1"}, 1).allocate("ART", 1, 1, 1).place("ART", 1, 1, 1, 1);
        f.finish();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);
        dlg.resize(1000, 760);
        dlg.show();
        QVERIFY(dlg.chooseTool(Tool::InitialSolution));
        QTableWidget *grid = dlg.slotGrid();
        const QColor green(0, 128, 0), red(255, 0, 0), grey(192, 192, 192), white(Qt::white);
        const auto colour = [grid](int row, int column) {
            return grid->item(row, column)->background().color();
        };
        QCOMPARE(colour(0, 0), green); // the whole calendar at first
        QCOMPARE(colour(7, 4), green);
        QCOMPARE(colour(8, 0), grey); // bell 9
        QCOMPARE(colour(0, 5), grey); // day 6

        // Dragging from day 2 bell 2 to day 3 bell 4 makes that the range.
        emit grid->cellPressed(1, 1);
        QCOMPARE(dlg.slotHintLabel()->text(), QString("This slot is not blocked"));
        emit grid->cellEntered(3, 2);
        QCOMPARE(int(settings.initial.range.startDay), 2);
        QCOMPARE(int(settings.initial.range.endDay), 3);
        QCOMPARE(int(settings.initial.range.startBell), 2);
        QCOMPARE(int(settings.initial.range.endBell), 4);
        QCOMPARE(int(d->optimiseRange.endBell), 4);
        QCOMPARE(colour(0, 0), white);
        QCOMPARE(colour(3, 2), green);
        QVERIFY(dlg.startButton()->isEnabled());
        // Let go, the area stays when the mouse moves on.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &release);
        emit grid->cellEntered(6, 4);
        QCOMPARE(int(settings.initial.range.endBell), 4);
        emit grid->cellPressed(5, 1);
        QCOMPARE(dlg.slotHintLabel()->text(),
                 QString("This slot is out of the permissible time range"));

        // Table 2 keeps blocks from starting at day 2, bell 2: red while the initial solution
        // is chosen.
        dlg.slotBlockBox()->setCurrentIndex(2);
        emit grid->cellDoubleClicked(1, 1);
        QCOMPARE(grid->item(1, 1)->text(), QString("/ 2 /"));
        QCOMPARE(colour(1, 1), red);
        QCOMPARE(dlg.slotHintLabel()->text(),
                 QString("This slot is blocked in \"Initial solution\""));
        QCOMPARE(grid->item(1, 1)->toolTip(), dlg.slotHintLabel()->text());
        dlg.pages()->setCurrentIndex(TOptimisationDlg::SelectionsPage);
        if (const QString dir = qEnvironmentVariable("QUIVRA_SCREENSHOTS"); !dir.isEmpty())
            dlg.grab().save(QDir(dir).filePath("optimisation-grid.png"));

        dlg.startRun();
        WeekAllocation wa;
        loadWeekAllocation(*d, f.id("MATH"), wa);
        QCOMPARE(wa.timetable.size(), std::size_t(1));
        const auto &placed = wa.timetable[0];
        QVERIFY(placed.startDay >= 2 && placed.startDay <= 3);
        QVERIFY(placed.startBell >= 2 && placed.endBell <= 4);
        QVERIFY(placed.startDay != 2 || placed.startBell != 2);

        // Removing periods uses the same range; the blocks are not its business.
        QVERIFY(dlg.chooseTool(Tool::RemovePeriods));
        QCOMPARE(grid->item(1, 1)->text(), QString("/ 2 /"));
        QCOMPARE(colour(1, 1), green);
    }

    // "Imitate a single event": checking it asks for the event, clearing it ends the imitation.
    void singleImitationBoxFollowsItsEvent()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 6).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2"});
        f.event("E1", {"G1", "T1"}, 2).allocate("E1", 1, 1, 2).place("E1", 1, 4, 3, 4);
        f.event("E2", {"G2", "T2"}, 2).allocate("E2", 1, 1, 2);
        f.finish();
        OptimisationSessionSettings settings;
        settings.initial = defaultInitialSettings(*d);
        PickAll ui;
        TOptimisationDlg dlg(*d, settings, ui);
        dlg.show();
        QVERIFY(dlg.chooseTool(Tool::InitialSolution));
        QCheckBox *box = dlg.imitateSingleBox();
        QVERIFY(!box->isChecked());
        QCOMPARE(dlg.imitationButton()->text(), QString("Select imitated event"));
        QTest::mouseClick(box, Qt::LeftButton); // cancelled choice: stays off
        QVERIFY(!box->isChecked());
        ui.event = f.id("E1");
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(settings.initial.imitationTarget, f.id("E1"));
        QCOMPARE(dlg.imitationButton()->text(), QString("Imitate \"E1\""));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QCOMPARE(settings.initial.imitationTarget, CodeId{0});
        QCOMPARE(dlg.imitationButton()->text(), QString("Select imitated event"));
        // The button chooses the event and checks the box.
        QTest::mouseClick(dlg.imitationButton(), Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(settings.initial.imitationTarget, f.id("E1"));
    }

    // From the frame: the desktop event picker, the run, the settings written back.
    void frameRunsTheDialogThroughTheSession()
    {
        auto d = school();
        Settings settings;
        settings.optimize.randSeed = 0;
        FixedClock clock(46002);
        TFrameForm frame(*d, settings, SettingsPaths{}, clock);
        const long before = scheduledSum(*d);
        // The command's hint, in the hint line and beside its button's caption.
        QAction *command = frame.action("tools.optimise");
        QCOMPARE(command->statusTip(), QString("Creates and optimises timetables automatically"));
        QVERIFY2(command->toolTip().contains(command->statusTip()), qPrintable(command->toolTip()));

        // The user: chooses the optimiser, keeps every event the picker offers, starts, accepts
        // the closing message and closes the dialog.
        int step = 0;
        QStringList offered;
        int checked = 0;
        bool cleared = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dlg = qobject_cast<TOptimisationDlg *>(modal);
            if (dlg && step == 0) {
                step = 1;
                // Queued, so this handler returns and can answer the picker the click opens.
                QTimer::singleShot(0, dlg->toolButton(Tool::Optimise), &QPushButton::click);
            } else if (dlg && step == 1) {
                step = 2;
                QTimer::singleShot(0, dlg->startButton(), &QPushButton::click);
            } else if (dlg && step == 2 && !dlg->running()) {
                step = 3;
                dlg->accept();
            } else if (auto *picker = dynamic_cast<CodeSelectionDialog *>(modal);
                       picker && step == 1) {
                // The code selection dialog: Clear, then Invert checks every event again.
                QListWidget *list = picker->codeList();
                offered = items(list);
                for (int i = 0; i < list->count(); ++i)
                    checked += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
                picker->findChild<QPushButton *>("clearButton")->click();
                cleared = picker->chosen().empty();
                picker->findChild<QPushButton *>("invertButton")->click();
                picker->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                box->buttons().constFirst()->click();
            }
        });
        user.start(20);
        showOptimisationDialog(frame);
        user.stop();

        QCOMPARE(step, 3);
        QCOMPARE(offered.size(), d->eventList[0]); // every event has periods placed
        QCOMPARE(checked, offered.size());         // a first pick checks every event offered
        QVERIFY(cleared);
        for (int i = 1; i <= d->eventList[0]; ++i)
            QCOMPARE(d->codes[d->eventList[std::size_t(i)]].flags & 1, 1);
        QCOMPARE(settings.optimize.randSeed, 46002);
        QCOMPARE(scheduledSum(*d), before); // moved, never added or dropped
        QVERIFY(d->modified);
        QCOMPARE(conflictsInWeeks(*d, 1, 1), 0);
    }

    // What the user sets on the pages reaches the settings written back.
    void pagesReachTheSettings()
    {
        auto d = school();
        Settings s;
        OptimisationSessionSettings o = optimisationSessionSettings(*d, s, 46001);
        {
            PickAll ui;
            TOptimisationDlg dlg(*d, o, ui);
            QVERIFY(dlg.chooseTool(Tool::Optimise));
            dlg.weightBox(1)->setValue(4);
            dlg.secondsBox()->setValue(30);
            // The initial solution's completion is on unless the settings turned it off.
            // Periods placed before a run stay unless the user lets them move.
            QCheckBox *complete = nullptr;
            QCheckBox *movePlaced = nullptr;
            for (QCheckBox *box : dlg.findChildren<QCheckBox *>()) {
                if (box->text().startsWith("Complete the timetables"))
                    complete = box;
                if (box->text().startsWith("Move periods placed before"))
                    movePlaced = box;
            }
            QVERIFY(complete && complete->isChecked());
            QVERIFY(movePlaced && !movePlaced->isChecked());
            complete->setChecked(false);
            movePlaced->setChecked(true);
            QVERIFY(dlg.chooseTool(Tool::Optimise));
        }
        storeOptimisationSessionSettings(o, *d, s);
        QCOMPARE(s.optimize.gapWeight[1], 4);
        QCOMPARE(s.optimize.seconds, 30);
        QVERIFY(!s.optimize.complete);
        QVERIFY(s.optimize.movePlaced);
    }
};

QTEST_MAIN(OptimisationDlgTest)
#include "optimisationdlg_test.moc"
