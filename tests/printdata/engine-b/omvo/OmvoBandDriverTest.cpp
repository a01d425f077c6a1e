#include "engine-b/omvo/OmvoBandDriver.h"

#include "OmvoKernelRecord.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace hl::genB {
namespace {

using omvotest::OmvoKernelRecord;

struct Kernel {
    const char* name;
    int32_t bits;
    OMVO_MODE_ENUM_tag mode;
};
const Kernel kKernels[] = {{"2i 1x1", 1, OMVO_D_MODE1x1},
                           {"2i 2x1", 1, OMVO_D_MODE2x1},
                           {"4i 1x1", 2, OMVO_D_MODE1x1},
                           {"4i 2x1", 2, OMVO_D_MODE2x1},
                           {"4i 4x1", 2, OMVO_D_MODE4x1}};

// Tables that give every dot size a share rising with the level.
OMVO_SMB_STRUCT_tag ramp(int32_t i) {
    return {i * 16, i * 12, i * 6};
}

bool sameNext(MT_STRUCT_tag a) {
    MT_STRUCT_tag fresh{};
    omvo_seed(&fresh);
    return omvo_RAND(&a) == omvo_RAND(&fresh);
}

// Ordered dither (ht_type 3) draws no random number; error diffusion of planes 4 to 6 does.
TEST(OmvoBandDriver, OnlyErrorDiffusionDraws) {
    for (const Kernel& k : kKernels) {
        for (const int32_t type : {3, 1}) {
            if (k.bits == 1 && k.mode == OMVO_D_MODE1x1 && type == 1) {
                continue; // the band call refuses it
            }
            OmvoKernelRecord rec(64, k.bits, k.mode);
            rec.tables(0, ramp);
            rec.tables(1, ramp);
            rec.fill(120);
            rec.ht->ht_type = type;
            ASSERT_EQ(rec.band(0), kStatusOk) << k.name << ", type " << type;
            EXPECT_EQ(sameNext(rec.ht->mt), type == 3) << k.name << ", type " << type;
        }
    }
}

// Planes 4, 5 and 6 are diffused in that order from one generator: each plane's dots are
// those of its own diffusion run third, second or first.
TEST(OmvoBandDriver, DiffusedPlanesDrawInTheOrder456) {
    constexpr int32_t kW = 96;
    OmvoKernelRecord rec(kW, 2, OMVO_D_MODE2x1);
    rec.tables(1, [](int32_t i) { return OMVO_SMB_STRUCT_tag{i * 8, i * 8, 0}; });
    rec.fill(125);
    ASSERT_EQ(rec.band(0), kStatusOk);

    OmvoKernelRecord ref(kW, 2, OMVO_D_MODE2x1);
    ref.tables(1, [](int32_t i) { return OMVO_SMB_STRUCT_tag{i * 8, i * 8, 0}; });
    OMVO_HT_STRUCT_tag* h = ref.ht.get();
    h->px_count = kW;
    h->px_end = kW;
    omvo_set_h_area(h);
    OMVO_AREA_STRUCT_tag areas[5];
    ASSERT_EQ(omvo_set_real_ht_area(h, 0, areas), kStatusOk);
    const auto offsets = omvo_init_dither_mask_offset(h->dm, 0, 0);
    const OmvoDotMasks<2> masks;
    std::vector<uint32_t> cells(kW / 2, 125u * 0x01010101u);
    const auto draw = [h] { return omvo_RAND(&h->mt); };
    for (const int32_t p : {4, 5, 6}) {
        std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(kW / 4), std::vector<uint8_t>(kW / 4)};
        const OmvoPlaneOut out{{rows[0].data(), rows[1].data()}, masks.s};
        omvo_ink_halftone_edMS<2, false, &kOmvoRules2x1>(
            h, areas, 0, 0, h->smb256[kOmvoPlaneColour[p]], 1, 0, offsets.offset[p], cells.data(),
            out, h->ebuf_row0[p], h->ebuf_row1[p], draw);
        for (int32_t r = 0; r < 2; ++r) {
            EXPECT_EQ(0, std::memcmp(rows[r].data(), rec.out[r].data() + p * rec.stride, kW / 4))
                << "plane " << p << ", row " << r;
        }
    }
    // The three planes are told apart by their draws alone.
    for (const int32_t p : {5, 6}) {
        EXPECT_NE(0, std::memcmp(rec.out[1].data() + 4 * rec.stride,
                                 rec.out[1].data() + p * rec.stride, kW / 4))
            << "plane " << p;
    }
}

// The pixels of the first output byte before the band (out_shift) keep their codes; a lone
// first pixel (odd shift) is halftoned as the right column of an edge cell.
TEST(OmvoBandDriver, LeadingPixelsOfTheFirstByteAreKept) {
    struct Case {
        int32_t bits;
        int32_t shift;
        bool dark;
        uint8_t first;
    };
    // Preset 0x9C: 2-bit codes 2, 1, 3, 0; bits 1001 1100.
    const Case cases[] = {
        {2, 0, false, 0x00}, {2, 0, true, 0xFF}, {2, 1, false, 0x80}, {2, 1, true, 0xBF},
        {2, 2, false, 0x90}, {2, 2, true, 0x9F}, {2, 3, false, 0x9C}, {2, 3, true, 0x9F},
        {1, 7, false, 0x9C}, {1, 7, true, 0x9D}, {1, 4, true, 0x9F},  {1, 1, false, 0x80},
    };
    for (const Case& c : cases) {
        const int32_t positions = 8 * (8 / c.bits); // eight output bytes
        OmvoKernelRecord rec(96, c.bits, OMVO_D_MODE2x1);
        const int32_t level = c.dark ? 4080 : 0;
        rec.tables(0, [&](int32_t) { return OMVO_SMB_STRUCT_tag{level, level, level}; });
        rec.tables(1, [&](int32_t) { return OMVO_SMB_STRUCT_tag{level, level, level}; });
        rec.ht->ht_type = 3;
        for (auto& o : rec.out) {
            std::fill(o.begin(), o.end(), uint8_t{0x9C});
        }
        const uint32_t px = static_cast<uint32_t>(positions - c.shift);
        ASSERT_EQ(rec.band(0, c.shift, px), kStatusOk) << c.bits << " bits, shift " << c.shift;
        for (int32_t p = 0; p < 8; ++p) {
            for (int32_t r = 0; r < 2; ++r) {
                const uint8_t* row = rec.out[r].data() + p * rec.stride;
                EXPECT_EQ(row[0], c.first) << c.bits << " bits, shift " << c.shift << ", dark "
                                           << c.dark << ", plane " << p << ", row " << r;
                for (int32_t i = 1; i < 8; ++i) {
                    ASSERT_EQ(row[i], c.dark ? 0xFF : 0x00) << "byte " << i;
                }
                EXPECT_EQ(row[8], 0x9C) << "past the band";
            }
        }
    }
}

// A line at or past the last vertical bound answers 512 with error rows and output untouched.
TEST(OmvoBandDriver, LineAtTheLastBoundIsRefusedBeforeAnyRow) {
    for (const Kernel& k : kKernels) {
        OmvoKernelRecord rec(32, k.bits, k.mode);
        rec.ht->ht_type = 3;
        for (int32_t i = 3; i < 6; ++i) {
            rec.ht->v_border.v[i] = rec.ht->v_border.c[i] = 10;
        }
        std::fill(rec.ebuf.begin(), rec.ebuf.end(), 7);
        for (auto& o : rec.out) {
            std::fill(o.begin(), o.end(), uint8_t{0x5A});
        }
        EXPECT_EQ(rec.band(9), kStatusOk) << k.name;
        std::fill(rec.ebuf.begin(), rec.ebuf.end(), 7);
        for (auto& o : rec.out) {
            std::fill(o.begin(), o.end(), uint8_t{0x5A});
        }
        EXPECT_EQ(rec.band(40), kStatusBadArgument) << k.name;
        EXPECT_TRUE(std::all_of(rec.ebuf.begin(), rec.ebuf.end(), [](int32_t v) { return v == 7; }))
            << k.name;
        for (const auto& o : rec.out) {
            EXPECT_TRUE(std::all_of(o.begin(), o.end(), [](uint8_t v) { return v == 0x5A; }))
                << k.name;
        }
    }
}

// Between bands the error rows are kept when the line moves on by one, except that the last
// line of sixteen clears them from the band's end to the line's end; a jump clears them all.
TEST(OmvoBandDriver, ErrorRowsKeptOrClearedBetweenBands) {
    OmvoKernelRecord rec(64, 2, OMVO_D_MODE2x1);
    rec.ht->ht_type = 3;
    const auto refill = [&] { std::fill(rec.ebuf.begin(), rec.ebuf.end(), 7); };
    const auto row = [&](int32_t p, int32_t r) {
        return r == 0 ? rec.ht->ebuf_row0[p] : rec.ht->ebuf_row1[p];
    };
    refill();
    ASSERT_EQ(rec.band(29, 0, 32), kStatusOk);
    EXPECT_TRUE(std::all_of(rec.ebuf.begin(), rec.ebuf.end(), [](int32_t v) { return v == 0; }));
    refill();
    ASSERT_EQ(rec.band(30, 0, 32), kStatusOk);
    EXPECT_TRUE(std::all_of(rec.ebuf.begin(), rec.ebuf.end(), [](int32_t v) { return v == 7; }));
    ASSERT_EQ(rec.band(31, 0, 32), kStatusOk);
    for (int32_t p = 0; p < 8; ++p) {
        for (int32_t r = 0; r < 2; ++r) {
            for (int32_t x = 0; x < 64; ++x) {
                ASSERT_EQ(row(p, r)[x], x < 32 ? 7 : 0)
                    << "plane " << p << ", row " << r << ", x " << x;
            }
        }
    }
}

// One input line writes both cell rows into one output row per plane.
TEST(OmvoBandDriver, OneInputLineWritesOneRow) {
    OmvoKernelRecord rec(64, 2, OMVO_D_MODE4x1);
    rec.tables(1, ramp);
    rec.fill(40);
    std::fill(rec.out[1].begin(), rec.out[1].end(), uint8_t{0x5A});
    ASSERT_EQ(rec.band(0, 0, 0, 0, 1), kStatusOk);
    EXPECT_TRUE(
        std::all_of(rec.out[1].begin(), rec.out[1].end(), [](uint8_t v) { return v == 0x5A; }));
    EXPECT_TRUE(std::any_of(rec.out[0].begin(), rec.out[0].end(), [](uint8_t v) { return v; }));
}

} // namespace
} // namespace hl::genB

namespace hl::genB {
namespace {

// The dots and error rows of every kernel over six bands of a gray ramp with noise, frozen: any
// change of a rule, of the draw order or of the output packing shows here.
TEST(OmvoBandDriver, FrozenDotsOfEveryKernel) {
    struct Case {
        Kernel k;
        int32_t type;
        uint64_t hash;
    };
    const Case cases[] = {
        {kKernels[0], 3, 0xbcd91d38738d2007}, {kKernels[1], 1, 0x5c416a0a93c68a65},
        {kKernels[1], 3, 0xbcd91d38738d2007}, {kKernels[2], 1, 0xfb91a683bc17e3da},
        {kKernels[2], 3, 0xea8622b3c5b4d3fa}, {kKernels[3], 1, 0xd0314d88036c1213},
        {kKernels[4], 1, 0xaf92003997b5003e}, {kKernels[4], 3, 0xea8622b3c5b4d3fa},
    };
    constexpr int32_t kW = 300;
    for (const Case& c : cases) {
        OmvoKernelRecord rec(kW, c.k.bits, c.k.mode);
        rec.frozenSetUp(c.type);
        const uint64_t h = rec.noisyRampHash([&rec](uint32_t line) { return rec.band(line); });
        EXPECT_EQ(h, c.hash) << c.k.name << ", type " << c.type << std::hex << " 0x" << h;
    }
}

} // namespace
} // namespace hl::genB
