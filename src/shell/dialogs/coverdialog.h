#pragma once

// The Cover window (Tools|Cover): a date, who is absent on it, the lessons their absence touches
// with what becomes of each, and the ranked candidates of the chosen lesson; one click assigns.
// Every edit goes straight into the data set's cover layer (engine/cover.h); the frame makes the
// whole visit one undo step. "Cover sheet ..." prints the day's sheet to a PDF file.

#include "engine/cover.h"
#include "views/viewhost.h"

#include <QDialog>

#include <string>
#include <vector>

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
    TCoverDlg(ScheduleData &d, QWidget *parent = nullptr);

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

private:
    void refresh();
    void showCandidates();
    const AffectedLesson *chosenLesson() const;
    void setOutcome(int outcome);
    void removeAbsence();
    void askForSheet();

    ScheduleData &m_d;
    std::vector<AffectedLesson> m_current;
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
