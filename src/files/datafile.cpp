/*
 * Turns a ScheduleData into a stream of tagged blocks and reads such a stream back. Each block is
 * a u16 tag and a u16 length followed by its bytes. encodeBlocks writes the header block first and
 * the end block last. Reader::run walks the blocks in turn and hands each to readBlock, which
 * fills the stores of a freshly cleared data set. finish then makes the counts and stores agree
 * and recounts. Saving sets saved-at, prepares the data, encodes a copy of the header that carries
 * the accumulated editing time, and writes through a temporary file and a rename. Only after the
 * write succeeds does it restart the editing clock. Snapshots leave out the clock and skip the
 * repairs a loaded file gets.
 */
#include "files/datafile.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/lectures.h"
#include "engine/notes.h"
#include "engine/roles.h"
#include "engine/rules.h"
#include "engine/scheduling.h"
#include "engine/textutil.h"
#include "engine/totals.h"
#include "files/changelog.h"
#include "files/coding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quivra {

namespace {

using namespace coding;

// Block tags, in the order the writer emits them.
enum Tag : std::uint16_t {
    // A tag of 0 closes the stream; run marks the report complete only when it meets this tag, and
    // whatever length the end block declares is never read.
    TagEnd = 0,
    TagHeader = 1,
    TagDayNames = 2,
    TagBellNames = 3,
    TagLists = 4,
    TagWeekTable = 5,
    TagVisibleMasks = 6,
    TagNoTimetableMasks = 7,
    TagNoGapsMasks = 8,
    TagUsageCounters = 9,
    TagCodes = 10,
    TagRecords = 11,
    TagOldRecords = 12, // block of older files, read and dropped
    TagColours = 13,
    TagLectureWords = 21,
    TagLectureStarts = 22,
    TagLectureEnds = 23,
    TagCollection = 24,
    TagBookingKinds = 25,
    TagReserved26 = 26,
    // Report title i, counted from 1, has tag TagFirstReportTitle + i - 1; the writer and the
    // default case of readBlock both use that mapping.
    TagFirstReportTitle = 101, // 101..106
    TagVocabulary = 121,
    TagReserved131 = 131,
    TagReserved132 = 132,
    TagAssignments = 141,
    TagRoles = 142,
    TagDescription = 151,
    TagManualRooms = 161,
    TagManualRoomSettings = 162,
    TagComment = 171,
    TagMemo = 181,
    TagRule = 191,       // one block per rule (rules.h); readers that predate it skip it
    TagChangeLog = 192,  // one block per step of the change log; skipped likewise
    TagAbsence = 201,    // one block per absence of the cover layer (cover.h); skipped likewise
    TagCover = 202,      // one block per outcome of a lesson of the cover layer
    // Code n's name has tag 16384 + n for n from 1 to MaxCodes; code 0 has no name block, which is
    // why readBlock and isKnownTag test for a tag strictly above TagNameBase.
    TagNameBase = 16384, // 16384 + n: the name of code n
};

// Two u16 fields, the tag and the length; the length counts the bytes after this header, or for
// per-code and record blocks the size of one record.
constexpr int BlockHeaderSize = 4;
constexpr int HeaderSize = 278;
constexpr int TimeRangeSize = 10;
constexpr int CodeFieldSize = 1 + CodeLength;
// The seven u16 fields encodeRecordPrefix writes, in order: planned, allocated, flags, first
// lecture, collection position, scheduled, links.
constexpr int RecordPrefixSize = 14; // planned .. links
constexpr int ColourSize = 4;
constexpr int BellNameSize = 1 + BellNameLength;
constexpr int BellNamesSize = MaxBells * BellNameSize;
constexpr int ListFieldSize = 1 + ListLength;
constexpr int ListsSize = 3 * ListFieldSize;
constexpr int WeekRecordSize = 1 + WeekNameLength + 1;
constexpr int WeekTableBytes = WeekTableSize * WeekRecordSize;
constexpr int MaskBlockSize = 3;
constexpr int UsageCountersSize = UsageCounterCount * 4;
constexpr int Reserved26Size = 40;
constexpr int ManualRoomSettingsSize = 10;
constexpr int FileCommentSize = 1 + FileCommentLength;
// The most a single length byte can hold; short texts, absence notes and change log commands are
// cut to it.
constexpr int MaxShortText = 255;
// readWholeFile turns down any file above this size before it reads a byte.
constexpr int MaxFileBytes = 64 * 1024 * 1024;
// Indexes into usageCounters: readUsageCounters uses the first to count openings and to detect
// counters never started, and writes opened-at's day into the second when it starts them.
constexpr int OpenCounter = 62;
constexpr int CountersStartedCounter = 63;

// These assertions tie each fixed block and record to its byte count in the format, so a change to
// a length constant elsewhere fails the build here instead of quietly moving every later field.
static_assert(BellNamesSize == 360);
static_assert(ListsSize == 768);
static_assert(WeekTableBytes == 1792);
static_assert(UsageCountersSize == 256);
static_assert(CodeFieldSize == 16);
static_assert(RecordPrefixSize == 7 * 2);
static_assert(AssignmentRecordSize == 3 * 2);
static_assert(RoleRecordSize == 2 + 2 + 1 + RoleNameLength);
static_assert(CodeRecordSize == RecordPrefixSize + ColourSize + CodeFieldSize + 1 + NameLength);
static_assert((MaxLectures + 1) * 2 <= 0xFFFF && ManualRoomStoreSize * 2 <= 0xFFFF);

// Offsets of the file header fields.
namespace hdr {
// Byte offsets inside the 278 bytes of the header block's payload; the multi-value fields (six
// coding u16, five total i32, four conflict i32, ten resource and ten event u16) are laid out
// contiguously from their start.
constexpr int Version = 0;
constexpr int MaxCodesField = 2;
constexpr int MaxLecturesField = 4;
constexpr int MaxCollectionField = 6;
constexpr int Release = 8;
constexpr int Reserved10 = 10;
constexpr int AverageDivider = 20;
constexpr int WeekAllocations = 22;
constexpr int WeekBookings = 24;
constexpr int TimetableLectures = 26;
constexpr int TableBookings = 28;
constexpr int LectureKinds = 30;
constexpr int StatisticsEvents = 32;
constexpr int StatisticsResources = 34;
constexpr int CodeLengthField = 36;
constexpr int NameLengthField = 38;
constexpr int RecordSizeField = 40;
constexpr int CodeCount = 42;
constexpr int LectureCount = 44;
constexpr int CollectionEntryCount = 46;
constexpr int CodesWithLectures = 48;
constexpr int CollectionCount = 50;
constexpr int TimetableEntries = 52;
constexpr int TimetabledResources = 54;
constexpr int LargestTimetable = 56;
constexpr int Events = 58;
constexpr int Resources = 60;
constexpr int Coding = 62; // six u16
constexpr int CurrentWeek = 74;
constexpr int EventBookingKind = 76;
constexpr int ResourceBookingKind = 78;
constexpr int RoomsCategory = 80;
constexpr int CalendarMode = 82;
constexpr int BookingsOccupy = 84;
constexpr int SubjectsCategory = 86;
constexpr int Reserved88 = 88;
constexpr int Reserved90 = 90;
constexpr int OptimiseRange = 92;
constexpr int FileComment = 102;
constexpr int Totals = 142; // five i32
constexpr int WeeklyLimits = 162;
constexpr int ConflictCounters = 170;
constexpr int ResourceCounters = 186;
constexpr int EventCounters = 206;
constexpr int SavedAt = 226;
constexpr int OpenedAt = 234;
constexpr int EditingTime = 242;
constexpr int Reserved250 = 250;
constexpr int FirstWeekDate = 254;
constexpr int CalendarRange = 258;
constexpr int ScheduleExtent = 268;
} // namespace hdr

// These assertions check that consecutive header fields do not overlap and that the last field
// ends exactly at HeaderSize.
static_assert(hdr::OptimiseRange + TimeRangeSize == hdr::FileComment);
static_assert(hdr::FileComment + FileCommentSize == hdr::Totals);
static_assert(hdr::Totals + 5 * 4 == hdr::WeeklyLimits);
static_assert(hdr::ConflictCounters + 4 * 4 == hdr::ResourceCounters);
static_assert(hdr::EventCounters + 10 * 2 == hdr::SavedAt);
static_assert(hdr::ScheduleExtent + TimeRangeSize == HeaderSize);

using HeaderBytes = std::array<std::uint8_t, HeaderSize>;

// Counts in the data set are ints, but the header holds them in u16 fields, so a value is clamped
// before the cast: 70000 is written as 65535 and -3 as 0.
std::uint16_t u16Of(int value)
{
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

// Writes the length byte and then all N characters, including any past the length, so the field
// always takes 1 + N bytes and keeps the fixed layout of the blocks around it.
template <int N> void encodePString(std::uint8_t *dst, const PString<N> &s)
{
    dst[0] = s.length;
    std::memcpy(dst + 1, s.chars.data(), N);
}

// A text field as read: without control characters (see cleanText).
template <int N> void cleanField(PString<N> &s)
{
    // A field is rewritten only when it holds control characters; plain text keeps its bytes,
    // including any beyond its length.
    if (hasControlCharacters(s.view()))
        s.assign(cleanText(s.view()));
}

// A length byte beyond the field is read as the field's width.
template <int N> void decodePString(const std::uint8_t *src, PString<N> &s)
{
    // The length byte is clamped to the width, so with N = 15 a stored length of 200 reads as 15;
    // all N characters are copied whatever the length, then cleaned.
    s.length = static_cast<std::uint8_t>(std::min<int>(src[0], N));
    std::memcpy(s.chars.data(), src + 1, N);
    cleanField(s);
}

// Ten bytes (TimeRangeSize): two u16 values, then start week, day and bell and end week, day and
// bell as single bytes; decodeTimeRange reads the same order.
void encodeTimeRange(std::uint8_t *dst, const TimeRange &r)
{
    encodeU16(dst, r.a);
    encodeU16(dst + 2, r.b);
    dst[4] = r.startWeek;
    dst[5] = r.startDay;
    dst[6] = r.startBell;
    dst[7] = r.endWeek;
    dst[8] = r.endDay;
    dst[9] = r.endBell;
}

TimeRange decodeTimeRange(const std::uint8_t *src)
{
    TimeRange r;
    r.a = decodeU16(src);
    r.b = decodeU16(src + 2);
    r.startWeek = src[4];
    r.startDay = src[5];
    r.startBell = src[6];
    r.endWeek = src[7];
    r.endDay = src[8];
    r.endBell = src[9];
    return r;
}

// ---------------------------------------------------------------------------------------------
// Preparation shared by writing and reading

// Removes, inside every event's collection, members that are not resources and members named
// twice. The holes left are dropped by the next recount.
void cleanCollections(ScheduleData &d)
{
    // The collection is numbered from 1; an entry with CollectionMarkerBit opens the group of the
    // event it names, and the entries after it are members until the next marker. `seen` remembers
    // which member bits are set, so that forget clears only those bits rather than the whole
    // table. For example, marker E, then R1, R2, R1: the second R1 becomes 0. Members that follow
    // a marker naming no valid event are left as they are, and 0 entries are holes that are
    // skipped.
    std::vector<CodeId> seen;
    std::vector<bool> member(CodeTableSize, false);
    bool inEvent = false;
    auto forget = [&] {
        for (CodeId c : seen)
            member[c] = false;
        seen.clear();
    };
    for (int i = 1; i <= d.collectionEntryCount; ++i) {
        const std::uint16_t entry = d.collection[i];
        if (entry == 0)
            continue;
        const int c = collectionCode(entry);
        if (entry & CollectionMarkerBit) {
            forget();
            inEvent = validCode(d, c) && d.codes[c].isEvent();
            continue;
        }
        if (!inEvent)
            continue;
        if (!validCode(d, c) || d.codes[c].isEvent() || member[c]) {
            d.collection[i] = 0;
            continue;
        }
        member[c] = true;
        seen.push_back(static_cast<CodeId>(c));
    }
}

// Codes whose text is a single space are deleted first, from the last code down, so that a
// deletion that moves later codes cannot make the loop skip a code it has not yet seen. The
// collections are cleaned next, then the counts and totals are rebuilt over codes 1..codeCount.
// When repairWeeks reports any repair, the recount and the totals run again, because the repairs
// change what they count.
void prepareDataSet(ScheduleData &d)
{
    for (int c = d.codeCount; c >= 1; --c) {
        if (d.codes[c].code.view() == " ")
            deleteCode(d, static_cast<CodeId>(c));
    }
    cleanCollections(d);
    recount(d);
    totals(d, 1, d.codeCount);
    if (repairWeeks(d) > 0) {
        recount(d);
        totals(d, 1, d.codeCount);
    }
}

// Adds the time between opening and saving to the editing time, carrying whole days. A saved-at
// before opened-at (a clock set back) adds nothing, and neither does a data set without an
// opened-at (made new or imported, never read from a file): its session has no known start.
void accumulateEditingTime(FileHeaderState &h)
{
    // Day and ticks are folded into one tick count so that spans crossing midnight subtract
    // correctly. Worked example: editing time of 2 days and 0.75 days in ticks, with a session of
    // half a day, gives a total of 3.25 days, stored as 3 days and 0.25 days in ticks. A negative
    // total is raised to 0, and the day count is capped at the i32 maximum.
    const auto moment = [](std::int64_t day, std::int64_t ticks) {
        return day * TicksPerDay + ticks;
    };
    const bool opened = h.openedDay > 0;
    const std::int64_t spent =
        opened ? moment(h.savedDay, h.savedTicks) - moment(h.openedDay, h.openedTicks) : 0;
    std::int64_t total = moment(h.editingDays, h.editingTicks) + std::max<std::int64_t>(spent, 0);
    total = std::max<std::int64_t>(total, 0);
    const std::int64_t days =
        std::min<std::int64_t>(total / TicksPerDay, std::numeric_limits<std::int32_t>::max());
    h.editingDays = static_cast<std::int32_t>(days);
    h.editingTicks = static_cast<std::int32_t>(total % TicksPerDay);
}

// ---------------------------------------------------------------------------------------------
// Rule blocks (tag 191), one per rule:
//   0 u8 layout (1), 1 u8 kind, 2 u8 flags (1 hard, 2 disabled, 4 free days, 8 starts only),
//   3 u8 weight, 4 u8 scope, 5 u8 category, 6 u8 first week, 7 u8 last week, 8 i16 a,
//   10 i16 b, 12 u8 first bell, 13 u8 last bell, 14 u32 lengths, 18 u8 n and n u64 words of
//   the slot grid, then u16 count and the codes, u16 count and the rooms, u8 count and the
//   split's block lengths.

constexpr std::uint8_t RuleLayout = 1;
constexpr std::size_t RuleFixedSize = 19;

// Builds the rule block in the byte layout given above; decodeRule reads the fields back in the
// same order, so the two must change together.
std::vector<std::uint8_t> encodeRule(const Rule &r)
{
    std::vector<std::uint8_t> out;
    putU8(out, RuleLayout);
    putU8(out, static_cast<std::uint8_t>(r.kind));
    // The disabled bit is stored inverted (2 when not enabled), so a flag byte of 0 reads back as
    // an enabled, soft rule.
    putU8(out, static_cast<std::uint8_t>((r.hard ? 1 : 0) | (r.enabled ? 0 : 2) |
                                         (r.freeDays ? 4 : 0) | (r.startsOnly ? 8 : 0)));
    putU8(out, r.weight);
    putU8(out, static_cast<std::uint8_t>(r.scope));
    putU8(out, r.category);
    putU8(out, r.firstWeek);
    putU8(out, r.lastWeek);
    putU16(out, static_cast<std::uint16_t>(r.a));
    putU16(out, static_cast<std::uint16_t>(r.b));
    putU8(out, r.fromBell);
    putU8(out, r.toBell);
    putI32(out, static_cast<std::int32_t>(r.lengths));
    // Trailing zero words of the slot grid are dropped and the count goes in one byte: a grid
    // whose last two of four words are 0 is written as n = 2 followed by 16 bytes. Each u64 word
    // is written low half first.
    std::size_t words = r.grid.size();
    while (words > 0 && r.grid[words - 1] == 0)
        --words;
    putU8(out, static_cast<std::uint8_t>(words));
    for (std::size_t i = 0; i < words; ++i) {
        putI32(out, static_cast<std::int32_t>(r.grid[i] & 0xFFFFFFFFU));
        putI32(out, static_cast<std::int32_t>(r.grid[i] >> 32));
    }
    // Each list is cut to MaxCodes entries, the same limit above which decodeRule turns a block
    // down, so a rule written here can still be read.
    const auto list = [&out](const std::vector<std::uint16_t> &codes) {
        const std::size_t n = std::min<std::size_t>(codes.size(), MaxCodes);
        putU16(out, static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            putU16(out, codes[i]);
    };
    list(r.codes);
    list(r.rooms);
    // The split's length has a single count byte, so at most 255 of its bytes are kept.
    const std::size_t n = std::min<std::size_t>(r.split.size(), 255);
    putU8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), r.split.begin(), r.split.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// The rule of a block, or nothing for a block of a later layout, an unknown kind or scope, or
// one cut short.
std::optional<Rule> decodeRule(std::span<const std::uint8_t> b)
{
    // The block must hold at least the 19 fixed bytes and carry layout 1 and a kind and scope the
    // rules code knows; anything else yields no rule, and readBlock counts the block as skipped.
    if (b.size() < RuleFixedSize || b[0] != RuleLayout || !knownRuleKind(b[1]) ||
        !knownRuleScope(b[4]))
        return std::nullopt;
    Rule r;
    r.kind = static_cast<RuleKind>(b[1]);
    r.hard = (b[2] & 1) != 0;
    r.enabled = (b[2] & 2) == 0;
    r.freeDays = (b[2] & 4) != 0;
    r.startsOnly = (b[2] & 8) != 0;
    r.weight = b[3];
    r.scope = static_cast<RuleScope>(b[4]);
    r.category = b[5];
    r.firstWeek = b[6];
    r.lastWeek = b[7];
    r.a = static_cast<std::int16_t>(decodeU16(&b[8]));
    r.b = static_cast<std::int16_t>(decodeU16(&b[10]));
    r.fromBell = b[12];
    r.toBell = b[13];
    r.lengths = decodeU32(&b[14]);
    std::size_t pos = RuleFixedSize;
    const std::size_t words = b[18];
    // A grid count larger than the rule's grid, or more words than the block holds, turns the
    // whole block down instead of reading a partial grid.
    if (words > r.grid.size() || b.size() < pos + words * 8)
        return std::nullopt;
    for (std::size_t i = 0; i < words; ++i, pos += 8)
        r.grid[i] = decodeU32(&b[pos]) | std::uint64_t{decodeU32(&b[pos + 4])} << 32;
    // The lambda advances the shared `pos`, so the codes, the rooms and the split are read one
    // after another in the order encodeRule wrote them.
    const auto list = [&](std::vector<std::uint16_t> &codes) {
        if (b.size() < pos + 2)
            return false;
        const std::size_t n = decodeU16(&b[pos]);
        pos += 2;
        if (n > MaxCodes || b.size() < pos + 2 * n)
            return false;
        for (std::size_t i = 0; i < n; ++i, pos += 2)
            codes.push_back(decodeU16(&b[pos]));
        return true;
    };
    if (!list(r.codes) || !list(r.rooms) || b.size() < pos + 1)
        return std::nullopt;
    const std::size_t n = b[pos++];
    if (b.size() < pos + n)
        return std::nullopt;
    r.split.assign(b.begin() + static_cast<std::ptrdiff_t>(pos),
                   b.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Cover blocks. An absence (tag 201): 0 u8 layout (1), 1 u16 code, 3 i32 date, 7 u8 first bell
// (0: the whole day), 8 u8 last bell, 9 u8 reason, 10 u8 n and n characters of the note. An
// outcome (tag 202): 0 u8 layout (1), 1 i32 date, 5 u16 event, 7 u16 absent resource, 9 u8 first
// bell, 10 u8 last bell, 11 u8 outcome, 12 u16 the resource or event it names (0: none).

constexpr std::uint8_t CoverLayout = 1;
constexpr std::size_t AbsenceFixedSize = 11;
constexpr std::size_t CoverRecordSize = 14;

std::vector<std::uint8_t> encodeAbsence(const Absence &a)
{
    std::vector<std::uint8_t> out;
    putU8(out, CoverLayout);
    putU16(out, a.code);
    putI32(out, a.date);
    putU8(out, a.firstBell);
    putU8(out, a.lastBell);
    putU8(out, a.reason);
    const std::size_t n = std::min<std::size_t>(a.note.size(), MaxShortText);
    putU8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), a.note.begin(), a.note.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

std::optional<Absence> decodeAbsence(std::span<const std::uint8_t> b)
{
    // The note's length is in byte 10, and the block must hold all of it past the 11 fixed bytes;
    // a shorter block yields no absence.
    if (b.size() < AbsenceFixedSize || b[0] != CoverLayout || b.size() < AbsenceFixedSize + b[10])
        return std::nullopt;
    Absence a;
    a.code = decodeU16(&b[1]);
    a.date = decodeI32(&b[3]);
    a.firstBell = b[7];
    a.lastBell = b[8];
    a.reason = b[9];
    const std::string_view note(reinterpret_cast<const char *>(&b[AbsenceFixedSize]), b[10]);
    // Unlike an absence, an outcome has no whole-day form: its first bell must be at least 1.
    a.note = hasControlCharacters(note) ? cleanText(note) : std::string(note);
    // A first bell of 0 means the whole day, so both bells must be 0 or both nonzero, and in
    // order, and within MaxBells: first 0 with last 3 is turned down, and so is first 5 with last
    // 2.
    if ((a.firstBell == 0) != (a.lastBell == 0) || a.lastBell < a.firstBell ||
        a.lastBell > MaxBells)
        return std::nullopt;
    return a;
}

std::vector<std::uint8_t> encodeCover(const CoverAssignment &c)
{
    std::vector<std::uint8_t> out;
    putU8(out, CoverLayout);
    putI32(out, c.date);
    putU16(out, c.event);
    putU16(out, c.absent);
    putU8(out, c.firstBell);
    putU8(out, c.lastBell);
    putU8(out, static_cast<std::uint8_t>(c.outcome));
    putU16(out, c.by);
    return out;
}

std::optional<CoverAssignment> decodeCover(std::span<const std::uint8_t> b)
{
    // The block has a fixed 14 bytes; the outcome byte must be 1 to 4 before it is cast to
    // CoverOutcome.
    if (b.size() < CoverRecordSize || b[0] != CoverLayout || b[11] < 1 || b[11] > 4)
        return std::nullopt;
    CoverAssignment c;
    c.date = decodeI32(&b[1]);
    c.event = decodeU16(&b[5]);
    c.absent = decodeU16(&b[7]);
    c.firstBell = b[9];
    c.lastBell = b[10];
    c.outcome = static_cast<CoverOutcome>(b[11]);
    c.by = decodeU16(&b[12]);
    if (c.firstBell < 1 || c.lastBell < c.firstBell || c.lastBell > MaxBells)
        return std::nullopt;
    return c;
}

// Change log blocks (tag 192), one per step, oldest first:
//   0 u8 layout (1), 1 i32 low and 5 i32 high word of the time (seconds since the epoch),
//   9 i32 changes, 13 i32 codes, 17 i32 entries, 21 i32 scheduled, 25 u8 n and n bytes of the
//   command.

constexpr std::uint8_t ChangeLogLayout = 1;
constexpr std::size_t ChangeLogFixedSize = 26;

std::vector<std::uint8_t> encodeChangeLogEntry(const ChangeLogEntry &e)
{
    std::vector<std::uint8_t> out;
    putU8(out, ChangeLogLayout);
    // The time goes through an unsigned value so that the low and high halves round-trip for any
    // i64, including negative ones: 0x100000005 is written as low 5, high 1, and
    // decodeChangeLogEntry joins the two halves the same way.
    const auto when = static_cast<std::uint64_t>(e.when);
    putI32(out, static_cast<std::int32_t>(when & 0xFFFFFFFFU));
    putI32(out, static_cast<std::int32_t>(when >> 32));
    putI32(out, e.changes);
    putI32(out, e.codes);
    putI32(out, e.entries);
    putI32(out, e.scheduled);
    // The command is cut to 255 bytes because its length has one byte.
    const std::size_t n = std::min<std::size_t>(e.command.size(), MaxShortText);
    putU8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), e.command.begin(), e.command.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// The step of a block, or nothing for a block of a later layout or one cut short.
std::optional<ChangeLogEntry> decodeChangeLogEntry(std::span<const std::uint8_t> b)
{
    // The fixed part is 26 bytes, and the command's length in byte 25 must fit inside the block;
    // otherwise the step is dropped and readBlock counts the block as skipped.
    if (b.size() < ChangeLogFixedSize || b[0] != ChangeLogLayout)
        return std::nullopt;
    const std::size_t n = b[25];
    if (b.size() < ChangeLogFixedSize + n)
        return std::nullopt;
    ChangeLogEntry e;
    e.when = static_cast<std::int64_t>(decodeU32(&b[1]) | std::uint64_t{decodeU32(&b[5])} << 32);
    e.changes = decodeI32(&b[9]);
    e.codes = decodeI32(&b[13]);
    e.entries = decodeI32(&b[17]);
    e.scheduled = decodeI32(&b[21]);
    const std::string_view text(reinterpret_cast<const char *>(&b[ChangeLogFixedSize]), n);
    e.command = hasControlCharacters(text) ? cleanText(text) : std::string(text);
    return e;
}

// ---------------------------------------------------------------------------------------------
// Writing

class BlockWriter
{
public:
    // Appends to the caller's vector, which must outlive the writer; it adds no framing of its
    // own, so each caller writes a header and then exactly the bytes that header announces.
    explicit BlockWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

    // The length field has 16 bits, which is why per-code and record blocks announce the size of
    // one record and let the reader multiply, rather than their whole size.
    void header(std::uint16_t tag, std::size_t length)
    {
        putU16(m_out, tag);
        putU16(m_out, static_cast<std::uint16_t>(length));
    }
    void bytes(const std::uint8_t *data, std::size_t n)
    {
        m_out.insert(m_out.end(), data, data + n);
    }
    void u8(std::uint8_t value) { putU8(m_out, value); }
    void u16(std::uint16_t value) { putU16(m_out, value); }
    void i32(std::int32_t value) { putI32(m_out, value); }
    // Goes through a zeroed buffer of 1 + N bytes so that the field always takes its full width in
    // the block.
    template <int N> void pstring(const PString<N> &s)
    {
        std::array<std::uint8_t, 1 + N> buffer{};
        encodePString(buffer.data(), s);
        bytes(buffer.data(), buffer.size());
    }
    // A short text: a length byte and that many characters, cut to `limit`.
    void shortText(std::uint16_t tag, std::string_view text, int limit = MaxShortText)
    {
        const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(limit));
        // The header's length counts the length byte plus the characters actually written, so a
        // text cut to `limit` still frames correctly.
        header(tag, n + 1);
        u8(static_cast<std::uint8_t>(n));
        bytes(reinterpret_cast<const std::uint8_t *>(text.data()), n);
    }

private:
    std::vector<std::uint8_t> &m_out;
};

// The buffer starts zeroed, so any offset not written below reads back as 0. Counts from the data
// set pass through u16Of, while stored header words such as the booking kinds are written as held.
HeaderBytes encodeHeader(const ScheduleData &d, const FileHeaderState &h)
{
    HeaderBytes b{};
    std::uint8_t *p = b.data();
    const StoreCounters &n = d.counters;
    encodeU16(p + hdr::Version, DataFileVersion);
    encodeU16(p + hdr::MaxCodesField, MaxCodes);
    encodeU16(p + hdr::MaxLecturesField, MaxLectures);
    encodeU16(p + hdr::MaxCollectionField, MaxCollectionEntries);
    encodeU16(p + hdr::Release, DataFileRelease);
    std::copy(h.reserved10.begin(), h.reserved10.end(), p + hdr::Reserved10);
    encodeU16(p + hdr::AverageDivider, d.averageDivider);
    encodeU16(p + hdr::WeekAllocations, u16Of(n.weekAllocations));
    encodeU16(p + hdr::WeekBookings, u16Of(n.weekBookings));
    encodeU16(p + hdr::TimetableLectures, u16Of(n.timetableLectures));
    encodeU16(p + hdr::TableBookings, u16Of(n.tableBookings));
    // The lecture-kinds field is the sum of the four lecture counters above it, clamped on its
    // own.
    encodeU16(p + hdr::LectureKinds,
              u16Of(n.weekAllocations + n.weekBookings + n.timetableLectures + n.tableBookings));
    encodeU16(p + hdr::StatisticsEvents, h.statisticsEvents);
    encodeU16(p + hdr::StatisticsResources, h.statisticsResources);
    encodeU16(p + hdr::CodeLengthField, CodeLength);
    encodeU16(p + hdr::NameLengthField, NameLength);
    encodeU16(p + hdr::RecordSizeField, CodeRecordSize);
    encodeU16(p + hdr::CodeCount, u16Of(d.codeCount));
    encodeU16(p + hdr::LectureCount, u16Of(d.lectureCount));
    encodeU16(p + hdr::CollectionEntryCount, u16Of(d.collectionEntryCount));
    encodeU16(p + hdr::CodesWithLectures, u16Of(n.codesWithLectures));
    encodeU16(p + hdr::CollectionCount, u16Of(d.collectionCount));
    encodeU16(p + hdr::TimetableEntries, u16Of(n.timetableEntries));
    encodeU16(p + hdr::TimetabledResources, u16Of(n.timetabledResources));
    encodeU16(p + hdr::LargestTimetable, u16Of(n.largestTimetable));
    // The events and resources fields repeat entry 0 of the counter arrays, which are also written
    // in full at their own offsets below.
    encodeU16(p + hdr::Events, u16Of(n.eventCounters[0]));
    encodeU16(p + hdr::Resources, u16Of(n.resourceCounters[0]));
    // Written in the order weekBits, dayBits, bellBits, weekLimit, dayLimit, bellLimit; readHeader
    // passes the six values to setSlotCoding in that same order.
    const SlotCoding &k = d.coding;
    const int coding[6] = {k.weekBits, k.dayBits, k.bellBits, k.weekLimit, k.dayLimit, k.bellLimit};
    for (int i = 0; i < 6; ++i)
        encodeU16(p + hdr::Coding + 2 * i, u16Of(coding[i]));
    encodeU16(p + hdr::CurrentWeek, u16Of(d.currentWeek));
    encodeU16(p + hdr::EventBookingKind, h.defaultEventBookingKind);
    encodeU16(p + hdr::ResourceBookingKind, h.defaultResourceBookingKind);
    encodeU16(p + hdr::RoomsCategory, u16Of(d.roomsCategory));
    encodeU16(p + hdr::CalendarMode, d.calendarMode);
    encodeU16(p + hdr::BookingsOccupy, h.bookingsCountAsOccupied);
    encodeU16(p + hdr::SubjectsCategory, u16Of(d.subjectsCategory));
    encodeU16(p + hdr::Reserved88, h.reserved88);
    std::copy(h.reserved90.begin(), h.reserved90.end(), p + hdr::Reserved90);
    encodeTimeRange(p + hdr::OptimiseRange, d.optimiseRange);
    encodePString(p + hdr::FileComment, h.fileComment);
    const std::int32_t totals[5] = {n.plannedTotal, n.allocatedTotal, n.scheduledTotal,
                                    n.bookedWeeksTotal, n.tableBookedTotal};
    for (int i = 0; i < 5; ++i)
        encodeI32(p + hdr::Totals + 4 * i, totals[i]);
    std::copy(h.weeklyCategoryLimits.begin(), h.weeklyCategoryLimits.end(), p + hdr::WeeklyLimits);
    for (int i = 0; i < 4; ++i)
        encodeI32(p + hdr::ConflictCounters + 4 * i, h.conflictSourceCounters[i]);
    for (int i = 0; i < 10; ++i) {
        encodeU16(p + hdr::ResourceCounters + 2 * i, u16Of(n.resourceCounters[i]));
        encodeU16(p + hdr::EventCounters + 2 * i, u16Of(n.eventCounters[i]));
    }
    encodeI32(p + hdr::SavedAt, h.savedDay);
    encodeI32(p + hdr::SavedAt + 4, h.savedTicks);
    encodeI32(p + hdr::OpenedAt, h.openedDay);
    encodeI32(p + hdr::OpenedAt + 4, h.openedTicks);
    encodeI32(p + hdr::EditingTime, h.editingDays);
    encodeI32(p + hdr::EditingTime + 4, h.editingTicks);
    std::copy(h.reserved250.begin(), h.reserved250.end(), p + hdr::Reserved250);
    // A data set without a first week date keeps 0, so it reads back without one.
    std::int32_t firstDate = d.firstWeekDate;
    if (firstDate != 0 && firstDate < DayNumberOffset)
        firstDate += DayNumberOffset;
    encodeI32(p + hdr::FirstWeekDate, firstDate);
    encodeTimeRange(p + hdr::CalendarRange, d.calendarRange);
    encodeTimeRange(p + hdr::ScheduleExtent, d.scheduleExtent);
    return b;
}

// Bell b, counted from 1, takes the bytes at (b - 1) * BellNameSize; the decoder uses the same
// positions.
void encodeBellNames(const ScheduleData &d, std::uint8_t *dst)
{
    for (int b = 1; b <= MaxBells; ++b)
        encodePString(dst + (b - 1) * BellNameSize, d.bellNames[b]);
}

void decodeBellNames(ScheduleData &d, const std::uint8_t *src)
{
    for (int b = 1; b <= MaxBells; ++b)
        decodePString(src + (b - 1) * BellNameSize, d.bellNames[b]);
}

void encodeLists(const ScheduleData &d, std::uint8_t *dst)
{
    encodePString(dst, d.eventCategories);
    encodePString(dst + ListFieldSize, d.resourceCategories);
    encodePString(dst + 2 * ListFieldSize, d.bookingKinds);
}

void decodeLists(ScheduleData &d, const std::uint8_t *src)
{
    decodePString(src, d.eventCategories);
    decodePString(src + ListFieldSize, d.resourceCategories);
    decodePString(src + 2 * ListFieldSize, d.bookingKinds);
}

// Week entries are numbered from 0 here. Each record is the name as a length-prefixed field
// followed by one length byte at the end of the record.
void encodeWeekTable(const ScheduleData &d, std::uint8_t *dst)
{
    for (int w = 0; w < WeekTableSize; ++w) {
        encodePString(dst + w * WeekRecordSize, d.weeks[w].name);
        dst[w * WeekRecordSize + 1 + WeekNameLength] = d.weeks[w].length;
    }
}

void decodeWeekTable(ScheduleData &d, const std::uint8_t *src)
{
    for (int w = 0; w < WeekTableSize; ++w) {
        decodePString(src + w * WeekRecordSize, d.weeks[w].name);
        d.weeks[w].length = src[w * WeekRecordSize + 1 + WeekNameLength];
    }
}

void encodeUsageCounters(const ScheduleData &d, std::uint8_t *dst)
{
    for (int i = 0; i < UsageCounterCount; ++i)
        encodeI32(dst + 4 * i, d.usageCounters[i]);
}

void decodeUsageCounters(ScheduleData &d, const std::uint8_t *src)
{
    for (int i = 0; i < UsageCounterCount; ++i)
        d.usageCounters[i] = decodeI32(src + 4 * i);
}

// Both directions go through the same seven-field list, so the order of the prefix is fixed in one
// place for writing and reading.
void encodeRecordPrefix(const CodeRecord &r, std::uint8_t *dst)
{
    const std::uint16_t fields[7] = {r.planned,       r.allocated, r.flags, r.firstLecture,
                                     r.collectionPos, r.scheduled, r.links};
    for (int i = 0; i < 7; ++i)
        encodeU16(dst + 2 * i, fields[i]);
}

void decodeRecordPrefix(CodeRecord &r, const std::uint8_t *src)
{
    std::uint16_t *fields[7] = {&r.planned,       &r.allocated, &r.flags, &r.firstLecture,
                                &r.collectionPos, &r.scheduled, &r.links};
    for (int i = 0; i < 7; ++i)
        *fields[i] = decodeU16(src + 2 * i);
}

// A booking counts as a table booking when its start slot has a nonzero day.
bool isTableBooking(const ScheduleData &d, int i)
{
    return isBookingWord(d.lectureWord[i]) && d.coding.dayOf(d.lectureStart[i]) != 0;
}

// Older readers take the kind of a table booking from bits 12..13 of its word, which are free
// while no code needs them.
std::uint16_t wordForFile(const ScheduleData &d, int i)
{
    // Entry 0 and every word outside table bookings are written as held, and so is every word when
    // the code count exceeds NarrowCodeMask and the bits may belong to the code. Kinds 1 to 3 go
    // into bits 12..13 (kind 2 adds 0x2000); a kind of 0 or above 3 leaves the word unchanged.
    // readLegacyKinds undoes this on reading.
    std::uint16_t word = d.lectureWord[i];
    if (i == 0 || d.codeCount > NarrowCodeMask || !isTableBooking(d, i))
        return word;
    const int kind = d.bookingKind[i] & 0xFF;
    if (kind >= 1 && kind <= 3)
        word = static_cast<std::uint16_t>((word & ~LegacyKindBits) | (kind << 12));
    return word;
}

// Three blocks of n + 1 words each, entry 0 included. For an extract of week W, starts in week W
// or before move to week W, and later starts become 0; ends in week W or after move to week W, and
// earlier ends become 0. Days and bells are kept. Example with W = 3: weeks 1..5 become 3..3;
// weeks 4..6 get start 0; weeks 1..2 get end 0.
void writeLectureBlocks(BlockWriter &w, const ScheduleData &d, int extractWeek)
{
    const int n = d.lectureCount;
    const std::size_t length = static_cast<std::size_t>(n + 1) * 2;
    w.header(TagLectureWords, length);
    for (int i = 0; i <= n; ++i)
        w.u16(wordForFile(d, i));

    const SlotCoding &k = d.coding;
    w.header(TagLectureStarts, length);
    w.u16(d.lectureStart[0]);
    for (int i = 1; i <= n; ++i) {
        const SlotCode s = d.lectureStart[i];
        if (extractWeek <= 0)
            w.u16(s);
        else
            w.u16(k.weekOf(s) <= extractWeek ? k.pack(extractWeek, k.dayOf(s), k.bellOf(s)) : 0);
    }
    w.header(TagLectureEnds, length);
    w.u16(d.lectureEnd[0]);
    for (int i = 1; i <= n; ++i) {
        const SlotCode e = d.lectureEnd[i];
        if (extractWeek <= 0)
            w.u16(e);
        else
            w.u16(k.weekOf(e) >= extractWeek ? k.pack(extractWeek, k.dayOf(e), k.bellOf(e)) : 0);
    }
}

} // namespace

// writeData calls this after setting saved-at and before encoding, so the file holds the tidied,
// recounted data.
void prepareForSaving(ScheduleData &d)
{
    tidyComments(d);
    prepareDataSet(d);
}

// Folds the session into the editing time and makes saved-at the new opened-at, so the next save
// counts only the time since this one. It relies on savedDay and savedTicks already holding the
// moment of the save.
void restartEditingClock(ScheduleData &d)
{
    FileHeaderState &h = d.header;
    accumulateEditingTime(h);
    h.openedDay = h.savedDay;
    h.openedTicks = h.savedTicks;
}

namespace {

// Declared ahead so that the public encoders can call it; the empty log by default gives a file
// with no change log blocks.
std::vector<std::uint8_t> encodeBlocks(const ScheduleData &d, const FileHeaderState &h,
                                       int extractWeek, const ChangeLog &log = {});

} // namespace

std::vector<std::uint8_t> encodeDataFile(const ScheduleData &d, int extractWeek)
{
    // The file holds the editing time up to saved-at; the data set's own clock is restarted by
    // the caller once the file is safely written.
    FileHeaderState h = d.header;
    // Only this copy of the header gets the accumulated time; d keeps its clock until
    // restartEditingClock runs.
    accumulateEditingTime(h);
    return encodeBlocks(d, h, extractWeek);
}

std::vector<std::uint8_t> encodeDataFile(const ScheduleData &d, const ChangeLog &log,
                                         int extractWeek)
{
    FileHeaderState h = d.header;
    accumulateEditingTime(h);
    return encodeBlocks(d, h, extractWeek, log);
}

std::vector<std::uint8_t> encodeDataSnapshot(const ScheduleData &d)
{
    // The clock's fields are no content: two snapshots of the same data differ in nothing.
    FileHeaderState h = d.header;
    h.savedDay = h.savedTicks = 0;
    h.openedDay = h.openedTicks = 0;
    h.editingDays = h.editingTicks = 0;
    return encodeBlocks(d, h, 0);
}

namespace {

// Block order follows the Tag enum, with the variable-count rule, absence, cover and change log
// blocks just before the end block; the reserve is only an estimate of the size.
std::vector<std::uint8_t> encodeBlocks(const ScheduleData &d, const FileHeaderState &h,
                                       int extractWeek, const ChangeLog &log)
{
    std::vector<std::uint8_t> out;
    out.reserve(64 * 1024 + static_cast<std::size_t>(d.codeCount) * 256 +
                static_cast<std::size_t>(d.lectureCount) * 8);
    BlockWriter w(out);

    const HeaderBytes header = encodeHeader(d, h);
    w.header(TagHeader, HeaderSize);
    w.bytes(header.data(), header.size());
    w.shortText(TagDayNames, d.dayNames);

    // One buffer sized for the largest fixed block, the week table, serves the bell names, lists,
    // usage counters and record prefixes in turn, each of which the static_asserts show to be
    // smaller.
    std::array<std::uint8_t, WeekTableBytes> buffer{};
    encodeBellNames(d, buffer.data());
    w.header(TagBellNames, BellNamesSize);
    w.bytes(buffer.data(), BellNamesSize);
    encodeLists(d, buffer.data());
    w.header(TagLists, ListsSize);
    w.bytes(buffer.data(), ListsSize);
    encodeWeekTable(d, buffer.data());
    w.header(TagWeekTable, WeekTableBytes);
    w.bytes(buffer.data(), WeekTableBytes);
    w.header(TagVisibleMasks, MaskBlockSize);
    w.bytes(d.visibleMasks.data(), MaskBlockSize);
    w.header(TagNoTimetableMasks, MaskBlockSize);
    w.bytes(d.noTimetableMasks.data(), MaskBlockSize);
    w.header(TagNoGapsMasks, MaskBlockSize);
    w.bytes(d.noGapsMasks.data(), MaskBlockSize);
    encodeUsageCounters(d, buffer.data());
    w.header(TagUsageCounters, UsageCountersSize);
    w.bytes(buffer.data(), UsageCountersSize);

    // Each per-code block has one header giving the size of one record, followed by codeCount
    // records with no header in between; the reader multiplies the record size by the code count
    // from the header block.
    w.header(TagCodes, CodeFieldSize);
    for (int c = 1; c <= d.codeCount; ++c)
        w.pstring(d.codes[c].code);
    w.header(TagRecords, RecordPrefixSize);
    for (int c = 1; c <= d.codeCount; ++c) {
        encodeRecordPrefix(d.codes[c], buffer.data());
        w.bytes(buffer.data(), RecordPrefixSize);
    }
    w.header(TagColours, ColourSize);
    for (int c = 1; c <= d.codeCount; ++c)
        w.i32(d.codes[c].colour);

    writeLectureBlocks(w, d, extractWeek);
    // The collection, like the lecture blocks, includes entry 0, so it holds collectionEntryCount
    // + 1 words.
    w.header(TagCollection, static_cast<std::size_t>(d.collectionEntryCount + 1) * 2);
    for (int i = 0; i <= d.collectionEntryCount; ++i)
        w.u16(d.collection[i]);
    w.header(TagBookingKinds, static_cast<std::size_t>(d.lectureCount + 1) * 2);
    for (int i = 0; i <= d.lectureCount; ++i)
        w.u16(static_cast<std::uint16_t>(d.bookingKind[i]));
    w.header(TagReserved26, Reserved26Size);
    w.bytes(d.reserved26.data(), Reserved26Size);

    // One name block per code, each with a distinct tag in rising order, so the reader's stop on a
    // name repeated at once is never triggered by this writer.
    for (int c = 1; c <= d.codeCount; ++c)
        w.shortText(static_cast<std::uint16_t>(TagNameBase + c), d.codes[c].name.view());
    for (int i = 1; i <= ReportTitleCount; ++i)
        w.shortText(static_cast<std::uint16_t>(TagFirstReportTitle + i - 1), d.reportTitles[i],
                    ReportTitleLength);
    w.shortText(TagVocabulary, d.vocabulary);
    w.shortText(TagReserved131, d.reserved131);
    w.shortText(TagReserved132, d.reserved132);

    // The assignments block's first six-byte record holds the count, the roles-on switch and 0;
    // the count + 1 records that follow make the size blockSize expects.
    w.header(TagAssignments, AssignmentRecordSize);
    w.u16(u16Of(d.assignmentCount));
    w.u16(d.rolesOn ? 1 : 0);
    w.u16(0);
    for (int i = 1; i <= d.assignmentCount; ++i) {
        const RoleAssignment &a = d.assignments[i];
        w.u16(a.event);
        w.u16(a.resource);
        w.u16(a.role);
    }
    // The roles block's first record carries only the count, padded with zeros to RoleRecordSize.
    w.header(TagRoles, RoleRecordSize);
    w.u16(u16Of(d.roleCount));
    for (int i = 2; i < RoleRecordSize; ++i)
        w.u8(0);
    for (int i = 1; i <= d.roleCount; ++i) {
        const Role &r = d.roles[i];
        w.u16(r.id);
        w.u16(r.uses);
        w.pstring(r.name);
    }
    w.shortText(TagDescription, d.description);

    // The first word of the manual room store is its word count; it is clamped to the store so the
    // block never claims more words than are written.
    const int manualWords = std::clamp<int>(d.manualRooms[0], 0, ManualRoomStoreSize - 1);
    w.header(TagManualRooms, static_cast<std::size_t>(manualWords + 1) * 2);
    w.u16(static_cast<std::uint16_t>(manualWords));
    for (int i = 1; i <= manualWords; ++i)
        w.u16(d.manualRooms[i]);
    w.header(TagManualRoomSettings, ManualRoomSettingsSize);
    w.bytes(d.manualRoomSettings.data(), ManualRoomSettingsSize);

    // Every comment and memo gets its own block of at least one byte, so an empty string is
    // written with a length byte and is not the zero-length comment block that ends reading.
    for (const std::string &comment : d.comments)
        w.shortText(TagComment, comment);
    for (const std::string &memo : d.memos)
        w.shortText(TagMemo, memo);
    for (const Rule &rule : d.rules.list) {
        const std::vector<std::uint8_t> bytes = encodeRule(rule);
        w.header(TagRule, bytes.size());
        w.bytes(bytes.data(), bytes.size());
    }
    for (const Absence &a : d.cover.absences) {
        const std::vector<std::uint8_t> bytes = encodeAbsence(a);
        w.header(TagAbsence, bytes.size());
        w.bytes(bytes.data(), bytes.size());
    }
    for (const CoverAssignment &c : d.cover.assignments) {
        const std::vector<std::uint8_t> bytes = encodeCover(c);
        w.header(TagCover, bytes.size());
        w.bytes(bytes.data(), bytes.size());
    }
    // The newest steps, when there are more than a file keeps.
    const std::size_t first =
        log.size() > MaxChangeLogEntries ? log.size() - MaxChangeLogEntries : 0;
    for (std::size_t i = first; i < log.size(); ++i) {
        const std::vector<std::uint8_t> bytes = encodeChangeLogEntry(log[i]);
        w.header(TagChangeLog, bytes.size());
        w.bytes(bytes.data(), bytes.size());
    }
    w.header(TagEnd, 0);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

class Reader
{
public:
    // Without `log`, change log blocks are counted as skipped; `snapshot` switches off the
    // counting of openings and the repairs in finish.
    Reader(std::span<const std::uint8_t> bytes, ScheduleData &d, DayTime openedAt,
           bool snapshot = false, ChangeLog *log = nullptr)
        : m_bytes(bytes), m_d(d), m_openedAt(openedAt), m_snapshot(snapshot), m_log(log)
    {}

    Result<ReadReport> run();

private:
    std::size_t remaining() const { return m_bytes.size() - m_pos; }
    const std::uint8_t *here() const { return m_bytes.data() + m_pos; }
    // Keeps the first reason: a block cut short that also meets a stop rule was cut first.
    void stopEarly(std::string reason)
    {
        m_report.complete = false;
        if (m_report.reason.empty())
            m_report.reason = std::move(reason);
    }
    // Names the block by tag and by the offset of its header, which m_blockStart holds while the
    // block is read.
    std::string where(int tag) const
    {
        return "block " + std::to_string(tag) + " at offset " + std::to_string(m_blockStart);
    }

    Result<void> readHeader(std::size_t length);
    // Lays the first bytes of the block over the store's encoding; excess bytes are skipped.
    template <typename Encode, typename Decode>
    void overlay(std::size_t length, std::size_t storeSize, Encode encode, Decode decode);
    int readWords(std::size_t length, std::uint16_t *store, int storeSize);
    template <typename T> int readWordsInto(std::size_t length, T &store)
    {
        // Words pass through a u16 buffer and are then cast to the store's element type
        // (bookingKind holds signed values). At most store.size() words are taken.
        std::array<std::uint16_t, LectureStoreSize> words{};
        static_assert(LectureStoreSize >= ManualRoomStoreSize);
        const int n = readWords(length, words.data(), static_cast<int>(store.size()));
        for (int i = 0; i < n; ++i)
            store[i] = static_cast<typename T::value_type>(words[i]);
        return n;
    }
    std::string shortText(std::size_t length, int limit = MaxShortText,
                          bool lineBreaks = false) const;
    // Records of codes 1.. as far as `records` of them are present.
    void readPerCode(int tag, std::size_t recordSize, int records);
    void readLegacyKinds();
    std::size_t oldRecordsSize(std::size_t length) const;
    bool blockFollows(std::size_t size) const;
    static bool hasRecords(int tag);
    Result<std::size_t> blockSize(int tag, std::size_t declared) const;
    Result<bool> readBlock(int tag, std::size_t length, int records);
    bool readName(int nameCode, std::size_t length);
    bool readNote(int tag, std::size_t length);
    void readUsageCounters(std::size_t length);
    void readAssignments(int records);
    void readRoles(int records);
    void renameRepeatedCodes();
    void finish();

    // The bytes are only borrowed; m_pos is the offset of the next unread byte, and every block
    // handler reads at here().
    std::span<const std::uint8_t> m_bytes;
    ScheduleData &m_d;
    DayTime m_openedAt;
    // A snapshot is no opening: its usage counters stay as written, and its stores are taken
    // as they were held, without the repairs an old or foreign file needs.
    bool m_snapshot = false;
    ChangeLog *m_log = nullptr; // where the change log goes; skipped without one
    // The header's counters as written, held apart from d.counters so that a snapshot can get them
    // back after the derived fields are settled.
    StoreCounters m_heldCounters;
    ReadReport m_report;
    std::size_t m_pos = 0;
    std::size_t m_blockStart = 0;
    bool m_headerSeen = false;
    // The previous block's tag, used to stop reading when two manual rooms blocks follow each
    // other.
    int m_previousTag = -1;
    // The code whose name came in the previous block, 0 before any; a repeat of it at once stops
    // the reading.
    int m_previousName = 0;
    // Together with m_memosSeen, makes the first block of each kind clear the list that
    // clearScheduleData left, and the later ones append.
    bool m_commentsSeen = false;
    bool m_memosSeen = false;
    std::vector<CodeId> m_cleanedCodes; // codes that lost control characters, in table order
};

Result<void> Reader::readHeader(std::size_t length)
{
    HeaderBytes b{};
    // A header block shorter than 278 bytes leaves the rest of the copy at 0; bytes beyond 278 are
    // ignored.
    std::copy_n(here(), std::min<std::size_t>(length, HeaderSize), b.begin());
    const std::uint8_t *p = b.data();
    ScheduleData &d = m_d;
    FileHeaderState &h = d.header;

    // The current week is checked before anything is stored, so a header that fails leaves the
    // data set as cleared.
    const int currentWeek = decodeU16(p + hdr::CurrentWeek);
    if (currentWeek > MaxWeeks)
        return fail(Error::Code::Range,
                    "the current week " + std::to_string(currentWeek) + " is beyond 255");

    h.versionRead = decodeU16(p + hdr::Version);
    m_report.versionRead = h.versionRead;
    std::copy_n(p + hdr::Reserved10, h.reserved10.size(), h.reserved10.begin());
    d.averageDivider = decodeU16(p + hdr::AverageDivider);
    h.statisticsEvents = decodeU16(p + hdr::StatisticsEvents);
    h.statisticsResources = decodeU16(p + hdr::StatisticsResources);
    // The code, lecture and collection counts are capped at their stores; the code count also
    // sizes the per-code blocks, which is why the header must come first.
    d.codeCount = std::min<int>(decodeU16(p + hdr::CodeCount), MaxCodes);
    // The counters as the data set held them: a snapshot gives them back as they were, even
    // where the last totals pass covered only some codes.
    StoreCounters &n = m_heldCounters;
    n.weekAllocations = decodeU16(p + hdr::WeekAllocations);
    n.weekBookings = decodeU16(p + hdr::WeekBookings);
    n.timetableLectures = decodeU16(p + hdr::TimetableLectures);
    n.tableBookings = decodeU16(p + hdr::TableBookings);
    n.codesWithLectures = decodeU16(p + hdr::CodesWithLectures);
    n.timetableEntries = decodeU16(p + hdr::TimetableEntries);
    n.timetabledResources = decodeU16(p + hdr::TimetabledResources);
    n.largestTimetable = decodeU16(p + hdr::LargestTimetable);
    std::int32_t *totals[5] = {&n.plannedTotal, &n.allocatedTotal, &n.scheduledTotal,
                               &n.bookedWeeksTotal, &n.tableBookedTotal};
    for (int i = 0; i < 5; ++i)
        *totals[i] = decodeI32(p + hdr::Totals + 4 * i);
    for (int i = 0; i < 10; ++i) {
        n.resourceCounters[i] = decodeU16(p + hdr::ResourceCounters + 2 * i);
        n.eventCounters[i] = decodeU16(p + hdr::EventCounters + 2 * i);
    }
    d.lectureCount = std::min<int>(decodeU16(p + hdr::LectureCount), MaxLectures);
    d.collectionEntryCount =
        std::min<int>(decodeU16(p + hdr::CollectionEntryCount), MaxCollectionEntries);
    // Only these counters go straight into d.counters; the rest wait in m_heldCounters, and for a
    // loaded file the recount in finish rebuilds them.
    d.counters.codesWithLectures = decodeU16(p + hdr::CodesWithLectures);
    d.collectionCount = decodeU16(p + hdr::CollectionCount);
    d.counters.timetableEntries = decodeU16(p + hdr::TimetableEntries);

    int coding[6];
    // The slot coding is applied only when all six values are nonzero; otherwise the coding of the
    // cleared data set stays.
    bool codingSet = true;
    for (int i = 0; i < 6; ++i) {
        coding[i] = decodeU16(p + hdr::Coding + 2 * i);
        codingSet = codingSet && coding[i] != 0;
    }
    if (codingSet)
        setSlotCoding(d, coding[0], coding[1], coding[2], coding[3], coding[4], coding[5]);

    d.currentWeek = currentWeek;
    // Booking kinds are clamped to 1..3: a stored 0 reads as 1 and a stored 7 as 3.
    h.defaultEventBookingKind =
        static_cast<std::uint16_t>(std::clamp<int>(decodeU16(p + hdr::EventBookingKind), 1, 3));
    h.defaultResourceBookingKind =
        static_cast<std::uint16_t>(std::clamp<int>(decodeU16(p + hdr::ResourceBookingKind), 1, 3));
    const int rooms = decodeU16(p + hdr::RoomsCategory);
    // A stored 0 means category 3, and other values are clamped to 1..MaxCategories; the subjects
    // category does the same with 4.
    d.roomsCategory = rooms == 0 ? 3 : std::clamp(rooms, 1, MaxCategories);
    d.calendarMode = decodeU16(p + hdr::CalendarMode);
    h.bookingsCountAsOccupied = decodeU16(p + hdr::BookingsOccupy) != 0 ? 1 : 0;
    const int subjects = decodeU16(p + hdr::SubjectsCategory);
    d.subjectsCategory = subjects == 0 ? 4 : std::clamp(subjects, 1, MaxCategories);
    h.reserved88 = decodeU16(p + hdr::Reserved88);
    std::copy_n(p + hdr::Reserved90, h.reserved90.size(), h.reserved90.begin());
    d.optimiseRange = decodeTimeRange(p + hdr::OptimiseRange);
    decodePString(p + hdr::FileComment, h.fileComment);
    std::copy_n(p + hdr::WeeklyLimits, h.weeklyCategoryLimits.size(),
                h.weeklyCategoryLimits.begin());
    for (int i = 0; i < 4; ++i)
        h.conflictSourceCounters[i] = decodeI32(p + hdr::ConflictCounters + 4 * i);
    h.savedDay = decodeI32(p + hdr::SavedAt);
    h.savedTicks = decodeI32(p + hdr::SavedAt + 4);
    // Opened-at comes from the caller, not from the file, so the editing time counts from this
    // load; a snapshot passes an empty DayTime.
    h.openedDay = m_openedAt.day;
    h.openedTicks = m_openedAt.ticks;
    h.editingDays = decodeI32(p + hdr::EditingTime);
    h.editingTicks = decodeI32(p + hdr::EditingTime + 4);
    std::copy_n(p + hdr::Reserved250, h.reserved250.size(), h.reserved250.begin());
    // Kept as written here; finish subtracts DayNumberOffset from a date above it.
    d.firstWeekDate = decodeI32(p + hdr::FirstWeekDate);
    d.calendarRange = decodeTimeRange(p + hdr::CalendarRange);
    d.scheduleExtent = decodeTimeRange(p + hdr::ScheduleExtent);
    return {};
}

template <typename Encode, typename Decode>
void Reader::overlay(std::size_t length, std::size_t storeSize, Encode encode, Decode decode)
{
    // The buffer is first filled with the store's current encoding, so a short block replaces only
    // its leading bytes and the rest keeps the cleared values. A bell names block of 100 bytes
    // changes the first 100 bytes only, and bytes beyond the store's size are ignored.
    std::vector<std::uint8_t> buffer(storeSize);
    encode(buffer.data());
    std::copy_n(here(), std::min(length, storeSize), buffer.begin());
    decode(buffer.data());
}

// Copies the block's words into entries 0.. of a store; returns the number of entries copied.
int Reader::readWords(std::size_t length, std::uint16_t *store, int storeSize)
{
    // Takes length / 2 whole words, at most storeSize; an odd last byte is ignored.
    const int n = static_cast<int>(std::min<std::size_t>(length / 2, storeSize));
    for (int i = 0; i < n; ++i)
        store[i] = decodeU16(here() + 2 * i);
    return n;
}

// The file's description keeps the line breaks the user typed (CR and LF as written); every
// other control character goes as in any text field.
std::string cleanKeepingLineBreaks(std::string_view text)
{
    // Splits at each CR or LF, cleans the text between them and puts the break back. The `<=` lets
    // a text that ends in a break produce its final empty segment: "a\r\nb" becomes "a", CR, "",
    // LF, "b".
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find_first_of("\r\n", from);
        const std::size_t end = at == std::string_view::npos ? text.size() : at;
        out += cleanText(text.substr(from, end - from));
        if (at == std::string_view::npos)
            break;
        out += text[at];
        from = at + 1;
    }
    return out;
}

std::string Reader::shortText(std::size_t length, int limit, bool lineBreaks) const
{
    // The count is the least of the length byte, the bytes after it and the limit: a length byte
    // of 40 in a 10-byte block gives 9 characters.
    if (length == 0)
        return {};
    const std::size_t n =
        std::min<std::size_t>({here()[0], length - 1, static_cast<std::size_t>(limit)});
    const std::string_view text(reinterpret_cast<const char *>(here() + 1), n);
    if (!hasControlCharacters(text))
        return std::string(text);
    return lineBreaks ? cleanKeepingLineBreaks(text) : cleanText(text);
}

void Reader::readPerCode(int tag, std::size_t recordSize, int records)
{
    ScheduleData &d = m_d;
    const std::uint8_t *p = here();
    // Only codes present in both the header's count and the block are read, so a block cut short
    // leaves later codes as cleared.
    const int last = std::min(d.codeCount, records);
    for (int c = 1; c <= last; ++c, p += recordSize) {
        CodeRecord &r = d.codes[c];
        if (tag == TagCodes) {
            // Length byte, then up to recordSize - 1 characters, cut to the field.
            const std::size_t chars = std::min<std::size_t>(recordSize - 1, CodeLength);
            std::copy_n(p + 1, chars, r.code.chars.begin());
            r.code.length = static_cast<std::uint8_t>(std::min<std::size_t>(p[0], chars));
            if (hasControlCharacters(r.code.view())) {
                cleanField(r.code);
                // Remembered in table order for renameRepeatedCodes, since cleaning can make two
                // codes equal.
                m_cleanedCodes.push_back(static_cast<CodeId>(c));
            }
        } else if (tag == TagRecords) {
            std::array<std::uint8_t, RecordPrefixSize> prefix{};
            // The same overlay idea as Reader::overlay: the current values are encoded first, so a
            // record narrower than 14 bytes changes only its leading fields.
            encodeRecordPrefix(r, prefix.data());
            std::copy_n(p, std::min<std::size_t>(recordSize, RecordPrefixSize), prefix.begin());
            decodeRecordPrefix(r, prefix.data());
        } else if (tag == TagColours) {
            std::array<std::uint8_t, ColourSize> colour{};
            encodeI32(colour.data(), r.colour);
            std::copy_n(p, std::min<std::size_t>(recordSize, ColourSize), colour.begin());
            r.colour = decodeI32(colour.data());
        }
    }
}

// Used only by blockFollows to judge whether a length lands on a block header. Tag 12 counts as
// known, and so does every name tag from 16385 up to 16384 + MaxCodes.
bool isKnownTag(int tag)
{
    if (tag > TagNameBase && tag <= TagNameBase + MaxCodes)
        return true;
    if ((tag >= TagEnd && tag <= TagColours) || (tag >= TagLectureWords && tag <= TagReserved26))
        return true;
    if (tag >= TagFirstReportTitle && tag < TagFirstReportTitle + ReportTitleCount)
        return true;
    switch (tag) {
    case TagVocabulary:
    case TagReserved131:
    case TagReserved132:
    case TagAssignments:
    case TagRoles:
    case TagDescription:
    case TagManualRooms:
    case TagManualRoomSettings:
    case TagComment:
    case TagMemo:
    case TagRule:
    case TagChangeLog:
    case TagAbsence:
    case TagCover:
        return true;
    default:
        return false;
    }
}

// Whether a block header of a known tag starts `size` bytes into the current block.
bool Reader::blockFollows(std::size_t size) const
{
    // The next block's four header bytes must also fit, and its tag must be one the format uses.
    return remaining() >= size + BlockHeaderSize && isKnownTag(decodeU16(here() + size));
}

// Block 12 of older writers is read and dropped. Its length counts its bytes like that of any
// plain block; only when that lands on no block at all while reading the length as a record
// size per code (as blocks 10, 11 and 13 do) lands on one is the block taken as per code.
std::size_t Reader::oldRecordsSize(std::size_t length) const
{
    // With 50 codes and a length of 14: if no known tag starts 14 bytes on but one starts 700
    // bytes on, the block is taken to hold 700 bytes; otherwise it holds 14.
    const std::size_t perCode = length * static_cast<std::size_t>(m_d.codeCount);
    return !blockFollows(length) && blockFollows(perCode) ? perCode : length;
}

// While no code needs bit 12, older writers kept a booking's kind in bits 12..13 of its word.
// The kind moves to bookingKind (unless block 25 gave one) and the word keeps only the code.
void Reader::readLegacyKinds()
{
    // The same code-count test as wordForFile, because above NarrowCodeMask bits 12..13 may belong
    // to the code.
    ScheduleData &d = m_d;
    if (d.codeCount > NarrowCodeMask)
        return;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const std::uint16_t word = d.lectureWord[i];
        if (!isBookingWord(word) || !(word & LegacyKindBits))
            continue;
        // Only the low byte of bookingKind is the kind; a kind from block 25 wins, and the high
        // byte is kept. The word loses its kind bits either way.
        if ((d.bookingKind[i] & 0xFF) == 0)
            d.bookingKind[i] =
                static_cast<std::int16_t>((d.bookingKind[i] & ~0xFF) | ((word >> 12) & 3));
        d.lectureWord[i] = static_cast<std::uint16_t>(word & ~LegacyKindBits);
    }
}

Result<ReadReport> Reader::run()
{
    if (m_bytes.empty())
        return fail(Error::Code::Corrupt, "the file is empty");
    // Stays false until the end block is reached, so a stream that runs out or stops early reports
    // itself incomplete.
    m_report.complete = false;

    while (true) {
        m_blockStart = m_pos;
        // Fewer than four bytes fail the read when no header has come yet; after the header they
        // end it as incomplete.
        if (remaining() < BlockHeaderSize) {
            if (!m_headerSeen)
                return fail(Error::Code::Corrupt, "not a data file: too short for a header");
            stopEarly(remaining() == 0 ? "the file ends without its end block"
                                       : "the file ends inside a block header at offset " +
                                             std::to_string(m_pos));
            break;
        }
        const int tag = decodeU16(here());
        const std::size_t declared = decodeU16(here() + 2);
        m_pos += BlockHeaderSize;
        // Any other first block is not a data file; this test must come before the end-block test
        // so that a stream beginning with tag 0 fails.
        if (!m_headerSeen && tag != TagHeader)
            return fail(Error::Code::Corrupt, "not a data file: it does not begin with a header");
        if (tag == TagEnd) {
            m_report.complete = true;
            break;
        }

        // Fails only for sizes the format rules out, such as a record size of 0 or too many roles;
        // a size past the end of the stream is reported as cut.
        const auto size = blockSize(tag, declared);
        if (!size)
            return std::unexpected(size.error());
        // A block the file cuts short still gives what it holds; reading stops after it.
        const bool cut = remaining() < *size;
        const std::size_t present = std::min(*size, remaining());
        if (cut)
            stopEarly("the file ends inside " + where(tag));
        // Bytes of a plain block; the record size for per-code and record blocks.
        const std::size_t length = hasRecords(tag) ? declared : present;
        const int records = length == 0 ? 0 : static_cast<int>(present / length);

        const auto stop = readBlock(tag, length, records);
        if (!stop)
            return std::unexpected(stop.error());
        // The position advances by the bytes present, not the declared size, so a cut block never
        // moves past the end of the stream.
        m_pos += present;
        ++m_report.blocksRead;
        m_previousTag = tag;
        if (*stop || cut)
            break;
    }

    // Runs on every outcome that did not fail, so a file read only in part is still made
    // consistent.
    finish();
    return m_report;
}

// Per-code blocks (10, 11, 13) and the record blocks (141, 142) declare a record size, not the
// bytes they occupy.
bool Reader::hasRecords(int tag)
{
    return tag == TagCodes || tag == TagRecords || tag == TagColours || tag == TagAssignments ||
           tag == TagRoles;
}

// Bytes the block occupies: its length, times the code count for per-code blocks; the record
// blocks are sized by the count in their first record. Fails on sizes no file can have.
Result<std::size_t> Reader::blockSize(int tag, std::size_t declared) const
{
    // A record size of 0 with codes present would be a block of no bytes; with no codes, a size of
    // 0 is accepted.
    if (tag == TagCodes || tag == TagRecords || tag == TagColours) {
        if (declared == 0 && m_d.codeCount > 0)
            return fail(Error::Code::Corrupt, where(tag) + " has code records of 0 bytes");
        return declared * static_cast<std::size_t>(m_d.codeCount);
    }
    if (tag == TagOldRecords)
        return oldRecordsSize(declared);
    if (tag != TagAssignments && tag != TagRoles)
        return declared;
    const std::size_t expected = tag == TagAssignments ? AssignmentRecordSize : RoleRecordSize;
    if (declared != expected)
        return fail(Error::Code::Corrupt,
                    where(tag) + " has records of " + std::to_string(declared) + " bytes");
    // When the count itself is past the end, one record is returned so that run sees the block as
    // cut.
    if (remaining() < declared)
        return declared;
    const int count = decodeU16(here());
    const int limit = tag == TagAssignments ? MaxAssignments : MaxRoles;
    if (count > limit)
        return fail(Error::Code::Range,
                    where(tag) + " announces " + std::to_string(count) +
                        (tag == TagAssignments ? " role assignments" : " roles") + ", more than " +
                        std::to_string(limit));
    // The first record holds the count, so an assignments block announcing 10 takes 6 × 11 = 66
    // bytes.
    return declared * static_cast<std::size_t>(count + 1);
}

// The name of code n (block 16384 + n). A name repeated at once ends the reading.
bool Reader::readName(int nameCode, std::size_t length)
{
    ScheduleData &d = m_d;
    // A name for a code above the count is not stored, but it still counts for the repeat test
    // below.
    if (nameCode <= d.codeCount)
        d.codes[nameCode].name.assign(shortText(length, NameLength));
    const bool stop = nameCode == m_previousName;
    m_previousName = nameCode;
    if (stop)
        stopEarly("the name of code " + std::to_string(nameCode) + " is repeated in " +
                  where(TagNameBase + nameCode));
    return stop;
}

// A comment or a memo: the first block of each kind replaces the list. An empty comment block
// ends the reading.
bool Reader::readNote(int tag, std::size_t length)
{
    ScheduleData &d = m_d;
    // Refers to whichever list the tag names, so comments and memos share one path.
    bool &seen = tag == TagComment ? m_commentsSeen : m_memosSeen;
    auto &list = tag == TagComment ? d.comments : d.memos;
    if (!seen)
        list.clear();
    seen = true;
    std::string text = shortText(length);
    // Only a text that compares above a single space is kept, so an empty or one-space text is
    // dropped.
    if (compareBytes(text, " ") > 0)
        list.push_back(std::move(text));
    // Only comments stop the reading; an empty memo block goes on.
    const bool stop = tag == TagComment && length == 0;
    if (stop)
        stopEarly("an empty comment block: " + where(tag));
    return stop;
}

// Block 9. A file whose open counter is 0 starts the counters afresh at opened-at; every load
// counts one more opening.
void Reader::readUsageCounters(std::size_t length)
{
    // The overlay runs for snapshots too, so their counters come back as written with no opening
    // counted.
    ScheduleData &d = m_d;
    overlay(
        length, UsageCountersSize, [&](std::uint8_t *b) { encodeUsageCounters(d, b); },
        [&](const std::uint8_t *b) { decodeUsageCounters(d, b); });
    if (m_snapshot)
        return;
    auto &counters = d.usageCounters;
    // An open counter of 0 means the counters never started: every counter is cleared and the
    // start day is set to opened-at's day.
    if (counters[OpenCounter] == 0) {
        counters.fill(0);
        counters[CountersStartedCounter] = m_openedAt.day;
    }
    if (counters[OpenCounter] < std::numeric_limits<std::int32_t>::max())
        ++counters[OpenCounter];
}

// Block 141: the count and the roles-on switch in the first record, then the assignments.
void Reader::readAssignments(int records)
{
    ScheduleData &d = m_d;
    // The first record holds the count and the switch. The count is capped at the records that
    // follow it: a block announcing 10 but cut to 4 records gives 3 assignments.
    if (records == 0)
        return;
    const std::uint8_t *p = here();
    d.assignmentCount = std::min<int>(decodeU16(p), records - 1);
    d.rolesOn = decodeU16(p + 2) != 0;
    for (int i = 1; i <= d.assignmentCount; ++i) {
        p += AssignmentRecordSize;
        d.assignments[i] = {decodeU16(p), decodeU16(p + 2), decodeU16(p + 4)};
    }
}

// Block 142: the count in the first record, then the roles.
void Reader::readRoles(int records)
{
    ScheduleData &d = m_d;
    if (records == 0)
        return;
    const std::uint8_t *p = here();
    // Capped in the same way as the assignments, by the records actually present after the first
    // one.
    d.roleCount = std::min<int>(decodeU16(p), records - 1);
    for (int i = 1; i <= d.roleCount; ++i) {
        p += RoleRecordSize;
        Role &r = d.roles[i];
        r.id = decodeU16(p);
        r.uses = decodeU16(p + 2);
        // The name goes through decodePString, so its length is clamped and its control characters
        // are cleaned.
        decodePString(p + 4, r.name);
    }
}

// Reads the content of one block into its stores; true when reading must stop after it.
Result<bool> Reader::readBlock(int tag, std::size_t length, int records)
{
    ScheduleData &d = m_d;
    if (tag > TagNameBase && tag <= TagNameBase + MaxCodes)
        return readName(tag - TagNameBase, length);
    bool stop = false;
    switch (tag) {
    case TagHeader:
        // A second header is counted as skipped and ignored, so it cannot change the counts that
        // earlier blocks were sized by.
        if (m_headerSeen) {
            ++m_report.blocksSkipped;
            break;
        }
        if (auto ok = readHeader(length); !ok)
            return std::unexpected(ok.error());
        m_headerSeen = true;
        break;
    case TagDayNames:
        d.dayNames = shortText(length);
        break;
    case TagBellNames:
        overlay(
            length, BellNamesSize, [&](std::uint8_t *b) { encodeBellNames(d, b); },
            [&](const std::uint8_t *b) { decodeBellNames(d, b); });
        break;
    case TagLists:
        overlay(
            length, ListsSize, [&](std::uint8_t *b) { encodeLists(d, b); },
            [&](const std::uint8_t *b) { decodeLists(d, b); });
        break;
    case TagWeekTable:
        overlay(
            length, WeekTableBytes, [&](std::uint8_t *b) { encodeWeekTable(d, b); },
            [&](const std::uint8_t *b) { decodeWeekTable(d, b); });
        break;
    case TagVisibleMasks:
    case TagNoTimetableMasks:
    case TagNoGapsMasks: {
        auto &masks = tag == TagVisibleMasks       ? d.visibleMasks
                      : tag == TagNoTimetableMasks ? d.noTimetableMasks
                                                   : d.noGapsMasks;
        // Only the first bytes the block holds, up to the size of the masks, are taken.
        std::copy_n(here(), std::min<std::size_t>(length, masks.size()), masks.begin());
        break;
    }
    case TagUsageCounters:
        readUsageCounters(length);
        break;
    case TagCodes:
    case TagRecords:
    case TagColours:
        readPerCode(tag, length, records);
        break;
    case TagOldRecords:
        ++m_report.blocksSkipped;
        break;
    case TagLectureWords: {
        const int n = readWordsInto(length, d.lectureWord);
        // The header's lecture count can only shrink, to the words present minus entry 0: a count
        // of 100 with 51 words gives 50.
        d.lectureCount = std::min(d.lectureCount, std::max(n - 1, 0));
        break;
    }
    case TagLectureStarts:
        readWordsInto(length, d.lectureStart);
        break;
    case TagLectureEnds:
        readWordsInto(length, d.lectureEnd);
        break;
    case TagBookingKinds:
        readWordsInto(length, d.bookingKind);
        break;
    case TagCollection: {
        const int n = readWordsInto(length, d.collection);
        // Shrinks the collection count the same way, to the words present minus entry 0.
        d.collectionEntryCount = std::min(d.collectionEntryCount, std::max(n - 1, 0));
        break;
    }
    case TagReserved26:
        std::copy_n(here(), std::min<std::size_t>(length, Reserved26Size), d.reserved26.begin());
        break;
    case TagVocabulary:
        d.vocabulary = shortText(length);
        break;
    case TagDescription:
        d.description = shortText(length, MaxShortText, true);
        break;
    case TagAssignments:
        readAssignments(records);
        break;
    case TagRoles:
        readRoles(records);
        break;
    case TagManualRooms: {
        const int n = readWordsInto(length, d.manualRooms);
        // Whole triples only, and only those present in the block.
        const int words = std::min<int>(d.manualRooms[0], std::max(n - 1, 0));
        d.manualRooms[0] = static_cast<std::uint16_t>(words - words % 3);
        // Two manual rooms blocks in a row end the reading after the second.
        stop = m_previousTag == TagManualRooms;
        if (stop)
            stopEarly("the manual rooms are repeated in " + where(tag));
        break;
    }
    case TagManualRoomSettings:
        std::copy_n(here(), std::min<std::size_t>(length, ManualRoomSettingsSize),
                    d.manualRoomSettings.begin());
        break;
    case TagComment:
    case TagMemo:
        stop = readNote(tag, length);
        break;
    case TagRule:
        // A rule that does not decode, or that arrives once MaxRules rules are held, is counted as
        // skipped; absences and cover outcomes follow the same pattern with their own limits.
        if (auto rule = decodeRule({here(), length}); rule && d.rules.list.size() < MaxRules)
            d.rules.list.push_back(std::move(*rule));
        else
            ++m_report.blocksSkipped;
        break;
    case TagAbsence:
        if (auto a = decodeAbsence({here(), length}); a && d.cover.absences.size() < MaxAbsences)
            d.cover.absences.push_back(std::move(*a));
        else
            ++m_report.blocksSkipped;
        break;
    case TagCover:
        if (auto c = decodeCover({here(), length});
            c && d.cover.assignments.size() < MaxCoverAssignments)
            d.cover.assignments.push_back(*c);
        else
            ++m_report.blocksSkipped;
        break;
    case TagChangeLog:
        // Without a log, as in the plain decodeDataFile, every step block is counted as skipped.
        if (auto step = decodeChangeLogEntry({here(), length});
            step && m_log && m_log->size() < MaxChangeLogEntries)
            m_log->push_back(std::move(*step));
        else
            ++m_report.blocksSkipped;
        break;
    default:
        // Tags from TagFirstReportTitle up to the title count map to titles 1 and up; every other
        // tag is only counted as skipped.
        if (tag > TagFirstReportTitle - 1 && tag < TagFirstReportTitle + ReportTitleCount)
            d.reportTitles[tag - TagFirstReportTitle + 1] = shortText(length, ReportTitleLength);
        else
            ++m_report.blocksSkipped; // unknown, or kept only for older readers
        break;
    }
    return stop;
}

// A code that lost control characters may now repeat another code ("T1" and "T1" + BEL both
// read as "T1"), and every lookup by code would find only the first. Codes read as written keep
// their text; a cleaned one that repeats a code gets the first free "~n" suffix, as the text
// exchange gives the codes it cleans, and the report lists it.
void Reader::renameRepeatedCodes()
{
    ScheduleData &d = m_d;
    if (m_cleanedCodes.empty())
        return;
    std::unordered_set<std::string> taken;
    std::vector<bool> cleaned(static_cast<std::size_t>(d.codeCount) + 1, false);
    for (const CodeId c : m_cleanedCodes)
        if (c <= d.codeCount)
            cleaned[static_cast<std::size_t>(c)] = true;
    // Uncleaned codes are taken first, so they always keep their text. Cleaned codes then claim
    // their own text or the first free "~n" in table order, and each claimed text is added to
    // `taken`, so two cleaned codes never collide either.
    for (int c = 1; c <= d.codeCount; ++c)
        if (!cleaned[static_cast<std::size_t>(c)])
            taken.insert(d.codes[c].code.str());
    for (const CodeId c : m_cleanedCodes) {
        if (c > d.codeCount)
            continue;
        const std::string base = d.codes[c].code.str();
        if (base.empty()) // an empty code names nothing; the save drops it
            continue;
        std::string candidate = base;
        for (int k = 1; !taken.insert(candidate).second; ++k) {
            const std::string suffix = "~" + std::to_string(k);
            // The text is shortened so that text plus suffix fits in CodeLength: with base "T1"
            // already taken, the first try is "T1~1".
            candidate = base.substr(0, CodeLength - suffix.size()) + suffix;
        }
        // A cleaned code that repeats nothing keeps its cleaned text and is not reported.
        if (candidate == base)
            continue;
        d.codes[c].code.assign(candidate);
        m_report.codesRenamed.push_back({c, base, candidate});
    }
}

// What every load does after the blocks: counts and stores made consistent, then a recount.
void Reader::finish()
{
    ScheduleData &d = m_d;
    renameRepeatedCodes();
    // Entries above the counts may hold what an oversized block brought along.
    auto clearFrom = [](auto &store, int first) {
        std::fill(store.begin() + first, store.end(),
                  typename std::decay_t<decltype(store)>::value_type{});
    };
    clearFrom(d.lectureWord, d.lectureCount + 1);
    clearFrom(d.lectureStart, d.lectureCount + 1);
    clearFrom(d.lectureEnd, d.lectureCount + 1);
    clearFrom(d.bookingKind, d.lectureCount + 1);
    clearFrom(d.collection, d.collectionEntryCount + 1);
    clearFrom(d.manualRooms, d.manualRooms[0] + 1);

    SlotCoding &k = d.coding;
    // A snapshot skips the legacy kinds, the clamping, the renumbering and prepareDataSet. It
    // takes the stores as they were, restores the held counters after the derived fields are
    // settled, and undoes the date offset.
    if (m_snapshot) {
        setSlotCoding(d, k.weekBits, k.dayBits, k.bellBits, k.weekLimit, k.dayLimit, k.bellLimit);
        settleDerivedFields(d);
        d.counters = m_heldCounters;
        rebuildLists(d);
        if (d.firstWeekDate > DayNumberOffset)
            d.firstWeekDate -= DayNumberOffset;
        d.modified = false;
        return;
    }
    // The legacy kinds are read before prepareDataSet, so that the recount sees bookings with
    // their kinds moved out of the words.
    readLegacyKinds();
    setSlotCoding(d, k.weekBits, k.dayBits, k.bellBits, k.weekLimit, k.dayLimit, k.bellLimit);
    // Each end of the calendar is clamped to 1..limit, with the limit itself clamped to the
    // format's range: with a week limit of 40, an end week of 0 becomes 1 and one of 60 becomes
    // 40.
    d.calendarRange.endWeek = static_cast<std::uint8_t>(
        std::clamp<int>(d.calendarRange.endWeek, 1, std::clamp(k.weekLimit, 1, MaxWeeks)));
    d.calendarRange.endDay = static_cast<std::uint8_t>(
        std::clamp<int>(d.calendarRange.endDay, 1, std::clamp(k.dayLimit, 1, MaxDays)));
    d.calendarRange.endBell = static_cast<std::uint8_t>(
        std::clamp<int>(d.calendarRange.endBell, 1, std::clamp(k.bellLimit, 1, MaxBells)));

    // The recount keeps the optimiser's range inside the calendar from its end; its start comes
    // from the file alone.
    TimeRange &o = d.optimiseRange;
    o.startWeek = static_cast<std::uint8_t>(std::min<int>(o.startWeek, k.weekLimit));
    o.startDay = static_cast<std::uint8_t>(std::min<int>(o.startDay, k.dayLimit));
    o.startBell = static_cast<std::uint8_t>(std::min<int>(o.startBell, k.bellLimit));

    // A rule keeps only the codes the table holds; one left without the codes it needs goes.
    m_report.blocksSkipped +=
        renumberRules(d.rules, [&d](int c) { return validCode(d, c) ? c : 0; });
    m_report.blocksSkipped +=
        renumberCover(d.cover, [&d](int c) { return validCode(d, c) ? c : 0; });

    prepareDataSet(d);
    // The coding is applied once more after prepareDataSet has changed the stores.
    setSlotCoding(d, k.weekBits, k.dayBits, k.bellBits, k.weekLimit, k.dayLimit, k.bellLimit);

    // Every code's link marks are cleared on load.
    for (int c = 1; c <= d.codeCount; ++c)
        d.codes[c].flags &= static_cast<std::uint16_t>(~LinkMarksMask);
    const int weeks = calendarWeeks(d);
    for (int w = 1; w <= weeks; ++w)
        d.weeks[w].name.assign(trimRight(d.weeks[w].name.view()));
    d.counters.largestTimetable = 0;
    auto &settings = d.manualRoomSettings;
    const int lastWeek = std::max(weeks, 1);
    // Setting 4 is clamped to 1..lastWeek, and setting 7 to setting 4..lastWeek, so the second
    // never falls before the first.
    settings[4] = static_cast<std::uint8_t>(std::clamp<int>(settings[4], 1, lastWeek));
    settings[7] = static_cast<std::uint8_t>(std::clamp<int>(settings[7], settings[4], lastWeek));
    normaliseRoles(d);
    // Undoes the offset encodeHeader adds, as the snapshot path does.
    if (d.firstWeekDate > DayNumberOffset)
        d.firstWeekDate -= DayNumberOffset;
    rebuildLists(d);
    d.modified = false;
}

} // namespace

// One line per renamed code, giving the text as read and the text given, in the order the renames
// were made; empty when nothing was renamed.
std::string renamedCodesText(const ReadReport &report)
{
    std::string text;
    for (const ReadReport::CodeRename &r : report.codesRenamed)
        text += "Code \"" + r.read + "\" renamed \"" + r.given +
                "\": control characters dropped from it made it repeat another code.\n";
    return text;
}

Result<ReadReport> decodeDataFile(std::span<const std::uint8_t> bytes, ScheduleData &fresh,
                                  DayTime openedAt)
{
    // The data set is cleared first, so anything the file does not carry keeps its cleared value.
    clearScheduleData(fresh);
    Reader reader(bytes, fresh, openedAt);
    return reader.run();
}

Result<ReadReport> decodeDataFile(std::span<const std::uint8_t> bytes, ScheduleData &fresh,
                                  ChangeLog &log, DayTime openedAt)
{
    clearScheduleData(fresh);
    // The log is cleared too, so a file without steps, or one that fails, leaves it empty.
    log.clear();
    Reader reader(bytes, fresh, openedAt, false, &log);
    return reader.run();
}

Result<ReadReport> decodeDataSnapshot(std::span<const std::uint8_t> bytes, ScheduleData &fresh)
{
    clearScheduleData(fresh);
    // A snapshot has no opening, so opened-at stays empty and the Reader runs in snapshot mode.
    Reader reader(bytes, fresh, {}, true);
    return reader.run();
}

// ---------------------------------------------------------------------------------------------
// Files and the clock

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned day)
{
    // Counts years from March so that leap days fall at the end of the year, in 400-year eras.
    // Worked check for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 584388
    // + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Error ioError(const std::string &what)
{
    return Error{Error::Code::IoError, what + ": " + std::strerror(errno)};
}

// Loops over partial writes and retries when a signal interrupts the call; any other error returns
// false with errno set, which ioError reports.
bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Uses local time, not UTC. The day is counted from 1899-12-30 and then shifted by
// DayNumberOffset, and the seconds since midnight are scaled to ticks: noon gives TicksPerDay / 2.
DayTime currentDayTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t days =
        daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) -
        daysFromCivil(1899, 12, 30);
    const std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return DayTime{static_cast<std::int32_t>(days + DayNumberOffset),
                   static_cast<std::int32_t>(seconds * TicksPerDay / 86400)};
}

// The bytes go to a temporary file in the target's own folder, so the rename stays within one file
// system. That file is flushed and given the target's permission bits (0644 for a new file), then
// renamed over the target. Each failure removes the temporary file and leaves the target as it
// was.
Result<void> writeFileAtomically(const std::string &path, std::span<const std::uint8_t> bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Replacing a link would cut it; replace the file it points at instead.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // mkstemp replaces the trailing XXXXXX in place, which is why the template is a mutable
    // std::string passed by data().
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();

    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::unexpected(ioError("cannot create a temporary file in its folder"));
    auto abandon = [&](const std::string &what) {
        Error e = ioError(what);
        ::close(fd);
        ::unlink(temp.c_str());
        return std::unexpected(std::move(e));
    };
    if (!writeAll(fd, bytes.data(), bytes.size()))
        return abandon("cannot write");
    if (::fsync(fd) != 0)
        return abandon("cannot flush");
    struct stat st
    {
    };
    const mode_t mode =
        ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0644;
    ::fchmod(fd, mode);
    if (::close(fd) != 0) {
        Error e = ioError("cannot close");
        ::unlink(temp.c_str());
        return std::unexpected(std::move(e));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        Error e = ioError("cannot replace the file");
        ::unlink(temp.c_str());
        return std::unexpected(std::move(e));
    }
    // The rename itself is durable only once the folder is flushed.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

namespace {

// Saved-at is set before preparing and encoding, so the file carries it. The clock is restarted
// only after the write succeeds, so a failed save leaves the editing clock and the modified flag
// as they were.
Result<void> writeData(ScheduleData &d, const std::string &path, const ChangeLog &log,
                       int extractWeek)
{
    const DayTime now = currentDayTime();
    d.header.savedDay = now.day;
    d.header.savedTicks = now.ticks;
    prepareForSaving(d);
    const std::vector<std::uint8_t> bytes = encodeDataFile(std::as_const(d), log, extractWeek);
    if (auto ok = writeFileAtomically(path, bytes); !ok)
        return ok;
    // An extract is a copy: the data set keeps its own editing time and modified state.
    if (extractWeek <= 0) {
        restartEditingClock(d);
        d.modified = false;
    }
    return {};
}

Result<std::vector<std::uint8_t>> readWholeFile(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing file gives NotFound, and anything that is not a regular file gives IoError; both
    // checks come before the size is read.
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return fail(Error::Code::NotFound, "no such file");
    if (!fs::is_regular_file(status))
        return fail(Error::Code::IoError, "not a regular file");
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail(Error::Code::IoError, "cannot read: " + ec.message());
    if (size > static_cast<std::uintmax_t>(MaxFileBytes))
        return fail(Error::Code::Corrupt, "not a data file: too large");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(Error::Code::IoError, std::string("cannot open: ") + std::strerror(errno));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrinks between the size check and the read fails here rather than being decoded
    // with zero bytes at the end.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return fail(Error::Code::IoError, "cannot read the whole file");
    return bytes;
}

} // namespace

Result<void> writeDataFile(ScheduleData &d, const std::string &path, int extractWeek)
{
    return writeData(d, path, {}, extractWeek);
}

Result<void> writeDataFile(ScheduleData &d, const std::string &path, const ChangeLog &log,
                           int extractWeek)
{
    return writeData(d, path, log, extractWeek);
}

Result<ReadReport> readDataFile(const std::string &path, ScheduleData &fresh)
{
    auto bytes = readWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    // Opened-at is taken as the moment of this read, so the editing time counts from the load.
    return decodeDataFile(*bytes, fresh, currentDayTime());
}

Result<ReadReport> readDataFile(const std::string &path, ScheduleData &fresh, ChangeLog &log)
{
    // The log is cleared before the file is read, so a read that fails leaves it empty.
    log.clear();
    auto bytes = readWholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return decodeDataFile(*bytes, fresh, log, currentDayTime());
}

} // namespace quivra
