/*
 * Implements the PrintSurface port on a Qt paged device, the desktop printer behind the print
 * dialog, the PDF writers and the command-line batch path. QtPrintSurface keeps a QPainter that
 * beginDocument starts on the device and endDocument ends; between them the report draws and calls
 * newPage. QtReportPrinter runs the print dialog, turns the chosen range into first and last page
 * numbers and makes a surface over the printer. The PDF writers draw into a QSaveFile, so the
 * output file appears only when drawing and the commit both succeed. runPrintPdf parses the
 * arguments, reads the data file and writes either a report or a cover sheet, returning an exit
 * code.
 */
#include "shell/platform/printing.h"

#include "engine/calendar.h"
#include "engine/textutil.h"
#include "files/datafile.h"
#include "files/textexchange.h"
#include "reports/outputkit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>

namespace quivra {

QFont printerFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9);
    return font;
}

// Sizes outside 4..72 keep the default 9 points, e.g. 3 gives 9.
QFont printerFont(const std::string &family, int points)
{
    QFont font = printerFont();
    if (!family.empty())
        font.setFamily(QString::fromStdString(family));
    if (points >= 4 && points <= 72)
        font.setPointSizeF(points);
    return font;
}

// ---- The drawing port ----

QtPrintSurface::QtPrintSurface(QPagedPaintDevice &device, QFont font)
    : m_device(device), m_font(std::move(font))
{}

// The title becomes the PDF title or the printer's document name before the painter begins on the
// device.
bool QtPrintSurface::beginDocument(std::string_view title)
{
    if (auto *writer = dynamic_cast<QPdfWriter *>(&m_device))
        writer->setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    else if (auto *printer = dynamic_cast<QPrinter *>(&m_device))
        printer->setDocName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    // On failure the painter stays inactive, so a later endDocument returns false.
    if (!m_painter.begin(&m_device)) {
        m_error = "The printer could not be started.";
        return false;
    }
    // Lines a third of a point wide, whatever the resolution.
    m_penWidth = std::max(1, m_device.logicalDpiX() / 216);
    m_painter.setFont(m_font);
    // With the width above, the 600 dpi PDF writer gets 600/216 = 2 device units (integer
    // division), 300 dpi gives 1, and max holds anything below 216 dpi at 1.
    m_painter.setPen(QPen(Qt::black, m_penWidth));
    return true;
}

void QtPrintSurface::newPage()
{
    m_device.newPage();
}

bool QtPrintSurface::endDocument()
{
    // Without a begun painter this is false and m_error keeps what beginDocument set, or stays
    // empty.
    if (!m_painter.isActive())
        return false;
    if (!m_painter.end()) {
        m_error = "The printed report could not be finished.";
        return false;
    }
    return true;
}

int QtPrintSurface::pageWidth() const
{
    return m_device.width();
}

int QtPrintSurface::pageHeight() const
{
    return m_device.height();
}

void QtPrintSurface::setFontStyle(int style)
{
    // Starts from the base font each time, so a bold set earlier does not linger; style 0 gives
    // the plain font.
    QFont font = m_font;
    font.setBold((style & FontBold) != 0);
    font.setItalic((style & FontItalic) != 0);
    m_painter.setFont(font);
}

int QtPrintSurface::textWidth(std::string_view text) const
{
    // Measures with the painter's current styled font while drawing, the base font before that,
    // and in the device's units.
    const QFontMetrics metrics(m_painter.isActive() ? m_painter.font() : m_font, &m_device);
    return metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int QtPrintSurface::textHeight() const
{
    const QFontMetrics metrics(m_painter.isActive() ? m_painter.font() : m_font, &m_device);
    return metrics.height();
}

// `top` is the top of the text line while QPainter places text on its baseline, so the ascent is
// added; save and restore keep the clip from reaching later drawing.
void QtPrintSurface::drawText(const PrintRect &clip, int x, int top, std::string_view text)
{
    const QFontMetrics metrics(m_painter.font(), &m_device);
    m_painter.save();
    m_painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
    m_painter.drawText(QPoint(x, top + metrics.ascent()),
                       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    m_painter.restore();
}

void QtPrintSurface::drawRect(const PrintRect &r)
{
    // The brush is cleared so only the outline is drawn, never a filled box.
    m_painter.setPen(QPen(Qt::black, m_penWidth));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRect(r.left, r.top, r.width(), r.height()));
}

void QtPrintSurface::drawLine(int x1, int y1, int x2, int y2, PenStyle pen)
{
    const Qt::PenStyle style = pen == PenStyle::Dash  ? Qt::DashLine
                               : pen == PenStyle::Dot ? Qt::DotLine
                                                      : Qt::SolidLine;
    m_painter.setPen(QPen(Qt::black, m_penWidth, style));
    m_painter.drawLine(x1, y1, x2, y2);
    // Goes back to the solid pen so later drawing is not dashed or dotted.
    m_painter.setPen(QPen(Qt::black, m_penWidth));
}

void QtPrintSurface::drawPicture(const PrintRect &box, const std::string &path)
{
    const QImage picture(QString::fromStdString(path));
    // An unreadable picture or an empty box draws nothing.
    if (picture.isNull() || box.width() <= 0 || box.height() <= 0)
        return;
    const QImage scaled =
        picture.scaled(box.width(), box.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_painter.drawImage(QPoint(box.left, box.top), scaled);
}

// ---- The desktop's printer ----

QtReportPrinter::QtReportPrinter(QPrinter &printer, QWidget *parent, QFont font)
    : m_printer(printer), m_parent(parent), m_font(std::move(font))
{}

QtReportPrinter::~QtReportPrinter() = default;

bool QtReportPrinter::choose(int &firstPage, int &lastPage)
{
    // Reset before the dialog, so it opens on all pages rather than the range of an earlier print.
    m_printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&m_printer, m_parent);
    dialog.setMinMax(1, 9999);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Without a chosen range, 1..9999 stands for every page.
    firstPage = 1;
    lastPage = 9999;
    if (m_printer.printRange() == QPrinter::PageRange && m_printer.fromPage() > 0) {
        firstPage = m_printer.fromPage();
        // The last page is never before the first: a range 5 to 3 becomes 5..5.
        lastPage = std::max(firstPage, m_printer.toPage());
    }
    // The report draws only the pages of the range: the printer is sent every page it gets.
    m_printer.setPrintRange(QPrinter::AllPages);
    m_printer.setFromTo(0, 0);
    // Every accepted dialog makes a fresh surface over the printer with the current settings.
    m_surface = std::make_unique<QtPrintSurface>(m_printer, m_font);
    return true;
}

PrintSurface &QtReportPrinter::surface()
{
    // A surface made on demand when choose was never called.
    if (!m_surface)
        m_surface = std::make_unique<QtPrintSurface>(m_printer, m_font);
    return *m_surface;
}

void printerSetup(QPrinter &printer, QWidget *parent)
{
    QPageSetupDialog dialog(&printer, parent);
    // The dialog applies its changes to `printer` itself, so its result is not needed.
    dialog.exec();
}

// ---- PDF ----

PrintResult writeReportPdf(const ScheduleData &d, const ReportParams &params,
                           const PrintOptions &options, const std::string &path, Progress &progress)
{
    // QSaveFile writes to a temporary file, and only commit puts it at `path`.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        PrintResult failed;
        failed.failed = true;
        failed.message = path + ": " + file.errorString().toStdString();
        return failed;
    }
    PrintResult result;
    {
        // Writer and surface live in an inner scope, so both are destroyed before the file is
        // committed or cancelled.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        // At 600 dpi the report's coordinates are device units of 1/600 inch.
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quivra"));
        QtPrintSurface surface(writer, printerFont());
        result = printReport(d, params, options, surface, progress);
    }
    // A refused or failed report cancels the write: no file appears, and a file already at `path`
    // stays as it was.
    if (result.refused || result.failed) {
        file.cancelWriting();
        return result;
    }
    // A failed commit turns the result into a failure with the file's error text.
    if (!file.commit()) {
        result.failed = true;
        result.message = path + ": " + file.errorString().toStdString();
    }
    return result;
}

bool writeCoverSheetPdf(const CoverSheet &sheet, const std::string &path, std::string &error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = path + ": " + file.errorString().toStdString();
        return false;
    }
    bool drawn = false;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quivra"));
        QtPrintSurface surface(writer, printerFont());
        // On failure the surface's own error text follows the path.
        drawn = printCoverSheet(sheet, surface);
        if (!drawn)
            error = path + ": " + surface.error();
    }
    if (!drawn) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

// ---- The batch path ----

namespace {

enum ExitCode : int { Done = 0, Usage = 1, BadFile = 2, Refused = 3 };

// Only digits, at most six of them, so stoi cannot overflow; "12" within 1..63 gives 12, while "",
// "-3", "1x" or "1234567" give nothing.
std::optional<int> wholeNumber(const std::string &text, int low, int high)
{
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::time_t runMoment()
{
    // SOURCE_DATE_EPOCH, when it is a positive whole number and nothing else, fixes the run's
    // moment so repeated runs print the same; "12x", "0" or an unset variable fall back to the
    // current time.
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char *end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && value > 0)
            return static_cast<std::time_t>(value);
    }
    return std::time(nullptr);
}

int usage(std::ostream &err)
{
    err << "usage: quivra --print-pdf OUT.pdf [--report N] [--weeks A-B] FILE\n"
           "       quivra --print-pdf OUT.pdf --cover-date YYYY-MM-DD FILE\n"
           "  N: 1, 2, 3, 4, 41, 42, 5, 6, 61, 62 or 63 (default 3); weeks: all by default\n";
    return Usage;
}

} // namespace

bool printPdfRequested(const std::vector<std::string> &arguments)
{
    // The option counts at any position.
    for (const std::string &a : arguments)
        if (a == "--print-pdf")
            return true;
    return false;
}

int runPrintPdf(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err)
{
    std::string output, file, weeks, coverDate;
    int report = 3;
    // A single pass: an unknown option, an option without its value, or a second file name ends in
    // the usage text.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Only the first --print-pdf takes the output; a repeat falls through to the usage text.
        if (a == "--print-pdf" && hasValue && output.empty()) {
            output = arguments[++i];
        } else if (a == "--report" && hasValue) {
            const auto n = wholeNumber(arguments[++i], 1, 63);
            // 4 and 6 stand for 41 and 61, e.g. "--report 6" gives 61; unparsable text becomes 0,
            // and any value for which reportNumberSlot returns 0 is refused.
            const int value = n && (*n == 4 || *n == 6) ? *n * 10 + 1 : n.value_or(0);
            if (reportNumberSlot(value) == 0) {
                err << "quivra: --report takes 1, 2, 3, 4, 41, 42, 5, 6, 61, 62 or 63\n";
                return Usage;
            }
            report = value;
        } else if (a == "--weeks" && hasValue) {
            weeks = arguments[++i];
        } else if (a == "--cover-date" && hasValue) {
            coverDate = arguments[++i];
        } else if (!a.starts_with("--") && file.empty()) {
            file = a;
        } else {
            return usage(err);
        }
    }
    if (output.empty() || file.empty())
        return usage(err);

    auto d = makeScheduleData();
    const std::string extension = toLowerAscii(std::filesystem::path(file).extension().string());
    // ".qvx" and ".txt" in any case are imported as text files; every other extension is read as a
    // data file.
    if (extension == ".qvx" || extension == ".txt") {
        const auto read = importTextFile(file, *d, localSerial(runMoment()));
        if (!read) {
            err << "quivra: " << file << ": " << read.error().detail << '\n';
            return BadFile;
        }
    } else {
        const auto read = readDataFile(file, *d);
        if (!read) {
            err << "quivra: " << file << ": " << read.error().detail << '\n';
            return BadFile;
        }
        // A file that reads only in part is refused rather than printed from partial data.
        if (!read->complete) {
            err << "quivra: " << file << ": damaged file: " << read->reason << '\n';
            return BadFile;
        }
    }

    if (!coverDate.empty()) {
        std::string ymd = coverDate;
        // The dashes are removed and the rest must be eight characters; any other length, or a
        // text for which ymdToSerial gives 0, is a usage error.
        std::erase(ymd, '-');
        const std::int32_t date = ymd.size() == 8 ? ymdToSerial(ymd) : 0;
        if (date == 0) {
            err << "quivra: --cover-date takes a date as YYYY-MM-DD, not \"" << coverDate << "\"\n";
            return Usage;
        }
        const CoverSheet sheet = coverSheet(*d, date);
        // A refusal from coverSheet exits with 3 before any file is written.
        if (!sheet.refusal.empty()) {
            err << "quivra: " << sheet.refusal << '\n';
            return Refused;
        }
        std::string error;
        if (!writeCoverSheetPdf(sheet, output, error)) {
            err << "quivra: " << error << '\n';
            return BadFile;
        }
        out << "cover-sheet: " << coverDate << "\nlessons: " << sheet.rows.size() << '\n';
        return Done;
    }

    ReportParams params;
    params.setReportNumber(report);
    // At least 1, so a data set with no weeks in use still gets the range 1..1.
    const int used = std::max(1, usedWeeks(*d));
    params.firstWeek = 1;
    params.lastWeek = used;
    if (!weeks.empty()) {
        const std::size_t dash = weeks.find('-');
        const auto first = wholeNumber(weeks.substr(0, dash), 1, used);
        // "A-B" or a single "A": "3-5" gives 3..5 and "4" gives 4..4, while "5-3", "3-", or a week
        // beyond those in use is refused.
        const auto last =
            dash == std::string::npos ? first : wholeNumber(weeks.substr(dash + 1), 1, used);
        if (!first || !last || *last < *first) {
            err << "quivra: --weeks " << weeks << ": give weeks A-B within 1-" << used << '\n';
            return Usage;
        }
        params.firstWeek = *first;
        params.lastWeek = *last;
    }
    PrintOptions options;
    // Only the file name, without its folder, goes to the report.
    options.dataFileName = std::filesystem::path(file).filename().string();
    // The same moment the import used, so output repeats under SOURCE_DATE_EPOCH.
    options.now = runMoment();
    NullProgress progress;
    const PrintResult result = writeReportPdf(*d, params, options, output, progress);
    if (result.refused) {
        err << "quivra: " << result.message << '\n';
        return Refused;
    }
    if (result.failed) {
        err << "quivra: " << result.message << '\n';
        return BadFile;
    }
    out << "report: " << report << "\npages: " << result.pages
        << "\nunfit_cells: " << result.unfitCells << '\n';
    return Done;
}

} // namespace quivra
