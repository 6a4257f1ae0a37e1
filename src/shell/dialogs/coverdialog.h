#pragma once

// The Cover window (Tools|Cover): a date, who is absent on it, the lessons their absence touches
// with what becomes of each, and the ranked candidates of the chosen lesson; one click assigns.
// The window draws what its CoverDesk (commands/cover/coverdesk.h) holds and forwards the
// clicks to it; the frame makes the whole visit one undo step. "Cover sheet ..." prints the
// day's sheet to a PDF file.

#include "commands/cover/coverdesk.h"
#include "views/viewhost.h"

#include <QDialog>

#include <string>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quivra {

class TCoverDlg : public QDialog
{
    Q_OBJECT

public:
    TCoverDlg(ScheduleData &d, Prompter &p, QWidget *parent = nullptr);

    std::int32_t date() const;
    void setDate(std::int32_t date);
    // Marks the resource (its code) absent on the date, the whole day or bells from..to; false
    // with the reason shown when it is refused.
    bool markAbsent(const std::string &code, int from = 0, int to = 0);
    // Assigns the chosen lesson's candidate at `row` of the candidate list.
    bool assignCandidate(int row);
    // Gives every open lesson of the date its first candidate; returns the lessons covered.
    int assignAll();
    // Writes the date's cover sheet as a PDF file; false with the reason shown when it cannot.
    bool printSheet(const std::string &path);

    QTableWidget *lessons() const { return m_lessons; }
    QListWidget *candidates() const { return m_candidates; }
    QListWidget *absences() const { return m_absences; }
    QLabel *message() const { return m_message; }
    const CoverDesk &desk() const { return m_desk; }

private:
    void refresh();
    void showCandidates();
    void setOutcome(int outcome);
    void removeAbsence();

    ScheduleData &m_d;
    CoverDesk m_desk;
    QDateEdit *m_date;
    QComboBox *m_resource;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QListWidget *m_absences;
    QTableWidget *m_lessons;
    QListWidget *m_candidates;
    QLabel *m_message;
};

// Opens the Cover window on the host's data set; the views are rebuilt when the layer changed.
void runCoverWindow(ViewHost &host, QWidget *parent);

} // namespace quivra
