/*
 * Checks the text, name and on-disk form of a measurement file built from Lab triples.
 * MeasureFileText is compared once as a whole, then by line index for rounding, patch names and
 * device-dependent fields. Those index checks rely on a fixed layout: ten header lines, one row
 * per patch, then END_DATA. The last test writes through SaveMeasureFile and expects the same
 * bytes that MeasureFileText returns for equal arguments.
 */
#include "calib/MeasureFile.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace hl {
namespace {

// Returns 3 * n values, three per patch as MeasureFileText reads them. Patch index 2, for example,
// gives 52.0, -3.0, 0.5.
std::vector<double> Patches(int32_t n) {
    std::vector<double> lab;
    for (int32_t k = 0; k < n; ++k) {
        lab.insert(lab.end(), {50.0 + k, -1.5 * k, 0.25 * k});
    }
    return lab;
}

// The text has to end in a newline: start then lands exactly on text.size() and the loop stops
// without adding an empty last entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(MeasureFile, WholeFile) {
    // -0.004 is here because it rounds to zero yet keeps its sign, giving -0.00.
    const double lab[] = {33.335, -0.004, 12.0, 95.1, 1.255, -2.5};
    EXPECT_EQ(MeasureFileText(2, "DTP20(Pulse)", true, lab),
              "LGOROWLENGTH 22\n"
              "INSTRUMENTATION\t\"DTP20\"\n"
              "MEASUREMENT_SOURCE\tFilter=UVCut\tIllumination=D50\tObserverAngle=2\xB0"
              "\tWhiteBase=Abs\n"
              "KEYWORD\t\"SampleID\"\n"
              "KEYWORD\t\"SampleName\"\n"
              "BEGIN_DATA_FORMAT\n"
              "SampleID\tSampleName\tLab_L\tLab_a\tLab_b\n"
              "END_DATA_FORMAT\n"
              "NUMBER_OF_SETS\t2\n"
              "BEGIN_DATA\n"
              "1\tA1\t33.33\t-0.00\t12.00\n"
              "2\tA2\t95.10\t1.25\t-2.50\n"
              "END_DATA\n");
}

TEST(MeasureFile, ValuesAreNarrowedToSinglePrecisionFirst) {
    // 33.335 as a double lies above ...335, as a float below it.
    char direct[32];
    std::snprintf(direct, sizeof direct, "%.2f", 33.335);
    EXPECT_STREQ(direct, "33.34");
    const double one[] = {33.335, 0.125, 0.375};
    const auto lines = Lines(MeasureFileText(1, "x", false, one));
    // Exact binary halves round to even, as printf does.
    EXPECT_EQ(lines[10], "1\tA1\t33.33\t0.12\t0.38");
}

TEST(MeasureFile, PatchNamesRowLengthAndInstrument) {
    struct Case {
        const char* device;
        int32_t patches;
        const char* rowLength;
        const char* instrument;
        std::vector<std::pair<int32_t, const char*>> names; // patch number, name
    };
    // A name is a row letter plus a position within the row. With row length 3, patch 66 is 21
    // full rows plus 3, hence V3. DTP70 gets 3 for 66 patches and 2 for 44, while "DTP70 Plus"
    // reports the same instrument but keeps 22. Unrecognised or empty devices give an empty
    // instrument.
    const Case cases[] = {
        {"DTP20(Pulse)", 23, "22", "DTP20", {{1, "A1"}, {22, "A22"}, {23, "B1"}}},
        {"DTP70", 66, "3", "DTP70", {{1, "A1"}, {3, "A3"}, {4, "B1"}, {66, "V3"}}},
        {"dtp70", 44, "2", "DTP70", {{3, "B1"}}},
        {"DTP70 Plus", 66, "22", "DTP70", {{23, "B1"}}},
        {"Eye-One", 5, "22", "eye-one", {}},
        {"EYE-ONE IO", 5, "22", "Eye-One iO", {}},
        {"iCColor 210/211", 5, "22", "iCColor", {}},
        {"SpectroScan T", 5, "22", "SpectroScan", {}},
        {"Unknown meter", 5, "22", "", {}},
        {"", 5, "22", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const auto lab = Patches(c.patches);
        const auto lines = Lines(MeasureFileText(c.patches, c.device, false, lab.data()));
        // Must stop the test on a mismatch, since the fixed indexes below would otherwise read the
        // wrong line or past the end.
        ASSERT_EQ(lines.size(), 11u + static_cast<size_t>(c.patches));
        EXPECT_EQ(lines[0], std::string("LGOROWLENGTH ") + c.rowLength);
        EXPECT_EQ(lines[1], std::string("INSTRUMENTATION\t\"") + c.instrument + "\"");
        EXPECT_EQ(lines[2].substr(0, 28), "MEASUREMENT_SOURCE\tFilter=No");
        EXPECT_EQ(lines[8], "NUMBER_OF_SETS\t" + std::to_string(c.patches));
        EXPECT_EQ(lines.back(), "END_DATA");
        for (const auto& [number, name] : c.names) {
            // Patch numbers start at 1 and the first data row is index 10, hence the offset of 9.
            const std::string& line = lines[9 + static_cast<size_t>(number)];
            // The inner find locates the first tab and the outer one the second, so only the
            // number and name columns are compared.
            EXPECT_EQ(line.substr(0, line.find('\t', line.find('\t') + 1)),
                      std::to_string(number) + "\t" + name);
        }
    }
}

TEST(MeasureFile, FileNameAndWriter) {
    EXPECT_EQ(MeasureFileName("QM04", "DTP70", "123456", 1), "QM04_DTP70_123456_C.txt");
    EXPECT_EQ(MeasureFileName("QM04", "DTP70", "123456", 0), "QM04_DTP70_123456_T.txt");

    const test::ScratchDir dir("measure");
    const auto lab = Patches(3);
    const auto path = dir / "QM04_DTP70_123456_C.txt";
    ASSERT_TRUE(SaveMeasureFile(path.c_str(), 3, "DTP70", true, lab.data()));
    // Comparing raw bytes also catches newline translation during the write.
    const auto bytes = test::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              MeasureFileText(3, "DTP70", true, lab.data()));

    // Nothing to write, or nowhere to write it.
    const auto none = dir / "none.txt";
    EXPECT_FALSE(SaveMeasureFile(none.c_str(), 0, "DTP70", false, lab.data()));
    // A refused save must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_FALSE(SaveMeasureFile("", 3, "DTP70", false, lab.data()));
    EXPECT_FALSE(SaveMeasureFile(nullptr, 3, "DTP70", false, lab.data()));
    EXPECT_FALSE(SaveMeasureFile((dir / "no" / "such.txt").c_str(), 3, "DTP70", false, lab.data()));
}

} // namespace
} // namespace hl
