// The raster ring: entries used again for later rasters, no room without wait, and the spill
// file that a small memory budget puts rasters into.
#include "MwRasterFixture.h"
#include "microweave/MwLineStore.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace hl::mw::test {
namespace {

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
            ASSERT_EQ(detail::StoreForward(want.data(), rb, line.data(), kStride, 0, shift),
                      pd::kPdOk);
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
    EXPECT_EQ(m_g->status.error, pd::kMwErrNoRoom);
}

// A pass whose printer command cannot be sent (no job file) fails with kMwErrCommand in the status
// word, whether MwWrite2 prints it to make room or MwRead prints it; a refused block leaves the
// word as it is.
TEST_F(Raster, APassWhoseCommandCannotBeSentLeavesTheCommandWord) {
    int32_t r = 0;
    while (r < 5000 && write(r, 1, 0) == 1) {
        ++r;
    }
    ASSERT_EQ(m_g->status.error, pd::kMwErrNoRoom);
    std::FILE* job = m_ctx.spool;
    m_ctx.spool = nullptr;
    EXPECT_EQ(write(r, 1), 0);
    EXPECT_EQ(m_g->status.error, pd::kMwErrCommand);
    EXPECT_EQ(write(0, 1), 0); // not after the last line stored
    EXPECT_EQ(m_g->status.error, pd::kMwErrCommand);
    EXPECT_EQ(MwRead(m_g), 0);
    EXPECT_EQ(m_g->status.error, pd::kMwErrCommand);
    m_ctx.spool = job;
    EXPECT_EQ(MwRead(m_g), 1);
    EXPECT_EQ(m_g->status.error, pd::kMwErrNone);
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
