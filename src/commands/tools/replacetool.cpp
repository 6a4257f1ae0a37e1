/*
 * Finds and replaces text, or changes letter case, across the codes and names of resources and
 * events. Each operation walks the codes 1..codeCount one location at a time. Codes change only
 * through renameTo, so a new code is cut to CodeLength and refused when it is blank, holds ";" or
 * is already taken. Names change through setCodeName. Case changes use a per-code-page table that
 * is built once by round-tripping every high byte through Unicode and then cached. ReplaceTool's
 * two commands lead the user through prompts, apply the changes, and call rebuildLists after
 * edits.
 */
#include "commands/tools/replacetool.h"

#include "commands/textfill.h"
#include "engine/codeedits.h"
#include "engine/codetable.h"
#include "engine/textutil.h"

#include <map>
#include <mutex>

namespace quivra {

namespace {

// Upper case of a Unicode letter, for the alphabets 8-bit code pages hold (Latin-1, Latin
// Extended-A, Greek, Cyrillic); anything else maps to itself.
char32_t upperOf(char32_t c)
{
    // Latin-1 lower case sits 0x20 above its capital, for example é 0xE9 → É 0xC9; 0xF7 (the
    // division sign) is excluded.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // In these Latin Extended-A runs, the capital and small letter share a pair, with the capital
    // on the even code in the first runs and on the odd code in the others. The dotted and dotless
    // i (0x130, 0x131) do not follow the pattern.
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c != 0x130 && c != 0x131 && ((evenUpper && c % 2 == 1) || (oddUpper && c % 2 == 0)))
        return c - 1;
    // Greek small letters sit 0x20 above the capitals, except final sigma 0x3C2, which has no
    // capital of its own.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 0x20;
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    // Cyrillic а..я map 0x20 down, and ѐ..џ map 0x50 down to Ѐ..Џ.
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c == 0x491)
        return 0x490;
    return c;
}

// Reads only the first character of a one-, two- or three-byte UTF-8 sequence. Anything else,
// including empty or truncated input, gives 0, which buildCaseTable treats as "no letter".
char32_t decodeUtf8(std::string_view s)
{
    if (s.empty())
        return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80)
        return b(0);
    if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2)
        return (char32_t{b(0) & 0x1Fu} << 6) | (b(1) & 0x3Fu);
    if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3)
        return (char32_t{b(0) & 0x0Fu} << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    return 0;
}

// Writes up to three bytes, which covers every code point that upperOf can return.
std::string encodeUtf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Starts from identity mappings and the ASCII pairs. Then, for each byte from 0x80 up, it converts
// the byte to Unicode, takes the capital, and converts the capital back. The pair is recorded only
// when both conversions succeed without replacement and the capital is again a single byte. Bytes
// whose capital the code page lacks, such as ß, stay unchanged.
CaseTable buildCaseTable(const std::string &codePage)
{
    CaseTable t;
    for (int b = 0; b < 256; ++b) {
        t.upper[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
        t.lower[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    }
    for (int b = 'a'; b <= 'z'; ++b) {
        t.upper[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b - 32);
        t.lower[static_cast<std::size_t>(b - 32)] = static_cast<std::uint8_t>(b);
    }
    for (int b = 0x80; b < 256; ++b) {
        const auto unicode = codePageToUtf8(std::string(1, static_cast<char>(b)), codePage);
        if (!unicode || unicode->replaced != 0)
            continue;
        const char32_t c = decodeUtf8(unicode->text);
        const char32_t u = upperOf(c);
        if (c == 0 || u == c)
            continue;
        const auto back = utf8ToCodePage(encodeUtf8(u), codePage);
        if (!back || back->replaced != 0 || back->text.size() != 1)
            continue;
        const auto upper = static_cast<std::uint8_t>(back->text[0]);
        t.upper[static_cast<std::size_t>(b)] = upper;
        // Filled from the capital side, so lower is the inverse of upper for each pair found.
        t.lower[upper] = static_cast<std::uint8_t>(b);
    }
    return t;
}

bool locationIsCodes(int location)
{
    return location == ResourceCodes || location == EventCodes;
}

bool locationHolds(const ScheduleData &d, int location, CodeId c)
{
    const bool events = location == EventCodes || location == EventNames;
    // Selects codes by whether they are events, so ResourceCodes and ResourceNames walk the same
    // codes and differ only in which field is read.
    return d.codes[c].isEvent() == events;
}

// A code the data set can keep: not empty, not only blanks (a blank code marks a code for
// removal at the next save), and without ";" (the separator of comments and memos).
bool usableCode(std::string_view code)
{
    return code.find_first_not_of(' ') != std::string_view::npos &&
           code.find(';') == std::string_view::npos;
}

// Cuts the new code to CodeLength before the checks, so the uniqueness test applies to the code
// that would actually be stored.
bool renameTo(ScheduleData &d, CodeId c, std::string newCode)
{
    if (newCode.size() > static_cast<std::size_t>(CodeLength))
        newCode.resize(static_cast<std::size_t>(CodeLength));
    if (!usableCode(newCode) || findCode(d, newCode) != 0)
        return false;
    return renameCode(d, d.codes[c].code.str(), newCode);
}

constexpr const char *CaseList =
    "1 Sentence case$2 lower case$3 UPPER CASE$4 Capitalise Each Word$";

} // namespace

const CaseTable &caseTable(const std::string &codePage)
{
    // Shared by every caller and thread. Because std::map nodes never move, a returned reference
    // stays valid after later code pages are added.
    static std::mutex lock;
    static std::map<std::string, CaseTable> tables;
    const std::scoped_lock guard(lock);
    auto it = tables.find(codePage);
    if (it == tables.end())
        it = tables.emplace(codePage, buildCaseTable(codePage)).first;
    return it->second;
}

std::string changeLetterCase(std::string_view text, LetterCase kind, const CaseTable &table)
{
    // Works on at most the first 255 bytes, one byte at a time through the table, so multibyte
    // text is treated as separate bytes.
    std::string out(text.substr(0, 255));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(out[i]);
        bool up = kind == LetterCase::Upper;
        // Sentence case raises only the first byte and lowers all others, so "hELLO wORLD" becomes
        // "Hello world". Capitalised raises each byte after a space, giving "Hello World".
        if (kind == LetterCase::Sentence)
            up = i == 0;
        else if (kind == LetterCase::Capitalised)
            up = i == 0 || out[i - 1] == ' ';
        out[i] = static_cast<char>(up ? table.upper[b] : table.lower[b]);
    }
    return out;
}

std::array<int, 5> countLocations(const ScheduleData &d, std::string_view text)
{
    std::array<int, 5> counts{};
    if (text.empty())
        return counts;
    // A code counts once per location however often the text occurs in it. The total in [0] adds
    // the per-location counts, so the same code can count in both its code and its name.
    for (int location = ResourceCodes; location <= EventNames; ++location) {
        for (int i = 1; i <= d.codeCount && i <= MaxCodes; ++i) {
            const auto c = static_cast<CodeId>(i);
            if (!locationHolds(d, location, c))
                continue;
            const std::string_view field =
                locationIsCodes(location) ? d.codes[c].code.view() : d.codes[c].name.view();
            if (field.find(text) != std::string_view::npos)
                ++counts[static_cast<std::size_t>(location)];
        }
        counts[0] += counts[static_cast<std::size_t>(location)];
    }
    return counts;
}

int replaceInLocation(ScheduleData &d, int location, std::string_view text,
                      std::string_view replacement)
{
    if (text.empty())
        return 0;
    int count = 0;
    for (int i = 1; i <= d.codeCount && i <= MaxCodes; ++i) {
        const auto c = static_cast<CodeId>(i);
        if (!locationHolds(d, location, c))
            continue;
        // A code counts only when its rename succeeds; a refused or duplicate result leaves it
        // unchanged and uncounted.
        if (locationIsCodes(location)) {
            const std::string code = d.codes[c].code.str();
            if (code.find(text) != std::string::npos &&
                renameTo(d, c, replaceAll(code, text, replacement)))
                ++count;
            continue;
        }
        const std::string name = d.codes[c].name.str();
        if (name.find(text) == std::string::npos)
            continue;
        // A name counts as soon as it holds the text, even when the replacement equals the text
        // and nothing is written.
        ++count;
        if (replacement != text)
            setCodeName(d, c, replaceAll(name, text, replacement)); // cut to the stored length
    }
    return count;
}

int changeCaseInLocation(ScheduleData &d, int location, LetterCase kind, const CaseTable &table)
{
    int count = 0;
    for (int i = 1; i <= d.codeCount && i <= MaxCodes; ++i) {
        const auto c = static_cast<CodeId>(i);
        if (!locationHolds(d, location, c))
            continue;
        if (locationIsCodes(location)) {
            if (renameTo(d, c, changeLetterCase(d.codes[c].code.view(), kind, table)))
                ++count;
            continue;
        }
        // Names are always rewritten and counted, even when their case was already right.
        setCodeName(d, c, changeLetterCase(d.codes[c].name.view(), kind, table));
        ++count;
    }
    return count;
}

bool ReplaceTool::replaceString(ScheduleData &d, Prompter &p)
{
    bool changed = false;
    // Repeats until the user enters nothing, cancels, the text is not found, or the location
    // choice is cancelled. A cancelled or unchanged replacement, or a declined confirmation, loops
    // back to the first question.
    for (;;) {
        const auto typed = p.input("What do you want to replace?",
                                   "String to be replaced in codes and/or names:", m_remembered,
                                   static_cast<std::size_t>(NameLength));
        if (!typed || typed->empty())
            return changed;
        // Remembered before the search, so the next prompt offers it even when nothing was found.
        m_remembered = *typed;
        const std::string &text = m_remembered;
        const std::array<int, 5> counts = countLocations(d, text);
        if (counts[0] == 0) {
            p.infoDlg(fillIn("\"{}\" was not found in any resource or event names.", text), 0,
                      ReplaceHelpTopic);
            return changed;
        }
        // Bit k stands for location k (1..4) and bit 0 is unused. For example, hits only in
        // resource names and event codes give 0b01100, so only those two boxes start checked.
        std::uint32_t bits = 0;
        for (int k = ResourceCodes; k <= EventNames; ++k)
            if (counts[static_cast<std::size_t>(k)] > 0)
                bits |= 1u << k;
        const std::string list =
            fillIn("Resource codes ({})$Resource names ({})$Event codes ({})$Event names ({})$",
                   counts[1], counts[2], counts[3], counts[4]);
        if (p.multiChoice(fillIn("String \"{}\" was found in {} locations.\r\nCheck the "
                                 "locations where you want to replace it:",
                                 text, counts[0]),
                          ReplaceHelpTopic, bits, list) == 0 ||
            bits == 0)
            return changed;
        // The total reported for confirmation is the count found in the chosen locations, which
        // may exceed the number later replaced if renames are refused.
        int chosen = 0;
        for (int k = ResourceCodes; k <= EventNames; ++k)
            if (bits & (1u << k))
                chosen += counts[static_cast<std::size_t>(k)];
        const auto replacement =
            p.input("Enter the new string", fillIn("The string to replace \"{}\":", text), text,
                    static_cast<std::size_t>(NameLength));
        if (!replacement || *replacement == text)
            continue;
        if (!p.sureDlg(fillIn("to replace the string \"{}\" with \"{}\" in {} locations", text,
                              *replacement, chosen),
                       0, ReplaceHelpTopic))
            continue;
        int done = 0;
        for (int k = ResourceCodes; k <= EventNames; ++k)
            if (bits & (1u << k))
                done += replaceInLocation(d, k, text, *replacement);
        // The lists are rebuilt only when a round changed something.
        changed = changed || done > 0;
        if (done > 0)
            rebuildLists(d);
        p.infoDlg(
            fillIn("\"{}\" was replaced with \"{}\" in {} locations.", text, *replacement, done), 0,
            ReplaceHelpTopic);
    }
}

bool ReplaceTool::changeCase(ScheduleData &d, Prompter &p)
{
    // The dialog shows the first element of each list as the count for both codes and names of
    // that kind.
    const int resources = d.resourceList[0];
    const int events = d.eventList[0];
    // 0b11110 checks all four locations at the start; bit 0 is unused as above.
    std::uint32_t bits = 0b11110;
    const std::string list =
        fillIn("Resource codes ({})$Resource names ({})$Event codes ({})$Event names ({})$",
               resources, resources, events, events);
    if (p.multiChoice("Check the locations for the case change:", ReplaceHelpTopic, bits, list) ==
            0 ||
        bits == 0)
        return false;
    // The choice is 1..4 in CaseList order, which is the LetterCase numbering used in the cast
    // below.
    const int kind = p.choice("Select the case change type", ReplaceHelpTopic, 1, CaseList);
    if (kind < 1 || kind > 4)
        return false;
    const std::string item = listItem(CaseList, kind);
    // Takes the item text after its number, so "3 UPPER CASE" gives "UPPER CASE".
    const std::string name = item.substr(std::min<std::size_t>(item.find(' ') + 1, item.size()));
    if (!p.sureDlg(fillIn("to change the case to \"{}\" in selected locations", name), 0,
                   ReplaceHelpTopic))
        return false;
    const CaseTable &table = caseTable(m_codePage);
    int done = 0;
    for (int k = ResourceCodes; k <= EventNames; ++k)
        if (bits & (1u << k))
            done += changeCaseInLocation(d, k, static_cast<LetterCase>(kind), table);
    // The lists are rebuilt after every confirmed change, even one that changed nothing.
    rebuildLists(d);
    p.infoDlg(fillIn("The case was changed to \"{}\" in {} locations.", name, done), 0,
              ReplaceHelpTopic);
    return done > 0;
}

} // namespace quivra
