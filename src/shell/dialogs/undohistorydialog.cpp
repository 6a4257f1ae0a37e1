/*
 * Lists each state the undo history holds: row 0 is the starting state and row i+1 the state after
 * step i, with the step's time, title and changed figures. Each row stores its position, which is
 * read back when a row is chosen and sent out through goTo. The dialog keeps a reference to the
 * history rather than a copy, so calling fill again after the history moves shows its new
 * position.
 */
#include "shell/dialogs/undohistorydialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quivra {

namespace {

// "+1 code, -1,370 scheduled": what a step changed in the figures a user knows.
QString changeText(const StateCounts &before, const StateCounts &after)
{
    // Only figures that differ are listed, positives with a leading "+". For example, codes going
    // from 10 to 11 and scheduled from 1400 to 30 gives "+1 codes, -1370 scheduled".
    QStringList parts;
    const auto add = [&parts](qint64 delta, const char *what) {
        if (delta != 0)
            parts << QStringLiteral("%1%2 %3")
                         .arg(delta > 0 ? QStringLiteral("+") : QString())
                         .arg(delta)
                         .arg(QString::fromLatin1(what));
    };
    add(after.codes - before.codes, "codes");
    add(after.lectures - before.lectures, "entries");
    add(static_cast<qint64>(after.scheduled) - before.scheduled, "scheduled");
    return parts.isEmpty() ? QStringLiteral("same figures") : parts.join(QStringLiteral(", "));
}

} // namespace

TUndoHistoryDlg::TUndoHistoryDlg(const UndoHistory &history, QWidget *parent)
    : QDialog(parent), m_history(history), m_list(new QListWidget(this)), m_note(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Undo history"));
    setObjectName(QStringLiteral("undoHistoryDialog"));
    m_list->setObjectName(QStringLiteral("steps"));
    m_note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *go = buttons->addButton(QStringLiteral("&Go to"), QDialogButtonBox::ActionRole);
    go->setObjectName(QStringLiteral("goTo"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Go back to any state of the data set, or forward again:"), this));
    layout->addWidget(m_list);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(go, &QPushButton::clicked, this, &TUndoHistoryDlg::goToSelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TUndoHistoryDlg::goToSelected);
    resize(560, 420);
    // Filled once here; the frame calls fill again after each jump.
    fill();
}

void TUndoHistoryDlg::fill()
{
    m_list->clear();
    const std::vector<UndoStep> steps = m_history.steps();
    const std::size_t at = m_history.position();
    // Rows past the current position are steps that were taken back, so they are greyed; the
    // current row gets a "> " marker and bold text.
    const auto row = [this, at](std::size_t position, const QString &text) {
        auto *item = new QListWidgetItem(
            (position == at ? QStringLiteral("> ") : QStringLiteral("   ")) + text);
        // Stored so goToSelected can recover the position even after rows are restyled.
        item->setData(Qt::UserRole, static_cast<qulonglong>(position));
        if (position > at)
            item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
        if (position == at) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        m_list->addItem(item);
    };
    // Once old steps are dropped, row 0 is no longer the opened state.
    row(0, m_history.droppedSteps() > 0 ? QStringLiteral("Oldest state kept")
                                        : QStringLiteral("As opened"));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const UndoStep &step = steps[i];
        // A step with no time stamp shows an empty time column.
        const QString time =
            step.when > 0
                ? QDateTime::fromSecsSinceEpoch(step.when).toString(QStringLiteral("HH:mm:ss"))
                : QString();
        row(i + 1, QStringLiteral("%1  %2  (%3)")
                       .arg(time, QString::fromStdString(stepTitle(step)),
                            changeText(step.before, step.after)));
    }
    // Preselects the current state, so pressing "Go to" at once goes nowhere new.
    m_list->setCurrentRow(static_cast<int>(at));
    QString note = QStringLiteral("%1 steps, %2 KB held of %3 MB allowed.")
                       .arg(steps.size())
                       .arg((m_history.bytesHeld() + 1023) / 1024)
                       .arg(m_history.budget() >> 20);
    if (m_history.droppedSteps() > 0)
        note += QStringLiteral(" The %1 oldest steps were dropped to stay within the memory "
                               "budget.")
                    .arg(m_history.droppedSteps());
    m_note->setText(note);
}

void TUndoHistoryDlg::goToSelected()
{
    // With no current row, nothing is emitted.
    if (QListWidgetItem *item = m_list->currentItem())
        emit goTo(static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()));
}

} // namespace quivra
