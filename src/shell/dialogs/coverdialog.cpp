/*
 * Shows and edits one day's cover through a CoverDesk held by value. The dialog reads the desk's
 * status, absences, lesson rows and candidates. Each button hands the current selection to a desk
 * call and then calls refresh, which rebuilds the absences list and the lessons table and, through
 * showCandidates, the candidate list of the chosen lesson. Dates pass between the QDateEdit and
 * the desk as whole days counted from DateBase. Calls that act on a lesson remember its row before
 * refresh and select it again afterwards, so the candidate list keeps following the same lesson.
 */
#include "shell/dialogs/coverdialog.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "shell/platform/printing.h"
#include "views/qtext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quivra {

namespace {

// Day zero of the desk's day numbers: date() and setDate convert with daysTo and addDays, so a day
// number of 1 is the day after this one.
const QDate DateBase(1899, 12, 30);

} // namespace

TCoverDlg::TCoverDlg(ScheduleData &d, Prompter &p, QWidget *parent)
    : QDialog(parent), m_d(d), m_desk(d, p), m_date(new QDateEdit(this)),
      m_resource(new QComboBox(this)), m_from(new QSpinBox(this)), m_to(new QSpinBox(this)),
      m_absences(new QListWidget(this)), m_lessons(new QTableWidget(0, 4, this)),
      m_candidates(new QListWidget(this)), m_message(new QLabel(this))
{
    setObjectName("TCoverDlg");
    setWindowTitle(QStringLiteral("Cover"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("ddd dd.MM.yyyy"));
    // The item data is the resource's bare code, which the Mark absent click passes to markAbsent;
    // the caption shows code and name.
    for (const CodeId c : resourcesOf(d))
        m_resource->addItem(toQString(codeAndName(d, c)), toQString(codeText(d, c)));
    const int bells = calendarBells(d);
    for (QSpinBox *box : {m_from, m_to}) {
        box->setRange(0, bells);
        // Zero, each box's minimum, shows as "whole day"; with both boxes left there markAbsent
        // gets from 0 and to 0.
        box->setSpecialValueText(QStringLiteral("whole day"));
    }
    auto *mark = new QPushButton(QStringLiteral("Mark &absent"), this);
    auto *remove = new QPushButton(QStringLiteral("&Remove absence"), this);

    m_lessons->setHorizontalHeaderLabels({QStringLiteral("Bells"), QStringLiteral("Lesson"),
                                          QStringLiteral("Absent"), QStringLiteral("Outcome")});
    m_lessons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lessons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lessons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lessons->verticalHeader()->hide();
    m_lessons->horizontalHeader()->setStretchLastSection(true);

    auto *assign = new QPushButton(QStringLiteral("A&ssign"), this);
    auto *study = new QPushButton(QStringLiteral("S&upervised study"), this);
    auto *cancel = new QPushButton(QStringLiteral("Ca&ncel lesson"), this);
    auto *clear = new QPushButton(QStringLiteral("C&lear"), this);
    auto *all = new QPushButton(QStringLiteral("Assign a&ll"), this);
    auto *sheet = new QPushButton(QStringLiteral("Cover s&heet ..."), this);
    m_message->setWordWrap(true);

    auto *top = new QHBoxLayout;
    auto *dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    dateLabel->setBuddy(m_date);
    top->addWidget(dateLabel);
    top->addWidget(m_date);
    top->addSpacing(16);
    top->addWidget(m_resource, 1);
    top->addWidget(new QLabel(QStringLiteral("bells"), this));
    top->addWidget(m_from);
    top->addWidget(new QLabel(QStringLiteral("to"), this));
    top->addWidget(m_to);
    top->addWidget(mark);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Absent"), this));
    left->addWidget(m_absences);
    left->addWidget(remove);
    auto *middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("Lessons"), this));
    middle->addWidget(m_lessons);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Candidates"), this));
    right->addWidget(m_candidates);
    for (QPushButton *b : {assign, study, cancel, clear})
        right->addWidget(b);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(middle, 4);
    lists->addLayout(right, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(all, QDialogButtonBox::ActionRole);
    buttons->addButton(sheet, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    resize(900, 480);

    // A desk date of 0 leaves the editor on its own default. This runs before the dateChanged
    // connection, so it neither calls setDate on the desk nor refreshes twice.
    if (m_desk.date() != 0)
        m_date->setDate(DateBase.addDays(m_desk.date()));

    // Each date change moves the desk to the new day first, so the refresh that follows draws that
    // day's absences and lessons.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        m_desk.setDate(date());
        refresh();
    });
    connect(mark, &QPushButton::clicked, this, [this] {
        markAbsent(m_resource->currentData().toString().toStdString(), m_from->value(),
                   m_to->value());
    });
    connect(remove, &QPushButton::clicked, this, [this] { removeAbsence(); });
    connect(m_lessons, &QTableWidget::itemSelectionChanged, this, [this] { showCandidates(); });
    connect(assign, &QPushButton::clicked, this,
            [this] { assignCandidate(m_candidates->currentRow()); });
    connect(m_candidates, &QListWidget::itemDoubleClicked, this,
            [this] { assignCandidate(m_candidates->currentRow()); });
    connect(study, &QPushButton::clicked, this,
            [this] { setOutcome(static_cast<int>(CoverOutcome::Study)); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { setOutcome(static_cast<int>(CoverOutcome::Cancelled)); });
    // Outcome 0 stands for no outcome, which setOutcome turns into a clear of the lesson.
    connect(clear, &QPushButton::clicked, this, [this] { setOutcome(0); });
    connect(all, &QPushButton::clicked, this, [this] { assignAll(); });
    connect(sheet, &QPushButton::clicked, this, [this] {
        m_desk.printSheet(writeCoverSheetPdf);
        m_message->setText(toQString(m_desk.status()));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh();
}

std::int32_t TCoverDlg::date() const
{
    return static_cast<std::int32_t>(DateBase.daysTo(m_date->date()));
}

void TCoverDlg::setDate(std::int32_t date)
{
    m_date->setDate(DateBase.addDays(date));
}

bool TCoverDlg::markAbsent(const std::string &code, int from, int to)
{
    const bool held = m_desk.markAbsent(code, from, to);
    refresh();
    return held;
}

bool TCoverDlg::assignCandidate(int row)
{
    // refresh rebuilds the lessons table, so the lesson row is kept here and selected again;
    // selecting it fires itemSelectionChanged, which redraws that lesson's candidates.
    const int keep = m_lessons->currentRow();
    const bool done = m_desk.assign(keep, row);
    refresh();
    m_lessons->selectRow(keep);
    return done;
}

void TCoverDlg::setOutcome(int outcome)
{
    const int keep = m_lessons->currentRow();
    // Any non-zero value is cast straight to CoverOutcome, so callers pass the enum's own values,
    // as the buttons do.
    if (outcome == 0)
        m_desk.clear(keep);
    else
        m_desk.setOutcome(keep, static_cast<CoverOutcome>(outcome));
    refresh();
    m_lessons->selectRow(keep);
}

int TCoverDlg::assignAll()
{
    const int n = m_desk.assignAll();
    refresh();
    return n;
}

void TCoverDlg::removeAbsence()
{
    const int row = m_absences->currentRow();
    // With no chosen absence, nothing is removed and nothing is redrawn.
    if (row < 0)
        return;
    // refresh stored the desk's own index in the item's UserRole, so the removal uses that index
    // rather than the list row.
    m_desk.removeAbsence(m_absences->item(row)->data(Qt::UserRole).toInt());
    refresh();
}

bool TCoverDlg::printSheet(const std::string &path)
{
    const bool written = m_desk.writeSheet(path, writeCoverSheetPdf);
    m_message->setText(toQString(m_desk.status()));
    return written;
}

void TCoverDlg::refresh()
{
    m_message->setText(toQString(m_desk.status()));
    m_absences->clear();
    // Each absence item carries the desk's index of that absence, which removeAbsence reads back.
    for (const CoverAbsenceRow &a : m_desk.absences()) {
        auto *item = new QListWidgetItem(toQString(a.text), m_absences);
        item->setData(Qt::UserRole, a.index);
    }
    const int rows = static_cast<int>(m_desk.lessons().size());
    // setRowCount trims or grows the table to the desk's lesson count, and every cell is then
    // replaced, so no row keeps text from an earlier date.
    m_lessons->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const CoverLessonRow row = m_desk.lessonRow(r);
        // The four cells follow the header order Bells, Lesson, Absent, Outcome.
        const std::string *cells[] = {&row.bells, &row.lesson, &row.absent, &row.outcome};
        for (int c = 0; c < 4; ++c)
            m_lessons->setItem(r, c, new QTableWidgetItem(toQString(*cells[c])));
    }
    m_lessons->resizeColumnsToContents();
    showCandidates();
}

void TCoverDlg::showCandidates()
{
    m_candidates->clear();
    // The candidates are those of the table's current row, in the order the desk returns them;
    // assignCandidate passes a row of this list back to the desk, so the two orders must agree.
    for (const CoverCandidate &k : m_desk.candidates(m_lessons->currentRow()))
        m_candidates->addItem(toQString(m_desk.candidateText(k)));
}

void runCoverWindow(ViewHost &host, QWidget *parent)
{
    TCoverDlg dialog(host.data(), host.prompter(), parent);
    dialog.exec();
    // Only a visit that changed the desk makes the host rebuild its views.
    if (dialog.desk().changed())
        host.dataChanged();
}

} // namespace quivra
