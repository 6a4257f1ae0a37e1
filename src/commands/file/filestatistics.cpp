/*
 * Builds the file statistics report. The folder named by the pattern is listed, and names are
 * filtered with a small wildcard matcher and sorted. Each file that passes the data-file check is
 * read into a fresh data set of its own, then tidied and recounted. statisticsLine turns that data
 * set, with the file's size and times, into one ";"-separated row whose columns follow
 * fileStatisticsHeader in the same order, so the two must change together. The rows are gathered
 * in memory and written in one call to writeFileAtomically at the end.
 */
#include "commands/file/filestatistics.h"

#include "engine/calendar.h"
#include "engine/lecturestore.h"
#include "engine/recount.h"
#include "engine/textutil.h"
#include "engine/tidy.h"
#include "files/backup.h"
#include "files/datafile.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

namespace quivra {

namespace fs = std::filesystem;

namespace {

// Number of P[] columns. Blocks of 255 cells or more are all counted in the last column, P[255].
constexpr int BlockSizeColumns = 256;

// "*" any run of characters, "?" any one; ASCII case does not count.
bool matches(std::string_view pattern, std::string_view name)
{
    // Backtracking matcher: star remembers the last "*" seen and resume the name position it was
    // tried from, and on a mismatch the star swallows one more character. Example: "*.qvf" against
    // "a.qvf" first fails "." against "a", retries from n=1, then matches the rest.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || pattern[p] == name[n] ||
             toLowerAscii(pattern.substr(p, 1)) == toLowerAscii(name.substr(n, 1)))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Once the name is used up, only trailing "*"s may remain, so "a*" matches "a" but "a?" does
    // not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Separators and line breaks in the description become spaces, so it stays one field of one line.
std::string oneField(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += (c == ';' || c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    return out;
}

// Local time, zero-padded year, month, day and then time, so the Access column also sorts
// correctly as plain text.
std::string timeText(std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d %H:%M:%S", &parts);
    return text;
}

// 0 stands for an unknown time. The callers test written > 0 before using it.
std::time_t modificationTime(const fs::path &path)
{
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
}

// Each << appends ";" and the number, so the text it starts with supplies the first fields without
// a leading separator.
struct Line
{
    std::string text;
    Line &operator<<(long long value)
    {
        text += ";" + std::to_string(value);
        return *this;
    }
};

std::string statisticsLine(const Session &s, const fs::path &path, const ScheduleData &d)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    const std::time_t written = modificationTime(path);
    const auto now = std::chrono::system_clock::to_time_t(s.clock.now());
    Line line{path.filename().string() + ";" + oneField(d.description)};
    // A size that cannot be read is written as 0. Age is in whole days, truncated: a file written
    // 3 days and 5 hours ago gives 3.
    line << static_cast<long long>(ec ? 0 : size) << (written > 0 ? (now - written) / 86400 : 0);
    line.text += ";" + (written > 0 ? timeText(written) : std::string());
    const TimeRange &extent = d.scheduleExtent;
    line << usedWeeks(d) << usedDays(d) << usedBells(d) << extent.endWeek << extent.endDay
         << extent.endBell;

    // LSize[0..4]
    line << d.codeCount << d.lectureCount << d.collectionEntryCount << d.manualRooms[0] / 3
         << d.assignmentCount;
    // Size[10..30]
    const StoreCounters &k = d.counters;
    const RecountFacts &f = d.facts;
    line << f.longestCode << f.longestName << f.realWeeks << k.plannedTotal << k.allocatedTotal
         << k.scheduledTotal << k.bookedWeeksTotal << k.tableBookedTotal << k.largestTimetable
         << f.bookedCells[1] << f.bookedCells[2] << f.bookedCells[3] << d.roleCount
         << static_cast<long long>(d.comments.size()) << static_cast<long long>(d.memos.size())
         << d.collectionCount << f.wrongCollectionEntries << d.eventList[0] << d.resourceList[0]
         << k.timetabledResources << k.codesWithLectures;
    // AttrS[0,n], AttrS[1,n]
    for (int n = 0; n <= 7; ++n)
        line << k.eventCounters[static_cast<std::size_t>(n)];
    for (int n = 0; n <= 7; ++n)
        line << k.resourceCounters[static_cast<std::size_t>(n)];
    // XTrace[0..63]
    for (const std::int32_t counter : d.usageCounters)
        line << counter;
    // P[0..255]
    std::vector<int> blocks(BlockSizeColumns, 0);
    // Lectures are numbered from 1. Entries without a day are not on the timetable, and reversed
    // ranges are skipped so the product below is never zero or negative.
    for (int i = 1; i <= d.lectureCount; ++i) {
        const LectureView v = unpackLecture(d, i);
        if (v.startDay == 0 || v.endWeek < v.startWeek || v.endDay < v.startDay ||
            v.endBell < v.startBell)
            continue;
        // Example: weeks 2..3, days 1..5 and bells 4..4 give 2 x 5 x 1 = 10 cells, counted in
        // P[10].
        const int cells = (v.endWeek - v.startWeek + 1) * (v.endDay - v.startDay + 1) *
                          (v.endBell - v.startBell + 1);
        ++blocks[static_cast<std::size_t>(std::min(cells, BlockSizeColumns - 1))];
    }
    for (const int count : blocks)
        line << count;
    return line.text;
}

} // namespace

// A pattern with no folder part, such as "*.qvf", puts the report in the current folder as
// "./stats.txt".
std::string fileStatisticsPath(const std::string &pattern)
{
    const fs::path full(pattern);
    return ((full.has_parent_path() ? full.parent_path() : fs::path(".")) / "stats.txt").string();
}

std::string fileStatisticsHeader()
{
    // Must stay in step with statisticsLine: 11 leading fields, then the counter groups in the
    // same order.
    std::string header = "FileName;Description;FileSize;Age;Access;MaxPeriods;MaxDays;MaxHours;"
                         "UsedPeriods;UsedDays;UsedHours";
    for (int n = 0; n <= 4; ++n)
        header += ";LSize[" + std::to_string(n) + "]";
    for (int n = 10; n <= 30; ++n)
        header += ";Size[" + std::to_string(n) + "]";
    for (int a = 0; a <= 1; ++a) {
        for (int n = 0; n <= 7; ++n)
            header += ";AttrS[" + std::to_string(a) + "," + std::to_string(n) + "]";
    }
    for (int n = 0; n <= 63; ++n)
        header += ";XTrace[" + std::to_string(n) + "]";
    for (int n = 0; n < BlockSizeColumns; ++n)
        header += ";P[" + std::to_string(n) + "]";
    return header;
}

int writeFileStatistics(Session &s, const std::string &pattern)
{
    const fs::path full(pattern);
    const fs::path folder = full.has_parent_path() ? full.parent_path() : fs::path(".");
    const std::string namePattern = full.filename().string();
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code form yields no entries when the folder cannot be opened, so a bad folder
    // gives a report holding only the header, and 0 is returned.
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && matches(namePattern, entry.path().filename().string()))
            files.push_back(entry.path());
    }
    // Sorted by path, so the row order does not depend on the order of the directory listing.
    std::ranges::sort(files);

    std::string report = fileStatisticsHeader() + "\r\n";
    int listed = 0;
    for (const fs::path &file : files) {
        // Invalid files and files that fail to read are skipped without a message. Only rows
        // actually written count in listed.
        if (checkDataFile(file.string()).verdict != FileVerdict::Valid)
            continue;
        auto d = makeScheduleData();
        auto read = readDataFile(file.string(), *d);
        if (!read)
            continue;
        // Tidy comes before recount, so the counters describe the tidied store.
        tidy(*d);
        recount(*d);
        const auto size = fs::file_size(file, ec);
        s.progress.status(file.filename().string() + " - " +
                          std::to_string(ec ? 0 : static_cast<long long>(size)) + " b (" +
                          std::to_string(d->codeCount) + "," + std::to_string(d->lectureCount) +
                          "," + std::to_string(d->collectionEntryCount) + ")");
        report += statisticsLine(s, file, *d) + "\r\n";
        ++listed;
    }
    // Clears the status text left by the last file.
    s.progress.status("");
    const std::string target = fileStatisticsPath(pattern);
    auto written = writeFileAtomically(
        target, std::span(reinterpret_cast<const std::uint8_t *>(report.data()), report.size()));
    if (!written) {
        s.prompter.dlg("The file statistics could not be written to \"" + target +
                           "\": " + written.error().detail + ".",
                       0, 0, Buttons::Ok, DialogKind::Error);
        // -1 tells the caller that no report exists, even though files may have been read.
        return -1;
    }
    return listed;
}

} // namespace quivra
