/*
 * Draws the primitive dialogs with Qt widgets. Most methods build a modal dialog on the stack,
 * parented to m_parent, run it with exec() and turn what the user did into a reply, or into an
 * empty optional on cancel. Captions pass through titleText and messages through displayText, and
 * fitTitle and fitListWidth size each dialog within its screen. okCancel gives the shared OK and
 * Cancel buttons. pickCodes hands its request to the picker set by setCodePicker, together with
 * this object so the picker can ask its own questions.
 */
#include "shell/platform/qtdialogs.h"

#include "engine/codetable.h"
#include "shell/platform/helpwindow.h"
#include "views/qtext.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace quivra {
namespace {

// Message texts break lines with CR LF; Qt wants LF alone.
QString displayText(const std::string &text)
{
    QString out = toQString(text);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// A window title is one line: the line breaks of a caption (which a title bar draws as boxes)
// become blanks.
QString titleText(const std::string &caption)
{
    QString out = toQString(caption);
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out.simplified();
}

// The width of the screen `widget` shows on, which no dialog outgrows.
int screenWidth(const QWidget &widget)
{
    const QScreen *screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    // With neither the widget's screen nor a primary screen available, 1024 pixels is used.
    return screen ? screen->availableGeometry().width() : 1024;
}

// A dialog at least as wide as its title, so the title bar does not cut it ("Renam...ortley"):
// the title's width and room for the bar's buttons.
void fitTitle(QDialog &dialog)
{
    // 120 pixels beyond the title's advance leave room for the title bar's buttons: a title 300
    // pixels wide asks for 420.
    const int wanted = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 120;
    // A minimum width already set is never lowered, and the result is capped at the screen width:
    // a title wanting 2100 on a 1920-wide screen gets 1920.
    dialog.setMinimumWidth(std::min(std::max(dialog.minimumWidth(), wanted), screenWidth(dialog)));
}

// A list at least as wide as its longest line, so no line is cut, within the screen.
void fitListWidth(QListWidget &list)
{
    // sizeHintForColumn(0) gives the widest row. Both frame edges, a vertical scroll bar's extent
    // and 8 spare pixels are added to it.
    const int lines = list.sizeHintForColumn(0);
    const int wanted =
        lines + 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    // This replaces any earlier minimum width and stays 60 pixels short of the screen: a 1920-wide
    // screen caps the list at 1860.
    list.setMinimumWidth(std::min(wanted, screenWidth(list) - 60));
}

// Maps an answer to the role QMessageBox uses to place its button. Affirmative answers go with
// Yes, No answers with No, and Cancel and Abort reject. Any other answer is placed as an
// acceptance.
QMessageBox::ButtonRole roleOf(int answer)
{
    switch (answer) {
    case Answer::Yes:
    case Answer::YesToAll:
    case Answer::All:
        return QMessageBox::YesRole;
    case Answer::No:
    case Answer::NoToAll:
        return QMessageBox::NoRole;
    case Answer::Cancel:
    case Answer::Abort:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::AcceptRole;
    }
}

// A message button's text: Yes and No carry their mnemonics, so Alt+Y and Alt+N answer, and the
// box takes a plain Y or N as well.
QString buttonText(int bit)
{
    const int answer = buttonAnswer(bit);
    if (answer == Answer::Yes)
        return QStringLiteral("&Yes");
    if (answer == Answer::No)
        return QStringLiteral("&No");
    // Every other button takes the caption buttonCaption gives for its bit, read as Latin-1.
    return QString::fromLatin1(buttonCaption(bit));
}

// Plain, like any value outside the named kinds, gets no icon.
QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Confirm:
        return QMessageBox::Question;
    case DialogKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// Refuses text that would not fit the stored field or holds a character it must not.
class StoredTextValidator final : public QValidator
{
public:
    // The byte limit is checked against storedLength(input), the stored field's measure, and not
    // against the QString's own size.
    StoredTextValidator(qsizetype maxBytes, QString forbidden, QObject *parent)
        : QValidator(parent), m_maxBytes(maxBytes), m_forbidden(std::move(forbidden))
    {}

    // The validator only ever returns Invalid or Acceptable, never Intermediate, so QLineEdit
    // refuses the keystroke or paste that would break a rule. Control characters below 0x20 and
    // DEL (0x7F) are refused along with the forbidden set. The cursor position is ignored.
    State validate(QString &input, int &) const override
    {
        if (storedLength(input) > m_maxBytes)
            return Invalid;
        for (const QChar c : input) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || m_forbidden.contains(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    qsizetype m_maxBytes;
    QString m_forbidden;
};

} // namespace

// The button box is owned by `dialog`; the caller still has to place it in a layout. The texts are
// set explicitly, so they do not depend on the style's captions for the standard buttons.
QDialogButtonBox *okCancel(QDialog &dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Each button's answer is kept in a hash keyed by the button, so the clicked button maps back to
// an answer. Help is one more entry in that hash and runs the box again after showing its page.
MessageReply QtDialogs::message(const MessageRequest &request)
{
    QMessageBox box(m_parent);
    box.setObjectName("messageDialog");
    box.setWindowTitle(titleText(request.caption));
    box.setText(displayText(request.text));
    box.setIcon(iconOf(request.kind));

    QHash<QAbstractButton *, int> answers;
    QAbstractButton *escape = nullptr;
    QPushButton *no = nullptr;
    // Bits are tested from low to high, so buttons are added in bit order. Cancel takes Escape
    // whenever it is offered. No or Ok takes Escape only if no earlier button did: with Yes, No
    // and Cancel, Escape answers Cancel; with Yes and No alone, Escape answers No.
    for (int bit = 0; bit < Buttons::Count; ++bit) {
        if (!(request.buttons & (1u << bit)))
            continue;
        const int answer = buttonAnswer(bit);
        QPushButton *button = box.addButton(buttonText(bit), roleOf(answer));
        answers.insert(button, answer);
        if (answer == Answer::No)
            no = button;
        // Escape means the most cautious answer on offer.
        if (answer == Answer::Cancel || (answer == Answer::No && !escape) ||
            (answer == Answer::Ok && !escape))
            escape = button;
    }
    // Where Yes destroys data, Enter answers No; Yes takes its own click or key.
    if (request.destructive && no)
        box.setDefaultButton(no);
    // Help is recorded in answers like any other button, so a click on it can be told apart from a
    // real answer.
    if (request.helpTopic > 0)
        answers.insert(box.addButton(QStringLiteral("Help"), QMessageBox::HelpRole), Answer::Help);
    if (escape)
        box.setEscapeButton(escape);
    // The check box is owned by the box; its state becomes reply.silence.
    if (!request.silenceLabel.empty())
        box.setCheckBox(new QCheckBox(toQString(request.silenceLabel), &box));

    // Help opens its page beside the question, which stays until it is answered.
    box.exec();
    // QMessageBox closes on any button, Help included. Each Help click therefore shows the page
    // and runs the box again, until a click that is not Help.
    while (answers.value(box.clickedButton()) == Answer::Help) {
        quivra::showHelp(&box, request.helpTopic);
        box.exec();
    }
    MessageReply reply;
    // A button missing from the hash, as when the box closed with nothing clicked, answers
    // Answer::Closed.
    reply.answer = answers.value(box.clickedButton(), Answer::Closed);
    // Without a silence check box, silence is false.
    reply.silence = box.checkBox() && box.checkBox()->isChecked();
    return reply;
}

// Options show either as a grid of radio buttons or check boxes (columns > 0) or as a scrolling
// list. multiple selects check boxes instead of a single choice. A counter label, a don't-ask box,
// a custom OK caption, a Copy button and Help are each optional. On OK the chosen option numbers
// are read back through isChosen.
OptionsReply QtDialogs::options(const OptionsRequest &request)
{
    QDialog dialog(m_parent);
    dialog.setObjectName("optionsDialog");
    dialog.setWindowTitle(titleText(request.caption));
    auto *layout = new QVBoxLayout(&dialog);
    if (!request.question.empty())
        layout->addWidget(new QLabel(displayText(request.question), &dialog));

    // Linear search of request.checked, so a number listed twice changes nothing.
    const auto preset = [&](int number) {
        return std::find(request.checked.begin(), request.checked.end(), number) !=
               request.checked.end();
    };
    std::vector<QAbstractButton *> buttons; // grid of radio buttons or check boxes
    QListWidget *list = nullptr;            // or a scrolling list
    QLabel *counter = nullptr;
    if (request.columns > 0) {
        auto *grid = new QGridLayout;
        auto *group = new QButtonGroup(&dialog);
        // Only single choice is exclusive; check boxes in a non-exclusive group toggle
        // independently.
        group->setExclusive(!request.multiple);
        const int count = static_cast<int>(request.options.size());
        // Rows are the count divided by columns, rounded up: 7 options in 3 columns take 3 rows.
        const int rows = (count + request.columns - 1) / request.columns;
        for (int i = 0; i < count; ++i) {
            const OptionItem &item = request.options[i];
            QAbstractButton *button = request.multiple
                                          ? static_cast<QAbstractButton *>(new QCheckBox(&dialog))
                                          : new QRadioButton(&dialog);
            button->setText(toQString(item.text));
            button->setChecked(preset(item.number));
            group->addButton(button);
            // The grid fills each column top to bottom before the next. With 3 rows, index 3 lands
            // at row 0, column 1. max(rows, 1) guards the division when there are no options.
            grid->addWidget(button, i % std::max(rows, 1), i / std::max(rows, 1));
            buttons.push_back(button);
        }
        layout->addLayout(grid);
    } else {
        list = new QListWidget(&dialog);
        for (const OptionItem &item : request.options) {
            auto *row = new QListWidgetItem(toQString(item.text), list);
            // A multiple list uses row check marks. A single list makes the preset row current; if
            // several rows are preset, the last one wins.
            if (request.multiple)
                row->setCheckState(preset(item.number) ? Qt::Checked : Qt::Unchecked);
            else if (preset(item.number))
                list->setCurrentItem(row);
        }
        if (request.fixedPitch)
            list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Measured after the font is set, so fixed-pitch rows are sized in the font they are drawn
        // in.
        fitListWidth(*list);
        layout->addWidget(list);
    }
    // The counter exists only for multiple choice with a format to fill.
    if (request.multiple && !request.counterFormat.empty()) {
        counter = new QLabel(&dialog);
        layout->addWidget(counter);
    }
    QCheckBox *dontAsk = nullptr;
    if (!request.dontAskLabel.empty()) {
        dontAsk = new QCheckBox(toQString(request.dontAskLabel), &dialog);
        dontAsk->setChecked(request.dontAsk);
        layout->addWidget(dontAsk);
    }
    QDialogButtonBox *buttonBox = okCancel(dialog);
    if (!request.okLabel.empty())
        buttonBox->button(QDialogButtonBox::Ok)->setText(toQString(request.okLabel));
    if (request.copyButton) {
        QPushButton *copy =
            buttonBox->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
        copy->setObjectName("copyButton");
        // Copies every option's text, chosen or not, one per line, each ending in a newline.
        // Capturing request by reference holds because the dialog, the connection's context, is
        // destroyed before this call returns.
        QObject::connect(copy, &QPushButton::clicked, &dialog, [&request] {
            QString lines;
            for (const OptionItem &item : request.options)
                lines += toQString(item.text) + QLatin1Char('\n');
            QGuiApplication::clipboard()->setText(lines);
        });
    }
    if (request.helpTopic > 0)
        addHelpButton(buttonBox, request.helpTopic);
    layout->addWidget(buttonBox);

    // Rows and buttons were created in option order, so index i means request.options[i]. A
    // multiple list counts checked rows, a single list counts only the current row, and the grid
    // reads each button's checked state.
    const auto isChosen = [&](std::size_t i) {
        if (list)
            return request.multiple ? list->item(int(i))->checkState() == Qt::Checked
                                    : list->currentRow() == int(i);
        return buttons[i]->isChecked();
    };
    // Counts the chosen options and replaces every "%d" in the format: "%d selected" with two
    // chosen reads "2 selected".
    const auto updateCounter = [&] {
        if (!counter)
            return;
        int n = 0;
        for (std::size_t i = 0; i < request.options.size(); ++i)
            n += isChosen(i) ? 1 : 0;
        QString text = toQString(request.counterFormat);
        counter->setText(text.replace(QStringLiteral("%d"), QString::number(n)));
    };
    // Called once before any signal, so the counter already reflects the preset choices.
    updateCounter();
    for (QAbstractButton *button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, &dialog, updateCounter);
    if (list)
        QObject::connect(list, &QListWidget::itemChanged, &dialog, updateCounter);

    OptionsReply reply;
    fitTitle(dialog);
    reply.accepted = dialog.exec() == QDialog::Accepted;
    // dontAsk is read before the accepted check, so it is reported on Cancel as well.
    reply.dontAsk = dontAsk && dontAsk->isChecked();
    if (!reply.accepted)
        return reply;
    for (std::size_t i = 0; i < request.options.size(); ++i) {
        if (isChosen(i))
            reply.chosen.push_back(request.options[i].number);
        // In a list the current row counts as focused; in the grid, the button holding keyboard
        // focus. focused is reported only for multiple choice, and the last match wins.
        const bool focused = list ? list->currentRow() == int(i) : buttons[i]->hasFocus();
        if (focused && request.multiple)
            reply.focused = request.options[i].number;
    }
    return reply;
}

// Shows every option as a checkable row. Previous and Next reorder the rows. On OK the result
// gives all option numbers in their final order and the checked ones in that same order; Cancel
// gives nothing.
std::optional<OrderedSelection> QtDialogs::orderedOptions(const OptionsRequest &request)
{
    QDialog dialog(m_parent);
    dialog.setObjectName("orderedOptionsDialog");
    dialog.setWindowTitle(titleText(request.caption));
    auto *layout = new QVBoxLayout(&dialog);
    if (!request.question.empty())
        layout->addWidget(new QLabel(displayText(request.question), &dialog));

    // Each row carries its option number, so the order is read back from the rows.
    auto *list = new QListWidget(&dialog);
    list->setObjectName("orderedList");
    for (const OptionItem &item : request.options) {
        auto *row = new QListWidgetItem(toQString(item.text), list);
        // Qt::UserRole travels with the item through takeItem and insertItem, so moved rows keep
        // their number.
        row->setData(Qt::UserRole, item.number);
        const bool preset = std::find(request.checked.begin(), request.checked.end(),
                                      item.number) != request.checked.end();
        row->setCheckState(preset ? Qt::Checked : Qt::Unchecked);
    }
    // Making row 0 current gives Previous and Next a row to move straight away.
    if (list->count() > 0)
        list->setCurrentRow(0);
    fitListWidth(*list);
    layout->addWidget(list);

    // Move buttons appear only when there are at least two rows to reorder.
    if (list->count() >= 2) {
        auto *moves = new QHBoxLayout;
        auto *previous = new QPushButton(QStringLiteral("Previous"), &dialog);
        auto *next = new QPushButton(QStringLiteral("Next"), &dialog);
        previous->setObjectName("previousButton");
        next->setObjectName("nextButton");
        // Removes the current row and reinserts it at the target, keeping its data and check
        // state. A move past either end is ignored, as is a call with no current row (-1): row 0
        // moved by -1 gives -1, so nothing happens.
        const auto move = [list](int by) {
            const int from = list->currentRow();
            const int to = from + by;
            if (from < 0 || to < 0 || to >= list->count())
                return;
            QListWidgetItem *row = list->takeItem(from);
            list->insertItem(to, row);
            list->setCurrentRow(to);
        };
        QObject::connect(previous, &QPushButton::clicked, &dialog, [move] { move(-1); });
        QObject::connect(next, &QPushButton::clicked, &dialog, [move] { move(+1); });
        moves->addWidget(previous);
        moves->addWidget(next);
        moves->addStretch();
        layout->addLayout(moves);
    }
    layout->addWidget(okCancel(dialog));
    fitTitle(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    OrderedSelection selection;
    // The list is read after exec, so both vectors follow the order left on screen.
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *row = list->item(i);
        const int number = row->data(Qt::UserRole).toInt();
        selection.order.push_back(number);
        if (row->checkState() == Qt::Checked)
            selection.checked.push_back(number);
    }
    return selection;
}

// Asks for one line of text, limited by the validator. On OK it returns the edit's text converted
// back with fromQString; Cancel gives nothing.
std::optional<std::string> QtDialogs::input(const InputRequest &request)
{
    QDialog dialog(m_parent);
    dialog.setObjectName("inputDialog");
    dialog.setWindowTitle(titleText(request.caption));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(displayText(request.prompt), &dialog));
    auto *edit = new QLineEdit(&dialog);
    // The validator is parented to the edit, so it lives as long as the edit does.
    edit->setValidator(new StoredTextValidator(static_cast<qsizetype>(request.maxBytes),
                                               toQString(request.forbidden), edit));
    edit->setText(toQString(request.initial));
    // Selecting the initial text lets typing replace it at once.
    edit->selectAll();
    // The text given shows whole.
    edit->setMinimumWidth(std::min(edit->fontMetrics().horizontalAdvance(edit->text()) + 24,
                                   screenWidth(dialog) - 60));
    // The edit's minimum width is its text's advance plus 24 pixels, never more than 60 pixels
    // short of the screen width.
    layout->addWidget(edit);
    layout->addWidget(okCancel(dialog));
    fitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return fromQString(edit->text());
}

// Paths cross with QFile::decodeName and encodeName, the platform's file-name encoding, not the
// text conversion used for captions.
std::optional<std::string> QtDialogs::chooseFile(const FileRequest &request, bool save)
{
    QFileDialog dialog(m_parent, toQString(request.title),
                       QFile::decodeName(request.folder.c_str()));
    dialog.setObjectName("fileDialog");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The filter reads as description and pattern together: "Schedules" with "*.sch" gives
    // "Schedules (*.sch)".
    if (!request.pattern.empty())
        dialog.setNameFilter(toQString(request.description) + QStringLiteral(" (") +
                             toQString(request.pattern) + QStringLiteral(")"));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(toQString(request.defaultExtension));
    // Qt's own overwrite question is turned off unless confirmReplace asks for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmReplace);
    if (!request.fileName.empty())
        dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
    // An accepted dialog with no file selected is treated as a cancel, and only the first selected
    // file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

std::optional<std::string> QtDialogs::openFile(const FileRequest &request)
{
    return chooseFile(request, false);
}

std::optional<std::string> QtDialogs::saveFile(const FileRequest &request)
{
    return chooseFile(request, true);
}

// The picker the frame gave, its own questions asked through these dialogs.
std::optional<std::vector<CodeId>> QtDialogs::pickCodes(const CodePickRequest &request)
{
    // With no picker set, the reply is the same empty optional a cancel gives.
    if (!m_codePicker)
        return std::nullopt;
    return m_codePicker(m_d, request, *this, m_parent);
}

std::optional<std::uint32_t> QtDialogs::chooseColour(const ColourRequest &request)
{
    // The low 24 bits are read as 0xRRGGBB; QColor::fromRgb ignores the alpha byte of a QRgb.
    QColorDialog dialog(QColor::fromRgb(request.initial & 0xFFFFFF), m_parent);
    dialog.setObjectName("colourDialog");
    dialog.setWindowTitle(titleText(request.caption));
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    // rgb() returns 0xAARRGGBB. Masking off the alpha byte gives the same 0xRRGGBB layout that
    // initial uses.
    return dialog.selectedColor().rgb() & 0xFFFFFF;
}

std::optional<FontChoice> QtDialogs::chooseFont(const FontRequest &request)
{
    // Starts from the parent's font, so fields left unset keep the window's font. The family is
    // applied only when non-empty and the point size only when positive.
    QFont initial = m_parent ? m_parent->font() : QFont();
    if (!request.initial.family.empty())
        initial.setFamily(QString::fromStdString(request.initial.family));
    if (request.initial.pointSize > 0)
        initial.setPointSize(request.initial.pointSize);
    QFontDialog dialog(initial, m_parent);
    dialog.setObjectName("fontDialog");
    dialog.setWindowTitle(titleText(request.caption));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    return FontChoice{chosen.family().toStdString(), chosen.pointSize()};
}

void QtDialogs::showHelp(int topic)
{
    // Beside the dialog in front, so the page can be read while it stays open.
    QWidget *front = QApplication::activeModalWidget();
    // With no modal dialog open, activeModalWidget is null and the page opens beside m_parent.
    quivra::showHelp(front ? front : m_parent, topic);
}

} // namespace quivra
