// The checks in the desktop program: the health check with its repairs on a damaged file that
// is then saved and found sound by quivra-cli, the statistics notebook with its graph, and the
// timetable quality list opening a timetable.
//
// With QUIVRA_SCREENSHOTS set to a folder, the dialogs are also saved there as pictures.

#include "framefixture.h"
#include "modaldriver.h"

#include "engine/codeedits.h"
#include "files/datafile.h"
#include "shell/dialogs/statisticsdialog.h"
#include "support/fixture.h"
#include "views/viewform.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace quivra;

namespace {

// Drives the frame's check commands by triggering its named actions and answering each modal
// dialog through a ModalDriver. The driver is always scripted before the trigger, and its
// finished() is checked afterwards. The health test encodes a damaged file straight to disk, opens
// it, lets the check repair it, saves, and then has the command-line tool's health command judge
// the saved file. The other tests open a copy of the demo through openDemo and work the statistics
// notebook and the quality list against its known contents. picture writes a grab only when the
// screenshot variable names a folder.
void picture(QWidget *widget, const char *name)
{
    const QString folder = qEnvironmentVariable("QUIVRA_SCREENSHOTS");
    // An unset or empty variable gives an empty folder, so the grab is skipped and ordinary runs
    // write nothing.
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Nothing checks that the tool exists here; if it is missing, the process checks in the health
// test fail instead.
QString cliPath()
{
    // tests/gui/<program> beside src/cli/quivra-cli in the build tree.
    return QCoreApplication::applicationDirPath() + "/../../src/cli/quivra-cli";
}

// Opens a copy of the demo, answering its question about capacity tags.
bool openDemo(FrameFixture &fx)
{
    // The driver has to exist before openCopy so that the question raised while loading is
    // answered.
    ModalDriver driver;
    driver.message("You have used capacity tags", "Yes");
    // The && short-circuits, so finished() is consulted only when the copy opened; it then
    // confirms the scripted question really appeared.
    return fx.openCopy(QStringLiteral(QUIVRA_SOURCE_DIR "/examples/demo.qvf")) && driver.finished();
}

} // namespace

class ChecksTest : public QObject
{
    Q_OBJECT

private:
    // Holds the damaged file; QTemporaryDir deletes the folder when the test object goes away.
    QTemporaryDir m_dir;

private slots:
    void healthCheckRepairsADamagedFileThatThenChecksSound()
    {
        // Readable, but a command left a conflict count behind, EMPTY has no resources and G9
        // serves nobody.
        auto source = makeScheduleData();
        FixtureBuilder f(*source);
        f.calendar(1, 5, 6).resources('G', {"G9"}).resources('T', {"T1", "T2"});
        f.event("MATH", {"T1"}, 2).event("ART", {"T2"}, 1).event("EMPTY", {});
        f.allocate("MATH", 1, 1, 2).allocate("ART", 1, 1, 1);
        f.place("MATH", 1, 1, 1, 2).place("ART", 1, 1, 2, 2);
        f.finish();
        noteConflictSource(*source, 3, 46000);
        const QString path = m_dir.filePath("damaged.qvf");
        // Encoding directly, rather than saving through the frame, puts the damage on disk
        // unchanged so the frame meets it on open.
        const std::vector<std::uint8_t> bytes = encodeDataFile(*source);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QFile::write takes a qint64 length, so the vector's size is cast to match.
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();

        FrameFixture fx;
        QVERIFY(fx.open(path));
        // A disabled QAction ignores trigger(), so without this check the scripted messages would
        // simply go unanswered.
        QVERIFY(fx.frame.action("options.health")->isEnabled());
        // Each message is matched by a fragment of its text and answered with the named button;
        // all of them are scripted before the check starts.
        ModalDriver driver;
        driver.message("Your Quivra file contains conflicts which will be removed", "Yes")
            .message("1 (out of 3) events have no resources and they cannot be scheduled", "Yes")
            .message("1 (out of 3) events do not have any resources", "Yes")
            .message("to remove 2 resources and events - this is not mandatory", "Yes")
            .message("1 events and 1 resources removed.", "OK")
            .message("Summary:", "OK");
        fx.frame.action("options.health")->trigger();
        // finished() fails if a scripted message never appeared, and problems() supplies the
        // failure text.
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // The repairs must mark the data modified; the save below is then expected to clear the
        // flag.
        QVERIFY(fx.d->modified);
        // The same driver is checked again after the save.
        fx.frame.action("file.save")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QVERIFY(!fx.d->modified);

        QProcess cli;
        // Soundness is judged by a separate process reading the saved file, not by the data held
        // in memory.
        cli.start(cliPath(), {"health", path, "--json"});
        // Waits at most thirty seconds, so a hung tool fails the test instead of stalling it.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const auto report = nlohmann::json::parse(cli.readAllStandardOutput().toStdString());
        // An empty findings array means the check found nothing; on failure the whole report is
        // printed.
        QVERIFY2(report.at("findings").empty(), report.dump().c_str());
    }

    void noEndsTheHealthCheck()
    {
        FrameFixture fx;
        QVERIFY(openDemo(fx));
        ModalDriver driver;
        // Answering No to the first hint dialog ends the check before any repair is offered.
        driver.expect("messageDialog", "Miscellaneous hints and tips", [](QDialog *box) {
            picture(box, "health-check.png");
            ModalDriver::press(box, "No");
        });
        fx.frame.action("options.health")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
    }

    void statisticsShowTablesAndAGraph()
    {
        FrameFixture fx;
        QVERIFY(openDemo(fx));
        // Built directly rather than through a frame action, so its tables, pages and graph can be
        // read through its accessors.
        TStatNoteBookDlg dialog(*fx.d, false, fx.frame.filePath(), &fx.frame);
        dialog.show();
        QTableWidget *events = dialog.table(StatKind::Events);
        // Row 0, column 2 of the events table holds the PLAN heading, and StatTotalRow is the row
        // carrying the totals label.
        QCOMPARE(events->item(0, 2)->text(), QStringLiteral("PLAN"));
        QCOMPARE(events->item(StatTotalRow, 0)->text(), QStringLiteral("TOTAL:"));
        picture(&dialog, "statistics-events.png");
        // The files page's label must report a size in bytes.
        QVERIFY(dialog.pages()
                    ->widget(TStatNoteBookDlg::FilesPage)
                    ->findChild<QLabel *>()
                    ->text()
                    .contains(" bytes"));

        // The graph page is shown first; its resource combo must already be filled.
        dialog.pages()->setCurrentIndex(TStatNoteBookDlg::GraphsPage);
        QVERIFY(dialog.resourceChoice()->count() > 0);
        // A teacher with lessons in every week.
        const int teacher = dialog.resourceChoice()->findText("LNP", Qt::MatchStartsWith);
        // findText returns -1 when nothing starts with the prefix, and std::max then falls back to
        // the first resource.
        dialog.resourceChoice()->setCurrentIndex(std::max(teacher, 0));
        const ResourceGraph &graph = dialog.graphView()->graph();
        // The demo spans six weeks, so the graph holds one entry per week; largest must be above
        // zero for the chosen teacher.
        QCOMPARE(static_cast<int>(graph.weeks.size()), 6);
        QVERIFY(graph.largest > 0);
        // The click lands twenty pixels inside the right edge at mid height, and the hint label
        // then reports the week under it.
        QTest::mouseClick(
            dialog.graphView(), Qt::LeftButton, {},
            QPoint(dialog.graphView()->width() - 20, dialog.graphView()->height() / 2));
        auto *hint = dialog.findChild<QLabel *>("graphHint");
        QVERIFY(hint->text().startsWith("Week = "));
        picture(&dialog, "statistics-graph.png");
    }

    void qualityListOpensTheChosenTimetable()
    {
        FrameFixture fx;
        QVERIFY(openDemo(fx));
        ModalDriver driver;
        // Option 0 answers the first-week question; the list's title then names six weeks.
        driver.option("Select the first week to analyse timetables from", 0);
        driver.expect("optionsDialog", "timetables in 6 week(s) sorted by gaps.",
                      [](QDialog *list) {
                          // A fixed size gives repeatable pictures; row 0, the first entry of the
                          // list sorted by gaps, is chosen before OK.
                          list->resize(640, 420);
                          picture(list, "timetable-quality.png");
                          list->findChild<QListWidget *>()->setCurrentRow(0);
                          ModalDriver::press(list, "OK");
                      });
        fx.frame.action("options.quality")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // Choosing an entry switches the frame to the Timetables view; in the demo the first entry
        // is OQS in week 6.
        QCOMPARE(fx.frame.currentView(), ViewTag::Timetables);
        QCOMPARE(fx.d->codes[fx.d->currentCode].code.str(), std::string("OQS"));
        QCOMPARE(fx.frame.activeWeek(), 6);
    }
};

// QTEST_MAIN supplies main() and creates the application object the widgets need.
QTEST_MAIN(ChecksTest)
#include "checks_test.moc"
