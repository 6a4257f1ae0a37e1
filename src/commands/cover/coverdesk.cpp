/*
 * Keeps the Cover window's state: the date, the lessons its absences touch and a status line. Each
 * edit calls an engine function on the data set, then reread(), so m_lessons and the status always
 * match the cover layer. Lesson indices refer to m_lessons as last read, and each edit rereads, so
 * an index taken before an edit may name another lesson afterwards. m_before holds the layer as
 * the desk found it, for changed().
 */
#include "commands/cover/coverdesk.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/textutil.h"

#include <algorithm>

namespace quivra {

namespace {

std::string bellsText(int first, int last)
{
    // One bell gives "3", a range gives "1-2".
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "-" + std::to_string(last);
}

} // namespace

std::int32_t firstCoverDate(const ScheduleData &d)
{
    if (!weeksDated(d))
        return 0;
    // The current week is clamped into the calendar, so a week 0 starts on week 1.
    return weekDate(d, std::clamp(d.currentWeek, 1, calendarWeeks(d)));
}

CoverDesk::CoverDesk(ScheduleData &d, Prompter &p)
    : m_d(d), m_p(p), m_before(d.cover), m_date(firstCoverDate(d))
{
    reread();
}

void CoverDesk::setDate(std::int32_t date)
{
    m_date = date;
    reread();
}

void CoverDesk::reread()
{
    // The status is cleared on every reread; refuse() runs after reread, so its message survives.
    m_status.clear();
    // A date outside the calendar only sets the status; the lessons are still read.
    if (const auto where = calendarDayOf(m_d, m_date); !where)
        m_status = where.error().detail;
    m_lessons = affectedLessons(m_d, m_date);
}

void CoverDesk::refuse(const std::string &why)
{
    m_status = why;
    m_p.warnDlg(why);
}

std::vector<CoverAbsenceRow> CoverDesk::absences() const
{
    std::vector<CoverAbsenceRow> out;
    // The row keeps the index in the whole absence list, which removeAbsence needs, not the row's
    // place among this date's rows.
    for (std::size_t i = 0; i < m_d.cover.absences.size(); ++i) {
        const Absence &a = m_d.cover.absences[i];
        if (a.date != m_date || !validCode(m_d, a.code))
            continue;
        out.push_back({static_cast<int>(i),
                       codeText(m_d, a.code) +
                           (a.wholeDay() ? " (day)"
                                         : " (bells " + bellsText(a.firstBell, a.lastBell) + ")")});
    }
    return out;
}

const AffectedLesson *CoverDesk::lessonAt(int lesson) const
{
    // A bad index gives null, and every caller then returns an empty row, no candidates or false.
    return lesson >= 0 && lesson < static_cast<int>(m_lessons.size())
               ? &m_lessons[static_cast<std::size_t>(lesson)]
               : nullptr;
}

CoverLessonRow CoverDesk::lessonRow(int lesson) const
{
    const AffectedLesson *l = lessonAt(lesson);
    if (!l)
        return {};
    CoverLessonRow row{bellsText(l->firstBell, l->lastBell), codeText(m_d, l->event),
                       codeText(m_d, l->absent), "open"};
    // A negative assignment index means no outcome, so the row stays "open".
    if (l->assignment >= 0) {
        const CoverAssignment &a = m_d.cover.assignments[static_cast<std::size_t>(l->assignment)];
        row.outcome = std::string(coverOutcomeName(a.outcome));
        if (validCode(m_d, a.by))
            row.outcome += " " + codeText(m_d, a.by);
    }
    return row;
}

std::vector<CoverCandidate> CoverDesk::candidates(int lesson) const
{
    const AffectedLesson *l = lessonAt(lesson);
    return l ? coverCandidates(m_d, *l) : std::vector<CoverCandidate>{};
}

std::string CoverDesk::candidateText(const CoverCandidate &k) const
{
    std::string why;
    // Each reason carries its ", " so the count follows: "DEE (group, 2 covers)"; with neither
    // reason, "DEE (2 covers)".
    if (k.teachesGroup)
        why += "group, ";
    if (k.teachesSubject)
        why += "subject, ";
    return codeText(m_d, k.code) + " (" + why + std::to_string(k.covers) + " covers)";
}

bool CoverDesk::markAbsent(const std::string &code, int from, int to)
{
    Absence a;
    a.code = findCode(m_d, code);
    a.date = m_date;
    // A from of 0 or less leaves the Absence's default bells. The bells are capped at 255 to fit a
    // byte, and a `to` below `from` is raised to it, so 3..1 gives bells 3-3.
    if (from > 0) {
        a.firstBell = static_cast<std::uint8_t>(std::min(from, 255));
        a.lastBell = static_cast<std::uint8_t>(std::min(std::max(from, to), 255));
    }
    // An unknown code is refused before the layer is touched.
    if (a.code == 0) {
        reread();
        refuse("\"" + code + "\" is no code of this data set.");
        return false;
    }
    const auto added = addAbsence(m_d, a);
    reread();
    if (!added) {
        refuse(added.error().detail);
        return false;
    }
    return true;
}

bool CoverDesk::removeAbsence(int index)
{
    if (index < 0 || index >= static_cast<int>(m_d.cover.absences.size()))
        return false;
    // The outcomes that go with it: tried on a copy, so a No leaves everything as it was.
    auto trial = makeScheduleData();
    *trial = m_d;
    ::quivra::removeAbsence(*trial, index);
    // If the layer held 5 assignments and the copy holds 3, two outcomes would go with the absence
    // and the user is asked.
    const std::size_t lost = m_d.cover.assignments.size() - trial->cover.assignments.size();
    if (lost > 0) {
        const Absence &a = m_d.cover.absences[static_cast<std::size_t>(index)];
        const std::string question = "Take back the absence of \"" + codeText(m_d, a.code) +
                                     "\" on " + coverDateText(a.date) + " with the " +
                                     std::to_string(lost) + " outcome(s) recorded for its lessons?";
        // A No returns with the data set untouched.
        if (!m_p.destructiveDlg(question))
            return false;
    }
    ::quivra::removeAbsence(m_d, index);
    reread();
    return true;
}

bool CoverDesk::assign(int lesson, int row)
{
    const AffectedLesson *l = lessonAt(lesson);
    if (!l || row < 0)
        return false;
    // The candidates are ranked again here, so `row` refers to the list as coverCandidates gives
    // it now.
    const auto list = coverCandidates(m_d, *l);
    if (row >= static_cast<int>(list.size()))
        return false;
    const auto done =
        assignCover(m_d, *l, CoverOutcome::Covered, list[static_cast<std::size_t>(row)].code);
    reread();
    if (!done)
        refuse(done.error().detail);
    return done.has_value();
}

bool CoverDesk::setOutcome(int lesson, CoverOutcome outcome)
{
    const AffectedLesson *l = lessonAt(lesson);
    if (!l)
        return false;
    // No coverer is passed: this path is for study and cancelled.
    const auto done = assignCover(m_d, *l, outcome);
    reread();
    if (!done)
        refuse(done.error().detail);
    return done.has_value();
}

bool CoverDesk::clear(int lesson)
{
    const AffectedLesson *l = lessonAt(lesson);
    if (!l)
        return false;
    // clearCover reports false when the lesson had no outcome; the lessons are reread either way.
    const bool cleared = clearCover(m_d, *l);
    reread();
    return cleared;
}

int CoverDesk::assignAll()
{
    const int n = autoAssignDay(m_d, m_date);
    reread();
    // A status set by reread, such as a date outside the calendar, is kept instead of the count.
    if (m_status.empty())
        m_status = std::to_string(n) + " lessons covered.";
    return n;
}

bool CoverDesk::printSheet(const CoverSheetWriter &write)
{
    // The refusal is checked before the file dialog, so an undated calendar never asks for a file.
    const CoverSheet sheet = coverSheet(m_d, m_date);
    if (!sheet.refusal.empty()) {
        refuse(sheet.refusal);
        return false;
    }
    FileRequest request;
    request.title = "Cover sheet";
    request.description = "PDF file";
    request.pattern = "*.pdf";
    request.defaultExtension = "pdf";
    const std::string ymd = serialToYmd(m_date);
    request.fileName = "cover-" + ymd + ".pdf";
    const auto path = m_p.saveFile(request);
    // A cancelled dialog or an empty path ends without a message.
    if (!path || path->empty())
        return false;
    return writeSheet(*path, write);
}

bool CoverDesk::writeSheet(const std::string &path, const CoverSheetWriter &write)
{
    const CoverSheet sheet = coverSheet(m_d, m_date);
    std::string error = sheet.refusal;
    // A writer that fails without a reason gets a general message; a reason it gives is kept.
    if (error.empty() && !write(sheet, path, error) && error.empty())
        error = path + ": the cover sheet could not be written.";
    if (!error.empty()) {
        refuse(error);
        return false;
    }
    m_status = "The cover sheet is in " + path + ".";
    return true;
}

} // namespace quivra
