#pragma once

// The publishing commands of the File menu: Publish on web, Publish in batch mode, Display web
// report, and the calendar and CSV exports.
//
// Each stored report slot keeps its parameters in "report<slot>.txt" in the user's configuration
// folder (the program folder when there is none); the main file it was last published to and
// when are kept in the settings (PrintFile<slot>, ReportDate<slot>). Opening a page in the
// desktop's browser is the caller's: it passes `open`.

#include "commands/session.h"
#include "reports/calendarexport.h"
#include "reports/reportparams.h"

#include <functional>
#include <string>
#include <string_view>

namespace quivra {

using OpenPath = std::function<void(const std::string &path)>;

// "style.txt", the lines every published page carries after <body>: the one of the user's
// configuration folder (the program folder when there is none).
std::string styleFilePath(const Session &s);
// "report<slot>.txt" of the session's settings folders; empty for a slot outside 1..9.
std::string reportSlotPath(const Session &s, int slot);
// The slot's stored parameters (defaults for a missing file), its report number set.
ReportParams loadReportSlot(const Session &s, int slot);
// Writes the slot file; false when the folder is missing or the file cannot be written.
bool saveReportSlot(const Session &s, int slot, const ReportParams &params);

// The question asked before the event and resource pages are written anew, with the number of
// pages; its answer (1 event codes, 2 event names, 3 both) is how resource pages name events.
std::string referencePagesQuestion(const ScheduleData &d, const ReportParams &params);
// "Latest HTML-file: <path> (<date and time>, size <bytes> B)" for a published main file; empty
// when there is no such file.
std::string latestHtmlFileText(const std::string &path);

// Chooses a report, its weeks, its codes and the main file, publishes, remembers the slot and
// offers to view the pages.
void publishOnWeb(Session &s, const OpenPath &open);
// The rest of Publish on web for parameters set elsewhere (the report catalogue dialog): the
// codes, the main file, how resource pages name events (when reference pages are written; a
// cancelled choice leaves the pages of earlier runs as they are), the run, the slot stored and
// the offer to view the pages.
void publishReportSlot(Session &s, int slot, ReportParams params, const OpenPath &open);
// Republishes the chosen slots among those published before, each with its stored parameters to
// its stored main file; one question at the end.
void publishInBatchMode(Session &s, const OpenPath &open);
// Opens the main file published last; a message when there is none or it is gone.
void displayWebReport(Session &s, const OpenPath &open);
// The periods of chosen resources as CSV, vCalendar or iCalendar files.
void exportCalendarFiles(Session &s);
// The timetable of one resource (the one the Timetables view shows) as one vCalendar or
// iCalendar file: its week, and on request every later week in use.
void exportTimetableCalendar(Session &s, CodeId code, int week, CalendarFormat kind);

// The organizer written into iCalendar files ("DefaultEmail"). A value the files cannot carry
// (no single "@" between two parts, blanks, control characters, or a character that ends a
// calendar field) is refused with the returned message; empty when it can be stored. An empty
// address is allowed: the files then name no organizer.
constexpr std::size_t MaxEmailLength = 254;
std::string defaultEmailProblem(std::string_view address);
// "Default email": asks for the address; true when the setting changed.
bool setDefaultEmail(Session &s);
// "Default email", or "Default email (<address>)" once one is set.
std::string defaultEmailCaption(const Session &s);

} // namespace quivra
