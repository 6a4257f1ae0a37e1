/*
 * Tests the FET import and export commands against a sample school file. Each command runs through
 * a session fixture whose fake UI is scripted beforehand with the file choices, expected messages
 * and answers. The first test imports the file, checks the code table, and exports into a copy
 * that must hold a locked start; it then checks that exporting over the source is refused. The
 * second test truncates the file and checks that a failed import leaves the dumped data set as it
 * was.
 */
#include "commands/file/fetcommands.h"

#include "commands/sessionfixture.h"
#include "engine/codetable.h"
#include "engine/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quivra {
namespace {

using namespace quivra::testing;

// The fixture from the test's folder (ctest) or from the build folder.
fs::path school()
{
    // Candidates are tried in order relative to the working directory, and the first that exists
    // is made absolute.
    for (const fs::path &p : {fs::path("../../files/data/fet/school.fet"),
                              fs::path("../tests/files/data/fet/school.fet")})
        if (fs::exists(p))
            return fs::absolute(p);
    // The path beside this source file is returned without checking that it exists.
    return fs::path(__FILE__).parent_path() / "../../files/data/fet/school.fet";
}
// Computed once when the test program starts and shared by both tests.
const fs::path School = school();

std::string readText(const fs::path &path)
{
    // Binary mode keeps the bytes as on disk, so the later substring search and the one-third cut
    // see no line-end translation; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FetCommands, ImportShowsTheReportAndExportWritesTheTimetableIntoACopy)
{
    TempFolder root;
    SessionFixture f(root);
    f.ui.file(School.string()).expect("Do you want to replace").answer(Answer::Yes);
    f.ui.expect("ConstraintTeacherMaxSpanPerDay x1").answer(Answer::Ok);
    ASSERT_TRUE(importFetCommand(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(f.data->codeCount, 17);
    EXPECT_NE(findCode(*f.data, "A6"), 0);
    // Import leaves the session untitled rather than naming it after the source file.
    EXPECT_TRUE(f.session.untitled());

    const std::string out = root / "data/back.fet";
    // Export asks for two files: the FET file to start from, then where to write the result.
    f.ui.file(School.string()).file(out);
    f.ui.expect("1 of 7 activities with a locked starting time").answer(Answer::Ok);
    ASSERT_TRUE(exportFetCommand(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_NE(readText(out).find("<Permanently_Locked>true</Permanently_Locked>"),
              std::string::npos);

    // Writing over the original is refused.
    f.ui.file(School.string()).file(School.string());
    f.ui.expect("choose another name").answer(Answer::Ok);
    EXPECT_FALSE(exportFetCommand(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

TEST(FetCommands, ABrokenFileIsNamedAndTheOpenDataSetStays)
{
    TempFolder root;
    SessionFixture f(root);
    f.ui.file(School.string()).expect("Do you want to replace").answer(Answer::Yes);
    f.ui.expect("was imported").answer(Answer::Ok);
    ASSERT_TRUE(importFetCommand(f.session));
    // Cleared before the snapshot, so the comparison after the failed import starts from an
    // unmodified set.
    f.data->modified = false;
    const std::string before = dumpScheduleData(*f.data);

    const std::string text = readText(School);
    const std::string broken = root / "data/broken.fet";
    // Only the first third is kept, e.g. 9000 bytes become 3000, which leaves the XML unclosed.
    std::ofstream(broken, std::ios::binary) << text.substr(0, text.size() / 3);
    f.ui.file(broken).expect("Do you want to replace").answer(Answer::Yes);
    f.ui.expect("cannot be read: The file is not well-formed XML").answer(Answer::Ok);
    EXPECT_FALSE(importFetCommand(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    // Comparing whole dumps rather than a count catches any partial write into the open set.
    EXPECT_EQ(dumpScheduleData(*f.data), before);
}

} // namespace
} // namespace quivra
