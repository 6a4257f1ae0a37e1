/*
 * Writes the change log as a [History] section after the text export and reads it back. Each entry
 * becomes a numbered key line "n=stamp;changes;codes;entries;scheduled;command", with the stamp in
 * UTC as "YYYYMMDD HH:MM:SS". Reading parses those lines from the [History] section only, and
 * drops malformed ones and any beyond MaxChangeLogEntries.
 */
#include "files/changelog.h"

#include "engine/recount.h"
#include "engine/textutil.h"
#include "files/textlines.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace quivra {

std::string historySection(const ChangeLog &log)
{
    // An empty log writes no section at all, not even its header.
    if (log.empty())
        return {};
    std::string text = "[History]\r\n";
    int n = 0;
    for (const ChangeLogEntry &e : log) {
        const auto when = static_cast<std::time_t>(e.when);
        std::tm utc{};
        char stamp[32] = "";
        // If gmtime_r fails, the stamp stays empty. That line is then rejected on reading, because
        // the stamp is not 17 characters.
        if (gmtime_r(&when, &utc))
            std::strftime(stamp, sizeof stamp, "%Y%m%d %H:%M:%S", &utc);
        // A field holds no ";", and a line no control character.
        std::string command = cleanText(e.command);
        std::replace(command.begin(), command.end(), ';', ',');
        text += std::to_string(++n) + "=" + stamp + ";" + std::to_string(e.changes) + ";" +
                std::to_string(e.codes) + ";" + std::to_string(e.entries) + ";" +
                std::to_string(e.scheduled) + ";" + command + "\r\n";
    }
    // The trailing empty line closes the section.
    return text + "\r\n";
}

namespace {

std::optional<ChangeLogEntry> historyLine(std::string_view value)
{
    const std::vector<std::string> f = splitFields(value);
    // The stamp "YYYYMMDD HH:MM:SS" is 8 + 1 + 8 = 17 characters.
    if (f.size() < 6 || f[0].size() != 17)
        return std::nullopt;
    std::tm utc{};
    if (std::sscanf(f[0].c_str(), "%4d%2d%2d %2d:%2d:%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6 ||
        utc.tm_mon < 1 || utc.tm_mon > 12 || utc.tm_mday < 1 || utc.tm_mday > 31)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0. For example, a month field of 12 becomes
    // 11.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t when = timegm(&utc);
    ChangeLogEntry e;
    e.when = static_cast<std::int64_t>(when);
    // A non-numeric count becomes -1, and the check below rejects it.
    e.changes = toInt(f[1], -1);
    e.codes = toInt(f[2], -1);
    e.entries = toInt(f[3], -1);
    e.scheduled = toInt(f[4], -1);
    if (when < 0 || e.changes < 0 || e.codes < 0 || e.entries < 0 || e.scheduled < 0)
        return std::nullopt;
    // The command was written with its ";" as ","; a field more belongs to it all the same.
    e.command = f[5];
    for (std::size_t i = 6; i < f.size(); ++i)
        e.command += "," + f[i];
    return e;
}

} // namespace

Result<void> exportTextFile(ScheduleData &d, const std::string &path, const ExportOptions &options,
                            const ChangeLog &log)
{
    // recount runs first so the export shows current counts.
    recount(d);
    const std::string text = exportText(d, options) + historySection(log);
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

ChangeLog readHistorySection(std::string_view text, int *skipped)
{
    ChangeLog log;
    bool inHistory = false;
    forEachTextLine(text, [&](std::string_view line) {
        if (isSectionLine(line)) {
            inHistory = sectionName(line) == "[History]";
            return;
        }
        if (!inHistory)
            return;
        const auto kv = splitKeyValue(line);
        if (!kv)
            return;
        auto e = historyLine(kv->value);
        // Lines that are not key=value are ignored without being counted. Bad entries, and entries
        // past the cap, add to *skipped when it is given.
        if (!e || log.size() >= MaxChangeLogEntries) {
            if (skipped)
                ++*skipped;
            return;
        }
        log.push_back(std::move(*e));
    });
    return log;
}

} // namespace quivra
