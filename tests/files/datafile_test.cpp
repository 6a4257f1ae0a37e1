/*
 * Tests the binary data file: the encoder and the save steps around it, files built by an
 * independent writer, damaged and hand-made files, and saving to disk. Most tests build a data set
 * with FixtureBuilder or buildInstitution, turn it into bytes with savedBytes and read them back
 * with decodeDataFile. blocksOf walks those bytes so a test can find a block and change its tag,
 * length or payload before reading. Reading takes the moment of opening and records it in the
 * header and in usage counters 62 and 63, so a comparison of a read and resaved file first sets
 * those bytes back.
 */
#include "files/datafile.h"

#include "engine/calendar.h"
#include "engine/codetable.h"
#include "engine/dump.h"
#include "engine/lectures.h"
#include "files/coding.h"
#include "files/textexchange.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace quivra {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Moment used by many tests both as the save time written into headers and as the time of opening
// passed to decodeDataFile.
constexpr DayTime Stamp{740000, 1000};

// ---- tiny helpers ---------------------------------------------------------------------------

// The bytes a save writes, with the steps of writeDataFile around the encoder: the repair
// before, the editing clock restarted after (not for an extract).
Bytes savedBytes(ScheduleData &d, int extractWeek = 0)
{
    // The encoder only reads, so the repair has to come first; the editing clock restarts only for
    // a real save, and an extract (extractWeek above 0) leaves it running.
    prepareForSaving(d);
    Bytes bytes = encodeDataFile(std::as_const(d), extractWeek);
    if (extractWeek <= 0)
        restartEditingClock(d);
    return bytes;
}

// One block as blocksOf finds it; for per-code and record blocks, size differs from the length
// field.
struct BlockAt
{
    int tag = 0;
    int length = 0;       // the length field as written
    std::size_t at = 0;   // offset of the block header
    std::size_t size = 0; // payload bytes that follow the header
};

// Walks the blocks of a well-formed file, sizing per-code and record blocks as the reader does.
std::vector<BlockAt> blocksOf(const Bytes &f)
{
    std::vector<BlockAt> out;
    // The code count is the header field at offset 42, past block 1's 4-byte tag and length.
    // Blocks 10, 11 and 13 hold one record of length bytes per code, so their size is the length
    // times that count.
    const int codes = coding::decodeU16(f.data() + 4 + 42);
    std::size_t at = 0;
    while (at + 4 <= f.size()) {
        BlockAt b{coding::decodeU16(&f[at]), coding::decodeU16(&f[at + 2]), at, 0};
        b.size = static_cast<std::size_t>(b.length);
        if (b.tag == 10 || b.tag == 11 || b.tag == 13)
            b.size *= static_cast<std::size_t>(codes);
        // Blocks 141 and 142 start with a count and are sized as count + 1 records of length
        // bytes, so an empty list (count 0) of length 6 spans 6 bytes.
        if (b.tag == 141 || b.tag == 142)
            b.size *= static_cast<std::size_t>(coding::decodeU16(&f[at + 4]) + 1);
        out.push_back(b);
        // Walking stops at the end block, so bytes after it are never looked at; a truncated file
        // ends the loop once fewer than 4 bytes remain.
        if (b.tag == 0)
            break;
        at += 4 + b.size;
    }
    return out;
}

// Returns the first block with the tag. A missing tag records a test failure and returns a zeroed
// BlockAt, so the caller goes on with offset 0.
BlockAt findBlock(const Bytes &f, int tag)
{
    for (const BlockAt &b : blocksOf(f))
        if (b.tag == tag)
            return b;
    ADD_FAILURE() << "no block " << tag;
    return {};
}

void setU16(Bytes &f, std::size_t at, int value)
{
    coding::encodeU16(&f[at], static_cast<std::uint16_t>(value));
}

// Header field at `offset` inside block 1.
void setHeaderField(Bytes &f, int offset, int value)
{
    // Offsets count from the start of block 1's payload, past its 4-byte tag and length.
    setU16(f, 4 + static_cast<std::size_t>(offset), value);
}

std::int32_t headerI32(const Bytes &f, int offset)
{
    return coding::decodeI32(f.data() + 4 + offset);
}

// A hand-made file: a header with `codeCount` codes, then the given blocks, then the end block.
Bytes handMade(int codeCount, const std::vector<std::pair<int, Bytes>> &blocks,
               int lengthOverride = -1)
{
    // Block 1 has length 278 and a zero-filled header except for the code count. A lengthOverride
    // of 0 or more replaces every block's length field while the payloads stay as given.
    Bytes f;
    coding::putU16(f, 1);
    coding::putU16(f, 278);
    f.resize(4 + 278);
    setHeaderField(f, 42, codeCount);
    for (const auto &[tag, payload] : blocks) {
        coding::putU16(f, static_cast<std::uint16_t>(tag));
        coding::putU16(
            f, static_cast<std::uint16_t>(lengthOverride >= 0 ? lengthOverride : payload.size()));
        f.insert(f.end(), payload.begin(), payload.end());
    }
    coding::putU16(f, 0);
    coding::putU16(f, 0);
    return f;
}

// One count byte, then the characters; the count is a single byte, so callers keep the text under
// 256 characters.
Bytes shortText(std::string_view text)
{
    Bytes b(text.size() + 1);
    b[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), b.begin() + 1);
    return b;
}

// A small institution touching every store the file carries.
void buildInstitution(ScheduleData &d)
{
    FixtureBuilder f(d);
    f.calendar(10, 5, 8).resources('T', {"T1", "T2"}).resources('R', {"R1", "R2"});
    f.resources('G', {"G1"});
    f.event("MATH", {"T1", "R1", "G1"}, 6).event("ART", {"T2", "R2"}, 4);
    f.allocate("MATH", 1, 4, 3).allocate("ART", 2, 3, 2);
    f.place("MATH", 1, 1, 1, 2).place("MATH", 2, 3, 4, 4).place("ART", 2, 2, 5, 6);
    f.book("T2", 1, 4, 1, 2, 3).book("R2", 3, 5, 7, 3);
    f.weekBooking("ART", 6, 7, 1);
    f.manualRoom("MATH", 1, 1, 1, "R1").manualRoom("MATH", 2, 3, 4, "");
    f.role("MATH", "T1", "Lead").role("ART", "T2", "Assistant");
    f.comment("[001102];MATH;Bring calculators").memo("ART", "Needs an easel");
    f.finish();
    // Set after finish, these reach stores the builder does not fill, so the round trip checks
    // them too.
    d.codes[f.id("ART")].colour = 0x00336699;
    d.bellNames[1].assign("8:00-8:45");
    d.weeks[3].name.assign("Easter");
    d.weeks[3].length = 2;
    d.firstWeekDate = 40000;
    d.currentWeek = 2;
    d.reportTitles[2] = "Rooms";
    d.description = "Spring term";
    d.manualRoomSettings[4] = 1; // manual-room weeks 1..10, as any load leaves them
    d.manualRoomSettings[7] = 10;
    d.header.fileComment.assign("draft");
    d.header.editingDays = 3;
    // With opened-at equal to saved-at, the session adds no editing time, so repeated saves give
    // the same header bytes.
    d.header.savedDay = Stamp.day;
    d.header.savedTicks = Stamp.ticks;
    d.header.openedDay = Stamp.day;
    d.header.openedTicks = Stamp.ticks;
}

// ---- writing --------------------------------------------------------------------------------

TEST(DataFileTest, EmptyDataSetWritesTheBlockSequence)
{
    // The lengths of blocks 2 and 121 depend on the texts a new data set holds, so they are
    // computed as one more than each text's size.
    auto d = makeScheduleData();
    const Bytes f = savedBytes(*d);
    const int dayNames = static_cast<int>(d->dayNames.size()) + 1;
    const int vocabulary = static_cast<int>(d->vocabulary.size()) + 1;
    // Tags and length fields in the order a save of an empty data set writes them, ending with the
    // end block; blocks 10, 11 and 13 give per-record lengths.
    const std::vector<std::pair<int, int>> expected = {
        {1, 278},   {2, dayNames}, {3, 360}, {4, 768},          {5, 1792}, {6, 3},   {7, 3},
        {8, 3},     {9, 256},      {10, 16}, {11, 14},          {13, 4},   {21, 2},  {22, 2},
        {23, 2},    {24, 2},       {25, 2},  {26, 40},          {101, 1},  {102, 1}, {103, 1},
        {104, 1},   {105, 1},      {106, 1}, {121, vocabulary}, {131, 1},  {132, 1}, {141, 6},
        {142, 205}, {151, 1},      {161, 2}, {162, 10},         {0, 0}};
    std::vector<std::pair<int, int>> written;
    for (const BlockAt &b : blocksOf(f))
        written.emplace_back(b.tag, b.length);
    EXPECT_EQ(written, expected);
    const BlockAt end = blocksOf(f).back();
    // The end block must be the last 4 bytes, with nothing after it.
    EXPECT_EQ(end.at + 4, f.size());
    EXPECT_EQ(coding::decodeU16(&f[4]), 6149);
    EXPECT_EQ(coding::decodeU16(&f[4 + 8]), 6);
    EXPECT_EQ(coding::decodeU16(&f[4 + 36]), 15);
    EXPECT_EQ(coding::decodeU16(&f[4 + 40]), 235);
}

TEST(DataFileTest, RoundTripIsByteIdenticalExceptTheOpenCounter)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    const Bytes first = savedBytes(*d);
    EXPECT_EQ(headerI32(first, 142), 21); // PLANNED of MATH (15) and ART (6)
    EXPECT_EQ(headerI32(first, 146), 21); // 4 weeks x 3 + 2 weeks x 2 with week 3 counting twice
    EXPECT_EQ(headerI32(first, 150), 5);

    auto loaded = makeScheduleData();
    auto report = decodeDataFile(first, *loaded, Stamp);
    ASSERT_TRUE(report) << report.error().detail;
    EXPECT_TRUE(report->complete) << report->reason;
    EXPECT_EQ(report->versionRead, 6149);
    // A file whose counters never started starts them at the opening day.
    EXPECT_EQ(loaded->usageCounters[62], 1);
    EXPECT_EQ(loaded->usageCounters[63], Stamp.day);

    Bytes second = savedBytes(*loaded);
    ASSERT_EQ(second.size(), first.size());
    // Counters are 4-byte values in block 9, so counter 62 starts 62 × 4 bytes into its payload.
    // Counter 62 and its start day, counter 63, are the only bytes allowed to differ; copying
    // those 8 bytes back must make the two saves identical.
    const std::size_t counter62 = findBlock(first, 9).at + 4 + 62 * 4;
    const std::size_t counter63 = counter62 + 4;
    EXPECT_EQ(coding::decodeI32(&second[counter62]), 1);
    std::copy_n(first.begin() + counter62, 8, second.begin() + counter62);
    // The first save had 0 in counter 63, which reading then filled with the opening day.
    EXPECT_EQ(coding::decodeI32(&first[counter63]), 0);
    EXPECT_EQ(second, first);

    // What was read is the data set that was written, apart from what opening records.
    loaded->header.versionRead = d->header.versionRead;
    loaded->usageCounters[62] = d->usageCounters[62];
    loaded->usageCounters[63] = d->usageCounters[63];
    EXPECT_EQ(dumpScheduleData(*loaded), dumpScheduleData(*d));
}

TEST(DataFileTest, FirstWeekDateIsStoredAsADayNumberAndZeroStaysZero)
{
    // Each pair maps a serial in the data set to the value stored at header offset 254. 0 is
    // stored as 0 instead of being converted, so an unset date stays unset, and saving leaves the
    // data set's own serial unchanged.
    for (const auto &[serial, stored] : {std::pair{40000, 733594}, std::pair{0, 0}}) {
        SCOPED_TRACE(serial);
        auto d = makeScheduleData();
        d->firstWeekDate = serial;
        const Bytes f = savedBytes(*d);
        EXPECT_EQ(headerI32(f, 254), stored);
        EXPECT_EQ(d->firstWeekDate, serial);
        auto loaded = makeScheduleData();
        ASSERT_TRUE(decodeDataFile(f, *loaded));
        EXPECT_EQ(loaded->firstWeekDate, serial);
    }
}

TEST(DataFileTest, EditingTimeAddsTheSessionWithCarryAndRestartsIt)
{
    auto d = makeScheduleData();
    d->header.editingDays = 0;
    d->header.editingTicks = TicksPerDay - 1;
    d->header.openedDay = 100;
    d->header.openedTicks = TicksPerDay - 10;
    d->header.savedDay = 101;
    d->header.savedTicks = 5;
    const Bytes f = savedBytes(*d);
    // Opened 10 ticks before the end of day 100 and saved at tick 5 of day 101, the session adds
    // 15 ticks. Added to TicksPerDay - 1, that gives TicksPerDay + 14, carried as 1 day and 14
    // ticks.
    EXPECT_EQ(headerI32(f, 242), 1);
    EXPECT_EQ(headerI32(f, 246), 14);
    // The save moves opened-at to the save moment, which is why saving again at once adds nothing.
    EXPECT_EQ(d->header.openedDay, 101);
    EXPECT_EQ(d->header.openedTicks, 5);
    // Saving again at once adds nothing.
    const Bytes again = savedBytes(*d);
    EXPECT_EQ(headerI32(again, 242), 1);
    EXPECT_EQ(headerI32(again, 246), 14);
}

TEST(DataFileTest, EncodingReadsTheDataSetAndChangesNothing)
{
    // The repair is a step of its own; the encoder only reads, so encoding twice gives the same
    // bytes and leaves the dump as it was.
    auto d = makeScheduleData();
    buildInstitution(*d);
    prepareForSaving(*d);
    const std::string before = dumpScheduleData(*d);
    // Encoding through a const reference lets the encoder only read the data set.
    const ScheduleData &reader = *d;
    const Bytes first = encodeDataFile(reader);
    EXPECT_EQ(encodeDataFile(reader), first);
    EXPECT_EQ(dumpScheduleData(*d), before);
}

TEST(DataFileTest, EditingTimeOfADataSetNeverOpenedStartsAtItsFirstSave)
{
    // A new or imported data set has no opened-at; its first save must not count the whole
    // calendar up to today as editing.
    auto d = makeScheduleData();
    d->header.editingDays = 2;
    d->header.savedDay = Stamp.day;
    d->header.savedTicks = Stamp.ticks;
    // With no openedDay set, the first save takes the save moment as the session start, adding 0
    // ticks; a save 100 ticks later then counts only those 100.
    const Bytes f = savedBytes(*d);
    EXPECT_EQ(headerI32(f, 242), 2);
    EXPECT_EQ(headerI32(f, 246), 0);
    EXPECT_EQ(d->header.openedDay, Stamp.day);
    d->header.savedTicks = Stamp.ticks + 100;
    EXPECT_EQ(headerI32(savedBytes(*d), 246), 100);
}

// Counts lectures whose word belongs to code c: with table true, those whose start has a nonzero
// day; with table false, those whose start day is 0.
int lecturesOf(ScheduleData &d, int c, bool table)
{
    int n = 0;
    for (int i = 1; i <= d.lectureCount; ++i) {
        if (lectureCode(d, d.lectureWord[i]) == c &&
            (d.coding.dayOf(d.lectureStart[i]) != 0) == table)
            ++n;
    }
    return n;
}

TEST(DataFileTest, ExtractWeekKeepsOnlyLecturesCoveringItMovedIntoIt)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(10, 5, 8).resources('T', {"T1"});
    f.event("E37", {"T1"}, 20).event("E68", {"T1"}, 20);
    // E37 spans weeks 3 to 7 and E68 weeks 6 to 8, so only E37 covers week 5.
    f.allocate("E37", 3, 7, 2).allocate("E68", 6, 8, 1);
    f.finish();
    const int lectures = d->lectureCount;
    // An extract must leave the data set's lecture list as it was.
    const Bytes extract = savedBytes(*d, 5);
    EXPECT_EQ(d->lectureCount, lectures);

    auto loaded = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(extract, *loaded));
    ASSERT_EQ(loaded->lectureCount, 1);
    const LectureView v = unpackLecture(*loaded, 1);
    EXPECT_EQ(lectureCode(*loaded, v.word), f.id("E37"));
    EXPECT_EQ(v.startWeek, 5);
    EXPECT_EQ(v.endWeek, 5);
    EXPECT_EQ(v.count, 2);
}

TEST(DataFileTest, EventWithSixHundredTimetableLecturesSurvives)
{
    auto d = makeScheduleData();
    FixtureBuilder f(*d);
    f.calendar(30, 5, 8).resources('T', {"T1"}).event("BIG", {"T1"}, 600);
    f.allocate("BIG", 1, 30, 20);
    // 30 weeks × 5 days × 4 bells gives the 600 placements, one for each bell.
    for (int w = 1; w <= 30; ++w)
        for (int day = 1; day <= 5; ++day)
            for (int bell = 1; bell <= 4; ++bell)
                f.place("BIG", w, day, bell, bell);
    f.finish();
    ASSERT_EQ(lecturesOf(*d, f.id("BIG"), true), 600);

    auto loaded = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(savedBytes(*d), *loaded));
    EXPECT_EQ(lecturesOf(*loaded, f.id("BIG"), true), 600);
    EXPECT_EQ(loaded->codes[f.id("BIG")].scheduled, 600);
}

// A table booking keeps its kind through a save and a load. While codes fit in 12 bits, the
// word in the file also carries the kind for older readers; beyond that the code needs bit 12.
TEST(DataFileTest, TableBookingKeepsItsKind)
{
    struct Case
    {
        const char *name;
        int codes;
        int resource;
        int kind;
        int fileWord;
    };
    // With 50 codes, the word holds 0x8000, kind 3 shifted to bit 12 and code 40. With 4600 codes,
    // code 4500 needs bits from 12 up, so the word holds only 0x8000 and the code, and the kind
    // lives elsewhere.
    const Case cases[] = {{"narrow", 50, 40, 3, 0x8000 | 3 << 12 | 40},
                          {"wide", 4600, 4500, 2, 0x8000 | 4500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        f.calendar(4, 5, 8);
        for (int i = 1; i <= c.codes; ++i)
            f.resources('R', {"R" + std::to_string(i)});
        const std::string resource = "R" + std::to_string(c.resource);
        f.book(resource, 2, 3, 4, c.kind);
        setLectureCodeMask(*d);
        f.finish();

        const Bytes file = savedBytes(*d);
        const BlockAt words = findBlock(file, 21);
        ASSERT_EQ(words.length, 4);
        // Lecture numbers start at 1, so the first lecture's word follows entry 0, 6 bytes into
        // the block.
        EXPECT_EQ(coding::decodeU16(&file[words.at + 6]), c.fileWord);

        auto loaded = makeScheduleData();
        ASSERT_TRUE(decodeDataFile(file, *loaded));
        ASSERT_EQ(loaded->lectureCount, 1);
        EXPECT_EQ(lectureCode(*loaded, loaded->lectureWord[1]), c.resource);
        EXPECT_EQ(loaded->lectureWord[1] & 0x2000, 0);
        EXPECT_EQ(loaded->bookingKind[1] & 0xFF, c.kind);

        // A file from an older writer without block 25 still gives the kind from the word.
        if (c.fileWord & LegacyKindBits && c.codes <= NarrowCodeMask) {
            Bytes old = file;
            // Tag 999 is one the reader skips as unknown, which hides block 25, so the kind has to
            // come from the word's bits.
            setU16(old, findBlock(old, 25).at, 999);
            auto fromOld = makeScheduleData();
            ASSERT_TRUE(decodeDataFile(old, *fromOld));
            EXPECT_EQ(lectureCode(*fromOld, fromOld->lectureWord[1]), c.resource);
            EXPECT_EQ(fromOld->bookingKind[1] & 0xFF, c.kind);
        }
    }
}

// ---- files of an independent writer ---------------------------------------------------------
//
// tests/files/make_qvf_fixtures.py builds these files byte by byte from the documented layout,
// without our code, so a misreading on either side shows up here.

Bytes fixtureFile(const std::string &name)
{
    // Fixtures are found next to this source file through __FILE__, so the source tree must be
    // present where the tests run.
    const fs::path path = fs::path(__FILE__).parent_path() / "data" / "qvf" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << path;
    // A missing fixture records a failure and gives no bytes.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The moment the independent institution was saved; opening it then adds no editing time.
constexpr DayTime InstitutionSaved{738600, 100000};

// One lecture flattened into code, word flags, start and end week/day/bell and kind, so a whole
// lecture list compares in one EXPECT_EQ.
struct LectureRow
{
    int code;
    std::uint16_t bits; // word bits above the code part
    int startWeek, startDay, startBell, endWeek, endDay, endBell;
    int kind;

    friend bool operator==(const LectureRow &, const LectureRow &) = default;
};

std::vector<LectureRow> lectureRows(const ScheduleData &d)
{
    std::vector<LectureRow> rows;
    const SlotCoding &k = d.coding;
    for (int i = 1; i <= d.lectureCount; ++i) {
        const std::uint16_t w = d.lectureWord[i];
        const SlotCode s = d.lectureStart[i];
        const SlotCode e = d.lectureEnd[i];
        // The word's code part is masked off with lectureCodeMask so that only its flag bits are
        // compared; the kind is the low byte of bookingKind.
        rows.push_back({lectureCode(d, w), static_cast<std::uint16_t>(w & ~d.lectureCodeMask),
                        k.weekOf(s), k.dayOf(s), k.bellOf(s), k.weekOf(e), k.dayOf(e), k.bellOf(e),
                        d.bookingKind[i] & 0xFF});
    }
    return rows;
}

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to print rows in failure
// messages.
void PrintTo(const LectureRow &r, std::ostream *os)
{
    *os << "{code " << r.code << " bits " << std::hex << r.bits << std::dec << " " << r.startWeek
        << "/" << r.startDay << "/" << r.startBell << ".." << r.endWeek << "/" << r.endDay << "/"
        << r.endBell << " kind " << r.kind << "}";
}

std::vector<std::uint16_t> collectionEntries(const ScheduleData &d)
{
    // Entry 0 is not part of the list; entries 1 to collectionEntryCount are copied.
    return {d.collection.begin() + 1, d.collection.begin() + 1 + d.collectionEntryCount};
}

struct RecordRow
{
    std::string code, name;
    int planned, allocated, flags, firstLecture, collectionPos, scheduled, links;
    std::int32_t colour;

    friend bool operator==(const RecordRow &, const RecordRow &) = default;
};

// Codes are numbered from 1 to codeCount.
std::vector<RecordRow> recordRows(const ScheduleData &d)
{
    std::vector<RecordRow> rows;
    for (int c = 1; c <= d.codeCount; ++c) {
        const CodeRecord &r = d.codes[c];
        rows.push_back({r.code.str(), r.name.str(), r.planned, r.allocated, r.flags, r.firstLecture,
                        r.collectionPos, r.scheduled, r.links, r.colour});
    }
    return rows;
}

void PrintTo(const RecordRow &r, std::ostream *os)
{
    *os << "{" << r.code << " '" << r.name << "' " << r.planned << "/" << r.allocated << " flags "
        << std::hex << r.flags << std::dec << " first " << r.firstLecture << " pos "
        << r.collectionPos << " sched " << r.scheduled << " links " << r.links << " colour "
        << r.colour << "}";
}

TEST(DataFileFixtureTest, IndependentInstitutionLoadsFieldByField)
{
    const Bytes file = fixtureFile("institution.qvf");
    auto d = makeScheduleData();
    auto report = decodeDataFile(file, *d, InstitutionSaved);
    ASSERT_TRUE(report) << report.error().detail;
    EXPECT_TRUE(report->complete) << report->reason;
    EXPECT_EQ(report->versionRead, 6149);

    const std::vector<RecordRow> records = {
        {"T1", "Ann Teacher", 13, 10, 0x0100, 1, 0, 2, 2, 0},
        {"R1", "Room 1 #30", 10, 8, 0x0220, 0, 0, 2, 1, 0},
        {"MATH", "Mathematics", 10, 8, 0x4080, 2, 1, 2, 2, 0x00336699},
        {"ART", "Art", 3, 2, 0xC100, 4, 4, 0, 1, -1},
    };
    EXPECT_EQ(recordRows(*d), records);
    EXPECT_EQ(d->lectureCodeMask, NarrowCodeMask);

    const std::vector<LectureRow> lectures = {
        {1, LectureBookingBit, 1, 4, 1, 1, 4, 2, 2},
        {3, LectureEventBit, 1, 0, 0, 3, 0, 2, 0},
        {3, LectureEventBit, 1, 1, 1, 1, 1, 2, 0},
        {4, LectureEventBit, 2, 0, 0, 2, 0, 1, 0},
        {4, LectureEventBit | LectureBookingBit, 4, 0, 0, 4, 0, 1, 0},
    };
    EXPECT_EQ(lectureRows(*d), lectures);
    // Each collection starts with its event's code marked by CollectionMarkerBit, followed by its
    // resources: MATH (3) with T1 (1) and R1 (2), then ART (4) with T1.
    EXPECT_EQ(collectionEntries(*d), (std::vector<std::uint16_t>{3 | CollectionMarkerBit, 1, 2,
                                                                 4 | CollectionMarkerBit, 1}));
    EXPECT_EQ(d->collectionCount, 2);
    EXPECT_EQ(d->manualRooms[0], 3);
    EXPECT_EQ((std::array{d->manualRooms[1], d->manualRooms[2], d->manualRooms[3]}),
              (std::array<std::uint16_t, 3>{289, 3, 2}));
    EXPECT_EQ(d->manualRoomSettings,
              (std::array<std::uint8_t, 10>{0, 0, 0, 0, 1, 0x11, 0, 4, 0, 0}));

    ASSERT_EQ(d->roleCount, 1);
    EXPECT_EQ(d->roles[1].name.view(), "Lead");
    EXPECT_EQ(d->roles[1].uses, 1);
    ASSERT_EQ(d->assignmentCount, 1);
    EXPECT_EQ(d->assignments[1].event, 3);
    EXPECT_EQ(d->assignments[1].resource, 1);
    EXPECT_EQ(d->assignments[1].role, 1);
    EXPECT_TRUE(d->rolesOn);
    EXPECT_EQ(d->comments, std::vector<std::string>{"[001101];MATH;Bring calculators"});
    EXPECT_EQ(d->memos, std::vector<std::string>{"ART;Needs an easel"});

    // Calendar.
    EXPECT_EQ(d->coding.weekBits, 8);
    EXPECT_EQ(d->coding.bellLimit, 30);
    EXPECT_EQ(d->calendarRange, (TimeRange{0, 0, 1, 1, 1, 4, 5, 6}));
    EXPECT_EQ(d->optimiseRange, (TimeRange{2, 1, 1, 1, 1, 4, 5, 6}));
    EXPECT_EQ(d->scheduleExtent, (TimeRange{2, 2, 1, 1, 1, 4, 4, 2}));
    EXPECT_EQ(d->firstWeekDate, 45000);
    EXPECT_EQ(d->calendarMode, 2);
    EXPECT_EQ(d->currentWeek, 2);
    EXPECT_EQ(d->averageDivider, 4);
    EXPECT_EQ(d->weeks[2].name.view(), "Hol");
    EXPECT_EQ(d->weeks[2].length, 2);
    EXPECT_EQ(d->weeks[3].name.view(), "W3");
    EXPECT_EQ(d->weeks[200].name.view(), "[200]");
    EXPECT_EQ(d->dayNames, "Monday$Tuesday$Wednesday$Thursday$Friday$Saturday$Sunday$");
    EXPECT_EQ(d->bellNames[1].view(), "8:00-8:45");
    EXPECT_EQ(d->bellNames[2].view(), "9:00-9:45");
    EXPECT_EQ(d->bellNames[2].chars[9], 'X'); // bytes after the text are kept as found
    EXPECT_TRUE(d->bellNames[3].empty());

    // Categories, masks and texts.
    EXPECT_EQ(d->resourceCategories.view(), "G:Groups$T:Teachers$R:Rooms$");
    EXPECT_EQ(d->bookingKinds.view(), "/////$Free$Other$/////$Meeting$Other$");
    EXPECT_EQ(d->noGapsMasks, (std::array<std::uint8_t, 3>{0, 0x08, 0}));
    EXPECT_EQ(d->roomsCategory, 3);
    EXPECT_EQ(d->subjectsCategory, 4);
    EXPECT_EQ(d->reportTitles[1], "Timetables");
    EXPECT_EQ(d->reportTitles[3], "Rooms");
    EXPECT_EQ(d->description, "Spring term");
    EXPECT_TRUE(d->reserved131.empty()); // a reserved text readers ignore
    EXPECT_EQ(d->reserved26[0], 1);
    EXPECT_EQ(d->reserved26[39], 40);

    // Counters and header state.
    EXPECT_EQ(d->usageCounters[10], 7);
    EXPECT_EQ(d->usageCounters[62], 6); // opened once more
    EXPECT_EQ(d->usageCounters[63], 738000);
    const FileHeaderState &h = d->header;
    EXPECT_EQ(h.reserved10, (std::array<std::uint8_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(h.reserved88, 0x1234);
    EXPECT_EQ(h.reserved90, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
    EXPECT_EQ(h.reserved250, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
    EXPECT_EQ(h.statisticsEvents, 7);
    EXPECT_EQ(h.statisticsResources, 8);
    EXPECT_EQ(h.defaultEventBookingKind, 1);
    EXPECT_EQ(h.defaultResourceBookingKind, 2);
    EXPECT_EQ(h.bookingsCountAsOccupied, 1);
    EXPECT_EQ(h.fileComment.view(), "draft");
    EXPECT_EQ(h.weeklyCategoryLimits[1], 5);
    EXPECT_EQ(h.weeklyCategoryLimits[7], 9);
    EXPECT_EQ(h.conflictSourceCounters[0], 3 << 16 | 12345);
    EXPECT_EQ(h.savedDay, 738600);
    EXPECT_EQ(h.savedTicks, 100000);
    // Opened-at is the moment given to the reader, not what the file held.
    EXPECT_EQ(h.openedDay, InstitutionSaved.day);
    EXPECT_EQ(h.editingDays, 3);
    EXPECT_EQ(h.editingTicks, 1000);
    // A freshly read data set counts as unmodified.
    EXPECT_FALSE(d->modified);
}

// Given what it read, our writer writes the independent file again, byte for byte, apart from
// what the format itself says changes between an open and the next save.
TEST(DataFileFixtureTest, OurWriterRewritesTheIndependentInstitution)
{
    const Bytes theirs = fixtureFile("institution.qvf");
    auto d = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(theirs, *d, InstitutionSaved));
    const Bytes ours = savedBytes(*d);

    // Blocks are compared in order by payload; only the expected differences are patched into the
    // independent file's payload before the comparison.
    const std::vector<BlockAt> a = blocksOf(theirs);
    const std::vector<BlockAt> b = blocksOf(ours);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(a[i].tag));
        ASSERT_EQ(b[i].tag, a[i].tag);
        Bytes expected(theirs.begin() + a[i].at + 4, theirs.begin() + a[i].at + 4 + a[i].size);
        const Bytes written(ours.begin() + b[i].at + 4, ours.begin() + b[i].at + 4 + b[i].size);
        switch (a[i].tag) {
        case 1:
            // Opened-at is the moment of this open, not of the one before.
            coding::encodeI32(&expected[234], InstitutionSaved.day);
            coding::encodeI32(&expected[238], InstitutionSaved.ticks);
            break;
        case 9:
            // The open counter counts this open.
            coding::encodeI32(&expected[62 * 4], 6);
            break;
        case 131:
            // A reserved text that readers ignore, so it is written empty.
            expected = {0};
            break;
        default:
            break;
        }
        // Block 131 is written as a single zero count byte, so its length becomes 1.
        EXPECT_EQ(b[i].length, a[i].tag == 131 ? 1 : a[i].length);
        EXPECT_EQ(written, expected);
    }
}

TEST(DataFileFixtureTest, OlderFileLoadsWithKindsFromTheLectureWords)
{
    const Bytes file = fixtureFile("old_style.qvf");
    auto d = makeScheduleData();
    auto report = decodeDataFile(file, *d, Stamp);
    ASSERT_TRUE(report) << report.error().detail;
    EXPECT_TRUE(report->complete) << report->reason;
    EXPECT_EQ(report->versionRead, 5 * 1024 + 3);

    // 12-byte records leave LINKS to the recount, which counts the collections.
    const std::vector<RecordRow> records = {
        {"T1", "Old Teacher", 0, 0, 0x0100, 1, 0, 0, 1, 0},
        {"R1", "Old Room", 0, 0, 0x0200, 0, 0, 0, 1, 0},
        {"E1", "Old Event", 6, 6, 0x4080, 3, 1, 2, 2, 0},
    };
    EXPECT_EQ(recordRows(*d), records);
    // The kinds come out of the words; a resource's plain timetable entry is a booking; a
    // booking without a kind and the event bit of an event's entry are put right.
    const std::vector<LectureRow> lectures = {
        {1, LectureBookingBit, 1, 2, 3, 1, 2, 4, 2},
        {1, LectureBookingBit, 2, 1, 1, 2, 1, 1, 3},
        {3, LectureEventBit, 1, 0, 0, 3, 0, 2, 0},
        {3, LectureEventBit, 1, 1, 1, 1, 1, 2, 0},
    };
    EXPECT_EQ(lectureRows(*d), lectures);

    // Missing blocks and an all-zero coding leave the defaults of a new data set.
    const SlotCoding defaults;
    EXPECT_EQ(d->coding.weekBits, defaults.weekBits);
    EXPECT_EQ(d->coding.bellLimit, defaults.bellLimit);
    EXPECT_EQ(d->roleCount, 0);
    EXPECT_EQ(d->assignmentCount, 0);
    EXPECT_TRUE(d->rolesOn);
    EXPECT_EQ(d->manualRooms[0], 0);
    EXPECT_TRUE(d->comments.empty());
    EXPECT_TRUE(d->memos.empty());
    EXPECT_EQ(d->roomsCategory, 3);
    EXPECT_EQ(d->subjectsCategory, 4);
    EXPECT_EQ(d->header.defaultEventBookingKind, 1);
    EXPECT_EQ(d->firstWeekDate, 0);
    EXPECT_EQ(d->description, "From an old version");
    // Counters that never started start now.
    EXPECT_EQ(d->usageCounters[5], 0);
    EXPECT_EQ(d->usageCounters[62], 1);
    EXPECT_EQ(d->usageCounters[63], Stamp.day);

    // Saved again, the kinds go to block 25 and stay mirrored in the words.
    const Bytes saved = savedBytes(*d);
    const BlockAt kinds = findBlock(saved, 25);
    // Four lectures plus entry 0 give 5 two-byte kinds, 10 bytes; lectures 1 and 2 carry kinds 2
    // and 3.
    ASSERT_EQ(kinds.length, 10);
    EXPECT_EQ(coding::decodeU16(&saved[kinds.at + 6]), 2);
    EXPECT_EQ(coding::decodeU16(&saved[kinds.at + 8]), 3);
    const BlockAt words = findBlock(saved, 21);
    // Lecture 2's word mirrors kind 3 at bit 12 next to code 1.
    EXPECT_EQ(coding::decodeU16(&saved[words.at + 8]), 0x8000 | 3 << 12 | 1);

    // Read back and saved again, the file is the same bytes but for the open counter.
    auto again = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(saved, *again, Stamp));
    EXPECT_EQ(lectureRows(*again), lectures);
    Bytes resaved = savedBytes(*again);
    ASSERT_EQ(resaved.size(), saved.size());
    const std::size_t counter62 = findBlock(saved, 9).at + 4 + 62 * 4;
    // Only counter 62 changes now, to 2, because counter 63 was already set by the first read; so
    // just 4 bytes are copied back.
    EXPECT_EQ(coding::decodeI32(&resaved[counter62]), 2);
    std::copy_n(saved.begin() + counter62, 4, resaved.begin() + counter62);
    EXPECT_EQ(resaved, saved);
}

TEST(DataFileFixtureTest, UnknownTagsAreSkippedAndARepeatedNameEndsReading)
{
    const Bytes file = fixtureFile("unknown_tags.qvf");
    auto d = makeScheduleData();
    auto report = decodeDataFile(file, *d, Stamp);
    ASSERT_TRUE(report) << report.error().detail;
    // A repeated name ends reading: what came before is kept, and the report says it is
    // incomplete.
    EXPECT_FALSE(report->complete);
    EXPECT_NE(report->reason.find("repeated"), std::string::npos) << report->reason;

    // The single-space code is gone and the event moved down to take its place.
    const std::vector<RecordRow> records = {
        {"LONGCODE-ABCDEF", "Long one", 0, 0, 0x0100, 0, 0, 0, 1, 0},
        {"E1", "Event again", 2, 2, 0x4080, 1, 1, 0, 1, 0},
    };
    EXPECT_EQ(recordRows(*d), records);
    EXPECT_EQ(lectureRows(*d),
              (std::vector<LectureRow>{{2, LectureEventBit, 1, 0, 0, 2, 0, 1, 0}}));
    EXPECT_EQ(collectionEntries(*d), (std::vector<std::uint16_t>{2 | CollectionMarkerBit, 1}));
    EXPECT_EQ(d->comments, std::vector<std::string>{"[000000];;kept"});
    EXPECT_EQ(d->reportTitles[2], std::string(40, 'T'));
    EXPECT_EQ(d->description, "Desc!");
    EXPECT_TRUE(d->memos.empty()); // after the stop
}

// ---- reading damaged files ------------------------------------------------------------------

TEST(DataFileTest, ControlCharactersInTextFieldsAreDroppedOnReading)
{
    // Bytes another writer left in texts: read, every field is clean, and what is then written
    // reads back as written.
    auto d = makeScheduleData();
    buildInstitution(*d);
    // A NUL cannot come through a string literal into assign, so it is built as a one-character
    // std::string.
    const std::string nul(1, '\0');
    d->codes[1].name.assign("Ab" + nul + "c\x1A");
    d->codes[2].code.assign("T\t2");
    d->bellNames[1].assign("8:00\r\n8:45");
    d->reportTitles[2] = "Ro\noms";
    d->comments[0] += "\x03";
    d->description = "Spring\tterm";
    auto loaded = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(savedBytes(*d), *loaded));
    // On reading, tabs and line breaks become a single space (CR LF gives one), and other control
    // characters such as NUL, 0x1A and 0x03 are dropped.
    EXPECT_EQ(loaded->codes[1].name.view(), "Abc");
    EXPECT_EQ(loaded->codes[2].code.view(), "T 2");
    EXPECT_EQ(loaded->bellNames[1].view(), "8:00 8:45");
    EXPECT_EQ(loaded->reportTitles[2], "Ro oms");
    EXPECT_EQ(loaded->comments[0], "[001102];MATH;Bring calculators");
    EXPECT_EQ(loaded->description, "Spring term");
    const std::string read = dumpScheduleData(*loaded);
    auto again = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(savedBytes(*loaded), *again));
    again->usageCounters = loaded->usageCounters; // each read counts one more opening
    EXPECT_EQ(dumpScheduleData(*again), read);
}

// The bytes a second save writes after loading `first`, with the opening counters (the one
// thing a load changes) set back to those of `first`.
Bytes savedAgainApartFromOpening(const Bytes &first)
{
    auto loaded = makeScheduleData();
    auto report = decodeDataFile(first, *loaded, Stamp);
    EXPECT_TRUE(report && report->complete);
    Bytes second = savedBytes(*loaded);
    // A different size is returned unpatched, so the caller's comparison fails and shows it.
    if (second.size() != first.size())
        return second;
    // The 8 bytes are counters 62 and 63.
    const std::size_t counters = findBlock(first, 9).at + 4 + 62 * 4;
    std::copy_n(first.begin() + counters, 8, second.begin() + counters);
    return second;
}

TEST(DataFileTest, DescriptionKeepsItsLineBreaksThroughLoadAndSave)
{
    struct Case
    {
        const char *name;
        std::string written;
        std::string read;
    };
    // The description keeps CR, LF and CR LF as written, while a tab still becomes a space and BEL
    // is dropped.
    const Case cases[] = {
        {"CR LF", "Spring term\r\nRooms in block B\r\n", "Spring term\r\nRooms in block B\r\n"},
        {"LF and a blank line", "Line one\n\nLine three", "Line one\n\nLine three"},
        {"lone CR", "Line one\rLine two", "Line one\rLine two"},
        {"other controls still go", "Tab\there\x07\r\nbell", "Tab here\r\nbell"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeScheduleData();
        buildInstitution(*d);
        d->description = c.written;
        const Bytes written = savedBytes(*d);
        auto loaded = makeScheduleData();
        ASSERT_TRUE(decodeDataFile(written, *loaded, Stamp));
        EXPECT_EQ(loaded->description, c.read);
        // Only descriptions read back unchanged must also save back to the same bytes.
        if (c.read == c.written) {
            EXPECT_EQ(savedAgainApartFromOpening(written), written);
        }
    }
}

TEST(DataFileTest, CodesThatControlCharactersMadeEqualAreRenamedAndReported)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> written; // resource codes as the file holds them
        std::vector<std::string> read;
        std::vector<std::pair<std::string, std::string>> renamed;
    };
    // The code that lost control characters is the one renamed, with the lowest free ~n suffix,
    // whether it comes first or last. At full length the base is cut so the result fits the
    // 15-character field: "ABCDEFGHIJKLMN" plus "~1" would be 16, so "N" goes.
    const std::vector<Case> cases = {
        {"later code cleaned", {"T1", "T1\x07"}, {"T1", "T1~1"}, {{"T1", "T1~1"}}},
        {"earlier code cleaned", {"T1\x07", "T1"}, {"T1~1", "T1"}, {{"T1", "T1~1"}}},
        {"two cleaned",
         {"T1\x01", "T1\x02", "T1"},
         {"T1~1", "T1~2", "T1"},
         {{"T1", "T1~1"}, {"T1", "T1~2"}}},
        {"suffix already taken",
         {"T1", "T1~1", "\x1BT1"},
         {"T1", "T1~1", "T1~2"},
         {{"T1", "T1~2"}}},
        {"full length",
         {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLM\x7FN"},
         {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLM~1"},
         {{"ABCDEFGHIJKLMN", "ABCDEFGHIJKLM~1"}}},
        {"cleaning alone", {"T1\x07", "T2"}, {"T1", "T2"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeScheduleData();
        FixtureBuilder f(*d);
        std::vector<std::string> placeholders;
        for (std::size_t i = 0; i < c.written.size(); ++i)
            placeholders.push_back("X" + std::to_string(i));
        // Placeholder codes are created and overwritten with the raw texts only after finish, so
        // the builder never handles control characters; a third text adds X2.
        f.calendar(2, 5, 6).resources('T', {"X0", "X1"});
        if (c.written.size() > 2)
            f.resources('T', {"X2"});
        // MATH links X0 and X1 and is placed once for bells 1 to 2; its scheduled count of 2 must
        // survive any renaming.
        f.event("MATH", {"X0", "X1"}, 2).allocate("MATH", 1, 1, 2).place("MATH", 1, 1, 1, 2);
        f.finish();
        std::vector<CodeId> ids;
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            ids.push_back(f.id(placeholders[i]));
            d->codes[ids.back()].code.assign(c.written[i]);
        }
        const CodeId math = f.id("MATH");

        auto loaded = makeScheduleData();
        auto report = decodeDataFile(savedBytes(*d), *loaded, Stamp);
        ASSERT_TRUE(report) << report.error().detail;
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(loaded->codes[ids[i]].code.view(), c.read[i]) << i;
            // findCode must reach each code under its read name at the same id.
            EXPECT_EQ(findCode(*loaded, c.read[i]), ids[i]) << c.read[i];
        }
        std::vector<std::pair<std::string, std::string>> renamed;
        for (const ReadReport::CodeRename &r : report->codesRenamed) {
            renamed.emplace_back(r.read, r.given);
            EXPECT_EQ(loaded->codes[r.code].code.view(), r.given);
        }
        EXPECT_EQ(renamed, c.renamed);
        // The report's text is non-empty exactly when some code was renamed.
        EXPECT_EQ(renamedCodesText(*report).empty(), c.renamed.empty());
        // The codes are unique now: the text exchange writes them as they are.
        ExportReport exported;
        exportText(*loaded, {}, &exported);
        EXPECT_EQ(exported.codesRenamed, 0);
        EXPECT_EQ(loaded->codes[math].scheduled, 2);
        if (!c.renamed.empty()) {
            EXPECT_NE(renamedCodesText(*report).find("\"" + c.renamed[0].second + "\""),
                      std::string::npos);
        }
    }
}

TEST(DataFileTest, TruncatedFileLoadsWhatItHoldsAndSaysSo)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    const Bytes f = savedBytes(*d);
    for (const BlockAt &b : blocksOf(f)) {
        // Each block is cut at its tag, inside its header, right after its header and in the
        // middle of its payload.
        for (std::size_t cut : {b.at, b.at + 1, b.at + 4, b.at + 4 + b.size / 2}) {
            // Cuts past the file are skipped, and so is the payload midpoint of an empty block,
            // which would equal the cut after the header.
            if (cut >= f.size() || (cut == b.at + 4 + b.size / 2 && b.size == 0))
                continue;
            SCOPED_TRACE("block " + std::to_string(b.tag) + " cut at " + std::to_string(cut));
            auto loaded = makeScheduleData();
            auto report = decodeDataFile(std::span(f).first(cut), *loaded);
            if (!report) {
                EXPECT_EQ(b.tag, 1); // only a file without a whole header is refused
                continue;
            }
            EXPECT_FALSE(report->complete);
            EXPECT_FALSE(report->reason.empty());
        }
    }

    // Cut inside the lecture words: the header and the blocks before it are there.
    const BlockAt words = findBlock(f, 21);
    auto loaded = makeScheduleData();
    // The cut falls 3 bytes into the lecture words, and the reason must name block 21.
    auto report = decodeDataFile(std::span(f).first(words.at + 4 + 3), *loaded);
    ASSERT_TRUE(report);
    EXPECT_NE(report->reason.find("block 21"), std::string::npos) << report->reason;
    EXPECT_EQ(loaded->codeCount, d->codeCount);
    EXPECT_EQ(loaded->bellNames[1].view(), "8:00-8:45");

    // Cut inside the collection list after the collection of MATH: MATH keeps its periods, ART
    // has no resources left and so no periods.
    const BlockAt list = findBlock(f, 24);
    const int math = FixtureBuilder(*d).id("MATH");
    const int art = FixtureBuilder(*d).id("ART");
    ASSERT_EQ(d->collection[1], math | CollectionMarkerBit);
    ASSERT_EQ(d->collection[5], art | CollectionMarkerBit);
    loaded = makeScheduleData();
    // Entries are 2 bytes from index 0, so the cut lands after the first byte of entry 5, ART's
    // marker, leaving MATH's entries whole.
    ASSERT_TRUE(decodeDataFile(std::span(f).first(list.at + 4 + 5 * 2 + 1), *loaded));
    EXPECT_EQ(lecturesOf(*loaded, math, true), lecturesOf(*d, math, true));
    EXPECT_EQ(loaded->codes[math].allocated, d->codes[math].allocated);
    EXPECT_EQ(lecturesOf(*loaded, art, false), 0);

    // Cut inside the codes: the whole records before the cut are read.
    const BlockAt codes = findBlock(f, 10);
    loaded = makeScheduleData();
    // Code records are 16 bytes each; the cut keeps two whole records and 5 bytes of the third,
    // and only the whole ones are read.
    ASSERT_TRUE(decodeDataFile(std::span(f).first(codes.at + 4 + 2 * 16 + 5), *loaded));
    EXPECT_EQ(loaded->codes[1].code.view(), d->codes[1].code.view());
    EXPECT_EQ(loaded->codes[2].code.view(), d->codes[2].code.view());
    EXPECT_TRUE(loaded->codes[3].code.empty());
}

TEST(DataFileTest, RefusesWhatCannotBeADataFile)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    const Bytes good = savedBytes(*d);
    struct Case
    {
        const char *name;
        Error::Code code;
        Bytes file;
    };
    auto edited = [&](auto edit) {
        Bytes f = good;
        edit(f);
        return f;
    };
    // Each case changes one thing in a good file: the first tag, the current week at header offset
    // 74, the count opening block 141 or 142, or a record length. The reader must refuse the file
    // with the given error code and a detail text.
    const Case cases[] = {
        {"empty", Error::Code::Corrupt, {}},
        {"no header first", Error::Code::Corrupt, edited([](Bytes &f) { setU16(f, 0, 2); })},
        {"current week 300", Error::Code::Range,
         edited([](Bytes &f) { setHeaderField(f, 74, 300); })},
        {"20000 assignments", Error::Code::Range,
         edited([](Bytes &f) { setU16(f, findBlock(f, 141).at + 4, 20000); })},
        {"600 roles", Error::Code::Range,
         edited([](Bytes &f) { setU16(f, findBlock(f, 142).at + 4, 600); })},
        {"assignment records of 5 bytes", Error::Code::Corrupt,
         edited([](Bytes &f) { setU16(f, findBlock(f, 141).at + 2, 5); })},
        {"code records of 0 bytes", Error::Code::Corrupt,
         edited([](Bytes &f) { setU16(f, findBlock(f, 10).at + 2, 0); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = makeScheduleData();
        auto report = decodeDataFile(c.file, *loaded);
        ASSERT_FALSE(report);
        EXPECT_EQ(report.error().code, c.code);
        EXPECT_FALSE(report.error().detail.empty());
    }
}

TEST(DataFileTest, CountsAboveCapacityOrBeyondTheBlocksAreClamped)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    const Bytes good = savedBytes(*d);

    Bytes f = good;
    setHeaderField(f, 44, 65535); // lectures
    setHeaderField(f, 46, 40000); // collection entries
    auto loaded = makeScheduleData();
    // Counts larger than the blocks hold are cut down to what is present, so the file still reads
    // completely.
    auto report = decodeDataFile(f, *loaded);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_EQ(loaded->lectureCount, d->lectureCount);
    EXPECT_EQ(loaded->collectionEntryCount, d->collectionEntryCount);

    // 9000 codes are read as 8191, whose records the file does not hold.
    setHeaderField(f, 42, 9000);
    report = decodeDataFile(f, *loaded);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->complete);
    EXPECT_LE(loaded->codeCount, MaxCodes);
}

TEST(DataFileTest, OversizedBlocksAreCutToTheirStores)
{
    const Bytes code(40, 'C');
    Bytes codeRecord = code;
    codeRecord[0] = 200; // length byte beyond the field
    Bytes bigName(300, 'N');
    bigName[0] = 255;
    Bytes words(65534, 0); // 32767 lecture entries: more than the store holds
    Bytes rooms(2 * 8, 0);
    coding::encodeU16(rooms.data(), 50); // 50 words announced, 7 present
    Bytes description(600, 'x');
    description[0] = 255;
    const Bytes f = handMade(1, {{10, codeRecord},
                                 {11, Bytes(30, 1)},
                                 {13, Bytes(9, 2)},
                                 {16385, bigName},
                                 {3, Bytes(500, 7)},
                                 {21, words},
                                 {161, rooms},
                                 {151, description},
                                 {999, Bytes(17, 0)}});
    auto d = makeScheduleData();
    auto report = decodeDataFile(f, *d);
    ASSERT_TRUE(report) << report.error().detail;
    EXPECT_TRUE(report->complete) << report->reason;
    // The code keeps 15 characters, the name is cut to 200 and the description to 255.
    EXPECT_EQ(d->codes[1].code.view(), std::string(15, 'C'));
    EXPECT_EQ(d->codes[1].name.view().size(), 200u);
    EXPECT_EQ(d->description.size(), 255u);
    EXPECT_LE(d->lectureCount, MaxLectures);
    // Manual rooms are kept only in whole groups of three, so the 7 words present give at most 6.
    EXPECT_EQ(d->manualRooms[0] % 3, 0);
    EXPECT_LE(d->manualRooms[0], 6);
}

TEST(DataFileTest, StopRulesEndReadingAndReportIt)
{
    // A second name block, a second manual-rooms block or an empty comment block each stops
    // reading before the description block that follows, which therefore stays empty.
    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"repeated name", handMade(3, {{16387, shortText("First")},
                                       {16387, shortText("Second")},
                                       {151, shortText("not read")}})},
        {"repeated manual rooms",
         handMade(3, {{161, Bytes(2, 0)}, {161, Bytes(2, 0)}, {151, shortText("not read")}})},
        {"empty comment",
         handMade(3, {{171, shortText("[000000];;kept")}, {171, {}}, {151, shortText("no")}})},
    };
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        auto d = makeScheduleData();
        auto report = decodeDataFile(file, *d);
        ASSERT_TRUE(report);
        EXPECT_FALSE(report->complete);
        EXPECT_TRUE(d->description.empty());
    }
}

// Block 12 of older writers counts its bytes like any plain block; a file whose block 12 counts
// a record per code, as blocks 10, 11 and 13 do, is still read past it.
TEST(DataFileTest, BlockTwelveIsSkippedWhicheverWayItsLengthCounts)
{
    constexpr std::size_t Block12 = 4 + 278; // right after the header
    // Whether block 12's 10 or 12 bytes are counted as bytes or as records, the reader must land
    // on the description block after it.
    Bytes perRecord = handMade(3, {{12, Bytes(12, 0xEE)}, {151, shortText("after")}});
    setU16(perRecord, Block12 + 2, 4); // three records of 4 bytes
    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"bytes", handMade(3, {{12, Bytes(10, 0xEE)}, {151, shortText("after")}})},
        {"records", perRecord},
    };
    for (const auto &[name, f] : cases) {
        SCOPED_TRACE(name);
        auto d = makeScheduleData();
        auto report = decodeDataFile(f, *d);
        ASSERT_TRUE(report) << report.error().detail;
        EXPECT_TRUE(report->complete) << report->reason;
        EXPECT_EQ(d->description, "after");
    }
}

// For every block, the file is cut inside its header and in the middle of its payload, its tag is
// set to each listed value, and its length to small, off-by-one and maximum values. Reading must
// always return; a cut file never reports itself complete, and any accepted file stays within
// MaxLectures.
void editEveryBlock(const Bytes &good)
{
    for (const BlockAt &b : blocksOf(good)) {
        for (std::size_t cut : {b.at + 2, b.at + 4 + b.size / 2}) {
            if (cut >= good.size())
                continue;
            auto loaded = makeScheduleData();
            auto report = decodeDataFile(std::span(good).first(cut), *loaded);
            if (report) {
                EXPECT_FALSE(report->complete);
            }
        }
        // The result is thrown away: these cases only check that reading returns.
        for (int tag : {0, 1, 10, 12, 21, 141, 161, 171, 16385, 24575, 40000, 65535}) {
            Bytes f = good;
            setU16(f, b.at, tag);
            auto loaded = makeScheduleData();
            (void)decodeDataFile(f, *loaded);
        }
        for (int length : {0, 1, 3, b.length + 1, 65535}) {
            Bytes f = good;
            setU16(f, b.at + 2, length);
            auto loaded = makeScheduleData();
            auto report = decodeDataFile(f, *loaded);
            if (report) {
                EXPECT_LE(loaded->lectureCount, MaxLectures);
            }
        }
    }
}

// Our own file and those of the independent writer, with a tag or a length changed anywhere.
TEST(DataFileTest, EditedTagsAndLengthsNeverBreakTheReader)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    for (const Bytes &good : {savedBytes(*d), fixtureFile("institution.qvf"),
                              fixtureFile("old_style.qvf"), fixtureFile("unknown_tags.qvf")})
        editEveryBlock(good);
}

// ---- files on disk --------------------------------------------------------------------------

class DataFileOnDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process id, removed whole by TearDown.
        m_dir = fs::temp_directory_path() / ("quivra-datafile-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Bytes contents(const fs::path &p) const
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    int filesInFolder() const
    {
        // Counts the folder's entries, so a temporary file left behind shows up as an extra one.
        return static_cast<int>(std::distance(fs::directory_iterator(m_dir), {}));
    }

    fs::path m_dir;
};

TEST_F(DataFileOnDiskTest, SaveReplacesTheFileAndLoadReadsItBack)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    d->modified = true;
    const std::string path = (m_dir / "school.qvf").string();
    // The old content must be replaced, and afterwards the folder holds only this file.
    std::ofstream(path) << "old content";
    ASSERT_TRUE(writeDataFile(*d, path));
    EXPECT_FALSE(d->modified);
    EXPECT_EQ(filesInFolder(), 1);

    auto loaded = makeScheduleData();
    auto report = readDataFile(path, *loaded);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_EQ(loaded->codeCount, d->codeCount);

    auto missing = readDataFile((m_dir / "none.qvf").string(), *loaded);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, Error::Code::NotFound);
}

TEST_F(DataFileOnDiskTest, FailedSaveLeavesThePreviousFile)
{
    auto d = makeScheduleData();
    buildInstitution(*d);
    const fs::path path = m_dir / "school.qvf";
    ASSERT_TRUE(writeDataFile(*d, path.string()));
    const Bytes before = contents(path);

    // The disk fills up in the middle of the save.
    d->description = std::string(200, 'z');
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the 1000-byte limit into a write error instead of
    // killing the process. The limit and the handler are restored before any assertion, so a
    // failing assertion cannot leave them changed.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto saved = writeDataFile(*d, path.string());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, Error::Code::IoError);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(filesInFolder(), 1);

    // No temporary file can be made where the folder does not exist.
    auto nowhere = writeDataFile(*d, (m_dir / "gone" / "school.qvf").string());
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(contents(path), before);
}

} // namespace
} // namespace quivra
