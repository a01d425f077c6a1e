// The dither-matrix and dither-offset resources: header and size refusals, the offset tables by
// ink count, the cell order, and the offset records; read into an engine's working state.
#include "gen-a/halftone/DitherMask.h"

#include "ColorEngineFixture.h"
#include "reswriter/HalftoneWriter.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl::genA {
namespace {

// A working state of `inks` planes on an engine object with empty work slots.
struct MaskEngine {
    explicit MaskEngine(int32_t inks) {
        // The engine object points at its sibling member, so a copy of this struct would still
        // refer to the state of the original.
        ht.color_ht = &st;
        st.ink_num = inks;
    }
    // Frees the work slots that the matrix calls fill; the engine here is not made by the normal
    // creation, so no delete call does it.
    ~MaskEngine() { pd::free_all_work_mem({ht.work, size_t(kHtWorkSlots)}); }
    HT_STRUCT_tag ht{};
    COLOR_HT_STRUCT_tag st{};
};

// Cells 0, 1, 2, ... row after row.
res::DitherMaskRes Mask(int32_t w, int32_t h, int32_t version = 2) {
    res::DitherMaskRes m;
    m.version = version;
    m.width = w;
    m.height = h;
    for (int32_t i = 0; i < w * h; ++i) {
        // Each cell holds its own index, so a test can read off where it was moved. The index must
        // fit 16 bits, which limits w x h to 32768.
        m.rows.push_back(int16_t(i));
    }
    // Every start table has its own range of h values: 10 and up for four inks, 30 for six, 40 for
    // seven, 50 for eight. The offset read back thus names the table it came from.
    for (int16_t k = 0; k < 8; ++k) {
        const std::pair<int16_t, int16_t> p{int16_t(10 + k), int16_t(20 + k)};
        if (k < 4) {
            m.starts4.push_back(p);
        }
        if (k < 6) {
            m.starts6.push_back({int16_t(30 + k), 0});
        }
        if (k < 7) {
            m.starts7.push_back({int16_t(40 + k), 0});
        }
        m.starts8.push_back({int16_t(50 + k), int16_t(60 + k)});
    }
    return m;
}

using DitherMaskTest = test::ColorEngineFixture;

TEST_F(DitherMaskTest, RowsAreStoredInPairsWithTheTwoWrapCells) {
    MaskEngine e(4);
    res::DitherMaskRes m = Mask(4, 4);
    m.flag_b = 9; // byte 24
    const std::vector<uint8_t> r = res::WriteDitherMask(m);
    ASSERT_EQ(set_dither_matrix(&e.ht, r.data(), r.size()), 0);
    // Worked through: row 1, column 2 holds 6 and goes to 4 x 0 + 2 x 2 + 1 = 5, the sixth entry
    // below.
    const int16_t* mask = e.st.dither_mask;
    // Column c of row r at 4 x (r & ~1) + 2c + (r & 1); cells 16 and 17 repeat 0 and 1.
    EXPECT_EQ(std::vector<int16_t>(mask, mask + 18),
              (std::vector<int16_t>{0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4}));
    EXPECT_EQ(e.st.dither_prop.hdr_byte24, 9);
    // Entry 3 of the four-ink table, 10 + 3.
    EXPECT_EQ(e.st.dither_prop.offset[3].h, 13);
    // Sixteen cells of two bytes, plus four bytes for the two wrap cells.
    EXPECT_EQ(e.ht.work[COLOR_WORK_DITHER_MASK].size, 4u * 4 * 2 + 4);
}

TEST_F(DitherMaskTest, OffsetTablesByInkCount) {
    const struct {
        int32_t version, inks, rc;
        int32_t plane, h, v;
    } cases[] = {
        {1, 7, 0, 6, 46, 0},   // version 1, seven inks: the table at 71
        {1, 8, 768, 0, 0, 0},  // version 1 refuses eight inks
        {2, 8, 0, 7, 57, 67},  // version 2: the table at 100
        {2, 10, 0, 7, 57, 67}, // ten inks read eight entries ...
        {2, 10, 0, 8, 100, 70},
        {2, 10, 0, 9, 250, 110}, // ... and planes 8 and 9 start at fixed
                                 // pairs
        {2, 4, 0, 2, 12, 22},
        {2, 1, 0, 3, 0, 0},
        {2, 5, 768, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MaskEngine e(c.inks);
        // Plane 3 starts with a non-zero offset so that the one-ink case, which expects 0, proves
        // that the offset is written and not merely left alone.
        e.st.dither_prop.offset[3] = {5, 5};
        const std::vector<uint8_t> r = res::WriteDitherMask(Mask(8, 4, c.version));
        ASSERT_EQ(set_dither_matrix(&e.ht, r.data(), r.size()), c.rc)
            << "version " << c.version << ", " << c.inks << " inks";
        if (c.rc == 0) {
            // Offsets are stored as read, without reduction to the matrix size: 57 stands although
            // the matrix is only 8 wide.
            EXPECT_EQ(e.st.dither_prop.offset[c.plane].h, c.h) << c.inks << " inks";
            EXPECT_EQ(e.st.dither_prop.offset[c.plane].v, c.v) << c.inks << " inks";
        }
    }
}

TEST_F(DitherMaskTest, MalformedMatricesAreRefused) {
    struct Case {
        const char* what;
        void (*change)(res::DitherMaskRes&);
        size_t cut; // bytes cut off the end
    };
    const Case cases[] = {
        {"width 6", [](res::DitherMaskRes& m) { m.width = 6; }, 0},
        {"height 1", [](res::DitherMaskRes& m) { m.height = 1; }, 0},
        {"height 3", [](res::DitherMaskRes& m) { m.height = 3; }, 0},
        {"width 0", [](res::DitherMaskRes& m) { m.width = 0; }, 0},
        {"width -8", [](res::DitherMaskRes& m) { m.width = -8; }, 0},
        {"three-byte cells", [](res::DitherMaskRes& m) { m.value_size = 3; }, 0},
        {"format 4", [](res::DitherMaskRes& m) { m.format = 4; }, 0},
        {"version 3", [](res::DitherMaskRes& m) { m.version = 3; }, 0},
        {"version 2 with byte 25 set", [](res::DitherMaskRes& m) { m.byte25_v2 = 1; }, 0},
        {"a negative cell", [](res::DitherMaskRes& m) { m.rows[5] = -1; }, 0},
        {"a cell missing", [](res::DitherMaskRes&) {}, 2},
        {"interleaved without the wrap cells",
         [](res::DitherMaskRes& m) {
             m.version = 1;
             m.interleaved = true;
         },
         4},
        {"interleaved with byte 23 set",
         [](res::DitherMaskRes& m) {
             m.version = 1;
             m.interleaved = true;
             m.byte23 = 1;
         },
         0},
    };
    for (const Case& c : cases) {
        MaskEngine e(4);
        res::DitherMaskRes m = Mask(8, 4);
        c.change(m);
        // The cells are cut to the changed size, 24 for width 6, so that the size itself is
        // refused and not a mismatch in the cell count. Zero and negative sizes are skipped
        // because their product is no usable count.
        if (m.width > 0 && m.height > 0) {
            m.rows.resize(size_t(m.width) * size_t(m.height), 1);
        }
        std::vector<uint8_t> r = res::WriteDitherMask(m);
        // Two bytes remove one cell; four remove the pair of wrap cells from an interleaved
        // matrix.
        r.resize(r.size() - c.cut);
        EXPECT_EQ(set_dither_matrix(&e.ht, r.data(), r.size()), pd::kStatusBadResource) << c.what;
        // A refusal must leave no buffer in the work slot.
        EXPECT_EQ(e.ht.work[COLOR_WORK_DITHER_MASK].handle, nullptr) << c.what;
    }
    // The counterpart to the refused interleaved cases: the same matrix, uncut and with byte 23
    // left alone, loads.
    MaskEngine e(4);
    res::DitherMaskRes m = Mask(8, 4, 1);
    m.interleaved = true;
    const std::vector<uint8_t> r = res::WriteDitherMask(m);
    ASSERT_EQ(set_dither_matrix(&e.ht, r.data(), r.size()), 0);
    // The 32 cells end at index 31, so 33 is the second wrap cell. It repeats index 1, which is
    // row 1, column 0, or cell 8.
    EXPECT_EQ(e.st.dither_mask[33], 8); // the stored wrap cells, taken as they stand
}

TEST_F(DitherMaskTest, OffsetRecords) {
    HV_STRUCT_tag out{};
    // Three bytes for each direction: numerator, denominator and a constant. With a denominator of
    // 0 the fraction is dropped and only the constant remains, here 7 and 9.
    const uint8_t zero_den[6] = {3, 0, 7, 1, 0, 9};
    set_dither_offset_data(zero_den, 64, 64, &out);
    EXPECT_EQ(out.h, 7);
    EXPECT_EQ(out.v, 9);
    // Horizontal is 5 + 64 x 3/4 = 53 and vertical is 0 + 32 x 1/2 = 16, each fraction taken of
    // the matrix size in its own direction.
    const uint8_t quarters[6] = {3, 4, 5, 1, 2, 0};
    set_dither_offset_data(quarters, 64, 32, &out);
    EXPECT_EQ(out.h, 5 + 48);
    EXPECT_EQ(out.v, 16);

    res::DitherOffsetRes d;
    for (uint8_t k = 0; k < 10; ++k) {
        // Zero denominators leave only the constant k + 1, so each plane's offset tells which
        // record it received.
        d.records.push_back({0, 0, uint8_t(k + 1), 0, 0, 0});
    }
    // Records in slot order: record 0 is plane 3, records 1 to 3 planes 0 to 2.
    MaskEngine ten(10);
    // No matrix is loaded here, so the size that the fractions refer to is set by hand.
    ten.st.dither_prop.width = ten.st.dither_prop.height = 64;
    const std::vector<uint8_t> r = res::WriteDitherOffset(d);
    ASSERT_EQ(set_dither_offset(&ten.ht, r.data(), r.size()), 0);
    const int32_t want[10] = {2, 3, 4, 1, 5, 6, 7, 8, 9, 10};
    for (int32_t p = 0; p < 10; ++p) {
        EXPECT_EQ(ten.st.dither_prop.offset[p].h, want[p]) << p;
    }
    // Six inks: the header passes and nothing changes.
    MaskEngine six(6);
    ASSERT_EQ(set_dither_offset(&six.ht, r.data(), r.size()), 0);
    EXPECT_EQ(six.st.dither_prop.offset[0].h, 0);

    const struct {
        const char* what;
        res::DitherOffsetRes res;
        size_t cut;
    } refused[] = {
        {"fewer records than inks", {d.records, 1, 9}, 0},
        {"version 2", {d.records, 2, -1}, 0},
        {"another tag", {d.records, 1, -1, {1, 2, 3, 4}}, 0},
        {"records cut short", {d.records, 1, -1}, 3},
    };
    for (const auto& c : refused) {
        std::vector<uint8_t> bytes = res::WriteDitherOffset(c.res);
        // The last case loses three bytes, half of the final six-byte record, while its header
        // stays whole.
        bytes.resize(bytes.size() - c.cut);
        EXPECT_EQ(set_dither_offset(&ten.ht, bytes.data(), bytes.size()), pd::kStatusBadResource)
            << c.what;
    }
}

TEST_F(DitherMaskTest, TheQM01SetLoadsForTenInks) {
    for (const res::PackFile& f : res::GenADitherSet("QM01")) {
        MaskEngine e(10);
        // The set mixes matrices with one offset file, which is told apart by its name and needs a
        // matrix size set beforehand.
        if (f.path == res::NumberedName("HT/KitE%03d.bin", res::kGenADitherOffset)) {
            e.st.dither_prop.width = e.st.dither_prop.height = 64;
            EXPECT_EQ(set_dither_offset(&e.ht, f.bytes.data(), f.bytes.size()), 0) << f.path;
        } else {
            ASSERT_EQ(set_dither_matrix(&e.ht, f.bytes.data(), f.bytes.size()), 0) << f.path;
            EXPECT_EQ(e.st.dither_prop.width * e.st.dither_prop.height, 4096);
            for (int32_t i = 0; i < 4096; ++i) {
                // Thresholds go up to 4080, so every cell has to lie below that for the top
                // threshold to exceed the whole matrix.
                ASSERT_LT(e.st.dither_mask[i], 4080) << f.path;
            }
        }
    }
    EXPECT_EQ(res::GenADitherSet("QM02").size(), 5u);
    // A set name without files gives an empty list, not an error.
    EXPECT_TRUE(res::GenADitherSet("QM04").empty());
}

} // namespace
} // namespace hl::genA
