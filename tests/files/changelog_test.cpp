// The change log in both file formats: the data file carries it in blocks of tag 192 just
// before the end block, which a reader that does not know the tag skips; the text exchange in a
// [History] section that its readers pass over. A data set without a log is written as before.

#include "engine/dump.h"
#include "files/changelog.h"
#include "files/datafile.h"
#include "files/textexchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quivra {
namespace {

constexpr std::uint16_t LogTag = 192;

std::unique_ptr<ScheduleData> demo()
{
    auto d = makeScheduleData();
    const auto read = readDataFile("../../examples/demo.qvf", *d);
    EXPECT_TRUE(read && read->complete);
    prepareForSaving(*d);
    return d;
}

const ChangeLog Log = {
    {"Duplicate \"MA7A\"", 1765651421, 13, 120, 1400, 1380},
    {"Optimise (368 changes)", 1765651500, 368, 120, 1400, 1512},
    {"Clear: 8 Comments; and more", 4102444800, 8, 120, 1400, 1512}, // in 2100
};

// The offsets of the blocks from `at` up to the end block.
std::vector<std::size_t> blocksFrom(const std::vector<std::uint8_t> &b, std::size_t at)
{
    std::vector<std::size_t> out;
    while (at + 4 <= b.size() && (b[at] | b[at + 1] << 8) != 0) {
        out.push_back(at);
        at += 4 + static_cast<std::size_t>(b[at + 2] | b[at + 3] << 8);
    }
    return out;
}

TEST(ChangeLogInDataFile, ReadBackTheSameAndWriteTheSameBytes)
{
    auto d = demo();
    const auto bytes = encodeDataFile(*d, Log);
    auto read = makeScheduleData();
    ChangeLog log;
    const auto report = decodeDataFile(bytes, *read, log);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_EQ(log, Log);
    // The data set is the one read without the log (opening counts the same in both).
    auto plain = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(encodeDataFile(*d), *plain));
    EXPECT_EQ(dumpScheduleData(*read), dumpScheduleData(*plain));
    prepareForSaving(*read);
    prepareForSaving(*plain);
    EXPECT_TRUE(encodeDataFile(*read, log) == encodeDataFile(*plain, Log));

    // Through a file on disk too.
    const auto path = std::filesystem::temp_directory_path() / "quivra_changelog_test.qvf";
    ASSERT_TRUE(writeDataFile(*d, path.string(), Log));
    ChangeLog fromDisk;
    ASSERT_TRUE(readDataFile(path.string(), *read, fromDisk));
    std::filesystem::remove(path);
    EXPECT_EQ(fromDisk, Log);
}

TEST(ChangeLogInDataFile, AFileWithoutALogIsTheFileWithALogLessItsBlocks)
{
    auto d = demo();
    const auto without = encodeDataFile(*d);
    EXPECT_EQ(encodeDataFile(*d, ChangeLog{}), without);
    const auto with = encodeDataFile(*d, Log);
    // The log's blocks stand just before the end block; everything else is byte for byte.
    ASSERT_GT(with.size(), without.size());
    const std::size_t at = without.size() - 4;
    EXPECT_TRUE(std::equal(without.begin(), without.begin() + static_cast<std::ptrdiff_t>(at),
                           with.begin()));
    EXPECT_TRUE(std::equal(without.end() - 4, without.end(), with.end() - 4));
    const auto blocks = blocksFrom(with, at);
    ASSERT_EQ(blocks.size(), Log.size());
    for (const std::size_t b : blocks)
        EXPECT_EQ(with[b] | with[b + 1] << 8, LogTag);
    // A snapshot of the undo history never holds it.
    EXPECT_EQ(encodeDataSnapshot(*d).size(), without.size());
}

TEST(ChangeLogInDataFile, AReaderThatDoesNotKnowTheTagGetsTheSameDataSet)
{
    auto d = demo();
    auto with = encodeDataFile(*d, Log);
    const auto blocks = blocksFrom(with, encodeDataFile(*d).size() - 4);
    for (const std::size_t b : blocks) {
        with[b] = 0x39; // tag 12345: no tag of the format
        with[b + 1] = 0x30;
    }
    auto plain = makeScheduleData();
    const auto plainReport = decodeDataFile(encodeDataFile(*d), *plain);
    ASSERT_TRUE(plainReport);
    auto read = makeScheduleData();
    ChangeLog log;
    const auto report = decodeDataFile(with, *read, log);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(report->blocksSkipped, plainReport->blocksSkipped + static_cast<int>(blocks.size()));
    EXPECT_EQ(dumpScheduleData(*read), dumpScheduleData(*plain));
}

TEST(ChangeLogInDataFile, ABlockOfALaterLayoutOrCutShortIsPassedOver)
{
    auto d = demo();
    auto with = encodeDataFile(*d, Log);
    const auto blocks = blocksFrom(with, encodeDataFile(*d).size() - 4);
    ASSERT_EQ(blocks.size(), 3U);
    with[blocks[0] + 4] = 2;        // layout 2
    with[blocks[1] + 4 + 25] = 200; // a command longer than its block
    auto read = makeScheduleData();
    ChangeLog log;
    const auto report = decodeDataFile(with, *read, log);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    EXPECT_EQ(log, ChangeLog{Log[2]});
}

TEST(ChangeLogInTextExchange, TheHistorySectionReadsBackAndOtherReadersPassItOver)
{
    auto d = demo();
    const std::string section = historySection(Log);
    EXPECT_TRUE(section.starts_with(
        "[History]\r\n1=20251213 18:43:41;13;120;1400;1380;Duplicate \"MA7A\"\r\n2="));
    EXPECT_TRUE(section.ends_with("\r\n\r\n"));
    EXPECT_TRUE(historySection({}).empty());

    int skipped = 0;
    const std::string text = exportText(*d, ExportOptions{});
    ChangeLog expected = Log;
    expected[2].command = "Clear: 8 Comments, and more"; // a field holds no ";"
    EXPECT_EQ(readHistorySection(text + section, &skipped), expected);
    EXPECT_EQ(skipped, 0);
    EXPECT_TRUE(readHistorySection(text).empty());

    // The importer counts it as a section it does not know: the same data set, nothing skipped.
    auto plain = makeScheduleData();
    const ImportReport plainReport = importText(*plain, text, ImportOptions{});
    auto withLog = makeScheduleData();
    const ImportReport report = importText(*withLog, text + section, ImportOptions{});
    EXPECT_EQ(report.linesSkipped, plainReport.linesSkipped);
    EXPECT_EQ(dumpScheduleData(*withLog), dumpScheduleData(*plain));

    // Lines that are not steps are skipped and counted.
    skipped = 0;
    const auto bad = readHistorySection("[History]\r\n1=2025 18:43;1;2;3;4;X\r\n2=20251213 "
                                        "18:43:41;-1;2;3;4;X\r\n3=20251213 18:43:41;1;2;3\r\n"
                                        "4=20251213 18:43:41;1;2;3;4;Kept\r\n\r\n",
                                        &skipped);
    EXPECT_EQ(skipped, 3);
    ASSERT_EQ(bad.size(), 1U);
    EXPECT_EQ(bad[0].command, "Kept");
}

} // namespace
} // namespace quivra
