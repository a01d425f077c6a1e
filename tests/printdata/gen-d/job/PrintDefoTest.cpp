#include "gen-d/job/PrintDefo.h"

#include <gtest/gtest.h>

using namespace hl::genD;

namespace {

// Rows picked by their keys; the expected columns are read off the table of print modes by
// hand (media group's colour-management number, the microweave id of the cell).
struct Case {
    PrintModeKey key;
    PdCode code;
    uint16_t cmMedia;
    uint16_t mwModeId;
};

TEST(PrintDefoTest, RowsByTheirFiveKeys) {
    const Case cases[] = {
        {{15, 0, 1440, 1440, 0}, kPdOk, 144, 128},
        {{15, 1, 2880, 1440, 0}, kPdOk, 144, 160},
        {{16, 1, 1440, 1440, 0}, kPdOk, 107, 128},
        {{11, 0, 1440, 720, 0}, kPdOk, 142, 118},
        {{29, 1, 1440, 720, 0}, kPdOk, 130, 115},
        {{38, 0, 2880, 1440, 0}, kPdOk, 158, 160},
        {{5, 1, 2880, 1440, 0}, kPdOk, 176, 160},
        {{43, 0, 2880, 1440, 0}, kPdOk, 142, 160},
        // Media 38 has no matte-black row; media 29 only 1440 x 720; 11 has no matte black.
        {{38, 1, 2880, 1440, 0}, kPdInvalid, 0, 0},
        {{29, 0, 1440, 1440, 0}, kPdInvalid, 0, 0},
        {{11, 1, 1440, 1440, 0}, kPdInvalid, 0, 0},
        // No row is bidirectional, and a 32-bit word is compared whole.
        {{15, 0, 1440, 1440, 1}, kPdInvalid, 0, 0},
        {{15 + 65536, 0, 1440, 1440, 0}, kPdInvalid, 0, 0},
        {{15, 0, 1440 + 65536, 1440, 0}, kPdInvalid, 0, 0},
    };
    for (const Case& c : cases) {
        PRINT_MODE row{};
        row.media = 999;
        ASSERT_EQ(GetPrintMode(c.key, row), c.code) << c.key.media << " " << c.key.hRes;
        if (c.code != kPdOk) {
            EXPECT_EQ(row.media, 999) << "nothing copied";
            continue;
        }
        EXPECT_EQ(row.media, c.key.media);
        EXPECT_EQ(row.cmMedia, c.cmMedia) << c.key.media;
        EXPECT_EQ(row.mwModeId, c.mwModeId) << c.key.media;
    }
}

TEST(PrintDefoTest, ThirtyThreeRowsSharingColumnsFiveToTen) {
    const auto rows = PrintDefo();
    ASSERT_EQ(rows.size(), 33u);
    for (const PRINT_MODE& r : rows) {
        EXPECT_EQ(r.bidirectional, 0);
        EXPECT_EQ(r.htMethod, 3);
        EXPECT_EQ(r.htWord1, 0);
        EXPECT_EQ(r.unused8, 9);
        EXPECT_EQ(r.bitsPerDot, 2);
        EXPECT_EQ(r.unused10, 118);
        // The microweave id follows the resolutions alone, except for media 29's own mode.
        const uint16_t expected = r.media == 29 ? 115
                                  : r.vRes == 720 ? 118
                                  : r.hRes == 2880 ? 160
                                                   : 128;
        EXPECT_EQ(r.mwModeId, expected) << r.media;
    }
    // The groups stand in the listed order: the first row of each group.
    const uint16_t groupFirst[] = {15, 16, 11, 25, 29, 38, 39, 5, 22, 12, 13, 43};
    size_t at = 0;
    for (const uint16_t media : groupFirst) {
        ASSERT_LT(at, rows.size());
        EXPECT_EQ(rows[at].media, media) << at;
        while (at < rows.size() && rows[at].media == media) {
            ++at;
        }
    }
    EXPECT_EQ(at, rows.size());
}

} // namespace
