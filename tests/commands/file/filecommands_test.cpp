/*
 * Tests the session's file commands, each run in a fresh SessionFixture on a temporary folder. The
 * fixture's scripted UI must receive every expected prompt, file name and answer in order. Many
 * tests take a dump of the data set before a command and compare it afterwards, which proves that
 * a refused command changed nothing. The fixture's clock, settings and subfolders are set per test
 * to reach backups, language files, sample copies and the network copy. Each test ends by checking
 * that the script was used up, which catches both missing and unexpected dialogs.
 */
#include "commands/file/filecommands.h"

#include "commands/sessionfixture.h"
#include "engine/codetable.h"
#include "engine/lectures.h"
#include "files/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quivra {
namespace {

using namespace quivra::testing;

TEST(AskToSave, ACancelledSaveAsCancelsTheCommandThatAsked)
{
    // Each case pairs a command with its name, so SCOPED_TRACE shows which one failed.
    struct Case
    {
        const char *name;
        std::function<bool(Session &)> command;
    };
    const Case cases[] = {
        {"New", newFile},
        {"Open", openFile},
        {"Exit", exitProgram},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        SessionFixture f(root);
        buildSample(*f.data);
        f.data->modified = true;
        // The save question is answered Yes, and the Save As dialog that follows is cancelled.
        f.ui.expect("You have modified your data").answer(Answer::Yes).cancel();

        // A cancelled name dialog must make the asking command fail, not merely skip the save and
        // go on.
        EXPECT_FALSE(c.command(f.session));
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_TRUE(f.data->modified);
        // buildSample gives five codes, so an unchanged count shows that New and Open did not
        // replace the data.
        EXPECT_EQ(f.data->codeCount, 5);
        EXPECT_FALSE(f.session.exitRequested);
    }
}

TEST(AskToSave, YesSavesUnderTheChosenNameBeforeGoingOn)
{
    TempFolder root;
    SessionFixture f(root);
    buildSample(*f.data);
    f.data->modified = true;
    const std::string path = root / "data/plan.qvf";
    // Yes to the save question, then this path typed into the Save As dialog.
    f.ui.expect("You have modified").answer(Answer::Yes).file(path);

    EXPECT_TRUE(exitProgram(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(f.session.exitRequested);
    // The saved file is read back as a dump, so the checks look for text lines of the sample
    // rather than raw bytes.
    const std::string saved = dumpOfFile(path);
    EXPECT_NE(saved.find("E2 lecture w1 d2 b3"), std::string::npos);
    EXPECT_NE(saved.find("\"T1;part time\""), std::string::npos);
    EXPECT_EQ(f.settings.directory.defaultFile, path); // reopened at the next start
}

TEST(Backups, TodayCopyRotatesOnceADay)
{
    TempFolder root;
    SessionFixture f(root);
    // With both backup settings on, today's copy is expected to move to yesterday only when the
    // clock shows a new day.
    f.settings.preferences.takeBackUp = true;
    f.settings.preferences.makeYesterdayCopy = true;
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    ASSERT_TRUE(openWindows(f.session, path));
    // All backup paths are derived from the data file name; here plan.qvf gives plan!TODAY.qvf and
    // plan!YESTERDAY.qvf.
    const BackupNames names = backupNames(path);
    EXPECT_EQ(fs::path(names.today).filename(), "plan!TODAY.qvf");
    EXPECT_EQ(fs::path(names.yesterday).filename(), "plan!YESTERDAY.qvf");

    // Each save first changes the description, so every saved version has different bytes and the
    // copies can be told apart.
    auto saveWith = [&](const char *description) {
        f.data->description = description;
        EXPECT_TRUE(saveFile(f.session));
        return fileBytes(path);
    };
    // original, first and second are the file's bytes after zero, one and two saves.
    const auto original = fileBytes(path);
    const auto first = saveWith("first");
    EXPECT_EQ(fileBytes(names.today), original); // the state before the day's first save
    EXPECT_EQ(fileBytes(names.bak), original);
    EXPECT_FALSE(fs::exists(names.yesterday));

    const auto second = saveWith("second");
    EXPECT_EQ(fileBytes(names.today), original); // a second save that day keeps it
    // The .bak holds the version the save just replaced, while today's copy stays fixed for the
    // day.
    EXPECT_EQ(fileBytes(names.bak), first);

    // On the next day's save, today's copy (original) moves to yesterday, and the file as it stood
    // before the save (second) becomes the new today copy.
    f.clock.set(dateSerial(2027, 3, 2), noon(2027, 3, 2));
    saveWith("third");
    EXPECT_EQ(fileBytes(names.yesterday), original);
    EXPECT_EQ(fileBytes(names.today), second);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

TEST(Save, AFailedBackupStopsTheSave)
{
    TempFolder root;
    SessionFixture f(root);
    f.settings.preferences.takeBackUp = true;
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    ASSERT_TRUE(openWindows(f.session, path));
    const auto before = fileBytes(path);
    // A directory under the .bak name makes that backup impossible to write.
    fs::create_directory(root / "data/plan.bak"); // the backup cannot be written

    f.data->description = "changed";
    f.data->modified = true;
    // The failure is expected as a message captioned Error, and it must be the first dialog shown.
    f.ui.expect("Error").answer(Answer::Ok);
    EXPECT_FALSE(saveFile(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_EQ(f.ui.shown()[0].caption, "Error");
    // The file keeps its old bytes and the set stays modified, so the failed backup loses nothing.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(f.data->modified);
}

TEST(Save, TextCopyGoesToTheNetworkFolderWhenThereIsOne)
{
    TempFolder root;
    SessionFixture f(root);
    f.settings.preferences.makeTextFile = true;
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    ASSERT_TRUE(openWindows(f.session, path));

    ASSERT_TRUE(saveFile(f.session));
    // Without a network folder, the text copy goes beside the data file with the extension .qvx.
    EXPECT_TRUE(fs::exists(root / "data/plan.qvx"));

    fs::create_directory(root / "net");
    // Once a network folder is set, the next save writes the text copy there instead.
    f.settings.directory.network = root / "net";
    ASSERT_TRUE(saveFile(f.session));
    EXPECT_TRUE(fs::exists(root / "net/plan.qvx"));
    // Both saves are counted.
    EXPECT_EQ(f.settings.directory.numOfFileSaves, 2);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

// The first [Coursedata] line of a text file, after its "N=".
std::string firstEventLine(const std::string &path)
{
    // The text is taken as raw bytes, so the CR line ends stay and can end the field.
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t section = text.find("[Coursedata]");
    if (section == std::string::npos)
        return {};
    // The value starts after the first '=' past the section name, e.g. "1=E1;..." gives "E1;...".
    const std::size_t start = text.find('=', section) + 1;
    // The field ends at the next CR; if there is none, the length wraps and substr takes the rest
    // of the text.
    return text.substr(start, text.find('\r', start) - start);
}

TEST(Save, TextCopyWritesLocksAndColoursOnlyWithTheColourCodesSetting)
{
    // Each setting gets its own folder and fixture, so the second pass does not see the first
    // pass's files.
    for (const bool colourCodes : {true, false}) {
        TempFolder root;
        SessionFixture f(root);
        f.settings.preferences.makeTextFile = true;
        f.settings.preferences.colourCodes = colourCodes;
        const std::string path = root / "data/plan.qvf";
        writeSample(path);
        ASSERT_TRUE(openWindows(f.session, path));
        ASSERT_TRUE(saveFile(f.session));
        const std::string line = firstEventLine(root / "data/plan.qvx");
        // code;name;category;planned, then ;locked;colour with the setting on.
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), colourCodes ? 5 : 3) << line;
        // exportOptionsFor must report the extended format exactly when the colour-codes setting
        // is on.
        EXPECT_EQ(exportOptionsFor(f.session).extended, colourCodes);
    }
}

TEST(New, OffersTheLanguageFilesAndStartsOnAMonday)
{
    TempFolder root;
    SessionFixture f(root);
    buildSample(*f.data);
    const fs::path program = root.path() / "program";
    // Two language files in the program folder; each one's [Days] list holds the day names a new
    // data set takes.
    std::ofstream(program / "english.cfw") << "[Days]\nMonday$Tuesday$\n";
    std::ofstream(program / "german.cfw") << "[Days]\nMontag$Dienstag$\n";
    f.clock.set(dateSerial(2027, 3, 3), noon(2027, 3, 3)); // a Wednesday

    // The second option, German, is chosen, and the welcome question that follows is answered No.
    f.ui.choose(2).expect("Welcome to").answer(Answer::No);
    EXPECT_TRUE(newFile(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    ASSERT_EQ(f.ui.shown()[0].options.size(), 2u);
    EXPECT_EQ(f.ui.shown()[0].caption, "Select the default language file");
    // The option texts come from the file names, capitalised and without the .cfw extension.
    EXPECT_EQ(f.ui.shown()[0].options[0].text, "English");
    EXPECT_EQ(f.ui.shown()[0].options[1].text, "German");
    EXPECT_EQ(f.data->codeCount, 0);
    // The German day names show that the chosen file was read, not the first one.
    EXPECT_TRUE(f.data->dayNames.starts_with("Montag$Dienstag$"));
    // The first week starts on the Monday after the clock's Wednesday, five days later.
    EXPECT_EQ(f.data->firstWeekDate, dateSerial(2027, 3, 8));
    EXPECT_TRUE(f.session.untitled());
    // New names the untitled file with a counter, here starting at 0.
    EXPECT_EQ(fs::path(f.session.currentFile()).filename(), "untitled-0.qvf");
}

TEST(Recovery, GarbageInFrontIsSkippedAndTheDataOpenUntitled)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string good = root / "good.qvf";
    writeSample(good);
    auto bytes = fileBytes(good);
    // 99 bytes of 0xAB are put before a valid file, so recovery has to find the data 99 bytes in.
    bytes.insert(bytes.begin(), 99, 0xAB);
    const std::string damaged = root / "data/damaged.qvf";
    writeBytes(damaged, bytes);
    writeBytes(root / "data/recovered.qvf", {1, 2, 3}); // an earlier salvage is kept

    // Three dialogs in order: the not-valid notice, the offer to skip 99 bytes (answered Yes),
    // then the notice that a recovered file was created.
    f.ui.file(damaged)
        .expect("appears not to be a valid Quivra file")
        .answer(Answer::Ok)
        .expect("by skipping the first 99 bytes?")
        .answer(Answer::Yes)
        .expect("was created")
        .answer(Answer::Ok);
    EXPECT_TRUE(openFile(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();

    EXPECT_TRUE(f.session.untitled());
    // The recovered data open untitled, not under the damaged name, so a save cannot write over
    // the damaged original.
    EXPECT_NE(f.session.currentFile(), damaged);
    EXPECT_EQ(dumpWithoutTimes(*f.data), dumpOfFile(good));
    // Recovery copies out of the damaged file and leaves its bytes as they were.
    EXPECT_EQ(fileBytes(damaged), bytes);
    EXPECT_EQ(fileBytes(root / "data/recovered.qvf").size(), 3u);
    // Because recovered.qvf is taken, the salvage goes to recovered-1.qvf, which holds exactly the
    // good file's bytes.
    EXPECT_EQ(fileBytes(root / "data/recovered-1.qvf"), fileBytes(good));
}

TEST(Open, ATruncatedFileOpensUntitledSoSaveCannotOverwriteIt)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    auto bytes = fileBytes(path);
    // Cut to two thirds of its length, e.g. 300 bytes become 200.
    bytes.resize(bytes.size() * 2 / 3);
    writeBytes(path, bytes);

    f.ui.file(path).expect("is damaged").answer(Answer::Ok);
    // Open succeeds after the damage notice, but it leaves the session untitled.
    EXPECT_TRUE(openFile(f.session));
    EXPECT_TRUE(f.session.untitled());
    EXPECT_NE(f.session.currentFile(), path);

    f.data->modified = true;
    f.ui.cancel(); // Save asks for a name: the damaged file is not the default target
    EXPECT_FALSE(saveFile(f.session));
    // The Save As dialog does not offer the damaged file's name as its starting name.
    EXPECT_NE(f.ui.shown().back().initial, "plan.qvf");
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

TEST(Open, TheSeatsQuestionIsAskedOnceWhateverTheAnswer)
{
    // Both answers are tried, and each must be stored in the capacityCheck preference.
    for (const int answer : {Answer::Yes, Answer::No}) {
        TempFolder root;
        SessionFixture f(root);
        f.settings.preferences.capacityCheck = false;
        const std::string path = root / "data/plan.qvf";
        writeSample(path, [](ScheduleData &d) {
            buildSample(d);
            // The "#" in the resource name is the capacity tag that the question counts.
            d.codes[findCode(d, "R1")].name.assign("Lab #30");
        });

        f.ui.file(path).expect("capacity tags (\"#\") in 1 resource names").answer(answer);
        EXPECT_TRUE(openFile(f.session));
        EXPECT_EQ(f.session.settings.preferences.capacityCheck, answer == Answer::Yes);
        // With the answer stored, a second open of the same file shows no dialog at all.
        f.ui.file(path); // opened again: no question, the answer stands
        EXPECT_TRUE(openFile(f.session));
        EXPECT_EQ(f.session.settings.preferences.capacityCheck, answer == Answer::Yes);
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    }
}

TEST(Open, RefusedFilesLeaveTheDataSetAlone)
{
    // The read-only and wildcard cases share these bytes, so only the permission or the name sets
    // them apart.
    const std::vector<std::uint8_t> valid = {1, 0, 22, 1, 0x05, 0x18};
    struct Case
    {
        const char *name;
        const char *file;
        std::vector<std::uint8_t> bytes;
        bool readOnly;
        const char *message; // empty: refused without a word
        int answer;
    };
    const Case cases[] = {
        {"not a data file, nothing to recover",
         "x.qvf",
         {'h', 'e', 'l', 'l', 'o', '!', '!'},
         false,
         "appears not to be a valid",
         Answer::Ok},
        {"newer version declined",
         "x.qvf",
         {1, 0, 22, 1, 0xFF, 0xFF},
         false,
         "\"newer\" version of Quivra (file version 65535) than yours (",
         Answer::No},
        {"read-only", "x.qvf", valid, true, "\"Read-only\" file", Answer::Ok},
        {"wildcard name", "*.qvf", valid, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        SessionFixture f(root);
        buildSample(*f.data);
        const std::string before = dumpWithoutTimes(*f.data);
        const std::string path = root / (std::string("data/") + c.file);
        writeBytes(path, c.bytes);
        if (c.readOnly)
            fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
        f.ui.file(path);
        // An empty message means the file is refused without any dialog, as with the wildcard
        // name.
        if (*c.message)
            f.ui.expect(c.message).answer(c.answer);
        EXPECT_FALSE(openFile(f.session));
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_EQ(dumpWithoutTimes(*f.data), before);
        // A refused open sets no current file.
        EXPECT_TRUE(f.session.currentFile().empty());
    }
}

TEST(Open, AFileWithConflictsSaysHowManyAndOffersTheirList)
{
    // E2 is placed over E1's two periods, and they share R1: two conflicting cells.
    const auto clashing = [](ScheduleData &d) {
        FixtureBuilder f(d);
        f.calendar(4, 5, 6).resources('T', {"T1", "T2"}).resources('R', {"R1"});
        f.event("E1", {"T1", "R1"}, 2).allocate("E1", 1, 1, 2).place("E1", 1, 1, 1, 2);
        f.event("E2", {"T2", "R1"}, 2).allocate("E2", 1, 1, 2).place("E2", 1, 1, 1, 2);
        f.finish();
    };
    struct Case
    {
        const char *name;
        void (*build)(ScheduleData &);
        int answer; // to the question; 0: no question
        bool listShown;
    };
    const Case cases[] = {
        {"list wanted", clashing, Answer::Yes, true},
        {"list declined", clashing, Answer::No, false},
        {"no conflicts, no question", buildSample, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        SessionFixture f(root);
        const std::string path = root / "data/plan.qvf";
        writeSample(path, c.build);
        const std::string before = dumpOfFile(path);
        f.ui.file(path);
        if (c.answer != 0)
            f.ui.expect("2 conflicts in \"" + path + "\"").answer(c.answer);
        if (c.listShown)
            f.ui.choose(1);
        EXPECT_TRUE(openFile(f.session));
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
        // Counting changes nothing: the data set is the file's, unmodified.
        EXPECT_EQ(dumpWithoutTimes(*f.data), before);
        EXPECT_FALSE(f.data->modified);
        if (c.listShown) {
            const ShownDialog &list = f.ui.shown().back();
            ASSERT_EQ(list.shape, DialogShape::Options);
            ASSERT_EQ(list.options.size(), 1u);
            // The one listed entry starts with "1 1 1 R1" and mentions E2, the event placed over
            // E1.
            EXPECT_TRUE(list.options[0].text.starts_with("1 1 1 R1")) << list.options[0].text;
            EXPECT_NE(list.options[0].text.find("E2"), std::string::npos);
        }
    }
}

TEST(Open, CodesRenamedOnReadingAreToldToTheUser)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string path = root / "data/plan.qvf";
    writeSample(path, [](ScheduleData &d) {
        buildSample(d);
        // T2's code becomes "T1" plus a BEL byte; on reading, it is reported as T1 and renamed
        // T1~1 because T1 already exists.
        d.codes[findCode(d, "T2")].code.assign("T1\x07");
    });
    f.ui.file(path).expect("\"T1\" renamed \"T1~1\"").answer(Answer::Ok);
    EXPECT_TRUE(openFile(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_NE(findCode(*f.data, "T1~1"), 0);
}

TEST(Open, ASecondSessionIsToldTheFileIsInUseEvenAfterASave)
{
    TempFolder root;
    SessionFixture first(root);
    // Two fixtures on the same root act as two sessions sharing one data folder.
    SessionFixture second(root);
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    ASSERT_TRUE(openWindows(first.session, path));
    EXPECT_EQ(first.session.currentFile(), path);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second session is told the file is in use and declines the offer to create a new
        // file.
        second.ui.file(path)
            .expect("is currently in use")
            .answer(Answer::Ok)
            .expect("create a new file")
            .answer(Answer::No);
        EXPECT_FALSE(openFile(second.session));
        EXPECT_TRUE(second.ui.finished()) << second.ui.problems();
        // A code count of zero shows that nothing was loaded into the second session.
        EXPECT_EQ(second.data->codeCount, 0);
        // The save replaces the file; the lock must follow it.
        first.data->modified = true;
        ASSERT_TRUE(saveFile(first.session));
    }

    // After the first session exits, the second can open the file and gets the sample's five
    // codes.
    ASSERT_TRUE(exitProgram(first.session));
    second.ui.file(path);
    EXPECT_TRUE(openFile(second.session));
    EXPECT_EQ(second.data->codeCount, 5);
    EXPECT_TRUE(second.ui.finished()) << second.ui.problems();
}

// Samples are installed read-only; opening one works on a writable copy in the user's folder.
TEST(SampleFiles, OpenedAsAWritableCopyUnderAFreeName)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string sample = root / "program/demo.qvf";
    writeSample(sample);
    // The sample is made read-only, as an installed one would be.
    fs::permissions(sample, fs::perms::owner_read | fs::perms::group_read);
    const auto shipped = fileBytes(sample);
    // sampleFiles lists the data files in the program folder, here only demo.qvf.
    ASSERT_EQ(sampleFiles(f.session), std::vector<std::string>{sample});

    f.ui.expect("Select a sample file").choose(1);
    ASSERT_TRUE(openSampleFile(f.session));
    // The copy goes to the user folder under the sample's own name.
    const std::string copy = root / "user/demo.qvf";
    EXPECT_EQ(f.session.currentFile(), copy);
    EXPECT_FALSE(f.session.untitled());
    EXPECT_EQ(f.data->codeCount, 5);
    EXPECT_EQ(checkDataFile(copy).verdict, FileVerdict::Valid); // not read-only like the sample

    // The copy is an ordinary file: edited and saved in place.
    f.data->description = "edited copy";
    f.data->modified = true;
    ASSERT_TRUE(saveFile(f.session));
    EXPECT_EQ(f.session.currentFile(), copy);

    // Opened again, the sample goes to the next free name; the edited copy is kept.
    ASSERT_TRUE(openDemoFile(f.session));
    // demo.qvf is taken by the edited copy, so the next copy is named demo-2.qvf.
    EXPECT_EQ(f.session.currentFile(), root / "user/demo-2.qvf");
    EXPECT_NE(dumpOfFile(copy).find("edited copy"), std::string::npos);
    // Neither copy touched the read-only original.
    EXPECT_EQ(fileBytes(sample), shipped);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
}

TEST(SampleFiles, AMissingOrInvalidSampleChangesNothing)
{
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> demoBytes; // empty: no demo file installed
        std::function<bool(Session &)> command;
        const char *message;
    };
    const Case cases[] = {
        {"demo missing", {}, openDemoFile, "cannot be opened"},
        {"demo not a data file", {'h', 'e', 'l', 'l', 'o', '!'}, openDemoFile, "not a valid"},
        {"no samples installed", {}, openSampleFile, "No sample files are installed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        SessionFixture f(root);
        const std::string current = root / "data/plan.qvf";
        writeSample(current);
        ASSERT_TRUE(openWindows(f.session, current));
        f.data->modified = true; // reaching the save question would be a fault here
        const std::string before = dumpWithoutTimes(*f.data);
        // Only the demo cases with bytes write a file; the others leave the program folder without
        // one.
        if (!c.demoBytes.empty())
            writeBytes(root / "program/demo.qvf", c.demoBytes);

        f.ui.expect(c.message).answer(Answer::Ok);
        EXPECT_FALSE(c.command(f.session));
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_EQ(dumpWithoutTimes(*f.data), before);
        EXPECT_EQ(f.session.currentFile(), current);
        // No user folder exists, so no copy was even started.
        EXPECT_FALSE(fs::exists(root.path() / "user"));
    }
}

TEST(SampleFiles, CancellingTheSaveQuestionMakesNoCopy)
{
    TempFolder root;
    SessionFixture f(root);
    writeSample(root / "program/demo.qvf");
    buildSample(*f.data);
    f.data->modified = true;
    // Cancel is given straight to the save question, unlike the cancelled Save As in the AskToSave
    // tests.
    f.ui.expect("You have modified").answer(Answer::Cancel);
    EXPECT_FALSE(openDemoFile(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_TRUE(f.data->modified);
    EXPECT_FALSE(fs::exists(root.path() / "user"));
}

TEST(LatestFiles, NewestFirstTenAtMostNoDuplicates)
{
    // Positions 1 to 10 are checked by index, newest in 1; index 0 is not read by position here.
    std::array<std::string, 11> latest{};
    // Eleven adds go into ten places, so f1, the first added, is pushed out.
    for (int k = 1; k <= 11; ++k)
        addLatestFile(latest, "/d/f" + std::to_string(k) + ".qvf");
    EXPECT_EQ(latest[1], "/d/f11.qvf");
    EXPECT_EQ(latest[10], "/d/f2.qvf"); // f1, the oldest, dropped

    // Adding f5 again moves it to the front instead of adding a second entry, and f2 stays last.
    addLatestFile(latest, "/d/f5.qvf");
    addLatestFile(latest, "/d/notes.txt"); // only data files are listed
    EXPECT_EQ(latest[1], "/d/f5.qvf");
    EXPECT_EQ(latest[2], "/d/f11.qvf");
    EXPECT_EQ(std::count(latest.begin(), latest.end(), "/d/f5.qvf"), 1);
    EXPECT_EQ(latest[10], "/d/f2.qvf");
}

TEST(ExtractWeek, WritesTheWeekAndKeepsTheCurrentFile)
{
    TempFolder root;
    SessionFixture f(root);
    const std::string path = root / "data/plan.qvf";
    writeSample(path);
    ASSERT_TRUE(openWindows(f.session, path));
    f.data->modified = true;
    const auto onDisk = fileBytes(path);
    const std::string week = root / "data/week001.qvf";

    // Into the open file itself it is refused: one week would replace all the others.
    f.ui.choose(1)
        .file(path)
        .expect("cannot be extracted into the file that is open")
        .answer(Answer::Ok);
    EXPECT_FALSE(extractWeek(f.session));

    // The extraction notice is answered No, and the session then stays on its own file.
    f.ui.choose(1).file(week).expect("is extracted to file").answer(Answer::No);
    EXPECT_TRUE(extractWeek(f.session));
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    // The fifth dialog shown, the file dialog of the second attempt, suggests a name built from
    // the week number.
    EXPECT_EQ(f.ui.shown()[4].initial, "week001.qvf");
    EXPECT_EQ(f.session.currentFile(), path);
    EXPECT_TRUE(f.data->modified);
    // The extracted file goes to the front of the latest-files list.
    EXPECT_EQ(f.settings.preferences.latestFile[1], week);

    auto extracted = makeScheduleData();
    ASSERT_TRUE(readDataFile(week, *extracted).has_value());
    EXPECT_EQ(extracted->codeCount, 5);
    // The open file on disk is untouched even though the set in memory is modified.
    EXPECT_EQ(fileBytes(path), onDisk);
}

TEST(Compress, JoinsBlocksInMemoryAndKeepsEverythingElse)
{
    TempFolder root;
    SessionFixture f(root);
    FixtureBuilder b(*f.data);
    b.calendar(12, 5, 6).resources('T', {"T1"});
    b.event("E1", {"T1"}, 2).allocate("E1", 1, 10, 2);
    // Two one-cell placements in each of ten weeks give 20; the report expects the largest count
    // to drop from 20 to 1.
    for (int w = 1; w <= 10; ++w)
        b.place("E1", w, 1, 1, 1).place("E1", w, 1, 2, 2);
    b.memo("T1", "part time");
    b.finish();
    // A report title and a memo are set so the test can check that compress keeps data it does not
    // join.
    f.data->reportTitles[2] = "Rooms";
    const CodeId e1 = b.id("E1");
    // E1's scheduled count must come out the same after joining.
    const int scheduled = f.data->codes[e1].scheduled;
    const auto memos = f.data->memos;

    f.ui.expect("percents (20>1).\r\n\r\nSummary:").answer(Answer::Ok);
    const CompressReport report = compress(f.session);
    EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
    EXPECT_LT(report.lecturesAfter, report.lecturesBefore);
    EXPECT_EQ(report.largestBefore, 20);
    EXPECT_EQ(report.largestAfter, 1);
    EXPECT_EQ(f.data->codes[e1].scheduled, scheduled);
    EXPECT_EQ(f.data->memos, memos);
    EXPECT_EQ(f.data->reportTitles[2], "Rooms");
}

// Fewer blocks for the same cells leave the data set as saved; a conflict removed changes it.
TEST(Compress, MarksTheDataSetModifiedOnlyWhenItsMeaningChanged)
{
    struct Case
    {
        const char *name;
        bool clash; // E2 on E1's cell of T1
        bool modified;
    };
    const Case cases[] = {
        {"blocks joined", false, false},
        {"conflict removed", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        SessionFixture f(root);
        FixtureBuilder b(*f.data);
        b.calendar(4, 5, 6).resources('T', {"T1"});
        b.event("E1", {"T1"}, 2).allocate("E1", 1, 1, 2);
        b.place("E1", 1, 1, 1, 1).place("E1", 1, 1, 2, 2);
        b.event("E2", {"T1"}, 1).allocate("E2", 1, 1, 1);
        b.place("E2", 1, c.clash ? 1 : 3, 2, 2);
        b.finish();
        // Cleared after building, so only compress can set the flag.
        f.data->modified = false;

        f.ui.expect("Compacted: ").answer(Answer::Ok);
        const CompressReport report = compress(f.session);
        EXPECT_TRUE(f.ui.finished()) << f.ui.problems();
        EXPECT_LT(report.lecturesAfter, report.lecturesBefore);
        EXPECT_EQ(f.data->modified, c.modified);
    }
}

} // namespace
} // namespace quivra
