// The engine the raster tests store lines into (ring, line store, options): 1440 x 720 dpi over
// the authored set, its job going to /dev/null.
#pragma once

#include "MwTestSupport.h"
#include "microweave/MwHost.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace hl::mw::test {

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

} // namespace hl::mw::test
