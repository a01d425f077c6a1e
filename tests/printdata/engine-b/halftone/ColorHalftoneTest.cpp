// Colour halftone engine: set-up through the halftone handle, the tables it prepares, the
// dither-mask reader and its refusals, and the halftone-data export, reader and import.
#include "engine-b/halftone/ColorHalftone.h"

#include "common/MemoryManager.h"
#include "common/WorkMem.h"
#include "engine-b/halftone/DotSize.h"
#include "reswriter/HalftoneWriter.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

// Dot-size stand-in: level L gets rates (L, L/2, L/4) in every plane, so the tables show
// which planes the set-up asked for.
int32_t fakeSmb(SMB_STRUCT_tag (*smb)[3][512], uint32_t (*dot_rate)[256][8], const void*, int32_t,
                int32_t out_bits) {
    // Every plane is filled, also those that a four-ink job does not use. Level 100 gets 1600, 800
    // and 400, and level 255 reaches 255 * 16 = 4080 for its first rate; with one bit per dot only
    // that first rate is kept.
    for (int32_t p = 0; p < 8; ++p) {
        for (int32_t L = 0; L < 256; ++L) {
            const int32_t s = L * 16, m = L * 8, b = L * 4;
            dot_rate[p][L][0] = static_cast<uint32_t>(s);
            dot_rate[p][L][1] = out_bits == 2 ? static_cast<uint32_t>(m) : 0;
            dot_rate[p][L][2] = out_bits == 2 ? static_cast<uint32_t>(b) : 0;
            // Built as the dot-size module builds its entries (rates past a dot held to one).
            const SMB_STRUCT_tag e = out_bits == 2 ? CumulativeRates(s, m, b) : SingleRate(s);
            // The threshold table has 512 entries for 256 levels, so level L fills both 2L and 2L
            // + 1. Only the middle index 1 is written, which is the one the tests read back.
            smb[p][1][2 * L] = e;
            smb[p][1][2 * L + 1] = e;
        }
    }
    return 0;
}

// A square test mask of w x h distinct values, row after row.
std::vector<int16_t> rampMask(int32_t w, int32_t h) {
    std::vector<int16_t> v(static_cast<size_t>(w * h));
    for (size_t i = 0; i < v.size(); ++i) {
        // 37 has no factor in common with 4096, so the values do not repeat for masks of up to
        // 4096 cells. They also stay non-negative, which the mask reader insists on.
        v[i] = static_cast<int16_t>((i * 37) % 4096);
    }
    return v;
}

// The result is a mask the reader accepts, with start positions for every ink count, so a test can
// change one field and know what caused a refusal. The default of 8 x 4 needs 32 values; whoever
// changes the size must replace the rows too.
res::DitherMaskRes maskRes(int32_t w = 8, int32_t h = 4) {
    res::DitherMaskRes m;
    m.version = 2;
    m.width = w;
    m.height = h;
    m.rows = rampMask(w, h);
    m.flag_b = 2;
    m.starts4 = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    m.starts6 = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}, {6, 2}};
    m.starts7 = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 1}, {5, 2}, {6, 3}};
    m.starts8 = {{7, 0}, {6, 1}, {5, 2}, {4, 3}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
    return m;
}

class ColorHalftoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory manager has to exist before any engine is created, and it is a member, so it
        // is still there when TearDown() deletes the engines.
        m_mem = std::make_unique<Ht2MemchkCL>();
        // The table source is a global hook, not a property of one engine. It is set for every
        // test and taken back in TearDown(), otherwise later tests would run on the fake rates.
        ColorHtSetSmbTable(fakeSmb);
    }
    void TearDown() override {
        // All engines of a test are deleted here, including those made in loops, so a test must
        // not delete a handle that it has put in the list.
        for (void* h : m_handles) {
            EXPECT_EQ(HalftoneDelete(h), 0);
        }
        ColorHtSetSmbTable(nullptr);
    }

    // A colour LUT record: 9-point grid, `outputs` bytes per node.
    std::unique_ptr<LUT_STRUCT> makeLut(int32_t outputs) {
        auto lut = std::make_unique<LUT_STRUCT>();
        // Clearing the whole record first means that every field not named below is zero, which
        // comparisons of whole records rely on.
        std::memset(lut.get(), 0, sizeof(LUT_STRUCT));
        lut->outputs = outputs;
        lut->gamma_a = lut->gamma_b = 100;
        lut->grid_r = lut->grid_g = lut->grid_b = 9;
        for (int32_t i = 0; i < 9; ++i) {
            // The nine axis points are spread over a byte with the fraction cut off: 0, 31, 63,
            // 95, 127, 159, 191, 223, 255.
            lut->axis_r[i] = lut->axis_g[i] = lut->axis_b[i] = static_cast<uint8_t>(i * 255 / 8);
        }
        // The record only points to its table, so the bytes are kept in the fixture. When the
        // outer vector grows, it moves the inner vectors without moving their bytes, and pointers
        // given out earlier stay good.
        auto& data = m_lutData.emplace_back(static_cast<size_t>(9 * 9 * 9 * outputs));
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>((i * 29 + i / 7) & 0xFF);
        }
        lut->data = data.data();
        // These numbers come back as requests: the engine asks for 7 right after creation, and for
        // 2601 after the mask when a two-bit job carries border information.
        lut->ht_id = 7;
        lut->ubec_ids[0] = -1;
        lut->smb_ids[1] = 2601;
        return lut;
    }

    HT_INFO job(int32_t output_type, int32_t bits, int32_t h_res, int32_t v_res) {
        // Words not set below stay zero, so a job has no border information unless the test
        // switches it on.
        HT_INFO ht{};
        ht.word[kHtMethod] = 3;
        ht.word[kHtInputType] = 1;
        ht.word[kHtOutputType] = output_type;
        ht.word[kHtHRes] = h_res;
        ht.word[kHtVRes] = v_res;
        ht.word[kHtBitsPerDot] = bits;
        ht.word[kHtMaxWidth] = 64;
        return ht;
    }

    // HalftoneNew with the LUT records; returns the engine behind the handle.
    HT_STRUCT_tag* create(const HT_INFO& ht, LUT_STRUCT* lut0, LUT_STRUCT* lut1, int32_t* next) {
        // The references live in the fixture because the list passed on holds pointers to them.
        // There is just one pair, so a second create() in the same test writes over the first
        // one's.
        m_refs[0] = {0, lut0};
        m_refs[1] = {0, lut1};
        CM_LUT_REF* list[2] = {&m_refs[0], lut1 != nullptr ? &m_refs[1] : nullptr};
        void* handle = nullptr;
        EXPECT_EQ(HalftoneNew(&ht, list, nullptr, next, &handle), 0);
        if (handle == nullptr) {
            return nullptr;
        }
        m_handles.push_back(handle);
        // The engine pointer is cast without any check by the language, so the kind is compared
        // first: the cast to HT_STRUCT_tag is right only for a handle of this kind.
        EXPECT_EQ(static_cast<HT_HANDLE*>(handle)->kind, HT_KIND_REFINE);
        return static_cast<HT_STRUCT_tag*>(static_cast<HT_HANDLE*>(handle)->engine);
    }

    // Needs a create() that succeeded before it, since back() of an empty vector is undefined.
    void* lastHandle() { return m_handles.back(); }

    // Creates and runs both set-up steps; the mask resource is `mask`.
    HT_STRUCT_tag* setUp(const HT_INFO& ht, LUT_STRUCT* lut0, LUT_STRUCT* lut1,
                         const res::Bytes& mask, int32_t* next) {
        HT_STRUCT_tag* e = create(ht, lut0, lut1, next);
        if (e == nullptr) {
            return nullptr;
        }
        const uint8_t dummy[4] = {};
        // The order is fixed: the first resource call builds the colour tables and error rows and
        // then asks for the mask, and only the second call may bring the mask. The bytes given to
        // the first call are filler.
        EXPECT_EQ(HalftoneSetResource(lastHandle(), dummy, sizeof dummy, next), 0);
        EXPECT_EQ(HalftoneSetResource(lastHandle(), mask.data(), mask.size(), next), 0);
        // After both steps `next` holds what the engine asks for last; -1 means that it wants
        // nothing more.
        return e;
    }

    std::unique_ptr<Ht2MemchkCL> m_mem;
    std::vector<void*> m_handles;
    std::vector<std::vector<uint8_t>> m_lutData;
    CM_LUT_REF m_refs[2]{};
};

TEST(ColorHalftoneMath, DotModeByResolution) {
    const struct {
        int32_t h, v, mode;
    } cases[] = {{720, 720, 0},  {1440, 720, 2}, {2880, 720, 3},
                 {720, 1440, 1}, {2160, 720, 4}, {1000, 720, 5}};
    for (const auto& c : cases) {
        // The mode follows from the ratio of the two resolutions: 1440 x 720 is 2:1 and gives 2,
        // 720 x 1440 is 1:2 and gives 1. A ratio without a mode, such as 1000 x 720, yields 5,
        // which the set-up refuses later.
        EXPECT_EQ(get_mode(c.h, c.v), c.mode) << c.h << "x" << c.v;
    }
}

TEST(ColorHalftoneMath, AdaptedThresholdEnds) {
    int32_t t[256] = {};
    set_color_adapted_thresh(D_MODE1x1, 1, t);
    EXPECT_EQ(t[0], 356);
    EXPECT_EQ(t[255], 2568);
    // Level 12 is a level point of the 1x1 table: 254 x 4.
    EXPECT_EQ(t[12], 1016);
    int32_t untouched[256];
    // There is no table for three bits per dot, so the function must leave the caller's array
    // alone; the -7 makes any write visible.
    std::fill(std::begin(untouched), std::end(untouched), -7);
    set_color_adapted_thresh(D_MODE2x1, 3, untouched);
    EXPECT_EQ(untouched[0], -7);
}

// Values between the level points, worked by hand: 4 x (t[l] + (t[l+1] - t[l]) (m - d[l]) /
// (d[l+1] - d[l])) + 0.5, rounded down.
TEST(ColorHalftoneMath, AdaptedThresholdsBetweenThePoints) {
    const struct {
        int32_t mode, bits, level, value;
    } cases[] = {
        {D_MODE1x1, 2, 2, 474},  // 356 + 236 / 2
        {D_MODE1x1, 2, 13, 680}, // the drop from 1016 at level 12
        {D_MODE1x1, 2, 14, 705}, // 680 + 272 / 11
        {D_MODE4x1, 1, 1, 255},  // 192 + 316 / 5
        {D_MODE2x1, 2, 10, 872}, // 968 - 288 x 2 / 6
        {D_MODE3x1, 2, 10, 872}, // 3x1 shares the 2x1 tables
        {D_MODE2x1, 1, 10, 616}, // the 1-bit table has a point at 9
        {D_MODE1x2, 1, 255, 2600},
    };
    for (const auto& c : cases) {
        // Worked for 1x1, level 14: 680 + 272 / 11 = 704.7, plus 0.5 and cut gives 705. The table
        // also falls in places, so a negative slope has to work: 2x1 at level 10 gives 968 - 96 =
        // 872.
        int32_t t[256] = {};
        set_color_adapted_thresh(c.mode, c.bits, t);
        EXPECT_EQ(t[c.level], c.value) << "mode " << c.mode << " bits " << c.bits;
    }
}

TEST(ColorHalftoneMath, GridPositionTable) {
    int32_t t[256] = {};
    set_color_pre_tbl_thresh(t, COLOR_GRID_64);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[5], 256);
    // One grid step counts 256. Level 3 lies 2 short of grid point 1, which is at level 5, so it
    // gets 256 - 510 / 5 = 256 - 102 = 154.
    EXPECT_EQ(t[3], 256 - (255 * 2) / 5);
    EXPECT_EQ(t[255], 63 * 256);
    // Repeated grid levels (allowed in imported blocks) do not divide by zero.
    uint8_t dup[64];
    std::memcpy(dup, COLOR_GRID_64, 64);
    dup[1] = 0;
    set_color_pre_tbl_thresh(t, dup);
    EXPECT_EQ(t[0], 0);
    // With point 1 moved to 0, level 5 lies in the gap from 0 to point 2 at level 10: 512 - 1275 /
    // 10 = 512 - 127 = 385.
    EXPECT_EQ(t[5], 512 - (255 * 5) / 10);
}

TEST(DitherMask, StartOffsetExample) {
    // A start of -1 wraps to column 7 of 8. Rows are stored in pairs, column by column, so column
    // 7 of row 0 sits at 2 * 7 + 0 = 14.
    EXPECT_EQ(get_offset(0, 0, 8, 4, HV_STRUCT_tag{-1, 0}), 14);
    DITHER_MASK_PROPERTY_STRUCT_tag prop{};
    prop.mask_w = 8;
    prop.mask_h = 4;
    prop.start[0] = {-1, 0};
    DITHER_MASK_OFFSEST_STRUCT_tag o = init_dither_mask_offset(prop, 0, 0);
    EXPECT_EQ(o.offset[0], 10);
    set_offset(&o, 8 * 4 - 1);
    EXPECT_EQ(o.offset[0], 14);
    // Far to the left and above: the walk still ends inside the mask.
    const int32_t far = get_offset(-1000001, -999, 8, 4, HV_STRUCT_tag{0, -5});
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 32);
}

TEST(DitherMask, BuffersAndInputStep) {
    uint8_t a[64] = {};
    uint8_t* bufs[1] = {a};
    const DBUFF_STRUCT_tag d = init_dbuff_struct(bufs, 10, 1, 4);
    for (int32_t k = 0; k < 4; ++k) {
        // With one output row, both entries of a plane's pair point to that row, and planes follow
        // each other every 10 bytes. The entries of the four unused planes must be null.
        EXPECT_EQ(d.plane[2 * k], a + 10 * k);
        EXPECT_EQ(d.plane[2 * k + 1], a + 10 * k);
    }
    for (int32_t i = 8; i < 16; ++i) {
        EXPECT_EQ(d.plane[i], nullptr);
    }
    int32_t row[9];
    // Mode 15 gives a row of eight steps, the last of which moves on by one pixel, and -1 closes
    // the row. Mode -1 gives a row that is closed at once.
    EXPECT_EQ(get_input_step(15, row), -1);
    EXPECT_EQ(row[7], 1);
    EXPECT_EQ(row[8], -1);
    get_input_step(-1, row);
    EXPECT_EQ(row[0], -1);
}

TEST(DitherMask, DirectInkInput) {
    auto state = std::make_unique<COLOR_HT_STRUCT_tag>();
    std::memset(state.get(), 0, sizeof(COLOR_HT_STRUCT_tag));
    std::vector<uint32_t> edge_words(4, 0);
    std::vector<uint32_t> cells(8 * 16, 0);
    state->edge_flags = edge_words.data();
    auto* edge = reinterpret_cast<uint8_t*>(edge_words.data());
    for (int32_t k = 0; k < 8; ++k) {
        state->ink_cells[k] = cells.data() + 16 * k;
    }
    std::vector<uint8_t> l0(20 * 4), l1(20 * 4);
    for (size_t i = 0; i < l0.size(); ++i) {
        l0[i] = static_cast<uint8_t>(i);
        l1[i] = static_cast<uint8_t>(100 + i);
    }
    const uint8_t* lines[4] = {l0.data(), l1.data(), l0.data(), l1.data()};
    state->in_lines = lines;
    state->input_type = 4;
    state->pixel_count = 20;
    state->width = 20;
    state->in_line_num = 2;
    state->h_conv_mode = 0;
    ASSERT_EQ(input_ink_direct(state.get()), 0);
    // Byte 3 is the last one set and byte 4 the first one left at zero, which pins the length of
    // the fill from both sides.
    EXPECT_EQ(edge[3], 0xFF);
    EXPECT_EQ(edge[4], 0x00); // 20 / 8 - (3 mod 4) + 5 = 4 bytes
    // Pair 1 (pixels 2 and 3), ink 2: line 0 bytes 10, 14; line 1 bytes 110, 114.
    EXPECT_EQ(state->ink_cells[2][1], (10u << 24) | (14u << 16) | (110u << 8) | 114u);
    // A cell takes two neighbouring pixels from two lines, so an odd pixel count and a band of a
    // single line are both refused.
    state->pixel_count = 19;
    EXPECT_EQ(input_ink_direct(state.get()), kStatusBadResource);
    state->pixel_count = 20;
    state->in_line_num = 1;
    EXPECT_EQ(input_ink_direct(state.get()), kStatusBadResource);
}

// Eight direct inks (input type 9): ink i of pixel pair p lands in word p of cell line
// 0, 4, 1, 5, 2, 3, 6, 7 [i], made of the pixels the horizontal mode reads; over two blocks of
// 32 pairs, a group of eight (a mode whose steps repeat every three pairs starts each group at
// another step) and a shorter rest.
TEST(DitherMask, DirectEightInkCellsOfEachHorizontalMode) {
    constexpr int32_t kCellLine[8] = {0, 4, 1, 5, 2, 3, 6, 7};
    // 75 pairs are 2 * 32 + 8 + 3, so the whole blocks, the group of eight and the rest are each
    // run once or more.
    constexpr int32_t kPairs = 75;
    // 320 pixels leave room for the widest mode: with steps of 4, pair 74 starts at pixel 296 and
    // also reads pixel 299.
    std::vector<uint8_t> l0(320 * 8), l1(320 * 8);
    for (size_t b = 0; b < l0.size(); ++b) {
        l0[b] = static_cast<uint8_t>(b * 7 + 1);
        l1[b] = static_cast<uint8_t>(b * 13 + 5);
    }
    auto at = [](const std::vector<uint8_t>& line, int32_t pixel, int32_t ink) {
        return uint32_t(line[size_t(pixel) * 8 + size_t(ink)]);
    };
    struct Case {
        int32_t mode;
        std::vector<int32_t> steps; // how far x moves after each pair, repeating
        int32_t second;             // the other pixel, after x (-1: x of line 0 four times)
    } cases[] = {
        {0, {2}, 1},
        {-1, {4}, 3},
        {1, {1}, -1},
        {2, {0, 1, 1}, -1},
        {7, {0, 0, 0, 1}, -1},
        {15, {0, 0, 0, 0, 0, 0, 0, 1}, -1},
        {4, {0}, -1}, // no row: every pair at pixel 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        std::array<int32_t, kPairs> xs{};
        for (size_t p = 1; p < xs.size(); ++p) {
            // The steps add up from pair to pair. For mode 2 the pixels run 0, 0, 1, 2, 2, 3, 4,
            // so the pattern is out of phase with any group of eight pairs.
            xs[p] = xs[p - 1] + c.steps[(p - 1) % c.steps.size()];
        }
        auto state = std::make_unique<COLOR_HT_STRUCT_tag>();
        std::memset(state.get(), 0, sizeof(COLOR_HT_STRUCT_tag));
        std::vector<uint32_t> edge_words(8, 0);
        std::vector<uint32_t> cells(8 * kPairs, 0);
        state->edge_flags = edge_words.data();
        for (int32_t k = 0; k < 8; ++k) {
            state->ink_cells[k] = cells.data() + kPairs * k;
        }
        const uint8_t* lines[4] = {l0.data(), l1.data(), l0.data(), l1.data()};
        state->in_lines = lines;
        state->input_type = 9;
        state->pixel_count = 2 * kPairs;
        state->width = 2 * kPairs;
        state->in_line_num = 2;
        state->h_conv_mode = c.mode;
        ASSERT_EQ(input_ink_direct(state.get()), 0);
        for (int32_t i = 0; i < 8; ++i) {
            for (int32_t p = 0; p < kPairs; ++p) {
                const int32_t x = xs[size_t(p)];
                const uint32_t want =
                    c.second < 0 ? at(l0, x, i) * 0x01010101u
                                 : at(l0, x, i) << 24 | at(l0, x + c.second, i) << 16 |
                                       at(l1, x, i) << 8 | at(l1, x + c.second, i);
                EXPECT_EQ(state->ink_cells[kCellLine[i]][p], want) << "ink " << i << " pair " << p;
            }
        }
        // The same cells as the one byte each repeats, where they repeat one; refused elsewhere.
        std::vector<uint8_t> bytes(8 * kPairs, 0xA5);
        uint8_t* byte_lines[8];
        for (int32_t k = 0; k < 8; ++k) {
            byte_lines[k] = bytes.data() + kPairs * k;
        }
        const bool repeats = c.second < 0;
        EXPECT_EQ(directCellsRepeatByte(c.mode), repeats);
        if (!repeats) {
            // A cell made of four different pixels cannot be held in one byte, so the byte form
            // must refuse these modes instead of losing three of them.
            EXPECT_EQ(input_ink_direct_bytes(state.get(), byte_lines), kStatusBadResource);
            continue;
        }
        ASSERT_EQ(input_ink_direct_bytes(state.get(), byte_lines), 0);
        std::vector<uint32_t> widened(8 * kPairs, 0);
        widen_cell_bytes(bytes.data(), widened.data(), widened.size());
        // All 600 words are compared at once, so the byte form has to agree with the word form in
        // every ink and pair, not just in samples.
        EXPECT_EQ(widened, cells);
    }
}

// Cell bytes widen into the words that repeat them, at every count (whole blocks of eight and the
// rest) and no word past the count.
TEST(DitherMask, CellBytesWidenIntoTheirWords) {
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = uint8_t(i * 37 + 200);
    }
    // The counts run from nothing at all to four whole blocks of eight and one more, which covers
    // every length of the rest.
    for (size_t n = 0; n <= 33; ++n) {
        SCOPED_TRACE(n);
        // One word more than asked for is kept with a marker, to catch a block that writes past
        // the count.
        std::vector<uint32_t> words(n + 1, 0xDEADBEEFu);
        widen_cell_bytes(bytes.data(), words.data(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(words[i], bytes[i] * 0x01010101u) << i;
        }
        EXPECT_EQ(words[n], 0xDEADBEEFu);
    }
}

TEST(DitherMask, KernelsForSixAndSevenInksRefuse) {
    const ColorKernel stubs[] = {ked2i6d_D_MODE2x1_COLOR_6, ked2i6d_D_MODE2x1_COLOR_7,
                                 ked4i6d_D_MODE1x1_COLOR_6, ked4i6d_D_MODE1x1_COLOR_7,
                                 ked4i6d_D_MODE1x2_COLOR_6, ked4i6d_D_MODE1x2_COLOR_7,
                                 ked4i6d_D_MODE2x1_COLOR_6, ked4i6d_D_MODE2x1_COLOR_7,
                                 ked4i6d_D_MODE4x1_COLOR_6, ked4i6d_D_MODE4x1_COLOR_7};
    for (ColorKernel k : stubs) {
        // The state is null, so these kernels must refuse before they look at it.
        EXPECT_EQ(k(nullptr), kStatusBadArgument);
    }
}

// --- Set-up through the handle layer -------------------------------------------------------

TEST_F(ColorHalftoneTest, SetUpProducesTheKernelTables) {
    auto lut = makeLut(4);
    // Reference re-sampling of the same record, made before the engine re-grids its copy.
    LUT_STRUCT ref_rec = *lut;
    HT_INFO ht = job(1, 1, 1440, 720);
    int32_t next = 0;
    HT_STRUCT_tag* e = create(ht, lut.get(), nullptr, &next);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(e->ht_type, kHtTypeOneBit);
    EXPECT_EQ(e->lut_num, 1);
    const uint8_t dummy[1] = {};
    ASSERT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), 0);
    EXPECT_EQ(next, 702); // dither id -1, dot mode 2x1
    COLOR_HT_STRUCT_tag* s = e->color_ht;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dot_mode, D_MODE2x1);
    EXPECT_EQ(s->ink_num, 4);
    // With a single LUT both table pointers lead to the same table, so code that picks the second
    // one needs no special case.
    EXPECT_EQ(s->lut[0], s->lut[1]);
    EXPECT_EQ(s->prev_line_no, -4);
    MT_STRUCT_tag fresh{};
    init_by_array(kDitherNoiseKey, 4, &fresh);
    // Equal first numbers show that the generator was seeded with this key and that the set-up
    // drew nothing from it. The comparison itself moves both generators on by one.
    EXPECT_EQ(genrand_int32(&s->mt), genrand_int32(&fresh));
    // Error rows: stride 128 cells for width 64; ink cells after 12 flag bytes, 132 per line.
    EXPECT_EQ(s->ebuf_odd[0] - s->ebuf_even[0], 128);
    EXPECT_EQ(s->ebuf_even[0], static_cast<int32_t*>(s->ebuf) + 30);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(s->ink_cells[0]) -
                  reinterpret_cast<uint8_t*>(s->edge_flags),
              12);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(s->ink_cells[1]) -
                  reinterpret_cast<uint8_t*>(s->ink_cells[0]),
              132);
    // The second record is the re-gridded first one.
    EXPECT_EQ(e->lut[1].grid_r, 64);
    EXPECT_EQ(std::memcmp(&e->lut[0], &e->lut[1], sizeof(LUT_STRUCT)), 0);
    EXPECT_EQ(s->pre_tbl_thresh[5], 256);
    EXPECT_EQ(s->adapted_thresh[0], 280);

    // Packed entries: one word b0<<24|b1<<16|b2<<8|b3 of the re-sampled table.
    INP_COLOR_GRID_STRUCT_tag grid = s->inp_grid;
    std::vector<uint8_t> expect(static_cast<size_t>(kLutGridEntries) * 4);
    ref_rec.grid_r = ref_rec.grid_g = ref_rec.grid_b = 64;
    std::vector<int32_t> levels(COLOR_GRID_64, COLOR_GRID_64 + 64);
    ASSERT_EQ(enc_dec_lut_rebuild(expect.data(), &ref_rec, &grid, levels.data()), 0);
    // The first and last entries are among the samples, so a table that is shifted or cut short
    // shows up without comparing all of it.
    for (size_t i : {size_t{0}, size_t{4097}, size_t{123456}, size_t{kLutGridEntries - 1}}) {
        const uint8_t* p = &expect[4 * i];
        EXPECT_EQ(s->lut[0][i], uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                                    uint32_t(p[3]))
            << i;
    }

    const res::Bytes mask = res::WriteDitherMask(maskRes());
    ASSERT_EQ(HalftoneSetResource(lastHandle(), mask.data(), mask.size(), &next), 0);
    EXPECT_EQ(next, -1);
    // The four-ink job takes the list starts4 of maskRes(), whose last entry is {4, 3}.
    EXPECT_EQ(s->dither_prop.start[3].h, 4);
    // Level 100 sits at index 200 and its fake rate is 100 * 16 = 1600; for one bit per dot the
    // single rate is found in b.
    EXPECT_EQ(s->smb[2][1][2 * 100].b, 1600);
    EXPECT_EQ(s->v_border.line[1][0], 0);
    EXPECT_EQ(s->v_border.line[1][5], V_SIZE_MAX);
    // The set-up is complete once `next` is -1, and any further resource is refused, even a mask
    // that was accepted before.
    EXPECT_EQ(HalftoneSetResource(lastHandle(), mask.data(), mask.size(), &next),
              kStatusBadResource);
}

// The set-up's tables re-sampled on several threads are those of one thread, for one and two
// LUTs of four and eight outputs; the thread count is refused for no handle or below 0.
TEST_F(ColorHalftoneTest, SetUpOnThreadsGivesTheSameTables) {
    const struct {
        int32_t out_type, outputs;
        bool two;
    } cases[] = {{1, 4, false}, {9, 8, false}, {9, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputs << " outputs, two LUTs " << c.two);
        auto lut0 = makeLut(c.outputs), lut1 = makeLut(c.outputs);
        lut1->gamma_a = 180; // another re-sampling
        std::vector<uint8_t> tables[2];
        // Both runs share the same records, so only the thread count differs. 0 is the setting
        // whose tables serve as the reference for 5 threads.
        for (const int32_t threads : {0, 5}) {
            int32_t next = 0;
            HT_STRUCT_tag* e = create(job(c.out_type, 2, 1440, 720), lut0.get(),
                                      c.two ? lut1.get() : nullptr, &next);
            ASSERT_NE(e, nullptr);
            // The thread count has to be given between creation and the first resource call,
            // because that call does the re-sampling.
            ASSERT_EQ(HalftoneSetUpThreads(lastHandle(), threads), 0);
            const uint8_t dummy[1] = {};
            ASSERT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), 0);
            // The LUT slots lie one behind the other, so the copy starts at the first and takes as
            // many slots as there are LUTs.
            const auto* first = reinterpret_cast<const uint8_t*>(e->color_ht->lut[0]);
            tables[threads > 0].assign(first, first + size_t(e->lut_num) * kLutSlotBytes);
        }
        EXPECT_TRUE(tables[0] == tables[1]);
    }
    EXPECT_EQ(HalftoneSetUpThreads(nullptr, 2), kStatusBadArgument);
    int32_t next = 0;
    ASSERT_NE(create(job(1, 1, 1440, 720), makeLut(4).get(), nullptr, &next), nullptr);
    EXPECT_EQ(HalftoneSetUpThreads(lastHandle(), -1), kStatusBadArgument);
}

TEST_F(ColorHalftoneTest, StrideAndRefusalsAtTheFirstStep) {
    const struct {
        const char* name;
        int32_t width, out_type, h_res, outputs;
        int32_t rc;
        ptrdiff_t stride;
    } cases[] = {
        {"width 0", 0, 1, 720, 4, 0, 64},
        {"width 4", 4, 1, 720, 4, 0, 68},
        {"dot mode 5", 64, 1, 1000, 4, kStatusBadResource, 0},
        {"type without inks", 64, 2, 720, 4, kStatusBadResource, 0},
        {"eight inks from 4-byte entries", 64, 9, 720, 4, kStatusBadResource, 0},
        {"entry wider than 8", 64, 1, 720, 9, kStatusBadResource, 0},
    };
    for (const auto& c : cases) {
        auto lut = makeLut(c.outputs);
        HT_INFO ht = job(c.out_type, 2, c.h_res, 720);
        ht.word[kHtMaxWidth] = c.width;
        int32_t next = 0;
        HT_STRUCT_tag* e = create(ht, lut.get(), nullptr, &next);
        // Creation succeeds in every case, the bad ones too: these conditions are judged only when
        // the first resource call builds the tables.
        ASSERT_NE(e, nullptr);
        const uint8_t dummy[1] = {};
        EXPECT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), c.rc) << c.name;
        if (c.rc == 0) {
            // The accepted widths give a row stride of the width plus 64 cells: 0 gives 64 and 4
            // gives 68. After a refusal the pointers are not read.
            EXPECT_EQ(e->color_ht->ebuf_odd[0] - e->color_ht->ebuf_even[0], c.stride) << c.name;
        }
    }
}

// The first band of every page sees the previous line number -4 (so the kernels clear every
// error row), also after a page end that follows bands; later bands see the line before.
TEST_F(ColorHalftoneTest, FirstBandOfEveryPageStartsFromClearedErrorRows) {
    auto lut = makeLut(4);
    int32_t next = 0;
    HT_STRUCT_tag* e =
        setUp(job(1, 2, 720, 720), lut.get(), nullptr, res::WriteDitherMask(maskRes()), &next);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(next, -1);
    // 64 pixels at two bits take 16 bytes in a plane, so four inks need 64 output bytes, and 16 is
    // the plane size passed to the call.
    std::vector<uint8_t> in(64 * 4), out(64);
    const uint8_t* src[1] = {in.data()};
    uint8_t* dst[1] = {out.data()};
    std::vector<int32_t> seen;
    const auto band = [&](uint32_t line) {
        // The kernel's result is not looked at here: only the line numbers it is handed.
        Halftone(lastHandle(), src, dst, 16, 0, 64, 0, 1, line, 0, nullptr);
        // The field is read after the call and holds the line of the band before, so band(1)
        // records 0 while the first band records the starting value.
        seen.push_back(e->color_ht->prev_line_no);
    };
    for (uint32_t line : {0u, 1u, 2u}) {
        band(line);
    }
    ASSERT_EQ(SelHalftonePageEnd(lastHandle()), kStatusOk);
    band(0);
    band(1);
    EXPECT_EQ(seen, (std::vector<int32_t>{-4, 0, 1, -4, 0}));
}
TEST_F(ColorHalftoneTest, CreationRefusals) {
    auto lut = makeLut(4);
    const struct {
        const char* name;
        int32_t word, value;
    } cases[] = {{"input type 0", kHtInputType, 0},
                 {"output type 0", kHtOutputType, 0},
                 {"bits 3", kHtBitsPerDot, 3}};
    for (const auto& c : cases) {
        HT_INFO ht = job(1, 1, 720, 720);
        ht.word[c.word] = c.value;
        LUT_STRUCT* list[2] = {lut.get(), nullptr};
        int32_t next = 0;
        HT_STRUCT_tag* e = nullptr;
        // The inner creation function is called directly, so its own status is seen and it can be
        // checked that the engine pointer stays null.
        EXPECT_EQ(color_halftone_new(&ht, list, &next, &e), kStatusBadArgument) << c.name;
        EXPECT_EQ(e, nullptr);
    }
    // Method 2 is refused at every resource call.
    HT_INFO ht = job(1, 1, 720, 720);
    ht.word[kHtMethod] = 2;
    int32_t next = 0;
    // A bad method does not stop the creation, so a caller learns of it only from the first
    // resource call.
    ASSERT_NE(create(ht, lut.get(), nullptr, &next), nullptr);
    const uint8_t dummy[1] = {};
    EXPECT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), kStatusBadArgument);
}

TEST_F(ColorHalftoneTest, BorderInfoAsksForTheSecondDotSizeWithTwoBits) {
    const res::Bytes mask = res::WriteDitherMask(maskRes());
    for (int32_t bits : {1, 2}) {
        auto lut = makeLut(4);
        HT_INFO ht = job(1, bits, 720, 720);
        ht.word[kHtBorderInfo] = 1;
        int32_t next = 0;
        ASSERT_NE(create(ht, lut.get(), nullptr, &next), nullptr);
        const uint8_t dummy[1] = {};
        ASSERT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), 0);
        // 701 is the mask number for the 1x1 dot mode, as 702 is for 2x1 in the set-up test.
        EXPECT_EQ(next, 701);
        const int32_t rc = HalftoneSetResource(lastHandle(), mask.data(), mask.size(), &next);
        if (bits == 1) {
            // Border information needs the thresholds of a second dot size, which a one-bit job
            // does not have, so the set-up ends here in a refusal. With two bits the engine goes
            // on to ask for the LUT's own number, 2601.
            EXPECT_EQ(rc, kStatusBadResource);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(next, 2601);
        }
    }
}

TEST_F(ColorHalftoneTest, MaskStorageByRowPairs) {
    auto lut = makeLut(4);
    res::DitherMaskRes m = maskRes(2, 2);
    m.rows = {1, 2, 3, 4};
    int32_t next = 0;
    HT_STRUCT_tag* e =
        setUp(job(1, 1, 720, 720), lut.get(), nullptr, res::WriteDitherMask(m), &next);
    ASSERT_NE(e, nullptr);
    const int16_t* v = e->color_ht->dither_mask;
    // The rows {1, 2} and {3, 4} are woven column by column into 1, 3, 2, 4, and the first column
    // of the pair, 1 and 3, is repeated behind them. A mask therefore takes width x height + 2
    // values.
    const int16_t expect[6] = {1, 3, 2, 4, 1, 3};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i], expect[i]) << i;
    }
    // A version-1 mask stored interleaved is taken as it stands.
    m.version = 1;
    m.interleaved = true;
    auto lut2 = makeLut(4);
    e = setUp(job(1, 1, 720, 720), lut2.get(), nullptr, res::WriteDitherMask(m), &next);
    ASSERT_NE(e, nullptr);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(e->color_ht->dither_mask[i], expect[i]) << i;
    }
    // The flag ends up as 1 after a version-1 mask although maskRes() sets it to 2.
    EXPECT_EQ(e->color_ht->dither_prop.flag_b, 1);
}

TEST_F(ColorHalftoneTest, MaskRefusals) {
    using Edit = void (*)(res::DitherMaskRes&, int32_t&);
    // An edit may also change the output type, as whether a mask is valid can depend on the ink
    // count. Edits of the size resize the rows to match, for example 24 values for 6 x 4, so that
    // only the size is wrong; 31 values are one short of the 32 needed.
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"tag", [](res::DitherMaskRes& m, int32_t&) { m.tag[0] = 0; }},
        {"format", [](res::DitherMaskRes& m, int32_t&) { m.format = 4; }},
        {"version 3", [](res::DitherMaskRes& m, int32_t&) { m.version = 3; }},
        {"version 1 with 8 inks",
         [](res::DitherMaskRes& m, int32_t& type) { m.version = 1, type = 9; }},
        {"version 2 byte 25", [](res::DitherMaskRes& m, int32_t&) { m.byte25_v2 = 1; }},
        {"value size", [](res::DitherMaskRes& m, int32_t&) { m.value_size = 1; }},
        {"negative value", [](res::DitherMaskRes& m, int32_t&) { m.rows[5] = -1; }},
        {"layout 1 byte 23", [](res::DitherMaskRes& m,
                                int32_t&) { m.version = 1, m.interleaved = true, m.byte23 = 1; }},
        {"width not a power of two",
         [](res::DitherMaskRes& m, int32_t&) { m.width = 6, m.rows.resize(24); }},
        {"odd height", [](res::DitherMaskRes& m, int32_t&) { m.height = 1, m.rows.resize(8); }},
        {"height 3", [](res::DitherMaskRes& m, int32_t&) { m.height = 3, m.rows.resize(24); }},
        {"width 0", [](res::DitherMaskRes& m, int32_t&) { m.width = 0, m.rows.clear(); }},
        {"values past the end", [](res::DitherMaskRes& m, int32_t&) { m.rows.resize(31); }},
        {"negative offset", [](res::DitherMaskRes& m, int32_t&) { m.data_offset = 0x8000; }},
    };
    for (const auto& c : cases) {
        res::DitherMaskRes m = maskRes();
        int32_t type = 1;
        c.edit(m, type);
        // Eight outputs satisfy both output types used here, so the first step always passes and
        // the refusal comes from the mask.
        auto lut = makeLut(8);
        int32_t next = 0;
        ASSERT_NE(create(job(type, 2, 720, 720), lut.get(), nullptr, &next), nullptr);
        const uint8_t dummy[1] = {};
        ASSERT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), 0) << c.name;
        const res::Bytes bytes = res::WriteDitherMask(m);
        EXPECT_EQ(HalftoneSetResource(lastHandle(), bytes.data(), bytes.size(), &next),
                  kStatusBadResource)
            << c.name;
    }
    // Every length short of the whole resource is refused.
    const res::Bytes whole = res::WriteDitherMask(maskRes());
    for (size_t len : {size_t{0}, size_t{26}, size_t{40}, whole.size() - 1}) {
        auto lut = makeLut(4);
        int32_t next = 0;
        ASSERT_NE(create(job(1, 1, 720, 720), lut.get(), nullptr, &next), nullptr);
        const uint8_t dummy[1] = {};
        ASSERT_EQ(HalftoneSetResource(lastHandle(), dummy, 1, &next), 0);
        // Each length gets a buffer of exactly that size, so a read past the end leaves the
        // allocation and can be caught by memory checking.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(len));
        // The mask reader is called directly, past the handle layer, so that the empty input
        // reaches it as well.
        EXPECT_EQ(set_dither_matrix(
                      static_cast<HT_STRUCT_tag*>(static_cast<HT_HANDLE*>(lastHandle())->engine),
                      cut.data(), cut.size()),
                  kStatusBadResource)
            << len;
    }
}

// The real dot-size stage: an untagged dot-size resource read by the dot-size module.
TEST_F(ColorHalftoneTest, DotSizeThresholdsFromTheDotSizeModule) {
    // This takes back the fake rates that SetUp() installed, so the thresholds are made from the
    // resource stored in the record.
    ColorHtSetSmbTable(nullptr);
    auto lut = makeLut(4);
    std::vector<uint8_t> smb_res(256 * 3);
    for (int32_t L = 0; L < 256; ++L) {
        smb_res[3 * L] = static_cast<uint8_t>(L / 2);
        smb_res[3 * L + 1] = static_cast<uint8_t>(L / 4);
        smb_res[3 * L + 2] = static_cast<uint8_t>(L / 8);
    }
    auto* info = reinterpret_cast<SmbTotalInfo*>(lut->smb_info);
    ASSERT_EQ(get_smb_from_resource(info, smb_res.data(), smb_res.size()), 0);
    // The return values differ: the reader reports success as 0, while these two conversions
    // report it as 1.
    ASSERT_EQ(trans_dotrate_to_output_bit_per_color(info, 2), 1);
    ASSERT_EQ(trans_other_color(info, 1), 1);
    int32_t next = 0;
    HT_STRUCT_tag* e =
        setUp(job(1, 2, 720, 720), lut.get(), nullptr, res::WriteDitherMask(maskRes()), &next);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(next, -1);
    // Level 200: rates 100, 50, 25 of 255 scaled to 4080: 1600, 800, 400.
    const SMB_STRUCT_tag t = e->color_ht->smb[1][1][400];
    // The thresholds add up from b to s: 400, then 400 + 800 = 1200, then 1200 + 1600 = 2800.
    EXPECT_EQ(t.b, 400);
    EXPECT_EQ(t.m, 1200);
    EXPECT_EQ(t.s, 2800);
}

// --- Export, reader, import ----------------------------------------------------------------

TEST_F(ColorHalftoneTest, ExportReadImportRoundTrip) {
    auto lut = makeLut(8);
    HT_INFO ht = job(9, 2, 720, 720);
    int32_t next = 0;
    HT_STRUCT_tag* e = setUp(ht, lut.get(), nullptr, res::WriteDitherMask(maskRes()), &next);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(next, -1);
    uint32_t size = 0;
    const auto* block = static_cast<const uint8_t*>(SelGetHtData(lastHandle(), &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SelGetHtData(lastHandle(), &size), nullptr); // one export per engine

    SlutData d{};
    uint32_t block_size = 0;
    RefGetHtData(nullptr, &block_size);
    EXPECT_EQ(block_size, 0u);
    // The engine hands its block out once, but the block stays in its work area, so it is fetched
    // from there. The size is read again too, since the refused second call was given the same
    // variable.
    const auto* again = static_cast<const uint8_t*>(e->work[COLOR_WORK_ITF_DATA].address);
    size = e->work[COLOR_WORK_ITF_DATA].size;
    ASSERT_EQ(ReadE3Slut(&d, again, size), 0);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.grid_num, 64);
    EXPECT_EQ(d.mask_word10, 2);
    EXPECT_EQ(d.sml[0].size_num, 3);

    void* imported = nullptr;
    ASSERT_EQ(SelInitFromHtData(&imported, again, size), 0);
    ASSERT_NE(imported, nullptr);
    // Once it is in the list, the imported engine is deleted by TearDown() even if a later check
    // ends the test.
    m_handles.push_back(imported);
    // The block holds tables but no job, so the resolutions and the width of 64 are given again
    // here, before the error rows of the copy are looked at.
    ASSERT_EQ(SelSetRRhHtData(imported, 720, 720, 0, 0, 64, 3, 0, 1), 0);
    auto* copy = static_cast<HT_STRUCT_tag*>(static_cast<HT_HANDLE*>(imported)->engine);
    const COLOR_HT_STRUCT_tag* a = e->color_ht;
    const COLOR_HT_STRUCT_tag* b = copy->color_ht;
    EXPECT_EQ(std::memcmp(a->lut[0], b->lut[0], static_cast<size_t>(kLutGridEntries) * 8), 0);
    // The compared length is that of the stored mask: 8 x 4 values and the two repeated ones, at
    // two bytes each.
    EXPECT_EQ(std::memcmp(a->dither_mask, b->dither_mask, 2 * (8 * 4 + 2)), 0);
    EXPECT_EQ(std::memcmp(a->dither_prop.start, b->dither_prop.start, sizeof a->dither_prop.start),
              0);
    EXPECT_EQ(std::memcmp(a->pre_tbl_thresh, b->pre_tbl_thresh, sizeof a->pre_tbl_thresh), 0);
    EXPECT_EQ(std::memcmp(a->adapted_thresh, b->adapted_thresh, sizeof a->adapted_thresh), 0);
    EXPECT_EQ(std::memcmp(a->dot_rate, b->dot_rate, sizeof a->dot_rate), 0);
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(std::memcmp(a->smb[p][1], b->smb[p][1], sizeof a->smb[p][1]), 0) << p;
    }
    EXPECT_EQ(b->out_bits, 2);
    EXPECT_EQ(b->ink_num, 8);
    EXPECT_EQ(copy->ht_type, kHtTypeTwoBit);
    EXPECT_EQ(b->prev_line_no, -4);
    // The copy has its own row stride, 124 cells, where a width of 64 through HalftoneNew gives
    // 128, so the two engines' error rows must not be taken as laid out alike.
    EXPECT_EQ(b->ebuf_odd[0] - b->ebuf_even[0], 124);
    // The imported engine exports the same block again.
    uint32_t size2 = 0;
    const auto* block2 = static_cast<const uint8_t*>(SelGetHtData(imported, &size2));
    ASSERT_NE(block2, nullptr);
    ASSERT_EQ(size2, size);
    // Only the mask record's flag bytes differ: the import does not carry flag_b.
    const size_t mask_flags = 8 * (8 + 16 + 512 * 3) + 8 + 72 + 8 + 9;
    std::vector<size_t> differ;
    for (size_t i = 0; i < size; ++i) {
        if (block2[i] != again[i]) {
            // All differing positions are collected instead of stopping at the first, so a failure
            // shows everything that changed.
            differ.push_back(i);
        }
    }
    EXPECT_EQ(differ, (std::vector<size_t>{mask_flags, mask_flags + 1}));
}

TEST_F(ColorHalftoneTest, FourColourExportHasEmptyStartsAndCannotBeImported) {
    // Eight outputs in the record are what lets a four-ink job export at all; the four-byte table
    // at the end of this test yields no block.
    auto lut = makeLut(8);
    int32_t next = 0;
    ASSERT_NE(
        setUp(job(1, 1, 720, 720), lut.get(), nullptr, res::WriteDitherMask(maskRes()), &next),
        nullptr);
    uint32_t size = 0;
    const auto* block = static_cast<const uint8_t*>(SelGetHtData(lastHandle(), &size));
    ASSERT_NE(block, nullptr);
    SlutData d{};
    // The reader refuses the block but has filled in the records it got through, so the counts
    // below can still be read: colour 0 has its dot sizes and colour 4 has none.
    EXPECT_EQ(ReadE3Slut(&d, block, size), kStatusBadResource);
    EXPECT_EQ(d.sml[0].count, 1);
    EXPECT_EQ(d.sml[4].count, 0);
    EXPECT_EQ(d.offs[0].count, 0); // start data all zero
    void* h = nullptr;
    EXPECT_EQ(SelInitFromHtData(&h, block, size), kStatusBadResource);
    EXPECT_EQ(h, nullptr);
    // A 4-byte colour table exports nothing.
    auto narrow = makeLut(4);
    ASSERT_NE(
        setUp(job(1, 1, 720, 720), narrow.get(), nullptr, res::WriteDitherMask(maskRes()), &next),
        nullptr);
    EXPECT_EQ(SelGetHtData(lastHandle(), &size), nullptr);
    // The variable still held the size of the first export, so the refused export must overwrite
    // it with zero.
    EXPECT_EQ(size, 0u);
}

// A hand-built block of eight colours, edited per case.
struct BlockParts {
    // The edits below reach into this list by position: 0 to 7 are the dot rates, 8 the grid, 9
    // the mask, 10 to 17 the starts, and the colour table comes last. A new record in between
    // would shift them.
    std::vector<res::HtRecord> records;
    BlockParts() {
        std::vector<uint16_t> rates(256 * 3, 0);
        for (size_t i = 0; i < rates.size(); ++i) {
            // Rates below 1360 keep the three sizes of a level under 3 * 1360 = 4080 in total.
            rates[i] = static_cast<uint16_t>(i % 1360);
        }
        for (int32_t c = 0; c < 8; ++c) {
            records.push_back(res::HtDotRateRecord(c, 3, rates));
        }
        records.push_back(res::HtGridRecord({COLOR_GRID_64, COLOR_GRID_64 + 64}));
        records.push_back(res::HtMaskRecord(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
        for (int32_t c = 0; c < 8; ++c) {
            records.push_back(res::HtStartRecord(c, static_cast<uint16_t>(c), 1));
        }
        // 8 << 18 bytes are 64 x 64 x 64 nodes of eight bytes each.
        records.push_back(res::HtColourTableRecord(64, 9, std::vector<uint8_t>(8u << 18, 7)));
    }
};

TEST(HtDataBlock, GridRecordLength) {
    // Eight bytes stand before the levels, so 11 levels make 19 bytes, which are padded to 20. The
    // 64 levels of a full grid make 72 and need no padding.
    EXPECT_EQ(res::HtGridRecord(std::vector<uint8_t>(11, 0)).data.size(), 20u);
    EXPECT_EQ(align4_size(22), 24u);
    EXPECT_EQ(align4_size(24), 24u);
}

TEST(HtDataBlock, ReaderAndImportRefusals) {
    // There is no fixture here, so the test holds the memory manager itself for the engines that
    // the import creates.
    Ht2MemchkCL reset;
    using Edit = void (*)(std::vector<res::HtRecord>&);
    const struct {
        const char* name;
        Edit edit;
        bool read_ok; // the reader accepts, the import refuses
    } cases[] = {
        {"as built", [](std::vector<res::HtRecord>&) {}, true},
        {"dot-size record twice", [](std::vector<res::HtRecord>& r) { r.push_back(r[0]); }, false},
        {"full scale 4000",
         [](std::vector<res::HtRecord>& r) {
             r[2] = res::HtDotRateRecord(2, 3, std::vector<uint16_t>(768), 256, 4000);
         },
         false},
        {"1024 rows",
         [](std::vector<res::HtRecord>& r) {
             // 3072 values are 1024 rows of three, so the record agrees with itself and only its
             // row count is refused.
             r[2] = res::HtDotRateRecord(2, 3, std::vector<uint16_t>(3072), 1024);
         },
         false},
        {"first record ends",
         [](std::vector<res::HtRecord>& r) { r.insert(r.begin(), res::HtRecord{}); }, false},
        {"grid starts at 1",
         [](std::vector<res::HtRecord>& r) {
             std::vector<uint8_t> g(COLOR_GRID_64, COLOR_GRID_64 + 64);
             g[0] = 1;
             r[8] = res::HtGridRecord(g);
         },
         true},
        {"grid falls",
         [](std::vector<res::HtRecord>& r) {
             std::vector<uint8_t> g(COLOR_GRID_64, COLOR_GRID_64 + 64);
             // Level 3 at point 10 is lower than the point before it, so the grid falls. Repeated
             // levels are allowed, falling ones are not.
             g[10] = 3;
             r[8] = res::HtGridRecord(g);
         },
         true},
        {"mask word 1",
         [](std::vector<res::HtRecord>& r) {
             r[9] = res::HtMaskRecord(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 1);
         },
         true},
        {"mask layout 2",
         [](std::vector<res::HtRecord>& r) {
             r[9] = res::HtMaskRecord(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 2);
         },
         true},
        {"mask width 3",
         [](std::vector<res::HtRecord>& r) {
             r[9] = res::HtMaskRecord(3, 2, {1, 2, 3, 4, 5, 6});
         },
         true},
        {"mask values missing",
         [](std::vector<res::HtRecord>& r) {
             // An 8 x 4 mask needs 32 values and gets 4. The reader lets this through, so the
             // import has to compare the count itself before it copies.
             r[9] = res::HtMaskRecord(8, 4, {1, 2, 3, 4});
         },
         true},
        {"table of 32 points",
         [](std::vector<res::HtRecord>& r) {
             // The table is complete for 32 points (32 x 32 x 32 nodes of eight bytes), so the
             // import refuses the grid size and not the length.
             r.back() = res::HtColourTableRecord(32, 9, std::vector<uint8_t>(8u << 15, 7));
         },
         true},
        {"one dot size in one colour",
         [](std::vector<res::HtRecord>& r) {
             // One colour with a single dot size among seven with three: the colours of a block
             // have to agree in their number of sizes.
             r[5] = res::HtDotRateRecord(5, 1, std::vector<uint16_t>(256));
         },
         true},
    };
    for (const auto& c : cases) {
        // Each case edits a newly built list, as the edits change or insert records in place.
        BlockParts parts;
        c.edit(parts.records);
        const res::Bytes block = res::WriteHtData(parts.records);
        SlutData d{};
        // Reader and import are run on the same block. The reader checks how the records are built
        // and the import what they mean, so a case may pass the first, but only the unedited block
        // passes both.
        const int32_t rc = ReadE3Slut(&d, block.data(), block.size());
        EXPECT_EQ(rc, c.read_ok ? 0 : kStatusBadResource) << c.name;
        void* h = nullptr;
        const int32_t import_rc = SelInitFromHtData(&h, block.data(), block.size());
        if (std::string(c.name) == "as built") {
            EXPECT_EQ(import_rc, 0);
            // The one engine that is created is deleted at once, because no fixture keeps a list
            // of handles here.
            EXPECT_EQ(HalftoneDelete(h), 0);
        } else {
            EXPECT_EQ(import_rc, kStatusBadResource) << c.name;
            // A refused import must leave the handle null, so the caller has nothing to delete.
            EXPECT_EQ(h, nullptr) << c.name;
        }
    }
    // Truncated blocks: every cut inside the header area of a record is refused.
    BlockParts parts;
    const res::Bytes block = res::WriteHtData(parts.records);
    // The lengths run from an empty block to one that lacks only its last byte, so losing nothing
    // but the end of the block is refused too.
    for (size_t len : {size_t{0}, size_t{7}, size_t{12}, block.size() - 8, block.size() - 1}) {
        SlutData d{};
        EXPECT_EQ(ReadE3Slut(&d, block.data(), len), kStatusBadResource) << len;
    }
}

} // namespace
} // namespace hl::genB
