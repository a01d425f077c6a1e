#include "gen-e/omvo/OmvoEdE.h"

#include "gen-e/library/QzvCodes.h"

#include "../library/GenEResources.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace hl::genE::test {
namespace {

using genB::OmvoCellKind;
using genB::OmvoModeRules;
using genB::OmvoShare;
using genB::OmvoSpread;
using genB::OmvoSrc;

TEST(OmvoEdThresholds, ControlPointSets) {
    // Entry j = (d / 2 + (T1 - T0)(j - D0) + T0 d) / d over the listed points times 4. Set A at
    // 2: (1 + 236 + 712) / 2 = 474; C at 9: (3 - 288 + 968 x 6) / 6 = 920; B at 9 is its own
    // point 150 x 4.
    using P = OmvoEdParam;
    struct Case {
        OmvoEdParam set;
        int32_t bits, index, value;
    };
    for (const Case c : {Case{P::OneBit1x1, 1, 0, 356}, Case{P::OneBit1x1, 1, 1, 356},
                         Case{P::TwoBit1x1, 2, 2, 474}, Case{P::TwoBit1x1, 2, 3, 592},
                         Case{P::TwoBit1x1, 2, 12, 1016}, Case{P::TwoBit1x1, 2, 13, 680},
                         Case{P::OneBit1x1, 1, 255, 2568}, Case{P::TwoBit4x1, 2, 0, 192},
                         Case{P::TwoBit4x1, 2, 255, 2580}, Case{P::OneBit2x1, 1, 9, 600},
                         Case{P::TwoBit2x1, 2, 9, 920}, Case{P::OneBit2x1, 1, 14, 680},
                         Case{P::TwoBit2x1, 2, 14, 680}, Case{P::OneBit2x1, 1, 255, 2560},
                         Case{P::TwoBit2x1, 2, 255, 2560}}) {
        std::array<int32_t, 256> t{};
        omvo_ed_thresholds(c.set, c.bits, t.data());
        EXPECT_EQ(t[size_t(c.index)], c.value) << int(c.set) << " at " << c.index;
    }
    // Sets B and C agree from index 14 on.
    std::array<int32_t, 256> b{}, cc{};
    omvo_ed_thresholds(OmvoEdParam::OneBit2x1, 1, b.data());
    omvo_ed_thresholds(OmvoEdParam::TwoBit2x1, 2, cc.data());
    for (size_t j = 14; j < 256; ++j) {
        EXPECT_EQ(b[j], cc[j]) << j;
    }
}

TEST(OmvoEdRules, CoreBTablesServeGenerationE) {
    // Generation E's cell rules are core B's arrays, and generation C's 2x1 rules are not among
    // them: E sets E[x-1] at a single dot of a 129..320 cell at position 0 as B does.
    EXPECT_EQ((OmvoGenE::kRules<1, 1>), &genB::kOmvoRules1x1);
    EXPECT_EQ((OmvoGenE::kRules<2, 1>), &genB::kOmvoRules1x1);
    EXPECT_EQ((OmvoGenE::kRules<2, 2>), &genB::kOmvoRules2x1);
    EXPECT_EQ((OmvoGenE::kRules<1, 2>), &genB::kOmvoRules2x1OneBit);
    EXPECT_EQ((OmvoGenE::kRules<2, 4>), &genB::kOmvoRules4x1);
    EXPECT_FALSE(genB::kOmvoRules2x1 == genB::kOmvoRules2x1C);
    // The regime bounds: 1x1 total steps up to 384 (channel 1 lifts from 385), 2x1 first regime
    // up to 576 (575 with 1 bit), second up to 832, 4x1 total steps up to 640.
    EXPECT_EQ(genB::kOmvoRules1x1.cell[2].max_sum, 384);
    EXPECT_FALSE(genB::kOmvoRules1x1.cell[2].lift_every_pass);
    EXPECT_TRUE(genB::kOmvoRules1x1.cell[3].lift_every_pass);
    EXPECT_EQ(genB::kOmvoRules2x1.cell[3].max_sum, 576);
    EXPECT_EQ(genB::kOmvoRules2x1OneBit.cell[3].max_sum, 575);
    EXPECT_EQ(genB::kOmvoRules2x1.cell[4].max_sum, 832);
    EXPECT_EQ(genB::kOmvoRules2x1.cell[4].kind, OmvoCellKind::kHybrid);
    EXPECT_EQ(genB::kOmvoRules4x1.cell[6].max_sum, 640);
    EXPECT_EQ(genB::kOmvoRules4x1.cell[7].kind, OmvoCellKind::kDense);
}

// The fraction (in 1/2^20) of source `src` that a share passes on; g1 and g2 are bottom-left's
// halves and quarters.
int64_t fractionOf(const OmvoShare& s, OmvoSrc src) {
    int64_t total = 0;
    for (uint8_t i = 0; i < s.count; ++i) {
        const auto& t = s.term[i];
        int64_t part = 0;
        if (t.src == src) {
            part = (int64_t{1} << 20) >> (t.shift + s.post);
        } else if (src == OmvoSrc::kBl && t.src == OmvoSrc::kG1) {
            part = (int64_t{1} << 19) >> s.post;
        } else if (src == OmvoSrc::kBl && t.src == OmvoSrc::kG2) {
            part = (int64_t{1} << 18) >> s.post;
        }
        total += t.sign * part;
    }
    return total;
}
int64_t fractionOf(const OmvoSpread& d, OmvoSrc src) {
    int64_t total = 0;
    for (uint8_t i = 0; i < d.count; ++i) {
        total += fractionOf(d.target[i].share, src);
    }
    return total;
}

TEST(OmvoEdRules, EveryRegimeSharesTheWhole) {
    // Each error goes out whole: the plain split and every total step's dot shares give 1 of
    // the cell error; every per-pixel regime gives 1 of each pixel's error (later pixels' values
    // and the shares together). The 4x1 row 449..640 passes 63/64 on.
    constexpr int64_t kWhole = int64_t{1} << 20;
    const std::array<std::pair<const char*, const OmvoModeRules*>, 4> modes{
        {{"1x1", &genB::kOmvoRules1x1},
         {"2x1", &genB::kOmvoRules2x1},
         {"2x1 one bit", &genB::kOmvoRules2x1OneBit},
         {"4x1", &genB::kOmvoRules4x1}}};
    for (const auto& [name, m] : modes) {
        EXPECT_EQ(fractionOf(m->spread, OmvoSrc::kE), kWhole) << name;
        for (uint8_t c = 0; c < m->cells; ++c) {
            const auto& r = m->cell[c];
            if (r.kind == OmvoCellKind::kSingle) {
                const bool short_row = m == &genB::kOmvoRules4x1 && r.max_sum == 640;
                const int64_t want = short_row ? kWhole * 63 / 64 : kWhole;
                EXPECT_EQ(fractionOf(r.at0, OmvoSrc::kE), want) << name << " up to " << r.max_sum;
                EXPECT_EQ(fractionOf(r.other, OmvoSrc::kE), want) << name << " up to " << r.max_sum;
                continue;
            }
            const struct {
                OmvoSrc src;
                int64_t values;
            } pixels[4] = {
                {OmvoSrc::kTl, fractionOf(r.vtr, OmvoSrc::kTl) + fractionOf(r.vbl, OmvoSrc::kTl) +
                                   fractionOf(r.vbr, OmvoSrc::kTl)},
                {OmvoSrc::kTr, fractionOf(r.vbl, OmvoSrc::kTr) + fractionOf(r.vbr, OmvoSrc::kTr)},
                {OmvoSrc::kBl, fractionOf(r.vbr, OmvoSrc::kBl)},
                {OmvoSrc::kBr, 0},
            };
            for (const auto& p : pixels) {
                EXPECT_EQ(p.values + fractionOf(r.at0, p.src), kWhole)
                    << name << " up to " << r.max_sum << " pixel " << int(p.src);
            }
        }
    }
}

class OmvoEdKernels : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        int32_t error = -1;
        m_rand = QZVInitRand(m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        m_table.assign(kOmvoGrayLevels, {});
        m_matrix.assign(4 * 2 + 2, 0xFFFF);
        m_info.thresholds = m_matrix.data();
        m_info.width = 4;
        m_info.height = 2;
        m_info.shift_v = 2;
    }
    OMVO_ERROR_DIFFUSION_STRUCT* init(int32_t bits, OmvoEdParam set) {
        int32_t error = -1;
        OMVO_ERROR_DIFFUSION_STRUCT* ed =
            OmvoInitEd(1, 8, kWidth, bits, 0, set, m_memory, &error);
        EXPECT_EQ(error, kQzvOk);
        return ed;
    }
    const OmvoLevelRow* table() const {
        return reinterpret_cast<const OmvoLevelRow*>(m_table.data());
    }

    static constexpr int32_t kWidth = 64;
    MPS_RAND_STRUCT* m_rand = nullptr;
    std::vector<std::array<uint32_t, 6>> m_table;
    std::vector<uint32_t> m_matrix;
    DITHER_MATRIX_INFO_STRUCT_TAG m_info{};
};

TEST_F(OmvoEdKernels, InitEdChoosesByBitsAndSet) {
    int32_t error = -1;
    OMVO_ERROR_DIFFUSION_STRUCT* plain = OmvoInitEd(3, 8, kWidth, 2, 0, OmvoEdParam::TwoBit1x1,
                                                    m_memory, &error);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(error, kQzvOk);
    EXPECT_EQ(plain->ed_kernel, nullptr);
    EXPECT_EQ(plain->err_block[0], nullptr);
    EXPECT_EQ(plain->err_block_words, 0u);
    for (const int32_t set : {2, 4, 6}) {
        EXPECT_EQ(OmvoInitEd(1, 8, kWidth, 2, 0, OmvoEdParam(set), m_memory, &error), nullptr);
        EXPECT_EQ(error, kQzvBadArgument);
    }
    EXPECT_EQ(OmvoInitEd(1, 8, kWidth, 1, 0, OmvoEdParam::TwoBit4x1, m_memory, &error), nullptr);
    EXPECT_EQ(OmvoInitEd(1, 8, kWidth, 1, 0, OmvoEdParam::OneBit1x1, nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(OmvoInitEd(1, 8, kWidth, 1, 0, OmvoEdParam::OneBit1x1, m_memory, nullptr), nullptr);
    struct Case {
        int32_t bits, kind;
        OmvoEdParam set;
        OmvoKernelFn kernel;
    };
    for (const Case c : {Case{1, 0, OmvoEdParam::OneBit1x1, omvo_halftone_ed_1bit_mode1x1},
                         Case{1, 9, OmvoEdParam::OneBit2x1, omvo_drt_halftone_ed_1bit_mode2x1},
                         Case{2, 3, OmvoEdParam::TwoBit2x1, omvo_halftone_ed_2bit_mode2x1},
                         Case{2, 10, OmvoEdParam::TwoBit4x1, omvo_drt_halftone_ed_2bit_mode4x1},
                         Case{2, 10, OmvoEdParam::TwoBit1x1, omvo_drt_halftone_ed_2bit_mode1x1}}) {
        OMVO_ERROR_DIFFUSION_STRUCT* ed = OmvoInitEd(1, 10, kWidth, c.bits, c.kind, c.set,
                                                     m_memory, &error);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->ed_kernel, c.kernel);
        EXPECT_EQ(ed->err_block_words, uint32_t(2 * kWidth + 120));
        // Channel 1's column 0 at word 30, channel 0's at word width + 90.
        EXPECT_EQ(ed->err_line1[9] - ed->err_block[9], 30);
        EXPECT_EQ(ed->err_line0[9] - ed->err_block[9], kWidth + 90);
    }
}

TEST_F(OmvoEdKernels, ClearingZeroesOnlyThePlanesBelowTheCount) {
    OMVO_ERROR_DIFFUSION_STRUCT* ed = init(1, OmvoEdParam::OneBit1x1);
    for (int32_t p = 0; p < 8; ++p) {
        ed->err_line0[p][0] = 7;
        ed->err_line1[p][-30] = 7;
    }
    QZVOmvoClearErrorBuffer(ed, 3);
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(ed->err_line0[p][0], p < 3 ? 0 : 7) << p;
        EXPECT_EQ(ed->err_line1[p][-30], p < 3 ? 0 : 7) << p;
    }
}

TEST_F(OmvoEdKernels, BlankCellsPassTheErrorOnForTheFadeLength) {
    // A row of blank cells with 2^28 owed to column 0: fade steps split it on through the carry
    // for F cells (cells 0 .. F-1, columns 0 .. 2F - 1), each storing the pending left sum and its
    // n(-2) behind it; cell F is a zero step that writes 0 to columns 2F - 2 and 2F - 1, where
    // cell F - 1 had stored a non-zero sum at 2F - 4.
    struct Case {
        int32_t bits;
        OmvoEdParam set;
        int32_t fade;
    };
    for (const Case c : {Case{1, OmvoEdParam::OneBit1x1, 5}, Case{2, OmvoEdParam::TwoBit1x1, 5},
                         Case{1, OmvoEdParam::OneBit2x1, 7}, Case{2, OmvoEdParam::TwoBit2x1, 7},
                         Case{2, OmvoEdParam::TwoBit4x1, 12}}) {
        OMVO_ERROR_DIFFUSION_STRUCT* ed = init(c.bits, c.set);
        ed->err_line0[4][0] = 1 << 28;
        const std::vector<uint32_t> input(kWidth / 2, 0);
        std::vector<uint8_t> l0(kWidth, 0), l1(kWidth, 0);
        uint8_t* out[2] = {l0.data(), l1.data()};
        ed->ed_kernel(out, table(), input.data(), &m_info, 0, 40, 0, 0, m_rand, ed, nullptr, 4);
        const int32_t* e = ed->err_line0[4];
        const int32_t f = c.fade;
        EXPECT_NE(e[2 * f - 4], 0) << "fade " << f;
        EXPECT_EQ(e[2 * f - 2], 0) << "fade " << f;
        EXPECT_EQ(e[2 * f - 1], 0) << "fade " << f;
        EXPECT_EQ(e[39], 0);
        // No dots in a blank row.
        EXPECT_EQ(std::count(l0.begin(), l0.end(), 0), kWidth);
    }
}

TEST_F(OmvoEdKernels, AFullCellPassesOnWhatItReceived) {
    // Four pixels at 4080: four dots; the 1000 owed to column 0 goes out by the 1x1 plain split
    // (250 each to n(-1), n(0), n(2) and the carry). After the last cell column 0 holds the
    // pending left sum n(0) = 250 and column 1 the pending right sum 0.
    OMVO_ERROR_DIFFUSION_STRUCT* ed = init(1, OmvoEdParam::OneBit1x1);
    m_table[255][0] = 4080;
    int32_t* e = ed->err_line0[5];
    e[0] = 1000;
    const uint32_t input[1] = {0xFFFFFFFFu};
    uint8_t l0[1] = {0}, l1[1] = {0};
    uint8_t* out[2] = {l0, l1};
    omvo_halftone_ed_1bit_mode1x1(out, table(), input, &m_info, 0, 2, 0, 0, m_rand, ed, nullptr,
                                  5);
    EXPECT_EQ(l0[0], 0xC0);
    EXPECT_EQ(l1[0], 0xC0);
    EXPECT_EQ(e[-2], 0);
    EXPECT_EQ(e[-1], 250);
    EXPECT_EQ(e[0], 250);
    EXPECT_EQ(e[1], 0);
}

TEST_F(OmvoEdKernels, AnOddPhaseDithersTheFirstCellAndDiffusesFromTheNextColumn) {
    // Phase 1, count 3: position 0 keeps its bit, position 1 is dithered (level 0: no dot),
    // positions 2 and 3 form the first diffused cell at column 1 (x0 + 1), which owes 4000 there:
    // n(-1) 1000 to column 0, the pending left sum 1000 to column 1, 0 to column 2.
    OMVO_ERROR_DIFFUSION_STRUCT* ed = init(1, OmvoEdParam::OneBit1x1);
    int32_t* e = ed->err_line0[6];
    e[1] = 4000;
    const uint32_t input[2] = {0, 0};
    uint8_t l0[1] = {0xFF}, l1[1] = {0x7F};
    uint8_t* out[2] = {l0, l1};
    omvo_halftone_ed_1bit_mode1x1(out, table(), input, &m_info, 0, 3, 1, 0, m_rand, ed, nullptr,
                                  6);
    EXPECT_EQ(l0[0], 0x80);
    EXPECT_EQ(l1[0], 0x00);
    EXPECT_EQ(e[-1], 0);
    EXPECT_EQ(e[0], 1000);
    EXPECT_EQ(e[1], 1000);
    EXPECT_EQ(e[2], 0);
}

} // namespace
} // namespace hl::genE::test

namespace hl::genE::test {
namespace {

TEST_F(OmvoEdKernels, DirectTwinsGiveTheDotsOfTheirGrayKernels) {
    // Gray level 7 everywhere and ink amount 7 x 256 (identity correction: level 1792) read
    // rows of the same rates, so a direct kernel and its gray twin, from the same random state,
    // place the same dots and leave the same error lines.
    struct Case {
        int32_t bits;
        OmvoEdParam set;
        OmvoKernelFn gray, direct;
    };
    for (const Case c : {Case{1, OmvoEdParam::OneBit1x1, omvo_halftone_ed_1bit_mode1x1,
                              omvo_drt_halftone_ed_1bit_mode1x1},
                         Case{2, OmvoEdParam::TwoBit2x1, omvo_halftone_ed_2bit_mode2x1,
                              omvo_drt_halftone_ed_2bit_mode2x1},
                         Case{2, OmvoEdParam::TwoBit4x1, omvo_halftone_ed_2bit_mode4x1,
                              omvo_drt_halftone_ed_2bit_mode4x1}}) {
        const OmvoLevelRow rates = {900, 500, 200, 0, 0, 0};
        std::vector<std::array<uint32_t, 6>> gray_rows(kOmvoGrayLevels);
        gray_rows[7] = {900, 500, 200};
        std::vector<std::array<uint32_t, 6>> direct_rows(kOmvoDirectLevels);
        direct_rows[1792] = {rates[0], rates[1], rates[2]};
        std::array<int32_t, 256> e{};
        for (int32_t j = 0; j < 256; ++j) {
            e[size_t(j)] = j * 256;
        }
        const std::vector<uint32_t> gray_in(kWidth / 2, 0x07070707u);
        const std::vector<uint32_t> direct_in(kWidth, 0x07000700u);
        std::array<std::vector<uint8_t>, 2> lines;
        std::array<std::vector<int32_t>, 2> errors;
        for (int32_t road = 0; road < 2; ++road) {
            OMVO_ERROR_DIFFUSION_STRUCT* ed = init(c.bits, c.set);
            QZVSetRandSeed(m_rand);
            std::vector<uint8_t> l0(kWidth / 2, 0), l1(kWidth / 2, 0);
            uint8_t* out[2] = {l0.data(), l1.data()};
            for (int32_t row = 0; row < 4; ++row) {
                if (road == 0) {
                    c.gray(out, reinterpret_cast<const OmvoLevelRow*>(gray_rows.data()),
                           gray_in.data(), &m_info, 0, 40, 0, 0, m_rand, ed, nullptr, 4);
                } else {
                    c.direct(out, reinterpret_cast<const OmvoLevelRow*>(direct_rows.data()),
                             direct_in.data(), &m_info, 0, 40, 0, 0, m_rand, ed, e.data(), 4);
                }
                lines[size_t(road)].insert(lines[size_t(road)].end(), l0.begin(), l0.end());
                lines[size_t(road)].insert(lines[size_t(road)].end(), l1.begin(), l1.end());
            }
            errors[size_t(road)].assign(ed->err_block[4], ed->err_block[4] + ed->err_block_words);
        }
        EXPECT_EQ(lines[0], lines[1]) << int(c.set);
        EXPECT_EQ(errors[0], errors[1]) << int(c.set);
        EXPECT_NE(std::count(lines[0].begin(), lines[0].end(), 0), int64_t(lines[0].size()));
    }
}

} // namespace
} // namespace hl::genE::test
