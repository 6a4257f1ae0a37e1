// Cover planning through the real widgets on the demo: Tools|Cover, two teachers marked absent on
// a Tuesday, one lesson assigned by hand from its candidates and the rest in one step, the cover
// sheet printed to a PDF file through the file dialog; the visit is one undo step and the master
// timetable is untouched. With QUIVRA_SCREENSHOT_DIR set the window is saved as cover-window.png.

#include "framefixture.h"
#include "modaldriver.h"

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/dump.h"
#include "engine/textutil.h"
#include "shell/dialogs/coverdialog.h"
#include "shell/mainframe.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quivra;

namespace {

// Returns the first push button whose text, with the mnemonic ampersands removed, equals caption,
// or nullptr when none does.
QPushButton *button(QDialog *dialog, const QString &caption)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text().remove('&') == caption)
            return b;
    return nullptr;
}

// Picks the resource whose item data is the code; if findData finds nothing it returns -1, which
// leaves the combo box with no selection before Mark absent is pressed.
void markAbsent(QDialog *dialog, const char *code)
{
    auto *resource = dialog->findChild<QComboBox *>();
    resource->setCurrentIndex(resource->findData(QString::fromLatin1(code)));
    button(dialog, "Mark absent")->click();
}

// Dumps a copy with the cover store emptied and the modified flag cleared, so the dump shows only
// the master timetable and the before and after dumps can be compared.
std::string masterDump(const ScheduleData &d)
{
    auto copy = makeScheduleData();
    *copy = d;
    copy->cover = CoverStore{};
    copy->modified = false;
    return dumpScheduleData(*copy);
}

} // namespace

class CoverE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void markAssignPrintAndUndo()
    {
        FrameFixture f;
        ModalDriver driver;
        driver.message("You have used capacity tags", "Yes");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        ScheduleData &d = *f.d;
        const std::string master = masterDump(d);
        const std::int32_t tuesday = ymdToSerial("20250902");
        QTemporaryDir folder;
        const QString pdf = folder.filePath("cover.pdf");

        int lessons = 0, byHand = -1;
        QString handPicked;
        driver.expect("TCoverDlg", {}, [&](QDialog *dialog) {
            // The work is posted to run after the driver's step is over, so the file dialog that
            // Cover sheet opens reaches the driver as the next dialog and is answered by
            // driver.file.
            QTimer::singleShot(0, dialog, [&, dialog] {
                auto *cover = static_cast<TCoverDlg *>(dialog);
                cover->setDate(tuesday);
                markAbsent(dialog, "ALV");
                markAbsent(dialog, "BRC");
                lessons = cover->lessons()->rowCount();
                cover->lessons()->selectRow(0);
                // Keeps only the text before the first space, which is later compared with the
                // code of the first assignment's covering resource.
                handPicked = cover->candidates()->item(0)->text().section(' ', 0, 0);
                cover->candidates()->setCurrentRow(0);
                button(dialog, "Assign")->click();
                // Counted between the two buttons: 1 here shows that Assign made exactly one
                // assignment before Assign all filled the rest.
                byHand = static_cast<int>(d.cover.assignments.size());
                button(dialog, "Assign all")->click();
                if (const QByteArray dir = qgetenv("QUIVRA_SCREENSHOT_DIR"); !dir.isEmpty())
                    dialog->grab().save(QString::fromLocal8Bit(dir) + "/cover-window.png");
                button(dialog, "Cover sheet ...")->click();
                dialog->reject();
            });
        });
        driver.file(pdf);
        f.frame.action("tools.cover")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));

        // The demo's two absent teachers on that Tuesday have 6 lessons; one is assigned by hand,
        // and Assign all assigns the other 5.
        QCOMPARE(lessons, 6);
        QCOMPARE(byHand, 1);
        QCOMPARE(d.cover.absences.size(), 2U);
        QCOMPARE(d.cover.assignments.size(), 6U);
        const auto affected = affectedLessons(d, tuesday);
        QCOMPARE(QString::fromStdString(codeText(d, d.cover.assignments[0].by)), handPicked);
        // A negative assignment index would mean a lesson left uncovered.
        for (const AffectedLesson &l : affected)
            QVERIFY(l.assignment >= 0);
        QCOMPARE(masterDump(d), master);

        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must start with the PDF header and hold more than 1000 bytes, so an empty or
        // truncated file fails.
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 1000);

        // The whole visit is one step.
        f.frame.action("edit.undo")->trigger();
        // One undo empties the whole cover store, and one redo brings back all 6 assignments.
        QVERIFY(d.cover.empty());
        f.frame.action("edit.redo")->trigger();
        QCOMPARE(d.cover.assignments.size(), 6U);
    }
};

QTEST_MAIN(CoverE2eTest)
#include "cover_e2e_test.moc"
