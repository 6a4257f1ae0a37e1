/*
 * Implements the Rules window and its form for a single rule. TRulesDlg lists the rules of a
 * RulesEditor, filtered by kind, code and category, and turns each button into one editor call
 * followed by refill(). Add and Edit open a TRuleFormDlg, whose accept callback hands the finished
 * rule to the editor. The form loads every Rule field into widgets and enables only the fields the
 * chosen kind uses. On OK it rebuilds a Rule and stays open while parsing reports a problem or the
 * callback refuses. Only OK on the window applies the editor to the data, and runRulesWindow
 * notifies the host only when the rule list actually differs.
 */
#include "shell/dialogs/rulesdialog.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/rules.h"
#include "engine/textutil.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quivra {

namespace {

// The limits counted in days; the others count periods or bells.
bool countsDays(RuleKind kind)
{
    // kindChanged uses this to pick the first limit's maximum: the calendar's days for these
    // kinds, and bells for all other kinds.
    return kind == RuleKind::DaysPerWeek || kind == RuleKind::EarlyStart ||
           kind == RuleKind::DaysApart;
}

QSpinBox *limitBox(QWidget *parent)
{
    // The lowest value, RuleNoLimit, is shown as "none". kindChanged sets the maximum later for
    // each kind.
    auto *box = new QSpinBox(parent);
    box->setMinimum(RuleNoLimit);
    box->setSpecialValueText(QStringLiteral("none"));
    return box;
}

// Each scope name's combo item carries its position plus 1, and that number is matched against
// RuleScope.
const char *const ScopeNames[] = {"One code", "Codes listed", "Category", "Events with"};

// Numbers low..high separated by blanks ("2 1 1"); a message naming what is wrong otherwise.
std::vector<int> numbersFromText(const QString &text, int low, int high, const char *what,
                                 std::string &problem)
{
    // Parsing stops at the first bad word and returns an empty vector with `problem` set, so a
    // partly valid text yields nothing. For example, "2 x" with a range of 1..8 gives {} and a
    // message quoting "x". A blank text yields {} and leaves `problem` untouched.
    std::vector<int> numbers;
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = word.toInt(&ok);
        if (!ok || n < low || n > high) {
            problem = std::string(what) + " are numbers from " + std::to_string(low) + " to " +
                      std::to_string(high) + " separated by spaces, not \"" + fromQString(word) +
                      "\".";
            return {};
        }
        numbers.push_back(n);
    }
    return numbers;
}

QString numbersText(const std::vector<int> &numbers)
{
    // This reverses numbersFromText: {2, 1, 1} becomes "2 1 1", and an empty vector becomes an
    // empty text.
    QStringList words;
    for (const int n : numbers)
        words << QString::number(n);
    return words.join(' ');
}

} // namespace

TRuleFormDlg::TRuleFormDlg(ScheduleData &d, Prompter &p, const Rule &rule,
                           std::function<bool(const Rule &)> accept, QWidget *parent)
    : QDialog(parent), m_d(d), m_p(p), m_base(rule), m_accept(std::move(accept)),
      m_kind(new QComboBox(this)), m_hard(new QCheckBox(QStringLiteral("&Hard rule"), this)),
      m_enabled(new QCheckBox(QStringLiteral("E&nabled"), this)), m_weight(new QSpinBox(this)),
      m_scope(new QComboBox(this)), m_codes(new QLineEdit(this)), m_category(new QSpinBox(this)),
      m_firstWeek(new QSpinBox(this)), m_lastWeek(new QSpinBox(this)), m_a(limitBox(this)),
      m_b(limitBox(this)), m_fromBell(new QSpinBox(this)), m_toBell(new QSpinBox(this)),
      m_startsOnly(new QCheckBox(QStringLiteral("Block &starts only"), this)),
      m_freeDays(new QCheckBox(QStringLiteral("&Days off allowed"), this)),
      m_lengths(new QLineEdit(this)), m_split(new QLineEdit(this)), m_rooms(new QLineEdit(this)),
      m_slots(new QTableWidget(calendarBells(d), calendarDays(d), this))
{
    // m_base keeps the fields that have no widget, because rule() starts from it. The slot table
    // is sized with bells as rows and days as columns.
    setObjectName("TRuleFormDlg");
    setWindowTitle(QStringLiteral("Rule"));
    for (const RuleKind k : AllRuleKinds)
        m_kind->addItem(toQString(ruleKindName(k)), static_cast<int>(k));
    m_kind->setCurrentIndex(m_kind->findData(static_cast<int>(rule.kind)));
    m_hard->setChecked(rule.hard);
    m_enabled->setChecked(rule.enabled);
    m_weight->setRange(1, RuleMaxWeight);
    // The weight is clamped into 1..RuleMaxWeight, so a stored 0 shows as 1. The weight box is
    // disabled while the rule is hard.
    m_weight->setValue(std::clamp<int>(rule.weight, 1, RuleMaxWeight));
    m_weight->setEnabled(!rule.hard);
    for (int i = 0; i < 4; ++i)
        m_scope->addItem(QString::fromLatin1(ScopeNames[i]), i + 1);
    m_scope->setCurrentIndex(m_scope->findData(static_cast<int>(rule.scope)));
    m_codes->setText(toQString(codesText(d, rule.codes)));
    m_codes->setToolTip(QStringLiteral("Codes separated by spaces"));
    m_category->setRange(0, 7);
    m_category->setSpecialValueText(QStringLiteral("all"));
    m_category->setValue(rule.category);
    // Bell limits stored above the calendar's number of bells are cut down to it.
    m_fromBell->setRange(0, calendarBells(d));
    m_toBell->setRange(0, calendarBells(d));
    m_fromBell->setValue(std::min<int>(rule.fromBell, calendarBells(d)));
    m_toBell->setValue(std::min<int>(rule.toBell, calendarBells(d)));
    m_startsOnly->setChecked(rule.startsOnly);
    // Weeks 0-0: every week.
    const int weeks = calendarWeeks(d);
    // The top of each week box is the largest of the calendar's weeks and the two stored weeks. A
    // rule saved with week 12 in a 10-week calendar therefore keeps 12 instead of being clipped.
    for (QSpinBox *box : {m_firstWeek, m_lastWeek}) {
        box->setRange(0, std::max<int>({weeks, rule.firstWeek, rule.lastWeek}));
        box->setSpecialValueText(QStringLiteral("every week"));
    }
    m_firstWeek->setValue(rule.firstWeek);
    m_lastWeek->setValue(rule.lastWeek);
    m_freeDays->setChecked(rule.freeDays);
    // Bit n of `lengths` allows a block length of n, and bit 0 is not read. For example, 0b1010
    // shows as "1 3".
    std::vector<int> lengths;
    for (int n = 1; n < 32; ++n)
        if ((rule.lengths >> n) & 1U)
            lengths.push_back(n);
    m_lengths->setText(numbersText(lengths));
    m_lengths->setToolTip(QStringLiteral("The block lengths allowed, separated by spaces; empty: "
                                         "any length"));
    m_split->setText(numbersText(std::vector<int>(rule.split.begin(), rule.split.end())));
    m_split->setToolTip(QStringLiteral("The blocks the event is given as (\"2 1 1\"); empty: "
                                       "no split"));
    m_rooms->setText(toQString(codesText(d, rule.rooms)));
    m_rooms->setToolTip(QStringLiteral("Rooms separated by spaces, the preferred ones first"));

    QStringList days;
    for (int day = 1; day <= calendarDays(d); ++day)
        days << QStringLiteral("Day %1").arg(day);
    m_slots->setHorizontalHeaderLabels(days);
    // A grid with no bits set at all is shown with every slot checked.
    const bool none = std::ranges::all_of(rule.grid, [](std::uint64_t w) { return w == 0; });
    for (int bell = 1; bell <= calendarBells(d); ++bell)
        for (int day = 1; day <= calendarDays(d); ++day) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // hasSlot takes a 1-based day and bell. The table cell is at row bell-1 and column
            // day-1.
            item->setCheckState(none || rule.hasSlot(day, bell) ? Qt::Checked : Qt::Unchecked);
            m_slots->setItem(bell - 1, day - 1, item);
        }
    m_slots->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_slots->setMinimumHeight(200);

    auto *pick = new QPushButton(QStringLiteral("&Choose ..."), this);
    pick->setAutoDefault(false);
    connect(pick, &QPushButton::clicked, this, &TRuleFormDlg::chooseCodes);
    connect(m_hard, &QCheckBox::toggled, m_weight, [this](bool on) { m_weight->setEnabled(!on); });
    // The kind was set before this connection existed, so kindChanged has not run yet and is
    // called explicitly below.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TRuleFormDlg::kindChanged);

    auto *codesRow = new QHBoxLayout;
    codesRow->addWidget(m_codes, 1);
    codesRow->addWidget(pick);
    auto *bellsRow = new QHBoxLayout;
    bellsRow->addWidget(m_fromBell);
    bellsRow->addWidget(new QLabel(QStringLiteral("to"), this));
    bellsRow->addWidget(m_toBell);
    auto *weeksRow = new QHBoxLayout;
    weeksRow->addWidget(m_firstWeek);
    weeksRow->addWidget(new QLabel(QStringLiteral("to"), this));
    weeksRow->addWidget(m_lastWeek);
    auto *flagsRow = new QHBoxLayout;
    flagsRow->addWidget(m_hard);
    flagsRow->addWidget(m_enabled);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Kind:"), m_kind);
    form->addRow(flagsRow);
    form->addRow(QStringLiteral("&Weight (soft):"), m_weight);
    form->addRow(QStringLiteral("&Applies to:"), m_scope);
    form->addRow(QStringLiteral("C&odes:"), codesRow);
    form->addRow(QStringLiteral("Ca&tegory:"), m_category);
    form->addRow(QStringLiteral("Wee&ks:"), weeksRow);
    form->addRow(QStringLiteral("&Limit:"), m_a);
    form->addRow(QStringLiteral("Second &limit:"), m_b);
    form->addRow(QStringLiteral("&Bells:"), bellsRow);
    form->addRow(m_startsOnly);
    form->addRow(m_freeDays);
    form->addRow(QStringLiteral("Block len&gths:"), m_lengths);
    form->addRow(QStringLiteral("S&plit:"), m_split);
    form->addRow(QStringLiteral("&Rooms:"), m_rooms);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(QStringLiteral("Slots (allowed, or preferred for a soft rule):"), this));
    layout->addWidget(m_slots, 1);
    layout->addWidget(box);
    // kindChanged must run before the limits are filled in. QSpinBox clamps a value to the range
    // in force when it is set, so the kind's maxima have to be in place first.
    kindChanged();
    m_a->setValue(rule.a);
    m_b->setValue(rule.b);
    resize(520, 640);
}

void TRuleFormDlg::setKind(RuleKind kind)
{
    m_kind->setCurrentIndex(m_kind->findData(static_cast<int>(kind)));
}

void TRuleFormDlg::kindChanged()
{
    const auto kind = static_cast<RuleKind>(m_kind->currentData().toInt());
    // For the second limit, MaxGaps allows bells times days, for example 8 bells and 5 days give
    // 40.
    const int most = countsDays(kind) ? calendarDays(m_d) : calendarBells(m_d);
    m_a->setMaximum(most);
    // The second limit: fewest days a week, days of an interval's load, gaps of the week.
    const bool secondDays = kind == RuleKind::DaysPerWeek || kind == RuleKind::IntervalLoad;
    m_b->setMaximum(secondDays                  ? calendarDays(m_d)
                    : kind == RuleKind::MaxGaps ? calendarBells(m_d) * calendarDays(m_d)
                                                : calendarBells(m_d));
    // Fields the kind does not use stay visible but disabled. rule() likewise drops rooms, the
    // slot grid, lengths, split and free days for kinds that do not use them.
    m_rooms->setEnabled(kind == RuleKind::RoomChoice || kind == RuleKind::HomeRoom);
    m_slots->setEnabled(kind == RuleKind::Slots);
    m_startsOnly->setEnabled(kind == RuleKind::Slots);
    m_fromBell->setEnabled(kind == RuleKind::IntervalLoad);
    m_toBell->setEnabled(kind == RuleKind::IntervalLoad);
    m_freeDays->setEnabled(kind == RuleKind::MinPerDay);
    m_lengths->setEnabled(kind == RuleKind::Spacing);
    m_split->setEnabled(kind == RuleKind::Spacing);
}

Rule TRuleFormDlg::rule(std::string *problem) const
{
    // Starting from m_base carries over every field that the form does not set.
    Rule r = m_base;
    r.kind = static_cast<RuleKind>(m_kind->currentData().toInt());
    r.hard = m_hard->isChecked();
    r.enabled = m_enabled->isChecked();
    r.weight = static_cast<std::uint8_t>(m_weight->value());
    r.scope = static_cast<RuleScope>(m_scope->currentData().toInt());
    r.category = static_cast<std::uint8_t>(m_category->value());
    // A Category scope keeps the codes empty. When `problem` is given, it is always overwritten
    // with the codes' message, even if that message is empty. The later checks fill it only while
    // it is empty, so the codes' message wins, then the block numbers, then the rooms.
    std::string unknown;
    r.codes.clear();
    if (r.scope != RuleScope::Category)
        for (const CodeId c : codesFromText(m_d, fromQString(m_codes->text()), unknown))
            r.codes.push_back(c);
    if (problem)
        *problem = unknown;
    r.a = static_cast<std::int16_t>(m_a->value());
    r.b = static_cast<std::int16_t>(m_b->value());
    r.fromBell = static_cast<std::uint8_t>(m_fromBell->value());
    r.toBell = static_cast<std::uint8_t>(m_toBell->value());
    r.startsOnly = m_startsOnly->isChecked();
    r.firstWeek = static_cast<std::uint8_t>(m_firstWeek->value());
    r.lastWeek = static_cast<std::uint8_t>(m_lastWeek->value());
    r.freeDays = r.kind == RuleKind::MinPerDay && m_freeDays->isChecked();
    r.lengths = 0;
    r.split.clear();
    // For example, lengths "1 2" set bits 1 and 2, which gives 6. If both texts are wrong, the
    // split's message replaces the lengths' message in `wrong`.
    if (r.kind == RuleKind::Spacing) {
        const int bells = calendarBells(m_d);
        std::string wrong;
        for (const int n : numbersFromText(m_lengths->text(), 1, bells, "Block lengths", wrong))
            r.lengths |= 1U << n;
        for (const int n :
             numbersFromText(m_split->text(), 1, bells, "The blocks of a split", wrong))
            r.split.push_back(static_cast<std::uint8_t>(n));
        if (problem && problem->empty())
            *problem = wrong;
    }
    r.rooms.clear();
    std::string unknownRoom;
    if (r.kind == RuleKind::RoomChoice || r.kind == RuleKind::HomeRoom)
        for (const CodeId c : codesFromText(m_d, fromQString(m_rooms->text()), unknownRoom))
            r.rooms.push_back(c);
    if (problem && problem->empty())
        *problem = unknownRoom;
    // The grid is read back from the table only for Slots rules and stays zero for every other
    // kind.
    r.grid = {};
    if (r.kind == RuleKind::Slots)
        for (int bell = 1; bell <= m_slots->rowCount(); ++bell)
            for (int day = 1; day <= m_slots->columnCount(); ++day)
                r.setSlot(day, bell, m_slots->item(bell - 1, day - 1)->checkState() == Qt::Checked);
    return r;
}

void TRuleFormDlg::chooseCodes()
{
    const auto kind = static_cast<RuleKind>(m_kind->currentData().toInt());
    // Resources are offered when the kind works on resources or the scope is "Events with";
    // otherwise events are offered. If the picker returns nothing, the text is left as it was.
    const bool resources =
        ruleOnResources(kind) || m_scope->currentData().toInt() == int(RuleScope::EventsWith);
    const auto picked =
        m_p.pickCodes(m_d, "Codes of the rule", 0, resources ? PickResources : PickEvents);
    if (!picked)
        return;
    std::vector<std::uint16_t> codes(picked->begin(), picked->end());
    m_codes->setText(toQString(codesText(m_d, codes)));
}

void TRuleFormDlg::done(int result)
{
    // OK is intercepted here. A parsing problem is shown and the form stays open, and a refusal
    // from m_accept also keeps it open. Cancel closes straight away.
    if (result == QDialog::Accepted) {
        std::string problem;
        const Rule r = rule(&problem);
        if (!problem.empty()) {
            m_p.warnDlg(problem);
            return;
        }
        if (!m_accept(r))
            return;
    }
    QDialog::done(result);
}

TRulesDlg::TRulesDlg(ScheduleData &d, Prompter &p, CodeId filterCode, QWidget *parent)
    : QDialog(parent), m_d(d), m_p(p), m_editor(d), m_kindFilter(new QComboBox(this)),
      m_codeFilter(new QComboBox(this)), m_categoryFilter(new QComboBox(this)),
      m_list(new QListWidget(this))
{
    setObjectName("TRulesDlg");
    // The title names the code only when filterCode is a valid code.
    setWindowTitle(validCode(d, filterCode)
                       ? QStringLiteral("Rules of \"%1\"").arg(toQString(codeText(d, filterCode)))
                       : QStringLiteral("Rules"));
    m_kindFilter->addItem(QStringLiteral("All kinds"), 0);
    for (const RuleKind k : AllRuleKinds)
        m_kindFilter->addItem(toQString(ruleKindName(k)), static_cast<int>(k));
    m_codeFilter->addItem(QStringLiteral("All codes"), 0);
    // This lists codes 1, 2 and so on, up to the first one that validCode rejects, with each item
    // carrying its code.
    for (CodeId c = 1; validCode(d, c); ++c)
        m_codeFilter->addItem(toQString(codeText(d, c)), c);
    // findData gives -1 for a code that is not listed, and max turns that into "All codes".
    m_codeFilter->setCurrentIndex(std::max(0, m_codeFilter->findData(filterCode)));
    m_categoryFilter->addItem(QStringLiteral("All categories"), 0);
    // A category number stands for a resource category and an event category: name both.
    for (int cat = 1; cat <= 7; ++cat) {
        QStringList names;
        for (const bool events : {false, true}) {
            if (const std::string name = categoryTitle(d, events, cat); !name.empty())
                names << toQString(name);
        }
        const QString label = QStringLiteral("Category %1").arg(cat);
        m_categoryFilter->addItem(
            names.isEmpty() ? label : label + QStringLiteral(" (%1)").arg(names.join(", ")), cat);
    }
    // Every filter change refills the list.
    for (QComboBox *box : {m_kindFilter, m_codeFilter, m_categoryFilter})
        connect(box, &QComboBox::currentIndexChanged, this, &TRulesDlg::refill);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Show:"), this));
    filters->addWidget(m_kindFilter);
    filters->addWidget(m_codeFilter);
    filters->addWidget(m_categoryFilter);

    auto *buttons = new QVBoxLayout;
    // Each caption is paired with the member it triggers, and connect calls that member through
    // the pointer.
    const std::pair<const char *, void (TRulesDlg::*)()> actions[] = {
        {"&Add ...", &TRulesDlg::addRule},           {"&Edit ...", &TRulesDlg::editRule},
        {"D&uplicate", &TRulesDlg::duplicateRule},   {"&Delete", &TRulesDlg::deleteRule},
        {"E&nable/Disable", &TRulesDlg::toggleRule}, {"&Weight ...", &TRulesDlg::weighRule},
    };
    for (const auto &[caption, action] : actions) {
        auto *button = new QPushButton(QString::fromLatin1(caption), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TRulesDlg::editRule);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    middle->addLayout(buttons);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(middle, 1);
    layout->addWidget(box);
    resize(760, 480);
    refill();
}

int TRulesDlg::currentRule() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // The item stores the rule's index in the editor, not its row, because the filters hide some
    // rules.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TRulesDlg::refill()
{
    // The previously current rule stays selected if it is still shown; otherwise the first row is
    // selected. A value of 0 in any filter means no restriction.
    const int keep = currentRule();
    RuleFilter filter;
    filter.kind = m_kindFilter->currentData().toInt();
    filter.code = static_cast<CodeId>(m_codeFilter->currentData().toInt());
    filter.category = m_categoryFilter->currentData().toInt();
    m_list->clear();
    for (const int index : m_editor.shown(filter)) {
        auto *item = new QListWidgetItem(toQString(m_editor.line(index)), m_list);
        item->setData(Qt::UserRole, index);
        if (index == keep)
            m_list->setCurrentItem(item);
    }
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
}

bool TRulesDlg::openForm(const Rule &rule, const std::function<bool(const Rule &)> &accept)
{
    // The return value is true only when the form was accepted, which requires the accept callback
    // to have returned true.
    TRuleFormDlg dialog(m_d, m_p, rule, accept, this);
    return dialog.exec() == QDialog::Accepted;
}

void TRulesDlg::addRule()
{
    Rule r;
    // When the code filter names a code, the new rule starts with that code: Spacing for an event
    // code, MaxPerDay otherwise.
    const CodeId c = static_cast<CodeId>(m_codeFilter->currentData().toInt());
    if (validCode(m_d, c)) {
        r.codes = {c};
        r.kind = isEventCode(m_d, c) ? RuleKind::Spacing : RuleKind::MaxPerDay;
    }
    int added = -1;
    // The callback records the editor's new index in `added`. After refill that rule is selected,
    // if the filters show it.
    if (openForm(r, [&](const Rule &rule) { return (added = m_editor.add(m_p, rule)) >= 0; })) {
        refill();
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->data(Qt::UserRole).toInt() == added)
                m_list->setCurrentRow(row);
    }
}

void TRulesDlg::editRule()
{
    const int index = currentRule();
    if (index < 0)
        return;
    // The edit goes through the callback, so a rule the editor refuses keeps the form open.
    if (openForm(m_editor.rules()[static_cast<std::size_t>(index)],
                 [&](const Rule &rule) { return m_editor.edit(m_p, index, rule); }))
        refill();
}

void TRulesDlg::duplicateRule()
{
    if (currentRule() >= 0 && m_editor.duplicate(m_p, currentRule()) >= 0)
        refill();
}

void TRulesDlg::deleteRule()
{
    if (currentRule() >= 0 && m_editor.remove(m_p, currentRule()))
        refill();
}

void TRulesDlg::toggleRule()
{
    const int index = currentRule();
    // The list is refilled only when setEnabled reports success.
    if (index >= 0 &&
        m_editor.setEnabled(index, !m_editor.rules()[static_cast<std::size_t>(index)].enabled))
        refill();
}

void TRulesDlg::weighRule()
{
    const int index = currentRule();
    if (index < 0)
        return;
    const auto typed = m_p.input("Weight", "Weight of the rule as a soft rule (1..100):",
                                 std::to_string(m_editor.rules()[std::size_t(index)].weight), 3);
    if (!typed)
        return;
    int weight = 0;
    try {
        // std::stoi reads a leading number, so "40x" gives 40. Text with no leading number throws
        // and is reported as a warning.
        weight = std::stoi(*typed);
    } catch (const std::exception &) {
        m_p.warnDlg("The weight \"" + *typed + "\" is no number 1..100.");
        return;
    }
    if (m_editor.setWeight(m_p, index, weight))
        refill();
}

void TRulesDlg::done(int result)
{
    // A failed apply keeps the window open. Cancel closes without applying anything.
    if (result == QDialog::Accepted && !m_editor.apply(m_d, m_p))
        return;
    QDialog::done(result);
}

void runRulesWindow(ViewHost &host, QWidget *parent, CodeId filterCode)
{
    // The list is copied before the window opens so that dataChanged runs only after OK and only
    // when the rules actually differ.
    const std::vector<Rule> before = host.data().rules.list;
    TRulesDlg dialog(host.data(), host.prompter(), filterCode, parent);
    if (dialog.exec() == QDialog::Accepted && host.data().rules.list != before)
        host.dataChanged();
}

} // namespace quivra
