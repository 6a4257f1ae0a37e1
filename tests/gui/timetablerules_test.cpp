// A block dragged in the Timetables view of the real frame against a school's hard rule: while it
// hangs over a slot, every start cell shows what a drop would do and the status line names the
// rule; the drop asks first, No (the default) keeps the block where it was, Yes moves it and
// the health check then lists the rule broken.

#include "framefixture.h"
#include "modaldriver.h"

#include "checks/rulechecks.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "files/datafile.h"
#include "support/fixture.h"
#include "views/timetables/timetablesview.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace quivra;

namespace {

// With QUIVRA_SCREENSHOTS set to a folder, the widget as it looks now goes there as `name`.
void shot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUIVRA_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(QDir(dir).filePath(name));
}

void mouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TimetableRulesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void dropBreakingAHardRuleAsksAndNoKeepsTheBlock()
    {
        // T1 at most 2 periods a day; MATH (T1 G1) on Monday 1-2 and Tuesday 1, ENG (G1) on
        // Wednesday 1.
        const QString path = m_dir.filePath("rules.qvf");
        {
            auto d = makeScheduleData();
            FixtureBuilder f(*d);
            f.calendar(1, 5, 6).resources('G', {"G1"}).resources('T', {"T1"});
            f.event("MATH", {"T1", "G1"}, 4).allocate("MATH", 1, 1, 4);
            f.place("MATH", 1, 1, 1, 2).place("MATH", 1, 2, 1, 1);
            f.event("ENG", {"G1"}, 1).allocate("ENG", 1, 1, 1).place("ENG", 1, 3, 1, 1);
            f.finish();
            Rule most;
            most.kind = RuleKind::MaxPerDay;
            most.codes = {f.id("T1")};
            most.a = 2;
            QVERIFY(addRule(*d, most));
            QVERIFY(writeDataFile(*d, path.toStdString()));
        }
        FrameFixture fx;
        fx.frame.resize(1200, 800);
        fx.frame.show();
        QVERIFY(fx.open(path));
        ScheduleData &d = *fx.d;
        QCOMPARE(d.rules.list.size(), std::size_t(1));
        const CodeId math = findCode(d, "MATH");

        fx.frame.action("view.4")->trigger();
        auto *view = static_cast<TMatsForm *>(fx.frame.view(ViewTag::Timetables));
        QVERIFY(view);
        for (int i = 0; i < view->timetableCount(); ++i)
            if (view->timetables()[static_cast<std::size_t>(i)] == findCode(d, "T1"))
                view->chooseTimetable(i);
        QCOMPARE(view->resource(), findCode(d, "T1"));
        QTableView *grid = view->table();
        const auto at = [&](int day, int bell) {
            return grid->visualRect(view->model()->index(bell - 1, day - 1)).center();
        };
        const QString rule = "rule 1 (max-per-day) on \"T1\": at most 2 periods a day";
        using Mark = TimetableModel::Mark;

        // MATH current: the free cells where one more period breaks the rule are marked apart.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(2, 1));
        QCOMPARE(view->session().event(), math);
        QCOMPARE(view->model()->mark(1, 3), Mark::FreeBreaksRule);
        QCOMPARE(view->model()->mark(4, 1), Mark::Free);

        ModalDriver driver;
        for (const bool yes : {false, true}) {
            // Tuesday's block hangs over Monday 3: T1's third period of the day.
            mouse(grid->viewport(), QEvent::MouseButtonPress, at(2, 1), Qt::LeftButton);
            mouse(grid->viewport(), QEvent::MouseMove, at(1, 3), Qt::LeftButton);
            QVERIFY(view->dragging());
            QCOMPARE(view->model()->mark(1, 3), Mark::DropBreaksRule);
            QVERIFY2(view->statusLine()->text().contains(rule),
                     qPrintable(view->statusLine()->text()));
            // The other start cells: Monday 4 breaks it too, Wednesday 1 clashes with ENG in
            // G1, Thursday 1 is free.
            QCOMPARE(view->model()->mark(1, 4), Mark::MapBreaksRule);
            QCOMPARE(view->model()->mark(3, 1), Mark::MapClashes);
            QCOMPARE(view->model()->mark(4, 1), Mark::MapFits);
            if (!yes)
                shot(&fx.frame, "timetables-rule-drag.png");
            driver.expect("messageDialog", rule, [yes](QDialog *dialog) {
                if (!yes)
                    shot(dialog, "timetables-rule-refused.png");
                // No is the default button: Return keeps the block.
                if (yes) {
                    ModalDriver::press(dialog, "Yes");
                } else {
                    QTest::keyClick(dialog, Qt::Key_Return);
                }
            });
            mouse(grid->viewport(), QEvent::MouseButtonRelease, at(1, 3), Qt::NoButton);
            QVERIFY2(driver.finished(), qPrintable(driver.problems()));
            QVERIFY(!view->dragging());
            const CellWord monday3 =
                view->session().matrix().cell(view->session().masterRow(), 1, 3);
            QCOMPARE(monday3 != 0 && cellCode(d, monday3) == math, yes);
            int broken = 0;
            for (const RuleVerdict &v : ruleVerdicts(d))
                broken += v.kind == RuleVerdict::Kind::Broken ? 1 : 0;
            QCOMPARE(broken, yes ? 1 : 0);
            if (!yes) {
                QVERIFY2(view->statusLine()->text().contains("refused: it breaks " + rule),
                         qPrintable(view->statusLine()->text()));
                shot(&fx.frame, "timetables-rule-refused-status.png");
            }
        }
    }
};

QTEST_MAIN(TimetableRulesTest)
#include "timetablerules_test.moc"
