#include "rcg/IcmMask.h"

#include "RcgTestHost.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace hl::rcg;
using hl::rcg::test::TestHost;

namespace {

// A jump-table description of `phases` rows of `repeat` random blocks, with two extension masks.
struct Description {
    std::vector<int16_t> table;
    std::vector<int16_t> ext = {0x0F, static_cast<int16_t>(0xF0)};
    RSC_ICM_DATA icm{};
    Description(int16_t phases, int16_t repeat, uint32_t seed) {
        std::mt19937 random(seed);
        table.resize(static_cast<size_t>(phases) * repeat * 256);
        for (int16_t& e : table) {
            e = static_cast<int16_t>(random());
        }
        icm.h_resolution = static_cast<int16_t>(720 * repeat);
        icm.jt_mask_resolution = 720;
        icm.bits_per_dot = 2;
        icm.jt_phases = phases;
        icm.jt_table_bytes = static_cast<uint32_t>(2 * table.size());
        icm.jt_table = table.data();
        icm.jt_ext_count = 2;
        icm.jt_ext_table = ext.data();
    }
};

struct Jump {
    TestHost host;
    ICM_JUMP_STATE js{};
    MaskRoutine slots[7]{};
    explicit Jump(const RSC_ICM_DATA& icm) {
        ICM_Set_Mask_info(js, slots, icm);
        EXPECT_EQ(ICM_Alloc_Jumptable(js, icm, Host(host.callbacks())), RcgCode::Ok);
    }
    ~Jump() {
        Host h(host.callbacks());
        h.release(js.jump_table);
    }
};

uint16_t entry(const int16_t* t, size_t i) { return static_cast<uint16_t>(t[i]); }

TEST(IcmMaskTest, JumpTablesForEachPhase) {
    for (int16_t repeat : {1, 2, 4}) {
        Description d(3, repeat, 7);
        Jump j(d.icm);
        const size_t set = static_cast<size_t>(3) * repeat * 256;
        ICM_Make_jumptable_area(d.icm, 0, 2, j.js);
        for (size_t i = 0; i < set; ++i) {
            ASSERT_EQ(j.js.jump_table[i], entry(d.table.data(), i)) << "phase 0 is the table itself";
            // Extension set 1 keeps the high bits of the mask's low byte, set 2 its complement.
            ASSERT_EQ(j.js.ext1[set + i], entry(d.table.data(), i) & 0xF000);
            ASSERT_EQ(j.js.ext2[i], entry(d.table.data(), i) & 0xF000);
            ASSERT_EQ(j.js.ext2[set + i], entry(d.table.data(), i) & 0x0F00);
        }
    }
}

TEST(IcmMaskTest, JumpTablesAtASubBytePhase) {
    {
    // One bit per dot, repeat 1, phase 3: row i takes row (i + 3) mod phases shifted by 3 bits.
    Description d(5, 1, 9);
    d.icm.bits_per_dot = 1;
    Jump j(d.icm);
    ICM_Make_jumptable_area(d.icm, 3, 1, j.js);
    for (int i = 0; i < 5; ++i) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(j.js.jump_table[i * 256 + x], entry(d.table.data(), ((i + 3) % 5) * 256 + x) >> 3);
        }
    }
    }
    // Repeat 2, two bits, phase 3: rows below 3 mod 2 shift one dot more.
    Description e(2, 2, 11);
    Jump k(e.icm);
    ICM_Make_jumptable(e.icm, 2, 0xFFFF, 3, k.js, k.js.jump_table);
    EXPECT_EQ(k.js.jump_table[0 * 512 + 77], entry(e.table.data(), 1 * 512 + 77) >> 4);
    EXPECT_EQ(k.js.jump_table[1 * 512 + 300], entry(e.table.data(), 0 * 512 + 300) >> 2);
}

// The thirty-five routines come from one skeleton: for every repeat and member, the output is
// what the rule of the member gives from the tables, and a destination has count / R + 1 bytes.
TEST(IcmMaskTest, EveryRoutineFollowsItsMembersRule) {
    std::set<MaskRoutine> distinct;
    for (int16_t repeat : {1, 2, 4, 8, 16}) {
        Description d(2, repeat, 100 + repeat);
        Jump j(d.icm);
        ICM_Make_jumptable_area(d.icm, 0, 2, j.js);
        std::vector<uint8_t> patterns(2 * 3 * 64), inverted(2 * 3 * 64);
        std::mt19937 random(5);
        for (size_t i = 0; i < patterns.size(); ++i) {
            patterns[i] = static_cast<uint8_t>(random());
            inverted[i] = static_cast<uint8_t>(~patterns[i]);
        }
        j.js.set1 = j.js.set2 = patterns.data();
        j.js.set1_inv = j.js.set2_inv = inverted.data();
        j.js.set1_size = j.js.set2_size = 3 * 64;
        j.js.mask_value = 4; // wraps to block 1 of 3
        j.js.mask_nozzle = 1;
        j.js.read_pos1 = 8;
        j.js.read_pos2 = -4;
        const int32_t count = repeat * 70;
        std::vector<uint8_t> src(static_cast<size_t>(count));
        for (uint8_t& b : src) {
            b = static_cast<uint8_t>(random());
        }
        const int32_t start = repeat * 3;
        for (int k = 0; k < kMaskMembers; ++k) {
            const MaskMember member = static_cast<MaskMember>(k);
            MaskRoutine routine = ICM_MaskingRoutine(repeat, member);
            distinct.insert(routine);
            std::vector<uint8_t> dst(static_cast<size_t>(count / repeat + 2), 0xEE);
            routine(1, src.data(), start, count, j.js, d.icm, dst.data());
            EXPECT_EQ(dst[static_cast<size_t>(count / repeat + 1)], 0xEE) << "no byte past count/R + 1";
            std::vector<uint8_t> expect(static_cast<size_t>(count / repeat + 1), 0);
            const uint8_t* block = (k == 3 || k == 5 ? patterns.data() : inverted.data()) + 1 * 192 + 1 * 64;
            int32_t q = k == 3 ? (start / repeat + 8) % 64 : k == 4 ? (start / repeat - 4 + 64) % 64 : start / repeat % 64;
            for (int32_t g = 0; g < count / repeat; ++g) {
                const uint16_t* set = j.js.jump_table;
                if (member == MaskMember::Pol1) {
                    set = j.js.ext1 + (g % 2) * d.table.size();
                } else if (member == MaskMember::Pol2) {
                    set = j.js.ext2 + (g % 2) * d.table.size();
                }
                uint32_t e = 0;
                for (int r = 0; r < repeat; ++r) {
                    e |= set[(1 * repeat + r) * 256 + src[g * repeat + r]];
                }
                uint8_t hi = static_cast<uint8_t>(e >> 8), lo = static_cast<uint8_t>(e);
                if (k >= 3) {
                    hi &= block[(q + g) % 64];
                    lo &= block[(q + g + 1) % 64];
                }
                expect[g] |= hi;
                expect[g + 1] = lo;
            }
            dst.pop_back();
            ASSERT_EQ(dst, expect) << "repeat " << repeat << " member " << k;
        }
    }
    EXPECT_EQ(distinct.size(), 35u);
    // Any other repeat takes the repeat-1 family.
    EXPECT_EQ(ICM_MaskingRoutine(3, MaskMember::Pol2), ICM_MaskingRoutine(1, MaskMember::Pol2));
}

// Tables whose entries are the OR of a low-nibble and a high-nibble entry (as where each dot field
// maps on its own) may be looked up by nibble sixteen groups at a time; tables that are not,
// if only in one entry, must still give each entry's own bytes. Every case against the rule of
// the normal routine, over raster lengths around the sixteen-group step and sources of zeros,
// full bytes, runs and noise.
TEST(IcmMaskTest, NormalRoutineOfNibbleTablesFollowsTheEntries) {
    struct TableCase {
        const char* name;
        uint16_t common; // ORed into every entry: the entry of byte 0
        int32_t brokenEntry; // -1, or the entry (of the second phase's repeat block) changed
    };
    const TableCase tables[] = {
        {"nibble tables", 0, -1},
        {"nibble tables with a non-zero entry 0", 0x4004, -1},
        {"one high-nibble entry of the first block changed", 0, 0x30},
        {"the last entry of the second block changed", 0, 256 + 0xFF},
        {"a mixed entry of the second block changed", 0, 256 + 0x5A},
    };
    const int32_t counts[] = {2, 30, 32, 34, 62, 64, 66, 96, 1000, 1002};
    for (const TableCase& tc : tables) {
        Description d(2, 2, 41);
        std::mt19937 random(17);
        for (int32_t phase = 0; phase < 2; ++phase) {
            for (int32_t r = 0; r < 2; ++r) {
                uint16_t low[16], high[16];
                for (int i = 0; i < 16; ++i) {
                    low[i] = static_cast<uint16_t>(i == 0 ? 0 : random());
                    high[i] = static_cast<uint16_t>(i == 0 ? 0 : random());
                }
                // Each block's bits of its own, high and low bytes apart (as dots kept in the byte
                // and dots pushed into the next), so that no entry's bits hide another's.
                const uint16_t bits = r == 0 ? 0xC00C : 0x3003;
                int16_t* t = d.table.data() + (phase * 2 + r) * 256;
                for (int x = 0; x < 256; ++x) {
                    t[x] = static_cast<int16_t>(((low[x & 15] | high[x >> 4]) & bits) | tc.common);
                }
            }
        }
        if (tc.brokenEntry >= 0) {
            d.table[static_cast<size_t>(512 + tc.brokenEntry)] ^= tc.brokenEntry < 256 ? 0x4004 : 0x1001;
        }
        Jump j(d.icm);
        ICM_Make_jumptable_area(d.icm, 0, 2, j.js);
        const MaskRoutine routine = ICM_MaskingRoutine(2, MaskMember::Normal);
        const uint16_t* set = j.js.jump_table + 512;
        for (int32_t count : counts) {
            // Zeros, full bytes, runs, noise, and every byte value in the even bytes of a group
            // and in its odd bytes beside zeros (so that no other entry hides the entry's bits).
            std::vector<std::vector<uint8_t>> sources(6, std::vector<uint8_t>(static_cast<size_t>(count)));
            for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
                sources[1][i] = 0xFF;
                sources[2][i] = static_cast<uint8_t>(i / 7 % 3 == 0 ? 0x55 : 0);
                sources[3][i] = static_cast<uint8_t>(random());
                sources[4][i] = static_cast<uint8_t>(i % 2 == 0 ? i / 2 * 37 : 0);
                sources[5][i] = static_cast<uint8_t>(i % 2 == 1 ? i / 2 * 37 : 0);
            }
            for (size_t k = 0; k < sources.size(); ++k) {
                const std::vector<uint8_t>& src = sources[k];
                std::vector<uint8_t> dst(static_cast<size_t>(count / 2 + 2), 0xEE);
                routine(1, src.data(), 4, count, j.js, d.icm, dst.data());
                std::vector<uint8_t> expect(static_cast<size_t>(count / 2 + 1), 0);
                for (int32_t g = 0; g < count / 2; ++g) {
                    const uint32_t e = set[src[2 * g]] | set[256 + src[2 * g + 1]];
                    expect[g] = static_cast<uint8_t>(expect[g] | (e >> 8));
                    expect[g + 1] = static_cast<uint8_t>(e);
                }
                EXPECT_EQ(dst.back(), 0xEE) << tc.name << ": no byte past count/2 + 1";
                dst.pop_back();
                ASSERT_EQ(dst, expect) << tc.name << ", " << count << " bytes, source " << k;
            }
        }
    }
}

TEST(IcmMaskTest, FourColourMergeOrsItsSources) {
    Description d(1, 1, 3);
    Jump j(d.icm);
    ICM_Make_jumptable_area(d.icm, 0, 2, j.js);
    const uint8_t a[] = {0x01, 0x10}, b[] = {0x02, 0x20}, c[] = {0x40, 0x04};
    const uint8_t* sources[] = {a, b, c};
    uint8_t dst[3];
    ICM_MergeRoutine(3)(sources, 0, 2, j.js, d.icm, dst);
    const uint16_t e0 = entry(d.table.data(), 0x43), e1 = entry(d.table.data(), 0x34);
    EXPECT_EQ(dst[0], e0 >> 8);
    EXPECT_EQ(dst[1], static_cast<uint8_t>((e0 & 0xFF) | (e1 >> 8)));
    EXPECT_EQ(dst[2], e1 & 0xFF);
}

TEST(IcmMaskTest, PatternSetsAndReadPositions) {
    TestHost host;
    Host h(host.callbacks());
    std::vector<uint32_t> words = {0x80000001u, 0x00000003u};
    std::vector<uint8_t> zeros = {0, 0, 0};
    std::vector<uint8_t> colourShift = {0};
    std::vector<int16_t> values = {0};
    RSC_ICM_DATA icm{};
    icm.mask_kind = 1;
    icm.grad_pattern_count = 2;
    icm.grad_patterns = words.data();
    icm.shift1_len = 3;
    icm.shift1_seq = zeros.data();
    icm.color_shift_len = 1;
    icm.color_shift = colourShift.data();
    int32_t size = 0;
    uint8_t* pat = nullptr;
    uint8_t* inv = nullptr;
    // One value, a sequence of zeros and no row shift: eight blocks equal to the value's word.
    ASSERT_EQ(ICM_Alloc_GradDisPOLMaskPattern(1, 1, values.data(), &size, &pat, &inv, icm, h), RcgCode::Ok);
    EXPECT_EQ(size, 64);
    const uint8_t word[8] = {0x80, 0, 0, 0x01, 0, 0, 0, 0x03};
    for (int b = 0; b < 8; ++b) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(pat[b * 8 + i], word[i]);
            EXPECT_EQ(inv[b * 8 + i], static_cast<uint8_t>(~word[i]));
        }
    }
    h.release(pat);
    h.release(inv);
    // A rotation of 1 each block: block b is the word rotated right by b + 1 bits.
    std::vector<uint8_t> ones = {1};
    icm.shift1_seq = ones.data();
    icm.shift1_len = 1;
    ASSERT_EQ(ICM_Alloc_GradDisPOLMaskPattern(1, 1, values.data(), &size, &pat, &inv, icm, h), RcgCode::Ok);
    const uint64_t w = (uint64_t{words[0]} << 32) | words[1];
    for (int b = 0; b < 8; ++b) {
        const uint64_t r = (w >> (b + 1)) | (w << (63 - b));
        EXPECT_EQ(pat[b * 8], static_cast<uint8_t>(r >> 56)) << b;
        EXPECT_EQ(pat[b * 8 + 7], static_cast<uint8_t>(r)) << b;
    }
    h.release(pat);
    h.release(inv);
    host.failAllocAt = host.allocs + 1;
    EXPECT_EQ(ICM_Alloc_DisPOLMaskPattern(2, &size, &pat, &inv, icm, h), RcgCode::NoMemoryPattern);
    h.release(pat);
    h.release(inv);
    EXPECT_EQ(host.heldBlocks(), 0u);

    // Read positions: a multiple of 4 in -60 .. 60 for every rank and POL pass.
    std::vector<uint8_t> seq, starts = {0, 5, 250};
    for (int i = 0; i < 256; ++i) {
        seq.push_back(static_cast<uint8_t>(i));
    }
    icm.mask_option = 1;
    icm.dispol_read_seq = seq.data();
    icm.dispol_read_seq_len = static_cast<int16_t>(seq.size());
    icm.dispol_read_start = starts.data();
    icm.dispol_read_start_len = 3;
    for (int rank = 0; rank < 5; ++rank) {
        for (int t = 0; t < 300; ++t) {
            const int16_t pos = ICM_Get_DisPOLMask_ReadPosition(icm, rank, t);
            ASSERT_EQ(pos % 4, 0);
            ASSERT_GE(pos, -60);
            ASSERT_LE(pos, 60);
        }
    }
    EXPECT_EQ(ICM_Get_DisPOLMask_ReadPosition(icm, 1, 2), (7 % 16) * 4);
    EXPECT_EQ(ICM_Get_DisPOLMask_ReadPosition(icm, 9, 6), (static_cast<int8_t>(0) % 16) * 4); // 250 + 6 wraps
    icm.mask_option = 0;
    EXPECT_EQ(ICM_Get_DisPOLMask_ReadPosition(icm, 1, 2), 0);
}

} // namespace
