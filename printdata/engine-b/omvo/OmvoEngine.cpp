// The monochrome-photo engine's records, entry points, work memory, band call and generator.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"

#include <cstring>
#include <limits>
#include <span>

namespace hl::genB {

namespace {

const OmvoKernels* gKernels = &kOmvoKernelsB;

std::span<WORK_STRUCT_tag> slots(OMVO_HT_STRUCT_tag* ht) {
    return {ht->work, static_cast<size_t>(kOmvoWorkSlots)};
}

// Checks shared by both constructors: input kind, output type 9, one or two bits per dot.
bool htInfoUsable(const HT_INFO& ht) {
    return ht.word[kHtInputType] != 0 && ht.word[kHtOutputType] == 9 &&
           (ht.word[kHtBitsPerDot] == 1 || ht.word[kHtBitsPerDot] == 2);
}

// `bytes` zero-filled bytes, at least a Record, from the handle memory manager.
template <typename Record>
int32_t newRecord(Record** out, size_t bytes = sizeof(Record)) {
    *out = nullptr;
    constexpr size_t kMostBytes = std::numeric_limits<int32_t>::max();
    if (bytes < sizeof(Record) || bytes > kMostBytes) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t error = kStatusOk;
    auto* rec =
        static_cast<Record*>(HhtLocalAlloc(&handle, &error, static_cast<int32_t>(bytes), 1));
    if (rec == nullptr) {
        return error;
    }
    rec->self_handle = handle;
    *out = rec;
    return kStatusOk;
}

void releaseHt(OMVO_HT_STRUCT_tag* ht) {
    free_all_work_mem(slots(ht));
    HhtLocalFree(ht->self_handle);
}

} // namespace

// --- Small helpers --------------------------------------------------------------------------------

OMVO_MODE_ENUM_tag omvo_get_mode(int32_t h, int32_t v) {
    if (h == v) {
        return OMVO_D_MODE1x1;
    }
    if (h == 2 * v) {
        return OMVO_D_MODE2x1;
    }
    if (h == 4 * v) {
        return OMVO_D_MODE4x1;
    }
    if (2 * h == v) {
        return OMVO_D_MODE1x2;
    }
    return OMVO_D_MODE_OTHER;
}

int32_t omvo_get_ink_index(const OMVO_LUT_STRUCT_tag* lut, int32_t code) {
    for (int32_t i = 0; i < 8; ++i) {
        if (lut->ink_codes[i] == code) {
            return i;
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (lut->encd[i] == code) {
            return 8 + i;
        }
    }
    return -1;
}

int32_t OmvoPackedAmount(const uint16_t* row, int32_t code) {
    // Little-endian order of the four packed words: codes 2, 1, 0, 3, 5, 4, 11, 7.
    static constexpr int32_t kOrder[8] = {2, 1, 0, 3, 5, 4, 11, 7};
    for (int32_t i = 0; i < 8; ++i) {
        if (kOrder[i] == code) {
            return row[i];
        }
    }
    return -1;
}

void omvo_seed(MT_STRUCT_tag* mt) {
    static constexpr uint32_t kKey[4] = {0x123, 0x234, 0x345, 0x456};
    init_by_array(kKey, 4, mt);
}

uint32_t omvo_RAND(MT_STRUCT_tag* mt) {
    return genrand_int32(mt);
}

void omvo_init_border_info_struct(OMVO_HT_STRUCT_tag* ht) {
    std::memset(ht->border, 0, sizeof(ht->border));
    static constexpr int32_t kBounds[6] = {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX,
                                           OMVO_V_SIZE_MAX};
    std::memcpy(ht->v_border.v, kBounds, sizeof(kBounds));
    std::memcpy(ht->v_border.c, kBounds, sizeof(kBounds));
}

int32_t omvo_buffer_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width) {
    if (width < 0 || ht->work[OMVO_WORK_ERROR_BUFFER].handle != nullptr ||
        ht->work[OMVO_WORK_INK_BUFFER].handle != nullptr) {
        return kStatusBadArgument;
    }
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t s = ((w + 60u) & ~3u) + 4u;
    // Sixteen rows of s entries from byte 120: the block holds the last row whole.
    const uint32_t ebuf_bytes = 64u * s + 120u;
    int32_t rc = get_work_mem(&ht->work[OMVO_WORK_ERROR_BUFFER], ebuf_bytes, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* eb = static_cast<uint8_t*>(ht->work[OMVO_WORK_ERROR_BUFFER].address);
    ht->ebuf = reinterpret_cast<int32_t*>(eb);
    ht->ebuf_size = static_cast<int32_t>(ebuf_bytes);
    for (int32_t p = 0; p < 8; ++p) {
        auto* row0 = eb + 120 + static_cast<size_t>(2 * p) * 4u * s;
        ht->ebuf_row0[p] = reinterpret_cast<int32_t*>(row0);
        ht->ebuf_row1[p] = reinterpret_cast<int32_t*>(row0 + 4u * s);
    }
    const uint32_t f = (((w >> 3) + 1u) & ~3u) + 4u;
    rc = get_work_mem(&ht->work[OMVO_WORK_INK_BUFFER], f + 8u * (4u * w + 4u), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* ib = static_cast<uint8_t*>(ht->work[OMVO_WORK_INK_BUFFER].address);
    ht->ink_buf.flags = ib;
    for (int32_t p = 0; p < 8; ++p) {
        ht->ink_buf.plane[p] =
            reinterpret_cast<uint32_t*>(ib + f + static_cast<size_t>(p) * (4u * w + 4u));
    }
    return kStatusOk;
}

int32_t omvo_dither_matrix_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || ht->work[OMVO_WORK_DITHER_MASK].handle != nullptr ||
        static_cast<int64_t>(width) * height > (1 << 26)) {
        return kStatusBadArgument;
    }
    const uint32_t bytes = 2u * static_cast<uint32_t>(width) * static_cast<uint32_t>(height) + 4u;
    const int32_t rc = get_work_mem(&ht->work[OMVO_WORK_DITHER_MASK], bytes, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->dither_mask = static_cast<int16_t*>(ht->work[OMVO_WORK_DITHER_MASK].address);
    return kStatusOk;
}

// --- CM record -------------------------------------------------------------------------------------

int32_t OmvoCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* /*reserved*/, int32_t* next,
                  OMVO_CMM_STRUCT_tag** record) {
    if (cmm == nullptr || ht == nullptr || next == nullptr || record == nullptr) {
        return kStatusBadArgument;
    }
    *record = nullptr;
    if (cmm->word[kCmmColourMode] != kCmmColourModeMonoPhoto) {
        return kStatusBadResource;
    }
    if (cmm->tone_params == nullptr || !htInfoUsable(*ht)) {
        return kStatusBadArgument;
    }
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    const int32_t rc = newRecord(&cm);
    if (rc != kStatusOk) {
        return rc;
    }
    cm->rc_step = OmvoCmStep::kLutIdText;
    cm->color_mode = cmm->word[kCmmColourMode];
    cm->media = cmm->word[kCmmMediaType];
    cm->sub_type = cmm->word[kCmmSubType];
    cm->params = *cmm->tone_params;
    cm->option_list = cmm->options;
    cm->h_res = ht->word[kHtHRes];
    cm->v_res = ht->word[kHtVRes];
    cm->ht_type = ht->word[kHtMethod];
    cm->bit_per_dot = ht->word[kHtBitsPerDot];
    cm->input_kind = ht->word[kHtInputType];
    cm->output_type = ht->word[kHtOutputType];
    cm->width = ht->word[kHtMaxWidth];
    cm->ht_info_last = ht->word[kHtToolParam];
    cm->expand_mask = ht->word[kHtExpansion];
    cm->duty_scale = 1024;
    const int32_t verdict = omvo_check_omvo_param(cm->params);
    if (verdict != kStatusOk) {
        HhtLocalFree(cm->self_handle);
        return verdict;
    }
    *next = 0;
    *record = cm;
    return kStatusOk;
}

OMVO_LUT_STRUCT_tag* OmvoCmGetLut(OMVO_CMM_STRUCT_tag* cm) {
    return cm == nullptr ? nullptr : &cm->lut.lut;
}

int32_t OmvoCmDelete(OMVO_CMM_STRUCT_tag* cm) {
    return cm == nullptr ? kStatusBadArgument : HhtLocalFree(cm->self_handle);
}

int32_t OmvoCmWorkSize(const OMVO_CMM_STRUCT_tag* /*cm*/) {
    return static_cast<int32_t>(sizeof(OMVO_CMM_STRUCT_tag));
}

int32_t OmvoCmLock(OMVO_CMM_STRUCT_tag* /*cm*/) {
    return kStatusOk;
}

int32_t OmvoCmUnlock(OMVO_CMM_STRUCT_tag* /*cm*/) {
    return kStatusOk;
}

// --- Halftone record ---------------------------------------------------------------------------------

namespace {

int32_t omvo_halftone_new(const OMVO_HT_INFO_STRUCT_tag& info, const OmvoLutBlock* block,
                          size_t record_bytes, OMVO_HT_STRUCT_tag** record) {
    OMVO_HT_STRUCT_tag* ht = nullptr;
    int32_t rc = newRecord(&ht, record_bytes);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->ht_info = info;
    ht->ink_codes = block->lut.ink_codes;
    ht->smb_id_info = block->smb_id_info;
    ht->dither_rc = block->lut.dither_rc;
    ht->bit_per_dot = info.bit_per_dot;
    ht->max_width = info.width;
    ht->ht_info_last = info.ht_info_last;
    ht->expand_mask = info.expand_mask;
    ht->out_flag = info.out_flag;
    ht->ht_type = info.ht_type;
    ht->input_kind = info.input_kind;
    rc = get_work_mem(&ht->work[OMVO_WORK_LUT], sizeof(block->lut.tone_table), 1);
    if (rc != kStatusOk) {
        releaseHt(ht);
        return kStatusBadResource;
    }
    ht->tone_lut = static_cast<uint16_t*>(ht->work[OMVO_WORK_LUT].address);
    std::memcpy(ht->tone_lut, block->lut.tone_table, sizeof(block->lut.tone_table));
    ht->dot_mode = omvo_get_mode(info.h_res, info.v_res);
    if (ht->dot_mode == OMVO_D_MODE_OTHER) {
        releaseHt(ht);
        return kStatusBadResource;
    }
    ht->rc_step = OmvoHtStep::kDotSize;
    *record = ht;
    return kStatusOk;
}

} // namespace

int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* /*reserved*/,
                        int32_t* next, OMVO_HT_STRUCT_tag** record) {
    return OmvoHalftoneNewIn(sizeof(OMVO_HT_STRUCT_tag), ht, luts, next, record);
}

int32_t OmvoHalftoneNewIn(size_t record_bytes, const HT_INFO* ht, void* const* luts,
                          int32_t* next, OMVO_HT_STRUCT_tag** record) {
    OMVO_HT_INFO_STRUCT_tag info{};
    if (const int32_t rc = omvo_halftone_new_info(ht, luts, next, record, &info); rc != kStatusOk) {
        return rc;
    }
    // Only the nine-plane output, whose type the record then keeps.
    if (!htInfoUsable(*ht)) {
        return kStatusBadArgument;
    }
    const auto* block = static_cast<const OmvoLutBlock*>(luts[0]);
    const int32_t rc = omvo_halftone_new(info, block, record_bytes, record);
    if (rc == kStatusOk) {
        *next = block->lut.smb_rc;
    }
    return rc;
}

int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    if (ht->ebuf != nullptr) {
        std::memset(ht->ebuf, 0, static_cast<size_t>(ht->ebuf_size));
    }
    omvo_seed(&ht->mt);
    return kStatusOk;
}

int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t rc = free_all_work_mem(slots(ht));
    if (rc != kStatusOk) {
        return rc;
    }
    return HhtLocalFree(ht->self_handle);
}

int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* ht) {
    return ht == nullptr ? kStatusBadArgument : lock_all_work_mem(slots(ht));
}

int32_t OmvoHalftoneUnlock(OMVO_HT_STRUCT_tag* ht) {
    return ht == nullptr ? kStatusBadArgument : unlock_all_work_mem(slots(ht));
}

int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* ht) {
    return ht == nullptr ? 0
                         : static_cast<int32_t>(work_mem_size(
                               {ht->work, static_cast<size_t>(kOmvoWorkSlots)}));
}

// --- Band call ----------------------------------------------------------------------------------------

void OmvoSetKernels(const OmvoKernels* kernels) {
    gKernels = kernels;
}

namespace {

using KernelFn = int32_t (*)(OMVO_HT_STRUCT_tag*);

// The kernel for the record's bit count and dot mode, or null when the pair has none.
KernelFn chooseKernel(const OMVO_HT_STRUCT_tag& ht, const OmvoKernels* kernels, bool* allowed) {
    *allowed = false;
    if (ht.bit_per_dot == 1) {
        if (ht.dot_mode == OMVO_D_MODE2x1 || (ht.dot_mode == OMVO_D_MODE1x1 && ht.ht_type == 3)) {
            *allowed = true;
            if (kernels != nullptr) {
                return ht.dot_mode == OMVO_D_MODE1x1 ? kernels->k2i_mode1x1
                                                     : kernels->k2i_mode2x1;
            }
        }
    } else if (ht.bit_per_dot == 2) {
        if (ht.dot_mode == OMVO_D_MODE1x1 || ht.dot_mode == OMVO_D_MODE2x1 ||
            ht.dot_mode == OMVO_D_MODE4x1) {
            *allowed = true;
            if (kernels != nullptr) {
                const KernelFn k[3] = {kernels->k4i_mode1x1, kernels->k4i_mode2x1,
                                       kernels->k4i_mode4x1};
                return k[ht.dot_mode];
            }
        }
    }
    return nullptr;
}

} // namespace

int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                     uint32_t in_lines, uint32_t line_no, int32_t /*reserved*/,
                     void* /*reserved_ptr*/) {
    return omvo_halftone_band(ht, gKernels, src, dst, out_stride, out_shift, px_count, px_offset,
                              in_lines, line_no);
}

int32_t omvo_halftone_band(OMVO_HT_STRUCT_tag* ht, const OmvoKernels* kernels,
                           const uint8_t* const* src, uint8_t* const* dst, uint32_t out_stride,
                           int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                           uint32_t in_lines, uint32_t line_no) {
    if (ht == nullptr || src == nullptr || dst == nullptr) {
        return kStatusBadArgument;
    }
    ht->out_shift = out_shift;
    ht->px_count = px_count;
    ht->px_offset = px_offset;
    ht->px_end = static_cast<int32_t>(px_count + px_offset);
    ht->in_lines = in_lines;
    ht->out_stride = out_stride;
    ht->out_rows = dst;
    ht->prev_line_no = ht->line_no;
    ht->line_no = line_no;
    if (ht->ink_num != 8 || (ht->ht_type != 1 && ht->ht_type != 3)) {
        return kStatusBadArgument;
    }
    if (!AlignedForHorizontalRepeat(ht->expand_mask, px_offset, out_shift, ht->bit_per_dot)) {
        return kStatusBadArgument;
    }
    if ((ht->out_flag != 0 && ht->out_flag != 1) || ht->max_width < 0 ||
        static_cast<uint64_t>(px_count) + px_offset > static_cast<uint64_t>(ht->max_width)) {
        return kStatusBadArgument;
    }
    bool allowed = false;
    const KernelFn kernel = chooseKernel(*ht, kernels, &allowed);
    if (!allowed) {
        return kStatusBadArgument;
    }
    if ((in_lines != 1 && in_lines != 2) || out_shift < 0 ||
        out_shift > 8 / ht->bit_per_dot - 1) {
        return kStatusBadArgument;
    }
    // The lone first pixel of an odd shift is read as RGB: direct ink input has no such pixel.
    if (ht->input_kind == OMVO_INPUT_DIRECT && out_shift % 2 != 0) {
        return kStatusBadResource;
    }
    if (src[0] == nullptr || dst[0] == nullptr ||
        (in_lines == 2 && (src[1] == nullptr || dst[1] == nullptr)) ||
        (ht->out_flag == 1 && dst[1] == nullptr)) {
        return kStatusBadArgument;
    }
    omvo_store_band_rows(ht, src, in_lines);
    const int32_t rc = kernel != nullptr ? kernel(ht) : kStatusBadArgument;
    ht->in_rows = nullptr;
    return rc;
}

// --- Handle-layer tables ------------------------------------------------------------------------------

namespace {

OMVO_CMM_STRUCT_tag* asCm(void* e) {
    return static_cast<OMVO_CMM_STRUCT_tag*>(e);
}
OMVO_HT_STRUCT_tag* asHt(void* e) {
    return static_cast<OMVO_HT_STRUCT_tag*>(e);
}

} // namespace

const CmEngineOps kOmvoCmOps = {
    [](const CmDotSizeStage& /*stage*/, const CMM_INFO* cmm, const HT_INFO* ht,
       const void* reserved, int32_t* next, void** engine) -> int32_t {
        OMVO_CMM_STRUCT_tag* cm = nullptr;
        const int32_t rc = OmvoCmNew(cmm, ht, reserved, next, &cm);
        *engine = cm;
        return rc;
    },
    [](void* e, const uint8_t* data, size_t len, int32_t* next) -> int32_t {
        return OmvoCmSetResource(asCm(e), data, len, next);
    },
    [](void* e) -> void* { return OmvoCmGetLut(asCm(e)); },
    [](void* e) -> int32_t { return OmvoCmLock(asCm(e)); },
    [](void* e) -> int32_t { return OmvoCmUnlock(asCm(e)); },
    [](void* e) -> int32_t { return OmvoCmDelete(asCm(e)); },
    [](void* e) -> int32_t { return OmvoCmWorkSize(asCm(e)); },
};

const HtEngineOps kOmvoHtOps = {
    [](const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
       void** engine) -> int32_t {
        OMVO_HT_STRUCT_tag* rec = nullptr;
        const int32_t rc = OmvoHalftoneNew(ht, luts, reserved, next, &rec);
        *engine = rec;
        return rc;
    },
    [](void* e, const uint8_t* data, size_t len, int32_t* next) -> int32_t {
        return OmvoHalftoneSetResource(asHt(e), data, len, next);
    },
    [](void* e, const uint8_t* const* src, uint8_t* const* dst, uint32_t stride, int32_t shift,
       uint32_t px, uint32_t x0, uint32_t lines, uint32_t line_no, int32_t r,
       void* rp) -> int32_t {
        return OmvoHalftone(asHt(e), src, dst, stride, shift, px, x0, lines, line_no, r, rp);
    },
    [](void* e) -> int32_t { return OmvoHalftonePageEnd(asHt(e)); },
    [](void* e) -> int32_t { return OmvoHalftoneDelete(asHt(e)); },
    [](void* e) -> int32_t { return OmvoHalftoneLock(asHt(e)); },
    [](void* e) -> int32_t { return OmvoHalftoneUnlock(asHt(e)); },
    [](void* e) -> int32_t { return OmvoHalftoneWorkSize(asHt(e)); },
    [](void* e, uint32_t* size) -> const void* { return OmvoGetHtData(asHt(e), size); },
    [](void** e, const uint8_t* block, size_t len) -> int32_t {
        OMVO_HT_STRUCT_tag* rec = nullptr;
        const int32_t rc = OmvoInitFromHtData(&rec, block, len);
        *e = rec;
        return rc;
    },
    [](void* e, const int32_t* g) -> int32_t {
        return OmvoSetRRhHtData(asHt(e), g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    },
};

} // namespace hl::genB
