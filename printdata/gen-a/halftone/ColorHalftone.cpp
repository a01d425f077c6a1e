// The colour engine's handle operations: the band entry with its checks and module dispatch,
// the resource step, the page end, the delete, the work size and the page re-shaping.
#include "gen-a/halftone/ColorHalftone.h"

#include "common/MemoryManager.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "gen-a/halftone/DotSizeTables.h"
#include "gen-a/halftone/SetupParts.h"
#include "gen-a/kernels/ColorKernelsA.h"

#include <cstring>
#include <span>

namespace hl::genA {

namespace {

using namespace genB; // HT_INFO word names

// Engines of kinds 10 and 11 take bands without halftoning them.
inline constexpr int32_t kHtKindPassA = 10;
inline constexpr int32_t kHtKindPassB = 11;

// A view of the object's own slot array, so it is valid just as long as the engine block is.
std::span<WORK_STRUCT_tag> slots(HT_STRUCT_tag* ht) {
    return {ht->work, size_t(kHtWorkSlots)};
}

// The band's geometry and the engine's settings the kernels can work with.
bool bandFits(const COLOR_HT_STRUCT_tag* st, const uint8_t* const* src, uint8_t* const* dst) {
    const int32_t bits = st->output_bit_per_color;
    // The sum is made in 64 bits because two 32-bit values could wrap: column 4294967295 plus 1
    // pixel would come out as 0 and pass. A negative h_size_max counts as 0, since a plain cast to
    // unsigned would turn it into a huge width.
    if ((st->ht_type != 1 && st->ht_type != 3) ||
        !genB::AlignedForHorizontalRepeat(st->h_conversion, st->run_x, st->start_bit, bits) ||
        (st->v_conversion != 0 && st->v_conversion != 1) ||
        uint64_t{st->run_x} + st->run_pixels > uint64_t(std::max(st->h_size_max, 0))) {
        return false;
    }
    // Two-bit dots stop at plain dither, one-bit dots may go up to HT_ALGO_ED_DT. The range test
    // below depends on the numeric order of the algorithm values, so reordering them changes what
    // is let through.
    int32_t max_algo = 0;
    if (bits == 1 && (st->dot_mode == D_MODE1x1 || st->dot_mode == D_MODE2x1)) {
        max_algo = HT_ALGO_ED_DT;
    } else if (bits == 2 && st->dot_mode >= D_MODE1x1 && st->dot_mode <= D_MODE4x1) {
        max_algo = HT_ALGO_DITHER;
    } else {
        return false;
    }
    for (int32_t p = 0; p < std::min(st->ink_num, kPlanes); ++p) {
        if (st->algo[p] < 0 || st->algo[p] > max_algo) {
            return false;
        }
    }
    // The limit on start_bit is the last dot position in a byte: 8 / 1 - 1 = 7 for one-bit dots
    // and 8 / 2 - 1 = 3 for two-bit dots.
    if ((st->in_line_num != 1 && st->in_line_num != 2) || st->start_bit < 0 ||
        st->start_bit > 8 / bits - 1) {
        return false;
    }
    // A second output row is required for two input lines, and also for one input line when
    // v_conversion is 1.
    const bool two_in = st->in_line_num == 2;
    return src != nullptr && src[0] != nullptr && (!two_in || src[1] != nullptr) &&
           dst != nullptr && dst[0] != nullptr &&
           ((!two_in && st->v_conversion != 1) || dst[1] != nullptr);
}

} // namespace

int32_t Refine_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* /*reserved*/,
                           int32_t* next, void** engine) {
    if (engine == nullptr || luts == nullptr) {
        return pd::kStatusBadArgument;
    }
    LUT_STRUCT* const list[2] = {static_cast<LUT_STRUCT*>(luts[0]),
                                 static_cast<LUT_STRUCT*>(luts[1])};
    // Stays null when creation fails, and the copy below then hands that null to the caller.
    HT_STRUCT_tag* obj = nullptr;
    const int32_t rc = color_halftone_new(ht, list, next, &obj);
    *engine = obj;
    return rc;
}

int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length,
                                   int32_t* next) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    int32_t rc = pd::kStatusOk;
    if (ht->ht_kind == kHtKindTwoBit || ht->ht_kind == kHtKindOneBit) {
        rc = color_halftone_set_resouce(ht, data, length, next);
    }
    // rc_step rises just on success, so 1 tells that the LUT step has built the error rows. A
    // dither step that fails leaves it at 1, and the reset then runs once more.
    if (ht->color_ht != nullptr && ht->rc_step == 1) { // the first page starts after the LUT step
        Refine_HalftonePageEnd(ht);
    }
    return rc;
}

int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t /*reserved*/,
                        void* /*reserved_ptr*/) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    // Tested before color_ht, so these kinds succeed even without a working state.
    if (ht->ht_kind == kHtKindPassA || ht->ht_kind == kHtKindPassB) {
        return pd::kStatusOk;
    }
    if ((ht->ht_kind != kHtKindTwoBit && ht->ht_kind != kHtKindOneBit) || ht->color_ht == nullptr) {
        return pd::kStatusBadResource;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // Stored ahead of the check because bandFits reads the run, the start bit and the line count
    // from the state, not from arguments.
    st->in_lines = src;
    st->out_lines = dst;
    st->out_bytes = out_line_bytes;
    st->start_bit = bit_offset;
    st->run_pixels = pixels;
    st->run_x = start_x;
    st->in_line_num = int32_t(lines);
    st->prev_line_y = st->line_y;
    st->line_y = int32_t(line_no);
    std::memset(st->smb_cell, 0, sizeof st->smb_cell);
    if (!bandFits(st, src, dst)) {
        return pd::kStatusBadArgument;
    }
    if (int32_t rc = color_rebuild_smb(st); rc != pd::kStatusOk) {
        return rc;
    }
    // The kernels get four row pointers whatever the input. One LUT with two lines gives src rows
    // 0, 1, 0, 1; two LUTs with one line give rows 0, 0, 2, 2. A missing second line is thus
    // replaced by the first.
    const bool two_in = lines == 2;
    if (ht->lut_num == 1) {
        const uint8_t* second = two_in ? src[1] : src[0];
        ht->band_lines[0] = ht->band_lines[2] = src[0];
        ht->band_lines[1] = ht->band_lines[3] = second;
    } else if (ht->lut_num == 2) {
        ht->band_lines[0] = src[0];
        ht->band_lines[1] = two_in ? src[1] : src[0];
        ht->band_lines[2] = src[2];
        ht->band_lines[3] = two_in ? src[3] : src[2];
    } else {
        return pd::kStatusBadResource;
    }
    // Replaces the caller's array set above, so that the kernel module sees the four filled-in
    // rows.
    st->in_lines = ht->band_lines;
    // A plane count without a module of its bits and dot mode is refused, never passed over.
    return run_color_kernel(st);
}

int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no,
                             genB::HtBandPlanes& planes) {
    planes.Clear();
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    COLOR_HT_STRUCT_tag* st = ht != nullptr ? ht->color_ht : nullptr;
    // A null engine is left to Refine_Halftone, which answers it with kStatusBadArgument.
    // Otherwise this pointer is what sets the call apart from a plain band.
    if (st != nullptr) {
        st->split = &planes.Jobs();
    }
    const int32_t rc = Refine_Halftone(engine, src, dst, out_line_bytes, bit_offset, pixels,
                                       start_x, lines, line_no, 0, nullptr);
    if (st != nullptr) {
        // The job list belongs to the caller's planes, so the pointer has to go before returning.
        // Left set, a later Refine_Halftone would still refer to a list that may no longer exist.
        st->split = nullptr;
    }
    // Runs left behind before a failure are dropped, so the caller cannot carry out part of a
    // refused band.
    if (rc != pd::kStatusOk) {
        planes.Clear();
    }
    return rc;
}

int32_t Refine_HalftonePageEnd(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr || ht->color_ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // There are no error rows until the LUT step has called set_band_buffers. err_size is the size
    // recorded there for the whole block, so the side margins are cleared too.
    if (st->err_base != nullptr) {
        std::memset(st->err_base, 0, st->err_size);
    }
    pd::init_mps_rand(&st->rand);
    st->prev_line_y = -4;
    return pd::kStatusOk;
}

int32_t Refine_HalftoneDelete(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return pd::kStatusOk;
    }
    // Copied out of the object, because the block that holds self_handle is the one being freed.
    void* own = ht->self_handle;
    // Unlocks and frees the object; the unlock's failure, else the free's.
    auto releaseObject = [own]() {
        if (const int32_t rc = pd::MemUnlock(own); rc != pd::kStatusOk) {
            return pd::kStatusUnlockFailed;
        }
        return pd::MemFree(own) != pd::kStatusOk ? pd::kStatusFreeFailed : pd::kStatusOk;
    };
    // The record is reached through color_ht, which itself lives in a work slot, so it must be
    // freed before the slots are.
    if (ht->color_ht != nullptr && ht->color_ht->brs != nullptr) {
        // A failure does not stop the release: the slots and the object are still let go, and
        // their own codes are dropped in favour of this first one.
        if (const int32_t rc = genB::BrsInfFree(ht->color_ht->brs); rc != pd::kStatusOk) {
            pd::free_all_work_mem(slots(ht));
            releaseObject();
            return rc;
        }
        ht->color_ht->brs = nullptr;
    }
    if (const int32_t rc = pd::free_all_work_mem(slots(ht)); rc != pd::kStatusOk) {
        releaseObject();
        return rc;
    }
    return releaseObject();
}

int32_t Refine_HalftoneWorkSize(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    // The sum covers the work slots, not the HT_STRUCT_tag block itself.
    return ht == nullptr ? 0 : int32_t(pd::work_mem_size(slots(ht)));
}

int32_t RefSetRRhHtData(void* engine, int32_t h_res, int32_t v_res, int32_t h_repeat,
                        int32_t /*unused*/, uint32_t width, int32_t ht_type, int32_t ht_sub_type,
                        int32_t input_type) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr || ht->color_ht == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // A larger width would turn negative in the int32_t h_size_max.
    if (width > uint32_t(INT32_MAX)) {
        return pd::kStatusBadArgument;
    }
    st->dot_mode = genB::get_mode(h_res, v_res);
    st->ht_type = ht_type;
    st->h_conversion = h_repeat;
    st->input_type = input_type;
    st->h_size_max = int32_t(width);
    st->v_conversion = 0;
    if (int32_t rc = set_band_buffers(ht, st->h_size_max); rc != pd::kStatusOk) {
        return rc;
    }
    genB::set_color_adapted_thresh(st->dot_mode, st->output_bit_per_color, st->ed_thresh);
    // Must follow set_band_buffers, so that the clearing reaches the new error rows and not the
    // freed ones.
    Refine_HalftonePageEnd(ht);
    init_border_info_struct(st);
    init_v_border_info_struct(&st->v_border);
    // smb_size_num and smb_kind were filled by the dither step and the output type dates from
    // creation, so the choice rests on a resource pull that has already run.
    if (int32_t rc = set_color_ht_algo_type(st->output_bit_per_color,
                                            ht->ht_info.word[kHtOutputType], ht_type, ht_sub_type,
                                            st->ink_num, st->smb_size_num, st->smb_kind, st->algo);
        rc != pd::kStatusOk) {
        return rc;
    }
    copy_smb_org(st);
    return pd::kStatusOk;
}

} // namespace hl::genA
