// The line store: the bits of a line moved into its raster (plain and counted), the blank rasters
// before a first block, page extension by a block beyond the page, and refused calls.
#include "microweave/MwLineStore.h"

#include "MwRasterFixture.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace hl::mw::test {
namespace {

TEST_F(Raster, AFirstBlockAtRasterFiveStoresZeroToFourBlank) {
    ASSERT_EQ(write(5, 1), 1);
    EXPECT_EQ(m_g->status.last_raster, 5);
    for (int32_t r = 0; r < 5; ++r) {
        const RASTERIDX_REC* e = m_g->raster_index->find(r);
        ASSERT_NE(e, nullptr) << r;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(e->empty[size_t(c)], 1) << r;
        }
    }
    const RASTERIDX_REC* five = m_g->raster_index->find(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->empty[0], 0);
    EXPECT_EQ(write(5, 1), 0); // a raster already stored is refused
}

// A stored raster is the line moved right by the lead bytes and the bit shift, zeros around it,
// with its blank counts; a line whose last bits would fall off the raster is refused.
TEST_F(Raster, StoredRastersAreShiftedCountedAndBounded) {
    const int32_t rb = m_g->init.raster_bytes;
    auto store = [&](int32_t r, int32_t lead, uint32_t shiftBits, std::vector<uint8_t> line) {
        m_g->init.left_offset = shiftBits;
        INPUT_RASTER_2 b;
        b.lead_bytes = lead;
        b.line_bytes = int32_t(line.size());
        b.first_raster = r;
        b.line_count = 1;
        for (int k = 0; k < 4; ++k) {
            b.planes[k] = line.data();
        }
        INPUT_RASTER_PARAM p{kInputFull, &b};
        return MwWrite2(m_g, &p, 0, 1, 0);
    };
    auto stored = [&](int32_t r) {
        const RASTERIDX_REC* e = m_g->raster_index->find(r);
        const auto* d = reinterpret_cast<const uint8_t*>(e->data);
        return std::vector<uint8_t>(d, d + rb);
    };
    std::vector<uint8_t> line(20, 0);
    line[0] = 0xC1;
    line[9] = 0x81;
    line[19] = 0x03;
    ASSERT_EQ(store(0, 9, 8 * 2 + 2, line), 1); // 11 zero bytes, then shifted by 2 bits
    std::vector<uint8_t> want(size_t(rb), 0);
    want[11] = 0x30;
    want[12] = 0x40;
    want[20] = 0x20;
    want[21] = 0x40;
    want[30] = 0x00;
    want[31] = 0xC0;
    EXPECT_EQ(stored(0), want);
    const RASTERIDX_REC* e = m_g->raster_index->find(0);
    EXPECT_EQ(e->left_blank[0], 11);
    EXPECT_EQ(e->right_blank[0], rb - 32);
    line.assign(20, 0);
    ASSERT_EQ(store(1, 0, 0, line), 1);
    EXPECT_EQ(m_g->raster_index->find(1)->empty[0], 1);
    EXPECT_EQ(m_g->raster_index->find(1)->left_blank[0], rb);
    line.assign(20, 0xFC); // the last two bits go nowhere: the line fits exactly
    ASSERT_EQ(store(2, rb - 20, 2, line), 1);
    EXPECT_EQ(stored(2)[size_t(rb - 1)], 0x3F);
    line.back() = 0xFD; // now one dot would fall off the raster
    EXPECT_EQ(store(3, rb - 20, 2, line), 0);
    EXPECT_EQ(m_g->status.error, pd::kMwErrStore);
}

// The store moves the line's bits as one bit stream, for every bit shift and every length
// (sixteen and eight bytes at a time and the bytes left over): each bit lands `shift` bits and
// `lead` bytes further on, every other bit of the raster is 0, and a line whose last set bit
// would fall off the raster is refused.
TEST(RasterStore, EveryShiftAndLengthMovesTheBitsAsOneStream) {
    uint32_t seed = 11;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (int32_t n = 0; n <= 70; ++n) {
        for (int64_t shift = 0; shift < 24; ++shift) {
            SCOPED_TRACE(testing::Message() << n << " bytes, shift " << shift);
            std::vector<uint8_t> src(static_cast<size_t>(n));
            for (uint8_t& b : src) {
                b = next();
            }
            const int64_t lead = 3;
            const int32_t size = int32_t(lead + shift / 8 + n + 1);
            std::vector<uint8_t> want(size_t(size), 0);
            for (int64_t bit = 0; bit < int64_t{n} * 8; ++bit) {
                if ((src[size_t(bit / 8)] >> (7 - bit % 8)) & 1) {
                    const int64_t to = lead * 8 + shift + bit;
                    want[size_t(to / 8)] |= uint8_t(0x80 >> (to % 8));
                }
            }
            std::vector<uint8_t> dst(size_t(size), 0xEE);
            ASSERT_EQ(detail::StoreForward(dst.data(), size, src.data(), n, lead, shift),
                      pd::kPdOk);
            EXPECT_EQ(dst, want);
            // One byte less: fits only when no set bit is carried past the data.
            const bool carried = n > 0 && shift % 8 != 0 && uint8_t(src.back() << (8 - shift % 8));
            EXPECT_EQ(detail::StoreForward(dst.data(), size - 1, src.data(), n, lead, shift),
                      carried ? pd::kPdMwStore : pd::kPdOk);
        }
    }
}

// The counted store over a raster that holds older bytes in its dirt range gives the raster
// the plain store gives, the blank counts of that raster, and a dirt range that covers its dots;
// a line without dots leaves the raster alone. Cases: every bit shift, lengths around the
// sixteen- and eight-byte steps, dots at the very edges or behind zero bytes, and older bytes
// inside, around or away from the new line.
TEST(RasterStore, TheCountedStoreEqualsThePlainStoreAndItsBlankCounts) {
    uint32_t seed = 5;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    struct Edges {
        int32_t zerosBefore, zerosAfter;
    };
    const Edges edges[] = {{0, 0}, {1, 0}, {0, 1}, {17, 3}, {3, 33}, {40, 40}};
    const int32_t lengths[] = {0, 1, 2, 15, 16, 17, 24, 33, 70, 100};
    const detail::RasterDirt dirts[] = {{0, 0}, {0, 1 << 20}, {2, 9}, {30, 1 << 20}, {5, 6}};
    for (int32_t n : lengths) {
        for (const Edges& edge : edges) {
            for (int64_t shift = 0; shift < 24; ++shift) {
                for (const detail::RasterDirt& dirt : dirts) {
                    SCOPED_TRACE(testing::Message() << n << " bytes, zeros " << edge.zerosBefore
                                                    << "/" << edge.zerosAfter << ", shift " << shift
                                                    << ", dirt " << dirt.from);
                    std::vector<uint8_t> src(static_cast<size_t>(n));
                    for (int32_t k = 0; k < n; ++k) {
                        const bool zero = k < edge.zerosBefore || k >= n - edge.zerosAfter;
                        src[size_t(k)] = zero ? 0 : uint8_t(next() | (k % 5 == 0 ? 0x01 : 0));
                    }
                    const int64_t lead = 2;
                    const int32_t size = int32_t(lead + shift / 8 + n + 1 + (n % 3));
                    std::vector<uint8_t> plain(size_t(size), 0xEE);
                    const pd::PdCode fits =
                        detail::StoreForward(plain.data(), size, src.data(), n, lead, shift);
                    // The older raster: non-zero bytes only in its dirt range.
                    detail::RasterDirt d{std::min(dirt.from, size), std::min(dirt.to, size)};
                    std::vector<uint8_t> raster(size_t(size), 0);
                    for (int32_t k = d.from; k < d.to; ++k) {
                        raster[size_t(k)] = uint8_t(next() | 0x10);
                    }
                    const std::vector<uint8_t> older = raster;
                    int32_t left = -1;
                    int32_t right = -1;
                    ASSERT_EQ(detail::StoreForwardCounted(raster.data(), size, src.data(), n, lead,
                                                          shift, d, left, right),
                              fits);
                    if (fits != pd::kPdOk) {
                        continue;
                    }
                    int32_t wantLeft = 0;
                    while (wantLeft < size && plain[size_t(wantLeft)] == 0) {
                        ++wantLeft;
                    }
                    if (wantLeft == size) {
                        EXPECT_EQ(raster, older);
                        EXPECT_EQ(left, size);
                        EXPECT_EQ(right, size);
                        continue;
                    }
                    int32_t wantRight = 0;
                    while (plain[size_t(size - 1 - wantRight)] == 0) {
                        ++wantRight;
                    }
                    EXPECT_EQ(raster, plain);
                    EXPECT_EQ(left, wantLeft);
                    EXPECT_EQ(right, wantRight);
                    EXPECT_LE(d.from, wantLeft);
                    EXPECT_GE(d.to, size - wantRight);
                    EXPECT_LE(d.to, size);
                }
            }
        }
    }
}

TEST_F(Raster, ABlockBeyondThePageExtendsItByWholePages) {
    const int32_t page = m_g->init.page_rasters;
    ASSERT_EQ(write(0, 1), 1);
    ASSERT_EQ(write(2 * page + 3, 1), 1);
    EXPECT_EQ(m_g->init.page_rasters, 3 * page);
    EXPECT_EQ(m_g->init.raster_count, 3 * page);
}

TEST_F(Raster, RefusedCalls) {
    INPUT_RASTER_PARAM p{7, m_line.data()};
    EXPECT_EQ(MwWrite2(m_g, &p, 0, 1, 0), 0); // another kind
    EXPECT_EQ(MwWrite2(m_g, nullptr, 0, 1, 0), 0);
    EXPECT_EQ(MwWrite2(nullptr, &p, 1, 1, 0), 0);
    EXPECT_EQ(MwWrite(m_g, nullptr, 0, 1, 0), 0);
}

} // namespace
} // namespace hl::mw::test
