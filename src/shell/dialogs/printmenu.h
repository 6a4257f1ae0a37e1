#pragma once

// The report catalogue ("Print menu"): the nine stored reports and how each is published. The
// dialog only edits parameters; choosing a report loads what its slot stored (through the
// loader it is given), and "Publish" hands the slot and the edited parameters back to the
// caller, which runs the publication (commands/reportcommands.h).
//
// The "Print" page also edits what all reports share and the settings keep rather than a slot:
// the printer font and the comment line of printed page headers (printSettings); it names the
// main file the chosen slot was last published to (through the lookup it is given) and opens
// the web pages' style file through the caller's editor.

#include "engine/scheduledata.h"
#include "reports/reportparams.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace quivra {

class TPrintMenu : public QDialog
{
    Q_OBJECT

public:
    using SlotLoader = std::function<ReportParams(int slot)>;
    // "Latest HTML-file: ..." of a slot; empty when it has none.
    using LatestFileLookup = std::function<QString(int slot)>;
    // What the settings keep for every printed report.
    struct PrintSettings
    {
        std::string printerFont; // empty: the built-in face
        int printerFontSize = 9;
        std::string comment;
        friend bool operator==(const PrintSettings &, const PrintSettings &) = default;
    };
    // The button the dialog was closed with.
    enum class Action { Publish, Print };
    TPrintMenu(const ScheduleData &d, SlotLoader loader, int slot, QWidget *parent = nullptr);

    // The chosen slot (1..9) and its parameters as the controls set them.
    int slot() const;
    Action action() const { return m_action; }
    ReportParams params() const;
    // Fills every control from `params` (kept for the fields no control shows).
    void setParams(const ReportParams &params);

    void setPrintSettings(const PrintSettings &settings);
    PrintSettings printSettings() const;
    void setLatestFileLookup(LatestFileLookup lookup);
    // Called by "Edit HTML style file "style.txt""; the button is hidden without one.
    void setStyleEditor(std::function<void()> editor);

    QLabel *latestFileLabel() const { return m_latest; }
    QPushButton *restoreColoursButton() const { return m_restoreColours; }
    QPushButton *colourButton(int k) const { return m_colourButtons[static_cast<std::size_t>(k)]; }

    QListWidget *reports() const { return m_reports; }
    QTabWidget *pages() const { return m_pages; }

private:
    void slotChosen();
    QWidget *buildPrintPage();
    // A box for a switch of the report's parameters (a flag, or one bit of a bit set), read and
    // written with the others.
    QCheckBox *flagBox(const char *caption, bool ReportParams::*field);
    QCheckBox *bitBox(const char *caption, int ReportParams::*field, int value);
    void showColours();
    void showSamples();

    struct FlagBox
    {
        QCheckBox *box;
        bool ReportParams::*field;
    };
    struct BitBox
    {
        QCheckBox *box;
        int ReportParams::*field;
        int bit;
    };

    const ScheduleData &m_d;
    SlotLoader m_loader;
    Action m_action = Action::Publish;
    ReportParams m_params;
    QTabWidget *m_pages;
    QListWidget *m_reports;
    QSpinBox *m_firstWeek, *m_lastWeek;
    QComboBox *m_suffix, *m_charset, *m_weekFormat, *m_codeFormat, *m_categoryMode;
    QComboBox *m_eventRow, *m_resourceRows;
    QLineEdit *m_firstChar, *m_tag, *m_cellFont;
    QSpinBox *m_minRows, *m_maxRows, *m_spacing, *m_padding, *m_border, *m_width;
    std::vector<QCheckBox *> m_categories; // [0..6] categories 1..7 of the cells
    // Print.
    QFontComboBox *m_printerFont, *m_webFont;
    QSpinBox *m_printerSize, *m_webSize, *m_logoSpace;
    QLabel *m_printerSample, *m_webSample, *m_selected, *m_latest;
    QLineEdit *m_comment;
    QComboBox *m_formatChoice;
    std::vector<QPushButton *> m_colourButtons; // the eight table colours
    QPushButton *m_restoreColours, *m_editStyle;
    std::array<std::int32_t, 8> m_tableColours{};
    std::array<std::int32_t, 5> m_linkColours{};
    // The families the font boxes showed for the stored names: a box still showing it keeps the
    // stored name, which may be one this desktop lacks (or empty for the built-in face).
    QString m_shownWebFamily, m_shownPrinterFamily;
    std::string m_printerFontSetting;
    LatestFileLookup m_latestLookup;
    std::function<void()> m_styleEditor;
    std::vector<FlagBox> m_flags;
    std::vector<BitBox> m_bits;
};

} // namespace quivra
