// Reading the text exchange file: the replacing import, adding a file to the open data set,
// and the name conversion list.

#include "files/textexchange.h"

#include "engine/calendar.h"
#include "engine/codeorder.h"
#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/lectures.h"
#include "engine/notes.h"
#include "engine/roles.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "files/datafile.h"
#include "files/defaultsfile.h"
#include "files/encoding.h"
#include "files/textlines.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quivra {

namespace {

// At most this many skipped lines are quoted in the report's samples; the skip counters keep
// counting past it.
constexpr int MaxSamples = 20;
// Size limit for readTextFile: 256 shifted left by 20 bytes, that is 256 MiB; a larger file is
// refused as corrupt before any byte is read.
constexpr std::uintmax_t MaxTextFileBytes = 256u << 20;

// The section a line belongs to. Other covers any header missing from the table in sectionOf, and
// numberedLine ignores its lines; Holidays is missing from that table because run finds it by
// prefix and gathers its lines itself.
enum class Section {
    Other,
    Header,
    Courses,
    Components,
    Timeperiods,
    Weeks,
    Blocks,
    Coursedata,
    Componentdata,
    Collections,
    Weeklectures,
    Weekbookings,
    Tablelectures,
    Tablebookings,
    Manualrooms,
    Tablecomments,
    Remove,
    Roles,
    Rules,
    Cover,
    Holidays,
};

// Maps a section header, brackets included, to its Section by an exact, case-sensitive match; any
// other text, "[Holidays]" among them, gives Other.
Section sectionOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, Section> Names[] = {
        {"[Header]", Section::Header},
        {"[Courses]", Section::Courses},
        {"[Components]", Section::Components},
        {"[Timeperiods]", Section::Timeperiods},
        {"[Weeks]", Section::Weeks},
        {"[Blocks]", Section::Blocks},
        {"[Coursedata]", Section::Coursedata},
        {"[Componentdata]", Section::Componentdata},
        {"[Collections]", Section::Collections},
        {"[Weeklectures]", Section::Weeklectures},
        {"[Weekbookings]", Section::Weekbookings},
        {"[Tablelectures]", Section::Tablelectures},
        {"[Tablebookings]", Section::Tablebookings},
        {"[Manualrooms]", Section::Manualrooms},
        {"[Tablecomments]", Section::Tablecomments},
        {"[Remove]", Section::Remove},
        {"[Roles]", Section::Roles},
        {"[Rules]", Section::Rules},
        {"[Cover]", Section::Cover},
    };
    for (const auto &[text, section] : Names) {
        if (text == name)
            return section;
    }
    return Section::Other;
}

// A decimal number of 32 bits.
std::optional<std::uint32_t> parseUnsigned(std::string_view text)
{
    std::uint32_t v = 0;
    // from_chars accepts no sign, blank or prefix, so "12" gives 12 while "+12", " 12", "12x", an
    // empty text or a value past 32 bits all give nullopt.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Sixteen hex digits.
std::optional<std::uint64_t> parseHex64(std::string_view text)
{
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    // The length is checked together with the parse result, so only exactly sixteen digits pass;
    // fewer digits, more digits or any trailing character give nullopt.
    if (text.size() != 16 || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// The items of a blank-separated list.
std::vector<std::string_view> blankSeparated(std::string_view text)
{
    // Runs of blanks count as one separator and leading or trailing blanks give no empty items: "A
    // B " gives {"A", "B"} and an all-blank text gives none. The views point into text, which must
    // outlive them.
    std::vector<std::string_view> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        // Without a further blank the item runs to the end of text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        items.push_back(text.substr(start, end - start));
        pos = end;
    }
    return items;
}

// The flag bit of category k: bit CategoryShift for category 1, the next bit for category 2, and
// so on. Category 0 or a value past MaxCategories gives 0, so such a code carries no category
// flag.
std::uint16_t categoryBit(int k)
{
    if (k < 1 || k > MaxCategories)
        return 0;
    return static_cast<std::uint16_t>(1u << (CategoryShift + k - 1));
}

// An inclusive cell range read by readBlock from six fields: weeks w1..w2, days d1..d2, bells
// b1..b2.
struct Block
{
    int w1 = 0, w2 = 0, d1 = 0, d2 = 0, b1 = 0, b2 = 0;
};

// Applies the lines of one text to a data set. run sends each line to a handler chosen by its
// section; code, role, rule, cover and manual room lines change the data set at once, while
// collection lines are gathered until their section ends and lecture lines until the text ends or
// a code is removed, so each kind is written in one pass. One Importer serves one import: its code
// index and gathered state describe the data set as the import changes it.
class Importer
{
public:
    // m_pending and m_listIndex get one slot per possible code id so both are indexed by CodeId
    // directly; -1 in m_listIndex means no list is gathered for that event yet.
    Importer(ScheduleData &d, const ImportOptions &o, ImportReport &r)
        : m_d(d), m_mode(o.mode), m_report(r), m_pending(CodeTableSize),
          m_listIndex(CodeTableSize, -1)
    {
        // The index starts from the codes the data set already holds; appendCode and removeLine
        // keep it current afterwards.
        indexCodes();
    }

    // With OnlyRelevantEvents this must run before run, since codeLine consults what it gathers;
    // applyHolidays is meant to follow run.
    void findRelevantEvents(std::string_view text);
    void run(std::string_view text);
    void applyHolidays();
    // The table order of [Rules] "Order=" lines as codes of the data set, when the import began
    // with an empty table and they name every code it read; empty otherwise.
    std::vector<CodeId> tableOrder() const;

private:
    // True when any of the given mode bits is set.
    bool mode(int bits) const { return (m_mode & bits) != 0; }
    // Counts the line being read as skipped; m_lineNumber and m_line must describe that line when
    // it is called.
    void skip(SkipReason reason);

    void indexCodes();
    // Gives 0 for a text no code of the data set has.
    CodeId lookup(std::string_view code) const;
    // Gives 0, changing nothing, when the code table is full.
    CodeId appendCode(const CodeRecord &record);

    void enterSection(std::string_view name);
    void leaveSection();
    void keyedLine(std::string_view key, std::string_view value);
    void numberedLine(int n, std::string_view value);

    void calendarLine(int n, const std::vector<std::string> &f, std::string_view value);
    void codeLine(const std::vector<std::string> &f, bool event);
    void collectionLine(const std::vector<std::string> &f);
    void weekLine(const std::vector<std::string> &f, bool booking);
    void tableLine(const std::vector<std::string> &f, bool booking);
    void manualRoomLine(const std::vector<std::string> &f);
    void removeLine(const std::vector<std::string> &f);
    void roleLine(const std::vector<std::string> &f);
    void ruleLine(const std::vector<std::string> &f);
    void coverLine(const std::vector<std::string> &f, std::string_view value);

    bool readBlock(const std::vector<std::string> &f, std::size_t from, Block &b);
    struct Pending;
    Pending &pending(CodeId c);
    void flushCollections();
    void flushLectures();
    void buildRoomIndex();

    // m_d and m_report are references: the caller keeps both alive for the Importer's whole life.
    ScheduleData &m_d;
    int m_mode;
    ImportReport &m_report;
    // One-based count of every line of the text, so skip samples name the line as it stands in the
    // file.
    int m_lineNumber = 0;
    // A view into the text being read, valid only while run is on that line; applyHolidays points
    // it at a stored value instead.
    std::string_view m_line;
    // Changed only by enterSection, and by run for the Holidays section.
    Section m_section = Section::Other;

    // Code texts looked up without copying the text of each line.
    struct TextHash
    {
        using is_transparent = void;
        // Hashing string_view, together with is_transparent and std::equal_to<>, lets m_codes and
        // m_relevant be searched with a string_view without building a std::string.
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    // emplace never replaces an entry, so when two codes share a text the one entered first, the
    // lower id, is the one lookup returns.
    std::unordered_map<std::string, CodeId, TextHash, std::equal_to<>> m_codes; // first of each
    // Filled by findRelevantEvents with texts cut to CodeLength, the same cut lookup applies, so
    // the two compare equal.
    std::unordered_set<std::string, TextHash, std::equal_to<>>
        m_relevant; // events a resource needs

    // Lectures are gathered per code and written once at the end (or before codes move), all
    // codes in one pass over the store.
    struct Pending
    {
        // Starts as the code's stored allocation and timetable; week and table lines change it and
        // flushLectures writes it back.
        WeekAllocation wa;
        int lines = 0;           // lines that fed it, counted as skipped if it cannot be stored
        // Set by every table line and cleared when weekLine recounts, so the counts are rebuilt
        // only before a week line that needs them.
        bool countsStale = true; // scheduled[] may lag behind the timetable list
        // Timetable entries already held, to drop repeats in constant time once the list is long.
        std::unordered_set<std::uint64_t> seen;
    };
    // Indexed by CodeId; null while nothing of that code is gathered.
    std::vector<std::unique_ptr<Pending>> m_pending;
    // Codes that have a Pending, in the order first named; flushLectures judges room for them in
    // this order.
    std::vector<CodeId> m_touched;
    std::unique_ptr<LectureIndex> m_index; // the store as it was before the gathered lectures

    // Collections being read: per event its new member list, in the order first seen.
    std::vector<std::pair<CodeId, MemberList>> m_lists;
    // Per CodeId, the position of the event's entry in m_lists, or -1.
    std::vector<int> m_listIndex;
    // The event of the last [Collections] line; a line naming another event starts a new run.
    // Reset at every section change.
    CodeId m_runEvent = 0;

    std::unordered_map<std::uint32_t, int> m_roomIndex; // (slot << 16 | event) -> word index
    // Built on the first manual room line and marked stale when a removal renumbers codes.
    bool m_roomIndexBuilt = false;

    // Holiday values kept with their line numbers until applyHolidays, which runs after the
    // schedule counts are recomputed.
    std::vector<std::pair<int, std::string>> m_holidays;

    // Members are initialised in declaration order and m_d comes first, so this records the code
    // count before any line was read.
    bool m_startedEmpty = m_d.codeCount == 0;
    std::vector<std::string> m_order; // codes of the "Order=" lines
};

void Importer::skip(SkipReason reason)
{
    // Every reason is counted; only the first MaxSamples skipped lines are quoted, each cut to its
    // first 60 characters.
    ++m_report.linesSkipped;
    ++m_report.skippedBy[reason];
    if (static_cast<int>(m_report.samples.size()) < MaxSamples) {
        m_report.samples.push_back("line " + std::to_string(m_lineNumber) + ": " +
                                   skipReasonText(reason) + ": " +
                                   std::string(m_line.substr(0, 60)));
    }
}

void Importer::indexCodes()
{
    m_codes.clear();
    // Code ids run from 1 to codeCount; id 0 is no code, which is why lookup can use 0 for "not
    // found".
    for (int c = 1; c <= m_d.codeCount; ++c)
        m_codes.emplace(std::string(m_d.codes[c].code.view()), static_cast<CodeId>(c));
}

CodeId Importer::lookup(std::string_view code) const
{
    // Only the first CodeLength characters take part, so a longer text in the file matches the
    // code it begins with.
    const auto it = m_codes.find(code.substr(0, CodeLength));
    return it == m_codes.end() ? 0 : it->second;
}

// Appends a record after the last code. Nothing moves, so no store needs renumbering; only the
// lecture code part widens once the table passes 4095 codes.
CodeId Importer::appendCode(const CodeRecord &record)
{
    ScheduleData &d = m_d;
    // Callers treat the 0 as a full store and count their line as skipped.
    if (d.codeCount >= MaxCodes)
        return 0;
    const auto c = static_cast<CodeId>(++d.codeCount);
    d.codes[c] = record;
    // Happens once: on the append that takes the count past NarrowCodeMask while the narrow mask
    // is still in use; later appends find the wide mask set.
    if (d.codeCount > NarrowCodeMask && d.lectureCodeMask == NarrowCodeMask) {
        // Kinds still held in the word move to their own store before bit 12 becomes code.
        for (int k = 1; k <= std::min(d.lectureCount, MaxLectures); ++k) {
            const std::uint16_t word = d.lectureWord[k];
            if ((word & LegacyKindBits) == 0)
                continue;
            // A booking's kind goes to its own store only when that store holds no kind yet, so a
            // kind already there wins over the bits in the word.
            if (isBookingWord(word) && (d.bookingKind[k] & 0xFF) == 0)
                d.bookingKind[k] = static_cast<std::int16_t>((word & LegacyKindBits) >> 12);
            d.lectureWord[k] = static_cast<std::uint16_t>(word & ~LegacyKindBits);
        }
        d.lectureCodeMask = WideCodeMask;
        // The index was built from words in the narrow layout, so it is dropped and pending
        // rebuilds it when next needed.
        m_index.reset();
    }
    // The new code is findable at once, so later lines of the same text can name it.
    m_codes.emplace(std::string(record.code.view()), c);
    d.modified = true;
    return c;
}

// Events that only a resource of the open data set makes relevant: the second code of a
// [Collections] or [Manualrooms] line is known and the event is not.
void Importer::findRelevantEvents(std::string_view text)
{
    // A pass of its own over the whole text before run, because a [Collections] or [Manualrooms]
    // line may come after the event's data line.
    Section section = Section::Other;
    forEachTextLine(text, [&](std::string_view line) {
        if (isSectionLine(line)) {
            section = sectionOf(sectionName(line));
            return;
        }
        if (section != Section::Collections && section != Section::Manualrooms)
            return;
        const auto kv = splitKeyValue(line);
        // Only numbered lines count, as in run.
        if (!kv || toInt(kv->key, 0) == 0)
            return;
        const std::vector<std::string> f = splitFields(kv->value);
        // f[1] must already be a code of the data set and f[0] must not: such an event becomes one
        // that codeLine may add in OnlyRelevantEvents mode.
        if (f.size() >= 2 && lookup(f[1]) != 0 && lookup(f[0]) == 0)
            m_relevant.insert(f[0].substr(0, CodeLength));
    });
}

// Reads the text line by line, then writes what is still gathered; lines of [Holidays] are only
// stored here.
void Importer::run(std::string_view text)
{
    forEachTextLine(text, [&](std::string_view line) {
        ++m_lineNumber;
        ++m_report.linesRead;
        m_line = line;
        // Inside [Holidays] every line without '[' is kept as a holiday when splitKeyValue can
        // split it and is dropped otherwise; the first line holding '[' ends the section and is
        // then handled like any other line below.
        if (m_section == Section::Holidays) {
            if (line.find('[') == std::string_view::npos) {
                if (const auto kv = splitKeyValue(line))
                    m_holidays.emplace_back(m_lineNumber, std::string(kv->value));
                return;
            }
            m_section = Section::Other;
        }
        // Matched by prefix before isSectionLine; leaveSection first flushes the collections of
        // the section before.
        if (line.starts_with("[Holidays]")) {
            leaveSection();
            m_section = Section::Holidays;
            return;
        }
        if (isSectionLine(line)) {
            enterSection(sectionName(line));
            return;
        }
        // Lines splitKeyValue cannot split are passed over without being counted as skipped.
        const auto kv = splitKeyValue(line);
        if (!kv)
            return;
        // A key that reads as a nonzero number makes a numbered line; "0" or any other key is a
        // keyed line.
        const int n = toInt(kv->key, 0);
        if (n != 0)
            numberedLine(n, kv->value);
        else
            keyedLine(kv->key, kv->value);
    });
    // The text's end closes the last section, flushing its collections, and then every gathered
    // lecture is written.
    leaveSection();
    flushLectures();
}

void Importer::enterSection(std::string_view name)
{
    // Leaving first flushes a [Collections] section before the next section's lines are read.
    leaveSection();
    m_section = sectionOf(name);
}

void Importer::leaveSection()
{
    // m_runEvent is cleared so an event's run never continues across a section change.
    if (m_section == Section::Collections)
        flushCollections();
    m_runEvent = 0;
}

// Settings given as "Key=value". Order and the three header texts are kept in every mode; all
// other keys need ImportSettings and, where a section is tested, apply only in that section.
void Importer::keyedLine(std::string_view key, std::string_view value)
{
    ScheduleData &d = m_d;
    TextSettings &s = m_report.settings;
    // Order lines are gathered whatever the mode; tableOrder decides after the import whether they
    // are used.
    if (m_section == Section::Rules && key == "Order") {
        for (const std::string_view code : blankSeparated(value))
            m_order.emplace_back(code);
        return;
    }
    // These texts go to the report, not the data set, and do not need ImportSettings.
    if (m_section == Section::Header) {
        if (key == "OriginalFile")
            s.originalFile = value;
        else if (key == "SourceFile")
            s.sourceFile = value;
        else if (key == "FileId")
            s.fileId = value;
    }
    if (!mode(ImportSettings))
        return;
    // -1 for a value that is not a number, which every inRange below refuses; a refused value
    // leaves the setting as it was unless a fallback is shown.
    const int number = toInt(value, -1);
    const auto inRange = [&](int low, int high) { return number >= low && number <= high; };
    const SlotCoding &k = d.coding;
    if (key == "Comment") {
        d.header.fileComment.assign(value);
    } else if (key == "Description") {
        d.description = value;
    } else if (key == "MaxWeeks") {
        if (inRange(1, k.weekLimit))
            d.calendarRange.endWeek = static_cast<std::uint8_t>(number);
    } else if (key == "MaxDays") {
        if (inRange(1, k.dayLimit))
            d.calendarRange.endDay = static_cast<std::uint8_t>(number);
    } else if (key == "MaxLectures") {
        if (inRange(1, k.bellLimit))
            d.calendarRange.endBell = static_cast<std::uint8_t>(number);
    } else if (key == "Date") {
        // Day numbers counted from year 1 and date serials are both accepted.
        if (number > 0) {
            // Values above DayNumberOffset are day numbers and move onto the serial scale by
            // subtracting it; smaller positive values are taken as serials. Bit 2 of calendarMode
            // is set in both cases.
            d.firstWeekDate = number > DayNumberOffset ? number - DayNumberOffset : number;
            d.calendarMode |= 2;
            m_report.hadDateLine = true;
        }
    } else if (key == "YYYYMMDD") {
        // Only the first eight characters are kept; importTextFile turns them into the first week
        // date when no Date line set one.
        s.dateText = value.substr(0, 8);
        d.calendarMode |= 2;
    } else if (key == "FirstWeek") {
        // A week outside 1..usedWeeks(d) falls back to 1, so the calendar sizes should be read
        // before this key.
        d.currentWeek = inRange(1, usedWeeks(d)) ? number : 1;
    } else if (key == "WeekSum") {
        // Outside 1..65535 the divider becomes the schedule's end week.
        d.averageDivider =
            static_cast<std::uint16_t>(inRange(1, 65535) ? number : d.scheduleExtent.endWeek);
    } else if (key == "Days") {
        d.dayNames = value;
    } else if (key == "Categories") {
        if (m_section == Section::Courses)
            d.eventCategories.assign(value);
        else if (m_section == Section::Components)
            d.resourceCategories.assign(value);
    } else if (key == "Bookings") {
        // In [Courses] the kind names replace the list; in [Components] they are appended to it
        // unless the value is empty or holds nothing but '$'.
        if (m_section == Section::Courses)
            d.bookingKinds.assign(value);
        // Resource kinds follow the event kinds; a list of empty names adds nothing.
        else if (m_section == Section::Components &&
                 value.find_first_not_of('$') != std::string_view::npos)
            d.bookingKinds.assign(std::string(d.bookingKinds.view()) + std::string(value));
    } else if (key == "Default") {
        // Only 1..3 is taken; any other value leaves the default as it was.
        if (inRange(1, 3) && m_section == Section::Courses)
            d.header.defaultEventBookingKind = static_cast<std::uint16_t>(number);
        else if (inRange(1, 3) && m_section == Section::Components)
            d.header.defaultResourceBookingKind = static_cast<std::uint16_t>(number);
    } else if (key == "NoTimetables" || key == "NoGaps") {
        // Field i equal to 1 sets bit i of the mask, counting from bit 1: fields 1, 0, 1 give bits
        // 1 and 3, mask 10. Fields past MaxCategories are ignored and a missing field counts as 0.
        // Either key writes entry 1 of its array.
        const std::vector<std::string> f = splitFields(value);
        std::uint8_t mask = 0;
        for (int i = 1; i <= MaxCategories && i <= static_cast<int>(f.size()); ++i) {
            if (toInt(f[i - 1], 0) == 1)
                mask = static_cast<std::uint8_t>(mask | (1u << i));
        }
        (key == "NoGaps" ? d.noGapsMasks : d.noTimetableMasks)[1] = mask;
    } else if (key == "Rooms") {
        // Outside 1..MaxCategories the rooms category becomes 3.
        d.roomsCategory = inRange(1, MaxCategories) ? number : 3;
    }
}

void Importer::numberedLine(int n, std::string_view value)
{
    // Split once here; calendarLine and coverLine also get the raw value for the texts they keep
    // whole.
    const std::vector<std::string> f = splitFields(value);
    switch (m_section) {
    case Section::Timeperiods:
    case Section::Weeks:
    case Section::Blocks:
        // Calendar lines need ImportSettings and are ignored when schedules are added as bookings.
        if (mode(ImportSettings) && !mode(SchedulesAsBookings))
            calendarLine(n, f, value);
        break;
    case Section::Coursedata:
    case Section::Componentdata:
        // When schedules are added as bookings only schedule sections are read; code, collection
        // and week lines are passed over without being counted as skipped.
        if (!mode(SchedulesAsBookings))
            codeLine(f, m_section == Section::Coursedata);
        break;
    case Section::Collections:
        if (!mode(SchedulesAsBookings))
            collectionLine(f);
        break;
    case Section::Weeklectures:
    case Section::Weekbookings:
        if (!mode(SchedulesAsBookings))
            weekLine(f, m_section == Section::Weekbookings);
        break;
    case Section::Tablelectures:
    case Section::Tablebookings:
        if (mode(ImportSchedules))
            tableLine(f, m_section == Section::Tablebookings);
        break;
    case Section::Manualrooms:
        if (mode(ImportSchedules))
            manualRoomLine(f);
        break;
    case Section::Tablecomments:
        // Comments are appended as they stand, even when the same text is already held.
        if (mode(ImportSettings))
            m_d.comments.emplace_back(value);
        break;
    case Section::Remove:
        // Remove, Roles, Rules and Cover lines are handled in every mode.
        removeLine(f);
        break;
    case Section::Roles:
        roleLine(f);
        break;
    case Section::Rules:
        ruleLine(f);
        break;
    case Section::Cover:
        coverLine(f, value);
        break;
    default:
        break;
    }
}

// One numbered line of [Timeperiods], [Weeks] or [Blocks]; n is the bell or week number and must
// lie within the coding's limit.
void Importer::calendarLine(int n, const std::vector<std::string> &f, std::string_view value)
{
    ScheduleData &d = m_d;
    if (m_section == Section::Timeperiods) {
        if (n < 1 || n > d.coding.bellLimit)
            return skip(SkipReason::OutOfRange);
        // The bell name is the whole value, not its first field.
        d.bellNames[n].assign(value);
    } else if (m_section == Section::Weeks) {
        if (n < 1 || n > d.coding.weekLimit)
            return skip(SkipReason::OutOfRange);
        // An empty or missing length means 1 and a length of 0 is stored as 1, while a negative,
        // unparsable or too large one is skipped.
        const int length = f.empty() || f[0].empty() ? 1 : toInt(f[0], -1);
        if (length < 0 || length > 255)
            return skip(SkipReason::OutOfRange);
        d.weeks[n].length = static_cast<std::uint8_t>(std::max(length, 1));
        if (f.size() >= 2)
            d.weeks[n].name.assign(f[1]);
    } else {
        if (n < 1 || n > d.coding.weekLimit)
            return skip(SkipReason::OutOfRange);
        // Block patterns go to the report, indexed by week; the vector grows to hold index n,
        // leaving lower weeks not yet given empty.
        auto &patterns = m_report.settings.blockPatterns;
        if (patterns.size() <= static_cast<std::size_t>(n))
            patterns.resize(static_cast<std::size_t>(n) + 1);
        // Cut to one character per slot of a week.
        patterns[n] = value.substr(0, static_cast<std::size_t>(d.coding.slotsPerWeek));
    }
}

// A line of [Coursedata] (event) or [Componentdata] (resource): code, name, category, then for
// events planned periods and locked, then colour. A known code is updated, an unknown one
// appended.
void Importer::codeLine(const std::vector<std::string> &f, bool event)
{
    ScheduleData &d = m_d;
    if (f.empty() || f[0].empty())
        return skip(SkipReason::MissingField);
    // An empty or missing field gives the fallback; a present field that does not parse gives
    // INT32_MIN, which the checks below refuse.
    const auto field = [&](std::size_t i, int fallback) {
        return i < f.size() && !f[i].empty() ? toInt(f[i], INT32_MIN) : fallback;
    };
    // Category defaults to 1; 0 is accepted and gives no category bit.
    const int category = field(2, 1);
    if (category < 0 || category > MaxCategories)
        return skip(SkipReason::BadCategory);
    // Resource lines have no planned or locked fields, so their colour is field 4 and an event's
    // is field 5.
    const int planned = event ? field(3, 1) : 0;
    const int locked = event ? field(4, 0) : 0;
    const int colour = field(event ? 5 : 4, 0);
    // locked and colour take any number; only an unparsable one is refused.
    if (planned < 0 || planned > 65535 || locked == INT32_MIN || colour == INT32_MIN)
        return skip(SkipReason::OutOfRange);

    std::uint16_t flags = categoryBit(category);
    if (event) {
        flags |= IsEventBit;
        if (locked == 1)
            flags |= LockedBit;
    } else if (category != 0 && (d.noTimetableMasks[1] & (1u << category))) {
        flags |= NoTimetableBit;
    }
    const std::string name = f.size() >= 2 ? f[1] : std::string();

    if (const CodeId c = lookup(f[0])) {
        // A code this data set already has takes the file's name and flags only: its planned
        // periods and colour stay as they are here.
        CodeRecord &r = d.codes[c];
        // A code's kind never changes through an import.
        if (r.isEvent() != event)
            return skip(SkipReason::WrongKind);
        r.name.clear();
        r.name.assign(name);
        r.flags = flags;
        ++m_report.codesUpdated;
        d.modified = true;
        return;
    }
    // In OnlyRelevantEvents mode a new resource is never added, and a new event only when
    // findRelevantEvents found it; known codes were already updated above.
    if (mode(OnlyRelevantEvents) &&
        (!event || !m_relevant.contains(std::string_view(f[0]).substr(0, CodeLength))))
        return skip(SkipReason::NotRelevant);
    CodeRecord r;
    r.code.assign(f[0]);
    r.name.assign(name);
    r.flags = flags;
    r.planned = static_cast<std::uint16_t>(planned);
    r.colour = colour;
    if (appendCode(r) == 0)
        return skip(SkipReason::StoreFull);
    ++m_report.codesAdded;
}

// A line of [Collections]: an event and one resource it gathers. Members are collected in m_lists
// and written by flushCollections when the section ends.
void Importer::collectionLine(const std::vector<std::string> &f)
{
    ScheduleData &d = m_d;
    if (f.size() < 2)
        return skip(SkipReason::MissingField);
    const CodeId e = lookup(f[0]);
    const CodeId r = lookup(f[1]);
    if (e == 0 || r == 0)
        return skip(SkipReason::UnknownCode);
    // The first code must be an event and the second a resource.
    if (!d.codes[e].isEvent() || d.codes[r].isEvent())
        return skip(SkipReason::WrongKind);

    // Adding to a data set: each run of lines of one event is that event's new collection.
    // Importing settings as well: members are added to the collection the event has.
    int &at = m_listIndex[e];
    const bool extend = mode(ImportSettings);
    // First line of this event in the section: its list starts from its stored collection when
    // settings are imported, or empty otherwise.
    if (at < 0) {
        at = static_cast<int>(m_lists.size());
        m_lists.emplace_back(e, extend ? collectionOf(d, e) : MemberList{});
    } else if (!extend && m_runEvent != e) {
        m_lists[at].second = MemberList{};
    }
    m_runEvent = e;
    MemberList &members = m_lists[at].second;
    // A member already listed is passed over without being counted as skipped.
    if (positionInList(r, members) > 0)
        return;
    // members[0] holds the count and the members follow from index 1.
    if (members[0] >= MaxMembers)
        return skip(SkipReason::StoreFull);
    members[++members[0]] = r;
}

namespace {

// The entry that opens an event's block carries CollectionMarkerBit; the other entries are plain
// codes or 0.
bool isMarkerEntry(std::uint16_t entry)
{
    return (entry & CollectionMarkerBit) != 0;
}

// Where each event's blocks lie in the collection list: a marker up to the next marker.
std::unordered_map<CodeId, std::vector<std::pair<int, int>>> markerRanges(const ScheduleData &d)
{
    // Keyed by the event the marker names; each block is half open, from its marker up to the next
    // marker or past the last entry. Entries M(E) R1 R2 M(F) R3 give E its block from 1 to 4 and F
    // its block from 4 to 6.
    std::unordered_map<CodeId, std::vector<std::pair<int, int>>> ranges;
    const int n = d.collectionEntryCount;
    for (int i = 1; i <= n; ++i) {
        if (!isMarkerEntry(d.collection[i]))
            continue;
        int end = i + 1;
        while (end <= n && !isMarkerEntry(d.collection[end]))
            ++end;
        ranges[collectionCode(d.collection[i])].emplace_back(i, end);
        // The scan resumes at the next marker, so each entry is visited once.
        i = end - 1;
    }
    return ranges;
}

} // namespace

// Gives every event read its new member list, as setCollection would one by one (the old
// blocks become holes, the new block goes to the end, a list without room for the whole new
// collection refuses it), but finds the old blocks from one scan of the list instead of one
// scan per event.
void Importer::flushCollections()
{
    ScheduleData &d = m_d;
    auto ranges = markerRanges(d);
    // live counts entries that name valid codes, leaving out holes and removed codes: the length
    // the list would have after a compaction.
    int live = 0;
    for (int i = 1; i <= d.collectionEntryCount; ++i)
        live += validCode(d, collectionCode(d.collection[i])) ? 1 : 0;
    // One skipped line per listed member; the samples quote m_line, here the line being read when
    // the section ended.
    const auto refuse = [&](const MemberList &members) {
        for (int k = 0; k < members[0]; ++k)
            skip(SkipReason::StoreFull);
    };
    for (auto &[e, members] : m_lists) {
        m_listIndex[e] = -1;
        // A list equal to the stored collection changes nothing and does not mark the data set
        // modified.
        if (members == collectionOf(d, e))
            continue;
        std::vector<CodeId> fresh;
        // Members whose codes are no longer valid are dropped; the count is clamped so a bad count
        // cannot run past the array.
        for (int i = 1; i <= std::clamp<int>(members[0], 0, MaxMembers); ++i) {
            if (validCode(d, members[i]))
                fresh.push_back(members[i]);
        }
        // A nonempty block takes a marker plus one entry per member: three members need 4 entries.
        const int need = fresh.empty() ? 0 : 1 + static_cast<int>(fresh.size());
        const auto found = ranges.find(e);
        int old = 0;
        if (found != ranges.end()) {
            for (const auto &[from, to] : found->second) {
                for (int i = from; i < to; ++i)
                    old += validCode(d, collectionCode(d.collection[i])) ? 1 : 0;
            }
        }
        // When appending would pass MaxCollectionEntries, setCollection does the work, but only
        // after checking that the list, compacted, has room: live minus this event's old entries
        // plus need. Its rewrite leaves the old ranges stale, so they are found again.
        if (d.collectionEntryCount + need > MaxCollectionEntries) {
            // The list must be compacted first; rare enough to leave to the engine.
            if (live - old + need > MaxCollectionEntries || setCollection(d, e, members) == 0) {
                refuse(members);
                continue;
            }
            live += need - old;
            ranges = markerRanges(d);
            continue;
        }
        d.modified = true;
        // The old blocks become holes of zeros and the event's collection is counted once fewer; a
        // new block, if any, goes to the end.
        if (found != ranges.end()) {
            for (const auto &[from, to] : found->second)
                std::fill(d.collection.begin() + from, d.collection.begin() + to, 0);
            d.collectionCount = std::max(0, d.collectionCount - 1);
            ranges.erase(found);
        }
        live -= old;
        d.codes[e].collectionPos = 0;
        d.codes[e].links = 0;
        // All members invalid: the event is left without a collection and its listed members are
        // counted as refused.
        if (need == 0) {
            if (members[0] > 0)
                refuse(members);
            continue;
        }
        ++d.collectionCount;
        d.collection[++d.collectionEntryCount] =
            static_cast<std::uint16_t>(e | CollectionMarkerBit);
        d.codes[e].collectionPos = static_cast<std::uint16_t>(d.collectionEntryCount);
        for (const CodeId r : fresh)
            d.collection[++d.collectionEntryCount] = r;
        d.codes[e].links = static_cast<std::uint16_t>(fresh.size());
        live += need;
    }
    // Each m_listIndex entry was reset above, so the next [Collections] section starts from
    // nothing.
    m_lists.clear();
}

// The gathered state of code c, created on first use from what the store holds for it.
Importer::Pending &Importer::pending(CodeId c)
{
    auto &slot = m_pending[c];
    if (!slot) {
        slot = std::make_unique<Pending>();
        // With lectures in the store one LectureIndex is built and shared by every code loaded
        // afterwards, instead of each load scanning the store; with none, the plain load is used.
        if (m_d.lectureCount > 0) {
            if (!m_index)
                m_index = std::make_unique<LectureIndex>(m_d);
            loadWeekAllocation(m_d, c, slot->wa, *m_index);
        } else {
            loadWeekAllocation(m_d, c, slot->wa);
        }
        slot->wa.code = c;
        m_touched.push_back(c);
    }
    return *slot;
}

// Reads six fields from position from into b and tells whether the cells form a valid range.
bool Importer::readBlock(const std::vector<std::string> &f, std::size_t from, Block &b)
{
    const SlotCoding &k = m_d.coding;
    // An empty or missing field gives the fallback; a present field that does not parse gives -1,
    // which fails the checks.
    const auto field = [&](std::size_t i, int fallback) {
        return i < f.size() && !f[i].empty() ? toInt(f[i], -1) : fallback;
    };
    b.w1 = field(from, -1);
    b.w2 = field(from + 1, -1);
    b.d1 = field(from + 2, -1);
    b.d2 = field(from + 3, -1);
    // The bells may be left out: a missing start bell is 1 and a missing end bell equals the
    // start, so weeks 2 3, days 1 5 and no bell fields give bells 1..1.
    b.b1 = field(from + 4, 1);
    b.b2 = field(from + 5, b.b1);
    // Each range must be nonempty and within the coding's limits.
    return b.w1 >= 1 && b.w1 <= b.w2 && b.w2 <= k.weekLimit && b.d1 >= 1 && b.d1 <= b.d2 &&
           b.d2 <= k.dayLimit && b.b1 >= 1 && b.b1 <= b.b2 && b.b2 <= k.bellLimit;
}

// A line of [Weeklectures] or [Weekbookings]: code, first week, last week, value. It changes the
// gathered allocation, not the store.
void Importer::weekLine(const std::vector<std::string> &f, bool booking)
{
    ScheduleData &d = m_d;
    if (f.size() < 4)
        return skip(SkipReason::MissingField);
    const CodeId c = lookup(f[0]);
    if (c == 0)
        return skip(SkipReason::UnknownCode);
    // Week bookings may name events or resources, week lectures only events.
    if (!booking && !d.codes[c].isEvent())
        return skip(SkipReason::WrongKind);
    const int w1 = toInt(f[1], -1), w2 = toInt(f[2], -1), value = toInt(f[3], INT32_MIN);
    // A count is clamped into its week; a kind is one byte.
    if (w1 < 1 || w1 > w2 || w2 > d.coding.weekLimit || value == INT32_MIN ||
        (booking && (value < 0 || value > 255)))
        return skip(SkipReason::OutOfRange);
    Pending &p = pending(c);
    WeekAllocation &wa = p.wa;
    if (p.countsStale) {
        countTimetableWeeks(d, wa);
        p.countsStale = false;
    }
    // Counts are kept in a byte and never exceed the slots of one week.
    const int cap = std::min(d.coding.slotsPerWeek, 255);
    for (int w = w1; w <= w2; ++w) {
        // A booking kind is written only in weeks without an allocation, clamped to 1..3 so 0
        // becomes 1; an allocation only in weeks without a booking and never below the periods
        // placed there: value 10 with 3 scheduled gives 10, value 1 gives 3.
        if (booking) {
            if (wa.allocated[w] == 0)
                wa.booked[w] = static_cast<std::uint8_t>(std::clamp(value, 1, 3));
        } else if (wa.booked[w] == 0) {
            wa.allocated[w] =
                static_cast<std::uint8_t>(std::clamp<int>(value, wa.scheduled[w], cap));
        }
    }
    // Counted so that, if the code's lectures cannot be stored, each of its lines is reported as
    // skipped.
    ++p.lines;
}

namespace {

// What makes two timetable entries of one code the same entry: kind of entry, cells and, for a
// booking, its kind.
std::uint64_t entryKey(const LectureView &v, bool booking, int kind)
{
    // The six cell bytes fill bits 0..47 with the start week highest: weeks 1..2, days 3..3, bells
    // 4..5 give the bytes 01 02 03 03 04 05. A booking also sets bit 56 and puts its kind in bits
    // 48..55, so a lecture and a booking on the same cells never match.
    std::uint64_t key = 0;
    for (const std::uint8_t field :
         {v.startWeek, v.endWeek, v.startDay, v.endDay, v.startBell, v.endBell})
        key = key << 8 | field;
    if (booking)
        key |= 1ull << 56 | static_cast<std::uint64_t>(kind & 0xFF) << 48;
    return key;
}

// Below this many entries a code's list is searched directly.
constexpr std::size_t SeenSetFrom = 16;

} // namespace

// A line of [Tablelectures] or [Tablebookings]: code, six cell fields and, for a booking, its kind
// in field 7. The entry is added to the gathered timetable unless an equal one is already there.
void Importer::tableLine(const std::vector<std::string> &f, bool booking)
{
    ScheduleData &d = m_d;
    if (f.size() < 5)
        return skip(SkipReason::MissingField);
    const CodeId c = lookup(f[0]);
    if (c == 0)
        return skip(SkipReason::UnknownCode);
    // Events may hold table bookings too (schedules added as bookings), so both kinds are
    // accepted there; timetable lectures belong to events only.
    if (!booking && !d.codes[c].isEvent())
        return skip(SkipReason::WrongKind);
    Block b;
    if (!readBlock(f, 1, b))
        return skip(SkipReason::OutOfRange);
    int kind = 0;
    if (booking) {
        // A missing or empty kind field means 1.
        const int value = f.size() > 7 && !f[7].empty() ? toInt(f[7], -1) : 1;
        if (value < 0 || value > 255)
            return skip(SkipReason::OutOfRange);
        // Only the two low bits count and 0 becomes 1: 4 gives 1, 6 gives 2, 7 gives 3.
        kind = std::clamp(value & 3, 1, 3);
    } else if (mode(SchedulesAsBookings)) {
        // In this mode a lecture is stored as a booking of kind 2.
        booking = true;
        kind = 2;
    }
    LectureView v;
    // The code part is filled in when the code's lectures are stored.
    v.word = booking ? LectureBookingBit : LectureEventBit;
    v.startWeek = static_cast<std::uint8_t>(b.w1);
    v.endWeek = static_cast<std::uint8_t>(b.w2);
    v.startDay = static_cast<std::uint8_t>(b.d1);
    v.endDay = static_cast<std::uint8_t>(b.d2);
    v.startBell = static_cast<std::uint8_t>(b.b1);
    v.endBell = static_cast<std::uint8_t>(b.b2);
    Pending &p = pending(c);
    WeekAllocation &wa = p.wa;
    const auto keyAt = [&](std::size_t i) {
        const LectureView &x = wa.timetable[i];
        const bool xBooking = isBookingWord(x.word);
        // The kinds list may be shorter than the timetable; a missing kind counts as 0.
        const int xKind = i < wa.timetableKinds.size() ? wa.timetableKinds[i] & 0xFF : 0;
        return entryKey(x, xBooking, xBooking ? xKind : 0);
    };
    // The same entry twice (a file added again) is one entry.
    const std::uint64_t key = entryKey(v, booking, kind);
    // Short lists are searched directly; once a list reaches SeenSetFrom the set is filled from
    // all its entries on first use and then kept current by the insert below.
    if (wa.timetable.size() < SeenSetFrom) {
        for (std::size_t i = 0; i < wa.timetable.size(); ++i) {
            if (keyAt(i) == key)
                return;
        }
    } else {
        if (p.seen.empty()) {
            for (std::size_t i = 0; i < wa.timetable.size(); ++i)
                p.seen.insert(keyAt(i));
        }
        if (!p.seen.insert(key).second)
            return;
    }
    wa.timetable.push_back(v);
    // Pads timetableKinds with 0 up to the old timetable length so both lists share an index
    // before the new kind goes in.
    wa.timetableKinds.resize(wa.timetable.size() - 1);
    wa.timetableKinds.push_back(static_cast<std::int16_t>(kind));
    // The scheduled counts no longer match the list.
    p.countsStale = true;
    ++p.lines;
}

namespace {

// An event's Allocated and Scheduled from its weeks, and Planned at least Allocated.
void eventCounts(ScheduleData &d, CodeId c, WeekAllocation &wa)
{
    countTimetableWeeks(d, wa);
    std::int64_t allocated = 0, scheduled = 0;
    // Each week counts with its length, at least 1: weeks of length 2 and 1 holding 3 and 4 give
    // 3*2 + 4*1 = 10.
    for (int w = 1; w <= weekCap(d); ++w) {
        const int length = std::max<int>(d.weeks[w].length, 1);
        allocated += std::int64_t{wa.allocated[w]} * length;
        scheduled += std::int64_t{wa.scheduled[w]} * length;
    }
    CodeRecord &rec = d.codes[c];
    rec.allocated = static_cast<std::uint16_t>(std::clamp<std::int64_t>(allocated, 0, 65535));
    rec.scheduled = static_cast<std::uint16_t>(std::clamp<std::int64_t>(scheduled, 0, 65535));
    // Planned only grows here, and is at least 1.
    rec.planned = std::max<std::uint16_t>({rec.planned, rec.allocated, 1});
}

} // namespace

// Writes every gathered code's lectures back; an event's weeks get at least as many allocated
// periods as they hold placed. Each code replaces all of its entries or, when they do not fit
// the store, keeps its old ones and its lines count as skipped. Codes are judged in the order
// they were first named, on the room the store would have after a compaction, and then written
// in one pass: the store is scanned a fixed number of times, not once per code.
void Importer::flushLectures()
{
    ScheduleData &d = m_d;
    const int cap = std::min(d.coding.slotsPerWeek, 255);
    struct Write
    {
        CodeId code;
        std::vector<std::pair<LectureView, int>> entries;
    };
    // Nothing gathered: the store is left untouched.
    if (m_touched.empty())
        return;
    std::vector<Write> writes;
    long total = 0;
    for (const CodeId c : m_touched) {
        WeekAllocation &wa = m_pending[c]->wa;
        countTimetableWeeks(d, wa);
        // An event's weeks get at least as many allocated periods as they have placed, capped at
        // the slots of one week.
        if (d.codes[c].isEvent()) {
            for (int w = 1; w <= MaxWeeks; ++w) {
                if (wa.scheduled[w] > wa.allocated[w])
                    wa.allocated[w] =
                        static_cast<std::uint8_t>(std::min<int>(wa.scheduled[w], cap));
            }
        }
        // A code with no entry, allocation or booking left is not written, so its stored lectures
        // stay as they are.
        bool any = !wa.timetable.empty();
        for (int w = 1; w <= MaxWeeks && !any; ++w)
            any = wa.allocated[w] != 0 || wa.booked[w] != 0;
        if (!any)
            continue;
        writes.push_back({c, {}});
        // entries gets the code's whole set of stored entries with their kinds, as storedEntriesOf
        // derives it from wa.
        storedEntriesOf(d, c, wa, writes.back().entries);
        total += static_cast<long>(writes.back().entries.size());
    }

    // Judge the room. When everything fits behind the last entry no code can be refused;
    // otherwise the store is compacted first and each code may use what it frees.
    std::vector<bool> replaced(static_cast<std::size_t>(d.codeCount) + 1, false);
    // The fast case: all new entries fit after the current last entry without the old ones being
    // removed first.
    if (total > MaxLectures - d.lectureCount) {
        compactLectures(d);
        // mine[c] counts the entries code c holds after compaction, which its own write frees.
        std::vector<int> mine(static_cast<std::size_t>(d.codeCount) + 1, 0);
        for (int i = 1; i <= d.lectureCount; ++i) {
            const int c = lectureCode(d, d.lectureWord[i]);
            if (d.lectureWord[i] != 0 && validCode(d, c))
                ++mine[c];
        }
        long live = d.lectureCount;
        for (Write &write : writes) {
            const long needed = static_cast<long>(write.entries.size());
            // A code fits when its entries need no more than the free room plus what it frees:
            // with 40 free and 10 held, 50 fit and 51 do not. A refused code keeps its old
            // entries, its write.code becomes 0 and every line that fed it counts as skipped.
            if (needed > MaxLectures - live + mine[write.code]) {
                for (int k = 0; k < m_pending[write.code]->lines; ++k)
                    skip(SkipReason::StoreFull);
                write.code = 0;
                continue;
            }
            // Later codes are judged on the room left after this one.
            live += needed - mine[write.code];
            replaced[write.code] = true;
        }
    } else {
        for (const Write &write : writes)
            replaced[write.code] = true;
    }

    // One pass clears the old entries of every replaced code, leaving holes.
    const int n = std::min(d.lectureCount, MaxLectures);
    for (int i = 1; i <= n; ++i) {
        const int c = lectureCode(d, d.lectureWord[i]);
        if (d.lectureWord[i] != 0 && validCode(d, c) && replaced[c])
            d.lectureWord[i] = 0;
    }
    long accepted = 0;
    for (const Write &write : writes)
        accepted += write.code != 0 ? static_cast<long>(write.entries.size()) : 0;
    // A second compaction runs only when the accepted entries do not fit after the current end.
    if (accepted > MaxLectures - d.lectureCount)
        compactLectures(d);

    for (const Write &write : writes) {
        if (write.code == 0)
            continue;
        d.modified = true;
        int written = 0;
        for (const auto &[v, kind] : write.entries)
            written += appendLecture(d, v, kind) != 0 ? 1 : 0;
        // When not one entry could be appended, the code's lines count as skipped; its old entries
        // are already gone.
        if (written == 0) {
            for (int k = 0; k < m_pending[write.code]->lines; ++k)
                skip(SkipReason::StoreFull);
        }
        // Event counts come from the weeks just written.
        if (d.codes[write.code].isEvent())
            eventCounts(d, write.code, m_pending[write.code]->wa);
    }
    // All gathered state goes, the shared index too, so a later flush after a removal starts from
    // the store as it now is.
    for (const CodeId c : m_touched)
        m_pending[c].reset();
    m_touched.clear();
    m_index.reset();
}

void Importer::buildRoomIndex()
{
    m_roomIndex.clear();
    // manualRooms[0] is the number of words in use, capped here to the store; the triples of slot,
    // event and room start at index 1.
    const int words = std::min<int>(m_d.manualRooms[0], ManualRoomStoreSize - 1);
    for (int i = 1; i + 2 <= words; i += 3) {
        // Slot in the high 16 bits, event in the low; the value is the triple's first index.
        const std::uint32_t key =
            static_cast<std::uint32_t>(m_d.manualRooms[i]) << 16 | m_d.manualRooms[i + 1];
        m_roomIndex.emplace(key, i);
    }
    m_roomIndexBuilt = true;
}

// A line of [Manualrooms]: event, room, week, day, bell. It sets the room of that event in that
// slot, replacing a room already set there.
void Importer::manualRoomLine(const std::vector<std::string> &f)
{
    ScheduleData &d = m_d;
    if (f.size() < 5)
        return skip(SkipReason::MissingField);
    const CodeId e = lookup(f[0]);
    const CodeId room = lookup(f[1]);
    if (e == 0 || room == 0)
        return skip(SkipReason::UnknownCode);
    // The room must be a resource in the rooms category.
    if (!d.codes[e].isEvent() || d.codes[room].isEvent() || categoryOf(d, room) != d.roomsCategory)
        return skip(SkipReason::WrongKind);
    const int w = toInt(f[2], -1), day = toInt(f[3], -1), bell = toInt(f[4], -1);
    // The slot word always has 8/3/5 bits; the limits keep every field inside its bits.
    if (w < 1 || w > d.coding.weekLimit || day < 1 || day > d.coding.dayLimit || bell < 1 ||
        bell > d.coding.bellLimit)
        return skip(SkipReason::OutOfRange);
    if (!m_roomIndexBuilt)
        buildRoomIndex();
    // Week 3, day 2, bell 4 give 3<<8 | 2<<5 | 4 = 768 + 64 + 4 = 836.
    const auto slot = static_cast<std::uint16_t>(w << 8 | day << 5 | bell);
    const std::uint32_t key = static_cast<std::uint32_t>(slot) << 16 | e;
    // One room per event and slot: a second line for the same slot replaces the room.
    if (const auto it = m_roomIndex.find(key); it != m_roomIndex.end()) {
        d.manualRooms[it->second + 2] = room;
        d.modified = true;
        return;
    }
    const int at = d.manualRooms[0];
    // The triple must fit below ManualRoomStoreSize, count word included.
    if (at + 3 >= ManualRoomStoreSize)
        return skip(SkipReason::StoreFull);
    d.manualRooms[at + 1] = slot;
    d.manualRooms[at + 2] = e;
    d.manualRooms[at + 3] = room;
    d.manualRooms[0] = static_cast<std::uint16_t>(at + 3);
    m_roomIndex.emplace(key, at + 1);
    d.modified = true;
}

// A line of [Remove]: deletes the code named in its first field and keeps the importer's ids in
// step with the renumbering.
void Importer::removeLine(const std::vector<std::string> &f)
{
    if (f.empty() || f[0].empty())
        return skip(SkipReason::MissingField);
    const CodeId c = lookup(f[0]);
    if (c == 0)
        return skip(SkipReason::UnknownCode);
    // Deleting renumbers the codes after c: gathered lectures go first, indexes follow.
    flushLectures();
    m_index.reset();
    const std::string text(m_d.codes[c].code.view());
    // A deletion deleteCode refuses is reported as wrong kind.
    if (!deleteCode(m_d, c))
        return skip(SkipReason::WrongKind);
    ++m_report.codesRemoved;
    // The room index holds event ids that have just moved, so it is rebuilt on the next manual
    // room line.
    m_roomIndexBuilt = false;
    // Ids above c move down one, matching the data set's renumbering.
    for (auto &[code, id] : m_codes) {
        if (id > c)
            --id;
    }
    // The text may name a later code too, which now answers for it.
    m_codes.erase(text);
    // Scanning from id 1 finds the lowest remaining id with this text, keeping the first of each
    // text in the index.
    for (int k = 1; k <= m_d.codeCount; ++k) {
        if (m_d.codes[k].code.view() == text) {
            m_codes.emplace(text, static_cast<CodeId>(k));
            break;
        }
    }
}

// A line of [Roles]: event, resource, role name. An unknown role name creates the role, then the
// resource gets that role in the event.
void Importer::roleLine(const std::vector<std::string> &f)
{
    ScheduleData &d = m_d;
    if (f.size() < 3 || f[2].empty())
        return skip(SkipReason::MissingField);
    int role = findRoleByName(d, f[2]);
    if (role == 0) {
        role = addRole(d, f[2]);
        if (role == 0)
            return skip(SkipReason::StoreFull);
        d.modified = true;
    }
    // A line with "-" for both codes only declares the role.
    if (f[0] == "-" && f[1] == "-")
        return;
    const CodeId e = lookup(f[0]);
    const CodeId r = lookup(f[1]);
    if (e == 0 || r == 0)
        return skip(SkipReason::UnknownCode);
    if (!d.codes[e].isEvent() || d.codes[r].isEvent())
        return skip(SkipReason::WrongKind);
    // A failed setRole is reported as store full when the resource is already in the event's
    // collection and as wrong kind when it is not.
    if (setRole(d, e, r, d.roles[role].id) == 0)
        return skip(positionInList(r, collectionOf(d, e)) > 0 ? SkipReason::StoreFull
                                                              : SkipReason::WrongKind);
    d.modified = true;
}

// A line of [Rules] (see the writer): codes by their text. A rule whose codes are not all in the
// data set, or that cannot stand in it (ruleProblem), is skipped; one the data set already holds
// is not added again, so adding a file twice states each rule once.
std::vector<CodeId> Importer::tableOrder() const
{
    // Only an import into an empty table, with exactly as many Order codes as codes were read, can
    // give an order.
    if (!m_startedEmpty || m_order.size() != static_cast<std::size_t>(m_d.codeCount))
        return {};
    std::vector<CodeId> order;
    std::vector<bool> seen(static_cast<std::size_t>(m_d.codeCount) + 1, false);
    for (const std::string &code : m_order) {
        const CodeId c = lookup(code);
        // A code unknown or named twice discards the whole order.
        if (c == 0 || seen[c])
            return {};
        seen[c] = true;
        order.push_back(c);
    }
    return order;
}

// Reads a rule from 19 fields: kind, hard or soft, weight, on or off, scope, then the numbers,
// codes, lengths, split, grid and rooms.
void Importer::ruleLine(const std::vector<std::string> &f)
{
    ScheduleData &d = m_d;
    if (f.size() < 19)
        return skip(SkipReason::MissingField);
    const auto kind = ruleKindFromName(f[0]);
    const auto scope = ruleScopeFromName(f[4]);
    const int weight = toInt(f[2], -1);
    // byte gives -1 for anything outside 0..255; limit allows RuleNoLimit..255 and gives -2
    // otherwise.
    const auto byte = [](const std::string &text) {
        const int v = toInt(text, -1);
        return v >= 0 && v <= 255 ? v : -1;
    };
    const auto limit = [](const std::string &text) {
        const int v = toInt(text, -2);
        return v >= RuleNoLimit && v <= 255 ? v : -2;
    };
    if (!kind || !scope || (f[1] != "hard" && f[1] != "soft") || (f[3] != "on" && f[3] != "off") ||
        weight < 0 || weight > 255)
        return skip(SkipReason::OutOfRange);
    Rule r;
    r.kind = *kind;
    r.scope = *scope;
    r.hard = f[1] == "hard";
    r.enabled = f[3] == "on";
    r.weight = static_cast<std::uint8_t>(weight);
    const int numbers[] = {byte(f[5]),  byte(f[7]),  byte(f[8]),  limit(f[9]), limit(f[10]),
                           byte(f[11]), byte(f[12]), byte(f[13]), byte(f[14])};
    // Limit fields are refused through the test for values below -1, byte fields one by one below
    // 0, so -1 can pass only in the two limit positions.
    if (std::any_of(std::begin(numbers), std::end(numbers), [](int v) { return v < -1; }) ||
        numbers[0] < 0 || numbers[1] < 0 || numbers[2] < 0 || numbers[5] < 0 || numbers[6] < 0 ||
        numbers[7] < 0 || numbers[8] < 0)
        return skip(SkipReason::OutOfRange);
    r.category = static_cast<std::uint8_t>(numbers[0]);
    r.firstWeek = static_cast<std::uint8_t>(numbers[1]);
    r.lastWeek = static_cast<std::uint8_t>(numbers[2]);
    r.a = static_cast<std::int16_t>(numbers[3]);
    r.b = static_cast<std::int16_t>(numbers[4]);
    r.fromBell = static_cast<std::uint8_t>(numbers[5]);
    r.toBell = static_cast<std::uint8_t>(numbers[6]);
    r.freeDays = numbers[7] != 0;
    r.startsOnly = numbers[8] != 0;
    const auto lengths = parseUnsigned(f[15]);
    if (!lengths)
        return skip(SkipReason::OutOfRange);
    r.lengths = *lengths;
    // Each split length must be 1..255; one bad item refuses the whole rule.
    for (const std::string_view n : blankSeparated(f[16])) {
        const int v = toInt(n, -1);
        if (v < 1 || v > 255)
            return skip(SkipReason::OutOfRange);
        r.split.push_back(static_cast<std::uint8_t>(v));
    }
    // An empty grid field leaves r.grid as constructed; otherwise it must be 64 hex characters,
    // read as one 16-character word per grid entry.
    if (!f[17].empty()) {
        if (f[17].size() != 64)
            return skip(SkipReason::OutOfRange);
        for (std::size_t i = 0; i < r.grid.size(); ++i) {
            const auto word = parseHex64(std::string_view(f[17]).substr(i * 16, 16));
            if (!word)
                return skip(SkipReason::OutOfRange);
            r.grid[i] = *word;
        }
    }
    const auto codes = [&](const std::string &text, std::vector<std::uint16_t> &out) {
        for (const std::string_view code : blankSeparated(text)) {
            const CodeId c = lookup(code);
            if (c == 0)
                return false;
            out.push_back(c);
        }
        return true;
    };
    // Field 6 holds the codes and field 18 the rooms; every text must name a code, and an empty
    // field gives an empty list.
    if (!codes(f[6], r.codes) || !codes(f[18], r.rooms))
        return skip(SkipReason::UnknownCode);
    if (std::find(d.rules.list.begin(), d.rules.list.end(), r) != d.rules.list.end())
        return;
    // A full store is reported as such; any other refusal of addRule as wrong kind.
    if (const auto added = addRule(d, r); !added)
        return skip(added.error().code == Error::Code::Full ? SkipReason::StoreFull
                                                            : SkipReason::WrongKind);
}

// A line of [Cover] (see the writer). An absence goes through the checks of the cover layer (a
// dated calendar holding its date, a resource, bells of the day); a record the data set already
// holds is not added again.
void Importer::coverLine(const std::vector<std::string> &f, std::string_view value)
{
    ScheduleData &d = m_d;
    const auto byte = [](const std::string &text) {
        const int v = toInt(text, -1);
        return v >= 0 && v <= 255 ? v : -1;
    };
    // Absence fields: "absence", code, date, first bell, last bell, reason, note.
    if (!f.empty() && f[0] == "absence") {
        if (f.size() < 7)
            return skip(SkipReason::MissingField);
        Absence a;
        a.code = lookup(f[1]);
        a.date = ymdToSerial(f[2]);
        const int first = byte(f[3]);
        const int last = byte(f[4]);
        const int reason = byte(f[5]);
        if (a.code == 0)
            return skip(SkipReason::UnknownCode);
        // A date that ymdToSerial turns into 0 is refused as a bad date.
        if (a.date == 0)
            return skip(SkipReason::BadDate);
        if (first < 0 || last < 0 || reason < 0)
            return skip(SkipReason::OutOfRange);
        a.firstBell = static_cast<std::uint8_t>(first);
        a.lastBell = static_cast<std::uint8_t>(last);
        a.reason = static_cast<std::uint8_t>(reason);
        // The note is the rest of the line as written, ";" and blanks included.
        std::size_t at = 0;
        // Finds the sixth ';' of the raw value and keeps all after it: a;b;c;d;e;f;x;y gives the
        // note x;y, and fewer than six separators give an empty note.
        for (int i = 0; i < 6 && at != std::string_view::npos; ++i)
            at = value.find(';', at == 0 && i == 0 ? 0 : at + 1);
        a.note = at == std::string_view::npos ? std::string() : std::string(value.substr(at + 1));
        // The error code chooses the reason: Full gives store full, Range out of range, Refused on
        // a dated calendar wrong kind, anything else a bad date.
        if (const auto added = addAbsence(d, a); !added)
            return skip(added.error().code == Error::Code::Full    ? SkipReason::StoreFull
                        : added.error().code == Error::Code::Range ? SkipReason::OutOfRange
                        : added.error().code == Error::Code::Refused &&
                                weeksDated(d) // a resource is needed
                            ? SkipReason::WrongKind
                            : SkipReason::BadDate);
        return;
    }
    // A line that is neither an absence nor a cover is counted as out of range.
    if (f.empty() || f[0] != "cover")
        return skip(SkipReason::OutOfRange);
    // Cover fields: "cover", date, event, absent resource, first bell, last bell, outcome,
    // covering code.
    if (f.size() < 8)
        return skip(SkipReason::MissingField);
    CoverAssignment c;
    c.date = ymdToSerial(f[1]);
    c.event = lookup(f[2]);
    c.absent = lookup(f[3]);
    const int first = byte(f[4]);
    const int last = byte(f[5]);
    const auto outcome = coverOutcomeFromName(f[6]);
    // An empty covering field means no one covers; a nonempty one must name a code.
    c.by = f[7].empty() ? 0 : lookup(f[7]);
    if (c.event == 0 || c.absent == 0 || (!f[7].empty() && c.by == 0))
        return skip(SkipReason::UnknownCode);
    if (c.date == 0 || !calendarDayOf(d, c.date))
        return skip(SkipReason::BadDate);
    // Bells must lie in 1..MaxBells with the first not after the last.
    if (!outcome || first < 1 || last < first || last > MaxBells)
        return skip(SkipReason::OutOfRange);
    if (!d.codes[c.event].isEvent() || d.codes[c.absent].isEvent())
        return skip(SkipReason::WrongKind);
    c.firstBell = static_cast<std::uint8_t>(first);
    c.lastBell = static_cast<std::uint8_t>(last);
    c.outcome = *outcome;
    auto &list = d.cover.assignments;
    // An identical assignment already held is dropped without being counted as skipped.
    if (std::find(list.begin(), list.end(), c) != list.end())
        return;
    if (list.size() >= static_cast<std::size_t>(MaxCoverAssignments))
        return skip(SkipReason::StoreFull);
    list.push_back(c);
    d.modified = true;
}

// Places the stored [Holidays] lines as all-day activities: each value holds a date, an optional
// text and an optional kind.
void Importer::applyHolidays()
{
    for (const auto &[line, value] : m_holidays) {
        // The line number and text are restored so skip samples name the holiday's own line.
        m_lineNumber = line;
        m_line = value;
        const std::vector<std::string> f = splitFields(value);
        const std::int32_t date = f.empty() ? 0 : ymdToSerial(f[0]);
        if (date == 0) {
            skip(SkipReason::BadDate);
            continue;
        }
        const std::string text = f.size() >= 2 ? f[1] : std::string();
        // The kind defaults to 1 when missing or unreadable and is clamped to 1..3.
        const int kind = f.size() >= 3 ? std::clamp(toInt(f[2], 1), 1, 3) : 1;
        const int cells = allDayActivity(m_d, AllDayMode::Make, date, text, kind);
        // A negative cell count means refused: counted in holidaysRefused and as a bad date.
        if (cells < 0) {
            ++m_report.holidaysRefused;
            skip(SkipReason::BadDate);
        } else {
            m_report.holidayCells += cells;
            // Only placed cells or a named holiday mark the data set modified.
            if (cells > 0 || !text.empty())
                m_d.modified = true;
        }
    }
}

// A later line may change a code's kind or category, or the rooms category, after a manual
// room was read: such a triple keeps its slot but needs a room again, so the data set never
// holds a room assignment its own export could not be read back with.
void unassignNonRooms(ScheduleData &d)
{
    // Same triple layout as in buildRoomIndex.
    const int words = std::min<int>(d.manualRooms[0], ManualRoomStoreSize - 1);
    for (int i = 1; i + 2 <= words; i += 3) {
        const int event = d.manualRooms[i + 1];
        const int room = d.manualRooms[i + 2];
        // A room of 0 is a slot already waiting for a room.
        if (room == 0)
            continue;
        const bool valid = validCode(d, event) && d.codes[event].isEvent() && validCode(d, room) &&
                           !d.codes[room].isEvent() &&
                           categoryOf(d, static_cast<CodeId>(room)) == d.roomsCategory;
        // Only the room word is cleared; slot and event stay.
        if (!valid)
            d.manualRooms[i + 2] = 0;
    }
}

// What every load ends with: derived fields, the consistency pass of a save, lists and roles.
void finishDataSet(ScheduleData &d)
{
    recount(d);
    unassignNonRooms(d);
    totals(d, 1, d.codeCount);
    // Counts and totals are taken again only when repairWeeks changed something.
    if (repairWeeks(d) > 0) {
        recount(d);
        totals(d, 1, d.codeCount);
    }
    normaliseRoles(d);
    allResourceTotals(d);
    rebuildLists(d);
}

std::string folderOf(const std::string &path)
{
    const std::filesystem::path p(path);
    // A bare file name gives ".", so nameconv.txt is then looked for in the current folder.
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::int32_t todaySerial()
{
    // Today's day number moved onto the serial scale, as a Date line's day number is.
    return currentDayTime().day - DayNumberOffset;
}

} // namespace

std::string skipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::UnknownCode:
        return "unknown code";
    case SkipReason::WrongKind:
        return "code of the wrong kind";
    case SkipReason::OutOfRange:
        return "number out of range";
    case SkipReason::BadCategory:
        return "category not 0..7";
    case SkipReason::MissingField:
        return "missing field";
    case SkipReason::StoreFull:
        return "store full";
    case SkipReason::NotRelevant:
        return "not a relevant event";
    case SkipReason::BadDate:
        return "date not in the calendar";
    }
    // Reached only for a value outside the listed enumerators.
    return "skipped";
}

// Turns rule 1..4 into mode bits: 1 reads schedules, 2 schedules of relevant events only, 3 no
// schedules, 4 schedules as bookings; none imports settings. Any other rule gives -1.
int addRuleMode(int rule)
{
    switch (rule) {
    case 1:
        return ImportSchedules;
    case 2:
        return ImportSchedules | OnlyRelevantEvents;
    case 3:
        return 0;
    case 4:
        return ImportSchedules | SchedulesAsBookings;
    default:
        return -1;
    }
}

// Runs the whole import of a text into d: relevant events, lines, holidays, table order, the
// finishing pass, then name conversion.
ImportReport importText(ScheduleData &d, std::string_view text, const ImportOptions &options)
{
    ImportReport report;
    std::vector<CodeId> order;
    {
        Importer importer(d, options, report);
        if (options.mode & OnlyRelevantEvents)
            importer.findRelevantEvents(text);
        importer.run(text);
        if (options.holidays) {
            // Holidays are placed after a recount, so they see the imported lectures.
            recount(d);
            importer.applyHolidays();
        }
        order = importer.tableOrder();
    }
    if (!order.empty())
        reorderCodes(d, order);
    finishDataSet(d);
    // Name conversion runs last, on the finished data set, from nameconv.txt in the given folder.
    if (!options.nameConversionFolder.empty())
        applyNameConversion(d, readNameConversion(options.nameConversionFolder));
    return report;
}

// Reads a whole file and converts it to the program's code page; when charactersReplaced is given
// it receives the count of replaced characters.
Result<std::string> readTextFile(const std::string &path, int *charactersReplaced)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A status error or a missing file is reported as not found.
    if (ec || !fs::exists(status))
        return fail(Error::Code::NotFound, "no such file: " + path);
    if (!fs::is_regular_file(status))
        return fail(Error::Code::IoError, "not a regular file: " + path);
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail(Error::Code::IoError, "cannot read " + path + ": " + ec.message());
    // The size is checked before anything is read.
    if (size > MaxTextFileBytes)
        return fail(Error::Code::Corrupt, "too large for a text file: " + path);
    // Binary mode, so the bytes reach the code page conversion unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(Error::Code::IoError, "cannot open " + path);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read, such as from a file that shrank after its size was taken, is an error.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return fail(Error::Code::IoError, "cannot read the whole file " + path);
    auto converted = textFileToCodePage(bytes);
    if (!converted)
        return std::unexpected(converted.error());
    if (charactersReplaced)
        *charactersReplaced = converted->replaced;
    return std::move(converted->text);
}

// The replacing import: fresh is cleared, then filled from the file with settings and schedules.
Result<ImportReport> importTextFile(const std::string &path, ScheduleData &fresh,
                                    std::int32_t today)
{
    // Cleared first, even when the file then cannot be read.
    clearScheduleData(fresh);
    int replaced = 0;
    const auto text = readTextFile(path, &replaced);
    if (!text)
        return std::unexpected(text.error());
    setBuiltInReportTitles(fresh);
    // A today of 0 means the current day.
    if (today == 0)
        today = todaySerial();
    // today works as a marker below: if no Date line changed firstWeekDate, a YYYYMMDD text from
    // the file sets it.
    fresh.firstWeekDate = today;
    ImportOptions options;
    options.mode = ImportSettings | ImportSchedules;
    options.nameConversionFolder = folderOf(path);
    ImportReport report = importText(fresh, *text, options);
    report.charactersReplaced = replaced;
    if (fresh.firstWeekDate == today && !report.settings.dateText.empty()) {
        if (const std::int32_t date = ymdToSerial(report.settings.dateText))
            fresh.firstWeekDate = date;
    }
    fresh.modified = true;
    return report;
}

// Adds a file to the open data set by the given rule, with holidays, and optionally sweeps
// conflicts afterwards.
Result<ImportReport> addTextFile(ScheduleData &d, const std::string &path, int rule, AddSweep sweep)
{
    const int mode = addRuleMode(rule);
    if (mode < 0)
        return fail(Error::Code::Range, "the rule for adding a file is 1..4");
    int replaced = 0;
    const auto text = readTextFile(path, &replaced);
    if (!text)
        return std::unexpected(text.error());
    ImportOptions options;
    options.mode = mode;
    options.holidays = true;
    options.nameConversionFolder = folderOf(path);
    ImportReport report = importText(d, *text, options);
    report.charactersReplaced = replaced;
    // finishDataSet runs again only when the sweep removed something.
    if (sweep == AddSweep::Sweep) {
        report.conflicts = sweepConflicts(d, 1, true);
        if (report.conflicts.removed > 0)
            finishDataSet(d);
    }
    // Modified by the lines that changed something: a file that adds nothing leaves the data
    // set as saved.
    return report;
}

// One entry per line of at least three fields with a nonempty first field: code, name to replace,
// new name; other lines are ignored.
NameConversion parseNameConversion(std::string_view text)
{
    NameConversion conversion;
    forEachTextLine(text, [&](std::string_view line) {
        const std::vector<std::string> f = splitFields(line);
        if (f.size() >= 3 && !f[0].empty())
            conversion.entries.push_back({f[0], f[1], f[2]});
    });
    return conversion;
}

NameConversion readNameConversion(const std::string &folder)
{
    const std::string path = (std::filesystem::path(folder) / "nameconv.txt").string();
    std::error_code ec;
    // No file, or one that cannot be read, gives an empty conversion.
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    const auto text = readTextFile(path);
    return text ? parseNameConversion(*text) : NameConversion{};
}

int applyNameConversion(ScheduleData &d, const NameConversion &conversion)
{
    int changed = 0;
    for (const auto &entry : conversion.entries) {
        const CodeId c = findCode(d, entry.code);
        // A code is renamed only when its current name is exactly nameA; findCode locates it by
        // its text.
        if (c != 0 && d.codes[c].name.view() == entry.nameA) {
            d.codes[c].name.clear();
            d.codes[c].name.assign(entry.nameB);
            ++changed;
        }
    }
    if (changed > 0)
        d.modified = true;
    // The number of codes renamed.
    return changed;
}

} // namespace quivra
