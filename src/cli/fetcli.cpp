/*
 * Converts between FET files and this program's data files. Import reads a FET file into a fresh
 * data set, saves it to the output and then prints its report, either as text lines or as JSON.
 * Export loads a data file and writes its timetable into a copy of an original FET file, then
 * reports what was placed, roomed and left unmatched. Both reject a wrong argument count with the
 * usage text and turn a read or write failure into a one-line file error.
 */
#include "cli/fetcli.h"

#include "files/fetimport.h"

#include <iostream>

namespace quivra::cli {

int runImportFet(const Arguments &args)
{
    if (args.positional.size() != 1 || args.out().empty())
        return usage();
    // The output name is checked before any import work, so a refused name leaves the FET file
    // unread and nothing written.
    if (refusedOutput(args.out()))
        return fileError(args.out() + ": the output must be a .qvf data file or a .qvx text file");
    auto d = makeScheduleData();
    const auto imported = importFetFile(args.positional[0], *d, runDay());
    if (!imported)
        return fileError(args.positional[0] + ": " + imported.error().detail);
    std::string reason;
    // The save comes before any output, so a failed save prints only the reason and none of the
    // report's counts.
    if (!save(*d, args.out(), reason))
        return fileError(reason);
    const FetImportReport &r = imported->report;
    if (!args.json()) {
        for (const std::string &line : fetReportLines(r))
            std::cout << line << '\n';
        return Done;
    }
    Json json;
    json["version"] = r.version;
    json["institution"] = r.institution;
    json["days"] = r.days;
    json["hours"] = r.hours;
    json["teachers"] = r.teachers;
    json["subgroups"] = r.subgroups;
    json["rooms"] = r.rooms;
    json["subjects"] = r.subjects;
    json["activity_tags"] = r.tags;
    json["activities"] = r.activities;
    json["inactive_activities"] = r.inactiveActivities;
    json["events"] = r.events;
    json["placed_periods"] = r.placedPeriods;
    json["locked_events"] = r.lockedEvents;
    json["booked_cells"] = r.bookedCells;
    json["rules"] = r.rules;
    json["active_constraints"] = r.activeConstraints;
    json["mapped"] = r.mapped;
    json["unmapped"] = r.unmapped;
    json["inactive_constraints"] = r.inactive;
    json["characters_replaced"] = r.charactersReplaced;
    // Starting from an empty object keeps "constraints" a JSON object rather than null when the
    // report lists no constraint kinds.
    Json kinds = Json::object();
    for (const auto &[kind, k] : r.kinds)
        kinds[kind] = {{"mapped", k.mapped},
                       {"unmapped", k.unmapped},
                       {"inactive", k.inactive},
                       {"reason", k.reason}};
    json["constraints"] = kinds;
    json["notes"] = r.notes;
    std::cout << json.dump(2) << '\n';
    return Done;
}

int runExportFet(const Arguments &args)
{
    if (args.positional.size() != 1 || args.out().empty() || args.value("fet").empty())
        return usage();
    auto d = loadOrReport(args.positional[0]);
    if (!d)
        return BadFile;
    // The original FET file passed with --fet is required because the output is that file with
    // FILE's timetable added, so it cannot be left out.
    const auto exported = exportFetFile(*d, args.value("fet"), args.out());
    if (!exported)
        return fileError(args.value("fet") + ": " + exported.error().detail);
    const FetExportReport &r = *exported;
    Json json;
    json["activities"] = r.activities;
    json["activities_placed"] = r.activitiesPlaced;
    json["activities_roomed"] = r.activitiesRoomed;
    json["events_missing"] = r.eventsMissing;
    json["periods_unmatched"] = r.periodsUnmatched;
    json["constraints_replaced"] = r.constraintsReplaced;
    print(json, args.json());
    return Done;
}

} // namespace quivra::cli
