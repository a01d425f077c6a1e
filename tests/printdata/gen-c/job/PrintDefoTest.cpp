// The compiled print-mode table against the rule it was written from, and its look-up.
#include "gen-c/job/PrintDefo.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace hl::genC {

// Found by argument-dependent look-up: in the row's own namespace.
bool operator==(const PRINT_MODE& a, const PRINT_MODE& b) {
    // Compares all 13 fields, `unused` included. A field added to PRINT_MODE has to be added to
    // both ties, or rows that differ only there would count as equal.
    return std::tie(a.media, a.inkMode, a.colourTable, a.hRes, a.vRes, a.bidirectional,
                    a.htMethod, a.htTypeRow, a.unused, a.bitsPerDot, a.dotSize, a.flagBit5,
                    a.interlace) ==
           std::tie(b.media, b.inkMode, b.colourTable, b.hRes, b.vRes, b.bidirectional,
                    b.htMethod, b.htTypeRow, b.unused, b.bitsPerDot, b.dotSize, b.flagBit5,
                    b.interlace);
}

// GoogleTest calls this to show a row in a failure message. The fields come in initialiser order,
// so the output can be held against the literals below; the int casts make the last two print as
// numbers rather than characters.
void PrintTo(const PRINT_MODE& r, std::ostream* os) {
    *os << "{" << r.media << ", " << r.inkMode << ", " << r.colourTable << ", " << r.hRes << ", "
        << r.vRes << ", " << r.bidirectional << ", " << r.htMethod << ", " << r.htTypeRow << ", "
        << r.unused << ", " << r.bitsPerDot << ", " << r.dotSize << ", " << int(r.flagBit5)
        << ", " << int(r.interlace) << "}";
}

namespace {

// ---- The table rebuilt from its five-step rule ----

enum Res { R720, R1440, R2880 };

// One media and black-ink pair with what its rows share; AppendRows expands it into table rows.
struct MediaLine {
    uint16_t media;
    uint16_t blackInk;
    uint16_t colourTable;
    // Only membership counts here, because AppendRows walks the resolutions in its own fixed
    // order.
    std::vector<Res> resolutions;
    uint16_t method; // halftone method / type row at 1440 x 720 and 2880 x 1440, key 0
    uint16_t typeRow;
};

// Step 1: the media and black-ink lines, in order.
std::vector<MediaLine> Lines() {
    // The order matters twice: the table is compared index by index, and Rebuilt takes the two
    // lines of a paired medium as neighbours, black ink 1 first.
    std::vector<MediaLine> lines = {{15, 1, 159, {R720, R1440, R2880}, 1, 0},
                                    {15, 0, 160, {R1440}, 1, 0}};
    for (uint16_t m : {137, 138, 139, 140, 141}) {
        lines.push_back({m, 0, 124, {R720, R1440, R2880}, 1, 1});
    }
    for (uint16_t m : {11, 12, 13}) {
        lines.push_back({m, 0, 124, {R1440, R2880}, 1, 1});
    }
    for (uint16_t m : {142, 143}) {
        lines.push_back({m, 0, 171, {R720, R1440, R2880}, 1, 1});
    }
    lines.push_back({25, 1, 159, {R1440, R2880}, 1, 0});
    lines.push_back({25, 0, 160, {R1440}, 1, 0});
    lines.push_back({16, 1, 161, {R1440, R2880}, 3, 0});
    lines.push_back({16, 0, 162, {R1440}, 3, 0});
    lines.push_back({39, 1, 165, {R1440, R2880}, 1, 0});
    lines.push_back({39, 0, 166, {R1440}, 1, 0});
    return lines;
}

// Steps 3 to 5: one line's rows for one bidirectional key.
void AppendRows(const MediaLine& line, uint16_t key, std::vector<PRINT_MODE>& out) {
    for (const Res r : {R720, R1440, R2880}) {
        if (std::find(line.resolutions.begin(), line.resolutions.end(), r) ==
            line.resolutions.end()) {
            continue;
        }
        const uint16_t h = r == R720 ? 720 : r == R1440 ? 1440 : 2880;
        const uint16_t v = r == R2880 ? 1440 : 720;
        // The line's own method and type row apply only above 720 x 720 and with key 0; otherwise
        // the row gets method 3 and type row 0. Media 137 at 2880 x 1440 has 1 and 1 under key 0,
        // but 3 and 0 under key 1.
        const bool own = r != R720 && key == 0;
        const uint16_t bits = r == R2880 ? 1 : 2;
        const uint16_t dot = r == R720 ? 116 : r == R1440 ? 118 : 105;
        for (const uint8_t flag : {uint8_t(0), uint8_t(1)}) {
            // 2880 x 1440 exists only with flag bit 5 set, so a look-up there without the flag
            // finds no row.
            if (r == R2880 && flag == 0) {
                continue;
            }
            // Interlace 16 goes with the flag at the two lower resolutions; at 2880 x 1440 it
            // stays 0 although the flag is 1.
            const uint8_t interlace = r != R2880 && flag == 1 ? 16 : 0;
            // The values must follow PRINT_MODE's field order. The casts are needed because the
            // conditionals yield int, which braces won't narrow to 16 bits.
            out.push_back({line.media, line.blackInk, line.colourTable, h, v, key,
                           uint16_t(own ? line.method : 3), uint16_t(own ? line.typeRow : 0), 9,
                           bits, dot, flag, interlace});
        }
    }
}

// Step 2: the order of the keys.
std::vector<PRINT_MODE> Rebuilt() {
    const std::vector<MediaLine> lines = Lines();
    std::vector<PRINT_MODE> out;
    for (size_t i = 0; i < lines.size();) {
        const uint16_t m = lines[i].media;
        // These media have two black-ink lines, and both go out under key 0 before either appears
        // under key 1. Media 15 gives rows 0 to 4 for black ink 1, 5 and 6 for black ink 0, then 7
        // to 13 repeat the pattern with key 1.
        const bool paired = m == 15 || m == 25 || m == 16 || m == 39;
        const size_t n = paired ? 2 : 1;
        for (uint16_t key : {0, 1}) {
            for (size_t j = i; j < i + n; ++j) {
                AppendRows(lines[j], key, out);
            }
        }
        i += n;
    }
    return out;
}

// Checks content and order together. The rebuilt list has 66 rows for each key, 132 in all.
TEST(PrintDefo, IsTheRuleRowByRow) {
    const std::vector<PRINT_MODE> want = Rebuilt();
    const std::span<const PRINT_MODE> table = PrintDefo();
    // Both sizes are asserted before the loop, since it indexes the two lists with the same i.
    ASSERT_EQ(want.size(), kPrintDefoRows);
    ASSERT_EQ(table.size(), kPrintDefoRows);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i], want[i]) << "row " << i;
    }
}

TEST(PrintDefo, ExampleRowsAndUniqueKeys) {
    const std::span<const PRINT_MODE> t = PrintDefo();
    // Literal rows that don't depend on the rebuilding code above, so a mistake made in both the
    // rule and the table can still show.
    EXPECT_EQ(t[0], (PRINT_MODE{15, 1, 159, 720, 720, 0, 3, 0, 9, 2, 116, 0, 0}));
    EXPECT_EQ(t[1], (PRINT_MODE{15, 1, 159, 720, 720, 0, 3, 0, 9, 2, 116, 1, 16}));
    EXPECT_EQ(t[2], (PRINT_MODE{15, 1, 159, 1440, 720, 0, 1, 0, 9, 2, 118, 0, 0}));
    // The six fields a look-up selects by. insert() reports false for a repeated key, which would
    // leave two rows answering one request.
    std::set<std::tuple<int, int, int, int, int, int>> keys;
    for (const PRINT_MODE& r : t) {
        EXPECT_TRUE(keys.insert({r.media, r.inkMode, r.hRes, r.vRes, r.bidirectional, r.flagBit5})
                        .second)
            << "media " << r.media << " at " << r.hRes << " x " << r.vRes;
    }
}

TEST(PrintDefo, GetPrintMode) {
    struct Case {
        const char* name;
        PrintModeKey key;
        PdCode code;
        // The row expected on success; the failing cases leave it empty and it isn't compared.
        PRINT_MODE row;
    };
    // The two cases beyond 16 bits would match real rows if the key were cut to the row's width:
    // 65536 + 15 would become 15, and 65536 + 720 would become 720. They must be refused instead.
    const Case cases[] = {
        {"first row", {15, 1, 720, 720, 0, false}, kPdOk,
         {15, 1, 159, 720, 720, 0, 3, 0, 9, 2, 116, 0, 0}},
        {"flag bit 5 picks the interlaced row", {15, 1, 720, 720, 0, true}, kPdOk,
         {15, 1, 159, 720, 720, 0, 3, 0, 9, 2, 116, 1, 16}},
        {"media 137 at 2880 x 1440", {137, 0, 2880, 1440, 0, true}, kPdOk,
         {137, 0, 124, 2880, 1440, 0, 1, 1, 9, 1, 105, 1, 0}},
        {"bidirectional key 1", {137, 0, 2880, 1440, 1, true}, kPdOk,
         {137, 0, 124, 2880, 1440, 1, 3, 0, 9, 1, 105, 1, 0}},
        {"media 16 at 1440 x 720", {16, 1, 1440, 720, 0, false}, kPdOk,
         {16, 1, 161, 1440, 720, 0, 3, 0, 9, 2, 118, 0, 0}},
        {"2880 x 1440 without flag bit 5", {15, 1, 2880, 1440, 0, false}, kPdInvalid, {}},
        {"media 137 with matte black", {137, 1, 1440, 720, 0, false}, kPdInvalid, {}},
        {"media 11 at 720 x 720", {11, 0, 720, 720, 0, false}, kPdInvalid, {}},
        {"media id beyond 16 bits", {65536 + 15, 1, 720, 720, 0, false}, kPdInvalid, {}},
        {"resolution beyond 16 bits", {15, 1, 65536 + 720, 720, 0, false}, kPdInvalid, {}},
        {"bidirectional word 2", {15, 1, 720, 720, 2, false}, kPdInvalid, {}},
        {"unknown media", {2, 0, 1440, 720, 0, false}, kPdInvalid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PRINT_MODE got{};
        // A marker no table row has as its media, so a failed look-up that wrote to the output
        // would be noticed.
        got.media = 0xBEEF;
        EXPECT_EQ(GetPrintMode(PrintDefo(), c.key, got), c.code);
        if (c.code == kPdOk) {
            EXPECT_EQ(got, c.row);
        } else {
            EXPECT_EQ(got.media, 0xBEEF); // nothing copied
        }
    }
}

} // namespace
} // namespace hl::genC
