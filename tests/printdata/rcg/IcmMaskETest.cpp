// Masking of the second resource format: jump tables, pattern rows and the twenty kernels.
#include "rcg/IcmMaskE.h"

#include "RcgTestHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

using namespace hl::rcg;
using hl::rcg::test::TestHost;

namespace {

// A drawing part with n = h_resolution / jt_mask_resolution and F phases, and an extra part
// whose entries are given.
struct Parts {
    RSC_ICM_DATA icm{};
    RSC_ICM_EXTRA extra{};
    std::vector<RSC_ICM_MASKENTRY> entries;
    std::vector<std::vector<int16_t>> lists;

    Parts(int16_t n, int16_t F) {
        icm.h_resolution = static_cast<int16_t>(720 * n);
        icm.jt_mask_resolution = 720;
        icm.jt_phases = F;
    }
    void addEntry(uint16_t flags, int16_t count, std::vector<int16_t> list = {}) {
        lists.push_back(std::move(list));
        entries.push_back({flags, count, nullptr});
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].patterns = lists[i].empty() ? nullptr : lists[i].data();
        }
        extra.mask_entries = entries.data();
        extra.mask_entry_count = static_cast<int16_t>(entries.size());
    }
};

struct Masking {
    TestHost host;
    Host h{host.callbacks()};
    ICM_MASKING_E m{};
    MaskKernelE slots[6]{};
    ~Masking() { ICM_Free_Masking(m, h); }
    void setUp(const Parts& p, int32_t b, int32_t r) {
        ICM_Set_MaskingRasterdata(m, slots, p.icm, p.extra);
        ASSERT_EQ(ICM_Alloc_Jumptable(m, p.icm, h), RcgCode::Ok);
        ICM_Make_jumptable(m.repeat, b, r, m);
    }
    std::vector<uint8_t> run(MaskKernelE k, const std::vector<uint8_t>& in) {
        std::vector<uint8_t> out(in.size() / m.repeat + 1, 0xEE);
        k(in.data(), static_cast<int32_t>(in.size()), m, out.data());
        return out;
    }
};

// Repeat 1, one phase, an aligned start: every entry is v << 8, so a raster is its input with a
// trailing spill byte of 0. One dot of offset at 2 bits per dot shifts the raster right by two
// bits and makes it one byte longer (11111111 00000000 10000001 -> 00111111 11000000 00100000
// 01000000).
TEST(IcmMaskETest, OnePhaseTablesCopyOrShiftTheInput) {
    struct Case {
        int32_t r;
        std::vector<uint8_t> out;
    };
    const std::vector<uint8_t> in = {0xFF, 0x00, 0x81};
    for (const Case& c : {Case{0, {0xFF, 0x00, 0x81, 0x00}}, Case{1, {0x3F, 0xC0, 0x20, 0x40}}}) {
        Masking k;
        Parts p(1, 1);
        k.setUp(p, 2, c.r);
        EXPECT_EQ(k.m.not_aligned, c.r != 0);
        for (int v : {0, 1, 0x80, 0xFF}) {
            EXPECT_EQ(k.m.normal[v], static_cast<uint16_t>(v << (8 - 2 * c.r)));
        }
        EXPECT_EQ(k.run(k.slots[0], in), c.out) << c.r;
    }
}

// Two phases at repeat 2 and 1 bit per dot: phase 0 keeps the even dots of the 16 input dots,
// phase 1 the odd ones. Input 10101010 11110000: even dots 1111 1100 = FC, odd 0000 1100 = 0C.
// With a start one dot in, phase 0 reads source phase 1 shifted right by one bit (0C >> 1 = 06)
// and phase 1 reads source phase 0 unshifted.
TEST(IcmMaskETest, PhaseTablesGatherEveryFthDot) {
    struct Case {
        int32_t b, r;
        std::vector<uint8_t> in;
        uint8_t phase0, phase1;
    };
    const Case cases[] = {
        {1, 0, {0xAA, 0xF0}, 0xFC, 0x0C},
        {1, 1, {0xAA, 0xF0}, 0x06, 0xFC},
        // 2 bits per dot, dots 11 00 01 10 | 11 11 00 01: phase 0 dots 11 01 11 00 = D C,
        // phase 1 dots 00 10 11 01 = 2D.
        {2, 0, {0xC6, 0xF1}, 0xDC, 0x2D},
    };
    for (const Case& c : cases) {
        Masking k;
        Parts p(2, 2);
        k.setUp(p, c.b, c.r);
        k.m.table = k.m.normal;
        EXPECT_EQ(k.run(k.slots[0], c.in)[0], c.phase0) << c.b << " " << c.r;
        k.m.table = k.m.normal + 2 * 256;
        EXPECT_EQ(k.run(k.slots[0], c.in)[0], c.phase1) << c.b << " " << c.r;
    }
}

// Tables A and B keep the dots of a mask value and of its complement, moved with the shift.
TEST(IcmMaskETest, MaskTablesKeepTheValueAndItsComplement) {
    Masking k;
    Parts p(1, 1);
    p.addEntry(0x0001, 1, {0});       // a pass-mask entry: no mask values
    p.addEntry(0x0010, 2, {0x55, 0x10F}); // the first with bit 4: values 0x55 and 0x0F
    k.setUp(p, 2, 1);
    ASSERT_EQ(k.m.mask_count, 2);
    EXPECT_EQ(k.m.mask_complements[0], static_cast<int16_t>(~0x55));
    // s = 2: entry FF -> 3FC0; A keeps (55 << 8) >> 2 = 1540, B keeps (AA << 8) >> 2 = 2A80.
    EXPECT_EQ(k.m.normal[0xFF], 0x3FC0);
    EXPECT_EQ(k.m.table_a[0xFF], 0x3FC0 & 0x1540);
    EXPECT_EQ(k.m.table_b[0xFF], 0x3FC0 & 0x2A80);
    EXPECT_EQ(k.m.table_a[256 + 0xFF], 0x3FC0 & 0x03C0); // 0F
    EXPECT_EQ(k.m.table_b[256 + 0xFF], 0x3FC0 & 0x3C00); // F0
}

// Every kernel against the rule written out: per group x the OR of the group's bytes, high part
// into byte x under the kind's mask at x, low part (0 for aligned tables) under the mask at x + 1.
TEST(IcmMaskETest, TwentyKernelsOrTheirGroupsAndApplyTheirMasks) {
    std::mt19937 rng(7);
    for (int16_t n : {1, 2, 4, 8, 16}) {
        for (MaskKernelKind kind : {MaskKernelKind::Normal, MaskKernelKind::PolPol,
                                    MaskKernelKind::DisPolPol, MaskKernelKind::DisPolPolPol}) {
            Masking k;
            Parts p(n, 1);
            k.setUp(p, 1, 0);
            MaskKernelE f = ICM_MaskingKernel(n, kind);
            ASSERT_NE(f, nullptr);
            std::vector<uint8_t> p1(64), p2(64), in(static_cast<size_t>(n) * 70);
            for (auto* v : {&p1, &p2, &in}) {
                for (uint8_t& x : *v) {
                    x = static_cast<uint8_t>(rng());
                }
            }
            k.m.pattern1 = p1.data();
            k.m.pattern2 = p2.data();
            k.m.phase1 = 61;
            k.m.phase2 = 5;
            k.m.constant = 0x5A;
            const std::vector<uint8_t> out = k.run(f, in);
            for (size_t x = 0; x < 70; ++x) {
                uint8_t v = 0;
                for (int j = 0; j < n; ++j) {
                    v = static_cast<uint8_t>(v | in[x * n + j]);
                }
                uint8_t mask = 0xFF;
                if (kind == MaskKernelKind::PolPol) {
                    mask = 0x5A;
                } else if (kind == MaskKernelKind::DisPolPol) {
                    mask = p1[(61 + x) % 64];
                } else if (kind == MaskKernelKind::DisPolPolPol) {
                    mask = static_cast<uint8_t>(p1[(61 + x) % 64] & p2[(5 + x) % 64]);
                }
                ASSERT_EQ(out[x], v & mask) << n << " " << static_cast<int>(kind) << " " << x;
            }
            EXPECT_EQ(out[70], 0);
        }
    }
    EXPECT_EQ(ICM_MaskingKernel(3, MaskKernelKind::Normal), nullptr);
}

// Repeat 1 with one phase at every start offset of 2-bit dots (shift s = 0, 2, 4, 6, 8 bits),
// with the normal table and the tables of mask value 0x4B and its complement, every kind, and
// lengths around whole words and 32-byte steps: the rule written out is the raster ANDed with the table's mask
// byte, read as one bit string shifted right by s (one byte longer), each output byte x then
// ANDed with the kind's mask at x.
TEST(IcmMaskETest, OnePhaseRepeatOneKernelsShiftTheMaskedRasterAsABitString) {
    std::mt19937 rng(11);
    for (int32_t r = 0; r <= 4; ++r) {
        Masking k;
        Parts p(1, 1);
        p.addEntry(0x0010, 1, {0x4B});
        k.setUp(p, 2, r);
        const int s = 2 * r;
        struct Table {
            const uint16_t* t;
            uint8_t keep;
        };
        for (const Table tb : {Table{k.m.normal, 0xFF}, Table{k.m.table_a, 0x4B},
                               Table{k.m.table_b, 0xB4}}) {
            for (MaskKernelKind kind : {MaskKernelKind::Normal, MaskKernelKind::PolPol,
                                        MaskKernelKind::DisPolPol, MaskKernelKind::DisPolPolPol}) {
                for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9},
                                      size_t{16}, size_t{23}, size_t{39}, size_t{40}, size_t{41},
                                      size_t{70}, size_t{72}, size_t{79}, size_t{200}}) {
                    std::vector<uint8_t> p1(64), p2(64), in(length);
                    for (auto* v : {&p1, &p2, &in}) {
                        for (uint8_t& x : *v) {
                            x = static_cast<uint8_t>(rng());
                        }
                    }
                    k.m.table = tb.t;
                    k.m.pattern1 = p1.data();
                    k.m.pattern2 = p2.data();
                    k.m.phase1 = 3;
                    k.m.phase2 = 60;
                    k.m.constant = 0xA5;
                    const std::vector<uint8_t> out = k.run(ICM_MaskingKernel(1, kind), in);
                    ASSERT_EQ(out.size(), length + 1);
                    for (size_t x = 0; x <= length; ++x) {
                        // Bits of the masked input from bit 8x - s on (bit 0 the first byte's top).
                        uint32_t v = 0;
                        for (int bit = 0; bit < 8; ++bit) {
                            const int64_t at = static_cast<int64_t>(8 * x) - s + bit;
                            if (at >= 0 && at < static_cast<int64_t>(8 * length)) {
                                const uint8_t byte = in[static_cast<size_t>(at / 8)] & tb.keep;
                                v |= ((byte >> (7 - at % 8)) & 1u) << (7 - bit);
                            }
                        }
                        uint8_t mask = 0xFF;
                        if (kind == MaskKernelKind::PolPol) {
                            mask = 0xA5;
                        } else if (kind == MaskKernelKind::DisPolPol) {
                            mask = p1[(3 + x) % 64];
                        } else if (kind == MaskKernelKind::DisPolPolPol) {
                            mask = static_cast<uint8_t>(p1[(3 + x) % 64] & p2[(60 + x) % 64]);
                        }
                        ASSERT_EQ(out[x], v & mask)
                            << "r " << r << " keep " << int{tb.keep} << " kind "
                            << static_cast<int>(kind) << " length " << length << " x " << x;
                    }
                }
            }
        }
    }
}

TEST(IcmMaskETest, SlotsFollowTheRepeatAndStayEmptyForAnUnsupportedOne) {
    struct Case {
        int16_t divisor;
        bool filled;
    };
    for (const Case c : {Case{720, true}, Case{360, true}, Case{480, false}}) {
        Parts p(2, 1);
        p.icm.jt_mask_resolution = c.divisor;
        ICM_MASKING_E m{};
        MaskKernelE slots[6]{};
        ICM_Set_MaskingRasterdata(m, slots, p.icm, p.extra);
        if (!c.filled) {
            for (MaskKernelE s : slots) {
                EXPECT_EQ(s, nullptr);
            }
            continue;
        }
        EXPECT_EQ(slots[0], ICM_MaskingKernel(m.repeat, MaskKernelKind::Normal));
        EXPECT_EQ(slots[1], slots[0]);
        EXPECT_EQ(slots[2], ICM_MaskingKernel(m.repeat, MaskKernelKind::DisPolPol));
        EXPECT_EQ(slots[3], ICM_MaskingKernel(m.repeat, MaskKernelKind::PolPol));
        EXPECT_EQ(slots[4], slots[2]);
        EXPECT_EQ(slots[5], ICM_MaskingKernel(m.repeat, MaskKernelKind::DisPolPolPol));
    }
}

uint64_t Word(const uint8_t* b) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) {
        w = (w << 8) | b[i];
    }
    return w;
}

// Pass-mask rows: pattern 0 = 80000000 00000001, rotated right cumulatively by (sequence value
// + row phase) x m for m = 1 (bit 0) and 2 (bit 1); the sequence index runs on across rows.
// Entries after the first one without bits 0-3 get no pattern.
TEST(IcmMaskETest, PassMaskRowsRotateThePatternWordByTheSequenceAndRowPhase) {
    uint32_t words[2] = {0x80000000u, 0x00000001u};
    uint8_t seqA[3] = {1, 2, 3};
    uint8_t seqB[1] = {1};
    uint8_t rowPhase[2] = {0, 2};
    const uint64_t base = 0x8000000000000001ull;
    Parts p(1, 1);
    p.icm.grad_patterns = words;
    p.icm.grad_pattern_count = 2;
    p.icm.shift1_seq = seqA;
    p.icm.shift1_len = 3;
    p.icm.shift2_seq = seqB;
    p.icm.shift2_len = 1;
    p.icm.color_shift = rowPhase;
    p.icm.color_shift_len = 2;
    p.addEntry(0x0001, 1, {0});
    p.addEntry(0x0002, 1, {0});
    p.addEntry(0x0010, 1, {0x33});
    p.addEntry(0x0001, 1, {0});
    Masking k;
    k.setUp(p, 1, 0);
    ASSERT_EQ(ICM_Alloc_POLMaskPattern(k.m, p.icm, p.extra, k.h), RcgCode::Ok);
    ASSERT_EQ(k.m.pattern_count, 2);
    const ICM_PASSMASK_PATTERN& a = k.m.patterns[0];
    EXPECT_EQ(a.row_size, 64);
    EXPECT_EQ(a.rows, 2);
    // Row 0, phase 0: steps 1, 2, 3, 1, 2, 3, 1, 2 -> cumulative 1, 3, 6, 7, 9, 12, 13, 15.
    const int row0[8] = {1, 3, 6, 7, 9, 12, 13, 15};
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(Word(a.a + 8 * t), std::rotr(base, row0[t])) << t;
        EXPECT_EQ(Word(a.b + 8 * t), ~std::rotr(base, row0[t])) << t;
    }
    // Row 1, phase 2: the sequence goes on at index 8 (value 3): 3 + 2 = 5, then 1 + 2 = 3.
    EXPECT_EQ(Word(a.a + 64), std::rotr(base, 5));
    EXPECT_EQ(Word(a.a + 64 + 8), std::rotr(base, 8));
    // The second kind: m = 2, sequence {1}: row 0 rotates by 2 each time, row 1 by 6.
    const ICM_PASSMASK_PATTERN& b = k.m.patterns[1];
    EXPECT_EQ(Word(b.a + 8 * 7), std::rotr(base, 16));
    EXPECT_EQ(Word(b.a + 64), std::rotr(base, 6));
}

// Half-pass rows: base 80000000 00000000 rotated by 1 per step; row y of column c holds the value
// after step y + 180c, i.e. the base rotated by y + 180c + 1.
TEST(IcmMaskETest, HalfPassColumnsRepeatTheRotation180StepsLater) {
    uint32_t words[2] = {0x80000000u, 0};
    uint8_t seq[1] = {1};
    Parts p(1, 1);
    p.icm.dispol1_pattern = words;
    p.icm.dispol1_count = 2;
    p.icm.shift1_seq = seq;
    p.icm.shift1_len = 1;
    p.addEntry(0x0004, 3);
    Masking k;
    k.setUp(p, 1, 0);
    ASSERT_EQ(ICM_Alloc_POLMaskPattern(k.m, p.icm, p.extra, k.h), RcgCode::Ok);
    const ICM_PASSMASK_PATTERN& h = k.m.patterns[0];
    ASSERT_EQ(h.rows, 3); // min(3, 1 x 64)
    EXPECT_EQ(h.row_size, 64);
    for (int y = 0; y < 3; ++y) {
        for (int c = 0; c < 8; ++c) {
            const uint64_t want = std::rotr(0x8000000000000000ull, (y + 180 * c + 1) % 64);
            EXPECT_EQ(Word(h.a + 64 * y + 8 * c), want) << y << " " << c;
            EXPECT_EQ(Word(h.b + 64 * y + 8 * c), ~want) << y << " " << c;
        }
    }
}

TEST(IcmMaskETest, PatternHeightIsTheRotationPeriodBoundedByK) {
    struct Case {
        int32_t m, k;
        std::vector<uint8_t> seq;
        int32_t height;
    };
    const Case cases[] = {
        {1, 3, {1}, 3},         // period 64
        {1, 100, {1}, 64},      // 64 / gcd(64, 1) steps of one
        {2, 100, {4, 4}, 8},    // span 32, sum 8: period 4, two steps each
        {1, 100, {32, 32}, 2},  // the sum wraps to 0: period 1
        {1, 100, {24}, 8},      // span 64, sum 24: 64 / 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ICM_Get_DisPOLMaskPatternHeight(c.m, c.k, static_cast<int32_t>(c.seq.size()),
                                                  c.seq.data()),
                  c.height);
    }
}

// Read positions {5, 18, 35}, starts {0, 2}: (position mod 16) x 4.
TEST(IcmMaskETest, ReadPositionsComeFromTheRowsStartIntoTheSequence) {
    uint8_t positions[3] = {5, 18, 35};
    uint8_t starts[2] = {0, 2};
    RSC_ICM_DATA icm{};
    EXPECT_EQ(ICM_Get_DisPOLMaskReadPositionE(icm, 0, 1), 0); // no tables
    icm.dispol_read_seq = positions;
    icm.dispol_read_seq_len = 3;
    icm.dispol_read_start = starts;
    icm.dispol_read_start_len = 2;
    struct Case {
        int32_t i, q, position;
    };
    for (const Case c : {Case{0, 0, 20}, Case{0, 1, 8}, Case{1, 0, 12}, Case{5, 1, 20},
                         Case{0, -1, 0}}) {
        EXPECT_EQ(ICM_Get_DisPOLMaskReadPositionE(icm, c.i, c.q), c.position) << c.i << " " << c.q;
    }
}

TEST(IcmMaskETest, AFailedAllocationAnswersItsCodeAndFreesEverything) {
    uint32_t words[2] = {0x80000000u, 0};
    uint8_t seq[1] = {1};
    Parts p(1, 1);
    p.icm.grad_patterns = p.icm.dispol1_pattern = words;
    p.icm.grad_pattern_count = p.icm.dispol1_count = 2;
    p.icm.shift1_seq = seq;
    p.icm.shift1_len = 1;
    p.addEntry(0x0001, 1, {0});
    p.addEntry(0x0004, 3);
    p.addEntry(0x0010, 1, {0x55});
    // Allocation order: tables, complements, pattern table, pass-mask a and b, half-pass a and b.
    const RcgCode codes[] = {RcgCode::NoMemoryJumpTable, RcgCode::NoMemoryMaskComplements,
                             RcgCode::NoMemoryPatternTable, RcgCode::NoMemoryPattern,
                             RcgCode::NoMemoryPattern, RcgCode::NoMemoryHalfPassPattern,
                             RcgCode::NoMemoryHalfPassPattern};
    for (int32_t n = 0; n <= 7; ++n) {
        TestHost host;
        Host h(host.callbacks());
        host.failAllocAt = n;
        ICM_MASKING_E m{};
        MaskKernelE slots[6]{};
        ICM_Set_MaskingRasterdata(m, slots, p.icm, p.extra);
        RcgCode c = ICM_Alloc_Jumptable(m, p.icm, h);
        if (c == RcgCode::Ok) {
            c = ICM_Alloc_POLMaskPattern(m, p.icm, p.extra, h);
        }
        EXPECT_EQ(c, n < 7 ? codes[n] : RcgCode::Ok) << n;
        ICM_Free_Masking(m, h);
        EXPECT_EQ(host.heldBlocks(), 0u) << n;
    }
}

} // namespace
