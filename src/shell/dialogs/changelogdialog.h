#pragma once

// TChangeLogDlg: File|History. The change log the data file carries: one row per step since the
// file was created, oldest first, with its time, the command, its number of changes and the
// codes, entries and scheduled periods the data set had after it. It only shows.

#include "files/changelog.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace quivra {

class TChangeLogDlg : public QDialog
{
    Q_OBJECT

public:
    TChangeLogDlg(const ChangeLog &log, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QLabel *note() const { return m_note; }

private:
    QTableWidget *m_table;
    QLabel *m_note;
};

} // namespace quivra
