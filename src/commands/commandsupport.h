#pragma once

// What the frame's commands share: code texts and lists, and the code pickers of one kind of
// code.

#include "engine/scheduledata.h"
#include "engine/textutil.h"
#include "ui/prompter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quivra {

// A code as messages quote it: "CODE".
std::string quotedCode(const ScheduleData &d, CodeId c);
// Whether `c` is among `codes`.
bool containsCode(const std::vector<CodeId> &codes, CodeId c);
// The valid codes of the event list (`events`) or of the resource list, in list order.
std::vector<CodeId> listedCodes(const ScheduleData &d, bool events);

// The codes of one kind (events or resources) among `codes`; invalid ones are dropped.
std::vector<CodeId> codesOfKind(const ScheduleData &d, const std::vector<CodeId> &codes,
                                bool events);
// The code picker asked for one kind: it offers only codes of that kind and starts with
// exactly `preset` checked, whatever an earlier picker left marked; a code of the other kind
// that comes back checked is ignored. Nothing when cancelled.
std::optional<std::vector<CodeId>> pickOfKind(ScheduleData &d, Prompter &p,
                                              const std::string &caption, bool events,
                                              const std::vector<CodeId> &preset = {},
                                              const CodePickFilter &filter = {});

// The codes' marks (the pickers' checks, which the data file keeps) as a command found them:
// put back when the guard goes unless the command kept them, so that a command that ends
// without a change (cancelled, or nothing to do) leaves the data set exactly as it was.
class KeptMarks
{
public:
    explicit KeptMarks(ScheduleData &d);
    ~KeptMarks();
    KeptMarks(const KeptMarks &) = delete;
    KeptMarks &operator=(const KeptMarks &) = delete;
    // The command changed the data set: the marks it left stay.
    void keep() { m_kept = true; }

private:
    ScheduleData &m_d;
    std::vector<std::uint16_t> m_marks; // by code, from code 1
    bool m_kept = false;
};

} // namespace quivra
