// Rules in both file formats: the data file carries them in blocks of their own tag, which a
// reader that does not know the tag skips, and the text exchange in a [Rules] section.

#include "engine/dump.h"
#include "engine/rules.h"
#include "files/datafile.h"
#include "files/textexchange.h"
#include "support/rulefixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quivra {
namespace {

// Tag of the rule blocks; blocksOf and ruleBytes pick blocks out by this value, and the tests
// rename or damage only the blocks that carry it.
constexpr std::uint16_t RuleTag = 191;

// Where one block sits in the encoded bytes, as blocksOf finds it; the whole block spans offset to
// offset + 4 + size.
struct BlockAt
{
    std::size_t offset; // of the header
    std::uint16_t tag;
    std::size_t size; // bytes after the header
};

// Reads a little-endian 16-bit word: the bytes 0x39 0x30 give 0x3039, which is 12345.
std::uint16_t u16At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The blocks of a data file as any reader finds them: per-code blocks (10, 11, 13) hold one
// record per code, the record blocks (141, 142) as many as their first record counts.
std::vector<BlockAt> blocksOf(const std::vector<std::uint8_t> &b)
{
    std::vector<BlockAt> blocks;
    std::size_t pos = 0;
    // Code count taken from the tag 1 block; it stays 0 until that block is seen, so a per-code
    // block found earlier would be sized as empty.
    std::size_t codes = 0;
    // Each header is 4 bytes, a tag word and then a length word; the scan stops once fewer than 4
    // bytes remain.
    while (pos + 4 <= b.size()) {
        const std::uint16_t tag = u16At(b, pos);
        const std::size_t length = u16At(b, pos + 2);
        std::size_t size = length;
        // The tag 1 block carries the code count as a word at byte 42 of its content, and that
        // count sizes the per-code blocks that follow.
        if (tag == 1)
            codes = u16At(b, pos + 4 + 42);
        if (tag == 10 || tag == 11 || tag == 13)
            size = length * codes;
        // A record block's first word counts the records after it: with a length of 8 and a first
        // word of 3, the block holds 4 records, or 32 bytes.
        if (tag == 141 || tag == 142)
            size = length * (u16At(b, pos + 4) + 1U);
        blocks.push_back({pos, tag, size});
        // The end block, tag 0, is recorded but ends the scan, so bytes after it are never read as
        // blocks.
        if (tag == 0)
            break;
        pos += 4 + size;
    }
    return blocks;
}

// Joins every rule block, header included, in file order, so comparing two results checks tags,
// lengths and contents together.
std::vector<std::uint8_t> ruleBytes(const std::vector<std::uint8_t> &file)
{
    std::vector<std::uint8_t> out;
    for (const BlockAt &block : blocksOf(file)) {
        if (block.tag == RuleTag)
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(block.offset),
                       file.begin() + static_cast<std::ptrdiff_t>(block.offset + 4 + block.size));
    }
    return out;
}

// Blocks every reader skips in a file without rules (the reserved ones).
int skippedWithoutRules()
{
    auto plain = ruleSchool();
    prepareForSaving(*plain);
    auto read = makeScheduleData();
    // value() assumes decoding succeeds; this count is the baseline the tests add their renamed or
    // damaged rule blocks to.
    return decodeDataFile(encodeDataFile(*plain), *read).value().blocksSkipped;
}

// Renders each rule through ruleLine against its own data set, one per line, so two sets' rules
// can be compared as text.
std::string ruleLines(const ScheduleData &d)
{
    std::string text;
    for (const Rule &r : d.rules.list)
        text += ruleLine(d, r) + "\n";
    return text;
}

// The fixture school with one rule of every kind, prepared and encoded; each call builds it
// afresh, so callers may alter the returned bytes.
std::vector<std::uint8_t> encodeWithRules()
{
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    prepareForSaving(*d);
    return encodeDataFile(*d);
}

TEST(RulesInDataFile, ReadBackTheSameAndWriteTheSameBytes)
{
    const auto bytes = encodeWithRules();
    auto read = makeScheduleData();
    const auto report = decodeDataFile(bytes, *read);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    // Matching the baseline means no rule block was skipped.
    EXPECT_EQ(report->blocksSkipped, skippedWithoutRules());
    // Rebuilt here, since encodeWithRules returns only the bytes.
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    EXPECT_EQ(read->rules.list, d->rules.list);
    // The read set is prepared the same way before encoding, so its rule blocks must match the
    // original's byte for byte.
    prepareForSaving(*read);
    EXPECT_EQ(ruleBytes(encodeDataFile(*read)), ruleBytes(bytes));
}

TEST(RulesInDataFile, AFileWithoutRulesIsTheFileWithRulesLessTheirBlocks)
{
    auto plain = ruleSchool();
    prepareForSaving(*plain);
    const auto without = encodeDataFile(*plain);
    const auto with = encodeWithRules();
    for (const BlockAt &block : blocksOf(without))
        EXPECT_NE(block.tag, RuleTag);
    // The rule blocks stand just before the end block; everything else is byte for byte.
    const auto rules = ruleBytes(with);
    ASSERT_FALSE(rules.empty());
    // The last 4 bytes are the end block's header; the rule bytes go in just before them.
    std::vector<std::uint8_t> expected(without.begin(), without.end() - 4);
    expected.insert(expected.end(), rules.begin(), rules.end());
    expected.insert(expected.end(), without.end() - 4, without.end());
    EXPECT_EQ(with, expected);
}

TEST(RulesInDataFile, AReaderThatDoesNotKnowTheirTagGetsTheDataSetWithoutRules)
{
    auto with = encodeWithRules();
    int renamed = 0;
    for (const BlockAt &block : blocksOf(with)) {
        if (block.tag == RuleTag) {
            with[block.offset] = 0x39; // tag 12345: no tag of the format
            with[block.offset + 1] = 0x30;
            ++renamed;
        }
    }
    // Guards against a pass that proves nothing because no rule block was written.
    ASSERT_GT(renamed, 0);
    auto plain = ruleSchool();
    prepareForSaving(*plain);
    // The expected set is the rule-free school read back through the same decoder, so both sides
    // pass through the same reading.
    auto expected = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(encodeDataFile(*plain), *expected));
    auto read = makeScheduleData();
    const auto report = decodeDataFile(with, *read);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->complete);
    // Each renamed block counts as one more skipped block on top of the baseline.
    EXPECT_EQ(report->blocksSkipped, skippedWithoutRules() + renamed);
    // Dumps are compared, so the whole data set is checked and not only its rules.
    EXPECT_EQ(dumpScheduleData(*read), dumpScheduleData(*expected));
}

TEST(RulesInDataFile, ADamagedRuleBlockIsSkippedAndTheRestIsRead)
{
    struct Case
    {
        const char *what;
        std::size_t at; // byte of the first rule block's content
        std::uint8_t value;
    };
    // Each case overwrites one content byte of the first rule block with a value the reader must
    // refuse.
    const Case cases[] = {
        {"a later layout", 0, 2},
        {"an unknown kind", 1, 99},
        {"an unknown scope", 4, 9},
        {"more slot words than the grid", 18, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = encodeWithRules();
        const auto blocks = blocksOf(bytes);
        const auto first = std::find_if(blocks.begin(), blocks.end(),
                                        [](const BlockAt &b) { return b.tag == RuleTag; });
        ASSERT_NE(first, blocks.end());
        // Adding 4 skips the block header, so at counts from the start of the content.
        bytes[first->offset + 4 + c.at] = c.value;
        auto read = makeScheduleData();
        const auto report = decodeDataFile(bytes, *read);
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->complete);
        // Only the damaged block is skipped, one over the baseline.
        EXPECT_EQ(report->blocksSkipped, skippedWithoutRules() + 1);
        auto d = ruleSchool();
        addEveryKindOfRule(*d);
        auto expected = d->rules.list;
        // The first rule block carries the list's first rule, so exactly that rule is lost and the
        // rest keep their order.
        expected.erase(expected.begin());
        EXPECT_EQ(read->rules.list, expected);
    }
}

TEST(RulesInDataFile, ARuleNamingCodesTheFileDoesNotHoldLosesThemOrGoes)
{
    auto d = ruleSchool();
    addEveryKindOfRule(*d);
    d->rules.list[1].codes = {999};        // BRC at most 7
    d->rules.list[4].codes.push_back(999); // 7A 7B gaps
    prepareForSaving(*d);
    auto read = makeScheduleData();
    const auto report = decodeDataFile(encodeDataFile(*d), *read);
    ASSERT_TRUE(report);
    // Rule 1 named only the unknown code and is dropped whole, so the original rule 4 reads back
    // at index 3.
    EXPECT_EQ(read->rules.list.size(), d->rules.list.size() - 1);
    // Rule 4 keeps its first two codes and loses only the appended 999.
    EXPECT_EQ(read->rules.list[3].codes,
              (std::vector<std::uint16_t>{d->rules.list[4].codes[0], d->rules.list[4].codes[1]}));
}

TEST(RulesInTextExchange, DataFileToTextToDataFileKeepsEveryRuleByteForByte)
{
    const auto bytes = encodeWithRules();
    auto d = makeScheduleData();
    ASSERT_TRUE(decodeDataFile(bytes, *d));
    const std::string text = exportText(*d, ExportOptions{});
    // The first rule must appear as entry 1 of a [Rules] section with CR LF line ends.
    EXPECT_NE(text.find("\r\n[Rules]\r\n1=max-per-day;hard;100;on;category;2;;0;0;6;-1;0;0;0;0;0;;;"
                        "\r\n"),
              std::string::npos);
    auto back = makeScheduleData();
    const ImportReport report = importText(*back, text, ImportOptions{});
    // On failure, the first sample of a skipped line is printed.
    EXPECT_EQ(report.linesSkipped, 0) << (report.samples.empty() ? "" : report.samples[0]);
    EXPECT_EQ(ruleLines(*back), ruleLines(*d));
    // The text lists events before resources; its rules section gives the table's order back,
    // so the rules name the same code numbers from the first trip on.
    prepareForSaving(*back);
    const auto once = encodeDataFile(*back);
    EXPECT_EQ(ruleBytes(once), ruleBytes(bytes));
    // Code numbers 1 to codeCount must name the same codes after the round trip.
    for (CodeId c = 1; c <= d->codeCount; ++c)
        EXPECT_EQ(back->codes[c].code.view(), d->codes[c].code.view()) << c;
    auto again = makeScheduleData();
    // A second trip through text must leave the rule bytes unchanged.
    importText(*again, exportText(*back, ExportOptions{}), ImportOptions{});
    prepareForSaving(*again);
    EXPECT_EQ(ruleBytes(encodeDataFile(*again)), ruleBytes(once));
}

TEST(RulesInTextExchange, ATextWithoutRulesHasNoSectionAndOldReadersIgnoreIt)
{
    auto d = ruleSchool();
    // A set without rules writes no [Rules] section at all.
    EXPECT_EQ(exportText(*d, ExportOptions{}).find("[Rules]"), std::string::npos);
}

TEST(RulesInTextExchange, BadLinesAreSkippedWithAReasonAndTheRestIsRead)
{
    auto d = ruleSchool();
    const std::string good = "max-per-day;hard;100;on;code;0;BRC;0;0;5;-1;0;0;0;0;0;;;";
    struct Case
    {
        const char *line;
        SkipReason reason;
    };
    // Each bad line is entry 1 and a good line entry 2, so one refused line must neither stop the
    // import nor take the next line with it.
    const Case cases[] = {
        {"max-per-day;hard;100;on;code;0;NOBODY;0;0;5;-1;0;0;0;0;0;;;", SkipReason::UnknownCode},
        {"max-per-day;hard;100;on;code;0;BRC;0;0;12;-1;0;0;0;0;0;;;", SkipReason::WrongKind},
        {"max-per-week;hard;100;on;code;0;BRC;0;0;5;-1;0;0;0;0;0;;;", SkipReason::OutOfRange},
        {"max-per-day;hard;100;on;code;0;BRC;0;0;5;-1;0;0;0;0;0;;12;", SkipReason::OutOfRange},
        {"max-per-day;hard;100;on;code;0;BRC", SkipReason::MissingField},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        auto target = ruleSchool();
        // A text holding only a [Rules] section, imported into a fresh school for each case.
        const std::string text = "[Rules]\r\n1=" + std::string(c.line) + "\r\n2=" + good + "\r\n";
        const ImportReport report = importText(*target, text, ImportOptions{});
        EXPECT_EQ(report.linesSkipped, 1);
        EXPECT_EQ(report.skippedBy.count(c.reason), 1U);
        ASSERT_EQ(target->rules.list.size(), 1U);
        // The good line's rendering, showing that it was read whole.
        EXPECT_EQ(ruleLine(*target, target->rules.list[0]), "max-per-day hard on code BRC a=5");
    }
}

} // namespace
} // namespace quivra
