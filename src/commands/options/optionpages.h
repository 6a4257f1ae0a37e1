#pragma once

// The Options dialog's pages on what the data file says about itself and on the program's
// habits: "Report titles" (the six titles of the published and printed reports), "Vocabulary"
// (the words of the code lists' headers and of the reports), "Description" (the file's
// description and when its note file is shown) and "Other" (backups, start-up and sorting).
//
// A word of the vocabulary or a title is stored in a "$"-separated list or a fixed-size field:
// a "$" in a word would split it in two and shift every word after it, and a title longer than
// its field would be cut. Such a value is named in a message and nothing is stored.

#include "engine/limits.h"
#include "engine/scheduledata.h"
#include "files/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

// The words of the vocabulary, in their order: the kinds of codes and the code lists' columns.
constexpr int VocabularyWords = 13;

struct FileOptions
{
    std::array<std::string, ReportTitleCount + 1> reportTitles{}; // [1..6]
    std::vector<std::string> vocabulary;                          // VocabularyWords words
    std::string description;
    bool noteAfterOpen = false; // show the file's note file after opening it
    bool noteAfterSave = false; // ... after saving it
    // Other.
    bool takeBackUp = true;         // the file copied to ".bak" before each save
    bool makeYesterdayCopy = false; // "!TODAY" and "!YESTERDAY" copies kept
    bool makeTextFile = false;      // a text exchange file written beside each save
    bool autoRead = true;           // the last file opened again at start
    bool hideWelcome = false;       // no welcome window at start
    bool reminder = false;          // the file's description shown at start
    bool autoSort = true;           // codes sorted after they are added

    friend bool operator==(const FileOptions &, const FileOptions &) = default;
};

// The captions of the vocabulary's words, in its order ("Events", ..., " RESOURCES").
const std::vector<std::string> &vocabularyCaptions();

FileOptions readFileOptions(const ScheduleData &d, const Settings &s);

// The first value that cannot be stored, as a message for the user; empty when there is none.
// `page` is set to the page that shows it: 0 Report titles, 1 Vocabulary, 2 Description.
std::string validateFileOptions(const FileOptions &v, int *page = nullptr);

// Stores `v` (validated first) in the data set and the settings. The data set is marked
// modified when, and only when, a title, a word or the description changed. True then.
bool applyFileOptions(ScheduleData &d, Settings &s, const FileOptions &v);

// ----- Weeks ----------------------------------------------------------------------------------

// The Weeks view's habits: the week patterns "Allocate by pattern" deals periods with (bit p
// enables pattern p, in the order of weekPatternCaptions), whether typed allocations are
// scheduled at once, and whether allocations may exceed PLANNED without asking. With no pattern
// enabled allocation would have nowhere to go: such a choice is refused with a message.
struct WeekOptions
{
    int patterns = 1;
    bool autoTimetabling = false;
    bool allowAbovePlanned = false;

    friend bool operator==(const WeekOptions &, const WeekOptions &) = default;
};

constexpr int WeekPatternCount = 8;
// "X|X|X|X|X|X|X|X|X|X (all weeks)", ...: one caption per pattern.
const std::array<std::string, WeekPatternCount> &weekPatternCaptions();

WeekOptions readWeekOptions(const Settings &s);
std::string validateWeekOptions(const WeekOptions &v);
// Stores `v` when valid; false (nothing stored) otherwise.
bool applyWeekOptions(Settings &s, const WeekOptions &v);

// ----- Colours --------------------------------------------------------------------------------

// The colours of the views, kept in the settings as 0x00BBGGRR: a background and a text colour
// for each kind of cell (the general background has no text colour).
struct ViewColourEntry
{
    const char *caption;
    std::int32_t Settings::WinColors::*background;
    std::int32_t Settings::WinColors::*text; // nullptr: none
};
const std::vector<ViewColourEntry> &viewColourEntries();
// The colours of a new installation.
Settings::WinColors defaultViewColours();
// A colour the settings cannot hold (negative, or beyond 0x00FFFFFF) named for the user; empty
// when every colour can be stored.
std::string validateViewColours(const Settings::WinColors &colours);

} // namespace quivra
