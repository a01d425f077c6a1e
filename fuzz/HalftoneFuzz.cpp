// Dither masks, halftone-data blocks and the monochrome engine's matrix, misc and dot-size
// resources come from the print-data plug-in's resource files or from a block a caller saved;
// arbitrary bytes must never make their readers crash or read out of bounds. The first byte
// picks the reader (and a variant of the engine around it), the rest is the resource.
#include "common/MemoryManager.h"
#include "common/WorkMem.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/mono/MonoErrorDiffusion.h"

#include <cstdint>
#include <memory>
#include <span>

using namespace hl::genB;

namespace {

// pick is a multiple of 3 here and its bits 3 and 4 give the ink count: 24 gives index 3, so 8
// inks. state stays owned here; ht only borrows it.
void ditherMask(uint8_t pick, const uint8_t* res, size_t len) {
    auto ht = std::make_unique<HT_STRUCT_tag>();
    auto state = std::make_unique<COLOR_HT_STRUCT_tag>();
    // The slots are set up before the reader runs, because the release at the end goes over them
    // even when the mask was refused.
    for (auto& slot : ht->work) {
        init_workstruct(&slot);
    }
    static constexpr int32_t kInks[4] = {4, 6, 7, 8};
    state->ink_num = kInks[(pick >> 3) % 4];
    ht->color_ht = state.get();
    if (set_dither_matrix(ht.get(), res, len) == kStatusOk) {
        const DITHER_MASK_PROPERTY_STRUCT_tag& prop = state->dither_prop;
        const int32_t cells = prop.mask_w * prop.mask_h;
        DITHER_MASK_OFFSEST_STRUCT_tag offsets = init_dither_mask_offset(prop, pick, -pick);
        // volatile keeps the compiler from dropping the mask reads, whose sum nobody uses.
        volatile int32_t sum = 0;
        for (int32_t step = 0; step < 64; ++step) {
            // The argument is the highest cell index, where a read beyond the mask would show
            // first: a 16 x 8 mask has 128 cells and passes 127.
            set_offset(&offsets, cells - 1);
            for (int32_t plane = 0; plane < state->ink_num; ++plane) {
                sum = sum + state->dither_mask[offsets.offset[plane]];
            }
        }
    }
    free_all_work_mem({ht->work, static_cast<size_t>(kColourWorkSlots)});
}

// Each stage runs only on what the one before accepted, and the engine is deleted only if its
// set-up succeeded.
void halftoneData(const uint8_t* block, size_t len) {
    SlutData data{};
    if (ReadE3Slut(&data, block, len) != kStatusOk) {
        return;
    }
    HT_STRUCT_tag* ht = nullptr;
    if (RefInitFromHtData(&ht, &data) == kStatusOk) {
        RefSetRRhHtData(ht, 720, 720, 0, 0, 64, 3, 0, 1);
        Refine_HalftoneDelete(ht);
    }
}

// Bits 1 and 2 of pick choose the reader, bits 3 and 4 the resolution, bit 5 one or two bits per
// dot. 44 leaves remainder 2 and so comes here: reader 2, 1440 x 720, two bits.
void mono(uint8_t pick, const uint8_t* res, size_t len) {
    auto engine = std::make_unique<ORIGINAL_HT_STRUCT>();
    static constexpr int32_t kRes[4][2] = {{720, 720}, {1440, 720}, {720, 1440}, {2880, 1440}};
    engine->ht_info.word[kHtHRes] = kRes[(pick >> 3) % 4][0];
    engine->ht_info.word[kHtVRes] = kRes[(pick >> 3) % 4][1];
    engine->ht_info.word[kHtBitsPerDot] = 1 + ((pick >> 5) & 1);
    engine->ht_info.word[kHtMaxWidth] = 65;
    engine->threshold[kThDotKind] = 1;
    switch ((pick >> 1) % 4) {
    case 0:
        // The number lookup takes only the engine, so it runs only after the index resource has
        // been accepted into it.
        if (set_idx_resource(engine.get(), res, len) == kStatusOk) {
            get_mtx_rcnum(engine.get());
        }
        break;
    case 1:
        get_mtx_data(engine.get(), res, len);
        break;
    case 2: {
        int32_t number = 0;
        read_misc_record(res, len, &number);
        break;
    }
    default:
        set_16bit_smb(engine.get(), res, len);
        break;
    }
    Original_free_all_work_mem(engine.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t pick = data[0];
    const uint8_t* res = data + 1;
    const size_t len = size - 1;
    // Declared before the switch, so it is destroyed only after the chosen function has released
    // its blocks.
    Ht2MemchkCL reset;
    switch (pick % 3) {
    case 0:
        ditherMask(pick, res, len);
        break;
    case 1:
        halftoneData(res, len);
        break;
    default:
        mono(pick, res, len);
        break;
    }
    return 0;
}
