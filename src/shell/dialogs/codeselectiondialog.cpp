/*
 * Lets the user check a set of codes, with all state held in a CodeSelection: the listed codes,
 * their checks, categories, lock states, mask and the range used by the context menu. Most
 * controls call a CodeSelection method and then refresh, which copies checks, strike-through and
 * counts back into the widgets. A single code's checkbox updates only the panels. m_updating is
 * set while refresh writes check states, so the itemChanged signals this causes are not fed back
 * into the selection. pickCodesInDialog runs the dialog modally and returns chosen() on OK, or
 * nullopt otherwise.
 */
#include "shell/dialogs/codeselectiondialog.h"

#include "commands/codelistrow.h"
#include "engine/codetable.h"
#include "shell/platform/helpwindow.h"
#include "shell/platform/qtdialogs.h"
#include "ui/helptopics.h"
#include "ui/prompter.h"
#include "views/qtext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

// autoDefault is off so that Enter reaches OK rather than whichever command button last had focus.
QPushButton *addButton(QGridLayout *grid, int row, int column, const char *caption,
                       const char *hint, const char *name)
{
    auto *button = new QPushButton(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(hint));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    grid->addWidget(button, row, column);
    return button;
}

} // namespace

CodeSelectionDialog::CodeSelectionDialog(const ScheduleData &d, const CodePickRequest &request,
                                         Dialogs &ask, QWidget *parent)
    : QDialog(parent), m_selection(d, request), m_ask(ask)
{
    setObjectName(QStringLiteral("codePicker"));
    // An empty request caption gives a general window title. The label below shows the caption as
    // given, so it is empty in that case.
    setWindowTitle(request.caption.empty() ? QStringLiteral("Select events or resources")
                                           : toQString(request.caption));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(toQString(request.caption), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);

    // The code list first: it is the dialog's main list.
    auto *right = new QVBoxLayout;
    m_codes = new QListWidget(this);
    m_codes->setObjectName(QStringLiteral("codeList"));
    m_codes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_codes->setContextMenuPolicy(Qt::CustomContextMenu);
    m_codes->setMinimumWidth(420);
    // First pass: for each field, the widest cell over all rows, so lineText can pad every line to
    // shared column widths. The width vector grows to the longest cell vector met.
    for (int row = 0; row < m_selection.size(); ++row) {
        const std::vector<std::string> cells = lineCells(row);
        m_widths.resize(std::max(m_widths.size(), cells.size()));
        for (std::size_t f = 0; f < cells.size(); ++f)
            m_widths[f] = std::max(m_widths[f], cells[f].size());
    }
    for (int row = 0; row < m_selection.size(); ++row) {
        const CodeId c = m_selection.codes()[static_cast<std::size_t>(row)];
        // Second pass: one checkable line per code in the selection's order, so list row r is
        // always selection row r.
        auto *item = new QListWidgetItem(lineText(row), m_codes);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setToolTip(toQString(codeListRowHint(d, c)));
        // Locked events are struck through from the start. refresh repeats this each time.
        if (isLockedCode(d, c) && d.codes[c].isEvent()) {
            QFont font = m_codes->font();
            font.setStrikeOut(true);
            item->setFont(font);
        }
    }
    right->addWidget(m_codes, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countPanel"));
    right->addWidget(m_count);
    m_selected = new QLabel(this);
    m_selected->setObjectName(QStringLiteral("selectedPanel"));
    right->addWidget(m_selected);
    m_gauge = new QProgressBar(this);
    m_gauge->setTextVisible(false);
    right->addWidget(m_gauge);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Categories:"), this));
    m_categories = new QListWidget(this);
    m_categories->setObjectName(QStringLiteral("categoryList"));
    m_categories->setToolTip(QStringLiteral("Select codes by categories"));
    for (const CodeSelection::Category &cat : m_selection.categories()) {
        auto *item = new QListWidgetItem(toQString(cat.label), m_categories);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    left->addWidget(m_categories, 1);
    // A picker for one category only: that category is the list, checked and fixed.
    m_categories->setEnabled(!m_selection.categoryFixed());

    auto *grid = new QGridLayout;
    QPushButton *all = addButton(grid, 0, 0, "All", "Check all items", "allButton");
    QPushButton *clear = addButton(grid, 0, 1, "Clear", "Uncheck all items", "clearButton");
    QPushButton *invert = addButton(grid, 1, 0, "Invert", "Invert all checkmarks", "invertButton");
    QPushButton *mask = addButton(grid, 1, 1, "Mask", "Select items with mask", "maskButton");
    QPushButton *links = addButton(grid, 2, 0, "Links", "Check items by links", "linksButton");
    QPushButton *info = addButton(grid, 2, 1, "Info", "Show info of the active item", "infoButton");
    QPushButton *fields =
        addButton(grid, 3, 0, "Fields", "Display more or less fields", "fieldsButton");
    QPushButton *lock = addButton(grid, 3, 1, "Lock", "Lock or unlock events", "lockButton");
    // Lock shows only when the selection allows locking. Links is disabled when no code has links
    // to offer.
    lock->setVisible(m_selection.canLock());
    links->setEnabled(!m_selection.linkCandidates().empty());
    left->addLayout(grid);

    // The lock-state choice, for events when any is locked.
    if (m_selection.listsEvents() && m_selection.lockedCount() > 0) {
        left->addWidget(new QLabel(QStringLiteral("Select events "), this));
        m_lockState = new QComboBox(this);
        m_lockState->setObjectName(QStringLiteral("lockState"));
        m_lockState->setToolTip(QStringLiteral("Select locked, unlocked or all events"));
        m_lockState->addItem(QStringLiteral("Locked (%1)").arg(m_selection.lockedCount()));
        m_lockState->addItem(QStringLiteral("Unlocked (%1)").arg(m_selection.unlockedCount()));
        m_lockState->addItem(QStringLiteral("All events (%1)")
                                 .arg(m_selection.lockedCount() + m_selection.unlockedCount()));
        m_lockState->setCurrentIndex(2);
        connect(m_lockState, &QComboBox::activated, this, [this](int index) {
            const LockFilter filters[] = {LockFilter::Locked, LockFilter::Unlocked,
                                          LockFilter::All};
            // Index 0, 1 and 2 map to Locked, Unlocked and All. The clamp keeps any other index
            // inside the array.
            m_selection.selectByLock(filters[std::clamp(index, 0, 2)]);
            refresh();
        });
        left->addWidget(m_lockState);
    }

    left->addWidget(new QLabel(QStringLiteral("Sums of the selected periods:"), this));
    m_sums = new QLabel(this);
    m_sums->setObjectName(QStringLiteral("sumsPanel"));
    m_sums->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    left->addWidget(m_sums);
    left->addStretch();

    body->addLayout(left);
    body->addLayout(right, 1);
    QDialogButtonBox *okCancelHelp = okCancel(*this);
    addHelpButton(okCancelHelp, HelpTopic::CodeSelection);
    layout->addWidget(okCancelHelp);

    connect(all, &QPushButton::clicked, this, [this] {
        m_selection.checkAll();
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_selection.clearAll();
        refresh();
    });
    connect(invert, &QPushButton::clicked, this, [this] {
        m_selection.invert();
        refresh();
    });
    connect(mask, &QPushButton::clicked, this, &CodeSelectionDialog::askMask);
    connect(links, &QPushButton::clicked, this, &CodeSelectionDialog::askLinks);
    connect(info, &QPushButton::clicked, this, &CodeSelectionDialog::showInfo);
    connect(fields, &QPushButton::clicked, this, &CodeSelectionDialog::toggleFields);
    // Lock or unlock events: the four ways, offered under the button.
    connect(lock, &QPushButton::clicked, this, [this, lock] {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("lockChoice"));
        menu.setToolTipsVisible(true);
        // LockOperations is a '$'-separated list of captions, and the i-th caption maps to
        // LockOperation value i+1. Each way is disabled when lockTargets finds no event for it.
        const QStringList ways = QString::fromLatin1(LockOperations).split('$', Qt::SkipEmptyParts);
        for (int i = 0; i < ways.size(); ++i) {
            const auto op = static_cast<LockOperation>(i + 1);
            QAction *a = menu.addAction(ways[i]);
            a->setEnabled(!m_selection.lockTargets(op).empty());
            connect(a, &QAction::triggered, this, [this, op] {
                m_selection.lock(op);
                refresh();
            });
        }
        // The menu opens just below the button's left edge.
        menu.exec(lock->mapToGlobal(QPoint(0, lock->height())));
    });
    connect(m_codes, &QListWidget::itemChanged, this, &CodeSelectionDialog::onCodeItemChanged);
    connect(m_categories, &QListWidget::itemChanged, this,
            &CodeSelectionDialog::onCategoryItemChanged);
    connect(m_codes, &QWidget::customContextMenuRequested, this,
            &CodeSelectionDialog::showListMenu);

    // The first line is made current so that Info and the context menu have a line to act on.
    if (m_codes->count() > 0)
        m_codes->setCurrentRow(0);
    refresh();
    resize(900, 560);
}

// The fields of a line from the code on (the list position is the line itself): all of them,
// or only code, name and category. Each field is padded to the widest of its column.
std::vector<std::string> CodeSelectionDialog::lineCells(int row) const
{
    const ScheduleData &d = m_selection.data();
    const CodeId c = m_selection.codes()[static_cast<std::size_t>(row)];
    const CodeKind kind = d.codes[c].isEvent() ? CodeKind::Event : CodeKind::Resource;
    // cells is indexed by ListField up to Resources. A field not listed for the code's kind stays
    // empty in every row, so its width stays 0 and lineText drops the column. codeListCell is
    // given row+1 as the line's number.
    std::vector<std::string> cells(static_cast<std::size_t>(ListField::Resources) + 1);
    for (const ListField field : codeListFields(d, kind)) {
        if (field == ListField::Number || field == ListField::Left)
            continue;
        cells[static_cast<std::size_t>(field)] = codeListCell(d, c, row + 1, field);
    }
    return cells;
}

// Joins the padded cells up to Category, or up to Resources when all fields are on, with two
// spaces between columns. Fields from Planned to Seats are numbers and are padded on the left, the
// others on the right. With width 5, "12" becomes "   12" in a number field and "12   " in a text
// field. Trailing spaces are cut at the end.
QString CodeSelectionDialog::lineText(int row) const
{
    const std::vector<std::string> cells = lineCells(row);
    const auto last =
        static_cast<std::size_t>(m_allFields ? ListField::Resources : ListField::Category);
    std::string text;
    for (std::size_t f = 0; f <= last && f < cells.size(); ++f) {
        const std::size_t width = f < m_widths.size() ? m_widths[f] : 0;
        // A column of width 0 is empty on every line, so it is skipped, separator included.
        if (width == 0)
            continue;
        std::string cell = cells[f];
        const bool number = f >= static_cast<std::size_t>(ListField::Planned) &&
                            f <= static_cast<std::size_t>(ListField::Seats);
        if (cell.size() < width)
            cell.insert(number ? 0 : cell.size(), width - cell.size(), ' ');
        if (!text.empty())
            text += "  ";
        text += cell;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return toQString(text);
}

// Sets each line's check and strike-through, the lock counts and the category checks from the
// selection, then the panels. Strike-through is recomputed each time because Lock changes which
// events are locked.
void CodeSelectionDialog::refresh()
{
    m_updating = true;
    const ScheduleData &d = m_selection.data();
    for (int row = 0; row < m_codes->count(); ++row) {
        QListWidgetItem *item = m_codes->item(row);
        item->setCheckState(m_selection.isChecked(row) ? Qt::Checked : Qt::Unchecked);
        // A locked event is struck through, also once the Lock button changed it.
        const CodeId c = m_selection.codes()[static_cast<std::size_t>(row)];
        QFont font = m_codes->font();
        font.setStrikeOut(d.codes[c].isEvent() && isLockedCode(d, c));
        item->setFont(font);
    }
    if (m_lockState) {
        m_lockState->setItemText(0, QStringLiteral("Locked (%1)").arg(m_selection.lockedCount()));
        m_lockState->setItemText(1,
                                 QStringLiteral("Unlocked (%1)").arg(m_selection.unlockedCount()));
    }
    const auto &cats = m_selection.categories();
    // Category row i is categories()[i], as the constructor built them in that order.
    for (int i = 0; i < m_categories->count(); ++i)
        m_categories->item(i)->setCheckState(
            cats[static_cast<std::size_t>(i)].checked ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
    updatePanels();
}

void CodeSelectionDialog::updatePanels()
{
    // The gauge's maximum is at least 1, so an empty list still gives a valid range. Its value is
    // the number of checked codes.
    m_count->setText(toQString(m_selection.countText()));
    m_selected->setText(toQString(m_selection.selectedText()));
    m_gauge->setRange(0, std::max(1, m_selection.size()));
    m_gauge->setValue(m_selection.checkedCount());
    m_sums->setText(toQString(m_selection.sumsText()));
}

// A user's check changes only that code, and the line already shows it, so only the panels are
// redone.
void CodeSelectionDialog::onCodeItemChanged(QListWidgetItem *item)
{
    if (m_updating)
        return;
    m_selection.setChecked(m_codes->row(item), item->checkState() == Qt::Checked);
    updatePanels();
}

// A category check can change many codes at once, so the whole list is refreshed.
void CodeSelectionDialog::onCategoryItemChanged(QListWidgetItem *item)
{
    if (m_updating)
        return;
    m_selection.setCategoryChecked(m_categories->row(item), item->checkState() == Qt::Checked);
    refresh();
}

void CodeSelectionDialog::applyMask(const QString &mask)
{
    m_selection.applyMask(fromQString(mask));
    refresh();
}

void CodeSelectionDialog::addLinked(const std::vector<CodeId> &others)
{
    m_selection.addLinked(others);
    refresh();
}

// Asks for a mask of up to SelectionMaskLength characters, starting from the current mask. With no
// answer, as on Cancel, the selection stays as it was.
void CodeSelectionDialog::askMask()
{
    Prompter p(m_ask);
    const auto answer =
        p.input("Select with mask",
                "Input mask for selected codes (use \"?\" as wildcard):", m_selection.mask(),
                SelectionMaskLength);
    if (answer)
        applyMask(toQString(*answer));
}

// Offers the link candidates in a modal list, numbered from 1 and all unchecked. On OK the checked
// ones, in candidate order, go to addLinked; Cancel changes nothing. The prompt calls them
// resources when events are listed and events otherwise.
void CodeSelectionDialog::askLinks()
{
    const std::vector<CodeId> candidates = m_selection.linkCandidates();
    if (candidates.empty())
        return;
    const ScheduleData &d = m_selection.data();
    const bool events = m_selection.listsEvents();
    const QString other = events ? QStringLiteral("resources") : QStringLiteral("events");
    const QString own = events ? QStringLiteral("events") : QStringLiteral("resources");

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("linkPicker"));
    dialog.setWindowTitle(QStringLiteral("Select one or more %1").arg(other));
    auto *layout = new QVBoxLayout(&dialog);
    // .arg(other, own) fills %1 (in both places) and %2, and the next .arg fills %3 with the
    // checked count.
    auto *text = new QLabel(QStringLiteral("Select one or more %1 from the list below.\n"
                                           "All %2 linked to the selected %1 will\n"
                                           "be added to the current selection (of %3 codes).")
                                .arg(other, own)
                                .arg(m_selection.checkedCount()),
                            &dialog);
    layout->addWidget(text);
    auto *list = new QListWidget(&dialog);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("%1: %2").arg(i + 1).arg(toQString(
                                             formatCode(d, candidates[i], ShowCodeAndName))),
                                         list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(list, 1);
    layout->addWidget(okCancel(dialog));
    dialog.resize(420, 480);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<CodeId> chosen;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            chosen.push_back(candidates[static_cast<std::size_t>(i)]);
    }
    addLinked(chosen);
}

// The information of the current line's code, to read only: editing a code while the dialog
// lists it would leave the list stale.
void CodeSelectionDialog::showInfo()
{
    const int row = m_codes->currentRow();
    if (row < 0 || row >= m_selection.size())
        return;
    const ScheduleData &d = m_selection.data();
    const CodeId c = m_selection.codes()[static_cast<std::size_t>(row)];
    // The caption is the code with its name, and the text is the same hint the line carries as its
    // tooltip, shown through the Dialogs port.
    MessageRequest request;
    request.caption = formatCode(d, c, ShowCodeAndName);
    request.text = codeListRowHint(d, c);
    m_ask.message(request);
}

// Switches between the short and the full set of fields and rewrites every line. Widths need no
// recount, since m_widths covers all fields, and check states are untouched.
void CodeSelectionDialog::toggleFields()
{
    m_allFields = !m_allFields;
    for (int row = 0; row < m_codes->count(); ++row)
        m_codes->item(row)->setText(lineText(row));
}

// Context menu for range checking. The current row, not the one under the pointer, can become the
// first or last of the range, and the range can be checked or unchecked. Captions name the codes
// at the range ends once set (>= 0), and the range size. Actions needing a current row or a
// non-empty range are disabled.
void CodeSelectionDialog::showListMenu(const QPoint &at)
{
    const int row = m_codes->currentRow();
    const auto codeOf = [&](int r) {
        return toQString(
            m_selection.data().codes[m_selection.codes()[static_cast<std::size_t>(r)]].code.view());
    };
    QMenu menu(this);
    const int first = m_selection.rangeFirst(), last = m_selection.rangeLast();
    QAction *setFirst = menu.addAction(
        first >= 0 ? QStringLiteral("Select the first item (\"%1\")").arg(codeOf(first))
                   : QStringLiteral("Select the first item"));
    QAction *setLast =
        menu.addAction(last >= 0 ? QStringLiteral("Select the last item (\"%1\")").arg(codeOf(last))
                                 : QStringLiteral("Select the last item"));
    menu.addSeparator();
    const int n = m_selection.rangeSize();
    QAction *check =
        menu.addAction(n > 0 ? QStringLiteral("Check %1 items in selected range").arg(n)
                             : QStringLiteral("Check items in selected range"));
    QAction *uncheck =
        menu.addAction(n > 0 ? QStringLiteral("Uncheck %1 items in selected range").arg(n)
                             : QStringLiteral("Uncheck items in selected range"));
    setFirst->setEnabled(row >= 0);
    setLast->setEnabled(row >= 0);
    check->setEnabled(n > 0);
    uncheck->setEnabled(n > 0);
    QAction *chosen = menu.exec(m_codes->viewport()->mapToGlobal(at));
    if (chosen == setFirst)
        m_selection.setRangeFirst(row);
    else if (chosen == setLast)
        m_selection.setRangeLast(row);
    else if (chosen == check || chosen == uncheck)
        m_selection.checkRange(chosen == check);
    // The lists are redrawn after the menu closes, whether or not an action was chosen.
    refresh();
}

// Returns the checked codes on OK, and nullopt on Cancel or close.
std::optional<std::vector<CodeId>> pickCodesInDialog(const ScheduleData &d,
                                                     const CodePickRequest &request, Dialogs &ask,
                                                     QWidget *parent)
{
    CodeSelectionDialog dialog(d, request, ask, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace quivra
