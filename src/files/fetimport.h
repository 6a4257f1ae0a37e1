#pragma once

// Files of the open-source timetabler FET (versions 5 and 6, XML): reading one into a fresh data
// set, and writing a data set's timetable back into the original file.
//
// Import builds the whole data set apart and hands it over only when everything fitted: days and
// hours become the calendar, teachers (category 2 "T"), the atomic student subgroups (1 "G"),
// rooms (3 "R", the capacity as "#n" in the name), subjects (4 "S") and activity tags (5 "A")
// become resources (subjects and tags without timetables, held in the collections so rules can
// reach "every event with this subject"). An activity group, with the activities that must start
// together at 100%, becomes one event whose blocks have the activities' durations. Constraints
// become table bookings, placed locked periods, collection rooms or rules; fetMappingTable()
// lists what each kind becomes, and every other kind is counted as unmapped in the report.
//
// Export reads the original file again, derives the same activity -> event mapping, and writes
// the data set's placed blocks as permanently locked starting times (and a room the event holds
// as a locked preferred room) into it; nothing is stored in the data set for this.

#include "engine/result.h"
#include "engine/scheduledata.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {

// One row of the mapping: a FET constraint kind and what it becomes.
struct FetMapping
{
    std::string_view kind;
    std::string_view becomes;
};
// Every constraint kind that is mapped, in the order a reader checks them.
std::vector<FetMapping> fetMappingTable();

struct FetKindCount
{
    int mapped = 0;
    int unmapped = 0;
    int inactive = 0;
    std::string reason; // why the first unmapped one was not mapped
};

struct FetImportReport
{
    std::string version;
    std::string institution;
    int days = 0;
    int hours = 0;
    int teachers = 0;
    int subgroups = 0;
    int rooms = 0;
    int subjects = 0;
    int tags = 0;
    int activities = 0;         // active activities
    int inactiveActivities = 0; // left out
    int events = 0;
    int placedPeriods = 0; // periods placed by fixed starting times
    int lockedEvents = 0;
    int bookedCells = 0;
    int rules = 0;
    int activeConstraints = 0;
    int mapped = 0;
    int unmapped = 0;
    int inactive = 0;
    int charactersReplaced = 0; // characters of names the code page cannot hold
    std::map<std::string, FetKindCount> kinds;
    std::vector<std::string> notes;
};

// Where each activity went: the event's code and the block of the event it is.
struct FetBlock
{
    int duration = 1;
    std::vector<int> activities; // FET activity ids of this block
    // Per activity, the periods after the block's start at which it starts: 0 for activities
    // that start together, the earlier ones' durations for activities held in a row.
    std::vector<int> offsets;
};
struct FetEventMap
{
    std::string code;
    std::vector<FetBlock> blocks;
};

struct FetImport
{
    FetImportReport report;
    std::vector<FetEventMap> events;
};

// Reads FET XML (`bytes`, UTF-8) into `fresh`, which is cleared first. On failure `fresh` is
// cleared again and the message says what is wrong with the file. `today` is the first week's
// date serial (0: none).
Result<FetImport> importFet(std::string_view bytes, ScheduleData &fresh, std::int32_t today = 0);
Result<FetImport> importFetFile(const std::string &path, ScheduleData &fresh,
                                std::int32_t today = 0);

struct FetExportReport
{
    int activities = 0;          // active activities of the original
    int activitiesPlaced = 0;    // written with a locked starting time
    int activitiesRoomed = 0;    // written with a locked room
    int eventsMissing = 0;       // events of the mapping the data set does not hold (refused)
    int periodsUnmatched = 0;    // placed periods no block of the activity mapping took
    int constraintsReplaced = 0; // starting times and rooms of the original that were replaced
};

// The original file's text with the timetable of `d` written in; the original is read exactly as
// the import reads it and refused the same way. A data set that was not imported from it (an
// event of the file missing, or planned other hours than its activities) is refused, naming the
// first difference.
Result<std::string> exportFet(const ScheduleData &d, std::string_view originalBytes,
                              FetExportReport *report = nullptr);
// The same from and to files; the output is written through a temporary file.
Result<FetExportReport> exportFetFile(const ScheduleData &d, const std::string &originalPath,
                                      const std::string &outPath);

// The report as text lines (for the command line and the program's message box).
std::vector<std::string> fetReportLines(const FetImportReport &report);

} // namespace quivra
