/*
 * Puts one handle interface in front of several colour conversion and halftone engines. A handle
 * is a locked memory-manager block that stores the engine pointer and a kind, and each call looks
 * up a table of function pointers by that kind and forwards to it. Set-up runs in order: create
 * the colour conversion, feed it resources, take its LUT reference, create the halftone from that
 * reference, and feed that in turn. The tables are shared by all handles and are read at each
 * call, so replacing one also changes handles that already exist. The last functions check a
 * colour band, arrange its source lines and choose its kernel.
 */
#include "engine-b/EngineHandles.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "engine-b/kernels/ColorKernels.h"
#include "engine-b/mono/MonoErrorDiffusion.h"
#include "engine-b/omvo/OmvoEngine.h"

namespace hl::genB {

namespace {

// Output types 0 to 10 list the colours of the dot-size tables; type 11 is the handle layer's
// own (six colours where the dot-size tables keep four).
constexpr ColourInfoTable makeColourInfo() {
    // Each row starts with the number of colours, followed by that many colour codes; entries not
    // filled in stay 0.
    ColourInfoTable t{};
    for (int32_t type = 0; type < 11; ++type) {
        for (size_t i = 0; i < t[type].size(); ++i) {
            t[type][i] = OutputType2ColorInfoGV[type][i];
        }
    }
    // Read as a count and its codes, this row means six colours in the order 1, 2, 3, 0, 4, 5.
    t[11] = {6, 1, 2, 3, 0, 4, 5};
    return t;
}

} // namespace

const ColourInfoTable MrhtColorInfo = makeColourInfo();

namespace {

// --- The standard colour conversion engine --------------------------------------------------

CM_STRUCT* asCm(void* engine) {
    return static_cast<CM_STRUCT*>(engine);
}

// The entries are matched to the members of CmEngineOps by position, so their order must follow
// that struct. The lambdas capture nothing and therefore convert to plain function pointers; they
// adapt the untyped engine pointer to the typed OrgCm functions.
constexpr CmEngineOps kCmStandard = {
    [](const CmDotSizeStage& stage, const CMM_INFO* cmm, const HT_INFO* ht,
       const void* /*reserved*/, int32_t* next, void** engine) -> int32_t {
        // A typed local is needed because the address of a void* cannot be passed as a
        // CM_STRUCT**.
        CM_STRUCT* cm = nullptr;
        const int32_t rc = OrgCmNewWith(kCmRulesB, stage, cmm, ht, next, &cm);
        *engine = cm;
        return rc;
    },
    [](void* engine, const uint8_t* data, size_t length, int32_t* next) -> int32_t {
        return OrgCmSetResource(asCm(engine), data, length, next);
    },
    [](void* engine) -> void* { return OrgCmGetLut(asCm(engine)); },
    [](void* engine) -> int32_t { return OrgCmLock(asCm(engine)); },
    [](void* engine) -> int32_t { return OrgCmUnlock(asCm(engine)); },
    [](void* engine) -> int32_t { return OrgCmDelete(asCm(engine)); },
    [](void* engine) -> int32_t { return OrgCmWorkSize(asCm(engine)); },
};

// cmOps indexes this array with the kind constants while CmSetEngineOps writes elements 0 and 1
// directly, so the two agree only while kCmKindStandard is 0 and kCmKindMonoPhoto is 1.
const CmEngineOps* gCmOps[2] = {&kCmStandard, &kOmvoCmOps};
// The position in the array is the HT_KIND value. This constant copy stays untouched by
// HtSetEngineOps, which is how a null argument can bring the built-in engine back.
const HtEngineOps* const kHtBuiltIn[3] = {&kOriginalHtEngineOps, &kRefineHtOps, &kOmvoHtOps};
const HtEngineOps* gHtOps[3] = {kHtBuiltIn[0], kHtBuiltIn[1], kHtBuiltIn[2]};

// Any kind other than kCmKindMonoPhoto falls to the standard engine, so callers need no null
// check. htOps differs: it answers null for a kind out of range.
const CmEngineOps& cmOps(int32_t kind) {
    return *gCmOps[kind == kCmKindMonoPhoto ? kCmKindMonoPhoto : kCmKindStandard];
}

const HtEngineOps* htOps(int32_t kind) {
    return kind >= HT_KIND_ORIGINAL && kind <= HT_KIND_OMVO ? gHtOps[kind] : nullptr;
}

// Allocates and locks a cleared handle block.
template <typename Block>
int32_t newHandleBlock(Block** block) {
    *block = nullptr;
    void* handle = nullptr;
    int32_t error = kStatusOk;
    auto* address =
        static_cast<Block*>(HhtLocalAlloc(&handle, &error, static_cast<int32_t>(sizeof(Block)), 1));
    if (address == nullptr) {
        return error;
    }
    // The block stores its own memory-manager handle, because the caller gets only the address and
    // releasing needs the handle. The block was allocated cleared, so its engine pointer is null
    // until an engine is created.
    address->own_handle = handle;
    *block = address;
    return kStatusOk;
}

// Unlocks and frees a handle block: 0, kStatusUnlockFailed (not freed) or kStatusFreeFailed.
int32_t releaseHandleBlock(void* own_handle) {
    // own_handle arrives by value, since the block it was read from is the very memory being
    // released here.
    const int32_t unlocked = MemUnlock(own_handle);
    if (unlocked != kStatusOk) {
        return unlocked;
    }
    return MemFree(own_handle);
}

// Fills table places where a kernel pointer exists but running it must fail. The caller sees the
// refusal as a status when it runs the kernel, not as a null pointer when it selects one.
int32_t colorKernelUnavailable(COLOR_HT_STRUCT_tag*) {
    return kStatusBadArgument;
}

} // namespace

// Only the pointer is kept, so the table must stay alive for as long as it is installed. Handles
// record their kind and not their table, so engines created earlier are from then on locked, fed
// and destroyed through the new functions. An unknown kind changes nothing.
void CmSetEngineOps(int32_t cm_kind, const CmEngineOps* ops) {
    if (cm_kind == kCmKindStandard) {
        gCmOps[0] = ops != nullptr ? ops : &kCmStandard;
    } else if (cm_kind == kCmKindMonoPhoto) {
        gCmOps[1] = ops != nullptr ? ops : &kOmvoCmOps;
    }
}

void HtSetEngineOps(int32_t ht_kind, const HtEngineOps* ops) {
    if (ht_kind >= HT_KIND_ORIGINAL && ht_kind <= HT_KIND_OMVO) {
        gHtOps[ht_kind] = ops != nullptr ? ops : kHtBuiltIn[ht_kind];
    }
}

// Answers the built-in table even while a replacement is installed for that kind.
const HtEngineOps* HtBuiltInEngineOps(int32_t ht_kind) {
    return ht_kind >= HT_KIND_ORIGINAL && ht_kind <= HT_KIND_OMVO ? kHtBuiltIn[ht_kind] : nullptr;
}

// --- Colour conversion ------------------------------------------------------------------------

int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
              void** handle) {
    return CmNewWith(DotSizeStage(), cmm, ht, reserved, next, handle);
}

int32_t CmNewWith(const CmDotSizeStage& stage, const CMM_INFO* cmm, const HT_INFO* ht,
                  const void* reserved, int32_t* next, void** handle) {
    // The output pointer is checked alone and first, so that it can be set to null before any
    // other refusal; each later failure then leaves the caller with a null handle. A null ht is
    // not refused here but passed on to the engine.
    if (handle == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    if (cmm == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    CM_HANDLE* cm = nullptr;
    const int32_t rc = newHandleBlock(&cm);
    if (rc != kStatusOk) {
        return rc;
    }
    const int32_t kind =
        cmm->word[kCmmColourMode] == kCmmColourModeMonoPhoto ? kCmKindMonoPhoto : kCmKindStandard;
    // The kind lives inside the LUT reference because CmGetLut hands that reference out, and
    // HalftoneNew reads the kind there to pick a matching halftone engine.
    cm->lut_ref.kind = kind;
    const int32_t engine_rc = cmOps(kind).create(stage, cmm, ht, reserved, next, &cm->engine);
    if (engine_rc != kStatusOk) {
        // The handle block belongs to this function until creation succeeds. The result of
        // releasing it is dropped, so the caller learns why the engine failed.
        releaseHandleBlock(cm->own_handle);
        return engine_rc;
    }
    *handle = cm;
    return kStatusOk;
}

int32_t CmSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    if (cm == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    const CmEngineOps& ops = cmOps(cm->lut_ref.kind);
    // The engine is given the data and length that arrive in the lambda, not the ones passed in,
    // because a packed resource grows when it is expanded. The engine itself writes the number of
    // the next resource to *next.
    return pullExpandedResource(resource, length, [&](const uint8_t* data, size_t data_length) {
        return ops.set_resource(cm->engine, data, data_length, next);
    });
}

CM_LUT_REF* CmGetLut(void* handle) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    if (cm == nullptr) {
        return nullptr;
    }
    // The LUT pointer is fetched again on each call, while the returned reference is always the
    // same one inside the handle block. The caller does not own it, and it ends with CmDelete.
    cm->lut_ref.lut = cmOps(cm->lut_ref.kind).get_lut(cm->engine);
    return &cm->lut_ref;
}

int32_t CmDelete(void* handle) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    if (cm == nullptr) {
        return kStatusBadArgument;
    }
    // The engine goes first because its pointer is stored in the block released next. The block is
    // released even when the engine reports an error, and that earlier error is the one returned.
    // The handle must not be used again after either result.
    const int32_t engine_rc = cmOps(cm->lut_ref.kind).destroy(cm->engine);
    const int32_t release_rc = releaseHandleBlock(cm->own_handle);
    return engine_rc != kStatusOk ? engine_rc : release_rc;
}

// Locks only the engine's memory. The handle block stays locked from creation to deletion, which
// is why its kind and engine pointer can be read here while the engine is unlocked.
int32_t CmLock(void* handle) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    return cm == nullptr ? kStatusBadArgument : cmOps(cm->lut_ref.kind).lock(cm->engine);
}

int32_t CmUnlock(void* handle) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    return cm == nullptr ? kStatusBadArgument : cmOps(cm->lut_ref.kind).unlock(cm->engine);
}

int32_t CmWorkSize(void* handle) {
    auto* cm = static_cast<CM_HANDLE*>(handle);
    if (cm == nullptr) {
        return 0;
    }
    // The engine's figure does not cover the handle block, so its size is added.
    return cmOps(cm->lut_ref.kind).work_size(cm->engine) + static_cast<int32_t>(sizeof(CM_HANDLE));
}

// --- Halftone -------------------------------------------------------------------------------

int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, const void* reserved, int32_t* next,
                    void** handle) {
    // Unlike CmNewWith, a refusal or failure in this function leaves *handle as it was; it is
    // written only on success.
    if (luts == nullptr || luts[0] == nullptr || ht == nullptr || next == nullptr ||
        handle == nullptr) {
        return kStatusBadArgument;
    }
    HT_HANDLE* block = nullptr;
    const int32_t rc = newHandleBlock(&block);
    if (rc != kStatusOk) {
        return rc;
    }
    // luts[1] is read in every case, so the caller's array needs two entries, with a null second
    // one when there is a single LUT.
    void* const lut_list[2] = {luts[0]->lut, luts[1] != nullptr ? luts[1]->lut : nullptr};
    const int32_t output_type = ht->word[kHtOutputType];
    // The kind of the first LUT takes precedence over the output type. A mono-photo LUT gives
    // HT_KIND_OMVO even with output type 0; with a standard LUT, types 0 and 5 give
    // HT_KIND_ORIGINAL and a type such as 3 gives HT_KIND_REFINE.
    if (luts[0]->kind == kCmKindMonoPhoto) {
        block->kind = HT_KIND_OMVO;
    } else if (output_type != 0 && output_type != 5) {
        block->kind = HT_KIND_REFINE;
    } else {
        block->kind = HT_KIND_ORIGINAL;
    }
    const int32_t engine_rc =
        gHtOps[block->kind]->create(ht, lut_list, reserved, next, &block->engine);
    if (engine_rc != kStatusOk) {
        releaseHandleBlock(block->own_handle);
        return engine_rc;
    }
    *handle = block;
    return kStatusOk;
}

int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    if (ops == nullptr) {
        return kStatusNothingDone;
    }
    return pullExpandedResource(resource, length, [&](const uint8_t* data, size_t data_length) {
        return ops->set_resource(ht->engine, data, data_length, next);
    });
}

int32_t Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels, uint32_t start_x,
                 uint32_t lines, uint32_t line_no, int32_t reserved, void* reserved_ptr) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    if (ops == nullptr) {
        return kStatusNothingDone;
    }
    return ops->halftone(ht->engine, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines,
                         line_no, reserved, reserved_ptr);
}

int32_t HalftoneSetUpThreads(void* handle, int32_t threads) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr || threads < 0) {
        return kStatusBadArgument;
    }
    // The test is on the installed table, not on the kind. If HtSetEngineOps has replaced the
    // refine engine, the engine pointer may be of another type, so the thread count is ignored and
    // the call still answers kStatusOk, as it does for the other kinds.
    return htOps(ht->kind) == &kRefineHtOps ? Refine_HalftoneSetUpThreads(ht->engine, threads)
                                            : kStatusOk;
}

int32_t HalftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                      HtBandPlanes& planes) {
    // Clearing comes before anything else, so the planes of an earlier band cannot be run again
    // after a failure or on the fallback path.
    planes.Clear();
    auto* ht = static_cast<HT_HANDLE*>(handle);
    // Only the built-in refine engine splits a band, and it may answer kStatusWaitForPlanes, after
    // which the same band is to be passed again with idle set. For other engines Halftone does the
    // whole band at once, idle plays no part and planes stays empty.
    if (ht != nullptr && htOps(ht->kind) == &kRefineHtOps) {
        return Refine_HalftoneSplit(ht->engine, src, dst, out_line_bytes, bit_offset, pixels,
                                    start_x, lines, line_no, idle, planes);
    }
    return Halftone(handle, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines, line_no,
                    0, nullptr);
}

int32_t HalftoneDelete(void* handle) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        // Deleting a null handle counts as success here, whereas CmDelete answers
        // kStatusBadArgument.
        return kStatusOk;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    // With a kind out of range there is no function to destroy the engine, yet the handle block is
    // still released.
    const int32_t engine_rc = ops != nullptr ? ops->destroy(ht->engine) : kStatusNothingDone;
    const int32_t release_rc = releaseHandleBlock(ht->own_handle);
    return engine_rc != kStatusOk ? engine_rc : release_rc;
}

int32_t HalftoneLock(void* handle) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    return ops != nullptr ? ops->lock(ht->engine) : kStatusNothingDone;
}

int32_t HalftoneUnlock(void* handle) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    return ops != nullptr ? ops->unlock(ht->engine) : kStatusNothingDone;
}

int32_t HalftoneWorkSize(void* handle) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return 0;
    }
    const HtEngineOps* ops = htOps(ht->kind);
    return ops != nullptr ? ops->work_size(ht->engine) : 0;
}

int32_t HalftoneOutColorNum(uint32_t output_type) {
    // The parameter is unsigned, so a negative type converted by a caller becomes a very large
    // number and also answers 0.
    return output_type < kOutputTypes ? MrhtColorInfo[output_type][0] : 0;
}

namespace {

// The colour codes of an output type, or null when they do not fit (count <= 0, capacity).
const int32_t* colourRow(uint32_t output_type, int32_t capacity) {
    if (output_type >= kOutputTypes) {
        return nullptr;
    }
    const int32_t* row = MrhtColorInfo[output_type].data();
    // The row is refused whole if it does not fit, so callers do not write part of an order.
    // Output type 11 has six colours: capacity 5 gives null, capacity 6 gives the row.
    if (row[0] <= 0 || capacity < row[0]) {
        return nullptr;
    }
    return row;
}

} // namespace

int32_t HalftoneOutColorOrder(uint8_t* buffer, int32_t capacity, int32_t version,
                              const MrhtInitParam* init) {
    // Two kinds of refusal are told apart: an unknown version or missing parameters answer
    // kStatusBadArgument, while an output type or buffer that cannot be served answers -1.
    if (version != 1 || init == nullptr || init->ht_info == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t* row =
        colourRow(static_cast<uint32_t>(init->ht_info->word[kHtOutputType]), capacity);
    if (row == nullptr || buffer == nullptr) {
        return -1;
    }
    // row[0] is the count, so the codes start at row[1]. For output type 11 the buffer receives 1,
    // 2, 3, 0, 4, 5 and the function returns 6.
    for (int32_t i = 0; i < row[0]; ++i) {
        buffer[i] = static_cast<uint8_t>(row[1 + i]);
    }
    return row[0];
}

int32_t GetHtOutColor(int32_t* buffer, int32_t capacity, uint32_t output_type) {
    const int32_t* row = colourRow(output_type, capacity);
    if (row == nullptr || buffer == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < row[0]; ++i) {
        buffer[i] = row[1 + i];
    }
    return row[0];
}

// --- Library-internal layer -----------------------------------------------------------------

int32_t SelHalftonePageEnd(void* handle) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    // HT_KIND_ORIGINAL is turned away before its table is consulted. The two kinds that pass are
    // in range, so gHtOps can be indexed without the null check that htOps would need.
    if (ht->kind != HT_KIND_REFINE && ht->kind != HT_KIND_OMVO) {
        return kStatusNothingDone;
    }
    return gHtOps[ht->kind]->page_end(ht->engine);
}

const void* SelGetHtData(void* handle, uint32_t* size) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr || size == nullptr ||
        (ht->kind != HT_KIND_REFINE && ht->kind != HT_KIND_OMVO)) {
        return nullptr;
    }
    return gHtOps[ht->kind]->get_ht_data(ht->engine, size);
}

int32_t HtDataKind(const uint8_t* block, size_t length) {
    size_t pos = 0;
    // The block is read as a chain of records, each with a 4-byte kind, a 4-byte payload size and
    // the payload. The first record of kind 1 or 2 decides; a kind of 0, a payload running past
    // the end or fewer than 8 remaining bytes ends the search with 0.
    while (pos + 8 <= length) {
        uint32_t kind = 0;
        uint32_t size = 0;
        for (int32_t i = 0; i < 4; ++i) {
            // Both words are little-endian and are put together byte by byte, so the result
            // depends neither on the processor's byte order nor on the alignment of block. The
            // bytes 2, 0, 0, 0 give 2.
            kind |= static_cast<uint32_t>(block[pos + i]) << (8 * i);
            size |= static_cast<uint32_t>(block[pos + 4 + i]) << (8 * i);
        }
        if (kind == 0) {
            break;
        }
        if (kind == 1 || kind == 2) {
            return static_cast<int32_t>(kind);
        }
        // Subtracting from length cannot wrap, because the loop condition guarantees pos + 8 <=
        // length. Comparing this way also avoids a sum with an arbitrary size from the data.
        if (size > length - pos - 8) {
            break;
        }
        // Skips the header and the payload: a record at 0 with a payload of 12 bytes puts the next
        // one at 20.
        pos += 8 + size;
    }
    return 0;
}

int32_t SelInitFromHtData(void** handle, const uint8_t* block, size_t length) {
    if (handle == nullptr || block == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    HT_HANDLE* ht = nullptr;
    int32_t rc = newHandleBlock(&ht);
    if (rc != kStatusOk) {
        return rc;
    }
    // The handle block already exists when the kind is worked out, so an unknown kind has to
    // release it before answering.
    const int32_t kind = HtDataKind(block, length);
    if (kind == 1) {
        ht->kind = HT_KIND_REFINE;
    } else if (kind == 2) {
        ht->kind = HT_KIND_OMVO;
    } else {
        releaseHandleBlock(ht->own_handle);
        return kStatusBadResource;
    }
    // The data itself builds the engine, so create is not called on this path. *handle stays null
    // until this succeeds.
    rc = gHtOps[ht->kind]->init_from_ht_data(&ht->engine, block, length);
    if (rc != kStatusOk) {
        releaseHandleBlock(ht->own_handle);
        return rc;
    }
    *handle = ht;
    return kStatusOk;
}

int32_t SelSetRRhHtData(void* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t unused2,
                        int32_t input_type) {
    auto* ht = static_cast<HT_HANDLE*>(handle);
    if (ht == nullptr) {
        return kStatusOk;
    }
    if (ht->kind != HT_KIND_REFINE && ht->kind != HT_KIND_OMVO) {
        return kStatusNothingDone;
    }
    // The engines receive the values by position, so the order of this array is part of the
    // set_rrh_ht_data interface; the two unused values keep their places.
    const int32_t geometry[8] = {h_res,     v_res,  expansion, unused1,
                                 max_width, method, unused2,   input_type};
    return gHtOps[ht->kind]->set_rrh_ht_data(ht->engine, geometry);
}

int32_t sel_set_gmd_params_to_ht_handle(void* /*handle*/, void* /*param1*/, void* /*param2*/) {
    // The colour engine takes no such parameters in this version; every kind answers 0.
    return kStatusOk;
}

// --- Colour band checks and kernel choice ---------------------------------------------------

int32_t refine_check_band(const RefineBandSetup& setup, const RefineBand& band) {
    if (setup.method != 1 && setup.method != 3) {
        return kStatusBadArgument;
    }
    const uint32_t x = band.start_x;
    const int32_t offset = band.bit_offset;
    bool aligned = false;
    // For masks 1, 3, 7 and 15 the start must be a multiple of mask + 1. Mask 0 accepts any
    // position, -1 accepts any position but only at 2 bits per dot, and any other mask leaves
    // aligned false.
    switch (setup.align_mask) {
    case -1:
        aligned = setup.bits_per_dot == 2;
        break;
    case 0:
        aligned = true;
        break;
    case 1:
        aligned = x % 2 == 0 && offset % 2 == 0;
        break;
    case 3:
        // Offset 4 is the middle of a byte at 1 bit per dot. With x = 8 and offset 4 a 1-bit band
        // passes, and a 2-bit band is refused.
        aligned = x % 4 == 0 && (offset == 0 || (offset == 4 && setup.bits_per_dot == 1));
        break;
    case 7:
        aligned = x % 8 == 0 && offset == 0;
        break;
    case 15:
        aligned = x % 16 == 0 && offset == 0;
        break;
    default:
        break;
    }
    if (!aligned || (setup.two_lines != 0 && setup.two_lines != 1)) {
        return kStatusBadArgument;
    }
    // The sum is made in 64 bits, since 32-bit values could wrap: 0xFFFFFFFF pixels from start 1
    // would add up to 0 and pass. A negative max_width counts as 0 rather than as a huge unsigned
    // limit.
    if (static_cast<uint64_t>(band.pixels) + band.start_x >
        static_cast<uint64_t>(setup.max_width < 0 ? 0 : setup.max_width)) {
        return kStatusBadArgument;
    }
    if (setup.bits_per_dot == 1) {
        const bool four_or_eight = setup.ink_count == 4 || setup.ink_count == 8;
        const bool six_or_seven = setup.ink_count == 6 || setup.ink_count == 7;
        if (setup.dot_mode == 0) {
            if (!four_or_eight || setup.method != 3) {
                return kStatusBadArgument;
            }
        } else if (setup.dot_mode == 2) {
            // Dot mode 2 ties only 6 and 7 inks to method 3. Other ink counts pass with method 1
            // too, and refine_select_kernel is what answers null for a count it does not know.
            if (six_or_seven && setup.method != 3) {
                return kStatusBadArgument;
            }
        } else {
            return kStatusBadArgument;
        }
    } else if (setup.bits_per_dot == 2) {
        if (setup.dot_mode < 0 || setup.dot_mode > 3) {
            return kStatusBadArgument;
        }
    } else {
        return kStatusBadArgument;
    }
    if (band.lines != 1 && band.lines != 2) {
        return kStatusBadArgument;
    }
    // bits_per_dot is known to be 1 or 2 by now, so the division is defined. The offset may be 0
    // to 7 at 1 bit per dot and 0 to 3 at 2 bits.
    if (offset < 0 || offset >= 8 / setup.bits_per_dot) {
        return kStatusBadArgument;
    }
    if (band.src == nullptr || band.dst == nullptr || band.src[0] == nullptr ||
        band.dst[0] == nullptr) {
        return kStatusBadArgument;
    }
    // The second entries are looked at only when they are needed, so a one-line band may leave
    // src[1] null.
    if (band.lines == 2 && (band.src[1] == nullptr || band.dst[1] == nullptr)) {
        return kStatusBadArgument;
    }
    // With two_lines set a second output line is required even when the band has a single source
    // line.
    if (setup.two_lines == 1 && band.dst[1] == nullptr) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

int32_t refine_arrange_lines(int32_t lut_count, uint32_t lines, const uint8_t* const* src,
                             std::array<const uint8_t*, 4>* arranged) {
    // Indexed by LUT count, line count and kernel input. One LUT with two lines gives src[0],
    // src[1], src[0], src[1]; two LUTs with one line give src[0], src[0], src[2], src[2], so
    // src[1] and src[3] are not read and may be null.
    static constexpr int32_t kOrder[2][2][4] = {
        {{0, 0, 0, 0}, {0, 1, 0, 1}}, // one LUT: one line, two lines
        {{0, 0, 2, 2}, {0, 1, 2, 3}}, // two LUTs
    };
    if (lut_count != 1 && lut_count != 2) {
        return kStatusBadResource;
    }
    if ((lines != 1 && lines != 2) || src == nullptr) {
        return kStatusBadArgument;
    }
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t* line = src[kOrder[lut_count - 1][lines - 1][i]];
        // The entries before the missing line have already been written, so *arranged is usable
        // only after kStatusOk.
        if (line == nullptr) {
            return kStatusBadArgument; // a line the kernels would read is missing
        }
        (*arranged)[i] = line;
    }
    return kStatusOk;
}

SplitKernel refine_select_split(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count) {
    // [bits per dot - 1][dot mode][4, 8 inks], as refine_select_kernel.
    static constexpr SplitKernel kSplit[2][4][2] = HL_SPLIT_KERNEL_TABLE(hl::genB);
    // Split kernels exist for 4 and 8 inks only; 6 and 7 answer null here although
    // refine_select_kernel knows them.
    const int32_t ink = ink_count == 4 ? 0 : ink_count == 8 ? 1 : -1;
    if (ink < 0 || bits_per_dot < 1 || bits_per_dot > 2 || dot_mode < 0 || dot_mode > 3) {
        return nullptr;
    }
    return kSplit[bits_per_dot - 1][dot_mode][ink];
}

// Null means that no kernel exists for the combination, and it must be checked before the call. At
// 1 bit per dot, mode 0 with 6 inks gives colorKernelUnavailable, which refuses when run, and mode
// 1 gives null for any ink count. At 2 bits, mode 1 with 7 inks gives ked4i6d_D_MODE1x2_COLOR_7.
ColorKernel refine_select_kernel(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count) {
    // [bits per dot - 1][dot mode][4, 6, 7, 8 inks]; one bit per dot has kernels for dot modes
    // 1x1 and 2x1 only.
    static constexpr ColorKernel kKernels[2][4][4] = {
        {{ked2i6d_D_MODE1x1_COLOR_4, colorKernelUnavailable, colorKernelUnavailable,
          ked2i6d_D_MODE1x1_COLOR_8},
         {nullptr, nullptr, nullptr, nullptr},
         {ked2i6d_D_MODE2x1_COLOR_4, ked2i6d_D_MODE2x1_COLOR_6, ked2i6d_D_MODE2x1_COLOR_7,
          ked2i6d_D_MODE2x1_COLOR_8},
         {nullptr, nullptr, nullptr, nullptr}},
        {{ked4i6d_D_MODE1x1_COLOR_4, ked4i6d_D_MODE1x1_COLOR_6, ked4i6d_D_MODE1x1_COLOR_7,
          ked4i6d_D_MODE1x1_COLOR_8},
         {ked4i6d_D_MODE1x2_COLOR_4, ked4i6d_D_MODE1x2_COLOR_6, ked4i6d_D_MODE1x2_COLOR_7,
          ked4i6d_D_MODE1x2_COLOR_8},
         {ked4i6d_D_MODE2x1_COLOR_4, ked4i6d_D_MODE2x1_COLOR_6, ked4i6d_D_MODE2x1_COLOR_7,
          ked4i6d_D_MODE2x1_COLOR_8},
         {ked4i6d_D_MODE4x1_COLOR_4, ked4i6d_D_MODE4x1_COLOR_6, ked4i6d_D_MODE4x1_COLOR_7,
          ked4i6d_D_MODE4x1_COLOR_8}},
    };
    const int32_t ink = ink_count == 4   ? 0
                        : ink_count == 6 ? 1
                        : ink_count == 7 ? 2
                        : ink_count == 8 ? 3
                                         : -1;
    // All three indexes are checked before the table is read, as the arguments come straight from
    // the caller.
    if (ink < 0 || bits_per_dot < 1 || bits_per_dot > 2 || dot_mode < 0 || dot_mode > 3) {
        return nullptr;
    }
    return kKernels[bits_per_dot - 1][dot_mode][ink];
}

} // namespace hl::genB
