/*
 * Builds chart description texts that are sound by default, so a test can spoil one detail and
 * know which flag should follow. GradText makes a gradation file whose size follows its arguments.
 * TargetParts holds a target file in pieces: a test overwrites a piece, then Text assembles them
 * in file order. CrLf and Join end each line they are given, the last one included.
 */
#pragma once

// Chart description texts for the tests, written line by line with CR LF line ends.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace hl::test {

// An empty entry still yields its line end, so a part cleared by a test leaves a blank line in the
// text.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A gradation file of `sets` patches of `inks` inks, patch p showing ink p % inks at level p.
inline std::string GradText(int32_t sets, int32_t inks) {
    std::vector<std::string> lines = {"NUMBER_OF_SETS " + std::to_string(sets), "NUMBER_OF_GRAD 16",
                                      "INK_TYPE 1", "BEGIN_DATA_FORMAT"};
    std::string format;
    for (int32_t k = 0; k < inks; ++k) {
        format += "INK" + std::to_string(k) + (k + 1 < inks ? "\t" : "");
    }
    lines.push_back(format);
    lines.push_back("END_DATA_FORMAT");
    lines.push_back("BEGIN_DATA");
    for (int32_t p = 0; p < sets; ++p) {
        std::string row;
        for (int32_t k = 0; k < inks; ++k) {
            // Puts one level on the diagonal: with 4 inks, patch 5 gives "0 5 0 0", as 5 % 4 is 1.
            // Patch 0 is all zeros.
            row += std::to_string(k == p % inks ? p : 0) + (k + 1 < inks ? " " : "");
        }
        lines.push_back(row);
    }
    lines.push_back("END_DATA");
    return Join(lines);
}

// The parts of a target file; each may be replaced by a test.
struct TargetParts {
    // Has to agree with the number of entries in rows, or the data block is faulty too.
    std::string sets = "NUMBER_OF_SETS 3";
    std::string rowLength = "LGOROWLENGTH 3";
    std::string instrumentation = "INSTRUMENTATION \"X-Rite DTP20\"";
    std::string source =
        "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=NoUV\"";
    // The only part that holds its own markers and line ends, so Text appends it as it is and
    // clearing it leaves no blank line.
    std::string colorId = "BEGIN_COLOR_ID\r\n"
                          "0 95.1 0.2 -2.5\r\n1 55.2 -37.1 -50.3\r\n2 48.4 74.0 -3.2\r\n"
                          "3 89.0 -5.1 93.3\r\n4 16.2 0.5 0.4\r\n5 46.7 -68.2 25.1\r\n"
                          "6 47.3 62.8 47.0\r\n7 22.4 20.5 -45.6\r\nEND_COLOR_ID\r\n";
    std::string targetId = "TARGET_ID_FORMAT \"Start=7 LineNo=03 NoOfPatch=0003 PatchSize=1 "
                           "Gap=0 UserDefine=0123456701 Quality=3 Stop=7\"";
    std::string skip = "SKIP_PATCHS \"Top=1 Left=0\"";
    std::string format = "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B";
    // Each row needs as many values as format has fields, here four.
    std::vector<std::string> rows = {"1 95.00 0.50 -2.00", "2 55.00 -37.00 -50.00",
                                     "3 48.00 74.00 -3.00"};

    std::string Text() const {
        std::string text =
            CrLf({sets, rowLength, instrumentation, source}) + colorId +
            CrLf({targetId, skip, "BEGIN_DATA_FORMAT", format, "END_DATA_FORMAT", "BEGIN_DATA"});
        for (const std::string& row : rows) {
            text += row + "\r\n";
        }
        return text + "END_DATA\r\n";
    }
};

} // namespace hl::test
