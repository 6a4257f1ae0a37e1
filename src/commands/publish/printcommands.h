#pragma once

// Report to printer: a report of the catalogue printed with its stored settings on the printer
// the caller gives (a printer or a PDF file on the desktop, a recording surface in tests).

#include "commands/session.h"
#include "reports/printreports.h"
#include "reports/reportparams.h"

namespace quivra {

// Where a printed report goes: the print dialog and the surface it draws on.
class ReportPrinter
{
public:
    virtual ~ReportPrinter() = default;
    // Asks for the copies and the page range (pages 1..9999); false when cancelled.
    virtual bool choose(int &firstPage, int &lastPage) = 0;
    virtual PrintSurface &surface() = 0;
};

// The page header's texts of the session: the data file's name, the "Date2" format, the comment
// line of the "Print" page and the program folder's "logo.bmp" when there is one.
PrintOptions printOptions(const Session &s);

// Timetables of many codes over many weeks fill many pages: the question asked before such a
// print of report 3 (about weeks x codes pages, from 100 on); empty when no question is due.
std::string largePrintQuestion(const ReportParams &params, int weeks, int codes);

// Chooses the codes, asks before a print of many pages, asks the printer for the page range,
// stores the slot's settings and prints; then says what went wrong or which cells could not hold
// their lines.
void printReportSlot(Session &s, int slot, ReportParams params, ReportPrinter &printer);

} // namespace quivra
