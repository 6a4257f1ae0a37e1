#include "commands/options/optionpages.h"

#include "commands/textfill.h"

namespace quivra {
namespace {

// The longest description the data file holds.
constexpr std::size_t DescriptionLength = 255;
// The longest "$"-list the data file holds.
constexpr std::size_t VocabularyLength = 255;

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
    static const std::vector<std::string> captions = splitList(DefaultVocabulary);
    return captions;
}

FileOptions readFileOptions(const ScheduleData &d, const Settings &s)
{
    FileOptions v;
    for (int k = 1; k <= ReportTitleCount; ++k)
        v.reportTitles[static_cast<std::size_t>(k)] = d.reportTitles[static_cast<std::size_t>(k)];
    // Words the file lacks read as the built-in ones, so every word has its box.
    v.vocabulary = splitList(d.vocabulary);
    const auto &builtIn = vocabularyCaptions();
    v.vocabulary.resize(builtIn.size());
    for (std::size_t i = 0; i < builtIn.size(); ++i)
        if (v.vocabulary[i].empty())
            v.vocabulary[i] = builtIn[i];
    v.description = d.description;
    const auto &p = s.preferences;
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
    const auto at = [page](int where) {
        if (page)
            *page = where;
    };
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
        if (word.find_first_not_of(' ') == std::string::npos) {
            at(1);
            return fillIn("The word for \"{}\" is empty - please give it a word.", captions[i]);
        }
    }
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
    if (words != joinList(readFileOptions(d, s).vocabulary)) {
        d.vocabulary = words;
        changed = true;
    }
    if (d.description != v.description) {
        d.description = v.description;
        changed = true;
    }
    if (changed)
        d.modified = true;
    auto &p = s.preferences;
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
