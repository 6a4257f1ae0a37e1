/*
 * Edits the block patterns of the weeks through a BlockSchedulingEditor, showing one week as a
 * grid of bells (rows) by days (columns) with one symbol per cell. Every button, list pick or
 * typed key changes the editor first and then calls refresh, which redraws the grid from the
 * editor. The week list, symbol list and grid are kept in step with one another. m_filling marks
 * the stretches where the dialog itself moves their current rows, so handlers that check it do not
 * take those moves as user picks. showBlockSchedulingDialog builds the editor, clipboard and
 * random source on the stack, runs the dialog modally, and writes back only on OK.
 */
#include "shell/dialogs/blockschedulingdialog.h"

#include "engine/calendar.h"
#include "engine/textutil.h"
#include "shell/platform/qtports.h"
#include "views/blockcolours.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {
namespace {

// The one colour per block symbol, shared by the symbol list and the grid cells so a symbol looks
// the same in both.
QColor symbolColour(char symbol)
{
    return blockSymbolColour(symbol);
}

} // namespace

// The editor and the three ports are held by reference and must outlive the dialog. Each widget is
// a child of the dialog, so Qt deletes it with the dialog.
TSlotDlg::TSlotDlg(BlockSchedulingEditor &editor, Prompter &prompter, Clipboard &clipboard,
                   Random &random, QWidget *parent)
    : QDialog(parent), m_editor(editor), m_prompter(prompter), m_clipboard(clipboard),
      m_random(random), m_weeks(new QListWidget(this)), m_symbols(new QListWidget(this)),
      m_grid(new QTableWidget(this)), m_status(new QLabel(this)),
      m_apply(new QCheckBox(QStringLiteral("Apply block scheduling "), this)),
      m_fromFile(new QPushButton(QStringLiteral("From file"), this))
{
    setObjectName("TSlotDlg");
    setWindowTitle(QStringLiteral("Block scheduling"));
    m_weeks->setObjectName("weekList");
    m_symbols->setObjectName("symbolList");
    m_grid->setObjectName("blockGrid");
    m_status->setObjectName("blockStatus");
    m_apply->setObjectName("applyBlocks");
    m_apply->setChecked(editor.applyBlocks());
    // Cells are never edited in place. A slot changes only through the symbol list or a key caught
    // by eventFilter, which is installed on the grid next.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_symbols->setMaximumWidth(60);
    m_weeks->setMaximumWidth(180);

    // Row 0 of the symbol list means no block, and row i+1 is BlockSymbols[i]. cellChosen and
    // symbolChosen both rely on this mapping.
    m_symbols->addItem(QStringLiteral("-"));
    for (const char c : BlockSymbols) {
        auto *item = new QListWidgetItem(QString(QChar(c)), m_symbols);
        item->setBackground(symbolColour(c));
    }

    auto *buttons = new QVBoxLayout;
    // Adds a button with its hint and click handler to the right-hand column. From file reuses the
    // button made in the initialiser list, kept in m_fromFile so refresh can enable or disable it;
    // every other caption gets a new button.
    const auto button = [&](const QString &caption, const QString &hint, auto slot) {
        auto *b =
            caption == QStringLiteral("From file") ? m_fromFile : new QPushButton(caption, this);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("Clear"), QStringLiteral("Clear the blocks from this week"), [this] {
        m_editor.clear();
        refresh();
    });
    button(QStringLiteral("Copy"), QStringLiteral("Copy block table in memory"), [this] {
        // Copy writes the current week's pattern to the clipboard as text and needs no redraw,
        // since nothing changes. Paste reads the clipboard text back into the same week.
        m_clipboard.setText(copyPattern(m_editor.data(), m_editor.patterns(), m_editor.week()));
    });
    button(QStringLiteral("Paste"), QStringLiteral("Copy block table from memory"), [this] {
        pastePattern(m_editor.data(), m_editor.patterns(), m_editor.week(), m_clipboard.text());
        refresh();
    });
    button(QStringLiteral("Random"), QStringLiteral("Create blocks randomly for this week"),
           [this] {
               // The grid is redrawn only when the editor's random returns true.
               if (m_editor.random(m_prompter, m_random))
                   refresh();
           });
    button(QStringLiteral("From file"),
           QStringLiteral("Create blocks from the current Quivra file"), [this] {
               std::string message;
               // A false return leaves the grid as it was. On success the grid is redrawn before
               // any message the editor left is shown.
               if (!m_editor.fromSchedule(m_prompter, message))
                   return;
               refresh();
               if (!message.empty())
                   m_prompter.infoDlg(message);
           });
    buttons->addStretch(1);
    buttons->addWidget(m_apply);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The switch goes into the editor at once. The settings take it only on OK, in
    // showBlockSchedulingDialog.
    connect(m_apply, &QCheckBox::toggled, this, [this](bool on) { m_editor.setApplyBlocks(on); });

    auto *middle = new QVBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_status);
    auto *row = new QHBoxLayout;
    row->addWidget(m_weeks);
    row->addWidget(m_symbols);
    row->addLayout(middle, 1);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(box);

    const ScheduleData &d = m_editor.data();
    // One entry per used week and at least one, so a data set with no weeks still offers week 1.
    // List row r is week r+1.
    for (int w = 1; w <= std::max(usedWeeks(d), 1); ++w)
        m_weeks->addItem(toQString(formatWeek(d, w, 6)));
    // A user's pick switches the editor to that week. Row moves made by refresh (m_filling) and
    // the -1 of an emptied list are ignored.
    connect(m_weeks, &QListWidget::currentRowChanged, this, [this](int week) {
        if (m_filling || week < 0)
            return;
        m_editor.setWeek(week + 1);
        refresh();
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, &TSlotDlg::cellChosen);
    connect(m_symbols, &QListWidget::itemClicked, this, &TSlotDlg::symbolChosen);
    resize(760, 420);
    refresh();
}

// Redraws the whole week from the editor. Day and bell counts are clamped to 0..MaxDays and
// 0..MaxBells. Items already in the grid are reused and only missing ones are created. The final
// cellChosen brings the symbol list and status line in line with the current cell.
void TSlotDlg::refresh()
{
    const ScheduleData &d = m_editor.data();
    const int days = std::clamp(usedDays(d), 0, MaxDays);
    const int bells = std::clamp(usedBells(d), 0, MaxBells);
    m_filling = true;
    m_weeks->setCurrentRow(m_editor.week() - 1);
    m_grid->setColumnCount(days);
    m_grid->setRowCount(bells);
    QStringList dayNames;
    for (int day = 1; day <= days; ++day)
        dayNames << toQString(listItem(d.dayNames, day));
    m_grid->setHorizontalHeaderLabels(dayNames);
    for (int bell = 1; bell <= bells; ++bell)
        for (int day = 1; day <= days; ++day) {
            const char c = m_editor.symbol(day, bell);
            auto *item = m_grid->item(bell - 1, day - 1);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                m_grid->setItem(bell - 1, day - 1, item);
            }
            item->setText(QString(QChar(c)));
            // An empty slot (NoBlock) gets the default brush and any other symbol its own colour.
            item->setBackground(c == NoBlock ? QBrush() : QBrush(symbolColour(c)));
        }
    m_fromFile->setEnabled(m_editor.canReadSchedule());
    m_filling = false;
    cellChosen();
}

// Moves the symbol list to the current cell's symbol and shows the editor's status for that slot;
// with no current cell (row or column -1) the status is cleared. For example, a symbol at index 2
// of BlockSymbols selects row 3, and one not in BlockSymbols selects row 0. m_filling is held
// meanwhile, and symbolChosen checks it.
void TSlotDlg::cellChosen()
{
    const int day = m_grid->currentColumn() + 1, bell = m_grid->currentRow() + 1;
    if (day < 1 || bell < 1) {
        m_status->clear();
        return;
    }
    const char c = m_editor.symbol(day, bell);
    const auto at = BlockSymbols.find(c);
    m_filling = true;
    m_symbols->setCurrentRow(at == std::string_view::npos ? 0 : static_cast<int>(at) + 1);
    m_filling = false;
    m_status->setText(toQString(m_editor.status(day, bell)));
}

// Writes the chosen symbol into the current cell: row 0 gives NoBlock and row r gives
// BlockSymbols[r-1]. Nothing happens without a current cell, without a current symbol row, or
// while m_filling is set.
void TSlotDlg::symbolChosen()
{
    const int day = m_grid->currentColumn() + 1, bell = m_grid->currentRow() + 1;
    const int row = m_symbols->currentRow();
    if (m_filling || day < 1 || bell < 1 || row < 0)
        return;
    m_editor.setSymbol(day, bell,
                       row == 0 ? NoBlock : BlockSymbols[static_cast<std::size_t>(row - 1)]);
    refresh();
}

bool TSlotDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A symbol typed on the grid goes into the selected slot, in upper case.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Only a single ASCII letter, digit or '-' is taken, upper-cased (typing 'a' stores 'A').
        // Any other key, such as an arrow or Tab, goes on to the grid, so the grid can still be
        // navigated.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text[0].unicode() < 128 &&
            (text[0].isLetterOrNumber() || text[0] == QChar('-'))) {
            const int day = m_grid->currentColumn() + 1, bell = m_grid->currentRow() + 1;
            m_editor.setSymbol(day, bell, static_cast<char>(text[0].toUpper().unicode()));
            refresh();
            // Returning true consumes the key, so the grid does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void showBlockSchedulingDialog(ViewHost &host, QWidget *parent)
{
    Settings &settings = host.settings();
    // The editor works on the host's data and the settings' slot patterns, starting on the host's
    // active week.
    BlockSchedulingEditor editor(host.data(), settings.slotPatterns, host.activeWeek(),
                                 settings.preferences.slotTimetables);
    QtClipboard clipboard;
    // The seed is the current time in milliseconds cut to 32 bits, so each opening draws
    // differently.
    Random random(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    TSlotDlg dialog(editor, host.prompter(), clipboard, random, parent);
    // Any result but OK, closing the window included, calls the editor's cancel and leaves the
    // host as it was.
    if (dialog.exec() != QDialog::Accepted) {
        editor.cancel();
        return;
    }
    // On OK the switch becomes the preference, the host moves to the week the dialog ended on, and
    // dataChanged lets the views redraw.
    settings.preferences.slotTimetables = editor.applyBlocks();
    host.setActiveWeek(editor.week());
    host.dataChanged();
}

} // namespace quivra
