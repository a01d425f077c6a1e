// A generation-A colour halftone engine built through its resource pull from records and
// resources made here: a ten-channel LUT record on a 9-point grid whose every node holds the
// bytes `node` (1..10 unless set), dot-size tables of one size at 16 x the level for the ten
// inks' colour codes, and the QM01 dither resources of tools/htgen.
#pragma once

#include "common/MemoryManager.h"
#include "engine-b/halftone/DotSize.h"
#include "gen-a/halftone/ColorHalftone.h"
#include "gen-a/halftone/DotSizeTables.h"
#include "htgen/GenADitherSet.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::genA::test {

using namespace genB; // HT_INFO word names

inline constexpr int32_t kTenInkCodes[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

// The HT_INFO of a QM01 job: halftone type 1, sub-type 0, ink-direct input, ten inks.
inline HT_INFO TenInkJob(int32_t bits = 1, int32_t width = 128, int32_t h_res = 720,
                         int32_t v_res = 720) {
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtInputType] = 10;
    ht.word[kHtOutputType] = 16;
    ht.word[kHtHRes] = h_res;
    ht.word[kHtVRes] = v_res;
    ht.word[kHtBitsPerDot] = bits;
    ht.word[kHtMaxWidth] = width;
    ht.word[kHtToolParam] = -1;
    return ht;
}

// The dot-size tables: every colour its own record of table 0, identity index conversion.
inline void FillDotSizes(SmbTotalInfo& info, int32_t sizes = 1) {
    info.table_num = 1;
    info.cc_num = 10;
    for (int32_t c = 0; c < 10; ++c) {
        info.cc2smb[c].code = kTenInkCodes[c];
        info.cc2smb[c].table = 0;
        for (int32_t l = 0; l < 256; ++l) {
            info.cc2smb[c].level_code[l] = uint16_t(l << 8);
        }
    }
    SmbDotRateData& t = info.dot_rate[0];
    t.max_value = 4080;
    t.size_num = sizes;
    for (int32_t l = 0; l < 256; ++l) {
        for (int32_t k = 0; k < sizes; ++k) {
            t.rate[l][k] = 16 * l / sizes;
        }
    }
}

// Blocks of the memory manager not yet freed.
inline int32_t LiveBlocks() {
    int32_t n = 0;
    for (int32_t i = 0; i < pd::kMemSlotCount; ++i) {
        const pd::MemCkSlot* s = pd::MemCkSlotAt(i);
        n += s != nullptr && (s->state == pd::kMemAllocated || s->state == pd::kMemLocked ||
                              s->state == pd::kMemUnlocked);
    }
    return n;
}

class ColorEngineFixture : public ::testing::Test {
protected:
    void SetUp() override { m_mem = std::make_unique<pd::Ht2MemchkCL>(); }
    void TearDown() override {
        for (HT_STRUCT_tag* e : m_engines) {
            EXPECT_EQ(Refine_HalftoneDelete(e), 0);
        }
    }

    // A ten-channel LUT record whose nodes all hold `node`.
    LUT_STRUCT* makeLut(std::array<uint8_t, 10> node = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        auto& lut = *m_luts.emplace_back(std::make_unique<LUT_STRUCT>());
        std::memset(&lut, 0, sizeof lut);
        lut.outputs = 10;
        lut.gamma_a = lut.gamma_b = 100;
        lut.grid_r = lut.grid_g = lut.grid_b = 9;
        lut.grid_k = 1;
        for (int32_t i = 0; i < 9; ++i) {
            lut.axis_r[i] = lut.axis_g[i] = lut.axis_b[i] = uint8_t(i * 255 / 8);
        }
        auto& data = m_data.emplace_back(size_t(9 * 9 * 9 * 10));
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = node[i % 10];
        }
        lut.data = data.data();
        lut.ht_id = 600;
        lut.ubec_ids[0] = -1; // the dot mode's default matrix
        lut.ubec_ids[1] = -1;
        lut.ubec_ids[2] = res::kGenADitherOffset; // the dither offsets
        lut.ubec_ids[3] = -1;
        FillDotSizes(*reinterpret_cast<SmbTotalInfo*>(lut.smb_info));
        return &lut;
    }

    // The resource a number names, from the QM01 set (an empty one for the LUT step's).
    std::vector<uint8_t> resource(int32_t number) {
        for (const res::PackFile& f : res::GenADitherSet("QM01")) {
            if (f.path == res::NumberedName("HT/KitE%03d.bin", number)) {
                return f.bytes;
            }
        }
        return std::vector<uint8_t>(4, 0);
    }

    // Creates the engine and feeds it every resource it asks for; the last step's result.
    int32_t build(const HT_INFO& ht, LUT_STRUCT* lut0, LUT_STRUCT* lut1, HT_STRUCT_tag** out,
                  std::vector<int32_t>* asked = nullptr) {
        void* luts[2] = {lut0, lut1};
        void* engine = nullptr;
        int32_t next = 0;
        int32_t rc = Refine_HalftoneNew(&ht, luts, nullptr, &next, &engine);
        *out = static_cast<HT_STRUCT_tag*>(engine);
        if (rc != 0) {
            return rc;
        }
        m_engines.push_back(*out);
        while (next != -1 && rc == 0) {
            if (asked != nullptr) {
                asked->push_back(next);
            }
            const std::vector<uint8_t> r = resource(next);
            rc = Refine_HalftoneSetResource(engine, r.data(), r.size(), &next);
        }
        return rc;
    }

    // build() and the brightness-correction record attached.
    HT_STRUCT_tag* ready(const HT_INFO& ht) {
        HT_STRUCT_tag* e = nullptr;
        EXPECT_EQ(build(ht, makeLut(), nullptr, &e), 0);
        if (e != nullptr) {
            EXPECT_EQ(set_gmd_params_to_ht_handle(e, nullptr, nullptr), 0);
        }
        return e;
    }

    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
    std::vector<HT_STRUCT_tag*> m_engines;
    std::vector<std::unique_ptr<LUT_STRUCT>> m_luts;
    std::vector<std::vector<uint8_t>> m_data;
};

} // namespace hl::genA::test
