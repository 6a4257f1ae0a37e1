#include "shell/dialogs/coverdialog.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/cover.h"
#include "reports/coversheet.h"
#include "shell/platform/printing.h"
#include "views/qtext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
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

const QDate DateBase(1899, 12, 30);

QString bellsText(int first, int last)
{
    return first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last);
}

QString outcomeText(const ScheduleData &d, const AffectedLesson &l)
{
    if (l.assignment < 0)
        return QStringLiteral("open");
    const CoverAssignment &a = d.cover.assignments[static_cast<std::size_t>(l.assignment)];
    QString text = QString::fromStdString(std::string(coverOutcomeName(a.outcome)));
    if (validCode(d, a.by))
        text += QStringLiteral(" ") + toQString(codeText(d, a.by));
    return text;
}

} // namespace

TCoverDlg::TCoverDlg(ScheduleData &d, QWidget *parent)
    : QDialog(parent), m_d(d), m_date(new QDateEdit(this)), m_resource(new QComboBox(this)),
      m_from(new QSpinBox(this)), m_to(new QSpinBox(this)), m_absences(new QListWidget(this)),
      m_lessons(new QTableWidget(0, 4, this)), m_candidates(new QListWidget(this)),
      m_message(new QLabel(this))
{
    setObjectName("TCoverDlg");
    setWindowTitle(QStringLiteral("Cover"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("ddd dd.MM.yyyy"));
    for (const CodeId c : resourcesOf(d))
        m_resource->addItem(toQString(codeAndName(d, c)), toQString(codeText(d, c)));
    const int bells = calendarBells(d);
    for (QSpinBox *box : {m_from, m_to}) {
        box->setRange(0, bells);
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

    if (weeksDated(d)) {
        const int week = std::clamp(d.currentWeek, 1, calendarWeeks(d));
        setDate(weekDate(d, week));
    } else {
        m_message->setText(toQString(calendarDayOf(d, 0).error().detail));
    }

    connect(m_date, &QDateEdit::dateChanged, this, [this] { refresh(); });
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
    connect(clear, &QPushButton::clicked, this, [this] { setOutcome(0); });
    connect(all, &QPushButton::clicked, this, [this] { assignAll(); });
    connect(sheet, &QPushButton::clicked, this, [this] { askForSheet(); });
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
    Absence a;
    a.code = findCode(m_d, code);
    a.date = date();
    if (from > 0) {
        a.firstBell = static_cast<std::uint8_t>(from);
        a.lastBell = static_cast<std::uint8_t>(std::max(from, to));
    }
    const auto added = addAbsence(m_d, a);
    refresh();
    if (!added) {
        m_message->setText(toQString(added.error().detail));
        return false;
    }
    return true;
}

const AffectedLesson *TCoverDlg::chosenLesson() const
{
    const int row = m_lessons->currentRow();
    return row >= 0 && row < static_cast<int>(m_current.size())
               ? &m_current[static_cast<std::size_t>(row)]
               : nullptr;
}

bool TCoverDlg::assignCandidate(int row)
{
    const AffectedLesson *lesson = chosenLesson();
    if (!lesson || row < 0)
        return false;
    const auto list = coverCandidates(m_d, *lesson);
    if (row >= static_cast<int>(list.size()))
        return false;
    const int keep = m_lessons->currentRow();
    const auto done =
        assignCover(m_d, *lesson, CoverOutcome::Covered, list[static_cast<std::size_t>(row)].code);
    refresh();
    m_lessons->selectRow(keep);
    if (!done)
        m_message->setText(toQString(done.error().detail));
    return done.has_value();
}

void TCoverDlg::setOutcome(int outcome)
{
    const AffectedLesson *lesson = chosenLesson();
    if (!lesson)
        return;
    const int keep = m_lessons->currentRow();
    if (outcome == 0)
        clearCover(m_d, *lesson);
    else if (const auto done = assignCover(m_d, *lesson, static_cast<CoverOutcome>(outcome)); !done)
        m_message->setText(toQString(done.error().detail));
    refresh();
    m_lessons->selectRow(keep);
}

int TCoverDlg::assignAll()
{
    const int n = autoAssignDay(m_d, date());
    refresh();
    m_message->setText(QStringLiteral("%1 lessons covered.").arg(n));
    return n;
}

void TCoverDlg::removeAbsence()
{
    const int row = m_absences->currentRow();
    if (row < 0)
        return;
    const int index = m_absences->item(row)->data(Qt::UserRole).toInt();
    ::quivra::removeAbsence(m_d, index);
    refresh();
}

bool TCoverDlg::printSheet(const std::string &path)
{
    const CoverSheet sheet = coverSheet(m_d, date());
    std::string error = sheet.refusal;
    if (error.empty() && writeCoverSheetPdf(sheet, path, error))
        return true;
    m_message->setText(toQString(error));
    return false;
}

void TCoverDlg::askForSheet()
{
    QFileDialog dialog(this, QStringLiteral("Cover sheet"));
    dialog.setObjectName("fileDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(
        QStringLiteral("cover-%1.pdf").arg(m_date->date().toString(QStringLiteral("yyyyMMdd"))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (printSheet(QFile::encodeName(path).toStdString()))
        m_message->setText(QStringLiteral("The cover sheet is in %1.").arg(path));
}

void TCoverDlg::refresh()
{
    m_message->clear();
    m_absences->clear();
    const std::int32_t day = date();
    if (const auto where = calendarDayOf(m_d, day); !where)
        m_message->setText(toQString(where.error().detail));
    for (std::size_t i = 0; i < m_d.cover.absences.size(); ++i) {
        const Absence &a = m_d.cover.absences[i];
        if (a.date != day || !validCode(m_d, a.code))
            continue;
        QString text = toQString(codeText(m_d, a.code));
        text += a.wholeDay()
                    ? QStringLiteral(" (day)")
                    : QStringLiteral(" (bells %1)").arg(bellsText(a.firstBell, a.lastBell));
        auto *item = new QListWidgetItem(text, m_absences);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    m_current = affectedLessons(m_d, day);
    m_lessons->setRowCount(static_cast<int>(m_current.size()));
    for (int r = 0; r < static_cast<int>(m_current.size()); ++r) {
        const AffectedLesson &l = m_current[static_cast<std::size_t>(r)];
        const QString cells[] = {bellsText(l.firstBell, l.lastBell),
                                 toQString(codeText(m_d, l.event)),
                                 toQString(codeText(m_d, l.absent)), outcomeText(m_d, l)};
        for (int c = 0; c < 4; ++c)
            m_lessons->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_lessons->resizeColumnsToContents();
    showCandidates();
}

void TCoverDlg::showCandidates()
{
    m_candidates->clear();
    const AffectedLesson *lesson = chosenLesson();
    if (!lesson)
        return;
    for (const CoverCandidate &k : coverCandidates(m_d, *lesson)) {
        QString text = toQString(codeText(m_d, k.code));
        QStringList why;
        if (k.teachesGroup)
            why << QStringLiteral("group");
        if (k.teachesSubject)
            why << QStringLiteral("subject");
        why << QStringLiteral("%1 covers").arg(k.covers);
        m_candidates->addItem(text + QStringLiteral(" (") + why.join(QStringLiteral(", ")) +
                              QStringLiteral(")"));
    }
}

void runCoverWindow(ViewHost &host, QWidget *parent)
{
    const CoverStore before = host.data().cover;
    TCoverDlg dialog(host.data(), parent);
    dialog.exec();
    if (host.data().cover != before)
        host.dataChanged();
}

} // namespace quivra
