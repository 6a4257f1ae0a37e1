// The Rules window through the real widgets on the demo: four rules typed into the rule form
// (a limit per day of a group, periods in a row of every event with a subject, days a week of a
// teacher, and the slots of a subject's events without bell 1), stored by OK as one undo step,
// saved, opened again and listed by the dump; Cancel stores nothing.

#include "framefixture.h"
#include "modaldriver.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/rules.h"
#include "files/datafile.h"
#include "shell/dialogs/rulesdialog.h"
#include "shell/mainframe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace quivra;

namespace {

// What the user types into the rule form.
struct Typed
{
    // Text chosen in the form's kind combo box, such as "max-per-day".
    const char *kind;
    // Text chosen in the scope combo box: "One code" or "Events with".
    const char *scope;
    // Codes typed into the form's code line.
    const char *codes;
    // Set into the first spin box only when above zero, so 0 leaves the form's own value.
    int limit;
    int uncheckedBell; // a row of the slot grid cleared; 0 none
};

// The driver hands over a plain QDialog, so it is cast to the rule form to reach its controls.
// Pressing OK hands the filled form back to the rules window.
void fillForm(QDialog *dialog, const Typed &t)
{
    auto *form = static_cast<TRuleFormDlg *>(dialog);
    form->kind()->setCurrentText(QString::fromLatin1(t.kind));
    form->scope()->setCurrentText(QString::fromLatin1(t.scope));
    form->codes()->setText(QString::fromLatin1(t.codes));
    if (t.limit > 0)
        form->first()->setValue(t.limit);
    // The bell's row is cleared in every day column, so the rule keeps every slot except those at
    // that bell.
    if (t.uncheckedBell > 0)
        for (int day = 0; day < form->slotGrid()->columnCount(); ++day)
            form->slotGrid()->item(t.uncheckedBell - 1, day)->setCheckState(Qt::Unchecked);
    ModalDriver::press(dialog, "OK");
}

// '&' is stripped from each caption before comparing, so a mnemonic caption such as "&Add ..."
// still matches "Add ...". Returns null when no button matches.
QPushButton *button(QDialog *dialog, const QString &caption)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text().remove('&') == caption)
            return b;
    return nullptr;
}

} // namespace

class RulesDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void fourRulesAreStoredSavedAndReopened()
    {
        FrameFixture f;
        ModalDriver driver;
        // The demo's capacity tag question is answered Yes before opening.
        driver.message("You have used capacity tags", "Yes");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        ScheduleData &d = *f.d;
        // The demo starts with no rules, so every count below is exactly what the test added.
        QVERIFY(d.rules.list.empty());
        const Typed typed[] = {
            {"max-per-day", "One code", "7A", 6, 0},
            {"max-consecutive", "Events with", "EN", 2, 0},
            {"days-per-week", "One code", "BRC", 4, 0},
            {"slots", "Events with", "PE", 0, 1},
        };

        QVERIFY2(driver.finished(), qPrintable(driver.problems()));

        // Cancel first: the rules added stay in the window.
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            // A zero timer runs once the rules window's own event loop is processing events. The
            // Add click then opens the rule form from inside the running window.
            QTimer::singleShot(0, dialog, [dialog, &typed] {
                button(dialog, "Add ...")->click();
                dialog->reject();
            });
        });
        driver.expect("TRuleFormDlg", {}, [&](QDialog *dialog) { fillForm(dialog, typed[0]); });
        f.frame.action("tools.rules")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // The form was filled and accepted, but Cancel on the window stores nothing.
        QVERIFY(d.rules.list.empty());

        // The four rules, then OK.
        QStringList lines;
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            QTimer::singleShot(0, dialog, [dialog, &lines] {
                // Each Add click opens one form. The forms are matched in order by the four
                // expectations queued below, so rule i gets typed[i].
                for (int i = 0; i < 4; ++i)
                    button(dialog, "Add ...")->click();
                auto *list = static_cast<TRulesDlg *>(dialog)->list();
                // The rows are read while the window is still open, before OK closes it.
                for (int row = 0; row < list->count(); ++row)
                    lines << list->item(row)->text();
                ModalDriver::press(dialog, "OK");
            });
        });
        for (const Typed &t : typed)
            driver.expect("TRuleFormDlg", {}, [&t](QDialog *dialog) { fillForm(dialog, t); });
        f.frame.action("tools.rules")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(lines.size(), 4);
        // The first rule's line shows the code, the limit and "hard".
        QCOMPARE(lines[0], QStringLiteral("7A: at most 6 periods a day, hard"));
        QCOMPARE(d.rules.list.size(), 4U);
        QVERIFY(d.modified);
        const Rule &pe = d.rules.list[3];
        // Bell 1 was cleared on every day, so hasSlot(1, 1) is false, while bell 2 on days 1 and 5
        // stays in the rule.
        QVERIFY(!pe.hasSlot(1, 1));
        QVERIFY(pe.hasSlot(1, 2));
        QVERIFY(pe.hasSlot(5, 2));

        // One undo step takes the four back together.
        QVERIFY(f.frame.action("edit.undo")->isEnabled());
        // OK stored all four rules as one step: one undo empties the list, and one redo brings all
        // four back.
        f.frame.action("edit.undo")->trigger();
        QVERIFY(d.rules.list.empty());
        f.frame.action("edit.redo")->trigger();
        QCOMPARE(d.rules.list.size(), 4U);

        // Saved and opened again; the dump lists the four rules.
        QTemporaryDir folder;
        const QString saved = folder.filePath("rules.qvf");
        // The queued file name answers the save dialog that Save as opens.
        driver.file(saved);
        f.frame.action("file.saveAs")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        auto back = makeScheduleData();
        // The saved file is read into a fresh data set, so the checks below see only what the file
        // holds.
        QVERIFY(readDataFile(saved.toStdString(), *back).has_value());
        const QString dump = QString::fromStdString(dumpScheduleData(*back));
        const qsizetype section = dump.indexOf("[rules]");
        // If the section is missing, the failure message shows the dump's last 400 characters.
        QVERIFY2(section >= 0, qPrintable(dump.right(400)));
        const QStringList expected = {
            "max-per-day hard on code 7A a=6",
            "max-consecutive hard on events-with EN a=2",
            "days-per-week hard on code BRC a=4",
            "slots hard on events-with PE",
        };
        for (const QString &rule : expected)
            QVERIFY2(dump.indexOf(rule, section) > section, qPrintable(dump.mid(section, 600)));
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(ruleLine(*back, back->rules.list[i]), ruleLine(d, d.rules.list[i]));
    }

    // An unknown code typed into the form is named and the form stays open; the limits stop at
    // the calendar's bells or days; Cancel on the form and on the window keeps nothing.
    void badInputIsNamedAndLimitsFollowTheCalendar()
    {
        FrameFixture f;
        ModalDriver driver;
        driver.message("You have used capacity tags", "Yes");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        ScheduleData &d = *f.d;
        // The last bell and the last day of the calendar are what the spin box maxima are compared
        // with.
        const int bells = d.calendarRange.endBell;
        const int days = d.calendarRange.endDay;
        // With more bells than days the two maxima differ, so each check shows which limit a kind
        // uses.
        QVERIFY(bells > days);

        const QString undoBefore = f.frame.action("edit.undo")->text();
        int perDay = 0;
        int perWeek = 0;
        bool stayedOpen = false;
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                button(dialog, "Add ...")->click();
                dialog->reject();
            });
        });
        driver.expect("TRuleFormDlg", {}, [&](QDialog *dialog) {
            auto *form = static_cast<TRuleFormDlg *>(dialog);
            // Switching the kind changes the first spin box's maximum: bells for a limit per day,
            // days for days per week.
            form->setKind(RuleKind::MaxPerDay);
            perDay = form->first()->maximum();
            form->setKind(RuleKind::DaysPerWeek);
            perWeek = form->first()->maximum();
            // BRC exists in the demo but XYZ does not, so OK must name XYZ and keep the form open.
            form->codes()->setText("BRC XYZ");
            form->first()->setValue(3);
            // Deferred so OK runs inside the form's event loop. isVisible() is read right after
            // the message is answered, then the form is cancelled.
            QTimer::singleShot(0, dialog, [dialog, &stayedOpen] {
                ModalDriver::press(dialog, "OK");
                stayedOpen = dialog->isVisible();
                ModalDriver::press(dialog, "Cancel");
            });
        });
        // The message naming XYZ is expected between the form's OK and its Cancel.
        driver.message("There is no code XYZ.", "OK");
        f.frame.action("tools.rules")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(perDay, bells);
        QCOMPARE(perWeek, days);
        QVERIFY(stayedOpen);
        QVERIFY(d.rules.list.empty());
        // An unchanged Undo caption shows that no undo step was recorded.
        QCOMPARE(f.frame.action("edit.undo")->text(), undoBefore);
    }

    // The fields of the rule record beyond the limits: enabled, weeks, days off, block lengths
    // and split reach the stored rule; a block length that is no number is named and the form
    // stays open.
    void everyFieldOfTheRecordIsSetFromTheForm()
    {
        FrameFixture f;
        ModalDriver driver;
        driver.message("You have used capacity tags", "Yes");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        ScheduleData &d = *f.d;
        QVERIFY(d.eventList[0] > 0);
        const QString event = QString::fromStdString(codeText(d, d.eventList[1]));
        const int weeks = calendarWeeks(d);
        // At least two weeks are needed so that weeks 1 to 2 form a valid range.
        QVERIFY(weeks >= 2);

        bool stayedOpen = false;
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                // The two Add clicks open the two forms matched below. The block length message is
                // expected between them.
                button(dialog, "Add ...")->click();
                button(dialog, "Add ...")->click();
                ModalDriver::press(dialog, "OK");
            });
        });
        driver.expect("TRuleFormDlg", {}, [&](QDialog *dialog) {
            auto *form = static_cast<TRuleFormDlg *>(dialog);
            form->setKind(RuleKind::Spacing);
            form->scope()->setCurrentText("One code");
            form->codes()->setText(event);
            form->firstWeek()->setValue(1);
            form->lastWeek()->setValue(2);
            form->enabled()->setChecked(false);
            // "x" is not a number, so the first OK must show the block length message and leave
            // the form open.
            form->lengths()->setText("1 x");
            QTimer::singleShot(0, dialog, [form, &stayedOpen] {
                ModalDriver::press(form, "OK");
                stayedOpen = form->isVisible();
                // With its extra space, "1  2" is accepted and stored as a bit mask. It reads back
                // later as "1 2".
                form->lengths()->setText("1  2");
                form->split()->setText("2 1");
                ModalDriver::press(form, "OK");
            });
        });
        driver.message("Block lengths are numbers from 1 to", "OK");
        driver.expect("TRuleFormDlg", {}, [&](QDialog *dialog) {
            auto *form = static_cast<TRuleFormDlg *>(dialog);
            // The second form sets a minimum per day on 7A with free days on, and leaves its weeks
            // and scope untouched.
            form->setKind(RuleKind::MinPerDay);
            form->codes()->setText("7A");
            form->first()->setValue(2);
            form->freeDays()->setChecked(true);
            ModalDriver::press(dialog, "OK");
        });
        f.frame.action("tools.rules")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QVERIFY(stayedOpen);
        QCOMPARE(d.rules.list.size(), 2U);
        const Rule &spacing = d.rules.list[0];
        QCOMPARE(spacing.kind, RuleKind::Spacing);
        QVERIFY(!spacing.enabled);
        QCOMPARE(int{spacing.firstWeek}, 1);
        QCOMPARE(int{spacing.lastWeek}, 2);
        // Block lengths 1 and 2 set bits 1 and 2: 2 + 4 = 6.
        QCOMPARE(spacing.lengths, (1U << 1) | (1U << 2));
        QCOMPARE(spacing.split, (std::vector<std::uint8_t>{2, 1}));
        const Rule &minimum = d.rules.list[1];
        QCOMPARE(minimum.kind, RuleKind::MinPerDay);
        QVERIFY(minimum.freeDays);
        QVERIFY(minimum.enabled);
        // The second rule's weeks were never set, and its first week stays 0.
        QCOMPARE(int{minimum.firstWeek}, 0);

        // Opened again, the form shows what the rule holds.
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                // Selecting the first row and clicking Edit reopens the form on the spacing rule.
                static_cast<TRulesDlg *>(dialog)->list()->setCurrentRow(0);
                button(dialog, "Edit ...")->click();
                dialog->reject();
            });
        });
        QString lengths, split;
        bool enabled = true;
        driver.expect("TRuleFormDlg", {}, [&](QDialog *dialog) {
            auto *form = static_cast<TRuleFormDlg *>(dialog);
            lengths = form->lengths()->text();
            split = form->split()->text();
            enabled = form->enabled()->isChecked();
            // Rejecting the form, and then the window, leaves the stored rules as they were.
            dialog->reject();
        });
        f.frame.action("tools.rules")->trigger();
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        QCOMPARE(lengths, QStringLiteral("1 2"));
        QCOMPARE(split, QStringLiteral("2 1"));
        QVERIFY(!enabled);
    }

    // The information window of a code opens the Rules window on that code.
    void theInformationWindowShowsTheRulesOfItsCode()
    {
        FrameFixture f;
        ModalDriver driver;
        driver.message("You have used capacity tags", "Yes");
        QVERIFY(f.openCopy(QUIVRA_SOURCE_DIR "/examples/demo.qvf"));
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // findCode gives 0 when no code matches, which the check rules out.
        const CodeId brc = findCode(*f.d, "BRC");
        QVERIFY(brc != 0);
        QString caption, title;
        driver.expect("infoDialog", {}, [&](QDialog *dialog) {
            // The info dialog's "infoRules" button is clicked from its running event loop. This
            // opens the Rules window nested inside it, and the info dialog is then closed.
            QTimer::singleShot(0, dialog, [dialog, &caption] {
                auto *rules = dialog->findChild<QPushButton *>("infoRules");
                caption = rules ? rules->text().remove('&') : QString();
                if (rules)
                    rules->click();
                dialog->reject();
            });
        });
        driver.expect("TRulesDlg", {}, [&](QDialog *dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        // showCodeInfo opens the information window for BRC directly, without a menu row.
        f.frame.showCodeInfo(brc);
        QVERIFY2(driver.finished(), qPrintable(driver.problems()));
        // The button's caption and the Rules window's title both name the code.
        QCOMPARE(caption, QStringLiteral("Rules of \"BRC\""));
        QCOMPARE(title, QStringLiteral("Rules of \"BRC\""));
    }
};

// QTEST_MAIN supplies main and runs each private slot in order.
QTEST_MAIN(RulesDialogTest)
#include "rulesdialog_test.moc"
