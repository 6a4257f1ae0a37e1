// The frame's last commands: the help window over the shipped pages, the Help menu, the Help
// buttons of questions and option lists (their page opens while the question stays open), and
// the abort box of long work, whose Stop asks first.

#include "engine/codetable.h"
#include "files/datafile.h"
#include "framefixture.h"
#include "shell/platform/helpwindow.h"
#include "shell/platform/qtdialogs.h"
#include "shell/platform/qtports.h"
#include "support/fixture.h"
#include "ui/helptopics.h"
#include "ui/prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quivra;

namespace {

// Each test sets this folder as the owner's "helpFolder" property before asking for help, and the
// page names compared below are files in it.
const QString Pages = QStringLiteral(QUIVRA_SOURCE_DIR "/data/help");

// Runs `act` on the next modal dialog other than `after` once it is shown.
void whenModal(std::function<void(QWidget *)> act, QWidget *after = nullptr)
{
    // The function sits behind a shared pointer so the lambda can hold a copy of it and schedule
    // itself again from inside its own timer callback.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt, after] {
        // The dialog is polled, not waited for. `after` lets a nested wait skip a dialog that is
        // already open, such as the info dialog while its editor opens. With no new dialog the
        // check repeats every 10 ms, with no limit.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != after)
            act(modal);
        else
            QTimer::singleShot(10, *attempt);
    };
    // The zero delay runs the first check only once the event loop turns, which is after the
    // caller has entered the modal dialog's loop.
    QTimer::singleShot(0, *attempt);
}

void click(QWidget *dialog, const QString &caption)
{
    // Only the first button whose caption matches is clicked.
    for (auto *button : dialog->findChildren<QAbstractButton *>()) {
        // Accelerator ampersands are dropped, so a caption such as "&Yes" matches "Yes".
        if (button->text().remove('&') == caption) {
            button->click();
            return;
        }
    }
    // QFAIL returns only from this helper. The calling test goes on but is marked failed.
    QFAIL(qPrintable("no button " + caption));
}

// The page the help window of `owner` shows, as "file#anchor"; empty without a window.
QString shownPage(QWidget *owner)
{
    // The search takes direct children only, so a help window owned by a nested widget is not
    // found.
    auto *help = owner->findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!help || !help->isVisible())
        return {};
    const QUrl url = help->browser()->source();
    const QString file = url.fileName();
    // For example, a source of ".../eventtools.html#split" gives "eventtools.html#split".
    return url.hasFragment() ? file + "#" + url.fragment() : file;
}

} // namespace

class FrameCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsTheTopicsPageOrSaysWhereItLooked()
    {
        QWidget owner;
        owner.setProperty("helpFolder", Pages);
        // The numeric topic 1210 is expected to open the split anchor of eventtools.html.
        HelpWindow *help = showHelp(&owner, 1210);
        QCOMPARE(shownPage(&owner), QStringLiteral("eventtools.html#split"));
        QVERIFY(help->windowTitle().contains("Split event"));
        // A second Help reuses the window.
        QCOMPARE(showHelp(&owner, HelpTopic::Contents), help);
        QCOMPARE(shownPage(&owner), QStringLiteral("index.html"));

        QWidget elsewhere;
        elsewhere.setProperty("helpFolder", QStringLiteral("/nonexistent/help"));
        // With a folder that does not exist, the window's text names the path it searched.
        HelpWindow *missing = showHelp(&elsewhere, HelpTopic::Contents);
        QVERIFY(missing->browser()->toPlainText().contains("/nonexistent/help"));
    }

    void questionsHelpOpensItsPageAndTheQuestionWaits()
    {
        auto d = makeScheduleData();
        QWidget parent;
        parent.setProperty("helpFolder", Pages);
        QtDialogs dialogs(*d, &parent);
        Prompter p(dialogs);
        QString page;
        // The answer is queued before sureDlg, because sureDlg blocks in the question's modal
        // loop.
        whenModal([&](QWidget *box) {
            click(box, "Help");
            // The same question is still there to answer, its page beside it.
            QTimer::singleShot(50, [&, box] {
                page = shownPage(box);
                click(box, "Yes");
            });
        });
        // Clicking Yes makes sureDlg return true, and topic 1225 must map to the duplicate-many
        // anchor.
        QVERIFY(p.sureDlg("to clear all 3 memo lines", 0, 1225));
        QCOMPARE(page, QStringLiteral("events.html#duplicate-many"));
    }

    void optionListsHelpButtonOpensItsPage()
    {
        auto d = makeScheduleData();
        QWidget parent;
        parent.setProperty("helpFolder", Pages);
        QtDialogs dialogs(*d, &parent);
        Prompter p(dialogs);
        QString page;
        whenModal([&](QWidget *dialog) {
            click(dialog, "Help");
            // The page is read at once after Help here, with no delay as in the question test.
            page = shownPage(dialog);
            click(dialog, "OK");
        });
        // OK is clicked without changing the selection, so the preselected option 2 comes back.
        QCOMPARE(p.choice("Select the copy option:", 1235, 2, "Copy$Erase$"), 2);
        QCOMPARE(page, QStringLiteral("events.html#daily-schedules"));
    }

    void helpMenuOpensTheContentsTheTutorialAndThePageOfTheViewInFront()
    {
        FrameFixture f;
        f.frame.setProperty("helpFolder", Pages);
        // With no file open, help.html gives the contents page; after a file is opened and the
        // Weeks view is in front, the same action gives weeks.html.
        f.frame.action("help.html")->trigger();
        QCOMPARE(shownPage(&f.frame), QStringLiteral("index.html"));
        f.frame.action("help.tutorial")->trigger();
        QCOMPARE(shownPage(&f.frame), QStringLiteral("tutorial.html"));

        auto d = makeScheduleData();
        FixtureBuilder school(*d);
        school.calendar(2, 5, 6).resources('T', {"T1"}).event("MATH", {"T1"}, 2);
        school.finish();
        QTemporaryDir folder;
        const QString path = folder.filePath("school.qvf");
        QVERIFY(writeDataFile(*d, path.toStdString()).has_value());
        QVERIFY(f.open(path));
        f.frame.show();
        f.frame.showView(ViewTag::Weeks);
        f.frame.action("help.html")->trigger();
        QCOMPARE(shownPage(&f.frame), QStringLiteral("weeks.html"));
        f.frame.action("help.contents")->trigger();
        QCOMPARE(shownPage(&f.frame), QStringLiteral("index.html"));
    }

    // Resource info steps through the list and leaves without a change; its Edit? opens the
    // code in the Collections editor.
    void infoWindowStepsThroughTheListAndEditOpensTheEditor()
    {
        FrameFixture f;
        auto d = makeScheduleData();
        FixtureBuilder school(*d);
        school.calendar(2, 5, 6).resources('T', {"T1", "T2"}).event("MATH", {"T1"}, 2);
        school.finish();
        QTemporaryDir folder;
        const QString path = folder.filePath("school.qvf");
        QVERIFY(writeDataFile(*d, path.toStdString()).has_value());
        QVERIFY(f.open(path));
        f.frame.show();
        f.frame.showView(ViewTag::Resources);
        // T1 is picked so that the info window starts on T1 and Next moves on to T2.
        f.frame.pickCode(findCode(*f.d, "T1"));
        QAction *info = f.frame.view(ViewTag::Resources)->findChild<QAction *>("resources.info");
        QVERIFY(info);

        QStringList shown;
        whenModal([&shown](QWidget *dialog) {
            auto *outline = dialog->findChild<QTreeWidget *>("infoOutline");
            shown << dialog->windowTitle() << outline->topLevelItem(0)->text(0);
            click(dialog, "Next");
            shown << outline->topLevelItem(0)->text(0);
            // Rejecting acts like Escape and ends the modal loop, so trigger() returns and the
            // counts can be checked.
            static_cast<QDialog *>(dialog)->reject(); // Escape
        });
        info->trigger();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0], QStringLiteral("Resource info"));
        QVERIFY(shown[1].startsWith("T1"));
        QVERIFY(shown[2].startsWith("T2"));
        QVERIFY(!f.d->modified);

        QString editor;
        whenModal([&editor](QWidget *dialog) {
            click(dialog, "Edit?");
            // The info dialog is passed as `after`, so this wait catches the editor that Edit?
            // opens and not the info dialog itself.
            whenModal(
                [&editor](QWidget *next) {
                    editor = next->objectName();
                    click(next, "Cancel");
                },
                dialog);
        });
        info->trigger();
        QCOMPARE(editor, QStringLiteral("TCourseDualBox"));
        QVERIFY(!f.d->modified);
    }

    void stopOfLongWorkAsksAndNoGoesOn()
    {
        FrameFixture f;
        f.frame.show();
        // The cast relies on the frame's progress port being a QtProgress in this build.
        auto &progress = static_cast<QtProgress &>(f.frame.progress());
        progress.begin("Publishing", 10);
        QProgressDialog *box = progress.dialog();
        QString question;
        // The same box is stopped twice: No must leave the work running and the box shown, then
        // Yes must set the stop request.
        for (const char *answer : {"No", "Yes"}) {
            whenModal(
                [&question, answer](QWidget *modal) {
                    question = static_cast<QMessageBox *>(modal)->text();
                    click(modal, answer);
                },
                box);
            // The click returns only after the question is answered inside its own modal loop, so
            // the checks that follow see the answer's effect.
            click(box, "Stop");
            if (QString(answer) == "No") {
                QVERIFY(!progress.stopRequested());
                QVERIFY(box->isVisible());
            }
        }
        // `question` holds the text from the last round, the one answered Yes.
        QVERIFY(question.contains("Are you sure you want to cancel this process?"));
        QVERIFY(progress.stopRequested());
        progress.end();
        // After end() the frame must be enabled again.
        QVERIFY(f.frame.isEnabled());
    }
};

QTEST_MAIN(FrameCommandsTest)
#include "framecommands_test.moc"
