#pragma once

// The Options dialog: the calendar's limits (weeks, days and time periods in use), its names,
// lengths and dates, the names of the categories and booking kinds, the timetable rules of the
// resource categories (which ones may not conflict, whose gaps count), the default block
// length, the booking defaults and the display defaults.
//
// The dialog only draws and collects OptionsValues. Reading them from the data set and the
// settings, checking them, writing them back and settling the conflicts the change may have let
// in are the plain functions of commands/options.h. Accept checks first: a wrong value (a
// calendar too small for what is stored in it among them) is named in a message, its page is
// shown and the dialog stays open with everything as typed. Cancel leaves the data set and the
// settings as they were.

#include "commands/options/options.h"
#include "commands/tools/conflictcheck.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace quivra {

class FileOptionPages;
class Progress;
class Prompter;
struct Session;

// Opens the Options dialog on `page` over the session's data set and settings, modal over
// `parent`; on Accept writes them back, settles the conflicts the change may have let in and
// answers true, and the caller shows the data set anew (the frame: showOptionsDialog in
// shell/commandtable.h).
bool runOptionsDialog(Session &session, Prompter &prompter, Progress &progress, QWidget *parent,
                      OptionsPage page = OptionsPage::Limits);

// The widgets. Built from `initial`; values() reads what the user set.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    OptionsDialog(const ScheduleData &d, const OptionsValues &initial, QWidget *parent = nullptr);

    OptionsValues values() const;

    // Where Accept's messages go; without one they are plain message boxes.
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }

    void showPage(OptionsPage page);
    OptionsPage currentPage() const;

    // Limits.
    QLineEdit *weeksEdit() const { return m_weeks; }
    QLineEdit *daysEdit() const { return m_days; }
    QLineEdit *bellsEdit() const { return m_bells; }
    QLabel *cellsLabel() const { return m_cells; }
    // Time: rows are weeks, days and time periods 1.. (the ones beyond the limits hidden).
    QCheckBox *datedBox() const { return m_dated; }
    QDateEdit *firstDateEdit() const { return m_firstDate; }
    QTableWidget *weekTable() const { return m_weekTable; }
    QTableWidget *dayTable() const { return m_dayTable; }
    QTableWidget *bellTable() const { return m_bellTable; }
    // Categories: letter and name columns for categories 1..7; booking kinds 1..6.
    QTableWidget *eventCategoryTable() const { return m_eventCategories; }
    QTableWidget *resourceCategoryTable() const { return m_resourceCategories; }
    QTableWidget *bookingKindTable() const { return m_bookingKinds; }
    // Display: the memory the undo history may hold, in MB.
    QSpinBox *undoBudgetBox() const { return m_undoBudget; }

    // The check boxes of resource category k (nullptr for a category without a name).
    QCheckBox *preventBox(int k) const;
    QCheckBox *gapsBox(int k) const;
    // Weeks: the boxes of the week patterns 0..7.
    QCheckBox *patternBox(int p) const { return m_patterns[static_cast<std::size_t>(p)]; }
    // Colours: the buttons of entry k of viewColourEntries (text: nullptr for an entry
    // without a text colour), the preview and the restore button.
    QPushButton *backgroundButton(int k) const
    {
        return m_backgrounds[static_cast<std::size_t>(k)];
    }
    QPushButton *textButton(int k) const { return m_texts[static_cast<std::size_t>(k)]; }
    QPushButton *restoreColoursButton() const { return m_restoreColours; }
    // Report titles, Vocabulary, Description and Other.
    FileOptionPages *filePages() const { return m_filePages; }

public slots:
    void accept() override;

private:
    QWidget *buildLimitsPage();
    QWidget *buildTimePage();
    QWidget *buildCategoriesPage();
    QWidget *buildTimetablesPage();
    QWidget *buildBookingsPage();
    QWidget *buildDisplayPage();
    QWidget *buildWeeksPage();
    QWidget *buildColoursPage();
    void showViewColours();

    void followPrevent(int k);
    // The hidden rows and the cell count follow the limits as they are typed.
    void followLimits();
    void followDates();
    // The boxes of the Timetables page follow the names of the resource categories.
    void followResourceNames();

    const ScheduleData &m_d;
    OptionsValues m_initial;
    Prompter *m_prompter = nullptr;
    QTabWidget *m_tabs = nullptr;

    QLineEdit *m_weeks = nullptr;
    QLineEdit *m_days = nullptr;
    QLineEdit *m_bells = nullptr;
    QLabel *m_cells = nullptr;

    QCheckBox *m_dated = nullptr;
    QDateEdit *m_firstDate = nullptr;
    QTableWidget *m_weekTable = nullptr;
    QTableWidget *m_dayTable = nullptr;
    QTableWidget *m_bellTable = nullptr;

    QTableWidget *m_eventCategories = nullptr;
    QTableWidget *m_resourceCategories = nullptr;
    QTableWidget *m_bookingKinds = nullptr;

    std::array<QCheckBox *, MaxCategories + 1> m_prevent{};
    std::array<QCheckBox *, MaxCategories + 1> m_gaps{};
    QSpinBox *m_blockLength = nullptr;
    QComboBox *m_eventKind = nullptr;
    QComboBox *m_resourceKind = nullptr;
    QCheckBox *m_occupied = nullptr;
    QComboBox *m_showMode = nullptr;
    QCheckBox *m_codeColors = nullptr;
    QCheckBox *m_seats = nullptr;
    QSpinBox *m_undoBudget = nullptr;
    std::array<QCheckBox *, WeekPatternCount> m_patterns{};
    QCheckBox *m_autoTimetabling = nullptr;
    QCheckBox *m_abovePlanned = nullptr;
    Settings::WinColors m_colours{};
    std::vector<QPushButton *> m_backgrounds, m_texts;
    std::vector<QLabel *> m_colourSamples;
    QCheckBox *m_useColors = nullptr;
    QPushButton *m_restoreColours = nullptr;
    FileOptionPages *m_filePages = nullptr;
};

} // namespace quivra
