/*
 * Shows a ChangeLog read-only in a table, one row per entry in the log's own order, with its time,
 * command and four counts. A note below gives the number of steps and how many of them a saved
 * file keeps. The only button is Close; nothing in the log is changed.
 */
#include "shell/dialogs/changelogdialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quivra {

TChangeLogDlg::TChangeLogDlg(const ChangeLog &log, QWidget *parent)
    : QDialog(parent), m_table(new QTableWidget(this)), m_note(new QLabel(this))
{
    setWindowTitle(QStringLiteral("History of the file"));
    setObjectName(QStringLiteral("changeLogDialog"));
    m_table->setObjectName(QStringLiteral("steps"));
    m_table->setColumnCount(6);
    m_table->setHorizontalHeaderLabels({QStringLiteral("When"), QStringLiteral("Command"),
                                        QStringLiteral("Changes"), QStringLiteral("Codes"),
                                        QStringLiteral("Entries"), QStringLiteral("Scheduled")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setRowCount(static_cast<int>(log.size()));
    int row = 0;
    for (const ChangeLogEntry &e : log) {
        // Counts are right-aligned so their digits line up down each column.
        const auto number = [](qint64 value) {
            auto *item = new QTableWidgetItem(QString::number(value));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        // e.when is seconds since the epoch, shown in local time as year-month-day
        // hour:minute:second.
        m_table->setItem(row, 0,
                         new QTableWidgetItem(QDateTime::fromSecsSinceEpoch(e.when).toString(
                             QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(e.command)));
        m_table->setItem(row, 2, number(e.changes));
        m_table->setItem(row, 3, number(e.codes));
        m_table->setItem(row, 4, number(e.entries));
        m_table->setItem(row, 5, number(e.scheduled));
        ++row;
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The newest entry is last, so the view opens on it. An empty log has nothing to scroll to.
    if (row > 0)
        m_table->scrollToBottom();
    // With three entries the note reads "3 steps since the file was created…". The second number
    // is the cap MaxChangeLogEntries.
    m_note->setText(log.empty()
                        ? QStringLiteral("No change was recorded since the file was created.")
                        : QStringLiteral("%1 steps since the file was created, the newest last. "
                                         "A saved file keeps its newest %2.")
                              .arg(log.size())
                              .arg(MaxChangeLogEntries));
    m_note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so both Close and Escape end the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    resize(720, 420);
}

} // namespace quivra
