// The system clipboard on the offscreen platform: a copy's code-page text reaches other
// programs as Unicode and comes back byte for byte; text another program put there (LF line
// ends, characters outside the code page) reads as the same cells; the Events view copies to it
// and pastes from it; the Weeks view's grid goes out and back without a change; the Timetables
// view copies the timetables linked to the event under the cursor.

#include "framefixture.h"
#include "modaldriver.h"

#include "engine/codetable.h"
#include "engine/dump.h"
#include "files/datafile.h"
#include "reports/clipboardtext.h"
#include "shell/platform/qtports.h"
#include "support/fixture.h"
#include "views/codelists/codelistform.h"
#include "views/timetables/timetablesview.h"
#include "views/viewcommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace quivra;

// Tests the clipboard bridge and the view commands that use it against the real application
// clipboard. QtClipboard converts between the program's single-byte code-page strings and the
// Unicode text the system clipboard holds, and readClipLines splits that text into lines of
// tab-separated cells. The view tests write a small data file, open it in a FrameFixture and fire
// view actions through the action helper, which refreshes command states first. The dialogs each
// command raises are scripted on a ModalDriver before the trigger and checked afterwards; pastes
// are then verified in the data, and the Weeks round trip by comparing whole dumps.
class ClipboardTest : public QObject
{
    Q_OBJECT

private:
    // Holds the data files written by the view tests; it is removed together with the test object.
    QTemporaryDir m_dir;

    static QAction *action(ViewForm *view, const char *id)
    {
        // Enabled states are computed by updateViewCommands, so without this call an action could
        // still carry a state from before the last change.
        updateViewCommands(*view);
        auto *a = view->findChild<QAction *>(QString::fromLatin1(id));
        // A missing action ends the whole run, because every caller uses the result at once.
        if (!a)
            qFatal("no action %s", id);
        return a;
    }

private slots:
    void aCopyComesBackByteForByte()
    {
        QtClipboard clipboard;
        // The literal is split because 'b' is itself a hex digit and would otherwise extend the
        // escape; the string holds code-page bytes, not UTF-8.
        const std::string copied = "A1\tAlg\xE8"
                                   "bre \xE9t\xE9\t2\t40\r\n";
        clipboard.setText(copied);
        // The system clipboard must see the Unicode form of those code-page bytes.
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromUtf8("A1\tAlgèbre été\t2\t40\r\n"));
        const std::string back = clipboard.text();
        // Reading back must restore the exact bytes: equal size rules out added or lost bytes, and
        // the find rules out an embedded terminator.
        QCOMPARE(back.size(), copied.size());
        QVERIFY(back == copied);
        QVERIFY(back.find('\0') == std::string::npos);
    }

    void anotherProgramsTextReadsAsTheSameCells()
    {
        // Written the way another program would: LF line ends, no final line end, and a character
        // outside Latin-1.
        QApplication::clipboard()->setText(QString::fromUtf8("B2\tCafé\t1\nC3\t€ 5\t2"));
        QtClipboard clipboard;
        // Two lines come back, so a lone LF separates lines and a missing final line end does not
        // lose the last one.
        const std::vector<ClipLine> lines = readClipLines(clipboard.text());
        QCOMPARE(lines.size(), std::size_t(2));
        // Non-ASCII cells arrive as single code-page bytes.
        QVERIFY(lines[0] == (ClipLine{"B2", "Caf\xE9", "1"}));
        QVERIFY(lines[1] == (ClipLine{"C3", "\x80 5", "2"}));
    }

    void theEventsViewCopiesAndPastesThroughTheClipboard()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(1, 5, 4).resources('G', {"G1"}).event("A1", {"G1"}, 4, 2);
        f.event("B2", {"G1"}, 2);
        f.finish();
        // The literal is split so that the hex escape stops before 'b'.
        d->codes[f.id("A1")].name.assign("Alg\xE8"
                                         "bre");
        const QString path = m_dir.filePath("clip.qvf");
        // The data goes to disk first, so the frame opens it the way a user would.
        QVERIFY(writeDataFile(*d, path.toStdString()));
        FrameFixture frame;
        QVERIFY(frame.open(path));
        ViewForm *view = frame.frame.view(ViewTag::Events);
        QVERIFY(view);

        ModalDriver driver;
        // All is clicked only if the picker has it; OK then starts the copy.
        driver.expect("codePicker", {}, [](QDialog *dialog) {
            auto *all = dialog->findChild<QAbstractButton *>("allButton");
            if (all)
                all->click();
            ModalDriver::press(dialog, "OK");
        });
        driver.message("copied to the Clipboard", "OK");
        QAction *copy = action(view, "events.copy2");
        QVERIFY(copy->isEnabled());
        copy->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // Each row ends in CR LF, and B2 keeps the name the builder gave it.
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromUtf8("A1\tAlgèbre\t2\t4\r\nB2\tName of B2\t1\t2\r\n"));

        // The line names an existing code, so the paste updates B2 instead of adding a code, as
        // the summary message states.
        QApplication::clipboard()->setText(QString::fromUtf8("B2\tBiologie élève\n"));
        driver.message("0 codes added, 1 updated and 0 omitted.", "OK");
        driver.message("Summary", "OK");
        action(view, "events.paste1")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // The pasted Unicode name is stored as code-page bytes.
        QCOMPARE(std::string(frame.d->codes[findCode(*frame.d, "B2")].name.view()),
                 std::string("Biologie \xE9l\xE8ve"));
        QVERIFY(frame.d->modified);
    }

    void theWeeksGridGoesOutAndBackUnchanged()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(4, 5, 4).resources('G', {"G1", "G2"});
        f.event("A1", {"G1"}, 6).allocate("A1", 1, 3, 2);
        f.event("B2", {"G2"}, 5).allocate("B2", 2, 2, 4).allocate("B2", 4, 4, 1);
        f.event("C3", {"G1", "G2"}, 3).allocate("C3", 1, 1, 3).finish();
        // B2 is locked, so the paste must skip it: two rows update and one is omitted.
        setLock(*d, f.id("B2"), LockMode::Lock);
        const QString path = m_dir.filePath("grid.qvf");
        QVERIFY(writeDataFile(*d, path.toStdString()));
        FrameFixture frame;
        QVERIFY(frame.open(path));
        frame.frame.showView(ViewTag::Weeks);
        ViewForm *view = frame.frame.view(ViewTag::Weeks);
        QVERIFY(view);
        // A text dump of the whole data set; the paste must reproduce it exactly.
        const std::string before = dumpScheduleData(*frame.d);

        ModalDriver driver;
        driver.expect("codePicker", {}, [](QDialog *dialog) {
            dialog->findChild<QAbstractButton *>("allButton")->click();
            ModalDriver::press(dialog, "OK");
        });
        driver.message("copied to the Clipboard", "OK");
        action(view, "weeks.copyGrid")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith("A1\t"), qPrintable(copied));
        QVERIFY2(copied.contains("B2\t"), qPrintable(copied));

        // The locked event is left as it is, and said so.
        driver.message("0 codes added, 2 updated and 1 omitted.", "OK");
        driver.message("Summary", "OK");
        action(view, "weeks.pasteGrid")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // Equal dumps mean that pasting the copied grid back changed nothing, even in the rows
        // counted as updated.
        QCOMPARE(dumpScheduleData(*frame.d), before);
        QVERIFY(queryLock(*frame.d, findCode(*frame.d, "B2")));

        // The Bird's eye view's Copy: its table as text, G1's allocated periods week by week.
        action(view, "weeks.birdsAllocated")->trigger();
        action(view, "weeks.birdsCopy")->trigger();
        const QStringList lines = QApplication::clipboard()->text().split("\r\n");
        QCOMPARE(lines.size(), 4); // the weeks, G1, G2, and nothing after the last line end
        QVERIFY2(lines[0].startsWith('\t'), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("G1"), qPrintable(lines[1]));
        // Reading allocate as (code, first week, last week, periods): A1 gives G1 2 in weeks 1 to
        // 3 and C3 gives it 3 in week 1, so 5, 2, 2 and an empty week 4.
        QCOMPARE(lines[1].split('\t').mid(1), QStringList({"5", "2", "2", ""}));
        // G2 gets C3's 3 in week 1, B2's 4 in week 2 and 1 in week 4, and nothing in week 3.
        QCOMPARE(lines[2].split('\t').mid(1), QStringList({"3", "4", "", "1"}));
    }

    void theTimetablesViewCopiesTheLinkedTimetablesOfTheCell()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(2, 3, 3).resources('G', {"G1"}).resources('T', {"T1", "T2"});
        f.event("A1", {"G1", "T1"}, 2).allocate("A1", 1, 1, 2).place("A1", 1, 2, 1, 2);
        f.event("B2", {"G1", "T2"}, 1).allocate("B2", 1, 1, 1).place("B2", 1, 3, 3, 3);
        f.finish();
        const QString path = m_dir.filePath("linked.qvf");
        QVERIFY(writeDataFile(*d, path.toStdString()));
        FrameFixture frame;
        QVERIFY(frame.open(path));
        frame.frame.showView(ViewTag::Timetables);
        // The Timetables view is a TMatsForm; the cast gives access to its timetable list and
        // table.
        auto *view = static_cast<TMatsForm *>(frame.frame.view(ViewTag::Timetables));
        QVERIFY(view);
        const auto &shown = view->timetables();
        // chooseTimetable takes a position in the shown list, so G1's code is looked up there
        // first.
        const auto g1 = std::find(shown.begin(), shown.end(), findCode(*frame.d, "G1"));
        QVERIFY(g1 != shown.end());
        view->chooseTimetable(static_cast<int>(g1 - shown.begin()));
        QCOMPARE(view->resource(), findCode(*frame.d, "G1"));

        // The cell of A1 (Tuesday, first bell): item 2 copies the timetables of A1's resources.
        view->table()->setCurrentIndex(view->model()->index(0, 1));
        // Cleared first, so the text checked below can only come from this copy.
        QApplication::clipboard()->clear();
        ModalDriver driver;
        // The checks below rely on the rows produced by layout 0.
        driver.option("Select the layout", 0);
        driver.message("copied to the Clipboard", "OK");
        action(view, "timetables.copy2")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith("G1\t"), qPrintable(copied));
        QVERIFY2(copied.contains("\r\nT1\t"), qPrintable(copied));
        // T2 belongs only to B2, so leaving it out shows that only the resources linked to A1 are
        // copied.
        QVERIFY2(!copied.contains("T2\t"), qPrintable(copied));
        QVERIFY2(copied.contains("A1"), qPrintable(copied));
    }
};

// QTEST_MAIN supplies main() and the application object.
QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
