/*
 * Builds the modal dialog for picking rooms for timetable slots by hand, and the function that
 * opens it. TRoomsDlg holds no scheduling logic of its own: each button, list and week box calls
 * one RoomsDialogState operation and then refresh(). refresh() rebuilds the title, usage text,
 * week boxes, slot list, room offers and button states from that state. showRoomsDialog opens the
 * state first, shows the dialog only when opening succeeds, and tells the host its data changed
 * once the dialog has been destroyed.
 */
#include "shell/dialogs/roomsdialog.h"

#include "engine/calendar.h"
#include "views/qtext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quivra {

TRoomsDlg::TRoomsDlg(RoomsDialogState &state, QWidget *parent)
    : QDialog(parent), m_state(state), m_slots(new QListWidget(this)),
      m_rooms(new QListWidget(this)), m_roomsTitle(new QLabel(this)), m_usage(new QLabel(this)),
      m_firstWeek(new QComboBox(this)), m_lastWeek(new QComboBox(this))
{
    // button() looks the buttons up by these object names, so renaming one breaks that lookup.
    setObjectName("TRoomsDlg");
    m_slots->setObjectName("slots");
    m_rooms->setObjectName("rooms");
    m_firstWeek->setObjectName("firstWeek");
    m_lastWeek->setObjectName("lastWeek");

    auto *weeks = new QHBoxLayout;
    weeks->addWidget(new QLabel(QStringLiteral("First included week:"), this));
    weeks->addWidget(m_firstWeek);
    weeks->addSpacing(12);
    weeks->addWidget(new QLabel(QStringLiteral("Last included week:"), this));
    weeks->addWidget(m_lastWeek);
    weeks->addStretch();
    weeks->addWidget(m_usage);

    auto *buttons = new QVBoxLayout;
    // The lambda captures `buttons` by reference, which is fine because it is only called inside
    // this constructor. Auto-default is switched off so that no button becomes the dialog's
    // default for the Enter key.
    const auto add = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *assign = add("assign", "&Assign room", "Give the chosen slot the chosen room");
    QPushButton *clear = add("clear", "C&lear room", "Take the room from the chosen slot");
    QPushButton *copy = add("copy", "Co&py this room to ...", "Give the room to other slots");
    buttons->addSpacing(12);
    QPushButton *capacity = add("capacity", "Ca&pacity",
                                "Compact the list: events that use one room everywhere "
                                "get it as a room resource");
    QPushButton *imitate =
        add("imitate", "&Imitate", "Assign rooms automatically based on previous selections");
    QPushButton *categories = add("categories", "Include event &categories",
                                  "Choose the event categories this list includes");
    QPushButton *clearAll = add("clearAll", "Clear all rooms", "Take every room chosen here");
    buttons->addStretch();
    QPushButton *close = add("close", "Close", "Close this dialog");

    auto *roomsColumn = new QVBoxLayout;
    roomsColumn->addWidget(m_roomsTitle);
    roomsColumn->addWidget(m_rooms);

    // Row 0 holds the week boxes across all three columns. Row 1 holds the slots, the rooms and
    // the buttons, and spare width is shared 3 to 2 between the slot list and the room list, for
    // example 300 and 200 of 500 pixels.
    auto *grid = new QGridLayout(this);
    grid->addLayout(weeks, 0, 0, 1, 3);
    grid->addWidget(m_slots, 1, 0);
    grid->addLayout(roomsColumn, 1, 1);
    grid->addLayout(buttons, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // refresh() blocks this signal while it refills the list, and m_refreshing is a second guard.
    // Together they keep a programmatic row change from reaching the state as a new choice.
    connect(m_slots, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_refreshing)
            return;
        m_state.choose(row);
        refresh();
    });
    // Activating a room, by double-click or Enter, does the same as the Assign button.
    connect(m_rooms, &QListWidget::itemActivated, this, [this] { assignChosenRoom(); });
    connect(assign, &QPushButton::clicked, this, [this] { assignChosenRoom(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_state.clearCurrent();
        refresh();
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        m_state.copyRoom();
        refresh();
    });
    connect(capacity, &QPushButton::clicked, this, [this] {
        m_state.compact();
        refresh();
    });
    connect(imitate, &QPushButton::clicked, this, [this] {
        m_state.imitate();
        refresh();
    });
    connect(categories, &QPushButton::clicked, this, [this] {
        m_state.chooseCategories();
        refresh();
    });
    connect(clearAll, &QPushButton::clicked, this, [this] {
        m_state.clearAll();
        refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires only when the user makes a choice, so the setCurrentIndex calls in refresh()
    // do not come back here.
    connect(m_firstWeek, &QComboBox::activated, this, [this] { weeksChosen(true); });
    connect(m_lastWeek, &QComboBox::activated, this, [this] { weeksChosen(false); });

    resize(960, 600);
    // The first refresh fills every widget, so the state must already be open.
    refresh();
}

QPushButton *TRoomsDlg::button(const char *name) const
{
    // findChild returns nullptr for a name that matches no button.
    return findChild<QPushButton *>(QString::fromLatin1(name));
}

void TRoomsDlg::refresh()
{
    m_refreshing = true;
    setWindowTitle(toQString(m_state.caption()));
    m_usage->setText(toQString(m_state.usageText()));

    const int weeks = m_state.weeksInUse();
    const WeekSpan span = m_state.weeks();
    // Each box is refilled only when the number of weeks in use has changed, with signals blocked.
    // For example, with 5 weeks and a span of 2..4, each box holds the labels of weeks 1..5, and
    // the current indexes become 1 and 3.
    for (QComboBox *box : {m_firstWeek, m_lastWeek}) {
        const QSignalBlocker block(box);
        if (box->count() != weeks) {
            box->clear();
            for (int w = 1; w <= weeks; ++w)
                box->addItem(toQString(m_state.weekLabel(w)));
        }
    }
    m_firstWeek->setCurrentIndex(span.first - 1);
    m_lastWeek->setCurrentIndex(span.last - 1);

    {
        // The slot list is rebuilt on every redraw. A current() of -1 leaves no row selected.
        const QSignalBlocker block(m_slots);
        m_slots->clear();
        for (const RoomSlotLine &line : m_state.lines())
            m_slots->addItem(toQString(line.text));
        m_slots->setCurrentRow(m_state.current());
    }
    m_roomsTitle->setText(toQString(m_state.offersTitle()));
    m_rooms->clear();
    for (const RoomOffer &offer : m_state.offers())
        m_rooms->addItem(toQString(offer.text));
    // The first offer is preselected so that Assign and activation have a target.
    if (m_rooms->count() > 0)
        m_rooms->setCurrentRow(0);

    // Assign needs a chosen slot and at least one offer. Clear and Copy also need the chosen
    // slot's room to be nonzero.
    const bool chosen = m_state.current() >= 0;
    const bool hasRoom =
        chosen && m_state.lines()[static_cast<std::size_t>(m_state.current())].triple.room != 0;
    button("assign")->setEnabled(chosen && m_rooms->count() > 0);
    button("clear")->setEnabled(hasRoom);
    button("copy")->setEnabled(hasRoom);
    m_refreshing = false;
}

void TRoomsDlg::assignChosenRoom()
{
    const int row = m_rooms->currentRow();
    // List rows match offers() one to one because refresh() fills the list from it in order. The
    // bounds check covers a list with no current row, which reports -1.
    if (row < 0 || row >= static_cast<int>(m_state.offers().size()))
        return;
    m_state.assign(m_state.offers()[static_cast<std::size_t>(row)].room);
    refresh();
}

void TRoomsDlg::weeksChosen(bool firstMoved)
{
    // Box indexes are 0-based and weeks are 1-based. If the first week is moved to 6 while the
    // last is 4, the span becomes 6..6. If the last week is moved to 2 while the first is 3, the
    // span becomes 2..2.
    int first = m_firstWeek->currentIndex() + 1;
    int last = m_lastWeek->currentIndex() + 1;
    if (last < first) { // the box just moved wins
        if (firstMoved)
            last = first;
        else
            first = last;
    }
    m_state.setWeeks(first, last);
    refresh();
}

void showRoomsDialog(ViewHost &host, RoomsDialogMemory &memory, QWidget *parent)
{
    RoomsDialogState state(host.data(), host.prompter(), memory);
    // When open() returns false, no dialog is shown and the host is not told of any change.
    if (!state.open())
        return;
    {
        // The dialog is scoped so that it is destroyed before dataChanged runs, while `state` is
        // still alive.
        TRoomsDlg dialog(state, parent);
        dialog.exec();
    }
    // Opening already cleans up and extends the list, so the room timetables may differ.
    host.dataChanged();
}

} // namespace quivra
