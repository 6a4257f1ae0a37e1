#pragma once

// TUndoHistoryDlg: Edit|Undo history. One row per state of the data set the history holds:
// the state it was opened in (or the oldest one kept), then one row per step with the command,
// its time and what it changed in codes, entries and scheduled periods. The row the data set is
// at is marked; steps ahead of it (taken back, ready to redo) are shown greyed. A double click or
// "Go to" asks the frame to go to the row's state; the dialog shows the history anew afterwards.

#include "commands/undohistory.h"

#include <QDialog>

#include <cstddef>

class QLabel;
class QListWidget;

namespace quivra {

class TUndoHistoryDlg : public QDialog
{
    Q_OBJECT

public:
    TUndoHistoryDlg(const UndoHistory &history, QWidget *parent = nullptr);

    // Shows the history as it stands.
    void fill();
    QListWidget *list() const { return m_list; }

signals:
    // The user chose the state after `position` steps.
    void goTo(std::size_t position);

private:
    void goToSelected();

    const UndoHistory &m_history;
    QListWidget *m_list;
    QLabel *m_note;
};

} // namespace quivra
