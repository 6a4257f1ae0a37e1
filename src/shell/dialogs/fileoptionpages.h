#pragma once

// The Options dialog's pages "Report titles", "Vocabulary", "Description" and "Other": their
// widgets, built from FileOptions and read back into them (commands/options/optionpages.h
// checks and stores them).

#include "commands/options/optionpages.h"

#include <QObject>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace quivra {

class FileOptionPages : public QObject
{
    Q_OBJECT

public:
    explicit FileOptionPages(const FileOptions &initial, QObject *parent = nullptr);

    // The pages, in their order; the caller's tab widget takes them over.
    QWidget *reportTitlesPage() const { return m_pages[0]; }
    QWidget *vocabularyPage() const { return m_pages[1]; }
    QWidget *descriptionPage() const { return m_pages[2]; }
    QWidget *otherPage() const { return m_pages[3]; }

    FileOptions values() const;

    QLineEdit *titleEdit(int report) const { return m_titles[static_cast<std::size_t>(report)]; }
    QLineEdit *wordEdit(int index) const { return m_words[static_cast<std::size_t>(index)]; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }

private:
    FileOptions m_initial;
    std::array<QWidget *, 4> m_pages{};
    std::array<QLineEdit *, ReportTitleCount + 1> m_titles{};
    std::vector<QLineEdit *> m_words;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_noteAfterOpen = nullptr;
    QCheckBox *m_noteAfterSave = nullptr;
    QCheckBox *m_takeBackUp = nullptr;
    QCheckBox *m_yesterdayCopy = nullptr;
    QCheckBox *m_textFile = nullptr;
    QCheckBox *m_autoRead = nullptr;
    QCheckBox *m_hideWelcome = nullptr;
    QCheckBox *m_reminder = nullptr;
    QCheckBox *m_autoSort = nullptr;
};

} // namespace quivra
