#pragma once

// The Rules window (Tools|Rules, and "Rules of" a code in the views' menus): the rules listed
// with their filters, the buttons that edit them, and a form per rule (TRuleFormDlg) with every
// field of the rule record: its limits bounded by the calendar's days and bells, its weeks, free
// days, block lengths and split, and a grid of days and bells for the allowed slots. The widgets
// draw and forward; the editing is RulesEditor's (commands/tools).

#include "commands/tools/rulecommands.h"
#include "views/viewhost.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quivra {

class TRuleFormDlg : public QDialog
{
    Q_OBJECT

public:
    // `accept` checks the rule built from the form; the form stays open while it refuses.
    TRuleFormDlg(ScheduleData &d, Prompter &p, const Rule &rule,
                 std::function<bool(const Rule &)> accept, QWidget *parent = nullptr);

    // The rule the form shows; empty codes and a message when the typed codes are unknown.
    Rule rule(std::string *problem = nullptr) const;
    void setKind(RuleKind kind);

    QComboBox *kind() const { return m_kind; }
    QCheckBox *hard() const { return m_hard; }
    QSpinBox *weight() const { return m_weight; }
    QComboBox *scope() const { return m_scope; }
    QLineEdit *codes() const { return m_codes; }
    QSpinBox *category() const { return m_category; }
    QSpinBox *first() const { return m_a; }
    QSpinBox *second() const { return m_b; }
    QTableWidget *slotGrid() const { return m_slots; }
    QCheckBox *enabled() const { return m_enabled; }
    QSpinBox *firstWeek() const { return m_firstWeek; }
    QSpinBox *lastWeek() const { return m_lastWeek; }
    QCheckBox *freeDays() const { return m_freeDays; }
    QLineEdit *lengths() const { return m_lengths; }
    QLineEdit *split() const { return m_split; }
    void done(int result) override;

private:
    void chooseCodes();
    void kindChanged();

    ScheduleData &m_d;
    Prompter &m_p;
    Rule m_base;
    std::function<bool(const Rule &)> m_accept;
    QComboBox *m_kind;
    QCheckBox *m_hard;
    QCheckBox *m_enabled;
    QSpinBox *m_weight;
    QComboBox *m_scope;
    QLineEdit *m_codes;
    QSpinBox *m_category;
    QSpinBox *m_firstWeek;
    QSpinBox *m_lastWeek;
    QSpinBox *m_a;
    QSpinBox *m_b;
    QSpinBox *m_fromBell;
    QSpinBox *m_toBell;
    QCheckBox *m_startsOnly;
    QCheckBox *m_freeDays;
    QLineEdit *m_lengths;
    QLineEdit *m_split;
    QLineEdit *m_rooms;
    QTableWidget *m_slots;
};

class TRulesDlg : public QDialog
{
    Q_OBJECT

public:
    TRulesDlg(ScheduleData &d, Prompter &p, CodeId filterCode, QWidget *parent = nullptr);

    RulesEditor &editor() { return m_editor; }
    QListWidget *list() const { return m_list; }
    QComboBox *kindFilter() const { return m_kindFilter; }
    QComboBox *codeFilter() const { return m_codeFilter; }
    QComboBox *categoryFilter() const { return m_categoryFilter; }
    // The rule of the list's current line, -1 when none.
    int currentRule() const;
    void refill();
    // The buttons' actions; Add and Edit open the form.
    void addRule();
    void editRule();
    void duplicateRule();
    void deleteRule();
    void toggleRule();
    void weighRule();
    void done(int result) override;

private:
    bool openForm(const Rule &rule, const std::function<bool(const Rule &)> &accept);

    ScheduleData &m_d;
    Prompter &m_p;
    RulesEditor m_editor;
    QComboBox *m_kindFilter;
    QComboBox *m_codeFilter;
    QComboBox *m_categoryFilter;
    QListWidget *m_list;
};

// Opens the Rules window over `parent`, filtered on `filterCode` (0: every rule); OK stores the
// rules and refreshes the host's views.
void runRulesWindow(ViewHost &host, QWidget *parent, CodeId filterCode = 0);

} // namespace quivra
