/*
 * Shows and edits the memo of one code in a data set: TMemoDlg is a modal editor for one code's
 * memo, and TMemoPanel is a dock that shows the current code's memo and opens that editor when the
 * memo label gets a left-button release. The editor changes nothing itself; it only records an
 * outcome (Store, Remove or Cancelled) and the typed text. After exec returns, the panel's
 * editMemo reads these and calls storeMemo or removeMemoOf, then refresh redraws every label from
 * memoPanel. The panel reads m_d.currentCode only in refresh and editMemo, so a new current code
 * shows only once refresh runs.
 */
#include "shell/dialogs/memodialog.h"

#include "commands/tools/memocommands.h"
#include "engine/notes.h"
#include "views/qtext.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quivra {

// The limit is read once, here, from memoLimit; holdToLimit checks every edit against this stored
// value.
TMemoDlg::TMemoDlg(const ScheduleData &d, CodeId code, QWidget *parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)),
      m_remove(new QPushButton(QStringLiteral("&Remove"), this)),
      m_limit(static_cast<qsizetype>(memoLimit(d, code)))
{
    setObjectName("TMemoDlg");
    const MemoPanelText panel = memoPanel(d, code);
    setWindowTitle(QStringLiteral("Memo of %1").arg(toQString(panel.code)));
    m_text->setObjectName("memo");
    if (panel.hasMemo)
        m_text->setPlainText(toQString(panel.memo));
    m_text->setPlaceholderText(
        QStringLiteral("Type the memo of %1 here").arg(toQString(panel.code)));
    // Remove is offered only when the code already has a memo. It is not auto-default, so giving
    // it focus does not make it the button that Enter presses.
    m_remove->setEnabled(panel.hasMemo);
    m_remove->setAutoDefault(false);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->addButton(m_remove, QDialogButtonBox::DestructiveRole);
    // OK and Remove both close through accept, so m_outcome is set first to tell editMemo which
    // one it was; Cancel goes through reject and leaves the outcome Cancelled.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        m_outcome = Store;
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_outcome = Remove;
        accept();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, &TMemoDlg::holdToLimit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(toQString(panel.code + ": " + panel.name), this));
    layout->addWidget(m_text);
    layout->addWidget(new QLabel(QStringLiteral("At most %1 characters.").arg(m_limit), this));
    layout->addWidget(box);
    resize(480, 280);
}

void TMemoDlg::holdToLimit()
{
    // Line breaks count as the spaces they become.
    const QString text = m_text->toPlainText();
    // The length is measured by storedLength, but the text is cut by QString characters. For
    // example, with a limit of 10 and 11 characters typed, left(10) keeps the first 10.
    if (storedLength(text) <= m_limit)
        return;
    // The blocker stops setPlainText from emitting textChanged back into this slot. The cursor is
    // then moved to the end because setPlainText puts it back at the start.
    QSignalBlocker block(m_text);
    m_text->setPlainText(text.left(m_limit));
    QTextCursor end = m_text->textCursor();
    end.movePosition(QTextCursor::End);
    m_text->setTextCursor(end);
}

std::string TMemoDlg::typed() const
{
    return fromQString(m_text->toPlainText());
}

TMemoPanel::TMemoPanel(ScheduleData &d, Prompter &p, QWidget *parent)
    : QDockWidget(QStringLiteral("Memo"), parent), m_d(d), m_p(p), m_code(new QLabel(this)),
      m_count(new QLabel(this)), m_memo(new QLabel(this))
{
    setObjectName("memoPanel");
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_code->setWordWrap(true);
    QFont bold = m_code->font();
    bold.setBold(true);
    m_code->setFont(bold);
    m_memo->setWordWrap(true);
    m_memo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_memo->setCursor(Qt::PointingHandCursor);
    m_memo->setFrameShape(QFrame::StyledPanel);
    m_memo->setMinimumHeight(80);
    m_memo->setToolTip(QStringLiteral("Click to enter, change or remove the memo"));
    m_memo->installEventFilter(this);
    layout->addWidget(m_code);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_count);
    setWidget(body);
    setMinimumWidth(220);

    refresh();
}

void TMemoPanel::refresh()
{
    const MemoPanelText panel = memoPanel(m_d, m_d.currentCode);
    // With no current code, the code and memo labels are emptied and the memo label is disabled;
    // the count is still shown.
    m_code->setText(panel.code.empty() ? QString() : toQString(panel.code + ": " + panel.name));
    m_memo->setText(panel.code.empty() ? QString() : toQString(panel.memo));
    m_memo->setEnabled(!panel.code.empty());
    m_count->setText(toQString(panel.count));
}

bool TMemoPanel::editMemo()
{
    const CodeId code = m_d.currentCode;
    // When memoLimit gives 0, the editor is not opened and false is returned without touching the
    // data.
    if (memoLimit(m_d, code) == 0)
        return false;
    TMemoDlg dialog(m_d, code, this);
    dialog.exec();
    // A cancelled editor leaves changed false, but refresh still runs so the panel matches the
    // data again.
    bool changed = false;
    if (dialog.outcome() == TMemoDlg::Store)
        changed = storeMemo(m_d, code, dialog.typed());
    else if (dialog.outcome() == TMemoDlg::Remove)
        changed = removeMemoOf(m_d, m_p, code);
    refresh();
    return changed;
}

bool TMemoPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The left-button release on the memo label is consumed here; every other event goes on to the
    // dock widget's own handling.
    if (watched == m_memo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        editMemo();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace quivra
