// The collections editor and Modify collections on the offscreen platform: the dialogs show what
// the editor holds and forward the clicks; Cancel keeps the data set; the frame's Ctrl+M and the
// views' rows open them.

#include "framefixture.h"
#include "modaldriver.h"

#include "commands/collections/collectionseditor.h"
#include "commands/collections/modifycollections.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/collections.h"
#include "engine/dump.h"
#include "shell/dialogs/collectionsdialog.h"
#include "shell/dialogs/modifycollectionsdialog.h"
#include "shell/mainframe.h"
#include "support/fixture.h"
#include "ui/scripteddialogs.h"
#include "views/qtext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace quivra;

namespace {

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().section(':', 0, 0);
    return out;
}

void select(QListWidget *list, const QString &code)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().section(':', 0, 0) == code)
            list->item(i)->setSelected(true);
}

// MATH meets on Monday, bell 1, of week 1, as ART does with G2 and T2.
void buildSchool(FixtureBuilder &f)
{
    f.calendar(2, 5, 4).resources('G', {"G1", "G2"}).resources('T', {"T1", "T2", "T3"});
    f.event("MATH", {"G1", "T1"}, 2).allocate("MATH", 1, 1, 1).place("MATH", 1, 1, 1, 1);
    f.event("ART", {"G2", "T2"}, 1).allocate("ART", 1, 1, 1).place("ART", 1, 1, 1, 1);
    f.finish();
}

} // namespace

class CollectionsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // A new code: the proposed code is selected, so what the user types replaces it; the name
    // field shows its prompt without holding it, so Return right after the code stores the code
    // as the name; the category box offers the named categories only.
    void aNewCodeStartsSelectedAndItsNamePromptIsNeverStored()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        buildSchool(f);
        QVERIFY(setCategoryLists(*d, d->eventCategories.view(), "G:Groups$T:Teachers$",
                                 d->bookingKinds.view()));
        ScriptedDialogs ui;
        Prompter p(ui);
        // With code 0 the editor starts a new resource: the category box below opens on "Teachers
        // (3)", and the code it stores lands in category 2.
        CollectionsEditor editor(*d, p, CollectionsMode::Resource, 0, 2);
        TCourseDualBox dialog(editor);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *code = dialog.codeEdit();
        QCOMPARE(QApplication::focusWidget(), code);
        // The proposed code arrives selected, so the key clicks that follow replace it rather than
        // append to it; the result is exactly "T9".
        QCOMPARE(code->selectedText(), QString("Resource_#6"));
        QTest::keyClicks(code, "T9");
        QCOMPARE(code->text(), QString("T9"));
        // The name field stays empty while its placeholder follows the code field; the prompt
        // never becomes the stored name.
        QCOMPARE(dialog.nameEdit()->text(), QString());
        QCOMPARE(dialog.nameEdit()->placeholderText(), QString("Enter a name for \"T9\""));
        auto *category = dialog.findChild<QComboBox *>();
        QStringList offered;
        for (int i = 0; i < category->count(); ++i)
            offered << category->itemText(i);
        // The counts in brackets are the resources buildSchool made per letter: two G and three T.
        QCOMPARE(offered, QStringList({"Groups (2)", "Teachers (3)"}));
        QCOMPARE(category->currentText(), QString("Teachers (3)"));

        // Return in the code field accepts at once; with the name still empty, the stored name
        // becomes the code itself, as the next lines check.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CodeId made = findCode(*d, "T9");
        QVERIFY(made != 0);
        QCOMPARE(d->codes[made].name.str(), std::string("T9"));
        QCOMPARE(categoryOf(*d, made), 2);
        // The script expected no question here, so finishing clean means the editor asked nothing
        // on the way to the new code.
        QVERIFY2(ui.finished(), ui.problems().c_str());
    }

    // Three scopes each build a fresh editor and dialog over the same data, so each sees what the
    // scope before it stored or kept.
    void editorDialogShowsTheEditorAndForwardsClicks()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        buildSchool(f);
        // Taken before any dialog opens; the first scope ends with Cancel and must leave this dump
        // unchanged.
        const std::string before = dumpScheduleData(*d);
        ScriptedDialogs ui;
        Prompter p(ui);
        {
            CollectionsEditor editor(*d, p, CollectionsMode::Event, f.id("MATH"));
            TCourseDualBox dialog(editor);
            // The left list is MATH's own collection. Only T3 is offered on the right: G2 and T2
            // are busy with ART in MATH's slot, which makes 2 of the 5 resources unselectable.
            QCOMPARE(items(dialog.leftList()), QStringList({"G1", "T1"}));
            QCOMPARE(items(dialog.rightList()), QStringList({"T3"}));
            QCOMPARE(dialog.rightTitle()->text(),
                     QString("All selectable resources (1 out of 5):"));
            QVERIFY(dialog.button("conflicts")->isEnabled());
            // Conflicts lists the resources that cannot be chosen, headed by the question.
            ModalDriver driver;
            // Matched by object name and title; pressing Close inside the callback lets the click
            // below return.
            driver.expect("TAddCompDlg", "Why 2 out of 5 resources are unselectable?",
                          [](QDialog *shown) { ModalDriver::press(shown, "Close"); });
            dialog.button("conflicts")->click();
            QVERIFY2(driver.finished(), qPrintable(driver.problems()));

            select(dialog.rightList(), "T3");
            dialog.button("add")->click();
            QCOMPARE(items(dialog.leftList()), QStringList({"G1", "T1", "T3"}));
            // Row 2 is T3, just added after G1 and T1; Up swaps it with T1.
            dialog.leftList()->setCurrentRow(2);
            dialog.button("up")->click();
            QCOMPARE(items(dialog.leftList()), QStringList({"G1", "T3", "T1"}));
            dialog.nameEdit()->setText("Algebra");
            // Cancel has to drop the add, the reordering and the new name alike, which the dump
            // comparison proves.
            dialog.button("cancel")->click();
            QCOMPARE(dumpScheduleData(*d), before);
        }
        {
            CollectionsEditor editor(*d, p, CollectionsMode::Event, f.id("MATH"));
            TCourseDualBox dialog(editor);
            // Only T1 is selected, so Remove takes it out and leaves G1.
            select(dialog.leftList(), "T1");
            dialog.button("remove")->click();
            // ART is another event's code, so OK first warns that it is taken and then asks for a
            // new one; both answers are scripted before the click.
            dialog.codeEdit()->setText("ART");
            ui.expect("already used").answer(Answer::Ok);
            ui.expect("Enter new code for").type("ALGEBRA");
            dialog.button("ok")->click();
            QVERIFY2(ui.finished(), ui.problems().c_str());
            // After the typed replacement the dialog accepts and stores MATH under the code
            // ALGEBRA.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            const CodeId algebra = findCode(*d, "ALGEBRA");
            QVERIFY(algebra != 0);
            QCOMPARE(int{collectionOf(*d, algebra)[0]}, 1);
            // The window must fit a 1280x800 screen.
            QVERIFY(dialog.width() <= 1280 && dialog.height() <= 800);
        }
        {
            // Erase unschedules at once; Cancel cannot take it back, and closing stores.
            const CodeId algebra = findCode(*d, "ALGEBRA");
            // ALGEBRA is MATH stored under its new code by the scope before, still placed once.
            CollectionsEditor editor(*d, p, CollectionsMode::Event, algebra);
            TCourseDualBox dialog(editor);
            QVERIFY(dialog.button("erase")->isEnabled());
            dialog.button("erase")->click();
            // The placement count drops to 0 while the dialog is still open, not on OK.
            QCOMPARE(int(d->codes[algebra].scheduled), 0);
            QVERIFY(!dialog.button("erase")->isEnabled());
            QVERIFY(!dialog.button("cancel")->isEnabled());
            // reject() is the path of Escape and the close box; the result still reads Accepted
            // because the erase already changed the data.
            dialog.reject();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY2(ui.finished(), ui.problems().c_str());
        }
    }

    void modifyDialogNarrowsTheListsAndAdds()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        buildSchool(f);
        ScriptedDialogs ui;
        Prompter p(ui);
        ModifyCollections state(*d, p);
        TAddCompDlg dialog(state);
        // Events appear in the order buildSchool made them.
        QCOMPARE(items(dialog.eventList()), QStringList({"MATH", "ART"}));
        dialog.eventList()->setCurrentRow(0);
        // With MATH current, the resource list offers only the free T3, while the link list shows
        // the collection MATH already holds.
        QCOMPARE(items(dialog.resourceList()), QStringList({"T3"}));
        QCOMPARE(items(dialog.linkList()), QStringList({"G1", "T1"}));
        dialog.conflicts()->setChecked(true);
        // Checking conflicts swaps the list to the four resources that clash, G1 and T1 among
        // them.
        QCOMPARE(items(dialog.resourceList()), QStringList({"G1", "G2", "T1", "T2"}));
        dialog.resourceList()->setCurrentRow(1); // G2, busy with ART
        // The slot where G2 is busy is drawn red; a double-click marks it, Clear unschedules it.
        QCOMPARE(dialog.slotList()->item(0)->foreground().color(), QColor(0xc0, 0, 0));
        // "[_]" is the unmarked state of a slot line; "[X]" is the marked one.
        QCOMPARE(dialog.slotList()->item(0)->text().left(3), QString("[_]"));
        // Add is off while the current resource clashes; Clear is offered instead.
        QVERIFY(!dialog.button("add")->isEnabled());
        QVERIFY(dialog.button("clear")->isEnabled());
        // The grid shows both weeks, each with a separator column: week 1 Monday bell 1 is
        // the conflict; Enter there marks the slot as the list's double-click does.
        QTableWidget *grid = dialog.weekGrid();
        // Two weeks of five days plus one separator column each give 12 columns; the 4 rows are
        // the bells.
        QCOMPARE(grid->columnCount(), 12);
        QCOMPARE(grid->rowCount(), 4);
        // "X" marks the conflict in week 1, Monday, bell 1, where MATH and ART both sit.
        QCOMPARE(grid->item(0, 0)->text(), QString("X"));
        QVERIFY(grid->item(0, 6)->text().isEmpty());
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        // Marking from the grid shows in both places: the grid cell and the slot list line switch
        // together.
        QCOMPARE(grid->item(0, 0)->text(), QString("[X]"));
        QCOMPARE(dialog.slotList()->item(0)->text().left(3), QString("[X]"));
        // The emitted double-click toggles the same mark off, as the grid's plain "X" shows, and
        // the second one sets it again before Clear.
        emit dialog.slotList()->itemDoubleClicked(dialog.slotList()->item(0));
        QCOMPARE(grid->item(0, 0)->text(), QString("X"));
        emit dialog.slotList()->itemDoubleClicked(dialog.slotList()->item(0));
        QCOMPARE(dialog.slotList()->item(0)->text().left(3), QString("[X]"));
        // Clear unschedules MATH in the marked slot, so the slot list empties and MATH's placement
        // count falls from 1 to 0.
        dialog.button("clear")->click();
        QVERIFY(dialog.changedData());
        QCOMPARE(dialog.slotList()->count(), 0);
        QCOMPARE(int(d->codes[f.id("MATH")].scheduled), 0);

        // Unchecking returns to the free resources, whose last row is T3.
        dialog.conflicts()->setChecked(false);
        dialog.resourceList()->setCurrentRow(dialog.resourceList()->count() - 1); // T3
        dialog.button("add")->click();
        QCOMPARE(items(dialog.linkList()), QStringList({"G1", "T1", "T3"}));
        QVERIFY(dialog.width() <= 1280 && dialog.height() <= 800);
        // Clearing and adding went through without any scripted question.
        QVERIFY2(ui.finished(), ui.problems().c_str());
    }

    void scheduleModeEditsTheWeekGridAndSaves()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        buildSchool(f);
        const CodeId math = f.id("MATH");
        ScriptedDialogs ui;
        Prompter p(ui);
        CollectionsEditor editor(*d, p, CollectionsMode::Event, math);
        TCourseDualBox dialog(editor);
        // The caption reads "Schedule now" while the dialog is outside schedule mode.
        QCOMPARE(dialog.button("schedule")->text(), QString("Schedule now"));
        dialog.button("schedule")->click();
        QTableWidget *grid = dialog.scheduleGrid();
        QVERIFY(grid->isVisibleTo(&dialog));
        // The schedule grid shows one week: 5 day columns by 4 bell rows, with MATH in Monday,
        // bell 1.
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->item(0, 0)->text(), QString("MATH"));
        // While scheduling, the collection lists and Add are locked, and Save waits for the first
        // change.
        QVERIFY(!dialog.leftList()->isEnabled());
        QVERIFY(!dialog.button("add")->isEnabled());
        QVERIFY(!dialog.button("save")->isEnabled());

        // Enter on Tuesday, bell 2, schedules MATH there; a second Enter takes it back.
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->item(1, 1)->text(), QString("MATH"));
        QVERIFY(dialog.button("save")->isEnabled());
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(grid->item(1, 1)->text().isEmpty());
        QTest::keyClick(grid, Qt::Key_Return);
        // Three Enters leave one pending placement, but nothing reaches the data until Save, so
        // the count is still 1.
        QCOMPARE(d->codes[math].scheduled, 1);
        dialog.button("save")->click();
        // Saving adds the pending Tuesday slot, and Cancel can no longer undo it.
        QCOMPARE(d->codes[math].scheduled, 2);
        QVERIFY(!dialog.button("cancel")->isEnabled());

        // The grid's menu fills the row; leaving asks about the unsaved slots.
        grid->setCurrentCell(2, 0);
        // Row 2 is bell 3 and was empty, so filling it pending-schedules all 5 days; that is the
        // count in the question below.
        dialog.action("Fill this row")->trigger();
        QCOMPARE(grid->item(2, 4)->text(), QString("MATH"));
        ui.expect("Do you want to save these 5 schedule change(s)?").answer(Answer::No);
        // Leaving schedule mode with unsaved slots asks first; No drops the 5 pending slots, hides
        // the grid and unlocks the lists, so the count stays at 2.
        dialog.button("schedule")->click();
        QVERIFY(!grid->isVisibleTo(&dialog));
        QVERIFY(dialog.leftList()->isEnabled());
        QCOMPARE(d->codes[math].scheduled, 2);
        QVERIFY2(ui.finished(), ui.problems().c_str());
    }

    void listMenusSelectAndSwitchFields()
    {
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        buildSchool(f);
        ScriptedDialogs ui;
        Prompter p(ui);
        CollectionsEditor editor(*d, p, CollectionsMode::Event, f.id("MATH"));
        TCourseDualBox dialog(editor);
        dialog.leftList()->setFocus();
        const QString shortText = dialog.leftList()->item(0)->text();
        // A snapshot of the list's actions; the lambda below looks captions up in it and gives
        // null for an unknown one.
        const auto actions = dialog.leftList()->actions();
        auto find = [&](const QString &caption) -> QAction * {
            for (QAction *a : actions)
                if (a->text() == caption)
                    return a;
            return nullptr;
        };
        QVERIFY(find("Select All") && find("Unselect All"));
        find("Select All")->trigger();
        // Select All takes both rows, G1 and T1.
        QCOMPARE(dialog.leftList()->selectedItems().size(), 2);
        find("Unselect All")->trigger();
        QCOMPARE(dialog.leftList()->selectedItems().size(), 0);
        find("Left box fields change")->trigger();
        // The field toggle gives longer lines that still name the code; a second trigger returns
        // to the short form.
        QVERIFY(dialog.leftList()->item(0)->text() != shortText);
        QVERIFY(dialog.leftList()->item(0)->text().contains("G1"));
        find("Left box fields change")->trigger();
        QCOMPARE(dialog.leftList()->item(0)->text(), shortText);

        // Rename category renames the category of the line the user points at.
        dialog.leftList()->setCurrentRow(0);
        // Row 0 is G1, so the question names G1's category, Groups.
        ui.expect("Enter a new name for the category \"Groups\"").type("Forms");
        find("Rename category")->trigger();
        // Categories are stored in the same "letter:name$" form that setCategoryLists was given
        // for the events.
        QCOMPARE(toQString(d->resourceCategories.view()).section('$', 0, 0), QString("G:Forms"));
        QVERIFY2(ui.finished(), ui.problems().c_str());
    }

    void frameAndViewRowsOpenTheDialogs()
    {
        FrameFixture f;
        TFrameForm &frame = f.frame;
        ModalDriver driver;
        // Opening the demo asks about capacity tags; answering No lets the copy open without that
        // step.
        driver.message("You have used capacity tags", "No");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QAction *tools = frame.action("tools.collections");
        QVERIFY(tools->isEnabled());
        // Ctrl+M is the frame-level key for this dialog.
        QCOMPARE(tools->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));

        int events = 0;
        driver.expect("TAddCompDlg", "Modify collections", [&events](QDialog *dialog) {
            // Counts the rows of the first list widget found in the dialog, then closes it so
            // trigger() returns.
            events = dialog->findChild<QListWidget *>()->count();
            ModalDriver::press(dialog, "Close");
        });
        tools->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QVERIFY(events > 0);

        // New and Edit of both lists open the editor too; Cancel keeps the data set.
        struct Row
        {
            ViewTag tag;
            const char *id;
            const char *caption;
        };
        // Each row pairs a view's action with the caption the editor must show; Cancel answers
        // every one.
        const Row rows[] = {
            {ViewTag::Events, "events.collections", "Edit event"},
            {ViewTag::Resources, "resources.collections", "Edit resource"},
            {ViewTag::Events, "events.new", "Create a new event"},
            {ViewTag::Events, "events.edit", "Edit event"},
            {ViewTag::Resources, "resources.new", "Create a new resource"},
            {ViewTag::Resources, "resources.edit", "Edit resource"},
        };
        const std::string before = dumpScheduleData(frame.data());
        for (const Row &row : rows) {
            ViewForm *view = frame.view(row.tag);
            QVERIFY2(view, row.id);
            auto *action = view->findChild<QAction *>(row.id);
            QVERIFY2(action, row.id);
            QVERIFY2(action->isEnabled(), row.id);
            driver.expect("TCourseDualBox", row.caption,
                          [](QDialog *dialog) { ModalDriver::press(dialog, "Cancel"); });
            action->trigger();
            QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        }
        // Six editors opened and cancelled must leave the data exactly as before.
        QCOMPARE(dumpScheduleData(frame.data()), before);
    }

    // On the demo TT7A and MA8B meet on Monday, bell 3, of weeks 1 to 6: a new resource linked
    // with both names that clash when OK is pressed. No stores nothing and the dialog stays
    // open; OK again and Yes store the links.
    void aClashIsNamedBeforeTheLinksAreStored()
    {
        FrameFixture f;
        ScheduleData &d = f.frame.data();
        ModalDriver driver;
        driver.message("You have used capacity tags", "No");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        const std::string before = dumpScheduleData(d);

        // The questions come up inside the editor's own loop, where the outer driver's timer
        // does not run again: a driver of their own answers them.
        const QString clash = "\"NT1\": \"TT7A\" meets \"MA8B\" in week 1, Mon bell 3";
        QString questions;
        bool openAfterNo = false;
        bool keptAfterNo = false;
        driver.expect("TCourseDualBox", "Create a new resource", [&](QDialog *dialog) {
            // The outer expectation matched the object name TCourseDualBox, so the cast trusts
            // that match.
            auto *box = static_cast<TCourseDualBox *>(dialog);
            box->codeEdit()->setText("NT1");
            for (const char *event : {"TT7A", "MA8B"}) {
                select(box->rightList(), event);
                box->button("add")->click();
            }
            // Built inside the callback, so its timer runs in the editor's loop where the
            // questions appear.
            ModalDriver inner;
            inner.message(clash, "No");
            box->button("ok")->click();
            // QVERIFY inside a lambda only returns from the lambda, so results are kept in flags
            // and checked after trigger() returns.
            openAfterNo = box->isVisible() && box->result() != QDialog::Accepted;
            keptAfterNo = dumpScheduleData(d) == before;
            // The same question is armed again with Yes; the second OK then stores the links and
            // closes the editor.
            inner.message(clash, "Yes");
            box->button("ok")->click();
            // Read out here while the inner driver still exists; an empty string means both
            // questions came as expected.
            questions = inner.problems();
        });
        ViewForm *view = f.frame.view(ViewTag::Resources);
        QVERIFY(view);
        view->findChild<QAction *>("resources.new")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QVERIFY2(questions.isEmpty(), qPrintable(questions));
        QVERIFY(openAfterNo);
        QVERIFY(keptAfterNo);
        const CodeId made = findCode(d, "NT1");
        QVERIFY(made != 0);
        // A position above 0 means NT1 appears in that event's collection, so both links were
        // stored.
        for (const char *event : {"TT7A", "MA8B"})
            QVERIFY2(positionInList(made, collectionOf(d, findCode(d, event))) > 0, event);
    }
};

QTEST_MAIN(CollectionsDialogTest)
#include "collectionsdialog_test.moc"
