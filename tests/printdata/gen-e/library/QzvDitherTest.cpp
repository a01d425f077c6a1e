/*
 * Checks how dither resources become a dither set: threshold matrices, a matrix number per ink and
 * an offset per ink. Most tests write small resources with known values, load them with
 * QZVSetDitherMatrix and compare the resulting words. A switch resource leads to further matrix
 * resources, while an offsets resource is applied to a set that is already loaded. The last test
 * passes damaged bytes straight to the matrix reader and compares the error codes.
 */
#include "gen-e/library/QzvDither.h"

#include "GenEResources.h"

#include "gen-e/library/QzvDitherLayout.h"

#include "foundation/ByteOrder.h"
#include "reswriter/GenEWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE::test {
namespace {

using DitherResources = GenEResources;

std::vector<uint32_t> words(const uint32_t* p, size_t n) {
    return {p, p + n};
}

// Values count up from 1 in raster order, so each threshold in a result tells which cell it came
// from: in a 4 x 2 matrix, 5 is the first cell of row 1.
res::GenEDitherRes dither(int32_t width, int32_t height) {
    res::GenEDitherRes d;
    d.width = width;
    d.height = height;
    for (int32_t i = 0; i < width * height; ++i) {
        d.values.push_back(static_cast<uint32_t>(1 + i));
    }
    return d;
}

TEST_F(DitherResources, RowPairLayoutOfADitherMatrix) {
    writeResource(30, res::WriteGenEDither(dither(2, 2)));
    int32_t error = -1;
    auto* set = QZVSetDitherMatrix(30, 6, ThreshSortMode::RowPair, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    // The rows 1 2 and 3 4 are interleaved column by column as 1, 3, 2, 4; the first column then
    // follows again, which makes two words more than the matrix has cells.
    EXPECT_EQ(words(set->matrices[0].thresholds, 6), (std::vector<uint32_t>{1, 3, 2, 4, 1, 3}));
    EXPECT_EQ(set->matrix_count, 1);
    // A single matrix serves all the inks, so each ink refers to matrix 0.
    for (int32_t ink = 0; ink < 6; ++ink) {
        EXPECT_EQ(set->matrix_of_ink[ink], 0);
    }
    // Resource order with two zero words; values of other widths.
    res::GenEDitherRes wide = dither(4, 2);
    // Values of 17 bits do not end on byte boundaries, and 0x1FFFF sets all 17, so a bit lost in
    // unpacking would show.
    wide.bits = 17;
    wide.values[5] = 0x1FFFF;
    writeResource(31, res::WriteGenEDither(wide));
    set = QZVSetDitherMatrix(31, 1, ThreshSortMode::Resource, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(words(set->matrices[0].thresholds, 10),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 0x1FFFF, 7, 8, 0, 0}));
    EXPECT_EQ(QZVDeleteDitherMatrix(set, m_memory), kQzvOk);
}

TEST_F(DitherResources, OffsetTablesOfVersionTwo) {
    res::GenEDitherRes d = dither(4, 4);
    d.offset_tables = true;
    for (uint16_t i = 0; i < 8; ++i) {
        d.pairs[i] = {static_cast<uint16_t>(10 + i), static_cast<uint16_t>(20 + i)};
    }
    writeResource(32, res::WriteGenEDither(d));
    int32_t error = -1;
    auto* set = QZVSetDitherMatrix(32, 10, ThreshSortMode::RowPair, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    // Ink 7 takes the last of the eight pairs as it stands: 17 and 27 are not reduced to the 4 x 4
    // matrix. Inks 8 and 9 have offsets that do not come from the pairs set above.
    EXPECT_EQ(set->offsets[7], (HV_STRUCT_TAG{17, 27}));
    EXPECT_EQ(set->offsets[8], (HV_STRUCT_TAG{100, 70}));
    EXPECT_EQ(set->offsets[9], (HV_STRUCT_TAG{250, 110}));
    // The same resource that served ten inks is refused for three. Without its offset tables, as
    // resource 33, it loads for three.
    EXPECT_EQ(QZVSetDitherMatrix(32, 3, ThreshSortMode::RowPair, m_memory, m_resources, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadDither);
    // Releasing must also succeed after a refused load.
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    d.offset_tables = false;
    writeResource(33, res::WriteGenEDither(d));
    EXPECT_NE(QZVSetDitherMatrix(33, 3, ThreshSortMode::RowPair, m_memory, m_resources, &error),
              nullptr);
}

TEST_F(DitherResources, SwitchSharesMatricesByNumber) {
    writeResource(40, res::WriteGenEDither(dither(2, 2)));
    writeResource(41, res::WriteGenEDither(dither(4, 2)));
    // Ink 3 gets 40, ink 0 gets 40, ink 1 gets 41 and ink 2 gets 40. Two different numbers give
    // two matrices, and only ink 1 refers to the second.
    writeResource(50, res::WriteGenESwitch({40, 40, 41, 40}));
    int32_t error = -1;
    auto* set = QZVSetDitherMatrix(50, 4, ThreshSortMode::RowPair, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    // The first entry is ink 3, the next three inks 0 to 2.
    EXPECT_EQ(set->matrix_count, 2);
    EXPECT_EQ(std::vector<int32_t>(set->matrix_of_ink, set->matrix_of_ink + 4),
              (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_EQ(set->matrices[1].width, 4);
    // Two entries cannot serve four inks.
    writeResource(51, res::WriteGenESwitch({40, 40}));
    EXPECT_EQ(QZVSetDitherMatrix(51, 4, ThreshSortMode::RowPair, m_memory, m_resources, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadSwitch);
}

TEST_F(DitherResources, OffsetsResource) {
    writeResource(60, res::WriteGenEDither(dither(64, 32)));
    // An entry holds numerator, denominator and addend across, then the same three down. On the 64
    // x 32 matrix the first gives 64 x 1 / 2 + 5 = 37 across and 7 down, the second 3 across and
    // 32 x 1 / 4 = 8 down. A zero denominator comes with no fraction and must not be divided by.
    writeResource(61, res::WriteGenEOffsets({{1, 2, 5, 0, 0, 7}, {0, 0, 3, 1, 4, 0}}));
    int32_t error = -1;
    auto* set = QZVSetDitherMatrix(60, 2, ThreshSortMode::RowPair, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_EQ(QZVSetDitherOffsetRes(set, 61, 2, m_resources), kQzvOk);
    EXPECT_EQ(set->offsets[0], (HV_STRUCT_TAG{37, 7}));
    EXPECT_EQ(set->offsets[1], (HV_STRUCT_TAG{3, 8}));
    EXPECT_EQ(QZVSetDitherOffsetRes(set, 61, 3, m_resources), kQzvBadOffsets);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    std::vector<uint8_t> short_entries = res::WriteGenEOffsets({{1, 2, 5, 0, 0, 7}});
    // The count now agrees with the four inks asked for, so the refusal has to come from the
    // length of the data.
    hl::StoreLE32(short_entries.data() + layout::kOfCount, 4); // claims more than it holds
    writeResource(62, short_entries);
    EXPECT_EQ(QZVSetDitherOffsetRes(set, 62, 4, m_resources), kQzvBadOffsets);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
}

// A 4 x 2 UBEC matrix of one block whose thresholds are 10..80 and ranks reverse them.
res::GenEUbecRes ubec() {
    res::GenEUbecRes u;
    u.width = 4;
    u.height = 2;
    for (uint16_t k = 0; k < 8; ++k) {
        // The rank sits in the top four bits and the threshold in the low twelve: k = 0 gives rank
        // 7 and threshold 10, stored as 0x700A. Ranks must stay below 8, the number of cells in
        // the block.
        u.values.push_back(static_cast<uint16_t>(((7 - k) << 12) | (10 * (k + 1))));
    }
    return u;
}

TEST_F(DitherResources, UbecMatrixSortsByRank) {
    writeResource(70, res::WriteGenEUbec(ubec()));
    int32_t error = -1;
    auto* set = QZVSetDitherMatrix(70, 1, ThreshSortMode::RowPair, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    // Cell k (raster order) takes threshold 7 - k; the row pair interleaves the two rows.
    EXPECT_EQ(words(set->matrices[0].thresholds, 10),
              (std::vector<uint32_t>{80, 40, 70, 30, 60, 20, 50, 10, 80, 40}));
    // Row-pair order has already applied the ranks, so none are kept. Resource order leaves the
    // thresholds unsorted and keeps the ranks beside them, as the first cell's 10 and 7 show.
    EXPECT_EQ(set->matrices[0].ranks, nullptr);
    set = QZVSetDitherMatrix(70, 1, ThreshSortMode::Resource, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(set->matrices[0].thresholds[0], 10u);
    EXPECT_EQ(set->matrices[0].ranks[0], 7u);
    EXPECT_EQ(set->matrices[0].blocks_across, 1);
}

TEST_F(DitherResources, RefusedMatrices) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    // Each call changes a fresh copy of a matrix that loads, so no change carries over to another
    // case.
    auto ubecWith = [](auto change) {
        res::GenEUbecRes u = ubec();
        change(u);
        return res::WriteGenEUbec(u);
    };
    auto ditherWith = [](auto change) {
        res::GenEDitherRes d = dither(2, 2);
        change(d);
        return res::WriteGenEDither(d);
    };
    std::vector<uint8_t> cut = res::WriteGenEDither(dither(8, 8));
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> bad_rank = res::WriteGenEUbec(ubec());
    // This is the high byte of the first little-endian value. It goes from 0x70 to 0x90, so the
    // threshold stays 10 and only the rank is wrong.
    bad_rank[layout::kUbV2PartStart + 1] = 0x90; // rank 9 in a block of 8
    const Case cases[] = {
        {"full scale 4095", ubecWith([](auto& u) { u.full_scale = 4095; }), kQzvBadUbec},
        {"both shifts", ubecWith([](auto& u) { u.shift_h = u.shift_v = 4; }), kQzvBadUbec},
        {"odd shift", ubecWith([](auto& u) { u.shift_h = 3; }), kQzvBadDither},
        {"block count", ubecWith([](auto& u) { u.block_count = 2; }), kQzvBadUbec},
        {"version 1 block width 0",
         ubecWith([](auto& u) { u.version = 1, u.block_width = 0; }), kQzvBadUbec},
        {"version 1 height 0", ubecWith([](auto& u) { u.version = 1, u.height = 0; }), kQzvBadUbec},
        {"values past the end", ubecWith([](auto& u) { u.values.pop_back(); }), kQzvBadUbec},
        {"rank outside its block", bad_rank, kQzvBadUbec},
        {"odd dither width", ditherWith([](auto& d) { d.width = 3; }), kQzvBadDither},
        {"33-bit values", ditherWith([](auto& d) { d.bits = 33; }), kQzvBadDither},
        {"version 4", ditherWith([](auto& d) { d.version = 4; }), kQzvBadDither},
        {"dither values past the end", cut, kQzvBadDither},
        {"another kind", std::vector<uint8_t>(40, 7), kQzvBadDither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DITHER_MATRIX_INFO_STRUCT_TAG matrix{};
        HV_STRUCT_TAG offsets[kDitherMaxInks] = {};
        // The reader is given the byte count as well, which lets it refuse values that run past
        // the end.
        EXPECT_EQ(read_matrix_resource(&matrix, offsets, 1, ThreshSortMode::RowPair, m_memory,
                                       c.bytes.data(), c.bytes.size()),
                  c.code);
    }
}

} // namespace
} // namespace hl::genE::test
