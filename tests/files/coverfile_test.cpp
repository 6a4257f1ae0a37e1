// The cover layer in both file formats: the data file carries it in blocks of its own tags, which
// a reader that does not know them skips, and the text exchange in a [Cover] section.

#include "engine/codetable.h"
#include "engine/cover.h"
#include "engine/dump.h"
#include "files/datafile.h"
#include "files/textexchange.h"
#include "support/coverfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quivra {
namespace {

// Block tags of the cover layer; coverStart recognises the layer's blocks by these two values
// alone.
constexpr std::uint16_t AbsenceTag = 201;
constexpr std::uint16_t CoverTag = 202;

// Little-endian 16-bit value at a byte offset; the caller keeps at + 1 inside the buffer.
std::uint16_t u16At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Where the run of cover blocks that ends the file (before its end block) starts; the end
// block's offset when there is none.
std::size_t coverStart(const std::vector<std::uint8_t> &b)
{
    // Tries every offset as a start. From there it hops over absence and cover blocks, 4 header
    // bytes plus the length each, and accepts the start only if at least one block was hopped and
    // the hops land exactly on a last 4-byte block whose tag is 0. If no start passes, the end
    // block's offset, size minus 4, is returned.
    for (std::size_t at = 0; at + 4 < b.size(); ++at) {
        std::size_t p = at;
        while (p + 4 < b.size() && (u16At(b, p) == AbsenceTag || u16At(b, p) == CoverTag))
            p += 4 + u16At(b, p + 2);
        if (p != at && p + 4 == b.size() && u16At(b, p) == 0)
            return at;
    }
    return b.size() - 4;
}

// ANN is absent all day (bells 0 to 0) with reason 2 and a note, and BRC only for bell 1.
// Automatic assignment is expected to place 3 lessons, and the second affected lesson is then set
// to Study, so the layer holds more than one kind of outcome.
std::unique_ptr<ScheduleData> schoolWithCover()
{
    auto d = coverSchool();
    Absence a;
    a.code = findCode(*d, "ANN");
    a.date = coverMonday();
    a.reason = 2;
    a.note = "course; back at 12";
    EXPECT_TRUE(addAbsence(*d, a));
    a.code = findCode(*d, "BRC");
    a.firstBell = 1;
    a.lastBell = 1;
    a.reason = 0;
    a.note.clear();
    EXPECT_TRUE(addAbsence(*d, a));
    EXPECT_EQ(autoAssignDay(*d, coverMonday()), 3);
    const auto lessons = affectedLessons(*d, coverMonday());
    EXPECT_TRUE(assignCover(*d, lessons[1], CoverOutcome::Study));
    return d;
}

// Runs the repair step a save runs before encoding, so the bytes are those a save would write.
std::vector<std::uint8_t> encoded(ScheduleData &d)
{
    prepareForSaving(d);
    return encodeDataFile(d);
}

TEST(CoverInDataFile, ReadBackTheSameAndAFileWithoutCoverIsByteForByteAsBefore)
{
    auto plain = coverSchool();
    const auto without = encoded(*plain);
    auto d = schoolWithCover();
    const auto with = encoded(*d);
    // The layer's blocks stand just before the end block; everything else is byte for byte.
    const std::size_t at = coverStart(with);
    // An offset below the end block's proves coverStart found a run instead of falling back to its
    // default.
    ASSERT_LT(at, with.size() - 4);
    std::vector<std::uint8_t> rest(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(at));
    rest.insert(rest.end(), with.end() - 4, with.end());
    ASSERT_EQ(rest.size(), without.size());
    const auto differs = std::mismatch(rest.begin(), rest.end(), without.begin());
    EXPECT_EQ(differs.first, rest.end())
        << "first differing byte at " << (differs.first - rest.begin());

    auto read = makeScheduleData();
    const auto report = decodeDataFile(with, *read);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_EQ(read->cover, d->cover);
    // Encoding what was read must reproduce the cover blocks byte for byte, from where they start
    // to the end of the file.
    const auto again = encoded(*read);
    EXPECT_EQ(
        std::vector<std::uint8_t>(again.begin() + static_cast<std::ptrdiff_t>(coverStart(again)),
                                  again.end()),
        std::vector<std::uint8_t>(with.begin() + static_cast<std::ptrdiff_t>(at), with.end()));
}

// Undo and redo restore the data set from these snapshots, so the layer's edits are undone with
// everything else.
TEST(CoverInDataFile, TheUndoSnapshotKeepsTheLayer)
{
    auto d = schoolWithCover();
    auto back = makeScheduleData();
    ASSERT_TRUE(decodeDataSnapshot(encodeDataSnapshot(*d), *back));
    EXPECT_EQ(back->cover, d->cover);
}

TEST(CoverInDataFile, AReaderThatDoesNotKnowTheTagsGetsTheMasterTimetable)
{
    auto d = schoolWithCover();
    auto bytes = encoded(*d);
    std::size_t p = coverStart(bytes);
    int renamed = 0;
    // Each block from the start of the cover run up to the end block gets tag 12345; the loop
    // stops when only the 4-byte end block is left, and five blocks are expected to have been
    // renamed.
    while (p + 4 < bytes.size()) {
        bytes[p] = 0x39; // tag 12345: no tag of the format
        bytes[p + 1] = 0x30;
        ++renamed;
        p += 4 + u16At(bytes, p + 2);
    }
    ASSERT_EQ(renamed, 5);
    auto plain = coverSchool();
    auto expected = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(encoded(*plain), *expected));
    auto read = makeScheduleData();
    const auto report = decodeDataFile(bytes, *read);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_TRUE(read->cover.empty());
    // The renamed blocks must be dropped without a trace: the dump equals that of the school saved
    // and read without any cover.
    EXPECT_EQ(dumpScheduleData(*read), dumpScheduleData(*expected));
}

TEST(CoverInDataFile, DamagedBlocksAndCodesTheFileDoesNotHoldAreSkipped)
{
    auto d = schoolWithCover();
    auto bytes = encoded(*d);
    const std::size_t at = coverStart(bytes);
    // at + 4 is the first payload byte of the first cover block; after this change only that
    // absence is lost, and every assignment still reads.
    bytes[at + 4] = 9; // a later layout of the first absence
    auto read = makeScheduleData();
    const auto report = decodeDataFile(bytes, *read);
    ASSERT_TRUE(report);
    EXPECT_EQ(read->cover.absences.size(), d->cover.absences.size() - 1);
    EXPECT_EQ(read->cover.assignments, d->cover.assignments);

    // The reader drops an assignment whose covering code is not in the file, so one fewer
    // assignment comes back.
    d->cover.assignments[0].by = 999; // names no code
    auto again = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(encoded(*d), *again));
    EXPECT_EQ(again->cover.assignments.size(), d->cover.assignments.size() - 1);
}

TEST(CoverInTextExchange, ARoundTripKeepsTheLayer)
{
    auto d = schoolWithCover();
    const std::string text = exportText(*d, ExportOptions{});
    // The export uses CR LF lines and numbered entries; ANN's whole-day absence is written with
    // bells 0;0, reason 2 and the note, whose semicolon stays as it is in the last field.
    EXPECT_NE(text.find("\r\n[Cover]\r\n1=absence;ANN;20260907;0;0;2;course; back at 12\r\n"),
              std::string::npos)
        << text;
    auto back = makeScheduleData();
    const ImportReport report = importText(*back, text, ImportOptions{});
    EXPECT_EQ(report.linesSkipped, 0) << (report.samples.empty() ? "" : report.samples[0]);
    // Cuts the dump from its [cover] heading up to the next blank line, or gives an empty string
    // when the dump has no such heading.
    const auto coverSection = [](const ScheduleData &x) {
        const std::string dump = dumpScheduleData(x);
        const auto at = dump.find("[cover]");
        return at == std::string::npos ? std::string()
                                       : dump.substr(at, dump.find("\n\n", at) - at);
    };
    EXPECT_FALSE(coverSection(*d).empty());
    EXPECT_EQ(coverSection(*back), coverSection(*d));
    // Added a second time, nothing repeats.
    importText(*back, text, ImportOptions{});
    EXPECT_EQ(coverSection(*back), coverSection(*d));
}

TEST(CoverInTextExchange, NoSectionWithoutALayerAndBadLinesSkippedWithAReason)
{
    auto d = coverSchool();
    EXPECT_EQ(exportText(*d, ExportOptions{}).find("[Cover]"), std::string::npos);
    struct Case
    {
        const char *line;
        SkipReason reason;
    };
    // Each line is imported alone into a fresh school and must be skipped with its reason's text
    // in the first sample, leaving no cover. The lines cover an unknown code, a Sunday, a
    // seven-digit date, bells 3 to 9, an event given where a resource is wanted and the reverse,
    // an unknown outcome word, a date a year later, and a cover line of five fields.
    const Case cases[] = {
        {"absence;NOBODY;20260907;0;0;0;", SkipReason::UnknownCode},
        {"absence;ANN;20260906;0;0;0;", SkipReason::BadDate}, // a Sunday
        {"absence;ANN;2026090;0;0;0;", SkipReason::BadDate},
        {"absence;ANN;20260907;3;9;0;", SkipReason::OutOfRange},
        {"absence;EN7A;20260907;0;0;0;", SkipReason::WrongKind},
        {"cover;20260907;EN7A;ANN;1;2;lent;DEE", SkipReason::OutOfRange},
        {"cover;20260907;EN7A;ANN;1;2;covered;NOBODY", SkipReason::UnknownCode},
        {"cover;20270907;EN7A;ANN;1;2;covered;DEE", SkipReason::BadDate},
        {"cover;20260907;ANN;EN7A;1;2;covered;DEE", SkipReason::WrongKind},
        {"cover;20260907;EN7A;ANN;1", SkipReason::MissingField},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        auto x = coverSchool();
        const std::string text = std::string("[Cover]\r\n1=") + c.line + "\r\n";
        const ImportReport report = importText(*x, text, ImportOptions{});
        EXPECT_EQ(report.linesSkipped, 1);
        ASSERT_FALSE(report.samples.empty());
        EXPECT_NE(report.samples[0].find(skipReasonText(c.reason)), std::string::npos)
            << report.samples[0];
        EXPECT_TRUE(x->cover.empty());
    }
}

} // namespace
} // namespace quivra
