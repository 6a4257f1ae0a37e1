// Runs the built quivra-cli as a user would: exit codes, JSON keys and files written.

#include "engine/rules.h"
#include "engine/weekmatrix.h"
#include "files/datafile.h"
#include "files/textexchange.h"
#include "support/clirunner.h"
#include "support/fixture.h"
#include "support/generator.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quivra {
namespace {

namespace fs = std::filesystem;

using Outcome = CliOutcome;

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // builtCliPath decides where the tool is looked for; when nothing exists there, every test
        // of the fixture is skipped rather than failed, and m_dir stays empty.
        m_cli = builtCliPath();
        if (!fs::exists(m_cli))
            GTEST_SKIP() << "quivra-cli is not built at " << m_cli;
        // The process id in the directory name keeps two runs of the test binary at the same time
        // from sharing or deleting each other's files.
        m_dir = fs::temp_directory_path() / ("quivra-cli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);

        // Two events share room R1 in week 1, day 1, bell 2.
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        // Four weeks, which info --json later reports as "weeks". The three resources T1, T2 and
        // R1, with the two events added next, make the five codes that the info tests expect.
        f.calendar(4, 5, 6).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("MATH", {"T1", "R1"}, 4).event("ART", {"T2", "R1"}, 2);
        f.allocate("MATH", 1, 2, 2).allocate("ART", 1, 1, 1);
        // These placements put MATH and ART in R1 at the same time. That is the single conflict
        // check reports, with resource R1, events MATH then ART, and bell 2.
        f.place("MATH", 1, 1, 1, 2).place("ART", 1, 1, 2, 2);
        f.finish();
        const std::vector<std::uint8_t> bytes = encodeDataFile(*d);
        write("school.qvf", bytes);
        // A file cut short after 2000 bytes, which info must refuse with exit code 2. The range
        // needs the encoding to be at least 2000 bytes long.
        write("cut.qvf", std::vector(bytes.begin(), bytes.begin() + 2000));
    }
    void TearDown() override
    {
        // After a skip in SetUp, TearDown still runs with m_dir empty. This guard keeps remove_all
        // from being called on an empty path.
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    void write(const std::string &name, const std::vector<std::uint8_t> &bytes)
    {
        // A temporary binary stream, so no bytes are translated. The file is flushed and closed at
        // the end of this statement, before any later run of the tool reads it.
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string path(const std::string &name) const { return (m_dir / name).string(); }

    // Each call starts the tool afresh. The tests use only the exit code and the captured stdout
    // of the returned outcome.
    Outcome run(const std::string &arguments) const { return runCli(m_cli, arguments); }
    // What the tool writes to stderr for `arguments`.
    std::string errorsOf(const std::string &arguments) const
    {
        const std::string err = path("stderr.txt");
        // The command goes through the shell: stdout is discarded and stderr lands in stderr.txt,
        // which each call overwrites. The tool's exit code is ignored. Only a shell that could not
        // be started (-1) gives an empty result.
        if (std::system((m_cli.string() + " " + arguments + " >/dev/null 2>" + err).c_str()) == -1)
            return {};
        std::ifstream in(err);
        // Reads the whole of stderr.txt into one string.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_cli;
    fs::path m_dir;
};

TEST_F(CliTest, ExitCodesTellWhatHappened)
{
    struct Case
    {
        std::string arguments;
        int exitCode;
        // An empty expected part always matches, because find("") returns 0. Cases with ""
        // therefore check only the exit code.
        std::string output; // expected part of stdout
    };
    // Going by these cases, usage mistakes exit 1, a missing or cut-short file exits 2, and
    // converting to a .txt name exits 3.
    const Case cases[] = {
        {"", 1, ""},
        {"--version", 0, "quivra-cli "},
        {"frob " + path("school.qvf"), 1, ""},
        {"info", 1, ""},
        {"info " + path("school.qvf") + " --remove", 1, ""},
        {"info " + path("school.qvf"), 0, "codes: 5"},
        {"info " + path("missing.qvf"), 2, ""},
        {"info " + path("cut.qvf"), 2, ""},
        {"check " + path("school.qvf") + " --out " + path("x.qvf"), 1, ""},
        {"convert " + path("school.qvf") + " " + path("school.txt"), 3, ""},
        {"dump " + path("school.qvf"), 0, "MATH"},
    };
    // SCOPED_TRACE prints the arguments with any failure, so a failing row of the table can be
    // told apart.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    }
    // The refused convert (exit 3) must not leave a partly written school.txt behind.
    EXPECT_FALSE(fs::exists(path("school.txt")));
}

TEST_F(CliTest, InfoJsonHasTheDocumentedKeys)
{
    const Outcome r = run("info " + path("school.qvf") + " --json");
    ASSERT_EQ(r.exitCode, 0);
    // ordered_json keeps the keys in the order the tool printed them, so the comparison below
    // checks their order as well as the set of names.
    const auto info = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto &[key, value] : info.items())
        keys.push_back(key);
    const std::vector<std::string> expected = {"codes",
                                               "events",
                                               "resources",
                                               "lectures",
                                               "week_allocations",
                                               "week_bookings",
                                               "timetable_lectures",
                                               "table_bookings",
                                               "collections",
                                               "planned",
                                               "allocated",
                                               "scheduled",
                                               "weeks",
                                               "days",
                                               "bells"};
    EXPECT_EQ(keys, expected);
    // Five codes: T1, T2, R1, MATH and ART.
    EXPECT_EQ(info["codes"], 5);
    EXPECT_EQ(info["events"], 2);
    EXPECT_EQ(info["timetable_lectures"], 2);
    EXPECT_EQ(info["weeks"], 4);
}

TEST_F(CliTest, CheckFindsAndRemovesConflictsIntoAnotherFile)
{
    const Outcome found = run("check " + path("school.qvf") + " --json");
    ASSERT_EQ(found.exitCode, 0);
    const auto report = nlohmann::json::parse(found.out);
    // Without --remove, check only reports: one conflict found, none removed.
    EXPECT_EQ(report["found"], 1);
    EXPECT_EQ(report["removed"], 0);
    EXPECT_EQ(report["first"]["resource"], "R1");
    EXPECT_EQ(report["first"]["events"], nlohmann::json::array({"MATH", "ART"}));
    EXPECT_EQ(report["first"]["bell"], 2);

    const Outcome removed =
        run("check " + path("school.qvf") + " --remove --out " + path("fixed.qvf") + " --json");
    ASSERT_EQ(removed.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(removed.out)["removed"], 1);
    // The written copy has no conflict left.
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("fixed.qvf") + " --json").out)["found"], 0);
    // The original file is left as it was.
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("school.qvf") + " --json").out)["found"],
              1);
}

TEST_F(CliTest, CheckRemoveWritesOutAlwaysAndTheInputOnlyInPlace)
{
    // fixed.qvf holds no conflict left to remove.
    ASSERT_EQ(run("check " + path("school.qvf") + " --remove --out " + path("fixed.qvf")).exitCode,
              0);
    struct Case
    {
        const char *name;
        std::string input;
        std::string options;
        int exitCode;
        // The strings are compared with == below, so each must be exactly "OUT", "IN" or "".
        const char *written; // the file written: OUT, IN (the input) or nothing
        int conflictsLeft;   // in the input afterwards
    };
    const Case cases[] = {
        {"remove alone is refused", "school.qvf", " --remove", 1, "", 1},
        {"in place without remove", "school.qvf", " --in-place", 1, "", 1},
        {"in place and out", "school.qvf", " --remove --in-place --out OUT", 1, "", 1},
        {"nothing removed, OUT still written", "fixed.qvf", " --remove --out OUT", 0, "OUT", 0},
        {"removed into OUT", "school.qvf", " --remove --out OUT", 0, "OUT", 1},
        {"removed in place", "school.qvf", " --remove --in-place", 0, "IN", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path("in.qvf");
        // Each case starts from a fresh copy, so a removal in place by an earlier case cannot
        // carry over.
        fs::copy_file(path(c.input), input, fs::copy_options::overwrite_existing);
        // Removed first so that its existence afterwards reflects only this case.
        fs::remove(path("out.qvf"));
        // The time of the last write shows whether the tool rewrote the input.
        const auto before = fs::last_write_time(input);
        std::string options = c.options;
        // Only the first "OUT" is replaced; no case holds more than one.
        if (const auto at = options.find("OUT"); at != std::string::npos)
            options.replace(at, 3, path("out.qvf"));
        EXPECT_EQ(run("check " + input + options).exitCode, c.exitCode);
        // The output file exists exactly when the case expects OUT to be written; refused cases
        // write nothing.
        EXPECT_EQ(fs::exists(path("out.qvf")), std::string(c.written) == "OUT");
        if (fs::exists(path("out.qvf"))) {
            EXPECT_EQ(
                nlohmann::json::parse(run("check " + path("out.qvf") + " --json").out)["found"], 0);
        }
        // Unless the case writes in place, the input's timestamp must be unchanged.
        if (std::string(c.written) != "IN") {
            EXPECT_EQ(fs::last_write_time(input), before);
        }
        // For "removed into OUT" the input still holds its 1 conflict. For "removed in place" it
        // holds 0.
        EXPECT_EQ(nlohmann::json::parse(run("check " + input + " --json").out)["found"],
                  c.conflictsLeft);
    }

    // The refusal says what to do, and the help text tells the options.
    const std::string said = errorsOf("check " + path("school.qvf") + " --remove");
    // The message for --remove without a destination must mention --in-place.
    EXPECT_NE(said.find("--in-place"), std::string::npos) << said;
    EXPECT_NE(run("--help").out.find("--in-place"), std::string::npos);
}

TEST_F(CliTest, CodesRenamedOnReadingAreReported)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(2, 5, 6).resources('T', {"T1", "T2"});
    f.finish();
    // T2's stored code is overwritten with a value starting with "T1". The tool is expected to say
    // on stderr that a "T1" was renamed "T1~1", and dump must show the new code.
    d->codes[f.id("T2")].code.assign("T1\x07");
    write("repeat.qvf", encodeDataFile(*d));
    const std::string said = errorsOf("info " + path("repeat.qvf"));
    EXPECT_NE(said.find("\"T1\" renamed \"T1~1\""), std::string::npos) << said;
    EXPECT_NE(run("dump " + path("repeat.qvf")).out.find("T1~1"), std::string::npos);
}

TEST_F(CliTest, TextFilesRoundTripByteForByte)
{
    // A fixed moment makes the "Created" line, and so the whole text, reproducible.
    const std::string env = "SOURCE_DATE_EPOCH=1700000000 " + m_cli.string();
    auto convert = [&](const std::string &in, const std::string &out) {
        return std::system(
            (env + " convert " + path(in) + " " + path(out) + " 2>/dev/null").c_str());
    };
    // The chain goes data file to text, back to data, then to text again. The two text files must
    // match, and the conflict must survive the trip.
    ASSERT_EQ(convert("school.qvf", "first.qvx"), 0);
    ASSERT_EQ(convert("first.qvx", "again.qvf"), 0);
    ASSERT_EQ(convert("again.qvf", "second.qvx"), 0);
    // Binary mode, so line endings are compared as written.
    auto read = [&](const std::string &name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_FALSE(read("first.qvx").empty());
    EXPECT_EQ(read("first.qvx"), read("second.qvx"));
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("again.qvf") + " --json").out)["found"], 1)
        << "the conflict travels through the text file unchanged";
}

TEST_F(CliTest, ImportAddsATextFileAndSweeps)
{
    // The added file places ART where MATH already uses T1 and R1.
    auto add = makeScheduleData();
    FixtureBuilder f(*add);
    f.calendar(4, 5, 6).resources('T', {"T1"}).resources('R', {"R1"});
    f.event("ART", {"T1", "R1"}, 2).allocate("ART", 1, 1, 1).place("ART", 1, 1, 1, 1);
    f.finish();
    ASSERT_TRUE(exportTextFile(*add, path("add.qvx")));
    // clean.qvf is school.qvf with its own conflict removed into another file. A conflict after
    // importing can then only come from the added file.
    ASSERT_EQ(run("check " + path("school.qvf") + " --remove --out " + path("clean.qvf")).exitCode,
              0);

    const Outcome r = run("import " + path("clean.qvf") + " " + path("add.qvx") +
                          " --rule 1 --out " + path("merged.qvf") + " --json");
    // With --rule 1 the import reads every line (none skipped), and the merged file ends with no
    // conflict.
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["lines_skipped"], 0);
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("merged.qvf") + " --json").out)["found"],
              0);
    // An unknown rule number is a usage error (exit 1).
    EXPECT_EQ(run("import " + path("clean.qvf") + " " + path("add.qvx") + " --rule 5 --out " +
                  path("x.qvf"))
                  .exitCode,
              1);
    // A data file given where a text file is expected is refused with exit code 3.
    EXPECT_EQ(run("import " + path("clean.qvf") + " " + path("school.qvf") + " --rule 1 --out " +
                  path("x.qvf"))
                  .exitCode,
              3);
}

TEST_F(CliTest, OptimiseKeepsAConflictElsewhereAndIsRepeatable)
{
    // school.qvf holds one conflict: the run goes ahead, keeps it and adds none.
    const Outcome kept =
        run("optimise " + path("school.qvf") + " --out " + path("o.qvf") + " --rounds 3 --json");
    ASSERT_EQ(kept.exitCode, 0) << kept.out;
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("o.qvf") + " --json").out)["found"], 1);
    // So does the search that goes on after the descent for the time given, and the descent
    // alone (--specified-only).
    for (const std::string mode : {" --seconds 1", " --seconds 1 --specified-only"}) {
        SCOPED_TRACE(mode);
        const Outcome timed =
            run("optimise " + path("school.qvf") + " --out " + path("t.qvf") + mode + " --json");
        ASSERT_EQ(timed.exitCode, 0) << timed.out;
        EXPECT_EQ(nlohmann::json::parse(run("check " + path("t.qvf") + " --json").out)["found"], 1);
    }
    // --seconds and --rounds together are refused, and so is this --weights list. Neither run
    // writes x.qvf, as checked below.
    EXPECT_EQ(run("optimise " + path("school.qvf") + " --out " + path("x.qvf") +
                  " --seconds 5 --rounds 5")
                  .exitCode,
              1);
    EXPECT_EQ(run("optimise " + path("school.qvf") + " --out " + path("x.qvf") + " --weights 1,2,3")
                  .exitCode,
              1);
    EXPECT_FALSE(fs::exists(path("x.qvf")));

    // A fixed seed with a round count makes two runs comparable; --remove-conflicts leaves the
    // result without conflicts.
    const std::string common = " --remove-conflicts --seed 5 --rounds 3 --json";
    const Outcome first =
        run("optimise " + path("school.qvf") + " --out " + path("a.qvf") + common);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto result = nlohmann::ordered_json::parse(first.out);
    std::vector<std::string> keys;
    for (const auto &[key, value] : result.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "gaps_before", "gaps_after", "by_category", "swaps", "moves", "undone",
                        "rounds", "seconds", "manual_rooms_removed", "soft_before", "soft_after",
                        "hard_before", "hard_after", "rules_before", "rules_after", "seed_kept"}));
    // The gap count is broken down into 7 categories.
    EXPECT_EQ(result["by_category"].size(), 7u);
    // The optimiser never reports more gaps after than before.
    EXPECT_LE(result["gaps_after"], result["gaps_before"]);
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("a.qvf") + " --json").out)["found"], 0);

    ASSERT_EQ(run("optimise " + path("school.qvf") + " --out " + path("b.qvf") + common).exitCode,
              0);
    // The header records when each file was saved; everything from the codes on must match.
    const auto stores = [&](const std::string &name) {
        const std::string dump = run("dump " + path(name)).out;
        // Everything from the "[codes]" line on. If the line is missing, find gives npos and min
        // clamps it to the size, giving an empty string. That is why a.qvf must not dump to empty.
        return dump.substr(std::min(dump.find("[codes]"), dump.size()));
    };
    EXPECT_FALSE(stores("a.qvf").empty());
    EXPECT_EQ(stores("a.qvf"), stores("b.qvf")) << "the same seed gives the same timetables";
}

// The demo gives two clubs a room by hand in each of its weeks. Optimising (the descent alone or
// with the search after it) and scheduling keep the clubs where they are and every room choice;
// with --move-placed the clubs may move, and the report counts the choices that went.
TEST_F(CliTest, ManualRoomsStayUnlessPlacedEventsMayMove)
{
    // A path relative to the working directory; the tests are expected to run from the build's
    // test directory.
    const std::string demo = "../../examples/demo.qvf";
    // Skips the dump up to the "[manual-rooms]" header, then collects the lines starting with "w"
    // (but not "words") until the first empty line.
    const auto choices = [&](const std::string &file) {
        std::istringstream dump(run("dump " + file).out);
        std::string line;
        while (std::getline(dump, line) && line != "[manual-rooms]")
            continue;
        std::vector<std::string> rooms;
        while (std::getline(dump, line) && !line.empty())
            if (line.starts_with("w") && !line.starts_with("words"))
                rooms.push_back(line);
        return rooms;
    };
    const std::vector<std::string> before = choices(demo);
    // Twelve choices, so 12 - removed must be what remains after each run.
    ASSERT_EQ(before.size(), 12u);
    struct Case
    {
        std::string command;
        std::string options;
        bool kept;
    };
    for (const Case &c :
         {Case{"optimise", " --rounds 20", true}, Case{"optimise", " --seconds 1", true},
          Case{"schedule", "", true}, Case{"optimise", " --rounds 20 --move-placed", false}}) {
        SCOPED_TRACE(c.command + c.options);
        const Outcome r =
            run(c.command + " " + demo + " --out " + path("m.qvf") + c.options + " --json");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // The tool's own count of dropped room choices, checked against what the dump shows.
        const int removed = nlohmann::json::parse(r.out)["manual_rooms_removed"];
        const std::vector<std::string> after = choices(path("m.qvf"));
        EXPECT_EQ(static_cast<int>(after.size()), 12 - removed);
        if (c.kept) {
            EXPECT_EQ(removed, 0);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_GT(removed, 0);
        }
    }
}

// With rules the run weighs the soft cost beside the gaps and breaks no hard rule; the report
// gives both per rule kind, the progress lines too, and a step budget makes the run repeatable.
TEST_F(CliTest, OptimiseWeighsRulesAndReportsThemPerKind)
{
    auto d = makeScheduleData();
    InstitutionPlan plan = mediumInstitution(3);
    plan.weeks = 1;
    plan.periodsPerWeek = 200;
    generateInstitution(*d, plan);
    WeekMatrix m;
    m.build(*d, 1);
    // Only rows of category 2 get rules. Each such row's resource gets one hard rule and one soft
    // rule.
    for (int row = 1; row <= m.rowCount(); ++row) {
        if (m.categoryOfRow(row) != 2)
            continue;
        int most = 0;
        for (int day = 1; day <= m.usedDays(); ++day)
            most = std::max(most, std::popcount(m.eventMask(row, day)));
        Rule hard;
        hard.codes = {m.resourceOfRow(row)};
        // a is the row's busiest day, so the timetable as generated breaks no hard rule
        // (hard_before is 0). The max with 1 keeps a at least 1 for a row with nothing in it.
        hard.a = static_cast<std::int16_t>(std::max(most, 1));
        ASSERT_TRUE(addRule(*d, hard));
        // Copying hard keeps the same codes; only kind, hardness, weight and a change.
        Rule soft = hard;
        soft.kind = RuleKind::DaysPerWeek;
        soft.hard = false;
        soft.weight = 5;
        soft.a = 3;
        ASSERT_TRUE(addRule(*d, soft));
    }
    write("ruled.qvf", encodeDataFile(*d));
    // A step budget and a seed make the two runs below give the same timetables, unlike a budget
    // in seconds.
    const std::string common = " --seed 4 --steps 2000 --json";
    const Outcome first =
        run("optimise " + path("ruled.qvf") + " --out " + path("r1.qvf") + common);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto result = nlohmann::json::parse(first.out);
    EXPECT_EQ(result["hard_before"], 0);
    EXPECT_EQ(result["hard_after"], 0);
    EXPECT_LT(result["soft_after"], result["soft_before"]);
    // All soft cost comes from the days-per-week rules, so their per-kind figure equals the total.
    EXPECT_EQ(result["rules_before"]["days-per-week"]["soft"], result["soft_before"]);
    EXPECT_EQ(result["rules_after"]["days-per-week"]["soft"], result["soft_after"]);
    EXPECT_FALSE(result["rules_after"].contains("max-per-day"));

    const std::string progress =
        errorsOf("optimise " + path("ruled.qvf") + " --out " + path("r2.qvf") + common);
    // rfind starts before the trailing newline, so the result points at the newline ending the
    // previous line, and +1 is the start of the last line. If there is only one line, npos + 1
    // wraps to 0 and the whole text is parsed.
    const std::string last = progress.substr(progress.rfind('\n', progress.size() - 2) + 1);
    const auto line = nlohmann::json::parse(last);
    // The last progress line carries the final costs, the same as the JSON report.
    EXPECT_EQ(line["soft"], result["soft_after"]);
    EXPECT_EQ(line["hard"], 0);
    EXPECT_EQ(line["by_kind"]["days-per-week"]["soft"], result["soft_after"]);
    const auto stores = [&](const std::string &name) {
        const std::string dump = run("dump " + path(name)).out;
        return dump.substr(std::min(dump.find("[codes]"), dump.size()));
    };
    EXPECT_EQ(stores("r1.qvf"), stores("r2.qvf")) << "the same seed gives the same timetables";

    // The text report names the kinds.
    const Outcome text = run("optimise " + path("ruled.qvf") + " --out " + path("r3.qvf") +
                             " --seed 4 --steps 2000");
    // Without --json the report is plain text, with each rule kind indented by two spaces.
    EXPECT_NE(text.out.find("soft rule cost: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  days-per-week: "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("hard rules broken: 0\n"), std::string::npos) << text.out;
}

TEST_F(CliTest, SchedulePlacesWhatIsAllocated)
{
    // With the conflict in place, the run places what is left, keeps the conflict and adds none.
    const Outcome kept =
        run("schedule " + path("school.qvf") + " --out " + path("k.qvf") + " --json");
    ASSERT_EQ(kept.exitCode, 0) << kept.out;
    // Everything allocated gets placed even with the conflict kept.
    EXPECT_EQ(nlohmann::json::parse(kept.out)["left"], 0);
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("k.qvf") + " --json").out)["found"], 1);

    // After the sweep, ART's allocated period is no longer placed.
    const Outcome r = run("schedule " + path("school.qvf") + " --out " + path("s.qvf") +
                          " --remove-conflicts --json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto result = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto &[key, value] : result.items())
        keys.push_back(key);
    // The key order is part of what is checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"planned", "allocated", "scheduled", "left",
                                              "seconds", "completed", "moved", "conflicts",
                                              "manual_rooms_removed"}));
    EXPECT_EQ(result["conflicts"], 0);
    EXPECT_EQ(result["left"], 0);
    EXPECT_EQ(result["scheduled"], result["allocated"]);
    EXPECT_EQ(nlohmann::json::parse(run("check " + path("s.qvf") + " --json").out)["found"], 0);
    const Outcome bare = run("schedule " + path("school.qvf") + " --out " + path("b.qvf") +
                             " --remove-conflicts --specified-only --json");
    ASSERT_EQ(bare.exitCode, 0) << bare.out;
    // With --specified-only nothing is counted as completed.
    EXPECT_EQ(nlohmann::json::parse(bare.out)["completed"], 0);

    // Nothing allocated: refused by a rule, and nothing written.
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6).resources('T', {"T1"});
    f.event("MATH", {"T1"}, 2);
    f.finish();
    write("empty.qvf", encodeDataFile(*d));
    // An event with nothing allocated: exit 3, and no output file is created.
    EXPECT_EQ(run("schedule " + path("empty.qvf") + " --out " + path("e.qvf")).exitCode, 3);
    EXPECT_FALSE(fs::exists(path("e.qvf")));
}

TEST_F(CliTest, ConvertWritesAFileThatReadsBack)
{
    // The upper-case extension must still be taken as a data file: the copy reads back with its
    // five codes.
    ASSERT_EQ(run("convert " + path("school.qvf") + " " + path("copy.QVF")).exitCode, 0);
    const Outcome info = run("info " + path("copy.QVF") + " --json");
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(info.out)["codes"], 5);
}

} // namespace
} // namespace quivra

namespace quivra {
namespace {

TEST_F(CliTest, RulesListsEachRuleWithTheCodesItReaches)
{
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    prepareForSaving(*d);
    write("rules.qvf", encodeDataFile(*d));

    // school.qvf holds no rules, and the tool says so in exactly one line.
    const Outcome none = run("rules " + path("school.qvf"));
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "no rules\n");

    const Outcome text = run("rules " + path("rules.qvf"));
    ASSERT_EQ(text.exitCode, 0);
    // Rules are numbered from 1, and each is followed by an indented line with the codes it
    // reaches.
    EXPECT_NE(text.out.find("1. max-per-day hard on category resources:2 a=6: at most 6 periods a "
                            "day\n   reaches: ANN\n2. max-per-day hard on code BRC a=7: at most 7 "
                            "periods a day\n   reaches: BRC\n"),
              std::string::npos)
        << text.out;

    const Outcome json = run("rules " + path("rules.qvf") + " --json");
    ASSERT_EQ(json.exitCode, 0);
    const auto result = nlohmann::ordered_json::parse(json.out);
    // One JSON entry per rule, in the order the fixture added them. That order is what lets the
    // indexes 16 and 13 below pick known rules.
    ASSERT_EQ(result["rules"].size(), everyKindOfRule(*d).size());
    const auto &choice = result["rules"][16];
    EXPECT_EQ(choice["kind"], "room-choice");
    EXPECT_EQ(choice["scope"], "events-with");
    EXPECT_EQ(choice["rooms"], nlohmann::ordered_json::array({"R2", "R1"}));
    EXPECT_EQ(choice["reaches"], nlohmann::ordered_json::array({"EN2", "PE1"}));
    EXPECT_EQ(result["rules"][13]["reaches"], nlohmann::ordered_json::array({"EN1", "PE1"}));

    // The health check names what is broken, with its rules and codes.
    const auto health =
        nlohmann::ordered_json::parse(run("health " + path("rules.qvf") + " --json").out);
    const auto &findings = health["findings"];
    // The health report lists findings by stage; only the one from the rules stage is checked.
    const auto stage = std::find_if(findings.begin(), findings.end(),
                                    [](const auto &f) { return f["stage"] == "rules"; });
    ASSERT_NE(stage, findings.end());
    const auto &verdict = (*stage)["verdicts"][0];
    EXPECT_EQ(verdict["kind"], "broken");
    // Rule numbers here are 1-based like in the text listing, so 3 is the third rule.
    EXPECT_EQ(verdict["rules"], nlohmann::ordered_json::array({3}));
    EXPECT_EQ(verdict["codes"], nlohmann::ordered_json::array({"7A"}));
    EXPECT_EQ(verdict["week"], 1);

    // The dump holds them, and only when there are any.
    EXPECT_NE(run("dump " + path("rules.qvf")).out.find("\n[rules]\nrule max-per-day"),
              std::string::npos);
    // A file without rules gets no [rules] section at all.
    EXPECT_EQ(run("dump " + path("school.qvf")).out.find("[rules]"), std::string::npos);
    // rules without a file is a usage error.
    EXPECT_EQ(run("rules").exitCode, 1);
}

} // namespace
} // namespace quivra

namespace quivra {
namespace {

// T1 teaches at most 2 periods a day on at most 2 days; EN7A's 5 single periods (two a day at
// most) leave one out. The run keeps the rules, reports them per kind and proposes a third day;
// applied, the run places the last period. check --rules lists what a file breaks.
TEST_F(CliTest, ScheduleKeepsTheHardRulesAndAppliesTheProposal)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(1, 5, 6).resources('G', {"7A"}).resources('T', {"T1"});
    f.event("EN7A", {"7A", "T1"}, 5).allocate("EN7A", 1, 1, 5);
    f.finish();
    // Builds one rule on a single code and adds it to the data set. ASSERT_TRUE inside this lambda
    // ends only the lambda on failure, not the test.
    const auto rule = [&](RuleKind kind, std::string_view code, int a, int b) {
        Rule r;
        r.kind = kind;
        r.codes = {f.id(code)};
        r.a = static_cast<std::int16_t>(a);
        r.b = static_cast<std::int16_t>(b);
        // Only Spacing rules get a lengths mask, here with bit 1 set; other kinds get 0.
        r.lengths = kind == RuleKind::Spacing ? 1U << 1 : 0;
        ASSERT_TRUE(addRule(*d, r));
    };
    rule(RuleKind::MaxPerDay, "T1", 2, RuleNoLimit);
    rule(RuleKind::DaysPerWeek, "T1", 2, RuleNoLimit);
    rule(RuleKind::Spacing, "EN7A", RuleNoLimit, 2);
    prepareForSaving(*d);
    write("ruled.qvf", encodeDataFile(*d));

    const Outcome first =
        run("schedule " + path("ruled.qvf") + " --out " + path("r1.qvf") + " --json");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const auto one = nlohmann::json::parse(first.out);
    // Five periods, at most 2 a day on at most 2 days: 2 × 2 = 4 placed and 1 left.
    EXPECT_EQ(one["left"], 1);
    EXPECT_EQ(one["hard_rules_broken"], 0);
    EXPECT_EQ(one["proposal"], "T1 at most 3 days a week instead of at most 2 days a week");
    // The costs come one per rule in the order added, so index 1 is the days-per-week rule on T1.
    ASSERT_EQ(one["rule_costs"].size(), 3u);
    EXPECT_EQ(one["rule_costs"][1]["kind"], "days-per-week");
    EXPECT_EQ(one["rule_costs"][1]["hard_broken"], 0);
    // stderr names the event and week that could not be placed and what blocked it.
    EXPECT_NE(errorsOf("schedule " + path("ruled.qvf") + " --out " + path("r2.qvf"))
                  .find("EN7A (week 1): 1 periods, blocked by"),
              std::string::npos);

    const Outcome applied = run("schedule " + path("ruled.qvf") + " --out " + path("r3.qvf") +
                                " --apply-proposal --json");
    ASSERT_EQ(applied.exitCode, 0) << applied.out;
    const auto two = nlohmann::json::parse(applied.out);
    // With the proposal applied, 3 days × 2 periods = 6 is enough for the 5 periods, so none is
    // left.
    EXPECT_EQ(two["left"], 0);
    EXPECT_EQ(two["proposal_applied"], true);
    EXPECT_EQ(two["hard_rules_broken"], 0);
    // The written file holds the changed rule, not the original a=2.
    EXPECT_NE(run("rules " + path("r3.qvf")).out.find("days-per-week hard on code T1 a=3"),
              std::string::npos);

    // Listing violations: none in the result, those of the school of every rule otherwise.
    const auto clean =
        nlohmann::json::parse(run("check " + path("r3.qvf") + " --rules --json").out);
    // The result of the applied proposal breaks no rule.
    EXPECT_EQ(clean["rule_violations"].size(), 0u);
    auto school = ruleSchool();
    addEveryKindOfRule(*school);
    prepareForSaving(*school);
    write("every.qvf", encodeDataFile(*school));
    const Outcome listed = run("check " + path("every.qvf") + " --rules");
    ASSERT_EQ(listed.exitCode, 0);
    // A violation line gives the week, day, code and what the rule asks, then the rule number, its
    // hardness and by how much it is broken.
    EXPECT_NE(listed.out.find("week 1 Wed: 7A: at least 2 periods on a working day, days off "
                              "allowed (rule 3, hard, by 1)"),
              std::string::npos)
        << listed.out;
}

} // namespace
} // namespace quivra
