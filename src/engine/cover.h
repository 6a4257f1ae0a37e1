#pragma once

// Cover planning on dates: absences, the lessons they touch, ranked replacements and what becomes
// of each lesson (covermodel.h). The layer is read against the master timetable and never changes
// it: every edit here writes only d.cover.
//
// Dates are serials from 30 Dec 1899. A date belongs to the calendar when the weeks are dated and
// it falls on a day in use of one of the weeks; a week of length n stands for n real weeks with
// the same timetable. An undated calendar takes no absences.
//
// A lesson is a run of consecutive bells of one event in the absent resource's timetable of the
// day that meets the absence; it is covered whole by one resource or not at all.

#include "engine/result.h"
#include "engine/scheduledata.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {

constexpr int MaxAbsences = 20000;
constexpr int MaxCoverAssignments = 60000;

struct CalendarDay
{
    int week = 0;
    int day = 0;
};
// The week and day of a date; a clear message for an undated calendar or a date outside it.
Result<CalendarDay> calendarDayOf(const ScheduleData &d, std::int32_t date);
// "dd.mm.yyyy".
std::string coverDateText(std::int32_t date);

std::string_view coverOutcomeName(CoverOutcome outcome); // "covered", "merged", "study", ...
std::optional<CoverOutcome> coverOutcomeFromName(std::string_view name);
// The name of an absence reason in the booking kinds' words; empty for none.
std::string absenceReasonName(const ScheduleData &d, int reason);

// Adds an absence after checking it: a dated calendar, a date of it, a resource, bells of the day.
// One that repeats an absence already held is not added again; returns its index either way.
Result<int> addAbsence(ScheduleData &d, const Absence &absence);
// Removes absence `index` with the outcomes of the lessons it alone made need cover.
bool removeAbsence(ScheduleData &d, int index);

struct AffectedLesson
{
    std::int32_t date = 0;
    int week = 0;
    int day = 0;
    CodeId event = 0;
    CodeId absent = 0;
    int firstBell = 0;
    int lastBell = 0;
    int assignment = -1; // index into d.cover.assignments, -1 while open

    int length() const { return lastBell - firstBell + 1; }
};
// The lessons the date's absences touch, by absent resource (table order), then bell.
std::vector<AffectedLesson> affectedLessons(const ScheduleData &d, std::int32_t date);

// The dates whose covers count for fairness; 0 leaves an end open.
struct CoverWindow
{
    std::int32_t first = 0;
    std::int32_t last = 0;
};

struct CoverCandidate
{
    CodeId code = 0;
    bool teachesGroup = false;   // teaches a group of the lesson
    bool teachesSubject = false; // teaches a subject (resource of the subjects category) of it
    int covers = 0;              // covers given in the window
    int periodsThatDay = 0;      // own periods and covers on the date
    int spareSeats = 0;          // a room: its seats beyond the lesson's groups
};
// Resources of the absent one's category free for the whole lesson: not teaching, not booked,
// not absent, not covering elsewhere, and within their daily period limit where a rule sets one.
// A lesson whose groups (the first resource category) are all absent keeps nobody busy; an absent
// group's own lessons need no cover and are not listed. A room is a candidate only where it seats
// the lesson's groups. Ranked: those with at most one cover more than the least covered candidate
// first, among them who teaches the lesson's group, then its subject, then (rooms) the fewest
// spare seats, the fewest covers, the lightest day and table order; then the rest by covers.
std::vector<CoverCandidate> coverCandidates(const ScheduleData &d, const AffectedLesson &lesson,
                                            const CoverWindow &window = {});

// Records the lesson's outcome (replacing the one it had). Covered needs a candidate of the
// lesson, Merged an event placed at the lesson's bells that day; the others name nobody.
Result<void> assignCover(ScheduleData &d, const AffectedLesson &lesson, CoverOutcome outcome,
                         CodeId by = 0);
// Removes the lesson's outcome; false when it had none.
bool clearCover(ScheduleData &d, const AffectedLesson &lesson);
// Gives every open lesson of the date its first candidate; lessons with none stay open, outcomes
// already recorded stay. Returns the lessons covered.
int autoAssignDay(ScheduleData &d, std::int32_t date, const CoverWindow &window = {});

struct CoverTally
{
    CodeId code = 0;
    int given = 0;  // lessons covered for others
    int missed = 0; // own lessons missed through absence
};
// Per resource that gave or missed a lesson in first..last (0: open end), in table order.
std::vector<CoverTally> coverTally(const ScheduleData &d, std::int32_t first, std::int32_t last);

// The outcomes of the lessons of event `from`, for an operation that folds `from` into the event
// `into` and then deletes `from` (Combine): read before the deletion with the records' codes as
// texts, since a deletion renumbers the codes, and put back after it by restoreFoldedCover.
struct FoldedCover
{
    CoverAssignment record; // codes zero; the texts below name them
    std::string event, absent, by;
};
std::vector<FoldedCover> foldedCover(const ScheduleData &d, CodeId from, CodeId into);
// Gives each folded outcome back to its lesson where the surviving event holds the same lesson
// on that date (the same absent resource and bells) and it has no outcome yet; the rest are
// dropped. Returns the outcomes carried.
int restoreFoldedCover(ScheduleData &d, const std::vector<FoldedCover> &folded);

// Rewrites the codes of the layer through `newId` (0: the code is gone); a record that loses its
// code goes. Returns the records that went.
int renumberCover(CoverStore &cover, const std::function<int(int)> &newId);

// One-line texts of the records, codes written by `ref`.
std::string absenceLine(const ScheduleData &d, const Absence &a,
                        const std::function<std::string(int)> &ref);
std::string coverLine(const ScheduleData &d, const CoverAssignment &c,
                      const std::function<std::string(int)> &ref);

} // namespace quivra
