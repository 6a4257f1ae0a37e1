#pragma once

// The daily cover sheet for the staff room: the date's absences and, bell by bell, every lesson
// they touch with what becomes of it. The same rows make the web page and the printed page; on
// the page every text from the data set is escaped.

#include "engine/scheduledata.h"
#include "reports/printsurface.h"

#include <string>
#include <vector>

namespace quivra {

struct CoverSheetRow
{
    std::string bells;   // "1-2" or the bell names
    std::string lesson;  // event code
    std::string with;    // the lesson's other resources (groups, rooms), blank-separated
    std::string absent;  // the absent resource's code
    std::string outcome; // "covered by DEE", "merged with EN8A", "supervised study", "cancelled",
                         // "open"
};

struct CoverSheet
{
    std::string title;                 // "Cover sheet Monday 07.09.2026"
    std::vector<std::string> absences; // "ANN Ann Smith: whole day, Illness (note)"
    std::vector<CoverSheetRow> rows;   // by first bell, then absent resource
    std::string refusal;               // why there is no sheet (an undated calendar ...)
};

// Texts are data bytes, as the data set holds them.
CoverSheet coverSheet(const ScheduleData &d, std::int32_t date);

// A whole web page in UTF-8; data texts converted from `dataCodePage` and escaped.
std::string coverSheetPage(const CoverSheet &sheet,
                           const std::string &dataCodePage = "WINDOWS-1252");

// Lays the sheet out on pages of `surface` (a heading, the absences, a table of the lessons that
// continues on new pages). False when the surface refused the document.
bool printCoverSheet(const CoverSheet &sheet, PrintSurface &surface,
                     const std::string &dataCodePage = "WINDOWS-1252");

} // namespace quivra
