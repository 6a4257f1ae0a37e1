/*
 * Builds one resource's cover cells for a date and reads the date the view shows. coverDayCells
 * fills the bells in three passes: absences, then missed lessons, then lessons the resource
 * covers. Each pass overwrites the bells it touches, so a missed lesson replaces "absent" and a
 * covered lesson replaces both. parseCoverDate turns either accepted spelling into eight yyyymmdd
 * digits, checks them against their serial and then against the calendar. askCoverDate asks again
 * until it gets a valid date, an empty answer or a cancel.
 */
#include "commands/cover/coverday.h"

#include "engine/codetable.h"
#include "engine/textutil.h"

#include <algorithm>
#include <cctype>

namespace quivra {

namespace {

std::string outcomeText(const ScheduleData &d, const CoverAssignment *a)
{
    // No assignment means the lesson has no outcome yet.
    if (!a)
        return "open";
    // An invalid coverer leaves `by` empty, so the text ends in a bare "covered " or "merged ".
    const std::string by = validCode(d, a->by) ? codeText(d, a->by) : std::string();
    switch (a->outcome) {
    case CoverOutcome::Covered:
        return "covered " + by;
    case CoverOutcome::Merged:
        return "merged " + by;
    case CoverOutcome::Study:
        return "study";
    case CoverOutcome::Cancelled:
        return "cancelled";
    }
    // An outcome value outside the enumerators is shown as open.
    return "open";
}

bool digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

std::string twoDigits(std::string_view s)
{
    // Pads a single digit, so "7" becomes "07"; two digits pass unchanged.
    return s.size() == 1 ? "0" + std::string(s) : std::string(s);
}

} // namespace

bool CoverDayCells::any() const
{
    return std::any_of(bells.begin(), bells.end(),
                       [](const CoverCell &c) { return c.kind != CoverCellKind::None; });
}

CoverDayCells coverDayCells(const ScheduleData &d, CodeId code, std::int32_t date)
{
    CoverDayCells out;
    out.date = date;
    const auto where = calendarDayOf(d, date);
    // An undated calendar, a date outside it or an invalid code gives cells that are all None,
    // with week and day 0.
    if (!where || !validCode(d, code))
        return out;
    out.week = where->week;
    out.day = where->day;
    const std::string on = " on " + coverDateText(date);
    const auto set = [&](int first, int last, CoverCellKind kind, const std::string &text,
                         const std::string &hint) {
        // Bells are clamped to 1..MaxBells, so a range of 0..99 writes every bell; first greater
        // than last writes none.
        for (int b = std::max(first, 1); b <= std::min(last, MaxBells); ++b)
            out.bells[static_cast<std::size_t>(b)] = {kind, text, hint};
    };
    for (const Absence &a : d.cover.absences) {
        if (a.code == code && a.date == date)
            set(a.wholeDay() ? 1 : a.firstBell, a.wholeDay() ? MaxBells : a.lastBell,
                CoverCellKind::Absent, "absent", codeText(d, code) + " is absent" + on + ".");
    }
    for (const AffectedLesson &l : affectedLessons(d, date)) {
        if (l.absent != code)
            continue;
        // A negative assignment index means no outcome is recorded, so outcomeText gives "open".
        const CoverAssignment *a =
            l.assignment >= 0 ? &d.cover.assignments[static_cast<std::size_t>(l.assignment)]
                              : nullptr;
        const std::string outcome = outcomeText(d, a);
        set(l.firstBell, l.lastBell, CoverCellKind::Missed, codeText(d, l.event) + ": " + outcome,
            codeText(d, code) + " is absent" + on + ": " + codeText(d, l.event) + " " + outcome +
                ".");
    }
    for (const CoverAssignment &a : d.cover.assignments) {
        // Only Covered outcomes this resource gives are drawn; merged, study and cancelled ones
        // are not.
        if (a.date != date || a.by != code || a.outcome != CoverOutcome::Covered ||
            !validCode(d, a.event))
            continue;
        const std::string absent = validCode(d, a.absent) ? codeText(d, a.absent) : "?";
        set(a.firstBell, a.lastBell, CoverCellKind::Covering,
            codeText(d, a.event) + " for " + absent,
            codeText(d, code) + " covers " + codeText(d, a.event) + " for " + absent + on + ".");
    }
    return out;
}

Result<std::int32_t> parseCoverDate(const ScheduleData &d, std::string_view text)
{
    const std::string t = trim(std::string(text));
    std::string ymd;
    // Dotted form: day, month and year are split at the first two dots.
    if (const auto dot1 = t.find('.'); dot1 != std::string::npos) {
        const auto dot2 = t.find('.', dot1 + 1);
        if (dot2 != std::string::npos) {
            const std::string day = t.substr(0, dot1), month = t.substr(dot1 + 1, dot2 - dot1 - 1),
                              year = t.substr(dot2 + 1);
            // Day and month may have one or two digits and the year must have four, so a padded
            // ymd always has eight digits.
            if (digits(day) && digits(month) && digits(year) && day.size() <= 2 &&
                month.size() <= 2 && year.size() == 4)
                ymd = year + twoDigits(month) + twoDigits(day);
        }
    } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        ymd = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
    }
    // Anything non-numeric, including an empty ymd from an unrecognised form, gives 0 and is
    // refused.
    const std::int32_t date = digits(ymd) ? ymdToSerial(ymd) : 0;
    // The round trip refuses any ymd that does not come back unchanged from its serial.
    if (date == 0 || serialToYmd(date) != ymd)
        return fail(Error::Code::Range, "\"" + t + "\" is no date: write it as dd.mm.yyyy.");
    // A valid date outside the calendar is refused with the calendar's own reason.
    if (const auto where = calendarDayOf(d, date); !where)
        return std::unexpected(where.error());
    return date;
}

std::optional<std::int32_t> askCoverDate(const ScheduleData &d, Prompter &p, std::int32_t current)
{
    std::string offered = current != 0 ? coverDateText(current) : std::string();
    for (;;) {
        const auto typed = p.input(
            "Cover date", "The date whose absences and covers to show (empty: none):", offered, 10);
        if (!typed)
            return std::nullopt;
        // An answer of only blanks counts as empty and clears the date.
        if (trim(*typed).empty())
            return 0;
        const auto date = parseCoverDate(d, *typed);
        if (date)
            return *date;
        p.warnDlg(date.error().detail);
        // The refused text is offered again so the user can correct it.
        offered = *typed;
    }
}

} // namespace quivra
