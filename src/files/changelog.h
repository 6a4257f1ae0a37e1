#pragma once

// The change log a data file carries: the steps that changed its data set since the file was
// created (the undo history's steps, oldest first), each with its command, its time and its
// counts. It is no part of the data set: the session holds it beside the data and the file
// keeps it in blocks of its own that every reader of the format skips by their tag (192, one
// block per step, just before the end block), and the text exchange in a [History] section
// that its readers count as unknown and pass over. A data set without a log is written byte
// for byte as before.

#include "engine/result.h"
#include "files/datafile.h"
#include "files/textexchange.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quivra {

struct ChangeLogEntry
{
    std::string command;   // as the undo history names the step: "Duplicate \"MA7A\""
    std::int64_t when = 0; // seconds since the epoch
    std::int32_t changes = 0;
    // The figures of the data set after the step.
    std::int32_t codes = 0;
    std::int32_t entries = 0;
    std::int32_t scheduled = 0;

    friend bool operator==(const ChangeLogEntry &, const ChangeLogEntry &) = default;
};
using ChangeLog = std::vector<ChangeLogEntry>;

// A file keeps the newest steps of its log, up to this many.
constexpr std::size_t MaxChangeLogEntries = 10000;

// The data file's bytes of `d` (encodeDataFile) with the log's blocks before the end block.
std::vector<std::uint8_t> encodeDataFile(const ScheduleData &d, const ChangeLog &log,
                                         int extractWeek = 0);
// writeDataFile that keeps `log` in the file.
Result<void> writeDataFile(ScheduleData &d, const std::string &path, const ChangeLog &log,
                           int extractWeek = 0);
// decodeDataFile and readDataFile that also give the file's log (empty without one). A log
// block of a later layout or cut short is passed over like an unknown block.
Result<ReadReport> decodeDataFile(std::span<const std::uint8_t> bytes, ScheduleData &fresh,
                                  ChangeLog &log, DayTime openedAt = {});
Result<ReadReport> readDataFile(const std::string &path, ScheduleData &fresh, ChangeLog &log);

// The [History] section of the text exchange for `log`, empty for an empty log: one numbered
// line per step, "yyyymmdd hh:mm:ss" (UTC); changes; codes; entries; scheduled; command (its
// ";" written as ","), followed by the empty line every section ends with. It goes after the
// other sections (exportText's text ends with that empty line).
std::string historySection(const ChangeLog &log);
// exportTextFile that adds the [History] section of `log` after the other sections.
Result<void> exportTextFile(ScheduleData &d, const std::string &path, const ExportOptions &options,
                            const ChangeLog &log);

// The log of a text's [History] section; lines that do not read as a step are skipped and
// counted in `skipped`.
ChangeLog readHistorySection(std::string_view text, int *skipped = nullptr);

} // namespace quivra
