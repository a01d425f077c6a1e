/*
 * Builds small print-mode texts in memory and checks how QZVPMParse turns a search key into one
 * table row or an error code. A text is a heading, a version line, a column-name line, the rows,
 * and a tail whose word lists translate the key's numbers into the words the rows hold. Parser
 * tests start from the same rows and a common key, so rows, tail and key have to be changed
 * together. Further tests cover building the key, the numeric helpers, and reading the same text
 * as resource 0, where a failed parse leaves that resource held.
 */
#include "gen-e/library/QzvPrintMode.h"

#include "GenEResources.h"

#include "gen-e/library/QzvCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hl::genE::test {
namespace {

// The nth name labels the nth value that row() writes, such as SMB-ID over 400 and HT-ID over 7,
// so a column added or moved here needs the same change there.
const std::string kItems =
    "LUT a b unsup rate SMB-ID bSMB-ID ubec_dither ubec_extbl ubec_vinfo ubec_tmp HT-ID "
    "Halftone media hres vres mode sub OUT_BIT ink_set upper lower left right u1 u2 u3 u4 u5 "
    "name2\r\n";
// After the end line come the word lists for halftone, media and mode, then a separate mode list
// for output type 0. The 2 before matte is a base number: media 2 selects matte, 3 selects photo,
// and 1 lies below the list.
const std::string kTail = "/end\r\nht0 dither ubec\r\n2 matte photo\r\nm0 m1 m2 vivid\r\ngray\r\n";

std::string row(const std::string& lut, const std::string& unsupported, const std::string& media,
                const std::string& hres, const std::string& first = "12K",
                const std::string& mode = "vivid") {
    return lut + "\t0 0 " + unsupported + " 300 400 0 50 51 52 53 7 dither " + media + " " + hres +
           " 720 " + mode + " 0 2 " + first + " 0 0 0 0 u u u u u second\r\n";
}

std::string table(const std::string& version, const std::string& rows,
                  const std::string& items = kItems) {
    return "Print modes\r\n//" + version + " table\r\nignored\r\n" + items + rows + kTail;
}

// Rows 101 and 103 agree in every searched column, so finding 101 shows that the first match wins.
// The 17-character name of row 106 is an error only when that row matches: the search for row 108
// passes over it and succeeds. LUT 0 counts as no print mode even though its row fits the key.
const std::string kRows = row("101", "-1", "matte", "720") + row("102", "-1", "photo", "720") +
                          row("103", "-1", "matte", "720") + row("104", "5", "matte", "360") +
                          row("0", "-1", "photo", "360") +
                          row("106", "-1", "matte", "1440", "0123456789abcdefg") +
                          row("107", "-1", "matte", "2880", "ABC") +
                          row("108", "-1", "matte", "720", "3", "gray");

// Matches row 101: matte, vivid, dither, 720 x 720 and 2 output bits. The initialisers are
// positional, so reordering the struct's fields would silently change the key.
SEARCH_PRINT_MODE_INFO baseKey() {
    return {0, 2, 3, 1, 9, 720, 720, 2};
}

struct Case {
    const char* name;
    std::string text;
    SEARCH_PRINT_MODE_INFO key;
    int32_t code;
    int32_t lut; // of the row found
};

std::vector<Case> cases() {
    // Starts from a fresh baseKey() on each call, so a change made for one case does not reach
    // another.
    auto key = [](auto change) {
        SEARCH_PRINT_MODE_INFO k = baseKey();
        change(k);
        return k;
    };
    // Cut after 20 characters, this row breaks right behind the 0 of bSMB-ID, and its rest starts
    // with the space before 50.
    const std::string continued = row("101", "-1", "matte", "720");
    // Halftone 12, mode 24 and media -1 report a bad text, while media 1, just below the base
    // number, merely finds no row. The NUL comes straight after the column names, so no row is
    // left to search; the 0x1A falls between 52 and 53 of row 101, so that row is incomplete. The
    // NUL is built by count and character because a literal holding it would convert to an empty
    // string.
    return {
        {"first matching row", table("520", kRows), baseKey(), kQzvOk, 101},
        {"base number selects photo", table("520", kRows), key([](auto& k) { k.cmm_media = 3; }),
         kQzvOk, 102},
        {"below the base number", table("520", kRows), key([](auto& k) { k.cmm_media = 1; }),
         kQzvNoPrintMode, 0},
        {"version 450", table("450", kRows), baseKey(), kQzvBadPrintModeText, 0},
        {"version 1000", table("1000", kRows), baseKey(), kQzvBadPrintModeText, 0},
        {"no version mark", "no mark\r\n" + kItems + kRows + kTail, baseKey(),
         kQzvBadPrintModeText, 0},
        {"halftone 12", table("520", kRows), key([](auto& k) { k.halftone = 12; }),
         kQzvBadPrintModeText, 0},
        {"mode 24", table("520", kRows), key([](auto& k) { k.mode = 24; }),
         kQzvBadPrintModeText, 0},
        {"negative media", table("520", kRows), key([](auto& k) { k.cmm_media = -1; }),
         kQzvBadPrintModeText, 0},
        {"unsupported resource", table("520", kRows), key([](auto& k) { k.h_resolution = 360; }),
         kQzvNoPrintMode, 0},
        {"LUT number 0", table("520", kRows),
         key([](auto& k) { k.h_resolution = 360, k.cmm_media = 3; }), kQzvNoPrintMode, 0},
        {"name of 17 characters", table("520", kRows), key([](auto& k) { k.h_resolution = 1440; }),
         kQzvBadPrintModeText, 0},
        {"output type 0 reads line D", table("520", kRows), key([](auto& k) { k.output_type = 0; }),
         kQzvOk, 108},
        {"ink_set not after OUT_BIT",
         table("520", kRows,
               "LUT a b unsup rate SMB-ID bSMB-ID Halftone media hres vres mode sub ink_set "
               "OUT_BIT\r\n"),
         baseKey(), kQzvBadPrintModeText, 0},
        {"no Halftone column", table("520", kRows, "LUT SMB-ID bSMB-ID\r\n"), baseKey(),
         kQzvBadPrintModeText, 0},
        // The continued row makes the count one larger, so the short end line is read as a row.
        {"continued row reaches the end line",
         table("520", continued.substr(0, 20) + "@ note\r\n" + continued.substr(20)),
         key([](auto& k) { k.v_resolution = 360; }), kQzvBadPrintModeText, 0},
        {"a NUL ends the text", table("520", std::string(1, '\0') + kRows), baseKey(),
         kQzvNoPrintMode, 0},
        {"0x1A ends the text", table("520", kRows.substr(0, 30) + "\x1A" + kRows.substr(30)),
         baseKey(), kQzvBadPrintModeText, 0},
        {"continued row still matches",
         table("520", continued.substr(0, 20) + "@ note\r\n" + continued.substr(20)), baseKey(),
         kQzvOk, 101},
    };
}

TEST(PrintModeText, SearchesTheRowOfTheKey) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PRINT_MODE_STRUCT found{};
        ASSERT_EQ(QZVPMParse(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), c.key,
                             &found),
                  c.code);
        // A failing case has no row to compare, so its lut of 0 is not checked.
        if (c.code == kQzvOk) {
            EXPECT_EQ(found.lut, c.lut);
        }
    }
}

TEST(PrintModeText, ReadsEveryFieldOfTheRow) {
    const std::string text = table("520", kRows);
    PRINT_MODE_STRUCT found{};
    ASSERT_EQ(QZVPMParse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), baseKey(),
                         &found),
              kQzvOk);
    EXPECT_EQ(found.ht_id, 7);
    EXPECT_EQ(found.rate, 300);
    EXPECT_EQ(found.smb, 400);
    EXPECT_EQ(found.unsupported, -1);
    EXPECT_EQ(found.src_prof, -1);
    EXPECT_STREQ(found.first_name, "12K");
    EXPECT_STREQ(found.second_name, "second");
    EXPECT_EQ(QZVGetBkInkCodeFromPrintMode(&found), 12);
    CmmResNo cmm{};
    ASSERT_EQ(QZVPMGetCmmResInfo(&cmm, &found), kQzvOk);
    EXPECT_EQ(cmm.lut, 101);
    EXPECT_EQ(cmm.smb, 400);
    EXPECT_STREQ(cmm.second_name, "second");
    HtResNo ht{};
    ASSERT_EQ(QZVPMGetHtResInfo(&ht, &found), kQzvOk);
    // The values 50, 51 and 52 come from ubec_dither, ubec_extbl and ubec_vinfo. Distinct numbers
    // make a swap of two fields visible.
    EXPECT_EQ(ht.matrix, 50);
    EXPECT_EQ(ht.offsets, 52);
    EXPECT_EQ(ht.extra, 51);
    EXPECT_EQ(ht.ht_id, 7);
    EXPECT_EQ(QZVPMGetHtResInfo(nullptr, &found), kQzvBadArgument);
    EXPECT_EQ(QZVPMGetCmmResInfo(&cmm, nullptr), kQzvBadArgument);
}

TEST(PrintModeText, ParsesEveryCutOfTheText) {
    // Each prefix is a text that ends early (in its own buffer, so that a read past its end is
    // caught): the row is found only once the line-C word of the key is whole.
    const std::string text = table("520", kRows);
    // The rows hold vivid too, but followed by a space, so the search includes the line break and
    // gray to hit the word list. Adding 5, the length of vivid, gives the shortest prefix that
    // holds the whole word.
    const size_t whole = text.find("vivid\r\ngray") + 5;
    for (size_t cut = 1; cut < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<ptrdiff_t>(cut));
        PRINT_MODE_STRUCT found{};
        const int32_t rc = QZVPMParse(bytes.data(), bytes.size(), baseKey(), &found);
        if (cut >= whole) {
            EXPECT_EQ(rc, kQzvOk);
        } else {
            // Which of the two codes comes back depends on where the cut falls, so both are
            // accepted.
            EXPECT_TRUE(rc == kQzvBadPrintModeText || rc == kQzvNoPrintMode) << rc;
        }
    }
}

TEST(BlackInkCode, LeadingDigitsOfTheFirstName) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Digits count up to the first other character, and a name without leading digits gives 0. The
    // sixteen digits of the last name exceed int32_t, and 0 is expected there too.
    for (const Case c : {Case{"12..", 12}, Case{"12ab", 12}, Case{"abc", 0}, Case{"", 0},
                         Case{"7", 7}, Case{"1234567890123456", 0}}) {
        // Zeroing the row terminates the shorter names; the copy itself brings no terminator.
        PRINT_MODE_STRUCT row{};
        std::memcpy(row.first_name, c.name, std::min<size_t>(std::strlen(c.name), 16));
        EXPECT_EQ(QZVGetBkInkCodeFromPrintMode(&row), c.code) << c.name;
    }
}

TEST(PrintModeKey, ModeFromTheColourWords) {
    struct Case {
        int32_t graph_switch, colour_mode, output_type, mode;
    };
    // A switch of 1 gives mode 4 even at output type 0, and a switch of 4 gives 0. With the switch
    // at 0, output type 0 gives 0 and colour mode 2 gives 4, while colour mode 5 comes through as
    // 5.
    for (const Case c : {Case{1, 5, 9, 4}, Case{0, 5, 0, 0}, Case{4, 5, 9, 0}, Case{0, 2, 9, 4},
                         Case{0, 5, 9, 5}, Case{1, 5, 0, 4}}) {
        pd::CMM_INFO cmm{};
        pd::HT_INFO ht{};
        cmm.word[pd::kCmmColourSubMode] = c.graph_switch;
        cmm.word[pd::kCmmColourMode] = c.colour_mode;
        cmm.word[pd::kCmmSubType] = 6;
        cmm.word[pd::kCmmMediaType] = 8;
        // Each word gets its own value, so a key field shows which word it came from: h_resolution
        // 104 is word 4.
        for (int32_t w = 0; w <= 6; ++w) {
            ht.word[w] = 100 + w;
        }
        // Written after the loop so that the loop cannot overwrite it.
        ht.word[pd::kHtOutputType] = c.output_type;
        SEARCH_PRINT_MODE_INFO key{};
        QZVGetSearchPrintModeInfo(&key, &cmm, &ht);
        EXPECT_EQ(key.mode, c.mode);
        EXPECT_EQ(key.cmm_sub_type, 6);
        EXPECT_EQ(key.cmm_media, 8);
        EXPECT_EQ(key.halftone, 100);
        EXPECT_EQ(key.h_resolution, 104);
        EXPECT_EQ(key.v_resolution, 105);
        EXPECT_EQ(key.bit_mode, 106);
    }
}

TEST(PrintModeHelpers, AdjustColorIntent) {
    EXPECT_EQ(QZVGetAdjustColorIntent(5, 4, 9), 0);
    EXPECT_EQ(QZVGetAdjustColorIntent(5, 0, 9), 5);
    EXPECT_EQ(QZVGetAdjustColorIntent(5, 0, 0), 0);
}

TEST(PrintModeHelpers, PreTableOfTheGrid) {
    // The table inverts this grid: out[grid[k]] is 256 * k, with straight lines between. grid[1]
    // is 8, so out[8] is 256 and out[1] is 256 / 8 = 32; grid[31] is 255, so out[255] is 31 * 256
    // = 7936.
    const int32_t grid[] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                            98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                            197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
    int32_t out[256];
    ASSERT_EQ(QZVGetPreTable(out, grid, 32), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 32);
    EXPECT_EQ(out[8], 256);
    // 254 lies two thirds of the way from 252 (7680) to 255 (7936), at 7850.67, and 7851 is
    // expected.
    EXPECT_EQ(out[254], 7936 - 85);
    EXPECT_EQ(out[255], 7936);
    for (int32_t j = 1; j < 256; ++j) {
        EXPECT_LT(out[j - 1], out[j]);
    }
    // The repeated 8 leaves no width to interpolate over, and such a grid is refused with 1.
    const int32_t flat[] = {0, 8, 8, 255};
    EXPECT_EQ(QZVGetPreTable(out, flat, 4), 1);
    EXPECT_EQ(QZVGetPreTable(nullptr, grid, 32), 1);
}

TEST(PrintModeHelpers, DoubleGammaDecode) {
    struct Case {
        uint32_t a, b, c, value;
    };
    // With a and b both 100 the result is eight times c, so 4080 gives 32640; with both 0 it is 0
    // even at the largest c used here.
    for (const Case c : {Case{100, 100, 8160, 65280}, Case{100, 100, 0, 0},
                         Case{100, 100, 4080, 32640}, Case{0, 0, 8160, 0}}) {
        EXPECT_EQ(double_gamma_decode_core(c.a, c.b, c.c), c.value);
    }
}

using PrintModeResource = GenEResources;

TEST_F(PrintModeResource, CreateKeepsTheRowAndReleasesResourceZero) {
    writeResource(0, table("520", kRows));
    const SEARCH_PRINT_MODE_INFO key = baseKey();
    int32_t error = -1;
    PRINT_MODE_STRUCT* found = QZVPMCreate(m_memory, m_resources, &key, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->lut, 101);
    EXPECT_EQ(m_resources->held, nullptr);
    EXPECT_EQ(QZVGetBkInkCode(m_memory, m_resources, &key, &error), 12);
    EXPECT_EQ(error, kQzvOk);
}

TEST_F(PrintModeResource, FailuresKeepResourceZeroHeld) {
    writeResource(0, table("450", kRows));
    const SEARCH_PRINT_MODE_INFO key = baseKey();
    int32_t error = -1;
    EXPECT_EQ(QZVPMCreate(m_memory, m_resources, &key, &error), nullptr);
    EXPECT_EQ(error, kQzvBadPrintModeText);
    // A failed parse leaves the release to the caller, which is why QZVFreeResource follows each
    // failure before the next call.
    EXPECT_NE(m_resources->held, nullptr);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    // Failure is -1 because 0 is already the code of a name without leading digits.
    EXPECT_EQ(QZVGetBkInkCode(m_memory, m_resources, &key, &error), -1);
    EXPECT_EQ(error, kQzvBadPrintModeText);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    // With the file gone the load itself fails, which has a code apart from that of a text that
    // loads but does not parse.
    std::filesystem::remove(m_dir / "Rufe000.bin");
    EXPECT_EQ(QZVPMCreate(m_memory, m_resources, &key, &error), nullptr);
    EXPECT_EQ(error, kQzvNoResource);
}

} // namespace
} // namespace hl::genE::test
