// The colour path's UBEC halftone over resources made with the resource writer: set-up codes,
// plane mapping of the bit modes, the pixels kept outside a band, and the parameter-set table.
#include "gen-e/library/QzvUbec.h"

#include "GenEResources.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/GenEWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace hl::genE::test {
namespace {

constexpr int32_t kMatrixRes = 70;
constexpr int32_t kSmbRes = 500;

// A UBEC matrix of 2 x 2 blocks, every block with thresholds 100 + 500 q and ranks q.
res::GenEUbecRes Matrix() {
    res::GenEUbecRes u;
    u.width = 8;
    u.height = 4;
    for (int32_t b = 0; b < 4; ++b) {
        for (uint16_t q = 0; q < 8; ++q) {
            u.values.push_back(static_cast<uint16_t>((q << 12) | (100 + 500 * q)));
        }
    }
    return u;
}

class Ubec : public GenEResources {
protected:
    // Output type `type`, one dot-size table of `rates` (16-bit values on 4080) for every colour.
    void Prepare(int32_t type, const std::vector<uint16_t>& rates,
                 const res::GenEUbecRes& matrix = Matrix(), int32_t output_bits = 2) {
        std::vector<uint16_t> weights;
        for (size_t k = 0; k < rates.size(); ++k) {
            weights.push_back(static_cast<uint16_t>(k + 1));
        }
        PrepareTable(type, res::FlatTable(rates, weights), matrix, output_bits);
    }
    // The same with a table of its own for every colour.
    void PrepareTable(int32_t type, const res::DotRateTable& table,
                      const res::GenEUbecRes& matrix = Matrix(), int32_t output_bits = 2) {
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, type, 0, 0), kQzvOk);
        writeResource(kSmbRes, res::WriteSmbV3(table, 16, 4, 0));
        writeResource(kMatrixRes, res::WriteGenEUbec(matrix));
        int32_t error = -1;
        m_smb = QZVSMBCreate(kSmbRes, &m_colours, output_bits, m_memory, m_resources, &error);
        ASSERT_EQ(error, kQzvOk);
    }
    UBEC_TOTAL_INFO_STRUCT_TAG* Init(int32_t bit_mode, int32_t* error) {
        const HtResNo numbers{kMatrixRes, -1, -1, 0};
        return QZVInitUbec(&numbers, bit_mode, m_smb, m_colours.count, m_colours.codes, m_memory,
                           m_resources, error);
    }
    // Ink buffers of `width` pixels whose words are all `full[i]` ? 255 : 0 (flat cells), a
    // band random state and identity level tables (v x 256).
    void Band(int32_t width, const std::vector<bool>& full) {
        int32_t error = -1;
        m_inks = QZVInitInkInfo(uint32_t(width), int32_t(full.size()), m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        for (size_t i = 0; i < full.size(); ++i) {
            uint32_t* line = QZVGetInkBuffer(m_inks, int32_t(i));
            std::fill(line, line + QZVGetInkBufferC1Size(m_inks), full[i] ? 255u : 0u);
        }
        m_rand = QZVInitRand(m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        for (int32_t i = 0; i < kMaxInks; ++i) {
            for (int32_t v = 0; v < 256; ++v) {
                m_levels[i][v] = 256 * v;
            }
        }
    }
    int32_t Run(UBEC_TOTAL_INFO_STRUCT_TAG* u, std::vector<uint8_t>& line0,
                std::vector<uint8_t>& line1, uint32_t plane_bytes, int32_t phase, int32_t count,
                int32_t lines = 2) {
        uint8_t* out[2] = {line0.data(), line1.data()};
        return QZVDoUbec(out, u, m_rand, m_inks, m_levels, 0, count, lines, phase, 0, plane_bytes);
    }

    QzvColorInfo m_colours{};
    SmbTotalInfo* m_smb = nullptr;
    INK_INFO* m_inks = nullptr;
    MPS_RAND_STRUCT* m_rand = nullptr;
    int32_t m_levels[kMaxInks][kSmbLevels]{};
};

// Six sizes whose cumulative rates are 4080 at every level: every cell takes size 6, (3, 3).
const std::vector<uint16_t> kAllLargest{0, 0, 0, 0, 0, 4080};

// Bit mode 66 with 6 inks (output type 3): inks 0 to 3 write planes 0 to 3, the extra planes of
// inks 0 and 1 are planes 4 and 5, inks 4 and 5 write planes 6 and 7.
TEST_F(Ubec, BitModeSixtySixMapsEightPlanes) {
    Prepare(3, kAllLargest);
    int32_t error = -1;
    UBEC_TOTAL_INFO_STRUCT_TAG* u = Init(kBitMode66, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(u->info_count, 1); // one table, one matrix
    EXPECT_EQ(u->kernels[0], &ubec_halftone_v6);
    EXPECT_EQ(u->kernels[1], &ubec_halftone_v6);
    EXPECT_EQ(u->kernels[2], &ubec_halftone_2bit);
    EXPECT_EQ(u->kernels[5], &ubec_halftone_2bit);
    const std::vector<std::vector<int32_t>> planesOfInk = {{0, 4}, {1, 5}, {2}, {3}, {6}, {7}};
    constexpr uint32_t kPlaneBytes = 4; // 16 pixels
    for (int32_t ink = 0; ink < 6; ++ink) {
        SCOPED_TRACE(ink);
        std::vector<bool> full(6, false);
        full[size_t(ink)] = true;
        Band(16, full);
        std::vector<uint8_t> line0(8 * kPlaneBytes, 0x5A), line1(8 * kPlaneBytes, 0x5A);
        ASSERT_EQ(Run(u, line0, line1, kPlaneBytes, 0, 16), kQzvOk);
        for (int32_t p = 0; p < 8; ++p) {
            const bool written = std::find(planesOfInk[size_t(ink)].begin(),
                                           planesOfInk[size_t(ink)].end(),
                                           p) != planesOfInk[size_t(ink)].end();
            const std::vector<uint8_t> expected(kPlaneBytes, written ? 0xFF : 0x00);
            EXPECT_EQ(std::vector<uint8_t>(line0.begin() + p * kPlaneBytes,
                                           line0.begin() + (p + 1) * kPlaneBytes),
                      expected)
                << "plane " << p;
            EXPECT_EQ(std::vector<uint8_t>(line1.begin() + p * kPlaneBytes,
                                           line1.begin() + (p + 1) * kPlaneBytes),
                      expected)
                << "plane " << p;
        }
    }
}

// Phase 2 and count 5 at 2 bits per dot: the kernel writes the two blocks of pixels 0 to 7
// (every cell large, code 3), and the first two pixels of byte 0 and the last of byte 1 keep
// their values (0xAA: 10 10 10 10). At one bit per dot (the three sizes folded to the large one)
// phase 3 and count 6 keep pixels 0-2 of byte 0 and 9-15 of byte 1; the third block fills the
// high nibble of byte 1.
TEST_F(Ubec, BandKeepsThePixelsOutsideItsEnds) {
    const struct {
        int32_t bit_mode, phase, count, lines;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {kBitMode2, 2, 5, 2, {0xAF, 0xFE, 0xAA}},
        {kBitMode2, 2, 5, 1, {0xAF, 0xFE, 0xAA}},
        {kBitMode1, 3, 6, 2, {0xBF, 0xAA, 0xAA}},
        {kBitMode2, 0, 8, 2, {0xFF, 0xFF, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bit_mode << " " << c.phase << " " << c.lines);
        Prepare(0, {0, 0, 4080}, Matrix(), c.bit_mode);
        int32_t error = -1;
        UBEC_TOTAL_INFO_STRUCT_TAG* u = Init(c.bit_mode, &error);
        ASSERT_EQ(error, kQzvOk);
        Band(16, {true});
        std::vector<uint8_t> line0(3, 0xAA), line1(3, 0xAA);
        ASSERT_EQ(Run(u, line0, line1, 3, c.phase, c.count, c.lines), kQzvOk);
        EXPECT_EQ(line0, c.bytes);
        EXPECT_EQ(line1, c.lines == 2 ? c.bytes : std::vector<uint8_t>(3, 0xAA));
    }
}

TEST_F(Ubec, SetUpAndBandCodes) {
    Prepare(0, {0, 0, 4080});
    int32_t error = -1;
    EXPECT_EQ(Init(3, &error), nullptr);
    EXPECT_EQ(error, kQzvUnsupported);
    EXPECT_EQ(Init(kBitMode34, &error), nullptr); // one ink: no second extra plane
    EXPECT_EQ(error, kQzvUnsupported);
    EXPECT_EQ(QZVInitUbec(nullptr, 2, m_smb, 1, m_colours.codes, m_memory, m_resources, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    const LutColorCode other[1] = {5};
    const HtResNo numbers{kMatrixRes, -1, -1, 0};
    EXPECT_EQ(QZVInitUbec(&numbers, 2, m_smb, 1, other, m_memory, m_resources, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument); // colours that do not match the dot-size set
    EXPECT_EQ(QZVInitUbec(&numbers, 2, m_smb, 1, m_colours.codes, m_memory, m_resources, nullptr),
              nullptr);

    UBEC_TOTAL_INFO_STRUCT_TAG* u = Init(kBitMode2, &error);
    ASSERT_EQ(error, kQzvOk);
    Band(16, {true});
    std::vector<uint8_t> line0(4), line1(4);
    EXPECT_EQ(Run(u, line0, line1, 4, 4, 4), kQzvBadBand); // phase above 3
    EXPECT_EQ(Run(u, line0, line1, 4, 3, 4), kQzvOk);
    uint8_t* missing[2] = {line0.data(), nullptr};
    EXPECT_EQ(QZVDoUbec(missing, u, m_rand, m_inks, m_levels, 0, 4, 2, 0, 0, 4), kQzvBadArgument);
    EXPECT_EQ(QZVDoUbec(missing, u, m_rand, m_inks, m_levels, 0, 4, 1, 0, 0, 4), kQzvOk);
    EXPECT_EQ(QZVDoUbec(missing, u, nullptr, m_inks, m_levels, 0, 4, 1, 0, 0, 4),
              kQzvBadArgument);
    Prepare(0, {0, 0, 4080}, Matrix(), 1);
    u = Init(kBitMode1, &error);
    ASSERT_EQ(error, kQzvOk);
    Band(16, {true});
    EXPECT_EQ(Run(u, line0, line1, 4, 8, 4), kQzvBadBand); // phase above 7
    EXPECT_EQ(Run(u, line0, line1, 4, 7, 4), kQzvOk);
}

// The band in two steps gives the whole band's dots: each ink's plane run on its own, the last
// ink first, after the preparation has taken every ink's random state, and the job's UBEC state
// ends where the whole band leaves it. Rates that rise with the level, levels half way between
// two 8-bit steps and ink amounts that vary from pair to pair (per-pixel and flat cells) make the
// dots depend on each ink's noise, so an ink given another ink's random state would print other
// dots; a second band from the band state the first left shows the state carried on.
TEST_F(Ubec, BandInTwoStepsGivesTheWholeBandsDots) {
    const struct {
        int32_t type, bit_mode, output_bits, phase, lines;
    } cases[] = {
        {1, kBitMode2, 2, 0, 2}, {3, kBitMode2, 2, 3, 2}, {3, kBitMode66, 2, 0, 2},
        {3, kBitMode66, 2, 2, 1}, {1, kBitMode1, 1, 5, 2},
    };
    constexpr int32_t kCount = 52;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.bit_mode << " phase "
                                        << c.phase << " lines " << c.lines);
        PrepareTable(c.type, res::RampTable({6, 4, 6}, {1, 2, 3}), Matrix(), c.output_bits);
        int32_t error = -1;
        UBEC_TOTAL_INFO_STRUCT_TAG* u = Init(c.bit_mode, &error);
        ASSERT_EQ(error, kQzvOk);
        const int32_t inks = m_colours.count;
        Band(kCount + c.phase, std::vector<bool>(size_t(inks), false));
        for (int32_t i = 0; i < inks; ++i) {
            uint32_t* words = QZVGetInkBuffer(m_inks, i);
            for (int32_t n = 0; n < QZVGetInkBufferC1Size(m_inks); ++n) {
                words[n] = uint32_t(n * 0x1F3D5B79u + uint32_t(i) * 0x9E3779B9u);
            }
        }
        // Levels half way between two 8-bit steps: the noise decides the rounding.
        for (int32_t i = 0; i < kMaxInks; ++i) {
            for (int32_t v = 0; v < 256; ++v) {
                m_levels[i][v] = 256 * v + 128;
            }
        }
        uint32_t* edge = QZVGetEdgeBuffer(m_inks);
        for (int32_t w = 0; w < QZVEdgeWordCount(m_inks); ++w) {
            edge[w] = 0x0F0F3355u;
        }
        const uint32_t planeBytes = uint32_t(kCount + c.phase + 7) / 4;
        const size_t bytes = size_t(inks + 2) * planeBytes;
        const MPS_RAND_STRUCT start = *m_rand;
        auto whole = [&](MPS_RAND_STRUCT state, std::vector<uint8_t>& l0, std::vector<uint8_t>& l1) {
            *m_rand = state;
            uint8_t* out[2] = {l0.data(), l1.data()};
            return QZVDoUbec(out, u, m_rand, m_inks, m_levels, 4, kCount, c.lines, c.phase, 6,
                             planeBytes);
        };
        MPS_RAND_STRUCT state = start;
        for (int32_t band = 0; band < 2; ++band) {
            SCOPED_TRACE(band);
            std::vector<uint8_t> want0(bytes, 0xA5), want1(bytes, 0xA5);
            ASSERT_EQ(whole(state, want0, want1), kQzvOk);
            const MPS_RAND_STRUCT wantState = *u->rand;

            std::vector<uint8_t> got0(bytes, 0xA5), got1(bytes, 0xA5);
            uint8_t* out[2] = {got0.data(), got1.data()};
            *m_rand = state;
            QzvUbecBand split;
            ASSERT_EQ(QZVDoUbecPrepare(&split, out, u, m_rand, m_inks, m_levels, 4, kCount,
                                       c.lines, c.phase, 6, planeBytes),
                      kQzvOk);
            EXPECT_EQ(split.ink_count, inks);
            EXPECT_EQ(std::memcmp(u->rand, &wantState, sizeof wantState), 0);
            for (int32_t i = inks - 1; i >= 0; --i) {
                EXPECT_EQ(QZVDoUbecPlane(&split, i), kQzvOk);
            }
            EXPECT_EQ(got0, want0);
            EXPECT_EQ(got1, want1);
            EXPECT_EQ(QZVDoUbecPlane(&split, inks), kQzvBadArgument);
            EXPECT_EQ(QZVDoUbecPlane(&split, -1), kQzvBadArgument);

            // The noise matters here: another band state gives other dots.
            MPS_RAND_STRUCT other = state;
            QZVGetRandUint32(&other);
            std::vector<uint8_t> other0(bytes, 0xA5), other1(bytes, 0xA5);
            ASSERT_EQ(whole(other, other0, other1), kQzvOk);
            EXPECT_NE(other0, want0);
            QZVGetHtStartRand(&state); // as the colour change of the next band draws
        }
    }
}

// Matrices the block tables cannot use (22) and tables of another kind (19).
TEST_F(Ubec, MatricesAndTablesOffTheBlockGrid) {
    res::GenEUbecRes shifted = Matrix();
    shifted.shift_h = 2;
    res::GenEUbecRes tall = Matrix();
    tall.block_width = 2;
    tall.block_height = 4;
    for (const auto& m : {shifted, tall}) {
        Prepare(0, {0, 0, 4080}, m);
        int32_t error = -1;
        EXPECT_EQ(Init(kBitMode2, &error), nullptr);
        EXPECT_EQ(error, kQzvBadUbec);
    }
    Prepare(0, {2040, 2040});
    int32_t error = -1;
    EXPECT_EQ(Init(kBitMode2, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
}

// The parameter sets of halftone method 1 by resolution class (equal, vertical 2x, horizontal
// 2x, horizontal 4x, vertical 4x), bit mode and ink count.
TEST(EdParamNo, TableOfThePart) {
    const struct {
        int32_t h, v, bits, inks, set;
    } cases[] = {
        {720, 720, 2, 4, 2},   {720, 720, 2, 5, 2},  {720, 720, 2, 6, 1},  {720, 720, 1, 4, 7},
        {360, 720, 1, 4, 10},  {360, 720, 2, 4, 6},  {720, 360, 1, 4, 8},  {720, 360, 2, 4, 4},
        {720, 360, 2, 8, 3},   {1440, 360, 1, 4, 9}, {1440, 360, 2, 6, 5}, {360, 1440, 1, 6, 10},
        {360, 1440, 2, 6, 6},  {720, 480, 2, 4, 0},  {720, 720, 34, 4, 0}, {720, 720, 66, 6, 0},
        {2880, 360, 2, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QZVGetEdParaNo(c.h, c.v, c.bits, c.inks), c.set)
            << c.h << " x " << c.v << " mode " << c.bits << " inks " << c.inks;
    }
}

} // namespace
} // namespace hl::genE::test
