/*
 * Converts the optimisation dialog's settings between the stored [Optimize] and [Preferences]
 * settings and the session struct the dialog edits, and routes each ToolDialogue question to a
 * Prompter call. Loading clamps every stored number into the range the session accepts, so an
 * edited or damaged settings file cannot push counts or indices out of bounds. Storing writes the
 * same fields back and also sets the exam flags on the open file's ScheduleData.
 * PromptedToolDialogue holds references to the data and the prompter and turns the Prompter's
 * "nothing chosen" results (0 or out-of-range values) into std::nullopt.
 */
#include "commands/tools/optimisecommands.h"

#include "engine/random.h"
#include "files/settings.h"

#include <algorithm>

namespace quivra {

namespace {

// Keeps a category only if it lies in 1..MaxCategories; 0 and anything larger fall back to the
// given default.
int categoryOrDefault(int k, int fallback)
{
    return k >= 1 && k <= MaxCategories ? k : fallback;
}

} // namespace

// ---- Settings --------------------------------------------------------------------------------

OptimisationSessionSettings optimisationSessionSettings(const ScheduleData &d, const Settings &s,
                                                        std::int32_t today)
{
    const Settings::Optimize &z = s.optimize;
    OptimisationSessionSettings o;
    o.initial = defaultInitialSettings(d);
    o.includeLocked = z.locked;
    o.bookings = z.bookings;
    o.complete = z.complete;
    o.movePlaced = z.movePlaced;
    // The initial settings keep the low four mode bits, while the optimiser keeps only the
    // one-block-per-day and balanced-days flags.
    o.initial.mode = z.mode & 15;
    o.initial.minSeq = std::clamp(z.minSeq, 0, MaxBells);
    o.initial.maxSeq = std::clamp(z.maxSeq, 0, MaxBells);
    o.initial.maxRepeats = std::clamp(z.maxRepeats, 0, MaxDays);
    o.initial.blockSlotsNum = std::clamp(z.blockSlotsNum, 0, 15);
    // The initial placement and the optimiser share one seed, so a repeated run repeats both
    // stages.
    const auto seed = static_cast<std::uint32_t>(loadedSeed(z.randSeed, today));
    o.initial.seed = seed;
    o.optimiser.seed = seed;
    o.optimiser.methods = z.methods;
    o.optimiser.maxSeconds = std::clamp(z.seconds, 0, Settings::Optimize::MaxSeconds);
    o.optimiser.mode = z.mode & (ModeOneBlockPerDay | ModeBalancedDays);
    // Index 0 of the gap weights is never read or written here; categories start at 1, and each
    // weight is clamped to 0..9.
    for (int k = 1; k <= MaxCategories; ++k)
        o.optimiser.gapWeights[static_cast<std::size_t>(k)] =
            std::clamp(z.gapWeight[static_cast<std::size_t>(k)], 0, 9);
    // A block key holds the bell in its tens and the day in its units, so key 34 means bell 3, day
    // 4; keys whose bell or day falls outside range are skipped.
    for (const auto &[key, value] : z.blocks) {
        const int bell = key / 10;
        const int day = key % 10;
        if (bell >= 1 && bell <= MaxBells && day >= 1 && day <= MaxDays)
            o.initial.slotBlocks[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)] =
                static_cast<std::uint16_t>(std::clamp(value, 0, 0xffff));
    }
    // Stored patterns beyond MaxPatterns are dropped.
    const std::size_t patterns = std::min<std::size_t>(z.initial.size(), MaxPatterns);
    o.patterns.assign(z.initial.begin(), z.initial.begin() + static_cast<long>(patterns));
    // Exam scheduling: on or off as the open file last had it; the categories from the settings.
    o.initial.exam.on = d.examMode;
    o.initial.exam.twoDays = d.examTwoDays;
    o.initial.exam.eventCategory = categoryOrDefault(s.preferences.examCategory, 6);
    o.initial.exam.studentsCategory = categoryOrDefault(s.preferences.studentsCategory, 5);
    return o;
}

void storeOptimisationSessionSettings(const OptimisationSessionSettings &o, ScheduleData &d,
                                      Settings &s)
{
    d.examMode = o.initial.exam.on;
    d.examTwoDays = o.initial.exam.twoDays;
    s.preferences.examCategory = o.initial.exam.eventCategory;
    s.preferences.studentsCategory = o.initial.exam.studentsCategory;
    Settings::Optimize &z = s.optimize;
    z.locked = o.includeLocked;
    z.bookings = o.bookings;
    z.complete = o.complete;
    z.movePlaced = o.movePlaced;
    z.mode = o.initial.mode & 15;
    z.methods = o.optimiser.methods;
    // The time limit is clamped as a double and then truncated to whole seconds, so 12.9 is stored
    // as 12.
    z.seconds = static_cast<int>(
        std::clamp(o.optimiser.maxSeconds, 0.0, double{Settings::Optimize::MaxSeconds}));
    z.minSeq = o.initial.minSeq;
    z.maxSeq = o.initial.maxSeq;
    z.maxRepeats = o.initial.maxRepeats;
    z.blockSlotsNum = o.initial.blockSlotsNum;
    z.randSeed = static_cast<std::int32_t>(o.initial.seed);
    for (int k = 1; k <= MaxCategories; ++k)
        z.gapWeight[static_cast<std::size_t>(k)] =
            o.optimiser.gapWeights[static_cast<std::size_t>(k)];
    // Writes the key as bell * 10 + day, the inverse of the split on load.
    for (int bell = 1; bell <= MaxBells; ++bell)
        for (int day = 1; day <= MaxDays; ++day) {
            const int value =
                o.initial.slotBlocks[static_cast<std::size_t>(bell)][static_cast<std::size_t>(day)];
            const int key = bell * 10 + day;
            // Zero values are written only for keys that already exist, so a stored block that was
            // cleared is reset to 0, and the map gains no entries for slots that were never
            // blocked.
            if (value != 0 || z.blocks.contains(key))
                z.blocks[key] = value;
        }
    z.initial.assign(o.patterns.begin(), o.patterns.end());
}

void PromptedToolDialogue::inform(const std::string &text)
{
    m_prompter.infoDlg(text);
}

void PromptedToolDialogue::showList(const std::string &title, const std::vector<std::string> &lines)
{
    std::string text = title;
    // Puts each line after a newline, so the title is the first line and no trailing newline
    // follows.
    for (const std::string &line : lines)
        text += "\n" + line;
    m_prompter.infoDlg(text);
}

bool PromptedToolDialogue::askYesNo(const std::string &question)
{
    return m_prompter.yesNoDlg(question);
}

ToolDialogue::Answer PromptedToolDialogue::askYesNoCancel(const std::string &question)
{
    // Any result other than Yes or No, such as a closed window, counts as Cancel.
    const int a = m_prompter.yesNoCancelDlg(question);
    return a == quivra::Answer::Yes  ? Answer::Yes
           : a == quivra::Answer::No ? Answer::No
                                     : Answer::Cancel;
}

std::optional<std::vector<CodeId>>
PromptedToolDialogue::pickEvents(const std::string &title, const std::vector<CodeId> &offered,
                                 const std::vector<CodeId> &preset)
{
    return m_prompter.pickAmong(m_d, title, offered, preset);
}

bool PromptedToolDialogue::confirmDestructive(const std::string &question)
{
    return m_prompter.destructiveDlg(question);
}

std::optional<CodeId> PromptedToolDialogue::pickEvent(const std::string &title,
                                                      const std::vector<CodeId> &offered,
                                                      const std::vector<std::string> &lines)
{
    const CodeId chosen = m_prompter.chooseAmong(m_d, title, offered, lines);
    // The Prompter returns 0 when nothing was chosen.
    return chosen != 0 ? std::optional<CodeId>(chosen) : std::nullopt;
}

std::optional<int> PromptedToolDialogue::pickWeek(const std::string &question, int preset,
                                                  int first, int last)
{
    const int w = m_prompter.pickWeek(m_d, preset, question, last, first);
    // A week of 0 or less means the question was dismissed.
    return w > 0 ? std::optional<int>(w) : std::nullopt;
}

std::optional<int> PromptedToolDialogue::pickCategory(const std::string &title, bool events,
                                                      int preset)
{
    CategoryChoiceOptions options;
    options.events = events;
    const int k = m_prompter.categoryChoice(m_d, title, 0, preset, options);
    // Results outside 1..MaxCategories, including a cancelled choice, give no category.
    return k >= 1 && k <= MaxCategories ? std::optional<int>(k) : std::nullopt;
}

} // namespace quivra
