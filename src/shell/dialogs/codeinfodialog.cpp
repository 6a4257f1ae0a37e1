/*
 * Shows what codeInfo reports for one code as a two-level tree, and lets the user step to
 * neighbouring codes. showCode is the one place that reads a code: it sets m_code and m_canEdit,
 * and the Previous, Next, OK and Rules buttons read those when clicked. Each button therefore acts
 * on the code shown now, not on the one the dialog opened with. OK accepts only when codeInfo said
 * the code can be edited here, and otherwise rejects.
 */
#include "shell/dialogs/codeinfodialog.h"

#include "engine/codetable.h"
#include "shell/platform/helpwindow.h"
#include "ui/helptopics.h"
#include "views/qtext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quivra {

CodeInfoDialog::CodeInfoDialog(const ScheduleData &d, CodeId code, bool editingAllowed,
                               QWidget *parent, std::function<void(CodeId)> showRules)
    : QDialog(parent), m_d(d), m_editingAllowed(editingAllowed), m_outline(new QTreeWidget(this)),
      m_ok(new QPushButton(this))
{
    setObjectName("infoDialog");
    m_outline->setObjectName("infoOutline");
    m_outline->setHeaderHidden(true);
    m_outline->setRootIsDecorated(true);

    auto *buttons = new QDialogButtonBox(this);
    auto *previous = buttons->addButton(QStringLiteral("&Previous"), QDialogButtonBox::ActionRole);
    previous->setToolTip(QStringLiteral("Previous code"));
    auto *next = buttons->addButton(QStringLiteral("&Next"), QDialogButtonBox::ActionRole);
    next->setToolTip(QStringLiteral("Next code"));
    m_ok->setObjectName("infoButton");
    // OK is the default button, and the other buttons have autoDefault off, so Enter goes to OK.
    m_ok->setDefault(true);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    addHelpButton(buttons, HelpTopic::InfoWindow);
    for (QPushButton *b : {previous, next})
        b->setAutoDefault(false);
    if (showRules) {
        // The Rules button exists only when a callback is given. showCode sets its caption for
        // each code, and the moved-in callback is called with the code shown at the time of the
        // click.
        m_rules = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
        m_rules->setObjectName("infoRules");
        m_rules->setAutoDefault(false);
        connect(m_rules, &QPushButton::clicked, this,
                [this, showRules = std::move(showRules)] { showRules(m_code); });
    }
    connect(previous, &QPushButton::clicked, this,
            [this] { showCode(codeInfoNeighbour(m_d, m_code, -1)); });
    connect(next, &QPushButton::clicked, this,
            [this] { showCode(codeInfoNeighbour(m_d, m_code, +1)); });
    // "Close" leaves as Escape does; only "Edit?" is an answer to act on.
    connect(m_ok, &QPushButton::clicked, this, [this] { m_canEdit ? accept() : reject(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_outline);
    layout->addWidget(buttons);
    resize(480, 420);
    showCode(code);
}

void CodeInfoDialog::showCode(CodeId code)
{
    const CodeInfo info = codeInfo(m_d, code, m_editingAllowed);
    m_code = code;
    m_canEdit = info.canEdit;
    setWindowTitle(toQString(info.caption));
    m_ok->setText(toQString(info.button));
    m_ok->setToolTip(toQString(info.hint));
    if (m_rules)
        m_rules->setText(QStringLiteral("R&ules of \"%1\"").arg(toQString(codeText(m_d, code))));
    m_outline->clear();
    QTreeWidgetItem *branch = nullptr;
    for (const std::string &line : info.lines) {
        // A line indented by two spaces becomes a child of the last top-level line, without the
        // indent. Any other line, or an indented one before any branch exists, starts a new
        // branch. For example, "Rooms", "  R1", "  R2" give one branch with two children.
        if (line.starts_with("  ") && branch) {
            new QTreeWidgetItem(branch, {toQString(line.substr(2))});
        } else {
            branch = new QTreeWidgetItem(m_outline, {toQString(line)});
        }
    }
    m_outline->expandAll();
}

} // namespace quivra
