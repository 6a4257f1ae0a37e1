#pragma once

// The Cover window's decisions without the window (Tools|Cover, command id "tools.cover"): the
// date shown, marking a resource absent and taking the absence back, the lessons the date's
// absences touch with what becomes of each, the ranked candidates of a lesson, assigning one,
// supervised study, cancelling, clearing, assigning the whole day, and the day's cover sheet.
// Every edit goes straight into the data set's cover layer (engine/cover.h); refusals and
// questions reach the user through the Prompter, the window only draws what the desk holds and
// forwards the clicks. A visit is one undo step when it changed the layer (changed()).

#include "engine/cover.h"
#include "reports/coversheet.h"
#include "ui/prompter.h"

#include <functional>
#include <string>
#include <vector>

namespace quivra {

// Writes a cover sheet to the file at `path`; false with the reason in `error`. The desktop
// writes a PDF; tests keep what they were given.
using CoverSheetWriter =
    std::function<bool(const CoverSheet &sheet, const std::string &path, std::string &error)>;

// One line of the date's absence list: the absence's index in the layer and its text.
struct CoverAbsenceRow
{
    int index = 0;
    std::string text; // "ANN (day)", "BRC (bells 2-3)"
};

// The columns of one affected lesson.
struct CoverLessonRow
{
    std::string bells;   // "3" or "1-2"
    std::string lesson;  // the event's code
    std::string absent;  // the absent resource's code
    std::string outcome; // "open", "covered DEE", "study", ...
};

// The date a visit starts on: the first date of the current week when the weeks carry dates,
// else 0.
std::int32_t firstCoverDate(const ScheduleData &d);

class CoverDesk
{
public:
    CoverDesk(ScheduleData &d, Prompter &p);

    std::int32_t date() const { return m_date; }
    // Shows another date; its lessons are read anew.
    void setDate(std::int32_t date);
    // The line under the lists: why the date takes no absences, what the last step did.
    const std::string &status() const { return m_status; }

    std::vector<CoverAbsenceRow> absences() const;
    const std::vector<AffectedLesson> &lessons() const { return m_lessons; }
    CoverLessonRow lessonRow(int lesson) const;
    // The ranked candidates of lesson `lesson` (an index into lessons()); none for a bad index.
    std::vector<CoverCandidate> candidates(int lesson) const;
    // "DEE (group, subject, 2 covers)".
    std::string candidateText(const CoverCandidate &candidate) const;

    // Marks the resource with this code absent on the date, the whole day (from 0) or bells
    // from..to; a refusal is said. Returns whether the absence is held.
    bool markAbsent(const std::string &code, int from = 0, int to = 0);
    // Takes back the absence with this index in the layer; asks first when outcomes recorded
    // for its lessons would go with it. False when nothing was removed.
    bool removeAbsence(int index);
    // Lesson `lesson` covered by its candidate at `row` of candidates(lesson).
    bool assign(int lesson, int row);
    // Supervised study or cancelled; a refusal is said.
    bool setOutcome(int lesson, CoverOutcome outcome);
    // Lesson `lesson` open again; false when it had no outcome.
    bool clear(int lesson);
    // Every open lesson of the date its first candidate; returns the lessons covered.
    int assignAll();
    // Asks for a file and writes the date's cover sheet there; a refusal (an undated calendar,
    // a date outside it) or a failed write is said. False when nothing was written.
    bool printSheet(const CoverSheetWriter &write);
    // Writes the sheet to `path` without asking for it.
    bool writeSheet(const std::string &path, const CoverSheetWriter &write);

    // Whether the layer differs from what it was when the desk was made: the visit is then one
    // step of the undo history and the views show it anew.
    bool changed() const { return m_d.cover != m_before; }

private:
    const AffectedLesson *lessonAt(int lesson) const;
    void reread();
    void refuse(const std::string &why);

    ScheduleData &m_d;
    Prompter &m_p;
    CoverStore m_before;
    std::int32_t m_date = 0;
    std::vector<AffectedLesson> m_lessons;
    std::string m_status;
};

} // namespace quivra
