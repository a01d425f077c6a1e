// A UBEC record with its work slots on a freshly reset memory manager, and the synthetic 4 x 2
// masks the tests build it from.
#pragma once

#include "common/MemoryManager.h"
#include "common/Status.h"
#include "reswriter/UbecWriter.h"
#include "ubec/Ubec.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::ubec::test {

using Bytes = std::vector<uint8_t>;

inline pd::ByteView View(const Bytes& b) {
    return {b.data(), b.size()};
}

// Thresholds 100, 600, ..., 3600 (100 + 500 q) with the ranks below: cell s has rank kRanks[s].
inline const std::vector<uint16_t> kSteps{100, 600, 1100, 1600, 2100, 2600, 3100, 3600};
inline const std::vector<uint8_t> kRanks{0, 4, 2, 6, 1, 5, 3, 7};
// Ranks reversed: cell s has rank 7 - s.
inline const std::vector<uint8_t> kReversed{7, 6, 5, 4, 3, 2, 1, 0};
// A block no level reaches.
inline const std::vector<uint16_t> kNever(8, 4080);

// A mask from blocks given as (ascending thresholds, ranks), blocks_per_row blocks a row.
inline res::UbecMaskRes
MaskOf(const std::vector<std::pair<std::vector<uint16_t>, std::vector<uint8_t>>>& blocks,
       int32_t blocksPerRow) {
    res::UbecMaskRes m;
    m.mask_width = 4 * blocksPerRow;
    m.mask_height = 2 * static_cast<int32_t>(blocks.size()) / blocksPerRow;
    for (const auto& [t, r] : blocks) {
        const auto v = res::UbecBlockValues(t, r);
        m.values.insert(m.values.end(), v.begin(), v.end());
    }
    return m;
}

inline res::UbecOffsetRes ZeroOffsets(size_t inks) {
    res::UbecOffsetRes o;
    o.entries.assign(inks, std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0});
    return o;
}

// A dot-size table whose amounts are f(k, level) for k = 0..7.
template <typename F>
UbecSizeTable SizeTable(int32_t sizes, F f) {
    UbecSizeTable t{};
    t.sizes = sizes;
    for (int32_t l = 0; l < kUbecLevels; ++l) {
        for (int32_t k = 0; k < 8; ++k) {
            t.amount[l][k] = static_cast<uint32_t>(std::max(0, f(k, l)));
        }
    }
    return t;
}

class UbecRecord : public ::testing::Test {
protected:
    void SetUp() override {
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        rec = std::make_unique<UBEC_STRUCT_tag>();
        *rec = UBEC_STRUCT_tag{};
        for (auto& w : work) {
            pd::init_workstruct(&w);
        }
        ubec_info_initialize(rec.get());
        // A linear scale of 256 per level, so the level between two end levels a and b is
        // ceil((a + b) / 2).
        for (int32_t l = 0; l < kUbecLevels; ++l) {
            rec->level_to_linear[l] = static_cast<uint32_t>(256 * l);
            rec->linear_to_level[l] = {static_cast<uint32_t>(32 * l), 32};
        }
    }
    void TearDown() override {
        pd::SetUsrErr("clear", 0);
        EXPECT_EQ(pd::free_all_work_mem(work), pd::kStatusOk);
    }

    int32_t ReadMask(const res::UbecMaskRes& m) {
        const Bytes b = res::WriteUbecMask(m);
        return set_ubec_dither_mask(rec.get(), work, View(b));
    }
    int32_t ReadOffsets(const res::UbecOffsetRes& o) {
        const Bytes b = res::WriteUbecOffsets(o);
        return set_ubec_dither_offset(rec.get(), work, View(b));
    }
    int32_t ReadExtra(const res::UbecExtraRes& e) {
        const Bytes b = res::WriteUbecExtra(e);
        return set_ubec_x_extra_resource(rec.get(), work, View(b));
    }
    // Mask, zero offsets for `inks` slots and the tables of `tables` (every ink on table 0).
    int32_t Build(const res::UbecMaskRes& m, const std::vector<UbecSizeTable>& tables,
                  size_t inks = 1) {
        if (const int32_t rc = ReadMask(m); rc != 0) {
            return rc;
        }
        if (const int32_t rc = ReadOffsets(ZeroOffsets(inks)); rc != 0) {
            return rc;
        }
        return Initialize(tables, std::vector<int32_t>(inks, 0));
    }
    int32_t Initialize(const std::vector<UbecSizeTable>& tables, const std::vector<int32_t>& inks) {
        m_tables = tables;
        m_inks = inks;
        return ubec_x_initialize(rec.get(), work, UbecDotSizeInfo{m_tables, m_inks});
    }
    const uint8_t* Encode(int32_t table, int32_t block) const {
        return rec->table[table].encode + 256 * block;
    }
    const uint32_t* Decode(int32_t table, int32_t block) const {
        return rec->table[table].decode + rec->table[table].decode_stride * block;
    }

    std::unique_ptr<UBEC_STRUCT_tag> rec;
    std::array<pd::WORK_STRUCT_tag, 20> work{};

private:
    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
    std::vector<UbecSizeTable> m_tables;
    std::vector<int32_t> m_inks;
};

} // namespace hl::ubec::test
