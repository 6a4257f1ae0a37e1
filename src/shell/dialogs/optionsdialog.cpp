/*
 * Shows the application options as a tabbed dialog and writes back only what the user accepts.
 * Each page is built from one OptionsValues snapshot, and the follow handlers keep widgets on
 * different pages in step: the limits hide surplus name rows, the dates fill in each week's first
 * day, the resource category names label the conflict and gap boxes, and clearing a conflict box
 * clears its gap box. values() reads every widget back onto a copy of the snapshot. accept()
 * checks that copy and keeps the dialog open on a problem. runOptionsDialog then applies it,
 * resets the undo budget and, when needed, settles conflicts.
 */
#include "shell/dialogs/optionsdialog.h"

#include "commands/session.h"
#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/lectures.h"
#include "engine/textutil.h"
#include "shell/dialogs/fileoptionpages.h"
#include "shell/platform/helpwindow.h"
#include "shell/platform/qtports.h"
#include "ui/helptopics.h"
#include "ui/ports.h"
#include "ui/prompter.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

const QDate DateBase(1899, 12, 30); // day 0 of the date serials

// Turns a stored day serial into a date by counting days from DateBase; serialOf below is its
// inverse, so a date converted one way and back gives the same serial.
QDate dateOf(std::int32_t serial)
{
    return DateBase.addDays(serial);
}

std::int32_t serialOf(const QDate &date)
{
    return static_cast<std::int32_t>(DateBase.daysTo(date));
}

// Makes the item for one table cell; the table takes ownership once setItem is called. A read-only
// cell only loses its editable flag, so it can still be selected but not typed into.
QTableWidgetItem *cell(const QString &text, bool editable = true)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Every table here has a fixed number of rows set by the caller, rows one font height plus 8
// pixels tall, single selection, editing on any trigger, and a stretched last column.
QTableWidget *table(int rows, const QStringList &columns)
{
    auto *t = new QTableWidget(rows, static_cast<int>(columns.size()));
    t->setHorizontalHeaderLabels(columns);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return t;
}

// An empty string when the cell has no item, so the readers below can walk any row without
// checking for null.
QString text(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

// The cell text in the std::string form that the stored values use.
std::string bytes(const QTableWidget *t, int row, int column)
{
    return fromQString(text(t, row, column));
}

// A number typed into a field; 0 when it is none, which every check refuses.
int numberIn(const QString &typed)
{
    // Whatever toInt cannot read as a number falls back to 0, so an empty or garbled field fails
    // the range checks instead of passing some other value.
    return toInt(fromQString(typed), 0);
}

// A field of at most five characters that starts with the stored value; any text can be typed, and
// numberIn decides what it is worth.
QLineEdit *numberEdit(int value)
{
    auto *edit = new QLineEdit(QString::number(value));
    edit->setMaxLength(5);
    edit->setMaximumWidth(80);
    return edit;
}

// Counts codes 1 to codeCount (slot 0 is not a code) whose event flag matches `events` and whose
// category is k. It fills the read-only count column.
int codesIn(const ScheduleData &d, bool events, int k)
{
    int n = 0;
    for (int c = 1; c <= d.codeCount; ++c)
        if (d.codes[c].isEvent() == events && categoryOf(d, static_cast<CodeId>(c)) == k)
            ++n;
    return n;
}

// Row k - 1 holds category k, so slot 0 of `items` is never shown; category 3, for example, is row
// 2. The third column counts the codes in the category and cannot be edited.
QTableWidget *categoryTable(const ScheduleData &d, bool events,
                            const std::array<CategoryItem, MaxCategories + 1> &items)
{
    auto *t = table(MaxCategories, {QObject::tr("Letter"), QObject::tr("Name"),
                                    events ? QObject::tr("Events") : QObject::tr("Resources")});
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto &item = items[static_cast<std::size_t>(k)];
        t->setItem(k - 1, 0, cell(toQString(item.letter)));
        t->setItem(k - 1, 1, cell(toQString(item.name)));
        auto *count = cell(QString::number(codesIn(d, events, k)), false);
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(k - 1, 2, count);
    }
    t->setColumnWidth(0, 60);
    t->setColumnWidth(1, 220);
    return t;
}

// Reads back only the letter and the name; the count column is for display. items[0] is left as it
// was.
void readCategoryTable(const QTableWidget *t, std::array<CategoryItem, MaxCategories + 1> &items)
{
    for (int k = 1; k <= MaxCategories; ++k)
        items[static_cast<std::size_t>(k)] = {bytes(t, k - 1, 0), bytes(t, k - 1, 1)};
}

} // namespace

// ---- The widgets -----------------------------------------------------------------------------

OptionsDialog::OptionsDialog(const ScheduleData &d, const OptionsValues &initial, QWidget *parent)
    : QDialog(parent), m_d(d), m_initial(initial)
{
    setWindowTitle(tr("Options"));
    setObjectName("optionsPages");
    // showPage and currentPage cast OptionsPage straight to and from the tab index, so inserting
    // or moving a tab below shifts the meaning of every later page value.
    m_tabs = new QTabWidget(this);
    // In the order of OptionsPage.
    m_tabs->addTab(buildLimitsPage(), tr("Limits"));
    m_tabs->addTab(buildTimePage(), tr("Time"));
    m_tabs->addTab(buildCategoriesPage(), tr("Categories"));
    m_tabs->addTab(buildTimetablesPage(), tr("Timetables"));
    m_tabs->addTab(buildBookingsPage(), tr("Bookings"));
    m_tabs->addTab(buildDisplayPage(), tr("Display"));
    m_tabs->addTab(buildWeeksPage(), tr("Weeks"));
    m_tabs->addTab(buildColoursPage(), tr("Colours"));
    // The last four pages belong to FileOptionPages, built from initial.file and parented to the
    // dialog; values() collects them through m_filePages->values().
    m_filePages = new FileOptionPages(initial.file, this);
    m_tabs->addTab(m_filePages->reportTitlesPage(), tr("Report titles"));
    m_tabs->addTab(m_filePages->vocabularyPage(), tr("Vocabulary"));
    m_tabs->addTab(m_filePages->descriptionPage(), tr("Description"));
    m_tabs->addTab(m_filePages->otherPage(), tr("Other"));
    // These run only after every page exists, because followLimits hides rows of the Time page
    // tables and followDates writes into the week table, and both are built after the Limits page.
    followLimits();
    followDates();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The accepted signal goes to the overridden accept(), which validates before closing; Cancel
    // closes with nothing checked.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Accept"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    addHelpButton(buttons, HelpTopic::OptionsDialog);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(900, 600);
}

QWidget *OptionsDialog::buildLimitsPage()
{
    const CalendarValues &c = m_initial.calendar;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *limits = new QGroupBox(tr(" Limits for weeks, days and time periods "));
    auto *form = new QFormLayout(limits);
    m_weeks = numberEdit(c.weeks);
    m_days = numberEdit(c.days);
    m_bells = numberEdit(c.bells);
    // The caps only appear in the labels here; followLimits uses them to decide what to show, and
    // validateOptions on Accept enforces them.
    form->addRow(tr("Weeks or terms (MAX=%1)").arg(weekCap(m_d)), m_weeks);
    form->addRow(tr("Days in each week (MAX=%1)").arg(dayCap(m_d)), m_days);
    form->addRow(tr("Time periods (MAX=%1)").arg(bellCap(m_d)), m_bells);
    m_cells = new QLabel;
    form->addRow(tr("Timetable cells:"), m_cells);
    layout->addWidget(limits);
    auto *hint = new QLabel(tr("Name the weeks, days and time periods on the page \"Time\". The "
                               "calendar cannot be made smaller than the allocations and "
                               "timetables stored in it."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    // Connected after the fields get their initial text, so building the page does not call
    // followLimits before the Time tables exist.
    for (QLineEdit *edit : {m_weeks, m_days, m_bells})
        connect(edit, &QLineEdit::textChanged, this, [this] { followLimits(); });
    return page;
}

QWidget *OptionsDialog::buildTimePage()
{
    const CalendarValues &c = m_initial.calendar;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *dates = new QHBoxLayout;
    m_dated = new QCheckBox(tr("Align Quivra weeks with Calendar"));
    m_dated->setChecked(c.dated);
    m_firstDate = new QDateEdit;
    m_firstDate->setCalendarPopup(true);
    m_firstDate->setDisplayFormat("dd.MM.yyyy");
    m_firstDate->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    // A serial of 0 or below means no date is stored, so today is offered; values() writes the
    // date back only when the weeks are aligned.
    m_firstDate->setDate(c.firstWeekDate > 0 ? dateOf(c.firstWeekDate) : QDate::currentDate());
    dates->addWidget(m_dated);
    dates->addSpacing(24);
    dates->addWidget(new QLabel(tr("First day of week 1:")));
    dates->addWidget(m_firstDate);
    dates->addStretch();
    layout->addLayout(dates);

    // The name tables hold every stored row, not just those within the current limits;
    // followLimits hides the rows past the typed counts.
    m_weekTable =
        table(static_cast<int>(c.weekRows.size()), {tr("Name"), tr("Length"), tr("First day")});
    for (std::size_t i = 0; i < c.weekRows.size(); ++i) {
        const int row = static_cast<int>(i);
        m_weekTable->setItem(row, 0, cell(toQString(c.weekRows[i].name)));
        m_weekTable->setItem(row, 1, cell(QString::number(c.weekRows[i].length)));
        // An empty read-only item is placed here so that followDates can set the text of column 2
        // without checking for a missing item.
        m_weekTable->setItem(row, 2, cell({}, false));
    }
    m_weekTable->setColumnWidth(0, 80);
    m_weekTable->setColumnWidth(1, 60);
    m_weekTable->setToolTip(tr("Week names (at most %1 characters) and how many real weeks each "
                               "week stands for")
                                .arg(WeekNameLength));
    m_dayTable = table(static_cast<int>(c.dayNames.size()), {tr("Name")});
    for (std::size_t i = 0; i < c.dayNames.size(); ++i)
        m_dayTable->setItem(static_cast<int>(i), 0, cell(toQString(c.dayNames[i])));
    m_bellTable = table(static_cast<int>(c.bellNames.size()), {tr("Name (start-end)")});
    for (std::size_t i = 0; i < c.bellNames.size(); ++i)
        m_bellTable->setItem(static_cast<int>(i), 0, cell(toQString(c.bellNames[i])));
    m_bellTable->setToolTip(
        tr("Time periods are best named by their times, for example 9:00-9:45"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Weeks or terms:")), 0, 0);
    grid->addWidget(new QLabel(tr("Days:")), 0, 1);
    grid->addWidget(new QLabel(tr("Time periods:")), 0, 2);
    grid->addWidget(m_weekTable, 1, 0);
    grid->addWidget(m_dayTable, 1, 1);
    grid->addWidget(m_bellTable, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    layout->addLayout(grid, 1);

    connect(m_dated, &QCheckBox::toggled, this, [this] { followDates(); });
    connect(m_firstDate, &QDateEdit::dateChanged, this, [this] { followDates(); });
    // Only the Length column changes the dates; followDates blocks this table's signals while it
    // writes column 2, so its own writes do not call it again.
    connect(m_weekTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 1)
            followDates();
    });
    return page;
}

QWidget *OptionsDialog::buildCategoriesPage()
{
    const CategoryValues &c = m_initial.categories;
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    m_eventCategories = categoryTable(m_d, true, c.events);
    m_resourceCategories = categoryTable(m_d, false, c.resources);
    // Six booking kinds are stored at indexes 1 to 6: rows for kinds 1 to 3 are labelled as event
    // kinds and rows for 4 to 6 as resource kinds, so kind 5 shows as "Resources 2".
    m_bookingKinds = table(6, {tr("Name")});
    QStringList kinds;
    for (int k = 1; k <= 6; ++k) {
        m_bookingKinds->setItem(k - 1, 0,
                                cell(toQString(c.bookingKinds[static_cast<std::size_t>(k)])));
        kinds << (k <= 3 ? tr("Events %1").arg(k) : tr("Resources %1").arg(k - 3));
    }
    m_bookingKinds->setVerticalHeaderLabels(kinds);
    layout->addWidget(new QLabel(tr("Event categories:")), 0, 0);
    layout->addWidget(m_eventCategories, 1, 0);
    layout->addWidget(new QLabel(tr("Resource categories:")), 0, 1);
    layout->addWidget(m_resourceCategories, 1, 1);
    layout->addWidget(new QLabel(tr("Booking kinds:")), 2, 0);
    layout->addWidget(m_bookingKinds, 3, 0);
    auto *hint = new QLabel(tr("The letter stands for the category in summaries and in the "
                               "views. Which resource categories are checked for conflicts and "
                               "whose gaps count is set on the page \"Timetables\"."));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(hint, 3, 1);
    // Any edit to the resource table relabels the conflict and gap boxes on the Timetables page,
    // so a category that is named or renamed shows up there at once.
    connect(m_resourceCategories, &QTableWidget::itemChanged, this,
            [this] { followResourceNames(); });
    return page;
}

QWidget *OptionsDialog::buildTimetablesPage()
{
    const OptionsValues &initial = m_initial;
    auto *timetables = new QWidget;
    auto *tLayout = new QVBoxLayout(timetables);
    auto *block = new QFormLayout;
    m_blockLength = new QSpinBox;
    m_blockLength->setRange(1, MaxBells);
    // A stored length outside 1 to MaxBells is shown at the nearest bound and is saved that way if
    // the user accepts.
    m_blockLength->setValue(std::clamp(initial.blockLength, 1, MaxBells));
    block->addRow(tr("Default block length:"), m_blockLength);
    tLayout->addLayout(block);
    auto *prevent = new QGroupBox(tr("Prevent conflicts for "));
    prevent->setToolTip(tr("Which resources are not allowed to conflict?"));
    auto *gaps = new QGroupBox(tr("Count gaps for (Timetables view) "));
    auto *pLayout = new QVBoxLayout(prevent);
    auto *gLayout = new QVBoxLayout(gaps);
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        m_prevent[i] = new QCheckBox;
        m_prevent[i]->setChecked(initial.preventConflicts[i]);
        m_gaps[i] = new QCheckBox;
        // A category counts gaps only while its conflicts are prevented, so a gap box starts
        // checked only when both stored bits are set, and stays disabled while its conflict box is
        // clear; followPrevent and values() keep this rule.
        m_gaps[i]->setChecked(initial.countGaps[i] && initial.preventConflicts[i]);
        m_gaps[i]->setEnabled(initial.preventConflicts[i]);
        connect(m_prevent[i], &QCheckBox::toggled, this, [this, k] { followPrevent(k); });
        pLayout->addWidget(m_prevent[i]);
        gLayout->addWidget(m_gaps[i]);
    }
    pLayout->addStretch();
    gLayout->addStretch();
    // Needs m_resourceCategories from the Categories page, which is built first; it names each
    // pair of boxes and hides the pairs of categories without a name.
    followResourceNames();
    auto *masks = new QHBoxLayout;
    masks->addWidget(prevent);
    masks->addWidget(gaps);
    tLayout->addLayout(masks);
    tLayout->addStretch();
    return timetables;
}

QWidget *OptionsDialog::buildBookingsPage()
{
    const OptionsValues &initial = m_initial;
    auto *bookings = new QWidget;
    auto *bLayout = new QFormLayout(bookings);
    m_eventKind = new QComboBox;
    m_resourceKind = new QComboBox;
    for (int kind = 1; kind <= 3; ++kind) {
        // The names come from the data set's booking kinds, not from the Categories page being
        // edited, so renames there show here only after accepting and reopening; a kind without a
        // name is shown by its number.
        QString name = toQString(trim(listItem(m_d.bookingKinds.view(), kind)));
        if (name.isEmpty())
            name = QString::number(kind);
        m_eventKind->addItem(name, kind);
        m_resourceKind->addItem(name, kind);
    }
    // Stored kinds 1 to 3 map to indexes 0 to 2, and an out-of-range value is clamped first, so 0
    // selects kind 1. The item data carries the kind that values() reads back.
    m_eventKind->setCurrentIndex(std::clamp(initial.eventBookingKind, 1, 3) - 1);
    m_resourceKind->setCurrentIndex(std::clamp(initial.resourceBookingKind, 1, 3) - 1);
    bLayout->addRow(tr("Default booking type of events:"), m_eventKind);
    bLayout->addRow(tr("Default booking type of resources:"), m_resourceKind);
    m_occupied = new QCheckBox(tr("Bookings count as occupied cells"));
    m_occupied->setChecked(initial.bookingsOccupied);
    bLayout->addRow(m_occupied);
    return bookings;
}

QWidget *OptionsDialog::buildDisplayPage()
{
    const OptionsValues &initial = m_initial;
    auto *display = new QWidget;
    auto *dLayout = new QFormLayout(display);
    m_showMode = new QComboBox;
    m_showMode->addItems({tr("Codes [Code]"), tr("Names [Name]"), tr("Both [Code:Name]")});
    // Show modes 1 to 3 map to indexes 0 to 2, in the order of the three captions; values() adds 1
    // back.
    m_showMode->setCurrentIndex(std::clamp(initial.showMode, 1, 3) - 1);
    dLayout->addRow(tr("Default show mode:"), m_showMode);
    m_codeColors = new QCheckBox(tr("Draw codes in their own colours"));
    m_codeColors->setChecked(initial.useCodeColors);
    dLayout->addRow(m_codeColors);
    m_seats = new QCheckBox(tr("Show the SEATS of events (room capacities - requirements) in "
                               "the Events view"));
    m_seats->setChecked(initial.showSeats);
    dLayout->addRow(m_seats);
    m_undoBudget = new QSpinBox;
    m_undoBudget->setObjectName(QStringLiteral("undoBudget"));
    m_undoBudget->setRange(Settings::Preferences::MinUndoBudget,
                           Settings::Preferences::MaxUndoBudget);
    m_undoBudget->setSuffix(tr(" MB"));
    m_undoBudget->setValue(initial.undoBudget);
    m_undoBudget->setToolTip(tr("When the steps of Undo hold more, the oldest ones are dropped"));
    dLayout->addRow(tr("Memory for Undo:"), m_undoBudget);
    return display;
}

QWidget *OptionsDialog::buildWeeksPage()
{
    const WeekOptions &initial = m_initial.weeks;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *patterns = new QGroupBox(tr(" Week patterns for \"Allocate by pattern\" "));
    auto *pLayout = new QVBoxLayout(patterns);
    for (int p = 0; p < WeekPatternCount; ++p) {
        auto *box = new QCheckBox(toQString(weekPatternCaptions()[static_cast<std::size_t>(p)]));
        // Bit p of the stored mask checks box p; a mask of 5, for example, checks boxes 0 and 2,
        // and values() rebuilds the mask the same way.
        box->setChecked(initial.patterns & (1 << p));
        m_patterns[static_cast<std::size_t>(p)] = box;
        pLayout->addWidget(box);
    }
    layout->addWidget(patterns);
    m_autoTimetabling = new QCheckBox(tr("Schedule events automatically after allocating periods "
                                         "to weeks in Weeks view"));
    m_autoTimetabling->setChecked(initial.autoTimetabling);
    layout->addWidget(m_autoTimetabling);
    m_abovePlanned = new QCheckBox(tr("Allow allocations above PLANNED without asking"));
    m_abovePlanned->setChecked(initial.allowAbovePlanned);
    layout->addWidget(m_abovePlanned);
    layout->addStretch();
    return page;
}

QWidget *OptionsDialog::buildColoursPage()
{
    // m_colours is the working copy that the buttons edit and that values() returns; until then
    // the stored colours are untouched.
    m_colours = m_initial.colours;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_useColors = new QCheckBox(tr("Draw the views in these colours"));
    m_useColors->setChecked(m_initial.useColors);
    layout->addWidget(m_useColors);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Background")), 0, 1);
    grid->addWidget(new QLabel(tr("Text")), 0, 2);
    grid->addWidget(new QLabel(tr("Sample")), 0, 3);
    const auto &entries = viewColourEntries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const ViewColourEntry &e = entries[k];
        const int row = static_cast<int>(k) + 1;
        grid->addWidget(new QLabel(tr(e.caption)), row, 0);
        // Edits one colour field in place through a reference into m_colours. Cancelling the
        // colour dialog returns an invalid colour, which leaves the field and the samples as they
        // were.
        auto choose = [this, caption = QString::fromUtf8(e.caption)](std::int32_t &stored) {
            const QColor shown(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
            const QColor chosen = QColorDialog::getColor(shown, this, caption);
            if (chosen.isValid()) {
                // Packs red into the low byte, then green, then blue, the layout the reads above
                // and in showViewColours undo; red 64, green 128, blue 255 store (255 << 16) |
                // (128 << 8) | 64.
                stored = (chosen.blue() << 16) | (chosen.green() << 8) | chosen.red();
                showViewColours();
            }
        };
        auto *background = new QPushButton(tr("Background ..."));
        connect(background, &QPushButton::clicked, this,
                [this, choose, field = e.background] { choose(m_colours.*field); });
        m_backgrounds.push_back(background);
        grid->addWidget(background, row, 1);
        // A null is pushed for entries without a text colour, so that index k of m_backgrounds,
        // m_texts and m_colourSamples always matches entries[k].
        QPushButton *text = nullptr;
        if (e.text) {
            text = new QPushButton(tr("Text ..."));
            connect(text, &QPushButton::clicked, this,
                    [this, choose, field = e.text] { choose(m_colours.*field); });
            grid->addWidget(text, row, 2);
        }
        m_texts.push_back(text);
        auto *sample = new QLabel(tr(" Sample 123 "));
        sample->setAutoFillBackground(true);
        m_colourSamples.push_back(sample);
        grid->addWidget(sample, row, 3);
    }
    layout->addLayout(grid);
    m_restoreColours = new QPushButton(tr("Restore default colours"));
    connect(m_restoreColours, &QPushButton::clicked, this, [this] {
        // Replaces the whole working copy, every entry at once; the "Draw the views in these
        // colours" box keeps its state.
        m_colours = defaultViewColours();
        showViewColours();
    });
    layout->addWidget(m_restoreColours, 0, Qt::AlignLeft);
    layout->addStretch();
    showViewColours();
    return page;
}

// Repaints every sample from m_colours, the window colour as background and, where the entry has
// one, the text colour. It relies on sample k belonging to entries[k].
void OptionsDialog::showViewColours()
{
    const auto stored = [](std::int32_t c) {
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    };
    const auto &entries = viewColourEntries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        QPalette palette = m_colourSamples[k]->palette();
        palette.setColor(QPalette::Window, stored(m_colours.*entries[k].background));
        if (entries[k].text)
            palette.setColor(QPalette::WindowText, stored(m_colours.*entries[k].text));
        m_colourSamples[k]->setPalette(palette);
    }
}

// Unchecking prevention also unchecks and disables the gap box, so a category cannot count gaps
// for conflicts it does not prevent. Checking it again only enables the box.
void OptionsDialog::followPrevent(int k)
{
    const auto i = static_cast<std::size_t>(k);
    const bool on = m_prevent[i]->isChecked();
    m_gaps[i]->setEnabled(on);
    if (!on)
        m_gaps[i]->setChecked(false);
}

// With 40 weeks, 5 days and 8 bells, for example, it shows 1600 cells and hides the week rows from
// index 40 on. When any count is out of range it shows "-" and leaves the rows as they were last
// shown.
void OptionsDialog::followLimits()
{
    const int weeks = numberIn(m_weeks->text());
    const int days = numberIn(m_days->text());
    const int bells = numberIn(m_bells->text());
    // Only the ranges here: a size too small for what is stored is refused on Accept.
    const bool valid = weeks >= 1 && weeks <= weekCap(m_d) && days >= 1 && days <= dayCap(m_d) &&
                       bells >= 1 && bells <= bellCap(m_d);
    m_cells->setText(valid ? QString::number(weeks * days * bells) : tr("-"));
    if (!valid)
        return;
    const std::pair<QTableWidget *, int> shown[] = {
        {m_weekTable, weeks}, {m_dayTable, days}, {m_bellTable, bells}};
    for (const auto &[t, n] : shown)
        for (int row = 0; row < t->rowCount(); ++row)
            t->setRowHidden(row, row >= n);
}

// When the weeks are not aligned the first-day column is hidden and left as it is. Otherwise each
// row's first day is the previous row's first day plus seven days times that row's length, with an
// unreadable or smaller length counted as 1; if week 1 starts on 02.09 and has length 2, week 2
// starts on 16.09.
void OptionsDialog::followDates()
{
    const bool dated = m_dated->isChecked();
    m_firstDate->setEnabled(dated);
    m_weekTable->setColumnHidden(2, !dated);
    if (!dated)
        return;
    // Without the blocker, each setText would emit itemChanged; that signal only calls back for
    // column 1, but the blocker keeps any handler from running during the fill.
    QSignalBlocker quiet(m_weekTable);
    QDate first = m_firstDate->date();
    for (int row = 0; row < m_weekTable->rowCount(); ++row) {
        m_weekTable->item(row, 2)->setText(first.toString("dd.MM.yyyy"));
        first = first.addDays(7 * std::max(1, numberIn(text(m_weekTable, row, 1))));
    }
}

// A category whose name is blank or only spaces gets both of its boxes hidden; a named one shows
// its trimmed name on both.
void OptionsDialog::followResourceNames()
{
    for (int k = 1; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QString name = text(m_resourceCategories, k - 1, 1).trimmed();
        for (QCheckBox *box : {m_prevent[i], m_gaps[i]}) {
            box->setText(name);
            box->setVisible(!name.isEmpty());
        }
    }
}

QCheckBox *OptionsDialog::preventBox(int k) const
{
    // Returns null exactly for the categories that followResourceNames hides, judging by the
    // current table text, so callers get only boxes the user can see.
    return text(m_resourceCategories, k - 1, 1).trimmed().isEmpty()
               ? nullptr
               : m_prevent[static_cast<std::size_t>(k)];
}

QCheckBox *OptionsDialog::gapsBox(int k) const
{
    // Follows preventBox, so a gap box is returned only when its category's conflict box is.
    return preventBox(k) ? m_gaps[static_cast<std::size_t>(k)] : nullptr;
}

void OptionsDialog::showPage(OptionsPage page)
{
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

OptionsPage OptionsDialog::currentPage() const
{
    return static_cast<OptionsPage>(m_tabs->currentIndex());
}

OptionsValues OptionsDialog::values() const
{
    // The week, day and bell name rows are read in full below, hidden rows included, and
    // firstWeekDate keeps its stored value when the weeks are not aligned.
    OptionsValues v = m_initial; // categories without a box keep their bits
    v.file = m_filePages->values();

    CalendarValues &c = v.calendar;
    c.weeks = numberIn(m_weeks->text());
    c.days = numberIn(m_days->text());
    c.bells = numberIn(m_bells->text());
    c.dated = m_dated->isChecked();
    if (c.dated)
        c.firstWeekDate = serialOf(m_firstDate->date());
    for (std::size_t i = 0; i < c.weekRows.size(); ++i) {
        const int row = static_cast<int>(i);
        c.weekRows[i] = {bytes(m_weekTable, row, 0), numberIn(text(m_weekTable, row, 1))};
    }
    for (std::size_t i = 0; i < c.dayNames.size(); ++i)
        c.dayNames[i] = bytes(m_dayTable, static_cast<int>(i), 0);
    for (std::size_t i = 0; i < c.bellNames.size(); ++i)
        c.bellNames[i] = bytes(m_bellTable, static_cast<int>(i), 0);

    readCategoryTable(m_eventCategories, v.categories.events);
    readCategoryTable(m_resourceCategories, v.categories.resources);
    for (int k = 1; k <= 6; ++k)
        v.categories.bookingKinds[static_cast<std::size_t>(k)] = bytes(m_bookingKinds, k - 1, 0);

    for (int k = 1; k <= MaxCategories; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!preventBox(k))
            continue;
        v.preventConflicts[i] = m_prevent[i]->isChecked();
        // Forced false while prevention is off, the same rule followPrevent shows on screen, even
        // if the gap box was checked earlier.
        v.countGaps[i] = v.preventConflicts[i] && m_gaps[i]->isChecked();
    }
    v.blockLength = m_blockLength->value();
    v.eventBookingKind = m_eventKind->currentData().toInt();
    v.resourceBookingKind = m_resourceKind->currentData().toInt();
    v.bookingsOccupied = m_occupied->isChecked();
    // Index 0 to 2 back to show modes 1 to 3.
    v.showMode = m_showMode->currentIndex() + 1;
    v.useCodeColors = m_codeColors->isChecked();
    v.showSeats = m_seats->isChecked();
    v.undoBudget = m_undoBudget->value();
    v.weeks.patterns = 0;
    for (int p = 0; p < WeekPatternCount; ++p)
        if (m_patterns[static_cast<std::size_t>(p)]->isChecked())
            v.weeks.patterns |= 1 << p;
    v.weeks.autoTimetabling = m_autoTimetabling->isChecked();
    v.weeks.allowAbovePlanned = m_abovePlanned->isChecked();
    v.useColors = m_useColors->isChecked();
    v.colours = m_colours;
    return v;
}

// Validates the same values that values() returns to the caller. On a problem it switches to the
// page the problem names, warns through the prompter when one is set and otherwise in a message
// box, and keeps the dialog open.
void OptionsDialog::accept()
{
    const OptionsValues v = values();
    const OptionsProblem problem = validateOptions(m_d, v);
    if (!problem.message.empty()) {
        showPage(problem.page);
        if (m_prompter)
            m_prompter->warnDlg(problem.message);
        else
            QMessageBox::warning(this, windowTitle(), toQString(problem.message));
        return;
    }
    QDialog::accept();
}

// Returns false on Cancel with nothing applied. Otherwise it applies the accepted values and
// returns true; the page argument only chooses the tab shown first.
bool runOptionsDialog(Session &session, Prompter &prompter, Progress &progress, QWidget *parent,
                      OptionsPage page)
{
    ScheduleData &d = session.data;
    Settings &settings = session.settings;
    OptionsDialog dialog(d, readOptions(d, settings), parent);
    dialog.setPrompter(&prompter);
    dialog.showPage(page);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // applyOptions writes the values into the data set and the settings; its conflictsPossible
    // result decides whether the sweep below has to run.
    const OptionsApplied applied = applyOptions(d, settings, dialog.values());
    // A smaller budget drops the oldest steps at once.
    session.history.setBudget(undoBudgetBytes(settings.preferences.undoBudget));
    // Conflicts are settled through the prompter, with a clipboard available to the sweep and the
    // session's date. A status line appears only when the report found conflicts or manual room
    // overlaps.
    if (applied.conflictsPossible) {
        QtClipboard clipboard;
        PromptedSweep sweep(prompter, &clipboard);
        const ConflictReport report =
            settleConflicts(d, prompter, sweep, progress, session.clock.today());
        if (report.found > 0 || report.manualRoomOverlaps > 0)
            progress.status("Conflicts: " + sweepStatusText(report));
    }
    return true;
}

} // namespace quivra
