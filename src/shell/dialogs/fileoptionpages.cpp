/*
 * Builds four option pages from one FileOptions and reads the edited widgets back into a copy of
 * it. The constructor creates each page's widgets and keeps pointers to them; values starts from
 * the initial options and overwrites only the fields the pages show. Report titles and vocabulary
 * words are line edits whose object names carry 1-based numbers. The description is converted
 * between its stored CR LF and the editor's LF line breaks.
 */
#include "shell/dialogs/fileoptionpages.h"

#include "views/qtext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace quivra {
namespace {

// The reports the six titles belong to, as the report menus name them.
constexpr std::array<const char *, ReportTitleCount> Reports = {
    "Events",         "Resources", "Timetables", "Events by resources", "Resources by events",
    "Timeline report"};

// The check box is made without a parent; adding it to the layout makes the layout's widget its
// parent.
QCheckBox *box(QLayout *layout, const QString &caption, bool checked)
{
    auto *check = new QCheckBox(caption);
    check->setChecked(checked);
    layout->addWidget(check);
    return check;
}

// The description as a text box shows it (LF line breaks) and as the file holds it (CR LF).
QString shownText(const std::string &stored)
{
    QString text = toQString(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

// Each page widget is created without a parent for the caller's tab widget to take over, and the
// child widgets belong to their page through its layouts.
FileOptionPages::FileOptionPages(const FileOptions &initial, QObject *parent)
    : QObject(parent), m_initial(initial)
{
    // Report titles.
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *group = new QGroupBox(tr(" Titles of the web and printed reports "));
        auto *form = new QFormLayout(group);
        // Titles are numbered from 1 because m_titles keeps slot 0 empty, while Reports is indexed
        // from 0, hence k - 1 for its name.
        for (int k = 1; k <= ReportTitleCount; ++k) {
            auto *edit =
                new QLineEdit(toQString(initial.reportTitles[static_cast<std::size_t>(k)]));
            edit->setObjectName(QStringLiteral("reportTitle%1").arg(k));
            edit->setMaxLength(ReportTitleLength);
            form->addRow(tr("%1. %2:").arg(k).arg(QString::fromLatin1(Reports[std::size_t(k - 1)])),
                         edit);
            m_titles[static_cast<std::size_t>(k)] = edit;
        }
        layout->addWidget(group);
        layout->addStretch();
        m_pages[0] = page;
    }
    // Vocabulary.
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(tr("The words of the lists' headers and of the reports:")));
        auto *form = new QFormLayout;
        const auto &captions = vocabularyCaptions();
        for (std::size_t i = 0; i < captions.size(); ++i) {
            auto *edit = new QLineEdit(
                toQString(i < initial.vocabulary.size() ? initial.vocabulary[i] : captions[i]));
            edit->setObjectName(QStringLiteral("word%1").arg(i + 1));
            form->addRow(toQString(captions[i]).trimmed() + QLatin1Char(':'), edit);
            m_words.push_back(edit);
        }
        layout->addLayout(form);
        layout->addStretch();
        m_pages[1] = page;
    }
    // Description.
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(tr("Description of this file:")));
        // The editor shows the description with LF breaks, and values converts them back.
        m_description = new QPlainTextEdit(shownText(initial.description));
        m_description->setObjectName("description");
        layout->addWidget(m_description, 1);
        auto *group = new QGroupBox(tr(" Show the note file of this file "));
        auto *notes = new QVBoxLayout(group);
        m_noteAfterOpen = box(notes, tr("After opening the file"), initial.noteAfterOpen);
        m_noteAfterSave = box(notes, tr("After saving the file"), initial.noteAfterSave);
        layout->addWidget(group);
        m_pages[2] = page;
    }
    // Other.
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *saving = new QGroupBox(tr(" Saving "));
        auto *savingBoxes = new QVBoxLayout(saving);
        m_takeBackUp =
            box(savingBoxes, tr("Copy the file to \".bak\" before each save"), initial.takeBackUp);
        m_yesterdayCopy =
            box(savingBoxes, tr("Keep copies of today and yesterday"), initial.makeYesterdayCopy);
        m_textFile =
            box(savingBoxes, tr("Write a text file beside each save"), initial.makeTextFile);
        layout->addWidget(saving);
        auto *starting = new QGroupBox(tr(" Start-up "));
        auto *startingBoxes = new QVBoxLayout(starting);
        m_autoRead = box(startingBoxes, tr("Open the last file at start"), initial.autoRead);
        m_reminder =
            box(startingBoxes, tr("Show the file's description at start"), initial.reminder);
        m_hideWelcome = box(startingBoxes, tr("No welcome window at start"), initial.hideWelcome);
        layout->addWidget(starting);
        // Sort codes sits directly in the page's layout, below both groups.
        m_autoSort = box(layout, tr("Sort codes automatically"), initial.autoSort);
        layout->addStretch();
        m_pages[3] = page;
    }
}

FileOptions FileOptionPages::values() const
{
    // Starting from the initial options keeps every field these pages do not show.
    FileOptions v = m_initial;
    for (int k = 1; k <= ReportTitleCount; ++k)
        v.reportTitles[static_cast<std::size_t>(k)] =
            fromQString(m_titles[static_cast<std::size_t>(k)]->text());
    // The vocabulary is rebuilt with exactly one word per caption, so stored words beyond the
    // captions list are dropped.
    v.vocabulary.clear();
    for (const QLineEdit *edit : m_words)
        v.vocabulary.push_back(fromQString(edit->text()));
    // A description left alone keeps its line breaks as the file has them.
    const QString text = m_description->toPlainText();
    // The comparison is made with the shown form. For example, a stored "a\nb" shows as "a\nb" and
    // compares equal when untouched, so it is kept, where converting would have written "a\r\nb".
    if (text != shownText(m_initial.description)) {
        QString stored = text;
        // An edited text gets CR LF at every line break.
        stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        v.description = fromQString(stored);
    }
    v.noteAfterOpen = m_noteAfterOpen->isChecked();
    v.noteAfterSave = m_noteAfterSave->isChecked();
    v.takeBackUp = m_takeBackUp->isChecked();
    v.makeYesterdayCopy = m_yesterdayCopy->isChecked();
    v.makeTextFile = m_textFile->isChecked();
    v.autoRead = m_autoRead->isChecked();
    v.hideWelcome = m_hideWelcome->isChecked();
    v.reminder = m_reminder->isChecked();
    v.autoSort = m_autoSort->isChecked();
    return v;
}

} // namespace quivra
