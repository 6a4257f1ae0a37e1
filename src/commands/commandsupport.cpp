/*
 * Helpers the frame's commands share: quoting a code, testing list membership, listing the valid
 * codes of one kind, and a code picker preset to an exact selection. KeptMarks copies every code's
 * mark bits when it is built and writes them back when it goes, unless keep() was called.
 * pickOfKind uses it, so a cancelled picker undoes the marks it cleared and set.
 */
#include "commands/commandsupport.h"

#include "engine/codetable.h"

#include <algorithm>

namespace quivra {

std::string quotedCode(const ScheduleData &d, CodeId c)
{
    return inQuotes(codeText(d, c));
}

bool containsCode(const std::vector<CodeId> &codes, CodeId c)
{
    return std::ranges::find(codes, c) != codes.end();
}

std::vector<CodeId> listedCodes(const ScheduleData &d, bool events)
{
    std::vector<CodeId> codes;
    for (const CodeId c : events ? eventsOf(d) : resourcesOf(d)) {
        if (validCode(d, c))
            codes.push_back(c);
    }
    return codes;
}

std::vector<CodeId> codesOfKind(const ScheduleData &d, const std::vector<CodeId> &codes,
                                bool events)
{
    std::vector<CodeId> out;
    for (const CodeId c : codes) {
        // validCode is tested first, so codes[c] is read only for a valid code.
        if (validCode(d, c) && d.codes[c].isEvent() == events)
            out.push_back(c);
    }
    return out;
}

std::optional<std::vector<CodeId>> pickOfKind(ScheduleData &d, Prompter &p,
                                              const std::string &caption, bool events,
                                              const std::vector<CodeId> &preset,
                                              const CodePickFilter &filter)
{
    // A cancelled picker leaves the marks as they were.
    KeptMarks marks(d);
    // The picker starts from the marks: this command's preselection, nothing older.
    for (CodeId c = 1; c <= d.codeCount; ++c) {
        // Only codes of the asked kind lose their mark bits; the other kind's marks stay as they
        // were.
        if (d.codes[c].isEvent() == events)
            d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    }
    // The preset is filtered to the kind first, so no code of the other kind gets checked.
    for (const CodeId c : codesOfKind(d, preset, events))
        d.codes[c].flags |= AllMarks;
    auto chosen = p.pickCodes(d, caption, 0, events ? PickEvents : PickResources, filter);
    // Returning without keep() lets the guard put back every mark.
    if (!chosen)
        return std::nullopt;
    marks.keep();
    return codesOfKind(d, *chosen, events);
}

KeptMarks::KeptMarks(ScheduleData &d) : m_d(d)
{
    m_marks.reserve(static_cast<std::size_t>(std::max(d.codeCount, 0)));
    for (CodeId c = 1; c <= d.codeCount; ++c)
        m_marks.push_back(d.codes[c].flags & LinkMarksMask);
}

KeptMarks::~KeptMarks()
{
    if (m_kept)
        return;
    // Only codes that still exist and are in the copy are restored; codes added since keep their
    // marks.
    const int n = std::min(static_cast<int>(m_d.codeCount), static_cast<int>(m_marks.size()));
    for (int c = 1; c <= n; ++c) {
        std::uint16_t &flags = m_d.codes[static_cast<std::size_t>(c)].flags;
        // Only the LinkMarksMask bits are put back, and the copy starts at code 1, hence c - 1.
        flags = static_cast<std::uint16_t>((flags & ~LinkMarksMask) |
                                           m_marks[static_cast<std::size_t>(c - 1)]);
    }
}

} // namespace quivra
