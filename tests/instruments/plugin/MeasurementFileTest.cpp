/*
 * Checks how measurement files are turned into Lab values. Text goes through DescribeMeasurement,
 * which yields a description, and MeasuredLab then copies a requested number of rows out of it as
 * L, a, b triples. Both steps report through error codes, where 0 means success. Further tests
 * cover the size limit on reading from disk, the place a row's name gives it, and the example
 * layouts in the documentation, which are parsed by the same two steps.
 */
#include "instruments/plugin/MeasurementFile.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "interfaces/MRDResults.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace hl;
using namespace hl::instr;

// Builds a whole file around the given column names and rows. The set count is taken from the rows
// and so agrees with them; a test that wants a mismatch has to ask MeasuredLab for a different
// number. The row length stays 2 whatever is passed.
std::string File(const std::string& format, const std::vector<std::string>& rows) {
    std::string text = "CGATS.17\r\nINSTRUMENTATION \"Spectrolino\"\r\n"
                       "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 Filter=UV\"\r\n"
                       "NUMBER_OF_SETS " +
                       std::to_string(rows.size()) + "\r\nLGOROWLENGTH 2\r\nBEGIN_DATA_FORMAT\r\n" +
                       format + "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (const auto& r : rows) {
        text += r + "\r\n";
    }
    return text + "END_DATA\r\n";
}

// Callers pass temporary strings that are gone before the description is used, so the result must
// not refer back to the text.
Value Describe(const std::string& text) {
    return DescribeMeasurement(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(MeasurementFile, LabColumnsAreFoundByName) {
    // The columns are out of order, in mixed case and have an ID among them. The first row, -3 1
    // 2.5 50, therefore reads as b, ID, a, L and must come out as 50, 2.5, -3.
    const Value d = Describe(File("Lab_B SAMPLE_ID lab_a LAB_L", {"-3 1 2.5 50", "4 2 -1 60.25"}));
    ASSERT_EQ(ErrValue(DescriptionError(d)), 0);
    EXPECT_TRUE(MeasuredWithUV(d));
    std::vector<double> lab(6);
    ASSERT_EQ(ErrValue(MeasuredLab(d, 2, lab)), 0);
    EXPECT_EQ(lab, (std::vector<double>{50, 2.5, -3, 60.25, -1, 4}));
}

TEST(MeasurementFile, RowsAndValuesMustBeWhole) {
    std::vector<double> lab(6);
    const Value two = Describe(File("LAB_L LAB_A LAB_B", {"1 2 3", "4 5 6"}));
    // Three rows are asked of a file that has two.
    EXPECT_EQ(ErrValue(MeasuredLab(two, 3, lab)), kErrNumberOfSets);
    std::vector<double> small(5);
    // The row count is right this time, but two rows need 2 * 3 = 6 places and the buffer has 5.
    // It gives the same code as missing rows.
    EXPECT_EQ(ErrValue(MeasuredLab(two, 2, small)), kErrNumberOfSets);
    // A value that is no number is a data error, while a missing Lab column, as in the next case,
    // is a format error.
    const Value bad = Describe(File("LAB_L LAB_A LAB_B", {"1 2 3", "4 x 6"}));
    EXPECT_EQ(ErrValue(MeasuredLab(bad, 2, lab)), kErrData);
    const Value noB = Describe(File("LAB_L LAB_A X", {"1 2 3", "4 5 6"}));
    EXPECT_EQ(ErrValue(MeasuredLab(noB, 2, lab)), kErrDataFormat);
}

TEST(MeasurementFile, TheFileIsBounded) {
    test::ScratchDir scratch;
    const auto big = scratch / "big.txt";
    // One byte over the limit, the smallest size that must be refused.
    test::WriteFileText(big, std::string(kMaxMeasurementFile + 1, ' '));
    InstrumentCode result = kInstrOk;
    EXPECT_FALSE(ReadMeasurementFile(big, result));
    EXPECT_EQ(result, kInstrFileRead);
    // Reset to success so that the second refusal has to write its own code and cannot pass on the
    // first one's.
    result = kInstrOk;
    EXPECT_FALSE(ReadMeasurementFile(scratch.path(), result)); // a folder
    EXPECT_EQ(result, kInstrFileRead);
}

// Where a row's name puts it: patch numbers, a shared prefix and a number, a line letter and a
// place in lines of the given length; other names put it nowhere.
TEST(MeasurementFile, RowNamesPutRowsInPlace) {
    // Places count from 0. K21 in lines of 21: K is the eleventh letter, so 10 * 21 + 21 - 1 =
    // 230, the same place as the plain number 231. A22 lies past the end of a line of 21 and has
    // no place, and neither has a number too large for 64 bits.
    const struct {
        const char* name;
        int64_t rowLength;
        std::optional<std::size_t> place;
    } cases[] = {
        {"1", 0, 0},          {"231", 21, 230},     {"P7", 0, 6},       {"A1", 21, 0},
        {"a21", 21, 20},      {"B1", 21, 21},       {"K21", 21, 230},   {"A01", 22, 0},
        {"A22", 21, std::nullopt},                  {"0", 0, std::nullopt},
        {"", 0, std::nullopt}, {"Cyan 50%", 0, std::nullopt},           {"1.5", 0, std::nullopt},
        {"-3", 0, std::nullopt}, {"A", 21, std::nullopt},               {"AA1", 21, std::nullopt},
        {"99999999999999999999999", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamedPosition(c.name, c.rowLength), c.place) << c.name << " " << c.rowLength;
    }
}

// The layout the README and every language's help page give reads, with its values.
TEST(MeasurementFile, TheDocumentedLayoutReads) {
    // Cuts the sample file out of a page. The opening mark must stand directly before CGATS.17, so
    // other code blocks on the page are passed over. When there is no such block the result is
    // empty, which the loop over the examples reports as a failure.
    const auto example = [](const std::string& text, const std::string& open,
                            const std::string& close, const std::string& indent) {
        const std::size_t start = text.find(open + "CGATS.17");
        if (start == std::string::npos) {
            return std::string();
        }
        const std::size_t end = text.find(close, start);
        // The README's opening mark already includes the first line's indent, so the block starts
        // exactly at CGATS.17 and only the later lines still have an indent to lose.
        std::string block = text.substr(start + open.size(), end - start - open.size());
        std::string out;
        for (std::size_t at = 0; at < block.size();) {
            std::size_t next = block.find('\n', at);
            std::string line = block.substr(at, next == std::string::npos ? next : next - at);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Searching backwards from position 0 can match only at the start of the line. An
            // empty indent matches too and removes nothing.
            if (line.rfind(indent, 0) == 0) {
                line.erase(0, indent.size());
            }
            out += line + "\n";
            at = next == std::string::npos ? block.size() : next + 1;
        }
        return out;
    };
    const auto read = [](const std::filesystem::path& path) {
        const std::vector<std::uint8_t> bytes = test::ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::filesystem::path root(HL_SOURCE_DIR);
    std::vector<std::pair<std::string, std::string>> examples{
        {"README.md", example(read(root / "README.md"), "```text\n  ", "```", "  ")}};
    for (const char* language : {"English", "Japanese", "French", "German", "Dutch", "Italian",
                                 "Spanish", "Portuguese", "ko", "zh_CN", "zh_TW"}) {
        const auto page = root / "resources" / language / "MANUAL" / "help0800.htm";
        examples.emplace_back(page.string(), example(read(page), "<pre>", "</pre>", ""));
    }
    // All pages are held to the same twelve numbers, four rows of three, so a change to the sample
    // in one language has to be made in every other page and here.
    for (const auto& [where, text] : examples) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(text.empty());
        std::vector<MeasurementFault> faults;
        const Value d = DescribeMeasurement(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &faults);
        ASSERT_EQ(ErrValue(DescriptionError(d)), 0);
        EXPECT_EQ(faults, std::vector<MeasurementFault>{});
        std::vector<double> lab(12);
        ASSERT_EQ(ErrValue(MeasuredLab(d, 4, lab, &faults)), 0);
        EXPECT_EQ(lab, (std::vector<double>{95.12, -0.45, 2.31, 54.30, -37.02, -50.11, 48.77,
                                            74.20, -3.90, 89.01, -5.12, 93.40}));
    }
}

} // namespace
