// The UBEC dither mask, dither offsets and extra table come from the print-data plug-in's
// resource folder; arbitrary bytes must never make the readers or the pattern-table set-up read
// past a resource's end, write past the record's tables, or leave memory behind, and whatever
// set-up they accept must halftone a band within its tables. The first byte picks the resource
// the rest replaces in a small set of the resource writer's (0 the mask, 1 the offsets, 2 the
// extra table, 3 the set without an extra table and the rest as the mask); the second picks the
// dot sizes of the two tables.
#include "FuzzCheck.h"
#include "UbecFuzzSet.h"
#include "common/MemoryManager.h"
#include "ubec/Ubec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace hl::ubec;

namespace {

UbecSizeTable Rising(int32_t sizes, int32_t slope) {
    UbecSizeTable t{};
    t.sizes = sizes;
    for (int32_t l = 0; l < kUbecLevels; ++l) {
        for (int32_t k = 0; k < sizes; ++k) {
            t.amount[l][k] = static_cast<uint32_t>(slope * l / (k + 1));
        }
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t pick = data[0] % 4;
    const uint8_t sizesPick = data[1];
    const std::vector<uint8_t> input(data + 2, data + size);
    std::vector<uint8_t> mask = hl::fuzz::UbecFuzzMask();
    std::vector<uint8_t> offsets = hl::fuzz::UbecFuzzOffsets();
    std::vector<uint8_t> extra = hl::fuzz::UbecFuzzExtra();
    (pick == 0 || pick == 3 ? mask : pick == 1 ? offsets : extra) = input;

    hl::pd::Ht2MemchkCL mem;
    auto rec = std::make_unique<UBEC_STRUCT_tag>();
    std::array<hl::pd::WORK_STRUCT_tag, 20> work{};
    ubec_info_initialize(rec.get());
    for (int32_t l = 0; l < kUbecLevels; ++l) {
        rec->level_to_linear[l] = static_cast<uint32_t>(256 * l);
        rec->linear_to_level[l] = {static_cast<uint32_t>(32 * l), 32};
    }
    int32_t rc = set_ubec_dither_mask(rec.get(), work, {mask.data(), mask.size()});
    rc = rc != 0 ? rc : set_ubec_dither_offset(rec.get(), work, {offsets.data(), offsets.size()});
    if (rc == 0 && pick != 3) {
        rc = set_ubec_x_extra_resource(rec.get(), work, {extra.data(), extra.size()});
    }
    rc = rc != 0 ? rc : chk_ubec_resource_set(rec.get(), {0, pick != 3 ? 1 : -1, 2});
    static constexpr int32_t kSizes[] = {1, 3, 5};
    const std::vector<UbecSizeTable> tables = {Rising(kSizes[sizesPick % 3], 16),
                                               Rising(kSizes[sizesPick / 3 % 3], 24)};
    const std::vector<int32_t> inks = {0, 1, 0, 1};
    rc = rc != 0 ? rc : ubec_x_initialize(rec.get(), work, UbecDotSizeInfo{tables, inks});
    if (rc == 0) {
        // Every level of every block maps to a written pattern slot.
        for (int32_t t = 0; t < rec->table_count; ++t) {
            for (int32_t i = 0; i < rec->block_count * kUbecLevels; ++i) {
                hl::fuzz::Check(rec->table[t].encode[i] < rec->table[t].pattern_limit);
            }
        }
        constexpr int32_t kWidth = 200;
        std::vector<uint32_t> pix(kWidth / 2);
        for (size_t i = 0; i < pix.size(); ++i) {
            pix[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        const uint32_t flags[4] = {0x0F0F0F0F, 0xFFFF0000, 0x12345678, 0};
        std::vector<uint8_t> up(kWidth / 4), down(kWidth / 4), up2(kWidth / 4), down2(kWidth / 4);
        for (int32_t i = 0; i < rec->ink_count; ++i) {
            const UBEC_COLOR_INFO_STRUCT_tag ink = rec->ink[i];
            for (int32_t y = 0; y < 3; ++y) {
                ubec_ink_halftone(rec.get(), kWidth, 4 * y, y, pix.data(), flags, edge_flag_mask,
                                  {up.data(), down.data()}, ink);
                ubec_ink_halftone_v6(rec.get(), kWidth, 0, y, pix.data(), flags, edge_flag_mask,
                                     {up.data(), down.data()}, {up2.data(), down2.data()}, ink);
                ubec_ink_halftone_1bit(rec.get(), kWidth, 8, y, 4, pix.data(), flags,
                                       edge_flag_mask, {up.data(), down.data()}, ink);
            }
        }
    }
    hl::fuzz::Check(hl::pd::free_all_work_mem(work) == 0);
    return 0;
}
