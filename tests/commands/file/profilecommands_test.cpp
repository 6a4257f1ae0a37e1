/*
 * Tests the commands that save and open profile files, restore factory settings, and write or read
 * the default language file. Each test first scripts the dialog steps on f.ui (file choices,
 * expected texts and answers), then runs the command. The script must follow the order in which
 * the command asks. expectFinished then confirms that every scripted step was used. Settings are
 * compared whole with ==, and the data set through dumpWithoutTimes, so a declined, cancelled or
 * failed command can be shown to have left everything as it was.
 */
#include "commands/file/profilecommands.h"

#include "commands/sessionfixture.h"
#include "engine/calendar.h"
#include "engine/roles.h"
#include "files/defaultsfile.h"
#include "files/inifile.h"

#include <gtest/gtest.h>

namespace quivra {
namespace {

using namespace quivra::testing;

// Writes the text byte for byte through a string_view that keeps its length, so inputs with
// embedded zero bytes reach the file unchanged.
void writeText(const std::string &path, std::string_view text)
{
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Reads the whole file back as a string so tests can search it for substrings.
std::string textOf(const std::string &path)
{
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Both paths are under the same temporary root as the session fixture, so every file a test writes
// is removed with it.
struct Profiles : ::testing::Test
{
    TempFolder root;
    SessionFixture f{root};
    std::string program = root / "program";
    std::string profile = root / "mine.qvp";

    // Fails the test, listing f.ui's problems, when any scripted dialog step was not used as
    // expected.
    void expectFinished() { EXPECT_TRUE(f.ui.finished()) << f.ui.problems(); }
};

TEST_F(Profiles, ASavedProfileOpensBackTheValuesItHeld)
{
    // What the settings file holds beyond this program's keys travels into the profile.
    writeText(program + "/settings.ini", "[Elsewhere]\nkept=yes\n[Preferences]\nWinMode=12\n");
    // Values are changed in several settings groups so the round trip covers each group the
    // profile writes and reads.
    Settings &st = f.settings;
    st.preferences.winMode = 3;
    st.preferences.useColors = false;
    st.preferences.latestFile[1] = root / "data/plan.qvf";
    st.directory.network = root / "net";
    st.reports.minCellRows = 7;
    st.optimize.gapWeight[2] = 9;
    const Settings saved = st;

    f.ui.file(profile);
    ASSERT_TRUE(saveProfileAs(f.session));
    // shown() keeps every dialog across both commands, so index 0 is the save chooser here and
    // index 1 is the open chooser below.
    EXPECT_EQ(f.ui.shown().at(0).text, "Save your profile file");
    EXPECT_NE(textOf(profile).find("kept=yes"), std::string::npos);

    // Everything except defaultDir is cleared, so any value equal to the saved one afterwards must
    // have come from the profile.
    st = Settings();
    st.directory.defaultDir = saved.directory.defaultDir;
    f.ui.file(profile);
    ASSERT_TRUE(openProfile(f.session));
    EXPECT_EQ(f.ui.shown().at(1).text, "Open a profile file");
    // Every file written says which version wrote it; everything else comes back as it was.
    EXPECT_NE(st.directory.previousVersion, 0);
    // Copying the stamped version over lets the single == check below compare every other field.
    st.directory.previousVersion = saved.directory.previousVersion;
    EXPECT_TRUE(st == saved);
    EXPECT_EQ(st.preferences.winMode, 3);
    EXPECT_EQ(st.optimize.gapWeight[2], 9);
    expectFinished();
}

TEST_F(Profiles, AProfileThatIsNoSettingsFileChangesNothingAndSaysWhy)
{
    const struct
    {
        const char *what;
        std::string text;
        const char *reason;
    } cases[] = {
        {"empty", "", "holds none of the settings"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "binary data"},
        {"cut in a key", "[Preferences]\nWinMode=3\nUseCol", "line 3 is not a setting"},
        {"unknown sections only", "[Fonts]\nsize=10\n", "holds none of the settings"},
        {"value out of range", "[Preferences]\nWinMode=3\nShowExcess=999\n",
         "ShowExcess=999 is not valid"},
        {"flag that is no flag", "[Preferences]\nAutoRead=maybe\n", "AutoRead=maybe"},
    };
    // A non-default winMode makes before differ from a fresh Settings, so even a partial reset
    // would show.
    f.settings.preferences.winMode = 2;
    const Settings before = f.settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeText(profile, c.text);
        f.ui.file(profile).expect(c.reason).answer(Answer::Ok);
        EXPECT_FALSE(openProfile(f.session));
        // The "cut in a key" and "value out of range" cases put a valid WinMode=3 before the bad
        // line, so this check also proves that nothing is applied in part.
        EXPECT_TRUE(f.settings == before);
        EXPECT_EQ(f.ui.shown().back().caption, "Error");
        EXPECT_NE(f.ui.shown().back().text.find("The settings were not changed."),
                  std::string::npos);
    }
    // A file that is not there at all.
    f.ui.file(root / "gone.qvp").expect("was not opened").answer(Answer::Ok);
    EXPECT_FALSE(openProfile(f.session));
    EXPECT_TRUE(f.settings == before);
    expectFinished();
}

TEST_F(Profiles, FactorySettingsAreRestoredOnlyWhenConfirmed)
{
    // The user's own settings file. Declining must keep it on disk, and restoring must delete it.
    const std::string own = root / "config/settings.ini";
    fs::create_directories(root.path() / "config");
    writeText(own, "[Preferences]\nWinMode=2\n");
    f.settings.preferences.winMode = 2;
    f.settings.preferences.latestFile[1] = root / "data/plan.qvf";
    const Settings before = f.settings;

    // A No answer and a closed dialog are both checked as ways to decline.
    for (const bool closed : {false, true}) {
        f.ui.expect("Are you sure you want to restore all factory settings?");
        closed ? f.ui.cancel() : f.ui.answer(Answer::No);
        EXPECT_FALSE(restoreFactorySettings(f.session));
        EXPECT_TRUE(f.settings == before);
        EXPECT_TRUE(fs::exists(own));
    }

    f.ui.answer(Answer::Yes);
    ASSERT_TRUE(restoreFactorySettings(f.session));
    EXPECT_FALSE(fs::exists(own));
    // 11 is the value the test expects once no settings file supplies one.
    EXPECT_EQ(f.settings.preferences.winMode, 11);
    EXPECT_TRUE(f.settings.preferences.latestFile[1].empty());
    EXPECT_EQ(f.settings.directory.defaultDir, root / "user/Data");

    // With a file open, that file stays the latest one.
    const std::string plan = root / "data/plan.qvf";
    writeSample(plan);
    // adoptFile makes plan the session's current file without going through the open dialogs.
    ASSERT_TRUE(f.session.adoptFile(plan));
    f.settings.preferences.latestFile[2] = root / "data/older.qvf";
    f.ui.answer(Answer::Yes);
    ASSERT_TRUE(restoreFactorySettings(f.session));
    // The open file becomes the only latest file, and older entries are cleared.
    EXPECT_EQ(f.settings.preferences.latestFile[1], plan);
    EXPECT_TRUE(f.settings.preferences.latestFile[2].empty());
    EXPECT_EQ(f.settings.directory.network, "[Enter network folder here]");
    expectFinished();
}

TEST_F(Profiles, FactorySettingsKeepTheInstalledFileWhileTheUserHasOneOfTheirOwn)
{
    // While the user folder is in use the program folder's file is the installed one: its
    // values are the factory values. Without the user folder it is the one the program writes.
    for (const bool userFolder : {true, false}) {
        SCOPED_TRACE(userFolder);
        // ForceDir follows the loop flag, and WinMode=13 differs from the value 11 expected when
        // this file is not used.
        writeText(program + "/settings.ini",
                  "[Directory]\nForceDir=" + std::string(userFolder ? "1" : "0") +
                      "\n[Preferences]\nWinMode=13\n");
        f.session.userFolderInUse = userFolder;
        f.settings.preferences.winMode = 2;
        f.ui.answer(Answer::Yes);
        ASSERT_TRUE(restoreFactorySettings(f.session));
        // The program folder's file survives only while the user folder is in use; otherwise the
        // restore deletes it.
        EXPECT_EQ(fs::exists(program + "/settings.ini"), userFolder);
        EXPECT_EQ(f.settings.preferences.winMode, userFolder ? 13 : 11);
    }
    expectFinished();
}

TEST_F(Profiles, CancelledFileChoicesChangeNothing)
{
    const std::string dump = dumpWithoutTimes(*f.data);
    const Settings before = f.settings;
    // Each command meets a cancelled file chooser as its first dialog.
    for (bool (*command)(Session &) :
         {openProfile, saveProfileAs, changeLanguage, extractLanguage}) {
        f.ui.cancel();
        EXPECT_FALSE(command(f.session));
    }
    EXPECT_TRUE(f.settings == before);
    EXPECT_EQ(dumpWithoutTimes(*f.data), dump);
    // The program folder stays empty, so no profile or language file was written.
    EXPECT_TRUE(fs::is_empty(program));
    expectFinished();
}

struct Languages : Profiles
{
    // The language file is placed in the program folder, which is the folder
    // CancelledFileChoicesChangeNothing checks to be empty.
    std::string language = root / "program/school.cfw";

    // Starts from the built-in defaults plus the sample, and clears modified so each test can see
    // whether its command marks the data set.
    void SetUp() override
    {
        setBuiltInDefaults(*f.data);
        buildSample(*f.data);
        f.data->modified = false;
    }
};

TEST_F(Languages, AnExtractedLanguageFileReadsBack)
{
    ScheduleData &d = *f.data;
    // Eight names, each ending in $, including one past the usual seven days.
    d.dayNames = "Lundi$Mardi$Mercredi$Jeudi$Vendredi$Samedi$Dimanche$Funday$";
    d.bellNames[2].assign("Zweite");
    d.reportTitles[3] = "Emplois du temps";
    addRole(d, "Tutor");
    f.ui.file(language);
    ASSERT_TRUE(extractLanguage(f.session));
    EXPECT_EQ(f.ui.shown().at(0).text, "Save the default language file");
    // Writing a language file does not count as a change to the data set.
    EXPECT_FALSE(d.modified);

    auto back = makeScheduleData();
    setBuiltInDefaults(*back);
    // DefaultsFullLoad reads every section back, including roles, which the Tutor check relies on.
    ASSERT_TRUE(readDefaultsFile(language, *back, DefaultsFullLoad).has_value());
    EXPECT_EQ(back->dayNames, d.dayNames);
    EXPECT_EQ(back->bellNames[2].view(), "Zweite");
    EXPECT_EQ(back->reportTitles[3], "Emplois du temps");
    EXPECT_EQ(back->reportTitles[1], "Staff timetable");
    EXPECT_NE(findRoleByName(*back, "Tutor"), 0);
    expectFinished();
}

TEST_F(Languages, ChangingTheLanguageTakesOnlyItsTextsAndMarksTheDataSetModified)
{
    ScheduleData &d = *f.data;
    // Besides text sections, the file has Limits and Base sections, which the checks below show
    // are not applied.
    writeText(language, "[Days]\nLun$Mar$Mer$Jeu$Ven$Sam$Dim$Fun$\n[Reports]\n   3 Emplois\n"
                        "[Limits]\n   7   2\n[Base]\n40000\n");
    // Snapshots of the calendar in use, to compare after the change.
    const int weeks = usedWeeks(d);
    const std::int32_t firstWeek = d.firstWeekDate;
    f.ui.file(language).expect("The language file was changed to").answer(Answer::Ok);
    ASSERT_TRUE(changeLanguage(f.session));
    const ShownDialog &chooser = f.ui.shown().at(0);
    EXPECT_EQ(chooser.text, "Open the default language file");
    EXPECT_EQ(d.dayNames, "Lun$Mar$Mer$Jeu$Ven$Sam$Dim$Fun$");
    EXPECT_EQ(d.reportTitles[3], "Emplois");
    EXPECT_EQ(usedWeeks(d), weeks); // the calendar in use stays
    EXPECT_EQ(d.firstWeekDate, firstWeek);
    EXPECT_TRUE(d.modified);
    expectFinished();
}

TEST_F(Languages, AFileWithoutLanguageTextsChangesNothingAndSaysWhy)
{
    const struct
    {
        const char *what;
        std::string text;
        const char *reason;
    } cases[] = {
        {"binary", std::string("PK\x03\x04\0\0[Days]\nX$\n", 16), "is not a text file"},
        {"no headings", "just some notes\nabout nothing\n", "holds no language texts"},
        {"only calendar sections", "[Limits]\n   7   2\n[Base]\n40000\n",
         "holds no language texts"},
        {"far too large", "[Days]\n" + std::string(MaxDefaultsFileSize, 'x') + "$\n",
         "too large for a defaults file"},
    };
    const std::string dump = dumpWithoutTimes(*f.data);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeText(language, c.text);
        f.ui.file(language).expect(c.reason).answer(Answer::Ok);
        EXPECT_FALSE(changeLanguage(f.session));
        // Nothing may be changed or marked modified, whichever check refused the file.
        EXPECT_EQ(dumpWithoutTimes(*f.data), dump);
        EXPECT_FALSE(f.data->modified);
        EXPECT_NE(f.ui.shown().back().text.find("The data set was not changed."),
                  std::string::npos);
    }
    expectFinished();
}

} // namespace
} // namespace quivra
