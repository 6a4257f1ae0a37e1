#include "commands/options/optionpages.h"

#include "commands/options/options.h"
#include "engine/dump.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace quivra {
namespace {

// Read and accepted as they are, the pages change nothing: a file without a vocabulary of its
// own keeps none, so it is written byte for byte as before.
TEST(OptionPages, UnchangedPagesChangeNothing)
{
    auto d = twoEventsInOneRoom();
    d->vocabulary.clear();
    Settings settings;
    const std::string before = dumpScheduleData(*d);
    const Settings settingsBefore = settings;
    const FileOptions read = readFileOptions(*d, settings);
    EXPECT_EQ(read.vocabulary, vocabularyCaptions());
    EXPECT_EQ(validateFileOptions(read), "");
    EXPECT_FALSE(applyFileOptions(*d, settings, read));
    EXPECT_FALSE(d->modified);
    EXPECT_EQ(dumpScheduleData(*d), before);
    EXPECT_EQ(settings, settingsBefore);
}

// A value the file cannot hold is named, its page pointed at, and nothing at all is stored.
TEST(OptionPages, AValueTheFileCannotHoldIsNamedAndNothingStored)
{
    const struct
    {
        const char *what;
        void (*change)(FileOptions &);
        int page;
        const char *message;
    } cases[] = {
        {"long title", [](FileOptions &v) { v.reportTitles[1] = std::string(41, 'T'); }, 0,
         "is longer than 40 characters"},
        {"separator in a word", [](FileOptions &v) { v.vocabulary[2] = "No$"; }, 1,
         "The word for \"#:\" (\"No$\") cannot hold the character \"$\"."},
        {"empty word", [](FileOptions &v) { v.vocabulary[4] = ""; }, 1,
         "The word for \"NAME\" is empty"},
        {"words too long", [](FileOptions &v) { v.vocabulary[0] = std::string(250, 'E'); }, 1,
         "characters too long together"},
        {"long description", [](FileOptions &v) { v.description = std::string(256, 'd'); }, 2,
         "The description is 1 characters too long"},
    };
    for (const auto &c : cases) {
        auto d = twoEventsInOneRoom();
        Settings settings;
        const std::string before = dumpScheduleData(*d);
        OptionsValues v = readOptions(*d, settings);
        v.file.reportTitles[2] = "Changed too";
        v.file.takeBackUp = false;
        c.change(v.file);
        const OptionsProblem problem = validateOptions(*d, v);
        EXPECT_NE(problem.message.find(c.message), std::string::npos)
            << c.what << ": " << problem.message;
        EXPECT_EQ(static_cast<int>(problem.page),
                  static_cast<int>(OptionsPage::ReportTitles) + c.page)
            << c.what;
        EXPECT_FALSE(applyFileOptions(*d, settings, v.file)) << c.what;
        EXPECT_EQ(dumpScheduleData(*d), before) << c.what;
        EXPECT_TRUE(settings.preferences.takeBackUp) << c.what;
    }
}

// Accepted, the titles, the words and the description go into the data set (marked modified),
// the note file and the habits into the settings.
TEST(OptionPages, AcceptedValuesAreStored)
{
    auto d = twoEventsInOneRoom();
    Settings settings;
    settings.preferences.showInfoFile = 4; // a bit the page does not show stays
    OptionsValues v = readOptions(*d, settings);
    v.file.reportTitles[6] = "Zeitleiste";
    v.file.vocabulary[0] = "Courses";
    v.file.description = "Spring term\r\nDraft 2";
    v.file.noteAfterSave = true;
    v.file.autoSort = false;
    v.file.makeYesterdayCopy = true;
    EXPECT_TRUE(applyOptions(*d, settings, v).fileChanged);
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(d->reportTitles[6], "Zeitleiste");
    EXPECT_TRUE(d->vocabulary.starts_with("Courses$Resources$#:$CODE$"));
    EXPECT_EQ(d->description, "Spring term\r\nDraft 2");
    EXPECT_EQ(settings.preferences.showInfoFile, 4 | 2);
    EXPECT_FALSE(settings.preferences.autoSort);
    EXPECT_TRUE(settings.preferences.makeYesterdayCopy);
    EXPECT_EQ(readOptions(*d, settings).file, v.file);
}

// Weeks: the patterns "Allocate by pattern" may use and the Weeks view's habits go into the
// settings; no pattern at all is refused on the Weeks page and nothing is stored.
TEST(OptionPages, WeekPatternsAreStoredAndNoneIsRefused)
{
    struct Case
    {
        int patterns;
        bool accepted;
    };
    for (const Case &c :
         {Case{1, true}, Case{0b10000110, true}, Case{0, false}, Case{0x100, false}}) {
        SCOPED_TRACE(c.patterns);
        auto d = twoEventsInOneRoom();
        Settings settings;
        OptionsValues v = readOptions(*d, settings);
        EXPECT_EQ(v.weeks.patterns, 1);
        v.weeks.patterns = c.patterns;
        v.weeks.autoTimetabling = true;
        const OptionsProblem problem = validateOptions(*d, v);
        EXPECT_EQ(problem.message.empty(), c.accepted) << problem.message;
        if (!c.accepted) {
            EXPECT_EQ(problem.page, OptionsPage::Weeks);
        }
        EXPECT_EQ(applyWeekOptions(settings, v.weeks), c.accepted);
        EXPECT_EQ(settings.preferences.weekPatterns, c.accepted ? c.patterns : 1);
        EXPECT_EQ(settings.preferences.autoTimetabling, c.accepted);
    }
    EXPECT_EQ(weekPatternCaptions()[1], "X|0|X|0|X|0|X|0|X|0 (odd weeks)");
    EXPECT_EQ(weekPatternCaptions()[7], "0|0|X|X|0|0|X|X|0|0");
}

// Colours: the views' colours go into the settings; a value that is no colour is named and
// nothing is stored.
TEST(OptionPages, ViewColoursAreStoredWhenTheyAreColours)
{
    auto d = twoEventsInOneRoom();
    Settings settings;
    OptionsValues v = readOptions(*d, settings);
    EXPECT_EQ(v.colours, defaultViewColours());
    v.colours.clWeek = 0x00FF00;
    v.colours.fcNotOk = 0x0000FF;
    applyOptions(*d, settings, v);
    EXPECT_EQ(settings.winColors.clWeek, 0x00FF00);
    EXPECT_EQ(settings.winColors.fcNotOk, 0x0000FF);
    EXPECT_FALSE(d->modified);

    v.colours.clTTGrid = -1;
    const OptionsProblem problem = validateOptions(*d, v);
    EXPECT_EQ(problem.page, OptionsPage::Colours);
    EXPECT_NE(problem.message.find("\"Timetable grid\""), std::string::npos) << problem.message;
    v.colours.clWeek = 0x123456;
    applyOptions(*d, settings, v);
    EXPECT_EQ(settings.winColors.clWeek, 0x00FF00);
}

} // namespace
} // namespace quivra
