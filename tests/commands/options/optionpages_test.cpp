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

} // namespace
} // namespace quivra
