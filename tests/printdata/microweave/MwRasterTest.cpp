// Raster buffering and band output: storing lines, room and page extension, options and
// values, and spill mode (forced through the memory budget) giving the same job.
#include "MwTestSupport.h"
#include "jobdecode/MwSampleJob.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::mw::test {
namespace {

// An engine at 1440 x 720 dpi over the authored set whose commands go nowhere useful.
class Raster : public ::testing::Test {
protected:
    void SetUp() override { init(); }
    void TearDown() override {
        MwEnd(m_g);
        if (m_ctx.spool != nullptr) {
            std::fclose(m_ctx.spool);
        }
        MwSetMemoryBudget(0);
    }
    void init(int32_t lines = 200) {
        m_ctx = m_set.context();
        m_ctx.spool = std::fopen("/dev/null", "wb");
        ASSERT_EQ(MwInit2(&m_g, 1, 1440, 720, 16, 0x90, 0, kStride, lines, &m_ctx, nullptr), 1);
    }
    // Stores `count` lines of dots from raster `first` on.
    int32_t write(int32_t first, int32_t count, uint8_t wait = 1) {
        m_line.assign(size_t(kStride) * size_t(std::max(count, 1)), 0x33);
        INPUT_RASTER_2 b;
        b.line_bytes = kStride;
        b.first_raster = first;
        b.line_count = count;
        for (int k = 0; k < 4; ++k) {
            b.planes[k] = m_line.data();
        }
        INPUT_RASTER_PARAM p{kInputFull, &b};
        return MwWrite2(m_g, &p, 0, wait, 0);
    }

    static constexpr int32_t kStride = 32;
    MemorySet m_set;
    DRVDEP m_ctx;
    UNI_MW_GLOBAL* m_g = nullptr;
    std::vector<uint8_t> m_line;
};

TEST_F(Raster, LineDotsOptionKeepsARefusedValueOut) {
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, 100), 1); // 100 dots of 2 bits: 26 bytes
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, 100000), 0); // beyond the raster
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, -8), 0);
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    EXPECT_EQ(MW_SetOption(m_g, kOptionFirstPrintable, 12), 1);
    EXPECT_EQ(m_g->init.first_printable, 12);
    EXPECT_EQ(MW_SetOption(m_g, kOptionCompTop, 0), 1);
    EXPECT_EQ(m_g->settings.comp_top, 0);
    EXPECT_EQ(MW_SetOption(m_g, TAG_OPTION(9), 1), 0);
    EXPECT_EQ(MW_SetOption(nullptr, kOptionCompTop, 1), 0);
}

TEST_F(Raster, ValuesHaveTheirWidths) {
    uint8_t out[8];
    auto written = [&](TAG_VALUE v, int32_t size) {
        std::fill(std::begin(out), std::end(out), 0xEE);
        if (MW_GetValue(m_g, v, out, size) == 0) {
            return -1;
        }
        int n = 0;
        while (n < 8 && out[n] != 0xEE) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(written(kValuePageRasters, 8), 4);
    EXPECT_EQ(out[0] | (out[1] << 8), 200);
    for (TAG_VALUE v : {kValueTopOffset, kValueExtraOffset, kValueModeCommand, kValueCommandCode}) {
        std::fill(std::begin(out), std::end(out), 0xEE);
        ASSERT_EQ(MW_GetValue(m_g, v, out, 8), 1) << v;
        EXPECT_EQ(out[2], 0xEE) << v; // 16 bits only
    }
    EXPECT_EQ(written(kValuePageRasters, 2), -1); // the caller's room is too small
    EXPECT_EQ(MW_GetValue(m_g, kValueTopOffset, out, 0), 0);
    EXPECT_EQ(MW_GetValue(m_g, kValueTopOffset, nullptr, 2), 0);
    EXPECT_EQ(MW_GetValue(m_g, TAG_VALUE(5), out, 8), 0);
}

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
    EXPECT_EQ(m_g->status.error, kErrStore);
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
            ASSERT_TRUE(detail::StoreForward(dst.data(), size, src.data(), n, lead, shift));
            EXPECT_EQ(dst, want);
            // One byte less: fits only when no set bit is carried past the data.
            const bool carried = n > 0 && shift % 8 != 0 && uint8_t(src.back() << (8 - shift % 8));
            EXPECT_EQ(detail::StoreForward(dst.data(), size - 1, src.data(), n, lead, shift),
                      !carried);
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
                    const bool fits =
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
                    if (!fits) {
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

// Entries of the ring are used again for later rasters: each stored raster is still exactly the
// line's store, whatever wider or narrower lines the entry held before, and the lookup finds
// every raster still buffered (in the entry it was stored in) and no other.
TEST_F(Raster, AReusedEntryHoldsOnlyItsNewLine) {
    // A page long enough for every entry to hold two or three rasters.
    const int32_t rasters = m_g->raster_capacity * 2 + 7;
    MwEnd(m_g);
    std::fclose(m_ctx.spool);
    init(rasters + 100);
    const int32_t rb = m_g->init.raster_bytes;
    std::vector<uint8_t> line(static_cast<size_t>(kStride));
    INPUT_RASTER_2 b;
    b.line_bytes = kStride;
    b.line_count = 1;
    for (int k = 0; k < 4; ++k) {
        b.planes[k] = line.data();
    }
    INPUT_RASTER_PARAM p{kInputFull, &b};
    std::vector<const RASTERIDX_REC*> storedIn;
    uint32_t seed = 3;
    auto next = [&](int32_t below) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 16) % uint32_t(below));
    };
    for (int32_t r = 0; r < rasters; ++r) {
        // Lines of one, a few or all bytes at random places, now and then an empty one.
        std::fill(line.begin(), line.end(), 0);
        const int32_t from = next(kStride);
        const int32_t to = next(5) == 0 ? from : std::min(kStride, from + 1 + next(kStride));
        for (int32_t k = from; k < to; ++k) {
            line[size_t(k)] = uint8_t(0x41 + k);
        }
        b.first_raster = r;
        ASSERT_EQ(MwWrite2(m_g, &p, 0, 1, 0), 1) << r;
        const RASTERIDX_REC* e = m_g->raster_index->find(r);
        ASSERT_NE(e, nullptr) << r;
        ASSERT_NE(e->entry_flags & kEntryInMemory, 0);
        storedIn.push_back(e);
        if (r % 97 == 0 || r == rasters - 1) {
            for (int32_t k = -3; k <= r + 3; ++k) {
                const RASTERIDX_REC* held = k >= 0 && k <= r ? storedIn[size_t(k)] : nullptr;
                if (held != nullptr && (held->raster != k || (held->entry_flags & kEntryFree))) {
                    held = nullptr; // taken for a later raster, or printed and released
                }
                ASSERT_EQ(m_g->raster_index->find(k), held) << "raster " << k << " after " << r;
            }
        }
        // Rasters above the print head's first row are stored blank.
        const bool none = from == to || r < m_g->init.header_shift || r < m_g->init.first_printable;
        for (int32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "raster " << r << ", colour " << c);
            ASSERT_EQ(e->empty[size_t(c)], none ? 1 : 0);
            if (none) {
                continue;
            }
            const int32_t hshift = m_g->init.hshift[size_t(c)];
            const int64_t parity = r % 2 == m_g->init.first_pos_parity % 2 ? hshift : -hshift;
            const int64_t shift = int64_t(m_g->init.left_offset) + m_g->init.hshift_max + parity;
            std::vector<uint8_t> want(static_cast<size_t>(rb));
            ASSERT_TRUE(detail::StoreForward(want.data(), rb, line.data(), kStride, 0, shift));
            const auto* d = reinterpret_cast<const uint8_t*>(e->data) + size_t(c) * size_t(rb);
            EXPECT_EQ(std::vector<uint8_t>(d, d + rb), want);
        }
    }
}

TEST_F(Raster, WithoutWaitAFullBufferFailsWithNoRoom) {
    int32_t r = 0;
    while (r < 5000 && write(r, 1, 0) == 1) {
        ++r;
    }
    EXPECT_EQ(r, m_g->raster_capacity);
    EXPECT_EQ(m_g->status.error, kErrNoRoom);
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

// ---- Spill mode ----

std::vector<uint8_t> sampleJob(int32_t h, int32_t v, uint32_t flags) {
    auto page = hl::jobdecode::MakeSamplePage(h, v, 40, 700, 3);
    page.flags = flags;
    auto job = hl::jobdecode::RunSampleJob(page);
    EXPECT_TRUE(job);
    return job ? job->bytes : std::vector<uint8_t>{};
}

TEST(MwSpill, ForcedThroughTheBudgetTheJobIsByteIdentical) {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
    struct Mode {
        int32_t h, v;
        uint32_t flags;
    } modes[] = {{720, 720, 0x90}, {1440, 720, 0x90}, {1440, 720, 0x10}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.h);
        MwSetMemoryBudget(0);
        const auto inMemory = sampleJob(m.h, m.v, m.flags);
        for (uint64_t budget : {uint64_t(1), uint64_t(64) << 10}) {
            MwSetMemoryBudget(budget);
            EXPECT_EQ(sampleJob(m.h, m.v, m.flags), inMemory) << "budget " << budget;
        }
    }
    MwSetMemoryBudget(0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "hueledger")); // no spill file left behind
}

TEST(MwSpill, ASmallBudgetPutsRastersInTheSpillFile) {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
    MemorySet set;
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    MwSetMemoryBudget(1);
    ASSERT_EQ(MwInit2(&g, 1, 1440, 720, 16, 0x90, 0, 32, 100, &ctx, nullptr), 1);
    std::vector<uint8_t> line(32, 0x0F);
    INPUT_RASTER_2 b;
    b.line_bytes = 32;
    b.line_count = 1;
    for (int k = 0; k < 4; ++k) {
        b.planes[k] = line.data();
    }
    INPUT_RASTER_PARAM p{kInputFull, &b};
    ASSERT_EQ(MwWrite2(g, &p, 0, 1, 0), 1);
    const RASTERIDX_REC* e = g->raster_index->find(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->entry_flags & kEntryInMemory, 0);
    MwEnd(g);
    // A private folder that is a symbolic link refuses the spill file: no engine.
    std::filesystem::remove_all(dir / "hueledger");
    std::filesystem::create_directory(dir / "other");
    std::filesystem::create_directory_symlink(dir / "other", dir / "hueledger");
    EXPECT_EQ(MwInit2(&g, 1, 1440, 720, 16, 0x90, 0, 32, 100, &ctx, nullptr), 0);
    EXPECT_EQ(g, nullptr);
    MwSetMemoryBudget(0);
}

} // namespace
} // namespace hl::mw::test
