/*
 * Moves the Options dialog's file, week and colour pages between the data set or settings and
 * plain value structs. Each page has a read function that builds the values and fills gaps with
 * defaults. A validate function returns the first value that cannot be stored as a message. An
 * apply function validates again and writes nothing when that message is not empty. The vocabulary
 * is a "$"-terminated string in the data set and a vector of words in the dialog, converted by
 * splitList and joinList; the caption tables are built once as function-local statics.
 */
#include "commands/options/optionpages.h"

#include "commands/textfill.h"

namespace quivra {
namespace {

// The longest description the data file holds.
constexpr std::size_t DescriptionLength = 255;
// The longest "$"-list the data file holds.
constexpr std::size_t VocabularyLength = 255;

// Each "$" ends a word, so "a$$b$" gives "a", "", "b": empty words between separators are kept so
// later words keep their positions. A last word without a closing "$" is kept only when it is not
// empty, and an empty list gives no words.
std::vector<std::string> splitList(const std::string &list)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : list) {
        if (c == '$') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Every word is followed by "$", so joining {"a", "", "b"} gives "a$$b$", and splitList of that
// returns the same three words as long as no word holds "$". No words give an empty string.
std::string joinList(const std::vector<std::string> &words)
{
    std::string list;
    for (const std::string &word : words)
        list += word + "$";
    return list;
}

} // namespace

const std::vector<std::string> &vocabularyCaptions()
{
    // Built on the first call; its size is the number of words the vocabulary must have, checked
    // by validateFileOptions.
    static const std::vector<std::string> captions = splitList(DefaultVocabulary);
    return captions;
}

FileOptions readFileOptions(const ScheduleData &d, const Settings &s)
{
    FileOptions v;
    // Titles use entries 1..ReportTitleCount; entry 0 stays empty.
    for (int k = 1; k <= ReportTitleCount; ++k)
        v.reportTitles[static_cast<std::size_t>(k)] = d.reportTitles[static_cast<std::size_t>(k)];
    // Words the file lacks read as the built-in ones, so every word has its box.
    v.vocabulary = splitList(d.vocabulary);
    const auto &builtIn = vocabularyCaptions();
    // Words beyond the built-in count are dropped, and missing ones are added empty and then
    // filled with the built-in captions by the loop below.
    v.vocabulary.resize(builtIn.size());
    for (std::size_t i = 0; i < builtIn.size(); ++i)
        if (v.vocabulary[i].empty())
            v.vocabulary[i] = builtIn[i];
    v.description = d.description;
    const auto &p = s.preferences;
    // Bit 0 of showInfoFile stands for the note after opening, bit 1 for the note after saving;
    // other bits are not read here.
    v.noteAfterOpen = (p.showInfoFile & 1) != 0;
    v.noteAfterSave = (p.showInfoFile & 2) != 0;
    v.takeBackUp = p.takeBackUp;
    v.makeYesterdayCopy = p.makeYesterdayCopy;
    v.makeTextFile = p.makeTextFile;
    v.autoRead = p.autoRead;
    v.hideWelcome = p.hideWelcome;
    v.reminder = p.reminder;
    v.autoSort = p.autoSort;
    return v;
}

std::string validateFileOptions(const FileOptions &v, int *page)
{
    // The page is written only when the caller passed somewhere to put it.
    const auto at = [page](int where) {
        if (page)
            *page = where;
    };
    // The checks run in page order and the first failure returns, so only one message is reported
    // at a time.
    for (int k = 1; k <= ReportTitleCount; ++k) {
        const std::string &title = v.reportTitles[static_cast<std::size_t>(k)];
        if (title.size() > static_cast<std::size_t>(ReportTitleLength)) {
            at(0);
            return fillIn("Report title {} (\"{}\") is longer than {} characters.", k, title,
                          ReportTitleLength);
        }
    }
    const auto &captions = vocabularyCaptions();
    if (v.vocabulary.size() != captions.size()) {
        at(1);
        return fillIn("The vocabulary needs {} words.", captions.size());
    }
    for (std::size_t i = 0; i < v.vocabulary.size(); ++i) {
        const std::string &word = v.vocabulary[i];
        if (word.find('$') != std::string::npos) {
            at(1);
            return fillIn("The word for \"{}\" (\"{}\") cannot hold the character \"$\".",
                          captions[i], word);
        }
        // Catches both an empty word and one of spaces only, since find_first_not_of returns npos
        // for both.
        if (word.find_first_not_of(' ') == std::string::npos) {
            at(1);
            return fillIn("The word for \"{}\" is empty - please give it a word.", captions[i]);
        }
    }
    // The joined length counts one "$" per word: 13 words of 19 characters give 13 x 20 = 260,
    // reported as 5 characters too long.
    if (joinList(v.vocabulary).size() > VocabularyLength) {
        at(1);
        return fillIn("The words of the vocabulary are {} characters too long together.",
                      joinList(v.vocabulary).size() - VocabularyLength);
    }
    if (v.description.size() > DescriptionLength) {
        at(2);
        return fillIn("The description is {} characters too long (at most {}).",
                      v.description.size() - DescriptionLength, DescriptionLength);
    }
    return {};
}

bool applyFileOptions(ScheduleData &d, Settings &s, const FileOptions &v)
{
    // An invalid value stores nothing at all, not even the preferences; false is also returned for
    // valid values that changed no title, word or description.
    if (!validateFileOptions(v).empty())
        return false;
    bool changed = false;
    for (int k = 1; k <= ReportTitleCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (d.reportTitles[i] != v.reportTitles[i]) {
            d.reportTitles[i] = v.reportTitles[i];
            changed = true;
        }
    }
    // A vocabulary the user left as it was stays byte for byte as the file has it.
    const std::string words = joinList(v.vocabulary);
    // Compared with the vocabulary as read now, defaults filled in, so a vocabulary equal to what
    // the dialog was shown leaves the stored string untouched even when that string lacks words.
    if (words != joinList(readFileOptions(d, s).vocabulary)) {
        d.vocabulary = words;
        changed = true;
    }
    if (d.description != v.description) {
        d.description = v.description;
        changed = true;
    }
    // Only titles, words and description mark the data set modified; the preferences below live in
    // the settings and never do.
    if (changed)
        d.modified = true;
    auto &p = s.preferences;
    // Only the low two bits are replaced; any higher bits of showInfoFile are kept.
    p.showInfoFile = (p.showInfoFile & ~3) | (v.noteAfterOpen ? 1 : 0) | (v.noteAfterSave ? 2 : 0);
    p.takeBackUp = v.takeBackUp;
    p.makeYesterdayCopy = v.makeYesterdayCopy;
    p.makeTextFile = v.makeTextFile;
    p.autoRead = v.autoRead;
    p.hideWelcome = v.hideWelcome;
    p.reminder = v.reminder;
    p.autoSort = v.autoSort;
    return changed;
}

} // namespace quivra

namespace quivra {

const std::array<std::string, WeekPatternCount> &weekPatternCaptions()
{
    // Caption i belongs to bit i of WeekOptions::patterns.
    static const std::array<std::string, WeekPatternCount> captions = {
        "X|X|X|X|X|X|X|X|X|X (all weeks)",
        "X|0|X|0|X|0|X|0|X|0 (odd weeks)",
        "0|X|0|X|0|X|0|X|0|X (even weeks)",
        "X|X|X|X|X|0|0|0|0|0 (lower weeks)",
        "0|0|0|0|0|X|X|X|X|X (upper weeks)",
        "X|X|0|0|X|X|0|0|X|X",
        "0|X|X|0|0|X|X|0|0|X",
        "0|0|X|X|0|0|X|X|0|0",
    };
    return captions;
}

WeekOptions readWeekOptions(const Settings &s)
{
    WeekOptions v;
    // No pattern stored reads as all weeks, as allocation treats it.
    v.patterns = (s.preferences.weekPatterns & 0xFF) ? (s.preferences.weekPatterns & 0xFF) : 1;
    v.autoTimetabling = s.preferences.autoTimetabling;
    v.allowAbovePlanned = s.preferences.ignoreAskExceed;
    return v;
}

std::string validateWeekOptions(const WeekOptions &v)
{
    if ((v.patterns & 0xFF) == 0)
        return "Select at least one week pattern for \"Allocate by pattern\".";
    // Bits above the eight patterns are refused rather than silently dropped.
    if (v.patterns & ~0xFF)
        return "There are only " + std::to_string(WeekPatternCount) + " week patterns.";
    return {};
}

bool applyWeekOptions(Settings &s, const WeekOptions &v)
{
    if (!validateWeekOptions(v).empty())
        return false;
    s.preferences.weekPatterns = v.patterns;
    s.preferences.autoTimetabling = v.autoTimetabling;
    s.preferences.ignoreAskExceed = v.allowAbovePlanned;
    return true;
}

const std::vector<ViewColourEntry> &viewColourEntries()
{
    using W = Settings::WinColors;
    // Member pointers into WinColors, so validation and the dialog can walk every colour through
    // one table.
    static const std::vector<ViewColourEntry> entries = {
        {"Resources", &W::clComp, &W::fcComp},
        {"Events", &W::clCourse, &W::fcCourse},
        {"Weeks", &W::clWeek, &W::fcWeeks},
        {"Timetable grid", &W::clTTGrid, &W::fcTTGrid},
        {"Ok", &W::clOk, &W::fcOk},
        {"Not ok", &W::clNotOk, &W::fcNotOk},
        {"Old weeks", &W::clOldWeeks, &W::fcOldWeeks},
        {"General", &W::clGeneral, nullptr},
    };
    return entries;
}

Settings::WinColors defaultViewColours()
{
    // The colours a value-initialised Settings carries.
    return Settings{}.winColors;
}

std::string validateViewColours(const Settings::WinColors &colours)
{
    for (const ViewColourEntry &e : viewColourEntries()) {
        for (const auto field : {e.background, e.text}) {
            // Skips the General entry's missing text colour.
            if (!field)
                continue;
            const std::int32_t value = colours.*field;
            // Colours are 0x00BBGGRR, so a negative value or one with any bit above 0xFFFFFF
            // cannot be a colour.
            if (value < 0 || value > 0xFFFFFF)
                return fillIn("The colour of \"{}\" ({}) is not a colour: choose it again.",
                              e.caption, value);
        }
    }
    return {};
}

} // namespace quivra
