/*
 * Routes calls on a job's handles to one of two paths, colour or monochrome-photo, by the kind the
 * handle carries. A conversion is made first and fed resources, with `next` telling the caller
 * which number to fetch; the kind and table that CmGetLut hands out then decide which halftone
 * engine HalftoneNew builds. The tables kCmLayerA and kEngineSelectorA offer these typed functions
 * to the road's front as calls on untyped handles, and an export swaps in a second conversion
 * layer. An exported block is the other way in: SelInitFromHtData builds the halftone engine from
 * the block's own kind, with no conversion. Selectors own the engine behind them, so CmDelete and
 * HalftoneDelete release the engine first and the memory block after it.
 */
#include "gen-a/engine/EngineEntry.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "engine-b/halftone/DotSize.h"
#include "gen-a/halftone/ColorHalftone.h"
#include "gen-a/halftone/DotSizeTables.h"
#include "gen-a/halftone/HtDataA.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "road/ResourceAccess.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace hl::genA {


namespace {

constexpr uint32_t kOutputTypeRead3 = 11;

// Imaging core B's row of an output type (its plane count, then the colour codes of the
// planes in plane order), or null above 16.
const int32_t* rowOf(uint32_t output_type) {
    // The bound is tested on the unsigned value, so a negative type cast by a caller turns into a
    // huge number and is refused here, before anything is indexed.
    if (output_type >= uint32_t(genB::kSmbOutputTypes)) {
        return nullptr;
    }
    // Type 11 is the one redirected type: 11 reads row 3, while 10 and 12 read their own rows.
    return genB::OutputType2ColorInfoGV[output_type == kOutputTypeRead3 ? 3 : output_type];
}

// The row when it has planes and they fit `capacity`.
const int32_t* fittingRow(uint32_t output_type, int32_t capacity) {
    const int32_t* row = rowOf(output_type);
    // A row without planes is refused apart from the capacity test, because a capacity of 0 would
    // otherwise pass for it. A negative capacity fails against any row that has planes.
    if (row == nullptr || row[0] <= 0 || capacity < row[0]) {
        return nullptr;
    }
    return row;
}

// A zero-filled, locked block of `Block` whose own handle is stored in `self`; null with the
// memory manager's code in `rc`.
template <typename Block>
Block* newBlock(int32_t& rc) {
    // The memory manager frees by handle and not by address, so the handle is kept inside the
    // block itself; without it the deleting functions could not release the block. Callers return
    // `rc` as it stands when the result is null.
    void* handle = nullptr;
    rc = kStatusOk;
    auto* block = static_cast<Block*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(Block)), 1));
    if (block != nullptr) {
        block->self_handle = handle;
    }
    return block;
}

// The black code of the job: the number that leads the ink-set text of the LUT-ID row the job
// selects (more than 16 digits: 0); 0 whenever the row cannot be had.
int32_t blackCode(const MrhtInitParam& init) {
    if (init.cmm_info1 == nullptr) {
        return 0;
    }
    CM_STRUCT* cm = nullptr;
    int32_t next = -1;
    // The conversion is made for its first step alone: it parses the LUT-ID text, yields the
    // ink-set text of the selected row and is deleted again, without a LUT ever being loaded. It
    // is made directly and not through cm_new_sel, so the bit-depth check there does not apply.
    if (genA::OrgCmNew(init.cmm_info1, init.ht_info, nullptr, &next, &cm, 0) != kStatusOk) {
        return 0;
    }
    RcManageData rc{};
    size_t length = 0;
    const uint8_t* text = DcpGetResource(&rc, init.resource_access,
                                         int32_t(ResourceNumber::LutIdTable), &length);
    // Unsigned, so that the low byte (all a colour code keeps) survives sixteen digits.
    uint32_t code = 0;
    // `next` is filled with the number of the following resource but not followed, as the ink-set
    // text is all that is wanted.
    if (text != nullptr && genA::OrgCmSetResource(cm, text, length, &next) == kStatusOk) {
        // The loop is bounded by the array size, so the text need not end in a terminator. The
        // cast to uint8_t matters because isdigit is undefined for negative char values.
        for (size_t i = 0; i < sizeof cm->ink_set && std::isdigit(uint8_t(cm->ink_set[i])); ++i) {
            // A text that starts "300" gives 3, 30, 300, and the function returns 300 & 0xFF = 44.
            // A text that does not start with a digit leaves the code at 0. Unsigned overflow
            // wraps modulo 2^32, which leaves the low byte exact.
            code = code * 10 + uint32_t(cm->ink_set[i] - '0');
        }
    }
    // Both releases run before either result is looked at, so a failure of the first does not skip
    // the second. If one of them fails the code is dropped and 0 is returned.
    const int32_t released = DecFreeResource(&rc);
    const int32_t deleted = genA::OrgCmDelete(cm);
    return released == kStatusOk && deleted == kStatusOk ? int32_t(code & 0xFF) : 0;
}

// --- The selector's hooks over the typed selectors ------------------------------------------------

HtSelector* asHt(void* handle) { return static_cast<HtSelector*>(handle); }
// `engine` is an untyped pointer and the cast checks nothing, so this may be used only after
// `kind` has been found to be MonoPhoto.
OMVO_HT_STRUCT_tag* asOmvo(HtSelector* sel) { return static_cast<OMVO_HT_STRUCT_tag*>(sel->engine); }
CmSelector* asCm(void* handle) { return static_cast<CmSelector*>(handle); }

// Picks the band function by the selector's kind; a null handle or another kind is
// kStatusBadArgument. The split entry of kEngineSelectorA also comes here for whatever is not a
// colour engine, so that refusal covers both entries.
int32_t bandOf(void* handle, const uint8_t* const* src, uint8_t* const* dst,
               uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels, uint32_t start_x,
               uint32_t lines, uint32_t line_no, int32_t reserved, void* reserved_ptr) {
    HtSelector* sel = asHt(handle);
    if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
        return OmvoHalftone(asOmvo(sel), src, dst, out_line_bytes, bit_offset, pixels, start_x,
                            lines, line_no, reserved, reserved_ptr);
    }
    if (sel == nullptr || sel->kind != HtKind::Colour) {
        return kStatusBadArgument;
    }
    return Refine_Halftone(sel->engine, src, dst, out_line_bytes, bit_offset, pixels, start_x,
                           lines, line_no, reserved, reserved_ptr);
}

int32_t initFromHtData(void** handle, const uint8_t* data, size_t length) {
    // The typed local is needed because a void** cannot stand in for an HtSelector**. It starts
    // null and stays null on failure, so `*handle` is always written and never holds a stale
    // pointer.
    HtSelector* sel = nullptr;
    // This route carries no measured patch values and no brightness-correction parameters;
    // InitFromHtData2 is the one that passes them.
    const int32_t rc = SelInitFromHtData(&sel, data, length, nullptr, 0, nullptr, nullptr);
    *handle = sel;
    return rc;
}

const road::CmLayer kCmLayerA = {
    [](const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
       void** handle) -> int32_t {
        // As in initFromHtData, the result goes through a typed local, and on failure the caller's
        // handle is set to null.
        CmSelector* sel = nullptr;
        const int32_t rc = CmNew(cmm, ht, reserved, next, &sel);
        *handle = sel;
        return rc;
    },
    [](void* handle, const uint8_t* resource, size_t length, int32_t* next) -> int32_t {
        return CmSetResource(asCm(handle), resource, length, next);
    },
    [](void* handle) { return CmGetLut(asCm(handle)); },
    [](void* handle) { return CmDelete(asCm(handle)); },
    [](void* handle) { return CmWorkSize(asCm(handle)); },
};

// The colour conversions of an export (export flag 1).
const road::CmLayer kCmLayerExportA = {
    [](const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
       void** handle) -> int32_t {
        CmSelector* sel = nullptr;
        // Making the conversion is the one step that differs for an export. The remaining entries
        // are copied from kCmLayerA, which must therefore stay defined above this table in the
        // same source file so that it is initialised first.
        const int32_t rc = cm_new_sel(cmm, ht, reserved, next, &sel, 1);
        *handle = sel;
        return rc;
    },
    kCmLayerA.set_resource,
    kCmLayerA.get_lut,
    kCmLayerA.destroy,
    kCmLayerA.work_size,
};

} // namespace

int32_t HalftoneOutColorNum(uint32_t output_type) {
    const int32_t* row = rowOf(output_type);
    return row != nullptr ? row[0] : 0;
}

int32_t GetHtOutColor(int32_t* codes, int32_t capacity, int32_t output_type) {
    // A negative type wraps to a large unsigned value and ends as -1, like any type above the
    // table.
    const int32_t* row = fittingRow(static_cast<uint32_t>(output_type), capacity);
    if (row == nullptr || codes == nullptr) {
        return -1;
    }
    // Element 0 of the row is the plane count, so the codes start at element 1. With 4 planes and
    // a capacity of 3, fittingRow has already refused and nothing is written.
    std::copy_n(row + 1, row[0], codes);
    return row[0];
}

int32_t HalftoneOutColorOrder(uint8_t* codes, int32_t capacity, uint32_t version,
                              const MrhtInitParam* init) {
    if (version != 1 || init == nullptr || init->ht_info == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t* row = fittingRow(
        static_cast<uint32_t>(init->ht_info->word[pd::kHtOutputType]), capacity);
    if (row == nullptr || codes == nullptr) {
        return -1;
    }
    // Looking up black builds a conversion and reads a resource, so it is done once, after the row
    // and buffer have been accepted, and not per plane. It runs even when no plane of the row has
    // code 0.
    const auto black = static_cast<uint8_t>(blackCode(*init) & 0xFF);
    for (int32_t i = 0; i < row[0]; ++i) {
        // For a row with the codes 1, 2, 3, 0 and a black code of 44 the result is 1, 2, 3, 44.
        codes[i] = row[1 + i] != 0 ? static_cast<uint8_t>(row[1 + i]) : black;
    }
    return row[0];
}

const uint8_t* DcpGetResource(RcManageData* state, const void* token, int32_t number,
                              size_t* length) {
    if (state == nullptr || length == nullptr) {
        return nullptr;
    }
    *length = 0;
    // The state is filled in before anything can fail, so DecFreeResource can be called on it
    // after a null result too, as blackCode does.
    state->decomp = nullptr;
    state->token = token;
    state->raw = road::MrhtGetResource(token, number);
    if (!state->raw) {
        return nullptr;
    }
    const uint8_t* data = nullptr;
    // The decompressor is made first and used only if that worked. The returned bytes are valid
    // only while `state` holds it, so a caller must finish with them before DecFreeResource.
    if (DeCompNew(&state->decomp) != kStatusOk ||
        DeComp(state->decomp, state->raw.data, state->raw.length, &data, length) != kStatusOk) {
        // Serves both failures, with or without a decompressor, because DecFreeResource tests for
        // one. The length is cleared afterwards since the expansion may already have written it.
        DecFreeResource(state);
        *length = 0;
        return nullptr;
    }
    return data;
}

int32_t DecFreeResource(RcManageData* state) {
    if (state == nullptr) {
        return kStatusOk;
    }
    int32_t rc = kStatusOk;
    if (state->decomp != nullptr) {
        // Any failure code of the deletion is folded into kStatusBadArgument; the pointer is
        // cleared regardless, so a second call does not delete it again.
        rc = DeCompDelete(state->decomp) == kStatusOk ? kStatusOk : kStatusBadArgument;
        state->decomp = nullptr;
    }
    // The raw bytes go back after the decompressor that was fed from them, and also when deleting
    // it failed. Clearing `raw` keeps a repeated call from returning the same resource twice.
    road::MrhtFreeResource(state->token, state->raw);
    state->raw = {};
    return rc;
}

int32_t cm_new_sel(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
                   CmSelector** out, int32_t export_flag) {
    // `out` is tested on its own so that it can be set to null before the other arguments are
    // judged; every later failure then leaves the caller with a null pointer.
    if (out == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    if (cmm == nullptr || ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    // Both halftone engines take 1 or 2 bits per dot only, and refuse any other depth as a
    // parameter. The conversion, made first, refuses it so too: its LUT-ID table has no row for
    // another depth, and would report the parameter as a resource that does not fit.
    if (const int32_t bits = ht->word[pd::kHtBitsPerDot]; bits != 1 && bits != 2) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    CmSelector* sel = newBlock<CmSelector>(rc);
    if (sel == nullptr) {
        return rc;
    }
    // One of `omvo` and `cm` is filled and the other stays null from the zero-filled block. The
    // later functions choose their path by testing `omvo` for null, not by the kind word, so both
    // must never be set together.
    if (cmm->word[pd::kCmmColourMode] == pd::kCmmColourModeMonoPhoto) {
        sel->lut.kind = int32_t(CmKind::MonoPhoto);
        rc = OmvoCmNew(cmm, ht, reserved, next, &sel->omvo);
    } else {
        sel->lut.kind = int32_t(CmKind::Colour);
        rc = genA::OrgCmNew(cmm, ht, reserved, next, &sel->cm, export_flag);
    }
    if (rc != kStatusOk) {
        // The constructor's code is what the caller needs, so the result of freeing the block is
        // ignored. OrgCmNew leaves nothing behind when it fails, which is why only the selector is
        // released.
        HhtLocalFree(sel->self_handle);
        return rc;
    }
    *out = sel;
    return kStatusOk;
}

int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
              CmSelector** out) {
    return cm_new_sel(cmm, ht, reserved, next, out, 0);
}

int32_t CmSetResource(CmSelector* sel, const uint8_t* resource, size_t length, int32_t* next) {
    if (sel == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    // The lambda gets the expanded bytes and their count; handing `resource` and `length` to the
    // conversion instead would feed it the packed form.
    return pd::pullExpandedResource(resource, length, [&](const uint8_t* data, size_t n) {
        return sel->omvo != nullptr ? OmvoCmSetResource(sel->omvo, data, n, next)
                                    : genA::OrgCmSetResource(sel->cm, data, n, next);
    });
}

CmLutRef* CmGetLut(CmSelector* sel) {
    if (sel == nullptr) {
        return nullptr;
    }
    // The table pointer is fetched anew at each call and stored in the selector. The reference
    // returned points into the selector block, so it ends with CmDelete, and repeated calls give
    // the same address.
    sel->lut.lut = sel->omvo != nullptr ? static_cast<void*>(OmvoCmGetLut(sel->omvo))
                                        : static_cast<void*>(genA::OrgCmGetLut(sel->cm));
    return &sel->lut;
}

int32_t CmDelete(CmSelector* sel) {
    if (sel == nullptr) {
        return kStatusOk;
    }
    // With both pointers null this falls to OrgCmDelete, which accepts null and returns 0.
    const int32_t rc = sel->omvo != nullptr ? OmvoCmDelete(sel->omvo) : genA::OrgCmDelete(sel->cm);
    sel->cm = nullptr;
    sel->omvo = nullptr;
    // The handle is read from the block that is about to be freed, so this must come last. The
    // block is freed even when deleting the conversion failed, and that first failure is the code
    // reported.
    const int32_t freed = HhtLocalFree(sel->self_handle);
    return rc != kStatusOk ? rc : freed;
}

int32_t CmWorkSize(CmSelector* sel) {
    // The result is the conversion's own figure; the selector block is not added to it.
    if (sel != nullptr && sel->omvo != nullptr) {
        return OmvoCmWorkSize(sel->omvo);
    }
    return sel != nullptr && sel->cm != nullptr ? genA::OrgCmWorkSize(sel->cm) : 0;
}

int32_t HalftoneNew(const HT_INFO* ht, CmLutRef* const* luts, const void* reserved, int32_t* next,
                    HtSelector** out) {
    if (out == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    if (luts == nullptr || luts[0] == nullptr || ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    HtSelector* sel = newBlock<HtSelector>(rc);
    if (sel == nullptr) {
        return rc;
    }
    // The references are unpacked into plain table pointers for the engine constructors. A missing
    // second reference becomes a null table.
    void* const tables[2] = {luts[0]->lut, luts[1] != nullptr ? luts[1]->lut : nullptr};
    // The two kind words are numbered differently, so the value is translated and not copied:
    // conversion kind 1 becomes engine kind 2, and anything else, normally 0, becomes engine kind
    // 1. The first reference alone decides.
    if (luts[0]->kind == int32_t(CmKind::MonoPhoto)) {
        sel->kind = HtKind::MonoPhoto;
        // OmvoHalftoneNew fills a typed pointer, so it goes through a local before being stored in
        // the untyped `engine`.
        OMVO_HT_STRUCT_tag* engine = nullptr;
        rc = OmvoHalftoneNew(ht, tables, reserved, next, &engine);
        sel->engine = engine;
    } else {
        sel->kind = HtKind::Colour;
        rc = Refine_HalftoneNew(ht, tables, reserved, next, &sel->engine);
    }
    // On failure the selector block is released here and the engine's own code returned, with
    // `*out` still null from the start.
    if (rc != kStatusOk) {
        HhtLocalFree(sel->self_handle);
        return rc;
    }
    *out = sel;
    return kStatusOk;
}

int32_t HalftoneSetResource(HtSelector* sel, const uint8_t* resource, size_t length,
                            int32_t* next) {
    if (sel == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    // Expansion happens here, and HalftoneSetResource_main takes bytes that are already expanded;
    // passing a resource through both would expand it only once.
    return pd::pullExpandedResource(resource, length, [&](const uint8_t* data, size_t n) {
        return HalftoneSetResource_main(sel, data, n, next);
    });
}

int32_t HalftoneSetResource_main(HtSelector* sel, const uint8_t* data, size_t length,
                                 int32_t* next) {
    if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
        return omvo_halftone_set_reource(asOmvo(sel), data, length, next);
    }
    // A null selector gives kStatusNothingDone here, whereas HalftoneSetResource refuses it
    // earlier with kStatusBadArgument.
    if (sel == nullptr || sel->kind != HtKind::Colour) {
        return kStatusNothingDone;
    }
    return Refine_HalftoneSetResource(sel->engine, data, length, next);
}

int32_t HalftoneDelete(HtSelector* sel) {
    if (sel == nullptr) {
        return kStatusOk;
    }
    // HtKind starts at 1, so a selector whose kind is still zero matches neither engine and only
    // its block is freed. A new kind needs its own branch here, or its engine would not be
    // released.
    const int32_t rc = sel->kind == HtKind::Colour      ? Refine_HalftoneDelete(sel->engine)
                       : sel->kind == HtKind::MonoPhoto ? OmvoHalftoneDelete(asOmvo(sel))
                                                        : kStatusOk;
    sel->engine = nullptr;
    // Freed whatever the engine's deletion returned; the engine's failure code takes precedence
    // over the block's.
    const int32_t freed = HhtLocalFree(sel->self_handle);
    return rc != kStatusOk ? rc : freed;
}

int32_t HalftoneWorkSize(HtSelector* sel) {
    if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
        return OmvoHalftoneWorkSize(asOmvo(sel));
    }
    return sel != nullptr && sel->kind == HtKind::Colour ? Refine_HalftoneWorkSize(sel->engine)
                                                         : 0;
}

int32_t sel_set_gmd_params_to_ht_handle(HtSelector* sel, void* param1, void* param2) {
    if (sel == nullptr) {
        return kStatusOk;
    }
    if (sel->kind == HtKind::MonoPhoto) {
        return omvo_gmd_params_to_ht_handle(asOmvo(sel), param1, param2);
    }
    if (sel->kind != HtKind::Colour) {
        return kStatusNothingDone;
    }
    return set_gmd_params_to_ht_handle(static_cast<HT_STRUCT_tag*>(sel->engine), param1, param2);
}

const road::EngineSelector kEngineSelectorA = {
    [](const HT_INFO* ht, CmLutRef* const* luts, const void* reserved, int32_t* next,
       void** handle) -> int32_t {
        // The entries of this table are matched to the fields of road::EngineSelector by position,
        // so their order must follow that structure. Handles passed through it are HtSelector
        // pointers.
        HtSelector* sel = nullptr;
        const int32_t rc = HalftoneNew(ht, luts, reserved, next, &sel);
        *handle = sel;
        return rc;
    },
    [](void* handle, const uint8_t* resource, size_t length, int32_t* next) {
        return HalftoneSetResource(asHt(handle), resource, length, next);
    },
    bandOf,
    // The colour engine leaves its planes to run apart; the monochrome-photo engine has no
    // split form: its whole band runs here and leaves no plane.
    [](void* handle, const uint8_t* const* src, uint8_t* const* dst, uint32_t out_line_bytes,
       int32_t bit_offset, uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no,
       bool, genB::HtBandPlanes& planes) {
        // Cleared before the kind is known, so a band that is done whole or refused cannot leave
        // the caller with planes from an earlier band.
        planes.Clear();
        HtSelector* sel = asHt(handle);
        if (sel != nullptr && sel->kind == HtKind::Colour) {
            return Refine_HalftoneSplit(sel->engine, src, dst, out_line_bytes, bit_offset, pixels,
                                        start_x, lines, line_no, planes);
        }
        // The split entry has no reserved arguments to pass on, hence 0 and null.
        return bandOf(handle, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines,
                      line_no, 0, nullptr);
    },
    [](void* handle) {
        HtSelector* sel = asHt(handle);
        if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
            return OmvoHalftonePageEnd(asOmvo(sel));
        }
        return sel != nullptr && sel->kind == HtKind::Colour ? Refine_HalftonePageEnd(sel->engine)
                                                             : kStatusBadArgument;
    },
    [](void* handle) { return HalftoneDelete(asHt(handle)); },
    [](void* handle) { return HalftoneWorkSize(asHt(handle)); },
    [](void* handle, uint32_t* size) -> const void* {
        // Set to 0 first so that a null block is always paired with a size of 0, including for a
        // null handle or another kind.
        if (size != nullptr) {
            *size = 0;
        }
        HtSelector* sel = asHt(handle);
        if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
            return OmvoGetHtData(asOmvo(sel), size);
        }
        return sel != nullptr && sel->kind == HtKind::Colour
                   ? RefGetHtData(static_cast<HT_STRUCT_tag*>(sel->engine), size)
                   : nullptr;
    },
    initFromHtData,
    [](void* handle, int32_t h_res, int32_t v_res, int32_t expansion, int32_t unused,
       int32_t max_width, int32_t method, int32_t ht_type_row, int32_t input_type) {
        HtSelector* sel = asHt(handle);
        if (sel != nullptr && sel->kind == HtKind::MonoPhoto) {
            // The monochrome-photo engine takes no `ht_type_row`, so that argument has an effect
            // for the colour engine only.
            return OmvoSetRRhHtData(asOmvo(sel), h_res, v_res, expansion, unused, max_width,
                                    method, input_type);
        }
        if (sel == nullptr || sel->kind != HtKind::Colour) {
            return kStatusNothingDone;
        }
        return RefSetRRhHtData(sel->engine, h_res, v_res, expansion, unused,
                               static_cast<uint32_t>(max_width), method, ht_type_row, input_type);
    },
    [](void* handle, void* param1, void* param2) {
        return sel_set_gmd_params_to_ht_handle(asHt(handle), param1, param2);
    },
    static_cast<int32_t>(sizeof(HT_STRUCT_tag)),
    &kCmLayerA,
    static_cast<int32_t>(sizeof(MrhtCommonHandle)),
    static_cast<int32_t>(sizeof(CM_STRUCT)),
};

int32_t MrhtInit(MrhtCommonHandle** out, uint32_t version, const MrhtInitParam* param) {
    if (out == nullptr) {
        return kStatusBadArgument;
    }
    return road::MrhtInitWith(kEngineSelectorA, out, static_cast<int32_t>(version), param);
}

int32_t MrhtGetE3Slut(MrhtCommonHandle** out, const void** data, uint32_t* size,
                      uint32_t version, const MrhtInitParam* param) {
    // Each out-argument is cleared if it is there, before any is refused. A call with one null
    // argument thus still leaves the other two empty.
    if (out != nullptr) {
        *out = nullptr;
    }
    if (data != nullptr) {
        *data = nullptr;
    }
    if (size != nullptr) {
        *size = 0;
    }
    if (out == nullptr || data == nullptr || size == nullptr) {
        return kStatusBadArgument;
    }
    // The selector of MrhtInit with the colour management made for an export.
    static const road::EngineSelector kExportSelector = [] {
        // A copy of the normal selector with just its conversion layer replaced, so both entries
        // share all halftone functions. Being static, it is built once, at the first call, and its
        // address stays valid for handles that outlive this call.
        road::EngineSelector s = kEngineSelectorA;
        s.cm = &kCmLayerExportA;
        return s;
    }();
    const int32_t rc = road::MrhtInitWith(kExportSelector, out, int32_t(version), param);
    if (rc != kStatusOk) {
        return rc;
    }
    *data = road::GetHtData(*out, size);
    // The block belongs to the handle, so both are given up together: the handle is ended and all
    // three out-arguments are back to empty.
    if (*data == nullptr) {
        road::MrhtEnd(*out);
        *out = nullptr;
        *size = 0;
        return kStatusBadArgument;
    }
    return kStatusOk;
}

int32_t SelInitFromHtData(HtSelector** out, const uint8_t* data, size_t length,
                          const uint8_t* measured, size_t measured_len, void* param1,
                          void* param2) {
    if (out == nullptr || data == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    int32_t rc = kStatusOk;
    HtSelector* sel = newBlock<HtSelector>(rc);
    if (sel == nullptr) {
        return rc;
    }
    SlutData slut{};
    // The block's kind word uses the HtKind numbering, 1 and 2, and is read before any engine is
    // made. A read failure skips all three branches and keeps its code.
    rc = ReadE3Slut(&slut, data, length);
    if (rc == kStatusOk && slut.kind == int32_t(HtKind::Colour)) {
        sel->kind = HtKind::Colour;
        HT_STRUCT_tag* engine = nullptr;
        // The colour import applies the measured values and both correction parameters itself,
        // unlike the branch below.
        rc = RefInitFromHtData(&engine, &slut, measured, measured_len, param1, param2);
        sel->engine = engine;
    } else if (rc == kStatusOk && slut.kind == int32_t(HtKind::MonoPhoto)) {
        sel->kind = HtKind::MonoPhoto;
        OMVO_HT_STRUCT_tag* engine = nullptr;
        rc = OmvoInitFromHtData(&engine, &slut, measured, measured_len);
        if (rc == kStatusOk) {
            // Here the correction parameters are a separate step on a finished engine. If it fails
            // the engine already exists, so it must be deleted here; the common failure path frees
            // the selector block only.
            rc = omvo_gmd_params_to_ht_handle(engine, param1, param2);
            if (rc != kStatusOk) {
                OmvoHalftoneDelete(engine);
                engine = nullptr;
            }
        }
        sel->engine = engine;
    } else if (rc == kStatusOk) {
        // The block was read but names a kind that has no engine, for example 0 or 3.
        rc = kStatusBadResource;
    }
    if (rc != kStatusOk) {
        HhtLocalFree(sel->self_handle);
        return rc;
    }
    *out = sel;
    return kStatusOk;
}

int32_t InitFromHtData2(MrhtCommonHandle** out, const uint8_t* data, size_t length,
                        const uint8_t* measured, size_t measured_len, void* param1,
                        void* param2) {
    if (out == nullptr || data == nullptr) {
        return kStatusBadArgument;
    }
    // The callback captures nothing and receives one untyped context pointer, so the six arguments
    // travel in this structure. It lives on the stack and is valid only until this function
    // returns.
    struct Import {
        const uint8_t* data;
        size_t length;
        const uint8_t* measured;
        size_t measured_len;
        void* param1;
        void* param2;
    } import{data, length, measured, measured_len, param1, param2};
    return road::InitWithHalftoneObject(
        kEngineSelectorA, out,
        [](void* context, void** halftone) {
            const auto& i = *static_cast<const Import*>(context);
            HtSelector* sel = nullptr;
            // The callback reports a failure through its code and a null halftone object, as
            // SelInitFromHtData leaves nothing behind then.
            const int32_t rc = SelInitFromHtData(&sel, i.data, i.length, i.measured,
                                                 i.measured_len, i.param1, i.param2);
            *halftone = sel;
            return rc;
        },
        &import);
}

int32_t MrhtWorkSize(const MrhtCommonHandle* handle) {
    // The road:: qualifier is essential: without it the call could resolve to this function and
    // recurse.
    return road::MrhtWorkSize(handle);
}

std::unique_ptr<road::ChartEngineLink> MakeEngineLink(const road::ResourceTemplate& resources) {
    // The engine holds no state of its own: one serves every job of the plug-in.
    static ImagingEngine engine;
    // The engine is a function-local static, made at the first call and alive until the program
    // ends, so no link has to own it.
    return std::make_unique<CMRHTLink>(engine, resources);
}

} // namespace hl::genA
