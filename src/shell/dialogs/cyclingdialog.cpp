/*
 * Lets the user drop days from a cycle map before cycleTimetables copies the timetables. The
 * dialog edits its own copy of the lines and refills its list from cycleMapTexts after each
 * removal. runCyclingTimetables copies the edited lines back only when the dialog is accepted.
 */
#include "shell/dialogs/cyclingdialog.h"

#include "shell/platform/helpwindow.h"
#include "views/qtext.h"
#include "views/viewform.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

TCycleMapDlg::TCycleMapDlg(std::vector<CycleDay> lines, int cycles, QWidget *parent)
    : QDialog(parent), m_lines(std::move(lines)), m_cycles(cycles), m_list(new QListWidget(this)),
      m_remove(new QPushButton(QStringLiteral("&Remove"), this))
{
    setObjectName("TCycleMapDlg");
    setWindowTitle(QStringLiteral("Cycle table"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_remove->setToolTip(QStringLiteral("Skip the selected days (holidays and other special "
                                        "days)"));
    m_remove->setAutoDefault(false);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(m_remove, QDialogButtonBox::ActionRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    addHelpButton(box, CyclingHelpTopic);
    connect(m_remove, &QPushButton::clicked, this, &TCycleMapDlg::removeSelected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Map for the new timetables:\n(click Remove to skip special days)"), this));
    layout->addWidget(m_list);
    layout->addWidget(box);
    resize(420, 560);
    fill();
}

void TCycleMapDlg::fill()
{
    // currentRow is -1 when there is no current item, hence the floor at 0. After a removal the
    // old row is clamped to the new last line, so row 7 in a list now of 5 lines becomes row 4.
    const int row = std::max(0, m_list->currentRow());
    m_list->clear();
    for (const std::string &text : cycleMapTexts(m_lines, m_cycles))
        m_list->addItem(toQString(text));
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1), QItemSelectionModel::NoUpdate);
    m_remove->setEnabled(m_list->count() > 0);
}

void TCycleMapDlg::removeSelected()
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // An empty selection changes nothing and skips the refill.
    if (rows.empty())
        return;
    removeCycleLines(m_lines, rows);
    fill();
}

void runCyclingTimetables(ViewHost &host, QWidget *parent)
{
    host.showView(ViewTag::Weeks);
    // The lines are copied into the dialog, so a cancel returns false and leaves the caller's
    // lines as they were.
    const CycleMapEditor editor = [parent](std::vector<CycleDay> &lines, int cycles) {
        TCycleMapDlg dialog(lines, cycles, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        lines = dialog.lines();
        return true;
    };
    if (cycleTimetables(host.data(), host.prompter(), editor))
        host.dataChanged();
}

} // namespace quivra
