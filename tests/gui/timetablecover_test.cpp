// The Timetables view with a cover date: View|Cover date ... asks for the date, the view goes to
// its week, the absent teacher's lessons that day are struck through with their outcome, the
// covering teacher's timetable shows the lesson it covers in the cover colour, the other days
// stay as they were and the master timetable is not changed. With QUIVRA_SCREENSHOT_DIR set the
// absent teacher's view is saved as timetable-cover.png.

#include "framefixture.h"
#include "modaldriver.h"

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/dump.h"
#include "files/datafile.h"
#include "support/coverfixture.h"
#include "views/timetables/timetablesview.h"

#include <QAction>
#include <QFont>
#include <QTableView>
#include <QtTest>

#include <sstream>
#include <string>

using namespace quivra;

namespace {

QAction *action(QWidget *view, const QString &id)
{
    for (QAction *a : view->actions())
        if (a->objectName() == id)
            return a;
    return nullptr;
}

// The master timetable as the dump shows it, without the cover layer and what only records the
// views' use (the current codes, the usage counters).
std::string masterDump(const ScheduleData &d)
{
    auto copy = makeScheduleData();
    *copy = d;
    copy->cover = CoverStore{};
    copy->modified = false;
    std::istringstream in(dumpScheduleData(*copy));
    std::string out, line;
    bool session = false;
    while (std::getline(in, line)) {
        if (line.starts_with('['))
            session = line == "[session]";
        if (!session && !line.starts_with("usage "))
            out += line + "\n";
    }
    return out;
}

// The cover school with ANN absent on Monday of week 1: EN7A (bells 1-2) covered by DEE, MA7B
// (bell 4) cancelled, 8A away at bell 4; opened in week 2, so choosing the date has to bring the
// view to week 1.
void writeSchool(const QString &path)
{
    auto d = coverSchool();
    Absence a;
    a.code = findCode(*d, "ANN");
    a.date = coverMonday();
    QVERIFY(addAbsence(*d, a));
    const auto lessons = affectedLessons(*d, coverMonday());
    QCOMPARE(lessons.size(), 2U);
    QVERIFY(assignCover(*d, lessons[0], CoverOutcome::Covered, findCode(*d, "DEE")));
    QVERIFY(assignCover(*d, lessons[1], CoverOutcome::Cancelled));
    Absence trip; // 8A away at bell 4: its lesson there needs no cover
    trip.code = findCode(*d, "8A");
    trip.date = coverMonday();
    trip.firstBell = trip.lastBell = 4;
    QVERIFY(addAbsence(*d, trip));
    QCOMPARE(affectedLessons(*d, coverMonday()).size(), 2U);
    d->currentWeek = 2;
    QVERIFY(writeDataFile(*d, path.toStdString()));
}

QVariant cell(TMatsForm *view, int day, int bell, int role = Qt::DisplayRole)
{
    return view->model()->data(view->model()->index(bell - 1, day - 1), role);
}

} // namespace

class TimetableCoverTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void aCoverDateDrawsAbsencesAndCoversInTheirOwnStyle()
    {
        const QString path = m_dir.filePath("cover.qvf");
        writeSchool(path);
        FrameFixture fx;
        fx.frame.show();
        ModalDriver driver;
        driver.message("conflict", "No"); // the list of the school's conflicts is not wanted
        QVERIFY(fx.open(path));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        ScheduleData &d = *fx.d;
        const std::string master = masterDump(d);
        fx.frame.showView(ViewTag::Timetables);
        auto *view = static_cast<TMatsForm *>(fx.frame.view(ViewTag::Timetables));
        const auto show = [&](const char *code) {
            const auto &list = view->timetables();
            const auto at = std::find(list.begin(), list.end(), findCode(d, code));
            QVERIFY(at != list.end());
            view->chooseTimetable(static_cast<int>(at - list.begin()));
        };
        show("ANN");
        QAction *coverDate = action(view, "timetables.coverDate");
        QVERIFY(coverDate);

        // A text that is no date is said and asked again; Cancel then leaves the view as it was.
        driver.input("absences and covers", "31.02.2026")
            .message("is no date", "OK")
            .expect("inputDialog", "", [](QDialog *dialog) { dialog->reject(); });
        coverDate->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(view->model()->coverDate(), 0);

        driver.input("absences and covers", "07.09.2026");
        coverDate->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(view->model()->coverDate(), coverMonday());
        QCOMPARE(view->options().activeWeek, 1);
        QVERIFY(coverDate->isChecked());

        struct Case
        {
            const char *teacher;
            int bell;
            const char *text;
            bool struck;
            QColor background;
        };
        const Case cases[] = {
            {"ANN", 1, "EN7A: covered DEE", true, TimetableModel::MissedColour},
            {"ANN", 2, "EN7A: covered DEE", true, TimetableModel::MissedColour},
            {"ANN", 3, "absent", false, TimetableModel::MissedColour},
            {"ANN", 4, "MA7B: cancelled", true, TimetableModel::MissedColour},
            {"8A", 4, "EN8A: absent", true, TimetableModel::MissedColour},
            {"DEE", 1, "EN7A for ANN", false, TimetableModel::CoveringColour},
            {"DEE", 2, "EN7A for ANN", false, TimetableModel::CoveringColour},
        };
        for (const Case &c : cases) {
            show(c.teacher);
            QCOMPARE(view->model()->coverDate(), coverMonday()); // kept from timetable to timetable
            const QString where = QStringLiteral("%1 bell %2").arg(c.teacher).arg(c.bell);
            QVERIFY2(cell(view, 1, c.bell).toString() == c.text, qPrintable(where));
            QVERIFY2(cell(view, 1, c.bell, Qt::FontRole).value<QFont>().strikeOut() == c.struck,
                     qPrintable(where));
            QVERIFY2(cell(view, 1, c.bell, Qt::BackgroundRole).value<QColor>() == c.background,
                     qPrintable(where));
        }
        // DEE's own lesson, and every other day, are drawn as the master timetable has them.
        show("DEE");
        QCOMPARE(cell(view, 1, 4).toString().left(4), QStringLiteral("EN8A"));
        QVERIFY(!cell(view, 1, 4, Qt::FontRole).isValid());
        show("ANN");
        QVERIFY(!cell(view, 2, 1, Qt::BackgroundRole).isValid());

        if (const QByteArray dir = qgetenv("QUIVRA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            view->window()->resize(1300, 520);
            view->parentWidget()->showMaximized();
            QTest::qWait(50);
            view->parentWidget()->grab().save(QString::fromLocal8Bit(dir) + "/timetable-cover.png");
        }

        // An empty date shows the timetable alone again.
        driver.input("absences and covers", "");
        coverDate->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(view->model()->coverDate(), 0);
        QCOMPARE(cell(view, 1, 1).toString().left(4), QStringLiteral("EN7A"));
        QVERIFY(!cell(view, 1, 1, Qt::FontRole).isValid());
        QCOMPARE(masterDump(d), master);
    }
};

QTEST_MAIN(TimetableCoverTest)
#include "timetablecover_test.moc"
