/*
 * Routes halftone calls to one of two engines through a small handle that records the engine's
 * kind, its object and its own memory block. The front reaches these functions through
 * kEngineSelector; each one looks up the kind's function table with opsOf and passes the call on
 * with the engine pointer. A handle is made either from the colour conversion's LUTs or from
 * exported halftone data, is then fed resources, and runs bands with a page end between pages. The
 * last section holds the colour engine's own operations, which lend core B's shared routines this
 * generation's set-up step, seeding and kernel selectors.
 */
#include "gen-c/engine/HalftoneObject.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "gen-c/engine/DotSize.h"
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/engine/KernelTable.h"

namespace hl::genC {

namespace {

// Every page starts from the seed; -4 lies more than two lines before any first line, so the
// kernels start the next band unconnected. The band entry hands the held line on as the
// previous one, so both are set.
void seed(COLOR_HT_STRUCT_tag* state) {
    INIT_RAND(&state->mps_rand);
    state->prev_line_no = -4;
    state->line_no = -4;
}

int32_t colourPageEnd(void* engine) {
    return Refine_HalftonePageEnd(engine);
}

// Unpacks the eight words in the order in which SelSetRRhHtData packs them. All are int32_t, so a
// change of order on one side alone would compile and quietly swap values.
int32_t colourSetGeometry(void* engine, const int32_t* g) {
    return genC::RefSetRRhHtData(static_cast<HT_STRUCT_tag*>(engine), g[0], g[1], g[2], g[3], g[4],
                                 g[5], g[6], g[7]);
}

HalftoneHandle* asHandle(void* handle) {
    return static_cast<HalftoneHandle*>(handle);
}

// The engine table of a handle's kind, or null for an unknown kind.
const HtEngineOps* opsOf(const HalftoneHandle* h) {
    switch (h->kind) {
    case kHtKindColour:
        return &kColourEngine;
    case kHtKindMonoPhoto:
        return &kMonoPhotoEngine;
    default:
        return nullptr;
    }
}

// A cleared, locked handle block; null with the code in `rc` on failure.
HalftoneHandle* newHandle(int32_t& rc) {
    void* block = nullptr;
    rc = kStatusOk;
    auto* h = static_cast<HalftoneHandle*>(
        HhtLocalAlloc(&block, &rc, static_cast<int32_t>(sizeof(HalftoneHandle)), 1));
    if (h == nullptr) {
        return nullptr;
    }
    // The memory manager frees by this memory handle, not by the address in h, so it has to be
    // kept with the object for HalftoneDelete.
    h->block = block;
    return h;
}

// Core B's colour conversions, set up with this generation's dot-size stage.
const road::CmLayer kCmLayer = {
    [](const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
       void** handle) -> int32_t {
        // Creation is the one entry that differs from core B: the dot-size stage is handed over
        // here, and the four entries below work on the handle that results.
        return genB::CmNewWith(DotSizeStage(), cmm, ht, reserved, next, handle);
    },
    genB::CmSetResource,
    genB::CmGetLut,
    genB::CmDelete,
    genB::CmWorkSize,
};

} // namespace

// Entries are positional and must follow the member order of HtEngineOps. Creation, deletion,
// locking and work size are core B's, while resource feed, bands, page end and geometry are this
// generation's. The two lambdas read genB::kRefineHtOps when they are called, not while this table
// is built, so the table does not depend on the order in which globals are initialised.
const HtEngineOps kColourEngine = {
    genB::Refine_HalftoneNew,
    Refine_HalftoneSetResource,
    Refine_Halftone,
    colourPageEnd,
    genB::Refine_HalftoneDelete,
    genB::Refine_HalftoneLock,
    genB::Refine_HalftoneUnlock,
    genB::Refine_HalftoneWorkSize,
    [](void* engine, uint32_t* size) { return genB::kRefineHtOps.get_ht_data(engine, size); },
    [](void** engine, const uint8_t* data, size_t length) {
        return genB::kRefineHtOps.init_from_ht_data(engine, data, length);
    },
    colourSetGeometry,
};

// Positional as well, in the member order of EngineSelector. HalftoneLock and HalftoneUnlock have
// no entry here and have to be called by name.
const EngineSelector kEngineSelector = {
    HalftoneNew,
    HalftoneSetResource,
    HalftoneLocal,
    HalftoneSplitLocal,
    SelHalftonePageEnd,
    HalftoneDelete,
    HalftoneWorkSize,
    SelGetHtData,
    SelInitFromHtData,
    SelSetRRhHtData,
    sel_set_gmd_params_to_ht_handle,
    static_cast<int32_t>(sizeof(HT_STRUCT_tag)),
    &kCmLayer,
    16,   // the record
    1568, // each colour conversion
};

int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, const void* reserved, int32_t* next,
                    void** handle) {
    if (luts == nullptr || luts[0] == nullptr || ht == nullptr || next == nullptr ||
        handle == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    HalftoneHandle* h = newHandle(rc);
    if (h == nullptr) {
        return rc;
    }
    // luts[1] is read without condition, so the array needs two slots even when there is only one
    // LUT.
    void* const lut_list[2] = {luts[0]->lut, luts[1] != nullptr ? luts[1]->lut : nullptr};
    // The first reference alone decides the kind; the second is not compared with it. As one of
    // the two known kinds is stored here, opsOf cannot answer null on the next line.
    h->kind = luts[0]->kind == pd::kCmKindMonoPhoto ? kHtKindMonoPhoto : kHtKindColour;
    rc = opsOf(h)->create(ht, lut_list, reserved, next, &h->engine);
    if (rc != kStatusOk) {
        // Only the handle block is released here, so an engine's create must clean up after itself
        // when it fails. *handle is left untouched, unlike in SelInitFromHtData, which clears it
        // first.
        HhtLocalFree(h->block);
        return rc;
    }
    *handle = h;
    return kStatusOk;
}

int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next) {
    if (handle == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    // The engine receives the expanded bytes and their length, not those of the file. Data that is
    // already expanded goes straight to HalftoneSetResource_main.
    return pullExpandedResource(resource, length, [&](const uint8_t* data, size_t data_length) {
        return HalftoneSetResource_main(handle, data, data_length, next);
    });
}

int32_t HalftoneSetResource_main(void* handle, const uint8_t* data, size_t length, int32_t* next) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->set_resource(h->engine, data, length, next) : kStatusNothingDone;
}

int32_t HalftoneLocal(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                      void* reserved_ptr) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->halftone(h->engine, src, dst, out_line_bytes, bit_offset, pixels,
                                          start_x, lines, line_no, reserved, reserved_ptr)
                          : kStatusNothingDone;
}

int32_t HalftoneSplitLocal(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                           uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                           uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                           genB::HtBandPlanes& planes) {
    // Cleared before the handle is looked at, so that no path, refusals included, can leave the
    // planes of an earlier band for the caller to process again.
    planes.Clear();
    HalftoneHandle* h = asHandle(handle);
    if (h != nullptr && h->kind == kHtKindColour) {
        return genC::Refine_HalftoneSplit(h->engine, src, dst, out_line_bytes, bit_offset, pixels,
                                          start_x, lines, line_no, idle, planes);
    }
    // Also the way out for a null handle or an unknown kind: HalftoneLocal answers
    // kStatusBadArgument or kStatusNothingDone for them. The idle flag has no use when the whole
    // band runs at once.
    return HalftoneLocal(handle, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines,
                         line_no, 0, nullptr);
}

int32_t HalftoneDelete(void* handle) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusOk;
    }
    const HtEngineOps* ops = opsOf(h);
    // The engine goes first because its pointer and kind are stored in the block released below.
    // For an unknown kind the block is still released, and kStatusNothingDone is the answer.
    const int32_t engine_rc = ops != nullptr ? ops->destroy(h->engine) : kStatusNothingDone;
    // Copied out because h must not be read any more once its block is unlocked.
    void* block = h->block;
    if (MemUnlock(block) != kStatusOk) {
        return engine_rc != kStatusOk ? engine_rc : kStatusUnlockFailed;
    }
    // The engine's code takes precedence: if both destroy and MemFree fail, the caller gets
    // destroy's code; kStatusFreeFailed appears only after a clean destroy.
    if (MemFree(block) != kStatusOk && engine_rc == kStatusOk) {
        return kStatusFreeFailed;
    }
    return engine_rc;
}

int32_t HalftoneLock(void* handle) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = opsOf(h);
    // This locks the engine's memory only. The handle block stays locked from creation to
    // deletion, so h can be read here even while the engine is unlocked.
    return ops != nullptr ? ops->lock(h->engine) : kStatusNothingDone;
}

int32_t HalftoneUnlock(void* handle) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->unlock(h->engine) : kStatusNothingDone;
}

int32_t HalftoneWorkSize(void* handle) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return 0;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->work_size(h->engine) : 0;
}

int32_t SelHalftonePageEnd(void* handle) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->page_end(h->engine) : kStatusNothingDone;
}

const void* SelGetHtData(void* handle, uint32_t* size) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr || size == nullptr) {
        return nullptr;
    }
    const HtEngineOps* ops = opsOf(h);
    return ops != nullptr ? ops->get_ht_data(h->engine, size) : nullptr;
}

int32_t SelInitFromHtData(void** handle, const uint8_t* data, size_t length) {
    if (handle == nullptr || data == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    int32_t rc = kStatusOk;
    HalftoneHandle* h = newHandle(rc);
    if (h == nullptr) {
        return rc;
    }
    // The kind comes from the data itself, so an import returns to the engine type that the data
    // names. A kind without a table gives kStatusBadResource below, and the new block is freed
    // again.
    h->kind = genB::HtDataKind(data, length);
    const HtEngineOps* ops = opsOf(h);
    rc = ops != nullptr ? ops->init_from_ht_data(&h->engine, data, length) : kStatusBadResource;
    if (rc != kStatusOk) {
        HhtLocalFree(h->block);
        return rc;
    }
    *handle = h;
    return kStatusOk;
}

int32_t SelSetRRhHtData(void* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t ht_type_row,
                        int32_t input_type) {
    HalftoneHandle* h = asHandle(handle);
    if (h == nullptr) {
        return kStatusOk;
    }
    const HtEngineOps* ops = opsOf(h);
    if (ops == nullptr) {
        return kStatusNothingDone;
    }
    // colourSetGeometry reads these slots by index. unused1 keeps slot 3 so that max_width,
    // method, ht_type_row and input_type stay at 4 to 7.
    const int32_t page[8] = {h_res,     v_res,  expansion,   unused1,
                             max_width, method, ht_type_row, input_type};
    return ops->set_rrh_ht_data(h->engine, page);
}

int32_t sel_set_gmd_params_to_ht_handle(void* /*handle*/, void* /*param1*/, void* /*param2*/) {
    return kStatusOk;
}

// --- The colour engine ----------------------------------------------------------------------

int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length,
                                   int32_t* next) {
    // Core B's feed does the work; it is lent the two-step set-up and the seeding as functions, so
    // both must keep the signatures it expects.
    return genB::Refine_HalftoneSetResourceWith(genC::color_halftone_set_resouce, seed, engine,
                                                data, length, next);
}

int32_t Refine_HalftonePageEnd(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    // Seeding at each page end makes a page's random sequence independent of how many values the
    // pages before it drew.
    seed(ht->color_ht);
    return kStatusOk;
}

int32_t RefSetRRhHtData(HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t /*unused1*/, int32_t max_width, int32_t method, int32_t ht_type_row,
                        int32_t input_type) {
    const int32_t rc = genB::RefSetRRhHtDataWith(Refine_HalftonePageEnd, ht, h_res, v_res,
                                                 expansion, max_width, method, input_type);
    // Core B's routine takes no halftone-type row, so the types are set here afterwards, and only
    // on success, when color_ht is known to exist. With method 3 all eight become 0 whatever the
    // row; with method 1 and row 1 they become 1, 1, 1, 0, 0, 0, 1, 0.
    if (rc == kStatusOk) {
        hht_set_color_ht_type(ht->color_ht->ink_ht_type, method, ht_type_row);
    }
    return rc;
}

int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t /*reserved*/,
                        void* /*reserved_ptr*/) {
    // The kernel is picked through select_kernel, so a new kernel belongs in this generation's
    // table and not in this function. The two reserved arguments exist to fit the engine table and
    // are dropped.
    return genB::Refine_HalftoneBand(select_kernel, engine, src, dst, out_line_bytes, bit_offset,
                                     pixels, start_x, lines, line_no);
}

int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                             genB::HtBandPlanes& planes) {
    // Takes both selectors: select_kernel for whole-band kernels and select_split for their split
    // forms. A change to one kernel's output has to be made in both forms, or the same band would
    // differ with the path taken.
    return genB::Refine_HalftoneSplitWith(select_kernel, select_split, engine, src, dst,
                                          out_line_bytes, bit_offset, pixels, start_x, lines,
                                          line_no, idle, planes);
}

} // namespace hl::genC
