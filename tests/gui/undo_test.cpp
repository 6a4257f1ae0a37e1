// Undo and Redo through the real frame on the demo: every command of the listing that changes
// the data set, run with its dialogs answered as a user who accepts what is offered, is one step
// that Undo takes back to the dump before it and Redo brings back to the dump after it; and a
// user's session of edits (a Duplicate, a Delete, a paste), a Tools|Clear and an optimiser run
// taken back one by one with Ctrl+Z and done again with Ctrl+Y; the budget setting; the change
// log saved with the file and listed by File|History.

#include "framefixture.h"

#include "commands/codelists/codelistcommands.h"
#include "commands/session.h"
#include "commands/timetables/timetablecommands.h"
#include "commands/timetables/timetablemoves.h"
#include "commands/timetables/timetablepopups.h"
#include "commands/weeks/weekscommands.h"
#include "engine/calendaredits.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/totals.h"
#include "optimise/tools.h"
#include "shell/commandlisting.h"
#include "shell/dialogs/changelogdialog.h"
#include "shell/dialogs/collectionsdialog.h"
#include "shell/dialogs/modifycollectionsdialog.h"
#include "shell/dialogs/optimisationdialog.h"
#include "shell/dialogs/optionsdialog.h"
#include "shell/dialogs/recurringdialog.h"
#include "shell/dialogs/rolesdialog.h"
#include "shell/dialogs/rulesdialog.h"
#include "shell/dialogs/splitdialog.h"
#include "shell/dialogs/undohistorydialog.h"
#include "ui/scripteddialogs.h"
#include "views/codelists/codelistform.h"
#include "views/codelists/codelisttools.h"
#include "views/timetables/timetablesview.h"
#include "views/viewcommands.h"
#include "views/weeks/weeksview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "engine/textutil.h"
#include "shell/dialogs/coverdialog.h"
#include "shell/dialogs/roomsdialog.h"
#include "shell/dialogs/rulesdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>

using namespace quivra;

namespace {

const QString Demo = QStringLiteral(QUIVRA_SOURCE_DIR "/examples/demo.qvf");

// Answers every modal dialog as a user who takes what is offered: a message box by its default
// button, any other dialog by accepting it; a file dialog takes the next of `files` and is
// cancelled when none is left. A command that keeps asking is refused after a while, so nothing
// hangs.
class Accepter : public QObject
{
public:
    Accepter()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &Accepter::poll);
        m_timer.start();
    }
    void restart()
    {
        m_answered = 0;
        files.clear();
        special = {};
    }

    QStringList files;
    // Answers a dialog of its own before the others are accepted; true when it answered.
    std::function<bool(QDialog *)> special;

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (special && special(dialog))
            return;
        if (++m_answered > 40) {
            dialog->reject();
            return;
        }
        if (auto *chooser = qobject_cast<QFileDialog *>(dialog)) {
            if (files.isEmpty()) {
                chooser->reject();
            } else {
                chooser->selectFile(files.takeFirst());
                static_cast<QDialog *>(chooser)->accept();
            }
            return;
        }
        // A picker of codes takes every code it offers.
        if (auto *all = dialog->findChild<QAbstractButton *>(QStringLiteral("allButton")))
            all->click();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            // "Are you sure?" is answered Yes; a message with one button by that button.
            for (QAbstractButton *button : box->buttons()) {
                const QString text = button->text().remove('&');
                if (text == "Yes" || text == "OK") {
                    button->click();
                    return;
                }
            }
            if (QPushButton *button = box->defaultButton()) {
                button->click();
                return;
            }
        }
        dialog->accept();
    }

    QTimer m_timer;
    int m_answered = 0;
};

// The first lines in which two dumps differ.
QString differences(const std::string &expected, const std::string &actual)
{
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    QString out;
    int line = 0, shown = 0;
    while (shown < 3) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB)
            break;
        ++line;
        if (!moreA)
            la = "<end>";
        if (!moreB)
            lb = "<end>";
        if (la != lb) {
            out += QStringLiteral("  line %1: %2 | %3\n")
                       .arg(line)
                       .arg(QString::fromStdString(la).left(100),
                            QString::fromStdString(lb).left(100));
            ++shown;
        }
    }
    return out;
}

// The commands of the listing that change the data set, driven here with their questions
// answered as a user who accepts what is offered (and what `preparations` adds).
const std::set<QString> Edits = {
    "tools.clear8",
    "tools.sortResources",
    "tools.sortEvents",
    "tools.lockAll",
    "tools.unlockAll",
    "tools.changeCase",
    "resources.delete",
    "resources.duplicate",
    "events.delete",
    "events.duplicate",
    "events.clearAllocations",
    // The Events and Resources views' edits.
    "resources.new",
    "resources.edit",
    "resources.recode",
    "resources.rename",
    "resources.recategorize",
    "resources.colour",
    "resources.paste",
    "resources.changeResource",
    "resources.collections",
    "resources.rules",
    "resources.replaceEvents",
    "events.new",
    "events.edit",
    "events.bulkSchedule",
    "events.split",
    "events.roles",
    "events.combineIdentical",
    "events.recode",
    "events.rename",
    "events.recategorize",
    "events.changeResource",
    "events.paste2",
    "events.paste3",
    "events.paste4",
    "events.paste5",
    "events.collections",
    "events.rules",
    "events.resourceUsage",
    "events.dailySchedules",
    // Pickers answered with every code they offer, the paste with the clipboard's line.
    "tools.clear1",
    "tools.clear2",
    "tools.clear3",
    "tools.clear4",
    "tools.clear5",
    "tools.clear6",
    "tools.clear7",
    "tools.clear9",
    "tools.clear10",
    "weeks.clear2",
    "events.paste1",
    "timetables.clearUnscheduled",
    "file.import",
    "file.add",
    "file.remove",
    "file.importFet",
    "file.networkRead",
    "file.campusAdd",
    "tools.collections",
    "tools.replaceString",
    "tools.optimise",
    "events.roomUsage",
    "resources.moveUp",
    "resources.moveDown",
    "events.duplicateMany",
    "events.copySchedule",
    "events.unscheduleAll",
    "events.colour",
    "events.lock",
    "events.lockThis",
    "events.combineDisjoint",
    "events.moveUp",
    "events.moveDown",
    "weeks.increase",
    "weeks.decrease",
    "weeks.eraseCell",
    "weeks.eraseAllocations",
    "weeks.unschedule",
    "weeks.autoAllocate",
    "weeks.insertWeek",
    "weeks.deleteWeek",
    "weeks.lengthUp",
    "weeks.clear1",
    "weeks.clear4",
    "weeks.setAllocatedToScheduled",
    "weeks.increaseAllocations",
    "weeks.lock",
    "weeks.duplicate",
    "weeks.splitAllocation",
    "weeks.balanceAllocation",
    "weeks.useUnscheduled",
    "timetables.eraseSchedule",
    "timetables.lock",
    "timetables.lockScheduled",
    "timetables.periodAdd",
    "timetables.moveNext",
    // The Weeks and Timetables views' edits.
    "weeks.bookCell",
    "weeks.bookEvent",
    "weeks.shiftLeft",
    "weeks.bookingType",
    "weeks.pasteWeek",
    "weeks.pasteSpecial1",
    "weeks.pasteSpecial2",
    "weeks.pasteSpecial3",
    "weeks.pasteSpecial4",
    "weeks.pasteSpecial5",
    "weeks.splitAllWeeks",
    "weeks.clear3",
    "weeks.protect",
    "weeks.fillWeek",
    "weeks.bookWeek1",
    "weeks.bookWeek3",
    "weeks.setPlannedToAllocated",
    "weeks.pasteAllocation",
    "weeks.pasteGrid",
    "weeks.demoOptimise2",
    "weeks.demoOptimise3",
    "weeks.demoOptimise4",
    "weeks.demoOptimise5",
    "weeks.cancelLast",
    "timetables.split",
    "timetables.unlockScheduled",
    "timetables.quickOptimise",
    "timetables.comment",
    "timetables.pasteComment",
    "timetables.periodRemove",
    "timetables.eventAdd",
    "timetables.eventRemove",
    "timetables.replaceLinked",
    "timetables.removeLinked",
    "timetables.paste1",
    "timetables.paste2",
    "timetables.swap",
    "timetables.selectRoom",
    "timetables.schedule",
    "timetables.replaceResource",
    "timetables.movePrevious",
    "timetables.moveBest",
    "timetables.editStructure",
    "tools.sortMembers",
    "tools.lockSelectEvents",
    "tools.lockSelectResources",
    "colours.clear",
    "colours.byCategory",
    "colours.random",
    "colours.randomEvents",
    "colours.randomResources",
    "weeks.shiftRight",
    "weeks.splitWeek",
    "weeks.lengthDown",
    "weeks.bookWeek2",
    "weeks.demoOptimise1",
    "timetables.unschedule",
    "timetables.bookings",
    // The frame's menus: tools, options, files.
    "tools.rooms",
    "tools.rules",
    "tools.cover",
    "tools.codeConversion",
    "tools.resourceMapping",
    "tools.resourceSelection",
    "tools.cycling",
    "tools.selectionOptimise",
    "tools.intake",
    "options.maxWeekly",
    "options.bookingWeeks",
    "options.bookingTimetables",
    "colours.set",
    "colours.change",
    "colours.more",
    "file.compress",
    "options.health",
    "window.refresh",
};

// Commands that, accepted as they open, must leave the data set as it was.
const std::set<QString> Unchanging = {"options.dialog"};

// What a command needs besides answers that accept what is offered: the files its file dialogs
// are given (names in the test's folder, or absolute), the state it works on, the answer to a
// dialog of its own that makes a change.
struct Preparation
{
    QStringList files;
    std::function<void(FrameFixture &)> before;
    std::function<bool(QDialog *)> dialog;
};

// The data files the file commands are given: an event and its class to add (also as a copy in
// the network folder and a campus file), the same to import as a whole new data set, a class of
// the demo to remove.
const char *const AddText = "[Coursedata]\r\n1=NEW1;New event;1;1\r\n[Collections]\r\n1=NEW1;7B\r\n"
                            "[Weeklectures]\r\n1=NEW1;1;1;1\r\n";
const char *const RemoveText = "[Componentdata]\r\n1=7B;Class 7B;1\r\n";

void writeText(const QString &path, const char *text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Answers `dialog` once with `answer`, run after the poll that found it: what the answer sets
// going may ask questions of its own, which the next polls answer.
bool answerOnce(QDialog *dialog, std::function<void()> answer)
{
    if (!dialog->property("answered").toBool()) {
        dialog->setProperty("answered", true);
        QTimer::singleShot(0, dialog, std::move(answer));
    }
    return true;
}

const QString FetFile = QStringLiteral(QUIVRA_SOURCE_DIR "/tests/files/data/fet/school.fet");

// The Weeks view's grid with its cell on `event`'s row at week `week`.
TEditForm &weeksTimetablesGrid(FrameFixture &f, const char *event, int week)
{
    auto &grid = static_cast<TEditForm &>(*f.frame.view(ViewTag::Weeks));
    grid.goToCell(findCode(*f.d, event), week);
    return grid;
}

TMatsForm &weeksTimetablesView(FrameFixture &f)
{
    return timetablesView(*f.frame.view(ViewTag::Timetables));
}

// Triggers the command `id` of `view` as a step of the set-up.
void weeksTimetablesRun(ViewForm &view, const char *id)
{
    updateViewCommands(view);
    auto *action = view.findChild<QAction *>(id);
    QVERIFY2(action && action->isEnabled(), id);
    action->trigger();
}

// The Timetables grid's current cell: the first that holds a block (`block`), or the first free
// one.
void weeksTimetablesPickCell(FrameFixture &f, bool block)
{
    TMatsForm &view = weeksTimetablesView(f);
    QAbstractItemModel *model = view.table()->model();
    for (int bell = 0; bell < model->rowCount(); ++bell)
        for (int day = 0; day < model->columnCount(); ++day)
            if (static_cast<bool>(blockAt(*f.d, view.session(), day + 1, bell + 1)) == block) {
                view.table()->setCurrentIndex(model->index(bell, day));
                return;
            }
    QFAIL("no such cell");
}

// Answers a list of options (or its buttons) with the one at `row`, from 0.
std::function<bool(QDialog *)> weeksTimetablesChoose(int row)
{
    return [row](QDialog *dialog) {
        if (dialog->objectName() != QStringLiteral("optionsDialog"))
            return false;
        return answerOnce(dialog, [dialog, row] {
            if (auto *list = dialog->findChild<QListWidget *>()) {
                list->setCurrentRow(row);
            } else {
                const auto buttons = dialog->findChildren<QRadioButton *>();
                if (row < buttons.size())
                    buttons[row]->setChecked(true);
            }
            dialog->accept();
        });
    };
}

// Answers a text question with `text`.
std::function<bool(QDialog *)> weeksTimetablesType(const char *text)
{
    return [text](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        if (dialog->objectName() != QStringLiteral("inputDialog") || !edit)
            return false;
        edit->setText(text);
        dialog->accept();
        return true;
    };
}

// The first week two weeks long, and the grid on it.
void weeksTimetablesLongWeek(FrameFixture &f)
{
    QVERIFY(setWeekEntry(*f.d, 1, "Wk1", 2));
    settleDerivedFields(*f.d);
    weeksTimetablesGrid(f, "MA7B", 1);
}

// The linked timetable of ALV picked in the Timetables view.
void weeksTimetablesLinked(FrameFixture &f)
{
    weeksTimetablesView(f).session().linkedTarget = findCode(*f.d, "ALV");
    updateViewCommands(weeksTimetablesView(f));
}

// MA7B planned one period more than it is allocated.
void weeksTimetablesPlanMore(FrameFixture &f)
{
    const CodeId e = findCode(*f.d, "MA7B");
    QVERIFY(setCodePlanned(*f.d, e, f.d->codes[e].allocated + 1));
    settleDerivedFields(*f.d);
}

// A block of MA7B clicked in the Timetables view's grid.
void weeksTimetablesClickBlock(FrameFixture &f)
{
    TMatsForm &view = weeksTimetablesView(f);
    TimetablesSession &s = view.session();
    const CodeId e = findCode(*f.d, "MA7B");
    for (int bell = 1; bell <= MaxBells; ++bell)
        for (int day = 1; day <= MaxDays; ++day)
            if (blockAt(*f.d, s, day, bell).event == e) {
                s.clickCell(*f.d, day, bell);
                view.table()->setCurrentIndex(view.table()->model()->index(bell - 1, day - 1));
                return;
            }
    QFAIL("MA7B has no block");
}

// The collections editor takes the first resource out of the event it edits.
bool weeksTimetablesUnlink(QDialog *dialog)
{
    auto *editor = qobject_cast<TCourseDualBox *>(dialog);
    if (!editor)
        return false;
    return answerOnce(editor, [editor] {
        editor->leftList()->setCurrentRow(0);
        editor->button("remove")->click();
        editor->button("ok")->click();
    });
}

// The clipboard holds a booking of 7B in its first free cell of week 1 when the paste reads it:
// the table puts its own line there just before the command, which this replaces once.
void weeksTimetablesBookingClip(FrameFixture &f)
{
    TMatsForm &view = weeksTimetablesView(f);
    const QAbstractItemModel *model = view.table()->model();
    QString line;
    for (int bell = 1; bell <= model->rowCount() && line.isEmpty(); ++bell)
        for (int day = 1; day <= model->columnCount() && line.isEmpty(); ++day)
            if (!blockAt(*f.d, view.session(), day, bell))
                line = QStringLiteral("7B\t1\t%1\t%2\t%2\t1\r\n").arg(day).arg(bell);
    QVERIFY(!line.isEmpty());
    QClipboard *clipboard = QApplication::clipboard();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once =
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [once, clipboard, line] {
            QObject::disconnect(*once);
            clipboard->setText(line);
        });
}

// The frame's menus: a choice of options answered with the first option whose text starts with
// `option` (false for another dialog, or when no option does); a colour dialog with `colour`.
bool frameMenusChoose(QDialog *dialog, const QString &option)
{
    if (dialog->objectName() != QLatin1String("optionsDialog"))
        return false;
    for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
        if (button->text().startsWith(option)) {
            button->setChecked(true);
            dialog->accept();
            return true;
        }
    }
    auto *list = dialog->findChild<QListWidget *>();
    const QList<QListWidgetItem *> found =
        list ? list->findItems(option, Qt::MatchStartsWith) : QList<QListWidgetItem *>();
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    dialog->accept();
    return true;
}

bool frameMenusColour(QDialog *dialog, QRgb colour)
{
    auto *colours = qobject_cast<QColorDialog *>(dialog);
    if (!colours)
        return false;
    colours->setCurrentColor(QColor::fromRgb(colour));
    colours->accept();
    return true;
}

// The button of `dialog` with `caption`.
QPushButton *frameMenusButton(QDialog *dialog, const QString &caption)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text().remove('&') == caption)
            return button;
    return nullptr;
}

// For the Events and Resources views' edits.
// Answers the collections editor once: `fill` changes its fields or links, OK stores them; an
// editor that refuses what it was given is closed, so that nothing waits on it.
std::function<bool(QDialog *)> listViewsEditor(std::function<void(TCourseDualBox &)> fill)
{
    return [fill](QDialog *dialog) {
        auto *box = qobject_cast<TCourseDualBox *>(dialog);
        if (!box)
            return false;
        return answerOnce(box, [box, fill] {
            fill(*box);
            box->button("ok")->click();
            if (box->isVisible())
                box->reject();
        });
    };
}

// The first link of the code in the collections editor is taken away.
void listViewsRemoveFirstLink(TCourseDualBox &box)
{
    box.leftList()->setCurrentRow(0);
    box.button("remove")->click();
}

// The Rules window adds a rule of the kind its form offers on the code the window is opened
// for, with a limit of 2.
bool listViewsAddRule(QDialog *dialog)
{
    if (auto *form = qobject_cast<TRuleFormDlg *>(dialog))
        return answerOnce(form, [form] {
            form->first()->setValue(2);
            form->accept();
            if (form->isVisible())
                form->reject();
        });
    auto *rules = qobject_cast<TRulesDlg *>(dialog);
    return rules && answerOnce(rules, [rules] {
               rules->addRule();
               rules->accept();
           });
}

// The split dialog moves the second half of the event's slots to a new event. The tree of
// weeks and slots is drawn anew after each change.
bool listViewsSplitInHalves(QDialog *dialog)
{
    auto *split = qobject_cast<TCourseSplitDialog *>(dialog);
    return split && answerOnce(split, [split] {
               const auto leaves = [split] {
                   std::vector<QTreeWidgetItem *> lines;
                   QTreeWidget *tree = split->slotTree();
                   for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                       QTreeWidgetItem *week = tree->topLevelItem(i);
                       for (int k = 0; k < week->childCount(); ++k)
                           lines.push_back(week->child(k));
                   }
                   return lines;
               };
               const std::size_t n = leaves().size();
               for (std::size_t i = n / 2; i < n; ++i) {
                   leaves()[i]->setCheckState(0, Qt::Unchecked);
                   QCoreApplication::processEvents();
               }
               split->splitButton()->click();
               split->reject();
           });
}

// Types `text` into the input box whose caption starts with `caption`.
std::function<bool(QDialog *)> listViewsType(const QString &caption, const QString &text)
{
    return [caption, text](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        if (dialog->objectName() != "inputDialog" || !edit ||
            !dialog->windowTitle().startsWith(caption))
            return false;
        edit->setText(text);
        dialog->accept();
        return true;
    };
}

// Takes option `row` (from 0) of the list of options whose question starts with `question`,
// or, where several may be taken, that option alone.
std::function<bool(QDialog *)> listViewsChoose(const QString &question, int row)
{
    return [question, row](QDialog *dialog) {
        if (dialog->objectName() != "optionsDialog" ||
            std::ranges::none_of(dialog->findChildren<QLabel *>(), [&question](QLabel *label) {
                return label->text().startsWith(question);
            }))
            return false;
        if (auto *list = dialog->findChild<QListWidget *>()) {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
                    list->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
            list->setCurrentRow(row);
        } else {
            const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
            int i = 0;
            for (QAbstractButton *button : buttons)
                if (button->isCheckable())
                    button->setChecked(i++ == row);
        }
        dialog->accept();
        return true;
    };
}

// The code on the first line after the current one in the view's link list is chosen there.
std::function<void(FrameFixture &)> listViewsChooseLink(ViewTag tag)
{
    return [tag](FrameFixture &f) {
        auto &view = static_cast<CodeListForm &>(*f.frame.view(tag));
        view.tools()->showLinks(true);
        view.tools()->linkList()->setCurrentRow(1);
        updateViewCommands(view);
    };
}

// The Clipboard holds `text` when the command reads it, in place of the line the table puts
// there.
std::function<void(FrameFixture &)> listViewsClipboard(const QString &text)
{
    return [text](FrameFixture &) {
        QClipboard *clipboard = QApplication::clipboard();
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [once, text] {
            QObject::disconnect(*once);
            QApplication::clipboard()->setText(text);
        });
    };
}

const QMap<QString, Preparation> &preparations()
{
    static const QMap<QString, Preparation> table = {
        // The Events and Resources views' edits.
        {"resources.new", {{}, {}, listViewsEditor([](TCourseDualBox &box) {
                               box.codeEdit()->setText("NEW1");
                               box.nameEdit()->setText("New resource");
                           })}},
        {"events.new", {{}, {}, listViewsEditor([](TCourseDualBox &box) {
                            box.codeEdit()->setText("NEW1");
                            box.nameEdit()->setText("New event");
                        })}},
        {"resources.edit", {{}, {}, listViewsEditor([](TCourseDualBox &box) {
                                box.nameEdit()->setText("Renamed");
                            })}},
        {"events.edit", {{}, {}, listViewsEditor([](TCourseDualBox &box) {
                             box.nameEdit()->setText("Renamed");
                         })}},
        // The first link of the current code is taken away.
        {"resources.collections", {{}, {}, listViewsEditor(listViewsRemoveFirstLink)}},
        {"events.collections", {{}, {}, listViewsEditor(listViewsRemoveFirstLink)}},
        {"resources.recode", {{}, {}, listViewsType("Recode", "7Z")}},
        {"events.recode", {{}, {}, listViewsType("Recode", "MA7Z")}},
        {"resources.rename", {{}, {}, listViewsType("Rename", "Renamed")}},
        {"events.rename", {{}, {}, listViewsType("Rename", "Renamed")}},
        {"resources.recategorize", {{}, {}, listViewsChoose("Select the new category", 1)}},
        {"events.recategorize", {{}, {}, listViewsChoose("Select the new category", 1)}},
        {"resources.changeResource", {{}, listViewsChooseLink(ViewTag::Resources), {}}},
        {"events.changeResource", {{}, listViewsChooseLink(ViewTag::Events), {}}},
        // Equal numbers of lectures; the first candidate of each event found takes the class.
        {"resources.replaceEvents",
         {{},
          {},
          [](QDialog *dialog) {
              return listViewsChoose("Search event replace candidates", 0)(dialog) ||
                     listViewsChoose("Replace event", 1)(dialog);
          }}},
        // A copy of an event, identical to it but in its code.
        {"events.combineIdentical",
         {{},
          [](FrameFixture &f) {
              QVERIFY(copyListCode(*f.d, f.frame.prompter(), findCode(*f.d, "MA7B")) != 0);
          },
          {}}},
        {"resources.paste", {{}, listViewsClipboard("7B\tPasted 7B\n"), {}}},
        {"events.paste2", {{}, listViewsClipboard("MA7B\t7C\n"), {}}},
        {"events.paste3", {{}, listViewsClipboard("MA7B\tEN\n"), {}}},
        {"events.paste4", {{}, listViewsClipboard("MA7B\t7B\n"), {}}},
        {"events.paste5", {{}, listViewsClipboard("MA7B\t3\t5\t2\t2\n"), {}}},
        // A rule on the current code, as the form offers it.
        {"resources.rules", {{}, {}, listViewsAddRule}},
        {"events.rules", {{}, {}, listViewsAddRule}},
        // The schedule of the event is taken away.
        {"events.bulkSchedule",
         {{},
          {},
          [](QDialog *dialog) {
              auto *recur = qobject_cast<TRecurEvents *>(dialog);
              return recur && answerOnce(recur, [recur] {
                         recur->findChild<QPushButton *>("unschedule")->click();
                         recur->accept();
                     });
          }}},
        // The second half of the event's slots go to a new event.
        {"events.split", {{}, {}, listViewsSplitInHalves}},
        // A new role given to the first resource of the event.
        {"events.roles",
         {{},
          {},
          [](QDialog *dialog) {
              if (listViewsType("", "Lecturer")(dialog))
                  return true;
              auto *roles = qobject_cast<TRolesDialog *>(dialog);
              return roles && answerOnce(roles, [roles] {
                         roles->findChild<QPushButton *>("addRole")->click();
                         roles->roleList()->setCurrentRow(0);
                         roles->resourceList()->setCurrentRow(0);
                         roles->findChild<QPushButton *>("assignRole")->click();
                         roles->accept();
                     });
          }}},
        {"file.import", {{"add.qvx"}, {}, {}}},
        {"file.add", {{"add.qvx"}, {}, {}}},
        {"file.remove", {{"remove.qvx"}, {}, {}}},
        {"file.importFet", {{FetFile}, {}, {}}},
        // The campus exchange is offered where the settings name its system.
        {"file.campusAdd",
         {{"add.qvx"}, [](FrameFixture &f) { f.settings.preferences.oem = "PeopleSoft"; }, {}}},
        // The demo holds no memo.
        {"tools.clear9",
         {{}, [](FrameFixture &f) { f.d->memos.push_back("Ring the printer"); }, {}}},
        // The Weeks and Timetables views' edits.
        // MDMA meets in weeks 2, 4 and 6: booked in week 3 (and 1), moved from week 2.
        {"weeks.bookCell", {{}, [](FrameFixture &f) { weeksTimetablesGrid(f, "MDMA", 3); }, {}}},
        {"weeks.bookEvent", {{}, [](FrameFixture &f) { weeksTimetablesGrid(f, "MDMA", 3); }, {}}},
        {"weeks.shiftLeft", {{}, [](FrameFixture &f) { weeksTimetablesGrid(f, "MDMA", 2); }, {}}},
        // MDMA's last week erased first, so that there is a week to move into.
        {"weeks.shiftRight",
         {{},
          [](FrameFixture &f) {
              weeksTimetablesRun(weeksTimetablesGrid(f, "MDMA", 6), "weeks.eraseCell");
              weeksTimetablesGrid(f, "MDMA", 2);
          },
          {}}},
        // The command is offered while automatic timetabling is on; the setting goes back off
        // at its first question, so that the rows after this one find it as they always do.
        {"weeks.fillWeek",
         {{},
          [](FrameFixture &f) {
              f.settings.preferences.autoTimetabling = true;
              updateViewCommands(*f.frame.view(ViewTag::Weeks));
          },
          [](QDialog *dialog) {
              for (QWidget *w = dialog->parentWidget(); w; w = w->parentWidget())
                  if (auto *host = dynamic_cast<ViewHost *>(w))
                      host->settings().preferences.autoTimetabling = false;
              return false;
          }}},
        // The second booking type becomes the default.
        {"weeks.bookingType", {{}, {}, weeksTimetablesChoose(1)}},
        // The first week is two weeks long.
        {"weeks.splitWeek", {{}, weeksTimetablesLongWeek, {}}},
        {"weeks.splitAllWeeks", {{}, weeksTimetablesLongWeek, {}}},
        {"weeks.lengthDown", {{}, weeksTimetablesLongWeek, {}}},
        // The weeks before the second are protected.
        {"weeks.protect", {{}, {}, weeksTimetablesChoose(1)}},
        // MDMA is booked in week 3, the week cleared.
        {"weeks.clear3",
         {{},
          [](FrameFixture &f) {
              ScriptedDialogs ui;
              Prompter p(ui);
              weeksTimetablesGrid(f, "MDMA", 3);
              QVERIFY(toggleWeekBooking(*f.d, p, findCode(*f.d, "MDMA"), 3));
          },
          {}}},
        // MA7B is planned one period more than it is allocated.
        {"weeks.setPlannedToAllocated", {{}, weeksTimetablesPlanMore, {}}},
        {"weeks.demoOptimise1", {{}, weeksTimetablesPlanMore, {}}},
        // MDMA is booked in week 3, the bookings of the week cancelled.
        {"weeks.bookWeek2",
         {{},
          [](FrameFixture &f) {
              ScriptedDialogs ui;
              Prompter p(ui);
              weeksTimetablesGrid(f, "MDMA", 3);
              QVERIFY(toggleWeekBooking(*f.d, p, findCode(*f.d, "MDMA"), 3));
          },
          {}}},
        // Pastes of week 1 copied to week 2.
        {"weeks.pasteWeek",
         {{},
          [](FrameFixture &f) {
              weeksTimetablesRun(weeksTimetablesGrid(f, "MA7B", 1), "weeks.copyWeek");
              weeksTimetablesGrid(f, "MA7B", 2);
          },
          {}}},
        {"weeks.pasteAllocation",
         {{},
          [](FrameFixture &f) {
              weeksTimetablesRun(weeksTimetablesGrid(f, "MA7B", 1), "weeks.copyAllocation");
              weeksTimetablesGrid(f, "MA7C", 1);
          },
          {}}},
        // The Cancel of a split just made.
        {"weeks.cancelLast",
         {{},
          [](FrameFixture &f) {
              weeksTimetablesRun(weeksTimetablesGrid(f, "MA7B", 1), "weeks.splitAllocation");
              f.frame.showView(ViewTag::Weeks);
          },
          {}}},
        // The Timetables view's cell: a free one or one with a block.
        // MA7B has a period more than its timetable holds, and the place suggested for it.
        {"timetables.schedule",
         {{},
          [](FrameFixture &f) {
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(changeEventPeriods(*f.d, s, PeriodChange::Add).changed);
              settleDerivedFields(*f.d);
              const std::vector<SlotPos> cells = suggestCells(*f.d, s);
              QVERIFY(!cells.empty());
              TMatsForm &view = weeksTimetablesView(f);
              view.table()->setCurrentIndex(
                  view.table()->model()->index(cells[0].bell - 1, cells[0].day - 1));
          },
          {}}},
        {"timetables.unschedule",
         {{}, [](FrameFixture &f) { weeksTimetablesPickCell(f, true); }, {}}},
        {"timetables.bookings",
         {{}, [](FrameFixture &f) { weeksTimetablesPickCell(f, false); }, {}}},
        // Moves of a block of MA7B.
        {"timetables.movePrevious", {{}, weeksTimetablesClickBlock, {}}},
        // The block moved away from its best place first.
        {"timetables.moveBest",
         {{},
          [](FrameFixture &f) {
              weeksTimetablesClickBlock(f);
              ScriptedDialogs ui;
              Prompter p(ui);
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(moveCurrentBlock(*f.d, s, p, SlotSearchMode::Next).changed);
              settleDerivedFields(*f.d);
          },
          {}}},
        // The first resource of MA7B taken out of it in the collections editor.
        {"timetables.editStructure", {{}, weeksTimetablesClickBlock, weeksTimetablesUnlink}},
        {"timetables.replaceResource", {{}, weeksTimetablesClickBlock, weeksTimetablesUnlink}},
        {"timetables.swap", {{}, weeksTimetablesClickBlock, {}}},
        {"timetables.selectRoom", {{}, weeksTimetablesClickBlock, {}}},
        {"timetables.paste1", {{}, weeksTimetablesBookingClip, {}}},
        {"timetables.paste2", {{}, weeksTimetablesBookingClip, {}}},
        // The events of 7B are locked.
        {"timetables.unlockScheduled",
         {{},
          [](FrameFixture &f) {
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(lockScheduledEvents(*f.d, s, true).changed);
          },
          {}}},
        {"timetables.comment", {{}, {}, weeksTimetablesType("Ring the bell")}},
        {"timetables.pasteComment",
         {{},
          [](FrameFixture &f) { weeksTimetablesView(f).session().copiedComment = "Ring the bell"; },
          {}}},
        // MA7B has a period more than its timetable holds.
        {"timetables.periodRemove",
         {{},
          [](FrameFixture &f) {
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(changeEventPeriods(*f.d, s, PeriodChange::Add).changed);
          },
          {}}},
        // MA7B is out of its timetable; and then out of the week.
        {"timetables.eventRemove",
         {{},
          [](FrameFixture &f) {
              ScriptedDialogs ui;
              Prompter p(ui);
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(eraseEventSchedule(*f.d, s, p).changed);
              settleDerivedFields(*f.d);
          },
          {}}},
        // ALV, the teacher of MA7B, right-clicked among its linked timetables.
        {"timetables.replaceLinked", {{}, weeksTimetablesLinked, {}}},
        {"timetables.removeLinked", {{}, weeksTimetablesLinked, {}}},
        {"timetables.eventAdd",
         {{},
          [](FrameFixture &f) {
              ScriptedDialogs ui;
              Prompter p(ui);
              TimetablesSession &s = weeksTimetablesView(f).session();
              QVERIFY(eraseEventSchedule(*f.d, s, p).changed);
              settleDerivedFields(*f.d);
              QVERIFY(removeEventFromWeek(*f.d, s).changed);
              settleDerivedFields(*f.d);
          },
          {}}},
        // The event picked in the grid gets a period more than its timetable holds.
        {"timetables.clearUnscheduled",
         {{},
          [](FrameFixture &f) {
              TimetablesSession &s = timetablesView(*f.frame.view(ViewTag::Timetables)).session();
              QVERIFY(changeEventPeriods(*f.d, s, PeriodChange::Add).changed);
          },
          {}}},
        // The initial solution places the periods the demo left unscheduled.
        {"tools.optimise",
         {{},
          {},
          [](QDialog *dialog) {
              auto *optimisation = qobject_cast<TOptimisationDlg *>(dialog);
              if (!optimisation)
                  return false;
              return answerOnce(optimisation, [optimisation] {
                  if (optimisation->chooseTool(Tool::InitialSolution))
                      QTest::mouseClick(optimisation->startButton(), Qt::LeftButton);
                  optimisation->accept();
              });
          }}},
        // "Year" becomes "Grade" where it is found; the question that follows is left empty.
        {"tools.replaceString",
         {{},
          {},
          [](QDialog *dialog) {
              auto *edit = dialog->findChild<QLineEdit *>();
              if (!edit || qobject_cast<QMessageBox *>(dialog))
                  return false;
              const QString title = dialog->windowTitle();
              if (title.contains("What do you want to replace"))
                  edit->setText(edit->text().isEmpty() ? "Year" : QString());
              else if (title.contains("Enter the new string"))
                  edit->setText("Grade");
              else
                  return false;
              dialog->accept();
              return true;
          }}},
        // The first link of the first event is removed.
        {"tools.collections",
         {{},
          {},
          [](QDialog *dialog) {
              auto *links = qobject_cast<TAddCompDlg *>(dialog);
              if (!links)
                  return false;
              return answerOnce(links, [links] {
                  links->eventList()->setCurrentRow(0);
                  links->linkList()->setCurrentRow(0);
                  if (links->button("remove")->isEnabled())
                      links->button("remove")->click();
                  links->accept();
              });
          }}},
        // The frame's menus: tools, options, files.
        // The room of the first slot is taken back.
        {"tools.rooms",
         {{},
          {},
          [](QDialog *dialog) {
              auto *rooms = qobject_cast<TRoomsDlg *>(dialog);
              if (!rooms)
                  return false;
              return answerOnce(rooms, [rooms] {
                  rooms->slotList()->setCurrentRow(0);
                  rooms->button("clear")->click();
                  rooms->accept();
              });
          }}},
        // Two rules are added, the first one edited and the last one deleted, in one visit.
        {"tools.rules",
         {{},
          {},
          [](QDialog *dialog) {
              if (auto *form = qobject_cast<TRuleFormDlg *>(dialog)) {
                  return answerOnce(form, [form] {
                      if (form->codes()->text().isEmpty()) {
                          auto *rules = static_cast<TRulesDlg *>(form->parentWidget());
                          form->setKind(RuleKind::MaxPerDay);
                          form->codes()->setText(rules->list()->count() == 0 ? "ALV" : "BRC");
                          form->first()->setValue(3);
                      } else {
                          form->hard()->setChecked(false);
                          form->weight()->setValue(form->weight()->value() % 90 + 7);
                      }
                      form->accept();
                  });
              }
              auto *rules = qobject_cast<TRulesDlg *>(dialog);
              if (!rules)
                  return false;
              return answerOnce(rules, [rules] {
                  rules->addRule();
                  rules->addRule();
                  rules->list()->setCurrentRow(0);
                  rules->editRule();
                  rules->list()->setCurrentRow(rules->list()->count() - 1);
                  rules->deleteRule();
                  rules->accept();
              });
          }}},
        // A teacher away on a Tuesday of the dated demo, a lesson covered by the first candidate.
        {"tools.cover",
         {{},
          {},
          [](QDialog *dialog) {
              auto *cover = qobject_cast<TCoverDlg *>(dialog);
              if (!cover)
                  return false;
              return answerOnce(cover, [cover] {
                  cover->setDate(ymdToSerial("20250902"));
                  auto *teacher = cover->findChild<QComboBox *>();
                  teacher->setCurrentIndex(teacher->findData(QStringLiteral("ALV")));
                  frameMenusButton(cover, "Mark absent")->click();
                  cover->lessons()->selectRow(0);
                  cover->candidates()->setCurrentRow(0);
                  frameMenusButton(cover, "Assign")->click();
                  cover->reject();
              });
          }}},
        // New codes pasted: the clipboard names the event and its new code.
        {"tools.codeConversion",
         {{},
          {},
          [](QDialog *dialog) {
              QApplication::clipboard()->setText(QStringLiteral("MA7B\tMA7Z\n"));
              return frameMenusChoose(dialog, "Paste new codes");
          }}},
        // One teacher becomes two in every event of the first.
        {"tools.resourceMapping",
         {{},
          {},
          [](QDialog *dialog) {
              QApplication::clipboard()->setText(QStringLiteral("ALV\tBRC\n"));
              return frameMenusChoose(dialog, "Paste one to many");
          }}},
        // A teacher taken out of the events of a class.
        {"tools.resourceSelection",
         {{},
          {},
          [](QDialog *dialog) {
              QApplication::clipboard()->setText(QStringLiteral("7B\tALV\n"));
              return frameMenusChoose(dialog, "Remove from event resources");
          }}},
        // The second default booking type for weeks and for timetables.
        {"options.bookingWeeks",
         {{}, {}, [](QDialog *dialog) { return frameMenusChoose(dialog, "2 "); }}},
        {"options.bookingTimetables",
         {{}, {}, [](QDialog *dialog) { return frameMenusChoose(dialog, "2 "); }}},
        // Colours chosen that no code of the demo has, for an event with a colour of its own.
        {"colours.set",
         {{},
          [](FrameFixture &f) { f.frame.pickCode(findCode(*f.d, "MA7A")); },
          [](QDialog *dialog) { return frameMenusColour(dialog, 0x3a5f8c); }}},
        {"colours.change",
         {{},
          [](FrameFixture &f) { f.frame.pickCode(findCode(*f.d, "MA7A")); },
          [](QDialog *dialog) { return frameMenusColour(dialog, 0x3a5f8c); }}},
        {"colours.more",
         {{}, {}, [](QDialog *dialog) { return frameMenusColour(dialog, 0x3a5f8c); }}},
        // A resource no event uses, which the check offers to remove.
        {"options.health",
         {{},
          [](FrameFixture &f) {
              CodeRecord spare;
              spare.code.assign("SPARE");
              spare.flags = 1 << CategoryShift;
              QVERIFY(insertCode(*f.d, 0, spare) > 0);
          },
          {}}},
        // Students swapped between events for fewer gaps, the changes accepted.
        {"tools.selectionOptimise",
         {{},
          {},
          [](QDialog *dialog) {
              if (frameMenusChoose(dialog, "Optimise the current solution by event swaps"))
                  return true;
              if (dialog->windowTitle() != "Select a category")
                  return false;
              const bool subjects =
                  std::ranges::any_of(dialog->findChildren<QLabel *>(), [](QLabel *label) {
                      return label->text().contains("Subjects");
                  });
              QList<QRadioButton *> options = dialog->findChildren<QRadioButton *>();
              if (options.size() < 2)
                  return false;
              options[subjects ? 1 : 0]->setChecked(true);
              dialog->accept();
              return true;
          }}},
        // Twelve weeks in the calendar: a second intake of the six weeks starts in week 7.
        {"tools.intake",
         {{},
          [](FrameFixture &f) { f.d->calendarRange.endWeek = 12; },
          [](QDialog *dialog) {
              auto *list = dialog->findChild<QListWidget *>();
              if (dialog->windowTitle() != "Select multiple weeks" || !list)
                  return false;
              list->item(list->count() - 1)->setCheckState(Qt::Checked);
              dialog->accept();
              return true;
          }}},
    };
    return table;
}

ViewTag viewOf(const QString &window)
{
    if (window == "Resources")
        return ViewTag::Resources;
    if (window == "Events")
        return ViewTag::Events;
    if (window == "Weeks")
        return ViewTag::Weeks;
    return ViewTag::Timetables;
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private:
    // Runs the command `c` with its dialogs accepted; nullptr when it is not offered now.
    static QAction *actionFor(FrameFixture &f, const ListedCommand &c)
    {
        if (c.window == "Frame")
            return f.frame.action(c.id);
        const ViewTag tag = viewOf(c.window);
        f.frame.showView(tag);
        ViewForm *view = f.frame.view(tag);
        // The current code each view's commands act on: an event, or a class's timetable.
        const char *current = tag == ViewTag::Events || tag == ViewTag::Weeks ? "MA7B" : "7B";
        f.frame.pickCode(findCode(*f.d, current));
        // The event picked in the Timetables view's grid.
        if (tag == ViewTag::Timetables)
            timetablesView(*view).session().setEvent(findCode(*f.d, "MA7B"));
        updateViewCommands(*view);
        return view->findChild<QAction *>(c.id);
    }

private slots:
    void everyEditIsOneStepThatUndoAndRedoRestoreExactly()
    {
        FrameFixture f;
        f.frame.show();
        Accepter accepter; // the questions at opening too
        QVERIFY(f.openCopy(Demo));
        UndoHistory &history = f.frame.session().history;
        const auto demo = std::make_unique<ScheduleData>(*f.d);
        QTemporaryDir folder;
        writeText(folder.filePath("add.qvx"), AddText);
        writeText(folder.filePath("remove.qvx"), RemoveText);
        QVERIFY(QDir().mkpath(folder.filePath("net")));
        writeText(folder.filePath("net/copy.qvx"), AddText);
        f.settings.directory.network = folder.filePath("net").toStdString();

        QStringList wrong, stepped;
        std::set<QString> seen;
        for (const ListedCommand &c : listCommands(f.frame.commands())) {
            if (!seen.insert(c.id).second || (!Edits.contains(c.id) && !Unchanging.contains(c.id)))
                continue;
            // Each command starts from the demo as opened, with a new history.
            *f.d = *demo;
            f.frame.redrawViews();
            QAction *action = actionFor(f, c);
            const Preparation prepared = preparations().value(c.id);
            if (prepared.before) {
                prepared.before(f);
                f.frame.redrawViews();
            }
            history.reset(*f.d);
            f.frame.updateCommands();
            if (!action || !action->isEnabled())
                continue;
            const std::string before = dumpScheduleData(*f.d);
            QApplication::clipboard()->setText(QStringLiteral("MA7B\tPasted 7B\n"));
            accepter.restart();
            for (const QString &file : prepared.files)
                accepter.files << (QFileInfo(file).isAbsolute() ? file : folder.filePath(file));
            accepter.special = prepared.dialog;
            action->trigger();
            QTest::qWait(1);
            if (qEnvironmentVariableIsSet("QUIVRA_TRACE"))
                qInfo().noquote() << c.id << history.steps().size();
            if (!f.frame.viewsExist())
                QFAIL(qPrintable(c.id + " closed the file"));
            if (!history.canUndo()) {
                // Nothing recorded: then nothing changed.
                if (dumpScheduleData(*f.d) != before)
                    wrong << c.id + " changed the data set without a step:\n" +
                                 differences(before, dumpScheduleData(*f.d));
                continue;
            }
            stepped << c.id;
            const std::string after = dumpScheduleData(*f.d);
            if (!f.d->modified)
                wrong << c.id + " left its change unsaved without the modified mark";
            if (history.steps().size() != 1)
                wrong << c.id + QStringLiteral(" took %1 steps").arg(history.steps().size());
            QVERIFY(f.frame.undoStep());
            while (history.canUndo()) // a change the command made after its step
                QVERIFY(f.frame.undoStep());
            if (dumpScheduleData(*f.d) != before)
                wrong << c.id + " undone:\n" + differences(before, dumpScheduleData(*f.d));
            QVERIFY(history.jumpTo(*f.d, history.steps().size()));
            if (dumpScheduleData(*f.d) != after)
                wrong << c.id + " redone:\n" + differences(after, dumpScheduleData(*f.d));
            QVERIFY(history.jumpTo(*f.d, 0));
            if (dumpScheduleData(*f.d) != before)
                wrong << c.id + " undone again:\n" + differences(before, dumpScheduleData(*f.d));
            f.d->modified = false;
        }
        QStringList missing;
        for (const QString &id : Edits) {
            if (!seen.contains(id))
                wrong << id + " is not in the listing";
            else if (!stepped.contains(id))
                missing << id;
        }
        for (const QString &id : Unchanging) {
            if (stepped.contains(id))
                wrong << id + " changed the data set though nothing was changed in it";
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY2(missing.isEmpty(), qPrintable("no step: " + missing.join(' ')));
    }

    // A page of the Options dialog that holds part of the data set changes it in one step that
    // Undo and Redo restore exactly; a page of settings only records nothing.
    void optionsPagesThatChangeTheDataSetAreOneStep()
    {
        struct Page
        {
            const char *what;
            std::function<void(OptionsDialog *)> change;
            bool dataSet;
        };
        const Page pages[] = {
            {"an event category renamed",
             [](OptionsDialog *o) { o->eventCategoryTable()->item(0, 1)->setText("Renamed"); },
             true},
            {"a booking kind renamed",
             [](OptionsDialog *o) { o->bookingKindTable()->item(1, 0)->setText("Renamed"); }, true},
            {"a week renamed",
             [](OptionsDialog *o) { o->weekTable()->item(0, 0)->setText("First"); }, true},
            {"a week pattern", [](OptionsDialog *o) { o->patternBox(1)->toggle(); }, false},
            {"a view colour", [](OptionsDialog *o) { o->backgroundButton(0)->click(); }, false},
        };
        FrameFixture f;
        f.frame.show();
        Accepter accepter;
        QVERIFY(f.openCopy(Demo));
        UndoHistory &history = f.frame.session().history;
        const auto demo = std::make_unique<ScheduleData>(*f.d);
        for (const Page &page : pages) {
            *f.d = *demo;
            f.frame.redrawViews();
            history.reset(*f.d);
            const std::string before = dumpScheduleData(*f.d);
            accepter.restart();
            accepter.special = [&page](QDialog *dialog) {
                if (frameMenusColour(dialog, 0x3a5f8c))
                    return true;
                auto *options = qobject_cast<OptionsDialog *>(dialog);
                if (!options)
                    return false;
                return answerOnce(options, [options, &page] {
                    page.change(options);
                    options->accept();
                });
            };
            f.frame.action("options.dialog")->trigger();
            QTest::qWait(1);
            const std::string after = dumpScheduleData(*f.d);
            if (!page.dataSet) {
                QVERIFY2(!history.canUndo(), page.what);
                QVERIFY2(after == before, qPrintable(differences(before, after)));
                continue;
            }
            QVERIFY2(after != before, page.what);
            QVERIFY2(history.steps().size() == 1 && f.d->modified, page.what);
            QVERIFY(f.frame.undoStep());
            QVERIFY2(dumpScheduleData(*f.d) == before,
                     qPrintable(differences(before, dumpScheduleData(*f.d))));
            QVERIFY(f.frame.redoStep());
            QVERIFY2(dumpScheduleData(*f.d) == after,
                     qPrintable(differences(after, dumpScheduleData(*f.d))));
            f.d->modified = false;
        }
    }

    // A user's edits in the views and menus, each taken back with Ctrl+Z down to the demo as
    // opened and done again with Ctrl+Y up to the last one; the title's mark follows.
    void editsUndoneAndRedoneWithTheKeys()
    {
        FrameFixture f;
        f.frame.show();
        Accepter accepter;
        QVERIFY(f.openCopy(Demo));
        f.frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.frame));
        // The first command's code is current before it, as a user would pick it.
        f.frame.pickCode(findCode(*f.d, "MA7B"));
        std::vector<std::string> dumps{dumpScheduleData(*f.d)};
        QVERIFY(!f.frame.windowTitle().startsWith("* "));

        const auto viewCommand = [&f](ViewTag tag, const char *code, const QString &id) {
            f.frame.showView(tag);
            f.frame.pickCode(findCode(*f.d, code));
            ViewForm *view = f.frame.view(tag);
            updateViewCommands(*view);
            auto *action = view->findChild<QAction *>(id);
            QVERIFY2(action && action->isEnabled(), qPrintable(id));
            action->trigger();
        };
        const auto stepDone = [&](const char *what) {
            const std::string now = dumpScheduleData(*f.d);
            QVERIFY2(now != dumps.back(), what);
            dumps.push_back(now);
        };

        viewCommand(ViewTag::Events, "MA7B", "events.duplicate");
        stepDone("Duplicate");
        // Edit|Undo names the step with the code the command acted on.
        f.frame.updateCommands();
        QCOMPARE(f.frame.action("edit.undo")->text(), QString("&Undo Duplicate \"MA7B\""));
        viewCommand(ViewTag::Events, "MA7C", "events.delete");
        stepDone("Delete");
        // A paste over an existing code renames it.
        QApplication::clipboard()->setText(QStringLiteral("MA7A\tAlgebra 7A\n"));
        viewCommand(ViewTag::Events, "MA7A", "events.paste1");
        stepDone("Paste");
        QCOMPARE(f.d->codes[findCode(*f.d, "MA7A")].name.str(), std::string("Algebra 7A"));
        f.frame.action("tools.clear8")->trigger();
        stepDone("Tools|Clear comments");
        QVERIFY(f.d->comments.empty());
        const std::int32_t scheduled = f.d->counters.scheduledTotal;

        // The optimiser's initial solution places periods the demo left unscheduled.
        auto run = std::make_shared<std::function<void()>>();
        *run = [run] {
            auto *dlg = qobject_cast<TOptimisationDlg *>(QApplication::activeModalWidget());
            if (!dlg) {
                QTimer::singleShot(5, *run);
                return;
            }
            if (dlg->chooseTool(Tool::InitialSolution))
                QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
            dlg->accept();
        };
        QTimer::singleShot(0, *run);
        f.frame.action("tools.optimise")->trigger();
        stepDone("Initial solution");
        QVERIFY(f.d->counters.scheduledTotal > scheduled);
        QVERIFY(f.frame.windowTitle().startsWith("* "));
        QCOMPARE(f.frame.session().history.undoName(), std::string("Optimise"));
        // A menu command on no code counts its changes: the entries it placed.
        f.frame.updateCommands();
        const QString caption = f.frame.action("edit.undo")->text();
        QVERIFY2(caption.startsWith("&Undo Optimise (") && caption.endsWith(" changes)") &&
                     caption.section('(', 1).section(' ', 0, 0).toInt() > 1,
                 qPrintable(caption));

        // The keys go to the frame's window, active again once the dialogs are gone.
        f.frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.frame));
        QWidget *focus = f.frame.view(ViewTag::Events);
        focus->setFocus();
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(dumpScheduleData(*f.d) == dumps[i - 1],
                     qPrintable(QString("undo to %1:\n").arg(i - 1) +
                                differences(dumps[i - 1], dumpScheduleData(*f.d))));
        }
        QVERIFY(!f.d->modified);
        QVERIFY(!f.frame.windowTitle().startsWith("* "));
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(dumpScheduleData(*f.d) == dumps[i],
                     qPrintable(QString("redo to %1:\n").arg(i) +
                                differences(dumps[i], dumpScheduleData(*f.d))));
        }
        QVERIFY(f.frame.windowTitle().startsWith("* "));

        // The history shows every step and goes to the one chosen: back to the Clear.
        TUndoHistoryDlg dialog(f.frame.session().history, &f.frame);
        QCOMPARE(dialog.list()->count(), static_cast<int>(dumps.size()));
        QVERIFY(f.frame.goToStep(3));
        QVERIFY(dumpScheduleData(*f.d) == dumps[3]);
        if (!qEnvironmentVariableIsEmpty("QUIVRA_SHOT")) {
            dialog.fill();
            dialog.show();
            QTest::qWait(50);
            dialog.grab().save(qEnvironmentVariable("QUIVRA_SHOT"));
        }
    }

    // The title's mark and the modified flag follow the state last saved through File|Save:
    // undoing away from it sets them, redoing back to it clears them; the state the file was
    // opened in is no longer the saved one.
    void theModifiedMarkFollowsTheSavedState()
    {
        FrameFixture f;
        f.frame.show();
        Accepter accepter;
        QVERIFY(f.openCopy(Demo));
        const auto duplicate = [&f](const char *event) {
            f.frame.showView(ViewTag::Events);
            f.frame.pickCode(findCode(*f.d, event));
            ViewForm *view = f.frame.view(ViewTag::Events);
            updateViewCommands(*view);
            view->findChild<QAction *>("events.duplicate")->trigger();
        };
        const auto marked = [&f] {
            return f.d->modified && f.frame.windowTitle().startsWith("* ");
        };
        const auto clean = [&f] {
            return !f.d->modified && !f.frame.windowTitle().startsWith("* ");
        };
        duplicate("MA7B");
        duplicate("MA7C");
        QVERIFY(marked());
        f.frame.action("file.save")->trigger();
        QVERIFY(clean());
        const std::size_t saved = f.frame.session().history.position();
        struct Move
        {
            const char *what;
            std::function<bool()> run;
            bool saved;
        };
        const Move moves[] = {
            {"undo the second", [&f] { return f.frame.undoStep(); }, false},
            {"redo it", [&f] { return f.frame.redoStep(); }, true},
            {"undo both", [&f] { return f.frame.undoStep() && f.frame.undoStep(); }, false},
            {"to the saved step", [&f, saved] { return f.frame.goToStep(saved); }, true},
        };
        for (const Move &m : moves) {
            QVERIFY2(m.run(), m.what);
            QVERIFY2(m.saved ? clean() : marked(), m.what);
        }
    }

    // The budget is a setting of the Options dialog's Display page (256 MB at first); a smaller
    // one drops the oldest steps at once, and the Undo history says so.
    void theBudgetIsASettingAndTheHistoryNamesWhatWentOverIt()
    {
        FrameFixture f;
        f.frame.show();
        Accepter accepter;
        QVERIFY(f.openCopy(Demo));
        UndoHistory &history = f.frame.session().history;
        QCOMPARE(history.budget(), std::size_t{256} << 20);

        auto typeBudget = std::make_shared<std::function<void()>>();
        *typeBudget = [typeBudget] {
            auto *dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(5, *typeBudget);
                return;
            }
            dialog->undoBudgetBox()->setValue(20);
            dialog->accept();
        };
        QTimer::singleShot(0, *typeBudget);
        f.frame.action("options.dialog")->trigger();
        QCOMPARE(f.settings.preferences.undoBudget, 20);
        QCOMPARE(history.budget(), std::size_t{20} << 20);

        // Five steps; then a budget of about half of what they hold.
        for (int i = 0; i < 5; ++i) {
            f.frame.pickCode(findCode(*f.d, "MA7B"));
            f.frame.runRecorded("Colour", [&f, i] {
                f.d->codes[f.d->currentCode].colour = 0x102030 + i;
                f.d->modified = true;
            });
        }
        QVERIFY(history.steps().size() >= 5);
        history.setBudget(history.bytesHeld() / 2);
        QVERIFY(history.droppedSteps() > 0);

        TUndoHistoryDlg dialog(history, &f.frame);
        QCOMPARE(dialog.list()->count(), static_cast<int>(history.steps().size()) + 1);
        QVERIFY(dialog.list()->item(0)->text().contains("Oldest state kept"));
        bool named = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            named |= label->text().contains(
                QStringLiteral("The %1 oldest steps were dropped").arg(history.droppedSteps()));
        QVERIFY(named);
    }

    // The steps done are saved with the file: File|History shows them after the file is opened
    // again, without the step that was taken back.
    void theSavedFileCarriesItsStepsToFileHistory()
    {
        FrameFixture f;
        f.frame.show();
        Accepter accepter;
        QVERIFY(f.openCopy(Demo));
        const std::string path = f.frame.session().currentFile();
        for (const char *event : {"MA7B", "MA7C"}) {
            f.frame.showView(ViewTag::Events);
            f.frame.pickCode(findCode(*f.d, event));
            ViewForm *view = f.frame.view(ViewTag::Events);
            updateViewCommands(*view);
            view->findChild<QAction *>("events.duplicate")->trigger();
        }
        QVERIFY(f.frame.undoStep());
        QVERIFY(saveFile(f.frame.session()));
        QVERIFY(f.frame.session().changeLog().size() == 1);
        f.frame.session().clearFile(); // the file is free for the next program

        // The next program that opens the file.
        FrameFixture g;
        g.frame.show();
        QVERIFY(g.open(QString::fromStdString(path)));
        QVERIFY(!g.frame.session().history.canUndo()); // a new history, the log stays
        QAction *history = g.frame.action("file.history");
        g.frame.updateCommands();
        QVERIFY(history && history->isEnabled());
        TChangeLogDlg dialog(g.frame.session().changeLog(), &g.frame);
        QCOMPARE(dialog.table()->rowCount(), 1);
        QCOMPARE(dialog.table()->item(0, 1)->text(), QString("Duplicate \"MA7B\""));
        QVERIFY(dialog.table()->item(0, 2)->text().toInt() > 1);
        QCOMPARE(dialog.table()->item(0, 3)->text().toInt(), g.d->codeCount);
    }

    // The Timetables view keeps its own log of moves: taking back a move there, making it again,
    // or taking back every move of the week is one step of the history like any other command,
    // which Undo and Redo restore exactly. (The table above cannot drive these: its redraw after
    // the set-up is a change from outside the view, which starts the view's log again.)
    void aMoveLogCommandIsOneStepOfTheHistory()
    {
        const QStringList runs[] = {
            {"timetables.moveNext", "timetables.undo"},
            {"timetables.moveNext", "timetables.moveNext", "timetables.undoAll"},
            {"timetables.moveNext", "timetables.undo", "timetables.redo"},
        };
        for (const QStringList &commands : runs) {
            const QString last = commands.back();
            FrameFixture f;
            f.frame.show();
            Accepter accepter;
            QVERIFY(f.openCopy(Demo));
            UndoHistory &history = f.frame.session().history;
            f.frame.showView(ViewTag::Timetables);
            f.frame.pickCode(findCode(*f.d, "7B"));
            ViewForm &view = *f.frame.view(ViewTag::Timetables);
            timetablesView(view).session().setEvent(findCode(*f.d, "MA7B"));
            std::string before;
            for (qsizetype i = 0; i < commands.size(); ++i) {
                if (i + 1 == commands.size()) {
                    f.d->modified = false;
                    history.reset(*f.d);
                    before = dumpScheduleData(*f.d);
                }
                updateViewCommands(view);
                auto *action = view.findChild<QAction *>(commands[i]);
                QVERIFY2(action && action->isEnabled(), qPrintable(commands[i]));
                action->trigger();
            }
            const std::string after = dumpScheduleData(*f.d);
            QVERIFY2(after != before, qPrintable(last));
            QVERIFY2(history.steps().size() == 1 && f.d->modified, qPrintable(last));
            QVERIFY(f.frame.undoStep());
            QVERIFY2(dumpScheduleData(*f.d) == before,
                     qPrintable(last + " undone:\n" + differences(before, dumpScheduleData(*f.d))));
            QVERIFY(f.frame.redoStep());
            QVERIFY2(dumpScheduleData(*f.d) == after,
                     qPrintable(last + " redone:\n" + differences(after, dumpScheduleData(*f.d))));
        }
    }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
