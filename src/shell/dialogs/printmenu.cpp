/*
 * A tabbed dialog for choosing one report slot and editing that slot's ReportParams, plus the
 * printer font settings. The constructor builds the Report, Selections, Print, Timetables and
 * Other pages. flagBox and bitBox tie each check box to a bool member or a bit of an int member of
 * ReportParams, so setParams and params() walk the two lists instead of naming each field. Picking
 * a row runs slotChosen, which loads that slot's parameters through the loader and shows them.
 * params() starts from the last loaded copy and writes every widget back over it. The printer
 * font, its size and the comment travel apart through setPrintSettings and printSettings.
 */
#include "shell/dialogs/printmenu.h"

#include "engine/calendar.h"
#include "engine/textutil.h"
#include "shell/platform/helpwindow.h"
#include "ui/helptopics.h"
#include "views/qtext.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace quivra {

namespace {

// Returns an unparented box; it gets its parent when the caller puts it in a layout.
QComboBox *combo(const QStringList &items)
{
    auto *box = new QComboBox;
    box->addItems(items);
    return box;
}

// QSpinBox pulls its value into the range, so a box whose low bound is above zero starts at that
// bound.
QSpinBox *spin(int low, int high)
{
    auto *box = new QSpinBox;
    box->setRange(low, high);
    return box;
}

// A slot's report number above 10 carries the report in its tens digit and a variant in its ones
// digit. For example, number 31 gives the title of report 3 followed by " (1)". Number 10 is not
// above 10, so it stands for report 10 itself.
QString slotCaption(int slot)
{
    const int number = slotReportNumber(slot);
    const int report = number > 10 ? number / 10 : number;
    QString caption =
        QStringLiteral("%1.  %2").arg(slot).arg(QString::fromStdString(reportTitle(report)));
    if (number > 10)
        caption += QStringLiteral(" (%1)").arg(number % 10);
    return caption;
}

// The settings keep colours as 0x00BBGGRR.
QColor fromStored(std::int32_t bgr)
{
    // Red is the low byte. For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

std::int32_t toStored(const QColor &c)
{
    // The inverse of fromStored; the alpha of the chosen colour is dropped.
    return static_cast<std::int32_t>((c.blue() << 16) | (c.green() << 8) | c.red());
}

// Captions of the eight table colour buttons and titles of their colour dialogs; index k names
// m_tableColours[k].
const char *const ColourNames[] = {"Color 0 (Titles)", "Color 1 (Free)", "Color 2 (Bookings)",
                                   "Color 3",          "Color 4",        "Color 5",
                                   "Color 6",          "Color 7"};

} // namespace

// The tabs come in this order: Report, Selections, Print, Timetables, Other. setPrintSettings must
// run after buildPrintPage, because it fills widgets that page creates.
TPrintMenu::TPrintMenu(const ScheduleData &d, SlotLoader loader, int slot, QWidget *parent)
    : QDialog(parent), m_d(d), m_loader(std::move(loader))
{
    setWindowTitle(QStringLiteral("Print menu"));
    m_pages = new QTabWidget;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    // Report.
    m_reports = new QListWidget;
    // Row r of the list holds slot r+1; slot() adds the 1 back.
    for (int k = 1; k <= ReportSlotCount; ++k)
        m_reports->addItem(slotCaption(k));
    auto *reportPage = new QWidget;
    auto *reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(new QLabel(QStringLiteral(" Select report ")));
    reportLayout->addWidget(m_reports);
    m_pages->addTab(reportPage, QStringLiteral("Report"));

    // Selections: weeks and the page settings.
    const int weeks = std::max(1, usedWeeks(d));
    m_firstWeek = spin(1, weeks);
    m_lastWeek = spin(1, weeks);
    m_suffix = combo(
        {QStringLiteral("None (one large file)"), QStringLiteral(".htm"), QStringLiteral(".html")});
    m_charset =
        combo({QStringLiteral("ISO-8859-1"), QStringLiteral("windows-1252"),
               QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-15"), QStringLiteral("<none>")});
    // Editable so a character set not in the list can be typed; setParams shows the stored one
    // with setCurrentText.
    m_charset->setEditable(true);
    m_firstChar = new QLineEdit;
    // params() takes this character only when it is a letter a to z after lowering; otherwise the
    // loaded one is kept.
    m_firstChar->setMaxLength(1);
    m_tag = new QLineEdit;
    m_spacing = spin(0, 99);
    m_padding = spin(0, 99);
    m_border = spin(0, 99);
    m_width = spin(0, 100);
    auto *selections = new QWidget;
    auto *form = new QFormLayout(selections);
    form->addRow(QStringLiteral("From week..."), m_firstWeek);
    form->addRow(QStringLiteral("...to week"), m_lastWeek);
    form->addRow(QStringLiteral(" Extension in file names "), m_suffix);
    form->addRow(QStringLiteral("First character in file names"), m_firstChar);
    form->addRow(QStringLiteral("Your character set:"), m_charset);
    form->addRow(QStringLiteral("Link to the page shown on top of web reports"), m_tag);
    auto *table = new QHBoxLayout;
    table->addWidget(new QLabel(QStringLiteral("cellspacing")));
    table->addWidget(m_spacing);
    table->addWidget(new QLabel(QStringLiteral("cellpadding")));
    table->addWidget(m_padding);
    table->addWidget(new QLabel(QStringLiteral("border")));
    table->addWidget(m_border);
    table->addWidget(new QLabel(QStringLiteral("width %")));
    table->addWidget(m_width);
    form->addRow(QStringLiteral("Tables"), table);
    auto *html = new QGridLayout;
    // Each caption is paired with the bool member it sets. flagBox records the pair, so setParams
    // and params() copy these fields without code of their own.
    const std::pair<const char *, bool ReportParams::*> htmlFlags[] = {
        {"Show title lines", &ReportParams::titles},
        {"Use table colours", &ReportParams::colours},
        {"Apply selected web page font", &ReportParams::fontFace},
        {"Equally spaced columns (Web only)", &ReportParams::equalWidth},
        {"Left align timetable cells (Web only)", &ReportParams::leftAlign},
        {"Create event references (Web only)", &ReportParams::eventRefs},
        {"Create resource references (Web only)", &ReportParams::resourceRefs},
        {"Time-periods on both sides (Web only)", &ReportParams::bellsBothSides},
        {"Create also daily timetables (Web only)", &ReportParams::dailyPages},
        {"Add links to .ics files (Web only)", &ReportParams::icsFiles},
        {"Insert header file", &ReportParams::headerFile},
        {"Insert footer file", &ReportParams::footerFile},
        {"Publish on Intranet", &ReportParams::intranet},
    };
    int k = 0;
    // Two columns, filled row by row. Box k goes to row k/2, column k%2, so 13 boxes make 7 rows
    // with the last one alone on the left.
    for (const auto &[caption, field] : htmlFlags) {
        html->addWidget(flagBox(caption, field), k / 2, k % 2);
        ++k;
    }
    auto *htmlGroup = new QGroupBox(QStringLiteral(" HTML page settings "));
    htmlGroup->setLayout(html);
    form->addRow(htmlGroup);
    m_pages->addTab(selections, QStringLiteral("Selections"));
    m_pages->addTab(buildPrintPage(), QStringLiteral("Print"));

    // Timetables: the cells of reports 3 and 6.
    const QStringList formats = {QStringLiteral("None"), QStringLiteral("Code"),
                                 QStringLiteral("Name"), QStringLiteral("Both")};
    // In tableMask, bits 2–3 hold the event row format and bits 0–1 the resource row format. Each
    // combo index 0..3 is the two-bit value.
    m_eventRow = combo(formats);
    m_resourceRows = combo(formats);
    m_minRows = spin(1, 129);
    m_maxRows = spin(1, 241);
    m_cellFont = new QLineEdit;
    auto *timetables = new QWidget;
    auto *tform = new QFormLayout(timetables);
    tform->addRow(QStringLiteral(" Event row "), m_eventRow);
    tform->addRow(QStringLiteral(" Resource rows "), m_resourceRows);
    auto *categories = new QHBoxLayout;
    // One box per category is pushed in order, so m_categories[c-1] stands for bit 7+(c-1) of
    // tableMask. An unnamed category still gets a box, hidden and captioned with its number, which
    // keeps the indices aligned.
    for (int c = 1; c <= MaxCategories; ++c) {
        std::string name = listItem(d.resourceCategories.view(), c);
        auto *box = new QCheckBox(name.empty() ? QString::number(c) : toQString(name));
        box->setVisible(!name.empty());
        m_categories.push_back(box);
        categories->addWidget(box);
    }
    tform->addRow(QStringLiteral("Categories included"), categories);
    tform->addRow(QStringLiteral("Minimum cell rows"), m_minRows);
    tform->addRow(QStringLiteral("Maximum cell rows"), m_maxRows);
    tform->addRow(QStringLiteral("Cell format command"), m_cellFont);
    auto *switches = new QGridLayout;
    // bitBox boxes set or clear one bit of an int field; flagBox boxes set a whole bool.
    QCheckBox *const timetableBoxes[] = {
        flagBox("Empty timetables", &ReportParams::emptyTables),
        flagBox("Unscheduled lectures", &ReportParams::unscheduled),
        flagBox("Hide matching resource", &ReportParams::hideMatches),
        flagBox("Center-align cell rows vertically", &ReportParams::verticalCentre),
        flagBox("Suppress last empty cells", &ReportParams::suppressLastCells),
        flagBox("Description as footer", &ReportParams::footer),
        flagBox("Wrap lines in cells", &ReportParams::wrapLines),
        bitBox("Dates in timetables", &ReportParams::weekOptions, WeekDatesInTimetables),
        bitBox("Cell comments", &ReportParams::weekOptions, WeekCellComments),
        bitBox("Manually selected rooms", &ReportParams::miscOptions, MiscManualRooms),
    };
    k = 0;
    for (QCheckBox *box : timetableBoxes) {
        switches->addWidget(box, k / 2, k % 2);
        ++k;
    }
    tform->addRow(switches);
    m_pages->addTab(timetables, QStringLiteral("Timetables"));

    // Other: the list reports.
    m_categoryMode =
        combo({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Both")});
    auto *other = new QWidget;
    auto *oform = new QFormLayout(other);
    oform->addRow(QStringLiteral(" Reports 1, 2, 4 and 5 - Category display (Web) "),
                  m_categoryMode);
    auto *fields = new QGridLayout;
    QCheckBox *const otherBoxes[] = {
        bitBox("NAME", &ReportParams::showFields, FieldName),
        bitBox("CATEGORY", &ReportParams::showFields, FieldCategory),
        bitBox("PLANNED", &ReportParams::showFields, FieldPlanned),
        bitBox("ALLOCATED", &ReportParams::showFields, FieldAllocated),
        bitBox("SCHEDULED", &ReportParams::showFields, FieldScheduled),
        bitBox("LINKS", &ReportParams::showFields, FieldLinks),
        bitBox("Cumulative", &ReportParams::weekOptions, WeekCumulative),
        bitBox("Multiplied", &ReportParams::weekOptions, WeekMultiplied),
        bitBox("Scheduled", &ReportParams::weekOptions, WeekScheduled),
        bitBox("Linked codes (lists of resources)", &ReportParams::weekOptions, WeekLinkedCodes),
        bitBox("Linked rows (detailed)", &ReportParams::weekOptions, WeekLinkedRows),
        bitBox("Averages", &ReportParams::weekOptions, WeekAverages),
        bitBox("Select allocated codes only (ALLOCATED>0)", &ReportParams::miscOptions,
               MiscAllocatedOnly),
        bitBox("ALLOCATED and SCHEDULED from selected weeks", &ReportParams::miscOptions,
               MiscSelectedWeeksTotals),
        bitBox("Show event memos (Web only)", &ReportParams::publishMemos, 1),
        bitBox("Show resource memos (Web only)", &ReportParams::publishMemos, 2),
    };
    k = 0;
    for (QCheckBox *box : otherBoxes) {
        // Three columns here, so box k sits at row k/3, column k%3.
        fields->addWidget(box, k / 3, k % 3);
        ++k;
    }
    oform->addRow(fields);
    m_pages->addTab(other, QStringLiteral("Other"));

    // Publish has the accept role, so the box's accepted signal closes the dialog. Print! has the
    // action role, which does not close it, so its own handler calls accept after setting
    // m_action.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton *publish =
        buttons->addButton(QStringLiteral("Publish"), QDialogButtonBox::AcceptRole);
    publish->setObjectName(QStringLiteral("publish"));
    QPushButton *print = buttons->addButton(QStringLiteral("Print!"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("print"));
    connect(publish, &QPushButton::clicked, this, [this] { m_action = Action::Publish; });
    connect(print, &QPushButton::clicked, this, [this] {
        m_action = Action::Print;
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    addHelpButton(buttons, HelpTopic::PrintMenu);
    layout->addWidget(buttons);

    // Fills the font boxes and the comment with defaults before any caller supplies its own
    // settings.
    setPrintSettings(PrintSettings{});
    // Connected before the row is set, so setting the first row already loads that slot's
    // parameters. The slot is clamped into 1..ReportSlotCount, and the row is slot-1.
    connect(m_reports, &QListWidget::currentRowChanged, this, [this] { slotChosen(); });
    m_reports->setCurrentRow(clampInt(slot, 1, ReportSlotCount) - 1);
}

// m_flags keeps creation order; setParams and params() read and write the boxes through the stored
// member pointer.
QCheckBox *TPrintMenu::flagBox(const char *caption, bool ReportParams::*field)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption));
    m_flags.push_back({box, field});
    return box;
}

// `value` is used as a mask: checking sets exactly those bits and unchecking clears them.
QCheckBox *TPrintMenu::bitBox(const char *caption, int ReportParams::*field, int value)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption));
    m_bits.push_back({box, field, value});
    return box;
}

QWidget *TPrintMenu::buildPrintPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    // The fonts, each with a sample.
    m_printerFont = new QFontComboBox;
    m_printerSize = spin(4, 72);
    m_printerSample = new QLabel(QStringLiteral("AaBbCc 123 - Printer"));
    m_webFont = new QFontComboBox;
    m_webSize = spin(4, 72);
    m_webSample = new QLabel(QStringLiteral("AaBbCc 123 - Web"));
    // Both font rows are built the same way. A change of either font or either size redraws both
    // samples.
    for (auto [font, size, caption, sample] :
         {std::tuple{m_printerFont, m_printerSize, "Select printer font", m_printerSample},
          std::tuple{m_webFont, m_webSize, "Select web page font", m_webSample}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(font, 1);
        row->addWidget(size);
        row->addWidget(sample, 1);
        form->addRow(QString::fromUtf8(caption), row);
        connect(font, &QFontComboBox::currentFontChanged, this, [this] { showSamples(); });
        connect(size, &QSpinBox::valueChanged, this, [this] { showSamples(); });
    }

    // The page header.
    m_logoSpace = spin(0, 30);
    auto *header = new QHBoxLayout;
    header->addWidget(flagBox("Three-line headers", &ReportParams::threeLineHeaders));
    header->addWidget(new QLabel(QStringLiteral("Logo height (lines):")));
    header->addWidget(m_logoSpace);
    header->addStretch();
    form->addRow(header);

    // What all reports share.
    m_weekFormat = combo({QStringLiteral("None"), QStringLiteral("Week name"),
                          QStringLiteral("Date range"), QStringLiteral("Both")});
    m_codeFormat = combo({QStringLiteral("None"), QStringLiteral("Code"), QStringLiteral("Name"),
                          QStringLiteral("Both")});
    m_comment = new QLineEdit;
    m_formatChoice = combo({QStringLiteral("Event codes"), QStringLiteral("Event names"),
                            QStringLiteral("Event codes and names")});
    auto *all = new QGroupBox(QStringLiteral(" Settings for all reports "));
    auto *allForm = new QFormLayout(all);
    auto *switches = new QHBoxLayout;
    switches->addWidget(
        bitBox("Show time with date", &ReportParams::miscOptions, MiscTimeWithDate));
    switches->addWidget(bitBox("Show comment", &ReportParams::miscOptions, MiscShowComment));
    switches->addStretch();
    allForm->addRow(switches);
    allForm->addRow(QStringLiteral("Comment on top of all reports:"), m_comment);
    allForm->addRow(QStringLiteral(" Week format "), m_weekFormat);
    allForm->addRow(QStringLiteral(" Code format "), m_codeFormat);
    allForm->addRow(QStringLiteral("Events on resource pages"), m_formatChoice);
    form->addRow(all);

    // The table colours of the web pages.
    auto *colours = new QGroupBox(QStringLiteral(" Table colours "));
    auto *grid = new QGridLayout(colours);
    // Eight buttons in two rows of four; row 2 holds the restore and style buttons.
    for (int k = 0; k < 8; ++k) {
        auto *button = new QPushButton(QString::fromUtf8(ColourNames[k]));
        button->setObjectName(QStringLiteral("colour%1").arg(k));
        m_colourButtons.push_back(button);
        grid->addWidget(button, k / 4, k % 4);
        // The colour dialog opens on the stored colour. A cancelled dialog returns an invalid
        // colour, which leaves the stored one unchanged.
        connect(button, &QPushButton::clicked, this, [this, k] {
            const QColor chosen =
                QColorDialog::getColor(fromStored(m_tableColours[static_cast<std::size_t>(k)]),
                                       this, QString::fromUtf8(ColourNames[k]));
            if (chosen.isValid()) {
                m_tableColours[static_cast<std::size_t>(k)] = toStored(chosen);
                showColours();
            }
        });
    }
    m_restoreColours = new QPushButton(QStringLiteral("Restore default colours"));
    // Takes both colour sets from a default-built ReportParams. Link colours have no buttons on
    // this page, so this is the only place here that changes them.
    connect(m_restoreColours, &QPushButton::clicked, this, [this] {
        const ReportParams defaults;
        m_tableColours = defaults.tableColours;
        m_linkColours = defaults.linkColours;
        showColours();
    });
    m_editStyle = new QPushButton(QStringLiteral("Edit HTML style file \"style.txt\""));
    // Stays hidden until setStyleEditor supplies an editor.
    m_editStyle->setVisible(false);
    connect(m_editStyle, &QPushButton::clicked, this, [this] {
        if (m_styleEditor)
            m_styleEditor();
    });
    grid->addWidget(m_restoreColours, 2, 0, 1, 2);
    grid->addWidget(m_editStyle, 2, 2, 1, 2);
    form->addRow(colours);

    // The report chosen and where it was last published.
    m_selected = new QLabel;
    m_latest = new QLabel;
    m_latest->setWordWrap(true);
    m_latest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(m_selected);
    form->addRow(m_latest);
    return page;
}

// Each button shows its colour. The text is white when lightness is below 128 and black otherwise,
// so navy gets white text and pale yellow gets black.
void TPrintMenu::showColours()
{
    for (std::size_t k = 0; k < m_colourButtons.size(); ++k) {
        const QColor c = fromStored(m_tableColours[k]);
        m_colourButtons[k]->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                              .arg(c.name(), c.lightness() < 128
                                                                 ? QStringLiteral("white")
                                                                 : QStringLiteral("black")));
    }
}

void TPrintMenu::showSamples()
{
    QFont printer = m_printerFont->currentFont();
    printer.setPointSize(m_printerSize->value());
    m_printerSample->setFont(printer);
    QFont web = m_webFont->currentFont();
    web.setPointSize(m_webSize->value());
    m_webSample->setFont(web);
}

// Keeps the stored name and the family the combo actually shows, which can differ when that font
// is missing. printSettings returns the stored name unchanged unless the user picks another
// family. An empty name shows as DejaVu Sans, but m_printerFontSetting stays empty.
void TPrintMenu::setPrintSettings(const PrintSettings &settings)
{
    m_printerFontSetting = settings.printerFont;
    m_printerFont->setCurrentFont(QFont(QString::fromStdString(
        settings.printerFont.empty() ? std::string("DejaVu Sans") : settings.printerFont)));
    m_shownPrinterFamily = m_printerFont->currentFont().family();
    // Clamped to the spin box's own range of 4 to 72.
    m_printerSize->setValue(clampInt(settings.printerFontSize, 4, 72));
    m_comment->setText(QString::fromStdString(settings.comment));
    showSamples();
}

TPrintMenu::PrintSettings TPrintMenu::printSettings() const
{
    PrintSettings settings;
    settings.printerFont = m_printerFont->currentFont().family() == m_shownPrinterFamily
                               ? m_printerFontSetting
                               : m_printerFont->currentFont().family().toStdString();
    settings.printerFontSize = m_printerSize->value();
    settings.comment = m_comment->text().toStdString();
    return settings;
}

// Refreshes the label at once. slotChosen also reloads the current slot's parameters through the
// loader, replacing widget values not yet read with params().
void TPrintMenu::setLatestFileLookup(LatestFileLookup lookup)
{
    m_latestLookup = std::move(lookup);
    slotChosen();
}

void TPrintMenu::setStyleEditor(std::function<void()> editor)
{
    m_styleEditor = std::move(editor);
    // The style button is shown only while an editor is set.
    m_editStyle->setVisible(static_cast<bool>(m_styleEditor));
}

// Every change of row replaces all report widgets with the new slot's loaded parameters. Without a
// loader the widgets keep their values and only the labels change.
void TPrintMenu::slotChosen()
{
    if (m_loader)
        setParams(m_loader(slot()));
    m_selected->setText(m_reports->currentItem() ? m_reports->currentItem()->text() : QString());
    m_latest->setText(m_latestLookup ? m_latestLookup(slot()) : QString());
}

int TPrintMenu::slot() const
{
    // With no current row, currentRow is -1 and the slot clamps to 1.
    return clampInt(m_reports->currentRow() + 1, 1, ReportSlotCount);
}

void TPrintMenu::setParams(const ReportParams &params)
{
    // Kept so params() can return the fields that have no widget with their loaded values.
    m_params = params;
    const int weeks = std::max(1, usedWeeks(m_d));
    // A report whose weeks were never chosen covers every week in use.
    const auto range = publishWeeks(m_d, params);
    // Both ends are clamped to 1..weeks, the range of the spin boxes.
    m_firstWeek->setValue(clampInt(range.first, 1, weeks));
    m_lastWeek->setValue(clampInt(range.second, 1, weeks));
    m_suffix->setCurrentIndex(params.suffix);
    m_charset->setCurrentText(QString::fromStdString(params.charset));
    m_firstChar->setText(QString(QChar(params.firstChar)));
    m_tag->setText(QString::fromStdString(params.tag));
    m_cellFont->setText(QString::fromStdString(params.cellFont));
    m_spacing->setValue(params.cellSpacing);
    m_padding->setValue(params.cellPadding);
    m_border->setValue(params.border);
    m_width->setValue(params.width);
    // Example: tableMask 0x18E gives event row 3 ("Both"), resource rows 2 ("Name"), and bits 7
    // and 8, so categories 1 and 2 are checked.
    m_eventRow->setCurrentIndex((params.tableMask >> 2) & 3);
    m_resourceRows->setCurrentIndex(params.tableMask & 3);
    for (int c = 0; c < MaxCategories; ++c)
        m_categories[static_cast<std::size_t>(c)]->setChecked(params.tableMask & (1 << (7 + c)));
    m_minRows->setValue(params.minCellRows);
    m_maxRows->setValue(params.maxCellRows);
    m_weekFormat->setCurrentIndex(params.weekFormat);
    m_codeFormat->setCurrentIndex(params.codeFormat);
    m_categoryMode->setCurrentIndex(params.categoryMode);
    m_logoSpace->setValue(clampInt(params.logoSpace, 0, 30));
    // Stored as 1..3 and shown at combo index 0..2; out-of-range values become 1 or 3.
    m_formatChoice->setCurrentIndex(clampInt(params.formatChoice, 1, 3) - 1);
    m_webFont->setCurrentFont(QFont(QString::fromStdString(params.webFont.name)));
    // Remembered so params() can tell whether the user picked another web font family.
    m_shownWebFamily = m_webFont->currentFont().family();
    m_webSize->setValue(clampInt(params.webFont.size, 4, 72));
    m_tableColours = params.tableColours;
    m_linkColours = params.linkColours;
    showColours();
    showSamples();
    for (const FlagBox &f : m_flags)
        f.box->setChecked(params.*f.field);
    for (const BitBox &b : m_bits)
        b.box->setChecked((params.*b.field & b.bit) != 0);
}

ReportParams TPrintMenu::params() const
{
    // Fields this dialog does not show pass through from the loaded copy.
    ReportParams p = m_params;
    p.setReportNumber(slotReportNumber(slot()));
    p.firstWeek = m_firstWeek->value();
    // The last week is never before the first. For example, first 5 and last 3 give a last week of
    // 5.
    p.lastWeek = std::max(m_lastWeek->value(), p.firstWeek);
    p.suffix = m_suffix->currentIndex();
    p.charset = m_charset->currentText().toStdString();
    const QString first = m_firstChar->text().toLower();
    // For example, "Q" becomes 'q'. An empty field, "7" or "é" keeps the loaded character.
    if (!first.isEmpty() && first[0] >= QLatin1Char('a') && first[0] <= QLatin1Char('z'))
        p.firstChar = static_cast<char>(first[0].toLatin1());
    p.tag = m_tag->text().toStdString();
    p.cellFont = m_cellFont->text().toStdString();
    p.cellSpacing = m_spacing->value();
    p.cellPadding = m_padding->value();
    p.border = m_border->value();
    p.width = m_width->value();
    // ~0x3F8F clears bits 0–3 and 7–13, the bits this page rewrites; bits 4–6 and those above 13
    // keep their loaded values. Example: with loaded 0x70, event "Both", resource "Code" and
    // category 1 checked, the result is 0x70|0xC|0x1|0x80 = 0xFD.
    int mask = (p.tableMask & ~0x3F8F) | (m_eventRow->currentIndex() << 2) |
               m_resourceRows->currentIndex();
    for (int c = 0; c < MaxCategories; ++c)
        if (m_categories[static_cast<std::size_t>(c)]->isChecked())
            mask |= 1 << (7 + c);
    p.tableMask = mask;
    p.minCellRows = m_minRows->value();
    // The maximum is never below the minimum.
    p.maxCellRows = std::max(m_maxRows->value(), p.minCellRows);
    p.weekFormat = m_weekFormat->currentIndex();
    p.codeFormat = m_codeFormat->currentIndex();
    p.categoryMode = m_categoryMode->currentIndex();
    p.logoSpace = m_logoSpace->value();
    p.formatChoice = m_formatChoice->currentIndex() + 1;
    // The name is replaced only when the user chose a family different from the one shown. A
    // stored name the combo could not show therefore survives.
    if (m_webFont->currentFont().family() != m_shownWebFamily)
        p.webFont.name = m_webFont->currentFont().family().toStdString();
    p.webFont.size = m_webSize->value();
    p.tableColours = m_tableColours;
    p.linkColours = m_linkColours;
    for (const FlagBox &f : m_flags)
        p.*f.field = f.box->isChecked();
    for (const BitBox &b : m_bits)
        p.*b.field = b.box->isChecked() ? (p.*b.field | b.bit) : (p.*b.field & ~b.bit);
    // Runs after every field is written, so the clamp sees the final values.
    clampReportParams(p);
    return p;
}

} // namespace quivra
